#pragma once
// Whole-array statistics: sums, means, standard deviations, norms, normalisation and PSNR.
//
// Every channel (at most four) is reduced on its own; integer elements are summed exactly in 64
// bits, floating-point elements in double.  The rows are reduced in fixed pieces whose partial
// results are combined in one order, so results do not depend on the number of threads.
//
// Masks are 8-bit one-channel matrices of the source's size (empty: every element counts); no
// selected element gives zeros.  The region forms count the pixels the polygons cover (the pixel
// rule of ovix/region/run_set.h: the pixels whose point (x, y) lies inside, left and top edges in,
// so the ring (x0, y0) - (x1, y1) covers x0 <= x < x1, y0 <= y < y1) that lie in the image;
// they take 8UC1, 8UC3, 8UC4 and 16UC1 images.  Bad arguments throw ArgumentsError.

#include "ovix/core/array.h"
#include "ovix/core/mat.h"

namespace meridex {
namespace geometry {
struct MultiPolygon2i;
}  // namespace geometry
}  // namespace meridex

namespace ovix {

Scalar sum(const Mat& src, const Mat& mask = Mat());
Scalar sum(const Mat& src, const meridex::geometry::MultiPolygon2i& regions);
Scalar mean(const Mat& src, const Mat& mask = Mat());
Scalar mean(const Mat& src, const meridex::geometry::MultiPolygon2i& regions);
// Mean and population standard deviation (over N) per channel; the matrix form writes two
// channels x 1 64F columns.
void mean_std_dev(const Mat& src, Mat& mean, Mat& stddev, const Mat& mask = Mat());
void mean_std_dev(const Mat& src, Scalar& mean, Scalar& stddev, const Mat& mask = Mat());
void mean_std_dev(const Mat& src, Scalar& mean, Scalar& stddev, const meridex::geometry::MultiPolygon2i& regions);

// The norm of src1 (kNormInf, kNormL1, kNormL2, kNormL2Sqr; kNormHamming, kNormHamming2 on 8-bit
// elements), all channels together; the second form the norm of src1 - src2, divided by the
// norm of src2 (plus DBL_EPSILON) when kNormRelative is added.
double norm(InputArray src1, NormTypes norm_type = kNormL2, InputArray mask = no_array());
double norm(InputArray src1, InputArray src2, NormTypes norm_type = kNormL2, InputArray mask = no_array());

// dst = src * scale + shift with the norm of dst equal to alpha (kNormInf, kNormL1, kNormL2), or
// its range [min(alpha, beta), max(alpha, beta)] (kNormMinMax; a constant source maps to the
// lower bound); dtype < 0 keeps src's type.  With a mask the statistics come from the selected
// elements and only they are written.
void normalize(InputArray src, InputOutputArray dst, double alpha = 1, double beta = 0,
               NormTypes norm_type = kNormL2, int dtype = -1, InputArray mask = no_array());

// 10 log10(R^2 / MSE) over all elements of two arrays of one type; +inf for equal arrays.
double psnr(const Mat& src1, const Mat& src2, double R = 255);

}  // namespace ovix
