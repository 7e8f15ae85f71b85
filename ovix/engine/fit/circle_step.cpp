// The blurred circular rim's least-squares fit.

#include "engine/fit/circle_step.h"

#include <Eigen/Dense>
#include <cmath>

#include "engine/fit/damping.h"
#include "engine/fit/step_edge.h"

namespace ovix::fit::detail {
namespace {

using Mat6 = Eigen::Matrix<double, 6, 6>;
using Vec6 = Eigen::Matrix<double, 6, 1>;

// The residuals' sum of squares at e and, into a and g, the normal matrix and the gradient side
// of the Gauss-Newton equations (parameters: level, contrast, blur, cx, cy, r).
double evaluate(const double* xyv, size_t n, const CircleStep& e, Mat6* a, Vec6* g) {
  const double inv = 1.0 / e.blur;
  double cost = 0;
  if (a != nullptr) a->setZero(), g->setZero();
  for (size_t i = 0; i < n; ++i) {
    const double dx = xyv[3 * i] - e.cx, dy = xyv[3 * i + 1] - e.cy;
    const double rho = std::sqrt(dx * dx + dy * dy), z = (rho - e.r) * inv;
    double cdf, pdf;
    normal_cdf_pdf(z, cdf, pdf);
    const double res = xyv[3 * i + 2] - (e.level + e.contrast * cdf);
    cost += res * res;
    if (a == nullptr) continue;
    // d rho / d c = -(p - c) / rho; the model's derivative along rho is contrast * pdf / blur.
    const double f = e.contrast * pdf * inv, ir = rho > 0 ? 1.0 / rho : 0.0;
    Vec6 j;
    j << 1.0, cdf, -f * z, -f * dx * ir, -f * dy * ir, -f;
    a->selfadjointView<Eigen::Lower>().rankUpdate(j);
    *g += j * res;
  }
  if (a != nullptr) *a = a->selfadjointView<Eigen::Lower>();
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
  double cost = evaluate(xyv, n, cur, &a, &g);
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
    const double next_cost = evaluate(xyv, n, next, &na, &ng);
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
