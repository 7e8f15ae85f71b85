// The array functions where C++ sees more than the Python tests: raw buffer contents and
// alignment, the text of a printed matrix, and results that must not depend on the thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "engine/kernels/byte_lut.h"
#include "ovix/arithm.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "support/builders.h"

namespace {

using ovix::test::same;

using ovix::Mat;

TEST(RawBuffers, AlignedRecordedAndFreedOnce) {
  for (size_t size : {0u, 1u, 15u, 16u, 1000u}) {
    void* p = ovix::fast_malloc(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    // A request for 0 bytes is recorded as 1, which leaves a recorded size of 0 to mean that the
    // address is no live buffer.
    EXPECT_EQ(ovix::detail::fast_buffer_size(p), size == 0 ? 1u : size);
    ovix::fast_free(p);
    EXPECT_EQ(ovix::detail::fast_buffer_size(p), 0u);
    // The record went with the first free, so a second one is refused just like the address of a
    // local variable below.
    EXPECT_THROW(ovix::fast_free(p), ovix::exceptions::ArgumentsError);
  }
  int local = 0;
  EXPECT_THROW(ovix::fast_free(&local), ovix::exceptions::ArgumentsError);
  void* kept = ovix::alloc_singleton_buffer(8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(kept) % 64, 0u);
  EXPECT_THROW(ovix::fast_free(kept), ovix::exceptions::ArgumentsError);
  EXPECT_NO_THROW(ovix::fast_free(nullptr));
}

TEST(RawBuffers, ScalarToRawData) {
  const ovix::Scalar s(1.5, -2, 300, 4);
  uint8_t bytes[8] = {};
  // The 7 counts single values, not pixels: 1.5, -2 and 300 become 2, 0 and 255, written twice,
  // then the first once more. The fourth scalar value has no channel to go to.
  ovix::scalar_to_raw_data(s, bytes, OV_8UC3, 7);
  const uint8_t want_bytes[8] = {2, 0, 255, 2, 0, 255, 2, 0};  // rounded to even, saturated, repeated
  EXPECT_EQ(std::memcmp(bytes, want_bytes, 8), 0);
  double d[4] = {};
  ovix::scalar_to_raw_data(s, d, OV_64FC4);
  EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{1.5, -2, 300, 4}));
  // Nine doubles would run past the four in d, so this has to throw before it writes.
  EXPECT_THROW(ovix::scalar_to_raw_data(s, d, OV_64FC2, 9), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::scalar_to_raw_data(s, nullptr, OV_8UC1), ovix::exceptions::ArgumentsError);
}

TEST(MatText, RowsAndChannels) {
  Mat m(2, 2, OV_8UC2);
  // Values wrap at 256, so the last one, 7 * 40 = 280, prints as 24.
  for (int i = 0; i < 8; ++i) m.data[i] = static_cast<unsigned char>(i * 40);
  std::ostringstream out;
  out << m;
  EXPECT_EQ(out.str(), "[0, 40, 80, 120;\n 160, 200, 240, 24]");
  std::ostringstream empty;
  empty << Mat();
  EXPECT_EQ(empty.str(), "[]");
}

// A linear congruential generator that wraps at 32 bits, so a seed gives the same bytes on every
// run. The top byte is used because the low bits of such a generator repeat after few steps. Bytes
// are written whatever the type, so a float matrix filled this way could hold NaNs.
Mat noise(int rows, int cols, int type, uint32_t seed) {
  Mat m(rows, cols, type);
  uint32_t x = seed;
  for (size_t i = 0; i < m.total() * m.elem_size(); ++i) {
    x = x * 1664525u + 1013904223u;
    m.data[i] = static_cast<unsigned char>(x >> 24);
  }
  return m;
}

