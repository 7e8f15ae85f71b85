// Shape-model training and search on seeded synthetic scenes.
#include <gtest/gtest.h>

#include <cereal/details/helpers.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "shape_scenes.h"
#include "ovix/core/interrupt.h"
#include "ovix/core/parallel.h"
#include "ovix/match/match.h"
#include "ovix/serialize/archive.h"
#include "ovix/core/exceptions.h"
#include "match/template_state.h"

namespace ovix {
namespace {

using meridex::geometry::Point2f;
using meridex::geometry::Radian;
using meridex::geometry::Rect2f;
using meridex::geometry::RotateRect2f;
using test::PlacedShape;
using test::SceneSpec;

constexpr double kPi = 3.141592653589793;

// The plate upright at (100, 80) of a 200x160 image; the model origin is its centre.
TemplateMatchModel trained_model() {
  SceneSpec spec;
  spec.rows = 160, spec.cols = 200;
  spec.shapes = {{100, 80, 0, 1}};
  const Mat img = test::render_scene(spec);
  TemplateMatchModel model;
  EXPECT_TRUE(model.train(img, RotateRect2f(Point2f(100, 80), meridex::geometry::Size2f(100, 80)), 100, 80));
  return model;
}

TemplateMatchRuntime runtime_for(const TemplateMatchModel& model, double scale_low = 1, double scale_high = 1) {
  TemplateMatchRuntime rt;
  TemplateMatchDof dof;
  EXPECT_TRUE(dof.set_zone_rotate(Radian(float(-kPi)), Radian(float(kPi))));
  EXPECT_TRUE(dof.set_zone_size(scale_low, scale_high));
  EXPECT_TRUE(rt.set_model(model));
  EXPECT_TRUE(rt.set_dof(dof));
  return rt;
}

double angle_error(double a, double b) { return std::fabs(std::remainder(a - b, 2 * kPi)); }

// Every placed shape found once, within the accuracy goals, and nothing else.
void expect_found(const TemplateMatchResultSet& set, const std::vector<PlacedShape>& shapes, double scale_tol) {
  ASSERT_EQ(set.get_results_num(), static_cast<long>(shapes.size()));
  std::vector<bool> used(shapes.size(), false);
  for (const TemplateMatchResult& r : set.get_results()) {
    const Point2f p = r.get_auxiliary_model_origin1();
    bool matched = false;
    for (size_t i = 0; i < shapes.size(); ++i) {
      if (used[i] || std::hypot(p.x - shapes[i].x, p.y - shapes[i].y) > 3) continue;
      used[i] = matched = true;
      EXPECT_NEAR(p.x, shapes[i].x, 0.2) << i;
      EXPECT_NEAR(p.y, shapes[i].y, 0.2) << i;
      EXPECT_LT(angle_error(r.get_rotation().radian, shapes[i].angle), 0.2 * kPi / 180) << i;
      const Mat t = r.get_transform();
      const double scale = std::hypot(t.at<double>(0, 0), t.at<double>(1, 0));
      EXPECT_NEAR(scale, shapes[i].scale, scale_tol * shapes[i].scale) << i;
      EXPECT_TRUE(r.accepted());
    }
    EXPECT_TRUE(matched) << "a result at " << p.x << ", " << p.y << " matches no shape";
  }
}

TEST(TemplateMatchModel, TrainingFillsTheThreeFeatureSetsAndTheImages) {
  const TemplateMatchModel model = trained_model();
  ASSERT_TRUE(model.is_trained());
  EXPECT_EQ(model.get_train_info_ID(), 1);
  PointFeatArraySet quick, low, high;
  ASSERT_TRUE(model.get_train_features(quick, low, high));
  for (const PointFeatArraySet* set : {&quick, &low, &high}) {
    ASSERT_FALSE(set->point_features.empty());
    EXPECT_EQ(set->point_features.size(), set->chains_info.size());
  }
  EXPECT_GT(quick.point_features[0][0].pyr_level, 0);
  // High-resolution features lie on the plate's outline or the hole's rim, in image coordinates.
  for (const auto& chain : high.point_features) {
    for (const PointFeat& f : chain) {
      const double u = f.pt.x - 100, v = f.pt.y - 80;
      const double to_hole = std::fabs(std::hypot(u + 18, v - 8) - 10);
      const bool on_outline = std::fabs(std::fabs(u) - 40) < 1.5 || std::fabs(std::fabs(v) - 30) < 1.5 ||
                              std::fabs(u - 10) < 1.5 || std::fabs(v) < 1.5;
      EXPECT_TRUE(on_outline || to_hole < 1.5) << f.pt.x << ", " << f.pt.y;
    }
  }
  PointFeatArraySet q2, l2, h2;
  ASSERT_TRUE(model.get_train_features(q2, l2, h2, false));
  EXPECT_FLOAT_EQ(h2.point_features[0][0].pt.x + 100, high.point_features[0][0].pt.x);
  ovix::Point2f origin;
  ASSERT_TRUE(model.get_model_origin(origin));
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 80);
  Mat src, mask;
  ASSERT_TRUE(model.get_train_src_image(src));
  ASSERT_TRUE(model.get_train_mask_image(mask));
  EXPECT_EQ(src.rows, 160);
  EXPECT_EQ(mask.at<unsigned char>(80, 100), 255);
  EXPECT_EQ(mask.at<unsigned char>(5, 5), 0);
  // The unit square's corner (0, 0) is the region's corner (50, 40).
  const Mat a = model.get_train_affine_from_unit_sq();
  ASSERT_EQ(a.type(), OV_64FC1);
  EXPECT_NEAR(a.at<double>(0, 2), 50, 1e-4);
  EXPECT_NEAR(a.at<double>(1, 2), 40, 1e-4);
  EXPECT_NEAR(a.at<double>(0, 0), 100, 1e-4);
}

TEST(TemplateMatchModel, RefusedInputsLeaveItUntrained) {
  SceneSpec one;
  one.shapes = {{160, 120, 0, 1}};
  const Mat img = test::render_scene(one);
  const RotateRect2f roi(Point2f(160, 120), meridex::geometry::Size2f(100, 80));
  TemplateMatchModel model;
  EXPECT_FALSE(model.is_trained());
  EXPECT_EQ(model.get_train_info_ID(), 0);
  PointFeatArraySet q, l, h;
  EXPECT_FALSE(model.get_train_features(q, l, h));
  EXPECT_TRUE(model.get_train_affine_from_unit_sq().empty());
  struct Case {
    const char* what;
    bool ok;
  };
  const Mat colour(240, 320, OV_8UC3, Scalar(1, 2, 3, 0));
  const Mat flat(240, 320, OV_8UC1, Scalar(60, 0, 0, 0));
  const Mat small_mask(10, 10, OV_8UC1, Scalar(255, 0, 0, 0));
  const Mat projective = (Mat(3, 3, OV_64FC1, Scalar(0, 0, 0, 0)));
  const Case cases[] = {
      {"empty image", model.train(Mat(), roi, 160, 120)},
      {"colour image", model.train(colour, roi, 160, 120)},
      {"flat image", model.train(flat, roi, 160, 120)},
      {"region outside", model.train(img, RotateRect2f(Point2f(-500, -500), meridex::geometry::Size2f(10, 10)), -500, -500)},
      {"empty region", model.train(img, RotateRect2f(Point2f(160, 120), meridex::geometry::Size2f(0, 0)), 160, 120)},
      {"nan region", model.train(img, RotateRect2f(Point2f(NAN, 120), meridex::geometry::Size2f(10, 10)), 160, 120)},
      {"mask size", model.train(img, small_mask, roi, 160, 120)},
      {"origin far away", model.train(img, roi, 160, 1e6)},
      {"singular matrix", model.train(img, projective, 160, 120)},
      {"no matrix", model.train(img, Mat(), 0, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
  EXPECT_FALSE(model.is_trained());
  EXPECT_GE(model.get_train_info_ID(), 2);
  EXPECT_NE(model.get_train_info().find("failed"), std::string::npos);
  ASSERT_TRUE(model.train(img, roi, 160, 120));
  model.untrain();
  EXPECT_FALSE(model.is_trained());
}

TEST(TemplateMatchModel, ParametersRefuseValuesOutsideTheirRanges) {
  TemplateMatchModel m;
  EXPECT_TRUE(m.set_granularity(3));
  EXPECT_FALSE(m.set_granularity(0.5));
  EXPECT_FALSE(m.set_granularity(NAN));
  EXPECT_DOUBLE_EQ(m.get_granularity(), 3);
  EXPECT_FALSE(m.set_downsample_ratio(0.5));
  EXPECT_TRUE(m.set_noise_thre(255));
  EXPECT_EQ(m.get_noise_thre(), 255);
  EXPECT_FALSE(m.set_total_grad_mag_thre(-1));
  EXPECT_FALSE(m.set_total_grad_mag_relative_thre(1.5));
  EXPECT_FALSE(m.set_dataset_width_height_fixed(0, 10));
  EXPECT_TRUE(m.set_dataset_width_height_fixed(1280, 1024));
  m.set_auto_select_noiseThre(false);
  EXPECT_FALSE(m.get_auto_select_noiseThre());
}

TEST(TemplateMatchDof, RangesAreCheckedAndReadBack) {
  TemplateMatchDof dof;
  Radian lo, hi, dup;
  ASSERT_TRUE(dof.get_rotate(lo, hi, dup));
  EXPECT_FLOAT_EQ(hi.radian, float(kPi));
  EXPECT_TRUE(dof.set_zone_rotate(Radian(-1), Radian(1), Radian(0.1f)));
  EXPECT_FALSE(dof.set_zone_rotate(Radian(1), Radian(-1)));
  EXPECT_FALSE(dof.set_zone_rotate(Radian(0), Radian(7)));
  EXPECT_FALSE(dof.set_zone_rotate(Radian(0), Radian(1), Radian(0)));
  EXPECT_TRUE(dof.set_nominal_rotate(Radian(0.5f)));
  dof.get_rotate(lo, hi, dup);
  EXPECT_FLOAT_EQ(lo.radian, -0.5f);
  EXPECT_FLOAT_EQ(dup.radian, 0.1f);
  EXPECT_FALSE(dof.set_nominal_rotate(Radian(-0.5f)));
  double a, b, c;
  EXPECT_TRUE(dof.set_zone_size(0.8));
  dof.get_size(a, b, c);
  EXPECT_EQ(a, 0.8);
  EXPECT_EQ(b, 1.0);
  EXPECT_EQ(c, 1.4);
  EXPECT_FALSE(dof.set_zone_size(0));
  EXPECT_FALSE(dof.set_zone_size_x(1.2, 1.1));
  EXPECT_FALSE(dof.set_nominal_size_y(INFINITY));
  EXPECT_TRUE(dof.set_nominal_size_y(1.1));
  dof.get_size_y(a, b, c);
  EXPECT_EQ(a, 1.1);
  EXPECT_EQ(b, 1.1);
}

TEST(TemplateMatchRuntime, FindsRotatedInstancesToASubpixel) {
  const TemplateMatchModel model = trained_model();
  SceneSpec spec;
  spec.shapes = {{90.3, 80.6, 0.4, 1}, {230.7, 150.2, -2.5, 1}};
  TemplateMatchRuntime rt = runtime_for(model);
  ASSERT_TRUE(rt.set_num_to_find(5));
  ASSERT_TRUE(rt.execute(test::render_scene(spec), Rect2f(Point2f(0, 0), 320, 240)));
  expect_found(rt.get_result_set(), spec.shapes, 0.005);
  const TemplateMatchResult r = rt.get_result_set().get_result(0);
  EXPECT_GT(r.get_score(), 0.9);
  EXPECT_TRUE(r.is_fine_stage());
  EXPECT_GT(r.get_coverage(), 0.9);
  EXPECT_LT(r.get_fit_error(), 0.3);
  EXPECT_LT(r.get_clutter(), 0.1);
  EXPECT_GT(r.get_contrast(), 50);
  EXPECT_NEAR(r.get_size_x(), 100, 0.5);
  EXPECT_NEAR(r.get_size_y(), 80, 0.5);
  const Mat region = r.match_region();
  ASSERT_EQ(region.rows, 2);
  ASSERT_EQ(region.cols, 3);
  ASSERT_EQ(region.type(), OV_64FC1);
  // The unit square's centre lands on the plate's centre.
  const double cx = region.at<double>(0, 0) * 0.5 + region.at<double>(0, 1) * 0.5 + region.at<double>(0, 2);
  EXPECT_NEAR(cx, r.get_auxiliary_model_origin2().x, 1e-3);
}

// Seeded scenes with everything at once: scale, clutter, noise, illumination and occlusion.
TEST(TemplateMatchRuntime, FindsEveryInstanceInClutteredScenes) {
  const TemplateMatchModel model = trained_model();
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    SceneSpec spec;
    spec.rows = 300, spec.cols = 400;
    spec.seed = seed;
    spec.noise = 4;
    spec.gradient = 0.15;
    const double centres[3][2] = {{90, 80}, {300, 90}, {190, 220}};
    const int count = 1 + static_cast<int>(seed % 3);
    for (int i = 0; i < count; ++i)
      spec.shapes.push_back({centres[i][0] + unit(rng) * 10, centres[i][1] + unit(rng) * 10, (unit(rng) * 2 - 1) * kPi,
                             0.9 + 0.2 * unit(rng)});
    for (int i = 0; i < 12; ++i)
      spec.clutter.push_back({unit(rng) * 400, unit(rng) * 300, (unit(rng) < 0.5 ? 1 : -1) * (3 + unit(rng) * 8),
                              100 + unit(rng) * 100});
    // A ground-coloured patch over a corner of the first plate.
    const PlacedShape& s = spec.shapes[0];
    spec.occluders.push_back({s.x + std::cos(s.angle) * 40 * s.scale, s.y + std::sin(s.angle) * 40 * s.scale, -14, 60});
    TemplateMatchRuntime rt = runtime_for(model, 0.85, 1.15);
    ASSERT_TRUE(rt.set_num_to_find(5));
    ASSERT_TRUE(rt.execute(test::render_scene(spec), Rect2f(Point2f(0, 0), 400, 300)));
    SCOPED_TRACE(seed);
    expect_found(rt.get_result_set(), spec.shapes, 0.005);
  }
}

TEST(TemplateMatchRuntime, ResultsDoNotDependOnTheThreadCount) {
  const TemplateMatchModel model = trained_model();
  SceneSpec spec;
  spec.noise = 6;
  spec.shapes = {{100, 90, 1.0, 1}, {220, 140, 2.0, 1}};
  const Mat img = test::render_scene(spec);
  std::vector<std::vector<double>> runs;
  const int before = get_num_threads();
  for (int threads : {1, 4}) {
    set_num_threads(threads);
    TemplateMatchRuntime rt = runtime_for(model);
    rt.set_num_to_find(3);
    rt.execute(img, Rect2f(Point2f(0, 0), 320, 240));
    std::vector<double> values;
    for (const auto& r : rt.get_result_set().get_results())
      values.insert(values.end(), {r.get_auxiliary_model_origin1().x, r.get_auxiliary_model_origin1().y,
                                   r.get_rotation().radian, r.get_score(), r.get_clutter()});
    runs.push_back(values);
  }
  set_num_threads(before);
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(TemplateMatchRuntime, PolarityAndSearchModes) {
  const TemplateMatchModel model = trained_model();
  SceneSpec spec;
  spec.shapes = {{150, 120, 0.7, 1}};
  spec.inverted = true;
  const Mat img = test::render_scene(spec);
  TemplateMatchRuntime rt = runtime_for(model);
  ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(0, 0), 320, 240)));
  EXPECT_EQ(rt.get_result_set().get_results_num(), 0);
  rt.set_ignore_polarity(true);
  ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(0, 0), 320, 240)));
  expect_found(rt.get_result_set(), spec.shapes, 0.005);

  rt.set_search_mode(TemplateMatchRuntime::kQuick);
  ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(0, 0), 320, 240)));
  ASSERT_EQ(rt.get_result_set().get_results_num(), 1);
  const TemplateMatchResult q = rt.get_result_set().get_result(0);
  EXPECT_FALSE(q.is_fine_stage());
  for (double v : {q.get_weighted_score(), q.get_eval(), q.get_clutter(), q.get_coverage(), q.get_fit_error()})
    EXPECT_EQ(v, -1.0);
  EXPECT_NEAR(q.get_auxiliary_model_origin1().x, 150, 1.0);

  rt.set_search_mode(TemplateMatchRuntime::kRobustFine);
  ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(0, 0), 320, 240)));
  expect_found(rt.get_result_set(), spec.shapes, 0.005);
  rt.set_search_mode(static_cast<TemplateMatchRuntime::SearchMode>(7));
  EXPECT_EQ(rt.get_search_mode(), TemplateMatchRuntime::kFine);
}

