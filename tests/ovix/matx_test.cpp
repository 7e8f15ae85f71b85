// Fixed-size matrices: construction, checks with their reported texts, element-wise arithmetic
// rounded once, dot products in their fixed order, inversion and solving.

#include "ovix/core/matx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "ovix/core/random.h"
#include "ovix/core/types.h"

namespace ovix {
namespace {

// Runs f, which must fail a check, and answers the exception it threw.
template <class F>
exceptions::Exception::ExceptionInfo failed_check(F f) {
  // Only GeneralOvixAssertException is caught. An exception of another type leaves this function
  // and fails the calling test by itself.
  try {
    f();
  } catch (const exceptions::GeneralOvixAssertException& e) {
    return e.get_info();
  }
  // Reached when f returned normally. ADD_FAILURE is not fatal and so may stand in a function that
  // returns a value. The empty info then makes the caller's comparisons fail as well.
  ADD_FAILURE() << "no check failed";
  return {};
}

TEST(Matx, ValueListsFillInOrderAndZeroTheRest) {
  const Matx<float, 4, 1> two(1.5f, 2.5f);
  EXPECT_EQ(two.val[0], 1.5f);
  EXPECT_EQ(two.val[1], 2.5f);
  EXPECT_EQ(two.val[2], 0.0f);
  EXPECT_EQ(two.val[3], 0.0f);
  const Matx<double, 4, 1> four(1.0, 2.0, 3.0, 4.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(four.val[i], i + 1.0);
  const Matx<double, 3, 1> none;
  for (double v : none.val) EXPECT_EQ(v, 0.0);
}

TEST(Matx, TooManyValuesFailTheCountCheck) {
  // The number in the message is the count of values passed, not the matrix's size: three values
  // for two elements give "channels >= 3". The reported line differs with the count: 464 for
  // three, 472 for four, 545 for fourteen, 556 for sixteen.
  auto info = failed_check([] { Matx<float, 2, 1>(1.0f, 2.0f, 3.0f); });
  EXPECT_EQ(info.msg, "CHECK channels >= 3 FAIL");
  EXPECT_EQ(info.func, "ovix::Matx<float,2,1>::Matx");
  EXPECT_EQ(info.file, "ovix/core/impl/types.impl");
  EXPECT_EQ(info.line, 464);
  EXPECT_EQ(info.err_code, -20007);
  info = failed_check([] { Matx<double, 1, 1>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); });
  EXPECT_EQ(info.msg, "CHECK channels >= 16 FAIL");
  EXPECT_EQ(info.func, "ovix::Matx<double,1,1>::Matx");
  EXPECT_EQ(info.line, 556);
  // The check sits in the Matx constructor, so a failing Vec of three reports itself as
  // Matx<...,3,1>.
  info = failed_check([] { Vec<unsigned char, 3>(1, 2, 3, 4); });
  EXPECT_EQ(info.func, "ovix::Matx<unsigned char,3,1>::Matx");
  EXPECT_EQ(info.line, 472);
  info = failed_check([] { Vec<int, 4>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14); });
  EXPECT_EQ(info.line, 545);
}

TEST(Matx, OneRowMatricesConvertToFixedRows) {
  // Same type and continuous: copied as it is.
  Mat f(1, 3, 5);
  // The third argument of Mat sets the element type, and the accessor must agree with it: here 5
  // goes with float, 4 with int and 6 with double.
  f.at<float>(0) = 1.5f;
  f.at<float>(1) = -0.0f;
  f.at<float>(2) = std::numeric_limits<float>::quiet_NaN();
  const Matx<float, 1, 3> a = f;
  EXPECT_EQ(a.val[0], 1.5f);
  // Equality can't show these two: -0.0 == 0.0 holds and a NaN differs from itself, hence signbit
  // and isnan.
  EXPECT_TRUE(std::signbit(a.val[1]));
  EXPECT_TRUE(std::isnan(a.val[2]));
  // Other element types and non-continuous rows are converted.
  Mat d(1, 1, 6);
  d.at<double>(0) = 1e300;
  // 1e300 lies far above the largest float, about 3.4e38, and the conversion gives infinity rather
  // than clamping.
  EXPECT_EQ((static_cast<Matx<float, 1, 1>>(d).val[0]), std::numeric_limits<float>::infinity());
  Mat ints(1, 3, 4);
  for (int i = 0; i < 3; ++i) ints.at<int>(i) = -7 * (i + 1);
  const Matx<double, 1, 3> b = ints;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.val[i], -7.0 * (i + 1));
  Mat wide(2, 4, 6);
  for (int i = 0; i < 8; ++i) wide.at<double>(i) = i;
  // The rectangle takes row 1, columns 1 and 2, of a matrix four wide. Those elements hold 1 * 4 +
  // 1 = 5 and 6, so a conversion that ignored the offset would read 0 and 1.
  const Matx<double, 1, 2> c = wide(Rect(1, 1, 2, 1));
  EXPECT_EQ(c.val[0], 5.0);
  EXPECT_EQ(c.val[1], 6.0);
}

