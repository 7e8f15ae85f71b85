// Builders of the affine, perspective and rotation matrices the warps take.  Point sets that do
// not determine a transform (too few points, collinear triples) are answered with false.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

using GPoint = meridex::geometry::Point2f;

// Twice the signed area of triangle a, b, c, relative to the square of its longest side.
bool collinear(const GPoint& a, const GPoint& b, const GPoint& c) {
  const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, vx = double(c.x) - a.x, vy = double(c.y) - a.y;
  const double wx = double(c.x) - b.x, wy = double(c.y) - b.y;
  const double scale = std::max({ux * ux + uy * uy, vx * vx + vy * vy, wx * wx + wy * wy});
  // Dividing out the longest side makes the test independent of the points' scale: a cross product
  // of 1e-10 with a squared side of 4 is below 4e-9, so collinear. The negated comparison also
  // answers true for coincident points (0 > 0 is false) and for NaN coordinates.
  return !(std::abs(ux * vy - uy * vx) > 1e-9 * scale);
}

// Fewer than three points give false, so callers check the count first.
bool any_collinear(const std::vector<GPoint>& p) {
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j)
      for (size_t k = j + 1; k < p.size(); ++k)
        if (collinear(p[i], p[j], p[k])) return true;
  return false;
}

// v holds rows * 3 values in row-major order; rows are located through the matrix step, so they
// need not be adjacent in memory.
void store(Mat& m, int rows, const double* v) {
  m.create(rows, 3, OV_64FC1);
  for (int r = 0; r < rows; ++r) {
    double* p = reinterpret_cast<double*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
    for (int c = 0; c < 3; ++c) p[c] = v[r * 3 + c];
  }
}

}  // namespace

bool get_affine_mat(const std::vector<GPoint>& src_points, const std::vector<GPoint>& dst_points, Mat& trans_matrix) {
  // Only the source triangle must be proper; collinear destination points still determine a
  // matrix, one that flattens the plane.
  if (src_points.size() != 3 || dst_points.size() != 3 || any_collinear(src_points)) return false;
  Eigen::Matrix3d a;
  Eigen::Matrix<double, 3, 2> b;
  for (int i = 0; i < 3; ++i) {
    a.row(i) << src_points[size_t(i)].x, src_points[size_t(i)].y, 1.0;
    b.row(i) << dst_points[size_t(i)].x, dst_points[size_t(i)].y;
  }
  const Eigen::Matrix<double, 3, 2> x = a.fullPivLu().solve(b);
  if (!x.allFinite()) return false;
  // Each column of x is one row of the transform, hence the transposed reading. Moving (0,0),
  // (1,0), (0,1) to (5,7), (7,7), (5,10) gives columns (2,0,5) and (0,3,7), stored as 2 0 5 / 0 3
  // 7.
  const double v[6] = {x(0, 0), x(1, 0), x(2, 0), x(0, 1), x(1, 1), x(2, 1)};
  store(trans_matrix, 2, v);
  return true;
}

// Rotates by the difference of the two angles, then picks the translation that puts src_pt exactly
// on dst_pt. With (1,0) to (5,5) and a quarter turn, the rows are 0 -1 5 and 1 0 4.
bool get_affine_mat(const GPoint& src_pt, const meridex::geometry::Radian& src_radian, const GPoint& dst_pt,
                    const meridex::geometry::Radian& dst_radian, Mat& trans_matrix) {
  const double d = double(dst_radian.radian) - double(src_radian.radian), c = std::cos(d), s = std::sin(d);
  // Finite floats cannot overflow a double sum, so this one sum is non-finite exactly when some
  // coordinate is. An infinite or NaN angle shows up in the cosine.
  if (!std::isfinite(c) || !std::isfinite(double(src_pt.x) + src_pt.y + dst_pt.x + dst_pt.y)) return false;
  const double v[6] = {c, -s, dst_pt.x - (c * src_pt.x - s * src_pt.y), s, c, dst_pt.y - (s * src_pt.x + c * src_pt.y)};
  store(trans_matrix, 2, v);
  return true;
}

