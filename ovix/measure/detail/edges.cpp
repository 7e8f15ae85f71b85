// The measurement core: profiles, the edge filter, edges and scores.

#include "measure/detail/edges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "fit/detail/parabola.h"
#include "fit/detail/step_edge.h"
#include "imgproc/warp/detail/polar.h"
#include "imgproc/warp/detail/sampler.h"
#include "meridex/geometry/covered_by.h"

namespace ovix {
namespace detail {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxSamples = 1 << 24;
// Rows sampled at once: bounds the scratch of a large region and keeps its sums in row order.
constexpr size_t kChunkSamples = 1 << 15;

// The mean of each column with samples, NaN for the others; answers the columns with samples.
int column_means(const std::vector<double>& sums, const std::vector<int>& counts, std::vector<double>& grey) {
  grey.assign(sums.size(), kNaN);
  int valid = 0;
  for (size_t k = 0; k < sums.size(); ++k) {
    if (counts[k] > 0) {
      grey[k] = sums[k] / counts[k];
      ++valid;
    }
  }
  return valid;
}

// Samples rows x n positions chunk by chunk and averages each column over the rows with a value.
template <class RowPositions>
int project_rows(const Mat& image, int n, int m, RowPositions positions, std::vector<double>& grey) {
  std::vector<double> sums(static_cast<size_t>(n), 0.0);
  std::vector<int> counts(static_cast<size_t>(n), 0);
  const int chunk = static_cast<int>(std::max<size_t>(1, kChunkSamples / static_cast<size_t>(n)));
  std::unique_ptr<double[]> samples(new double[static_cast<size_t>(std::min(chunk, m)) * static_cast<size_t>(n)]);
  for (int r0 = 0; r0 < m; r0 += chunk) {
    const int rows = std::min(chunk, m - r0);
    auto coords = [&](int y, int cols, double* xs, double* ys) { positions(r0 + y, cols, xs, ys); };
    sample_linear_double(image, rows, n, CoordRowFn(coords), samples.get(), static_cast<size_t>(n));
    for (int y = 0; y < rows; ++y) {
      const double* row = samples.get() + static_cast<size_t>(y) * static_cast<size_t>(n);
      for (int k = 0; k < n; ++k) {
        const double v = row[k];
        const bool ok = v == v;
        sums[static_cast<size_t>(k)] += ok ? v : 0.0;
        counts[static_cast<size_t>(k)] += ok;
      }
    }
  }
  return column_means(sums, counts, grey);
}

// Samples on each side of an edge its model fit takes at most.
constexpr int kFitReach = 8;
// Blurs beyond which a step's tail no longer matters (Phi(-4) = 3e-5).
constexpr double kTailSpread = 4.0;
// The step model's parameters (two levels, position, blur).
constexpr int kFitParams = 4;
// Standard errors a step's height must reach to count as an edge rather than noise.
constexpr double kSignificance = 4.0;

// The position of each edge from a least-squares fit of the blurred step to the profile around
// it (up to half-way to its neighbours, at most kFitReach samples to each side): the filter's
// peak finds the edge, the fit takes its place from every sample of the step, so the position
// neither depends on the filter size nor on where the samples fall on the edge.  Where a
// neighbour's step still reaches into the window, a second fit takes it away first (an edge pair
// of a narrow stripe would otherwise pull its edges together).  An edge whose fit does not settle
// near its peak keeps the peak's position; one whose fit settles there on a step lower than the
// threshold is noise that crossed it in the short filter, and goes.
void refine_edges(const std::vector<double>& grey, int h, double threshold, std::vector<Edge>& edges) {
  const int n = static_cast<int>(grey.size()), count = static_cast<int>(edges.size());
  const double reach = std::max(2.0, static_cast<double>(h));  // how far a fit may move an edge from its peak
  // Each edge's fit, its window [first, last], and whether it stands (fitted) or goes (weak).
  struct Fit {
    fit::detail::StepEdge model;
    int first, last;
    bool fitted, weak;
    double spread;  // the residuals' standard deviation, NaN without one
  };
  std::vector<Fit> fits(edges.size());
  for (int i = 0; i < count; ++i) {
    const Edge& e = edges[static_cast<size_t>(i)];
    const int at = static_cast<int>(std::lround(e.pos));
    int lo = std::max(0, at - kFitReach), hi = std::min(n - 1, at + kFitReach);
    if (i > 0) lo = std::max(lo, static_cast<int>(std::floor(0.5 * (edges[i - 1].pos + e.pos))) + 1);
    if (i + 1 < count) hi = std::min(hi, static_cast<int>(std::ceil(0.5 * (edges[i + 1].pos + e.pos))) - 1);
    int a = at, b = at;
    while (a > lo && grey[static_cast<size_t>(a - 1)] == grey[static_cast<size_t>(a - 1)]) --a;
    while (b < hi && grey[static_cast<size_t>(b + 1)] == grey[static_cast<size_t>(b + 1)]) ++b;
    fits[i].first = a, fits[i].last = b;
    // The start: the levels at the window's two ends.
    const double lead = b - a >= 3 ? 0.5 * (grey[static_cast<size_t>(a)] + grey[static_cast<size_t>(a + 1)]) : e.level;
    const double tail = b - a >= 3 ? 0.5 * (grey[static_cast<size_t>(b)] + grey[static_cast<size_t>(b - 1)])
                                   : e.level + (e.contrast > 0 ? e.light - e.dark : e.dark - e.light);
    fit::detail::StepEdge m{lead, tail - lead, e.pos, e.blur};
    double cost = 0;
    const bool here = fit::detail::fit_step_edge(grey.data() + a, b - a + 1, a, m, 0.2, kFitReach, 60, &cost) &&
                      std::abs(m.pos - e.pos) <= reach;
    fits[i].weak = here && !(m.contrast * (e.contrast > 0 ? 1 : -1) >= threshold);
    fits[i].fitted = here && !fits[i].weak;
    fits[i].model = m;
    fits[i].spread = here && b - a + 1 > kFitParams + 1 ? std::sqrt(cost / (b - a + 1 - kFitParams)) : kNaN;
  }
  // The profile's noise: the median of the fits' residual spreads (noise peaks and edges alike
  // leave the noise behind once their step is taken away).  A step no larger than the noise makes
  // in a window of its size is a noise peak however far it crosses the threshold, and goes.
  std::vector<double> spreads;
  for (const Fit& f : fits) {
    if (f.spread == f.spread) spreads.push_back(f.spread);
  }
  if (!spreads.empty()) {
    auto mid = spreads.begin() + static_cast<std::ptrdiff_t>(spreads.size() / 2);
    std::nth_element(spreads.begin(), mid, spreads.end());
    const double noise = *mid;
    for (Fit& f : fits) {
      if (!f.fitted) continue;
      // The step height's standard error: the noise of the two levels' means.
      const double left = std::max(1.0, f.model.pos - f.first + 0.5), right = std::max(1.0, f.last - f.model.pos + 0.5);
      if (std::abs(f.model.contrast) < kSignificance * noise * std::sqrt(1 / left + 1 / right)) {
        f.fitted = false;
        f.weak = true;
      }
    }
  }
  // An edge whose fit does not settle (most often a jump between two samples, below any blur)
  // stands on its filter peak alone: the peak must stand out of the profile's noise (from the
  // median sample-to-sample change, robust to the few steps) by as many standard errors.
  std::vector<double> jumps;
  for (int k = 0; k + 1 < n; ++k) {
    const double d = grey[static_cast<size_t>(k + 1)] - grey[static_cast<size_t>(k)];
    if (d == d) jumps.push_back(std::abs(d));
  }
  if (!jumps.empty()) {
    auto mid = jumps.begin() + static_cast<std::ptrdiff_t>(jumps.size() / 2);
    std::nth_element(jumps.begin(), mid, jumps.end());
    // The median |difference| of two normal samples is 0.954 sigma; the filter's peak spreads by
    // sigma sqrt(2 / h).
    const double floor = kSignificance * (*mid / 0.954) * std::sqrt(2.0 / h);
    for (int i = 0; i < count; ++i) {
      if (!fits[i].fitted && !fits[i].weak && std::abs(edges[static_cast<size_t>(i)].contrast) < floor) {
        fits[i].weak = true;
      }
    }
  }
  std::vector<double> own;
  for (int i = 0; i < count; ++i) {
    if (!fits[i].fitted) continue;
    fit::detail::StepEdge m = fits[i].model;
    // The neighbours' steps as far as they differ from a constant inside the window.
    bool near = false;
    for (int j : {i - 1, i + 1}) {
      near = near || (j >= 0 && j < count && fits[j].fitted &&
                      std::abs(fits[j].model.pos - fits[i].model.pos) < 2 * (kTailSpread * fits[j].model.blur));
    }
    if (near) {
      own.assign(grey.begin() + fits[i].first, grey.begin() + fits[i].last + 1);
      for (int j : {i - 1, i + 1}) {
        if (j < 0 || j >= count || !fits[j].fitted) continue;
        const fit::detail::StepEdge& o = fits[j].model;
        const double settled = j < i ? 1.0 : 0.0;
        for (int k = fits[i].first; k <= fits[i].last; ++k) {
          double cdf, pdf;
          fit::detail::normal_cdf_pdf((k - o.pos) / o.blur, cdf, pdf);
          own[static_cast<size_t>(k - fits[i].first)] -= o.contrast * (cdf - settled);
        }
      }
      if (!fit::detail::fit_step_edge(own.data(), fits[i].last - fits[i].first + 1, fits[i].first, m, 0.2, kFitReach) ||
          m.contrast * edges[i].contrast <= 0 || std::abs(m.pos - edges[i].pos) > reach) {
        m = fits[i].model;
      }
    }
    edges[i].pos = m.pos;
  }
  size_t kept = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    if (!fits[i].weak) edges[kept++] = edges[i];
  }
  edges.resize(kept);
}

}  // namespace

