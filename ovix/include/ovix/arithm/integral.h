#pragma once
// Integral images: running sums from which the sum over any upright or 45-degree rectangle takes
// constant time.

#include "ovix/core/mat.h"

namespace ovix {

// For a W x H src (8U, 32F or 64F, any channel count) the (W + 1) x (H + 1) images
//   sum(X, Y)    = the sum of src(x, y) over x < X, y < Y;
//   sqsum(X, Y)  = the same over the squares;
//   tilted(X, Y) = the sum of src(x, y) over y < Y, |x - X + 1| <= Y - y - 1.
// sdepth: OV_32S (8U sources only), OV_32F or OV_64F for sum and tilted; -1 gives 32S for 8U and
// 64F otherwise.  sqdepth: OV_32F or OV_64F (-1: 64F).  A 32S sum is exact only while it fits:
// an 8U source whose channel could reach more than 2^31 - 1 (more than 8,421,504 pixels) is
// refused with 32S.  Float sums accumulate in double and round once per element.
void integral(const Mat& src, Mat& sum, int sdepth = -1);
void integral(const Mat& src, Mat& sum, OutputArray sqsum, int sdepth = -1, int sqdepth = -1);
void integral(const Mat& src, Mat& sum, OutputArray sqsum, OutputArray tilted, int sdepth = -1, int sqdepth = -1);

}  // namespace ovix
