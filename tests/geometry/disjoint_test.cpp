// disjoint, intersects and is_empty: one table of cases per rule family. Every case also checks
// that `intersects` is the negation of `disjoint`, and that the pair in the other order (where the
// library offers it) gives the same answer.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/cases.h"
#include "support/geometry_builders.h"

namespace {

// Hand-worked pairs of shapes go through `mg::disjoint` and `mg::intersects`, and the expected
// answers treat shapes as filled areas whose boundary belongs to them. `make` binds a name, two
// shapes and an answer into a BoundCase, and the tables of these go to `run_cases`; the closure
// inside each one calls `check_pair`. The two traits tell `check_pair` at compile time which
// further calls exist for a pair. The flag test, the `is_empty` test and the integer multi-polygon
// checks bypass this path and call the library directly.
template <typename A, typename B, typename = void>
struct HasDisjoint : std::false_type {};
// Chosen only when the call compiles: `void_t` then yields `void`, which matches the defaulted
// third parameter. Otherwise substitution fails quietly and the primary template answers false.
// Implicit conversions count as well, since this asks whether the call is valid, not whether an
// overload with exactly these types exists.
template <typename A, typename B>
struct HasDisjoint<A, B, std::void_t<decltype(mg::disjoint(std::declval<const A&>(), std::declval<const B&>()))>>
    : std::true_type {};

template <typename A, typename B, typename = void>
struct HasIntersects : std::false_type {};
// Detected apart from `disjoint`, because a pair may offer one function and not the other.
template <typename A, typename B>
struct HasIntersects<A, B,
                     std::void_t<decltype(mg::intersects(std::declval<const A&>(), std::declval<const B&>()))>>
    : std::true_type {};

// The table's own order is mandatory: a pair without `mg::disjoint(a, b)` fails to compile here
// instead of being skipped. The other three calls are optional and depend on the traits.
template <typename A, typename B>
void check_pair(const A& a, const B& b, bool disjoint) {
  EXPECT_EQ(mg::disjoint(a, b), disjoint);
  // `if constexpr` leaves the discarded branch uninstantiated, so a pair without `intersects`
  // still builds. A plain `if` would need the call to compile even when it is never reached.
  if constexpr (HasIntersects<A, B>::value) {
    EXPECT_EQ(mg::intersects(a, b), !disjoint);
  }
  // Swapping two shapes of the same type would select the same overload again, so those pairs run
  // in the written order only. Mixed pairs may reach a separate overload, and the "reversed" note
  // tells its failures apart from the forward ones.
  if constexpr (!std::is_same<A, B>::value && HasDisjoint<B, A>::value) {
    EXPECT_EQ(mg::disjoint(b, a), disjoint) << "reversed";
    if constexpr (HasIntersects<B, A>::value) {
      EXPECT_EQ(mg::intersects(b, a), !disjoint) << "reversed";
    }
  }
}

// A and B are deduced from the arguments, so each shape in a table must name its type; a bare
// braced list would not deduce. The returned BoundCase no longer depends on A and B, which lets
// one table mix float, integer and differently shaped pairs.
template <typename A, typename B>
BoundCase make(std::string name, A a, B b, bool disjoint) {
  // The shapes are captured by value because the parameters are gone by the time the closure runs;
  // capturing references would leave them dangling.
  return BoundCase{std::move(name), [a, b, disjoint] { check_pair(a, b, disjoint); }};
}

}  // namespace

