// The robust shape fit of the caliper-based finders.

#include "measure/detail/shape_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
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

// A consensus point lies this close to the sample's shape (px).
constexpr double kConsensusTolerance = 1.5;
constexpr double kPi = 3.14159265358979323846;
// The least distance from the shape that makes a point an outlier (px): far below a pixel, so a
// point a blended edge placed a few tenths off stays out of a fit whose points agree to
// hundredths, yet above what the float rounding of the places leaves on noiseless images.
constexpr double kToleranceFloor = 0.02;
// The expected number of chance shapes a shape may stand against, and the points beyond its
// parameters' count it must keep.
constexpr double kChanceShapes = 1e-4;
constexpr int kSpareCount = 1;
// Kept counts the chance is judged at, at most (spread evenly over the kept points beyond).
constexpr size_t kMostCounts = 64;

// How the finders fit each shape.
struct LineShape {
  using Model = fit::Line2;
  using Consensus = LineFitModel;
  static constexpr int kMinPoints = 2;
  static Model of(const LineFitModel& c) {
    return Model{c.get_line_pt().x, c.get_line_pt().y, c.get_line_vector().x, c.get_line_vector().y};
  }
};

struct CircleShape {
  using Model = fit::Circle2;
  using Consensus = CircleFitModel;
  static constexpr int kMinPoints = 3;
  static Model of(const CircleFitModel& c) {
    return Model{c.get_result().center.x, c.get_result().center.y, c.get_result().radius};
  }
};

