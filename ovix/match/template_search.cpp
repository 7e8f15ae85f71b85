// Shape-model search: a sweep of rotations and scales on the coarsest pyramid level scored by the
// mean cosine between model and image gradient directions, refinement level by level, then a
// least-squares fit of position, angle and scale to the edges found along the model normals.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/detail/cpu_targets.h"
#include "ovix/core/exceptions.h"
#include "core/detail/parallel.h"
#include "imgproc/detail/gradient.h"
#include "imgproc/detail/pyramid.h"
#include "match/detail/template_state.h"
#include "meridex/geometry/set_operations.h"
#include "ovix/region/run_set.h"

namespace ovix {

class TemplateMatchRuntime::Impl : public detail::RuntimeSettings {
 public:
  TemplateMatchResultSet results;
};

namespace {

using detail::MatchPose;
using detail::ModelPoint;
using detail::TrainedTemplate;
using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.141592653589793;

// Unit gradient directions of one level, zero where the gradient is weaker than the noise
// threshold, padded by `pad` zero pixels on every side so that shifted reads need no checks.
struct DirectionMaps {
  int rows = 0, cols = 0, pad = 0, stride = 0;
  std::vector<float> nx, ny;
  const float* x_at(int x, int y) const { return nx.data() + static_cast<size_t>(y + pad) * stride + x + pad; }
  const float* y_at(int x, int y) const { return ny.data() + static_cast<size_t>(y + pad) * stride + x + pad; }
};

DirectionMaps direction_maps(const detail::GradientField& g, float thr, int pad) {
  DirectionMaps m;
  m.rows = g.gx.rows, m.cols = g.gx.cols, m.pad = pad, m.stride = g.gx.cols + 2 * pad;
  const size_t total = static_cast<size_t>(m.rows + 2 * pad) * m.stride;
  m.nx.assign(total, 0.0f);
  m.ny.assign(total, 0.0f);
  const float thr2 = thr * thr;
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const float* gx = reinterpret_cast<const float*>(g.gx.ptr(y));
      const float* gy = reinterpret_cast<const float*>(g.gy.ptr(y));
      float* ox = m.nx.data() + static_cast<size_t>(y + pad) * m.stride + pad;
      float* oy = m.ny.data() + static_cast<size_t>(y + pad) * m.stride + pad;
      for (int x = 0; x < m.cols; ++x) {
        const float q = gx[x] * gx[x] + gy[x] * gy[x];
        const float inv = q >= thr2 && q > 0 ? 1.0f / std::sqrt(q) : 0.0f;
        ox[x] = gx[x] * inv;
        oy[x] = gy[x] * inv;
      }
    }
  };
  detail::run_row_bands(m.rows, static_cast<size_t>(m.cols) * 24, detail::RowBandFn(band));
  return m;
}

OVIX_CPU_CLONES
void accumulate_signed(float* acc, const float* nx, const float* ny, float cx, float cy, int n) {
  for (int i = 0; i < n; ++i) acc[i] += cx * nx[i] + cy * ny[i];
}

OVIX_CPU_CLONES
void accumulate_unsigned(float* acc, const float* nx, const float* ny, float cx, float cy, int n) {
  for (int i = 0; i < n; ++i) acc[i] += std::fabs(cx * nx[i] + cy * ny[i]);
}

// A model point moved by a pose (level units): offset and unit normal.
struct PlacedPoint {
  float x, y, dx, dy;
};

void place(const std::vector<ModelPoint>& pts, const MatchPose& p, std::vector<PlacedPoint>& out) {
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  const float m00 = static_cast<float>(c * p.scale * p.scale_x), m01 = static_cast<float>(-s * p.scale * p.scale_y);
  const float m10 = static_cast<float>(s * p.scale * p.scale_x), m11 = static_cast<float>(c * p.scale * p.scale_y);
  const float fc = static_cast<float>(c), fs = static_cast<float>(s);
  const bool isotropic = p.scale_x == p.scale_y;
  out.resize(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const ModelPoint& q = pts[i];
    float nx, ny;
    if (isotropic) {
      nx = fc * q.dx - fs * q.dy, ny = fs * q.dx + fc * q.dy;
    } else {
      // Normals move with the inverse transpose of the linear part.
      const float ax = q.dx / static_cast<float>(p.scale_x), ay = q.dy / static_cast<float>(p.scale_y);
      const float inv = 1.0f / std::sqrt(ax * ax + ay * ay);
      nx = (fc * ax - fs * ay) * inv, ny = (fs * ax + fc * ay) * inv;
    }
    out[i] = {m00 * q.x + m01 * q.y, m10 * q.x + m11 * q.y, nx, ny};
  }
}

