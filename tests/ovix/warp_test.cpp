#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/detail/depth.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/builders.h"
#include "support/kernel_tiers.h"

using ovix::Mat;
using ovix::Scalar;
using ovix::Size;
using ovix::detail::visit_depth;

namespace {

using ovix::test::at;
using ovix::test::random_integers;
using ovix::test::same;

Mat mat64(int rows, int cols, std::vector<double> v) {
  Mat m(rows, cols, OV_64FC1);
  std::memcpy(m.data, v.data(), v.size() * sizeof(double));
  return m;
}

TEST(Warp, ResultsDoNotDependOnTheThreadCount) {
  const Mat src = random_integers(300, 280, OV_8UC3, 1), gray = random_integers(301, 279, OV_8UC1, 1);
  const Mat m = mat64(2, 3, {0.9, 0.2, 5.5, -0.15, 1.1, 3.25});
  const int saved = ovix::get_num_threads();
  std::vector<Mat> outs;
  for (int threads : {1, 3, 8}) {
    ovix::set_num_threads(threads);
    Mat a, b, c, d, e, f;
    ovix::warp_affine(src, a, m, Size(260, 310), ovix::kInterCubic, ovix::kBorderReflect);
    ovix::resize(src, b, Size(1000, 900), 0, 0, ovix::kInterLinear);
    ovix::copy_make_border(src, c, 5, 6, 7, 8, ovix::kBorderWrap);
    ovix::warp_affine(gray, d, m, Size(261, 311), ovix::kInterLinear, ovix::kBorderWrap);
    ovix::resize(gray, e, Size(97, 1001), 0, 0, ovix::kInterNearest);
    ovix::resize(gray, f, Size(133, 71), 0, 0, ovix::kInterLinear);
    outs.insert(outs.end(), {a, b, c, d, e, f});
  }
  ovix::set_num_threads(saved);
  for (size_t i = 6; i < outs.size(); ++i) EXPECT_TRUE(same(outs[i], outs[i % 6])) << i;
}

TEST(Warp, IdentityKeepsEveryDepth) {
  for (int depth : {OV_8U, OV_8S, OV_16U, OV_16S, OV_32S, OV_32F, OV_64F}) {
    const Mat src = random_integers(17, 23, OV_MAKETYPE(depth, 2), 2);
    for (int inter : {ovix::kInterNearest, ovix::kInterLinear, ovix::kInterCubic}) {
      Mat dst;
      ASSERT_TRUE(ovix::warp_affine(src, dst, mat64(2, 3, {1, 0, 0, 0, 1, 0}), Size(23, 17),
                                    static_cast<ovix::InterMethod>(inter), ovix::kBorderReplicate));
      EXPECT_TRUE(same(src, dst)) << depth << " " << inter;
    }
  }
}

TEST(Remap, PositionsWithoutSourceReadTheBorder) {
  const Mat src = random_integers(8, 8, OV_8UC1, 3);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> xs = {nan, inf, -inf, 1e30f, -1e30f, 3.0f};
  Mat mx(1, 6, OV_32FC1), my(1, 6, OV_32FC1);
  std::memcpy(mx.data, xs.data(), 6 * sizeof(float));
  for (int i = 0; i < 6; ++i) reinterpret_cast<float*>(my.data)[i] = 2.0f;
  Mat dst;
  ASSERT_TRUE(ovix::remap(src, dst, mx, my, ovix::kInterLinear, ovix::kBorderConstant, Scalar::all(77)));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(at(dst, 0, i), 77) << i;
  EXPECT_EQ(at(dst, 0, 5), at(src, 2, 3));
  ASSERT_TRUE(ovix::remap(src, dst, mx, my, ovix::kInterCubic, ovix::kBorderReflect101));  // far taps stay in range
  Mat keep(1, 6, OV_8UC1, Scalar::all(9));
  ASSERT_TRUE(ovix::remap(src, keep, mx, my, ovix::kInterNearest, ovix::kBorderTransparent));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(at(keep, 0, i), 9) << i;
  EXPECT_EQ(at(keep, 0, 5), at(src, 2, 3));
  EXPECT_THROW(ovix::remap(src, keep, mx, Mat(), ovix::kInterLinear), ovix::exceptions::ArgumentsError);
  Mat same_src = src;
  EXPECT_THROW(ovix::remap(src, same_src, mx, my), ovix::exceptions::ArgumentsError);
}

TEST(Warp, PerspectiveHorizonReadsTheBorder) {
  // w = 1 - x / 4 vanishes on destination column 4 of the inverse mapping
  const Mat src = random_integers(6, 6, OV_8UC1, 4);
  const Mat m = mat64(3, 3, {1, 0, 0, 0, 1, 0, 0.25, 0, 1});
  Mat dst;
  ASSERT_TRUE(
      ovix::warp_perspective(src, dst, m, Size(10, 6), ovix::kInterLinear, ovix::kBorderConstant, Scalar::all(5)));
  EXPECT_EQ(at(dst, 2, 0), at(src, 2, 0));
  EXPECT_THROW(ovix::warp_perspective(src, dst, mat64(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}), Size(4, 4)),
               ovix::exceptions::ArgumentsError);
}