// The float gaps bracket the tolerance: 5e-6 still counts as contact, 1e-4 does not. In the last
// row the centres lie 4294967295 apart, which overflows a 32-bit difference, while the radii add
// up to about 4.3e9 and so reach across. The lowest int is spelled `-2147483647 - 1` because
// 2147483648 is not an int literal.
TEST(Disjoint, CircleAndCircle) {
  run_cases({
      make("touching from outside", Circle2f({0, 0}, 1), Circle2f({2, 0}, 1), false),
      make("gap of 1e-4", Circle2f({0, 0}, 1), Circle2f({2.0001f, 0}, 1), true),
      make("gap of 5e-6 is within the tolerance", Circle2f({0, 0}, 1), Circle2f({2.000005f, 0}, 1), false),
      make("one inside the other", Circle2f({0, 0}, 5), Circle2f({1, 0}, 1), false),
      make("integer touching", Circle2i({0, 0}, 1), Circle2i({2, 0}, 1), false),
      make("integer apart", Circle2i({0, 0}, 1), Circle2i({3, 0}, 1), true),
      make("integer centres at the int limits", Circle2i({-2147483647 - 1, 0}, 1),
           Circle2i({2147483647, 0}, 4.3e9f), false),
  });
}

// Radius 0 reduces q to the squared distance, so 0.003 gives 9e-6 and 0.005 gives 2.5e-5, one on
// each side of the tolerance. For integers, (4, 4) gives 32 - 25 = 7, hence outside, and 50000
// squared is 2.5e9, already past 32 bits. The opposite corners are about 6.07e9 apart, so a radius
// of 6.1e9 covers the point and a radius of 1 does not.
TEST(Disjoint, PointAndCircle) {
  run_cases({
      // q = |p - c|^2 - r^2 against the tolerance 1e-5.
      make("on the circle", Point2f(1, 0), Circle2f({0, 0}, 1), false),
      make("q = 9e-6 is covered", Point2f(0.003f, 0), Circle2f({0, 0}, 0), false),
      make("q = 2.5e-5 is outside", Point2f(0.005f, 0), Circle2f({0, 0}, 0), true),
      make("centre", Point2f(0, 0), Circle2f({0, 0}, 1), false),
      make("integer on the circle", Point2i(3, 4), Circle2i({0, 0}, 5), false),
      make("integer just outside", Point2i(4, 4), Circle2i({0, 0}, 5), true),
      make("integer far away", Point2i(50000, 0), Circle2i({0, 0}, 10), true),
      // |p - c|^2 is about 3.7e19 here, beyond 64-bit signed integers.
      make("integer opposite corners", Point2i(2147483647, 2147483647), Circle2i({-2147483647 - 1, -2147483647 - 1}, 1),
           true),
      make("integer opposite corners, huge radius", Point2i(2147483647, 2147483647),
           Circle2i({-2147483647 - 1, -2147483647 - 1}, 6.1e9f), false),
  });
}

// An empty line string is disjoint from the circle, and a single point is judged as a point. The
// segment from (2, 0) to (3, 0) lies on a line through the centre, so the answer must depend on
// the segment's ends and not on its carrier line alone.
TEST(Disjoint, LineStringAndCircle) {
  const Circle2f c({0, 0}, 1);
  // Radius 5 puts the integer point (3, 4) exactly on the circle. The two long segments at y = 2
  // and y = 6 then fall on either side of the radius, with an x extent of 4294967295 that 32-bit
  // arithmetic cannot hold.
  const Circle2i ci({0, 0}, 5);
  run_cases({
      make("empty", LineString2f{}, c, true),
      make("one point inside", LineString2f{{0.5f, 0}}, c, false),
      make("one point on the circle", LineString2f{{0, 1}}, c, false),
      make("one point outside", LineString2f{{2, 0}}, c, true),
      make("through the circle", LineString2f{{-2, 0}, {2, 0}}, c, false),
      make("wholly inside", LineString2f{{-0.5f, 0}, {0.5f, 0}}, c, false),
      make("tangent", LineString2f{{-2, 1}, {2, 1}}, c, false),
      make("passing by", LineString2f{{-2, 2}, {2, 2}}, c, true),
      make("line meets the circle beyond the segment's end", LineString2f{{2, 0}, {3, 0}}, c, true),
      // Ends on the boundary band and covered: the segment lies in the disk.
      make("from a point of the circle to the centre", LineString2f{{1, 0}, {0, 0}}, c, false),
      make("from the centre to a point of the circle", LineString2f{{0, 0}, {0, -1}}, c, false),
      make("chord ending on the circle", LineString2f{{1, 0}, {-0.5f, 0}}, c, false),
      make("second segment meets", LineString2f{{5, 5}, {5, 0}, {-5, 0}}, c, false),
      make("integer through", LineString2i{{-10, 0}, {10, 0}}, ci, false),
      make("integer from the circle to the centre", LineString2i{{3, 4}, {0, 0}}, ci, false),
      make("integer passing by", LineString2i{{-10, 6}, {10, 6}}, ci, true),
      make("integer one point outside", LineString2i{{6, 0}}, ci, true),
      make("integer segment across the int range", LineString2i{{-2147483647 - 1, 2}, {2147483647, 2}}, ci, false),
      make("integer segment across the int range, missing", LineString2i{{-2147483647 - 1, 6}, {2147483647, 6}}, ci,
           true),
  });
}

