// The linear-filter engine: rows are converted to the working type (float, or double for 64-bit
// data), padded through the border map, filtered along x into a ring of kernel-height rows and
// combined along y into the output row, which is rounded and saturated to the output depth.
// Each band of output rows fills its own ring, so bands are independent and every output row is
// computed the same way whatever the number of threads.

#include "engine/filter/linear.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/kernels/row_kernels.h"
#include "core/detail/cpu_targets.h"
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

OVIX_CPU_CLONES_T((class T, class W), (T, W), void, load_row, (const T* __restrict src, W* __restrict dst, size_t n),
                  (src, dst, n)) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<W>(to_double(src[i]));
}

template <class W>
RowToW<W> to_working(int depth) {
  return visit_depth(depth, [](auto tag) -> RowToW<W> {
    using T = typename decltype(tag)::type;
    return [](const unsigned char* src, W* dst, size_t n) { load_row<T, W>(reinterpret_cast<const T*>(src), dst, n); };
  });
}

// Rounds a row of working values to the output depth: nearest (ties to even), saturated, NaN to 0.
// Integers of up to 16 bits round in float itself, which gives the same values as through double
// and runs twice as many lanes.
OVIX_CPU_CLONES_T((class T, class W), (T, W), void, store_row, (const W* __restrict src, T* __restrict dst, size_t n),
                  (src, dst, n)) {
  if constexpr (std::is_same_v<T, float16>) {
    for (size_t i = 0; i < n; ++i) dst[i] = saturate_cast<T>(static_cast<double>(src[i]));
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 2 && std::is_same_v<W, float>) {
    constexpr float lo = static_cast<float>(std::numeric_limits<T>::min());
    constexpr float hi = static_cast<float>(std::numeric_limits<T>::max());
    for (size_t i = 0; i < n; ++i) {
      float r = std::rint(src[i]);
      r = r == r ? r : 0.0f;
      r = r < lo ? lo : r;
      r = r > hi ? hi : r;
      dst[i] = static_cast<T>(static_cast<int>(r));
    }
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = round_to<T>(static_cast<double>(src[i]));
  }
}

template <class W>
RowFromW<W> from_working(int depth) {
  return visit_depth(depth, [](auto tag) -> RowFromW<W> {
    using T = typename decltype(tag)::type;
    return [](const W* src, unsigned char* dst, size_t n) { store_row<T, W>(src, reinterpret_cast<T*>(dst), n); };
  });
}

// acc = ((acc + c0 * p0) + c1 * p1) + ..., in that order, for up to four taps in one sweep (fewer
// sweeps over the row; the order of the additions, and so every result, is that of one tap at a
// time).  `first` starts from `init` instead of acc.
OVIX_CPU_CLONES_T((int N, class W), (N, W), void, accumulate_taps,
                  (W* __restrict acc, const W* const* p, const W* c, size_t n, bool first, W init),
                  (acc, p, c, n, first, init)) {
  const W* p0 = p[0];
  const W* p1 = p[N > 1 ? 1 : 0];
  const W* p2 = p[N > 2 ? 2 : 0];
  const W* p3 = p[N > 3 ? 3 : 0];
  const W c0 = c[0], c1 = c[N > 1 ? 1 : 0], c2 = c[N > 2 ? 2 : 0], c3 = c[N > 3 ? 3 : 0];
  for (size_t x = 0; x < n; ++x) {
    W a = first ? init : acc[x];
    a += c0 * p0[x];
    if constexpr (N > 1) a += c1 * p1[x];
    if constexpr (N > 2) a += c2 * p2[x];
    if constexpr (N > 3) a += c3 * p3[x];
    acc[x] = a;
  }
}

