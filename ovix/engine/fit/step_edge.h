#pragma once

#include <algorithm>
#include <cmath>

#include "engine/fit/damping.h"

namespace ovix::fit::detail {

// A blurred step along a profile: level + contrast * Phi((x - pos) / blur), Phi the standard
// normal distribution function (an ideal step seen through a Gaussian blur).
struct StepEdge {
  double level;
  double contrast;
  double pos;
  double blur;
};

// The standard normal distribution function and density at z (the distribution within 1e-7 and
// exactly symmetric, Phi(-z) = 1 - Phi(z), so a step's fitted position takes no bias from it;
// Abramowitz and Stegun 7.1.26 with the density's exponential shared).
// e = exp(-z^2 / 2) given.
inline void normal_cdf_pdf(double z, double e, double& cdf, double& pdf) {
  constexpr double kInvSqrt2 = 0.70710678118654752440, kInvSqrt2Pi = 0.39894228040143267794;
  const double t = 1.0 / (1.0 + 0.3275911 * std::abs(z) * kInvSqrt2);
  const double tail =
      0.5 * t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) * e;
  cdf = z >= 0 ? 1.0 - tail : tail;
  pdf = kInvSqrt2Pi * e;
}
inline void normal_cdf_pdf(double z, double& cdf, double& pdf) { normal_cdf_pdf(z, std::exp(-0.5 * z * z), cdf, pdf); }

// exp(-z_k^2 / 2) at z_k = z0 + k dz, k < n, by the recurrence of consecutive Gaussians (two
// products a sample) outward from the z nearest 0, so the values only ever shrink.
inline void gaussians(double z0, double dz, int n, double* e) {
  const int c = std::min(n - 1, std::max(0, static_cast<int>(std::lround(-z0 / dz))));
  const double zc = z0 + c * dz, q = std::exp(-dz * dz);
  e[c] = std::exp(-0.5 * zc * zc);
  double up = std::exp(-zc * dz - 0.5 * dz * dz), down = std::exp(zc * dz - 0.5 * dz * dz);
  for (int k = c + 1; k < n; ++k, up *= q) e[k] = e[k - 1] * up;
  for (int k = c - 1; k >= 0; --k, down *= q) e[k] = e[k + 1] * down;
}