TEST(Matx, OnlyOneRowOneChannelMatricesOfTheWidthConvert) {
  // Each refusal must come from the same check, whichever of its conditions failed, so the text
  // and line are fixed here and just the matrix varies.
  const auto expect_refused = [](const Mat& m, const char* func) {
    const auto info = failed_check([&] { static_cast<void>(static_cast<Matx<float, 1, 2>>(m)); });
    EXPECT_EQ(info.msg, "CHECK data && dims <= 2 && rows == m && cols == n && channels() == 1 FAIL");
    EXPECT_EQ(info.func, func);
    EXPECT_EQ(info.line, 891);
  };
  const char* name = "ovix::Mat::operator class ovix::Matx<float,1,2>";
  expect_refused(Mat(2, 1, 5), name);   // a column is not transposed
  expect_refused(Mat(1, 2, 13), name);  // two channels
  expect_refused(Mat(1, 3, 5), name);
  expect_refused(Mat(), name);
  // Three dimensions are refused although the matrix holds exactly two elements, as many as the
  // target.
  expect_refused(Mat(std::vector<int>{1, 2, 1}, 5), name);
  const auto info = failed_check([] { static_cast<void>(static_cast<Matx<double, 1, 3>>(Mat())); });
  EXPECT_EQ(info.func, "ovix::Mat::operator class ovix::Matx<double,1,3>");
}

TEST(Matx, ElementAccessChecksBothIndicesUnsigned) {
  Matx<float, 3, 1> a(1.0f, 2.0f, 3.0f);
  const Matx<float, 3, 1>& c = a;
  // Comparing addresses proves that both forms of access answer a reference into val, not a copy.
  EXPECT_EQ(&a(2, 0), &a.val[2]);
  EXPECT_EQ(&a(2), &a.val[2]);
  // One row too far, one column too far, and a negative row. As unsigned, -1 becomes 4294967295,
  // so a single comparison per index refuses both ends of the range.
  for (auto rc : {std::pair<int, int>{3, 0}, {0, 1}, {-1, 0}}) {
    auto info = failed_check([&] { (void)c(rc.first, rc.second); });
    EXPECT_EQ(info.line, 691);
    EXPECT_EQ(info.func, "ovix::Matx<float,3,1>::operator ()");
    EXPECT_EQ(info.msg, "CHECK (unsigned)row_idx < (unsigned)m && (unsigned)col_idx < (unsigned)n FAIL");
    // The const and non-const overloads hold separate checks, told apart by their lines, 691 and
    // 698.
    EXPECT_EQ(failed_check([&] { (void)a(rc.first, rc.second); }).line, 698);
  }
  EXPECT_EQ(failed_check([&] { (void)a(3); }).line, 714);
  EXPECT_EQ(failed_check([&] { (void)a(-1); }).line, 714);
  EXPECT_EQ(failed_check([&] { (void)a.row(3); }).line, 665);
  EXPECT_EQ(failed_check([&] { (void)a.col(1); }).line, 672);
}

TEST(Matx, TranspositionKeepsBitsAndOrder) {
  const Matx<float, 3, 1> a(-0.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f);
  const Matx<float, 1, 3> t = a.t();
  // The tagged constructor transposes t back, so the NaN checked below has passed through two
  // transpositions.
  const Matx<float, 3, 1> back(t, Matx_TOp());
  EXPECT_TRUE(std::signbit(t.val[0]));
  EXPECT_TRUE(std::isnan(back.val[1]));
  EXPECT_EQ(back.val[2], 3.0f);
}

