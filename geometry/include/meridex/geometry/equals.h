#pragma once
// `equals`: whether two geometries are the same.
//
// Three kinds of equality meet here. Circles and rotated rectangles use their own operator==
// (tolerance kEpsilon); integer points, vectors and lines compare exactly; float points, vectors
// and boxes use Boost.Geometry's point equality (relative tolerance FLT_EPSILON, much stricter
// than Point2f::operator==). Line strings and areal geometries are equal when they cover the same
// point set, whatever their starting vertex, direction or extra collinear vertices.

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// Pairs compared as point sets by Boost.Geometry; a rotated rectangle takes part as its ring.
#define MERIDEX_EQUALS_TOPOLOGICAL_PAIRS_2F(X)                                                 \
  X(LineString2f, LineString2f)                                                                \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f)                               \
  X(Polygon2f, Polygon2f) X(Polygon2f, MultiPolygon2f) X(Polygon2f, Rect2f) X(Polygon2f, Ring2f) \
  X(Rect2f, Polygon2f) X(Rect2f, Ring2f)                                                       \
  X(Ring2f, Ring2f) X(Ring2f, Polygon2f) X(Ring2f, Rect2f)                                     \
  X(Polygon2f, RotateRect2f) X(Rect2f, RotateRect2f) X(Ring2f, RotateRect2f)                   \
  X(RotateRect2f, Polygon2f) X(RotateRect2f, Rect2f) X(RotateRect2f, Ring2f)

#define MERIDEX_EQUALS_TOPOLOGICAL_PAIRS_2I(X)                                                 \
  X(LineString2i, LineString2i)                                                                \
  X(Polygon2i, Polygon2i) X(Polygon2i, Rect2i) X(Polygon2i, Ring2i)                            \
  X(Rect2i, Polygon2i) X(Rect2i, Ring2i)                                                       \
  X(Ring2i, Ring2i) X(Ring2i, Polygon2i) X(Ring2i, Rect2i)                                     \
  X(Polygon2i, RotateRect2i) X(Rect2i, RotateRect2i) X(Ring2i, RotateRect2i)                   \
  X(RotateRect2i, Polygon2i) X(RotateRect2i, Rect2i) X(RotateRect2i, Ring2i)

#define MERIDEX_DECLARE_EQUALS(A, B) bool equals(const A& a, const B& b);

bool equals(const Point2f& a, const Point2f& b);
bool equals(const Point2f& a, const Vector2f& b);
bool equals(const Vector2f& a, const Vector2f& b);
bool equals(const Vector2f& a, const Point2f& b);
bool equals(const Point2i& a, const Point2i& b);
bool equals(const Point2i& a, const Vector2i& b);
bool equals(const Vector2i& a, const Vector2i& b);
bool equals(const Vector2i& a, const Point2i& b);
bool equals(const Circle2f& a, const Circle2f& b);
bool equals(const Circle2i& a, const Circle2i& b);
bool equals(const RotateRect2f& a, const RotateRect2f& b);
bool equals(const RotateRect2i& a, const RotateRect2i& b);
bool equals(const Line2f& a, const Line2f& b);
bool equals(const Rect2f& a, const Rect2f& b);
bool equals(const Rect2i& a, const Rect2i& b);
MERIDEX_EQUALS_TOPOLOGICAL_PAIRS_2F(MERIDEX_DECLARE_EQUALS)
MERIDEX_EQUALS_TOPOLOGICAL_PAIRS_2I(MERIDEX_DECLARE_EQUALS)

}  // namespace geometry
}  // namespace meridex
