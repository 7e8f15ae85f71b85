/*
 * Checks the intersection, union, difference and symmetric difference functions on small shapes
 * whose results can be worked out by hand. Line cases compare the points found and their order,
 * while areal cases compare total area and polygon count. Many outputs start out filled, because
 * the functions differ in whether they append to or replace what is there, and because a call that
 * throws has to leave the output as it was. The rest covers aliasing between input and output, the
 * limits of the 32-bit range, and random degenerate rings.
 */
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <boost/geometry/core/exception.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include "support/geometry_builders.h"

namespace {

// Compares in order, so a case also fixes which intersection point comes first. The size check has
// to come before the loop, since it returns from this helper on a mismatch and so keeps actual[i]
// in range.
void expect_points(const MultiPoint2f& actual, const std::vector<Point2f>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << "point " << i;
  }
}

}  // namespace

// ---- lines with circles, ellipses and lines ----

TEST(LineIntersection, CircleAndLineTable) {
  struct Case {
    const char* name;
    Line2f line;
    std::vector<Point2f> expected;
  };
  const Circle2f unit(Point2f(0, 0), 1.0f);
  // The order follows the line's direction (b, -a). For y = 0 written as (0, 1, 0) the direction
  // is (1, 0), so (1, 0) is listed first; negating the coefficients swaps the pair. A tangent
  // yields one point, not the same point twice.
  const std::vector<Case> cases = {
      {"secant: first point along (b, -a)", Line2f(0, 1, 0), {{1, 0}, {-1, 0}}},
      {"secant reversed direction", Line2f(0, -1, 0), {{-1, 0}, {1, 0}}},
      {"tangent", Line2f(0, 1, -1), {{0, 1}}},
      {"miss", Line2f(0, 1, -2), {}},
      {"no direction (a = b = 0)", Line2f(0, 0, 1), {}},
      {"vertical secant", Line2f(1, 0, 0), {{0, -1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiPoint2f circle_first, line_first;
    // Both argument orders must give the same points in the same sequence.
    mg::intersection(unit, c.line, circle_first);
    mg::intersection(c.line, unit, line_first);
    expect_points(circle_first, c.expected);
    expect_points(line_first, c.expected);
  }
}

TEST(LineIntersection, CircleAppendsToFormerPoints) {
  // The point (9, 9) lies off both shapes, so finding it in front proves that the result was
  // appended.
  MultiPoint2f out{{9, 9}};
  mg::intersection(Circle2f(Point2f(0, 0), 1.0f), Line2f(0, 1, -1), out);
  expect_points(out, {{9, 9}, {0, 1}});
}

TEST(LineIntersection, EllipseAndLineTable) {
  struct Case {
    const char* name;
    Ellipse2f ellipse;
    Line2f line;
    std::vector<Point2f> expected;
  };
  // The size holds semi-axes: this ellipse reaches x = 2 and x = -2, y = 1 and y = -1.
  const Ellipse2f flat(Point2f(0, 0), Size2f(2, 1), Radian(0));
  // The order differs from that of the circle: the line (1, 0, 0) gives the upper point (0, 1)
  // first here, while the circle gives (0, -1) first.
  const std::vector<Case> cases = {
      {"single candidate k = 0", flat, Line2f(1, 0, 0), {{0, 1}, {0, -1}}},
      {"line through the vertices", flat, Line2f(0, 1, 0), {{2, 0}, {-2, 0}}},
      {"tangent at the top", flat, Line2f(0, 1, -1), {{0, 1}}},
      {"miss", flat, Line2f(0, 1, -3), {}},
      {"shifted centre", Ellipse2f(Point2f(5, 5), Size2f(2, 1), Radian(0)), Line2f(1, 0, -5), {{5, 6}, {5, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiPoint2f ellipse_first, line_first;
    mg::intersection(c.ellipse, c.line, ellipse_first);
    mg::intersection(c.line, c.ellipse, line_first);
    expect_points(ellipse_first, c.expected);
    expect_points(line_first, c.expected);
  }
}

TEST(LineIntersection, TwoLines) {
  // The output is a single point rather than a container, so a hit overwrites the starting value
  // (7, 7).
  Point2f out(7, 7);
  mg::intersection(Line2f(1, 0, -2), Line2f(0, 1, -3), out);
  EXPECT_FLOAT_EQ(out.x, 2);
  EXPECT_FLOAT_EQ(out.y, 3);

  // Parallel lines have no single crossing and nothing is reported; a caller can notice this just
  // by the output keeping its old value.
  Point2f untouched(7, 7);
  mg::intersection(Line2f(0, 1, -1), Line2f(0, 2, -5), untouched);  // parallel
  EXPECT_EQ(untouched.x, 7);
  EXPECT_EQ(untouched.y, 7);
}

TEST(LineIntersection, Constructions) {
  // The foot of the perpendicular from the third point onto the line through the first two: (1, 5)
  // drops to (1, 0).
  const Point2f foot = mg::detail::vertical_point(Point2f(0, 0), Point2f(2, 0), Point2f(1, 5));
  EXPECT_FLOAT_EQ(foot.x, 1);
  EXPECT_FLOAT_EQ(foot.y, 0);
  // Half of the chord that the line cuts from the circle, pointing from the first point to the
  // second. The centre is 3 away from the line and the radius is 5, so the length is sqrt(25 - 9)
  // = 4.
  const mg::Vector2f half = mg::detail::base_vector(Point2f(-3, 0), Point2f(-2, 0), Circle2f(Point2f(0, 3), 5));
  EXPECT_FLOAT_EQ(half.x, 4);
  EXPECT_FLOAT_EQ(half.y, 0);
  // The line y = 9 misses the unit circle, where 1 - 81 leaves no real half chord. The result is
  // NaN, not an exception, so callers have to test for it.
  EXPECT_TRUE(std::isnan(mg::detail::base_vector(Point2f(0, 9), Point2f(1, 9), Circle2f(Point2f(0, 0), 1)).x));
  // Two equal points define no line, and the result is not finite.
  EXPECT_FALSE(std::isfinite(mg::detail::vertical_point(Point2f(1, 1), Point2f(1, 1), Point2f(0, 0)).x));
}

// ---- areal overlays ----

TEST(ArealOverlay, AreasOfTheFourOperations) {
  // The squares cover 0 to 2 and 1 to 3 on both axes and share one unit square. That gives 1 for
  // the intersection, 4 + 4 - 1 = 7 for the union, 3 for the difference and 3 + 3 = 6 for the
  // symmetric difference.
  const Ring2f a = square_f(0, 0, 2);
  const Ring2f b = square_f(1, 1, 2);
  // Area 16 - 1 = 15. Cutting it to the 3 by 3 square keeps the whole hole, 9 - 1 = 8; removing
  // the square at (3, 3) takes one unit, 15 - 1 = 14.
  const Polygon2f with_hole{square_f(0, 0, 4), cw_square_f(1, 1, 1)};
  struct Case {
    const char* name;
    MultiPolygon2f result;
    float area;
    std::size_t polygons;
  };
  // Runs one operation on a fresh output. The calls happen while the table is being built, so the
  // loop below just inspects stored results.
  auto run = [](auto op) {
    MultiPolygon2f out;
    op(out);
    return out;
  };
  const std::vector<Case> cases = {
      {"intersection overlapping", run([&](MultiPolygon2f& o) { mg::intersection(a, b, o); }), 1, 1},
      {"union overlapping", run([&](MultiPolygon2f& o) { mg::union_areal(a, b, o); }), 7, 1},
      {"difference overlapping", run([&](MultiPolygon2f& o) { mg::difference(a, b, o); }), 3, 1},
      {"sym_difference overlapping", run([&](MultiPolygon2f& o) { mg::sym_difference(a, b, o); }), 6, 2},
      {"intersection with a hole", run([&](MultiPolygon2f& o) { mg::intersection(with_hole, square_f(0, 0, 3), o); }), 8, 1},
      {"difference keeps the hole", run([&](MultiPolygon2f& o) { mg::difference(with_hole, square_f(3, 3, 2), o); }), 14, 1},
      {"touching squares", run([&](MultiPolygon2f& o) { mg::intersection(a, square_f(2, 0, 2), o); }), 0, 0},
      {"disjoint intersection", run([&](MultiPolygon2f& o) { mg::intersection(a, square_f(5, 5, 1), o); }), 0, 0},
      {"disjoint union", run([&](MultiPolygon2f& o) { mg::union_areal(a, square_f(5, 5, 1), o); }), 5, 2},
      {"empty operand", run([&](MultiPolygon2f& o) { mg::intersection(a, Ring2f(), o); }), 0, 0},
      {"empty union operand", run([&](MultiPolygon2f& o) { mg::union_areal(Ring2f(), a, o); }), 4, 1},
      {"rect minus itself", run([&](MultiPolygon2f& o) { mg::difference(Rect2f(Point2f(0, 0), Size2f(2, 2)), Rect2f(Point2f(0, 0), Size2f(2, 2)), o); }), 0, 0},
      {"rect minus rect", run([&](MultiPolygon2f& o) { mg::difference(Rect2f(Point2f(0, 0), Size2f(2, 2)), Rect2f(Point2f(1, 0), Size2f(2, 2)), o); }), 2, 1},
      {"polygon minus covering rect", run([&](MultiPolygon2f& o) { mg::difference(Polygon2f{a}, Rect2f(Point2f(-1, -1), Size2f(5, 5)), o); }), 0, 0},
      {"rect minus ring", run([&](MultiPolygon2f& o) { mg::difference(Rect2f(Point2f(0, 0), Size2f(2, 2)), b, o); }), 3, 1},
      {"rotated rectangle as its ring", run([&](MultiPolygon2f& o) { mg::intersection(RotateRect2f(Point2f(1, 1), Size2f(2, 2), Radian(0)), a, o); }), 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count catches what the area can't: squares that touch along x = 2 must yield no polygon
    // at all, not one of zero area.
    EXPECT_EQ(c.result.size(), c.polygons);
    EXPECT_NEAR(mg::area(c.result), c.area, 1e-4f);
  }
}

TEST(ArealOverlay, OutputIsAppendedTo) {
  const Polygon2f a{square_f(0, 0, 2)};
  const Polygon2f b{square_f(1, 1, 2)};
  MultiPolygon2f out;
  mg::intersection(a, b, out);
  // The second call adds an equal polygon beside the first. Nothing is merged with the former
  // content, so the areas sum to 1 + 1 = 2.
  mg::intersection(a, b, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(mg::area(out), 2, 1e-5f);

  MultiPolygon2f united{Polygon2f{square_f(10, 10, 1)}};
  mg::union_areal(a, b, united);
  ASSERT_EQ(united.size(), 2u);
  EXPECT_NEAR(mg::area(united[0]), 1, 1e-5f);  // the former polygon stays in front

  const MultiPolygon2f returned = mg::return_union_areal(Ring2f(square_f(0, 0, 1)), Ring2f(square_f(5, 0, 1)));
  EXPECT_EQ(returned.size(), 2u);
  EXPECT_NEAR(mg::area(mg::return_sym_difference(a, b)), 6, 1e-5f);
}

TEST(ArealOverlay, OutputMayBeAnInput) {
  MultiPolygon2f mp{Polygon2f{square_f(0, 0, 2)}};
  // The output is also the first operand. The input square of area 4 stays in front and the
  // overlap of area 1 follows it.
  mg::intersection(mp, Polygon2f{square_f(1, 1, 2)}, mp);
  ASSERT_EQ(mp.size(), 2u);
  EXPECT_NEAR(mg::area(mp[0]), 4, 1e-5f);
  EXPECT_NEAR(mg::area(mp[1]), 1, 1e-5f);

  MultiPolygon2f both{Polygon2f{square_f(0, 0, 1)}};
  // All three arguments are one object. The union of the unit square with itself has area 1 and is
  // appended to the original, so two coinciding polygons add up to 2.
  mg::union_areal(both, both, both);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NEAR(mg::area(both), 2, 1e-5f);

  // An input that lives inside the output (a reallocation must not pull it away).
  MultiPolygon2f holder{Polygon2f{square_f(0, 0, 2)}};
  // Asks for a capacity equal to the size, so that appending has to move the storage holding
  // holder[0], the very operand being read.
  holder.shrink_to_fit();
  mg::difference(holder[0], Ring2f(square_f(1, 0, 2)), holder);
  ASSERT_EQ(holder.size(), 2u);
  EXPECT_NEAR(mg::area(holder[1]), 2, 1e-5f);
}

TEST(ArealOverlay, IntegerFormsComputeInIntegers) {
  MultiPolygon2i out;
  // The squares cover 0 to 4 and 2 to 6, so they share 2 by 2 = 4 and their union is 16 + 16 - 4 =
  // 28.
  mg::intersection(square_i(0, 0, 4), square_i(2, 2, 4), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(mg::area(out), 4);
  EXPECT_FLOAT_EQ(mg::area(mg::return_union_areal(Polygon2i{square_i(0, 0, 4)}, square_i(2, 2, 4))), 28);
  MultiPolygon2i diff;
  mg::difference(Rect2i(Point2i(0, 0), Size2i(4, 4)), Rect2i(Point2i(2, 0), Size2i(4, 4)), diff);
  EXPECT_FLOAT_EQ(mg::area(diff), 8);
}

TEST(ArealOverlay, IntegerMultiPolygonsReplaceTheOutputAndRoundHalvesUp) {
  // The triangle's edge y = x/2 - 2 leaves the square at (3, -0.5), which rounds to (3, 0).
  const MultiPolygon2i square_mp{Polygon2i{Ring2i{{0, -3}, {3, -3}, {3, 0}, {0, 0}}}};
  const MultiPolygon2i triangle{Polygon2i{Ring2i{{0, -2}, {4, 0}, {0, 0}}}};
  // Two far-off squares fill the output first. One polygon remaining afterwards shows that this
  // overload replaces the content, where the overloads above append.
  MultiPolygon2i out{Polygon2i{square_i(50, 50, 1)}, Polygon2i{square_i(60, 60, 1)}};
  mg::intersection(square_mp, triangle, out);

  MultiPolygon2f exact;
  mg::intersection(MultiPolygon2f(square_mp), MultiPolygon2f(triangle), exact);
  // The reference is the same overlay done in float and rounded afterwards, so the integer
  // overload has to agree with it vertex by vertex.
  const MultiPolygon2i expected = mg::convert_to_int(exact, mg::kRoundToNearestInt);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].outer.size(), expected[0].outer.size());
  bool saw_rounded_vertex = false;
  for (std::size_t i = 0; i < expected[0].outer.size(); ++i) {
    EXPECT_EQ(out[0].outer[i], expected[0].outer[i]);
    // Rounding -0.5 away from zero would give (3, -1).
    EXPECT_FALSE(out[0].outer[i] == Point2i(3, -1));
    saw_rounded_vertex = saw_rounded_vertex || out[0].outer[i] == Point2i(3, 0);
  }
  EXPECT_TRUE(saw_rounded_vertex);
}

// ---- errors: Boost's exceptions reach the caller, the output stays as it was ----

TEST(ArealOverlay, NonFiniteFloatInputIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One polygon is placed in the output and copied, so the checks at the end can tell whether a
  // throwing call changed anything.
  MultiPolygon2f out{Polygon2f{square_f(0, 0, 1)}};
  const MultiPolygon2f before = out;
  Ring2f bad = square_f(0, 0, 2);
  bad[1].x = nan;
  EXPECT_THROW(mg::intersection(bad, square_f(1, 1, 2), out), boost::geometry::exception);
  bad[1].x = inf;
  // The bad ring is now the second operand, so both positions are covered.
  EXPECT_THROW(mg::union_areal(Polygon2f{square_f(1, 1, 2)}, bad, out), boost::geometry::exception);
  EXPECT_THROW(mg::return_sym_difference(bad, bad), boost::geometry::exception);
  EXPECT_THROW(mg::difference(Rect2f(Point2f(0, 0), Size2f(nan, 1)), bad, out), boost::geometry::exception);
  // Finite but beyond Boost's rescaling grid: its numeric conversion refuses.
  const Ring2f huge = square_f(-1e30f, -1e30f, 2e30f);
  EXPECT_THROW(mg::intersection(huge, square_f(0, 0, 1), out), boost::numeric::bad_numeric_cast);
  ASSERT_EQ(out.size(), before.size());
  EXPECT_EQ(out[0].outer, before[0].outer);
}

// Integer inputs run widened to double: coordinates anywhere in the 32-bit range are answered
// (they were refused beyond +-2^30 when Boost computed in int). A box whose maximum corner wraps
// past the range is still refused.
TEST(ArealOverlay, IntegerCoordinatesAcrossTheWholeRange) {
  MultiPolygon2i out;
  // The legs are 2000000000 long, so their product, 4e18, is far outside 32 bits. The small square
  // lies wholly inside the triangle and comes back whole, 5 by 5 = 25.
  const Ring2i huge{{0, 0}, {2000000000, 0}, {0, 2000000000}};
  mg::intersection(huge, square_i(0, 0, 5), out);
  EXPECT_FLOAT_EQ(mg::area(out), 25);
  const MultiPolygon2i both = mg::return_union_areal(Polygon2i{square_i(-2000000000, 0, 5)}, huge);
  // The count is what shows the small square: near 2e18 neighbouring floats are more than 1e11
  // apart, so the 25 vanishes in the area check.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_FLOAT_EQ(mg::area(both), 2e18f + 25);
  out.clear();
  // The right edge would lie at x = 4000000000, above the largest int, 2147483647. The call throws
  // instead of working with a wrapped corner.
  EXPECT_THROW(mg::difference(Rect2i(Point2i(0, 0), Size2i(4000000000u, 1)), square_i(0, 0, 5), out),
               boost::numeric::positive_overflow);
  EXPECT_TRUE(out.empty());

  const int m = INT_MAX;
  // The sides are 2 * INT_MAX long, so even the difference of two coordinates needs more than 32
  // bits.
  const Ring2i widest{{-m, -m}, {m, -m}, {m, m}, {-m, m}};
  mg::intersection(widest, square_i(0, 0, 5), out);
  EXPECT_FLOAT_EQ(mg::area(out), 25);
  out.clear();
  // The triangle reaches one unit past the widest square; its clipped tip rounds onto the edge.
  mg::intersection(Ring2i{{INT_MIN, 0}, {0, 0}, {0, 1}}, widest, out);
  // The cut at x = -INT_MAX leaves a sliver about 1 / 2^31 high, which rounds to zero. What
  // remains is a triangle with base INT_MAX and height 1.
  EXPECT_FLOAT_EQ(mg::area(out), static_cast<float>(m) / 2.0f);
}

// Self-intersecting, spiky and degenerate rings: Boost either answers or throws its own
// exception; nothing crashes, and a throw leaves the output unchanged.
TEST(ArealOverlay, InvalidInputNeverCrashes) {
  // The fixed seed makes a failing round repeat when the test is run again with the same standard
  // library.
  std::mt19937 rng(20261216);
  // The narrow range makes coinciding points, overlapping edges and spikes frequent, and a count
  // from 0 to 7 adds empty rings and rings too short to enclose an area.
  std::uniform_int_distribution<int> coord(-6, 6);
  std::uniform_int_distribution<int> count(0, 7);
  auto random_ring = [&] {
    Ring2f r;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) r.push_back(Point2f{static_cast<float>(coord(rng)), static_cast<float>(coord(rng))});
    return r;
  };
  int thrown = 0;
  for (int i = 0; i < 3000; ++i) {
    // Elements of a braced list are evaluated from left to right, so the outer ring always takes
    // its random numbers before the inner one.
    const Polygon2f a{random_ring(), random_ring()};
    const Ring2f b = random_ring();
    // The square at (100, 100) is out of reach of the random coordinates and serves as a marker
    // for the state before the call.
    MultiPolygon2f out{Polygon2f{square_f(100, 100, 1)}};
    // Catches just Boost.Geometry's exception type; another type would escape and fail the test.
    try {
      switch (i % 4) {
        case 0: mg::intersection(a, b, out); break;
        case 1: mg::union_areal(a, b, out); break;
        case 2: mg::difference(a, b, out); break;
        default: mg::sym_difference(a, b, out); break;
      }
      // After a normal return the marker must still be there, whether or not the overlay added
      // polygons.
      ASSERT_GE(out.size(), 1u);
    } catch (const boost::geometry::exception&) {
      ++thrown;
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].outer, square_f(100, 100, 1));
    }
  }
  // The number of throws is written to the test report and is not checked.
  RecordProperty("thrown", thrown);
}

// ---- line strings and points ----

TEST(LinearIntersection, CrossingAndTouchingPoints) {
  MultiPoint2f out;
  // The line y = 1 enters the square at (0, 1) and leaves it at (2, 1). Just the number of points
  // is checked, not their order.
  mg::intersection(LineString2f{{-1, 1}, {3, 1}}, square_f(0, 0, 2), out);
  ASSERT_EQ(out.size(), 2u);
  MultiPoint2f crossing;
  mg::intersection(LineString2f{{0, 0}, {2, 2}}, LineString2f{{0, 2}, {2, 0}}, crossing);
  expect_points(crossing, {{1, 1}});
  MultiPoint2i none;
  mg::intersection(LineString2i{{10, 10}, {20, 10}}, square_i(0, 0, 2), none);
  EXPECT_TRUE(none.empty());
  MultiPoint2i swapped;
  mg::intersection(square_i(0, 0, 2), LineString2i{{1, -1}, {1, 3}}, swapped);
  EXPECT_EQ(swapped.size(), 2u);
}

TEST(PointIntersection, ContainmentTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Rect2f box(Point2f(0, 0), Size2f(2, 2));
  const Polygon2f holed{square_f(0, 0, 4), cw_square_f(1, 1, 1)};
  struct Case {
    const char* name;
    bool appended;
    MultiPoint2f out;
  };
  auto run = [](auto op) {
    MultiPoint2f out;
    op(out);
    return out;
  };
  // Borders count as inside, for holes too: a point on a hole's edge is kept and one within the
  // hole is not. A ring of two points and a line string of one point contain nothing, not even
  // their own vertices. Comparisons with NaN are false, so such a point lies in no box.
  const std::vector<Case> cases = {
      {"on the box edge", true, run([&](MultiPoint2f& o) { mg::intersection(Point2f(2, 1), box, o); })},
      {"just outside the box", false, run([&](MultiPoint2f& o) { mg::intersection(Point2f(2.001f, 1), box, o); })},
      {"NaN and a box", false, run([&](MultiPoint2f& o) { mg::intersection(Point2f(nan, 1), box, o); })},
      {"in a hole", false, run([&](MultiPoint2f& o) { mg::intersection(Point2f(1.5f, 1.5f), holed, o); })},
      {"on a hole's edge", true, run([&](MultiPoint2f& o) { mg::intersection(holed, Point2f(1, 1.5f), o); })},
      {"inside a ring", true, run([&](MultiPoint2f& o) { mg::intersection(square_f(0, 0, 2), Point2f(1, 1), o); })},
      {"ring of two points", false, run([&](MultiPoint2f& o) { mg::intersection(Point2f(0, 0), Ring2f{{0, 0}, {1, 0}}, o); })},
      {"one-point line string", false, run([&](MultiPoint2f& o) { mg::intersection(LineString2f{{1, 1}}, Point2f(1, 1), o); })},
      {"on a line string", true, run([&](MultiPoint2f& o) { mg::intersection(LineString2f{{0, 0}, {2, 2}}, Point2f(1, 1), o); })},
      {"rotated rectangle", true, run([&](MultiPoint2f& o) { mg::intersection(Point2f(0, 0.9f), RotateRect2f(Point2f(0, 0), Size2f(2, 2), Radian(0.785398f)), o); })},
      {"equal within Boost's tolerance", true, run([&](MultiPoint2f& o) { mg::intersection(Point2f(1, 2), Point2f(1.0000001f, 2), o); })},
      {"distinct points", false, run([&](MultiPoint2f& o) { mg::intersection(Point2f(1, 2), Point2f(1.001f, 2), o); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.out.size(), c.appended ? 1u : 0u);
  }

  MultiPoint2i out;
  // All four calls share one output. The second adds nothing, because x = 3 is outside the box, so
  // three points remain, in call order.
  mg::intersection(Point2i(2, 2), Rect2i(Point2i(0, 0), Size2i(2, 2)), out);
  mg::intersection(Point2i(3, 2), Rect2i(Point2i(0, 0), Size2i(2, 2)), out);
  mg::intersection(Point2i(3, 2), Point2i(3, 2), out);
  // The box's right edge, 2147483600 + 4000000000, does not fit in 32 bits. The point is still
  // found inside, so the containment test must not use a wrapped corner.
  mg::intersection(Point2i(2147483647, 0), Rect2i(Point2i(2147483600, 0), Size2i(4000000000u, 1)), out);
  EXPECT_EQ(out, (MultiPoint2i{{2, 2}, {3, 2}, {2147483647, 0}}));
}
