/*
 * Maps planar shapes through a 3x3 matrix or through a rotation, scaling or translation, in float
 * and integer forms. A public call builds a small map object (MatrixMap or AffineMap), hands each
 * point to it through the map_geometry overloads, and rebuilds the same or a wider shape from the
 * results. Integer shapes mostly pass through to_float, the float map and then to_int, so rounding
 * comes last. Shapes that a map would not keep in their own type, such as a box under a matrix,
 * come back as a ring or a rotated rectangle. No mutable state is shared, so calls are independent
 * of order.
 */
#include <cmath>
#include <cstddef>

#include <boost/geometry/strategies/transform/matrix_transformers.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <boost/qvm/mat_access.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/correct.h"

namespace boost {
namespace geometry {
namespace strategy {
namespace transform {

// Boost.Geometry transform strategy applying a Matrix3f with the homogeneous divide. It keeps its own
// copy of the nine elements, so it never refers back to the matrix it was made from.
template <typename CalculationType>
class WrapTransformer {
 public:
  explicit WrapTransformer(const meridex::geometry::Matrix3f& matrix) {
    // Row-major layout: element (r, c) lands at r * 3 + c, so (2, 0) becomes m_[6]. The formulas
    // below depend on this, with the third row supplying the divisor w.
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) m_[r * 3 + c] = static_cast<CalculationType>(matrix.at(r, c));
    }
  }

  template <typename P1, typename P2>
  bool apply(const P1& p1, P2& p2) const {
    // Both coordinates are read before p2 is written, so the second formula still sees the old x
    // even if p1 and p2 are the same object.
    const CalculationType x = geometry::get<0>(p1);
    const CalculationType y = geometry::get<1>(p1);
    // With rows (1,0,0), (0,1,0), (0,0,2) the point (4, 6) gets w = 2 and maps to (2, 3). A point
    // whose w is zero is not rejected: the division then gives infinite or NaN coordinates.
    const CalculationType w = m_[6] * x + m_[7] * y + m_[8];
    geometry::set<0>(p2, (m_[0] * x + m_[1] * y + m_[2]) / w);
    geometry::set<1>(p2, (m_[3] * x + m_[4] * y + m_[5]) / w);
    return true;
  }

  // The same map on the library's own point type, without the coordinate access layer.
  meridex::geometry::Point2f operator()(const meridex::geometry::Point2f& p) const {
    // Must stay in step with apply above: same element order, same divisor. This is the form that
    // map_geometry calls.
    const CalculationType w = m_[6] * p.x + m_[7] * p.y + m_[8];
    return meridex::geometry::Point2f((m_[0] * p.x + m_[1] * p.y + m_[2]) / w,
                                      (m_[3] * p.x + m_[4] * p.y + m_[5]) / w);
  }

 private:
  CalculationType m_[9];
};

}  // namespace transform
}  // namespace strategy
}  // namespace geometry
}  // namespace boost

namespace meridex {
namespace geometry {

namespace {

namespace bgt = boost::geometry::strategy::transform;

using MatrixMap = bgt::WrapTransformer<float>;

// The affine maps of Boost.Geometry's rotate, scale and translate strategies, evaluated exactly as
// those strategies do (x' = x m00 + y m01 + m02) but directly on our points.
class AffineMap {
 public:
  template <typename Strategy>
  explicit AffineMap(const Strategy& strategy) {
    // The matrix is only borrowed from the strategy, so the elements are copied out. The factories
    // below pass a temporary strategy that is gone once the map has been built.
    const auto& m = strategy.matrix();
    // Only the top two rows are kept. In an affine map the bottom row is (0, 0, 1), so the divisor
    // would be 1 and no division is needed.
    m00_ = boost::qvm::A<0, 0>(m);
    m01_ = boost::qvm::A<0, 1>(m);
    m02_ = boost::qvm::A<0, 2>(m);
    m10_ = boost::qvm::A<1, 0>(m);
    m11_ = boost::qvm::A<1, 1>(m);
    m12_ = boost::qvm::A<1, 2>(m);
  }

  Point2f operator()(const Point2f& p) const {
    return Point2f(p.x * m00_ + p.y * m01_ + m02_, p.x * m10_ + p.y * m11_ + m12_);
  }