TEST(Matx, ElementWiseOperationsRoundOnceInTheElementType) {
  using M = Matx<float, 1, 1>;
  // The sum, 6e38, is above the largest float and becomes infinite.
  EXPECT_TRUE(std::isinf(M(M(3e38f), M(3e38f), Matx_AddOp()).val[0]));
  // This is the float nearest to 1/3, widened exactly to double. A quotient still held in double
  // would be 0.333333333333333 and differ from the eighth digit on.
  EXPECT_EQ(static_cast<double>(M(1.0f).div(M(3.0f)).val[0]), 0.3333333432674408);
  const Matx<float, 2, 1> d(Matx<float, 2, 1>(1, 2), Matx<float, 2, 1>(3, 5), Matx_SubOp());
  EXPECT_EQ(d.val[0], -2.0f);
  EXPECT_EQ(d.val[1], -3.0f);
  // Division by zero is not checked: it follows IEEE rules, and the sign of the zero divisor
  // reaches the result.
  const Matx<double, 1, 1> q(Matx<double, 1, 1>(1.0), Matx<double, 1, 1>(-0.0), Matx_DivOp());
  EXPECT_EQ(q.val[0], -std::numeric_limits<double>::infinity());
}

TEST(Matx, DotSumsLeftToRightWithSeparateRounding) {
  // Floats near 1e8 lie 8 apart, so 1e8 + 1 rounds back to 1e8 and adding -1e8 leaves 0. ddot sums
  // in double, where the 1 survives. Another order of summing would change the float result.
  const Matx<float, 3, 1> a(1e8f, 1.0f, -1e8f), ones(1.0f, 1.0f, 1.0f);
  EXPECT_EQ(a.dot(ones), 0.0f);
  EXPECT_EQ(a.ddot(ones), 1.0);
  const Matx<float, 2, 1> big(1e20f, 0.0f);
  EXPECT_TRUE(std::isinf(big.dot(big)));
  // The factors are widened before they are multiplied, so the square fits. The digits after
  // 1.00000004 come from 1e20f itself, which is not exactly 1e20.
  EXPECT_EQ(big.ddot(big), 1.0000000400817551e+40);
  const Matx<float, 1, 1> negzero(-0.0f);
  // The sum starts from +0.0, and +0.0 + -0.0 is +0.0, so the sign of a lone negative zero is
  // lost.
  EXPECT_FALSE(std::signbit(negzero.dot(Matx<float, 1, 1>(1.0f))));
  // A fused multiply-add would keep the exact product 1.1f*1.1f - 1.21f instead of rounding it.
  const Matx<float, 2, 1> p(1.1f, -1.0f), q(1.1f, 1.21f);
  const float product = 1.1f * 1.1f;
  EXPECT_EQ(p.dot(q), (0.0f + product) + -1.21f);
}

TEST(Matx, FactoriesAndDiagonal) {
  EXPECT_EQ((Matx<float, 4, 1>::eye().val[0]), 1.0f);
  EXPECT_EQ((Matx<float, 4, 1>::eye().val[1]), 0.0f);
  // A column has a single diagonal element, here 5. Building a column from that diagonal puts 5 on
  // top and zero below, so the 6 does not come back.
  const auto d = Matx<float, 3, 1>(5, 6, 7).diag();
  EXPECT_EQ(d.val[0], 5.0f);
  const auto m = Matx<float, 3, 1>::diag(d);
  EXPECT_EQ(m.val[0], 5.0f);
  EXPECT_EQ(m.val[1], 0.0f);
  EXPECT_EQ((Matx<double, 3, 1>::all(2.0).val[2]), 2.0);
}

TEST(Matx, InverseOfAColumnIsItsPseudoInverseForLeastSquaresMethods) {
  // The pseudo-inverse of a column a is its transpose divided by a.a, here (3, 4) / 25.
  const Matx<double, 2, 1> a(3.0, 4.0);
  for (int method : {int{kDecompSVD}, int{kDecompQR}, int{kDecompNormal}, kDecompNormal | kDecompCholeshy}) {
    // Before each call ok holds the opposite of the expected answer, so a method that left it
    // unwritten would fail the test.
    bool ok = false;
    const Matx<double, 1, 2> x = a.inv(method, &ok);
    EXPECT_TRUE(ok) << method;
    EXPECT_NEAR(x.val[0], 3.0 / 25, 1e-15) << method;
    EXPECT_NEAR(x.val[1], 4.0 / 25, 1e-15) << method;
  }
  // These three need a square matrix. On a column they report failure and fill the result with
  // positive zeros.
  for (int method : {int{kDecompLU}, int{kDecompCholeshy}, int{kDecompEIG}}) {
    bool ok = true;
    const Matx<double, 1, 2> x = a.inv(method, &ok);
    EXPECT_FALSE(ok) << method;
    EXPECT_EQ(x.val[0], 0.0);
    EXPECT_FALSE(std::signbit(x.val[1]));
  }
  bool ok = true;
  // A zero column has a.a = 0, so even a least-squares method reports failure.
  EXPECT_EQ((Matx<double, 2, 1>().inv(kDecompSVD, &ok).val[0]), 0.0);
  EXPECT_FALSE(ok);
}

