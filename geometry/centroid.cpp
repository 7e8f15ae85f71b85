// Area centroids (Boost.Geometry's Bashein-Detmer strategy for rings and polygons), the foot of a
// perpendicular and the discrete Frechet distance.

#include <boost/geometry/algorithms/centroid.hpp>
#include <boost/geometry/algorithms/discrete_frechet_distance.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"
#include "detail/exact_double.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {

// Shapes with a stored centre.
Point2f centroid(const Circle2f& geometry) { return center(geometry); }
Point2f centroid(const Ellipse2f& geometry) { return center(geometry); }
Point2f centroid(const RotateRect2f& geometry) { return center(geometry); }
Point2f centroid(const RotateRect2i& geometry) { return center(geometry); }
Point2i centroid(const Circle2i& geometry) { return center(geometry); }

// Sum of the corners halved (a different rounding path from `center`).
Point2f centroid(const Rect2f& geometry) {
  const float x0 = geometry.min_corner.x;
  const float y0 = geometry.min_corner.y;
  return Point2f(((x0 + geometry.size.w) + x0) * 0.5f, ((y0 + geometry.size.h) + y0) * 0.5f);
}
Point2f centroid(const Rect2i& geometry) {
  const float x1 = static_cast<float>(detail::wrap_add(geometry.min_corner.x, geometry.size.w));
  const float y1 = static_cast<float>(detail::wrap_add(geometry.min_corner.y, geometry.size.h));
  return Point2f((x1 + static_cast<float>(geometry.min_corner.x)) * 0.5f,
                 (y1 + static_cast<float>(geometry.min_corner.y)) * 0.5f);
}

namespace {

// Boost translates the coordinates by the first point in the coordinate type, which overflows
// for integer coordinates more than 2^31 apart. Integer inputs are therefore measured on double
// copies of the same orientation and closure: every 32-bit coordinate and every difference of
// two is exact in double, and Boost's sums are computed in double for integer input as well, so
// the copies give the same centroid wherever the integer form did, and one everywhere else.
template <class G>
Point2f area_centroid(const G& geometry) {
  Point2f result(0.0f, 0.0f);
  boost::geometry::centroid(geometry, result);
  return result;
}

detail::ExactRing double_copy(const Ring2i& ring) { return detail::exact_points<detail::ExactRing>(ring); }
detail::ExactPolygon double_copy(const Polygon2i& polygon) {
  detail::ExactPolygon out;
  out.outer() = double_copy(polygon.outer);
  out.inners().reserve(polygon.inners.size());
  for (const Ring2i& inner : polygon.inners) out.inners().push_back(double_copy(inner));
  return out;
}
detail::ExactMultiPolygon double_copy(const MultiPolygon2i& polygons) {
  detail::ExactMultiPolygon out;
  out.reserve(polygons.size());
  for (const Polygon2i& polygon : polygons) out.push_back(double_copy(polygon));
  return out;
}

}  // namespace

Point2f centroid(const Ring2f& geometry) { return area_centroid(geometry); }
Point2f centroid(const Ring2i& geometry) { return area_centroid(double_copy(geometry)); }
Point2f centroid(const Polygon2f& geometry) { return area_centroid(geometry); }
Point2f centroid(const Polygon2i& geometry) { return area_centroid(double_copy(geometry)); }
Point2f centroid(const MultiPolygon2f& geometry) { return area_centroid(geometry); }
Point2f centroid(const MultiPolygon2i& geometry) { return area_centroid(double_copy(geometry)); }

// ---- vertical ----

// The squares and the numerators are formed in double from single-precision products, which
// keeps the projection exact for axis-parallel lines.
Point2f vertical(const Point2f& point, const Line2f& line) {
  const double a = line.a;
  const double b = line.b;
  const double abx = line.a * line.b * point.x;
  const double aby = line.a * line.b * point.y;
  const double ac = line.a * line.c;
  const double bc = line.b * line.c;
  const double den = line.a * line.a + line.b * line.b;
  const double x = (b * b * point.x - aby - ac) / den;
  const double y = (a * a * point.y - abx - bc) / den;
  return Point2f(static_cast<float>(x), static_cast<float>(y));
}
Point2f vertical(const Line2f& line, const Point2f& point) { return vertical(point, line); }

// ---- discrete Frechet distance ----

float discrete_frechet_distance(const LineString2f& a, const LineString2f& b) {
  return static_cast<float>(boost::geometry::discrete_frechet_distance(a, b));
}
float discrete_frechet_distance(const LineString2i& a, const LineString2i& b) {
  return static_cast<float>(boost::geometry::discrete_frechet_distance(a, b));
}

}  // namespace geometry
}  // namespace meridex