// The region bounds where the part lies: a part with at least half of its edges inside is found,
// a part reaching into it with a corner is not.
TEST(TemplateMatchRuntime, RegionsBoundWhereThePartLies) {
  const TemplateMatchModel model = trained_model();
  SceneSpec spec;
  spec.shapes = {{90, 80, 0.3, 1}, {230, 150, 1.3, 1}};
  const Mat img = test::render_scene(spec);
  TemplateMatchRuntime rt = runtime_for(model);
  rt.set_num_to_find(5);
  ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(175, 95), 110, 110)));
  expect_found(rt.get_result_set(), {spec.shapes[1]}, 0.005);
  meridex::geometry::MultiPolygon2f poly;
  meridex::geometry::Polygon2f p;
  p.outer = {Point2f(35, 25), Point2f(145, 25), Point2f(145, 135), Point2f(35, 135)};
  poly.push_back(p);
  ASSERT_TRUE(rt.execute(img, poly));
  expect_found(rt.get_result_set(), {spec.shapes[0]}, 0.005);
  ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(30, 20), 40, 40)));
  EXPECT_EQ(rt.get_result_set().get_results_num(), 0);
  EXPECT_FALSE(rt.execute(img, Rect2f(Point2f(1000, 1000), 10, 10)));
  EXPECT_FALSE(rt.execute(img, Rect2f(Point2f(0, 0), NAN, 10)));
  EXPECT_EQ(rt.get_result_set().get_results_num(), 0);
}

