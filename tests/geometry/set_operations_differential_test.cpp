// Compares the library's overlays, hulls and centroids with Boost.Geometry run directly on its
// own model types, over random inputs.

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/boost_models.h"

namespace {

// Open rings, as the library keeps them.
using ModelPoint = Model<float, false>::Point;
using ModelPolygon = Model<float, false>::Polygon;
using ModelMulti = Model<float, false>::MultiPolygon;
using ModelRing = Model<float, false>::Ring;

constexpr int kCases = 2500;

// A star-shaped (hence simple) counter-clockwise polygon around a random centre, sometimes with
// a small hole.
struct RandomPolygons {
  std::mt19937 rng{12345};

  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

  mg::Ring2f star(float cx, float cy, float r_min, float r_max, int n, bool clockwise) {
    std::vector<float> angles(n);
    for (float& a : angles) a = uniform(0.0f, 6.2831855f);
    std::sort(angles.begin(), angles.end());
    mg::Ring2f ring;
    for (float a : angles) {
      const float r = uniform(r_min, r_max);
      ring.push_back(mg::Point2f(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    if (clockwise) std::reverse(ring.begin(), ring.end());
    return ring;
  }

  mg::Polygon2f polygon() {
    const float cx = uniform(-5, 5), cy = uniform(-5, 5);
    const int n = std::uniform_int_distribution<int>(3, 24)(rng);
    mg::Polygon2f p;
    p.outer = star(cx, cy, 3.0f, 8.0f, n, false);
    if (rng() % 3 == 0) p.inners.push_back(star(cx, cy, 0.5f, 1.5f, 6, true));
    return p;
  }
};

// The library's area is accumulated in double and rounded to float.
double tolerance(double reference) { return 1e-6 * (1.0 + std::fabs(reference)); }

}  // namespace

TEST(OverlayDifferential, AreasMatchBoostOnItsOwnTypes) {
  RandomPolygons gen;
  int compared = 0;
  for (int i = 0; i < kCases; ++i) {
    const mg::Polygon2f a = gen.polygon();
    const mg::Polygon2f b = gen.polygon();
    const ModelPolygon ma = to_model<float, false>(a);
    const ModelPolygon mb = to_model<float, false>(b);

    mg::MultiPolygon2f ours_i, ours_d;
    mg::intersection(a, b, ours_i);
    mg::difference(a, b, ours_d);
    const mg::MultiPolygon2f ours_u = mg::return_union_areal(a, b);
    const mg::MultiPolygon2f ours_s = mg::return_sym_difference(a, b);

    ModelMulti ref_i, ref_u, ref_d, ref_s;
    bg::intersection(ma, mb, ref_i);
    bg::union_(ma, mb, ref_u);
    bg::difference(ma, mb, ref_d);
    // Boost's own sym_difference unites the two differences and that union can drop pieces; the
    // library hands out the two differences, so they are the reference.
    ModelMulti ref_s2;
    bg::difference(ma, mb, ref_s);
    bg::difference(mb, ma, ref_s2);
    ref_s.insert(ref_s.end(), ref_s2.begin(), ref_s2.end());

    SCOPED_TRACE(i);
    const std::pair<const mg::MultiPolygon2f*, const ModelMulti*> pairs[] = {
        {&ours_i, &ref_i}, {&ours_u, &ref_u}, {&ours_d, &ref_d}, {&ours_s, &ref_s}};
    for (const auto& [ours, ref] : pairs) {
      const double ref_area = bg::area(*ref);
      ASSERT_NEAR(mg::area(*ours), ref_area, tolerance(ref_area));
      ASSERT_EQ(ours->size(), ref->size());
      ++compared;
    }
  }
  EXPECT_EQ(compared, 4 * kCases);
}

TEST(OverlayDifferential, HullAndCentroidMatchBoostOnItsOwnTypes) {
  RandomPolygons gen;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    // Random point clouds (not simple rings) for the hull, star polygons for the centroid.
    mg::Ring2f cloud;
    ModelRing model_cloud;
    const int n = std::uniform_int_distribution<int>(1, 60)(gen.rng);
    for (int k = 0; k < n; ++k) {
      const float x = std::round(gen.uniform(-20, 20)) * (i % 2 ? 1.0f : 0.37f);
      const float y = std::round(gen.uniform(-20, 20));
      cloud.push_back(mg::Point2f(x, y));
      model_cloud.push_back(ModelPoint(x, y));
    }
    const mg::Ring2f hull = mg::return_convex_hull(cloud);
    ModelRing ref_hull;
    bg::convex_hull(model_cloud, ref_hull);
    ASSERT_EQ(hull.size(), ref_hull.size());
    for (std::size_t k = 0; k < hull.size(); ++k) {
      ASSERT_EQ(hull[k].x, ref_hull[k].x());
      ASSERT_EQ(hull[k].y, ref_hull[k].y());
    }

    const mg::Polygon2f p = gen.polygon();
    const mg::Point2f c = mg::centroid(p.outer);
    ModelPoint ref_c;
    bg::centroid(to_model<float, false>(p).outer(), ref_c);
    ASSERT_EQ(c.x, ref_c.x());
    ASSERT_EQ(c.y, ref_c.y());
    const mg::Point2f pc = mg::centroid(p);
    bg::centroid(to_model<float, false>(p), ref_c);
    ASSERT_EQ(pc.x, ref_c.x());
    ASSERT_EQ(pc.y, ref_c.y());
  }
}
