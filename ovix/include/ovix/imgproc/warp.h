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

#include "meridex/geometry/geometry_base.h"
#include "meridex/geometry/matrix.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "ovix/core/enums.h"
#include "ovix/core/mat.h"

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

// --- whole-image moves (affine warps with a constant border; quarter turns are exact) ---------

// dst(x, y) = src(x - dx, y - dy).  keep_src_size false: dst grows to (cols + ceil|dx|) x
// (rows + ceil|dy|) and holds the whole moved image (its corner at (max(dx, 0), max(dy, 0))).
bool translate(const Mat& src, Mat& dst, double dx, double dy, InterMethod inter_method = kInterLinear,
               bool keep_src_size = true, const Scalar& border_val = Scalar());
// Turns the image clockwise on screen (x right, y down) by angle about its centre, which lands on
// dst's centre; keep_src_size false: dst is the turned image's bounding box.  Corners read 0.
bool rotate(const Mat& src, Mat& dst, const meridex::geometry::Radian& angle, InterMethod inter_method = kInterLinear,
            bool keep_src_size = true);
// kShearHorizontal: x' = x + tan(angle) * y; kShearVertical: y' = y + tan(angle) * x; the origin
// is the top-left pixel.  angle must lie in (-pi/2, pi/2); an empty dsize means src's size.
bool shear(const Mat& src, Mat& dst, Size dsize, ShearMode shear_mode, const meridex::geometry::Radian& angle,
           InterMethod inter_method = kInterLinear);
// Quarter and half turns, clockwise: pixels are moved, never interpolated.
bool vertical_rotate(const Mat& src, Mat& dst, VerticalRotateFlags flag);

// --- circle spread (the polar sampling of engine/sampler/polar.h) --------------------------

// Unwraps the annular sector (centre, radii r_start..r_end, angles start_angle..start_angle +
// span_angle) into dst: row v holds the radius r_start + (r_end - r_start) (v + 0.5) / rows,
// column u the angle start + span (u + 0.5) / cols; a positive span turns clockwise on screen.
// An empty dsize gives ceil(|span| max(r_start, r_end)) x ceil(|r_end - r_start|).  Radii must
// not be negative or equal and the span not zero.  Either warp writes at most 2^28 pixels (a
// larger output raises ArgumentsError) and polls the interrupt hook as it goes.
bool warp_circle_spread(const Mat& src, Mat& dst, const meridex::geometry::Point2f& center, double r_start,
                        double r_end, const meridex::geometry::Radian& start_angle,
                        const meridex::geometry::Radian& span_angle, Size dsize,
                        InterMethod inter_method = kInterLinear, BorderTypes border_mode = kBorderConstant,
                        const Scalar& border_value = Scalar());
// The inverse: a cart_size image from a polar image laid out as above.  Points outside the
// sector read the border; a span of one full turn joins the last column to the first.
bool warp_circle_spread_inv(const Mat& src, Mat& dst, const Size& cart_size, const meridex::geometry::Point2f& center,
                            double r_start, double r_end, const meridex::geometry::Radian& start_angle,
                            const meridex::geometry::Radian& span_angle, InterMethod inter_method = kInterLinear,
                            BorderTypes border_mode = kBorderConstant, const Scalar& border_value = Scalar());

// --- cropping ------------------------------------------------------------------------------------

// Cuts out the pixels whose centres lie in roi (Rect2f, RotateRect2f, Circle2f, Ellipse2f or
// MultiPolygon2f; other kinds answer false, as does a region missing the image).  affine_mat
// receives the 2x3 OV_64FC1 matrix taking source coordinates to cropped_img coordinates.
//  - keep_size: cropped_img is src with the region cut out (its pixels 0); with invert, everything
//    outside the region is cut away instead.  straight and fill_up_border are then ignored.
//  - otherwise cropped_img is the region's bounding box, pixels outside the region 0; the box is
//    cut to the image unless fill_up_border, which keeps it whole with zeros outside the image.
//  - straight (RotateRect2f only): the rectangle turned upright, round(width) x round(height),
//    sampled bilinearly at the pixel centres (the rectangle's centre on the crop's centre, its
//    corner on the outer corner of pixel (0, 0)), zeros outside the image (fill_up_border has no
//    further effect).
bool crop_roi(const Mat& img, const meridex::geometry::IGeometry& roi, Mat& cropped_img, Mat& affine_mat,
              bool invert = false, bool keep_size = false, bool straight = false, bool fill_up_border = false);

// --- distortion grids ----------------------------------------------------------------------------

// A (grid_count + 1) x (grid_count + 1) lattice over the pixel centres of an img_size image,
// row-major from the top-left corner, into src_pts, and the same lattice randomly displaced
// into dst_pts (both replaced).  kDistortionGrid moves each node on its own (border nodes along
// their edge, corners not at all); kDistortionStretch moves whole lattice columns and rows, a
// separable stretch.  Every node moves by at most 0.12 * dist_magnitude cells per axis, so no
// cell folds; dist_magnitude is clamped to [0, 2], and a negative one means min(2, 5 / grid_count).
// The same seed gives the same points.  False for a grid_count below 1 or cells under 2 pixels.
bool get_distortion_grids(const Size& img_size, meridex::geometry::MultiPoint2f& src_pts,
                          meridex::geometry::MultiPoint2f& dst_pts, float dist_magnitude = -1.0f,
                          unsigned int rand_seed = 1, int grid_count = 5, DistortionTypes type = kDistortionGrid);