TEST(TemplateMatchRuntime, RefusesWhatItCannotSearch) {
  TemplateMatchRuntime rt;
  const Mat img = test::render_scene(SceneSpec{});
  const Rect2f all(Point2f(0, 0), 320, 240);
  EXPECT_FALSE(rt.execute(img, all));  // no model
  EXPECT_FALSE(rt.set_model(TemplateMatchModel()));
  const TemplateMatchModel model = trained_model();
  ASSERT_TRUE(rt.set_model(model));
  EXPECT_FALSE(rt.execute(Mat(), all));
  EXPECT_FALSE(rt.execute(Mat(240, 320, OV_8UC3, Scalar(0, 0, 0, 0)), all));
  EXPECT_FALSE(rt.execute_GPU(img, all));
  EXPECT_FALSE(rt.set_accept_threshold(1.5));
  EXPECT_DOUBLE_EQ(rt.get_accept_threshold(), 0.5);
  EXPECT_FALSE(rt.set_num_to_find(0));
  EXPECT_FALSE(rt.set_time_limit(-1));
  EXPECT_TRUE(rt.set_iou_threshold(0.3));
  EXPECT_FALSE(rt.set_iou_threshold(-2));
  EXPECT_EQ(rt.get_iou_threshold(), -1);
  // The widest scale ranges still search (on a coarser grid).
  TemplateMatchDof wide;
  ASSERT_TRUE(wide.set_zone_size(0.2, 16));
  ASSERT_TRUE(wide.set_zone_size_x(0.2, 16));
  ASSERT_TRUE(wide.set_zone_size_y(0.2, 16));
  ASSERT_TRUE(rt.set_dof(wide));
  ASSERT_TRUE(rt.set_time_limit(300));
  rt.execute(img, all);
  // Indices outside the set answer an empty result.
  const TemplateMatchResultSet set = rt.get_result_set();
  EXPECT_EQ(set.get_result(-1).get_score(), 0);
  EXPECT_EQ(set.get_result(1 << 30).get_score(), 0);
}

