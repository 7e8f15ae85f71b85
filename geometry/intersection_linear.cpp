// Intersection of a line string with another line string or an areal geometry: the crossing and
// touching points that Boost.Geometry's turn computation reports.

#define MERIDEX_OVERLAY_INTERSECTION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_LINEAR_INTERSECTION(X)                                                            \
  X(LineString2f, LineString2f, MultiPoint2f) X(LineString2f, Polygon2f, MultiPoint2f)           \
  X(LineString2f, Ring2f, MultiPoint2f) X(LineString2f, RotateRect2f, MultiPoint2f)              \
  X(Polygon2f, LineString2f, MultiPoint2f) X(Ring2f, LineString2f, MultiPoint2f)                 \
  X(RotateRect2f, LineString2f, MultiPoint2f) X(LineString2i, LineString2i, MultiPoint2i)        \
  X(LineString2i, Polygon2i, MultiPoint2i) X(LineString2i, Ring2i, MultiPoint2i)                 \
  X(LineString2i, RotateRect2i, MultiPoint2i) X(Polygon2i, LineString2i, MultiPoint2i)           \
  X(Ring2i, LineString2i, MultiPoint2i) X(RotateRect2i, LineString2i, MultiPoint2i)

#define MERIDEX_DEFINE(A, B, Out)                       \
  void intersection(const A& a, const B& b, Out& out) { \
    support::overlay_append(a, b, out, support::Overlay());    \
  }
MERIDEX_LINEAR_INTERSECTION(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
