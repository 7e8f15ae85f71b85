/*
 * Checks the 16-bit float conversions, the saturating casts and the dispatch from depth code to
 * element type. The half tests run both directions: each of the 65536 bit patterns goes to float,
 * is compared with a value worked out from its fields, and comes back; a table of floats then
 * covers the rounding. bits_of and float_of copy raw bits, so NaN and infinity can be named
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/detail/depth.h"
#include "core/detail/half.h"

using ovix::detail::float_to_half;
using ovix::detail::half_to_float;

namespace {

uint32_t bits_of(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float float_of(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// The value of a half computed from its fields, independently of the conversion under test.
double half_value(uint16_t h) {
  const int sign = (h & 0x8000) ? -1 : 1;
  const int e = (h >> 10) & 0x1f;
  const int m = h & 0x3ff;
  if (e == 0x1f) return m ? std::numeric_limits<double>::quiet_NaN() : sign * std::numeric_limits<double>::infinity();
  // Subnormals have no hidden leading 1, so m counts steps of 2^-24. Normal values put the 1 back
  // as 1024: 0x3c00 has e = 15 and m = 0, which gives 1024 * 2^-10 = 1.
  if (e == 0) return sign * std::ldexp(m, -24);
  return sign * std::ldexp(1024 + m, e - 25);
}

}  // namespace

TEST(Float16, EveryHalfValueConvertsExactlyAndBack) {
  // The counter is wider than 16 bits because a uint16_t would wrap from 0xffff to 0 and the loop
  // would never end.
  for (uint32_t h = 0; h <= 0xffff; ++h) {
    const float f = half_to_float(static_cast<uint16_t>(h));
    const double expected = half_value(static_cast<uint16_t>(h));
    if (std::isnan(expected)) {
      ASSERT_TRUE(std::isnan(f)) << h;
      // A NaN equals nothing, so its bits are checked instead: full exponent, nonzero fraction,
      // same sign. The payload may change.
      const uint16_t back = float_to_half(f);
      ASSERT_EQ(back & 0x7c00, 0x7c00) << h;
      ASSERT_NE(back & 0x3ff, 0) << h;
      ASSERT_EQ(back & 0x8000, h & 0x8000) << h;
      continue;
    }
    ASSERT_EQ(static_cast<double>(f), expected) << h;
    // Equality takes -0 and 0 as the same, so the sign is checked apart.
    ASSERT_EQ(std::signbit(f), (h & 0x8000) != 0) << h;
    ASSERT_EQ(float_to_half(f), h) << h;
  }
}

TEST(Float16, FloatsRoundToNearestEven) {
  struct Case {
    float in;
    uint16_t out;
  };
  const Case cases[] = {
      {1.0f, 0x3c00},
      {1.0f + 0x1p-11f, 0x3c00},               // tie, even below
      {1.0f + 3 * 0x1p-11f, 0x3c02},           // tie, even above
      {1.0f + 0x1p-11f + 0x1p-20f, 0x3c01},    // just above the tie
      {65504.0f, 0x7bff},
      {65519.0f, 0x7bff},
      {65520.0f, 0x7c00},                      // rounds to infinity
      {0x1p-24f, 0x0001},                      // smallest subnormal
      {0x1p-25f, 0x0000},                      // tie with zero: even
      {0x1p-25f + 0x1p-35f, 0x0001},
      {3 * 0x1p-25f, 0x0002},                  // tie between subnormals 1 and 2: even
      {0x1p-14f - 0x1p-25f, 0x0400},           // carries into the smallest normal
      {-0.0f, 0x8000},
      {-2.5f, 0xc100},
      {std::numeric_limits<float>::infinity(), 0x7c00},
      {-std::numeric_limits<float>::infinity(), 0xfc00},
      {1e-30f, 0x0000},
      {1e30f, 0x7c00},
  };
  for (const Case& c : cases) EXPECT_EQ(float_to_half(c.in), c.out) << c.in;
  EXPECT_EQ(float_to_half(float_of(0x7fc00000u)) & 0x7e00, 0x7e00);
  EXPECT_EQ(bits_of(half_to_float(0x7c00)), 0x7f800000u);
}

TEST(SaturateCast, ClampsRoundsAndSendsNanToZero) {
  using ovix::detail::saturate_cast;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(saturate_cast<uint8_t>(-1.0), 0);
  EXPECT_EQ(saturate_cast<uint8_t>(255.6), 255);
  // Ties go to the even neighbour: 2.5 to 2, 3.5 to 4.
  EXPECT_EQ(saturate_cast<uint8_t>(2.5), 2);
  EXPECT_EQ(saturate_cast<uint8_t>(3.5), 4);
  EXPECT_EQ(saturate_cast<uint8_t>(nan), 0);
  EXPECT_EQ(saturate_cast<int8_t>(-1000.0), -128);
  EXPECT_EQ(saturate_cast<int16_t>(inf), 32767);
  EXPECT_EQ(saturate_cast<uint16_t>(-inf), 0);
  EXPECT_EQ(saturate_cast<int32_t>(1e20), 2147483647);
  EXPECT_EQ(saturate_cast<int32_t>(-1e20), -2147483647 - 1);
  EXPECT_EQ(saturate_cast<int32_t>(nan), 0);
  EXPECT_EQ(saturate_cast<ovix::detail::float16>(1.5).bits, 0x3e00);
}

TEST(VisitDepth, EveryDepthCodeHasItsElementType) {
  // Indexed by depth code; code 7, the half, takes 2 bytes although it follows the 8-byte type.
  const size_t expected[8] = {1, 1, 2, 2, 4, 4, 8, 2};
  for (int d = 0; d < 8; ++d) {
    const size_t got = ovix::detail::visit_depth(d, [](auto tag) { return sizeof(typename decltype(tag)::type); });
    EXPECT_EQ(got, expected[d]) << d;
    EXPECT_EQ(got, static_cast<size_t>(OV_ELEM_SIZE1(d))) << d;
  }
}