TEST(TemplateMatchRuntime, RetrainingTheModelLeavesTheRuntimeAlone) {
  TemplateMatchModel model = trained_model();
  TemplateMatchRuntime rt = runtime_for(model);
  model.untrain();
  SceneSpec spec;
  spec.shapes = {{160, 120, 0.2, 1}};
  ASSERT_TRUE(rt.execute(test::render_scene(spec), Rect2f(Point2f(0, 0), 320, 240)));
  EXPECT_EQ(rt.get_result_set().get_results_num(), 1);
}

// The search pays for every pose a place holds and for the wider look only where the place's
// best pose alone does not settle it: a clear part costs one fit, a partly hidden one still gets
// the whole search, and every part is found either way.
TEST(TemplateMatchRuntime, OnlyUnsettledPlacesGetTheWholeSearch) {
  const TemplateMatchModel model = trained_model();
  struct Case {
    const char* label;
    SceneSpec spec;
    long settled;   // places settled by their best pose alone
    bool searched;  // some place searched with every pose
    double scale_low = 1, scale_high = 1;
  };
  auto scene = [](int side, std::vector<PlacedShape> shapes, std::vector<test::Blob> occluders) {
    SceneSpec spec;
    spec.rows = spec.cols = side;
    spec.noise = 3;
    spec.shapes = std::move(shapes);
    spec.occluders = std::move(occluders);
    return spec;
  };
  const Case cases[] = {
      {"one clear part", scene(200, {{100.4, 99.3, 1.1, 1}}, {}), 1, false},
      {"one clear part upside down", scene(200, {{97.8, 103.1, -2.9, 1}}, {}), 1, false},
      {"two clear parts", scene(320, {{90.3, 90.6, 0.4, 1}, {230.7, 220.2, -2.5, 1}}, {}), 2, false},
      {"two clear parts, free scale", scene(320, {{90.3, 90.6, 0.4, 0.93}, {230.7, 220.2, -2.5, 1.08}}, {}), 2, false,
       0.85, 1.15},
      // A ground-coloured square over the far end of the plate's long side.
      {"a partly hidden part", scene(200, {{100.2, 100.7, 0.6, 1}}, {{125, 117.6, -32, 60}}), 0, true},
  };
  const int before = get_num_threads();
  for (int threads : {1, 4}) {
    set_num_threads(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.label << ", threads " << threads);
      TemplateMatchRuntime rt = runtime_for(model, c.scale_low, c.scale_high);
      ASSERT_TRUE(rt.set_num_to_find(5));
      ASSERT_TRUE(rt.execute(test::render_scene(c.spec), Rect2f(Point2f(0, 0), c.spec.cols, c.spec.rows)));
      const detail::SearchWork& work = detail::TemplateMatchAccess::work(rt);
      expect_found(rt.get_result_set(), c.spec.shapes, 0.005);
      EXPECT_EQ(work.settled, c.settled);
      EXPECT_EQ(work.searched > 0, c.searched);
      if (!c.searched) {
        EXPECT_EQ(work.fits, c.settled);
      }
    }
  }
  set_num_threads(before);
}