bool get_perspective_mat(const std::vector<GPoint>& src_points, const std::vector<GPoint>& dst_points,
                         Mat& trans_matrix) {
  // Both sets are checked here, because three collinear points on just one side rule out an
  // invertible mapping.
  if (src_points.size() != 4 || dst_points.size() != 4 || any_collinear(src_points) || any_collinear(dst_points)) {
    return false;
  }
  // u = (a x + b y + c) / (g x + h y + 1), v = (d x + e y + f) / (g x + h y + 1).
  Eigen::Matrix<double, 8, 8> a = Eigen::Matrix<double, 8, 8>::Zero();
  Eigen::Matrix<double, 8, 1> b;
  for (int i = 0; i < 4; ++i) {
    const double x = src_points[size_t(i)].x, y = src_points[size_t(i)].y;
    const double u = dst_points[size_t(i)].x, v = dst_points[size_t(i)].y;
    // Multiplying the equations above by their denominator makes them linear in the eight
    // unknowns: rows 0-3 carry u, rows 4-7 carry v.
    a.row(i) << x, y, 1, 0, 0, 0, -x * u, -y * u;
    a.row(i + 4) << 0, 0, 0, x, y, 1, -x * v, -y * v;
    b(i) = u;
    b(i + 4) = v;
  }
  const Eigen::FullPivLU<Eigen::Matrix<double, 8, 8>> lu(a);
  if (!lu.isInvertible()) return false;
  const Eigen::Matrix<double, 8, 1> h = lu.solve(b);
  if (!h.allFinite()) return false;
  const double v[9] = {h(0), h(1), h(2), h(3), h(4), h(5), h(6), h(7), 1.0};
  store(trans_matrix, 3, v);
  return true;
}

// The translation keeps center fixed. The sine signs are opposite to those of the two-point
// overload, so a positive angle turns counter-clockwise with y down: a quarter turn about (2,1) at
// scale 1 sends (3,1) to (2,0).
Mat get_rotation_mat2d(const GPoint& center, const meridex::geometry::Radian& angle, double scale) {
  const double a = scale * std::cos(double(angle.radian)), b = scale * std::sin(double(angle.radian));
  const double cx = center.x, cy = center.y;
  const double v[6] = {a, b, (1 - a) * cx - b * cy, -b, a, b * cx + (1 - a) * cy};
  Mat m;
  store(m, 2, v);
  return m;
}

}  // namespace ovix

namespace ovix {
namespace {

using Points3 = std::vector<Point3d>;

// The points of an N x 3 one-channel or N x 1 / 1 x N three-channel 32F/64F matrix.
bool points_of(const Mat& m, Points3& pts) {
  if (m.dims != 2 || (m.depth() != OV_32F && m.depth() != OV_64F)) return false;
  int n;
  if (m.channels() == 1 && m.cols == 3) {
    n = m.rows;
  } else if (m.channels() == 3 && (m.cols == 1 || m.rows == 1)) {
    n = m.rows * m.cols;
  } else {
    return false;
  }
  pts.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The point index runs down the rows, except for a single-row three-channel matrix, where it
    // runs along the columns.
    const int r = m.channels() == 1 || m.cols == 1 ? i : 0, c = m.channels() == 3 && m.rows == 1 ? i : 0;
    double v[3];
    for (int k = 0; k < 3; ++k) {
      // k steps over columns in the one-channel layout (c is 0) and over channels in the other;
      // both are consecutive elements.
      const unsigned char* p =
          m.data + static_cast<size_t>(r) * m.step.p[0] + (static_cast<size_t>(c) * 3 + k) * m.elem_size1();
      v[k] = m.depth() == OV_32F ? *reinterpret_cast<const float*>(p) : *reinterpret_cast<const double*>(p);
    }
    pts[static_cast<size_t>(i)] = Point3d(v[0], v[1], v[2]);
  }
  return true;
}

// Least-squares fit over the points idx; false when they lie in one plane (rank below 4).
bool fit3d(const Points3& src, const Points3& dst, const std::vector<size_t>& idx, Eigen::Matrix<double, 3, 4>& a) {
  // Each output coordinate has four unknowns. This also catches the empty inlier set of a robust
  // fit that found no model.
  if (idx.size() < 4) return false;
  Eigen::MatrixXd s(idx.size(), 4), d(idx.size(), 3);
  for (size_t k = 0; k < idx.size(); ++k) {
    const Point3d& p = src[idx[k]];
    const Point3d& q = dst[idx[k]];
    s.row(static_cast<Eigen::Index>(k)) << p.x, p.y, p.z, 1.0;
    d.row(static_cast<Eigen::Index>(k)) << q.x, q.y, q.z;
  }
  const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(s);
  if (qr.rank() < 4) return false;
  a = qr.solve(d).transpose();
  // a may already be overwritten when this returns false, so callers use it only on success.
  return a.allFinite();
}

double residual(const Eigen::Matrix<double, 3, 4>& a, const Point3d& p, const Point3d& q) {
  const Eigen::Vector3d r = a * Eigen::Vector4d(p.x, p.y, p.z, 1.0) - Eigen::Vector3d(q.x, q.y, q.z);
  return r.norm();
}

void store34(Mat& m, const Eigen::Matrix<double, 3, 4>& a) {
  m.create(3, 4, OV_64FC1);
  for (int r = 0; r < 3; ++r) {
    double* p = reinterpret_cast<double*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
    for (int c = 0; c < 4; ++c) p[c] = a(r, c);
  }
}

}  // namespace