// Two rows need a containment check, since no edge of the ring comes near the circle's outline:
// the ring inside the circle and the circle inside the ring. The turned 4 by 4 square has a
// bounding box reaching 2.83 on each axis, which contains the centre (2.5, 2.5). The square's side
// is still about 3.54 - 2 = 1.54 away, more than the radius 0.5, so an answer taken from the
// bounding box would be wrong.
TEST(Disjoint, RingRectAndCircle) {
  run_cases({
      make("empty ring", Ring2f{}, Circle2f({0, 0}, 1), true),
      make("ring wholly inside the circle", square_f(-0.25f, -0.25f, 0.5f), Circle2f({0, 0}, 5), false),
      make("circle inside the ring, off its edges", square_f(0, 0, 10), Circle2f({5, 5}, 1), false),
      make("circle outside", square_f(0, 0, 10), Circle2f({20, 5}, 1), true),
      make("circle across an edge", square_f(0, 0, 10), Circle2f({10, 5}, 1), false),
      make("circle touching a corner", square_f(0, 0, 1), Circle2f({2, 1}, 1), false),
      make("one-point ring inside", Ring2f{{0, 0}}, Circle2f({0, 0}, 1), false),
      make("one-point ring outside", Ring2f{{3, 0}}, Circle2f({0, 0}, 1), true),
      make("integer circle inside", square_i(0, 0, 10), Circle2i({5, 5}, 1), false),
      make("integer circle outside", square_i(0, 0, 10), Circle2i({15, 5}, 1), true),
      make("box: circle inside", Rect2f({0, 0}, 10, 10), Circle2f({5, 5}, 1), false),
      make("box: circle outside", Rect2f({0, 0}, 10, 10), Circle2f({12, 5}, 1), true),
      make("box: circle touching an edge", Rect2f({0, 0}, 10, 10), Circle2f({11, 5}, 1), false),
      make("integer box: circle inside", Rect2i({0, 0}, 10, 10), Circle2i({5, 5}, 1), false),
      make("integer box: circle outside", Rect2i({0, 0}, 10, 10), Circle2i({13, 5}, 1), true),
      make("rotated rectangle: circle near a corner of its bounding box",
           RotateRect2f({0, 0}, Size2f(4, 4), Radian(mg::kPi / 4)), Circle2f({2.5f, 2.5f}, 0.5f), true),
      make("rotated rectangle: circle at the centre", RotateRect2f({0, 0}, Size2f(4, 4), Radian(mg::kPi / 4)),
           Circle2f({0, 0}, 0.5f), false),
      make("integer rotated rectangle", RotateRect2i({0, 0}, Size2i(10, 10), Radian(0.3f)), Circle2i({20, 0}, 2),
           true),
      make("integer rotated rectangle containing the circle", RotateRect2i({0, 0}, Size2i(10, 10), Radian(0.3f)),
           Circle2i({0, 0}, 2), false),
  });
}

