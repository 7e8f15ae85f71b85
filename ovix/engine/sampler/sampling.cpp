// The sampler layer: nearest, linear and cubic taps over the border modes for remap and the
// warps (each destination pixel interpolated on its own from its source position, so row bands
// give the same result for any number of threads), and bilinear sampling into doubles for the
// measuring tools (no border mode, a position whose taps would leave the image is NaN).

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/kept_memory.h"
#include "core/detail/parallel.h"
#include "engine/border/border.h"
#include "engine/sampler/fixed_taps.h"
#include "engine/sampler/float_taps.h"
#include "engine/sampler/listed_taps.h"
#include "engine/sampler/sampler.h"
#include "ovix/core/enums.h"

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
OVIX_CPU_CLONES(void, stretch_taps,
                (double x, double y, const double* dx, const double* dy, int n, int step, int* off, double* fx,
                 double* fy),
                (x, y, dx, dy, n, step, off, fx, fy)) {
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
OVIX_CPU_CLONES(void, add_blends,
                (const double* a, const double* b, const double* c, const double* d, const double* fx, const double* fy,
                 int n, double* sums),
                (a, b, c, d, fx, fy, n, sums)) {
  add_blends_impl(a, b, c, d, fx, fy, n, sums);
}
OVIX_CPU_CLONES(void, add_blends,
                (const int* a, const int* b, const int* c, const int* d, const double* fx, const double* fy, int n,
                 double* sums),
                (a, b, c, d, fx, fy, n, sums)) {
  add_blends_impl(a, b, c, d, fx, fy, n, sums);
}

// The bilinear taps of the grid sums.  A stretch whose two ends lie inside [0, cols - 1) x
// [0, rows - 1) has both taps of every sample inside (the image is convex); the other samples
// are read one by one, NaN outside.
template <class T>
struct LinearTapForm {
  static constexpr size_t kCostPerSample = 16;  // bytes of work per grid sample, for the bands
  const BilinearTaps<T> taps;
  const T* base;
  size_t step;
  double xlim, ylim;

  explicit LinearTapForm(const Mat& src)
      : taps(src),
        base(reinterpret_cast<const T*>(src.data)),
        step(src.step.p[0] / sizeof(T)),
        xlim(src.cols - 1),
        ylim(src.rows - 1) {}

  bool unchecked(double x, double y) const { return x >= 0 && x < xlim && y >= 0 && y < ylim; }

  // sums[i] += the sample at tap offset off[i] and fractions (fx[i], fy[i]), i < n <= kBlock.
  void add_stretch(const int* off, const double* fx, const double* fy, int n, double* sums) const {
    // Integer elements of up to 16 bits stay integers until the blend.
    using V = std::conditional_t<std::is_integral_v<T> && sizeof(T) <= 2, int, double>;
    V a[kBlock], b[kBlock], c[kBlock], d[kBlock];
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
    add_blends(a, b, c, d, fx, fy, n, sums);
  }

  // The sample at (x, y) into v; false outside the image.
  bool sample(double x, double y, double& v) const {
    v = taps.inside(x, y);
    return v == v;
  }
};

// sums[i] += the spline blend of the 4 x 4 taps around base + off[i] at fractions (fx[i], fy[i]);
// every tap lies inside the image.
template <class T>
__attribute__((always_inline)) inline void add_spline_blends_impl(const T* base, size_t step, const int* off,
                                                                  const double* fx, const double* fy, int n,
                                                                  double* sums) {
  for (int i = 0; i < n; ++i) {
    double wx[4], wy[4];
    bspline_weights(fx[i], wx);
    bspline_weights(fy[i], wy);
    const T* p = base + off[i] - step - 1;
    double v = 0;
    for (int r = 0; r < 4; ++r, p += step) {
      v += wy[r] * (wx[0] * load<double>(p[0]) + wx[1] * load<double>(p[1]) + wx[2] * load<double>(p[2]) +
                    wx[3] * load<double>(p[3]));
    }
    sums[i] += v;
  }
}
// The same for 8-bit images from the four taps of each tap row read as one little-endian word
// (q0 .. q3 the rows' words of each sample), where the unpacking and the blend vectorise.  The
// blend runs in float (8 lanes): its 16 terms of at most 255 keep a relative error below 1e-6,
// a few 1e-5 of a grey level.
OVIX_CPU_CLONES(void, add_spline_word_blends,
                (const uint32_t* q0, const uint32_t* q1, const uint32_t* q2, const uint32_t* q3, const double* fx,
                 const double* fy, int n, double* sums),
                (q0, q1, q2, q3, fx, fy, n, sums)) {
  for (int i = 0; i < n; ++i) {
    float wx[4], wy[4];
    bspline_weights(static_cast<float>(fx[i]), wx);
    bspline_weights(static_cast<float>(fy[i]), wy);
    const auto row = [&](uint32_t q) {
      return wx[0] * static_cast<float>(static_cast<int>(q & 255u)) +
             wx[1] * static_cast<float>(static_cast<int>((q >> 8) & 255u)) +
             wx[2] * static_cast<float>(static_cast<int>((q >> 16) & 255u)) +
             wx[3] * static_cast<float>(static_cast<int>(q >> 24));
    };
    sums[i] += static_cast<double>(wy[0] * row(q0[i]) + wy[1] * row(q1[i]) + wy[2] * row(q2[i]) + wy[3] * row(q3[i]));
  }
}

#define OVIX_SPLINE_BLENDS(T)                                                                                \
  OVIX_CPU_CLONES(                                                                                           \
      void, add_spline_blends,                                                                               \
      (const T* base, size_t step, const int* off, const double* fx, const double* fy, int n, double* sums), \
      (base, step, off, fx, fy, n, sums)) {                                                                  \
    add_spline_blends_impl(base, step, off, fx, fy, n, sums);                                                \
  }
OVIX_SPLINE_BLENDS(uint16_t)
OVIX_SPLINE_BLENDS(float)
#undef OVIX_SPLINE_BLENDS
// The depths the measuring tools do not take run the plain loop.
template <class T>
void add_spline_blends(const T* base, size_t step, const int* off, const double* fx, const double* fy, int n,
                       double* sums) {
  add_spline_blends_impl(base, step, off, fx, fy, n, sums);
}

// The spline blend at (x, y), inside [0, cols - 1] x [0, rows - 1], with the taps clamped to the image.
template <class T>
double spline_clamped(const T* base, size_t step, int cols, int rows, double x, double y) {
  const int ix = floor_int(x), iy = floor_int(y);
  double wx[4], wy[4];
  bspline_weights(x - ix, wx);
  bspline_weights(y - iy, wy);
  double v = 0;
  for (int r = 0; r < 4; ++r) {
    const T* row = base + static_cast<size_t>(std::clamp(iy - 1 + r, 0, rows - 1)) * step;
    double h = 0;
    for (int c = 0; c < 4; ++c) h += wx[c] * load<double>(row[std::clamp(ix - 1 + c, 0, cols - 1)]);
    v += wy[r] * h;
  }
  return v;
}

// The cubic B-spline taps of the grid sums.  A stretch whose two ends lie inside [1, cols - 2) x
// [1, rows - 2) has all 16 taps of every sample inside; the other samples inside [0, cols - 1] x
// [0, rows - 1] take their taps clamped to the image.
template <class T>
struct SplineTapForm {
  static constexpr size_t kCostPerSample = 64;
  const T* base;
  size_t step;
  int cols, rows;

  explicit SplineTapForm(const Mat& src)
      : base(reinterpret_cast<const T*>(src.data)), step(src.step.p[0] / sizeof(T)), cols(src.cols), rows(src.rows) {}

  bool unchecked(double x, double y) const { return x >= 1 && x < cols - 2 && y >= 1 && y < rows - 2; }

  void add_stretch(const int* off, const double* fx, const double* fy, int n, double* sums) const {
    if constexpr (std::is_same_v<T, uint8_t>) {
      uint32_t q[4][kBlock];
      for (int i = 0; i < n; ++i) {
        const T* p = base + off[i] - step - 1;
        for (int r = 0; r < 4; ++r) std::memcpy(&q[r][i], p + r * step, 4);
      }
      add_spline_word_blends(q[0], q[1], q[2], q[3], fx, fy, n, sums);
    } else {
      add_spline_blends(base, step, off, fx, fy, n, sums);
    }
  }

  bool sample(double x, double y, double& v) const {
    if (!(x >= 0 && x <= cols - 1 && y >= 0 && y <= rows - 1)) return false;
    v = spline_clamped(base, step, cols, rows, x, y);
    return true;
  }
};

// Columns [k0, k1) (at most kBlock) of rows [0, rows) with the taps of Form: row(j, rx, ry, dx, dy)
// gives row j's samples k0 + i at (rx + dx[i], ry + dy[i]) and answers whether the form reads them
// all unchecked, which runs them as one stretch (tap offsets in int); the other rows sample by sample.
template <class Form, class Row>
void sum_rows_band(const Form& form, int rows, int k0, int k1, Row row, double* sums, int* counts) {
  const int n = k1 - k0;
  int off[kBlock];
  double fx[kBlock], fy[kBlock];
  int inside_rows = 0;
  for (int j = 0; j < rows; ++j) {
    double rx, ry;
    const double *dx, *dy;
    if (row(j, rx, ry, dx, dy)) {
      stretch_taps(rx, ry, dx, dy, n, static_cast<int>(form.step), off, fx, fy);
      form.add_stretch(off, fx, fy, n, sums + k0);
      ++inside_rows;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      double v;
      if (form.sample(rx + dx[i], ry + dy[i], v)) {
        sums[k0 + i] += v;
        ++counts[k0 + i];
      }
    }
  }
  for (int k = k0; k < k1; ++k) counts[k] += inside_rows;
}

// Whether offsets in int reach every tap of the image.
inline bool int_offsets(const Mat& src, size_t step) { return static_cast<double>(src.rows) * step < 2147483647.0; }

// Columns [k0, k1) (at most kBlock) of every row of the grid with the taps of Form.  A row's
// stretch whose two ends the form reads unchecked runs as one stretch.
template <class Form>
void sum_grid_band(const Mat& src, const Form& form, const LinearGrid& g, int k0, int k1, double* sums, int* counts) {
  const bool small = int_offsets(src, form.step);
  const auto unchecked = [&](double x, double y) { return small && form.unchecked(x, y); };
  const int n = k1 - k0;
  // The steps of the block's columns along a row, the same for every row.
  double dx[kBlock], dy[kBlock];
  for (int i = 0; i < n; ++i) {
    dx[i] = (k0 + i) * g.ux;
    dy[i] = (k0 + i) * g.uy;
  }
  sum_rows_band(
      form, g.rows, k0, k1,
      [&](int j, double& rx, double& ry, const double*& px, const double*& py) {
        rx = g.x0 + j * g.vx, ry = g.y0 + j * g.vy;
        px = dx, py = dy;
        return unchecked(rx + k0 * g.ux, ry + k0 * g.uy) && unchecked(rx + (k1 - 1) * g.ux, ry + (k1 - 1) * g.uy);
      },
      sums, counts);
}

// The grid's columns in bands of kBlock on the pool, each with the taps of Form<T>.
template <template <class> class Form>
void sum_grid_columns(const Mat& src, const LinearGrid& g, double* sums, int* counts, const char* func) {
  check_plane(src, func);
  if (g.rows <= 0 || g.cols <= 0) return;
  const int blocks = (g.cols + kBlock - 1) / kBlock;
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const Form<T> form(src);
    auto band = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        sum_grid_band(src, form, g, b * kBlock, std::min(g.cols, (b + 1) * kBlock), sums, counts);
      }
    };
    run_row_bands(blocks, kBlock * Form<T>::kCostPerSample * static_cast<size_t>(g.rows), RowBandFn(band));
  });
}

}  // namespace

