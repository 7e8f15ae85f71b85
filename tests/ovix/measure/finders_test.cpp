// Shape finders against synthetic truth: blurred edges at random sub-pixel positions and
// orientations, noise of sigma 2 and clutter blobs that spoil up to a fifth of the calipers; plus
// the settings, the regions, the caliper layout and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/measure/measure.h"
#include "synthetic_images.h"

namespace geo = meridex::geometry;
using namespace ovix;
using ovix::synthetic::disc;
using ovix::synthetic::render;
using ovix::synthetic::step;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSize = 400;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Dark blobs of radius 5 on the bright side of the edge, their near rim 5 to 11 px from it: edges
// as strong as the true one.
struct Blob {
  double x, y;
};
double with_blobs(double v, double x, double y, const std::vector<Blob>& blobs) {
  for (const Blob& b : blobs) v *= 1 - disc(x, y, b.x, b.y, 5.0, 1.0);
  return v;
}

TEST(FindLine, MeetsItsAccuracyWithNoiseAndClutter) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(-kPi, kPi), shift(-4, 4), unit(0, 1);
  std::vector<double> angle_err, pos_err;
  for (int trial = 0; trial < 24; ++trial) {
    const double a = angle(rng), c = kSize / 2.0 + shift(rng), cy = kSize / 2.0 + shift(rng);
    // The line runs along (cos a, sin a); the region's y direction (-sin a, cos a) crosses it
    // from dark to bright.
    const double nx = -std::sin(a), ny = std::cos(a), ex = std::cos(a), ey = std::sin(a);
    const double px = c + 0.37 * nx, py = cy + 0.37 * ny;
    std::vector<Blob> blobs;
    for (int k = 0; k < 4; ++k) {
      const double t = -140 + 280 * unit(rng), gap = 10 + 4 * unit(rng);
      blobs.push_back({px + t * ex + gap * nx, py + t * ey + gap * ny});
    }
    const Mat image = render(kSize, 60, 160, 2.0, rng, [&](double x, double y) {
      return with_blobs(step(x, y, px, py, nx, ny, 1.0), x, y, blobs);
    });
    FindLine finder;
    ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(float(c), float(cy)), geo::Size2f(300, 40),
                                                 geo::Radian(float(a)))));
    geo::Segment2f seg;
    double rms = -1;
    ASSERT_TRUE(finder.execute(image, seg, &rms)) << trial;
    const double dx = seg.second.x - seg.first.x, dy = seg.second.y - seg.first.y;
    // From the region's -x side to its +x side, across the whole region.
    EXPECT_NEAR(dx * ex + dy * ey, 300, 1.0);
    angle_err.push_back(std::abs(std::atan2(dx * ey - dy * ex, dx * ex + dy * ey)) * 180 / kPi);
    const double mx = 0.5 * (seg.first.x + seg.second.x), my = 0.5 * (seg.first.y + seg.second.y);
    pos_err.push_back(std::abs((mx - px) * nx + (my - py) * ny));
    EXPECT_LT(rms, 0.3);
    geo::MultiPoint2f pts;
    std::vector<bool> inner;
    ASSERT_TRUE(finder.get_edge_points(pts, &inner));
    ASSERT_EQ(pts.size(), inner.size());
    // Every point the blobs spoiled is an outlier.
    for (size_t i = 0; i < pts.size(); ++i) {
      if (std::abs((pts[i].x - px) * nx + (pts[i].y - py) * ny) > 2) {
        EXPECT_FALSE(inner[i]);
      }
    }
  }
  EXPECT_LT(median(angle_err), 0.02);
  EXPECT_LT(median(pos_err), 0.05);
  EXPECT_LT(*std::max_element(pos_err.begin(), pos_err.end()), 0.2);
}

