/* Whole-array statistics: sum, mean and mean_std_dev over all pixels, a mask or geometry regions
 * (MultiPolygon2i), norm and normalize through the array adaptors, and psnr of two Mat proxies.
 *
 * sum and mean answer a new owned OvScalar; mean_std_dev fills the caller's Mat or OvScalar
 * outputs.  A norm type is an int passed on unchanged.  The help texts come from
 * arithm/reductions_help.tsv. */

#ifndef PYOVIX_ARITHM_REDUCTIONS_I
#define PYOVIX_ARITHM_REDUCTIONS_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "core/array.i"
%include "geometry/sequences.i"
%include "arithm/reductions_help.i"

%{
#include <meridex/geometry.h>
#include "ovix/arithm/reductions.h"
%}

namespace ovix {

Scalar sum(Mat const &src, Mat const &mask = Mat());
Scalar sum(Mat const &src, meridex::geometry::MultiPolygon2i const &regions);
Scalar mean(Mat const &src, Mat const &mask = Mat());
Scalar mean(Mat const &src, meridex::geometry::MultiPolygon2i const &regions);
void mean_std_dev(Mat const &src, Mat &mean, Mat &stddev, Mat const &mask = Mat());
void mean_std_dev(Mat const &src, Scalar &mean, Scalar &stddev, Mat const &mask = Mat());
void mean_std_dev(Mat const &src, Scalar &mean, Scalar &stddev, meridex::geometry::MultiPolygon2i const &regions);

double norm(InputArray src1, NormTypes norm_type = kNormL2, InputArray mask = no_array());
double norm(InputArray src1, InputArray src2, NormTypes norm_type = kNormL2, InputArray mask = no_array());
void normalize(InputArray src, InputOutputArray dst, double alpha = 1, double beta = 0,
               NormTypes norm_type = kNormL2, int dtype = -1, InputArray mask = no_array());
double psnr(Mat const &src1, Mat const &src2, double R = 255);

}  // namespace ovix

#endif