void sum_spline_point_columns(const Mat& src, const double* xs, const double* ys, int cols, int rows, double* sums,
                              int* counts) {
  check_plane(src, "ovix::detail::sum_spline_point_columns");
  if (rows <= 0 || cols <= 0) return;
  const int blocks = (cols + kBlock - 1) / kBlock;
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const SplineTapForm<T> form(src);
    const bool small = int_offsets(src, form.step);
    auto band = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        const int k0 = b * kBlock, k1 = std::min(cols, (b + 1) * kBlock);
        sum_rows_band(
            form, rows, k0, k1,
            [&](int j, double& rx, double& ry, const double*& px, const double*& py) {
              rx = ry = 0;
              px = xs + static_cast<size_t>(j) * cols + k0, py = ys + static_cast<size_t>(j) * cols + k0;
              // The row's bounding box, and a sum that is finite only without NaN or infinities.
              double x0 = px[0], x1 = px[0], y0 = py[0], y1 = py[0], total = 0;
              for (int i = 0; i < k1 - k0; ++i) {
                x0 = std::min(x0, px[i]), x1 = std::max(x1, px[i]);
                y0 = std::min(y0, py[i]), y1 = std::max(y1, py[i]);
                total += px[i] + py[i];
              }
              return small && total - total == 0 && form.unchecked(x0, y0) && form.unchecked(x1, y1);
            },
            sums, counts);
      }
    };
    run_row_bands(blocks, kBlock * SplineTapForm<T>::kCostPerSample * static_cast<size_t>(rows), RowBandFn(band));
  });
}

void sum_linear_grid_columns(const Mat& src, const LinearGrid& g, double* sums, int* counts) {
  sum_grid_columns<LinearTapForm>(src, g, sums, counts, "ovix::detail::sum_linear_grid_columns");
}

void sum_spline_grid_columns(const Mat& src, const LinearGrid& g, double* sums, int* counts) {
  sum_grid_columns<SplineTapForm>(src, g, sums, counts, "ovix::detail::sum_spline_grid_columns");
}

double sample_linear_at(const Mat& src, double x, double y) {
  check_plane(src, "ovix::detail::sample_linear_at");
  double v = 0;
  visit_depth(src.depth(), [&](auto tag) { v = BilinearTaps<typename decltype(tag)::type>(src).inside(x, y); });
  return v;
}

void sample_linear_at(const Mat& src, const double* xs, const double* ys, int n, double* out) {
  check_plane(src, "ovix::detail::sample_linear_at");
  visit_depth(src.depth(), [&](auto tag) {
    const BilinearTaps<typename decltype(tag)::type> taps(src);
    for (int i = 0; i < n; ++i) out[i] = taps.inside(xs[i], ys[i]);
  });
}

