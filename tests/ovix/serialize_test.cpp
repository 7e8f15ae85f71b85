// Binary archives: the byte layouts of the geometry and vision values, class version words,
// round trips, matrices as TIFF images, and reading short, damaged or hostile bytes.

#include <gtest/gtest.h>

#include <cereal/details/helpers.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ovix/ovix.h"
#include "serialize/detail/tiff_codec.h"

namespace g = meridex::geometry;
using ovix::serialize::BinaryInputArchive;
using ovix::serialize::BinaryOutputArchive;
using ovix::serialize::Buffer;

namespace {

// Checks the binary archives by comparing exact bytes, mostly written out by hand with the low
// byte first. A value goes into a BinaryOutputArchive, pop_buffer hands out its bytes as a Buffer,
// and a BinaryInputArchive reads them back; the small helpers here wrap these steps. Geometry
// values are bare fields, with an eight-byte count before the elements of a container, while
// vision values also start with a four-byte version word per type. The output archive remembers
// which types have had their word until pop_buffer or clear. Failing reads are judged by the error
// message and by what the target holds afterwards.
std::vector<unsigned char> bytes_of(const Buffer& b) {
  return std::vector<unsigned char>(b.data(), b.data() + b.byte_size());
}

// Each call uses a fresh archive, so a type with a version word has it at the front of the result,
// whatever was written before.
template <class T>
std::vector<unsigned char> written(const T& value) {
  BinaryOutputArchive ar;
  ar & value;
  return bytes_of(ar.pop_buffer());
}

// Buffer takes plain char pointers, hence the cast. An empty vector gives a buffer of size zero,
// which the empty-input case relies on.
Buffer buffer_of(const std::vector<unsigned char>& bytes) {
  return Buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The message of the read error that reading T from bytes raises ("" when none).
template <class T>
std::string read_error(const std::vector<unsigned char>& bytes, T& target) {
  BinaryInputArchive ar(buffer_of(bytes));
  // Turns cereal::Exception alone into text; another exception type passes through and fails the
  // calling test. The target keeps what was filled in before the failure, so callers look at it
  // afterwards.
  try {
    ar & target;
  } catch (const cereal::Exception& e) {
    return e.what();
  }
  return "";
}

// Builds the expected error text: n is the size of the field that was asked for, m the bytes that
// were left. Three bytes offered to a four-byte float give short_read(4, 3).
std::string short_read(uint64_t n, uint64_t m) {
  return "Failed to read " + std::to_string(n) + " bytes from input stream! Read " + std::to_string(m);
}

using Bytes = std::vector<unsigned char>;

// A blank object to read into; the line and rays have no default constructor.
template <class T>
T blank() {
  return T();
}
// The zeros are placeholders that the read overwrites. These specialisations must be declared
// before blank is first used with their types, as the general form would need T() and not compile.
template <>
g::Line2f blank<g::Line2f>() {
  return g::Line2f(0, 0, 0);
}
template <>
g::Ray2f blank<g::Ray2f>() {
  return g::Ray2f(g::Point2f(), g::Vector2f());
}
template <>
g::Ray2i blank<g::Ray2i>() {
  return g::Ray2i(g::Point2i(), g::Vector2i());
}


}  // namespace

// ---- Buffer ----

TEST(Buffer, CopiesAppendsAndDumps) {
  Buffer b("abc", 3);
  EXPECT_EQ(b.byte_size(), 3u);
  EXPECT_EQ(std::string(b.data(), 3), "abc");
  b.append("xy", 2);
  b.append(Buffer("z", 1));
  EXPECT_EQ(std::string(b.data(), b.byte_size()), "abcxyz");
  char out[4] = {};
  // The arguments are target, offset and length: offset 2 and length 3 of "abcxyz" give "cxy".
  // Offset 4 with length 3 would end at 7, past the size of 6.
  EXPECT_TRUE(b.dump_data(out, 2, 3));
  EXPECT_EQ(std::string(out, 3), "cxy");
  EXPECT_FALSE(b.dump_data(out, 4, 3));  // beyond the end: nothing copied
  EXPECT_EQ(std::string(out, 3), "cxy");
  // The largest size_t plus 2 wraps round to 1, so a bounds check that simply added offset and
  // length would let this through.
  EXPECT_FALSE(b.dump_data(out, std::numeric_limits<size_t>::max(), 2));
  EXPECT_TRUE(b.dump_data(out, 2));
  // The source here is the buffer's own storage, which may move when it grows. The six bytes must
  // still be read correctly, giving twelve; the next append does the same from a pointer into the
  // middle.
  b.append(b);
  EXPECT_EQ(std::string(b.data(), b.byte_size()), "abcxyzabcxyz");
  b.append(b.data() + 1, 2);  // bytes of the buffer itself
  EXPECT_EQ(std::string(b.data(), b.byte_size()), "abcxyzabcxyzbc");
  Buffer empty;
  EXPECT_TRUE(empty.empty());
  // The cast picks the const overload of data(). An empty buffer must give an empty string there
  // and not null, which EXPECT_STREQ treats as different from "".
  EXPECT_STREQ(static_cast<const Buffer&>(empty).data(), "");
}

// ---- geometry layouts ----

TEST(GeometryLayout, WorkedBytes) {
  // Floats are stored as their IEEE bits with the low byte first: 1.0f is 0x3f800000 and so gives
  // 00 00 80 3f. In the same way 1.5f is 0x3fc00000, -2.0f is 0xc0000000 and 2.5f is 0x40200000.
  EXPECT_EQ(written(g::Radian(1.0f)), (Bytes{0x00, 0x00, 0x80, 0x3f}));
  EXPECT_EQ(written(g::Point2i(1, -1)), (Bytes{1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
  EXPECT_EQ(written(g::Point2f(1.5f, -2.0f)), (Bytes{0, 0, 0xc0, 0x3f, 0, 0, 0, 0xc0}));
  EXPECT_EQ(written(g::Vector2f(1.5f, -2.0f)), written(g::Point2f(1.5f, -2.0f)));
  EXPECT_EQ(written(g::Size2f(1.5f, -2.0f)), written(g::Point2f(1.5f, -2.0f)));
  EXPECT_EQ(written(g::Circle2i(g::Point2i(1, 2), 2.5f)), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x20, 0x40}));
  EXPECT_EQ(written(g::Size2i(0xffffffffu, 1)), (Bytes{0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0}));
  EXPECT_EQ(written(g::Ring2f()), Bytes(8, 0));
  EXPECT_EQ(written(g::LineString2i()), Bytes(8, 0));
  EXPECT_EQ(written(ovix::serialize::Point2fVector()), Bytes(8, 0));
  // An empty polygon is two zero counts, one for the outer ring and one for the list of inner
  // rings, so 16 bytes where an empty ring takes 8.
  EXPECT_EQ(written(g::Polygon2i()), Bytes(16, 0));
  g::Polygon2f square;
  square.outer.assign({g::Point2f(0, 0), g::Point2f(0, 1), g::Point2f(1, 1), g::Point2f(1, 0)});
  const Bytes sq = written(square);
  // The count of the outer ring takes 8 bytes, four points of 8 bytes take 32, and the count of
  // inner rings takes 8, in all 48. Byte 0 is the low byte of the first count, and the last eight
  // bytes are the second.
  ASSERT_EQ(sq.size(), 48u);
  EXPECT_EQ(sq[0], 4);
  EXPECT_EQ(Bytes(sq.end() - 8, sq.end()), Bytes(8, 0));
}

// Elements of fixed size follow the count directly, so two segments take 8 + 2 * 16 bytes.
// Elements that are containers bring their own counts: two empty rings take 8 + 2 * 8, and two
// empty polygons 8 + 2 * 16.
TEST(GeometryLayout, SizesOfEveryType) {
  g::Ring2f ring;
  ring.assign(3, g::Point2f(1, 2));
  g::MultiSegment2f segments;
  segments.assign(2, g::Segment2f());
  ovix::serialize::Ring2iVector rings(2);
  g::MultiPolygon2f polygons;
  polygons.assign(2, g::Polygon2f());
  EXPECT_EQ(written(blank<g::Line2f>()).size(), 12u);
  EXPECT_EQ(written(g::Circle2f()).size(), 12u);
  EXPECT_EQ(written(g::Segment2i()).size(), 16u);
  EXPECT_EQ(written(blank<g::Ray2f>()).size(), 16u);
  EXPECT_EQ(written(g::Rect2i()).size(), 16u);
  EXPECT_EQ(written(g::RotateRect2i()).size(), 20u);
  EXPECT_EQ(written(g::Ellipse2f()).size(), 20u);
  EXPECT_EQ(written(g::Arc2f()).size(), 20u);
  EXPECT_EQ(written(ring).size(), 8u + 24u);
  EXPECT_EQ(written(segments).size(), 8u + 32u);
  EXPECT_EQ(written(rings).size(), 8u + 16u);
  EXPECT_EQ(written(polygons).size(), 8u + 32u);
}

namespace {

// Writes value, reads the bytes into a blank object and writes that again.
template <class T>
void expect_round_trip(const T& value, size_t expected_size) {
  // Compares stored bytes instead of values, because NaN is unequal to itself and -0.0f equals
  // 0.0f, so a comparison of values would fail on the first and miss a lost sign on the second.
  BinaryOutputArchive out;
  out & value;
  const Buffer first = out.pop_buffer();
  EXPECT_EQ(first.byte_size(), expected_size) << typeid(T).name();
  T back = blank<T>();
  BinaryInputArchive in(first);
  in & back;
  EXPECT_EQ(in.remaining(), 0u) << typeid(T).name();
  // Uses the first archive again. This works for types with a version word because pop_buffer also
  // cleared the record of types; otherwise the second buffer would be four bytes shorter than the
  // first.
  out & back;
  EXPECT_EQ(bytes_of(out.pop_buffer()), bytes_of(first)) << typeid(T).name();
}

}  // namespace

TEST(GeometryLayout, RoundTripOfEveryType) {
  // NaN and -0.0f go through the containers as well as the plain points, so a step that did
  // arithmetic on coordinates or compared them would show up in the bytes.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  g::Point2f p(1.5f, -0.0f);
  g::Point2i q(-7, 2147483647);
  g::Ring2f ring;
  ring.assign({p, g::Point2f(nan, 3), g::Point2f(4, 5)});
  g::Ring2i ring_i;
  ring_i.assign({q, g::Point2i(1, 2)});
  g::Polygon2f poly;
  poly.outer = ring;
  poly.inners.assign(2, ring);
  g::Polygon2i poly_i;
  poly_i.outer = ring_i;
  poly_i.inners.assign(1, ring_i);
  g::MultiPolygon2f mp;
  mp.assign(3, poly);
  g::MultiPolygon2i mp_i;
  mp_i.assign(2, poly_i);
  g::LineString2f ls;
  ls.assign(ring.begin(), ring.end());
  g::MultiPoint2i mpt;
  mpt.assign(ring_i.begin(), ring_i.end());
  g::MultiSegment2f ms;
  ms.assign(2, g::Segment2f(p, g::Point2f(8, 9)));

  expect_round_trip(g::Radian(-3.5f), 4);
  expect_round_trip(g::Vector2f(1, nan), 8);
  expect_round_trip(g::Vector2i(-1, 5), 8);
  expect_round_trip(p, 8);
  expect_round_trip(q, 8);
  expect_round_trip(g::Segment2f(p, g::Point2f(3, 4)), 16);
  expect_round_trip(g::Segment2i(q, g::Point2i(3, 4)), 16);
  expect_round_trip(g::Line2f(1, 2, 3), 12);
  expect_round_trip(g::Ray2f(p, g::Vector2f(0, 1)), 16);
  expect_round_trip(g::Ray2i(q, g::Vector2i(0, 1)), 16);
  expect_round_trip(g::Size2f(2, 3), 8);
  expect_round_trip(g::Size2i(0xffffffffu, 3), 8);
  expect_round_trip(g::Rect2f(p, g::Size2f(2, 3)), 16);
  expect_round_trip(g::Rect2i(q, g::Size2i(2, 3)), 16);
  expect_round_trip(g::RotateRect2f(p, g::Size2f(2, 3), g::Radian(0.5f)), 20);
  expect_round_trip(g::RotateRect2i(q, g::Size2i(2, 3), g::Radian(0.5f)), 20);
  expect_round_trip(g::Circle2f(p, 2.5f), 12);
  expect_round_trip(g::Circle2i(q, 2.5f), 12);
  expect_round_trip(g::Ellipse2f(p, g::Size2f(2, 1), g::Radian(0.25f)), 20);
  expect_round_trip(ovix::serialize::Point2fVector(ring.begin(), ring.end()), 32);
  expect_round_trip(ovix::serialize::Point2iVector(ring_i.begin(), ring_i.end()), 24);
  expect_round_trip(ls, 32);
  expect_round_trip(ring, 32);
  expect_round_trip(ring_i, 24);
  expect_round_trip(mpt, 24);
  expect_round_trip(ms, 8 + 32);
  expect_round_trip(ovix::serialize::Ring2fVector(2, ring), 8 + 64);
  expect_round_trip(ovix::serialize::Ring2iVector(1, ring_i), 8 + 24);
  // The outer ring takes 8 + 3 * 8 = 32 bytes, the count of inner rings 8, and two inner rings 64,
  // so 104 in all. Three such polygons behind their own count take 8 + 3 * 104 = 320.
  expect_round_trip(poly, 32 + 8 + 64);
  expect_round_trip(poly_i, 24 + 8 + 24);
  expect_round_trip(mp, 8 + 3 * (32 + 8 + 64));
  expect_round_trip(mp_i, 8 + 2 * (24 + 8 + 24));
}

TEST(GeometryLayout, ReadingReplacesAndConvertsNothing) {
  g::Ring2f two;
  two.assign({g::Point2f(1, 2), g::Point2f(3, 4)});
  g::Ring2f five;
  five.assign(5, g::Point2f(9, 9));
  // The stored count sets the new size: five old points become two, and nothing of the old content
  // is kept or appended to.
  BinaryInputArchive(buffer_of(written(two))) & five;
  EXPECT_EQ(five.size(), 2u);
  EXPECT_EQ(five[1].x, 3.0f);
  // Float bits read as integers.
  g::Point2i as_int;
  BinaryInputArchive(buffer_of(written(g::Point2f(1.0f, 0.0f)))) & as_int;
  EXPECT_EQ(as_int.x, 0x3f800000);
  // A Segment2f from the bytes of a Rect2f.
  g::Segment2f seg;
  // Both types are four floats in a row with no type tag, so the read succeeds. The width 3 lands
  // in second.x as it is; it is not added to the corner, which would give 4.
  BinaryInputArchive(buffer_of(written(g::Rect2f(g::Point2f(1, 2), g::Size2f(3, 4))))) & seg;
  EXPECT_EQ(seg.second.x, 3.0f);
}

TEST(GeometryLayout, ShortInputFailsAtTheMissingField) {
  g::Point2f p(7, 8);
  // The first float needs four bytes and finds three. The read stops there, so y is never reached
  // and keeps its 8.
  EXPECT_EQ(read_error(Bytes{1, 2, 3}, p), short_read(4, 3));
  EXPECT_EQ(p.y, 8.0f);

  // Count 3 and one point: three points, the stored one and two at the origin.
  Bytes bytes{3, 0, 0, 0, 0, 0, 0, 0};
  const Bytes one = written(g::Point2f(1.5f, 2.5f));
  bytes.insert(bytes.end(), one.begin(), one.end());
  g::Ring2f ring;
  // The ring is resized to the stored count before its points are read. The one stored point uses
  // up the input, so the x of the second point finds 0 bytes and the remaining points stay at the
  // origin.
  EXPECT_EQ(read_error(bytes, ring), short_read(4, 0));
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(ring[0].x, 1.5f);
  EXPECT_EQ(ring[2].x, 0.0f);

  g::Rect2f rect(g::Point2f(0, 0), g::Size2f(5, 6));
  // The eight bytes fill the corner, then the width finds nothing. Fields before the failure are
  // changed and those after it are not, so a failed read of a geometry value can leave a mix of
  // old and new.
  EXPECT_EQ(read_error(written(g::Point2f(1, 2)), rect), short_read(4, 0));
  EXPECT_EQ(rect.min_corner.x, 1.0f);
  EXPECT_EQ(rect.size.w, 5.0f);
}

TEST(GeometryLayout, HostileCountsFailBeforeAllocating) {
  // A count of 2^61 points (or rings, polygons, segments) with 8 bytes behind it.
  Bytes bytes{0, 0, 0, 0, 0, 0, 0, 0x20, 1, 2, 3, 4, 5, 6, 7, 8};
  g::Ring2f ring;
  ring.assign(2, g::Point2f(1, 1));
  // 2^61 points of 8 bytes make 2^64, which wraps to 0 in 64 bits and would look as if it fitted.
  // The error names the largest uint64 as the size asked for, and the check comes before the
  // resize, so the ring keeps its two points.
  EXPECT_EQ(read_error(bytes, ring), short_read(std::numeric_limits<uint64_t>::max(), 8));
  EXPECT_EQ(ring.size(), 2u);  // untouched
  g::MultiPolygon2i polygons;
  EXPECT_NE(read_error(bytes, polygons).find("Failed to read"), std::string::npos);
  g::MultiSegment2f segments;
  EXPECT_NE(read_error(bytes, segments).find("Failed to read"), std::string::npos);
  ovix::serialize::Ring2fVector rings;
  EXPECT_NE(read_error(bytes, rings).find("Failed to read"), std::string::npos);
  // A count just over what fits stays an ordinary short read once allocated (small).
  Bytes small{2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  // The x of the first point takes the four bytes behind the count, and its y finds none.
  EXPECT_EQ(read_error(small, ring), short_read(4, 0));
  EXPECT_EQ(ring.size(), 2u);
}

// ---- vision values ----

TEST(ValueLayout, VersionWordOncePerTypeAndArchive) {
  // The first Point takes 4 + 8 bytes and a later one in the same sequence 8. With a Point2f
  // between two Points the sum is 12 + 12 + 8 = 32, since each type has its own version word.
  BinaryOutputArchive ar;
  ar & ovix::Point(3, 4);
  EXPECT_EQ(bytes_of(ar.pop_buffer()), (Bytes{0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
  ar & ovix::Point(1, 2) & ovix::Point(3, 4);
  EXPECT_EQ(ar.pop_buffer().byte_size(), 20u);  // a fresh sequence starts a fresh record
  ar & ovix::Point(1, 2) & ovix::Point2f(1, 2) & ovix::Point(3, 4);
  EXPECT_EQ(ar.pop_buffer().byte_size(), 32u);
  ar & ovix::serialize::Vec3bValue(1, 2, 255);
  EXPECT_EQ(bytes_of(ar.pop_buffer()), (Bytes{0, 0, 0, 0, 1, 2, 255}));
  ar & ovix::Range(2, 5);
  EXPECT_EQ(bytes_of(ar.pop_buffer()), (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0}));
  ar & ovix::Scalar(1.5, 0, 0, 0);
  const Bytes scalar = bytes_of(ar.pop_buffer());
  ASSERT_EQ(scalar.size(), 36u);
  EXPECT_EQ(Bytes(scalar.begin() + 4, scalar.begin() + 12), (Bytes{0, 0, 0, 0, 0, 0, 0xf8, 0x3f}));
  ar & ovix::Point(1, 2);
  // clear drops both the bytes and the record of types. If the bytes stayed, the next size would
  // be 20; if the record stayed, it would be 8 instead of 12.
  ar.clear();
  ar & ovix::Point(1, 2);
  EXPECT_EQ(ar.pop_buffer().byte_size(), 12u);
}

TEST(ValueLayout, RoundTripOfEveryType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each size is the version word plus the fields, such as 4 + 2 * 8 = 20 for two doubles.
  // Negative sizes and a range that ends before it starts are stored as they are, without a check.
  expect_round_trip(ovix::Point_<int>(-1, 2), 12);
  expect_round_trip(ovix::Point_<float>(-0.0f, 2), 12);
  expect_round_trip(ovix::Point_<double>(nan, 2), 20);
  expect_round_trip(ovix::Point3_<int>(1, 2, 3), 16);
  expect_round_trip(ovix::Point3_<float>(1, 2, 3), 16);
  expect_round_trip(ovix::Point3_<double>(1, 2, 3), 28);
  expect_round_trip(ovix::serialize::Vec3bValue(1, 2, 3), 7);
  expect_round_trip(ovix::serialize::Vec3fValue(1, 2, 3), 16);
  expect_round_trip(ovix::serialize::Vec3dValue(1, -INFINITY, nan), 28);
  expect_round_trip(ovix::Size_<int>(-4, 5), 12);
  expect_round_trip(ovix::Size_<float>(4, 5), 12);
  expect_round_trip(ovix::Size_<double>(4, 5), 20);
  expect_round_trip(ovix::Scalar(1, 2, 3, 4), 36);
  expect_round_trip(ovix::Rect(1, 2, 3, 4), 20);
  expect_round_trip(ovix::Range(5, 2), 12);
}

TEST(ValueLayout, ReadingVersionWordsAndShortInput) {
  // The second point alone: its x is taken for the version word, then y is short of 4 bytes.
  ovix::Point p(9, 9);
  EXPECT_EQ(read_error(Bytes{3, 0, 0, 0, 4, 0, 0, 0}, p), short_read(4, 0));
  // Any version word is accepted.
  ovix::Size s;
  BinaryInputArchive(buffer_of(Bytes{7, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0})) & s;
  EXPECT_EQ(s.width, 5);
  EXPECT_EQ(s.height, 6);
  // x filled, then y short.
  ovix::Point_<double> d(0, 0);
  Bytes sixteen(16, 0);
  sixteen[11] = 0x3f;
  sixteen[10] = 0xf0;
  // Bytes 0 to 3 are the version word and 4 to 11 are x, whose top two bytes 0x3f and 0xf0 make
  // 1.0. Four bytes are left for y, which needs eight.
  EXPECT_EQ(read_error(sixteen, d), short_read(8, 4));
  EXPECT_EQ(d.x, 1.0);
  // An empty input leaves the target alone.
  ovix::Rect r(1, 2, 3, 4);
  EXPECT_EQ(read_error(Bytes{}, r), short_read(4, 0));
  EXPECT_EQ(r.width, 3);
  // A short version word leaves the type unrecorded.
  BinaryInputArchive ar(buffer_of(Bytes{1, 2}));
  EXPECT_THROW(ar & s, cereal::Exception);
  // Twenty bytes are one version word and two sizes. Were the type still on record from the failed
  // read, the word would be taken as the first width, s would end with width 2, and four bytes
  // would be left over.
  ar.reset_buffer(buffer_of(Bytes{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
  ar & s & s;
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(ar.remaining(), 0u);
}

// ---- matrices ----

namespace {

// Fills a matrix from a linear congruential generator, so the same seed rebuilds the same bytes,
// and a test can call it twice instead of keeping a copy. It takes bits 16 to 23, as the low bits
// of such a generator repeat quickly. The single pointer walk relies on a newly made matrix having
// no gaps between rows.
ovix::Mat filled(int rows, int cols, int type, unsigned seed) {
  ovix::Mat m(rows, cols, type);
  unsigned char* p = m.data;
  for (size_t i = 0; i < m.total() * m.elem_size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    p[i] = static_cast<unsigned char>(seed >> 16);
  }
  return m;
}

// Compares row by row and just the visible columns, because the rows of a view are followed by
// bytes of the larger matrix. memcmp also suits the float depths, where random bytes may form NaN.
bool same_bytes(const ovix::Mat& a, const ovix::Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  const size_t row = static_cast<size_t>(a.cols) * a.elem_size();
  for (int r = 0; r < a.rows; ++r)
    if (std::memcmp(a.ptr(r), b.ptr(r), row) != 0) return false;
  return true;
}

}  // namespace

TEST(MatLayout, EmptyMatrixIsTwelveZeroBytes) {
  EXPECT_EQ(written(ovix::Mat()), Bytes(12, 0));
  ovix::Mat m = filled(2, 2, OV_8UC1, 1);
  BinaryInputArchive(buffer_of(Bytes(12, 0))) & m;
  EXPECT_TRUE(m.empty());
}

TEST(MatLayout, EveryDepthAndChannelCountRoundTripsExactly) {
  for (int depth = OV_8U; depth <= OV_16F; ++depth) {
    for (int cn = 1; cn <= 4; ++cn) {
      const ovix::Mat m = filled(37, 23, OV_MAKETYPE(depth, cn), static_cast<unsigned>(depth * 10 + cn));
      BinaryOutputArchive out;
      // Two matrices in a row show that the first read stops exactly at the end of its own image;
      // one byte too many or too few would spoil the second.
      out & m & m;
      ovix::Mat a, b;
      BinaryInputArchive in(out.pop_buffer());
      in & a & b;
      EXPECT_TRUE(same_bytes(m, a)) << depth << " " << cn;
      EXPECT_TRUE(same_bytes(m, b)) << depth << " " << cn;
      EXPECT_EQ(in.remaining(), 0u);
    }
  }
}

TEST(MatLayout, ViewsAndTallImagesRoundTrip) {
  const ovix::Mat big = filled(3000, 500, OV_16UC3, 7);  // several strips
  // The view has 2890 rows of 398 * 6 = 2388 bytes inside rows of 3000, so the writer must follow
  // the row step and skip 612 bytes each time.
  const ovix::Mat view = big(ovix::Range(10, 2900), ovix::Range(3, 401));
  for (const ovix::Mat* m : {&big, &view}) {
    ovix::Mat back;
    BinaryInputArchive(buffer_of(written(*m))) & back;
    EXPECT_TRUE(same_bytes(*m, back));
  }
}

TEST(MatLayout, MatricesTheEncoderCannotStoreRaise) {
  const ovix::Mat five(3, 3, OV_MAKETYPE(OV_8U, 5));
  BinaryOutputArchive ar;
  EXPECT_THROW(ar & five, ovix::exceptions::UnknownError);
  const ovix::Mat cube(std::vector<int>{2, 2, 2}, OV_8UC1);
  EXPECT_THROW(ar & cube, ovix::exceptions::UnknownError);
}

TEST(MatLayout, ShortOrDamagedBytesRaiseAndKeepTheMatrix) {
  ovix::Mat m = filled(4, 4, OV_8UC1, 3);
  const ovix::Mat before = m.clone();
  // Behind the version word stands the eight-byte length of the image, here 100 with 60 bytes
  // following. The length is checked before the matrix is touched.
  Bytes bytes{0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0};
  bytes.resize(bytes.size() + 60, 0);
  EXPECT_EQ(read_error(bytes, m), short_read(100, 60));
  EXPECT_TRUE(same_bytes(m, before));
  // A count of 2^63 fails without allocating.
  Bytes huge{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 1};
  EXPECT_EQ(read_error(huge, m), short_read(uint64_t{1} << 63, 1));
  // Bytes that are no TIFF image.
  Bytes junk{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 'I', 'I', 42, 0};
  // The length 4 matches the bytes that follow, so the archive accepts it and the decoder is the
  // one to refuse. That gives IOError, which read_error does not catch.
  BinaryInputArchive ar(buffer_of(junk));
  EXPECT_THROW(ar & m, ovix::exceptions::IOError);
  EXPECT_TRUE(same_bytes(m, before));
}

TEST(MatLayout, DecoderRefusesImagesItsBytesCannotHold) {
  std::vector<char> tiff;
  ASSERT_TRUE(ovix::serialize::detail::encode_tiff(filled(2, 2, OV_8UC1, 1), tiff));
  // Every truncation of a valid image is refused cleanly, except that the trailing offset of a
  // next directory may be missing.
  for (size_t n = 0; n + 4 < tiff.size(); ++n)
    EXPECT_THROW(ovix::serialize::detail::decode_tiff(tiff.data(), n), ovix::exceptions::IOError) << n;
  EXPECT_TRUE(same_bytes(ovix::serialize::detail::decode_tiff(tiff.data(), tiff.size()), filled(2, 2, OV_8UC1, 1)));

  // The same image claiming 2^31 - 1 columns and rows: refused before anything is allocated.
  for (const uint16_t tag : {uint16_t{256}, uint16_t{257}}) {
    std::vector<char> claim = tiff;
    bool patched = false;
    // Looks for the directory entry with this tag, starting behind the 8-byte TIFF header. An
    // entry has 12 bytes: tag, type, count and value. Checking for type 3 or 4 as well makes it
    // less likely that pixel bytes are taken for an entry.
    for (size_t i = 8; i + 12 <= claim.size() && !patched; i += 2) {
      uint16_t entry_tag = 0, type = 0;
      std::memcpy(&entry_tag, &claim[i], 2);
      std::memcpy(&type, &claim[i + 2], 2);
      if (entry_tag == tag && (type == 3 || type == 4)) {
        const uint32_t huge = 0x7fffffff;
        // The type becomes a 32-bit LONG with count 1, since the entry may have been a 16-bit
        // SHORT, which cannot hold 0x7fffffff.
        std::memcpy(&claim[i + 2], "\x04\x00\x01\x00\x00\x00", 6);  // one LONG
        std::memcpy(&claim[i + 8], &huge, 4);
        patched = true;
      }
    }
    ASSERT_TRUE(patched);
    EXPECT_THROW(ovix::serialize::detail::decode_tiff(claim.data(), claim.size()), ovix::exceptions::IOError);
  }
}

// ---- raw bytes and buffers ----

TEST(RawBytes, WriteAndReadWithoutFraming) {
  BinaryOutputArchive out;
  // Raw bytes carry no length and no version word: 3 + 2 + 8 = 13. The reader has to ask for the
  // same sizes in the same order.
  out.write("abc", 3).write(Buffer("de", 2));
  out & g::Point2i(1, 2);
  const Buffer all = out.pop_buffer();
  EXPECT_EQ(all.byte_size(), 13u);
  EXPECT_EQ(out.pop_buffer().byte_size(), 0u);
  BinaryInputArchive in(all);
  char three[3];
  in.read(three, 3);
  EXPECT_EQ(std::string(three, 3), "abc");
  Buffer two;
  in.read(two, 2);
  EXPECT_EQ(std::string(two.data(), 2), "de");
  g::Point2i p;
  in & p;
  EXPECT_EQ(p.y, 2);
  // byte_size still gives the whole input after it has been read to the end, unlike remaining().
  EXPECT_EQ(in.byte_size(), 13u);
  Buffer more;
  EXPECT_THROW(in.read(more, 1), cereal::Exception);
  EXPECT_EQ(more.byte_size(), 0u);
}
