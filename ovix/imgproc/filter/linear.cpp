// The linear-filter engine: rows are converted to the working type (float, or double for 64-bit
// data), padded through the border map, filtered along x into a ring of kernel-height rows and
// combined along y into the output row, which is rounded and saturated to the output depth.
// Each band of output rows fills its own ring, so bands are independent and every output row is
// computed the same way whatever the number of threads.

#include "detail/linear.h"

#include <algorithm>
#include <cstring>

#include "arithm/detail/row_kernels.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace detail {
namespace {

template <class W>
using RowToW = void (*)(const unsigned char* src, W* dst, size_t n);
template <class W>
using RowFromW = void (*)(const W* src, unsigned char* dst, size_t n);

template <class W>
RowToW<W> to_working(int depth) {
  return visit_depth(depth, [](auto tag) -> RowToW<W> {
    using T = typename decltype(tag)::type;
    return [](const unsigned char* src, W* dst, size_t n) {
      const T* s = reinterpret_cast<const T*>(src);
      for (size_t i = 0; i < n; ++i) dst[i] = static_cast<W>(to_double(s[i]));
    };
  });
}

template <class W>
RowFromW<W> from_working(int depth) {
  return visit_depth(depth, [](auto tag) -> RowFromW<W> {
    using T = typename decltype(tag)::type;
    return [](const W* src, unsigned char* dst, size_t n) {
      T* d = reinterpret_cast<T*>(dst);
      for (size_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<T, float16>) {
          d[i] = saturate_cast<T>(static_cast<double>(src[i]));
        } else {
          d[i] = round_to<T>(static_cast<double>(src[i]));
        }
      }
    };
  });
}

bool overlaps(const Mat& a, const Mat& b) {
  return a.data != nullptr && b.data != nullptr && a.datastart < b.dataend && b.datastart < a.dataend;
}

// Reads padded source rows: row k of the padded image, converted to W, with the border columns.
template <class W>
class PaddedRows {
 public:
  PaddedRows(const Mat& src, const BorderMap& xmap, const BorderMap& ymap, bool squares)
      : src_(src), xmap_(xmap), ymap_(ymap), squares_(squares), convert_(to_working<W>(src.depth())),
        cn_(static_cast<size_t>(src.channels())), row_(static_cast<size_t>(src.cols) * cn_) {}

  size_t padded_width() const { return xmap_.map.size() * cn_; }

  void read(int k, W* out) {
    const int sy = ymap_.map[static_cast<size_t>(k)];
    if (sy < 0) {
      std::fill(out, out + padded_width(), W(0));
      return;
    }
    convert_(src_.data + static_cast<size_t>(sy) * src_.step.p[0], row_.data(), row_.size());
    if (squares_) {
      for (W& v : row_) v *= v;
    }
    const size_t n = xmap_.map.size();
    for (size_t k2 = 0; k2 < n; ++k2) {
      const int sx = xmap_.map[k2];
      W* o = out + k2 * cn_;
      if (sx < 0) {
        for (size_t c = 0; c < cn_; ++c) o[c] = W(0);
      } else {
        const W* s = row_.data() + static_cast<size_t>(sx) * cn_;
        for (size_t c = 0; c < cn_; ++c) o[c] = s[c];
      }
    }
  }

 private:
  const Mat& src_;
  const BorderMap& xmap_;
  const BorderMap& ymap_;
  bool squares_;
  RowToW<W> convert_;
  size_t cn_;
  std::vector<W> row_;
};

Point resolve_anchor(Point anchor, int kw, int kh, const char* func) {
  if (anchor.x == -1 && anchor.y == -1) return Point(kw / 2, kh / 2);
  if (anchor.x < 0 || anchor.x >= kw || anchor.y < 0 || anchor.y >= kh) {
    throw_arguments_error("the anchor must lie inside the kernel", func);
  }
  return anchor;
}

void check_source(const Mat& src, const char* func) {
  if (src.empty()) throw_arguments_error("the source image is empty", func);
  if (src.dims > 2) throw_arguments_error("the source must be a two-dimensional image", func);
}