TEST(Matx, OneByOneInverseByMethod) {
  using M = Matx<double, 1, 1>;
  bool ok = false;
  EXPECT_EQ(M(4.0).inv(kDecompLU, &ok).val[0], 0.25);
  EXPECT_TRUE(ok);
  EXPECT_EQ(M(0.0).inv(kDecompLU, &ok).val[0], 0.0);
  EXPECT_FALSE(ok);
  // Cholesky needs a positive pivot and refuses -2, while the eigenvalue method below accepts any
  // sign and gives 1 / -2 = -0.5.
  EXPECT_EQ(M(-2.0).inv(kDecompCholeshy, &ok).val[0], 0.0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(M(-2.0).inv(kDecompEIG, &ok).val[0], -0.5);
  EXPECT_TRUE(ok);
  // A NaN counts as a failure and answers zero; it is not passed on into the inverse.
  EXPECT_EQ(M(std::nan("")).inv(kDecompSVD, &ok).val[0], 0.0);
  EXPECT_FALSE(ok);
  // Unknown methods fail quietly while exceptions are off.
  EXPECT_EQ(M(2.0).inv(7, &ok).val[0], 0.0);
  EXPECT_FALSE(ok);
}

TEST(Matx, SolveGivesTheLeastSquaresSolution) {
  const Matx<float, 3, 1> a(1.0f, 2.0f, 2.0f);
  const Vec<float, 3> b(2.0f, 4.0f, 4.5f);
  const Vec<float, 1> x = a.solve(b, kDecompSVD);
  // For one column the least-squares answer is a.b / a.a: (1*2 + 2*4 + 2*4.5) / (1 + 4 + 4) = 19 /
  // 9.
  EXPECT_NEAR(x.val[0], (2.0 + 8.0 + 9.0) / 9.0, 1e-6);
  // LU can't solve a 3x1 system. This overload has no flag to report that, so a zero answer can
  // mean failure.
  EXPECT_EQ(a.solve(b, kDecompLU).val[0], 0.0f);
  const Matx<double, 1, 1> s(4.0);
  EXPECT_EQ(s.solve(Vec<double, 1>(2.0), kDecompLU).val[0], 0.5);
  EXPECT_EQ(s.solve(Vec<double, 1>(2.0), kDecompCholeshy).val[0], 0.5);
  EXPECT_EQ((Matx<double, 1, 1>(0.0).solve(Vec<double, 1>(2.0), kDecompLU).val[0]), 0.0);
}

TEST(Linalg, RawLUSolvesAndReportsSingularity) {
  double a[3][3] = {{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}};
  double b[3] = {5, -2, 9};
  // Steps are in bytes: a row of a is three doubles, a row of b one. The solution overwrites b.
  // Check for (1, 1, 2): 2 + 1 + 2 = 5, 4 - 6 = -2, -2 + 7 + 4 = 9.
  EXPECT_NE(LU(&a[0][0], sizeof a[0], 3, b, sizeof(double), 1), 0);
  EXPECT_NEAR(b[0], 1.0, 1e-12);
  EXPECT_NEAR(b[1], 1.0, 1e-12);
  EXPECT_NEAR(b[2], 2.0, 1e-12);
  double s[2][2] = {{1, 2}, {2, 4}};
  double r[2] = {1, 1};
  // The second row is twice the first, so elimination leaves a zero pivot and LU answers 0.
  EXPECT_EQ(LU(&s[0][0], sizeof s[0], 2, r, sizeof(double), 1), 0);
  double spd[2][2] = {{4, 2}, {2, 3}};
  double c[2] = {2, 1};
  EXPECT_TRUE(Cholesky(&spd[0][0], sizeof spd[0], 2, c, sizeof(double), 1));
  EXPECT_NEAR(c[0], 0.5, 1e-12);
  EXPECT_NEAR(c[1], 0.0, 1e-12);
}

TEST(Vec, ConjugateNegatesAllButTheFirstInTheElementType) {
  const Vec<unsigned char, 3> a = Vec<unsigned char, 3>(1, 2, 3).conj();
  // Negation wraps even for unsigned char: -2 becomes 256 - 2 = 254. The arithmetic in the next
  // test clamps that type instead.
  EXPECT_EQ(a.val[1], 254);
  EXPECT_EQ(a.val[2], 253);
  const Vec<char, 4> b = Vec<char, 4>(5, -128, 0, 7).conj();
  // 128 does not fit in a signed char and wraps to -128, so the lowest value is its own conjugate.
  EXPECT_EQ(b.val[1], -128);
  EXPECT_EQ(b.val[3], -7);
}

// Integer results are formed without overflow, then clamped (uchar, short, ushort) or wrapped
// (char, int); the extremes are where a product or sum in T itself would overflow.
TEST(Vec, IntegerResultsSaturateOrWrapByElementType) {
  using W = Vec<ushort, 2>;
  // 65535 squared is 4294836225, too large for a 32-bit int, so the product needs a wider type
  // before clamping. 256 squared is 65536, just one above the limit.
  EXPECT_EQ(W(65535, 256).mul(W(65535, 256)).val[0], 65535);
  EXPECT_EQ(W(65535, 256).mul(W(65535, 256)).val[1], 65535);
  EXPECT_EQ(W(W(1, 0), W(2, 0), Matx_SubOp()).val[0], 0);
  using S = Vec<short, 1>;
  EXPECT_EQ(S(S(-32768), S(-32768), Matx_AddOp()).val[0], -32768);
  // The product is 32768, one above the largest short, and is clamped.
  EXPECT_EQ(S(-32768).mul(S(-1)).val[0], 32767);
  using I = Vec<int, 3>;
  const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  EXPECT_EQ(I(I(hi, lo, 0), I(1, -1, 0), Matx_AddOp()).val[0], lo);
  EXPECT_EQ(I(I(hi, lo, 0), I(1, -1, 0), Matx_AddOp()).val[1], hi);
  // 65536 squared is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(I(65536, 0, 0).mul(I(65536, 0, 0)).val[0], 0);
  EXPECT_EQ(I(lo, lo, 5).conj().val[1], lo);
  const I x = I(hi, hi, hi).cross(I(lo, hi, lo));  // terms near 2^62: exact in 64 bits, then wrapped
  // The expected value is x1*y2 - x2*y1 = hi*lo - hi*hi = -2^63 + 2^32 + 2^31 - 1, which just fits
  // in 64 bits. Its low 32 bits are 2^31 - 1, so the result is hi.
  EXPECT_EQ(x.val[0], static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) * lo - static_cast<std::int64_t>(hi) * hi)));
  using C = Vec<char, 3>;
  EXPECT_EQ(C(C(127, -128, 100), C(1, -1, 100), Matx_AddOp()).val[0], -128);
  EXPECT_EQ(C(C(127, -128, 100), C(1, -1, 100), Matx_AddOp()).val[1], 127);
  // 100 + 100 = 200 wraps to 200 - 256 = -56.
  EXPECT_EQ(C(C(127, -128, 100), C(1, -1, 100), Matx_AddOp()).val[2], -56);
  using B = Vec<uchar, 3>;
  const B y = B(255, 255, 0).cross(B(0, 255, 255));
  EXPECT_EQ(y.val[0], 255);  // 255*255 - 0*255
  EXPECT_EQ(y.val[1], 0);    // 0*0 - 255*255
  EXPECT_EQ(y.val[2], 255);
}

