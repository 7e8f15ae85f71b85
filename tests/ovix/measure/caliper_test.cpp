// Calipers against independent truth: synthetic images of blurred step edges at known sub-pixel
// positions and orientations, with noise; plus the score map, settings, bad input and layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/fit/step_edge.h"
#include "engine/sampler/sampler.h"
#include "measure/detail/edges.h"
#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"
#include "ovix/measure/measure.h"
#include "synthetic_images.h"

namespace geo = meridex::geometry;
using namespace ovix;
using ovix::synthetic::render;
using ovix::synthetic::render_float;
using ovix::synthetic::step;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Trial {
  double theta, sigma, lo, hi, shift;
};

Trial random_trial(std::mt19937& rng) {
  std::uniform_real_distribution<double> angle(-kPi, kPi), sigma(0.7, 1.5), contrast(60, 150), base(20, 80),
      shift(-6, 6);
  Trial t;
  t.theta = angle(rng);
  t.sigma = sigma(rng);
  t.lo = base(rng);
  t.hi = t.lo + contrast(rng);
  t.shift = shift(rng);
  return t;
}

TEST(ScoreMap, FollowsItsFiveParameters) {
  detail::ScoreMap map;
  ASSERT_TRUE(map.set(10, 20, 30, 1, 0.5));
  const double cases[][2] = {{5, 1}, {10, 1}, {15, 0.75}, {20, 0.5}, {25, 0.5}, {30, 0.5}, {35, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(map(c[0]), c[1]) << c[0];
  // The same map running the other way.
  ASSERT_TRUE(map.set(-10, -20, -30, 1, 0.5));
  EXPECT_DOUBLE_EQ(map(-5), 1);
  EXPECT_DOUBLE_EQ(map(-15), 0.75);
  EXPECT_DOUBLE_EQ(map(-35), 0);
  // Refused: X1 outside [X0, XC], Y0 below Y1, scores outside [0, 1], a NaN.
  EXPECT_FALSE(map.set(10, 40, 30, 1, 0.5));
  EXPECT_FALSE(map.set(10, 20, 30, 0.4, 0.5));
  EXPECT_FALSE(map.set(10, 20, 30, 1.5, 0.5));
  EXPECT_FALSE(map.set(10, NAN, 30, 1, 0.5));
  double x0, x1, xc, y0, y1;
  map.get(x0, x1, xc, y0, y1);
  EXPECT_EQ(x1, -20);  // the refused sets changed nothing
}

TEST(CaliperSingleEdge, SettingsAcceptOnlyTheirRange) {
  CaliperSingleEdge c;
  EXPECT_TRUE(c.set_sensitivity_threshold(0.5));
  EXPECT_FALSE(c.set_sensitivity_threshold(1.5));
  EXPECT_FALSE(c.set_sensitivity_threshold(NAN));
  EXPECT_EQ(c.get_sensitivity_threshold(), 0.5);
  EXPECT_FALSE(c.set_contrast_threshold(-1));
  EXPECT_FALSE(c.set_filter_half_size(0));
  EXPECT_FALSE(c.set_max_result_num(0));
  EXPECT_EQ(c.get_filter_half_size(), 2);
  c.set_edge_polarity(static_cast<EdgePolarityType>(7));
  EXPECT_EQ(c.get_edge_polarity(), EdgePolarityType::kBoth);
  c.set_edge_order(static_cast<EdgeOrderType>(-1));
  EXPECT_EQ(c.get_edge_order(), EdgeOrderType::kBestScore);
  EXPECT_TRUE(c.is_function_contrast_enabled());
  EXPECT_FALSE(c.is_function_center_offset_enabled());
  EXPECT_TRUE(c.set_function_center_offset(1, 2, 3, 0.9, 0.1));
  double v[5];
  c.get_function_center_offset(v[0], v[1], v[2], v[3], v[4]);
  EXPECT_EQ(std::vector<double>(v, v + 5), (std::vector<double>{1, 2, 3, 0.9, 0.1}));
}

// The accuracy goal: mean position error <= 0.05 px, max <= 0.2 px, polarity always right.
TEST(CaliperSingleEdge, FindsBlurredStepsAtSubPixelPositions) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  double sum = 0, worst = 0;
  const int trials = 150;
  for (int i = 0; i < trials; ++i) {
    const Trial t = random_trial(rng);
    const double nx = std::cos(t.theta), ny = std::sin(t.theta);
    const double px = 64 + jitter(rng), py = 64 + jitter(rng);
    const bool rising = i % 2 == 0;
    const Mat image = render(128, rising ? t.lo : t.hi, rising ? t.hi : t.lo, 2.0, rng,
                             [&](double x, double y) { return step(x, y, px, py, nx, ny, t.sigma); });
    // The caliper searches along the normal; its centre lies `shift` before the edge.
    const geo::RotateRect2f roi(geo::Point2f(static_cast<float>(px - t.shift * nx), static_cast<float>(py - t.shift * ny)),
                                geo::Size2f(50, 30), geo::Radian(static_cast<float>(t.theta)));
    CaliperSingleEdge caliper;
    ASSERT_TRUE(caliper.execute(image, roi)) << i;
    CaliperSingleEdgeResult r;
    ASSERT_TRUE(caliper.get_caliper_result(0, r));
    const double err = std::abs(r.offset - t.shift);
    sum += err;
    worst = std::max(worst, err);
    EXPECT_EQ(r.polarity, rising ? EdgePolarityType::kDarkToLight : EdgePolarityType::kLightToDark) << i;
    EXPECT_EQ(r.contrast > 0, rising) << i;
    // A filter of half size 2 spans less than a blur of sigma 1.5: it sees part of the step.
    EXPECT_GT(std::abs(r.contrast), 0.5 * (t.hi - t.lo)) << i;
    EXPECT_LT(std::abs(r.contrast), 1.05 * (t.hi - t.lo)) << i;
    // The point lies on the edge line.
    EXPECT_NEAR((r.edge_point.x - px) * nx + (r.edge_point.y - py) * ny, 0.0, 0.25) << i;
  }
  std::printf("position error over %d edges: mean %.4f px, max %.4f px\n", trials, sum / trials, worst);
  EXPECT_LE(sum / trials, 0.05);
  EXPECT_LE(worst, 0.2);
}

// Two edges of each polarity: the polarity setting, the order, the limit and the mask.
class TwoSteps : public ::testing::Test {
 protected:
  // Dark up to x = 40.3, light up to 80.6, dark again: a rising edge, then a falling one.
  TwoSteps() {
    std::mt19937 rng(7);
    image = render(128, 40, 160, 0.0, rng, [](double x, double) {
      return step(x, 0, 40.3, 0, 1, 0, 1.0) * (1 - step(x, 0, 80.6, 0, 1, 0, 1.0));
    });
  }
  Mat image;
  const geo::RotateRect2f roi{geo::Point2f(64, 64), geo::Size2f(100, 20), geo::Radian(0.0f)};
};

TEST_F(TwoSteps, PolarityOrderLimitAndMask) {
  CaliperSingleEdge c;
  ASSERT_TRUE(c.set_max_result_num(5));
  ASSERT_TRUE(c.execute(image, roi));
  ASSERT_EQ(c.get_result_num(), 2);
  c.set_edge_order(EdgeOrderType::kFirstEdge);
  ASSERT_TRUE(c.execute(image, roi));
  CaliperSingleEdgeResult first, second;
  ASSERT_TRUE(c.get_caliper_result(0, first));
  ASSERT_TRUE(c.get_caliper_result(1, second));
  EXPECT_NEAR(first.edge_point.x, 40.3, 0.05);
  EXPECT_NEAR(second.edge_point.x, 80.6, 0.05);
  EXPECT_NEAR(first.offset, 40.3 - 64, 0.05);
  EXPECT_NEAR(first.sensitivity, 1.0, 0.01);
  EXPECT_FALSE(c.get_caliper_result(2, first));
  c.set_edge_order(EdgeOrderType::kLastEdge);
  ASSERT_TRUE(c.set_max_result_num(1));
  ASSERT_TRUE(c.execute(image, roi));
  ASSERT_TRUE(c.get_caliper_result(0, first));
  EXPECT_NEAR(first.edge_point.x, 80.6, 0.05);

  c.set_edge_polarity(EdgePolarityType::kDarkToLight);
  ASSERT_TRUE(c.execute(image, roi));
  ASSERT_TRUE(c.get_caliper_result(0, first));
  EXPECT_NEAR(first.edge_point.x, 40.3, 0.05);

  // A mask over the rising edge leaves nothing of that polarity.
  geo::MultiPolygon2f mask;
  mask.push_back(geo::Polygon2f(
      {geo::Ring2f({geo::Point2f(35, 0), geo::Point2f(45, 0), geo::Point2f(45, 128), geo::Point2f(35, 128), geo::Point2f(35, 0)})}));
  c.set_mask_region(mask);
  EXPECT_FALSE(c.execute(image, roi));
  EXPECT_EQ(c.get_result_num(), 0);
  // The profiles of the run are there all the same.
  EXPECT_EQ(c.get_project_image().cols, 100);
  EXPECT_EQ(c.get_contrast_image().type(), OV_64FC1);
  EXPECT_NEAR(c.get_project_image().at<double>(0, 0), 40, 0.5);
}

TEST_F(TwoSteps, ContrastThresholdAndScoresFilter) {
  CaliperSingleEdge c;
  ASSERT_TRUE(c.set_contrast_threshold(121));
  EXPECT_FALSE(c.execute(image, roi));
  ASSERT_TRUE(c.set_contrast_threshold(80));
  // Prefer the edge nearest the centre: the falling edge (16.6 px away) beats the rising one (23.7).
  c.enable_function_center_distance(true);
  ASSERT_TRUE(c.set_function_center_distance(0, 30, 30, 1, 0));
  ASSERT_TRUE(c.execute(image, roi));
  CaliperSingleEdgeResult r;
  ASSERT_TRUE(c.get_caliper_result(0, r));
  EXPECT_NEAR(r.edge_point.x, 80.6, 0.05);
  EXPECT_GT(r.score, 0);
  EXPECT_LE(r.score, 1);
  c.clear_result();
  EXPECT_EQ(c.get_result_num(), 0);
}

TEST_F(TwoSteps, ResultsDoNotDependOnTheThreadCount) {
  std::vector<double> offsets;
  for (int threads : {1, 3, 8}) {
    set_num_threads(threads);
    CaliperSingleEdge c;
    ASSERT_TRUE(c.set_max_result_num(2));
    ASSERT_TRUE(c.execute(image, geo::RotateRect2f(geo::Point2f(63.2f, 60.1f), geo::Size2f(110, 90), geo::Radian(0.02f))));
    CaliperSingleEdgeResult r;
    ASSERT_TRUE(c.get_caliper_result(0, r));
    offsets.push_back(r.offset);
  }
  set_num_threads(-1);
  EXPECT_EQ(offsets[0], offsets[1]);
  EXPECT_EQ(offsets[0], offsets[2]);
}

TEST_F(TwoSteps, BadInputAnswersFalse) {
  CaliperSingleEdge c;
  const struct {
    Mat image;
    geo::RotateRect2f roi;
  } cases[] = {
      {Mat(), roi},
      {Mat(10, 10, OV_8UC3, Scalar::all(0)), roi},
      {Mat(10, 10, OV_16SC1, Scalar::all(0)), roi},
      {image, geo::RotateRect2f(geo::Point2f(64, 64), geo::Size2f(0, 20), geo::Radian(0.0f))},
      {image, geo::RotateRect2f(geo::Point2f(64, 64), geo::Size2f(50, -2), geo::Radian(0.0f))},
      {image, geo::RotateRect2f(geo::Point2f(NAN, 64), geo::Size2f(50, 20), geo::Radian(0.0f))},
      {image, geo::RotateRect2f(geo::Point2f(64, 64), geo::Size2f(1e30f, 20), geo::Radian(0.0f))},
      {image, geo::RotateRect2f(geo::Point2f(-500, -500), geo::Size2f(50, 20), geo::Radian(0.0f))},
  };
  for (const auto& k : cases) EXPECT_FALSE(c.execute(k.image, k.roi));
  // A region half outside the image samples only inside and still finds the edge.
  ASSERT_TRUE(c.execute(image, geo::RotateRect2f(geo::Point2f(40, 0), geo::Size2f(40, 60), geo::Radian(0.0f))));
  CaliperSingleEdgeResult r;
  ASSERT_TRUE(c.get_caliper_result(0, r));
  EXPECT_NEAR(r.edge_point.x, 40.3, 0.05);
}

// A bright stripe of known width: the dual-edge caliper and the measure-pairs caliper measure it.
TEST(CaliperDualEdge, MeasuresStripeWidths) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<double> width(6, 20), jitter(-0.5, 0.5);
  double worst = 0, worst_pairs = 0;
  for (int i = 0; i < 60; ++i) {
    const Trial t = random_trial(rng);
    const double w = width(rng), nx = std::cos(t.theta), ny = std::sin(t.theta);
    const double px = 64 + jitter(rng), py = 64 + jitter(rng);
    const Mat image = render(128, t.lo, t.hi, 2.0, rng, [&](double x, double y) {
      return step(x, y, px, py, nx, ny, t.sigma) * (1 - step(x, y, px + w * nx, py + w * ny, nx, ny, t.sigma));
    });
    const geo::RotateRect2f roi(geo::Point2f(static_cast<float>(px + 0.5 * w * nx), static_cast<float>(py + 0.5 * w * ny)),
                                geo::Size2f(60, 30), geo::Radian(static_cast<float>(t.theta)));
    CaliperDualEdge dual;
    ASSERT_TRUE(dual.set_edge_pair_width(std::round(w)));
    ASSERT_TRUE(dual.execute(image, roi)) << i;
    CaliperDualEdgeResult r;
    ASSERT_TRUE(dual.get_caliper_result(0, r));
    worst = std::max(worst, std::abs(r.two_edge_width - w));
    EXPECT_GT(r.edge1_point_contrast, 0);
    EXPECT_LT(r.edge2_point_contrast, 0);
    EXPECT_NEAR(r.center_offset, 0.0, 0.1);

    CaliperMeasurePairs pairs;
    CaliperMeasurePairsResults res;
    ASSERT_TRUE(pairs.execute(image, roi, res)) << i;
    ASSERT_EQ(res.intral_distances.size(), 1u);
    worst_pairs = std::max(worst_pairs, std::abs(res.intral_distances[0] - w));
    EXPECT_TRUE(res.inter_distances.empty());
  }
  std::printf("stripe width error: dual edge max %.4f px, measure pairs max %.4f px\n", worst, worst_pairs);
  EXPECT_LE(worst, 0.1);
  EXPECT_LE(worst_pairs, 0.1);
}

