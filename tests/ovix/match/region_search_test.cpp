// Region search on scenes drawn from a smooth analytic texture, so that every placement of the
// pattern (sub-pixel shift, rotation, scale) has an exact ground truth.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ovix/core/exceptions.h"
#include "ovix/core/interrupt.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc/match_template.h"
#include "ovix/imgproc/warp.h"
#include "ovix/match/match.h"

namespace {

using meridex::geometry::Radian;
using ovix::Mat;
using ovix::Point2f;
using ovix::Rect;
using ovix::RegionSearch;
using ovix::RegionSearchResult;
using ovix::RegionSearchResultSet;

bool same(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Value noise: random values on lattices of spacing 9 and 4 pixels blended by quintic steps, so
// smooth, aperiodic and defined everywhere; seed picks another texture.  Values about 30 .. 225.
double lattice(int i, int j, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^ seed * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xffff) / 32767.5 - 1.0;
}

double noise_octave(double x, double y, double spacing, uint32_t seed) {
  const double u = x / spacing, v = y / spacing;
  const double fu = std::floor(u), fv = std::floor(v);
  const int i = static_cast<int>(fu), j = static_cast<int>(fv);
  auto ease = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  const double a = ease(u - fu), b = ease(v - fv);
  const double top = lattice(i, j, seed) * (1 - a) + lattice(i + 1, j, seed) * a;
  const double bottom = lattice(i, j + 1, seed) * (1 - a) + lattice(i + 1, j + 1, seed) * a;
  return top * (1 - b) + bottom * b;
}

double texture(double x, double y, uint32_t seed = 1) {
  return 128 + 70 * noise_octave(x, y, 9.0, seed) + 30 * noise_octave(x, y, 4.0, seed + 7);
}

// Scene pixel (x, y) shows the texture at point p where (x, y) = centre + s R(angle) (p - origin)
// for the pattern placements, plain texture shifted by 1000 elsewhere; plus uniform noise.
struct Placement {
  double cx, cy, angle, scale;
};

Mat scene(int w, int h, const std::vector<Placement>& places, double ox, double oy, double reach, int noise) {
  Mat img(h, w, OV_8UC1);
  uint32_t state = 12345;
  for (int y = 0; y < h; ++y) {
    unsigned char* row = img.ptr(y);
    for (int x = 0; x < w; ++x) {
      double v = texture(x, y, 99);  // unrelated background
      for (const Placement& p : places) {
        const double dx = x - p.cx, dy = y - p.cy;
        if (std::abs(dx) > reach * p.scale || std::abs(dy) > reach * p.scale) continue;
        const double c = std::cos(p.angle) / p.scale, s = std::sin(p.angle) / p.scale;
        v = texture(ox + c * dx + s * dy, oy - s * dx + c * dy);
      }
      state = state * 1664525u + 1013904223u;
      v += static_cast<int>(state >> 24) % (2 * noise + 1) - noise;
      row[x] = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
  }
  return img;
}

// The training image: the texture itself, 64 x 64 pattern at (96, 96), origin at its centre.
constexpr int kX = 96, kY = 96, kSide = 64;
constexpr double kOx = kX + 31.5, kOy = kY + 31.5;

RegionSearch trained_tool() {
  RegionSearch tool;
  const Mat train = scene(256, 256, {{kOx, kOy, 0.0, 1.0}}, kOx, kOy, 1e9, 0);
  EXPECT_TRUE(tool.train(train, Rect(kX, kY, kSide, kSide), Point2f(static_cast<float>(kOx), static_cast<float>(kOy))));
  return tool;
}

// The expected top-left corner of the matched pattern.
Point2f corner(const Placement& p) {
  const double dx = kX - kOx, dy = kY - kOy, c = std::cos(p.angle) * p.scale, s = std::sin(p.angle) * p.scale;
  return Point2f(static_cast<float>(p.cx + c * dx - s * dy), static_cast<float>(p.cy + s * dx + c * dy));
}

struct PoseCase {
  const char* name;
  Placement place;
  double low, high;  // rotation range
  bool scaled;
  RegionSearch::Accuracy accuracy;
  double position_tolerance;
};

TEST(RegionSearch, FindsThePatternAtSubPixelPoses) {
  const PoseCase cases[] = {
      {"shifted", {300.37, 211.81, 0.0, 1.0}, 0, 0, false, RegionSearch::AccuracyFine, 0.1},
      {"shifted, very fine", {150.62, 350.15, 0.0, 1.0}, 0, 0, false, RegionSearch::AccuracyVeryFine, 0.1},
      {"shifted, coarse", {300.37, 211.81, 0.0, 1.0}, 0, 0, false, RegionSearch::AccuracyCoarse, 0.6},
      {"rotated", {260.4, 240.7, 0.35, 1.0}, -0.5, 0.5, false, RegionSearch::AccuracyFine, 0.15},
      {"rotated, very fine", {260.4, 240.7, -1.2, 1.0}, -3.14159f, 3.14159f, false, RegionSearch::AccuracyVeryFine, 0.15},
      {"scaled", {250.3, 260.9, 0.0, 1.13}, 0, 0, true, RegionSearch::AccuracyFine, 0.15},
  };
  for (const PoseCase& k : cases) {
    SCOPED_TRACE(k.name);
    RegionSearch tool = trained_tool();
    ASSERT_TRUE(tool.set_rotate_extent(Radian(static_cast<float>(k.low)), Radian(static_cast<float>(k.high))));
    tool.set_scale_enabled(k.scaled);
    ASSERT_TRUE(tool.set_accuracy(k.accuracy));
    const Mat img = scene(512, 512, {k.place}, kOx, kOy, 50, 3);
    ASSERT_TRUE(tool.execute(img, Rect(0, 0, 512, 512)));
    ASSERT_EQ(tool.get_result_num(), 1);
    const RegionSearchResult r = tool.get_result_set().get_result(0);
    const Point2f want = corner(k.place);
    EXPECT_NEAR(r.get_position().x, want.x, k.position_tolerance);
    EXPECT_NEAR(r.get_position().y, want.y, k.position_tolerance);
    EXPECT_NEAR(r.get_rotate().radian, k.place.angle, 0.01);
    EXPECT_NEAR(r.get_size(), k.place.scale, 0.01);
    EXPECT_GT(r.get_score(), 0.9);
    EXPECT_TRUE(r.is_accepted());
    // The transform carries the origin onto the placement's centre.
    const Mat t = r.get_transform();
    ASSERT_EQ(t.rows, 3);
    ASSERT_EQ(t.cols, 3);
    const double* m = reinterpret_cast<const double*>(t.data);
    EXPECT_NEAR(m[0] * kOx + m[1] * kOy + m[2], k.place.cx, k.position_tolerance);
    EXPECT_NEAR(m[3] * kOx + m[4] * kOy + m[5], k.place.cy, k.position_tolerance);
    const Mat region = r.get_match_region();
    const double* q = reinterpret_cast<const double*>(region.data);
    EXPECT_NEAR(q[2], want.x, k.position_tolerance);
    EXPECT_NEAR(std::hypot(q[0], q[3]), kSide * k.place.scale, 0.1 * kSide);
  }
}

// The correlation coefficient of the trained pattern with the scene read (bilinear) at the pattern's
// pixels mapped by the result's transform.
double ncc_at_pose(const Mat& scene_img, const RegionSearch& tool, const RegionSearchResult& r) {
  Mat pattern, scene_f, pattern_f, map_x(kSide, kSide, OV_32FC1), map_y(kSide, kSide, OV_32FC1), warped, score;
  EXPECT_TRUE(tool.get_train_model_image(pattern));
  pattern.convert_to(pattern_f, OV_32FC1);
  scene_img.convert_to(scene_f, OV_32FC1);
  const Mat t = r.get_transform();
  const double* m = reinterpret_cast<const double*>(t.data);
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      map_x.at<float>(i, j) = static_cast<float>(m[0] * (kX + j) + m[1] * (kY + i) + m[2]);
      map_y.at<float>(i, j) = static_cast<float>(m[3] * (kX + j) + m[4] * (kY + i) + m[5]);
    }
  }
  EXPECT_TRUE(ovix::remap(scene_f, warped, map_x, map_y, ovix::kInterLinear, ovix::kBorderReplicate));
  ovix::match_template(warped, pattern_f, score, ovix::kTMCCoeffNormed);
  return score.at<float>(0, 0);
}

