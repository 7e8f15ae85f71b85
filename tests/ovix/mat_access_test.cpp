// Typed element access and the matrix iterators.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "ovix/core/mat_iterator.h"
#include "ovix/core/matx.h"
#include "ovix/ovix.h"

using ovix::Mat;
using ovix::MatConstIterator;
using ovix::NAryMatIterator;
using ovix::Point;
using ovix::Range;
using ovix::Rect;
using AssertFailure = ovix::exceptions::GeneralOvixAssertException;

namespace {

// Holds back what is written to std::cerr while checks fail on purpose. The destructor body
// restores the old buffer before sink_ is destroyed, so std::cerr is not left with a dangling one.
class QuietStderr {
 public:
  QuietStderr() : old_(std::cerr.rdbuf(sink_.rdbuf())) {}
  ~QuietStderr() { std::cerr.rdbuf(old_); }

 private:
  // Declared before old_ because members are built in declaration order and old_'s initialiser
  // already takes sink_'s buffer.
  std::stringstream sink_;
  std::streambuf* old_;
};

const unsigned char* addr(const void* p) { return static_cast<const unsigned char*>(p); }

// expr, func and line are matched exactly against the exception, so moving or rewording a check
// means updating its rows.
struct CheckCase {
  const char* name;
  std::function<void()> call;
  const char* expr;
  const char* func;
  int line;
};

// ADD_FAILURE does not leave the function, so one bad case does not hide those after it. An
// exception of another type is not caught here and ends the run of cases.
void expect_check_failures(const std::vector<CheckCase>& cases) {
  QuietStderr quiet;
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no failure";
    } catch (const AssertFailure& e) {
      EXPECT_EQ(e.get_info().msg, std::string("CHECK ") + c.expr + " FAIL");
      EXPECT_EQ(e.get_info().func, c.func);
      EXPECT_EQ(e.get_info().line, c.line);
    }
  }
}

}  // namespace

TEST(MatAt, AddressesOfEachForm) {
  Mat m(4, 5, OV_8UC3);
  // Elements are 3 bytes, so index 7 starts at byte 21; in rows of five that is row 1, column 2.
  EXPECT_EQ(addr(&m.at<ovix::Vec3b>(7)), m.data + 21);
  EXPECT_EQ(addr(&m.at<ovix::Vec3b>()), m.data);
  EXPECT_EQ(addr(&m.at<ovix::Vec3b>(1, 2)), m.data + 15 + 6);
  EXPECT_EQ(addr(&m.at<ovix::Vec3b>(Point(2, 1))), m.data + 21);
  // Rows of 16 bytes: the one-index form goes row by row.
  std::vector<unsigned char> store(4 * 16);
  Mat padded(4, 5, OV_8UC3, store.data(), 16);
  // 7 = 1 * 5 + 2, so row 1 at byte 16 plus 6 for column 2. Index times element size would give 21
  // and miss the padding byte.
  EXPECT_EQ(addr(&padded.at<ovix::Vec3b>(7)), padded.data + 16 + 6);
  Mat column(4, 1, OV_8UC3, store.data(), 16);
  EXPECT_EQ(addr(&column.at<ovix::Vec3b>(3)), column.data + 48);
  Mat row(1, 5, OV_8UC3, store.data(), 16);
  EXPECT_EQ(addr(&row.at<ovix::Vec3b>(3)), row.data + 9);
  // A region (not continuous), index 5 = row 1, column 1.
  Mat wide(6, 8, OV_32FC1);
  Mat region(wide, Rect(2, 1, 4, 3));
  ASSERT_FALSE(region.is_continuous());
  EXPECT_EQ(addr(&region.at<ovix::Vec1f>(5)), addr(&wide.at<ovix::Vec1f>(2, 3)));
  // Three indices and the index array.
  Mat cube(std::vector<int>{3, 4, 5}, OV_32FC3);
  const int idx[3] = {1, 2, 3};
  EXPECT_EQ(addr(&cube.at<ovix::Vec3f>(1, 2, 3)), cube.ptr(1, 2, 3));
  EXPECT_EQ(addr(&cube.at<ovix::Vec3f>(idx)), cube.ptr(1, 2, 3));
  // The column counts elements of the accessor's type along the row's channel values.
  Mat grey(2, 6, OV_8UC1);
  // Column 1 of a three-byte accessor starts at byte 3, though the matrix itself has one channel.
  EXPECT_EQ(addr(&grey.at<ovix::Vec3b>(0, 1)), grey.data + 3);
  Mat colour(2, 5, OV_8UC3);
  EXPECT_EQ(addr(&colour.at<ovix::Vec1b>(0, 14)), colour.data + 14);
  // Sizes, not depths: Vec4b and Vec1i read a float matrix's bytes and bits.
  Mat floats(2, 2, OV_32FC1);
  floats.at<float>(0) = 1.0f;
  EXPECT_EQ(floats.at<ovix::Vec1i>(0)[0], 0x3f800000);
  EXPECT_EQ(floats.at<ovix::Vec1i>(0, 0)[0], 0x3f800000);
  // Byte 3 is the most significant one on a little-endian machine, which this line takes for
  // granted.
  EXPECT_EQ(floats.at<ovix::Vec4b>(0)[3], 0x3f);
  // Const forms address the same elements.
  const Mat& c = m;
  EXPECT_EQ(addr(&c.at<ovix::Vec3b>(7)), m.data + 21);
  EXPECT_EQ(addr(&c.at<ovix::Vec3b>(1, 2)), m.data + 21);
}

