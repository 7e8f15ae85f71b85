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
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/warp/detail/sampler.h"
#include "ovix/imgproc/filter.h"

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

namespace {

// Positions beyond this distance from the image read the border as if they were at it; it keeps
// the integer tap positions far from overflow.
constexpr double kFar = 1 << 28;

// v clamped to [-kFar, kFar]; a position without a source (none) goes to -kFar, where every tap
// is outside.
inline double clamp_far(double v, bool none) { return none ? -kFar : (v < -kFar ? -kFar : (v > kFar ? kFar : v)); }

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
  int sx[K], sy[K];
  for (int i = 0; i < K; ++i) {
    sx[i] = border_interpolate(ix + i, cols, static_cast<BorderTypes>(border));
    sy[i] = border_interpolate(iy + i, rows, static_cast<BorderTypes>(border));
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

// Linear and cubic taps in the float (or double) arithmetic of the depth.
template <class T, int K>
void sample_band(const Mat& src, Mat& dst, int border, const Scalar& value, const CoordRowFn& coords, int y0, int y1) {
  using W = Acc<T>;
  const int rows = src.rows, cols = src.cols, cn = src.channels(), dcols = dst.cols;
  const size_t sstep = src.step.p[0];
  const bool transparent = border == kBorderTransparent;
  std::vector<double> xs(static_cast<size_t>(dcols)), ys(static_cast<size_t>(dcols));
  const std::vector<W> bval = border_values<W>(value, cn);
  std::vector<W> acc(static_cast<size_t>(cn)), fxs(static_cast<size_t>(dcols)), fys(static_cast<size_t>(dcols));
  std::vector<int> ixs(static_cast<size_t>(dcols)), iys(static_cast<size_t>(dcols));
  std::vector<unsigned char> none_at(static_cast<size_t>(dcols));
  const auto row_of = [&](int sy) { return reinterpret_cast<const T*>(src.data + static_cast<size_t>(sy) * sstep); };
  for (int y = y0; y < y1; ++y) {
    coords(y, dcols, xs.data(), ys.data());
    T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
    constexpr int kLead = K / 2 - 1;  // taps before the one at floor(position)
    // First the tap positions and fractions of the whole row (a loop without branches that the
    // compiler vectorises), then the gathers.
    for (int x = 0; x < dcols; ++x) {
      const double fxd = xs[static_cast<size_t>(x)], fyd = ys[static_cast<size_t>(x)];
      const bool none = fxd != fxd || fyd != fyd;
      none_at[static_cast<size_t>(x)] = none;
      const double cx = clamp_far(fxd, none), cy = clamp_far(fyd, none);
      const int flx = floor_int(cx), fly = floor_int(cy);
      ixs[static_cast<size_t>(x)] = flx - kLead;
      iys[static_cast<size_t>(x)] = fly - kLead;
      fxs[static_cast<size_t>(x)] = static_cast<W>(cx - flx);
      fys[static_cast<size_t>(x)] = static_cast<W>(cy - fly);
    }
    for (int x = 0; x < dcols; ++x, out += cn) {
      if (transparent && none_at[static_cast<size_t>(x)]) continue;
      const int ix = ixs[static_cast<size_t>(x)], iy = iys[static_cast<size_t>(x)];
      W wx[K], wy[K];
      tap_weights<K>(fxs[static_cast<size_t>(x)], wx);
      tap_weights<K>(fys[static_cast<size_t>(x)], wy);
      if (ix >= 0 && ix + K <= cols && iy >= 0 && iy + K <= rows) {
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
        continue;
      }
      if (transparent) continue;  // a tap outside the image: the pixel keeps its value
      blend_outside<T, K>(src, border, bval.data(), ix, iy, wx, wy, out, acc.data());
    }
  }
}

// The first tap and the fraction in 1/kCoordOne of a pixel of each position of a row
// (positions as in sample_band; one NaN coordinate puts both far outside), and whether both
// taps of each axis lie inside, below xlim and ylim (the image's side less one).  A loop
// without branches over 32-bit lanes, vectorised where the CPU allows.
OVIX_CPU_CLONES void fixed_positions(const double* __restrict xs, const double* __restrict ys, int n, unsigned xlim,
                                     unsigned ylim, int* __restrict ix, int* __restrict iy, int* __restrict fx,
                                     int* __restrict fy, int* __restrict inside) {
  for (int i = 0; i < n; ++i) {
    const double x = xs[i], y = ys[i];
    const bool some = x == x && y == y;
    const double cx = some ? (x < -kFar ? -kFar : (x > kFar ? kFar : x)) : -kFar;
    const double cy = some ? (y < -kFar ? -kFar : (y > kFar ? kFar : y)) : -kFar;
    const int flx = floor_int(cx), fly = floor_int(cy);
    // The fraction rounds to [0, kCoordOne]; a full pixel moves on to the next tap.
    const int qx = static_cast<int>((cx - flx) * kCoordOne + 0.5), qy = static_cast<int>((cy - fly) * kCoordOne + 0.5);
    const int tx = flx + (qx >> kCoordBits), ty = fly + (qy >> kCoordBits);
    ix[i] = tx;
    iy[i] = ty;
    fx[i] = qx & (kCoordOne - 1);
    fy[i] = qy & (kCoordOne - 1);
    inside[i] = (static_cast<unsigned>(tx) < xlim) & (static_cast<unsigned>(ty) < ylim);
  }
}

// Affine positions stepped along a row in 64-bit fixed point with kAffineBits fraction bits
// (x0 + i * dx, y0 + i * dy for pixel i), then rounded as fixed_positions rounds; positions and
// steps stay within kAffineReach pixels of the origin (so no sum overflows), where the steps of a
// row of 2^31 pixels drift by less than 2^-(kAffineBits - 31) pixels.
constexpr int kAffineBits = kCoordBits + 32;
constexpr double kAffineReach = 1 << 19;

// The tiles of the affine paths, in destination pixels.
constexpr int kTileRows = 32, kTileCols = 128;

inline int64_t affine_fixed(double v) { return static_cast<int64_t>(std::llround(std::ldexp(v, kAffineBits))); }

OVIX_CPU_CLONES void affine_positions(int64_t x0, int64_t dx, int64_t y0, int64_t dy, int n, unsigned xlim,
                                      unsigned ylim, int* __restrict ix, int* __restrict iy, int* __restrict fx,
                                      int* __restrict fy, int* __restrict inside) {
  // Offset by kAffineReach (and half a 1/kCoordOne step, to round) the positions are positive,
  // and a plain shift of the unsigned value takes their 1/kCoordOne part.
  constexpr int64_t offset =
      (static_cast<int64_t>(kAffineReach) << kAffineBits) + (int64_t(1) << (kAffineBits - kCoordBits - 1));
  constexpr int reach = static_cast<int>(kAffineReach) << kCoordBits;
  x0 += offset;
  y0 += offset;
  for (int i = 0; i < n; ++i) {
    const int qx = static_cast<int>(static_cast<uint64_t>(x0 + i * dx) >> (kAffineBits - kCoordBits)) - reach;
    const int qy = static_cast<int>(static_cast<uint64_t>(y0 + i * dy) >> (kAffineBits - kCoordBits)) - reach;
    const int tx = qx >> kCoordBits, ty = qy >> kCoordBits;
    ix[i] = tx;
    iy[i] = ty;
    fx[i] = qx & (kCoordOne - 1);
    fy[i] = qy & (kCoordOne - 1);
    inside[i] = (static_cast<unsigned>(tx) < xlim) & (static_cast<unsigned>(ty) < ylim);
  }
}

// The bilinear blend of 8-bit taps a b (upper row) c d with fractions u, v in 1/kCoordOne.
inline uint8_t blend_u8(int a, int b, int c, int d, int u, int v) {
  const int top = a * kCoordOne + (b - a) * u, bottom = c * kCoordOne + (d - c) * u;
  return static_cast<uint8_t>(round_shift(top * kCoordOne + (bottom - top) * v, 2 * kCoordBits));
}

#if defined(__x86_64__)
// p * kCoordOne + (q - p) * t in each lane.
__attribute__((target("avx2"))) inline __m256i lerp_x8(__m256i p, __m256i q, __m256i t) {
  return _mm256_add_epi32(_mm256_slli_epi32(p, kCoordBits), _mm256_mullo_epi32(_mm256_sub_epi32(q, p), t));
}

// blend_u8 of eight one-channel pixels at once, their taps gathered: the upper pair from the
// four bytes at the first tap, the lower pair from the four bytes ending at the tap below it
// (so neither read passes the image's last byte).  Taps inside, the image under 2 GiB.
__attribute__((target("avx2"))) void linear_u8_x8(const uint8_t* base, int step, const int* ix, const int* iy,
                                                  const int* fx, const int* fy, uint8_t* out) {
  const __m256i off = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(iy)), _mm256_set1_epi32(step)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ix)));
  const __m256i upper = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), off, 1);
  const __m256i lower = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base + step - 2), off, 1);
  const __m256i byte = _mm256_set1_epi32(0xff);
  const __m256i a = _mm256_and_si256(upper, byte), b = _mm256_and_si256(_mm256_srli_epi32(upper, 8), byte);
  const __m256i c = _mm256_and_si256(_mm256_srli_epi32(lower, 16), byte), d = _mm256_srli_epi32(lower, 24);
  const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fx));
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fy));
  const __m256i sum = lerp_x8(lerp_x8(a, b, u), lerp_x8(c, d, u), v);
  constexpr int shift = 2 * kCoordBits;
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi32(sum, shift), _mm256_set1_epi32(1));
  const __m256i r =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32((1 << (shift - 1)) - 1)), odd), shift);
  // The low byte of each lane, four per 128-bit half, then the halves side by side.
  const __m256i lows =
      _mm256_shuffle_epi8(r, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const __m128i both = _mm_unpacklo_epi32(_mm256_castsi256_si128(lows), _mm256_extracti128_si256(lows, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), both);
}
#endif

