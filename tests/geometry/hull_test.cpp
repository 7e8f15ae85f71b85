/*
 * Checks the operations that derive one shape from another: convex hulls, clipping,
 * simplification, orientation correction, removal of repeated points and reversal. Most come in
 * two forms, one that changes its argument and one that returns a new shape. Hulls and
 * simplification also have index forms that take plain double points and return positions in the
 * input. Results are mostly compared vertex by vertex, so the starting vertex and direction are
 * part of what is tested.
 */
#include <cstddef>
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
  // A hull starts at the lowest x, then lowest y, and runs counterclockwise without closing. Two
  // points are the exception: the first is repeated at the end.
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
    // The polygon, its bare outer ring and a multi-polygon around it must agree, which also shows
    // that inner rings add nothing to the hull.
    EXPECT_EQ(mg::return_convex_hull(c.input), c.expected);
    EXPECT_EQ(mg::return_convex_hull(c.input.outer), c.expected);
    EXPECT_EQ(mg::return_convex_hull(MultiPolygon2f{c.input}), c.expected);
  }
}

TEST(ConvexHull, AppendsAndLeavesOutputAloneWithoutPoints) {
  const Ring2f ring{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}};
  // The point already in the output must survive in front, because the hull is appended and not
  // assigned. A caller who reuses a ring has to clear it first.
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
  // Asks for no spare capacity, so that the first appended point is likely to reallocate the ring.
  // An implementation still reading the input through iterators at that moment would then break.
  // The result is the 5 original points followed by 4 hull points.
  ring.shrink_to_fit();
  mg::convex_hull(ring, ring);
  EXPECT_EQ(ring, (Ring2f{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}}));

  Polygon2i polygon{Ring2i{{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}};
  mg::convex_hull(polygon, polygon.outer);
  EXPECT_EQ(polygon.outer.size(), 9u);
}

TEST(ConvexHull, MultiPolygonUsesEveryOuterRing) {
  // (1, 1) and (5, 5) lie on the straight line from (0, 0) to (6, 6) and are left out, so the hull
  // takes two vertices from each triangle.
  const MultiPolygon2i mp{Polygon2i{Ring2i{{0, 0}, {1, 0}, {1, 1}}}, Polygon2i{Ring2i{{5, 5}, {6, 5}, {6, 6}}}};
  EXPECT_EQ(mg::return_convex_hull(mp), (Ring2i{{0, 0}, {1, 0}, {6, 5}, {6, 6}}));
}

TEST(ConvexHull, IntegerCoordinatesSpanningTheWholeRange) {
  // Coordinate differences reach 4147483648, beyond what int can hold, so the turn test needs a
  // wider type. The lowest int is written as a subtraction because 2147483648 does not fit in an
  // int literal. (-2000000000, 0) lies just above the long bottom edge and so is not a vertex.
  const Ring2i wide{{-2000000000, 0}, {2000000000, 0}, {0, 2000000000}, {0, 0}, {-2147483647 - 1, -5}};
  EXPECT_EQ(mg::return_convex_hull(wide), (Ring2i{{-2147483647 - 1, -5}, {2000000000, 0}, {0, 2000000000}}));
}

// ---- index forms in double precision ----

namespace {

// The index functions accept a plain struct with x and y, with no geometry type involved.
struct XYd {
  double x, y;
};
using Indices = std::vector<std::size_t>;

}  // namespace

TEST(ConvexHullIndices, Table) {
  struct Case {
    const char* name;
    std::vector<XYd> points;
    Indices expected;
  };
  // Of equal points the lowest index is named, so the repeated (2, 0) answers 1 and not 3.
  // Collinear input gives its two ends without a repeat, unlike the geometry form. There is no
  // tolerance: a point 1e-9 below an edge still counts as a vertex.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"one point", {{3, 4}}, {0}},
      {"a point twice", {{3, 4}, {3, 4}}, {0}},
      {"two points by x", {{5, 0}, {1, 2}}, {1, 0}},
      {"collinear points keep their ends", {{0, 0}, {2, 2}, {1, 1}, {3, 3}}, {0, 3}},
      {"square with an interior and an edge point", {{1, 1}, {0, 1}, {0.5, 0.5}, {0, 0}, {1, 0}, {0.5, 0}},
       {3, 4, 0, 1}},
      {"duplicated vertex names its first index", {{0, 0}, {2, 0}, {0, 2}, {2, 0}}, {0, 1, 2}},
      {"a point just below an edge is a vertex", {{0, 0}, {1, -1e-9}, {2, 0}, {1, 1}}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mg::convex_hull_indices(c.points), c.expected);
  }
}

