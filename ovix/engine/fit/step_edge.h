#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// exp(x) for x <= 0 (0 below -708) within a few units in the last place, in plain arithmetic that
// the compiler vectorises where the library's exp is a call per value: x = k ln 2 + r, |r| <= ln 2
// / 2, e^r by its Taylor series to r^13 (within 5e-18 of it) and 2^k put into its exponent.
inline double exp_lanes(double x) {
  constexpr double kLog2e = 1.4426950408889634074, kRound = 6755399441055744.0;  // 1.5 * 2^52
  constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
  const double low = x < -708 ? -708.0 : x;
  // t's last bits hold k, the nearest integer to x / ln 2.
  const double t = low * kLog2e + kRound, k = t - kRound;
  const double r = (low - k * kLn2Hi) - k * kLn2Lo;
  constexpr double kInverseFactorials[14] = {1.0,           1.0,           1.0 / 2,         1.0 / 6,
                                             1.0 / 24,      1.0 / 120,     1.0 / 720,       1.0 / 5040,
                                             1.0 / 40320,   1.0 / 362880,  1.0 / 3628800,   1.0 / 39916800,
                                             1.0 / 479001600, 1.0 / 6227020800};
  double p = kInverseFactorials[13];
  for (int i = 12; i >= 0; --i) p = p * r + kInverseFactorials[i];
  std::int64_t bits, round_bits;
  std::memcpy(&bits, &t, sizeof bits);
  std::memcpy(&round_bits, &kRound, sizeof round_bits);
  const std::int64_t scale_bits = (bits - round_bits + 1023) << 52;
  double scale;
  std::memcpy(&scale, &scale_bits, sizeof scale);
  return x < -708 ? 0.0 : p * scale;
}

// The standard normal distribution function and density at z (the distribution within 1e-7 and
// exactly symmetric, Phi(-z) = 1 - Phi(z), so a step's fitted position takes no bias from it;
// Abramowitz and Stegun 7.1.26 with the density's exponential shared).
// e = exp(-z^2 / 2) given.
inline void normal_cdf_pdf(double z, double e, double& cdf, double& pdf) {
  constexpr double kInvSqrt2 = 0.70710678118654752440, kInvSqrt2Pi = 0.39894228040143267794;
  const double t = 1.0 / (1.0 + 0.3275911 * std::abs(z) * kInvSqrt2);
  const double tail =
      0.5 * t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) * e;
  const double upper = 1.0 - tail;
  cdf = z >= 0 ? upper : tail;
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

// The step e's residuals' sum of squares over the samples v[0 .. n) at x0, x0 + 1, ..., and the
// parts of the fit's Gauss-Newton equations there (parameters: level, contrast, position, blur):
// into a the upper triangle of the 4 x 4 normal matrix row by row, into g the gradient side.
// Each sum runs in the samples' order, whatever the CPU target.
double step_edge_normal_sums(const double* v, int n, double x0, const StepEdge& e, double* a, double* g);

