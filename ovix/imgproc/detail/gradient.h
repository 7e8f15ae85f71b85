#pragma once
// The gradient layer of the shape searches: 3x3 Sobel derivatives of a single-channel float image,
// scaled by 1/4 so that an ideal step of height h reads magnitude h on the pixels beside it.
// Borders replicate the edge pixels, so the image border itself carries no gradient.

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

struct GradientField {
  Mat gx, gy;  // OV_32FC1, the size of the source
};

// src: a non-empty OV_32FC1 image.
GradientField sobel_gradient(const Mat& src);

// Single-channel image of any depth as a continuous OV_32FC1 copy (or the image itself when it
// already is one); throws ArgumentsError for an empty or multi-channel image.
Mat to_float_gray(const Mat& src, const char* func);

}  // namespace detail
}  // namespace ovix
