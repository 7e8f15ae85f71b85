// Shape-model search: a sweep of rotations and scales on the coarsest pyramid level scored by the
// mean cosine between model and image gradient directions, refinement level by level, then a
// least-squares fit of position, angle and scale to the edges found along the model normals
// (template_refine.cpp).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>

#include "core/detail/cpu_targets.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/interrupt.h"
#include "ovix/core/parallel.h"
#include "core/detail/parallel.h"
#include "engine/gradient/gradient.h"
#include "engine/pyramid/pyramid.h"
#include "match/template_refine.h"
#include "match/template_state.h"
#include "meridex/geometry/set_operations.h"
#include "ovix/region/run_set.h"

namespace ovix {

class TemplateMatchRuntime::Impl : public detail::RuntimeSettings {
 public:
  TemplateMatchResultSet results;
  detail::SearchWork work;
};

namespace {

using detail::MatchPose;
using detail::ModelPoint;
using detail::PlacedPoint;
using detail::place;
using detail::TrainedTemplate;
using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.141592653589793;

// Whether the calling thread works in a team of the thread pool now (TeamStage).
thread_local bool t_in_team = false;

// Marks the work of one band of a parallel stage: the deadline polled inside it is the team's.
class TeamStage {
 public:
  explicit TeamStage(bool in_team) : saved_(t_in_team) { t_in_team = in_team; }
  ~TeamStage() { t_in_team = saved_; }

 private:
  bool saved_;
};

// The time limit of one search, polled by every stage (from several threads): once passed it
// stays passed.  Work in a team stops a margin earlier (a quarter of the limit, at most 2 ms),
// and the calling thread takes what the team left up to the limit itself: on a loaded machine a
// worker that waits for a core holds the end of its team's region up, and the margin absorbs
// that instead of the caller's limit.
class Deadline {
 public:
  Deadline(Clock::time_point start, long limit_ms, bool limited)
      : at_(start + std::chrono::milliseconds(limit_ms)),
        team_at_(at_ - std::min<Clock::duration>(std::chrono::milliseconds(2),
                                                 std::chrono::microseconds(250 * std::max(0L, limit_ms)))),
        limited_(limited) {}
  bool limited() const { return limited_; }
  bool passed() const {
    if (!limited_) return false;
    if (t_in_team) return reached(team_at_, team_passed_);
    return reached(at_, passed_);
  }

 private:
  static bool reached(Clock::time_point at, std::atomic<bool>& flag) {
    if (flag.load(std::memory_order_relaxed)) return true;
    if (Clock::now() < at) return false;
    flag.store(true, std::memory_order_relaxed);
    return true;
  }

