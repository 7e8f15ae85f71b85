#pragma once
// Repair of ring closure and orientation (outer rings counter-clockwise, inner rings clockwise,
// no repeated closing point), and the normal form of an ellipse's axes. Self-intersections are
// not repaired.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

void correct(Ring2f& geometry);
void correct(Polygon2f& geometry);
void correct(MultiPolygon2f& geometry);
void correct(Ring2i& geometry);
void correct(Polygon2i& geometry);
void correct(MultiPolygon2i& geometry);
void correct(Ellipse2f& geometry);

Ring2f return_correct(const Ring2f& geometry);
Polygon2f return_correct(const Polygon2f& geometry);
MultiPolygon2f return_correct(const MultiPolygon2f& geometry);
Ring2i return_correct(const Ring2i& geometry);
Polygon2i return_correct(const Polygon2i& geometry);
MultiPolygon2i return_correct(const MultiPolygon2i& geometry);
Ellipse2f return_correct(const Ellipse2f& geometry);

}  // namespace geometry
}  // namespace meridex
