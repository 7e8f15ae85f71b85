// 2-D pose algebra on 2x3 OV_64FC1 matrices (homogeneous transforms with the row (0, 0, 1) left
// out).  A transform T added to a pose P gives T * P (T acts in the world frame, after P); the
// _local forms give P * T (T acts in the pose's own frame, before P).  Inputs are read into
// locals before the result is written, so the result may be the same matrix as an input.

#include <cmath>

#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

using GPoint = meridex::geometry::Point2f;

// Row-major 3x3 with the last row (0, 0, 1).
struct Affine {
  double m[6];
};

bool read_pose(const Mat& p, Affine& a) {
  if (p.dims != 2 || p.rows != 2 || p.cols != 3 || p.type() != OV_64FC1) return false;
  for (int r = 0; r < 2; ++r) {
    const double* row = reinterpret_cast<const double*>(p.data + static_cast<size_t>(r) * p.step.p[0]);
    for (int c = 0; c < 3; ++c) a.m[r * 3 + c] = row[c];
  }
  return true;
}

Affine multiply(const Affine& a, const Affine& b) {
  Affine r;
  for (int i = 0; i < 2; ++i) {
    const double* x = a.m + i * 3;
    r.m[i * 3 + 0] = x[0] * b.m[0] + x[1] * b.m[3];
    r.m[i * 3 + 1] = x[0] * b.m[1] + x[1] * b.m[4];
    r.m[i * 3 + 2] = x[0] * b.m[2] + x[1] * b.m[5] + x[2];
  }
  return r;
}

bool write_pose(const Affine& a, Mat& res) {
  for (double v : a.m) {
    if (!std::isfinite(v)) return false;
  }
  res.create(2, 3, OV_64FC1);
  for (int r = 0; r < 2; ++r) {
    double* row = reinterpret_cast<double*>(res.data + static_cast<size_t>(r) * res.step.p[0]);
    for (int c = 0; c < 3; ++c) row[c] = a.m[r * 3 + c];
  }
  return true;
}

// The linear map l (2x2, in m[0], m[1], m[3], m[4]) made to keep (cx, cy) fixed.
Affine about(Affine l, double cx, double cy) {
  l.m[2] = cx - (l.m[0] * cx + l.m[1] * cy);
  l.m[5] = cy - (l.m[3] * cx + l.m[4] * cy);
  return l;
}

Affine rotation(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return Affine{{c, -s, 0, s, c, 0}};
}

Affine scaling(double sx, double sy) { return Affine{{sx, 0, 0, 0, sy, 0}}; }

// x' = x + tan(angle_x) * y, y' = y + tan(angle_y) * x (the shear of the image warps).
Affine slant(double angle_x, double angle_y) { return Affine{{1, std::tan(angle_x), 0, std::tan(angle_y), 1, 0}}; }

// The reflection about the line through the origin with direction (dx, dy) (not zero).
Affine reflection(double dx, double dy) {
  const double n = dx * dx + dy * dy, a = (dx * dx - dy * dy) / n, b = 2 * dx * dy / n;
  return Affine{{a, b, 0, b, -a, 0}};
}

// res = t * src (world) or src * t (local).
bool add(const Mat& src, const Affine& t, bool local, Mat& res) {
  Affine p;
  if (!read_pose(src, p)) return false;
  return write_pose(local ? multiply(p, t) : multiply(t, p), res);
}

}  // namespace

bool pose2d_compose(const Mat& left, const Mat& right, Mat& res) {
  Affine l, r;
  if (!read_pose(left, l) || !read_pose(right, r)) return false;
  return write_pose(multiply(l, r), res);
}

bool pose2d_invert(const Mat& src, Mat& res) {
  Affine p;
  if (!read_pose(src, p)) return false;
  const double det = p.m[0] * p.m[4] - p.m[1] * p.m[3];
  if (!std::isfinite(det) || det == 0) return false;
  const double a = p.m[4] / det, b = -p.m[1] / det, c = -p.m[3] / det, d = p.m[0] / det;
  const Affine inv{{a, b, -(a * p.m[2] + b * p.m[5]), c, d, -(c * p.m[2] + d * p.m[5])}};
  return write_pose(inv, res);
}

bool pose2d_reflect(const Mat& src, const GPoint& p1, const GPoint& p2, Mat& res) {
  const double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
  if (dx == 0 && dy == 0) return false;
  return add(src, about(reflection(dx, dy), p1.x, p1.y), false, res);
}

bool pose2d_reflect_local(const Mat& src, const GPoint& p, Mat& res) {
  if (p.x == 0 && p.y == 0) return false;
  return add(src, reflection(p.x, p.y), true, res);
}

bool pose2d_rotate(const Mat& src, const GPoint& center, const meridex::geometry::Radian& angle, Mat& res) {
  return add(src, about(rotation(angle.radian), center.x, center.y), false, res);
}

bool pose2d_rotate_local(const Mat& src, const meridex::geometry::Radian& angle, Mat& res) {
  return add(src, rotation(angle.radian), true, res);
}

bool pose2d_scale(const Mat& src, const GPoint& center, double sx, double sy, Mat& res) {
  return add(src, about(scaling(sx, sy), center.x, center.y), false, res);
}

bool pose2d_scale_local(const Mat& src, double sx, double sy, Mat& res) {
  return add(src, scaling(sx, sy), true, res);
}

bool pose2d_slant(const Mat& src, const GPoint& center, const meridex::geometry::Radian& angle_x,
                  const meridex::geometry::Radian& angle_y, Mat& res) {
  return add(src, about(slant(angle_x.radian, angle_y.radian), center.x, center.y), false, res);
}

bool pose2d_slant_local(const Mat& src, const meridex::geometry::Radian& angle_x,
                        const meridex::geometry::Radian& angle_y, Mat& res) {
  return add(src, slant(angle_x.radian, angle_y.radian), true, res);
}

bool pose2d_translate(const Mat& src, double tx, double ty, Mat& res) {
  return add(src, Affine{{1, 0, tx, 0, 1, ty}}, false, res);
}

bool pose2d_translate_local(const Mat& src, double tx, double ty, Mat& res) {
  return add(src, Affine{{1, 0, tx, 0, 1, ty}}, true, res);
}

}  // namespace ovix
