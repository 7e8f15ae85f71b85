/*
 * Checks the thresholding functions element by element against expected values worked out in plain
 * double arithmetic. The fixed and adaptive tests draw seeded matrices, call the function and
 * compare the results through `at`, which reads the depths used here as plain numbers.
 * `local_means` supplies the reference means of the two large adaptive tests from the library's
 * own filters, so a mismatch there can come from a filter as well as from the threshold. The
 * histogram and automatic tests use images built from known populations, whose threshold or labels
 * can be told in advance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "core/detail/depth.h"
#include "ovix/core/exceptions.h"
#include "ovix/imgproc.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::test::at;
using ovix::test::uniform_mat;

namespace {

// The expected values use the returned threshold rather than the 100.5 passed in, so the check on
// `used` comes first: a wrong return value would otherwise shift every later expectation.
TEST(Threshold, FixedKindsOverDepths) {
  for (int type : {OV_8UC1, OV_16SC3, OV_32FC1, OV_64FC2}) {
    const Mat src = uniform_mat(6, 7, type, static_cast<unsigned>(type), -300, 300);
    for (int kind = ovix::kThresholdBinary; kind <= ovix::kThresholdToZeroInverse; ++kind) {
      Mat dst;
      const double used = ovix::threshold(src, dst, 100.5, 77.5, kind);
      // Depth codes up to OV_32S count as integer. There the threshold is expected to be floored
      // to 100, which selects the same pixels: an integer is above 100.5 exactly when it is above
      // 100.
      const bool is_int = src.depth() <= OV_32S;
      EXPECT_EQ(used, is_int ? 100.0 : 100.5);
      for (int y = 0; y < src.rows; ++y) {
        for (int i = 0; i < src.cols * src.channels(); ++i) {
          // `t` also serves as an output value: kThresholdTruncate must write 100 on integer
          // depths and 100.5 on floating ones.
          const double v = at(src, y, i), t = used, m = is_int ? 78 : 77.5;  // 77.5 rounds to even
          double want = 0;
          switch (kind) {
            case ovix::kThresholdBinary: want = v > t ? m : 0; break;
            case ovix::kThresholdBinaryInverse: want = v > t ? 0 : m; break;
            case ovix::kThresholdTruncate: want = v > t ? t : v; break;
            case ovix::kThresholdToZero: want = v > t ? v : 0; break;
            default: want = v > t ? 0 : v; break;
          }
          if (src.depth() == OV_8U) want = std::min(255.0, std::max(0.0, want));
          ASSERT_EQ(at(dst, y, i), want) << "type " << type << " kind " << kind;
        }
      }
    }
  }
}

// Rows longer than a vector, their tails, regions, and the output written over the source.
TEST(Threshold, ByteRowsOfAnyLengthAndInPlace) {
  // The view below keeps rows 1 to 3 and columns 3 to 135. Its 133 columns are 4 * 32 + 5, so even
  // 32-byte steps leave a tail of 5, and its rows lie 140 bytes apart.
  const Mat big = uniform_mat(5, 140, OV_8UC1, 8, 0, 256);
  const Mat src = big(ovix::Range(1, 4), ovix::Range(3, 136));
  for (int kind = ovix::kThresholdBinary; kind <= ovix::kThresholdToZeroInverse; ++kind) {
    // The clone has its own pixels, so the in-place call cannot change `src`, from which the
    // expected values are read afterwards.
    Mat dst, in_place = src.clone();
    ovix::threshold(src, dst, 99, 201, kind);
    ovix::threshold(in_place, in_place, 99, 201, kind);
    for (int y = 0; y < src.rows; ++y) {
      for (int i = 0; i < src.cols; ++i) {
        const double v = at(src, y, i);
        const double want = kind == ovix::kThresholdBinary           ? (v > 99 ? 201 : 0)
                            : kind == ovix::kThresholdBinaryInverse ? (v > 99 ? 0 : 201)
                            : kind == ovix::kThresholdTruncate      ? (v > 99 ? 99 : v)
                            : kind == ovix::kThresholdToZero        ? (v > 99 ? v : 0)
                                                                    : (v > 99 ? 0 : v);
        ASSERT_EQ(at(dst, y, i), want) << "kind " << kind << " at " << y << "," << i;
        ASSERT_EQ(at(in_place, y, i), want) << "in place, kind " << kind << " at " << y << "," << i;
      }
    }
  }
}

TEST(Threshold, HistogramThresholds) {
  // Two populations: Otsu's threshold separates them; the first of the equally good ones is kept.
  Mat img(10, 20, OV_8UC1);
  // Even indices get 50 and odd ones 200, 100 pixels each. Every threshold from 50 to 199 splits
  // them alike, so the first best is 50; the test is strictly greater, which leaves the 50s at 0.
  // Flat indexing works because a newly created matrix has no gaps between its rows.
  for (int i = 0; i < 200; ++i) img.data[i] = i % 2 ? 200 : 50;
  Mat dst;
  EXPECT_EQ(ovix::threshold(img, dst, 0, 255, ovix::kThresholdBinary + ovix::kThresholdOtsu), 50);
  EXPECT_EQ(dst.data[0], 0);
  EXPECT_EQ(dst.data[1], 255);
  // A dark peak with a long flat bright tail: the Triangle threshold keeps the peak below it.
  Mat tail(1, 1000, OV_8UC1);
  int k = 0;
  // 600 pixels hold the peak. The other 400 take five of each value from 31 up, which uses 80
  // values and ends at 110, so the array is full before `v` reaches 200.
  for (int i = 0; i < 600; ++i) tail.data[k++] = 30;
  for (int v = 31; v < 200 && k < 1000; ++v) {
    for (int r = 0; r < 5 && k < 1000; ++r) tail.data[k++] = static_cast<uint8_t>(v);
  }
  while (k < 1000) tail.data[k++] = 30;
  const double t = ovix::threshold(tail, dst, 0, 255, ovix::kThresholdBinary + ovix::kThresholdTriangle);
  EXPECT_GE(t, 30);
  EXPECT_LT(t, 120);
  EXPECT_EQ(dst.data[0], 0);      // the peak is background
  // Index 700 holds 31 + 100 / 5 = 51, so this check needs a threshold of at most 50, a tighter
  // limit than the 120 above.
  EXPECT_EQ(dst.data[700], 255);  // the tail is foreground
  // Otsu on a three-channel image must be refused, and so must the kind code 5 on a valid image.
  EXPECT_THROW(ovix::threshold(Mat(2, 2, OV_8UC3), dst, 0, 255, ovix::kThresholdOtsu), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::threshold(img, dst, 0, 255, 5), ovix::exceptions::ArgumentsError);
}

// The mean is summed by hand here, without the library's filters, so this small case does not
// depend on `local_means`.
TEST(Threshold, AdaptiveAgainstLocalMeans) {
  const Mat src = uniform_mat(9, 11, OV_8UC1, 4, 0, 255);
  Mat dst;
  ovix::adaptive_threshold(src, dst, 255, ovix::kAdaptiveThresholdMeanC, ovix::kThresholdBinary, 3, 4);
  for (int y = 0; y < src.rows; ++y) {
    for (int x = 0; x < src.cols; ++x) {
      double s = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Clamping the coordinates replicates the border: at x = 0 the neighbour at -1 reads
          // column 0 again, so the divisor stays 9 everywhere.
          s += at(src, std::clamp(y + dy, 0, src.rows - 1), std::clamp(x + dx, 0, src.cols - 1));
        }
      }
      // The mean is rounded before the offset is taken off. A sum of 1000 gives 111.1, then 111,
      // and the pixel must exceed 107. An integer sum over 9 never ends in one half, so ties do
      // not arise.
      const double mean = std::nearbyint(s / 9);
      ASSERT_EQ(at(dst, y, x), at(src, y, x) > mean - 4 ? 255 : 0) << y << "," << x;
    }
  }
  // The size form with a foreground polarity, on a float image.
  Mat f(5, 5, OV_32FC1, ovix::Scalar(10, 0));
  // Element 12 is row 2, column 2 of the 5 x 5 image. A 3 x 3 window holding it has the mean 100 /
  // 9 = 11.11, so the centre lies 8.89 above its mean, which passes the offset 5, and its left
  // neighbour lies 1.11 below.
  reinterpret_cast<float*>(f.data)[12] = 20;
  ovix::adaptive_threshold(f, dst, 1, ovix::kAdaptiveThresholdMeanC, ovix::kAdaptiveThresholdForegroundLight,
                           ovix::Size(3, 3), 5);
  EXPECT_EQ(at(dst, 2, 2), 1);
  EXPECT_EQ(at(dst, 2, 1), 0);
  ovix::adaptive_threshold(f, dst, 1, ovix::kAdaptiveThresholdMeanC, ovix::kAdaptiveThresholdForegroundDark,
                           ovix::Size(3, 3), 0.5);
  EXPECT_EQ(at(dst, 2, 1), 1);  // 10 <= 10 + 10/9 - 0.5
  // The corner's window misses the bright pixel: its mean is 10 and the difference 0, which is not
  // <= -0.5.
  EXPECT_EQ(at(dst, 0, 0), 0);
  // An even block has no centre pixel, so a size of 4 must be refused.
  EXPECT_THROW(ovix::adaptive_threshold(src, dst, 255, ovix::kAdaptiveThresholdMeanC, ovix::kThresholdBinary, 4, 0),
               ovix::exceptions::ArgumentsError);
}

// The local means as the threshold takes them (replicated borders, the image alone).
Mat local_means(const Mat& src, ovix::AdaptiveThresholdTypes method, ovix::Size block, int depth) {
  // The isolated flag matters for views: without it a filter may read the parent's pixels beyond
  // the view's edge instead of replicating the edge.
  const auto border = static_cast<ovix::BorderTypes>(ovix::kBorderReplicate | ovix::kBorderIsolated);
  Mat mean;
  if (method == ovix::kAdaptiveThresholdMeanC) {
    ovix::box_filter(src, mean, depth, block, ovix::Point(-1, -1), true, border);
  } else if (depth == src.depth()) {
    ovix::gaussian_blur(src, mean, block, 0, 0, border);
  } else {
    // `gaussian_blur` takes no output depth, so means in another depth come from a separable
    // filter whose two kernels are built from the block's width and height.
    const Mat kx = ovix::get_gaussian_kernel(block.width, 0, OV_64F), ky = ovix::get_gaussian_kernel(block.height, 0, OV_64F);
    ovix::separable_filter2d(src, mean, depth, kx, ky, ovix::Point(-1, -1), 0, border);
  }
  return mean;
}

// The 8-bit form against the plain double comparison p > mean - c, over both methods and
// polarities, block sizes, offsets (negative, fractional, ones whose difference rounds onto a
// whole number, none, infinite, NaN), odd widths and views with row steps.
TEST(Threshold, AdaptiveBytesMatchTheDoubleComparison) {
  // With -below_one and a mean of 200, the double sum 200 + 0.99... rounds to 201, so a pixel of
  // 201 is not above it although it would be in exact arithmetic. An integer shortcut must give
  // the same answer.
  const double below_one = std::nextafter(1.0, 0.0);
  const double offsets[] = {2, 0, -3, 2.5, -0.25, 1e-300, below_one, -below_one, 255.5, -300, 1e300,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  const Mat whole = uniform_mat(40, 75, OV_8UC1, 31, 0, 256);
  // The single row, the single column and the 13-row image are smaller than the block of 31, so
  // much of the window is replicated border.
  const Mat images[] = {uniform_mat(13, 37, OV_8UC1, 7, 0, 256), Mat(whole, ovix::Rect(3, 2, 67, 33)),
                        uniform_mat(1, 9, OV_8UC1, 8, 100, 140), uniform_mat(21, 1, OV_8UC1, 9, 0, 256)};
  for (const Mat& src : images) {
    for (auto method : {ovix::kAdaptiveThresholdMeanC, ovix::kAdaptiveThresholdGaussianC}) {
      for (int block : {3, 5, 11, 31}) {
        // The means are taken at 8 bits, already rounded, and do not depend on the offset, so one
        // matrix serves all the offsets, types and maxima below.
        const Mat mean = local_means(src, method, ovix::Size(block, block), OV_8U);
        for (double c : offsets) {
          for (auto type : {ovix::kThresholdBinary, ovix::kThresholdBinaryInverse}) {
            for (double maxval : {255.0, 77.4, 300.0}) {
              Mat dst;
              ovix::adaptive_threshold(src, dst, maxval, method, type, block, c);
              // The written value is rounded, then capped: 77.4 gives 77 and 300 gives 255.
              const double on = std::min(255.0, std::nearbyint(maxval));
              for (int y = 0; y < src.rows; ++y) {
                for (int x = 0; x < src.cols; ++x) {
                  const bool above = at(src, y, x) > at(mean, y, x) - c;
                  // The inner comparison covers both types: binary paints the pixels above, the
                  // inverse paints the others. An infinite offset puts every pixel above; with a
                  // NaN offset `above` is false everywhere, so the inverse paints the whole image.
                  ASSERT_EQ(at(dst, y, x), above == (type == ovix::kThresholdBinary) ? on : 0)
                      << "method " << method << " block " << block << " c " << c << " at " << y << "," << x;
                }
              }
            }
          }
        }
      }
    }
  }
  // In place.
  Mat img = images[0].clone();
  Mat want;
  // The separate result has to be taken first, since the next call overwrites `img`.
  ovix::adaptive_threshold(img, want, 255, ovix::kAdaptiveThresholdMeanC, ovix::kThresholdBinary, 5, 1);
  ovix::adaptive_threshold(img, img, 255, ovix::kAdaptiveThresholdMeanC, ovix::kThresholdBinary, 5, 1);
  for (int y = 0; y < img.rows; ++y)
    for (int x = 0; x < img.cols; ++x) ASSERT_EQ(at(img, y, x), at(want, y, x));
}

// The form of any depth and foreground polarity against the same comparisons in double.
TEST(Threshold, AdaptiveForegroundsMatchTheDoubleComparisons) {
  const ovix::AdaptiveThresholdForegroundTypes kinds[] = {
      ovix::kAdaptiveThresholdForegroundLight, ovix::kAdaptiveThresholdForegroundDark,
      ovix::kAdaptiveThresholdForegroundEqual, ovix::kAdaptiveThresholdForegroundNotEqual};
  for (int type : {OV_8UC1, OV_8SC1, OV_16UC1, OV_16SC1, OV_32SC1, OV_32FC1, OV_64FC1}) {
    const Mat whole = uniform_mat(19, 29, type, static_cast<unsigned>(type) + 3, -20, 60);
    const Mat src(whole, ovix::Rect(1, 2, 23, 15));
    for (auto method : {ovix::kAdaptiveThresholdMeanC, ovix::kAdaptiveThresholdGaussianC}) {
      for (ovix::Size block : {ovix::Size(3, 3), ovix::Size(5, 9)}) {
        // Here the means stay unrounded doubles, unlike in the 8-bit test, and fractional offsets
        // decide pixels close to the mean.
        const Mat mean = local_means(src, method, block, OV_64F);
        for (auto kind : kinds) {
          for (double c : {0.0, 1.5, -2.0, 7.0}) {
            Mat dst;
            ovix::adaptive_threshold(src, dst, 9.6, method, kind, block, c);
            ASSERT_EQ(dst.type(), type);
            // Integer depths store 9.6 as 10. A float image stores 9.6f, which differs from the
            // double 9.6, so the expected value takes the same trip through float.
            const double on = src.depth() <= OV_32S ? 10 : src.depth() == OV_32F ? static_cast<double>(9.6f) : 9.6;
            for (int y = 0; y < src.rows; ++y) {
              for (int x = 0; x < src.cols; ++x) {
                const double diff = at(src, y, x) - at(mean, y, x);
                // The limits are inclusive except for NotEqual. With c = 0 a pixel equal to its
                // mean is light, dark and equal at once; with c = -2 Equal can never hold and
                // NotEqual always does.
                const bool fg = kind == ovix::kAdaptiveThresholdForegroundLight  ? diff >= c
                                : kind == ovix::kAdaptiveThresholdForegroundDark ? diff <= -c
                                : kind == ovix::kAdaptiveThresholdForegroundEqual ? std::abs(diff) <= c
                                                                                  : std::abs(diff) > c;
                ASSERT_EQ(at(dst, y, x), fg ? on : 0) << "type " << type << " kind " << kind << " c " << c;
              }
            }
          }
        }
      }
    }
  }
}

TEST(Threshold, AutoThresholdLabelsThePopulations) {
  Mat img(30, 30, OV_8UC1);
  std::mt19937 rng(2);
  std::normal_distribution<double> noise(0, 4);
  for (int i = 0; i < 900; ++i) {
    // The centres lie 88 and 82 apart with a deviation of 4, so the three populations do not
    // overlap in the histogram.
    const double centre = i < 300 ? 40 : (i < 600 ? 128 : 210);
    img.data[i] = ovix::detail::saturate_cast<uint8_t>(centre + noise(rng));
  }
  Mat labels;
  ovix::auto_threshold(img, labels, 6);
  EXPECT_EQ(labels.data[0], 0);
  EXPECT_EQ(labels.data[450], 1);
  EXPECT_EQ(labels.data[899], 2);
  for (int i = 0; i < 900; ++i) ASSERT_EQ(labels.data[i], i / 300) << i;
  // Sigmas far past the histogram's width take a kernel as wide as the histogram; an infinite one
  // smooths it flat: one region.  Tiny sigmas smooth nothing.
  for (double sigma : {1e9, 1e200, static_cast<double>(INFINITY)}) {
    ovix::auto_threshold(img, labels, sigma);
    ASSERT_EQ(labels.rows, 30);
    ASSERT_EQ(labels.cols, 30);
  }
  // `labels` still holds the result of the last sigma, the infinite one. The two finite sigmas are
  // checked for the output size alone.
  for (int i = 0; i < 900; ++i) ASSERT_EQ(labels.data[i], 0) << i;
  Mat plain;
  // Sigma 0 gives the unsmoothed labelling that the tiny and the NaN sigma must reproduce.
  ovix::auto_threshold(img, plain, 0);
  for (double sigma : {1e-200, static_cast<double>(NAN)}) {
    ovix::auto_threshold(img, labels, sigma);
    for (int i = 0; i < 900; ++i) ASSERT_EQ(labels.data[i], plain.data[i]) << sigma << " " << i;
  }
}

}  // namespace
