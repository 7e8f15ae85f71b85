// within and covered_by: one table of cases per rule family, each case answering both predicates
// where both exist.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cases.h"
#include "support/geometry_builders.h"

namespace {

// The answers of a pair that has both predicates.
struct WithinAndCoveredBy {
  // The tables fill this pair by position, within first. {false, true} is the answer for, say, a
  // point on an edge; {true, false} appears in no table, since within implies covered_by.
  bool within;
  bool covered_by;
};

// Callers name A and B explicitly because they cannot be deduced from nested braced lists. EXPECT
// rather than ASSERT lets a case report both predicates when the first one is wrong.
template <typename A, typename B>
void check_both(const std::vector<PairCase<A, B, WithinAndCoveredBy>>& cases) {
  for_each_case(cases, [](const auto& c) {
    EXPECT_EQ(mg::within(c.a, c.b), c.expected.within);
    EXPECT_EQ(mg::covered_by(c.a, c.b), c.expected.covered_by);
  });
}

// A pair that has `within` only.
template <typename A, typename B>
void check_within(const std::vector<PairCase<A, B, bool>>& cases) {
  for_each_case(cases, [](const auto& c) { EXPECT_EQ(mg::within(c.a, c.b), c.expected); });
}

// ---- Point equality and point in geometry (Boost) ----

TEST(WithinPointBoost, PointAgainstPoint) {
  // A point has no boundary, so both predicates amount to equality here. Floats near 1000 lie
  // about 0.00006 apart, so the second case is the next float up and still counts as equal, while
  // a gap of 0.001 at 1 does not.
  check_both<Point2f, Point2f>({
      {"identical", {1, 2}, {1, 2}, {true, true}},
      {"one float step apart at 1000", {1000, 2}, {1000.00006f, 2}, {true, true}},
      {"beyond it", {1, 2}, {1.001f, 2}, {false, false}},
  });
  check_both<Point2i, Point2i>({
      {"identical", {3, 4}, {3, 4}, {true, true}},
      {"one apart", {3, 4}, {3, 5}, {false, false}},
  });
}

TEST(WithinPointBoost, PointInLineStringRingPolygon) {
  // The boundary of an open line string is its two end points, so (0, 0) is covered but not
  // within.
  const LineString2f line{{0, 0}, {4, 0}, {4, 4}};
  // Ending where it starts leaves no end points, so the same (0, 0) now counts as interior and is
  // within.
  const LineString2f closed_line{{0, 0}, {4, 0}, {4, 4}, {0, 0}};
  check_both<Point2f, LineString2f>({
      {"interior point", {2, 0}, line, {true, true}},
      {"end point is boundary", {0, 0}, line, {false, true}},
      {"closed line string has no boundary", {0, 0}, closed_line, {true, true}},
      {"off the line", {2, 1}, line, {false, false}},
      {"one-point line string contains nothing", {1, 1}, LineString2f{{1, 1}}, {false, false}},
  });
  // (0, 2) lies on the side that joins the last vertex back to the first, which a walk over stored
  // neighbours alone would miss. An empty ring contains no point, not even the origin.
  check_both<Point2f, Ring2f>({
      {"inside", {1, 1}, square_f(0, 0, 4), {true, true}},
      {"on an edge", {4, 2}, square_f(0, 0, 4), {false, true}},
      {"on the closing edge", {0, 2}, square_f(0, 0, 4), {false, true}},
      {"outside", {5, 2}, square_f(0, 0, 4), {false, false}},
      {"empty ring", {0, 0}, Ring2f{}, {false, false}},
  });
  // The hole takes up 4..6 in both axes. Its inside does not belong to the polygon, and its
  // outline is part of the polygon's boundary, so (4, 5) is covered but not within.
  const Polygon2i with_hole{square_i(0, 0, 10), cw_square_i(4, 4, 2)};
  check_both<Point2i, Polygon2i>({
      {"inside", {1, 1}, with_hole, {true, true}},
      {"in the hole", {5, 5}, with_hole, {false, false}},
      {"on the hole's boundary", {4, 5}, with_hole, {false, true}},
      {"on the outer boundary", {10, 3}, with_hole, {false, true}},
  });
  // The parts span x 0..2 and 5..7. (6, 1) is inside the second and (7, 1) on its right edge, so
  // stopping after the first part would fail; (3, 1) is in the gap.
  const MultiPolygon2f two{Polygon2f{square_f(0, 0, 2)}, Polygon2f{square_f(5, 0, 2)}};
  EXPECT_TRUE(mg::covered_by(Point2f(6, 1), two));
  EXPECT_TRUE(mg::covered_by(Point2f(7, 1), two));
  EXPECT_FALSE(mg::covered_by(Point2f(3, 1), two));
}

// ---- Point in box, circle, rotated rectangle ----

TEST(WithinPointShape, PointInBox) {
  // The box spans x 0..2 and y 0..3, edges included for covered_by and excluded for within. A box
  // of zero size has no interior, so its own point is covered but not within.
  check_both<Point2f, Rect2f>({
      {"inside", {1, 1}, Rect2f(Point2f(0, 0), 2, 3), {true, true}},
      {"on the right edge", {2, 1}, Rect2f(Point2f(0, 0), 2, 3), {false, true}},
      {"on a corner", {0, 3}, Rect2f(Point2f(0, 0), 2, 3), {false, true}},
      {"outside", {2.5f, 1}, Rect2f(Point2f(0, 0), 2, 3), {false, false}},
      {"zero-size box, at its point", {1, 1}, Rect2f(Point2f(1, 1), 0, 0), {false, true}},
  });
  check_both<Point2i, Rect2i>({
      {"inside", {1, 1}, Rect2i(Point2i(0, 0), 2, 3), {true, true}},
      {"on the top edge", {1, 3}, Rect2i(Point2i(0, 0), 2, 3), {false, true}},
      {"outside", {-1, 1}, Rect2i(Point2i(0, 0), 2, 3), {false, false}},
  });
}

TEST(WithinPointShape, PointInCircleToleranceOnSquaredDistance) {
  // q = |p - c|^2 - r^2: within needs q < -kEpsilon, covered_by q < kEpsilon.
  const Circle2f unit(Point2f(0, 0), 1.0f);
  // The tolerance applies to q, not to the distance: near radius 1, a point d outside gives q of
  // about 2d. So 0.000004 outside gives 0.000008 and is covered, while 0.00001 outside gives
  // 0.00002 and is not. With radius 0 the centre has q = 0, which passes the covered_by test but
  // not the within test.
  check_both<Point2f, Circle2f>({
      {"centre", {0, 0}, unit, {true, true}},
      {"on the circle (q = 0)", {1, 0}, unit, {false, true}},
      {"just outside, q below kEpsilon", {1.000004f, 0}, unit, {false, true}},
      {"outside, q above kEpsilon", {1.00001f, 0}, unit, {false, false}},
      {"just inside, q above -kEpsilon", {0.999996f, 0}, unit, {false, true}},
      {"inside, q below -kEpsilon", {0.99999f, 0}, unit, {true, true}},
      {"zero radius, at its centre", {0, 0}, Circle2f(Point2f(0, 0), 0.0f), {false, true}},
  });
  // For (3, 4) q is 25 - 36 = -11, then 25 - 25 = 0. 50,000 squared is 2.5 billion, above the
  // 32-bit limit of 2,147,483,647. 65536 squared is 2^32, which wraps to 0 in 32 bits and would
  // make q = -1, a point inside the circle.
  check_both<Point2i, Circle2i>({
      {"inside", {3, 4}, Circle2i(Point2i(0, 0), 6.0f), {true, true}},
      {"on the circle", {3, 4}, Circle2i(Point2i(0, 0), 5.0f), {false, true}},
      {"50,000 away from a radius 10", {50000, 0}, Circle2i(Point2i(0, 0), 10.0f), {false, false}},
      // 32-bit squares of these differences would wrap around to small values.
      {"opposite ends of the int range", {-2000000000, -2000000000}, Circle2i(Point2i(2000000000, 2000000000), 10.0f),
       {false, false}},
      {"difference of 2^16 squares to 2^32", {65536, 0}, Circle2i(Point2i(0, 0), 1.0f), {false, false}},
  });
}

TEST(WithinPointShape, PointInRotatedRectangle) {
  // The half extents are 2 along the width and 1 across. (1.3, 1.3) lies 1.84 along the rotated
  // width and is inside; (1.3, -1.3) lies 1.84 across it and is outside, though the bounding box
  // reaches 2.12 in both axes and would accept it.
  const RotateRect2f r45(Point2f(0, 0), Size2f(4, 2), Radian(mg::kPi / 4));
  check_both<Point2f, RotateRect2f>({
      {"centre", {0, 0}, r45, {true, true}},
      {"along the rotated width", {1.3f, 1.3f}, r45, {true, true}},
      {"inside the bounding box, outside the rectangle", {1.3f, -1.3f}, r45, {false, false}},
      {"on an edge of an axis-parallel one", {2, 0}, RotateRect2f(Point2f(0, 0), Size2f(4, 2)), {false, true}},
      {"on a corner", {2, 1}, RotateRect2f(Point2f(0, 0), Size2f(4, 2)), {false, true}},
      {"zero size", {0, 0}, RotateRect2f(Point2f(0, 0), Size2f(0, 0)), {false, true}},
  });
  // The rectangle spans 0..1000 in both axes, so x = 1000 is boundary and 1001 is out.
  check_both<Point2i, RotateRect2i>({
      {"centre of 1000 x 1000", {500, 500}, RotateRect2i(Point2i(500, 500), Size2i(1000, 1000)), {true, true}},
      {"on an edge", {1000, 500}, RotateRect2i(Point2i(500, 500), Size2i(1000, 1000)), {false, true}},
      {"outside", {1001, 500}, RotateRect2i(Point2i(500, 500), Size2i(1000, 1000)), {false, false}},
      // Cross products of these differences overflow 32 bits.
      {"far across the int range", {-2000000000, 1900000000},
       RotateRect2i(Point2i(2000000000, -1900000000), Size2i(100000, 100000)), {false, false}},
  });
}

// ---- Every vertex against a box, rotated rectangle or circle ----

TEST(WithinVertices, SequencesInBoxAndRotatedRectangle) {
  const Rect2f box(Point2f(0, 0), 10, 10);
  // The box is convex, so vertices inside it keep the edges between them inside as well, and
  // testing the vertices is enough. With no vertices nothing can fail, so an empty sequence
  // answers true to both.
  check_both<LineString2f, Rect2f>({
      {"inside", LineString2f{{1, 1}, {9, 9}}, box, {true, true}},
      {"touching the edge", LineString2f{{0, 1}, {9, 9}}, box, {false, true}},
      {"leaving", LineString2f{{1, 1}, {11, 9}}, box, {false, false}},
      {"empty", LineString2f{}, box, {true, true}},
  });
  // The hole at 20..21 lies outside the box and still changes nothing. In a valid polygon the
  // holes lie within the outer ring, so the outer ring's vertices settle the answer.
  check_both<Polygon2f, Rect2f>({
      {"outer ring decides; inner rings are not looked at",
       Polygon2f{square_f(1, 1, 5), cw_square_f(20, 20, 1)}, box, {true, true}},
      {"empty", Polygon2f{}, box, {true, true}},
  });
  // Centred on the origin, this spans x -10..10 and y -5..5. The square from -5 to 5 touches it at
  // y = -5 and y = 5, and the one from -6 to 6 goes past it by 1 in y.
  const RotateRect2i rr(Point2i(0, 0), Size2i(20, 10));
  check_both<Ring2i, RotateRect2i>({
      {"inside", square_i(-3, -3, 6), rr, {true, true}},
      {"vertex on the edge", square_i(-5, -5, 10), rr, {false, true}},
      {"vertex outside", square_i(-6, -6, 12), rr, {false, false}},
      {"empty", Ring2i{}, rr, {true, true}},
  });
}

TEST(WithinVertices, SequencesInCircle) {
  const Circle2f circle(Point2f(0, 0), 5.0f);
  // A vertex has to be strictly inside: (3, 4) is exactly 5 from the centre, so it fails the whole
  // ring although the other two vertices pass.
  check_within<Ring2f, Circle2f>({
      {"inside", square_f(-1, -1, 2), circle, true},
      {"vertex on the circle", Ring2f{{3, 4}, {0, 0}, {1, 0}}, circle, false},
      {"empty", Ring2f{}, circle, true},
  });
  // Squared distances against 25: 8 for (2, 2) passes, 36 for (6, 0) fails.
  check_within<LineString2i, Circle2i>({
      {"inside", LineString2i{{0, 0}, {2, 2}}, Circle2i(Point2i(0, 0), 5.0f), true},
      {"vertex outside", LineString2i{{0, 0}, {6, 0}}, Circle2i(Point2i(0, 0), 5.0f), false},
  });
  check_within<Polygon2i, Circle2i>({
      {"outer ring inside", Polygon2i{square_i(-1, -1, 2)}, Circle2i(Point2i(0, 0), 5.0f), true},
  });
}

// ---- Box in box and four corners ----

TEST(WithinCorners, BoxInBox) {
  // Between two boxes, within allows shared edges but asks for a positive width and height. So a 2
  // x 2 box is within itself, while one of zero width has no interior and is merely covered.
  check_both<Rect2f, Rect2f>({
      {"equal, positive size", Rect2f(Point2f(0, 0), 2, 2), Rect2f(Point2f(0, 0), 2, 2), {true, true}},
      {"zero width in itself", Rect2f(Point2f(0, 0), 0, 2), Rect2f(Point2f(0, 0), 0, 2), {false, true}},
      {"strictly inside", Rect2f(Point2f(1, 1), 1, 1), Rect2f(Point2f(0, 0), 4, 4), {true, true}},
      {"sticking out", Rect2f(Point2f(3, 1), 2, 1), Rect2f(Point2f(0, 0), 4, 4), {false, false}},
  });
  // The first box spans x 0..2 and shares the edge x = 0 with the outer one, yet it is within; a
  // point on that edge would be covered but not within.
  check_both<Rect2i, Rect2i>({
      {"sharing an edge inside", Rect2i(Point2i(0, 1), 2, 2), Rect2i(Point2i(0, 0), 4, 4), {true, true}},
      {"zero height", Rect2i(Point2i(1, 1), 2, 0), Rect2i(Point2i(0, 0), 4, 4), {false, true}},
  });
}

TEST(WithinCorners, BoxesAndRotatedRectangles) {
  // Here within is stricter than between two boxes: the corners must lie strictly inside, so an
  // identical outline is covered but not within. In the last case the corner (1, 1) lies about
  // 1.41 along the rotated rectangle's axis, past its half extent of 1.25.
  check_both<Rect2f, RotateRect2f>({
      {"inside", Rect2f(Point2f(-1, -1), 2, 2), RotateRect2f(Point2f(0, 0), Size2f(4, 4), Radian(0.3f)), {true, true}},
      {"same outline", Rect2f(Point2f(-2, -2), 4, 4), RotateRect2f(Point2f(0, 0), Size2f(4, 4)), {false, true}},
      {"corner out", Rect2f(Point2f(-1, -1), 2, 2), RotateRect2f(Point2f(0, 0), Size2f(2.5f, 2.5f), Radian(0.7f)),
       {false, false}},
  });
  // Turned by 45 degrees, a square reaches half its diagonal along each axis: 1.41 for side 2,
  // which fits the box's 2, and 2.12 for side 3, which does not.
  check_both<RotateRect2f, Rect2f>({
      {"diamond in square", RotateRect2f(Point2f(0, 0), Size2f(2, 2), Radian(mg::kPi / 4)),
       Rect2f(Point2f(-2, -2), 4, 4), {true, true}},
      {"diamond corner outside", RotateRect2f(Point2f(0, 0), Size2f(3, 3), Radian(mg::kPi / 4)),
       Rect2f(Point2f(-2, -2), 4, 4), {false, false}},
  });
  // A rotated rectangle is covered by itself but not within itself, since its corners lie on the
  // boundary. The equal boxes in BoxInBox answer true to both.
  check_both<RotateRect2i, RotateRect2i>({
      {"smaller, same centre", RotateRect2i(Point2i(0, 0), Size2i(10, 10)), RotateRect2i(Point2i(0, 0), Size2i(20, 20)),
       {true, true}},
      {"itself", RotateRect2i(Point2i(0, 0), Size2i(10, 10)), RotateRect2i(Point2i(0, 0), Size2i(10, 10)), {false, true}},
  });
  // Corners such as (1, 1) have squared distance 2 against 4 and pass; corners such as (3, 4) have
  // 25 against 25 and fail, as touching the circle is not within.
  check_within<Rect2f, Circle2f>({
      {"inside", Rect2f(Point2f(-1, -1), 2, 2), Circle2f(Point2f(0, 0), 2.0f), true},
      {"corners on the circle", Rect2f(Point2f(-3, -4), 6, 8), Circle2f(Point2f(0, 0), 5.0f), false},
  });
  check_within<RotateRect2i, Circle2i>({
      {"inside", RotateRect2i(Point2i(0, 0), Size2i(2, 2)), Circle2i(Point2i(0, 0), 2.0f), true},
      {"corner outside", RotateRect2i(Point2i(0, 0), Size2i(4, 4)), Circle2i(Point2i(0, 0), 2.0f), false},
  });
}

// ---- Four edges of a box or rotated rectangle against a ring or polygon ----

TEST(WithinEdges, BoxOutlineInPolygon) {
  const Polygon2f holed{square_f(0, 0, 10), cw_square_f(4, 4, 1)};
  // The answer depends on the four box edges, not on the box's area. The box 2..7 encloses the
  // hole 4..5 without an edge meeting it, so the answer is true even though the polygon lacks the
  // hole's area. The second box starts at (4.5, 4.5), inside the hole, so its edges do leave the
  // polygon.
  check_both<Rect2f, Polygon2f>({
      {"hole wholly inside the box does not count", Rect2f(Point2f(2, 2), 5, 5), holed, {true, true}},
      {"box crossing the hole", Rect2f(Point2f(4.5f, 4.5f), 2, 2), holed, {false, false}},
      {"box sharing the outer edge", Rect2f(Point2f(0, 2), 2, 2), holed, {false, true}},
      {"box outside", Rect2f(Point2f(11, 2), 2, 2), holed, {false, false}},
  });
  // Size 4 spans 3..7 and fits; width 12 spans -1..11 and sticks out on both sides.
  check_both<RotateRect2i, Ring2i>({
      {"inside", RotateRect2i(Point2i(5, 5), Size2i(4, 4)), square_i(0, 0, 10), {true, true}},
      {"too large", RotateRect2i(Point2i(5, 5), Size2i(12, 4)), square_i(0, 0, 10), {false, false}},
  });
}

// ---- A circle in an area ----

TEST(WithinCircleInArea, CircleInRingBoxRotatedRectangle) {
  // The centre has to be strictly inside and farther from the edges than the radius. Radius 5 at
  // distance 5 fails, so touching is not allowed. The centre at x = 0.5 is 0.5 from the closing
  // edge x = 0, less than its radius of 1. The ring of two points encloses no area, so nothing can
  // be within it.
  check_within<Circle2f, Ring2f>({
      {"small circle inside", Circle2f(Point2f(5, 5), 1.0f), square_f(0, 0, 10), true},
      {"touching an edge from inside", Circle2f(Point2f(5, 5), 5.0f), square_f(0, 0, 10), false},
      {"crossing an edge", Circle2f(Point2f(1, 5), 2.0f), square_f(0, 0, 10), false},
      {"crossing the closing edge", Circle2f(Point2f(0.5f, 5), 1.0f), square_f(0, 0, 10), false},
      {"ring wholly inside the circle", Circle2f(Point2f(5, 5), 100.0f), square_f(0, 0, 10), false},
      {"centre on the boundary", Circle2f(Point2f(0, 5), 0.5f), square_f(0, 0, 10), false},
      {"ring of two points", Circle2f(Point2f(0, 0), 1.0f), Ring2f{{-5, 0}, {5, 0}}, false},
      {"empty ring", Circle2f(Point2f(0, 0), 1.0f), Ring2f{}, false},
  });
  check_within<Circle2i, Rect2i>({
      {"inside", Circle2i(Point2i(5, 5), 2.0f), Rect2i(Point2i(0, 0), 10, 10), true},
      {"crossing", Circle2i(Point2i(1, 5), 2.0f), Rect2i(Point2i(0, 0), 10, 10), false},
  });
  // The shorter half extent is 1 and the centres coincide, so the angle does not matter: radius
  // 0.9 fits and 1.1 does not.
  check_within<Circle2f, RotateRect2f>({
      {"inside", Circle2f(Point2f(0, 0), 0.9f), RotateRect2f(Point2f(0, 0), Size2f(4, 2), Radian(1.0f)), true},
      {"crossing the long edge", Circle2f(Point2f(0, 0), 1.1f), RotateRect2f(Point2f(0, 0), Size2f(4, 2), Radian(1.0f)),
       false},
  });
}

TEST(WithinCircleInArea, CircleInPolygonWithHoles) {
  const Polygon2f holed{square_f(0, 0, 20), cw_square_f(10, 10, 2)};
  // The hole spans 10..12. The circle at (9, 11) is 1 from its side x = 10, less than its radius
  // of 2. The last circle meets no edge, being 1 from the hole's sides with radius 0.5, so it
  // takes the test of its centre, which lies in the hole, to reject it.
  check_within<Circle2f, Polygon2f>({
      {"away from the hole", Circle2f(Point2f(4, 4), 2.0f), holed, true},
      {"overlapping the hole", Circle2f(Point2f(9, 11), 2.0f), holed, false},
      {"holding the hole", Circle2f(Point2f(11, 11), 4.0f), holed, false},
      {"inside the hole", Circle2f(Point2f(11, 11), 0.5f), holed, false},
  });
  check_within<Circle2i, Polygon2i>({
      {"away from the hole", Circle2i(Point2i(4, 4), 2.0f), Polygon2i{square_i(0, 0, 20), cw_square_i(10, 10, 2)}, true},
  });
}

// ---- Circle in circle: the first circle's far side against the second radius ----

TEST(WithinCircleInCircle, NotSymmetricAndWithinImpliesCoveredBy) {
  // The far side is the centre distance plus the first radius: 1 + 1 = 2 against 5 is within, and
  // 3 + 2 = 5 against 5 is covered but not within. A centre at 3.000005 overshoots by 0.000005 and
  // falls under the tolerance; 3.0001 overshoots by 0.0001 and does not.
  check_both<Circle2f, Circle2f>({
      {"small in big", Circle2f(Point2f(1, 0), 1.0f), Circle2f(Point2f(0, 0), 5.0f), {true, true}},
      {"big in small", Circle2f(Point2f(0, 0), 5.0f), Circle2f(Point2f(1, 0), 1.0f), {false, false}},
      {"concentric, small in big", Circle2f(Point2f(0, 0), 1.0f), Circle2f(Point2f(0, 0), 2.0f), {true, true}},
      {"concentric, big in small", Circle2f(Point2f(0, 0), 2.0f), Circle2f(Point2f(0, 0), 1.0f), {false, false}},
      {"equal", Circle2f(Point2f(3, 3), 2.0f), Circle2f(Point2f(3, 3), 2.0f), {false, true}},
      {"internally tangent", Circle2f(Point2f(3, 0), 2.0f), Circle2f(Point2f(0, 0), 5.0f), {false, true}},
      {"tangent within the tolerance", Circle2f(Point2f(3.000005f, 0), 2.0f), Circle2f(Point2f(0, 0), 5.0f),
       {false, true}},
      {"sticking out beyond it", Circle2f(Point2f(3.0001f, 0), 2.0f), Circle2f(Point2f(0, 0), 5.0f), {false, false}},
      {"disjoint", Circle2f(Point2f(10, 0), 1.0f), Circle2f(Point2f(0, 0), 5.0f), {false, false}},
  });
  // In the last case the centres are 4,000,000,000 apart, more than a 32-bit int holds, so the
  // difference must not be formed in int.
  check_both<Circle2i, Circle2i>({
      {"small in big", Circle2i(Point2i(1, 0), 1.0f), Circle2i(Point2i(0, 0), 5.0f), {true, true}},
      {"big in small", Circle2i(Point2i(0, 0), 5.0f), Circle2i(Point2i(1, 0), 1.0f), {false, false}},
      {"far apart, large coordinates", Circle2i(Point2i(-2000000000, 0), 1.0f), Circle2i(Point2i(2000000000, 0), 5.0f),
       {false, false}},
  });
}

// ---- Linear and areal geometries (Boost relate) ----

// Lines crossing the closing edge of an open counter-clockwise ring, which Boost 1.74's relate
// reported as inside when it ran on such rings directly.
TEST(WithinRelate, LineCrossingTheClosingEdge) {
  // The closing edge runs from the last vertex (8, 2) back to (10, 8).
  const Ring2f ring{{10, 8}, {4, 7}, {3, 7}, {1, 3}, {6, 3}, {8, 2}};
  const Polygon2f polygon{ring};
  // At x = 9 the closing edge is at y = 5, so this line starts outside at y = 3 and ends inside at
  // y = 6.
  const LineString2f crossing{{9, 3}, {9, 6}};
  const LineString2f inside{{5, 5}, {6, 6}};
  check_both<LineString2f, Ring2f>({
      {"crossing", crossing, ring, {false, false}},
      {"inside", inside, ring, {true, true}},
  });
  // The polygon must answer as its bare ring does. The line from (8, 2) to (9, 5) is the first
  // half of the closing edge; it stays on the boundary and does not reach the interior, so it is
  // covered but not within.
  check_both<LineString2f, Polygon2f>({
      {"crossing", crossing, polygon, {false, false}},
      {"inside", inside, polygon, {true, true}},
      {"along the closing edge", LineString2f{{8, 2}, {9, 5}}, polygon, {false, true}},
  });
  const Ring2i ring_i{{8, 6}, {7, 7}, {1, 10}, {0, 4}, {6, 1}, {6, 3}};
  // The line starts below the edge from (0, 4) to (6, 1) and crosses it at (3, 2.5), so its first
  // part is outside.
  check_both<LineString2i, Ring2i>({
      {"crossing", LineString2i{{2, 0}, {4, 5}}, ring_i, {false, false}},
  });
  check_both<LineString2i, Polygon2i>({
      {"crossing", LineString2i{{2, 0}, {4, 5}}, Polygon2i{ring_i}, {false, false}},
  });
  EXPECT_FALSE(mg::covered_by(crossing, MultiPolygon2f{polygon}));
  EXPECT_TRUE(mg::covered_by(inside, MultiPolygon2f{polygon}));
  // A box edge is such a line too.
  EXPECT_FALSE(mg::within(Rect2f(Point2f(8.5f, 3), 1, 3), polygon));
}

TEST(WithinRelate, LinearAndArealPairs) {
  const Polygon2f holed{square_f(0, 0, 10), cw_square_f(4, 4, 2)};
  check_both<LineString2f, LineString2f>({
      {"part of the other", LineString2f{{1, 0}, {2, 0}}, LineString2f{{0, 0}, {4, 0}}, {true, true}},
      {"leaving it", LineString2f{{1, 0}, {5, 0}}, LineString2f{{0, 0}, {4, 0}}, {false, false}},
  });
  // The hole spans 4..6, so y = 5 passes through it and y = 1 goes past it. The line on x = 0
  // touches nothing but boundary, and within needs some contact with the interior.
  check_both<LineString2f, Polygon2f>({
      {"through the hole", LineString2f{{1, 5}, {9, 5}}, holed, {false, false}},
      {"beside the hole", LineString2f{{1, 1}, {9, 1}}, holed, {true, true}},
      {"along the outer edge", LineString2f{{0, 1}, {0, 9}}, holed, {false, true}},
  });
  // Here the whole area counts, not just the outline: the ring 3..7 encloses the hole 4..6, whose
  // area the polygon lacks, so both answers are false. A box in a similar position in
  // BoxOutlineInPolygon answers true.
  check_both<Ring2i, Polygon2i>({
      {"small ring inside", square_i(1, 1, 2), Polygon2i{square_i(0, 0, 10), cw_square_i(4, 4, 2)}, {true, true}},
      {"ring around the hole", square_i(3, 3, 4), Polygon2i{square_i(0, 0, 10), cw_square_i(4, 4, 2)}, {false, false}},
  });
  // Equal areas share their interior, so within accepts a fully shared boundary, as it does
  // between two boxes.
  check_both<Polygon2f, Ring2f>({
      {"itself", Polygon2f{square_f(0, 0, 4)}, square_f(0, 0, 4), {true, true}},
  });
  const MultiPolygon2f two{Polygon2f{square_f(0, 0, 4)}, Polygon2f{square_f(10, 0, 4)}};
  check_both<MultiPolygon2f, MultiPolygon2f>({
      {"part of it", MultiPolygon2f{Polygon2f{square_f(1, 1, 2)}}, two, {true, true}},
  });
  // The square 11..12 fits the second part, which spans 10..14. The one over x 3..11 reaches into
  // both parts but also covers the gap between them.
  check_both<Ring2f, MultiPolygon2f>({
      {"in the second", square_f(11, 1, 1), two, {true, true}},
      {"between them", square_f(3, 1, 8), two, {false, false}},
  });
  // Both parts must fit: -1..19 holds them, while -1..7 holds the first part, 0..4, but not the
  // second.
  check_within<MultiPolygon2f, Polygon2f>({
      {"both parts inside", two, Polygon2f{square_f(-1, -1, 20)}, true},
      {"one part outside", two, Polygon2f{square_f(-1, -1, 8)}, false},
  });
  check_within<MultiPolygon2f, Ring2f>({
      {"both parts inside", two, square_f(-1, -1, 20), true},
  });
}

TEST(WithinRelate, DegenerateInputs) {
  // The square 0..4 with two vertices doubled, one of them at the end of the list. The zero-length
  // edges must not change the answers.
  const Ring2f repeated{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}};
  // An empty line or ring gives false here, unlike an empty sequence against a box, rotated
  // rectangle or circle, which gives true.
  check_both<LineString2f, Ring2f>({
      {"ring with repeated points", LineString2f{{1, 1}, {3, 3}}, repeated, {true, true}},
      {"line with repeated points", LineString2f{{1, 1}, {1, 1}, {3, 3}}, square_f(0, 0, 4), {true, true}},
      {"line crossing a ring with repeated points", LineString2f{{1, 1}, {5, 3}}, repeated, {false, false}},
      {"empty line", LineString2f{}, square_f(0, 0, 4), {false, false}},
      {"empty ring", LineString2f{{1, 1}, {3, 3}}, Ring2f{}, {false, false}},
  });
  check_both<Point2f, Ring2f>({
      {"on an edge of a ring with repeated points", {4, 2}, repeated, {false, true}},
  });
  // A zero-size box in a polygon behaves like the point it sits on: (2, 2) is inside, so even
  // within is true. Between two boxes, a zero width or height makes within false.
  check_both<Rect2f, Polygon2f>({
      {"zero-size box inside", Rect2f(Point2f(2, 2), 0, 0), Polygon2f{square_f(0, 0, 10)}, {true, true}},
      {"zero-size box outside", Rect2f(Point2f(12, 2), 0, 0), Polygon2f{square_f(0, 0, 10)}, {false, false}},
      {"box in an empty polygon", Rect2f(Point2f(2, 2), 1, 1), Polygon2f{}, {false, false}},
  });
  // The empty polygon is false here but true against a box in SequencesInBoxAndRotatedRectangle,
  // so one rule for empty input does not fit all pairs.
  check_both<Polygon2f, Polygon2f>({
      {"empty polygon", Polygon2f{}, Polygon2f{square_f(0, 0, 10)}, {false, false}},
  });
}

