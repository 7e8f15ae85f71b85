/* The geometry library's measures as module functions: distance, area, perimeter, length,
 * centre and centroid, envelopes, validity and shape tests, azimuth and vector products,
 * minimum-area rectangles, interpolation along a line string and the Frechet distance; then the
 * vision library's geometry operations: fitting, region shape features, sorting, distortion,
 * connected contours, outlines, densified rings, clipped lines, arc intersections and inner
 * rectangles.
 *
 * As in the class interfaces, SWIG sees a declaration list here, not the library headers: the
 * order of each overload family is the order the dispatcher tries it and the order of the
 * prototype lines in its no-match message, and the parameter spelling is what those lines show.
 * The regular families are written as tables, one row per overload.  The real declarations reach
 * the compiler through the umbrella header.
 *
 * Help texts: geometry/measures_help.tsv, through the generated geometry/measures_help.i. */

#ifndef PYOVIX_GEOMETRY_MEASURES_I
#define PYOVIX_GEOMETRY_MEASURES_I

%include "frame.i"
%include "geometry/sequences.i"
%include "geometry/measures_help.i"
%include "core/types.i"
%include "imgproc/warp.i"

%{
#include "meridex/geometry.h"
#include "ovix/shape/geometry_ops.h"
%}

/* -------------------------------------------------------------------------------------------
 * Table helpers.
 * ------------------------------------------------------------------------------------------- */
%define %measure_distance(A, B)
float distance(A const &, B const &);
%enddef

