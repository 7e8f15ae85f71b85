#pragma once
// Image matrices in and out of Eigen's dense matrices, for the decompositions and the matrix
// algebra: every element becomes a double, a multi-channel element that many columns.

#include <Eigen/Core>

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

using Dense = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// A two-dimensional matrix (any depth and channel count; empty gives 0 x 0).  func names the
// caller in the ArgumentsError for more dimensions.
Dense to_dense(const Mat& m, const char* func);
// The same, but only single-channel 32F or 64F matrices are taken.
Dense to_dense_float(const Mat& m, const char* func);
// Stores x into m, created (or kept) as x.rows() x x.cols() of the given float depth with cn
// channels (x's columns then hold cn values per element).
void from_dense(const Dense& x, Mat& m, int depth, int cn = 1);
// 64F when m is 64F, otherwise 32F.
int float_depth_of(const Mat& m);
// The sign rule of the library's eigen and singular vectors: the entry of largest magnitude
// (the first on a tie) of each row is made positive; factor (when given) gets the same signs
// on its columns.
void fix_row_signs(Dense& rows, Dense* factor = nullptr);
// Sizes Eigen's own parallel products to the library's pool (at least one thread).  Eigen splits
// a product into the same blocks whatever the thread count, so results do not depend on it.
void use_pool_threads();
// One thread for Eigen: the iterative decompositions run many small products, for which starting
// a parallel region costs more than it saves.
void use_one_thread();

}  // namespace detail
}  // namespace ovix