namespace {

template <class W>
std::vector<W> border_values(const Scalar& value, int cn) {
  std::vector<W> b(static_cast<size_t>(cn));
  for (int c = 0; c < cn; ++c) b[static_cast<size_t>(c)] = static_cast<W>(c < 4 ? value[c] : 0.0);
  return b;
}

// The pixel of the K x K taps starting at (ix, iy) with weights wx, wy when some of them leave
// the image: each tap goes through the border mode (acc: cn scratch accumulators).
template <class T, int K, class W>
void blend_outside(const Mat& src, int border, const W* bval, int ix, int iy, const W* wx, const W* wy, T* out,
                   W* acc) {
  const int rows = src.rows, cols = src.cols, cn = src.channels();
  if (border == kBorderConstant && (ix + K <= 0 || ix >= cols || iy + K <= 0 || iy >= rows)) {
    for (int c = 0; c < cn; ++c) out[c] = store<T>(bval[c]);  // every tap reads the value
    return;
  }
  // (a constant border needs no lookup: a tap outside reads the value)
  const auto side = [border](int v, int n) {
    return border == kBorderConstant ? (static_cast<unsigned>(v) < static_cast<unsigned>(n) ? v : -1)
                                     : border_interpolate(v, n, static_cast<BorderTypes>(border));
  };
  int sx[K], sy[K];
  for (int i = 0; i < K; ++i) {
    sx[i] = side(ix + i, cols);
    sy[i] = side(iy + i, rows);
  }
  std::fill(acc, acc + cn, W(0));
  for (int j = 0; j < K; ++j) {
    for (int i = 0; i < K; ++i) {
      const W w = wy[j] * wx[i];
      if (sx[i] < 0 || sy[j] < 0) {
        for (int c = 0; c < cn; ++c) acc[c] += w * bval[c];
      } else {
        const T* p = reinterpret_cast<const T*>(src.data + static_cast<size_t>(sy[j]) * src.step.p[0]) +
                     static_cast<size_t>(sx[i]) * cn;
        for (int c = 0; c < cn; ++c) acc[c] += w * load<W>(p[c]);
      }
    }
  }
  for (int c = 0; c < cn; ++c) out[c] = store<T>(acc[c]);
}

void fill_elements(unsigned char* out, size_t count, const unsigned char* e, size_t esz);

// Linear and cubic taps in the float (or double) arithmetic of the depth.  Runs of pixels whose
// taps lie inside take the vector kernels of float_taps.h where they serve the depth, which write
// the same bytes as the loop here.  positions(y, x0, n, xs, ys) gives the source positions of
// pixels [x0, x0 + n) of row y: of any stretch with `tiles` (maps whose rows cross the source's
// rows, taken in tiles whose source pixels stay in the cache), else of whole rows.
template <class T, int K, class Positions>
void sample_band(const Mat& src, Mat& dst, int border, const Scalar& value, const Positions& positions, bool tiles,
                 int y0, int y1) {
  using W = Acc<T>;
  const int rows = src.rows, cols = src.cols, cn = src.channels(), width = dst.cols;
  const size_t sstep = src.step.p[0];
  const bool transparent = border == kBorderTransparent;
  std::vector<double> xs(static_cast<size_t>(width)), ys(static_cast<size_t>(width));
  const std::vector<W> bval = border_values<W>(value, cn);
  std::vector<T> constant(static_cast<size_t>(cn));
  for (int c = 0; c < cn; ++c) constant[static_cast<size_t>(c)] = store<T>(bval[static_cast<size_t>(c)]);
  std::vector<W> acc(static_cast<size_t>(cn)), fxs(static_cast<size_t>(width)), fys(static_cast<size_t>(width));
  std::vector<int> ixs(static_cast<size_t>(width)), iys(static_cast<size_t>(width));
  // Per pixel: no source position (1) or not; where the taps lie (tap_positions_portable).
  std::vector<unsigned char> none_at(static_cast<size_t>(width)), place(static_cast<size_t>(width));
  bool vector = false;
  constexpr bool kVectorDepth = std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                                std::is_same_v<T, int16_t> || std::is_same_v<T, float>;
  if constexpr (kVectorDepth) {
    vector = float_taps_serve<T, K>(cn, rows, sstep);
  }
  const auto row_of = [&](int sy) { return reinterpret_cast<const T*>(src.data + static_cast<size_t>(sy) * sstep); };
  const auto stretch = [&](int y, int x0, int dcols) {
    positions(y, x0, dcols, xs.data(), ys.data());
    T* const out_row = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]) +
                       static_cast<size_t>(x0) * cn;
    // First the tap positions and fractions of the whole stretch, then the gathers.
    if constexpr (std::is_same_v<W, float>) {
      float_tap_positions<K>(xs.data(), ys.data(), dcols, cols, rows, ixs.data(), iys.data(), fxs.data(), fys.data(),
                             none_at.data(), place.data());
    } else {
      tap_positions_portable<K, W>(xs.data(), ys.data(), dcols, cols, rows, ixs.data(), iys.data(), fxs.data(),
                                   fys.data(), none_at.data(), place.data());
    }
    for (int x = 0; x < dcols;) {
      if (vector && place[static_cast<size_t>(x)] == 2) {
        const int e = place_run_end(place.data(), x, dcols);
        if constexpr (kVectorDepth) {
          const FloatTapImage image{src.data, sstep, cn};
          float_taps_inside<T, K>(image, ixs.data() + x, iys.data() + x, fxs.data() + x, fys.data() + x, e - x,
                                  out_row + static_cast<size_t>(x) * cn);
        }
        x = e;
        continue;
      }
      if (place[static_cast<size_t>(x)] == 3 && (transparent || border == kBorderConstant)) {
        // Every tap outside: the border value, or the pixels keep theirs.
        const int e = place_run_end(place.data(), x, dcols);
        if (!transparent) {
          fill_elements(reinterpret_cast<unsigned char*>(out_row + static_cast<size_t>(x) * cn),
                        static_cast<size_t>(e - x), reinterpret_cast<const unsigned char*>(constant.data()),
                        sizeof(T) * cn);
        }
        x = e;
        continue;
      }
      T* const out = out_row + static_cast<size_t>(x) * cn;
      if (transparent && none_at[static_cast<size_t>(x)]) {
        ++x;
        continue;
      }
      const int ix = ixs[static_cast<size_t>(x)], iy = iys[static_cast<size_t>(x)];
      W wx[K], wy[K];
      tap_weights<K>(fxs[static_cast<size_t>(x)], wx);
      tap_weights<K>(fys[static_cast<size_t>(x)], wy);
      if (place[static_cast<size_t>(x)] == 1 || place[static_cast<size_t>(x)] == 2) {
        for (int c = 0; c < cn; ++c) {
          W sum = 0;
          for (int j = 0; j < K; ++j) {
            const T* p = row_of(iy + j) + static_cast<size_t>(ix) * cn + c;
            W r = 0;
            for (int i = 0; i < K; ++i) r += wx[i] * load<W>(p[i * cn]);
            sum += wy[j] * r;
          }
          out[c] = store<T>(sum);
        }
      } else if (!transparent) {  // transparent: a tap outside the image, the pixel keeps its value
        blend_outside<T, K>(src, border, bval.data(), ix, iy, wx, wy, out, acc.data());
      }
      ++x;
    }
  };
  // Tiles of 128 x 128 destination pixels (as the 8-bit linear taps take them).
  constexpr int kTile = 128;
  const int dcols = dst.cols;
  for (int ty = y0; ty < y1; ty += tiles ? kTile : 1) {
    const int ty1 = tiles ? std::min(y1, ty + kTile) : ty + 1;
    for (int tx = 0; tx < dcols; tx += tiles ? kTile : dcols) {
      const int n = tiles ? std::min(kTile, dcols - tx) : dcols;
      for (int y = ty; y < ty1; ++y) stretch(y, tx, n);
    }
  }
}

// The source positions of a stretch of an affine row from column x0 on: (ax + mx x, ay + my x),
// x counted from the row's start, as sample_affine's coords give them.
OVIX_CPU_CLONES(void, affine_positions,
                (double ax, double mx, double ay, double my, int x0, int n, double* __restrict xs,
                 double* __restrict ys),
                (ax, mx, ay, my, x0, n, xs, ys)) {
  for (int i = 0; i < n; ++i) {
    xs[i] = ax + mx * (x0 + i);
    ys[i] = ay + my * (x0 + i);
  }
}

// The double positions of destination pixels: whole rows from coords, or any stretch of a row
// of a perspective map m (3x3, row-major), which the bands then take in tiles.
struct ListedPositions {
  const CoordRowFn& coords;
  const double* perspective;
  const FloatMaps* maps;  // the positions as floats, where given
  // The float positions of row y from column x0 on (element i at xs[i * stride], ys[i * stride]);
  // false without float maps.
  bool floats(int y, int x0, const float*& xs, const float*& ys, int& stride) const {
    if (maps == nullptr) return false;
    const float* m1 = reinterpret_cast<const float*>(maps->map1->data + static_cast<size_t>(y) * maps->map1->step.p[0]);
    if (maps->map2 == nullptr || maps->map2->empty()) {
      stride = 2;
      xs = m1 + 2 * static_cast<size_t>(x0);
      ys = xs + 1;
    } else {
      stride = 1;
      xs = m1 + x0;
      ys = reinterpret_cast<const float*>(maps->map2->data + static_cast<size_t>(y) * maps->map2->step.p[0]) + x0;
    }
    return true;
  }
  void operator()(int y, int x0, int n, double* xs, double* ys) const {
    if (perspective == nullptr) {
      coords(y, n, xs, ys);  // x0 = 0, n = the row
      return;
    }
    perspective_positions(perspective, y, x0, n, xs, ys);
  }
};

// The pixels of a row [0, n) in the five parts an affine row falls into: beyond the image (no tap
// inside), near an edge (some taps inside), inside (every tap inside), near an edge, beyond.
struct RowParts {
  int bounds[6];
  enum Kind { kBeyond, kEdge, kInside };
  static constexpr Kind kinds[5] = {kBeyond, kEdge, kInside, kEdge, kBeyond};
  RowParts(int n, Stretch touch, Stretch inside) {
    if (inside.first == inside.end) inside = Stretch{touch.first, touch.first};
    const int b[6] = {0, touch.first, inside.first, inside.end, touch.end, n};
    std::copy(b, b + 6, bounds);
  }
  int inside_first() const { return bounds[2]; }
  int inside_end() const { return bounds[3]; }
  // Calls f(kind, a, b) for the non-empty parts of [c0, c1).
  template <class F>
  void visit(int c0, int c1, F&& f) const {
    for (int k = 0; k < 5; ++k) {
      const int a = std::max(c0, bounds[k]), b = std::min(c1, bounds[k + 1]);
      if (a < b) f(kinds[k], a, b);
    }
  }
};

// The end of the run of equal flags (0 or 1) starting at x, before n.
int run_end(const uint8_t* flags, int x, int n) {
  const void* next = std::memchr(flags + x, flags[x] ^ 1, static_cast<size_t>(n - x));
  return next == nullptr ? n : static_cast<int>(static_cast<const uint8_t*>(next) - flags);
}

// The end of the run of bytes equal to v from x on, before n; eight at a time.
int run_of(const uint8_t* p, int x, int n, uint8_t v) {
  const uint64_t all = 0x0101010101010101ull * v;
  for (uint64_t w; x + 8 <= n; x += 8) {
    std::memcpy(&w, p + x, 8);
    if (w != all) return x + __builtin_ctzll(w ^ all) / 8;
  }
  while (x < n && p[x] == v) ++x;
  return x;
}

