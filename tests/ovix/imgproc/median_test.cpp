// median_blur against the sorted windows of a replicated-border image, for every aperture family
// (the selection networks and the 8-bit histograms), depth and channel count, on shapes that
// leave partial vectors and windows larger than the image, and on views into larger images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"

using ovix::Mat;

namespace {

// Checks median_blur by recomputing each output pixel from the source with a slow, independent
// method and comparing. Sources are generated from fixed seeds, so a failure repeats exactly.
// Small apertures are checked by selecting the middle of a collected window, large 8-bit ones by a
// histogram that slides along the row, because collecting up to 255x255 values per pixel would
// cost too much. Both clamp coordinates to the source's own rows and columns, which is what makes
// the border replicated and keeps a view's surroundings out of the expected value. Channels are
// filtered independently, so pixel x, channel c is element x * cn + c of its row.
template <class T>
T& px(const Mat& m, int y, int i) {
  // The row offset is in bytes and uses the matrix's own step, so views land on the right row; i
  // then counts elements of T, not pixels. The reference is writable even through a const Mat.
  return reinterpret_cast<T*>(m.data + static_cast<size_t>(y) * m.step.p[0])[i];
}

// Values from a small alphabet (many ties) or the whole range; floats add NaN, infinities and
// signed zeros.
template <class T>
void fill(Mat& m, unsigned seed, bool few_values) {
  std::mt19937 rng(seed);
  const int n = m.cols * m.channels();
  for (int y = 0; y < m.rows; ++y) {
    for (int i = 0; i < n; ++i) {
      T v;
      if (few_values) {
        // Only 0, 1 and 2 occur, so each window is full of equal values.
        v = static_cast<T>(rng() % 3);
      } else if constexpr (std::is_same_v<T, float>) {
        const unsigned k = rng() % 16;
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                  -std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  0.0f,
                                  -0.0f};
        // Six of the sixteen draws are special values; the rest span -370 to 370. The remainder is
        // cast to int before 1000 is subtracted, since the unsigned subtraction would wrap instead
        // of going negative.
        v = k < 6 ? specials[k] : static_cast<float>(static_cast<int>(rng() % 2001) - 1000) * 0.37f;
      } else {
        // The 1u widens the sum to unsigned, so 8 bits give a modulus of 256 and the maximum
        // itself can be drawn. A 32-bit unsigned T would wrap the modulus to zero.
        v = static_cast<T>(rng() % (std::numeric_limits<T>::max() + 1u));
      }
      px<T>(m, y, i) = v;
    }
  }
}

// NaN sorts after every number; -0 and +0 are equal.
template <class T>
bool before(T a, T b) {
  // nth_element needs a strict weak ordering, which plain < does not give once NaNs are present.
  // Here a number precedes a NaN, and two NaNs are equivalent because neither precedes the other.
  if constexpr (std::is_same_v<T, float>) return a < b || (a == a && b != b);
  return a < b;
}

template <class T>
bool same(T a, T b) {
  // NaN must match NaN, which == alone denies. Zeros of either sign match because they tie in the
  // ordering, so either one may end up in the middle.
  if constexpr (std::is_same_v<T, float>) return a == b || (a != a && b != b);
  return a == b;
}

// ASSERT and FAIL return from this function only, so it must return void, and the caller goes on
// to its next image after a mismatch.
template <class T>
void expect_median(const Mat& src, int ksize, const std::string& what) {
  Mat dst;
  ovix::median_blur(src, dst, ksize);
  ASSERT_EQ(dst.rows, src.rows);
  ASSERT_EQ(dst.cols, src.cols);
  ASSERT_EQ(dst.type(), src.type());
  const int r = ksize / 2, cn = src.channels();
  std::vector<T> w;
  for (int y = 0; y < src.rows; ++y) {
    for (int x = 0; x < src.cols; ++x) {
      for (int c = 0; c < cn; ++c) {
        w.clear();
        for (int i = -r; i <= r; ++i) {
          for (int j = -r; j <= r; ++j) {
            // Clamping repeats the edge: at y = 0 with r = 1 the rows read are 0, 0 and 1. The
            // column is clamped in pixels before it is scaled by cn, so a sample stays in its own
            // channel.
            w.push_back(px<T>(src, std::clamp(y + i, 0, src.rows - 1), std::clamp(x + j, 0, src.cols - 1) * cn + c));
          }
        }
        // The window size is odd, so index size / 2 is the exact middle: index 4 of 9 values for
        // ksize 3.
        std::nth_element(w.begin(), w.begin() + static_cast<long>(w.size() / 2), w.end(), before<T>);
        const T got = px<T>(dst, y, x * cn + c), want = w[w.size() / 2];
        if (!same(got, want)) {
          // Unary plus promotes uint8_t to int, so the message shows a number and not a character.
          FAIL() << what << ": at " << y << "," << x << " channel " << c << " got " << +got << " want " << +want;
        }
      }
    }
  }
}