// The least-squares step through the samples v[0 .. n) at positions x0, x0 + 1, ..., from the
// start e (Gauss-Newton with Levenberg damping, at most max_iter steps).  Answers false, e
// unchanged, when the fit does not settle or ends with a blur outside [min_blur, max_blur]; a
// fit needs at least five samples.  cost, if given, takes the residuals' sum of squares.  The
// blur stays at or above blur_floor (a start below it rises to it): where the samples cannot
// hold a sharper edge, noise would otherwise drive the blur towards 0.
inline bool fit_step_edge(const double* v, int n, double x0, StepEdge& e, double min_blur, double max_blur,
                          int max_iter = 60, double* cost_out = nullptr, double blur_floor = 0) {
  if (n < 5 || !(e.blur > 0)) return false;
  auto evaluate = [&](const StepEdge& p, double* a, double* g) { return step_edge_normal_sums(v, n, x0, p, a, g); };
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
    // (Written out element by element, so that the factor stays in registers.)
    auto solve = [&](bool hold, double* d) {
      const double damp = 1 + damping.lambda;
      const double m00 = a[0] * damp, m10 = a[1], m20 = a[2], m11 = a[4] * damp, m21 = a[5], m22 = a[7] * damp;
      const double m30 = hold ? 0.0 : a[3], m31 = hold ? 0.0 : a[6], m32 = hold ? 0.0 : a[8];
      const double m33 = hold ? 1.0 : a[9] * damp;
      const double r0 = g[0], r1 = g[1], r2 = g[2], r3 = hold ? 0.0 : g[3];
      if (!(m00 > 0)) return false;
      const double l00 = std::sqrt(m00), l10 = m10 / l00;
      const double s11 = m11 - l10 * l10;
      if (!(s11 > 0)) return false;
      const double l11 = std::sqrt(s11), l20 = m20 / l00, l21 = (m21 - l20 * l10) / l11;
      const double s22 = (m22 - l20 * l20) - l21 * l21;
      if (!(s22 > 0)) return false;
      const double l22 = std::sqrt(s22), l30 = m30 / l00, l31 = (m31 - l30 * l10) / l11;
      const double l32 = ((m32 - l30 * l20) - l31 * l21) / l22;
      const double s33 = ((m33 - l30 * l30) - l31 * l31) - l32 * l32;
      if (!(s33 > 0)) return false;
      const double l33 = std::sqrt(s33);
      const double f0 = r0 / l00, f1 = (r1 - l10 * f0) / l11, f2 = ((r2 - l20 * f0) - l21 * f1) / l22;
      const double f3 = (((r3 - l30 * f0) - l31 * f1) - l32 * f2) / l33;
      d[3] = f3 / l33;
      d[2] = (f2 - l32 * d[3]) / l22;
      d[1] = ((f1 - l21 * d[2]) - l31 * d[3]) / l11;
      d[0] = (((f0 - l10 * d[1]) - l20 * d[2]) - l30 * d[3]) / l00;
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

// A step's distribution and density at the samples x0, x0 + 1, ... x0 + n - 1 (at most
// kShapeSamples), and z, the samples' distances from its place in blurs: the figures below that
// judge one fit read them from here instead of each evaluating them anew.
constexpr int kShapeSamples = 64;
struct StepShape {
  int n = 0;
  double z[kShapeSamples], cdf[kShapeSamples], pdf[kShapeSamples];
};

// The shape of the step e over n samples from x0; false (s unchanged) for n outside
// [1, kShapeSamples] or a blur that is not positive.
inline bool step_shape(int n, double x0, const StepEdge& e, StepShape& s) {
  if (n < 1 || n > kShapeSamples || !(e.blur > 0)) return false;
  const double inv = 1.0 / e.blur;
  for (int k = 0; k < n; ++k) {
    const double z = (x0 + k - e.pos) * inv;
    s.z[k] = z;
    s.cdf[k] = -0.5 * z * z;
  }
  for (int k = 0; k < n; ++k) s.pdf[k] = std::exp(s.cdf[k]);
  for (int k = 0; k < n; ++k) normal_cdf_pdf(s.z[k], s.pdf[k], s.cdf[k], s.pdf[k]);
  s.n = n;
  return true;
}

// The standard errors of a fitted step's place and height in units of one sample's noise: the
// spreads of their least-squares estimates with the levels and the place free and the blur held,
// in noise whose samples k apart correlate by correlation[k - 1] (k <= lags, at most 8; none:
// independent samples).  The place's is NaN where the samples do not fix it (fewer than four, no
// contrast), the height's infinite.  The height's error matters on short windows: there the fit
// bends a step onto a noise bump, and the two levels' means alone would make the bump look
// significant.
struct StepErrors {
  double place = NAN, height = HUGE_VAL;
};

namespace step_shape_detail {

// The distribution and density at sample k, read from a shape or evaluated where it is.
struct FromShape {
  const StepShape& s;
  void operator()(int k, double& cdf, double& pdf) const { cdf = s.cdf[k], pdf = s.pdf[k]; }
};
struct Evaluated {
  double x0, pos, inv;
  void operator()(int k, double& cdf, double& pdf) const { normal_cdf_pdf((x0 + k - pos) * inv, cdf, pdf); }
};

template <class At>
double residual_noise(const double* v, int n, const StepEdge& e, const At& at) {
  double rss = 0;
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    at(k, cdf, pdf);
    const double r = v[k] - (e.level + e.contrast * cdf);
    rss += r * r;
  }
  return std::sqrt(rss / (n - 4));
}

// Both errors from one pass over the samples for the normal matrix of the columns 1, Phi, phi
// (the place's derivative less its factor -contrast / blur) and one for the two estimates'
// weights w_k = u . J_k, u the matrix inverse's row of each (its cofactors); a variance sums
// w_k w_l over the correlations.
template <class At>
StepErrors errors(int n, const StepEdge& e, const At& at, const double* correlation, int lags) {
  StepErrors out;
  if (n < 4) return out;
  double s1 = 0, sc = 0, sp = 0, scc = 0, scp = 0, spp = 0;
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    at(k, cdf, pdf);
    s1 += 1, sc += cdf, sp += pdf, scc += cdf * cdf, scp += cdf * pdf, spp += pdf * pdf;
  }
  const double det = s1 * (scc * spp - scp * scp) - sc * (sc * spp - scp * sp) + sp * (sc * scp - scc * sp);
  const bool place = det > 1e-12 * s1 * scc * spp && e.contrast != 0, height = det > 1e-9 * s1 * scc * spp;
  if (!place && !height) return out;
  const double p0 = (sc * scp - scc * sp) / det, p1 = -(s1 * scp - sc * sp) / det, p2 = (s1 * scc - sc * sc) / det;
  const double h0 = -(sc * spp - sp * scp) / det, h1 = (s1 * spp - sp * sp) / det, h2 = -(s1 * scp - sc * sp) / det;
  // Each variance as its squares and its products lag by lag, the earlier weights kept in a ring.
  double ring_p[8] = {}, ring_h[8] = {}, sq_p = 0, sq_h = 0, cross_p[8] = {}, cross_h[8] = {};
  for (int k = 0; k < n; ++k) {
    double cdf, pdf;
    at(k, cdf, pdf);
    const double wp = p0 + p1 * cdf + p2 * pdf, wh = h0 + h1 * cdf + h2 * pdf;
    sq_p += wp * wp, sq_h += wh * wh;
    for (int lag = 1; lag <= lags && lag <= k; ++lag) {
      cross_p[lag - 1] += wp * ring_p[(k - lag) % 8], cross_h[lag - 1] += wh * ring_h[(k - lag) % 8];
    }
    ring_p[k % 8] = wp, ring_h[k % 8] = wh;
  }
  double var_p = sq_p, var_h = sq_h;
  for (int lag = 1; lag <= lags; ++lag) {
    var_p += 2 * correlation[lag - 1] * cross_p[lag - 1], var_h += 2 * correlation[lag - 1] * cross_h[lag - 1];
  }
  if (place) out.place = std::sqrt(std::max(0.0, var_p)) * e.blur / std::abs(e.contrast);
  if (height) out.height = std::sqrt(std::max(0.0, var_h));
  return out;
}

// The dot product of a and b over [0, n), n a multiple of 4, in four interleaved sums.
inline double dot4(const double* a, const double* b, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (int k = 0; k < n; k += 4) {
    s0 += a[k] * b[k], s1 += a[k + 1] * b[k + 1], s2 += a[k + 2] * b[k + 2], s3 += a[k + 3] * b[k + 3];
  }
  return (s0 + s1) + (s2 + s3);
}

}  // namespace step_shape_detail

