#pragma once
// Closed shapes described by a few numbers: boxes, rotated rectangles, circles, ellipses, arcs.
//
// The integer forms compute their corner sums and measures in 32-bit arithmetic that wraps
// around (the unsigned size added to the signed coordinate), never signed overflow.

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"

namespace meridex {
namespace geometry {

struct Rect2i;
struct RotateRect2i;

// Axis-aligned box: x from min_corner.x to min_corner.x + size.w, likewise y; the maximum corner
// is derived, never stored.
struct Rect2f : public IGeometry {
  using Point = Point2f;
  using Size = Size2f;
  using Elem = float;

  Point min_corner;
  Size size;

  Rect2f() = default;
  Rect2f(Point min_corner, Size size) : min_corner(min_corner), size(size) {}
  Rect2f(Point min_corner, const Elem& w, const Elem& h) : min_corner(min_corner), size(w, h) {}
  // Any two opposite corners.
  Rect2f(const Point& a, const Point& b);
  explicit Rect2f(const Rect2i& rect);

  GeometryType type() const override { return kRect2f; }

  Point xmin_ymin() const { return min_corner; }
  Point xmax_ymin() const { return Point(min_corner.x + size.w, min_corner.y); }
  Point xmax_ymax() const { return Point(min_corner.x + size.w, min_corner.y + size.h); }
  Point xmin_ymax() const { return Point(min_corner.x, min_corner.y + size.h); }
  float area() const { return size.h * size.w; }
  float perimeter() const { return (size.h + size.w) * 2.0f; }
  float long_side() const { return size.h <= size.w ? size.w : size.h; }
  float short_side() const { return size.h < size.w ? size.h : size.w; }
  // The four corners from the minimum corner, counter-clockwise, not closed.
  Ring2f to_ring() const;
  bool operator==(const Rect2f& other) const {
    return min_corner == other.min_corner && size == other.size;
  }
};

struct Rect2i : public IGeometry {
  using Point = Point2i;
  using Size = Size2i;
  using Elem = int;

  Point min_corner;
  Size size;

  Rect2i() = default;
  Rect2i(Point min_corner, Size size) : min_corner(min_corner), size(size) {}
  // A negative width or height lands in the unsigned size as its 32-bit pattern.
  Rect2i(Point min_corner, const Elem& w, const Elem& h)
      : min_corner(min_corner), size(static_cast<Size::Elem>(w), static_cast<Size::Elem>(h)) {}
  Rect2i(const Point& a, const Point& b);
  // Both corners rounded to the nearest integer points (kRoundToNearestInt), then spanned.
  explicit Rect2i(const Rect2f& rect);

  GeometryType type() const override { return kRect2i; }

  Point xmin_ymin() const { return min_corner; }
  Point xmax_ymin() const { return Point(detail::wrap_add(min_corner.x, size.w), min_corner.y); }
  Point xmax_ymax() const {
    return Point(detail::wrap_add(min_corner.x, size.w), detail::wrap_add(min_corner.y, size.h));
  }
  Point xmin_ymax() const { return Point(min_corner.x, detail::wrap_add(min_corner.y, size.h)); }
  int area() const { return static_cast<int>(size.h * size.w); }
  int perimeter() const { return static_cast<int>((size.h + size.w) * 2u); }
  int long_side() const { return static_cast<int>(size.h <= size.w ? size.w : size.h); }
  int short_side() const { return static_cast<int>(size.h < size.w ? size.h : size.w); }
  Ring2i to_ring() const;
  bool operator==(const Rect2i& other) const { return min_corner == other.min_corner && size == other.size; }
};

// Centre, size and the rotation of the width axis.
struct RotateRect2f : public IGeometry {
  using Point = Point2f;
  using Size = Size2f;
  using Elem = float;

  Point center;
  Size size;
  Radian radian;

  RotateRect2f() = default;
  RotateRect2f(Point center, Size size, Radian radian = Radian(0.0f)) : center(center), size(size), radian(radian) {}
  // Compatibility form: `origin` is the corner from which the w x h rectangle extends along the
  // rotated axes; the centre is origin + R((w/2, h/2), radian).
  RotateRect2f(Point origin, Elem w, Elem h, Radian radian = Radian(0.0f));
  explicit RotateRect2f(const RotateRect2i& rect);

  GeometryType type() const override { return kRotateRect2f; }

  float area() const { return size.h * size.w; }
  float perimeter() const { return (size.h + size.w) * 2.0f; }
  float long_side() const { return size.h <= size.w ? size.w : size.h; }
  float short_side() const { return size.h < size.w ? size.h : size.w; }
  // Corners counter-clockwise from the (+w, +h) corner of the rectangle's own frame.
  Ring2f to_ring() const;
  Rect2f bounding_box() const;
  // Same area with the angle brought into [0, pi/2].
  RotateRect2f norm() const;
  // Same area with the angle brought into (0, pi/2 + kEpsilon].
  RotateRect2f norm_compatible_opencv() const;
  // Centre and size with the tolerance; angles modulo 2*pi (no wrap at the seam).
  bool operator==(const RotateRect2f& other) const;
};

struct RotateRect2i : public IGeometry {
  using Point = Point2i;
  using Size = Size2i;
  using Elem = int;