// Pins which check reports when an argument breaks several. at<Vec1f>(9, 9, 9) on the
// two-dimensional m has the wrong element size, too few dimensions and indices out of range; the
// size is what gets reported.
TEST(MatAt, ChecksInOrderWithTheirTexts) {
  Mat m(2, 3, OV_32FC3);
  Mat grey(2, 6, OV_8UC1);
  Mat cube(std::vector<int>{3, 4, 5}, OV_8UC1);
  Mat floats(2, 2, OV_32FC1);
  const Mat& cm = m;
  // Row 0 is valid and column 3 is one past m's last, so the second index causes the failure.
  const int bad[2] = {0, 3};
  const char* at = "ovix::Mat::at";
  const char* ptr = "ovix::Mat::ptr";
  // The cast to unsigned makes a negative index huge, so one comparison covers both ends. Column 9
  // of Vec1f fails because 9 * 1 is not below 3 * 3.
  const char* column = "(unsigned)(i1 * DataType<_Tp>::channels) < (unsigned)(size.p[1] * channels())";
  const char* pcolumn = "(unsigned)(pt.x * DataType<_Tp>::channels) < (unsigned)(size.p[1] * channels())";
  const char* depth = "OV_ELEM_SIZE1(traits::Depth<_Tp>::value) == elem_size1()";
  // In the 2^30 case the product with 4 channels is 2^32, which is 0 in 32 bits; the column
  // failure is expected all the same.
  expect_check_failures({
      {"linear -1", [&] { m.at<ovix::Vec3f>(-1); }, "(unsigned)i0 < (unsigned)(size.p[0] * size.p[1])", at, 744},
      {"linear 6", [&] { m.at<ovix::Vec3f>(6); }, "(unsigned)i0 < (unsigned)(size.p[0] * size.p[1])", at, 744},
      {"const linear 6", [&] { cm.at<ovix::Vec3f>(6); }, "(unsigned)i0 < (unsigned)(size.p[0] * size.p[1])", at, 759},
      {"linear size", [&] { m.at<ovix::Vec1f>(0); }, "elem_size() == sizeof(_Tp)", at, 745},
      {"linear 3-d", [&] { cube.at<ovix::Vec1b>(0); }, "dims <= 2", at, 742},
      {"linear empty", [&] { Mat().at<ovix::Vec1b>(); }, "data", at, 743},
      {"column -1", [&] { m.at<ovix::Vec3f>(0, -1); }, column, at, 701},
      {"column 9", [&] { m.at<ovix::Vec1f>(0, 9); }, column, at, 701},
      {"const column", [&] { cm.at<ovix::Vec1f>(0, 9); }, column, at, 712},
      {"row", [&] { m.at<ovix::Vec3f>(2, 0); }, "(unsigned)i0 < (unsigned)size.p[0]", at, 700},
      {"channel size", [&] { m.at<ovix::Vec1d>(0, 0); }, depth, at, 702},
      {"2^30 columns of 4", [&] { grey.at<ovix::Vec4b>(0, 1 << 30); }, column, at, 701},
      // The whole element must lie in the row: columns 3..5 of 6 pass, 4..6 would not.
      {"element past the row", [&] { grey.at<ovix::Vec4b>(0, 1); }, column, at, 701},
      // The channel size is checked before the whole element is: Vec4b's first channel fits a row of
      // two floats, its channel size does not.
      {"channel size before element", [&] { floats.at<ovix::Vec4b>(0, 0); }, depth, at, 702},
      {"point channel size before element", [&] { floats.at<ovix::Vec4b>(Point(0, 0)); }, depth, at, 724},
      {"point row", [&] { m.at<ovix::Vec3f>(Point(0, 2)); }, "(unsigned)pt.y < (unsigned)size.p[0]", at, 722},
      {"point column", [&] { m.at<ovix::Vec3f>(Point(3, 0)); }, pcolumn, at, 723},
      {"const point", [&] { cm.at<ovix::Vec3f>(Point(3, 0)); }, pcolumn, at, 734},
      {"three on 2-d", [&] { m.at<ovix::Vec3f>(0, 0, 0); }, "dims >= 3", ptr, 598},
      {"three size first", [&] { m.at<ovix::Vec1f>(9, 9, 9); }, "elem_size() == sizeof(_Tp)", at, 772},
      {"three empty", [&] { Mat().at<ovix::Vec1b>(0, 0, 0); }, "res != 0", "ovix::Mat::elem_size", 495},
      {"array past", [&] { m.at<ovix::Vec3f>(bad); }, "(unsigned)idx[i] < (unsigned)size.p[i]", ptr, 647},
      {"array size", [&] { m.at<ovix::Vec2f>(bad); }, "elem_size() == sizeof(_Tp)", at, 786},
      {"const array size", [&] { cm.at<ovix::Vec2f>(bad); }, "elem_size() == sizeof(_Tp)", at, 793},
  });
  EXPECT_NO_THROW(grey.at<ovix::Vec3b>(0, 1));
  // Column 8 is the last of nine channel values. The one-index form refuses Vec1f on m, because
  // there the accessor must be as large as the 12-byte element.
  EXPECT_NO_THROW(m.at<ovix::Vec1f>(1, 8));
}