inline int round_to_int(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Steps of a range: the values low, low + step, ... high (one value for an empty range); for the
// whole turn the last value stops one step short of the first again.
std::vector<double> range_steps(double low, double high, double step, bool periodic) {
  const double span = high - low;
  if (span <= 1e-9 || step <= 0) return {0.5 * (low + high)};
  if (periodic && span >= 2 * kPi - 1e-4) {
    const int n = std::max(1, static_cast<int>(std::ceil(2 * kPi / step)));
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = low + 2 * kPi * i / n;
    return v;
  }
  const int n = std::max(1, static_cast<int>(std::ceil(span / step)));
  std::vector<double> v(n + 1);
  for (int i = 0; i <= n; ++i) v[i] = low + span * i / n;
  return v;
}

struct Candidate {
  MatchPose pose;  // level units for x, y
  float score;
};

class Search {
 public:
  Search(const TrainedTemplate& t, const detail::DofState& dof, const detail::RuntimeSettings& rt,
         Clock::time_point deadline, bool limited)
      : t_(t), dof_(dof), rt_(rt), deadline_(deadline), limited_(limited) {}

  bool run(const Mat& image, const RunSet& roi, std::vector<detail::ResultState>& out);

 private:
  bool expired() {
    if (!limited_) return false;
    if (timed_out_.load(std::memory_order_relaxed)) return true;
    if (Clock::now() >= deadline_) {
      timed_out_.store(true, std::memory_order_relaxed);
      return true;
    }
    return false;
  }
  double max_scale() const { return dof_.size[1] * std::max(dof_.size_x[1], dof_.size_y[1]); }
  double angle_step(int level) const { return 1.0 / (t_.radius[level] * max_scale()); }
  double scale_step(int level) const { return 1.0 / (t_.radius[level]); }
  std::vector<Candidate> coarse(const RunSet& roi);
  float score_nearest(int level, const MatchPose& p, std::vector<PlacedPoint>& buf) const;
  void refine_level(int level, Candidate& c) const;
  bool finish(Candidate c, detail::ResultState& r) const;
  double final_score(const MatchPose& p, double& contrast) const;
  void least_squares(MatchPose& p, detail::ResultState& r) const;
  double clutter(const MatchPose& p) const;
  void bilinear(double x, double y, float& gx, float& gy) const;

  const TrainedTemplate& t_;
  const detail::DofState& dof_;
  const detail::RuntimeSettings& rt_;
  Clock::time_point deadline_;
  bool limited_;
  std::atomic<bool> timed_out_{false};
  std::vector<detail::GradientField> grads_;
  std::vector<DirectionMaps> dirs_;
};

float Search::score_nearest(int level, const MatchPose& p, std::vector<PlacedPoint>& buf) const {
  const auto& pts = t_.search[level];
  place(pts, p, buf);
  const DirectionMaps& m = dirs_[level];
  double sum = 0;
  for (const PlacedPoint& q : buf) {
    const int x = round_to_int(p.x + q.x), y = round_to_int(p.y + q.y);
    if (x < -m.pad || y < -m.pad || x >= m.cols + m.pad || y >= m.rows + m.pad) continue;
    const float d = q.dx * *m.x_at(x, y) + q.dy * *m.y_at(x, y);
    sum += rt_.ignore_polarity ? std::fabs(d) : d;
  }
  return static_cast<float>(sum / std::max<size_t>(1, pts.size()));
}

std::vector<Candidate> Search::coarse(const RunSet& roi) {
  const int top = t_.levels - 1;
  const DirectionMaps& m = dirs_[top];
  const int f = 1 << top;
  // Allowed origin cells of the top level: every ROI pixel marks its nearest cell.
  std::vector<unsigned char> allowed(static_cast<size_t>(m.rows) * m.cols, 0);
  int ry0 = m.rows, ry1 = 0, rx0 = m.cols, rx1 = 0;
  for (const Run& r : roi.runs()) {
    const int y = std::min(m.rows - 1, (r.y + f / 2) / f);
    const int xa = std::min(m.cols - 1, (r.x0 + f / 2) / f), xb = std::min(m.cols - 1, (r.x1 - 1 + f / 2) / f);
    for (int x = xa; x <= xb; ++x) allowed[static_cast<size_t>(y) * m.cols + x] = 1;
    ry0 = std::min(ry0, y), ry1 = std::max(ry1, y + 1), rx0 = std::min(rx0, xa), rx1 = std::max(rx1, xb + 1);
  }
  if (ry0 >= ry1) return {};

  // Wide scale ranges on all three scales would make a grid too large to hold: its steps grow
  // until it fits (the climb down the levels then has further to go).
  double da = angle_step(top), ds = scale_step(top);
  std::vector<double> angles, scales, sxs, sys;
  for (;;) {
    angles = range_steps(dof_.rot_low, dof_.rot_high, da, true);
    scales = range_steps(dof_.size[0], dof_.size[1], ds, false);
    sxs = range_steps(dof_.size_x[0], dof_.size_x[1], ds, false);
    sys = range_steps(dof_.size_y[0], dof_.size_y[1], ds, false);
    const double count = double(angles.size()) * scales.size() * sxs.size() * sys.size();
    if (count <= 100000) break;
    if (scales.size() * sxs.size() * sys.size() > 1)
      ds *= 1.5;
    else
      da *= 1.5;
  }
  struct Pose {
    MatchPose pose;
    std::vector<int> off;  // row-major offset of each point in the padded maps
    std::vector<float> cx, cy;
  };
  std::vector<Pose> poses;
  std::vector<PlacedPoint> buf;
  for (double a : angles)
    for (double s : scales)
      for (double sx : sxs)
        for (double sy : sys) {
          Pose p;
          p.pose.angle = a, p.pose.scale = s, p.pose.scale_x = sx, p.pose.scale_y = sy;
          place(t_.search[top], p.pose, buf);
          for (const PlacedPoint& q : buf) {
            const int ox = round_to_int(q.x), oy = round_to_int(q.y);
            if (std::abs(ox) > m.pad || std::abs(oy) > m.pad) continue;
            p.off.push_back(oy * m.stride + ox);
            p.cx.push_back(q.dx);
            p.cy.push_back(q.dy);
          }
          poses.push_back(std::move(p));
        }
  const float norm = 1.0f / static_cast<float>(std::max<size_t>(1, t_.search[top].size()));
  const int width = rx1 - rx0;
  std::vector<float> best(static_cast<size_t>(m.rows) * m.cols, -1.0f);
  std::vector<int> best_pose(best.size(), -1);
  auto band = [&](int y0, int y1) {
    std::vector<float> acc(width);
    for (int y = ry0 + y0; y < ry0 + y1; ++y) {
      if (expired()) return;
      float* brow = best.data() + static_cast<size_t>(y) * m.cols;
      int* prow = best_pose.data() + static_cast<size_t>(y) * m.cols;
      const float* bx = m.x_at(rx0, y);
      const float* by = m.y_at(rx0, y);
      for (size_t pi = 0; pi < poses.size(); ++pi) {
        const Pose& p = poses[pi];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < p.off.size(); ++k) {
          if (rt_.ignore_polarity)
            accumulate_unsigned(acc.data(), bx + p.off[k], by + p.off[k], p.cx[k], p.cy[k], width);
          else
            accumulate_signed(acc.data(), bx + p.off[k], by + p.off[k], p.cx[k], p.cy[k], width);
        }
        for (int i = 0; i < width; ++i) {
          const float v = acc[i] * norm;
          if (v > brow[rx0 + i]) brow[rx0 + i] = v, prow[rx0 + i] = static_cast<int>(pi);
        }
      }
    }
  };
  detail::run_row_bands(ry1 - ry0, static_cast<size_t>(width) * poses.size() * t_.search[top].size() * 2,
                        detail::RowBandFn(band));

  // Local maxima of the best-over-poses map inside the allowed cells.
  const float thr = static_cast<float>(std::max(0.15, 0.7 * rt_.accept));
  std::vector<Candidate> cands;
  for (int y = ry0; y < ry1; ++y)
    for (int x = rx0; x < rx1; ++x) {
      const size_t i = static_cast<size_t>(y) * m.cols + x;
      const float v = best[i];
      if (!allowed[i] || v < thr) continue;
      bool peak = true;
      for (int dy = -2; dy <= 2 && peak; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= m.cols || yy >= m.rows) continue;
          const float w = best[static_cast<size_t>(yy) * m.cols + xx];
          // Ties go to the first cell in row-major order.
          if (w > v || (w == v && (dy < 0 || (dy == 0 && dx < 0)))) {
            peak = false;
            break;
          }
        }
      if (!peak) continue;
      Candidate c;
      c.pose = poses[best_pose[i]].pose;
      c.pose.x = x, c.pose.y = y;
      c.score = v;
      cands.push_back(c);
    }
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  const size_t keep = static_cast<size_t>(std::min<long>(2000, rt_.num_to_find * 10 + 20));
  if (cands.size() > keep) cands.resize(keep);
  return cands;
}

