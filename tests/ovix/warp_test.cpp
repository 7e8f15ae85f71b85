#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/detail/depth.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::Scalar;
using ovix::Size;
using ovix::detail::visit_depth;

namespace {

Mat random_image(int rows, int cols, int type, unsigned seed) {
  std::mt19937 rng(seed);
  return ovix::test::generated(rows, cols, type, [&](auto) { return double(rng() % 256); });
}

bool same(const Mat& a, const Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  const size_t row = static_cast<size_t>(a.cols) * a.elem_size();
  for (int r = 0; r < a.rows; ++r) {
    if (std::memcmp(a.data + r * a.step.p[0], b.data + r * b.step.p[0], row) != 0) return false;
  }
  return true;
}

Mat mat64(int rows, int cols, std::vector<double> v) {
  Mat m(rows, cols, OV_64FC1);
  std::memcpy(m.data, v.data(), v.size() * sizeof(double));
  return m;
}

template <class T>
T at(const Mat& m, int r, int c) {
  return reinterpret_cast<const T*>(m.data + static_cast<size_t>(r) * m.step.p[0])[c];
}

TEST(Warp, ResultsDoNotDependOnTheThreadCount) {
  const Mat src = random_image(300, 280, OV_8UC3, 1);
  const Mat m = mat64(2, 3, {0.9, 0.2, 5.5, -0.15, 1.1, 3.25});
  const int saved = ovix::get_num_threads();
  std::vector<Mat> outs;
  for (int threads : {1, 3, 8}) {
    ovix::set_num_threads(threads);
    Mat a, b, c;
    ovix::warp_affine(src, a, m, Size(260, 310), ovix::kInterCubic, ovix::kBorderReflect);
    ovix::resize(src, b, Size(1000, 900), 0, 0, ovix::kInterLinear);
    ovix::copy_make_border(src, c, 5, 6, 7, 8, ovix::kBorderWrap);
    outs.insert(outs.end(), {a, b, c});
  }
  ovix::set_num_threads(saved);
  for (size_t i = 3; i < outs.size(); ++i) EXPECT_TRUE(same(outs[i], outs[i % 3])) << i;
}

TEST(Warp, IdentityKeepsEveryDepth) {
  for (int depth : {OV_8U, OV_8S, OV_16U, OV_16S, OV_32S, OV_32F, OV_64F}) {
    const Mat src = random_image(17, 23, OV_MAKETYPE(depth, 2), 2);
    for (int inter : {ovix::kInterNearest, ovix::kInterLinear, ovix::kInterCubic}) {
      Mat dst;
      ASSERT_TRUE(ovix::warp_affine(src, dst, mat64(2, 3, {1, 0, 0, 0, 1, 0}), Size(23, 17),
                                    static_cast<ovix::InterMethod>(inter), ovix::kBorderReplicate));
      EXPECT_TRUE(same(src, dst)) << depth << " " << inter;
    }
  }
}

TEST(Remap, PositionsWithoutSourceReadTheBorder) {
  const Mat src = random_image(8, 8, OV_8UC1, 3);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> xs = {nan, inf, -inf, 1e30f, -1e30f, 3.0f};
  Mat mx(1, 6, OV_32FC1), my(1, 6, OV_32FC1);
  std::memcpy(mx.data, xs.data(), 6 * sizeof(float));
  for (int i = 0; i < 6; ++i) reinterpret_cast<float*>(my.data)[i] = 2.0f;
  Mat dst;
  ASSERT_TRUE(ovix::remap(src, dst, mx, my, ovix::kInterLinear, ovix::kBorderConstant, Scalar::all(77)));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(at<uint8_t>(dst, 0, i), 77) << i;
  EXPECT_EQ(at<uint8_t>(dst, 0, 5), at<uint8_t>(src, 2, 3));
  ASSERT_TRUE(ovix::remap(src, dst, mx, my, ovix::kInterCubic, ovix::kBorderReflect101));  // far taps stay in range
  Mat keep(1, 6, OV_8UC1, Scalar::all(9));
  ASSERT_TRUE(ovix::remap(src, keep, mx, my, ovix::kInterNearest, ovix::kBorderTransparent));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(at<uint8_t>(keep, 0, i), 9) << i;
  EXPECT_EQ(at<uint8_t>(keep, 0, 5), at<uint8_t>(src, 2, 3));
  EXPECT_THROW(ovix::remap(src, keep, mx, Mat(), ovix::kInterLinear), ovix::exceptions::ArgumentsError);
  Mat same_src = src;
  EXPECT_THROW(ovix::remap(src, same_src, mx, my), ovix::exceptions::ArgumentsError);
}

TEST(Warp, PerspectiveHorizonReadsTheBorder) {
  // w = 1 - x / 4 vanishes on destination column 4 of the inverse mapping
  const Mat src = random_image(6, 6, OV_8UC1, 4);
  const Mat m = mat64(3, 3, {1, 0, 0, 0, 1, 0, 0.25, 0, 1});
  Mat dst;
  ASSERT_TRUE(
      ovix::warp_perspective(src, dst, m, Size(10, 6), ovix::kInterLinear, ovix::kBorderConstant, Scalar::all(5)));
  EXPECT_EQ(at<uint8_t>(dst, 2, 0), at<uint8_t>(src, 2, 0));
  EXPECT_THROW(ovix::warp_perspective(src, dst, mat64(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}), Size(4, 4)),
               ovix::exceptions::ArgumentsError);
}