// Maps points through the distortion that takes the lattice src_pts onto dst_pts: piecewise
// affine over the lattice cells, each split along its top-left to bottom-right diagonal (for a
// kDistortionStretch pair that is the separable stretch).  Points outside the lattice follow the
// nearest cell.  src_pts must be a (n + 1)^2 lattice with increasing columns and rows, dst_pts as
// many points, and no displaced cell folded; otherwise false with out untouched.  out may be in.
bool distort_points(const std::vector<meridex::geometry::Point2f>& in, std::vector<meridex::geometry::Point2f>& out,
                    const meridex::geometry::MultiPoint2f& src_pts, const meridex::geometry::MultiPoint2f& dst_pts,
                    DistortionTypes type = kDistortionGrid);
// Distorts an image by the same mapping: the pixel at distort_points(p) of dst is sampled
// bilinearly at p of src.  src: 8UC1, 8UC3 or 16UC1; dst gets src's size and type; pixels no
// cell covers are 0.  False for point sets distort_points refuses.
bool image_distortion(const Mat& src, Mat& dst, const meridex::geometry::MultiPoint2f& src_pts,
                      const meridex::geometry::MultiPoint2f& dst_pts, DistortionTypes type = kDistortionGrid);

// --- transform matrices and point transforms -----------------------------------------------------

// res_mat = the 3x3 (keep_last_row) or 2x3 OV_64FC1 copy of matrix3f.
bool geometry_matrix3f_to_mat(const meridex::geometry::Matrix3f& matrix3f, Mat& res_mat, bool keep_last_row = true);
// matrix3f = mat, a one-channel 3x3 or 2x3 (third row 0 0 1) matrix of 32F or 64F; false for
// other matrices or values no float holds, matrix3f then untouched.
bool mat_to_geometry_matrix3f(const Mat& mat, meridex::geometry::Matrix3f& matrix3f);
// dst(x, y) = m * src(x, y) (m M x N) or m * (src(x, y), 1) (m M x (N + 1)) for N = 1..4 source
// channels and M = 1..4; dst has src's size and depth and M channels.  Throws on bad shapes.
void transform(const Mat& src, Mat& dst, const Mat& m);
// (x', y'[, z'], w') = m * (x, y[, z], 1), dst = (x' / w, ...) with w = w' or infinity where
// w' = 0; src 2- or 3-channel 32F or 64F, m 3x3 or 4x4.  Throws on bad shapes.
void perspective_transform(const Mat& src, Mat& dst, const Mat& m);

// --- 2-D poses: 2x3 OV_64FC1 matrices ------------------------------------------------------------
// A transform T added to pose P gives T * P (in the world frame); a _local form gives P * T (in
// the pose's own frame, about its origin).  False for an input that is no 2x3 OV_64FC1 matrix or a
// result that is not finite, res then untouched.  res may be the same matrix as an input.

// res = left * right.
bool pose2d_compose(const Mat& left, const Mat& right, Mat& res);
// res = src^-1; false when src is singular.
bool pose2d_invert(const Mat& src, Mat& res);
// The reflection about the line through p1 and p2 (false when they coincide).
bool pose2d_reflect(const Mat& src, const meridex::geometry::Point2f& p1, const meridex::geometry::Point2f& p2,
                    Mat& res);
// The reflection about the line through the origin and p (false for p = 0).
bool pose2d_reflect_local(const Mat& src, const meridex::geometry::Point2f& p, Mat& res);
// The rotation by angle about center: (x, y) -> (x cos - y sin, x sin + y cos) relative to it.
bool pose2d_rotate(const Mat& src, const meridex::geometry::Point2f& center, const meridex::geometry::Radian& angle,
                   Mat& res);
bool pose2d_rotate_local(const Mat& src, const meridex::geometry::Radian& angle, Mat& res);
// The scaling by sx along x and sy along y about center.
bool pose2d_scale(const Mat& src, const meridex::geometry::Point2f& center, double sx, double sy, Mat& res);
bool pose2d_scale_local(const Mat& src, double sx, double sy, Mat& res);
// The slant x' = x + tan(angle_x) y, y' = y + tan(angle_y) x about center.
bool pose2d_slant(const Mat& src, const meridex::geometry::Point2f& center, const meridex::geometry::Radian& angle_x,
                  const meridex::geometry::Radian& angle_y, Mat& res);
bool pose2d_slant_local(const Mat& src, const meridex::geometry::Radian& angle_x,
                        const meridex::geometry::Radian& angle_y, Mat& res);
// The translation by (tx, ty).
bool pose2d_translate(const Mat& src, double tx, double ty, Mat& res);
bool pose2d_translate_local(const Mat& src, double tx, double ty, Mat& res);

}  // namespace ovix
