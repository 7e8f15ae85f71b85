// Calibrated photometric stereo: the pseudo-inverse of the light matrix is computed once, then
// every pixel's albedo-scaled normal is a 3 x N matrix-vector product, done row by row over the
// pool with the columns as the vector lanes.

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/detail/parallel.h"
#include "ovix/range3d/range3d.h"

namespace ovix {

bool PhotometricStero::photometric_stereo(const std::vector<Mat>& imgs, const std::vector<ResultType>&,
                                          const std::vector<meridex::geometry::Radian>& tilt_list,
                                          const std::vector<meridex::geometry::Radian>& slant_list) {
  computed = false;
  const size_t n = imgs.size();
  if (n < 3 || tilt_list.size() != n || slant_list.size() != n) return false;
  for (const Mat& m : imgs)
    if (m.empty() || m.dims != 2 || m.type() != OV_8UC1 || m.rows != imgs[0].rows || m.cols != imgs[0].cols)
      return false;
  Eigen::MatrixXd L(n, 3);
  for (size_t i = 0; i < n; ++i) {
    const double t = tilt_list[i].radian, s = slant_list[i].radian;
    L.row(i) << std::cos(t) * std::sin(s), std::sin(t) * std::sin(s), std::cos(s);
  }
  const Eigen::Matrix3d ltl = L.transpose() * L;
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(ltl);
  if (!(eig.eigenvalues()[0] > 1e-6 * eig.eigenvalues()[2])) return false;
  const Eigen::MatrixXd pinv = ltl.inverse() * L.transpose();  // 3 x n
  std::vector<float> p(3 * n);
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) p[k * n + i] = static_cast<float>(pinv(k, static_cast<Eigen::Index>(i)));

  const int rows = imgs[0].rows, cols = imgs[0].cols;
  Mat albedo(rows, cols, kDepth_F32, 1), normal(rows, cols, kDepth_F32, 3), gradient(rows, cols, kDepth_F32, 2);
  auto band = [&](int begin, int end) {
    std::vector<float> g(3 * static_cast<size_t>(cols));
    float *gx = g.data(), *gy = gx + cols, *gz = gy + cols;
    for (int r = begin; r < end; ++r) {
      std::fill(g.begin(), g.end(), 0.0f);
      for (size_t i = 0; i < n; ++i) {
        const unsigned char* in = imgs[i].ptr(r);
        const float a = p[i], b = p[n + i], c = p[2 * n + i];
        for (int x = 0; x < cols; ++x) {
          const float v = in[x];
          gx[x] += a * v, gy[x] += b * v, gz[x] += c * v;
        }
      }
      float* rho = reinterpret_cast<float*>(albedo.ptr(r));
      float* nrm = reinterpret_cast<float*>(normal.ptr(r));
      float* grad = reinterpret_cast<float*>(gradient.ptr(r));
      for (int x = 0; x < cols; ++x) {
        const float len = std::sqrt(gx[x] * gx[x] + gy[x] * gy[x] + gz[x] * gz[x]);
        const float inv = len > 0 ? 1.0f / len : 0.0f;
        const float nx = gx[x] * inv, ny = gy[x] * inv, nz = gz[x] * inv;
        rho[x] = len;
        nrm[3 * x] = nx, nrm[3 * x + 1] = ny, nrm[3 * x + 2] = nz;
        grad[2 * x] = nz > 0 ? -nx / nz : 0.0f;
        grad[2 * x + 1] = nz > 0 ? -ny / nz : 0.0f;
      }
    }
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * n, detail::RowBandFn(band));
  for (Mat& m : results) m = Mat();
  std::fill(std::begin(result_valid), std::end(result_valid), false);
  results[albedo_type] = albedo, results[normal_type] = normal, results[gradient_type] = gradient;
  result_valid[albedo_type] = result_valid[normal_type] = result_valid[gradient_type] = true;
  images = imgs, tilts = tilt_list, slants = slant_list;
  computed = true;
  return true;
}

Mat PhotometricStero::get_albedo(bool visual) {
  const Mat& a = results[albedo_type];
  if (!visual || a.empty()) return a;
  double top = 0;
  for (int r = 0; r < a.rows; ++r) {
    const float* p = reinterpret_cast<const float*>(a.ptr(r));
    for (int x = 0; x < a.cols; ++x) top = std::max(top, static_cast<double>(p[x]));
  }
  Mat out(a.rows, a.cols, kDepth_U8, 1);
  for (int r = 0; r < a.rows; ++r) {
    const float* p = reinterpret_cast<const float*>(a.ptr(r));
    unsigned char* o = out.ptr(r);
    for (int x = 0; x < a.cols; ++x)
      o[x] = static_cast<unsigned char>(top > 0 ? std::lround(std::min(255.0, p[x] * 255.0 / top)) : 0);
  }
  return out;
}

Mat PhotometricStero::get_normal(bool visual) {
  const Mat& nm = results[normal_type];
  if (!visual || nm.empty()) return nm;
  Mat out(nm.rows, nm.cols, kDepth_U8, 3);
  for (int r = 0; r < nm.rows; ++r) {
    const float* p = reinterpret_cast<const float*>(nm.ptr(r));
    unsigned char* o = out.ptr(r);
    for (int x = 0; x < 3 * nm.cols; ++x)
      o[x] = static_cast<unsigned char>(std::lround(std::clamp((p[x] + 1.0) * 127.5, 0.0, 255.0)));
  }
  return out;
}

Mat PhotometricStero::get_gradient() { return results[gradient_type]; }
Mat PhotometricStero::get_normalized_gradient() { return results[normalized_gradient_type]; }
Mat PhotometricStero::get_mean_shape(bool, int) { return results[mean_shape_type]; }
Mat PhotometricStero::get_gauss_shape(bool, int) { return results[gauss_shape_type]; }
Mat PhotometricStero::get_height(bool) { return results[height_type]; }

bool PhotometricStero::set_precision(float value) {
  if (!(value >= 0.1f && value <= 1.0f)) return false;
  precision = value;
  return true;
}

}  // namespace ovix
