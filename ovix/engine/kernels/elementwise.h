#pragma once
// The element-wise engine every per-element operation of the library runs on (the array
// functions add, subtract, ..., compare, the bitwise functions and the matrix expressions).
//
// An operation reaches it as an operation code, two operands (matrices of one size and channel
// count, or one matrix and a scalar broadcast over every element), an optional 8-bit one-channel
// mask and the result depth.  The engine lines the operands up, converts them to the operation's
// working depth where they differ from it, splits the rows into bands on the thread pool and runs
// the operation's row kernel, one call per run of contiguous elements.  Every operation file
// supplies only its row kernels (see row_kernels.h).
//
// Rules shared by all operations:
//   - integer results saturate and round to nearest, ties to even; NaN becomes 0 and +-inf clamp
//     (no undefined float-to-int cast), except that 32-bit integer sums and differences wrap;
//   - integer division by zero gives 0;
//   - 16-bit floats are computed in 32-bit floats and rounded once at the end;
//   - the output may be one of the inputs: every element is read before it is written;
//   - with a mask only the elements whose mask byte is non-zero are written; an output allocated
//     by the call starts as zeros.

#include <cstddef>

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

enum class ElementOp {
  kAdd,
  kSubtract,
  kMultiply,       // a * b * scale
  kDivide,         // a * scale / b
  kScaleDivide,    // scale / b (a is not read)
  kAbsdiff,
  kMin,
  kMax,
  kWeighted,       // a * alpha + b * beta + gamma
  kAnd,
  kOr,
  kXor,
  kNot,            // ~a (b is not read)
  kCmpEQ,
  kCmpGT,
  kCmpGE,
  kCmpLT,
  kCmpLE,
  kCmpNE,
  // Floating-point functions of one or two operands (a float working depth; pow and the scaled
  // absolute value take every depth and compute in double where the depth is an integer one):
  kScaleAbs,       // |a * alpha + beta|, always computed in double; the result depth is 8U
  kSqrt,
  kExp,
  kLog,
  kPow,            // a ^ scale; |a| ^ scale when scale is not an integer
  kMagnitude,      // sqrt(a^2 + b^2)
  kPhase,          // atan2(b, a) in [0, 2 pi), times scale (1 or 180 / pi); 0 at the origin
  kPolarX,         // a * cos(b * scale)
  kPolarY,         // a * sin(b * scale)
  kCount
};

struct OpParams {
  double scale = 1;
  double alpha = 1;
  double beta = 1;
  double gamma = 0;
};

// A matrix, or a scalar broadcast over every element of the other operand (one value per
// channel, at most four channels).
struct Operand {
  const Mat* mat = nullptr;
  Scalar scalar;

  Operand(const Mat& m) : mat(&m) {}  // NOLINT: operands are written as plain matrices
  Operand(const Scalar& s) : scalar(s) {}  // NOLINT
  bool is_scalar() const { return mat == nullptr; }
};

// Computes dst = op(a, b) element by element.  dtype is the result depth for the arithmetic
// operations (-1: the depth of the matrix operands, which must then agree); comparisons give
// 8-bit masks (255 where true) and the bitwise operations keep the operands' type.  At least one
// operand is a matrix.  `func` names the caller in error texts.
void elementwise(ElementOp op, const Operand& a, const Operand& b, Mat& dst, const Mat& mask, int dtype,
                 const OpParams& params, const char* func);

// A row kernel: n elements of the working type at a and b (b repeats a pattern when it is a
// broadcast scalar, already of the full length), the result at d.
using RowKernel = void (*)(const void* a, const void* b, void* d, size_t n, const OpParams& params);

// The row kernels of an operation by working depth (16F has none: it runs on the 32F kernel).
struct KernelRow {
  RowKernel by_depth[8];
};

// Defined by the operation files.
const KernelRow& arithmetic_kernels(ElementOp op, const OpParams& params);
// Division in double for an integer result: a zero divisor gives 0 as in integer division.
const KernelRow& integer_quotient_kernels(ElementOp op);
const KernelRow& compare_kernels(ElementOp op);
const KernelRow& bitwise_kernels(ElementOp op);
const KernelRow& math_kernels(ElementOp op, const OpParams& params);

}  // namespace detail
}  // namespace ovix
