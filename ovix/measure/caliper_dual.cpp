// The dual-edge caliper: pairs of edges from the measurement core's edge list, scored as a pair.

#include <algorithm>
#include <cmath>

#include "measure/detail/edges.h"
#include "ovix/measure/measure.h"

namespace ovix {

// Finds pairs of edges along a rectangular region and ranks them by how well each pair fits a set
// of scoring functions. The setters fill a shared parameter block, and execute reads it: it
// projects the region to a grey profile, derives a contrast profile, picks edges, drops masked
// ones, then scores the ordered pairs that pass the polarity and straddle tests. The kept results
// and both profile images stay in the same block until the next execute replaces them, so the
// result getters are useful only after a run. Setters that validate their input leave the old
// value in place when they refuse.
class CaliperDualEdge::Impl {
 public:
  // The values index both the scorer array and the quantity table in execute, so a new entry must
  // go at the same position in both, before kScorers, which serves as the array size.
  enum Scorer {
    kContrast,
    kCenterDistance,
    kCenterOffset,
    kCenterDistanceNorm,
    kCenterOffsetNorm,
    kWidthNorm,
    kWidthDiffNarrow,
    kWidthDiffWide,
    kWidthDiffNormAbs,
    kAverageGray,
    kScorers
  };

  // Each set call takes x0, x1, xc, y0, y1, the same order as the public setters. Contrast and
  // absolute normalised width difference are switched on here, so a fresh caliper scores pairs by
  // these two at least.
  Impl() {
    scorers[kContrast].set(255, 0, 0, 1, 0);
    scorers[kCenterDistance].set(0, 100, 100, 1, 0);
    scorers[kCenterOffset].set(0, 100, 100, 1, 0);
    scorers[kCenterDistanceNorm].set(0, 1, 1, 1, 0);
    scorers[kCenterOffsetNorm].set(0, 1, 1, 1, 0);
    scorers[kWidthNorm].set(1, 2, 2, 1, 0);
    scorers[kWidthDiffNarrow].set(0, 1, 1, 1, 0);
    scorers[kWidthDiffWide].set(0, 1, 1, 1, 0);
    scorers[kWidthDiffNormAbs].set(0, 1, 1, 1, 0);
    scorers[kAverageGray].set(255, 0, 0, 1, 0);
    scorers[kContrast].enabled = true;
    scorers[kWidthDiffNormAbs].enabled = true;
  }

