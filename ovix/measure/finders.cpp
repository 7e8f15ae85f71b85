// The shape finders: calipers laid like a profile caliper set across the search path, one edge
// per caliper from the measurement core, a consensus shape that tells the outliers apart and a
// least-squares fit of the robust-fit module to the rest.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "measure/detail/edges.h"
#include "ovix/fit/ransac.h"
#include "ovix/fit/robust_fit.h"
#include "ovix/measure/measure.h"
#include "ovix/shape/shape.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

constexpr int kMaxSide = 1 << 20;
constexpr int kAutoCaliperWidth = 5;
constexpr int kAutoCaliperCount = 64;
// A consensus point lies this close to the sample's shape (px).
constexpr double kConsensusTolerance = 1.5;

// The settings and the last search of a finder.
struct FinderCore {
  EdgePolarityType polarity = EdgePolarityType::kBoth;
  double threshold = 10.0;
  EdgeOrderType order = EdgeOrderType::kBestScore;
  int edge_width = 2;
  bool caliper_auto = true;
  int caliper_width = 10;
  int caliper_space = 10;
  double outliers_ratio = 0.3;

  geo::MultiPoint2f points;
  std::vector<bool> inner;

  // The calipers of a set whose path is `length` px long.
  std::vector<geo::RotateRect2f> lay(ProfileCaliperSet& set, double length) const {
    if (caliper_auto) {
      set.set_caliper_width(kAutoCaliperWidth);
      const double pitch = std::isfinite(length) ? length / kAutoCaliperCount : 0.0;
      set.set_caliper_space(static_cast<int>(std::clamp(std::floor(pitch) - kAutoCaliperWidth, 0.0, double(kMaxSide))));
    } else {
      set.set_caliper_width(caliper_width);
      set.set_caliper_space(caliper_space);
    }
    return set.get_caliper_rects();
  }

  // One edge per caliper into `points` (calipers without one add none); `inner` all false.
  void find_edges(const Mat& image, const std::vector<geo::RotateRect2f>& rects, const geo::MultiPolygon2f& mask) {
    std::vector<double> grey, contrast;
    for (const geo::RotateRect2f& rect : rects) {
      detail::RectFrame frame;
      if (!detail::rect_frame(rect, frame) || detail::project_rect(image, frame, grey) < 3) continue;
      detail::contrast_profile(grey, edge_width, contrast);
      bool found = false;
      double best_contrast = 0;
      geo::Point2f best_point;
      for (const detail::Edge& e : detail::find_edges(grey, contrast, edge_width, threshold)) {
        if (!detail::polarity_matches(static_cast<int>(polarity), e.contrast)) continue;
        const geo::Point2f p = frame.point(e.pos);
        if (detail::masked(mask, p)) continue;
        // Edges come in order along the profile.
        if (!found || order == EdgeOrderType::kLastEdge ||
            (order == EdgeOrderType::kBestScore && std::abs(e.contrast) > best_contrast)) {
          found = true;
          best_contrast = std::abs(e.contrast);
          best_point = p;
        }
        if (order == EdgeOrderType::kFirstEdge) break;
      }
      if (found) points.push_back(best_point);
    }
    inner.assign(points.size(), false);
  }

  bool set_ratio(double ratio) {
    if (!(ratio >= 0 && ratio < 1)) return false;
    outliers_ratio = ratio;
    return true;
  }
};

// How the finders fit each shape.
struct LineShape {
  using Model = fit::Line2;
  using Consensus = LineFitModel;
  static constexpr int kMinPoints = 2;
  static bool fit(fit::Points2 pts, Model& m) { return fit::fit_line(pts, m); }
  static Model of(const LineFitModel& c) {
    return Model{c.get_line_pt().x, c.get_line_pt().y, c.get_line_vector().x, c.get_line_vector().y};
  }
};

struct CircleShape {
  using Model = fit::Circle2;
  using Consensus = CircleFitModel;
  static constexpr int kMinPoints = 3;
  static bool fit(fit::Points2 pts, Model& m) { return fit::fit_circle(pts, m); }
  static Model of(const CircleFitModel& c) {
    return Model{c.get_result().center.x, c.get_result().center.y, c.get_result().radius};
  }
};

