/* Reductions, descriptor distances, counts and comparisons: batch_distance, reduce,
 * count_non_zero, find_non_zero, compare, in_range.  The first four take matrices, compare and
 * in_range the array adaptors.  The help texts come from arithm/reduce_help.tsv. */

#ifndef PYOVIX_ARITHM_REDUCE_I
#define PYOVIX_ARITHM_REDUCE_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "arithm/detail/array_args.i"
%include "arithm/reduce_help.i"

namespace ovix {

void batch_distance(Mat const &src1, Mat const &src2, Mat &dist, int dtype, OutputArray nidx,
                    NormTypes norm_type = kNormL2, int K = 0, Mat const &mask = Mat(), int update = 0,
                    bool crosscheck = false);
void reduce(Mat const &src, Mat &dst, int dim, ReduceTypes rtype, int dtype = -1);
int count_non_zero(Mat const &src);
void find_non_zero(Mat const &src, Mat &idx);
void compare(InputArray src1, InputArray src2, OutputArray dst, CmpTypes cmp_type);
void in_range(InputArray src, InputArray lowerb, InputArray upperb, OutputArray dst);

}  // namespace ovix

#endif
