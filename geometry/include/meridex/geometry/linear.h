#pragma once
// Straight figures: segments, infinite lines and rays.

#include <utility>

#include "meridex/geometry/point.h"

namespace meridex {
namespace geometry {

struct Line2f;
struct Segment2i;

// A pair of end points; `first` and `second` are the members of the standard pair.
struct Segment2f : public std::pair<Point2f, Point2f>, public IGeometry {
  using Point = Point2f;
  using Vector = Vector2f;

  Segment2f() = default;
  Segment2f(const Point& first, const Point& second) : std::pair<Point2f, Point2f>(first, second) {}
  // From p along v for the given length (a zero v gives IEEE infinities or NaN).
  Segment2f(const Point& p, const Vector& v, const float& length);
  explicit Segment2f(const Segment2i& segment);

  GeometryType type() const override { return kSegment2f; }

  float length() const;
  bool is_point() const;
  Line2f in_line() const;
  Radian azimuth() const;
};

struct Segment2i : public std::pair<Point2i, Point2i>, public IGeometry {
  using Point = Point2i;
  using Vector = Vector2i;

  Segment2i() = default;
  Segment2i(const Point& first, const Point& second) : std::pair<Point2i, Point2i>(first, second) {}
  // The far end is rounded to the nearest integer point (kRoundToNearestInt).
  Segment2i(const Point& p, const Vector& v, const float& length);

  GeometryType type() const override { return kSegment2i; }

  float length() const;
  bool is_point() const;
  Line2f in_line() const;
  Radian azimuth() const;
};

// The line a*x + b*y + c = 0; the direction of the line is (b, -a).
struct Line2f : public IGeometry {
  using Elem = float;
  using Point = Point2f;
  using Vector = Vector2f;
  using Segment = Segment2f;

  Elem a;
  Elem b;
  Elem c;

  Line2f(Elem a, Elem b, Elem c) : a(a), b(b), c(c) {}
  // Oriented from p1 towards p2; nearly axis-parallel lines get coefficients of magnitude 1.
  Line2f(const Point& p1, const Point& p2);
  Line2f(const Point& p, const Vector& v);
  explicit Line2f(const Segment& s);
  explicit Line2f(const Segment2i& s);

  GeometryType type() const override { return kLine2f; }

  Radian azimuth() const;
  Point2f passing_point() const;
  // The point of the line at x = value; a vertical line that misses gives the marker
  // (-2147483648, -2147483648).
  Point2f intersection_by_x(float value) const;
  // The point of the line at y = value; a horizontal line that misses gives the same marker.
  Point2f intersection_by_y(float value) const;
};

struct Ray2f : public IGeometry {
  using Point = Point2f;
  using Vector = Vector2f;

  Point start;
  Vector direction;  // stored as given, not normalised

  Ray2f(Point start, const Vector& direction) : start(start), direction(direction) {}
  Ray2f(const Point& a, const Point& b) : start(a), direction(b - a) {}

  GeometryType type() const override { return kRay2f; }

  Radian azimuth() const;
  Line2f in_line() const;
};

struct Ray2i : public IGeometry {
  using Point = Point2i;
  using Vector = Vector2i;

  Point start;
  Vector direction;

  Ray2i(Point start, const Vector& direction) : start(start), direction(direction) {}
  Ray2i(const Point& a, const Point& b) : start(a), direction(b - a) {}

  GeometryType type() const override { return kRay2i; }

  Radian azimuth() const;
  Line2f in_line() const;
};

}  // namespace geometry
}  // namespace meridex
