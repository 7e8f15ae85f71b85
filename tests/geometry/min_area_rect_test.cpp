/*
 * Tests the minimum-area rectangle of rings, polygons, multi-polygons and ellipses, with the cross
 * and dot helpers. Hand-worked rings pin width, height and angle, including which edge wins a tie.
 * The random test compares area instead, because different rectangles can share the smallest one,
 * and then checks the angle range and that the points fit inside. Its expected area comes from a
 * separate double-precision path: build a convex hull, then try a box along each of its edges.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meridex/geometry.h"

namespace mg = meridex::geometry;

namespace {

// Compares with exact zeros, so a leftover of 1e-7 in one field fails, and so does NaN.
bool is_default(const mg::RotateRect2f& r) {
  return r.center.x == 0 && r.center.y == 0 && r.size.w == 0 && r.size.h == 0 && r.radian.radian == 0;
}

// Size and angle must be read together: w is the extent along the direction of radian. A 4 x 2 box
// lying on the x axis is therefore {2, 4} at a quarter turn.
struct Expected {
  const char* name;
  mg::Ring2f ring;
  mg::Point2f center;
  mg::Size2f size;
  float radian;
};

// Turns the square counter-clockwise about its corner at the origin. For 30 degrees the corners
// are (0, 0), (0.866, 0.5), (0.366, 1.366) and (-0.5, 0.866).
mg::Ring2f turned_unit_square(float degrees) {
  const double t = degrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(t));
  const float s = static_cast<float>(std::sin(t));
  return mg::Ring2f{{0, 0}, {c, s}, {c - s, s + c}, {-s, c}};
}

// Reference: the smallest of the rectangles aligned with each hull edge, all in double.
struct P {
  double x, y;
};

// Twice the signed area of triangle o, a, b: positive when b lies left of the direction from o to
// a, zero when the three are collinear.
double cross3(const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Monotone chain: one pass builds the lower side from left to right, a second the upper side back
// again. The result runs counter-clockwise without repeating its first point. The input must not
// be empty, because pts.size() - 1 is unsigned. It is taken by value since it gets sorted.
std::vector<P> reference_hull(std::vector<P> pts) {
  std::sort(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<P> hull(2 * pts.size());
  size_t k = 0;
  // Popping on zero as well as on right turns drops collinear and duplicate points, so the hull
  // keeps strict corners only.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross3(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The rightmost point already ends the lower chain, so this starts one before it. The limit t
  // keeps the pops from eating into that chain.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross3(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The upper pass ends by pushing pts[0] a second time; a triangle has k = 4 here and keeps 3
  // points.
  hull.resize(k - 1);
  return hull;
}

// Relies on the known result that a smallest enclosing rectangle has a side along some hull edge,
// so trying each edge is enough.
double brute_force_min_area(const std::vector<P>& pts) {
  const std::vector<P> hull = reference_hull(pts);
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < hull.size(); ++i) {
    const P& a = hull[i];
    const P& b = hull[(i + 1) % hull.size()];
    // Neighbouring hull points differ unless all the input points are equal, so the division by
    // len is defined for the random clouds.
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    double lo = 1e300, hi = -1e300, top = -1e300, bottom = 1e300;
    for (const P& p : hull) {
      // Coordinates of p in a frame with origin a and its first axis along the edge. For the
      // bottom edge of a 4 x 2 box, along spans 0 to 4 and across 0 to 2, giving area 8.
      const double along = (p.x - a.x) * ux + (p.y - a.y) * uy;
      const double across = -(p.x - a.x) * uy + (p.y - a.y) * ux;
      lo = std::min(lo, along);
      hi = std::max(hi, along);
      bottom = std::min(bottom, across);
      top = std::max(top, across);
    }
    best = std::min(best, (hi - lo) * (top - bottom));
  }
  return best;
}

}  // namespace

// The triangle is a true tie: its first edge gives 4 * 3 = 12, and the hypotenuse 5 times the
// height 2.4 is also 12. The first edge must stay.
TEST(MinAreaRect, KnownRings) {
  const float pi_6 = static_cast<float>(3.14159265358979323846 / 6);
  const std::vector<Expected> cases = {
      {"unit square", mg::Ring2f{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0.5f, 0.5f}, {1, 1}, mg::kHalfPi},
      {"4 x 2 box: the first edge wins the tie", mg::Ring2f{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {2, 1}, {2, 4},
       mg::kHalfPi},
      {"right triangle: the hypotenuse does not replace the first edge", mg::Ring2f{{0, 0}, {4, 0}, {0, 3}},
       {2, 1.5f}, {3, 4}, mg::kHalfPi},
      {"unit square turned by 30 degrees", turned_unit_square(30), {0.5f * (0.8660254f - 0.5f), 0.5f * (0.5f + 0.8660254f)},
       {1, 1}, pi_6},
      {"inner points and a clockwise ring change nothing",
       mg::Ring2f{{0, 2}, {4, 2}, {2, 1}, {4, 0}, {0, 0}, {1, 1}}, {2, 1}, {2, 4}, mg::kHalfPi},
  };
  for (const Expected& c : cases) {
    const mg::RotateRect2f r = mg::return_min_area_rect(c.ring);
    EXPECT_NEAR(r.center.x, c.center.x, 1e-5) << c.name;
    EXPECT_NEAR(r.center.y, c.center.y, 1e-5) << c.name;
    EXPECT_NEAR(r.size.w, c.size.w, 1e-5) << c.name;
    EXPECT_NEAR(r.size.h, c.size.h, 1e-5) << c.name;
    EXPECT_NEAR(r.radian.radian, c.radian, 1e-5) << c.name;
  }
}

// A ring need not be collinear to count as degenerate: the triangle with legs of 0.001 has area
// 0.001 * 0.001 / 2 = 5e-7.
TEST(MinAreaRect, DegenerateInputsGiveTheDefaultRectangle) {
  const std::vector<std::pair<std::string, mg::Ring2f>> cases = {
      {"empty", mg::Ring2f()},
      {"one point", mg::Ring2f{{3, 3}}},
      {"two points", mg::Ring2f{{0, 0}, {5, 1}}},
      {"collinear", mg::Ring2f{{0, 0}, {1, 1}, {2, 2}, {5, 5}}},
      {"repeated point", mg::Ring2f{{1, 2}, {1, 2}, {1, 2}}},
      {"area 5e-7", mg::Ring2f{{0, 0}, {0.001f, 0}, {0, 0.001f}}},
      // Every caliper difference stays inside the tolerance band: the loops must still end.
      {"sides near 1e-6", mg::Ring2f{{0, 0}, {1e-6f, 0}, {0, 1e-6f}}},
      {"sides near 1e-6 far from the origin", mg::Ring2f{{3, 3}, {3.000001f, 3}, {3, 3.000001f}, {3.000001f, 3.000001f}}},
      {"non-finite", mg::Ring2f{{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0, 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(is_default(mg::return_min_area_rect(c.second))) << c.first;
  }
}

TEST(MinAreaRect, OutputParameterGetsCentreSizeAndAngleOnly) {
  mg::RotateRect2f out(mg::Point2f(9, 9), mg::Size2f(9, 9), mg::Radian(9));
  mg::min_area_rect(mg::Ring2f{{0, 0}, {4, 0}, {0, 3}}, out);
  EXPECT_TRUE(out.center == mg::Point2f(2, 1.5f));
  EXPECT_TRUE(out.size == mg::Size2f(3, 4));

  // The same variable still holds the triangle's result, so a call that returned early without
  // writing would fail here.
  mg::min_area_rect(mg::Ring2f{{0, 0}, {1, 1}}, out);
  EXPECT_TRUE(is_default(out));
}

TEST(MinAreaRect, PolygonsUseTheHullOfTheirOuterRings) {
  const mg::Ring2f outer{{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  const mg::Polygon2f polygon{outer, mg::Ring2f{{1, 1}, {1, 1.5f}, {2, 1.5f}, {2, 1}}};
  const mg::RotateRect2f from_ring = mg::return_min_area_rect(outer);
  for (const mg::RotateRect2f& r :
       {mg::return_min_area_rect(polygon), mg::min_area_rect_impl(polygon), mg::min_area_rect_impl(outer)}) {
    EXPECT_TRUE(r == from_ring);
  }
  // The boxes together span x from 0 to 12 and y from 0 to 2, hence 24. Checking the product
  // leaves open which side is w.
  const mg::MultiPolygon2f two{polygon, mg::Polygon2f{mg::Ring2f{{10, 0}, {12, 0}, {12, 2}, {10, 2}}}};
  const mg::RotateRect2f r = mg::return_min_area_rect(two);
  EXPECT_NEAR(r.size.w * r.size.h, 24, 1e-4);
  EXPECT_TRUE(is_default(mg::return_min_area_rect(mg::MultiPolygon2f())));
  mg::RotateRect2f out;
  mg::min_area_rect(two, out);
  EXPECT_TRUE(out == r);
}

// The radii are doubled and nothing is reordered: 1 and 3 give 2 x 6 with w the shorter side, and
// the angle 4.0 stays although it exceeds pi.
TEST(MinAreaRect, EllipseGivesItsAxesUnnormalised) {
  const mg::Ellipse2f e(mg::Point2f(1, -2), 2.0f, 1.0f, mg::Radian(0.3f));
  const mg::RotateRect2f r = mg::return_min_area_rect(e);
  EXPECT_TRUE(r.center == e.center);
  EXPECT_TRUE(r.size == mg::Size2f(4, 2));
  EXPECT_FLOAT_EQ(r.radian.radian, 0.3f);
  mg::RotateRect2f out;
  mg::min_area_rect(mg::Ellipse2f(mg::Point2f(0, 0), 1.0f, 3.0f, mg::Radian(4.0f)), out);
  EXPECT_TRUE(out.size == mg::Size2f(2, 6));
  EXPECT_FLOAT_EQ(out.radian.radian, 4.0f);
}

// Both helpers measure from their first point: (1, 1) to (2, 3) and (4, 0) gives (1, 2) and (3,
// -1), whose dot product is 3 - 2 = 1. The literal 16777217.0f is stored as 16777216, which
// explains the last expected value.
TEST(MinAreaRect, CrossAndDot) {
  EXPECT_EQ(mg::cross(mg::Point2f(0, 0), mg::Point2f(1, 0), mg::Point2f(0, 1)), 1.0);
  EXPECT_EQ(mg::cross(mg::Point2f(0, 0), mg::Point2f(1, 0), mg::Point2f(0, -1)), -1.0);
  EXPECT_EQ(mg::dot(mg::Point2f(0, 0), mg::Point2f(1, 0), mg::Point2f(2, 5)), 2.0);
  EXPECT_EQ(mg::dot(mg::Point2f(1, 1), mg::Point2f(2, 3), mg::Point2f(4, 0)), 1.0);
  // The products are formed in double: no float rounding of the large terms.
  EXPECT_EQ(mg::cross(mg::Point2f(0, 0), mg::Point2f(16777217.0f, 0), mg::Point2f(0, 3)), 3.0 * 16777216.0);
}

// Differential check against an independent double-precision search over every hull edge.
TEST(MinAreaRect, MatchesBruteForceOnRandomPointSets) {
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
  // Fewer than 3 points would give the default rectangle, whose zero angle fails the range check
  // below.
  std::uniform_int_distribution<int> count(3, 300);
  std::uniform_real_distribution<float> stretch(0.05f, 1.0f);
  std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
  for (int trial = 0; trial < 200; ++trial) {
    // Elongated, turned clouds make the minimum differ clearly from the axis-aligned box.
    const float sx = stretch(rng), sy = stretch(rng), t = turn(rng);
    const float c = std::cos(t), s = std::sin(t);
    const int n = count(rng);
    mg::Ring2f ring;
    std::vector<P> reference;
    for (int i = 0; i < n; ++i) {
      // Stretching comes before turning; the other way round, the long side would follow the x or
      // y axis.
      const float x = coord(rng) * sx, y = coord(rng) * sy;
      const mg::Point2f p(c * x - s * y, s * x + c * y);
      ring.push_back(p);
      // Stores the coordinates already rounded to float, so both searches see identical points.
      reference.push_back({p.x, p.y});
    }
    const mg::RotateRect2f r = mg::return_min_area_rect(ring);
    const double expected = brute_force_min_area(reference);
    const double got = static_cast<double>(r.size.w) * r.size.h;
    // The relative part covers large boxes, about 4 for an area of 40000; the constant keeps thin
    // clouds from needing near-exact agreement.
    ASSERT_NEAR(got, expected, 1e-4 * expected + 1e-3) << "trial " << trial << " with " << n << " points";
    EXPECT_GT(r.radian.radian, 0.0f);
    EXPECT_LE(r.radian.radian, mg::kHalfPi + mg::kEpsilon);

    // Every point lies in the rectangle; size.w runs along the direction of the angle.
    const double ux = std::cos(r.radian.radian), uy = std::sin(r.radian.radian);
    // Grows with the longer side, as float rounding does: a side of 100 allows about 0.1.
    const double tolerance = 1e-3 * (1 + std::max(r.size.w, r.size.h));
    for (const mg::Point2f& p : ring) {
      const double dx = p.x - r.center.x, dy = p.y - r.center.y;
      ASSERT_LE(std::fabs(dx * ux + dy * uy), r.size.w / 2 + tolerance) << "trial " << trial;
      ASSERT_LE(std::fabs(-dx * uy + dy * ux), r.size.h / 2 + tolerance) << "trial " << trial;
    }
  }
}