// Marks in `inner` the points the fit keeps: all but the farthest beyond the tolerance from m,
// at most `max_out` of them.
template <class Model>
void select_inliers(const Model& m, fit::Points2 pts, size_t max_out, std::vector<bool>& inner) {
  std::vector<double> r(pts.size);
  fit::residuals(m, pts, r.data());
  for (double& v : r) v = std::isfinite(v) ? std::abs(v) : HUGE_VAL;
  std::vector<double> sorted(r);
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double tolerance = std::max(1.0, 3 * 1.4826 * sorted[sorted.size() / 2]);
  std::vector<size_t> order(pts.size);
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return r[a] > r[b]; });
  inner.assign(pts.size, true);
  for (size_t k = 0; k < max_out && r[order[k]] > tolerance; ++k) inner[order[k]] = false;
}

// The shape through the points with the outliers left out; false when the points fit none.
template <class Shape>
bool robust_fit(const geo::MultiPoint2f& points, double outliers_ratio, std::vector<bool>& inner,
                typename Shape::Model& out, double& rms) {
  const size_t n = points.size();
  if (n < static_cast<size_t>(Shape::kMinPoints)) return false;
  std::vector<double> xy(2 * n);
  for (size_t i = 0; i < n; ++i) xy[2 * i] = points[i].x, xy[2 * i + 1] = points[i].y;
  const fit::Points2 all{xy.data(), n};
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
    if (!fit::ransac(consensus, data, kConsensusTolerance, iterations, [&] { return std::uint32_t(seeds()); })) {
      return false;
    }
    model = Shape::of(consensus);
    // Select against the consensus, then once more against the fit of what it kept.
    for (int pass = 0; pass < 2; ++pass) {
      select_inliers(model, all, max_out, inner);
      std::vector<double> kept;
      for (size_t i = 0; i < n; ++i) {
        if (inner[i]) kept.insert(kept.end(), {xy[2 * i], xy[2 * i + 1]});
      }
      if (!Shape::fit(fit::Points2{kept.data(), kept.size() / 2}, model)) return false;
    }
  } else if (!Shape::fit(all, model)) {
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
  return std::isfinite(rms);
}

// The line's stretch inside the rectangle |x| <= hw, |y| <= hh of the point p and direction d
// (Liang-Barsky); false when it misses.
bool clip_to_box(double px, double py, double dx, double dy, double hw, double hh, double& t0, double& t1) {
  t0 = -HUGE_VAL, t1 = HUGE_VAL;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {px + hw, hw - px, py + hh, hh - py};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  return t0 <= t1;
}

bool valid_rect(const geo::RotateRect2f& r) {
  return std::isfinite(r.center.x) && std::isfinite(r.center.y) && std::isfinite(r.radian.radian) &&
         r.size.w >= 1 && r.size.h >= 1 && r.size.w <= kMaxSide && r.size.h <= kMaxSide;
}

}  // namespace

// ---- The shared settings ----

