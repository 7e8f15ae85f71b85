#pragma once
// Overlay operations (intersection, difference, union, symmetric difference) on the library's
// geometry types. Every out-parameter form appends to its output and never clears it, except the
// intersection of two lines (overwrites or leaves the point) and the intersection of two integer
// multi-polygons (replaces the output). The output may be one of the inputs (or hold one): the
// result is computed first and appended afterwards, and a thrown exception leaves the output as
// it was.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// ---- intersection --------------------------------------------------------------------------

// Lines with circles, ellipses and lines: the library's own construction.
void intersection(const Circle2f& circle, const Line2f& line, MultiPoint2f& out);
void intersection(const Line2f& line, const Circle2f& circle, MultiPoint2f& out);
void intersection(const Ellipse2f& ellipse, const Line2f& line, MultiPoint2f& out);
void intersection(const Line2f& line, const Ellipse2f& ellipse, MultiPoint2f& out);
void intersection(const Line2f& l1, const Line2f& l2, Point2f& out);

// Areal with areal.
void intersection(const MultiPolygon2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void intersection(const MultiPolygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void intersection(const MultiPolygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void intersection(const MultiPolygon2i& a, const MultiPolygon2i& b, MultiPolygon2i& out);
void intersection(const Polygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void intersection(const Polygon2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void intersection(const Polygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void intersection(const Polygon2f& a, const RotateRect2f& b, MultiPolygon2f& out);
void intersection(const Polygon2i& a, const Polygon2i& b, MultiPolygon2i& out);
void intersection(const Polygon2i& a, const Ring2i& b, MultiPolygon2i& out);
void intersection(const Polygon2i& a, const RotateRect2i& b, MultiPolygon2i& out);
void intersection(const Ring2f& a, const Ring2f& b, MultiPolygon2f& out);
void intersection(const Ring2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void intersection(const Ring2f& a, const Polygon2f& b, MultiPolygon2f& out);
void intersection(const Ring2f& a, const RotateRect2f& b, MultiPolygon2f& out);
void intersection(const Ring2i& a, const Ring2i& b, MultiPolygon2i& out);
void intersection(const Ring2i& a, const Polygon2i& b, MultiPolygon2i& out);
void intersection(const Ring2i& a, const RotateRect2i& b, MultiPolygon2i& out);
void intersection(const RotateRect2f& a, const RotateRect2f& b, MultiPolygon2f& out);
void intersection(const RotateRect2f& a, const Polygon2f& b, MultiPolygon2f& out);
void intersection(const RotateRect2f& a, const Ring2f& b, MultiPolygon2f& out);
void intersection(const RotateRect2i& a, const RotateRect2i& b, MultiPolygon2i& out);
void intersection(const RotateRect2i& a, const Polygon2i& b, MultiPolygon2i& out);
void intersection(const RotateRect2i& a, const Ring2i& b, MultiPolygon2i& out);

// Line strings with line strings and areal geometries: the crossing and touching points.
void intersection(const LineString2f& a, const LineString2f& b, MultiPoint2f& out);
void intersection(const LineString2f& a, const Polygon2f& b, MultiPoint2f& out);
void intersection(const LineString2f& a, const Ring2f& b, MultiPoint2f& out);
void intersection(const LineString2f& a, const RotateRect2f& b, MultiPoint2f& out);
void intersection(const LineString2i& a, const LineString2i& b, MultiPoint2i& out);
void intersection(const LineString2i& a, const Polygon2i& b, MultiPoint2i& out);
void intersection(const LineString2i& a, const Ring2i& b, MultiPoint2i& out);
void intersection(const LineString2i& a, const RotateRect2i& b, MultiPoint2i& out);
void intersection(const Polygon2f& a, const LineString2f& b, MultiPoint2f& out);
void intersection(const Ring2f& a, const LineString2f& b, MultiPoint2f& out);
void intersection(const RotateRect2f& a, const LineString2f& b, MultiPoint2f& out);
void intersection(const Polygon2i& a, const LineString2i& b, MultiPoint2i& out);
void intersection(const Ring2i& a, const LineString2i& b, MultiPoint2i& out);
void intersection(const RotateRect2i& a, const LineString2i& b, MultiPoint2i& out);

// A point with another geometry: the point, when the other geometry holds it (boundary included).
void intersection(const LineString2f& a, const Point2f& b, MultiPoint2f& out);
void intersection(const LineString2i& a, const Point2i& b, MultiPoint2i& out);
void intersection(const Point2f& a, const Point2f& b, MultiPoint2f& out);
void intersection(const Point2f& a, const LineString2f& b, MultiPoint2f& out);
void intersection(const Point2f& a, const Polygon2f& b, MultiPoint2f& out);
void intersection(const Point2f& a, const Ring2f& b, MultiPoint2f& out);
void intersection(const Point2f& a, const Rect2f& b, MultiPoint2f& out);
void intersection(const Point2f& a, const RotateRect2f& b, MultiPoint2f& out);
void intersection(const Point2i& a, const Point2i& b, MultiPoint2i& out);
void intersection(const Point2i& a, const LineString2i& b, MultiPoint2i& out);
void intersection(const Point2i& a, const Polygon2i& b, MultiPoint2i& out);
void intersection(const Point2i& a, const Ring2i& b, MultiPoint2i& out);
void intersection(const Point2i& a, const Rect2i& b, MultiPoint2i& out);
void intersection(const Point2i& a, const RotateRect2i& b, MultiPoint2i& out);
void intersection(const Polygon2f& a, const Point2f& b, MultiPoint2f& out);
void intersection(const Ring2f& a, const Point2f& b, MultiPoint2f& out);
void intersection(const RotateRect2f& a, const Point2f& b, MultiPoint2f& out);
void intersection(const Polygon2i& a, const Point2i& b, MultiPoint2i& out);
void intersection(const Ring2i& a, const Point2i& b, MultiPoint2i& out);
void intersection(const RotateRect2i& a, const Point2i& b, MultiPoint2i& out);

// ---- difference (first minus second) ---------------------------------------------------------

void difference(const MultiPolygon2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void difference(const MultiPolygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void difference(const MultiPolygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void difference(const Polygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void difference(const Polygon2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void difference(const Polygon2f& a, const Rect2f& b, MultiPolygon2f& out);
void difference(const Polygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void difference(const Polygon2f& a, const RotateRect2f& b, MultiPolygon2f& out);
void difference(const Polygon2i& a, const Polygon2i& b, MultiPolygon2i& out);
void difference(const Polygon2i& a, const Rect2i& b, MultiPolygon2i& out);
void difference(const Polygon2i& a, const Ring2i& b, MultiPolygon2i& out);
void difference(const Polygon2i& a, const RotateRect2i& b, MultiPolygon2i& out);
void difference(const Rect2f& a, const Rect2f& b, MultiPolygon2f& out);
void difference(const Rect2f& a, const Polygon2f& b, MultiPolygon2f& out);
void difference(const Rect2f& a, const Ring2f& b, MultiPolygon2f& out);
void difference(const Rect2f& a, const RotateRect2f& b, MultiPolygon2f& out);
void difference(const Rect2i& a, const Rect2i& b, MultiPolygon2i& out);
void difference(const Rect2i& a, const Polygon2i& b, MultiPolygon2i& out);
void difference(const Rect2i& a, const Ring2i& b, MultiPolygon2i& out);
void difference(const Rect2i& a, const RotateRect2i& b, MultiPolygon2i& out);
void difference(const Ring2f& a, const Ring2f& b, MultiPolygon2f& out);
void difference(const Ring2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void difference(const Ring2f& a, const Polygon2f& b, MultiPolygon2f& out);
void difference(const Ring2f& a, const Rect2f& b, MultiPolygon2f& out);
void difference(const Ring2f& a, const RotateRect2f& b, MultiPolygon2f& out);
void difference(const Ring2i& a, const Ring2i& b, MultiPolygon2i& out);
void difference(const Ring2i& a, const Polygon2i& b, MultiPolygon2i& out);
void difference(const Ring2i& a, const Rect2i& b, MultiPolygon2i& out);
void difference(const Ring2i& a, const RotateRect2i& b, MultiPolygon2i& out);
void difference(const RotateRect2f& a, const RotateRect2f& b, MultiPolygon2f& out);
void difference(const RotateRect2f& a, const Polygon2f& b, MultiPolygon2f& out);
void difference(const RotateRect2f& a, const Rect2f& b, MultiPolygon2f& out);
void difference(const RotateRect2f& a, const Ring2f& b, MultiPolygon2f& out);
void difference(const RotateRect2i& a, const RotateRect2i& b, MultiPolygon2i& out);
void difference(const RotateRect2i& a, const Polygon2i& b, MultiPolygon2i& out);
void difference(const RotateRect2i& a, const Rect2i& b, MultiPolygon2i& out);
void difference(const RotateRect2i& a, const Ring2i& b, MultiPolygon2i& out);

// ---- union -----------------------------------------------------------------------------------

void union_areal(const MultiPolygon2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void union_areal(const MultiPolygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void union_areal(const MultiPolygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void union_areal(const Polygon2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void union_areal(const Polygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void union_areal(const Polygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void union_areal(const Ring2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void union_areal(const Ring2f& a, const Polygon2f& b, MultiPolygon2f& out);
void union_areal(const Ring2f& a, const Ring2f& b, MultiPolygon2f& out);
void union_areal(const Polygon2i& a, const Polygon2i& b, MultiPolygon2i& out);
void union_areal(const Polygon2i& a, const Ring2i& b, MultiPolygon2i& out);
void union_areal(const Ring2i& a, const Polygon2i& b, MultiPolygon2i& out);
void union_areal(const Ring2i& a, const Ring2i& b, MultiPolygon2i& out);

MultiPolygon2f return_union_areal(const MultiPolygon2f& a, const MultiPolygon2f& b);
MultiPolygon2f return_union_areal(const MultiPolygon2f& a, const Polygon2f& b);
MultiPolygon2f return_union_areal(const MultiPolygon2f& a, const Ring2f& b);
MultiPolygon2f return_union_areal(const Polygon2f& a, const MultiPolygon2f& b);
MultiPolygon2f return_union_areal(const Polygon2f& a, const Polygon2f& b);
MultiPolygon2f return_union_areal(const Polygon2f& a, const Ring2f& b);
MultiPolygon2f return_union_areal(const Ring2f& a, const MultiPolygon2f& b);
MultiPolygon2f return_union_areal(const Ring2f& a, const Polygon2f& b);
MultiPolygon2f return_union_areal(const Ring2f& a, const Ring2f& b);
MultiPolygon2i return_union_areal(const Polygon2i& a, const Polygon2i& b);
MultiPolygon2i return_union_areal(const Polygon2i& a, const Ring2i& b);
MultiPolygon2i return_union_areal(const Ring2i& a, const Polygon2i& b);
MultiPolygon2i return_union_areal(const Ring2i& a, const Ring2i& b);

// ---- symmetric difference --------------------------------------------------------------------

void sym_difference(const MultiPolygon2f& a, const MultiPolygon2f& b, MultiPolygon2f& out);
void sym_difference(const MultiPolygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void sym_difference(const MultiPolygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void sym_difference(const Polygon2f& a, const Polygon2f& b, MultiPolygon2f& out);
void sym_difference(const Polygon2f& a, const Ring2f& b, MultiPolygon2f& out);
void sym_difference(const Ring2f& a, const Ring2f& b, MultiPolygon2f& out);
void sym_difference(const Ring2f& a, const Polygon2f& b, MultiPolygon2f& out);
void sym_difference(const Polygon2i& a, const Polygon2i& b, MultiPolygon2i& out);
void sym_difference(const Polygon2i& a, const Ring2i& b, MultiPolygon2i& out);
void sym_difference(const Ring2i& a, const Ring2i& b, MultiPolygon2i& out);
void sym_difference(const Ring2i& a, const Polygon2i& b, MultiPolygon2i& out);

MultiPolygon2f return_sym_difference(const MultiPolygon2f& a, const MultiPolygon2f& b);
MultiPolygon2f return_sym_difference(const MultiPolygon2f& a, const Polygon2f& b);
MultiPolygon2f return_sym_difference(const MultiPolygon2f& a, const Ring2f& b);
MultiPolygon2f return_sym_difference(const Polygon2f& a, const Polygon2f& b);
MultiPolygon2f return_sym_difference(const Polygon2f& a, const Ring2f& b);
MultiPolygon2f return_sym_difference(const Ring2f& a, const Ring2f& b);
MultiPolygon2f return_sym_difference(const Ring2f& a, const Polygon2f& b);
MultiPolygon2i return_sym_difference(const Polygon2i& a, const Polygon2i& b);
MultiPolygon2i return_sym_difference(const Polygon2i& a, const Ring2i& b);
MultiPolygon2i return_sym_difference(const Ring2i& a, const Ring2i& b);
MultiPolygon2i return_sym_difference(const Ring2i& a, const Polygon2i& b);

// ---- constructions shared with the line cases and the minimum-area rectangle -----------------

namespace detail {

// Foot of the perpendicular from q onto the line through p0 and p1 (single precision).
Point2f vertical_point(const Point2f& p0, const Point2f& p1, const Point2f& q);

// Half-chord vector of the circle on the line through p0 and p1, pointing from p0 towards p1;
// NaN when the line misses the circle.
Vector2f base_vector(const Point2f& p0, const Point2f& p1, const Circle2f& circle);

}  // namespace detail

}  // namespace geometry
}  // namespace meridex
