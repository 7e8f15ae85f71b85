// The edge-pair finder: per caliper of a profile caliper set the pair of edges the dual-edge
// rules pick, then a robust line or circle through each edge's points.

#include <algorithm>
#include <cmath>
#include <utility>

#include "measure/detail/edge_evidence.h"
#include "measure/detail/edge_pairs.h"
#include "measure/detail/edges.h"
#include "measure/detail/shape_fit.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

// The least distance from a shape its evidence is judged at, and the farthest a kept point may
// lie from it (px).
constexpr double kLeastTolerance = 1e-3;
constexpr double kStraight = 1.5;
// The most calipers over which the pair's own evidence decides.
constexpr size_t kFewCalipers = 3;
// The expected number of pairs as good as the one found that the image's background would give,
// which a pair must stand against.
constexpr double kChancePairs = 1e-3;

double log_choose(double a, double b) { return std::lgamma(a + 1) - std::lgamma(b + 1) - std::lgamma(a - b + 1); }

// The points of one edge of the last run, their edges' strengths and the shape fitted through
// them.
struct EdgeTrack {
  geo::MultiPoint2f points;
  std::vector<bool> inner;
  std::vector<double> bands;     // the stretch of each point's caliper where an edge could lie (samples)
  std::vector<double> contrast;  // each point's edge's signed contrast
  std::vector<double> standing;  // its step's height in standard errors of its profile's noise
  std::vector<double> place;     // its place along its caliper's profile (samples)
  // What the shape finders' test weighs beside the bands: each point's standard error along its
  // caliper, its edge's blur, the image's gradient direction there, its caliper's place along
  // the calipers' path and its edge's polarity, with the polarities of every edge found.
  detail::PointEvidence shape_evidence;
  fit::Line2 line;
  fit::Circle2 circle;

  void clear() {
    points.clear();
    inner.clear();
    bands.clear();
    contrast.clear();
    standing.clear();
    place.clear();
    shape_evidence = detail::PointEvidence();
  }
  void add(const detail::PairEdge& e, const detail::Edge& found, double band, double along, double direction) {
    points.push_back(e.point);
    bands.push_back(band);
    contrast.push_back(found.contrast);
    standing.push_back(found.standing);
    place.push_back(found.pos);
    shape_evidence.bands.push_back(band);
    shape_evidence.spreads.push_back(found.spread);
    shape_evidence.blurs.push_back(found.blur);
    shape_evidence.directions.push_back(direction);
    shape_evidence.along.push_back(along);
    shape_evidence.signs.push_back(found.contrast > 0 ? 1 : -1);
  }
  // The shape through the points with the outliers left out; with `searched` calipers, only
  // where the points bear it out as a shape finder's points must (detail::shape_agrees; as one
  // contour too where `one_contour`).
  bool fit(bool arc, double ratio, size_t searched = 0, bool one_contour = true) {
    double rms = 0;
    bool ok = false;
    if (searched > 0) {
      detail::PointEvidence evidence = shape_evidence;
      evidence.one_contour = one_contour;
      evidence.calipers = searched;
      ok = arc ? detail::robust_circle_fit(points, evidence, ratio, inner, circle, rms)
               : detail::robust_line_fit(points, evidence, ratio, inner, line, rms);
    } else {
      ok = arc ? detail::robust_circle_shape(points, ratio, inner, circle, rms)
               : detail::robust_line_shape(points, ratio, inner, line, rms);
    }
    if (!ok) inner.assign(points.size(), false);
    return ok;
  }
  // The kept points' evidence for the shape against the background of the image: the log of
  //   prod_kept chance_i * (2 t / band)^(j - d)
  // for j kept of n points, d the shape's parameters, t the farthest kept point's distance from
  // it, and the log of the number of such shapes the points offer, C(n, d) C(n - d, j - d) n, in
  // `tests`.  chance_i is the chance that a profile holds an edge as strong as point i's: the
  // largest of noise's (its step's height over its profile's noise), the background's (its
  // contrast over `scale`, the spread of the edge filter along the calipers) and the other
  // edges' (a rank test among `others`, the |contrast| of the edges the calipers found beside
  // the pairs); 2 t / band the chance that an edge placed anywhere along its caliper lands as
  // close to the shape.  NaN for fewer than d kept points.
  double evidence(bool arc, double scale, const std::vector<double>& others, size_t calipers, double& tests) const {
    const size_t n = points.size(), d = arc ? 3 : 2;
    std::vector<double> r(n, HUGE_VAL);
    std::vector<double> xy;
    xy.reserve(2 * n);
    for (const geo::Point2f& p : points) xy.insert(xy.end(), {p.x, p.y});
    const fit::Points2 all{xy.data(), n};
    if (arc) fit::residuals(circle, all, r.data());
    else fit::residuals(line, all, r.data());
    double strength = 0, farthest = 0, band = 0;
    size_t j = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!inner[i]) continue;
      if (!std::isfinite(r[i])) return NAN;
      const double texture = scale > 0 ? detail::noise_edge_chance(contrast[i] / scale, bands[i]) : 0.0;
      const double ranked = detail::rank_chance(detail::as_strong_count(others, contrast[i]), calipers);
      strength += std::log(std::max({detail::noise_edge_chance(standing[i], bands[i]), texture, ranked, 1e-300}));
      farthest = std::max(farthest, std::abs(r[i]));
      band += bands[i];
      ++j;
    }
    if (j < d || farthest > kStraight) return NAN;
    band /= static_cast<double>(j);
    const double placed = std::min(1.0, 2 * std::max(farthest, kLeastTolerance) / band);
    tests = log_choose(double(n), double(d)) + log_choose(double(n - d), double(j - d)) + std::log(double(n));
    return strength + double(j - d) * std::log(placed);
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

