#pragma once
// `distance`: the smallest Euclidean distance between two geometries, as a float.
//
// Points, boxes, segments, point sequences and polygons are measured by Boost.Geometry (in
// double); a rotated rectangle counts as the area of its four-corner ring. A circle is the
// distance from its centre less the radius, never negative (so 0 whenever the centre lies in an
// area). A `Line2f` is the infinite line a*x + b*y + c = 0, measured against the vertices: 0 when
// it passes through a vertex or between two of them.

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// ---- Overload tables ----
// X(A, B) is expanded once per ordered pair (A, B); F is the coordinate suffix (2f or 2i).

// A circle against a circle, and a circle against each of six geometries in both orders.
#define MERIDEX_DISTANCE_CIRCLE_PAIRS(X, F)                                      \
  X(Circle##F, Circle##F)                                                        \
  X(Circle##F, Point##F) X(Circle##F, LineString##F) X(Circle##F, Ring##F)       \
  X(Circle##F, Polygon##F) X(Circle##F, Rect##F) X(Circle##F, RotateRect##F)     \
  X(Point##F, Circle##F) X(LineString##F, Circle##F) X(Ring##F, Circle##F)       \
  X(Polygon##F, Circle##F) X(Rect##F, Circle##F) X(RotateRect##F, Circle##F)

// One row of Boost.Geometry pairs: A against the six geometries and the segment.
#define MERIDEX_DISTANCE_BOOST_ROW(X, A, F)                                           \
  X(A, Point##F) X(A, LineString##F) X(A, Ring##F) X(A, Polygon##F) X(A, Rect##F) \
  X(A, RotateRect##F) X(A, Segment##F)

// Boost.Geometry pairs whose first argument is a point or a line string.
#define MERIDEX_DISTANCE_BOOST_LINEAR_PAIRS(X, F)  \
  MERIDEX_DISTANCE_BOOST_ROW(X, Point##F, F)       \
  MERIDEX_DISTANCE_BOOST_ROW(X, LineString##F, F)  \
  MERIDEX_DISTANCE_BOOST_ROW(X, Segment##F, F)     \
  X(Segment##F, MultiPolygon##F) X(MultiPolygon##F, Segment##F)

// Boost.Geometry pairs whose first argument is an area.
#define MERIDEX_DISTANCE_BOOST_AREAL_PAIRS(X, F) \
  MERIDEX_DISTANCE_BOOST_ROW(X, Ring##F, F)      \
  MERIDEX_DISTANCE_BOOST_ROW(X, Polygon##F, F)   \
  MERIDEX_DISTANCE_BOOST_ROW(X, Rect##F, F)      \
  MERIDEX_DISTANCE_BOOST_ROW(X, RotateRect##F, F)

// Boost.Geometry pairs of the float multi-polygon (the segment pair is in the linear table).
#define MERIDEX_DISTANCE_BOOST_MULTI_POLYGON_PAIRS(X)                                    \
  X(MultiPolygon2f, Point2f) X(MultiPolygon2f, LineString2f) X(MultiPolygon2f, Ring2f)   \
  X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Rect2f) X(MultiPolygon2f, RotateRect2f) \
  X(MultiPolygon2f, MultiPolygon2f)

// The infinite line against the other float geometries, in both orders.
#define MERIDEX_DISTANCE_LINE_PAIRS(X)                                           \
  X(Line2f, Point2f) X(Point2f, Line2f) X(Line2f, Segment2f) X(Segment2f, Line2f)  \
  X(Line2f, LineString2f) X(LineString2f, Line2f) X(Line2f, Ring2f) X(Ring2f, Line2f) \
  X(Line2f, Polygon2f) X(Polygon2f, Line2f) X(Line2f, Rect2f) X(Rect2f, Line2f)    \
  X(Line2f, RotateRect2f) X(RotateRect2f, Line2f)                                  \
  X(Line2f, MultiPolygon2f) X(MultiPolygon2f, Line2f) X(Line2f, Line2f)

// All 152 pairs.
#define MERIDEX_DISTANCE_PAIRS(X)                  \
  MERIDEX_DISTANCE_CIRCLE_PAIRS(X, 2f)             \
  MERIDEX_DISTANCE_CIRCLE_PAIRS(X, 2i)             \
  MERIDEX_DISTANCE_LINE_PAIRS(X)                   \
  MERIDEX_DISTANCE_BOOST_LINEAR_PAIRS(X, 2f)       \
  MERIDEX_DISTANCE_BOOST_LINEAR_PAIRS(X, 2i)       \
  MERIDEX_DISTANCE_BOOST_AREAL_PAIRS(X, 2f)        \
  MERIDEX_DISTANCE_BOOST_AREAL_PAIRS(X, 2i)        \
  MERIDEX_DISTANCE_BOOST_MULTI_POLYGON_PAIRS(X)

#define MERIDEX_DECLARE_DISTANCE(A, B) float distance(const A& a, const B& b);

MERIDEX_DISTANCE_PAIRS(MERIDEX_DECLARE_DISTANCE)

}  // namespace geometry
}  // namespace meridex
