#pragma once
// Removal of consecutive duplicate points, ring by ring; the last and the first point of a ring
// are not compared with each other.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

void unique(LineString2f& geometry);
void unique(Ring2f& geometry);
void unique(Polygon2f& geometry);
void unique(MultiPolygon2f& geometry);
void unique(LineString2i& geometry);
void unique(Ring2i& geometry);
void unique(Polygon2i& geometry);

LineString2f return_unique(const LineString2f& geometry);
Ring2f return_unique(const Ring2f& geometry);
Polygon2f return_unique(const Polygon2f& geometry);
MultiPolygon2f return_unique(const MultiPolygon2f& geometry);
LineString2i return_unique(const LineString2i& geometry);
Ring2i return_unique(const Ring2i& geometry);
Polygon2i return_unique(const Polygon2i& geometry);

}  // namespace geometry
}  // namespace meridex
