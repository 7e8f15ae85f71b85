// Small dense linear algebra on Eigen: everything is worked in double and rounded to the caller's
// element type once at the end, except the raw LU and Cholesky solvers, which work in the caller's
// type as their interface promises.
//
// The matrices are those of fixed-size values (a handful of rows and columns): Eigen's unblocked
// paths are the right tools, and no decomposition here runs threads, so results never depend on
// the thread count.  The singular value decomposition works on A itself (JacobiSVD, accurate to
// the element precision relative to the largest singular value) rather than on A^T A, whose
// condition number is the square of A's.

#include "ovix/core/linalg.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/LU>
#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/detail/decompositions.h"
#include "ovix/core/base.h"
#include "ovix/core/exceptions.h"

namespace ovix {
namespace {

constexpr const char* kFile = "ovix/core/linalg.cpp";

template <class T>
using RowMatrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using Dense = RowMatrix<double>;

// Caller storage with a row step in bytes (always a whole number of elements for T arrays).
template <class T>
using Strided = Eigen::Map<RowMatrix<T>, Eigen::Unaligned, Eigen::OuterStride<>>;

template <class T>
Strided<T> strided(T* p, std::size_t step, int rows, int cols) {
  return Strided<T>(p, rows, cols, Eigen::OuterStride<>(static_cast<Eigen::Index>(step / sizeof(T))));
}

template <class T>
Dense load(const T* p, int rows, int cols) {
  return Eigen::Map<const RowMatrix<T>>(p, rows, cols).template cast<double>();
}

// Solves in place through partial-pivoting LU; a pivot counts as zero only when it is exactly zero
// or NaN: the raw solvers' callers hand them one system at a time and judge conditioning
// themselves.  Answers the permutation's sign, or 0 with A and B unchanged.
template <class T>
int lu_solve(T* A, std::size_t astep, int m, T* B, std::size_t bstep, int n) {
  auto a = strided(A, astep, m, m);
  const Eigen::PartialPivLU<RowMatrix<T>> lu(a);
  const auto diagonal = lu.matrixLU().diagonal();
  for (Eigen::Index k = 0; k < m; ++k)
    if (!(std::fabs(diagonal[k]) > T(0))) return 0;
  if (B) {
    auto b = strided(B, bstep, m, n);
    b = lu.solve(RowMatrix<T>(b));
  }
  a = lu.matrixLU();
  return static_cast<int>(lu.permutationP().determinant());
}

// Solves in place through A = L L^T, reading only the lower triangle of A, which L then overwrites.
template <class T>
bool cholesky_solve(T* A, std::size_t astep, int m, T* B, std::size_t bstep, int n) {
  auto a = strided(A, astep, m, m);
  const Eigen::LLT<RowMatrix<T>, Eigen::Lower> llt(a);
  if (llt.info() != Eigen::Success) return false;
  // LLT lets NaN pivots through (its test is d <= 0).
  const auto diagonal = llt.matrixLLT().diagonal();
  for (Eigen::Index k = 0; k < m; ++k)
    if (!(diagonal[k] > T(0)) || !std::isfinite(diagonal[k])) return false;
  if (B) {
    auto b = strided(B, bstep, m, n);
    b = llt.solve(RowMatrix<T>(b));
  }
  a.template triangularView<Eigen::Lower>() = llt.matrixLLT().template triangularView<Eigen::Lower>();
  return true;
}

struct Inverse {
  double answer = 0.0;  // 0.0: failure
  Dense x;
};

Inverse failure(int rows, int cols) { return {0.0, Dense::Zero(rows, cols)}; }

// Rank decisions count a pivot or singular value as zero at or below eps * size times the largest.
Inverse lu_inverse(const Dense& a, double eps) {
  Eigen::FullPivLU<Dense> lu(a);
  lu.setThreshold(eps * a.rows());
  if (!lu.isInvertible()) return failure(a.rows(), a.rows());
  return {1.0, lu.inverse()};
}

Inverse cholesky_inverse(const Dense& a) {
  const Eigen::LLT<Dense, Eigen::Lower> llt(a);
  if (llt.info() != Eigen::Success) return failure(a.rows(), a.rows());
  return {1.0, llt.solve(Dense::Identity(a.rows(), a.rows()))};
}

// Symmetric inverse through the eigen-decomposition; the answer is |lambda|min / |lambda|max.
Inverse eigen_inverse(const Dense& a, double eps) {
  const Eigen::Index n = a.rows();
  if (a != a.transpose()) return failure(n, n);
  const Eigen::SelfAdjointEigenSolver<Dense> es(a);
  if (es.info() != Eigen::Success) return failure(n, n);
  const Eigen::VectorXd magnitude = es.eigenvalues().cwiseAbs();
  const double lo = magnitude.minCoeff(), hi = magnitude.maxCoeff();
  if (!(hi > 0.0) || !(lo > eps * hi * n)) return failure(n, n);
  const Dense& v = es.eigenvectors();
  return {lo / hi, v * es.eigenvalues().cwiseInverse().asDiagonal() * v.transpose()};
}

// Pseudo-inverse V Sigma^-1 U^T of any shape; the answer is sigma_min / sigma_max, 0 for a
// rank-deficient matrix.
Inverse svd_inverse(const Dense& a, double eps) {
  const Eigen::JacobiSVD<Dense> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::VectorXd& sigma = svd.singularValues();
  const double hi = sigma.maxCoeff(), lo = sigma.minCoeff();
  if (!(hi > 0.0) || !(lo > eps * hi * std::max(a.rows(), a.cols()))) return failure(a.cols(), a.rows());
  return {lo / hi, svd.matrixV() * sigma.cwiseInverse().asDiagonal() * svd.matrixU().transpose()};
}

// Least-squares inverse through column-pivoting Householder QR; rows >= cols and full column rank.
Inverse qr_inverse(const Dense& a, double eps) {
  const Eigen::Index m = a.rows(), n = a.cols();
  if (m < n) return failure(n, m);
  Eigen::ColPivHouseholderQR<Dense> qr(a);
  qr.setThreshold(eps * m);
  if (!qr.isInjective()) return failure(n, m);
  return {1.0, qr.solve(Dense::Identity(m, m))};
}

bool valid_method(int method) {
  const int base = method & ~kDecompNormal;
  return base >= kDecompLU && base <= kDecompQR;
}

Inverse inverse_of(const Dense& a, int method, double eps) {
  const int base = method & ~kDecompNormal;
  if (method & kDecompNormal) {
    // (A^T A)^-1 A^T, with the square method on A^T A.
    const Inverse n = inverse_of(a.transpose() * a, base, eps);
    if (n.answer == 0.0) return failure(a.cols(), a.rows());
    return {n.answer, n.x * a.transpose()};
  }
  const bool square = a.rows() == a.cols();
  switch (base) {
    case kDecompLU:
      return square ? lu_inverse(a, eps) : failure(a.cols(), a.rows());
    case kDecompCholeshy:
      return square ? cholesky_inverse(a) : failure(a.cols(), a.rows());
    case kDecompEIG:
      return square ? eigen_inverse(a, eps) : failure(a.cols(), a.rows());
    case kDecompSVD:
      return svd_inverse(a, eps);
    default:
      return qr_inverse(a, eps);
  }
}

// A result that does not fit T (or came out of non-finite input) is no result.
template <class T>
bool fits(const Dense& x) {
  const double limit = static_cast<double>(std::numeric_limits<T>::max());
  return (x.array().abs() <= limit).all();  // false for NaN as well
}

template <class T>
void store(const Dense& x, T* p) {
  Eigen::Map<RowMatrix<T>>(p, x.rows(), x.cols()) = x.cast<T>();
}

template <class T>
double invert_impl(const T* src, int rows, int cols, T* dst, int method) {
  const std::size_t count = static_cast<std::size_t>(rows) * cols;
  std::fill(dst, dst + count, T(0));
  if (!valid_method(method)) {
    detail::report_error<exceptions::ArgumentsError>("unknown decomposition method", "ovix::invert", kFile, __LINE__);
    return 0.0;
  }
  const Dense a = load(src, rows, cols);
  if (!a.allFinite()) return 0.0;
  const Inverse inv = inverse_of(a, method, std::numeric_limits<T>::epsilon());
  if (inv.answer == 0.0 || !std::isfinite(inv.answer) || !fits<T>(inv.x)) return 0.0;
  store(inv.x, dst);
  return inv.answer;
}

template <class T>
bool solve_impl(const T* src, int rows, int cols, const T* rhs, int rhs_cols, T* x, int method) {
  const std::size_t count = static_cast<std::size_t>(cols) * rhs_cols;
  std::fill(x, x + count, T(0));
  if (!valid_method(method)) {
    detail::report_error<exceptions::ArgumentsError>("unknown decomposition method", "ovix::solve", kFile, __LINE__);
    return false;
  }
  Dense a = load(src, rows, cols), b = load(rhs, rows, rhs_cols);
  if (!a.allFinite() || !b.allFinite()) return false;
  const int base = method & ~kDecompNormal;
  if (method & kDecompNormal) {
    b = a.transpose() * b;
    a = a.transpose() * a;
  }
  Dense result;
  if (a.rows() == a.cols() && base == kDecompLU) {
    // Solving needs no inverse; the rank decision is the one inverse_of makes for LU.
    const Eigen::PartialPivLU<Dense> lu(a);
    const double tolerance = std::numeric_limits<T>::epsilon() * a.cwiseAbs().maxCoeff() * a.rows();
    if (!(lu.matrixLU().diagonal().array().abs() > tolerance).all()) return false;
    result = lu.solve(b);
  } else if (a.rows() == a.cols() && base == kDecompCholeshy) {
    const Eigen::LLT<Dense, Eigen::Lower> llt(a);
    if (llt.info() != Eigen::Success) return false;
    result = llt.solve(b);
  } else {
    const Inverse inv = inverse_of(a, base, std::numeric_limits<T>::epsilon());
    if (inv.answer == 0.0) return false;
    result = inv.x * b;
  }
  if (!fits<T>(result)) return false;
  store(result, x);
  return true;
}

}  // namespace

int LU(float* A, std::size_t astep, int m, float* B, std::size_t bstep, int n) { return lu_solve(A, astep, m, B, bstep, n); }
int LU(double* A, std::size_t astep, int m, double* B, std::size_t bstep, int n) { return lu_solve(A, astep, m, B, bstep, n); }
bool Cholesky(float* A, std::size_t astep, int m, float* B, std::size_t bstep, int n) { return cholesky_solve(A, astep, m, B, bstep, n); }
bool Cholesky(double* A, std::size_t astep, int m, double* B, std::size_t bstep, int n) { return cholesky_solve(A, astep, m, B, bstep, n); }

double invert(const float* src, int rows, int cols, float* dst, int method) { return invert_impl(src, rows, cols, dst, method); }
double invert(const double* src, int rows, int cols, double* dst, int method) { return invert_impl(src, rows, cols, dst, method); }

bool solve(const float* src, int rows, int cols, const float* rhs, int rhs_cols, float* x, int method) {
  return solve_impl(src, rows, cols, rhs, rhs_cols, x, method);
}
bool solve(const double* src, int rows, int cols, const double* rhs, int rhs_cols, double* x, int method) {
  return solve_impl(src, rows, cols, rhs, rhs_cols, x, method);
}

}  // namespace ovix
