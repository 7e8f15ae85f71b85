#pragma once
// Maps of whole geometries: a transform matrix with the homogeneous divide, a rotation about the
// origin, a scaling about the origin and a translation. Every function returns a new value and
// leaves its argument untouched. The integer forms compute on the float twin of their argument
// and round the result back to the nearest integers (kRoundToNearestInt); coordinates that do not
// fit an int then throw the numeric overflow exceptions of the conversion. Integer rings and
// polygons come back corrected (open, outer ring counter-clockwise).

#include "meridex/geometry/matrix.h"

namespace meridex {
namespace geometry {

struct Point2f;
struct Point2i;
struct Vector2f;
struct Vector2i;
struct Radian;
struct Segment2f;
struct Segment2i;
struct LineString2f;
struct LineString2i;
struct MultiPoint2f;
struct MultiPoint2i;
struct Ring2f;
struct Ring2i;
struct Polygon2f;
struct Polygon2i;
struct MultiPolygon2f;
struct MultiPolygon2i;
struct Rect2f;
struct Rect2i;
struct RotateRect2f;
struct RotateRect2i;
struct Ellipse2f;

// ---- transform: p' = M (x, y, 1), divided by its third component ----

Point2f transform(const Point2f& geometry, const Matrix3f& matrix);
Point2i transform(const Point2i& geometry, const Matrix3f& matrix);
// A vector maps as M(v) - M(0, 0).
Vector2f transform(const Vector2f& geometry, const Matrix3f& matrix);
Vector2i transform(const Vector2i& geometry, const Matrix3f& matrix);
Segment2f transform(const Segment2f& geometry, const Matrix3f& matrix);
Segment2i transform(const Segment2i& geometry, const Matrix3f& matrix);
LineString2f transform(const LineString2f& geometry, const Matrix3f& matrix);
LineString2i transform(const LineString2i& geometry, const Matrix3f& matrix);
MultiPoint2f transform(const MultiPoint2f& geometry, const Matrix3f& matrix);
MultiPoint2i transform(const MultiPoint2i& geometry, const Matrix3f& matrix);
Ring2f transform(const Ring2f& geometry, const Matrix3f& matrix);
Ring2i transform(const Ring2i& geometry, const Matrix3f& matrix);
Polygon2f transform(const Polygon2f& geometry, const Matrix3f& matrix);
Polygon2i transform(const Polygon2i& geometry, const Matrix3f& matrix);
MultiPolygon2f transform(const MultiPolygon2f& geometry, const Matrix3f& matrix);
MultiPolygon2i transform(const MultiPolygon2i& geometry, const Matrix3f& matrix);
// Boxes and rotated rectangles map as their ring of four corners.
Ring2f transform(const Rect2f& geometry, const Matrix3f& matrix);
Ring2i transform(const Rect2i& geometry, const Matrix3f& matrix);
Ring2f transform(const RotateRect2f& geometry, const Matrix3f& matrix);
Ring2i transform(const RotateRect2i& geometry, const Matrix3f& matrix);

// ---- transform_rotate: a turn about the origin from +x towards +y ----

Point2f transform_rotate(const Point2f& geometry, const Radian& radian);
Point2i transform_rotate(const Point2i& geometry, const Radian& radian);
Vector2f transform_rotate(const Vector2f& geometry, const Radian& radian);
Vector2i transform_rotate(const Vector2i& geometry, const Radian& radian);
Segment2f transform_rotate(const Segment2f& geometry, const Radian& radian);
Segment2i transform_rotate(const Segment2i& geometry, const Radian& radian);
LineString2f transform_rotate(const LineString2f& geometry, const Radian& radian);
LineString2i transform_rotate(const LineString2i& geometry, const Radian& radian);
MultiPoint2f transform_rotate(const MultiPoint2f& geometry, const Radian& radian);
MultiPoint2i transform_rotate(const MultiPoint2i& geometry, const Radian& radian);
Ring2f transform_rotate(const Ring2f& geometry, const Radian& radian);
Ring2i transform_rotate(const Ring2i& geometry, const Radian& radian);
Polygon2f transform_rotate(const Polygon2f& geometry, const Radian& radian);
Polygon2i transform_rotate(const Polygon2i& geometry, const Radian& radian);
MultiPolygon2f transform_rotate(const MultiPolygon2f& geometry, const Radian& radian);
MultiPolygon2i transform_rotate(const MultiPolygon2i& geometry, const Radian& radian);
// A box becomes the rotated rectangle about its turned centre, with the angle itself.
RotateRect2f transform_rotate(const Rect2f& geometry, const Radian& radian);
RotateRect2i transform_rotate(const Rect2i& geometry, const Radian& radian);
// The centre turns, the size is kept and the angle grows by `radian` (not normalised).
RotateRect2f transform_rotate(const RotateRect2f& geometry, const Radian& radian);
RotateRect2i transform_rotate(const RotateRect2i& geometry, const Radian& radian);
Ellipse2f transform_rotate(const Ellipse2f& geometry, const Radian& radian);

// ---- transform_scale: x' = s_x x, y' = s_y y ----

Point2f transform_scale(const Point2f& geometry, float s_x, float s_y);
Point2i transform_scale(const Point2i& geometry, float s_x, float s_y);
Vector2f transform_scale(const Vector2f& geometry, float s_x, float s_y);
Vector2i transform_scale(const Vector2i& geometry, float s_x, float s_y);
Segment2f transform_scale(const Segment2f& geometry, float s_x, float s_y);
Segment2i transform_scale(const Segment2i& geometry, float s_x, float s_y);
LineString2f transform_scale(const LineString2f& geometry, float s_x, float s_y);
LineString2i transform_scale(const LineString2i& geometry, float s_x, float s_y);
MultiPoint2f transform_scale(const MultiPoint2f& geometry, float s_x, float s_y);
MultiPoint2i transform_scale(const MultiPoint2i& geometry, float s_x, float s_y);
Ring2f transform_scale(const Ring2f& geometry, float s_x, float s_y);
Ring2i transform_scale(const Ring2i& geometry, float s_x, float s_y);
Polygon2f transform_scale(const Polygon2f& geometry, float s_x, float s_y);
Polygon2i transform_scale(const Polygon2i& geometry, float s_x, float s_y);
MultiPolygon2f transform_scale(const MultiPolygon2f& geometry, float s_x, float s_y);
MultiPolygon2i transform_scale(const MultiPolygon2i& geometry, float s_x, float s_y);
// The box spanned by the two mapped corners, so a negative factor still gives a valid box.
Rect2f transform_scale(const Rect2f& geometry, float s_x, float s_y);
Rect2i transform_scale(const Rect2i& geometry, float s_x, float s_y);
// A scaled rotated rectangle is in general no rectangle: its ring of four corners is returned.
Ring2f transform_scale(const RotateRect2f& geometry, float s_x, float s_y);
Ring2i transform_scale(const RotateRect2i& geometry, float s_x, float s_y);

// ---- transform_translate: x' = x + directx, y' = y + directy; vectors do not move ----

Point2f transform_translate(const Point2f& geometry, float directx, float directy);
Point2i transform_translate(const Point2i& geometry, float directx, float directy);
Vector2f transform_translate(const Vector2f& geometry, float directx, float directy);
Vector2i transform_translate(const Vector2i& geometry, float directx, float directy);
Segment2f transform_translate(const Segment2f& geometry, float directx, float directy);
Segment2i transform_translate(const Segment2i& geometry, float directx, float directy);
LineString2f transform_translate(const LineString2f& geometry, float directx, float directy);
LineString2i transform_translate(const LineString2i& geometry, float directx, float directy);
MultiPoint2f transform_translate(const MultiPoint2f& geometry, float directx, float directy);
MultiPoint2i transform_translate(const MultiPoint2i& geometry, float directx, float directy);
Ring2f transform_translate(const Ring2f& geometry, float directx, float directy);
Ring2i transform_translate(const Ring2i& geometry, float directx, float directy);
Polygon2f transform_translate(const Polygon2f& geometry, float directx, float directy);
Polygon2i transform_translate(const Polygon2i& geometry, float directx, float directy);
MultiPolygon2f transform_translate(const MultiPolygon2f& geometry, float directx, float directy);
MultiPolygon2i transform_translate(const MultiPolygon2i& geometry, float directx, float directy);
Rect2f transform_translate(const Rect2f& geometry, float directx, float directy);
Rect2i transform_translate(const Rect2i& geometry, float directx, float directy);
RotateRect2f transform_translate(const RotateRect2f& geometry, float directx, float directy);
RotateRect2i transform_translate(const RotateRect2i& geometry, float directx, float directy);
Ellipse2f transform_translate(const Ellipse2f& geometry, float directx, float directy);

}  // namespace geometry
}  // namespace meridex
