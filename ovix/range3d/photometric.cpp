// Photometric stereo.  The pseudo-inverse of the light matrix is computed once, then every
// pixel's albedo-scaled normal is a 3 x N matrix-vector product, done row by row over the pool
// with the columns as the vector lanes.  Without known lights, the light matrix is found first
// from a rank-3 factorisation of the grey values (see the header for the assumptions that fix
// its ambiguity).  Every sum that decides a result is either exact (integers) or taken row by
// row in a fixed order, so results do not depend on the number of threads.

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/parallel.h"
#include "ovix/arithm/dxt.h"
#include "ovix/core/algebra.h"
#include "ovix/core/linalg.h"
#include "ovix/range3d/range3d.h"

namespace ovix {

namespace {

using Radians = std::vector<meridex::geometry::Radian>;

OVIX_CPU_CLONES(void, add_weighted_row,
                (float* gx, float* gy, float* gz, const unsigned char* in, float a, float b, float c, int n),
                (gx, gy, gz, in, a, b, c, n)) {
  for (int x = 0; x < n; ++x) {
    const float v = in[x];
    gx[x] += a * v, gy[x] += b * v, gz[x] += c * v;
  }
}

OVIX_CPU_CLONES(void, finish_row,
                (const float* gx, const float* gy, const float* gz, float* rho, float* nrm, float* grad, int n),
                (gx, gy, gz, rho, nrm, grad, n)) {
  for (int x = 0; x < n; ++x) {
    const float len = std::sqrt(gx[x] * gx[x] + gy[x] * gy[x] + gz[x] * gz[x]);
    const float inv = len > 0 ? 1.0f / len : 0.0f;
    const float nx = gx[x] * inv, ny = gy[x] * inv, nz = gz[x] * inv;
    const float iz = nz > 0 ? 1.0f / nz : 0.0f;
    rho[x] = len;
    nrm[3 * x] = nx, nrm[3 * x + 1] = ny, nrm[3 * x + 2] = nz;
    grad[2 * x] = -nx * iz, grad[2 * x + 1] = -ny * iz;
  }
}

// Products of every pair of images over one row, exact in 32 bits for up to kExactColumns pixels.
constexpr int kExactColumns = 32768;
OVIX_CPU_CLONES(int32_t, dot_row, (const unsigned char* a, const unsigned char* b, const unsigned char* use, int n),
                (a, b, use, n)) {
  int32_t s = 0;
  for (int x = 0; x < n; ++x) s += use[x] ? int32_t(a[x]) * int32_t(b[x]) : 0;
  return s;
}

using Lights = std::vector<double>;  // n x 3, row-major

// Its singular values from light to light: lights that span space well give ratios near 1.
constexpr double kLeastSingularRatio = 1e-3;

// Albedo, normal and gradient images of the lights' rows (n x 3); false for lights that span no
// 3-D space.
bool solve_normals(const std::vector<Mat>& imgs, const Lights& lights, Mat& albedo, Mat& normal, Mat& gradient) {
  const int n = static_cast<int>(imgs.size());
  std::vector<double> pinv(3 * static_cast<size_t>(n));  // 3 x n
  if (!(invert(lights.data(), n, 3, pinv.data(), kDecompSVD) > kLeastSingularRatio)) return false;
  const int rows = imgs[0].rows, cols = imgs[0].cols;
  albedo = Mat(rows, cols, kDepth_F32, 1), normal = Mat(rows, cols, kDepth_F32, 3);
  gradient = Mat(rows, cols, kDepth_F32, 2);
  auto band = [&](int begin, int end) {
    std::vector<float> g(3 * static_cast<size_t>(cols));
    float *gx = g.data(), *gy = gx + cols, *gz = gy + cols;
    for (int r = begin; r < end; ++r) {
      std::fill(g.begin(), g.end(), 0.0f);
      for (int i = 0; i < n; ++i)
        add_weighted_row(gx, gy, gz, imgs[i].ptr(r), static_cast<float>(pinv[i]), static_cast<float>(pinv[n + i]),
                         static_cast<float>(pinv[2 * n + i]), cols);
      finish_row(gx, gy, gz, reinterpret_cast<float*>(albedo.ptr(r)), reinterpret_cast<float*>(normal.ptr(r)),
                 reinterpret_cast<float*>(gradient.ptr(r)), cols);
    }
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * n, detail::RowBandFn(band));
  return true;
}

// Least-squares integration of a two-channel float gradient field into a double height of mean
// 0: the height whose differences between neighbouring pixels best match the gradient averaged
// over each pair solves a Poisson equation whose boundary carries no flux of its own; the cosine
// transform diagonalises that equation's Laplacian.  Odd sides are padded by repeating the last
// gradient row or column, since the transform wants even lengths.
Mat integrate_gradient(const Mat& g) {
  const int rows = g.rows, cols = g.cols, er = rows + (rows & 1), ec = cols + (cols & 1);
  auto pq = [&](int r, int x, int ch) {
    return static_cast<double>(
        reinterpret_cast<const float*>(g.ptr(std::min(r, rows - 1)))[2 * std::min(x, cols - 1) + ch]);
  };
  Mat f(er, ec, kDepth_F64, 1);
  auto div_band = [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      double* o = reinterpret_cast<double*>(f.ptr(r));
      for (int x = 0; x < ec; ++x) {
        double v = 0;
        if (x + 1 < ec) v += (pq(r, x, 0) + pq(r, x + 1, 0)) / 2;
        if (x > 0) v -= (pq(r, x - 1, 0) + pq(r, x, 0)) / 2;
        if (r + 1 < er) v += (pq(r, x, 1) + pq(r + 1, x, 1)) / 2;
        if (r > 0) v -= (pq(r - 1, x, 1) + pq(r, x, 1)) / 2;
        o[x] = v;
      }
    }
  };
  detail::run_row_bands(er, static_cast<size_t>(ec) * 32, detail::RowBandFn(div_band));
  Mat spectrum;
  dct(f, spectrum);
  std::vector<double> lx(ec), ly(er);
  for (int k = 0; k < ec; ++k) lx[k] = 2 * std::cos(M_PI * k / ec) - 2;
  for (int k = 0; k < er; ++k) ly[k] = 2 * std::cos(M_PI * k / er) - 2;
  for (int r = 0; r < er; ++r) {
    double* sp = reinterpret_cast<double*>(spectrum.ptr(r));
    for (int k = 0; k < ec; ++k) sp[k] = (r == 0 && k == 0) ? 0.0 : sp[k] / (lx[k] + ly[r]);
  }
  Mat z;
  idct(spectrum, z);
  return er == rows && ec == cols ? z : z.roi(0, 0, cols, rows);
}

// The rotation taking the unit vector m onto z (about m x z; half a turn about x for m = -z).
Eigen::Matrix3d rotation_onto_z(const Eigen::Vector3d& m) {
  const Eigen::Vector3d axis(m[1], -m[0], 0);  // m x z
  const double s2 = axis.squaredNorm(), c = m[2];
  if (s2 < 1e-24) return c > 0 ? Eigen::Matrix3d::Identity() : Eigen::Matrix3d(Eigen::Vector3d(1, -1, -1).asDiagonal());
  Eigen::Matrix3d k;
  k << 0, -axis[2], axis[1], axis[2], 0, -axis[0], -axis[1], axis[0], 0;
  return Eigen::Matrix3d::Identity() + k + k * k * ((1 - c) / s2);
}

// The lower-triangular l with l l^T = b; false unless b is positive definite.
bool cholesky3(const double b[3][3], Eigen::Matrix3d& l) {
  l.setZero();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = b[i][j];
      for (int k = 0; k < j; ++k) v -= l(i, k) * l(j, k);
      if (i == j) {
        if (!(v > 0)) return false;
        l(i, i) = std::sqrt(v);
      } else {
        l(i, j) = v / l(j, j);
      }
    }
  return true;
}

