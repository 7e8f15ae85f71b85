// `within` of a circle in a ring, box, rotated rectangle or polygon: the centre lies strictly
// inside the area and no edge of the area meets the disk.

#include <cstddef>

#include <boost/geometry/algorithms/within.hpp>

#include "detail/containment.h"
#include "detail/widen.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/disjoint.h"
#include "meridex/geometry/within.h"

namespace meridex {
namespace geometry {
namespace {

using detail::Containment;

template <typename Circle, typename Ring>
bool circle_in_ring(const Circle& circle, const Ring& ring) {
  // Boost's winding test; a ring of fewer than three points contains nothing.
  if (!boost::geometry::within(detail::widen(circle.center), detail::widen(ring))) return false;

  // A ring lying wholly inside the circle has its centre inside too, but does not hold the disk.
  bool all_vertices_inside = true;
  for (const auto& p : ring) {
    if (!detail::point_in_circle<Containment::kWithin>(p, circle)) {
      all_vertices_inside = false;
      break;
    }
  }
  if (all_vertices_inside) return false;

  // Every edge, the closing one included, must miss the disk. Some vertex is not strictly
  // inside, so an edge with both ends strictly inside (which flag 1 lets pass) is always
  // followed round the ring by an edge that meets the disk.
  const int flags = detail::kInsideCountsDisjoint;
  const std::size_t n = ring.size();
  for (std::size_t i = 1; i < n; ++i) {
    if (!detail::disjoint<Circle>(ring[i - 1], ring[i], circle, flags)) return false;
  }
  return detail::disjoint<Circle>(ring[n - 1], ring[0], circle, flags);
}

template <typename Circle, typename Polygon>
bool circle_in_polygon(const Circle& circle, const Polygon& polygon) {
  if (!circle_in_ring(circle, polygon.outer)) return false;
  for (const auto& inner : polygon.inners) {
    if (!disjoint(circle, inner)) return false;
  }
  return true;
}

}  // namespace

bool within(const Circle2f& a, const Ring2f& b) { return circle_in_ring(a, b); }
bool within(const Circle2i& a, const Ring2i& b) { return circle_in_ring(a, b); }
bool within(const Circle2f& a, const Rect2f& b) { return circle_in_ring(a, b.to_ring()); }
bool within(const Circle2i& a, const Rect2i& b) { return circle_in_ring(a, b.to_ring()); }
bool within(const Circle2f& a, const RotateRect2f& b) { return circle_in_ring(a, b.to_ring()); }
bool within(const Circle2i& a, const RotateRect2i& b) { return circle_in_ring(a, b.to_ring()); }
bool within(const Circle2f& a, const Polygon2f& b) { return circle_in_polygon(a, b); }
bool within(const Circle2i& a, const Polygon2i& b) { return circle_in_polygon(a, b); }

}  // namespace geometry
}  // namespace meridex