  Point center;
  Size size;
  Radian radian;

  RotateRect2i() = default;
  RotateRect2i(Point center, Size size, Radian radian = Radian(0.0f)) : center(center), size(size), radian(radian) {}
  RotateRect2i(Point origin, Elem w, Elem h, Radian radian = Radian(0.0f));
  // Centre rounded (kRoundToNearestInt), size rounded half away from zero, angle copied.
  explicit RotateRect2i(const RotateRect2f& rect);

  GeometryType type() const override { return kRotateRect2i; }

  Size::Elem area() const { return size.h * size.w; }
  Size::Elem perimeter() const { return size.w * 2u + size.h * 2u; }
  Size::Elem long_side() const { return size.h <= size.w ? size.w : size.h; }
  Size::Elem short_side() const { return size.h < size.w ? size.h : size.w; }
  // Corners computed in float and truncated toward zero (kRetainIntPart; out-of-range corners throw).
  Ring2i to_ring() const;
  Rect2i bounding_box() const;
  bool operator==(const RotateRect2i& other) const;
};

struct Circle2f : public IGeometry {
  using Point = Point2f;

  Point center;
  float radius = 0.0f;

  Circle2f() = default;
  Circle2f(Point center, float radius) : center(center), radius(radius) {}

  GeometryType type() const override { return kCircle2f; }

  float area() const { return radius * kPi * radius; }
  float perimeter() const { return radius * kTwoPi; }
  bool operator==(const Circle2f& other) const {
    return center == other.center && detail::near_equal(radius, other.radius);
  }
};

struct Circle2i : public IGeometry {
  using Point = Point2i;

  Point center;
  float radius = 0.0f;  // a float also in the integer circle

  Circle2i() = default;
  Circle2i(Point center, float radius) : center(center), radius(radius) {}

  GeometryType type() const override { return kCircle2i; }

  float area() const { return radius * kPi * radius; }
  float perimeter() const { return radius * kTwoPi; }
  bool operator==(const Circle2i& other) const {
    return center == other.center && detail::near_equal(radius, other.radius);
  }
};

// Centre, the semi-axes (w major, h minor) and the direction of the major semi-axis.
struct Ellipse2f : public IGeometry {
  using Point = Point2f;
  using Axis = Size2f;
  using Focus = Segment2f;
  using Rect = Rect2f;

  Point center;
  Axis axis;
  Radian radian;

  Ellipse2f() = default;
  // These two throw the C string "Error: major_semi_axis and minor_semi_axis must be positive
  // value." when a semi-axis is not greater than 0.
  Ellipse2f(Point center, float major_semi_axis, float minor_semi_axis, Radian radian = Radian(0.0f));
  Ellipse2f(Point center, Axis axis, Radian radian = Radian(0.0f));
  // From the two foci and a point on the ellipse.
  Ellipse2f(const Point& focus1, const Point& focus2, const Point& point);
  // (x - cx)^2 / a^2 + (y - cy)^2 / b^2 = d; nothing checked.
  Ellipse2f(float a, float b, float d = 1.0f, Point center = Point());

  GeometryType type() const override { return kEllipse2f; }

  float area() const { return (axis.h * axis.w) * kPi; }
  float ecc() const;
  Focus focus() const;
  // Makes w the major semi-axis (exchanging w and h and turning by pi/2 when needed).
  Ellipse2f& correct();
  Rect bounding_box() const;
  bool operator==(const Ellipse2f& other) const;
};

struct Arc2f : public IGeometry {
  using Point = Point2f;

  Point center;
  float radius = 0.0f;
  Radian start_angle;
  Radian end_angle;

  Arc2f() = default;
  Arc2f(Point center, float radius, Radian start_angle, Radian end_angle)
      : center(center), radius(radius), start_angle(start_angle), end_angle(end_angle) {}

  GeometryType type() const override { return kArc2f; }

  // Central angle in [0, 2*pi).
  Radian angle() const;
  float length() const;
  // Brings both angles into [0, divisor) in place.
  Arc2f& norm(float divisor = kTwoPi);
  // Each member with the tolerance; angles as stored.
  bool operator==(const Arc2f& other) const;
};

// ---- Measures ----

float area(const Rect2f& rect);
unsigned int area(const Rect2i& rect);
float area(const RotateRect2f& rect);
float area(const RotateRect2i& rect);
float area(const Circle2f& circle);
float area(const Circle2i& circle);
float area(const Ellipse2f& ellipse);

float perimeter(const Rect2f& rect);
unsigned int perimeter(const Rect2i& rect);
float perimeter(const RotateRect2f& rect);
float perimeter(const RotateRect2i& rect);
float perimeter(const Circle2f& circle);
float perimeter(const Circle2i& circle);

}  // namespace geometry
}  // namespace meridex
