/*
 * Checks the ovix array functions element by element, against plain arithmetic in double or
 * against a second call that must give the same result. Elements are read with at(m, row, i),
 * where i counts channel values along the row, so the pixel column is i divided by the number of
 * channels. Outputs are often prefilled with a marker value, which shows whether unselected
 * elements were left alone. The tests run from operands, outputs and masks through mathematical
 * functions to reductions, and share no matrices. The thread count is the one global setting
 * changed here, and the test that changes it sets it again at its end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <meridex/geometry.h>

#include "core/detail/depth.h"
#include "ovix/arithm.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "support/builders.h"

using ovix::_InputArray;
using ovix::_InputOutputArray;
using ovix::_OutputArray;
using ovix::Mat;
using ovix::Scalar;
using ovix::exceptions::ArgumentsError;

namespace {

using ovix::test::at;
using ovix::test::kAllDepths;
// Inputs are uniform_mat(..., -100, 200) unless a test needs its own range: a moderate range of
// every depth, so that sums of squares stay exact in double.
using ovix::test::uniform_mat;

// Compares the four channels exactly, so channels that the source does not have must agree too.
void expect_same(const Scalar& x, const Scalar& y) {
  for (int c = 0; c < 4; ++c) EXPECT_EQ(x[c], y[c]) << c;
}

// About a third of the mask is 0 and the rest is spread over 1 .. 255, so code that tests for 1 or
// 255 instead of non-zero fails. Equal seeds give equal masks, since the output of mt19937 is
// fixed by the standard.
Mat random_mask(int rows, int cols, uint32_t seed) {
  Mat m(rows, cols, OV_8UC1);
  std::mt19937 rng(seed);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m.ptr(r)[c] = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
  return m;
}

// ---- operands, outputs, masks ----------------------------------------------------------------

TEST(ArrayArithmetic, ScalarOperandsBroadcastPerChannel) {
  const Mat a = uniform_mat(5, 7, OV_8UC3, 1, 0, 255);
  Mat dst;
  // A number is channel 0 of a scalar; the other channels add 0.
  ovix::add(a, _InputArray(10.0), _OutputArray(dst));
  // Three numbers in a row are the three channel values, as the first or second operand.
  Mat s3(1, 3, OV_64FC1, Scalar(0));
  s3.at<double>(0, 0) = 1, s3.at<double>(0, 1) = -2, s3.at<double>(0, 2) = 300;
  Mat sub;
  ovix::subtract(s3, a, _OutputArray(sub));
  for (int r = 0; r < 5; ++r)
    for (int i = 0; i < 21; ++i) {
      const double v = at(a, r, i);
      EXPECT_EQ(at(dst, r, i), i % 3 == 0 ? std::min(v + 10, 255.0) : v);
      // The scalar is the first operand here, so the order of the difference counts: with v = 20
      // the three channels give -19, -22 and 280, stored as 0, 0 and 255.
      const double s = i % 3 == 0 ? 1 : (i % 3 == 1 ? -2 : 300);
      EXPECT_EQ(at(sub, r, i), std::clamp(s - v, 0.0, 255.0));
    }
  // Scalars the elements cannot hold apply exactly: saturate(a + s), not a + saturate(s); and an
  // integer quotient by zero stays 0 when the scalar dividend forces the work into double.
  const Mat g = uniform_mat(3, 6, OV_8UC1, 40, 0, 4);
  Mat minus, halves, quotient;
  ovix::add(g, _InputArray(-2.0), _OutputArray(minus));
  ovix::multiply(g, _InputArray(0.5), _OutputArray(halves));
  ovix::divide(_InputArray(2.5), g, _OutputArray(quotient));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) {
      const double v = at(g, r, c);
      // For v = 3 this is 1; turning -2 into an unsigned byte first would make it 0 and leave 3.
      EXPECT_EQ(at(minus, r, c), std::max(0.0, v - 2));
      // Halves round to the even neighbour: v = 1 gives 0.5 and then 0, v = 3 gives 1.5 and then
      // 2. In the same way 2.5 / 1 below becomes 2.
      EXPECT_EQ(at(halves, r, c), std::nearbyint(v * 0.5));
      EXPECT_EQ(at(quotient, r, c), v == 0 ? 0 : std::nearbyint(2.5 / v));
    }
  // A number is a scalar even against a one-element matrix.
  Mat one(1, 1, OV_8UC1, Scalar(7)), sum1;
  ovix::add(one, _InputArray(2.0), _OutputArray(sum1));
  EXPECT_EQ(sum1.type(), OV_8UC1);
  EXPECT_EQ(sum1.at<uint8_t>(0, 0), 9);
  // Five numbers fit no channel layout.
  EXPECT_THROW(ovix::add(a, Mat(1, 5, OV_64FC1, Scalar(1)), _OutputArray(dst)), ArgumentsError);
}

TEST(ArrayArithmetic, MaskKeepsUnselectedElementsAndOutputsMayAliasInputs) {
  const Mat a = uniform_mat(6, 9, OV_16SC2, 2, -100, 200);
  const Mat b = uniform_mat(6, 9, OV_16SC2, 3, -100, 200);
  const Mat mask = random_mask(6, 9, 4);
  // The marker -7 lets the check below tell an element that was skipped from one that was written
  // as zero.
  Mat dst(6, 9, OV_16SC2, Scalar(-7, -7));
  ovix::add(a, b, _OutputArray(dst), mask);
  // The same in place: the first operand is the output.
  Mat in_place = a.clone();
  ovix::add(in_place, b, _OutputArray(in_place), mask);
  // A freshly allocated output starts as zeros.
  Mat fresh;
  ovix::subtract(a, b, _OutputArray(fresh), mask, OV_32F);
  ASSERT_EQ(fresh.type(), OV_32FC2);
  for (int r = 0; r < 6; ++r)
    for (int i = 0; i < 18; ++i) {
      // The mask has one byte per pixel while i counts channel values, so both values of a
      // two-channel pixel share the byte at i / 2.
      const bool on = mask.ptr(r)[i / 2] != 0;
      const double sum = std::clamp(at(a, r, i) + at(b, r, i), -32768.0, 32767.0);
      EXPECT_EQ(at(dst, r, i), on ? sum : -7);
      EXPECT_EQ(at(in_place, r, i), on ? sum : at(a, r, i));
      EXPECT_EQ(at(fresh, r, i), on ? at(a, r, i) - at(b, r, i) : 0);
    }
}

// An output of another type than its operands is reallocated; where the output is also an
// operand or the mask, the call still reads their elements as they were before it.
TEST(ArrayArithmetic, OutputReallocatedWhileItIsAnOperandOrTheMask) {
  const Mat a = uniform_mat(4, 13, OV_8UC1, 7, 0, 255);
  const Mat b = uniform_mat(4, 13, OV_8UC1, 8, 0, 255);
  const Mat mask = random_mask(4, 13, 9);
  enum Role { kFirst, kSecond, kMask, kQuotient, kCompared };
  for (const Role role : {kFirst, kSecond, kMask, kQuotient, kCompared}) {
    SCOPED_TRACE(static_cast<int>(role));
    // The output starts as a copy of the matrix whose part it plays, so the reference call on the
    // untouched originals sees the same input.
    Mat out = (role == kMask ? mask : role == kSecond ? b : a).clone();
    const uchar* old_data = out.data;
    Mat expected;
    switch (role) {
      case kFirst:
        ovix::add(out, b, _OutputArray(out), ovix::no_array(), OV_16S);
        ovix::add(a, b, _OutputArray(expected), ovix::no_array(), OV_16S);
        break;
      case kSecond:
        ovix::subtract(a, out, _OutputArray(out), ovix::no_array(), OV_32F);
        ovix::subtract(a, b, _OutputArray(expected), ovix::no_array(), OV_32F);
        break;
      case kMask:
        ovix::add(a, b, _OutputArray(out), out, OV_16U);
        ovix::add(a, b, _OutputArray(expected), mask, OV_16U);
        break;
      case kQuotient:
        ovix::divide(300.0, out, _OutputArray(out), OV_32S);
        ovix::divide(300.0, a, _OutputArray(expected), OV_32S);
        break;
      case kCompared: {
        out = ovix::test::uniform_mat(4, 13, OV_32FC1, 10, -5, 5);
        const Mat before = out.clone(), zeros(4, 13, OV_32FC1, Scalar(0));
        // The assignment above gave the output another buffer, so the address has to be taken
        // again or the check after the switch would compare with the wrong one.
        old_data = out.data;
        ovix::compare(out, zeros, _OutputArray(out), ovix::kCmpGT);
        ovix::compare(before, zeros, _OutputArray(expected), ovix::kCmpGT);
        break;
      }
    }
    ASSERT_EQ(out.type(), expected.type());
    // A new address shows that the output really was reallocated during the call, which is the
    // situation under test; the element checks alone would not reveal it.
    EXPECT_NE(out.data, old_data);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 13; ++c) EXPECT_EQ(at(out, r, c), at(expected, r, c)) << r << "," << c;
  }
}

TEST(ArrayArithmetic, OutputKindsAndFixedOutputs) {
  const Mat a = uniform_mat(3, 4, OV_32FC1, 5, -100, 200), b = uniform_mat(3, 4, OV_32FC1, 6, -100, 200);
  std::vector<Mat> vec;
  ovix::multiply(a, b, _OutputArray(vec), 0.5);
  ASSERT_EQ(vec.size(), 1u);
  // A const matrix makes a fixed output: its elements may be written, but its size and type may
  // not change. That is why the 8-bit matrix further down makes the call throw instead of being
  // reallocated.
  const Mat fixed(3, 4, OV_32FC1, Scalar(0));
  const uchar* data = fixed.data;
  ovix::absdiff(a, b, _OutputArray(fixed));  // a fixed output keeps its data
  EXPECT_EQ(fixed.data, data);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      // The product of two floats is exact in double and halving keeps it so, which leaves a
      // single rounding to float at the end. Multiplying in float would not show whether the
      // function works at that precision.
      EXPECT_EQ(vec[0].at<float>(r, c), static_cast<float>(double(a.at<float>(r, c)) * b.at<float>(r, c) * 0.5));
      EXPECT_EQ(fixed.at<float>(r, c), std::abs(a.at<float>(r, c) - b.at<float>(r, c)));
    }
  const Mat wrong(3, 4, OV_8UC1, Scalar(0));
  EXPECT_THROW(ovix::absdiff(a, b, _OutputArray(wrong)), ArgumentsError);
  Mat d;
  EXPECT_THROW(ovix::add(a, Mat(3, 5, OV_32FC1, Scalar(0)), _OutputArray(d)), ArgumentsError);
  EXPECT_THROW(ovix::add(a, uniform_mat(3, 4, OV_8UC1, 7, -100, 200), _OutputArray(d)),
               ArgumentsError);  // depths differ
  EXPECT_THROW(ovix::add(a, b, _OutputArray(d), Mat(3, 4, OV_8UC2, Scalar(1))), ArgumentsError);
}

TEST(ArrayArithmetic, DivisionWeightedSumsAndScaledAbsolutes) {
  const Mat a = uniform_mat(4, 6, OV_16UC1, 8, 0, 1000);
  // The small range makes zero divisors likely, so the rule that a quotient by zero is 0 gets
  // exercised.
  Mat b = uniform_mat(4, 6, OV_16UC1, 9, 0, 5);
  Mat q, s, w, sa, abs8;
  ovix::divide(a, b, _OutputArray(q), 3.0);
  ovix::divide(1000.0, b, _OutputArray(s));
  ovix::add_weighted(a, 0.25, b, -2.0, 7.5, w, OV_32S);
  ovix::scale_add(a, -1.5, b, sa);
  ovix::convert_scale_abs(a, abs8, -0.5, 3);
  ASSERT_EQ(abs8.type(), OV_8UC1);
  ASSERT_EQ(w.type(), OV_32SC1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) {
      const double x = at(a, r, c), y = at(b, r, c);
      // The scale goes in before the division and the result is rounded once: x = 7 and y = 2 give
      // 21 / 2 = 10.5, stored as 10. Dividing first and rounding would give 4 * 3 = 12.
      EXPECT_EQ(at(q, r, c), y == 0 ? 0 : std::min(65535.0, std::nearbyint(x * 3 / y)));
      EXPECT_EQ(at(s, r, c), y == 0 ? 0 : std::nearbyint(1000 / y));
      EXPECT_EQ(at(w, r, c), std::nearbyint(x * 0.25 - 2 * y + 7.5));
      EXPECT_EQ(at(sa, r, c), std::clamp(std::nearbyint(x * -1.5 + y), 0.0, 65535.0));
      // The absolute value comes before saturation: x = 100 gives -47 and is stored as 47, where
      // saturating first would store 0. x = 1000 gives 497, which is cut to 255.
      EXPECT_EQ(at(abs8, r, c), std::min(255.0, std::nearbyint(std::abs(x * -0.5 + 3))));
    }
  EXPECT_THROW(ovix::scale_add(a, 1, uniform_mat(4, 6, OV_8UC1, 1, -100, 200), sa), ArgumentsError);
}

TEST(ArrayLogic, BitwiseOnBitPatternsUnderMaskAndMaskedCopy) {
  const Mat a = uniform_mat(5, 5, OV_32FC1, 10, -100, 200), b = uniform_mat(5, 5, OV_32FC1, 11, -100, 200);
  const Mat mask = random_mask(5, 5, 12);
  Mat x, n;
  ovix::bitwise_xor(a, b, _OutputArray(x), mask);
  ovix::bitwise_not(a, _OutputArray(n));
  Mat copied(5, 5, OV_32FC1, Scalar(9));
  ovix::copy_to(a, _OutputArray(copied), mask);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      // memcpy reads the bit patterns of the floats without breaking the aliasing rules. Comparing
      // as integers also matters because an arbitrary pattern may be a NaN, which would be unequal
      // to itself.
      uint32_t ua, ub, ux, un;
      std::memcpy(&ua, &a.at<float>(r, c), 4);
      std::memcpy(&ub, &b.at<float>(r, c), 4);
      std::memcpy(&ux, &x.at<float>(r, c), 4);
      std::memcpy(&un, &n.at<float>(r, c), 4);
      const bool on = mask.at<uint8_t>(r, c) != 0;
      EXPECT_EQ(ux, on ? ua ^ ub : 0u);
      EXPECT_EQ(un, ~ua);
      EXPECT_EQ(copied.at<float>(r, c), on ? a.at<float>(r, c) : 9.0f);
    }
  Mat d;
  // Both matrices have 4-byte elements, yet the call is refused: the types must match, not just
  // the element sizes.
  EXPECT_THROW(ovix::bitwise_and(a, uniform_mat(5, 5, OV_32SC1, 1, -100, 200), _OutputArray(d)), ArgumentsError);
}

TEST(ArrayMinMax, ArrayMatrixAndExpressionFormsAgree) {
  const Mat a = uniform_mat(4, 5, OV_8SC3, 13, -100, 200), b = uniform_mat(4, 5, OV_8SC3, 14, -100, 200);
  Mat lo, hi;
  ovix::min(a, b, lo);
  ovix::max(_InputArray(a), _InputArray(b), _OutputArray(hi));
  const Mat lo_expr = ovix::min(a, b);
  // In add a plain number reaches channel 0 only; min and max apply it to each of the three
  // channels.
  const Mat hi_scalar = ovix::max(a, 5.0);
  const Mat lo_scalar = ovix::min(-3.0, a);
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 15; ++i) {
      const double x = at(a, r, i), y = at(b, r, i);
      EXPECT_EQ(at(lo, r, i), std::min(x, y));
      EXPECT_EQ(at(lo_expr, r, i), std::min(x, y));
      EXPECT_EQ(at(hi, r, i), std::max(x, y));
      EXPECT_EQ(at(hi_scalar, r, i), std::max(x, 5.0));  // a number stands for every channel
      EXPECT_EQ(at(lo_scalar, r, i), std::min(x, -3.0));
    }
}

// ---- mathematical functions ---------------------------------------------------------------------

TEST(ArrayMaths, UnaryFunctionsOnFloatDepths) {
  for (int depth : {OV_32F, OV_64F}) {
    SCOPED_TRACE(depth);
    const Mat src = uniform_mat(3, 8, OV_MAKETYPE(depth, 2), 15, 0.01, 20);
    // Negative bases separate the two kinds of exponent: 2 and 3 keep the sign rules of
    // multiplication, so -2 cubed is -8, while 0.5 and 1.7 work on the absolute value, so -4 to
    // the power 0.5 is 2.
    const Mat neg = uniform_mat(3, 8, OV_MAKETYPE(depth, 2), 16, -5, 5);
    Mat s, e, l, p2, ph, pr, pi;
    ovix::sqrt(src, s);
    ovix::exp(src, e);
    ovix::log(src, l);
    ovix::pow(neg, 2, p2);
    ovix::pow(neg, 0.5, ph);
    ovix::pow(neg, 1.7, pr);
    ovix::pow(neg, 3, pi);
    const double tol = depth == OV_32F ? 2e-6 : 1e-14;
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < 16; ++i) {
        const double x = at(src, r, i), y = at(neg, r, i);
        EXPECT_NEAR(at(s, r, i), std::sqrt(x), tol * std::sqrt(x));
        EXPECT_NEAR(at(e, r, i), std::exp(x), tol * std::exp(x));
        // The logarithm passes through 0 at x = 1, where a purely relative tolerance would shrink
        // to nothing; the added 1 keeps an absolute part.
        EXPECT_NEAR(at(l, r, i), std::log(x), tol * (1 + std::abs(std::log(x))));
        EXPECT_NEAR(at(p2, r, i), y * y, tol * y * y);
        // The factors 4, 20 and 200 in this and the next two checks lie above the largest results
        // for |y| up to 5, which are about 2.24, 15.4 and 125.
        EXPECT_NEAR(at(ph, r, i), std::sqrt(std::abs(y)), tol * 4);
        EXPECT_NEAR(at(pr, r, i), std::pow(std::abs(y), 1.7), tol * 20);
        EXPECT_NEAR(at(pi, r, i), y * y * y, tol * 200);
      }
  }
  Mat d;
  // The square root takes float depths only, unlike pow, which the integer test below calls on
  // 8-bit elements.
  EXPECT_THROW(ovix::sqrt(uniform_mat(2, 2, OV_8UC1, 1, -100, 200), d), ArgumentsError);
}

TEST(ArrayMaths, FloatExponentOverItsWholeRange) {
  // Every 4099th float bit pattern of the finite range, and the ends: within 1.5e-7 of the exact
  // value, 0 below the smallest normal result, inf above the largest, NaN kept.
  std::vector<float> xs;
  // The counter has 64 bits because the bound 2^32 does not fit into 32, where the loop would wrap
  // and not end. The step is odd, so the low mantissa bits vary as well; it visits about a million
  // patterns.
  for (uint64_t bits = 0; bits < 0x100000000ull; bits += 4099) {
    float x;
    const uint32_t b = static_cast<uint32_t>(bits);
    std::memcpy(&x, &b, 4);
    // Comparisons with NaN are false, so this range test also drops the NaN patterns. The bounds
    // lie just inside the logarithms of the smallest normal float, about -87.34, and of the
    // largest, about 88.72.
    if (x > -87.3f && x < 88.7f) xs.push_back(x);
  }
  // The special values must stay last and in this order, since the checks after the loop find them
  // by their distance from the end.
  xs.insert(xs.end(), {-100.f, 100.f, std::numeric_limits<float>::quiet_NaN(), 0.f, -0.f});
  Mat src(1, static_cast<int>(xs.size()), OV_32FC1, xs.data());
  Mat dst;
  ovix::exp(src, dst);
  const size_t n = xs.size();
  // Written as i + 5 < n because n is unsigned; the last five entries are left to the checks
  // below.
  for (size_t i = 0; i + 5 < n; ++i) {
    const double want = std::exp(static_cast<double>(xs[i]));
    ASSERT_LE(std::abs(dst.at<float>(0, static_cast<int>(i)) - want), 1.5e-7 * want) << xs[i];
  }
  // exp(-100) is about 3.7e-44, which a float could still hold as a denormal, but the function is
  // expected to return plain 0 there.
  EXPECT_EQ(dst.at<float>(0, static_cast<int>(n - 5)), 0.f);
  EXPECT_EQ(dst.at<float>(0, static_cast<int>(n - 4)), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(dst.at<float>(0, static_cast<int>(n - 3))));
  EXPECT_EQ(dst.at<float>(0, static_cast<int>(n - 2)), 1.f);
  EXPECT_EQ(dst.at<float>(0, static_cast<int>(n - 1)), 1.f);
}

TEST(ArrayMaths, IntegerPowersSaturate) {
  const Mat a = uniform_mat(3, 5, OV_8SC1, 17, -100, 200);
  Mat cube, root;
  ovix::pow(a, 3, cube);
  ovix::pow(a, 0.5, root);
  for (int c = 0; c < 5; ++c) {
    const double x = at(a, 0, c);
    // Rounding is no issue for a cube, but the range is: 5 gives 125, 6 gives 216 and is stored as
    // 127, and -6 is stored as -128.
    EXPECT_EQ(at(cube, 0, c), std::clamp(x * x * x, -128.0, 127.0));
    EXPECT_EQ(at(root, 0, c), std::nearbyint(std::sqrt(std::abs(x))));
  }
}

TEST(ArrayMaths, VectorAnglesMagnitudesAndCoordinates) {
  Mat x(1, 6, OV_32FC1), y(1, 6, OV_32FC1);
  // Read as pairs with the line above: atan2 would give pi for (-0, 0), but the expected angle is
  // 0. (0, -1) gives 270 degrees, since angles run from 0 upwards rather than from -180 to 180,
  // and (3, 4) has magnitude 5.
  const float xs[] = {0.f, -0.f, 1.f, 0.f, -1.f, 3.f};
  const float ys[] = {0.f, 0.f, 0.f, -1.f, -1e-30f, 4.f};
  for (int i = 0; i < 6; ++i) x.at<float>(0, i) = xs[i], y.at<float>(0, i) = ys[i];
  Mat rad, deg, mag;
  ovix::phase(x, y, rad);
  ovix::phase(x, y, deg, true);
  ovix::magnitude(x, y, mag);
  EXPECT_EQ(rad.at<float>(0, 0), 0.f);
  EXPECT_EQ(rad.at<float>(0, 1), 0.f);  // both zeros, whatever their signs
  EXPECT_NEAR(deg.at<float>(0, 3), 270.f, 1e-4);
  EXPECT_NEAR(mag.at<float>(0, 5), 5.f, 1e-6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_GE(rad.at<float>(0, i), 0.f);
    EXPECT_LT(rad.at<float>(0, i), static_cast<float>(2 * M_PI));
    EXPECT_LT(deg.at<float>(0, i), 360.f);
  }
  // Round trip through polar form, with outputs written over the inputs.
  Mat px = uniform_mat(4, 4, OV_64FC1, 18, -100, 200), py = uniform_mat(4, 4, OV_64FC1, 19, -100, 200);
  const Mat ox = px.clone(), oy = py.clone();
  // Both results need both inputs, so storing a magnitude over x before the angle has been
  // computed would spoil the angle.
  ovix::cart_to_polar(px, py, px, py, true);  // px: magnitudes, py: angles in degrees
  ovix::polar_to_cart(px, py, px, py, true);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(px.at<double>(r, c), ox.at<double>(r, c), 1e-9);
      EXPECT_NEAR(py.at<double>(r, c), oy.at<double>(r, c), 1e-9);
    }
  // Outputs that are regions of a larger matrix are written in place.
  Mat parent(4, 8, OV_64FC1, Scalar(-1));
  // The halves share the buffer of the parent. If a call gave them new buffers, the parent would
  // keep its -1 and the checks on it below would fail.
  Mat left = parent(ovix::Rect(0, 0, 4, 4)), right = parent(ovix::Rect(4, 0, 4, 4));
  ovix::cart_to_polar(ox, oy, left, right);
  ovix::polar_to_cart(left, right, left, right);  // and over their own inputs
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(parent.at<double>(r, c), ox.at<double>(r, c), 1e-9);
      EXPECT_NEAR(parent.at<double>(r, c + 4), oy.at<double>(r, c), 1e-9);
    }
  // An empty magnitude is all ones.
  Mat ux, uy;
  ovix::polar_to_cart(Mat(), Mat(1, 1, OV_64FC1, Scalar(M_PI / 2)), ux, uy);
  // The cosine of M_PI / 2 in double is about 6e-17 rather than 0, hence the tolerance here, while
  // the sine rounds to exactly 1.
  EXPECT_NEAR(ux.at<double>(0, 0), 0, 1e-15);
  EXPECT_EQ(uy.at<double>(0, 0), 1);
  EXPECT_THROW(ovix::magnitude(x, uniform_mat(1, 6, OV_64FC1, 1, -100, 200), mag), ArgumentsError);
}

// ---- reductions ---------------------------------------------------------------------------------

struct Naive {
  double sum[4] = {0, 0, 0, 0};
  // Sums of squared distances from the mean, not sums of squares.
  double sq[4] = {0, 0, 0, 0};
  // Counts selected pixels, not channel values, so it divides the sum of each channel alike.
  double n = 0;
};

// Works in two passes: the first finds the sums and the count, the second adds up squared
// distances from the finished mean. This avoids subtracting two large, nearly equal numbers. With
// nothing selected the second pass does no division, but a caller that divides by n needs a mask
// with at least one selected pixel.
Naive naive_moments(const Mat& m, const Mat& mask) {
  Naive r;
  const int cn = m.channels();
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) {
      if (!mask.empty() && mask.ptr(y)[x] == 0) continue;
      r.n += 1;
      for (int c = 0; c < cn; ++c) {
        const long double v = at(m, y, x * cn + c);
        r.sum[c] += static_cast<double>(v);
      }
    }
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) {
      if (!mask.empty() && mask.ptr(y)[x] == 0) continue;
      for (int c = 0; c < cn; ++c) {
        const double d = at(m, y, x * cn + c) - r.sum[c] / r.n;
        r.sq[c] += d * d;
      }
    }
  return r;
}

TEST(ArrayReductions, SumsMeansAndDeviationsOverDepthsChannelsAndMasks) {
  for (int depth : kAllDepths)
    for (int cn = 1; cn <= 4; ++cn)
      for (bool masked : {false, true}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << " cn " << cn << " mask " << masked);
        const Mat big = uniform_mat(40, 50, OV_MAKETYPE(depth, cn), 20 + depth * 8 + cn, -100, 200);
        const Mat src = big(ovix::Rect(3, 2, 41, 33));  // a region: rows are not continuous
        // Rect takes x, y, width and height, so the region above has 33 rows and 41 columns, and
        // the mask is made in that size.
        const Mat mask = masked ? random_mask(33, 41, 21) : Mat();
        const Naive ref = naive_moments(src, mask);
        const Scalar s = ovix::sum(src, mask), m = ovix::mean(src, mask);
        Scalar mu, sd;
        ovix::mean_std_dev(src, mu, sd, mask);
        Mat mmu, msd;
        ovix::mean_std_dev(src, mmu, msd, mask);
        ASSERT_EQ(mmu.rows, cn);
        // Runs over the four entries of a Scalar even for fewer channels, since the spare ones
        // have to be 0. The matrix forms hold one row per channel and no spare rows.
        for (int c = 0; c < 4; ++c) {
          const double want_sum = c < cn ? ref.sum[c] : 0;
          const double want_mean = c < cn ? ref.sum[c] / ref.n : 0;
          // The squared distances are divided by n, not n - 1: values 1 and 3 have a deviation of
          // 1.
          const double want_sd = c < cn ? std::sqrt(ref.sq[c] / ref.n) : 0;
          EXPECT_NEAR(s[c], want_sum, 1e-9 * (1 + std::abs(want_sum)));
          EXPECT_NEAR(m[c], want_mean, 1e-9 * (1 + std::abs(want_mean)));
          EXPECT_NEAR(mu[c], want_mean, 1e-9 * (1 + std::abs(want_mean)));
          EXPECT_NEAR(sd[c], want_sd, 1e-9 * (1 + want_sd));
          if (c < cn) {
            EXPECT_EQ(mmu.at<double>(c, 0), mu[c]);
            EXPECT_EQ(msd.at<double>(c, 0), sd[c]);
          }
        }
      }
}

TEST(ArrayReductions, EmptySelectionsGiveZerosAndBadMasksThrow) {
  const Mat src = uniform_mat(5, 5, OV_8UC3, 22, -100, 200);
  const Mat none(5, 5, OV_8UC1, Scalar(0));
  // Filled with nines so that the zeros expected below must have been written by the call.
  Scalar mu(9, 9, 9, 9), sd(9, 9, 9, 9);
  ovix::mean_std_dev(src, mu, sd, none);
  expect_same(ovix::mean(src, none), Scalar(0, 0, 0, 0));
  expect_same(mu, Scalar(0, 0, 0, 0));
  expect_same(sd, Scalar(0, 0, 0, 0));
  EXPECT_THROW(ovix::sum(src, Mat(5, 4, OV_8UC1, Scalar(1))), ArgumentsError);
  EXPECT_THROW(ovix::sum(src, Mat(5, 5, OV_16UC1, Scalar(1))), ArgumentsError);
  // Five channels do not fit into the four entries of a Scalar.
  EXPECT_THROW(ovix::sum(Mat(2, 2, OV_MAKETYPE(OV_8U, 5), Scalar(1))), ArgumentsError);
}

TEST(ArrayReductions, ResultsDoNotDependOnTheThreadCount) {
  const Mat src = uniform_mat(700, 900, OV_32FC3, 23, -1e3, 1e6);
  const Mat other = uniform_mat(700, 900, OV_32FC3, 24, -1e3, 1e6);
  // Floating-point addition depends on its order, so equal bits for one and eight threads require
  // that the way the image is split and the parts are merged does not follow the thread count.
  auto run = [&](int threads) {
    ovix::set_num_threads(threads);
    Scalar mu, sd;
    ovix::mean_std_dev(src, mu, sd);
    return std::vector<double>{ovix::sum(src)[0], mu[1], sd[2], ovix::norm(src, ovix::kNormL2),
                               ovix::norm(src, other, ovix::kNormL1)};
  };
  const std::vector<double> one = run(1), eight = run(8);
  ovix::set_num_threads(-1);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i], eight[i]) << i;  // the same bits
}

// 8- and 16-bit sums fold into narrow lanes between merges: the extreme elements (and the
// largest differences) over a large image, continuous or a region with rows apart, still sum
// exactly.
TEST(ArrayReductions, SumsOfExtremeNarrowElementsStayExact) {
  struct Case {
    int depth;
    double v, w;  // the elements of the image and of the one it is compared with
  };
  // The differences are as extreme as the elements: -128 - 127 is -255 and -32768 - 32767 is
  // -65535, neither of which fits the signed type of its operands.
  const Case cases[] = {{OV_8U, 255, 0}, {OV_8S, -128, 127}, {OV_16U, 65535, 0}, {OV_16S, -32768, 32767}};
  for (const Case& k : cases)
    for (int cn : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "depth " << k.depth << " cn " << cn);
      const Mat big(1001, 1003, OV_MAKETYPE(k.depth, cn), Scalar::all(k.v));
      const Mat big_other(1001, 1003, OV_MAKETYPE(k.depth, cn), Scalar::all(k.w));
      const ovix::Rect region(1, 0, 1000, 1001);
      const Mat srcs[] = {big, big(region)}, others[] = {big_other, big_other(region)};
      for (int i = 0; i < 2; ++i) {
        const Mat& src = srcs[i];
        const double n = static_cast<double>(src.total());
        Scalar mu, sd;
        ovix::mean_std_dev(src, mu, sd);
        for (int c = 0; c < cn; ++c) {
          EXPECT_EQ(ovix::sum(src)[c], k.v * n);
          EXPECT_EQ(mu[c], k.v);
          EXPECT_EQ(sd[c], 0);
        }
        // A norm runs over the values of the channels together, hence the factor cn, whereas sum
        // keeps the channels apart.
        EXPECT_EQ(ovix::norm(src, ovix::kNormL1), std::abs(k.v) * n * cn);
        // For 65535 in three channels over the full image this is about 1.29e16, beyond 2^53, up
        // to which doubles hold each integer. The right side is rounded once, in its last
        // multiplication, so the norm must equal the exact sum rounded to double.
        EXPECT_EQ(ovix::norm(src, ovix::kNormL2Sqr), k.v * k.v * n * cn);
        const double d = k.v - k.w;
        EXPECT_EQ(ovix::norm(src, others[i], ovix::kNormL1), std::abs(d) * n * cn);
        EXPECT_EQ(ovix::norm(src, others[i], ovix::kNormL2Sqr), d * d * n * cn);
      }
    }
}

TEST(ArrayReductions, NormsOfEveryKind) {
  // The documented samples: (-1, 2) has L1 3 and Inf 2; (0.5, 0.5) L1 1 and Inf 0.5.
  Mat v(1, 2, OV_64FC1);
  v.at<double>(0, 0) = -1, v.at<double>(0, 1) = 2;
  EXPECT_EQ(ovix::norm(v, ovix::kNormL1), 3);
  EXPECT_EQ(ovix::norm(v, ovix::kNormInf), 2);
  EXPECT_EQ(ovix::norm(v, ovix::kNormL2Sqr), 5);
  EXPECT_EQ(ovix::norm(Mat(1, 2, OV_32FC1, Scalar(0.5)), ovix::kNormL1), 1);

  for (int depth : kAllDepths) {
    SCOPED_TRACE(depth);
    const Mat a = uniform_mat(6, 7, OV_MAKETYPE(depth, 2), 25, -100, 200),
              b = uniform_mat(6, 7, OV_MAKETYPE(depth, 2), 26, -100, 200);
    const Mat mask = random_mask(6, 7, 27);
    double inf = 0, l1 = 0, l2 = 0, b2 = 0;
    for (int r = 0; r < 6; ++r)
      for (int i = 0; i < 14; ++i) {
        if (mask.ptr(r)[i / 2] == 0) continue;
        const double d = at(a, r, i) - at(b, r, i);
        inf = std::max(inf, std::abs(d));
        l1 += std::abs(d);
        l2 += d * d;
        // The squared norm of the second operand under the same mask, needed as the divisor of the
        // relative norm.
        b2 += at(b, r, i) * at(b, r, i);
      }
    // A maximum involves no rounding, so it is compared exactly, while the sums get a tolerance.
    EXPECT_EQ(ovix::norm(a, b, ovix::kNormInf, mask), inf);
    EXPECT_NEAR(ovix::norm(a, b, ovix::kNormL1, mask), l1, 1e-9 * l1);
    EXPECT_NEAR(ovix::norm(a, b, ovix::kNormL2Sqr, mask), l2, 1e-9 * l2);
    EXPECT_NEAR(ovix::norm(a, b, ovix::kNormL2, mask), std::sqrt(l2), 1e-9 * std::sqrt(l2));
    // The relative form divides by the norm of the second operand, and the added epsilon keeps the
    // divisor above 0. The flag is combined with a norm type, and the result needs a cast back to
    // the enum.
    EXPECT_NEAR(ovix::norm(a, b, static_cast<ovix::NormTypes>(ovix::kNormL2 | ovix::kNormRelative), mask),
                std::sqrt(l2) / (std::sqrt(b2) + DBL_EPSILON), 1e-9);
  }
  // Hamming norms count bits (Hamming2: non-zero bit pairs) of 8-bit elements.
  Mat h(1, 2, OV_8UC1), z(1, 2, OV_8UC1, Scalar(0));
  // 0xFF has eight bits set and 0x81 two, which makes 10. In pairs, 0xFF has four non-zero ones
  // and 0x81, read as 10 00 00 01, has two, which makes 6.
  h.at<uint8_t>(0, 0) = 0xFF, h.at<uint8_t>(0, 1) = 0x81;
  EXPECT_EQ(ovix::norm(h, ovix::kNormHamming), 10);
  EXPECT_EQ(ovix::norm(h, z, ovix::kNormHamming2), 6);
  EXPECT_THROW(ovix::norm(v, ovix::kNormHamming), ArgumentsError);
  EXPECT_THROW(ovix::norm(v, static_cast<ovix::NormTypes>(3)), ArgumentsError);
  // A relative norm has no meaning without a second array, so the flag is refused in the form with
  // one.
  EXPECT_THROW(ovix::norm(v, static_cast<ovix::NormTypes>(ovix::kNormL2 | ovix::kNormRelative)), ArgumentsError);
}

TEST(ArrayReductions, NormalizeAndPsnr) {
  // The documented example: 2, 8, 10.
  Mat v(1, 3, OV_64FC1);
  v.at<double>(0, 0) = 2, v.at<double>(0, 1) = 8, v.at<double>(0, 2) = 10;
  struct Case {
    ovix::NormTypes type;
    double expect[3];
  };
  // The divisors are 20 for L1, sqrt(168) or about 12.96 for L2, and 10 for Inf; min-max maps 8 to
  // (8 - 2) / (10 - 2) = 0.75. The expected values have two decimals, hence the tolerance of 0.005
  // below.
  const Case cases[] = {{ovix::kNormL1, {0.1, 0.4, 0.5}},
                        {ovix::kNormL2, {0.15, 0.62, 0.77}},
                        {ovix::kNormInf, {0.2, 0.8, 1.0}},
                        {ovix::kNormMinMax, {0.0, 0.75, 1.0}}};
  for (const Case& c : cases) {
    Mat out;
    ovix::normalize(v, _InputOutputArray(out), 1.0, 0.0, c.type);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.at<double>(0, i), c.expect[i], 0.005) << c.type;
  }
  // Min-max onto 8 bits under a mask: only the selected elements are written.
  const Mat src = uniform_mat(4, 4, OV_32FC1, 28, -100, 200);
  const Mat mask = random_mask(4, 4, 29);
  // The marker 3 lies below the target range 10 .. 250, so an element that was skipped cannot be
  // taken for one that was written.
  Mat dst(4, 4, OV_8UC1, Scalar(3));
  ovix::normalize(src, _InputOutputArray(dst), 10, 250, ovix::kNormMinMax, OV_8U, mask);
  // The extremes are taken over the selected elements alone, because the others must not influence
  // the scale. A value halfway between them maps to 10 + 240 / 2 = 130.
  double lo = 1e300, hi = -1e300;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (mask.at<uint8_t>(r, c)) lo = std::min(lo, at(src, r, c)), hi = std::max(hi, at(src, r, c));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(dst.at<uint8_t>(r, c),
                mask.at<uint8_t>(r, c) ? std::nearbyint(10 + (at(src, r, c) - lo) * 240 / (hi - lo)) : 3);
  // A constant source maps to the lower bound.
  Mat flat;
  // The bounds are passed as 5 and 1, so the lower one is the smaller of the two, not the first.
  // Equal extremes would also mean a division by zero if the scale were computed without a special
  // case.
  ovix::normalize(Mat(2, 2, OV_32FC1, Scalar(4)), _InputOutputArray(flat), 5, 1, ovix::kNormMinMax);
  EXPECT_EQ(flat.at<float>(1, 1), 1.f);

  const Mat a = uniform_mat(8, 8, OV_8UC3, 30, 0, 255);
  Mat b = a.clone();
  EXPECT_EQ(ovix::psnr(a, b), std::numeric_limits<double>::infinity());
  // Flipping bit 4 changes the byte by exactly 16 whatever its value, so the squared error is 256.
  // Spread over 8 * 8 * 3 = 192 values that is 4 / 3, or about 46.88 dB.
  b.at<uint8_t>(0, 0) = static_cast<uint8_t>(a.at<uint8_t>(0, 0) ^ 0x10);
  EXPECT_NEAR(ovix::psnr(a, b), 10 * std::log10(255.0 * 255 / (256.0 / 192)), 1e-12);
  EXPECT_THROW(ovix::psnr(a, Mat(8, 8, OV_8UC1, Scalar(0))), ArgumentsError);
}

TEST(ArrayReductions, RegionFormsCountThePixelsWhoseCentresTheyHold) {
  using namespace meridex::geometry;
  // The two polygons do not overlap, so the comparison with a mask does not settle how a pixel
  // covered twice would count.
  MultiPolygon2i regions;
  Polygon2i square;
  // The centres lie at half coordinates: 2.5 to 5.5 are between the edges at 2 and 6, so no centre
  // falls on an edge and the result does not depend on how edges are treated.
  square.outer = Ring2i{{2, 1}, {2, 4}, {6, 4}, {6, 1}, {2, 1}};
  Polygon2i outside;  // partly beyond the image
  outside.outer = Ring2i{{8, -5}, {8, 20}, {20, 20}, {20, -5}, {8, -5}};
  regions.push_back(square);
  regions.push_back(outside);
  const Mat src = uniform_mat(10, 10, OV_8UC3, 31, 0, 255);
  Mat mask(10, 10, OV_8UC1, Scalar(0));
  // The square holds the pixel centres of columns 2 .. 5 and rows 1 .. 3; the other polygon
  // every centre from column 8 on.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if ((x >= 2 && x < 6 && y >= 1 && y < 4) || x >= 8) mask.ptr(y)[x] = 1;
  expect_same(ovix::sum(src, regions), ovix::sum(src, mask));
  expect_same(ovix::mean(src, regions), ovix::mean(src, mask));
  Scalar m1, s1, m2, s2;
  ovix::mean_std_dev(src, m1, s1, regions);
  ovix::mean_std_dev(src, m2, s2, mask);
  expect_same(m1, m2);
  expect_same(s1, s2);
  EXPECT_GT(ovix::mean(Mat(10, 10, OV_16UC1, Scalar(7)), regions)[0], 6.9);
  // The region forms accept the 8- and 16-bit unsigned images above, but refuse float elements,
  // which the mask forms take.
  EXPECT_THROW(ovix::sum(Mat(10, 10, OV_32FC1, Scalar(1)), regions), ArgumentsError);
}

}  // namespace