// Full turn and scales 0.8 .. 1.25 at once, the placements anywhere in the scene (near its borders
// too): every pose is found to a tenth of a pixel, and the score is the correlation at that pose.
TEST(RegionSearch, FindsEveryPoseOfAFullTurnAndTheScaleRange) {
  const Placement cases[] = {
      {160.37, 150.81, 2.71, 1.21},  {110.62, 215.15, -2.93, 0.83}, {59.4, 254.7, 0.61, 1.02},
      {262.3, 61.9, -1.37, 0.97},    {171.2, 166.4, 1.64, 1.245},   {213.8, 108.5, -0.35, 0.805},
      {204.55, 206.05, 3.1, 1.11},   {66.1, 70.7, -0.93, 1.14},
  };
  RegionSearch tool = trained_tool();
  ASSERT_TRUE(tool.set_rotate_extent(Radian(-3.1415927f), Radian(3.1415927f)));
  tool.set_scale_enabled(true);
  for (const Placement& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.cx << ", " << k.cy << ", " << k.angle << ", " << k.scale);
    const Mat img = scene(320, 320, {k}, kOx, kOy, 50, 3);
    ASSERT_TRUE(tool.execute(img, Rect(0, 0, 320, 320)));
    ASSERT_EQ(tool.get_result_num(), 1);
    const RegionSearchResult r = tool.get_result_set().get_result(0);
    const Point2f want = corner(k);
    EXPECT_NEAR(r.get_position().x, want.x, 0.12);
    EXPECT_NEAR(r.get_position().y, want.y, 0.12);
    EXPECT_NEAR(std::remainder(r.get_rotate().radian - k.angle, 2 * M_PI), 0.0, 0.005);
    EXPECT_NEAR(r.get_size(), k.scale, 0.005);
    EXPECT_GT(r.get_score(), 0.95);
    EXPECT_NEAR(r.get_score(), ncc_at_pose(img, tool, r), 0.02);
  }
}

