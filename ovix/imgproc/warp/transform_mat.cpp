// Builders of the affine, perspective and rotation matrices the warps take.  Point sets that do
// not determine a transform (too few points, collinear triples) are answered with false.

#include <cmath>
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
  return !(std::abs(ux * vy - uy * vx) > 1e-9 * scale);
}

bool any_collinear(const std::vector<GPoint>& p) {
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j)
      for (size_t k = j + 1; k < p.size(); ++k)
        if (collinear(p[i], p[j], p[k])) return true;
  return false;
}

void store(Mat& m, int rows, const double* v) {
  m.create(rows, 3, OV_64FC1);
  for (int r = 0; r < rows; ++r) {
    double* p = reinterpret_cast<double*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
    for (int c = 0; c < 3; ++c) p[c] = v[r * 3 + c];
  }
}

}  // namespace

bool get_affine_mat(const std::vector<GPoint>& src_points, const std::vector<GPoint>& dst_points, Mat& trans_matrix) {
  if (src_points.size() != 3 || dst_points.size() != 3 || any_collinear(src_points)) return false;
  Eigen::Matrix3d a;
  Eigen::Matrix<double, 3, 2> b;
  for (int i = 0; i < 3; ++i) {
    a.row(i) << src_points[size_t(i)].x, src_points[size_t(i)].y, 1.0;
    b.row(i) << dst_points[size_t(i)].x, dst_points[size_t(i)].y;
  }
  const Eigen::Matrix<double, 3, 2> x = a.fullPivLu().solve(b);
  if (!x.allFinite()) return false;
  const double v[6] = {x(0, 0), x(1, 0), x(2, 0), x(0, 1), x(1, 1), x(2, 1)};
  store(trans_matrix, 2, v);
  return true;
}

bool get_affine_mat(const GPoint& src_pt, const meridex::geometry::Radian& src_radian, const GPoint& dst_pt,
                    const meridex::geometry::Radian& dst_radian, Mat& trans_matrix) {
  const double d = double(dst_radian.radian) - double(src_radian.radian), c = std::cos(d), s = std::sin(d);
  if (!std::isfinite(c) || !std::isfinite(double(src_pt.x) + src_pt.y + dst_pt.x + dst_pt.y)) return false;
  const double v[6] = {c, -s, dst_pt.x - (c * src_pt.x - s * src_pt.y), s, c, dst_pt.y - (s * src_pt.x + c * src_pt.y)};
  store(trans_matrix, 2, v);
  return true;
}

bool get_perspective_mat(const std::vector<GPoint>& src_points, const std::vector<GPoint>& dst_points,
                         Mat& trans_matrix) {
  if (src_points.size() != 4 || dst_points.size() != 4 || any_collinear(src_points) || any_collinear(dst_points)) {
    return false;
  }
  // u = (a x + b y + c) / (g x + h y + 1), v = (d x + e y + f) / (g x + h y + 1).
  Eigen::Matrix<double, 8, 8> a = Eigen::Matrix<double, 8, 8>::Zero();
  Eigen::Matrix<double, 8, 1> b;
  for (int i = 0; i < 4; ++i) {
    const double x = src_points[size_t(i)].x, y = src_points[size_t(i)].y;
    const double u = dst_points[size_t(i)].x, v = dst_points[size_t(i)].y;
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

Mat get_rotation_mat2d(const GPoint& center, const meridex::geometry::Radian& angle, double scale) {
  const double a = scale * std::cos(double(angle.radian)), b = scale * std::sin(double(angle.radian));
  const double cx = center.x, cy = center.y;
  const double v[6] = {a, b, (1 - a) * cx - b * cy, -b, a, b * cx + (1 - a) * cy};
  Mat m;
  store(m, 2, v);
  return m;
}

}  // namespace ovix
