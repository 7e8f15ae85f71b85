/*
 * Tests points, vectors, angles and sizes in their integer and float forms. Integer results are
 * exact: overflow wraps and impossible divisions throw. Float types compare with a small
 * tolerance, and EXPECT_EQ on them goes through that same operator, so it is not a bitwise check.
 */
#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "meridex/geometry.h"

using namespace meridex::geometry;

// The limit sits near 1e-5: a difference of 0.000009 passes, while 1.00001f, stored as about
// 1.0000100136, does not.
TEST(FloatEquality, StrictToleranceAndNaN) {
  EXPECT_TRUE(Point2f(1, 2) == Point2f(1.000009f, 2));
  EXPECT_FALSE(Point2f(1, 2) == Point2f(1.00001f, 2));
  EXPECT_FALSE(Point2f(NAN, 2) == Point2f(NAN, 2));
  EXPECT_TRUE(Point2f(1, 2) == Vector2f(1, 2));
  EXPECT_TRUE(Vector2f(1, 2) == Point2f(1, 2));
  EXPECT_TRUE(Size2f(3, 4) == Size2f(3.000001f, 4));
  EXPECT_FALSE(Point2i(3, 4) == Point2i(3, 5));
  EXPECT_TRUE(Vector2i(3, 4) == Point2i(3, 4));
}

// The operand type decides what * means: (1, 0) * (0, 1) is 0 for points and 1 for vectors. The
// named functions give the same product for either type.
TEST(PointOperators, ProductsAreDotForPointsAndCrossForVectors) {
  EXPECT_FLOAT_EQ(Point2f(1, 0) * Point2f(0, 1), 0.0f);
  EXPECT_FLOAT_EQ(Vector2f(1, 0) * Vector2f(0, 1), 1.0f);
  EXPECT_EQ(Vector2i(1, 0) * Vector2i(0, 1), 1);
  EXPECT_EQ(Point2i(2, 3) * Point2i(4, 5), 23);
  EXPECT_EQ(cross_product(Point2i(1, 0), Point2i(0, 1)), 1);
  EXPECT_EQ(dot_product(Vector2i(2, 3), Vector2i(4, 5)), 23);
  EXPECT_FLOAT_EQ(cross_product(Point2f(1, 2), Point2f(3, 4)), -2.0f);
}

// An integer operand must not pull the float one down to int: 5 - 0.5 stays 4.5.
TEST(PointOperators, MixedFamiliesGiveFloats) {
  const Point2f scaled = 2.0f * Point2i(1, 3);
  EXPECT_EQ(scaled, Point2f(2, 6));
  const Vector2f d = Point2i(5, 5) - Point2f(0.5f, 0);
  EXPECT_EQ(d, Vector2f(4.5f, 5));
  EXPECT_EQ(Point2i(1, 1) + Vector2f(0.5f, 0.25f), Point2f(1.5f, 1.25f));
  EXPECT_EQ(2 * Point2i(1, 3), Point2i(2, 6));
  EXPECT_EQ(Point2i(7, 7) - Point2i(2, 3), Vector2i(5, 4));
  EXPECT_EQ(Vector2i(1, 2) + Point2i(3, 4), Point2i(4, 6));
}

// -7 / 2 gives -3 where rounding down would give -4.
TEST(PointOperators, IntegerDivisionTruncatesTowardZero) {
  EXPECT_EQ(Point2i(7, -7) / 2, Point2i(3, -3));
  Vector2i v(-9, 9);
  v /= 4;
  EXPECT_EQ(v, Vector2i(-2, 2));
}

