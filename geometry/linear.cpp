/*
 * Builds float and integer segments, infinite lines and rays, and turns segments and rays into
 * lines. A line is the equation a*x + b*y + c = 0, with (b, -a) pointing from its first defining
 * point towards the second. The line constructors all end in the two-point one, which sets those
 * signs, and the line's azimuth depends on them. Integer inputs become floats before a line is
 * formed.
 */
#include <cmath>
#include <cstdint>

#include "meridex/geometry/convert.h"
#include "meridex/geometry/linear.h"

namespace meridex {
namespace geometry {

namespace {

// The float -2^31 in both coordinates: "no intersection".
const Point2f kNoIntersection(-2147483648.0f, -2147483648.0f);

// Callers subtract in double, so differences of 32-bit integers cannot overflow; only the result
// is narrowed to float.
float double_length(double dx, double dy) { return static_cast<float>(std::sqrt(dx * dx + dy * dy)); }

}  // namespace

// v gives only the direction: p (1, 1), v (3, 4) and length 10 have norm 5 and factor 2, so the
// end is (7, 9). A zero v makes the end point NaN.
Segment2f::Segment2f(const Point& p, const Vector& v, const float& length) {
  const float norm = std::sqrt(v.x * v.x + v.y * v.y);
  first = p;
  second = Point2f(v.x * (length / norm) + p.x, v.y * (length / norm) + p.y);
}

Segment2f::Segment2f(const Segment2i& segment)
    : std::pair<Point2f, Point2f>(Point2f(segment.first), Point2f(segment.second)) {}

float Segment2f::length() const {
  return double_length(static_cast<double>(first.x) - second.x, static_cast<double>(first.y) - second.y);
}
bool Segment2f::is_point() const {
  return std::fabs(first.x - second.x) < kEpsilon && std::fabs(first.y - second.y) < kEpsilon;
}
Line2f Segment2f::in_line() const { return Line2f(first, second); }
Radian Segment2f::azimuth() const { return geometry::azimuth(first, second); }

// The squared norm is formed in unsigned 64 bits (a 32-bit sum could wrap negative, and the two
// squares of -2^31 sum to 2^63); a zero vector gives a NaN end point, which the rounding refuses
// with an exception.
Segment2i::Segment2i(const Point& p, const Vector& v, const float& length) {
  const uint64_t squared = static_cast<uint64_t>(static_cast<int64_t>(v.x) * v.x) +
                           static_cast<uint64_t>(static_cast<int64_t>(v.y) * v.y);
  const float norm = static_cast<float>(std::sqrt(static_cast<double>(squared)));
  const float e = length / norm;
  const Point2f end(static_cast<float>(v.x) * e + static_cast<float>(p.x),
                    e * static_cast<float>(v.y) + static_cast<float>(p.y));
  first = p;
  second = Point2i(end);
}

float Segment2i::length() const {
  return double_length(static_cast<double>(first.x) - second.x, static_cast<double>(first.y) - second.y);
}
bool Segment2i::is_point() const { return first == second; }
Line2f Segment2i::in_line() const { return Line2f(Point2f(first), Point2f(second)); }
Radian Segment2i::azimuth() const { return geometry::azimuth(first, second); }

// Axis-parallel lines get unit coefficients; the others keep the scale of the distance between the
// points. (0, 1) to (2, 3) gives a = -2, b = 2, c = -2, that is y = x + 1. Points within the
// tolerance on both axes take the first branch and give a vertical line.
Line2f::Line2f(const Point& p1, const Point& p2) {
  if (std::fabs(p1.x - p2.x) < kEpsilon) {
    b = 0.0f;
    if (p1.y - p2.y > 0) {
      a = 1.0f;
      c = -p1.x;
    } else {
      a = -1.0f;
      c = p1.x;
    }
  } else if (std::fabs(p1.y - p2.y) < kEpsilon) {
    a = 0.0f;
    if (p1.x - p2.x > 0) {
      b = -1.0f;
      c = p1.y;
    } else {
      b = 1.0f;
      c = -p1.y;
    }
  } else {
    a = p1.y - p2.y;
    b = p2.x - p1.x;
    c = p2.y * p1.x - p1.y * p2.x;
  }
}

Line2f::Line2f(const Point& p, const Vector& v) : Line2f(p, p + v) {}
Line2f::Line2f(const Segment& s) : Line2f(s.first, s.second) {}
Line2f::Line2f(const Segment2i& s) : Line2f(Point2f(s.first), Point2f(s.second)) {}

Radian Line2f::azimuth() const { return geometry::azimuth(Vector2f(b, -a)); }

Point2f Line2f::passing_point() const {
  if (b != 0.0f) return Point2f(0.0f, -c / b);
  return Point2f(-c / a, 0.0f);
}

Point2f Line2f::intersection_by_x(float value) const {
  if (b != 0.0f) {
    const float s = value * a + c;
    // Dividing a zero s could return -0; this returns plain 0.
    if (s == 0.0f) return Point2f(value, 0.0f);
    return Point2f(value, -s / b);
  }
  // A vertical line meets x = value everywhere or nowhere; the test is exact, and a match is
  // reported at y = 0.
  if (value == -c / a) return Point2f(value, 0.0f);
  return kNoIntersection;
}

Point2f Line2f::intersection_by_y(float value) const {
  if (a != 0.0f) {
    const float s = value * b + c;
    if (s == 0.0f) return Point2f(0.0f, value);
    return Point2f(-s / a, value);
  }
  if (value == -c / b) return Point2f(0.0f, value);
  return kNoIntersection;
}

Radian Ray2f::azimuth() const { return geometry::azimuth(direction); }
Line2f Ray2f::in_line() const { return Line2f(start, start + direction); }

Radian Ray2i::azimuth() const { return geometry::azimuth(direction); }
// Adding as floats keeps a start near the 32-bit limit from overflowing.
Line2f Ray2i::in_line() const { return Line2f(Point2f(start), Point2f(start) + Vector2f(direction)); }

}  // namespace geometry
}  // namespace meridex
