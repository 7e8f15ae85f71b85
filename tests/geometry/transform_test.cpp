/*
 * Checks how affine and projective transforms act on each kind of geometry, both through a general
 * 3x3 matrix and through the rotate, scale and translate shortcuts. Expected values are mostly
 * worked out by hand, and sequences go through same_points, which allows a small error for float
 * points and none for integer ones. The cases also fix the result types and conventions that
 * callers meet: rounding and overflow of integer results, ring orientation after a mirror, and
 * boxes that turn into rings or rotated rectangles. The tests share only constants and helpers, so
 * they can run in any order.
 */
#include <climits>
#include <cmath>
#include <vector>

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include "meridex/geometry.h"

namespace mg = meridex::geometry;

namespace {

// A positive angle turns counter-clockwise, taking (x, y) to (-y, x). The cosine of the rounded
// angle is not exactly zero, so float results need a tolerance.
const mg::Radian kQuarterTurn(mg::kHalfPi);

::testing::AssertionResult same_points(const std::vector<mg::Point2f>& got, const std::vector<mg::Point2f>& want,
                                       float tolerance = 1e-4f) {
  // Sizes are compared first because the loop indexes both vectors by the length of `got`.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  }
  for (size_t i = 0; i < got.size(); ++i) {
    // Written as a negated "within tolerance" so that a NaN coordinate, for which every comparison
    // is false, counts as a mismatch.
    if (!(std::fabs(got[i].x - want[i].x) <= tolerance && std::fabs(got[i].y - want[i].y) <= tolerance)) {
      return ::testing::AssertionFailure() << "point " << i << ": (" << got[i].x << ", " << got[i].y << ") != ("
                                           << want[i].x << ", " << want[i].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_points(const std::vector<mg::Point2i>& got, const std::vector<mg::Point2i>& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  }
  for (size_t i = 0; i < got.size(); ++i) {
    // Integer results are already rounded by the library, so they must match exactly.
    if (!(got[i] == want[i])) {
      return ::testing::AssertionFailure() << "point " << i << ": (" << got[i].x << ", " << got[i].y << ") != ("
                                           << want[i].x << ", " << want[i].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// The outer ring is counter-clockwise with area 16 and the hole clockwise with area 1.
mg::Polygon2f square_with_hole() {
  return mg::Polygon2f{mg::Ring2f{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, mg::Ring2f{{1, 1}, {1, 2}, {2, 2}, {2, 1}}};
}

}  // namespace

TEST(Transform, IdentityKeepsEveryPointGeometry) {
  // A default-constructed Matrix3f has to be the identity, which later tests rely on as well.
  const mg::Matrix3f identity;
  EXPECT_TRUE(mg::transform(mg::Point2f(1.5f, -2), identity) == mg::Point2f(1.5f, -2));
  EXPECT_TRUE(mg::transform(mg::Point2i(7, -3), identity) == mg::Point2i(7, -3));
  EXPECT_TRUE(mg::transform(mg::Vector2f(1, 2), identity) == mg::Vector2f(1, 2));
  EXPECT_TRUE(mg::transform(mg::Vector2i(1, 2), identity) == mg::Vector2i(1, 2));
  const mg::Segment2i s(mg::Point2i(1, 2), mg::Point2i(3, 4));
  const mg::Segment2i ts = mg::transform(s, identity);
  EXPECT_TRUE(ts.first == s.first && ts.second == s.second);
  const mg::LineString2f line{{0, 0}, {1, 5}, {2, 2}};
  EXPECT_TRUE(same_points(mg::transform(line, identity), line));
  const mg::MultiPoint2i points{{0, 0}, {-9, 5}};
  EXPECT_TRUE(same_points(mg::transform(points, identity), points));
  const mg::Polygon2f polygon = square_with_hole();
  const mg::Polygon2f tp = mg::transform(polygon, identity);
  EXPECT_TRUE(same_points(tp.outer, polygon.outer));
  // Stops the test before inners[0] is read from an empty list.
  ASSERT_EQ(tp.inners.size(), 1u);
  EXPECT_TRUE(same_points(tp.inners[0], polygon.inners[0]));
  const mg::MultiPolygon2i mp{mg::Polygon2i{mg::Ring2i{{0, 0}, {2, 0}, {0, 2}}}};
  const mg::MultiPolygon2i tmp = mg::transform(mp, identity);
  ASSERT_EQ(tmp.size(), 1u);
  EXPECT_TRUE(same_points(tmp[0].outer, mp[0].outer));
}

TEST(Transform, HomogeneousDivide) {
  const mg::Matrix3f projective(1, 0, 0, 0, 1, 0, 0.5f, 0, 1);  // w = x / 2 + 1
  // At x = 2 the divisor w is 2, so (2, 4) becomes (1, 2).
  const mg::Point2f p = mg::transform(mg::Point2f(2, 4), projective);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 2);
  // A zero third row gives non-finite coordinates and no error.
  const mg::Point2f degenerate = mg::transform(mg::Point2f(1, 1), mg::Matrix3f(1, 0, 0, 0, 1, 0, 0, 0, 0));
  EXPECT_FALSE(std::isfinite(degenerate.x));
  EXPECT_FALSE(std::isfinite(degenerate.y));
  // ... while the integer form refuses to turn them into integers.
  EXPECT_THROW(mg::transform(mg::Point2i(1, 1), mg::Matrix3f(1, 0, 0, 0, 1, 0, 0, 0, 0)),
               boost::numeric::bad_numeric_cast);
}

TEST(Transform, VectorsAreDirections) {
  // A vector is moved as the difference between the images of its tip and of the origin, so a
  // translation cancels out.
  EXPECT_TRUE(mg::transform(mg::Vector2f(1, 0), mg::get_translate_transform(5, 5)) == mg::Vector2f(1, 0));
  const mg::Matrix3f projective(2, 0, 1, 0, 1, 3, 0.5f, 0, 1);
  const mg::Vector2f v = mg::transform(mg::Vector2f(1, 0), projective);
  // With this matrix (1, 0) goes to (3, 3) / 1.5 = (2, 2) and the origin to (1, 3), so the vector
  // becomes (1, -1). Dropping the translation column alone would not give this, because the
  // divisor differs between the two points.
  const mg::Vector2f expected = mg::transform(mg::Point2f(1, 0), projective) - mg::transform(mg::Point2f(0, 0), projective);
  EXPECT_TRUE(v == expected);
  EXPECT_TRUE(mg::transform_translate(mg::Vector2f(1, 2), 3, 4) == mg::Vector2f(1, 2));
  EXPECT_TRUE(mg::transform_translate(mg::Vector2i(1, 2), 3, 4) == mg::Vector2i(1, 2));
  EXPECT_TRUE(mg::transform_rotate(mg::Vector2i(0, 5), kQuarterTurn) == mg::Vector2i(-5, 0));
  EXPECT_TRUE(mg::transform_scale(mg::Vector2f(1, 2), -2, 3) == mg::Vector2f(-2, 6));
}

TEST(Transform, PointFamilies) {
  struct Case {
    const char* name;
    mg::Point2f got;
    mg::Point2f want;
  };
  const mg::Point2f p(3, -2);
  for (const Case& c : {
           Case{"rotate", mg::transform_rotate(p, kQuarterTurn), mg::Point2f(2, 3)},
           Case{"rotate matches the matrix", mg::transform_rotate(p, mg::Radian(0.3f)),
                mg::transform(p, mg::get_rotate_transform(mg::Radian(0.3f)))},
           Case{"scale", mg::transform_scale(p, 2, -0.5f), mg::Point2f(6, 1)},
           Case{"translate", mg::transform_translate(p, 0.5f, 10), mg::Point2f(3.5f, 8)},
       }) {
    // The row's name is added to the message because all rows fail at the same line.
    EXPECT_NEAR(c.got.x, c.want.x, 1e-5) << c.name;
    EXPECT_NEAR(c.got.y, c.want.y, 1e-5) << c.name;
  }
  EXPECT_TRUE(mg::transform_rotate(mg::Point2i(10, 0), kQuarterTurn) == mg::Point2i(0, 10));
  // Integer results are rounded to the nearest integer, halves upward.
  EXPECT_TRUE(mg::transform_translate(mg::Point2i(1, -3), 0.5f, 0.5f) == mg::Point2i(2, -2));
  // 1.5 goes up to 2 and -1.5 goes up to -1; rounding halves away from zero would give -2 for the
  // second.
  EXPECT_TRUE(mg::transform_scale(mg::Point2i(3, 3), 0.5f, -0.5f) == mg::Point2i(2, -1));
}

TEST(Transform, IntegerResultsOutOfRangeThrow) {
  // Doubling gives 4000000000, above the int maximum of 2147483647.
  EXPECT_THROW(mg::transform_scale(mg::Point2i(2000000000, 0), 2, 1), boost::numeric::positive_overflow);
  // Only the second endpoint leaves the int range, so the conversion of each endpoint has to be
  // checked.
  EXPECT_THROW(mg::transform_translate(mg::Segment2i(mg::Point2i(0, 0), mg::Point2i(0, -2147483647)), 0, -1e9f),
               boost::numeric::negative_overflow);
  // The centre is the origin and turns onto itself, so the overflow can only come from the width.
  EXPECT_THROW(mg::transform_rotate(mg::RotateRect2i(mg::Point2i(0, 0), mg::Size2i(4294967295u, 1)), kQuarterTurn),
               boost::numeric::positive_overflow);
}

TEST(Transform, SequencesKeepOrderAndShape) {
  const mg::Ring2f ring{{0, 0}, {2, 0}, {2, 1}};
  EXPECT_TRUE(same_points(mg::transform_translate(ring, 1, 1), mg::Ring2f{{1, 1}, {3, 1}, {3, 2}}));
  // A mirror reverses a float ring's orientation: nothing is repaired.
  const mg::Ring2f mirrored = mg::transform_scale(ring, -1, 1);
  EXPECT_TRUE(same_points(mirrored, mg::Ring2f{{0, 0}, {-2, 0}, {-2, 1}}));
  // The area of a ring is signed: the points keep their order, so the mirrored triangle runs
  // clockwise and its area is -1.
  EXPECT_LT(mg::area(mirrored), 0);

  const mg::Polygon2f moved = mg::transform_translate(square_with_hole(), 10, 0);
  EXPECT_TRUE(same_points(moved.outer, mg::Ring2f{{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  ASSERT_EQ(moved.inners.size(), 1u);
  EXPECT_TRUE(same_points(moved.inners[0], mg::Ring2f{{11, 1}, {11, 2}, {12, 2}, {12, 1}}));

  // Empty input must come back empty, without an error, for sequences and for polygons with no
  // rings.
  EXPECT_TRUE(mg::transform(mg::LineString2f(), mg::Matrix3f()).empty());
  EXPECT_TRUE(mg::transform_rotate(mg::Ring2f(), kQuarterTurn).empty());
  const mg::Polygon2f empty_polygon = mg::transform_scale(mg::Polygon2f(), 2, 2);
  EXPECT_TRUE(empty_polygon.outer.empty() && empty_polygon.inners.empty());
  EXPECT_TRUE(mg::transform_translate(mg::MultiPolygon2f(), 1, 1).empty());
}

TEST(Transform, IntegerRingsAndPolygonsAreRepairedMultiPolygonsAreNot) {
  const mg::Polygon2i polygon{mg::Ring2i{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, mg::Ring2i{{1, 1}, {1, 2}, {2, 2}, {2, 1}}};
  const mg::Polygon2i mirrored = mg::transform_scale(polygon, -1, 1);
  // The mirror alone would make the outer ring clockwise and the hole counter-clockwise; the signs
  // here show that both were turned back.
  EXPECT_GT(mg::area(mirrored.outer), 0);
  ASSERT_EQ(mirrored.inners.size(), 1u);
  EXPECT_LT(mg::area(mirrored.inners[0]), 0);
  // The outer 16 less the hole's 1.
  EXPECT_FLOAT_EQ(mg::area(mirrored), 15);

  const mg::Ring2i ring_mirrored = mg::transform_scale(polygon.outer, 1, -1);
  EXPECT_GT(mg::area(ring_mirrored), 0);

  const mg::MultiPolygon2i mp_mirrored = mg::transform_scale(mg::MultiPolygon2i{polygon}, -1, 1);
  ASSERT_EQ(mp_mirrored.size(), 1u);
  // Within a multi-polygon the points keep their input order, so the mirrored outer ring stays
  // clockwise with a negative area.
  EXPECT_LT(mg::area(mp_mirrored[0].outer), 0);
  EXPECT_TRUE(same_points(mp_mirrored[0].outer, mg::Ring2i{{0, 0}, {-4, 0}, {-4, 4}, {0, 4}}));
}

TEST(Transform, Boxes) {
  const mg::Rect2f rect(mg::Point2f(0, 0), mg::Size2f(2, 3));
  // The mirror swaps left and right: x from 0 to 2 becomes -2 to 0, so the corner has to be taken
  // anew for the size to stay positive.
  const mg::Rect2f scaled = mg::transform_scale(rect, -1, 1);
  EXPECT_TRUE(scaled == mg::Rect2f(mg::Point2f(-2, 0), mg::Size2f(2, 3)));
  EXPECT_TRUE(mg::transform_translate(rect, 1, -1) == mg::Rect2f(mg::Point2f(1, -1), mg::Size2f(2, 3)));
  const mg::Rect2i irect(mg::Point2i(1, 1), mg::Size2i(2, 2));
  // The x bounds 1 and 3 become -1.5 and -4.5, which round up to -1 and -4; sorted, they give a
  // corner at -4 and a width of 3.
  EXPECT_TRUE(mg::transform_scale(irect, -1.5f, 1) == mg::Rect2i(mg::Point2i(-4, 1), mg::Size2i(3, 2)));
  EXPECT_TRUE(mg::transform_translate(irect, 0.5f, 0) == mg::Rect2i(mg::Point2i(2, 1), mg::Size2i(2, 2)));

  // Under a general matrix a box need not stay a box, so the result is a ring of its corners,
  // starting at the lower left.
  EXPECT_TRUE(same_points(mg::transform(rect, mg::get_translate_transform(1, 1)),
                          mg::Ring2f{{1, 1}, {3, 1}, {3, 4}, {1, 4}}));
  // The mirrored corners would run clockwise from (-1, 1); the integer ring is reversed to
  // counter-clockwise and so starts at (-1, 3).
  EXPECT_TRUE(same_points(mg::transform(irect, mg::get_scale_transform(-1, 1)),
                          mg::Ring2i{{-1, 3}, {-3, 3}, {-3, 1}, {-1, 1}}));

  // Rotation turns the centre (2, 1) to (-1, 2) and stores the turn as the angle, so the size
  // stays 4 by 2 and is not swapped.
  const mg::RotateRect2f turned = mg::transform_rotate(mg::Rect2f(mg::Point2f(0, 0), mg::Size2f(4, 2)), kQuarterTurn);
  EXPECT_NEAR(turned.center.x, -1, 1e-5);
  EXPECT_NEAR(turned.center.y, 2, 1e-5);
  EXPECT_TRUE(turned.size == mg::Size2f(4, 2));
  EXPECT_FLOAT_EQ(turned.radian.radian, mg::kHalfPi);

  const mg::RotateRect2i iturned = mg::transform_rotate(mg::Rect2i(mg::Point2i(0, 0), mg::Size2i(4, 2)), kQuarterTurn);
  EXPECT_TRUE(iturned.center == mg::Point2i(-1, 2));
  EXPECT_TRUE(iturned.size == mg::Size2i(4, 2));
  EXPECT_FLOAT_EQ(iturned.radian.radian, mg::kHalfPi);
}

TEST(Transform, RotatedRectanglesAndEllipses) {
  const mg::RotateRect2f rr(mg::Point2f(1, 0), mg::Size2f(4, 2), mg::Radian(0.5f));
  const mg::RotateRect2f turned = mg::transform_rotate(rr, kQuarterTurn);
  EXPECT_NEAR(turned.center.x, 0, 1e-6);
  EXPECT_NEAR(turned.center.y, 1, 1e-6);
  EXPECT_TRUE(turned.size == rr.size);
  // The turn is added to the angle the rectangle already has.
  EXPECT_FLOAT_EQ(turned.radian.radian, 0.5f + mg::kHalfPi);
  // The angle is not normalised.
  EXPECT_FLOAT_EQ(mg::transform_rotate(rr, mg::Radian(7)).radian.radian, 7.5f);

  const mg::RotateRect2f moved = mg::transform_translate(rr, 2, 3);
  EXPECT_TRUE(moved.center == mg::Point2f(3, 3) && moved.size == rr.size);
  EXPECT_FLOAT_EQ(moved.radian.radian, 0.5f);

  EXPECT_TRUE(same_points(mg::transform(rr, mg::Matrix3f()), rr.to_ring()));
  // Unequal scaling skews a tilted rectangle, so the result can only be a ring, equal to scaling
  // its corners one by one.
  EXPECT_TRUE(same_points(mg::transform_scale(rr, 2, 1), mg::transform(rr.to_ring(), mg::get_scale_transform(2, 1))));

  const mg::RotateRect2i irr(mg::Point2i(1, 1), mg::Size2i(4, 2), mg::Radian(0.25f));
  // The centre (1.5, 1.5) rounds up to (2, 2), while size and angle stay as they were.
  const mg::RotateRect2i imoved = mg::transform_translate(irr, 0.5f, 0.5f);
  EXPECT_TRUE(imoved.center == mg::Point2i(2, 2));
  EXPECT_TRUE(imoved.size == irr.size);
  EXPECT_FLOAT_EQ(imoved.radian.radian, 0.25f);
  const mg::RotateRect2i iturned = mg::transform_rotate(irr, kQuarterTurn);
  EXPECT_TRUE(iturned.center == mg::Point2i(-1, 1));
  EXPECT_FLOAT_EQ(iturned.radian.radian, 0.25f + mg::kHalfPi);
  const mg::Ring2i iring = mg::transform(mg::RotateRect2i(mg::Point2i(0, 0), mg::Size2i(4, 2)), mg::Matrix3f());
  EXPECT_EQ(iring.size(), 4u);
  EXPECT_GT(mg::area(iring), 0);

  const mg::Ellipse2f e(mg::Point2f(2, 0), 3.0f, 1.0f, mg::Radian(0.1f));
  const mg::Ellipse2f et = mg::transform_rotate(e, kQuarterTurn);
  EXPECT_NEAR(et.center.x, 0, 1e-6);
  EXPECT_NEAR(et.center.y, 2, 1e-6);
  // Only the centre and the angle change; the axes are lengths and survive a rotation.
  EXPECT_TRUE(et.axis == e.axis);
  EXPECT_FLOAT_EQ(et.radian.radian, 0.1f + mg::kHalfPi);
  const mg::Ellipse2f em = mg::transform_translate(e, -2, 1);
  EXPECT_TRUE(em.center == mg::Point2f(0, 1) && em.axis == e.axis);
  // The default ellipse has zero axes: rotating rebuilds it through the checking constructor.
  EXPECT_THROW(mg::transform_rotate(mg::Ellipse2f(), kQuarterTurn), const char*);
  // Translation has to accept the zero axes that rotation refuses.
  EXPECT_NO_THROW(mg::transform_translate(mg::Ellipse2f(), 1, 1));
}