// The light matrix (n x 3, unit rows) of images taken under unknown lights of equal strength;
// false when the images do not determine it.
bool estimate_lights(const std::vector<Mat>& imgs, float precision, Lights& lights) {
  const int n = static_cast<int>(imgs.size()), rows = imgs[0].rows, cols = imgs[0].cols;
  const int step = std::max(1, static_cast<int>(std::lround(1.0 / std::sqrt(static_cast<double>(precision)))));
  const int grid_rows = (rows + step - 1) / step, grid_cols = (cols + step - 1) / step;
  // Pixels neither in shadow nor saturated in any image follow the rank-3 model.
  constexpr int kDark = 8, kBright = 254;
  const int pairs = n * (n + 1) / 2;
  std::vector<int64_t> row_gram(static_cast<size_t>(grid_rows) * pairs);
  std::vector<int64_t> row_count(grid_rows);
  auto gram_band = [&](int begin, int end) {
    std::vector<unsigned char> use(cols), a(n * static_cast<size_t>(grid_cols));
    for (int gr = begin; gr < end; ++gr) {
      const int r = gr * step;
      std::fill(use.begin(), use.end(), 1);
      for (int i = 0; i < n; ++i) {
        const unsigned char* in = imgs[i].ptr(r);
        unsigned char* dst = &a[static_cast<size_t>(i) * grid_cols];
        for (int gc = 0; gc < grid_cols; ++gc) {
          const unsigned char v = in[gc * step];
          dst[gc] = v;
          use[gc] &= v > kDark && v < kBright;
        }
      }
      int64_t* out = &row_gram[static_cast<size_t>(gr) * pairs];
      for (int i = 0, k = 0; i < n; ++i)
        for (int j = i; j < n; ++j, ++k) {
          out[k] = 0;
          for (int x0 = 0; x0 < grid_cols; x0 += kExactColumns)
            out[k] += dot_row(&a[static_cast<size_t>(i) * grid_cols + x0], &a[static_cast<size_t>(j) * grid_cols + x0],
                              use.data() + x0, std::min(kExactColumns, grid_cols - x0));
        }
      row_count[gr] = std::count(use.begin(), use.begin() + grid_cols, 1);
    }
  };
  detail::run_row_bands(grid_rows, static_cast<size_t>(grid_cols) * n * n, detail::RowBandFn(gram_band));
  std::vector<int64_t> gram(pairs, 0);
  int64_t used = 0;
  for (int gr = 0; gr < grid_rows; ++gr) {
    for (int k = 0; k < pairs; ++k) gram[k] += row_gram[static_cast<size_t>(gr) * pairs + k];
    used += row_count[gr];
  }
  if (used < 16 * n) return false;
  Mat g(n, n, kDepth_F64, 1), values, vectors;
  for (int i = 0, k = 0; i < n; ++i)
    for (int j = i; j < n; ++j, ++k) g.at<double>(i, j) = g.at<double>(j, i) = static_cast<double>(gram[k]);
  if (!eigen(g, values, vectors)) return false;  // descending, eigenvectors as rows
  if (!(values.at<double>(2) > 1e-9 * values.at<double>(0))) return false;
  // The rank-3 factor: the lights up to a 3 x 3 matrix A.
  const auto u = [&](int i, int j) { return vectors.at<double>(j, i); };

  // Equal strengths: u_i B u_i^T = 1 for the symmetric B = A A^T.
  std::vector<double> eq(6 * static_cast<size_t>(n)), eq_inv(6 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = u(i, 0), b = u(i, 1), c = u(i, 2);
    const double row[6] = {a * a, 2 * a * b, 2 * a * c, b * b, 2 * b * c, c * c};
    std::copy(row, row + 6, &eq[6 * static_cast<size_t>(i)]);
  }
  if (!(invert(eq.data(), n, 6, eq_inv.data(), kDecompSVD) > 1e-6)) return false;
  double bv[6] = {};
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < n; ++i) bv[j] += eq_inv[static_cast<size_t>(j) * n + i];
  const double bm[3][3] = {{bv[0], bv[1], bv[2]}, {bv[1], bv[3], bv[4]}, {bv[2], bv[4], bv[5]}};
  Eigen::Matrix3d chol;
  if (!cholesky3(bm, chol)) return false;
  Lights unit(3 * static_cast<size_t>(n));  // unit rows: the lights up to a rotation
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 3; ++j) unit[3 * i + j] = u(i, 0) * chol(0, j) + u(i, 1) * chol(1, j) + u(i, 2) * chol(2, j);
  std::vector<double> pinv(3 * static_cast<size_t>(n));
  if (!(invert(unit.data(), n, 3, pinv.data(), kDecompSVD) > kLeastSingularRatio)) return false;

  // Normals on the sampling grid; their mean turns to z.
  std::vector<Eigen::Vector3d> weights(n);
  for (int i = 0; i < n; ++i) weights[i] = Eigen::Vector3d(pinv[i], pinv[n + i], pinv[2 * n + i]);
  std::vector<float> grid(3 * static_cast<size_t>(grid_rows) * grid_cols);
  std::vector<Eigen::Vector3d> row_mean(grid_rows);
  auto normal_band = [&](int begin, int end) {
    for (int gr = begin; gr < end; ++gr) {
      Eigen::Vector3d sum = Eigen::Vector3d::Zero();
      float* out = &grid[3 * static_cast<size_t>(gr) * grid_cols];
      for (int gc = 0; gc < grid_cols; ++gc) {
        Eigen::Vector3d b = Eigen::Vector3d::Zero();
        for (int i = 0; i < n; ++i) b += weights[i] * static_cast<double>(imgs[i].ptr(gr * step)[gc * step]);
        const double len = b.norm();
        if (len > 0) b /= len;
        sum += b;
        out[3 * gc] = static_cast<float>(b[0]), out[3 * gc + 1] = static_cast<float>(b[1]);
        out[3 * gc + 2] = static_cast<float>(b[2]);
      }
      row_mean[gr] = sum;
    }
  };
  detail::run_row_bands(grid_rows, static_cast<size_t>(grid_cols) * n * 8, detail::RowBandFn(normal_band));
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  for (const Eigen::Vector3d& m : row_mean) mean += m;
  if (!(mean.norm() > 0)) return false;
  const Eigen::Matrix3d to_z = rotation_onto_z(mean.normalized());

  // Integrability of the gradient field fixes the rotation about z: turning the normals by t
  // turns the gradient, whose curl becomes cos t * curl + sin t * div.  The mirrored field
  // (q -> -q) is tried as well; the one that can be made the more nearly curl-free wins.
  std::vector<float> p(static_cast<size_t>(grid_rows) * grid_cols), q(p.size());
  std::vector<unsigned char> valid(p.size());
  for (size_t k = 0; k < p.size(); ++k) {
    const Eigen::Vector3d nv = to_z * Eigen::Vector3d(grid[3 * k], grid[3 * k + 1], grid[3 * k + 2]);
    valid[k] = nv[2] > 0.2;
    p[k] = valid[k] ? static_cast<float>(-nv[0] / nv[2]) : 0.0f;
    q[k] = valid[k] ? static_cast<float>(-nv[1] / nv[2]) : 0.0f;
  }
  // Per grid row: sums of the products of (curl, div) and of the mirrored (curl', div').
  std::vector<std::array<double, 6> > row_sums(grid_rows);
  auto derivative_band = [&](int begin, int end) {
    for (int gr = begin; gr < end; ++gr) {
      std::array<double, 6> s{};
      if (gr > 0 && gr + 1 < grid_rows)
        for (int gc = 1; gc + 1 < grid_cols; ++gc) {
          const size_t k = static_cast<size_t>(gr) * grid_cols + gc, up = k - grid_cols, down = k + grid_cols;
          if (!(valid[k] && valid[k - 1] && valid[k + 1] && valid[up] && valid[down])) continue;
          const double px = (p[k + 1] - p[k - 1]) * 0.5, qx = (q[k + 1] - q[k - 1]) * 0.5;
          const double py = (p[down] - p[up]) * 0.5, qy = (q[down] - q[up]) * 0.5;
          const double curl = qx - py, div = px + qy, mcurl = -(qx + py), mdiv = px - qy;
          s[0] += curl * curl, s[1] += curl * div, s[2] += div * div;
          s[3] += mcurl * mcurl, s[4] += mcurl * mdiv, s[5] += mdiv * mdiv;
        }
      row_sums[gr] = s;
    }
  };
  detail::run_row_bands(grid_rows, static_cast<size_t>(grid_cols) * 16, detail::RowBandFn(derivative_band));
  std::array<double, 6> s{};
  for (const auto& r : row_sums)
    for (int k = 0; k < 6; ++k) s[k] += r[k];
  // The direction (cos t, sin t) of least curl for a 2 x 2 moment matrix, and the share of the
  // curl left (the smaller eigenvalue over the larger).
  auto least_curl = [](double cc, double cd, double dd, double& angle) {
    angle = 0.5 * std::atan2(2 * cd, cc - dd) + M_PI / 2;  // across the major axis
    const double mid = (cc + dd) / 2, half = std::hypot((cc - dd) / 2, cd);
    return (mid - half) / std::max(mid + half, 1e-300);
  };
  double angle = 0, mirrored_angle = 0;
  const double plain_rest = least_curl(s[0], s[1], s[2], angle);
  const double mirrored_rest = least_curl(s[3], s[4], s[5], mirrored_angle);
  const bool mirror = s[0] + s[2] > 0 && mirrored_rest < plain_rest;
  if (!(s[0] + s[2] > 0)) angle = 0;
  if (mirror) angle = mirrored_angle;
  // Concave and convex surfaces turned by half a turn look alike; take the one whose inside
  // stands above its border.  The shape, not its detail, decides: a grid of at most 256 x 256
  // gradients serves.
  {
    const double ca = std::cos(angle), sa = std::sin(angle), flip = mirror ? -1.0 : 1.0;
    const int every = std::max(1, (std::max(grid_rows, grid_cols) + 255) / 256);
    const int zr_count = (grid_rows + every - 1) / every, zc_count = (grid_cols + every - 1) / every;
    Mat turned(zr_count, zc_count, kDepth_F32, 2);
    for (int zr = 0; zr < zr_count; ++zr) {
      float* o = reinterpret_cast<float*>(turned.ptr(zr));
      for (int zc = 0; zc < zc_count; ++zc) {
        const size_t k = static_cast<size_t>(zr) * every * grid_cols + static_cast<size_t>(zc) * every;
        const double pk = p[k], qk = flip * q[k];
        o[2 * zc] = static_cast<float>(ca * pk - sa * qk), o[2 * zc + 1] = static_cast<float>(sa * pk + ca * qk);
      }
    }
    const Mat z = integrate_gradient(turned);
    double border = 0;
    int border_count = 0;
    for (int zr = 0; zr < zr_count; ++zr) {
      const double* zrow = reinterpret_cast<const double*>(z.ptr(zr));
      for (int zc = 0; zc < zc_count; ++zc)
        if (zr == 0 || zc == 0 || zr + 1 == zr_count || zc + 1 == zc_count) border += zrow[zc], ++border_count;
    }
    if (border / border_count > 0) angle += M_PI;  // the whole height has mean 0
  }
  const double c = std::cos(angle), sn = std::sin(angle);
  Eigen::Matrix3d turn;
  turn << c, -sn, 0, sn, c, 0, 0, 0, 1;
  if (mirror) turn = turn * Eigen::Vector3d(1, -1, 1).asDiagonal();
  // Normals n = turn * to_z * b; the lights turn alike.
  const Eigen::Matrix3d move = turn * to_z;
  lights.assign(3 * static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) lights[3 * i + j] += unit[3 * i + k] * move(j, k);
  return true;
}

