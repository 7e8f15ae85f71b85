// The robust shape fit of the caliper-based finders.

#include "measure/detail/shape_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <random>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/tools/roots.hpp>

#include "measure/detail/edges.h"
#include "ovix/core/mat.h"
#include "ovix/fit/ransac.h"
#include "ovix/shape/shape.h"

namespace ovix {
namespace detail {
namespace {

namespace geo = meridex::geometry;

constexpr double kPi = 3.14159265358979323846;
// A consensus point lies this close to the sample's shape (px).
constexpr double kConsensusTolerance = 1.5;
// The least distance from the shape that makes a point an outlier (px): far below a pixel, so a
// point a blended edge placed a few tenths off stays out of a fit whose points agree to
// hundredths, yet above what the float rounding of the places leaves on noiseless images.
constexpr double kToleranceFloor = 0.02;
// The points beyond its parameters' count a shape must keep.
constexpr int kSpareCount = 1;
// The expected number of false alarms a shape borne out by its points' places and gradients may
// stand against: one shape in 500 searches of a region that holds none.
constexpr double kFalseAlarms = 2e-3;
// The direction tolerances tried (rad).
constexpr double kTurnTolerances[] = {3.14159265358979323846 / 16, 3.14159265358979323846 / 8,
                                      3.14159265358979323846 / 4};
// How far along the path a texture's grey-level pattern carries on, in blurs of its edges; an
// edge whose step fit reached kSaturated of the widest blur it tells is softer than it reads,
// and its pattern is taken to be kSoftScale times as wide.
constexpr double kCoherence = 2.0;
constexpr double kSaturated = 0.9, kSoftScale = 4.0;
// The error of a point's gradient direction (rad) per pixel of its place's standard error, and
// how many such errors its gradient may turn from the shape's normal and still agree with it.
constexpr double kTurnPerSpread = 1.0, kTurnSpreads = 3.0;
// The standard errors of its place within which a point lies as far as its own noise tells.
constexpr double kPlaceSpreads = 2.0;
// How far the kept points may scatter about a smooth contour through them: in standard errors
// of their places, or kContourGrid px where their edges' blur is at most a pixel (the pixel grid
// of a binary image and compression blocks move sharp edges by a few tenths), less as a wider
// blur averages the grid out.
constexpr double kContourSpreads = 3.0, kContourGrid = 0.6, kGridBlur = 2.0;
// How far the kept points' root mean square distance from a closed rim may exceed what their
// place errors promise where outliers left after the selection are taken out one by one.
constexpr double kRetryScatter = 3.0;
// Kept counts the chance is judged at, at most (spread evenly over the kept points beyond).
constexpr size_t kMostCounts = 64;

// How the finders fit each shape.
struct LineShape {
  using Model = fit::Line2;
  using Consensus = LineFitModel;
  static constexpr int kMinPoints = 2;
  static constexpr bool kClosed = false;
  static Model of(const LineFitModel& c) {
    return Model{c.get_line_pt().x, c.get_line_pt().y, c.get_line_vector().x, c.get_line_vector().y};
  }
};

struct CircleShape {
  using Model = fit::Circle2;
  using Consensus = CircleFitModel;
  static constexpr int kMinPoints = 3;
  static constexpr bool kClosed = true;
  static Model of(const CircleFitModel& c) {
    return Model{c.get_result().center.x, c.get_result().center.y, c.get_result().radius};
  }
};

struct EllipseShape {
  using Model = fit::Ellipse2;
  using Consensus = EllipseFitModel;
  static constexpr int kMinPoints = 5;
  static constexpr bool kClosed = false;
  static Model of(const EllipseFitModel& c) {
    const geo::Ellipse2f e = c.get_ellipse();
    Model m{e.center.x, e.center.y, e.axis.w, e.axis.h, e.radian.radian};
    if (m.a < m.b) std::swap(m.a, m.b), m.angle += 0.5 * kPi;
    m.angle = std::remainder(m.angle, kPi);
    return m;
  }
};

// Each point's weight in a line fit.  In one image the noise and the blur along a line are
// much the same from caliper to caliper, and a place's variance goes with the inverse square of
// its step's height: a caliper that sees only part of the edge (where it ends, or under a
// blemish) sees a lower step and places it far less precisely.  A point whose step is lower than
// the median height weighs by its height over the median, squared; the others weigh 1 (a higher
// step is seldom a more precise place of the same edge: on a textured ground it is most often
// texture the fit kept).  All 1 without heights.  (The points' own spreads, each from a window's
// residuals, vary too much between equal edges to weigh by.)
std::vector<double> place_weights(const PointEvidence& evidence, size_t n) {
  std::vector<double> w(n, 1.0);
  if (evidence.contrasts.size() != n || n == 0) return w;
  std::vector<double> heights;
  for (double c : evidence.contrasts) heights.push_back(std::isfinite(c) ? std::abs(c) : 0.0);
  std::vector<double> sorted(heights);
  std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
  const double median = sorted[n / 2];
  if (!(median > 0)) return w;
  for (size_t i = 0; i < n; ++i) {
    const double h = std::min(heights[i], median) / median;
    w[i] = h * h;
  }
  return w;
}

// The median (the upper one of an even count) of the finite spreads of the points marked in
// `marked`, NaN for none.
double median_spread(const std::vector<double>& spreads, const std::vector<bool>& marked) {
  std::vector<double> v;
  for (size_t i = 0; i < spreads.size() && i < marked.size(); ++i) {
    if (marked[i] && std::isfinite(spreads[i])) v.push_back(spreads[i]);
  }
  if (v.empty()) return NAN;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The seeds of every consensus run, the outputs of one fixed generator (so a fit repeats): the
// first ones, all most runs take, are drawn once; a run that takes more goes on with the
// generator from there.
class ConsensusSeeds {
 public:
  std::uint32_t operator()() {
    static const std::vector<std::uint32_t> first = [] {
      std::mt19937 g(kSeed);
      std::vector<std::uint32_t> v(2048);
      for (std::uint32_t& s : v) s = std::uint32_t(g());
      return v;
    }();
    if (drawn_ < first.size()) return first[drawn_++];
    if (drawn_++ == first.size()) rest_.emplace(kSeed), rest_->discard(first.size());
    return std::uint32_t((*rest_)());
  }

 private:
  static constexpr std::uint32_t kSeed = 20261217u;
  size_t drawn_ = 0;
  std::optional<std::mt19937> rest_;
};

// The shape through the points with the outliers left out, each fit of the kept points by
// fit(points, weights, model) (weights: place_weights of the kept points); false when the
// points fit none.
template <class Shape, class Fit>
bool robust_fit(const geo::MultiPoint2f& points, const PointEvidence& evidence, double outliers_ratio,
                const Fit& fit, std::vector<bool>& inner, typename Shape::Model& out, double& rms, bool judged = true) {
  const size_t n = points.size();
  if (n < static_cast<size_t>(Shape::kMinPoints)) return false;
  std::vector<double> xy(2 * n);
  for (size_t i = 0; i < n; ++i) xy[2 * i] = points[i].x, xy[2 * i + 1] = points[i].y;
  const fit::Points2 all{xy.data(), n};
  const std::vector<double> weights = place_weights(evidence, n);
  const size_t max_out = std::min(n - Shape::kMinPoints, static_cast<size_t>(std::floor(outliers_ratio * n)));
  typename Shape::Model model;
  inner.assign(n, true);
  // The fit of the inner points into model.
  const auto fit_inner = [&] {
    std::vector<double> kept, kept_weights;
    kept.reserve(2 * n), kept_weights.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      if (inner[i]) kept.push_back(xy[2 * i]), kept.push_back(xy[2 * i + 1]), kept_weights.push_back(weights[i]);
    }
    return fit(fit::Points2{kept.data(), kept.size() / 2}, kept_weights.data(), model);
  };
  // The consensus shape of the points within `tolerance` into model; false where none is found.
  const auto consensus_at = [&](double tolerance) {
    // The share of good points decides how many minimal samples find one free of outliers
    // with a probability of 1 - 1e-6.
    const double good = std::pow(1 - std::max(outliers_ratio, 0.2), Shape::kMinPoints);
    const int iterations = static_cast<int>(std::clamp(std::ceil(std::log(1e-6) / std::log1p(-good)), 16.0, 2000.0));
    Mat data(static_cast<int>(n), 2, OV_64FC1, xy.data());
    typename Shape::Consensus consensus;
    ConsensusSeeds seeds;
    const auto next_seed = [&] { return seeds(); };
    if (!fit::ransac(consensus, data, tolerance, iterations, next_seed, 1 - 1e-6)) return false;
    model = Shape::of(consensus);
    return true;
  };
  if (max_out > 0) {
    if (!consensus_at(kConsensusTolerance)) return false;
    // Select against the consensus, then against the fits of what they kept.
    // Once a selection repeats the one before, the fit would repeat too.
    std::vector<double> r(n);
    std::vector<bool> before;
    for (int pass = 0; pass < 3; ++pass) {
      fit::residuals(model, all, r.data());
      if (pass > 0) before = inner;
      select_inliers(r, max_out, inner);
      if (pass > 0 && inner == before) break;
      if (!fit_inner()) return false;
    }
  } else if (!fit(all, weights.data(), model)) {
    return false;
  }
  std::vector<double> r(n);
  const auto settle = [&] {
    fit::residuals(model, all, r.data());
    double sum = 0;
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
      if (inner[i]) sum += r[i] * r[i], ++used;
    }
    out = model;
    rms = std::sqrt(sum / static_cast<double>(used));
    return std::isfinite(rms) &&
           (!judged || shape_agrees(r, shape_normals(model, points), inner, evidence, Shape::kMinPoints));
  };
  if (settle()) return true;
  if (!judged || !Shape::kClosed) return false;
  // A closed rim's points all lie on one contour: where the kept ones do not bear it out, the
  // outliers the selection left in (a few points a little beyond its tolerance, as where the
  // calipers fall decides) may be what breaks it.  The farthest kept point leaves, one at a time,
  // while the outlier budget lasts, and the fit of the rest is judged afresh.
  size_t out_count = static_cast<size_t>(std::count(inner.begin(), inner.end(), false));
  const typename Shape::Model first = model;
  const double first_rms = rms;
  const std::vector<bool> first_inner = inner;
  while (out_count < max_out) {
    size_t worst = n;
    for (size_t i = 0; i < n; ++i) {
      if (inner[i] && std::isfinite(r[i]) && (worst == n || std::abs(r[i]) > std::abs(r[worst]))) worst = i;
    }
    if (worst == n) break;
    inner[worst] = false, ++out_count;
    if (!fit_inner()) break;
    const bool agrees = settle();
    // Only a rim whose remaining points lie as closely as their own noise lets them stands: a
    // texture's edges, thinned this way, would otherwise end as some circle's.
    double promised = 0;
    size_t placed = 0;
    for (size_t i = 0; i < n; ++i) {
      if (inner[i] && i < evidence.spreads.size() && std::isfinite(evidence.spreads[i])) {
        promised += evidence.spreads[i] * evidence.spreads[i], ++placed;
      }
    }
    const double bound = placed > 0 ? kRetryScatter * std::sqrt(promised / double(placed)) : 0.0;
    if (agrees && rms <= bound) return true;
  }
  // A small rim's consensus within kConsensusTolerance may take in every point, a few edges of
  // the ground beside it among them, and the selection then keeps them all, so that the points
  // it drops one by one are the rim's own.  A consensus within a tighter tolerance, about what
  // the points' own place errors allow, tells them apart; its fit is judged as any other.
  const double own = median_spread(evidence.spreads, std::vector<bool>(evidence.spreads.size(), true));
  if (max_out > 0 && std::isfinite(own)) {
    const double tight = std::max(kToleranceFloor, kRetryScatter * kPlaceSpreads * own);
    if (tight < kConsensusTolerance && consensus_at(tight)) {
      fit::residuals(model, all, r.data());
      select_inliers(r, max_out, inner);
      if (fit_inner() && settle()) return true;
    }
  }
  out = first, rms = first_rms, inner = first_inner;
  return false;
}

// How far from the place rho (px from the centre) the steepest slope of a disc's rim lies once
// blurred with variance v, the disc's radius r less: a Gaussian blur of the disc has its radial
// slope in exp(-(rho^2 + r^2) / (2 v)) I1(rho r / v), steepest where
// r (I0(x) / I1(x) - 1 / x) = rho with x = rho r / v.
double steepest_miss(double r, double rho, double v) {
  const double x = rho * r / v;
  return r * (boost::math::cyl_bessel_i(0, x) / boost::math::cyl_bessel_i(1, x) - 1 / x) - rho;
}

}  // namespace

double inlier_tolerance(const std::vector<double>& residuals, const std::vector<bool>& inner) {
  std::vector<double> kept;
  for (size_t i = 0; i < residuals.size(); ++i) {
    if (i >= inner.size() || inner[i]) kept.push_back(std::isfinite(residuals[i]) ? std::abs(residuals[i]) : HUGE_VAL);
  }
  if (kept.empty()) return kToleranceFloor;
  std::nth_element(kept.begin(), kept.begin() + kept.size() / 2, kept.end());
  return std::max(kToleranceFloor, 3 * 1.4826 * kept[kept.size() / 2]);
}

void select_inliers(const std::vector<double>& residuals, size_t max_out, std::vector<bool>& inner) {
  const size_t n = residuals.size();
  std::vector<double> r(residuals);
  for (double& v : r) v = std::isfinite(v) ? std::abs(v) : HUGE_VAL;
  inner.assign(n, true);
  if (n == 0) return;
  const double tolerance = inlier_tolerance(r, inner);
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return r[a] > r[b]; });
  for (size_t k = 0; k < std::min(max_out, n) && r[order[k]] > tolerance; ++k) inner[order[k]] = false;
}

