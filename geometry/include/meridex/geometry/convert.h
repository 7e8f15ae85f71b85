#pragma once
// Moving geometry between types (`convert`) and from float to integer form (`convert_to_int`).

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {

// How float coordinates become integers. Every value other than kRetainIntPart rounds.
//   kRoundToNearestInt: floor(v + 0.5) in double (halves upward: -2.5 gives -2).
//   kRetainIntPart: truncation toward zero.
// Both throw boost::numeric::negative_overflow for results below -2^31, positive_overflow for
// results of 2^31 and above, and boost::numeric::bad_numeric_cast (their base) for NaN.
// The int underlying type makes every int a valid strategy value (callers pass any int).
enum GeoConvertToIntStrategy : int {
  kRoundToNearestInt = 0,
  kRetainIntPart = 1,
};

namespace detail {

// floor(x * 10^n + 0.5) / 10^n, computed in double.
float round(float x, int n);
// Both coordinates rounded to n decimals.
Point2f correct_decimal(const Point2f& p, const int& n);

#ifndef SWIG  // per-coordinate helpers for the library's own algorithms
// One coordinate by a strategy (range-checked, see GeoConvertToIntStrategy).
int round_to_int(float v);
int retain_int_part(float v);
inline int to_int(float v, GeoConvertToIntStrategy strategy) {
  return strategy == kRetainIntPart ? retain_int_part(v) : round_to_int(v);
}
#endif

}  // namespace detail

// ---- convert: replaces the target's whole content ----

void convert(const Point2f& source, Point2f& target);
void convert(const Point2f& source, Vector2f& target);
void convert(const Point2i& source, Point2i& target);
void convert(const Point2i& source, Vector2i& target);
void convert(const Vector2f& source, Vector2f& target);
void convert(const Vector2i& source, Vector2i& target);
void convert(const Point2i& source, Point2f& target);
void convert(const Vector2i& source, Vector2f& target);
void convert(const Segment2f& source, Segment2f& target);
void convert(const Segment2i& source, Segment2i& target);
void convert(const Rect2f& source, Rect2f& target);
void convert(const Rect2i& source, Rect2i& target);
void convert(const Segment2i& source, Segment2f& target);
void convert(const Rect2i& source, Rect2f& target);
void convert(const Arc2f& source, Circle2f& target);
void convert(const Ring2f& source, Ring2f& target);
void convert(const LineString2f& source, Ring2f& target);
void convert(const LineString2f& source, LineString2f& target);
void convert(const Ring2i& source, Ring2i& target);
void convert(const LineString2i& source, Ring2i& target);
void convert(const LineString2i& source, LineString2i& target);
// The ring's points and then its first point again (a closed line string).
void convert(const Ring2f& source, LineString2f& target);
void convert(const Ring2i& source, LineString2i& target);
void convert(const Ring2f& source, Polygon2f& target);
void convert(const LineString2f& source, Polygon2f& target);
void convert(const Ring2i& source, Polygon2i& target);
void convert(const LineString2i& source, Polygon2i& target);
void convert(const Ring2i& source, Ring2f& target);
void convert(const LineString2i& source, LineString2f& target);
void convert(const MultiLineString2i& source, MultiLineString2f& target);
void convert(const Polygon2f& source, Polygon2f& target);
void convert(const Polygon2i& source, Polygon2i& target);
void convert(const Polygon2i& source, Polygon2f& target);
void convert(const MultiPolygon2i& source, MultiPolygon2f& target);
void convert(const Rect2f& source, Ring2f& target);
void convert(const Rect2i& source, Ring2i& target);
void convert(const Rect2f& source, Polygon2f& target);
void convert(const Rect2i& source, Polygon2i& target);
void convert(const RotateRect2f& source, Ring2f& target);
void convert(const RotateRect2i& source, Ring2i& target);
void convert(const RotateRect2f& source, Polygon2f& target);
void convert(const RotateRect2i& source, Polygon2i& target);

// ---- convert_to_int: the integer twin of a float geometry ----

Point2i convert_to_int(const Point2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
Vector2i convert_to_int(const Vector2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
Segment2i convert_to_int(const Segment2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
// The box spanned by the two converted corners, so a negative extent comes out positive when rounding.
Rect2i convert_to_int(const Rect2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
Ring2i convert_to_int(const Ring2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
LineString2i convert_to_int(const LineString2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
Polygon2i convert_to_int(const Polygon2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
MultiPolygon2i convert_to_int(const MultiPolygon2f& source, GeoConvertToIntStrategy strategy = kRoundToNearestInt);
MultiLineString2i convert_to_int(const MultiLineString2f& source,
                                 GeoConvertToIntStrategy strategy = kRoundToNearestInt);

}  // namespace geometry
}  // namespace meridex
