// The edge-width measures against synthetic stripes and sectors of known width, their pair rules
// and settings.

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
using ovix::synthetic::render;
using ovix::synthetic::step;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Light bands between the given offsets along the normal (nx, ny) through (100, 100).
Mat bands(const std::vector<std::pair<double, double>>& spans, double nx, double ny, std::mt19937& rng) {
  return render(200, 40, 180, 2.0, rng, [&](double x, double y) {
    double v = 0;
    for (const auto& [a, b] : spans) {
      v += step(x, y, 100 + a * nx, 100 + a * ny, nx, ny, 1.0) * (1 - step(x, y, 100 + b * nx, 100 + b * ny, nx, ny, 1.0));
    }
    return v;
  });
}

// A line set across the bands: calipers search along the normal.
LineProfileCaliperSet across(double nx, double ny) {
  LineProfileCaliperSet set;
  // The segment runs along (ny, -nx); its left-hand normal is (nx, ny).
  const geo::Point2f a(float(100 - 40 * ny), float(100 + 40 * nx)), b(float(100 + 40 * ny), float(100 - 40 * nx));
  EXPECT_TRUE(set.set_lineseg(geo::Segment2f(a, b)));
  set.set_caliper_height(80);
  return set;
}

TEST(EdgeWidthMeasure, MeasuresStripeWidths) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> angle(-kPi, kPi), width(6, 30), shift(-3, 3);
  for (int trial = 0; trial < 12; ++trial) {
    const double a = angle(rng), w = width(rng), s = shift(rng), nx = std::cos(a), ny = std::sin(a);
    const Mat image = bands({{s - w / 2, s + w / 2}}, nx, ny, rng);
    EdgeWidthMeasure measure(across(nx, ny));
    ASSERT_TRUE(measure.execute(image)) << trial;
    EdgeWidthMeasureResult res;
    ASSERT_TRUE(measure.get_measure_result(res));
    ASSERT_FALSE(res.edges_width.empty());
    for (const EdgeWidthSet& set : res.edges_width) {
      ASSERT_EQ(set.size(), 1u);
      EXPECT_NEAR(set[0].width, w, 0.1) << trial;
      const geo::Segment2f& seg = set[0].width_seg;
      EXPECT_NEAR(std::hypot(seg.second.x - seg.first.x, seg.second.y - seg.first.y), w, 0.1);
    }
    EXPECT_GE(res.max_width_id, 0);
    EXPECT_GE(res.min_width_id, 0);
  }
}

// Noiseless stripes at sub-pixel places and several angles to the pixel grid: every caliper's
// width within the 8-bit rounding's reach of the truth (off the pixel axes, where the rows do not
// repeat one rounding), wherever its samples fall on the pixels.
TEST(EdgeWidthMeasure, WidthsDoNotDependOnThePixelPhase) {
  const double angles[] = {0.1, 0.3, 0.7854, 1.9};
  std::mt19937 rng(9);
  double worst = 0;
  for (double a : angles) {
    for (int i = 0; i < 8; ++i) {
      const double nx = std::cos(a), ny = std::sin(a), w = 10.3 + 0.11 * i, s = i / 8.0;
      const Mat image = render(200, 40, 180, 0.0, rng, [&](double x, double y) {
        return step(x, y, 100 + (s - w / 2) * nx, 100 + (s - w / 2) * ny, nx, ny, 0.7) *
               (1 - step(x, y, 100 + (s + w / 2) * nx, 100 + (s + w / 2) * ny, nx, ny, 0.7));
      });
      EdgeWidthMeasure measure(across(nx, ny));
      ASSERT_TRUE(measure.execute(image));
      EdgeWidthMeasureResult res;
      ASSERT_TRUE(measure.get_measure_result(res));
      for (const EdgeWidthSet& set : res.edges_width) {
        ASSERT_EQ(set.size(), 1u);
        worst = std::max(worst, std::abs(set[0].width - w));
      }
    }
  }
  EXPECT_LE(worst, 0.005);
}