namespace {

// The angle between two directions taken modulo pi, in [0, pi / 2]; pi / 2 where either is NaN.
double line_angle(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return kPi / 2;
  double d = std::fmod(std::abs(a - b), kPi);
  return d > kPi / 2 ? kPi - d : d;
}

}  // namespace

std::vector<double> shape_normals(const fit::Line2& line, const geo::MultiPoint2f& points) {
  return std::vector<double>(points.size(), std::atan2(line.dx, -line.dy));
}

std::vector<double> shape_normals(const fit::Circle2& circle, const geo::MultiPoint2f& points) {
  std::vector<double> normals(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const double dx = points[i].x - circle.cx, dy = points[i].y - circle.cy;
    normals[i] = dx == 0 && dy == 0 ? NAN : std::atan2(dy, dx);
  }
  return normals;
}

std::vector<double> shape_normals(const fit::Ellipse2& ellipse, const geo::MultiPoint2f& points) {
  std::vector<double> normals(points.size());
  const double c = std::cos(ellipse.angle), s = std::sin(ellipse.angle);
  for (size_t i = 0; i < points.size(); ++i) {
    // The gradient of (u / a)^2 + (v / b)^2 in the ellipse's frame, turned back.
    const double dx = points[i].x - ellipse.cx, dy = points[i].y - ellipse.cy;
    const double u = (c * dx + s * dy) / (ellipse.a * ellipse.a), v = (-s * dx + c * dy) / (ellipse.b * ellipse.b);
    normals[i] = u == 0 && v == 0 ? NAN : std::atan2(s * u + c * v, c * u - s * v);
  }
  return normals;
}