TEST(Resize, RoundsHalfToEvenAndWorksInPlace) {
  Mat src(1, 4, OV_8UC1);
  const uint8_t v[4] = {1, 2, 2, 3};  // means 1.5 and 2.5
  std::memcpy(src.data, v, 4);
  Mat dst;
  ASSERT_TRUE(ovix::resize(src, dst, Size(2, 1), 0, 0, ovix::kInterArea));
  EXPECT_EQ(at<uint8_t>(dst, 0, 0), 2);
  EXPECT_EQ(at<uint8_t>(dst, 0, 1), 2);
  Mat img = random_image(10, 12, OV_16UC1, 5), copy = img.clone(), want;
  ovix::resize(copy, want, Size(), 0.5, 0.5, ovix::kInterArea);
  ASSERT_TRUE(ovix::resize(img, img, Size(), 0.5, 0.5, ovix::kInterArea));
  EXPECT_TRUE(same(img, want));
  EXPECT_THROW(ovix::resize(copy, dst, Size(-1, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::resize(copy, dst, Size(), 0.5, 0.0), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::resize(copy, dst, Size(4, 4), 0, 0, static_cast<ovix::InterMethod>(42)),
               ovix::exceptions::ArgumentsError);
}

TEST(CopyMakeBorder, SourceInTheMiddleOfDstBuildsOnlyTheBorder) {
  Mat dst = random_image(10, 12, OV_8UC1, 6);
  const Mat before = dst.clone();
  const Mat middle = dst(ovix::Rect(3, 2, 6, 5));
  ovix::copy_make_border(middle, dst, 2, 3, 3, 3, ovix::kBorderReplicate);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 12; ++c) {
      const int sr = std::min(std::max(r, 2), 6), sc = std::min(std::max(c, 3), 8);
      EXPECT_EQ(at<uint8_t>(dst, r, c), at<uint8_t>(before, sr, sc)) << r << " " << c;
    }
  }
  EXPECT_THROW(ovix::copy_make_border(before, dst, -1, 0, 0, 0, ovix::kBorderConstant),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::copy_make_border(before, dst, 1, 0, 0, 0, ovix::kBorderTransparent),
               ovix::exceptions::ArgumentsError);
}

TEST(AffineMat3d, ExactAndRobustFits) {
  const double a[3][4] = {{1.1, 0.2, -0.3, 4}, {0.1, 0.9, 0.4, -2}, {-0.2, 0.3, 1.2, 7}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-50, 50);
  std::vector<ovix::Point3d> src, dst;
  for (int i = 0; i < 40; ++i) {
    const ovix::Point3d p(u(rng), u(rng), u(rng));
    ovix::Point3d q(a[0][0] * p.x + a[0][1] * p.y + a[0][2] * p.z + a[0][3],
                    a[1][0] * p.x + a[1][1] * p.y + a[1][2] * p.z + a[1][3],
                    a[2][0] * p.x + a[2][1] * p.y + a[2][2] * p.z + a[2][3]);
    if (i % 5 == 0) q.x += 30;  // every fifth point is an outlier
    src.push_back(p);
    dst.push_back(q);
  }
  Mat m, m2;
  std::vector<bool> mask, mask2;
  ASSERT_TRUE(ovix::get_affine_mat_3d(src, dst, m, 0.5, mask, 50));
  ASSERT_EQ(m.type(), OV_64FC1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(at<double>(m, r, c), a[r][c], 1e-9);
  ASSERT_EQ(mask.size(), 40u);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(mask[i], i % 5 != 0) << i;
  ASSERT_TRUE(ovix::get_affine_mat_3d(src, dst, m2, 0.5, mask2, 50));  // seeded: the same answer again
  EXPECT_TRUE(same(m, m2));
  EXPECT_EQ(mask, mask2);

  // exact fit through the Mat form (N x 3, 64F) on the inliers
  std::vector<double> sv, dv;
  for (size_t i = 0; i < 40; ++i) {
    if (i % 5 == 0) continue;
    sv.insert(sv.end(), {src[i].x, src[i].y, src[i].z});
    dv.insert(dv.end(), {dst[i].x, dst[i].y, dst[i].z});
  }
  ASSERT_TRUE(ovix::get_affine_mat_3d(mat64(32, 3, sv), mat64(32, 3, dv), m2));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(at<double>(m2, r, c), a[r][c], 1e-9);

  // points in one plane determine no 3-D transform
  std::vector<ovix::Point3d> flat = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 3, 1}};
  Mat untouched;
  EXPECT_FALSE(ovix::get_affine_mat_3d(flat, flat, untouched));
  EXPECT_TRUE(untouched.empty());
  EXPECT_FALSE(ovix::get_affine_mat_3d(src, dst, untouched, 0.0, mask, 10));
}

}  // namespace
