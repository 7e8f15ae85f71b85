// Bilinear sampling into doubles for the measuring tools: no border mode, a position whose taps
// would leave the image is NaN.

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/warp/detail/sampler.h"

namespace ovix {
namespace detail {
namespace {

void check_plane(const Mat& src, const char* func) {
  if (src.empty() || src.dims > 2 || src.channels() != 1)
    throw_arguments_error("the image must be a non-empty one-channel image", func);
}

}  // namespace

void sample_linear_double(const Mat& src, int rows, int cols, CoordRowFn coords, double* out, size_t out_step) {
  check_plane(src, "ovix::detail::sample_linear_double");
  if (rows <= 0 || cols <= 0) return;
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const BilinearTaps<T> taps(src);
    auto band = [&](int y0, int y1) {
      std::vector<double> xs(static_cast<size_t>(cols)), ys(static_cast<size_t>(cols));
      for (int y = y0; y < y1; ++y) {
        coords(y, cols, xs.data(), ys.data());
        double* o = out + static_cast<size_t>(y) * out_step;
        for (int x = 0; x < cols; ++x) o[x] = taps.inside(xs[static_cast<size_t>(x)], ys[static_cast<size_t>(x)]);
      }
    };
    run_row_bands(rows, static_cast<size_t>(cols) * 32, RowBandFn(band));
  });
}

namespace {

constexpr int kBlock = 128;  // grid columns per band unit

// The positions of a stretch of n samples at (x + dx[i], y + dy[i]): tap offsets (in elements)
// and fractions.  A loop without branches, vectorised where the CPU allows.
__attribute__((target_clones("avx2", "default"))) void stretch_taps(double x, double y, const double* dx,
                                                                     const double* dy, int n, int step, int* off,
                                                                     double* fx, double* fy) {
  for (int i = 0; i < n; ++i) {
    const double px = x + dx[i], py = y + dy[i];
    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
    fx[i] = px - ix;
    fy[i] = py - iy;
    off[i] = iy * step + ix;
  }
}

// sums[i] += the blend of the four taps at fractions (fx[i], fy[i]); integer taps of small
// images are converted here, where the conversion vectorises.
template <class V>
__attribute__((always_inline)) inline void add_blends_impl(const V* a, const V* b, const V* c, const V* d,
                                                           const double* fx, const double* fy, int n, double* sums) {
  for (int i = 0; i < n; ++i) {
    sums[i] += bilinear_blend(static_cast<double>(a[i]), static_cast<double>(b[i]), static_cast<double>(c[i]),
                              static_cast<double>(d[i]), fx[i], fy[i]);
  }
}
__attribute__((target_clones("avx2", "default"))) void add_blends(const double* a, const double* b, const double* c,
                                                                   const double* d, const double* fx,
                                                                   const double* fy, int n, double* sums) {
  add_blends_impl(a, b, c, d, fx, fy, n, sums);
}
__attribute__((target_clones("avx2", "default"))) void add_blends(const int* a, const int* b, const int* c,
                                                                   const int* d, const double* fx, const double* fy,
                                                                   int n, double* sums) {
  add_blends_impl(a, b, c, d, fx, fy, n, sums);
}

// Columns [k0, k1) (at most kBlock) of every row of the grid.  A row's stretch whose two ends lie inside
// [0, cols - 1) x [0, rows - 1) lies inside with both taps of every sample (the image is convex),
// and runs without checks.
template <class T>
void sum_grid_band(const Mat& src, const LinearGrid& g, int k0, int k1, double* sums, int* counts) {
  const BilinearTaps<T> taps(src);
  const T* base = reinterpret_cast<const T*>(src.data);
  const size_t step = src.step.p[0] / sizeof(T);
  const double xlim = src.cols - 1, ylim = src.rows - 1;
  // The unchecked path keeps its tap offsets in int.
  const bool small = static_cast<double>(src.rows) * step < 2147483647.0;
  const auto strictly_inside = [&](double x, double y) {
    return small && x >= 0 && x < xlim && y >= 0 && y < ylim;
  };
  const int n = k1 - k0;
  // Integer elements of up to 16 bits stay integers until the blend.
  using V = std::conditional_t<std::is_integral_v<T> && sizeof(T) <= 2, int, double>;
  int off[kBlock];
  double fx[kBlock], fy[kBlock];
  V a[kBlock], b[kBlock], c[kBlock], d[kBlock];
  // The steps of the block's columns along a row, the same for every row.
  double dx[kBlock], dy[kBlock];
  for (int i = 0; i < n; ++i) {
    dx[i] = (k0 + i) * g.ux;
    dy[i] = (k0 + i) * g.uy;
  }
  int inside_rows = 0;
  for (int j = 0; j < g.rows; ++j) {
    const double rx = g.x0 + j * g.vx, ry = g.y0 + j * g.vy;
    if (strictly_inside(rx + k0 * g.ux, ry + k0 * g.uy) && strictly_inside(rx + (k1 - 1) * g.ux, ry + (k1 - 1) * g.uy)) {
      stretch_taps(rx, ry, dx, dy, n, static_cast<int>(step), off, fx, fy);
      for (int i = 0; i < n; ++i) {
        const T* p = base + off[i];
        if constexpr (std::is_same_v<V, int>) {
          a[i] = p[0];
          b[i] = p[1];
          c[i] = p[step];
          d[i] = p[step + 1];
        } else {
          a[i] = load<double>(p[0]);
          b[i] = load<double>(p[1]);
          c[i] = load<double>(p[step]);
          d[i] = load<double>(p[step + 1]);
        }
      }
      add_blends(a, b, c, d, fx, fy, n, sums + k0);
      ++inside_rows;
      continue;
    }
    for (int k = k0; k < k1; ++k) {
      const double v = taps.inside(rx + k * g.ux, ry + k * g.uy);
      if (v == v) {
        sums[k] += v;
        ++counts[k];
      }
    }
  }
  for (int k = k0; k < k1; ++k) counts[k] += inside_rows;
}

}  // namespace

void sum_linear_grid_columns(const Mat& src, const LinearGrid& g, double* sums, int* counts) {
  check_plane(src, "ovix::detail::sum_linear_grid_columns");
  if (g.rows <= 0 || g.cols <= 0) return;
  const int blocks = (g.cols + kBlock - 1) / kBlock;
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto band = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) sum_grid_band<T>(src, g, b * kBlock, std::min(g.cols, (b + 1) * kBlock), sums, counts);
    };
    run_row_bands(blocks, static_cast<size_t>(kBlock) * g.rows * 16, RowBandFn(band));
  });
}

double sample_linear_at(const Mat& src, double x, double y) {
  check_plane(src, "ovix::detail::sample_linear_at");
  double v = 0;
  visit_depth(src.depth(), [&](auto tag) { v = BilinearTaps<typename decltype(tag)::type>(src).inside(x, y); });
  return v;
}

}  // namespace detail
}  // namespace ovix
