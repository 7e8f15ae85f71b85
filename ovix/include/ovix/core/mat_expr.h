#pragma once
// Matrix operators.  Each answers a MatExpr that records the operation; nothing is computed until
// the expression is assigned to a matrix or read through an input array, so that a chain such as
// a * 0.5 + b runs as one pass over the elements.
//
// Kinds of expressions (what their operands and coefficients mean):
//   identity      a itself
//   linear        alpha * a + beta * b + s (b may be empty): +, -, negation, scaling by a number
//   product       alpha * a * b or alpha * a / b element by element; alpha / a with b empty
//   compare       a <op> b, or a <op> s[0]: 255 where the relation holds, 0 elsewhere (8-bit)
//   bitwise       a & b, a | b, a ^ b (b or the scalar s), ~a
//   abs           |a - b| or |a - s| element by element
//   gemm          alpha * op(a) * op(b) + beta * c, the matrix product (32F/64F, 1 or 2 channels)
//   transpose     alpha * a^T
//   invert        alpha * a^-1 by a decomposition method
//   initialiser   alpha times zeros, ones (first channel) or an identity of a given shape
// Combining keeps the simple forms lazy: (a * 2 + 1) - b is one linear pass, a.t() * b one
// product with a transposed operand, abs(a - b) an absolute difference.
//
// Element rules are those of the element-wise engine: integer results round to nearest (ties to
// even) and saturate, NaN becomes 0 and infinities the ends of the range; a scalar operand of +
// and - is first converted to the elements' depth; integer division by zero gives 0.  Operands
// of an element-wise operation must agree in size and channel count (checked when the
// expression is made); depths must agree where the operation needs one depth.
//
// Division by a number multiplies by its reciprocal: m / 0 scales by infinity, which saturates
// integer elements (0 stays 0, as 0 * inf is NaN).

#include "ovix/core/mat.h"

