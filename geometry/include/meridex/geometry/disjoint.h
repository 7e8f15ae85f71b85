#pragma once
// `disjoint` (the two geometries share no point) and `is_empty`.
//
// Point sequences, polygons, boxes and rotated rectangles are answered by Boost.Geometry (a
// rotated rectangle takes part as its four-corner ring); circles, the ellipse and infinite lines
// are not known to Boost and have rules of their own, computed with the tolerance kEpsilon on
// squared quantities. `intersects` (intersects.h) is the negation of every overload here.

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// ---- Overload tables ----
// X(A, B) is expanded once per ordered pair (A, B); F is the coordinate suffix (2f or 2i).

// The circle rules, each pair in both orders where the table has both.
#define MERIDEX_CIRCLE_PAIRS(X, F)                                              \
  X(Circle##F, Circle##F)                                                        \
  X(Circle##F, Point##F) X(Point##F, Circle##F)                                  \
  X(Circle##F, LineString##F) X(LineString##F, Circle##F)                        \
  X(Circle##F, Ring##F) X(Ring##F, Circle##F)                                    \
  X(Circle##F, Rect##F) X(Rect##F, Circle##F)                                    \
  X(Circle##F, RotateRect##F) X(RotateRect##F, Circle##F)                        \
  X(Circle##F, Polygon##F) X(Polygon##F, Circle##F)

// One row of the Boost.Geometry pairs: A against each of the six sequence-like types.
#define MERIDEX_BOOST_ROW(X, A, F)                                              \
  X(A, LineString##F) X(A, Point##F) X(A, Polygon##F) X(A, Rect##F) X(A, Ring##F) \
  X(A, RotateRect##F)

// All 36 ordered pairs of the six types that Boost.Geometry answers.
#define MERIDEX_BOOST_PAIRS(X, F)                                               \
  MERIDEX_BOOST_ROW(X, LineString##F, F)                                         \
  MERIDEX_BOOST_ROW(X, Point##F, F)                                              \
  MERIDEX_BOOST_ROW(X, Polygon##F, F)                                            \
  MERIDEX_BOOST_ROW(X, Rect##F, F)                                               \
  MERIDEX_BOOST_ROW(X, Ring##F, F)                                               \
  MERIDEX_BOOST_ROW(X, RotateRect##F, F)

// Multi-polygon pairs that also have an `intersects`.
#define MERIDEX_MULTI_POLYGON_AREAL_PAIRS(X)                                    \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f)

// Multi-polygon pairs that exist for `disjoint` only.
#define MERIDEX_MULTI_POLYGON_DISJOINT_ONLY_PAIRS(X)                            \
  X(MultiPolygon2f, LineString2f) X(MultiPolygon2f, Point2f)

#define MERIDEX_DECLARE_DISJOINT(A, B) bool disjoint(const A& a, const B& b);

// ---- disjoint ----

MERIDEX_CIRCLE_PAIRS(MERIDEX_DECLARE_DISJOINT, 2f)
MERIDEX_CIRCLE_PAIRS(MERIDEX_DECLARE_DISJOINT, 2i)
bool disjoint(const Ellipse2f& ellipse, const Line2f& line);
bool disjoint(const Line2f& line, const Ellipse2f& ellipse);
bool disjoint(const Line2f& a, const Line2f& b);
MERIDEX_BOOST_PAIRS(MERIDEX_DECLARE_DISJOINT, 2f)
MERIDEX_BOOST_PAIRS(MERIDEX_DECLARE_DISJOINT, 2i)
MERIDEX_MULTI_POLYGON_AREAL_PAIRS(MERIDEX_DECLARE_DISJOINT)
MERIDEX_MULTI_POLYGON_DISJOINT_ONLY_PAIRS(MERIDEX_DECLARE_DISJOINT)

// ---- is_empty: no point in the sequence, in any ring, in any polygon ----

bool is_empty(const LineString2f& geometry);
bool is_empty(const LineString2i& geometry);
bool is_empty(const MultiPoint2f& geometry);
bool is_empty(const MultiPoint2i& geometry);
bool is_empty(const Ring2f& geometry);
bool is_empty(const Ring2i& geometry);
bool is_empty(const Polygon2f& geometry);
bool is_empty(const Polygon2i& geometry);
bool is_empty(const MultiPolygon2f& geometry);
bool is_empty(const MultiPolygon2i& geometry);

namespace detail {

// Flag bits of the segment-circle test.
enum SegmentCircleFlags {
  // A segment whose two ends are both strictly inside the circle counts as disjoint.
  kInsideCountsDisjoint = 1,
  // A segment whose line is tangent to the circle within the tolerance counts as disjoint, and
  // so does a segment lying in the closed disk: callers with this bit ask whether the segment
  // passes through the circle's boundary.
  kTangentCountsDisjoint = 2,
};

// The segment-circle test: true when the segment p1-p2 counts as not meeting the circle under
// `flags` (0 for plain disjointness, 1 for containment, 3 for crossing).
template <typename Circle>
bool disjoint(const typename Circle::Point& p1, const typename Circle::Point& p2, const Circle& circle,
              const int& flags);

template <>
bool disjoint<Circle2f>(const Point2f& p1, const Point2f& p2, const Circle2f& circle, const int& flags);
template <>
bool disjoint<Circle2i>(const Point2i& p1, const Point2i& p2, const Circle2i& circle, const int& flags);

}  // namespace detail

}  // namespace geometry
}  // namespace meridex
