#pragma once
// Reversal of the point order of every ring or line string; the order of inner rings is kept.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

void reverse(LineString2f& geometry);
void reverse(Ring2f& geometry);
void reverse(Polygon2f& geometry);
void reverse(MultiPolygon2f& geometry);
void reverse(LineString2i& geometry);
void reverse(Ring2i& geometry);
void reverse(Polygon2i& geometry);

LineString2f return_reverse(const LineString2f& geometry);
Ring2f return_reverse(const Ring2f& geometry);
Polygon2f return_reverse(const Polygon2f& geometry);
MultiPolygon2f return_reverse(const MultiPolygon2f& geometry);
LineString2i return_reverse(const LineString2i& geometry);
Ring2i return_reverse(const Ring2i& geometry);
Polygon2i return_reverse(const Polygon2i& geometry);

}  // namespace geometry
}  // namespace meridex
