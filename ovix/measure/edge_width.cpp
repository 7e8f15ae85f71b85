// The edge-width measure: per caliper of a profile caliper set, the edges of the measurement
// core paired by polarity and find direction, one pair picked by the dual-edge type.

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/detail/edges.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

// One kept edge of a caliper: its place along the profile sits in edge.pos, point is that place in
// the image, and rank can be filled in only once all of the caliper's edges are known.
struct Located {
  detail::Edge edge;
  geo::Point2f point;
  double rank;  // place in the find order, 0 first
};

}  // namespace

// The ids go back to -1, meaning no caliper; execute tells from max_width_id >= 0 whether any
// width was found.
void EdgeWidthMeasureResult::clear() {
  edges_points.clear();
  edges_width.clear();
  max_width_id = min_width_id = -1;
}

class EdgeWidthMeasure::Impl {
 public:
  // The chosen pair of one caliper's edges (in order along the profile), or false.
  bool pick(const std::vector<Located>& edges, double n, EdgeWidth& out) const {
    // a plays edge 1 and b edge 2. Both point into the caller's edges, which must stay unchanged
    // while pairs are in use.
    struct Pair {
      const Located *a, *b;
      double width;
    };
    std::vector<Pair> pairs;
    // Only right-to-left puts edge 2 at the smaller position; under every other direction it lies
    // at the greater one.
    const bool reversed = direction == kFindDirectionRightToLeft;
    // Pairs need not be neighbours: left to right, edges at 10, 30 and 50 offer 10-30, 10-50 and
    // 30-50, as far as polarity and the width range allow.
    for (const Located& a : edges) {
      if (!detail::polarity_matches(static_cast<int>(polarity1), a.edge.contrast)) continue;
      for (const Located& b : edges) {
        if (&a == &b || (reversed ? b.edge.pos >= a.edge.pos : b.edge.pos <= a.edge.pos)) continue;
        if (!detail::polarity_matches(static_cast<int>(polarity2), b.edge.contrast)) continue;
        const double w = std::abs(b.edge.pos - a.edge.pos);
        if (w >= min_width && w <= max_width) pairs.push_back({&a, &b, w});
      }
    }
    if (pairs.empty()) return false;
    const double centre = 0.5 * (n - 1);
    auto lo = [&](const Pair& p) { return std::min(p.a->edge.pos, p.b->edge.pos); };
    auto hi = [&](const Pair& p) { return std::max(p.a->edge.pos, p.b->edge.pos); };
    const Pair* best = nullptr;
    double best_key = -std::numeric_limits<double>::infinity();
    for (const Pair& p : pairs) {
      double key = 0;
      switch (type) {
        case kDualEdgeOuter: key = p.width; break;
        case kDualEdgeInner: key = -p.width; break;
        // The key is minus what the pair leaves uncovered at the two ends: with n = 101, edges at
        // 10 and 90 give -(10 + 10) = -20, so the pair reaching nearest to both ends wins.
        case kDualEdgeOuterDiameter: key = -(lo(p) + (n - 1 - hi(p))); break;
        case kDualEdgeInnerDiameter:
          // The pair must enclose the profile's centre, and the narrowest that does wins. With n =
          // 101 the centre is 50: edges at 40 and 70 give -30, while 55 and 60 are passed over.
          // The continue leaves the switch and goes on to the next pair.
          if (!(lo(p) <= centre && hi(p) >= centre)) continue;
          key = -((centre - lo(p)) + (hi(p) - centre));
          break;
        default: {
          detail::ScoreProduct score;
          const SingleEdgeScoreParams& single = score_params.single_edge_score_param;
          // Only edge 1's place in the find order counts: among four edges, rank 0 gives 1 and
          // rank 1 gives 0.75.
          if (single.first_edge_enabled) score.add(1 - p.a->rank / static_cast<double>(edges.size()));
          if (single.strongest_edge_enabled) {
            // The weaker edge speaks for the pair: contrasts of 40 and -25 under a peak of 50 give
            // 0.5.
            score.add(std::min(std::abs(p.a->edge.contrast), std::abs(p.b->edge.contrast)) / peak);
          }
          if (score_params.pair_size_enabled) {
            // Falls linearly from 1 at the wanted size: for a size of 20 a width of 25 gives 0.75,
            // and widths of 40 or more give 0.
            score.add(std::max(0.0, 1 - std::abs(p.width - score_params.pair_size) / score_params.pair_size));
          }
          key = score.value();
          // The threshold is in percent, the key a fraction. A key of 0 is turned down even where
          // the threshold is 0.
          if (100 * key < single.score_threshold || key <= 0) continue;
        }
      }
      // Strictly greater, so among equal keys the pair listed first stays.
      if (key > best_key) best_key = key, best = &p;
    }
    if (best == nullptr) return false;
    // The segment runs from edge 1 to edge 2, so it points against the profile when searching
    // right to left.
    out.width_seg = geo::Segment2f(best->a->point, best->b->point);
    out.width = best->width;
    return true;
  }