// Whether the pair of shapes stands out of the image's background, an a-contrario test: the
// expected number of pairs as good that noise or texture would give, the product of both
// edges' tests (EdgeTrack::evidence) and of the pair's widths' own,
//   J * (2 w / band)^(J - 1)
// for the J calipers whose both points were kept, w the farthest of their widths from the
// median (an edge placed anywhere along its caliper gives the second edge's caliper a width
// that close with a chance of 2 w / band), stays at most kChancePairs.  Calipers that see the
// background alike (`alike`, their neighbours' correlation) see one blob, not two: the
// evidence counts for max(d + 1, J (1 - alike)) of the J calipers.  So two calipers bear out a
// sharp pair over a flat ground, while edges of a texture, each ordinary beside the others the
// calipers found and lying off one line or one width, do not.
bool pair_stands(const EdgeTrack& a, const EdgeTrack& b, bool arc, const detail::FilterBackground& background,
                 const std::vector<double>& others, size_t calipers) {
  const double scale = background.scale({}), alike = background.alike();
  double tests1 = 0, tests2 = 0;
  const double e1 = a.evidence(arc, scale, others, calipers, tests1), e2 = b.evidence(arc, scale, others, calipers, tests2);
  if (!(e1 == e1) || !(e2 == e2)) return false;
  std::vector<double> widths;
  double band = 0;
  for (size_t i = 0; i < a.points.size() && i < b.points.size(); ++i) {
    if (a.inner[i] && b.inner[i]) widths.push_back(std::abs(b.place[i] - a.place[i])), band += a.bands[i];
  }
  double width = 0, width_tests = 0;
  const size_t joint = widths.size();
  if (joint >= 2) {
    band /= static_cast<double>(joint);
    std::vector<double> sorted(widths);
    std::nth_element(sorted.begin(), sorted.begin() + joint / 2, sorted.end());
    const double median = sorted[joint / 2];
    double farthest = 0;
    for (double w : widths) farthest = std::max(farthest, std::abs(w - median));
    width = double(joint - 1) * std::log(std::min(1.0, 2 * std::max(farthest, kLeastTolerance) / band));
    width_tests = std::log(double(joint));
  }
  const size_t d = arc ? 3 : 2, j = std::max<size_t>(joint, 1);
  const double share = std::min(1.0, std::max(double(d + 1), double(j) * (1 - alike)) / double(j));
  const double log_nfa = tests1 + tests2 + width_tests + share * (e1 + e2 + width);
  return log_nfa <= std::log(kChancePairs);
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
  detail::FilterBackground background;
  // Each caliper's edges, and the calipers that searched.
  struct Searched {
    std::vector<detail::PairEdge> edges;
    std::vector<detail::Edge> found;
    double band = 0, along = 0, end = 0;
    bool paired = false;  // by the finder's own rule
    detail::EdgePair pair;
  };
  std::vector<Searched> seen;
  size_t calipers = 0, searched = 0, rises = 0, falls = 0;
  double along = 0;
  for (size_t k = 0; k < rects.size(); ++k) {
    if (k > 0) along += std::hypot(rects[k].center.x - rects[k - 1].center.x, rects[k].center.y - rects[k - 1].center.y);
    detail::RectFrame frame;
    const int valid = detail::rect_frame(rects[k], frame) ? detail::project_rect(img, frame, grey) : 0;
    if (valid < 3) continue;
    detail::contrast_profile(grey, m.half_size, contrast);
    Searched here;
    here.band = std::max(1.0, double(valid - 2 * m.half_size));
    here.along = along;
    here.end = frame.n - 1;
    bool hidden = false;
    for (const detail::Edge& e : detail::find_edges(grey, contrast, m.half_size, m.contrast_threshold)) {
      const geo::Point2f p = frame.point(e.pos);
      if (e.sensitivity < m.percent_threshold) continue;
      if (detail::masked(m.mask, p)) {
        hidden = true;
        continue;
      }
      here.edges.push_back({e.pos, e.contrast, e.sensitivity, p});
      here.found.push_back(e);
      (e.contrast > 0 ? rises : falls) += 1;
    }
    here.paired = detail::pick_edge_pair(here.edges, 0, here.end, m.rule, here.pair);
    ++calipers;
    // A caliper whose edges the mask hid says nothing about the shapes.
    searched += here.paired || !hidden;
    background.add(k, 0, contrast,
                   here.paired ? std::vector<double>{here.edges[here.pair.first].pos, here.edges[here.pair.second].pos}
                               : std::vector<double>{},
                   m.half_size + 1);
    seen.push_back(std::move(here));
  }
  const bool arc = m.arc_set();
  const bool few = searched <= kFewCalipers;
  // The pairs a rule picks in each caliper (the finder's own where null), each edge's points
  // fitted and borne out.
  const auto pairs_stand = [&](const detail::PairRule* other_rule) {
    const detail::PairRule& rule = other_rule != nullptr ? *other_rule : m.rule;
    m.edge1.clear();
    m.edge2.clear();
    std::vector<double> others;
    for (const Searched& c : seen) {
      detail::EdgePair pair = c.pair;
      const bool found = other_rule != nullptr ? detail::pick_edge_pair(c.edges, 0, c.end, rule, pair) : c.paired;
      for (size_t i = 0; i < c.edges.size(); ++i) {
        if (!found || (i != pair.first && i != pair.second)) others.push_back(std::abs(c.edges[i].contrast));
      }
      if (!found) continue;
      const geo::Point2f& p1 = c.edges[pair.first].point;
      const geo::Point2f& p2 = c.edges[pair.second].point;
      m.edge1.add(c.edges[pair.first], c.found[pair.first], c.band, c.along, detail::gradient_direction(img, p1.x, p1.y));
      m.edge2.add(c.edges[pair.second], c.found[pair.second], c.band, c.along, detail::gradient_direction(img, p2.x, p2.y));
    }
    for (EdgeTrack* track : {&m.edge1, &m.edge2}) {
      track->shape_evidence.rises = rises, track->shape_evidence.falls = falls;
    }
    m.edge1.shape_evidence.either_polarity = rule.polarity1 == EdgePolarityType::kBoth;
    m.edge2.shape_evidence.either_polarity = rule.polarity2 == EdgePolarityType::kBoth;
    std::sort(others.begin(), others.end());
    if (few) {
      // Over so few calipers no shape finder's test can bear a shape out: the pair's own evidence
      // decides.
      return m.edge1.fit(arc, m.outlier_ratio) && m.edge2.fit(arc, m.outlier_ratio) &&
             pair_stands(m.edge1, m.edge2, arc, background, others, calipers);
    }
    // Each edge's points bear its shape out as a shape finder's points must.  Texture beside a
    // bar shifts its edges' places more than their own noise tells, so that their points no
    // longer read as one contour: there the pair's evidence stands in for it, while each edge's
    // points must still agree with its shape in place and direction.
    if (m.edge1.fit(arc, m.outlier_ratio, searched) && m.edge2.fit(arc, m.outlier_ratio, searched)) return true;
    return m.edge1.fit(arc, m.outlier_ratio, searched, false) && m.edge2.fit(arc, m.outlier_ratio, searched, false) &&
           pair_stands(m.edge1, m.edge2, arc, background, others, calipers);
  };
  bool ok = pairs_stand(nullptr);
  if (!ok && m.rule.score.single_edge_score_param.first_edge_enabled) {
    // A texture's faint edges ahead of a bar's may take the first place in some calipers, so
    // that their pairs lie off the bar's: the calipers' strongest pairs are tried instead.
    // Where they bear out none either, the run's points stay the rule's own.
    detail::PairRule strongest = m.rule;
    strongest.score.single_edge_score_param.first_edge_enabled = false;
    strongest.score.single_edge_score_param.strongest_edge_enabled = true;
    EdgeTrack first1 = m.edge1, first2 = m.edge2;
    ok = pairs_stand(&strongest);
    if (!ok) m.edge1 = std::move(first1), m.edge2 = std::move(first2);
  }
  if (!ok) {
    m.edge1.inner.assign(m.edge1.points.size(), false);
    m.edge2.inner.assign(m.edge2.points.size(), false);
    return false;
  }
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
