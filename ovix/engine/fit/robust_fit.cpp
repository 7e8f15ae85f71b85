// Least-squares and robust fits, minimal samples and residuals of lines, circles, ellipses,
// planes and spheres.

#include "ovix/fit/robust_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/fit/robust_weights.h"

namespace ovix {
namespace fit {
namespace {

using Vec = Eigen::VectorXd;

// Cap on the reweighting passes after the first fit. Reaching it is no failure: irls then keeps
// the last model.
constexpr int kMaxRobustPasses = 50;

// Reads the first D coordinates of each point; whatever else lies within the stride is not looked
// at.
template <int D>
bool points_finite(PointSpan<D> pts) {
  for (size_t i = 0; i < pts.size; ++i)
    for (int k = 0; k < D; ++k)
      if (!std::isfinite(pts[i][k])) return false;
  return true;
}

// Least squares ignores clip; the two robust modes need it finite and positive, since it
// multiplies the residual scale. NaN fails clip > 0, and a mode outside the three is refused.
bool mode_ok(FitMode mode, double clip) {
  if (mode == kLeastSquare) return true;
  return (mode == kHuber || mode == kTukey) && clip > 0 && std::isfinite(clip);
}

// The order of the tests matters: pointer and stride are checked before points_finite reads
// through them. Since the callers pass a min_count of at least 2, the means and medians taken
// later have points to work on.
template <int D>
bool usable(PointSpan<D> pts, size_t min_count, FitMode mode, double clip) {
  return pts.size >= min_count && pts.data != nullptr && pts.stride >= static_cast<size_t>(D) &&
         points_finite(pts) && mode_ok(mode, clip);
}

// A minimal sample must hold exactly count points; a larger set is refused rather than cut short.
template <int D>
bool sample_ok(PointSpan<D> pts, size_t count) {
  return pts.size == count && pts.data != nullptr && pts.stride >= static_cast<size_t>(D) && points_finite(pts);
}

// Robust weights of the residuals r for the next pass; false once every weight is 0.
bool robust_weights(FitMode mode, double clip, const Vec& r, Vec& w) {
  // Works on a copy, because nth_element reorders its input while r must stay matched to the
  // points.
  std::vector<double> a(static_cast<size_t>(r.size()));
  for (Eigen::Index i = 0; i < r.size(); ++i) a[static_cast<size_t>(i)] = std::abs(r[i]);
  auto mid = a.begin() + static_cast<std::ptrdiff_t>(a.size() / 2);
  std::nth_element(a.begin(), mid, a.end());
  // The median absolute residual times 1.4826 estimates the standard deviation of normally
  // distributed residuals and is hardly moved by outliers. For an even count the upper middle is
  // taken: residuals 1, 2, 3, 4 give 3, a scale of 4.4478, and with clip 2 a threshold of 8.8956.
  const double scale = 1.4826 * *mid;
  const double t = clip * scale;
  w.resize(r.size());
  if (!(t > 0)) {  // more than half the points fit exactly: keep those
    for (Eigen::Index i = 0; i < r.size(); ++i) w[i] = std::abs(r[i]) <= 1e-12 ? 1.0 : 0.0;
    return true;
  }
  bool any = false;
  for (Eigen::Index i = 0; i < r.size(); ++i) {
    w[i] = detail::robust_weight(mode, r[i], t);
    any = any || w[i] > 0;
  }
  // False tells irls to stop before refitting, so the model of the previous pass stands.
  return any;
}

// Runs fit(w) -> residuals once (least squares) or until the weights settle (robust modes).
template <class Fit>
bool irls(size_t n, FitMode mode, double clip, Fit fit) {
  // Unit weights make the first pass a plain least-squares fit, which supplies the residuals for
  // the first robust weights. The callback must fill r with one residual per point from the model
  // it has just fitted, and keep that model itself; irls handles nothing but weights and
  // residuals.
  Vec w = Vec::Ones(static_cast<Eigen::Index>(n));
  Vec r;
  if (!fit(w, r)) return false;
  if (mode == kLeastSquare) return true;
  for (int pass = 0; pass < kMaxRobustPasses; ++pass) {
    Vec nw;
    // Weights that have all vanished end the iteration with success: the callback's last model
    // already fits its own weights.
    if (!robust_weights(mode, clip, r, nw)) return true;
    if (nw.sum() <= 0) return true;
    // The change is measured before the refit but tested after it, so the model kept belongs to
    // the newest weights even on the last pass.
    const double change = (nw - w).cwiseAbs().maxCoeff();
    w = nw;
    // A failure in a later pass fails the whole fit; the earlier model is not handed out instead.
    if (!fit(w, r)) return false;
    if (change < 1e-6) break;
  }
  return true;
}

template <int D>
Eigen::Matrix<double, D, 1> point(PointSpan<D> pts, size_t i) {
  return Eigen::Map<const Eigen::Matrix<double, D, 1>>(pts[i]);
}

// Divides by the number of points, so the set must not be empty.
template <int D>
Eigen::Matrix<double, D, 1> mean(PointSpan<D> pts) {
  Eigen::Matrix<double, D, 1> m = Eigen::Matrix<double, D, 1>::Zero();
  for (size_t i = 0; i < pts.size; ++i) m += point(pts, i);
  return m / static_cast<double>(pts.size);
}

bool all_finite(std::initializer_list<double> v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// --- circles and spheres: one n-sphere fit in 2 and 3 dimensions ------------------------------

template <int D>
struct Ball {
  Eigen::Matrix<double, D, 1> c;
  double r;
};

// Weighted algebraic fit |x|^2 + g.x + h = 0 in coordinates centred on m.
template <int D>
bool ball_algebraic(PointSpan<D> pts, const Vec& w, const Eigen::Matrix<double, D, 1>& m, Ball<D>& b) {
  using Row = Eigen::Matrix<double, D + 1, 1>;
  // Normal equations for the unknowns (g, h): each point adds the row (x, 1) with the right side
  // -|x|^2. For (1,0), (-1,0), (0,1), (0,-1) the matrix is diag(2, 2, 4) and the right side (0, 0,
  // -4), so g = 0, h = -1 and the radius is 1.
  Eigen::Matrix<double, D + 1, D + 1> a = Eigen::Matrix<double, D + 1, D + 1>::Zero();
  Row rhs = Row::Zero();
  for (size_t i = 0; i < pts.size; ++i) {
    const double wi = w[static_cast<Eigen::Index>(i)];
    const Eigen::Matrix<double, D, 1> x = point(pts, i) - m;
    Row row;
    row << x, 1.0;
    a += wi * row * row.transpose();
    rhs -= wi * x.squaredNorm() * row;
  }
  Eigen::ColPivHouseholderQR<Eigen::Matrix<double, D + 1, D + 1>> qr(a);
  // The rank falls short when the points that carry weight lie on one line (D = 2) or one plane (D
  // = 3), where no finite ball is determined.
  if (qr.rank() < D + 1) return false;
  const Row s = qr.solve(rhs);
  // Completing the square gives the centre -g / 2 and r^2 = |c|^2 - h. A value of zero or less
  // describes no real ball and is refused.
  const Eigen::Matrix<double, D, 1> c = -s.template head<D>() / 2;
  const double r2 = c.squaredNorm() - s[D];
  if (!(r2 > 0) || !std::isfinite(r2)) return false;
  b.c = c + m;
  b.r = std::sqrt(r2);
  return true;
}

// Gauss-Newton on the weighted geometric residuals |p - c| - r (r fixed when fixed_r > 0).
template <int D>
bool ball_geometric(PointSpan<D> pts, const Vec& w, double fixed_r, Ball<D>& b) {
  using Jac = Eigen::Matrix<double, D + 1, 1>;
  using Normal = Eigen::Matrix<double, D + 1, D + 1>;
  // A fixed_r of 0 or less leaves the radius free. The centre in b is the starting point either
  // way, so the caller must have set it; the starting radius matters just when it is free.
  const bool free_r = !(fixed_r > 0);
  if (!free_r) b.r = fixed_r;
  // Running out of iterations is accepted with the last estimate; a rank loss or a value that is
  // not finite fails the fit.
  for (int it = 0; it < 100; ++it) {
    Normal jtj = Normal::Zero();
    Jac jtr = Jac::Zero();
    for (size_t i = 0; i < pts.size; ++i) {
      const double wi = w[static_cast<Eigen::Index>(i)];
      const Eigen::Matrix<double, D, 1> d = point(pts, i) - b.c;
      const double len = d.norm();
      // A point exactly on the centre has no direction to take a derivative along, and dividing by
      // len would bring NaN into the sums. It sits out this iteration.
      if (len == 0) continue;
      Jac j;
      // Derivatives of |p - c| - r: minus the unit vector from centre to point for the centre, -1
      // for the radius.
      j << -d / len, -1.0;
      const double res = len - b.r;
      jtj += wi * j * j.transpose();
      jtr += wi * j * res;
    }
    Jac step = Jac::Zero();
    if (free_r) {
      Eigen::ColPivHouseholderQR<Normal> qr(jtj);
      if (qr.rank() < D + 1) return false;
      step = -qr.solve(jtr);
    } else {
      // With the radius fixed, its row and column are left out of the system. step[D] stays 0, so
      // the update below leaves b.r as it was.
      const Eigen::Matrix<double, D, D> m = jtj.template topLeftCorner<D, D>();
      Eigen::ColPivHouseholderQR<Eigen::Matrix<double, D, D>> qr(m);
      if (qr.rank() < D) return false;
      step.template head<D>() = -qr.solve(jtr.template head<D>());
    }
    b.c += step.template head<D>();
    b.r += step[D];
    if (!b.c.allFinite() || !std::isfinite(b.r)) return false;
    // The bound grows with the size and position of the ball, because an absolute 1e-12 would be
    // out of reach of rounding at large coordinates.
    if (step.norm() <= 1e-12 * (1.0 + std::abs(b.r) + b.c.template lpNorm<1>())) break;
  }
  // Nothing in the steps keeps a free radius positive, so its sign is checked at the end.
  return b.r > 0;
}

// Asks for D + 1 points even when the radius is fixed, since the algebraic start solves for the
// radius as well. out is written on success alone.
template <int D>
bool fit_ball(PointSpan<D> pts, double fixed_r, FitMode mode, double clip, Ball<D>& out) {
  if (!usable(pts, D + 1, mode, clip) || std::isnan(fixed_r)) return false;
  const Eigen::Matrix<double, D, 1> m = mean(pts);
  Ball<D> cur{};
  bool started = false;
  const bool ok = irls(pts.size, mode, clip, [&](const Vec& w, Vec& r) {
    // The algebraic fit runs once, with the unit weights of the first pass. Later passes start the
    // geometric fit from the previous ball in cur, which lies close to the answer when the weights
    // change little.
    if (!started) {
      if (!ball_algebraic(pts, w, m, cur)) return false;
      started = true;
    }
    if (!ball_geometric(pts, w, fixed_r, cur)) return false;
    r.resize(static_cast<Eigen::Index>(pts.size));
    for (size_t i = 0; i < pts.size; ++i) r[static_cast<Eigen::Index>(i)] = (point(pts, i) - cur.c).norm() - cur.r;
    return true;
  });
  if (!ok) return false;
  out = cur;
  return true;
}

// The n-sphere through D + 1 points: |x - p0|^2 = r^2 gives D linear equations for the centre.
template <int D>
bool ball_through(PointSpan<D> s, Ball<D>& out) {
  if (!sample_ok(s, D + 1)) return false;
  const Eigen::Matrix<double, D, 1> p0 = point(s, 0);
  Eigen::Matrix<double, D, D> a;
  Eigen::Matrix<double, D, 1> b;
  double scale = 0;
  for (int k = 0; k < D; ++k) {
    const Eigen::Matrix<double, D, 1> d = point(s, static_cast<size_t>(k + 1)) - p0;
    // Subtracting the equation of p0 removes the squares and leaves 2 d.c = |d|^2. For (0,0),
    // (2,0), (0,2) the rows are (4,0) and (0,4) with right sides 4 and 4, so c = (1,1) and r =
    // sqrt(2).
    a.row(k) = 2 * d.transpose();
    b[k] = d.squaredNorm();
    scale = std::max(scale, d.squaredNorm());
  }
  if (!(scale > 0)) return false;
  Eigen::FullPivLU<Eigen::Matrix<double, D, D>> lu(a);
  // The threshold is relative to the largest pivot, so samples that are nearly collinear or
  // coplanar are refused at any size, not just exactly degenerate ones.
  lu.setThreshold(1e-10);
  if (!lu.isInvertible()) return false;
  const Eigen::Matrix<double, D, 1> c = lu.solve(b);  // relative to p0
  // The centre is still relative to p0, which lies on the ball, so its length is the radius.
  const double r = c.norm();
  if (!c.allFinite() || !(r > 0) || !std::isfinite(r)) return false;
  out.c = c + p0;
  out.r = r;
  return true;
}

// --- ellipses ---------------------------------------------------------------------------------

using Conic = Eigen::Matrix<double, 6, 1>;

// Centre, semi-axes and angle of the conic A x^2 + B xy + C y^2 + D x + E y + F = 0.
bool conic_to_ellipse(const Conic& k, Ellipse2& e) {
  const double A = k[0], B = k[1], C = k[2], D = k[3], E = k[4], F = k[5];
  // A positive value marks an ellipse; parabolas give 0 and hyperbolas a negative value. It also
  // ensures that the centre exists and that neither eigenvalue below is zero in exact arithmetic.
  const double det = 4 * A * C - B * B;
  if (!(det > 0)) return false;
  const double cx = (B * E - 2 * C * D) / det;
  const double cy = (B * D - 2 * A * E) / det;
  // The conic's value at its centre. Along the eigenvectors the conic reads l0 p^2 + l1 q^2 = -f0,
  // so the squared semi-axes are -f0 / l. For x^2 + 4y^2 - 4 = 0: f0 = -4, eigenvalues 1 and 4,
  // semi-axes 2 and 1. A common factor of the coefficients, even a negative one, cancels.
  const double f0 = A * cx * cx + B * cx * cy + C * cy * cy + D * cx + E * cy + F;
  Eigen::Matrix2d m;
  m << A, B / 2, B / 2, C;
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> es(m);
  const double l0 = es.eigenvalues()[0], l1 = es.eigenvalues()[1];
  // Both eigenvalues share the sign opposite to f0 for a real ellipse.
  const double s0 = -f0 / l0, s1 = -f0 / l1;
  if (!(s0 > 0) || !(s1 > 0)) return false;
  // The smaller eigenvalue belongs to the major axis.
  const bool first_major = std::abs(l0) < std::abs(l1);
  const double a = std::sqrt(first_major ? s0 : s1);
  const double b = std::sqrt(first_major ? s1 : s0);
  const Eigen::Vector2d v = es.eigenvectors().col(first_major ? 0 : 1);
  // An eigenvector's sign is arbitrary, so the angle is folded into (-pi/2, pi/2]: -3pi/4 becomes
  // pi/4. One shift is enough, as atan2 stays within [-pi, pi].
  double ang = std::atan2(v[1], v[0]);
  if (ang <= -M_PI / 2) ang += M_PI;
  if (ang > M_PI / 2) ang -= M_PI;
  if (!all_finite({a, b, cx, cy, ang}) || !(b > 0)) return false;
  e = {cx, cy, a, b, ang};
  return true;
}

// Conic coefficients in pixel coordinates of a conic fitted on x' = (x - mx) / sc.
Conic unnormalise(const Conic& n, double mx, double my, double sc) {
  // Substitutes x' = (x - mx) / sc and collects powers, so quadratic terms take s^2 and linear
  // ones s. With mx = 1, my = 0, sc = 2 the unit circle becomes 0.25x^2 + 0.25y^2 - 0.5x - 0.75,
  // the circle of radius 2 about (1, 0).
  const double s = 1.0 / sc;
  const double A = n[0] * s * s, B = n[1] * s * s, C = n[2] * s * s, D = n[3] * s, E = n[4] * s;
  Conic k;
  k << A, B, C, -2 * A * mx - B * my + D, -2 * C * my - B * mx + E,
      A * mx * mx + B * mx * my + C * my * my - D * mx - E * my + n[5];
  return k;
}

// sc is the mean distance from the centroid. It is 0 when all points coincide, so callers must
// test it before dividing by it.
void centre_and_scale(Points2 pts, double& mx, double& my, double& sc) {
  const Eigen::Vector2d m = mean(pts);
  mx = m[0];
  my = m[1];
  sc = 0;
  for (size_t i = 0; i < pts.size; ++i) sc += std::hypot(pts[i][0] - mx, pts[i][1] - my);
  sc /= static_cast<double>(pts.size);
}

// Direct ellipse fit on the weighted, normalised points (Halir-Flusser partition).
bool ellipse_direct(Points2 pts, const Vec& w, double mx, double my, double sc, Conic& conic) {
  // The scatter matrix in blocks: s1 for the quadratic terms, s3 for the linear and constant ones,
  // s2 for their products.
  Eigen::Matrix3d s1 = Eigen::Matrix3d::Zero(), s2 = Eigen::Matrix3d::Zero(), s3 = Eigen::Matrix3d::Zero();
  for (size_t i = 0; i < pts.size; ++i) {
    const double wi = w[static_cast<Eigen::Index>(i)];
    if (wi == 0) continue;
    const double x = (pts[i][0] - mx) / sc, y = (pts[i][1] - my) / sc;
    const Eigen::Vector3d q(x * x, x * y, y * y), l(x, y, 1.0);
    s1 += wi * q * q.transpose();
    s2 += wi * q * l.transpose();
    s3 += wi * l * l.transpose();
  }
  Eigen::FullPivLU<Eigen::Matrix3d> lu(s3);
  // s3 is singular when the weighted points lie on one line, which leaves the linear terms
  // undetermined.
  if (!lu.isInvertible()) return false;
  // For given quadratic coefficients a1, the best linear ones are t * a1. Putting that back leaves
  // a 3x3 problem in a1 alone.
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
    // Proportional to the ellipse discriminant and quadratic in v, so the eigenvector's arbitrary
    // sign and length do not affect the test.
    const double cond = 4 * v[0] * v[2] - v[1] * v[1];
    if (cond > 0 && std::abs(es.eigenvectors().col(i).imag().norm()) < 1e-9) {
      // Should rounding let more than one eigenvector pass, the one with the smallest eigenvalue
      // in magnitude wins, as the eigenvalue measures the algebraic error.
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
  Conic n;
  n << a1, a2;
  conic = unnormalise(n, mx, my, sc);
  return true;
}

// Sampson distance of a point to a conic: the algebraic value over its gradient length.
double sampson(const Conic& k, double x, double y) {
  // A first-order estimate, good close to the curve: for x^2 + y^2 - 1 at (2, 0) it gives 3 / 4
  // where the true distance is 1. Its sign follows the overall sign of the coefficients.
  const double v = k[0] * x * x + k[1] * x * y + k[2] * y * y + k[3] * x + k[4] * y + k[5];
  const double gx = 2 * k[0] * x + k[1] * y + k[3], gy = k[1] * x + 2 * k[2] * y + k[4];
  const double g = std::hypot(gx, gy);
  return g > 0 ? v / g : 0.0;
}

// Signed distance of (u, v), in the ellipse's own frame, to the ellipse with semi-axes a >= b:
// the closest point by the curvature-centre iteration (converges to double precision within a few
// steps from the 45-degree start), negative inside.
double ellipse_frame_distance(double a, double b, double u, double v) {
  // The ellipse is symmetric about both axes, so the search is confined to the first quadrant.
  const double pu = std::abs(u), pv = std::abs(v);
  double tx = M_SQRT1_2, ty = M_SQRT1_2;
  const double k = a * a - b * b;
  for (int it = 0; it < 4; ++it) {
    const double x = a * tx, y = b * ty;
    // (ex, ey) is the centre of curvature at the current boundary point. The ellipse is replaced
    // by its circle of curvature there, and the query point is projected onto that circle to get
    // the next estimate.
    const double ex = k * tx * tx * tx / a, ey = -k * ty * ty * ty / b;
    const double rx = x - ex, ry = y - ey, qx = pu - ex, qy = pv - ey;
    const double r = std::hypot(rx, ry), q = std::hypot(qx, qy);
    // A query point on the centre of curvature has no direction to project along, so the current
    // estimate is kept.
    if (!(q > 0)) break;
    // For a circle the first step is exact: with a = b = 1 and the point (3, 4), ex = ey = 0, r =
    // 1 and q = 5, giving (0.6, 0.8) and the distance 4.
    tx = std::clamp((qx * r / q + ex) / a, 0.0, 1.0);
    ty = std::clamp((qy * r / q + ey) / b, 0.0, 1.0);
    const double t = std::hypot(tx, ty);
    tx /= t;
    ty /= t;
  }
  const double d = std::hypot(pu - a * tx, pv - b * ty);
  const double level = (pu / a) * (pu / a) + (pv / b) * (pv / b);
  return level < 1.0 ? -d : d;
}

// --- lines and planes -------------------------------------------------------------------------

// One weighted pass: the centroid and the principal direction of the points, weight(i) of point
// i.  The least-squares fit passes a constant 1, which folds away: its sums are those of the
// weighted pass with unit weights, bit for bit.
template <class Weight>
bool line_pass(Points2 pts, Weight weight, Line2& out) {
  // weight(i) is called in both loops and must return the same value each time, or the centroid
  // and the scatter would belong to different weightings.
  double sw = 0, sx = 0, sy = 0;
  for (size_t i = 0; i < pts.size; ++i) {
    const double wi = weight(i);
    sw += wi;
    sx += wi * pts[i][0];
    sy += wi * pts[i][1];
  }
  if (!(sw > 0)) return false;
  const double cx = sx / sw, cy = sy / sw;
  double sxx = 0, sxy = 0, syy = 0;
  for (size_t i = 0; i < pts.size; ++i) {
    const double wi = weight(i);
    const double x = pts[i][0] - cx, y = pts[i][1] - cy;
    // Sums are taken about the centroid. The points (0,0), (1,1), (2,2) give sxx = sxy = syy = 2,
    // so the angle is 0.5 * atan2(4, 0) = pi/4.
    sxx += wi * x * x;
    sxy += wi * x * y;
    syy += wi * y * y;
  }
  // No spread means that the points with weight coincide and no direction exists.
  if (!(sxx + syy > 0)) return false;
  // Principal direction of the 2x2 scatter matrix.
  const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
  out = {cx, cy, std::cos(theta), std::sin(theta)};
  return true;
}

// Given weights take precedence over mode and lead to a single pass, with no reweighting. The
// direction found is turned to follow the order of the points, so reordering them can flip it and
// the sign of the residuals.
bool line_impl(Points2 pts, FitMode mode, double clip, Line2& out, const double* weights = nullptr) {
  if (!usable(pts, 2, mode, clip)) return false;
  Line2 cur{};
  bool ok;
  if (weights != nullptr) {
    // Counts the points that really take part: zero weights are allowed, but fewer than two
    // positive ones cannot fix a line.
    size_t positive = 0;
    for (size_t i = 0; i < pts.size; ++i) {
      if (!(std::isfinite(weights[i]) && weights[i] >= 0)) return false;
      positive += weights[i] > 0;
    }
    ok = positive >= 2 && line_pass(pts, [&](size_t i) { return weights[i]; }, cur);
  } else if (mode == kLeastSquare) {
    // One pass and no residuals: no weight or residual vectors to allocate.
    ok = line_pass(pts, [](size_t) { return 1.0; }, cur);
  } else {
    ok = irls(pts.size, mode, clip, [&](const Vec& w, Vec& r) {
      if (!line_pass(pts, [&](size_t i) { return w[static_cast<Eigen::Index>(i)]; }, cur)) return false;
      r.resize(static_cast<Eigen::Index>(pts.size));
      for (size_t i = 0; i < pts.size; ++i)
        r[static_cast<Eigen::Index>(i)] = -(pts[i][0] - cur.px) * cur.dy + (pts[i][1] - cur.py) * cur.dx;
      return true;
    });
  }
  if (!ok || !all_finite({cur.px, cur.py, cur.dx, cur.dy})) return false;
  const double* first = pts[0];
  const double* last = pts[pts.size - 1];
  const double along = (last[0] - first[0]) * cur.dx + (last[1] - first[1]) * cur.dy;
  // The principal direction has no natural sign, so it is turned from the first point towards the
  // last. When those two do not decide, as for a closed run of points, dx is made non-negative.
  if (along < 0 || (along == 0 && cur.dx < 0)) {
    cur.dx = -cur.dx;
    cur.dy = -cur.dy;
  }
  out = cur;
  return true;
}

// Normal turned to the first nonzero of +z, +y, +x.
void orient(Eigen::Vector3d& n) {
  // Settles the eigenvector's arbitrary sign, so that equal planes get equal normals: (0.6, 0,
  // -0.8) becomes (-0.6, 0, 0.8).
  for (int k = 2; k >= 0; --k) {
    if (n[k] != 0) {
      if (n[k] < 0) n = -n;
      return;
    }
  }
}

// Each pass takes the weighted centroid and, as normal, the direction of least scatter about it.
bool plane_impl(Points3 pts, FitMode mode, double clip, Plane& out) {
  if (!usable(pts, 3, mode, clip)) return false;
  Eigen::Vector3d centre, normal;
  const bool ok = irls(pts.size, mode, clip, [&](const Vec& w, Vec& r) {
    double sw = 0;
    Eigen::Vector3d c = Eigen::Vector3d::Zero();
    for (size_t i = 0; i < pts.size; ++i) {
      const double wi = w[static_cast<Eigen::Index>(i)];
      sw += wi;
      c += wi * point(pts, i);
    }
    if (!(sw > 0)) return false;
    c /= sw;
    Eigen::Matrix3d s = Eigen::Matrix3d::Zero();
    for (size_t i = 0; i < pts.size; ++i) {
      const Eigen::Vector3d d = point(pts, i) - c;
      s.noalias() += w[static_cast<Eigen::Index>(i)] * d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> es(s);
    if (es.info() != Eigen::Success) return false;
    // Eigen returns the eigenvalues in increasing order, so ev[0] belongs to the normal. If ev[1]
    // is negligible too, the points spread along one line and any plane through it would fit.
    const Eigen::Vector3d ev = es.eigenvalues();
    // Collinear or coincident points leave the normal undetermined.
    if (!(ev[1] > 1e-12 * ev[2]) || !(ev[2] > 0)) return false;
    // Stored after the checks and outside the callback, so the last completed pass is what remains
    // when irls stops.
    centre = c;
    normal = es.eigenvectors().col(0).normalized();
    r.resize(static_cast<Eigen::Index>(pts.size));
    for (size_t i = 0; i < pts.size; ++i) r[static_cast<Eigen::Index>(i)] = (point(pts, i) - c).dot(normal);
    return true;
  });
  if (!ok || !centre.allFinite() || !normal.allFinite()) return false;
  orient(normal);
  out = {centre[0], centre[1], centre[2], normal[0], normal[1], normal[2]};
  return true;
}

}  // namespace

// --- minimal samples --------------------------------------------------------------------------

bool line_through(Points2 s, Line2& out) {
  // The line is anchored at the first point and runs towards the second, so swapping them reverses
  // it.
  if (!sample_ok(s, 2)) return false;
  const double dx = s[1][0] - s[0][0], dy = s[1][1] - s[0][1];
  const double len = std::hypot(dx, dy);
  if (!(len > 0) || !std::isfinite(len)) return false;
  out = {s[0][0], s[0][1], dx / len, dy / len};
  return true;
}

bool circle_through(Points2 s, Circle2& out) {
  Ball<2> b;
  if (!ball_through(s, b)) return false;
  out = {b.c[0], b.c[1], b.r};
  return true;
}

bool sphere_through(Points3 s, Sphere& out) {
  Ball<3> b;
  if (!ball_through(s, b)) return false;
  out = {b.c[0], b.c[1], b.c[2], b.r};
  return true;
}

bool plane_through(Points3 s, Plane& out) {
  if (!sample_ok(s, 3)) return false;
  const Eigen::Vector3d p0 = point(s, 0);
  // The order of the points sets the side of the normal: (0,0,0), (1,0,0), (0,1,0) gives +z, and
  // swapping the last two gives -z. Unlike plane_impl, no orientation is applied afterwards.
  const Eigen::Vector3d u = point(s, 1) - p0, v = point(s, 2) - p0;
  const Eigen::Vector3d n = u.cross(v);
  const double len = n.norm();
  // Collinear within rounding: the cross product is tiny against the edge lengths.
  if (!(len > 1e-12 * u.norm() * v.norm()) || !std::isfinite(len)) return false;
  const Eigen::Vector3d un = n / len;
  out = {p0[0], p0[1], p0[2], un[0], un[1], un[2]};
  return true;
}

bool ellipse_through(Points2 s, Ellipse2& out) {
  if (!sample_ok(s, 5)) return false;
  double mx, my, sc;
  centre_and_scale(s, mx, my, sc);
  if (!(sc > 0)) return false;
  Eigen::Matrix<double, 5, 6> a;
  for (size_t i = 0; i < 5; ++i) {
    // Normalised coordinates keep the squared, linear and constant columns at similar sizes, so
    // the relative singular-value test means the same at any image position or scale.
    const double x = (s[i][0] - mx) / sc, y = (s[i][1] - my) / sc;
    a.row(static_cast<Eigen::Index>(i)) << x * x, x * y, y * y, x, y, 1.0;
  }
  // The conic is the null vector of the 5x6 system; a second null vector means the points leave
  // it undetermined (four of them collinear, or coincident points).
  Eigen::JacobiSVD<Eigen::Matrix<double, 5, 6>> svd(a, Eigen::ComputeFullV);
  // Singular values come in decreasing order, so sv[4] is the smallest of the five, and column 5
  // of V spans the null space.
  const auto sv = svd.singularValues();
  if (!(sv[4] > 1e-10 * sv[0])) return false;
  const Conic n = svd.matrixV().col(5);
  Ellipse2 e;
  // Five points may also determine a hyperbola or a parabola, which fails here.
  if (!conic_to_ellipse(unnormalise(n, mx, my, sc), e)) return false;
  out = e;
  return true;
}

// --- fits -------------------------------------------------------------------------------------

bool fit_line(Points2 pts, Line2& out, FitMode mode, double clip) { return line_impl(pts, mode, clip, out); }
bool fit_line_weighted(Points2 pts, const double* weights, Line2& out) {
  return weights != nullptr && line_impl(pts, kLeastSquare, 1.0, out, weights);
}

bool fit_circle(Points2 pts, Circle2& out, FitMode mode, double clip, double fixed_radius) {
  Ball<2> b;
  // A radius that is zero, negative, NaN or infinite is passed on as 0, which means a free radius,
  // not an error.
  if (!fit_ball(pts, fixed_radius > 0 && std::isfinite(fixed_radius) ? fixed_radius : 0.0, mode, clip, b))
    return false;
  out = {b.c[0], b.c[1], b.r};
  return true;
}

bool fit_sphere(Points3 pts, Sphere& out, FitMode mode, double clip) {
  Ball<3> b;
  if (!fit_ball(pts, 0.0, mode, clip, b)) return false;
  out = {b.c[0], b.c[1], b.c[2], b.r};
  return true;
}

bool fit_plane(Points3 pts, Plane& out, FitMode mode, double clip) { return plane_impl(pts, mode, clip, out); }

bool fit_ellipse(Points2 pts, Ellipse2& out, FitMode mode, double clip) {
  if (!usable(pts, 5, mode, clip)) return false;
  double mx, my, sc;
  centre_and_scale(pts, mx, my, sc);
  if (!(sc > 0)) return false;
  Conic conic;
  // Each pass solves for the conic directly, without a start from the previous one. The conversion
  // to axes and angle waits until the weights are done, since the residuals need just the
  // coefficients.
  const bool ok = irls(pts.size, mode, clip, [&](const Vec& w, Vec& r) {
    if (!ellipse_direct(pts, w, mx, my, sc, conic)) return false;
    r.resize(static_cast<Eigen::Index>(pts.size));
    for (size_t i = 0; i < pts.size; ++i) r[static_cast<Eigen::Index>(i)] = sampson(conic, pts[i][0], pts[i][1]);
    return true;
  });
  Ellipse2 e;
  if (!ok || !conic_to_ellipse(conic, e)) return false;
  out = e;
  return true;
}

// Axis-parallel conic A u^2 + C v^2 + D u + E v + F = 0 in the frame turned by angle (u along
// the given axis), least squares with A + C = 1.
bool fit_ellipse_at_angle(Points2 pts, double angle, Ellipse2& out) {
  // Four points suffice, one for each unknown, because the angle is given.
  if (!usable(pts, 4, kLeastSquare, 1.0) || !std::isfinite(angle)) return false;
  double mx, my, sc;
  centre_and_scale(pts, mx, my, sc);
  if (!(sc > 0)) return false;
  const double ca = std::cos(angle), sa = std::sin(angle);
  // Unknowns A, D, E, F with C = 1 - A: A (u^2 - v^2) + D u + E v + F = -v^2.
  Eigen::Matrix4d n = Eigen::Matrix4d::Zero();
  Eigen::Vector4d rhs = Eigen::Vector4d::Zero();
  for (size_t i = 0; i < pts.size; ++i) {
    const double x = (pts[i][0] - mx) / sc, y = (pts[i][1] - my) / sc;
    const double u = ca * x + sa * y, v = -sa * x + ca * y;
    const Eigen::Vector4d row(u * u - v * v, u, v, 1.0);
    n += row * row.transpose();
    rhs += row * (-v * v);
  }
  Eigen::ColPivHouseholderQR<Eigen::Matrix4d> qr(n);
  if (qr.rank() < 4) return false;
  const Eigen::Vector4d s = qr.solve(rhs);
  const double A = s[0], C = 1 - s[0], D = s[1], E = s[2], F = s[3];
  // A and C sum to 1, so a positive product means both are positive and the conic is an ellipse
  // along the given axes.
  if (!(A * C > 0)) return false;
  const double u0 = -D / (2 * A), v0 = -E / (2 * C);
  // Completing the squares gives A (u - u0)^2 + C (v - v0)^2 = g. For A = 0.2, C = 0.8, D = E = 0,
  // F = -0.8, g is 0.8 and the squared semi-axes are 4 and 1.
  const double g = A * u0 * u0 + C * v0 * v0 - F;
  const double su = g / A, sv = g / C;
  if (!(su > 0) || !(sv > 0)) return false;
  double a = std::sqrt(su) * sc, b = std::sqrt(sv) * sc;
  double ang = angle;
  // The given axis may turn out to be the minor one. Swapping and turning by a quarter keeps a >=
  // b, with the angle that of the major axis.
  if (b > a) {
    std::swap(a, b);
    ang += M_PI / 2;
  }
  // remainder leaves [-pi/2, pi/2] and the next line moves the lower end to the upper, the same
  // range as in conic_to_ellipse. An angle of 2.0 becomes 2.0 - pi, about -1.14.
  ang = std::remainder(ang, M_PI);
  if (ang <= -M_PI / 2) ang += M_PI;
  // The centre is turned back from the (u, v) frame, scaled and shifted to the input coordinates.
  const Ellipse2 e{mx + sc * (ca * u0 - sa * v0), my + sc * (sa * u0 + ca * v0), a, b, ang};
  if (!all_finite({e.cx, e.cy, e.a, e.b, e.angle})) return false;
  out = e;
  return true;
}

// --- residuals --------------------------------------------------------------------------------

void residuals(const Line2& m, Points2 pts, double* out) {
  for (size_t i = 0; i < pts.size; ++i) {
    const double* p = pts[i];
    // The cross product of the direction with the offset, a distance as long as (dx, dy) has unit
    // length. For the line through the origin along +x, the point (5, 2) gives 2 and (5, -2) gives
    // -2.
    out[i] = (p[1] - m.py) * m.dx - (p[0] - m.px) * m.dy;
  }
}

void residuals(const Circle2& m, Points2 pts, double* out) {
  for (size_t i = 0; i < pts.size; ++i) {
    const double* p = pts[i];
    // Positive outside the circle, negative inside, -r at the centre.
    out[i] = std::hypot(p[0] - m.cx, p[1] - m.cy) - m.r;
  }
}

void residuals(const Ellipse2& m, Points2 pts, double* out) {
  const double c = std::cos(m.angle), s = std::sin(m.angle);
  for (size_t i = 0; i < pts.size; ++i) {
    const double dx = pts[i][0] - m.cx, dy = pts[i][1] - m.cy;
    // Offsets are turned by -angle into the ellipse's frame, where the major axis lies along u.
    // The semi-axes must be positive with a >= b.
    out[i] = ellipse_frame_distance(m.a, m.b, c * dx + s * dy, -s * dx + c * dy);
  }
}

void residuals(const Plane& m, Points3 pts, double* out) {
  const double* p = pts.data;
  const size_t st = pts.stride;
  // The stride counts doubles from one point to the next; both loops compute the same signed
  // distance along the normal, which must have unit length.
  if (st == 3) {  // the packed case vectorises
    for (size_t i = 0; i < pts.size; ++i)
      out[i] = (p[3 * i] - m.px) * m.nx + (p[3 * i + 1] - m.py) * m.ny + (p[3 * i + 2] - m.pz) * m.nz;
    return;
  }
  for (size_t i = 0; i < pts.size; ++i)
    out[i] = (p[st * i] - m.px) * m.nx + (p[st * i + 1] - m.py) * m.ny + (p[st * i + 2] - m.pz) * m.nz;
}

// out must have room for one value per point, in the order of the points; the sign is positive
// outside the sphere.
void residuals(const Sphere& m, Points3 pts, double* out) {
  for (size_t i = 0; i < pts.size; ++i) {
    const double* p = pts[i];
    const double dx = p[0] - m.cx, dy = p[1] - m.cy, dz = p[2] - m.cz;
    out[i] = std::sqrt(dx * dx + dy * dy + dz * dz) - m.r;
  }
}

}  // namespace fit
}  // namespace ovix