TEST(TemplateMatchRuntime, ATinyTimeLimitEndsTheSearch) {
  const TemplateMatchModel model = trained_model();
  SceneSpec spec;
  spec.rows = 480, spec.cols = 640;
  spec.shapes = {{300, 200, 0.2, 1}};
  const Mat img = test::render_scene(spec);
  TemplateMatchRuntime rt = runtime_for(model, 0.8, 1.2);
  ASSERT_TRUE(rt.set_time_limit(1));
  EXPECT_FALSE(rt.execute(img, Rect2f(Point2f(0, 0), 640, 480)));
  ASSERT_TRUE(rt.set_time_limit(0));
  EXPECT_TRUE(rt.execute(img, Rect2f(Point2f(0, 0), 640, 480)));
  EXPECT_EQ(rt.get_result_set().get_results_num(), 1);
}

// A model of wide reach (two marks 18000 pixels apart, on a strip too thin for a second level)
// takes steps of a few ten-thousandths of a turn: over a range of scales its grid is sized by
// widening the steps, and the search ends, under a time limit as without one.
TEST(TemplateMatchRuntime, ModelsOfWideReachSearchRangesOfScales) {
  Mat strip(14, 18000, OV_8UC1, Scalar(40, 0, 0, 0));
  for (int x0 : {6, 17988}) strip(Rect(x0, 4, 6, 6)).set_to(Scalar(200, 0, 0, 0));
  TemplateMatchModel model;
  ASSERT_TRUE(model.train(strip, RotateRect2f(Point2f(9000, 7), meridex::geometry::Size2f(17996, 12)), 9000, 7));
  SceneSpec small;
  small.rows = 48, small.cols = 64;
  const Mat scene = test::render_scene(small);
  for (long limit : {0L, 20L}) {
    SCOPED_TRACE(limit);
    TemplateMatchRuntime rt = runtime_for(model, 0.5, 1);
    ASSERT_TRUE(rt.set_time_limit(limit));
    const bool complete = rt.execute(scene, Rect2f(Point2f(0, 0), 64, 48));
    if (limit == 0) {
      EXPECT_TRUE(complete);
    }
    EXPECT_EQ(rt.get_result_set().get_results_num(), 0);
  }
}

