/*
 * Checks the matrix class through its header fields and its results: layout, storage and reference
 * counts, scalar fills, regions, pointer checks, row growth, expressions and the lookup of live
 * blocks by address. Small inputs often come from ramp(), whose values tell an element's position,
 * and contents are compared through packed_bytes(), which flattens regions with gaps. Sharing is
 * seen through count_of() and the data pointers. Refused arguments are expected as ArgumentsError
 * and failed checks as AssertFailure, with std::cerr captured around the latter. The large-fill
 * test changes the thread count and sets it again at its end, because later tests share it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/detail/half.h"
#include "ovix/core/mat_blocks.h"
#include "ovix/ovix.h"

using ovix::DepthTypes;
using ovix::Mat;
using ovix::Range;
using ovix::Rect;
using ovix::Scalar;
using ArgumentsError = ovix::exceptions::ArgumentsError;
using AssertFailure = ovix::exceptions::GeneralOvixAssertException;

namespace {

// 0 stands for no counted block: either no data, or storage that belongs to the caller, as both
// leave u null.
int count_of(const Mat& m) { return m.u == nullptr ? 0 : m.u->int_a; }

class QuietStderr {
 public:
  QuietStderr() : old_(std::cerr.rdbuf(sink_.rdbuf())) {}
  ~QuietStderr() { std::cerr.rdbuf(old_); }

 private:
  std::stringstream sink_;
  std::streambuf* old_;
};

// rows x cols of 8-bit values y * 16 + x.
Mat ramp(int rows, int cols) {
  Mat m(rows, cols, OV_8UC1);
  // Row offsets go through step, and a value gives its position: row 2, column 1 holds 33. Values
  // are distinct up to 16 x 16; with more columns, neighbouring rows would repeat values.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) m.data[y * m.step.p[0] + x] = static_cast<unsigned char>(y * 16 + x);
  return m;
}

std::vector<unsigned char> packed_bytes(const Mat& m) {
  std::vector<unsigned char> out(m.total() * m.elem_size());
  m.to_chars(reinterpret_cast<char*>(out.data()), out.size());
  return out;
}

}  // namespace

TEST(MatHeader, FlagWordAndShapeOfEachConstructor) {
  struct Case {
    const char* name;
    Mat m;
    int flags, dims, rows, cols;
    size_t step0, step1;
  };
  std::vector<unsigned char> buf(64);
  // The low bits of a flag word carry the type (OV_8UC3 gives 0x10), and 0x4000 appears where rows
  // follow without a gap. Step 8 with 3-byte rows clears it, while the one-row header keeps it at
  // step 16, because no second row follows.
  const Case cases[] = {
      {"default", Mat(), 0x42FF0000, 0, 0, 0, 0, 0},
      {"1x1 32F", Mat(1, 1, OV_32FC1), 0x42FF4005, 2, 1, 1, 4, 4},
      {"depth form", Mat(2, 3, DepthTypes::kDepth_U16, 3), 0x42FF4000 | OV_16UC3, 2, 2, 3, 18, 6},
      {"16F", Mat(2, 3, OV_16FC1), 0x42FF4007, 2, 2, 3, 6, 2},
      {"size", Mat(ovix::Size(5, 4), OV_8UC3), 0x42FF4010, 2, 4, 5, 15, 3},
      {"vector 1-d", Mat(std::vector<int>{7}, OV_32SC1), 0x42FF4004, 2, 7, 1, 4, 4},
      {"external padded", Mat(2, 3, OV_8UC1, buf.data(), 8), 0x42FF0000, 2, 2, 3, 8, 1},
      {"external packed", Mat(2, 3, OV_8UC1, buf.data()), 0x42FF4000, 2, 2, 3, 3, 1},
      {"external one row", Mat(1, 3, OV_8UC1, buf.data(), 16), 0x42FF4000, 2, 1, 3, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.m.flags, c.flags);
    EXPECT_EQ(c.m.dims, c.dims);
    EXPECT_EQ(c.m.rows, c.rows);
    EXPECT_EQ(c.m.cols, c.cols);
    // Up to two dimensions, both pointers lead into the header itself, so a copied header has to
    // point them at its own fields rather than take over the source's.
    EXPECT_EQ(c.m.step.p, c.m.step.buf);
    EXPECT_EQ(c.m.size.p, &c.m.rows);
    EXPECT_EQ(c.m.step.buf[0], c.step0);
    EXPECT_EQ(c.m.step.buf[1], c.step1);
  }
}

TEST(MatHeader, MoreThanTwoDimensionsLiveOnTheHeap) {
  // An element is two 16-bit channels, 4 bytes, so the steps are 4, 4 * 4 = 16 and 3 * 16 = 48.
  Mat m(std::vector<int>{2, 3, 4}, OV_16SC2);
  EXPECT_EQ(m.dims, 3);
  EXPECT_EQ(m.rows, -1);
  EXPECT_EQ(m.cols, -1);
  EXPECT_EQ(m.size.p[-1], 3);
  EXPECT_NE(m.step.p, m.step.buf);
  EXPECT_EQ(m.step.p[0], 48u);
  EXPECT_EQ(m.step.p[1], 16u);
  EXPECT_EQ(m.step.p[2], 4u);
  EXPECT_EQ(m.total(), 24u);
  EXPECT_EQ(m.total(1), 12u);
  // The second argument is an exclusive end, so this takes dimension 1 alone, while total(1) runs
  // to the last one, 3 * 4.
  EXPECT_EQ(m.total(1, 2), 3u);
  EXPECT_EQ(m.data_byte_size(), 4u);  // rows * cols is 1 beyond two dimensions
  Mat copy = m;
  EXPECT_NE(copy.size.p, m.size.p);
  EXPECT_TRUE(copy.size == m.size);
  EXPECT_EQ(count_of(m), 2);
  QuietStderr quiet;
  // Neither a width and height nor a single step can describe three dimensions, so both
  // conversions fail a check.
  EXPECT_THROW(static_cast<void>(m.size()), AssertFailure);
  EXPECT_THROW(static_cast<void>(static_cast<size_t>(m.step)), AssertFailure);
}

TEST(MatHeader, RefusedShapesThrowAndLeaveTheMatrixAlone) {
  Mat m(2, 2, OV_8UC1);
  unsigned char* data = m.data;
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // Step 3 is shorter than a 4-byte row, and in the 16-bit case it would split a 2-byte channel. A
  // Scalar holds four values, too few for five channels. The overflow case multiplies to more
  // bytes than size_t can count.
  const Case cases[] = {
      {"negative extent", [&] { m.create(-1, 2, OV_8UC1); }},
      {"bad type", [&] { m.create(2, 2, 4096); }},
      {"bad depth", [&] { m.create(2, 2, static_cast<DepthTypes>(9), 1); }},
      {"no channels", [&] { m.create(2, 2, DepthTypes::kDepth_U8, 0); }},
      {"too many dims", [&] { m.create(std::vector<int>(33, 1), OV_8UC1); }},
      {"byte overflow", [&] { m.create(std::vector<int>{INT_MAX, INT_MAX, INT_MAX}, OV_64FC4); }},
      {"null sizes", [&] { m.create(3, nullptr, OV_8UC1); }},
      {"short step", [&] { Mat e(2, 4, OV_8UC1, data, 3); }},
      {"split channel", [&] { Mat e(2, 1, OV_16UC1, data, 3); }},
      {"scalar over 4 channels", [&] { Mat e(2, 2, OV_MAKETYPE(OV_8U, 5), Scalar(1, 2)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.call(), ArgumentsError);
    // Arguments have to be checked before the old block is let go; a create() that released first
    // would fail here.
    EXPECT_EQ(m.data, data);
    EXPECT_EQ(m.rows, 2);
  }
}

TEST(MatStorage, CreateReusesMatchingDataOnly) {
  Mat m(3, 4, OV_8UC3);
  unsigned char* data = m.data;
  m.create(3, 4, OV_8UC3);
  EXPECT_EQ(m.data, data);
  m.create(ovix::Size(4, 3), OV_8UC3);
  EXPECT_EQ(m.data, data);
  m.create(std::vector<int>{3, 4}, OV_8UC3);
  EXPECT_EQ(m.data, data);
  std::vector<unsigned char> buf(12);
  Mat ext(3, 4, OV_8UC1, buf.data());
  ext.create(3, 4, OV_8UC1);  // caller storage of the right shape is kept as well
  EXPECT_EQ(ext.data, buf.data());
  EXPECT_EQ(ext.u, nullptr);
  Mat shared = m;
  // 4 x 3 needs the same 36 bytes, but another shape still means a new block. shared keeps the old
  // one alive, so its address cannot be handed out again and the comparison is reliable.
  m.create(4, 3, OV_8UC3);
  EXPECT_NE(m.data, data);
  EXPECT_EQ(count_of(m), 1);
  EXPECT_EQ(count_of(shared), 1);
  EXPECT_EQ(shared.data, data);
}

TEST(MatStorage, ReleaseAndDeallocateDetachWithoutFreeingSharedData) {
  Mat a = ramp(3, 3);
  Mat b = a;
  ASSERT_EQ(count_of(a), 2);
  // a still holds a reference, so this gives up b's and leaves the bytes in place.
  b.deallocate();
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.u, nullptr);
  EXPECT_EQ(count_of(a), 1);
  EXPECT_EQ(a.data[4], 17);  // still alive
  b.release();              // a second release counts nothing down
  EXPECT_EQ(count_of(a), 1);
  a.release();
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.rows, 0);
  EXPECT_TRUE(a.empty());
  Mat c = ramp(2, 2);
  c.addref();
  EXPECT_EQ(count_of(c), 2);
  c.release();
  EXPECT_EQ(c.u, nullptr);
}

TEST(MatStorage, AllocatorsAndExternalData) {
  EXPECT_EQ(Mat::get_default_allocator(), Mat::get_std_allocator());
  Mat::set_default_allocator(nullptr);
  EXPECT_EQ(Mat::get_default_allocator(), Mat::get_std_allocator());
  std::vector<unsigned char> buf(6, 9);
  {
    Mat ext(2, 3, OV_8UC1, buf.data());
    Mat copy = ext;
    EXPECT_EQ(copy.u, nullptr);
    EXPECT_EQ(copy.datalimit, buf.data() + 6);
  }
  // Both headers are gone by now; the storage belongs to buf and must not have been freed with
  // them.
  EXPECT_EQ(buf[5], 9);
}

TEST(MatFill, ScalarsSaturateIntoEveryDepth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int type;
    Scalar s;
    std::vector<double> expected;  // per channel
  };
  // Integer depths round halves to even (7.5 to 8, 2.5 to 2), clamp at their limits and turn NaN
  // into 0. 70000 is beyond the half-precision range and becomes infinity.
  const Case cases[] = {
      {OV_8UC3, Scalar(-5, 300, 7.5), {0, 255, 8}},
      {OV_8SC2, Scalar(-200, nan), {-128, 0}},
      {OV_16UC1, Scalar(65535.6, 0), {65535}},
      {OV_16SC1, Scalar(-40000, 0), {-32768}},
      {OV_32SC4, Scalar(1e12, -1e12, 2.5, nan), {2147483647, -2147483648.0, 2, 0}},
      {OV_32FC2, Scalar(0.1, -3), {static_cast<double>(0.1f), -3}},
      {OV_64FC1, Scalar(0.1, 0), {0.1}},
      {OV_16FC2, Scalar(1.5, 70000), {1.5, std::numeric_limits<double>::infinity()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Mat m(3, 5, c.type, c.s);
    const int cn = m.channels();
    ASSERT_EQ(static_cast<size_t>(cn), c.expected.size());
    for (size_t e = 0; e < m.total(); ++e) {
      for (int k = 0; k < cn; ++k) {
        // Element e is found without the steps, which works because a freshly created matrix has
        // no row gaps.
        const unsigned char* p = m.data + e * m.elem_size() + k * m.elem_size1();
        double v = 0;
        switch (m.depth()) {
          case OV_8U: v = *p; break;
          case OV_8S: v = *reinterpret_cast<const int8_t*>(p); break;
          case OV_16U: v = *reinterpret_cast<const uint16_t*>(p); break;
          case OV_16S: v = *reinterpret_cast<const int16_t*>(p); break;
          case OV_32S: v = *reinterpret_cast<const int32_t*>(p); break;
          case OV_32F: v = *reinterpret_cast<const float*>(p); break;
          case OV_64F: v = *reinterpret_cast<const double*>(p); break;
          case OV_16F: v = ovix::detail::half_to_float(*reinterpret_cast<const uint16_t*>(p)); break;
        }
        ASSERT_EQ(v, c.expected[static_cast<size_t>(k)]) << e << " " << k;
      }
    }
  }
}

TEST(MatFill, LargeFillsAreCompleteWhateverTheThreadCount) {
  for (int threads : {0, 1, 4}) {
    ovix::set_num_threads(threads);
    // With three different channel values, a fill divided between threads at a wrong offset would
    // break the 1, 2, 3 pattern.
    Mat m(1023, 1021, OV_16UC3, Scalar(1, 2, 3));
    const auto* p = reinterpret_cast<const uint16_t*>(m.data);
    for (size_t i = 0; i < m.total() * 3; ++i) ASSERT_EQ(p[i], i % 3 + 1) << threads;
    Mat region(m, Rect(3, 5, 100, 200));
    region = Mat(region);  // fill through a non-continuous region
    Mat filled(std::vector<int>{2, 3, 4}, OV_8UC1, Scalar(7, 0));
    EXPECT_EQ(packed_bytes(filled), std::vector<unsigned char>(24, 7));
  }
  // The setting outlasts the loop; without this call later tests would run with 4 threads.
  ovix::set_num_threads(-1);
}

TEST(MatRegion, RegionsShareDataAndKnowTheirBlock) {
  Mat m = ramp(5, 6);
  struct Case {
    const char* name;
    Mat r;
    // first is the offset of the region's first byte in m. With 6-byte rows, roi(1, 1, 2, 3)
    // starts at 6 + 1 = 7; its last two arguments are width and height, hence 3 rows of 2.
    int rows, cols, first;
    bool continuous, submatrix;
  };
  // A region of the full shape is no submatrix, while an empty range is one: row_range(2, 2) has
  // no rows but still points at byte 12.
  const Case cases[] = {
      {"row", m.row(2), 1, 6, 12, true, true},
      {"col", m.col(1), 5, 1, 1, false, true},
      {"row range", m.row_range(1, 3), 2, 6, 6, true, true},
      {"col range", m.col_range(Range(2, 4)), 5, 2, 2, false, true},
      {"roi", m.roi(1, 1, 2, 3), 3, 2, 7, false, true},
      {"rect", m(Rect(0, 0, 6, 5)), 5, 6, 0, true, false},
      {"all", m(Range::all(), Range::all()), 5, 6, 0, true, false},
      {"ranges", m(std::vector<Range>{Range(4, 5), Range(0, 6)}), 1, 6, 24, true, true},
      {"empty rows", m.row_range(2, 2), 0, 6, 12, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.r.rows, c.rows);
    EXPECT_EQ(c.r.cols, c.cols);
    EXPECT_EQ(c.r.data, m.data + c.first);
    EXPECT_EQ(c.r.is_continuous(), c.continuous);
    EXPECT_EQ(c.r.is_submatrix(), c.submatrix);
    EXPECT_EQ(c.r.u, m.u);
    EXPECT_EQ(c.r.datastart, m.datastart);
    EXPECT_EQ(c.r.datalimit, m.datalimit);
    // dataend is one past the last byte of the last row, for the roi 2 * 6 + 2 = 14 bytes after
    // its start. Without rows there is no last row to measure from.
    if (c.rows > 0) {
      EXPECT_EQ(c.r.dataend, c.r.data + (c.rows - 1) * 6 + c.cols);
    }
  }
  Mat view = m.roi(1, 1, 2, 2);
  view.data[0] = 200;
  EXPECT_EQ(m.data[7], 200);
  Mat copy = view.clone();
  copy.data[0] = 1;
  EXPECT_EQ(m.data[7], 200);
  EXPECT_EQ(packed_bytes(view), (std::vector<unsigned char>{200, 18, 33, 34}));
}

TEST(MatRegion, RegionsOutsideTheMatrixAreRefused) {
  Mat m = ramp(4, 4);
  // A constructor that throws must not leave a reference behind, since that would keep the block
  // alive for good. The count is compared again after the refusals.
  const int count = count_of(m);
  // The last one has x + width beyond INT_MAX, so a bounds test adding the two as int would
  // overflow.
  const Rect rects[] = {Rect(-1, 0, 2, 2), Rect(0, 0, 5, 1), Rect(3, 3, 2, 1), Rect(0, 0, -1, 2),
                        Rect(INT_MAX, 0, INT_MAX, 1)};
  for (const Rect& r : rects) EXPECT_THROW(Mat(m, r), ArgumentsError) << r.x << " " << r.width;
  EXPECT_THROW(m.row(4), ArgumentsError);
  EXPECT_THROW(m.row(-1), ArgumentsError);
  EXPECT_THROW(m.col_range(3, 2), ArgumentsError);
  EXPECT_THROW(m(std::vector<Range>{Range::all()}), ArgumentsError);
  EXPECT_EQ(count_of(m), count);
  Mat cube(std::vector<int>{3, 4, 5}, OV_8UC1, Scalar(1, 0));
  Mat slab(cube, std::vector<Range>{Range(1, 2), Range::all(), Range(1, 3)});
  EXPECT_EQ(slab.size.p[0], 1);
  EXPECT_EQ(slab.size.p[2], 2);
  EXPECT_FALSE(slab.is_continuous());
  EXPECT_EQ(slab.data, cube.data + 20 + 1);
  EXPECT_EQ(packed_bytes(slab), std::vector<unsigned char>(8, 1));
}

TEST(MatQueries, ShapeAndTypeQueries) {
  Mat m(480, 640, OV_8UC3);
  EXPECT_EQ(m.data_byte_size(), 921600u);
  EXPECT_EQ(m.step1(), 1920u);
  EXPECT_EQ(m.step1(1), 3u);
  EXPECT_THROW(m.step1(2), ArgumentsError);
  EXPECT_THROW(m.total(-1, 2), ArgumentsError);
  // check_vector(n) gives the number of n-value points, held as n channels in a single row or
  // column or as n one-channel columns, and -1 when the matrix does not fit.
  EXPECT_EQ(Mat(1, 5, OV_32FC3).check_vector(3), 5);
  EXPECT_EQ(Mat(5, 1, OV_32FC3).check_vector(3, OV_32F), 5);
  EXPECT_EQ(Mat(5, 1, OV_32FC3).check_vector(3, OV_8U), -1);
  EXPECT_EQ(Mat(4, 2, OV_32SC1).check_vector(2), 4);
  EXPECT_EQ(Mat(4, 2, OV_32SC1).check_vector(3), -1);
  // A column of a 4-wide matrix has gaps between its rows; it is refused unless the third argument
  // drops that demand.
  EXPECT_EQ(ramp(4, 4).col(0).check_vector(1), -1);
  EXPECT_EQ(ramp(4, 4).col(0).check_vector(1, -1, false), 4);
  EXPECT_EQ(Mat().check_vector(1), -1);
  // A large image: 64-bit byte counts.
  std::vector<unsigned char> one(1);
  // The one-byte buffer backs just the header, so the test reads sizes and no elements. 70000 *
  // 70000 is above 2^32 and would wrap in a 32-bit product.
  Mat big(70000, 70000, OV_8UC1, one.data(), 0);
  EXPECT_EQ(big.total(), 4900000000u);
  EXPECT_EQ(big.data_byte_size(), 4900000000u);
}

TEST(MatQueries, PointerChecks) {
  Mat m = ramp(5, 4);
  Mat cube(std::vector<int>{2, 3, 4}, OV_8UC1);
  EXPECT_EQ(m.ptr(2), m.data + 8);
  EXPECT_EQ(m.ptr(1, 3), m.data + 7);
  const int idx[2] = {4, 1};
  EXPECT_EQ(m.ptr(idx), m.data + 17);
  EXPECT_EQ(cube.ptr(1, 2, 3), cube.data + 12 + 8 + 3);
  // Row 0 of an empty matrix is allowed and yields null; row 1 fails, as a case below shows.
  EXPECT_EQ(Mat().ptr(0), nullptr);
  QuietStderr quiet;
  struct Case {
    const char* name;
    std::function<void()> call;
    int line;
  };
  const int bad_idx[2] = {0, -1};
  const Mat& cm = m;
  // Each number is the source line the failure reports, so edits above those checks shift it. A
  // negative row and a row past the end report the same line, as one check covers both; the const
  // overload has its own.
  const Case cases[] = {
      {"row past the end", [&] { m.ptr(5); }, 530},
      {"negative row", [&] { m.ptr(-1); }, 530},
      {"const row", [&] { cm.ptr(5); }, 537},
      {"empty row 1", [&] { Mat().ptr(1); }, 530},
      {"two indices column", [&] { m.ptr(0, 4); }, 561},
      {"two indices no data", [&] { Mat(std::vector<int>{0, 3}, OV_8UC1).ptr(0, 0); }, 559},
      {"three indices on 2-d", [&] { m.ptr(0, 0, 0); }, 598},
      {"index array", [&] { m.ptr(bad_idx); }, 647},
      {"null index array", [&] { m.ptr(static_cast<const int*>(nullptr)); }, 647},
      {"index array no data", [&] { Mat().ptr(idx); }, 644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no failure";
    } catch (const AssertFailure& e) {
      EXPECT_EQ(e.get_info().line, c.line);
      EXPECT_EQ(e.get_info().func, "ovix::Mat::ptr");
    }
  }
}

TEST(MatSizeStep, IndexChecksAndComparison) {
  Mat m(3, 4, OV_8UC1);
  EXPECT_EQ(m.size().width, 4);
  EXPECT_EQ(m.size().height, 3);
  EXPECT_EQ(m.size[1], 4);
  QuietStderr quiet;
  EXPECT_THROW(m.size[-1], AssertFailure);
  EXPECT_THROW(m.size[2], AssertFailure);
  ovix::MatSize other(m.size.p);
  EXPECT_TRUE(other == m.size);
  // A default size has no extents to read, so the comparison must cope with that on both sides and
  // on one.
  EXPECT_TRUE(ovix::MatSize() == ovix::MatSize());
  EXPECT_FALSE(ovix::MatSize() == m.size);
  EXPECT_TRUE(Mat(3, 4, OV_32FC1).size == m.size);
  EXPECT_TRUE(Mat(3, 5, OV_8UC1).size != m.size);
  ovix::MatStep s(5);
  EXPECT_EQ(s.buf[0], 5u);
  EXPECT_EQ(s.buf[1], 0u);
  EXPECT_EQ(static_cast<size_t>(s), 5u);
  s = 7;
  EXPECT_EQ(s.buf[0], 7u);
}

TEST(MatGrowth, RowsGrowAndShrinkKeepingContent) {
  Mat m = ramp(2, 3);
  // Makes room for 10 rows without changing the row count, so the resize() below need not move the
  // data.
  m.reserve(10);
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(packed_bytes(m), (std::vector<unsigned char>{0, 1, 2, 16, 17, 18}));
  unsigned char* data = m.data;
  m.resize(4, Scalar(9, 0));
  EXPECT_EQ(m.data, data);  // inside the reserved room
  EXPECT_EQ(m.rows, 4);
  EXPECT_EQ(m.data[11], 9);
  // Source and destination are one header, so the source's rows must be known before the
  // destination changes. Byte 16 is row 5, column 1, the copy of the 17 in row 1.
  m.push_back(m);  // appending itself
  EXPECT_EQ(m.rows, 8);
  EXPECT_EQ(m.data[12 + 4], 17);
  m.pop_back(5);
  EXPECT_EQ(m.rows, 3);
  EXPECT_THROW(m.pop_back(4), ArgumentsError);
  EXPECT_THROW(m.push_back(Mat(1, 4, OV_8UC1)), ArgumentsError);
  EXPECT_THROW(m.push_back(Mat(1, 3, OV_16UC1)), ArgumentsError);
  m.pop_back(0);
  EXPECT_EQ(m.rows, 3);

  Mat column;
  // The column starts with type OV_8UC1, so one byte is read per call: the low byte of i on a
  // little-endian machine.
  for (int i = 0; i < 100; ++i) column.push_back_(&i);
  EXPECT_EQ(column.rows, 100);
  EXPECT_EQ(column.type(), OV_8UC1);
  EXPECT_EQ(column.data[99], 99);
  EXPECT_THROW(column.push_back_(nullptr), ArgumentsError);
  Mat empty;
  empty.push_back(ramp(2, 2));
  EXPECT_EQ(empty.rows, 2);
  Mat shared = ramp(2, 2);
  Mat region = shared.row(0);
  region.push_back(shared.row(1));  // a region never grows over its parent's rows
  EXPECT_NE(region.data, shared.data);
  EXPECT_EQ(shared.data[2], 16);
  Mat b = ramp(2, 2);
  // The argument counts bytes, not rows: room for 1000 is made from data on, and the two rows
  // stay.
  b.reserve_buffer(1000);
  EXPECT_GE(static_cast<size_t>(b.datalimit - b.data), 1000u);
  EXPECT_EQ(b.rows, 2);
}

// A region grows into a block of its own, its rows copied whatever its layout; the parent stays
// as it was.
TEST(MatGrowth, RegionsGrowIntoABlockOfTheirOwn) {
  struct Case {
    const char* name;
    std::function<Mat(const Mat&)> view;
  };
  // The rectangle and the column have gaps between rows. The row range has none, and the parent's
  // rows 6 and 7 follow it directly, where growth in place would overwrite them.
  const Case views[] = {
      {"rectangle", [](const Mat& p) { return Mat(p, Rect(2, 2, 4, 4)); }},
      {"row range", [](const Mat& p) { return p.row_range(2, 6); }},
      {"column", [](const Mat& p) { return p.col(3); }},
      {"three dimensions",
       [](const Mat& p) {
         return Mat(p.reshape(1, std::vector<int>{4, 4, 4}), std::vector<Range>{Range(1, 3), Range(1, 3), Range(1, 3)});
       }},
  };
  // added and filled say what the checks expect: how many rows come on top and whether their bytes
  // are all 7. The new rows of a plain resize() are not compared.
  struct Growth {
    const char* name;
    std::function<void(Mat&)> grow;
    int added;    // rows added
    bool filled;  // with 7
  };
  // In push_back, clone() comes before set_to(), or the 7s would be written into the parent
  // through the view.
  const Growth growths[] = {
      {"push_back", [](Mat& v) { v.push_back(Mat(v, Range(0, 1), Range::all()).clone().set_to(Scalar(7))); }, 1, true},
      {"reserve", [](Mat& v) { v.reserve(static_cast<size_t>(v.size.p[0]) + 5); }, 0, false},
      {"resize", [](Mat& v) { v.resize(static_cast<size_t>(v.size.p[0]) + 3); }, 3, false},
      {"resize with a value", [](Mat& v) { v.resize(static_cast<size_t>(v.size.p[0]) + 3, Scalar(7)); }, 3, true},
  };
  for (const Case& c : views) {
    for (const Growth& g : growths) {
      SCOPED_TRACE(std::string(c.name) + ", " + g.name);
      const Mat parent = ramp(8, 8);
      const std::vector<unsigned char> before = packed_bytes(parent);
      Mat view = c.view(parent);
      const int rows = view.size.p[0];
      const std::vector<unsigned char> kept = packed_bytes(view);
      g.grow(view);
      EXPECT_EQ(packed_bytes(parent), before);
      EXPECT_EQ(view.size.p[0], rows + g.added);
      EXPECT_FALSE(view.is_submatrix());
      // The parent is still alive, so an address outside its block proves that the rows moved to
      // another one.
      EXPECT_TRUE(view.data < parent.datastart || view.data >= parent.datalimit);
      std::vector<unsigned char> now = packed_bytes(view);
      ASSERT_GE(now.size(), kept.size());
      EXPECT_TRUE(std::equal(kept.begin(), kept.end(), now.begin()));
      if (g.filled) {
        EXPECT_TRUE(std::all_of(now.begin() + static_cast<long>(kept.size()), now.end(), [](unsigned char b) { return b == 7; }));
      }
    }
  }
}

TEST(MatBytes, ToCharsWritesPackedRowsAndChecksTheRoom) {
  Mat m = ramp(4, 5);
  Mat region = m.roi(1, 1, 3, 2);
  EXPECT_EQ(packed_bytes(region), (std::vector<unsigned char>{17, 18, 19, 33, 34, 35}));
  // The region is 3 wide and 2 high, six bytes, so this buffer is one short.
  std::vector<char> small(5);
  EXPECT_THROW(region.to_chars(small.data(), small.size()), ArgumentsError);
  EXPECT_THROW(region.to_chars(nullptr, 100), ArgumentsError);
  Mat().to_chars(nullptr, 0);  // nothing to write
  // Large copies go through the pool.
  Mat big(2000, 1500, OV_8UC3, Scalar(1, 2, 3));
  std::vector<unsigned char> bytes = packed_bytes(big);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], i % 3 + 1);
}

TEST(MatHolders, ExpressionsLocksAndOperations) {
  // Without an operation there is nothing to evaluate, so the conversion throws here, as does the
  // assignment to target further down.
  ovix::MatExpr e;
  EXPECT_EQ(e.op, nullptr);
  EXPECT_EQ(e.alpha, 0.0);
  EXPECT_THROW(static_cast<void>(static_cast<Mat>(e)), ovix::exceptions::LogicError);
  Mat a = ramp(2, 2);
  // Hands back the operand's header without copying elements, which the pointer comparisons below
  // rely on. The expressions refer to identity by address, so it has to outlive them.
  struct Identity : ovix::MatOp {
    void assign(const ovix::MatExpr& expr, Mat& m, int) const override { m = expr.a; }
  } identity;
  ovix::MatExpr full(&identity, 0, a);
  EXPECT_EQ(full.alpha, 1.0);
  ovix::MatExpr copy = full;
  copy.a.data[0] = 99;
  EXPECT_EQ(full.a.data[0], 99);
  EXPECT_EQ(count_of(a), 3);
  Mat evaluated = copy;
  EXPECT_EQ(evaluated.data, a.data);
  Mat target;
  target = full;
  EXPECT_EQ(target.data, a.data);
  EXPECT_THROW(target = e, ovix::exceptions::LogicError);
  // The defaults of an operation evaluate it and go on with the result.
  identity.transpose(full, copy);
  const Mat transposed = copy, expected = a.t();
  EXPECT_EQ(packed_bytes(transposed), packed_bytes(expected));
  // a now holds 99, 1, 16, 17 and its transpose 99, 16, 1, 17, so an operation that returned a
  // unchanged would be noticed.
  EXPECT_NE(packed_bytes(transposed), packed_bytes(a));

  ovix::MatData d1, d2;
  {
    // d1 ends up locked twice; same is destroyed first, then lock releases its hold on d1 and d2.
    ovix::MatDataAutoLock lock(&d1, &d2);
    ovix::MatDataAutoLock same(&d1);  // recursive on one thread
    lock.u1 = nullptr;                // the destructor releases what was locked
  }
  ovix::MatDataAutoLock none(nullptr);
  EXPECT_EQ(none.u1, nullptr);
}

TEST(MatBlocks, OnlyLiveBlocksAreFoundAndSharedBlocksStayAlive) {
  const unsigned char* address = nullptr;
  {
    Mat m(4, 4, OV_8UC1, Scalar(3, 0));
    address = m.data;
    // Offset 4 leaves 12 of the 16 bytes, so a length of 12 stops exactly at the block's end and
    // 13 passes it.
    EXPECT_TRUE(ovix::block_contains(m.data + 4, 12));
    EXPECT_FALSE(ovix::block_contains(m.data + 4, 13));
    // A successful call adds a reference, from 1 to 2 here, which the caller must give up later.
    ovix::MatData* u = ovix::acquire_block_containing(m.data + 8, 8);
    ASSERT_EQ(u, m.u);
    EXPECT_EQ(count_of(m), 2);
    // Built over a plain address, view holds no reference until u is set; from then on its
    // destructor gives back the one acquired above.
    Mat view(2, 4, OV_8UC1, m.data + 8);
    view.u = u;  // the reference taken above now belongs to view
    m.release();
    EXPECT_EQ(view.data[7], 3);
  }
  // view has gone out of scope and with it the last reference, so the address belongs to no live
  // block.
  EXPECT_FALSE(ovix::block_contains(address, 1));
  EXPECT_EQ(ovix::acquire_block_containing(address, 1), nullptr);
  EXPECT_EQ(ovix::acquire_block_containing(nullptr, 0), nullptr);
  std::vector<unsigned char> outside(8);
  EXPECT_FALSE(ovix::block_contains(outside.data(), 1));
}

// A block checked again and again (more blocks than a thread may remember at once) is found with
// its exact extent until it is freed, by this thread or another, and not a moment after.
TEST(MatBlocks, RepeatedChecksFollowBlocksComingAndGoing) {
  std::vector<Mat> mats;
  // The sizes run from 15 to 33 bytes and all differ, so an answer taken from another block would
  // show a wrong extent.
  for (int i = 0; i < 7; ++i) mats.emplace_back(3, 5 + i, OV_8UC1);
  // The exact extent, the last byte and an empty range at the end count as inside; one byte too
  // many at either side does not. Released matrices are skipped, as they have no address to ask
  // about.
  auto check_all = [&](const char* when) {
    for (size_t i = 0; i < mats.size(); ++i) {
      const Mat& m = mats[i];
      if (m.empty()) continue;
      const size_t bytes = m.total();
      EXPECT_TRUE(ovix::block_contains(m.data, bytes)) << when << " " << i;
      EXPECT_TRUE(ovix::block_contains(m.data + bytes - 1, 1)) << when << " " << i;
      EXPECT_TRUE(ovix::block_contains(m.data + bytes, 0)) << when << " " << i;
      EXPECT_FALSE(ovix::block_contains(m.data, bytes + 1)) << when << " " << i;
      EXPECT_FALSE(ovix::block_contains(m.data + 1, bytes)) << when << " " << i;
      EXPECT_FALSE(ovix::block_contains(m.data - 1, 2)) << when << " " << i;
    }
  };
  for (int round = 0; round < 3; ++round) check_all("before");
  // Both addresses are taken before release(), which clears data.
  const unsigned char* freed_here = mats[0].data;
  const unsigned char* freed_there = mats[5].data;
  // Asked once more just before the blocks go, so a remembered answer would be fresh at the moment
  // it stops being true.
  EXPECT_TRUE(ovix::block_contains(freed_here, 1));
  EXPECT_TRUE(ovix::block_contains(freed_there, 1));
  mats[0].release();
  EXPECT_FALSE(ovix::block_contains(freed_here, 1));
  // join() completes the release before the next check, so the block must be gone by then.
  std::thread([&] { mats[5].release(); }).join();
  EXPECT_FALSE(ovix::block_contains(freed_there, 1));
  check_all("after");
  // Blocks made on another thread are found here at once.
  std::thread([&] { mats.emplace_back(2, 2, OV_8UC1); }).join();
  // Asks about the five remaining blocks and the new one. Growing the vector may move the headers,
  // which is why check_all reads each address again.
  check_all("added");
}