  EdgePolarityType polarity1 = EdgePolarityType::kDarkToLight;
  EdgePolarityType polarity2 = EdgePolarityType::kLightToDark;
  double pair_width = 10.0;
  double contrast_threshold = 10.0;
  int half_size = 2;
  int max_results = 1;
  // Gates the narrow and wide width maps together; execute reads this flag and not the enabled
  // flags of those two slots.
  bool width_diff_enabled = false;
  bool straddle_enabled = false;
  detail::ScoreMap scorers[kScorers];
  std::vector<CaliperDualEdgeResult> results;
  Mat project_image;
  Mat contrast_image;
};

CaliperDualEdge::CaliperDualEdge() : impl(std::make_shared<Impl>()) {}
CaliperDualEdge::~CaliperDualEdge() = default;

// Both polarities change or neither does: one value that fails the check leaves the old pair in
// force, and no status is returned.
void CaliperDualEdge::set_edge_polarity(EdgePolarityType p1, EdgePolarityType p2) {
  if (detail::names_enumerator(p1, 2) && detail::names_enumerator(p2, 2)) {
    impl->polarity1 = p1;
    impl->polarity2 = p2;
  }
}
EdgePolarityType CaliperDualEdge::get_edge1_polarity() const { return impl->polarity1; }
EdgePolarityType CaliperDualEdge::get_edge2_polarity() const { return impl->polarity2; }

bool CaliperDualEdge::set_edge_pair_width(double width) {
  // The condition is written as a negated positive test so that NaN is refused along with zero,
  // negative and infinite widths. The width is a divisor in execute and must never be zero.
  if (!(width > 0 && std::isfinite(width))) return false;
  impl->pair_width = width;
  return true;
}
double CaliperDualEdge::get_edge_pair_width() const { return impl->pair_width; }

bool CaliperDualEdge::set_contrast_threshold(double v) {
  if (!detail::valid_contrast_threshold(v)) return false;
  impl->contrast_threshold = v;
  return true;
}
double CaliperDualEdge::get_contrast_threshold() const { return impl->contrast_threshold; }

bool CaliperDualEdge::set_filter_half_size(int size) {
  if (!detail::valid_filter_half_size(size)) return false;
  impl->half_size = size;
  return true;
}
int CaliperDualEdge::get_filter_half_size() const { return impl->half_size; }

bool CaliperDualEdge::set_max_result_num(int number) {
  // At least one, because execute casts this to size_t, where a negative value would become a huge
  // limit.
  if (number < 1) return false;
  impl->max_results = number;
  return true;
}
int CaliperDualEdge::get_max_result_num() const { return impl->max_results; }

// Generates the enable, query, set and get methods for a scorer that lives in a single slot. The
// signed width difference is written out by hand below because it spans two slots and has its own
// switch.
#define OVIX_DUAL_SCORER(name, index)                                                                       \
  void CaliperDualEdge::enable_function_##name(bool enable) { impl->scorers[Impl::index].enabled = enable; }  \
  bool CaliperDualEdge::is_function_##name##_enabled() { return impl->scorers[Impl::index].enabled; }         \
  bool CaliperDualEdge::set_function_##name(double x0, double x1, double xc, double y0, double y1) {          \
    return impl->scorers[Impl::index].set(x0, x1, xc, y0, y1);                                                \
  }                                                                                                           \
  void CaliperDualEdge::get_function_##name(double& x0, double& x1, double& xc, double& y0, double& y1)       \
      const {                                                                                                 \
    impl->scorers[Impl::index].get(x0, x1, xc, y0, y1);                                                       \
  }
OVIX_DUAL_SCORER(contrast, kContrast)
OVIX_DUAL_SCORER(center_distance, kCenterDistance)
OVIX_DUAL_SCORER(center_offset, kCenterOffset)
OVIX_DUAL_SCORER(center_distance_norm, kCenterDistanceNorm)
OVIX_DUAL_SCORER(center_offset_norm, kCenterOffsetNorm)
OVIX_DUAL_SCORER(width_norm, kWidthNorm)
OVIX_DUAL_SCORER(width_diff_norm_abs, kWidthDiffNormAbs)
OVIX_DUAL_SCORER(average_gray, kAverageGray)
#undef OVIX_DUAL_SCORER

void CaliperDualEdge::enable_function_width_diff_norm(bool enable) { impl->width_diff_enabled = enable; }
bool CaliperDualEdge::is_function_width_diff_norm_enabled() { return impl->width_diff_enabled; }

bool CaliperDualEdge::set_function_width_diff_norm(double a0, double a1, double ac, double b0, double b1, double c0,
                                                   double c1, double cc, double d0, double d1) {
  // Works on copies so that the two maps change together: if the wide half is refused after the
  // narrow half was accepted, neither stored map has been touched.
  detail::ScoreMap narrow = impl->scorers[Impl::kWidthDiffNarrow], wide = impl->scorers[Impl::kWidthDiffWide];
  if (!narrow.set(a0, a1, ac, b0, b1) || !wide.set(c0, c1, cc, d0, d1)) return false;
  impl->scorers[Impl::kWidthDiffNarrow] = narrow;
  impl->scorers[Impl::kWidthDiffWide] = wide;
  return true;
}

void CaliperDualEdge::get_function_width_diff_norm(double& a0, double& a1, double& ac, double& b0, double& b1,
                                                   double& c0, double& c1, double& cc, double& d0,
                                                   double& d1) const {
  impl->scorers[Impl::kWidthDiffNarrow].get(a0, a1, ac, b0, b1);
  impl->scorers[Impl::kWidthDiffWide].get(c0, c1, cc, d0, d1);
}

void CaliperDualEdge::enable_function_straddle(bool enable) { impl->straddle_enabled = enable; }
bool CaliperDualEdge::is_function_straddle_enabled() { return impl->straddle_enabled; }

