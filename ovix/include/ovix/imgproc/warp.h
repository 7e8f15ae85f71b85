#pragma once
// Geometric image transforms: resizing, generic remapping, affine and perspective warps, borders,
// sub-pixel patches and the builders of their transform matrices.
//
// Common rules: pixel centres lie at integer coordinates, so destination pixel (x, y) of a resize
// samples the source at ((x + 0.5) * src.cols / dst.cols - 0.5, (y + 0.5) * src.rows / dst.rows -
// 0.5).  Interpolation works per channel on any depth in float (double for 32S and 64F data) and
// rounds to nearest, ties to even, saturating to the destination depth.  kInterCubic is the cubic
// convolution with a = -0.5, which reproduces quadratics exactly.  Source pixels outside the
// image come from the border mode (border_interpolate; kBorderConstant reads border_value).  Row
// bands run on the thread pool and give the same result for any number of threads.  `dst` is
// (re)allocated to the documented size and type; a destination sharing data with the source is
// computed from a copy of the source.  Bad arguments throw ArgumentsError.

#include <vector>

#include "meridex/geometry/point.h"
#include "ovix/core/mat.h"
#include "ovix/imgproc/imgproc.h"

namespace ovix {

// Resizes src into dst.  A non-empty dst_size is the output size (the scales are then the size
// ratios); an empty one takes round(src.cols * x_scale) x round(src.rows * y_scale).  kInterArea
// averages the source area each destination pixel covers (exact box means for integer factors).
bool resize(const Mat& src, Mat& dst, Size dst_size, double x_scale = 0, double y_scale = 0,
            InterMethod inter_method = kInterLinear);

// dst(x, y) = src(map_x(x, y), map_y(x, y)); the maps are one OV_32FC2 matrix of (x, y) pairs
// (map2 empty) or two OV_32FC1 matrices of one size.  dst gets map1's size and src's type.
// kBorderTransparent leaves the destination pixels whose taps leave the image unchanged.
// kInterArea is refused.
bool remap(const Mat& src, Mat& dst, const Mat& map1, const Mat& map2, InterMethod interpolation = kInterLinear,
           BorderTypes border_mode = kBorderConstant, const Scalar& border_value = Scalar());

// dst(x, y) = src(M^-1 (x, y)) for the 2x3 affine matrix M (any one-channel float or integer
// depth) mapping source to destination; a singular M is refused.
bool warp_affine(const Mat& src, Mat& dst, const Mat& trans_matrix, Size dst_image_size,
                 InterMethod inter_method = kInterLinear, BorderTypes border_type = kBorderConstant,
                 const Scalar& border_value = Scalar());

// As warp_affine for a 3x3 perspective matrix; points mapped to infinity read the border.
bool warp_perspective(const Mat& src, Mat& dst, const Mat& trans_matrix, Size dst_image_size,
                      InterMethod inter_method = kInterLinear, BorderTypes border_type = kBorderConstant,
                      const Scalar& border_value = Scalar());

// Copies src into the middle of dst ((rows + top + bottom) x (cols + left + right), src's type)
// and fills the margins through the border mode.  When src is a region of a larger matrix the
// pixels around it are used first, unless kBorderIsolated is OR-ed into type.
void copy_make_border(const Mat& src, Mat& dst, int top, int bottom, int left, int right, BorderTypes type,
                      const Scalar& value = Scalar());

// The patch_size patch centred on center, sampled bilinearly (replicated border) from a 1- or
// 3-channel image: patch(x, y) = image(x + center.x - (w - 1) / 2, y + center.y - (h - 1) / 2).
// patch_type is the depth of the patch (-1: the image's); the centre must lie inside the image.
void get_rect_sub_pix(const Mat& image, Size patch_size, Point2f center, Mat& patch, int patch_type = -1);

// The 2x3 OV_64FC1 affine matrix mapping three source points onto three destination points;
// false (trans_matrix untouched) unless there are exactly three of each and they span a triangle.
bool get_affine_mat(const std::vector<meridex::geometry::Point2f>& src_points,
                    const std::vector<meridex::geometry::Point2f>& dst_points, Mat& trans_matrix);
// The rigid motion taking src_pt with direction src_radian to dst_pt with direction dst_radian.
bool get_affine_mat(const meridex::geometry::Point2f& src_pt, const meridex::geometry::Radian& src_radian,
                    const meridex::geometry::Point2f& dst_pt, const meridex::geometry::Radian& dst_radian,
                    Mat& trans_matrix);
// The 3x3 OV_64FC1 perspective matrix (element (2, 2) = 1) mapping four source points onto four
// destination points; false unless there are four of each, no three of them collinear.
bool get_perspective_mat(const std::vector<meridex::geometry::Point2f>& src_points,
                         const std::vector<meridex::geometry::Point2f>& dst_points, Mat& trans_matrix);
// The 2x3 OV_64FC1 matrix rotating by angle (from the x axis towards the negative y axis, that is
// counter-clockwise on screen) and scaling by scale about center.
Mat get_rotation_mat2d(const meridex::geometry::Point2f& center, const meridex::geometry::Radian& angle, double scale);

// The 3x4 OV_64FC1 affine matrix with dst = affine_mat * (src, 1) from corresponding 3-D points
// (matrices of N rows of 3 values or N 3-channel elements, 32F or 64F; or point vectors), fitted
// by least squares to all of them; false unless there are at least four, not all in one plane.
bool get_affine_mat_3d(const Mat& src, const Mat& dst, Mat& affine_mat);
bool get_affine_mat_3d(const std::vector<Point3d>& src, const std::vector<Point3d>& dst, Mat& affine_mat);
// The robust estimate: max_iter random four-point samples (a fixed seed, so runs repeat) each give
// a candidate; the one with the most points within threshold of their image is refitted to those
// inliers.  mask receives one flag per point, true for the inliers of the final matrix.
bool get_affine_mat_3d(const Mat& src, const Mat& dst, Mat& affine_mat, double threshold, std::vector<bool>& mask,
                       int max_iter = 10);
bool get_affine_mat_3d(const std::vector<Point3d>& src, const std::vector<Point3d>& dst, Mat& affine_mat,
                       double threshold, std::vector<bool>& mask, int max_iter = 10);

}  // namespace ovix
