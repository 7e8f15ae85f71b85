#pragma once
// Integer geometries as Boost.Geometry sees them in the algorithms whose arithmetic goes beyond
// coordinate differences (overlays, relate, validity, point-in-geometry).
//
// Why: Boost computes in the coordinate type. With 32-bit integer coordinates its determinants
// and intersection formulas multiply coordinate differences in `int`, which overflows from
// differences of about 2^15.5 onwards (undefined behaviour, and wrong answers in practice), and
// the differences themselves overflow beyond 2^31. Every 32-bit integer is exact in double, so
// these algorithms run on double copies of integer inputs: no overflow anywhere in the 32-bit
// range, and Boost's floating-point robustness measures apply. Results are rounded back to the
// nearest integer point (they lie inside the inputs' bounding box, so they fit).
//
// The copies are Boost's own default model types (clockwise, closed). Float geometries pass
// through unchanged.
// Include only in .cpp files: it pulls in Boost.Geometry.

#include <cmath>
#include <cstdint>
#include <utility>

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>

#include "meridex/geometry.h"
#include "wide_corners.h"

namespace meridex {
namespace geometry {
namespace detail {

using WidePoint = boost::geometry::model::d2::point_xy<double>;
using WideRing = boost::geometry::model::ring<WidePoint>;
using WidePolygon = boost::geometry::model::polygon<WidePoint>;
using WideMultiPolygon = boost::geometry::model::multi_polygon<WidePolygon>;
using WideLineString = boost::geometry::model::linestring<WidePoint>;
using WideMultiPoint = boost::geometry::model::multi_point<WidePoint>;
using WideBox = boost::geometry::model::box<WidePoint>;

inline WidePoint widen(const Point2i& p) { return WidePoint(p.x, p.y); }

// Counter-clockwise open to clockwise closed: reversed, first point repeated at the end. A ring
// of fewer than three points stays as it is (Boost treats it as degenerate either way).
inline WideRing widen(const Ring2i& ring) {
  WideRing wide;
  wide.reserve(ring.size() + 1);
  for (auto it = ring.rbegin(); it != ring.rend(); ++it) wide.push_back(widen(*it));
  if (ring.size() >= 3) wide.push_back(wide.front());
  return wide;
}
inline WidePolygon widen(const Polygon2i& polygon) {
  WidePolygon wide;
  wide.outer() = widen(polygon.outer);
  wide.inners().reserve(polygon.inners.size());
  for (const Ring2i& inner : polygon.inners) wide.inners().push_back(widen(inner));
  return wide;
}
inline WideMultiPolygon widen(const MultiPolygon2i& polygons) {
  WideMultiPolygon wide;
  wide.reserve(polygons.size());
  for (const Polygon2i& polygon : polygons) wide.push_back(widen(polygon));
  return wide;
}
inline WideLineString widen(const LineString2i& line) {
  WideLineString wide;
  wide.reserve(line.size());
  for (const Point2i& p : line) wide.push_back(widen(p));
  return wide;
}
// The box as its Boost adaptation presents it (maximum corner formed with 32-bit wrap-around).
inline WideBox widen(const Rect2i& rect) { return WideBox(widen(rect.min_corner), widen(rect.xmax_ymax())); }
// Clockwise closed, the first point repeated: as widen(rect.to_ring()) wherever that succeeds.
inline WideRing widen(const RotateRect2i& rect) {
  const WideCorners c = wide_corners(rect);
  WideRing wide;
  wide.reserve(5);
  for (int i = 3; i >= 0; --i) wide.push_back(WidePoint(c.x[i], c.y[i]));
  wide.push_back(wide.front());
  return wide;
}

template <typename Geometry>
inline const Geometry& widen(const Geometry& geometry) {
  return geometry;
}

// ---- Back to integers ----

// Nearest integer point, halves rounded up (as kRoundToNearestInt). Results of Boost's algorithms
// on widened inputs stay inside the inputs' bounding box, so the range checks are a safeguard.
inline Point2i narrow(const WidePoint& p) {
  const double x = std::floor(p.x() + 0.5);
  const double y = std::floor(p.y() + 0.5);
  if (x > 2147483647.0 || y > 2147483647.0) throw boost::numeric::positive_overflow();
  if (x < -2147483648.0 || y < -2147483648.0) throw boost::numeric::negative_overflow();
  return Point2i(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

// Clockwise closed to counter-clockwise open. Like convert_to_int, rounding may make neighbouring
// points equal; they are kept.
inline Ring2i narrow(const WideRing& wide) {
  Ring2i ring;
  if (wide.empty()) return ring;
  ring.reserve(wide.size() - 1);
  for (auto it = wide.rbegin() + 1; it != wide.rend(); ++it) ring.push_back(narrow(*it));
  return ring;
}

inline void narrow_into(const WideMultiPolygon& wide, MultiPolygon2i& out) {
  out.reserve(wide.size());
  for (const WidePolygon& w : wide) {
    Polygon2i polygon;
    polygon.outer = narrow(w.outer());
    polygon.inners.reserve(w.inners().size());
    for (const WideRing& inner : w.inners()) polygon.inners.push_back(narrow(inner));
    out.push_back(std::move(polygon));
  }
}
inline void narrow_into(const WideMultiPoint& wide, MultiPoint2i& out) {
  out.reserve(wide.size());
  for (const WidePoint& p : wide) out.push_back(narrow(p));
}

// The type an algorithm writes its result to: a wide one for integer results.
template <typename Out>
struct WideResult {
  using type = Out;
};
template <>
struct WideResult<MultiPolygon2i> {
  using type = WideMultiPolygon;
};
template <>
struct WideResult<MultiPoint2i> {
  using type = WideMultiPoint;
};

template <typename Out>
inline void narrow_into(Out& result, Out& out) {
  out.swap(result);
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
