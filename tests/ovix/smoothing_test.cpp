/*
 * Checks the library's stack blur and bilateral filter against slow reference sums, which visit
 * the kernel window pixel by pixel in double precision. Sources come from seeded generators, so a
 * failure repeats with the same pixels. A further test compares the stack blur's float output
 * between one and six threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::test::at;
using ovix::test::random_pixels;

namespace {

// 16-bit data with the larger kernels sums beyond 32-bit integers (in double), with the smaller
// ones within them, as 8-bit data always does here.
TEST(StackBlur, IsTheNormalisedTriangleKernel) {
  for (int type : {OV_8UC1, OV_8UC3, OV_32FC1, OV_16UC1, OV_16SC1, OV_16SC2}) {
    for (ovix::Size k : {ovix::Size(3, 3), ovix::Size(7, 3), ovix::Size(1, 9), ovix::Size(41, 41)}) {
      // The 1000 and 7 shape only float pixels, multiples of 1/7 from 0 to 999/7; integer depths
      // take the draw's low bits. At 23 columns the image is narrower than the 41-wide kernel, so
      // some windows overrun both sides at once.
      const Mat src = random_pixels(70, 23, type, static_cast<unsigned>(k.width * 100 + type), 1000, 0, 7);
      Mat dst;
      ovix::stack_blur(src, dst, k);
      const int rx = k.width / 2, ry = k.height / 2, cn = src.channels();
      // Weights along one axis rise to r + 1 and fall again, summing to (r + 1) squared: 1, 2, 1
      // gives 4 for r = 1. A 7x3 kernel thus has 16 * 4 = 64.
      const double norm = double(rx + 1) * (rx + 1) * double(ry + 1) * (ry + 1);
      for (int y = 0; y < src.rows; y += 3) {
        for (int x = 0; x < src.cols; ++x) {
          for (int c = 0; c < cn; ++c) {
            double s = 0;
            for (int i = -ry; i <= ry; ++i) {
              for (int j = -rx; j <= rx; ++j) {
                s += (ry + 1 - std::abs(i)) * (rx + 1 - std::abs(j)) *
                     at(src, std::clamp(y + i, 0, src.rows - 1), std::clamp(x + j, 0, src.cols - 1) * cn + c);
              }
            }
            const bool integers = src.depth() != OV_32F;
            // integer results: the exact sum times the reciprocal of the weights' sum, rounded
            const double want = src.depth() == OV_8U ? std::nearbyint(s / norm)
                                : integers           ? std::nearbyint(s * (1.0 / norm))
                                                     : s / norm;
            // Integer depths must match exactly, so even the rounding of ties counts.
            ASSERT_NEAR(at(dst, y, x * cn + c), want, integers ? 0 : 1e-3)
                << "ksize " << k.width << "x" << k.height << " at " << y << "," << x;
          }
        }
      }
    }
  }
  Mat d;
  EXPECT_THROW(ovix::stack_blur(random_pixels(4, 4, OV_8UC1, 1, 1000, 0, 7), d, ovix::Size(2, 3)),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::stack_blur(Mat(4, 4, OV_64FC1), d, ovix::Size(3, 3)), ovix::exceptions::ArgumentsError);
}

TEST(StackBlur, FloatResultsDoNotDependOnTheThreadCount) {
  const Mat src = random_pixels(700, 300, OV_32FC1, 3, 1000, 0, 7);
  Mat one, many;
  ovix::set_num_threads(1);
  ovix::stack_blur(src, one, ovix::Size(15, 15));
  ovix::set_num_threads(6);
  ovix::stack_blur(src, many, ovix::Size(15, 15));
  ovix::set_num_threads(-1);
  // Float addition depends on its order, so a byte comparison exposes sums that vary with how the
  // work is split, which a tolerance could hide.
  EXPECT_EQ(0, std::memcmp(one.data, many.data, one.total() * one.elem_size()));
}

TEST(BilateralFilter, AgainstDirectWeights) {
  for (int type : {OV_8UC1, OV_8UC3, OV_32FC1}) {
    const Mat src = random_pixels(12, 14, type, 9, 1000, 0, 7);
    Mat dst;
    const double sc = 40, ss = 2;
    ovix::bilateral_filter(src, dst, 5, sc, ss, ovix::kBorderReflect101);
    const int cn = src.channels();
    for (int y = 0; y < src.rows; ++y) {
      for (int x = 0; x < src.cols; ++x) {
        double sum[3] = {0, 0, 0}, ws = 0;
        for (int i = -2; i <= 2; ++i) {
          for (int j = -2; j <= 2; ++j) {
            // Keeps the disc of radius 2: 13 of the 25 offsets.
            if (i * i + j * j > 4) continue;
            const int sy = ovix::border_interpolate(y + i, src.rows, ovix::kBorderReflect101);
            const int sx = ovix::border_interpolate(x + j, src.cols, ovix::kBorderReflect101);
            double diff = 0;
            // Channel differences add up to one distance, so all channels share a weight:
            // differences of 10, 20 and 10 give 40, a factor of exp(-0.5).
            for (int c = 0; c < cn; ++c) diff += std::abs(at(src, sy, sx * cn + c) - at(src, y, x * cn + c));
            const double w = std::exp(-(i * i + j * j) / (2 * ss * ss)) * std::exp(-diff * diff / (2 * sc * sc));
            for (int c = 0; c < cn; ++c) sum[c] += w * at(src, sy, sx * cn + c);
            // The centre pixel contributes weight 1, so the division below never meets zero.
            ws += w;
          }
        }
        for (int c = 0; c < cn; ++c) {
          // Rounding to 8 bits moves a value by up to 0.5; the other 0.01 allows for arithmetic
          // error.
          ASSERT_NEAR(at(dst, y, x * cn + c), sum[c] / ws, src.depth() == OV_8U ? 0.51 : 1e-3) << y << "," << x;
        }
      }
    }
  }
}

}  // namespace