// A hole is outside the polygon. Its edge lies 2 from (5, 5), so radius 1 stays within the hole,
// 2.5 crosses the edge, and 4 swallows the hole and meets the body all round.
TEST(Disjoint, PolygonAndCircle) {
  run_cases({
      make("in the hole", holed_square_f(), Circle2f({5, 5}, 1), true),
      make("across the hole's edge", holed_square_f(), Circle2f({5, 5}, 2.5f), false),
      make("covering the hole", holed_square_f(), Circle2f({5, 5}, 4), false),
      make("in the body", holed_square_f(), Circle2f({1.5f, 5}, 1), false),
      make("outside", holed_square_f(), Circle2f({15, 5}, 1), true),
      make("integer in the hole", holed_square_i(), Circle2i({5, 5}, 1), true),
      make("integer in the body", holed_square_i(), Circle2i({1, 5}, 0.5f), false),
      make("integer outside", holed_square_i(), Circle2i({-5, 5}, 1), true),
  });
}

// A line is ax + by + c = 0. For `e`, with semi-axes 2 and 1, it meets the ellipse when c² <= 4a²
// + b²: x = 1.9 gives 3.61 <= 4, x = 2.1 gives 4.41 > 4, and y = 1 is the tangent with 1 <= 1. The
// quarter turn of `turned` swaps the axes, so 1.5 is beyond the ellipse in x but inside it in y.
TEST(Disjoint, EllipseAndLine) {
  const Ellipse2f e({0, 0}, 2, 1, Radian(0));
  const Ellipse2f turned({0, 0}, 2, 1, Radian(mg::kPi / 2));
  run_cases({
      make("through the centre", e, Line2f(1, 1, 0), false),
      make("passing at a distance", e, Line2f(0, 1, -3), true),
      make("horizontal line above the minor axis", e, Line2f(0, 1, -1.5f), true),
      make("tangent at the minor axis", e, Line2f(0, 1, -1), false),
      make("vertical line inside the major axis", e, Line2f(1, 0, -1.9f), false),
      make("vertical line beyond the major axis", e, Line2f(1, 0, -2.1f), true),
      make("turned ellipse: vertical line beyond its minor axis", turned, Line2f(1, 0, -1.5f), true),
      make("turned ellipse: horizontal line inside its major axis", turned, Line2f(0, 1, -1.5f), false),
      // An ellipse with zero axes is its centre; a line with a = b = 0 is no line at all.
      make("zero ellipse, line through its centre", Ellipse2f(), Line2f(0, 1, 0), false),
      make("zero ellipse, line elsewhere", Ellipse2f(), Line2f(0, 1, -1), true),
      make("zero line", e, Line2f(0, 0, 0), true),
      make("zero line with a constant", e, Line2f(0, 0, 5), true),
  });
}

// Only parallel lines that do not coincide are apart, and coefficients are compared up to a common
// factor: (1, 1, 1) and (2, 2, 2) are one line, as are (0, 1, -1) and (0, -1, 1), both y = 1.
// Horizontal and vertical pairs have their own rows because one coefficient is zero there, so a
// ratio built on it would fail. A zero line is disjoint from a proper one, as with ellipses.
TEST(Disjoint, LineAndLine) {
  run_cases({
      make("crossing", Line2f(1, 1, 0), Line2f(1, -1, 0), false),
      make("itself", Line2f(1, 2, 3), Line2f(1, 2, 3), false),
      make("same line, scaled", Line2f(1, 1, 1), Line2f(2, 2, 2), false),
      make("parallel, distinct", Line2f(1, 1, 0), Line2f(1, 1, -1), true),
      make("distinct horizontal lines", Line2f(0, 1, -1), Line2f(0, 1, -2), true),
      make("distinct vertical lines", Line2f(1, 0, -1), Line2f(1, 0, -2), true),
      make("same horizontal line, opposite directions", Line2f(0, 1, -1), Line2f(0, -1, 1), false),
      make("zero line", Line2f(0, 0, 0), Line2f(1, 1, 0), true),
  });
}