#define OVIX_FINDER_SETTINGS(Tool)                                                                              \
  bool Tool::set_edge_polarity(EdgePolarityType polarity) {                                                     \
    if (!detail::names_enumerator(polarity, 2)) return false;                                                   \
    impl->core.polarity = polarity;                                                                             \
    return true;                                                                                                \
  }                                                                                                             \
  EdgePolarityType Tool::get_edge_polarity() const { return impl->core.polarity; }                             \
  bool Tool::set_edge_threshold(double thresh) {                                                                \
    if (!(thresh > 0 && thresh <= 255)) return false;                                                           \
    impl->core.threshold = thresh;                                                                              \
    return true;                                                                                                \
  }                                                                                                             \
  double Tool::get_edge_threshold() const { return impl->core.threshold; }                                      \
  void Tool::set_edge_order(EdgeOrderType type) {                                                               \
    if (detail::names_enumerator(type, 2)) impl->core.order = type;                                             \
  }                                                                                                             \
  EdgeOrderType Tool::get_edge_order() const { return impl->core.order; }                                       \
  bool Tool::set_edge_width(int edge_width) {                                                                   \
    if (!detail::valid_filter_half_size(edge_width)) return false;                                              \
    impl->core.edge_width = edge_width;                                                                         \
    return true;                                                                                                \
  }                                                                                                             \
  int Tool::get_edge_width() const { return impl->core.edge_width; }                                            \
  bool Tool::set_caliper_auto(bool enable) {                                                                    \
    impl->core.caliper_auto = enable;                                                                           \
    return true;                                                                                                \
  }                                                                                                             \
  bool Tool::is_caliper_auto() const { return impl->core.caliper_auto; }                                        \
  bool Tool::set_caliper_width(int width) {                                                                     \
    if (width < 1 || width > kMaxSide) return false;                                                            \
    impl->core.caliper_width = width;                                                                           \
    return true;                                                                                                \
  }                                                                                                             \
  int Tool::get_caliper_width() const { return impl->core.caliper_width; }                                      \
  bool Tool::set_caliper_space(int space) {                                                                     \
    if (space < 0 || space > kMaxSide) return false;                                                            \
    impl->core.caliper_space = space;                                                                           \
    return true;                                                                                                \
  }                                                                                                             \
  int Tool::get_caliper_space() const { return impl->core.caliper_space; }                                      \
  bool Tool::set_outliers_ratio(double ratio) { return impl->core.set_ratio(ratio); }                          \
  double Tool::get_outliers_ratio() const { return impl->core.outliers_ratio; }                                 \
  void Tool::set_mask_region(const geo::MultiPolygon2f& mask) {                                                 \
    if (&mask != &mask_region) mask_region = mask;                                                              \
  }                                                                                                             \
  const geo::MultiPolygon2f& Tool::get_mask_region() const { return mask_region; }                              \
  bool Tool::get_edge_points(geo::MultiPoint2f& edge_points, std::vector<bool>* inner_mask) const {            \
    edge_points = impl->core.points;                                                                            \
    if (inner_mask != nullptr) *inner_mask = impl->core.inner;                                                  \
    return !impl->core.points.empty();                                                                          \
  }

// ---- Line finder ----

class FindLine::Impl {
 public:
  FinderCore core;
};

FindLine::FindLine() : impl(std::make_shared<Impl>()) {}
FindLine::~FindLine() = default;

OVIX_FINDER_SETTINGS(FindLine)

bool FindLine::set_roi(const geo::RotateRect2f& region) {
  if (!valid_rect(region)) return false;
  roi = region;
  return true;
}
void FindLine::get_roi(geo::RotateRect2f& region) const { region = roi; }

std::vector<geo::RotateRect2f> FindLine::get_caliper_rects() const {
  LineProfileCaliperSet set;
  if (!valid_rect(roi) || !set.set_roi(roi)) return {};
  return impl->core.lay(set, roi.size.w);
}

bool FindLine::execute(const Mat& img, geo::Segment2f& res, double* rms) {
  FinderCore& core = impl->core;
  core.points.clear();
  core.inner.clear();
  if (!detail::measurable_image(img)) return false;
  core.find_edges(img, get_caliper_rects(), mask_region);
  fit::Line2 line;
  double error = 0;
  if (!robust_fit<LineShape>(core.points, core.outliers_ratio, core.inner, line, error)) {
    core.inner.assign(core.points.size(), false);
    return false;
  }
  // In the region's frame the line runs from the -x side towards the +x side.
  const double a = roi.radian.radian, ux = std::cos(a), uy = std::sin(a);
  const double cx = roi.center.x, cy = roi.center.y;
  double px = (line.px - cx) * ux + (line.py - cy) * uy, py = -(line.px - cx) * uy + (line.py - cy) * ux;
  double dx = line.dx * ux + line.dy * uy, dy = -line.dx * uy + line.dy * ux;
  if (dx < 0 || (dx == 0 && dy < 0)) dx = -dx, dy = -dy;
  const double hw = 0.5 * roi.size.w, hh = 0.5 * roi.size.h;
  double t0, t1;
  if (!clip_to_box(px, py, dx, dy, hw, hh, t0, t1)) {
    if (std::abs(dx) >= std::abs(dy)) t0 = (-hw - px) / dx, t1 = (hw - px) / dx;
    else t0 = (-hh - py) / std::abs(dy), t1 = (hh - py) / std::abs(dy);
  }
  auto to_image = [&](double t) {
    const double x = px + t * dx, y = py + t * dy;
    return geo::Point2f(static_cast<float>(cx + x * ux - y * uy), static_cast<float>(cy + x * uy + y * ux));
  };
  res = geo::Segment2f(to_image(t0), to_image(t1));
  if (rms != nullptr) *rms = error;
  return true;
}

