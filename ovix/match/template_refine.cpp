// The final stage of the shape search on the full-size level: position, angle and scale fitted
// to the edges found along the model normals, first from the centroids of gradient bumps, then
// from blurred-step fits of the image's profiles; and the score of the fitted pose.

#include "match/template_refine.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/fit/robust_weights.h"
#include "engine/fit/step_edge.h"
#include "engine/sampler/sampler.h"

namespace ovix {
namespace detail {

// The gradient at (x, y) with bilinear taps, zero outside the image.
void PoseRefiner::gradient_at(double x, double y, float& gx, float& gy) const {
  const Mat& ax = grad_.gx;
  const Mat& ay = grad_.gy;
  if (!(x >= 0 && x <= ax.cols - 1 && y >= 0 && y <= ax.rows - 1)) {
    gx = gy = 0;
    return;
  }
  const BilinearTaps<float> tx(ax), ty(ay);
  const auto tap = tx.clamped_tap(x, y);
  // The two maps share their layout, so one tap reads both.
  gx = static_cast<float>(tx.blend(tap));
  gy = static_cast<float>(ax.step.p[0] == ay.step.p[0] ? ty.blend(tap) : ty.clamped(x, y));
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
    const float m = std::sqrt(gx * gx + gy * gy);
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

// Samples on each side of a model point that its edge's profile takes: the plateaus beside the
// blurred step pin its two levels, so its position loses little to them.
constexpr int kReach = 10;
constexpr int kProfile = 2 * kReach + 1;
// Blurs the first fits of a candidate may end with (profile samples; the spline sampling alone
// gives an ideal step a blur of about 0.58).
constexpr double kMinBlur = 0.3, kMaxBlur = 6.0;
// The most steps of a free fit: one that takes more has no clear edge.
constexpr int kFreeFitSteps = 30;

// How far (pixels) the step fits may find an edge from where the pose puts it.
constexpr double kOffset = 1.5;
// Clip factors of the weights, against the spread of the normalised offsets (1.4826 times their
// median absolute value): Huber's keeps 98% of least squares' efficiency, Tukey's 95%.
constexpr double kHuberClip = 2.0, kTukeyClip = 4.685;
// Pose steps of the gradient stage and of the step-fit stage, and the reweighted solves of each
// of the latter.  The step fits end once the pose settles (kSettled), mostly within three passes;
// a candidate that starts several pixels off (a smaller model beside a partly hidden part) takes
// more, and one stopped early would end off the part's pose, scoring about as well.
constexpr int kGradientSteps = 8, kStepFitSteps = 6, kReweights = 3;
// A pose step (pixels at the model's points) after which the gradient stage stops: the step fits
// take it from there.
constexpr double kGradientSettled = 0.01;
// Points between two polls of the time limit in a step-fit pass (about a tenth of a millisecond).
constexpr size_t kPollPoints = 256;
// Points whose free fits give the profiles' blur.
constexpr size_t kBlurSamples = 16;
// The share of the points whose edges a step-fit pass must find for another pass: below it the
// candidate is a part that mostly hides, or another shape sharing a few of its edges, where
// further passes would chase clutter for little gain.
constexpr double kStepFitCoverage = 0.5;
// A pose step (pixels at the model's points) after which the step fits stop: the next pass would
// move the pose by about a hundredth of that.
constexpr double kSettled = 0.1;
// How far on each side of its peak a gradient profile counts towards an edge's centroid.
constexpr int kCentroidReach = 2;

// Below this blur of a profile (an ideal step sampled with the spline taps shows about 0.65)
// the step is too sharp for its blurred-step fit: the pixels alias it, and the fitted position
// swings with the sub-pixel phase by up to 0.03 pixels.  Such an edge is placed where the
// profile's rise balances, the centroid of its differences over the samples within
// kBalanceReach, which telescopes to an exact position whatever the phase.
constexpr double kSharpBlur = 0.8;
constexpr int kBalanceReach = 5;

struct Profile {
  double v[kProfile];
  int first, count;  // the samples inside the image: v[first .. first + count)
};

// The profile of an edge through (x, y) along the unit normal (nx, ny), sampled at whole steps
// with cubic B-spline taps: a blurred edge's profile then keeps its shape wherever the samples
// fall on the pixels (linear taps make it swing with the phase).
void profile_at(const Mat& gray, double x, double y, double nx, double ny, Profile& out) {
  LinearGrid g;
  g.x0 = x - kReach * nx, g.y0 = y - kReach * ny, g.ux = nx, g.uy = ny, g.vx = -ny, g.vy = nx;
  g.cols = kProfile, g.rows = 1;
  int counts[kProfile] = {};
  for (double& v : out.v) v = 0;
  sum_spline_grid_columns(gray, g, out.v, counts);
  // The stretch around the middle with samples.
  int a = kReach, b = kReach;
  if (!counts[kReach]) {
    out.first = kReach, out.count = 0;
    return;
  }
  while (a > 0 && counts[a - 1]) --a;
  while (b + 1 < kProfile && counts[b + 1]) ++b;
  out.first = a, out.count = b - a + 1;
}

// A share of the step's rise by which a profile may fall back below the mean of a plateau over
// kTurnSamples samples in a row: a larger turn is another edge (the far side of a thin strip, an
// occluder's border), which would pull the step's position towards it, while noise seldom holds
// one that long.
constexpr double kTurnBack = 0.5;
constexpr int kTurnSamples = 2;

// Ends the profile before another edge on either side of its step.  The plateaus start two
// samples from the middle; from there outward, the profile ends before the first kTurnSamples
// samples that lie more than kTurnBack of the rise between those two samples back from the mean
// of the plateau's samples before them.  A step falling along the profile counts only where
// either does.  The search's fits take it; training keeps whole profiles, its image showing the
// part alone, so that models settle as they always have.
void keep_one_step(Profile& pr, bool either) {
  const int a = kReach - 2, b = kReach + 2;
  const int first = pr.first, last = pr.first + pr.count - 1;
  if (pr.count < 5 || a < first || b > last) return;
  const double sign = either && pr.v[b] < pr.v[a] ? -1.0 : 1.0;
  const double turn = kTurnBack * sign * (pr.v[b] - pr.v[a]);
  if (!(turn > 0)) return;
  int end = last, start = first;
  double sum = sign * pr.v[b];
  for (int k = b + 1, run = 0, n = 1; k <= last; ++k) {
    const double w = sign * pr.v[k];
    run = w < sum / n - turn ? run + 1 : 0;
    if (run == kTurnSamples) {
      end = k - kTurnSamples;
      break;
    }
    if (run == 0) sum += w, ++n;
  }
  sum = sign * pr.v[a];
  for (int k = a - 1, run = 0, n = 1; k >= first; --k) {
    const double w = sign * pr.v[k];
    run = w > sum / n + turn ? run + 1 : 0;
    if (run == kTurnSamples) {
      start = k + kTurnSamples;
      break;
    }
    if (run == 0) sum += w, ++n;
  }
  pr.first = start, pr.count = end - start + 1;
}

// The blurred step through a profile (positions relative to its middle), all four parameters
// free, from a start at the middle with the levels of the profile's ends; e takes it.
bool fit_profile(const Profile& pr, fit::detail::StepEdge& e) {
  if (pr.count < 5) return false;
  e = {pr.v[pr.first], pr.v[pr.first + pr.count - 1] - pr.v[pr.first], 0.0, 1.0};
  return fit::detail::fit_step_edge(pr.v + pr.first, pr.count, pr.first - kReach, e, kMinBlur, kMaxBlur,
                                    kFreeFitSteps);
}

// The balance point of the profile's rise between the samples kBalanceReach before and after
// the middle; NaN where it is not inside the image or does not rise.
double balance_point(const Profile& pr) {
  const int a = kReach - kBalanceReach, b = kReach + kBalanceReach;
  if (pr.first > a || pr.first + pr.count <= b) return std::numeric_limits<double>::quiet_NaN();
  const double rise = pr.v[b] - pr.v[a];
  double m = 0;
  for (int k = a; k < b; ++k) m += (k - kReach + 0.5) * (pr.v[k + 1] - pr.v[k]);
  return rise > 0 ? m / rise : std::numeric_limits<double>::quiet_NaN();
}

// The offset of the edge in a profile from its middle, the step's blur held (a linear estimate,
// exact once the middle is on the edge), and the offset's information (in units of the inverse
// noise variance); false without a rising step (or a falling one, when either counts) within
// kOffset.  Steps too sharp for the fit take the balance of their rise.
bool edge_offset(Profile& pr, double blur, bool either, double& d, double* weight) {
  if (pr.count < 5) return false;
  fit::detail::StepEdge e{0, 0, 0, blur};
  if (!fit::detail::step_edge_newton(pr.v + pr.first, pr.count, pr.first - kReach, e, weight) ||
      !(std::fabs(e.pos) <= kOffset) || (!either && e.contrast <= 0))
    return false;
  d = e.pos;
  if (blur < kSharpBlur) {
    if (e.contrast < 0)
      for (int k = pr.first; k < pr.first + pr.count; ++k) pr.v[k] = -pr.v[k];
    const double at = balance_point(pr);
    if (at == at && std::fabs(at - e.pos) <= 0.5) d = at;
  }
  return true;
}

}  // namespace

void settle_on_edges(const Mat& gray, double ox, double oy, std::vector<ModelPoint>& pts) {
  // The training image's blur from free fits, then the points moved as the search measures them.
  Profile pr;
  std::vector<double> blurs;
  for (const ModelPoint& q : pts) {
    profile_at(gray, q.x + ox, q.y + oy, q.dx, q.dy, pr);
    fit::detail::StepEdge e;
    if (fit_profile(pr, e) && e.contrast > 0 && std::fabs(e.pos) <= kOffset) blurs.push_back(e.blur);
  }
  if (blurs.empty()) return;
  auto mid = blurs.begin() + static_cast<std::ptrdiff_t>(blurs.size() / 2);
  std::nth_element(blurs.begin(), mid, blurs.end());
  const double blur = *mid;
  for (ModelPoint& q : pts) {
    double moved = 0;
    for (int step = 0; step < 3; ++step) {
      const double x = q.x + ox + moved * q.dx, y = q.y + oy + moved * q.dy;
      profile_at(gray, x, y, q.dx, q.dy, pr);
      double d;
      if (!edge_offset(pr, blur, false, d, nullptr)) break;
      moved += d;
      if (std::fabs(d) < 1e-4) break;
    }
    if (!(std::fabs(moved) <= 1.0)) continue;
    q.x = static_cast<float>(q.x + moved * q.dx);
    q.y = static_cast<float>(q.y + moved * q.dy);
  }
}

// The first stage of the pose fit: each model point's edge is the centroid of the gradient bump
// along its normal, a few samples of the gradient images, and the pose moves to the robust
// least-squares fit of those offsets.  Cheap, and within a few hundredths of a pixel of the edges,
// so that the step fits after it start where they settle.
void PoseRefiner::gradient_fit(MatchPose& p, ResultState& r) const {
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
  place(fine_, p, buf);
  double radius = 0;  // the farthest point from the centre
  for (const PlacedPoint& q : buf) radius = std::max(radius, std::hypot(double(q.x), double(q.y)));
  for (int iter = 0; iter < kGradientSteps && !expired_(); ++iter) {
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
      const double gm = std::sqrt(double(gx) * gx + double(gy) * gy);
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
    if (std::fabs(s[1]) + std::fabs(s[2]) + std::fabs(s[0]) * radius < kGradientSettled) break;
  }
  double sq = 0;
  for (double d : residuals) sq += d * d;
  r.coverage = static_cast<double>(matched) / std::max<size_t>(1, t_.fine.size());
  r.fit_error = matched ? std::sqrt(sq / matched) : 0.0;
  r.eval = matched ? eval_sum / matched : 0.0;
}

// The second stage: each model point's edge comes from the blurred step through the image's
// profile along its normal, one Gauss-Newton step in its position from the profile's middle with
// the levels fitted linearly and the blur held at the median of free fits at a share of the
// points (noise can neither make such an estimate wander nor trade the blur against the levels).
// The pose moves to the robust least-squares fit of those offsets, each weighted by its
// information, and the profiles are taken again at the new pose while it still moves: each pass
// centres them better, and the estimate is exact once they are centred.
bool PoseRefiner::step_fit(MatchPose& p, ResultState& r) const {
  const bool free_scale = dof_.size[1] - dof_.size[0] > 1e-9;
  const int n = free_scale ? 4 : 3;
  const FitMode mode = rt_.mode == TemplateMatchRuntime::kRobustFine ? kTukey : kHuber;
  const double clip = mode == kTukey ? kTukeyClip : kHuberClip;
  const float thr = t_.noise_thre * 0.5f;
  const size_t count = fine_.size();
  std::vector<PlacedPoint> buf;
  std::vector<unsigned char> found(count, 0);
  std::vector<double> offset(count), info(count), norm, blurs;
  std::vector<Eigen::Vector4d> jac(count);
  Profile pr;
  double blur = 0;
  int matched = 0;
  double eval_sum = 0, sq = 0;
  MatchPose q0 = p;
  place(fine_, q0, buf);
  double radius = 0;  // the farthest point from the centre
  for (const PlacedPoint& q : buf) radius = std::max(radius, std::hypot(double(q.x), double(q.y)));
  for (int iter = 0; iter < kStepFitSteps && !expired_(); ++iter) {
    place(fine_, q0, buf);
    if (iter == 0) {
      // The blur from free fits at a share of the points.
      const size_t stride = std::max<size_t>(1, count / kBlurSamples);
      for (size_t i = 0; i < count; i += stride) {
        const PlacedPoint& q = buf[i];
        profile_at(gray_, q0.x + q.x, q0.y + q.y, q.dx, q.dy, pr);
        keep_one_step(pr, rt_.ignore_polarity);
        fit::detail::StepEdge e;
        if (fit_profile(pr, e) && (rt_.ignore_polarity || e.contrast > 0) && std::fabs(e.pos) <= kOffset)
          blurs.push_back(e.blur);
      }
      if (blurs.size() < 3) return false;
      auto mid = blurs.begin() + static_cast<std::ptrdiff_t>(blurs.size() / 2);
      std::nth_element(blurs.begin(), mid, blurs.end());
      blur = *mid;
    }
    matched = 0;
    eval_sum = 0, sq = 0;
    for (size_t i = 0; i < count; ++i) {
      // A large model's pass takes long enough to poll the time limit within it; the candidate
      // then keeps the gradient stage's pose.
      if (i % kPollPoints == kPollPoints - 1 && expired_()) return false;
      const PlacedPoint& q = buf[i];
      const double mx = q0.x + q.x, my = q0.y + q.y;
      found[i] = 0;
      profile_at(gray_, mx, my, q.dx, q.dy, pr);
      keep_one_step(pr, rt_.ignore_polarity);
      if (pr.count < 5) continue;
      double d, weight;
      if (!edge_offset(pr, blur, rt_.ignore_polarity, d, &weight)) continue;
      // The gradient at the edge agrees with the model's normal.
      float gx, gy;
      gradient_at(mx + d * q.dx, my + d * q.dy, gx, gy);
      const double gm = std::sqrt(double(gx) * gx + double(gy) * gy);
      if (gm < thr || std::fabs(gx * q.dx + gy * q.dy) < 0.8 * gm) continue;
      found[i] = 1;
      offset[i] = d;
      info[i] = weight;
      // The offset's derivatives by angle, x, y and scale.
      jac[i] = Eigen::Vector4d(q.dx * -q.y + q.dy * q.x, q.dx, q.dy, (q.dx * q.x + q.dy * q.y) / q0.scale);
      ++matched;
      sq += d * d;
      const double mag_m = t_.fine[i].mag;
      eval_sum += (std::fabs(gx * q.dx + gy * q.dy) / gm) * std::min(gm, mag_m) / std::max(gm, mag_m);
    }
    if (matched < 8) return false;
    // Robust weights against the offsets left once the pose moves (reweighted a few times),
    // each offset scaled by its standard error (inversely its step's contrast).
    Eigen::VectorXd s = Eigen::VectorXd::Zero(n);
    bool solved = false;
    for (int pass = 0; pass < kReweights; ++pass) {
      norm.clear();
      for (size_t i = 0; i < count; ++i)
        if (found[i]) norm.push_back(std::fabs((offset[i] - jac[i].head(n).dot(s)) * std::sqrt(info[i])));
      auto mid = norm.begin() + static_cast<std::ptrdiff_t>(norm.size() / 2);
      std::nth_element(norm.begin(), mid, norm.end());
      const double t = clip * 1.4826 * *mid;
      Eigen::Matrix4d a = Eigen::Matrix4d::Zero();
      Eigen::Vector4d b = Eigen::Vector4d::Zero();
      for (size_t i = 0; i < count; ++i) {
        if (!found[i]) continue;
        const double res = (offset[i] - jac[i].head(n).dot(s)) * std::sqrt(info[i]);
        const double w = info[i] * (t > 0 ? fit::detail::robust_weight(mode, res, t) : 1.0);
        b += w * jac[i] * offset[i];
        a += w * jac[i] * jac[i].transpose();
      }
      // A singular system (all edges parallel) ends the fit.
      const Eigen::LDLT<Eigen::MatrixXd> ldlt(a.topLeftCorner(n, n));
      if (ldlt.info() != Eigen::Success || !ldlt.isPositive() ||
          (ldlt.vectorD().array() <= 1e-12 * a.diagonal().head(n).maxCoeff()).any())
        break;
      const Eigen::VectorXd next = ldlt.solve(b.head(n));
      if (!next.allFinite()) break;
      s = next;
      solved = true;
    }
    if (!solved) return false;
    q0.angle += s[0];
    q0.x += s[1];
    q0.y += s[2];
    if (free_scale) q0.scale = std::clamp(q0.scale + s[3], dof_.size[0], dof_.size[1]);
    // A step this small changes the profiles' windows too little to take them again.
    if (std::fabs(s[1]) + std::fabs(s[2]) + (std::fabs(s[0]) + (free_scale ? std::fabs(s[3]) : 0.0)) * radius < kSettled ||
        matched < kStepFitCoverage * static_cast<double>(count))
      break;
  }
  p = q0;
  r.coverage = static_cast<double>(matched) / std::max<size_t>(1, t_.fine.size());
  r.fit_error = matched ? std::sqrt(sq / matched) : 0.0;
  r.eval = matched ? eval_sum / matched : 0.0;
  return true;
}

void PoseRefiner::fit(MatchPose& p, ResultState& r) const {
  gradient_fit(p, r);
  double contrast;
  // A candidate that scores below the accept threshold once the gradient stage has placed it
  // ends there: placing it closer changes its score by far less than it lacks.
  if (!expired_() && score(p, contrast) >= rt_.accept) step_fit(p, r);
}

}  // namespace detail
}  // namespace ovix
