// Small dense linear algebra: everything is worked in double and rounded to the caller's element
// type once at the end, except the raw LU and Cholesky solvers, which work in place in the
// caller's type as their interface promises.
//
// The matrices are those of fixed-size values (a handful of rows and columns), so plain O(n^3)
// loops and a cyclic Jacobi eigen-solver are the right tools: no blocking, no heap beyond a few
// small vectors, and results that do not depend on any threading.

#include "ovix/core/linalg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ovix/core/base.h"
#include "ovix/core/exceptions.h"

namespace ovix {
namespace {

constexpr const char* kFile = "ovix/core/linalg.cpp";

// Row-major dense matrix of doubles.
struct Dense {
  int rows = 0, cols = 0;
  std::vector<double> a;
  Dense(int r, int c) : rows(r), cols(c), a(static_cast<std::size_t>(r) * c, 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<std::size_t>(i) * cols + j]; }
  double operator()(int i, int j) const { return a[static_cast<std::size_t>(i) * cols + j]; }
};

template <class T>
Dense load(const T* p, int rows, int cols) {
  Dense d(rows, cols);
  for (std::size_t k = 0; k < d.a.size(); ++k) d.a[k] = static_cast<double>(p[k]);
  return d;
}

template <class T>
void store(const Dense& d, T* p) {
  for (std::size_t k = 0; k < d.a.size(); ++k) p[k] = static_cast<T>(d.a[k]);
}

template <class T>
void store_zeros(T* p, std::size_t count) {
  std::fill(p, p + count, T(0));
}

Dense transpose(const Dense& x) {
  Dense t(x.cols, x.rows);
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.cols; ++j) t(j, i) = x(i, j);
  return t;
}

Dense multiply(const Dense& x, const Dense& y) {
  Dense p(x.rows, y.cols);
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < y.cols; ++j) {
      double s = 0.0;
      for (int k = 0; k < x.cols; ++k) s += x(i, k) * y(k, j);
      p(i, j) = s;
    }
  return p;
}

bool all_finite(const Dense& x) {
  return std::all_of(x.a.begin(), x.a.end(), [](double v) { return std::isfinite(v); });
}

double max_abs(const Dense& x) {
  double m = 0.0;
  for (double v : x.a) m = std::max(m, std::fabs(v));
  return m;
}

// In-place Gaussian elimination with partial pivoting on strided storage; `tolerance` is the pivot
// magnitude at or below which the matrix counts as singular (NaN pivots count as singular too).
template <class T>
int lu_solve(T* A, std::size_t astep, int m, T* B, std::size_t bstep, int n, double tolerance) {
  auto a = [&](int i, int j) -> T& { return *reinterpret_cast<T*>(reinterpret_cast<char*>(A) + i * astep + j * sizeof(T)); };
  auto b = [&](int i, int j) -> T& { return *reinterpret_cast<T*>(reinterpret_cast<char*>(B) + i * bstep + j * sizeof(T)); };
  int sign = 1;
  for (int k = 0; k < m; ++k) {
    int pivot = k;
    for (int i = k + 1; i < m; ++i)
      if (std::fabs(a(i, k)) > std::fabs(a(pivot, k))) pivot = i;
    if (!(std::fabs(static_cast<double>(a(pivot, k))) > tolerance)) return 0;
    if (pivot != k) {
      for (int j = 0; j < m; ++j) std::swap(a(k, j), a(pivot, j));
      if (B)
        for (int j = 0; j < n; ++j) std::swap(b(k, j), b(pivot, j));
      sign = -sign;
    }
    const T d = T(1) / a(k, k);
    for (int i = k + 1; i < m; ++i) {
      const T f = a(i, k) * d;
      for (int j = k + 1; j < m; ++j) a(i, j) -= f * a(k, j);
      if (B)
        for (int j = 0; j < n; ++j) b(i, j) -= f * b(k, j);
      a(i, k) = f;
    }
  }
  if (B)
    for (int j = 0; j < n; ++j)
      for (int i = m - 1; i >= 0; --i) {
        T s = b(i, j);
        for (int k = i + 1; k < m; ++k) s -= a(i, k) * b(k, j);
        b(i, j) = s / a(i, i);
      }
  return sign;
}

