// Shape finders against synthetic truth: blurred edges at random sub-pixel positions and
// orientations, noise of sigma 2 and clutter blobs that spoil up to a fifth of the calipers; plus
// the settings, the regions, the caliper layout and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/measure/measure.h"
#include "../support/builders.h"
#include "synthetic_images.h"

namespace geo = meridex::geometry;
using namespace ovix;
using ovix::synthetic::disc;
using ovix::synthetic::render;
using ovix::synthetic::render_float;
using ovix::synthetic::smooth_texture;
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

// A span of many turns lays the calipers of one turn: the same calipers and the same circle as a
// full turn, at once (1e10 would otherwise lay some 570,000 calipers).
TEST(FindCircle, ASpanOfManyTurnsSearchesOneTurn) {
  std::mt19937 rng(5);
  const Mat image = render(160, 50, 170, 2.0, rng, [](double x, double y) { return disc(x, y, 80.3, 79.6, 40, 1.0); });
  auto search = [&](double span, geo::Arc2f& arc, size_t& calipers) {
    FindCircle finder;
    if (!finder.set_roi(geo::Point2f(80, 80), 30, 50, geo::Radian(0.5f), geo::Radian(float(span)))) return false;
    calipers = finder.get_caliper_rects().size();
    return finder.execute(image, arc);
  };
  geo::Arc2f turn, many;
  size_t n_turn = 0, n_many = 0;
  ASSERT_TRUE(search(2 * kPi, turn, n_turn));
  for (double span : {1e10, -1e10, 50.0}) {
    ASSERT_TRUE(search(span, many, n_many)) << span;
    EXPECT_EQ(n_many, n_turn) << span;
    EXPECT_NEAR(many.center.x, turn.center.x, span > 0 ? 0.0 : 0.01) << span;
    EXPECT_NEAR(many.center.y, turn.center.y, span > 0 ? 0.0 : 0.01) << span;
    EXPECT_NEAR(many.radius, turn.radius, span > 0 ? 0.0 : 0.01) << span;
    // The result's arc keeps the span given.
    EXPECT_FLOAT_EQ(many.end_angle.radian - many.start_angle.radian, float(0.5 + span) - 0.5f) << span;
  }
}

// At the caliper: a profile that no single step fits (steps too close for the edge filter to part)
// gives no point, where one clean step at any sub-pixel place and blur, noiseless or in the noise
// the accuracy tests use, gives one on every caliper.  The rows are alike, so every caliper sees
// the same profile across y.
TEST(FindLine, ACaliperRefusesABlendOfNearbyStepsAndKeepsEveryCleanStep) {
  const geo::RotateRect2f roi(geo::Point2f(64, 64), geo::Size2f(100, 30), geo::Radian(0.f));
  auto blurred = [](double y, double at, double blur) { return step(0, y, 0, at, 0, 1, blur); };
  struct Blend {
    const char* name;
    std::function<double(double)> profile;
  };
  const double p = 63.3;
  const Blend blends[] = {
      {"a shoulder 2.5 px out", [&](double y) { return 0.65 * blurred(y, p, 0.8) + 0.35 * blurred(y, p + 2.5, 0.8); }},
      {"a faint step 3 px out", [&](double y) { return 0.8 * blurred(y, p, 1.0) + 0.2 * blurred(y, p + 3.0, 1.0); }},
      {"the rim and a dark band's two edges",
       [&](double y) { return blurred(y, p, 0.8) - 0.4 * (blurred(y, p + 1.0, 0.8) - blurred(y, p + 3.0, 0.8)); }},
  };
  for (const Blend& b : blends) {
    std::mt19937 rng(5);
    const Mat image = render(128, 60, 160, 2.0, rng, [&](double, double y) { return b.profile(y); });
    FindLine finder;
    ASSERT_TRUE(finder.set_roi(roi));
    geo::Segment2f seg;
    EXPECT_FALSE(finder.execute(image, seg)) << b.name;
    geo::MultiPoint2f pts;
    if (finder.get_edge_points(pts)) {
      EXPECT_TRUE(pts.empty()) << b.name << ": " << pts.size() << " points";
    }
  }
  for (double blur : {0.7, 1.0, 1.5, 2.0}) {
    for (int phase = 0; phase < 8; ++phase) {
      for (double noise : {0.0, 2.0}) {
        const double at = 63 + phase / 8.0;
        std::mt19937 rng(static_cast<uint32_t>(100 * blur + phase));
        auto clean = [&](double, double y) { return blurred(y, at, blur); };
        const Mat image = noise > 0 ? render(128, 60, 160, noise, rng, clean) : render_float(128, 60, 160, clean);
        FindLine finder;
        ASSERT_TRUE(finder.set_roi(roi));
        geo::Segment2f seg;
        ASSERT_TRUE(finder.execute(image, seg)) << blur << " " << phase << " " << noise;
        geo::MultiPoint2f pts;
        ASSERT_TRUE(finder.get_edge_points(pts));
        EXPECT_EQ(pts.size(), finder.get_caliper_rects().size()) << blur << " " << phase << " " << noise;
        EXPECT_NEAR(0.5 * (seg.first.y + seg.second.y), at, noise > 0 ? 0.05 : 0.01) << blur << " " << phase;
      }
    }
  }
}

