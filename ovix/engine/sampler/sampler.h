#pragma once
// The interpolation engine shared by remap, the warps and the measuring tools: each destination
// row receives the source coordinates of its pixels from a row callback and is sampled with
// nearest, linear or cubic taps; taps outside the image go through the border mode.  The
// measuring tools take double samples that never read outside the image.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/detail/depth.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// The accumulator of interpolated sums: double for 32-bit integers and doubles, else float.
template <class T>
using Acc = std::conditional_t<std::is_same_v<T, double> || std::is_same_v<T, int32_t>, double, float>;

template <class W, class T>
inline W load(T v) {
  if constexpr (std::is_same_v<T, float16>) {
    return static_cast<W>(half_to_float(v.bits));
  } else {
    return static_cast<W>(v);
  }
}

// saturate_cast without a library call on the hot path: integers of up to 16 bits round half
// to even by the 1.5 * 2^52 addition (exact for |v| < 2^51, the range after clamping).
template <class T>
inline T store(double v) {
  if constexpr (std::is_integral_v<T> && sizeof(T) <= 2) {
    constexpr double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    constexpr double magic = 6755399441055744.0;
    v = v == v ? v : 0.0;
    v = v < lo ? lo : (v > hi ? hi : v);
    return static_cast<T>((v + magic) - magic);
  } else {
    return saturate_cast<T>(v);
  }
}

// floor(v) as an int for |v| well inside the int range, without a library call.
inline int floor_int(double v) {
  const int i = static_cast<int>(v);
  return i - (v < static_cast<double>(i) ? 1 : 0);
}

// Tap weights of one axis for fraction t in [0, 1]: K taps starting at floor(x) - (K / 2 - 1);
// K = 4 is the cubic convolution kernel with a = -0.5.  The one weight formula of the warps and
// resize.
template <int K, class W>
inline void tap_weights(W t, W* w) {
  if constexpr (K == 1) {
    w[0] = 1;
  } else if constexpr (K == 2) {
    w[0] = 1 - t;
    w[1] = t;
  } else {
    const W a = W(-0.5), u = t + 1, s = 1 - t;
    w[0] = ((a * u - 5 * a) * u + 8 * a) * u - 4 * a;
    w[1] = ((a + 2) * t - (a + 3)) * t * t + 1;
    w[2] = ((a + 2) * s - (a + 3)) * s * s + 1;
    w[3] = 1 - w[0] - w[1] - w[2];
  }
}

// The weights of the cubic B-spline for fraction t in [0, 1]: four taps starting at
// floor(x) - 1, as tap_weights<4>.  It smooths (a sample on a pixel takes 1/6, 2/3, 1/6 of it
// and its neighbours, the variance of the kernel is 1/3) but leaves no ripple of the pixel grid:
// a profile sampled with it looks the same wherever its samples fall on the pixels, where the
// interpolating kernels let a sharp edge's shape, and so its place, swing with the phase.
template <class W>
inline void bspline_weights(W t, W* w) {
  const W s = 1 - t, t2 = t * t, t3 = t2 * t;
  w[0] = s * s * s / 6;
  w[1] = (3 * t3 - 6 * t2 + 4) / 6;
  w[2] = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6;
  w[3] = t3 / 6;
}

// Fixed-point taps of 8-bit images, and the one statement of their precision:
// - Nearest taps copy elements (of any depth); they are exact.
// - Affine maps step their positions along each row in 64-bit fixed point, 42 fraction bits
//   (a row of 4096 pixels drifts by less than 2^-30 of a pixel); other maps give doubles.
// - Linear taps of the warps and remap round each source position to 1/kCoordOne (1/1024) of
//   a pixel; the four weights are the exact products of the two 10-bit fractions and the sum
//   is rounded once (ties to even), so a result lies within 1 of the float taps at the exact
//   position (a 1/2048-pixel shift moves a value by at most 255/2048) and equals them where
//   the position is a multiple of 1/1024.
// - Linear taps of resize hold their per-column and per-row weights in kWeightBits (15) bits;
//   the horizontal pass keeps kRowBits (8) fraction bits in 16-bit rows and the vertical pass
//   rounds ties to even: within 1 of the float taps and equal to them for all but a few pixels
//   in a thousand.
// Every result is computed on its own from its position, so it does not depend on the thread
// count.  Cubic taps and the other depths use the float arithmetic.
constexpr int kCoordBits = 10, kCoordOne = 1 << kCoordBits;
constexpr int kWeightBits = 15, kWeightOne = 1 << kWeightBits;
constexpr int kRowBits = 8;

