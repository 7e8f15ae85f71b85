// Library members of the small value types.
#include "ovix/core/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "detail/errors.h"
#include "ovix/core/base.h"

namespace ovix {

RotatedRect::RotatedRect(const Point2f& point1, const Point2f& point2, const Point2f& point3) {
  const double ax = point2.x - point1.x, ay = point2.y - point1.y;
  const double bx = point3.x - point2.x, by = point3.y - point2.y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  // Perpendicular up to float rounding of the corners.
  if (std::fabs(ax * bx + ay * by) > 1e-3 * std::max(1.0, la * lb))
    detail::throw_arguments_error("the three corners do not span a right angle", "ovix::RotatedRect::RotatedRect");
  center = Point2f(static_cast<float>((point1.x + point3.x) * 0.5), static_cast<float>((point1.y + point3.y) * 0.5));
  size = Size2f(static_cast<float>(la), static_cast<float>(lb));
  angle = static_cast<float>(std::atan2(ay, ax) * 180.0 / OVIX_PI);
}

void RotatedRect::points(Point2f pts[]) const {
  const double rad = angle * OVIX_PI / 180.0;
  const double b = std::cos(rad) * 0.5, a = std::sin(rad) * 0.5;
  pts[0].x = static_cast<float>(center.x - a * size.height - b * size.width);
  pts[0].y = static_cast<float>(center.y + b * size.height - a * size.width);
  pts[1].x = static_cast<float>(center.x + a * size.height - b * size.width);
  pts[1].y = static_cast<float>(center.y - b * size.height - a * size.width);
  pts[2].x = static_cast<float>(2 * center.x - pts[0].x);
  pts[2].y = static_cast<float>(2 * center.y - pts[0].y);
  pts[3].x = static_cast<float>(2 * center.x - pts[1].x);
  pts[3].y = static_cast<float>(2 * center.y - pts[1].y);
}

Rect_<int> RotatedRect::bounding_rect() const {
  Point2f pt[4];
  points(pt);
  float x0 = pt[0].x, x1 = pt[0].x, y0 = pt[0].y, y1 = pt[0].y;
  for (const Point2f& p : pt) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  // Clamped conversions: corners beyond the int range or NaN must not reach a plain cast.
  auto to_int = [](double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, v)));
  };
  const int left = to_int(std::floor(x0)), top = to_int(std::floor(y0));
  const int right = to_int(std::ceil(x1)), bottom = to_int(std::ceil(y1));
  return Rect_<int>(left, top, static_cast<int>(static_cast<int64_t>(right) - left + 1 > INT32_MAX ? INT32_MAX : right - static_cast<int64_t>(left) + 1),
                    static_cast<int>(static_cast<int64_t>(bottom) - top + 1 > INT32_MAX ? INT32_MAX : bottom - static_cast<int64_t>(top) + 1));
}

double RNG::gaussian(double sigma) {
  // Marsaglia's polar method on the generator's own doubles.
  double u, v, s;
  do {
    u = uniform(-1.0, 1.0);
    v = uniform(-1.0, 1.0);
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  return sigma * u * std::sqrt(-2.0 * std::log(s) / s);
}

}  // namespace ovix