// Noiseless lines and circles at sub-pixel places: the line's offset must not move with where
// the calipers' samples fall on the pixels, the radius not shrink with the calipers' width (a
// straight caliper averages the bent rim).
TEST(FindLine, NoiselessLinesAndCirclesComeOutExact) {
  const double angles[] = {0.0, 0.3, 0.7854, 2.0};
  double worst_line = 0;
  for (double a : angles) {
    for (int i = 0; i < 6; ++i) {
      const double cx = 64 + i / 6.0, cy = 64 + std::fmod(0.37 * i + 0.2, 1.0), t0 = i / 6.0 - 0.4;
      const geo::RotateRect2f roi(geo::Point2f(float(cx), float(cy)), geo::Size2f(100, 24), geo::Radian(float(a)));
      const double vx = -std::sin(a), vy = std::cos(a), nx = -std::sin(a + 0.05), ny = std::cos(a + 0.05);
      const double px = roi.center.x + t0 * vx, py = roi.center.y + t0 * vy;
      const Mat image = render_float(128, 60, 160, [&](double x, double y) { return step(x, y, px, py, nx, ny, 0.7); });
      FindLine finder;
      ASSERT_TRUE(finder.set_roi(roi));
      geo::Segment2f seg;
      ASSERT_TRUE(finder.execute(image, seg));
      // Where the found line crosses the region's normal through its centre.
      const double dx = seg.second.x - seg.first.x, dy = seg.second.y - seg.first.y;
      const double t = ((seg.first.x - roi.center.x) * dy - (seg.first.y - roi.center.y) * dx) / (vx * dy - vy * dx);
      worst_line = std::max(worst_line, std::abs(t - t0));
    }
  }
  EXPECT_LE(worst_line, 0.002);

  struct Case {
    double r, sigma;
    int width;  // 0: the automatic calipers
  };
  // Calipers ten pixels wide across a rim of radius 12 to 16 would see it curve by a pixel; the
  // blur bends the rims of the small discs inwards by a tenth of a pixel and more.
  const Case circles[] = {{12.3, 0.7, 0}, {16.7, 1.5, 0}, {19.1, 0.7, 0}, {12.3, 0.7, 1}, {16.7, 1.5, 1},
                          {12.3, 0.7, 10}, {14.1, 1.5, 10}, {15.8, 0.7, 10}, {5.2, 1.0, 1}, {8.4, 2.0, 1},
                          {6.3, 1.5, 0}};
  for (const Case& c : circles) {
    const double cx = 32.3, cy = 31.6;
    const Mat image = render_float(64, 60, 160, [&](double x, double y) { return disc(x, y, cx, cy, c.r, c.sigma); });
    FindCircle finder;
    ASSERT_TRUE(finder.set_roi(geo::Point2f(32.7f, 31.2f), std::max(1.0, c.r - 6), c.r + 6, geo::Radian(0.1f),
                               geo::Radian(float(2 * kPi))));
    if (c.width > 0) {
      ASSERT_TRUE(finder.set_caliper_auto(false));
      ASSERT_TRUE(finder.set_caliper_width(c.width));
      ASSERT_TRUE(finder.set_caliper_space(2));
    }
    geo::Arc2f arc;
    ASSERT_TRUE(finder.execute(image, arc));
    EXPECT_NEAR(arc.radius, c.r, 0.005) << c.r << " " << c.width;
    EXPECT_NEAR(arc.center.x, cx, 0.005) << c.r << " " << c.width;
    EXPECT_NEAR(arc.center.y, cy, 0.005) << c.r << " " << c.width;
  }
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

// Uniform random pixels hold no shape: every finder must answer false, whatever its calipers'
// edges in the noise happen to suggest.
TEST(FindCircle, NoShapeFoundInNoise) {
  struct Case {
    const char* name;
    double r0, r1;
  };
  const Case annuli[] = {{"annulus 10-20", 10, 20}, {"annulus 20-30", 20, 30}, {"annulus 30-10", 30, 10}};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const Mat noise = test::random_integers(120, 120, OV_8UC1, seed);
    for (const Case& c : annuli) {
      FindCircle circle;
      ASSERT_TRUE(circle.set_roi(geo::Point2f(60, 60), c.r0, c.r1, geo::Radian(0.f), geo::Radian(float(2 * kPi))));
      geo::Arc2f arc;
      EXPECT_FALSE(circle.execute(noise, arc)) << c.name << " seed " << seed << " r " << arc.radius;
    }
    FindLine line;
    ASSERT_TRUE(line.set_roi(geo::RotateRect2f(geo::Point2f(60, 60), geo::Size2f(60, 20), geo::Radian(0.f))));
    geo::Segment2f seg;
    EXPECT_FALSE(line.execute(noise, seg)) << "line seed " << seed;
    FindEllipse ellipse;
    ASSERT_TRUE(ellipse.set_roi(geo::Ellipse2f(geo::Point2f(60, 60), 30.f, 20.f, geo::Radian(0.3f)), geo::Radian(0.f),
                                geo::Radian(float(2 * kPi)), 12, CaliperDirectionType::kInnerToOuter));
    geo::Ellipse2f found;
    EXPECT_FALSE(ellipse.execute(noise, found)) << "ellipse seed " << seed;
    LineProfileCaliperSet lines;
    ASSERT_TRUE(lines.set_lineseg(geo::Segment2f(geo::Point2f(30, 60), geo::Point2f(90, 60))));
    CircleProfileCaliperSet arcs;
    ASSERT_TRUE(arcs.set_roi(geo::Point2f(60, 60), 15, 35, geo::Radian(0.f), geo::Radian(float(2 * kPi))));
    TipPosition tip;
    ASSERT_TRUE(tip.set_roi(geo::RotateRect2f(geo::Point2f(60, 60), geo::Size2f(60, 20), geo::Radian(0.f))));
    TipPositionResults res;
    EXPECT_FALSE(tip.execute(noise, res)) << "tip seed " << seed;
    for (const ProfileCaliperSet* set : {static_cast<const ProfileCaliperSet*>(&lines), static_cast<const ProfileCaliperSet*>(&arcs)}) {
      FindEdgePair pair(*set);
      EXPECT_FALSE(pair.execute(noise)) << "edge pair seed " << seed;
    }
  }
}

// Shapes a person plainly sees, on a part imperfect or seen in part: a rim out of round, a
// circle seen off axis, a bowed edge, an edge or a rim that shows over part of a generous region,
// a hard-edged disc at any sub-pixel place.  Each is found, and close to its truth.
TEST(FindCircle, ImperfectAndPartlySeenShapesAreFound) {
  struct Case {
    const char* name;
    std::function<double(double, double)> scene;
    double cx, cy, r;     // the circle's truth (r 0 for a line through (cx, cy) along +x)
    double r0, r1, span;  // a circle search; a line search over r0 x r1 for span 0
    double noise, within;
  };
  // An ellipse of semi-axes a (along x) and b as a disc of radius a squeezed along y.
  auto ellipse = [](double cx, double cy, double a, double b) {
    return [=](double x, double y) { return disc(x, cy + (y - cy) * a / b, cx, cy, a, 1.0); };
  };
  const double bx = 120.3, by = 118.6;
  const Case cases[] = {
      {"a rim 1% out of round", ellipse(bx, by, 40.2, 39.8), bx, by, 40, 24, 56, 2 * kPi, 2.0, 0.05},
      {"a circle 5 degrees off axis", ellipse(bx, by, 90, 90 * std::cos(5 * kPi / 180)), bx, by, 89.83, 54, 126, 2 * kPi, 2.0, 0.05},
      {"a rim over half the turn", [&](double x, double y) { return x < bx ? 1.0 : disc(x, y, bx, by, 45, 1.0); },
       bx, by, 45, 31, 59, 2 * kPi, 2.0, 0.06},
      {"a hard-edged disc", [&](double x, double y) { return std::hypot(x - bx, y - by) < 40 ? 1.0 : 0.0; },
       bx, by, 40, 24, 59, 2 * kPi, 0.0, 0.08},
      {"an edge bowed 1 px over 160 px", [&](double x, double y) {
         const double u = (x - bx) / 80;
         return step(x, y, 0, by - 1.0 * (1 - u * u), 0, 1, 1.0);
       }, bx, by - 2.0 / 3, 0, 160, 40, 0, 2.0, 0.4},
      {"an edge over 45% of the region's length", [&](double x, double y) {
         return x < bx - 80 + 72 ? step(x, y, 0, by, 0, 1, 1.0) : 0.0;
       }, bx, by, 0, 160, 40, 0, 2.0, 0.1},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(21);
    const auto scene = [&](double x, double y) {
      // Render on a 4 x 4 grid inside each pixel, so a hard edge is area sampled.
      double v = 0;
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) v += c.scene(x + (i - 1.5) / 4, y + (j - 1.5) / 4);
      }
      return v / 16;
    };
    const Mat image = c.noise > 0 ? render(240, 60, 160, c.noise, rng, scene) : render_float(240, 60, 160, scene);
    if (c.span > 0) {
      FindCircle finder;
      ASSERT_TRUE(finder.set_roi(geo::Point2f(float(c.cx + 1.5), float(c.cy - 1.2)), c.r0, c.r1, geo::Radian(0.f),
                                 geo::Radian(float(c.span))));
      geo::Arc2f arc;
      ASSERT_TRUE(finder.execute(image, arc)) << c.name;
      EXPECT_LT(std::hypot(arc.center.x - c.cx, arc.center.y - c.cy), c.within) << c.name;
      EXPECT_NEAR(arc.radius, c.r, c.within) << c.name;
    } else {
      FindLine finder;
      ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(float(c.cx), float(by)), geo::Size2f(float(c.r0), float(c.r1)),
                                                   geo::Radian(0.f))));
      geo::Segment2f seg;
      ASSERT_TRUE(finder.execute(image, seg)) << c.name;
      EXPECT_NEAR(0.5 * (seg.first.y + seg.second.y), c.cy, c.within) << c.name;
    }
  }
}