TEST(EdgeWidthMeasure, DualEdgeTypesPickTheirPair) {
  std::mt19937 rng(8);
  // Light bands at [-30, -20], [-5, 5] and [12, 20] along +x.
  const Mat image = bands({{-30, -20}, {-5, 5}, {12, 20}}, 1, 0, rng);
  EdgeWidthMeasure measure(across(1, 0));
  struct Case {
    DualEdgeType type;
    double width;
  };
  const Case cases[] = {{kDualEdgeOuter, 50}, {kDualEdgeInner, 8}, {kDualEdgeOuterDiameter, 50},
                        {kDualEdgeInnerDiameter, 10}};
  for (const Case& c : cases) {
    measure.set_dual_edge_type(c.type);
    ASSERT_TRUE(measure.execute(image));
    EdgeWidthMeasureResult res;
    measure.get_measure_result(res);
    EXPECT_NEAR(res.edges_width[0][0].width, c.width, 0.15) << c.type;
    EXPECT_EQ(res.edges_points[0].size(), 6u);
  }
  // Best score by pair size.
  measure.set_dual_edge_type(kDualEdgeMaxScore);
  ASSERT_TRUE(measure.set_edge_score_param(DualEdgeScoreParams(SingleEdgeScoreParams(false, false, 20), true, 25.0)));
  ASSERT_TRUE(measure.execute(image));
  EdgeWidthMeasureResult res;
  measure.get_measure_result(res);
  EXPECT_NEAR(res.edges_width[0][0].width, 25, 0.15);
  // The width range leaves only the narrow bands; right to left swaps the edges' roles.
  ASSERT_TRUE(measure.set_edge_width_range(7.5, 9));
  ASSERT_TRUE(measure.execute(image));
  measure.get_measure_result(res);
  EXPECT_NEAR(res.edges_width[0][0].width, 8, 0.15);
  measure.set_find_direction(kFindDirectionRightToLeft);
  EXPECT_FALSE(measure.execute(image));
  measure.set_edge_polarity(EdgePolarityType::kLightToDark, EdgePolarityType::kDarkToLight);
  EXPECT_TRUE(measure.execute(image));
}

// One-pixel calipers across a stripe in heavy noise (sigma 8): a noise peak ahead of the stripe
// crosses the contrast threshold in many profiles, yet must not stand as the first edge, while the
// stripe's own faint edges (contrast 30) stay found.
TEST(EdgeWidthMeasure, NoisePeaksDoNotPassAsEdges) {
  struct Case {
    double contrast, blur;
    int most_gross;  // of the 159 calipers
  };
  const Case cases[] = {{100, 0.7, 0}, {100, 1.5, 0}, {30, 0.7, 1}, {30, 1.5, 7}};
  for (const Case& c : cases) {
    std::mt19937 rng(23);
    int gross = 0, calipers = 0;
    for (int image_index = 0; image_index < 2; ++image_index) {
      const double a = 0.4 + image_index, nx = std::cos(a), ny = std::sin(a), w = 10.37;
      const Mat image = render(200, 128 - c.contrast / 2, 128 + c.contrast / 2, 8.0, rng, [&](double x, double y) {
        return step(x, y, 100 - w / 2 * nx, 100 - w / 2 * ny, nx, ny, c.blur) *
               (1 - step(x, y, 100 + w / 2 * nx, 100 + w / 2 * ny, nx, ny, c.blur));
      });
      LineProfileCaliperSet set;
      const geo::Point2f p(float(100 - 40 * ny), float(100 + 40 * nx)), q(float(100 + 40 * ny), float(100 - 40 * nx));
      ASSERT_TRUE(set.set_lineseg(geo::Segment2f(p, q)));
      ASSERT_TRUE(set.set_caliper_width(1));
      ASSERT_TRUE(set.set_caliper_space(0));
      ASSERT_TRUE(set.set_caliper_height(32));
      EdgeWidthMeasure measure(set);
      measure.execute(image);
      EdgeWidthMeasureResult res;
      measure.get_measure_result(res);
      for (const EdgeWidthSet& widths : res.edges_width) {
        ++calipers;
        gross += widths.size() != 1 || !(std::abs(widths[0].width - w) <= 2.0);
      }
    }
    EXPECT_GE(calipers, 150) << c.contrast << " " << c.blur;
    EXPECT_LE(gross, c.most_gross) << c.contrast << " " << c.blur;
  }
}