 private:
  float m00_, m01_, m02_, m10_, m11_, m12_;
};

// Rotation from +x towards +y; Boost's strategy turns the other way, hence the negated angle.
AffineMap rotate_map(const Radian& radian) {
  // The turn is about the coordinate origin, not about the shape's own centre. A quarter turn
  // takes (1, 0) to about (0, 1).
  return AffineMap(bgt::rotate_transformer<boost::geometry::radian, float, 2, 2>(-radian.radian));
}
// Scaling is also relative to the origin, so it moves a shape as well as resizing it: factors (2,
// 2) send a corner at (3, 1) to (6, 2). A single negative factor mirrors.
AffineMap scale_map(float s_x, float s_y) { return AffineMap(bgt::scale_transformer<float, 2, 2>(s_x, s_y)); }
AffineMap translate_map(float dx, float dy) {
  return AffineMap(bgt::translate_transformer<float, 2, 2>(dx, dy));
}

// ---- Float forms: every point mapped in order ----

template <typename Map>
Point2f map_geometry(const Point2f& p, const Map& map) {
  return map(p);
}

template <typename Map>
Segment2f map_geometry(const Segment2f& s, const Map& map) {
  return Segment2f(map(s.first), map(s.second));
}

// Keeps the count and order of points: duplicates stay and an empty sequence gives an empty one.
// Since the order is kept, a mirroring map flips the turning direction of a ring, and nothing here
// turns it back.
template <typename Sequence, typename Map>
Sequence map_points(const Sequence& points, const Map& map) {
  Sequence result;
  result.reserve(points.size());
  for (const Point2f& p : points) result.push_back(map(p));
  return result;
}

template <typename Map>
LineString2f map_geometry(const LineString2f& g, const Map& map) {
  return map_points(g, map);
}
template <typename Map>
MultiPoint2f map_geometry(const MultiPoint2f& g, const Map& map) {
  return map_points(g, map);
}
template <typename Map>
Ring2f map_geometry(const Ring2f& g, const Map& map) {
  return map_points(g, map);
}

template <typename Map>
Polygon2f map_geometry(const Polygon2f& g, const Map& map) {
  Polygon2f result;
  result.outer = map_points(g.outer, map);
  result.inners.reserve(g.inners.size());
  // Holes keep their index, so the n-th hole of the result is the image of the n-th hole of the
  // argument.
  for (const Ring2f& inner : g.inners) result.inners.push_back(map_points(inner, map));
  return result;
}

template <typename Map>
MultiPolygon2f map_geometry(const MultiPolygon2f& g, const Map& map) {
  MultiPolygon2f result;
  result.reserve(g.size());
  for (const Polygon2f& polygon : g) result.push_back(map_geometry(polygon, map));
  return result;
}

// Box rule: the box spanned by the two mapped corners, so a negative factor keeps the box valid.
template <typename Map>
Rect2f map_box(const Rect2f& rect, const Map& map) {
  // Two opposite corners are enough only because the maps used here, scaling and translation, keep
  // the sides parallel to the axes. A rotation must not be passed in.
  const Point2f a = map(rect.min_corner);
  const Point2f b = map(Point2f(rect.min_corner.x + rect.size.w, rect.min_corner.y + rect.size.h));
  // Sorts the mapped coordinates. A box at (1, 2) of size 3 x 4 scaled by (-2, 1) has corners (-2,
  // 2) and (-8, 6), giving minimum (-8, 2) and size 6 x 4.
  const float x0 = a.x < b.x ? a.x : b.x;
  const float x1 = a.x < b.x ? b.x : a.x;
  const float y0 = a.y < b.y ? a.y : b.y;
  const float y1 = a.y < b.y ? b.y : a.y;
  return Rect2f(Point2f(x0, y0), Size2f(x1 - x0, y1 - y0));
}

// The centre of a box as `center` computes it: ((x0 + w) - x0) / 2 + x0.
Point2f box_center(const Rect2f& rect) {
  // Adding x0 and taking it off again is not a no-op in float: at x0 = 16777216 a width of 3 comes
  // back as 4. Shortening the formula to w / 2 + x0 could therefore make it differ from `center`.
  const float x0 = rect.min_corner.x;
  const float y0 = rect.min_corner.y;
  return Point2f(((x0 + rect.size.w) - x0) * 0.5f + x0, ((y0 + rect.size.h) - y0) * 0.5f + y0);
}

// ---- Integer forms: computed on the float twin, rounded back ----

Point2f to_float(const Point2i& g) { return Point2f(g); }
// The overloads share one name so that the pointwise macro can convert any of its integer types. A
// float holds integers exactly up to 16777216 in magnitude; larger coordinates may already be
// rounded here, before the map is applied.
Segment2f to_float(const Segment2i& g) { return Segment2f(g); }
LineString2f to_float(const LineString2i& g) { return LineString2f(g); }
MultiPoint2f to_float(const MultiPoint2i& g) { return MultiPoint2f(g); }
Ring2f to_float(const Ring2i& g) { return Ring2f(g); }
Polygon2f to_float(const Polygon2i& g) { return Polygon2f(g); }
MultiPolygon2f to_float(const MultiPolygon2i& g) { return MultiPolygon2f(g); }

Point2i to_int(const Point2f& g) { return convert_to_int(g, kRoundToNearestInt); }
Segment2i to_int(const Segment2f& g) { return convert_to_int(g, kRoundToNearestInt); }
LineString2i to_int(const LineString2f& g) { return convert_to_int(g, kRoundToNearestInt); }
// Converted point by point with the same rounding mode as the other types; points that round to
// the same place are kept as duplicates.
MultiPoint2i to_int(const MultiPoint2f& g) {
  MultiPoint2i result;
  result.reserve(g.size());
  for (const Point2f& p : g) result.push_back(convert_to_int(p, kRoundToNearestInt));
  return result;
}
// A mirroring map reverses the rings: integer rings and polygons are repaired on the way back.
Ring2i to_int(const Ring2f& g) { return return_correct(convert_to_int(g, kRoundToNearestInt)); }
// The repair runs after the rounding, so it judges the integer coordinates that are actually
// returned.
Polygon2i to_int(const Polygon2f& g) { return return_correct(convert_to_int(g, kRoundToNearestInt)); }
// Multi-polygons are returned as mapped, without the repair.
MultiPolygon2i to_int(const MultiPolygon2f& g) { return convert_to_int(g, kRoundToNearestInt); }
Rect2i to_int(const Rect2f& g) { return convert_to_int(g, kRoundToNearestInt); }

// A rotated-rectangle side rounded as v + 0.5 truncated toward zero, range-checked like every
// float-to-integer conversion of the library.
Size2i::Elem round_side(float v) {
  // The sum is taken in double because in float 0.49999997 + 0.5 would round up to 1. So 2.5 gives
  // 3, and -0.7 gives zero instead of an error, while -1.5 truncates to -1 and is refused below.
  const double t = std::trunc(static_cast<double>(v) + 0.5);
  // NaN has to be tested on its own: it compares false with both limits and would otherwise reach
  // the cast, which is undefined for it.
  if (std::isnan(t)) throw boost::numeric::bad_numeric_cast();
  if (t < 0.0) throw boost::numeric::negative_overflow();
  // The limit is 2^32, so 4294967295 is the largest side accepted. Positive infinity is caught
  // here too.
  if (t >= 4294967296.0) throw boost::numeric::positive_overflow();
  return static_cast<Size2i::Elem>(t);
}

// The centre may be negative and uses the ordinary conversion, the sides go through round_side,
// and the angle stays a float without rounding.
RotateRect2i to_int(const RotateRect2f& g) {
  return RotateRect2i(convert_to_int(g.center, kRoundToNearestInt),
                      Size2i(round_side(g.size.w), round_side(g.size.h)), g.radian);
}

Vector2i vector_to_int(const Vector2f& v) { return convert_to_int(v, kRoundToNearestInt); }

// ---- Rotated shapes under the rotation ----

RotateRect2f rotate_rotate_rect(const RotateRect2f& g, const Radian& radian) {
  // Turning moves the centre about the origin and adds to the angle, while the side lengths are
  // unchanged. The sum is not wrapped here: 3 plus 4 radians is passed on as 7.
  return RotateRect2f(rotate_map(radian)(g.center), g.size, Radian(g.radian.radian + radian.radian));
}

}  // namespace

// ---- The four families over the point-sequence types (float and integer twins) ----

#define MERIDEX_POINTWISE_TYPES(X) \
  X(Point2f, Point2i)              \
  X(Segment2f, Segment2i)          \
  X(LineString2f, LineString2i)    \
  X(MultiPoint2f, MultiPoint2i)    \
  X(Ring2f, Ring2i)                \
  X(Polygon2f, Polygon2i)          \
  X(MultiPolygon2f, MultiPolygon2i)

// Defines the float and integer overloads of all four families for one pair of types. The integer
// overloads round once, at the end: the point (3, 4) scaled by 0.4 becomes (1.2, 1.6) and then (1,
// 2).
#define MERIDEX_DEFINE_POINTWISE(F, I)                                                        \
  F transform(const F& geometry, const Matrix3f& matrix) {                                    \
    return map_geometry(geometry, MatrixMap(matrix));                                         \
  }                                                                                           \
  I transform(const I& geometry, const Matrix3f& matrix) {                                    \
    return to_int(map_geometry(to_float(geometry), MatrixMap(matrix)));                       \
  }                                                                                           \
  F transform_rotate(const F& geometry, const Radian& radian) {                               \
    return map_geometry(geometry, rotate_map(radian));                                        \
  }                                                                                           \
  I transform_rotate(const I& geometry, const Radian& radian) {                               \
    return to_int(map_geometry(to_float(geometry), rotate_map(radian)));                      \
  }                                                                                           \
  F transform_scale(const F& geometry, float s_x, float s_y) {                                \
    return map_geometry(geometry, scale_map(s_x, s_y));                                       \
  }                                                                                           \
  I transform_scale(const I& geometry, float s_x, float s_y) {                                \
    return to_int(map_geometry(to_float(geometry), scale_map(s_x, s_y)));                     \
  }                                                                                           \
  F transform_translate(const F& geometry, float directx, float directy) {                    \
    return map_geometry(geometry, translate_map(directx, directy));                           \
  }                                                                                           \
  I transform_translate(const I& geometry, float directx, float directy) {                    \
    return to_int(map_geometry(to_float(geometry), translate_map(directx, directy)));         \
  }

// A type added to the list needs a map_geometry overload for its float form, and to_float and
// to_int overloads for its integer form.
MERIDEX_POINTWISE_TYPES(MERIDEX_DEFINE_POINTWISE)

#undef MERIDEX_DEFINE_POINTWISE
#undef MERIDEX_POINTWISE_TYPES

// ---- Vectors: a direction, not a place ----

// Under a projective matrix a vector is the difference of the images of its tip and the origin.
Vector2f transform(const Vector2f& geometry, const Matrix3f& matrix) {
  const MatrixMap map(matrix);
  // Under an affine matrix the translation cancels: with an offset of (10, 0) the vector (2, 3)
  // gives (12, 3) - (10, 0) = (2, 3). Under a projective one the divisors of tip and origin can
  // differ, so both images are needed.
  return map(Point2f(geometry.x, geometry.y)) - map(Point2f(0.0f, 0.0f));
}
Vector2i transform(const Vector2i& geometry, const Matrix3f& matrix) {
  // The difference is rounded, not the two images, so only one rounding error enters.
  return vector_to_int(transform(Vector2f(geometry), matrix));
}

Vector2f transform_rotate(const Vector2f& geometry, const Radian& radian) {
  // The rotation has no offset and leaves the origin in place, so mapping the tip alone is enough.
  // The same holds for scaling below.
  return Vector2f(rotate_map(radian)(Point2f(geometry.x, geometry.y)));
}
Vector2i transform_rotate(const Vector2i& geometry, const Radian& radian) {
  return vector_to_int(transform_rotate(Vector2f(geometry), radian));
}

Vector2f transform_scale(const Vector2f& geometry, float s_x, float s_y) {
  return Vector2f(scale_map(s_x, s_y)(Point2f(geometry.x, geometry.y)));
}
Vector2i transform_scale(const Vector2i& geometry, float s_x, float s_y) {
  return vector_to_int(transform_scale(Vector2f(geometry), s_x, s_y));
}

// A translation does not move a direction.
Vector2f transform_translate(const Vector2f& geometry, float, float) { return geometry; }
Vector2i transform_translate(const Vector2i& geometry, float, float) { return geometry; }

// ---- Boxes ----

Ring2f transform(const Rect2f& geometry, const Matrix3f& matrix) {
  // A general matrix need not keep right angles or parallel sides, so the result is a ring of the
  // mapped corners instead of a box.
  return map_geometry(geometry.to_ring(), MatrixMap(matrix));
}
Ring2i transform(const Rect2i& geometry, const Matrix3f& matrix) {
  // The ring overload of to_int also repairs the orientation, which a mirroring matrix would have
  // reversed.
  return to_int(map_geometry(Ring2f(geometry.to_ring()), MatrixMap(matrix)));
}

RotateRect2f transform_rotate(const Rect2f& geometry, const Radian& radian) {
  // An upright box has angle zero, so the given angle is the final one. A 4 x 2 box at the origin
  // turned by a quarter moves its centre from (2, 1) to about (-1, 2) and keeps its size.
  return RotateRect2f(rotate_map(radian)(box_center(geometry)), geometry.size, radian);
}
RotateRect2i transform_rotate(const Rect2i& geometry, const Radian& radian) {
  const RotateRect2f as_float(Point2f(static_cast<float>(geometry.min_corner.x),
                                      static_cast<float>(geometry.min_corner.y)),
                              static_cast<float>(geometry.size.w), static_cast<float>(geometry.size.h),
                              Radian(0.0f));
  return to_int(rotate_rotate_rect(as_float, radian));
}

Rect2f transform_scale(const Rect2f& geometry, float s_x, float s_y) {
  return map_box(geometry, scale_map(s_x, s_y));
}
Rect2i transform_scale(const Rect2i& geometry, float s_x, float s_y) {
  // The corners are sorted while still in float, so the conversion never sees a negative size
  // caused by a negative factor.
  return to_int(map_box(Rect2f(geometry), scale_map(s_x, s_y)));
}

Rect2f transform_translate(const Rect2f& geometry, float directx, float directy) {
  // The size is recomputed from the moved corners instead of copied, so float rounding can change
  // it slightly at large offsets.
  return map_box(geometry, translate_map(directx, directy));
}
Rect2i transform_translate(const Rect2i& geometry, float directx, float directy) {
  return to_int(map_box(Rect2f(geometry), translate_map(directx, directy)));
}

// ---- Rotated rectangles ----

Ring2f transform(const RotateRect2f& geometry, const Matrix3f& matrix) {
  return map_geometry(geometry.to_ring(), MatrixMap(matrix));
}
Ring2i transform(const RotateRect2i& geometry, const Matrix3f& matrix) {
  return return_correct(transform(geometry.to_ring(), matrix));
}

RotateRect2f transform_rotate(const RotateRect2f& geometry, const Radian& radian) {
  return rotate_rotate_rect(geometry, radian);
}
RotateRect2i transform_rotate(const RotateRect2i& geometry, const Radian& radian) {
  // The sides pass through float and back through round_side. A side of 7 becomes 7.5 and
  // truncates to 7 again, but a side above 16777216 may change.
  const RotateRect2f as_float(Point2f(geometry.center),
                              Size2f(static_cast<float>(geometry.size.w), static_cast<float>(geometry.size.h)),
                              geometry.radian);
  return to_int(rotate_rotate_rect(as_float, radian));
}

Ring2f transform_scale(const RotateRect2f& geometry, float s_x, float s_y) {
  // Unequal factors skew a tilted rectangle: a square standing on its corner becomes a rhombus
  // under (2, 1). Hence a ring is returned.
  return map_geometry(geometry.to_ring(), scale_map(s_x, s_y));
}
Ring2i transform_scale(const RotateRect2i& geometry, float s_x, float s_y) {
  return to_int(map_geometry(Ring2f(geometry.to_ring()), scale_map(s_x, s_y)));
}

RotateRect2f transform_translate(const RotateRect2f& geometry, float directx, float directy) {
  return RotateRect2f(translate_map(directx, directy)(geometry.center), geometry.size, geometry.radian);
}
RotateRect2i transform_translate(const RotateRect2i& geometry, float directx, float directy) {
  const Point2f moved = translate_map(directx, directy)(Point2f(geometry.center));
  // Only the centre is converted. The integer size is handed over as it is, so unlike in the
  // rotation above even a very large side stays exact.
  return RotateRect2i(convert_to_int(moved, kRoundToNearestInt), geometry.size, geometry.radian);
}

// ---- Ellipses ----

// Built through the checking constructor, so a non-positive semi-axis throws as it does there.
Ellipse2f transform_rotate(const Ellipse2f& geometry, const Radian& radian) {
  return Ellipse2f(rotate_map(radian)(geometry.center), geometry.axis,
                   Radian(geometry.radian.radian + radian.radian));
}

Ellipse2f transform_translate(const Ellipse2f& geometry, float directx, float directy) {
  // Works on a copy and replaces only the centre, so the semi-axes and the angle are carried over
  // without being recomputed.
  Ellipse2f result(geometry);
  result.center = translate_map(directx, directy)(geometry.center);
  return result;
}

}  // namespace geometry
}  // namespace meridex