// The least-squares step through the samples v[0 .. n) at positions x0, x0 + 1, ..., from the
// start e (Gauss-Newton with Levenberg damping, at most max_iter steps).  Answers false, e
// unchanged, when the fit does not settle or ends with a blur outside [min_blur, max_blur]; a
// fit needs at least five samples.  cost, if given, takes the residuals' sum of squares.  The
// blur stays at or above blur_floor (a start below it rises to it): where the samples cannot
// hold a sharper edge, noise would otherwise drive the blur towards 0.
inline bool fit_step_edge(const double* v, int n, double x0, StepEdge& e, double min_blur, double max_blur,
                          int max_iter = 60, double* cost_out = nullptr, double blur_floor = 0) {
  if (n < 5 || !(e.blur > 0)) return false;
  // The residuals' sum of squares at p and, into a (upper triangle of the 4 x 4 normal matrix)
  // and g, the normal equations' parts.
  constexpr int kRecurred = 64;  // samples whose Gaussians come from the recurrence
  double gauss[kRecurred];
  auto evaluate = [&](const StepEdge& p, double* a, double* g) {
    const double inv = 1.0 / p.blur, c = p.contrast;
    double cost = 0, s1 = 0, sc = 0, sp = 0, sq = 0, scc = 0, scp = 0, scq = 0, spp = 0, spq = 0, sqq = 0;
    double r1 = 0, rc = 0, rp = 0, rq = 0;
    if (n <= kRecurred) gaussians((x0 - p.pos) * inv, inv, n, gauss);
    for (int k = 0; k < n; ++k) {
      const double z = (x0 + k - p.pos) * inv;
      double cdf, pdf;
      normal_cdf_pdf(z, n <= kRecurred ? gauss[k] : std::exp(-0.5 * z * z), cdf, pdf);
      const double r = v[k] - (p.level + c * cdf);
      // The derivatives along the position and the blur, less their common factor -contrast / blur.
      const double jp = pdf, jq = pdf * z;
      cost += r * r;
      s1 += 1, sc += cdf, sp += jp, sq += jq;
      scc += cdf * cdf, scp += cdf * jp, scq += cdf * jq;
      spp += jp * jp, spq += jp * jq, sqq += jq * jq;
      r1 += r, rc += cdf * r, rp += jp * r, rq += jq * r;
    }
    const double f = -c * inv;
    a[0] = s1, a[1] = sc, a[2] = f * sp, a[3] = f * sq;
    a[4] = scc, a[5] = f * scp, a[6] = f * scq;
    a[7] = f * f * spp, a[8] = f * f * spq, a[9] = f * f * sqq;
    g[0] = r1, g[1] = rc, g[2] = f * rp, g[3] = f * rq;
    return cost;
  };
  // Far below any noise the samples leave: the position's last step.
  constexpr double kPosTolerance = 1e-4;
  double a[10], g[4], na[10], ng[4], last[4] = {0, 0, 0, 0};
  StepEdge cur = e;
  cur.blur = std::max(cur.blur, blur_floor);
  double cost = evaluate(cur, a, g);
  Damping damping;
  bool settled = false;
  for (int it = 0; it < max_iter && !settled; ++it) {
    // (A + lambda diag A) d = g by Cholesky; with the blur held, for the three other parameters.
    auto solve = [&](bool hold, double* d) {
      double m[4][4], r[4];
      for (int x = 0, k = 0; x < 4; ++x) {
        for (int y = x; y < 4; ++y, ++k) m[x][y] = m[y][x] = a[k];
      }
      for (int x = 0; x < 4; ++x) m[x][x] *= 1 + damping.lambda, r[x] = g[x];
      if (hold) {
        for (int x = 0; x < 4; ++x) m[x][3] = m[3][x] = 0;
        m[3][3] = 1, r[3] = 0;
      }
      double l[4][4] = {};
      for (int x = 0; x < 4; ++x) {
        for (int y = 0; y <= x; ++y) {
          double s = m[x][y];
          for (int k = 0; k < y; ++k) s -= l[x][k] * l[y][k];
          if (x == y) {
            if (!(s > 0)) return false;
            l[x][x] = std::sqrt(s);
          } else {
            l[x][y] = s / l[y][y];
          }
        }
      }
      for (int x = 0; x < 4; ++x) {
        double s = r[x];
        for (int k = 0; k < x; ++k) s -= l[x][k] * d[k];
        d[x] = s / l[x][x];
      }
      for (int x = 3; x >= 0; --x) {
        double s = d[x];
        for (int k = x + 1; k < 4; ++k) s -= l[k][x] * d[k];
        d[x] = s / l[x][x];
      }
      return true;
    };
    double d[4];
    if (!solve(false, d)) return false;
    // At the blur's floor a step towards a sharper edge holds the blur there instead.
    if (cur.blur <= blur_floor && d[3] < 0 && !solve(true, d)) return false;
    // In noise the blur's curvature of the cost, which the normal matrix leaves out, can make
    // the steps overshoot and turn back each time, shrinking only slowly: the minimum then lies
    // about half-way, where a half step goes.
    const double turn = d[2] * last[2] + d[3] * last[3];
    if (turn < 0) {
      for (double& x : d) x *= 0.5;
    }
    StepEdge next{cur.level + d[0], cur.contrast + d[1], cur.pos + d[2], cur.blur + d[3]};
    if (!(next.blur > 0.25 * cur.blur)) next.blur = 0.25 * cur.blur;
    if (next.blur < blur_floor) next.blur = blur_floor;
    d[3] = next.blur - cur.blur;
    // A step this small lies where the iteration converges quadratically: the last one.
    if (std::abs(d[2]) < kPosTolerance && std::abs(d[3]) < kPosTolerance * 10 * cur.blur) {
      cur = next;
      settled = true;
      break;
    }
    const double next_cost = evaluate(next, na, ng);
    if (next_cost <= cost) {
      cur = next;
      cost = next_cost;
      for (int i = 0; i < 4; ++i) last[i] = d[i];
      for (int i = 0; i < 10; ++i) a[i] = na[i];
      for (int i = 0; i < 4; ++i) g[i] = ng[i];
      damping.accepted();
    } else {
      settled = damping.refused();
    }
  }
  if (!settled || !(cur.blur >= min_blur && cur.blur <= max_blur) || !std::isfinite(cur.pos)) return false;
  e = cur;
  if (cost_out != nullptr) *cost_out = cost;
  return true;
}