template <class W>
void run_separable(const Mat& S, Mat& D, const SeparableSpec& spec, Point anchor) {
  const int kw = static_cast<int>(spec.kx.size()), kh = static_cast<int>(spec.ky.size());
  const BorderMap xmap(S.cols, kw, anchor.x, spec.border, "ovix::separable_filter2d");
  const BorderMap ymap(S.rows, kh, anchor.y, spec.border, "ovix::separable_filter2d");
  const std::vector<W> kx(spec.kx.begin(), spec.kx.end()), ky(spec.ky.begin(), spec.ky.end());
  const size_t width = static_cast<size_t>(S.cols) * static_cast<size_t>(S.channels());
  const size_t cn = static_cast<size_t>(S.channels());
  const RowFromW<W> store = from_working<W>(D.depth());
  const W delta = static_cast<W>(spec.delta);

  auto band = [&](int y0, int y1) {
    PaddedRows<W> rows(S, xmap, ymap, spec.squares);
    std::vector<W> padded(rows.padded_width());
    std::vector<W> ring(static_cast<size_t>(kh) * width);
    std::vector<W> acc(width);
    auto filter_row = [&](int k) {
      rows.read(k, padded.data());
      W* out = ring.data() + static_cast<size_t>(k % kh) * width;
      std::fill(out, out + width, W(0));
      for (int i = 0; i < kw; ++i) {
        const W c = kx[static_cast<size_t>(i)];
        if (c == W(0)) continue;
        const W* p = padded.data() + static_cast<size_t>(i) * cn;
        for (size_t x = 0; x < width; ++x) out[x] += c * p[x];
      }
    };
    for (int k = y0; k < y0 + kh - 1; ++k) filter_row(k);
    for (int y = y0; y < y1; ++y) {
      filter_row(y + kh - 1);
      std::fill(acc.begin(), acc.end(), delta);
      for (int i = 0; i < kh; ++i) {
        const W c = ky[static_cast<size_t>(i)];
        if (c == W(0)) continue;
        const W* r = ring.data() + static_cast<size_t>((y + i) % kh) * width;
        for (size_t x = 0; x < width; ++x) acc[x] += c * r[x];
      }
      store(acc.data(), D.data + static_cast<size_t>(y) * D.step.p[0], width);
    }
  };
  run_row_bands(S.rows, width * sizeof(W) * static_cast<size_t>(kw + kh), RowBandFn(band));
}

template <class W>
void run_correlate(const Mat& S, Mat& D, const std::vector<double>& kv, int krows, int kcols, Point anchor,
                   double delta_, int border) {
  const BorderMap xmap(S.cols, kcols, anchor.x, border, "ovix::filter2d");
  const BorderMap ymap(S.rows, krows, anchor.y, border, "ovix::filter2d");
  const std::vector<W> k(kv.begin(), kv.end());
  const size_t width = static_cast<size_t>(S.cols) * static_cast<size_t>(S.channels());
  const size_t cn = static_cast<size_t>(S.channels());
  const RowFromW<W> store = from_working<W>(D.depth());
  const W delta = static_cast<W>(delta_);

  auto band = [&](int y0, int y1) {
    PaddedRows<W> rows(S, xmap, ymap, false);
    const size_t pw = rows.padded_width();
    std::vector<W> ring(static_cast<size_t>(krows) * pw);
    std::vector<W> acc(width);
    for (int r = y0; r < y0 + krows - 1; ++r) rows.read(r, ring.data() + static_cast<size_t>(r % krows) * pw);
    for (int y = y0; y < y1; ++y) {
      const int last = y + krows - 1;
      rows.read(last, ring.data() + static_cast<size_t>(last % krows) * pw);
      std::fill(acc.begin(), acc.end(), delta);
      for (int i = 0; i < krows; ++i) {
        const W* padded = ring.data() + static_cast<size_t>((y + i) % krows) * pw;
        for (int j = 0; j < kcols; ++j) {
          const W c = k[static_cast<size_t>(i * kcols + j)];
          if (c == W(0)) continue;
          const W* p = padded + static_cast<size_t>(j) * cn;
          for (size_t x = 0; x < width; ++x) acc[x] += c * p[x];
        }
      }
      store(acc.data(), D.data + static_cast<size_t>(y) * D.step.p[0], width);
    }
  };
  run_row_bands(S.rows, width * sizeof(W) * static_cast<size_t>(krows * kcols), RowBandFn(band));
}

