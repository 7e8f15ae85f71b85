// Every kernel family of the library gives the same bytes in each form the machine has: the test
// runs each family with the kernel tier switch at portable, AVX2 and AVX-512 (those this CPU has)
// and compares every form with the portable one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ovix/arithm/arithmetic.h"
#include "ovix/arithm/layout.h"
#include "ovix/imgproc/color.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/warp.h"
#include "ovix/region/run_set.h"
#include "support/builders.h"
#include "support/kernel_tiers.h"
#include "support/random_mask.h"

namespace {

using ovix::Mat;
using ovix::Size;

Mat random_bytes(int rows, int cols, int type, unsigned seed) {
  return ovix::test::uniform_mat(rows, cols, type, seed, 0, 256);
}

Mat affine(double angle, double scale, double tx, double ty) {
  Mat m(2, 3, OV_64FC1);
  double* p = reinterpret_cast<double*>(m.data);
  const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  p[0] = c, p[1] = -s, p[2] = tx, p[3] = s, p[4] = c, p[5] = ty;
  return m;
}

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
      px[x] = static_cast<float>(x + 3.3 * std::sin(y * 0.05) - 1.25);
      py[x] = static_cast<float>(y + 2.7 * std::cos(x * 0.04) + 0.5);
    }
  }
}

struct Family {
  const char* name;
  std::function<Mat()> run;
};

std::vector<Family> families() {
  const Mat gray = random_bytes(203, 317, OV_8UC1, 1), gray2 = random_bytes(203, 317, OV_8UC1, 6), colour = random_bytes(151, 229, OV_8UC3, 2);
  const Mat grayf = random_bytes(97, 131, OV_32FC1, 3);
  Mat mx, my;
  swirl_maps(97, 131, mx, my);
  Mat table(1, 256, OV_8UC1);
  for (int i = 0; i < 256; ++i) table.data[i] = static_cast<unsigned char>((i * 151 + 7) & 255);
  auto out = [](auto&& f) {
    return [f]() {
      Mat d;
      f(d);
      return d;
    };
  };
  return {
      {"warp_affine linear 8UC1", out([=](Mat& d) { ovix::warp_affine(gray, d, affine(0.3, 1.1, 12.5, -7.25), Size(300, 210)); })},
      {"warp_affine linear 8UC3", out([=](Mat& d) { ovix::warp_affine(colour, d, affine(-0.7, 0.9, 40, 15), Size(220, 160)); })},
      {"warp_affine cubic 8UC1",
       out([=](Mat& d) { ovix::warp_affine(gray, d, affine(0.2, 1, 3, 1), Size(250, 190), ovix::kInterCubic); })},
      {"warp_perspective linear 8UC1", out([=](Mat& d) { ovix::warp_perspective(gray, d, perspective(), Size(280, 200)); })},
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
  ovix::test::for_each_kernel_tier([&](int tier) {
    for (size_t f = 0; f < all.size(); ++f) {
      const Mat got = all[f].run();
      if (tier == OVIX_CPU_TIER_BASELINE) {
        ASSERT_FALSE(got.empty()) << all[f].name;
        portable.push_back(got);
      } else {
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
  });
  EXPECT_EQ(ovix::detail::kernel_tier_limit(), OVIX_CPU_TIER_AVX512);
}

}  // namespace
