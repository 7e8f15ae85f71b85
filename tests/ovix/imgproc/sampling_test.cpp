// The double bilinear sampling layer: grid sums against point-by-point taps, positions outside the
// image, and the clamped taps against a direct formula.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <random>
#include <vector>

#include "../support/builders.h"
#include "engine/sampler/sampler.h"
#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc/warp.h"

using namespace ovix;

namespace {

// The direct bilinear value with every tap inside, or NaN.
double direct(const Mat& m, double x, double y) {
  if (!(x >= 0 && x <= m.cols - 1 && y >= 0 && y <= m.rows - 1)) return NAN;
  const auto at = [&](int yy, int xx) {
    xx = std::min(xx, m.cols - 1);
    yy = std::min(yy, m.rows - 1);
    return m.type() == OV_8UC1 ? double(m.ptr(yy)[xx]) : double(reinterpret_cast<const float*>(m.ptr(yy))[xx]);
  };
  const int ix = int(x), iy = int(y);
  const double u = x - ix, v = y - iy;
  return (at(iy, ix) * (1 - u) + at(iy, ix + 1) * u) * (1 - v) + (at(iy + 1, ix) * (1 - u) + at(iy + 1, ix + 1) * u) * v;
}

TEST(Sampling, GridColumnSumsMatchPointTapsInsideAndOutside) {
  for (int type : {OV_8UC1, OV_32FC1}) {
    const Mat image = test::uniform_mat(57, 83, type, 3, 0, 250);
    // Grids wholly inside, crossing every side, and wholly outside.
    const detail::LinearGrid grids[] = {
        {10.3, 12.7, 0.94, 0.34, -0.34, 0.94, 40, 20},
        {-5.5, 30.2, 0.8, -0.6, 0.6, 0.8, 150, 30},
        {70.1, 50.9, 1.0, 0.0, 0.0, 1.0, 300, 9},
        {-100, -100, 1.0, 0.0, 0.0, 1.0, 20, 5},
    };
    for (const auto& g : grids) {
      for (int threads : {1, 4}) {
        set_num_threads(threads);
        std::vector<double> sums(static_cast<size_t>(g.cols), 0.0);
        std::vector<int> counts(static_cast<size_t>(g.cols), 0);
        detail::sum_linear_grid_columns(image, g, sums.data(), counts.data());
        for (int k = 0; k < g.cols; ++k) {
          double want = 0;
          int n = 0;
          for (int j = 0; j < g.rows; ++j) {
            const double v = direct(image, g.x0 + j * g.vx + k * g.ux, g.y0 + j * g.vy + k * g.uy);
            if (v == v) want += v, ++n;
          }
          ASSERT_EQ(counts[static_cast<size_t>(k)], n) << k;
          ASSERT_NEAR(sums[static_cast<size_t>(k)], want, 1e-9 * (1 + std::abs(want))) << k;
        }
      }
    }
  }
  set_num_threads(-1);
}

// Spline samples placed one by one sum as the grid that places them, inside, across the image's
// edges and outside, for every depth the measuring tools take and any thread count; a NaN
// position has no sample.
TEST(Sampling, PointColumnSumsMatchTheGridsSums) {
  for (int type : {OV_8UC1, OV_16UC1, OV_32FC1}) {
    const Mat image = test::uniform_mat(57, 83, type, 4, 0, 250);
    const detail::LinearGrid grids[] = {
        {10.3, 12.7, 0.94, 0.34, -0.34, 0.94, 40, 20},
        {-5.5, 30.2, 0.8, -0.6, 0.6, 0.8, 300, 7},
        {-100, -100, 1.0, 0.0, 0.0, 1.0, 20, 5},
    };
    for (const auto& g : grids) {
      std::vector<double> xs, ys;
      for (int j = 0; j < g.rows; ++j) {
        for (int k = 0; k < g.cols; ++k) {
          xs.push_back(g.x0 + j * g.vx + k * g.ux);
          ys.push_back(g.y0 + j * g.vy + k * g.uy);
        }
      }
      const size_t cols = static_cast<size_t>(g.cols);
      std::vector<double> want(cols, 0.0);
      std::vector<int> want_counts(cols, 0);
      detail::sum_spline_grid_columns(image, g, want.data(), want_counts.data());
      for (int threads : {1, 4}) {
        set_num_threads(threads);
        std::vector<double> sums(cols, 0.0);
        std::vector<int> counts(cols, 0);
        detail::sum_spline_point_columns(image, xs.data(), ys.data(), g.cols, g.rows, sums.data(), counts.data());
        for (size_t k = 0; k < cols; ++k) {
          ASSERT_EQ(counts[k], want_counts[k]) << k;
          ASSERT_NEAR(sums[k], want[k], 1e-9 * (1 + std::abs(want[k]))) << k;
        }
      }
    }
    std::vector<double> xs = {NAN, 20.5}, ys = {10.0, NAN}, sums(2, 0.0);
    std::vector<int> counts(2, 0);
    detail::sum_spline_point_columns(image, xs.data(), ys.data(), 2, 1, sums.data(), counts.data());
    EXPECT_EQ(counts, std::vector<int>({0, 0}));
  }
  set_num_threads(-1);
}

TEST(Sampling, PointsOutsideAreNaNAndClampedTapsReplicateTheEdge) {
  const Mat image = test::uniform_mat(9, 7, OV_8UC1, 5, 0, 250);
  EXPECT_TRUE(std::isnan(detail::sample_linear_at(image, -0.01, 3)));
  EXPECT_TRUE(std::isnan(detail::sample_linear_at(image, 6.01, 3)));
  EXPECT_TRUE(std::isnan(detail::sample_linear_at(image, 2, NAN)));
  EXPECT_EQ(detail::sample_linear_at(image, 6, 8), image.ptr(8)[6]);
  EXPECT_DOUBLE_EQ(detail::sample_linear_at(image, 2.25, 3.5), direct(image, 2.25, 3.5));
  // A list of points reads what each point alone reads, inside, on the edge and outside.
  const double xs[] = {2.25, -0.01, 6, 2, 0.1, 5.999}, ys[] = {3.5, 3, 8, NAN, 7.3, 0};
  double at[6];
  detail::sample_linear_at(image, xs, ys, 6, at);
  for (int i = 0; i < 6; ++i) {
    const double one = detail::sample_linear_at(image, xs[i], ys[i]);
    EXPECT_TRUE(std::isnan(one) ? std::isnan(at[i]) : at[i] == one) << i;
  }
  const detail::BilinearTaps<unsigned char> taps(image);
  EXPECT_DOUBLE_EQ(taps.clamped(-3.5, 4), image.ptr(4)[0]);
  EXPECT_DOUBLE_EQ(taps.clamped(10, 20), image.ptr(8)[6]);
  EXPECT_DOUBLE_EQ(taps.clamped(1.5, 2.5), direct(image, 1.5, 2.5));
  // Rows of positions into a matrix of doubles.
  auto coords = [](int y, int cols, double* xs, double* ys) {
    for (int x = 0; x < cols; ++x) xs[x] = x - 1.5, ys[x] = y * 0.5;
  };
  std::vector<double> out(4 * 12);
  detail::sample_linear_double(image, 4, 12, detail::CoordRowFn(coords), out.data(), 12);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 12; ++x) {
      const double want = direct(image, x - 1.5, y * 0.5), got = out[static_cast<size_t>(y * 12 + x)];
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_DOUBLE_EQ(got, want);
      }
    }
  }
}

