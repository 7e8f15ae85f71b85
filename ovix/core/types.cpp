// Library members of the small value types.
#include "ovix/core/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "detail/errors.h"
#include "ovix/core/base.h"
#include "ovix/core/check.h"

namespace ovix {

namespace detail {

void rect_area_check_failed() {
  check_failed("!std::numeric_limits<_Tp>::is_integer || width == 0 || result / width == height",
               "ovix::Rect_<int>::area", kTypesHeader, 1789);
}

}  // namespace detail

template <>
void Scalar_<double>::scalar_index_check_failed(const char* member, int line) {
  const std::string func = std::string("ovix::Scalar_<double>::") + member;
  detail::check_failed("(unsigned)i < 4", func.c_str(), detail::kTypesHeader, line);
}

namespace {

// The integer value of an already integral double, refused when it is NaN or leaves the 32-bit
// range (a plain cast would be undefined there).
int checked_int(double integral, double value, const char* func) {
  if (std::isnan(value)) throw std::invalid_argument(std::string(func) + ": NaN has no integer value");
  if (!(integral >= -2147483648.0 && integral <= 2147483647.0))
    throw std::overflow_error(std::string(func) + ": the result lies outside the 32-bit integer range");
  return static_cast<int>(integral);
}

}  // namespace

int floor(double value) { return checked_int(std::floor(value), value, "floor"); }
int ceil(double value) { return checked_int(std::ceil(value), value, "ceil"); }
// nearbyint rounds in the current mode, which the library never changes: to nearest, ties to even.
int round(double value) { return checked_int(std::nearbyint(value), value, "round"); }

Moments::Moments()
    : m00(0), m10(0), m01(0), m20(0), m11(0), m02(0), m30(0), m21(0), m12(0), m03(0),
      mu20(0), mu11(0), mu02(0), mu30(0), mu21(0), mu12(0), mu03(0),
      nu20(0), nu11(0), nu02(0), nu30(0), nu21(0), nu12(0), nu03(0) {}

Moments::Moments(double m00_, double m10_, double m01_, double m20_, double m11_, double m02_, double m30_,
                 double m21_, double m12_, double m03_)
    : Moments() {
  m00 = m00_, m10 = m10_, m01 = m01_, m20 = m20_, m11 = m11_, m02 = m02_;
  m30 = m30_, m21 = m21_, m12 = m12_, m03 = m03_;
  if (m00 == 0) return;
  // Central moments from the raw ones about the centroid (cx, cy).
  const double cx = m10 / m00, cy = m01 / m00;
  mu20 = m20 - m10 * cx;
  mu11 = m11 - m10 * cy;
  mu02 = m02 - m01 * cy;
  mu30 = m30 - cx * (3 * mu20 + cx * m10);
  mu21 = m21 - cx * (2 * mu11 + cx * m01) - cy * mu20;
  mu12 = m12 - cy * (2 * mu11 + cy * m10) - cx * mu02;
  mu03 = m03 - cy * (3 * mu02 + cy * m01);
  // Scale invariance: mu_pq / m00^(1 + (p + q) / 2).
  const double inv = 1.0 / m00, s2 = inv * inv, s3 = s2 * std::sqrt(std::fabs(inv));
  nu20 = mu20 * s2;
  nu11 = mu11 * s2;
  nu02 = mu02 * s2;
  nu30 = mu30 * s3;
  nu21 = mu21 * s3;
  nu12 = mu12 * s3;
  nu03 = mu03 * s3;
}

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
  // The rectangle holds x <= px < x + width, so the last column is the one of the largest corner.
  const int right = to_int(std::floor(x1)), bottom = to_int(std::floor(y1));
  auto extent = [](int first, int last) {
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(last) - first + 1, INT32_MAX));
  };
  return Rect_<int>(left, top, extent(left, right), extent(top, bottom));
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