// The noise the fitted step e leaves in the samples v[0 .. n) at x0, x0 + 1, ...: the residuals'
// root mean square over the n - 4 degrees of freedom of the fit.  NaN for fewer than six samples.
inline double step_edge_residual_noise(const double* v, int n, double x0, const StepEdge& e) {
  if (n < 6 || !(e.blur > 0)) return NAN;
  return step_shape_detail::residual_noise(v, n, e, step_shape_detail::Evaluated{x0, e.pos, 1.0 / e.blur});
}
// The same with e's shape over the samples given (s of e, n = s.n).
inline double step_edge_residual_noise(const double* v, const StepShape& s, const StepEdge& e) {
  if (s.n < 6) return NAN;
  return step_shape_detail::residual_noise(v, s.n, e, step_shape_detail::FromShape{s});
}

// The place's and the height's standard errors of the step e over the samples of its shape s.
inline StepErrors step_edge_errors(const StepShape& s, const StepEdge& e, const double* correlation = nullptr,
                                   int lags = 0) {
  lags = correlation == nullptr ? 0 : std::max(0, std::min(lags, 8));
  return step_shape_detail::errors(s.n, e, step_shape_detail::FromShape{s}, correlation, lags);
}

// The standard error of a fitted step's place over the samples at x0, x0 + 1, ... x0 + n - 1 (see
// StepErrors).
inline double step_edge_place_error(int n, double x0, const StepEdge& e, const double* correlation = nullptr,
                                    int lags = 0) {
  lags = correlation == nullptr ? 0 : std::max(0, std::min(lags, 8));
  if (!(e.blur > 0)) return NAN;
  return step_shape_detail::errors(n, e, step_shape_detail::Evaluated{x0, e.pos, 1.0 / e.blur}, correlation, lags)
      .place;
}