bool ScoreMap::set(double a0, double a1, double ac, double b0, double b1) {
  if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(ac) || !std::isfinite(b0) || !std::isfinite(b1))
    return false;
  if (a1 < std::min(a0, ac) || a1 > std::max(a0, ac)) return false;
  if (!(0 <= b1 && b1 <= b0 && b0 <= 1)) return false;
  x0 = a0, x1 = a1, xc = ac, y0 = b0, y1 = b1;
  return true;
}

void ScoreMap::get(double& a0, double& a1, double& ac, double& b0, double& b1) const {
  a0 = x0, a1 = x1, ac = xc, b0 = y0, b1 = y1;
}

double ScoreMap::operator()(double v) const {
  if (v != v) return 0.0;
  // Distances counted from X0 towards XC.
  const double dir = xc >= x0 ? 1.0 : -1.0;
  const double t = dir * (v - x0), t1 = dir * (x1 - x0), tc = dir * (xc - x0);
  if (t <= 0) return y0;
  if (t < t1) return y0 + (y1 - y0) * (t / t1);
  if (t <= tc) return y1;
  return 0.0;
}

bool measurable_image(const Mat& image) {
  if (image.empty() || image.dims != 2 || image.channels() != 1) return false;
  const int d = image.depth();
  return d == OV_8U || d == OV_16U || d == OV_32F;
}

