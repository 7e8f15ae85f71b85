// Edge inspection against synthetic straight and circular edges with known bumps, dents and
// gaps; the parameters' acceptance rules.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/measure/measure.h"
#include "synthetic_images.h"

namespace geo = meridex::geometry;
using namespace ovix;
using ovix::synthetic::render;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A flaw drawn into a synthetic edge: the edge moves by `shift` along the search direction (or
// loses its contrast for a gap) over [from, from + length) along the edge.
struct Drawn {
  enum Kind { kShift, kGap } kind;
  double from, length, shift;
  EdgeFlawType expected;
};

// The straight edge: through (150, 150), running along (cos a, sin a); dark behind its left-hand
// normal (-sin a, cos a), light ahead, grey 40 to 180, blur 1, noise 2.  The along-coordinate is
// measured from the segment's start at -120.
struct StraightEdge {
  double angle = 0.3;
  double ux() const { return std::cos(angle); }
  double uy() const { return std::sin(angle); }
  geo::Point2f at(double s, double across = 0) const {
    return {static_cast<float>(150 + (s - 120) * ux() - across * uy()), static_cast<float>(150 + (s - 120) * uy() + across * ux())};
  }
  Mat draw(const std::vector<Drawn>& flaws, std::mt19937& rng) const {
    return render(300, 40, 180, 2.0, rng, [&](double x, double y) {
      const double s = (x - 150) * ux() + (y - 150) * uy() + 120, n = -(x - 150) * uy() + (y - 150) * ux();
      double edge = 0;
      for (const Drawn& f : flaws) {
        if (s < f.from || s >= f.from + f.length) continue;
        if (f.kind == Drawn::kGap) return 0.5;
        edge = f.shift;
      }
      return 0.5 * std::erfc(-(n - edge) / std::sqrt(2.0));
    });
  }
  // Distance of p from the edge's line (left positive).
  double off(const geo::Point2f& p) const { return -(p.x - 150) * uy() + (p.y - 150) * ux(); }
  LineProfileCaliperSet calipers() const {
    LineProfileCaliperSet set;
    EXPECT_TRUE(set.set_lineseg(geo::Segment2f(at(0), at(240))));
    set.set_caliper_height(40);
    set.set_caliper_width(2);
    set.set_caliper_space(0);
    return set;
  }
};

// The circular edge: a light disc of radius 80 about (150, 150) on dark, the radius moved by
// `shift` (outward) over the angles [from, from + length) / 80 (arc length at radius 80).
struct CircularEdge {
  Mat draw(const std::vector<Drawn>& flaws, std::mt19937& rng) const {
    return render(300, 40, 180, 2.0, rng, [&](double x, double y) {
      double a = std::atan2(y - 150, x - 150);
      if (a < 0) a += 2 * kPi;
      const double s = a * 80;
      double r = 80;
      for (const Drawn& f : flaws) {
        if (s < f.from || s >= f.from + f.length) continue;
        if (f.kind == Drawn::kGap) return 0.5;
        r += f.shift;
      }
      return 0.5 * std::erfc((std::hypot(x - 150, y - 150) - r) / std::sqrt(2.0));
    });
  }
  geo::Point2f at(double s) const {
    return {static_cast<float>(150 + 80 * std::cos(s / 80)), static_cast<float>(150 + 80 * std::sin(s / 80))};
  }
  CircleProfileCaliperSet calipers() const {
    CircleProfileCaliperSet set;
    EXPECT_TRUE(set.set_arc(geo::Arc2f(geo::Point2f(150, 150), 80, geo::Radian(0.0f), geo::Radian(static_cast<float>(2 * kPi)))));
    set.set_caliper_height(30);
    set.set_caliper_width(2);
    set.set_caliper_space(0);
    return set;
  }
};

// Settings that report flaws of 1.5 px and more over 3 px and more (two calipers).
template <class Tool>
void sensitive(Tool& tool) {
  EdgePositionDefectParams defects;
  ASSERT_TRUE(defects.set_defect_distance(1.5, 100));
  ASSERT_TRUE(defects.set_defect_size(3, 1000));
  ASSERT_TRUE(defects.set_defect_area(4, 10000));
  ASSERT_TRUE(tool.set_defect_params(defects));
  EdgeGapParams gaps;
  ASSERT_TRUE(gaps.set_gap_size(4, 1000));
  ASSERT_TRUE(tool.set_gap_params(gaps));
}

double distance(const geo::Point2f& a, const geo::Point2f& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The straight flaws: bumps and dents of 3 to 6 px over 6 to 15 px, gaps of 10 to 20 px.
const std::vector<Drawn> kStraightFlaws = {
    {Drawn::kShift, 40, 6, 3, kEdgeFlawLeftDefect},     {Drawn::kShift, 80, 15, -6, kEdgeFlawRightDefect},
    {Drawn::kShift, 120, 10, -3, kEdgeFlawRightDefect}, {Drawn::kShift, 160, 8, 5, kEdgeFlawLeftDefect},
    {Drawn::kGap, 60, 10, 0, kEdgeFlawGap},             {Drawn::kGap, 190, 20, 0, kEdgeFlawGap},
};

// Checks that each drawn flaw was found once, placed within 2 px along the edge, typed right,
// and that nothing else was reported.
template <class Edge>
void expect_found(const Edge& edge, const std::vector<Drawn>& drawn, const std::vector<EdgeFlaw>& defects,
                  const std::vector<EdgeFlaw>& gaps) {
  size_t n_defects = 0, n_gaps = 0;
  for (const Drawn& d : drawn) {
    const bool gap = d.kind == Drawn::kGap;
    (gap ? n_gaps : n_defects)++;
    const geo::Point2f centre = edge.at(d.from + 0.5 * d.length);
    const EdgeFlaw* hit = nullptr;
    for (const EdgeFlaw& f : gap ? gaps : defects) {
      if (distance(f.pos, centre) < 2.0) hit = &f;
    }
    ASSERT_NE(hit, nullptr) << "flaw at " << d.from;
    EXPECT_EQ(hit->flaw_type, d.expected) << d.from;
    EXPECT_NEAR(hit->size, d.length, gap ? 4.0 : 3.0) << d.from;
    if (!gap) {
      EXPECT_NEAR(hit->area, d.length * std::abs(d.shift), 0.5 * d.length * std::abs(d.shift)) << d.from;
    }
  }
  EXPECT_EQ(defects.size(), n_defects);
  EXPECT_EQ(gaps.size(), n_gaps);
}

std::shared_ptr<LineSingleEdgeInspectResult> line_result(const SingleEdgeInspect& tool) {
  auto res = std::make_shared<LineSingleEdgeInspectResult>();
  std::shared_ptr<SingleEdgeInspectResultBase> base = res;
  EXPECT_TRUE(tool.get_inspect_result(base));
  return res;
}

TEST(SingleEdgeInspect, CleanStraightEdgeHasNoFlawAndFitsTheEdge) {
  std::mt19937 rng(1);
  const StraightEdge edge;
  SingleEdgeInspect tool(edge.calipers());
  sensitive(tool);
  ASSERT_TRUE(tool.execute(edge.draw({}, rng)));
  const auto res = line_result(tool);
  EXPECT_TRUE(res->defects.empty());
  EXPECT_TRUE(res->gaps.empty());
  EXPECT_TRUE(res->defect_regions.empty());
  // The fit lies on the edge and spans the calipers, from the first one's outer side to the last
  // one's (119 calipers of 2 px, centred on the 240 px path).
  const size_t n = res->edges.caplier_results.size();
  ASSERT_EQ(n, 119u);
  EXPECT_LT(std::abs(edge.off(res->fit_result.first)), 0.1);
  EXPECT_LT(std::abs(edge.off(res->fit_result.second)), 0.1);
  EXPECT_LT(distance(res->fit_result.first, edge.at(1)), 0.1);
  EXPECT_LT(distance(res->fit_result.second, edge.at(239)), 0.1);
  for (size_t k = 0; k < n; ++k) {
    EXPECT_EQ(res->edges.caplier_results[k].size(), 1u);
    EXPECT_EQ(res->edges.estimate_pts[k].size(), 1u);
    EXPECT_EQ(res->edges.fit_pts[k].size(), 1u);
  }
}

TEST(SingleEdgeInspect, FindsBumpsDentsAndGapsOfAStraightEdge) {
  std::mt19937 rng(2);
  const StraightEdge edge;
  SingleEdgeInspect tool(edge.calipers());
  sensitive(tool);
  ASSERT_TRUE(tool.execute(edge.draw(kStraightFlaws, rng)));
  const auto res = line_result(tool);
  expect_found(edge, kStraightFlaws, res->defects, res->gaps);
  // Flaws do not pull the fit.
  EXPECT_LT(std::abs(edge.off(res->fit_result.first)), 0.1);
  EXPECT_LT(std::abs(edge.off(res->fit_result.second)), 0.1);
  // One region per flaw, over the flaw: a defect's from the reference to its deepest point.
  ASSERT_EQ(res->defect_regions.size(), res->defects.size());
  ASSERT_EQ(res->gap_regions.size(), res->gaps.size());
  for (size_t i = 0; i < res->defects.size(); ++i) {
    EXPECT_NEAR(res->defect_regions[i].size.w, res->defects[i].size, 1e-3);
    EXPECT_GT(res->defect_regions[i].size.h, 2.0);
    EXPECT_LT(res->defect_regions[i].size.h, 7.0);
    EXPECT_NEAR(std::remainder(res->defect_regions[i].radian.radian - edge.angle, 2 * kPi), 0.0, 1e-3);
  }
  for (const geo::RotateRect2f& r : res->gap_regions) EXPECT_FLOAT_EQ(r.size.h, 40.0f);
}

TEST(SingleEdgeInspect, FindsBumpsDentsAndGapsOfACircularEdge) {
  std::mt19937 rng(3);
  const CircularEdge edge;
  // Outward bumps lie right of the counter-clockwise travel (in image coordinates), dents left.
  const std::vector<Drawn> flaws = {
      {Drawn::kShift, 50, 8, 4, kEdgeFlawRightDefect},  {Drawn::kShift, 150, 12, -5, kEdgeFlawLeftDefect},
      {Drawn::kShift, 300, 6, 6, kEdgeFlawRightDefect}, {Drawn::kShift, 400, 15, -3, kEdgeFlawLeftDefect},
      {Drawn::kGap, 220, 14, 0, kEdgeFlawGap},
  };
  SingleEdgeInspect tool(edge.calipers());
  sensitive(tool);
  ASSERT_TRUE(tool.execute(edge.draw(flaws, rng)));
  auto res = std::make_shared<CircleSingleEdgeInspectResult>();
  std::shared_ptr<SingleEdgeInspectResultBase> base = res;
  ASSERT_TRUE(tool.get_inspect_result(base));
  expect_found(edge, flaws, res->defects, res->gaps);
  EXPECT_NEAR(res->fit_result.center.x, 150, 0.1);
  EXPECT_NEAR(res->fit_result.center.y, 150, 0.1);
  EXPECT_NEAR(res->fit_result.radius, 80, 0.1);
  // A bump's section runs outward from the fitted circle, a dent's inward.
  ASSERT_EQ(res->defect_regions.size(), res->defects.size());
  for (size_t i = 0; i < res->defects.size(); ++i) {
    const CircularAnnulusSection& s = res->defect_regions[i];
    const bool bump = res->defects[i].flaw_type == kEdgeFlawRightDefect;
    EXPECT_NEAR(s.arc.radius, bump ? 80 : 80 * (2 - s.radial_scale), 1.0) << i;
    EXPECT_GT(s.radial_scale, 1.0);
  }
  // A line result does not take a circle inspection.
  std::shared_ptr<SingleEdgeInspectResultBase> other = std::make_shared<LineSingleEdgeInspectResult>();
  EXPECT_FALSE(tool.get_inspect_result(other));
}

TEST(SingleEdgeInspect, WithoutFittingJudgesAgainstTheBaseModel) {
  std::mt19937 rng(4);
  const StraightEdge edge;
  SingleEdgeInspect tool(edge.calipers());
  sensitive(tool);
  tool.enable_edge_fit(false);
  // The true edge moved 3 px behind: the whole edge lies 3 px ahead of (left of) the model.
  const geo::Point2f a = edge.at(0, -3), b = edge.at(240, -3);
  ASSERT_TRUE(tool.set_edge_base_model(geo::Line2f(a, b)));
  ASSERT_TRUE(tool.execute(edge.draw({}, rng)));
  const auto res = line_result(tool);
  ASSERT_EQ(res->defects.size(), 1u);
  EXPECT_EQ(res->defects[0].flaw_type, kEdgeFlawLeftDefect);
  EXPECT_EQ(res->defects[0].start_calip_index, 0);
  EXPECT_EQ(res->defects[0].end_calip_index, 118);
  EXPECT_NEAR(res->defects[0].area, 238 * 3, 10);
  for (const geo::MultiPoint2f& used : res->edges.fit_pts) EXPECT_TRUE(used.empty());
}

TEST(SingleEdgeInspect, FlawsAreFilteredSortedAndLimited) {
  std::mt19937 rng(5);
  const StraightEdge edge;
  SingleEdgeInspect tool(edge.calipers());
  sensitive(tool);
  // The defect at 160 made longer: a caliper across a defect's end sees both edge positions, so
  // the measured areas differ from the drawn ones by up to a caliper's share.
  std::vector<Drawn> flaws = kStraightFlaws;
  flaws[3].length = 12;
  const Mat image = edge.draw(flaws, rng);

  EdgePositionDefectParams defects = tool.get_defect_params();
  defects.enable_filter_right_defect(true);
  ASSERT_TRUE(tool.set_defect_params(defects));
  ASSERT_TRUE(tool.execute(image));
  const auto left_only = line_result(tool);  // held: the loop reads its defects
  for (const EdgeFlaw& f : left_only->defects) EXPECT_EQ(f.flaw_type, kEdgeFlawLeftDefect);

  defects.enable_filter_right_defect(false);
  defects.set_defects_sort_type(kEdgeFlawSortByArea);
  ASSERT_TRUE(defects.set_defect_max_num(2));
  ASSERT_TRUE(tool.set_defect_params(defects));
  EdgeGapParams gaps = tool.get_gap_params();
  gaps.set_gaps_sort_type(kEdgeFlawSortBySize);
  ASSERT_TRUE(tool.set_gap_params(gaps));
  ASSERT_TRUE(tool.execute(image));
  auto res = line_result(tool);
  // The largest areas: 15 x 6 and 12 x 5.
  ASSERT_EQ(res->defects.size(), 2u);
  EXPECT_LT(distance(res->defects[0].pos, edge.at(87.5)), 2.0);
  EXPECT_LT(distance(res->defects[1].pos, edge.at(166)), 2.0);
  ASSERT_EQ(res->gaps.size(), 2u);
  EXPECT_GT(res->gaps[0].size, res->gaps[1].size);

  // Gaps touching the ends count unless ignored.
  const std::vector<Drawn> at_end = {{Drawn::kGap, 0, 12, 0, kEdgeFlawGap}};
  ASSERT_TRUE(tool.execute(edge.draw(at_end, rng)));
  EXPECT_EQ(line_result(tool)->gaps.size(), 1u);
  gaps.enable_ignore_gap_end(true);
  ASSERT_TRUE(tool.set_gap_params(gaps));
  ASSERT_TRUE(tool.execute(edge.draw(at_end, rng)));
  EXPECT_TRUE(line_result(tool)->gaps.empty());
}

TEST(SingleEdgeInspect, RefusesWhatItCannotInspect) {
  std::mt19937 rng(6);
  const StraightEdge edge;
  SingleEdgeInspect tool(edge.calipers());
  EXPECT_FALSE(tool.execute(Mat()));
  Mat wide;
  edge.draw({}, rng).convert_to(wide, OV_32F);
  EXPECT_FALSE(tool.execute(wide));
  std::shared_ptr<SingleEdgeInspectResultBase> res = std::make_shared<LineSingleEdgeInspectResult>(), empty;
  EXPECT_FALSE(tool.get_inspect_result(res));
  // A flat image has no edge to fit.
  EXPECT_FALSE(tool.execute(Mat(300, 300, OV_8UC1, Scalar::all(90))));
  ASSERT_TRUE(tool.execute(edge.draw({}, rng)));
  EXPECT_FALSE(tool.get_inspect_result(empty));
  EXPECT_TRUE(tool.get_inspect_result(res));
}

TEST(SingleEdgeInspect, SettersKeepTheOldValueWhenRefusing) {
  SingleEdgeInspect tool;
  EXPECT_FALSE(tool.set_find_direction(static_cast<FindDirectionType>(7)));
  EXPECT_TRUE(tool.set_find_direction(kFindDirectionOutsideIn));
  EXPECT_EQ(tool.get_find_direction(), kFindDirectionOutsideIn);
  tool.set_edge_polarity(static_cast<EdgePolarityType>(9));
  EXPECT_EQ(tool.get_edge_polarity(), EdgePolarityType::kBoth);
  EXPECT_FALSE(tool.set_contrast_threshold(256));
  EXPECT_FALSE(tool.set_filter_half_size(0));
  EXPECT_EQ(tool.get_contrast_threshold(), 10.0);
  EXPECT_EQ(tool.get_filter_half_size(), 2);
  EXPECT_FALSE(tool.set_edge_score_param(SingleEdgeScoreParams(true, false, 300)));
  EXPECT_EQ(tool.get_edge_score_param().score_threshold, 20);
  EXPECT_FALSE(tool.set_edge_fit_param(EdgeFitParams(true, 0)));
  EXPECT_FALSE(tool.set_defect_params(EdgePositionDefectParams(5, 4)));
  EXPECT_FALSE(tool.set_gap_params(EdgeGapParams(true, 3, 1000, 0)));
  EXPECT_EQ(tool.get_gap_params().max_gaps_num, 1000);

  geo::Circle2f circle;
  geo::Line2f line(0, 0, 0);
  EXPECT_FALSE(tool.get_edge_base_model(line));
  EXPECT_FALSE(tool.set_edge_base_model(geo::Point2f(1, 2)));
  EXPECT_FALSE(tool.set_edge_base_model(geo::Line2f(0, 0, 1)));
  EXPECT_FALSE(tool.set_edge_base_model(geo::Circle2f(geo::Point2f(0, 0), -1)));
  ASSERT_TRUE(tool.set_edge_base_model(geo::Circle2f(geo::Point2f(3, 4), 5)));
  EXPECT_FALSE(tool.get_edge_base_model(line));
  ASSERT_TRUE(tool.get_edge_base_model(circle));
  EXPECT_EQ(circle.radius, 5.0f);

  CircleProfileCaliperSet arc;
  EXPECT_FALSE(tool.get_profile_caliperset(arc));  // the tool holds a line set
}

TEST(InspectParams, RefusedValuesChangeNothing) {
  EdgePositionDefectParams d;
  EXPECT_FALSE(d.set_defect_distance(5, 4));
  EXPECT_FALSE(d.set_defect_size(-1, 4));
  EXPECT_FALSE(d.set_defect_area(std::nan(""), 4));
  EXPECT_FALSE(d.set_defect_max_num(0));
  d.set_defects_sort_type(static_cast<EdgeFlawSortType>(7));
  double lo, hi;
  d.get_defect_distance(lo, hi);
  EXPECT_EQ(lo, 4.0);
  EXPECT_EQ(hi, 1000.0);
  EXPECT_EQ(d.get_defects_sort_type(), kEdgeFlawSortByPos);
  EXPECT_EQ(d.get_defect_max_num(), 1000);
  EXPECT_TRUE(d.is_valid());
  d.min_size = 2000;  // the fields are open; the tools check the whole object
  EXPECT_FALSE(d.is_valid());
  bool left = true, right = true;
  d.get_filter_defect_enabled(left, right);
  EXPECT_FALSE(left || right);

  EdgeGapParams g;
  EXPECT_FALSE(g.set_gap_size(3, 2));
  EXPECT_FALSE(g.set_gap_maxnum(-1));
  EXPECT_TRUE(g.set_gap_size(0, INFINITY));
  EXPECT_TRUE(g.is_valid());

  EdgeFitParams f;
  EXPECT_FALSE(f.set_fit_distance_filter(0));
  EXPECT_EQ(f.get_fit_distance_filter(), 5);

  SingleEdgeScoreParams s;
  EXPECT_FALSE(s.set_score_threshold(256));
  EXPECT_TRUE(s.set_score_threshold(255));
  DualEdgeScoreParams p;
  EXPECT_FALSE(p.set_pair_size(0));
  EXPECT_FALSE(p.set_pair_size(INFINITY));
  EXPECT_EQ(p.get_pair_size(), 10.0);
}

// A light stripe 20 px wide along the straight edge's direction, its far side pushed out by
// 4 px over 12 px.
TEST(DualEdgeInspect, FindsALocalWidthDefectOfAStripe) {
  std::mt19937 rng(7);
  const StraightEdge edge;
  const Mat image = render(300, 40, 180, 2.0, rng, [&](double x, double y) {
    const double s = (x - 150) * edge.ux() + (y - 150) * edge.uy() + 120, n = -(x - 150) * edge.uy() + (y - 150) * edge.ux();
    const double far = s >= 100 && s < 112 ? 14 : 10;
    return 0.5 * std::erfc(-(n + 10) / std::sqrt(2.0)) * 0.5 * std::erfc((n - far) / std::sqrt(2.0));
  });
  DualEdgeInspect tool(edge.calipers());
  sensitive(tool);
  ASSERT_TRUE(tool.execute(image));
  auto res = std::make_shared<LineDualEdgeInspectResult>();
  std::shared_ptr<DualEdgeInspectResultBase> base = res;
  ASSERT_TRUE(tool.get_inspect_result(base));
  EXPECT_TRUE(res->defects_edge1.empty());
  EXPECT_TRUE(res->gaps.empty());
  ASSERT_EQ(res->defects_edge2.size(), 1u);
  EXPECT_EQ(res->defects_edge2[0].flaw_type, kEdgeFlawLeftDefect);
  EXPECT_LT(distance(res->defects_edge2[0].pos, edge.at(106, 10)), 2.0);
  EXPECT_NEAR(res->defects_edge2[0].size, 12, 3);
  ASSERT_EQ(res->defect_regions_edge2.size(), 1u);
  EXPECT_LT(std::abs(edge.off(res->fit_result_edge1.first) + 10), 0.1);
  EXPECT_LT(std::abs(edge.off(res->fit_result_edge1.second) + 10), 0.1);
  EXPECT_LT(std::abs(edge.off(res->fit_result_edge2.first) - 10), 0.1);
  EXPECT_LT(std::abs(edge.off(res->fit_result_edge2.second) - 10), 0.1);
  ASSERT_EQ(res->edges.caliper_edges.size(), 119u);
  EXPECT_NEAR(res->edges.caliper_edges[0][0].length(), 20, 0.2);

  // Mixed base model kinds cannot share one result.
  ASSERT_TRUE(tool.set_edge_base_model(geo::Line2f(0, 1, -10), geo::Circle2f(geo::Point2f(0, 0), 5)));
  EXPECT_FALSE(tool.execute(image));
  EXPECT_FALSE(tool.get_inspect_result(base));
  geo::Line2f l1(0, 0, 0), l2(0, 0, 0);
  geo::Circle2f c2;
  EXPECT_FALSE(tool.get_edge_base_model(l1, l2));
  EXPECT_TRUE(tool.get_edge_base_model(l1, c2));
}

}  // namespace