  std::shared_ptr<ProfileCaliperSet> set = std::make_shared<LineProfileCaliperSet>();
  DualEdgeType type = kDualEdgeMaxScore;
  FindDirectionType direction = kFindDirectionLeftToRight;
  EdgePolarityType polarity1 = EdgePolarityType::kDarkToLight;
  EdgePolarityType polarity2 = EdgePolarityType::kLightToDark;
  double contrast_threshold = 10.0;
  double sensitivity_threshold = 0.0;
  int half_size = 2;
  DualEdgeScoreParams score_params;
  double min_width = 0.0, max_width = 1e6;
  // Set anew by execute for each caliper before pick, which divides by it.
  double peak = 1.0;  // the largest |contrast| of the profile being paired
  EdgeWidthMeasureResult result;
  bool measured = false;
};

EdgeWidthMeasure::EdgeWidthMeasure() : impl(std::make_shared<Impl>()) {}

EdgeWidthMeasure::EdgeWidthMeasure(const ProfileCaliperSet& profile_caliperset) : EdgeWidthMeasure() {
  set_profile_caliperset(profile_caliperset);
}

bool EdgeWidthMeasure::set_profile_caliperset(const ProfileCaliperSet& profile_caliperset) {
  auto copy = detail::copy_caliper_set(profile_caliperset);
  if (!copy) return false;
  impl->set = std::move(copy);
  return true;
}

bool EdgeWidthMeasure::get_profile_caliperset(ProfileCaliperSet& out) const {
  return detail::copy_caliper_set_into(*impl->set, out);
}

void EdgeWidthMeasure::set_dual_edge_type(DualEdgeType type) {
  // A value outside the enumerators' range is ignored and the former type stays.
  if (type >= kDualEdgeMaxScore && type <= kDualEdgeInnerDiameter) impl->type = type;
}
DualEdgeType EdgeWidthMeasure::get_dual_edge_type() const { return impl->type; }

bool EdgeWidthMeasure::set_find_direction(FindDirectionType direction) {
  if (direction < kFindDirectionLeftToRight || direction > kFindDirectionOutsideIn) return false;
  impl->direction = direction;
  return true;
}
FindDirectionType EdgeWidthMeasure::get_find_direction() const { return impl->direction; }

void EdgeWidthMeasure::set_edge_polarity(EdgePolarityType edge1, EdgePolarityType edge2) {
  // Each polarity is checked by itself, so an invalid one keeps its old value while the other is
  // still taken.
  if (detail::names_enumerator(edge1, 2)) impl->polarity1 = edge1;
  if (detail::names_enumerator(edge2, 2)) impl->polarity2 = edge2;
}
EdgePolarityType EdgeWidthMeasure::get_edge1_polarity() const { return impl->polarity1; }
EdgePolarityType EdgeWidthMeasure::get_edge2_polarity() const { return impl->polarity2; }