meridex::geometry::Point2f RectFrame::point(double pos) const {
  const double t = offset(pos);
  return meridex::geometry::Point2f(static_cast<float>(cx + t * ux), static_cast<float>(cy + t * uy));
}

bool rect_frame(const meridex::geometry::RotateRect2f& roi, RectFrame& frame) {
  const double w = roi.size.w, h = roi.size.h, a = roi.radian.radian;
  if (!(std::isfinite(roi.center.x) && std::isfinite(roi.center.y) && std::isfinite(a))) return false;
  if (!(w >= 1 && h > 0 && w <= kMaxSamples && h <= kMaxSamples)) return false;
  frame.cx = roi.center.x;
  frame.cy = roi.center.y;
  frame.ux = std::cos(a);
  frame.uy = std::sin(a);
  frame.n = static_cast<int>(std::floor(w));
  frame.m = std::max(1, static_cast<int>(std::floor(h)));
  return static_cast<double>(frame.n) * frame.m <= 4 * kMaxSamples;
}

int project_rect(const Mat& image, const RectFrame& f, std::vector<double>& grey) {
  // Row j lies at (j - (m - 1) / 2) along the normal (-uy, ux).
  LinearGrid g;
  const double u0 = -(f.n - 1) * 0.5, v0 = -(f.m - 1) * 0.5;
  g.ux = f.ux, g.uy = f.uy, g.vx = -f.uy, g.vy = f.ux;
  g.x0 = f.cx + u0 * g.ux + v0 * g.vx;
  g.y0 = f.cy + u0 * g.uy + v0 * g.vy;
  g.cols = f.n, g.rows = f.m;
  std::vector<double> sums(static_cast<size_t>(f.n), 0.0);
  std::vector<int> counts(static_cast<size_t>(f.n), 0);
  sum_spline_grid_columns(image, g, sums.data(), counts.data());
  return column_means(sums, counts, grey);
}

