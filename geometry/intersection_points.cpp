// Intersection of a point with another geometry: the point itself when the other geometry holds
// it, boundary included.

#include <cstdint>
#include <type_traits>

#include <boost/geometry/algorithms/detail/within/point_in_geometry.hpp>
#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/strategies/relate/services.hpp>
#include <boost/geometry/strategies/relate/cartesian.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"
#include "detail/widen.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {
namespace {

// Boost's point-in-geometry answers -1 outside, 0 on the boundary and 1 inside; line strings of
// fewer than two points and rings of fewer than three hold nothing. Integer inputs are widened
// (detail/widen.h); float inputs need no guard here (a NaN simply fails the tests).
template <class P, class G, class Out>
void append_if_covered(const P& p, const G& g, Out& out) {
  const auto& wide_p = detail::widen(p);
  const auto& wide_g = detail::widen(g);
  using strategy = typename boost::geometry::strategies::relate::services::default_strategy<
      std::decay_t<decltype(wide_p)>, std::decay_t<decltype(wide_g)>>::type;
  if (boost::geometry::detail::within::point_in_geometry(wide_p, wide_g, strategy()) >= 0) out.push_back(p);
}

template <class P, class Out>
void append_if_covered(const P& p, const RotateRect2f& g, Out& out) {
  append_if_covered(p, g.to_ring(), out);
}
template <class P, class Out>
void append_if_covered(const P& p, const RotateRect2i& g, Out& out) {
  append_if_covered(p, detail::widen(g), out);  // corners beyond the 32-bit range included
}

// Closed box; a NaN coordinate fails every comparison.
void append_if_covered(const Point2f& p, const Rect2f& r, MultiPoint2f& out) {
  const float x0 = r.min_corner.x;
  const float y0 = r.min_corner.y;
  if (p.x >= x0 && p.x <= x0 + r.size.w && p.y >= y0 && p.y <= y0 + r.size.h) out.push_back(p);
}
// The maximum corner is formed in 64 bits, so a box reaching past the 32-bit range still holds
// the points it covers.
void append_if_covered(const Point2i& p, const Rect2i& r, MultiPoint2i& out) {
  const std::int64_t x0 = r.min_corner.x;
  const std::int64_t y0 = r.min_corner.y;
  if (p.x >= x0 && p.x <= x0 + r.size.w && p.y >= y0 && p.y <= y0 + r.size.h) out.push_back(p);
}

// Equal by Boost's point equality (exact for integers, relative tolerance for floats); the
// first point is the one appended.
template <class P, class Out>
void append_if_equal(const P& p, const P& q, Out& out) {
  if (boost::geometry::equals(p, q)) out.push_back(p);
}

}  // namespace

void intersection(const Point2f& a, const Point2f& b, MultiPoint2f& out) { append_if_equal(a, b, out); }
void intersection(const Point2i& a, const Point2i& b, MultiPoint2i& out) { append_if_equal(a, b, out); }

// Both argument orders; the point is appended either way.
#define MERIDEX_DEFINE_2F(A, B) \
  void intersection(const A& a, const B& b, MultiPoint2f& out) { append_if_covered(a, b, out); }
#define MERIDEX_DEFINE_2I(A, B) \
  void intersection(const A& a, const B& b, MultiPoint2i& out) { append_if_covered(a, b, out); }
MERIDEX_INTERSECTION_POINT_PAIRS(MERIDEX_DEFINE_2F, 2f)
MERIDEX_INTERSECTION_POINT_PAIRS(MERIDEX_DEFINE_2I, 2i)
#undef MERIDEX_DEFINE_2F
#undef MERIDEX_DEFINE_2I

#define MERIDEX_DEFINE_2F(A, B) \
  void intersection(const A& a, const B& b, MultiPoint2f& out) { append_if_covered(b, a, out); }
#define MERIDEX_DEFINE_2I(A, B) \
  void intersection(const A& a, const B& b, MultiPoint2i& out) { append_if_covered(b, a, out); }
MERIDEX_INTERSECTION_POINT_SWAPPED_PAIRS(MERIDEX_DEFINE_2F, 2f)
MERIDEX_INTERSECTION_POINT_SWAPPED_PAIRS(MERIDEX_DEFINE_2I, 2i)
#undef MERIDEX_DEFINE_2F
#undef MERIDEX_DEFINE_2I

}  // namespace geometry
}  // namespace meridex
