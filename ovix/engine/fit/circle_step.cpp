// The blurred circular rim's least-squares fit.

#include "engine/fit/circle_step.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/special_functions/bessel.hpp>

#include "core/detail/cpu_targets.h"
#include "engine/fit/damping.h"
#include "engine/fit/step_edge.h"

namespace ovix::fit::detail {
namespace {

using Mat6 = Eigen::Matrix<double, 6, 6>;
using Vec6 = Eigen::Matrix<double, 6, 1>;

// The residuals' sum of squares at e and, into sums, the normal matrix's lower triangle and the
// gradient side of the Gauss-Newton equations (parameters: level, contrast, blur, cx, cy, r; see
// evaluate).  Block by block of samples, the model and its derivatives first (loops the compiler
// vectorises), then the sums, in plain doubles two at a time, each sum
// sample after sample.
OVIX_CPU_CLONES(double, normal_sums, (const double* xyv, size_t n, const CircleStep& e, double* sums),
                (xyv, n, e, sums)) {
  constexpr size_t kBlock = 64;
  typedef double Pair __attribute__((vector_size(16)));
  const double inv = 1.0 / e.blur;
  double cost = 0;
  // The first parameter's derivative is 1: its products are the other derivatives themselves.
  // Of the derivatives' pairs (q1, q2), (q3, q4) and (q5, r): their sums, and their products with
  // each derivative (some twice, s21 and s43, or not at all, the first of q5's and r's).
  Pair l12 = {0, 0}, l34 = l12, l5r = l12;
  Pair p1_12 = l12, p1_34 = l12, p1_5r = l12, p2_12 = l12, p2_34 = l12, p2_5r = l12;
  Pair p3_34 = l12, p3_5r = l12, p4_34 = l12, p4_5r = l12, p5_5r = l12;
  double z[kBlock], gauss[kBlock], res[kBlock], dxs[kBlock], dys[kBlock], irs[kBlock];
  double j1[kBlock], j2[kBlock], j3[kBlock], j4[kBlock], j5[kBlock];
  for (size_t at = 0; at < n; at += kBlock) {
    const size_t m = std::min(kBlock, n - at);
    const double* p = xyv + 3 * at;
    for (size_t i = 0; i < m; ++i) {
      const double dx = p[3 * i] - e.cx, dy = p[3 * i + 1] - e.cy;
      const double rho = std::sqrt(dx * dx + dy * dy);
      z[i] = (rho - e.r) * inv;
      dxs[i] = dx, dys[i] = dy, irs[i] = rho > 0 ? 1.0 / rho : 0.0;
    }
    for (size_t i = 0; i < m; ++i) gauss[i] = exp_lanes(-0.5 * z[i] * z[i]);
    for (size_t i = 0; i < m; ++i) {
      double cdf, pdf;
      normal_cdf_pdf(z[i], gauss[i], cdf, pdf);
      res[i] = p[3 * i + 2] - (e.level + e.contrast * cdf);
      // d rho / d c = -(p - c) / rho; the model's derivative along rho is contrast * pdf / blur.
      const double f = e.contrast * pdf * inv;
      j1[i] = cdf, j2[i] = -f * z[i], j3[i] = -f * dxs[i] * irs[i], j4[i] = -f * dys[i] * irs[i], j5[i] = -f;
    }
    for (size_t i = 0; i < m; ++i) {
      const double q1 = j1[i], q2 = j2[i], q3 = j3[i], q4 = j4[i], q5 = j5[i], r = res[i];
      const Pair a12 = {q1, q2}, a34 = {q3, q4}, a5r = {q5, r};
      cost += r * r;
      l12 += a12, l34 += a34, l5r += a5r;
      p1_12 += q1 * a12, p1_34 += q1 * a34, p1_5r += q1 * a5r;
      p2_12 += q2 * a12, p2_34 += q2 * a34, p2_5r += q2 * a5r;
      p3_34 += q3 * a34, p3_5r += q3 * a5r;
      p4_34 += q4 * a34, p4_5r += q4 * a5r;
      p5_5r += q5 * a5r;
    }
  }
  // s_ij (i >= j) and r_i, in the order evaluate reads them.
  const double out[27] = {static_cast<double>(n), l12[0], l12[1], l34[0], l34[1], l5r[0],        //
                          p1_12[0], p1_12[1], p1_34[0], p1_34[1], p1_5r[0],                       //
                          p2_12[1], p2_34[0], p2_34[1], p2_5r[0],                                 //
                          p3_34[0], p3_34[1], p3_5r[0], p4_34[1], p4_5r[0], p5_5r[0],             //
                          l5r[1], p1_5r[1], p2_5r[1], p3_5r[1], p4_5r[1], p5_5r[1]};
  for (int i = 0; i < 27; ++i) sums[i] = out[i];
  return cost;
}

// The residuals' sum of squares at e and, into a and g, the normal matrix and the gradient side
// of the Gauss-Newton equations (parameters: level, contrast, blur, cx, cy, r).
double evaluate(const double* xyv, size_t n, const CircleStep& e, Mat6& a, Vec6& g) {
  double s[27];
  const double cost = normal_sums(xyv, n, e, s);
  const double s00 = s[0], s10 = s[1], s20 = s[2], s30 = s[3], s40 = s[4], s50 = s[5];
  const double s11 = s[6], s21 = s[7], s31 = s[8], s41 = s[9], s51 = s[10];
  const double s22 = s[11], s32 = s[12], s42 = s[13], s52 = s[14];
  const double s33 = s[15], s43 = s[16], s53 = s[17], s44 = s[18], s54 = s[19], s55 = s[20];
  a << s00, s10, s20, s30, s40, s50,  //
      s10, s11, s21, s31, s41, s51,   //
      s20, s21, s22, s32, s42, s52,   //
      s30, s31, s32, s33, s43, s53,   //
      s40, s41, s42, s43, s44, s54,   //
      s50, s51, s52, s53, s54, s55;
  g << s[21], s[22], s[23], s[24], s[25], s[26];
  return cost;
}

// The sums of the levels' linear least squares at the rim e: of 1, Phi, Phi^2, the grey values
// and their products with Phi, into sums, block by block of samples as normal_sums.
OVIX_CPU_CLONES(void, level_sums, (const double* xyv, size_t n, const CircleStep& e, double* sums),
                (xyv, n, e, sums)) {
  constexpr size_t kBlock = 64;
  const double inv = 1.0 / e.blur;
  double sc = 0, scc = 0, sv = 0, scv = 0, z[kBlock], gauss[kBlock];
  for (size_t at = 0; at < n; at += kBlock) {
    const size_t m = std::min(kBlock, n - at);
    const double* p = xyv + 3 * at;
    for (size_t i = 0; i < m; ++i) {
      const double dx = p[3 * i] - e.cx, dy = p[3 * i + 1] - e.cy;
      z[i] = (std::sqrt(dx * dx + dy * dy) - e.r) * inv;
      gauss[i] = exp_lanes(-0.5 * z[i] * z[i]);
    }
    for (size_t i = 0; i < m; ++i) {
      double cdf, pdf;
      normal_cdf_pdf(z[i], gauss[i], cdf, pdf);
      const double v = p[3 * i + 2];
      sc += cdf, scc += cdf * cdf, sv += v, scv += cdf * v;
    }
  }
  sums[0] = static_cast<double>(n), sums[1] = sc, sums[2] = scc, sums[3] = sv, sums[4] = scv;
}

// The residuals' sum of squares of the blurred disc's rim at e and, into a and g, the normal
// matrix and the gradient side (parameters as evaluate's).
double evaluate_disc(const double* xyv, size_t n, const CircleStep& e, Mat6& a, Vec6& g) {
  a.setZero();
  g.setZero();
  double cost = 0;
  const double inv = 1.0 / e.blur, b = e.r * inv;
  for (size_t i = 0; i < n; ++i) {
    const double* p = xyv + 3 * i;
    const double dx = p[0] - e.cx, dy = p[1] - e.cy;
    const double rho = std::sqrt(dx * dx + dy * dy), ar = rho * inv;
    double q, e0, e1;
    marcum_q1(ar, b, q, e0, e1);
    const double res = p[2] - (e.level + e.contrast * q);
    // dQ/drho = b e1 / blur, dQ/dr = -b e0 / blur, dQ/dblur = b (b e0 - a e1) / blur.
    const double k = e.contrast * b * inv, along = rho > 0 ? k * e1 / rho : 0.0;
    Vec6 j;
    j << 1.0, q, k * (b * e0 - ar * e1), -along * dx, -along * dy, -k * e0;
    cost += res * res;
    a.selfadjointView<Eigen::Lower>().rankUpdate(j);
    g += res * j;
  }
  a.triangularView<Eigen::StrictlyUpper>() = a.transpose();
  return cost;
}

// The levels of the disc's rim e with its shape and blur held (as circle_step_levels).
bool disc_step_levels(const double* xyv, size_t n, CircleStep& e) {
  double s1 = 0, sc = 0, scc = 0, sv = 0, scv = 0;
  const double inv = 1.0 / e.blur, b = e.r * inv;
  for (size_t i = 0; i < n; ++i) {
    const double* p = xyv + 3 * i;
    double q, e0, e1;
    marcum_q1(std::hypot(p[0] - e.cx, p[1] - e.cy) * inv, b, q, e0, e1);
    s1 += 1, sc += q, scc += q * q, sv += p[2], scv += q * p[2];
  }
  const double det = s1 * scc - sc * sc;
  if (!(det > 1e-9 * s1 * s1)) return false;
  e.contrast = (s1 * scv - sc * sv) / det;
  e.level = (sv - e.contrast * sc) / s1;
  return std::isfinite(e.level) && std::isfinite(e.contrast);
}

// Levenberg-Marquardt over the six parameters from e with the cost and normal equations of
// `evaluate` (see fit_circle_step); with positive_steps a step to a radius of 0 or less counts
// as one that raised the cost (the disc's model holds for positive radii alone); with
// hold_centre the centre stays where e has it.
template <class Evaluate>
bool fit_rim(const double* xyv, size_t n, CircleStep& e, double min_blur, double max_blur, int max_iter,
             const Evaluate& evaluate, bool positive_steps = false, bool hold_centre = false) {
  if (n < 6 || !(e.blur > 0) || !(e.r > 0)) return false;
  // Far below any noise the samples leave: the shape's last step (px).
  constexpr double kTolerance = 1e-5;
  Mat6 a;
  Vec6 g;
  CircleStep cur = e;
  double cost = evaluate(xyv, n, cur, a, g);
  Damping damping;
  bool settled = false;
  for (int it = 0; it < max_iter && !settled; ++it) {
    Mat6 m = a;
    Vec6 rhs = g;
    m.diagonal() *= 1 + damping.lambda;
    if (hold_centre) {
      for (int k : {3, 4}) m.row(k).setZero(), m.col(k).setZero(), m(k, k) = 1, rhs[k] = 0;
    }
    const Eigen::LDLT<Mat6> ldlt(m);
    if (ldlt.info() != Eigen::Success) return false;
    const Vec6 d = ldlt.solve(rhs);
    if (!d.allFinite()) return false;
    CircleStep next = cur;
    next.level += d[0], next.contrast += d[1], next.cx += d[3], next.cy += d[4], next.r += d[5];
    next.blur = std::max(0.25 * cur.blur, cur.blur + d[2]);
    if (std::abs(d[3]) < kTolerance && std::abs(d[4]) < kTolerance && std::abs(d[5]) < kTolerance &&
        std::abs(next.blur - cur.blur) < 10 * kTolerance * cur.blur) {
      cur = next;
      settled = true;
      break;
    }
    if (positive_steps && !(next.r > 0)) {
      settled = damping.refused();
      continue;
    }
    Mat6 na;
    Vec6 ng;
    const double next_cost = evaluate(xyv, n, next, na, ng);
    if (next_cost <= cost) {
      cur = next, cost = next_cost, a = na, g = ng;
      damping.accepted();
    } else {
      settled = damping.refused();
    }
  }
  if (!settled || !(cur.blur >= min_blur && cur.blur <= max_blur) || !(cur.r > 0) || !std::isfinite(cur.cx) ||
      !std::isfinite(cur.cy)) {
    return false;
  }
  e = cur;
  return true;
}

}  // namespace

void marcum_q1(double a, double b, double& q, double& e0, double& e1) {
  const double x = a * b;
  // e^(-(a^2 + b^2) / 2) I_nu(ab) = e^(-(a - b)^2 / 2) (e^(-x) I_nu(x)); past x = 500 the
  // latter by its asymptotic series.
  const double g = std::exp(-0.5 * (a - b) * (a - b));
  if (x < 500) {
    const double s = std::exp(-x);
    e0 = g * s * boost::math::cyl_bessel_i(0, x), e1 = x > 0 ? g * s * boost::math::cyl_bessel_i(1, x) : 0.0;
  } else {
    const double root = g / std::sqrt(2 * 3.14159265358979323846 * x), u = 1 / (8 * x);
    e0 = root * (1 + u * (1 + 4.5 * u)), e1 = root * (1 - 3 * u * (1 + 2.5 * u));
  }
  if (a <= 0) {
    q = std::exp(-0.5 * b * b);
  } else {
    // A Gaussian about (a, 0) falls outside the circle of radius b as a noncentral chi-square of
    // two degrees lies beyond b^2.
    const boost::math::non_central_chi_squared dist(2.0, a * a);
    q = boost::math::cdf(boost::math::complement(dist, b * b));
  }
}

bool fit_disc_step(const double* xyv, size_t n, CircleStep& e, double min_blur, double max_blur, bool hold_centre,
                   int max_iter) {
  if (n < 6 || !(e.blur > 0) || !(e.r > 0)) return false;
  CircleStep start = e;
  if (!disc_step_levels(xyv, n, start)) return false;
  if (!fit_rim(xyv, n, start, min_blur, max_blur, max_iter, evaluate_disc, true, hold_centre)) return false;
  e = start;
  return true;
}

bool circle_step_levels(const double* xyv, size_t n, CircleStep& e) {
  double s[5];
  level_sums(xyv, n, e, s);
  const double s1 = s[0], sc = s[1], scc = s[2], sv = s[3], scv = s[4];
  const double det = s1 * scc - sc * sc;
  if (!(det > 1e-9 * s1 * s1)) return false;
  e.contrast = (s1 * scv - sc * sv) / det;
  e.level = (sv - e.contrast * sc) / s1;
  return std::isfinite(e.level) && std::isfinite(e.contrast);
}

bool fit_circle_step(const double* xyv, size_t n, CircleStep& e, double min_blur, double max_blur, int max_iter) {
  return fit_rim(xyv, n, e, min_blur, max_blur, max_iter, evaluate);
}

}  // namespace ovix::fit::detail