// A pin narrower than its region (as a user places one) has its tip found; textures without a tip
// are refused.
TEST(TipPosition, FindsANarrowPinAndRefusesTextures) {
  for (double half : {7.5, 15.0, 30.0}) {
    std::mt19937 rng(static_cast<uint32_t>(half * 10));
    const double tx = 101.3, ty = 90.4;
    const Mat image = render(200, 50, 170, 2.0, rng, [&](double x, double y) {
      // The signed distance from the pin's outline (positive outside), blurred by 1 px.
      const double d = y > ty + half ? std::abs(x - tx) - half : std::hypot(x - tx, y - ty - half) - half;
      return 0.5 * (1 - std::erf(d / std::sqrt(2.0)));
    });
    TipPosition tip;
    ASSERT_TRUE(tip.set_roi(geo::RotateRect2f(geo::Point2f(100, float(ty + 10)), geo::Size2f(100, 60), geo::Radian(0.f))));
    TipPositionResults res;
    ASSERT_TRUE(tip.execute(image, res)) << half;
    EXPECT_NEAR(res.edge_pts[res.min_offset_idx].y, ty, 0.5) << half;
  }
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    // Noise smoothed into blobs a few pixels across, and plain noise.
    const Mat noise = test::random_integers(120, 120, OV_8UC1, seed);
    Mat blobs(120, 120, OV_8UC1);
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 120; ++x) {
        double sum = 0;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) sum += noise.at<uint8_t>((y + dy + 120) % 120, (x + dx + 120) % 120);
        }
        blobs.at<uint8_t>(y, x) = static_cast<uint8_t>(std::clamp(128 + 4 * (sum / 25 - 127.5), 0.0, 255.0));
      }
    }
    for (const Mat* image : {static_cast<const Mat*>(&noise), static_cast<const Mat*>(&blobs)}) {
      for (const geo::Size2f& size : {geo::Size2f(60, 20), geo::Size2f(100, 60)}) {
        TipPosition tip;
        ASSERT_TRUE(tip.set_roi(geo::RotateRect2f(geo::Point2f(60, 60), size, geo::Radian(0.f))));
        TipPositionResults res;
        EXPECT_FALSE(tip.execute(*image, res)) << "seed " << seed << (image == &noise ? " noise" : " blobs") << " " << size.w;
      }
    }
  }
}

// The signed distance from the outline of a bar of half width hw running down (+y) from its
// tip at (tx, ty), which ends in a half disc or in a 90-degree point (positive outside).
double tip_bar(double x, double y, double tx, double ty, double hw, bool pointed) {
  const double u = std::abs(x - tx);
  if (pointed) return std::max(u - hw, (ty + u - y) / std::sqrt(2.0));
  return y > ty + hw ? u - hw : std::hypot(x - tx, y - ty - hw) - hw;
}

// Where the bar's outline lies along y at x (its near rim seen from above).
double tip_rim(double x, double tx, double ty, double hw, bool pointed) {
  const double u = std::min(std::abs(x - tx), hw);
  return pointed ? ty + u : ty + hw - std::sqrt(hw * hw - u * u);
}

// Pins as narrow as one or two of the auto layout's calipers, with a round or a pointed end, on
// a flat or a ramped ground, noiseless or noisy: each tip is found at its apex.
TEST(TipPosition, FindsNarrowTipsOnFlatAndRampedGrounds) {
  const double tx = 100.3, ty = 80.6;
  for (double width : {8.0, 10.0, 16.0, 24.0, 52.0}) {
    for (bool pointed : {false, true}) {
      for (double ramp : {0.0, 60.0}) {
        for (double noise : {0.0, 6.0}) {
          std::mt19937 rng(static_cast<uint32_t>(width * 7 + ramp + noise));
          const double hw = width / 2;
          const Mat image = render(240, 60, 200, noise, rng, [&](double x, double y) {
            return 0.5 * std::erfc(tip_bar(x, y, tx, ty, hw, pointed) / std::sqrt(2.0)) + ramp * x / 240 / 140;
          });
          TipPosition tip;
          ASSERT_TRUE(tip.set_roi(geo::RotateRect2f(geo::Point2f(float(tx), float(ty + 10)),
                                                    geo::Size2f(float(std::max(60.0, 2.5 * width)), 60),
                                                    geo::Radian(0.f))));
          TipPositionResults res;
          const std::string name = std::to_string(width) + (pointed ? " pointed" : " round") + " ramp " +
                                   std::to_string(ramp) + " noise " + std::to_string(noise);
          ASSERT_TRUE(tip.execute(image, res)) << name;
          const geo::Point2f& p = res.edge_pts[res.min_offset_idx];
          // A caliper averages a pointed rim over its 5 px: at slope 1 its edge lies up to a
          // pixel off the rim at its centre line.
          EXPECT_NEAR(p.y, tip_rim(p.x, tx, ty, hw, pointed), pointed ? 1.0 : 0.5) << name;
          EXPECT_LT(std::abs(p.x - tx), hw) << name;
        }
      }
    }
  }
}

