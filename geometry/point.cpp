/*
 * Implements the arithmetic, products, lengths and directions of float and integer points and
 * vectors, plus the checked conversion of a float size to an integer one. Directions of both kinds
 * end in azimuth_of, which receives an angle already computed: in float for float input, in double
 * for integer input. The in-place operations change their first argument. Those on integers go
 * through the detail helpers instead of the built-in operators, because signed overflow is
 * undefined in C++.
 */
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <boost/numeric/conversion/converter_policies.hpp>

#include "meridex/geometry/convert.h"
#include "meridex/geometry/point.h"

namespace meridex {
namespace geometry {

namespace detail {

// Neither path returns. Besides division by zero, the one int32 quotient that does not exist is
// -2147483648 / -1, as 2147483648 does not fit.
void throw_integer_division_error(bool by_zero) {
  if (by_zero) throw std::domain_error("integer division by zero");
  throw std::overflow_error("integer division overflow");
}

}  // namespace detail

namespace {

// The angle of (dx, dy) from the positive x axis towards the positive y axis, by the library's
// formula on atan2(dx, dy); directions with both components at or below -kEpsilon take the
// other branch.
float azimuth_of(float dx, float dy, float phi) {
  // The second return keeps the third quadrant negative: for (-1, -1), phi is -3/4 pi and the
  // result is -3/4 pi, where the first return would give 5/4 pi.
  if (dy > -kEpsilon || dx > -kEpsilon) return kHalfPi - phi;
  return kMinusThreeHalfPi - phi;
}

// A vector of two positive zeros has phi 0 and so gets kHalfPi.
Radian azimuth_float(float dx, float dy) { return Radian(azimuth_of(dx, dy, std::atan2(dx, dy))); }

// Integer differences can need more digits than a float holds, so atan2 runs in double and the
// finished angle is rounded. The float copies of dx and dy serve the branch test alone.
Radian azimuth_int(double dx, double dy) {
  const float phi = static_cast<float>(std::atan2(dx, dy));
  return Radian(azimuth_of(static_cast<float>(dx), static_cast<float>(dy), phi));
}

// roundf, then the low 32 bits of the integer; only values of [-2^31, 2^32) have such a
// representation that callers can rely on, so anything else (and NaN) is refused.
Size2i::Elem size_member(float v) {
  const float r = std::round(v);
  // NaN has to be caught first: it fails both range comparisons below and would reach the cast.
  // Infinities are caught by those comparisons.
  if (std::isnan(r)) throw boost::numeric::bad_numeric_cast();
  if (r < -2147483648.0f) throw boost::numeric::negative_overflow();
  if (r >= 4294967296.0f) throw boost::numeric::positive_overflow();
  // The step through int64_t keeps the cast from float defined over the whole accepted range, for
  // example for 3000000000, which is too large for int32.
  return static_cast<Size2i::Elem>(static_cast<int64_t>(r));
}

}  // namespace

Radian Radian::norm(float divisor) const {
  // fmod keeps the sign of the dividend, so a negative remainder is moved up by one divisor: -7
  // with divisor 6 leaves -1, then 5.
  float r = std::fmod(radian, divisor);
  if (r < 0) r += divisor;
  return Radian(r);
}

Vector2f Radian::unit_vector() const { return Vector2f(std::cos(radian), std::sin(radian)); }

Size2i::Size2i(const Size2f& size) : w(size_member(size.w)), h(size_member(size.h)) {}

Point2i::Point2i(const Point2f& p) : x(detail::round_to_int(p.x)), y(detail::round_to_int(p.y)) {}

Radian Vector2f::azimuth() const { return azimuth_float(x, y); }
float Vector2f::length() const { return std::sqrt(x * x + y * y); }

Radian Vector2i::azimuth() const { return azimuth_int(x, y); }
float Vector2i::length() const {
  // Each square can reach 2^62, so two components of -2^31 sum to 2^63, one more than int64_t
  // holds; the sum is therefore unsigned.
  const uint64_t sx = static_cast<uint64_t>(static_cast<int64_t>(x) * x);
  const uint64_t sy = static_cast<uint64_t>(static_cast<int64_t>(y) * y);
  return static_cast<float>(std::sqrt(static_cast<double>(sx + sy)));
}

void add_point(Point2f& p, const Point2f& q) {
  p.x += q.x;
  p.y += q.y;
}
void subtract_point(Point2f& p, const Point2f& q) {
  p.x -= q.x;
  p.y -= q.y;
}
void multiply_point(Point2f& p, const Point2f& q) {
  p.x *= q.x;
  p.y *= q.y;
}
void divide_point(Point2f& p, const Point2f& q) {
  p.x /= q.x;
  p.y /= q.y;
}
void add_point(Point2i& p, const Point2i& q) {
  p.x = detail::wrap_add(p.x, q.x);
  p.y = detail::wrap_add(p.y, q.y);
}
void subtract_point(Point2i& p, const Point2i& q) {
  p.x = detail::wrap_sub(p.x, q.x);
  p.y = detail::wrap_sub(p.y, q.y);
}
void multiply_point(Point2i& p, const Point2i& q) {
  p.x = detail::wrap_mul(p.x, q.x);
  p.y = detail::wrap_mul(p.y, q.y);
}
void divide_point(Point2i& p, const Point2i& q) {
  // Both quotients exist before p is written, so an exception from the second division leaves p as
  // it was.
  const int32_t x = detail::checked_div(p.x, q.x);
  const int32_t y = detail::checked_div(p.y, q.y);
  p.x = x;
  p.y = y;
}

// v is a reference and is read again after p.x has changed, so it must not refer to p.x.
void add_value(Point2f& p, const float& v) {
  p.x += v;
  p.y += v;
}
void subtract_value(Point2f& p, const float& v) {
  p.x -= v;
  p.y -= v;
}
void multiply_value(Point2f& p, const float& v) {
  p.x *= v;
  p.y *= v;
}
void divide_value(Point2f& p, const float& v) {
  p.x /= v;
  p.y /= v;
}
void add_value(Point2i& p, const int& v) {
  p.x = detail::wrap_add(p.x, v);
  p.y = detail::wrap_add(p.y, v);
}
void subtract_value(Point2i& p, const int& v) {
  p.x = detail::wrap_sub(p.x, v);
  p.y = detail::wrap_sub(p.y, v);
}
void multiply_value(Point2i& p, const int& v) {
  p.x = detail::wrap_mul(p.x, v);
  p.y = detail::wrap_mul(p.y, v);
}
void divide_value(Point2i& p, const int& v) {
  const int32_t x = detail::checked_div(p.x, v);
  const int32_t y = detail::checked_div(p.y, v);
  p.x = x;
  p.y = y;
}

// The order of the arguments sets the sign: (2, 3) and (4, 5) give 2 * 5 - 3 * 4 = -2, and swapped
// they give 2.
int cross_product(const Point2i& a, const Point2i& b) {
  return detail::wrap_sub(detail::wrap_mul(a.x, b.y), detail::wrap_mul(a.y, b.x));
}
float cross_product(const Point2f& a, const Point2f& b) { return a.x * b.y - a.y * b.x; }

int dot_product(const Vector2i& a, const Vector2i& b) {
  return detail::wrap_add(detail::wrap_mul(a.x, b.x), detail::wrap_mul(a.y, b.y));
}
int dot_product(const Point2i& a, const Point2i& b) {
  return detail::wrap_add(detail::wrap_mul(a.x, b.x), detail::wrap_mul(a.y, b.y));
}
float dot_product(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
float dot_product(const Point2f& a, const Point2f& b) { return a.x * b.x + a.y * b.y; }

Radian azimuth(const Point2f& from, const Point2f& to) { return azimuth_float(to.x - from.x, to.y - from.y); }
Radian azimuth(const Point2i& from, const Point2i& to) {
  // Widened before subtracting, since the difference of two int coordinates may not fit an int:
  // 2147483647 - (-1) is 2^31.
  return azimuth_int(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y);
}
// The direction of b - a, not the angle between the two vectors: (1, 0) and (0, 1) give the
// direction of (-1, 1), which is 3/4 pi.
Radian azimuth(const Vector2f& a, const Vector2f& b) { return azimuth_float(b.x - a.x, b.y - a.y); }
Radian azimuth(const Vector2i& a, const Vector2i& b) {
  return azimuth_int(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}
Radian azimuth(const Vector2f& v) { return v.azimuth(); }
Radian azimuth(const Vector2i& v) { return v.azimuth(); }

float length(const Vector2f& v) { return v.length(); }
float length(const Vector2i& v) { return v.length(); }

}  // namespace geometry
}  // namespace meridex
