// Gaussian pyramids against a direct computation of the binomial smoothing and decimation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/pyramid/pyramid.h"
#include "ovix/imgproc.h"

namespace ovix {
namespace {

TEST(Pyramid, LevelsHalveRoundingUpAndStopAtOnePixel) {
  // Mat takes rows first and Size takes width first, so this is the {5, 7} of the list. Each side
  // becomes (n + 1) / 2: 7, 4, 2, 1 and 5, 3, 2, 1. Ten levels are asked for, but four exist.
  const Mat img(7, 5, OV_8UC1, Scalar(9, 0, 0, 0));
  const std::vector<Mat> levels = detail::gaussian_pyramid(img, 10);
  const std::vector<Size> sizes{{5, 7}, {3, 4}, {2, 2}, {1, 1}};
  ASSERT_EQ(levels.size(), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(levels[i].cols, sizes[i].width) << i;
    EXPECT_EQ(levels[i].rows, sizes[i].height) << i;
    EXPECT_EQ(levels[i].type(), OV_8UC1);
  }
  // The count includes the image itself, so asking for one level adds no smaller one.
  EXPECT_EQ(detail::gaussian_pyramid(img, 1).size(), 1u);
}

TEST(Pyramid, NextLevelIsTheBinomialSmoothingAtEvenPixels) {
  const int rows = 9, cols = 12;
  Mat img(rows, cols, OV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) img.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 37 + y * y * 11) % 256);
  const double k[5] = {1, 4, 6, 4, 1};
  const Mat down = detail::pyramid_down(img);
  ASSERT_EQ(down.rows, 5);
  ASSERT_EQ(down.cols, 6);
  for (int y = 0; y < down.rows; ++y) {
    for (int x = 0; x < down.cols; ++x) {
      double sum = 0;
      for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
          // Reflection does not repeat the edge pixel: row -1 reads row 1, and with 9 rows, row 10
          // reads row 6.
          const int sy = border_interpolate(2 * y + i - 2, rows, kBorderReflect101);
          const int sx = border_interpolate(2 * x + j - 2, cols, kBorderReflect101);
          sum += k[i] * k[j] * img.at<uint8_t>(sy, sx);
        }
      }
      // The weights sum to 16 in each direction, hence 256. The tolerance allows rounding to the
      // nearest integer with halves going either way.
      EXPECT_NEAR(down.at<uint8_t>(y, x), sum / 256, 0.5 + 1e-9) << y << " " << x;
    }
  }
}

TEST(Pyramid, ConstantImagesStayConstantInEveryChannel) {
  // Odd sides bring in the borders at several levels, and three different values would reveal
  // mixed channels or weights that do not sum to one.
  const Mat img(33, 17, OV_32FC3, Scalar(1.5, -2, 100, 0));
  for (const Mat& level : detail::gaussian_pyramid(img, 4)) {
    ASSERT_EQ(level.type(), OV_32FC3);
    for (int y = 0; y < level.rows; ++y) {
      for (int x = 0; x < level.cols; ++x) {
        const float* p = reinterpret_cast<const float*>(level.ptr(y)) + 3 * x;
        EXPECT_FLOAT_EQ(p[0], 1.5f);
        EXPECT_FLOAT_EQ(p[1], -2.f);
        EXPECT_FLOAT_EQ(p[2], 100.f);
      }
    }
  }
}

}  // namespace
}  // namespace ovix