bool shape_agrees(const std::vector<double>& residuals, const std::vector<double>& normals,
                  const std::vector<bool>& inner, const PointEvidence& evidence, int dof) {
  const size_t n = residuals.size();
  if (n != evidence.bands.size() || n != inner.size() || dof < 1) return false;
  if (evidence.directions.size() != n || normals.size() != n || evidence.blurs.size() != n ||
      evidence.along.size() != n || evidence.spreads.size() != n) {
    return false;
  }
  // What the points' noise tells: the least turn of a gradient and the least distance from the
  // shape a point can be told from.  The noise is the image's, much the same along one rim, and
  // each point's spread comes from the few samples of its own window, which vary widely between
  // equal edges (a compressed image's blocks make some windows far rougher than the rest): on a
  // rim each point with a spread is judged at the median spread of the kept points.  A line's
  // points keep their own: a straight run may cross grounds of unlike roughness, and a texture's
  // straight runs (brick joints) hold rough stretches beside smooth ones.
  std::vector<double> noise(n), place(n);
  const bool rim = dof > LineShape::kMinPoints;
  const double pooled = rim ? median_spread(evidence.spreads, inner) : NAN;
  for (size_t i = 0; i < n; ++i) {
    const double s = rim && std::isfinite(pooled) && std::isfinite(evidence.spreads[i]) ? pooled : evidence.spreads[i];
    noise[i] = std::isfinite(s) ? std::min(kPi / 2, kTurnSpreads * kTurnPerSpread * s) : kPi / 2;
    place[i] = std::isfinite(s) ? kPlaceSpreads * s : 0.0;
  }
  // Where the search took either polarity, the gradients must point to the side of the shape
  // most kept points' gradients point to, and chance edges do so as often as the calipers' other
  // edges share the kept points' polarity (half where they found none: noise rises and falls
  // alike).
  const bool oriented = evidence.either_polarity && evidence.signs.size() == n;
  double side = 0, same_side = 0.5;
  if (oriented) {
    int vote = 0;
    size_t rises = 0;
    for (size_t i = 0; i < n; ++i) {
      if (inner[i] && std::isfinite(evidence.directions[i]) && std::isfinite(normals[i])) {
        side += std::cos(evidence.directions[i] - normals[i]);
      }
      if (inner[i]) vote += evidence.signs[i];
      rises += evidence.signs[i] > 0;
    }
    const double other_rises = double(evidence.rises) - double(rises);
    const double other_falls = double(evidence.falls) - double(n - rises);
    if (other_rises >= 0 && other_falls >= 0) {
      same_side = ((vote >= 0 ? other_rises : other_falls) + 1) / (other_rises + other_falls + 2);
    }
  }
  const double facing = side < 0 ? kPi : 0.0;
  const auto turn_of = [&](size_t i) {
    if (!oriented) return line_angle(evidence.directions[i], normals[i]);
    if (!std::isfinite(evidence.directions[i]) || !std::isfinite(normals[i])) return kPi / 2;
    return std::abs(std::remainder(evidence.directions[i] - normals[i] - facing, 2 * kPi));
  };
  // The chance that a background gradient lies within a of the normal (on the shape's side).
  const auto turn_chance = [&](double a) { return (oriented ? same_side : 1.0) * std::sin(std::min(a, kPi / 2)); };

  struct Kept {
    double distance, signed_distance, turn, along, blur, noise, spread;
  };
  std::vector<Kept> kept;
  for (size_t i = 0; i < n; ++i) {
    if (!inner[i]) continue;
    if (!std::isfinite(residuals[i])) return false;
    kept.push_back({std::abs(residuals[i]), residuals[i], turn_of(i), evidence.along[i], evidence.blurs[i], noise[i],
                    evidence.spreads[i]});
  }
  const size_t d = static_cast<size_t>(dof), least = d + kSpareCount;
  if (kept.size() < least) return false;
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.along < b.along; });
  std::vector<double> blurs, spreads;
  for (const Kept& k : kept) {
    if (std::isfinite(k.blur)) blurs.push_back(k.blur);
    if (std::isfinite(k.spread)) spreads.push_back(k.spread);
  }
  const auto median = [](std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double blur = median(blurs), own = median(spreads);
  // One contour: each kept point against the chord of its neighbours along the path (which a
  // bowed or out-of-round part's slow departure from the ideal shape leaves), in robust sigmas.
  std::vector<double> bends;
  for (size_t i = 1; i + 1 < kept.size(); ++i) {
    const double a = kept[i].along - kept[i - 1].along, b = kept[i + 1].along - kept[i].along;
    if (!(a > 0 && b > 0)) continue;
    const double chord = (b * kept[i - 1].signed_distance + a * kept[i + 1].signed_distance) / (a + b);
    // Points of one noise sigma leave bends of sigma sqrt(1 + (a^2 + b^2) / (a + b)^2).
    bends.push_back(std::abs(kept[i].signed_distance - chord) / std::sqrt(1 + (a * a + b * b) / ((a + b) * (a + b))));
  }
  const double grid = kContourGrid * std::min(1.0, kGridBlur / std::max(blur, 1e-9));
  if (evidence.one_contour && !bends.empty() &&
      1.4826 * median(bends) > std::max({kContourSpreads * own, grid, kToleranceFloor})) {
    return false;
  }
  // The scale of the pattern the kept edges belong to, and the share of an independent point
  // each kept point counts for where the pattern holds within t of a shape over `reach`.
  const double scale = blur >= kSaturated * kWidestEdgeBlur ? kSoftScale * blur : blur;
  const auto share_at = [&](double reach) {
    double independent = 1;
    for (size_t i = 1; i < kept.size(); ++i) {
      const double gap = std::abs(kept[i].along - kept[i - 1].along);
      independent += reach > 0 ? std::min(1.0, gap / reach) : 1.0;
    }
    return independent / static_cast<double>(kept.size());
  };
  // The calipers that searched: a background edge agrees in one of them with the share of them
  // that found an edge.
  const double searched = double(std::max(evidence.calipers, n));
  const double found = double(n) / searched;
  // The shapes tried: C(n, d) shapes, the kept counts, the tolerances (a circle's with and
  // without the points' noise floors, see below) and the side.
  const double shapes = std::lgamma(n + 1.0) - std::lgamma(d + 1.0) - std::lgamma(double(n - d) + 1.0);
  const size_t step = std::max<size_t>(1, (kept.size() - least) / kMostCounts);
  const double counts = std::ceil(double(kept.size() - least + 1) / double(step));
  constexpr size_t kTolerances = sizeof(kTurnTolerances) / sizeof(kTurnTolerances[0]);
  const bool bare = dof == CircleShape::kMinPoints;
  const double limit =
      std::log(kFalseAlarms) - shapes - std::log((bare ? 2.0 : 1.0) * double(kTolerances) * counts * (oriented ? 2 : 1));
  std::vector<double> close;
  // A circle's tolerances are tried with the points' noise floors and without them: the few,
  // blurred edges of a small disc agree closer than their noise promises, and are judged at the
  // tolerance they meet.  A line's and an ellipse's keep the floors: judged without them, the
  // straight runs and the blobs of textures (brick, a mottled backdrop) answer as shapes.
  for (int floored = bare ? 0 : 1; floored < 2; ++floored) for (const double tau : kTurnTolerances) {
    const auto turn_floor = [&](double own_noise) { return floored ? std::max(tau, own_noise) : tau; };
    double p_turn = 0;
    for (size_t i = 0; i < n; ++i) p_turn += turn_chance(turn_floor(noise[i]));
    p_turn /= static_cast<double>(n);
    close.clear();
    for (const Kept& k : kept) {
      if (k.turn <= turn_floor(k.noise)) close.push_back(k.distance);
    }
    if (close.size() < least) continue;
    std::sort(close.begin(), close.end());
    for (size_t j = close.size(); j >= least; j = j >= least + step ? j - step : least - 1) {
      const double t = close[j - 1];
      double p = 0;
      for (size_t i = 0; i < n; ++i) {
        p += std::min(1.0, 2 * (floored ? std::max(t, place[i]) : t) / evidence.bands[i]) * turn_chance(turn_floor(noise[i]));
      }
      p *= found / static_cast<double>(n);
      if (!(p < 1)) continue;
      if (p <= 0) return true;
      // A pattern that bends with a radius of its scale departs t from a shape after 2 sqrt(2 R t).
      const double share = share_at(std::max(kCoherence * scale, 2 * std::sqrt(2 * scale * t)));
      const double trials = double(d) + (searched - double(d)) * share;
      const double agree = double(d) + double(j - d) * share;
      // The d points that fix the shape agree in direction alone; the others in both:
      // P(at least a - d of m - d) = I_p(a - d, m - a + 1) over the independent shares.
      const double fixed = double(d) * share * std::log(p_turn);
      const double tail = boost::math::ibeta(agree - double(d), std::max(1.0, trials - agree + 1), p);
      if (tail <= 0 || fixed + std::log(tail) <= limit) return true;
    }
  }
  return false;
}