// A faint spot beside a pin and beyond its tip, its edge of the pin's polarity: it continues no
// contour and is as ordinary as the pin's edges are strong, so the tip is the pin's apex.
TEST(TipPosition, AnEdgeBesideThePinIsNotItsTip) {
  const double tx = 100.3, ty = 80.6, hw = 12;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    const Mat image = render(240, 60, 200, 3.0, rng, [&](double x, double y) {
      const double bar = 0.5 * std::erfc(tip_bar(x, y, tx, ty, hw, false) / std::sqrt(2.0));
      return bar + 0.2 * disc(x, y, tx - 22 - seed, ty - 8, 2.5, 1.0);
    });
    TipPosition tip;
    ASSERT_TRUE(tip.set_roi(geo::RotateRect2f(geo::Point2f(float(tx), float(ty + 10)), geo::Size2f(60, 60),
                                              geo::Radian(0.f))));
    TipPositionResults res;
    ASSERT_TRUE(tip.execute(image, res)) << seed;
    const geo::Point2f& p = res.edge_pts[res.min_offset_idx];
    EXPECT_LT(std::abs(p.x - tx), hw) << seed;
    EXPECT_NEAR(p.y, tip_rim(p.x, tx, ty, hw, false), 0.5) << seed;
  }
}

// Smooth textures, whose blobs span many neighbouring calipers, hold no tip however long their
// contours run.
TEST(TipPosition, RefusesSmoothTextures) {
  for (double sigma : {4.0, 6.0, 8.0, 12.0, 16.0}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      const Mat image = smooth_texture(200, sigma, seed);
      for (const geo::Size2f& size : {geo::Size2f(100, 80), geo::Size2f(170, 110)}) {
        TipPosition tip;
        ASSERT_TRUE(tip.set_roi(geo::RotateRect2f(geo::Point2f(100, 100), size, geo::Radian(float(0.3 * seed)))));
        TipPositionResults res;
        EXPECT_FALSE(tip.execute(image, res)) << "sigma " << sigma << " seed " << seed << " " << size.w;
      }
    }
  }
}

// A dark disc of radius 7 painted on the rim of a large circle beside a caliper, its edge under
// the caliper's side rows: that caliper sees a blend of three steps, which must neither stay in
// the fit nor pull it.
TEST(FindCircle, ABlemishOnTheRimLeavesTheCircle) {
  const double cx = 511.6, cy = 512.3, r = 300.2;
  FindCircle finder;
  ASSERT_TRUE(finder.set_roi(geo::Point2f(512, 512), r - 15, r + 15, geo::Radian(0.f), geo::Radian(float(2 * kPi))));
  const auto rects = finder.get_caliper_rects();
  ASSERT_GT(rects.size(), 50u);
  // The caliper and how far along the rim from its axis the disc's centre lies (px).
  const std::pair<size_t, double> cases[] = {{5, 9.0}, {30, 9.0}, {50, 8.5}};
  for (const auto& [k, aside] : cases) {
    const double t = std::atan2(rects[k].center.y - 512, rects[k].center.x - 512) + aside / r;
    const double bx = cx + r * std::cos(t), by = cy + r * std::sin(t);
    std::mt19937 rng(static_cast<uint32_t>(k));
    const Mat image = render(1024, 40, 200, 2.0, rng, [&](double x, double y) {
      return disc(x, y, cx, cy, r, 1.0) * (1 - disc(x, y, bx, by, 7.0, 1.0));
    });
    geo::Arc2f arc;
    ASSERT_TRUE(finder.execute(image, arc)) << k;
    EXPECT_LE(std::hypot(arc.center.x - cx, arc.center.y - cy), 0.008) << k;
    EXPECT_LE(std::abs(arc.radius - r), 0.008) << k;
    geo::MultiPoint2f pts;
    std::vector<bool> inner;
    ASSERT_TRUE(finder.get_edge_points(pts, &inner));
    for (size_t i = 0; i < pts.size(); ++i) {
      const double off = std::abs(std::hypot(pts[i].x - cx, pts[i].y - cy) - r);
      if (off > 0.3) {
        EXPECT_FALSE(inner[i]) << k << " point " << i << " " << off;
      }
    }
  }
}

// The Cramer-Rao bound of a disc's centre x from the pixels whose centres lie in the calipers:
// the Fisher information of the rendered model's six parameters (dark level, contrast, blur,
// centre, radius) in noise of sigma `noise` plus the 8-bit rounding.
double centre_bound(const std::vector<geo::RotateRect2f>& rects, int size, const double (&theta)[6], double noise) {
  auto model = [](const double* t, double x, double y) { return t[0] + t[1] * disc(x, y, t[3], t[4], t[5], t[2]); };
  double info[6][6] = {};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool inside = std::any_of(rects.begin(), rects.end(), [&](const geo::RotateRect2f& r) {
        const double c = std::cos(r.radian.radian), s = std::sin(r.radian.radian);
        const double u = (x - r.center.x) * c + (y - r.center.y) * s, v = -(x - r.center.x) * s + (y - r.center.y) * c;
        return std::abs(u) <= 0.5 * r.size.w && std::abs(v) <= 0.5 * r.size.h;
      });
      if (!inside) continue;
      double j[6];
      for (int k = 0; k < 6; ++k) {
        double up[6], down[6];
        std::copy(theta, theta + 6, up);
        std::copy(theta, theta + 6, down);
        up[k] += 1e-5, down[k] -= 1e-5;
        j[k] = (model(up, x, y) - model(down, x, y)) / 2e-5;
      }
      for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) info[a][b] += j[a] * j[b] / (noise * noise + 1.0 / 12);
      }
    }
  }
  // (info^-1)[3][3] by Gauss-Jordan elimination of [info | e3].
  double m[6][7];
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) m[a][b] = info[a][b];
    m[a][6] = a == 3 ? 1.0 : 0.0;
  }
  for (int p = 0; p < 6; ++p) {
    for (int a = 0; a < 6; ++a) {
      if (a == p) continue;
      const double f = m[a][p] / m[p][p];
      for (int b = p; b < 7; ++b) m[a][b] -= f * m[p][b];
    }
  }
  return std::sqrt(m[3][6] / m[3][3]);
}

