#pragma once
// Dense matrix algebra on image matrices, covariance and distances, and k-means clustering.
//
// Inputs are two-dimensional single-channel matrices of 32F or 64F elements unless told otherwise
// (gemm also takes two-channel complex ones); results have the inputs' depth.  The work is done
// in double precision on the library's thread pool, and results do not depend on its size.
// Eigenvalues are sorted from the largest to the smallest, eigenvectors are matrix rows in the
// same order, each with its entry of largest magnitude positive.  Bad arguments raise
// ArgumentsError.

#include "ovix/core/mat.h"

namespace ovix {

// dst = alpha * op(src1) * op(src2) + beta * op(src3); op transposes by kGemm1T / 2T / 3T.  An
// empty src3 (or beta 0) adds nothing.
void gemm(InputArray src1, InputArray src2, double alpha, InputArray src3, double beta, OutputArray dst,
          int flags = kGemmDefault);
// dst = scale * (src - delta)^T (src - delta) when aTa, else scale * (src - delta)(src - delta)^T.
// delta is empty, of src's size, or one row (aTa false: one column) repeated; dtype < 0 means
// src's depth (at least 32F).
void mul_transposed(const Mat& src, Mat& dst, bool aTa, const Mat& delta = Mat(), double scale = 1, int dtype = -1);
void complete_symm(Mat& m, bool lower_to_upper = false);
// s[0] on the diagonal, zero elsewhere (per channel, any depth; m keeps its size and type).
void set_identity(Mat& mtx, const Scalar& s = Scalar(1, 0, 0, 0));
double determinant(const Mat& mtx);
// Sum of the diagonal, per channel.
Scalar trace(const Mat& m);
// Inverse or pseudo-inverse (see linalg.h for the methods and the answer).
double invert(const Mat& src, Mat& dst, int flags = kDecompLU);
bool solve(const Mat& src1, const Mat& src2, Mat& dst, int flags = kDecompLU);
// Real roots of a cubic (4 coefficients, highest power first, or 3 for a monic one) into a
// 1 x n row; answers their count, -1 when every x is a root.
int solve_cubic(InputArray coeffs, OutputArray roots);
// All n roots of coeffs[n] x^n + ... + coeffs[0] as a n x 1 two-channel (real, imaginary) matrix;
// answers the largest remaining change of a root at the last iteration.
double solve_poly(InputArray coeffs, OutputArray roots, int max_iters = 300);
// Symmetric matrices (the lower triangle is read): false when the iteration fails.
bool eigen(const Mat& src, Mat& eigenvalues, OutputArray eigenvectors);
bool eigen(const Mat& src, Mat& eigenvalues);
// Real eigenvalues only: ArgumentsError when the spectrum is complex.
void eigen_non_symmetric(const Mat& src, Mat& eigenvalues, OutputArray eigenvectors);
void calc_covar_matrix(const Mat& samples, Mat& covar, Mat& mean, int flags, int ctype = OV_64F);
double mahalanobis(InputArray v1, InputArray v2, InputArray icovar);

// Sums over n elements, strictly in order, in single precision (bytes: as ints).
float norm_l2_sqr(const float* a, const float* b, int n);
float norm_l1(const float* a, const float* b, int n);
int norm_l1(const unsigned char* a, const unsigned char* b, int n);

// Lloyd's algorithm over the rows of data (any depth; a row of cols * channels coordinates).
// best_labels is an N x 1 32S column (read as the first labelling with kKmeansUseInitialLabels);
// centers, when given, receives the K x dims 32F centres.  First centres: kKmeansRandomCenters
// draws K distinct samples, kKmeansPPCenters runs k-means++ (each next centre a sample drawn with
// probability proportional to its squared distance to the centres so far); with
// kKmeansUseInitialLabels the first attempt starts from the labels' means.  An empty cluster takes
// the sample farthest from its centre.  Iteration stops after max_count iterations (kCount; 100
// otherwise) or once no centre moves by more than epsilon (kEps; FLT_EPSILON otherwise).  The
// generator is the_rng(): seed it for a reproducible result.  Answers the compactness, the sum of the squared distances of the
// samples to their centres, of the best of `attempts` runs.
double kmeans(InputArray data, int K, InputOutputArray best_labels, TermCriteria criteria, int attempts, int flags,
              OutputArray centers);
double kmeans(InputArray data, int K, InputOutputArray best_labels, TermCriteria criteria, int attempts, int flags);

}  // namespace ovix
