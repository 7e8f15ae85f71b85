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

// ---- Overload tables ----
// X(A, B) is expanded once per ordered pair (A, B); F is the coordinate suffix (2f or 2i). An
// areal result is a MultiPolygon##F, a linear or point result a MultiPoint##F. The sources that
// define the overloads expand the same tables; the pairs with a rule of their own are declared
// by hand next to their family.

// Areal pairs of polygons, rings and rotated rectangles (intersection).
#define MERIDEX_INTERSECTION_AREAL_PAIRS(X, F)                                             \
  X(Polygon##F, Polygon##F) X(Polygon##F, Ring##F) X(Polygon##F, RotateRect##F)            \
  X(Ring##F, Ring##F) X(Ring##F, Polygon##F) X(Ring##F, RotateRect##F)                     \
  X(RotateRect##F, RotateRect##F) X(RotateRect##F, Polygon##F) X(RotateRect##F, Ring##F)

// Float only: multi-polygons with multi-polygons, polygons and rings, in both orders
// (intersection, difference, union).
#define MERIDEX_OVERLAY_MULTI_POLYGON_PAIRS(X)                                              \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f) \
  X(Polygon2f, MultiPolygon2f) X(Ring2f, MultiPolygon2f)

// Float only: a multi-polygon first (symmetric difference).
#define MERIDEX_OVERLAY_MULTI_POLYGON_FIRST_PAIRS(X) \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f)

// Polygons and rings with each other (union, symmetric difference).
#define MERIDEX_OVERLAY_POLYGON_RING_PAIRS(X, F) \
  X(Polygon##F, Polygon##F) X(Polygon##F, Ring##F) X(Ring##F, Polygon##F) X(Ring##F, Ring##F)

// A line string with a line string or an areal geometry, in both orders: the crossing and
// touching points.
#define MERIDEX_INTERSECTION_LINEAR_PAIRS(X, F)                                                   \
  X(LineString##F, LineString##F) X(LineString##F, Polygon##F) X(LineString##F, Ring##F)          \
  X(LineString##F, RotateRect##F) X(Polygon##F, LineString##F) X(Ring##F, LineString##F)          \
  X(RotateRect##F, LineString##F)

// A point first, then the same pairs swapped (no box first): the point, when the other geometry
// holds it (boundary included).
#define MERIDEX_INTERSECTION_POINT_PAIRS(X, F)                                                    \
  X(Point##F, LineString##F) X(Point##F, Polygon##F) X(Point##F, Ring##F) X(Point##F, Rect##F)    \
  X(Point##F, RotateRect##F)
#define MERIDEX_INTERSECTION_POINT_SWAPPED_PAIRS(X, F) \
  X(LineString##F, Point##F) X(Polygon##F, Point##F) X(Ring##F, Point##F) X(RotateRect##F, Point##F)

// Difference with a polygon first, and with a box, ring or rotated rectangle first (two boxes
// excepted).
#define MERIDEX_DIFFERENCE_POLYGON_FIRST_PAIRS(X, F) \
  X(Polygon##F, Polygon##F) X(Polygon##F, Rect##F) X(Polygon##F, Ring##F) X(Polygon##F, RotateRect##F)
#define MERIDEX_DIFFERENCE_OTHER_FIRST_PAIRS(X, F)                                              \
  X(Rect##F, Polygon##F) X(Rect##F, Ring##F) X(Rect##F, RotateRect##F)                          \
  X(Ring##F, Ring##F) X(Ring##F, Polygon##F) X(Ring##F, Rect##F) X(Ring##F, RotateRect##F)      \
  X(RotateRect##F, RotateRect##F) X(RotateRect##F, Polygon##F) X(RotateRect##F, Rect##F)        \
  X(RotateRect##F, Ring##F)

// ---- intersection ----------------------------------------------------------------------------

// Lines with circles, ellipses and lines: the library's own construction.
void intersection(const Circle2f& circle, const Line2f& line, MultiPoint2f& out);
void intersection(const Line2f& line, const Circle2f& circle, MultiPoint2f& out);
void intersection(const Ellipse2f& ellipse, const Line2f& line, MultiPoint2f& out);
void intersection(const Line2f& line, const Ellipse2f& ellipse, MultiPoint2f& out);
void intersection(const Line2f& l1, const Line2f& l2, Point2f& out);

#define MERIDEX_DECLARE_AREAL_2F(A, B) void intersection(const A& a, const B& b, MultiPolygon2f& out);
#define MERIDEX_DECLARE_AREAL_2I(A, B) void intersection(const A& a, const B& b, MultiPolygon2i& out);
#define MERIDEX_DECLARE_POINTS_2F(A, B) void intersection(const A& a, const B& b, MultiPoint2f& out);
#define MERIDEX_DECLARE_POINTS_2I(A, B) void intersection(const A& a, const B& b, MultiPoint2i& out);

MERIDEX_INTERSECTION_AREAL_PAIRS(MERIDEX_DECLARE_AREAL_2F, 2f)
MERIDEX_INTERSECTION_AREAL_PAIRS(MERIDEX_DECLARE_AREAL_2I, 2i)
MERIDEX_OVERLAY_MULTI_POLYGON_PAIRS(MERIDEX_DECLARE_AREAL_2F)
// Two integer multi-polygons: the result replaces the output's former contents.
void intersection(const MultiPolygon2i& a, const MultiPolygon2i& b, MultiPolygon2i& out);

MERIDEX_INTERSECTION_LINEAR_PAIRS(MERIDEX_DECLARE_POINTS_2F, 2f)
MERIDEX_INTERSECTION_LINEAR_PAIRS(MERIDEX_DECLARE_POINTS_2I, 2i)

void intersection(const Point2f& a, const Point2f& b, MultiPoint2f& out);
void intersection(const Point2i& a, const Point2i& b, MultiPoint2i& out);
MERIDEX_INTERSECTION_POINT_PAIRS(MERIDEX_DECLARE_POINTS_2F, 2f)
MERIDEX_INTERSECTION_POINT_PAIRS(MERIDEX_DECLARE_POINTS_2I, 2i)
MERIDEX_INTERSECTION_POINT_SWAPPED_PAIRS(MERIDEX_DECLARE_POINTS_2F, 2f)
MERIDEX_INTERSECTION_POINT_SWAPPED_PAIRS(MERIDEX_DECLARE_POINTS_2I, 2i)

#undef MERIDEX_DECLARE_AREAL_2F
#undef MERIDEX_DECLARE_AREAL_2I
#undef MERIDEX_DECLARE_POINTS_2F
#undef MERIDEX_DECLARE_POINTS_2I

// ---- difference (first minus second) ---------------------------------------------------------

#define MERIDEX_DECLARE_2F(A, B) void difference(const A& a, const B& b, MultiPolygon2f& out);
#define MERIDEX_DECLARE_2I(A, B) void difference(const A& a, const B& b, MultiPolygon2i& out);
MERIDEX_DIFFERENCE_POLYGON_FIRST_PAIRS(MERIDEX_DECLARE_2F, 2f)
MERIDEX_DIFFERENCE_POLYGON_FIRST_PAIRS(MERIDEX_DECLARE_2I, 2i)
MERIDEX_DIFFERENCE_OTHER_FIRST_PAIRS(MERIDEX_DECLARE_2F, 2f)
MERIDEX_DIFFERENCE_OTHER_FIRST_PAIRS(MERIDEX_DECLARE_2I, 2i)
MERIDEX_OVERLAY_MULTI_POLYGON_PAIRS(MERIDEX_DECLARE_2F)
#undef MERIDEX_DECLARE_2F
#undef MERIDEX_DECLARE_2I

// Two boxes: both take part as rings.
void difference(const Rect2f& a, const Rect2f& b, MultiPolygon2f& out);
void difference(const Rect2i& a, const Rect2i& b, MultiPolygon2i& out);

// ---- union and symmetric difference: out-parameter and by-value forms --------------------------

#define MERIDEX_DECLARE_2F(A, B)                                                 \
  void union_areal(const A& a, const B& b, MultiPolygon2f& out);                \
  MultiPolygon2f return_union_areal(const A& a, const B& b);
#define MERIDEX_DECLARE_2I(A, B)                                                 \
  void union_areal(const A& a, const B& b, MultiPolygon2i& out);                \
  MultiPolygon2i return_union_areal(const A& a, const B& b);
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DECLARE_2F, 2f)
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DECLARE_2I, 2i)
MERIDEX_OVERLAY_MULTI_POLYGON_PAIRS(MERIDEX_DECLARE_2F)
#undef MERIDEX_DECLARE_2F
#undef MERIDEX_DECLARE_2I

#define MERIDEX_DECLARE_2F(A, B)                                                 \
  void sym_difference(const A& a, const B& b, MultiPolygon2f& out);             \
  MultiPolygon2f return_sym_difference(const A& a, const B& b);
#define MERIDEX_DECLARE_2I(A, B)                                                 \
  void sym_difference(const A& a, const B& b, MultiPolygon2i& out);             \
  MultiPolygon2i return_sym_difference(const A& a, const B& b);
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DECLARE_2F, 2f)
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DECLARE_2I, 2i)
MERIDEX_OVERLAY_MULTI_POLYGON_FIRST_PAIRS(MERIDEX_DECLARE_2F)
#undef MERIDEX_DECLARE_2F
#undef MERIDEX_DECLARE_2I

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