bool robust_line_fit(const geo::MultiPoint2f& points, const PointEvidence& evidence, double outliers_ratio,
                     std::vector<bool>& inner, fit::Line2& line, double& rms) {
  const auto fit = [](fit::Points2 pts, const double* w, fit::Line2& m) { return fit::fit_line_weighted(pts, w, m); };
  return robust_fit<LineShape>(points, evidence, outliers_ratio, fit, inner, line, rms);
}

bool robust_circle_fit(const geo::MultiPoint2f& points, const PointEvidence& evidence, double outliers_ratio,
                       std::vector<bool>& inner, fit::Circle2& circle, double& rms) {
  const auto fit = [](fit::Points2 pts, const double*, fit::Circle2& m) { return fit::fit_circle(pts, m); };
  return robust_fit<CircleShape>(points, evidence, outliers_ratio, fit, inner, circle, rms);
}

bool robust_ellipse_fit(const geo::MultiPoint2f& points, const PointEvidence& evidence, double outliers_ratio,
                        const std::function<bool(fit::Points2, fit::Ellipse2&)>& fit, std::vector<bool>& inner,
                        fit::Ellipse2& ellipse, double& rms) {
  const auto unweighted = [&](fit::Points2 pts, const double*, fit::Ellipse2& m) { return fit(pts, m); };
  return robust_fit<EllipseShape>(points, evidence, outliers_ratio, unweighted, inner, ellipse, rms);
}

