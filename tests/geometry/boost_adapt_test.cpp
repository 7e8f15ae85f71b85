/*
 * Checks that the library's geometry types work as Boost.Geometry models once the adaptation
 * header is included. Literal rings, boxes and segments go through Boost algorithms and index
 * accessors, and the answers are compared with values worked out by hand. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/convert.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/within.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include <climits>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

namespace bg = boost::geometry;
using namespace meridex::geometry;

TEST(BoostAdaptation, RingsAreOpenAndCounterClockwise) {
  const Ring2i ccw{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_DOUBLE_EQ(bg::area(ccw), 4.0);
  EXPECT_TRUE(bg::within(Point2i(1, 1), ccw));
  // The hole is listed clockwise, opposite to the outer ring, so its signed area of -1 is added to
  // 16 and gives 15.
  const Polygon2f p{Ring2f{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Ring2f{{1, 1}, {1, 2}, {2, 2}, {2, 1}}};
  EXPECT_DOUBLE_EQ(bg::area(p), 15.0);
  EXPECT_FALSE(bg::within(Point2f(1.5f, 1.5f), p));  // inside the hole
}

TEST(BoostAdaptation, BoxCornersDeriveFromTheSize) {
  Rect2f box(Point2f(1, 2), Size2f(3, 4));
  EXPECT_EQ((bg::get<bg::max_corner, 0>(box)), 4.0f);
  bg::set<bg::min_corner, 0>(box, 0.0f);  // the maximum corner stays where it was
  EXPECT_EQ(box, Rect2f(Point2f(0, 2), Size2f(4, 4)));
  bg::set<bg::max_corner, 1>(box, 10.0f);
  // The height is derived from the unmoved minimum corner: 10 - 2 = 8.
  EXPECT_EQ(box.size.h, 8.0f);

  Rect2i wide(Point2i(INT_MAX, 0), Size2i(2, 1));
  EXPECT_EQ((bg::get<bg::max_corner, 0>(wide)), INT_MIN + 1);  // 32-bit wrap, not overflow
  Rect2i envelope;
  bg::envelope(Ring2i{{-3, 5}, {2, -1}, {0, 7}}, envelope);
  EXPECT_EQ(envelope, Rect2i(Point2i(-3, -1), Size2i(5, 8)));
}

TEST(BoostAdaptation, SegmentsAndConversions) {
  const Segment2i s(Point2i(1, 2), Point2i(3, 4));
  EXPECT_EQ((bg::get<1, 0>(s)), 3);
  Segment2f copy;
  // The first index picks the end point, the second the coordinate, so only first.y changes.
  bg::set<0, 1>(copy, 5.0f);
  EXPECT_EQ(copy.first, Point2f(0, 5));
  Polygon2f converted;
  bg::convert(Polygon2i{Ring2i{{1, 2}, {3, 4}, {5, 6}}, Ring2i{{7, 8}}}, converted);
  ASSERT_EQ(converted.inners.size(), 1u);
  EXPECT_EQ(converted.inners[0][0], Point2f(7, 8));
}