// 8-bit linear taps run in fixed point, nearest taps copy elements; the float taps of the same
// image in 32F (64F for nearest) are their reference.
constexpr int kBorders[] = {ovix::kBorderConstant, ovix::kBorderReplicate,  ovix::kBorderReflect,
                            ovix::kBorderWrap,     ovix::kBorderReflect101, ovix::kBorderTransparent};

Mat in_depth(const Mat& m, int depth) {
  Mat out;
  m.convert_to(out, depth);
  return out;
}

// The largest difference between two images of one size and type, and the share of equal elements.
std::pair<double, double> difference(const Mat& a, const Mat& b) {
  EXPECT_TRUE(a.rows == b.rows && a.cols == b.cols && a.type() == b.type());
  const Mat da = in_depth(a, OV_64F), db = in_depth(b, OV_64F);
  double worst = 0, equal = 0;
  const size_t n = static_cast<size_t>(a.cols) * a.channels();
  for (int r = 0; r < a.rows; ++r) {
    for (size_t i = 0; i < n; ++i) {
      const double d =
          std::abs(reinterpret_cast<const double*>(da.ptr(r))[i] - reinterpret_cast<const double*>(db.ptr(r))[i]);
      worst = std::max(worst, d);
      equal += d == 0;
    }
  }
  return {worst, equal / (static_cast<double>(n) * a.rows)};
}

// A map of random positions reaching a little beyond the image, with a NaN here and there.
Mat random_map(int rows, int cols, Size image, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> ux(-3.0f, image.width + 2.0f), uy(-3.0f, image.height + 2.0f);
  Mat map(rows, cols, OV_32FC2);
  for (int r = 0; r < rows; ++r) {
    float* p = reinterpret_cast<float*>(map.ptr(r));
    for (int c = 0; c < cols; ++c) {
      p[2 * c] = rng() % 23 == 0 ? std::numeric_limits<float>::quiet_NaN() : ux(rng);
      p[2 * c + 1] = uy(rng);
    }
  }
  return map;
}

TEST(FixedPointTaps, LinearEightBitStaysWithinOneOfTheFloatTaps) {
  const Size shapes[] = {{1, 1}, {9, 1}, {1, 7}, {2, 2}, {37, 13}, {61, 40}};
  const Mat m = mat64(2, 3, {0.93, -0.31, 2.3, 0.29, 1.07, -1.6});
  for (const Size shape : shapes) {
    for (int cn : {1, 2, 3, 4}) {
      const Mat src = random_integers(shape.height, shape.width, OV_MAKETYPE(OV_8U, cn), 11);
      const Mat src32 = in_depth(src, OV_32F);
      const Mat map = random_map(7, 45, shape, 12);
      for (int border : kBorders) {
        const auto b = static_cast<ovix::BorderTypes>(border);
        const Scalar value(17.5, 250, 3, 90);
        // transparent pixels keep what dst held: both start from the same image
        Mat warped = Mat(29, 43, src.type(), Scalar::all(66)), warped32 = in_depth(warped, OV_32F);
        Mat mapped = Mat(7, 45, src.type(), Scalar::all(66)), mapped32 = in_depth(mapped, OV_32F);
        ASSERT_TRUE(ovix::warp_affine(src, warped, m, Size(43, 29), ovix::kInterLinear, b, value));
        ASSERT_TRUE(ovix::warp_affine(src32, warped32, m, Size(43, 29), ovix::kInterLinear, b, value));
        ASSERT_TRUE(ovix::remap(src, mapped, map, Mat(), ovix::kInterLinear, b, value));
        ASSERT_TRUE(ovix::remap(src32, mapped32, map, Mat(), ovix::kInterLinear, b, value));
        const std::string where = std::to_string(shape.width) + "x" + std::to_string(shape.height) + " cn " +
                                  std::to_string(cn) + " border " + std::to_string(border);
        EXPECT_LE(difference(warped, in_depth(warped32, OV_8U)).first, 1) << where;
        EXPECT_LE(difference(mapped, in_depth(mapped32, OV_8U)).first, 1) << where;
      }
    }
  }
}