struct Shape {
  int rows, cols;
};

template <class T>
void check_depth(int depth, const std::vector<int>& ksizes) {
  // The 2x3 image is smaller than even the 3x3 aperture in one direction, so its windows repeat
  // edge pixels.
  const Shape shapes[] = {{1, 37}, {29, 1}, {2, 3}, {11, 67}, {6, 130}};
  unsigned seed = 1;
  for (int ksize : ksizes) {
    for (int cn : {1, 3, 4}) {
      for (const Shape& s : shapes) {
        for (bool few : {false, true}) {
          Mat src(s.rows, s.cols, OV_MAKETYPE(depth, cn));
          fill<T>(src, seed++, few);
          expect_median<T>(src, ksize,
                           "ksize " + std::to_string(ksize) + " cn " + std::to_string(cn) + " " +
                               std::to_string(s.rows) + "x" + std::to_string(s.cols) + (few ? " few values" : ""));
        }
      }
      // A view with steps: the pixels around it must not leak into its borders.
      Mat big(23, 90, OV_MAKETYPE(depth, cn));
      fill<T>(big, seed++, false);
      expect_median<T>(big.roi(5, 3, 71, 17), ksize,
                       "view, ksize " + std::to_string(ksize) + " cn " + std::to_string(cn));
    }
  }
}

TEST(MedianBlur, EveryApertureDepthAndChannelCount) {
  check_depth<uint8_t>(OV_8U, {3, 5, 7, 9, 11, 13, 15});
  check_depth<uint16_t>(OV_16U, {3, 5, 7, 9});
  check_depth<float>(OV_32F, {3, 5, 7, 9});
}

// The large 8-bit apertures against a plain sliding window: each row's window histogram counted
// at its first pixel, then moved one column at a time.
void expect_counted_median(const Mat& src, int ksize, const std::string& what) {
  Mat dst;
  ovix::median_blur(src, dst, ksize);
  ASSERT_EQ(dst.rows, src.rows);
  ASSERT_EQ(dst.cols, src.cols);
  ASSERT_EQ(dst.type(), src.type());
  // rank is the zero-based position of the median in the sorted window: 225 / 2 = 112 for ksize
  // 15.
  const int r = ksize / 2, cn = src.channels(), rank = ksize * ksize / 2;
  auto at = [&](int y, int x, int c) {
    return px<uint8_t>(src, std::clamp(y, 0, src.rows - 1), std::clamp(x, 0, src.cols - 1) * cn + c);
  };
  for (int y = 0; y < src.rows; ++y) {
    for (int c = 0; c < cn; ++c) {
      // Rebuilt for each row and channel, so an error in sliding cannot carry over into the next
      // row.
      int count[256] = {};
      for (int i = -r; i <= r; ++i) {
        for (int j = -r; j <= r; ++j) ++count[at(y + i, j, c)];
      }
      for (int x = 0; x < src.cols; ++x) {
        if (x > 0) {
          for (int i = -r; i <= r; ++i) {
            // With r = 7, moving from x = 0 to x = 1 drops column -7 and adds column 8. Both go
            // through the same clamping as the initial count, so what is removed was counted
            // before and the total stays ksize * ksize.
            --count[at(y + i, x - 1 - r, c)];
            ++count[at(y + i, x + r, c)];
          }
        }
        int want = 0;
        // Stops at the first level whose cumulative count exceeds rank. With counts 3, 2, 4 for
        // levels 0, 1, 2 and rank 4, seen goes from 3 to 5 and want is 1. The total exceeds rank,
        // so want cannot run past 255.
        for (int seen = count[0]; seen <= rank;) seen += count[++want];
        const int got = px<uint8_t>(dst, y, x * cn + c);
        if (got != want)
          FAIL() << what << ": at " << y << "," << x << " channel " << c << " got " << got << " want " << want;
      }
    }
  }
}

