// Bounding boxes (Boost.Geometry's envelope written through the box adaptation of Rect) and box
// centres.

#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {

// Line strings and rings share one implementation; a polygon's inner rings count only when its
// outer ring is empty, and an empty input leaves Boost's inverted box.
#define MERIDEX_ENVELOPE_TYPES(X)                                                               \
  X(LineString2f, Rect2f) X(Ring2f, Rect2f) X(Polygon2f, Rect2f) X(MultiPolygon2f, Rect2f)      \
  X(LineString2i, Rect2i) X(Ring2i, Rect2i) X(Polygon2i, Rect2i) X(MultiPolygon2i, Rect2i)
#define MERIDEX_DEFINE(G, Box)                                                        \
  void envelope(const G& geometry, Box& box) { boost::geometry::envelope(geometry, box); } \
  Box return_envelope(const G& geometry) {                                            \
    Box box;                                                                          \
    boost::geometry::envelope(geometry, box);                                         \
    return box;                                                                       \
  }
MERIDEX_ENVELOPE_TYPES(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_ENVELOPE_TYPES

// Shapes described by a few numbers know their own exact box.
void envelope(const Ellipse2f& geometry, Rect2f& box) { box = geometry.bounding_box(); }
void envelope(const RotateRect2f& geometry, Rect2f& box) { box = geometry.bounding_box(); }
void envelope(const RotateRect2i& geometry, Rect2i& box) { box = geometry.bounding_box(); }
Rect2f return_envelope(const Ellipse2f& geometry) { return geometry.bounding_box(); }
Rect2f return_envelope(const RotateRect2f& geometry) { return geometry.bounding_box(); }
Rect2i return_envelope(const RotateRect2i& geometry) { return geometry.bounding_box(); }

// ---- center ----

Point2f center(const Circle2f& geometry) { return geometry.center; }
Point2f center(const Ellipse2f& geometry) { return geometry.center; }
Point2f center(const RotateRect2f& geometry) { return geometry.center; }
Point2f center(const RotateRect2i& geometry) { return Point2f(geometry.center); }
Point2i center(const Circle2i& geometry) { return geometry.center; }

// The maximum corner is formed first and the half extent taken from it, so the float rounding
// follows the box's own corners.
Point2f center(const Rect2f& geometry) {
  const float x0 = geometry.min_corner.x;
  const float y0 = geometry.min_corner.y;
  return Point2f(((x0 + geometry.size.w) - x0) * 0.5f + x0, ((y0 + geometry.size.h) - y0) * 0.5f + y0);
}
Point2f center(const Rect2i& geometry) {
  const float x0 = static_cast<float>(geometry.min_corner.x);
  const float y0 = static_cast<float>(geometry.min_corner.y);
  const float x1 = static_cast<float>(detail::wrap_add(geometry.min_corner.x, geometry.size.w));
  const float y1 = static_cast<float>(detail::wrap_add(geometry.min_corner.y, geometry.size.h));
  return Point2f((x1 - x0) * 0.5f + x0, (y1 - y0) * 0.5f + y0);
}

namespace {

// Centre of the float bounding box; an empty input gives (-inf, -inf).
template <class G>
Point2f box_center(const G& geometry) {
  Rect2f box;
  boost::geometry::envelope(geometry, box);
  return Point2f(0.5f * box.size.w + box.min_corner.x, 0.5f * box.size.h + box.min_corner.y);
}

}  // namespace

Point2f center(const Ring2f& geometry) { return box_center(geometry); }
Point2f center(const Ring2i& geometry) { return box_center(geometry); }
Point2f center(const Polygon2f& geometry) { return box_center(geometry); }
Point2f center(const Polygon2i& geometry) { return box_center(geometry); }
Point2f center(const MultiPolygon2f& geometry) { return box_center(geometry); }
Point2f center(const MultiPolygon2i& geometry) { return box_center(geometry); }

}  // namespace geometry
}  // namespace meridex
