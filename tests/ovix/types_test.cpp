/*
 * Pins the exact behaviour of the small value types: the random generator's sequence, ranges,
 * termination criteria, rotated rectangles, points, sizes and scalars. Where the outcome depends
 * on wrapping, clamping, truncation or rounding, the inputs sit on the boundary, so the expected
 * number tells which rule ran. Tables of cases drive several tests and print their input on
 * failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "ovix/core/exceptions.h"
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
  // The double draw uses two words: 0x07C09CF6 is 130063606, the second word adds 0.699 below it,
  // and the sum is scaled by 2^-32. The float draw above matches the first word alone.
  EXPECT_EQ(static_cast<double>(RNG()), 0.03028279326373227);
  RNG r;
  // The first word modulo the span, plus the lower bound: 130063606 % 10 = 6.
  EXPECT_EQ(r.uniform(0, 10), 6);
  // A reversed range wraps its span to 2^32 - 5, which exceeds the word, so the modulo changes
  // nothing and the result is 130063606 + 5.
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
  // An empty span answers its lower bound without drawing: the state must stay as it was, or every
  // later number would shift.
  EXPECT_EQ(c(0u), 0u);
  EXPECT_EQ(c.uniform(7, 7), 7);
  EXPECT_EQ(c.state, state);
  RNG d;
  EXPECT_EQ(d(10u), 0x07C09CF6u % 10u);
  // Words of 0xFFFFFF80 and more map to exactly 1.
  RNG top;
  // Copies carry the state, so `probe` and `again` both draw the same first word from it, once as
  // an integer and once as a float.
  RNG probe = top;
  const unsigned word = probe.next();
  RNG again = top;
  const float f = static_cast<float>(again);
  EXPECT_EQ(f, static_cast<float>(word) * 0x1p-32f);
  // The bound is inclusive because float keeps 24 bits: 2^32 - 128 lies halfway between two floats
  // and rounds up to 2^32.
  EXPECT_LE(f, 1.0f);
}

TEST(Rng, MappingsStayInsideTheirRanges) {
  RNG rng(12345);
  for (int i = 0; i < 10000; ++i) {
    const double d = rng.uniform(-2.0, 3.0);
    ASSERT_GE(d, -2.0);
    // The upper end is allowed for doubles but excluded for integers below.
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
  // The standard error of the mean is 2 / sqrt(20000) = 0.014, so 0.1 leaves a wide margin, and
  // the fixed seed repeats the same draws on every run.
  EXPECT_NEAR(sum / 20000, 0.0, 0.1);
  EXPECT_NEAR(std::sqrt(sum2 / 20000), 2.0, 0.1);
}

TEST(Range, SizeWrapsAndEmptiness) {
  struct Case {
    Range r;
    int size;
    bool empty;
  };
  // The size is end minus start in wrapping arithmetic: the full range spans 2^32 - 1, which
  // becomes -1. Only equal ends count as empty, so the reversed range (5, 2) has size -3 and is
  // not empty.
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
  // One usable condition is enough: count 0 with epsilon 0.5 passes when both flags are set, and
  // count 3 passes despite a NaN epsilon. A negative epsilon is accepted.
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
  // A quarter turn swaps the extents of the 4 x 2 rectangle, so the corners lie 1 from the centre
  // in x and 2 in y. Absolute distances keep the check free of the corner order.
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
  // The product is compared, not the sides, so the rebuilt rectangle may name either side its
  // width.
  EXPECT_NEAR(back.size.width * back.size.height, 8, 1e-3);
}

TEST(RotatedRect, BoundingRectIsTheSmallestHoldingIt) {
  // The rectangle holds x <= px < x + width: from the floor of the smallest corner coordinate to the
  // floor of the largest, inclusive.
  struct Case {
    float cx, cy, w, h;
    int x, y, width, height;
  };
  const Case cases[] = {
      {2, 1.5f, 3, 2.5f, 0, 0, 4, 3},          // corners x 0.5..3.5, y 0.25..2.75
      {2, 2, 2, 2, 1, 1, 3, 3},                // integer corners 1..3: the column and row 3 are inside
      {-0.5f, -0.5f, 1, 1, -1, -1, 2, 2},      // -1..0
      {3.5f, 3.5f, 0, 0, 3, 3, 1, 1},          // a point
      {0, 0, 6e9f, 2, INT32_MIN, -1, INT32_MAX, 3},  // clamped to the int range
  };
  for (const Case& c : cases) {
    // At angle 0 the corners are the centre plus and minus half the size. In the last case x runs
    // from -3e9 to 3e9, past both ends of int.
    const ovix::Rect box = ovix::RotatedRect(ovix::Point2f(c.cx, c.cy), ovix::Size2f(c.w, c.h), 0).bounding_rect();
    EXPECT_EQ(box.x, c.x) << c.cx << " " << c.cy;
    EXPECT_EQ(box.y, c.y) << c.cx << " " << c.cy;
    EXPECT_EQ(box.width, c.width) << c.cx << " " << c.cy;
    EXPECT_EQ(box.height, c.height) << c.cx << " " << c.cy;
  }
}

// Integer arithmetic of the value types wraps without undefined behaviour (the sanitizer-free
// build cannot see it, but the values show which arithmetic ran).
TEST(SmallValues, IntegerArithmeticWraps) {
  // 65536 * 65536 is 2^32, whose low 32 bits are 0.
  EXPECT_EQ(ovix::Point(65536, 0).dot(ovix::Point(65536, 0)), 0);
  EXPECT_EQ(ovix::Point(INT32_MAX, 0).dot(ovix::Point(1, 0)), INT32_MAX);
  EXPECT_EQ(ovix::Point3i(INT32_MIN, 0, 0).dot(ovix::Point3i(-1, 0, 0)), INT32_MIN);
  EXPECT_EQ(ovix::Size(65536, 65536).area(), 0);
  EXPECT_EQ(ovix::Rect(INT32_MAX, 0, 1, 1).br().x, INT32_MIN);
  // The right edge wraps to INT32_MIN, so the rectangle does not contain even its own corner.
  EXPECT_FALSE(ovix::Rect(INT32_MAX, 0, 1, 1).contains(ovix::Point(INT32_MAX, 0)));
  const ovix::Rect spanned(ovix::Point(INT32_MIN, 0), ovix::Point(INT32_MAX, 1));
  EXPECT_EQ(spanned.width, -1);
}

TEST(SmallValues, RectAreaCheck) {
  EXPECT_EQ(ovix::Rect(0, 0, 46340, 46340).area(), 2147395600);
  EXPECT_EQ(ovix::Rect(0, 0, -2, 3).area(), -6);
  // 46341 squared is 2147488281, just past INT32_MAX, while 46340 squared still fits. Unlike the
  // size's area, the rectangle's throws instead of wrapping.
  EXPECT_THROW(ovix::Rect(0, 0, 46341, 46341).area(), ovix::exceptions::GeneralOvixAssertException);
  EXPECT_THROW(ovix::Rect(0, 0, -1, INT32_MIN).area(), ovix::exceptions::GeneralOvixAssertException);
}

TEST(SmallValues, FloatingToIntConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN and values outside int become INT32_MIN; others are cut towards zero, so 2.9 gives 2 and
  // -1.5 gives -1.
  EXPECT_EQ(ovix::Point(meridex::geometry::Point2f(nan, 3e9f)).x, INT32_MIN);
  EXPECT_EQ(ovix::Point(meridex::geometry::Point2f(-1.7f, 2.9f)).y, 2);
  EXPECT_EQ(ovix::Rect2f(-1.5f, -1.5f, 1, 1).tl().x, -1);
  EXPECT_EQ(ovix::Rect2d(1e300, 0, 1, 1).br().x, INT32_MIN);
  // 1.5 counts as 2 and lies inside, while 2.5 below does not count as 3, which matches rounding
  // halves to even.
  EXPECT_TRUE(ovix::Point2f(1.5f, 0).inside(ovix::Rect2f(2, 0, 1, 1)));
  EXPECT_FALSE(ovix::Point2f(2.5f, 0).inside(ovix::Rect2f(3, 0, 1, 1)));
}

TEST(SmallValues, Rounding) {
  struct Case {
    double v;
    int floor, ceil, round;
  };
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The last two rows stay just
  // inside the int range.
  const Case cases[] = {{2.5, 2, 3, 2}, {-2.5, -3, -2, -2}, {3.5, 3, 4, 4}, {-0.5, -1, 0, 0}, {2.6, 2, 3, 3},
                        {2147483646.6, 2147483646, 2147483647, 2147483647}, {-2147483648.0, INT32_MIN, INT32_MIN, INT32_MIN}};
  for (const Case& c : cases) {
    EXPECT_EQ(ovix::floor(c.v), c.floor) << c.v;
    EXPECT_EQ(ovix::ceil(c.v), c.ceil) << c.v;
    EXPECT_EQ(ovix::round(c.v), c.round) << c.v;
  }
  // NaN is reported as an invalid argument, whereas infinity and values past int are overflows.
  EXPECT_THROW(ovix::round(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(ovix::floor(2147483648.0), std::overflow_error);
  EXPECT_THROW(ovix::ceil(-2147483649.0), std::overflow_error);
  EXPECT_THROW(ovix::round(std::numeric_limits<double>::infinity()), std::overflow_error);
}

TEST(SmallValues, ScalarMembers) {
  const ovix::Scalar s(1, 2, 3, 4);
  const ovix::Scalar p = s.mul(ovix::Scalar::all(2), 0.5);
  EXPECT_EQ(p.val[3], 4);
  EXPECT_TRUE(ovix::Scalar(1, 0).conj().is_real());
  // Conjugation turns the zero imaginary part into -0.0, which still compares equal to 0, so the
  // scalar stays real.
  EXPECT_TRUE(std::signbit(ovix::Scalar(1, 0).conj().val[1]));
  EXPECT_THROW(s.get(4), ovix::exceptions::GeneralOvixAssertException);
  EXPECT_THROW(s.get(-1), ovix::exceptions::GeneralOvixAssertException);
}