TEST(Vec, ElementAccessChecksNameTheirMember) {
  Vec<uchar, 3> v(10, 20, 30);
  EXPECT_EQ(v.get(2), 30);
  v.set(0, 7);
  EXPECT_EQ(v(0), 7);
  const auto get = failed_check([&] { v.get(3); });
  EXPECT_EQ(get.func, "ovix::Vec<unsigned char,3>::get");
  EXPECT_EQ(get.line, 1012);
  const auto set = failed_check([&] { v.set(-1, 1); });
  EXPECT_EQ(set.func, "ovix::Vec<unsigned char,3>::set");
  EXPECT_EQ(set.line, 1019);
  const auto call = failed_check([&] { v(3); });
  EXPECT_EQ(call.func, "ovix::Vec<unsigned char,3>::operator ()");
  EXPECT_EQ(call.line, 1004);
  // The refused set wrote nothing: element 0 still holds the 7 stored above.
  EXPECT_EQ(v.val[0], 7);
  // A Scalar is its Vec<double, 4> in place.
  const Scalar s(1, 2, 3, 4);
  const Vec<double, 4>& as_vec = s;
  // Equal addresses and a size of four doubles show that Scalar adds no data of its own, which
  // lets functions taking a Vec<double, 4> use it directly.
  EXPECT_EQ(static_cast<const void*>(&as_vec), static_cast<const void*>(&s));
  EXPECT_EQ(sizeof(Scalar), 4 * sizeof(double));
  EXPECT_EQ(as_vec.get(3), 4.0);
}

