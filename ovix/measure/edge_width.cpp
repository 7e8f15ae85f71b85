// The edge-width measures: per caliper of a profile caliper set, or along an annular sector, the
// edges of the measurement core paired by the dual-edge rules.

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/detail/edge_pairs.h"
#include "measure/detail/edges.h"
#include "ovix/measure/measure.h"

namespace ovix {

namespace geo = meridex::geometry;

void EdgeWidthMeasureResult::clear() {
  edges_points.clear();
  edges_width.clear();
  max_width_id = min_width_id = -1;
}

class EdgeWidthMeasure::Impl {
 public:
  Impl() { rule.max_width = 1e6; }

  std::shared_ptr<ProfileCaliperSet> set = std::make_shared<LineProfileCaliperSet>();
  detail::PairRule rule;
  double contrast_threshold = 10.0;
  double sensitivity_threshold = 0.0;
  int half_size = 2;
  EdgeWidthMeasureResult result;
  bool measured = false;
};

EdgeWidthMeasure::EdgeWidthMeasure() : impl(std::make_shared<Impl>()) {}

EdgeWidthMeasure::EdgeWidthMeasure(const ProfileCaliperSet& profile_caliperset) : EdgeWidthMeasure() {
  set_profile_caliperset(profile_caliperset);
}

bool EdgeWidthMeasure::set_profile_caliperset(const ProfileCaliperSet& profile_caliperset) {
  auto copy = detail::copy_profile_set(profile_caliperset);
  if (!copy) return false;
  impl->set = std::move(copy);
  return true;
}

bool EdgeWidthMeasure::get_profile_caliperset(ProfileCaliperSet& out) const {
  return detail::copy_profile_set_into(*impl->set, out);
}

void EdgeWidthMeasure::set_dual_edge_type(DualEdgeType type) {
  if (type >= kDualEdgeMaxScore && type <= kDualEdgeInnerDiameter) impl->rule.type = type;
}
DualEdgeType EdgeWidthMeasure::get_dual_edge_type() const { return impl->rule.type; }

bool EdgeWidthMeasure::set_find_direction(FindDirectionType direction) {
  if (direction < kFindDirectionLeftToRight || direction > kFindDirectionOutsideIn) return false;
  impl->rule.direction = direction;
  return true;
}
FindDirectionType EdgeWidthMeasure::get_find_direction() const { return impl->rule.direction; }

void EdgeWidthMeasure::set_edge_polarity(EdgePolarityType edge1, EdgePolarityType edge2) {
  if (detail::names_enumerator(edge1, 2)) impl->rule.polarity1 = edge1;
  if (detail::names_enumerator(edge2, 2)) impl->rule.polarity2 = edge2;
}
EdgePolarityType EdgeWidthMeasure::get_edge1_polarity() const { return impl->rule.polarity1; }
EdgePolarityType EdgeWidthMeasure::get_edge2_polarity() const { return impl->rule.polarity2; }

bool EdgeWidthMeasure::set_contrast_threshold(double v) {
  if (!detail::valid_contrast_threshold(v)) return false;
  impl->contrast_threshold = v;
  return true;
}
double EdgeWidthMeasure::get_contrast_threshold() const { return impl->contrast_threshold; }

bool EdgeWidthMeasure::set_sensitivity_threshold(double v) {
  if (!(v >= 0 && v <= 1)) return false;
  impl->sensitivity_threshold = v;
  return true;
}
double EdgeWidthMeasure::get_sensitivity_threshold() const { return impl->sensitivity_threshold; }

bool EdgeWidthMeasure::set_filter_half_size(int size) {
  if (!detail::valid_filter_half_size(size)) return false;
  impl->half_size = size;
  return true;
}
int EdgeWidthMeasure::get_filter_half_size() const { return impl->half_size; }

bool EdgeWidthMeasure::set_edge_score_param(const DualEdgeScoreParams& param) {
  const int threshold = param.single_edge_score_param.score_threshold;
  if (threshold < 0 || threshold > 100 || !(param.pair_size > 0) || !std::isfinite(param.pair_size)) return false;
  impl->rule.score = param;
  return true;
}
DualEdgeScoreParams EdgeWidthMeasure::get_edge_score_param() const { return impl->rule.score; }

bool EdgeWidthMeasure::set_edge_width_range(double min_width, double max_width) {
  if (!(min_width >= 0 && min_width <= max_width) || !std::isfinite(max_width)) return false;
  impl->rule.min_width = min_width;
  impl->rule.max_width = max_width;
  return true;
}
void EdgeWidthMeasure::get_edge_width_range(double& min_width, double& max_width) const {
  min_width = impl->rule.min_width;
  max_width = impl->rule.max_width;
}

bool EdgeWidthMeasure::execute(const Mat& img) {
  EdgeWidthMeasureResult& res = impl->result;
  res.clear();
  impl->measured = false;
  if (img.empty() || img.type() != OV_8UC1) return false;
  std::vector<double> grey, contrast;
  double widest = -1, narrowest = std::numeric_limits<double>::infinity();
  const std::vector<geo::RotateRect2f> rects = impl->set->get_caliper_rects();
  for (size_t k = 0; k < rects.size(); ++k) {
    geo::MultiPoint2f points;
    EdgeWidthSet widths;
    detail::RectFrame frame;
    if (detail::rect_frame(rects[k], frame) && detail::project_rect(img, frame, grey) >= 3) {
      detail::contrast_profile(grey, impl->half_size, contrast);
      std::vector<detail::PairEdge> edges;
      for (const detail::Edge& e : detail::find_edges(grey, contrast, impl->half_size, impl->contrast_threshold)) {
        if (e.sensitivity < impl->sensitivity_threshold) continue;
        edges.push_back({e.pos, e.contrast, e.sensitivity, frame.point(e.pos)});
        points.push_back(edges.back().point);
      }
      detail::EdgePair pair;
      if (detail::pick_edge_pair(edges, 0, frame.n - 1, impl->rule, pair)) {
        widths.push_back(EdgeWidth{geo::Segment2f(edges[pair.first].point, edges[pair.second].point), pair.width});
        if (pair.width > widest) widest = pair.width, res.max_width_id = static_cast<int>(k);
        if (pair.width < narrowest) narrowest = pair.width, res.min_width_id = static_cast<int>(k);
      }
    }
    res.edges_points.push_back(std::move(points));
    res.edges_width.push_back(std::move(widths));
  }
  impl->measured = res.max_width_id >= 0;
  return impl->measured;
}

bool EdgeWidthMeasure::get_measure_result(EdgeWidthMeasureResult& res) const {
  res = impl->result;
  return impl->measured;
}

// ---- Annular edge-width measure ----

AnnularEdgeWidthMeasure::AnnularEdgeWidthMeasure() { caliper.set_edge_sort_type(kCaliperEdgeSortByDirection); }
AnnularEdgeWidthMeasure::~AnnularEdgeWidthMeasure() = default;

void AnnularEdgeWidthMeasure::set_edge_polarity(EdgePolarityType polarity) { caliper.set_edge_polarity(polarity); }
EdgePolarityType AnnularEdgeWidthMeasure::get_edge_polarity() const { return caliper.get_edge_polarity(); }
void AnnularEdgeWidthMeasure::set_contrast_threshold(double v) { caliper.set_contrast_threshold(v); }
double AnnularEdgeWidthMeasure::get_contrast_threshold() const { return caliper.get_contrast_threshold(); }
bool AnnularEdgeWidthMeasure::set_sensitivity_threshold(double v) { return caliper.set_sensitivity_threshold(v); }
double AnnularEdgeWidthMeasure::get_sensitivity_threshold() const { return caliper.get_sensitivity_threshold(); }
bool AnnularEdgeWidthMeasure::set_filter_half_size(int size) { return caliper.set_filter_half_size(size); }
int AnnularEdgeWidthMeasure::get_filter_half_size() const { return caliper.get_filter_half_size(); }

bool AnnularEdgeWidthMeasure::execute(const Mat& image, const geo::Arc2f& roi, float radius_end) {
  results.clear();
  arc = geo::Arc2f();
  if (!caliper.execute(image, roi, radius_end)) return false;
  // The edges lie on the middle radius, their offsets are arc lengths along it.
  arc = geo::Arc2f(roi.center, 0.5f * (roi.radius + radius_end), roi.start_angle, roi.end_angle);
  results = caliper.get_caliper_results();
  return true;
}

int AnnularEdgeWidthMeasure::get_edges_num() const { return static_cast<int>(results.size()); }

namespace {

// The width and the edges' angles of the pair (i, j) of an annular measure's edges.
void annular_width(const std::vector<CaliperSingleEdgeResult>& edges, const geo::Arc2f& middle, size_t i, size_t j,
                   AnnularEdgeWidthMeasureResult& out) {
  out.width = geo::Radian(static_cast<float>(std::abs(edges[j].offset - edges[i].offset) / middle.radius));
  out.edge_angles = {edges[i].angle, edges[j].angle};
}

}  // namespace

bool AnnularEdgeWidthMeasure::get_width(DualEdgeType dual_edge_type, AnnularEdgeWidthMeasureResult& result) const {
  if (results.size() < 2 || !(arc.radius > 0)) return false;
  std::vector<detail::PairEdge> edges;
  for (const CaliperSingleEdgeResult& r : results) edges.push_back({r.offset, r.contrast, r.sensitivity, r.edge_point});
  detail::PairRule rule;
  rule.type = dual_edge_type;
  // The caliper has already kept only edges of the measure's polarity.
  rule.polarity1 = rule.polarity2 = EdgePolarityType::kBoth;
  const double length = std::abs(static_cast<double>(arc.end_angle.radian) - arc.start_angle.radian) * arc.radius;
  detail::EdgePair pair;
  if (!detail::names_enumerator(dual_edge_type, kDualEdgeInnerDiameter) ||
      !detail::pick_edge_pair(edges, 0, length, rule, pair)) {
    return false;
  }
  annular_width(results, arc, pair.first, pair.second, result);
  return true;
}

bool AnnularEdgeWidthMeasure::get_specifies_edges_width(int index1, int index2,
                                                        AnnularEdgeWidthMeasureResult& result) const {
  const int n = static_cast<int>(results.size());
  if (index1 < 0 || index2 < 0 || index1 >= n || index2 >= n || index1 == index2 || !(arc.radius > 0)) return false;
  annular_width(results, arc, static_cast<size_t>(index1), static_cast<size_t>(index2), result);
  return true;
}

}  // namespace ovix