// A hook that counts its polls (from any thread) and asks to stop from the n-th on, 0 for never;
// on the calling thread only where g_caller_only says so, as an interpreter's hook does.
std::atomic<int> g_polls{0};
int g_stop_at = 0;
bool g_caller_only = false;
std::thread::id g_caller;
bool stop_at_poll() {
  const int n = ++g_polls;
  if (g_caller_only && std::this_thread::get_id() != g_caller) return false;
  return g_stop_at > 0 && n >= g_stop_at;
}

// Every stage of the search asks the hook: a stop asked at any of its polls, early or late, ends
// the call at once with no results, and the runtime searches as before afterwards.
TEST(TemplateMatchRuntime, StopsWhenTheInterruptHookAsksAndStaysUsable) {
  const TemplateMatchModel model = trained_model();
  SceneSpec spec;
  spec.shapes = {{150, 110, 0.7, 1}};
  const Mat img = test::render_scene(spec);
  const Rect2f all(Point2f(0, 0), 320, 240);
  TemplateMatchRuntime rt = runtime_for(model, 0.9, 1.1);
  const int before = get_num_threads();
  // (on one thread, where the polls come one after the other and can be counted)
  set_num_threads(1);
  g_polls = 0, g_stop_at = 0;
  set_interrupt_hook(&stop_at_poll);
  ASSERT_TRUE(rt.execute(img, all));
  const int total = g_polls;
  ASSERT_GT(total, 100);
  for (int stop_at : {1, total / 10, total / 2, total}) {
    SCOPED_TRACE(stop_at);
    g_polls = 0, g_stop_at = stop_at;
    EXPECT_THROW(rt.execute(img, all), Interrupted);
    EXPECT_EQ(g_polls, stop_at);
    EXPECT_EQ(rt.get_result_set().get_results_num(), 0);
  }
  // On the pool: a stop asked on any thread, or on the calling thread only, ends the call.
  set_num_threads(before);
  g_caller = std::this_thread::get_id();
  for (bool caller_only : {false, true}) {
    SCOPED_TRACE(caller_only);
    g_polls = 0, g_stop_at = total / 2, g_caller_only = caller_only;
    EXPECT_THROW(rt.execute(img, all), Interrupted);
    EXPECT_EQ(rt.get_result_set().get_results_num(), 0);
  }
  set_interrupt_hook(nullptr);
  ASSERT_TRUE(rt.execute(img, all));
  expect_found(rt.get_result_set(), spec.shapes, 0.005);
}

