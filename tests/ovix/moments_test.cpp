#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/detail/half.h"
#include "ovix/core/moments.h"
#include "ovix/core/parallel.h"

namespace {

double raw_moment(const ovix::Mat& m, int p, int q) {
  double sum = 0;
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) sum += m.ptr(y)[x] * std::pow(x, p) * std::pow(y, q);
  return sum;
}

ovix::Mat noise_image(int rows, int cols) {
  ovix::Mat m(rows, cols, ovix::kDepth_U8, 1);
  uint32_t s = 12345;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) m.ptr(y)[x] = static_cast<uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
  return m;
}

// Narrow rows, rows that leave a tail after the blocks, and rows too wide for exact 64-bit sums.
TEST(Moments, ImageAgainstDirectSums) {
  for (const auto& [rows, cols] : {std::pair<int, int>(37, 29), std::pair<int, int>(3, 70), std::pair<int, int>(2, 16390)}) {
    const ovix::Mat m = noise_image(rows, cols);
    const ovix::Moments mo = ovix::moments(m);
    const int orders[10][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
    const double got[10] = {mo.m00, mo.m10, mo.m01, mo.m20, mo.m11, mo.m02, mo.m30, mo.m21, mo.m12, mo.m03};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(got[i], raw_moment(m, orders[i][0], orders[i][1]), 1e-13 * std::fabs(got[i])) << cols << " " << i;
  }
}

// Each band is summed alone and the bands are added in row order, so the bits do not depend on
// how many threads ran them.
// Half floats are weighed by their value; the binary form counts the non-zero pixels.
TEST(Moments, HalfFloatImage) {
  ovix::Mat m(3, 11, 7);  // depth code 7: 16-bit float
  double m00 = 0, m21 = 0;
  int nonzero = 0;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 11; ++x) {
      const float v = static_cast<float>((x * 7 + y * 3) % 5) - 1.5f;
      reinterpret_cast<uint16_t*>(m.ptr(y))[x] = ovix::detail::float_to_half(v);
      m00 += v;
      m21 += v * x * x * y;
      nonzero += v != 0;
    }
  }
  const ovix::Moments mo = ovix::moments(m);
  EXPECT_DOUBLE_EQ(mo.m00, m00);
  EXPECT_DOUBLE_EQ(mo.m21, m21);
  EXPECT_EQ(ovix::moments(m, true).m00, nonzero);
}

TEST(Moments, SameBitsWhateverTheThreadCount) {
  const ovix::Mat m = noise_image(1537, 1031);
  ovix::Mat f(m.rows, m.cols, ovix::kDepth_F32, 1);
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) reinterpret_cast<float*>(f.ptr(y))[x] = m.ptr(y)[x] * 0.37f;
  std::vector<ovix::Moments> results;
  for (int threads : {1, 2, 3, 8}) {
    ovix::set_num_threads(threads);
    results.push_back(ovix::moments(m));
    results.push_back(ovix::moments(f));
  }
  ovix::set_num_threads(-1);
  for (size_t i = 2; i < results.size(); ++i) {
    EXPECT_EQ(std::memcmp(&results[i].m00, &results[i % 2].m00, 24 * sizeof(double)), 0) << i;
  }
}

TEST(Moments, TenValueConstructorDerivesCentralAndNormalised) {
  // The square [0, 2] x [0, 2]: centroid (1, 1), mu20 = mu02 = 4/3, nothing odd.
  const ovix::Moments m(4, 4, 4, 16.0 / 3, 4, 16.0 / 3, 8, 16.0 / 3, 16.0 / 3, 8);
  EXPECT_DOUBLE_EQ(m.mu20, 4.0 / 3);
  EXPECT_NEAR(m.mu11, 0, 1e-15);
  EXPECT_NEAR(m.mu30, 0, 1e-14);
  EXPECT_DOUBLE_EQ(m.nu20, 4.0 / 3 / 16);
  const ovix::Moments zero(0, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(zero.mu20, 0);
  EXPECT_EQ(zero.nu03, 0);
}

TEST(Moments, PolygonOfTwoPointsOrNoneIsEmpty) {
  std::vector<meridex::geometry::Point2i> pts = {{0, 0}, {5, 5}};
  EXPECT_EQ(ovix::moments(pts).m00, 0);
  EXPECT_EQ(ovix::moments(std::vector<meridex::geometry::Point2f>()).m00, 0);
}

TEST(Moments, MultiChannelImageIsRefused) {
  const ovix::Mat m(4, 4, ovix::kDepth_U8, 3);
  EXPECT_THROW(ovix::moments(m), ovix::exceptions::Exception);
}

}  // namespace