bool EdgeWidthMeasure::set_contrast_threshold(double v) {
  if (!detail::valid_contrast_threshold(v)) return false;
  impl->contrast_threshold = v;
  return true;
}
double EdgeWidthMeasure::get_contrast_threshold() const { return impl->contrast_threshold; }

bool EdgeWidthMeasure::set_sensitivity_threshold(double v) {
  // Written as a negated test so that NaN is refused too.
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
  // pair_size must be positive even while its score is off, since pick divides by it once it is
  // on. A refused set leaves all the old parameters in place.
  if (threshold < 0 || threshold > 100 || !(param.pair_size > 0) || !std::isfinite(param.pair_size)) return false;
  impl->score_params = param;
  return true;
}
DualEdgeScoreParams EdgeWidthMeasure::get_edge_score_param() const { return impl->score_params; }

bool EdgeWidthMeasure::set_edge_width_range(double min_width, double max_width) {
  // Equal limits are allowed; NaN and an infinite upper limit are refused.
  if (!(min_width >= 0 && min_width <= max_width) || !std::isfinite(max_width)) return false;
  impl->min_width = min_width;
  impl->max_width = max_width;
  return true;
}
void EdgeWidthMeasure::get_edge_width_range(double& min_width, double& max_width) const {
  min_width = impl->min_width;
  max_width = impl->max_width;
}

bool EdgeWidthMeasure::execute(const Mat& img) {
  EdgeWidthMeasureResult& res = impl->result;
  // Cleared before the image is checked, so a refused image leaves an empty result rather than the
  // last run's.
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
      std::vector<Located> edges;
      for (const detail::Edge& e : detail::find_edges(grey, contrast, impl->half_size, impl->contrast_threshold)) {
        // A dropped edge is missing from the reported points, the ranks and the pairing alike.
        if (e.sensitivity < impl->sensitivity_threshold) continue;
        edges.push_back({e, frame.point(e.pos), 0});
        points.push_back(edges.back().point);
      }
      // Rank in the find order.
      const double n = frame.n;
      std::vector<double> positions(edges.size());
      for (size_t i = 0; i < edges.size(); ++i) positions[i] = edges[i].edge.pos;
      const std::vector<double> rank = detail::find_order_ranks(positions, frame.n, impl->direction);
      for (size_t i = 0; i < edges.size(); ++i) edges[i].rank = rank[i];
      // The peak is taken over the whole contrast profile, not just the kept edges. Non-finite
      // samples are left out so that none becomes the divisor of the strength score.
      impl->peak = 0;
      for (double c : contrast) {
        if (std::isfinite(c)) impl->peak = std::max(impl->peak, std::abs(c));
      }
      EdgeWidth w;
      if (impl->peak > 0 && impl->pick(edges, n, w)) {
        widths.push_back(w);
        // The ids are indices into the caliper rects. With strict comparisons the first caliper
        // keeps the id when widths are equal.
        if (w.width > widest) widest = w.width, res.max_width_id = static_cast<int>(k);
        if (w.width < narrowest) narrowest = w.width, res.min_width_id = static_cast<int>(k);
      }
    }
    // Pushed for skipped calipers too, as empty entries, so that index k means the same caliper in
    // both lists, in the rects and in the ids.
    res.edges_points.push_back(std::move(points));
    res.edges_width.push_back(std::move(widths));
  }
  // The first width found sets both ids, so testing one is enough.
  impl->measured = res.max_width_id >= 0;
  return impl->measured;
}

// The result is copied even when this returns false: it may still hold edge points of calipers
// where no pair was picked.
bool EdgeWidthMeasure::get_measure_result(EdgeWidthMeasureResult& res) const {
  res = impl->result;
  return impl->measured;
}

}  // namespace ovix