// One Gauss-Newton step of the step through the samples v[0 .. n) at x0, x0 + 1, ... in its
// position alone, the blur e.blur held: the two levels fitted by linear least squares with the
// step at e.pos, then the position's step with the levels free.  Linear in the samples, so noise
// that makes a full fit wander leaves it unbiased where the step is centred in the samples (as
// it is once a pose iteration has put it there).  Answers false where the samples do not fix the
// levels (fewer than five, or the step outside them); else e takes the levels and the stepped
// position, and info, if given, the position's information in units of the inverse noise
// variance (the squared contrast over the blur squared times the share of the derivative the
// levels leave).
inline bool step_edge_newton(const double* v, int n, double x0, StepEdge& e, double* info = nullptr) {
  if (n < 5 || !(e.blur > 0)) return false;
  constexpr int kRecurred = 64;
  double gauss[kRecurred];
  const double inv = 1.0 / e.blur;
  if (n <= kRecurred) gaussians((x0 - e.pos) * inv, inv, n, gauss);
  double s1 = 0, sc = 0, scc = 0, sv = 0, scv = 0, sp = 0, scp = 0, spp = 0, spv = 0;
  for (int k = 0; k < n; ++k) {
    const double z = (x0 + k - e.pos) * inv;
    double cdf, pdf;
    normal_cdf_pdf(z, n <= kRecurred ? gauss[k] : std::exp(-0.5 * z * z), cdf, pdf);
    s1 += 1, sc += cdf, scc += cdf * cdf, sv += v[k], scv += cdf * v[k];
    sp += pdf, scp += cdf * pdf, spp += pdf * pdf, spv += pdf * v[k];
  }
  const double det = s1 * scc - sc * sc;
  if (!(det > 1e-9 * s1 * s1)) return false;
  const double contrast = (s1 * scv - sc * sv) / det, level = (sv - contrast * sc) / s1;
  // The residual's product with the density (the fitted levels leave it orthogonal to 1 and the
  // step), and the density's part the levels do not take.
  const double pr = spv - level * sp - contrast * scp;
  const double proj = (scc * sp * sp - 2 * sc * sp * scp + s1 * scp * scp) / det;
  const double rest = spp - proj;
  if (!(rest > 1e-12 * spp) || contrast == 0) return false;
  // The model's derivative by the position is -contrast / blur times the density.
  e.level = level;
  e.contrast = contrast;
  e.pos -= pr / (rest * contrast * inv);
  if (info != nullptr) *info = contrast * contrast * inv * inv * rest;
  return std::isfinite(e.pos);
}

// The least-squares step through the samples v[0 .. n) at x0, x0 + 1, ... with its blur held at
// e.blur: Gauss-Newton steps in the position (each at most half a blur), the levels linear at
// every one.  Where the blur is free to grow, noise ramps beside a faint step can draw a full fit
// off to a wide ramp; held, the fit keeps to the step.  Answers false, e unchanged, when the
// position leaves [lo, hi] or does not settle.
inline bool fit_step_edge_held_blur(const double* v, int n, double x0, StepEdge& e, double lo, double hi,
                                    int max_iter = 20) {
  StepEdge m = e;
  for (int it = 0; it < max_iter; ++it) {
    const double from = m.pos;
    if (!step_edge_newton(v, n, x0, m)) return false;
    const double step = std::max(-0.5 * m.blur, std::min(0.5 * m.blur, m.pos - from));
    m.pos = from + step;
    if (!(m.pos >= lo && m.pos <= hi)) return false;
    if (std::abs(step) < 1e-4) {
      e = m;
      return true;
    }
  }
  return false;
}

