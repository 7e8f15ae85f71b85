// Box sums by running sums along x and y, so that the cost per pixel does not depend on the
// window size.  Sums are kept in double (exact for integer data and their squares), or in 32-bit
// integers for 8- and 16-bit data where they cannot overflow; rows are cut into fixed chunks
// whatever the thread count, so float results are reproducible.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "arithm/detail/row_kernels.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/linear.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

constexpr int kChunkRows = 64;

// A source row converted to the sum type (squared for the sums of squares) in the middle of pad,
// its margins read through the border map.
template <class S, class A>
OVIX_CPU_CLONES void load_padded(const S* __restrict row, A* __restrict pad, const detail::BorderMap& xmap, int cn,
                                 bool squares) {
  const size_t c = static_cast<size_t>(cn), n = static_cast<size_t>(xmap.len) * c;
  A* middle = pad + static_cast<size_t>(xmap.before) * c;
  auto value = [](S v) {
    if constexpr (std::is_integral_v<S> && std::is_integral_v<A>) {
      return static_cast<A>(v);
    } else {
      return static_cast<A>(detail::to_double(v));
    }
  };
  if (squares) {
    for (size_t i = 0; i < n; ++i) middle[i] = value(row[i]) * value(row[i]);
  } else {
    for (size_t i = 0; i < n; ++i) middle[i] = value(row[i]);
  }
  detail::fill_margins(pad, xmap, cn, A(0));
}

// Window sums along a padded row: a running sum (first window added in order, then one entry in
// and one out), which is what the double sums have always been; exact integer sums of narrow
// windows are added tap by tap instead, which vectorises.
template <class A>
OVIX_CPU_CLONES void row_sums(const A* __restrict pad, A* __restrict out, size_t width, int cn, int kw) {
  const size_t c = static_cast<size_t>(cn);
  if (std::is_integral_v<A> && kw <= 8) {
    for (size_t x = 0; x < width; ++x) out[x] = pad[x];
    for (int q = 1; q < kw; ++q) {
      const A* p = pad + static_cast<size_t>(q) * c;
      for (size_t x = 0; x < width; ++x) out[x] += p[x];
    }
    return;
  }
  const size_t cols = width / c;
  for (size_t k = 0; k < c; ++k) {
    A sum = 0;
    for (int q = 0; q < kw; ++q) sum += pad[static_cast<size_t>(q) * c + k];
    for (size_t x = 0; x < cols; ++x) {
      out[x * c + k] = sum;
      if (x + 1 < cols) sum += pad[(x + static_cast<size_t>(kw)) * c + k] - pad[x * c + k];
    }
  }
}

template <class A>
OVIX_CPU_CLONES void add_row(A* __restrict acc, const A* __restrict r, size_t n) {
  for (size_t x = 0; x < n; ++x) acc[x] += r[x];
}

template <class A>
OVIX_CPU_CLONES void slide_row(A* __restrict acc, const A* __restrict add, const A* __restrict sub, size_t n) {
  for (size_t x = 0; x < n; ++x) acc[x] += add[x] - sub[x];
}

template <class D, class A>
OVIX_CPU_CLONES void store_scaled(const A* __restrict acc, D* __restrict out, size_t n, double scale) {
  for (size_t x = 0; x < n; ++x) {
    if constexpr (std::is_same_v<D, detail::float16>) {
      out[x] = detail::saturate_cast<D>(static_cast<double>(acc[x]) * scale);
    } else {
      out[x] = detail::round_to<D>(static_cast<double>(acc[x]) * scale);
    }
  }
}