TEST(EdgeWidthMeasure, SettingsAndBadInput) {
  EdgeWidthMeasure measure;
  EXPECT_EQ(measure.get_dual_edge_type(), kDualEdgeMaxScore);
  EXPECT_FALSE(measure.set_find_direction(static_cast<FindDirectionType>(4)));
  EXPECT_FALSE(measure.set_contrast_threshold(300));
  EXPECT_FALSE(measure.set_sensitivity_threshold(-0.1));
  EXPECT_FALSE(measure.set_filter_half_size(0));
  EXPECT_FALSE(measure.set_edge_width_range(5, 4));
  EXPECT_FALSE(measure.set_edge_width_range(-1, 4));
  EXPECT_FALSE(measure.set_edge_score_param(DualEdgeScoreParams(SingleEdgeScoreParams(true, false, 101))));
  measure.set_dual_edge_type(static_cast<DualEdgeType>(7));
  EXPECT_EQ(measure.get_dual_edge_type(), kDualEdgeMaxScore);
  double lo = 0, hi = 0;
  measure.get_edge_width_range(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1e6);
  // The set kind: an arc set is kept and read back only into an arc set.
  CircleProfileCaliperSet arc;
  ASSERT_TRUE(arc.set_arc(geo::Arc2f(geo::Point2f(50, 50), 30, geo::Radian(0.f), geo::Radian(1.f))));
  ASSERT_TRUE(measure.set_profile_caliperset(arc));
  LineProfileCaliperSet line;
  EXPECT_FALSE(measure.get_profile_caliperset(line));
  CircleProfileCaliperSet out;
  ASSERT_TRUE(measure.get_profile_caliperset(out));
  EXPECT_EQ(out.get_arc().radius, 30);
  // Only 8-bit single-channel images.
  std::mt19937 rng(1);
  EXPECT_FALSE(measure.execute(Mat()));
  EXPECT_FALSE(measure.execute(Mat(100, 100, OV_32FC1)));
  EdgeWidthMeasureResult res;
  EXPECT_FALSE(measure.get_measure_result(res));
  EXPECT_EQ(res.max_width_id, -1);
}

// Light sectors of a ring between radii 35 and 75 around (100.4, 99.3), between the given angles.
Mat sectors(const std::vector<std::pair<double, double>>& spans, std::mt19937& rng) {
  const double cx = 100.4, cy = 99.3;
  return render(200, 40, 180, 2.0, rng, [&](double x, double y) {
    const double r = std::hypot(x - cx, y - cy);
    const double ring = 0.5 * std::erfc((r - 75) / std::sqrt(2.0)) * 0.5 * std::erfc((35 - r) / std::sqrt(2.0));
    double v = 0;
    for (const auto& [a, b] : spans) {
      // Signed distances to the two radial edges, positive inside the sector.
      const double da = -(x - cx) * std::sin(a) + (y - cy) * std::cos(a);
      const double db = (x - cx) * std::sin(b) - (y - cy) * std::cos(b);
      v += step(da, 0, 0, 0, 1, 0, 1.0) * step(db, 0, 0, 0, 1, 0, 1.0);
    }
    return v * ring;
  });
}

