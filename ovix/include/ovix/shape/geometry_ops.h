#pragma once
// Planar geometry operations of the vision library: fitting lines, circles and ellipses to
// points, shape features of regions, sorting and distorting geometries, connecting contours,
// outlines of shapes, densified rings, clipped lines, arc intersections and inner rectangles.

#include <vector>

#include "meridex/geometry/geometry_base.h"
#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/types.h"
#include "ovix/shape/shape.h"

namespace ovix {

// --- fitting ----------------------------------------------------------------------------------
//
// kLeastSquare minimises the sum of squared geometric (line, circle) or algebraic (ellipse)
// distances.  kHuber and kTukey refit by iteratively reweighted least squares: each pass weighs
// the points by their residual r against the threshold t = clip_factor * s, s the robust scale
// 1.4826 * median |r| of the previous fit; Huber weighs min(1, t / |r|), Tukey (1 - (r / t)^2)^2
// inside t and 0 outside.  The answer is false, with the outputs untouched, for too few points
// (2 for a line, 3 for a circle, 5 for an ellipse), degenerate point sets (all on one point, all
// on one line for a circle or an ellipse), non-finite points, a mode other than the three, a
// clip_factor not above 0 in a robust mode, or a conic that is no ellipse.

bool fit_line(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::Line2f& res,
              FitMode fit_mode = kLeastSquare, double clip_factor = 1.0);
// point: the weighted centroid of the points; direction: unit vector along the line, pointing
// from the first point's foot towards the last point's foot (along +x when they coincide).
bool fit_line(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::Point2f& point,
              meridex::geometry::Vector2f& direction, FitMode fit_mode = kLeastSquare, double clip_factor = 1.0);

// An algebraic fit (Kasa) started, refined by Gauss-Newton on the geometric distances.
bool fit_circle(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::Circle2f& res,
                FitMode fit_mode = kLeastSquare, double clip_factor = 1.0);
// radius > 0: the radius is known and kept, only the centre is fitted; otherwise as above.
bool fit_circle(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::Circle2f& res, double radius,
                FitMode fit_mode = kLeastSquare, double clip_factor = 1.0);

// The direct ellipse-specific algebraic fit (Fitzgibbon, in the numerically stable partition of
// Halir and Flusser) on centred and scaled coordinates.  Ellipse2f: axis.w the major semi-axis,
// axis.h the minor one, radian the direction of the major axis in (-pi/2, pi/2].
bool fit_ellipse(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::Ellipse2f& res,
                 FitMode fit_mode = kLeastSquare, double clip_factor = 1.0);
// The same ellipse as a rotated rectangle: size the full axes (major, minor), radian as above.
bool fit_ellipse(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::RotateRect2f& res,
                 FitMode fit_mode = kLeastSquare, double clip_factor = 1.0);
// fixed_angle: the major axis is held at `angle` and only centre and semi-axes are fitted (an
// axis-parallel conic in the turned frame, least squares); otherwise the plain least-squares fit.
bool fit_ellipse(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::Ellipse2f& res, bool fixed_angle,
                 const meridex::geometry::Radian& angle = meridex::geometry::Radian(0.0f));
// center, size (the full axes, major then minor) and angle, as the rotated-rectangle form.
bool fit_ellipse(const meridex::geometry::MultiPoint2f& pts, meridex::geometry::Point2f& center, Size2f& size,
                 meridex::geometry::Radian& angle, FitMode fit_mode = kLeastSquare, double clip_factor = 1.0);

// --- shape features of regions ----------------------------------------------------------------
//
// Regions are Ring2f, Ring2i, Polygon2f and Polygon2i (holes taken away from the area); rings
// may be open or closed, of either orientation.  Other types, and regions without area, answer
// -1 (false for the two output forms, outputs untouched).

// min(1, F / (pi * max^2)), F the area, max the largest distance from the area's centroid to a vertex.
double circularity(const meridex::geometry::IGeometry& region);
double circularity_geom(const meridex::geometry::IGeometry& geom);
// Over the boundary densified to steps of at most one unit (every ring), p the area's centroid:
// distance = mean |p - p_i|, sigma = their standard deviation, round = 1 - sigma / distance,
// sides = 1.4111 * (distance / sigma)^0.4724 (infinite for sigma 0).
bool roundness(const meridex::geometry::IGeometry& region, double& distance, double& sigma, double& round,
               double& sides);
// F / F_hull, the area over the area of the outer ring's convex hull.
double convexity(const meridex::geometry::IGeometry& region);
// max(1, L^2 / (4 pi F)), L the length of every ring of the boundary.
double compactness(const meridex::geometry::IGeometry& region);
// The principal axis of the area's second moments, turned by pi when the vertex farthest from
// the centroid lies on its negative side; in [-pi, pi].
bool orientation(const meridex::geometry::IGeometry& region, meridex::geometry::Radian& res);
// 1 - |R xor Q| / |R| clamped to [0, 1], Q the rectangle with the region's area, centroid and
// second moments; -1 for unsupported types.
double rectangularity(const meridex::geometry::IGeometry& region);

// --- sorting and distortion -------------------------------------------------------------------
//
// axis 0 sorts by y (then x), axis 1 by x (then y); the sort is stable and reverse turns the
// final order round.  grid_sort splits the feature points into rows (axis 0) or columns (axis 1)
// of extent grid_size, each row sorted along the other axis.  False, res untouched, for an axis
// other than 0 and 1, an unknown feature, a feature point that is not finite, or grid mode with
// grid_size not above 0 or not finite.
// src and res may be one object.
bool sort_geometry(const meridex::geometry::MultiPolygon2f& src, meridex::geometry::MultiPolygon2f& res,
                   MultipolygonSortFeat feat_type, int axis, bool reverse = false, bool grid_sort = false,
                   double grid_size = 15.0);
bool sort_geometry(const meridex::geometry::MultiPolygon2i& src, meridex::geometry::MultiPolygon2i& res,
                   MultipolygonSortFeat feat_type, int axis, bool reverse = false, bool grid_sort = false,
                   double grid_size = 15.0);
bool sort_geometry(const meridex::geometry::MultiPoint2f& src, meridex::geometry::MultiPoint2f& res, int axis,
                   bool reverse = false, bool grid_sort = false, double grid_size = 15.0);
bool sort_geometry(const meridex::geometry::MultiPoint2i& src, meridex::geometry::MultiPoint2i& res, int axis,
                   bool reverse = false, bool grid_sort = false, double grid_size = 15.0);

// Every vertex goes through distort_points (the mapping of image_distortion); false, output
// untouched, when distort_points refuses the point sets.  Input and output may be one object.
bool point_distortion(const meridex::geometry::Point2f& input, meridex::geometry::Point2f& output,
                      const meridex::geometry::MultiPoint2f& src_pts, const meridex::geometry::MultiPoint2f& dst_pts,
                      DistortionTypes type = kDistortionGrid);
bool polygon_distortion(const meridex::geometry::Polygon2f& input, meridex::geometry::Polygon2f& output,
                        const meridex::geometry::MultiPoint2f& src_pts,
                        const meridex::geometry::MultiPoint2f& dst_pts, DistortionTypes type = kDistortionGrid);
bool region_distortion(const meridex::geometry::MultiPolygon2f& input, meridex::geometry::MultiPolygon2f& output,
                       const meridex::geometry::MultiPoint2f& src_pts,
                       const meridex::geometry::MultiPoint2f& dst_pts, DistortionTypes type = kDistortionGrid);

// --- contours and outlines --------------------------------------------------------------------
//
// Each ring's vertices rounded to pixels and joined by digital straight lines, 8-connected, or
// 4-connected with the x step taken first at a diagonal; repeated pixels dropped.  is_boundray:
// the ring is closed back to its first pixel (otherwise the open path of its vertices).  A ring
// without a vertex gives an empty ring.  Connectivity other than 4 or 8, or a float vertex that
// is not finite or rounds beyond the int range, raises ArgumentsError.
void convert_to_connected(const meridex::geometry::MultiPolygon2i& input, meridex::geometry::MultiPolygon2i& res,
                          bool is_boundray = true, int connectivity = 4);
void convert_to_connected(const meridex::geometry::MultiPolygon2f& input, meridex::geometry::MultiPolygon2i& res,
                          bool is_boundray = true, int connectivity = 4);
void convert_to_connected(const meridex::geometry::Polygon2i& input, meridex::geometry::Polygon2i& res,
                          bool is_boundray = true, int connectivity = 4);
void convert_to_connected(const meridex::geometry::Polygon2f& input, meridex::geometry::Polygon2i& res,
                          bool is_boundray = true, int connectivity = 4);
void convert_to_connected(const meridex::geometry::Ring2f& input, meridex::geometry::Ring2i& res,
                          bool is_boundray = true, int connectivity = 4);
void convert_to_connected(const meridex::geometry::Ring2i& input, meridex::geometry::Ring2i& res,
                          bool is_boundray = true, int connectivity = 4);

// The pixels of the region made from the shape (ovix/region/run_set.h: those whose point (x, y)
// lies in the shape, left and top edges in, right and bottom edges out) as a pixel-edge region,
// the form find_contours traces; empty when no pixel lies in it; the output is replaced.  More than 2^26 pixels in the shape's bounds raise ArgumentsError.
void convert_to_multipolygon(meridex::geometry::MultiPolygon2i& poly, const meridex::geometry::Rect2f& rect);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2i& poly, const meridex::geometry::RotateRect2f& rrect);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2i& poly, const meridex::geometry::Circle2f& circle);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2i& poly, const meridex::geometry::Ellipse2f& ellipse);
// The outline as one polygon (counter-clockwise in x-right, y-up terms, open ring) whose
// neighbouring points lie at most max_dist apart; the output is replaced.  max_dist not above
// 1e-5, not finite, or an outline of more than 16M points raises ArgumentsError.
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f& geom, const meridex::geometry::Rect2f& rect,
                             float max_dist = 1.0f);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f& geom, const meridex::geometry::RotateRect2f& rrect,
                             float max_dist = 1.0f);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f& geom, const meridex::geometry::Circle2f& circle,
                             float max_dist);
