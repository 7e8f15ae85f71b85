// Image matrices to and from Eigen's dense matrices.
#include "detail/dense.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "detail/depth.h"
#include "detail/errors.h"
#include "ovix/core/parallel.h"

namespace ovix {
namespace detail {

// Copies matrices into row-major double matrices and back, with the channels laid side by side as
// columns: 2x3 with 3 channels becomes 2x9. An empty matrix becomes 0x0. Sign fixing and the Eigen
// thread count are separate helpers that callers invoke themselves.
Dense to_dense(const Mat& m, const char* func) {
  if (m.empty()) return Dense(0, 0);
  if (m.dims > 2) throw_arguments_error("a matrix of more than two dimensions has no rows and columns", func);
  const int cols = m.cols * m.channels();
  Dense x(m.rows, cols);
  visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int r = 0; r < m.rows; ++r) {
      const T* p = reinterpret_cast<const T*>(m.ptr(r));
      double* q = x.data() + static_cast<Eigen::Index>(r) * cols;
      for (int c = 0; c < cols; ++c) q[c] = to_double(p[c]);
    }
  });
  return x;
}

Dense to_dense_float(const Mat& m, const char* func) {
  if (!m.empty() && ((m.depth() != OV_32F && m.depth() != OV_64F) || m.channels() != 1))
    throw_arguments_error("the matrix must be single-channel of 32F or 64F elements", func);
  return to_dense(m, func);
}

// x.cols() must be a multiple of cn, because each row writes all its scalars: 9 columns with cn 3
// make 3 elements. Depths other than OV_64F are written as float, so depth must be OV_32F or
// OV_64F.
void from_dense(const Dense& x, Mat& m, int depth, int cn) {
  const int rows = static_cast<int>(x.rows()), cols = static_cast<int>(x.cols()) / cn;
  m.create(rows, cols, OV_MAKETYPE(depth, cn));
  const Eigen::Index width = x.cols();
  for (int r = 0; r < rows; ++r) {
    const double* q = x.data() + r * width;
    if (depth == OV_64F) {
      double* p = reinterpret_cast<double*>(m.ptr(r));
      for (Eigen::Index c = 0; c < width; ++c) p[c] = q[c];
    } else {
      float* p = reinterpret_cast<float*>(m.ptr(r));
      for (Eigen::Index c = 0; c < width; ++c) p[c] = static_cast<float>(q[c]);
    }
  }
}

int float_depth_of(const Mat& m) { return m.depth() == OV_64F ? OV_64F : OV_32F; }

void fix_row_signs(Dense& rows, Dense* factor) {
  for (Eigen::Index r = 0; r < rows.rows(); ++r) {
    Eigen::Index best = 0;
    // Below any absolute value, so column 0 is taken even when zero; the strict comparison keeps
    // the first of equal magnitudes, so {-3, 3} becomes {3, -3}.
    double magnitude = -1.0;
    for (Eigen::Index c = 0; c < rows.cols(); ++c) {
      const double a = std::fabs(rows(r, c));
      if (a > magnitude) {
        magnitude = a;
        best = c;
      }
    }
    if (rows.cols() > 0 && rows(r, best) < 0) {
      rows.row(r) *= -1.0;
      // Negating the matching column keeps the product factor * rows unchanged; rows past the
      // factor's last column have no partner.
      if (factor && r < factor->cols()) factor->col(r) *= -1.0;
    }
  }
}

void use_pool_threads() {
  const int threads = std::max(1, get_num_threads());
  if (Eigen::nbThreads() != threads) Eigen::setNbThreads(threads);
}

void use_one_thread() {
  if (Eigen::nbThreads() != 1) Eigen::setNbThreads(1);
}

}  // namespace detail
}  // namespace ovix