constexpr int kResidualSamples = 32;

namespace step_shape_detail {

// The lags of the noise's correlation the residuals' law takes at most.
constexpr int kResidualLags = 8;

// The fit's four derivatives at the samples of the shape s (5 to 32 of them, P the next multiple
// of 4): 1, Phi, phi and phi z (the position's and the blur's less their common factors, which
// leave the hat matrix unchanged), orthonormalised by Gram-Schmidt (each column twice off the ones
// before) into the columns q, which are zero from s.n up to P.  False where they do not span four
// dimensions.
template <int P>
bool fit_basis(const StepShape& s, double* const* q) {
  const int n = s.n;
  for (int k = 0; k < n; ++k) q[0][k] = 1, q[1][k] = s.cdf[k], q[2][k] = s.pdf[k], q[3][k] = s.pdf[k] * s.z[k];
  for (int c = 0; c < 4; ++c) {
    for (int k = n; k < P; ++k) q[c][k] = 0;
  }
  for (int c = 0; c < 4; ++c) {
    for (int pass = 0; pass < 2 && c > 0; ++pass) {
      double dots[3];
      for (int d = 0; d < c; ++d) dots[d] = dot4(q[c], q[d], P);
      for (int d = 0; d < c; ++d) {
        for (int k = 0; k < P; ++k) q[c][k] -= dots[d] * q[d][k];
      }
    }
    double norm = dot4(q[c], q[c], P);
    if (!(norm > 1e-10 * n)) return false;
    norm = 1 / std::sqrt(norm);
    for (int k = 0; k < P; ++k) q[c][k] *= norm;
  }
  return true;
}

// The same basis from the derivatives' Gram matrix, Q = J R^-1 with R its Cholesky factor: far
// quicker than Gram-Schmidt, and as good where the derivatives are well apart (each one's part
// off the ones before keeps at least 1e-6 of its square norm, where Q' Q departs from the unit
// matrix by less than 1e-6 of it).  False where they are not (Gram-Schmidt then decides).
template <int P>
bool gram_basis(const StepShape& s, double* const* q) {
  const int n = s.n;
  double sc = 0, sp = 0, sq = 0, scc = 0, scp = 0, scq = 0, spp = 0, spq = 0, sqq = 0;
  for (int k = 0; k < n; ++k) {
    const double c = s.cdf[k], p = s.pdf[k], z = p * s.z[k];
    sc += c, sp += p, sq += z, scc += c * c, scp += c * p, scq += c * z, spp += p * p, spq += p * z, sqq += z * z;
  }
  const double a[4][4] = {{double(n), sc, sp, sq}, {0, scc, scp, scq}, {0, 0, spp, spq}, {0, 0, 0, sqq}};
  // A = R' R, R upper triangular; inv the reciprocals of its diagonal.
  double r[4][4] = {}, inv[4];
  for (int x = 0; x < 4; ++x) {
    double d = a[x][x];
    for (int k = 0; k < x; ++k) d -= r[k][x] * r[k][x];
    if (!(d >= 1e-3 * a[x][x] && d > 2e-10 * n)) return false;
    r[x][x] = std::sqrt(d), inv[x] = 1 / r[x][x];
    for (int y = x + 1; y < 4; ++y) {
      double o = a[x][y];
      for (int k = 0; k < x; ++k) o -= r[k][x] * r[k][y];
      r[x][y] = o * inv[x];
    }
  }
  for (int k = 0; k < n; ++k) {
    const double j[4] = {1, s.cdf[k], s.pdf[k], s.pdf[k] * s.z[k]};
    double row[4];
    for (int x = 0; x < 4; ++x) {
      double v = j[x];
      for (int y = 0; y < x; ++y) v -= row[y] * r[y][x];
      row[x] = v * inv[x];
    }
    for (int x = 0; x < 4; ++x) q[x][k] = row[x];
  }
  for (int c = 0; c < 4; ++c) {
    for (int k = n; k < P; ++k) q[c][k] = 0;
  }
  return true;
}

// step_edge_residual_law below over P samples at most (a multiple of 4, the loops over them of a
// fixed length); lags at most kResidualLags, [lo, hi) within the samples and not empty.
template <int P>
bool residual_law(const StepShape& s, const double* correlation, int lags, int lo, int hi, double& mean,
                  double* scale, double* dof) {
  constexpr int kPad = kResidualLags, kWide = kPad + P + kPad;
  const int n = s.n;
  // Every column below is kept with zeros beyond its ends, so that the banded C reads past them.
  double qw[4][kWide];
  double* const q[4] = {qw[0] + kPad, qw[1] + kPad, qw[2] + kPad, qw[3] + kPad};
  for (double* col : q) {
    for (int k = -kPad; k < 0; ++k) col[k] = 0;
    for (int k = P; k < P + kPad; ++k) col[k] = 0;
  }
  if (!gram_basis<P>(s, q) && !fit_basis<P>(s, q)) return false;
  // A column projected off the basis, and C times a column (both zero past n).
  auto project = [&](double* col) {
    for (int c = 0; c < 4; ++c) {
      const double dot = dot4(q[c], col, P);
      for (int k = 0; k < P; ++k) col[k] -= dot * q[c][k];
    }
  };
  auto correlate = [&](const double* w, double* out) {
    for (int k = 0; k < n; ++k) out[k] = w[k];
    for (int lag = 1; lag <= lags; ++lag) {
      const double r = correlation[lag - 1];
      for (int k = 0; k < n; ++k) out[k] += r * (w[k - lag] + w[k + lag]);
    }
    for (int k = n; k < P; ++k) out[k] = 0;
  };
  // The trace: with P = I - Q Q', p_i' C p_i = 1 - 2 q_i . (C Q)_i + q_i' (Q' C Q) q_i, q_i the
  // basis' values at sample i (Q' C Q is symmetric).
  double cq[4][P], g[4][4];
  for (int c = 0; c < 4; ++c) correlate(q[c], cq[c]);
  for (int x = 0; x < 4; ++x) {
    for (int y = x; y < 4; ++y) g[x][y] = g[y][x] = dot4(q[x], cq[y], P);
  }
  double t1 = 0, t2 = 0;
  for (int i = lo; i < hi; ++i) {
    double d = 1;
    for (int x = 0; x < 4; ++x) {
      double gq = 0;
      for (int y = 0; y < 4; ++y) gq += g[x][y] * q[y][i];
      d += q[x][i] * (gq - 2 * cq[x][i]);
    }
    t1 += d;
  }
  const bool law = scale != nullptr && dof != nullptr;
  if (law) {
    // The square's trace from the block written out: P = I - H column by column (P is
    // symmetric), M_ij = p_i' C p_j (M is symmetric).
    double pw[P][kWide], cp[P][P];
    for (int i = lo; i < hi; ++i) {
      double* col = pw[i] + kPad;
      for (int k = -kPad; k < P + kPad; ++k) col[k] = k == i ? 1.0 : 0.0;
      project(col);
      correlate(col, cp[i]);
    }
    for (int i = lo; i < hi; ++i) {
      const double m = dot4(pw[i] + kPad, cp[i], P);
      t2 += m * m;
      for (int j = i + 1; j < hi; ++j) {
        const double o = dot4(pw[i] + kPad, cp[j], P);
        t2 += 2 * o * o;
      }
    }
  }
  if (!(t1 > 0) || (law && !(t2 > 0))) return false;
  mean = t1;
  if (law) *scale = t2 / t1, *dof = t1 * t1 / t2;
  return true;
}

}  // namespace step_shape_detail

