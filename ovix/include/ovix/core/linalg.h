#pragma once
// Dense linear algebra on small matrices held in caller storage (fixed-size values, at most a
// few rows and columns): inversion, solving, and the raw LU and Cholesky solvers.
//
// Matrices are row-major arrays; `rows` x `cols` for a source, `cols` x `rows` for an inverse.
// Method codes are those of DecompTypes: kDecompLU and kDecompCholeshy need a square matrix
// (Cholesky a symmetric positive definite one), kDecompSVD and kDecompQR also take a matrix with
// more rows than columns and give the least-squares answer, kDecompEIG needs a square symmetric
// matrix, and kDecompNormal may be added to any of them to work on the normal equations
// (A^T A) x = A^T b.  Failure is always told by the answer (0.0 or false) with a zero result,
// never by a NaN: a caller that tests the answer can trust every result it accepts.  A method code
// outside that set is an argument error (ArgumentsError when exceptions are on, otherwise the
// failure answer).

#include <cstddef>

namespace ovix {

// Solves A X = B in place by Gaussian elimination with partial pivoting: A is m x m with row step
// `astep` bytes (overwritten), B is m x n with row step `bstep` bytes (overwritten by X).  Answers
// the sign of the row permutation (+1 or -1), or 0 when A is singular (B then holds partial work).
int LU(float* A, std::size_t astep, int m, float* B, std::size_t bstep, int n);
int LU(double* A, std::size_t astep, int m, double* B, std::size_t bstep, int n);

// Solves A X = B in place through A = L L^T: false when A is not positive definite.
bool Cholesky(float* A, std::size_t astep, int m, float* B, std::size_t bstep, int n);
bool Cholesky(double* A, std::size_t astep, int m, double* B, std::size_t bstep, int n);

// Writes the inverse (or least-squares pseudo-inverse) of the rows x cols matrix `src` into the
// cols x rows matrix `dst`.  Answers 0.0 on failure, with `dst` all zeros; otherwise a positive
// value: 1.0 for LU, Cholesky and QR, and the ratio of the smallest to the largest singular value
// (eigenvalue magnitude for kDecompEIG) for the SVD and EIG methods.
double invert(const float* src, int rows, int cols, float* dst, int method);
double invert(const double* src, int rows, int cols, double* dst, int method);

// Solves src * x = rhs for the cols x rhs_cols matrix x, src being rows x cols and rhs rows x
// rhs_cols.  False on failure, with x all zeros.
bool solve(const float* src, int rows, int cols, const float* rhs, int rhs_cols, float* x, int method);
bool solve(const double* src, int rows, int cols, const double* rhs, int rhs_cols, double* x, int method);

}  // namespace ovix
