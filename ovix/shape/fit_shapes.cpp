// Least-squares and robust fits of lines, circles and ellipses to point sets.

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ovix/shape/geometry_ops.h"

namespace ovix {
namespace {

using meridex::geometry::MultiPoint2f;
using Vec = Eigen::VectorXd;

constexpr int kMaxRobustPasses = 50;

bool points_finite(const MultiPoint2f& pts) {
  for (const auto& p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

bool mode_ok(FitMode mode, double clip) {
  if (mode == kLeastSquare) return true;
  return (mode == kHuber || mode == kTukey) && clip > 0 && std::isfinite(clip);
}

// Robust weights of the residuals r for the next pass; false once every weight is 0.
bool robust_weights(FitMode mode, double clip, const Vec& r, Vec& w) {
  std::vector<double> a(static_cast<size_t>(r.size()));
  for (Eigen::Index i = 0; i < r.size(); ++i) a[static_cast<size_t>(i)] = std::abs(r[i]);
  auto mid = a.begin() + static_cast<std::ptrdiff_t>(a.size() / 2);
  std::nth_element(a.begin(), mid, a.end());
  const double scale = 1.4826 * *mid;
  const double t = clip * scale;
  w.resize(r.size());
  if (!(t > 0)) {  // more than half the points fit exactly: keep those
    for (Eigen::Index i = 0; i < r.size(); ++i) w[i] = std::abs(r[i]) <= 1e-12 ? 1.0 : 0.0;
    return true;
  }
  bool any = false;
  for (Eigen::Index i = 0; i < r.size(); ++i) {
    const double ar = std::abs(r[i]);
    if (mode == kHuber) {
      w[i] = ar <= t ? 1.0 : t / ar;
    } else {
      const double u = ar / t;
      w[i] = u < 1.0 ? (1.0 - u * u) * (1.0 - u * u) : 0.0;
    }
    any = any || w[i] > 0;
  }
  return any;
}

// Runs fit(w) -> residuals once (least squares) or until the weights settle (robust modes).
template <class Fit>
bool irls(size_t n, FitMode mode, double clip, Fit fit) {
  Vec w = Vec::Ones(static_cast<Eigen::Index>(n));
  Vec r;
  if (!fit(w, r)) return false;
  if (mode == kLeastSquare) return true;
  for (int pass = 0; pass < kMaxRobustPasses; ++pass) {
    Vec nw;
    if (!robust_weights(mode, clip, r, nw)) return true;
    if (nw.sum() <= 0) return true;
    const double change = (nw - w).cwiseAbs().maxCoeff();
    w = nw;
    if (!fit(w, r)) return false;
    if (change < 1e-6) break;
  }
  return true;
}

// --- line -------------------------------------------------------------------------------------

struct LineFit {
  double cx, cy, dx, dy;  // weighted centroid and unit direction
};

bool fit_line_impl(const MultiPoint2f& pts, FitMode mode, double clip, LineFit& out) {
  if (pts.size() < 2 || !points_finite(pts) || !mode_ok(mode, clip)) return false;
  LineFit cur{};
  const bool ok = irls(pts.size(), mode, clip, [&](const Vec& w, Vec& r) {
    double sw = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const double wi = w[static_cast<Eigen::Index>(i)];
      sw += wi;
      sx += wi * pts[i].x;
      sy += wi * pts[i].y;
    }
    if (!(sw > 0)) return false;
    const double cx = sx / sw, cy = sy / sw;
    double sxx = 0, sxy = 0, syy = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const double wi = w[static_cast<Eigen::Index>(i)];
      const double x = pts[i].x - cx, y = pts[i].y - cy;
      sxx += wi * x * x;
      sxy += wi * x * y;
      syy += wi * y * y;
    }
    if (!(sxx + syy > 0)) return false;
    // Principal direction of the 2x2 scatter matrix.
    const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    cur = {cx, cy, std::cos(theta), std::sin(theta)};
    r.resize(static_cast<Eigen::Index>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
      r[static_cast<Eigen::Index>(i)] = -(pts[i].x - cx) * cur.dy + (pts[i].y - cy) * cur.dx;
    return true;
  });
  if (!ok) return false;
  const double along = (pts.back().x - pts.front().x) * cur.dx + (pts.back().y - pts.front().y) * cur.dy;
  if (along < 0 || (along == 0 && cur.dx < 0)) {
    cur.dx = -cur.dx;
    cur.dy = -cur.dy;
  }
  out = cur;
  return true;
}

// --- circle -----------------------------------------------------------------------------------

struct CircleFit {
  double cx, cy, r;
};

// Weighted Kasa fit: x^2 + y^2 + D x + E y + F = 0 in centred coordinates.
bool circle_algebraic(const MultiPoint2f& pts, const Vec& w, double mx, double my, CircleFit& c) {
  Eigen::Matrix3d a = Eigen::Matrix3d::Zero();
  Eigen::Vector3d b = Eigen::Vector3d::Zero();
  for (size_t i = 0; i < pts.size(); ++i) {
    const double wi = w[static_cast<Eigen::Index>(i)];
    const double x = pts[i].x - mx, y = pts[i].y - my;
    const Eigen::Vector3d row(x, y, 1.0);
    a += wi * row * row.transpose();
    b -= wi * (x * x + y * y) * row;
  }
  Eigen::ColPivHouseholderQR<Eigen::Matrix3d> qr(a);
  if (qr.rank() < 3) return false;
  const Eigen::Vector3d s = qr.solve(b);
  const double cx = -s[0] / 2, cy = -s[1] / 2;
  const double r2 = cx * cx + cy * cy - s[2];
  if (!(r2 > 0) || !std::isfinite(r2)) return false;
  c = {cx + mx, cy + my, std::sqrt(r2)};
  return true;
}

// Gauss-Newton on the weighted geometric residuals |p - c| - r (r fixed when fixed_r > 0).
bool circle_geometric(const MultiPoint2f& pts, const Vec& w, double fixed_r, CircleFit& c) {
  const bool free_r = !(fixed_r > 0);
  if (!free_r) c.r = fixed_r;
  for (int it = 0; it < 100; ++it) {
    Eigen::Matrix3d jtj = Eigen::Matrix3d::Zero();
    Eigen::Vector3d jtr = Eigen::Vector3d::Zero();
    for (size_t i = 0; i < pts.size(); ++i) {
      const double wi = w[static_cast<Eigen::Index>(i)];
      const double dx = pts[i].x - c.cx, dy = pts[i].y - c.cy;
      const double d = std::hypot(dx, dy);
      if (d == 0) continue;
      const Eigen::Vector3d j(-dx / d, -dy / d, -1.0);
      const double res = d - c.r;
      jtj += wi * j * j.transpose();
      jtr += wi * j * res;
    }
    Eigen::Vector3d step;
    if (free_r) {
      Eigen::ColPivHouseholderQR<Eigen::Matrix3d> qr(jtj);
      if (qr.rank() < 3) return false;
      step = -qr.solve(jtr);
    } else {
      const Eigen::Matrix2d m = jtj.topLeftCorner<2, 2>();
      Eigen::ColPivHouseholderQR<Eigen::Matrix2d> qr(m);
      if (qr.rank() < 2) return false;
      const Eigen::Vector2d s2 = -qr.solve(jtr.head<2>());
      step = Eigen::Vector3d(s2[0], s2[1], 0.0);
    }
    c.cx += step[0];
    c.cy += step[1];
    c.r += step[2];
    if (!std::isfinite(c.cx) || !std::isfinite(c.cy) || !std::isfinite(c.r)) return false;
    if (step.norm() <= 1e-12 * (1.0 + std::abs(c.r) + std::abs(c.cx) + std::abs(c.cy))) break;
  }
  return c.r > 0;
}

bool fit_circle_impl(const MultiPoint2f& pts, double fixed_r, FitMode mode, double clip, CircleFit& out) {
  if (pts.size() < 3 || !points_finite(pts) || !mode_ok(mode, clip) || std::isnan(fixed_r)) return false;
  double mx = 0, my = 0;
  for (const auto& p : pts) {
    mx += p.x;
    my += p.y;
  }
  mx /= static_cast<double>(pts.size());
  my /= static_cast<double>(pts.size());
  CircleFit cur{};
  bool started = false;
  const bool ok = irls(pts.size(), mode, clip, [&](const Vec& w, Vec& r) {
    if (!started) {
      if (!circle_algebraic(pts, w, mx, my, cur)) return false;
      started = true;
    }
    if (!circle_geometric(pts, w, fixed_r, cur)) return false;
    r.resize(static_cast<Eigen::Index>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
      r[static_cast<Eigen::Index>(i)] = std::hypot(pts[i].x - cur.cx, pts[i].y - cur.cy) - cur.r;
    return true;
  });
  if (!ok) return false;
  out = cur;
  return true;
}

// --- ellipse ----------------------------------------------------------------------------------

struct EllipseFit {
  double cx, cy, a, b, angle;  // semi-axes a >= b, angle of the major axis in (-pi/2, pi/2]
};

// Centre, semi-axes and angle of the conic A x^2 + B xy + C y^2 + D x + E y + F = 0.
bool conic_to_ellipse(const Eigen::Matrix<double, 6, 1>& k, EllipseFit& e) {
  const double A = k[0], B = k[1], C = k[2], D = k[3], E = k[4], F = k[5];
  const double det = 4 * A * C - B * B;
  if (!(det > 0)) return false;
  const double cx = (B * E - 2 * C * D) / det;
  const double cy = (B * D - 2 * A * E) / det;
  const double f0 = A * cx * cx + B * cx * cy + C * cy * cy + D * cx + E * cy + F;
  // Eigen decomposition of [[A, B/2], [B/2, C]].
  Eigen::Matrix2d m;
  m << A, B / 2, B / 2, C;
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> es(m);
  const double l0 = es.eigenvalues()[0], l1 = es.eigenvalues()[1];
  // Both eigenvalues share the sign opposite to f0 for a real ellipse.
  const double s0 = -f0 / l0, s1 = -f0 / l1;
  if (!(s0 > 0) || !(s1 > 0)) return false;
  // The smaller eigenvalue belongs to the major axis.
  const double a = std::sqrt(std::abs(l0) < std::abs(l1) ? s0 : s1);
  const double b = std::sqrt(std::abs(l0) < std::abs(l1) ? s1 : s0);
  const Eigen::Vector2d v = es.eigenvectors().col(std::abs(l0) < std::abs(l1) ? 0 : 1);
  double ang = std::atan2(v[1], v[0]);
  if (ang <= -M_PI / 2) ang += M_PI;
  if (ang > M_PI / 2) ang -= M_PI;
  e = {cx, cy, a, b, ang};
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(cx) && std::isfinite(cy);
}

// Direct ellipse fit on the weighted, normalised points (Halir-Flusser partition).
bool ellipse_direct(const MultiPoint2f& pts, const Vec& w, double mx, double my, double sc,
                    Eigen::Matrix<double, 6, 1>& conic) {
  Eigen::Matrix3d s1 = Eigen::Matrix3d::Zero(), s2 = Eigen::Matrix3d::Zero(), s3 = Eigen::Matrix3d::Zero();
  for (size_t i = 0; i < pts.size(); ++i) {
    const double wi = w[static_cast<Eigen::Index>(i)];
    if (wi == 0) continue;
    const double x = (pts[i].x - mx) / sc, y = (pts[i].y - my) / sc;
    const Eigen::Vector3d q(x * x, x * y, y * y), l(x, y, 1.0);
    s1 += wi * q * q.transpose();
    s2 += wi * q * l.transpose();
    s3 += wi * l * l.transpose();
  }
  Eigen::FullPivLU<Eigen::Matrix3d> lu(s3);
  if (!lu.isInvertible()) return false;
  const Eigen::Matrix3d t = -lu.solve(s2.transpose());
  const Eigen::Matrix3d m0 = s1 + s2 * t;
  // Premultiply by the inverse of the constraint matrix [[0,0,2],[0,-1,0],[2,0,0]].
  Eigen::Matrix3d m;
  m.row(0) = m0.row(2) / 2;
  m.row(1) = -m0.row(1);
  m.row(2) = m0.row(0) / 2;
  Eigen::EigenSolver<Eigen::Matrix3d> es(m);
  if (es.info() != Eigen::Success) return false;
  int best = -1;
  double best_val = 0;
  for (int i = 0; i < 3; ++i) {
    const Eigen::Vector3d v = es.eigenvectors().col(i).real();
    const double cond = 4 * v[0] * v[2] - v[1] * v[1];
    if (cond > 0 && std::abs(es.eigenvectors().col(i).imag().norm()) < 1e-9) {
      const double val = std::abs(es.eigenvalues()[i].real());
      if (best < 0 || val < best_val) {
        best = i;
        best_val = val;
      }
    }
  }
  if (best < 0) return false;
  const Eigen::Vector3d a1 = es.eigenvectors().col(best).real();
  const Eigen::Vector3d a2 = t * a1;
  // Back to pixel coordinates: x = (X - mx) / sc.
  const double A = a1[0], B = a1[1], C = a1[2], D = a2[0], E = a2[1], F = a2[2];
  const double s = 1.0 / sc;
  const double A2 = A * s * s, B2 = B * s * s, C2 = C * s * s, D2 = D * s, E2 = E * s;
  conic[0] = A2;
  conic[1] = B2;
  conic[2] = C2;
  conic[3] = -2 * A2 * mx - B2 * my + D2;
  conic[4] = -2 * C2 * my - B2 * mx + E2;
  conic[5] = A2 * mx * mx + B2 * mx * my + C2 * my * my - D2 * mx - E2 * my + F;
  return true;
}

// Sampson distance of a point to a conic: the algebraic value over its gradient length.
double sampson(const Eigen::Matrix<double, 6, 1>& k, double x, double y) {
  const double v = k[0] * x * x + k[1] * x * y + k[2] * y * y + k[3] * x + k[4] * y + k[5];
  const double gx = 2 * k[0] * x + k[1] * y + k[3], gy = k[1] * x + 2 * k[2] * y + k[4];
  const double g = std::hypot(gx, gy);
  return g > 0 ? v / g : 0.0;
}

void centre_and_scale(const MultiPoint2f& pts, double& mx, double& my, double& sc) {
  mx = my = 0;
  for (const auto& p : pts) {
    mx += p.x;
    my += p.y;
  }
  mx /= static_cast<double>(pts.size());
  my /= static_cast<double>(pts.size());
  sc = 0;
  for (const auto& p : pts) sc += std::hypot(p.x - mx, p.y - my);
  sc /= static_cast<double>(pts.size());
}

bool fit_ellipse_impl(const MultiPoint2f& pts, FitMode mode, double clip, EllipseFit& out) {
  if (pts.size() < 5 || !points_finite(pts) || !mode_ok(mode, clip)) return false;
  double mx, my, sc;
  centre_and_scale(pts, mx, my, sc);
  if (!(sc > 0)) return false;
  Eigen::Matrix<double, 6, 1> conic;
  const bool ok = irls(pts.size(), mode, clip, [&](const Vec& w, Vec& r) {
    if (!ellipse_direct(pts, w, mx, my, sc, conic)) return false;
    r.resize(static_cast<Eigen::Index>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) r[static_cast<Eigen::Index>(i)] = sampson(conic, pts[i].x, pts[i].y);
    return true;
  });
  return ok && conic_to_ellipse(conic, out);
}

// Axis-parallel conic A u^2 + C v^2 + D u + E v + F = 0 in the frame turned by angle (u along
// the given axis), least squares with A + C = 1.
bool fit_ellipse_fixed_angle(const MultiPoint2f& pts, double angle, EllipseFit& out) {
  if (pts.size() < 4 || !points_finite(pts) || !std::isfinite(angle)) return false;
  double mx, my, sc;
  centre_and_scale(pts, mx, my, sc);
  if (!(sc > 0)) return false;
  const double ca = std::cos(angle), sa = std::sin(angle);
  // Unknowns A, D, E, F with C = 1 - A: A (u^2 - v^2) + D u + E v + F = -v^2.
  Eigen::Matrix4d n = Eigen::Matrix4d::Zero();
  Eigen::Vector4d rhs = Eigen::Vector4d::Zero();
  for (const auto& p : pts) {
    const double x = (p.x - mx) / sc, y = (p.y - my) / sc;
    const double u = ca * x + sa * y, v = -sa * x + ca * y;
    const Eigen::Vector4d row(u * u - v * v, u, v, 1.0);
    n += row * row.transpose();
    rhs += row * (-v * v);
  }
  Eigen::ColPivHouseholderQR<Eigen::Matrix4d> qr(n);
  if (qr.rank() < 4) return false;
  const Eigen::Vector4d s = qr.solve(rhs);
  const double A = s[0], C = 1 - s[0], D = s[1], E = s[2], F = s[3];
  if (!(A * C > 0)) return false;
  const double u0 = -D / (2 * A), v0 = -E / (2 * C);
  const double g = A * u0 * u0 + C * v0 * v0 - F;
  const double su = g / A, sv = g / C;
  if (!(su > 0) || !(sv > 0)) return false;
  double a = std::sqrt(su) * sc, b = std::sqrt(sv) * sc;
  double ang = angle;
  if (b > a) {
    std::swap(a, b);
    ang += M_PI / 2;
  }
  ang = std::remainder(ang, M_PI);
  if (ang <= -M_PI / 2) ang += M_PI;
  out = {mx + sc * (ca * u0 - sa * v0), my + sc * (sa * u0 + ca * v0), a, b, ang};
  return std::isfinite(out.cx) && std::isfinite(out.cy);
}

meridex::geometry::Ellipse2f to_ellipse(const EllipseFit& e) {
  meridex::geometry::Ellipse2f r;
  r.center = meridex::geometry::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  r.axis = meridex::geometry::Size2f(static_cast<float>(e.a), static_cast<float>(e.b));
  r.radian = meridex::geometry::Radian(static_cast<float>(e.angle));
  return r;
}

}  // namespace

bool fit_line(const MultiPoint2f& pts, meridex::geometry::Line2f& res, FitMode fit_mode, double clip_factor) {
  LineFit f;
  if (!fit_line_impl(pts, fit_mode, clip_factor, f)) return false;
  res = meridex::geometry::Line2f(
      meridex::geometry::Point2f(static_cast<float>(f.cx), static_cast<float>(f.cy)),
      meridex::geometry::Vector2f(static_cast<float>(f.dx), static_cast<float>(f.dy)));
  return true;
}

bool fit_line(const MultiPoint2f& pts, meridex::geometry::Point2f& point, meridex::geometry::Vector2f& direction,
              FitMode fit_mode, double clip_factor) {
  LineFit f;
  if (!fit_line_impl(pts, fit_mode, clip_factor, f)) return false;
  point = meridex::geometry::Point2f(static_cast<float>(f.cx), static_cast<float>(f.cy));
  direction = meridex::geometry::Vector2f(static_cast<float>(f.dx), static_cast<float>(f.dy));
  return true;
}

bool fit_circle(const MultiPoint2f& pts, meridex::geometry::Circle2f& res, FitMode fit_mode, double clip_factor) {
  return fit_circle(pts, res, 0.0, fit_mode, clip_factor);
}

bool fit_circle(const MultiPoint2f& pts, meridex::geometry::Circle2f& res, double radius, FitMode fit_mode,
                double clip_factor) {
  CircleFit c;
  if (!fit_circle_impl(pts, radius > 0 && std::isfinite(radius) ? radius : 0.0, fit_mode, clip_factor, c))
    return false;
  res.center = meridex::geometry::Point2f(static_cast<float>(c.cx), static_cast<float>(c.cy));
  res.radius = static_cast<float>(c.r);
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::Ellipse2f& res, FitMode fit_mode, double clip_factor) {
  EllipseFit e;
  if (!fit_ellipse_impl(pts, fit_mode, clip_factor, e)) return false;
  res = to_ellipse(e);
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::RotateRect2f& res, FitMode fit_mode,
                 double clip_factor) {
  EllipseFit e;
  if (!fit_ellipse_impl(pts, fit_mode, clip_factor, e)) return false;
  res.center = meridex::geometry::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  res.size = meridex::geometry::Size2f(static_cast<float>(2 * e.a), static_cast<float>(2 * e.b));
  res.radian = meridex::geometry::Radian(static_cast<float>(e.angle));
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::Ellipse2f& res, bool fixed_angle,
                 const meridex::geometry::Radian& angle) {
  EllipseFit e;
  const bool ok = fixed_angle ? fit_ellipse_fixed_angle(pts, angle.radian, e)
                              : fit_ellipse_impl(pts, kLeastSquare, 1.0, e);
  if (!ok) return false;
  res = to_ellipse(e);
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::Point2f& center, Size2f& size,
                 meridex::geometry::Radian& angle, FitMode fit_mode, double clip_factor) {
  EllipseFit e;
  if (!fit_ellipse_impl(pts, fit_mode, clip_factor, e)) return false;
  center = meridex::geometry::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  size = Size2f(static_cast<float>(2 * e.a), static_cast<float>(2 * e.b));
  angle = meridex::geometry::Radian(static_cast<float>(e.angle));
  return true;
}

}  // namespace ovix
