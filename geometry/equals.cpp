// Equality of points, vectors, circles, rotated rectangles, lines and boxes.

#include <boost/geometry/algorithms/equals.hpp>

#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/equals.h"

namespace meridex {
namespace geometry {

namespace {
// A vector takes part in Boost's point equality with its two components as a point would.
inline Point2f as_point(const Vector2f& v) { return Point2f(v.x, v.y); }
}  // namespace

// Float points and vectors: Boost's point equality, |a - b| <= FLT_EPSILON * max(1, |a|, |b|) per
// coordinate, stricter than Point2f::operator==.
bool equals(const Point2f& a, const Point2f& b) { return boost::geometry::equals(a, b); }
bool equals(const Point2f& a, const Vector2f& b) { return boost::geometry::equals(a, as_point(b)); }
bool equals(const Vector2f& a, const Vector2f& b) { return boost::geometry::equals(as_point(a), as_point(b)); }
bool equals(const Vector2f& a, const Point2f& b) { return boost::geometry::equals(as_point(a), b); }

bool equals(const Point2i& a, const Point2i& b) { return a.x == b.x && a.y == b.y; }
bool equals(const Point2i& a, const Vector2i& b) { return a.x == b.x && a.y == b.y; }
bool equals(const Vector2i& a, const Vector2i& b) { return a.x == b.x && a.y == b.y; }
bool equals(const Vector2i& a, const Point2i& b) { return a.x == b.x && a.y == b.y; }

bool equals(const Circle2f& a, const Circle2f& b) { return a == b; }
bool equals(const Circle2i& a, const Circle2i& b) { return a == b; }
bool equals(const RotateRect2f& a, const RotateRect2f& b) { return a == b; }
bool equals(const RotateRect2i& a, const RotateRect2i& b) { return a == b; }

// The stored coefficients, exactly: differently scaled descriptions of one line are not equal.
bool equals(const Line2f& a, const Line2f& b) { return a.a == b.a && a.b == b.b && a.c == b.c; }

// Boost's box equality: both corners, float coordinates with Boost's tolerance, integers exactly.
bool equals(const Rect2f& a, const Rect2f& b) { return boost::geometry::equals(a, b); }
bool equals(const Rect2i& a, const Rect2i& b) { return boost::geometry::equals(a, b); }

}  // namespace geometry
}  // namespace meridex