bool robust_line_shape(const geo::MultiPoint2f& points, double outliers_ratio, std::vector<bool>& inner,
                       fit::Line2& line, double& rms) {
  const auto fit = [](fit::Points2 pts, const double*, fit::Line2& m) { return fit::fit_line(pts, m); };
  return robust_fit<LineShape>(points, PointEvidence(), outliers_ratio, fit, inner, line, rms, false);
}

bool robust_circle_shape(const geo::MultiPoint2f& points, double outliers_ratio, std::vector<bool>& inner,
                         fit::Circle2& circle, double& rms) {
  const auto fit = [](fit::Points2 pts, const double*, fit::Circle2& m) { return fit::fit_circle(pts, m); };
  return robust_fit<CircleShape>(points, PointEvidence(), outliers_ratio, fit, inner, circle, rms, false);
}

void undo_rim_sag(const std::vector<meridex::geometry::RotateRect2f>& calipers, fit::Circle2& circle) {
  RectFrame frame;
  if (calipers.empty() || !rect_frame(calipers.front(), frame) || !(circle.r > 0)) return;
  undo_rim_sag(frame.m, circle);
}

namespace {

// The cubic B-spline's taps and the pixels' area alone.
constexpr double kSamplingVariance = 1.0 / 3 + 1.0 / 12;
// Past half the radius the blurred disc's centre no longer reaches its inside level (86%): the
// edges then fit their steps to a blob, whose blur says nothing of the rim's, and only the
// sampling's share is undone.
constexpr double kBlob = 0.5;
// The share of an ellipse's sharpest bend radius within which the spread across its rim leaves
// the ends of its major axis the sag of their osculating circles.
constexpr double kSharpestSpread = 0.75;

// The variance across the rim that the profile and the image's blur take in (see undo_rim_sag)
// beside the rows' share: the step's own variance where larger than the sampling's and its blur
// stays within kBlob of `radius`, the sampling's otherwise.
double blur_variance(double step_variance, double radius) {
  if (std::isfinite(step_variance) && step_variance > kSamplingVariance &&
      step_variance <= kBlob * kBlob * radius * radius) {
    return step_variance;
  }
  return kSamplingVariance;
}

// The radius of the disc whose rim, blurred with variance v, is steepest at `seen`: to first
// order seen + v / (2 seen), which holds to a few thousandths of a pixel while the blur stays
// within a tenth of the radius; beyond, solved (the first order where no disc brackets it).
double blurred_rim_radius(double seen, double v) {
  constexpr double kFirstOrder = 0.1;
  const double first = seen + v / (2 * seen);
  if (v <= kFirstOrder * kFirstOrder * seen * seen) return first;
  const double spread = std::sqrt(v);
  const auto miss = [&](double r) { return steepest_miss(r, seen, v); };
  const double lo = std::max(0.25 * seen, seen - 2 * spread), hi = seen + 2 * spread;
  const double at_lo = miss(lo), at_hi = miss(hi);
  if (!(at_lo < 0 && at_hi > 0)) return first;
  boost::math::tools::eps_tolerance<double> tol(30);
  std::uintmax_t iterations = 60;
  const auto found = boost::math::tools::toms748_solve(miss, lo, hi, at_lo, at_hi, tol, iterations);
  return 0.5 * (found.first + found.second);
}

double rows_share(int rows) {
  const double m = rows;
  return (m * m - 1) / 12;
}

}  // namespace