// Images whose medians stay in a few bins (noise, few values, one value at the top of the range)
// or wander through all of them: blocks of random levels, stripes of black and white of random
// widths (the median jumps across the range), and a ramp.
enum class Pattern { kNoise, kFewValues, kWhite, kBlocks, kStripes, kRamp };

Mat pattern_image(int rows, int cols, int cn, Pattern pattern, unsigned seed) {
  Mat m(rows, cols, OV_MAKETYPE(OV_8U, cn));
  std::mt19937 rng(seed);
  // One level per channel for each 6x6 block. The extra block covers the remainder: 70 columns
  // need indices 0 to 11, and 70 / 6 + 1 is 12.
  std::vector<int> level(static_cast<size_t>((rows / 6 + 1) * (cols / 6 + 1) * cn));
  for (int& v : level) v = static_cast<int>(rng() % 256);
  std::vector<int> stripe(static_cast<size_t>(cols));
  // Each pass of the outer loop fills one stripe of 1 to 40 columns, cut off at the right edge,
  // then flips between 0 and 255.
  for (int x = 0, value = 0; x < cols; value = 255 - value) {
    for (int w = 1 + static_cast<int>(rng() % 40); w > 0 && x < cols; --w) stripe[static_cast<size_t>(x++)] = value;
  }
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      for (int c = 0; c < cn; ++c) {
        int v = 0;
        switch (pattern) {
          case Pattern::kNoise:
            v = static_cast<int>(rng() % 256);
            break;
          case Pattern::kFewValues:
            v = static_cast<int>(rng() % 3);
            break;
          case Pattern::kWhite:
            v = 255;
            break;
          case Pattern::kBlocks:
            // The noise is -20 to 20 around the block's level, and the index must use the same
            // block stride as the allocation of level.
            v = level[static_cast<size_t>(((y / 6) * (cols / 6 + 1) + x / 6) * cn + c)] + static_cast<int>(rng() % 41) -
                20;
            break;
          case Pattern::kStripes:
            // Black becomes 0 to 7 and white 248 to 255, so the median's jump spans nearly the
            // whole histogram.
            v = stripe[static_cast<size_t>(x)] == 0 ? static_cast<int>(rng() % 8) : 255 - static_cast<int>(rng() % 8);
            break;
          case Pattern::kRamp: {  // up and down again
            // A triangle wave of period 510: t = 255 gives 255 and t = 509 gives 1. The 50 per
            // channel puts the channels at different phases.
            const int t = (x + 2 * y + c * 50) % 510;
            v = (t < 255 ? t : 510 - t) + static_cast<int>(rng() % 5);
            break;
          }
        }
        // Without the clamp, a level of 250 plus 20 would wrap to 14.
        px<uint8_t>(m, y, x * cn + c) = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return m;
}

TEST(MedianBlur, LargeAperturesAgainstSlidingWindows) {
  const Pattern patterns[] = {Pattern::kNoise,  Pattern::kFewValues, Pattern::kWhite,
                              Pattern::kBlocks, Pattern::kStripes,   Pattern::kRamp};
  // Indexed together with patterns, so both lists must keep the same order.
  const char* const names[] = {"noise", "few values", "white", "blocks", "stripes", "ramp"};
  unsigned seed = 100;
  for (int ksize : {15, 17, 21, 31, 63, 255}) {
    const std::string k = "ksize " + std::to_string(ksize);
    for (int cn : {1, 3, 4}) {
      for (size_t p = 0; p < std::size(patterns); ++p) {
        expect_counted_median(pattern_image(23, 70, cn, patterns[p], seed++), ksize,
                              k + " cn " + std::to_string(cn) + " " + names[p]);
      }
      // Images thinner than the aperture, and a view whose surroundings must not leak in.
      for (const Shape& s : {Shape{1, 1}, Shape{1, 300}, Shape{300, 1}, Shape{2, 3}}) {
        expect_counted_median(
            pattern_image(s.rows, s.cols, cn, Pattern::kNoise, seed++), ksize,
            k + " cn " + std::to_string(cn) + " " + std::to_string(s.rows) + "x" + std::to_string(s.cols));
      }
      const Mat big = pattern_image(60, 130, cn, Pattern::kBlocks, seed++);
      expect_counted_median(big.roi(7, 5, 100, 41), ksize, k + " cn " + std::to_string(cn) + " view");
    }
  }
  // Images wider than the strips the columns are walked in, the last strip narrow.
  for (int ksize : {15, 63, 255}) {
    for (size_t p = 0; p < std::size(patterns); ++p) {
      expect_counted_median(pattern_image(37, 1100, 1, patterns[p], seed++), ksize,
                            "wide, ksize " + std::to_string(ksize) + " " + names[p]);
    }
    expect_counted_median(pattern_image(9, 1040, 3, Pattern::kBlocks, seed++), ksize,
                          "wide, ksize " + std::to_string(ksize) + " cn 3");
  }
}

TEST(MedianBlur, SameResultOnAnyThreadCount) {
  for (int type : {OV_8UC1, OV_8UC3, OV_8UC4, OV_16UC1, OV_32FC1}) {
    for (int ksize : {3, 5, 15, 63}) {
      if (ksize > 9 && OV_MAT_DEPTH(type) != OV_8U) continue;
      Mat src(300, 257, type), one, many;
      if (src.depth() == OV_8U) fill<uint8_t>(src, 7, false);
      if (src.depth() == OV_16U) fill<uint16_t>(src, 7, false);
      if (src.depth() == OV_32F) fill<float>(src, 7, false);
      const int threads = ovix::get_num_threads();
      ovix::set_num_threads(1);
      ovix::median_blur(src, one, ksize);
      ovix::set_num_threads(4);
      ovix::median_blur(src, many, ksize);
      // Restored before the comparisons, because a failing ASSERT leaves the test at once and
      // would otherwise leave four threads set for later tests.
      ovix::set_num_threads(threads);
      const size_t row_bytes = static_cast<size_t>(src.cols) * src.elem_size();
      for (int y = 0; y < src.rows; ++y) {
        // Compares bytes, which is stricter than same(): the sign of a zero and the bits of a NaN
        // must agree too. Only the pixels of a row are compared, not any padding after them.
        ASSERT_EQ(std::memcmp(one.ptr(y), many.ptr(y), row_bytes), 0)
            << "type " << type << " ksize " << ksize << " row " << y;
      }
    }
  }
}

template <class T>
void check_median(int rows, int cols, int type, int ksize, unsigned seed) {
  Mat src(rows, cols, type);
  std::mt19937 rng(seed);
  const int cn = src.channels();
  for (int y = 0; y < rows; ++y) {
    // Values are whole numbers from 0 to 255 for every T, so floats hold no NaN and plain sorting
    // and equality suffice below.
    for (int i = 0; i < cols * cn; ++i) px<T>(src, y, i) = static_cast<T>(rng() % 256);
  }
  Mat dst;
  ovix::median_blur(src, dst, ksize);
  const int r = ksize / 2;
  std::vector<T> w;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      for (int c = 0; c < cn; ++c) {
        w.clear();
        for (int i = -r; i <= r; ++i) {
          for (int j = -r; j <= r; ++j) {
            w.push_back(px<T>(src, std::clamp(y + i, 0, rows - 1), std::clamp(x + j, 0, cols - 1) * cn + c));
          }
        }
        std::sort(w.begin(), w.end());
        ASSERT_EQ(px<T>(dst, y, x * cn + c), w[w.size() / 2]) << "ksize " << ksize << " at " << y << "," << x;
      }
    }
  }
}