TEST(Disjoint, BoostPairs) {
  run_cases({
      make("integer boxes sharing an edge", Rect2i({0, 0}, 2, 2), Rect2i({2, 0}, 2, 2), false),
      make("integer boxes apart", Rect2i({0, 0}, 2, 2), Rect2i({3, 0}, 2, 2), true),
      make("boxes sharing a corner", Rect2f({0, 0}, 1, 1), Rect2f({1, 1}, 1, 1), false),
      make("point on a box edge", Point2f(1, 0.5f), Rect2f({0, 0}, 1, 1), false),
      make("point beyond a box", Point2f(1.01f, 0.5f), Rect2f({0, 0}, 1, 1), true),
      make("point in a ring", Point2i(1, 1), square_i(0, 0, 2), false),
      make("point in a hole", Point2f(5, 5), holed_square_f(), true),
      make("point on a line string", Point2f(1, 1), LineString2f{{0, 0}, {2, 2}}, false),
      make("one-point line string and its point", Point2f(1, 1), LineString2f{{1, 1}}, true),
      make("line strings crossing", LineString2i{{0, 0}, {2, 2}}, LineString2i{{0, 2}, {2, 0}}, false),
      make("line string through a ring", LineString2f{{-1, 0.5f}, {2, 0.5f}}, square_f(), false),
      make("line string in a hole", LineString2f{{4, 4}, {6, 6}}, holed_square_f(), true),
      make("rings sharing an edge", square_i(0, 0, 2), square_i(2, 0, 2), false),
      make("rings apart", square_f(), square_f(3, 0), true),
      make("ring inside a ring", square_f(0, 0, 10), square_f(2, 2, 1), false),
      make("polygon in another's hole", holed_square_f(), Polygon2f{square_f(4, 4, 1)}, true),
      make("rotated rectangle and box", RotateRect2f({0, 0}, Size2f(2, 2), Radian(mg::kPi / 4)),
           Rect2f({1.5f, -0.5f}, 1, 1), true),
      make("rotated rectangle and box overlapping", RotateRect2f({0, 0}, Size2f(2, 2), Radian(mg::kPi / 4)),
           Rect2f({1.2f, -0.5f}, 1, 1), false),
      make("integer rotated rectangle and point", RotateRect2i({0, 0}, Size2i(4, 4), Radian(0)), Point2i(1, 1), false),
      make("integer rotated rectangle and line string", RotateRect2i({0, 0}, Size2i(4, 4), Radian(0)),
           LineString2i{{5, -5}, {5, 5}}, true),
  });
}

TEST(Disjoint, MultiPolygons) {
  // Unit squares over x in [0, 1] and [5, 6]. Shapes in the gap, such as those at x = 2 or 3, must
  // come out disjoint although they lie within the extent of the whole.
  const MultiPolygon2f mp{Polygon2f{square_f(0, 0)}, Polygon2f{square_f(5, 0)}};
  run_cases({
      make("multi-polygon and a polygon in its second member", mp, Polygon2f{square_f(5.5f, 0.25f, 0.25f)}, false),
      make("multi-polygon and a ring between its members", mp, square_f(2, 0), true),
      make("multi-polygons touching", mp, MultiPolygon2f{Polygon2f{square_f(6, 0)}}, false),
      make("multi-polygon and a point", mp, Point2f(5.5f, 0.5f), false),
      make("multi-polygon and a point between", mp, Point2f(3, 0.5f), true),
      make("multi-polygon and a line string", mp, LineString2f{{3, -1}, {3, 2}}, true),
  });
  // Squares over x in [0, 2], [2, 4] and [3, 5]: the second shares an edge with the first, the
  // third leaves a gap of 1. The last check also requires the integer answer to match that of the
  // same shapes converted to float.
  const MultiPolygon2i a{Polygon2i{square_i(0, 0, 2)}};
  const MultiPolygon2i touching{Polygon2i{square_i(2, 0, 2)}};
  const MultiPolygon2i apart{Polygon2i{square_i(3, 0, 2)}};
  EXPECT_TRUE(mg::intersects(a, touching));
  EXPECT_FALSE(mg::intersects(a, apart));
  EXPECT_EQ(mg::intersects(a, touching), mg::intersects(MultiPolygon2f(a), MultiPolygon2f(touching)));
}

