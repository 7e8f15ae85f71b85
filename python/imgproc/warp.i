/* Geometric transforms: resizing, remapping, affine, perspective and polar warps, whole-image
 * moves, cropping, borders, sub-pixel patches, distortion grids, the builders of transform
 * matrices, point transforms and the 2-D pose algebra.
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
%include "geometry/sequences.i"
%include "imgproc/filter.i"
%include "imgproc/warp_help.i"

%{
#include "ovix/imgproc.h"
%}

/* The point sets of the 3-D affine fit (its inlier mask is a BoolVec of core/array.i). */
%frame_sequence(OvPoint3dVec, std::vector<ovix::Point3d>)

/* Declared in full by geometry/transforms.i, which registers later; references need the name only. */
namespace meridex {
namespace geometry {
class Matrix3f;
}
}

namespace ovix {

/* Passed on as ints, unchecked against the enumerators (BorderTypes comes with the filters). */
enum InterMethod {};
enum ShearMode {};
enum VerticalRotateFlags {};
enum DistortionTypes {};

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

bool translate(const Mat &src, Mat &dst, double dx, double dy, InterMethod inter_method = kInterLinear,
               bool keep_src_size = true, const Scalar &border_val = Scalar());
bool rotate(const Mat &src, Mat &dst, const meridex::geometry::Radian &angle, InterMethod inter_method = kInterLinear,
            bool keep_src_size = true);
bool shear(const Mat &src, Mat &dst, Size dsize, ShearMode shear_mode, const meridex::geometry::Radian &angle,
           InterMethod inter_method = kInterLinear);
bool vertical_rotate(const Mat &src, Mat &dst, VerticalRotateFlags flag);

bool warp_circle_spread(const Mat &src, Mat &dst, const meridex::geometry::Point2f &center, double r_start,
                        double r_end, const meridex::geometry::Radian &start_angle,
                        const meridex::geometry::Radian &span_angle, Size dsize,
                        InterMethod inter_method = kInterLinear, BorderTypes border_mode = kBorderConstant,
                        const Scalar &border_value = Scalar());
bool warp_circle_spread_inv(const Mat &src, Mat &dst, const Size &cart_size, const meridex::geometry::Point2f &center,
                            double r_start, double r_end, const meridex::geometry::Radian &start_angle,
                            const meridex::geometry::Radian &span_angle, InterMethod inter_method = kInterLinear,
                            BorderTypes border_mode = kBorderConstant, const Scalar &border_value = Scalar());

bool crop_roi(const Mat &img, const meridex::geometry::IGeometry &roi, Mat &cropped_img, Mat &affine_mat,
              bool invert = false, bool keep_size = false, bool straight = false, bool fill_up_border = false);

bool get_distortion_grids(const Size &img_size, meridex::geometry::MultiPoint2f &src_pts,
                          meridex::geometry::MultiPoint2f &dst_pts, float dist_magnitude = -1.0f,
                          unsigned int rand_seed = 1, int grid_count = 5, DistortionTypes type = kDistortionGrid);
bool image_distortion(const Mat &src, Mat &dst, const meridex::geometry::MultiPoint2f &src_pts,
                      const meridex::geometry::MultiPoint2f &dst_pts, DistortionTypes type = kDistortionGrid);

bool geometry_matrix3f_to_mat(const meridex::geometry::Matrix3f &matrix3f, Mat &res_mat, bool keep_last_row = true);
bool mat_to_geometry_matrix3f(const Mat &mat, meridex::geometry::Matrix3f &matrix3f);
void transform(const Mat &src, Mat &dst, const Mat &m);
void perspective_transform(const Mat &src, Mat &dst, const Mat &m);

bool pose2d_compose(const Mat &left, const Mat &right, Mat &res);
bool pose2d_invert(const Mat &src, Mat &res);
bool pose2d_reflect(const Mat &src, const meridex::geometry::Point2f &p1, const meridex::geometry::Point2f &p2,
                    Mat &res);
bool pose2d_reflect_local(const Mat &src, const meridex::geometry::Point2f &p, Mat &res);
bool pose2d_rotate(const Mat &src, const meridex::geometry::Point2f &center, const meridex::geometry::Radian &angle,
                   Mat &res);
bool pose2d_rotate_local(const Mat &src, const meridex::geometry::Radian &angle, Mat &res);
bool pose2d_scale(const Mat &src, const meridex::geometry::Point2f &center, double sx, double sy, Mat &res);
bool pose2d_scale_local(const Mat &src, double sx, double sy, Mat &res);
bool pose2d_slant(const Mat &src, const meridex::geometry::Point2f &center, const meridex::geometry::Radian &angle_x,
                  const meridex::geometry::Radian &angle_y, Mat &res);
bool pose2d_slant_local(const Mat &src, const meridex::geometry::Radian &angle_x,
                        const meridex::geometry::Radian &angle_y, Mat &res);
bool pose2d_translate(const Mat &src, double tx, double ty, Mat &res);
bool pose2d_translate_local(const Mat &src, double tx, double ty, Mat &res);

}  // namespace ovix

#endif
