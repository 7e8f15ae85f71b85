/*
 * Checks the image filters against sums computed directly in double, and the engine's faster
 * routes against its portable ones. The function reference produces the wanted values for a
 * kernel, anchor and border; expect_matches compares them with a tolerance, while expect_exact
 * demands the correctly rounded result and so suits kernels whose sums a double holds exactly.
 * Later tests compare bytes instead: hand-written against portable loops, narrow views against
 * whole rows, and one thread against several. Tests that set the thread count set it to -1
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "core/detail/depth.h"
#include "engine/gradient/gradient.h"
#include "engine/filter/linear.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::Point;
using ovix::Size;
using ovix::detail::visit_depth;
using ovix::test::at;
using ovix::test::holds_negatives;
using ovix::test::random_integers;

namespace {

// Fills a double matrix row by row, so v must hold at least rows * cols values with the columns
// running fastest.
Mat kernel_of(int rows, int cols, const std::vector<double>& v) {
  Mat k(rows, cols, OV_64FC1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      reinterpret_cast<double*>(k.data + static_cast<size_t>(r) * k.step.p[0])[c] = v[static_cast<size_t>(r * cols + c)];
    }
  }
  return k;
}

// Correlation computed pixel by pixel in double, as the filters document it.
std::vector<double> reference(const Mat& src, const std::vector<double>& k, int kr, int kc, Point a, double delta,
                              ovix::BorderTypes border) {
  const int cn = src.channels();
  // The result is packed without row gaps and with interleaved channels: element (y * cols + x) *
  // cn + c. The comparison helpers index it the same way.
  std::vector<double> out(static_cast<size_t>(src.rows * src.cols * cn));
  for (int y = 0; y < src.rows; ++y) {
    for (int x = 0; x < src.cols; ++x) {
      for (int c = 0; c < cn; ++c) {
        // The offset is added once per element, also where the whole window falls outside the
        // image.
        double s = delta;
        for (int i = 0; i < kr; ++i) {
          for (int j = 0; j < kc; ++j) {
            // Kernel row i lies over image row y + i - a.y, so the kernel is not flipped. With
            // anchor 1 and x = 0, kernel column 0 asks for column -1, which kBorderReflect101
            // turns into 1.
            const int sy = ovix::border_interpolate(y + i - a.y, src.rows, border);
            const int sx = ovix::border_interpolate(x + j - a.x, src.cols, border);
            // A negative index marks a pixel outside the image under a constant border. It counts
            // as zero, so its term is dropped.
            if (sy < 0 || sx < 0) continue;
            s += k[static_cast<size_t>(i * kc + j)] * at(src, sy, sx * cn + c);
          }
        }
        out[static_cast<size_t>((y * src.cols + x) * cn + c)] = s;
      }
    }
  }
  return out;
}

// Float sums may round an integer result that lies within float error of .5 the other way.
void expect_matches(const Mat& dst, const std::vector<double>& want, const std::string& what) {
  const int cn = dst.channels();
  const bool is_int = dst.depth() <= OV_32S;
  for (int y = 0; y < dst.rows; ++y) {
    for (int i = 0; i < dst.cols * cn; ++i) {
      const double w = want[static_cast<size_t>(y * dst.cols * cn + i)];
      double expected = w;
      if (is_int) {
        visit_depth(dst.depth(), [&](auto tag) {
          using T = typename decltype(tag)::type;
          // Wanted values are saturated as the filter's are, so 300 on an 8-bit output is compared
          // as 255.
          expected = ovix::detail::to_double(ovix::detail::saturate_cast<T>(w));
        });
      }
      // Integer results may differ by one level. The floating-point limit grows with the value: at
      // 1000 it is 1e-4 * 1001, about 0.1.
      const double tol = is_int ? 1.0 : 1e-4 * (1 + std::abs(w));
      // A failed assertion leaves only this helper; the calling test goes on with its next case.
      ASSERT_NEAR(at(dst, y, i), expected, tol) << what << " at " << y << "," << i;
    }
  }
}

TEST(Filter, BorderInterpolate) {
  struct Case {
    int p, len;
    ovix::BorderTypes border;
    int want;
  };
  // kBorderReflect repeats the edge pixel, so on length 8 -1 gives 0 and 10 gives 5.
  // kBorderReflect101 does not, and its pattern repeats every 14: -9 gives 5 and 20 gives 6. The
  // two ends of the int range check that the folding does not overflow: 2147483647 modulo 10 is 7.
  const Case cases[] = {
      {-5, 10, ovix::kBorderConstant, -1},     {3, 10, ovix::kBorderConstant, 3},
      {-1, 8, ovix::kBorderReplicate, 0},      {9, 8, ovix::kBorderReplicate, 7},
      {-1, 8, ovix::kBorderReflect, 0},        {-3, 8, ovix::kBorderReflect, 2},
      {8, 8, ovix::kBorderReflect, 7},         {10, 8, ovix::kBorderReflect, 5},
      {-1, 8, ovix::kBorderReflect101, 1},     {8, 8, ovix::kBorderReflect101, 6},
      {-9, 8, ovix::kBorderReflect101, 5},     {20, 8, ovix::kBorderReflect101, 6},
      {-1, 8, ovix::kBorderWrap, 7},           {17, 8, ovix::kBorderWrap, 1},
      {5, 1, ovix::kBorderReflect101, 0},      {-7, 1, ovix::kBorderReflect, 0},
      {2147483647, 10, ovix::kBorderWrap, 7},  {-2147483647 - 1, 10, ovix::kBorderReflect101, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ovix::border_interpolate(c.p, c.len, c.border), c.want) << c.p << " " << c.len << " " << c.border;
  }
  // This mode gives no source pixel for a position outside the image, so the lookup is refused.
  EXPECT_THROW(ovix::border_interpolate(-1, 8, ovix::kBorderTransparent), ovix::exceptions::ArgumentsError);
}

TEST(Filter, Filter2dAgainstDirectSums) {
  const ovix::BorderTypes borders[] = {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                       ovix::kBorderWrap, ovix::kBorderReflect101};
  // The coefficients have no symmetry, so a flipped or transposed kernel or a misplaced anchor
  // changes the sums.
  const std::vector<double> k = {0.5, -1, 2, 0.25, 1, -0.75, 3, 0, -2, 1.5, 0.125, -0.5, 1, 2, -1};
  for (int type : {OV_8UC1, OV_8UC3, OV_16SC1, OV_32FC4, OV_64FC1}) {
    const Mat big = random_integers(14, 17, type, static_cast<unsigned>(type), 256, holds_negatives(type) ? -128 : 0);
    const Mat src = big(ovix::Range(2, 13), ovix::Range(1, 16));  // a region: its surroundings are not read
    for (ovix::BorderTypes border : borders) {
      for (Point anchor : {Point(-1, -1), Point(0, 2)}) {
        Mat dst;
        ovix::filter2d(src, dst, -1, kernel_of(3, 5, k), anchor, 1.5, border);
        // An anchor of -1 means the middle of the window: column 2 and row 1 for a kernel 5 wide
        // and 3 high. The reference takes only resolved anchors.
        const Point a = anchor.x < 0 ? Point(2, 1) : anchor;
        expect_matches(dst, reference(src, k, 3, 5, a, 1.5, border),
                       "type " + std::to_string(type) + " border " + std::to_string(border));
      }
    }
  }
}

TEST(Filter, SeparableEqualsItsOuterProduct) {
  const std::vector<double> kx = {1, -2, 0.5}, ky = {0.25, 1, 0.5, -1, 2};
  std::vector<double> k;
  // The vertical taps form the outer loop, which gives the 5 x 3 product in the row order that
  // kernel_of and reference expect.
  for (double a : ky) {
    for (double b : kx) k.push_back(a * b);
  }
  const Mat src = random_integers(23, 19, OV_16UC2, 3);
  Mat sep, full;
  // The anchor has x = 1 and y = 3, below the middle of the five rows, so swapped or centred
  // anchors are noticed.
  ovix::separable_filter2d(src, sep, OV_32F, kernel_of(1, 3, kx), kernel_of(5, 1, ky), Point(1, 3), -4,
                           ovix::kBorderReflect);
  ovix::filter2d(src, full, OV_32F, kernel_of(5, 3, k), Point(1, 3), -4, ovix::kBorderReflect);
  expect_matches(sep, reference(src, k, 5, 3, Point(1, 3), -4, ovix::kBorderReflect), "separable");
  expect_matches(full, reference(src, k, 5, 3, Point(1, 3), -4, ovix::kBorderReflect), "full");
}

TEST(Filter, Kernels) {
  const Mat g = ovix::get_gaussian_kernel(5, 0, OV_64F);
  // A sigma of 0 is derived from the size; for 5 this gives 0.3 * 1 + 0.8 = 1.1.
  const double sigma = 0.3 * ((5 - 1) * 0.5 - 1) + 0.8;
  double sum = 0;
  for (int i = 0; i < 5; ++i) sum += std::exp(-(i - 2.0) * (i - 2.0) / (2 * sigma * sigma));
  for (int i = 0; i < 5; ++i) {
    // Dividing by the sum makes the coefficients add up to one.
    EXPECT_NEAR(at(g, i, 0), std::exp(-(i - 2.0) * (i - 2.0) / (2 * sigma * sigma)) / sum, 1e-15);
  }
  Mat kx, ky;
  ovix::get_derivatives_kernels(kx, ky, 1, 0, 3, false, OV_32F);
  // For a derivative in x the horizontal kernel takes the difference and the vertical one smooths.
  EXPECT_EQ((std::vector<double>{at(kx, 0, 0), at(kx, 1, 0), at(kx, 2, 0)}), (std::vector<double>{-1, 0, 1}));
  EXPECT_EQ((std::vector<double>{at(ky, 0, 0), at(ky, 1, 0), at(ky, 2, 0)}), (std::vector<double>{1, 2, 1}));
  ovix::get_derivatives_kernels(kx, ky, 2, 1, 5, true, OV_64F);
  double sx = 0, sy = 0;
  // The vertical kernel is weighted by its distance from the centre: -1 -2 0 2 1 gives 2 + 2 + 0 +
  // 2 + 2 = 8, which normalising by 1/8 brings to 1.
  for (int i = 0; i < 5; ++i) sx += std::abs(at(kx, i, 0)), sy += at(ky, i, 0) * (i - 2);
  EXPECT_DOUBLE_EQ(sx, 1.0);  // (1 0 -2 0 1) / 2^(5-1-2)
  EXPECT_DOUBLE_EQ(sy, 1.0);              // a normalised first difference has unit slope
  ovix::get_derivatives_kernels(kx, ky, 0, 1, ovix::kFilterscharr, false, OV_32F);
  // With the derivative in y the roles change: kx is 3 10 3 and ky is -1 0 1.
  EXPECT_EQ(at(kx, 1, 0), 10);
  EXPECT_EQ(at(ky, 2, 0), 1);
  EXPECT_THROW(ovix::get_derivatives_kernels(kx, ky, 3, 0, 3, false, OV_32F), ovix::exceptions::ArgumentsError);
  // Orders are checked one by one, never added first (their sum may not fit an int).
  const Mat src(4, 4, OV_8UC1, ovix::Scalar(1, 0, 0, 0));
  Mat d;
  // 1 + INT32_MAX does not fit an int, and -1 and 1 add up to a harmless-looking 0, so a test of
  // the sum alone would not do. Two zero orders ask for no derivative and are refused as well.
  const int orders[][2] = {{1, INT32_MAX}, {INT32_MAX, 1}, {INT32_MAX, INT32_MAX}, {-1, 1}, {0, 0}};
  for (const auto& o : orders) {
    EXPECT_THROW(ovix::sobel(src, d, OV_32F, o[0], o[1], 3), ovix::exceptions::ArgumentsError) << o[0] << " " << o[1];
    EXPECT_THROW(ovix::scharr(src, d, OV_32F, o[0], o[1]), ovix::exceptions::ArgumentsError) << o[0] << " " << o[1];
    EXPECT_THROW(ovix::get_derivatives_kernels(kx, ky, o[0], o[1], ovix::kFilterscharr, false, OV_32F),
                 ovix::exceptions::ArgumentsError);
  }
  // An even size has no middle tap and is refused.
  EXPECT_THROW(ovix::get_gaussian_kernel(4, 1, OV_64F), ovix::exceptions::ArgumentsError);
}

TEST(Filter, DerivativesUseTheirDocumentedKernels) {
  const Mat src = random_integers(12, 15, OV_8UC1, 9);
  Mat d;
  // The scale of 2 is already multiplied into the reference kernel, which is why it holds 2 and 4
  // where the plain one has 1 and 2; the offset of 1 is passed separately.
  ovix::sobel(src, d, OV_16S, 1, 0, 3, 2, 1, ovix::kBorderReplicate);
  expect_matches(d, reference(src, {-2, 0, 2, -4, 0, 4, -2, 0, 2}, 3, 3, Point(1, 1), 1, ovix::kBorderReplicate),
                 "sobel dx");
  ovix::sobel(src, d, OV_32F, 0, 1, 3, 1, 0, ovix::kBorderDefault);
  expect_matches(d, reference(src, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 3, 3, Point(1, 1), 0, ovix::kBorderDefault),
                 "sobel dy");
  ovix::scharr(src, d, OV_32F, 1, 0, 1, 0, ovix::kBorderReflect);
  expect_matches(d, reference(src, {-3, 0, 3, -10, 0, 10, -3, 0, 3}, 3, 3, Point(1, 1), 0, ovix::kBorderReflect),
                 "scharr");
  // A size of 1 selects the 3 x 3 kernel made of the centre and its four direct neighbours.
  ovix::laplacian(src, d, OV_16S, 1, 1, 0, ovix::kBorderDefault);
  expect_matches(d, reference(src, {0, 1, 0, 1, -4, 1, 0, 1, 0}, 3, 3, Point(1, 1), 0, ovix::kBorderDefault),
                 "laplacian");
  // ksize 5: the sum of the two 5 x 5 second-derivative kernels
  std::vector<double> k5(25, 0.0);
  const double smooth[5] = {1, 4, 6, 4, 1}, second[5] = {1, 0, -2, 0, 1};
  for (int i = 0; i < 5; ++i) {
    // Each entry adds the second derivative in x to the one in y: the centre is 6 * -2 + -2 * 6 =
    // -24 and a corner is 1 + 1 = 2.
    for (int j = 0; j < 5; ++j) k5[static_cast<size_t>(i * 5 + j)] = smooth[i] * second[j] + second[i] * smooth[j];
  }
  ovix::laplacian(src, d, OV_32F, 5, 0.5, 3, ovix::kBorderReflect);
  // The scale applies to the kernel only; the offset of 3 goes to the reference unscaled.
  for (double& v : k5) v *= 0.5;
  expect_matches(d, reference(src, k5, 5, 5, Point(2, 2), 3, ovix::kBorderReflect), "laplacian 5");
}

TEST(Filter, SmoothingFilters) {
  const Mat src = random_integers(21, 18, OV_8UC3, 5);
  Mat d;
  // Size gives width before height, so the reference receives 5 rows and 3 columns. Without
  // normalising, each of the 15 coefficients is 1.
  ovix::box_filter(src, d, OV_32S, Size(3, 5), Point(-1, -1), false, ovix::kBorderConstant);
  expect_matches(d, reference(src, std::vector<double>(15, 1.0), 5, 3, Point(1, 2), 0, ovix::kBorderConstant),
                 "box");
  // With the anchor at (0, 0) the window reaches to the right and down from its pixel.
  ovix::sqr_box_filter(src, d, OV_64F, Size(3, 3), Point(0, 0), true, ovix::kBorderReplicate);
  {
    Mat sq(src.rows, src.cols, OV_64FC3);
    for (int y = 0; y < src.rows; ++y) {
      for (int i = 0; i < src.cols * 3; ++i) {
        // Squaring in double first turns the mean of squares into an ordinary box mean that
        // reference can compute.
        reinterpret_cast<double*>(sq.data + static_cast<size_t>(y) * sq.step.p[0])[i] = at(src, y, i) * at(src, y, i);
      }
    }
    expect_matches(d, reference(sq, std::vector<double>(9, 1.0 / 9), 3, 3, Point(0, 0), 0, ovix::kBorderReplicate),
                   "sqr box");
  }
  const Mat gk = ovix::get_gaussian_kernel(5, 1.2, OV_64F), gky = ovix::get_gaussian_kernel(3, 0.7, OV_64F);
  std::vector<double> k;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 5; ++j) k.push_back(at(gky, i, 0) * at(gk, j, 0));
  }
  ovix::gaussian_blur(src, d, Size(5, 3), 1.2, 0.7, ovix::kBorderReflect101);
  expect_matches(d, reference(src, k, 3, 5, Point(2, 1), 0, ovix::kBorderReflect101), "gaussian");
  // In place gives what a separate output gives.
  Mat in_place = src.clone();
  // The filter must not read a row it has already overwritten; the output is compared byte for
  // byte with the separate one in d.
  ovix::gaussian_blur(in_place, in_place, Size(5, 3), 1.2, 0.7, ovix::kBorderReflect101);
  EXPECT_EQ(0, std::memcmp(in_place.data, d.data, d.total() * d.elem_size()));
  // Refused in turn: an even size, the wrapping border, an anchor at column 3 of a window with
  // columns 0 to 2, and an empty image.
  EXPECT_THROW(ovix::gaussian_blur(src, d, Size(4, 3), 1, 1), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::gaussian_blur(src, d, Size(3, 3), 1, 1, ovix::kBorderWrap), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::box_filter(src, d, -1, Size(3, 3), Point(3, 0)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::box_filter(Mat(), d, -1, Size(3, 3)), ovix::exceptions::ArgumentsError);
}

// Means of integer images are their exact window sums times 1 / area, rounded to nearest with
// ties to even and saturated; narrow and wide windows, signed and 16-bit data, sums of squares.
TEST(Filter, BoxMeansOfIntegerImagesRoundTheExactSums) {
  struct Case {
    int type, ddepth;
    Size k;
    bool squares;
    ovix::BorderTypes border;
  };
  const Case cases[] = {
      {OV_8UC1, -1, Size(5, 5), false, ovix::kBorderReflect101}, {OV_8UC1, -1, Size(2, 2), false, ovix::kBorderConstant},
      {OV_8SC2, -1, Size(11, 3), false, ovix::kBorderReplicate}, {OV_16UC1, -1, Size(3, 9), false, ovix::kBorderReflect},
      {OV_16SC1, -1, Size(13, 13), false, ovix::kBorderConstant}, {OV_8UC1, OV_16U, Size(4, 4), true, ovix::kBorderReflect101},
      {OV_8UC3, OV_32F, Size(6, 2), true, ovix::kBorderReplicate},
  };
  for (const Case& c : cases) {
    const Mat src = random_integers(37, 29, c.type, 3, 256, holds_negatives(c.type) ? -128 : 0);
    Mat d;
    if (c.squares) {
      ovix::sqr_box_filter(src, d, c.ddepth, c.k, Point(-1, -1), true, c.border);
    } else {
      ovix::box_filter(src, d, c.ddepth, c.k, Point(-1, -1), true, c.border);
    }
    Mat values(src.rows, src.cols, OV_MAKETYPE(OV_64F, src.channels()));
    for (int y = 0; y < src.rows; ++y) {
      for (int i = 0; i < src.cols * src.channels(); ++i) {
        const double v = at(src, y, i);
        reinterpret_cast<double*>(values.data + static_cast<size_t>(y) * values.step.p[0])[i] = c.squares ? v * v : v;
      }
    }
    // Summing with coefficients of one keeps the sums whole and exact in double. Coefficients of 1
    // / area would add a rounding error per term and could push a tie to the wrong side.
    const std::vector<double> sums =
        reference(values, std::vector<double>(static_cast<size_t>(c.k.area()), 1.0), c.k.height, c.k.width,
                  Point(c.k.width / 2, c.k.height / 2), 0, c.border);
    // Multiplying by the reciprocal can differ in the last bit from dividing by the area, so the
    // reference follows the documented form.
    const double scale = 1.0 / (static_cast<double>(c.k.width) * c.k.height);
    for (int y = 0; y < d.rows; ++y) {
      for (int i = 0; i < d.cols * d.channels(); ++i) {
        const double mean = sums[static_cast<size_t>(y * d.cols * d.channels() + i)] * scale;
        const double want = visit_depth(d.depth(), [&](auto tag) {
          using T = typename decltype(tag)::type;
          if constexpr (std::is_floating_point_v<T>) {
            return static_cast<double>(static_cast<T>(mean));
          } else {
            // In the default rounding mode nearbyint sends ties to the even neighbour: 2.5 gives 2
            // and 3.5 gives 4.
            return ovix::detail::to_double(ovix::detail::saturate_cast<T>(std::nearbyint(mean)));
          }
        });
        ASSERT_EQ(at(d, y, i), want) << "type " << c.type << " window " << c.k.width << "x" << c.k.height << " at " << y
                                     << "," << i;
      }
    }
  }
}

// The gradient engine gives both 3x3 Sobel derivatives in one pass: the exact sums of the
// separable filter, for every border mode and for the narrow shapes where the edge columns are
// each other's neighbours.
TEST(Filter, GradientPairsAreTheSobelSums) {
  const ovix::BorderTypes borders[] = {ovix::kBorderReplicate, ovix::kBorderReflect101, ovix::kBorderReflect,
                                       ovix::kBorderWrap, ovix::kBorderConstant};
  const Size sizes[] = {{1, 1}, {5, 1}, {1, 5}, {2, 2}, {3, 4}, {33, 17}};
  unsigned seed = 1;
  for (const ovix::BorderTypes border : borders) {
    for (const Size sz : sizes) {
      // The seed advances with each image, so every pair of border and size gets its own data.
      const Mat bytes = random_integers(sz.height, sz.width, OV_8UC1, seed++);
      Mat floats;
      bytes.convert_to(floats, OV_32F);
      // The rows refer to bytes and floats without copying them, so both must outlive the table.
      struct Case {
        const Mat& src;
        int depth;
        // The float image holds whole numbers and 0.25 is a power of two, so the scaled sums stay
        // exact and can be compared for equality.
        float scale;
      } cases[] = {{bytes, OV_16S, 1.0f}, {floats, OV_32F, 0.25f}};
      for (const Case& c : cases) {
        Mat gx, gy, wx, wy;
        ovix::detail::sobel3x3(c.src, gx, gy, border, c.scale, "test");
        ovix::sobel(c.src, wx, c.depth, 1, 0, 3, c.scale, 0, border);
        ovix::sobel(c.src, wy, c.depth, 0, 1, 3, c.scale, 0, border);
        EXPECT_TRUE(ovix::test::same(gx, wx)) << "gx depth " << c.depth << " border " << border << " " << sz.width << "x" << sz.height;
        EXPECT_TRUE(ovix::test::same(gy, wy)) << "gy depth " << c.depth << " border " << border << " " << sz.width << "x" << sz.height;
      }
    }
  }
  Mat gx, gy;
  // The one-pass engine takes a single channel of 8-bit or float data. Three channels, 16-bit data
  // and a border without source pixels are refused, and sobel_gradient refuses bytes too.
  EXPECT_THROW(ovix::detail::sobel3x3(Mat(4, 4, OV_8UC3), gx, gy, ovix::kBorderReplicate, 1, "test"),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::detail::sobel3x3(Mat(4, 4, OV_16UC1), gx, gy, ovix::kBorderReplicate, 1, "test"),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::detail::sobel3x3(Mat(4, 4, OV_8UC1), gx, gy, ovix::kBorderTransparent, 1, "test"),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::detail::sobel_gradient(Mat(4, 4, OV_8UC1)), ovix::exceptions::ArgumentsError);
}

// At the left and right edge, the shape searches' gradients of a mirrored image are the mirrored
// gradients to the bit (gx negated), whatever the float rounding of non-integer pixels.
TEST(Filter, GradientEdgesOfAMirroredImageAreMirrored) {
  for (const int cols : {1, 2, 3, 9}) {
    const Mat src = ovix::test::uniform_mat(6, cols, OV_32FC1, 5 + static_cast<uint32_t>(cols), -100, 100);
    Mat mirrored(src.rows, cols, OV_32FC1);
    for (int y = 0; y < src.rows; ++y)
      for (int x = 0; x < cols; ++x) mirrored.at<float>(y, x) = src.at<float>(y, cols - 1 - x);
    const auto g = ovix::detail::sobel_gradient(src), m = ovix::detail::sobel_gradient(mirrored);
    for (int y = 0; y < src.rows; ++y) {
      // With one column both ends are the same pixel, so gx must equal its own negative there,
      // which only zero does.
      for (const int x : {0, cols - 1}) {
        EXPECT_EQ(g.gy.at<float>(y, x), m.gy.at<float>(y, cols - 1 - x)) << cols << " " << y << "," << x;
        EXPECT_EQ(g.gx.at<float>(y, x), -m.gx.at<float>(y, cols - 1 - x)) << cols << " " << y << "," << x;
      }
    }
  }
}

TEST(Filter, ResultsDoNotDependOnTheThreadCount) {
  const Mat src = random_integers(1500, 700, OV_8UC1, 11);
  Mat one, many;
  ovix::set_num_threads(1);
  ovix::gaussian_blur(src, one, Size(7, 7), 1.5);
  ovix::set_num_threads(5);
  ovix::gaussian_blur(src, many, Size(7, 7), 1.5);
  ovix::set_num_threads(-1);
  // The number of elements is also the number of bytes here, because the image has one 8-bit
  // channel.
  EXPECT_EQ(0, std::memcmp(one.data, many.data, one.total()));
}

}  // namespace

namespace {

// Sizes that would make the filters' buffers enormous are refused before anything is allocated.
TEST(Filter, RefusesHugeKernels) {
  const Mat src(8, 8, OV_8UC1, ovix::Scalar(1, 0));
  Mat d;
  using ovix::exceptions::ArgumentsError;
  EXPECT_THROW(ovix::box_filter(src, d, -1, Size(3, 1 << 30)), ArgumentsError);
  // A size of 0 is worked out from sigma, so a huge sigma has to be caught as well as a huge size.
  // The bilateral filter with a diameter of -1 is tested the same way.
  EXPECT_THROW(ovix::gaussian_blur(src, d, Size(0, 0), 1e300), ArgumentsError);
  EXPECT_THROW(ovix::gaussian_blur(src, d, Size(2147483647, 3), 1), ArgumentsError);
  EXPECT_THROW(ovix::get_gaussian_kernel(2147483647, 1), ArgumentsError);
  EXPECT_THROW(ovix::get_gabor_kernel(Size(1 << 20, 3), 1, 0, 1, 1), ArgumentsError);
  EXPECT_THROW(ovix::stack_blur(src, d, Size(3, 2147483647)), ArgumentsError);
  EXPECT_THROW(ovix::bilateral_filter(src, d, -1, 10, 1e12), ArgumentsError);
  EXPECT_THROW(ovix::bilateral_filter(src, d, 2147483647, 10, 10), ArgumentsError);
  // No expectation is needed: an exception escaping from this call fails the test.
  ovix::box_filter(src, d, -1, Size(8191, 1));  // the largest side is taken
}

}  // namespace

namespace {

// The type's whole range, its ends included (uniform draws past them saturate).
Mat full_range(int rows, int cols, int type, unsigned seed) {
  // The span covers both signed and unsigned 16-bit values. On 8-bit images most draws fall
  // outside and saturate, so those images consist largely of the two extreme values, which drives
  // the sums towards their limits.
  return ovix::test::uniform_mat(rows, cols, type, seed, -40000, 70000);
}

// The exact sum rounded to nearest (ties to even) and saturated, or converted to float.
double rounded_to(int depth, double exact) {
  // Rounds once, straight from the double: 2.5 gives 2 for an integer depth, and 300 gives 255 on
  // OV_8U.
  return visit_depth(depth, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<double>(static_cast<T>(exact));
    } else {
      return ovix::detail::to_double(ovix::detail::saturate_cast<T>(exact));
    }
  });
}

void expect_exact(const Mat& dst, const std::vector<double>& sums, const std::string& what) {
  const int cn = dst.channels();
  for (int y = 0; y < dst.rows; ++y) {
    for (int i = 0; i < dst.cols * cn; ++i) {
      // There is no tolerance, so the sums passed in must themselves be exact. A failure ends this
      // helper only, and the calling test continues with its next case.
      ASSERT_EQ(at(dst, y, i), rounded_to(dst.depth(), sums[static_cast<size_t>(y * dst.cols * cn + i)]))
          << what << " at " << y << "," << i;
    }
  }
}

// Holds only modes that the separable filter accepts. The Gaussian tests list their own four,
// since gaussian_blur refuses kBorderWrap.
const ovix::BorderTypes kExtending[] = {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                        ovix::kBorderWrap, ovix::kBorderReflect101};

// Includes images smaller than the kernels, where a window crosses both edges at once, and single
// rows and columns.
const Size kShapes[] = {Size(1, 1), Size(37, 1), Size(1, 23), Size(3, 2), Size(45, 19)};

// Derivative and other kernels of whole numbers (or halves, quarters, ...) over 8- and 16-bit
// images: every result is the exact sum rounded once, whichever lanes hold the sums.
TEST(Filter, IntegerKernelsGiveTheRoundedExactSums) {
  struct Case {
    int type, ddepth;
    std::vector<double> kx, ky;
    double delta;
  };
  const Case cases[] = {
      {OV_8UC1, OV_16S, {-1, 0, 1}, {1, 2, 1}, 0},           // sobel dx
      {OV_8UC3, OV_16S, {3, 10, 3}, {-1, 0, 1}, 0},          // scharr dy
      {OV_8UC1, OV_32F, {1, -2, 1}, {1, 4, 6, 4, 1}, 0.5},   // sobel 5, second order
      {OV_8SC2, OV_8S, {-1, 0, 1}, {1, 2, 1}, 3},             // saturates
      {OV_8UC1, -1, {0.25, 0.5, 0.25}, {0.0625, 0.25, 0.375, 0.25, 0.0625}, 0},  // binomial smoothing, ties
      {OV_8UC1, OV_16U, {1, 2}, {-0.5, 0, 0, 0.5}, 0},        // even sizes, negative results saturate
      {OV_16UC1, OV_32F, {-1, 0, 1}, {1, 2, 1}, 0},
      {OV_16SC1, OV_32S, {1, -2, 1}, {-1, 0, 1}, -7},
      {OV_16UC1, -1, {0.5, 0, 0.5}, {1, 2, 1}, 0},            // saturates at both ends
      {OV_8UC1, OV_32S, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 1}, 0},  // asymmetric, more than four taps
  };
  for (const Case& c : cases) {
    // The kernel sizes come from the tap counts. The centred anchor is size / 2, so a kernel of
    // two taps is anchored at its second one.
    const int kw = static_cast<int>(c.kx.size()), kh = static_cast<int>(c.ky.size());
    std::vector<double> k;
    for (double a : c.ky)
      for (double b : c.kx) k.push_back(a * b);
    for (Size shape : kShapes) {
      const Mat src = full_range(shape.height, shape.width, c.type, static_cast<unsigned>(shape.width * 7 + c.type));
      for (ovix::BorderTypes border : kExtending) {
        Mat dst;
        // Both kernels are passed separately, while the reference below uses their product k;
        // equality shows that the horizontal pass loses nothing before the vertical one.
        ovix::separable_filter2d(src, dst, c.ddepth, kernel_of(1, kw, c.kx), kernel_of(kh, 1, c.ky), Point(-1, -1),
                                 c.delta, border);
        expect_exact(dst, reference(src, k, kh, kw, Point(kw / 2, kh / 2), c.delta, border),
                     "type " + std::to_string(c.type) + " kernel " + std::to_string(kw) + "x" + std::to_string(kh) +
                         " image " + std::to_string(shape.width) + "x" + std::to_string(shape.height) + " border " +
                         std::to_string(border));
      }
    }
  }
  // sobel and scharr themselves, with a scale that keeps the sums exact
  const Mat src = full_range(13, 35, OV_8UC1, 4);
  Mat d;
  // The scale of 0.5 turns 3 and 10 into 1.5 and 5, which binary fractions hold exactly, so the
  // results can still be compared without tolerance.
  ovix::scharr(src, d, OV_16S, 1, 0, 0.5, 0, ovix::kBorderReplicate);
  expect_exact(d, reference(src, {-1.5, 0, 1.5, -5, 0, 5, -1.5, 0, 1.5}, 3, 3, Point(1, 1), 0, ovix::kBorderReplicate),
               "scharr");
  // Into unsigned bytes negative gradients become 0 and those above 255 become 255.
  ovix::sobel(src, d, OV_8U, 0, 1, 3, 1, 0, ovix::kBorderDefault);
  expect_exact(d, reference(src, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 3, 3, Point(1, 1), 0, ovix::kBorderDefault), "sobel");
}

// Gaussian smoothing of 8-bit images runs on integer taps: within one grey level of the float
// engine (the filter with the same coefficients as a separable filter), flat areas stay flat.
TEST(Filter, GaussianOfBytesStaysWithinOneLevelOfTheFloatEngine) {
  struct Case {
    Size k;
    // A zero sy takes the value of sx; if both are zero, each is derived from its kernel size.
    double sx, sy;
  };
  const Case cases[] = {{Size(3, 3), 0, 0}, {Size(5, 5), 1.1, 0}, {Size(7, 3), 2, 0.6}, {Size(1, 9), 0, 3},
                        {Size(15, 15), 4, 4}};
  for (int type : {OV_8UC1, OV_8UC3, OV_8SC1}) {
    for (const Case& c : cases) {
      for (Size shape : kShapes) {
        const Mat src = full_range(shape.height, shape.width, type, static_cast<unsigned>(shape.height + type));
        for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                         ovix::kBorderReflect101}) {
          Mat fixed, floating;
          ovix::gaussian_blur(src, fixed, c.k, c.sx, c.sy, border);
          // The separable filter knows nothing of sigmas, so the rule for a zero sy is applied
          // here before its kernel is built.
          const double sy = c.sy > 0 ? c.sy : c.sx;
          ovix::separable_filter2d(src, floating, -1, ovix::get_gaussian_kernel(c.k.width, c.sx),
                                   ovix::get_gaussian_kernel(c.k.height, sy), Point(-1, -1), 0, border);
          for (int y = 0; y < src.rows; ++y)
            for (int i = 0; i < src.cols * src.channels(); ++i)
              ASSERT_LE(std::abs(at(fixed, y, i) - at(floating, y, i)), 1)
                  << "type " << type << " kernel " << c.k.width << "x" << c.k.height << " border " << border;
        }
      }
    }
  }
  // A constant image stays constant only if the integer taps add up to exactly one; a small
  // deficit would show as 200.
  const Mat flat(9, 40, OV_8UC1, ovix::Scalar(201, 0, 0, 0));
  Mat d;
  ovix::gaussian_blur(flat, d, Size(9, 9), 2.3);
  for (int y = 0; y < d.rows; ++y)
    for (int x = 0; x < d.cols; ++x) ASSERT_EQ(d.ptr(y)[x], 201) << y << "," << x;
}

// The hand-written vector kernels of 8-bit filters against the portable loops, bit for bit:
// rounded Gaussian taps (coefficients beyond 16-bit lanes included) and exact kernels in 16-bit
// lanes into every output depth, over widths below, at and past one vector, every channel count
// and border, and views into larger images on both sides.
TEST(Filter, HandWrittenKernelsMatchThePortableLoops) {
  struct Case {
    std::vector<double> kx, ky;
    int ddepth;
    double delta;
    // True selects smoothing with rounded integer taps, false a kernel whose sums are computed
    // exactly.
    bool rounded;
  };
  auto gaussian = [](int size, double sigma) { return ovix::detail::kernel_values(ovix::get_gaussian_kernel(size, sigma), "test"); };
  // The vector is taken by value, so the scaling works on a copy.
  auto scaled = [](std::vector<double> v, double s) {
    for (double& x : v) x *= s;
    return v;
  };
  const Case cases[] = {
      {gaussian(5, 1.1), gaussian(5, 1.1), -1, 0, true},
      {gaussian(3, 0.5), gaussian(3, 0.5), -1, 0, true},  // middle taps beyond 2^15
      {gaussian(7, 2), gaussian(3, 0.6), -1, 0, true},
      {{1}, gaussian(9, 3), -1, 0, true},                  // a lone tap of one
      {gaussian(15, 4), gaussian(1, 0), -1, 0, true},
      {gaussian(15, 4), gaussian(15, 4), -1, 0, true},
      {gaussian(17, 5), gaussian(3, 0.8), -1, 0, true},    // more pairs than the one-pass kernels take
      {{-1, 0, 1}, {1, 2, 1}, OV_16S, 0, false},           // sobel dx
      {{1, 2, 1}, {-1, 0, 1}, OV_16S, 0, false},           // sobel dy
      {{-3, 0, 3}, {3, 10, 3}, OV_16S, 0, false},          // scharr
      {{1, -2, 1}, {1, 4, 6, 4, 1}, OV_16S, 0, false},
      {{-1, 0, 1}, {1, 2, 1}, OV_8U, 0, false},            // saturating stores
      {{-1, 0, 1}, {1, 2, 1}, OV_8S, 0, false},
      {{-1, 0, 1}, {1, 2, 1}, OV_16U, 0, false},
      {{-1, 0, 1}, {1, 2, 1}, OV_32S, 0, false},
      {{-1, 0, 1}, {1, 2, 1}, OV_32F, 0.5, false},
      {scaled({-1, 0, 1}, 0.25), {1, 2, 1}, OV_8U, 3, false},  // rounded shifts, ties to even
      {scaled({-1, 0, 1}, 0.125), {1, 2, 1}, OV_16S, -2, false},
      {scaled({-1, 0, 1}, 0.125), {1, 2, 1}, OV_32F, 1, false},
      {{0.25, 0.5, 0.25}, {0.0625, 0.25, 0.375, 0.25, 0.0625}, -1, 0, false},
      {{1, 2, 3, 4, 5}, {1, 1}, OV_16S, 0, false},         // asymmetric, even
  };
  // Widths of 15, 16 and 17 lie just below, at and just past 16 bytes for one channel; more
  // channels multiply the row length.
  const Size shapes[] = {Size(1, 1), Size(5, 3), Size(15, 2), Size(16, 4), Size(17, 7), Size(33, 5), Size(70, 9)};
  for (const Case& c : cases) {
    for (int type : {OV_8UC1, OV_8UC3, OV_8UC4, OV_8SC1, OV_8SC2}) {
      if (c.rounded && c.ddepth != -1) continue;
      for (Size shape : shapes) {
        // the image is a view inside a larger one, and so is the output
        const Mat whole = full_range(shape.height + 4, shape.width + 7, type, static_cast<unsigned>(shape.width + type));
        // The view starts at column 3 and row 2 and leaves image data on all four sides, so a
        // filter that read past it would find other pixels than the border rule gives.
        const Mat src(whole, ovix::Rect(3, 2, shape.width, shape.height));
        for (ovix::BorderTypes border : kExtending) {
          ovix::detail::SeparableSpec spec;
          spec.kx = c.kx;
          spec.ky = c.ky;
          spec.delta = c.delta;
          spec.border = border;
          spec.rounded_smoothing = c.rounded;
          const int depth = c.ddepth < 0 ? src.depth() : c.ddepth;
          Mat canvas(shape.height + 2, shape.width + 5, OV_MAKETYPE(depth, src.channels()), ovix::Scalar::all(7));
          // The output view already has the right size and type, so it is filled where it lies,
          // with rows that do not follow each other directly. The output portable starts empty and
          // is allocated by the filter.
          Mat fast(canvas, ovix::Rect(4, 1, shape.width, shape.height)), portable;
          ovix::detail::separable_filter(src, fast, c.ddepth, spec, "test");
          // The first run used the default setting; clearing the flag sends the same specification
          // through the portable loops.
          spec.hand_written = false;
          ovix::detail::separable_filter(src, portable, c.ddepth, spec, "test");
          // The view begins in row 1, four pixels in. A different address would mean that the
          // filter had allocated a new output and the row gaps went untested.
          ASSERT_EQ(fast.data, canvas.ptr(1) + 4 * canvas.elem_size());  // written in place
          const size_t bytes = static_cast<size_t>(shape.width) * fast.elem_size();
          // Rows are compared one at a time because the two outputs have different distances
          // between rows.
          for (int y = 0; y < shape.height; ++y)
            ASSERT_EQ(0, std::memcmp(fast.ptr(y), portable.ptr(y), bytes))
                << "kernel " << c.kx.size() << "x" << c.ky.size() << " depth " << depth << " type " << type
                << " image " << shape.width << "x" << shape.height << " border " << border << " row " << y;
        }
      }
    }
  }
}

// Box sums of 8-bit images in 16-bit lanes by the hand-written kernels against the portable
// loops, bit for bit: means of narrow and wide windows, sums of squares, window sums kept whole.
TEST(Filter, HandWrittenBoxKernelsMatchThePortableLoops) {
  struct Case {
    Size k;
    int ddepth;
    bool normalize, squares;
  };
  // With bytes up to 255, a 15 x 15 window sums to at most 225 * 255 = 57375 and a 16 x 16 one to
  // 65280: too much for a signed 16-bit lane, yet within an unsigned one. An 11 x 11 window stays
  // below 2^15 with 30855.
  const Case cases[] = {
      {Size(5, 5), -1, true, false},  {Size(1, 1), -1, true, false},   {Size(3, 1), -1, true, false},
      {Size(2, 4), -1, true, false},  {Size(11, 3), -1, true, false},  {Size(17, 1), -1, true, false},
      {Size(3, 3), OV_8U, true, true}, {Size(4, 6), OV_16S, false, false}, {Size(7, 7), OV_8S, true, false},
      // window sums beyond 2^15, below 2^16
      {Size(15, 15), -1, true, false}, {Size(16, 16), -1, true, false}, {Size(9, 20), OV_16U, true, false},
      {Size(1, 128), -1, true, false}, {Size(15, 15), OV_32S, true, false},
      // sums below 2^15 whose means need 32-bit products
      {Size(11, 11), -1, true, false}, {Size(9, 13), OV_16U, true, false},
  };
  const Size shapes[] = {Size(1, 1), Size(5, 3), Size(15, 2), Size(16, 4), Size(17, 7), Size(45, 19), Size(130, 6)};
  for (const Case& c : cases) {
    for (int type : {OV_8UC1, OV_8UC3, OV_8UC4, OV_8SC1}) {
      for (Size shape : shapes) {
        const Mat whole = full_range(shape.height + 3, shape.width + 6, type, static_cast<unsigned>(shape.area() + type));
        const Mat src(whole, ovix::Rect(2, 1, shape.width, shape.height));
        for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                         ovix::kBorderReflect101}) {
          Mat fast, portable;
          // The last argument chooses between the hand-written kernels and the portable loops; all
          // others must be the same in both calls.
          ovix::detail::box_sums(src, fast, c.ddepth, c.k, Point(-1, -1), c.normalize, border, c.squares, "test", true);
          ovix::detail::box_sums(src, portable, c.ddepth, c.k, Point(-1, -1), c.normalize, border, c.squares, "test", false);
          const size_t bytes = static_cast<size_t>(shape.width) * fast.elem_size();
          for (int y = 0; y < shape.height; ++y)
            ASSERT_EQ(0, std::memcmp(fast.ptr(y), portable.ptr(y), bytes))
                << "window " << c.k.width << "x" << c.k.height << " type " << type << " image " << shape.width << "x"
                << shape.height << " border " << border << " row " << y;
        }
      }
    }
  }
}

// Outputs large enough to be written around the caches (box means, smoothing): the same results
// as the portable loops, on rows that start on a cache line and rows that do not.
TEST(Filter, LargeOutputsMatchThePortableLoops) {
  const std::vector<double> g = ovix::detail::kernel_values(ovix::get_gaussian_kernel(5, 1.1), "test");
  // The wrappers give both filters one signature. The second holds g by reference, so g has to
  // live as long as this table.
  const std::function<void(const Mat&, Mat&, ovix::BorderTypes, bool)> filters[] = {
      [](const Mat& src, Mat& d, ovix::BorderTypes border, bool hand_written) {
        ovix::detail::box_sums(src, d, -1, Size(5, 5), Point(-1, -1), true, border, false, "test", hand_written);
      },
      [&g](const Mat& src, Mat& d, ovix::BorderTypes border, bool hand_written) {
        ovix::detail::SeparableSpec spec;
        spec.kx = spec.ky = g;
        spec.border = border;
        spec.rounded_smoothing = true;
        spec.hand_written = hand_written;
        ovix::detail::separable_filter(src, d, -1, spec, "test");
      },
  };
  // 4096 is a multiple of 64, so in a packed image all rows have the same position relative to a
  // 64-byte cache line, whereas 4099 moves each row by three bytes.
  for (int cols : {4096, 4099}) {
    // 2200 rows of at least 4096 bytes make an output of about 9 MB.
    const Mat src = full_range(2200, cols, OV_8UC1, static_cast<unsigned>(cols));
    for (size_t f = 0; f < std::size(filters); ++f) {
      for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReflect101}) {
        Mat fast, portable;
        filters[f](src, fast, border, true);
        filters[f](src, portable, border, false);
        for (int y = 0; y < src.rows; ++y)
          ASSERT_EQ(0, std::memcmp(fast.ptr(y), portable.ptr(y), static_cast<size_t>(cols)))
              << "filter " << f << " width " << cols << " border " << border << " row " << y;
      }
    }
  }
}

// Gaussian smoothing of 8-bit images against the exact double sums of its kernel: within a few
// hundredths of a level of them beyond the rounding (each intermediate sum rounds down, the
// final rounding adds their mean loss back), in every channel, border and depth.
TEST(Filter, GaussianOfBytesStaysNearTheExactMeans) {
  struct Case {
    Size k;
    double sx, sy;
  };
  const Case cases[] = {{Size(3, 3), 0, 0}, {Size(5, 5), 1.1, 0}, {Size(7, 3), 2, 0.6}, {Size(1, 9), 0, 3},
                        {Size(15, 15), 4, 4}, {Size(31, 5), 8, 1}};
  for (int type : {OV_8UC1, OV_8UC3, OV_8SC1}) {
    for (const Case& c : cases) {
      const Mat src = full_range(21, 43, type, static_cast<unsigned>(c.k.width + type));
      // Kernels are built in double by the library itself, so the test measures only the error of
      // the integer arithmetic and not that of the coefficients.
      const std::vector<double> kx = ovix::detail::kernel_values(ovix::get_gaussian_kernel(c.k.width, c.sx), "test");
      const std::vector<double> ky =
          ovix::detail::kernel_values(ovix::get_gaussian_kernel(c.k.height, c.sy > 0 ? c.sy : c.sx), "test");
      std::vector<double> k;
      for (double a : ky)
        for (double b : kx) k.push_back(a * b);
      // The allowance grows with the longer side: 0.042 for a 3 x 3 kernel and 0.154 for 31 x 5.
      // The 0.5 added below is the rounding of the final value.
      const double slack = 0.03 + 0.004 * std::max(c.k.width, c.k.height);
      for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                       ovix::kBorderReflect101}) {
        Mat d;
        ovix::gaussian_blur(src, d, c.k, c.sx, c.sy, border);
        const std::vector<double> exact = reference(src, k, c.k.height, c.k.width, Point(c.k.width / 2, c.k.height / 2), 0, border);
        for (int y = 0; y < src.rows; ++y)
          for (int i = 0; i < src.cols * src.channels(); ++i)
            ASSERT_LE(std::abs(at(d, y, i) - exact[static_cast<size_t>(y * src.cols * src.channels() + i)]), 0.5 + slack)
                << "type " << type << " kernel " << c.k.width << "x" << c.k.height << " border " << border << " at "
                << y << "," << i;
      }
    }
  }
}

// Long rows of 8-bit images: each stretch of the smoothed row equals the smoothing of a narrower
// view around it (views never read beyond themselves, so their inner outputs see the same pixels,
// and at the image's ends the same border), for every channel count, border and kernel width.
TEST(Filter, GaussianOfLongRowsMatchesNarrowViews) {
  const Size kernels[] = {Size(5, 5), Size(3, 3), Size(15, 3), Size(31, 1)};
  for (int type : {OV_8UC1, OV_8UC3, OV_8UC4, OV_8SC1}) {
    const Mat src = full_range(4, 4500, type, static_cast<unsigned>(type));
    const size_t cn = static_cast<size_t>(src.channels());
    for (Size k : kernels) {
      // An output at x depends on the columns from x - r to x + r.
      const int r = k.width / 2;
      for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                       ovix::kBorderReflect101}) {
        Mat whole;
        ovix::gaussian_blur(src, whole, k, 0, 0, border);
        // Stretches of 600 columns start every 350, so neighbours overlap and each column is
        // covered.
        for (int start = 0; start < src.cols; start += 350) {
          // The view is wider than the stretch by r on each side, cut off at the ends of the
          // image.
          const int c0 = std::max(0, start - r), c1 = std::min(src.cols, start + 600 + r);
          Mat part;
          ovix::gaussian_blur(Mat(src, ovix::Rect(c0, 0, c1 - c0, src.rows)), part, k, 0, 0, border);
          // Where the view ends inside the image, its outer r results used border pixels in place
          // of real ones and are left out. For a width of 31, r is 15: start = 350 gives the view
          // 335 to 965 and compares columns 350 to 950. At an end of the image nothing is trimmed,
          // as both runs see the same border.
          const int x0 = c0 > 0 ? c0 + r : 0, x1 = c1 < src.cols ? c1 - r : src.cols;
          // Offsets in the whole row count from x0, those in the view from x0 - c0; both are
          // multiplied by the channel count, which equals the pixel size for 8-bit data.
          const size_t bytes = static_cast<size_t>(x1 - x0) * cn;
          for (int y = 0; y < src.rows; ++y)
            ASSERT_EQ(0, std::memcmp(whole.ptr(y) + static_cast<size_t>(x0) * cn, part.ptr(y) + static_cast<size_t>(x0 - c0) * cn, bytes))
                << "type " << type << " kernel " << k.width << "x" << k.height << " border " << border << " view from "
                << c0 << " row " << y;
        }
      }
    }
  }
}

// Every integer path (8-bit smoothing, derivatives, box sums) splits rows into bands freely.
TEST(Filter, IntegerPathsDoNotDependOnTheThreadCount) {
  const Mat src = full_range(1100, 301, OV_8UC3, 12);
  // Each entry takes a different integer route. The last window sums 25 * 31 = 775 bytes, up to
  // 197625, which no longer fits 16 bits.
  const std::function<void(Mat&)> filters[] = {
      [&](Mat& d) { ovix::gaussian_blur(src, d, Size(5, 5), 1.1); },
      [&](Mat& d) { ovix::sobel(src, d, OV_16S, 1, 1, 5); },
      [&](Mat& d) { ovix::box_filter(src, d, -1, Size(4, 6)); },
      [&](Mat& d) { ovix::box_filter(src, d, OV_32S, Size(25, 31), Point(-1, -1), false); },
  };
  for (size_t f = 0; f < std::size(filters); ++f) {
    Mat one, many;
    ovix::set_num_threads(1);
    filters[f](one);
    ovix::set_num_threads(6);
    filters[f](many);
    // Set after each filter, before the comparison, so that a mismatch does not leave six threads
    // in force.
    ovix::set_num_threads(-1);
    EXPECT_EQ(0, std::memcmp(one.data, many.data, one.total() * one.elem_size())) << "filter " << f;
  }
}

// Box means of 8- and 16-bit images over odd shapes and every border: the exact window sums
// times 1 / area rounded once (ties of even areas to even), saturated to the output depth.
TEST(Filter, BoxMeansOverEveryShapeAndBorder) {
  struct Case {
    int type, ddepth;
    Size k;
    // Without normalize the window sum itself is stored and saturated; with squares the squared
    // pixels are summed.
    bool normalize, squares;
  };
  const Case cases[] = {
      {OV_8UC1, -1, Size(5, 5), true, false},  {OV_8UC3, -1, Size(2, 4), true, false},
      {OV_8SC1, -1, Size(3, 2), true, false},  {OV_8SC1, OV_8U, Size(4, 1), true, false},
      {OV_8UC1, -1, Size(3, 3), false, false}, {OV_8UC1, OV_16S, Size(9, 1), false, false},
      {OV_16UC1, -1, Size(6, 3), true, false}, {OV_16SC2, OV_8S, Size(2, 2), true, false},
      {OV_8UC1, OV_16U, Size(2, 3), true, true}, {OV_8SC1, OV_32S, Size(3, 3), false, true},
      {OV_8UC1, -1, Size(17, 11), true, false},
  };
  for (const Case& c : cases) {
    for (Size shape : kShapes) {
      const Mat src = full_range(shape.height, shape.width, c.type, static_cast<unsigned>(shape.width + c.k.width));
      Mat values(src.rows, src.cols, OV_MAKETYPE(OV_64F, src.channels()));
      for (int y = 0; y < src.rows; ++y)
        for (int i = 0; i < src.cols * src.channels(); ++i)
          reinterpret_cast<double*>(values.ptr(y))[i] = c.squares ? at(src, y, i) * at(src, y, i) : at(src, y, i);
      // A scale of 1 leaves plain sums unchanged, so one comparison serves both kinds of case.
      const double scale = c.normalize ? 1.0 / (static_cast<double>(c.k.width) * c.k.height) : 1.0;
      for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                       ovix::kBorderReflect101}) {
        Mat d;
        if (c.squares)
          ovix::sqr_box_filter(src, d, c.ddepth, c.k, Point(-1, -1), c.normalize, border);
        else
          ovix::box_filter(src, d, c.ddepth, c.k, Point(-1, -1), c.normalize, border);
        std::vector<double> means = reference(values, std::vector<double>(static_cast<size_t>(c.k.area()), 1.0),
                                              c.k.height, c.k.width, Point(c.k.width / 2, c.k.height / 2), 0, border);
        // Scaling the finished sums means a single step before the final rounding. A 2 x 4 window
        // with sum 20 gives 20 * 0.125 = 2.5, a true tie that must become 2.
        for (double& m : means) m *= scale;
        expect_exact(d, means, "type " + std::to_string(c.type) + " window " + std::to_string(c.k.width) + "x" +
                                   std::to_string(c.k.height) + " image " + std::to_string(shape.width) + "x" +
                                   std::to_string(shape.height) + " border " + std::to_string(border));
      }
    }
  }
}

}  // namespace