// The 8-bit linear pixel at source position (x, y) of a constant border, from the definition: the
// position rounded to 1/1024 of a pixel; four taps inside blend in integers (rounded once, ties
// to even); no tap inside gives the border value; otherwise each tap, or the border value where
// it lies outside, weighed in float by the product of its axes' weights, summed in the order
// (upper left, upper right, lower left, lower right) and rounded to nearest, ties to even.
void edge_rule_pixel(const Mat& src, double x, double y, const Scalar& value, uint8_t* out) {
  const auto split = [](double v, int& tap, int& frac) {
    const double fl = std::floor(v);
    const int q = static_cast<int>((v - fl) * 1024 + 0.5);
    tap = static_cast<int>(fl) + (q >> 10);
    frac = q & 1023;
  };
  int tx, ty, u, v;
  split(x, tx, u);
  split(y, ty, v);
  const int cols = src.cols, rows = src.rows, cn = src.channels();
  const auto even = [](double s) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::nearbyint(s)))); };
  for (int c = 0; c < cn; ++c) {
    const float border = static_cast<float>(value[c]);
    if (tx >= 0 && tx + 1 < cols && ty >= 0 && ty + 1 < rows) {
      const auto p = [&](int dy, int dx) { return int(src.ptr(ty + dy)[(tx + dx) * cn + c]); };
      const int top = p(0, 0) * 1024 + (p(0, 1) - p(0, 0)) * u, bottom = p(1, 0) * 1024 + (p(1, 1) - p(1, 0)) * u;
      const long s = static_cast<long>(top) * 1024 + static_cast<long>(bottom - top) * v;
      out[c] = static_cast<uint8_t>((s + (1L << 19) - 1 + ((s >> 20) & 1)) >> 20);
    } else if (tx < -1 || tx >= cols || ty < -1 || ty >= rows) {
      out[c] = even(border);
    } else {
      const float wx[2] = {static_cast<float>(1024 - u) / 1024, static_cast<float>(u) / 1024};
      const float wy[2] = {static_cast<float>(1024 - v) / 1024, static_cast<float>(v) / 1024};
      float acc = 0;
      for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
          const int sx = tx + i, sy = ty + j;
          const bool in = sx >= 0 && sx < cols && sy >= 0 && sy < rows;
          const float w = wy[j] * wx[i];
          acc += w * (in ? static_cast<float>(src.ptr(sy)[sx * cn + c]) : border);
        }
      }
      out[c] = even(acc);
    }
  }
}

// Pixels whose taps straddle the image's edges, with a constant border: remap at positions
// scattered around every edge and corner, and affine warps (rotations and a scale whose positions
// are multiples of 1/64, so that the steps add no rounding) turned across the image, of one,
// three and four channels and odd sizes, against the rule pixel by pixel.
TEST(FixedPointTaps, EightBitLinearPixelsAtTheEdgesFollowTheRule) {
  const Scalar value(9, 180.5, 44, 250);
  for (const Size shape : {Size(37, 13), Size(8, 9), Size(130, 67)}) {
    for (int cn : {1, 3, 4}) {
      const Mat src = random_integers(shape.height, shape.width, OV_MAKETYPE(OV_8U, cn), 41);
      std::mt19937 rng(42);
      // positions within two pixels of an edge or a corner, on and off the 1/1024 grid
      std::uniform_real_distribution<float> near(-2.0f, 2.0f), along_x(-2.0f, shape.width + 1.0f),
          along_y(-2.0f, shape.height + 1.0f);
      Mat map(9, 70, OV_32FC2);
      for (int r = 0; r < map.rows; ++r) {
        float* p = reinterpret_cast<float*>(map.ptr(r));
        for (int c = 0; c < map.cols; ++c) {
          const int side = static_cast<int>(rng() % 4);
          float x = along_x(rng), y = along_y(rng);
          if (side == 0) x = near(rng);
          if (side == 1) x = shape.width - 1 + near(rng);
          if (side == 2) y = near(rng);
          if (side == 3) y = shape.height - 1 + near(rng);
          p[2 * c] = x;
          p[2 * c + 1] = y;
        }
      }
      const std::string what = std::to_string(shape.width) + "x" + std::to_string(shape.height) + " cn " +
                               std::to_string(cn);
      Mat got, want(map.rows, map.cols, src.type());
      ASSERT_TRUE(ovix::remap(src, got, map, Mat(), ovix::kInterLinear, ovix::kBorderConstant, value));
      for (int r = 0; r < map.rows; ++r) {
        const float* p = reinterpret_cast<const float*>(map.ptr(r));
        for (int c = 0; c < map.cols; ++c) edge_rule_pixel(src, p[2 * c], p[2 * c + 1], value, want.ptr(r) + c * cn);
      }
      EXPECT_TRUE(same(got, want)) << "remap " << what;
      // the maps from destination to source (a turn by 45 degrees, a shear and its inverse, a
      // scale of 1.4): determinants of powers of two, so that the matrices handed over and their
      // inverses are exact
      const double h = shape.width / 2.0, k = shape.height / 2.0;
      for (const auto& q : {std::vector<double>{0.5, -0.5, 0.5, 0.5}, {0.875, -0.25, 0.5, 1}, {1, 0.25, -0.5, 0.875},
                            {1, 1, -1, 1}}) {
        // about the centre, rounded to 1/64
        const double ox = std::round((h - q[0] * h - q[1] * k) * 64) / 64;
        const double oy = std::round((k - q[2] * h - q[3] * k) * 64) / 64;
        const double det = q[0] * q[3] - q[1] * q[2];
        const double i0 = q[3] / det, i1 = -q[1] / det, i2 = -q[2] / det, i3 = q[0] / det;
        const Mat m = mat64(2, 3, {i0, i1, -(i0 * ox + i1 * oy), i2, i3, -(i2 * ox + i3 * oy)});
        const Size size(shape.width + 5, shape.height + 3);
        Mat warped;
        ASSERT_TRUE(ovix::warp_affine(src, warped, m, size, ovix::kInterLinear, ovix::kBorderConstant, value));
        Mat rule(size.height, size.width, src.type());
        for (int y = 0; y < size.height; ++y) {
          for (int x = 0; x < size.width; ++x) {
            edge_rule_pixel(src, q[0] * x + q[1] * y + ox, q[2] * x + q[3] * y + oy, value, rule.ptr(y) + x * cn);
          }
        }
        EXPECT_TRUE(same(warped, rule)) << "warp " << what << " map " << q[0] << " " << q[1] << " " << q[2];
      }
    }
  }
}