// Where a caliper's samples fall on the pixel grid must not move the edges it finds: noiseless
// edges turned 3 degrees from the caliper, swept over sub-pixel places of the caliper and the
// edge, sharp and soft, one row and ten, at several angles to the pixel grid.
TEST(CaliperSingleEdge, EdgePlacesDoNotDependOnThePixelPhase) {
  struct Case {
    double sigma;
    int height;
    double angle;
  };
  const Case cases[] = {{0.7, 1, 0.0}, {0.7, 10, 0.0}, {0.7, 1, 0.3}, {0.7, 10, 0.7854}, {1.5, 1, 1.2}, {1.5, 10, 2.5}};
  for (const Case& c : cases) {
    double worst_edge = 0, worst_width = 0;
    for (int i = 0; i < 16; ++i) {
      const double phase = i / 16.0, turn = 0.05;
      const double cx = 24 + phase, cy = 24 + std::fmod(0.37 * i + 0.11, 1.0), t0 = phase - 0.5;
      const double ux = std::cos(c.angle), uy = std::sin(c.angle);
      const double nx = std::cos(c.angle + turn), ny = std::sin(c.angle + turn);
      geo::RotateRect2f rect(geo::Point2f(static_cast<float>(cx), static_cast<float>(cy)),
                             geo::Size2f(24, static_cast<float>(c.height)), geo::Radian(static_cast<float>(c.angle)));
      // The truth from the caliper's centre as it is stored.
      const double fx = rect.center.x, fy = rect.center.y;
      const Mat edge = render_float(
          48, 60, 160, [&](double x, double y) { return step(x, y, fx + t0 * ux, fy + t0 * uy, nx, ny, c.sigma); });
      CaliperSingleEdge single;
      ASSERT_TRUE(single.execute(edge, rect));
      CaliperSingleEdgeResult r;
      ASSERT_TRUE(single.get_caliper_result(0, r));
      worst_edge = std::max(worst_edge, std::abs(r.offset - t0));

      // A stripe about 10 px wide whose edges cross the axis at t0 -+ w / 2.
      const double w = 9.6 + 0.05 * i, back = std::cos(turn);
      const Mat stripe = render_float(48, 60, 160, [&](double x, double y) {
        const double ax = fx + (t0 - 0.5 * w) * ux, ay = fy + (t0 - 0.5 * w) * uy;
        return step(x, y, ax, ay, nx, ny, c.sigma) *
               (1 - step(x, y, ax + w * back * nx, ay + w * back * ny, nx, ny, c.sigma));
      });
      rect.size.w = 32;
      CaliperDualEdge dual;
      ASSERT_TRUE(dual.execute(stripe, rect));
      CaliperDualEdgeResult d;
      ASSERT_TRUE(dual.get_caliper_result(0, d));
      worst_width = std::max(worst_width, std::abs(d.two_edge_width - w));
    }
    EXPECT_LE(worst_edge, 0.002) << "blur " << c.sigma << " height " << c.height << " angle " << c.angle;
    EXPECT_LE(worst_width, 0.002) << "blur " << c.sigma << " height " << c.height << " angle " << c.angle;
  }
}

