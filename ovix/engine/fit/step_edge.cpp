// The step fit's sums, compiled for each CPU target.

#include "engine/fit/step_edge.h"

#include "core/detail/cpu_targets.h"

namespace ovix::fit::detail {

// Blocks of samples, the model at every sample first (a loop the compiler vectorises; the
// Gaussians by their recurrence where all samples fit one block), then the sums, two at a time:
// of (Phi, phi) and (phi z, r), and of their products with Phi, phi and phi z (the derivatives
// along the position and the blur less their common factor -contrast / blur; some products
// twice, and phi z Phi and phi z phi not at all).
OVIX_CPU_CLONES(double, step_edge_normal_sums,
                (const double* v, int n, double x0, const StepEdge& p, double* a, double* g), (v, n, x0, p, a, g)) {
  constexpr int kBlock = 64;
  typedef double Pair __attribute__((vector_size(16)));
  double gauss[kBlock], cdfs[kBlock], jps[kBlock], jqs[kBlock], res[kBlock];
  const double inv = 1.0 / p.blur, c = p.contrast;
  Pair l0 = {0, 0}, l1 = l0, c0 = l0, c1 = l0, p0 = l0, p1 = l0, q1 = l0;
  double cost = 0;
  for (int at = 0; at < n; at += kBlock) {
    const int m = std::min(kBlock, n - at);
    if (n <= kBlock) {
      gaussians((x0 - p.pos) * inv, inv, n, gauss);
    } else {
      for (int k = 0; k < m; ++k) {
        const double z = (x0 + (at + k) - p.pos) * inv;
        gauss[k] = std::exp(-0.5 * z * z);
      }
    }
    for (int k = 0; k < m; ++k) {
      const double z = (x0 + (at + k) - p.pos) * inv;
      double cdf, pdf;
      normal_cdf_pdf(z, gauss[k], cdf, pdf);
      res[k] = v[at + k] - (p.level + c * cdf);
      cdfs[k] = cdf, jps[k] = pdf, jqs[k] = pdf * z;
    }
    for (int k = 0; k < m; ++k) {
      const Pair w = {cdfs[k], jps[k]}, u = {jqs[k], res[k]};
      cost += res[k] * res[k];
      l0 += w, l1 += u;
      c0 += cdfs[k] * w, c1 += cdfs[k] * u;
      p0 += jps[k] * w, p1 += jps[k] * u;
      q1 += jqs[k] * u;
    }
  }
  const double f = -c * inv;
  a[0] = n, a[1] = l0[0], a[2] = f * l0[1], a[3] = f * l1[0];
  a[4] = c0[0], a[5] = f * c0[1], a[6] = f * c1[0];
  a[7] = f * f * p0[1], a[8] = f * f * p1[0], a[9] = f * f * q1[0];
  g[0] = l1[1], g[1] = c1[1], g[2] = f * p1[1], g[3] = f * q1[1];
  return cost;
}

}  // namespace ovix::fit::detail