bool annulus_frame(const meridex::geometry::Arc2f& arc, double radius_end, AnnulusFrame& f) {
  AnnulusSector s;
  s.cx = arc.center.x;
  s.cy = arc.center.y;
  s.r_start = arc.radius;
  s.r_end = radius_end;
  s.start_angle = arc.start_angle.radian;
  s.span_angle = static_cast<double>(arc.end_angle.radian) - arc.start_angle.radian;
  if (sector_fault(s) != nullptr) return false;
  const double mid = 0.5 * (s.r_start + s.r_end);
  const double n = std::ceil(std::abs(s.span_angle) * mid), m = std::ceil(std::abs(s.r_end - s.r_start));
  if (!(n <= kMaxSamples && m <= kMaxSamples && n * m <= 4 * kMaxSamples)) return false;
  f.cx = s.cx, f.cy = s.cy, f.r0 = s.r_start, f.r1 = s.r_end, f.a0 = s.start_angle, f.span = s.span_angle;
  f.n = std::max(1, static_cast<int>(n));
  f.m = std::max(1, static_cast<int>(m));
  return true;
}

int project_annulus(const Mat& image, const AnnulusFrame& f, std::vector<double>& grey) {
  AnnulusSector s;
  s.cx = f.cx, s.cy = f.cy, s.r_start = f.r0, s.r_end = f.r1, s.start_angle = f.a0, s.span_angle = f.span;
  const PolarColumns dirs = polar_columns(s, f.n);
  auto positions = [&](int v, int, double* xs, double* ys) { polar_row_positions(s, dirs, f.m, v, xs, ys); };
  return project_rows(image, f.n, f.m, positions, grey);
}

void contrast_profile(const std::vector<double>& grey, int h, std::vector<double>& contrast) {
  const size_t n = grey.size();
  // Prefix sums of the values (a NaN as 0) and of the samples with a value.
  std::vector<double> sv(n + 1, 0.0);
  std::vector<int> sc(n + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    const bool ok = grey[i] == grey[i];
    sv[i + 1] = sv[i] + (ok ? grey[i] : 0.0);
    sc[i + 1] = sc[i] + ok;
  }
  contrast.assign(n, kNaN);
  const size_t hs = static_cast<size_t>(h);
  for (size_t i = hs; i + hs < n; ++i) {
    if (sc[i + hs + 1] - sc[i + 1] != h || sc[i] - sc[i - hs] != h) continue;
    contrast[i] = ((sv[i + hs + 1] - sv[i + 1]) - (sv[i] - sv[i - hs])) / h;
  }
}