// A soft, faint edge with the default filter half size: the spread of the positions over seeded
// noise stays near the Cramer-Rao bound of the caliper's pixels (0.084 px here, as
// bench/edge_accuracy.py computes it), where the filter's peak alone spread twice as far.
TEST(CaliperSingleEdge, SoftEdgesSpreadNearTheStatisticalLimit) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5), angle(-kPi, kPi);
  std::vector<double> errors;
  for (int i = 0; i < 80; ++i) {
    const double a = angle(rng), t0 = jitter(rng), ux = std::cos(a), uy = std::sin(a);
    const double cx = 20 + jitter(rng), cy = 20 + jitter(rng);  // in order, not as call arguments
    const geo::RotateRect2f roi(geo::Point2f(static_cast<float>(cx), static_cast<float>(cy)), geo::Size2f(24, 10),
                                geo::Radian(static_cast<float>(a)));
    const double px = roi.center.x + t0 * ux, py = roi.center.y + t0 * uy;
    const Mat image =
        render(40, 113, 143, 3.0, rng, [&](double x, double y) { return step(x, y, px, py, ux, uy, 1.5); });
    CaliperSingleEdge caliper;
    ASSERT_TRUE(caliper.execute(image, roi));
    CaliperSingleEdgeResult r;
    ASSERT_TRUE(caliper.get_caliper_result(0, r));
    errors.push_back(r.offset - t0);
  }
  double mean = 0, var = 0;
  for (double e : errors) mean += e / errors.size();
  for (double e : errors) var += (e - mean) * (e - mean) / errors.size();
  EXPECT_LE(std::sqrt(var), 1.25 * 0.084);
  EXPECT_LE(std::abs(mean), 3 * 0.084 / std::sqrt(80.0));
}