// The same sweep with the other score and with the polarity ignored on an inverted scene.
TEST(RegionSearch, FullTurnSweepsScoreByEitherAlgorithmAndPolarity) {
  const struct {
    const char* name;
    RegionSearch::Algorithm algorithm;
    bool inverted, ignore_polarity;
    long want;
  } cases[] = {
      {"normalised correlation", RegionSearch::AlgorithmLinearCNLPAS, false, false, 1},
      {"inverted, polarity ignored", RegionSearch::AlgorithmLinearSearch, true, true, 1},
      {"inverted, polarity kept", RegionSearch::AlgorithmLinearSearch, true, false, 0},
  };
  const Placement place{171.2, 150.4, -2.2, 1.08};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RegionSearch tool = trained_tool();
    ASSERT_TRUE(tool.set_rotate_extent(Radian(-3.1415927f), Radian(3.1415927f)));
    tool.set_scale_enabled(true);
    ASSERT_TRUE(tool.set_algorithm(k.algorithm));
    tool.set_ignore_polarity(k.ignore_polarity);
    Mat img = scene(320, 320, {place}, kOx, kOy, 50, 3);
    if (k.inverted) {
      for (int y = 0; y < img.rows; ++y) {
        for (int x = 0; x < img.cols; ++x) img.ptr(y)[x] = static_cast<unsigned char>(255 - img.ptr(y)[x]);
      }
    }
    ASSERT_TRUE(tool.execute(img, Rect(0, 0, 320, 320)));
    ASSERT_EQ(tool.get_result_num(), k.want);
    if (k.want == 0) continue;
    const RegionSearchResult r = tool.get_result_set().get_result(0);
    EXPECT_NEAR(r.get_position().x, corner(place).x, 0.12);
    EXPECT_NEAR(r.get_position().y, corner(place).y, 0.12);
    EXPECT_NEAR(r.get_size(), place.scale, 0.005);
  }
}

