// Fourier and cosine transforms of matrices: the packed layout, the row and column passes of the
// 2-D transforms, the product of spectrums.  The 1-D transforms come from detail/fft.h.

#include "ovix/arithm/dxt.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/fft/fft.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;

template <class T>
using cpx = std::complex<T>;

// What a row of the transform reads and writes.
enum class RowKind {
  kRealToPacked,    // real in, packed spectrum out
  kRealToComplex,   // real in, full complex spectrum out
  kComplex,         // complex in and out
  kPackedToReal,    // packed spectrum in, real out
  kComplexToReal,   // Hermitian half of a complex row in, real out
};

template <class T>
T* row_of(Mat& m, int r) {
  return reinterpret_cast<T*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
}
template <class T>
const T* row_of(const Mat& m, int r) {
  return reinterpret_cast<const T*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
}

// Packed layout of the half spectrum h[0 .. n/2] of n reals: Re h0, (Re, Im) pairs, Re h(n/2).
template <class T>
void pack(const cpx<T>* h, int n, T* out, size_t stride) {
  out[0] = h[0].real();
  for (int k = 1; 2 * k < n; ++k) {
    out[(2 * k - 1) * stride] = h[k].real();
    out[2 * k * stride] = h[k].imag();
  }
  if (n % 2 == 0 && n > 1) out[(n - 1) * stride] = h[n / 2].real();
}
template <class T>
void unpack(const T* in, size_t stride, int n, cpx<T>* h) {
  h[0] = cpx<T>(in[0], 0);
  for (int k = 1; 2 * k < n; ++k) h[k] = cpx<T>(in[(2 * k - 1) * stride], in[2 * k * stride]);
  if (n % 2 == 0 && n > 1) h[n / 2] = cpx<T>(in[(n - 1) * stride], 0);
}

// Size the thread pool by: a transform of n elements costs about n log n.
size_t work_per_row(int n, size_t elem) { return static_cast<size_t>(n) * elem * 8; }

// The per-thread buffers of a band of lane transforms, count elements each: the lanes' real and
// imaginary parts, their scratch, and the input and output of the cosine transforms.
template <class T>
struct LaneBuffers {
  T *re, *im, *work_re, *work_im, *x, *y;
  explicit LaneBuffers(size_t count)
      : re(detail::lane_scratch<T>(0, count)),
        im(detail::lane_scratch<T>(1, count)),
        work_re(detail::lane_scratch<T>(2, count)),
        work_im(detail::lane_scratch<T>(3, count)),
        x(detail::lane_scratch<T>(4, count)),
        y(detail::lane_scratch<T>(5, count)) {}
};

// Whether `count` sequences of length n go through the lane transforms: enough of them to fill
// half the lanes (the spare lanes cost as much as the others), and short enough that the lanes'
// buffers stay a few megabytes (longer single transforms are memory-bound either way).
template <class T>
bool fill_lanes(int n, int count) {
  constexpr int L = detail::LaneFft<T>::kLanes;
  return 2 * count >= L && static_cast<size_t>(n) * L * sizeof(T) <= (size_t{1} << 20);
}

// Whether the row pass of `count` rows of n elements (n complex ones when `complex`) runs on the lanes.
template <class T>
bool lane_rows(int n, int count, bool complex) {
  return fill_lanes<T>(n, count) &&
         (complex ? detail::LaneFft<T>::supports(n) : detail::LaneRealFft<T>::supports(n));
}

