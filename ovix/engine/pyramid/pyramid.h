#pragma once
// Gaussian image pyramids, for the searches that work coarse to fine (shape matching, region
// search).  Level 0 is the image itself; level k + 1 is level k smoothed with the binomial kernel
// [1 4 6 4 1] / 16 in both directions (the linear-filter engine, borders through the border
// module) and then decimated to its even rows and columns, so that pixel (x, y) of level k + 1
// lies on pixel (2x, 2y) of level k and a level has ceil(n / 2) of the previous level's n pixels
// per side.  Every depth and channel count the linear filters take is kept as it is.

#include <vector>

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// The next level of a Gaussian pyramid of src (a non-empty image).
Mat pyramid_down(const Mat& src, BorderTypes border = kBorderReflect101);

// Levels 0 .. levels - 1 of src's Gaussian pyramid (levels >= 1); it stops early once a level is a
// single pixel.
std::vector<Mat> gaussian_pyramid(const Mat& src, int levels, BorderTypes border = kBorderReflect101);

}  // namespace detail
}  // namespace ovix