// Steps by the extreme offsets end at the ends; the most negative one had no negation in -=.
TEST(MatConstIterator, ExtremeOffsetsStopAtTheEnds) {
  Mat m(3, 4, OV_8UC1);
  const ptrdiff_t most = PTRDIFF_MAX, least = PTRDIFF_MIN;
  // A zero marks the operator a case leaves out. 12 is the end position of 3 * 4 elements.
  const struct {
    ptrdiff_t add, sub;
    ptrdiff_t expected;
  } cases[] = {{least, 0, 0}, {0, most, 0}, {most, 0, 12}, {0, least, 12}};
  for (const auto& c : cases) {
    MatConstIterator it(&m);
    // From position 5, adding PTRDIFF_MAX before limiting the result would overflow.
    it += 5;
    if (c.add != 0) it += c.add;
    if (c.sub != 0) it -= c.sub;
    EXPECT_EQ(it.lpos(), c.expected) << c.add << " " << c.sub;
  }
}

TEST(MatConstIterator, StepsInsideTheRunAndSeeksOutside) {
  Mat m(3, 4, OV_8UC1);
  MatConstIterator it(&m);
  EXPECT_NE(it.m, &m);  // its own header over the same data
  EXPECT_EQ(it.m->data, m.data);
  // A continuous matrix is a single run, so slice_end lies all 12 bytes on, not at the end of the
  // first row.
  EXPECT_EQ(it.slice_start, m.data);
  EXPECT_EQ(it.slice_end, m.data + 12);
  EXPECT_EQ(*it, m.data);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(*++it, m.data + i);
  ++it;  // leaves the run: seek to the end
  EXPECT_EQ(it.lpos(), 12);
  --it;
  EXPECT_EQ(it.lpos(), 11);
  it -= 11;
  EXPECT_EQ(*it, m.data);
  MatConstIterator before = it++;
  EXPECT_EQ(*before, m.data);
  EXPECT_EQ(it[0], *it);
  // The postfix step left the iterator on element 1, so [3] reads element 4.
  EXPECT_EQ(it[3], m.data + 4);
  EXPECT_EQ(*it, m.data + 1);
  it += 0;
  EXPECT_EQ(*it, m.data + 1);
  EXPECT_EQ(MatConstIterator(&m, 2).lpos(), MatConstIterator(&m, 2, 0).lpos());
  MatConstIterator at_point(&m, Point(2, 1));
  EXPECT_EQ(at_point.lpos(), 6);
  EXPECT_EQ(at_point.pos().x, 2);
  EXPECT_EQ(at_point.pos().y, 1);
  EXPECT_EQ((at_point + 3).lpos(), 9);
  EXPECT_EQ((at_point - 3).lpos(), 3);
  EXPECT_EQ(at_point + 3 - at_point, 3);
  Mat same_data(m);
  // Iterators made from two different Mat objects have no distance, even over the same data, and
  // PTRDIFF_MAX says so.
  EXPECT_EQ(MatConstIterator(&m) - MatConstIterator(&same_data), PTRDIFF_MAX);
}