TEST(FindCircle, MeetsItsAccuracyWithNoiseAndClutter) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> shift(-5, 5), radius(60, 150), unit(0, 1);
  std::vector<double> centre_err, radius_err;
  for (int trial = 0; trial < 24; ++trial) {
    const double cx = kSize / 2.0 + shift(rng), cy = kSize / 2.0 + shift(rng), r = radius(rng);
    std::vector<Blob> blobs;
    for (int k = 0; k < 8; ++k) {
      const double t = 2 * kPi * unit(rng), rr = r - 12 - 4 * unit(rng);
      blobs.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
    }
    const Mat image = render(kSize, 50, 170, 2.0, rng,
                             [&](double x, double y) { return with_blobs(disc(x, y, cx, cy, r, 1.0), x, y, blobs); });
    FindCircle finder;
    // Outwards from inside, over the full turn, the region's centre off the circle's.
    ASSERT_TRUE(finder.set_roi(geo::Point2f(float(kSize / 2.0), float(kSize / 2.0)), r - 20, r + 20,
                               geo::Radian(0.3f), geo::Radian(float(2 * kPi))));
    geo::Arc2f arc;
    double rms = -1;
    ASSERT_TRUE(finder.execute(image, arc, &rms)) << trial;
    centre_err.push_back(std::hypot(arc.center.x - cx, arc.center.y - cy));
    radius_err.push_back(std::abs(arc.radius - r));
    EXPECT_FLOAT_EQ(arc.start_angle.radian, 0.3f);
    EXPECT_FLOAT_EQ(arc.end_angle.radian, float(0.3 + 2 * kPi));
    EXPECT_LT(rms, 0.3);
  }
  EXPECT_LT(median(centre_err), 0.05);
  EXPECT_LT(median(radius_err), 0.05);
  EXPECT_LT(*std::max_element(centre_err.begin(), centre_err.end()), 0.2);
  EXPECT_LT(*std::max_element(radius_err.begin(), radius_err.end()), 0.2);
}

TEST(FindCircle, FindsAnArcInwardsWithManualCalipers) {
  std::mt19937 rng(3);
  const double cx = 180.4, cy = 210.7, r = 120.3;
  // Bright ring outside a dark disc: inwards, from light to dark.
  const Mat image = render(kSize, 200, 40, 2.0, rng, [&](double x, double y) { return disc(x, y, cx, cy, r, 1.2); });
  FindCircle finder;
  ASSERT_TRUE(finder.set_roi(geo::Arc2f(geo::Point2f(182, 208), 140, geo::Radian(-0.5f), geo::Radian(1.5f)), 0.8));
  EXPECT_TRUE(finder.set_caliper_auto(false));
  EXPECT_TRUE(finder.set_caliper_width(6));
  EXPECT_TRUE(finder.set_caliper_space(2));
  EXPECT_TRUE(finder.set_edge_polarity(EdgePolarityType::kLightToDark));
  const auto rects = finder.get_caliper_rects();
  ASSERT_EQ(rects.size(), size_t(std::floor((2.0 * 126 - 6) / 8) + 1));
  EXPECT_FLOAT_EQ(rects[0].size.w, 28);
  EXPECT_FLOAT_EQ(rects[0].size.h, 6);
  geo::Arc2f arc;
  ASSERT_TRUE(finder.execute(image, arc));
  EXPECT_NEAR(arc.center.x, cx, 0.2);
  EXPECT_NEAR(arc.center.y, cy, 0.2);
  EXPECT_NEAR(arc.radius, r, 0.1);
  // Dark to light finds nothing there.
  EXPECT_TRUE(finder.set_edge_polarity(EdgePolarityType::kDarkToLight));
  geo::Arc2f untouched(geo::Point2f(1, 2), 3, geo::Radian(0.f), geo::Radian(1.f));
  EXPECT_FALSE(finder.execute(image, untouched));
  EXPECT_EQ(untouched.radius, 3);
}

