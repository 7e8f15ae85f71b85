#pragma once
// Definitions of the disjoint/intersects pairs that Boost.Geometry answers, for the translation
// units that instantiate them (split by first argument so that they compile in parallel).

// Boost's point_on_border leaves its output point unset for an empty geometry and reports so;
// GCC cannot follow that through the inlined side test (a false positive at -O3).
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry/algorithms/disjoint.hpp>
#pragma GCC diagnostic pop

#include <algorithm>

#include "meridex/geometry/boost_adapt.h"
#include "detail/point_in_areal.h"
#include "detail/widen.h"
#include "meridex/geometry/disjoint.h"
#include "meridex/geometry/intersects.h"

namespace meridex {
namespace geometry {
namespace detail {

// Boost sees a registered geometry as it is and a rotated rectangle as its four-corner ring (an
// integer one widened, so that corners beyond the 32-bit range take part as they are).
template <typename Geometry>
inline const Geometry& boost_operand(const Geometry& geometry) {
  return geometry;
}
inline Ring2f boost_operand(const RotateRect2f& rect) { return rect.to_ring(); }
inline WideRing boost_operand(const RotateRect2i& rect) { return widen(rect); }

// Integer geometries are widened (widen.h) for Boost.
template <typename A, typename B>
bool boost_disjoint(const A& a, const B& b) {
  return boost::geometry::disjoint(widen(boost_operand(a)), widen(boost_operand(b)));
}

// An integer point against a ring or polygon: the exact winding walk (point_in_areal.h), no copy.
inline bool boost_disjoint(const Point2i& p, const Ring2i& ring) { return point_in_areal(p, ring) < 0; }
inline bool boost_disjoint(const Point2i& p, const Polygon2i& polygon) { return point_in_areal(p, polygon) < 0; }
inline bool boost_disjoint(const Ring2i& ring, const Point2i& p) { return point_in_areal(p, ring) < 0; }
inline bool boost_disjoint(const Polygon2i& polygon, const Point2i& p) { return point_in_areal(p, polygon) < 0; }

// Integer rings and polygons: apart bounding boxes, or a vertex of one inside or on the other,
// settle the answer exactly without copies; Boost answers the rest (edges crossing with no
// vertex inside, or one wholly apart from the other in the other's box).
inline const Ring2i& outer_ring(const Ring2i& ring) { return ring; }
inline const Ring2i& outer_ring(const Polygon2i& polygon) { return polygon.outer; }
inline bool rings_usable(const Ring2i& ring) { return ring.size() >= 3; }
inline bool rings_usable(const Polygon2i& polygon) {
  if (polygon.outer.size() < 3) return false;
  for (const Ring2i& inner : polygon.inners) {
    if (inner.size() < 3) return false;
  }
  return true;
}
// The bounding box of every ring, holes included: xmin, ymin, xmax, ymax.
struct IntBox {
  int v[4];
};
inline void extend(IntBox& box, const Ring2i& ring) {
  for (const Point2i& p : ring) {
    box.v[0] = std::min(box.v[0], p.x);
    box.v[1] = std::min(box.v[1], p.y);
    box.v[2] = std::max(box.v[2], p.x);
    box.v[3] = std::max(box.v[3], p.y);
  }
}
inline IntBox areal_box(const Ring2i& ring) {
  IntBox box{{ring[0].x, ring[0].y, ring[0].x, ring[0].y}};
  extend(box, ring);
  return box;
}
inline IntBox areal_box(const Polygon2i& polygon) {
  IntBox box = areal_box(polygon.outer);
  for (const Ring2i& inner : polygon.inners) extend(box, inner);
  return box;
}
template <typename A, typename B>
bool boxes_apart(const A& a, const B& b) {
  const IntBox p = areal_box(a);
  const IntBox q = areal_box(b);
  return p.v[2] < q.v[0] || q.v[2] < p.v[0] || p.v[3] < q.v[1] || q.v[3] < p.v[1];
}
// A ring or polygon without a single point meets nothing (Boost answers so too, after copying
// both operands).
inline bool no_point(const Ring2i& ring) { return ring.empty(); }
inline bool no_point(const Polygon2i& polygon) {
  if (!polygon.outer.empty()) return false;
  for (const Ring2i& inner : polygon.inners) {
    if (!inner.empty()) return false;
  }
  return true;
}
template <typename A, typename B>
bool areal_disjoint(const A& a, const B& b) {
  if (no_point(a) || no_point(b)) return true;
  if (rings_usable(a) && rings_usable(b)) {
    if (boxes_apart(a, b)) return true;
    if (point_in_areal(outer_ring(a).front(), b) >= 0 || point_in_areal(outer_ring(b).front(), a) >= 0) return false;
  }
  return boost::geometry::disjoint(widen(a), widen(b));
}
inline bool boost_disjoint(const Ring2i& a, const Ring2i& b) { return areal_disjoint(a, b); }
inline bool boost_disjoint(const Ring2i& a, const Polygon2i& b) { return areal_disjoint(a, b); }
inline bool boost_disjoint(const Polygon2i& a, const Ring2i& b) { return areal_disjoint(a, b); }
inline bool boost_disjoint(const Polygon2i& a, const Polygon2i& b) { return areal_disjoint(a, b); }

}  // namespace detail
}  // namespace geometry
}  // namespace meridex

#define MERIDEX_DEFINE_BOOST_DISJOINT(A, B) \
  bool disjoint(const A& a, const B& b) { return detail::boost_disjoint(a, b); }
#define MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS(A, B)                                      \
  MERIDEX_DEFINE_BOOST_DISJOINT(A, B)                                                           \
  bool intersects(const A& a, const B& b) { return !disjoint(a, b); }