TEST(MedianBlur, AgainstSortedWindows) {
  check_median<uint8_t>(13, 17, OV_8UC1, 3, 1);
  check_median<uint8_t>(13, 17, OV_8UC3, 5, 2);
  check_median<uint8_t>(9, 40, OV_8UC4, 7, 3);
  check_median<uint8_t>(20, 11, OV_8UC1, 31, 4);  // window larger than the image
  check_median<uint16_t>(8, 9, OV_16UC1, 5, 5);
  check_median<float>(8, 9, OV_32FC3, 3, 6);
  Mat d;
  // Each of these three calls breaks one rule: an aperture of 11 on 16-bit data, an even aperture,
  // and two channels.
  EXPECT_THROW(ovix::median_blur(Mat(4, 4, OV_16UC1), d, 11), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::median_blur(Mat(4, 4, OV_8UC1), d, 4), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::median_blur(Mat(4, 4, OV_8UC2), d, 3), ovix::exceptions::ArgumentsError);
  // In place.
  Mat a(6, 6, OV_8UC1, ovix::Scalar(7, 0));
  // With rows of 6 bytes this is row 2, column 2. Its window holds eight 7s and one 200, so the
  // median is 7 and the spike must vanish though source and destination are the same matrix.
  a.data[14] = 200;
  ovix::median_blur(a, a, 3);
  EXPECT_EQ(a.data[14], 7);
}

}  // namespace
