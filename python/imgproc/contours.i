/* Contours and point sets, connected components, flood fill and interactive selection:
 * find_contours, approx_poly_dp, arc_length, bounding_rect, contour_area, min_enclosing_circle,
 * max_inscribed_circle, points_convex_hull, point_polygon_test, corner_sub_pix,
 * connected_components, connected_components_with_stats, flood_fill, magic_wand_select,
 * scribble_selection, and the hierarchy list class OvVec4iVec.
 *
 * Rules of this file beyond the frame's:
 * - a point list argument is a proxy of Point2iVec / Point2fVec or of a line string, multi-point
 *   or ring of the same coordinate type, read (or filled) in place; a Python list is refused;
 * - the elements of every image argument must lie in a live data block before the library reads
 *   or writes them.
 * The help texts come from imgproc/contours_help.tsv. */

#ifndef PYOVIX_IMGPROC_CONTOURS_I
#define PYOVIX_IMGPROC_CONTOURS_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "core/vec.i"
%include "core/array.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "draw/draw.i"
%include "imgproc/contours_help.i"
%include <std_vector.i>

%{
#include "ovix/imgproc.h"
%}

namespace ovix {
typedef Vec<int, 4> Vec4i;
}
%frame_sequence(OvVec4iVec, std::vector<ovix::Vec4i>)

/* Read-only point lists: their own proxies only (the sequences' cast lists bring the geometry
 * types), never a converted Python sequence. */
%define %contours_point_list(POINT, NAME)
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::vector<POINT> const &NAME {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}
%typemap(in, noblock=1) std::vector<POINT> const &NAME (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(freearg) std::vector<POINT> const &NAME "";
%enddef
%contours_point_list(meridex::geometry::Point2i, curve)
%contours_point_list(meridex::geometry::Point2i, fg_pts)
%contours_point_list(meridex::geometry::Point2i, bg_pts)
%contours_point_list(meridex::geometry::Point2f, points)

namespace ovix {

enum RetrievalModes {};
enum ContourApproximationModes {};
enum ConnectedComponentsAlgorithmsTypes {};
typedef OutputArray OutputArrayOfArrays;

void find_contours(const Mat &image, OutputArrayOfArrays contours, OutputArray hierarchy, RetrievalModes mode,
                   ContourApproximationModes method, Point offset = Point());
void find_contours(const Mat &image, std::vector<std::vector<meridex::geometry::Point2i> > &contours,
                   std::vector<Vec4i> &hierarchy, RetrievalModes mode, ContourApproximationModes method,
                   Point offset = Point());
void find_contours(const Mat &image, OutputArrayOfArrays contours, RetrievalModes mode,
                   ContourApproximationModes method, Point offset = Point());
void find_contours(const Mat &image, std::vector<std::vector<meridex::geometry::Point2i> > &contours,
                   RetrievalModes mode, ContourApproximationModes method, Point offset = Point());
void find_contours(const Mat &image, meridex::geometry::MultiPolygon2i &regions, bool external_only = false);

void approx_poly_dp(InputArray curve, OutputArray approx_curve, double epsilon, bool closed);
void approx_poly_dp(const std::vector<meridex::geometry::Point2i> &curve,
                    std::vector<meridex::geometry::Point2i> &approx_curve, double epsilon, bool closed);
double arc_length(InputArray curve, bool closed);
double arc_length(const std::vector<meridex::geometry::Point2i> &curve, bool closed);
Rect bounding_rect(InputArray array);
double contour_area(InputArray contour, bool oriented = false);
bool min_enclosing_circle(InputArray points, Point2f &center, float &radius);
bool min_enclosing_circle(const std::vector<meridex::geometry::Point2f> &points, meridex::geometry::Point2f &center,
                          float &radius);
bool min_enclosing_circle(const meridex::geometry::IGeometry &geometry, meridex::geometry::Circle2f &circle);
bool max_inscribed_circle(InputArray points, Point2f &center, float &radius);
bool max_inscribed_circle(const std::vector<meridex::geometry::Point2f> &points, meridex::geometry::Point2f &center,
                          float &radius);
bool max_inscribed_circle(const meridex::geometry::IGeometry &geometry, meridex::geometry::Circle2f &circle);
void points_convex_hull(InputArray points, OutputArray hull, bool clockwise = false, bool return_points = true);
double point_polygon_test(InputArray contour, Point2f pt, bool measure_dist);
void corner_sub_pix(const Mat &image, InputOutputArray corners, Size win_size, Size zero_zone, TermCriteria criteria);
void corner_sub_pix(const Mat &image, std::vector<meridex::geometry::Point2f> &corners, Size win_size, Size zero_zone,
                    TermCriteria criteria);

int connected_components(const Mat &image, Mat &labels, int connectivity, int ltype,
                         ConnectedComponentsAlgorithmsTypes ccltype);
int connected_components(const Mat &image, Mat &labels, int connectivity = 8, int ltype = 4);
int connected_components_with_stats(const Mat &image, Mat &labels, OutputArray stats, OutputArray centroids,
                                    int connectivity, int ltype, ConnectedComponentsAlgorithmsTypes ccltype);
int connected_components_with_stats(const Mat &image, Mat &labels, OutputArray stats, OutputArray centroids,
                                    int connectivity = 8, int ltype = 4);

int flood_fill(Mat &image, Mat &mask, Point seed_point, Scalar new_val, Rect *rect = 0, Scalar lo_diff = Scalar(),
               Scalar up_diff = Scalar(), int flags = 4);
int flood_fill(Mat &image, Point seed_point, Scalar new_val, Rect *rect = 0, Scalar lo_diff = Scalar(),
               Scalar up_diff = Scalar(), int flags = 4);
bool magic_wand_select(const Mat &image, const meridex::geometry::Point2i &seed_point, unsigned int torlerance,
                       Mat &res_mask);
bool magic_wand_select(const Mat &image, const meridex::geometry::Point2i &seed_point, unsigned int torlerance,
                       meridex::geometry::MultiPolygon2i &selected_region,
                       const meridex::geometry::MultiPolygon2i *roi = 0);
bool scribble_selection(const Mat &image, const std::vector<meridex::geometry::Point2i> &fg_pts,
                        const std::vector<meridex::geometry::Point2i> &bg_pts, Mat &res);
bool scribble_selection(const Mat &image, const std::vector<meridex::geometry::Point2i> &fg_pts,
                        const std::vector<meridex::geometry::Point2i> &bg_pts,
                        meridex::geometry::MultiPolygon2i &selected_region,
                        const meridex::geometry::MultiPolygon2i *roi = 0);

}  // namespace ovix

%clear std::vector<meridex::geometry::Point2i> const &curve;
%clear std::vector<meridex::geometry::Point2i> const &fg_pts;
%clear std::vector<meridex::geometry::Point2i> const &bg_pts;
%clear std::vector<meridex::geometry::Point2f> const &points;

#endif
