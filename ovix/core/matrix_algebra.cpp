// Matrix algebra on image matrices: products, identities, determinant, trace, inversion and
// solving, polynomial roots, eigen-decompositions, covariance and distances.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "detail/decompositions.h"
#include "detail/dense.h"
#include "detail/depth.h"
#include "detail/errors.h"
#include "ovix/core/algebra.h"
#include "ovix/core/interrupt.h"
#include "ovix/core/linalg.h"

namespace ovix {
namespace {

using detail::Dense;
using Complex = Eigen::Matrix<std::complex<double>, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

bool is_float_type(const Mat& m, int max_channels) {
  return (m.depth() == OV_32F || m.depth() == OV_64F) && m.channels() <= max_channels && m.dims <= 2;
}

void require_float(const Mat& m, const char* func, const char* what) {
  if (m.empty() || !is_float_type(m, 1))
    detail::throw_arguments_error(std::string(what) + " must be a non-empty single-channel 32F or 64F matrix", func);
}

// to_dense yields the two channels side by side, real part then imaginary part, so a 2 x 3 complex
// matrix arrives as 2 x 6 doubles.
Complex to_complex(const Mat& m, const char* func) {
  const Dense x = detail::to_dense(m, func);
  Complex c(x.rows(), x.cols() / 2);
  for (Eigen::Index r = 0; r < c.rows(); ++r)
    for (Eigen::Index k = 0; k < c.cols(); ++k) c(r, k) = {x(r, 2 * k), x(r, 2 * k + 1)};
  return c;
}

void from_complex(const Complex& c, Mat& m, int depth) {
  // The inverse layout of to_complex, with both parts written as neighbouring columns and stored
  // as two channels.
  Dense x(c.rows(), c.cols() * 2);
  for (Eigen::Index r = 0; r < c.rows(); ++r)
    for (Eigen::Index k = 0; k < c.cols(); ++k) {
      x(r, 2 * k) = c(r, k).real();
      x(r, 2 * k + 1) = c(r, k).imag();
    }
  detail::from_dense(x, m, depth, 2);
}

template <class M>
M op(const M& x, bool transposed) {
  // Builds a new matrix in the transposed case, so the result does not refer back to x.
  return transposed ? M(x.transpose()) : x;
}

// Computes d = alpha * op(a) * op(b) + beta * op(c) for real and complex matrices alike; a null c
// leaves out the last term. noalias makes Eigen write the product straight into d, so d must not
// be a or b.
template <class M>
void gemm_with(const M& a, const M& b, double alpha, const M* c, double beta, M& d, int flags, const char* func) {
  // m x n is the size of the product and k the shared inner dimension, taken after transposition:
  // a 2 x 3 src1 with kGemm1T has m = 3 and k = 2.
  const Eigen::Index m = flags & kGemm1T ? a.cols() : a.rows(), k = flags & kGemm1T ? a.rows() : a.cols();
  const Eigen::Index k2 = flags & kGemm2T ? b.cols() : b.rows(), n = flags & kGemm2T ? b.rows() : b.cols();
  if (k != k2) detail::throw_arguments_error("the inner dimensions of src1 and src2 differ", func);
  detail::use_pool_threads();
  d.resize(m, n);
  if (flags & kGemm1T) {
    if (flags & kGemm2T)
      d.noalias() = a.transpose() * b.transpose();
    else
      d.noalias() = a.transpose() * b;
  } else if (flags & kGemm2T) {
    d.noalias() = a * b.transpose();
  } else {
    d.noalias() = a * b;
  }
  // Scaling comes before the addition, so alpha does not affect the src3 term.
  if (alpha != 1.0) d *= alpha;
  if (c) {
    const M cc = op(*c, (flags & kGemm3T) != 0);
    if (cc.rows() != m || cc.cols() != n) detail::throw_arguments_error("src3 does not have the size of the product", func);
    d += beta * cc;
  }
}

double determinant_of(const Dense& a) {
  // A matrix without rows has determinant 1, the empty product.
  if (a.rows() <= 3) return a.rows() == 0 ? 1.0 : a.determinant();
  return Eigen::PartialPivLU<Dense>(a).determinant();
}

template <class T>
std::vector<T> packed(const Mat& m) {
  std::vector<T> v(m.total());
  // Copied row by row because the source rows may be padded. T has to match the depth, and the
  // matrix must have a single channel.
  for (int r = 0; r < m.rows; ++r) std::memcpy(&v[static_cast<size_t>(r) * m.cols], m.ptr(r), sizeof(T) * m.cols);
  return v;
}

// Values of a vector argument, whatever its shape.
Eigen::VectorXd values_of(const Mat& m, const char* func) {
  const Dense x = detail::to_dense(m, func);
  // The map only views x's buffer; returning a VectorXd copies the values before x is destroyed.
  return Eigen::Map<const Eigen::VectorXd>(x.data(), x.size());
}

// Reorders the values from largest to smallest and moves each vector row along with its value.
// Values 1, 5, 3 give the order 1, 2, 0. Equal values keep their relative order, and rows of zero
// columns work too, which symmetric_eigen uses when no vectors are wanted.
void sort_decomposition(Eigen::VectorXd& values, Dense& vectors_as_rows) {
  std::vector<Eigen::Index> order(static_cast<size_t>(values.size()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Eigen::Index>(i);
  std::stable_sort(order.begin(), order.end(), [&](Eigen::Index a, Eigen::Index b) { return values[a] > values[b]; });
  // Built in separate storage, since writing in place would overwrite rows still to be read.
  Eigen::VectorXd v(values.size());
  Dense r(vectors_as_rows.rows(), vectors_as_rows.cols());
  for (size_t i = 0; i < order.size(); ++i) {
    v[static_cast<Eigen::Index>(i)] = values[order[i]];
    r.row(static_cast<Eigen::Index>(i)) = vectors_as_rows.row(order[i]);
  }
  values = v;
  vectors_as_rows = r;
  detail::fix_row_signs(vectors_as_rows);
}

}  // namespace

namespace {

void gemm_mats(const Mat& src1, const Mat& src2, double alpha, const Mat& src3, double beta, Mat& dst, int flags) {
  const char* func = "ovix::gemm";
  if (src1.empty() || src2.empty() || !is_float_type(src1, 2) || src2.type() != src1.type())
    detail::throw_arguments_error("src1 and src2 must be non-empty matrices of one type: 32F or 64F, one or two channels", func);
  // With beta 0 or an empty src3 the term is dropped, and then the type of src3 is not checked
  // either.
  const bool add = !src3.empty() && beta != 0.0;
  if (add && src3.type() != src1.type()) detail::throw_arguments_error("src3 must have the type of src1", func);
  const int depth = src1.depth();
  // Two channels are treated as complex numbers. Both branches calculate in double and convert to
  // the depth of src1 at the end.
  if (src1.channels() == 1) {
    const Dense a = detail::to_dense(src1, func), b = detail::to_dense(src2, func);
    const Dense c = add ? detail::to_dense(src3, func) : Dense();
    Dense d;
    gemm_with(a, b, alpha, add ? &c : nullptr, beta, d, flags, func);
    detail::from_dense(d, dst, depth);
  } else {
    const Complex a = to_complex(src1, func), b = to_complex(src2, func);
    const Complex c = add ? to_complex(src3, func) : Complex();
    Complex d;
    gemm_with(a, b, alpha, add ? &c : nullptr, beta, d, flags, func);
    from_complex(d, dst, depth);
  }
}

}  // namespace

void gemm(InputArray src1, InputArray src2, double alpha, InputArray src3, double beta, OutputArray dst, int flags) {
  // Computed into a matrix of its own: the output may name one of the inputs.
  Mat result;
  gemm_mats(src1.get_mat(), src2.get_mat(), alpha, src3.get_mat(), beta, result, flags);
  dst.assign(result);
}

// Multiplies src, less an optional delta, by its own transpose. For a 5 x 3 src, aTa gives the 3 x
// 3 product and otherwise the result is 5 x 5.
void mul_transposed(const Mat& src, Mat& dst, bool aTa, const Mat& delta, double scale, int dtype) {
  const char* func = "ovix::mul_transposed";
  if (src.empty() || src.channels() != 1 || src.dims > 2) detail::throw_arguments_error("src must be a non-empty single-channel matrix", func);
  // A negative dtype leaves the choice of output depth to the source.
  if (dtype < 0) dtype = detail::float_depth_of(src);
  if (dtype != OV_32F && dtype != OV_64F) detail::throw_arguments_error("dtype must be OV_32F or OV_64F", func);
  Dense x = detail::to_dense(src, func);
  if (!delta.empty()) {
    const Dense d = detail::to_dense(delta, func);
    // A full-size delta is subtracted element by element, a single row from each row, a single
    // column from each column.
    if (d.rows() == x.rows() && d.cols() == x.cols())
      x -= d;
    else if (d.rows() == 1 && d.cols() == x.cols())
      x.rowwise() -= Eigen::RowVectorXd(d.row(0));
    else if (d.cols() == 1 && d.rows() == x.rows())
      x.colwise() -= Eigen::VectorXd(d.col(0));
    else
      detail::throw_arguments_error("delta must have src's size, or be one row or one column of it", func);
  }
  detail::use_pool_threads();
  Dense r;
  if (aTa)
    r.noalias() = x.transpose() * x;
  else
    r.noalias() = x * x.transpose();
  r *= scale;
  detail::from_dense(r, dst, dtype);
}

// Mirrors one triangle onto the other in place. Only pairs with j > i are visited, so the diagonal
// is untouched, and elements are copied as bytes, so the type does not matter.
void complete_symm(Mat& m, bool lower_to_upper) {
  if (m.empty()) return;
  if (m.dims > 2 || m.rows != m.cols) detail::throw_arguments_error("the matrix must be square", "ovix::complete_symm");
  const size_t esz = m.elem_size();
  for (int i = 0; i < m.rows; ++i)
    for (int j = i + 1; j < m.cols; ++j) {
      if (lower_to_upper)
        std::memcpy(m.ptr(i) + j * esz, m.ptr(j) + i * esz, esz);
      else
        std::memcpy(m.ptr(j) + i * esz, m.ptr(i) + j * esz, esz);
    }
}

void set_identity(Mat& mtx, const Scalar& s) {
  const char* func = "ovix::set_identity";
  // A Scalar holds four values, one per channel, which sets the limit.
  if (mtx.dims > 2 || mtx.channels() > 4) detail::throw_arguments_error("the matrix must be two-dimensional with at most 4 channels", func);
  const int cn = mtx.channels();
  detail::visit_depth(mtx.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T zero = detail::saturate_cast<T>(0.0);
    for (int r = 0; r < mtx.rows; ++r) {
      T* p = reinterpret_cast<T*>(mtx.ptr(r));
      // Off-diagonal elements are overwritten with zero. The matrix need not be square; the
      // diagonal ends at the shorter side.
      for (int c = 0; c < mtx.cols; ++c)
        for (int k = 0; k < cn; ++k) p[c * cn + k] = r == c ? detail::saturate_cast<T>(s[k]) : zero;
    }
  });
}

double determinant(const Mat& mtx) {
  const char* func = "ovix::determinant";
  require_float(mtx, func, "the matrix");
  if (mtx.rows != mtx.cols) detail::throw_arguments_error("the matrix must be square", func);
  detail::use_one_thread();
  return determinant_of(detail::to_dense(mtx, func));
}

Scalar trace(const Mat& m) {
  if (m.channels() > 4 || m.dims > 2) detail::throw_arguments_error("the matrix must be two-dimensional with at most 4 channels", "ovix::trace");
  Scalar s(0, 0, 0, 0);
  // A non-square matrix is summed along the diagonal up to its shorter side. Channels are summed
  // separately, and absent ones stay 0.
  const int cn = m.channels(), n = std::min(m.rows, m.cols);
  detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int i = 0; i < n; ++i) {
      // Element i of row i starts i * cn scalars into the row.
      const T* p = reinterpret_cast<const T*>(m.ptr(i)) + i * cn;
      for (int k = 0; k < cn; ++k) s[k] += detail::to_double(p[k]);
    }
  });
  return s;
}

