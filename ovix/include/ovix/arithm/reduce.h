#pragma once
// Reductions, descriptor distances, counts and per-element comparisons.

#include "ovix/core/mat.h"

namespace ovix {

// dist(i, j) = the norm_type distance between row i of src1 and row j of src2 (descriptors of one
// type: 8U or 32F, one channel, the same number of columns).  dtype: OV_32S or OV_32F (-1: 32S
// for the Hamming norms, 32F otherwise); the Hamming norms need 8U descriptors (Hamming2 counts
// pairs of bits).  With K > 0, nidx receives the 32S indices of the K nearest templates of each
// query, nearest first (ties by the smaller index); when K < src2.rows dist keeps only those K
// distances per row, a row without enough templates ending in -1 indices and the largest value
// of dtype.  mask (8U, src1.rows x src2.rows, non-zero: the pair is considered) is optional.
// update must be 0.  With crosscheck (K must be 1) a query keeps its match only when the query is
// also the nearest of that template; otherwise its index is -1.
void batch_distance(const Mat& src1, const Mat& src2, Mat& dist, int dtype, OutputArray nidx,
                    NormTypes norm_type = kNormL2, int K = 0, const Mat& mask = Mat(), int update = 0,
                    bool crosscheck = false);

// Reduces the 2-D src to one row (dim 0) or one column (dim 1).  Sum and Avg accumulate in double
// and give dtype's depth (-1: src's type; any channel count); Max and Min keep src's type.
void reduce(const Mat& src, Mat& dst, int dim, ReduceTypes rtype, int dtype = -1);

// The number of non-zero elements of the one-channel src.
int count_non_zero(const Mat& src);

// idx becomes an N x 1 matrix of 32SC2 (x, y) points of the non-zero elements of the one-channel,
// two-dimensional src, in row-major order (empty when there are none).
void find_non_zero(const Mat& src, Mat& idx);

// dst (8U, the inputs' size and channel count) is 255 where src1 cmp_type src2 holds, 0 elsewhere.
// Either input may be a scalar: a number, or an array of 1 x 1 ... 4 x 1 values.
void compare(InputArray src1, InputArray src2, OutputArray dst, CmpTypes cmp_type);

// dst (8UC1, src's size) is 255 where lowerb <= src <= upperb holds in every channel.  The bounds
// are arrays of src's size and type, or scalars.
void in_range(InputArray src, InputArray lowerb, InputArray upperb, OutputArray dst);

}  // namespace ovix
