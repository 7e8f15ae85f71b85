// The edge-pair finder against synthetic stripes and rings with clutter, its settings and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/measure/measure.h"
#include "synthetic_images.h"

namespace geo = meridex::geometry;
using namespace ovix;
using ovix::synthetic::disc;
using ovix::synthetic::render;
using ovix::synthetic::smooth_texture;
using ovix::synthetic::step;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Blob {
  double x, y, r;
};

// Dark blobs over a picture.
double cluttered(double v, double x, double y, const std::vector<Blob>& blobs) {
  for (const Blob& b : blobs) v *= 1 - disc(x, y, b.x, b.y, b.r, 1.0);
  return v;
}

// The signed distance of p from the line through q with unit normal n.
double side(const geo::Point2f& p, double qx, double qy, double nx, double ny) {
  return (p.x - qx) * nx + (p.y - qy) * ny;
}

TEST(FindEdgePair, FindsTheLinesOfAStripeDespiteClutter) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(-kPi, kPi), width(14, 30), shift(-3, 3);
  for (int trial = 0; trial < 8; ++trial) {
    const double a = angle(rng), w = width(rng), s = shift(rng), nx = std::cos(a), ny = std::sin(a);
    const double lo = s - w / 2, hi = s + w / 2;
    // Blobs inside the stripe on two of the fifteen calipers.
    const std::vector<Blob> blobs = {{100 + s * nx + 30 * ny, 100 + s * ny - 30 * nx, 3.5},
                                     {100 + s * nx - 12 * ny, 100 + s * ny + 12 * nx, 3.5}};
    const Mat image = render(200, 40, 180, 2.0, rng, [&](double x, double y) {
      const double band = step(x, y, 100 + lo * nx, 100 + lo * ny, nx, ny, 1.0) *
                          (1 - step(x, y, 100 + hi * nx, 100 + hi * ny, nx, ny, 1.0));
      return cluttered(band, x, y, blobs);
    });
    LineProfileCaliperSet set;
    // The segment runs along (ny, -nx): its left-hand normal, the search direction, is n.
    ASSERT_TRUE(set.set_lineseg(geo::Segment2f(geo::Point2f(float(100 - 45 * ny), float(100 + 45 * nx)),
                                               geo::Point2f(float(100 + 45 * ny), float(100 - 45 * nx)))));
    set.set_caliper_height(70);
    set.set_caliper_width(4);
    set.set_caliper_space(2);
    FindEdgePair finder(set);
    ASSERT_TRUE(finder.execute(image)) << trial;
    geo::Segment2f first, second;
    ASSERT_TRUE(finder.get_line_edge_pair(first, second));
    for (const geo::Point2f& p : {first.first, first.second}) {
      EXPECT_NEAR(side(p, 100 + lo * nx, 100 + lo * ny, nx, ny), 0, 0.1) << trial;
    }
    for (const geo::Point2f& p : {second.first, second.second}) {
      EXPECT_NEAR(side(p, 100 + hi * nx, 100 + hi * ny, nx, ny), 0, 0.1) << trial;
    }
    EXPECT_NEAR(side(second.first, first.first.x, first.first.y, nx, ny), w, 0.1);
    EXPECT_NEAR(side(second.second, first.second.x, first.second.y, nx, ny), w, 0.1);
    // The segments span the set's length; the blobs' calipers are outliers of edge 2.
    EXPECT_NEAR(std::hypot(first.second.x - first.first.x, first.second.y - first.first.y), 90, 0.5);
    geo::MultiPoint2f points;
    std::vector<bool> inner;
    ASSERT_TRUE(finder.get_edge2_points(points, &inner));
    EXPECT_EQ(points.size(), finder.get_caliper_rects().size());
    EXPECT_EQ(std::count(inner.begin(), inner.end(), false), 2) << trial;
    geo::Arc2f arc1, arc2;
    EXPECT_FALSE(finder.get_arc_edge_pair(arc1, arc2));
  }
}

// A set of n calipers 10 px wide side by side along x = 100, searching along +x.
LineProfileCaliperSet calipers_along_y(int n, int height) {
  LineProfileCaliperSet set;
  set.set_lineseg(geo::Segment2f(geo::Point2f(100, float(100 + 5 * n)), geo::Point2f(100, float(100 - 5 * n))));
  set.set_caliper_height(height);
  set.set_caliper_width(10);
  set.set_caliper_space(0);
  return set;
}

// The finder finds the upright bar from x0 to x0 + width: both its lines within `tolerance` px
// at their ends.
void expect_bar(FindEdgePair& finder, const Mat& image, double x0, double width, double tolerance,
                const std::string& name) {
  ASSERT_TRUE(finder.execute(image)) << name;
  geo::Segment2f first, second;
  ASSERT_TRUE(finder.get_line_edge_pair(first, second)) << name;
  EXPECT_NEAR(first.first.x, x0, tolerance) << name;
  EXPECT_NEAR(first.second.x, x0, tolerance) << name;
  EXPECT_NEAR(second.first.x, x0 + width, tolerance) << name;
  EXPECT_NEAR(second.second.x, x0 + width, tolerance) << name;
}