TEST(FixedPointTaps, PositionsOnTheGridGiveTheFloatTapsExactly) {
  // shifts by quarters: every position a multiple of 1/1024, ties (x.5) rounded to even as in
  // the float taps; widths leave tails shorter than a vector
  const Mat src = random_integers(35, 53, OV_8UC1, 13);
  for (const double dx : {0.5, -0.25, 7.75}) {
    const Mat m = mat64(2, 3, {1, 0, dx, 0, 1, 0.5});
    Mat got, want;
    ASSERT_TRUE(ovix::warp_affine(src, got, m, Size(51, 33), ovix::kInterLinear, ovix::kBorderReflect101));
    ASSERT_TRUE(
        ovix::warp_affine(in_depth(src, OV_32F), want, m, Size(51, 33), ovix::kInterLinear, ovix::kBorderReflect101));
    EXPECT_TRUE(same(got, in_depth(want, OV_8U))) << dx;
  }
}

TEST(FixedPointTaps, FarAffineMapsReadTheBorder) {
  // positions (or steps) beyond the reach of the fixed-point steps take the general path
  const Mat src = random_integers(6, 9, OV_8UC1, 16);
  for (const double shift : {-3e6, 5e8}) {
    for (const double scale : {1.0, 1e-7}) {
      Mat dst;
      ASSERT_TRUE(ovix::warp_affine(src, dst, mat64(2, 3, {scale, 0, shift, 0, 1, 0.25}), Size(5, 4),
                                    ovix::kInterLinear, ovix::kBorderReplicate));
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
          // the inverse map sends column c to (c - shift) / scale and row r to r - 0.25
          const int edge = (c - shift) / scale < 0 ? 0 : 8;
          const double want = 0.25 * at(src, std::max(r - 1, 0), edge) + 0.75 * at(src, r, edge);
          EXPECT_NEAR(at(dst, r, c), want, 0.5) << shift << " " << scale << " " << r << " " << c;
        }
      }
    }
  }
}

TEST(FixedPointTaps, ResizeEightBitLinearMatchesTheFloatTaps) {
  struct Case {
    Size from, to;
  };
  const Case cases[] = {{{1, 1}, {5, 3}},     {{1, 9}, {4, 20}},    {{17, 1}, {40, 1}},   {{16, 24}, {64, 96}},
                        {{53, 37}, {31, 20}}, {{31, 20}, {45, 41}}, {{128, 96}, {33, 25}}};
  for (const Case& c : cases) {
    for (int cn : {1, 3}) {
      const Mat src = random_integers(c.from.height, c.from.width, OV_MAKETYPE(OV_8U, cn), 14);
      Mat got, want;
      ASSERT_TRUE(ovix::resize(src, got, c.to, 0, 0, ovix::kInterLinear));
      ASSERT_TRUE(ovix::resize(in_depth(src, OV_32F), want, c.to, 0, 0, ovix::kInterLinear));
      const auto [worst, equal] = difference(got, in_depth(want, OV_8U));
      EXPECT_LE(worst, 1) << c.from.width << "x" << c.from.height << " cn " << cn;
      EXPECT_GE(equal, 0.99) << c.from.width << "x" << c.from.height << " cn " << cn;
    }
  }
}