TEST(RegionSearch, ResultsDoNotDependOnTheThreadCount) {
  RegionSearch tool = trained_tool();
  ASSERT_TRUE(tool.set_rotate_extent(Radian(-3.1415927f), Radian(3.1415927f)));
  tool.set_scale_enabled(true);
  ASSERT_TRUE(tool.set_num_to_find(3));
  // (the background holds a third pose scoring above 0.5)
  ASSERT_TRUE(tool.set_accept_threshold(0.6));
  const Mat img = scene(320, 320, {{100.37, 150.81, 2.71, 1.21}, {225.1, 170.4, -0.6, 0.9}}, kOx, kOy, 50, 3);
  std::vector<std::vector<double>> runs;
  const int before = ovix::get_num_threads();
  for (int threads : {1, 4}) {
    ovix::set_num_threads(threads);
    ASSERT_TRUE(tool.execute(img, Rect(0, 0, 320, 320)));
    std::vector<double> values;
    for (const RegionSearchResult& r : tool.get_result_set().get_results())
      values.insert(values.end(), {r.get_position().x, r.get_position().y, r.get_rotate().radian, r.get_size(), r.get_score()});
    runs.push_back(values);
  }
  ovix::set_num_threads(before);
  EXPECT_EQ(runs[0].size(), 10u);
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(RegionSearch, SeveralMatchesThresholdsAndSorting) {
  RegionSearch tool = trained_tool();
  const std::vector<Placement> places = {{100.2, 400.6, 0, 1}, {400.5, 100.3, 0, 1}, {300.7, 300.1, 0, 1}};
  const Mat img = scene(512, 512, places, kOx, kOy, 50, 3);
  ASSERT_TRUE(tool.set_num_to_find(5));
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 512, 512)));
  ASSERT_EQ(tool.get_result_num(), 3);
  RegionSearchResultSet set = tool.get_result_set();
  set.order_by_positonX();
  std::vector<RegionSearchResult> all = set.get_results();
  const size_t by_x[] = {0, 2, 1};
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(all[i].get_position().x, corner(places[by_x[i]]).x, 0.1);
  set.order_by_positonY();
  EXPECT_NEAR(set.get_result(0).get_position().y, corner(places[1]).y, 0.1);
  set.order_by_score();
  all = set.get_results();
  EXPECT_GE(all[0].get_score(), all[1].get_score());
  EXPECT_GE(all[1].get_score(), all[2].get_score());
  // Only the wanted number; a later search leaves an earlier set as it was.
  ASSERT_TRUE(tool.set_num_to_find(2));
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 512, 512)));
  EXPECT_EQ(tool.get_result_num(), 2);
  EXPECT_EQ(set.get_results_num(), 3);
  // A search rectangle holding one placement finds that one; an unreachable threshold none.
  ASSERT_TRUE(tool.execute(img, Rect(300, 30, 200, 150)));
  ASSERT_EQ(tool.get_result_num(), 1);
  EXPECT_NEAR(tool.get_result_set().get_result(0).get_position().x, corner(places[1]).x, 0.1);
  EXPECT_TRUE(same(tool.get_search_rect(), Rect(300, 30, 200, 150)));
  ASSERT_TRUE(tool.set_accept_threshold(0.999));
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 512, 512)));
  EXPECT_EQ(tool.get_result_num(), 0);
  set.reset();
  EXPECT_EQ(set.get_results_num(), 0);
  EXPECT_THROW(set.get_result(0), ovix::exceptions::Exception);
}