// Bars only a few pixels wide leave no flat between their edges to tell the profile's noise
// from: every edge still stands, none taken for noise.
TEST(CaliperSingleEdge, FindsEveryEdgeOfNarrowBars) {
  for (int bar : {3, 4, 6}) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> level(0, 60);
    // 40 bars, the outer two 8 pixels wider, so all 39 edges lie clear of the profile's ends.
    const int cols = 40 * bar + 16;
    Mat image(8, cols, OV_8UC1);
    for (int b = 0; b < 40; ++b) {
      const int v = b % 2 == 0 ? level(rng) : 255 - level(rng);
      const int x0 = b == 0 ? 0 : 8 + b * bar, x1 = b == 39 ? cols : 8 + (b + 1) * bar;
      for (int y = 0; y < 8; ++y) {
        for (int k = x0; k < x1; ++k) image.ptr(y)[k] = static_cast<unsigned char>(v);
      }
    }
    CaliperSingleEdge caliper;
    ASSERT_TRUE(caliper.set_max_result_num(1000));
    ASSERT_TRUE(caliper.execute(image, geo::RotateRect2f(geo::Point2f(0.5f * (cols - 1), 3.5f),
                                                         geo::Size2f(float(cols), 8), geo::Radian(0.0f))));
    EXPECT_EQ(caliper.get_result_num(), 39) << bar;
  }
}

// The height's standard error of a step fit against the covariance written out: (J'J)^-1 J' S J
// (J'J)^-1 over the derivatives by the level, the height and the place, S the noise's banded
// correlation; short and long windows, the step inside and near an end, independent noise too.
TEST(StepEdgeHeightError, MatchesTheCovarianceWrittenOut) {
  struct Case {
    int n;
    double pos, blur;
    bool correlated;
  };
  const Case cases[] = {{5, 2.3, 0.7, true}, {17, 8.1, 1.5, true}, {17, 8.1, 1.5, false}, {12, 2.0, 0.4, true},
                        {80, 40.6, 3.0, true}};
  const double r[3] = {0.49, 0.05, 0.0004};
  for (const Case& c : cases) {
    std::vector<std::array<double, 3>> j(static_cast<size_t>(c.n));
    for (int k = 0; k < c.n; ++k) {
      const double z = (k - c.pos) / c.blur;
      j[static_cast<size_t>(k)] = {1.0, 0.5 * std::erfc(-z / std::sqrt(2.0)), std::exp(-0.5 * z * z)};
    }
    double a[3][3] = {}, b[3][3] = {};
    for (int k = 0; k < c.n; ++k) {
      for (int l = 0; l < c.n; ++l) {
        const int lag = std::abs(k - l);
        const double s = lag == 0 ? 1.0 : (c.correlated && lag <= 3 ? r[lag - 1] : 0.0);
        for (int x = 0; x < 3; ++x) {
          for (int y = 0; y < 3; ++y) {
            if (k == l) a[x][y] += j[size_t(k)][size_t(x)] * j[size_t(k)][size_t(y)];
            b[x][y] += s * j[size_t(k)][size_t(x)] * j[size_t(l)][size_t(y)];
          }
        }
      }
    }
    // The inverse's middle column by Cramer's rule.
    auto det3 = [](double m[3][3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double u[3];
    for (int x = 0; x < 3; ++x) {
      double m[3][3];
      for (int p = 0; p < 3; ++p) {
        for (int q = 0; q < 3; ++q) m[p][q] = q == x ? (p == 1 ? 1.0 : 0.0) : a[p][q];
      }
      u[x] = det3(m) / det3(a);
    }
    double var = 0;
    for (int x = 0; x < 3; ++x) {
      for (int y = 0; y < 3; ++y) var += u[x] * b[x][y] * u[y];
    }
    const fit::detail::StepEdge e{10, 30, c.pos, c.blur};
    const double got = fit::detail::step_edge_height_error(c.n, 0, e, c.correlated ? r : nullptr, 3);
    EXPECT_NEAR(got, std::sqrt(var), 1e-5 * std::sqrt(var)) << c.n << " " << c.pos;
  }
  // Too few samples to fix three parameters, or a step far outside: no figure.
  EXPECT_EQ(fit::detail::step_edge_height_error(3, 0, fit::detail::StepEdge{0, 1, 1, 1}), HUGE_VAL);
  EXPECT_EQ(fit::detail::step_edge_height_error(8, 0, fit::detail::StepEdge{0, 1, 200, 1}), HUGE_VAL);
}

// The vectorisable exponential of the fits' Gaussians against the library's, over the range the
// fits meet and its ends: within an ulp, 1 at 0, 0 below the doubles' range.
TEST(ExpLanes, WithinAnUlpOfTheLibrarysExp) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> wide(-708, 0), near(-1, 0);
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 2 ? wide(rng) : near(rng), want = std::exp(x);
    EXPECT_LE(std::abs(fit::detail::exp_lanes(x) - want), std::nextafter(want, 2.0) - want) << x;
  }
  for (double x : {0.0, -1e-300, -0.5 * std::log(2.0), -707.9, -708.0}) {
    const double want = std::exp(x);
    EXPECT_LE(std::abs(fit::detail::exp_lanes(x) - want), std::nextafter(want, 2.0) - want) << x;
  }
  EXPECT_EQ(fit::detail::exp_lanes(0.0), 1.0);
  EXPECT_EQ(fit::detail::exp_lanes(-708.5), 0.0);
  EXPECT_EQ(fit::detail::exp_lanes(-HUGE_VAL), 0.0);
}

