#pragma once
// Axis-aligned bounding boxes and box centres.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// Overwrites the whole of `box`. An empty input gives the inverted box (minimum at the largest
// coordinate, maximum at the smallest), as Boost.Geometry's envelope leaves it.
void envelope(const Ellipse2f& geometry, Rect2f& box);
void envelope(const LineString2f& geometry, Rect2f& box);
void envelope(const Ring2f& geometry, Rect2f& box);
void envelope(const Polygon2f& geometry, Rect2f& box);
void envelope(const MultiPolygon2f& geometry, Rect2f& box);
void envelope(const RotateRect2f& geometry, Rect2f& box);
void envelope(const LineString2i& geometry, Rect2i& box);
void envelope(const Ring2i& geometry, Rect2i& box);
void envelope(const Polygon2i& geometry, Rect2i& box);
void envelope(const MultiPolygon2i& geometry, Rect2i& box);
void envelope(const RotateRect2i& geometry, Rect2i& box);

Rect2f return_envelope(const Ellipse2f& geometry);
Rect2f return_envelope(const LineString2f& geometry);
Rect2f return_envelope(const Ring2f& geometry);
Rect2f return_envelope(const Polygon2f& geometry);
Rect2f return_envelope(const MultiPolygon2f& geometry);
Rect2f return_envelope(const RotateRect2f& geometry);
Rect2i return_envelope(const LineString2i& geometry);
Rect2i return_envelope(const Ring2i& geometry);
Rect2i return_envelope(const Polygon2i& geometry);
Rect2i return_envelope(const MultiPolygon2i& geometry);
Rect2i return_envelope(const RotateRect2i& geometry);

// The stored centre of shapes that have one, else the centre of the bounding box.
Point2f center(const Circle2f& geometry);
Point2f center(const Ellipse2f& geometry);
Point2f center(const RotateRect2f& geometry);
Point2f center(const RotateRect2i& geometry);
Point2f center(const Rect2f& geometry);
Point2f center(const Rect2i& geometry);
Point2f center(const Ring2f& geometry);
Point2f center(const Ring2i& geometry);
Point2f center(const Polygon2f& geometry);
Point2f center(const Polygon2i& geometry);
Point2f center(const MultiPolygon2f& geometry);
Point2f center(const MultiPolygon2i& geometry);
Point2i center(const Circle2i& geometry);

}  // namespace geometry
}  // namespace meridex