// ---- Circle finder ----

class FindCircle::Impl {
 public:
  FinderCore core;
  // The annular sector.
  geo::Point2f center;
  double r_start = 0, r_end = 0;
  double angle = 0, span = 0;

  bool calipers(CircleProfileCaliperSet& set) const {
    return set.set_roi(center, r_start, r_end, geo::Radian(static_cast<float>(angle)),
                       geo::Radian(static_cast<float>(span)));
  }
};

FindCircle::FindCircle() : impl(std::make_shared<Impl>()) {}
FindCircle::~FindCircle() = default;

OVIX_FINDER_SETTINGS(FindCircle)

bool FindCircle::set_roi(const geo::Arc2f& roi, double radial_scale) {
  return set_roi(roi.center, roi.radius, roi.radius * radial_scale, roi.start_angle,
                 geo::Radian(roi.end_angle.radian - roi.start_angle.radian));
}

bool FindCircle::set_roi(const geo::Point2f& center, double r_start, double r_end, geo::Radian angle,
                         geo::Radian angle_span) {
  CircleProfileCaliperSet probe;
  if (!std::isfinite(r_start) || !std::isfinite(r_end) ||
      !probe.set_roi(center, r_start, r_end, angle, angle_span)) {
    return false;
  }
  impl->center = center;
  impl->r_start = r_start;
  impl->r_end = r_end;
  impl->angle = angle.radian;
  impl->span = angle_span.radian;
  return true;
}

void FindCircle::get_roi(geo::Arc2f& roi, double& radial_scale) const {
  roi = geo::Arc2f(impl->center, static_cast<float>(impl->r_start), geo::Radian(static_cast<float>(impl->angle)),
                   geo::Radian(static_cast<float>(impl->angle + impl->span)));
  radial_scale = impl->r_start > 0 ? impl->r_end / impl->r_start : 0.0;
}

void FindCircle::get_roi(geo::Point2f& center, double& r_start, double& r_end, geo::Radian& angle,
                         geo::Radian& angle_span) {
  center = impl->center;
  r_start = impl->r_start;
  r_end = impl->r_end;
  angle = geo::Radian(static_cast<float>(impl->angle));
  angle_span = geo::Radian(static_cast<float>(impl->span));
}

std::vector<geo::RotateRect2f> FindCircle::get_caliper_rects() const {
  CircleProfileCaliperSet set;
  if (!impl->calipers(set)) return {};
  return impl->core.lay(set, std::abs(impl->span) * 0.5 * (impl->r_start + impl->r_end));
}

bool FindCircle::execute(const Mat& img, geo::Arc2f& res, double* rms) {
  FinderCore& core = impl->core;
  core.points.clear();
  core.inner.clear();
  if (!detail::measurable_image(img)) return false;
  core.find_edges(img, get_caliper_rects(), mask_region);
  fit::Circle2 circle;
  double error = 0;
  if (!robust_fit<CircleShape>(core.points, core.outliers_ratio, core.inner, circle, error)) {
    core.inner.assign(core.points.size(), false);
    return false;
  }
  res = geo::Arc2f(geo::Point2f(static_cast<float>(circle.cx), static_cast<float>(circle.cy)),
                   static_cast<float>(circle.r), geo::Radian(static_cast<float>(impl->angle)),
                   geo::Radian(static_cast<float>(impl->angle + impl->span)));
  if (rms != nullptr) *rms = error;
  return true;
}

#undef OVIX_FINDER_SETTINGS

}  // namespace ovix