struct EllipseShape {
  using Model = fit::Ellipse2;
  using Consensus = EllipseFitModel;
  static constexpr int kMinPoints = 5;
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

// The shape through the points with the outliers left out, each fit of the kept points by
// fit(points, weights, model) (weights: place_weights of the kept points); false when the
// points fit none.
template <class Shape, class Fit>
bool robust_fit(const geo::MultiPoint2f& points, const PointEvidence& evidence, double outliers_ratio,
                const Fit& fit, std::vector<bool>& inner, typename Shape::Model& out, double& rms) {
  const size_t n = points.size();
  if (n < static_cast<size_t>(Shape::kMinPoints)) return false;
  std::vector<double> xy(2 * n);
  for (size_t i = 0; i < n; ++i) xy[2 * i] = points[i].x, xy[2 * i + 1] = points[i].y;
  const fit::Points2 all{xy.data(), n};
  const std::vector<double> weights = place_weights(evidence, n);
  const size_t max_out = std::min(n - Shape::kMinPoints, static_cast<size_t>(std::floor(outliers_ratio * n)));
  typename Shape::Model model;
  inner.assign(n, true);
  if (max_out > 0) {
    // The share of good points decides how many minimal samples find one free of outliers
    // with a probability of 1 - 1e-6.
    const double good = std::pow(1 - std::max(outliers_ratio, 0.2), Shape::kMinPoints);
    const int iterations = static_cast<int>(std::clamp(std::ceil(std::log(1e-6) / std::log1p(-good)), 16.0, 2000.0));
    Mat data(static_cast<int>(n), 2, OV_64FC1, xy.data());
    typename Shape::Consensus consensus;
    std::mt19937 seeds(20261217u);
    const auto next_seed = [&] { return std::uint32_t(seeds()); };
    if (!fit::ransac(consensus, data, kConsensusTolerance, iterations, next_seed, 1 - 1e-6)) {
      return false;
    }
    model = Shape::of(consensus);
    // Select against the consensus, then against the fits of what they kept.
    // Once a selection repeats the one before, the fit would repeat too.
    std::vector<double> r(n);
    std::vector<bool> before;
    for (int pass = 0; pass < 3; ++pass) {
      fit::residuals(model, all, r.data());
      if (pass > 0) before = inner;
      select_inliers(r, max_out, inner);
      if (pass > 0 && inner == before) break;
      std::vector<double> kept, kept_weights;
      for (size_t i = 0; i < n; ++i) {
        if (inner[i]) kept.insert(kept.end(), {xy[2 * i], xy[2 * i + 1]}), kept_weights.push_back(weights[i]);
      }
      if (!fit(fit::Points2{kept.data(), kept.size() / 2}, kept_weights.data(), model)) return false;
    }
  } else if (!fit(all, weights.data(), model)) {
    return false;
  }
  std::vector<double> r(n);
  fit::residuals(model, all, r.data());
  double sum = 0;
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    if (inner[i]) sum += r[i] * r[i], ++used;
  }
  out = model;
  rms = std::sqrt(sum / static_cast<double>(used));
  return std::isfinite(rms) && shape_agrees(r, inner, evidence, Shape::kMinPoints);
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

bool shape_agrees(const std::vector<double>& residuals, const std::vector<bool>& inner, const PointEvidence& evidence,
                  int dof) {
  const size_t n = residuals.size();
  if (n != evidence.bands.size() || dof < 1) return false;
  std::vector<double> kept;
  for (size_t i = 0; i < n; ++i) {
    if (inner[i]) {
      if (!std::isfinite(residuals[i])) return false;
      kept.push_back(std::abs(residuals[i]));
    }
  }
  const size_t d = static_cast<size_t>(dof), least = d + kSpareCount;
  if (kept.size() < least) return false;
  std::sort(kept.begin(), kept.end());
  // log C(n, d): the shapes d of the points fix.
  const double shapes = std::lgamma(n + 1.0) - std::lgamma(d + 1.0) - std::lgamma(double(n - d) + 1.0);
  const double limit = std::log(kChanceShapes) - shapes;
  const size_t step = std::max<size_t>(1, (kept.size() - least) / kMostCounts);
  for (size_t j = kept.size(); j >= least; j = j >= least + step ? j - step : least - 1) {
    const double t = kept[j - 1];
    double p = 0;
    for (double band : evidence.bands) p += std::min(1.0, 2 * t / band);
    p /= static_cast<double>(n);
    if (!(p < 1)) continue;
    // P(at least j - d of n - d points within t) = I_p(j - d, n - j + 1).
    if (p <= 0) return true;
    const double tail = boost::math::ibeta(double(j - d), double(n - j + 1), p);
    if (tail <= 0 || std::log(tail) < limit) return true;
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

void undo_rim_sag(const std::vector<meridex::geometry::RotateRect2f>& calipers, fit::Circle2& circle) {
  RectFrame frame;
  if (calipers.empty() || !rect_frame(calipers.front(), frame) || !(circle.r > 0)) return;
  undo_rim_sag(frame.m, circle);
}

void undo_rim_sag(int rows, fit::Circle2& circle, double step_variance) {
  if (!(circle.r > 0)) return;
  // The cubic B-spline's taps and the pixels' area alone.
  constexpr double kSamplingVariance = 1.0 / 3 + 1.0 / 12;
  // The first-order shift holds to a few thousandths of a pixel while the blur stays within a
  // tenth of the radius; beyond, the disc whose blurred rim is steepest where the points lie.
  // Past half the radius the blurred disc's centre no longer reaches its inside level (86%):
  // the edges then fit their steps to a blob, whose blur says nothing of the rim's, and only the
  // sampling's share is undone.
  constexpr double kFirstOrder = 0.1, kBlob = 0.5;
  const double m = rows, rows_share = (m * m - 1) / 12;
  double across = rows_share + kSamplingVariance;
  if (std::isfinite(step_variance) && step_variance > kSamplingVariance &&
      step_variance <= kBlob * kBlob * circle.r * circle.r) {
    across = rows_share + step_variance;
  }
  const double first = circle.r + across / (2 * circle.r);
  if (rows > 1 || across <= kFirstOrder * kFirstOrder * circle.r * circle.r) {
    circle.r = first;
    return;
  }
  const double seen = circle.r, spread = std::sqrt(across);
  const auto miss = [&](double r) { return steepest_miss(r, seen, across); };
  const double lo = std::max(0.25 * seen, seen - 2 * spread), hi = seen + 2 * spread;
  const double at_lo = miss(lo), at_hi = miss(hi);
  if (!(at_lo < 0 && at_hi > 0)) {
    circle.r = first;
    return;
  }
  boost::math::tools::eps_tolerance<double> tol(30);
  std::uintmax_t iterations = 60;
  const auto found = boost::math::tools::toms748_solve(miss, lo, hi, at_lo, at_hi, tol, iterations);
  circle.r = 0.5 * (found.first + found.second);
}

}  // namespace detail
}  // namespace ovix
