#include <vector>

#include <gtest/gtest.h>

#include "support/geometry_builders.h"

// ---- convex hull ----

TEST(ConvexHull, Table) {
  struct Case {
    const char* name;
    Polygon2f input;
    Ring2f expected;
  };
  const std::vector<Case> cases = {
      {"interior and unordered points", Polygon2f{Ring2f{{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0.5f, 0.5f}}},
       Ring2f{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"point on an edge is left out", Polygon2f{Ring2f{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}},
       Ring2f{{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"inner ring reaching outside is ignored",
       Polygon2f{Ring2f{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, Ring2f{{1, 1}, {1, 9}, {9, 9}, {9, 1}}},
       Ring2f{{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"two points repeat the first", Polygon2f{Ring2f{{0, 0}, {1, 0}}}, Ring2f{{0, 0}, {1, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mg::return_convex_hull(c.input), c.expected);
    EXPECT_EQ(mg::return_convex_hull(c.input.outer), c.expected);
    EXPECT_EQ(mg::return_convex_hull(MultiPolygon2f{c.input}), c.expected);
  }
}

TEST(ConvexHull, AppendsAndLeavesOutputAloneWithoutPoints) {
  const Ring2f ring{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}};
  Ring2f out{{7, 7}};
  mg::convex_hull(ring, out);
  EXPECT_EQ(out, (Ring2f{{7, 7}, {0, 0}, {2, 0}, {2, 2}, {0, 2}}));

  Ring2f untouched{{7, 7}};
  mg::convex_hull(Ring2f(), untouched);
  mg::convex_hull(Polygon2f(), untouched);
  mg::convex_hull(MultiPolygon2f{Polygon2f(), Polygon2f()}, untouched);
  // Only inner-ring points: the outer rings hold nothing to make a hull of.
  mg::convex_hull(Polygon2f{Ring2f(), Ring2f{{0, 0}, {1, 0}, {1, 1}}}, untouched);
  EXPECT_EQ(untouched, (Ring2f{{7, 7}}));
  EXPECT_TRUE(mg::return_convex_hull(Ring2i()).empty());
  EXPECT_TRUE(mg::return_convex_hull(Polygon2i{Ring2i(), Ring2i{{0, 0}, {1, 0}, {1, 1}}}).empty());
}

TEST(ConvexHull, OutputMayBeTheInput) {
  Ring2f ring{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}};
  ring.shrink_to_fit();
  mg::convex_hull(ring, ring);
  EXPECT_EQ(ring, (Ring2f{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}}));

  Polygon2i polygon{Ring2i{{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}};
  mg::convex_hull(polygon, polygon.outer);
  EXPECT_EQ(polygon.outer.size(), 9u);
}

TEST(ConvexHull, MultiPolygonUsesEveryOuterRing) {
  const MultiPolygon2i mp{Polygon2i{Ring2i{{0, 0}, {1, 0}, {1, 1}}}, Polygon2i{Ring2i{{5, 5}, {6, 5}, {6, 6}}}};
  EXPECT_EQ(mg::return_convex_hull(mp), (Ring2i{{0, 0}, {1, 0}, {6, 5}, {6, 6}}));
}

TEST(ConvexHull, IntegerCoordinatesSpanningTheWholeRange) {
  const Ring2i wide{{-2000000000, 0}, {2000000000, 0}, {0, 2000000000}, {0, 0}, {-2147483647 - 1, -5}};
  EXPECT_EQ(mg::return_convex_hull(wide), (Ring2i{{-2147483647 - 1, -5}, {2000000000, 0}, {0, 2000000000}}));
}

// ---- simplify ----

TEST(Simplify, Table) {
  const LineString2f line{{0, 0}, {1, 0.1f}, {2, 0}};
  EXPECT_EQ(mg::return_simplify(line, 0.5f), (LineString2f{{0, 0}, {2, 0}}));
  EXPECT_EQ(mg::return_simplify(line, 0.01f), line);
  LineString2f in_place = line;
  mg::simplify(in_place, 0.5f);
  EXPECT_EQ(in_place, (LineString2f{{0, 0}, {2, 0}}));

  LineString2i integer{{0, 0}, {5, 1}, {10, 0}, {20, 0}};
  mg::simplify(integer, 2.0f);
  EXPECT_EQ(integer, (LineString2i{{0, 0}, {20, 0}}));
}

TEST(Simplify, PolygonRingsAreReplaced) {
  // Boost's ring simplification starts opposite the first point; the result stays open, so no
  // vertex is repeated.
  Polygon2f polygon{Ring2f{{0, 0}, {5, 0.01f}, {10, 0}, {10, 10}, {0, 10}},
                    Ring2f{{2, 2}, {2, 4}, {3, 4.01f}, {4, 4}, {4, 2}}};
  mg::simplify(polygon, 0.1f);
  EXPECT_EQ(polygon.outer, (Ring2f{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));
  ASSERT_EQ(polygon.inners.size(), 1u);
  EXPECT_EQ(polygon.inners[0].size(), 4u);
  EXPECT_NEAR(mg::area(polygon), 96, 1e-3f);
  const Ring2i ring{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(mg::return_simplify(ring, 0.5f), (Ring2i{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));
  // A polygon whose inner ring simplifies away loses it.
  Polygon2i tiny_hole{Ring2i{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, Ring2i{{5, 5}, {5, 6}, {6, 5}}};
  mg::simplify(tiny_hole, 3.0f);
  EXPECT_TRUE(tiny_hole.inners.empty());
}

// A simplified ring is still open: its first point is not repeated at its end.
TEST(Simplify, RingsStayOpen) {
  const Ring2f ring{{0, 0}, {4, 0}, {4, 4}, {2, 4.05f}, {0, 4}};
  const Ring2f expected{{4, 4}, {0, 4}, {0, 0}, {4, 0}};
  EXPECT_EQ(mg::return_simplify(ring, 0.5f), expected);
  Ring2f in_place = ring;
  mg::simplify(in_place, 0.5f);
  EXPECT_EQ(in_place, expected);
  EXPECT_EQ(mg::return_simplify(Polygon2f{ring}, 0.5f).outer, expected);

  const Ring2i integer{{0, 0}, {40, 0}, {40, 40}, {20, 41}, {0, 40}};
  EXPECT_EQ(mg::return_simplify(integer, 2.0f), (Ring2i{{40, 40}, {0, 40}, {0, 0}, {40, 0}}));
  // Nothing to remove: the ring keeps its points (rotated) and stays open.
  EXPECT_EQ(mg::return_simplify(square_i(0, 0, 10), 0.5f).size(), 4u);
}

// ---- correct, unique, reverse ----

TEST(Correct, RingsAndPolygons) {
  Ring2f clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  mg::correct(clockwise);
  EXPECT_EQ(clockwise, (Ring2f{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));

  Ring2i closed{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
  mg::correct(closed);
  EXPECT_EQ(closed, (Ring2i{{0, 0}, {1, 0}, {1, 1}}));

  const Polygon2f wrong_inner{Ring2f{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Ring2f{{1, 1}, {2, 1}, {2, 2}, {1, 2}}};
  const Polygon2f fixed = mg::return_correct(wrong_inner);
  EXPECT_EQ(fixed.outer, wrong_inner.outer);
  EXPECT_EQ(fixed.inners[0], (Ring2f{{1, 2}, {2, 2}, {2, 1}, {1, 1}}));
  EXPECT_EQ(wrong_inner.inners[0], (Ring2f{{1, 1}, {2, 1}, {2, 2}, {1, 2}}));  // the copy was corrected

  MultiPolygon2i mp{Polygon2i{Ring2i{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}};
  mg::correct(mp);
  EXPECT_GT(mg::area(mp), 0.0f);
  const Ring2f flat{{0, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(mg::return_correct(flat), flat);  // zero area keeps its order
}

TEST(Correct, Ellipse) {
  Ellipse2f e(Point2f(0, 0), Size2f(2, 5), Radian(0));
  const Ellipse2f copy = mg::return_correct(e);
  mg::correct(e);
  EXPECT_FLOAT_EQ(e.axis.w, 5);
  EXPECT_FLOAT_EQ(e.axis.h, 2);
  EXPECT_FLOAT_EQ(e.radian.radian, 1.5707964f);
  EXPECT_FLOAT_EQ(copy.axis.w, 5);
  EXPECT_FLOAT_EQ(copy.radian.radian, 1.5707964f);
}

TEST(Unique, ConsecutiveDuplicatesOnly) {
  EXPECT_EQ(mg::return_unique(Ring2f{{0, 0}, {0, 0}, {1, 1}, {0, 0}}), (Ring2f{{0, 0}, {1, 1}, {0, 0}}));
  EXPECT_EQ(mg::return_unique(LineString2i{{1, 1}, {1, 1}, {1, 1}, {2, 2}}), (LineString2i{{1, 1}, {2, 2}}));
  // Boost's float point equality has a relative tolerance.
  EXPECT_EQ(mg::return_unique(LineString2f{{1, 1}, {1.00000005f, 1}}).size(), 1u);
  Polygon2f polygon{Ring2f{{0, 0}, {0, 0}, {1, 0}, {1, 1}}, Ring2f{{0.2f, 0.2f}, {0.2f, 0.2f}, {0.3f, 0.3f}}};
  mg::unique(polygon);
  EXPECT_EQ(polygon.outer.size(), 3u);
  EXPECT_EQ(polygon.inners[0].size(), 2u);
  MultiPolygon2f mp{polygon, Polygon2f{Ring2f{{5, 5}, {5, 5}}}};
  mg::unique(mp);
  EXPECT_EQ(mp[1].outer.size(), 1u);
}

TEST(Reverse, KeepsTheOrderOfInnerRings) {
  const Polygon2i polygon{Ring2i{{0, 0}, {9, 0}, {9, 9}}, Ring2i{{1, 1}, {1, 2}, {2, 2}}, Ring2i{{5, 5}, {5, 6}, {6, 6}}};
  const Polygon2i reversed = mg::return_reverse(polygon);
  EXPECT_EQ(reversed.outer, (Ring2i{{9, 9}, {9, 0}, {0, 0}}));
  EXPECT_EQ(reversed.inners[0], (Ring2i{{2, 2}, {1, 2}, {1, 1}}));
  EXPECT_EQ(reversed.inners[1], (Ring2i{{6, 6}, {5, 6}, {5, 5}}));
  LineString2f line{{0, 0}, {1, 0}, {2, 5}};
  mg::reverse(line);
  EXPECT_EQ(line, (LineString2f{{2, 5}, {1, 0}, {0, 0}}));
  MultiPolygon2f mp{Polygon2f{Ring2f{{0, 0}, {1, 0}, {1, 1}}}};
  mg::reverse(mp);
  EXPECT_LT(mg::area(mp), 0.0f);
}
