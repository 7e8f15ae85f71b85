#pragma once
// The gradient engine: 3x3 Sobel derivatives of a single-channel image, both directions in one
// pass over each three rows.  gx is the smoothed x difference ((x + 1) - (x - 1), rows weighted
// 1 2 1), gy the same in y; the pixels beyond the image are those the border module gives
// (border_interpolate, kBorderConstant reading zeros).  Every Sobel pair of the library comes
// from here: spatial_gradient, the shape searches' gradient layer and the finders' gradient at
// their edge points.

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// gx, gy of src: an OV_8UC1 source gives exact OV_16SC1 sums, an OV_32FC1 source OV_32FC1 sums
// multiplied by `scale` (ignored for 8 bits).  gx and gy are newly allocated (src may be either).
// Throws ArgumentsError for an empty source of another type or an unsupported border mode.
void sobel3x3(const Mat& src, Mat& gx, Mat& gy, int border, float scale, const char* func);

struct GradientField {
  Mat gx, gy;  // OV_32FC1, the size of the source
};

// The gradient layer of the shape searches: sobel3x3 of a non-empty OV_32FC1 image with
// replicated borders, scaled by 1/4 so that an ideal step of height h reads magnitude h on the
// pixels beside it (the image border itself carries no gradient).
GradientField sobel_gradient(const Mat& src);

// The direction of the grey-level gradient of a single-channel image at a point (x, y) between
// pixels (radians): the Sobel stencil of sobel3x3 over bilinear samples one pixel apart; NaN
// where it reaches outside the image or the image is flat there.
double gradient_direction(const Mat& image, double x, double y);

// Single-channel image of any depth as a continuous OV_32FC1 copy (or the image itself when it
// already is one); throws ArgumentsError for an empty or multi-channel image.
Mat to_float_gray(const Mat& src, const char* func);

}  // namespace detail
}  // namespace ovix