// Passes a packed copy of src to the array version of invert and returns that version's answer
// unchanged. As src is copied before dst is written, both may be the same matrix. dst has the
// transposed size, cols x rows, which needs the same number of values as src.
double invert(const Mat& src, Mat& dst, int flags) {
  const char* func = "ovix::invert";
  require_float(src, func, "src");
  detail::use_one_thread();
  const int rows = src.rows, cols = src.cols;
  if (src.depth() == OV_64F) {
    const std::vector<double> a = packed<double>(src);
    std::vector<double> x(a.size());
    const double answer = invert(a.data(), rows, cols, x.data(), flags);
    detail::from_dense(Eigen::Map<const Dense>(x.data(), cols, rows), dst, OV_64F);
    return answer;
  }
  const std::vector<float> a = packed<float>(src);
  std::vector<float> x(a.size());
  const double answer = invert(a.data(), rows, cols, x.data(), flags);
  // from_dense works on doubles, so the float result is widened here and stored as 32F again; the
  // inversion itself ran in float.
  detail::from_dense(Eigen::Map<const Eigen::Matrix<float, -1, -1, Eigen::RowMajor>>(x.data(), cols, rows).cast<double>(), dst, OV_32F);
  return answer;
}

// Solves for one column of dst per column of src2, so dst is src1.cols x src2.cols. dst is written
// whatever the outcome, so the returned flag must be checked before using it.
bool solve(const Mat& src1, const Mat& src2, Mat& dst, int flags) {
  const char* func = "ovix::solve";
  require_float(src1, func, "src1");
  require_float(src2, func, "src2");
  if (src1.type() != src2.type()) detail::throw_arguments_error("src1 and src2 must have one type", func);
  if (src2.rows != src1.rows) detail::throw_arguments_error("src2 must have as many rows as src1", func);
  detail::use_one_thread();
  const int rows = src1.rows, cols = src1.cols, rhs_cols = src2.cols;
  if (src1.depth() == OV_64F) {
    const std::vector<double> a = packed<double>(src1), b = packed<double>(src2);
    std::vector<double> x(static_cast<size_t>(cols) * rhs_cols);
    const bool ok = solve(a.data(), rows, cols, b.data(), rhs_cols, x.data(), flags);
    detail::from_dense(Eigen::Map<const Dense>(x.data(), cols, rhs_cols), dst, OV_64F);
    return ok;
  }
  const std::vector<float> a = packed<float>(src1), b = packed<float>(src2);
  std::vector<float> x(static_cast<size_t>(cols) * rhs_cols);
  const bool ok = solve(a.data(), rows, cols, b.data(), rhs_cols, x.data(), flags);
  detail::from_dense(Eigen::Map<const Eigen::Matrix<float, -1, -1, Eigen::RowMajor>>(x.data(), cols, rhs_cols).cast<double>(), dst, OV_32F);
  return ok;
}

