/*
 * Checks grid-based point distortion, the polar cell mapping and the warps built on both. A
 * lattice pair from get_distortion_grids drives distort_points and image_distortion, so those
 * tests build it first and then compare results with weights worked out by hand. The polar tests
 * send cell positions forward and back, or ask for outputs too large to accept. Refusal tests fill
 * the output beforehand, so that a write before the refusal would show. The thread count is global
 * state, which its test saves and puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/sampler/polar.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/builders.h"

using meridex::geometry::MultiPoint2f;
using meridex::geometry::Point2f;
using ovix::Mat;

namespace {

using ovix::test::random_bytes;
using ovix::test::same;

}  // namespace

TEST(DistortPoints, NodesMapOntoTheirTwinsAndCellsAffinely) {
  MultiPoint2f src, dst;
  ASSERT_TRUE(ovix::get_distortion_grids(ovix::Size(101, 81), src, dst, 2.0f, 11, 4));
  std::vector<Point2f> out;
  ASSERT_TRUE(ovix::distort_points(src, out, src, dst));
  ASSERT_EQ(out.size(), dst.size());
  // A node is a corner shared by up to four cells, so whichever cell is picked must give the same
  // twin.
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_NEAR(out[k].x, dst[k].x, 1e-4);
    EXPECT_NEAR(out[k].y, dst[k].y, 1e-4);
  }
  // Within the lower triangle of cell (1, 2) (fx >= fy) a point maps by the weights of a, b, d.
  const int n = 5;
  // The argument 4 gives 5 nodes a side, stored row by row: i steps along x, j along y, so node
  // (1, 2) is element 11.
  const auto node = [&](const MultiPoint2f& p, int i, int j) { return p[static_cast<size_t>(j * n + i)]; };
  const Point2f a = node(src, 1, 2), d = node(src, 2, 3);
  const double fx = 0.6, fy = 0.25;
  const Point2f p(static_cast<float>(a.x + fx * (d.x - a.x)), static_cast<float>(a.y + fy * (d.y - a.y)));
  ASSERT_TRUE(ovix::distort_points({p}, out, src, dst));
  const Point2f A = node(dst, 1, 2), B = node(dst, 2, 2), D = node(dst, 2, 3);
  // The weights of A, B and D are 0.4, 0.35 and 0.25. They sum to 1, and the fourth corner of the
  // cell has no part in this triangle.
  EXPECT_NEAR(out[0].x, (1 - fx) * A.x + (fx - fy) * B.x + fy * D.x, 1e-3);
  EXPECT_NEAR(out[0].y, (1 - fx) * A.y + (fx - fy) * B.y + fy * D.y, 1e-3);
  // Outside the lattice the corner cell's triangle continues: (-10, -10) has fx = -0.4, fy = -0.5.
  ASSERT_TRUE(ovix::distort_points({Point2f(-10, -10)}, out, src, dst));
  // The same weights become 1.4, 0.1 and -0.5, still summing to 1. The negative one shows that the
  // map extrapolates rather than clamping the point to the lattice.
  const Point2f A0 = node(dst, 0, 0), B0 = node(dst, 1, 0), D0 = node(dst, 1, 1);
  EXPECT_NEAR(out[0].x, 1.4 * A0.x + 0.1 * B0.x - 0.5 * D0.x, 1e-3);
  EXPECT_NEAR(out[0].y, 1.4 * A0.y + 0.1 * B0.y - 0.5 * D0.y, 1e-3);
}

TEST(DistortPoints, RefusesWhatIsNoLatticePair) {
  MultiPoint2f src, dst;
  ASSERT_TRUE(ovix::get_distortion_grids(ovix::Size(60, 60), src, dst, 1.0f, 3, 3));
  std::vector<Point2f> out{Point2f(1, 2)};
  const std::vector<Point2f> in{Point2f(5, 5)};
  MultiPoint2f short_dst(dst);
  short_dst.pop_back();
  MultiPoint2f folded(dst);
  // Element 5 is an inner node of the 4 x 4 lattice; moved far outside the 60 x 60 area, it makes
  // the cells around it overlap others.
  folded[5] = Point2f(500, 500);
  MultiPoint2f shuffled(src);
  // The node count stays right here, so only the positions can give the swap away.
  std::swap(shuffled[1], shuffled[6]);
  MultiPoint2f not_square(src);
  not_square.push_back(Point2f(0, 0));
  EXPECT_FALSE(ovix::distort_points(in, out, src, short_dst));
  EXPECT_FALSE(ovix::distort_points(in, out, src, folded));
  EXPECT_FALSE(ovix::distort_points(in, out, shuffled, dst));
  // Both lists hold 17 points, so their sizes agree and the refusal must come from 17 not being a
  // square.
  EXPECT_FALSE(ovix::distort_points(in, out, not_square, not_square));
  EXPECT_FALSE(ovix::distort_points(in, out, src, dst, static_cast<ovix::DistortionTypes>(7)));
  ASSERT_EQ(out.size(), 1u);  // untouched
  // The input also has one point, so the size alone could not reveal a write; the old coordinate
  // does.
  EXPECT_EQ(out[0].x, 1);
}

TEST(PolarSampling, CellPositionsInvertTheRowPositions) {
  // The second sector runs its radius inwards and its angle backwards. The third starts at radius
  // 0, where all columns would meet, so its columns can be told apart only if row 0 lies off the
  // centre.
  const ovix::detail::AnnulusSector sectors[] = {{40, 30, 5, 25, 0.3, 2.5}, {40, 30, 25, 5, -2.0, -4.0},
                                                 {40, 30, 0, 20, 1.0, 6.283185307179586}};
  for (const auto& s : sectors) {
    ASSERT_EQ(ovix::detail::sector_fault(s), nullptr);
    const int cols = 37, rows = 11;
    std::vector<double> xs(cols), ys(cols);
    const auto dirs = ovix::detail::polar_columns(s, cols);
    for (int v = 0; v < rows; ++v) {
      ovix::detail::polar_row_positions(s, dirs, rows, v, xs.data(), ys.data());
      for (int u = 0; u < cols; ++u) {
        double cu, cv;
        ovix::detail::polar_cell_of(s, cols, rows, xs[size_t(u)], ys[size_t(u)], cu, cv);
        EXPECT_NEAR(cu, u, 1e-6);
        EXPECT_NEAR(cv, v, 1e-6);
      }
    }
  }
  // Refused in turn: equal radii, an empty angle and a negative radius.
  EXPECT_NE(ovix::detail::sector_fault({0, 0, 3, 3, 0, 1}), nullptr);
  EXPECT_NE(ovix::detail::sector_fault({0, 0, 1, 3, 0, 0}), nullptr);
  EXPECT_NE(ovix::detail::sector_fault({0, 0, -1, 3, 0, 1}), nullptr);
  EXPECT_EQ(ovix::detail::adaptive_polar_size({0, 0, 1e9, 2e9, 0, 1}).width, 0);  // too large: empty
}

TEST(WarpMoves, ResultsDoNotDependOnTheThreadCount) {
  const Mat src = random_bytes(211, 190, OV_8UC3, 5);
  MultiPoint2f sp, dp;
  // Size takes the width first, so an image of 211 rows and 190 columns is Size(190, 211).
  ASSERT_TRUE(ovix::get_distortion_grids(ovix::Size(190, 211), sp, dp, 2.0f, 9, 6));
  const int saved = ovix::get_num_threads();
  std::vector<std::vector<Mat>> runs;
  for (int threads : {1, 4}) {
    ovix::set_num_threads(threads);
    std::vector<Mat> out(5);
    ASSERT_TRUE(ovix::vertical_rotate(src, out[0], ovix::kRotate90CounterClockwise));
    ASSERT_TRUE(ovix::rotate(src, out[1], meridex::geometry::Radian(0.4f), ovix::kInterCubic, false));
    ASSERT_TRUE(ovix::image_distortion(src, out[2], sp, dp));
    ASSERT_TRUE(ovix::warp_circle_spread(src, out[3], Point2f(95, 100), 10, 90, meridex::geometry::Radian(0),
                                         meridex::geometry::Radian(6.2831853f), ovix::Size()));
    // The inverse reads the spread image of the same run, so a difference in out[3] can carry over
    // into out[4].
    ASSERT_TRUE(ovix::warp_circle_spread_inv(out[3], out[4], ovix::Size(190, 211), Point2f(95, 100), 10, 90,
                                             meridex::geometry::Radian(0), meridex::geometry::Radian(6.2831853f)));
    runs.push_back(out);
  }
  ovix::set_num_threads(saved);
  for (size_t k = 0; k < runs[0].size(); ++k) EXPECT_TRUE(same(runs[0][k], runs[1][k])) << k;
}

TEST(PolarWarps, RefuseOutputsBeyondTheirBound) {
  using meridex::geometry::Radian;
  const Mat src = random_bytes(20, 30, OV_8UC1, 3);
  const Radian start(0), turn(6.2831853f);
  const struct {
    const char* name;
    std::function<bool(Mat&)> call;
  } cases[] = {
      {"spread, given size",
       [&](Mat& dst) {
         return ovix::warp_circle_spread(src, dst, Point2f(9, 9), 1, 9, start, turn, ovix::Size(30000, 30000));
       }},
      {"spread, adaptive size",
       [&](Mat& dst) { return ovix::warp_circle_spread(src, dst, Point2f(9, 9), 1, 1e5, start, turn, ovix::Size()); }},
      {"inverse",
       [&](Mat& dst) {
         return ovix::warp_circle_spread_inv(src, dst, ovix::Size(30000, 30000), Point2f(9, 9), 1, 9, start, turn);
       }},
      {"inverse, one row too many",
       [&](Mat& dst) {
         // 16384 * 16385 is 268451840, one row more than 2^28 = 268435456, which probes the bound
         // closely where 30000 x 30000 overshoots it widely.
         return ovix::warp_circle_spread_inv(src, dst, ovix::Size(16384, 16385), Point2f(9, 9), 1, 9, start, turn);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size and the last element are checked after the throw, so the refusal has to come before
    // dst is reallocated or filled.
    Mat dst(2, 3, OV_8UC1, ovix::Scalar(7));
    EXPECT_THROW(c.call(dst), ovix::exceptions::ArgumentsError);
    EXPECT_EQ(dst.rows, 2);
    EXPECT_EQ(dst.at<unsigned char>(1, 2), 7);
  }
}