template <class T>
bool cholesky_solve(T* A, std::size_t astep, int m, T* B, std::size_t bstep, int n) {
  auto a = [&](int i, int j) -> T& { return *reinterpret_cast<T*>(reinterpret_cast<char*>(A) + i * astep + j * sizeof(T)); };
  auto b = [&](int i, int j) -> T& { return *reinterpret_cast<T*>(reinterpret_cast<char*>(B) + i * bstep + j * sizeof(T)); };
  // L overwrites the lower triangle; only the lower triangle of A is read.
  for (int j = 0; j < m; ++j) {
    T d = a(j, j);
    for (int k = 0; k < j; ++k) d -= a(j, k) * a(j, k);
    if (!(d > T(0)) || !std::isfinite(d)) return false;
    const T l = std::sqrt(d);
    a(j, j) = l;
    for (int i = j + 1; i < m; ++i) {
      T s = a(i, j);
      for (int k = 0; k < j; ++k) s -= a(i, k) * a(j, k);
      a(i, j) = s / l;
    }
  }
  if (B)
    for (int c = 0; c < n; ++c) {
      for (int i = 0; i < m; ++i) {
        T s = b(i, c);
        for (int k = 0; k < i; ++k) s -= a(i, k) * b(k, c);
        b(i, c) = s / a(i, i);
      }
      for (int i = m - 1; i >= 0; --i) {
        T s = b(i, c);
        for (int k = i + 1; k < m; ++k) s -= a(k, i) * b(k, c);
        b(i, c) = s / a(i, i);
      }
    }
  return true;
}

// Eigen-decomposition of a symmetric matrix by cyclic Jacobi rotations: eigenvalues in `values`,
// eigenvectors in the columns of the answer.
Dense symmetric_eigen(Dense s, std::vector<double>& values) {
  const int n = s.rows;
  Dense v(n, n);
  for (int i = 0; i < n; ++i) v(i, i) = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) off += s(i, j) * s(i, j);
    if (off == 0.0) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (s(p, q) == 0.0) continue;
        const double theta = (s(q, q) - s(p, p)) / (2.0 * s(p, q));
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
        for (int k = 0; k < n; ++k) {
          const double skp = s(k, p), skq = s(k, q);
          s(k, p) = c * skp - sn * skq;
          s(k, q) = sn * skp + c * skq;
        }
        for (int k = 0; k < n; ++k) {
          const double spk = s(p, k), sqk = s(q, k);
          s(p, k) = c * spk - sn * sqk;
          s(q, k) = sn * spk + c * sqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = v(k, p), vkq = v(k, q);
          v(k, p) = c * vkp - sn * vkq;
          v(k, q) = sn * vkp + c * vkq;
        }
      }
  }
  values.resize(n);
  for (int i = 0; i < n; ++i) values[i] = s(i, i);
  return v;
}

struct Inverse {
  double answer = 0.0;  // 0.0: failure
  Dense x;
};

// Square inverse through the raw LU or Cholesky solver.
Inverse square_inverse(const Dense& a, bool cholesky, double eps) {
  const int n = a.rows;
  Dense work = a, x(n, n);
  for (int i = 0; i < n; ++i) x(i, i) = 1.0;
  const std::size_t step = n * sizeof(double);
  const bool ok = cholesky ? cholesky_solve(work.a.data(), step, n, x.a.data(), step, n)
                           : lu_solve(work.a.data(), step, n, x.a.data(), step, n, eps * max_abs(a) * n) != 0;
  return {ok ? 1.0 : 0.0, x};
}