TEST(FindCircle, RegionFormsAreOneRegion) {
  FindCircle finder;
  ASSERT_TRUE(finder.set_roi(geo::Arc2f(geo::Point2f(10, 20), 50, geo::Radian(0.5f), geo::Radian(2.0f)), 2.0));
  geo::Point2f c;
  double r0 = 0, r1 = 0;
  geo::Radian a, span;
  finder.get_roi(c, r0, r1, a, span);
  EXPECT_EQ(c.x, 10);
  EXPECT_EQ(c.y, 20);
  EXPECT_EQ(r0, 50);
  EXPECT_EQ(r1, 100);
  EXPECT_FLOAT_EQ(a.radian, 0.5f);
  EXPECT_FLOAT_EQ(span.radian, 1.5f);
  ASSERT_TRUE(finder.set_roi(geo::Point2f(1, 2), 30, 15, geo::Radian(-1.f), geo::Radian(-3.f)));
  geo::Arc2f arc;
  double scale = 0;
  finder.get_roi(arc, scale);
  EXPECT_EQ(arc.radius, 30);
  EXPECT_EQ(scale, 0.5);
  EXPECT_FLOAT_EQ(arc.start_angle.radian, -1.f);
  EXPECT_FLOAT_EQ(arc.end_angle.radian, -4.f);
  // Refused regions keep the last one: radii less than a pixel apart, a negative radius, no span,
  // non-finite values.
  const double nan = std::nan("");
  EXPECT_FALSE(finder.set_roi(geo::Point2f(0, 0), 30, 30.5, geo::Radian(0.f), geo::Radian(1.f)));
  EXPECT_FALSE(finder.set_roi(geo::Point2f(0, 0), -5, 30, geo::Radian(0.f), geo::Radian(1.f)));
  EXPECT_FALSE(finder.set_roi(geo::Point2f(0, 0), 10, 30, geo::Radian(0.f), geo::Radian(0.f)));
  EXPECT_FALSE(finder.set_roi(geo::Point2f(0, 0), nan, 30, geo::Radian(0.f), geo::Radian(1.f)));
  EXPECT_FALSE(finder.set_roi(geo::Arc2f(geo::Point2f(0, 0), 10, geo::Radian(0.f), geo::Radian(1.f)), nan));
  finder.get_roi(arc, scale);
  EXPECT_EQ(arc.radius, 30);
}

TEST(FindLine, SettingsKeepRefusedValues) {
  FindLine finder;
  EXPECT_EQ(finder.get_edge_polarity(), EdgePolarityType::kBoth);
  EXPECT_EQ(finder.get_edge_threshold(), 10);
  EXPECT_EQ(finder.get_edge_order(), EdgeOrderType::kBestScore);
  EXPECT_EQ(finder.get_edge_width(), 2);
  EXPECT_TRUE(finder.is_caliper_auto());
  EXPECT_EQ(finder.get_outliers_ratio(), 0.3);
  EXPECT_FALSE(finder.set_edge_polarity(static_cast<EdgePolarityType>(7)));
  EXPECT_FALSE(finder.set_edge_threshold(0));
  EXPECT_FALSE(finder.set_edge_threshold(256));
  EXPECT_TRUE(finder.set_edge_threshold(255));
  finder.set_edge_order(static_cast<EdgeOrderType>(-1));
  EXPECT_EQ(finder.get_edge_order(), EdgeOrderType::kBestScore);
  EXPECT_FALSE(finder.set_edge_width(0));
  EXPECT_FALSE(finder.set_caliper_width(0));
  EXPECT_FALSE(finder.set_caliper_space(-1));
  EXPECT_FALSE(finder.set_outliers_ratio(1.0));
  EXPECT_FALSE(finder.set_outliers_ratio(std::nan("")));
  EXPECT_TRUE(finder.set_outliers_ratio(0));
  EXPECT_EQ(finder.get_edge_polarity(), EdgePolarityType::kBoth);
  EXPECT_EQ(finder.get_edge_width(), 2);
  EXPECT_EQ(finder.get_caliper_width(), 10);
  EXPECT_EQ(finder.get_caliper_space(), 10);
  EXPECT_EQ(finder.get_outliers_ratio(), 0);
  // Copies share the settings and keep their own region.
  FindLine copy = finder;
  copy.set_edge_threshold(42);
  EXPECT_EQ(finder.get_edge_threshold(), 42);
}

TEST(FindLine, CalipersFollowTheMode) {
  FindLine finder;
  EXPECT_TRUE(finder.get_caliper_rects().empty());
  EXPECT_FALSE(finder.set_roi(geo::RotateRect2f(geo::Point2f(0, 0), geo::Size2f(0.5f, 10), geo::Radian(0.f))));
  ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(100, 50), geo::Size2f(320, 30), geo::Radian(0.f))));
  const auto autos = finder.get_caliper_rects();
  EXPECT_EQ(autos.size(), 64u);
  EXPECT_FLOAT_EQ(autos[0].size.h, 5);
  EXPECT_FLOAT_EQ(autos[0].size.w, 30);
  // Searching along the region's y direction.
  EXPECT_NEAR(autos[0].radian.radian, kPi / 2, 1e-6);
  finder.set_caliper_auto(false);
  const auto manual = finder.get_caliper_rects();
  EXPECT_EQ(manual.size(), size_t(std::floor((320.0 - 10) / 20) + 1));
  EXPECT_FLOAT_EQ(manual[0].size.h, 10);
}