// Finds the real roots of a polynomial given from the highest power down. The return value is the
// number of roots, or -1 when all coefficients are 0 and every number is a root.
int solve_cubic(InputArray coeffs_array, OutputArray roots) {
  const char* func = "ovix::solve_cubic";
  const Mat coeffs = coeffs_array.get_mat();
  require_float(coeffs, func, "coeffs");
  const Eigen::VectorXd c = values_of(coeffs, func);
  if (c.size() != 3 && c.size() != 4) detail::throw_arguments_error("a cubic has 3 or 4 coefficients", func);
  double a0 = 1, a1, a2, a3;
  if (c.size() == 4) {
    a0 = c[0], a1 = c[1], a2 = c[2], a3 = c[3];
  } else {
    // Three coefficients describe a cubic whose leading coefficient is 1.
    a1 = c[0], a2 = c[1], a3 = c[2];
  }
  std::vector<double> x;
  int n;
  // Leading zeros lower the degree, and dividing by a0 or a1 would fail, so the quadratic, linear
  // and constant cases are handled apart.
  if (a0 == 0) {
    if (a1 == 0) {
      if (a2 == 0) {
        n = a3 == 0 ? -1 : 0;
      } else {
        x.push_back(-a3 / a2);
        n = 1;
      }
    } else {
      const double d = a2 * a2 - 4 * a1 * a3;
      if (d >= 0) {
        const double sd = std::sqrt(d);
        // The root of larger magnitude first, the other from the product of the roots: no
        // cancellation.
        const double q = -0.5 * (a2 + (a2 < 0 ? -sd : sd));
        // For x^2 - 3x + 2, d = 1 and q = -0.5 * (-3 - 1) = 2, which gives the roots 2 / 1 = 2 and
        // 2 / 2 = 1. q is 0 when a2 and d both are, and then the double root 0 is r1.
        const double r1 = q / a1, r2 = q != 0 ? a3 / q : r1;
        x.push_back(r1);
        // A double root of a quadratic is reported once; the cubic branch with three real roots
        // repeats it.
        if (d > 0) x.push_back(r2);
        n = static_cast<int>(x.size());
      } else {
        n = 0;
      }
    }
  } else {
    a1 /= a0, a2 /= a0, a3 /= a0;
    const double Q = (a1 * a1 - 3 * a2) / 9, R = (2 * a1 * a1 * a1 - 9 * a1 * a2 + 27 * a3) / 54;
    const double Qcubed = Q * Q * Q, d = Qcubed - R * R;
    // Three real roots, found with cosines. For x^3 - 6x^2 + 11x - 6, Q = 1/3 and R = 0, so theta
    // is a right angle and the roots come out as 1, 3, 2, not sorted.
    if (d >= 0) {
      // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. With Q = 0
      // the root is triple: sq is 0 and the three values are -a1 / 3.
      const double theta = std::acos(Qcubed > 0 ? std::max(-1.0, std::min(1.0, R / std::sqrt(Qcubed))) : 1.0);
      const double sq = -2 * std::sqrt(std::max(Q, 0.0));
      x = {sq * std::cos(theta / 3) - a1 / 3, sq * std::cos((theta + 2 * OVIX_PI) / 3) - a1 / 3,
           sq * std::cos((theta + 4 * OVIX_PI) / 3) - a1 / 3};
      n = 3;
    } else {
      // One real root. The two magnitudes are added and the sign applied afterwards, so nothing
      // cancels. For x^3 - 1, Q = 0 and R = -0.5, so e = cbrt(0.5 + 0.5) = 1 and the root is 1.
      double e = std::cbrt(std::sqrt(-d) + std::fabs(R));
      if (R > 0) e = -e;
      x.push_back(e == 0 ? -a1 / 3 : e + Q / e - a1 / 3);
      n = 1;
    }
  }
  // Covers both the case without real roots and the case where every number is one; the return
  // value tells them apart.
  if (x.empty()) {
    roots.release();
  } else {
    Mat result;
    detail::from_dense(Eigen::Map<const Dense>(x.data(), 1, static_cast<Eigen::Index>(x.size())), result, coeffs.depth());
    roots.assign(result);
  }
  return n;
}