// INT_MIN / -1 would be 2147483648, which int cannot hold. Both coordinates have to be checked
// before either is written.
TEST(PointOperators, IntegerDivisionFaultsThrowAndLeaveTheValue) {
  Point2i p(6, 8);
  EXPECT_THROW(p /= 0, std::domain_error);
  EXPECT_EQ(p, Point2i(6, 8));
  EXPECT_THROW(Point2i(1, 2) / 0, std::domain_error);
  EXPECT_THROW(Vector2i(INT_MIN, 0) / -1, std::overflow_error);
  // Only y overflows; 4 / -1 is valid, so writing x first would leave -4 behind.
  Point2i q(4, INT_MIN);
  EXPECT_THROW(q /= -1, std::overflow_error);
  EXPECT_EQ(q, Point2i(4, INT_MIN));  // x is not changed when y fails
  EXPECT_THROW(divide_point(q, Point2i(1, 0)), std::domain_error);
  EXPECT_THROW(divide_value(q, -1), std::overflow_error);
  EXPECT_EQ(q, Point2i(4, INT_MIN));
}

// Results are taken modulo 2^32, so 65536 * 65536 becomes 0. Plain int arithmetic would be
// undefined behaviour on these inputs.
TEST(PointOperators, IntegerOverflowWrapsAround) {
  EXPECT_EQ(Point2i(INT_MAX, 0) + Vector2i(1, 0), Point2i(INT_MIN, 0));
  EXPECT_EQ(Point2i(65536, 0) * 65536, Point2i(0, 0));
  EXPECT_EQ(-Vector2i(INT_MIN, 1), Vector2i(INT_MIN, -1));
  Point2i p(INT_MIN, INT_MAX);
  subtract_value(p, 1);
  EXPECT_EQ(p, Point2i(INT_MAX, INT_MAX - 1));
}

TEST(InPlaceArithmetic, PointAndValueForms) {
  struct Case {
    // The pointer type selects the Point2f form of each function.
    void (*op)(Point2f&, const Point2f&);
    Point2f expected;
  };
  const Case cases[] = {{add_point, {7, 10}}, {subtract_point, {3, 6}}, {multiply_point, {10, 16}}, {divide_point, {2.5f, 4}}};
  for (const Case& c : cases) {
    Point2f p(5, 8);
    c.op(p, Point2f(2, 2));
    EXPECT_EQ(p, c.expected);
  }
  // Each step continues from the previous value: (7, -7), (3, -3), (9, -9), (10, -8).
  Point2i q(7, -7);
  divide_value(q, 2);
  EXPECT_EQ(q, Point2i(3, -3));
  multiply_value(q, 3);
  EXPECT_EQ(q, Point2i(9, -9));
  add_value(q, 1);
  EXPECT_EQ(q, Point2i(10, -8));
  Point2f f(1, 2);
  // Float division by zero yields infinity, where the integer form throws.
  divide_value(f, 0.0f);
  EXPECT_TRUE(std::isinf(f.x));
}

TEST(Azimuth, QuadrantsAndSpecialDirections) {
  struct Case {
    Point2f to;
    float expected;
  };
  // Angles run counter-clockwise from the positive x axis, and equal points give a quarter turn.
  // Callers cannot assume a range of -pi to pi: the last case returns about 4.712, a full turn
  // above the equivalent -1.571.
  const Case cases[] = {
      {{1, 1}, kPi / 4},       {{-1, -1}, -3 * kPi / 4}, {{0, 0}, kHalfPi},  {{0, -1}, -kHalfPi},
      {{-1, 0}, kPi},          {{1, 0}, 0.0f},           {{0, 1}, kHalfPi},
      {{-0.000001f, -1}, 3 * kPi / 2 - 0.000001f},  // the branch quirk of nearly-axis directions
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(azimuth(Point2f(0, 0), c.to).radian, c.expected, 1e-5) << c.to.x << "," << c.to.y;
  }
  EXPECT_NEAR(azimuth(Point2i(0, 0), Point2i(-1, -1)).radian, -3 * kPi / 4, 1e-6);
  EXPECT_NEAR(azimuth(Point2i(0, 0), Point2i(0, 0)).radian, kHalfPi, 1e-6);
  EXPECT_NEAR(azimuth(Vector2f(1, 1), Vector2f(1, 2)).radian, kHalfPi, 1e-6);
  EXPECT_NEAR(Vector2i(-1, 0).azimuth().radian, kPi, 1e-6);
}