// The standard error of a fitted step's height, in units of one sample's noise: the spread the
// least-squares fit over the samples at x0, x0 + 1, ... x0 + n - 1 gives it with the levels and
// the place free and the blur held, in noise whose samples k apart correlate by
// correlation[k - 1] (k <= lags, at most 8; none: independent samples).  The place's freedom
// matters on short windows: there the fit bends a step onto a noise bump, and the two levels'
// means alone would make the bump look significant.  Infinity where the samples do not fix the
// height.
inline double step_edge_height_error(int n, double x0, const StepEdge& e, const double* correlation = nullptr,
                                     int lags = 0) {
  lags = correlation == nullptr ? 0 : std::max(0, std::min(lags, 8));
  if (n < 4 || !(e.blur > 0)) return HUGE_VAL;
  // The model's derivatives at sample k: 1, Phi and phi (the position's less its factor
  // -contrast / blur, which leaves the height's spread unchanged); kept for short windows.
  constexpr int kKept = 64;
  double cdfs[kKept], pdfs[kKept];
  const double inv = 1.0 / e.blur;
  const bool kept = n <= kKept;
  if (kept) gaussians((x0 - e.pos) * inv, inv, n, pdfs);
  auto at = [&](int k, double& cdf, double& pdf) {
    const double z = (x0 + k - e.pos) * inv;
    normal_cdf_pdf(z, std::exp(-0.5 * z * z), cdf, pdf);
  };
  double sc = 0, sp = 0, scc = 0, scp = 0, spp = 0;
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    if (kept) {
      normal_cdf_pdf((x0 + k - e.pos) * inv, pdfs[k], cdf, pdf);
      cdfs[k] = cdf, pdfs[k] = pdf;
    } else {
      at(k, cdf, pdf);
    }
    sc += cdf, sp += pdf, scc += cdf * cdf, scp += cdf * pdf, spp += pdf * pdf;
  }
  // u, the normal matrix's inverse applied to the height's unit vector (its cofactors), gives the
  // height as sum_k w_k v_k with w_k = u . J_k; its variance sums w_k w_l over the correlations.
  const double s1 = n;
  const double det = s1 * (scc * spp - scp * scp) - sc * (sc * spp - scp * sp) + sp * (sc * scp - scc * sp);
  if (!(det > 1e-9 * s1 * scc * spp)) return HUGE_VAL;
  const double u0 = -(sc * spp - sp * scp) / det, u1 = (s1 * spp - sp * sp) / det, u2 = -(s1 * scp - sc * sp) / det;
  double last[8] = {}, var = 0;
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    if (kept) {
      cdf = cdfs[k], pdf = pdfs[k];
    } else {
      at(k, cdf, pdf);
    }
    const double w = u0 + u1 * cdf + u2 * pdf;
    var += w * w;
    for (int lag = 1; lag <= lags && lag <= k; ++lag) var += 2 * correlation[lag - 1] * w * last[(k - lag) % 8];
    last[k % 8] = w;
  }
  return std::sqrt(std::max(0.0, var));
}

// The noise the fitted step e leaves in the samples v[0 .. n) at x0, x0 + 1, ...: the residuals'
// root mean square over the n - 4 degrees of freedom of the fit.  NaN for fewer than six samples.
inline double step_edge_residual_noise(const double* v, int n, double x0, const StepEdge& e) {
  if (n < 6 || !(e.blur > 0)) return NAN;
  const double inv = 1.0 / e.blur;
  double rss = 0;
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    normal_cdf_pdf((x0 + k - e.pos) * inv, cdf, pdf);
    const double r = v[k] - (e.level + e.contrast * cdf);
    rss += r * r;
  }
  return std::sqrt(rss / (n - 4));
}