std::vector<Edge> find_edges(const std::vector<double>& grey, const std::vector<double>& c, int h, double threshold) {
  std::vector<Edge> edges;
  const size_t n = c.size();
  double peak = 0;
  for (double v : c) {
    if (v == v) peak = std::max(peak, std::abs(v));
  }
  if (peak == 0) return edges;
  for (size_t i = 1; i + 1 < n; ++i) {
    const double b = c[i], a = c[i - 1], d = c[i + 1];
    if (!(b == b && a == a && d == d) || std::abs(b) < threshold || b == 0) continue;
    const double s = b > 0 ? 1.0 : -1.0;
    const double sa = s * a, sb = s * b, sd = s * d;
    // A plateau counts once, at its first sample.
    if (!(sb > sa && sb >= sd)) continue;
    double delta, top, spread = 0;
    if (sa > 0 && sd > 0) {
      // A blurred step gives a near-Gaussian contrast peak: its logarithm is a parabola.
      const double la = std::log(sa), lb = std::log(sb), ld = std::log(sd);
      const auto t = fit::detail::parabola_top(la, lb, ld, 0.5);
      delta = t.offset;
      top = std::exp(t.value);
      spread = 2 * lb - la - ld > 0 ? 1.0 / (2 * lb - la - ld) : 0.0;
    } else {
      const auto t = fit::detail::parabola_top(sa, sb, sd, 0.5);
      delta = t.offset;
      top = t.value;
    }
    top = std::min(top, 255.0 * 257.0);
    Edge e;
    e.pos = static_cast<double>(i) + delta;
    e.contrast = s * top;
    e.sensitivity = std::min(1.0, top / peak);
    double before = 0, after = 0;
    const size_t hs = static_cast<size_t>(h);
    for (size_t k = 1; k <= hs; ++k) {
      before += grey[i - k];
      after += grey[i + k];
    }
    before /= h;
    after /= h;
    e.light = std::max(before, after);
    e.dark = std::min(before, after);
    e.level = before;
    // The peak's variance less the filter's own (h (h + 1) / 6) estimates the edge's blur.
    e.blur = std::sqrt(std::max(0.25, spread - h * (h + 1) / 6.0));
    edges.push_back(e);
  }
  refine_edges(grey, h, threshold, edges);
  return edges;
}

bool polarity_matches(int polarity, double contrast) {
  if (polarity == 0) return contrast > 0;
  if (polarity == 1) return contrast < 0;
  return true;
}

std::vector<double> find_order_ranks(const std::vector<double>& positions, int n, FindDirectionType direction) {
  std::vector<double> key(positions.size()), rank(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const double pos = positions[i];
    switch (direction) {
      case kFindDirectionRightToLeft: key[i] = -pos; break;
      case kFindDirectionCenterOutward: key[i] = std::abs(pos - 0.5 * (n - 1)); break;
      case kFindDirectionOutsideIn: key[i] = std::min(pos, n - 1 - pos); break;
      default: key[i] = pos;
    }
  }
  for (size_t i = 0; i < key.size(); ++i) {
    rank[i] = static_cast<double>(std::count_if(key.begin(), key.end(), [&](double v) { return v < key[i]; }));
  }
  return rank;
}

Mat profile_mat(const std::vector<double>& values) {
  Mat m(1, std::max<int>(1, static_cast<int>(values.size())), OV_64FC1, Scalar::all(0));
  if (values.empty()) return Mat();
  std::copy(values.begin(), values.end(), reinterpret_cast<double*>(m.data));
  return m;
}

bool masked(const meridex::geometry::MultiPolygon2f& mask, const meridex::geometry::Point2f& p) {
  return !mask.empty() && meridex::geometry::covered_by(p, mask);
}

}  // namespace detail
}  // namespace ovix