// A bright bar seen by as few as two calipers, noiseless or noisy: both its edges are found; a
// single caliper fixes no line.
TEST(FindEdgePair, FindsABarFromTwoCalipersOn) {
  const double x0 = 90.3;
  for (int n : {1, 2, 3, 4, 6}) {
    for (double width : {8.0, 21.6}) {
      for (double noise : {0.0, 2.0}) {
        std::mt19937 rng(static_cast<uint32_t>(n * 10 + width + noise));
        const Mat image = render(200, 50, 170, noise, rng, [&](double x, double y) {
          return step(x, y, x0, 0, 1, 0, 1.0) - step(x, y, x0 + width, 0, 1, 0, 1.0);
        });
        FindEdgePair finder(calipers_along_y(n, 60));
        ASSERT_EQ(finder.get_caliper_rects().size(), size_t(n));
        const std::string name = std::to_string(n) + " calipers, width " + std::to_string(width) + " noise " +
                                 std::to_string(noise);
        if (n == 1) {
          EXPECT_FALSE(finder.execute(image)) << name;
          continue;
        }
        expect_bar(finder, image, x0, width, 0.25, name);
      }
    }
  }
}

// A bright bar over a mottled ground (a smooth texture of a twenty-fifth of the bar's contrast)
// seen by four to six calipers 10 px apart: the ground bends the edges' places more than their
// own noise tells, yet both edges are found.
TEST(FindEdgePair, FindsABarOnAMottledGround) {
  const double x0 = 90.3, width = 16.0;
  for (double sigma : {2.0, 3.0}) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      const Mat ground = smooth_texture(200, sigma, seed);
      std::mt19937 rng(seed);
      Mat image = render(200, 80, 180, 0.0, rng, [&](double x, double y) {
        return step(x, y, x0, 0, 1, 0, 1.2) - step(x, y, x0 + width, 0, 1, 0, 1.2);
      });
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
          const double v = image.ptr(y)[x] + (ground.ptr(y)[x] - 128.0) * 4.0 / 25.0;
          image.ptr(y)[x] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
        }
      }
      for (int n : {4, 5, 6}) {
        LineProfileCaliperSet set;
        set.set_lineseg(geo::Segment2f(geo::Point2f(100, float(100 + 10 * n)), geo::Point2f(100, float(100 - 10 * n))));
        set.set_caliper_height(60);
        set.set_caliper_width(10);
        set.set_caliper_space(10);
        FindEdgePair finder(set);
        finder.set_edge_polarity(EdgePolarityType::kDarkToLight, EdgePolarityType::kLightToDark);
        const std::string name =
            "sigma " + std::to_string(sigma) + " seed " + std::to_string(seed) + " calipers " + std::to_string(n);
        expect_bar(finder, image, x0, width, 1.0, name);
      }
    }
  }
}

// Smooth textures hold edges of either polarity everywhere: two or three calipers find no pair
// of lines in them.
TEST(FindEdgePair, RefusesSmoothTexturesWithFewCalipers) {
  for (double sigma : {2.0, 6.0, 8.0, 12.0}) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      const Mat image = smooth_texture(200, sigma, seed);
      for (int n : {2, 3}) {
        FindEdgePair finder(calipers_along_y(n, 60));
        EXPECT_FALSE(finder.execute(image)) << "sigma " << sigma << " seed " << seed << " calipers " << n;
      }
    }
  }
}

TEST(FindEdgePair, FindsTheCirclesOfARing) {
  std::mt19937 rng(5);
  const double cx = 101.3, cy = 98.6, r1 = 41.2, r2 = 58.7;
  const std::vector<Blob> blobs = {{cx + 50, cy, 3.5}, {cx, cy - 50, 3.5}, {cx - 35, cy + 35, 3.5}};
  const Mat image = render(200, 40, 180, 2.0, rng, [&](double x, double y) {
    return cluttered(disc(x, y, cx, cy, r2, 1.0) - disc(x, y, cx, cy, r1, 1.0), x, y, blobs);
  });
  CircleProfileCaliperSet set;
  ASSERT_TRUE(set.set_roi(geo::Point2f(100, 100), 30, 70, geo::Radian(0.f), geo::Radian(float(2 * kPi))));
  set.set_caliper_width(4);
  set.set_caliper_space(4);
  FindEdgePair finder(set);
  ASSERT_TRUE(finder.execute(image));
  geo::Arc2f inner, outer;
  ASSERT_TRUE(finder.get_arc_edge_pair(inner, outer));
  EXPECT_NEAR(inner.center.x, cx, 0.1);
  EXPECT_NEAR(inner.center.y, cy, 0.1);
  EXPECT_NEAR(inner.radius, r1, 0.1);
  EXPECT_NEAR(outer.center.x, cx, 0.1);
  EXPECT_NEAR(outer.center.y, cy, 0.1);
  EXPECT_NEAR(outer.radius - inner.radius, r2 - r1, 0.1);
  EXPECT_FLOAT_EQ(outer.end_angle.radian, float(2 * kPi));
  geo::Segment2f a, b;
  EXPECT_FALSE(finder.get_line_edge_pair(a, b));
}