TEST(ThreadCount, ResultsDoNotDependOnIt) {
  const Mat img = noise(1500, 1300, OV_8UC1, 1);
  Mat f;
  // At most 256 distinct values fall on 1,950,000 pixels, so the smallest and largest occur many
  // times. Comparing their positions therefore also checks that ties are settled alike for every
  // thread count.
  img.convert_to(f, OV_32F, 0.37, -20);
  struct Run {
    double lo, hi;
    ovix::Point at_lo, at_hi;
    int nz;
    Mat sum, sqsum, red, flipped, planes0;
  };
  auto run = [&](int threads) {
    ovix::set_num_threads(threads);
    Run r;
    ovix::min_max_loc(f, &r.lo, &r.hi, &r.at_lo, &r.at_hi);
    r.nz = ovix::count_non_zero(img);
    ovix::integral(img, r.sum, ovix::_OutputArray(r.sqsum), OV_64F, OV_32F);
    ovix::reduce(f, r.red, 0, ovix::kReduceSum, OV_64F);
    ovix::flip(img, r.flipped, ovix::kFlip135);
    std::vector<Mat> parts;
    ovix::split(noise(700, 900, OV_16UC3, 2), parts);
    r.planes0 = parts[0];
    return r;
  };
  const Run one = run(1), many = run(8);
  // The thread count outlasts the lambda, so it is reset here, or later tests would run with eight
  // threads.
  ovix::set_num_threads(-1);
  EXPECT_EQ(one.lo, many.lo);
  EXPECT_EQ(one.hi, many.hi);
  EXPECT_EQ(one.at_lo.x, many.at_lo.x);
  EXPECT_EQ(one.at_lo.y, many.at_lo.y);
  EXPECT_EQ(one.at_hi.x, many.at_hi.x);
  EXPECT_EQ(one.at_hi.y, many.at_hi.y);
  EXPECT_EQ(one.nz, many.nz);
  EXPECT_TRUE(same(one.sum, many.sum));
  EXPECT_TRUE(same(one.sqsum, many.sqsum));
  EXPECT_TRUE(same(one.red, many.red));
  EXPECT_TRUE(same(one.flipped, many.flipped));
  EXPECT_TRUE(same(one.planes0, many.planes0));
}

// The tilted image of a larger picture against its definition, in exact integers.
TEST(Integral, TiltedMatchesDefinition) {
  const Mat img = noise(23, 31, OV_8UC1, 5);
  Mat sum, sq, tilted;
  ovix::integral(img, sum, ovix::_OutputArray(sq), ovix::_OutputArray(tilted));
  ASSERT_EQ(tilted.type(), OV_32SC1);
  for (int Y = 0; Y <= img.rows; ++Y) {
    for (int X = 0; X <= img.cols; ++X) {
      // Entry (Y, X) sums a triangle that widens upwards from pixel (X - 1, Y - 1). For Y = 2, X =
      // 3 it takes x = 2 in row 1 and x = 1 .. 3 in row 0. Row 0 of the result is zero, and at X =
      // 0 the apex lies left of the image while the upper rows still reach into it.
      int64_t want = 0;
      for (int y = 0; y < Y; ++y)
        for (int x = 0; x < img.cols; ++x)
          if (std::abs(x - X + 1) <= Y - y - 1) want += img.ptr(y)[x];
      ASSERT_EQ(reinterpret_cast<const int32_t*>(tilted.ptr(Y))[X], want) << X << ", " << Y;
    }
  }
}

// Empty inputs give empty (or zero) results or the library's ArgumentsError, never an internal
// check failure.
TEST(EmptyInputs, AnsweredOrRefused) {
  const Mat empty, no_rows(0, 5, OV_8UC1), one(3, 4, OV_32FC1, ovix::Scalar(1)), no_templates(0, 4, OV_32FC1);
  Mat d, d2;
  std::vector<Mat> v;
  // Both start at 1, so the 0 expected below must have been written by min_max_loc.
  double a = 1, b = 1;
  ovix::Point p, q;
  EXPECT_NO_THROW(ovix::flip(empty, d, ovix::kBoth));
  EXPECT_NO_THROW(ovix::flip(no_rows, d, ovix::kFlip45));
  EXPECT_NO_THROW(ovix::transpose(empty, d));
  EXPECT_NO_THROW(ovix::split(empty, v));
  EXPECT_EQ(ovix::count_non_zero(empty), 0);
  EXPECT_NO_THROW(ovix::find_non_zero(empty, d));
  EXPECT_TRUE(d.empty());
  ovix::min_max_loc(empty, &a, &b, &p, &q);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(p.x, -1);
  EXPECT_TRUE(ovix::check_range(empty));
  // Three queries against no templates keep their three rows, but the two neighbours asked for
  // shrink to no columns.
  EXPECT_NO_THROW(ovix::batch_distance(one, no_templates, d, -1, ovix::_OutputArray(d2), ovix::kNormL2, 2));
  EXPECT_EQ(d.rows, 3);
  EXPECT_EQ(d.cols, 0);
  EXPECT_THROW(ovix::integral(empty, d), ovix::exceptions::ArgumentsError);
  EXPECT_NO_THROW(ovix::merge(v, d));  // the one empty plane of split
  // No planes at all give merge neither a size nor a type, so it throws; tile_images answers the
  // same list with false.
  v.clear();
  EXPECT_THROW(ovix::merge(v, d), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::reduce(empty, d, 0, ovix::kReduceSum), ovix::exceptions::ArgumentsError);
  EXPECT_FALSE(ovix::tile_images(v, d, 2, ovix::kTileOrderHorizontal));
}

