#pragma once
// Builders of the expression kinds listed in ovix/core/mat_expr.h, and the queries the default
// members of MatOp use to combine expressions without evaluating them.

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

enum class ExprKind { kIdentity, kLinear, kProduct, kCompare, kBitwise, kAbs, kGemm, kTranspose, kInvert, kInitializer, kOther };

ExprKind kind_of(const MatExpr& e);

MatExpr identity_expr(const Mat& m);
// alpha * a + beta * b + s; b empty: alpha * a + s.
MatExpr linear_expr(const Mat& a, const Mat& b, double alpha, double beta, const Scalar& s);
// '*': scale * a * b; '/': scale * a / b, or scale / a when b is empty.
MatExpr product_expr(char op, const Mat& a, const Mat& b, double scale);
// cmp is one of kCmpEQ ... kCmpNE; b empty: compared with the number s.
MatExpr compare_expr(int cmp, const Mat& a, const Mat& b, double s = 0);
// op is '&', '|', '^' or '~'; b empty: with the scalar s.
MatExpr bitwise_expr(char op, const Mat& a, const Mat& b, const Scalar& s = Scalar());
// |a - b|, or |a - s| with b empty.
MatExpr absdiff_expr(const Mat& a, const Mat& b, const Scalar& s = Scalar());
// alpha * op(a) * op(b) + beta * c with the kGemm* transposition flags.
MatExpr gemm_expr(const Mat& a, const Mat& b, double alpha, int flags, const Mat& c = Mat(), double beta = 0);
MatExpr transpose_expr(const Mat& a, double alpha);
MatExpr invert_expr(const Mat& a, int method, double alpha);
// kind 'z' (zeros), '1' (first channel ones) or 'I' (identity) of the extents and type.
MatExpr initializer_expr(char kind, int ndims, const int* sizes, int type, double alpha = 1);

// The operation of e, refusing an expression without one (LogicError).
const MatOp& operation_of(const MatExpr& e, const char* func);
// e evaluated into a new matrix.
Mat evaluate(const MatExpr& e);

}  // namespace detail
}  // namespace ovix