// The fit's four derivatives at the samples x0, x0 + 1, ... x0 + n - 1 (at most 32): 1, Phi, phi
// and phi z (the position's and the blur's less their common factors, which leave the hat matrix
// unchanged), orthonormalised by Gram-Schmidt into q.  False where they do not span four
// dimensions.
constexpr int kResidualSamples = 32;
inline bool step_edge_fit_basis(int n, double x0, const StepEdge& e, double (&q)[4][kResidualSamples]) {
  if (n < 5 || n > kResidualSamples || !(e.blur > 0)) return false;
  const double inv = 1.0 / e.blur;
  for (int k = 0; k < n; ++k) {
    const double z = (x0 + k - e.pos) * inv;
    double cdf, pdf;
    normal_cdf_pdf(z, cdf, pdf);
    q[0][k] = 1, q[1][k] = cdf, q[2][k] = pdf, q[3][k] = pdf * z;
  }
  for (int c = 0; c < 4; ++c) {
    for (int pass = 0; pass < 2; ++pass) {
      for (int d = 0; d < c; ++d) {
        double dot = 0;
        for (int k = 0; k < n; ++k) dot += q[c][k] * q[d][k];
        for (int k = 0; k < n; ++k) q[c][k] -= dot * q[d][k];
      }
    }
    double norm = 0;
    for (int k = 0; k < n; ++k) norm += q[c][k] * q[c][k];
    if (!(norm > 1e-10 * n)) return false;
    norm = 1 / std::sqrt(norm);
    for (int k = 0; k < n; ++k) q[c][k] *= norm;
  }
  return true;
}

// The residual sum of squares over the samples [lo, hi) of a step fitted to the samples at x0,
// x0 + 1, ... x0 + n - 1 (at most 32), where the samples are the step plus noise of unit variance
// whose samples k apart correlate by correlation[k - 1] (k <= lags, at most 8): a weighted sum of
// squared normals, the eigenvalues of the block [lo, hi) of M = (I - H) C (I - H), with H the hat
// matrix of the fit's four derivatives and C the noise's correlation.  mean takes its mean, the
// block's trace; with law, scale and dof take the scale and the degrees of freedom of the
// chi-square of the same mean and variance (scale * dof = mean), from the trace of the block's
// square as well.  False where the samples do not fix the four parameters or the block is empty.
inline bool step_edge_residual_law(int n, double x0, const StepEdge& e, const double* correlation, int lags, int lo,
                                   int hi, double& mean, double* scale = nullptr, double* dof = nullptr) {
  constexpr int kMax = kResidualSamples;
  lags = correlation == nullptr ? 0 : std::max(0, std::min(lags, 8));
  lo = std::max(lo, 0), hi = std::min(hi, n);
  double q[4][kMax];
  if (lo >= hi || !step_edge_fit_basis(n, x0, e, q)) return false;
  auto c_at = [&](int lag) { return lag == 0 ? 1.0 : (lag <= lags ? correlation[lag - 1] : 0.0); };
  // A column projected off the basis, and C times a column (C is banded).
  auto project = [&](double* col) {
    for (int c = 0; c < 4; ++c) {
      double dot = 0;
      for (int k = 0; k < n; ++k) dot += q[c][k] * col[k];
      for (int k = 0; k < n; ++k) col[k] -= dot * q[c][k];
    }
  };
  auto correlate = [&](const double* in, double* out) {
    for (int k = 0; k < n; ++k) {
      double v = in[k];
      for (int lag = 1; lag <= lags; ++lag) {
        if (k >= lag) v += c_at(lag) * in[k - lag];
        if (k + lag < n) v += c_at(lag) * in[k + lag];
      }
      out[k] = v;
    }
  };
  // The trace: with P = I - Q Q', p_i' C p_i = 1 - 2 q_i . (C Q)_i + q_i' (Q' C Q) q_i, q_i the
  // basis' values at sample i.
  double cq[4][kMax], g[4][4];
  for (int c = 0; c < 4; ++c) correlate(q[c], cq[c]);
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      double v = 0;
      for (int k = 0; k < n; ++k) v += q[x][k] * cq[y][k];
      g[x][y] = v;
    }
  }
  double t1 = 0, t2 = 0;
  for (int i = lo; i < hi; ++i) {
    double d = 1;
    for (int x = 0; x < 4; ++x) {
      d -= 2 * q[x][i] * cq[x][i];
      for (int y = 0; y < 4; ++y) d += q[x][i] * g[x][y] * q[y][i];
    }
    t1 += d;
  }
  const bool law = scale != nullptr && dof != nullptr;
  if (law) {
    // The square's trace from the block written out: P = I - H column by column (P is
    // symmetric), M_ij = p_i' C p_j.
    double p[kMax][kMax], cp[kMax][kMax];
    for (int i = lo; i < hi; ++i) {
      for (int k = 0; k < n; ++k) p[i][k] = k == i ? 1.0 : 0.0;
      project(p[i]);
      correlate(p[i], cp[i]);
    }
    for (int i = lo; i < hi; ++i) {
      for (int j = lo; j < hi; ++j) {
        double m = 0;
        for (int k = 0; k < n; ++k) m += p[i][k] * cp[j][k];
        t2 += m * m;
      }
    }
  }
  if (!(t1 > 0) || (law && !(t2 > 0))) return false;
  mean = t1;
  if (law) *scale = t2 / t1, *dof = t1 * t1 / t2;
  return true;
}