// The law of a step fit's residual sum of squares over a block of its window against the matrix
// written out: M = (I - H) C (I - H), H = J (J'J)^-1 J' over the four derivatives, the block's
// trace the mean and its square's trace the variance's half; with independent noise, a Monte
// Carlo run of the fit's linearised residuals too.  Too few samples or an empty block: no law.
TEST(StepEdgeResidualLaw, MatchesTheMatrixWrittenOut) {
  struct Case {
    int n;
    double pos, blur;
    int lo, hi;
    bool correlated;
  };
  const Case cases[] = {{17, 8.3, 1.0, 4, 13, true},
                        {17, 8.3, 1.0, 0, 17, true},
                        {12, 3.6, 0.6, 1, 7, true},
                        {17, 8.3, 1.0, 4, 13, false},
                        {32, 15.5, 2.5, 8, 24, true},
                        // A sharp step near the window's end, whose derivatives lie nearly in
                        // line: the basis from Gram-Schmidt rather than from the Gram matrix.
                        {8, 6.4, 0.4, 4, 8, true}};
  const double r[3] = {0.49, 0.05, 0.0004};
  for (const Case& c : cases) {
    const int n = c.n;
    std::vector<std::array<double, 4>> j(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const double z = (k - c.pos) / c.blur, pdf = std::exp(-0.5 * z * z);
      j[size_t(k)] = {1.0, 0.5 * std::erfc(-z / std::sqrt(2.0)), pdf, pdf * z};
    }
    // (J'J)^-1 by Gauss-Jordan, then I - H.
    double a[4][8] = {};
    for (int x = 0; x < 4; ++x) {
      for (int y = 0; y < 4; ++y) {
        for (int k = 0; k < n; ++k) a[x][y] += j[size_t(k)][size_t(x)] * j[size_t(k)][size_t(y)];
      }
      a[x][4 + x] = 1;
    }
    for (int x = 0; x < 4; ++x) {
      const double d = a[x][x];
      for (double& v : a[x]) v /= d;
      for (int y = 0; y < 4; ++y) {
        if (y == x) continue;
        const double f = a[y][x];
        for (int z = 0; z < 8; ++z) a[y][z] -= f * a[x][z];
      }
    }
    const size_t un = static_cast<size_t>(n);
    std::vector<std::vector<double>> p(un, std::vector<double>(un)), m = p;
    for (int k = 0; k < n; ++k) {
      for (int l = 0; l < n; ++l) {
        double h = 0;
        for (int x = 0; x < 4; ++x) {
          for (int y = 0; y < 4; ++y) h += j[size_t(k)][size_t(x)] * a[x][4 + y] * j[size_t(l)][size_t(y)];
        }
        p[size_t(k)][size_t(l)] = (k == l ? 1.0 : 0.0) - h;
      }
    }
    auto corr = [&](int k, int l) {
      const int lag = std::abs(k - l);
      return lag == 0 ? 1.0 : (c.correlated && lag <= 3 ? r[lag - 1] : 0.0);
    };
    for (int k = 0; k < n; ++k) {
      for (int l = 0; l < n; ++l) {
        double v = 0;
        for (int u = 0; u < n; ++u) {
          for (int w = 0; w < n; ++w) v += p[size_t(k)][size_t(u)] * corr(u, w) * p[size_t(w)][size_t(l)];
        }
        m[size_t(k)][size_t(l)] = v;
      }
    }
    double t1 = 0, t2 = 0;
    for (int k = c.lo; k < c.hi; ++k) {
      t1 += m[size_t(k)][size_t(k)];
      for (int l = c.lo; l < c.hi; ++l) t2 += m[size_t(k)][size_t(l)] * m[size_t(l)][size_t(k)];
    }
    const fit::detail::StepEdge e{10, 30, c.pos, c.blur};
    double mean = 0, scale = 0, dof = 0, mean_only = 0;
    ASSERT_TRUE(
        fit::detail::step_edge_residual_law(n, 0, e, c.correlated ? r : nullptr, 3, c.lo, c.hi, mean, &scale, &dof))
        << n << " " << c.lo;
    ASSERT_TRUE(fit::detail::step_edge_residual_law(n, 0, e, c.correlated ? r : nullptr, 3, c.lo, c.hi, mean_only));
    EXPECT_NEAR(mean, t1, 1e-6 * t1) << n << " " << c.lo;
    EXPECT_EQ(mean_only, mean);
    EXPECT_NEAR(scale * dof, t1, 1e-6 * t1);
    EXPECT_NEAR(scale * scale * dof, t2, 1e-6 * t2) << n << " " << c.lo;
    if (c.correlated) continue;
    // Independent noise through the projection: the block's sum of squares has mean t1 and
    // variance 2 t2.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 1);
    double sum = 0, squares = 0;
    const int runs = 20000;
    std::vector<double> y(un);
    for (int run = 0; run < runs; ++run) {
      for (double& v : y) v = noise(rng);
      double rss = 0;
      for (int k = c.lo; k < c.hi; ++k) {
        double v = 0;
        for (int l = 0; l < n; ++l) v += p[size_t(k)][size_t(l)] * y[size_t(l)];
        rss += v * v;
      }
      sum += rss, squares += rss * rss;
    }
    const double mc_mean = sum / runs, mc_var = squares / runs - mc_mean * mc_mean;
    EXPECT_NEAR(mc_mean, t1, 0.03 * t1);
    EXPECT_NEAR(mc_var, 2 * t2, 0.08 * 2 * t2);
  }
  double mean;
  EXPECT_FALSE(fit::detail::step_edge_residual_law(4, 0, fit::detail::StepEdge{0, 1, 2, 1}, r, 3, 0, 4, mean));
  EXPECT_FALSE(fit::detail::step_edge_residual_law(17, 0, fit::detail::StepEdge{0, 1, 8, 1}, r, 3, 9, 9, mean));
  EXPECT_FALSE(fit::detail::step_edge_residual_law(33, 0, fit::detail::StepEdge{0, 1, 16, 1}, r, 3, 0, 33, mean));
}

// A faint stripe (contrast 30, 10.37 pixels wide) in heavy noise (sigma 8) seen by a caliper one
// row high: noise ramps beside an edge draw its step fit off to a wide ramp, noise peaks cut its
// window short or make the short profile look dense with edges.  Each image of the table lost an
// edge or paired a noise peak that way; the pair stands within 2.5 standard deviations of the width.
TEST(CaliperDualEdge, FindsFaintStripesInHeavyNoise) {
  struct Case {
    double blur;
    unsigned seed;
  };
  const Case cases[] = {{0.7, 282}, {1.5, 20}, {1.5, 182}, {1.5, 213}, {1.5, 224}, {1.5, 247}};
  for (const Case& c : cases) {
    std::mt19937 rng(c.seed);
    const double a = 0.3 + 0.7 * c.seed, nx = std::cos(a), ny = std::sin(a), w = 10.37;
    const Mat image = render(48, 113, 143, 8.0, rng, [&](double x, double y) {
      return step(x, y, 24 - w / 2 * nx, 24 - w / 2 * ny, nx, ny, c.blur) *
             (1 - step(x, y, 24 + w / 2 * nx, 24 + w / 2 * ny, nx, ny, c.blur));
    });
    CaliperDualEdge dual;
    ASSERT_TRUE(dual.execute(image, geo::RotateRect2f(geo::Point2f(24, 24), geo::Size2f(32, 1), geo::Radian(float(a)))))
        << c.blur << " " << c.seed;
    CaliperDualEdgeResult r;
    ASSERT_TRUE(dual.get_caliper_result(0, r));
    EXPECT_NEAR(r.two_edge_width, w, 3.0) << c.blur << " " << c.seed;
    EXPECT_NEAR(r.center_offset, 0.0, 1.5) << c.blur << " " << c.seed;
  }
}

