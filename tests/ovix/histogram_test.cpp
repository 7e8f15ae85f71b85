// Histograms and intensity transforms: bin layout, exact counts against a direct count, results
// independent of the thread count, the value mappings at their edges.

#include "ovix/imgproc/histogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ovix/core/utility.h"
#include "support/builders.h"

namespace ovix {
namespace {

// With bin_min starting at lo, bin_max ending at hi - 1 and each bin starting one past the
// previous, the bins have no gap and no overlap. For 3 bins over [-5, 5) the rule (v + 5) * 3 / 10
// gives -5..-2, -1..1 and 2..4: -2 yields 9 / 10 = 0, -1 yields 12 / 10 = 1.
TEST(Histogram, BinsPartitionTheRange) {
  struct Case {
    int bins, lo, hi;
  };
  for (const Case c : {Case{1, 0, 1}, Case{3, -5, 5}, Case{7, 0, 256}, Case{256, 0, 256}, Case{10, 1000, 65536}}) {
    Histogram h;
    h.init(c.bins, c.lo, c.hi);
    ASSERT_EQ(h.bin_num, c.bins);
    EXPECT_EQ(h.bin_min.front(), c.lo);
    EXPECT_EQ(h.bin_max.back(), c.hi - 1);
    for (int i = 0; i < c.bins; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (i > 0) {
        EXPECT_EQ(h.bin_min[k], h.bin_max[k - 1] + 1);
      }
      EXPECT_LE(h.bin_min[k], h.bin_mid[k]);
      EXPECT_LE(h.bin_mid[k], h.bin_max[k]);
      // Every value of the bin maps to it by the counting rule.
      for (int v : {h.bin_min[k], h.bin_max[k]})
        EXPECT_EQ((static_cast<int64_t>(v) - c.lo) * c.bins / (static_cast<int64_t>(c.hi) - c.lo), i);
    }
  }
}

TEST(Histogram, CountsMatchADirectCountForAnyThreadCount) {
  for (int type : {OV_8UC1, OV_8UC3, OV_16UC1}) {
    const Mat img = test::random_integers(301, 257, type, 7u + static_cast<unsigned>(type),
                                          OV_MAT_DEPTH(type) == OV_8U ? 256 : 5000);
    Mat mask(301, 257, OV_8UC1);
    std::mt19937 gen(3);
    for (int y = 0; y < mask.rows; ++y)
      for (int x = 0; x < mask.cols; ++x) mask.ptr(y)[x] = static_cast<uint8_t>(gen() % 3 == 0 ? 0 : 9);
    // The limits cut values off at both ends, and 13 divides neither 245 nor 4795, so the bins
    // differ in width.
    const int bins = 13, lo = 5, hi = type == OV_16UC1 ? 4800 : 250;
    std::vector<int64_t> want(static_cast<size_t>(bins), 0);
    for (int y = 0; y < img.rows; ++y)
      for (int x = 0; x < img.cols; ++x) {
        // Zero masks a pixel out; 9 stands for any nonzero value, so a test for 1 or 255 would
        // fail here.
        if (!mask.ptr(y)[x]) continue;
        for (int c = 0; c < img.channels(); ++c) {
          // All channels of a pixel go into the same histogram; the 16-bit type has one channel,
          // so x alone indexes it.
          const int v = type == OV_16UC1 ? reinterpret_cast<const uint16_t*>(img.ptr(y))[x]
                                         : img.ptr(y)[x * img.channels() + c];
          if (v >= lo && v < hi) ++want[static_cast<size_t>((v - lo) * bins / (hi - lo))];
        }
      }
    // The thread count outlives this test, so it is saved here and put back after the loop, which
    // uses EXPECT and therefore does not return early on a mismatch.
    const int threads = get_thread_num();
    for (int n : {1, 8}) {
      set_thread_num(n);
      Histogram h;
      histogram({img}, h, bins, lo, hi, mask, true);
      for (int i = 0; i < bins; ++i) EXPECT_EQ(h.bin_count[static_cast<size_t>(i)], want[static_cast<size_t>(i)]);
    }
    set_thread_num(threads);
  }
}

// Unmasked 8-bit images are counted eight values at a time: widths around that step, single rows
// and columns, regions of a larger image (whose surroundings are not counted) and runs of one
// value.
TEST(Histogram, UnmaskedByteCountsOverEveryWidth) {
  const Mat big = test::random_integers(9, 80, OV_8UC1, 5);
  for (int cols : {1, 7, 8, 9, 17, 63}) {
    for (int rows : {1, 6}) {
      for (bool runs : {false, true}) {
        // At most rows 2..7 and columns 3..65 of the 9 x 80 image are taken, so the region has
        // neighbours on every side.
        Mat img = big(Range(2, 2 + rows), Range(3, 3 + cols)).clone();
        if (runs) img.set_to(Scalar(255));
        const Mat region = big(Range(2, 2 + rows), Range(3, 3 + cols));
        if (runs) img.copy_to(region);
        // Counted after the copy, from the region itself, so the expectation follows whatever the
        // region holds by then.
        std::vector<int> want(256, 0);
        for (int y = 0; y < rows; ++y)
          for (int x = 0; x < cols; ++x) ++want[region.ptr(y)[x]];
        Histogram h;
        histogram({region}, h, 256, 0, 256, Mat(), false);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(h.bin_count[static_cast<size_t>(v)], want[static_cast<size_t>(v)]) << cols << "x" << rows << " value " << v;
      }
    }
  }
}

// The lowest value present must map to 0: a plain cumulative share would send 10 to 3/4 of 255,
// about 191.
TEST(Histogram, EqualizationSpreadsTwoValuesToTheEnds) {
  Mat m(2, 2, OV_8UC1);
  const uint8_t values[4] = {10, 10, 10, 200};
  for (int i = 0; i < 4; ++i) m.ptr(i / 2)[i % 2] = values[i];
  Mat dst;
  ASSERT_TRUE(histogram_equalization(m, dst));
  EXPECT_EQ(dst.ptr(0)[0], 0);
  EXPECT_EQ(dst.ptr(1)[1], 255);
}

TEST(Histogram, TransformsRefuseWhatTheyCannotTake) {
  Mat dst;
  const Mat f32(4, 4, OV_32FC1, Scalar(1));
  EXPECT_FALSE(histogram_equalization(f32, dst));
  EXPECT_FALSE(contrast_enhance(f32, dst, 1, 1));
  EXPECT_FALSE(gamma_transform(Mat(), dst, 1, 1, 0));
  EXPECT_FALSE(illumination_correction(Mat(4, 4, OV_8UC2, Scalar(3)), dst, 10));
  // The refused calls share dst, so this shows that none of them left an output behind.
  EXPECT_TRUE(dst.empty());
}

}  // namespace
}  // namespace ovix