bool gathers_available() { return avx2_kernels_available(); }

// affine_positions for nearest taps: the nearest tap of each position, floor(x + 1/2) to
// 2^-kAffineBits of a pixel.
OVIX_CPU_CLONES void affine_nearest_positions(int64_t x0, int64_t dx, int64_t y0, int64_t dy, int n, unsigned xlim,
                                              unsigned ylim, int* __restrict ix, int* __restrict iy,
                                              int* __restrict inside) {
  constexpr int64_t offset = (static_cast<int64_t>(kAffineReach) << kAffineBits) + (int64_t(1) << (kAffineBits - 1));
  constexpr int reach = static_cast<int>(kAffineReach);
  x0 += offset;
  y0 += offset;
  for (int i = 0; i < n; ++i) {
    const int tx = static_cast<int>(static_cast<uint64_t>(x0 + i * dx) >> kAffineBits) - reach;
    const int ty = static_cast<int>(static_cast<uint64_t>(y0 + i * dy) >> kAffineBits) - reach;
    ix[i] = tx;
    iy[i] = ty;
    inside[i] = (static_cast<unsigned>(tx) < xlim) & (static_cast<unsigned>(ty) < ylim);
  }
}

#if defined(__x86_64__)
// Eight one-byte elements at (ix, iy) gathered: the byte ending each four-byte read.
__attribute__((target("avx2"))) void nearest_u8_x8(const uint8_t* base, int step, const int* ix, const int* iy,
                                                   uint8_t* out) {
  const __m256i off = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(iy)), _mm256_set1_epi32(step)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ix)));
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base - 3), off, 1);
  const __m256i tops =
      _mm256_shuffle_epi8(words, _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7,
                                                  11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_unpacklo_epi32(_mm256_castsi256_si128(tops), _mm256_extracti128_si256(tops, 1)));
}
#endif

