// The measurement core: profiles, the edge filter, edges and scores.

#include "measure/detail/edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>

#include "engine/fit/parabola.h"
#include "engine/fit/step_edge.h"
#include "engine/raster/raster.h"
#include "engine/sampler/polar.h"
#include "engine/sampler/sampler.h"
#include "meridex/geometry/covered_by.h"

namespace ovix {
namespace detail {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxSamples = 1 << 24;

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

// Samples on each side of an edge its model fit takes at most.
constexpr int kFitReach = 8;
static_assert(kWidestEdgeBlur == 0.5 * kFitReach, "a step fit's blur reaches half its window");
// Blurs beyond which a step's tail no longer matters (Phi(-4) = 3e-5).
constexpr double kTailSpread = 4.0;
// The sharpest edge a profile holds: the spline blends over a standard deviation of 0.58 px and
// the pixels over 0.29 (bilinear profiles over 0.41 in all); a sharper fit is noise.
constexpr double kBlurFloor = 0.4;
// Standard errors a step's height must reach to count as an edge rather than noise.
constexpr double kSignificance = 4.0;
// The widest blur a step's height error is judged at: in noise a faint step's fitted blur
// wanders wide, and over a short window a wide step is much like a ramp, whose height the samples
// hardly fix, while the step itself stands plain.
constexpr double kJudgedBlur = 1.5;
// How far above the significance the two levels' means alone must put a step's height for it to
// stand without the fuller figure of its error.
constexpr double kPlainMargin = 3.0;

// The noise correlation of profile samples 1, 2 and 3 apart: each sample blends the 4 x 4 pixels
// around it with the cubic B-spline's weights, so neighbours share pixels (the spline's
// autocorrelation at those lags over all sampling phases, in any direction; the mean over rows
// keeps it).
constexpr double kNoiseCorrelation[3] = {1191.0 / 2416, 120.0 / 2416, 1.0 / 2416};

// The standard deviation, in units of one sample's noise, of the difference between the means of
// `right` samples after a place and `left` samples before it, `gap` samples apart (fractional
// counts as a fit's split gives them).  In the correlated noise of a profile a short mean varies
// up to twice as much as one of independent samples.
double step_error(double left, double right, int gap = 0) {
  left = std::max(1.0, left), right = std::max(1.0, right);
  // The mean of L samples: (1 + 2 sum_k r_k (1 - k / L)) / L; the two means' covariance from the
  // pairs across the split, min(k - gap, L, R) of them k apart.
  auto mean_var = [](double len) {
    double v = 1;
    for (int k = 1; k <= 3; ++k) v += 2 * kNoiseCorrelation[k - 1] * std::max(0.0, 1 - k / len);
    return v / len;
  };
  double across = 0;
  for (int k = 1 + gap; k <= 3; ++k) {
    across += std::min({static_cast<double>(k - gap), left, right}) * kNoiseCorrelation[k - 1];
  }
  return std::sqrt(std::max(0.0, mean_var(left) + mean_var(right) - 2 * across / (left * right)));
}

// Whether a fitted step lies in the window [a, b] with a blur of it to each side: a wider blur
// than the window holds is a ramp of noise the fit has wandered off to, not the step.
bool holds_step(const fit::detail::StepEdge& m, int a, int b) {
  return m.pos - a >= m.blur && b - m.pos >= m.blur;
}

// Standard errors of the edge filter that mark its value as an edge's rather than noise's.
constexpr double kClear = 3.0;

// The degrees of freedom the mean square of N second differences of the profile's noise holds,
// over N: their squares correlate (a Gaussian series' squares k apart by its correlation squared),
// which shrinks the mean's freedom by 1 + 2 sum_k rho_k^2, rho_k the second differences'
// correlation from the samples' (kNoiseCorrelation).
double noise_square_freedom() {
  auto g = [](int k) { return k == 0 ? 1.0 : (std::abs(k) <= 3 ? kNoiseCorrelation[std::abs(k) - 1] : 0.0); };
  auto gd = [&](int k) { return 6 * g(k) - 4 * g(k - 1) - 4 * g(k + 1) + g(k - 2) + g(k + 2); };
  double sum = 1;
  for (int k = 1; k <= 5; ++k) sum += 2 * (gd(k) / gd(0)) * (gd(k) / gd(0));
  return 1 / sum;
}

// The probability at which a clean step's caliper may be taken for a blend: the lack-of-fit
// test's size.
constexpr double kBlendFalseAlarm = 1e-4;

// The root-mean-square residual the Gaussian step model leaves on a clean edge, in units of its
// contrast, with room to spare: a cubic B-spline's profile of a noiseless Gaussian-blurred step
// misses the model by up to 0.15% of the contrast (blur 0.7 px, every sub-pixel phase and angle),
// and a lens's blur is seldom quite Gaussian.
constexpr double kStepShapeError = 0.003;
// A sharply focused edge is no Gaussian step: the pixels' area and the spline's taps alone shape
// it, and the model misses such a step by up to 1.2% of its contrast (fitted blur 0.69 px),
// falling by e^-7.3 a pixel of fitted blur beyond (0.4% at 0.84 px, 0.04% at 1.2 px).  Held to
// kSharpShapeError with room to spare up to kSharpBlur, falling as fast beyond.
constexpr double kSharpShapeError = 0.015, kSharpBlur = 0.7, kSharpFall = 7.0;
// Blurs to each side of a step, and samples at least, whose residuals tell a blend of nearby steps
// from a single one: they hold all but 0.3% of the step's rise and nearly all of the place's
// information (the place's derivative falls to 1% by 3 blurs).
constexpr double kPlaceReach = 2.0, kPlaceSamples = 3.0;
// The variance of one integer pixel's rounding (uniform over one grey level).
constexpr double kRoundingVariance = 1.0 / 12;

// The most freedom the residuals of a window hold (kResidualSamples samples).
constexpr int kMostFreedom = 32;

// A ratio no lack-of-fit test over a block with at most `freedom` degrees of freedom refuses:
// Fisher's F quantile at kBlendFalseAlarm falls as either freedom grows, so the chi-square's over
// that freedom bounds it from below, and most edges need no quantile of their own.  The block's
// residuals have at most as many degrees of freedom as its samples, and as the samples less the
// fit's four parameters (the chi-square matched to the block's eigenvalues has t1^2 / t2 of them,
// at most the block's rank).
double blend_ratio_floor(int freedom) {
  static const std::array<double, kMostFreedom + 1> floors = [] {
    std::array<double, kMostFreedom + 1> f{};
    for (int d = 1; d <= kMostFreedom; ++d) {
      f[size_t(d)] =
          boost::math::quantile(boost::math::complement(boost::math::chi_squared(d), kBlendFalseAlarm)) / d;
    }
    f[0] = f[1];
    return f;
  }();
  return floors[size_t(std::clamp(freedom, 0, kMostFreedom))];
}

// The upper kBlendFalseAlarm quantile of Fisher's F with the freedoms on a grid below them (a
// quarter for the residuals', whole ones up to 256 for the noise figure's), so the limit errs
// towards keeping an edge and each thread keeps the few it meets.
double blend_ratio_limit(double dof, double noise_dof) {
  const int d = static_cast<int>(std::floor(4 * std::min(dof, double(kMostFreedom))));
  const int e = static_cast<int>(std::floor(std::min(noise_dof, 256.0)));
  if (d < 1 || e < 1) return HUGE_VAL;
  thread_local std::unordered_map<int, double> limits;
  const auto [at, fresh] = limits.try_emplace(d * 512 + e, 0.0);
  if (fresh) {
    at->second = boost::math::quantile(boost::math::complement(boost::math::fisher_f(0.25 * d, e), kBlendFalseAlarm));
  }
  return at->second;
}

// Profiles up to this long find their noise without allocating.
constexpr int kStackSamples = 256;

// The profile's noise (one sample's standard deviation) from the second differences of
// neighbouring samples: first their median over the whole profile, then their mean square over
// the samples where the edge filter c (of half size h) stays clear of the edges that stand out of
// that first figure, since a step bends the profile at its shoulders.  NaN for fewer than three samples in a row.
// dof, if given, takes the degrees of freedom of the figure's square.
double profile_noise(const std::vector<double>& grey, const std::vector<double>& c, int h, double* dof = nullptr) {
  const int n = static_cast<int>(grey.size());
  double stack[kStackSamples];
  std::vector<double> heap;
  double* d = stack;
  if (n > kStackSamples) {
    heap.resize(static_cast<size_t>(n));
    d = heap.data();
  }
  // The second difference has variance (6 - 8 r1 + 2 r2) sigma^2 and its median |value| is 0.6745
  // of its standard deviation.
  const double r1 = kNoiseCorrelation[0], r2 = kNoiseCorrelation[1];
  const double scale = 1 / (0.6745 * std::sqrt(6 - 8 * r1 + 2 * r2));
  auto second = [&](int k) {
    return grey[static_cast<size_t>(k - 1)] - 2 * grey[static_cast<size_t>(k)] + grey[static_cast<size_t>(k + 1)];
  };
  int m = 0;
  for (int k = 1; k + 1 < n; ++k) {
    const double v = second(k);
    if (v == v) d[m++] = std::abs(v);
  }
  if (m == 0) return kNaN;
  std::nth_element(d, d + m / 2, d + m);
  const double rough = scale * d[m / 2];
  // Filter values kClear standard errors out of the rough noise, or half-way to the strongest
  // edge's, mark an edge's samples (the second figure: a profile dense with strong edges makes the
  // rough figure one of them).
  double strongest = 0;
  for (double v : c) {
    if (v == v) strongest = std::max(strongest, std::abs(v));
  }
  const double limit = std::min(kClear * rough * step_error(h, h, 1), 0.5 * strongest);
  int clear = 0;
  double squares = 0;
  for (int k = 1; k + 1 < n; ++k) {
    const double v = second(k), f = c[static_cast<size_t>(k)];
    if (v == v && !(std::abs(f) > limit)) ++clear, squares += v * v;
  }
  // A profile dense with edges leaves no flats to tell its noise from: no figure, and its edges
  // stand on the threshold alone.
  if (clear < std::max(8, m / 3)) return kNaN;
  if (dof != nullptr) *dof = clear * noise_square_freedom();
  // Clear of the edges, the mean square holds the noise alone and varies far less than a median.
  return std::sqrt(squares / clear / (6 - 8 * r1 + 2 * r2));
}

// An edge's fit, its window [first, last], whether it stands and on its fit or its peak, its
// filter strength and its standing neighbours.
struct Fit {
  fit::detail::StepEdge model;
  int first = 0, last = -1;
  bool fitted = false, weak = true, done = false;
  double strength = 0, spread = kNaN, standing = kNaN;
  bool blended = false;
  int before = -1, after = -1;
};

// Scratch that keeps its capacity from call to call on each thread: a caliper set measures many
// short profiles one after the other.
template <class T, int kTag>
std::vector<T>& scratch() {
  thread_local std::vector<T> v;
  return v;
}

// The position of each edge from a least-squares fit of the blurred step to the profile around
// it: the filter's peak finds the edge, the fit takes its place from every sample of the step, so
// the position neither depends on the filter size nor on where the samples fall on the edge.
// The edges are taken strongest first, each fit over at most kFitReach samples to each side and
// up to half-way to its neighbours (see bounds below), so a noise peak beside an edge cannot cut
// the edge's window short.  An edge stands when its step rises above the threshold and by
// kSignificance standard errors above the profile's noise (see judge below); one whose fit does
// not settle near its peak even with the blur held (most often a jump between two samples, below
// any blur) keeps the peak's place and stands on its filter peak alone, which must rise as far
// out of the noise.  A candidate that fails in a window a weaker peak still to come cut short is
// judged once more over the window up to the standing edges.  Where a standing neighbour's step
// still reaches into the window, a second fit takes it away first (an edge pair of a narrow
// stripe would otherwise pull its edges together).  With blends, each fitted edge is also judged
// for a blend of nearby steps (the lack-of-fit test below).
void refine_edges(const std::vector<double>& grey, const std::vector<double>& c, int h, double threshold, bool blends,
                  std::vector<Edge>& edges) {
  const int n = static_cast<int>(grey.size()), count = static_cast<int>(edges.size());
  if (count == 0) return;
  // Edges so dense that their steps fill the profile leave no flats to tell the noise from: they
  // stand on the threshold alone.
  // (strong: at least half as strong as the weakest of the strongest tenth and clear of the
  // noise, so noise peaks beside a faint edge do not make a short profile dense; strength: the
  // filter's largest sample at the peak, which the peak's refinement may overshoot on sharp peaks)
  std::vector<Fit>& fits = scratch<Fit, 0>();
  fits.assign(edges.size(), Fit{});
  std::vector<double>& peaks = scratch<double, 1>();
  peaks.resize(edges.size());
  for (int i = 0; i < count; ++i) {
    const double pos = edges[static_cast<size_t>(i)].pos;
    const size_t k0 = static_cast<size_t>(std::max(0.0, std::floor(pos)));
    const size_t k1 = std::min(c.size() - 1, static_cast<size_t>(std::ceil(pos)));
    double v = 0;
    for (size_t k : {k0, k1}) {
      if (c[k] == c[k]) v = std::max(v, std::abs(c[k]));
    }
    fits[static_cast<size_t>(i)].strength = v;
    peaks[static_cast<size_t>(i)] = -v;
  }
  std::nth_element(peaks.begin(), peaks.begin() + count / 10, peaks.end());
  const double reference = -peaks[static_cast<size_t>(count / 10)];
  double noise_dof = 0;
  const double profile_sigma = profile_noise(grey, c, h, &noise_dof);
  const double filter_error = profile_sigma == profile_sigma ? profile_sigma * step_error(h, h, 1) : 0.0;
  const double sigma_floor = kSignificance * filter_error;
  int strong = 0, valid = 0;
  const double edge_floor = kClear * filter_error;
  for (const Fit& f : fits) strong += f.strength >= 0.5 * reference && f.strength >= edge_floor;
  for (double v : grey) valid += v == v;
  const bool dense = 4.0 * strong * (2 * h + 2) >= 3.0 * valid;
  const double noise = dense ? kNaN : profile_sigma;
  const double peak_floor = noise == noise ? sigma_floor : 0.0;
  std::vector<int>& order = scratch<int, 2>();
  order.resize(edges.size());
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // Strongest first, equals in their order along the profile.
  std::sort(order.begin(), order.end(), [&](int x, int y) {
    const double cx = std::abs(edges[static_cast<size_t>(x)].contrast), cy = std::abs(edges[static_cast<size_t>(y)].contrast);
    return cx > cy || (cx == cy && x < y);
  });
  // Where a standing edge lies: its fit's place, or its peak's.
  auto place = [&](int j) { return fits[static_cast<size_t>(j)].fitted ? fits[static_cast<size_t>(j)].model.pos : edges[static_cast<size_t>(j)].pos; };
  // Whether candidate j ends candidate i's window half-way: a standing edge does, one gone does
  // not, and of those still to come (weaker ones) all but a peak of less than 3/4 of i's filter
  // contrast (noise beside an edge) and one of i's polarity closer than the filter's reach (the
  // same edge's peak split by noise), or none of them unless pending; in a dense profile every
  // one.
  auto bounds = [&](int i, int j, bool pending) {
    const Edge &a = edges[static_cast<size_t>(i)], &b = edges[static_cast<size_t>(j)];
    const Fit& fj = fits[static_cast<size_t>(j)];
    if (fj.done) return !fj.weak;
    if (dense) return true;
    if (!pending) return false;
    if (fj.strength < 0.75 * fits[static_cast<size_t>(i)].strength) return false;
    return !(a.contrast * b.contrast > 0 && std::abs(a.pos - b.pos) < 2 * h + 2);
  };
  // The window of candidate i: up to kFitReach samples to each side, half-way to the nearest
  // neighbour that bounds it, and no further than the profile's values reach.
  auto window = [&](int i, bool pending, int& a, int& b) {
    const Edge& e = edges[static_cast<size_t>(i)];
    const int at = static_cast<int>(std::lround(e.pos));
    int lo = std::max(0, at - kFitReach), hi = std::min(n - 1, at + kFitReach);
    for (int j = i - 1; j >= 0; --j) {
      if (!bounds(i, j, pending)) continue;
      lo = std::max(lo, static_cast<int>(std::floor(0.5 * (place(j) + e.pos))) + 1);
      break;
    }
    for (int j = i + 1; j < count; ++j) {
      if (!bounds(i, j, pending)) continue;
      hi = std::min(hi, static_cast<int>(std::ceil(0.5 * (place(j) + e.pos))) - 1);
      break;
    }
    a = at, b = at;
    while (a > lo && grey[static_cast<size_t>(a - 1)] == grey[static_cast<size_t>(a - 1)]) --a;
    while (b < hi && grey[static_cast<size_t>(b + 1)] == grey[static_cast<size_t>(b + 1)]) ++b;
  };
  // Fits candidate i's step over [a, b] and judges it.  The full fit first; where it wanders off
  // (noise ramps beside a faint edge let the blur grow wider than the window holds), the step at
  // the blur its peak suggests, which only its place and levels can move.  Either stands when its
  // height passes the threshold and kSignificance times its standard error: the spread the fit
  // over the window gives it in the profile's noise with the place free (a noise bump in a short
  // window fits a step far better than the two levels' means suggest), at the fitted blur but at
  // most kJudgedBlur.  With neither fit, the filter's peak must rise as far out of the noise.
  auto judge = [&](int i, int a, int b) {
    const Edge& e = edges[static_cast<size_t>(i)];
    Fit& f = fits[static_cast<size_t>(i)];
    f.first = a, f.last = b;
    const double sign = e.contrast > 0 ? 1.0 : -1.0;
    // The start: the levels at the window's two ends.
    const double lead = b - a >= 3 ? 0.5 * (grey[static_cast<size_t>(a)] + grey[static_cast<size_t>(a + 1)]) : e.level;
    const double tail = b - a >= 3 ? 0.5 * (grey[static_cast<size_t>(b)] + grey[static_cast<size_t>(b - 1)])
                                   : e.level + (e.contrast > 0 ? e.light - e.dark : e.dark - e.light);
    fit::detail::StepEdge m{lead, tail - lead, e.pos, e.blur};
    bool here = fit::detail::fit_step_edge(grey.data() + a, b - a + 1, a, m, 0, kFitReach, 60, nullptr, kBlurFloor) &&
                holds_step(m, a, b);
    if (!here) {
      m = fit::detail::StepEdge{lead, tail - lead, e.pos, std::min(std::max(e.blur, kBlurFloor), kWidestEdgeBlur)};
      here = fit::detail::fit_step_edge_held_blur(grey.data() + a, b - a + 1, a, m, e.pos - (h + 1), e.pos + (h + 1));
    }
    f.model = m;
    if (here) {
      const double height = sign * m.contrast;
      // A step kPlainMargin times as high as the two levels' means alone would need, with half the
      // reach to each side, stands without the fuller figure (there the place's freedom costs far
      // less).
      const double levels = noise == noise ? noise * step_error(m.pos - a + 0.5, b - m.pos + 0.5) : 0.0;
      if (!(height >= threshold) || noise != noise) {
        f.fitted = height >= threshold;
      } else if (height >= kPlainMargin * kSignificance * levels && std::min(m.pos - a, b - m.pos) >= 0.5 * kFitReach) {
        f.fitted = true;
      } else {
        fit::detail::StepEdge judged = m;
        judged.blur = std::min(m.blur, kJudgedBlur);
        const double error = noise * fit::detail::step_edge_height_error(b - a + 1, a, judged, kNoiseCorrelation, 3);
        f.fitted = height >= kSignificance * error;
      }
    } else {
      f.fitted = false;
    }
    f.weak = here ? !f.fitted : !(std::abs(e.contrast) >= peak_floor);
  };
  for (int i : order) {
    fits[static_cast<size_t>(i)].done = true;
    int a, b;
    window(i, true, a, b);
    judge(i, a, b);
    if (!fits[static_cast<size_t>(i)].weak || dense) continue;
    // A window cut short by a weaker peak still to come may leave too little of a faint edge:
    // once more up to the standing edges alone.
    int a2, b2;
    window(i, false, a2, b2);
    if (a2 != a || b2 != b) judge(i, a2, b2);
  }
  // The standing edges, and each one's standing neighbours.
  for (int i = 0, last = -1; i < count; ++i) {
    if (fits[static_cast<size_t>(i)].weak) continue;
    if (last >= 0) {
      fits[static_cast<size_t>(i)].before = last;
      fits[static_cast<size_t>(last)].after = i;
    }
    last = i;
  }
  // Strongest first again, each refit taking the neighbours' latest steps away: the strongest
  // edge's window may hold a whole neighbour's step, whose own window was cut half-way to it.
  // Each fitted edge's place then takes its spread from the noise its step leaves.
  std::vector<double>& own = scratch<double, 3>();
  for (int i : order) {
    Fit& fi = fits[static_cast<size_t>(i)];
    if (fi.weak) continue;
    own.assign(grey.begin() + fi.first, grey.begin() + fi.last + 1);
    const int len = fi.last - fi.first + 1;
    if (!fi.fitted) {
      // Placed on its peak: the step of its start or held-blur try still tells how far it stands.
      fi.standing = std::abs(fi.model.contrast) /
                    (fit::detail::step_edge_residual_noise(own.data(), len, fi.first, fi.model) *
                     fit::detail::step_edge_height_error(len, fi.first, fi.model, kNoiseCorrelation, 3));
      continue;
    }
    fit::detail::StepEdge m = fi.model;
    // The standing neighbours' steps as far as they differ from a constant inside the window.
    bool near = false;
    for (int j : {fi.before, fi.after}) {
      if (j < 0 || !fits[static_cast<size_t>(j)].fitted) continue;
      const fit::detail::StepEdge& o = fits[static_cast<size_t>(j)].model;
      near = near || (j < i ? fi.first < o.pos + kTailSpread * o.blur : fi.last > o.pos - kTailSpread * o.blur);
    }
    if (near) {
      for (int j : {fi.before, fi.after}) {
        if (j < 0 || !fits[static_cast<size_t>(j)].fitted) continue;
        const fit::detail::StepEdge& o = fits[static_cast<size_t>(j)].model;
        const double settled = j < i ? 1.0 : 0.0;
        for (int k = fi.first; k <= fi.last; ++k) {
          double cdf, pdf;
          fit::detail::normal_cdf_pdf((k - o.pos) / o.blur, cdf, pdf);
          own[static_cast<size_t>(k - fi.first)] -= o.contrast * (cdf - settled);
        }
      }
      if (!fit::detail::fit_step_edge(own.data(), fi.last - fi.first + 1, fi.first, m, 0, kFitReach, 60, nullptr, kBlurFloor) ||
          m.contrast * edges[static_cast<size_t>(i)].contrast <= 0 ||
          !holds_step(m, fi.first, fi.last)) {
        m = fi.model;
      }
    }
    fi.model = m;
    // The step's distribution and density at the window's samples, for all the figures below.
    static_assert(2 * kFitReach + 1 <= fit::detail::kShapeSamples, "a window's shape holds all its samples");
    fit::detail::StepShape step;
    fit::detail::step_shape(len, fi.first, m, step);
    const double local = fit::detail::step_edge_residual_noise(own.data(), step, m);
    const fit::detail::StepErrors errors = fit::detail::step_edge_errors(step, m, kNoiseCorrelation, 3);
    fi.spread = local * errors.place;
    fi.standing = std::abs(m.contrast) / (local * errors.height);
    // Lack of fit over the samples that fix the place (kPlaceReach blurs to each side, at least
    // kPlaceSamples): a single step plus the profile's noise leaves a residual sum of squares
    // there of about scale * chi2(dof) noise variances, and the profile's own noise figure is a
    // mean square of noise_dof degrees of freedom: their ratio follows Fisher's F.  A blend of
    // nearby steps leaves far more than its upper quantile; a faint feature further out in the
    // window hardly moves the place and is let be.  The variance the residuals are held to adds
    // the step model's own shape error to the noise, and flats too clean to show the rounding of
    // integer pixels still hold it at the edge.
    const double reach = std::max(kPlaceSamples, kPlaceReach * m.blur);
    const int lo = std::max(fi.first, static_cast<int>(std::ceil(m.pos - reach)));
    const int hi = std::min(fi.last, static_cast<int>(std::floor(m.pos + reach)));
    const int block_lo = lo - fi.first, block_hi = hi - fi.first + 1;
    double mean, scale, dof;
    if (blends && noise == noise && noise_dof >= 1 &&
        fit::detail::step_edge_residual_law(step, kNoiseCorrelation, 3, block_lo, block_hi, mean)) {
      double rss = 0;
      for (int k = block_lo; k < block_hi; ++k) {
        const double r = own[static_cast<size_t>(k)] - (m.level + m.contrast * step.cdf[k]);
        rss += r * r;
      }
      const double shape =
          std::max(kStepShapeError, kSharpShapeError * std::exp(-kSharpFall * std::max(0.0, m.blur - kSharpBlur))) *
          m.contrast;
      const double variance = std::max(noise * noise, kRoundingVariance) + shape * shape;
      const double ratio = rss / (mean * variance);
      fi.blended = ratio > blend_ratio_floor(std::min(block_hi - block_lo, len - 4)) &&
                   fit::detail::step_edge_residual_law(step, kNoiseCorrelation, 3, block_lo, block_hi, mean, &scale,
                                                       &dof) &&
                   ratio > blend_ratio_limit(dof, noise_dof);
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    if (fits[i].weak) continue;
    if (fits[i].fitted) {
      edges[i].pos = fits[i].model.pos, edges[i].spread = fits[i].spread, edges[i].blur = fits[i].model.blur;
    }
    edges[i].standing = fits[i].standing;
    edges[i].blended = fits[i].blended;
    edges[i].first = fits[i].first, edges[i].last = fits[i].last;
    edges[kept++] = edges[i];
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

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// The box of the sample places that have a value, [0, cols - 1] x [0, rows - 1], grown by a pixel
// on every side so that no rounding of a sample's place can leave it out.
struct SampleBox {
  double x0, y0, x1, y1;
  explicit SampleBox(const Mat& image) : x0(-1), y0(-1), x1(image.cols), y1(image.rows) {}
};

// Whether every sample of the frame lies inside the image, its rows parallel or fanned: each lies
// within half the frame's height of the middle row's segment.
bool wholly_inside(const SampleBox& b, const RectFrame& f) {
  const double grow = (f.m - 1) * 0.5 + 1, reach = (f.n - 1) * 0.5;
  const double x = reach * std::abs(f.ux) + grow, y = reach * std::abs(f.uy) + grow;
  return f.cx - x >= b.x0 && f.cx + x <= b.x1 && f.cy - y >= b.y0 && f.cy + y <= b.y1;
}

// The integers of [a, b] and [0, n - 1] as [lo, hi]; false when there is none.
bool index_span(double a, double b, int n, int& lo, int& hi) {
  const double l = std::max(std::ceil(a), 0.0), h = std::min(std::floor(b), n - 1.0);
  if (!(l <= h)) return false;
  lo = static_cast<int>(l), hi = static_cast<int>(h);
  return true;
}

// The indices i of [0, n) whose offset o0 + i along the unit direction (ux, uy) from (cx, cy)
// lies between those of the box's corners.
bool box_span(const SampleBox& b, double cx, double cy, double ux, double uy, double o0, int n, int& lo, int& hi) {
  double t0 = HUGE_VAL, t1 = -HUGE_VAL;
  for (double x : {b.x0 - cx, b.x1 - cx}) {
    for (double y : {b.y0 - cy, b.y1 - cy}) {
      const double t = x * ux + y * uy;
      t0 = std::min(t0, t), t1 = std::max(t1, t);
    }
  }
  return index_span(t0 - o0, t1 - o0, n, lo, hi);
}

// Whether project_fan fans the frame's rows about the apex.
bool fans(const RectFrame& f, double ax, double ay) { return std::hypot(f.cx - ax, f.cy - ay) >= 1e-6 && f.m != 1; }

// The columns of a frame whose rows fan about the apex and can reach the box: a row's sample lies
// on an arc through the middle row's no longer than half the frame's height, so within the box
// grown by that much, and at the middle row's distance from the apex, so between the box's
// nearest point and its farthest corner.
bool fan_span(const SampleBox& b, const RectFrame& f, double ax, double ay, int& lo, int& hi) {
  const double half = (f.m - 1) * 0.5, u0 = -(f.n - 1) * 0.5, dx = f.cx - ax, dy = f.cy - ay;
  double t0 = -HUGE_VAL, t1 = HUGE_VAL;
  if (!draw_detail::clip_to_box({f.cx, f.cy}, {f.ux, f.uy}, b.x0 - half, b.y0 - half, b.x1 + half, b.y1 + half, t0,
                                t1)) {
    return false;
  }
  // The column at u lies |d + u (ux, uy)| from the apex: R^2 = u^2 + 2 u e + |d|^2.
  const double fx = std::max(std::abs(b.x0 - ax), std::abs(b.x1 - ax)),
               fy = std::max(std::abs(b.y0 - ay), std::abs(b.y1 - ay));
  const double nx = std::max({b.x0 - ax, ax - b.x1, 0.0}), ny = std::max({b.y0 - ay, ay - b.y1, 0.0});
  const double e = dx * f.ux + dy * f.uy, d2 = dx * dx + dy * dy, outer = e * e - (d2 - (fx * fx + fy * fy));
  if (!(outer >= 0)) return false;
  t0 = std::max({t0, -e - std::sqrt(outer), u0}), t1 = std::min({t1, -e + std::sqrt(outer), -u0});
  // Nearer than the box: the columns strictly between -e -+ sqrt(inner); only an end is cut off.
  const double inner = e * e - (d2 - (nx * nx + ny * ny));
  if (inner > 0) {
    const double c0 = -e - std::sqrt(inner), c1 = -e + std::sqrt(inner);
    if (c0 <= t0) t0 = std::max(t0, c1);
    if (c1 >= t1) t1 = std::min(t1, c0);
  }
  return index_span(t0 - u0, t1 - u0, f.n, lo, hi);
}

// The bearings from an apex that reach the box: all of them from inside it (or for a frame
// wholly inside), else those from mid + lo to mid + hi (less than a half turn apart).
struct FanView {
  bool all = true;
  double mid = 0, lo = 0, hi = 0;
  FanView(const SampleBox& b, double ax, double ay, bool whole) {
    if (whole || (ax >= b.x0 && ax <= b.x1 && ay >= b.y0 && ay <= b.y1)) return;
    all = false;
    mid = std::atan2(0.5 * (b.y0 + b.y1) - ay, 0.5 * (b.x0 + b.x1) - ax);
    lo = HUGE_VAL, hi = -HUGE_VAL;
    for (double x : {b.x0 - ax, b.x1 - ax}) {
      for (double y : {b.y0 - ay, b.y1 - ay}) {
        const double t = std::remainder(std::atan2(y, x) - mid, kTwoPi);
        lo = std::min(lo, t), hi = std::max(hi, t);
      }
    }
  }
};

// The rows j of [0, m) of a column whose samples, the middle row's at (px, py) from the apex
// turned by (j - half) * turn about it, can reach the view (a row more on each side for the
// rounding of the turns), as runs [lo, hi] in order.  Rows that wrap the circle reach it on every
// turn: one run per turn, unless there would be about as many runs as rows.
void fan_rows(const FanView& v, double px, double py, double turn, double half, int m,
              std::vector<std::pair<int, int>>& runs) {
  runs.assign(1, {0, m - 1});
  if (v.all) return;
  const double reach = half * turn, rel = std::remainder(v.mid - std::atan2(py, px), kTwoPi);
  const double q0 = std::floor((-reach - rel - v.hi) / kTwoPi), q1 = std::ceil((reach - rel - v.lo) / kTwoPi);
  if (!(q1 - q0 <= 0.25 * m)) return;
  runs.clear();
  for (double q = q0; q <= q1; ++q) {
    const double w0 = std::max(rel + v.lo + kTwoPi * q, -reach), w1 = std::min(rel + v.hi + kTwoPi * q, reach);
    int lo, hi;
    if (!(w0 <= w1) || !index_span(half + w0 / turn - 1, half + w1 / turn + 1, m, lo, hi)) continue;
    if (!runs.empty() && lo <= runs.back().second + 1) {
      runs.back().second = std::max(runs.back().second, hi);
    } else {
      runs.emplace_back(lo, hi);
    }
  }
}

// The window [first, first + count) of an n-column profile (count < 0: all of it).
void profile_window(int n, int& first, int& count) {
  if (count < 0) first = 0, count = n;
}

}  // namespace

int project_rect(const Mat& image, const RectFrame& f, std::vector<double>& grey, int first, int count) {
  profile_window(f.n, first, count);
  std::vector<double>& sums = scratch<double, 4>();
  std::vector<int>& counts = scratch<int, 5>();
  sums.assign(static_cast<size_t>(count), 0.0);
  counts.assign(static_cast<size_t>(count), 0);
  // Row j lies at (j - (m - 1) / 2) along the normal (-uy, ux); only the columns and rows that
  // reach the image are sampled.
  const double u0 = -(f.n - 1) * 0.5, v0 = -(f.m - 1) * 0.5;
  const SampleBox box(image);
  int k0 = 0, k1 = f.n - 1, j0 = 0, j1 = f.m - 1;
  if (wholly_inside(box, f) || (box_span(box, f.cx, f.cy, f.ux, f.uy, u0, f.n, k0, k1) &&
                                box_span(box, f.cx, f.cy, -f.uy, f.ux, v0, f.m, j0, j1))) {
    k0 = std::max(k0, first), k1 = std::min(k1, first + count - 1);
    if (k0 <= k1) {
      LinearGrid g;
      g.ux = f.ux, g.uy = f.uy, g.vx = -f.uy, g.vy = f.ux;
      g.x0 = f.cx + (u0 + k0) * g.ux + (v0 + j0) * g.vx;
      g.y0 = f.cy + (u0 + k0) * g.uy + (v0 + j0) * g.vy;
      g.cols = k1 - k0 + 1, g.rows = j1 - j0 + 1;
      sum_spline_grid_columns(image, g, sums.data() + (k0 - first), counts.data() + (k0 - first));
    }
  }
  return column_means(sums, counts, grey);
}

bool image_columns(const Mat& image, const RectFrame& f, const meridex::geometry::Point2f* apex, int& first,
                   int& last) {
  const SampleBox box(image);
  if (wholly_inside(box, f)) {
    first = 0, last = f.n - 1;
    return true;
  }
  if (apex != nullptr && fans(f, apex->x, apex->y)) return fan_span(box, f, apex->x, apex->y, first, last);
  int j0, j1;
  return box_span(box, f.cx, f.cy, -f.uy, f.ux, -(f.m - 1) * 0.5, f.m, j0, j1) &&
         box_span(box, f.cx, f.cy, f.ux, f.uy, -(f.n - 1) * 0.5, f.n, first, last);
}

namespace {

// The cosine and sine of a, |a| <= 1: their Taylor series to a^15 (within 5e-14), which unlike
// the library's calls vectorise.
inline void small_turn(double a, double& c, double& s) {
  // (-1)^k / (2k)! and (-1)^k / (2k + 1)!
  constexpr double kCos[] = {1,           -1.0 / 2,       1.0 / 24,        -1.0 / 720,
                             1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600, -1.0 / 87178291200};
  constexpr double kSin[] = {
      1, -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800, -1.0 / 1307674368000};
  const double z = a * a;
  c = kCos[7], s = kSin[7];
  for (int k = 6; k >= 0; --k) c = c * z + kCos[k], s = s * z + kSin[k];
  s *= a;
}

}  // namespace

int project_fan(const Mat& image, const RectFrame& f, double ax, double ay, std::vector<double>& grey, int first,
                int count) {
  if (!fans(f, ax, ay)) return project_rect(image, f, grey, first, count);
  profile_window(f.n, first, count);
  const double dx = f.cx - ax, dy = f.cy - ay;
  std::vector<double>& sums = scratch<double, 4>();
  std::vector<int>& counts = scratch<int, 5>();
  sums.assign(static_cast<size_t>(count), 0.0);
  counts.assign(static_cast<size_t>(count), 0);
  // Only the columns, and of each block of them the rows, that reach the image are sampled.
  const SampleBox box(image);
  const bool whole = wholly_inside(box, f);
  int lo = 0, hi = f.n - 1;
  if (!whole && !fan_span(box, f, ax, ay, lo, hi)) return column_means(sums, counts, grey);
  lo = std::max(lo, first), hi = std::min(hi, first + count - 1);
  const FanView view(box, ax, ay, whole);
  // Blocks of columns, each with per column the middle row's sample from the apex (px, py), its
  // turn from row to row (turn; as a cosine and sine tc, ts) and its present turn (c, s); then the
  // positions of a few rows at a time.
  constexpr size_t kColumns = 256, kSamples = 2048;
  std::vector<double>& w = scratch<double, 8>();
  w.resize(7 * kColumns + 2 * kSamples);
  double *px = w.data(), *py = px + kColumns, *c = py + kColumns, *s = c + kColumns, *tc = s + kColumns;
  double *ts = tc + kColumns, *turns = ts + kColumns, *xs = turns + kColumns, *ys = xs + kSamples;
  const double u0 = -(f.n - 1) * 0.5, half = (f.m - 1) * 0.5;
  // Rows j0 to j1 of the block's columns i0 to i0 + cols - 1, from row j0 on, turned back from the
  // middle row by (half - j0) turns.
  auto sum_rows = [&](int k0, size_t i0, size_t cols, int j0, int j1, bool small) {
    double *bx = px + i0, *by = py + i0, *bc = c + i0, *bs = s + i0, *btc = tc + i0, *bts = ts + i0;
    const double back = half - j0, *bt = turns + i0;
    if (small) {
      for (size_t i = 0; i < cols; ++i) {
        small_turn(bt[i], btc[i], bts[i]);
        small_turn(-back * bt[i], bc[i], bs[i]);
      }
    } else {
      for (size_t i = 0; i < cols; ++i) {
        btc[i] = std::cos(bt[i]), bts[i] = std::sin(bt[i]);
        bc[i] = std::cos(back * bt[i]), bs[i] = -std::sin(back * bt[i]);
      }
    }
    const int chunk = static_cast<int>(std::min<size_t>(kSamples / cols, static_cast<size_t>(f.m)));
    const size_t at = static_cast<size_t>(k0 - first) + i0;
    for (int r = j0; r <= j1; r += chunk) {
      const int rows = std::min(chunk, j1 + 1 - r);
      for (int j = 0; j < rows; ++j) {
        double *x = xs + static_cast<size_t>(j) * cols, *y = ys + static_cast<size_t>(j) * cols;
        for (size_t i = 0; i < cols; ++i) {
          x[i] = ax + bc[i] * bx[i] - bs[i] * by[i];
          y[i] = ay + bs[i] * bx[i] + bc[i] * by[i];
          const double next = bc[i] * btc[i] - bs[i] * bts[i];
          bs[i] = bs[i] * btc[i] + bc[i] * bts[i], bc[i] = next;
        }
      }
      sum_spline_point_columns(image, xs, ys, static_cast<int>(cols), rows, sums.data() + at, counts.data() + at);
    }
  };
  std::vector<std::pair<int, int>> runs;
  for (int k0 = lo; k0 <= hi; k0 += static_cast<int>(kColumns)) {
    const size_t cols = std::min(kColumns, static_cast<size_t>(hi - k0) + 1);
    double widest = 0;
    for (size_t i = 0; i < cols; ++i) {
      const double u = u0 + static_cast<double>(static_cast<size_t>(k0) + i);
      px[i] = dx + u * f.ux, py[i] = dy + u * f.uy;
      turns[i] = 1 / std::max(std::sqrt(px[i] * px[i] + py[i] * py[i]), 1e-6);
      widest = std::max(widest, turns[i]);
    }
    int j0 = 0, j1 = f.m - 1;
    bool apart = false;  // some column reaches the view in runs apart
    if (!view.all) {
      j0 = f.m, j1 = -1;
      for (size_t i = 0; i < cols; ++i) {
        fan_rows(view, px[i], py[i], turns[i], half, f.m, runs);
        if (runs.empty()) continue;
        j0 = std::min(j0, runs.front().first), j1 = std::max(j1, runs.back().second);
        apart = apart || runs.size() > 1;
      }
      if (j0 > j1) continue;
    }
    const bool small = widest * std::max(half, 1.0) <= 1;
    if (!apart) {
      sum_rows(k0, 0, cols, j0, j1, small);
      continue;
    }
    for (size_t i = 0; i < cols; ++i) {
      fan_rows(view, px[i], py[i], turns[i], half, f.m, runs);
      for (const auto& run : runs) sum_rows(k0, i, 1, run.first, run.second, small);
    }
  }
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
  // Each column is a radius: a grid of one column and m rows along it, on the same spline taps
  // as the rectangles' profiles (bilinear taps would make an edge's place follow the samples'
  // phase on the pixel grid).
  std::vector<double>& sums = scratch<double, 4>();
  std::vector<int>& counts = scratch<int, 5>();
  sums.assign(static_cast<size_t>(f.n), 0.0);
  counts.assign(static_cast<size_t>(f.n), 0);
  const double dr = (f.r1 - f.r0) / f.m, r = f.r0 + 0.5 * dr;
  for (int k = 0; k < f.n; ++k) {
    const double a = f.angle(k), c = std::cos(a), s = std::sin(a);
    LinearGrid g;
    g.x0 = f.cx + r * c, g.y0 = f.cy + r * s;
    g.ux = -s, g.uy = c;
    g.vx = dr * c, g.vy = dr * s;
    g.cols = 1, g.rows = f.m;
    sum_spline_grid_columns(image, g, sums.data() + k, counts.data() + k);
  }
  return column_means(sums, counts, grey);
}

void contrast_profile(const std::vector<double>& grey, int h, std::vector<double>& contrast) {
  const size_t n = grey.size();
  // Prefix sums of the values (a NaN as 0) and of the samples with a value.
  std::vector<double>& sv = scratch<double, 6>();
  std::vector<int>& sc = scratch<int, 7>();
  sv.assign(n + 1, 0.0);
  sc.assign(n + 1, 0);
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

std::vector<Edge> find_edges(const std::vector<double>& grey, const std::vector<double>& c, int h, double threshold,
                             bool blends) {
  std::vector<Edge> edges;
  find_edges(grey, c, h, threshold, blends, edges);
  return edges;
}

void find_edges(const std::vector<double>& grey, const std::vector<double>& c, int h, double threshold, bool blends,
                std::vector<Edge>& edges) {
  edges.clear();
  const size_t n = c.size();
  double peak = 0;
  for (double v : c) {
    if (v == v) peak = std::max(peak, std::abs(v));
  }
  if (peak == 0) return;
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
  refine_edges(grey, c, h, threshold, blends, edges);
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