// remap reads float maps directly: its 8-bit results equal sampling the same positions given as
// doubles, for maps as (x, y) pairs or one map per coordinate, maps and images that are views
// with padded rows, odd widths and widths below one vector block, 1, 3 and 4 channels, every
// border mode, and positions that fall inside, near the edges, far outside and on NaN.
TEST(Sampling, RemapReadsFloatMapsAsTheDoublePositions) {
  std::mt19937 rng(31);
  for (const int cols : {5, 37, 130}) {
    const int rows = 23;
    // the maps' positions: a rotation around the image with some scatter, and special values
    Mat whole_x(rows + 2, cols + 3, OV_32FC1), whole_y(rows + 2, cols + 3, OV_32FC1);
    Mat mx(whole_x, Rect(1, 2, cols, rows)), my(whole_y, Rect(1, 2, cols, rows));
    Mat pairs_whole(rows + 1, cols + 2, OV_32FC2), pairs(pairs_whole, Rect(2, 1, cols, rows));
    std::uniform_real_distribution<float> jitter(-0.7f, 0.7f);
    for (int y = 0; y < rows; ++y) {
      float* px = reinterpret_cast<float*>(mx.ptr(y));
      float* py = reinterpret_cast<float*>(my.ptr(y));
      float* pp = reinterpret_cast<float*>(pairs.ptr(y));
      for (int x = 0; x < cols; ++x) {
        float fx = 0.93f * x - 0.37f * y + 4.3f + jitter(rng), fy = 0.37f * x + 0.93f * y - 6.1f + jitter(rng);
        if ((x + y) % 29 == 0) fx = std::numeric_limits<float>::quiet_NaN();
        if ((x * 7 + y) % 31 == 0) fy = 1e30f;
        if ((x + 3 * y) % 37 == 0) fx = -0.5f - 1.0f / 2048;  // a rounding edge of the first tap
        px[x] = pp[2 * x] = fx;
        py[x] = pp[2 * x + 1] = fy;
      }
    }
    for (const int type : {OV_8UC1, OV_8UC3, OV_8UC4}) {
      Mat whole(40, 60, type);
      for (size_t i = 0; i < whole.total() * whole.elem_size(); ++i) whole.data[i] = static_cast<unsigned char>(rng());
      const Mat src(whole, Rect(3, 2, 51, 33));
      for (const int inter : {kInterNearest, kInterLinear}) {
        for (const int border : {kBorderConstant, kBorderReplicate, kBorderReflect, kBorderWrap, kBorderReflect101,
                                 kBorderTransparent}) {
          const Scalar value(7, 80, 160, 240);
          auto coords = [&](int y, int n, double* xs, double* ys) {
            for (int x = 0; x < n; ++x) {
              xs[x] = reinterpret_cast<const float*>(mx.ptr(y))[x];
              ys[x] = reinterpret_cast<const float*>(my.ptr(y))[x];
            }
          };
          Mat want(rows, cols, type, Scalar::all(3));
          detail::sample_rows(src, want, inter, border, value, detail::CoordRowFn(coords), "test");
          for (const bool as_pairs : {false, true}) {
            Mat got(rows, cols, type, Scalar::all(3));
            remap(src, got, as_pairs ? pairs : mx, as_pairs ? Mat() : my, static_cast<InterMethod>(inter),
                  static_cast<BorderTypes>(border), value);
            const std::string where = "cols " + std::to_string(cols) + " type " + std::to_string(type) + " inter " +
                                      std::to_string(inter) + " border " + std::to_string(border) + " pairs " +
                                      std::to_string(as_pairs);
            ASSERT_EQ(got.rows, rows);
            for (int y = 0; y < rows; ++y) {
              ASSERT_EQ(std::memcmp(got.ptr(y), want.ptr(y), static_cast<size_t>(cols) * got.elem_size()), 0)
                  << where << " row " << y;
            }
          }
        }
      }
    }
  }
}

}  // namespace
