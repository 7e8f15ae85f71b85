#pragma once
// The remaining relation predicates, with the DE-9IM meaning Boost.Geometry gives them:
//   crosses   a line string passes through the other geometry;
//   overlaps  two areas share part of their interiors and neither contains the other;
//   touches   two areas meet, but only on their boundaries.
// A line string against a circle has a rule of its own, and a line string is tested for crossing
// a box or rotated rectangle against the rectangle's closed outline, not its area.

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// Pairs whose `crosses` is Boost.Geometry's.
#define MERIDEX_CROSSES_BOOST_PAIRS(X)                                                   \
  X(LineString2f, LineString2f) X(LineString2i, LineString2i)                            \
  X(LineString2f, Polygon2f) X(LineString2f, Ring2f) X(LineString2f, MultiPolygon2f)     \
  X(LineString2i, Polygon2i) X(LineString2i, Ring2i)                                     \
  X(MultiPolygon2f, LineString2f)

// Pairs whose `overlaps` is Boost.Geometry's.
#define MERIDEX_OVERLAPS_PAIRS(X)                                                          \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f) \
  X(Polygon2f, Polygon2f) X(Polygon2f, Ring2f) X(Ring2f, Ring2f) X(Ring2f, Polygon2f)      \
  X(Polygon2i, Polygon2i) X(Polygon2i, Ring2i) X(Ring2i, Ring2i) X(Ring2i, Polygon2i)      \
  X(Rect2f, Rect2f) X(Rect2i, Rect2i)

// Pairs whose `touches` is Boost.Geometry's.
#define MERIDEX_TOUCHES_PAIRS(X)                                                           \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f) \
  X(Polygon2f, Polygon2f) X(Polygon2f, Ring2f) X(Ring2f, Ring2f) X(Ring2f, Polygon2f)      \
  X(Polygon2i, Polygon2i) X(Polygon2i, Ring2i) X(Ring2i, Ring2i) X(Ring2i, Polygon2i)

#define MERIDEX_DECLARE_CROSSES(A, B) bool crosses(const A& a, const B& b);
#define MERIDEX_DECLARE_OVERLAPS(A, B) bool overlaps(const A& a, const B& b);
#define MERIDEX_DECLARE_TOUCHES(A, B) bool touches(const A& a, const B& b);

// ---- crosses ----

MERIDEX_CROSSES_BOOST_PAIRS(MERIDEX_DECLARE_CROSSES)
// A segment crosses when it passes through the circle's boundary (ends strictly inside, or a
// tangent within the tolerance, do not cross).
bool crosses(const LineString2f& line, const Circle2f& circle);
bool crosses(const LineString2i& line, const Circle2i& circle);
// Against the closed outline of the rectangle: the line string's interior meets it in isolated
// points only.
bool crosses(const LineString2f& line, const Rect2f& rect);
bool crosses(const LineString2f& line, const RotateRect2f& rect);
bool crosses(const LineString2i& line, const Rect2i& rect);
bool crosses(const LineString2i& line, const RotateRect2i& rect);
// Always false: a point cannot lie both in a line string's interior and outside it.
bool crosses(const LineString2f& line, const Point2f& point);
bool crosses(const LineString2i& line, const Point2i& point);

// ---- overlaps ----

MERIDEX_OVERLAPS_PAIRS(MERIDEX_DECLARE_OVERLAPS)

// ---- touches ----

MERIDEX_TOUCHES_PAIRS(MERIDEX_DECLARE_TOUCHES)

}  // namespace geometry
}  // namespace meridex