// s / 2^shift rounded to nearest, ties to even (as the float taps store), for s >= 0.
template <class I>
inline I round_shift(I s, int shift) {
  return (s + (I(1) << (shift - 1)) - 1 + ((s >> shift) & 1)) >> shift;
}

// A borrowed callable (int y, int cols, double* xs, double* ys) giving the source position of
// every pixel of destination row y; a NaN coordinate marks a pixel without a source position.
class CoordRowFn {
 public:
  template <class F>
  CoordRowFn(F& f) : object_(&f), call_(&invoke<F>) {}
  void operator()(int y, int cols, double* xs, double* ys) const { call_(object_, y, cols, xs, ys); }

 private:
  template <class F>
  static void invoke(void* f, int y, int cols, double* xs, double* ys) {
    (*static_cast<F*>(f))(y, cols, xs, ys);
  }
  void* object_;
  void (*call_)(void*, int, int, double*, double*);
};

// Fills dst (already allocated, src's type, distinct data) from src.  inter: kInterNearest,
// kInterLinear or kInterCubic; border: any border mode or kBorderTransparent.
void sample_rows(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, CoordRowFn coords,
                 const char* func);

// Source positions held in float maps of the destination's size, as remap takes them: (x, y)
// pairs in one two-channel map (map2 null or empty), or x in map1 and y in map2.
struct FloatMaps {
  const Mat* map1;
  const Mat* map2;
};

// sample_rows at the positions of maps; coords gives the same positions as doubles.  The 8-bit
// nearest and linear taps read the floats directly.
void sample_maps(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, const FloatMaps& maps,
                 CoordRowFn coords, const char* func);

// sample_rows at the positions of an affine map m (2x3, row-major): destination pixel (x, y)
// samples source position (m[0] x + m[1] y + m[2], m[3] x + m[4] y + m[5]).  8-bit linear taps
// step the positions along each row in fixed point.
void sample_affine(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, const double* m,
                   const char* func);

// sample_rows of a float one-channel src with cubic taps and replicated borders at positions
// shifted from the destination's pixels by (x0, y0): destination pixel (x, y) samples source
// position (x0 + x, y0 + y).  Every pixel shares the fractions, so the taps are separable: a
// horizontal pass over the rows the destination reaches, then a vertical one (float arithmetic,
// as the other cubic taps).  |x0|, |y0| below 2^30; dst allocated, OV_32FC1.
void sample_shifted_cubic(const Mat& src, Mat& dst, double x0, double y0);

// sample_rows at the positions of a perspective map m (3x3, row-major): destination pixel (x, y)
// samples source position ((m[0] x + m[1] y + m[2]) / w, (m[3] x + m[4] y + m[5]) / w) with
// w = m[6] x + m[7] y + m[8]; where w = 0 the pixel has no source position.
void sample_perspective(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, const double* m,
                        const char* func);

// The bilinear blend of the four neighbours p00 p01 (upper row) and p10 p11 at fractions (u, v):
// the one arithmetic form of every double bilinear tap of the library.
inline double bilinear_blend(double p00, double p01, double p10, double p11, double u, double v) {
  return (p00 * (1 - u) + p01 * u) * (1 - v) + (p10 * (1 - u) + p11 * u) * v;
}

// Double bilinear taps on the elements of type T of an image (any channel count).
template <class T>
class BilinearTaps {
 public:
  explicit BilinearTaps(const Mat& m)
      : data_(m.data), step_(m.step.p[0]), cols_(m.cols), rows_(m.rows), cn_(m.channels()) {}

  // The four neighbours of (x, y) as byte offsets, and the fractions between them.
  struct Tap {
    size_t o00, o01, o10, o11;
    double u, v;
  };

  // The taps of (x, y) clamped to the image: the edge pixels extend outwards.
  Tap clamped_tap(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const auto cx = [&](int v) { return static_cast<size_t>(v < 0 ? 0 : (v >= cols_ ? cols_ - 1 : v)) * cn_ * sizeof(T); };
    const auto cy = [&](int v) { return static_cast<size_t>(v < 0 ? 0 : (v >= rows_ ? rows_ - 1 : v)) * step_; };
    const size_t x0 = cx(ix), x1 = cx(ix + 1), y0 = cy(iy), y1 = cy(iy + 1);
    return Tap{y0 + x0, y0 + x1, y1 + x0, y1 + x1, x - fx, y - fy};
  }