void CaliperDualEdge::set_mask_region(const meridex::geometry::MultiPolygon2f& mask) {
  // get_mask_region hands out a reference to this very member, so a caller may pass it straight
  // back; the address test skips that self-assignment.
  if (&mask != &mask_region) mask_region = mask;
}
const meridex::geometry::MultiPolygon2f& CaliperDualEdge::get_mask_region() const { return mask_region; }

// Returns true only when at least one pair was kept. Old results and images are dropped before any
// check, so a failed run never leaves data from an earlier one.
bool CaliperDualEdge::execute(const Mat& image, const meridex::geometry::RotateRect2f& roi) {
  Impl& s = *impl;
  s.results.clear();
  s.project_image = Mat();
  s.contrast_image = Mat();
  detail::RectFrame frame;
  if (!detail::measurable_image(image) || !detail::rect_frame(roi, frame)) return false;
  std::vector<double> grey, contrast;
  if (detail::project_rect(image, frame, grey) < 3) return false;
  detail::contrast_profile(grey, s.half_size, contrast);
  // Stored before the edge search, so both profiles can be inspected even when no edge or pair is
  // found.
  s.project_image = detail::profile_mat(grey);
  s.contrast_image = detail::profile_mat(contrast);
  std::vector<detail::Edge> edges;
  for (const detail::Edge& e : detail::find_edges(grey, contrast, s.half_size, s.contrast_threshold)) {
    // Only the edge point itself is tested against the mask, so two unmasked edges can still pair
    // across a masked stretch.
    if (!detail::masked(mask_region, frame.point(e.pos))) edges.push_back(e);
  }
  // Pairs grow with the square of the edges: a noisy profile keeps its strongest edges only.
  constexpr size_t kMaxEdges = 1024;
  // 1024 edges give at most 1024 * 1023 / 2 = 523776 pairs.
  if (edges.size() > kMaxEdges) {
    std::vector<detail::Edge> strongest = edges;
    // Partitions a copy, because nth_element reorders its input while the pairing below relies on
    // the order of the edge list. Afterwards index 1023 holds the 1024th largest absolute
    // contrast.
    std::nth_element(strongest.begin(), strongest.begin() + kMaxEdges - 1, strongest.end(),
                     [](const detail::Edge& x, const detail::Edge& y) { return std::abs(x.contrast) > std::abs(y.contrast); });
    const double cut = std::abs(strongest[kMaxEdges - 1].contrast);
    edges.erase(std::remove_if(edges.begin(), edges.end(), [&](const detail::Edge& x) { return std::abs(x.contrast) < cut; }),
                edges.end());
    // Edges whose contrast equals the cut survive the erase, so ties can still leave more than the
    // limit.
    edges.resize(std::min(edges.size(), kMaxEdges));
  }
  // Prefix sums of the profile for the mean grey between two edges.
  std::vector<double> sums(grey.size() + 1, 0.0);
  // Counts the usable samples alongside the sums, so that a mean divides by the samples that
  // really contributed.
  std::vector<int> counts(grey.size() + 1, 0);
  for (size_t i = 0; i < grey.size(); ++i) {
    // False only for NaN, which would otherwise spoil every later prefix sum.
    const bool ok = grey[i] == grey[i];
    sums[i + 1] = sums[i] + (ok ? grey[i] : 0.0);
    counts[i + 1] = counts[i] + ok;
  }
  const double e = s.pair_width;
  // Candidates as (score, first edge, second edge); the results are built for the kept ones only.
  struct Candidate {
    double score;
    // Positions in the edge list, which must therefore stay unchanged until the results are built.
    size_t i, j;
  };
  std::vector<Candidate> pairs;
  for (size_t i = 0; i < edges.size(); ++i) {
    if (!detail::polarity_matches(static_cast<int>(s.polarity1), edges[i].contrast)) continue;
    for (size_t j = i + 1; j < edges.size(); ++j) {
      if (!detail::polarity_matches(static_cast<int>(s.polarity2), edges[j].contrast)) continue;
      const detail::Edge &a = edges[i], &b = edges[j];
      const double o1 = frame.offset(a.pos), o2 = frame.offset(b.pos);
      // With a pair width of 10 and edges at offsets -5 and 7, w is 12, m is 1 and diff is 0.2.
      const double w = o2 - o1, m = 0.5 * (o1 + o2), diff = (w - e) / e;
      // An edge exactly at offset zero counts as straddling.
      if (s.straddle_enabled && !(o1 <= 0 && o2 >= 0)) continue;
      // The mean grey strictly between the two edges (the samples whose centres lie inside).
      const size_t lo = static_cast<size_t>(std::floor(a.pos)) + 1, hi = static_cast<size_t>(std::ceil(b.pos));
      const int n_in = hi > lo ? counts[hi] - counts[lo] : 0;
      // Edges with no usable sample between them, such as 3.4 and 3.8, fall back to the mean of
      // their light values.
      const double gray = n_in > 0 ? (sums[hi] - sums[lo]) / n_in : 0.5 * (a.light + b.light);
      // Listed in Scorer order. The narrow and wide entries only hold their places; the loop skips
      // them.
      const double quantity[Impl::kScorers] = {0.5 * (std::abs(a.contrast) + std::abs(b.contrast)),
                                               std::abs(m),
                                               m,
                                               std::abs(m) / e,
                                               m / e,
                                               w / e,
                                               -diff,
                                               diff,
                                               std::abs(diff),
                                               gray};
      detail::ScoreProduct score;
      for (int k = 0; k < Impl::kScorers; ++k) {
        if (k == Impl::kWidthDiffNarrow || k == Impl::kWidthDiffWide) continue;
        if (s.scorers[k].enabled) score.add(s.scorers[k](quantity[k]));
      }
      if (s.width_diff_enabled) {
        // Only one half applies to a pair, and it receives a non-negative amount: a width of 8
        // against 10 gives the narrow map 0.2. An exact match goes to the wide map.
        score.add(diff < 0 ? s.scorers[Impl::kWidthDiffNarrow](-diff) : s.scorers[Impl::kWidthDiffWide](diff));
      }
      // A pair scoring zero is no result at all, so it cannot fill a place in the requested
      // number.
      if (score.value() <= 0) continue;
      pairs.push_back(Candidate{score.value(), i, j});
    }
  }
  // Best score first; among equal scores, in order along the region.
  const auto better = [](const Candidate& x, const Candidate& y) {
    // The index tie-break makes the ranking fully determined, since partial_sort does not keep
    // equal elements in order.
    return x.score != y.score ? x.score > y.score : (x.i != y.i ? x.i < y.i : x.j < y.j);
  };
  const size_t keep = std::min(pairs.size(), static_cast<size_t>(s.max_results));
  std::partial_sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(keep), pairs.end(), better);
  for (size_t k = 0; k < keep; ++k) {
    const detail::Edge &a = edges[pairs[k].i], &b = edges[pairs[k].j];
    const double o1 = frame.offset(a.pos), o2 = frame.offset(b.pos);
    CaliperDualEdgeResult r;
    r.score = pairs[k].score;
    r.center_point = frame.point(0.5 * (a.pos + b.pos));
    r.center_offset = 0.5 * (o1 + o2);
    r.two_edge_width = o2 - o1;
    r.edge1_point = frame.point(a.pos);
    r.edge1_point_offset = o1;
    r.edge1_point_contrast = a.contrast;
    r.edge2_point = frame.point(b.pos);
    r.edge2_point_offset = o2;
    r.edge2_point_contrast = b.contrast;
    s.results.push_back(r);
  }
  return !s.results.empty();
}

int CaliperDualEdge::get_result_num() const { return static_cast<int>(impl->results.size()); }

bool CaliperDualEdge::get_caliper_result(unsigned int index, CaliperDualEdgeResult& res) const {
  return detail::copy_result(impl->results, index, res);
}

const Mat& CaliperDualEdge::get_project_image() const { return impl->project_image; }
const Mat& CaliperDualEdge::get_contrast_image() const { return impl->contrast_image; }
// Empties the result list only; the two profile images remain.
void CaliperDualEdge::clear_result() { impl->results.clear(); }

}  // namespace ovix