// count copies of the element e (esz bytes).
void fill_elements(unsigned char* out, size_t count, const unsigned char* e, size_t esz) {
  if (esz == 1) {
    std::memset(out, *e, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) std::memcpy(out + i * esz, e, esz);
}

// The positions of an affine row y, biased for linear or nearest taps (fixed_taps.h).
SteppedPositions affine_row(const double* m, int y, int64_t bias) {
  return {affine_fixed(m[1] * y + m[2]) + bias, affine_fixed(m[0]), affine_fixed(m[4] * y + m[5]) + bias,
          affine_fixed(m[3])};
}

// Copies rows [0, n) of spans [first[r], end[r]) of the source from byte `at` on (row r's span
// at `at` + r * step + first[r]) to rows of `step` bytes (a multiple of 64) from `to` (64-byte
// aligned), byte `at` of the source landing at `to` + `phase` (`phase`: the source's offset from
// its cache line at `at`, the same in every row).  Whole aligned lines are copied around each
// span: a line is read once and written once, and the kernels find every byte they may read.
// The rows some way ahead are fetched meanwhile: each row of the source lies in a page of its
// own, and the fetches keep many of them on the way.
OVIX_CPU_CLONES_WIDE(void, copy_spans,
                     (const TapSource& src, size_t at, size_t phase, const int* first, const int* end, int n,
                      uint8_t* to, size_t step),
                     (src, at, phase, first, end, n, to, step)) {
  constexpr int kAhead = 16;
  constexpr size_t kLine = 64;
  const uint8_t* const data = src.data;
  const size_t src_step = src.step, bytes = src.bytes;
  for (int r = 0; r < n; ++r, at += src_step, to += step) {
    if (r + kAhead < n) {
      const uint8_t* later = data + at + kAhead * src_step;
      for (int x = first[r + kAhead]; x < end[r + kAhead]; x += static_cast<int>(kLine)) __builtin_prefetch(later + x);
    }
    const int a = first[r], b = end[r];
    if (a >= b) continue;
    // the lines [lo, hi) of the copy's row, from the source's line at `at` - phase + lo
    const size_t lo = (phase + static_cast<size_t>(a)) / kLine * kLine;
    const size_t hi = (phase + static_cast<size_t>(b) + kLine - 1) / kLine * kLine;
    if (at + lo >= phase && at + hi - phase <= bytes) {
      const uint8_t* from = static_cast<const uint8_t*>(__builtin_assume_aligned(data + at - phase + lo, kLine));
      uint8_t* dest = static_cast<uint8_t*>(__builtin_assume_aligned(to + lo, kLine));
      for (size_t k = 0; k < hi - lo; k += kLine) std::memcpy(dest + k, from + k, kLine);
    } else {  // the first or last rows: their own bytes alone, not outside the image
      std::memcpy(to + phase + a, data + at + a, static_cast<size_t>(b - a));
    }
  }
}

// The memory of the copies: each thread keeps up to 1 MiB between calls, so that a warp neither
// allocates nor faults in fresh pages once that has grown; larger copies (up to kMostBytes) take
// memory of their own, released with the copy.  Nothing is cleared: the kernels pick only the
// bytes copied for them.
using StagingMemory = KeptMemory<size_t(1) << 20>;

// A copy of the source pixels that the block kernels read for a tile of destination pixels,
// for sources whose step puts the rows of a column into few L1 sets (a step of a multiple of
// 2 KiB) and maps whose rows cross the source's rows steeply enough: the boxes of a row of
// blocks walk down a slanted line of source rows, and with such a step the rows that one box
// and the next few share evict one another before they are read again.  The copy's step is an
// odd number of cache lines, so 64 consecutive rows fall into 64 different sets.  The kernels
// read the copy with their positions moved by whole pixels, which keeps every fraction and so
// every result.  Each tile is large (its copy stays in L2, not L1), so that the copy's rows are
// long and the kernels' calls few.
class StagedSource {
 public:
  // Whether a source of this step, and a map whose positions move dy source rows per
  // destination column, gain from the copies (measured: shallower rotations lose).
  static bool pays(size_t step, double dy) { return step % 2048 == 0 && std::abs(dy) >= 0.25; }

  // Copies the source pixels of the taps of rows [0, n) of `pos` in columns [c0, c1) (extra:
  // the taps beyond the first, 2 for linear and 1 for nearest), which lie inside the image;
  // none (ready() false) when the copy would be too large.
  void stage(const TapSource& src, int cols, int rows, const SteppedPositions* pos, int n, int c0, int c1,
             int extra) {
    ready_ = false;
    // The positions lie in the parallelogram of the four corners (exactly, up to the rounding
    // of the rows' starts, far below a pixel), and the taps of an affine map are monotone along
    // the rows and down the columns: the corners' taps bound the copy.
    const SteppedPositions corner[4] = {pos[0].advanced(c0), pos[0].advanced(c1 - 1), pos[n - 1].advanced(c1 - 1),
                                        pos[n - 1].advanced(c0)};
    int x_lo = std::numeric_limits<int>::max(), x_hi = std::numeric_limits<int>::min();
    int y_lo = x_lo, y_hi = x_hi;
    double cx[4], cy[4];  // the corners in pixels, first taps at their floors
    for (int k = 0; k < 4; ++k) {
      // (the first tap of a linear position, the tap of a nearest one)
      const int x = nearest_tap(corner[k].x0), y = nearest_tap(corner[k].y0);
      x_lo = std::min(x_lo, x);
      x_hi = std::max(x_hi, x);
      y_lo = std::min(y_lo, y);
      y_hi = std::max(y_hi, y);
      cx[k] = static_cast<double>(corner[k].x0 - kBias) * kAffineUnit;
      cy[k] = static_cast<double>(corner[k].y0 - kBias) * kAffineUnit;
    }
    x_lo = std::max(x_lo, 0);
    y_lo = std::max(y_lo, 0);
    x_hi = std::min(x_hi + extra, cols);
    y_hi = std::min(y_hi + extra, rows);
    const int width = x_hi - x_lo, height = y_hi - y_lo;
    if (width <= 0 || height <= 0) return;
    // The copy's rows keep the source's place in the cache line (their lines are copied whole),
    // at a step of an odd number of lines with room for the kernels' whole loads past a row's
    // last byte.
    const size_t at = static_cast<size_t>(y_lo) * src.step + static_cast<size_t>(x_lo);
    const size_t phase = reinterpret_cast<uintptr_t>(src.data + at) % 64;
    size_t step = (phase + static_cast<size_t>(width) + 64 + 63) / 64 * 64;
    if (step / 64 % 2 == 0) step += 64;
    // (and room below the last row for the kernels' whole loads of eight rows of 16 bytes)
    const size_t bytes = (static_cast<size_t>(height) + kTableMargin) * step;
    if (bytes > kMostBytes) return;
    uint8_t* const buffer = memory_.get(bytes);
    // Source row y is read by the positions whose first tap rows lie in [y - extra + 1, y]: in
    // that band, the parallelogram lies between the two lines along its columns (through corners
    // 0 and 3) and between the two along its rows (through 0 and 1), whose ends over the band
    // move linearly from row to row.  With a margin for the rounding.
    constexpr double margin = 1.0 / 256;
    const double band = extra + 2 * margin;
    struct Strip {
      double lo, hi, slope;  // the lesser and greater x of the band of the copy's first row, and per row
    };
    const auto strip = [&](int a, int b, int far) {  // lines along (a -> far) through a and b
      const double ddx = cx[far] - cx[a], ddy = cy[far] - cy[a];
      if (std::abs(ddy) < 1) return Strip{-kFar, kFar, 0};  // (no bound worth its arithmetic)
      const double slope = ddx / ddy, t0 = y_lo - extra + 1 - margin;
      // x of the two lines at the band's top, then the least and greatest over the band
      const double xa = cx[a] + (t0 - cy[a]) * slope, xb = cx[b] + (t0 - cy[b]) * slope;
      const double drift = slope * band;
      return Strip{std::min(xa, xb) + std::min(0.0, drift) - margin, std::max(xa, xb) + std::max(0.0, drift) + margin,
                   slope};
    };
    const Strip along = strip(0, 3, 1), across = strip(0, 1, 3);
    if (first_.size() < static_cast<size_t>(height)) {
      first_.resize(static_cast<size_t>(height));
      end_.resize(static_cast<size_t>(height));
    }
    const double left = x_lo, right = x_hi;
    for (int r = 0; r < height; ++r) {
      const double lo = std::max({along.lo + r * along.slope, across.lo + r * across.slope, left});
      const double hi = std::min({along.hi + r * along.slope, across.hi + r * across.slope, right}) + extra;
      const int first = static_cast<int>(lo) - x_lo;  // (lo >= 0: the cast is the floor)
      first_[static_cast<size_t>(r)] = first;
      end_[static_cast<size_t>(r)] = std::max(first, std::min(static_cast<int>(hi), x_hi) - x_lo);
    }
    copy_spans(src, at, phase, first_.data(), end_.data(), height, buffer, step);
    taps_ = TapSource{buffer + phase, step, 1, bytes - phase};
    shift_x_ = static_cast<int64_t>(x_lo) << kAffineBits;
    shift_y_ = static_cast<int64_t>(y_lo) << kAffineBits;
    ready_ = true;
  }
  void drop() { ready_ = false; }
  bool ready() const { return ready_; }
  const TapSource& taps() const { return taps_; }
  // A position of the source as a position of the copy.
  SteppedPositions moved(SteppedPositions p) const {
    p.x0 -= shift_x_;
    p.y0 -= shift_y_;
    return p;
  }

 private:
  static constexpr size_t kTableMargin = 9;
  static constexpr size_t kMostBytes = size_t(16) << 20;
  static constexpr int64_t kBias = static_cast<int64_t>(kAffineReachInt) << kAffineBits;
  StagingMemory memory_;
  std::vector<int> first_, end_;  // the columns of each row copied, from the copy's first
  TapSource taps_{};
  int64_t shift_x_ = 0, shift_y_ = 0;
  bool ready_ = false;
};

// Columns [tx, tx1) of kRowBlockRows affine rows from y (slot: y's place in the tile row) through
// the block kernel `rows` (taking the source to read) where every row's taps lie inside, the rest
// through stepped_row; false (nothing done) when the kernel takes none of them.  The kernel reads
// the staged copy where there is one.
template <class Rows, class SteppedRow>
bool block_rows(const std::vector<SteppedPositions>& row_pos, const std::vector<RowParts>& layout, int y, size_t slot,
                int tx, int tx1, uint8_t* out, size_t esz, const TapSource& taps, const StagedSource& staged,
                Rows rows, SteppedRow stepped_row) {
  int c0 = tx, c1 = tx1;
  for (size_t r = 0; r < kRowBlockRows; ++r) {
    c0 = std::max(c0, layout[slot + r].inside_first());
    c1 = std::min(c1, layout[slot + r].inside_end());
  }
  if (c1 - c0 < kRowBlockCols) return false;
  SteppedPositions at[kRowBlockRows];
  for (size_t r = 0; r < kRowBlockRows; ++r) {
    at[r] = row_pos[slot + r].advanced(c0);
    if (staged.ready()) at[r] = staged.moved(at[r]);
  }
  const TapSource& from = staged.ready() ? staged.taps() : taps;
  int done = rows(from, at, c1 - c0, out + static_cast<size_t>(c0) * esz);
  if (done == 0) return false;
  if (done < c1 - c0) {  // a last block overlapping the one before (the same bytes written twice)
    const int last = c1 - c0 - kRowBlockCols;
    for (SteppedPositions& p : at) p = p.advanced(last);
    if (rows(from, at, kRowBlockCols, out + static_cast<size_t>(c0 + last) * esz) == kRowBlockCols) done = c1 - c0;
  }
  if (c0 > tx || c0 + done < tx1) {
    for (size_t r = 0; r < kRowBlockRows; ++r) {
      stepped_row(y + static_cast<int>(r), slot + r, tx, c0);
      stepped_row(y + static_cast<int>(r), slot + r, c0 + done, tx1);
    }
  }
  return true;
}

// The copy of the source for a tile of rows [ty, ty1) (slots from 0) and columns [tx, tx1) whose
// rows take the block kernels: the columns where some row's taps lie inside; none when no
// copy pays.
inline void stage_tile(StagedSource& staged, bool staging, const TapSource& taps, const Mat& src,
                       const std::vector<SteppedPositions>& row_pos, const std::vector<RowParts>& layout, int ty,
                       int ty1, int tx, int tx1, int extra) {
  staged.drop();
  if (!staging || ty1 - ty < kRowBlockRows) return;
  int c0 = tx1, c1 = tx;
  for (size_t r = 0; r < static_cast<size_t>(ty1 - ty); ++r) {
    const int first = std::max(tx, layout[r].inside_first()), end = std::min(tx1, layout[r].inside_end());
    if (first >= end) continue;
    c0 = std::min(c0, first);
    c1 = std::max(c1, end);
  }
  if (c1 - c0 < kRowBlockCols) return;
  staged.stage(taps, src.cols, src.rows, row_pos.data(), ty1 - ty, c0, c1, extra);
}

// The tiles of the affine paths whose rows cross the source's rows, in destination pixels: the
// source pixels of a tile stay in the cache.  Maps that keep a row in one source row run whole
// rows, and so do most maps whose rows take the block kernels (any affine map whose blocks fit),
// kRowBlockRows rows at a time (the boxes of a block and of the next along the rows share most
// of their source rows), unless the source is staged: then tiles of kStagedRows x kStagedCols,
// whose copy stays in L2.
constexpr int kTileRows = 128, kTileCols = 128;
// The columns of the listed taps' tiles of kRowBlockRows rows.
constexpr int kGroupCols = 512;
constexpr int kStagedRows = 256, kStagedCols = 1024;

// Whether the rows of an affine map take the block kernels (judged from its first rows).
bool affine_blocks(const double* m, const TapSource& taps, bool linear, int kernels) {
  if (m == nullptr) return false;
  SteppedPositions p[kRowBlockRows];
  for (int r = 0; r < kRowBlockRows; ++r) p[r] = affine_row(m, r, linear ? kLinearBias : kNearestBias);
  return row_blocks_fit(taps, p, linear, kernels);
}

// Rows of the block kernels that cross more than kBlockTileSpan source rows run in tiles of
// kBlockTileRows rows whose rows cross about that many: a row reads a cache line or two of each
// source row it crosses, and where it runs down the source's columns (at right angles, with a
// step that is a power of two) those lines fall into a few cache sets; in a tile the next group
// of rows finds them again.
constexpr double kBlockTileSpan = 512;
// The source rows a whole affine row taken a row at a time may cross (measured on rotations).
constexpr double kRowTileSpan = 1024;
constexpr int kBlockTileRows = 128;

// The tile of a band: tile_rows x tile_cols destination pixels (m: the affine map, if any).
// rotating: the rows cross the source's rows.
void tile_shape(const double* m, bool rotating, bool blocks, bool staged, int dcols, int& tile_rows, int& tile_cols) {
  if (blocks && staged) {
    tile_rows = kStagedRows;
    tile_cols = std::min(dcols, kStagedCols);
    return;
  }
  if (blocks) {
    const double across = std::abs(m[3]);  // source rows crossed per destination column
    tile_rows = kRowBlockRows;
    tile_cols = dcols;
    if (across * dcols > kBlockTileSpan) {
      tile_rows = kBlockTileRows;
      tile_cols = std::min(dcols, std::max(8 * kRowBlockCols, static_cast<int>(kBlockTileSpan / across) /
                                                                  kRowBlockCols * kRowBlockCols));
    }
    return;
  }
  // Affine rows that cross few source rows run whole: the source rows of one stay in the outer
  // caches for the next, and each call of a row kernel costs as much as a few blocks of pixels,
  // which tiles of kTileCols would pay many times over.
  if (rotating && m != nullptr && std::abs(m[3]) * dcols <= kRowTileSpan) {
    tile_rows = 1;
    tile_cols = dcols;
    return;
  }
  tile_rows = rotating ? kTileRows : 1;
  tile_cols = rotating ? std::min(dcols, kTileCols) : dcols;
}

// Walks the rows y0 <= y < y1 of a band in tiles of tile_rows x tile_cols destination pixels.
// Listed positions: listed_row(y, x, count) for each row of a tile.  Affine maps: prepare(y, slot)
// once per row of a tile row (slot = y - first row), then per tile begin(ty, ty1, x0, x1) and
// stepped_rows(y, slot, x0, x1) for kRowBlockRows rows at once (false: it did nothing) or
// stepped_row(y, slot, x0, x1).
template <class ListedRow, class Prepare, class Begin, class SteppedRow, class SteppedRows>
void walk_tiles(int y0, int y1, int dcols, int tile_rows, int tile_cols, bool affine, ListedRow listed_row,
                Prepare prepare, Begin begin, SteppedRow stepped_row, SteppedRows stepped_rows) {
  for (int ty = y0; ty < y1; ty += tile_rows) {
    const int ty1 = std::min(ty + tile_rows, y1);
    if (affine) {
      for (int y = ty; y < ty1; ++y) prepare(y, static_cast<size_t>(y - ty));
    }
    for (int tx = 0; tx < dcols; tx += tile_cols) {
      const int tx1 = std::min(tx + tile_cols, dcols);
      if (affine) begin(ty, ty1, tx, tx1);
      for (int y = ty; y < ty1;) {
        if (!affine) {
          listed_row(y, tx, tx1 - tx);
          ++y;
        } else if (y + kRowBlockRows <= ty1 && stepped_rows(y, static_cast<size_t>(y - ty), tx, tx1)) {
          y += kRowBlockRows;
        } else {
          stepped_row(y, static_cast<size_t>(y - ty), tx, tx1);
          ++y;
        }
      }
    }
  }
}

// Nearest taps: every destination element is a copy of a source element, found through the
// border mode, or the border value (`constant`, one element).  With `affine` the positions step
// along each row in fixed point, and the part of each row inside the image is found once.
void nearest_band(const Mat& src, Mat& dst, int border, const unsigned char* constant, const ListedPositions& listed,
                  const double* affine, int y0, int y1) {
  const int rows = src.rows, cols = src.cols, dcols = dst.cols;
  const size_t esz = src.elem_size(), sstep = src.step.p[0], n = static_cast<size_t>(dcols);
  const bool transparent = border == kBorderTransparent;
  const TapSource taps{src.data, sstep, static_cast<int>(esz), image_bytes(src)};
  const int kernels = fits_tap_offsets(src) ? kTapBest : kTapPortable;
  const bool rotating = (affine != nullptr && affine[3] != 0) || (listed.perspective && listed.perspective[3] != 0);
  const bool blocks = affine_blocks(affine, taps, false, kernels);
  const bool staging = blocks && StagedSource::pays(sstep, affine[3]);
  int tile_rows, tile_cols;
  tile_shape(affine, rotating, blocks, staging, dcols, tile_rows, tile_cols);
  std::vector<double> xs(affine ? 0 : n), ys(affine ? 0 : n);
  std::vector<int> ixs(n), iys(n);
  std::vector<uint8_t> inside(n);
  const unsigned xlim = static_cast<unsigned>(cols), ylim = static_cast<unsigned>(rows);
  // Pixels beyond the image, or any pixel of ix, iy, inside at `at`: through the border mode.
  const auto pixels = [&](const int* ix, const int* iy, const int* in, int count, unsigned char* out) {
    for (int i = 0; i < count; ++i, out += esz) {
      int sx = ix[i], sy = iy[i];
      if (in == nullptr || !in[i]) {
        if (transparent) continue;  // no source position, or outside: the pixel stays
        sx = border_interpolate(sx, cols, static_cast<BorderTypes>(border));
        sy = border_interpolate(sy, rows, static_cast<BorderTypes>(border));
        if (sx < 0 || sy < 0) {
          std::memcpy(out, constant, esz);
          continue;
        }
      }
      std::memcpy(out, src.data + static_cast<size_t>(sy) * sstep + static_cast<size_t>(sx) * esz, esz);
    }
  };
  std::vector<SteppedPositions> row_pos(static_cast<size_t>(tile_rows));
  std::vector<RowParts> row_parts(static_cast<size_t>(tile_rows), RowParts(0, Stretch{}, Stretch{}));
  const auto listed_row = [&](int y, int tx, int m) {
    const float *fxs, *fys;
    int stride;
    if (listed.floats(y, tx, fxs, fys, stride)) {
      nearest_positions(fxs, fys, stride, m, xlim, ylim, ixs.data(), iys.data(), inside.data());
    } else {
      listed(y, tx, m, xs.data(), ys.data());
      nearest_positions(xs.data(), ys.data(), m, xlim, ylim, ixs.data(), iys.data(), inside.data());
    }
    unsigned char* const out = dst.data + static_cast<size_t>(y) * dst.step.p[0] + tx * esz;
    for (int x = 0; x < m;) {
      const int e = run_end(inside.data(), x, m);
      if (inside[static_cast<size_t>(x)]) {
        nearest_listed(taps, ixs.data() + x, iys.data() + x, e - x, out + x * esz, kernels);
      } else {
        pixels(ixs.data() + x, iys.data() + x, nullptr, e - x, out + x * esz);
      }
      x = e;
    }
  };
  const auto prepare = [&](int y, size_t slot) {
    const SteppedPositions p = affine_row(affine, y, kNearestBias);
    row_pos[slot] = p;
    const Stretch inside_part = stepped_stretch(p, dcols, false, 0, cols - 1, 0, rows - 1);
    row_parts[slot] = RowParts(dcols, inside_part, inside_part);
  };
  const auto stepped_row = [&](int y, size_t slot, int tx, int tx1) {
    const SteppedPositions& p = row_pos[slot];
    unsigned char* const out = dst.data + static_cast<size_t>(y) * dst.step.p[0];
    const RowParts& parts = row_parts[slot];
    parts.visit(tx, tx1, [&](RowParts::Kind kind, int a, int b) {
      if (kind == RowParts::kInside) {
        nearest_stepped(taps, p.advanced(a), b - a, out + a * esz, kernels);
      } else if (border == kBorderConstant) {
        fill_elements(out + a * esz, static_cast<size_t>(b - a), constant, esz);
      } else if (!transparent) {
        for (int c = a; c < b; c += kListBlock) {
          const int m = std::min(kListBlock, b - c);
          list_nearest_positions(p.advanced(c), m, ixs.data(), iys.data());
          pixels(ixs.data(), iys.data(), nullptr, m, out + c * esz);
        }
      }
    });
  };
  const size_t dstep = dst.step.p[0];
  StagedSource staged;
  const auto begin = [&](int ty, int ty1, int tx, int tx1) {
    stage_tile(staged, staging, taps, src, row_pos, row_parts, ty, ty1, tx, tx1, 1);
  };
  const auto stepped_rows = [&](int y, size_t slot, int tx, int tx1) {
    if (!blocks) return false;  // (as the first rows go, so go the others, but for rounding)
    const auto rows_kernel = [&](const TapSource& from, const SteppedPositions* at, int m, uint8_t* o) {
      return nearest_rows(from, at, m, o, dstep, kernels);
    };
    return block_rows(row_pos, row_parts, y, slot, tx, tx1, dst.data + static_cast<size_t>(y) * dstep, esz, taps,
                      staged, rows_kernel, stepped_row);
  };
  walk_tiles(y0, y1, dcols, tile_rows, tile_cols, affine != nullptr, listed_row, prepare, begin, stepped_row,
             stepped_rows);
}

// Linear taps of 8-bit images in fixed point (see sampler.h).  Pixels whose taps leave the image
// take the float arithmetic at the same (rounded) position.  With `affine` (a 2x3 matrix,
// row-major, within kAffineReach) the positions step along each row in fixed point and the
// parts of each row inside, near and beyond the image are found once; other positions come
// from coords a row at a time.
void linear_u8_band(const Mat& src, Mat& dst, int border, const Scalar& value, const ListedPositions& listed,
                    const double* affine, int y0, int y1) {
  const int rows = src.rows, cols = src.cols, cn = src.channels(), dcols = dst.cols;
  const size_t sstep = src.step.p[0], n = static_cast<size_t>(dcols);
  const bool transparent = border == kBorderTransparent;
  const unsigned xlim = static_cast<unsigned>(cols - 1), ylim = static_cast<unsigned>(rows - 1);
  const TapSource taps{src.data, sstep, cn, image_bytes(src)};
  const int kernels = fits_tap_offsets(src) ? kTapBest : kTapPortable;
  const bool rotating = (affine != nullptr && affine[3] != 0) || (listed.perspective && listed.perspective[3] != 0);
  const bool blocks = affine_blocks(affine, taps, true, kernels);
  const bool staging = blocks && StagedSource::pays(sstep, affine[3]);
  int tile_rows, tile_cols;
  tile_shape(affine, rotating, blocks, staging, dcols, tile_rows, tile_cols);
  // Perspective and float maps list any stretch of a row: their rows run in groups of
  // kRowBlockRows through the listed taps, in tiles of a few rows where the map keeps to the
  // source's rows.
  const bool groups = affine == nullptr && (listed.perspective != nullptr || listed.maps != nullptr);
  if (groups && !rotating) {
    tile_rows = kRowBlockRows;
    tile_cols = std::min(dcols, kGroupCols);
  }
  const int listed_kernels = std::min(kernels, kernel_tier_limit());
  // (the block kernels hold a tap and its fraction in one int)
  const bool int_taps = cols < (1 << 20) && rows < (1 << 20);
  const int block_kernels = int_taps ? listed_kernels : std::min(listed_kernels, kTapGathers);
  std::vector<double> xs(affine ? 0 : n), ys(affine ? 0 : n);
  std::vector<int> ixs(n), iys(n), fxs(n), fys(n);
  std::vector<uint8_t> inside(n);
  const size_t group_cols = groups ? static_cast<size_t>(tile_cols) : 0, group_size = kRowBlockRows * group_cols;
  std::vector<int> gix(group_size), giy(group_size), gfx(group_size), gfy(group_size);
  std::vector<uint8_t> gplace(group_size + 8), all_inside(group_cols + 8);
  const std::vector<float> bval = border_values<float>(value, cn);
  std::vector<uint8_t> constant(static_cast<size_t>(cn));
  for (int c = 0; c < cn; ++c) constant[static_cast<size_t>(c)] = store<uint8_t>(bval[static_cast<size_t>(c)]);
  std::vector<float> acc(static_cast<size_t>(cn));
  // Pixels with taps outside, or any pixel: the fixed-point blend inside, else the border mode.
  const auto pixels = [&](const int* ix, const int* iy, const int* fx, const int* fy, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i, out += cn) {
      const int u = fx[i], v = fy[i];
      if (static_cast<unsigned>(ix[i]) < xlim && static_cast<unsigned>(iy[i]) < ylim) {
        const uint8_t* p = src.data + static_cast<size_t>(iy[i]) * sstep + static_cast<size_t>(ix[i]) * cn;
        for (int c = 0; c < cn; ++c) out[c] = blend_u8(p[c], p[c + cn], p[c + sstep], p[c + sstep + cn], u, v);
      } else if (border == kBorderConstant &&
                 (ix[i] < -1 || ix[i] >= cols || iy[i] < -1 || iy[i] >= rows)) {  // every tap reads the value
        for (int c = 0; c < cn; ++c) out[c] = constant[static_cast<size_t>(c)];
      } else if (!transparent) {  // transparent: a tap outside the image (or none), the pixel stays
        const float wx[2] = {static_cast<float>(kCoordOne - u) / kCoordOne, static_cast<float>(u) / kCoordOne};
        const float wy[2] = {static_cast<float>(kCoordOne - v) / kCoordOne, static_cast<float>(v) / kCoordOne};
        blend_outside<uint8_t, 2>(src, border, bval.data(), ix[i], iy[i], wx, wy, out, acc.data());
      }
    }
  };
  const size_t dstep = dst.step.p[0];
  // The listed taps of row y of float maps, columns [tx, tx + m), into list r of the group.
  const auto list_row = [&](int y, int tx, int m, size_t r) {
    const size_t o = r * group_cols;
    const float *mxs = nullptr, *mys = nullptr;
    int stride = 1;
    listed.floats(y, tx, mxs, mys, stride);
    map_linear_taps(mxs, mys, stride, m, cols, rows, &gix[o], &giy[o], &gfx[o], &gfy[o], &gplace[o], listed_kernels);
  };
  // Columns [a, b) of list r (row y, from column tx) by the runs of their places.
  const auto listed_part = [&](int y, size_t r, int tx, int a, int b) {
    const size_t o = r * group_cols;
    const uint8_t* const place = &gplace[o];
    uint8_t* const out = dst.data + static_cast<size_t>(y) * dstep + static_cast<size_t>(tx) * cn;
    for (int x = a; x < b;) {
      const uint8_t kind = place[x];
      const int e = run_of(place, x + 1, b, kind);
      const size_t k = o + static_cast<size_t>(x);
      uint8_t* const at = out + static_cast<size_t>(x) * cn;
      if (kind == kTapsInside) {
        linear_u8_listed(taps, &gix[k], &giy[k], &gfx[k], &gfy[k], e - x, at, listed_kernels);
      } else if (kind == kTapsBeyond && border == kBorderConstant) {
        fill_elements(at, static_cast<size_t>(e - x), constant.data(), static_cast<size_t>(cn));
      } else if (!transparent) {
        pixels(&gix[k], &giy[k], &gfx[k], &gfy[k], e - x, at);
      }
      x = e;
    }
  };
  // Rows [y, y + g) (g <= kRowBlockRows), columns [tx, tx + m): the columns whose taps lie inside
  // in all kRowBlockRows rows, in runs of at least a block, go to the block kernels together.
  const auto listed_group = [&](int y, int g, int tx, int m) {
    if (listed.perspective != nullptr) {
      perspective_linear_taps(listed.perspective, y, g, tx, m, cols, rows, gix.data(), giy.data(), gfx.data(),
                              gfy.data(), gplace.data(), group_cols, listed_kernels);
    } else {
      for (int r = 0; r < g; ++r) list_row(y + r, tx, m, static_cast<size_t>(r));
    }
    if (g < kRowBlockRows) {
      for (int r = 0; r < g; ++r) listed_part(y + r, static_cast<size_t>(r), tx, 0, m);
      return;
    }
    // (eight columns at a time: the lists have room for a word past their ends)
    const uint8_t* const p = gplace.data();
    for (size_t x = 0; x < static_cast<size_t>(m); x += 8) {
      uint64_t both = ~uint64_t(0);
      for (size_t r = 0; r < kRowBlockRows; ++r) {
        uint64_t w;
        std::memcpy(&w, p + r * group_cols + x, 8);
        both &= w;
      }
      std::memcpy(&all_inside[x], &both, 8);
    }
    const auto run_from = [&](int x) {  // the end of the run of such columns from x
      return run_of(all_inside.data(), x, m, kTapsInside);
    };
    uint8_t* const out = dst.data + static_cast<size_t>(y) * dstep + static_cast<size_t>(tx) * cn;
    for (int x = 0; x < m;) {
      const int e = run_from(x);
      if (e - x >= kRowBlockCols) {
        const ListedRows lists{&gix[x], &giy[x], &gfx[x], &gfy[x], group_cols};
        linear_u8_listed_rows(taps, lists, e - x, out + static_cast<size_t>(x) * cn, dstep, block_kernels);
        x = e;
        continue;
      }
      int f = e;  // the next run long enough, or the end
      while (f < m) {
        if (all_inside[static_cast<size_t>(f)] != kTapsInside) {
          ++f;
          continue;
        }
        const int end = run_from(f);
        if (end - f >= kRowBlockCols) break;
        f = end;
      }
      for (int r = 0; r < kRowBlockRows; ++r) listed_part(y + r, static_cast<size_t>(r), tx, x, f);
      x = f;
    }
  };
  if (groups) {
    for (int ty = y0; ty < y1; ty += tile_rows) {
      const int ty1 = std::min(ty + tile_rows, y1);
      for (int tx = 0; tx < dcols; tx += tile_cols) {
        const int m = std::min(tile_cols, dcols - tx);
        for (int y = ty; y < ty1; y += kRowBlockRows) listed_group(y, std::min(kRowBlockRows, ty1 - y), tx, m);
      }
    }
    return;
  }
  std::vector<SteppedPositions> row_pos(static_cast<size_t>(tile_rows));
  std::vector<RowParts> row_parts(static_cast<size_t>(tile_rows), RowParts(0, Stretch{}, Stretch{}));
  const auto listed_row = [&](int y, int tx, int m) {
    const float *mxs, *mys;
    int stride;
    if (listed.floats(y, tx, mxs, mys, stride)) {
      linear_positions(mxs, mys, stride, m, xlim, ylim, ixs.data(), iys.data(), fxs.data(), fys.data(), inside.data());
    } else {
      listed(y, tx, m, xs.data(), ys.data());
      linear_positions(xs.data(), ys.data(), m, xlim, ylim, ixs.data(), iys.data(), fxs.data(), fys.data(),
                       inside.data());
    }
    uint8_t* const out = dst.data + static_cast<size_t>(y) * dst.step.p[0] + static_cast<size_t>(tx) * cn;
    for (int x = 0; x < m;) {
      const int e = run_end(inside.data(), x, m);
      if (inside[static_cast<size_t>(x)]) {
        linear_u8_listed(taps, ixs.data() + x, iys.data() + x, fxs.data() + x, fys.data() + x, e - x,
                         out + static_cast<size_t>(x) * cn, kernels);
      } else {
        pixels(ixs.data() + x, iys.data() + x, fxs.data() + x, fys.data() + x, e - x,
               out + static_cast<size_t>(x) * cn);
      }
      x = e;
    }
  };
  const auto prepare = [&](int y, size_t slot) {
    const SteppedPositions p = affine_row(affine, y, kLinearBias);
    row_pos[slot] = p;
    row_parts[slot] = RowParts(dcols, stepped_stretch(p, dcols, true, -1, cols - 1, -1, rows - 1),
                               stepped_stretch(p, dcols, true, 0, cols - 2, 0, rows - 2));
  };
  const auto stepped_row = [&](int y, size_t slot, int tx, int tx1) {
    const SteppedPositions& p = row_pos[slot];
    uint8_t* const out = dst.data + static_cast<size_t>(y) * dst.step.p[0];
    row_parts[slot].visit(tx, tx1, [&](RowParts::Kind kind, int a, int b) {
      uint8_t* const o = out + static_cast<size_t>(a) * cn;
      if (kind == RowParts::kInside) {
        linear_u8_stepped(taps, p.advanced(a), b - a, o, kernels);
      } else if (kind == RowParts::kBeyond && border == kBorderConstant) {
        fill_elements(o, static_cast<size_t>(b - a), constant.data(), static_cast<size_t>(cn));
      } else if (!transparent) {
        for (int c = a; c < b; c += kListBlock) {
          const int m = std::min(kListBlock, b - c);
          list_linear_positions(p.advanced(c), m, ixs.data(), iys.data(), fxs.data(), fys.data());
          pixels(ixs.data(), iys.data(), fxs.data(), fys.data(), m, out + static_cast<size_t>(c) * cn);
        }
      }
    });
  };
  StagedSource staged;
  const auto begin = [&](int ty, int ty1, int tx, int tx1) {
    stage_tile(staged, staging, taps, src, row_pos, row_parts, ty, ty1, tx, tx1, 2);
  };
  const auto stepped_rows = [&](int y, size_t slot, int tx, int tx1) {
    if (!blocks) return false;  // (as the first rows go, so go the others, but for rounding)
    const auto rows_kernel = [&](const TapSource& from, const SteppedPositions* at, int m, uint8_t* o) {
      return linear_u8_rows(from, at, m, o, dstep, kernels);
    };
    return block_rows(row_pos, row_parts, y, slot, tx, tx1, dst.data + static_cast<size_t>(y) * dstep,
                      static_cast<size_t>(cn), taps, staged, rows_kernel, stepped_row);
  };
  walk_tiles(y0, y1, dcols, tile_rows, tile_cols, affine != nullptr, listed_row, prepare, begin, stepped_row,
             stepped_rows);
}

}  // namespace

