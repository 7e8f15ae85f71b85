#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ovix/core/types.h"

using ovix::Range;
using ovix::RNG;
using ovix::TermCriteria;

TEST(Rng, DrawsTheFixedSequence) {
  RNG rng;
  EXPECT_EQ(rng.next(), 0x07C09CF6u);
  EXPECT_EQ(rng.next(), 0xB302A6A5u);
  EXPECT_EQ(rng.next(), 0xE6ABD4E7u);
  EXPECT_EQ(static_cast<float>(RNG()), 0.030282793566584587f);
  EXPECT_EQ(static_cast<double>(RNG()), 0.03028279326373227);
  RNG r;
  EXPECT_EQ(r.uniform(0, 10), 6);
  EXPECT_EQ(RNG().uniform(5, 0), 130063611);
}

TEST(Rng, SeedsStepsAndDegenerateRanges) {
  EXPECT_TRUE(RNG(0) == RNG());
  RNG a(42), b(42);
  EXPECT_TRUE(a == b);
  a.next();
  EXPECT_FALSE(a == b);
  RNG c;
  const uint64_t state = c.state;
  EXPECT_EQ(c(0u), 0u);
  EXPECT_EQ(c.uniform(7, 7), 7);
  EXPECT_EQ(c.state, state);
  RNG d;
  EXPECT_EQ(d(10u), 0x07C09CF6u % 10u);
  // Words of 0xFFFFFF80 and more map to exactly 1.
  RNG top;
  RNG probe = top;
  const unsigned word = probe.next();
  RNG again = top;
  const float f = static_cast<float>(again);
  EXPECT_EQ(f, static_cast<float>(word) * 0x1p-32f);
  EXPECT_LE(f, 1.0f);
}

TEST(Rng, MappingsStayInsideTheirRanges) {
  RNG rng(12345);
  for (int i = 0; i < 10000; ++i) {
    const double d = rng.uniform(-2.0, 3.0);
    ASSERT_GE(d, -2.0);
    ASSERT_LE(d, 3.0);
    const int k = rng.uniform(-5, 5);
    ASSERT_GE(k, -5);
    ASSERT_LT(k, 5);
  }
  double sum = 0, sum2 = 0;
  for (int i = 0; i < 20000; ++i) {
    const double g = rng.gaussian(2.0);
    sum += g;
    sum2 += g * g;
  }
  EXPECT_NEAR(sum / 20000, 0.0, 0.1);
  EXPECT_NEAR(std::sqrt(sum2 / 20000), 2.0, 0.1);
}

TEST(Range, SizeWrapsAndEmptiness) {
  struct Case {
    Range r;
    int size;
    bool empty;
  };
  const Case cases[] = {
      {Range::all(), -1, false}, {Range(3, 3), 0, true}, {Range(5, 2), -3, false}, {Range(), 0, true}, {Range(1, 4), 3, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.size(), c.size) << c.r.start << " " << c.r.end;
    EXPECT_EQ(c.r.empty(), c.empty) << c.r.start << " " << c.r.end;
  }
  EXPECT_EQ(Range::all().start, std::numeric_limits<int>::min());
  EXPECT_EQ(Range::all().end, std::numeric_limits<int>::max());
}

TEST(TermCriteria, Validity) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    TermCriteria t;
    bool valid;
  };
  const Case cases[] = {
      {TermCriteria(TermCriteria::kEps, 0, -1.0), true},
      {TermCriteria(TermCriteria::kEps, 0, nan), false},
      {TermCriteria(TermCriteria::kCount, 0, 0.5), false},
      {TermCriteria(TermCriteria::kCount + TermCriteria::kEps, 0, 0.5), true},
      {TermCriteria(TermCriteria::kCount, 3, nan), true},
      {TermCriteria(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.t.is_valid(), c.valid) << c.t.type << " " << c.t.max_count << " " << c.t.epsilon;
}

TEST(RotatedRect, DefaultCopyAndCorners) {
  ovix::RotatedRect d;
  EXPECT_EQ(d.center.x, 0);
  EXPECT_EQ(d.size.width, 0);
  EXPECT_EQ(d.angle, 0);
  ovix::RotatedRect r(ovix::Point2f(10, 20), ovix::Size2f(4, 2), 90.0f);
  ovix::RotatedRect copy = r;
  EXPECT_EQ(std::memcmp(&copy.angle, &r.angle, sizeof(float)), 0);
  ovix::Point2f pts[4];
  r.points(pts);
  for (const auto& p : pts) {
    EXPECT_NEAR(std::fabs(p.x - 10), 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(p.y - 20), 2.0, 1e-5);
  }
  const ovix::Rect box = r.bounding_rect();
  EXPECT_EQ(box.x, 9);
  EXPECT_EQ(box.y, 18);
  // Three corners give back the rectangle.
  ovix::RotatedRect back(pts[0], pts[1], pts[2]);
  EXPECT_NEAR(back.center.x, 10, 1e-4);
  EXPECT_NEAR(back.center.y, 20, 1e-4);
  EXPECT_NEAR(back.size.width * back.size.height, 8, 1e-3);
}