// row_pass a group of kLanes rows at a time, one row per lane: the rows are gathered into the
// lanes (real rows as n/2 complex values), transformed together and scattered back.
template <class T>
void lane_row_pass(const Mat& src, Mat& dst, RowKind kind, bool inverse, int active) {
  constexpr int L = detail::LaneFft<T>::kLanes;
  const int n = dst.cols, rows = dst.rows;
  const bool complex = kind == RowKind::kComplex;
  const int h = n / 2, len = complex ? n : h;
  std::shared_ptr<const detail::LaneRealFft<T>> rplan;
  std::shared_ptr<const detail::LaneFft<T>> cplan;
  if (complex) {
    cplan = detail::lane_fft<T>(n, inverse);
  } else {
    rplan = detail::lane_real_fft<T>(n);
  }
  const size_t out_width = static_cast<size_t>(n) * dst.channels();
  const size_t count = (static_cast<size_t>(len) + 1) * L;
  auto band = [&](int g0, int g1) {
    const LaneBuffers<T> buf(count);
    T *re = buf.re, *im = buf.im, *work_re = buf.work_re, *work_im = buf.work_im;
    for (int g = g0; g < g1; ++g) {
      const int r0 = g * L, lanes = std::min(L, rows - r0);
      const int live = std::clamp(active - r0, 0, lanes);  // rows from `active` on are zero
      for (int l = live; l < lanes; ++l) std::fill(row_of<T>(dst, r0 + l), row_of<T>(dst, r0 + l) + out_width, T(0));
      if (live == 0) continue;
      if (live < L) {
        std::fill(re, re + count, T(0));
        std::fill(im, im + count, T(0));
      }
      for (int l = 0; l < live; ++l) {
        const T* in = row_of<T>(src, r0 + l);
        T* a = re + l;
        T* b = im + l;
        if (kind == RowKind::kPackedToReal) {
          a[0] = in[0], b[0] = 0;
          for (int k = 1; 2 * k < n; ++k) a[k * L] = in[2 * k - 1], b[k * L] = in[2 * k];
          a[h * L] = in[n - 1], b[h * L] = 0;
        } else {
          // complex values, the Hermitian half of one, or real pairs: (even, odd) elements
          const int pairs = kind == RowKind::kComplexToReal ? h + 1 : len;
          for (int j = 0; j < pairs; ++j) a[j * L] = in[2 * j], b[j * L] = in[2 * j + 1];
        }
      }
      if (complex) {
        cplan->run(re, im, work_re, work_im);
      } else if (inverse) {
        rplan->inverse(re, im, work_re, work_im);
      } else {
        rplan->forward(re, im, work_re, work_im);
      }
      for (int l = 0; l < live; ++l) {
        T* out = row_of<T>(dst, r0 + l);
        const T* a = re + l;
        const T* b = im + l;
        switch (kind) {
          case RowKind::kRealToPacked:
            out[0] = a[0];
            for (int k = 1; k < h; ++k) out[2 * k - 1] = a[k * L], out[2 * k] = b[k * L];
            out[n - 1] = a[h * L];
            break;
          case RowKind::kRealToComplex:
            for (int k = 0; k <= h; ++k) out[2 * k] = a[k * L], out[2 * k + 1] = b[k * L];
            for (int k = h + 1; k < n; ++k) out[2 * k] = a[(n - k) * L], out[2 * k + 1] = -b[(n - k) * L];
            break;
          default:  // complex values, or real pairs
            for (int j = 0; j < len; ++j) out[2 * j] = a[j * L], out[2 * j + 1] = b[j * L];
        }
      }
    }
  };
  detail::run_row_bands((rows + L - 1) / L, work_per_row(n, sizeof(T) * 2) * L, band);
}

// One 1-D transform per row of src into dst (which may be src); rows from `active` on are zero.
template <class T>
void row_pass(const Mat& src, Mat& dst, RowKind kind, bool inverse, int active) {
  if (lane_rows<T>(dst.cols, std::min(active, dst.rows), kind == RowKind::kComplex)) {
    lane_row_pass<T>(src, dst, kind, inverse, active);
    return;
  }
  const int n = dst.cols;
  const bool real_plan = kind != RowKind::kComplex;
  std::shared_ptr<const detail::RealFft<T>> rfft;
  std::shared_ptr<const detail::ComplexFft<T>> cfft;
  if (real_plan) {
    rfft = detail::real_fft<T>(n);
  } else {
    cfft = detail::complex_fft<T>(n, inverse);
  }
  const size_t out_width = static_cast<size_t>(n) * dst.channels();
  auto band = [&](int r0, int r1) {
    std::vector<cpx<T>> a(static_cast<size_t>(n) + 1), b(static_cast<size_t>(n) + 1);
    for (int r = r0; r < r1; ++r) {
      T* out = row_of<T>(dst, r);
      if (r >= active) {
        std::fill(out, out + out_width, T(0));
        continue;
      }
      const T* in = row_of<T>(src, r);
      switch (kind) {
        case RowKind::kRealToPacked:
          rfft->forward(in, a.data());
          pack(a.data(), n, out, 1);
          break;
        case RowKind::kRealToComplex: {
          rfft->forward(in, a.data());
          cpx<T>* o = reinterpret_cast<cpx<T>*>(out);
          for (int k = 0; k <= n / 2; ++k) o[k] = a[static_cast<size_t>(k)];
          for (int k = n / 2 + 1; k < n; ++k) o[k] = std::conj(a[static_cast<size_t>(n - k)]);
          break;
        }
        case RowKind::kComplex: {
          const cpx<T>* i = reinterpret_cast<const cpx<T>*>(in);
          std::copy(i, i + n, a.data());
          cfft->run(a.data(), reinterpret_cast<cpx<T>*>(out));
          break;
        }
        case RowKind::kPackedToReal:
          unpack(in, 1, n, a.data());
          rfft->inverse(a.data(), out);
          break;
        case RowKind::kComplexToReal: {
          const cpx<T>* i = reinterpret_cast<const cpx<T>*>(in);
          std::copy(i, i + n / 2 + 1, a.data());
          rfft->inverse(a.data(), out);
          break;
        }
      }
    }
  };
  detail::run_row_bands(dst.rows, work_per_row(n, sizeof(T) * 2), band);
}

