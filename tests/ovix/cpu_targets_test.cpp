// Every kernel family of the library, hand-written kernels and cloned loops, gives the same bytes
// in each form the machine has: the test runs each family with the kernel tier switch at portable,
// AVX2 and AVX-512 (those this CPU has) and compares every form with the portable one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/fit/circle_step.h"
#include "engine/fit/shuffle.h"
#include "engine/fit/step_edge.h"
#include "engine/sampler/sampler.h"
#include "match/shape_scenes.h"
#include "ovix/arithm.h"
#include "ovix/core/moments.h"
#include "ovix/imgproc.h"
#include "ovix/match/match.h"
#include "ovix/range3d/range3d.h"
#include "ovix/region/run_set.h"
#include "support/builders.h"
#include "support/kernel_tiers.h"
#include "support/random_mask.h"

namespace {

using ovix::Mat;
using ovix::Point;
using ovix::Size;
using ovix::test::uniform_mat;

// Builds a row-major 2x3 matrix that turns by angle (radians), scales, then shifts by (tx, ty).
// For affine(0.3, 1.1, 12.5, -7.25) the rows are about (1.051, -0.325, 12.5) and (0.325, 1.051,
// -7.25). The doubles are written through m.data as one run, which relies on a new matrix having
// no gap between its rows.
Mat affine(double angle, double scale, double tx, double ty) {
  Mat m(2, 3, OV_64FC1);
  double* p = reinterpret_cast<double*>(m.data);
  const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  p[0] = c, p[1] = -s, p[2] = tx, p[3] = s, p[4] = c, p[5] = ty;
  return m;
}

// The last row (0.0004, -0.0003, 1) makes the divisor change from pixel to pixel, unlike in an
// affine warp. Over coordinates up to 317 by 203 it stays between about 0.94 and 1.13, so no pixel
// divides by zero.
Mat perspective() {
  Mat m(3, 3, OV_64FC1);
  double* p = reinterpret_cast<double*>(m.data);
  const double v[9] = {0.9, 0.12, 6.5, -0.08, 1.05, 3.25, 0.0004, -0.0003, 1};
  for (int i = 0; i < 9; ++i) p[i] = v[i];
  return m;
}

// Float maps of a gentle swirl, for remap.
void swirl_maps(int rows, int cols, Mat& mx, Mat& my) {
  mx = Mat(rows, cols, OV_32FC1);
  my = Mat(rows, cols, OV_32FC1);
  for (int y = 0; y < rows; ++y) {
    float* px = reinterpret_cast<float*>(mx.ptr(y));
    float* py = reinterpret_cast<float*>(my.ptr(y));
    for (int x = 0; x < cols; ++x) {
      // The offsets push some samples past the border: at (0, 0) the x map gives 0 + 0 - 1.25 =
      // -1.25, left of the image, and at x = 0 in the last of 97 rows the y map gives 96 + 2.7 +
      // 0.5 = 99.2, below it. Border handling is therefore compared as well as the interior.
      px[x] = static_cast<float>(x + 3.3 * std::sin(y * 0.05) - 1.25);
      py[x] = static_cast<float>(y + 2.7 * std::cos(x * 0.04) + 0.5);
    }
  }
}

// One row of the test: name goes into the failure message and run computes the result afresh. run
// is called once for each tier, so it must not alter its captured inputs, or the later forms would
// be compared on other data.
struct Family {
  const char* name;
  std::function<Mat()> run;
};

// Numbers as a one-row 64F matrix, so that their bytes are compared as an image's.
Mat doubles(const std::vector<double>& v) {
  Mat m(1, static_cast<int>(v.size()), OV_64FC1);
  for (size_t i = 0; i < v.size(); ++i) reinterpret_cast<double*>(m.data)[i] = v[i];
  return m;
}
Mat scalar(const ovix::Scalar& s) { return doubles({s[0], s[1], s[2], s[3]}); }

// Grid column sums of a rotated grid crossing the image's edge (the fast and the clamped paths).
template <bool Spline>
Mat grid_sums(const Mat& image) {
  ovix::detail::LinearGrid g;
  // (vx, vy) is (ux, uy) turned by a quarter turn, so the grid's two axes are perpendicular unit
  // vectors. The comma operator fixes the order: ux and uy must be set before vx and vy copy from
  // them.
  g.ux = std::cos(0.4), g.uy = std::sin(0.4), g.vx = -g.uy, g.vy = g.ux;
  g.x0 = 20.25, g.y0 = 15.5, g.cols = 300, g.rows = 40;
  std::vector<double> sums(static_cast<size_t>(g.cols), 0.0);
  std::vector<int> counts(static_cast<size_t>(g.cols), 0);
  if (Spline) {
    ovix::detail::sum_spline_grid_columns(image, g, sums.data(), counts.data());
  } else {
    ovix::detail::sum_linear_grid_columns(image, g, sums.data(), counts.data());
  }
  // The counts follow the sums in the same row, 300 + 300 = 600 values, so a form that skips or
  // adds a sample is caught even where the sum happens to agree.
  for (int c : counts) sums.push_back(c);
  return doubles(sums);
}

// Column sums of spline samples placed one by one on a fan crossing the image's edge.
Mat point_sums(const Mat& image) {
  constexpr int kCols = 300, kRows = 12;
  std::vector<double> xs, ys;
  for (int j = 0; j < kRows; ++j) {
    for (int k = 0; k < kCols; ++k) {
      // Dividing by the radius 10 + k keeps the samples of a column one pixel of arc apart
      // wherever the column lies: the offset along the arc is j - 5.5, from -5.5 to 5.5. At k = 0
      // the angle runs from -0.15 to 0.95, at k = 299 only about 0.018 either side of 0.4.
      const double a = 0.4 + (j - 5.5) / (10.0 + k);
      xs.push_back(-3.25 + (10.0 + k) * std::cos(a)), ys.push_back(4.5 + (10.0 + k) * std::sin(a));
    }
  }
  std::vector<double> sums(kCols, 0.0);
  std::vector<int> counts(kCols, 0);
  ovix::detail::sum_spline_point_columns(image, xs.data(), ys.data(), kCols, kRows, sums.data(), counts.data());
  for (int c : counts) sums.push_back(c);
  return doubles(sums);
}

// Steps fitted to noisy profiles, short ones (the Gaussians by their recurrence) and long ones
// (in blocks of samples), and their fits' last normal equations.
Mat step_fits() {
  std::vector<double> out;
  const Mat noise = uniform_mat(1, 400, OV_64FC1, 18, -6, 6);
  const double* jitter = reinterpret_cast<const double*>(noise.data);
  for (int n : {7, 17, 64, 150}) {
    std::vector<double> v;
    // A blurred step from 40 up to 160, centred at 0.43 n with a Gaussian blur of 1.3: far to the
    // left erfc goes to 0, far to the right to 2, and at the centre it is 1, which gives 100. For
    // n = 64 the centre lies at 27.52, between samples.
    for (int k = 0; k < n; ++k) v.push_back(40 + 120 * 0.5 * std::erfc(-(k - 0.43 * n) / (1.3 * std::sqrt(2.0))) + jitter[k]);
    ovix::fit::detail::StepEdge e{v.front(), v.back() - v.front(), 0.5 * n, 1.0};
    // Four parameters give a symmetric 4x4 system, of which 10 entries are distinct (4 * 5 / 2),
    // and a right-hand side of 4. Both arrays are unset until step_edge_normal_sums fills them, so
    // that call has to come before they are appended.
    double cost = 0, a[10], g[4];
    out.push_back(ovix::fit::detail::fit_step_edge(v.data(), n, -3.0, e, 0.1, 20, 60, &cost, 0.4));
    out.insert(out.end(), {e.level, e.contrast, e.pos, e.blur, cost});
    // Taken after the fit, with e as the fit left it. Each length adds 1 + 5 + 1 + 10 + 4 = 21
    // values, so the result has 84.
    out.push_back(ovix::fit::detail::step_edge_normal_sums(v.data(), n, -3.0, e, a, g));
    out.insert(out.end(), a, a + 10);
    out.insert(out.end(), g, g + 4);
  }
  return doubles(out);
}

// The rim of a noisy disc fitted to profile samples across it (more than one block of them).
Mat rim_fit() {
  std::vector<double> xyv;
  const Mat noise = uniform_mat(1, 40 * 15, OV_64FC1, 19, -5, 5);
  for (int k = 0; k < 40; ++k) {
    // Forty steps of 0.157 make 6.28, just under a full turn, so the spokes go once round the rim
    // and the last does not fall on the first.
    const double a = 0.157 * k, c = std::cos(a), s = std::sin(a);
    for (int t = 0; t < 15; ++t) {
      // The (k * 7 + t) % 3 term shifts a radius by 0, 0.37 or 0.74, so neighbouring spokes are
      // not sampled at the same radii. The brightness falls from 160 inside to 60 outside a rim at
      // 30.6; for k = 0, t = 7 the radius is 30.67 and the value about 107 before noise.
      const double r = 23.3 + t + 0.37 * ((k * 7 + t) % 3), v = 60 + 100 * 0.5 * std::erfc((r - 30.6) / (1.1 * std::sqrt(2.0)));
      xyv.insert(xyv.end(), {50.2 + r * c, 47.9 + r * s, v + reinterpret_cast<const double*>(noise.data)[15 * k + t]});
    }
  }
  ovix::fit::detail::CircleStep e;
  e.cx = 50, e.cy = 48, e.r = 30, e.blur = 1;
  // Each point takes three doubles (x, y, value), hence size() / 3, here 600. e.level and
  // e.contrast are not set above, so circle_step_levels has to run before the fit; && keeps that
  // order and skips the fit if it fails, and ok then goes out as 0.
  const bool ok = ovix::fit::detail::circle_step_levels(xyv.data(), xyv.size() / 3, e) &&
                  ovix::fit::detail::fit_circle_step(xyv.data(), xyv.size() / 3, e, 0.3, 8);
  return doubles({double(ok), e.level, e.contrast, e.blur, e.cx, e.cy, e.r});
}

// Builds the shared inputs once and returns the closures that hold them. The caller does this
// before it steps through the tiers, so the images, the trained model and the scene are the same
// for each form. Closures that write in place therefore clone first.
std::vector<Family> families() {
  // The odd sizes leave a remainder after whole vectors: a row of 317 bytes is nine 32-byte blocks
  // and 29 bytes, or four 64-byte blocks and 61, so the tails of the rows are compared too.
  const Mat gray = uniform_mat(203, 317, OV_8UC1, 1, 0, 256), gray2 = uniform_mat(203, 317, OV_8UC1, 6, 0, 256),
            colour = uniform_mat(151, 229, OV_8UC3, 2, 0, 256);
  const Mat grayf = uniform_mat(97, 131, OV_32FC1, 3, 0, 256), grayf2 = uniform_mat(97, 131, OV_32FC1, 10, 0, 256);
  const Mat gray16 = uniform_mat(97, 131, OV_16UC1, 11, 0, 65536);
  const Mat gray16s = uniform_mat(101, 143, OV_16SC1, 12, -32768, 32768);
  const Mat gray16s2 = uniform_mat(101, 143, OV_16SC1, 13, -32768, 32768);
  const Mat colour2 = uniform_mat(151, 229, OV_8UC3, 14, 0, 256);
  const Mat colour16 = uniform_mat(61, 83, OV_16UC3, 15, 0, 65536);
  const Mat colourf = uniform_mat(61, 83, OV_32FC3, 16, 0, 1);
  // Values 101 to 255 pass, 155 of the 256, and they are scattered, so a masked kernel meets mixed
  // blocks instead of long runs. The mask is built inside the families' runs, hence in the form
  // under test.
  const auto mask = [](int rows, int cols) { return uniform_mat(rows, cols, OV_8UC1, 17, 0, 256) > 100; };
  std::vector<Mat> lit;
  for (unsigned i = 0; i < 4; ++i) lit.push_back(uniform_mat(64, 80, OV_8UC1, 20 + i, 0, 256) * 0.5 + 60);
  ovix::test::SceneSpec spec;
  spec.rows = 160, spec.cols = 200;
  spec.shapes = {{100, 80, 0, 1}};
  // std::function needs a copyable closure; the shared pointer lets copies of it share one trained
  // model and keeps the model alive after this function returns.
  auto model = std::make_shared<ovix::TemplateMatchModel>();
  EXPECT_TRUE(model->train(
      ovix::test::render_scene(spec),
      meridex::geometry::RotateRect2f(meridex::geometry::Point2f(100, 80), meridex::geometry::Size2f(100, 80)), 100,
      80));
  spec = ovix::test::SceneSpec();
  spec.shapes = {{90.3, 80.6, 0.4, 1}, {230.7, 150.2, -2.5, 1}};
  const Mat scene = ovix::test::render_scene(spec);
  Mat mx, my;
  swirl_maps(97, 131, mx, my);
  Mat table(1, 256, OV_8UC1);
  // 151 is odd, so i * 151 + 7 modulo 256 reaches each byte value once: 0 goes to 7, 1 to 158, 2
  // to 53. No two indices share an output, so a lookup with the wrong index shows in the bytes.
  for (int i = 0; i < 256; ++i) table.data[i] = static_cast<unsigned char>((i * 151 + 7) & 255);
  // Adapts a function that fills a destination into one that returns it. d is new in each call, so
  // no form can pass by leaving an earlier form's pixels in place.
  auto out = [](auto&& f) {
    return [f]() {
      Mat d;
      f(d);
      return d;
    };
  };
  return {
      {"warp_affine linear 8UC1",
       out([=](Mat& d) { ovix::warp_affine(gray, d, affine(0.3, 1.1, 12.5, -7.25), Size(300, 210)); })},
      {"warp_affine linear 8UC3",
       out([=](Mat& d) { ovix::warp_affine(colour, d, affine(-0.7, 0.9, 40, 15), Size(220, 160)); })},
      {"warp_affine cubic 8UC1",
       out([=](Mat& d) { ovix::warp_affine(gray, d, affine(0.2, 1, 3, 1), Size(250, 190), ovix::kInterCubic); })},
      {"warp_perspective linear 8UC1",
       out([=](Mat& d) { ovix::warp_perspective(gray, d, perspective(), Size(280, 200)); })},
      {"remap linear 32FC1", out([=](Mat& d) { ovix::remap(grayf, d, mx, my, ovix::kInterLinear); })},
      {"remap cubic 32FC1", out([=](Mat& d) { ovix::remap(grayf, d, mx, my, ovix::kInterCubic); })},
      {"resize linear 8UC3 down", out([=](Mat& d) { ovix::resize(colour, d, Size(97, 61)); })},
      {"resize linear 8UC1 up", out([=](Mat& d) { ovix::resize(gray, d, Size(511, 333)); })},
      {"resize area 8UC1", out([=](Mat& d) { ovix::resize(gray, d, Size(101, 67), 0, 0, ovix::kInterArea); })},
      {"cvt_color BGR2Lab", out([=](Mat& d) { ovix::cvt_color(colour, d, ovix::kColorBGR2Lab); })},
      {"cvt_color BGR2HSV", out([=](Mat& d) { ovix::cvt_color(colour, d, ovix::kColorBGR2HSV); })},
      {"lut", out([=](Mat& d) { ovix::lut(gray, table, d); })},
      {"add_weighted 8UC1", out([=](Mat& d) { ovix::add_weighted(gray, 0.35, gray2, 0.7, 3.5, d); })},
      {"gaussian_blur 8UC1", out([=](Mat& d) { ovix::gaussian_blur(gray, d, Size(5, 5), 1.2); })},
      {"box_filter 8UC3", out([=](Mat& d) { ovix::box_filter(colour, d, -1, Size(7, 5)); })},
      {"median_blur 8UC1", out([=](Mat& d) { ovix::median_blur(gray, d, 5); })},
      {"bilateral_filter 8UC3", out([=](Mat& d) { ovix::bilateral_filter(colour, d, 7, 40, 3); })},
      {"canny", out([=](Mat& d) { ovix::canny(gray, d, 60, 160); })},
      {"stack_blur 8UC1", out([=](Mat& d) { ovix::stack_blur(gray, d, Size(9, 9)); })},
      // The cloned loops: warps and resizes.
      {"warp_affine nearest 8UC1",
       out([=](Mat& d) { ovix::warp_affine(gray, d, affine(0.5, 1.2, 9, -4), Size(240, 180), ovix::kInterNearest); })},
      {"warp_perspective nearest 8UC3",
       out([=](Mat& d) { ovix::warp_perspective(colour, d, perspective(), Size(200, 150), ovix::kInterNearest); })},
      {"remap linear 8UC1 two-channel map", out([=](Mat& d) {
         Mat xy;
         ovix::merge(std::vector<Mat>{mx, my}, xy);
         ovix::remap(uniform_mat(97, 131, OV_8UC1, 7, 0, 256), d, xy, Mat(), ovix::kInterLinear);
       })},
      {"resize linear 32FC1 up", out([=](Mat& d) { ovix::resize(grayf, d, Size(201, 157)); })},
      {"resize cubic 32FC1 down", out([=](Mat& d) { ovix::resize(grayf, d, Size(61, 45), 0, 0, ovix::kInterCubic); })},
      {"grid column sums linear 8UC1", [=] { return grid_sums<false>(gray); }},
      {"grid column sums linear 32FC1", [=] { return grid_sums<false>(grayf); }},
      {"grid column sums spline 8UC1", [=] { return grid_sums<true>(gray); }},
      {"grid column sums spline 16UC1", [=] { return grid_sums<true>(gray16); }},
      {"grid column sums spline 32FC1", [=] { return grid_sums<true>(grayf); }},
      {"point column sums spline 8UC1", [=] { return point_sums(gray); }},
      {"point column sums spline 16UC1", [=] { return point_sums(gray16); }},
      {"point column sums spline 32FC1", [=] { return point_sums(grayf); }},
      // The edge finders' fits.
      {"step edge fits", [=] { return step_fits(); }},
      {"circular rim fit", [=] { return rim_fit(); }},
      // Filters, morphology, edges and thresholds.
      {"erode 5x5 8UC1",
       out([=](Mat& d) { ovix::erode(gray, d, ovix::get_structuring_element(ovix::kMorphologyRect, Size(5, 5))); })},
      {"dilate 3x7 32FC1",
       out([=](Mat& d) { ovix::dilate(grayf, d, ovix::get_structuring_element(ovix::kMorphologyRect, Size(3, 7))); })},
      {"filter2d 32FC1", out([=](Mat& d) {
         Mat k = uniform_mat(5, 5, OV_32FC1, 8, -1, 1);
         ovix::filter2d(grayf, d, -1, k);
       })},
      {"filter2d 8UC1 to 16S", out([=](Mat& d) {
         // With weights within 2 of zero, nine pixels give at most 9 * 2 * 255 = 4590 in size,
         // which fits 16 bits; the comparison is about rounding, not saturation.
         Mat k = uniform_mat(3, 3, OV_32FC1, 9, -2, 2);
         ovix::filter2d(gray, d, OV_16S, k);
       })},
      {"gaussian_blur 32FC1", out([=](Mat& d) { ovix::gaussian_blur(grayf, d, Size(7, 7), 1.7); })},
      {"sobel 8UC1 to 16S", out([=](Mat& d) { ovix::sobel(gray, d, OV_16S, 1, 1, 5); })},
      {"spatial_gradient 8UC1", out([=](Mat& d) {
         Mat dx, dy;
         ovix::spatial_gradient(gray, dx, dy);
         ovix::merge(std::vector<Mat>{dx, dy}, d);
       })},
      {"box_filter 32FC1 unnormalised",
       out([=](Mat& d) { ovix::box_filter(grayf, d, -1, Size(5, 9), Point(-1, -1), false); })},
      {"box_filter 8UC1 3x3", out([=](Mat& d) { ovix::box_filter(gray, d, -1, Size(3, 3)); })},
      {"sqr_box_filter 8UC1", out([=](Mat& d) { ovix::sqr_box_filter(gray, d, OV_64F, Size(5, 5)); })},
      {"stack_blur 32FC1", out([=](Mat& d) { ovix::stack_blur(grayf, d, Size(7, 5)); })},
      {"median_blur 32FC1", out([=](Mat& d) { ovix::median_blur(grayf, d, 5); })},
      {"median_blur 8UC3 large", out([=](Mat& d) { ovix::median_blur(colour, d, 9); })},
      {"canny 8UC3 L2", out([=](Mat& d) { ovix::canny(colour, d, 50, 140, 3, true); })},
      {"threshold 8UC1 to zero", out([=](Mat& d) { ovix::threshold(gray, d, 100, 255, ovix::kThresholdToZero); })},
      {"threshold 32FC1 truncate", out([=](Mat& d) { ovix::threshold(grayf, d, 120, 255, ovix::kThresholdTruncate); })},
      {"adaptive_threshold mean", out([=](Mat& d) {
         ovix::adaptive_threshold(gray, d, 255, ovix::kAdaptiveThresholdMeanC, ovix::kThresholdBinary, 7, 3);
       })},
      {"adaptive_threshold foreground", out([=](Mat& d) {
         ovix::adaptive_threshold(gray, d, 255, ovix::kAdaptiveThresholdGaussianC,
                                  ovix::kAdaptiveThresholdForegroundDark, Size(9, 5), 4);
       })},
      {"match_template ccoeff normed", out([=](Mat& d) {
         ovix::match_template(grayf, grayf(ovix::Rect(20, 30, 17, 13)).clone(), d, ovix::kTMCCoeffNormed);
       })},
      {"match_template sqdiff 8UC3", out([=](Mat& d) {
         ovix::match_template(colour, colour(ovix::Rect(50, 40, 9, 11)).clone(), d, ovix::kTMSqDiff);
       })},
      {"flood_fill exact 8UC3", out([=](Mat& d) {
         // The fill paints in place, so it works on a clone; on colour itself the next form would
         // start from an already painted image.
         d = colour.clone();
         ovix::flood_fill(d, ovix::Point(60, 70), ovix::Scalar(1, 2, 3));
       })},
      {"flood_fill tolerance 8UC1", out([=](Mat& d) {
         d = gray.clone();
         ovix::flood_fill(d, ovix::Point(100, 100), ovix::Scalar(7), nullptr, ovix::Scalar(90), ovix::Scalar(90));
       })},
      // Colour conversions.
      {"cvt_color BGR2Gray 8UC3", out([=](Mat& d) { ovix::cvt_color(colour, d, ovix::kColorBGR2Gray); })},
      {"cvt_color BGR2Gray 16UC3", out([=](Mat& d) { ovix::cvt_color(colour16, d, ovix::kColorBGR2Gray); })},
      {"cvt_color BGR2XYZ and back 32FC3", out([=](Mat& d) {
         Mat xyz;
         ovix::cvt_color(colourf, xyz, ovix::kColorBGR2XYZ);
         ovix::cvt_color(xyz, d, ovix::kColorXYZ2BGR);
       })},
      {"cvt_color HSV2BGR 8UC3", out([=](Mat& d) { ovix::cvt_color(colour, d, ovix::kColorHSV2BGR); })},
      {"cvt_color HLS and back 32FC3", out([=](Mat& d) {
         Mat hls;
         ovix::cvt_color(colourf, hls, ovix::kColorBGR2HLS);
         ovix::cvt_color(hls, d, ovix::kColorHLS2BGR);
       })},
      {"cvt_color Lab2BGR 8UC3", out([=](Mat& d) { ovix::cvt_color(colour, d, ovix::kColorLab2BGR); })},
      {"cvt_color BGR2YCrCb 16UC3", out([=](Mat& d) { ovix::cvt_color(colour16, d, ovix::kColorBGR2YCrCb); })},
      // Element-wise operations, layout and reductions.
      {"add 16SC1", out([=](Mat& d) { ovix::add(gray16s, gray16s2, d); })},
      {"multiply scaled 16SC1", out([=](Mat& d) { ovix::multiply(gray16s, gray16s2, d, 0.37); })},
      {"divide 32FC1", out([=](Mat& d) { ovix::divide(grayf, grayf2, d, 1.5); })},
      {"absdiff 8UC3", out([=](Mat& d) { ovix::absdiff(colour, colour2, d); })},
      {"compare 32FC1", out([=](Mat& d) { ovix::compare(grayf, grayf2, d, ovix::kCmpLE); })},
      {"exp 32FC1", out([=](Mat& d) { ovix::exp(grayf * (1.0 / 64), d); })},
      {"log 64FC1", out([=](Mat& d) {
         Mat g64;
         // Adding 0.5 keeps the argument at 0.5 or more: the logarithm of zero would be minus
         // infinity.
         grayf2.convert_to(g64, OV_64F, 1, 0.5);
         ovix::log(g64, d);
       })},
      {"pow 32FC1", out([=](Mat& d) { ovix::pow(grayf, 1.7, d); })},
      {"bitwise_and 8UC1", out([=](Mat& d) { ovix::bitwise_and(gray, gray2, d); })},
      {"split 8UC3", out([=](Mat& d) {
         std::vector<Mat> planes;
         ovix::split(colour, planes);
         ovix::hconcat(planes, d);
       })},
      {"merge 32FC1 x3", out([=](Mat& d) {
         ovix::merge(std::vector<Mat>{grayf, grayf2, grayf}, d);
       })},
      {"flip 16SC1", out([=](Mat& d) { ovix::flip(gray16s, d, ovix::kHorizontal); })},
      {"convert_to 8U to 32F scaled", out([=](Mat& d) { gray.convert_to(d, OV_32F, 1.0 / 255, -0.25); })},
      {"convert_to 32F to 16S", out([=](Mat& d) { grayf.convert_to(d, OV_16S, 3.5, -100); })},
      {"copy_to masked 8UC3", out([=](Mat& d) {
         // Pixels outside the mask keep what d held, so d needs known contents first; otherwise
         // the comparison would read leftovers.
         d = colour2.clone();
         colour.copy_to(d, mask(colour.rows, colour.cols));
       })},
      {"set_to masked 32FC1", out([=](Mat& d) {
         d = grayf.clone();
         d.set_to(ovix::Scalar(-3.25), mask(grayf.rows, grayf.cols));
       })},
      {"min_max_loc 16SC1",
       [=] {
         double lo = 0, hi = 0;
         // Positions are compared as well as values. When an extreme occurs more than once, the
         // forms must also agree on which pixel to report.
         ovix::Point a, b;
         ovix::min_max_loc(gray16s, &lo, &hi, &a, &b);
         return doubles({lo, hi, double(a.x), double(a.y), double(b.x), double(b.y)});
       }},
      {"count_non_zero 8UC1", [=] { return doubles({double(ovix::count_non_zero(gray - 128))}); }},
      {"sum and mean 32FC1 masked",
       [=] {
         const Mat m = mask(grayf.rows, grayf.cols);
         const ovix::Scalar s = ovix::sum(grayf), a = ovix::mean(grayf, m);
         return doubles({s[0], a[0], ovix::norm(grayf, ovix::kNormL1), ovix::norm(grayf, grayf2, ovix::kNormL2, m)});
       }},
      {"sum 8UC3", [=] { return scalar(ovix::sum(colour)); }},
      {"moments 8UC1",
       [=] {
         const ovix::Moments m = ovix::moments(gray);
         return doubles({m.m00, m.m10, m.m01, m.m20, m.m11, m.m02, m.m30, m.m21, m.m12, m.m03});
       }},
      {"dft 32FC1", out([=](Mat& d) { ovix::dft(grayf(ovix::Rect(0, 0, 128, 96)), d, ovix::kDftComplexOutput); })},
      {"dft 64FC1 inverse", out([=](Mat& d) {
         Mat g64, spectrum;
         grayf(ovix::Rect(0, 0, 120, 90)).convert_to(g64, OV_64F);
         ovix::dft(g64, spectrum, ovix::kDftComplexOutput);
         // The two flags are joined with |, which yields an int, so the result is cast back to
         // DftFlags. Scaling undoes the factor 120 * 90 = 10800 that a forward and inverse pair
         // otherwise leaves.
         ovix::idft(spectrum, d, static_cast<ovix::DftFlags>(ovix::kDftScale | ovix::kDftRealOutput));
       })},
      {"dct 32FC1", out([=](Mat& d) { ovix::dct(grayf(ovix::Rect(0, 0, 64, 48)), d); })},
      {"idct 64FC1", out([=](Mat& d) {
         Mat g64;
         grayf(ovix::Rect(0, 0, 50, 40)).convert_to(g64, OV_64F);
         ovix::idct(g64, d);
       })},
      // The tools' own loops.
      {"RANSAC draws",
       [] {
         // The generator starts from the same number in each run, so the sequence repeats.
         // OV_32SC1 serves only as storage of four bytes a word; the unsigned words are written in
         // unchanged.
         ovix::fit::detail::MersenneBlock block(12345);
         Mat words(1, 3000, OV_32SC1);
         for (int i = 0; i < words.cols; ++i) reinterpret_cast<uint32_t*>(words.data)[i] = block();
         return words;
       }},
      {"photometric stereo",
       [=] {
         ovix::PhotometricStero ps;
         std::vector<meridex::geometry::Radian> tilts, slants;
         for (int i = 0; i < 4; ++i) tilts.emplace_back(0.3f + 1.5f * i), slants.emplace_back(0.4f + 0.05f * i);
         EXPECT_TRUE(ps.photometric_stereo(lit, {}, tilts, slants));
         Mat d;
         // reshape(1) lays the gradient's channels out side by side as one channel, so that it can
         // stand next to the albedo and both outputs are compared at once.
         ovix::hconcat(std::vector<Mat>{ps.get_albedo(), ps.get_gradient().reshape(1)}, d);
         return d;
       }},
      {"shape search",
       [=] {
         ovix::TemplateMatchRuntime rt;
         ovix::TemplateMatchDof dof;
         EXPECT_TRUE(dof.set_zone_rotate(meridex::geometry::Radian(-3.14159f), meridex::geometry::Radian(3.14159f)));
         EXPECT_TRUE(rt.set_model(*model));
         EXPECT_TRUE(rt.set_dof(dof));
         EXPECT_TRUE(rt.execute(scene, meridex::geometry::Rect2f(meridex::geometry::Point2f(0, 0), 320, 240)));
         std::vector<double> poses;
         for (const ovix::TemplateMatchResult& r : rt.get_result_set().get_results()) {
           const meridex::geometry::Point2f p = r.get_auxiliary_model_origin1();
           poses.insert(poses.end(), {p.x, p.y, r.get_rotation().radian, r.get_score()});
         }
         // Without this a search that finds nothing in any form would have no pose to compare.
         EXPECT_FALSE(poses.empty());
         return doubles(poses);
       }},
      {"run-set union",
       [] {
         const ovix::RunSet a = ovix::RunSet::from_mask(ovix_test::random_mask(700, 800, 4, 50));
         const ovix::RunSet b = ovix::RunSet::from_mask(ovix_test::random_mask(700, 800, 5, 50));
         return ovix::RunSet::unite(a, b).to_mask(700, 800);
       }},
  };
}

TEST(KernelTiers, EveryFamilyGivesTheSameBytesInEachForm) {
  const std::vector<Family> all = families();
  std::vector<Mat> portable;
  // The portable form has to come first: its results are stored in the order of all, and the other
  // tiers look up portable[f] at the same index.
  ovix::test::for_each_kernel_tier([&](int tier) {
    for (size_t f = 0; f < all.size(); ++f) {
      const Mat got = all[f].run();
      if (tier == OVIX_CPU_TIER_BASELINE) {
        ASSERT_FALSE(got.empty()) << all[f].name;
        portable.push_back(got);
      } else {
        // A non-fatal check, so one run names each family that differs.
        EXPECT_TRUE(ovix::test::same(got, portable[f])) << all[f].name << " in the " << ovix::test::tier_name(tier)
                                                        << " form differs from the portable form";
      }
    }
  });
}

TEST(KernelTiers, TheSwitchSelectsTheForms) {
  ovix::test::for_each_kernel_tier([](int tier) {
    EXPECT_EQ(ovix::detail::avx2_kernels_available(), tier >= OVIX_CPU_TIER_AVX2);
    EXPECT_EQ(ovix::detail::avx512_kernels_available(), tier >= OVIX_CPU_TIER_AVX512);
    EXPECT_EQ(ovix::detail::clone_tier(), tier);
  });
  // After the loop the switch has to be released again, or later tests would run in a reduced
  // form. The limit returns to AVX-512 even on a CPU without it, while clone_tier() then gives the
  // highest tier the machine has.
  EXPECT_EQ(ovix::detail::clone_tier(), ovix::test::machine_tiers().back());
  EXPECT_EQ(ovix::detail::kernel_tier_limit(), OVIX_CPU_TIER_AVX512);
}

}  // namespace