// The source as the filter reads it: a copy when the output shares its memory.
Mat readable_source(const Mat& src, const Mat& dst) { return overlaps(src, dst) ? src.clone() : src; }

}  // namespace

void check_kernel_side(int64_t side, const char* func) {
  if (side < 1 || side > kMaxKernelSide) throw_arguments_error("kernel sides must be 1 to 8191", func);
}

std::vector<double> kernel_values(const Mat& k, const char* func) {
  if (k.empty() || k.dims > 2 || k.channels() != 1 || (k.depth() != OV_32F && k.depth() != OV_64F)) {
    throw_arguments_error("the kernel must be a non-empty one-channel 32F or 64F matrix", func);
  }
  std::vector<double> v;
  v.reserve(k.total());
  for (int r = 0; r < k.rows; ++r) {
    const unsigned char* row = k.data + static_cast<size_t>(r) * k.step.p[0];
    for (int c = 0; c < k.cols; ++c) {
      v.push_back(k.depth() == OV_32F ? reinterpret_cast<const float*>(row)[c]
                                      : reinterpret_cast<const double*>(row)[c]);
    }
  }
  return v;
}

int output_depth(int ddepth, const Mat& src, const char* func) {
  if (ddepth < 0) return src.depth();
  if (ddepth > OV_16F) throw_arguments_error("unknown output depth", func);
  return ddepth;
}

void separable_filter(const Mat& src, Mat& dst, int ddepth, const SeparableSpec& spec, const char* func) {
  check_source(src, func);
  if (spec.kx.empty() || spec.ky.empty()) throw_arguments_error("the kernels must not be empty", func);
  const int kw = static_cast<int>(spec.kx.size()), kh = static_cast<int>(spec.ky.size());
  const Point anchor = resolve_anchor(spec.anchor, kw, kh, func);
  const int depth = output_depth(ddepth, src, func);
  const Mat S = readable_source(src, dst);
  dst.create(S.rows, S.cols, OV_MAKETYPE(depth, S.channels()));
  if (S.depth() == OV_64F || depth == OV_64F) {
    run_separable<double>(S, dst, spec, anchor);
  } else {
    run_separable<float>(S, dst, spec, anchor);
  }
}

void correlate2d(const Mat& src, Mat& dst, int ddepth, const std::vector<double>& k, int krows, int kcols,
                 Point anchor, double delta, int border, const char* func) {
  check_source(src, func);
  const Point a = resolve_anchor(anchor, kcols, krows, func);
  const int depth = output_depth(ddepth, src, func);
  const Mat S = readable_source(src, dst);
  dst.create(S.rows, S.cols, OV_MAKETYPE(depth, S.channels()));
  if (S.depth() == OV_64F || depth == OV_64F) {
    run_correlate<double>(S, dst, k, krows, kcols, a, delta, border);
  } else {
    run_correlate<float>(S, dst, k, krows, kcols, a, delta, border);
  }
}

}  // namespace detail

void filter2d(const Mat& src, Mat& dst, int ddepth, const Mat& kernel, Point anchor, double delta,
              BorderTypes border_type) {
  static const char* const func = "ovix::filter2d";
  const std::vector<double> k = detail::kernel_values(kernel, func);
  detail::correlate2d(src, dst, ddepth, k, kernel.rows, kernel.cols, anchor, delta, border_type, func);
}

void separable_filter2d(const Mat& src, Mat& dst, int ddepth, const Mat& kernelX, const Mat& kernelY,
                        Point anchor, double delta, BorderTypes border_type) {
  static const char* const func = "ovix::separable_filter2d";
  detail::SeparableSpec spec;
  spec.kx = detail::kernel_values(kernelX, func);
  spec.ky = detail::kernel_values(kernelY, func);
  spec.anchor = anchor;
  spec.delta = delta;
  spec.border = border_type;
  detail::separable_filter(src, dst, ddepth, spec, func);
}

}  // namespace ovix