// Moves a candidate one level down: a hill climb over position, angle and scale in the steps of
// the level, so that a coarse pose several steps off (a blurred top level tells scales apart
// poorly) still reaches its peak.
void Search::refine_level(int level, Candidate& c) const {
  std::vector<PlacedPoint> buf;
  MatchPose best = c.pose;
  best.x *= 2, best.y *= 2;
  const double da = angle_step(level), ds = scale_step(level);
  const bool full_turn = dof_.rot_high - dof_.rot_low >= 2 * kPi - 1e-4;
  const bool free_scale = dof_.size[1] > dof_.size[0];
  float best_score = score_nearest(level, best, buf);
  for (int round = 0; round < 12; ++round) {
    const MatchPose centre = best;
    for (int ia = -1; ia <= 1; ++ia) {
      for (int is = free_scale ? -1 : 0; is <= (free_scale ? 1 : 0); ++is) {
        MatchPose q = centre;
        q.angle += ia * da;
        if (!full_turn) q.angle = std::clamp(q.angle, double(dof_.rot_low), double(dof_.rot_high));
        q.scale = std::clamp(q.scale + is * ds, dof_.size[0], dof_.size[1]);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            MatchPose r = q;
            r.x += dx, r.y += dy;
            const float s = score_nearest(level, r, buf);
            if (s > best_score) best_score = s, best = r;
          }
      }
    }
    if (best.x == centre.x && best.y == centre.y && best.angle == centre.angle && best.scale == centre.scale) break;
  }
  c.pose = best;
  c.score = best_score;
}

