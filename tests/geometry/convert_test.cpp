/*
 * Pins down the exact results of the float-to-integer conversions and of the conversions between
 * geometry types. The integer half covers both strategies on single points first, then on boxes
 * and nested structures, where the same per-coordinate results should reappear. The other half
 * converts into targets that often already hold data, to show that old contents are replaced.
 * Overflow is expected as Boost numeric exceptions.
 */
#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>

#include <cmath>

#include "meridex/geometry.h"

using namespace meridex::geometry;

TEST(ConvertToInt, StrategiesPerCoordinate) {
  struct Case {
    Point2f in;
    GeoConvertToIntStrategy strategy;
    Point2i out;
  };
  // Rounding sends halves upward, not away from zero: 2.5 gives 3 but -2.5 gives -2. 0.49999997
  // must stay 0, although adding 0.5 in float arithmetic would reach 1. A strategy value outside
  // the two named ones rounds. 2147483520 is the largest float below 2^31.
  const Case cases[] = {
      {{2.5f, -2.5f}, kRoundToNearestInt, {3, -2}},
      {{2.5f, -2.5f}, kRetainIntPart, {2, -2}},
      {{0.49999997f, -0.5f}, kRoundToNearestInt, {0, 0}},
      {{2.5f, -2.5f}, static_cast<GeoConvertToIntStrategy>(2), {3, -2}},
      {{-2147483648.0f, 0}, kRoundToNearestInt, {-2147483647 - 1, 0}},
      {{2147483520.0f, -0.9f}, kRetainIntPart, {2147483520, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert_to_int(c.in, c.strategy), c.out) << c.in.x << " " << c.in.y << " " << c.strategy;
  }
  // With no strategy argument the conversion rounds, so -1.5 becomes -1.
  EXPECT_EQ(convert_to_int(Vector2f(1.5f, -1.5f)), Vector2i(2, -1));
}

TEST(ConvertToInt, UnrepresentableCoordinatesThrowForBothStrategies) {
  for (GeoConvertToIntStrategy s : {kRoundToNearestInt, kRetainIntPart}) {
    EXPECT_THROW(convert_to_int(Point2f(3.0e9f, 0), s), boost::numeric::positive_overflow) << s;
    EXPECT_THROW(convert_to_int(Point2f(0, -3.0e9f), s), boost::numeric::negative_overflow) << s;
    EXPECT_THROW(convert_to_int(Point2f(NAN, 0), s), boost::numeric::bad_numeric_cast) << s;
    EXPECT_THROW(convert_to_int(Point2f(INFINITY, 0), s), boost::numeric::positive_overflow) << s;
    // 2^31 is one above the largest int; a single such coordinate makes the whole ring throw.
    EXPECT_THROW(convert_to_int(Ring2f{{0, 0}, {0, 2147483648.0f}}, s), boost::numeric::positive_overflow) << s;
  }
  // The truncating conversion has always refused -2^31 itself.
  EXPECT_THROW(convert_to_int(Point2f(-2147483648.0f, 0), kRetainIntPart), boost::numeric::negative_overflow);
}

TEST(ConvertToInt, BoxesSpanTheirConvertedCorners) {
  const Rect2f box(Point2f(1.4f, 1.6f), Size2f(2.2f, -3.4f));
  // The corners are (1.4, 1.6) and (3.6, -1.8), which round to (1, 2) and (4, -2). The negative
  // height is normalised here: the smaller y becomes the minimum and the size is 3 by 4.
  EXPECT_EQ(convert_to_int(box, kRoundToNearestInt), Rect2i(Point2i(1, -2), Size2i(3, 4)));
  // Truncated: x0 = 1, x1 = 3, y0 = 1, y1 = t(-1.8) = -1 -> height wraps as in 32-bit unsigned.
  const Rect2i truncated = convert_to_int(box, kRetainIntPart);
  EXPECT_EQ(truncated.min_corner, Point2i(1, 1));
  // The corners are not reordered in this case, so the height is -1 - 1 = -2, stored as 2^32 - 2.
  EXPECT_EQ(truncated.size, Size2i(2, 4294967294u));
}

TEST(ConvertToInt, StructuresKeepTheirShape) {
  const Polygon2f p{Ring2f{{0.4f, 0.6f}, {4, 0}, {4, 4}}, Ring2f{{1, 1}}, Ring2f{}};
  const Polygon2i pi = convert_to_int(p, kRetainIntPart);
  EXPECT_EQ(pi.outer, Ring2i({{0, 0}, {4, 0}, {4, 4}}));
  // An empty hole is kept as an empty ring, so hole indices still match the source. The assertion
  // stops the test before inners[1] could be read out of range.
  ASSERT_EQ(pi.inners.size(), 2u);
  EXPECT_TRUE(pi.inners[1].empty());
  const MultiLineString2i lines = convert_to_int(MultiLineString2f{LineString2f{{1.6f, 0}}}, kRoundToNearestInt);
  EXPECT_EQ(lines[0][0], Point2i(2, 0));
  const MultiPolygon2i mp = convert_to_int(MultiPolygon2f{p, Polygon2f{}}, kRoundToNearestInt);
  ASSERT_EQ(mp.size(), 2u);
  EXPECT_EQ(mp[0].outer[0], Point2i(0, 1));
  EXPECT_EQ(convert_to_int(Segment2f(Point2f(0.5f, 0), Point2f(1, 1.5f))).second, Point2i(1, 2));
  EXPECT_EQ(convert_to_int(LineString2f{{-0.5f, -1.5f}}), LineString2i({{0, -1}}));
}

TEST(DecimalRounding, RoundAndCorrectDecimal) {
  EXPECT_FLOAT_EQ(detail::round(1.23456f, 2), 1.23f);
  // Decimal rounding also takes halves upward, so -2.5 gives -2.
  EXPECT_FLOAT_EQ(detail::round(-2.5f, 0), -2.0f);
  EXPECT_EQ(detail::correct_decimal(Point2f(1.26f, -1.24f), 1), Point2f(1.3f, -1.2f));
}

TEST(Convert, RingsLinesAndPolygons) {
  LineString2f closed;
  convert(Ring2f{{0, 0}, {1, 0}, {1, 1}}, closed);
  // Rings are stored open, so the line string repeats the first point at its end to keep the
  // closing edge.
  EXPECT_EQ(closed, LineString2f({{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  LineString2i stale{{9, 9}};
  // An empty ring has no first point to repeat; the target must still lose its old point.
  convert(Ring2i{}, stale);
  EXPECT_TRUE(stale.empty());

  Polygon2f with_holes{Ring2f{{9, 9}}, Ring2f{{1, 1}}};
  convert(Ring2f{{0, 0}, {1, 0}, {1, 1}}, with_holes);
  EXPECT_EQ(with_holes.outer.size(), 3u);
  EXPECT_TRUE(with_holes.inners.empty());

  Ring2f ring{{1, 1}, {2, 2}};
  // Source and target are the same object, so clearing the target before reading the source would
  // lose both points.
  convert(ring, ring);
  EXPECT_EQ(ring.size(), 2u);

  Polygon2f target;
  convert(Polygon2i{Ring2i{{1, 2}, {3, 4}, {5, 6}}, Ring2i{{7, 8}}}, target);
  EXPECT_EQ(target.inners[0][0], Point2f(7, 8));
  MultiPolygon2f mp{Polygon2f{}, Polygon2f{}, Polygon2f{}};
  convert(MultiPolygon2i{Polygon2i{}}, mp);
  // The target shrinks from three polygons to the one in the source.
  EXPECT_EQ(mp.size(), 1u);
}

TEST(Convert, BoxesAndRotatedRectanglesToRings) {
  Rect2f rf;
  convert(Rect2i(Point2i(-5, 0), Size2i(3, 2)), rf);
  EXPECT_EQ(rf, Rect2f(Point2f(-5, 0), Size2f(3, 2)));
  Ring2i ring;
  convert(Rect2i(Point2i(0, 0), Size2i(2, 1)), ring);
  EXPECT_EQ(ring, Ring2i({{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
  Polygon2i poly{Ring2i{}, Ring2i{{1, 1}}};
  convert(RotateRect2i(Point2i(0, 0), Size2i(4, 2)), poly);
  // The half extents are 2 and 1 around the origin. The ring starts at the (+, +) corner, unlike
  // the plain box above, which starts at its minimum corner.
  EXPECT_EQ(poly.outer, Ring2i({{2, 1}, {-2, 1}, {-2, -1}, {2, -1}}));
  EXPECT_TRUE(poly.inners.empty());
  Vector2f v;
  convert(Point2f(1, 2), v);
  EXPECT_EQ(v, Vector2f(1, 2));
}