TEST(MatConstIterator, WalksRegionsRowByRow) {
  Mat wide(5, 7, OV_16UC1);
  // Values number the parent's elements, so the region at row 2, column 1 starts with 2 * 7 + 1 =
  // 15 and its next row with 22.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) wide.at<unsigned short>(y, x) = static_cast<unsigned short>(y * 7 + x);
  Mat region(wide, Rect(1, 2, 4, 3));
  MatConstIterator it(&region);
  std::vector<int> seen;
  for (int i = 0; i < 12; ++i, ++it) {
    seen.push_back(*reinterpret_cast<const unsigned short*>(*it));
    EXPECT_EQ(it.lpos(), i);
  }
  const std::vector<int> expected = {15, 16, 17, 18, 22, 23, 24, 25, 29, 30, 31, 32};
  EXPECT_EQ(seen, expected);
  // The loop left the iterator at the end, 12. Seven back is 5, and 5 = 1 * 4 + 1 in rows of four.
  it -= 7;
  EXPECT_EQ(it.pos().y, 1);
  EXPECT_EQ(it.pos().x, 1);
  MatConstIterator begin(&region);
  EXPECT_EQ(it - begin, 5);
  it.seek(100);  // past the end: the end
  EXPECT_EQ(it.lpos(), 12);
  it.seek(-100, true);
  EXPECT_EQ(it.lpos(), 0);
  // n-dimensional: all indices.
  Mat cube(std::vector<int>{2, 3, 4}, OV_8UC1);
  MatConstIterator c(&cube);
  // 17 = 1 * 12 + 1 * 4 + 1, hence index 1 in all three dimensions.
  c += 17;
  int idx[3] = {-1, -1, -1};
  c.pos(idx);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 1);
  EXPECT_EQ(idx[2], 1);
  EXPECT_EQ(*c, cube.ptr(1, 1, 1));
}


// Steps across run ends of a three-dimensional block with gaps on every dimension: each step
// lands where the element's indices say, forwards and backwards, and the end absorbs further steps.
TEST(MatConstIterator, StepsAcrossRunsOfABlock) {
  Mat cube(std::vector<int>{4, 5, 6}, OV_16UC1);
  // The ranges keep 2 * 3 * 3 = 18 elements in runs of three, with skipped elements between the
  // runs.
  const Mat block(cube, std::vector<Range>{Range(1, 3), Range(1, 4), Range(2, 5)});
  ASSERT_FALSE(block.is_continuous());
  std::vector<const unsigned char*> expected;
  // The expected addresses come from ptr(), so they do not depend on the stepping under test.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) expected.push_back(block.ptr(i, j, k));
  MatConstIterator it(&block);
  for (size_t n = 0; n < expected.size(); ++n, ++it) {
    ASSERT_EQ(*it, expected[n]) << n;
    EXPECT_EQ(it.lpos(), static_cast<ptrdiff_t>(n));
  }
  // For this block the end address is that of a parent element the ranges leave out.
  const unsigned char* end = *it;
  EXPECT_EQ(end, expected.back() + block.elem_size());
  ++it;
  EXPECT_EQ(*it, end);
  EXPECT_EQ(it.lpos(), 18);
  for (size_t n = expected.size(); n-- > 0;) {
    --it;
    ASSERT_EQ(*it, expected[n]) << n;
  }
  --it;  // before the first element: the first
  EXPECT_EQ(*it, expected[0]);
  EXPECT_EQ(it[10], expected[10]);
  EXPECT_EQ(it[-1], expected[0]);
  EXPECT_EQ(it[100], end);
  EXPECT_EQ(*it, expected[0]);  // [] does not move the iterator
}
TEST(MatConstIterator, OutlivesTheMatrixItWalks) {
  Mat* m = new Mat(2, 3, OV_8UC1, ovix::Scalar(7, 0, 0, 0));
  MatConstIterator it(m);
  delete m;  // the iterator's header still holds the data
  EXPECT_EQ(*it[5], 7);
  Mat n(2, 2, OV_8UC1, ovix::Scalar(1, 0, 0, 0));
  MatConstIterator jt(&n, 1, 1);
  n.release();
  // n now has a new block; the iterator must still read the fill value 1 from the old one.
  n.create(9, 9, OV_8UC1);
  EXPECT_EQ(*jt[0], 1);
  MatConstIterator copy(jt);
  EXPECT_EQ(copy.m->data, jt.m->data);
  // Copies have separate headers, so equality cannot rest on the header's address.
  EXPECT_NE(copy.m, jt.m);
  EXPECT_TRUE(copy == jt);
}