void check_sampling_modes(int inter, int border, const char* func) {
  if (inter != kInterNearest && inter != kInterLinear && inter != kInterCubic) {
    throw_arguments_error("the interpolation must be kInterNearest, kInterLinear or kInterCubic", func);
  }
  if (border != kBorderConstant && border != kBorderReplicate && border != kBorderReflect && border != kBorderWrap &&
      border != kBorderReflect101 && border != kBorderTransparent) {
    throw_arguments_error("unsupported border mode", func);
  }
}

void prepare_destination(Mat& dst, Size size, int type, int border) {
  const bool keep = dst.dims == 2 && dst.rows == size.height && dst.cols == size.width && dst.type() == type;
  if (border != kBorderTransparent) {
    dst.create(size.height, size.width, type);
  } else if (!keep) {
    dst = Mat(size.height, size.width, type, Scalar::all(0));
  }
}

Mat source_apart_from(const Mat& src, const Mat& dst) {
  return (dst.u != nullptr && dst.u == src.u) ? src.clone() : src;
}

namespace {

void sample(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, CoordRowFn coords,
            const double* affine, const double* perspective, const char* func, const FloatMaps* maps = nullptr) {
  const ListedPositions listed{coords, perspective, maps};
  check_sampling_modes(inter, border, func);
  const size_t bytes_per_row = static_cast<size_t>(dst.cols) * dst.elem_size() * (inter == kInterCubic ? 16 : 4);
  if (inter == kInterNearest) {
    // The border value as one element of the depth.
    std::vector<unsigned char> constant(src.elem_size());
    visit_depth(src.depth(), [&](auto tag) {
      using T = typename decltype(tag)::type;
      T* c = reinterpret_cast<T*>(constant.data());
      for (int k = 0; k < src.channels(); ++k) c[k] = store<T>(static_cast<Acc<T>>(k < 4 ? value[k] : 0.0));
    });
    auto band = [&](int y0, int y1) { nearest_band(src, dst, border, constant.data(), listed, affine, y0, y1); };
    run_row_bands(dst.rows, bytes_per_row, RowBandFn(band));
    return;
  }
  if (inter == kInterLinear && src.depth() == OV_8U) {
    auto band = [&](int y0, int y1) { linear_u8_band(src, dst, border, value, listed, affine, y0, y1); };
    run_row_bands(dst.rows, bytes_per_row, RowBandFn(band));
    return;
  }
  // Affine positions of any stretch, by the expression of sample_affine's coords.
  const auto positions = [&](int y, int x0, int n, double* xs, double* ys) {
    if (affine == nullptr) {
      listed(y, x0, n, xs, ys);
      return;
    }
    const double* m = affine;
    affine_positions(m[1] * y + m[2], m[0], m[4] * y + m[5], m[3], x0, n, xs, ys);
  };
  const bool tiles = (affine != nullptr && affine[3] != 0) || (perspective != nullptr && perspective[3] != 0);
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto band = [&](int y0, int y1) {
      if (inter == kInterLinear) {
        sample_band<T, 2>(src, dst, border, value, positions, tiles, y0, y1);
      } else {
        sample_band<T, 4>(src, dst, border, value, positions, tiles, y0, y1);
      }
    };
    run_row_bands(dst.rows, bytes_per_row, RowBandFn(band));
  });
}

}  // namespace