void Search::bilinear(double x, double y, float& gx, float& gy) const {
  const Mat& ax = grads_[0].gx;
  const Mat& ay = grads_[0].gy;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  if (x0 < 0 || y0 < 0 || x0 + 1 >= ax.cols || y0 + 1 >= ax.rows) {
    gx = gy = 0;
    return;
  }
  const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
  auto lerp2 = [&](const Mat& a) {
    const float* r0 = reinterpret_cast<const float*>(a.ptr(y0));
    const float* r1 = reinterpret_cast<const float*>(a.ptr(y0 + 1));
    const float top = r0[x0] + (r0[x0 + 1] - r0[x0]) * fx;
    const float bot = r1[x0] + (r1[x0 + 1] - r1[x0]) * fx;
    return top + (bot - top) * fy;
  };
  gx = lerp2(ax);
  gy = lerp2(ay);
}

double Search::final_score(const MatchPose& p, double& contrast) const {
  std::vector<PlacedPoint> buf;
  place(t_.fine, p, buf);
  double sum = 0;
  std::vector<float> mags;
  const float thr = t_.noise_thre * 0.5f;
  for (const PlacedPoint& q : buf) {
    float gx, gy;
    bilinear(p.x + q.x, p.y + q.y, gx, gy);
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

// Solves the small symmetric system a x = b in place (Gaussian elimination with pivoting).
bool solve(double a[4][4], double b[4], int n) {
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (std::fabs(a[piv][c]) < 1e-12) return false;
    std::swap(a[c], a[piv]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < n; ++r) {
      const double k = a[r][c] / a[c][c];
      for (int j = c; j < n; ++j) a[r][j] -= k * a[c][j];
      b[r] -= k * b[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    for (int j = c + 1; j < n; ++j) b[c] -= a[c][j] * b[j];
    b[c] /= a[c][c];
  }
  return true;
}

void Search::least_squares(MatchPose& p, detail::ResultState& r) const {
  const bool free_scale = dof_.size[1] - dof_.size[0] > 1e-9;
  const int n = free_scale ? 4 : 3;
  const bool robust = rt_.mode == TemplateMatchRuntime::kRobustFine;
  const float thr = t_.noise_thre * 0.5f;
  std::vector<PlacedPoint> buf;
  std::vector<double> residuals;
  int matched = 0;
  double eval_sum = 0;
  for (int iter = 0; iter < 6; ++iter) {
    place(t_.fine, p, buf);
    const int reach = iter == 0 ? 2 : 1;
    double a[4][4] = {}, b[4] = {};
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
        bilinear(mx + k * q.dx, my + k * q.dy, gx, gy);
        float v = gx * q.dx + gy * q.dy;
        if (rt_.ignore_polarity) v = std::fabs(v);
        prof[k + reach] = v;
        if (kbest < 0 || v > prof[kbest]) kbest = k + reach;
      }
      if (kbest <= 0 || kbest >= 2 * reach || prof[kbest] < thr) continue;
      const double f0 = prof[kbest - 1], f1 = prof[kbest], f2 = prof[kbest + 1];
      const double den = f0 - 2 * f1 + f2;
      const double delta = den < 0 ? std::clamp(0.5 * (f0 - f2) / den, -0.5, 0.5) : 0.0;
      const double d = kbest - reach + delta;  // edge lies d along the normal
      float gx, gy;
      bilinear(mx + (kbest - reach) * q.dx, my + (kbest - reach) * q.dy, gx, gy);
      const double gm = std::hypot(gx, gy);
      if (gm <= 0 || std::fabs(gx * q.dx + gy * q.dy) < 0.8 * gm) continue;
      // Edges of clutter or occluders picked up along a normal lie off the fit: Huber weights
      // damp them, Tukey's (the robust mode) drop them.
      double w = 1.0;
      if (iter > 0) {
        const double u = std::fabs(d);
        if (robust)
          w = u < 1 ? (1 - u * u) * (1 - u * u) : 0.0;
        else
          w = u <= 0.5 ? 1.0 : 0.5 / u;
      }
      ++matched;
      residuals.push_back(d);
      const double mag_m = t_.fine[i].mag;
      eval_sum += (std::fabs(gx * q.dx + gy * q.dy) / gm) * std::min(gm, mag_m) / std::max(gm, mag_m);
      if (w <= 0) continue;
      // Residual e = n . (m - q_edge) = -d; its derivatives by angle, x, y and scale.
      const double j[4] = {q.dx * -q.y + q.dy * q.x, q.dx, q.dy, (q.dx * q.x + q.dy * q.y) / p.scale};
      for (int u = 0; u < n; ++u) {
        b[u] += w * j[u] * d;
        for (int v = 0; v < n; ++v) a[u][v] += w * j[u] * j[v];
      }
    }
    if (matched < 3 || !solve(a, b, n)) break;
    p.angle += b[0];
    p.x += b[1];
    p.y += b[2];
    if (free_scale) p.scale = std::clamp(p.scale + b[3], dof_.size[0], dof_.size[1]);
    if (std::fabs(b[1]) + std::fabs(b[2]) < 1e-4 && std::fabs(b[0]) < 1e-6) break;
  }
  double sq = 0;
  for (double d : residuals) sq += d * d;
  r.coverage = static_cast<double>(matched) / std::max<size_t>(1, t_.fine.size());
  r.fit_error = matched ? std::sqrt(sq / matched) : 0.0;
  r.eval = matched ? eval_sum / matched : 0.0;
}

double Search::clutter(const MatchPose& p) const {
  const auto& u = t_.unit_square;
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  const double ax = p.scale * p.scale_x, ay = p.scale * p.scale_y;
  const Mat& gx = grads_[0].gx;
  const Mat& gy = grads_[0].gy;
  // Region corners in the image.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int k = 0; k < 4; ++k) {
    const double uu = (k == 1 || k == 2), vv = (k >= 2);
    const double px = (u[0] * uu + u[1] * vv + u[2] - t_.origin_x) * ax;
    const double py = (u[3] * uu + u[4] * vv + u[5] - t_.origin_y) * ay;
    const double X = p.x + c * px - s * py, Y = p.y + s * px + c * py;
    x0 = std::min(x0, X), x1 = std::max(x1, X), y0 = std::min(y0, Y), y1 = std::max(y1, Y);
  }
  // Clamped to the image before the conversion: a region may reach far beyond it.
  const int xa = static_cast<int>(std::max(1.0, std::min(gx.cols - 1.0, std::floor(x0))));
  const int xb = static_cast<int>(std::max(0.0, std::min(gx.cols - 2.0, std::ceil(x1))));
  const int ya = static_cast<int>(std::max(1.0, std::min(gx.rows - 1.0, std::floor(y0))));
  const int yb = static_cast<int>(std::max(0.0, std::min(gx.rows - 2.0, std::ceil(y1))));
  const double det = u[0] * u[4] - u[1] * u[3];
  long extra = 0;
  const float thr = t_.noise_thre;
  for (int y = ya; y <= yb; ++y) {
    const float* rx = reinterpret_cast<const float*>(gx.ptr(y));
    const float* ry = reinterpret_cast<const float*>(gy.ptr(y));
    for (int x = xa; x <= xb; ++x) {
      const float m = std::hypot(rx[x], ry[x]);
      if (m < thr) continue;
      // Back into the model frame, then into unit-square coordinates.
      const double dx = x - p.x, dy = y - p.y;
      const double mx = (c * dx + s * dy) / ax, my = (-s * dx + c * dy) / ay;
      const double tx = mx + t_.origin_x - u[2], ty = my + t_.origin_y - u[5];
      const double uu = (u[4] * tx - u[1] * ty) / det, vv = (-u[3] * tx + u[0] * ty) / det;
      if (uu < 0 || uu > 1 || vv < 0 || vv > 1) continue;
      // Thin edges only: a maximum across the edge.
      const int sx = std::fabs(rx[x]) >= std::fabs(ry[x]) ? 1 : 0, sy = 1 - sx;
      const float* r0 = reinterpret_cast<const float*>(gx.ptr(y - sy));
      const float* r1 = reinterpret_cast<const float*>(gx.ptr(y + sy));
      const float* q0 = reinterpret_cast<const float*>(gy.ptr(y - sy));
      const float* q1 = reinterpret_cast<const float*>(gy.ptr(y + sy));
      if (std::hypot(r0[x - sx], q0[x - sx]) > m || std::hypot(r1[x + sx], q1[x + sx]) > m) continue;
      const int nx = static_cast<int>(std::lround(mx)) - t_.near_x0, ny = static_cast<int>(std::lround(my)) - t_.near_y0;
      const bool near = nx >= 0 && ny >= 0 && nx < t_.near_w && ny < t_.near_h &&
                        t_.near_edge[static_cast<size_t>(ny) * t_.near_w + nx];
      if (!near) ++extra;
    }
  }
  return static_cast<double>(extra) / std::max<size_t>(1, t_.fine.size());
}