TEST(Vec, CrossOfOtherThanThreeElementsFailsItsCheck) {
  // cross compiles for every length and refuses at run time, so a wrong length shows up when the
  // call is made.
  const auto info = failed_check([] { Vec<float, 2>().cross(Vec<float, 2>()); });
  EXPECT_EQ(info.msg, "CHECK cn == 3 FAIL");
  EXPECT_EQ(info.func, "ovix::Vec<float,2>::cross");
  EXPECT_EQ(info.line, 952);
  const Vec<int, 3> x = Vec<int, 3>(1, 0, 0).cross(Vec<int, 3>(0, 1, 0));
  EXPECT_EQ(x.val[2], 1);
}

}  // namespace
}  // namespace ovix

namespace ovix {
namespace {

TEST(Linalg, EverySquareMethodInvertsASymmetricPositiveDefiniteMatrix) {
  const double a[4] = {4, 2, 2, 3};
  // The determinant is 4*3 - 2*2 = 8, and the inverse is (3, -2, -2, 4) / 8.
  const double expected[4] = {3.0 / 8, -2.0 / 8, -2.0 / 8, 4.0 / 8};
  for (int method : {int{kDecompLU}, int{kDecompCholeshy}, int{kDecompEIG}, int{kDecompSVD}, int{kDecompQR},
                     int{kDecompNormal}}) {
    double x[4];
    EXPECT_GT(invert(a, 2, 2, x, method), 0.0) << method;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], expected[i], 1e-14) << method;
  }
}

TEST(Linalg, TallMatricesGetTheirPseudoInverseFromLeastSquaresMethodsOnly) {
  const double a[6] = {1, 0, 0, 1, 1, 1};
  // The 2x3 result, row by row, is (A^T A)^-1 A^T. Here A^T A = (2, 1, 1, 2), with inverse (2, -1,
  // -1, 2) / 3.
  const double expected[6] = {2.0 / 3, -1.0 / 3, 1.0 / 3, -1.0 / 3, 2.0 / 3, 1.0 / 3};
  for (int method : {int{kDecompSVD}, int{kDecompQR}, int{kDecompNormal}, kDecompNormal | kDecompCholeshy}) {
    double x[6];
    EXPECT_GT(invert(a, 3, 2, x, method), 0.0) << method;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[i], expected[i], 1e-14) << method;
  }
  // The array starts with ones so that the zeros checked below must have been written by the
  // failing call.
  double x[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(invert(a, 3, 2, x, kDecompLU), 0.0);
  for (double v : x) EXPECT_EQ(v, 0.0);
  // Solving the same system: the least-squares answer of a x = b.
  const double b[3] = {1, 2, 4};
  double s[2];
  EXPECT_TRUE(solve(a, 3, 2, b, 1, s, kDecompQR));
  // A^T b = (5, 6), which gives (2*5 - 6) / 3 = 4/3 and (2*6 - 5) / 3 = 7/3.
  EXPECT_NEAR(s[0], 4.0 / 3, 1e-14);
  EXPECT_NEAR(s[1], 7.0 / 3, 1e-14);
}

