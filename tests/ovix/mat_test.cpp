/*
 * Checks the matrix header and the reference-counted block behind it: how a header is filled,
 * shared, reallocated and released, and what its shape fields say at each stage. Most tests follow
 * one pattern, making a header, copying or refilling it, then comparing data pointers and the
 * block's count to see who holds the pixels. Failure is tested both ways, as a false return and as
 * an exception, depending on a global switch that one test sets and puts back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "ovix/ovix.h"

using ovix::DepthTypes;
using ovix::Mat;

namespace {

// A header without a block, whether empty or laid over caller storage, counts as 0.
int count_of(const Mat& m) { return m.u == nullptr ? 0 : m.u->int_a; }

// Silences the check line a failing check writes, so that expected failures keep the log clean.
class QuietStderr {
 public:
  // The initialiser of old_ already uses sink_, so sink_ has to stay declared before old_; members
  // are built in declaration order.
  QuietStderr() : old_(std::cerr.rdbuf(sink_.rdbuf())) {}
  // The destructor body runs before the members are destroyed, so std::cerr never points at a dead
  // buffer.
  ~QuietStderr() { std::cerr.rdbuf(old_); }
  std::string text() const { return sink_.str(); }

 private:
  std::stringstream sink_;
  std::streambuf* old_;
};

// A 2 x 3 image of three 8-bit channels, pixel values 0..17 row by row.
std::vector<char> rgb_2x3() {
  std::vector<char> bytes(18);
  for (int i = 0; i < 18; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

}  // namespace

TEST(Mat, DefaultIsEmptyWithMagicFlags) {
  Mat m;
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.flags, Mat::kMagicVal);
  EXPECT_EQ(m.dims, 0);
  EXPECT_EQ(m.size.dims(), 0);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.cols, 0);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.u, nullptr);
  EXPECT_EQ(m.total(), 0u);
  EXPECT_EQ(m.type(), 0);
}

TEST(Mat, FromCharsCopyOwnsItsPixels) {
  std::vector<char> bytes = rgb_2x3();
  Mat m;
  ASSERT_TRUE(m.from_chars(bytes.data(), 2, 3, DepthTypes::kDepth_U8, 3, true));
  EXPECT_NE(reinterpret_cast<char*>(m.data), bytes.data());
  EXPECT_EQ(std::memcmp(m.data, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(m.dims, 2);
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(m.cols, 3);
  EXPECT_EQ(m.size[0], 2);
  EXPECT_EQ(m.size[1], 3);
  EXPECT_EQ(m.channels(), 3);
  EXPECT_EQ(m.type(), OV_8UC3);
  EXPECT_EQ(m.depth(), OV_8U);
  EXPECT_EQ(m.depth_type(), DepthTypes::kDepth_U8);
  EXPECT_EQ(m.elem_size(), 3u);
  EXPECT_EQ(m.elem_size1(), 1u);
  // Three pixels of three one-byte channels make a row of 9 bytes, and two such rows make the 18
  // bytes checked below.
  EXPECT_EQ(m.step[0], 9u);
  EXPECT_EQ(static_cast<size_t>(m.step), 9u);
  EXPECT_EQ(m.total(), 6u);
  EXPECT_EQ(m.data_byte_size(), 18u);
  EXPECT_TRUE(m.is_continuous());
  EXPECT_FALSE(m.is_submatrix());
  EXPECT_EQ(m.flags, Mat::kMagicVal | Mat::kContinuousFlag | OV_8UC3);
  EXPECT_EQ(count_of(m), 1);

  // Changing the source after the fill shows that the pixels were really copied.
  bytes[0] = 99;
  EXPECT_EQ(m.data[0], 0);
}

TEST(Mat, FromCharsWithoutCopyRefersToTheBuffer) {
  std::vector<char> bytes = rgb_2x3();
  Mat m;
  ASSERT_TRUE(m.from_chars(bytes.data(), 2, 3, DepthTypes::kDepth_U8, 3, false));
  EXPECT_EQ(reinterpret_cast<char*>(m.data), bytes.data());
  ASSERT_NE(m.u, nullptr);
  EXPECT_EQ(m.u->bytes_b, nullptr);  // not the library's to free
  bytes[4] = 42;
  EXPECT_EQ(m.data[4], 42);
}

TEST(Mat, FromCharsUsesTheElementSizeOfTheDepth) {
  const int16_t pixels[] = {1, -2, 3, -4, 5, -6};
  Mat m;
  ASSERT_TRUE(m.from_chars(reinterpret_cast<const char*>(pixels), 3, 2, DepthTypes::kDepth_S16, 1, true));
  EXPECT_EQ(m.type(), OV_16SC1);
  EXPECT_EQ(m.elem_size(), 2u);
  EXPECT_EQ(m.step[0], 4u);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(m.data)[5], -6);

  const double values[] = {0.5, 1.5};
  // Refilling the same header replaces type and layout: one pixel of two doubles takes 16 bytes.
  ASSERT_TRUE(m.from_chars(reinterpret_cast<const char*>(values), 1, 1, DepthTypes::kDepth_F64, 2, true));
  EXPECT_EQ(m.type(), OV_64FC2);
  EXPECT_EQ(m.elem_size(), 16u);
  EXPECT_EQ(reinterpret_cast<const double*>(m.data)[1], 1.5);
}

TEST(Mat, OutsideOwnerLivesAsLongAsTheLastSharingHeader) {
  auto buffer = std::make_shared<std::vector<char>>(rgb_2x3());
  std::weak_ptr<std::vector<char>> watch = buffer;
  auto copy = std::make_unique<Mat>();
  {
    Mat m;
    ASSERT_TRUE(m.from_chars(buffer->data(), 2, 3, DepthTypes::kDepth_U8, 3, false));
    // The block now keeps the buffer alive. Once the local pointer is reset, the vector lives
    // through the block alone, and the weak pointer shows when it dies.
    m.u->shared_owner = buffer;
    buffer.reset();
    *copy = m;
    EXPECT_EQ(count_of(m), 2);
  }
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(copy->data[17], 17);
  // This drops the last header, so the block and the outside buffer must go with it.
  copy.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(Mat, CopiesShareTheDataAndCountReferences) {
  std::vector<char> bytes = rgb_2x3();
  Mat a;
  ASSERT_TRUE(a.from_chars(bytes.data(), 2, 3, DepthTypes::kDepth_U8, 3, true));
  {
    Mat b(a);
    EXPECT_EQ(b.data, a.data);
    EXPECT_EQ(b.u, a.u);
    EXPECT_EQ(count_of(a), 2);
    // The copy's size must point at its own rows field and its step at its own buffer. Pointers
    // taken over from the source would dangle once the source is gone.
    EXPECT_EQ(b.size.p, &b.rows);
    EXPECT_EQ(b.step.p, b.step.buf);
    Mat c;
    c = b;
    EXPECT_EQ(count_of(a), 3);
    // Going through a reference makes this a self-assignment. The count must stay at 3; releasing
    // before retaining could free data still in use.
    const Mat& itself = c;
    c = itself;
    EXPECT_EQ(count_of(a), 3);
    b.data[0] = 7;
    EXPECT_EQ(a.data[0], 7);
  }
  EXPECT_EQ(count_of(a), 1);

  // Assigning over a header drops its old block.
  Mat other(4, 4, OV_8UC1);
  Mat keep(other);
  EXPECT_EQ(count_of(other), 2);
  keep = a;
  EXPECT_EQ(count_of(other), 1);
  EXPECT_EQ(count_of(a), 2);
}

TEST(Mat, FailedFillAnswersFalseAndChangesNothing) {
  std::vector<char> bytes = rgb_2x3();
  Mat m;
  ASSERT_TRUE(m.from_chars(bytes.data(), 2, 3, DepthTypes::kDepth_U8, 3, true));
  unsigned char* data = m.data;

  struct Case {
    const char* buffer;
    int h, w;
    DepthTypes depth;
    int ch;
  };
  // Each row breaks one argument, except the last, where the sizes are valid one by one but their
  // product is not: INT_MAX * INT_MAX * 8 bytes already exceeds 64 bits.
  const Case cases[] = {
      {nullptr, 2, 3, DepthTypes::kDepth_U8, 3},
      {bytes.data(), 0, 3, DepthTypes::kDepth_U8, 3},
      {bytes.data(), 2, -1, DepthTypes::kDepth_U8, 3},
      {bytes.data(), 2, 3, DepthTypes::kDepth_U8, 0},
      {bytes.data(), 2, 3, DepthTypes::kDepth_U8, OV_CN_MAX + 1},
      {bytes.data(), 2, 3, DepthTypes::kDepth_Original, 3},
      {bytes.data(), 2, 3, static_cast<DepthTypes>(7), 3},
      {bytes.data(), INT_MAX, INT_MAX, DepthTypes::kDepth_F64, OV_CN_MAX},  // byte count overflows
  };
  // A false return is expected here, so this test relies on exceptions being switched off, which
  // is why the next test restores the setting it changes.
  for (bool copy : {true, false}) {
    for (const Case& c : cases) {
      EXPECT_FALSE(m.from_chars(c.buffer, c.h, c.w, c.depth, c.ch, copy)) << c.h << " " << c.w << " " << c.ch;
      EXPECT_EQ(m.data, data);
      EXPECT_EQ(m.rows, 2);
      EXPECT_EQ(m.cols, 3);
      EXPECT_EQ(m.type(), OV_8UC3);
    }
  }
}

TEST(Mat, FailedFillThrowsWhenExceptionsAreOn) {
  const bool saved = ovix::exceptions::exception_enabled();
  ovix::exceptions::enable_exception(true);
  Mat m;
  EXPECT_THROW(m.from_chars(nullptr, 2, 3, DepthTypes::kDepth_U8, 1, true), ovix::exceptions::ArgumentsError);
  EXPECT_TRUE(m.empty());
  ovix::exceptions::enable_exception(saved);
}

TEST(Mat, CreateKeepsMatchingDataAndReplacesOther) {
  Mat m(3, 4, OV_32FC1);
  unsigned char* data = m.data;
  EXPECT_EQ(m.step[0], 16u);
  m.create(3, 4, OV_32FC1);
  EXPECT_EQ(m.data, data);
  Mat shared(m);
  // A 4 x 3 matrix needs the same 48 bytes as 3 x 4, yet the shape differs, so m gets a new block
  // and shared is left as the single holder of the old one.
  m.create(4, 3, OV_32FC1);
  EXPECT_NE(m.data, data);
  EXPECT_EQ(count_of(shared), 1);
  EXPECT_EQ(shared.data, data);

  m.create(2, 2, DepthTypes::kDepth_S32, 2);
  EXPECT_EQ(m.type(), OV_32SC2);
  EXPECT_THROW(m.create(-1, 2, OV_8UC1), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(m.create(1, 2, 4096), ovix::exceptions::ArgumentsError);
  EXPECT_EQ(m.type(), OV_32SC2);
}

TEST(Mat, HeaderOverCallerStorageCountsNothing) {
  // Each row has 5 * 3 = 15 bytes of pixels and one byte of padding. That gap makes the first
  // header not continuous; the packed one uses a step of 15, and a step of 14 is too short for a
  // row.
  std::vector<unsigned char> storage(2 * 16, 0);
  Mat m(2, 5, OV_8UC3, storage.data(), 16);
  EXPECT_EQ(m.u, nullptr);
  EXPECT_EQ(m.data, storage.data());
  EXPECT_EQ(m.step[0], 16u);
  EXPECT_EQ(m.elem_size(), 3u);
  EXPECT_FALSE(m.is_continuous());
  Mat copy(m);
  EXPECT_EQ(copy.data, storage.data());
  EXPECT_EQ(copy.u, nullptr);

  Mat packed(2, 5, OV_8UC3, storage.data());
  EXPECT_EQ(packed.step[0], 15u);
  EXPECT_TRUE(packed.is_continuous());
  EXPECT_THROW(Mat(2, 5, OV_8UC3, storage.data(), 14), ovix::exceptions::ArgumentsError);
}

TEST(Mat, ReleaseEmptiesTheHeader) {
  Mat m(2, 2, OV_8UC1);
  Mat other(m);
  m.release();
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(count_of(other), 1);
}

TEST(Mat, ShapeChecksRefuseWhatTheyCannotAnswer) {
  // Has to be in place before the failing checks below, because its text is searched at the end.
  QuietStderr quiet;
  Mat empty;
  EXPECT_THROW(empty.elem_size(), ovix::exceptions::GeneralOvixAssertException);
  Mat m(2, 3, OV_8UC1);
  // A two-dimensional matrix accepts the indices 0 and 1, so 2 and -1 are the nearest refused
  // ones.
  EXPECT_THROW(m.size[2], ovix::exceptions::GeneralOvixAssertException);
  EXPECT_THROW(m.size[-1], ovix::exceptions::GeneralOvixAssertException);
  EXPECT_NE(quiet.text().find("fatal[core/mat.inl(495)]: CHECK res != 0 FAIL."), std::string::npos);
}

TEST(Mat, DepthCodeSevenHasNoEnumeratorButASize) {
  Mat m(1, 1, OV_16FC1);
  // Compared as an int because the enumeration has no name for this value.
  EXPECT_EQ(static_cast<int>(m.depth_type()), 7);
  EXPECT_EQ(m.elem_size1(), 2u);
  EXPECT_EQ(m.elem_size_1(), 2u);
}
