// The edge-pair finder: per caliper of a profile caliper set the pair of edges the dual-edge
// rules pick, then a robust line or circle through each edge's points.

#include <algorithm>
#include <cmath>

#include "measure/detail/edge_pairs.h"
#include "measure/detail/edges.h"
#include "measure/detail/shape_fit.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

// The points of one edge of the last run and the shape fitted through them.
struct EdgeTrack {
  geo::MultiPoint2f points;
  std::vector<bool> inner;
  detail::PointEvidence evidence;
  fit::Line2 line;
  fit::Circle2 circle;

  void clear() {
    points.clear();
    inner.clear();
    evidence = detail::PointEvidence();
  }
  bool fit(bool arc, double ratio) {
    double rms = 0;
    const bool ok = arc ? detail::robust_circle_fit(points, evidence, ratio, inner, circle, rms)
                        : detail::robust_line_fit(points, evidence, ratio, inner, line, rms);
    if (!ok) inner.assign(points.size(), false);
    return ok;
  }
  bool read(geo::MultiPoint2f& out, std::vector<bool>* mask) const {
    out = points;
    if (mask != nullptr) *mask = inner;
    return !points.empty();
  }
};

// Where the line crosses the line through p along n; the foot of p where the two are parallel.
geo::Point2f crossing(const fit::Line2& line, double px, double py, double nx, double ny) {
  const double den = line.dx * ny - line.dy * nx;
  const double wx = px - line.px, wy = py - line.py;
  const double t = std::abs(den) > 1e-12 ? (wx * ny - wy * nx) / den : wx * line.dx + wy * line.dy;
  return geo::Point2f(static_cast<float>(line.px + t * line.dx), static_cast<float>(line.py + t * line.dy));
}

}  // namespace

class FindEdgePair::Impl {
 public:
  bool arc_set() const { return set->get_type() == ProfileCaliperSet::kCircleArc; }

  std::shared_ptr<ProfileCaliperSet> set = std::make_shared<LineProfileCaliperSet>();
  detail::PairRule rule;
  double contrast_threshold = 10.0;
  double percent_threshold = 0.0;
  int half_size = 2;
  double outlier_ratio = 0.3;
  geo::MultiPolygon2f mask;
  EdgeTrack edge1, edge2;
  // The kind of shapes the last run fitted, while its results stand.
  enum { kNone, kLines, kArcs } fitted = kNone;
};

FindEdgePair::FindEdgePair() : impl(std::make_shared<Impl>()) {
  impl->rule.score = DualEdgeScoreParams(SingleEdgeScoreParams(true, false, 20), false, 10.0);
}

FindEdgePair::FindEdgePair(const ProfileCaliperSet& profile_caliperset) : FindEdgePair() {
  set_profile_caliperset(profile_caliperset);
}

bool FindEdgePair::set_profile_caliperset(const ProfileCaliperSet& profile_caliperset) {
  auto copy = detail::copy_profile_set(profile_caliperset);
  if (!copy) return false;
  impl->set = std::move(copy);
  impl->fitted = Impl::kNone;
  return true;
}
bool FindEdgePair::get_profile_caliperset(ProfileCaliperSet& out) {
  return detail::copy_profile_set_into(*impl->set, out);
}

// The pair size, when scored, decides alone; otherwise edge 1 first in the find order wins.
void FindEdgePair::enable_pair_size(bool enabled) {
  impl->rule.score.pair_size_enabled = enabled;
  impl->rule.score.single_edge_score_param.first_edge_enabled = !enabled;
}
bool FindEdgePair::get_pair_size_enabled() const { return impl->rule.score.pair_size_enabled; }
bool FindEdgePair::set_pair_size(double size) {
  if (!(size > 0) || !std::isfinite(size)) return false;
  impl->rule.score.pair_size = size;
  return true;
}
double FindEdgePair::get_pair_size() const { return impl->rule.score.pair_size; }

bool FindEdgePair::set_find_direction(FindDirectionType direction) {
  if (!detail::names_enumerator(direction, kFindDirectionOutsideIn)) return false;
  impl->rule.direction = direction;
  return true;
}
FindDirectionType FindEdgePair::get_find_direction() const { return impl->rule.direction; }

bool FindEdgePair::set_contrast_percent_threshold(double v) {
  if (!(v >= 0 && v <= 1)) return false;
  impl->percent_threshold = v;
  return true;
}
double FindEdgePair::get_contrast_percent_threshold() const { return impl->percent_threshold; }

void FindEdgePair::set_edge_polarity(EdgePolarityType edge1, EdgePolarityType edge2) {
  if (detail::names_enumerator(edge1, 2)) impl->rule.polarity1 = edge1;
  if (detail::names_enumerator(edge2, 2)) impl->rule.polarity2 = edge2;
}
EdgePolarityType FindEdgePair::get_edge1_polarity() const { return impl->rule.polarity1; }
EdgePolarityType FindEdgePair::get_edge2_polarity() const { return impl->rule.polarity2; }

bool FindEdgePair::set_contrast_threshold(double v) {
  if (!detail::valid_contrast_threshold(v)) return false;
  impl->contrast_threshold = v;
  return true;
}
double FindEdgePair::get_contrast_threshold() const { return impl->contrast_threshold; }

