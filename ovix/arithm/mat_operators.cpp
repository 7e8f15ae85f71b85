// The matrix operators: each builds the expression of its kind (or asks the left expression's
// operation to combine), and the in-place forms write their target through the element-wise
// engine, the matrix product or the scaling conversion.
#include "engine/kernels/elementwise.h"
#include "core/detail/matop.h"
#include "ovix/core/algebra.h"

namespace ovix {

using detail::operation_of;

namespace {

// Wraps a matrix so that the mixed overloads below can pass it to the version that takes two
// expressions.
MatExpr id(const Mat& m) { return detail::identity_expr(m); }

// op(e1, e2) through e1's operation, after checking that both have one.
template <class F>
MatExpr combined(const MatExpr& e1, const MatExpr& e2, const char* func, F&& f) {
  // Called for its check alone. The operation of e1 does the combining and reads the fields of e2,
  // which mean something only if e2 has an operation.
  operation_of(e2, func);
  MatExpr res;
  // f names the member to call, so each operator supplies just that call while the checks and the
  // result variable stay here. func is the operator's name, passed to both checks.
  f(operation_of(e1, func), res);
  return res;
}

Scalar negated(const Scalar& s) { return Scalar(-s[0], -s[1], -s[2], -s[3]); }

int swapped(int cmp) {
  // Moving the number to the other side turns the ordering round: 5 < a is the same as a > 5.
  // Equality and inequality read the same both ways and fall to the default.
  switch (cmp) {
    case kCmpLT: return kCmpGT;
    case kCmpLE: return kCmpGE;
    case kCmpGT: return kCmpLT;
    case kCmpGE: return kCmpLE;
    default: return cmp;
  }
}

}  // namespace

// --- + and - -------------------------------------------------------------------------------
MatExpr operator+(const Mat& a, const Mat& b) { return detail::linear_expr(a, b, 1, 1, Scalar()); }
// An empty second matrix with factor 0 marks a linear expression of one operand;
// LinearParts::single() in the expression code looks for that empty matrix.
MatExpr operator+(const Mat& a, const Scalar& s) { return detail::linear_expr(a, Mat(), 1, 0, s); }
MatExpr operator+(const Scalar& s, const Mat& a) { return detail::linear_expr(a, Mat(), 1, 0, s); }
// Wrapping m leaves the choice to the operation of e, so (2 * a) + m can still become one linear
// expression. The reversed overload keeps the order of the operands, which decides whose operation
// is asked.
MatExpr operator+(const MatExpr& e, const Mat& m) { return e + id(m); }
MatExpr operator+(const Mat& m, const MatExpr& e) { return id(m) + e; }
MatExpr operator+(const MatExpr& e, const Scalar& s) {
  MatExpr res;
  // The offset is merged by the operation of e; by default it is added to the one already there,
  // so (a + 1) + 2 is kept as a + 3.
  operation_of(e, "ovix::operator+").add(e, s, res);
  return res;
}
MatExpr operator+(const Scalar& s, const MatExpr& e) { return e + s; }
MatExpr operator+(const MatExpr& e1, const MatExpr& e2) {
  // The lambda only picks the member. By default MatOp::add merges both sides and evaluates a side
  // that already holds two matrices.
  return combined(e1, e2, "ovix::operator+", [&](const MatOp& op, MatExpr& res) { op.add(e1, e2, res); });
}

// The factors 1 and -1 with a zero offset are the form that MatOp::abs recognises, which is how
// abs(a - b) becomes an absolute difference.
MatExpr operator-(const Mat& a, const Mat& b) { return detail::linear_expr(a, b, 1, -1, Scalar()); }
MatExpr operator-(const Mat& a, const Scalar& s) { return detail::linear_expr(a, Mat(), 1, 0, negated(s)); }
// Stored as -1 * a + s, so the scalar on the left is simply the offset.
MatExpr operator-(const Scalar& s, const Mat& a) { return detail::linear_expr(a, Mat(), -1, 0, s); }
MatExpr operator-(const MatExpr& e, const Mat& m) { return e - id(m); }
MatExpr operator-(const Mat& m, const MatExpr& e) { return id(m) - e; }
// Subtraction of a scalar reuses the addition with all four components negated.
MatExpr operator-(const MatExpr& e, const Scalar& s) { return e + negated(s); }
MatExpr operator-(const Scalar& s, const MatExpr& e) {
  MatExpr res;
  // Has a member of its own, since turning s - e into a sum would take a negation of e first; this
  // way factors and offset are turned in one step.
  operation_of(e, "ovix::operator-").subtract(s, e, res);
  return res;
}
MatExpr operator-(const MatExpr& e1, const MatExpr& e2) {
  return combined(e1, e2, "ovix::operator-", [&](const MatOp& op, MatExpr& res) { op.subtract(e1, e2, res); });
}
MatExpr operator-(const Mat& m) { return detail::linear_expr(m, Mat(), -1, 0, Scalar()); }
// Scaling by -1 lets the operation keep the kind of e where it can: a negated matrix product stays
// a product with its factor turned.
MatExpr operator-(const MatExpr& e) { return e * -1.0; }

// --- * and / -------------------------------------------------------------------------------
MatExpr operator*(const Mat& a, const Mat& b) { return detail::gemm_expr(a, b, 1, 0); }
// Scaling is a linear expression, so 2 * a + b and similar chains can be merged instead of
// computing 2 * a on its own.
MatExpr operator*(const Mat& a, double s) { return detail::linear_expr(a, Mat(), s, 0, Scalar()); }
MatExpr operator*(double s, const Mat& a) { return a * s; }
MatExpr operator*(const MatExpr& e, const Mat& m) { return e * id(m); }
MatExpr operator*(const Mat& m, const MatExpr& e) { return id(m) * e; }
MatExpr operator*(const MatExpr& e, double s) {
  MatExpr res;
  // By default products, transpositions and inverses just take s into their factor, while linear
  // expressions scale their offset as well.
  operation_of(e, "ovix::operator*").multiply(e, s, res);
  return res;
}
MatExpr operator*(double s, const MatExpr& e) { return e * s; }
MatExpr operator*(const MatExpr& e1, const MatExpr& e2) {
  // This is the matrix product, in which the order of e1 and e2 matters. The element-wise product
  // is MatExpr::mul.
  return combined(e1, e2, "ovix::operator*", [&](const MatOp& op, MatExpr& res) { op.matmul(e1, e2, res); });
}

// Division, unlike operator*, works element by element, so it builds the same kind of expression
// as the element-wise product.
MatExpr operator/(const Mat& a, const Mat& b) { return detail::product_expr('/', a, b, 1); }
// Kept as a multiplication by the reciprocal: a / 4 is the linear expression 0.25 * a and merges
// with sums and further factors.
MatExpr operator/(const Mat& a, double s) { return detail::linear_expr(a, Mat(), 1.0 / s, 0, Scalar()); }
// The empty second matrix marks the form number / matrix, with s held as the factor; MatOp::divide
// tests for exactly this form.
MatExpr operator/(double s, const Mat& a) { return detail::product_expr('/', a, Mat(), s); }
MatExpr operator/(const MatExpr& e, const Mat& m) { return e / id(m); }
MatExpr operator/(const Mat& m, const MatExpr& e) { return id(m) / e; }
// Like the matrix version, a multiplication by the reciprocal, so any kind of e that can take a
// factor absorbs it.
MatExpr operator/(const MatExpr& e, double s) { return e * (1.0 / s); }
MatExpr operator/(double s, const MatExpr& e) {
  MatExpr res;
  // By default s / (c / a) comes out as a scaled by s / c, and s / (c * a) as the number s / c
  // over a.
  operation_of(e, "ovix::operator/").divide(s, e, res);
  return res;
}
MatExpr operator/(const MatExpr& e1, const MatExpr& e2) {
  return combined(e1, e2, "ovix::operator/", [&](const MatOp& op, MatExpr& res) { op.divide(e1, e2, res); });
}

// --- comparisons ---------------------------------------------------------------------------
#define OVIX_COMPARISON(OP, CMP)                                                                          \
  MatExpr operator OP(const Mat& a, const Mat& b) { return detail::compare_expr(CMP, a, b); }             \
  MatExpr operator OP(const Mat& a, double s) { return detail::compare_expr(CMP, a, Mat(), s); }          \
  MatExpr operator OP(double s, const Mat& a) { return detail::compare_expr(swapped(CMP), a, Mat(), s); }
// Each line defines three operators. A comparison keeps its matrix first, so a number on the left
// goes through swapped: 5 <= a is stored as a >= 5.
OVIX_COMPARISON(<, kCmpLT)
OVIX_COMPARISON(<=, kCmpLE)
OVIX_COMPARISON(==, kCmpEQ)
OVIX_COMPARISON(!=, kCmpNE)
OVIX_COMPARISON(>=, kCmpGE)
OVIX_COMPARISON(>, kCmpGT)
#undef OVIX_COMPARISON

// --- bitwise logic and abs -----------------------------------------------------------------
#define OVIX_BITWISE(OP, CH)                                                                                   \
  MatExpr operator OP(const Mat& a, const Mat& b) { return detail::bitwise_expr(CH, a, b); }                  \
  MatExpr operator OP(const Mat& a, const Scalar& s) { return detail::bitwise_expr(CH, a, Mat(), s); }        \
  MatExpr operator OP(const Scalar& s, const Mat& a) { return detail::bitwise_expr(CH, a, Mat(), s); }
OVIX_BITWISE(&, '&')
OVIX_BITWISE(|, '|')
OVIX_BITWISE(^, '^')
#undef OVIX_BITWISE
MatExpr operator~(const Mat& m) { return detail::bitwise_expr('~', m, Mat()); }

// The absolute value is the absolute difference from zero, so no separate kind of expression is
// needed.
MatExpr abs(const Mat& m) { return detail::absdiff_expr(m, Mat(), Scalar()); }
MatExpr abs(const MatExpr& e) {
  MatExpr res;
  // The operation sees the unevaluated form, so abs(a - b) need not compute the signed difference
  // first.
  operation_of(e, "ovix::abs").abs(e, res);
  return res;
}

// --- in place ------------------------------------------------------------------------------
namespace {

// t = op(t, o), t keeping its size and type.
void in_place(detail::ElementOp op, const Mat& t, const detail::Operand& o, const char* func) {
  // The operators accept a const Mat& so that a temporary header can be a target as well. The cast
  // lets the engine write through it; the header stays as it is, since size and type do not
  // change.
  Mat& target = const_cast<Mat&>(t);
  detail::elementwise(op, target, o, target, Mat(), -1, detail::OpParams(), func);
}

}  // namespace

// In the Mat& forms the cast to const Mat& selects the const overload, which does the work.
// Without it the operator would choose itself again and recurse without end.
#define OVIX_IN_PLACE(OP, MEMBER, ELEMENT_OP, NAME)                                                   \
  const Mat& operator OP(const Mat& a, const MatExpr& e) {                                           \
    operation_of(e, NAME).MEMBER(e, const_cast<Mat&>(a));                                           \
    return a;                                                                                        \
  }                                                                                                  \
  Mat& operator OP(Mat& a, const MatExpr& e) { return const_cast<Mat&>(static_cast<const Mat&>(a) OP e); } \
  const Mat& operator OP(const Mat& a, const Mat& b) {                                               \
    in_place(ELEMENT_OP, a, b, NAME);                                                                \
    return a;                                                                                        \
  }                                                                                                  \
  Mat& operator OP(Mat& a, const Mat& b) { return const_cast<Mat&>(static_cast<const Mat&>(a) OP b); }
// An expression on the right goes through its operation, which by default evaluates it before a is
// written; a plain matrix goes straight to in_place. *= is left out, being a matrix product that
// can change the shape.
OVIX_IN_PLACE(+=, aug_assign_add, detail::ElementOp::kAdd, "ovix::operator+=")
OVIX_IN_PLACE(-=, aug_assign_subtract, detail::ElementOp::kSubtract, "ovix::operator-=")
OVIX_IN_PLACE(/=, aug_assign_divide, detail::ElementOp::kDivide, "ovix::operator/=")
#undef OVIX_IN_PLACE

#define OVIX_IN_PLACE_SCALAR(OP, ELEMENT_OP, NAME)                                                   \
  const Mat& operator OP(const Mat& a, const Scalar& s) {                                            \
    in_place(ELEMENT_OP, a, s, NAME);                                                                \
    return a;                                                                                        \
  }                                                                                                  \
  Mat& operator OP(Mat& a, const Scalar& s) { return const_cast<Mat&>(static_cast<const Mat&>(a) OP s); }
OVIX_IN_PLACE_SCALAR(&=, detail::ElementOp::kAnd, "ovix::operator&=")
OVIX_IN_PLACE_SCALAR(|=, detail::ElementOp::kOr, "ovix::operator|=")
OVIX_IN_PLACE_SCALAR(^=, detail::ElementOp::kXor, "ovix::operator^=")
#undef OVIX_IN_PLACE_SCALAR

// m += s is m = m + s, the sum rounded once.
const Mat& operator+=(const Mat& a, const Scalar& s) {
  // Builds the linear expression 1 * a + s and assigns it back to the matrix that it reads,
  // through Mat::operator=(const MatExpr&).
  const_cast<Mat&>(a) = a + s;
  return a;
}
Mat& operator+=(Mat& a, const Scalar& s) { return const_cast<Mat&>(static_cast<const Mat&>(a) += s); }
const Mat& operator-=(const Mat& a, const Scalar& s) {
  // a - s carries the negated scalar as its offset, so this follows the same path as += with the
  // sign turned.
  const_cast<Mat&>(a) = a - s;
  return a;
}
// As in the macros, the cast to const Mat& is what keeps this from calling itself.
Mat& operator-=(Mat& a, const Scalar& s) { return const_cast<Mat&>(static_cast<const Mat&>(a) -= s); }

// Matrix operands only: the bitwise operators have no in-place form here that takes an expression
// directly, unlike +=, -= and /=.
#define OVIX_IN_PLACE_BITWISE(OP, ELEMENT_OP, NAME)                                                  \
  const Mat& operator OP(const Mat& a, const Mat& b) {                                               \
    in_place(ELEMENT_OP, a, b, NAME);                                                                \
    return a;                                                                                        \
  }                                                                                                  \
  Mat& operator OP(Mat& a, const Mat& b) { return const_cast<Mat&>(static_cast<const Mat&>(a) OP b); }
// The same operators with a scalar on the right are defined above; both sets pass the same element
// operation to in_place.
OVIX_IN_PLACE_BITWISE(&=, detail::ElementOp::kAnd, "ovix::operator&=")
OVIX_IN_PLACE_BITWISE(|=, detail::ElementOp::kOr, "ovix::operator|=")
OVIX_IN_PLACE_BITWISE(^=, detail::ElementOp::kXor, "ovix::operator^=")
#undef OVIX_IN_PLACE_BITWISE

const Mat& operator*=(const Mat& a, const MatExpr& e) {
  // The operation of e decides how to multiply. The default evaluates e, then forms the product
  // with a on the left.
  operation_of(e, "ovix::operator*=").aug_assign_multiply(e, const_cast<Mat&>(a));
  return a;
}
Mat& operator*=(Mat& a, const MatExpr& e) { return const_cast<Mat&>(static_cast<const Mat&>(a) *= e); }
// The matrix product; a takes the product's shape (its data is replaced when that changes).
const Mat& operator*=(const Mat& a, const Mat& b) {
  Mat& t = const_cast<Mat&>(a);
  // a is both the left factor and the target, and the third matrix is empty with factor 0, so
  // nothing is added. A 2 x 3 matrix times a 3 x 4 one leaves a as 2 x 4.
  gemm(t, b, 1, Mat(), 0, t, kGemmDefault);
  return a;
}
Mat& operator*=(Mat& a, const Mat& b) { return const_cast<Mat&>(static_cast<const Mat&>(a) *= b); }
const Mat& operator*=(const Mat& a, const double& s) {
  Mat& t = const_cast<Mat&>(a);
  // Scales in place with t as source and target and an offset of 0. No expression is built, unlike
  // a = a * s.
  t.convert_to(t, -1, s, 0);
  return a;
}
Mat& operator*=(Mat& a, const double& s) { return const_cast<Mat&>(static_cast<const Mat&>(a) *= s); }
const Mat& operator/=(const Mat& a, const double& s) {
  Mat& t = const_cast<Mat&>(a);
  // Division is a scaling by the reciprocal, as in operator/: a /= 4 multiplies the elements by
  // 0.25.
  t.convert_to(t, -1, 1.0 / s, 0);
  return a;
}
Mat& operator/=(Mat& a, const double& s) { return const_cast<Mat&>(static_cast<const Mat&>(a) /= s); }

}  // namespace ovix