TEST(FixedPointTaps, EightBitWarpsOfViewsIntoViewsFollowTheFloatTaps) {
  // A source view with padded rows against its continuous copy, and a destination view inside a
  // larger image: identity, translation, rotation with parts beyond the image, scales up and
  // down; destinations wider than a tile and narrower than a vector; every border mode.
  const Mat parent = random_integers(90, 130, OV_8UC4, 21);
  const Mat maps[] = {mat64(2, 3, {1, 0, 0, 0, 1, 0}), mat64(2, 3, {1, 0, -3.4, 0, 1, 2.7}),
                      mat64(2, 3, {0.955, -0.296, 30, 0.296, 0.955, -20}), mat64(2, 3, {2.5, 0, -4, 0, 2.2, -3}),
                      mat64(2, 3, {0.4, 0.05, 1, -0.03, 0.45, 2})};
  const Size sizes[] = {{300, 150}, {7, 40}, {1, 3}};
  for (int cn : {1, 3, 4}) {
    Mat src4 = parent(ovix::Rect(3, 5, 111, 77)), src;
    // the view's rows are padded: its channels taken from the parent's bytes in place
    src = Mat(src4.rows, src4.cols, OV_MAKETYPE(OV_8U, cn), src4.data, src4.step.p[0]);
    const Mat copy = src.clone(), src32 = in_depth(copy, OV_32F), src64 = in_depth(copy, OV_64F);
    for (const Mat& m : maps) {
      for (const Size size : sizes) {
        for (int border : kBorders) {
          const auto b = static_cast<ovix::BorderTypes>(border);
          const Scalar value(9, 180, 44, 250);
          for (int inter : {ovix::kInterLinear, ovix::kInterNearest}) {
            const auto im = static_cast<ovix::InterMethod>(inter);
            Mat outer(size.height + 4, size.width + 6, src.type(), Scalar::all(66));
            const Mat before = outer.clone();
            Mat view = outer(ovix::Rect(2, 3, size.width, size.height));
            Mat fresh(size.height, size.width, src.type(), Scalar::all(66));
            Mat ref = in_depth(fresh, inter == ovix::kInterLinear ? OV_32F : OV_64F);
            ASSERT_TRUE(ovix::warp_affine(src, view, m, size, im, b, value));
            ASSERT_TRUE(ovix::warp_affine(copy, fresh, m, size, im, b, value));
            ASSERT_TRUE(ovix::warp_affine(inter == ovix::kInterLinear ? src32 : src64, ref, m, size, im, b, value));
            const std::string where = "cn " + std::to_string(cn) + " map " + std::to_string(&m - maps) + " size " +
                                      std::to_string(size.width) + " border " + std::to_string(border) + " inter " +
                                      std::to_string(inter);
            ASSERT_EQ(view.data, outer.data + 3 * outer.step.p[0] + 2 * src.elem_size()) << where;
            EXPECT_TRUE(same(view, fresh)) << where;
            // nothing written around the view
            Mat around = outer.clone();
            Mat(size.height, size.width, src.type(), Scalar::all(66)).copy_to(around(ovix::Rect(2, 3, size.width, size.height)));
            EXPECT_TRUE(same(around, before)) << where;
            // (transparent pixels a rounding away from the edge may keep or take a value)
            if (border != ovix::kBorderTransparent) {
              const double worst = difference(fresh, in_depth(ref, OV_8U)).first;
              EXPECT_LE(worst, inter == ovix::kInterLinear ? 1 : 0) << where;
            }
          }
        }
      }
    }
  }
}

// The one-channel 8-bit warp of gray (whose rows run in blocks of rows where the map allows)
// against the first channel of the same warps of wide3 and wide4 (which run a row at a time,
// gray in their first channel), for every border mode and both taps, written into a view inside
// a larger image whose other pixels stay.
void expect_first_channel_of_wider(const Mat& gray, const Mat& wide3, const Mat& wide4, const Mat& m, Size size,
                                   const std::string& what) {
  for (int border : kBorders) {
    for (int inter : {ovix::kInterLinear, ovix::kInterNearest}) {
      const auto b = static_cast<ovix::BorderTypes>(border);
      const auto im = static_cast<ovix::InterMethod>(inter);
      const Scalar value(201, 17, 99, 250);
      Mat outer(size.height + 5, size.width + 3, OV_8UC1, Scalar::all(66));
      Mat view = outer(ovix::Rect(1, 2, size.width, size.height));
      Mat three(size.height, size.width, OV_8UC3, Scalar::all(66)), four(size.height, size.width, OV_8UC4,
                                                                          Scalar::all(66));
      ASSERT_TRUE(ovix::warp_affine(gray, view, m, size, im, b, value));
      ASSERT_TRUE(ovix::warp_affine(wide3, three, m, size, im, b, value));
      ASSERT_TRUE(ovix::warp_affine(wide4, four, m, size, im, b, value));
      const std::string where = what + " size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                " border " + std::to_string(border) + " inter " + std::to_string(inter);
      ASSERT_EQ(view.data, outer.data + 2 * outer.step.p[0] + 1) << where;
      int wrong3 = 0, wrong4 = 0, around = 0;
      for (int r = 0; r < outer.rows; ++r) {
        for (int x = 0; x < outer.cols; ++x) {
          const int vr = r - 2, vx = x - 1;
          const uint8_t got = outer.ptr(r)[x];
          if (vr < 0 || vx < 0 || vr >= size.height || vx >= size.width) {
            around += got != 66;
            continue;
          }
          wrong3 += got != three.ptr(vr)[3 * vx];
          wrong4 += got != four.ptr(vr)[4 * vx];
        }
      }
      EXPECT_EQ(wrong3, 0) << where;
      EXPECT_EQ(wrong4, 0) << where;
      EXPECT_EQ(around, 0) << where;
    }
  }
}

