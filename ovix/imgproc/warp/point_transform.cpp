// Transform matrices between the geometry library's Matrix3f and Mat, and the per-element
// matrix products: transform (M x N or M x (N + 1)) and perspective_transform (with the division
// by the homogeneous coordinate).  Elements are computed in double and stored with the depth's
// saturating conversion, one row band per thread.

#include <cmath>
#include <limits>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/sampler/sampler.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

constexpr int kMaxMatrixSide = 5;

// The one-channel matrix m as doubles, row-major; false for another shape or more channels.
bool read_matrix(const Mat& m, double* v) {
  if (m.dims != 2 || m.channels() != 1 || m.rows < 1 || m.cols < 1 || m.rows > kMaxMatrixSide ||
      m.cols > kMaxMatrixSide) {
    return false;
  }
  detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int r = 0; r < m.rows; ++r) {
      const T* p = reinterpret_cast<const T*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
      for (int c = 0; c < m.cols; ++c) v[r * m.cols + c] = detail::to_double(p[c]);
    }
  });
  return true;
}

// Runs f(in, out) on every element of src, in and out being arrays of doubles of src's and dst's
// channel counts; dst must already have src's size.
template <class F>
void per_element(const Mat& src, Mat& dst, F f) {
  const int scn = src.channels(), dcn = dst.channels();
  detail::visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto band = [&](int y0, int y1) {
      double in[4], out[4];
      for (int y = y0; y < y1; ++y) {
        const T* s = reinterpret_cast<const T*>(src.data + static_cast<size_t>(y) * src.step.p[0]);
        T* d = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
        for (int x = 0; x < src.cols; ++x, s += scn, d += dcn) {
          for (int c = 0; c < scn; ++c) in[c] = detail::to_double(s[c]);
          f(in, out);
          for (int c = 0; c < dcn; ++c) d[c] = detail::saturate_cast<T>(out[c]);
        }
      }
    };
    detail::run_row_bands(src.rows, static_cast<size_t>(src.cols) * (scn + dcn) * 8, detail::RowBandFn(band));
  });
}

}  // namespace

bool geometry_matrix3f_to_mat(const meridex::geometry::Matrix3f& matrix3f, Mat& res_mat, bool keep_last_row) {
  const int rows = keep_last_row ? 3 : 2;
  double v[9];
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) v[r * 3 + c] = matrix3f.at(static_cast<size_t>(r), static_cast<size_t>(c));
  res_mat.create(rows, 3, OV_64FC1);
  for (int r = 0; r < rows; ++r) {
    double* p = reinterpret_cast<double*>(res_mat.data + static_cast<size_t>(r) * res_mat.step.p[0]);
    for (int c = 0; c < 3; ++c) p[c] = v[r * 3 + c];
  }
  return true;
}

bool mat_to_geometry_matrix3f(const Mat& mat, meridex::geometry::Matrix3f& matrix3f) {
  if ((mat.depth() != OV_64F && mat.depth() != OV_32F) || mat.cols != 3 || (mat.rows != 2 && mat.rows != 3)) {
    return false;
  }
  double v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (!read_matrix(mat, v)) return false;
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  for (double e : v) {
    if (std::isfinite(e) && std::abs(e) > kFloatMax) return false;  // no float holds it
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      matrix3f.at(static_cast<size_t>(r), static_cast<size_t>(c)) = static_cast<float>(v[r * 3 + c]);
  return true;
}

void transform(const Mat& src_in, Mat& dst, const Mat& m) {
  static const char* const func = "ovix::transform";
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty array", func);
  const int scn = src_in.channels();
  double mv[kMaxMatrixSide * kMaxMatrixSide];
  if (scn > 4 || !read_matrix(m, mv) || m.rows > 4 || (m.cols != scn && m.cols != scn + 1)) {
    detail::throw_arguments_error(
        "the matrix must be one-channel M x N or M x (N + 1), M up to 4, for N source channels (1 to 4)", func);
  }
  const int rows = m.rows, cols = m.cols;
  const bool shift = cols == scn + 1;
  const Mat src = detail::source_apart_from(src_in, dst);
  dst.create(src.rows, src.cols, OV_MAKETYPE(src.depth(), rows));
  per_element(src, dst, [&](const double* in, double* out) {
    for (int r = 0; r < rows; ++r) {
      const double* row = mv + r * cols;
      double sum = shift ? row[scn] : 0.0;
      for (int c = 0; c < scn; ++c) sum += row[c] * in[c];
      out[r] = sum;
    }
  });
}

void perspective_transform(const Mat& src_in, Mat& dst, const Mat& m) {
  static const char* const func = "ovix::perspective_transform";
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty array", func);
  const int cn = src_in.channels();
  if ((cn != 2 && cn != 3) || (src_in.depth() != OV_32F && src_in.depth() != OV_64F)) {
    detail::throw_arguments_error("the source must be a two- or three-channel floating-point array", func);
  }
  double mv[kMaxMatrixSide * kMaxMatrixSide];
  if (!read_matrix(m, mv) || m.rows != cn + 1 || m.cols != cn + 1) {
    detail::throw_arguments_error("the matrix must be one-channel 3x3 for two channels or 4x4 for three", func);
  }
  const int n = cn + 1;
  const Mat src = detail::source_apart_from(src_in, dst);
  dst.create(src.rows, src.cols, src.type());
  per_element(src, dst, [&](const double* in, double* out) {
    double h[4];
    for (int r = 0; r < n; ++r) {
      const double* row = mv + r * n;
      double sum = row[cn];
      for (int c = 0; c < cn; ++c) sum += row[c] * in[c];
      h[r] = sum;
    }
    // A point sent to infinity (w' = 0) is divided by an infinite w.
    const double w = h[cn] != 0 ? h[cn] : std::numeric_limits<double>::infinity();
    for (int c = 0; c < cn; ++c) out[c] = h[c] / w;
  });
}

}  // namespace ovix