// Calipers ten rows wide across a blurred rim: the centre's spread must come near the bound the
// pixels under them set, which each caliper's own levels and blur, traded against its edge's
// place, would miss by a third.
TEST(FindCircle, CentreSpreadNearsTheBound) {
  constexpr int kSide = 64;
  const double contrast = 100, blur = 1.5, noise = 3, r = 16.3;
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> phase(-0.5, 0.5);
  FindCircle finder;
  ASSERT_TRUE(finder.set_roi(geo::Point2f(32, 32), r - 6, r + 6, geo::Radian(0.2f), geo::Radian(float(2 * kPi))));
  ASSERT_TRUE(finder.set_caliper_auto(false));
  ASSERT_TRUE(finder.set_caliper_width(10));
  ASSERT_TRUE(finder.set_caliper_space(0));
  const double theta[6] = {128 - contrast / 2, contrast, blur, 32, 32, r};
  const double bound = centre_bound(finder.get_caliper_rects(), kSide, theta, noise);
  double sum = 0, squares = 0;
  constexpr int kTrials = 250;
  for (int trial = 0; trial < kTrials; ++trial) {
    const double cx = 32 + phase(rng), cy = 32 + phase(rng);
    const Mat image = render(kSide, 128 - contrast / 2, 128 + contrast / 2, noise, rng,
                             [&](double x, double y) { return disc(x, y, cx, cy, r, blur); });
    geo::Arc2f arc;
    ASSERT_TRUE(finder.execute(image, arc)) << trial;
    const double e = arc.center.x - cx;
    sum += e, squares += e * e;
  }
  const double mean = sum / kTrials, spread = std::sqrt(squares / kTrials - mean * mean);
  EXPECT_LT(std::abs(mean), 0.3 * bound);
  EXPECT_LT(spread, 1.2 * bound) << "bound " << bound;
}

