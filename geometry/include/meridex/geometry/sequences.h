#pragma once
// Geometries holding a variable number of points. The sequence types are standard vectors of
// their elements (the whole vector interface is theirs) that also answer the geometry type.
//
// Rings are open (the first point is not repeated) and run counter-clockwise, from the positive
// x axis towards the positive y axis; a polygon's inner rings run the other way. Nothing enforces
// this when a ring is built or changed.

#include <initializer_list>
#include <list>
#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"

namespace meridex {
namespace geometry {

struct Ring2i;
struct LineString2i;
struct MultiPoint2i;
struct Polygon2i;
struct MultiPolygon2i;
struct MultiLineString2i;

struct Ring2f : public std::vector<Point2f>, public IGeometry {
  using Point = Point2f;

  Ring2f() = default;
  Ring2f(const std::initializer_list<Point>& points) : std::vector<Point2f>(points) {}
  Ring2f(const std::list<Point>& points) : std::vector<Point2f>(points.begin(), points.end()) {}
  explicit Ring2f(const Ring2i& ring);

  GeometryType type() const override { return kRing2f; }

  // Signed: positive for a counter-clockwise ring.
  float area() const;
  float perimeter() const;
};

struct Ring2i : public std::vector<Point2i>, public IGeometry {
  using Point = Point2i;

  Ring2i() = default;
  Ring2i(const std::initializer_list<Point>& points) : std::vector<Point2i>(points) {}
  Ring2i(const std::list<Point>& points) : std::vector<Point2i>(points.begin(), points.end()) {}
  // Every point rounded to the nearest integer point (kRoundToNearestInt).
  explicit Ring2i(const Ring2f& ring);

  GeometryType type() const override { return kRing2i; }

  float area() const;
  float perimeter() const;
};

struct LineString2f : public std::vector<Point2f>, public IGeometry {
  using Point = Point2f;

  LineString2f() = default;
  LineString2f(const std::initializer_list<Point>& points) : std::vector<Point2f>(points) {}
  LineString2f(const std::list<Point>& points) : std::vector<Point2f>(points.begin(), points.end()) {}
  explicit LineString2f(const LineString2i& line);
  LineString2f(const Point& first, const Point& second) : std::vector<Point2f>{first, second} {}

  GeometryType type() const override { return kLineString2f; }

  float length() const;
};

struct LineString2i : public std::vector<Point2i>, public IGeometry {
  using Point = Point2i;

  LineString2i() = default;
  LineString2i(const std::initializer_list<Point>& points) : std::vector<Point2i>(points) {}
  LineString2i(const std::list<Point>& points) : std::vector<Point2i>(points.begin(), points.end()) {}
  LineString2i(const Point& first, const Point& second) : std::vector<Point2i>{first, second} {}

  GeometryType type() const override { return kLineString2i; }

  float length() const;
};

struct MultiPoint2f : public std::vector<Point2f>, public IGeometry {
  using Point = Point2f;

  MultiPoint2f() = default;
  MultiPoint2f(const std::initializer_list<Point>& points) : std::vector<Point2f>(points) {}
  MultiPoint2f(const std::list<Point>& points) : std::vector<Point2f>(points.begin(), points.end()) {}
  explicit MultiPoint2f(const MultiPoint2i& points);

  GeometryType type() const override { return kMultiPoint2f; }
};

struct MultiPoint2i : public std::vector<Point2i>, public IGeometry {
  using Point = Point2i;

  MultiPoint2i() = default;
  MultiPoint2i(const std::initializer_list<Point>& points) : std::vector<Point2i>(points) {}
  MultiPoint2i(const std::list<Point>& points) : std::vector<Point2i>(points.begin(), points.end()) {}
  // Every point rounded to the nearest integer point (kRoundToNearestInt).
  explicit MultiPoint2i(const MultiPoint2f& points);

  GeometryType type() const override { return kMultiPoint2i; }
};

struct Polygon2f : public IGeometry {
  using Ring = Ring2f;
  using RingList = std::vector<Ring2f>;

  Ring outer;
  RingList inners;

  Polygon2f() = default;
  // The first ring is the outer ring, the others the inner rings; no ring gives an empty polygon.
  Polygon2f(const std::initializer_list<Ring>& rings);
  Polygon2f(const std::list<Ring>& rings);
  explicit Polygon2f(const Polygon2i& polygon);

  GeometryType type() const override { return kPolygon2f; }

  float area() const;
  float perimeter() const;
};

struct Polygon2i : public IGeometry {
  using Ring = Ring2i;
  using RingList = std::vector<Ring2i>;

