// The blurred circular rim's least-squares fit.

#include "engine/fit/circle_step.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "engine/fit/damping.h"
#include "engine/fit/step_edge.h"

namespace ovix::fit::detail {
namespace {

using Mat6 = Eigen::Matrix<double, 6, 6>;
using Vec6 = Eigen::Matrix<double, 6, 1>;

// The residuals' sum of squares at e and, into a and g, the normal matrix and the gradient side
// of the Gauss-Newton equations (parameters: level, contrast, blur, cx, cy, r).  Block by block of
// samples, the model and its derivatives first (loops the compiler vectorises, but for the
// exponential), then the sums, in plain doubles, one per element of the matrix's lower triangle,
// sample after sample.
double evaluate(const double* xyv, size_t n, const CircleStep& e, Mat6& a, Vec6& g) {
  constexpr size_t kBlock = 64;
  const double inv = 1.0 / e.blur;
  double cost = 0;
  // The first parameter's derivative is 1: its products are the other derivatives themselves.
  double s00 = 0, s10 = 0, s20 = 0, s30 = 0, s40 = 0, s50 = 0;
  double s11 = 0, s21 = 0, s31 = 0, s41 = 0, s51 = 0, s22 = 0, s32 = 0, s42 = 0, s52 = 0;
  double s33 = 0, s43 = 0, s53 = 0, s44 = 0, s54 = 0, s55 = 0;
  double r0 = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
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
    for (size_t i = 0; i < m; ++i) gauss[i] = std::exp(-0.5 * z[i] * z[i]);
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
      cost += r * r;
      s00 += 1.0, s10 += q1, s20 += q2, s30 += q3, s40 += q4, s50 += q5;
      s11 += q1 * q1, s21 += q2 * q1, s31 += q3 * q1, s41 += q4 * q1, s51 += q5 * q1;
      s22 += q2 * q2, s32 += q3 * q2, s42 += q4 * q2, s52 += q5 * q2;
      s33 += q3 * q3, s43 += q4 * q3, s53 += q5 * q3, s44 += q4 * q4, s54 += q5 * q4, s55 += q5 * q5;
      r0 += r, r1 += q1 * r, r2 += q2 * r, r3 += q3 * r, r4 += q4 * r, r5 += q5 * r;
    }
  }
  a << s00, s10, s20, s30, s40, s50,  //
      s10, s11, s21, s31, s41, s51,   //
      s20, s21, s22, s32, s42, s52,   //
      s30, s31, s32, s33, s43, s53,   //
      s40, s41, s42, s43, s44, s54,   //
      s50, s51, s52, s53, s54, s55;
  g << r0, r1, r2, r3, r4, r5;
  return cost;
}
}  // namespace

bool circle_step_levels(const double* xyv, size_t n, CircleStep& e) {
  const double inv = 1.0 / e.blur;
  double s1 = 0, sc = 0, scc = 0, sv = 0, scv = 0;
  for (size_t i = 0; i < n; ++i) {
    const double rho = std::hypot(xyv[3 * i] - e.cx, xyv[3 * i + 1] - e.cy);
    double cdf, pdf;
    normal_cdf_pdf((rho - e.r) * inv, cdf, pdf);
    const double v = xyv[3 * i + 2];
    s1 += 1, sc += cdf, scc += cdf * cdf, sv += v, scv += cdf * v;
  }
  const double det = s1 * scc - sc * sc;
  if (!(det > 1e-9 * s1 * s1)) return false;
  e.contrast = (s1 * scv - sc * sv) / det;
  e.level = (sv - e.contrast * sc) / s1;
  return std::isfinite(e.level) && std::isfinite(e.contrast);
}

bool fit_circle_step(const double* xyv, size_t n, CircleStep& e, double min_blur, double max_blur, int max_iter) {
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
    m.diagonal() *= 1 + damping.lambda;
    const Eigen::LDLT<Mat6> ldlt(m);
    if (ldlt.info() != Eigen::Success) return false;
    const Vec6 d = ldlt.solve(g);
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

}  // namespace ovix::fit::detail