// A column of the 2-D transform: a real column in packed layout, or complex values whose real
// part sits at `offset` (in elements of T) of each row.
struct ColumnJob {
  int offset;
  bool real;
};

// The complex columns `jobs` of column_pass, kLanes columns at a time, one per lane.  A few
// groups of lanes are gathered and scattered in one sweep down the rows, so that each row (often
// on a page of its own) is visited once for all of them.
template <class T>
void lane_column_pass(const Mat& src, Mat& m, const std::vector<ColumnJob>& jobs, bool inverse) {
  constexpr int L = detail::LaneFft<T>::kLanes;
  constexpr int kSweep = 4;  // groups per sweep: 4 x 2 x rows x L elements stay in the L2 cache
  const int rows = m.rows;
  const auto plan = detail::lane_fft<T>(rows, inverse);
  const size_t step = m.step.p[0] / sizeof(T), src_step = src.step.p[0] / sizeof(T);
  T* const base = reinterpret_cast<T*>(m.data);
  const T* const src_base = reinterpret_cast<const T*>(src.data);
  const size_t count = static_cast<size_t>(rows) * L;
  const int groups = (static_cast<int>(jobs.size()) + L - 1) / L;
  auto band = [&](int g0, int g1) {
    T* const re = detail::lane_scratch<T>(0, count * kSweep);
    T* const im = detail::lane_scratch<T>(1, count * kSweep);
    T* const work_re = detail::lane_scratch<T>(2, count);
    T* const work_im = detail::lane_scratch<T>(3, count);
    for (int g = g0; g < g1; g += kSweep) {
      const int sweep = std::min(kSweep, g1 - g);
      int offset[kSweep][L], lanes[kSweep];
      bool run[kSweep];
      for (int k = 0; k < sweep; ++k) {
        const ColumnJob* job = jobs.data() + static_cast<size_t>(g + k) * L;
        lanes[k] = std::min(L, static_cast<int>(jobs.size()) - (g + k) * L);
        for (int l = 0; l < L; ++l) offset[k][l] = job[std::min(l, lanes[k] - 1)].offset;  // spare lanes repeat the last
        // Neighbouring complex columns (the usual case) are one run of 2 L elements per row.
        run[k] = offset[k][L - 1] == offset[k][0] + 2 * (L - 1);
      }
      for (int i = 0; i < rows; ++i) {
        const T* row = src_base + i * src_step;
        for (int k = 0; k < sweep; ++k) {
          T* a = re + count * k + static_cast<size_t>(i) * L;
          T* b = im + count * k + static_cast<size_t>(i) * L;
          if (run[k]) {
            const T* p = row + offset[k][0];
            for (int l = 0; l < L; ++l) a[l] = p[2 * l], b[l] = p[2 * l + 1];
          } else {
            for (int l = 0; l < L; ++l) a[l] = row[offset[k][l]], b[l] = row[offset[k][l] + 1];
          }
        }
      }
      for (int k = 0; k < sweep; ++k) plan->run(re + count * k, im + count * k, work_re, work_im);
      for (int i = 0; i < rows; ++i) {
        T* row = base + i * step;
        for (int k = 0; k < sweep; ++k) {
          const T* a = re + count * k + static_cast<size_t>(i) * L;
          const T* b = im + count * k + static_cast<size_t>(i) * L;
          if (run[k] && lanes[k] == L) {
            T* p = row + offset[k][0];
            for (int l = 0; l < L; ++l) p[2 * l] = a[l], p[2 * l + 1] = b[l];
          } else {
            for (int l = 0; l < lanes[k]; ++l) row[offset[k][l]] = a[l], row[offset[k][l] + 1] = b[l];
          }
        }
      }
    }
  };
  detail::run_row_bands(groups, work_per_row(rows, sizeof(T) * 2) * L, band);
}