void convert_to_multipolygon(meridex::geometry::MultiPolygon2f& geom, const meridex::geometry::Ellipse2f& ellipse,
                             float max_dist);

// --- rings, lines, arcs, inner rectangles ----------------------------------------------------

// Points inserted evenly on every edge (the closing one of an open ring included) so that
// neighbours differ by at most max_dist in x and in y; integer rings round the inserted points.
// max_dist not above 1e-5, not finite, or a result of more than 16M points raises ArgumentsError.
meridex::geometry::Ring2f complement_ring(const meridex::geometry::Ring2f& r, float max_dist = 1.0f);
meridex::geometry::Ring2i complement_ring(const meridex::geometry::Ring2i& r, float max_dist = 1.0f);

// segment = the feet on the line of the two outermost points along it, ordered along the line's
// direction.  False, segment untouched, for fewer than two points, a degenerate line, or a
// segment shorter than FLT_EPSILON.
bool clip_line_to_segment(const meridex::geometry::Line2f& line, const meridex::geometry::MultiPoint2f& pts,
                          meridex::geometry::Segment2f& segment);
bool clip_line_to_segment(const meridex::geometry::Line2f& line, const std::vector<meridex::geometry::Point2f>& pts,
                          meridex::geometry::Segment2f& segment);

// Intersections of two circles or arcs (Circle2f, Circle2i, Arc2f; an arc runs counter-clockwise
// in angle from start_angle to end_angle).  intersect_pts is replaced by the crossing points, or,
// when the two lie on one circle and share a stretch of it, by the ends of each shared stretch
// (none for two whole circles); true exactly in that overlapping case.  Other types raise
// ArgumentsError.
bool inter_between_arcs(const meridex::geometry::IGeometry& arc1, const meridex::geometry::IGeometry& arc2,
                        meridex::geometry::MultiPoint2f& intersect_pts);

// The largest axis-parallel rectangle with integer corners inside the region (rings by the
// even-odd rule, so holes are avoided); the first in row-major order among equals, Rect2i() when
// none fits.  The multi-polygon form replaces max_rects by one rectangle per polygon.  A region
// whose bounding box holds more than 2^26 unit cells raises ArgumentsError.
void max_area_inner_rect(const meridex::geometry::Ring2i& ring, meridex::geometry::Rect2i& max_rect);
void max_area_inner_rect(const meridex::geometry::Polygon2i& polygon, meridex::geometry::Rect2i& max_rect);
void max_area_inner_rect(const meridex::geometry::MultiPolygon2i& polygons,
                         std::vector<meridex::geometry::Rect2i>& max_rects);

}  // namespace ovix