bool Search::finish(Candidate c, detail::ResultState& r) const {
  const int low = t_.low_level;
  MatchPose p = c.pose;
  const double f = std::ldexp(1.0, low);
  p.x *= f, p.y *= f;
  r.fine_stage = rt_.mode != TemplateMatchRuntime::kQuick;
  if (r.fine_stage) {
    least_squares(p, r);
  }
  r.pose = p;
  r.score = final_score(p, r.contrast);
  if (r.fine_stage) {
    r.clutter = clutter(p);
    r.weighted_score = r.score * r.coverage / (1.0 + r.fit_error) / (1.0 + r.clutter);
  }
  r.accepted = r.score >= rt_.accept;
  // Transform of training-image points: q = M (P - origin) + (x, y).
  const double cs = std::cos(p.angle), sn = std::sin(p.angle);
  const double ax = p.scale * p.scale_x, ay = p.scale * p.scale_y;
  const double m00 = cs * ax, m01 = -sn * ay, m10 = sn * ax, m11 = cs * ay;
  r.transform = {m00, m01, p.x - m00 * t_.origin_x - m01 * t_.origin_y, m10, m11, p.y - m10 * t_.origin_x - m11 * t_.origin_y};
  const auto& u = t_.unit_square;
  const auto& T = r.transform;
  r.unit_square = {T[0] * u[0] + T[1] * u[3], T[0] * u[1] + T[1] * u[4], T[0] * u[2] + T[1] * u[5] + T[2],
                   T[3] * u[0] + T[4] * u[3], T[3] * u[1] + T[4] * u[4], T[3] * u[2] + T[4] * u[5] + T[5]};
  r.size_x = std::hypot(r.unit_square[0], r.unit_square[3]);
  r.size_y = std::hypot(r.unit_square[1], r.unit_square[4]);
  r.aux1 = meridex::geometry::Point2f(static_cast<float>(p.x), static_cast<float>(p.y));
  const double cu = u[0] * 0.5 + u[1] * 0.5 + u[2], cv = u[3] * 0.5 + u[4] * 0.5 + u[5];
  r.aux2 = meridex::geometry::Point2f(static_cast<float>(T[0] * cu + T[1] * cv + T[2]), static_cast<float>(T[3] * cu + T[4] * cv + T[5]));
  // Angles reported in (-pi, pi].
  r.pose.angle = std::remainder(r.pose.angle, 2 * kPi);
  return r.accepted;
}

