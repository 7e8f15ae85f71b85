// Affine and perspective warps: the inverse of the matrix maps each destination pixel to its
// source position, which the sampler layer computes per row from the row's start and the
// matrix's x column and interpolates there.

#include <cmath>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "engine/sampler/sampler.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

// The elements of a one-channel rows x 3 matrix of any depth, row-major, as doubles.
bool matrix_values(const Mat& m, int rows, double* v) {
  if (m.dims != 2 || m.rows != rows || m.cols != 3 || m.channels() != 1) return false;
  detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int r = 0; r < rows; ++r) {
      const T* p = reinterpret_cast<const T*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
      for (int c = 0; c < 3; ++c) v[r * 3 + c] = detail::to_double(p[c]);
    }
  });
  return true;
}

// The inverse of the 3x3 matrix m (row-major); false when it is singular or not finite.
bool invert3(const double* m, double* inv) {
  const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  if (!std::isfinite(det) || det == 0) return false;
  const double r = 1.0 / det;
  inv[0] = c00 * r;
  inv[1] = (m[2] * m[7] - m[1] * m[8]) * r;
  inv[2] = (m[1] * m[5] - m[2] * m[4]) * r;
  inv[3] = c01 * r;
  inv[4] = (m[0] * m[8] - m[2] * m[6]) * r;
  inv[5] = (m[2] * m[3] - m[0] * m[5]) * r;
  inv[6] = c02 * r;
  inv[7] = (m[1] * m[6] - m[0] * m[7]) * r;
  inv[8] = (m[0] * m[4] - m[1] * m[3]) * r;
  for (int i = 0; i < 9; ++i) {
    if (!std::isfinite(inv[i])) return false;
  }
  return true;
}

bool warp(const Mat& src_in, Mat& dst, const Mat& trans_matrix, Size size, int inter, int border, const Scalar& value,
          bool perspective, const char* func) {
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (size.width <= 0 || size.height <= 0) detail::throw_arguments_error("the output size must be positive", func);
  detail::check_sampling_modes(inter, border, func);
  double m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1}, inv[9];
  if (!matrix_values(trans_matrix, perspective ? 3 : 2, m)) {
    detail::throw_arguments_error(
        perspective ? "the matrix must be one-channel 3x3" : "the matrix must be one-channel 2x3", func);
  }
  if (!invert3(m, inv)) detail::throw_arguments_error("the matrix is singular", func);
  const Mat src = detail::source_apart_from(src_in, dst);
  detail::prepare_destination(dst, size, src.type(), border);
  if (perspective) {
    detail::sample_perspective(src, dst, inter, border, value, inv, func);
  } else {
    detail::sample_affine(src, dst, inter, border, value, inv, func);
  }
  return true;
}

}  // namespace

bool warp_affine(const Mat& src, Mat& dst, const Mat& trans_matrix, Size dst_image_size, InterMethod inter_method,
                 BorderTypes border_type, const Scalar& border_value) {
  return warp(src, dst, trans_matrix, dst_image_size, inter_method, border_type, border_value, false,
              "ovix::warp_affine");
}

bool warp_perspective(const Mat& src, Mat& dst, const Mat& trans_matrix, Size dst_image_size, InterMethod inter_method,
                      BorderTypes border_type, const Scalar& border_value) {
  return warp(src, dst, trans_matrix, dst_image_size, inter_method, border_type, border_value, true,
              "ovix::warp_perspective");
}

}  // namespace ovix