TEST(TemplateMatchResult, FeaturesFollowTheMatch) {
  const TemplateMatchModel model = trained_model();
  SceneSpec spec;
  spec.shapes = {{170, 110, 0.9, 1}};
  TemplateMatchRuntime rt = runtime_for(model);
  ASSERT_TRUE(rt.execute(test::render_scene(spec), Rect2f(Point2f(0, 0), 320, 240)));
  ASSERT_EQ(rt.get_result_set().get_results_num(), 1);
  PointFeatArraySet q, l, h;
  ASSERT_TRUE(model.get_train_features(q, l, h));
  const PointFeatArraySet moved = rt.get_result_set().get_result(0).get_feature(h);
  ASSERT_EQ(moved.point_features.size(), h.point_features.size());
  const double c = std::cos(0.9), s = std::sin(0.9);
  for (size_t i = 0; i < h.point_features.size(); ++i) {
    for (size_t j = 0; j < h.point_features[i].size(); ++j) {
      const PointFeat& a = h.point_features[i][j];
      const PointFeat& b = moved.point_features[i][j];
      const double u = a.pt.x - 100, v = a.pt.y - 80;
      EXPECT_NEAR(b.pt.x, 170 + c * u - s * v, 0.3);
      EXPECT_NEAR(b.pt.y, 110 + s * u + c * v, 0.3);
      EXPECT_LT(angle_error(b.angle, a.angle + 0.9), 0.01);
    }
  }
  const TemplateMatchResultSet empty;
  EXPECT_EQ(empty.get_results_num(), 0);
}

TEST(TemplateMatchModel, ArchivedModelsFindTheSameMatches) {
  const TemplateMatchModel model = trained_model();
  serialize::BinaryOutputArchive out;
  out.write(model);
  out.write(TemplateMatchModel());
  const serialize::Buffer bytes = out.pop_buffer();
  serialize::BinaryInputArchive in(bytes);
  TemplateMatchModel read, untrained = trained_model();
  in.read(read);
  in.read(untrained);
  EXPECT_EQ(in.remaining(), 0u);
  ASSERT_TRUE(read.is_trained());
  EXPECT_FALSE(untrained.is_trained());
  Mat src;
  ASSERT_TRUE(read.get_train_src_image(src));
  EXPECT_EQ(src.rows, 160);

  SceneSpec spec;
  spec.noise = 3;
  spec.shapes = {{120, 100, 2.2, 1}};
  const Mat img = test::render_scene(spec);
  std::vector<double> values[2];
  for (int k = 0; k < 2; ++k) {
    TemplateMatchRuntime rt = runtime_for(k == 0 ? model : read);
    ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(0, 0), 320, 240)));
    for (const auto& r : rt.get_result_set().get_results())
      values[k].insert(values[k].end(), {r.get_auxiliary_model_origin1().x, r.get_auxiliary_model_origin1().y,
                                         r.get_rotation().radian, r.get_score()});
  }
  EXPECT_EQ(values[0], values[1]);
  ASSERT_EQ(values[0].size(), 4u);

  // Damaged stored forms are refused and leave the target as it was: every truncation, and a
  // byte changed in the header.
  const std::vector<char> all(bytes.data(), bytes.data() + bytes.byte_size());
  for (size_t cut : {size_t{4}, size_t{20}, size_t{60}, all.size() / 2, all.size() - 1}) {
    std::vector<char> part(all.begin(), all.begin() + cut);
    // A shorter payload with a count that still matches it.
    if (cut > 12) {
      const uint64_t n = cut - 12;
      std::memcpy(part.data() + 4, &n, sizeof n);
    }
    serialize::BinaryInputArchive damaged(serialize::Buffer(part.data(), part.size()));
    TemplateMatchModel target = trained_model();
    EXPECT_ANY_THROW(damaged.read(target)) << cut;
    EXPECT_TRUE(target.is_trained()) << cut;
  }
  std::vector<char> bad = all;
  bad[12] = 'X';  // the magic word
  serialize::BinaryInputArchive damaged(serialize::Buffer(bad.data(), bad.size()));
  TemplateMatchModel target;
  EXPECT_THROW(damaged.read(target), cereal::Exception);
}