// d/dx of one channel (ch of nch) with central differences over up to scale pixels.
double central(const float* row, int x, int cols, int nch, int ch, int scale) {
  const int l = std::max(0, x - scale), r = std::min(cols - 1, x + scale);
  return r > l ? (row[r * nch + ch] - row[l * nch + ch]) / double(r - l) : 0.0;
}

Mat to_visual(const Mat& m, bool centred) {
  double lo = 0, hi = 0;
  bool first = true;
  for (int r = 0; r < m.rows; ++r) {
    const float* p = reinterpret_cast<const float*>(m.ptr(r));
    for (int x = 0; x < m.cols; ++x) {
      if (!std::isfinite(p[x])) continue;
      lo = first ? p[x] : std::min(lo, double(p[x])), hi = first ? p[x] : std::max(hi, double(p[x]));
      first = false;
    }
  }
  const double top = std::max(std::abs(lo), std::abs(hi));
  Mat out(m.rows, m.cols, kDepth_U8, 1);
  for (int r = 0; r < m.rows; ++r) {
    const float* p = reinterpret_cast<const float*>(m.ptr(r));
    unsigned char* o = out.ptr(r);
    for (int x = 0; x < m.cols; ++x) {
      double v = centred ? (top > 0 ? 128 + 127 * p[x] / top : 128) : (hi > lo ? (p[x] - lo) * 255 / (hi - lo) : 0);
      o[x] = static_cast<unsigned char>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 255.0)));
    }
  }
  return out;
}

}  // namespace