TEST(Linalg, SingularAndIndefiniteMatricesFailWithZeros) {
  const double singular[4] = {1, 2, 2, 4};
  const double indefinite[4] = {1, 2, 2, 1};
  double x[4];
  for (int method : {int{kDecompLU}, int{kDecompSVD}, int{kDecompEIG}, int{kDecompQR}}) {
    // SVD and the eigenvalue method fail here too; they do not answer with the pseudo-inverse of
    // the rank-one matrix.
    EXPECT_EQ(invert(singular, 2, 2, x, method), 0.0) << method;
    for (double v : x) EXPECT_EQ(v, 0.0);
  }
  EXPECT_EQ(invert(indefinite, 2, 2, x, kDecompCholeshy), 0.0);
  // The eigenvalues are 3 and -1: enough to refuse Cholesky, but the matrix is invertible. With
  // determinant -3, x[0] is 1 / -3.
  EXPECT_GT(invert(indefinite, 2, 2, x, kDecompEIG), 0.0);
  EXPECT_NEAR(x[0], -1.0 / 3, 1e-14);
}

// Condition numbers near 1e10: A^T A (about 1e20) is singular in double, A is not.
TEST(Linalg, IllConditionedMatricesKeepTheirAccuracyWithoutTheNormalEquations) {
  const double d = 1e-10;
  const double square[4] = {1, 1, 1, 1 + d};
  for (int method : {int{kDecompLU}, int{kDecompSVD}, int{kDecompQR}, int{kDecompEIG}}) {
    double x[4];
    const double answer = invert(square, 2, 2, x, method);
    EXPECT_GT(answer, 0.0) << method;
    // These two methods answer the ratio of the smallest to the largest singular value or
    // eigenvalue magnitude. The eigenvalues are about d / 2 and 2, hence d / 4. For the other
    // methods the test relies just on the sign.
    if (method == kDecompSVD || method == kDecompEIG) {
      EXPECT_NEAR(answer, d / 4, d * 1e-3) << method;
    }
    // A X = I to the accuracy the conditioning allows.
    EXPECT_NEAR(square[0] * x[0] + square[1] * x[2], 1.0, 1e-5) << method;
    EXPECT_NEAR(square[2] * x[1] + square[3] * x[3], 1.0, 1e-5) << method;
    // The determinant is d, so the exact off-diagonal element is -1 / d. Double rounding of about
    // 2e-16, magnified by a condition of 4e10, explains the tolerance of 1e-5.
    EXPECT_NEAR(x[1] * d, -1.0, 1e-5) << method;
  }
  double x[4];
  // Adding the normal flag squares the ratio to about 6e-22, below double precision, and the
  // matrix counts as singular.
  EXPECT_EQ(invert(square, 2, 2, x, kDecompSVD | kDecompNormal), 0.0);
  // Tall and nearly rank-deficient: the exact least-squares answer of b = A (1, 2).
  const double tall[6] = {1, 1, 1, 1 + d, 1, 1 - 2 * d};
  // Each entry is row . (1, 2), for example 1 + 2 * (1 + d) = 3 + 2d, so the system has no
  // residual and its solution is known.
  const double b[3] = {3, 3 + 2 * d, 3 - 4 * d};
  for (int method : {int{kDecompSVD}, int{kDecompQR}}) {
    double s[2];
    EXPECT_TRUE(solve(tall, 3, 2, b, 1, s, method)) << method;
    EXPECT_NEAR(s[0], 1.0, 1e-5) << method;
    EXPECT_NEAR(s[1], 2.0, 1e-5) << method;
  }
  double s[2];
  EXPECT_FALSE(solve(tall, 3, 2, b, 1, s, kDecompNormal | kDecompSVD));
  EXPECT_EQ(s[0], 0.0);
}

TEST(Linalg, RawSolversLeaveTheirInputsAloneOnFailure) {
  double nan_pivot[4] = {std::nan(""), 1, 1, 1};
  double b[2] = {1, 2};
  // The NaN is the first pivot. Both solvers must refuse it without touching b, which is why one b
  // can serve both calls.
  EXPECT_EQ(LU(nan_pivot, 2 * sizeof(double), 2, b, sizeof(double), 1), 0);
  EXPECT_FALSE(Cholesky(nan_pivot, 2 * sizeof(double), 2, b, sizeof(double), 1));
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(b[1], 2.0);
  // Only the lower triangle is read: the upper one may hold anything.
  float spd[2][3] = {{4, 99, -1}, {2, 3, -1}};
  float c[2] = {2, 1};
  EXPECT_TRUE(Cholesky(&spd[0][0], sizeof spd[0], 2, c, sizeof(float), 1));
  EXPECT_NEAR(c[0], 0.5f, 1e-6f);
  // The factor replaces the lower triangle in place: sqrt(4) = 2. The third column is padding
  // covered by the row step and stays as it was.
  EXPECT_EQ(spd[0][0], 2.0f);
  EXPECT_EQ(spd[0][2], -1.0f);
}