// The index form and the geometry form give one hull: the same vertices in the same order.
TEST(ConvexHullIndices, AgreeWithTheGeometryHull) {
  std::vector<Point2i> ints;
  std::vector<XYd> points;
  for (int k = 0; k < 200; ++k) {  // a fixed scatter, with repeats and points on the edges
    // Small integers convert to double exactly, so both forms work on identical coordinates and no
    // rounding can make them disagree.
    const int x = (k * 37) % 41, y = (k * 53 + k / 7) % 29;
    ints.emplace_back(x, y);
    points.push_back(XYd{static_cast<double>(x), static_cast<double>(y)});
  }
  Ring2i ring;
  for (const Point2i& p : ints) ring.push_back(p);
  const Ring2i hull = mg::return_convex_hull(ring);
  const Indices idx = mg::convex_hull_indices(points);
  // Must be an ASSERT, since the loop below indexes hull by the length of idx.
  ASSERT_EQ(idx.size(), hull.size());
  for (size_t k = 0; k < idx.size(); ++k) EXPECT_EQ(ints[idx[k]], hull[k]) << k;
}

// The part of a ring inside a convex polygon: its area, and the ring's own orientation kept.
TEST(ClipToConvex, Table) {
  const std::vector<XYd> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};  // the inside on the left
  struct Case {
    const char* name;
    std::vector<XYd> ring;
    // Positive for a counterclockwise ring and negative for a clockwise one, which is how the
    // table checks that clipping keeps the direction.
    double area;  // signed, shoelace
  };
  // The bar from x = 2 to 6 and y = 1 to 3 is cut at x = 4, leaving 2 by 2 = 4. The triangle's
  // slanted side passes through the origin, so what remains is the square from (0, 0) to (2, 2),
  // also 4.
  const std::vector<Case> cases = {
      {"inside whole", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 1},
      {"the clip itself", square, 16},
      {"across one edge", {{2, 1}, {6, 1}, {6, 3}, {2, 3}}, 4},
      {"over a corner", {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 4},
      {"covering the clip", {{-1, -1}, {5, -1}, {5, 5}, {-1, 5}}, 16},
      {"the other orientation", {{2, 1}, {2, 3}, {6, 3}, {6, 1}}, -4},
      {"outside", {{5, 5}, {6, 5}, {6, 6}}, 0},
      {"a triangle through two edges", {{-2, 2}, {2, -2}, {2, 2}}, 4},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<XYd> part = mg::clip_to_convex(c.ring, square);
    double a = 0;
    for (size_t k = 0; k < part.size(); ++k) {
      // The modulo joins the last point to the first, as the ring is open. An empty part skips the
      // loop and leaves the area at 0.
      const XYd &p = part[k], &q = part[(k + 1) % part.size()];
      a += p.x * q.y - q.x * p.y;
      // The bounds are exact, with no tolerance, so cut points must land on the clip's edges and
      // not merely near them.
      EXPECT_TRUE(p.x >= 0 && p.x <= 4 && p.y >= 0 && p.y <= 4) << p.x << ", " << p.y;
    }
    EXPECT_DOUBLE_EQ(a / 2, c.area);
  }
}

// ---- simplify ----