TEST(RegionSearch, PolarityAndMask) {
  RegionSearch tool = trained_tool();
  Mat img = scene(384, 384, {{200.3, 180.6, 0, 1}}, kOx, kOy, 50, 2);
  for (int y = 0; y < img.rows; ++y) {
    for (int x = 0; x < img.cols; ++x) img.ptr(y)[x] = static_cast<unsigned char>(255 - img.ptr(y)[x]);
  }
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 384, 384)));
  EXPECT_EQ(tool.get_result_num(), 0);
  tool.set_ignore_polarity(true);
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 384, 384)));
  ASSERT_EQ(tool.get_result_num(), 1);
  EXPECT_NEAR(tool.get_result_set().get_result(0).get_position().x, corner({200.3, 180.6, 0, 1}).x, 0.1);

  // A masked pattern ignores what the scene shows under the masked-out half.
  const Mat train = scene(256, 256, {{kOx, kOy, 0.0, 1.0}}, kOx, kOy, 1e9, 0);
  Mat mask(kSide, kSide, OV_8UC1, ovix::Scalar(255));
  for (int y = 0; y < kSide; ++y) {
    for (int x = kSide / 2; x < kSide; ++x) mask.ptr(y)[x] = 0;
  }
  RegionSearch masked;
  ASSERT_TRUE(masked.train(train, mask, Rect(kX, kY, kSide, kSide), Point2f(kOx, kOy)));
  Mat scrambled = scene(384, 384, {{200.3, 180.6, 0, 1}}, kOx, kOy, 50, 2);
  for (int y = 140; y < 230; ++y) {
    for (int x = 201; x < 260; ++x) scrambled.ptr(y)[x] = static_cast<unsigned char>((x * 37 + y * 91) % 251);
  }
  ASSERT_TRUE(masked.execute(scrambled, Rect(0, 0, 384, 384)));
  ASSERT_EQ(masked.get_result_num(), 1);
  EXPECT_NEAR(masked.get_result_set().get_result(0).get_position().y, corner({200.3, 180.6, 0, 1}).y, 0.1);
  Mat back;
  ASSERT_TRUE(masked.get_train_mask_image(back));
  EXPECT_EQ(back.at<unsigned char>(0, kSide - 1), 0);
}