// Symmetric inverse through the eigen-decomposition; the answer is |lambda|min / |lambda|max.
Inverse eigen_inverse(const Dense& a, double eps) {
  const int n = a.rows;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (a(i, j) != a(j, i)) return {0.0, Dense(n, n)};
  std::vector<double> lambda;
  const Dense v = symmetric_eigen(a, lambda);
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  for (double l : lambda) {
    lo = std::min(lo, std::fabs(l));
    hi = std::max(hi, std::fabs(l));
  }
  if (!(hi > 0.0) || !(lo > eps * hi * n)) return {0.0, Dense(n, n)};
  Dense x(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += v(i, k) * v(j, k) / lambda[k];
      x(i, j) = s;
    }
  return {lo / hi, x};
}

// Pseudo-inverse through the eigen-decomposition of A^T A (rows >= cols) or of A A^T; the answer
// is sigma_min / sigma_max, 0 for a rank-deficient matrix.
Inverse svd_inverse(const Dense& a, double eps) {
  if (a.rows < a.cols) {
    Inverse t = svd_inverse(transpose(a), eps);
    return {t.answer, transpose(t.x)};
  }
  const int n = a.cols;
  const Dense at = transpose(a);
  std::vector<double> lambda;
  const Dense v = symmetric_eigen(multiply(at, a), lambda);
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  for (double l : lambda) {
    const double sigma = std::sqrt(std::max(l, 0.0));
    lo = std::min(lo, sigma);
    hi = std::max(hi, sigma);
  }
  if (!(hi > 0.0) || !(lo > eps * hi * a.rows)) return {0.0, Dense(n, a.rows)};
  Dense w(n, n);  // V Sigma^-2 V^T
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += v(i, k) * v(j, k) / lambda[k];
      w(i, j) = s;
    }
  return {lo / hi, multiply(w, at)};
}

// Least-squares inverse (R^-1 Q^T) through Householder QR; rows >= cols and full column rank.
Inverse qr_inverse(const Dense& a, double eps) {
  const int m = a.rows, n = a.cols;
  if (m < n) return {0.0, Dense(n, m)};
  Dense r = a, q(m, m);
  for (int i = 0; i < m; ++i) q(i, i) = 1.0;  // accumulates Q^T
  const double tolerance = eps * max_abs(a) * m;
  for (int k = 0; k < n; ++k) {
    double norm = 0.0;
    for (int i = k; i < m; ++i) norm += r(i, k) * r(i, k);
    norm = std::sqrt(norm);
    if (!(norm > tolerance)) return {0.0, Dense(n, m)};
    const double alpha = r(k, k) > 0 ? -norm : norm;
    std::vector<double> v(m, 0.0);
    v[k] = r(k, k) - alpha;
    for (int i = k + 1; i < m; ++i) v[i] = r(i, k);
    double vv = 0.0;
    for (int i = k; i < m; ++i) vv += v[i] * v[i];
    if (vv == 0.0) continue;
    auto reflect = [&](Dense& x) {
      for (int j = 0; j < x.cols; ++j) {
        double s = 0.0;
        for (int i = k; i < m; ++i) s += v[i] * x(i, j);
        s = 2.0 * s / vv;
        for (int i = k; i < m; ++i) x(i, j) -= s * v[i];
      }
    };
    reflect(r);
    reflect(q);
  }
  Dense x(n, m);  // back-substitution of R X = (Q^T)[0:n, :]
  for (int j = 0; j < m; ++j)
    for (int i = n - 1; i >= 0; --i) {
      double s = q(i, j);
      for (int k = i + 1; k < n; ++k) s -= r(i, k) * x(k, j);
      x(i, j) = s / r(i, i);
    }
  return {1.0, x};
}

bool valid_method(int method) {
  const int base = method & ~kDecompNormal;
  return base >= kDecompLU && base <= kDecompQR;
}