// acc over the taps (rows p[i] with coefficients c[i], zero coefficients already left out),
// starting from init.
template <class W>
void accumulate(W* acc, const std::vector<const W*>& p, const std::vector<W>& c, size_t n, W init) {
  if (p.empty()) {
    std::fill(acc, acc + n, init);
    return;
  }
  for (size_t i = 0; i < p.size(); i += 4) {
    const bool first = i == 0;
    switch (std::min<size_t>(4, p.size() - i)) {
      case 1:
        accumulate_taps<1, W>(acc, p.data() + i, c.data() + i, n, first, init);
        break;
      case 2:
        accumulate_taps<2, W>(acc, p.data() + i, c.data() + i, n, first, init);
        break;
      case 3:
        accumulate_taps<3, W>(acc, p.data() + i, c.data() + i, n, first, init);
        break;
      default:
        accumulate_taps<4, W>(acc, p.data() + i, c.data() + i, n, first, init);
        break;
    }
  }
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

  // The source row is converted straight into the middle of out; only the margins go through
  // the border map.
  void read(int k, W* out) {
    const int sy = ymap_.map[static_cast<size_t>(k)];
    if (sy < 0) {
      std::fill(out, out + padded_width(), W(0));
      return;
    }
    W* middle = out + static_cast<size_t>(xmap_.before) * cn_;
    convert_(src_.data + static_cast<size_t>(sy) * src_.step.p[0], middle, row_);
    if (squares_) {
      for (size_t i = 0; i < row_; ++i) middle[i] *= middle[i];
    }
    fill_margins(out, xmap_, static_cast<int>(cn_), W(0));
  }

 private:
  const Mat& src_;
  const BorderMap& xmap_;
  const BorderMap& ymap_;
  bool squares_;
  RowToW<W> convert_;
  size_t cn_;
  size_t row_;  // elements of a source row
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
    // The non-zero taps only: a zero coefficient adds nothing (and would turn an infinite input
    // into NaN).
    std::vector<const W*> px, py;
    std::vector<W> cx, cy;
    for (int i = 0; i < kw; ++i)
      if (kx[static_cast<size_t>(i)] != W(0)) {
        px.push_back(padded.data() + static_cast<size_t>(i) * cn);
        cx.push_back(kx[static_cast<size_t>(i)]);
      }
    for (int i = 0; i < kh; ++i)
      if (ky[static_cast<size_t>(i)] != W(0)) cy.push_back(ky[static_cast<size_t>(i)]);
    auto filter_row = [&](int k) {
      rows.read(k, padded.data());
      accumulate(ring.data() + static_cast<size_t>(k % kh) * width, px, cx, width, W(0));
    };
    for (int k = y0; k < y0 + kh - 1; ++k) filter_row(k);
    for (int y = y0; y < y1; ++y) {
      filter_row(y + kh - 1);
      py.clear();
      for (int i = 0; i < kh; ++i)
        if (ky[static_cast<size_t>(i)] != W(0)) py.push_back(ring.data() + static_cast<size_t>((y + i) % kh) * width);
      accumulate(acc.data(), py, cy, width, delta);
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
    std::vector<const W*> taps;
    std::vector<W> coefficients;
    for (const W c : k)
      if (c != W(0)) coefficients.push_back(c);
    for (int r = y0; r < y0 + krows - 1; ++r) rows.read(r, ring.data() + static_cast<size_t>(r % krows) * pw);
    for (int y = y0; y < y1; ++y) {
      const int last = y + krows - 1;
      rows.read(last, ring.data() + static_cast<size_t>(last % krows) * pw);
      taps.clear();
      for (int i = 0; i < krows; ++i) {
        const W* padded = ring.data() + static_cast<size_t>((y + i) % krows) * pw;
        for (int j = 0; j < kcols; ++j)
          if (k[static_cast<size_t>(i * kcols + j)] != W(0)) taps.push_back(padded + static_cast<size_t>(j) * cn);
      }
      accumulate(acc.data(), taps, coefficients, width, delta);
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
  if (separable_filter_fixed(S, dst, spec, anchor)) return;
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