bool get_affine_mat_3d(const Points3& src, const Points3& dst, Mat& affine_mat) {
  if (src.size() != dst.size()) return false;
  std::vector<size_t> all(src.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  Eigen::Matrix<double, 3, 4> a;
  if (!fit3d(src, dst, all, a)) return false;
  store34(affine_mat, a);
  return true;
}

bool get_affine_mat_3d(const Mat& src, const Mat& dst, Mat& affine_mat) {
  Points3 s, d;
  // The points are copied out before anything is written, and the two matrices may differ in
  // layout and depth.
  return points_of(src, s) && points_of(dst, d) && get_affine_mat_3d(s, d, affine_mat);
}

// RANSAC: fits random four-point samples, keeps the largest inlier set, then refits on that whole
// set. The outputs are written only on success.
bool get_affine_mat_3d(const Points3& src, const Points3& dst, Mat& affine_mat, double threshold,
                       std::vector<bool>& mask, int max_iter) {
  const size_t n = src.size();
  // Four distinct indices must exist or the sampling loop below would never end; the negated test
  // also refuses a NaN threshold.
  if (n != dst.size() || n < 4 || !(threshold > 0) || max_iter <= 0) return false;
  std::mt19937 rng(0x5eedu);  // fixed: the same data give the same matrix and mask
  std::vector<size_t> best;
  for (int it = 0; it < max_iter; ++it) {
    std::vector<size_t> sample;
    while (sample.size() < 4) {
      const size_t k = static_cast<size_t>(rng() % n);
      if (std::find(sample.begin(), sample.end(), k) == sample.end()) sample.push_back(k);
    }
    Eigen::Matrix<double, 3, 4> a;
    // A coplanar sample still uses up one of the max_iter rounds.
    if (!fit3d(src, dst, sample, a)) continue;
    std::vector<size_t> in;
    for (size_t i = 0; i < n; ++i) {
      // The threshold is an inclusive distance in destination units: an offset of (3,4,0) passes
      // at 5.
      if (residual(a, src[i], dst[i]) <= threshold) in.push_back(i);
    }
    // Strictly greater, so the earliest of equally large sets wins.
    if (in.size() > best.size()) best.swap(in);
  }
  Eigen::Matrix<double, 3, 4> a;
  if (!fit3d(src, dst, best, a)) return false;
  mask.assign(n, false);
  // Recomputed with the refitted matrix, so the mask agrees with the returned transform and may
  // differ from the set it was fitted on.
  for (size_t i = 0; i < n; ++i) mask[i] = residual(a, src[i], dst[i]) <= threshold;
  store34(affine_mat, a);
  return true;
}

bool get_affine_mat_3d(const Mat& src, const Mat& dst, Mat& affine_mat, double threshold, std::vector<bool>& mask,
                       int max_iter) {
  Points3 s, d;
  return points_of(src, s) && points_of(dst, d) && get_affine_mat_3d(s, d, affine_mat, threshold, mask, max_iter);
}

}  // namespace ovix
