#pragma once
// The rotated rectangle of least area around a point set (rotating calipers over its convex hull).
// Inputs whose hull is not a valid ring (empty, fewer than three distinct points, all points on a
// line) and hulls too small for the calipers to tell their points apart give the default rectangle:
// centre (0, 0), size (0, 0), angle 0. The angle of every other result is in the normal form of
// RotateRect2f::norm_compatible_opencv.

namespace meridex {
namespace geometry {

struct Point2f;
struct Ring2f;
struct Polygon2f;
struct MultiPolygon2f;
struct Ellipse2f;
struct RotateRect2f;

// Writes the centre, size and angle of `rect` (nothing else of it).
void min_area_rect(const Ellipse2f& geometry, RotateRect2f& rect);
void min_area_rect(const Ring2f& geometry, RotateRect2f& rect);
void min_area_rect(const Polygon2f& geometry, RotateRect2f& rect);
void min_area_rect(const MultiPolygon2f& geometry, RotateRect2f& rect);

RotateRect2f return_min_area_rect(const Ellipse2f& geometry);
RotateRect2f return_min_area_rect(const Ring2f& geometry);
RotateRect2f return_min_area_rect(const Polygon2f& geometry);
RotateRect2f return_min_area_rect(const MultiPolygon2f& geometry);

// Instantiated for Ring2f, Polygon2f and MultiPolygon2f.
template <typename Geometry>
RotateRect2f min_area_rect_impl(const Geometry& geometry);

extern template RotateRect2f min_area_rect_impl<Ring2f>(const Ring2f& geometry);
extern template RotateRect2f min_area_rect_impl<Polygon2f>(const Polygon2f& geometry);
extern template RotateRect2f min_area_rect_impl<MultiPolygon2f>(const MultiPolygon2f& geometry);

// (p1 - p0) x (p2 - p0) with the products in double: positive when p2 lies left of p0 -> p1.
double cross(const Point2f& p0, const Point2f& p1, const Point2f& p2);
// (p1 - p0) . (p2 - p0) with the products in double.
double dot(const Point2f& p0, const Point2f& p1, const Point2f& p2);

}  // namespace geometry
}  // namespace meridex