// The standard error of a fitted step's place over the samples at x0, x0 + 1, ... x0 + n - 1, in
// units of one sample's noise: the spread of its least-squares estimate with the levels free and
// the blur held, in noise whose samples k apart correlate by correlation[k - 1] (k <= lags, at
// most 8; none: independent samples).  NaN where the samples do not fix the place (fewer than
// four, no contrast).
inline double step_edge_place_error(int n, double x0, const StepEdge& e, const double* correlation = nullptr,
                                    int lags = 0) {
  lags = correlation == nullptr ? 0 : std::max(0, std::min(lags, 8));
  if (n < 4 || !(e.blur > 0) || !(e.contrast != 0)) return NAN;
  const double inv = 1.0 / e.blur;
  double s1 = 0, sc = 0, sp = 0, scc = 0, scp = 0, spp = 0;
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    normal_cdf_pdf((x0 + k - e.pos) * inv, cdf, pdf);
    s1 += 1, sc += cdf, sp += pdf, scc += cdf * cdf, scp += cdf * pdf, spp += pdf * pdf;
  }
  // The third row of the inverse normal matrix of the columns 1, Phi, phi (its cofactors): the
  // place's weights w_k = u . J_k, less the factor -contrast / blur of its derivative.
  const double det = s1 * (scc * spp - scp * scp) - sc * (sc * spp - scp * sp) + sp * (sc * scp - scc * sp);
  if (!(det > 1e-12 * s1 * scc * spp)) return NAN;
  const double u0 = (sc * scp - scc * sp) / det, u1 = -(s1 * scp - sc * sp) / det, u2 = (s1 * scc - sc * sc) / det;
  double last[8] = {}, var = 0;
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    normal_cdf_pdf((x0 + k - e.pos) * inv, cdf, pdf);
    const double w = u0 + u1 * cdf + u2 * pdf;
    var += w * w;
    for (int lag = 1; lag <= lags && lag <= k; ++lag) var += 2 * correlation[lag - 1] * w * last[(k - lag) % 8];
    last[k % 8] = w;
  }
  return std::sqrt(std::max(0.0, var)) * e.blur / std::abs(e.contrast);
}

}  // namespace ovix::fit::detail