  // Channel c blended from a tap.
  double blend(const Tap& t, int c = 0) const {
    return bilinear_blend(at(t.o00, c), at(t.o01, c), at(t.o10, c), at(t.o11, c), t.u, t.v);
  }

  // Channel c at (x, y) with the taps clamped to the image.
  double clamped(double x, double y, int c = 0) const { return blend(clamped_tap(x, y), c); }

  // Channel c at (x, y), NaN outside [0, cols - 1] x [0, rows - 1]: nothing outside is read (the
  // second tap of the last row or column has weight 0 and is taken from the first).
  double inside(double x, double y, int c = 0) const {
    if (!(x >= 0 && x <= cols_ - 1 && y >= 0 && y <= rows_ - 1)) return std::numeric_limits<double>::quiet_NaN();
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const int ix1 = ix + 1 < cols_ ? ix + 1 : ix, iy1 = iy + 1 < rows_ ? iy + 1 : iy;
    return bilinear_blend(element(iy, ix, c), element(iy, ix1, c), element(iy1, ix, c), element(iy1, ix1, c), x - ix,
                          y - iy);
  }

 private:
  double element(int y, int x, int c) const {
    return load<double>(reinterpret_cast<const T*>(data_ + static_cast<size_t>(y) * step_)[x * cn_ + c]);
  }
  double at(size_t offset, int c) const { return load<double>(reinterpret_cast<const T*>(data_ + offset)[c]); }
  const unsigned char* data_;
  size_t step_;
  int cols_, rows_, cn_;
};

// Samples a one-channel image of any depth bilinearly into doubles: rows x cols positions, given
// row by row by coords, land in out (row y at out + y * out_step).  A position whose taps would
// leave the image (outside [0, cols - 1] x [0, rows - 1]) or that is NaN gives NaN: nothing is
// read outside the image.  Rows run in bands on the pool; each value is computed on its own, so
// the result does not depend on the thread count.
void sample_linear_double(const Mat& src, int rows, int cols, CoordRowFn coords, double* out, size_t out_step);

// A rotated-rectangle grid of the linear and the spline column sums: sample (k, j) lies at
// (x0 + j * vx + k * ux, y0 + j * vy + k * uy).
struct LinearGrid {
  double x0 = 0, y0 = 0, ux = 1, uy = 0, vx = 0, vy = 1;
  int cols = 0, rows = 0;
};

// Adds, for every grid column k, the bilinear samples of its rows that lie inside a one-channel
// image (as sample_linear_double) to sums[k] and their number to counts[k].  Columns run in bands
// on the pool and each column's rows in order, so the sums do not depend on the thread count.
void sum_linear_grid_columns(const Mat& src, const LinearGrid& grid, double* sums, int* counts);

// As sum_linear_grid_columns with cubic B-spline taps (bspline_weights) for the samples inside
// [0, cols - 1] x [0, rows - 1]; taps beyond the image repeat its edge pixels, so nothing outside
// is read.  Unlike the linear taps, the profile of an edge does not change with the place of the
// grid on the pixel grid (the measuring tools' sub-pixel edges rely on it).
void sum_spline_grid_columns(const Mat& src, const LinearGrid& grid, double* sums, int* counts);

// As sum_spline_grid_columns on samples placed one by one: sample (k, j) of the cols x rows lies
// at (xs[j * cols + k], ys[j * cols + k]).
void sum_spline_point_columns(const Mat& src, const double* xs, const double* ys, int cols, int rows, double* sums,
                              int* counts);

// The bilinear value at (x, y) of a one-channel image, NaN outside as above; for a few points.
double sample_linear_at(const Mat& src, double x, double y);
// The same at n points (xs[i], ys[i]) into out[i], the image checked once.
void sample_linear_at(const Mat& src, const double* xs, const double* ys, int n, double* out);

// Checks the interpolation and border codes a sampling warp accepts (kInterArea is refused).
void check_sampling_modes(int inter, int border, const char* func);

// Allocates dst as a size image of type.  kBorderTransparent keeps a dst of that size and type
// (its pixels without a source stay) and otherwise starts from zeros, never stale memory.
void prepare_destination(Mat& dst, Size size, int type, int border);

// src itself, or a copy when dst shares its data block.
Mat source_apart_from(const Mat& src, const Mat& dst);

}  // namespace detail
}  // namespace ovix