// Pure noise with no contrast threshold: thousands of edges, still a bounded run.
TEST(CaliperDualEdge, NoiseStaysBounded) {
  // Bars three pixels wide at random levels, dark and light in turn: 1365 edges in one profile.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> level(0, 60);
  Mat wide(8, 4096, OV_8UC1);
  for (int x = 0; x < 4096; x += 3) {
    const int v = (x / 3) % 2 == 0 ? level(rng) : 255 - level(rng);
    for (int y = 0; y < 8; ++y) {
      for (int k = x; k < std::min(x + 3, 4096); ++k) wide.ptr(y)[k] = static_cast<unsigned char>(v);
    }
  }
  CaliperDualEdge dual;
  ASSERT_TRUE(dual.set_contrast_threshold(0));
  ASSERT_TRUE(dual.set_max_result_num(1000000));
  dual.enable_function_width_diff_norm_abs(false);
  ASSERT_TRUE(dual.execute(wide, geo::RotateRect2f(geo::Point2f(2047.5f, 3.5f), geo::Size2f(4096, 8), geo::Radian(0.0f))));
  EXPECT_LE(dual.get_result_num(), 512 * 1024);
  CaliperDualEdgeResult first, second;
  ASSERT_TRUE(dual.get_caliper_result(0, first));
  ASSERT_TRUE(dual.get_caliper_result(1, second));
  EXPECT_GE(first.score, second.score);
}

TEST(CaliperMeasurePairs, SelectsAndMeasuresBetweenPairs) {
  std::mt19937 rng(5);
  // Stripes [20.2, 30.7), [50.1, 58.4), [80.9, 95.3) along x.
  const double stripes[][2] = {{20.2, 30.7}, {50.1, 58.4}, {80.9, 95.3}};
  const Mat image = render(128, 30, 150, 0.0, rng, [&](double x, double) {
    double v = 0;
    for (const auto& s : stripes) v += step(x, 0, s[0], 0, 1, 0, 1.0) * (1 - step(x, 0, s[1], 0, 1, 0, 1.0));
    return v;
  });
  const geo::RotateRect2f roi(geo::Point2f(60, 64), geo::Size2f(110, 20), geo::Radian(0.0f));
  CaliperMeasurePairs pairs;
  CaliperMeasurePairsResults res;
  ASSERT_TRUE(pairs.execute(image, roi, res));
  ASSERT_EQ(res.center_pts.size(), 3u);
  ASSERT_EQ(res.inter_distances.size(), 2u);
  EXPECT_NEAR(res.intral_distances[1], 8.3, 0.05);
  EXPECT_NEAR(res.inter_distances[0], 50.1 - 30.7, 0.05);
  EXPECT_NEAR(res.center_distances[1], (80.9 + 95.3 - 50.1 - 58.4) / 2, 0.05);
  EXPECT_NEAR(res.edge1_pts[2].x, 80.9, 0.05);
  EXPECT_EQ(res.edge2_polarities[0], EdgePolarityType::kLightToDark);
  pairs.set_select_type(CaliperMeasurePairs::SelectType::kLastOnly);
  ASSERT_TRUE(pairs.execute(image, roi, res));
  ASSERT_EQ(res.edge1_pts.size(), 1u);
  EXPECT_NEAR(res.edge2_pts[0].x, 95.3, 0.05);
  // Reversed polarities pair each falling edge with the next rising one.
  pairs.set_select_type(CaliperMeasurePairs::SelectType::kAll);
  pairs.set_edge_polarity(EdgePolarityType::kLightToDark, EdgePolarityType::kDarkToLight);
  ASSERT_TRUE(pairs.execute(image, roi, res));
  ASSERT_EQ(res.intral_distances.size(), 2u);
  EXPECT_NEAR(res.intral_distances[0], 50.1 - 30.7, 0.05);
}

// A dark wedge between two radial edges: the annular caliper finds both on the middle circle.
TEST(AnnularCaliper, FindsRadialEdgesOnTheCircle) {
  std::mt19937 rng(47);
  std::uniform_real_distribution<double> angle(0, 2 * kPi), width(0.3, 1.2), sigma(0.7, 1.5);
  double worst = 0;
  for (int i = 0; i < 20; ++i) {
    const double a1 = angle(rng), a2 = a1 + width(rng), s = sigma(rng), cx = 100.3, cy = 99.6;
    // Signed distances to the two radial lines decide the wedge.
    const double n1x = -std::sin(a1), n1y = std::cos(a1), n2x = -std::sin(a2), n2y = std::cos(a2);
    const Mat image = render(200, 40, 170, 2.0, rng, [&](double x, double y) {
      return 1 - step(x, y, cx, cy, n1x, n1y, s) * (1 - step(x, y, cx, cy, n2x, n2y, s));
    });
    AnnularCaliper caliper;
    caliper.set_edge_sort_type(kCaliperEdgeSortByDirection);
    // From half a turn before the wedge, one turn less a little.
    const float start = static_cast<float>(a1 - 0.25);
    ASSERT_TRUE(caliper.execute(image, geo::Arc2f(geo::Point2f(cx, cy), 50, geo::Radian(start), geo::Radian(start + 1.8f)), 70))
        << i;
    ASSERT_EQ(caliper.get_result_num(), 2) << i;
    const auto results = caliper.get_caliper_results();
    const double mid = 60, truth[2] = {a1, a2};
    for (int k = 0; k < 2; ++k) {
      const geo::Point2f p = results[static_cast<size_t>(k)].edge_point;
      const double tx = cx + mid * std::cos(truth[k]), ty = cy + mid * std::sin(truth[k]);
      worst = std::max(worst, std::hypot(p.x - tx, p.y - ty));
      EXPECT_NEAR(results[static_cast<size_t>(k)].offset, (truth[k] - start) * mid, 0.15);
      const double got = results[static_cast<size_t>(k)].angle.radian, want = std::fmod(truth[k], 2 * kPi);
      EXPECT_NEAR(std::remainder(got - want, 2 * kPi), 0.0, 0.003);
      EXPECT_GE(got, 0);
      EXPECT_LT(got, 2 * kPi);
    }
    EXPECT_EQ(results[0].polarity, EdgePolarityType::kLightToDark);
  }
  std::printf("annular edge points: max %.4f px from the truth\n", worst);
  EXPECT_LE(worst, 0.1);
}

