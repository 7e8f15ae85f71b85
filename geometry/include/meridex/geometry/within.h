#pragma once
// `within`: the first geometry lies inside the second, its boundary kept off the second's
// boundary (a point on the edge of a box, circle or rotated rectangle is not within it).
//
// Point sequences and polygons against each other are answered by Boost.Geometry; every pair
// with a circle or a rotated rectangle, and a box against a point sequence, has a rule of its
// own with the tolerance kEpsilon. `covered_by` (covered_by.h) shares the tables below.

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// ---- Overload tables ----
// X(A, B) is expanded once per ordered pair (A, B); F is the coordinate suffix (2f or 2i).
// The tables marked "both" hold for `within` and `covered_by` alike.

// Both: point equality and Boost's point-in-geometry classification.
#define MERIDEX_CONTAINMENT_POINT_BOOST_PAIRS(X, F) \
  X(Point##F, Point##F) X(Point##F, LineString##F) X(Point##F, Ring##F) X(Point##F, Polygon##F)

// Both: a point in a box, a circle, a rotated rectangle.
#define MERIDEX_CONTAINMENT_POINT_SHAPE_PAIRS(X, F) \
  X(Point##F, Rect##F) X(Point##F, Circle##F) X(Point##F, RotateRect##F)

// Both: every vertex of a point sequence (a polygon's outer ring) in a box or rotated rectangle.
#define MERIDEX_CONTAINMENT_VERTEX_PAIRS(X, F)                                       \
  X(LineString##F, Rect##F) X(Ring##F, Rect##F) X(Polygon##F, Rect##F)               \
  X(LineString##F, RotateRect##F) X(Ring##F, RotateRect##F) X(Polygon##F, RotateRect##F)

// Both: box in box, and the four corners of a box or rotated rectangle.
#define MERIDEX_CONTAINMENT_CORNER_PAIRS(X, F) \
  X(Rect##F, Rect##F) X(Rect##F, RotateRect##F) X(RotateRect##F, RotateRect##F) X(RotateRect##F, Rect##F)

// Both: the four edges of a box or rotated rectangle against a ring or polygon.
#define MERIDEX_CONTAINMENT_EDGE_PAIRS(X, F) \
  X(Rect##F, Ring##F) X(Rect##F, Polygon##F) X(RotateRect##F, Ring##F) X(RotateRect##F, Polygon##F)

// Both: circle in circle.
#define MERIDEX_CONTAINMENT_CIRCLE_CIRCLE_PAIRS(X, F) X(Circle##F, Circle##F)

// Both: Boost.Geometry's DE-9IM relate of linear and areal geometries.
#define MERIDEX_CONTAINMENT_RELATE_PAIRS(X, F)                                         \
  X(LineString##F, LineString##F) X(LineString##F, Ring##F) X(LineString##F, Polygon##F) \
  X(Ring##F, Ring##F) X(Ring##F, Polygon##F) X(Polygon##F, Ring##F) X(Polygon##F, Polygon##F)

// Both, float only: areal geometries in a multi-polygon.
#define MERIDEX_CONTAINMENT_MULTI_POLYGON_PAIRS(X) \
  X(Ring2f, MultiPolygon2f) X(Polygon2f, MultiPolygon2f) X(MultiPolygon2f, MultiPolygon2f)

// `within` only: every vertex, or the four corners, strictly inside a circle.
#define MERIDEX_WITHIN_IN_CIRCLE_PAIRS(X, F)                                     \
  X(LineString##F, Circle##F) X(Ring##F, Circle##F) X(Polygon##F, Circle##F) \
  X(Rect##F, Circle##F) X(RotateRect##F, Circle##F)

// `within` only: a circle in a ring, box, rotated rectangle or polygon.
#define MERIDEX_WITHIN_CIRCLE_IN_AREA_PAIRS(X, F) \
  X(Circle##F, Ring##F) X(Circle##F, Rect##F) X(Circle##F, RotateRect##F) X(Circle##F, Polygon##F)

// `within` only, float only: a multi-polygon in a polygon or ring.
#define MERIDEX_WITHIN_MULTI_POLYGON_ONLY_PAIRS(X) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f)

// `covered_by` only, float only: a point or line string in a multi-polygon.
#define MERIDEX_COVERED_BY_MULTI_POLYGON_ONLY_PAIRS(X) X(Point2f, MultiPolygon2f) X(LineString2f, MultiPolygon2f)

// Every pair that both predicates share, for one coordinate form.
#define MERIDEX_CONTAINMENT_SHARED_PAIRS(X, F)  \
  MERIDEX_CONTAINMENT_POINT_BOOST_PAIRS(X, F)   \
  MERIDEX_CONTAINMENT_POINT_SHAPE_PAIRS(X, F)   \
  MERIDEX_CONTAINMENT_VERTEX_PAIRS(X, F)        \
  MERIDEX_CONTAINMENT_CORNER_PAIRS(X, F)        \
  MERIDEX_CONTAINMENT_EDGE_PAIRS(X, F)          \
  MERIDEX_CONTAINMENT_CIRCLE_CIRCLE_PAIRS(X, F) \
  MERIDEX_CONTAINMENT_RELATE_PAIRS(X, F)

// All 81 `within` pairs.
#define MERIDEX_WITHIN_PAIRS(X)                 \
  MERIDEX_CONTAINMENT_SHARED_PAIRS(X, 2f)       \
  MERIDEX_CONTAINMENT_SHARED_PAIRS(X, 2i)       \
  MERIDEX_CONTAINMENT_MULTI_POLYGON_PAIRS(X)    \
  MERIDEX_WITHIN_IN_CIRCLE_PAIRS(X, 2f)         \
  MERIDEX_WITHIN_IN_CIRCLE_PAIRS(X, 2i)         \
  MERIDEX_WITHIN_CIRCLE_IN_AREA_PAIRS(X, 2f)    \
  MERIDEX_WITHIN_CIRCLE_IN_AREA_PAIRS(X, 2i)    \
  MERIDEX_WITHIN_MULTI_POLYGON_ONLY_PAIRS(X)

// All 63 `covered_by` pairs.
#define MERIDEX_COVERED_BY_PAIRS(X)          \
  MERIDEX_CONTAINMENT_SHARED_PAIRS(X, 2f)    \
  MERIDEX_CONTAINMENT_SHARED_PAIRS(X, 2i)    \
  MERIDEX_CONTAINMENT_MULTI_POLYGON_PAIRS(X) \
  MERIDEX_COVERED_BY_MULTI_POLYGON_ONLY_PAIRS(X)

#define MERIDEX_DECLARE_WITHIN(A, B) bool within(const A& a, const B& b);

MERIDEX_WITHIN_PAIRS(MERIDEX_DECLARE_WITHIN)

}  // namespace geometry
}  // namespace meridex
