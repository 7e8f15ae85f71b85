// The symmetric difference of two areal geometries holds both differences: its area is
// area(A - B) + area(B - A). Checked on cases where Boost's own sym_difference (which unites the
// two differences) lost whole pieces, then over random valid polygon pairs, float and integer.

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "support/geometry_builders.h"

namespace {

// Builds the reference area. Both calls write into the same `parts`, so the second must add its
// pieces to those of the first. A - B and B - A do not overlap, so their areas simply add up.
template <typename Polygon, typename MultiPolygon>
double sum_of_differences(const Polygon& a, const Polygon& b) {
  MultiPolygon parts;
  mg::difference(a, b, parts);
  mg::difference(b, a, parts);
  return mg::area(parts);
}

TEST(SymDifference, KeepsEveryPieceOfBothDifferences) {
  const Polygon2f a{Ring2f{{9.25f, 12.25f}, {7.25f, 15.5f}, {0.25f, 5.75f}, {-6.75f, 0.25f}, {-24.5f, -2.5f},
                           {-11.5f, -20.75f}, {1.5f, -29.5f}, {11.25f, -13.25f}}};
  const Polygon2f b{Ring2f{{-10.5f, 6.5f}, {-19.25f, -15.5f}, {-23.25f, -13.75f}, {-37.25f, -19}, {-27.5f, -46.75f},
                           {-9.25f, -27}, {9.5f, -24.5f}}};
  // The areas below mean nothing for an invalid operand, so the test stops here if there is one.
  ASSERT_TRUE(mg::is_valid(a) && mg::is_valid(b));
  const double expected = 987.07;
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_NEAR((sum_of_differences<Polygon2f, MultiPolygon2f>(a, b)), expected, 0.01);
  MultiPolygon2f out;
  mg::sym_difference(a, b, out);
  EXPECT_NEAR(mg::area(out), expected, 0.01);
  EXPECT_NEAR(mg::area(mg::return_sym_difference(a, b)), expected, 0.01);
  // Neither polygon has a hole, so the bare outer rings must give the same area.
  EXPECT_NEAR(mg::area(mg::return_sym_difference(a.outer, b.outer)), expected, 0.01);
  EXPECT_NEAR(mg::area(mg::return_sym_difference(MultiPolygon2f{a}, b)), expected, 0.01);
  EXPECT_NEAR(mg::area(mg::return_sym_difference(MultiPolygon2f{b}, MultiPolygon2f{a})), expected, 0.01);

  const Polygon2i ai{Ring2i{{12, 14}, {6, 8}, {9, 25}, {-5, 2}, {-18, -17}, {-4, -23}}};
  const Polygon2i bi{Ring2i{{-9, 20}, {0, 25}, {-9, 23}, {-40, 15}, {-46, 8}, {-18, -10}, {-17, 3}, {-17, 6},
                            {7, 8}, {-9, 13}}};
  ASSERT_TRUE(mg::is_valid(ai) && mg::is_valid(bi));
  // The integer reference is computed, and 1139 pins it only roughly; the sym_difference results
  // must then match it to 1e-6.
  const double expected_i = sum_of_differences<Polygon2i, MultiPolygon2i>(ai, bi);
  EXPECT_NEAR(expected_i, 1139, 1);
  MultiPolygon2i out_i;
  mg::sym_difference(ai, bi, out_i);
  EXPECT_NEAR(mg::area(out_i), expected_i, 1e-6);
  EXPECT_GT(out_i.size(), 1u);
  EXPECT_NEAR(mg::area(mg::return_sym_difference(ai, bi)), expected_i, 1e-6);
  EXPECT_NEAR(mg::area(mg::return_sym_difference(ai.outer, bi.outer)), expected_i, 1e-6);
}

// Star-shaped polygons (simple by construction; kept only when valid), sometimes with a hole.
// Float vertices lie on a quarter grid, so that shared vertices and collinear edges occur.
class RandomPolygons {
 public:
  template <typename Coord>
  static Coord snap(double v) {
    // Rounds to whole numbers for integer coordinates and to quarters for float ones: 2.3 becomes
    // 2 or 2.25 (9.2 rounds to 9, and 9 / 4 = 2.25).
    return static_cast<Coord>(std::is_integral<Coord>::value ? std::round(v) : std::round(v * 4) / 4);
  }

  explicit RandomPolygons(unsigned seed) : rng_(seed) {}

  template <typename Polygon>
  Polygon next(double scale) {
    using Ring = decltype(Polygon::outer);
    using Point = typename Ring::value_type;
    using Coord = decltype(Point::x);
    // Draws a whole new polygon, centre included, until one is valid; snapping can merge or shift
    // vertices enough to spoil the shape.
    for (;;) {
      const double cx = uniform(-5, 5) * scale, cy = uniform(-5, 5) * scale;
      // Ascending angles put the vertices counter-clockwise around the centre, as an outer ring
      // needs; a hole asks for the reverse.
      auto star = [&](double r_min, double r_max, int n, bool clockwise) {
        std::vector<double> angles(n);
        for (double& t : angles) t = uniform(0, 6.283185307179586);
        std::sort(angles.begin(), angles.end());
        Ring ring;
        for (double t : angles) {
          const double r = uniform(r_min, r_max) * scale;
          ring.push_back(Point(snap<Coord>(cx + r * std::cos(t)), snap<Coord>(cy + r * std::sin(t))));
        }
        if (clockwise) std::reverse(ring.begin(), ring.end());
        return ring;
      };
      Polygon p;
      p.outer = star(3, 8, std::uniform_int_distribution<int>(3, 16)(rng_), false);
      // About one polygon in three gets a hole. Its radii stay below the outer ring's smallest
      // vertex radius, yet an outer edge across a wide angle can still cut through it, which the
      // check below catches.
      if (rng_() % 3 == 0) p.inners.push_back(star(0.5, 1.5, 5, true));
      if (mg::is_valid(p)) return p;
    }
  }

 private:
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  std::mt19937 rng_;
};

constexpr int kPairs = 2000;

template <typename Polygon, typename MultiPolygon>
void compare_with_differences(unsigned seed, double scale, double relative_tolerance) {
  RandomPolygons gen(seed);
  int mismatches = 0;
  for (int i = 0; i < kPairs; ++i) {
    const Polygon a = gen.next<Polygon>(scale);
    const Polygon b = gen.next<Polygon>(scale);
    const double expected = sum_of_differences<Polygon, MultiPolygon>(a, b);
    const double actual = mg::area(mg::return_sym_difference(a, b));
    // The added 1 keeps the allowance above zero when the areas are tiny: at 1e-5, an expected 99
    // allows 0.001 and an expected 0 allows 0.00001.
    if (std::fabs(actual - expected) > relative_tolerance * (1 + std::fabs(expected))) {
      // Only the first bad pair is printed in full; the rest are just counted for the final check.
      if (mismatches++ == 0) ADD_FAILURE() << "pair " << i << ": " << actual << " instead of " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << kPairs << " pairs";
}

TEST(SymDifferenceDifferential, FloatPolygons) { compare_with_differences<Polygon2f, MultiPolygon2f>(2024, 1, 1e-5); }

// Scale 4 spreads the vertices up to 52 from the origin ((5 + 8) * 4), so that rounding to
// integers leaves recognisable shapes.
TEST(SymDifferenceDifferential, IntegerPolygons) {
  compare_with_differences<Polygon2i, MultiPolygon2i>(4048, 4, 1e-6);
}

}  // namespace