// An edge seen over a quarter of a 500 px region, from its -x or its +x end, the rest flat: the
// answer's far end carries the line's angle error over the three unseen quarters.  The calipers
// lie close enough for the quarter to hold 18 of them, and the one where the edge ends, which
// may see only a row or two of it, weighs by the height of the step it sees.
TEST(FindLine, AnEdgeSeenOverAQuarterOfTheRegion) {
  std::mt19937 rng(84);
  std::uniform_real_distribution<double> slant(-0.05, 0.05), shift(-0.5, 0.5);
  for (const bool at_start : {true, false}) {
    double squares = 0;
    int ends = 0;
    for (int trial = 0; trial < 24; ++trial) {
      const double x0 = 30 + shift(rng) + 0.5, y0 = 60 + shift(rng), slope = slant(rng);
      const double from = at_start ? x0 : x0 + 375, to = from + 125, n = std::sqrt(1 + slope * slope);
      const double k = 1 / (0.7 * std::sqrt(2.0));
      const Mat image = render(560, 70, 170, 2.0, rng, [&](double x, double y) {
        const double along = 0.25 * std::erfc(-(x - from) * k) * std::erfc((x - to) * k);
        return along * step(x, y, x0, y0, -slope / n, 1 / n, 0.7);
      });
      FindLine finder;
      ASSERT_TRUE(finder.set_roi(geo::RotateRect2f(geo::Point2f(float(x0 + 250), float(y0 + 250 * slope)),
                                                   geo::Size2f(500, 40), geo::Radian(0.f))));
      geo::Segment2f seg;
      ASSERT_TRUE(finder.execute(image, seg)) << trial;
      for (const geo::Point2f& q : {seg.first, seg.second}) {
        const double d = ((q.y - y0) - slope * (q.x - x0)) / n;
        squares += d * d, ++ends;
      }
    }
    const double rms = std::sqrt(squares / ends);
    EXPECT_LT(rms, 0.05) << at_start;
  }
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
  // Auto mode lays the calipers a whole-pixel pitch of a 64th of the path apart: for a line
  // rounded down, 64 to 76 of them on a path of 320 px or more, 5 px apart on a shorter one; for
  // a circle or an ellipse rounded up, at most 64, and nearly as many on a long path.
  for (double length : {100.0, 321.0, 400.0, 401.5, 1000.0, 4099.0}) {
    FindLine line;
    ASSERT_TRUE(line.set_roi(geo::RotateRect2f(geo::Point2f(100, 50), geo::Size2f(float(length), 30), geo::Radian(0.f))));
    const size_t lines = line.get_caliper_rects().size();
    FindCircle circle;
    ASSERT_TRUE(circle.set_roi(geo::Point2f(0, 0), 0.7 * length / (2 * kPi), 1.3 * length / (2 * kPi), geo::Radian(0.f),
                               geo::Radian(float(2 * kPi))));
    const size_t circles = circle.get_caliper_rects().size();
    FindEllipse ellipse;
    ASSERT_TRUE(ellipse.set_roi(geo::Ellipse2f(geo::Point2f(0, 0), float(length / 5), float(length / 8), geo::Radian(0.f)),
                                geo::Radian(0.f), geo::Radian(float(2 * kPi)), 12, CaliperDirectionType::kInnerToOuter));
    const size_t ellipses = ellipse.get_caliper_rects().size();
    EXPECT_LE(lines, 76u) << length;
    if (length >= 321) {
      EXPECT_GE(lines, 64u) << length;
    }
    for (size_t count : {circles, ellipses}) {
      EXPECT_LE(count, 64u) << length;
      if (length >= 400) {
        EXPECT_GE(count, 48u) << length;
      }
    }
    EXPECT_EQ(lines, length >= 320 ? size_t(std::floor((length - 5) / std::floor(length / 64)) + 1)
                                   : size_t(std::floor((length - 5) / 5) + 1))
        << length;
  }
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

TEST(TipPosition, ReportsTheEdgeReachingFurthest) {
  std::mt19937 rng(9);
  // A bright wedge whose tip points down: its lower rim y = 60 + 0.4 |x - 101.5|, with noise.
  const Mat image = render(200, 40, 190, 2.0, rng, [](double x, double y) {
    return 1 - step(x, y, 0, 60 + 0.4 * std::abs(x - 101.5), 0, 1, 1.0);
  });
  TipPosition tip;
  EXPECT_EQ(tip.get_edge_order(), EdgeOrderType::kFirstEdge);
  EXPECT_TRUE(tip.get_caliper_rects().empty());
  // Searching upwards (the region's y direction turned to -y) from below the wedge.
  ASSERT_TRUE(tip.set_roi(geo::RotateRect2f(geo::Point2f(100, 80), geo::Size2f(120, 60), geo::Radian(float(kPi)))));
  tip.set_caliper_auto(false);
  ASSERT_TRUE(tip.set_caliper_width(3));
  ASSERT_TRUE(tip.set_caliper_space(1));
  const auto& rects = tip.get_caliper_rects();
  ASSERT_EQ(rects.size(), 30u);
  TipPositionResults res;
  res.offsets = {1, 2, 3};
  ASSERT_TRUE(tip.execute(image, res));
  ASSERT_EQ(res.edge_pts.size(), 30u);
  ASSERT_EQ(res.offsets.size(), 30u);
  ASSERT_EQ(res.caliper_indexs.size(), 30u);
  for (size_t i = 0; i < res.edge_pts.size(); ++i) {
    const geo::Point2f& p = res.edge_pts[i];
    EXPECT_NEAR(p.y, 60 + 0.4 * std::abs(p.x - 101.5), 0.3);
    EXPECT_NEAR(res.offsets[i], 80 - p.y, 1e-3);  // along the region's y direction, now -y
    EXPECT_EQ(res.caliper_indexs[i], i);
  }
  // The tip lies in the caliper over x = 101.5; the far ends in the outer calipers.
  EXPECT_NEAR(res.edge_pts[res.max_offset_idx].x, 101.5, 2.0);
  const int lo = res.min_offset_idx;
  EXPECT_TRUE(lo == 0 || lo == 29) << lo;
  // A search that finds nothing answers -1 indices.
  tip.set_edge_threshold(200);
  EXPECT_FALSE(tip.execute(image, res));
  EXPECT_TRUE(res.edge_pts.empty());
  EXPECT_EQ(res.max_offset_idx, -1);
  EXPECT_EQ(res.min_offset_idx, -1);
}

// Regions far larger than the image or far from it: the calipers that reach the image measure
// what lies there as ordinary calipers would, the others find nothing.
TEST(FindCircle, RegionsFarBeyondTheImageMeasureWhatLiesInIt) {
  constexpr double cx = 101.2, cy = 98.7, r = 60.3, side = 1 << 20;
  const Mat round = render_float(200, 60, 160, [&](double x, double y) { return disc(x, y, cx, cy, r, 0.7); });
  // The line y = 100.4 + 0.05 (x - 100), dark above.
  const double norm = std::hypot(0.05, 1.0), nx = -0.05 / norm, ny = 1 / norm;
  const Mat straight =
      render_float(200, 60, 160, [&](double x, double y) { return step(x, y, 100, 100.4, nx, ny, 0.7); });
  const auto off_rim = [&](const geo::Point2f& p) { return std::abs(std::hypot(p.x - cx, p.y - cy) - r); };
  const auto off_line = [&](const geo::Point2f& p) { return std::abs((p.x - 100) * nx + (p.y - 100.4) * ny); };
  const geo::RotateRect2f huge(geo::Point2f(100, 100), geo::Size2f(float(side), float(side)), geo::Radian(0.f));
  const geo::RotateRect2f away(geo::Point2f(3e7f, -2e7f), geo::Size2f(float(side), float(side)), geo::Radian(0.5f));
  struct Case {
    const char* name;
    bool found;
    std::function<bool(geo::MultiPoint2f&)> run;  // answers execute's answer and the edge points
    std::function<double(const geo::Point2f&)> miss;
    double tolerance;
  };
  const Case cases[] = {
      {"circle from radius 0 to 2^20", true,
       [&](geo::MultiPoint2f& pts) {
         FindCircle f;
         EXPECT_TRUE(f.set_roi(geo::Point2f(100, 100), 0, side, geo::Radian(0.f), geo::Radian(float(2 * kPi))));
         geo::Arc2f arc;
         const bool ok = f.execute(round, arc);
         EXPECT_NEAR(arc.center.x, cx, 0.01);
         EXPECT_NEAR(arc.center.y, cy, 0.01);
         EXPECT_NEAR(arc.radius, r, 0.01);
         f.get_edge_points(pts);
         return ok;
       },
       off_rim, 0.01},
      {"circle of radius 1e6 to 2e6 around the image, calipers side by side", false,
       [&](geo::MultiPoint2f& pts) {
         FindCircle f;
         EXPECT_TRUE(f.set_roi(geo::Point2f(100, 100), 1e6, 2e6, geo::Radian(0.f), geo::Radian(float(2 * kPi))));
         EXPECT_TRUE(f.set_caliper_auto(false));
         EXPECT_TRUE(f.set_caliper_space(0));
         geo::Arc2f arc;
         const bool ok = f.execute(round, arc);
         f.get_edge_points(pts);
         return ok;
       },
       off_rim, 0.01},
      {"ellipse with calipers 2^20 long", true,
       [&](geo::MultiPoint2f& pts) {
         FindEllipse f;
         EXPECT_TRUE(f.set_roi(geo::Ellipse2f(geo::Point2f(100, 100), 64.f, 56.f), geo::Radian(0.f),
                               geo::Radian(float(2 * kPi)), side, CaliperDirectionType::kInnerToOuter));
         geo::Ellipse2f e;
         const bool ok = f.execute(round, e);
         EXPECT_NEAR(e.center.x, cx, 0.01);
         // Parallel rows five wide see the curved rim 1 / r px inside on average.
         EXPECT_NEAR(e.axis.w, r, 0.03);
         f.get_edge_points(pts);
         return ok;
       },
       off_rim, 0.03},
      {"line region 2^20 square, calipers side by side", true,
       [&](geo::MultiPoint2f& pts) {
         FindLine f;
         EXPECT_TRUE(f.set_roi(huge));
         EXPECT_TRUE(f.set_caliper_auto(false));
         EXPECT_TRUE(f.set_caliper_width(5));
         EXPECT_TRUE(f.set_caliper_space(0));
         geo::Segment2f seg;
         const bool ok = f.execute(straight, seg);
         // The found line through (100, 100.4) along the true one.
         const double dx = seg.second.x - seg.first.x, dy = seg.second.y - seg.first.y, length = std::hypot(dx, dy);
         EXPECT_LT(std::abs((100 - seg.first.x) * dy - (100.4 - seg.first.y) * dx) / length, 0.01);
         EXPECT_LT(std::abs(dx * nx + dy * ny) / length, 1e-4);
         f.get_edge_points(pts);
         return ok;
       },
       off_line, 0.01},
      {"line region 2^20 square far away", false,
       [&](geo::MultiPoint2f& pts) {
         FindLine f;
         EXPECT_TRUE(f.set_roi(away));
         EXPECT_TRUE(f.set_caliper_auto(false));
         EXPECT_TRUE(f.set_caliper_space(0));
         geo::Segment2f seg;
         const bool ok = f.execute(straight, seg);
         f.get_edge_points(pts);
         return ok;
       },
       off_line, 0.01},
      {"tip region 2^20 square, calipers side by side", true,
       [&](geo::MultiPoint2f& pts) {
         TipPosition f;
         EXPECT_TRUE(f.set_roi(huge));
         f.set_caliper_auto(false);
         EXPECT_TRUE(f.set_caliper_width(5));
         EXPECT_TRUE(f.set_caliper_space(0));
         TipPositionResults res;
         const bool ok = f.execute(straight, res);
         pts = res.edge_pts;
         return ok;
       },
       off_line, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    geo::MultiPoint2f pts;
    EXPECT_EQ(c.run(pts), c.found);
    EXPECT_EQ(pts.empty(), !c.found);
    // Calipers across the image's border see only their rows inside it, which lean on a sloped
    // edge: the points of the others lie on it.
    for (const geo::Point2f& p : pts) {
      const double inside = std::min({p.x, p.y, 199 - p.x, 199 - p.y});
      EXPECT_GE(inside, -3) << p.x << " " << p.y;
      if (inside >= 3) {
        EXPECT_LT(c.miss(p), c.tolerance) << p.x << " " << p.y;
      }
    }
  }
}

// The blurred filled ellipse: 1 inside, by the first-order distance to its rim.
double filled_ellipse(double x, double y, double cx, double cy, double a, double b, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  const double u = c * (x - cx) + s * (y - cy), v = -s * (x - cx) + c * (y - cy);
  const double f = u * u / (a * a) + v * v / (b * b) - 1;
  const double g = 2 * std::sqrt(u * u / (a * a * a * a) + v * v / (b * b * b * b));
  return 0.5 * std::erfc(f / std::max(g, 1e-12) / std::sqrt(2.0));
}

TEST(FindEllipse, MeetsItsAccuracyWithNoiseAndClutter) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> shift(-4, 4), axis(50, 150), turn(-kPi / 2, kPi / 2), unit(0, 1);
  std::vector<double> centre_err, axis_err, angle_err;
  for (int trial = 0; trial < 16; ++trial) {
    const double cx = kSize / 2.0 + shift(rng), cy = kSize / 2.0 + shift(rng);
    double a = axis(rng), b = axis(rng);
    if (a < b) std::swap(a, b);
    if (a - b < 15) a += 15;
    const double theta = turn(rng);
    std::vector<Blob> blobs;
    for (int k = 0; k < 6; ++k) {
      const double t = 2 * kPi * unit(rng), shrink = 1 - 14 / b;
      const double u = a * shrink * std::cos(t), v = b * shrink * std::sin(t);
      blobs.push_back({cx + std::cos(theta) * u - std::sin(theta) * v, cy + std::sin(theta) * u + std::cos(theta) * v});
    }
    const Mat image = render(kSize, 50, 170, 2.0, rng, [&](double x, double y) {
      return with_blobs(filled_ellipse(x, y, cx, cy, a, b, theta), x, y, blobs);
    });
    FindEllipse finder;
    // An anchor 6 px off in size and 3 degrees off in angle.
    ASSERT_TRUE(finder.set_roi(geo::Ellipse2f(geo::Point2f(kSize / 2.0f, kSize / 2.0f), float(a + 6), float(b - 4),
                                              geo::Radian(float(theta + 0.05))),
                               geo::Radian(0.f), geo::Radian(float(2 * kPi)), 40, CaliperDirectionType::kInnerToOuter));
    finder.set_fit_constraint(FindEllipse::kTukey);
    geo::Ellipse2f found;
    ASSERT_TRUE(finder.execute(image, found)) << trial;
    centre_err.push_back(std::hypot(found.center.x - cx, found.center.y - cy));
    axis_err.push_back(std::max(std::abs(found.axis.w - a), std::abs(found.axis.h - b)));
    double d = std::remainder(found.radian.radian - theta, kPi);
    angle_err.push_back(std::abs(d) * 180 / kPi);
  }
  EXPECT_LT(median(centre_err), 0.1);
  EXPECT_LT(median(axis_err), 0.15);
  EXPECT_LT(median(angle_err), 0.3);
}

// Search bands as short as a pixel: a short band's profile reaches beyond it far enough for the
// edge filter and the step fit, and only the edges inside the band count.  The edge at the band's
// middle and near its end (in a longer band, edge width + 1.5 px from it) is found and placed;
// one beyond the band is not.
TEST(FindLine, ShortBandsFindTheEdgeInsideThem) {
  for (const int width : {1, 2, 4}) {
    // The bands that reach beyond their ends: shorter than these (the ellipse finder's less far).
    const double reaching = 2 * (width + 1) + 1 + 2 * std::max(width + 1, 3);
    const double ellipse_reaching = 2 * std::max(width + 1, 3) + 1;
    for (const double band : {1.0, 2.0, 3.0, 5.0, 6.0, 7.0, 12.0, 13.0, 24.0}) {
      // The edge's place from the band's middle (in band lengths; beyond 0.5 it lies outside).
      const double near_end = band < reaching ? 0.45 : 0.5 - (width + 1.5) / band;
      const double ellipse_near_end = band < ellipse_reaching ? 0.45 : 0.5 - (width + 1.5) / band;
      for (const double at : {0.0, near_end, ellipse_near_end, 0.5 + 1.5 / band}) {
        SCOPED_TRACE(::testing::Message() << "edge width " << width << ", band " << band << ", at " << at);
        const bool inside = at < 0.5;
        const double shift = at * band;
        std::mt19937 rng(7);
        // FindLine: a vertical step at x = 60.3 + shift, the band centred on x = 60.3.
        const Mat line_image = render(120, 100, 150, 1.0, rng, [&](double x, double y) {
          return step(x, y, 60.3 + shift, 0, 1, 0, 1.0);
        });
        FindLine line;
        line.set_edge_width(width);
        ASSERT_TRUE(line.set_roi(geo::RotateRect2f(geo::Point2f(60.3f, 60), geo::Size2f(60, float(band)),
                                                   geo::Radian(float(kPi / 2)))));
        geo::Segment2f seg;
        ASSERT_EQ(line.execute(line_image, seg), inside);
        if (inside) {
          EXPECT_NEAR(0.5 * (seg.first.x + seg.second.x), 60.3 + shift, 0.05);
        }
        // FindCircle: a disc of radius 30 + shift, the band about radius 30.
        const Mat disc_image = render(120, 100, 150, 1.0, rng, [&](double x, double y) {
          return disc(x, y, 60.3, 59.8, 30 + shift, 1.0);
        });
        FindCircle circle;
        circle.set_edge_width(width);
        ASSERT_TRUE(circle.set_roi(geo::Point2f(60.3f, 59.8f), 30 - 0.5 * band, 30 + 0.5 * band, geo::Radian(0.f),
                                   geo::Radian(float(2 * kPi))));
        geo::Arc2f arc;
        ASSERT_EQ(circle.execute(disc_image, arc), inside);
        if (inside) {
          EXPECT_NEAR(arc.radius, 30 + shift, 0.05);
          EXPECT_NEAR(arc.center.x, 60.3, 0.05);
        }
        // FindEllipse: semi-axes 40 and 25 grown by shift, the band about the 40 x 25 anchor (an
        // edge nearer the end than its finder reaches is not its case).
        if (at > ellipse_near_end && inside) continue;
        const Mat ellipse_image = render(120, 100, 150, 1.0, rng, [&](double x, double y) {
          return filled_ellipse(x, y, 60.3, 59.8, 40 + shift, 25 + shift, 0.0);
        });
        FindEllipse ellipse;
        ellipse.set_edge_width(width);
        ASSERT_TRUE(ellipse.set_roi(geo::Ellipse2f(geo::Point2f(60.3f, 59.8f), 40.f, 25.f, geo::Radian(0.f)),
                                    geo::Radian(0.f), geo::Radian(float(2 * kPi)), band,
                                    CaliperDirectionType::kInnerToOuter));
        geo::Ellipse2f e;
        ASSERT_EQ(ellipse.execute(ellipse_image, e), inside);
        if (inside) {
          EXPECT_NEAR(e.axis.w, 40 + shift, 0.1);
          EXPECT_NEAR(e.axis.h, 25 + shift, 0.1);
        }
      }
    }
  }
}

// Bright spots beside the rim that some calipers take for its edge (their contrast beats the
// rim's): the ellipse stays where the other points put it, with every fit constraint.
TEST(FindEllipse, StrayPointsAreSetAside) {
  struct Spot {
    double t, off;  // parametric angle on the rim and distance along its outward normal (px)
  };
  const std::vector<std::vector<Spot>> placements = {
      {},
      {{0.3, 6}},
      {{2.0, -6}},
      {{0.3, 12}},
      {{1.6, -12}},
      {{0.3, 6}, {3.5, -7}},
      {{0.3, 10}, {2.2, 8}, {4.4, -9}},
      {{0.1, 9}, {1.4, -8}, {2.9, 11}, {4.0, -10}, {5.3, 7}},
  };
  const double cx = 100.3, cy = 90.7, a = 60, b = 40, theta = 0.4;
  const double c = std::cos(theta), s = std::sin(theta);
  for (size_t k = 0; k < placements.size(); ++k) {
    std::vector<std::pair<double, double>> spots;
    for (const Spot& sp : placements[k]) {
      const double ex = a * std::cos(sp.t), ey = b * std::sin(sp.t);
      double nx = b * std::cos(sp.t), ny = a * std::sin(sp.t);
      const double nn = std::hypot(nx, ny);
      nx /= nn, ny /= nn;
      const double u = ex + sp.off * nx, v = ey + sp.off * ny;
      spots.emplace_back(cx + c * u - s * v, cy + s * u + c * v);
    }
    std::mt19937 rng(31 + k);
    const Mat image = render(200, 60, 120, 1.0, rng, [&](double x, double y) {
      double v = filled_ellipse(x, y, cx, cy, a, b, theta);
      for (const auto& [px, py] : spots) v += 2.5 * std::exp(-((x - px) * (x - px) + (y - py) * (y - py)) / 8);
      return v;
    });
    for (const FindEllipse::FitConstraint mode :
         {FindEllipse::kLeastSquare, FindEllipse::kHuber, FindEllipse::kTukey, FindEllipse::kExpectedOrientation}) {
      for (const bool automatic : {true, false}) {
        FindEllipse finder;
        ASSERT_TRUE(finder.set_roi(geo::Ellipse2f(geo::Point2f(101, 90), 61.f, 41.f, geo::Radian(0.42f)),
                                   geo::Radian(0.f), geo::Radian(float(2 * kPi)), 30,
                                   CaliperDirectionType::kInnerToOuter));
        // Manual calipers: 5 px wide, 3 px apart, 39 of them on the anchor.
        finder.set_caliper_auto(automatic);
        finder.set_caliper_width(5);
        finder.set_caliper_space(3);
        finder.set_fit_constraint(mode);
        finder.set_expected_orientation(geo::Radian(float(theta)));
        geo::Ellipse2f found;
        ASSERT_TRUE(finder.execute(image, found)) << k << " " << mode << " " << automatic;
        EXPECT_LT(std::hypot(found.center.x - cx, found.center.y - cy), 0.1) << k << " " << mode << " " << automatic;
        EXPECT_NEAR(found.axis.w, a, 0.15) << k << " " << mode << " " << automatic;
        EXPECT_NEAR(found.axis.h, b, 0.15) << k << " " << mode << " " << automatic;
        EXPECT_LT(std::abs(std::remainder(found.radian.radian - theta, kPi)), 0.003)
            << k << " " << mode << " " << automatic;
      }
    }
  }
}

TEST(FindEllipse, SettingsRegionAndHeldOrientation) {
  FindEllipse finder;
  EXPECT_TRUE(finder.get_caliper_rects().empty());
  EXPECT_FALSE(finder.set_roi(geo::Ellipse2f(geo::Point2f(0, 0), 10.f, 5.f), geo::Radian(0.f), geo::Radian(0.f), 10,
                              CaliperDirectionType::kInnerToOuter));
  EXPECT_FALSE(finder.set_roi(geo::Ellipse2f(geo::Point2f(0, 0), 10.f, 5.f), geo::Radian(0.f), geo::Radian(1.f), 10,
                              static_cast<CaliperDirectionType>(7)));
  ASSERT_TRUE(finder.set_roi(geo::Ellipse2f(geo::Point2f(100, 90), 60.f, 40.f, geo::Radian(0.3f)), geo::Radian(0.f),
                             geo::Radian(float(2 * kPi)), 30, CaliperDirectionType::kOuterToInner));
  geo::Ellipse2f e;
  geo::Radian start, span;
  double height = 0;
  CaliperDirectionType direct = CaliperDirectionType::kInnerToOuter;
  finder.get_roi(e, start, span, height, direct);
  EXPECT_EQ(e.axis.w, 60);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(direct, CaliperDirectionType::kOuterToInner);
  // Inwards: the calipers' search direction points to the centre side.
  for (const geo::RotateRect2f& r : finder.get_caliper_rects()) {
    const double dx = std::cos(r.radian.radian), dy = std::sin(r.radian.radian);
    EXPECT_LT(dx * (r.center.x - 100) + dy * (r.center.y - 90), 0);
  }
  finder.set_fit_constraint(static_cast<FindEllipse::FitConstraint>(9));
  EXPECT_EQ(finder.get_fit_constraint(), FindEllipse::kLeastSquare);
  std::mt19937 rng(2);
  const Mat image = render(200, 200, 30, 0.0, rng, [](double x, double y) {
    return filled_ellipse(x, y, 100.3, 90.2, 55, 38, 0.5);
  });
  finder.set_fit_constraint(FindEllipse::kExpectedOrientation);
  finder.set_expected_orientation(geo::Radian(0.5f));
  ASSERT_TRUE(finder.execute(image, e));
  EXPECT_NEAR(e.radian.radian, 0.5, 1e-5);
  EXPECT_NEAR(e.axis.w, 55, 0.1);
  EXPECT_NEAR(e.axis.h, 38, 0.1);
  geo::MultiPoint2f pts;
  EXPECT_TRUE(finder.get_edge_points(pts));
  EXPECT_EQ(pts.size(), finder.get_caliper_rects().size());
}

}  // namespace