namespace {

// Finds all complex roots at once. Coefficients run from the constant term up, the reverse of
// solve_cubic, so c[n] leads. Returns the largest correction of the last sweep, or 0 if max_iters
// allows none.
double solve_poly_mats(const Mat& coeffs, Mat& roots, int max_iters) {
  const char* func = "ovix::solve_poly";
  require_float(coeffs, func, "coeffs");
  const Eigen::VectorXd c = values_of(coeffs, func);
  const Eigen::Index n = c.size() - 1;
  if (n < 1) detail::throw_arguments_error("a polynomial needs a degree of at least 1", func);
  if (c[n] == 0) detail::throw_arguments_error("the leading coefficient is zero", func);
  // Durand-Kerner iteration on the monic polynomial.
  std::vector<std::complex<double>> z(static_cast<size_t>(n));
  // Powers of a number that is neither real nor of modulus 1 give distinct starting points without
  // symmetry about the real axis; equal ones would make the denominator vanish.
  const std::complex<double> seed(0.4, 0.9);
  z[0] = 1.0;
  for (Eigen::Index i = 1; i < n; ++i) z[static_cast<size_t>(i)] = z[static_cast<size_t>(i) - 1] * seed;
  auto value = [&](std::complex<double> x) {
    std::complex<double> v = 1.0;  // monic
    // Nested multiplication from the top coefficient. For coefficients 6, -5, 1 and x = 4, v goes
    // 1, then 4 - 5 = -1, then -4 + 6 = 2.
    for (Eigen::Index k = n - 1; k >= 0; --k) v = v * x + c[k] / c[n];
    return v;
  };
  // Polishing stops once the steps are at the rounding level of the roots, or once they have not
  // shrunk for a while (multiple roots settle at a noise floor well above it): more sweeps change
  // nothing that matters, whatever max_iters allows.
  constexpr int kStallSweeps = 100;
  double change = 0, smallest = std::numeric_limits<double>::infinity();
  int stalled = 0;
  for (int it = 0; it < max_iters; ++it) {
    detail::poll_interrupt();
    change = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
      std::complex<double> denominator = 1.0;
      // Roots already corrected in this sweep enter with their new values, since z is updated in
      // place.
      for (Eigen::Index j = 0; j < n; ++j)
        if (j != i) denominator *= z[static_cast<size_t>(i)] - z[static_cast<size_t>(j)];
      // Two estimates that coincide would divide by zero; a tiny denominator pushes them apart
      // instead.
      if (denominator == 0.0) denominator = std::numeric_limits<double>::epsilon();
      const std::complex<double> step = value(z[static_cast<size_t>(i)]) / denominator;
      z[static_cast<size_t>(i)] -= step;
      change = std::max(change, std::abs(step));
    }
    double scale = 0;
    for (const std::complex<double>& r : z) scale = std::max(scale, std::abs(r));
    // The tolerance is relative to the largest root, so it suits large and small roots alike.
    if (change <= std::numeric_limits<double>::epsilon() * scale) break;
    if (change < smallest) {
      smallest = change;
      // Any new smallest step restarts the count, so the limit applies to consecutive sweeps
      // without progress.
      stalled = 0;
    } else if (++stalled == kStallSweeps) {
      break;
    }
  }
  Dense x(n, 2);
  for (Eigen::Index i = 0; i < n; ++i) {
    x(i, 0) = z[static_cast<size_t>(i)].real();
    x(i, 1) = z[static_cast<size_t>(i)].imag();
  }
  detail::from_dense(x, roots, coeffs.depth(), 2);
  return change;
}

}  // namespace