// The residual sum of squares over the samples [lo, hi) of a step fitted to the samples of the
// shape s (at most 32), where the samples are the step plus noise of unit variance whose samples
// k apart correlate by correlation[k - 1] (k <= lags, at most 8): a weighted sum of squared
// normals, the eigenvalues of the block [lo, hi) of M = (I - H) C (I - H), with H the hat matrix
// of the fit's four derivatives (1, Phi, phi and phi z) and C the noise's correlation.  mean
// takes its mean, the block's trace; with law, scale and dof take the scale and the degrees of
// freedom of the chi-square of the same mean and variance (scale * dof = mean), from the trace of
// the block's square as well.  False where the samples do not fix the four parameters (fewer
// than five, or derivatives that do not span four dimensions) or the block is empty.
inline bool step_edge_residual_law(const StepShape& s, const double* correlation, int lags, int lo, int hi,
                                   double& mean, double* scale = nullptr, double* dof = nullptr) {
  using step_shape_detail::residual_law;
  const int n = s.n;
  lags = correlation == nullptr ? 0 : std::max(0, std::min(lags, step_shape_detail::kResidualLags));
  lo = std::max(lo, 0), hi = std::min(hi, n);
  if (lo >= hi || n < 5 || n > kResidualSamples) return false;
  switch ((n + 3) / 4) {
    case 2: return residual_law<8>(s, correlation, lags, lo, hi, mean, scale, dof);
    case 3: return residual_law<12>(s, correlation, lags, lo, hi, mean, scale, dof);
    case 4: return residual_law<16>(s, correlation, lags, lo, hi, mean, scale, dof);
    case 5: return residual_law<20>(s, correlation, lags, lo, hi, mean, scale, dof);
    case 6: return residual_law<24>(s, correlation, lags, lo, hi, mean, scale, dof);
    case 7: return residual_law<28>(s, correlation, lags, lo, hi, mean, scale, dof);
    default: return residual_law<32>(s, correlation, lags, lo, hi, mean, scale, dof);
  }
}
// The same for the samples x0, x0 + 1, ... x0 + n - 1 of the step e.
inline bool step_edge_residual_law(int n, double x0, const StepEdge& e, const double* correlation, int lags, int lo,
                                   int hi, double& mean, double* scale = nullptr, double* dof = nullptr) {
  StepShape s;
  if (n < 5 || n > kResidualSamples || !step_shape(n, x0, e, s)) return false;
  return step_edge_residual_law(s, correlation, lags, lo, hi, mean, scale, dof);
}

}  // namespace ovix::fit::detail