// A radial edge found by a narrow annulus whose samples fall on it at every phase of their
// spacing: the edge's place does not follow where the samples fall on the pixel grid (bilinear
// samples moved it by 0.009 px peak to peak).
TEST(AnnularCaliper, EdgePlacesDoNotDependOnTheSamplePhase) {
  std::mt19937 rng(1);
  const double cx = 100.3, cy = 99.6, a1 = 0.7;
  const Mat image = render(200, 230, 30, 0.0, rng, [&](double x, double y) {
    return step(x, y, cx, cy, -std::sin(a1), std::cos(a1), 1.0);
  });
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (int k = 0; k <= 20; ++k) {
    // The samples lie 1 / 60 rad apart on the middle radius: 21 phases across one spacing.
    const double start = a1 - 0.25 + k / 1200.0;
    AnnularCaliper caliper;
    ASSERT_TRUE(caliper.execute(image, geo::Arc2f(geo::Point2f(cx, cy), 58, geo::Radian(float(start)),
                                                  geo::Radian(float(start + 0.6))), 62)) << k;
    ASSERT_GE(caliper.get_result_num(), 1) << k;
    const double error = caliper.get_caliper_results()[0].offset - (a1 - static_cast<float>(start)) * 60;
    low = std::min(low, error);
    high = std::max(high, error);
  }
  EXPECT_LE(high - low, 0.002);
  EXPECT_LE(std::max(std::abs(low), std::abs(high)), 0.01);
}

TEST(AnnularCaliper, RefusesWhatItCannotMeasure) {
  AnnularCaliper c;
  const Mat image(50, 50, OV_8UC1, Scalar::all(0));
  const geo::Arc2f arc(geo::Point2f(25, 25), 10, geo::Radian(0.0f), geo::Radian(3.0f));
  EXPECT_FALSE(c.execute(Mat(50, 50, OV_32FC1, Scalar::all(0)), arc, 15));
  EXPECT_FALSE(c.execute(image, arc, 10));  // no radial extent
  EXPECT_FALSE(c.execute(image, geo::Arc2f(geo::Point2f(25, 25), 10, geo::Radian(1.0f), geo::Radian(1.0f)), 15));
  EXPECT_FALSE(c.execute(image, arc, NAN));
  EXPECT_FALSE(c.execute(image, arc, 15));  // a flat image has no edge
  EXPECT_FALSE(c.set_max_result_num(-1));
  c.set_edge_sort_type(static_cast<CaliperEdgeSortType>(5));
  EXPECT_EQ(c.get_edge_sort_type(), kCaliperEdgeSortByScore);
  EXPECT_TRUE(c.is_angle_normalization());
}

// The white-noise gain of every column of a fanned profile (the sum of its squared pixel
// weights, found pixel by pixel from a single lit pixel) equals that of the parallel profile's
// columns: a fan whose inner samples crowd together averages fewer pixels there, and a noisy
// step fitted across unequal noise comes out shifted towards the noisier side.
TEST(FanProfile, EveryColumnAveragesAsManyPixels) {
  constexpr int kSize = 64;
  const double ax = 31.3, ay = 32.6;
  struct Case {
    double rho, angle;
    int n, m;
  };
  for (const Case c : {Case{16, 0.3, 17, 10}, Case{12, 2.2, 13, 5}, Case{20, -1.9, 9, 24}}) {
    detail::RectFrame fan;
    fan.cx = ax + c.rho * std::cos(c.angle), fan.cy = ay + c.rho * std::sin(c.angle);
    fan.ux = std::cos(c.angle), fan.uy = std::sin(c.angle), fan.n = c.n, fan.m = c.m;
    const detail::RectFrame rect = fan;
    std::vector<double> gain_fan(static_cast<size_t>(c.n), 0.0), gain_rect(gain_fan), grey;
    Mat image(kSize, kSize, OV_32FC1, Scalar(0));
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        reinterpret_cast<float*>(image.ptr(y))[x] = 1;
        ASSERT_EQ(detail::project_fan(image, fan, ax, ay, grey), c.n);
        for (size_t k = 0; k < grey.size(); ++k) gain_fan[k] += grey[k] * grey[k];
        ASSERT_EQ(detail::project_rect(image, rect, grey), c.n);
        for (size_t k = 0; k < grey.size(); ++k) gain_rect[k] += grey[k] * grey[k];
        reinterpret_cast<float*>(image.ptr(y))[x] = 0;
      }
    }
    for (int k = 0; k < c.n; ++k) {
      EXPECT_NEAR(gain_fan[static_cast<size_t>(k)] / gain_rect[static_cast<size_t>(k)], 1.0, 0.05)
          << "rho " << c.rho << " column " << k;
    }
  }
}

