// distance: one table of cases per rule family.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <boost/geometry/core/exception.hpp>

#include "support/cases.h"
#include "support/geometry_builders.h"

namespace {

// Worked examples pin `mg::distance` to values that can be checked by hand, with 0 for touching,
// overlapping or contained shapes. Rows of two shapes and an expected float go through `check`, or
// through `check_both_orders`, which also swaps the arguments. Empty input follows two
// conventions: against an infinite line the result is the largest float, held in `kFloatMax`,
// while the other pairs tried throw Boost's `empty_input_exception`. The last test computes no
// distance and only takes the addresses of overloads.
constexpr float kFloatMax = std::numeric_limits<float>::max();

// The shape types are fixed per table and cannot be deduced from a braced list, which is why
// callers spell out both template arguments.
template <typename A, typename B>
using Case = PairCase<A, B, float>;

// Checks a against b, and b against a where that overload exists.
template <typename A, typename B>
void check(const std::vector<Case<A, B>>& cases) {
  // EXPECT_FLOAT_EQ allows 4 units in the last place, so a rounded expectation such as 1.7888544
  // can match, while large values get a proportionally wider margin.
  for_each_case(cases, [](const auto& c) { EXPECT_FLOAT_EQ(mg::distance(c.a, c.b), c.expected); });
}
template <typename A, typename B>
void check_both_orders(const std::vector<Case<A, B>>& cases) {
  // The swapped call is compiled unconditionally, so this helper suits only pairs callable in both
  // orders. For two shapes of the same type it still checks symmetry.
  for_each_case(cases, [](const auto& c) {
    EXPECT_FLOAT_EQ(mg::distance(c.a, c.b), c.expected);
    EXPECT_FLOAT_EQ(mg::distance(c.b, c.a), c.expected);
  });
}

// ---- Circles ----

TEST(DistanceCircle, CircleAndCircle) {
  // The expected value is the centre distance less both radii, never below 0: 10 - 3 - 4 = 3,
  // while 5 - 7 is negative and gives 0.
  check_both_orders<Circle2f, Circle2f>({
      {"centres 10 apart, radii 3 and 4", Circle2f(Point2f(0, 0), 3), Circle2f(Point2f(10, 0), 4), 3},
      {"overlapping", Circle2f(Point2f(0, 0), 3), Circle2f(Point2f(5, 0), 4), 0},
      {"nested", Circle2f(Point2f(0, 0), 10), Circle2f(Point2f(1, 0), 1), 0},
  });
  // The second row's difference of 4e9 exceeds the largest int, so subtracting in 32 bits would
  // overflow.
  check_both_orders<Circle2i, Circle2i>({
      {"3-4-5", Circle2i(Point2i(0, 0), 1), Circle2i(Point2i(3, 4), 1), 3},
      {"across the int range", Circle2i(Point2i(-2000000000, 0), 0), Circle2i(Point2i(2000000000, 0), 0), 4e9f},
  });
}

// Each result is the distance from the centre to the other shape less the radius, floored at 0.
// Point (3, 4) gives 5 - 2 = 3, and the circle in the hole gives 2 - 0.5 = 1.5, measured to the
// hole's edge.
TEST(DistanceCircle, CircleAndOtherGeometries) {
  check_both_orders<Circle2f, Point2f>({
      {"point outside", Circle2f(Point2f(0, 0), 2), Point2f(3, 4), 3},
      {"point inside", Circle2f(Point2f(0, 0), 2), Point2f(1, 0), 0},
  });
  check_both_orders<Circle2f, Polygon2f>({
      {"centre inside, radius 0", Circle2f(Point2f(1, 1), 0), Polygon2f{square_f(0, 0, 4)}, 0},
      {"outside", Circle2f(Point2f(10, 2), 1), Polygon2f{square_f(0, 0, 4)}, 5},
      {"in a hole, at the hole's distance less the radius", Circle2f(Point2f(5, 5), 0.5f), holed_square_f(), 1.5f},
  });
  check_both_orders<Circle2i, RotateRect2i>({
      {"outside a rotated rectangle", Circle2i(Point2i(10, 0), 2), RotateRect2i(Point2i(0, 0), Size2i(4, 4)), 6},
  });
  check_both_orders<Circle2i, Rect2i>({
      {"outside a box", Circle2i(Point2i(0, 10), 2), Rect2i(Point2i(-2, -2), 4, 4), 6},
  });
  check_both_orders<Circle2f, LineString2f>({
      {"beside a line", Circle2f(Point2f(2, 3), 1), LineString2f{{0, 0}, {4, 0}}, 2},
  });
  EXPECT_THROW(mg::distance(Circle2f(Point2f(0, 0), 1), Ring2f{}), boost::geometry::empty_input_exception);
}

// ---- The infinite line ----

TEST(DistanceLine, LineAndPointAndSegment) {
  // The normal (3, 4) has length 5, so the distance is |3x + 4y - 10| / 5, which is 2 at the
  // origin. For segments the signs at the ends matter: (0, 0) gives -10 and (4, 4) gives 18, so
  // the segment crosses and the answer is 0. With equal signs the nearer end decides, here 2
  // against 7.
  const Line2f line(3, 4, -10);  // 3x + 4y = 10
  check_both_orders<Line2f, Point2f>({
      {"origin", line, Point2f(0, 0), 2},
      {"on the line", line, Point2f(2, 1), 0},
  });
  check_both_orders<Line2f, Segment2f>({
      {"ends on opposite sides", line, Segment2f(Point2f(0, 0), Point2f(4, 4)), 0},
      {"one end on the line", line, Segment2f(Point2f(2, 1), Point2f(10, 10)), 0},
      {"both on one side: the nearer end", line, Segment2f(Point2f(0, 0), Point2f(-3, -4)), 2},
  });
}

// An infinite line cannot lie inside a bounded shape, so the vertices decide: a zero or a change
// of sign means contact, otherwise the nearest vertex counts. Scale must cancel out: (0, -2, 2) is
// y = 1, which lies 2 below a square starting at y = 3.
TEST(DistanceLine, LineAndPointSequences) {
  const Line2f x_axis(0, 1, 0);
  check_both_orders<Line2f, Polygon2f>({
      {"through a vertex", Line2f(1, 1, 0), Polygon2f{square_f(0, 0, 4)}, 0},
      {"between two vertices", x_axis, Polygon2f{square_f(0, -1, 4)}, 0},
      {"parallel to a side", x_axis, Polygon2f{square_f(0, 2, 4)}, 2},
      {"empty", x_axis, Polygon2f{}, kFloatMax},
  });
  check_both_orders<Line2f, LineString2f>({
      {"nearest vertex", Line2f(1, 0, 0), LineString2f{{3, 0}, {5, 1}, {4, 9}}, 3},
      {"empty", x_axis, LineString2f{}, kFloatMax},
  });
  check_both_orders<Line2f, Ring2f>({
      {"empty", x_axis, Ring2f{}, kFloatMax},
      {"scaled coefficients", Line2f(0, -2, 2), square_f(0, 3, 1), 2},
  });
  check_both_orders<Line2f, Rect2f>({
      {"below the box", x_axis, Rect2f(Point2f(0, 1), 2, 2), 1},
      {"through the box", Line2f(1, 0, -1), Rect2f(Point2f(0, 1), 2, 2), 0},
  });
  check_both_orders<Line2f, RotateRect2f>({
      {"beside a diamond", Line2f(1, 0, -5), RotateRect2f(Point2f(0, 0), Size2f(2, 2), Radian(mg::kPi / 4)),
       5.0f - 1.4142135f},
  });
}

// Sides are judged per polygon. The line y = 3 has one square below it and the other above, so
// pooling all vertices would look like a crossing and give 0 instead of 1.
TEST(DistanceLine, LineAndMultiPolygonTakesEachPolygonsOwnSide) {
  const MultiPolygon2f two{Polygon2f{square_f(0, 0, 2)}, Polygon2f{square_f(0, 5, 2)}};
  check_both_orders<Line2f, MultiPolygon2f>({
      {"between the polygons, nearer the first", Line2f(0, 1, -3), two, 1},
      {"crossing the second", Line2f(0, 1, -6), two, 0},
      {"below both", Line2f(0, 1, 1), two, 1},
      {"empty", Line2f(0, 1, 1), MultiPolygon2f{}, kFloatMax},
  });
}

// Both lines must be brought to unit normals and the same direction before their constants are
// compared. (0, 2, -6) becomes y = 3, and the negated copy of (1, 2, 3) would otherwise seem to
// lie at a distance from itself.
TEST(DistanceLine, LineAndLineAfterNormalising) {
  check<Line2f, Line2f>({
      {"crossing", Line2f(1, 0, 0), Line2f(0, 1, 0), 0},
      {"parallel, same scale", Line2f(0, 1, 0), Line2f(0, 1, -3), 3},
      {"parallel, different scale", Line2f(0, 1, 0), Line2f(0, 2, -6), 3},
      {"the same line negated", Line2f(1, 2, 3), Line2f(-1, -2, -3), 0},
      {"the same line scaled", Line2f(1, 2, 3), Line2f(-2, -4, -6), 0},
      {"from two points, opposite directions", Line2f(Point2f(0, 0), Point2f(2, 1)), Line2f(Point2f(2, 3), Point2f(0, 2)),
       1.7888544f},  // 4 / sqrt(5)
  });
}

// ---- Boost pairs ----

TEST(DistanceBoost, AreasAndHoles) {
  // The hole's boundary still belongs to the area, hence 0 at (3, 5), while (5, 4) is 1 from the
  // hole's edge. From (13, 14) the nearest point is the corner (10, 10), a 3-4-5 triangle.
  const Polygon2f holed = holed_square_f();
  check_both_orders<Point2f, Polygon2f>({
      {"inside the area", Point2f(1, 1), holed, 0},
      {"strictly inside the hole", Point2f(5, 4), holed, 1},
      {"on the hole's boundary", Point2f(3, 5), holed, 0},
      {"outside", Point2f(13, 14), holed, 5},
  });
  check_both_orders<Point2f, Ring2f>({
      {"inside", Point2f(1, 1), square_f(0, 0, 4), 0},
      {"outside, nearest the closing edge", Point2f(-2, 1), square_f(0, 0, 4), 2},
  });
  check_both_orders<Point2i, Rect2i>({
      {"inside", Point2i(1, 1), Rect2i(Point2i(0, 0), 4, 4), 0},
      {"outside", Point2i(7, 8), Rect2i(Point2i(0, 0), 4, 4), 5},
  });
  check_both_orders<Point2f, RotateRect2f>({
      {"inside", Point2f(0.5f, 0.5f), RotateRect2f(Point2f(0, 0), Size2f(2, 2), Radian(0.5f)), 0},
      {"outside", Point2f(4, 0), RotateRect2f(Point2f(0, 0), Size2f(2, 2)), 3},
  });
  check_both_orders<Rect2f, Rect2f>({
      {"3-4-5 apart", Rect2f(Point2f(0, 0), 1, 1), Rect2f(Point2f(4, 5), 1, 1), 5},
  });
  check_both_orders<Segment2i, MultiPolygon2i>({
      {"beside the second", Segment2i(Point2i(20, 0), Point2i(20, 5)),
       MultiPolygon2i{Polygon2i{square_i(0, 0, 2)}, Polygon2i{square_i(10, 0, 2)}}, 8},
  });
  check_both_orders<Segment2f, Segment2f>({
      {"crossing", Segment2f(Point2f(0, 0), Point2f(2, 2)), Segment2f(Point2f(0, 2), Point2f(2, 0)), 0},
      {"parallel", Segment2f(Point2f(0, 0), Point2f(2, 0)), Segment2f(Point2f(0, 3), Point2f(2, 3)), 3},
  });
  check_both_orders<LineString2i, Polygon2i>({
      {"crossing", LineString2i{{-1, 1}, {5, 1}}, Polygon2i{square_i(0, 0, 4)}, 0},
      {"beside", LineString2i{{6, 0}, {6, 4}}, Polygon2i{square_i(0, 0, 4)}, 2},
  });
  EXPECT_FLOAT_EQ(mg::distance(Point2f(0, 0), Point2f(3, 4)), 5);
  EXPECT_FLOAT_EQ(mg::distance(MultiPolygon2f{Polygon2f{square_f(0, 0, 1)}}, Point2f(4, 5)), 5);
}

// Integer geometries at opposite ends of the int range, and nested or crossing ones spanning it:
// differences and products beyond 32 bits.
TEST(DistanceBoost, IntegerGeometriesNearTheIntLimits) {
  // The margin of 10 keeps small offsets such as `kLo + 5` within int. `double{kHi}` widens before
  // subtracting, because the true difference, 4294967270, does not fit in an int.
  constexpr int kLo = std::numeric_limits<int>::min() + 10, kHi = std::numeric_limits<int>::max() - 10;
  const float apart = static_cast<float>(std::hypot(double{kHi} - (kLo + 5.0), double{kHi} - (kLo + 5.0)));
  const Rect2i low_box(Point2i(kLo, kLo), 5, 5), high_box(Point2i(kHi - 5, kHi - 5), 5, 5);
  check_both_orders<Point2i, Rect2i>({
      {"far corner", Point2i(kHi, kHi), low_box, apart},
      {"inside", Point2i(kHi - 2, kHi - 2), high_box, 0},
  });
  check_both_orders<Rect2i, Rect2i>({{"opposite corners", low_box, high_box,
                                      static_cast<float>(std::hypot(double{kHi} - 5 - (kLo + 5.0), double{kHi} - 5 - (kLo + 5.0)))}});
  // The inner triangle touches no edge of `whole`, so only a containment check yields 0. Products
  // of these side lengths reach about 1.8e19, beyond signed 64-bit as well.
  const Ring2i whole{{kLo, kLo}, {kHi, kLo}, {kHi, kHi}, {kLo, kHi}};
  const Ring2i inner{{kLo + 1000, kLo + 1000}, {kHi - 1000, kLo + 1000}, {kHi - 1000, kHi - 1000}};
  check_both_orders<Ring2i, Ring2i>({{"nested", inner, whole, 0}});
  check_both_orders<LineString2i, Polygon2i>({
      {"inside", LineString2i{{0, 0}, {5, 5}}, Polygon2i{whole}, 0},
  });
  // The diagonals cross at (-0.5, -0.5), which is not an integer point, and the distance must
  // still be exactly 0.
  const LineString2i rising{{kLo, kLo}, {kHi, kHi}}, falling{{kLo, kHi}, {kHi, kLo}};
  check_both_orders<LineString2i, LineString2i>({{"crossing", rising, falling, 0}});
  check_both_orders<Segment2i, LineString2i>({{"crossing", Segment2i(Point2i(kLo, kLo), Point2i(kHi, kHi)), falling, 0}});
}

// A box whose far corner lies beyond the int range spans [x, x + w] by [y, y + h] all the same:
// its 32-bit corner would wrap around to the other end of the range.
TEST(DistanceBoost, BoxWhoseFarCornerPassesTheIntRange) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const Rect2i top(Point2i(kMin, kMax), 53, 42);  // x from -2^31 to -2^31 + 53, y from 2^31 - 1 up
  // In 32 bits the far x would wrap to -2147483559. The point at `kMin + 100` lies just past that
  // value, so a box built from the wrapped corner could contain it and give 0 instead of about
  // 4.29e9.
  const Rect2i right(Point2i(kMax - 10, 0), 100, 4);  // x from 2^31 - 11 to 2^31 + 89
  // Callers widen to double before subtracting, and the sign of a difference does not matter
  // because hypot squares it.
  const auto hypot = [](double dx, double dy) { return static_cast<float>(std::hypot(dx, dy)); };
  check_both_orders<Point2i, Rect2i>({
      {"above the range", Point2i(0, 50), top, hypot(double{kMin} + 53, double{kMax} - 50)},
      {"inside, beyond the range's end", Point2i(kMax, 2), right, 0},
      {"beyond the wrapped corner", Point2i(kMin + 100, 2), right, hypot(double{kMax} - 10 - (kMin + 100.0), 0)},
  });
  check_both_orders<Rect2i, Rect2i>({
      {"two boxes past the range", top, right, hypot(double{kMax} - 10 - (kMin + 53.0), double{kMax} - 4)},
  });
  check_both_orders<Circle2i, Rect2i>({
      {"centre inside the part beyond the range", Circle2i(Point2i(kMax, 1), 3), right, 0},
  });
  check_both_orders<Segment2i, Rect2i>({
      {"crossing the part beyond the range", Segment2i(Point2i(kMax, -5), Point2i(kMax, 50)), right, 0},
  });
}

