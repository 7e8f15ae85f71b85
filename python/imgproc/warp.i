/* Geometric transforms: resizing, remapping, affine and perspective warps, borders, sub-pixel
 * patches and the builders of transform matrices.
 *
 * Each function is the library function itself; a shorter form of a function with defaults is
 * one overload per argument count, which SWIG's overload choice tells apart.  Every image
 * argument must lie in a live data block before the library reads or writes it.
 * The help texts come from imgproc/warp_help.tsv. */

#ifndef PYOVIX_IMGPROC_WARP_I
#define PYOVIX_IMGPROC_WARP_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "core/array.i"
%include "geometry/values.i"
%include "imgproc/filter.i"
%include "imgproc/warp_help.i"

%{
#include "ovix/imgproc.h"
%}

/* The point sets of the 3-D affine fit (its inlier mask is a BoolVec of core/array.i). */
%template(OvPoint3dVec) std::vector<ovix::Point3d>;

%typemap(check, noblock=1) ovix::Mat const &, ovix::Mat & {
  if (!frame_elements_live($1)) SWIG_fail;
}

namespace ovix {

/* Passed on as ints, unchecked against the enumerators (BorderTypes comes with the filters). */
enum InterMethod {};

bool resize(const Mat &src, Mat &dst, Size dst_size, double x_scale = 0, double y_scale = 0,
            InterMethod inter_method = kInterLinear);
bool remap(const Mat &src, Mat &dst, const Mat &map1, const Mat &map2, InterMethod interpolation = kInterLinear,
           BorderTypes borderMode = kBorderConstant, const Scalar &borderValue = Scalar());
bool warp_affine(const Mat &src, Mat &dst, const Mat &trans_matrix, Size dst_image_size,
                 InterMethod inter_method = kInterLinear, BorderTypes border_type = kBorderConstant,
                 const Scalar &border_value = Scalar());
bool warp_perspective(const Mat &src, Mat &dst, const Mat &trans_matrix, Size dst_image_size,
                      InterMethod inter_method = kInterLinear, BorderTypes border_type = kBorderConstant,
                      const Scalar &border_value = Scalar());
void copy_make_border(const Mat &src, Mat &dst, int top, int bottom, int left, int right, BorderTypes type,
                      const Scalar &value = Scalar());
void get_rect_sub_pix(const Mat &image, Size patch_size, Point2f center, Mat &patch, int patch_type = -1);

bool get_affine_mat(const std::vector<meridex::geometry::Point2f> &src_points,
                    const std::vector<meridex::geometry::Point2f> &dst_points, Mat &trans_matrix);
bool get_affine_mat(const meridex::geometry::Point2f &src_pt, const meridex::geometry::Radian &src_radian,
                    const meridex::geometry::Point2f &dst_pt, const meridex::geometry::Radian &dst_radian,
                    Mat &trans_matrix);
bool get_perspective_mat(const std::vector<meridex::geometry::Point2f> &src_points,
                         const std::vector<meridex::geometry::Point2f> &dst_points, Mat &trans_matrix);
Mat get_rotation_mat2d(const meridex::geometry::Point2f &center, const meridex::geometry::Radian &angle,
                       double scale);

bool get_affine_mat_3d(const Mat &src, const Mat &dst, Mat &affine_mat);
bool get_affine_mat_3d(const std::vector<Point3d> &src, const std::vector<Point3d> &dst, Mat &affine_mat);
bool get_affine_mat_3d(const Mat &src, const Mat &dst, Mat &affine_mat, double threshold, std::vector<bool> &mask,
                       int max_iter = 10);
bool get_affine_mat_3d(const std::vector<Point3d> &src, const std::vector<Point3d> &dst, Mat &affine_mat,
                       double threshold, std::vector<bool> &mask, int max_iter = 10);

}  // namespace ovix

%typemap(check) ovix::Mat const &, ovix::Mat &;

#endif