TEST(RegionSearch, RefusesWhatItCannotDo) {
  RegionSearch tool;
  const Mat img = scene(128, 128, {}, 0, 0, 0, 0);
  Point2f origin(1, 2);
  Mat out;
  Rect rect(1, 2, 3, 4);
  EXPECT_FALSE(tool.is_trained());
  EXPECT_FALSE(tool.execute(img, Rect(0, 0, 128, 128)));
  EXPECT_FALSE(tool.get_model_origin(origin));
  EXPECT_FALSE(tool.get_train_model_image(out));
  EXPECT_FALSE(tool.get_train_rect_region(rect));
  EXPECT_EQ(origin.x, 1.0f);
  EXPECT_EQ(origin.y, 2.0f);
  EXPECT_TRUE(same(rect, Rect(1, 2, 3, 4)));
  EXPECT_EQ(tool.get_result_num(), 0);

  const Rect bad_rects[] = {Rect(-1, 0, 10, 10), Rect(120, 0, 10, 10), Rect(0, 0, 3, 10), Rect(0, 0, 0, 0)};
  for (const Rect& r : bad_rects) EXPECT_FALSE(tool.train(img, r, Point2f(5, 5)));
  EXPECT_FALSE(tool.train(Mat(), Rect(0, 0, 8, 8), Point2f(0, 0)));
  EXPECT_FALSE(tool.train(Mat(64, 64, OV_8UC3, ovix::Scalar(1, 2, 3)), Rect(0, 0, 8, 8), Point2f(0, 0)));
  EXPECT_FALSE(tool.train(Mat(64, 64, OV_8UC1, ovix::Scalar(7)), Rect(0, 0, 8, 8), Point2f(0, 0)));  // flat
  EXPECT_FALSE(tool.train(img, Mat(5, 5, OV_8UC1), Rect(0, 0, 8, 8), Point2f(0, 0)));
  EXPECT_FALSE(tool.train(img, Rect(0, 0, 8, 8), Point2f(NAN, 0)));
  EXPECT_FALSE(tool.is_trained());

  ASSERT_TRUE(tool.train(img, Rect(10, 20, 40, 30), Point2f(30, 35)));
  EXPECT_TRUE(tool.get_train_rect_region(rect));
  EXPECT_TRUE(same(rect, Rect(10, 20, 40, 30)));
  EXPECT_TRUE(tool.get_train_model_image(out));
  EXPECT_EQ(out.cols, 40);
  EXPECT_EQ(out.at<unsigned char>(0, 0), img.at<unsigned char>(20, 10));
  // A search rectangle smaller than the pattern, or outside the image, or an empty image.
  EXPECT_FALSE(tool.execute(img, Rect(0, 0, 30, 128)));
  EXPECT_FALSE(tool.execute(img, Rect(500, 500, 100, 100)));
  EXPECT_FALSE(tool.execute(Mat(), Rect(0, 0, 10, 10)));
  EXPECT_EQ(tool.get_result_num(), 0);
  // An image of another depth than the training image, even one holding the pattern.
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 128, 128)));
  ASSERT_GE(tool.get_result_num(), 1);
  for (int type : {OV_16UC1, OV_32FC1}) {
    Mat other;
    img.convert_to(other, type);
    EXPECT_FALSE(tool.execute(other, Rect(0, 0, 128, 128))) << type;
    EXPECT_EQ(tool.get_result_num(), 0) << type;
  }
  // With whole-image search the rectangle is ignored.
  tool.enable_full_image(true);
  EXPECT_TRUE(tool.execute(img, Rect(0, 0, 30, 128)));
  EXPECT_TRUE(same(tool.get_search_rect(), Rect(0, 0, 128, 128)));
  EXPECT_GE(tool.get_result_num(), 1);
  tool.untrain();
  EXPECT_FALSE(tool.is_trained());
  EXPECT_FALSE(tool.execute(img, Rect(0, 0, 128, 128)));
}

