#pragma once
// Douglas-Peucker simplification with a distance tolerance in coordinate units.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// In place: the points are replaced by the simplified ones; on an exception the geometry keeps
// its points.
void simplify(LineString2f& geometry, const float& max_distance);
void simplify(Ring2f& geometry, const float& max_distance);
void simplify(Polygon2f& geometry, const float& max_distance);
void simplify(LineString2i& geometry, const float& max_distance);
void simplify(Ring2i& geometry, const float& max_distance);
void simplify(Polygon2i& geometry, const float& max_distance);

LineString2f return_simplify(const LineString2f& geometry, const float& max_distance);
Ring2f return_simplify(const Ring2f& geometry, const float& max_distance);
Polygon2f return_simplify(const Polygon2f& geometry, const float& max_distance);
LineString2i return_simplify(const LineString2i& geometry, const float& max_distance);
Ring2i return_simplify(const Ring2i& geometry, const float& max_distance);
Polygon2i return_simplify(const Polygon2i& geometry, const float& max_distance);

}  // namespace geometry
}  // namespace meridex