bool Search::run(const Mat& image, const RunSet& roi, std::vector<detail::ResultState>& out) {
  const Mat gray = detail::to_float_gray(image, "ovix::TemplateMatchRuntime::execute");
  const std::vector<Mat> pyr = detail::gaussian_pyramid(gray, t_.levels);
  if (static_cast<int>(pyr.size()) < t_.levels) return false;
  const double reach = max_scale();
  for (int l = 0; l < t_.levels; ++l) {
    grads_.push_back(detail::sobel_gradient(pyr[l]));
    // Offsets beyond the level's own size land outside it from every position, so the padding
    // never needs to be wider than the image.
    const int pad = static_cast<int>(std::min<double>(std::ceil(t_.radius[l] * reach), std::max(pyr[l].rows, pyr[l].cols))) + 3;
    dirs_.push_back(direction_maps(grads_[l], t_.noise_thre * (l == 0 ? 0.5f : 0.35f), pad));
  }
  std::vector<Candidate> cands = coarse(roi);
  std::vector<detail::ResultState> states(cands.size());
  std::vector<unsigned char> keep(cands.size(), 0);
  auto band = [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      if (expired()) return;
      Candidate c = cands[i];
      for (int l = t_.levels - 2; l >= t_.low_level; --l) refine_level(l, c);
      keep[i] = finish(c, states[i]) ? 1 : 0;
    }
  };
  detail::run_row_bands(static_cast<int>(cands.size()), size_t{1} << 20, detail::RowBandFn(band));

  std::vector<detail::ResultState> found;
  for (size_t i = 0; i < cands.size(); ++i) {
    if (!keep[i]) continue;
    const int x = static_cast<int>(std::lround(states[i].pose.x)), y = static_cast<int>(std::lround(states[i].pose.y));
    if (roi.contains(x, y)) found.push_back(states[i]);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.score > b.score; });

  // Duplicates: close in position and within every duplicate distance of the DOF; the IOU filter
  // on top when it is on.
  auto ring_of = [](const detail::ResultState& r) {
    meridex::geometry::Polygon2f poly;
    const auto& u = r.unit_square;
    const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& q : uv)
      poly.outer.push_back(meridex::geometry::Point2f(static_cast<float>(u[0] * q[0] + u[1] * q[1] + u[2]),
                                                      static_cast<float>(u[3] * q[0] + u[4] * q[1] + u[5])));
    if (u[0] * u[4] - u[1] * u[3] < 0) std::reverse(poly.outer.begin(), poly.outer.end());
    return poly;
  };
  std::vector<detail::ResultState> kept;
  for (const auto& r : found) {
    bool dup = false;
    for (const auto& k : kept) {
      const double dist = std::hypot(r.aux2.x - k.aux2.x, r.aux2.y - k.aux2.y);
      const bool near = dist < 0.5 * std::min({r.size_x, r.size_y, k.size_x, k.size_y});
      const double da = std::fabs(std::remainder(r.pose.angle - k.pose.angle, 2 * kPi));
      if (near && da < dof_.rot_dup && std::fabs(r.pose.scale * r.pose.scale_x - k.pose.scale * k.pose.scale_x) < dof_.size_x[2] &&
          std::fabs(r.pose.scale * r.pose.scale_y - k.pose.scale * k.pose.scale_y) < dof_.size_y[2] &&
          std::fabs(r.pose.scale - k.pose.scale) < dof_.size[2]) {
        dup = true;
        break;
      }
      if (rt_.iou >= 0) {
        const auto a = ring_of(r), b = ring_of(k);
        meridex::geometry::MultiPolygon2f inter;
        meridex::geometry::intersection(a, b, inter);
        const double ia = meridex::geometry::area(inter);
        const double ua = meridex::geometry::area(a) + meridex::geometry::area(b) - ia;
        if (ua > 0 && ia / ua > rt_.iou) {
          dup = true;
          break;
        }
      }
    }
    if (!dup) kept.push_back(r);
    if (static_cast<long>(kept.size()) >= rt_.num_to_find) break;
  }
  out = std::move(kept);
  return !timed_out_.load();
}

}  // namespace