// Stored values a training could not have produced are refused with the archive's read error
// when they are read, not converted later by the search.
TEST(TemplateMatchModel, StoredValuesOutOfBoundsAreRefusedWhenRead) {
  serialize::BinaryOutputArchive out;
  out.write(trained_model());
  const serialize::Buffer bytes = out.pop_buffer();
  const std::vector<char> all(bytes.data(), bytes.data() + bytes.byte_size());
  // The archive's version word and count, then the model's header up to its trained data.
  constexpr size_t kTrained = 12 + 69;
  constexpr size_t kNoise = kTrained + 8, kOrigin = kNoise + 4, kUnit = kOrigin + 16;
  // The x of the first edge point of a level (each a radius, a count and the points after the
  // region's map), or of the first fine point after them (level = levels).
  int32_t levels;
  std::memcpy(&levels, all.data() + kTrained, sizeof levels);
  auto point_x = [&](int level) {
    size_t at = kUnit + 6 * 8;
    for (int l = 0; l < level; ++l) {
      uint64_t n;
      std::memcpy(&n, all.data() + at + 4, sizeof n);
      at += 12 + 20 * n;
    }
    return level < levels ? at + 12 : at + 8;
  };
  ASSERT_GE(levels, 2);
  struct Case {
    const char* what;
    size_t at;
    double value;
    bool as_float;
  };
  const Case cases[] = {
      {"a corner far away", kUnit + 2 * 8, 6.9e156, false},
      {"a huge side", kUnit, 1e30, false},
      {"a side beyond the coordinate bound", kUnit + 4 * 8, 3e7, false},
      {"a singular map", kUnit + 4 * 8, 0, false},
      {"an origin far away", kOrigin, 1e300, false},
      {"a noise threshold beyond the grey levels", kNoise, 1e30, true},
      // Edge points outside the region (50 and 40 pixels on either side of the origin), on any level.
      {"an edge point beside the region", point_x(0), 300, true},
      {"an edge point of the top level beside the region", point_x(levels - 1), 500, true},
      {"a fine point beside the region", point_x(levels), -300, true},
  };
  for (const Case& c : cases) {
    std::vector<char> bad = all;
    if (c.as_float) {
      const float f = static_cast<float>(c.value);
      std::memcpy(bad.data() + c.at, &f, sizeof f);
    } else {
      std::memcpy(bad.data() + c.at, &c.value, sizeof c.value);
    }
    serialize::BinaryInputArchive in(serialize::Buffer(bad.data(), bad.size()));
    TemplateMatchModel target = trained_model();
    EXPECT_THROW(in.read(target), cereal::Exception) << c.what;
    EXPECT_TRUE(target.is_trained()) << c.what;
  }
}

// Pixels that are not numbers, and regions far larger than the image, are trained around or
// refused, never read as histogram bins or sizes.
TEST(TemplateMatchModel, TrainsOnImagesWithPixelsThatAreNotNumbers) {
  SceneSpec spec;
  spec.rows = 160, spec.cols = 200;
  spec.shapes = {{100, 80, 0, 1}};
  Mat img;
  test::render_scene(spec).convert_to(img, OV_32F);
  const RotateRect2f roi(Point2f(100, 80), meridex::geometry::Size2f(100, 80));
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    Mat f = img.clone();
    f.at<float>(70, 90) = bad;
    TemplateMatchModel model;
    ASSERT_TRUE(model.train(f, roi, 100, 80)) << bad;
    EXPECT_GE(model.get_noise_thre(), 0);
    PointFeatArraySet quick, low, high;
    ASSERT_TRUE(model.get_train_features(quick, low, high));
    for (const PointFeatArraySet* set : {&quick, &low, &high})
      for (const auto& chain : set->point_features)
        for (const PointFeat& p : chain) {
          ASSERT_TRUE(std::isfinite(p.pt.x) && std::isfinite(p.pt.y) && std::isfinite(p.angle)) << bad;
          ASSERT_TRUE(std::isfinite(p.magnitude)) << bad;
        }
    // The model still finds the plate in the clean image.
    TemplateMatchRuntime rt = runtime_for(model);
    ASSERT_TRUE(rt.execute(img, Rect2f(Point2f(0, 0), 200, 160)));
    expect_found(rt.get_result_set(), {{100, 80, 0, 1}}, 0.01);
  }
  TemplateMatchModel model;
  for (float side : {1e30f, 3e7f}) {
    EXPECT_FALSE(model.train(img, RotateRect2f(Point2f(100, 80), meridex::geometry::Size2f(side, 80)), 100, 80)) << side;
    EXPECT_EQ(model.get_train_info_ID(), 4) << side;
  }
  // A region reaching well beyond the image trains on the part inside it.
  EXPECT_TRUE(model.train(img, RotateRect2f(Point2f(100, 80), meridex::geometry::Size2f(1e6f, 80)), 100, 80));
}

}  // namespace
}  // namespace ovix
