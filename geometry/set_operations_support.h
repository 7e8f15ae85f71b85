#pragma once
// Private helpers shared by the overlay, hull and simplification sources: the input
// guards that keep Boost.Geometry away from arithmetic it cannot do soundly, and the
// compute-then-append protocol of the out-parameter forms.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include <boost/geometry/core/exception.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>

#include "meridex/geometry.h"
#include "detail/widen.h"

namespace meridex {
namespace geometry {
namespace support {

inline void check_coordinate(float v) {
  if (!std::isfinite(v)) throw boost::geometry::invalid_input_exception();
}

template <class P>
inline void check_point(const P& p) {
  check_coordinate(p.x);
  check_coordinate(p.y);
}

// Sequences of points (rings, line strings, multi-points).
template <class Range>
inline auto check_input(const Range& points) -> decltype(points.begin()->x, void()) {
  for (const auto& p : points) check_point(p);
}
inline void check_input(const Point2f& p) { check_point(p); }
inline void check_input(const Polygon2f& g) {
  check_input(g.outer);
  for (const auto& r : g.inners) check_input(r);
}
inline void check_input(const MultiPolygon2f& g) {
  for (const auto& p : g) check_input(p);
}
inline void check_input(const Rect2f& r) {
  check_point(r.min_corner);
  check_coordinate(r.min_corner.x + r.size.w);
  check_coordinate(r.min_corner.y + r.size.h);
}

// The guard of the set operations: float inputs must be finite, and an integer box's maximum
// corner must not wrap around (integer inputs are otherwise widened, detail/widen.h, and need no
// guard).
template <class G>
inline void check_operand(const G&) {}
inline void check_operand(const Point2f& g) { check_input(g); }
inline void check_operand(const Ring2f& g) { check_input(g); }
inline void check_operand(const LineString2f& g) { check_input(g); }
inline void check_operand(const Polygon2f& g) { check_input(g); }
inline void check_operand(const MultiPolygon2f& g) { check_input(g); }
inline void check_operand(const Rect2f& g) { check_input(g); }
inline void check_operand(const Rect2i& r) {
  const std::int64_t xmax = std::int64_t{r.min_corner.x} + std::int64_t{r.size.w};
  const std::int64_t ymax = std::int64_t{r.min_corner.y} + std::int64_t{r.size.h};
  if (xmax > INT32_MAX || ymax > INT32_MAX) throw boost::numeric::positive_overflow();
}

// Rotated rectangles take part in overlays through their corner ring (an integer one widened at
// once: its corners may lie beyond the 32-bit range); everything else as it is.
template <class G>
inline const G& areal_operand(const G& g) {
  return g;
}
inline Ring2f areal_operand(const RotateRect2f& r) { return r.to_ring(); }
inline detail::WideRing areal_operand(const RotateRect2i& r) { return detail::widen(r); }

// Appends `result` to `out` without a throwing step once the room is reserved, so that `out` is
// either fully extended or unchanged.
template <class Out>
inline void append_result(Out& out, Out& result) {
  if (out.empty()) {
    out.swap(result);
    return;
  }
  out.reserve(out.size() + result.size());
  std::move(result.begin(), result.end(), std::back_inserter(out));
}

// Two float areal operands whose common extent reaches 2^63 in x or y are refused with
// positive_overflow, as before Boost 1.81: older Boost mapped such pairs onto a 64-bit integer
// grid and its numeric conversion refused them. Callers rely on that refusal; 1.81 no longer
// rescales and would compute an answer at a precision float inputs of that range cannot carry.
template <class G>
struct is_float_areal : std::false_type {};
template <>
struct is_float_areal<Ring2f> : std::true_type {};
template <>
struct is_float_areal<Polygon2f> : std::true_type {};
template <>
struct is_float_areal<MultiPolygon2f> : std::true_type {};

struct Extent {
  double lo[2] = {INFINITY, INFINITY};
  double hi[2] = {-INFINITY, -INFINITY};
};
inline void extend(Extent& e, const Ring2f& ring) {
  for (const auto& p : ring) {
    e.lo[0] = std::fmin(e.lo[0], p.x);
    e.hi[0] = std::fmax(e.hi[0], p.x);
    e.lo[1] = std::fmin(e.lo[1], p.y);
    e.hi[1] = std::fmax(e.hi[1], p.y);
  }
}
// A polygon's extent is its outer ring's, as Boost's envelope took it.
inline void extend(Extent& e, const Polygon2f& g) { extend(e, g.outer); }
inline void extend(Extent& e, const MultiPolygon2f& g) {
  for (const auto& p : g) extend(e, p);
}

template <class A, class B>
inline void check_grid_range(const A& a, const B& b) {
  if constexpr (is_float_areal<A>::value && is_float_areal<B>::value) {
    constexpr double kGridLimit = 9223372036854775808.0;  // 2^63
    Extent e;
    extend(e, a);
    extend(e, b);
    if (e.hi[0] - e.lo[0] >= kGridLimit || e.hi[1] - e.lo[1] >= kGridLimit) {
      throw boost::numeric::positive_overflow();
    }
  }
}

// The by-value protocol of the overlays: guard the inputs, run the operation (on widened
// copies of integer inputs) into a fresh collection, and give it in the output type.
template <class Out, class A, class B, class Op>
inline Out overlay_return(const A& a, const B& b, Op op) {
  auto&& first = areal_operand(a);
  auto&& second = areal_operand(b);
  check_operand(first);
  check_operand(second);
  check_grid_range(first, second);
  typename detail::WideResult<Out>::type computed;
  op(detail::widen(first), detail::widen(second), computed);
  Out result;
  detail::narrow_into(computed, result);
  return result;
}

// The out-parameter protocol: compute into a fresh collection (the output may be an input or
// hold one), then append.
template <class A, class B, class Out, class Op>
inline void overlay_append(const A& a, const B& b, Out& out, Op op) {
  Out result = overlay_return<Out>(a, b, op);
  append_result(out, result);
}

}  // namespace support
}  // namespace geometry
}  // namespace meridex
