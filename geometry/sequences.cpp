/*
 * Builds, converts, extends, empties and measures the point sequences and polygons of both
 * coordinate types. The measuring members call the free functions of the same name, which take
 * each ring or line from Boost, add up in double where there are several parts, and round to float
 * once at the end. Conversions to float fill the new object in place or point by point, while
 * those to integers mostly start from the result of convert_to_int. Appending and clearing change
 * their first argument directly.
 */
#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/length.hpp>
#include <boost/geometry/algorithms/perimeter.hpp>
#include <boost/geometry/strategies/cartesian/area.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras.hpp>

#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/convert.h"
#include "meridex/geometry/sequences.h"

namespace meridex {
namespace geometry {

namespace {

// The first ring becomes the outer one and the rest become inner rings in their given order, so
// {A, B, C} gives outer A and inners {B, C}. Neither winding nor containment is checked. An empty
// list leaves the polygon as it was constructed.
template <typename Polygon, typename Rings>
void assign_rings(Polygon& polygon, const Rings& rings) {
  auto it = rings.begin();
  if (it == rings.end()) return;
  polygon.outer = *it;
  polygon.inners.assign(++it, rings.end());
}

// Inner rings first, then the outer ring, in double.
template <typename Polygon>
double polygon_area(const Polygon& polygon) {
  // Inner areas are added, not subtracted, because Boost's ring area is signed by winding. A hole
  // of 4 wound against an outer ring of 100 counts as -4 and gives 96; wound the same way it would
  // give 104.
  double inner = 0.0;
  for (const auto& ring : polygon.inners) inner += boost::geometry::area(ring);
  return inner + boost::geometry::area(polygon.outer);
}

// Lengths carry no sign, so holes add to the total whatever their winding: a 4 by 4 square with a
// 1 by 1 hole gives 16 + 4 = 20.
template <typename Polygon>
double polygon_perimeter(const Polygon& polygon) {
  double total = boost::geometry::perimeter(polygon.outer);
  for (const auto& ring : polygon.inners) total += boost::geometry::perimeter(ring);
  return total;
}

// Safe when `points` is the target itself: only the points present before the call are appended.
template <typename Target, typename Points>
void append_points(Target& target, const Points& points) {
  // The count is fixed before the loop: if both arguments are one object, points.size() grows with
  // each push_back and a loop testing it would not end. With [a, b] appended to itself, count
  // stays 2 and the result is [a, b, a, b].
  const std::size_t count = points.size();
  target.reserve(target.size() + count);
  // Indexing, rather than iterators, is needed for self-append, since the reserve above may move
  // the elements and invalidate iterators taken earlier.
  for (std::size_t i = 0; i < count; ++i) target.push_back(points[i]);
}

}  // namespace

Ring2f::Ring2f(const Ring2i& ring) { convert(ring, *this); }
// The converted points initialise the vector base directly, with the rounding mode named
// explicitly.
Ring2i::Ring2i(const Ring2f& ring) : std::vector<Point2i>(convert_to_int(ring, kRoundToNearestInt)) {}
LineString2f::LineString2f(const LineString2i& line) { convert(line, *this); }

MultiPoint2f::MultiPoint2f(const MultiPoint2i& points) {
  reserve(points.size());
  // Integers beyond 2^24 in magnitude may change on the way to float: 16777217 becomes 16777216.
  for (const Point2i& p : points) push_back(Point2f(p));
}
MultiPoint2i::MultiPoint2i(const MultiPoint2f& points) {
  reserve(points.size());
  // Rounding here is that of the Point2i constructor, applied to each point, not a mode passed to
  // convert_to_int.
  for (const Point2f& p : points) push_back(Point2i(p));
}

Polygon2f::Polygon2f(const std::initializer_list<Ring>& rings) { assign_rings(*this, rings); }
Polygon2f::Polygon2f(const std::list<Ring>& rings) { assign_rings(*this, rings); }
Polygon2f::Polygon2f(const Polygon2i& polygon) { convert(polygon, *this); }
Polygon2i::Polygon2i(const std::initializer_list<Ring>& rings) { assign_rings(*this, rings); }
Polygon2i::Polygon2i(const std::list<Ring>& rings) { assign_rings(*this, rings); }
Polygon2i::Polygon2i(const Polygon2f& polygon) : Polygon2i(convert_to_int(polygon, kRoundToNearestInt)) {}

MultiPolygon2f::MultiPolygon2f(const MultiPolygon2i& polygons) { convert(polygons, *this); }
MultiPolygon2i::MultiPolygon2i(const MultiPolygon2f& polygons)
    : std::vector<Polygon2i>(convert_to_int(polygons, kRoundToNearestInt)) {}
MultiLineString2f::MultiLineString2f(const MultiLineString2i& lines) { convert(lines, *this); }

// The geometry:: qualifier is required in these members: inside the class, plain area would find
// the member itself and hide the free function.
float Ring2f::area() const { return geometry::area(*this); }
float Ring2f::perimeter() const { return geometry::perimeter(*this); }
float Ring2i::area() const { return geometry::area(*this); }
float Ring2i::perimeter() const { return geometry::perimeter(*this); }
float Polygon2f::area() const { return geometry::area(*this); }
float Polygon2f::perimeter() const { return geometry::perimeter(*this); }
float Polygon2i::area() const { return geometry::area(*this); }
float Polygon2i::perimeter() const { return geometry::perimeter(*this); }
float LineString2f::length() const { return geometry::length(*this); }
float LineString2i::length() const { return geometry::length(*this); }

void append(Ring2f& target, const Point2f& point) { target.push_back(point); }
void append(LineString2f& target, const Point2f& point) { target.push_back(point); }
void append(MultiPoint2f& target, const Point2f& point) { target.push_back(point); }
void append(Ring2i& target, const Point2i& point) { target.push_back(point); }
void append(LineString2i& target, const Point2i& point) { target.push_back(point); }
void append(MultiPoint2i& target, const Point2i& point) { target.push_back(point); }
// Points go in after the last one as they stand, with no removal of duplicates, so for a ring
// their order becomes part of its boundary.
void append(Ring2f& target, const MultiPoint2f& points) { append_points(target, points); }
void append(LineString2f& target, const MultiPoint2f& points) { append_points(target, points); }
// Here target and points can be the same object, the case append_points fixes its count for.
void append(MultiPoint2f& target, const MultiPoint2f& points) { append_points(target, points); }
void append(Ring2i& target, const MultiPoint2i& points) { append_points(target, points); }
void append(LineString2i& target, const MultiPoint2i& points) { append_points(target, points); }
void append(MultiPoint2i& target, const MultiPoint2i& points) { append_points(target, points); }

void clear(Ring2f& geometry) { geometry.clear(); }
void clear(LineString2f& geometry) { geometry.clear(); }
void clear(MultiPoint2f& geometry) { geometry.clear(); }
// A polygon holds its rings in two members, and both must be emptied, or old holes would remain
// beside the next outer ring.
void clear(Polygon2f& geometry) {
  geometry.inners.clear();
  geometry.outer.clear();
}
void clear(MultiPolygon2f& geometry) { geometry.clear(); }
void clear(Ring2i& geometry) { geometry.clear(); }
void clear(LineString2i& geometry) { geometry.clear(); }
void clear(MultiPoint2i& geometry) { geometry.clear(); }
void clear(Polygon2i& geometry) {
  geometry.inners.clear();
  geometry.outer.clear();
}
void clear(MultiPolygon2i& geometry) { geometry.clear(); }

// The sign from the winding is kept, so a ring listed in the reverse direction gives the negated
// area.
float area(const Ring2f& ring) { return static_cast<float>(boost::geometry::area(ring)); }
float area(const Ring2i& ring) { return static_cast<float>(boost::geometry::area(ring)); }
float area(const Polygon2f& polygon) { return static_cast<float>(polygon_area(polygon)); }
float area(const Polygon2i& polygon) { return static_cast<float>(polygon_area(polygon)); }
float area(const MultiPolygon2f& polygons) {
  // Summing in double keeps small polygons beside large ones: areas 16777216, 1 and 1 give
  // 16777218, while a float total would stay at 16777216. Overlapping polygons count in full each,
  // and an empty collection gives 0.
  double total = 0.0;
  for (const Polygon2f& polygon : polygons) total += polygon_area(polygon);
  return static_cast<float>(total);
}
float area(const MultiPolygon2i& polygons) {
  double total = 0.0;
  for (const Polygon2i& polygon : polygons) total += polygon_area(polygon);
  return static_cast<float>(total);
}

float perimeter(const Ring2f& ring) { return static_cast<float>(boost::geometry::perimeter(ring)); }
float perimeter(const Ring2i& ring) { return static_cast<float>(boost::geometry::perimeter(ring)); }
float perimeter(const Polygon2f& polygon) { return static_cast<float>(polygon_perimeter(polygon)); }
float perimeter(const Polygon2i& polygon) { return static_cast<float>(polygon_perimeter(polygon)); }
float perimeter(const MultiPolygon2f& polygons) {
  // Each polygon is measured by itself, so an edge shared by two neighbours counts twice: two unit
  // squares side by side give 8, not 6.
  double total = 0.0;
  for (const Polygon2f& polygon : polygons) total += polygon_perimeter(polygon);
  return static_cast<float>(total);
}

// A line is not closed back to its start: (0, 0), (3, 0), (3, 4) gives 3 + 4 = 7. Fewer than two
// points give 0.
float length(const LineString2f& line) { return static_cast<float>(boost::geometry::length(line)); }
float length(const LineString2i& line) { return static_cast<float>(boost::geometry::length(line)); }

}  // namespace geometry
}  // namespace meridex