double solve_poly(InputArray coeffs, OutputArray roots, int max_iters) {
  Mat result;
  const double change = solve_poly_mats(coeffs.get_mat(), result, max_iters);
  roots.assign(result);
  return change;
}

namespace {

// Writes eigenvalues as a column in descending order and, on request, the eigenvectors as rows in
// the same order. If the solver fails it returns false with both outputs untouched. Eigen's
// self-adjoint solver reads just one triangle, and the symmetry of src is not checked.
bool symmetric_eigen(const Mat& src, Mat& eigenvalues, Mat* eigenvectors) {
  const char* func = "ovix::eigen";
  require_float(src, func, "src");
  if (src.rows != src.cols) detail::throw_arguments_error("src must be square", func);
  const Dense a = detail::to_dense(src, func);
  detail::use_one_thread();
  const Eigen::SelfAdjointEigenSolver<Dense> es(a, eigenvectors ? Eigen::ComputeEigenvectors : Eigen::EigenvaluesOnly);
  if (es.info() != Eigen::Success) return false;
  Eigen::VectorXd values = es.eigenvalues();
  // Eigen returns the vectors as columns, so they are transposed into rows. Without vectors a
  // matrix of zero columns lets the sorting step run unchanged.
  Dense rows = eigenvectors ? Dense(es.eigenvectors().transpose()) : Dense(values.size(), 0);
  sort_decomposition(values, rows);
  detail::from_dense(Dense(values), eigenvalues, src.depth());
  if (eigenvectors) detail::from_dense(rows, *eigenvectors, src.depth());
  return true;
}

}  // namespace