  Ring outer;
  RingList inners;

  Polygon2i() = default;
  Polygon2i(const std::initializer_list<Ring>& rings);
  Polygon2i(const std::list<Ring>& rings);
  // Every point rounded to the nearest integer point (kRoundToNearestInt).
  explicit Polygon2i(const Polygon2f& polygon);

  GeometryType type() const override { return kPolygon2i; }

  float area() const;
  float perimeter() const;
};

struct MultiPolygon2f : public std::vector<Polygon2f>, public IGeometry {
  using Polygon = Polygon2f;

  MultiPolygon2f() = default;
  MultiPolygon2f(const std::initializer_list<Polygon>& polygons) : std::vector<Polygon2f>(polygons) {}
  MultiPolygon2f(const std::list<Polygon>& polygons) : std::vector<Polygon2f>(polygons.begin(), polygons.end()) {}
  explicit MultiPolygon2f(const MultiPolygon2i& polygons);

  GeometryType type() const override { return kMultiPolygon2f; }
};

struct MultiPolygon2i : public std::vector<Polygon2i>, public IGeometry {
  using Polygon = Polygon2i;

  MultiPolygon2i() = default;
  MultiPolygon2i(const std::initializer_list<Polygon>& polygons) : std::vector<Polygon2i>(polygons) {}
  MultiPolygon2i(const std::list<Polygon>& polygons) : std::vector<Polygon2i>(polygons.begin(), polygons.end()) {}
  // Every point rounded to the nearest integer point (kRoundToNearestInt).
  explicit MultiPolygon2i(const MultiPolygon2f& polygons);

  GeometryType type() const override { return kMultiPolygon2i; }
};

struct MultiLineString2f : public std::vector<LineString2f>, public IGeometry {
  using LineString = LineString2f;

  MultiLineString2f() = default;
  MultiLineString2f(const std::initializer_list<LineString>& lines) : std::vector<LineString2f>(lines) {}
  explicit MultiLineString2f(const MultiLineString2i& lines);

  GeometryType type() const override { return kMultiLineString2f; }
};

struct MultiLineString2i : public std::vector<LineString2i>, public IGeometry {
  using LineString = LineString2i;

  MultiLineString2i() = default;
  MultiLineString2i(const std::initializer_list<LineString>& lines) : std::vector<LineString2i>(lines) {}

  GeometryType type() const override { return kMultiLineString2i; }
};

struct MultiSegment2f : public std::vector<Segment2f>, public IGeometry {
  using Segment = Segment2f;

  MultiSegment2f() = default;
  MultiSegment2f(const std::initializer_list<Segment>& segments) : std::vector<Segment2f>(segments) {}

  GeometryType type() const override { return kMultiSegment2f; }
};

// ---- Appending and clearing ----

void append(Ring2f& target, const Point2f& point);
void append(LineString2f& target, const Point2f& point);
void append(MultiPoint2f& target, const Point2f& point);
void append(Ring2i& target, const Point2i& point);
void append(LineString2i& target, const Point2i& point);
void append(MultiPoint2i& target, const Point2i& point);
// Appends every point of `points` in order; `points` may be the target itself.
void append(Ring2f& target, const MultiPoint2f& points);
void append(LineString2f& target, const MultiPoint2f& points);
void append(MultiPoint2f& target, const MultiPoint2f& points);
void append(Ring2i& target, const MultiPoint2i& points);
void append(LineString2i& target, const MultiPoint2i& points);
void append(MultiPoint2i& target, const MultiPoint2i& points);

void clear(Ring2f& geometry);
void clear(LineString2f& geometry);
void clear(MultiPoint2f& geometry);
void clear(Polygon2f& geometry);
void clear(MultiPolygon2f& geometry);
void clear(Ring2i& geometry);
void clear(LineString2i& geometry);
void clear(MultiPoint2i& geometry);
void clear(Polygon2i& geometry);
void clear(MultiPolygon2i& geometry);

// ---- Measures (accumulated in double, rounded to float) ----

float area(const Ring2f& ring);
float area(const Ring2i& ring);
float area(const Polygon2f& polygon);
float area(const Polygon2i& polygon);
float area(const MultiPolygon2f& polygons);
float area(const MultiPolygon2i& polygons);

float perimeter(const Ring2f& ring);
float perimeter(const Ring2i& ring);
float perimeter(const Polygon2f& polygon);
float perimeter(const Polygon2i& polygon);
float perimeter(const MultiPolygon2f& polygons);

float length(const LineString2f& line);
float length(const LineString2i& line);

}  // namespace geometry
}  // namespace meridex
