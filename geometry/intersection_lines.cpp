// Intersections of an infinite line with a circle, an ellipse or another line, computed by the
// library itself in single precision, and the two constructions they share.

#include <cmath>

#include "meridex/geometry.h"
#include "meridex/geometry/set_operations.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {

namespace detail {

Point2f vertical_point(const Point2f& p0, const Point2f& p1, const Point2f& q) {
  const Vector2f dir = p1 - p0;
  const Vector2f to_q = q - p0;
  const float len = dir.length();
  const float len2 = std::sqrt((p1.y - p0.y) * (p1.y - p0.y) + (p1.x - p0.x) * (p1.x - p0.x));
  const float along = (to_q.y * dir.y + to_q.x * dir.x) / len2;
  return p0 + (dir / len) * along;
}

Vector2f base_vector(const Point2f& p0, const Point2f& p1, const Circle2f& circle) {
  const Vector2f dir = p1 - p0;
  const float len = dir.length();
  const float d = std::fabs(dir * (circle.center - p0)) / len;
  return (dir / len) * std::sqrt(circle.radius * circle.radius - d * d);
}

}  // namespace detail

namespace {

constexpr float kLineTolerance = 1e-5f;

Vector2f rotate(float x, float y, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return Vector2f(x * c - y * s, x * s + y * c);
}

void intersect_circle_line(const Circle2f& circle, const Line2f& line, MultiPoint2f& out) {
  const Point2f p0 = line.passing_point();
  const Point2f p1 = p0 + line.azimuth().unit_vector();
  const Vector2f half = detail::base_vector(p0, p1, circle);
  const Point2f foot = detail::vertical_point(p0, p1, circle.center);
  const Vector2f dir = p1 - p0;
  const float e = std::fabs(dir * (circle.center - p0)) / std::sqrt(dir.y * dir.y + dir.x * dir.x) -
                  circle.radius;
  if (std::fabs(e) < kLineTolerance) {
    out.push_back(foot);
  } else if (e < -kLineTolerance) {
    out.reserve(out.size() + 2);
    out.push_back(foot + half);
    out.push_back(foot - half);
  }
  // Otherwise (a miss, or NaN from a line without direction) nothing is appended.
}

// The ellipse is center + cos t * u + sin t * v; a candidate k = cos t gives the two points with
// sin t = +-sqrt(1 - k^2), each kept only when it satisfies the line equation.
void intersect_ellipse_line(const Ellipse2f& ellipse, const Line2f& line, MultiPoint2f& out) {
  const Vector2f u = rotate(ellipse.axis.w, 0.0f, ellipse.radian.radian);
  const Vector2f v = rotate(0.0f, ellipse.axis.h, ellipse.radian.radian);
  const Point2f& c0 = ellipse.center;
  const float alpha = line.a * u.x + line.b * u.y;
  const float beta = line.a * v.x + line.b * v.y;
  const float gamma = (line.a * c0.x + line.b * c0.y) + line.c;
  const float d = alpha * alpha + beta * beta;
  const float disc = d - gamma * gamma;

  // At most four points; collected first so that `out` changes in one step.
  Point2f found[4];
  int count = 0;
  auto try_candidate = [&](float k) {
    if (!(k >= -1.0f && k <= 1.0f)) return;
    const float w = std::sqrt(1.0f - k * k);
    auto test = [&](float x, float y) {
      if (std::fabs((line.a * x + line.b * y) + line.c) < kLineTolerance) found[count++] = Point2f(x, y);
    };
    test((k * u.x + c0.x) + w * v.x, (k * u.y + c0.y) + w * v.y);
    if (k != -1.0f && k != 1.0f) test((k * u.x + c0.x) - w * v.x, (k * u.y + c0.y) - w * v.y);
  };
  if (std::fabs(beta * beta * disc) < kLineTolerance) {
    try_candidate(-alpha * gamma / d);
  } else {
    const float s = std::sqrt(disc);
    try_candidate((s * beta - gamma * alpha) / d);
    try_candidate((-alpha * gamma - s * beta) / d);
  }
  out.insert(out.end(), found, found + count);
}

}  // namespace

void intersection(const Circle2f& circle, const Line2f& line, MultiPoint2f& out) {
  intersect_circle_line(circle, line, out);
}
void intersection(const Line2f& line, const Circle2f& circle, MultiPoint2f& out) {
  intersect_circle_line(circle, line, out);
}
void intersection(const Ellipse2f& ellipse, const Line2f& line, MultiPoint2f& out) {
  intersect_ellipse_line(ellipse, line, out);
}
void intersection(const Line2f& line, const Ellipse2f& ellipse, MultiPoint2f& out) {
  intersection(ellipse, line, out);
}

// Parallel lines (|det| below the tolerance) leave `out` as it was.
void intersection(const Line2f& l1, const Line2f& l2, Point2f& out) {
  const float det = l1.a * l2.b - l2.a * l1.b;
  if (std::fabs(det) < kLineTolerance) return;
  out.x = (l1.b * l2.c - l2.b * l1.c) / det;
  out.y = (l1.c * l2.a - l2.c * l1.a) / det;
}

}  // namespace geometry
}  // namespace meridex
