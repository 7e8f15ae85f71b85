// equals: one table per kind of equality (field, Boost point and box, topological).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/geometry_builders.h"

namespace {

// The lambda copies both operands and the expected answer, since the parameters are gone by the
// time the case runs. It calls equals in the order given and not the reverse, so mixed types that
// should work both ways need a row for each direction.
template <typename A, typename B>
BoundCase make(std::string name, A a, B b, bool expected) {
  return BoundCase{std::move(name), [a, b, expected] { EXPECT_EQ(mg::equals(a, b), expected); }};
}

// Starts the ring at vertex k and keeps its cyclic order and orientation: for k = 1, A B C D
// becomes B C D A. An empty ring never enters the loop, so the modulo cannot divide by zero.
template <typename Ring>
Ring rotated(const Ring& ring, std::size_t k) {
  Ring out;
  for (std::size_t i = 0; i < ring.size(); ++i) out.push_back(ring[(i + k) % ring.size()]);
  return out;
}

// NaN must compare unequal even to itself, while identical infinities must compare equal although
// their difference is NaN; a test on differences alone would get the second wrong.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// Around 1 the tolerance is about 1.2e-7, so a gap of 5e-6 is unequal while one float step passes.
// Around 1e6 it grows to about 0.12, which admits the gap of 0.0625, a single float step at that
// size.
TEST(Equals, PointsAndVectors) {
  run_cases({
      // Boost's relative tolerance FLT_EPSILON * max(1, |a|, |b|), far stricter than kEpsilon.
      make("1e-5 apart, equal for operator== only", Point2f(1, 1), Point2f(1.000005f, 1), false),
      make("one float step apart", Point2f(1, 1), Point2f(std::nextafter(1.0f, 2.0f), 1), true),
      make("relative tolerance at 1e6", Point2f(1e6f, 0), Point2f(1e6f + 0.0625f, 0), true),
      make("identical infinities", Point2f(kInf, 0), Point2f(kInf, 0), true),
      make("NaN", Point2f(kNaN, 0), Point2f(kNaN, 0), false),
      make("point and vector", Point2f(3, 4), Vector2f(3, 4), true),
      make("vector and point", Vector2f(3, 4), Point2f(3, 4.5f), false),
      make("vectors", Vector2f(-1, 2), Vector2f(-1, 2), true),
      make("integer points", Point2i(3, 4), Point2i(3, 4), true),
      make("integer points differing in y", Point2i(3, 4), Point2i(3, 5), false),
      make("integer point and vector", Point2i(3, 4), Vector2i(3, 4), true),
      make("integer vector and point", Vector2i(3, 4), Point2i(4, 4), false),
      make("integer vectors", Vector2i(-7, 0), Vector2i(-7, 0), true),
  });
}

// Compares the stored fields and not the shapes they describe. Circles tolerate a gap of 5e-6 in
// centre and radius, and an integer circle still has a float radius with the same tolerance.
// Angles a full turn apart are equal, but 6.2831 falls about 8.5e-5 short of a full turn and is
// not. Both (1, 0, -1) and (2, 0, -2) describe x = 1, yet they differ.
TEST(Equals, FieldEquality) {
  run_cases({
      make("circles within kEpsilon", Circle2f({1, 1}, 2), Circle2f({1.000005f, 1}, 2.000005f), true),
      make("circles of different radius", Circle2f({1, 1}, 2), Circle2f({1, 1}, 2.1f), false),
      make("integer circles", Circle2i({1, 1}, 2), Circle2i({1, 1}, 2.000005f), true),
      make("integer circles moved", Circle2i({1, 1}, 2), Circle2i({1, 2}, 2), false),
      make("rotated rectangles a full turn apart", RotateRect2f({0, 0}, Size2f(4, 2), Radian(0.1f)),
           RotateRect2f({0, 0}, Size2f(4, 2), Radian(0.1f + 2 * mg::kPi)), true),
      make("rotated rectangles at 0 and 6.2831", RotateRect2f({0, 0}, Size2f(4, 2), Radian(0)),
           RotateRect2f({0, 0}, Size2f(4, 2), Radian(6.2831f)), false),
      make("integer rotated rectangles", RotateRect2i({1, 2}, Size2i(4, 2), Radian(1)),
           RotateRect2i({1, 2}, Size2i(4, 2), Radian(1)), true),
      make("integer rotated rectangles of other size", RotateRect2i({1, 2}, Size2i(4, 2), Radian(1)),
           RotateRect2i({1, 2}, Size2i(4, 3), Radian(1)), false),
      // Coefficients compare exactly, without normalisation.
      make("lines", Line2f(1, 0, -1), Line2f(1, 0, -1), true),
      make("scaled line", Line2f(1, 0, -1), Line2f(2, 0, -2), false),
      make("NaN line", Line2f(kNaN, 0, -1), Line2f(kNaN, 0, -1), false),
  });
}

// The tolerance scales with the coordinate: at 4 it is about 4.8e-7, exactly one float step, so
// the neighbouring float passes and a gap of 1e-5 does not.
TEST(Equals, Boxes) {
  run_cases({
      make("integer boxes", Rect2i({0, 0}, 2, 2), Rect2i({0, 0}, 2, 2), true),
      make("integer boxes of other height", Rect2i({0, 0}, 2, 2), Rect2i({0, 0}, 2, 3), false),
      make("float boxes a float step apart", Rect2f({0, 0}, 4, 2), Rect2f({0, 0}, std::nextafter(4.0f, 5.0f), 2), true),
      make("float boxes 1e-5 apart", Rect2f({0, 0}, 4, 2), Rect2f({0, 0}, 4.00001f, 2), false),
  });
}

// Here shapes are equal when they cover the same points, whatever their type, starting vertex or
// extra collinear vertices.
TEST(Equals, Topological) {
  const Ring2f ring{{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  const Ring2i ring_i{{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  const Rect2f rect({0, 0}, 4, 2);
  const Rect2i rect_i({0, 0}, 4, 2);
  // Placed by its centre, (2, 1) with size 4 by 2 covers the same area as the box from (0, 0) to
  // (4, 2).
  const RotateRect2f rotate({2, 1}, Size2f(4, 2), Radian(0));
  const RotateRect2i rotate_i({2, 1}, Size2i(4, 2), Radian(0));
  Polygon2f holed;
  holed.outer = Ring2f{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  holed.inners.push_back(Ring2f{{2, 2}, {2, 4}, {4, 4}, {4, 2}});
  // Both rings start elsewhere, the outer at (10, 10) and the hole at (4, 2), so a
  // vertex-by-vertex comparison would call the polygons different.
  Polygon2f holed_rotated;
  holed_rotated.outer = rotated(holed.outer, 2);
  holed_rotated.inners.push_back(rotated(holed.inners[0], 3));
  // The outer rings stay identical and the hole grows from 2 by 2 to 2 by 3, so only a comparison
  // that looks at inner rings can tell the two apart.
  Polygon2f other_hole = holed;
  other_hole.inners[0] = Ring2f{{2, 2}, {2, 5}, {4, 5}, {4, 2}};
  run_cases({
      make("ring started at another vertex", ring, rotated(ring, 1), true),
      make("ring with an extra collinear vertex", ring, Ring2f{{0, 0}, {2, 0}, {4, 0}, {4, 2}, {0, 2}}, true),
      make("ring and a smaller one", ring, Ring2f{{0, 0}, {3, 0}, {3, 2}, {0, 2}}, false),
      make("integer rings", ring_i, rotated(ring_i, 3), true),
      make("box and its corner ring", rect, ring, true),
      make("ring and box", ring, rect, true),
      make("integer box and ring", rect_i, ring_i, true),
      make("box and polygon", rect, Polygon2f{ring}, true),
      make("integer polygon and box", Polygon2i{ring_i}, rect_i, true),
      make("rotated rectangle and box", rotate, rect, true),
      make("box and rotated rectangle", rect, rotate, true),
      make("ring and rotated rectangle", ring, rotate, true),
      make("rotated rectangle and polygon", rotate, Polygon2f{ring}, true),
      make("integer rotated rectangle and ring", rotate_i, ring_i, true),
      make("integer box and rotated rectangle", rect_i, rotate_i, true),
      make("rotated rectangle turned", RotateRect2f({2, 1}, Size2f(4, 2), Radian(0.5f)), rect, false),
      make("polygon with a hole, rings started elsewhere", holed, holed_rotated, true),
      make("polygon with another hole", holed, other_hole, false),
      make("polygon and multi-polygon", holed, MultiPolygon2f{holed_rotated}, true),
      make("multi-polygon and polygon", MultiPolygon2f{holed}, other_hole, false),
      make("line strings in opposite directions", LineString2f{{0, 0}, {1, 1}, {2, 0}},
           LineString2f{{2, 0}, {1, 1}, {0, 0}}, true),
      make("integer line strings with a collinear vertex", LineString2i{{0, 0}, {4, 0}},
           LineString2i{{0, 0}, {2, 0}, {4, 0}}, true),
      make("line strings of different extent", LineString2i{{0, 0}, {4, 0}}, LineString2i{{0, 0}, {3, 0}}, false),
  });
}

// Equal float polygons whose rings start at other vertices: the edge sums of their areas round
// differently, which alone must not make them unequal. (Boost.Geometry's own equals gets about
// one in ten of these comparisons wrong.)
TEST(Equals, FloatPolygonsWithHolesStartedAnywhere) {
  // The constant seed repeats the same engine sequence on every run. How the distribution maps it
  // to floats is left to the standard library, so the number of polygons kept can vary between
  // platforms.
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<float> coordinate(0.0f, 20.0f);
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    Ring2f cloud;
    for (int k = 0; k < 8; ++k) cloud.push_back(Point2f{coordinate(rng), coordinate(rng)});
    Polygon2f p;
    p.outer = mg::return_convex_hull(cloud);
    // Small hulls leave too little room for a hole, so they are passed over early.
    if (mg::area(p.outer) < 30) continue;
    double cx = 0;
    double cy = 0;
    for (const auto& q : p.outer) {
      cx += q.x;
      cy += q.y;
    }
    cx /= static_cast<double>(p.outer.size());
    cy /= static_cast<double>(p.outer.size());
    // A regular clockwise hole about the vertex mean.
    const double s = 1.5 + 0.5 * (i % 3);
    const int k = 3 + i % 3;
    Ring2f hole;
    for (int j = 0; j < k; ++j) {
      // The negative sign makes the hole run clockwise, opposite to the outer ring, as a valid
      // inner ring must.
      const double angle = -6.283185307179586 * j / k;
      hole.push_back(Point2f(static_cast<float>(cx + s * std::cos(angle)), static_cast<float>(cy + s * std::sin(angle))));
    }
    p.inners.push_back(hole);
    // The vertex mean lies inside the hull but may be close to an edge, where the hole would poke
    // through; such polygons are skipped.
    if (!mg::is_valid(p)) continue;
    for (std::size_t start = 1; start < p.outer.size(); ++start) {
      ++compared;
      Polygon2f q;
      q.outer = rotated(p.outer, start);
      // The shift stays between 1 and k - 1, so the hole is really rotated each time: with k = 3,
      // start 2 gives 1 and start 3 gives 2.
      q.inners.push_back(rotated(p.inners[0], 1 + start % (k - 1)));
      EXPECT_TRUE(mg::equals(p, q)) << "case " << i << ", start " << start;
      EXPECT_TRUE(mg::equals(q, p)) << "case " << i << ", start " << start;
      EXPECT_TRUE(mg::equals(p.outer, q.outer)) << "case " << i << ", start " << start;
    }
  }
  // Guards against an empty success: if the filters above rejected nearly everything, the
  // comparisons would pass without testing much.
  EXPECT_GT(compared, 1000);
}