// A one-channel view with padded rows of a rows x cols image and three- and four-channel images
// (the latter a view) holding it in their first channel.
struct WiderImages {
  Mat parent, gray, wide3, parent4, wide4;
  WiderImages(int rows, int cols, unsigned seed)
      : parent(random_integers(rows + 10, cols + 12, OV_8UC1, seed)),
        gray(parent(ovix::Rect(5, 4, cols, rows))),
        wide3(random_integers(rows, cols, OV_8UC3, seed + 2)),
        parent4(random_integers(rows + 7, cols + 5, OV_8UC4, seed + 1)),
        wide4(parent4(ovix::Rect(2, 3, cols, rows))) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) wide3.ptr(r)[3 * c] = wide4.ptr(r)[4 * c] = gray.ptr(r)[c];
    }
  }
};

// One-channel 8-bit warps against the first channel of wider ones: no turn, rotations by small,
// moderate, diagonal, steep, right and negative angles and half way round and beyond, scales from
// 0.5 to 2, every border mode, a source view with padded rows and a destination view inside a
// larger image, sizes that are not multiples of eight or of four rows.
TEST(FixedPointTaps, OneChannelWarpsEqualTheFirstChannelOfWider) {
  const WiderImages images(73, 85, 31);
  const double angles[] = {0.3, -0.3, 0.03, 0.7853981634, 1.3, 3.1415926536 - 0.3, 0, 1.5707963268, 3.1415926536,
                           -2.2};
  const double scales[] = {0.5, 0.6, 1, 1.5, 2};
  const Size sizes[] = {{75, 71}, {9, 6}, {130, 64}};
  for (const double angle : angles) {
    for (const double scale : scales) {
      const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
      // about the source's centre, turned and scaled, pushed off it a little
      const Mat m = mat64(2, 3, {c, -s, 30 + 3 * scale, s, c, 25 - 2 * scale});
      for (const Size size : sizes) {
        expect_first_channel_of_wider(images.gray, images.wide3, images.wide4, m, size,
                                      "angle " + std::to_string(angle) + " scale " + std::to_string(scale));
      }
    }
  }
}

// One-channel sources whose step is a multiple of 2 KiB (their rows share the L1 sets, and steep
// enough rotations read a copy of each tile's pixels) against their continuous copies: the same
// bytes for rotations that take the copies and shallower ones that do not, scales down and up,
// every border mode, nearest and linear taps, destinations that span several tiles of the copies
// (and end inside one), parts of rows inside the image that start and end inside a tile; views
// that start at several places in a cache line, down to the parent's last row (whose bytes end
// the buffer), whose copies take whole lines but never read outside the view.
TEST(FixedPointTaps, WarpsOfSourcesWithAliasingStepsEqualThoseOfContinuousCopies) {
  const Mat wide = random_integers(420, 4096, OV_8UC1, 41);
  const Mat narrow = random_integers(300, 2048, OV_8UC1, 42);
  const Mat sources[] = {wide(ovix::Rect(7, 3, 1100, 417)), narrow(ovix::Rect(0, 0, 2048, 300)),
                         wide(ovix::Rect(61, 0, 1000, 420)), wide(ovix::Rect(2990, 1, 1106, 419))};
  const double angles[] = {0.3, -0.45, 1.2, 2.6, 0.1};
  const double scales[] = {0.8, 1.3};
  for (const Mat& src : sources) {
    ASSERT_EQ(src.step.p[0] % 2048, 0u);
    const Mat copy = src.clone();
    ASSERT_EQ(copy.step.p[0], static_cast<size_t>(src.cols));
    const Size size(src.cols == 2048 ? 1500 : 1090, 290);
    for (const double angle : angles) {
      for (const double scale : scales) {
        const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
        // the destination's centre on the source's, pushed off it a little
        const double cx = size.width / 2.0, cy = size.height / 2.0;
        const Mat m = mat64(2, 3, {c, -s, src.cols / 2.0 - (c * cx - s * cy) + 3.3, s, c,
                                   src.rows / 2.0 - (s * cx + c * cy) - 5.6});
        for (int border : kBorders) {
          for (int inter : {ovix::kInterLinear, ovix::kInterNearest}) {
            const auto b = static_cast<ovix::BorderTypes>(border);
            const auto im = static_cast<ovix::InterMethod>(inter);
            const Scalar value(201, 0, 0, 0);
            Mat got(size.height, size.width, OV_8UC1, Scalar::all(66)), want = got.clone();
            ASSERT_TRUE(ovix::warp_affine(src, got, m, size, im, b, value));
            ASSERT_TRUE(ovix::warp_affine(copy, want, m, size, im, b, value));
            EXPECT_TRUE(same(got, want)) << "step " << src.step.p[0] << " angle " << angle << " scale " << scale
                                         << " border " << border << " inter " << inter;
          }
        }
      }
    }
  }
}