// Taking the address of every declared overload proves that each one is defined.
TEST(WithinOverloads, EveryDeclaredOverloadIsDefined) {
  int within_count = 0;
  int covered_by_count = 0;
// The pointer's type picks the overload with exactly these parameters, so an implicit conversion
// cannot stand in for it. volatile keeps the compiler from dropping the store, so the address is
// really needed and an undefined overload fails at link time. The braces let f be declared afresh
// for each pair.
#define MERIDEX_TEST_WITHIN(A, B)                                 \
  {                                                               \
    bool (*volatile f)(const mg::A&, const mg::B&) = &mg::within; \
    (void)f;                                                      \
    ++within_count;                                               \
  }
#define MERIDEX_TEST_COVERED_BY(A, B)                                 \
  {                                                                   \
    bool (*volatile f)(const mg::A&, const mg::B&) = &mg::covered_by; \
    (void)f;                                                          \
    ++covered_by_count;                                               \
  }
  // The lists expand the macro once per pair, so adding or removing a pair there means changing
  // the totals below.
  MERIDEX_WITHIN_PAIRS(MERIDEX_TEST_WITHIN)
  MERIDEX_COVERED_BY_PAIRS(MERIDEX_TEST_COVERED_BY)
  EXPECT_EQ(within_count, 81);
  // This is 18 fewer than for within, as some pairs, such as a box in a circle, have no
  // covered_by.
  EXPECT_EQ(covered_by_count, 63);
}

}  // namespace
