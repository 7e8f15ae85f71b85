#pragma once
// Convex hull of rings, polygons and multi-polygons.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// Appends the hull of the outer ring(s) to `hull`, counter-clockwise from the leftmost point and
// without a closing point; inner rings do not take part. An input without outer-ring points leaves
// `hull` unchanged. `hull` may be the input itself (or one of its rings).
void convex_hull(const Ring2f& geometry, Ring2f& hull);
void convex_hull(const Polygon2f& geometry, Ring2f& hull);
void convex_hull(const MultiPolygon2f& geometry, Ring2f& hull);
void convex_hull(const Ring2i& geometry, Ring2i& hull);
void convex_hull(const Polygon2i& geometry, Ring2i& hull);
void convex_hull(const MultiPolygon2i& geometry, Ring2i& hull);

Ring2f return_convex_hull(const Ring2f& geometry);
Ring2f return_convex_hull(const Polygon2f& geometry);
Ring2f return_convex_hull(const MultiPolygon2f& geometry);
Ring2i return_convex_hull(const Ring2i& geometry);
Ring2i return_convex_hull(const Polygon2i& geometry);
Ring2i return_convex_hull(const MultiPolygon2i& geometry);

}  // namespace geometry
}  // namespace meridex