// Every byte-table kernel the CPU has gives the plain lookup for every byte value, at lengths
// around and below one vector, in place, and on rows starting at odd addresses.
TEST(ByteTables, EveryKernelLooksUpEveryByte) {
  uint8_t table[256];
  std::mt19937 rng(4);
  for (uint8_t& t : table) t = static_cast<uint8_t>(rng());
  std::vector<uint8_t> src(1024 + 3);
  // 37 is odd, so 256 successive indices give every byte value once. The i >> 8 term moves the
  // pattern by one in each block, so a value does not keep the same place within a vector.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
  std::vector<ovix::detail::ByteLutKernel> kernels;
  for (const auto& k : ovix::detail::byte_lut_tiers()) kernels.push_back(k.fn);
  for (size_t k = 0; k < kernels.size(); ++k) {
    for (size_t n : {0u, 1u, 15u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 300u, 1024u}) {
      for (size_t shift : {0u, 3u}) {
        std::vector<uint8_t> d(n + shift, 0xAA), in_place(src.begin() + shift, src.begin() + shift + n);
        kernels[k](table, src.data() + shift, d.data() + shift, n);
        kernels[k](table, in_place.data(), in_place.data(), n);
        for (size_t i = 0; i < n; ++i) {
          ASSERT_EQ(d[shift + i], table[src[shift + i]]) << "kernel " << k << " length " << n << " at " << i;
          ASSERT_EQ(in_place[i], table[src[shift + i]]) << "kernel " << k << " in place, length " << n;
        }
        for (size_t i = 0; i < shift; ++i) ASSERT_EQ(d[i], 0xAA) << "kernel " << k << " wrote before the row";
      }
    }
  }
}

// Byte tables through lut: unsigned and signed sources, several channels, a region with steps.
TEST(ByteTables, LutOfUnsignedAndSignedSources) {
  Mat table(1, 256, OV_8UC1);
  // 7 is odd, so all 256 entries differ and a wrong index cannot give the right value.
  for (int i = 0; i < 256; ++i) table.data[i] = static_cast<uint8_t>(i * 7 + 3);
  for (int type : {OV_8UC1, OV_8UC3, OV_8SC1, OV_8SC4}) {
    Mat big(9, 77, type);
    for (size_t i = 0; i < big.total() * big.elem_size(); ++i) big.data[i] = static_cast<uint8_t>(i * 13 + 5);
    // The view is 71 of 77 columns wide, so its rows are not adjacent in memory and must be walked
    // by their step.
    const Mat src = big(ovix::Range(1, 8), ovix::Range(2, 73));
    Mat d;
    ovix::lut(src, table, d);
    ASSERT_EQ(d.type(), OV_MAKETYPE(OV_8U, src.channels()));
    const size_t n = static_cast<size_t>(src.cols) * static_cast<size_t>(src.channels());
    for (int y = 0; y < src.rows; ++y) {
      for (size_t i = 0; i < n; ++i) {
        const uint8_t b = src.ptr(y)[i];
        // Signed sources index the table from their lowest value: byte 0x80 is -128 and takes
        // entry 0, 0 takes entry 128 and 127 takes entry 255.
        const int index = src.depth() == OV_8S ? static_cast<int8_t>(b) + 128 : b;
        ASSERT_EQ(d.ptr(y)[i], table.data[index]) << "type " << type << " at " << y << "," << i;
      }
    }
  }
}

}  // namespace