TEST(FindEdgePair, PairSizeAndDirectionChooseThePair) {
  std::mt19937 rng(3);
  // Light bands at [-30, -20] and [-5, 15] along +x.
  const Mat image = render(200, 40, 180, 2.0, rng, [&](double x, double y) {
    return step(x, y, 70, 0, 1, 0, 1.0) * (1 - step(x, y, 80, 0, 1, 0, 1.0)) +
           step(x, y, 95, 0, 1, 0, 1.0) * (1 - step(x, y, 115, 0, 1, 0, 1.0));
  });
  LineProfileCaliperSet set;
  ASSERT_TRUE(set.set_lineseg(geo::Segment2f(geo::Point2f(100, 140), geo::Point2f(100, 60))));
  set.set_caliper_height(90);
  FindEdgePair finder(set);
  geo::Segment2f first, second;
  ASSERT_TRUE(finder.execute(image));
  ASSERT_TRUE(finder.get_line_edge_pair(first, second));
  EXPECT_NEAR(first.first.x, 70, 0.1);
  EXPECT_NEAR(second.first.x, 80, 0.1);
  finder.enable_pair_size(true);
  ASSERT_TRUE(finder.set_pair_size(20));
  ASSERT_TRUE(finder.execute(image));
  ASSERT_TRUE(finder.get_line_edge_pair(first, second));
  EXPECT_NEAR(first.first.x, 95, 0.1);
  EXPECT_NEAR(second.first.x, 115, 0.1);
  // From the right, edge 1 falls from light to dark: the nearer band's edges, in that order.
  finder.enable_pair_size(false);
  ASSERT_TRUE(finder.set_find_direction(kFindDirectionRightToLeft));
  finder.set_edge_polarity(EdgePolarityType::kLightToDark, EdgePolarityType::kDarkToLight);
  ASSERT_TRUE(finder.execute(image));
  ASSERT_TRUE(finder.get_line_edge_pair(first, second));
  EXPECT_NEAR(first.first.x, 115, 0.1);
  EXPECT_NEAR(second.first.x, 95, 0.1);
  // A mask over the whole region leaves no edge.
  finder.set_mask_region(geo::MultiPolygon2f{geo::Polygon2f{
      geo::Ring2f{geo::Point2f(0, 0), geo::Point2f(200, 0), geo::Point2f(200, 200), geo::Point2f(0, 200)}}});
  EXPECT_FALSE(finder.execute(image));
  EXPECT_FALSE(finder.get_line_edge_pair(first, second));
  geo::MultiPoint2f points;
  EXPECT_FALSE(finder.get_edge1_points(points, nullptr));
}

TEST(FindEdgePair, SettingsAndBadInput) {
  FindEdgePair finder;
  EXPECT_FALSE(finder.get_pair_size_enabled());
  EXPECT_EQ(finder.get_pair_size(), 10.0);
  EXPECT_EQ(finder.get_outlier_ratio(), 0.3);
  EXPECT_FALSE(finder.set_pair_size(0));
  EXPECT_FALSE(finder.set_pair_size(NAN));
  EXPECT_FALSE(finder.set_find_direction(static_cast<FindDirectionType>(4)));
  EXPECT_FALSE(finder.set_contrast_percent_threshold(1.5));
  EXPECT_FALSE(finder.set_contrast_threshold(-1));
  EXPECT_FALSE(finder.set_filter_half_size(0));
  EXPECT_FALSE(finder.set_outlier_ratio(1));
  finder.set_edge_polarity(static_cast<EdgePolarityType>(9), EdgePolarityType::kBoth);
  EXPECT_EQ(finder.get_edge1_polarity(), EdgePolarityType::kDarkToLight);
  EXPECT_EQ(finder.get_edge2_polarity(), EdgePolarityType::kBoth);
  // Nothing to find before a set is given, on an empty image or one of another kind.
  EXPECT_TRUE(finder.get_caliper_rects().empty());
  EXPECT_FALSE(finder.execute(Mat(50, 50, OV_8UC1, Scalar::all(0))));
  CircleProfileCaliperSet arc;
  ASSERT_TRUE(arc.set_arc(geo::Arc2f(geo::Point2f(50, 50), 30, geo::Radian(0.f), geo::Radian(1.f))));
  ASSERT_TRUE(finder.set_profile_caliperset(arc));
  EXPECT_FALSE(finder.execute(Mat()));
  EXPECT_FALSE(finder.execute(Mat(100, 100, OV_8UC3, Scalar::all(0))));
  LineProfileCaliperSet line;
  EXPECT_FALSE(finder.get_profile_caliperset(line));
  CircleProfileCaliperSet out;
  ASSERT_TRUE(finder.get_profile_caliperset(out));
  EXPECT_EQ(out.get_arc().radius, 30);
  // Copies share the finder.
  FindEdgePair copy;
  copy = finder;
  copy.enable_pair_size(true);
  EXPECT_TRUE(finder.get_pair_size_enabled());
}

}  // namespace