bool PhotometricStero::photometric_stereo(const std::vector<Mat>& imgs, const std::vector<ResultType>& result_types,
                                          const Radians& tilt_list, const Radians& slant_list) {
  for (Mat& m : results) m = Mat();
  const size_t n = imgs.size();
  const bool calibrated = !tilt_list.empty() || !slant_list.empty();
  if (n < (calibrated ? 3u : 6u)) return false;
  if (calibrated && (tilt_list.size() != n || slant_list.size() != n)) return false;
  for (const Mat& m : imgs)
    if (m.empty() || m.dims != 2 || m.type() != OV_8UC1 || m.rows != imgs[0].rows || m.cols != imgs[0].cols)
      return false;
  bool wanted[8] = {};
  for (ResultType t : result_types) {
    if (t < all_type || t > gauss_shape_type) return false;
    if (t == all_type) std::fill(std::begin(wanted), std::end(wanted), true);
    wanted[t] = true;
  }
  Lights lights;
  if (calibrated) {
    for (size_t i = 0; i < n; ++i) {
      const double t = tilt_list[i].radian, s = slant_list[i].radian;
      lights.insert(lights.end(), {std::cos(t) * std::sin(s), std::sin(t) * std::sin(s), std::cos(s)});
    }
  } else if (!estimate_lights(imgs, precision, lights)) {
    return false;
  }
  Mat albedo, normal, gradient;
  if (!solve_normals(imgs, lights, albedo, normal, gradient)) return false;
  results[albedo_type] = albedo, results[normal_type] = normal, results[gradient_type] = gradient;
  if (wanted[normalized_gradient_type]) get_normalized_gradient();
  if (wanted[height_type]) compute_height();
  if (wanted[mean_shape_type]) results[mean_shape_type] = curvature(false, 1);
  if (wanted[gauss_shape_type]) results[gauss_shape_type] = curvature(true, 1);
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

Mat PhotometricStero::get_normalized_gradient() {
  const Mat& g = results[gradient_type];
  if (results[normalized_gradient_type].empty() && !g.empty()) {
    Mat out(g.rows, g.cols, kDepth_F32, 2);
    for (int r = 0; r < g.rows; ++r) {
      const float* in = reinterpret_cast<const float*>(g.ptr(r));
      float* o = reinterpret_cast<float*>(out.ptr(r));
      for (int x = 0; x < 2 * g.cols; x += 2) {
        const float k = 1.0f / std::sqrt(1.0f + in[x] * in[x] + in[x + 1] * in[x + 1]);
        o[x] = in[x] * k, o[x + 1] = in[x + 1] * k;
      }
    }
    results[normalized_gradient_type] = out;
  }
  return results[normalized_gradient_type];
}

Mat PhotometricStero::curvature(bool gauss, int scale) const {
  const Mat& g = results[gradient_type];
  if (g.empty() || scale < 1) return Mat();
  const int rows = g.rows, cols = g.cols;
  Mat out(rows, cols, kDepth_F32, 1);
  auto band = [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const int up = std::max(0, r - scale), down = std::min(rows - 1, r + scale);
      const float* row = reinterpret_cast<const float*>(g.ptr(r));
      const float* rup = reinterpret_cast<const float*>(g.ptr(up));
      const float* rdown = reinterpret_cast<const float*>(g.ptr(down));
      float* o = reinterpret_cast<float*>(out.ptr(r));
      for (int x = 0; x < cols; ++x) {
        const double p = row[2 * x], q = row[2 * x + 1];
        const double px = central(row, x, cols, 2, 0, scale), qx = central(row, x, cols, 2, 1, scale);
        const double py = down > up ? (rdown[2 * x] - rup[2 * x]) / double(down - up) : 0.0;
        const double qy = down > up ? (rdown[2 * x + 1] - rup[2 * x + 1]) / double(down - up) : 0.0;
        const double m = (py + qx) / 2, w = 1 + p * p + q * q;
        o[x] =
            static_cast<float>(gauss ? (px * qy - m * m) / (w * w)
                                     : ((1 + q * q) * px - 2 * p * q * m + (1 + p * p) * qy) / (2 * w * std::sqrt(w)));
      }
    }
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * 64, detail::RowBandFn(band));
  return out;
}