// One-channel 8-bit affine warps write the same bytes on every kernel tier (the block kernels of
// four rows, the windows of a row, the gathers and the portable loops): turns all the way round,
// scales from 0.5 to 2, every border mode, nearest and linear taps, on one thread and on four.
TEST(FixedPointTaps, OneChannelAffineWarpsAreTheSameOnEveryKernelTier) {
  const Mat src = random_integers(157, 211, OV_8UC1, 43);
  const double angles[] = {0, 0.17, 0.7853981634, 1.5707963268, 2.4, 3.1415926536, 4.1, 5.5, 6.1};
  const double scales[] = {0.5, 0.9, 1.1, 1.7, 2};
  const int saved = ovix::get_num_threads();
  for (const double angle : angles) {
    for (const double scale : scales) {
      const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
      // the destination's centre on the source's, pushed off it a little
      const Mat m = mat64(2, 3, {c, -s, 105.5 - (c * 90 - s * 70) + 0.3, s, c, 78 - (s * 90 + c * 70) - 0.6});
      for (int border : kBorders) {
        for (int inter : {ovix::kInterLinear, ovix::kInterNearest}) {
          for (int threads : {1, 4}) {
            ovix::set_num_threads(threads);
            Mat want;
            ovix::test::for_each_kernel_tier([&](int tier) {
              Mat got(140, 181, OV_8UC1, Scalar::all(66));
              ASSERT_TRUE(ovix::warp_affine(src, got, m, got.size(), static_cast<ovix::InterMethod>(inter),
                                            static_cast<ovix::BorderTypes>(border), Scalar(201)));
              if (want.empty()) {
                want = got;
              } else {
                EXPECT_TRUE(same(got, want)) << "tier " << ovix::test::tier_name(tier) << " angle " << angle
                                             << " scale " << scale << " border " << border << " inter " << inter
                                             << " threads " << threads;
              }
            });
          }
        }
      }
    }
  }
  ovix::set_num_threads(saved);
}

// Destination rows that cross many source rows (turns near a right angle) run in tiles of rows
// and columns: the tiles' seams fall inside the source.
TEST(FixedPointTaps, OneChannelWarpsInTilesEqualTheFirstChannelOfWider) {
  const WiderImages images(700, 221, 41);
  for (const double angle : {1.5707963268, -1.5707963268, 1.45, 2.0}) {
    for (const double scale : {0.8, 1.0}) {
      const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
      // the source's centre to the destination's
      const Mat m = mat64(2, 3, {c, -s, 321 - (c * 110 - s * 350), s, c, 99 - (s * 110 + c * 350)});
      expect_first_channel_of_wider(images.gray, images.wide3, images.wide4, m, Size(643, 203),
                                    "angle " + std::to_string(angle) + " scale " + std::to_string(scale));
    }
  }
}

// The fixed-point rule of 8-bit linear resizing, written out: per axis the two taps around
// (d + 0.5) * from / to - 0.5 (the edge replicated) and the second tap's weight in 1/32768; rows
// resampled to 8 fraction bits (rounded half up), then blended and rounded half to even.
Mat resize_rule(const Mat& src, Size to) {
  const int cn = src.channels();
  struct Axis {
    std::vector<int> i0, i1, w1;
  };
  const auto axis = [](int from, int n) {
    Axis a;
    for (int d = 0; d < n; ++d) {
      const double c = (d + 0.5) * from / n - 0.5, f = std::floor(c);
      const int i = static_cast<int>(f);
      a.i0.push_back(std::min(std::max(i, 0), from - 1));
      a.i1.push_back(std::min(std::max(i + 1, 0), from - 1));
      a.w1.push_back(static_cast<int>(std::lround((c - f) * 32768)));
    }
    return a;
  };
  const Axis ax = axis(src.cols, to.width), ay = axis(src.rows, to.height);
  Mat out(to.height, to.width, src.type());
  const auto row = [&](int sy, int x, int c) {
    const uint8_t* p = src.ptr(sy);
    const int a = p[ax.i0[x] * cn + c], b = p[ax.i1[x] * cn + c];
    return (a * 32768 + (b - a) * ax.w1[x] + 64) >> 7;
  };
  for (int y = 0; y < to.height; ++y) {
    for (int x = 0; x < to.width; ++x) {
      for (int c = 0; c < cn; ++c) {
        const long long s = static_cast<long long>(row(ay.i0[y], x, c)) * (32768 - ay.w1[y]) +
                            static_cast<long long>(row(ay.i1[y], x, c)) * ay.w1[y];
        const long long q = s >> 23, r = s & ((1 << 23) - 1);
        out.ptr(y)[x * cn + c] = static_cast<uint8_t>(q + (r > (1 << 22) || (r == (1 << 22) && (q & 1))));
      }
    }
  }
  return out;
}

