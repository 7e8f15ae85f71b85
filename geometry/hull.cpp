// Convex hull through Boost.Geometry's Graham-Andrew algorithm. Only outer rings take part.

#include <cstdint>
#include <limits>
#include <vector>

#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"
#include "set_operations_support.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {
namespace {

namespace bg = boost::geometry;

// The outer ring(s) whose points make the hull.
template <class F>
void for_each_outer(const Ring2f& g, F f) { f(g); }
template <class F>
void for_each_outer(const Ring2i& g, F f) { f(g); }
template <class F>
void for_each_outer(const Polygon2f& g, F f) { f(g.outer); }
template <class F>
void for_each_outer(const Polygon2i& g, F f) { f(g.outer); }
template <class F>
void for_each_outer(const MultiPolygon2f& g, F f) { for (const auto& p : g) f(p.outer); }
template <class F>
void for_each_outer(const MultiPolygon2i& g, F f) { for (const auto& p : g) f(p.outer); }

template <class G>
bool has_outer_points(const G& g) {
  bool any = false;
  for_each_outer(g, [&](const auto& ring) { any = any || !ring.empty(); });
  return any;
}

// Boost's hull sorts and copies its points several times; running it on compact copies of the
// points (two coordinates, no geometry base) halves its time and gives the same hull, since the
// algorithm sees the same coordinates in the same order.
template <class Coord, class G, class RingT>
void compact_hull(const G& g, RingT& hull) {
  using CompactPoint = bg::model::d2::point_xy<Coord>;
  using Point = typename RingT::value_type;
  using Elem = decltype(Point().x);
  std::size_t count = 0;
  for_each_outer(g, [&](const auto& ring) { count += ring.size(); });
  bg::model::multi_point<CompactPoint> points;
  points.reserve(count);
  for_each_outer(g, [&](const auto& ring) {
    for (const auto& p : ring) points.push_back(CompactPoint(p.x, p.y));
  });
  bg::model::ring<CompactPoint, false, false> compact;
  bg::convex_hull(points, compact);
  hull.reserve(compact.size());
  for (const CompactPoint& p : compact) hull.push_back(Point(static_cast<Elem>(p.x()), static_cast<Elem>(p.y())));
}

template <class G>
void float_hull(const G& g, Ring2f& hull) {
  compact_hull<float>(g, hull);
}

// Boost forms integer coordinate differences in the coordinate type. When the input spans more
// than 32-bit differences allow, the hull is computed on 64-bit coordinates instead; the hull's
// points are input points, so they convert back exactly.
template <class G>
void integer_hull(const G& g, Ring2i& hull) {
  std::int64_t min_x = std::numeric_limits<std::int32_t>::max(), max_x = std::numeric_limits<std::int32_t>::min();
  std::int64_t min_y = min_x, max_y = max_x;
  for_each_outer(g, [&](const Ring2i& ring) {
    for (const Point2i& p : ring) {
      if (p.x < min_x) min_x = p.x;
      if (p.x > max_x) max_x = p.x;
      if (p.y < min_y) min_y = p.y;
      if (p.y > max_y) max_y = p.y;
    }
  });
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  if (max_x - min_x <= kLimit && max_y - min_y <= kLimit) {
    compact_hull<std::int32_t>(g, hull);
  } else {
    compact_hull<std::int64_t>(g, hull);
  }
}

void hull_of(const Ring2f& g, Ring2f& hull) { float_hull(g, hull); }
void hull_of(const Polygon2f& g, Ring2f& hull) { float_hull(g, hull); }
void hull_of(const MultiPolygon2f& g, Ring2f& hull) { float_hull(g, hull); }
void hull_of(const Ring2i& g, Ring2i& hull) { integer_hull(g, hull); }
void hull_of(const Polygon2i& g, Ring2i& hull) { integer_hull(g, hull); }
void hull_of(const MultiPolygon2i& g, Ring2i& hull) { integer_hull(g, hull); }

// Without outer-ring points there is no hull (Boost would answer default-constructed points for
// a polygon whose only points lie in inner rings), and the output keeps its points.
template <class G, class RingT>
void append_hull(const G& g, RingT& out) {
  if (!has_outer_points(g)) return;
  RingT hull;
  hull_of(g, hull);
  support::append_result(out, hull);
}

template <class RingT, class G>
RingT new_hull(const G& g) {
  RingT hull;
  if (has_outer_points(g)) hull_of(g, hull);
  return hull;
}

}  // namespace

#define MERIDEX_HULL_TYPES(X) \
  X(Ring2f, Ring2f) X(Polygon2f, Ring2f) X(MultiPolygon2f, Ring2f) X(Ring2i, Ring2i) X(Polygon2i, Ring2i) X(MultiPolygon2i, Ring2i)

#define MERIDEX_DEFINE(G, R)                                             \
  void convex_hull(const G& geometry, R& hull) { append_hull(geometry, hull); } \
  R return_convex_hull(const G& geometry) { return new_hull<R>(geometry); }
MERIDEX_HULL_TYPES(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