void undo_rim_sag(int rows, fit::Circle2& circle, double step_variance) {
  if (!(circle.r > 0)) return;
  const double across = rows_share(rows) + blur_variance(step_variance, circle.r);
  circle.r = rows > 1 ? circle.r + across / (2 * circle.r) : blurred_rim_radius(circle.r, across);
}

void undo_rim_sag(int rows, const geo::MultiPoint2f& points, const std::vector<bool>& inner,
                  const std::function<bool(fit::Points2, fit::Ellipse2&)>& fit, fit::Ellipse2& ellipse,
                  double step_variance) {
  if (!(ellipse.b > 0 && ellipse.a >= ellipse.b) || inner.size() != points.size()) return;
  const double a = ellipse.a, b = ellipse.b, c = std::cos(ellipse.angle), s = std::sin(ellipse.angle);
  const double rows_variance = rows_share(rows), blur = blur_variance(step_variance, b);
  // Where the profiles' spread across the rim nears its sharpest bend's radius (b^2 / a, at the
  // ends of the major axis), they take in the whole end, whose edges lie well outside the sag a
  // bend of that radius gives (an 8 x 3 px ellipse's tips, seen over 3 rows, sag a tenth of
  // the half pixel the bend tells).
  const double sharpest = kSharpestSpread * b * b / a;
  if (!(rows_variance + blur <= sharpest * sharpest)) return;
  std::vector<double> xy;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!inner[i]) continue;
    // The point's parametric angle t on the ellipse, its outward normal (b cos t, a sin t) and
    // its radius of curvature (a^2 sin^2 t + b^2 cos^2 t)^(3/2) / (a b), in the ellipse's frame.
    // The rim there bends as its osculating circle: the rows' average moves it in to first
    // order, the blur as it moves a disc's of that radius.
    const double dx = points[i].x - ellipse.cx, dy = points[i].y - ellipse.cy;
    const double u = c * dx + s * dy, v = -s * dx + c * dy;
    const double t = std::atan2(v / b, u / a), ct = std::cos(t), st = std::sin(t);
    const double nu = b * ct, nv = a * st, norm = std::hypot(nu, nv);
    const double rho = std::pow(a * a * st * st + b * b * ct * ct, 1.5) / (a * b);
    if (!(norm > 0) || !(rho > 0)) return;
    const double out = blurred_rim_radius(rho, blur) - rho + rows_variance / (2 * rho);
    if (!std::isfinite(out)) return;
    xy.insert(xy.end(), {points[i].x + out * (c * nu - s * nv) / norm, points[i].y + out * (s * nu + c * nv) / norm});
  }
  fit::Ellipse2 moved;
  if (xy.size() / 2 < static_cast<size_t>(EllipseShape::kMinPoints) ||
      !fit(fit::Points2{xy.data(), xy.size() / 2}, moved)) {
    return;
  }
  if (std::isfinite(moved.cx) && std::isfinite(moved.cy) && std::isfinite(moved.a) && std::isfinite(moved.angle) &&
      moved.a >= moved.b && moved.b > 0) {
    ellipse = moved;
  }
}

}  // namespace detail
}  // namespace ovix