// Transforms the columns `jobs` of src along the rows into the same columns of m (src may be m).
template <class T>
void column_pass(const Mat& src, Mat& m, const std::vector<ColumnJob>& jobs, bool inverse) {
  const int rows = m.rows;
  const auto complex_count = std::count_if(jobs.begin(), jobs.end(), [](const ColumnJob& j) { return !j.real; });
  if (detail::LaneFft<T>::supports(rows) && fill_lanes<T>(rows, static_cast<int>(complex_count))) {
    std::vector<ColumnJob> real_jobs, complex_jobs;
    for (const ColumnJob& j : jobs) (j.real ? real_jobs : complex_jobs).push_back(j);
    lane_column_pass<T>(src, m, complex_jobs, inverse);
    if (real_jobs.empty()) return;
    column_pass<T>(src, m, real_jobs, inverse);
    return;
  }
  const bool any_real = std::any_of(jobs.begin(), jobs.end(), [](const ColumnJob& j) { return j.real; });
  const bool any_complex = std::any_of(jobs.begin(), jobs.end(), [](const ColumnJob& j) { return !j.real; });
  std::shared_ptr<const detail::RealFft<T>> rfft;
  std::shared_ptr<const detail::ComplexFft<T>> cfft;
  if (any_real) rfft = detail::real_fft<T>(rows);
  if (any_complex) cfft = detail::complex_fft<T>(rows, inverse);
  const size_t step = m.step.p[0] / sizeof(T), src_step = src.step.p[0] / sizeof(T);
  T* const base = reinterpret_cast<T*>(m.data);
  const T* const src_base = reinterpret_cast<const T*>(src.data);
  // Columns are copied out and back a block at a time, so that each row is read and written as
  // one short contiguous run instead of once per column.
  constexpr int kBlock = 8;
  const size_t column_size = 2 * static_cast<size_t>(rows);  // room for a complex column
  auto band = [&](int j0, int j1) {
    std::vector<T> block(kBlock * column_size);
    std::vector<cpx<T>> spectrum(static_cast<size_t>(rows) + 1);
    for (int jb = j0; jb < j1; jb += kBlock) {
      const int count = std::min(kBlock, j1 - jb);
      const ColumnJob* job = jobs.data() + jb;
      for (int i = 0; i < rows; ++i) {
        const T* row = src_base + i * src_step;
        for (int b = 0; b < count; ++b) {
          T* g = block.data() + b * column_size;
          if (job[b].real) {
            g[i] = row[job[b].offset];
          } else {
            g[2 * i] = row[job[b].offset];
            g[2 * i + 1] = row[job[b].offset + 1];
          }
        }
      }
      for (int b = 0; b < count; ++b) {
        T* g = block.data() + b * column_size;
        if (!job[b].real) {
          cfft->run(reinterpret_cast<const cpx<T>*>(g), spectrum.data());
          std::copy(spectrum.data(), spectrum.data() + rows, reinterpret_cast<cpx<T>*>(g));
        } else if (!inverse) {
          rfft->forward(g, spectrum.data());
          pack(spectrum.data(), rows, g, 1);
        } else {
          unpack(g, 1, rows, spectrum.data());
          rfft->inverse(spectrum.data(), g);
        }
      }
      for (int i = 0; i < rows; ++i) {
        T* row = base + i * step;
        for (int b = 0; b < count; ++b) {
          const T* g = block.data() + b * column_size;
          if (job[b].real) {
            row[job[b].offset] = g[i];
          } else {
            row[job[b].offset] = g[2 * i];
            row[job[b].offset + 1] = g[2 * i + 1];
          }
        }
      }
    }
  };
  detail::run_row_bands(static_cast<int>(jobs.size()), work_per_row(rows, sizeof(T) * 2), band);
}