TEST(RegionSearch, ParameterRanges) {
  RegionSearch tool;
  EXPECT_FALSE(tool.set_algorithm(static_cast<RegionSearch::Algorithm>(7)));
  EXPECT_EQ(tool.get_algorithm(), RegionSearch::AlgorithmLinearSearch);
  EXPECT_FALSE(tool.set_accuracy(static_cast<RegionSearch::Accuracy>(3)));
  EXPECT_TRUE(tool.set_accuracy(RegionSearch::AccuracyCoarse));
  EXPECT_EQ(tool.get_accuracy(), RegionSearch::AccuracyCoarse);
  EXPECT_FALSE(tool.set_pyramid_layers(0));
  EXPECT_FALSE(tool.set_pyramid_layers(9));
  EXPECT_TRUE(tool.set_pyramid_layers(2));
  EXPECT_EQ(tool.get_pyramid_layers(), 2);
  EXPECT_FALSE(tool.set_rotate_extent(Radian(1.0f), Radian(0.5f)));
  EXPECT_FALSE(tool.set_rotate_extent(Radian(-4.0f), Radian(4.0f)));
  EXPECT_TRUE(tool.set_rotate_extent(Radian(-0.5f), Radian(1.0f)));
  Radian lo, hi;
  tool.get_rotate_extent(lo, hi);
  EXPECT_EQ(lo.radian, -0.5f);
  EXPECT_EQ(hi.radian, 1.0f);
  // Steps finer than the grid's bound (one entry per step) are refused and leave the step as it was.
  ASSERT_TRUE(tool.set_rotate_step(Radian(0.25f)));
  ASSERT_TRUE(tool.set_scale_step(0.125));
  for (double bad : {0.0, 1e-30, 9.9e-4, -0.01, 4.0, static_cast<double>(NAN)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tool.set_rotate_step(Radian(static_cast<float>(bad))));
    EXPECT_FALSE(tool.set_scale_step(bad == 4.0 ? 0.51 : bad));
  }
  EXPECT_EQ(tool.get_rotate_step().radian, 0.25f);
  EXPECT_EQ(tool.get_scale_step(), 0.125);
  EXPECT_TRUE(tool.set_rotate_step(Radian(0.001f)));
  EXPECT_TRUE(tool.set_scale_step(0.001));
  for (double bad : {-0.1, 1.1, static_cast<double>(NAN)}) {
    EXPECT_FALSE(tool.set_accept_threshold(bad));
    EXPECT_FALSE(tool.set_confusion_threshold(bad));
    EXPECT_FALSE(tool.set_overlap_threshold(bad));
  }
  EXPECT_EQ(tool.get_accept_threshold(), 0.8);
  EXPECT_FALSE(tool.set_num_to_find(0));
  EXPECT_EQ(tool.get_num_to_find(), 1);
  // Copies share the tool.
  RegionSearch copy = tool;
  copy.set_ignore_polarity(true);
  EXPECT_TRUE(tool.get_ignore_polarity());
}

TEST(RegionSearch, ConfusionThresholdStopsTheSweepWithTheSameAnswer) {
  RegionSearch tool = trained_tool();
  ASSERT_TRUE(tool.set_rotate_extent(Radian(-3.0f), Radian(3.0f)));
  const Placement place{260.4, 240.7, 0.0, 1.0};
  const Mat img = scene(512, 512, {place}, kOx, kOy, 50, 3);
  ASSERT_TRUE(tool.set_confusion_threshold(0.7));
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 512, 512)));
  ASSERT_EQ(tool.get_result_num(), 1);
  EXPECT_NEAR(tool.get_result_set().get_result(0).get_position().x, corner(place).x, 0.1);
}

// A hook that asks to stop from its n-th poll on.
int g_polls = 0, g_stop_at = 0;
bool stop_at_poll() { return ++g_polls >= g_stop_at; }

TEST(RegionSearch, StopsWhenTheInterruptHookAsksAndStaysUsable) {
  RegionSearch tool = trained_tool();
  ASSERT_TRUE(tool.set_rotate_extent(Radian(-3.14159f), Radian(3.14159f)));
  tool.set_scale_enabled(true);
  const Placement place{250.3, 240.7, 0.8, 1.1};
  const Mat img = scene(400, 400, {place}, kOx, kOy, 50, 3);
  // (on one thread, where the polls come one after the other and can be counted)
  const int before = ovix::get_num_threads();
  ovix::set_num_threads(1);
  for (int stop_at : {1, 20}) {
    SCOPED_TRACE(stop_at);
    g_polls = 0, g_stop_at = stop_at;
    ovix::set_interrupt_hook(&stop_at_poll);
    EXPECT_THROW(tool.execute(img, Rect(0, 0, 400, 400)), ovix::Interrupted);
    ovix::set_interrupt_hook(nullptr);
    EXPECT_EQ(g_polls, stop_at);
    EXPECT_EQ(tool.get_result_num(), 0);
  }
  ovix::set_num_threads(before);
  ASSERT_TRUE(tool.execute(img, Rect(0, 0, 400, 400)));
  ASSERT_EQ(tool.get_result_num(), 1);
  EXPECT_NEAR(tool.get_result_set().get_result(0).get_position().x, corner(place).x, 0.15);
}