void box_sums(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize, BorderTypes border_type,
              bool squares, const char* func) {
  if ((border_type & ~kBorderIsolated) == kBorderWrap) detail::throw_arguments_error("kBorderWrap is not supported", func);
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (ksize.width <= 0 || ksize.height <= 0) detail::throw_arguments_error("ksize must be positive", func);
  if (anchor.x == -1 && anchor.y == -1) anchor = Point(ksize.width / 2, ksize.height / 2);
  if (anchor.x < 0 || anchor.x >= ksize.width || anchor.y < 0 || anchor.y >= ksize.height) {
    detail::throw_arguments_error("the anchor must lie inside the kernel", func);
  }
  const int depth = detail::output_depth(ddepth, src, func);
  const Mat s = (dst.u != nullptr && dst.u == src.u) ? src.clone() : src;
  dst.create(s.rows, s.cols, OV_MAKETYPE(depth, s.channels()));
  const detail::BorderMap xmap(s.cols, ksize.width, anchor.x, border_type, func);
  const detail::BorderMap ymap(s.rows, ksize.height, anchor.y, border_type, func);
  const int rows = s.rows, cols = s.cols, cn = s.channels(), kw = ksize.width, kh = ksize.height;
  const size_t width = static_cast<size_t>(cols) * cn;
  const double scale = normalize ? 1.0 / (double(kw) * kh) : 1.0;
  const int chunks = (rows + kChunkRows - 1) / kChunkRows;

  // Integer data of up to 16 bits sums in 32-bit integers when no window sum can leave their
  // range; the sums are the same exact integers the double path gives, so are the results.
  const bool small_integers = s.depth() == OV_8U || s.depth() == OV_8S || s.depth() == OV_16U || s.depth() == OV_16S;
  const double largest = s.depth() == OV_8U || s.depth() == OV_8S ? 255.0 : 65535.0;
  const bool int_sums = small_integers && (squares ? largest * largest : largest) * kw * kh <= 2147483647.0;

  detail::visit_depth(s.depth(), [&](auto stag) {
    using S = typename decltype(stag)::type;
    detail::visit_depth(depth, [&](auto dtag) {
      using D = typename decltype(dtag)::type;
      auto sums = [&](auto atag) {
        using A = typename decltype(atag)::type;
        // Integer sums of 8-bit data take few values: their rounded outputs are looked up in a
        // table made by the same rounding.
        std::vector<D> rounded;
        int64_t lowest_sum = 0;
        if constexpr (std::is_integral_v<A> && std::is_integral_v<D> && sizeof(D) <= 2 && sizeof(S) == 1) {
          const int64_t area = static_cast<int64_t>(kw) * kh;
          const int64_t lo = squares ? 0 : std::numeric_limits<S>::min();
          const int64_t hi = squares ? int64_t{255} * 255 : std::numeric_limits<S>::max();
          if ((hi - lo) * area < (int64_t{1} << 18)) {
            lowest_sum = lo * area;
            rounded.resize(static_cast<size_t>((hi - lo) * area + 1));
            for (size_t i = 0; i < rounded.size(); ++i) {
              rounded[i] = detail::round_to<D>(static_cast<double>(lowest_sum + static_cast<int64_t>(i)) * scale);
            }
          }
        }
        auto run = [&](int c0, int c1) {
          std::vector<A> pad(xmap.map.size() * static_cast<size_t>(cn)), h, acc(width);
          for (int chunk = c0; chunk < c1; ++chunk) {
            const int y0 = chunk * kChunkRows, y1 = std::min(rows, y0 + kChunkRows), n = y1 - y0;
            h.assign(static_cast<size_t>(n + kh - 1) * width, A(0));
            for (int k = 0; k < n + kh - 1; ++k) {
              const int sy = ymap.map[static_cast<size_t>(y0 + k)];
              if (sy < 0) continue;  // a constant border row sums to zero
              load_padded<S, A>(reinterpret_cast<const S*>(s.data + static_cast<size_t>(sy) * s.step.p[0]), pad.data(),
                                xmap, cn, squares);
              row_sums<A>(pad.data(), h.data() + static_cast<size_t>(k) * width, width, cn, kw);
            }
            std::fill(acc.begin(), acc.end(), A(0));
            for (int k = 0; k < kh; ++k) add_row<A>(acc.data(), h.data() + static_cast<size_t>(k) * width, width);
            for (int t = 0; t < n; ++t) {
              D* out = reinterpret_cast<D*>(dst.data + static_cast<size_t>(y0 + t) * dst.step.p[0]);
              if (!rounded.empty()) {
                for (size_t x = 0; x < width; ++x) out[x] = rounded[static_cast<size_t>(acc[x] - lowest_sum)];
              } else {
                store_scaled<D, A>(acc.data(), out, width, scale);
              }
              if (t + 1 < n) {
                slide_row<A>(acc.data(), h.data() + static_cast<size_t>(t + kh) * width,
                             h.data() + static_cast<size_t>(t) * width, width);
              }
            }
          }
        };
        detail::run_row_bands(chunks, width * sizeof(A) * kChunkRows * 3, detail::RowBandFn(run));
      };
      if constexpr (sizeof(S) <= 2 && std::is_integral_v<S>) {
        if (int_sums) {
          sums(detail::depth_tag<int32_t>{});
          return;
        }
      }
      sums(detail::depth_tag<double>{});
    });
  });
}

}  // namespace

void box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize,
                BorderTypes border_type) {
  box_sums(src, dst, ddepth, ksize, anchor, normalize, border_type, false, "ovix::box_filter");
}

void sqr_box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize,
                    BorderTypes border_type) {
  box_sums(src, dst, ddepth, ksize, anchor, normalize, border_type, true, "ovix::sqr_box_filter");
}

}  // namespace ovix