bool FindEdgePair::set_filter_half_size(int size) {
  if (!detail::valid_filter_half_size(size)) return false;
  impl->half_size = size;
  return true;
}
int FindEdgePair::get_filter_half_size() const { return impl->half_size; }

bool FindEdgePair::set_outlier_ratio(double ratio) {
  if (!(ratio >= 0 && ratio < 1)) return false;
  impl->outlier_ratio = ratio;
  return true;
}
double FindEdgePair::get_outlier_ratio() const { return impl->outlier_ratio; }

void FindEdgePair::set_mask_region(const geo::MultiPolygon2f& mask) {
  if (&mask != &impl->mask) impl->mask = mask;
}
const geo::MultiPolygon2f& FindEdgePair::get_mask_region() const { return impl->mask; }

std::vector<geo::RotateRect2f> FindEdgePair::get_caliper_rects() const { return impl->set->get_caliper_rects(); }

bool FindEdgePair::execute(const Mat& img) {
  Impl& m = *impl;
  m.edge1.clear();
  m.edge2.clear();
  m.fitted = Impl::kNone;
  if (!detail::measurable_image(img)) return false;
  std::vector<double> grey, contrast;
  const std::vector<geo::RotateRect2f> rects = m.set->get_caliper_rects();
  for (const geo::RotateRect2f& rect : rects) {
    detail::RectFrame frame;
    const int valid = detail::rect_frame(rect, frame) ? detail::project_rect(img, frame, grey) : 0;
    if (valid < 3) continue;
    detail::contrast_profile(grey, m.half_size, contrast);
    std::vector<detail::PairEdge> edges;
    bool hidden = false;
    for (const detail::Edge& e : detail::find_edges(grey, contrast, m.half_size, m.contrast_threshold)) {
      const geo::Point2f p = frame.point(e.pos);
      if (e.sensitivity < m.percent_threshold) continue;
      if (detail::masked(m.mask, p)) {
        hidden = true;
        continue;
      }
      edges.push_back({e.pos, e.contrast, e.sensitivity, p});
    }
    detail::EdgePair pair;
    const bool found = detail::pick_edge_pair(edges, 0, frame.n - 1, m.rule, pair);
    // A caliper whose edges the mask hid says nothing about the shapes.
    const bool counts = found || !hidden;
    m.edge1.evidence.calipers += counts;
    m.edge2.evidence.calipers += counts;
    if (found) {
      m.edge1.points.push_back(edges[pair.first].point);
      m.edge2.points.push_back(edges[pair.second].point);
      const double band = std::max(1.0, double(valid - 2 * m.half_size));
      m.edge1.evidence.bands.push_back(band);
      m.edge2.evidence.bands.push_back(band);
    }
  }
  const bool arc = m.arc_set();
  const bool ok1 = m.edge1.fit(arc, m.outlier_ratio), ok2 = m.edge2.fit(arc, m.outlier_ratio);
  if (!ok1 || !ok2) return false;
  if (arc) {
    detail::undo_rim_sag(rects, m.edge1.circle);
    detail::undo_rim_sag(rects, m.edge2.circle);
  }
  m.fitted = arc ? Impl::kArcs : Impl::kLines;
  return true;
}

bool FindEdgePair::get_edge1_points(geo::MultiPoint2f& points, std::vector<bool>* inner_mask) const {
  return impl->edge1.read(points, inner_mask);
}
bool FindEdgePair::get_edge2_points(geo::MultiPoint2f& points, std::vector<bool>* inner_mask) const {
  return impl->edge2.read(points, inner_mask);
}

bool FindEdgePair::get_line_edge_pair(geo::Segment2f& first, geo::Segment2f& second) const {
  const auto* set = dynamic_cast<const LineProfileCaliperSet*>(impl->set.get());
  if (impl->fitted != Impl::kLines || set == nullptr) return false;
  const geo::Segment2f path = set->get_lineseg();
  const double dx = path.second.x - path.first.x, dy = path.second.y - path.first.y;
  const double nx = -dy, ny = dx;  // the search direction, turned from the path by +90 degrees
  auto span = [&](const fit::Line2& line) {
    return geo::Segment2f(crossing(line, path.first.x, path.first.y, nx, ny),
                          crossing(line, path.second.x, path.second.y, nx, ny));
  };
  first = span(impl->edge1.line);
  second = span(impl->edge2.line);
  return true;
}

bool FindEdgePair::get_arc_edge_pair(geo::Arc2f& first, geo::Arc2f& second) const {
  const auto* set = dynamic_cast<const CircleProfileCaliperSet*>(impl->set.get());
  if (impl->fitted != Impl::kArcs || set == nullptr) return false;
  const geo::Arc2f path = set->get_arc();
  auto arc = [&](const fit::Circle2& c) {
    return geo::Arc2f(geo::Point2f(static_cast<float>(c.cx), static_cast<float>(c.cy)), static_cast<float>(c.r),
                      path.start_angle, path.end_angle);
  };
  first = arc(impl->edge1.circle);
  second = arc(impl->edge2.circle);
  return true;
}

}  // namespace ovix