bool eigen(const Mat& src, Mat& eigenvalues, OutputArray eigenvectors) {
  // Without a destination the vectors are not computed at all.
  if (eigenvectors.kind() == _InputArray::kNone) return symmetric_eigen(src, eigenvalues, nullptr);
  Mat vectors;
  if (!symmetric_eigen(src, eigenvalues, &vectors)) return false;
  eigenvectors.assign(vectors);
  return true;
}
bool eigen(const Mat& src, Mat& eigenvalues) { return symmetric_eigen(src, eigenvalues, nullptr); }

// Eigenvalues and row eigenvectors of a general square matrix, for real spectra only. Unlike
// eigen, it reports a failed decomposition by throwing.
void eigen_non_symmetric(const Mat& src, Mat& eigenvalues, OutputArray eigenvectors) {
  const char* func = "ovix::eigen_non_symmetric";
  require_float(src, func, "src");
  if (src.rows != src.cols) detail::throw_arguments_error("src must be square", func);
  const Dense a = detail::to_dense(src, func);
  detail::use_one_thread();
  const Eigen::EigenSolver<Dense> es(a);
  if (es.info() != Eigen::Success) detail::throw_arguments_error("the eigen-decomposition did not converge", func);
  // Rounding can leave tiny imaginary parts on real eigenvalues, so they are tolerated relative to
  // the largest modulus: at 500 the bound is 5e-8. The floor of 1 keeps it from shrinking to
  // nothing for small matrices.
  const double scale = std::max(1.0, es.eigenvalues().cwiseAbs().maxCoeff());
  if ((es.eigenvalues().imag().cwiseAbs().array() > 1e-10 * scale).any())
    detail::throw_arguments_error("the matrix has complex eigenvalues", func);
  Eigen::VectorXd values = es.eigenvalues().real();
  Dense rows = es.eigenvectors().real().transpose();
  for (Eigen::Index r = 0; r < rows.rows(); ++r) {
    // Dropping the imaginary parts can shorten a vector, so each row is scaled to length 1 again;
    // a zero row is left alone.
    const double norm = rows.row(r).norm();
    if (norm > 0) rows.row(r) /= norm;
  }
  sort_decomposition(values, rows);
  Mat vectors;
  detail::from_dense(rows, vectors, src.depth());
  detail::from_dense(Dense(values), eigenvalues, src.depth());
  eigenvectors.assign(vectors);
}

