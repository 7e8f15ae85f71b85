/*
 * Exercises lazy matrix arithmetic end to end: an operator yields an expression that knows its
 * kind, type and size, and converting it to a matrix runs the computation. The helpers build small
 * inputs from lists of doubles, trigger that conversion and flatten the result back to doubles, so
 * expectations can be written as plain lists. The tests go from single operators to matrix
 * products, parts of expressions, initialisers, in-place operators and refused operands, and end
 * with iterator distances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/matop.h"
#include "ovix/core/algebra.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "ovix/core/mat_iterator.h"

using ovix::Mat;
using ovix::MatExpr;
using ovix::Range;
using ovix::Scalar;
using ovix::detail::ExprKind;
using ovix::detail::kind_of;

namespace {

// A rows x cols one-channel matrix of the given type holding the values row by row.
Mat filled(int rows, int cols, int type, const std::vector<double>& v) {
  // The list needs at least rows * cols numbers, since element (r, c) comes from entry r * cols +
  // c. Numbers beyond the element type's range are clamped, not wrapped.
  Mat m(rows, cols, type);
  ovix::detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        reinterpret_cast<T*>(m.ptr(r))[c] = ovix::detail::saturate_cast<T>(v[static_cast<size_t>(r * cols + c)]);
  });
  return m;
}

// Flattens row by row through ptr(r), so padding between rows is skipped. Channels come out
// interleaved: a 1 x 2 matrix of two channels gives four numbers.
std::vector<double> values(const Mat& m) {
  std::vector<double> out;
  ovix::detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int r = 0; r < m.rows; ++r)
      for (int c = 0; c < m.cols * m.channels(); ++c)
        out.push_back(ovix::detail::to_double(reinterpret_cast<const T*>(m.ptr(r))[c]));
  });
  return out;
}

// The implicit conversion in the return statement is what runs the computation.
Mat eval(const MatExpr& e) { return e; }

// Width comes first, so a matrix of 2 rows and 3 columns gives {3, 2}.
std::vector<int> wh(const ovix::Size& s) { return {s.width, s.height}; }

TEST(MatExprTest, ExpressionsEvaluateByTheirKind) {
  const Mat a = filled(1, 4, OV_8U, {0, 100, 200, 250});
  const Mat b = filled(1, 4, OV_8U, {10, 200, 100, 250});
  const Mat f = filled(1, 4, OV_32F, {1, -2, 3.5, -4});
  const Mat g = filled(1, 4, OV_32F, {2, 4, -1, 0.5});
  struct Case {
    const char* what;
    MatExpr expr;
    ExprKind kind;
    int type;
    std::vector<double> expected;
  };
  // In the fused row the third element is 2 * 200 + 3 - 100 = 303, clamped to 255; clamping 2a
  // first would give 158. a / 4 shows the tie rule: 62.5 becomes 62. The two abs rows differ in
  // their first element: abs(a - b) sees 0 - 10 and gives 10, while a * 2 - b is evaluated first,
  // clamps -10 to 0 and gives 0.
  const Case cases[] = {
      {"a + b saturates", a + b, ExprKind::kLinear, OV_8U, {10, 255, 255, 255}},
      {"a - b saturates at 0", a - b, ExprKind::kLinear, OV_8U, {0, 0, 100, 0}},
      {"scalar - a", Scalar(100) - a, ExprKind::kLinear, OV_8U, {100, 0, 0, 0}},
      {"negation", -f, ExprKind::kLinear, OV_32F, {-1, 2, -3.5, 4}},
      // one fused pass: 2a - b + 3 rounded once (not saturated after 2a)
      {"fused linear", (a * 2 + Scalar(3)) - b, ExprKind::kLinear, OV_8U, {0, 3, 255, 253}},
      {"a * 0.5 rounds half to even", a * 0.5, ExprKind::kLinear, OV_8U, {0, 50, 100, 125}},
      {"a / 4", a / 4.0, ExprKind::kLinear, OV_8U, {0, 25, 50, 62}},
      {"element-wise product", a.mul(b, 0.01), ExprKind::kProduct, OV_8U, {0, 200, 200, 255}},
      {"quotient, by zero gives 0", a / filled(1, 4, OV_8U, {0, 3, 0, 2}), ExprKind::kProduct, OV_8U,
       {0, 33, 0, 125}},
      {"number / matrix", 12.0 / g, ExprKind::kProduct, OV_32F, {6, 3, -12, 24}},
      {"k / (c / m) is linear", 6.0 / (12.0 / g), ExprKind::kLinear, OV_32F, {1, 2, -0.5, 0.25}},
      {"a < b", a < b, ExprKind::kCompare, OV_8U, {255, 255, 0, 0}},
      {"number on the left stays left", 150.0 < a, ExprKind::kCompare, OV_8U, {0, 0, 255, 255}},
      {"a == 250", a == 250.0, ExprKind::kCompare, OV_8U, {0, 0, 0, 255}},
      {"fraction compared exactly", a >= 99.5, ExprKind::kCompare, OV_8U, {0, 255, 255, 255}},
      {"a & b", a & b, ExprKind::kBitwise, OV_8U, {0, 64, 64, 250}},
      {"scalar | a", Scalar(1) | a, ExprKind::kBitwise, OV_8U, {1, 101, 201, 251}},
      {"~a", ~a, ExprKind::kBitwise, OV_8U, {255, 155, 55, 5}},
      {"abs(a - b) is an absolute difference", ovix::abs(a - b), ExprKind::kAbs, OV_8U, {10, 100, 100, 0}},
      {"abs(f)", ovix::abs(f), ExprKind::kAbs, OV_32F, {1, 2, 3.5, 4}},
      {"abs of another kind evaluates first", ovix::abs(a * 2 - b), ExprKind::kAbs, OV_8U, {0, 0, 255, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kind, type and size are read from the expression before any matrix exists, then the type is
    // checked again on the evaluated result.
    EXPECT_EQ(kind_of(c.expr), c.kind);
    EXPECT_EQ(c.expr.type(), c.type);
    EXPECT_EQ(wh(c.expr.size()), (std::vector<int>{4, 1}));
    const Mat m = eval(c.expr);
    EXPECT_EQ(m.type(), c.type);
    EXPECT_EQ(values(m), c.expected);
  }
}

TEST(MatExprTest, MatrixProductsKeepTranspositionsAndScalesAsOperands) {
  const Mat a = filled(2, 3, OV_64F, {1, 2, 3, 4, 5, 6});
  const Mat b = filled(2, 3, OV_64F, {1, 0, 1, 0, 1, 0});
  const MatExpr p = a.t() * b * 2.0;  // (3x2)(2x3)
  EXPECT_EQ(kind_of(p), ExprKind::kGemm);
  EXPECT_EQ(wh(p.size()), (std::vector<int>{3, 3}));
  // The first row of a.t() is {1, 4}; times b it gives {1, 4, 1}, and the factor 2 makes it {2, 8,
  // 2}.
  EXPECT_EQ(values(eval(p)), (std::vector<double>{2, 8, 2, 4, 10, 4, 6, 12, 6}));
  const MatExpr q = a * b.t();  // (2x3)(3x2)
  EXPECT_EQ(values(eval(q)), (std::vector<double>{4, 2, 10, 5}));
  EXPECT_EQ(kind_of(a.t().t()), ExprKind::kLinear);
  EXPECT_EQ(values(eval(a.t().t())), values(a));
  EXPECT_THROW(a * a, ovix::exceptions::ArgumentsError);  // inner dimensions differ
  // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse holds tenths that binary cannot store
  // exactly; hence the tolerance below.
  const Mat sq = filled(2, 2, OV_64F, {4, 7, 2, 6});
  const std::vector<double> unit = values(eval(sq.inv() * sq));
  const double expected_unit[] = {1, 0, 0, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(unit[i], expected_unit[i], 1e-12);
  // Exact equality is reasonable here because scaling by 2 or 0.5 changes just the exponent of a
  // double.
  EXPECT_EQ(values(eval((sq * 2.0).inv())), values(eval(sq.inv() * 0.5)));
}

TEST(MatExprTest, MembersTakePartsWithoutEvaluatingEverything) {
  const Mat a = filled(3, 3, OV_32F, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Element x of the expression is 2x + 1, so row 1, {4, 5, 6}, must read {9, 11, 13}.
  const MatExpr e = a * 2.0 + Scalar(1);
  EXPECT_EQ(values(eval(e.row(1))), (std::vector<double>{9, 11, 13}));
  EXPECT_EQ(values(eval(e.col(2))), (std::vector<double>{7, 13, 19}));
  EXPECT_EQ(values(eval(e(Range(1, 3), Range(0, 2)))), (std::vector<double>{9, 11, 15, 17}));
  EXPECT_EQ(values(eval(e.diag(0))), (std::vector<double>{3, 11, 19}));
  EXPECT_EQ(values(eval(e.t().row(0))), (std::vector<double>{3, 9, 15}));
  EXPECT_EQ(values(eval(e.mul(a))), (std::vector<double>{3, 10, 21, 36, 55, 78, 105, 136, 171}));
  EXPECT_DOUBLE_EQ(e.dot(a), 3 + 10 + 21 + 36 + 55 + 78 + 105 + 136 + 171);
  MatExpr x = a + a, y = a - a;
  // Before the swap x is a + a, whose last element is 18, and y is all zeros; the checks expect
  // the opposite.
  x.swap(y);
  EXPECT_EQ(values(eval(x))[8], 0);
  EXPECT_EQ(values(eval(y))[8], 18);
  const Mat v = filled(1, 3, OV_64F, {1, 0, 0}), w = filled(1, 3, OV_64F, {0, 1, 0});
  EXPECT_EQ(values((v * 1.0).cross(w)), (std::vector<double>{0, 0, 1}));
}

TEST(MatExprTest, InitialisersEvaluateFreshDataEachTime) {
  const MatExpr z = Mat::zeros(2, 3, OV_16SC2);
  EXPECT_EQ(kind_of(z), ExprKind::kInitializer);
  EXPECT_EQ(wh(z.size()), (std::vector<int>{3, 2}));
  EXPECT_EQ(z.type(), OV_16SC2);
  Mat m1 = z, m2 = z;
  EXPECT_NE(m1.data, m2.data);
  // Initialisers put the one in the first channel and leave the second at 0, so scaling by 3 gives
  // {3, 0} per pixel.
  EXPECT_EQ(values(eval(Mat::ones(1, 2, OV_8UC2) * 3.0)), (std::vector<double>{3, 0, 3, 0}));
  EXPECT_EQ(values(eval(Mat::eye(3, 3, OV_32F)(Range(1, 3), Range(1, 3)))), (std::vector<double>{1, 0, 0, 1}));
  // The region keeps the ones of the full matrix and does not start a new diagonal: element (1, 1)
  // lands at row 1, column 0 of the part.
  EXPECT_EQ(values(eval(Mat::eye(3, 3, OV_32F)(Range(0, 2), Range(1, 3)))), (std::vector<double>{0, 0, 1, 0}));
  EXPECT_EQ(values(eval(Mat::eye(2, 2, OV_32F) + filled(2, 2, OV_32F, {1, 2, 3, 4}))),
            (std::vector<double>{2, 2, 3, 5}));
}

TEST(MatExprTest, InPlaceOperatorsWriteTheTarget) {
  Mat a = filled(1, 3, OV_8U, {10, 20, 250});
  const unsigned char* data = a.data;
  a += filled(1, 3, OV_8U, {1, 2, 10});
  EXPECT_EQ(values(a), (std::vector<double>{11, 22, 255}));
  a -= Scalar(20);
  EXPECT_EQ(values(a), (std::vector<double>{0, 2, 235}));
  // From {0, 2, 235} the result is {0, 6, 705}, clamped to 255.
  a += a * 2.0;  // the target is also the expression's operand
  EXPECT_EQ(values(a), (std::vector<double>{0, 6, 255}));
  a &= Scalar(0x0F);
  EXPECT_EQ(values(a), (std::vector<double>{0, 6, 15}));
  // Division by the zero element gives 0, and the ties go to even: 6 / 4 = 1.5 becomes 2 and 15 /
  // 2 = 7.5 becomes 8.
  a /= filled(1, 3, OV_8U, {0, 4, 2});
  EXPECT_EQ(values(a), (std::vector<double>{0, 2, 8}));
  a *= 2.5;
  EXPECT_EQ(values(a), (std::vector<double>{0, 5, 20}));
  a /= 0.0;  // an infinite factor saturates; 0 stays 0
  EXPECT_EQ(values(a), (std::vector<double>{0, 255, 255}));
  EXPECT_EQ(a.data, data);
  EXPECT_THROW(a += filled(1, 4, OV_8U, {1, 2, 3, 4}), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(a += filled(1, 3, OV_16U, {1, 2, 3}), ovix::exceptions::ArgumentsError);

  Mat p = filled(2, 3, OV_32F, {1, 2, 3, 4, 5, 6});
  p *= filled(3, 1, OV_32F, {1, 1, 1});  // the matrix product reshapes the target
  EXPECT_EQ(wh(p.size()), (std::vector<int>{1, 2}));
  EXPECT_EQ(values(p), (std::vector<double>{6, 15}));
  p *= filled(1, 1, OV_32F, {2}) * 1.0;
  EXPECT_EQ(values(p), (std::vector<double>{12, 30}));
}

TEST(MatExprTest, AnExpressionWithoutAnOperationIsRefused) {
  const MatExpr none;
  const Mat a = filled(1, 2, OV_8U, {1, 2});
  Mat t = a.clone();
  EXPECT_THROW(none.size(), ovix::exceptions::LogicError);
  EXPECT_THROW(static_cast<void>(none + a), ovix::exceptions::LogicError);
  EXPECT_THROW(static_cast<void>(a * none), ovix::exceptions::LogicError);
  EXPECT_THROW(t += none, ovix::exceptions::LogicError);
  EXPECT_THROW(t = none, ovix::exceptions::LogicError);
  // The refused += and = must leave the target's elements as they were.
  EXPECT_EQ(values(t), (std::vector<double>{1, 2}));
  EXPECT_THROW(static_cast<void>(a + filled(2, 1, OV_8U, {1, 2})), ovix::exceptions::ArgumentsError);
}

TEST(MatExprTest, IteratorsWithoutElementSizeHaveNoDistance) {
  const ovix::MatConstIterator x, y;
  EXPECT_THROW(static_cast<void>(x - y), ovix::exceptions::MathError);
  const Mat m = filled(2, 2, OV_32S, {1, 2, 3, 4});
  const ovix::MatConstIterator i(&m), j = i + 3;
  EXPECT_EQ(j - i, 3);
  EXPECT_EQ(i - j, -3);
  // This header shares m's data but is another Mat object. Iterators over different objects report
  // the largest ptrdiff_t instead of a real distance.
  const Mat other = m;
  EXPECT_EQ(ovix::MatConstIterator(&other) - i, std::numeric_limits<ptrdiff_t>::max());
}

}  // namespace