TEST(FindLine, EdgeOrderPicksAmongParallelEdges) {
  std::mt19937 rng(5);
  // Two rising edges at y = 80.3 and y = 120.6, the second stronger.
  const Mat image = render(200, 30, 230, 0.0, rng, [](double x, double y) {
    return 0.3 * step(x, y, 0, 80.3, 0, 1, 1.0) + 0.7 * step(x, y, 0, 120.6, 0, 1, 1.0);
  });
  FindLine finder;
  ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(100, 100), geo::Size2f(150, 80), geo::Radian(0.f))));
  const std::pair<EdgeOrderType, double> cases[] = {
      {EdgeOrderType::kBestScore, 120.6}, {EdgeOrderType::kFirstEdge, 80.3}, {EdgeOrderType::kLastEdge, 120.6}};
  for (const auto& [order, y] : cases) {
    finder.set_edge_order(order);
    geo::Segment2f seg;
    ASSERT_TRUE(finder.execute(image, seg));
    EXPECT_NEAR(seg.first.y, y, 0.05);
    EXPECT_NEAR(seg.second.y, y, 0.05);
    EXPECT_NEAR(seg.first.x, 25, 1e-3);
    EXPECT_NEAR(seg.second.x, 175, 1e-3);
  }
  // A mask over the strong edge leaves the weak one.
  finder.set_edge_order(EdgeOrderType::kBestScore);
  geo::MultiPolygon2f mask;
  mask.push_back(geo::Polygon2f({geo::Ring2f({geo::Point2f(0, 110), geo::Point2f(200, 110), geo::Point2f(200, 130),
                                              geo::Point2f(0, 130), geo::Point2f(0, 110)})}));
  finder.set_mask_region(mask);
  geo::Segment2f seg;
  ASSERT_TRUE(finder.execute(image, seg));
  EXPECT_NEAR(seg.first.y, 80.3, 0.05);
}

TEST(FindLine, BadInputAnswersFalseAndLeavesTheResult) {
  FindLine finder;
  std::mt19937 rng(1);
  const Mat flat = render(100, 90, 90, 0.0, rng, [](double, double) { return 0.0; });
  const geo::Segment2f before(geo::Point2f(1, 2), geo::Point2f(3, 4));
  geo::Segment2f seg = before;
  double rms = -7;
  // No region, an empty image, a colour image, a flat image, a region outside the image.
  EXPECT_FALSE(finder.execute(flat, seg, &rms));
  ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(50, 50), geo::Size2f(60, 20), geo::Radian(0.f))));
  EXPECT_FALSE(finder.execute(Mat(), seg, &rms));
  EXPECT_FALSE(finder.execute(Mat(100, 100, OV_8UC3), seg, &rms));
  EXPECT_FALSE(finder.execute(flat, seg, &rms));
  geo::MultiPoint2f pts{{1, 1}};
  EXPECT_FALSE(finder.get_edge_points(pts));
  EXPECT_TRUE(pts.empty());
  ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(500, 500), geo::Size2f(60, 20), geo::Radian(0.f))));
  EXPECT_FALSE(finder.execute(flat, seg, &rms));
  EXPECT_EQ(seg.first.x, before.first.x);
  EXPECT_EQ(seg.second.y, before.second.y);
  EXPECT_EQ(rms, -7);
  // One caliper with an edge fits no line.
  const Mat edge = render(100, 20, 200, 0.0, rng, [](double x, double y) { return step(x, y, 0, 50, 0, 1, 1.0); });
  ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(50, 50), geo::Size2f(60, 20), geo::Radian(0.f))));
  finder.set_caliper_auto(false);
  finder.set_caliper_width(40);
  EXPECT_EQ(finder.get_caliper_rects().size(), 1u);
  EXPECT_FALSE(finder.execute(edge, seg, &rms));
  std::vector<bool> inner;
  EXPECT_TRUE(finder.get_edge_points(pts, &inner));
  EXPECT_EQ(inner, std::vector<bool>{false});
}

}  // namespace
