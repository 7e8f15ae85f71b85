#pragma once
// Per-element arithmetic, bitwise logic, masked copies, minimum and maximum of arrays.
//
// Operands.  The array functions read their operands through the adaptors: a matrix, or a scalar
// (an adaptor over a number, or over a matrix of at most four numbers in one row, one column or
// one pixel, whose size differs from the other operand's) broadcast over every element of the
// other operand, one number per channel, channels without a number taking 0.  Two matrices must
// have one size and one channel count.
//
// Results.  dst is (re)allocated with the operands' size and channel count and the depth dtype
// (-1: the matrix operands' depth, which must then agree; with a scalar, the matrix's depth); it
// keeps its data when it already has that size and type, so that a masked call changes only the
// elements its mask selects.  Integer results are rounded to nearest (ties to even) and
// saturated, except 32-bit integer sums and differences, which wrap; integer division by zero
// gives 0; 16-bit floats compute in 32-bit floats.  A scalar the elements cannot hold (300 or -2
// against 8-bit elements, 0.5 against integers) applies exactly: saturate(a + s), computed in
// double.  dst may be one of the operands.
//
// A mask is an 8-bit one-channel matrix of the operands' size; where it is 0 dst is left as it
// was (zeros when the call allocated it).  Bad arguments throw ArgumentsError.  Row bands run on
// the thread pool; results do not depend on the thread count.

#include "ovix/core/array.h"
#include "ovix/core/mat.h"

namespace ovix {

void add(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array(), int dtype = -1);
void subtract(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array(), int dtype = -1);
// saturate(src1 * src2 * scale)
void multiply(InputArray src1, InputArray src2, OutputArray dst, double scale = 1, int dtype = -1);
// saturate(src1 * scale / src2); the second form saturate(scale / src2).
void divide(InputArray src1, InputArray src2, OutputArray dst, double scale = 1, int dtype = -1);
void divide(double scale, InputArray src2, OutputArray dst, int dtype = -1);
// saturate(|src1 - src2|)
void absdiff(InputArray src1, InputArray src2, OutputArray dst);
// saturate(src1 * alpha + src2 * beta + gamma), computed in double.
void add_weighted(const Mat& src1, double alpha, const Mat& src2, double beta, double gamma, Mat& dst,
                  int dtype = -1);
// src1 * alpha + src2 (one type).
void scale_add(const Mat& src1, double alpha, const Mat& src2, Mat& dst);
// saturate_cast<uint8>(|src * alpha + beta|) of any depth, computed in double.
void convert_scale_abs(const Mat& src, Mat& dst, double alpha = 1, double beta = 0);

// Bitwise logic on the elements' bytes (floats by their bit patterns); a scalar is first
// converted to the array's depth.  Both operands of one type.
void bitwise_and(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array());
void bitwise_or(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array());
void bitwise_xor(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array());
void bitwise_not(InputArray src, OutputArray dst, InputArray mask = no_array());

// src into dst (reallocated when its size or type differ, zero-filled first when a mask is given);
// with a mask (8-bit, one channel or src's channel count) only the selected elements.
void copy_to(InputArray src, OutputArray dst, const Mat& mask = Mat());

// Per-element minimum and maximum of two arrays of one type, or of an array and a number.  The
// expression forms answer their value already computed.
void min(InputArray src1, InputArray src2, OutputArray dst);
void min(const Mat& src1, const Mat& src2, Mat& dst);
MatExpr min(const Mat& a, const Mat& b);
MatExpr min(const Mat& a, double s);
MatExpr min(double s, const Mat& a);
void max(InputArray src1, InputArray src2, OutputArray dst);
void max(const Mat& src1, const Mat& src2, Mat& dst);
MatExpr max(const Mat& a, const Mat& b);
MatExpr max(const Mat& a, double s);
MatExpr max(double s, const Mat& a);

}  // namespace ovix