TEST(Linalg, UnknownMethodsAreArgumentErrorsWhenExceptionsAreOn) {
  const float a[1] = {2};
  float x[1];
  EXPECT_EQ(invert(a, 1, 1, x, 5), 0.0);
  // The switch outlasts this test, and others expect quiet failures, so it is turned off at the
  // end. The EXPECT forms continue after a failure and so still reach that line.
  exceptions::enable_exception(true);
  EXPECT_THROW(invert(a, 1, 1, x, 5), exceptions::ArgumentsError);
  EXPECT_THROW(solve(a, 1, 1, a, 1, x, -1), exceptions::ArgumentsError);
  exceptions::enable_exception(false);
}

}  // namespace
}  // namespace ovix


namespace ovix {
namespace {

TEST(Random, UniformFillsDrawFromTheProcessWideGeneratorInOrder) {
  // A fresh generator puts the shared one in the same state as the reference below, whatever
  // earlier tests drew.
  the_rng() = RNG();
  float a[4];
  // The bounds are given in reverse and are put in order: the values match uniform(1, 5).
  randu(a, 4, 5.0, 1.0);
  RNG reference;
  for (float v : a) {
    EXPECT_EQ(v, reference.uniform(1.0f, 5.0f));
    EXPECT_GE(v, 1.0f);
    EXPECT_LT(v, 5.0f);
  }
  double same[3];
  randu(same, 3, 2.0, 2.0);
  for (double v : same) EXPECT_EQ(v, 2.0);
  // Rounding to the upper bound is redrawn: a range one float wide yields only its lower end.
  const float lo = 1.0f, hi = std::nextafter(1.0f, 2.0f);
  // Many draws are needed, since a single one could land on the lower end by chance.
  float narrow[64];
  randu(narrow, 64, lo, hi);
  for (float v : narrow) EXPECT_EQ(v, lo);
}

// An infinite bound, or a range wider than the type holds, drew forever: every draw was infinite
// or NaN and so never below the upper bound.
TEST(Random, UniformFillsEndForUnboundedAndOverwideRanges) {
  const double inf = std::numeric_limits<double>::infinity();
  float f[8];
  double d[8];
  for (const auto& bounds : {std::pair<double, double>(1.5, inf), {-inf, 0.0}, {-inf, inf}}) {
    randu(f, 8, bounds.first, bounds.second);
    // The bounds are swapped here, so both orders of an unbounded range must give NaN.
    randu(d, 8, bounds.second, bounds.first);
    for (float v : f) EXPECT_TRUE(std::isnan(v));
    for (double v : d) EXPECT_TRUE(std::isnan(v));
  }
  // The widths overflow although the bounds do not: 6e38 is beyond float and 2e308 beyond double.
  // Finite bounds must still give values inside the range.
  randu(f, 8, -3e38, 3e38);
  randu(d, 8, 1e308, -1e308);
  for (float v : f) EXPECT_TRUE(v >= -3e38f && v < 3e38f);
  for (double v : d) EXPECT_TRUE(v >= -1e308 && v < 1e308);
  const Matx<double, 4, 1> m = Matx<double, 4, 1>::randu(-1e308, 1e308);
  for (double v : m.val) EXPECT_TRUE(std::isfinite(v));
}

TEST(Random, NormalFillsUseTheGeneratorsGaussian) {
  the_rng() = RNG(42);
  double x[2];
  randn(x, 2, 10.0, 2.0);
  RNG reference(42);
  // Exact equality holds because each element is the mean plus one Gaussian draw, taken in element
  // order from the same seed.
  EXPECT_EQ(x[0], 10.0 + reference.gaussian(2.0));
  EXPECT_EQ(x[1], 10.0 + reference.gaussian(2.0));
  // With a deviation of zero, each draw collapses to the mean.
  const Matx<double, 4, 1> m = Matx<double, 4, 1>::randn(0.0, 0.0);
  for (double v : m.val) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace ovix