TemplateMatchRuntime::TemplateMatchRuntime() : impl(std::make_shared<Impl>()) {}
TemplateMatchRuntime::~TemplateMatchRuntime() = default;

bool TemplateMatchRuntime::set_model(const TemplateMatchModel& model) {
  auto t = detail::TemplateMatchAccess::trained(model);
  if (!t) return false;
  impl->model = std::move(t);
  return true;
}

bool TemplateMatchRuntime::set_dof(const TemplateMatchDof& dof) {
  impl->dof = detail::TemplateMatchAccess::dof(dof);
  return true;
}

bool TemplateMatchRuntime::set_accept_threshold(double accept) {
  if (!(accept >= 0.0 && accept <= 1.0)) return false;
  impl->accept = accept;
  return true;
}
double TemplateMatchRuntime::get_accept_threshold() const { return impl->accept; }
bool TemplateMatchRuntime::set_num_to_find(long num) {
  if (num < 1 || num > 100000) return false;
  impl->num_to_find = num;
  return true;
}
long TemplateMatchRuntime::get_num_to_find() const { return impl->num_to_find; }
void TemplateMatchRuntime::set_ignore_polarity(bool ignore) { impl->ignore_polarity = ignore; }
bool TemplateMatchRuntime::get_ignore_polarity() const { return impl->ignore_polarity; }
bool TemplateMatchRuntime::set_iou_threshold(double iou_th) {
  if (iou_th >= 0.0 && iou_th <= 1.0) {
    impl->iou = iou_th;
    return true;
  }
  impl->iou = -1.0;
  return false;
}
double TemplateMatchRuntime::get_iou_threshold() const { return impl->iou; }
void TemplateMatchRuntime::set_search_mode(SearchMode mode) {
  impl->mode = mode == kQuick || mode == kRobustFine ? mode : kFine;
}
int TemplateMatchRuntime::get_search_mode() const { return impl->mode; }
bool TemplateMatchRuntime::set_time_limit(long time_limit_millisecond) {
  if (time_limit_millisecond < 0) return false;
  impl->time_limit = time_limit_millisecond;
  return true;
}
long TemplateMatchRuntime::get_time_limit() const { return impl->time_limit; }