// The columns of a packed 2-D spectrum with n columns.
std::vector<ColumnJob> packed_columns(int n) {
  std::vector<ColumnJob> jobs{{0, true}};
  for (int k = 1; 2 * k < n; ++k) jobs.push_back({2 * k - 1, false});
  if (n % 2 == 0 && n > 1) jobs.push_back({n - 1, true});
  return jobs;
}
std::vector<ColumnJob> complex_columns(int count) {
  std::vector<ColumnJob> jobs;
  for (int c = 0; c < count; ++c) jobs.push_back({2 * c, false});
  return jobs;
}

template <class T>
void scale_rows(Mat& m, double factor) {
  const size_t width = static_cast<size_t>(m.cols) * m.channels();
  const T f = static_cast<T>(factor);
  auto band = [&](int r0, int r1) {
    for (int r = r0; r < r1; ++r) {
      T* p = row_of<T>(m, r);
      for (size_t i = 0; i < width; ++i) p[i] *= f;
    }
  };
  detail::run_row_bands(m.rows, width * sizeof(T), band);
}

// A column vector is transformed as a row: its elements are copied into a row, the row is
// transformed by `run` and the result copied back into a column of dst.
Mat column_as_row(const Mat& src) {
  Mat row(1, src.rows, src.type());
  const size_t size = src.elem_size();
  for (int r = 0; r < src.rows; ++r) std::memcpy(row.data + r * size, src.ptr(r), size);
  return row;
}

template <class Run>
void along_column(const Mat& src, Mat& dst, Run run) {
  Mat out;
  run(column_as_row(src), out);
  dst.create(src.rows, 1, out.type());
  const size_t out_size = out.elem_size();
  for (int r = 0; r < src.rows; ++r) std::memcpy(dst.ptr(r), out.data + r * out_size, out_size);
}

void check_float_matrix(const Mat& src, int max_channels, const char* func) {
  if (src.empty() || src.dims > 2) throw_arguments_error("the source must be a non-empty 1-D or 2-D matrix", func);
  if (src.depth() != OV_32F && src.depth() != OV_64F) {
    throw_arguments_error("the source must be of depth OV_32F or OV_64F", func);
  }
  if (src.channels() > max_channels) {
    throw_arguments_error(max_channels == 1 ? "the source must have one channel"
                                            : "the source must have one (real) or two (complex) channels",
                          func);
  }
}

// src's header, or a copy of its data when dst shares src's storage without being exactly the
// same elements of the output type (writing dst would then overwrite input not yet read).
Mat input_for(const Mat& src, const Mat& dst, int out_type) {
  const bool same = dst.data == src.data && dst.type() == out_type && dst.rows == src.rows && dst.cols == src.cols;
  if (dst.u != nullptr && dst.u == src.u && !same) return src.clone();
  return src;
}

template <class T>
void dft_matrix(const Mat& src, Mat& dst, int flags, int non_zero_rows) {
  const bool complex_in = src.channels() == 2;
  const bool inverse = (flags & kDftInverse) != 0;
  RowKind kind;
  if (!complex_in) {
    kind = inverse ? RowKind::kPackedToReal
                   : ((flags & kDftComplexOutput) ? RowKind::kRealToComplex : RowKind::kRealToPacked);
  } else {
    kind = (inverse && (flags & kDftRealOutput)) ? RowKind::kComplexToReal : RowKind::kComplex;
  }
  const bool complex_out = kind == RowKind::kRealToComplex || kind == RowKind::kComplex;
  const int depth = src.depth(), out_type = OV_MAKETYPE(depth, complex_out ? 2 : 1);
  const int rows = src.rows, cols = src.cols;
  const int active = non_zero_rows > 0 ? std::min(non_zero_rows, rows) : rows;
  const bool one_d = (flags & kDftRows) != 0 || rows == 1;
  const double scale = (flags & kDftScale) ? 1.0 / (static_cast<double>(cols) * (one_d ? 1 : rows)) : 1.0;

  const Mat s = input_for(src, dst, out_type);
  if (one_d || !inverse) {
    dst.create(rows, cols, out_type);
    row_pass<T>(s, dst, kind, inverse, active);
    if (!one_d) {
      switch (kind) {
        case RowKind::kRealToPacked: column_pass<T>(dst, dst, packed_columns(cols), false); break;
        case RowKind::kComplex: column_pass<T>(dst, dst, complex_columns(cols), false); break;
        default: {  // kRealToComplex: the columns of the first half, the rest by symmetry
          column_pass<T>(dst, dst, complex_columns(cols / 2 + 1), false);
          auto band = [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
              cpx<T>* o = reinterpret_cast<cpx<T>*>(row_of<T>(dst, r));
              const cpx<T>* mirror = reinterpret_cast<const cpx<T>*>(row_of<T>(dst, (rows - r) % rows));
              for (int k = cols / 2 + 1; k < cols; ++k) o[k] = std::conj(mirror[cols - k]);
            }
          };
          detail::run_row_bands(rows, static_cast<size_t>(cols) * sizeof(T), band);
        }
      }
    }
  } else if (kind == RowKind::kComplexToReal) {
    // Only the first half of the columns is needed for a real result.
    const int half = cols / 2 + 1;
    Mat work(rows, half, OV_MAKETYPE(depth, 2));
    column_pass<T>(s, work, complex_columns(half), true);
    dst.create(rows, cols, out_type);
    row_pass<T>(work, dst, kind, true, active);
  } else {
    dst.create(rows, cols, out_type);
    column_pass<T>(s, dst, kind == RowKind::kComplex ? complex_columns(cols) : packed_columns(cols), true);
    row_pass<T>(dst, dst, kind, true, active);
  }
  if (scale != 1.0) scale_rows<T>(dst, scale);
}