void sample_rows(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, CoordRowFn coords,
                 const char* func) {
  sample(src, dst, inter, border, value, coords, nullptr, nullptr, func);
}

void sample_maps(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, const FloatMaps& maps,
                 CoordRowFn coords, const char* func) {
  sample(src, dst, inter, border, value, coords, nullptr, nullptr, func, &maps);
}

void sample_perspective(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, const double* m,
                        const char* func) {
  auto coords = [&](int y, int cols, double* xs, double* ys) { perspective_positions(m, y, 0, cols, xs, ys); };
  sample(src, dst, inter, border, value, CoordRowFn(coords), nullptr, m, func);
}

void sample_shifted_cubic(const Mat& src, Mat& dst, double x0, double y0) {
  const int ix = floor_int(x0), iy = floor_int(y0), rows = dst.rows, cols = dst.cols;
  float wx[4], wy[4];
  tap_weights<4, float>(static_cast<float>(x0 - ix), wx);
  tap_weights<4, float>(static_cast<float>(y0 - iy), wy);
  const int last_x = src.cols - 1, last_y = src.rows - 1;
  // Columns ix - 1 .. ix + cols + 1 of a source row, replicated beyond its ends, then the
  // horizontal taps of each row the destination reaches.
  std::vector<float> line(static_cast<size_t>(cols) + 3), across(static_cast<size_t>(rows + 3) * cols);
  for (int r = 0; r < rows + 3; ++r) {
    const float* s = reinterpret_cast<const float*>(src.ptr(std::clamp(iy - 1 + r, 0, last_y)));
    for (int k = 0; k < cols + 3; ++k) line[static_cast<size_t>(k)] = s[std::clamp(ix - 1 + k, 0, last_x)];
    float* t = across.data() + static_cast<size_t>(r) * cols;
    const float* l = line.data();
    for (int j = 0; j < cols; ++j) t[j] = wx[0] * l[j] + wx[1] * l[j + 1] + wx[2] * l[j + 2] + wx[3] * l[j + 3];
  }
  for (int i = 0; i < rows; ++i) {
    const float* t = across.data() + static_cast<size_t>(i) * cols;
    float* d = reinterpret_cast<float*>(dst.ptr(i));
    for (int j = 0; j < cols; ++j) {
      d[j] = wy[0] * t[j] + wy[1] * t[j + cols] + wy[2] * t[j + 2 * cols] + wy[3] * t[j + 3 * cols];
    }
  }
}

void sample_affine(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, const double* m,
                   const char* func) {
  auto coords = [&](int y, int cols, double* xs, double* ys) {
    const double x0 = m[1] * y + m[2], y0 = m[4] * y + m[5];
    for (int x = 0; x < cols; ++x) {
      xs[x] = x0 + m[0] * x;
      ys[x] = y0 + m[3] * x;
    }
  };
  // The fixed-point steps serve maps whose positions over the destination (extreme at its
  // corners) stay within their reach.
  bool near = std::abs(m[0]) < kAffineReach && std::abs(m[3]) < kAffineReach;
  for (const double x : {0.0, dst.cols - 1.0}) {
    for (const double y : {0.0, dst.rows - 1.0}) {
      near = near && std::abs(m[0] * x + m[1] * y + m[2]) < kAffineReach - 2 &&
             std::abs(m[3] * x + m[4] * y + m[5]) < kAffineReach - 2;
    }
  }
  sample(src, dst, inter, border, value, CoordRowFn(coords), near ? m : nullptr, nullptr, func);
}

}  // namespace detail
}  // namespace ovix
