#pragma once
// Listed taps: the 8-bit linear taps of maps whose positions do not step along the rows
// (perspective maps, remap's float maps).  The positions of a stretch of a row are listed first
// (first taps and fractions with the rounding of linear_positions, and where the taps lie), then
// blended: groups of kRowBlockRows rows whose blocks of kRowBlockCols columns have every tap
// inside take one-channel taps from a byte table of each block's box in the source (AVX-512
// VBMI), as the blocks of affine rows do; the other pixels go row by row to linear_u8_listed.
// Every form writes the bytes of the portable one; `kernels` caps the forms a call may take.

#include <cstddef>
#include <cstdint>

#include "engine/sampler/fixed_taps.h"

namespace ovix {
namespace detail {

// Where the four taps of a listed position lie: some inside and some outside the image
// (kTapsAtEdge), all inside (kTapsInside), all outside (kTapsBeyond; also a position without a
// source, NaN).
constexpr uint8_t kTapsAtEdge = 0, kTapsInside = 1, kTapsBeyond = 2;

// The source positions of pixels [x0, x0 + n) of row y of a perspective map m (3x3, row-major):
// ((m[0] x + m[1] y + m[2]) / w, (m[3] x + m[4] y + m[5]) / w) with w = m[6] x + m[7] y + m[8],
// NaN where w = 0.
void perspective_positions(const double* m, int y, int x0, int n, double* xs, double* ys);

// The listed linear taps of those pixels of rows y to y + count - 1 (count <= kRowBlockRows) on a
// rows x cols image, row r's in the lists from ix + r * stride (and so on): ix, iy, fx, fy as
// linear_positions gives them for perspective_positions' doubles, and place[i] (kTapsAtEdge,
// kTapsInside or kTapsBeyond).
void perspective_linear_taps(const double* m, int y, int count, int x0, int n, int cols, int rows, int* ix, int* iy,
                             int* fx, int* fy, uint8_t* place, size_t stride, int kernels = kTapBest);

// The same for float positions, element i at xs[i * stride] and ys[i * stride] (stride 1, or 2
// for (x, y) pairs with ys = xs + 1).
void map_linear_taps(const float* xs, const float* ys, int stride, int n, int cols, int rows, int* ix, int* iy,
                     int* fx, int* fy, uint8_t* place, int kernels = kTapBest);

// The lists of kRowBlockRows rows: row r's from ix + r * stride (and so on).
struct ListedRows {
  const int *ix, *iy, *fx, *fy;
  size_t stride;
};

// Linear taps of n columns of kRowBlockRows listed rows of an 8-bit image of src.esz channels,
// every tap inside; row r written at out + r * ostep.
void linear_u8_listed_rows(const TapSource& src, const ListedRows& rows, int n, uint8_t* out, size_t ostep,
                           int kernels = kTapBest);

}  // namespace detail
}  // namespace ovix