// b.y = the transform of b.x.
template <class T>
void cosine_lanes(const detail::LaneCosineTransform<T>& plan, const LaneBuffers<T>& b, bool inverse) {
  inverse ? plan.inverse(b.x, b.y, b.re, b.im, b.work_re, b.work_im)
          : plan.forward(b.x, b.y, b.re, b.im, b.work_re, b.work_im);
}

// kLanes rows at a time (dct_matrix's row pass on the lanes).
template <class T>
void lane_dct_rows(const Mat& s, Mat& dst, bool inverse) {
  constexpr int L = detail::LaneFft<T>::kLanes;
  const int rows = s.rows, cols = s.cols;
  const auto plan = detail::lane_cosine_transform<T>(cols);
  const size_t count = static_cast<size_t>(cols + 2) * L;
  auto band = [&](int g0, int g1) {
    const LaneBuffers<T> b(count);
    for (int g = g0; g < g1; ++g) {
      const int r0 = g * L, lanes = std::min(L, rows - r0);
      if (lanes < L) std::fill(b.x, b.x + count, T(0));
      for (int l = 0; l < lanes; ++l) {
        const T* in = row_of<T>(s, r0 + l);
        for (int j = 0; j < cols; ++j) b.x[j * L + l] = in[j];
      }
      cosine_lanes(*plan, b, inverse);
      for (int l = 0; l < lanes; ++l) {
        T* out = row_of<T>(dst, r0 + l);
        for (int j = 0; j < cols; ++j) out[j] = b.y[j * L + l];
      }
    }
  };
  detail::run_row_bands((rows + L - 1) / L, work_per_row(cols, sizeof(T)) * L, band);
}

// kLanes neighbouring columns at a time, in place (dct_matrix's column pass on the lanes).
template <class T>
void lane_dct_columns(Mat& m, bool inverse) {
  constexpr int L = detail::LaneFft<T>::kLanes;
  const int rows = m.rows, cols = m.cols;
  const auto plan = detail::lane_cosine_transform<T>(rows);
  const size_t count = static_cast<size_t>(rows + 2) * L;
  auto band = [&](int g0, int g1) {
    const LaneBuffers<T> b(count);
    for (int g = g0; g < g1; ++g) {
      const int c0 = g * L, lanes = std::min(L, cols - c0);
      if (lanes < L) std::fill(b.x, b.x + count, T(0));
      for (int i = 0; i < rows; ++i) std::copy(row_of<T>(m, i) + c0, row_of<T>(m, i) + c0 + lanes, b.x + i * L);
      cosine_lanes(*plan, b, inverse);
      for (int i = 0; i < rows; ++i) std::copy(b.y + i * L, b.y + i * L + lanes, row_of<T>(m, i) + c0);
    }
  };
  detail::run_row_bands((cols + L - 1) / L, work_per_row(rows, sizeof(T)) * L, band);
}