// The two squares of INT_MIN add up to 2^63, one more than a signed 64-bit integer can hold.
TEST(VectorLength, FloatAndLongIntegerVectors) {
  EXPECT_FLOAT_EQ(Vector2f(3, 4).length(), 5.0f);
  EXPECT_FLOAT_EQ(length(Vector2i(3, 4)), 5.0f);
  // A 32-bit squared length would wrap negative here.
  EXPECT_FLOAT_EQ(Vector2i(INT_MIN, INT_MIN).length(), static_cast<float>(2147483648.0 * std::sqrt(2.0)));
}

// Only norm() folds whole turns: 7 becomes about 0.717, while 0 and kTwoPi stay unequal and
// negating 1 gives -1.
TEST(RadianTest, DegreesNormAndComparison) {
  EXPECT_FLOAT_EQ(Radian::FromDegree(180).radian, kPi);
  EXPECT_FLOAT_EQ(Radian(kPi).degree(), 180.0f);
  Radian r;
  EXPECT_FLOAT_EQ(r.from_degree(90).radian, kHalfPi);
  EXPECT_FLOAT_EQ(Radian(-0.5f).norm().radian, kTwoPi - 0.5f);
  EXPECT_FLOAT_EQ(Radian(7).norm(kPi).radian, 7 - 2 * kPi);
  EXPECT_FALSE(Radian(0) == Radian(kTwoPi));
  EXPECT_TRUE(Radian(1) != Radian(1.0001f));
  EXPECT_EQ((Radian(1) + Radian(2)).radian, 3.0f);
  EXPECT_EQ((-Radian(1)).radian, -1.0f);
  const Vector2f u = Radian(kHalfPi).unit_vector();
  EXPECT_NEAR(u.x, 0.0f, 1e-6);
  EXPECT_NEAR(u.y, 1.0f, 1e-6);
}

// Sides are unsigned, so -1 keeps its low 32 bits and becomes 4294967295. 4294967040 is the
// largest float below 2^32.
TEST(Sizes, IntegerSizeFromFloatRoundsHalfAwayAndKeepsLowBits) {
  EXPECT_EQ(Size2i(Size2f(2.5f, 3.5f)), Size2i(3, 4));
  EXPECT_EQ(Size2i(Size2f(-1, 0)).w, 4294967295u);
  EXPECT_EQ(Size2i(Size2f(4294967040.0f, 0)).w, 4294967040u);
  EXPECT_EQ(Size2f(Size2i(3, 4)), Size2f(3, 4));
  EXPECT_EQ(Size2i(3, 4).area(), 12u);
  EXPECT_FLOAT_EQ((Size2f(2, 3) * 2).area(), 24.0f);
}

TEST(Sizes, UnrepresentableFloatSizesThrow) {
  EXPECT_THROW(Size2i(Size2f(5e9f, 0)), boost::numeric::positive_overflow);
  EXPECT_THROW(Size2i(Size2f(0, -3e9f)), boost::numeric::negative_overflow);
  // bad_numeric_cast is the base of both overflow types, so this check would accept those too.
  EXPECT_THROW(Size2i(Size2f(NAN, 0)), boost::numeric::bad_numeric_cast);
  EXPECT_THROW(Size2i(Size2f(INFINITY, 0)), boost::numeric::positive_overflow);
}

// Points round halves upward, so -2.5 becomes -2. Coordinates are signed, so 3e9 throws although
// it would fit an unsigned side.
TEST(PointConversion, IntegerPointFromFloatRoundsHalfUp) {
  EXPECT_EQ(Point2i(Point2f(2.5f, -2.5f)), Point2i(3, -2));
  EXPECT_EQ(Point2f(Point2i(3, -4)), Point2f(3, -4));
  EXPECT_THROW(Point2i(Point2f(3e9f, 0)), boost::numeric::positive_overflow);
  EXPECT_THROW(Point2i(Point2f(0, NAN)), boost::numeric::bad_numeric_cast);
}
