/*
 * Converts shapes into other shape types and between float and 32-bit integer coordinates. The
 * convert overloads overwrite a target supplied by the caller, most of the point-based ones
 * through a few shared templates, while convert_to_int returns a new value and hands a strategy
 * down to the single coordinates. Both integer conversions, rounding and truncating, refuse NaN
 * and values out of range by throwing. Since convert_to_int fills a local result, a throw never
 * leaves the caller with a half-converted shape. Nothing is shared between calls.
 */
#include <cmath>

#include <boost/numeric/conversion/converter_policies.hpp>

#include "meridex/geometry/convert.h"

namespace meridex {
namespace geometry {

namespace detail {

// Rounds to n decimals by scaling, adding a half and taking the floor. Halves therefore go up, not
// away from zero: with n = 0, 2.5 gives 3 and -2.5 gives -2. With n = 1, 1.25 becomes 12.5, then
// 13, then 1.3.
float round(float x, int n) {
  const double scale = std::pow(10.0, n);
  // The sum is formed in double because in float the added half could itself round up: the largest
  // float below 0.5 would become 1 instead of 0.
  return static_cast<float>(std::floor(static_cast<double>(x) * scale + 0.5) / scale);
}

Point2f correct_decimal(const Point2f& p, const int& n) { return Point2f(round(p.x, n), round(p.y, n)); }

namespace {

// The value is already integral (or not finite); the checks make every float safe to convert.
int checked_int(float v) {
  // NaN has to be tested first. It compares false with both bounds and would otherwise reach the
  // cast, whose result is undefined for it.
  if (std::isnan(v)) throw boost::numeric::bad_numeric_cast();
  // Both bounds are powers of two and exact in float. -2^31 fits an int and passes, while 2^31 is
  // one more than the largest int, hence the >= on the upper side. The largest float accepted is
  // 2147483520. Infinities are caught by the same two tests.
  if (v < -2147483648.0f) throw boost::numeric::negative_overflow();
  if (v >= 2147483648.0f) throw boost::numeric::positive_overflow();
  return static_cast<int>(v);
}

}  // namespace

int round_to_int(float v) { return checked_int(round(v, 0)); }

// -2^31 itself is refused as well, as the checked conversion has always done.
int retain_int_part(float v) {
  if (std::isnan(v)) throw boost::numeric::bad_numeric_cast();
  // The next float above this bound is -2147483520, which is the lowest value accepted.
  if (v <= -2147483648.0f) throw boost::numeric::negative_overflow();
  if (v >= 2147483648.0f) throw boost::numeric::positive_overflow();
  // The cast drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int>(v);
}

}  // namespace detail

namespace {

template <typename Target, typename Source>
void copy_points(const Source& source, Target& target) {
  // assign must not be given iterators into its own container, so converting an object to itself
  // returns early. The addresses are compared as void pointers because the two types may differ.
  if (static_cast<const void*>(&source) == static_cast<const void*>(&target)) return;
  target.assign(source.begin(), source.end());
}

// A polygon of the source's points without holes.
template <typename Polygon, typename Source>
void outer_only(const Source& source, Polygon& target) {
  // The points are copied before the holes are cleared, so the source may be the target's outer
  // ring or even one of its holes. Clearing first would destroy such a hole before it was read.
  copy_points(source, target.outer);
  target.inners.clear();
}

template <typename Target, typename Source>
void float_points(const Source& source, Target& target) {
  target.clear();
  target.reserve(source.size());
  // A float holds integers exactly up to 2^24; beyond that the value is rounded, so 16777217
  // becomes 16777216.
  for (const Point2i& p : source) target.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
}

template <typename Target, typename Source>
void int_points(const Source& source, Target& target, GeoConvertToIntStrategy strategy) {
  target.clear();
  target.reserve(source.size());
  // A coordinate that is refused throws from here and leaves the target with only the points
  // before it, so callers pass a local result.
  for (const Point2f& p : source) target.emplace_back(detail::to_int(p.x, strategy), detail::to_int(p.y, strategy));
}

void convert_polygon(const Polygon2i& source, Polygon2f& target) {
  float_points(source.outer, target.outer);
  // Resizing drops surplus holes and keeps the storage of the others. Their old points do not
  // survive, because float_points clears each ring before filling it.
  target.inners.resize(source.inners.size());
  for (std::size_t i = 0; i < source.inners.size(); ++i) float_points(source.inners[i], target.inners[i]);
}

void convert_polygon(const Polygon2f& source, Polygon2i& target, GeoConvertToIntStrategy strategy) {
  int_points(source.outer, target.outer, strategy);
  target.inners.resize(source.inners.size());
  for (std::size_t i = 0; i < source.inners.size(); ++i) int_points(source.inners[i], target.inners[i], strategy);
}

// Turns an open ring into a line that returns to its start: points a, b, c become a, b, c, a. The
// repeated point is added without checking whether the ring already ends on its first point.
template <typename Ring, typename Points>
void closed_line(const Points& ring, Ring& target) {
  target.clear();
  // An empty ring gives an empty line; front() below needs at least one point.
  if (ring.empty()) return;
  target.reserve(ring.size() + 1);
  target.insert(target.end(), ring.begin(), ring.end());
  target.push_back(ring.front());
}

}  // namespace

void convert(const Point2f& source, Point2f& target) { target = source; }
void convert(const Point2f& source, Vector2f& target) { target = Vector2f(source.x, source.y); }
void convert(const Point2i& source, Point2i& target) { target = source; }
void convert(const Point2i& source, Vector2i& target) { target = Vector2i(source.x, source.y); }
void convert(const Vector2f& source, Vector2f& target) { target = source; }
void convert(const Vector2i& source, Vector2i& target) { target = source; }
void convert(const Point2i& source, Point2f& target) { target = Point2f(source); }
void convert(const Vector2i& source, Vector2f& target) { target = Vector2f(source); }
void convert(const Segment2f& source, Segment2f& target) { target = source; }
void convert(const Segment2i& source, Segment2i& target) { target = source; }
void convert(const Rect2f& source, Rect2f& target) { target = source; }
void convert(const Rect2i& source, Rect2i& target) { target = source; }
void convert(const Segment2i& source, Segment2f& target) { target = Segment2f(source); }

// The maximum corner is formed in 32-bit (wrapping) integers first, so w = float(x + w) - float(x).
void convert(const Rect2i& source, Rect2f& target) {
  const float x = static_cast<float>(source.min_corner.x);
  const float y = static_cast<float>(source.min_corner.y);
  const float max_x = static_cast<float>(detail::wrap_add(source.min_corner.x, source.size.w));
  const float max_y = static_cast<float>(detail::wrap_add(source.min_corner.y, source.size.h));
  target.min_corner = Point2f(x, y);
  // The size is the difference of the converted corners, so the far edge lands on its own float
  // value. With x = 16777217 and w = 1 the corners become 16777216 and 16777218, and the width is
  // 2.
  target.size = Size2f(max_x - x, max_y - y);
}

// Only the centre and the radius are taken, so the result is the full circle, whatever part of it
// the arc covers.
void convert(const Arc2f& source, Circle2f& target) {
  target.center = source.center;
  target.radius = source.radius;
}

void convert(const Ring2f& source, Ring2f& target) { copy_points(source, target); }
// The points are taken as they are, so a line ending on its first point keeps that duplicate in
// the ring. Going from ring to line and back is therefore not neutral: 4 points become 5 and stay
// 5.
void convert(const LineString2f& source, Ring2f& target) { copy_points(source, target); }
void convert(const LineString2f& source, LineString2f& target) { copy_points(source, target); }
void convert(const Ring2i& source, Ring2i& target) { copy_points(source, target); }
void convert(const LineString2i& source, Ring2i& target) { copy_points(source, target); }
void convert(const LineString2i& source, LineString2i& target) { copy_points(source, target); }
void convert(const Ring2f& source, LineString2f& target) { closed_line(source, target); }
void convert(const Ring2i& source, LineString2i& target) { closed_line(source, target); }

void convert(const Ring2f& source, Polygon2f& target) { outer_only(source, target); }
void convert(const LineString2f& source, Polygon2f& target) { outer_only(source, target); }
void convert(const Ring2i& source, Polygon2i& target) { outer_only(source, target); }
void convert(const LineString2i& source, Polygon2i& target) { outer_only(source, target); }

void convert(const Ring2i& source, Ring2f& target) { float_points(source, target); }
void convert(const LineString2i& source, LineString2f& target) { float_points(source, target); }

void convert(const MultiLineString2i& source, MultiLineString2f& target) {
  target.resize(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) float_points(source[i], target[i]);
}

void convert(const Polygon2f& source, Polygon2f& target) {
  if (&source == &target) return;
  target.outer = source.outer;
  target.inners = source.inners;
}
void convert(const Polygon2i& source, Polygon2i& target) {
  if (&source == &target) return;
  target.outer = source.outer;
  target.inners = source.inners;
}
void convert(const Polygon2i& source, Polygon2f& target) { convert_polygon(source, target); }

void convert(const MultiPolygon2i& source, MultiPolygon2f& target) {
  target.resize(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) convert_polygon(source[i], target[i]);
}

void convert(const Rect2f& source, Ring2f& target) {
  // The corners run counter-clockwise with y pointing up, and the first is not repeated, which
  // matches the library's open outer rings.
  target.assign({source.xmin_ymin(), source.xmax_ymin(), source.xmax_ymax(), source.xmin_ymax()});
}
void convert(const Rect2i& source, Ring2i& target) {
  target.assign({source.xmin_ymin(), source.xmax_ymin(), source.xmax_ymax(), source.xmin_ymax()});
}
void convert(const Rect2f& source, Polygon2f& target) {
  convert(source, target.outer);
  target.inners.clear();
}
void convert(const Rect2i& source, Polygon2i& target) {
  convert(source, target.outer);
  target.inners.clear();
}

void convert(const RotateRect2f& source, Ring2f& target) { target = source.to_ring(); }
void convert(const RotateRect2i& source, Ring2i& target) { target = source.to_ring(); }
void convert(const RotateRect2f& source, Polygon2f& target) {
  target.outer = source.to_ring();
  target.inners.clear();
}
void convert(const RotateRect2i& source, Polygon2i& target) {
  target.outer = source.to_ring();
  target.inners.clear();
}

Point2i convert_to_int(const Point2f& source, GeoConvertToIntStrategy strategy) {
  return Point2i(detail::to_int(source.x, strategy), detail::to_int(source.y, strategy));
}

Vector2i convert_to_int(const Vector2f& source, GeoConvertToIntStrategy strategy) {
  return Vector2i(detail::to_int(source.x, strategy), detail::to_int(source.y, strategy));
}

Segment2i convert_to_int(const Segment2f& source, GeoConvertToIntStrategy strategy) {
  return Segment2i(convert_to_int(source.first, strategy), convert_to_int(source.second, strategy));
}

// Converts the two opposite corners and derives the size from them, instead of converting the
// size. With x = 0.6 and w = 0.6 the far edge is 1.2: truncation gives edges 0 and 1, width 1, and
// rounding gives 1 and 1, width 0.
Rect2i convert_to_int(const Rect2f& source, GeoConvertToIntStrategy strategy) {
  const float far_x = source.min_corner.x + source.size.w;
  const float far_y = source.min_corner.y + source.size.h;
  if (strategy == kRetainIntPart) {
    // Separate statements fix the order x0, x1, y0, y1, so when several values are out of range
    // the first of them decides which exception is thrown.
    const int x0 = detail::retain_int_part(source.min_corner.x);
    const int x1 = detail::retain_int_part(far_x);
    const int y0 = detail::retain_int_part(source.min_corner.y);
    const int y1 = detail::retain_int_part(far_y);
    // Two corners that each fit an int can lie further apart than an int can hold, such as
    // -2000000000 and 2000000000. wrap_sub is used because plain int subtraction would then
    // overflow, which is undefined.
    return Rect2i(Point2i(x0, y0), Size2i(static_cast<unsigned>(detail::wrap_sub(x1, x0)),
                                          static_cast<unsigned>(detail::wrap_sub(y1, y0))));
  }
  // Any strategy other than kRetainIntPart is handled as rounding here.
  const Point2i far_corner(detail::round_to_int(far_x), detail::round_to_int(far_y));
  const Point2i near_corner(detail::round_to_int(source.min_corner.x), detail::round_to_int(source.min_corner.y));
  return Rect2i(far_corner, near_corner);
}

Ring2i convert_to_int(const Ring2f& source, GeoConvertToIntStrategy strategy) {
  Ring2i result;
  int_points(source, result, strategy);
  return result;
}

LineString2i convert_to_int(const LineString2f& source, GeoConvertToIntStrategy strategy) {
  LineString2i result;
  int_points(source, result, strategy);
  return result;
}

Polygon2i convert_to_int(const Polygon2f& source, GeoConvertToIntStrategy strategy) {
  Polygon2i result;
  convert_polygon(source, result, strategy);
  return result;
}

MultiPolygon2i convert_to_int(const MultiPolygon2f& source, GeoConvertToIntStrategy strategy) {
  MultiPolygon2i result;
  // The result gets its full size first and is then filled by index, so polygon i of the result
  // comes from polygon i of the source, and empty polygons keep their place.
  result.resize(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) convert_polygon(source[i], result[i], strategy);
  return result;
}

MultiLineString2i convert_to_int(const MultiLineString2f& source, GeoConvertToIntStrategy strategy) {
  MultiLineString2i result;
  result.resize(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) int_points(source[i], result[i], strategy);
  return result;
}

}  // namespace geometry
}  // namespace meridex
