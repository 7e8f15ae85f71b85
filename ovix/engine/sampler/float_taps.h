#pragma once
// Vector kernels of the sampler's float taps (linear and cubic taps of the warps and remap in
// the float arithmetic of sampler.h): eight or sixteen destination pixels at a time, their weights
// computed in lanes by tap_weights' own expression and each pixel's sum taken in the same order
// (a tap row's taps from the left, then the rows from the top, each product a separate multiply
// and add), so they write exactly the bytes of the scalar taps.  They serve 8-bit, 16-bit and float
// images of one, three or four channels whose byte offsets fit an int; the other depths keep the
// scalar loop (their tap positions still come from the vector form of tap_positions_portable).

#include <cstddef>
#include <cstdint>

#include "engine/sampler/fixed_taps.h"
#include "engine/sampler/sampler.h"

namespace ovix {
namespace detail {

// The source of the vector taps: the first element, bytes per row, channels.
struct FloatTapImage {
  const uint8_t* data;
  size_t step;
  int cn;
};

// Whether the vector kernels serve K x K taps (K = 2 or 4) of an image of depth T (uint8_t,
// uint16_t, int16_t or float) with cn channels, rows x step bytes: the form is allowed
// (the kernel tier switch), the CPU has it, and the offsets fit.
template <class T, int K>
bool float_taps_serve(int cn, int rows, size_t step);

// Fills the n pixels (cn elements each) from out on: pixel i blends the K x K taps from column
// ix[i], row iy[i] with the fractions fx[i], fy[i] (in [0, 1)).  Every tap lies inside the image,
// and three-channel taps also have one element after the last tap of their last row inside the
// image (the kernels read it and leave it unused).  Only where float_taps_serve.
template <class T, int K>
void float_taps_inside(const FloatTapImage& src, const int* ix, const int* iy, const float* fx, const float* fy, int n,
                       T* out);

// v clamped to [-kFar, kFar]; a position without a source (none) goes to -kFar, where every tap
// is outside.
inline double clamp_far(double v, bool none) { return none ? -kFar : (v < -kFar ? -kFar : (v > kFar ? kFar : v)); }

// The taps of n positions (xs[i], ys[i]) for K x K taps on a rows x cols image: the first tap
// (ix, iy), the fractions (fx, fy) in the accumulator type W, none[i] = 1 where the position is
// NaN (then every tap lies outside), and place[i]: 0 with some taps inside and some outside the
// image, 1 with every tap inside, 2 with also the element after the last tap inside (what the
// vector kernels read), 3 with every tap outside.
template <int K, class W>
inline void tap_positions_portable(const double* xs, const double* ys, int n, int cols, int rows, int* ixs, int* iys,
                                   W* fxs, W* fys, uint8_t* none_at, uint8_t* place) {
  constexpr int kLead = K / 2 - 1;  // taps before the one at floor(position)
  for (int x = 0; x < n; ++x) {
    const double fxd = xs[x], fyd = ys[x];
    const bool none = fxd != fxd || fyd != fyd;
    none_at[x] = none;
    const double cx = clamp_far(fxd, none), cy = clamp_far(fyd, none);
    const int flx = floor_int(cx), fly = floor_int(cy);
    const int ix = flx - kLead, iy = fly - kLead;
    ixs[x] = ix;
    iys[x] = iy;
    fxs[x] = static_cast<W>(cx - flx);
    fys[x] = static_cast<W>(cy - fly);
    const bool in = ix >= 0 && ix <= cols - K && iy >= 0 && iy <= rows - K;
    const bool last = ix == cols - K && iy == rows - K;
    const bool beyond = ix <= -K || ix >= cols || iy <= -K || iy >= rows;
    place[x] = static_cast<uint8_t>(in + (in & !last) + 3 * beyond);
  }
}

// tap_positions_portable for float fractions, in vectors where the CPU has them.
template <int K>
void float_tap_positions(const double* xs, const double* ys, int n, int cols, int rows, int* ixs, int* iys, float* fxs,
                         float* fys, uint8_t* none_at, uint8_t* place);

// The end of the run of place values equal to place[x], before n.
int place_run_end(const uint8_t* place, int x, int n);

}  // namespace detail
}  // namespace ovix