/* A against the seven shapes of one precision, in the order every such row keeps. */
%define %measure_distance_seven(A, F)
%measure_distance(A, Point##F)
%measure_distance(A, LineString##F)
%measure_distance(A, Ring##F)
%measure_distance(A, Polygon##F)
%measure_distance(A, Rect##F)
%measure_distance(A, RotateRect##F)
%measure_distance(A, Circle##F)
%enddef

/* A against the six shapes without circles, then the segment and the multi-polygon. */
%define %measure_distance_linear_eight(A, F)
%measure_distance(A, Point##F)
%measure_distance(A, LineString##F)
%measure_distance(A, Ring##F)
%measure_distance(A, Polygon##F)
%measure_distance(A, Rect##F)
%measure_distance(A, RotateRect##F)
%measure_distance(A, Segment##F)
%measure_distance(A, MultiPolygon##F)
%enddef

/* One-argument families: the function of each class, by const reference. */
%define %measure_unary(RESULT, NAME, T)
RESULT NAME(T const &);
%enddef

namespace meridex {
namespace geometry {

/* -------------------------------------------------------------------------------------------
 * distance: 152 ordered pairs.  Floats and integers never mix; circles pair within their
 * precision only, segments, lines and multi-polygons come after the shape rows.
 * ------------------------------------------------------------------------------------------- */
%measure_distance_seven(Point2f, 2f)
%measure_distance_seven(Point2i, 2i)
%measure_distance_seven(LineString2f, 2f)
%measure_distance_seven(LineString2i, 2i)
%measure_distance_seven(Ring2f, 2f)
%measure_distance_seven(Ring2i, 2i)
%measure_distance_seven(Polygon2f, 2f)
%measure_distance_seven(Polygon2i, 2i)
%measure_distance_seven(Rect2f, 2f)
%measure_distance_seven(Rect2i, 2i)
%measure_distance_seven(RotateRect2f, 2f)
%measure_distance_seven(RotateRect2i, 2i)
%measure_distance_seven(Circle2f, 2f)
%measure_distance_seven(Circle2i, 2i)
%measure_distance_linear_eight(MultiPolygon2f, 2f)
%measure_distance_linear_eight(Segment2f, 2f)
%measure_distance(Point2f, Segment2f)
%measure_distance(LineString2f, Segment2f)
%measure_distance(Ring2f, Segment2f)
%measure_distance(Polygon2f, Segment2f)
%measure_distance(Rect2f, Segment2f)
%measure_distance(RotateRect2f, Segment2f)
%measure_distance_linear_eight(Segment2i, 2i)
%measure_distance(Point2i, Segment2i)
%measure_distance(LineString2i, Segment2i)
%measure_distance(Ring2i, Segment2i)
%measure_distance(Polygon2i, Segment2i)
%measure_distance(Rect2i, Segment2i)
%measure_distance(RotateRect2i, Segment2i)
%measure_distance(MultiPolygon2i, Segment2i)
%measure_distance(Line2f, Point2f)
%measure_distance(Line2f, LineString2f)
%measure_distance(Line2f, Ring2f)
%measure_distance(Line2f, Polygon2f)
%measure_distance(Line2f, Rect2f)
%measure_distance(Line2f, RotateRect2f)
%measure_distance(Line2f, Segment2f)
%measure_distance(Line2f, Line2f)
%measure_distance(Line2f, MultiPolygon2f)
%measure_distance(Point2f, Line2f)
%measure_distance(LineString2f, Line2f)
%measure_distance(Ring2f, Line2f)
%measure_distance(Polygon2f, Line2f)
%measure_distance(Rect2f, Line2f)
%measure_distance(RotateRect2f, Line2f)
%measure_distance(Segment2f, Line2f)
%measure_distance(MultiPolygon2f, Line2f)

/* -------------------------------------------------------------------------------------------
 * area, perimeter, length.  The integer box answers an unsigned count, which reaches Python
 * as a non-negative int.
 * ------------------------------------------------------------------------------------------- */
%measure_unary(float, area, Ring2f)
%measure_unary(float, area, Polygon2f)
%measure_unary(float, area, Rect2f)
%measure_unary(float, area, RotateRect2f)
%measure_unary(float, area, Ellipse2f)
%measure_unary(float, area, Circle2f)
%measure_unary(float, area, MultiPolygon2f)
%measure_unary(float, area, Ring2i)
%measure_unary(float, area, Polygon2i)
%measure_unary(float, area, RotateRect2i)
%measure_unary(float, area, Circle2i)
%measure_unary(float, area, MultiPolygon2i)
%measure_unary(unsigned int, area, Rect2i)

%measure_unary(float, perimeter, Ring2f)
%measure_unary(float, perimeter, Polygon2f)
%measure_unary(float, perimeter, Rect2f)
%measure_unary(float, perimeter, RotateRect2f)
%measure_unary(float, perimeter, Circle2f)
%measure_unary(float, perimeter, Ring2i)
%measure_unary(float, perimeter, Polygon2i)
%measure_unary(float, perimeter, RotateRect2i)
%measure_unary(float, perimeter, Circle2i)
%measure_unary(float, perimeter, MultiPolygon2f)
%measure_unary(unsigned int, perimeter, Rect2i)

%measure_unary(float, length, LineString2f)
%measure_unary(float, length, LineString2i)
%measure_unary(float, length, Vector2f)
%measure_unary(float, length, Vector2i)

/* -------------------------------------------------------------------------------------------
 * center, centroid: a new point; only the integer circle keeps integer coordinates.
 * ------------------------------------------------------------------------------------------- */
%define %measure_point_family(NAME)
%measure_unary(Point2f, NAME, Ring2f)
%measure_unary(Point2f, NAME, Polygon2f)
%measure_unary(Point2f, NAME, Rect2f)
%measure_unary(Point2f, NAME, RotateRect2f)
%measure_unary(Point2f, NAME, Ellipse2f)
%measure_unary(Point2f, NAME, Circle2f)
%measure_unary(Point2f, NAME, Ring2i)
%measure_unary(Point2f, NAME, Polygon2i)
%measure_unary(Point2f, NAME, Rect2i)
%measure_unary(Point2f, NAME, RotateRect2i)
%measure_unary(Point2f, NAME, MultiPolygon2f)
%measure_unary(Point2f, NAME, MultiPolygon2i)
%measure_unary(Point2i, NAME, Circle2i)
%enddef
%measure_point_family(center)
%measure_point_family(centroid)

/* -------------------------------------------------------------------------------------------
 * envelope (into a caller's box) and return_envelope (a new box), one row per shape.
 * ------------------------------------------------------------------------------------------- */
%define %measure_envelope(SHAPE, BOX)
void envelope(SHAPE const &, BOX &);
%enddef
%measure_envelope(LineString2f, Rect2f)
%measure_envelope(Ring2f, Rect2f)
%measure_envelope(Polygon2f, Rect2f)
%measure_envelope(RotateRect2f, Rect2f)
%measure_envelope(Ellipse2f, Rect2f)
%measure_envelope(LineString2i, Rect2i)
%measure_envelope(Ring2i, Rect2i)
%measure_envelope(Polygon2i, Rect2i)
%measure_envelope(RotateRect2i, Rect2i)
%measure_envelope(MultiPolygon2f, Rect2f)
%measure_envelope(MultiPolygon2i, Rect2i)

%measure_unary(Rect2f, return_envelope, LineString2f)
%measure_unary(Rect2f, return_envelope, Ring2f)
%measure_unary(Rect2f, return_envelope, Polygon2f)
%measure_unary(Rect2f, return_envelope, RotateRect2f)
%measure_unary(Rect2f, return_envelope, Ellipse2f)
%measure_unary(Rect2i, return_envelope, LineString2i)
%measure_unary(Rect2i, return_envelope, Ring2i)
%measure_unary(Rect2i, return_envelope, Polygon2i)
%measure_unary(Rect2i, return_envelope, RotateRect2i)
%measure_unary(Rect2f, return_envelope, MultiPolygon2f)
%measure_unary(Rect2i, return_envelope, MultiPolygon2i)

/* -------------------------------------------------------------------------------------------
 * Validity and shape tests.  The return_ forms answer failure flags as a plain int (the flag
 * enumeration's values are registered as module constants; SWIG needs no enumeration type to
 * hand them over).
 * ------------------------------------------------------------------------------------------- */
%measure_unary(bool, is_empty, LineString2f)
%measure_unary(bool, is_empty, Ring2f)
%measure_unary(bool, is_empty, Polygon2f)
%measure_unary(bool, is_empty, MultiPoint2f)
%measure_unary(bool, is_empty, MultiPolygon2f)
%measure_unary(bool, is_empty, LineString2i)
%measure_unary(bool, is_empty, Ring2i)
%measure_unary(bool, is_empty, Polygon2i)
%measure_unary(bool, is_empty, MultiPoint2i)
%measure_unary(bool, is_empty, MultiPolygon2i)

%measure_unary(bool, is_rect, Ring2f)
%measure_unary(bool, is_rect, Ring2i)
%measure_unary(bool, is_axial_rect, Ring2f)
%measure_unary(bool, is_axial_rect, Ring2i)
%measure_unary(bool, is_rotate_rect, Ring2f)
%measure_unary(bool, is_rotate_rect, Ring2i)

%define %measure_test_floats_first(RESULT, NAME)
%measure_unary(RESULT, NAME, LineString2f)
%measure_unary(RESULT, NAME, Ring2f)
%measure_unary(RESULT, NAME, Polygon2f)
%measure_unary(RESULT, NAME, LineString2i)
%measure_unary(RESULT, NAME, Ring2i)
%measure_unary(RESULT, NAME, Polygon2i)
%enddef
%define %measure_test_twins(RESULT, NAME)
%measure_unary(RESULT, NAME, LineString2f)
%measure_unary(RESULT, NAME, LineString2i)
%measure_unary(RESULT, NAME, Ring2f)
%measure_unary(RESULT, NAME, Ring2i)
%measure_unary(RESULT, NAME, Polygon2f)
%measure_unary(RESULT, NAME, Polygon2i)
%enddef
%measure_test_floats_first(bool, is_simple)
%measure_test_twins(int, return_is_simple)
%measure_test_floats_first(bool, is_valid)
%measure_test_twins(int, return_is_valid)

/* -------------------------------------------------------------------------------------------
 * Azimuth and products.
 * ------------------------------------------------------------------------------------------- */
Radian azimuth(Point2f const &, Point2f const &);
Radian azimuth(Point2i const &, Point2i const &);
Radian azimuth(Vector2f const &, Vector2f const &);
Radian azimuth(Vector2i const &, Vector2i const &);
Radian azimuth(Vector2f const &);
Radian azimuth(Vector2i const &);

float dot_product(Point2f const &, Point2f const &);
int dot_product(Point2i const &, Point2i const &);
float dot_product(Vector2f const &, Vector2f const &);
int dot_product(Vector2i const &, Vector2i const &);

float cross_product(Point2f const &, Point2f const &);
int cross_product(Point2i const &, Point2i const &);

Point2f vertical(Point2f const &, Line2f const &);
Point2f vertical(Line2f const &, Point2f const &);

/* -------------------------------------------------------------------------------------------
 * Minimum-area rectangles, interpolation, Frechet distance.
 * ------------------------------------------------------------------------------------------- */
void min_area_rect(Ring2f const &, RotateRect2f &);
void min_area_rect(Polygon2f const &, RotateRect2f &);
void min_area_rect(Ellipse2f const &, RotateRect2f &);
void min_area_rect(MultiPolygon2f const &, RotateRect2f &);

RotateRect2f return_min_area_rect(Ring2f const &);
RotateRect2f return_min_area_rect(Polygon2f const &);
RotateRect2f return_min_area_rect(Ellipse2f const &);
RotateRect2f return_min_area_rect(MultiPolygon2f const &);

void line_interpolate(LineString2f const &, float const &, Point2f &);
void line_interpolate(LineString2i const &, float const &, Point2i &);
void line_interpolate(LineString2f const &, float const &, MultiPoint2f &);
void line_interpolate(LineString2i const &, float const &, MultiPoint2i &);

float discrete_frechet_distance(LineString2f const &, LineString2f const &);
float discrete_frechet_distance(LineString2i const &, LineString2i const &);

}  // namespace geometry
}  // namespace meridex

/* -------------------------------------------------------------------------------------------
 * The vision library's geometry operations.  Its enumerations pass as plain ints, unchecked
 * against the enumerators (DistortionTypes comes with the warps).
 * ------------------------------------------------------------------------------------------- */
%frame_sequence(Rect2iVec, std::vector<meridex::geometry::Rect2i>)

namespace ovix {

enum FitMode {};
enum MultipolygonSortFeat {};

/* Fitting: one overload per argument count, longest first. */
bool fit_line(meridex::geometry::MultiPoint2f const &, meridex::geometry::Line2f &, ovix::FitMode, double);
bool fit_line(meridex::geometry::MultiPoint2f const &, meridex::geometry::Line2f &, ovix::FitMode);
bool fit_line(meridex::geometry::MultiPoint2f const &, meridex::geometry::Line2f &);
bool fit_line(meridex::geometry::MultiPoint2f const &, meridex::geometry::Point2f &, meridex::geometry::Vector2f &, ovix::FitMode, double);
bool fit_line(meridex::geometry::MultiPoint2f const &, meridex::geometry::Point2f &, meridex::geometry::Vector2f &, ovix::FitMode);
bool fit_line(meridex::geometry::MultiPoint2f const &, meridex::geometry::Point2f &, meridex::geometry::Vector2f &);

bool fit_circle(meridex::geometry::MultiPoint2f const &, meridex::geometry::Circle2f &, ovix::FitMode, double);
bool fit_circle(meridex::geometry::MultiPoint2f const &, meridex::geometry::Circle2f &, ovix::FitMode);
bool fit_circle(meridex::geometry::MultiPoint2f const &, meridex::geometry::Circle2f &);
bool fit_circle(meridex::geometry::MultiPoint2f const &, meridex::geometry::Circle2f &, double, ovix::FitMode, double);
bool fit_circle(meridex::geometry::MultiPoint2f const &, meridex::geometry::Circle2f &, double, ovix::FitMode);
bool fit_circle(meridex::geometry::MultiPoint2f const &, meridex::geometry::Circle2f &, double);

bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Ellipse2f &, ovix::FitMode, double);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Ellipse2f &, ovix::FitMode);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Ellipse2f &);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::RotateRect2f &, ovix::FitMode, double);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::RotateRect2f &, ovix::FitMode);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::RotateRect2f &);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Ellipse2f &, bool, meridex::geometry::Radian const &);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Ellipse2f &, bool);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Point2f &, ovix::Size2f &, meridex::geometry::Radian &, ovix::FitMode, double);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Point2f &, ovix::Size2f &, meridex::geometry::Radian &, ovix::FitMode);
bool fit_ellipse(meridex::geometry::MultiPoint2f const &, meridex::geometry::Point2f &, ovix::Size2f &, meridex::geometry::Radian &);

/* Region shape features: any geometry reaches the library, which answers -1 or false for the
 * types it does not measure. */
double circularity(meridex::geometry::IGeometry const &);
double circularity_geom(meridex::geometry::IGeometry const &);
bool roundness(meridex::geometry::IGeometry const &, double &, double &, double &, double &);
double convexity(meridex::geometry::IGeometry const &);
double compactness(meridex::geometry::IGeometry const &);
bool orientation(meridex::geometry::IGeometry const &, meridex::geometry::Radian &);
double rectangularity(meridex::geometry::IGeometry const &);

/* Sorting and distortion. */
bool sort_geometry(meridex::geometry::MultiPolygon2f const &, meridex::geometry::MultiPolygon2f &, ovix::MultipolygonSortFeat, int, bool, bool, double);
bool sort_geometry(meridex::geometry::MultiPolygon2f const &, meridex::geometry::MultiPolygon2f &, ovix::MultipolygonSortFeat, int, bool, bool);
bool sort_geometry(meridex::geometry::MultiPolygon2f const &, meridex::geometry::MultiPolygon2f &, ovix::MultipolygonSortFeat, int, bool);
bool sort_geometry(meridex::geometry::MultiPolygon2f const &, meridex::geometry::MultiPolygon2f &, ovix::MultipolygonSortFeat, int);
bool sort_geometry(meridex::geometry::MultiPolygon2i const &, meridex::geometry::MultiPolygon2i &, ovix::MultipolygonSortFeat, int, bool, bool, double);
bool sort_geometry(meridex::geometry::MultiPolygon2i const &, meridex::geometry::MultiPolygon2i &, ovix::MultipolygonSortFeat, int, bool, bool);
bool sort_geometry(meridex::geometry::MultiPolygon2i const &, meridex::geometry::MultiPolygon2i &, ovix::MultipolygonSortFeat, int, bool);
bool sort_geometry(meridex::geometry::MultiPolygon2i const &, meridex::geometry::MultiPolygon2i &, ovix::MultipolygonSortFeat, int);
bool sort_geometry(meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f &, int, bool, bool, double);
bool sort_geometry(meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f &, int, bool, bool);
bool sort_geometry(meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f &, int, bool);
bool sort_geometry(meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f &, int);
bool sort_geometry(meridex::geometry::MultiPoint2i const &, meridex::geometry::MultiPoint2i &, int, bool, bool, double);
bool sort_geometry(meridex::geometry::MultiPoint2i const &, meridex::geometry::MultiPoint2i &, int, bool, bool);
bool sort_geometry(meridex::geometry::MultiPoint2i const &, meridex::geometry::MultiPoint2i &, int, bool);
bool sort_geometry(meridex::geometry::MultiPoint2i const &, meridex::geometry::MultiPoint2i &, int);

bool point_distortion(meridex::geometry::Point2f const &, meridex::geometry::Point2f &, meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f const &, ovix::DistortionTypes);
bool point_distortion(meridex::geometry::Point2f const &, meridex::geometry::Point2f &, meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f const &);
bool polygon_distortion(meridex::geometry::Polygon2f const &, meridex::geometry::Polygon2f &, meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f const &, ovix::DistortionTypes);
bool polygon_distortion(meridex::geometry::Polygon2f const &, meridex::geometry::Polygon2f &, meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f const &);
bool region_distortion(meridex::geometry::MultiPolygon2f const &, meridex::geometry::MultiPolygon2f &, meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f const &, ovix::DistortionTypes);
bool region_distortion(meridex::geometry::MultiPolygon2f const &, meridex::geometry::MultiPolygon2f &, meridex::geometry::MultiPoint2f const &, meridex::geometry::MultiPoint2f const &);

/* Connected contours: each input and output pair with its 4-, 3- and 2-argument forms. */
%define %measure_connected(IN, OUT)
void convert_to_connected(meridex::geometry::IN const &, meridex::geometry::OUT &, bool, int);
void convert_to_connected(meridex::geometry::IN const &, meridex::geometry::OUT &, bool);
void convert_to_connected(meridex::geometry::IN const &, meridex::geometry::OUT &);
%enddef
%measure_connected(MultiPolygon2i, MultiPolygon2i)
%measure_connected(MultiPolygon2f, MultiPolygon2i)
%measure_connected(Polygon2i, Polygon2i)
%measure_connected(Polygon2f, Polygon2i)
%measure_connected(Ring2f, Ring2i)
%measure_connected(Ring2i, Ring2i)

void convert_to_multipolygon(meridex::geometry::MultiPolygon2i &, meridex::geometry::Rect2f const &);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2i &, meridex::geometry::RotateRect2f const &);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2i &, meridex::geometry::Circle2f const &);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2i &, meridex::geometry::Ellipse2f const &);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f &, meridex::geometry::Rect2f const &, float);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f &, meridex::geometry::Rect2f const &);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f &, meridex::geometry::RotateRect2f const &, float);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f &, meridex::geometry::RotateRect2f const &);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f &, meridex::geometry::Circle2f const &, float);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f &, meridex::geometry::Ellipse2f const &, float);