// One empty argument is enough to throw, whether it comes first or second.
TEST(DistanceBoost, EmptyInputThrows) {
  EXPECT_THROW(mg::distance(Point2f(0, 0), LineString2f{}), boost::geometry::empty_input_exception);
  EXPECT_THROW(mg::distance(Point2f(0, 0), Polygon2f{}), boost::geometry::empty_input_exception);
  EXPECT_THROW(mg::distance(MultiPolygon2f{}, Segment2f()), boost::geometry::empty_input_exception);
}

// Taking the address of every declared overload proves that each one is defined.
TEST(DistanceOverloads, EveryDeclaredOverloadIsDefined) {
  int count = 0;
// Initialising a pointer of this exact type selects the overload without implicit conversions, so
// a different signature fails to compile. The volatile pointer keeps the reference alive, so a
// missing definition shows up as a link error rather than a failed expectation.
#define MERIDEX_TEST_DISTANCE(A, B)                                   \
  {                                                                   \
    float (*volatile f)(const mg::A&, const mg::B&) = &mg::distance; \
    (void)f;                                                          \
    ++count;                                                          \
  }
  // The list macro applies the block above to each pair. The fixed total catches pairs that drop
  // out of the list, and must be updated whenever pairs are added.
  MERIDEX_DISTANCE_PAIRS(MERIDEX_TEST_DISTANCE)
  EXPECT_EQ(count, 152);
}

}  // namespace