template <class T>
void dct_matrix(const Mat& src, Mat& dst, bool inverse, bool rows_only) {
  const int rows = src.rows, cols = src.cols;
  const Mat s = input_for(src, dst, src.type());
  dst.create(rows, cols, src.type());
  if (detail::LaneCosineTransform<T>::supports(cols) && fill_lanes<T>(cols, rows)) {
    lane_dct_rows<T>(s, dst, inverse);
  } else {
    const auto row_plan = detail::cosine_transform<T>(cols);
    const detail::CosineTransform<T>& row_transform = *row_plan;
    auto row_band = [&](int r0, int r1) {
      std::vector<T> buffer(static_cast<size_t>(cols));
      for (int r = r0; r < r1; ++r) {
        std::copy(row_of<T>(s, r), row_of<T>(s, r) + cols, buffer.data());
        inverse ? row_transform.inverse(buffer.data(), row_of<T>(dst, r))
                : row_transform.forward(buffer.data(), row_of<T>(dst, r));
      }
    };
    detail::run_row_bands(rows, work_per_row(cols, sizeof(T)), row_band);
  }
  if (rows_only) return;
  if (detail::LaneCosineTransform<T>::supports(rows) && fill_lanes<T>(rows, cols)) {
    lane_dct_columns<T>(dst, inverse);
    return;
  }
  const auto column_plan = detail::cosine_transform<T>(rows);
  const detail::CosineTransform<T>& column_transform = *column_plan;
  const size_t step = dst.step.p[0] / sizeof(T);
  T* const base = reinterpret_cast<T*>(dst.data);
  auto column_band = [&](int c0, int c1) {
    std::vector<T> a(static_cast<size_t>(rows)), b(static_cast<size_t>(rows));
    for (int c = c0; c < c1; ++c) {
      for (int i = 0; i < rows; ++i) a[static_cast<size_t>(i)] = base[i * step + c];
      inverse ? column_transform.inverse(a.data(), b.data()) : column_transform.forward(a.data(), b.data());
      for (int i = 0; i < rows; ++i) base[i * step + c] = b[static_cast<size_t>(i)];
    }
  };
  detail::run_row_bands(cols, work_per_row(rows, sizeof(T)), column_band);
}

// The product of the packed elements (a, b) at positions p (real part) and q (imaginary part),
// or of a single real element when q < 0.
template <class T>
struct PackedProduct {
  bool conj_b;
  void operator()(const T* a, const T* b, T* c, size_t p, ptrdiff_t q) const {
    if (q < 0) {
      c[p] = a[p] * b[p];
      return;
    }
    const T ar = a[p], ai = a[q], br = b[p], bi = conj_b ? -b[q] : b[q];
    c[p] = ar * br - ai * bi;
    c[q] = ar * bi + ai * br;
  }
};

template <class T>
void mul_spectrums_matrix(const Mat& a, const Mat& b, Mat& c, int flags, bool conj_b) {
  const int rows = a.rows, cols = a.cols;
  const bool complex = a.channels() == 2;
  const bool rows_mode = (flags & kDftRows) != 0 || rows == 1;
  const PackedProduct<T> product{conj_b};
  const size_t row_step_a = a.step.p[0] / sizeof(T), row_step_b = b.step.p[0] / sizeof(T);
  c.create(rows, cols, a.type());
  const size_t row_step_c = c.step.p[0] / sizeof(T);
  const T* pa = reinterpret_cast<const T*>(a.data);
  const T* pb = reinterpret_cast<const T*>(b.data);
  T* pc = reinterpret_cast<T*>(c.data);
  auto band = [&](int r0, int r1) {
    for (int r = r0; r < r1; ++r) {
      const T* ra = pa + r * row_step_a;
      const T* rb = pb + r * row_step_b;
      T* rc = pc + r * row_step_c;
      if (complex) {
        for (int k = 0; k < cols; ++k) product(ra, rb, rc, 2 * k, 2 * k + 1);
        continue;
      }
      // Packed columns 1 .. n-2 (odd n: n-1) are pairs in every layout.
      for (int k = 1; 2 * k < cols; ++k) product(ra, rb, rc, 2 * k - 1, 2 * k);
      if (rows_mode) {
        product(ra, rb, rc, 0, -1);
        if (cols % 2 == 0 && cols > 1) product(ra, rb, rc, cols - 1, -1);
      }
    }
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * a.elem_size(), band);
  if (complex || rows_mode) return;
  // Columns 0 and (even n) n-1 of a 2-D packed spectrum are packed along the column.
  const std::vector<int> packed_cols = (cols % 2 == 0 && cols > 1) ? std::vector<int>{0, cols - 1} : std::vector<int>{0};
  for (int col : packed_cols) {
    // Strided access through one flat index space: row r, column col is r * step + col.
    auto at = [&](int r) { return static_cast<size_t>(r) * row_step_a + col; };
    auto at_b = [&](int r) { return static_cast<size_t>(r) * row_step_b + col; };
    auto at_c = [&](int r) { return static_cast<size_t>(r) * row_step_c + col; };
    auto mul = [&](int pr, int qr) {
      if (qr < 0) {
        pc[at_c(pr)] = pa[at(pr)] * pb[at_b(pr)];
        return;
      }
      const T ar = pa[at(pr)], ai = pa[at(qr)], br = pb[at_b(pr)], bi = conj_b ? -pb[at_b(qr)] : pb[at_b(qr)];
      pc[at_c(pr)] = ar * br - ai * bi;
      pc[at_c(qr)] = ar * bi + ai * br;
    };
    mul(0, -1);
    for (int k = 1; 2 * k < rows; ++k) mul(2 * k - 1, 2 * k);
    if (rows % 2 == 0) mul(rows - 1, -1);
  }
}

