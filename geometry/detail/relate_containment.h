#pragma once
// `within` and `covered_by` of linear and areal geometries through Boost.Geometry's relate.
// Include only in .cpp files: it pulls in Boost.Geometry's relate algorithms.

#include <type_traits>

#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/within.hpp>

#include "containment.h"
#include "exact_double.h"
#include "relate_shortcuts.h"
#include "widen.h"
#include "meridex/geometry/boost_adapt.h"

namespace meridex {
namespace geometry {
namespace detail {

// A line string lying in one face of an areal geometry, or reaching outside the other
// geometry's box, is settled without the relate (relate_shortcuts.h). Otherwise float geometries
// are judged on their exact double copies (see exact_double.h), integer ones on widened copies
// (widen.h).
template <Containment K, typename A, typename B>
bool relate_contains(const A& a, const B& b) {
  const Face face = relate_face(a, b);
  if (face != Face::kUnknown) return face == Face::kInside;
  if (K == Containment::kWithin) {
    return boost::geometry::within(exact(widen(a)), exact(widen(b)));
  }
  return boost::geometry::covered_by(exact(widen(a)), exact(widen(b)));
}

template <typename Point>
struct LineStringOf;
template <>
struct LineStringOf<Point2f> {
  using type = LineString2f;
};
template <>
struct LineStringOf<Point2i> {
  using type = LineString2i;
};

// The four edges of a box or rotated rectangle, each as a two-point line string, against a ring
// or polygon. Only the outline is tested, so holes lying wholly inside the box do not count.
template <Containment K, typename Corners, typename Areal>
bool edges_contained(const Corners& corners, const Areal& areal) {
  const auto* c = &*corners.begin();
  typename LineStringOf<typename std::decay<decltype(*c)>::type>::type edge(c[0], c[1]);
  for (int i = 0; i < 4; ++i) {
    edge[0] = c[i];
    edge[1] = c[(i + 1) % 4];
    if (!relate_contains<K>(edge, areal)) return false;
  }
  return true;
}

template <Containment K, typename Areal>
bool relate_contains(const Rect2f& a, const Areal& b) {
  return edges_contained<K>(box_corners(a), b);
}
template <Containment K, typename Areal>
bool relate_contains(const Rect2i& a, const Areal& b) {
  return edges_contained<K>(box_corners(a), b);
}
template <Containment K, typename Areal>
bool relate_contains(const RotateRect2f& a, const Areal& b) {
  return edges_contained<K>(a.to_ring(), b);
}
template <Containment K, typename Areal>
bool relate_contains(const RotateRect2i& a, const Areal& b) {
  return edges_contained<K>(a.to_ring(), b);
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex

#define MERIDEX_DEFINE_RELATE_WITHIN(A, B)                                        \
  bool within(const A& a, const B& b) {                                           \
    return detail::relate_contains<detail::Containment::kWithin>(a, b);           \
  }
#define MERIDEX_DEFINE_RELATE_COVERED_BY(A, B)                                    \
  bool covered_by(const A& a, const B& b) {                                       \
    return detail::relate_contains<detail::Containment::kCoveredBy>(a, b);        \
  }