TEST(FixedPointTaps, ResizeEightBitLinearFollowsItsFixedPointRule) {
  // enlargements (whose rows are read in windows), reductions and mixed factors, widths below
  // one block of eight and with tails, every channel count, views with padded rows
  Mat parent = random_integers(60, 170, OV_8UC4, 22);
  const Size shapes[][2] = {{{16, 9}, {64, 36}},  {{37, 11}, {150, 50}}, {{5, 3}, {7, 9}},    {{2, 2}, {33, 17}},
                            {{40, 30}, {41, 31}}, {{41, 23}, {17, 70}},  {{150, 50}, {37, 12}}, {{1, 1}, {9, 4}}};
  for (const auto& shape : shapes) {
    for (int cn : {1, 2, 3, 4}) {
      const Size from = shape[0], to = shape[1];
      const Mat view = Mat(from.height, from.width, OV_MAKETYPE(OV_8U, cn), parent.ptr(3) + 5, parent.step.p[0]);
      Mat got;
      ASSERT_TRUE(ovix::resize(view, got, to, 0, 0, ovix::kInterLinear));
      EXPECT_TRUE(same(got, resize_rule(view, to))) << from.width << "x" << from.height << " to " << to.width << "x"
                                                     << to.height << " cn " << cn;
    }
  }
}

TEST(NearestTaps, CopyTheElementsOfEveryDepth) {
  const Mat m = mat64(2, 3, {0.8, 0.35, -2.2, -0.3, 1.15, 1.4});
  for (int depth : {OV_8U, OV_8S, OV_16U, OV_16S, OV_32S, OV_16F, OV_32F}) {
    for (int cn : {1, 3}) {
      const Mat src = random_integers(19, 1 + 2 * cn, OV_MAKETYPE(depth, cn), 15);
      const Mat src64 = in_depth(src, OV_64F);
      for (int border : kBorders) {
        const auto b = static_cast<ovix::BorderTypes>(border);
        Mat got = Mat(23, 13, src.type(), Scalar::all(5)), want = in_depth(got, OV_64F);
        ASSERT_TRUE(ovix::warp_affine(src, got, m, Size(13, 23), ovix::kInterNearest, b, Scalar(7, 8, 9)));
        ASSERT_TRUE(ovix::warp_affine(src64, want, m, Size(13, 23), ovix::kInterNearest, b, Scalar(7, 8, 9)));
        EXPECT_TRUE(same(got, in_depth(want, depth))) << depth << " " << cn << " " << border;
      }
      Mat got, want;
      ASSERT_TRUE(ovix::resize(src, got, Size(7, 41), 0, 0, ovix::kInterNearest));
      ASSERT_TRUE(ovix::resize(src64, want, Size(7, 41), 0, 0, ovix::kInterNearest));
      EXPECT_TRUE(same(got, in_depth(want, depth))) << depth << " " << cn;
    }
  }
}

TEST(Resize, RoundsHalfToEvenAndWorksInPlace) {
  Mat src(1, 4, OV_8UC1);
  const uint8_t v[4] = {1, 2, 2, 3};  // means 1.5 and 2.5
  std::memcpy(src.data, v, 4);
  Mat dst;
  ASSERT_TRUE(ovix::resize(src, dst, Size(2, 1), 0, 0, ovix::kInterArea));
  EXPECT_EQ(at(dst, 0, 0), 2);
  EXPECT_EQ(at(dst, 0, 1), 2);
  Mat img = random_integers(10, 12, OV_16UC1, 5), copy = img.clone(), want;
  ovix::resize(copy, want, Size(), 0.5, 0.5, ovix::kInterArea);
  ASSERT_TRUE(ovix::resize(img, img, Size(), 0.5, 0.5, ovix::kInterArea));
  EXPECT_TRUE(same(img, want));
  EXPECT_THROW(ovix::resize(copy, dst, Size(-1, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::resize(copy, dst, Size(), 0.5, 0.0), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::resize(copy, dst, Size(4, 4), 0, 0, static_cast<ovix::InterMethod>(42)),
               ovix::exceptions::ArgumentsError);
}

TEST(CopyMakeBorder, SourceInTheMiddleOfDstBuildsOnlyTheBorder) {
  Mat dst = random_integers(10, 12, OV_8UC1, 6);
  const Mat before = dst.clone();
  const Mat middle = dst(ovix::Rect(3, 2, 6, 5));
  ovix::copy_make_border(middle, dst, 2, 3, 3, 3, ovix::kBorderReplicate);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 12; ++c) {
      const int sr = std::min(std::max(r, 2), 6), sc = std::min(std::max(c, 3), 8);
      EXPECT_EQ(at(dst, r, c), at(before, sr, sc)) << r << " " << c;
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
    const ovix::Point3d p{u(rng), u(rng), u(rng)};  // braces draw in order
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
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(at(m, r, c), a[r][c], 1e-9);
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
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(at(m2, r, c), a[r][c], 1e-9);

  // points in one plane determine no 3-D transform
  std::vector<ovix::Point3d> flat = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 3, 1}};
  Mat untouched;
  EXPECT_FALSE(ovix::get_affine_mat_3d(flat, flat, untouched));
  EXPECT_TRUE(untouched.empty());
  EXPECT_FALSE(ovix::get_affine_mat_3d(src, dst, untouched, 0.0, mask, 10));
}

}  // namespace
