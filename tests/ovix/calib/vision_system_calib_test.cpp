// The vision-system rating from images of its board rendered through a pinhole camera with known
// pose: position, turn, scale, lean, sharpness and colour against the truth of the rendering.

#include "calib/detail/camera_geometry.h"
#include "ovix/calib/calib.h"
#include "ovix/imgproc/filter.h"

#include "../support/board_render.h"
#include "../support/camera_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ovix::calib::detail;

constexpr int kWidth = 480, kHeight = 360;

Lens pinhole() {
  Lens l;
  l.fx = l.fy = 600.0;
  l.cx = 239.5, l.cy = 179.5;
  return l;
}

// The board centre on the optical axis at 0.15 m, turned by the rotation vector w.
Motion view(double wx, double wy, double wz) { return ovix_test::motion(wx, wy, wz, 0.0, 0.0, 0.15); }

ovix::Mat render(const Motion& pose, std::vector<double> grey = {128.0}, double noise = 1.5, unsigned seed = 1) {
  return ovix_test::render_vision_board(pinhole(), pose, kWidth, kHeight, grey, noise, seed);
}

struct Truth {
  Vec2 centre;
  double angle_degrees;  // long axis, in [-90, 90)
  double mm_per_pixel;
  double verticality_x, verticality_y;
};

Truth truth_of(const Motion& pose) {
  const Lens lens = pinhole();
  const auto image_of = [&](double x_mm, double y_mm) {
    Vec2 p;
    project(lens, pose.apply({x_mm / 1000.0, y_mm / 1000.0, 0.0}), p);
    return p;
  };
  Truth t;
  t.centre = image_of(0, 0);
  const double d = 0.01;  // mm
  const Vec2 px = image_of(d, 0), mx = image_of(-d, 0), py = image_of(0, d), my = image_of(0, -d);
  const double j00 = (px.x - mx.x) / (2 * d), j10 = (px.y - mx.y) / (2 * d);
  const double j01 = (py.x - my.x) / (2 * d), j11 = (py.y - my.y) / (2 * d);
  t.mm_per_pixel = 1.0 / std::sqrt(std::fabs(j00 * j11 - j01 * j10));
  t.angle_degrees = std::atan2(j10, j00) * 180.0 / M_PI;
  if (t.angle_degrees >= 90) t.angle_degrees -= 180;
  if (t.angle_degrees < -90) t.angle_degrees += 180;
  t.verticality_x = 100.0 * pose.r[6] * 0.073 / pose.t[2];
  t.verticality_y = 100.0 * pose.r[7] * 0.073 / pose.t[2];
  return t;
}