Inverse inverse_of(const Dense& a, int method, double eps) {
  const int base = method & ~kDecompNormal;
  if (method & kDecompNormal) {
    // (A^T A)^-1 A^T, with the square method on A^T A.
    const Dense at = transpose(a);
    Inverse n = inverse_of(multiply(at, a), base, eps);
    if (n.answer == 0.0) return {0.0, Dense(a.cols, a.rows)};
    return {n.answer, multiply(n.x, at)};
  }
  const bool square = a.rows == a.cols;
  switch (base) {
    case kDecompLU:
    case kDecompCholeshy:
      if (!square) return {0.0, Dense(a.cols, a.rows)};
      return square_inverse(a, base == kDecompCholeshy, eps);
    case kDecompEIG:
      if (!square) return {0.0, Dense(a.cols, a.rows)};
      return eigen_inverse(a, eps);
    case kDecompSVD:
      return svd_inverse(a, eps);
    default:
      return qr_inverse(a, eps);
  }
}

template <class T>
double invert_impl(const T* src, int rows, int cols, T* dst, int method) {
  const std::size_t count = static_cast<std::size_t>(rows) * cols;
  if (!valid_method(method)) {
    store_zeros(dst, count);
    detail::report_error<exceptions::ArgumentsError>("unknown decomposition method", "ovix::invert", kFile, __LINE__);
    return 0.0;
  }
  const Dense a = load(src, rows, cols);
  Inverse inv = inverse_of(a, method, std::numeric_limits<T>::epsilon());
  // A result that does not fit T (or came out of non-finite input) is no inverse.
  if (inv.answer != 0.0) {
    for (double& v : inv.x.a)
      if (std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) v = std::numeric_limits<double>::infinity();
    if (!all_finite(inv.x) || !std::isfinite(inv.answer)) inv.answer = 0.0;
  }
  if (inv.answer == 0.0) {
    store_zeros(dst, count);
    return 0.0;
  }
  store(inv.x, dst);
  return inv.answer;
}

template <class T>
bool solve_impl(const T* src, int rows, int cols, const T* rhs, int rhs_cols, T* x, int method) {
  const std::size_t count = static_cast<std::size_t>(cols) * rhs_cols;
  if (!valid_method(method)) {
    store_zeros(x, count);
    detail::report_error<exceptions::ArgumentsError>("unknown decomposition method", "ovix::solve", kFile, __LINE__);
    return false;
  }
  const double eps = std::numeric_limits<T>::epsilon();
  Dense a = load(src, rows, cols), b = load(rhs, rows, rhs_cols);
  int base = method & ~kDecompNormal;
  if (method & kDecompNormal) {
    const Dense at = transpose(a);
    a = multiply(at, a);
    b = multiply(at, b);
  }
  Dense result(cols, rhs_cols);
  bool ok;
  if (a.rows == a.cols && (base == kDecompLU || base == kDecompCholeshy)) {
    Dense work = a;
    result = b;
    const std::size_t astep = a.cols * sizeof(double), bstep = rhs_cols * sizeof(double);
    ok = base == kDecompCholeshy
             ? cholesky_solve(work.a.data(), astep, a.rows, result.a.data(), bstep, rhs_cols)
             : lu_solve(work.a.data(), astep, a.rows, result.a.data(), bstep, rhs_cols, eps * max_abs(a) * a.rows) != 0;
  } else {
    const Inverse inv = inverse_of(a, base, eps);
    ok = inv.answer != 0.0;
    if (ok) result = multiply(inv.x, b);
  }
  if (ok) {
    for (double v : result.a)
      if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) ok = false;
  }
  if (!ok) {
    store_zeros(x, count);
    return false;
  }
  store(result, x);
  return true;
}

}  // namespace

// The raw solvers count a pivot as zero only when it is exactly zero (or NaN): their callers hand
// them one system at a time and judge conditioning themselves.
int LU(float* A, std::size_t astep, int m, float* B, std::size_t bstep, int n) { return lu_solve(A, astep, m, B, bstep, n, 0.0); }
int LU(double* A, std::size_t astep, int m, double* B, std::size_t bstep, int n) { return lu_solve(A, astep, m, B, bstep, n, 0.0); }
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