TEST(AnnularEdgeWidthMeasure, MeasuresSectorWidths) {
  std::mt19937 rng(6);
  std::uniform_real_distribution<double> start(0.2, 1.2), width(0.2, 0.8);
  for (int trial = 0; trial < 6; ++trial) {
    const double a1 = start(rng), a2 = a1 + width(rng), b1 = a2 + width(rng), b2 = b1 + width(rng);
    const Mat image = sectors({{a1, a2}, {b1, b2}}, rng);
    AnnularEdgeWidthMeasure measure;
    const geo::Arc2f roi(geo::Point2f(100.4f, 99.3f), 50, geo::Radian(0.f), geo::Radian(float(2 * kPi)));
    ASSERT_TRUE(measure.execute(image, roi, 60)) << trial;
    ASSERT_EQ(measure.get_edges_num(), 4) << trial;
    // Widths as arc lengths on the middle radius, 55 px.
    struct Case {
      DualEdgeType type;
      double from, to;
    };
    const Case cases[] = {{kDualEdgeMaxScore, a1, a2}, {kDualEdgeOuter, a1, b2}, {kDualEdgeOuterDiameter, a1, b2}};
    for (const Case& c : cases) {
      AnnularEdgeWidthMeasureResult res;
      ASSERT_TRUE(measure.get_width(c.type, res)) << c.type;
      EXPECT_NEAR(res.width.radian * 55, (c.to - c.from) * 55, 0.1) << trial << " " << c.type;
      EXPECT_NEAR(res.edge_angles.first.radian, c.from, 0.1 / 55);
      EXPECT_NEAR(res.edge_angles.second.radian, c.to, 0.1 / 55);
    }
    AnnularEdgeWidthMeasureResult gap;
    ASSERT_TRUE(measure.get_specifies_edges_width(1, 2, gap));
    EXPECT_NEAR(gap.width.radian * 55, (b1 - a2) * 55, 0.1) << trial;
    EXPECT_NEAR(gap.edge_angles.first.radian, a2, 0.1 / 55);
  }
}

TEST(AnnularEdgeWidthMeasure, SettingsAndBadInput) {
  AnnularEdgeWidthMeasure measure;
  EXPECT_EQ(measure.get_edge_polarity(), EdgePolarityType::kBoth);
  EXPECT_EQ(measure.get_contrast_threshold(), 10.0);
  measure.set_contrast_threshold(300);
  EXPECT_EQ(measure.get_contrast_threshold(), 10.0);
  EXPECT_FALSE(measure.set_sensitivity_threshold(2));
  EXPECT_FALSE(measure.set_filter_half_size(0));
  EXPECT_TRUE(measure.set_filter_half_size(3));
  std::mt19937 rng(2);
  const Mat image = sectors({{0.5, 1.5}}, rng);
  const geo::Arc2f roi(geo::Point2f(100.4f, 99.3f), 50, geo::Radian(0.f), geo::Radian(float(kPi)));
  EXPECT_FALSE(measure.execute(Mat(), roi, 60));
  EXPECT_FALSE(measure.execute(Mat(200, 200, OV_32FC1), roi, 60));
  EXPECT_FALSE(measure.execute(image, roi, 50));
  EXPECT_FALSE(measure.execute(image, roi, NAN));
  EXPECT_EQ(measure.get_edges_num(), 0);
  AnnularEdgeWidthMeasureResult res;
  EXPECT_FALSE(measure.get_width(kDualEdgeOuter, res));
  // One sector: two edges; indices past them, equal or negative, and unknown types answer false.
  ASSERT_TRUE(measure.execute(image, roi, 60));
  ASSERT_EQ(measure.get_edges_num(), 2);
  for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {-1, 0}, {2, 5}}) {
    EXPECT_FALSE(measure.get_specifies_edges_width(i, j, res)) << i << " " << j;
  }
  EXPECT_FALSE(measure.get_width(static_cast<DualEdgeType>(7), res));
  EXPECT_EQ(res.width.radian, 0.0f);
  ASSERT_TRUE(measure.get_specifies_edges_width(1, 0, res));
  EXPECT_NEAR(res.width.radian, 1.0, 0.1 / 55);
  EXPECT_NEAR(res.edge_angles.first.radian, 1.5, 0.1 / 55);
  // Only the edges of the chosen polarity count.
  measure.set_edge_polarity(EdgePolarityType::kLightToDark);
  ASSERT_TRUE(measure.execute(image, roi, 60));
  EXPECT_EQ(measure.get_edges_num(), 1);
  EXPECT_FALSE(measure.get_width(kDualEdgeMaxScore, res));
}

}  // namespace