namespace ovix {

MatExpr operator+(const Mat& a, const Mat& b);
MatExpr operator+(const Mat& a, const Scalar& s);
MatExpr operator+(const Scalar& s, const Mat& a);
MatExpr operator+(const MatExpr& e, const Mat& m);
MatExpr operator+(const Mat& m, const MatExpr& e);
MatExpr operator+(const MatExpr& e, const Scalar& s);
MatExpr operator+(const Scalar& s, const MatExpr& e);
MatExpr operator+(const MatExpr& e1, const MatExpr& e2);

MatExpr operator-(const Mat& a, const Mat& b);
MatExpr operator-(const Mat& a, const Scalar& s);
MatExpr operator-(const Scalar& s, const Mat& a);
MatExpr operator-(const MatExpr& e, const Mat& m);
MatExpr operator-(const Mat& m, const MatExpr& e);
MatExpr operator-(const MatExpr& e, const Scalar& s);
MatExpr operator-(const Scalar& s, const MatExpr& e);
MatExpr operator-(const MatExpr& e1, const MatExpr& e2);
MatExpr operator-(const Mat& m);
MatExpr operator-(const MatExpr& e);

// Two matrices or expressions: the matrix product.  With a number: scaling.
MatExpr operator*(const Mat& a, const Mat& b);
MatExpr operator*(const Mat& a, double s);
MatExpr operator*(double s, const Mat& a);
MatExpr operator*(const MatExpr& e, const Mat& m);
MatExpr operator*(const Mat& m, const MatExpr& e);
MatExpr operator*(const MatExpr& e, double s);
MatExpr operator*(double s, const MatExpr& e);
MatExpr operator*(const MatExpr& e1, const MatExpr& e2);

// Element-wise quotients; s / a divides s by every element.
MatExpr operator/(const Mat& a, const Mat& b);
MatExpr operator/(const Mat& a, double s);
MatExpr operator/(double s, const Mat& a);
MatExpr operator/(const MatExpr& e, const Mat& m);
MatExpr operator/(const Mat& m, const MatExpr& e);
MatExpr operator/(const MatExpr& e, double s);
MatExpr operator/(double s, const MatExpr& e);
MatExpr operator/(const MatExpr& e1, const MatExpr& e2);

// A number on the left stays the left side of each element comparison.
MatExpr operator<(const Mat& a, const Mat& b);
MatExpr operator<(const Mat& a, double s);
MatExpr operator<(double s, const Mat& a);
MatExpr operator<=(const Mat& a, const Mat& b);
MatExpr operator<=(const Mat& a, double s);
MatExpr operator<=(double s, const Mat& a);
MatExpr operator==(const Mat& a, const Mat& b);
MatExpr operator==(const Mat& a, double s);
MatExpr operator==(double s, const Mat& a);
MatExpr operator!=(const Mat& a, const Mat& b);
MatExpr operator!=(const Mat& a, double s);
MatExpr operator!=(double s, const Mat& a);
MatExpr operator>=(const Mat& a, const Mat& b);
MatExpr operator>=(const Mat& a, double s);
MatExpr operator>=(double s, const Mat& a);
MatExpr operator>(const Mat& a, const Mat& b);
MatExpr operator>(const Mat& a, double s);
MatExpr operator>(double s, const Mat& a);

// Bitwise logic on the elements' bits, whatever their depth; a scalar is converted to the depth.
MatExpr operator&(const Mat& a, const Mat& b);
MatExpr operator&(const Mat& a, const Scalar& s);
MatExpr operator&(const Scalar& s, const Mat& a);
MatExpr operator|(const Mat& a, const Mat& b);
MatExpr operator|(const Mat& a, const Scalar& s);
MatExpr operator|(const Scalar& s, const Mat& a);
MatExpr operator^(const Mat& a, const Mat& b);
MatExpr operator^(const Mat& a, const Scalar& s);
MatExpr operator^(const Scalar& s, const Mat& a);
MatExpr operator~(const Mat& m);

// abs(m) is the absolute difference from 0; abs(a - b) the absolute difference of a and b.
MatExpr abs(const Mat& m);
MatExpr abs(const MatExpr& e);

// In-place forms: the target keeps its size and type (the matrix product of *= excepted, which
// gives the target the product's shape).  The const forms write the shared data of the target.
Mat& operator+=(Mat& a, const MatExpr& e);
const Mat& operator+=(const Mat& a, const MatExpr& e);
Mat& operator+=(Mat& a, const Mat& b);
const Mat& operator+=(const Mat& a, const Mat& b);
Mat& operator+=(Mat& a, const Scalar& s);
const Mat& operator+=(const Mat& a, const Scalar& s);
Mat& operator-=(Mat& a, const MatExpr& e);
const Mat& operator-=(const Mat& a, const MatExpr& e);
Mat& operator-=(Mat& a, const Mat& b);
const Mat& operator-=(const Mat& a, const Mat& b);
Mat& operator-=(Mat& a, const Scalar& s);
const Mat& operator-=(const Mat& a, const Scalar& s);
Mat& operator*=(Mat& a, const MatExpr& e);
const Mat& operator*=(const Mat& a, const MatExpr& e);
Mat& operator*=(Mat& a, const Mat& b);
const Mat& operator*=(const Mat& a, const Mat& b);
Mat& operator*=(Mat& a, const double& s);
const Mat& operator*=(const Mat& a, const double& s);
Mat& operator/=(Mat& a, const MatExpr& e);
const Mat& operator/=(const Mat& a, const MatExpr& e);
Mat& operator/=(Mat& a, const Mat& b);
const Mat& operator/=(const Mat& a, const Mat& b);
Mat& operator/=(Mat& a, const double& s);
const Mat& operator/=(const Mat& a, const double& s);
Mat& operator&=(Mat& a, const Mat& b);
const Mat& operator&=(const Mat& a, const Mat& b);
Mat& operator&=(Mat& a, const Scalar& s);
const Mat& operator&=(const Mat& a, const Scalar& s);
Mat& operator|=(Mat& a, const Mat& b);
const Mat& operator|=(const Mat& a, const Mat& b);
Mat& operator|=(Mat& a, const Scalar& s);
const Mat& operator|=(const Mat& a, const Scalar& s);
Mat& operator^=(Mat& a, const Mat& b);
const Mat& operator^=(const Mat& a, const Mat& b);
Mat& operator^=(Mat& a, const Scalar& s);
const Mat& operator^=(const Mat& a, const Scalar& s);

}  // namespace ovix
