// Singular value decomposition on Eigen: one-sided Jacobi for small matrices (accurate to the
// rounding of each singular value), divide and conquer beyond.
#include <algorithm>
#include <cstring>
#include <limits>

#include "detail/decompositions.h"
#include "detail/dense.h"
#include "detail/errors.h"
#include "ovix/core/decomp.h"

namespace ovix {
namespace {

using detail::Dense;

// Factors a single-channel floating-point matrix into u, the singular values w and the transposed
// v, and solves linear systems with the factors. The static compute() checks the source,
// decomposes it in double precision and writes the results in the source's depth; an object runs
// the same path into its own three matrices. Back substitution takes its factors as arguments, so
// it works with an object's matrices or with ones the caller supplies.
constexpr Eigen::Index kJacobiLimit = 16;

struct Factors {
  Dense u, vt;
  Eigen::VectorXd w;
};

Factors decompose(const Dense& a, int flags) {
  // kNoUV takes precedence over kFullUV. A 5 by 3 source gives a 5 by 3 u in thin form and a 5 by
  // 5 u in full form.
  const bool uv = (flags & SVD::kNoUV) == 0;
  const bool full = uv && (flags & SVD::kFullUV) != 0;
  const unsigned options = !uv ? 0u : full ? (Eigen::ComputeFullU | Eigen::ComputeFullV) : (Eigen::ComputeThinU | Eigen::ComputeThinV);
  Factors f;
  detail::use_one_thread();
  auto take = [&](const auto& svd) {
    f.w = svd.singularValues();
    if (uv) {
      f.u = svd.matrixU();
      f.vt = svd.matrixV().transpose();
      // Negating a row of vt preserves the product only if the matching column of u is negated as
      // well, so both are passed.
      detail::fix_row_signs(f.vt, &f.u);
    }
  };
  // The shorter side decides: a 16 by 500 matrix still takes Jacobi, a 17 by 17 one does not.
  if (std::min(a.rows(), a.cols()) <= kJacobiLimit)
    take(Eigen::JacobiSVD<Dense>(a, options));
  else
    take(Eigen::BDCSVD<Dense>(a, options));
  return f;
}

void check_source(const Mat& src, const char* func) {
  // An empty source passes, since compute() answers it with empty outputs.
  if (src.empty()) return;
  if ((src.depth() != OV_32F && src.depth() != OV_64F) || src.channels() != 1 || src.dims > 2)
    detail::throw_arguments_error("the decomposed matrix must be a single-channel 32F or 64F matrix", func);
}

void store_w(const Eigen::VectorXd& w, Mat& dst, int depth) { detail::from_dense(Dense(w), dst, depth); }

// Singular values as a vector, whatever way the caller laid them out (a column, a row, or the
// diagonal of a square matrix).
Eigen::VectorXd w_values(const Mat& w, const char* func) {
  Dense d = detail::to_dense_float(w, func);
  if (d.rows() > 1 && d.cols() > 1) {
    if (d.rows() != d.cols()) detail::throw_arguments_error("w must be a vector or a square diagonal matrix", func);
    // Only the diagonal is read; the other entries are ignored.
    return d.diagonal();
  }
  // A row and a column hold their values in the same sequence, so one map covers both. The return
  // type copies them before d is destroyed.
  return Eigen::Map<const Eigen::VectorXd>(d.data(), d.size());
}

}  // namespace

SVD::SVD() {}
SVD::SVD(const Mat& src, Flags flags) { (*this)(src, flags); }
SVD::SVD(const SVD& other) : u(other.u), w(other.w), vt(other.vt) {}
SVD& SVD::operator=(const SVD& other) {
  u = other.u;
  w = other.w;
  vt = other.vt;
  return *this;
}
SVD::~SVD() {}

SVD& SVD::operator()(const Mat& src, Flags flags) {
  compute(src, w, u, vt, flags);
  return *this;
}

void SVD::compute(const Mat& src, Mat& w, Mat& u, Mat& vt, Flags flags) {
  check_source(src, "ovix::SVD::compute");
  if (src.empty()) {
    w.release();
    u.release();
    vt.release();
    return;
  }
  const Factors f = decompose(detail::to_dense(src, "ovix::SVD::compute"), flags);
  // Depth and factors are taken before the first output is written, so src may be the same matrix
  // as an output.
  const int depth = src.depth();
  store_w(f.w, w, depth);
  if (flags & kNoUV) {
    u.release();
    vt.release();
  } else {
    detail::from_dense(f.u, u, depth);
    detail::from_dense(f.vt, vt, depth);
  }
}

void SVD::compute(const Mat& src, Mat& w, Flags flags) {
  Mat u, vt;
  // kNoUV is added whatever the caller passes, so the two local matrices stay empty.
  compute(src, w, u, vt, static_cast<Flags>(flags | kNoUV));
}

void SVD::back_subst(const Mat& u, const Mat& w, const Mat& vt, const Mat& rhs, Mat& dst) {
  const char* func = "ovix::SVD::back_subst";
  const Dense U = detail::to_dense_float(u, func), VT = detail::to_dense_float(vt, func);
  const Eigen::VectorXd s = w_values(w, func);
  const Eigen::Index k = s.size();
  // Factors with extra columns in u or extra rows in vt, as the full form has, are accepted; only
  // the leading k take part.
  if (k == 0 || U.cols() < k || VT.rows() < k)
    detail::throw_arguments_error("u, w and vt do not form a decomposition", func);
  const Eigen::Index m = U.rows(), n = VT.cols();
  // With no right-hand side the identity stands in, and the result is the n by m pseudo-inverse.
  Dense b = rhs.empty() ? Dense(Dense::Identity(m, m)) : detail::to_dense_float(rhs, func);
  if (b.rows() != m) detail::throw_arguments_error("the right-hand side must have as many rows as u", func);
  const double eps = u.depth() == OV_64F ? std::numeric_limits<double>::epsilon() : std::numeric_limits<float>::epsilon();
  // The threshold scales with the largest singular value and the longer side. For 32F factors of a
  // 5 by 3 matrix with a largest value of 100 it is about 1.2e-7 * 100 * 5 = 6e-5.
  const double tolerance = eps * s.cwiseAbs().maxCoeff() * static_cast<double>(std::max(m, n));
  Eigen::VectorXd inv(k);
  // A value at or below the threshold is treated as zero and its direction dropped. Dividing by it
  // would blow up rounding noise; without it the result is the least-squares solution of smallest
  // norm.
  for (Eigen::Index i = 0; i < k; ++i) inv[i] = std::fabs(s[i]) > tolerance ? 1.0 / s[i] : 0.0;
  const Dense x = VT.topRows(k).transpose() * (inv.asDiagonal() * (U.leftCols(k).transpose() * b));
  detail::from_dense(x, dst, detail::float_depth_of(u));
}

void SVD::back_subst(const Mat& rhs, Mat& dst) const { back_subst(u, w, vt, rhs, dst); }

void SVD::solve_z(const Mat& src, Mat& dst) {
  // The wanted unit vector, which src maps to the shortest result, is the last row of vt. For a 2
  // by 3 source the thin vt has just two rows, and the third, which src maps to zero, exists only
  // in the full form.
  SVD svd(src, src.rows < src.cols ? kFullUV : kDefault);
  dst.create(svd.vt.cols, 1, svd.vt.type());
  const Mat last(svd.vt, Range(svd.vt.rows - 1, svd.vt.rows), Range::all());
  const size_t esz = svd.vt.elem_size();
  // The row becomes a column, so each element goes to a row of its own and is copied singly.
  for (int c = 0; c < svd.vt.cols; ++c) std::memcpy(dst.ptr(c), last.ptr(0) + c * esz, esz);
}

void svd_decomp(const Mat& src, Mat& w, Mat& u, Mat& vt, SVD::Flags flags) { SVD::compute(src, w, u, vt, flags); }
void svd_back_subst(const Mat& u, const Mat& w, const Mat& vt, const Mat& rhs, Mat& dst) { SVD::back_subst(u, w, vt, rhs, dst); }

}  // namespace ovix
