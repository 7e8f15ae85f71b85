// ROI grids over rotated ranges and the crops cut along them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ovix/imgutil/imgutil.h"

namespace {

using meridex::geometry::Point2f;
using meridex::geometry::Radian;
using meridex::geometry::RotateRect2f;
using meridex::geometry::Size2f;
using ovix::Mat;
using ovix::ROIArray;

TEST(ROIArray, GridCentresSpreadOverTheRange) {
  ROIArray tool;
  std::vector<RotateRect2f> res;
  const float turn = 0.5f;
  ASSERT_TRUE(tool.gen_rrect_array(RotateRect2f(Point2f(100, 50), Size2f(40, 20), Radian(turn)), 2, 3, 8, 6,
                                   Radian(0.25f), res));
  ASSERT_EQ(res.size(), 6u);
  const double c = std::cos(turn), s = std::sin(turn);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double u = -20 + 20 * j, v = -10 + 20 * i;
      const RotateRect2f& r = res[static_cast<size_t>(i * 3 + j)];
      EXPECT_NEAR(r.center.x, 100 + u * c - v * s, 1e-4);
      EXPECT_NEAR(r.center.y, 50 + u * s + v * c, 1e-4);
      EXPECT_EQ(r.size.w, 8);
      EXPECT_EQ(r.size.h, 6);
      EXPECT_EQ(r.radian.radian, 0.25f);
    }
  }
  // One row and one column sit on the centre lines.
  ASSERT_TRUE(tool.gen_rrect_array(RotateRect2f(Point2f(10, 20), Size2f(40, 20)), 1, 1, 4, 4, Radian(0), res));
  ASSERT_EQ(res.size(), 1u);
  EXPECT_EQ(res[0].center.x, 10);
  EXPECT_EQ(res[0].center.y, 20);
  // Refusals leave the output alone.
  const RotateRect2f range(Point2f(0, 0), Size2f(10, 10));
  const int bad[][4] = {{0, 1, 1, 1}, {1, -1, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}, {2048, 2048, 1, 1}};
  for (const auto& b : bad) EXPECT_FALSE(tool.gen_rrect_array(range, b[0], b[1], b[2], b[3], Radian(0), res));
  EXPECT_FALSE(tool.gen_rrect_array(RotateRect2f(Point2f(NAN, 0), Size2f(1, 1)), 1, 1, 1, 1, Radian(0), res));
  EXPECT_EQ(res.size(), 1u);
}

// A ramp image whose value tells the position: 3 * x + 50 * y.
Mat ramp(int w, int h, int type) {
  Mat m(h, w, type);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double v = 3.0 * x + 50.0 * y;
      if (type == OV_32FC1) {
        m.at<float>(y, x) = static_cast<float>(v);
      } else {
        m.at<uint16_t>(y, x) = static_cast<uint16_t>(v);
      }
    }
  }
  return m;
}

TEST(ROIArray, CropsKeepTheRectangleAndZeroTheRest) {
  ROIArray tool;
  const Mat src = ramp(40, 30, OV_16UC1);
  std::vector<Mat> imgs;
  // Upright and turned by a quarter: the columns and rows that can hold a pixel centre inside the
  // rectangle (as crop_roi cuts), pixels copied as they are.
  const std::vector<RotateRect2f> rects = {RotateRect2f(Point2f(10, 10), Size2f(6, 4)),
                                           RotateRect2f(Point2f(20.25f, 15.25f), Size2f(3, 5), Radian(1.5707964f)),
                                           RotateRect2f(Point2f(38, 28), Size2f(6, 6))};
  ASSERT_TRUE(tool.crop_image(rects, src, imgs, false));
  ASSERT_EQ(imgs.size(), 3u);
  EXPECT_EQ(imgs[0].cols, 6);
  EXPECT_EQ(imgs[0].rows, 4);
  EXPECT_EQ(imgs[0].type(), OV_16UC1);
  EXPECT_EQ(imgs[0].at<uint16_t>(0, 0), 3 * 7 + 50 * 8);
  EXPECT_EQ(imgs[1].cols, 5);  // the quarter turn swaps the sides
  EXPECT_EQ(imgs[1].rows, 3);
  EXPECT_EQ(imgs[1].at<uint16_t>(1, 2), 3 * 20 + 50 * 15);
  // Outside the source: zeros.
  EXPECT_EQ(imgs[2].at<uint16_t>(0, 0), 3 * 35 + 50 * 25);
  EXPECT_EQ(imgs[2].at<uint16_t>(5, 5), 0);

  // A diamond, x and y within 5.66 of its centre: the corners of its box lie outside it.
  ASSERT_TRUE(tool.crop_image({RotateRect2f(Point2f(20, 15), Size2f(8, 8), Radian(0.7853982f))}, src, imgs, false));
  EXPECT_EQ(imgs[0].cols, 11);
  EXPECT_EQ(imgs[0].rows, 11);
  EXPECT_EQ(imgs[0].at<uint16_t>(0, 0), 0);
  EXPECT_EQ(imgs[0].at<uint16_t>(5, 5), 3 * 20 + 50 * 15);

  // Straight: bilinear samples along the rectangle's axes, its centre on the crop's centre; the
  // ramp is reproduced exactly.
  const Mat fsrc = ramp(40, 30, OV_32FC1);
  const float a = 0.3f;
  ASSERT_TRUE(tool.crop_image({RotateRect2f(Point2f(20.25f, 14.5f), Size2f(9, 5), Radian(a))}, fsrc, imgs, true));
  ASSERT_EQ(imgs[0].cols, 9);
  ASSERT_EQ(imgs[0].rows, 5);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 9; ++j) {
      const double u = j - 4.0, v = i - 2.0;
      const double x = 20.25 + u * std::cos(a) - v * std::sin(a), y = 14.5 + u * std::sin(a) + v * std::cos(a);
      EXPECT_NEAR(imgs[0].at<float>(i, j), 3 * x + 50 * y, 1e-3);
    }
  }

  // Refusals leave the output alone; no rectangle gives no image.
  const std::vector<RotateRect2f> bad[] = {{RotateRect2f(Point2f(5, 5), Size2f(0.5f, 4))},
                                           {RotateRect2f(Point2f(NAN, 5), Size2f(4, 4))},
                                           {RotateRect2f(Point2f(5, 5), Size2f(1e5f, 1e5f))}};
  for (const auto& b : bad) {
    EXPECT_FALSE(tool.crop_image(b, src, imgs, false));
    EXPECT_FALSE(tool.crop_image(b, src, imgs, true));
  }
  EXPECT_FALSE(tool.crop_image(rects, Mat(), imgs, true));
  EXPECT_EQ(imgs.size(), 1u);
  ASSERT_TRUE(tool.crop_image({}, src, imgs, true));
  EXPECT_TRUE(imgs.empty());
}

}  // namespace