void calc_covar_matrix(const Mat& samples, Mat& covar, Mat& mean, int flags, int ctype) {
  const char* func = "ovix::calc_covar_matrix";
  const bool by_rows = (flags & kCovarRows) != 0, by_cols = (flags & kCovarCols) != 0;
  // Exactly one of the two layouts must be chosen, so neither and both are refused alike.
  if (by_rows == by_cols) detail::throw_arguments_error("use kCovarRows or kCovarCols flag", func);
  if (ctype != OV_32F && ctype != OV_64F) detail::throw_arguments_error("ctype must be OV_32F or OV_64F", func);
  if (samples.empty()) detail::throw_arguments_error("there are no samples", func);
  Dense x = detail::to_dense(samples, func);
  // From here on a sample is a row, whichever layout was passed.
  if (by_cols) x.transposeInPlace();
  const Eigen::Index n = x.rows(), d = x.cols();
  Eigen::RowVectorXd m;
  // With this flag mean is an input and is left unchanged; otherwise it is computed and written.
  if (flags & kCovarUseAvg) {
    const Dense given = detail::to_dense(mean, func);
    if (given.size() != d) detail::throw_arguments_error("the mean must have one value per dimension", func);
    m = Eigen::Map<const Eigen::RowVectorXd>(given.data(), d);
  } else {
    m = x.colwise().mean();
    // The mean is stored in the shape of one sample, so it is a column when samples are columns.
    if (by_cols)
      detail::from_dense(Dense(m.transpose()), mean, ctype);
    else
      detail::from_dense(Dense(m), mean, ctype);
  }
  x.rowwise() -= m;
  detail::use_pool_threads();
  Dense c;
  const bool normal = (flags & kCovarNormal) != 0;
  // Normal: the d x d scatter; scrambled: the n x n Gram matrix of the samples.
  if (normal)
    c.noalias() = x.transpose() * x;
  else
    c.noalias() = x * x.transpose();
  // Divides by the number of samples n, not by n - 1.
  if (flags & kCovarScale) c /= static_cast<double>(n);
  detail::from_dense(c, covar, ctype);
}

// Square root of the quadratic form of v1 - v2 with icovar, which must already be the inverse
// covariance. A difference of (3, 4) with the identity gives 5. Row and column vectors may be
// mixed, as both are flattened first.
double mahalanobis(InputArray v1, InputArray v2, InputArray icovar) {
  const char* func = "ovix::mahalanobis";
  const Eigen::VectorXd a = values_of(v1.get_mat(), func), b = values_of(v2.get_mat(), func);
  const Dense ic = detail::to_dense(icovar.get_mat(), func);
  if (a.size() != b.size() || ic.rows() != a.size() || ic.cols() != a.size() || a.size() == 0)
    detail::throw_arguments_error("v1 and v2 must have n elements and icovar be n x n", func);
  const Eigen::VectorXd diff = a - b;
  return std::sqrt(diff.dot(ic * diff));
}

// Returns the squared distance without taking the root, which is enough for comparing distances.
// An n of 0 gives 0.
float norm_l2_sqr(const float* a, const float* b, int n) {
  float s = 0;
  for (int i = 0; i < n; ++i) {
    const float d = a[i] - b[i];
    s += d * d;
  }
  return s;
}

float norm_l1(const float* a, const float* b, int n) {
  float s = 0;
  for (int i = 0; i < n; ++i) s += std::fabs(a[i] - b[i]);
  return s;
}

int norm_l1(const unsigned char* a, const unsigned char* b, int n) {
  int s = 0;
  // Widened to int before subtracting, so 3 against 250 gives 247 and not a wrapped byte. The sum
  // grows by at most 255 per element, which fits int up to about 8.4 million elements.
  for (int i = 0; i < n; ++i) s += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return s;
}

}  // namespace ovix