// The nearest tap of each position of a row (positions as in sample_band) and whether it lies
// inside, below xlim and ylim (the image's sides).  A loop without branches, vectorised where
// the CPU allows.
OVIX_CPU_CLONES void nearest_positions(const double* __restrict xs, const double* __restrict ys, int n, unsigned xlim,
                                       unsigned ylim, int* __restrict ix, int* __restrict iy, int* __restrict inside) {
  for (int i = 0; i < n; ++i) {
    const double x = xs[i], y = ys[i];
    const bool some = x == x && y == y;
    const double cx = some ? (x < -kFar ? -kFar : (x > kFar ? kFar : x)) : -kFar;
    const double cy = some ? (y < -kFar ? -kFar : (y > kFar ? kFar : y)) : -kFar;
    const int tx = floor_int(cx + 0.5), ty = floor_int(cy + 0.5);
    ix[i] = tx;
    iy[i] = ty;
    inside[i] = (static_cast<unsigned>(tx) < xlim) & (static_cast<unsigned>(ty) < ylim);
  }
}

// Nearest taps: every destination element is a copy of a source element, found through the
// border mode, or the border value (`constant`, one element); E moves an element (void: esz
// bytes through memcpy).
// With `affine` (as in linear_u8_band) the positions step along each row in fixed point.
template <class E>
void nearest_band(const Mat& src, Mat& dst, int border, const unsigned char* constant, const CoordRowFn& coords,
                  const double* affine, int y0, int y1) {
  const int rows = src.rows, cols = src.cols, dcols = dst.cols;
  const size_t esz = src.elem_size(), sstep = src.step.p[0], n = static_cast<size_t>(dcols);
  const bool transparent = border == kBorderTransparent;
  // Eight one-byte elements at a time through vector gathers, whose offsets are 32-bit.
  static const bool gathers = gathers_available();
  const bool vector = std::is_same_v<E, uint8_t> && gathers && static_cast<double>(rows) * sstep < 2147483647.0;
  std::vector<double> xs(affine ? 0 : n), ys(affine ? 0 : n);
  std::vector<int> ixs(n), iys(n), inside(n);
  const auto put = [&](unsigned char* to, const unsigned char* from) {
    if constexpr (std::is_void_v<E>) {
      std::memcpy(to, from, esz);
    } else {
      std::memcpy(to, from, sizeof(E));
    }
  };
  for (int y = y0; y < y1; ++y) {
    const unsigned xlim = static_cast<unsigned>(cols), ylim = static_cast<unsigned>(rows);
    if (affine != nullptr) {
      affine_nearest_positions(affine_fixed(affine[1] * y + affine[2]), affine_fixed(affine[0]),
                               affine_fixed(affine[4] * y + affine[5]), affine_fixed(affine[3]), dcols, xlim, ylim,
                               ixs.data(), iys.data(), inside.data());
    } else {
      coords(y, dcols, xs.data(), ys.data());
      nearest_positions(xs.data(), ys.data(), dcols, xlim, ylim, ixs.data(), iys.data(), inside.data());
    }
    unsigned char* const row_out = dst.data + static_cast<size_t>(y) * dst.step.p[0];
    for (size_t x = 0; x < n; ++x) {
#if defined(__x86_64__)
      if (vector) {
        // the four bytes read end at the element, so the first three bytes of the image are left out
        int eight = x + 8 <= n;
        for (size_t k = 0; eight && k < 8; ++k)
          eight &= inside[x + k] & (static_cast<size_t>(iys[x + k]) * sstep + static_cast<size_t>(ixs[x + k]) >= 3);
        if (eight) {
          nearest_u8_x8(src.data, static_cast<int>(sstep), ixs.data() + x, iys.data() + x, row_out + x);
          x += 7;
          continue;
        }
      }
#endif
      unsigned char* out = row_out + x * esz;
      int ix = ixs[x], iy = iys[x];
      if (!inside[x]) {
        if (transparent) continue;  // no source position, or outside: the pixel stays
        ix = border_interpolate(ix, cols, static_cast<BorderTypes>(border));
        iy = border_interpolate(iy, rows, static_cast<BorderTypes>(border));
        if (ix < 0 || iy < 0) {
          put(out, constant);
          continue;
        }
      }
      put(out, src.data + static_cast<size_t>(iy) * sstep + static_cast<size_t>(ix) * esz);
    }
  }
}