// The search's work follows the image and the pattern, not where the origin lies or how thin or
// large the pattern is: a far origin, a sliver and a pattern as large as the image, each searched
// over the full turn and the scale range in its own training image, are found where they are with
// no more polls of the interrupt hook (one per pattern of the sweep and per candidate and climb
// step) than a bound that stops the search long before the minutes these cases once took.
int g_counted = 0;
bool count_polls() { return ++g_counted > 20000; }

// Searches img over the full turn and the scale range for the pattern trained at rect of img itself
// on one thread, expects it found where it is, and counts the polls in *polls.
void find_in_place(const Mat& img, const Rect& rect, const Point2f& origin, int* polls) {
  const int before = ovix::get_num_threads();
  ovix::set_num_threads(1);
  RegionSearch tool;
  ASSERT_TRUE(tool.train(img, rect, origin));
  ASSERT_TRUE(tool.set_rotate_extent(Radian(-3.1415927f), Radian(3.1415927f)));
  tool.set_scale_enabled(true);
  g_counted = 0;
  ovix::set_interrupt_hook(&count_polls);
  bool ok = false;
  EXPECT_NO_THROW(ok = tool.execute(img, Rect(0, 0, img.cols, img.rows)));
  ovix::set_interrupt_hook(nullptr);
  ovix::set_num_threads(before);
  *polls = g_counted;
  ASSERT_TRUE(ok);
  ASSERT_EQ(tool.get_result_num(), 1);
  const RegionSearchResult r = tool.get_result_set().get_result(0);
  EXPECT_NEAR(r.get_position().x, rect.x, 0.02);
  EXPECT_NEAR(r.get_position().y, rect.y, 0.02);
  EXPECT_NEAR(std::remainder(r.get_rotate().radian, 6.283185307179586), 0.0, 1e-3);
  EXPECT_NEAR(r.get_size(), 1.0, 1e-3);
}

TEST(RegionSearch, WorkIsBoundedByTheImageAndThePattern) {
  const Mat img = scene(256, 256, {}, 0, 0, 0, 0);
  struct Case {
    const char* name;
    Rect rect;
    Point2f origin;
  };
  const Case cases[] = {
      {"nominal", Rect(96, 96, 64, 64), Point2f(127.5f, 127.5f)},
      {"origin 1e3 px away", Rect(96, 96, 64, 64), Point2f(1096.0f, 96.0f)},
      {"origin 1e6 px away", Rect(96, 96, 64, 64), Point2f(96.0f, -1e6f)},
      {"sliver 200 x 4", Rect(28, 100, 200, 4), Point2f(127.5f, 101.5f)},
      {"sliver 4 x 200", Rect(100, 28, 4, 200), Point2f(100.0f, 28.0f)},
      {"pattern of the image's size", Rect(0, 0, 256, 256), Point2f(127.5f, 127.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int polls = 0;
    find_in_place(img, c.rect, c.origin, &polls);
  }
}

// A thin pattern's sweep in a large image: its steps of turn and scale follow its length, so that
// on a fixed level it would score many times the patterns of a square one; it gains levels
// instead, and its polls stay within a small multiple of those of the nominal square pattern's
// search in the same image.
TEST(RegionSearch, ThinPatternsWorkLikeASquareOneInALargeImage) {
  const Mat img = scene(1024, 1024, {}, 0, 0, 0, 0);
  struct Case {
    const char* name;
    Rect rect;
  };
  const Case cases[] = {
      {"nominal 64 x 64", Rect(480, 480, 64, 64)},
      {"sliver 4 x 200", Rect(510, 412, 4, 200)},
      {"sliver 200 x 4", Rect(412, 510, 200, 4)},
  };
  int nominal = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int polls = 0;
    find_in_place(img, c.rect, Point2f(c.rect.x + (c.rect.width - 1) / 2.0f, c.rect.y + (c.rect.height - 1) / 2.0f),
                  &polls);
    if (nominal == 0) nominal = polls;
    EXPECT_LE(polls, 4 * nominal);
  }
}

}  // namespace
