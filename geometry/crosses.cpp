// crosses: a line string passes through the other geometry.

#include <cstddef>

#include <boost/geometry/algorithms/crosses.hpp>

#include "detail/exact_double.h"
#include "detail/relate_shortcuts.h"
#include "detail/widen.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/disjoint.h"
#include "meridex/geometry/relate.h"

namespace meridex {
namespace geometry {

namespace {

// A line string lying in one face of an areal geometry does not cross it (see
// detail/relate_shortcuts.h). Otherwise float geometries are judged on their exact double copies
// (see detail/exact_double.h), integer ones on widened copies (detail/widen.h).
template <typename Geometry1, typename Geometry2>
bool boost_crosses(const Geometry1& a, const Geometry2& b) {
  if (detail::relate_face(a, b, false) != detail::Face::kUnknown ||
      detail::relate_face(b, a, false) != detail::Face::kUnknown) {
    return false;
  }
  return boost::geometry::crosses(detail::exact(detail::widen(a)), detail::exact(detail::widen(b)));
}

// The rectangle's closed outline: its four corners and the first once more.
template <typename LineString, typename Ring>
LineString closed_outline(const Ring& corners) {
  LineString outline;
  outline.reserve(corners.size() + 1);
  outline.insert(outline.end(), corners.begin(), corners.end());
  if (!corners.empty()) outline.push_back(corners.front());
  return outline;
}

template <typename LineString, typename Circle>
bool crosses_circle(const LineString& line, const Circle& circle) {
  const int flags = detail::kInsideCountsDisjoint | detail::kTangentCountsDisjoint;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (!detail::disjoint(line[i - 1], line[i], circle, flags)) return true;
  }
  return false;
}

}  // namespace

#define MERIDEX_DEFINE_BOOST_CROSSES(A, B) \
  bool crosses(const A& a, const B& b) { return boost_crosses(a, b); }
MERIDEX_CROSSES_BOOST_PAIRS(MERIDEX_DEFINE_BOOST_CROSSES)
#undef MERIDEX_DEFINE_BOOST_CROSSES

bool crosses(const LineString2f& line, const Circle2f& circle) { return crosses_circle(line, circle); }
bool crosses(const LineString2i& line, const Circle2i& circle) { return crosses_circle(line, circle); }

// The rectangle is taken as its boundary line, not as an area: a line string that enters it and
// ends inside crosses it, one lying wholly inside does not.
bool crosses(const LineString2f& line, const Rect2f& rect) {
  return boost_crosses(line, closed_outline<LineString2f>(rect.to_ring()));
}
bool crosses(const LineString2f& line, const RotateRect2f& rect) {
  return boost_crosses(line, closed_outline<LineString2f>(rect.to_ring()));
}
bool crosses(const LineString2i& line, const Rect2i& rect) {
  return boost_crosses(line, closed_outline<LineString2i>(rect.to_ring()));
}
// The rotated rectangle's outline widened (its corners may lie beyond the 32-bit range).
bool crosses(const LineString2i& line, const RotateRect2i& rect) {
  const detail::WideCorners c = detail::wide_corners(rect);
  detail::WideLineString outline;
  for (int i = 0; i < 5; ++i) outline.push_back(detail::WidePoint(c.x[i % 4], c.y[i % 4]));
  return boost_crosses(line, outline);
}

bool crosses(const LineString2f&, const Point2f&) { return false; }
bool crosses(const LineString2i&, const Point2i&) { return false; }

}  // namespace geometry
}  // namespace meridex
