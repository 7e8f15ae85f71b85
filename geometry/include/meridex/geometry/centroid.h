#pragma once
// Area centroids, the foot of a perpendicular and the discrete Frechet distance.

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// Shapes with a stored centre answer it. Rings, polygons and multi-polygons without area answer
// their first point; empty ones throw boost::geometry::centroid_exception.
Point2f centroid(const Circle2f& geometry);
Point2f centroid(const Ellipse2f& geometry);
Point2f centroid(const RotateRect2f& geometry);
Point2f centroid(const RotateRect2i& geometry);
Point2f centroid(const Rect2f& geometry);
Point2f centroid(const Rect2i& geometry);
Point2f centroid(const Ring2f& geometry);
Point2f centroid(const Ring2i& geometry);
Point2f centroid(const Polygon2f& geometry);
Point2f centroid(const Polygon2i& geometry);
Point2f centroid(const MultiPolygon2f& geometry);
Point2f centroid(const MultiPolygon2i& geometry);
Point2i centroid(const Circle2i& geometry);

// Orthogonal projection of the point onto the line.
Point2f vertical(const Point2f& point, const Line2f& line);
Point2f vertical(const Line2f& line, const Point2f& point);

// Throws boost::geometry::empty_input_exception when a line string is empty.
float discrete_frechet_distance(const LineString2f& a, const LineString2f& b);
float discrete_frechet_distance(const LineString2i& a, const LineString2i& b);

}  // namespace geometry
}  // namespace meridex