namespace {

bool run_search(const detail::RuntimeSettings& rt, TemplateMatchResultSet& results, const Mat& image,
                const RunSet& roi_in) {
  const auto start = Clock::now();
  results = TemplateMatchResultSet();
  if (!rt.model || image.empty() || image.dims > 2 || image.channels() != 1) return false;
  const RunSet roi = RunSet::intersect(roi_in, RunSet::rectangle(0, 0, image.cols, image.rows));
  if (roi.empty()) return false;
  Search search(*rt.model, rt.dof, rt, start + std::chrono::milliseconds(rt.time_limit), rt.time_limit > 0);
  std::vector<detail::ResultState> found;
  const bool complete = search.run(image, roi, found);
  auto& list = detail::TemplateMatchAccess::results(results);
  for (const auto& r : found) list.push_back(detail::TemplateMatchAccess::make_result(r));
  return complete;
}

}  // namespace

bool TemplateMatchRuntime::execute(const Mat& image, const meridex::geometry::Rect2f& roi) {
  if (!std::isfinite(roi.min_corner.x) || !std::isfinite(roi.min_corner.y) || !std::isfinite(roi.size.w) ||
      !std::isfinite(roi.size.h) || roi.size.w <= 0 || roi.size.h <= 0) {
    impl->results = TemplateMatchResultSet();
    return false;
  }
  // Only the part inside the image matters; clip before rasterising so huge rectangles cost nothing.
  meridex::geometry::Rect2f clipped = roi;
  const float x0 = std::max(0.0f, roi.min_corner.x), y0 = std::max(0.0f, roi.min_corner.y);
  const float x1 = std::min(static_cast<float>(image.cols), roi.min_corner.x + roi.size.w);
  const float y1 = std::min(static_cast<float>(image.rows), roi.min_corner.y + roi.size.h);
  if (x1 <= x0 || y1 <= y0) {
    impl->results = TemplateMatchResultSet();
    return false;
  }
  clipped = meridex::geometry::Rect2f(meridex::geometry::Point2f(x0, y0), x1 - x0, y1 - y0);
  return run_search(*impl, impl->results, image, RunSet::from_geometry(clipped));
}

bool TemplateMatchRuntime::execute(const Mat& image, const meridex::geometry::MultiPolygon2f& roi) {
  RunSet region;
  try {
    region = RunSet::from_geometry(roi);
  } catch (const exceptions::ArgumentsError&) {
    impl->results = TemplateMatchResultSet();
    return false;
  }
  return run_search(*impl, impl->results, image, region);
}

bool TemplateMatchRuntime::execute_GPU(const Mat&, const meridex::geometry::Rect2f&) {
  impl->results = TemplateMatchResultSet();
  return false;
}

TemplateMatchResultSet TemplateMatchRuntime::get_result_set() const { return impl->results; }

}  // namespace ovix