/* Rings, lines, arcs, inner rectangles. */
meridex::geometry::Ring2f complement_ring(meridex::geometry::Ring2f const &, float);
meridex::geometry::Ring2f complement_ring(meridex::geometry::Ring2f const &);
meridex::geometry::Ring2i complement_ring(meridex::geometry::Ring2i const &, float);
meridex::geometry::Ring2i complement_ring(meridex::geometry::Ring2i const &);

bool clip_line_to_segment(meridex::geometry::Line2f const &, meridex::geometry::MultiPoint2f const &, meridex::geometry::Segment2f &);
/* The point sequence comes from a wrapped sequence object (Point2fVec or a class deriving from
 * it); a Python list of points is not converted. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::vector< meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > const & wrapped_points {
  $1 = SWIG_IsOK(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL)) ? 1 : 0;
}
%typemap(in, noblock=1) std::vector< meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > const & wrapped_points (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    SWIG_exception_fail(SWIG_ArgError(res), "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
  }
  if (!argp) {
    SWIG_exception_fail(SWIG_NullReferenceError, "invalid null reference " "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
  }
  $1 = reinterpret_cast< $ltype >(argp);
}
bool clip_line_to_segment(meridex::geometry::Line2f const &, std::vector< meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > const & wrapped_points, meridex::geometry::Segment2f &);

bool inter_between_arcs(meridex::geometry::IGeometry const &, meridex::geometry::IGeometry const &, meridex::geometry::MultiPoint2f &);

void max_area_inner_rect(meridex::geometry::Ring2i const &, meridex::geometry::Rect2i &);
void max_area_inner_rect(meridex::geometry::Polygon2i const &, meridex::geometry::Rect2i &);
void max_area_inner_rect(meridex::geometry::MultiPolygon2i const &, std::vector< meridex::geometry::Rect2i,std::allocator< meridex::geometry::Rect2i > > &);

}  // namespace ovix

#endif
