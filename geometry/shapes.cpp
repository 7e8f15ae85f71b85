/*
 * Builds boxes, rotated rectangles, ellipses and arcs from corners, centres or foci, and derives
 * their corner rings, bounding boxes, normal forms, equality and measures. Corner work for rotated
 * shapes runs through one path: half extents are turned by the angle in float, added to the
 * centre, and for integer shapes truncated. The bounding box of a rotated rectangle is taken from
 * the ring it produces, so it inherits that ring's rounding. Angles are stored as given; the
 * normalising methods and the comparison helper reduce them when needed.
 */
#include <algorithm>
#include <cmath>

#include <boost/numeric/conversion/converter_policies.hpp>

#include "detail/widen.h"
#include "meridex/geometry/convert.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

namespace {

// R(v, theta) in single precision.
Vector2f rotate(const Vector2f& v, float theta) {
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  return Vector2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The four corner offsets from the centre, counter-clockwise from the (+w, +h) corner.
void corner_offsets(float w, float h, float theta, Vector2f (&offsets)[4]) {
  // At angle 0 a 4 by 2 rectangle gives (2,1), (-2,1), (-2,-1), (2,-1). Both ring builders and
  // wide_corners rely on this order.
  const float hw = w / 2.0f;
  const float hh = h / 2.0f;
  offsets[0] = rotate(Vector2f(hw, hh), theta);
  offsets[1] = rotate(Vector2f(-hw, hh), theta);
  offsets[2] = rotate(Vector2f(-hw, -hh), theta);
  offsets[3] = rotate(Vector2f(hw, -hh), theta);
}

// The box from the smallest to the largest coordinates of a rotated rectangle's corners.
template <class Rect, class Ring>
Rect corner_box(const Ring& corners) {
  // Seeds both extremes with the first corner, so the ring must not be empty; the rings passed
  // here hold four points.
  auto lo = corners[0], hi = corners[0];
  for (const auto& p : corners) {
    lo.x = std::min(lo.x, p.x);
    hi.x = std::max(hi.x, p.x);
    lo.y = std::min(lo.y, p.y);
    hi.y = std::max(hi.y, p.y);
  }
  return Rect(lo, hi);
}

// An angle reduced into [0, 2*pi) for comparison; no wrap at the seam.
float reduced_angle(float angle) {
  // fmod keeps the sign of its dividend, so a negative remainder is moved up one turn: -pi/2
  // becomes 3*pi/2.
  float r = std::fmod(angle, kTwoPi);
  if (r < 0) r += kTwoPi;
  return r;
}

// Whole turns do not matter here, but half turns do: a rectangle turned by pi covers the same area
// and still compares as different.
bool same_angle(const Radian& a, const Radian& b) {
  return detail::near_equal(reduced_angle(a.radian), reduced_angle(b.radian));
}

// Differences and squares are taken in double, since the square of a large float coordinate can
// exceed the float range.
float point_distance(const Point2f& a, const Point2f& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Thrown as a plain pointer, so a handler must catch const char*; one for std::exception does not
// see it.
const char* const kNonPositiveAxes = "Error: major_semi_axis and minor_semi_axis must be positive value.";

}  // namespace

// ---- Boxes ----

Rect2f::Rect2f(const Point& a, const Point& b)
    : min_corner(a.x > b.x ? b.x : a.x, a.y > b.y ? b.y : a.y),
      size(a.x > b.x ? a.x - b.x : b.x - a.x, a.y > b.y ? a.y - b.y : b.y - a.y) {}

Rect2f::Rect2f(const Rect2i& rect) { convert(rect, *this); }

Ring2f Rect2f::to_ring() const {
  Ring2f ring;
  convert(*this, ring);
  return ring;
}

// Accepts opposite corners in any order by subtracting the smaller coordinate from the larger:
// (5,1) and (2,7) give the minimum corner (2,1) and size 3 by 6.
Rect2i::Rect2i(const Point& a, const Point& b)
    : min_corner(a.x > b.x ? b.x : a.x, a.y > b.y ? b.y : a.y),
      size(static_cast<Size::Elem>(a.x > b.x ? detail::wrap_sub(a.x, b.x) : detail::wrap_sub(b.x, a.x)),
           static_cast<Size::Elem>(a.y > b.y ? detail::wrap_sub(a.y, b.y) : detail::wrap_sub(b.y, a.y))) {}

Rect2i::Rect2i(const Rect2f& rect) : Rect2i(convert_to_int(rect, kRoundToNearestInt)) {}

Ring2i Rect2i::to_ring() const {
  Ring2i ring;
  convert(*this, ring);
  return ring;
}

// ---- Rotated rectangles ----

RotateRect2f::RotateRect2f(Point origin, Elem w, Elem h, Radian radian)
    : center(origin + rotate(Vector2f(w * 0.5f, h * 0.5f), radian.radian)), size(w, h), radian(radian) {}

RotateRect2f::RotateRect2f(const RotateRect2i& rect)
    : center(Point2f(rect.center)), size(Size2f(rect.size)), radian(rect.radian) {}

// The ring is left open: four points, with the first not repeated.
Ring2f RotateRect2f::to_ring() const {
  Vector2f offsets[4];
  corner_offsets(size.w, size.h, radian.radian, offsets);
  Ring2f ring;
  ring.reserve(4);
  for (const Vector2f& offset : offsets) ring.push_back(center + offset);
  return ring;
}

Rect2f RotateRect2f::bounding_box() const { return corner_box<Rect2f>(to_ring()); }

RotateRect2f RotateRect2f::norm() const {
  float a = std::fmod(radian.radian, kPi);
  if (a < 0) a += kPi;
  if (a > kHalfPi) return RotateRect2f(center, Size2f(size.h, size.w), Radian(a - kHalfPi));
  return RotateRect2f(center, size, Radian(a));
}

// Like norm(), but angle 0 is expressed as pi/2 with swapped sides, so 4 by 2 at 0 becomes 2 by 4
// at pi/2. The tolerance keeps an angle a hair above pi/2 from flipping to the other form.
RotateRect2f RotateRect2f::norm_compatible_opencv() const {
  float a = std::fmod(radian.radian, kPi);
  if (a < 0) a += kPi;
  if (a - kHalfPi > kEpsilon) return RotateRect2f(center, Size2f(size.h, size.w), Radian(a - kHalfPi));
  if (std::fabs(a) < kEpsilon) return RotateRect2f(center, Size2f(size.h, size.w), Radian(kHalfPi));
  return RotateRect2f(center, size, Radian(a));
}

// Compares the representation, not the covered area: 4 by 2 at 0 differs from 2 by 4 at pi/2, even
// after norm(). norm_compatible_opencv() brings both to the same form.
bool RotateRect2f::operator==(const RotateRect2f& other) const {
  return center == other.center && size == other.size && same_angle(radian, other.radian);
}

// Half extents in double rounded to float, rotated in float, added to the float origin and
// truncated toward zero (range-checked).
RotateRect2i::RotateRect2i(Point origin, Elem w, Elem h, Radian radian)
    : size(static_cast<Size::Elem>(w), static_cast<Size::Elem>(h)), radian(radian) {
  // Dividing as double keeps the half of an odd side: origin (10,10) with 5 by 3 at angle 0 gives
  // 12.5 and 11.5, truncated to the centre (12,11).
  const Vector2f half(static_cast<float>(static_cast<double>(w) / 2.0),
                      static_cast<float>(static_cast<double>(h) / 2.0));
  const Vector2f offset = rotate(half, radian.radian);
  center = Point2i(detail::retain_int_part(static_cast<float>(origin.x) + offset.x),
                   detail::retain_int_part(static_cast<float>(origin.y) + offset.y));
}

RotateRect2i::RotateRect2i(const RotateRect2f& rect)
    : center(Point2i(rect.center)), size(Size2i(rect.size)), radian(rect.radian) {}

// Each corner is truncated toward zero on its own, so the ring need not be an exact rectangle: 3
// by 1 centred on (0,0) at angle 0 collapses to corners with x = 1 or -1 and y = 0.
Ring2i RotateRect2i::to_ring() const {
  Vector2f offsets[4];
  corner_offsets(static_cast<float>(size.w), static_cast<float>(size.h), radian.radian, offsets);
  const Point2f c(center);
  Ring2i ring;
  ring.reserve(4);
  for (const Vector2f& offset : offsets) {
    const Point2f corner = c + offset;
    ring.emplace_back(detail::retain_int_part(corner.x), detail::retain_int_part(corner.y));
  }
  return ring;
}

// Encloses the truncated corners, so it can be smaller than the real rectangle; the 3 by 1 case
// above yields 2 by 0.
Rect2i RotateRect2i::bounding_box() const { return corner_box<Rect2i>(to_ring()); }

// The corners of `to_ring`, truncated in double with no range check.
detail::WideCorners detail::wide_corners(const RotateRect2i& rect) {
  // Must follow the same float steps as to_ring(), so that corners within the integer range come
  // out identical in both.
  Vector2f offsets[4];
  corner_offsets(static_cast<float>(rect.size.w), static_cast<float>(rect.size.h), rect.radian.radian, offsets);
  const Point2f c(rect.center);
  WideCorners corners;
  for (int i = 0; i < 4; ++i) {
    const Point2f corner = c + offsets[i];
    // NaN has no integer part and is refused; large values pass on as doubles.
    if (std::isnan(corner.x) || std::isnan(corner.y)) throw boost::numeric::bad_numeric_cast();
    corners.x[i] = std::trunc(static_cast<double>(corner.x));
    corners.y[i] = std::trunc(static_cast<double>(corner.y));
  }
  return corners;
}

bool RotateRect2i::operator==(const RotateRect2i& other) const {
  return center == other.center && size == other.size && same_angle(radian, other.radian);
}

// ---- Ellipse ----

Ellipse2f::Ellipse2f(Point center, float major_semi_axis, float minor_semi_axis, Radian radian)
    : center(center), axis(major_semi_axis, minor_semi_axis), radian(radian) {
  // Zero is refused too. The order of the axes is not checked; correct() establishes it.
  if (major_semi_axis <= 0 || minor_semi_axis <= 0) throw kNonPositiveAxes;
}

Ellipse2f::Ellipse2f(Point center, Axis axis, Radian radian) : center(center), axis(axis), radian(radian) {
  if (axis.w <= 0 || axis.h <= 0) throw kNonPositiveAxes;
}

Ellipse2f::Ellipse2f(const Point& focus1, const Point& focus2, const Point& point)
    : center((focus1.x + focus2.x) * 0.5f, (focus1.y + focus2.y) * 0.5f), radian(azimuth(focus1, focus2)) {
  // The distances from a point on the ellipse to the foci add up to twice the major semi-axis.
  // Foci (-3,0) and (3,0) with point (0,4) give a = 5, c = 3 and a minor semi-axis of 4.
  const float a = (point_distance(focus1, point) + point_distance(focus2, point)) * 0.5f;
  const float c = point_distance(focus1, focus2) * 0.5f;
  axis = Size2f(a, std::sqrt(a * a - c * c));
}

// Describes x^2/a^2 + y^2/b^2 = d about the centre: a = 3, b = 2, d = 4 gives semi-axes 6 and 4.
Ellipse2f::Ellipse2f(float a, float b, float d, Point center)
    : center(center), axis(std::sqrt(d) * a, std::sqrt(d) * b), radian(0.0f) {}

// The result is the eccentricity when axis.w is the larger axis, as after correct(): axes 5 and 4
// give 3/5 = 0.6.
float Ellipse2f::ecc() const { return std::sqrt(std::fabs(axis.w * axis.w - axis.h * axis.h)) / axis.w; }

// Places the foci along the axis.w direction, the one on the negative side first.
Ellipse2f::Focus Ellipse2f::focus() const {
  const float f = std::sqrt(std::fabs(axis.w * axis.w - axis.h * axis.h));
  return Focus(center + rotate(Vector2f(-f, 0.0f), radian.radian), center + rotate(Vector2f(f, 0.0f), radian.radian));
}

// Swapping the axes needs the extra quarter turn to keep the same curve: 2 by 5 at 0 becomes 5 by
// 2 at pi/2. The angle is not reduced afterwards.
Ellipse2f& Ellipse2f::correct() {
  if (axis.w < axis.h) {
    std::swap(axis.w, axis.h);
    radian.radian += kHalfPi;
  }
  return *this;
}

// Points of the ellipse are centre + u*cos(t) + v*sin(t), whose largest x offset is sqrt(u.x^2 +
// v.x^2), and likewise for y. This gives the tight box, not the box of the rotated axis rectangle.
Ellipse2f::Rect Ellipse2f::bounding_box() const {
  const Vector2f u = rotate(Vector2f(axis.w, 0.0f), radian.radian);
  const Vector2f v = rotate(Vector2f(0.0f, axis.h), radian.radian);
  const float hx = std::sqrt(u.x * u.x + v.x * v.x);
  const float hy = std::sqrt(u.y * u.y + v.y * v.y);
  return Rect(Point2f(center.x - hx, center.y - hy), Point2f(center.x + hx, center.y + hy));
}

bool Ellipse2f::operator==(const Ellipse2f& other) const {
  return center == other.center && axis == other.axis && same_angle(radian, other.radian);
}

// ---- Arc ----

Radian Arc2f::angle() const { return Radian(end_angle.radian - start_angle.radian).norm(kTwoPi); }

// Uses the reduced sweep from start to end, so equal angles give length 0.
float Arc2f::length() const { return angle().radian * radius; }

Arc2f& Arc2f::norm(float divisor) {
  start_angle = start_angle.norm(divisor);
  end_angle = end_angle.norm(divisor);
  return *this;
}

// Angles are compared as stored, without reduction: 0 and 2*pi differ here, unlike in the ellipse
// and rectangle comparisons.
bool Arc2f::operator==(const Arc2f& other) const {
  return detail::near_equal(start_angle.radian, other.start_angle.radian) &&
         detail::near_equal(end_angle.radian, other.end_angle.radian) &&
         detail::near_equal(center.x, other.center.x) && detail::near_equal(center.y, other.center.y) &&
         detail::near_equal(radius, other.radius);
}

// ---- Free measures ----

float area(const Rect2f& rect) {
  // Measures between the corners as float can represent them, not the stored size: at x = 16777216
  // a width of 1 is lost in the sum and counts as 0. Using size.w directly would change such
  // results.
  const float w = (rect.min_corner.x + rect.size.w) - rect.min_corner.x;
  const float h = (rect.min_corner.y + rect.size.h) - rect.min_corner.y;
  return static_cast<float>(static_cast<double>(w) * h);
}
unsigned int area(const Rect2i& rect) { return rect.size.h * rect.size.w; }
float area(const RotateRect2f& rect) { return rect.area(); }
// Float holds every whole number only up to 2^24 = 16777216; larger areas may be rounded.
float area(const RotateRect2i& rect) { return static_cast<float>(rect.area()); }
float area(const Circle2f& circle) { return circle.area(); }
float area(const Circle2i& circle) { return circle.area(); }
float area(const Ellipse2f& ellipse) { return ellipse.area(); }

float perimeter(const Rect2f& rect) { return rect.perimeter(); }
unsigned int perimeter(const Rect2i& rect) { return (rect.size.h + rect.size.w) * 2u; }
float perimeter(const RotateRect2f& rect) { return rect.perimeter(); }
float perimeter(const RotateRect2i& rect) { return static_cast<float>(rect.perimeter()); }
float perimeter(const Circle2f& circle) { return circle.perimeter(); }
float perimeter(const Circle2i& circle) { return circle.perimeter(); }

}  // namespace geometry
}  // namespace meridex