template <class F>
void dispatch_float(int depth, F&& f) {
  if (depth == OV_32F) {
    f(float{});
  } else {
    f(double{});
  }
}

}  // namespace

void dft(const Mat& src, Mat& dst, DftFlags flags, int non_zero_rows) {
  check_float_matrix(src, 2, "dft");
  const int f = static_cast<int>(flags);
  if (src.cols == 1 && src.rows > 1 && !(f & kDftRows)) {
    along_column(src, dst, [&](const Mat& row, Mat& out) { dft(row, out, flags, 0); });
    return;
  }
  dispatch_float(src.depth(), [&](auto tag) { dft_matrix<decltype(tag)>(src, dst, f, non_zero_rows); });
}

void idft(const Mat& src, Mat& dst, DftFlags flags, int non_zero_rows) {
  dft(src, dst, static_cast<DftFlags>(flags | kDftInverse), non_zero_rows);
}

void dct(const Mat& src, Mat& dst, DftFlags flags) {
  check_float_matrix(src, 1, "dct");
  const int f = static_cast<int>(flags);
  const bool inverse = (f & kDctInverse) != 0;
  if (src.cols == 1 && src.rows > 1 && !(f & kDctRows)) {
    along_column(src, dst, [&](const Mat& row, Mat& out) { dct(row, out, flags); });
    return;
  }
  const bool rows_only = (f & kDctRows) != 0 || src.rows == 1;
  if (src.cols % 2 != 0 || (!rows_only && src.rows % 2 != 0)) {
    throw_arguments_error("the transformed sizes must be even", "dct");
  }
  dispatch_float(src.depth(), [&](auto tag) { dct_matrix<decltype(tag)>(src, dst, inverse, rows_only); });
}

void idct(const Mat& src, Mat& dst, DftFlags flags) { dct(src, dst, static_cast<DftFlags>(flags | kDctInverse)); }

void mul_spectrums(const Mat& a, const Mat& b, Mat& c, DftFlags flags, bool conj_b) {
  check_float_matrix(a, 2, "mul_spectrums");
  if (b.type() != a.type() || b.rows != a.rows || b.cols != a.cols || b.dims > 2) {
    throw_arguments_error("b must have the size and type of a", "mul_spectrums");
  }
  // A column vector is packed along its column: the same element pattern as a row.
  if (a.cols == 1 && a.rows > 1 && a.channels() == 1 && !(flags & kDftRows)) {
    Mat rc;
    mul_spectrums(column_as_row(a), column_as_row(b), rc, flags, conj_b);
    c.create(a.rows, 1, a.type());
    const size_t esz = a.elem_size();
    for (int r = 0; r < a.rows; ++r) std::memcpy(c.ptr(r), rc.data + r * esz, esz);
    return;
  }
  const Mat sa = (c.u != nullptr && c.u == a.u && c.data != a.data) ? a.clone() : a;
  const Mat sb = (c.u != nullptr && c.u == b.u && c.data != b.data) ? b.clone() : b;
  dispatch_float(a.depth(), [&](auto tag) {
    mul_spectrums_matrix<decltype(tag)>(sa, sb, c, static_cast<int>(flags), conj_b);
  });
}

int get_optimal_dft_size(int vecsize) { return detail::optimal_dft_size(vecsize); }

}  // namespace ovix