// Linear taps of 8-bit images in fixed point (see sampler.h); CN is the channel count, 0 when
// it is only known at run time.  Pixels whose taps leave the image take the float arithmetic
// at the same (rounded) position.
// With `affine` (a 2x3 matrix, row-major, within kAffineReach) the positions step along each
// row in fixed point instead of coming from coords.
template <int CN>
void linear_u8_band(const Mat& src, Mat& dst, int border, const Scalar& value, const CoordRowFn& coords,
                    const double* affine, int y0, int y1) {
  const int rows = src.rows, cols = src.cols, cn = CN ? CN : src.channels(), dcols = dst.cols;
  const size_t sstep = src.step.p[0], n = static_cast<size_t>(dcols);
  const bool transparent = border == kBorderTransparent;
  const unsigned xlim = static_cast<unsigned>(cols - 1), ylim = static_cast<unsigned>(rows - 1);
  // Eight one-channel pixels at a time through vector gathers, whose offsets are 32-bit.
  static const bool gathers = gathers_available();
  const bool vector = CN == 1 && gathers && static_cast<double>(rows) * sstep < 2147483647.0;
  // Affine positions are computed for any stretch of a row, so the band runs in tiles whose
  // source pixels stay in the cache; other positions come a whole row at a time.
  const int tile_rows = affine ? kTileRows : 1, tile_cols = affine ? std::min(dcols, kTileCols) : dcols;
  const size_t tn = static_cast<size_t>(tile_cols);
  std::vector<double> xs(affine ? 0 : n), ys(affine ? 0 : n);
  std::vector<int> ixs(tn), iys(tn), fxs(tn), fys(tn), inside(tn);
  const std::vector<float> bval = border_values<float>(value, cn);
  std::vector<float> acc(static_cast<size_t>(cn));
  for (int ty = y0; ty < y1; ty += tile_rows) {
    for (int tx = 0; tx < dcols; tx += tile_cols) {
      const int m = std::min(tile_cols, dcols - tx);
      for (int y = ty; y < std::min(ty + tile_rows, y1); ++y) {
        if (affine != nullptr) {
          const int64_t dx = affine_fixed(affine[0]), dy = affine_fixed(affine[3]);
          affine_positions(affine_fixed(affine[1] * y + affine[2]) + tx * dx, dx,
                           affine_fixed(affine[4] * y + affine[5]) + tx * dy, dy, m, xlim, ylim, ixs.data(), iys.data(),
                           fxs.data(), fys.data(), inside.data());
        } else {
          coords(y, dcols, xs.data(), ys.data());
          fixed_positions(xs.data(), ys.data(), dcols, xlim, ylim, ixs.data(), iys.data(), fxs.data(), fys.data(),
                          inside.data());
        }
        uint8_t* const tile_out = dst.data + static_cast<size_t>(y) * dst.step.p[0] + static_cast<size_t>(tx) * cn;
        for (int x = 0; x < m;) {
#if defined(__x86_64__)
          if (vector && x + 8 <= m) {
            int eight = 1;
            for (int k = 0; k < 8; ++k) eight &= inside[static_cast<size_t>(x + k)];
            if (eight) {
              linear_u8_x8(src.data, static_cast<int>(sstep), ixs.data() + x, iys.data() + x, fxs.data() + x,
                           fys.data() + x, tile_out + x);
              x += 8;
              continue;
            }
          }
#endif
          const size_t i = static_cast<size_t>(x);
          uint8_t* out = tile_out + i * cn;
          const int ix = ixs[i], iy = iys[i], u = fxs[i], v = fys[i];
          if (inside[i]) {
            const uint8_t* p = src.data + static_cast<size_t>(iy) * sstep + static_cast<size_t>(ix) * cn;
            for (int c = 0; c < cn; ++c) out[c] = blend_u8(p[c], p[c + cn], p[c + sstep], p[c + sstep + cn], u, v);
          } else if (!transparent) {  // transparent: a tap outside the image (or none), the pixel stays
            const float wx[2] = {static_cast<float>(kCoordOne - u) / kCoordOne, static_cast<float>(u) / kCoordOne};
            const float wy[2] = {static_cast<float>(kCoordOne - v) / kCoordOne, static_cast<float>(v) / kCoordOne};
            blend_outside<uint8_t, 2>(src, border, bval.data(), ix, iy, wx, wy, out, acc.data());
          }
          ++x;
        }
      }
    }
  }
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
            const double* affine, const char* func) {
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
    visit_elem_size(src.elem_size(), [&](auto tag) {
      using E = typename decltype(tag)::type;
      auto band = [&](int y0, int y1) { nearest_band<E>(src, dst, border, constant.data(), coords, affine, y0, y1); };
      run_row_bands(dst.rows, bytes_per_row, RowBandFn(band));
    });
    return;
  }
  if (inter == kInterLinear && src.depth() == OV_8U) {
    auto band = [&](int y0, int y1) {
      // one channel compiled apart (the vector gathers); more channels counted at run time
      if (src.channels() == 1) {
        linear_u8_band<1>(src, dst, border, value, coords, affine, y0, y1);
      } else {
        linear_u8_band<0>(src, dst, border, value, coords, affine, y0, y1);
      }
    };
    run_row_bands(dst.rows, bytes_per_row, RowBandFn(band));
    return;
  }
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto band = [&](int y0, int y1) {
      if (inter == kInterLinear) {
        sample_band<T, 2>(src, dst, border, value, coords, y0, y1);
      } else {
        sample_band<T, 4>(src, dst, border, value, coords, y0, y1);
      }
    };
    run_row_bands(dst.rows, bytes_per_row, RowBandFn(band));
  });
}

}  // namespace

void sample_rows(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, CoordRowFn coords,
                 const char* func) {
  sample(src, dst, inter, border, value, coords, nullptr, func);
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
  sample(src, dst, inter, border, value, CoordRowFn(coords), near ? m : nullptr, func);
}

}  // namespace detail
}  // namespace ovix
