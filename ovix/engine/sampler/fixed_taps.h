#pragma once
// The row kernels of the sampler's 8-bit fixed-point taps (precision in sampler.h).  Each kernel
// fills a stretch of destination pixels whose taps all lie inside the image; the sampler finds
// those stretches and gives the pixels near or beyond the image's edges to the border mode.
// Positions come either stepped along a row (affine maps) or listed per pixel (other maps).
// Every kernel has a portable form and, for the element sizes and channel counts the warps
// meet most, an AVX2 form with vector gathers that writes the same bytes; one-channel images
// also have an AVX-512 VBMI form that picks the taps of a block of pixels from a small window
// of the source with byte permutes, and affine maps of them (at any angle, up to about 1.7
// source pixels per destination pixel) run four rows at a time in blocks of 4 x 8 pixels whose
// taps come from one small box of the source.  `kernels` caps the
// forms a call may take (the tests compare them).

#include <cmath>
#include <cstdint>

#include "core/detail/cpu_targets.h"
#include "engine/sampler/sampler.h"

namespace ovix {
namespace detail {

// Affine positions step along a row in 64-bit fixed point with kAffineBits fraction bits; maps
// whose positions (and steps) stay within kAffineReach pixels of the origin take these steps, so
// that no sum overflows.  A row of 2^31 pixels drifts by less than 2^-(kAffineBits - 31) pixels.
constexpr int kAffineBits = kCoordBits + 32;
constexpr double kAffineReach = 1 << 19;
constexpr int kAffineReachInt = 1 << 19;

// One pixel in these steps, and one step in pixels: exact powers of two, so that a multiply by
// them is as exact as a change of exponent.
constexpr double kAffineOne = static_cast<double>(int64_t(1) << kAffineBits);
constexpr double kAffineUnit = 1.0 / kAffineOne;

inline int64_t affine_fixed(double v) { return static_cast<int64_t>(std::llround(v * kAffineOne)); }

// The positions of a stretch: pixel i at (x0 + i dx, y0 + i dy), x0 and y0 biased by one of the
// offsets below so that they are positive and a shift of the unsigned value rounds them.
struct SteppedPositions {
  int64_t x0, dx, y0, dy;
  SteppedPositions advanced(int i) const { return {x0 + i * dx, dx, y0 + i * dy, dy}; }
  // x0 + i dx as the 64-bit sum wraps, for lanes computed past a stretch's end (never used).
  static int64_t wrapped(int64_t x, int64_t i, int64_t dx) {
    return static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(i) * static_cast<uint64_t>(dx));
  }
};

// The bias of linear taps: kAffineReach pixels and half a 1/kCoordOne step (rounds to nearest).
constexpr int64_t kLinearBias =
    (static_cast<int64_t>(kAffineReach) << kAffineBits) + (int64_t(1) << (kAffineBits - kCoordBits - 1));
// The bias of nearest taps: kAffineReach pixels and half a pixel (floor(x + 1/2)).
constexpr int64_t kNearestBias = (static_cast<int64_t>(kAffineReach) << kAffineBits) + (int64_t(1) << (kAffineBits - 1));

// The position of a biased linear value in 1/kCoordOne of a pixel, and the tap of a biased
// nearest value.
inline int linear_coord(int64_t biased) {
  return static_cast<int>(static_cast<uint64_t>(biased) >> (kAffineBits - kCoordBits)) - (kAffineReachInt << kCoordBits);
}
inline int nearest_tap(int64_t biased) {
  return static_cast<int>(static_cast<uint64_t>(biased) >> kAffineBits) - kAffineReachInt;
}

// An 8-bit image (or any image, for nearest taps) below 2 GiB, so that tap offsets fit in int.
struct TapSource {
  const uint8_t* data;
  size_t step;  // bytes per row
  int esz;   // bytes per element (pixel)
  size_t bytes = 0;  // the bytes from data to the end of the last row; 0 when not known
};

// The bytes from an image's first element to the end of its last row.
inline size_t image_bytes(const Mat& m) {
  return (static_cast<size_t>(m.rows) - 1) * m.step.p[0] + static_cast<size_t>(m.cols) * m.elem_size();
}

// Whether an image's tap offsets fit the kernels' int offsets.
inline bool fits_tap_offsets(const Mat& m) { return static_cast<double>(m.rows) * m.step.p[0] < 2147483647.0; }

// The kernel forms a call may take: the portable form only, up to the AVX2 gathers, or the best
// the CPU has; the same numbers as the kernel tiers (core/detail/cpu_targets.h), whose switch
// bounds every call's form.
constexpr int kTapPortable = OVIX_CPU_TIER_BASELINE, kTapGathers = OVIX_CPU_TIER_AVX2, kTapBest = OVIX_CPU_TIER_AVX512;

// The bilinear blend of 8-bit taps a b (upper row) c d with fractions u, v in 1/kCoordOne.
inline uint8_t blend_u8(int a, int b, int c, int d, int u, int v) {
  const int top = a * kCoordOne + (b - a) * u, bottom = c * kCoordOne + (d - c) * u;
  return static_cast<uint8_t>(round_shift(top * kCoordOne + (bottom - top) * v, 2 * kCoordBits));
}

// The stepped positions of n pixels listed: first taps and fractions (linear), or taps (nearest);
// the portable kernels and the border paths read these, at most kListBlock at a time.
constexpr int kListBlock = 256;
void list_linear_positions(const SteppedPositions& p, int n, int* ix, int* iy, int* fx, int* fy);
void list_nearest_positions(const SteppedPositions& p, int n, int* ix, int* iy);

// Linear taps of n pixels of an 8-bit image of src.esz channels; both taps of each axis inside.
// Stepped positions carry kLinearBias.  Listed positions: first taps ix, iy and fractions fx, fy
// in 1/kCoordOne.
void linear_u8_stepped(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out, int kernels = kTapBest);
void linear_u8_listed(const TapSource& src, const int* ix, const int* iy, const int* fx, const int* fy, int n,
                      uint8_t* out, int kernels = kTapBest);

// Nearest taps of n pixels, element copies of src.esz bytes; every tap inside.  Stepped
// positions carry kNearestBias.
void nearest_stepped(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out, int kernels = kTapBest);
void nearest_listed(const TapSource& src, const int* ix, const int* iy, int n, uint8_t* out, int kernels = kTapBest);

// Blocks of rows: the taps of kRowBlockRows consecutive stepped rows that share their steps
// (row r's positions p[r], the same dx and dy), n pixels of each, every tap inside; row r is
// written at out + r * ostep.  One-channel images whose rows' blocks of kRowBlockCols columns
// take their taps from a small box of the source run these; the call returns the columns done
// (0 when the image or the rows do not suit them), the caller runs the rest a row at a time.
constexpr int kRowBlockRows = 4, kRowBlockCols = 8;
// Whether the kernels take such rows (linear or nearest taps); the rows of an affine map all
// fit or not alike, but for the rounding of their starts.
bool row_blocks_fit(const TapSource& src, const SteppedPositions* p, bool linear, int kernels = kTapBest);
int linear_u8_rows(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out, size_t ostep,
                   int kernels = kTapBest);
int nearest_rows(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out, size_t ostep,
                 int kernels = kTapBest);

// Positions beyond this distance from the image read the border as if they were at it; it keeps
// the integer tap positions far from overflow.
constexpr double kFar = 1 << 28;

// Positions given as doubles (a NaN coordinate: no source position, far outside), n of them:
// for linear taps the first tap and the fraction in 1/kCoordOne of a pixel, and whether both
// taps of each axis lie inside, below xlim and ylim (the image's sides less one); for nearest
// taps the tap, and whether it lies inside, below xlim and ylim (the image's sides).  inside[i]
// is 0 or 1.
void linear_positions(const double* xs, const double* ys, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                      int* fx, int* fy, uint8_t* inside, int kernels = kTapBest);
void nearest_positions(const double* xs, const double* ys, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                       uint8_t* inside, int kernels = kTapBest);
// The same from float coordinates, element i at xs[i * stride] and ys[i * stride] (stride 1 or
// 2, the latter for (x, y) pairs with ys = xs + 1): the floats widened to double give the same
// taps as the double forms.
void linear_positions(const float* xs, const float* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix,
                      int* iy, int* fx, int* fy, uint8_t* inside, int kernels = kTapBest);
void nearest_positions(const float* xs, const float* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix,
                       int* iy, uint8_t* inside, int kernels = kTapBest);

// The stretch [first, end) of the pixels i in [0, n) of a stepped row whose taps t(i) lie in
// [lo, hi] on both axes, t being the kCoordBits-shifted linear coordinate (linear = true) or the
// nearest tap; empty stretches have first == end.  Exact: the row's own arithmetic decides.
struct Stretch {
  int first = 0, end = 0;
};
Stretch stepped_stretch(const SteppedPositions& p, int n, bool linear, int xlo, int xhi, int ylo, int yhi);

}  // namespace detail
}  // namespace ovix