// Profiles of frames across the image's border, near it and far from it, parallel and fanned
// (about apices inside the image, beside it and far off, rows wrapping a small circle), against
// every sample placed on its own: the same columns have values, with the same means, and no
// column with a value lies outside the window image_columns gives.
TEST(FanProfile, FramesBeyondTheImageSampleOnlyWhatLiesInIt) {
  constexpr int kCols = 48, kRows = 40;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> place(-80, 130), angle(-kPi, kPi), unit(0, 1);
  Mat image(kRows, kCols, OV_32FC1);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) reinterpret_cast<float*>(image.ptr(y))[x] = static_cast<float>(255 * unit(rng));
  int columns_seen = 0;
  for (int trial = 0; trial < 240; ++trial) {
    detail::RectFrame f;
    f.cx = place(rng), f.cy = place(rng);
    const double a = angle(rng);
    f.ux = std::cos(a), f.uy = std::sin(a);
    f.n = 1 + static_cast<int>(200 * unit(rng)), f.m = 1 + static_cast<int>(120 * unit(rng));
    const int kind = trial % 4;  // parallel; fanned about a near apex, a far one, one a few pixels off
    const double reach = kind == 2 ? 1e5 : kind == 3 ? 3 : 60;
    const geo::Point2f apex(static_cast<float>(f.cx + reach * (2 * unit(rng) - 1)),
                            static_cast<float>(f.cy + reach * (2 * unit(rng) - 1)));
    const double ax = apex.x, ay = apex.y;
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    // Every sample on its own: column k's middle sample turned about the apex by (j - half) / R.
    std::vector<double> xs(static_cast<size_t>(f.n) * f.m), ys(xs.size());
    const double half = (f.m - 1) * 0.5;
    for (int j = 0; j < f.m; ++j) {
      for (int k = 0; k < f.n; ++k) {
        const double u = k - (f.n - 1) * 0.5, v = j - half;
        double x = f.cx + u * f.ux - v * f.uy, y = f.cy + u * f.uy + v * f.ux;
        if (kind != 0) {
          const double px = f.cx + u * f.ux - apex.x, py = f.cy + u * f.uy - apex.y;
          const double t = v / std::max(std::hypot(px, py), 1e-6);
          x = apex.x + std::cos(t) * px - std::sin(t) * py, y = apex.y + std::sin(t) * px + std::cos(t) * py;
        }
        xs[static_cast<size_t>(j) * f.n + k] = x, ys[static_cast<size_t>(j) * f.n + k] = y;
      }
    }
    std::vector<double> sums(static_cast<size_t>(f.n), 0.0);
    std::vector<int> counts(static_cast<size_t>(f.n), 0);
    detail::sum_spline_point_columns(image, xs.data(), ys.data(), f.n, f.m, sums.data(), counts.data());
    std::vector<double> grey;
    const int valid = kind == 0 ? detail::project_rect(image, f, grey) : detail::project_fan(image, f, ax, ay, grey);
    ASSERT_EQ(grey.size(), static_cast<size_t>(f.n));
    int first = 0, last = -1;
    const bool reaches = detail::image_columns(image, f, kind == 0 ? nullptr : &apex, first, last);
    int expected = 0;
    for (int k = 0; k < f.n; ++k) {
      if (counts[static_cast<size_t>(k)] == 0) {
        EXPECT_TRUE(std::isnan(grey[static_cast<size_t>(k)])) << k;
        continue;
      }
      ++expected;
      EXPECT_NEAR(grey[static_cast<size_t>(k)], sums[static_cast<size_t>(k)] / counts[static_cast<size_t>(k)], 1e-6)
          << k;
      EXPECT_TRUE(reaches && first <= k && k <= last) << k << " outside " << first << ".." << last;
    }
    EXPECT_EQ(valid, expected);
    columns_seen += expected;
    // A window gives the same values as the whole profile there.
    if (reaches) {
      std::vector<double> part;
      const int count = last - first + 1;
      EXPECT_EQ(kind == 0 ? detail::project_rect(image, f, part, first, count)
                          : detail::project_fan(image, f, ax, ay, part, first, count),
                valid);
      ASSERT_EQ(part.size(), static_cast<size_t>(count));
      for (int k = 0; k < count; ++k) {
        const double whole = grey[static_cast<size_t>(first + k)], window = part[static_cast<size_t>(k)];
        EXPECT_TRUE(std::isnan(whole) ? std::isnan(window) : whole == window) << first + k;
      }
    }
  }
  EXPECT_GT(columns_seen, 0);
}

TEST(ProfileCaliperSets, LayCalipersAlongSegmentsAndArcs) {
  LineProfileCaliperSet line;
  ASSERT_TRUE(line.set_caliper_width(10));
  ASSERT_TRUE(line.set_caliper_space(5));
  ASSERT_TRUE(line.set_caliper_height(30));
  EXPECT_FALSE(line.set_caliper_width(0));
  EXPECT_FALSE(line.set_caliper_space(-1));
  EXPECT_FALSE(line.set_lineseg(geo::Segment2f(geo::Point2f(1, 1), geo::Point2f(1, 1))));
  ASSERT_TRUE(line.set_lineseg(geo::Segment2f(geo::Point2f(0, 10), geo::Point2f(100, 10))));
  auto rects = line.get_caliper_rects();
  // floor((100 - 10) / 15) + 1 = 7 calipers, centred on the segment.
  ASSERT_EQ(rects.size(), 7u);
  EXPECT_NEAR(rects[0].center.x, 50 - 45, 1e-4);
  EXPECT_NEAR(rects[6].center.x, 50 + 45, 1e-4);
  EXPECT_NEAR(rects[3].center.y, 10, 1e-4);
  EXPECT_EQ(rects[0].size.w, 30);
  EXPECT_EQ(rects[0].size.h, 10);
  EXPECT_NEAR(rects[0].radian.radian, kPi / 2, 1e-6);
  geo::RotateRect2f roi;
  line.get_roi(roi);
  EXPECT_NEAR(roi.size.w, 100, 1e-4);
  EXPECT_EQ(roi.size.h, 30);
  ASSERT_TRUE(line.set_roi(geo::RotateRect2f(geo::Point2f(50, 50), geo::Size2f(40, 12), geo::Radian(0.0f))));
  EXPECT_EQ(line.get_caliper_height(), 12);
  EXPECT_NEAR(line.get_lineseg().first.x, 30, 1e-4);
  EXPECT_EQ(line.get_caliper_rects().size(), 3u);

  CircleProfileCaliperSet circle;
  ASSERT_TRUE(circle.set_roi(geo::Point2f(50, 50), 40, 20, geo::Radian(0.0f), geo::Radian(static_cast<float>(kPi))));
  geo::Point2f c;
  double r0, r1;
  geo::Radian a, span;
  circle.get_roi(c, r0, r1, a, span);
  EXPECT_EQ(r0, 40);
  EXPECT_EQ(r1, 20);
  EXPECT_NEAR(span.radian, kPi, 1e-6);
  rects = circle.get_caliper_rects();
  // Arc length 30 pi = 94.2: floor((94.2 - 10) / 20) + 1 = 5 calipers, searching inwards.
  ASSERT_TRUE(circle.set_caliper_space(10));
  rects = circle.get_caliper_rects();
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_NEAR(rects[2].center.x, 50, 1e-3);
  EXPECT_NEAR(rects[2].center.y, 80, 1e-3);
  EXPECT_NEAR(rects[2].radian.radian, kPi / 2 + kPi, 1e-5);
  EXPECT_EQ(rects[2].size.w, 20);
  EXPECT_FALSE(circle.set_arc(geo::Arc2f(geo::Point2f(0, 0), -1, geo::Radian(0.0f), geo::Radian(1.0f))));
}

}  // namespace
