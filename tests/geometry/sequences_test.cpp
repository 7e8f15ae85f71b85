/*
 * Checks rings, polygons, line strings and their multi forms against hand-worked sizes, areas and
 * lengths. Measures are taken through both member and free functions and repeated on integer
 * copies converted from the float shapes. The later cases cover how the containers are built,
 * rounded, appended to and cleared.
 */
#include <gtest/gtest.h>

#include <list>

#include "meridex/geometry.h"

using namespace meridex::geometry;

namespace {
const Ring2f kUnitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}

// The sign of the area follows the winding: (0,0), (1,0), (1,1), (0,1) runs counter-clockwise and
// gives 1, the reverse order gives -1. The perimeter counts the closing edge, so the two points
// (0,0), (3,4) measure 5 out and 5 back.
TEST(RingMeasures, SignedAreaAndClosedPerimeter) {
  struct Case {
    Ring2f ring;
    float area;
    float perimeter;
  };
  const Case cases[] = {
      {kUnitSquare, 1, 4},
      {Ring2f{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, -1, 4},
      {Ring2f{{0, 0}, {3, 4}}, 0, 10},
      {Ring2f{{0, 0}, {3, 4}, {3, 0}}, -6, 12},
      {Ring2f{{5, 5}}, 0, 0},
      {Ring2f{}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(area(c.ring), c.area);
    EXPECT_FLOAT_EQ(c.ring.perimeter(), c.perimeter);
    const Ring2i ri(c.ring);
    EXPECT_FLOAT_EQ(ri.area(), c.area);
    EXPECT_FLOAT_EQ(perimeter(ri), c.perimeter);
  }
}

// The hole winds against its outer ring. It takes 1 from the area, 16 - 1 = 15, but adds its own
// edges to the perimeter, 16 + 4 = 20.
TEST(PolygonMeasures, HolesSubtractAndPerimetersAdd) {
  const Polygon2f p{Ring2f{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Ring2f{{1, 1}, {1, 2}, {2, 2}, {2, 1}}};
  EXPECT_FLOAT_EQ(p.area(), 15.0f);
  EXPECT_FLOAT_EQ(p.perimeter(), 20.0f);
  const Polygon2i pi(p);
  EXPECT_FLOAT_EQ(area(pi), 15.0f);
  const MultiPolygon2f mp{p, Polygon2f{kUnitSquare}};
  EXPECT_FLOAT_EQ(area(mp), 16.0f);
  EXPECT_FLOAT_EQ(perimeter(mp), 24.0f);
  EXPECT_FLOAT_EQ(area(MultiPolygon2i(mp)), 16.0f);
}

TEST(LineStringLength, NoClosingSegment) {
  // Just 5 + 4 counts; a ring of the same points would add the closing 3.
  EXPECT_FLOAT_EQ(length(LineString2f{{0, 0}, {3, 4}, {3, 0}}), 9.0f);
  EXPECT_FLOAT_EQ((LineString2i{{0, 0}, {3, 4}, {3, 0}}.length()), 9.0f);
  EXPECT_FLOAT_EQ((LineString2i{{7, 7}}.length()), 0.0f);
  EXPECT_EQ(LineString2f(Point2f(1, 2), Point2f(3, 4)).size(), 2u);
}

TEST(PolygonConstruction, FirstRingIsOuter) {
  const Polygon2f empty_init{std::initializer_list<Ring2f>{}};
  EXPECT_TRUE(empty_init.outer.empty());
  EXPECT_TRUE(empty_init.inners.empty());
  const Polygon2i empty_list{std::list<Ring2i>{}};
  EXPECT_TRUE(empty_list.outer.empty());
  const std::list<Ring2i> rings{Ring2i{{0, 0}, {1, 0}, {1, 1}}, Ring2i{{5, 5}}, Ring2i{{6, 6}}};
  const Polygon2i p(rings);
  EXPECT_EQ(p.outer.size(), 3u);
  ASSERT_EQ(p.inners.size(), 2u);
  EXPECT_EQ(p.inners[1][0], Point2i(6, 6));
}

TEST(SequenceConversion, IntegerFromFloatRounds) {
  // Halves round towards positive infinity: 0.5 becomes 1 but -0.5 becomes 0, and in the next
  // check -2.5 becomes -2.
  EXPECT_EQ(Ring2i(Ring2f{{0.5f, -0.5f}, {1.49f, 2.5f}}), Ring2i({{1, 0}, {1, 3}}));
  EXPECT_EQ(MultiPoint2i(MultiPoint2f{{2.5f, -2.5f}}), MultiPoint2i({{3, -2}}));
  EXPECT_EQ(Ring2f(Ring2i{{1, 2}}), Ring2f({{1, 2}}));
  const MultiLineString2f lines(MultiLineString2i{LineString2i{{1, 2}, {3, 4}}, LineString2i{}});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0][1], Point2f(3, 4));
  EXPECT_EQ(Ring2f(std::list<Point2f>{{1, 1}, {2, 2}}).size(), 2u);
}

TEST(AppendAndClear, OrderAndSelfAppend) {
  Ring2f ring{{0, 0}};
  append(ring, MultiPoint2f{{5, 5}, {6, 6}});
  EXPECT_EQ(ring, Ring2f({{0, 0}, {5, 5}, {6, 6}}));
  append(ring, Point2f(7, 7));
  EXPECT_EQ(ring.size(), 4u);

  MultiPoint2i points{{1, 1}, {2, 2}};
  // Source and destination are one container, so the append must read just the two original points
  // even while the storage grows.
  append(points, points);
  EXPECT_EQ(points, MultiPoint2i({{1, 1}, {2, 2}, {1, 1}, {2, 2}}));

  Polygon2f p{kUnitSquare, kUnitSquare};
  clear(p);
  EXPECT_TRUE(p.outer.empty());
  EXPECT_TRUE(p.inners.empty());
  EXPECT_EQ(area(p), 0.0f);
  MultiPolygon2i mp{Polygon2i{}};
  clear(mp);
  EXPECT_TRUE(mp.empty());
}