  Clock::time_point at_, team_at_;
  bool limited_;
  mutable std::atomic<bool> passed_{false}, team_passed_{false};
};

// Unit gradient directions of one level, zero where the gradient is weaker than the noise
// threshold, padded by `pad` zero pixels on every side so that shifted reads need no checks.
struct DirectionMaps {
  int rows = 0, cols = 0, pad = 0, stride = 0;
  std::vector<float> nx, ny;
  const float* x_at(int x, int y) const { return nx.data() + static_cast<size_t>(y + pad) * stride + x + pad; }
  const float* y_at(int x, int y) const { return ny.data() + static_cast<size_t>(y + pad) * stride + x + pad; }
};

DirectionMaps direction_maps(const detail::GradientField& g, float thr, int pad, const Deadline& deadline) {
  DirectionMaps m;
  m.rows = g.gx.rows, m.cols = g.gx.cols, m.pad = pad, m.stride = g.gx.cols + 2 * pad;
  const size_t total = static_cast<size_t>(m.rows + 2 * pad) * m.stride;
  m.nx.assign(total, 0.0f);
  m.ny.assign(total, 0.0f);
  const float thr2 = thr * thr;
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1 && !deadline.passed(); ++y) {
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

OVIX_CPU_CLONES(void, accumulate_signed, (float* acc, const float* nx, const float* ny, float cx, float cy, int n),
                (acc, nx, ny, cx, cy, n)) {
  for (int i = 0; i < n; ++i) acc[i] += cx * nx[i] + cy * ny[i];
}

OVIX_CPU_CLONES(void, accumulate_unsigned, (float* acc, const float* nx, const float* ny, float cx, float cy, int n),
                (acc, nx, ny, cx, cy, n)) {
  for (int i = 0; i < n; ++i) acc[i] += std::fabs(cx * nx[i] + cy * ny[i]);
}

inline int round_to_int(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Whether range_steps takes the range as the whole turn.
bool whole_turn(double low, double high, bool periodic) { return periodic && high - low >= 2 * kPi - 1e-4; }

// How many values range_steps answers, counted without making them (a fine step over a wide
// range counts past what an int holds).
double range_count(double low, double high, double step, bool periodic) {
  const double span = high - low;
  if (span <= 1e-9 || step <= 0) return 1;
  if (whole_turn(low, high, periodic)) return std::max(1.0, std::ceil(2 * kPi / step));
  return std::max(1.0, std::ceil(span / step)) + 1;
}

// Steps of a range: the values low, low + step, ... high (one value for an empty range); for the
// whole turn the last value stops one step short of the first again.
std::vector<double> range_steps(double low, double high, double step, bool periodic) {
  const double span = high - low;
  if (span <= 1e-9 || step <= 0) return {0.5 * (low + high)};
  if (whole_turn(low, high, periodic)) {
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

// The sums of the cosines of placed points over the 3x3 positions around (x, y), row by row.
template <bool Unsigned>
void shift_sums(const DirectionMaps& m, int x, int y, const std::vector<PlacedPoint>& pts, float sum[9]) {
  auto term = [](float d) { return Unsigned ? std::fabs(d) : d; };
  for (int k = 0; k < 9; ++k) sum[k] = 0;
  for (const PlacedPoint& q : pts) {
    const int px = x + round_to_int(q.x), py = y + round_to_int(q.y);
    if (px <= -m.pad || py <= -m.pad || px >= m.cols + m.pad - 1 || py >= m.rows + m.pad - 1) {
      for (int k = 0; k < 9; ++k) {
        const int sx = px + k % 3 - 1, sy = py + k / 3 - 1;
        if (sx < -m.pad || sy < -m.pad || sx >= m.cols + m.pad || sy >= m.rows + m.pad) continue;
        sum[k] += term(q.dx * *m.x_at(sx, sy) + q.dy * *m.y_at(sx, sy));
      }
      continue;
    }
    const float* bx = m.x_at(px - 1, py - 1);
    const float* by = m.y_at(px - 1, py - 1);
    for (int r = 0; r < 3; ++r, bx += m.stride, by += m.stride) {
      sum[r * 3 + 0] += term(q.dx * bx[0] + q.dy * by[0]);
      sum[r * 3 + 1] += term(q.dx * bx[1] + q.dy * by[1]);
      sum[r * 3 + 2] += term(q.dx * bx[2] + q.dy * by[2]);
    }
  }
}

struct Candidate {
  MatchPose pose;  // the model's centre, in level units for x, y
  float score;
  int scale_bin = 0;  // the part of the scale range the top level found it in
  int level = 0;      // the level x and y are in
  int place = 0;      // the place of the top level it comes from
  // The scales the first climb may reach: the candidate's own step of the top level's grid.
  double scale_lo = 0, scale_hi = 0;
};

// The model as the search moves it: every point relative to the centre of the model's edges
// instead of the origin given to training, which may lie far from the part.  Turning about the
// centre moves the points least, so the angle steps, the padding and the candidates' cells all
// follow the part's own size, and a candidate's cell says where the part lies.
struct CentredModel {
  double cx = 0, cy = 0;                        // the centre, origin-relative, level 0
  std::vector<std::vector<ModelPoint>> search;  // per level
  std::vector<ModelPoint> fine;                 // level 0 at the refine granularity
  std::vector<double> radius;                   // per level: the farthest point from the centre

  explicit CentredModel(const TrainedTemplate& t) {
    float x0 = t.fine[0].x, x1 = x0, y0 = t.fine[0].y, y1 = y0;
    for (const ModelPoint& p : t.fine) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    cx = 0.5 * (double(x0) + x1), cy = 0.5 * (double(y0) + y1);
    auto shifted = [](std::vector<ModelPoint> pts, double sx, double sy) {
      for (ModelPoint& p : pts) p.x = static_cast<float>(p.x - sx), p.y = static_cast<float>(p.y - sy);
      return pts;
    };
    fine = shifted(t.fine, cx, cy);
    for (int l = 0; l < t.levels; ++l) {
      const double f = std::ldexp(1.0, -l);
      search.push_back(shifted(t.search[l], cx * f, cy * f));
      double r = 1.0;
      for (const ModelPoint& p : search.back()) r = std::max(r, std::hypot(double(p.x), double(p.y)));
      radius.push_back(r);
    }
  }
};

class Search {
 public:
  Search(const TrainedTemplate& t, const detail::DofState& dof, const detail::RuntimeSettings& rt,
         Clock::time_point start, long limit_ms, bool limited)
      : t_(t), m_(t), dof_(dof), rt_(rt), deadline_(start, limit_ms, limited) {}

  bool run(const Mat& image, const RunSet& roi, std::vector<detail::ResultState>& out);
  const detail::SearchWork& work() const { return work_; }

 private:
  // Polled often enough (per row, pose, climbing round or fitting step) that a search returns
  // within a millisecond or two of its deadline, and that a host's interrupt hook is asked as
  // often: the call it stops ends with Interrupted from the poll on its own thread, and the
  // stages running on other threads stop at their next poll.
  bool expired() const {
    try {
      detail::poll_interrupt();
    } catch (const Interrupted&) {
      interrupted_.store(true, std::memory_order_relaxed);
      throw;
    }
    return interrupted_.load(std::memory_order_relaxed) || deadline_.passed();
  }
  bool full_turn() const { return dof_.rot_high - dof_.rot_low >= 2 * kPi - 1e-4; }
  double max_scale() const { return dof_.size[1] * std::max(dof_.size_x[1], dof_.size_y[1]); }
  // Steps that move the model's farthest point by about one pixel of the level: the peak of the
  // score is at least that wide on every level, so no phase of the grid steps over it.
  double angle_step(int level) const { return std::min(0.25, 1.0 / (m_.radius[level] * max_scale())); }
  double scale_step(int level) const { return 1.0 / (m_.radius[level]); }
  // The lowest score a candidate may have on the levels above the last.
  float coarse_threshold() const { return static_cast<float>(std::max(0.15, 0.7 * rt_.accept)); }
  // The lowest score a pose may have after a level's climb.  Above the last level's climb the bar
  // rises towards the accept threshold: the half-size level already scores a part about as the
  // full size does.
  float level_bar(int level) const {
    return level == t_.low_level + 1 ? std::max(coarse_threshold(), static_cast<float>(0.8 * rt_.accept))
                                     : coarse_threshold();
  }
  // A result at least this strong claims its edges from the places after it, and settles its
  // place when its best pose alone reaches it.
  double strong() const { return 0.5 * (1.0 + rt_.accept); }
  // Poses a place keeps off the top level: on its blurred maps a nearly symmetric or partly
  // hidden part scores several wrong angles above its own.
  static constexpr int kPosesPerPlace = 12;
  // The poses the top level's grid may hold at most.
  static constexpr double kGridPoses = 100000;
  void grid_steps(double& da, double& ds) const;
  bool build_levels(const Mat& image);
  std::vector<Candidate> coarse(const RunSet& roi);
  float score_nearest(int level, const MatchPose& p, std::vector<PlacedPoint>& buf) const;
  void score_shifts(int level, int x, int y, const std::vector<PlacedPoint>& pts, float out[9]) const;
  void refine_level(int level, Candidate& c) const;
  void climb(int level, Candidate& c, const MatchPose& start) const;
  void widen(int level, Candidate& c) const;
  void widen_weak(int level, std::vector<Candidate>& cands) const;
  void drop_converged(int level, std::vector<Candidate>& cands) const;
  void claim(const MatchPose& p, std::vector<unsigned char>& claimed) const;
  bool explained(const Candidate& c, const std::vector<unsigned char>& claimed) const;
  bool finish(Candidate c, const RunSet& roi, detail::ResultState& r) const;
  bool settle(const std::vector<Candidate>& poses, const RunSet& roi, detail::ResultState& r, long& fits) const;
  void descend(std::vector<Candidate> poses, const RunSet& roi, std::vector<detail::ResultState>& out,
               long& fits) const;
  template <class Work>
  bool for_places(int count, const Work& work) const;
  double clutter(const MatchPose& p) const;

  const TrainedTemplate& t_;
  const CentredModel m_;
  const detail::DofState& dof_;
  const detail::RuntimeSettings& rt_;
  Deadline deadline_;
  mutable std::atomic<bool> interrupted_{false};
  Mat gray_;  // level 0 as floats
  std::vector<detail::GradientField> grads_;
  std::vector<DirectionMaps> dirs_;
  detail::SearchWork work_;
};

float Search::score_nearest(int level, const MatchPose& p, std::vector<PlacedPoint>& buf) const {
  const auto& pts = m_.search[level];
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

// The pyramid, its gradients and the padded direction maps, level by level with the time limit
// polled in between; false when it ran out.
bool Search::build_levels(const Mat& image) {
  gray_ = detail::to_float_gray(image, "ovix::TemplateMatchRuntime::execute");
  if (expired()) return false;
  const std::vector<Mat> pyr = detail::gaussian_pyramid(gray_, t_.levels);
  if (static_cast<int>(pyr.size()) < t_.levels || expired()) return false;
  const double reach = max_scale();
  for (int l = 0; l < t_.levels; ++l) {
    grads_.push_back(detail::sobel_gradient(pyr[l]));
    if (expired()) return false;
    // Offsets beyond the level's own size land outside it from every position, so the padding
    // never needs to be wider than the image.
    const int pad = static_cast<int>(std::min<double>(std::ceil(m_.radius[l] * reach), std::max(pyr[l].rows, pyr[l].cols))) + 3;
    dirs_.push_back(direction_maps(grads_[l], t_.noise_thre * (l == 0 ? 0.5f : 0.35f), pad, deadline_));
    if (expired()) return false;
  }
  return true;
}

// The steps of the top level's grid, widened from the level's own steps (da, ds) so that the
// grid holds at most kGridPoses poses: the one scale step, shared by the three scale ranges, until
// each range takes its two ends only, then the angle step.  Chosen outright from the counts of
// range_steps: ceil(span / ds) + 1 values for a range of scales, ceil(2 pi / da) for the whole
// turn, ceil(span / da) + 1 for part of it.
void Search::grid_steps(double& da, double& ds) const {
  const double angles = range_count(dof_.rot_low, dof_.rot_high, da, true);
  double widest = 0, scales = 1;
  int ranges = 0;  // scale ranges that are not a single value
  for (const double* r : {dof_.size, dof_.size_x, dof_.size_y}) {
    const double n = range_count(r[0], r[1], ds, false);
    scales *= n;
    if (n > 1) ++ranges, widest = std::max(widest, r[1] - r[0]);
  }
  if (angles * scales <= kGridPoses) return;
  // A step a hair wider than span / m gives every range at most m intervals, whatever the
  // rounding of the divisions.
  constexpr double kWider = 1 + 1e-9;
  const double budget = std::floor(kGridPoses / angles);  // scale combinations per angle
  if (budget >= std::ldexp(1.0, ranges)) {
    // m intervals on each range: (m + 1)^ranges combinations at most.
    double m = std::floor(std::pow(budget, 1.0 / ranges)) - 1;
    while (m > 1 && std::pow(m + 1, ranges) > budget) --m;
    ds = widest / std::max(1.0, m) * kWider;
    return;
  }
  ds = widest * kWider;
  const double turns = std::floor(kGridPoses / std::ldexp(1.0, ranges));  // angles that fit
  da = whole_turn(dof_.rot_low, dof_.rot_high, true) ? 2 * kPi / turns * kWider
                                                     : (double(dof_.rot_high) - dof_.rot_low) / (turns - 1) * kWider;
}

std::vector<Candidate> Search::coarse(const RunSet& roi) {
  const int top = t_.levels - 1;
  const DirectionMaps& m = dirs_[top];
  const int f = 1 << top;
  // The ROI on the top level (each pixel marks its nearest cell), and the cells a part's centre
  // may take with some of the part inside it: the ROI grown by the part's reach.
  std::vector<Run> runs;
  for (const Run& r : roi.runs()) {
    const int y = std::min(m.rows - 1, (r.y + f / 2) / f);
    runs.emplace_back(y, std::min(m.cols - 1, (r.x0 + f / 2) / f), std::min(m.cols - 1, (r.x1 - 1 + f / 2) / f) + 1);
  }
  const RunSet roi_top(std::move(runs));
  // A reach wider than the disc elements go (a large model with a wide scale range) takes the
  // ROI's box grown by the reach instead: a superset, whose extra cells only score low.
  const double reach = std::ceil(m_.radius[top] * max_scale()) + 1;
  RunSet reachable;
  if (reach <= 4095) {
    const int grow = static_cast<int>(reach);
    reachable = RunSet::intersect(
        roi_top.dilate(RunSet::structuring_element(kMorphologyEllipse, Size(2 * grow + 1, 2 * grow + 1))),
        RunSet::rectangle(0, 0, m.cols, m.rows));
  } else if (!roi_top.empty()) {
    const Rect b = roi_top.bounding_box();
    const double x0 = std::max(0.0, b.x - reach), y0 = std::max(0.0, b.y - reach);
    const double x1 = std::min<double>(m.cols, b.x + b.width + reach),
                 y1 = std::min<double>(m.rows, b.y + b.height + reach);
    if (x0 < x1 && y0 < y1)
      reachable = RunSet::rectangle(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                                    static_cast<int>(y1 - y0));
  }
  if (reachable.empty()) return {};
  const Mat allowed = reachable.to_mask(m.rows, m.cols);
  const Rect box = reachable.bounding_box();
  const int ry0 = box.y, ry1 = box.y + box.height, rx0 = box.x, rx1 = box.x + box.width;

  // Wide ranges (or a model of wide reach) would make a grid too large to hold: its steps grow
  // until it fits, the scale step first (the climb down the levels then has further to go).
  double da = angle_step(top), ds = scale_step(top);
  grid_steps(da, ds);
  const std::vector<double> angles = range_steps(dof_.rot_low, dof_.rot_high, da, true);
  const std::vector<double> scales = range_steps(dof_.size[0], dof_.size[1], ds, false);
  const std::vector<double> sxs = range_steps(dof_.size_x[0], dof_.size_x[1], ds, false);
  const std::vector<double> sys = range_steps(dof_.size_y[0], dof_.size_y[1], ds, false);
  // Each cell keeps its best pose in each of a few sectors of the rotation range and parts of the
  // scale range, so that a part keeps its own angle and scale where another scores higher on the
  // blurred top level (the model half on a neighbour, or shrunk onto two sides of the part).
  const int sectors = static_cast<int>(std::min<size_t>(16, angles.size()));
  const int bins = static_cast<int>(std::min<size_t>(3, scales.size()));
  const int maps = sectors * bins;
  // The grid's poses with the points of each as offsets into the padded maps, in flat arrays
  // (a wide grid holds many thousands).
  std::vector<MatchPose> poses;
  std::vector<int> map_of;
  std::vector<size_t> first{0};  // points of pose i: first[i] .. first[i + 1]
  std::vector<int> off;          // row-major offset of each point in the padded maps
  std::vector<float> ncx, ncy;   // its unit normal
  const size_t grid = angles.size() * scales.size() * sxs.size() * sys.size();
  poses.reserve(grid), map_of.reserve(grid), first.reserve(grid + 1);
  // (points beyond the padding are left out, most of them for a model of wide reach: the arrays
  // reserve no more than a typical grid fills)
  off.reserve(std::min<size_t>(grid * m_.search[top].size(), size_t{1} << 22));
  ncx.reserve(off.capacity()), ncy.reserve(off.capacity());
  std::vector<PlacedPoint> buf;
  for (size_t ai = 0; ai < angles.size(); ++ai) {
    for (size_t si = 0; si < scales.size(); ++si)
      for (double sx : sxs)
        for (double sy : sys) {
          if (expired()) return {};
          MatchPose p;
          p.angle = angles[ai], p.scale = scales[si], p.scale_x = sx, p.scale_y = sy;
          place(m_.search[top], p, buf);
          for (const PlacedPoint& q : buf) {
            const int ox = round_to_int(q.x), oy = round_to_int(q.y);
            if (std::abs(ox) > m.pad || std::abs(oy) > m.pad) continue;
            off.push_back(oy * m.stride + ox);
            ncx.push_back(q.dx);
            ncy.push_back(q.dy);
          }
          poses.push_back(p);
          map_of.push_back(static_cast<int>(ai * sectors / angles.size() * bins + si * bins / scales.size()));
          first.push_back(off.size());
        }
  }
  const float norm = 1.0f / static_cast<float>(std::max<size_t>(1, m_.search[top].size()));
  const int width = rx1 - rx0;
  const size_t cells = static_cast<size_t>(m.rows) * m.cols;
  std::vector<float> best(cells * maps, -1.0f);
  std::vector<int> best_pose(best.size(), -1);
  // The rows go in blocks of a fixed few: a point's term over a block is one run through the
  // padded maps from the block's first cell to its last, the pad's cells between the rows read
  // with it and left out of the maps (a run never leaves the padded maps: the offsets stay
  // within the pad).  Blocks whose every pose is in the maps are marked; a block done twice
  // (part by the team, then by the caller) ends as once, the poses taken in the same order.
  constexpr int kBlockRows = 8;
  const int blocks = (ry1 - ry0 + kBlockRows - 1) / kBlockRows;
  std::vector<unsigned char> block_done(blocks, 0);
  bool serial = false;
  auto band = [&](int b0, int b1) {
    const TeamStage stage(!serial);
    std::vector<float> acc;
    for (int b = b0; b < b1; ++b) {
      const int y0 = ry0 + b * kBlockRows, y1 = std::min(ry1, y0 + kBlockRows);
      const int run = (y1 - y0 - 1) * m.stride + width;
      acc.resize(run);
      const float* bx = m.x_at(rx0, y0);
      const float* by = m.y_at(rx0, y0);
      for (size_t pi = 0; pi < poses.size(); ++pi) {
        if (expired()) return;
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = first[pi]; k < first[pi + 1]; ++k) {
          if (rt_.ignore_polarity)
            accumulate_unsigned(acc.data(), bx + off[k], by + off[k], ncx[k], ncy[k], run);
          else
            accumulate_signed(acc.data(), bx + off[k], by + off[k], ncx[k], ncy[k], run);
        }
        for (int y = y0; y < y1; ++y) {
          const float* arow = acc.data() + static_cast<size_t>(y - y0) * m.stride;
          const size_t row = map_of[pi] * cells + static_cast<size_t>(y) * m.cols + rx0;
          float* brow = best.data() + row;
          int* prow = best_pose.data() + row;
          const int pose = static_cast<int>(pi);
          for (int i = 0; i < width; ++i) {
            const float v = arow[i] * norm;
            const bool up = v > brow[i];
            brow[i] = up ? v : brow[i];
            prow[i] = up ? pose : prow[i];
          }
        }
      }
      block_done[b] = 1;
    }
  };
  detail::run_row_bands(blocks, static_cast<size_t>(width) * kBlockRows * poses.size() * m_.search[top].size() * 2,
                        detail::RowBandFn(band));
  serial = true;
  for (int b = 0; b < blocks && !expired(); ++b)
    if (!block_done[b]) band(b, b + 1);
  if (expired()) return {};

  // Local maxima of each map inside the allowed cells.
  const float thr = coarse_threshold();
  const double scale_spacing = scales.size() > 1 ? scales[1] - scales[0] : 0.0;
  std::vector<Candidate> cands;
  for (int g = 0; g < maps; ++g) {
    const float* map = best.data() + g * cells;
    for (int y = ry0; y < ry1; ++y)
      for (int x = rx0; x < rx1; ++x) {
        const size_t i = static_cast<size_t>(y) * m.cols + x;
        const float v = map[i];
        if (v < thr || !*allowed.ptr(y, x)) continue;
        bool peak = true;
        for (int dy = -2; dy <= 2 && peak; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= m.cols || yy >= m.rows) continue;
            const float w = map[static_cast<size_t>(yy) * m.cols + xx];
            // Ties go to the first cell in row-major order.
            if (w > v || (w == v && (dy < 0 || (dy == 0 && dx < 0)))) {
              peak = false;
              break;
            }
          }
        if (!peak) continue;
        Candidate c;
        c.pose = poses[best_pose[g * cells + i]];
        c.pose.x = x, c.pose.y = y;
        c.score = v;
        c.scale_bin = g % bins;
        c.level = top;
        c.scale_lo = std::max(dof_.size[0], c.pose.scale - 0.6 * scale_spacing);
        c.scale_hi = std::min(dof_.size[1], c.pose.scale + 0.6 * scale_spacing);
        cands.push_back(c);
      }
  }
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

  // Places, best first: a peak within half the part's reach of a place's first peak belongs to
  // it, and neighbouring parts never share one.  A place keeps one pose per angle and scale part
  // (neighbouring angles of one scale part hold the part the same way; two steps apart may be the
  // part's own pose beside a wrong one) and a few poses in all, and only where a share of the
  // part's points falls inside the ROI.
  const double place_radius = std::max(2.0, 0.5 * m_.radius[top]);
  const double same_angle = std::max(1.5 * da, 0.15);
  const size_t place_count = static_cast<size_t>(std::min<long>(2000, rt_.num_to_find * 4 + 16));
  struct Place {
    double x, y;
    std::vector<Candidate> poses;
  };
  std::vector<Place> places;
  for (const Candidate& c : cands) {
    Place* at = nullptr;
    for (Place& pl : places)
      if (std::hypot(c.pose.x - pl.x, c.pose.y - pl.y) < place_radius) {
        at = &pl;
        break;
      }
    if (!at) {
      if (places.size() >= place_count) continue;
      place(m_.search[top], c.pose, buf);
      size_t inside = 0;
      for (const PlacedPoint& q : buf) inside += roi_top.contains(round_to_int(c.pose.x + q.x), round_to_int(c.pose.y + q.y));
      if (inside * 4 < buf.size()) continue;
      places.push_back({c.pose.x, c.pose.y, {}});
      at = &places.back();
    }
    if (at->poses.size() >= kPosesPerPlace) continue;
    bool covered = false;
    for (const Candidate& k : at->poses)
      covered = covered || (c.scale_bin == k.scale_bin && std::fabs(std::remainder(c.pose.angle - k.pose.angle, 2 * kPi)) < same_angle);
    if (!covered) {
      at->poses.push_back(c);
      at->poses.back().place = static_cast<int>(at - places.data());
    }
  }
  std::vector<Candidate> kept;
  for (const Place& pl : places) kept.insert(kept.end(), pl.poses.begin(), pl.poses.end());
  return kept;
}

// The scores of placed points at the nine positions (x + dx, y + dy), dx, dy in -1 .. 1 (x, y
// whole pixels of the level), row by row: one pass over the points reads each point's 3x3
// neighbourhood.
void Search::score_shifts(int level, int x, int y, const std::vector<PlacedPoint>& pts, float out[9]) const {
  if (rt_.ignore_polarity)
    shift_sums<true>(dirs_[level], x, y, pts, out);
  else
    shift_sums<false>(dirs_[level], x, y, pts, out);
  const float n = static_cast<float>(std::max<size_t>(1, pts.size()));
  for (int k = 0; k < 9; ++k) out[k] /= n;
}

// Moves a candidate one level down: a hill climb over position, angle and scale in the steps of
// the level, so that a coarse pose several steps off (a blurred top level tells scales apart
// poorly) still reaches its peak.  Positions stay on whole pixels of the level.
void Search::refine_level(int level, Candidate& c) const {
  MatchPose start = c.pose;
  start.x *= 2, start.y *= 2;
  climb(level, c, start);
}

// The climb itself, from a pose in whole pixels of the level.  The first climb below the top
// level keeps the scale within the candidate's step of the top grid: the blurred levels score a
// smaller model beside a partly hidden part higher than the part's own scale, and the candidates
// of the neighbouring steps hold those scales.
void Search::climb(int level, Candidate& c, const MatchPose& start) const {
  std::vector<PlacedPoint> buf;
  MatchPose best = start;
  const bool first = level == t_.levels - 2;
  const double scale_lo = first ? c.scale_lo : dof_.size[0], scale_hi = first ? c.scale_hi : dof_.size[1];
  const double da = angle_step(level), ds = scale_step(level);
  const bool whole = full_turn();
  const bool free_scale = dof_.size[1] > dof_.size[0];
  float best_score = score_nearest(level, best, buf);
  float shifts[9];
  for (int round = 0; round < 12 && !expired(); ++round) {
    const MatchPose centre = best;
    // Steps clamped to the ranges' ends repeat a pose of the round: each is scored once.
    double tried[9][2];
    int tries = 0;
    for (int ia = -1; ia <= 1; ++ia) {
      for (int is = free_scale ? -1 : 0; is <= (free_scale ? 1 : 0); ++is) {
        MatchPose q = centre;
        q.angle += ia * da;
        if (!whole) q.angle = std::clamp(q.angle, double(dof_.rot_low), double(dof_.rot_high));
        q.scale = std::clamp(q.scale + is * ds, scale_lo, scale_hi);
        bool again = false;
        for (int t = 0; t < tries && !again; ++t) again = tried[t][0] == q.angle && tried[t][1] == q.scale;
        if (again) continue;
        tried[tries][0] = q.angle, tried[tries][1] = q.scale, ++tries;
        place(m_.search[level], q, buf);
        score_shifts(level, static_cast<int>(q.x), static_cast<int>(q.y), buf, shifts);
        for (int k = 0; k < 9; ++k)
          if (shifts[k] > best_score) {
            best_score = shifts[k], best = q;
            best.x += k % 3 - 1, best.y += k / 3 - 1;
          }
      }
    }
    if (best.x == centre.x && best.y == centre.y && best.angle == centre.angle && best.scale == centre.scale) break;
  }
  c.pose = best;
  c.score = best_score;
  c.level = level;
}

// A wider look around a pose after a level's climb, for places that would end weak: positions
// within six pixels of the level, scales two steps apart over the whole range and angles within
// two steps, then the climb again from the best.  The blurred levels above can pull a partly
// hidden part's pose onto a smaller model beside it, further than one climb comes back from;
// this is the first level that tells them apart.
void Search::widen(int level, Candidate& c) const {
  std::vector<PlacedPoint> buf;
  const double da = angle_step(level);
  const bool whole = full_turn();
  const std::vector<double> scales = range_steps(dof_.size[0], dof_.size[1], 2 * scale_step(level), false);
  MatchPose best = c.pose;
  float best_score = c.score, shifts[9];
  for (int ia = -2; ia <= 2 && !expired(); ++ia)
    for (double sc : scales) {
      if (expired()) break;
      MatchPose q = c.pose;
      q.angle += ia * da;
      if (!whole) q.angle = std::clamp(q.angle, double(dof_.rot_low), double(dof_.rot_high));
      q.scale = sc;
      place(m_.search[level], q, buf);
      for (int oy = -6; oy <= 6; oy += 3)
        for (int ox = -6; ox <= 6; ox += 3) {
          score_shifts(level, static_cast<int>(q.x) + ox, static_cast<int>(q.y) + oy, buf, shifts);
          for (int k = 0; k < 9; ++k)
            if (shifts[k] > best_score) {
              best_score = shifts[k], best = q;
              best.x += ox + k % 3 - 1, best.y += oy + k / 3 - 1;
            }
        }
    }
  if (best_score <= c.score) return;
  Candidate w = c;
  climb(level, w, best);
  if (w.score > c.score) c = w;
}

// After a level's climb of one place's poses: those that fell below the bar (a wrong angle a
// blurred top level could not tell apart) end, of those that climbed to the same pose only the
// best goes on, and only the best few go on at all.
// The level above the last widens the look around the poses of a place whose best would end
// near the accept threshold (a partly hidden part, or a wrong pose where the part's own was
// lost); the poses below the bar of drop_converged are left alone.
void Search::widen_weak(int level, std::vector<Candidate>& cands) const {
  float top_score = -1;
  for (const Candidate& c : cands) top_score = std::max(top_score, c.score);
  if (top_score >= rt_.accept + 0.15) return;
  for (Candidate& c : cands)
    if (!expired() && c.score >= level_bar(level)) widen(level, c);
}

void Search::drop_converged(int level, std::vector<Candidate>& cands) const {
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  const double da = 1.5 * angle_step(level), ds = 1.5 * scale_step(level);
  const double place_radius = std::max(2.0, 0.5 * m_.radius[level]);
  // The first level below the top tells the scale and the angle of a near-symmetric part apart
  // poorly, so more of a place's poses go on from it.
  const int per_place = level == t_.levels - 2 ? 6 : 2;
  std::vector<Candidate> kept;
  const float bar = level_bar(level);
  for (const Candidate& c : cands) {
    if (c.score < bar) break;
    bool same = false;
    int at_place = 0;
    for (const Candidate& k : kept) {
      const double dx = c.pose.x - k.pose.x, dy = c.pose.y - k.pose.y;
      if (std::fabs(dx) <= 1.5 && std::fabs(dy) <= 1.5 && std::fabs(std::remainder(c.pose.angle - k.pose.angle, 2 * kPi)) <= da &&
          std::fabs(c.pose.scale - k.pose.scale) <= ds) {
        same = true;
        break;
      }
      at_place += std::hypot(dx, dy) < place_radius;
    }
    if (!same && at_place < per_place) kept.push_back(c);
  }
  cands = std::move(kept);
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

// Marks the top-level cells within one cell of the edges of a part found at pose p (origin form,
// level 0).
void Search::claim(const MatchPose& p, std::vector<unsigned char>& claimed) const {
  const int top = t_.levels - 1;
  const DirectionMaps& m = dirs_[top];
  const double cs = std::cos(p.angle), sn = std::sin(p.angle), ax = p.scale * p.scale_x, ay = p.scale * p.scale_y;
  const double f = std::ldexp(1.0, -top);
  MatchPose q = p;
  q.x = (p.x + cs * ax * m_.cx - sn * ay * m_.cy) * f;
  q.y = (p.y + sn * ax * m_.cx + cs * ay * m_.cy) * f;
  std::vector<PlacedPoint> buf;
  place(m_.search[top], q, buf);
  for (const PlacedPoint& e : buf) {
    const int x = round_to_int(q.x + e.x), y = round_to_int(q.y + e.y);
    for (int yy = std::max(0, y - 1); yy <= std::min(m.rows - 1, y + 1); ++yy)
      for (int xx = std::max(0, x - 1); xx <= std::min(m.cols - 1, x + 1); ++xx) claimed[static_cast<size_t>(yy) * m.cols + xx] = 1;
  }
}

// Whether a top-level candidate scores below the coarse threshold once the claimed edges are
// taken away: its score came from parts already found.
bool Search::explained(const Candidate& c, const std::vector<unsigned char>& claimed) const {
  const int top = t_.levels - 1;
  const DirectionMaps& m = dirs_[top];
  std::vector<PlacedPoint> buf;
  place(m_.search[top], c.pose, buf);
  double rest = 0;
  bool any = false;
  for (const PlacedPoint& q : buf) {
    const int x = round_to_int(c.pose.x + q.x), y = round_to_int(c.pose.y + q.y);
    if (x < 0 || y < 0 || x >= m.cols || y >= m.rows) continue;
    if (claimed[static_cast<size_t>(y) * m.cols + x]) {
      any = true;
      continue;
    }
    const float d = q.dx * *m.x_at(x, y) + q.dy * *m.y_at(x, y);
    rest += rt_.ignore_polarity ? std::fabs(d) : d;
  }
  return any && rest < coarse_threshold() * static_cast<double>(std::max<size_t>(1, buf.size()));
}

bool Search::finish(Candidate c, const RunSet& roi, detail::ResultState& r) const {
  MatchPose p = c.pose;
  const double f = std::ldexp(1.0, c.level);
  p.x *= f, p.y *= f;
  r.fine_stage = rt_.mode != TemplateMatchRuntime::kQuick;
  auto poll = [this] { return expired(); };
  const detail::PoseRefiner refiner(t_, m_.fine, dof_, rt_, gray_, grads_[0], detail::ExpiredFn(poll));
  if (r.fine_stage) {
    refiner.fit(p, r);
  }
  // The ROI bounds where the part lies: at least half of its points inside.
  std::vector<PlacedPoint> buf;
  place(m_.fine, p, buf);
  size_t inside = 0;
  for (const PlacedPoint& q : buf) inside += roi.contains(round_to_int(p.x + q.x), round_to_int(p.y + q.y));
  if (inside * 2 < buf.size()) return false;
  r.score = refiner.score(p, r.contrast);
  // From the centre back to the model origin: q = M (P - origin) + (x, y).
  const double cs = std::cos(p.angle), sn = std::sin(p.angle);
  const double ax = p.scale * p.scale_x, ay = p.scale * p.scale_y;
  const double m00 = cs * ax, m01 = -sn * ay, m10 = sn * ax, m11 = cs * ay;
  p.x -= m00 * m_.cx + m01 * m_.cy;
  p.y -= m10 * m_.cx + m11 * m_.cy;
  r.pose = p;
  if (r.fine_stage) {
    r.clutter = clutter(p);
    r.weighted_score = r.score * r.coverage / (1.0 + r.fit_error) / (1.0 + r.clutter);
  }
  r.accepted = r.score >= rt_.accept;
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

// A place's best pose of the top level alone down the levels and through the fit: true when its
// result is strong and no other pose of the place at another angle (a nearly symmetric part
// turned) scored on the top level within a margin of it, which settles the place.  Poses of
// other scales at about the same angle are no rivals: the blurred top level scores near scales
// alike, and the levels below and the fit free the scale.  A pose that falls below a level's bar,
// or that the last climb leaves short of the strong score or near a rival, ends without the fit.
// fits counts the fits.
bool Search::settle(const std::vector<Candidate>& poses, const RunSet& roi, detail::ResultState& r,
                    long& fits) const {
  Candidate c = poses.front();
  for (int l = t_.levels - 2; l >= t_.low_level && !expired(); --l) {
    refine_level(l, c);
    if (c.score < level_bar(l)) return false;
  }
  if (expired() || c.score < strong()) return false;
  // The top level's scores of the part's own pose run up to about this much below its score on
  // the levels under it.
  constexpr double kMargin = 0.1;
  const double other_angle = 2 * std::max(1.5 * angle_step(t_.levels - 1), 0.15);
  for (size_t i = 1; i < poses.size(); ++i) {
    const Candidate& o = poses[i];
    const bool rival = std::fabs(std::remainder(o.pose.angle - c.pose.angle, 2 * kPi)) > other_angle;
    if (rival && o.score >= c.score - kMargin) return false;
  }
  ++fits;
  return finish(c, roi, r) && r.score >= strong();
}

// Every pose of a place down the levels, the wider look above the last level for a place that
// would end weak, and the fit of the poses that reach the last level.
void Search::descend(std::vector<Candidate> poses, const RunSet& roi, std::vector<detail::ResultState>& out,
                     long& fits) const {
  for (int l = t_.levels - 2; l >= t_.low_level && !expired(); --l) {
    for (Candidate& c : poses) refine_level(l, c);
    if (l == t_.low_level + 1) widen_weak(l, poses);
    drop_converged(l, poses);
  }
  for (const Candidate& c : poses) {
    detail::ResultState r;
    if (expired()) break;
    ++fits;
    if (finish(c, roi, r)) out.push_back(r);
  }
}

// work(i) for every place i of a stage, one thread a place.  A place the team leaves unfinished
// when its deadline passes (work returns false) the calling thread takes again; false when the
// search ran out of time.
template <class Work>
bool Search::for_places(int count, const Work& work) const {
  std::vector<unsigned char> done(count, 0);
  bool serial = false;
  auto band = [&](int i0, int i1) {
    const TeamStage stage(!serial);
    for (int i = i0; i < i1 && !expired(); ++i) {
      if (!work(i)) break;
      done[i] = 1;
    }
  };
  detail::run_row_bands(count, size_t{1} << 20, detail::RowBandFn(band));
  serial = true;
  for (int i = 0; i < count && !expired(); ++i)
    if (!done[i]) band(i, i + 1);
  return !expired();
}

bool Search::run(const Mat& image, const RunSet& roi, std::vector<detail::ResultState>& out) {
  // Under a deadline the levels are built on the calling thread (a team gains nothing on these
  // short stages and may wait for a worker that has no core), and where other work leaves fewer
  // processors free than there are threads, the later stages take half of those free.
  bool built;
  {
    detail::TeamLimit front(deadline_.limited() ? 1 : INT_MAX);
    built = build_levels(image);
  }
  int team = INT_MAX;
  if (deadline_.limited()) {
    const int free = detail::free_processor_count();
    if (free < get_num_threads()) team = std::max(1, free / 2);
  }
  detail::TeamLimit cap(team);
  if (!built) return false;
  std::vector<Candidate> cands = coarse(roi);

  // Places go down the levels in waves of about a fixed number of poses, best first: inside a
  // wave the poses of a place compete and those that climb to the same pose merge, level by
  // level, and a search that runs out of time still holds the waves finished before.  A place
  // whose score comes from the edges of parts found in earlier waves (a model half on a found
  // part) is left out.
  //
  // Each place of a wave first takes its best pose alone down the levels and through the fit; a
  // strong result there settles the place, claims its edges at once, and the other places of the
  // wave that those edges explain (the part seen from beside its centre) are left out too.  Only
  // the places left unsettled pay for every pose they hold and the wider look.
  constexpr size_t kWave = 16;
  std::vector<detail::ResultState> found;
  std::vector<unsigned char> claimed(static_cast<size_t>(dirs_[t_.levels - 1].rows) * dirs_[t_.levels - 1].cols, 0);
  auto keep = [&](const detail::ResultState& r) {
    found.push_back(r);
    // A weak result (a partly hidden part, or a wrong pose of a part whose own pose a later
    // place holds) leaves its edges to the places after it.
    if (r.score >= strong()) claim(r.pose, claimed);
  };
  for (size_t next = 0; next < cands.size() && !expired();) {
    std::vector<std::vector<Candidate>> wave;  // the poses of each place
    for (size_t count = 0; next < cands.size() && count < kWave;) {
      size_t end = next;
      while (end < cands.size() && cands[end].place == cands[next].place) ++end;
      if (!explained(cands[next], claimed)) {
        wave.emplace_back(cands.begin() + next, cands.begin() + end);
        count += end - next;
      }
      next = end;
    }
    std::vector<detail::ResultState> settled(wave.size());
    std::vector<unsigned char> is_settled(wave.size(), 0);
    std::vector<long> fits(wave.size(), 0);
    if (!for_places(static_cast<int>(wave.size()), [&](int i) {
          detail::ResultState r;
          long n = 0;
          const bool ok = settle(wave[i], roi, r, n);
          if (expired()) return false;
          if (ok) settled[i] = r, is_settled[i] = 1;
          fits[i] = n;
          return true;
        }))
      break;
    work_.places += static_cast<long>(wave.size());
    for (long n : fits) work_.fits += n;
    std::vector<std::vector<Candidate>> open;  // the places left, in their order
    for (size_t i = 0; i < wave.size(); ++i)
      if (is_settled[i]) keep(settled[i]), ++work_.settled;
    for (size_t i = 0; i < wave.size(); ++i)
      if (!is_settled[i] && !explained(wave[i].front(), claimed)) open.push_back(std::move(wave[i]));
    // One thread takes a place down every level and through the fit.
    std::vector<std::vector<detail::ResultState>> states(open.size());
    fits.assign(open.size(), 0);
    if (!for_places(static_cast<int>(open.size()), [&](int i) {
          std::vector<detail::ResultState> place_states;
          long n = 0;
          descend(open[i], roi, place_states, n);
          if (expired()) return false;
          states[i] = std::move(place_states);
          fits[i] = n;
          return true;
        }))
      break;
    work_.searched += static_cast<long>(open.size());
    for (long n : fits) work_.fits += n;
    for (const auto& place_states : states)
      for (const auto& r : place_states) keep(r);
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
  return !expired();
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

bool run_search(const detail::RuntimeSettings& rt, TemplateMatchResultSet& results, detail::SearchWork& work,
                const Mat& image, const RunSet& roi_in) {
  const auto start = Clock::now();
  results = TemplateMatchResultSet();
  work = detail::SearchWork();
  if (!rt.model || image.empty() || image.dims > 2 || image.channels() != 1) return false;
  const RunSet roi = RunSet::intersect(roi_in, RunSet::rectangle(0, 0, image.cols, image.rows));
  if (roi.empty()) return false;
  Search search(*rt.model, rt.dof, rt, start, rt.time_limit, rt.time_limit > 0);
  std::vector<detail::ResultState> found;
  const bool complete = search.run(image, roi, found);
  work = search.work();
  auto& list = detail::TemplateMatchAccess::results(results);
  for (const auto& r : found) list.push_back(detail::TemplateMatchAccess::make_result(r));
  return complete;
}

}  // namespace

bool TemplateMatchRuntime::execute(const Mat& image, const meridex::geometry::Rect2f& roi) {
  if (!std::isfinite(roi.min_corner.x) || !std::isfinite(roi.min_corner.y) || !std::isfinite(roi.size.w) ||
      !std::isfinite(roi.size.h) || roi.size.w <= 0 || roi.size.h <= 0) {
    impl->results = TemplateMatchResultSet();
    impl->work = detail::SearchWork();
    return false;
  }
  // Only the part inside the image matters; clip before rasterising so huge rectangles cost nothing.
  meridex::geometry::Rect2f clipped = roi;
  const float x0 = std::max(0.0f, roi.min_corner.x), y0 = std::max(0.0f, roi.min_corner.y);
  const float x1 = std::min(static_cast<float>(image.cols), roi.min_corner.x + roi.size.w);
  const float y1 = std::min(static_cast<float>(image.rows), roi.min_corner.y + roi.size.h);
  if (x1 <= x0 || y1 <= y0) {
    impl->results = TemplateMatchResultSet();
    impl->work = detail::SearchWork();
    return false;
  }
  clipped = meridex::geometry::Rect2f(meridex::geometry::Point2f(x0, y0), x1 - x0, y1 - y0);
  return run_search(*impl, impl->results, impl->work, image, RunSet::from_geometry(clipped));
}

bool TemplateMatchRuntime::execute(const Mat& image, const meridex::geometry::MultiPolygon2f& roi) {
  RunSet region;
  try {
    region = RunSet::from_geometry(roi);
  } catch (const exceptions::ArgumentsError&) {
    impl->results = TemplateMatchResultSet();
    impl->work = detail::SearchWork();
    return false;
  }
  return run_search(*impl, impl->results, impl->work, image, region);
}

bool TemplateMatchRuntime::execute_GPU(const Mat&, const meridex::geometry::Rect2f&) {
  impl->results = TemplateMatchResultSet();
  impl->work = detail::SearchWork();
  return false;
}

TemplateMatchResultSet TemplateMatchRuntime::get_result_set() const { return impl->results; }

const detail::SearchWork& detail::TemplateMatchAccess::work(const TemplateMatchRuntime& runtime) {
  return runtime.impl->work;
}

}  // namespace ovix
