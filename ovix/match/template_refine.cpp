// The final stage of the shape search: a least-squares fit of position, angle and scale to the
// edges found along the model normals on the full-size level, and the score of the fitted pose.

#include "match/template_refine.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "fit/detail/robust_weights.h"
#include "imgproc/warp/detail/sampler.h"

namespace ovix {
namespace detail {

// The gradient at (x, y) with bilinear taps, zero outside the image.
void PoseRefiner::gradient_at(double x, double y, float& gx, float& gy) const {
  const double vx = BilinearTaps<float>(grad_.gx).inside(x, y), vy = BilinearTaps<float>(grad_.gy).inside(x, y);
  const bool in = vx == vx && vy == vy;
  gx = in ? static_cast<float>(vx) : 0.0f;
  gy = in ? static_cast<float>(vy) : 0.0f;
}

double PoseRefiner::score(const MatchPose& p, double& contrast) const {
  std::vector<PlacedPoint> buf;
  place(fine_, p, buf);
  double sum = 0;
  std::vector<float> mags;
  const float thr = t_.noise_thre * 0.5f;
  for (const PlacedPoint& q : buf) {
    float gx, gy;
    gradient_at(p.x + q.x, p.y + q.y, gx, gy);
    const float m = std::hypot(gx, gy);
    if (m < thr || m == 0) continue;
    const double d = (q.dx * gx + q.dy * gy) / m;
    sum += rt_.ignore_polarity ? std::fabs(d) : d;
    if (std::fabs(d) > 0.7) mags.push_back(m);
  }
  if (!mags.empty()) {
    std::nth_element(mags.begin(), mags.begin() + mags.size() / 2, mags.end());
    contrast = mags[mags.size() / 2];
  } else {
    contrast = 0;
  }
  return sum / std::max<size_t>(1, t_.fine.size());
}

namespace {

// How far on each side of its peak a gradient profile counts towards an edge's centroid.
constexpr int kCentroidReach = 2;

}  // namespace

void PoseRefiner::fit(MatchPose& p, ResultState& r) const {
  const bool free_scale = dof_.size[1] - dof_.size[0] > 1e-9;
  const int n = free_scale ? 4 : 3;
  const FitMode mode = rt_.mode == TemplateMatchRuntime::kRobustFine ? kTukey : kHuber;
  // Offsets against which the weights fall (pixels).
  const double clip = mode == kTukey ? 1.0 : 0.5;
  const float thr = t_.noise_thre * 0.5f;
  std::vector<PlacedPoint> buf;
  std::vector<double> residuals;
  int matched = 0;
  double eval_sum = 0;
  for (int iter = 0; iter < 6 && !expired_(); ++iter) {
    place(fine_, p, buf);
    const int reach = iter == 0 ? 2 : 1;
    Eigen::Matrix4d a = Eigen::Matrix4d::Zero();
    Eigen::Vector4d b = Eigen::Vector4d::Zero();
    residuals.clear();
    matched = 0;
    eval_sum = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
      const PlacedPoint& q = buf[i];
      const double mx = p.x + q.x, my = p.y + q.y;
      float prof[5];
      int kbest = -1;
      for (int k = -reach; k <= reach; ++k) {
        float gx, gy;
        gradient_at(mx + k * q.dx, my + k * q.dy, gx, gy);
        float v = gx * q.dx + gy * q.dy;
        if (rt_.ignore_polarity) v = std::fabs(v);
        prof[k + reach] = v;
        if (kbest < 0 || v > prof[kbest]) kbest = k + reach;
      }
      if (kbest <= 0 || kbest >= 2 * reach || prof[kbest] < thr) continue;
      // The edge is the centroid of the gradient bump around the peak, as far as the profile stays
      // positive and falls: sampled at whole steps along the normal, the bilinear surface gives
      // the centroid of the pixel samples whatever the sub-pixel phase (exact for an edge sampled
      // over the pixels' area), where a parabola through three samples locks onto the pixel grid.
      const int kc = kbest - reach;
      const float peak = prof[kbest];
      double m0 = peak, m1 = 0;
      for (int side = -1; side <= 1; side += 2) {
        float prev = peak;
        for (int k = 1; k <= kCentroidReach; ++k) {
          const int kk = kc + side * k;
          float v;
          if (kk >= -reach && kk <= reach) {
            v = prof[kk + reach];
          } else {
            float gx, gy;
            gradient_at(mx + kk * q.dx, my + kk * q.dy, gx, gy);
            v = gx * q.dx + gy * q.dy;
            if (rt_.ignore_polarity) v = std::fabs(v);
          }
          if (v <= 0 || v > prev) break;
          m0 += v;
          m1 += side * k * v;
          prev = v;
        }
      }
      const double d = kc + m1 / m0;  // edge lies d along the normal
      float gx, gy;
      gradient_at(mx + (kbest - reach) * q.dx, my + (kbest - reach) * q.dy, gx, gy);
      const double gm = std::hypot(gx, gy);
      if (gm <= 0 || std::fabs(gx * q.dx + gy * q.dy) < 0.8 * gm) continue;
      // Edges of clutter or occluders picked up along a normal lie off the fit: Huber weights
      // damp them, Tukey's (the robust mode) drop them.
      const double w = iter > 0 ? fit::detail::robust_weight(mode, d, clip) : 1.0;
      ++matched;
      residuals.push_back(d);
      const double mag_m = t_.fine[i].mag;
      eval_sum += (std::fabs(gx * q.dx + gy * q.dy) / gm) * std::min(gm, mag_m) / std::max(gm, mag_m);
      if (w <= 0) continue;
      // Residual e = n . (m - q_edge) = -d; its derivatives by angle, x, y and scale.
      const Eigen::Vector4d j(q.dx * -q.y + q.dy * q.x, q.dx, q.dy, (q.dx * q.x + q.dy * q.y) / p.scale);
      b += w * j * d;
      a += w * j * j.transpose();
    }
    if (matched < 3) break;
    // The normal equations of the free parameters; a singular system (all edges parallel) ends
    // the fit.
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(a.topLeftCorner(n, n));
    if (ldlt.info() != Eigen::Success || !ldlt.isPositive() || (ldlt.vectorD().array() < 1e-12).any()) break;
    const Eigen::VectorXd s = ldlt.solve(b.head(n));
    if (!s.allFinite()) break;
    p.angle += s[0];
    p.x += s[1];
    p.y += s[2];
    if (free_scale) p.scale = std::clamp(p.scale + s[3], dof_.size[0], dof_.size[1]);
    if (std::fabs(s[1]) + std::fabs(s[2]) < 1e-4 && std::fabs(s[0]) < 1e-6) break;
  }
  double sq = 0;
  for (double d : residuals) sq += d * d;
  r.coverage = static_cast<double>(matched) / std::max<size_t>(1, t_.fine.size());
  r.fit_error = matched ? std::sqrt(sq / matched) : 0.0;
  r.eval = matched ? eval_sum / matched : 0.0;
}

}  // namespace detail
}  // namespace ovix