TEST(MatConstIterator, RefusalsAndTheDefaultIterator) {
  MatConstIterator def;
  // Without a matrix, steps do nothing and the element pointer stays null.
  def += 5;
  ++def;
  EXPECT_EQ(*def, nullptr);
  EXPECT_EQ(def.lpos(), 0);
  EXPECT_THROW(MatConstIterator(static_cast<const Mat*>(nullptr)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(def - def, ovix::exceptions::MathError);
  Mat cube(std::vector<int>{2, 3, 4}, OV_8UC1);
  // The whole-matrix constructor takes three dimensions; the row and point forms below refuse
  // them.
  EXPECT_NO_THROW(MatConstIterator{&cube});
  Mat m(2, 3, OV_8UC1);
  const Mat* none = nullptr;
  // Two dimensions but no elements, so it reaches the constructor's own empty check. no_dims is
  // stopped sooner, in elem_size().
  Mat empty(std::vector<int>{0, 3}, OV_8UC1);
  Mat no_dims;
  expect_check_failures({
      {"null at row", [&] { MatConstIterator(none, 0, 0); }, "m && m->dims <= 2", "ovix::MatConstIterator::MatConstIterator", 1568},
      {"3-d at row", [&] { MatConstIterator(&cube, 0, 0); }, "m && m->dims <= 2", "ovix::MatConstIterator::MatConstIterator", 1568},
      {"3-d at point", [&] { MatConstIterator(&cube, Point()); }, "m && m->dims <= 2", "ovix::MatConstIterator::MatConstIterator", 1583},
      {"no dims", [&] { MatConstIterator{&no_dims}; }, "res != 0", "ovix::Mat::elem_size", 495},
      {"empty", [&] { MatConstIterator{&empty}; }, "!m->empty()", "ovix::MatConstIterator::MatConstIterator", 1557},
      {"empty at row", [&] { MatConstIterator(&empty, 0, 0); }, "!m->empty()", "ovix::MatConstIterator::MatConstIterator", 1571},
  });
  {
    MatConstIterator it(&m);
    it.~MatConstIterator();
    EXPECT_EQ(it.m, nullptr);
    EXPECT_EQ(it.elem_size, 1u);
    // The end of the scope runs the destructor again, so a live object has to stand in its place.
    new (&it) MatConstIterator();
  }
}

TEST(NAryMatIterator, StepsPlanesOfSeveralArrays) {
  Mat a(std::vector<int>{3, 4, 5}, OV_8UC1), b(std::vector<int>{3, 4, 5}, OV_32FC1);
  // The null entry ends the list for the constructor that gets no count, and narrays does not
  // include it.
  const Mat* arrays[] = {&a, &b, nullptr};
  unsigned char* ptrs[2] = {nullptr, nullptr};
  NAryMatIterator it(arrays, ptrs);
  EXPECT_EQ(it.narrays, 2);
  EXPECT_EQ(it.nplanes, 1u);  // both continuous: one plane of everything
  // size counts elements, not bytes: 3 * 4 * 5 for both arrays, though b holds four-byte floats.
  EXPECT_EQ(it.size, 60u);
  EXPECT_EQ(ptrs[0], a.data);
  // Regions continuous only within their rows: one plane per row.
  Mat wa(6, 8, OV_8UC1), wb(6, 8, OV_8UC1);
  Mat ra(wa, Rect(1, 1, 4, 3)), rb(wb, Rect(2, 2, 4, 3));
  const Mat* regions[] = {&ra, &rb};
  Mat planes[2];
  NAryMatIterator rit(regions, planes, 2);
  EXPECT_EQ(rit.nplanes, 3u);
  EXPECT_EQ(rit.size, 4u);
  ++rit;
  EXPECT_EQ(planes[0].data, ra.ptr(1));
  EXPECT_EQ(planes[1].data, rb.ptr(1));
  NAryMatIterator copy(rit);
  // The copy points at the same caller array, which therefore has to outlive both iterators.
  EXPECT_EQ(copy.planes, planes);
  NAryMatIterator none(static_cast<const Mat**>(nullptr), static_cast<unsigned char**>(nullptr));
  EXPECT_EQ(none.narrays, 0);
  Mat other(2, 2, OV_8UC1);
  const Mat* mismatched[] = {&a, &other};
  EXPECT_THROW(NAryMatIterator(mismatched, ptrs, 2), ovix::exceptions::ArgumentsError);
}