TEST(Simplify, Table) {
  // The middle point lies 0.1 from the chord between the ends: a tolerance of 0.5 drops it and
  // 0.01 keeps it.
  const LineString2f line{{0, 0}, {1, 0.1f}, {2, 0}};
  EXPECT_EQ(mg::return_simplify(line, 0.5f), (LineString2f{{0, 0}, {2, 0}}));
  EXPECT_EQ(mg::return_simplify(line, 0.01f), line);
  LineString2f in_place = line;
  mg::simplify(in_place, 0.5f);
  EXPECT_EQ(in_place, (LineString2f{{0, 0}, {2, 0}}));

  // Both middle points are judged against the chord from (0, 0) to (20, 0). The farther is 1 away,
  // below the tolerance of 2, so both go.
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
  // Each ring loses one point that was 0.01 off its side, leaving a 10 by 10 square with a 2 by 2
  // hole: 100 - 4 = 96.
  EXPECT_NEAR(mg::area(polygon), 96, 1e-3f);
  const Ring2i ring{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(mg::return_simplify(ring, 0.5f), (Ring2i{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));
  // A polygon whose inner ring simplifies away loses it.
  Polygon2i tiny_hole{Ring2i{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, Ring2i{{5, 5}, {5, 6}, {6, 5}}};
  // The hole's short sides are 1 long, well under the tolerance of 3, so nothing of it remains as
  // a ring.
  mg::simplify(tiny_hole, 3.0f);
  EXPECT_TRUE(tiny_hole.inners.empty());
}

// A simplified ring is still open: its first point is not repeated at its end.
TEST(Simplify, RingsStayOpen) {
  // (2, 4.05) lies 0.05 off the top side and is the only point to go. The expected ring starts at
  // (4, 4), opposite the first point, so callers must not rely on the starting vertex being kept.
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

TEST(SimplifyIndices, OpenAndClosedCurves) {
  struct Case {
    const char* name;
    std::vector<XYd> points;
    double tolerance;
    // Says whether the curve also runs from its last point back to the first, so that this stretch
    // is simplified too.
    bool closed;
    Indices expected;
  };
  // In the five-point open case, (3, 3) lies farthest from the chord and splits the curve. (2, 0)
  // is then about 1.41 from the line (0, 0) to (3, 3) and stays, while (1, 0.1) is 0.1 from its
  // chord and goes. A point must lie strictly beyond the tolerance to be kept. Indices come back
  // in ascending order.
  const std::vector<Case> cases = {
      {"short curves keep every point", {{0, 0}, {5, 5}}, 10, false, {0, 1}},
      {"open: the ends and what lies far from the chord", {{0, 0}, {1, 0.1}, {2, 0}, {3, 3}, {4, 0}}, 0.5, false,
       {0, 2, 3, 4}},
      {"open: a point exactly at the tolerance is dropped", {{0, 0}, {1, 0.5}, {2, 0}}, 0.5, false, {0, 2}},
      {"open: zero tolerance keeps points off the chord", {{0, 0}, {1, 0}, {2, 1e-12}}, 0, false, {0, 1, 2}},
      // Closed: split at the first point and the one farthest from it (index 2), each half simplified.
      {"closed square with points on its sides", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, 0.5, true,
       {0, 2, 3, 4}},
      {"closed: a coincident curve keeps its first point", {{1, 1}, {1, 1}, {1, 1}}, 0, true, {0}},
      {"closed: the half back to the first point", {{0, 0}, {10, 0}, {5, 1}, {5, 8}, {0, 9}, {-0.1, 4}}, 0.5, true,
       {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mg::simplify_indices(c.points, c.tolerance, c.closed), c.expected);
  }
}

// ---- correct, unique, reverse ----

TEST(Correct, RingsAndPolygons) {
  // An outer ring must run counterclockwise, so this one is reversed as a whole; its old last
  // point becomes the first.
  Ring2f clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  mg::correct(clockwise);
  EXPECT_EQ(clockwise, (Ring2f{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));

  // A repeated closing point is removed, because rings are stored open.
  Ring2i closed{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
  mg::correct(closed);
  EXPECT_EQ(closed, (Ring2i{{0, 0}, {1, 0}, {1, 1}}));

  // Inner rings need the opposite direction to the outer. This hole runs counterclockwise and is
  // reversed, while the outer ring is already right and stays untouched.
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
  // The longer half axis must come first. Swapping 2 and 5 alone would change the shape, so a
  // quarter turn is added to the angle to compensate.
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
  // The last point equals the first but has a different neighbour before it, so it stays; unique
  // does not open a closed ring.
  EXPECT_EQ(mg::return_unique(Ring2f{{0, 0}, {0, 0}, {1, 1}, {0, 0}}), (Ring2f{{0, 0}, {1, 1}, {0, 0}}));
  EXPECT_EQ(mg::return_unique(LineString2i{{1, 1}, {1, 1}, {1, 1}, {2, 2}}), (LineString2i{{1, 1}, {2, 2}}));
  // Boost's float point equality has a relative tolerance.
  EXPECT_EQ(mg::return_unique(LineString2f{{1, 1}, {1.00000005f, 1}}).size(), 1u);
  Polygon2f polygon{Ring2f{{0, 0}, {0, 0}, {1, 0}, {1, 1}}, Ring2f{{0.2f, 0.2f}, {0.2f, 0.2f}, {0.3f, 0.3f}}};
  mg::unique(polygon);
  EXPECT_EQ(polygon.outer.size(), 3u);
  EXPECT_EQ(polygon.inners[0].size(), 2u);
  // A ring that shrinks to a single point is kept, not removed along with its polygon.
  MultiPolygon2f mp{polygon, Polygon2f{Ring2f{{5, 5}, {5, 5}}}};
  mg::unique(mp);
  EXPECT_EQ(mp[1].outer.size(), 1u);
}

TEST(Reverse, KeepsTheOrderOfInnerRings) {
  // Points are reversed within each ring while the holes keep their positions, so code that refers
  // to a hole by index still finds the same one.
  const Polygon2i polygon{Ring2i{{0, 0}, {9, 0}, {9, 9}}, Ring2i{{1, 1}, {1, 2}, {2, 2}}, Ring2i{{5, 5}, {5, 6}, {6, 6}}};
  const Polygon2i reversed = mg::return_reverse(polygon);
  EXPECT_EQ(reversed.outer, (Ring2i{{9, 9}, {9, 0}, {0, 0}}));
  EXPECT_EQ(reversed.inners[0], (Ring2i{{2, 2}, {1, 2}, {1, 1}}));
  EXPECT_EQ(reversed.inners[1], (Ring2i{{6, 6}, {5, 6}, {5, 5}}));
  LineString2f line{{0, 0}, {1, 0}, {2, 5}};
  mg::reverse(line);
  EXPECT_EQ(line, (LineString2f{{2, 5}, {1, 0}, {0, 0}}));
  MultiPolygon2f mp{Polygon2f{Ring2f{{0, 0}, {1, 0}, {1, 1}}}};
  // Area is signed, so turning a counterclockwise outer ring round makes it negative.
  mg::reverse(mp);
  EXPECT_LT(mg::area(mp), 0.0f);
}