TEST(VisionSystemCalib, MeasuresPositionTurnScaleAndLean) {
  // Turns all round (the board's +x side must be told from the bars), leaning both ways.
  const std::vector<Motion> poses = {view(0, 0, 0),          view(0, 0, 0.52),      view(0, 0, 2.09),
                                     view(0, 0, -1.75),      view(0, 0.3, 0),       view(-0.25, 0, 0),
                                     view(0.15, -0.2, 2.6),  view(0.2, 0.25, -2.8), view(-0.2, 0.1, 1.2)};
  const ovix::VisionSystemCalib calib;
  for (size_t v = 0; v < poses.size(); ++v) {
    SCOPED_TRACE(v);
    const Truth t = truth_of(poses[v]);
    ovix::VisionSystemCalibResult r;
    ASSERT_TRUE(calib.execute(render(poses[v], {128.0}, 1.5, static_cast<unsigned>(v)), r));
    EXPECT_NEAR(r.board_pos.x, t.centre.x, 0.3);
    EXPECT_NEAR(r.board_pos.y, t.centre.y, 0.3);
    EXPECT_NEAR(r.board_angle.degree(), t.angle_degrees, 0.2);
    EXPECT_GE(r.board_angle.radian, -static_cast<float>(M_PI / 2));
    EXPECT_LT(r.board_angle.radian, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(r.pixel_equivalent, t.mm_per_pixel, 0.005 * t.mm_per_pixel);
    EXPECT_NEAR(r.verticality_x, t.verticality_x, 0.5);
    EXPECT_NEAR(r.verticality_y, t.verticality_y, 0.5);
    EXPECT_NEAR(r.rgb[0], 128.0, 1.0);
    EXPECT_GT(r.mtf, 0.65);
  }
}

TEST(VisionSystemCalib, SharpnessFallsAsTheImageBlurs) {
  const Motion pose = view(0.1, -0.1, 0.3);
  const ovix::Mat sharp = render(pose);
  const ovix::VisionSystemCalib calib;
  ovix::VisionSystemCalibResult r;
  ASSERT_TRUE(calib.execute(sharp, r));
  const double sharp_mtf = r.mtf;
  EXPECT_GT(sharp_mtf, 0.65);
  EXPECT_LT(sharp_mtf, 1.05);
  // A Gaussian blur of sigma pixels multiplies the modulation at f cycles per pixel by
  // exp(-2 pi^2 sigma^2 f^2); the bars' 1 line pair per mm is pixel_equivalent cycles per pixel.
  const double f = r.pixel_equivalent;
  double previous = sharp_mtf;
  for (const double sigma : {0.6, 0.9, 1.2}) {
    SCOPED_TRACE(sigma);
    ovix::Mat blurred;
    ovix::gaussian_blur(sharp, blurred, ovix::Size(0, 0), sigma);
    ASSERT_TRUE(calib.execute(blurred, r));
    EXPECT_NEAR(r.mtf / sharp_mtf, std::exp(-2.0 * M_PI * M_PI * sigma * sigma * f * f), 0.05);
    EXPECT_LT(r.mtf, previous);
    previous = r.mtf;
  }
}

TEST(VisionSystemCalib, ReadsTheGreyRegionsColour) {
  const Motion pose = view(0.1, 0.15, -0.4);
  const ovix::VisionSystemCalib calib;
  ovix::VisionSystemCalibResult r;
  // Stored blue, green, red; reported red, green, blue.
  const ovix::Mat colour = render(pose, {60.0, 120.0, 200.0});
  ASSERT_TRUE(calib.execute(colour, r));
  EXPECT_NEAR(r.rgb[0], 200.0, 1.0);
  EXPECT_NEAR(r.rgb[1], 120.0, 1.0);
  EXPECT_NEAR(r.rgb[2], 60.0, 1.0);
  EXPECT_EQ(r.rgb[3], 0.0);
  ovix::Mat wide;
  colour.convert_to(wide, OV_16U, 256.0);
  ASSERT_TRUE(calib.execute(wide, r));
  EXPECT_NEAR(r.rgb[0], 200.0 * 256, 256.0);
  EXPECT_NEAR(r.rgb[2], 60.0 * 256, 256.0);
  ASSERT_TRUE(calib.execute(render(pose, {90.0}), r));
  EXPECT_NEAR(r.rgb[0], 90.0, 1.0);
  EXPECT_EQ(r.rgb[0], r.rgb[1]);
  EXPECT_EQ(r.rgb[0], r.rgb[2]);
}

TEST(VisionSystemCalib, AnswersFalseAndLeavesTheResultWithoutABoard) {
  const ovix::Mat good = render(view(0, 0, 0.2));
  ovix::VisionSystemCalibResult r;
  r.mtf = -7.0;
  const ovix::VisionSystemCalib calib;
  ovix::Mat as_float;
  good.convert_to(as_float, OV_32F);
  ovix::Mat two_channels(kHeight, kWidth, OV_8UC2, ovix::Scalar(128, 128));
  // the board's bars leaving the image at the right
  const ovix::Mat cut = ovix_test::render_vision_board(pinhole(), ovix_test::motion(0, 0, 0, 0.03, 0, 0.15), kWidth,
                                                       kHeight, {128.0}, 1.5, 3);
  for (const ovix::Mat& img : {ovix::Mat(), ovix::Mat(kHeight, kWidth, OV_8UC1, ovix::Scalar(200)), as_float,
                               two_channels, cut}) {
    EXPECT_FALSE(calib.execute(img, r));
    EXPECT_EQ(r.mtf, -7.0);
  }
  EXPECT_FALSE(ovix::VisionSystemCalib(static_cast<ovix::VisionSystemCalib::CalibBoardType>(1)).execute(good, r));
  EXPECT_EQ(r.mtf, -7.0);
  EXPECT_TRUE(calib.execute(good, r));
}

}  // namespace