TEST(Disjoint, SegmentCircleFlags) {
  const Circle2f c({0, 0}, 1);
  struct Row {
    const char* name;
    Point2f p1, p2;
    // Read as successive relaxations: `plain` treats the circle as a filled disk, `containment`
    // also calls a segment strictly inside it disjoint, and `crossing` further ignores mere
    // contact with the outline, leaving only segments that pass through it.
    bool plain, containment, crossing;  // flags 0, 1, 3
  };
  // Going from flags 0 to 1 to 3, an answer may change from false to true but never back. A
  // segment passing from inside to outside stays false throughout, and one that misses the disk
  // stays true.
  const Row rows[] = {
      {"both ends strictly inside", {-0.5f, 0}, {0.5f, 0}, false, true, true},
      {"one end inside, one outside", {0, 0}, {2, 0}, false, false, false},
      {"through the circle", {-2, 0}, {2, 0}, false, false, false},
      {"tangent", {-2, 1}, {2, 1}, false, false, true},
      {"missing", {-2, 2}, {2, 2}, true, true, true},
      {"from the circle to the centre", {1, 0}, {0, 0}, false, false, true},
      {"from the circle inwards", {0, 1}, {0, 0.5f}, false, false, true},
  };
  for (const auto& r : rows) {
    // All rows share the same assertions, so the trace is what names the failing row.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(mg::detail::disjoint(r.p1, r.p2, c, 0), r.plain);
    EXPECT_EQ(mg::detail::disjoint(r.p1, r.p2, c, 1), r.containment);
    EXPECT_EQ(mg::detail::disjoint(r.p1, r.p2, c, 3), r.crossing);
    // Scaling by 10 gives the same figure in integers, with radius 10. The casts lose nothing
    // because every coordinate is a multiple of 0.5; a row using 0.25 would truncate 2.5 to 2 and
    // test a different segment.
    const Circle2i ci({0, 0}, 10);
    const Point2i q1(static_cast<int>(r.p1.x * 10), static_cast<int>(r.p1.y * 10));
    const Point2i q2(static_cast<int>(r.p2.x * 10), static_cast<int>(r.p2.y * 10));
    EXPECT_EQ(mg::detail::disjoint(q1, q2, ci, 0), r.plain) << "integer";
    EXPECT_EQ(mg::detail::disjoint(q1, q2, ci, 1), r.containment) << "integer";
    EXPECT_EQ(mg::detail::disjoint(q1, q2, ci, 3), r.crossing) << "integer";
  }
}

// Emptiness means having no points at any depth, not having no elements: a polygon or
// multi-polygon made up solely of empty rings is still empty.
TEST(IsEmpty, Sequences) {
  EXPECT_TRUE(mg::is_empty(LineString2f{}));
  EXPECT_FALSE(mg::is_empty(LineString2i{{1, 1}}));
  EXPECT_TRUE(mg::is_empty(MultiPoint2f{}));
  EXPECT_FALSE(mg::is_empty(MultiPoint2i{{0, 0}}));
  EXPECT_TRUE(mg::is_empty(Ring2i{}));
  EXPECT_FALSE(mg::is_empty(Ring2f{{0, 0}}));

  Polygon2f p;
  EXPECT_TRUE(mg::is_empty(p));
  // Adds a ring without points, so the polygon has an element but stays empty. The single point
  // pushed into that ring next changes the answer, even with the outer ring still empty.
  p.inners.emplace_back();
  EXPECT_TRUE(mg::is_empty(p)) << "an empty outer ring and one empty inner ring";
  p.inners.back().push_back(Point2f(1, 1));
  EXPECT_FALSE(mg::is_empty(p)) << "a non-empty inner ring";
  Polygon2i pi;
  pi.outer.push_back(Point2i(0, 0));
  EXPECT_FALSE(mg::is_empty(pi));

  EXPECT_TRUE(mg::is_empty(MultiPolygon2f{}));
  EXPECT_TRUE(mg::is_empty(MultiPolygon2i{Polygon2i{}, Polygon2i{}}));
  EXPECT_FALSE(mg::is_empty(MultiPolygon2f{Polygon2f{}, Polygon2f{square_f()}}));
}