Mat PhotometricStero::get_mean_shape(bool visual, int scale) {
  if (scale == 1 && results[mean_shape_type].empty()) results[mean_shape_type] = curvature(false, 1);
  const Mat h = scale == 1 ? results[mean_shape_type] : curvature(false, scale);
  return visual && !h.empty() ? to_visual(h, true) : h;
}

Mat PhotometricStero::get_gauss_shape(bool visual, int scale) {
  if (scale == 1 && results[gauss_shape_type].empty()) results[gauss_shape_type] = curvature(true, 1);
  const Mat k = scale == 1 ? results[gauss_shape_type] : curvature(true, scale);
  return visual && !k.empty() ? to_visual(k, true) : k;
}

void PhotometricStero::compute_height() {
  const Mat& g = results[gradient_type];
  if (g.empty()) return;
  const Mat z = integrate_gradient(g);
  double lo = INFINITY;
  for (int r = 0; r < z.rows; ++r) {
    const double* zr = reinterpret_cast<const double*>(z.ptr(r));
    for (int x = 0; x < z.cols; ++x) lo = std::min(lo, zr[x]);
  }
  Mat height(z.rows, z.cols, kDepth_F32, 1);
  for (int r = 0; r < z.rows; ++r) {
    const double* zr = reinterpret_cast<const double*>(z.ptr(r));
    float* o = reinterpret_cast<float*>(height.ptr(r));
    for (int x = 0; x < z.cols; ++x) o[x] = static_cast<float>(zr[x] - lo);
  }
  results[height_type] = height;
}

Mat PhotometricStero::get_height(bool visual) {
  if (results[height_type].empty()) compute_height();
  const Mat& h = results[height_type];
  return visual && !h.empty() ? to_visual(h, false) : h;
}

bool PhotometricStero::set_precision(float value) {
  if (!(value >= 0.1f && value <= 1.0f)) return false;
  precision = value;
  return true;
}

}  // namespace ovix
