// The measure-pairs caliper: consecutive edge pairs from the measurement core's edge list.

#include <cmath>

#include "measure/detail/edges.h"
#include "ovix/measure/measure.h"

namespace ovix {

// Settings that execute() reads and the setters guard. With the default polarities a pair is a
// bright band: the profile rises at its first edge and falls at its second.
class CaliperMeasurePairs::Impl {
 public:
  EdgePolarityType polarity1 = EdgePolarityType::kDarkToLight;
  EdgePolarityType polarity2 = EdgePolarityType::kLightToDark;
  double contrast_threshold = 10.0;
  int half_size = 2;
  SelectType select = SelectType::kAll;
  meridex::geometry::MultiPolygon2f mask;
};

CaliperMeasurePairs::CaliperMeasurePairs() : impl(std::make_shared<Impl>()) {}
CaliperMeasurePairs::~CaliperMeasurePairs() = default;

// The two polarities change together or not at all: one invalid value leaves both old ones in
// place, with no report to the caller.
void CaliperMeasurePairs::set_edge_polarity(EdgePolarityType p1, EdgePolarityType p2) {
  if (detail::names_enumerator(p1, 2) && detail::names_enumerator(p2, 2)) {
    impl->polarity1 = p1;
    impl->polarity2 = p2;
  }
}
EdgePolarityType CaliperMeasurePairs::get_edge1_polarity() const { return impl->polarity1; }
EdgePolarityType CaliperMeasurePairs::get_edge2_polarity() const { return impl->polarity2; }

void CaliperMeasurePairs::set_contrast_threshold(double v) {
  if (detail::valid_contrast_threshold(v)) impl->contrast_threshold = v;
}
double CaliperMeasurePairs::get_contrast_threshold() const { return impl->contrast_threshold; }

bool CaliperMeasurePairs::set_filter_half_size(int size) {
  if (!detail::valid_filter_half_size(size)) return false;
  impl->half_size = size;
  return true;
}
int CaliperMeasurePairs::get_filter_half_size() const { return impl->half_size; }

void CaliperMeasurePairs::set_select_type(SelectType type) {
  if (detail::names_enumerator(type, 2)) impl->select = type;
}
CaliperMeasurePairs::SelectType CaliperMeasurePairs::get_select_type() const { return impl->select; }

void CaliperMeasurePairs::set_mask_region(const meridex::geometry::MultiPolygon2f& mask) {
  // get_mask_region() returns a reference to this very member, so a caller may pass it straight
  // back; the address test skips that self-assignment.
  if (&mask != &impl->mask) impl->mask = mask;
}
const meridex::geometry::MultiPolygon2f& CaliperMeasurePairs::get_mask_region() const { return impl->mask; }

bool CaliperMeasurePairs::execute(const Mat& image, const meridex::geometry::RotateRect2f& roi,
                                  CaliperMeasurePairsResults& results) {
  // Cleared before any check, so a call that returns false leaves empty results and not those of
  // an earlier image.
  results = CaliperMeasurePairsResults();
  const Impl& s = *impl;
  detail::RectFrame frame;
  if (!detail::measurable_image(image) || !detail::rect_frame(roi, frame)) return false;
  std::vector<double> grey, contrast;
  // A projection of fewer than three samples is refused before the contrast profile is built.
  if (detail::project_rect(image, frame, grey) < 3) return false;
  detail::contrast_profile(grey, s.half_size, contrast);
  struct Pair {
    detail::Edge a, b;
  };
  std::vector<Pair> pairs;
  detail::Edge first{};
  bool open = false;  // a first edge waits for its second
  // Greedy pairing in list order. With the default polarities, take rising edges at 5 and 8 and
  // falling edges at 20 and 30: 5 opens, 8 is skipped because it cannot close, 20 closes the pair
  // (5, 20), and 30 cannot open a new one. A first edge still open at the end is dropped.
  for (const detail::Edge& e : detail::find_edges(grey, contrast, s.half_size, s.contrast_threshold)) {
    // Masked edges are skipped before the pairing, so they neither open nor close a pair; two
    // edges on either side of a masked one can still be joined.
    if (detail::masked(s.mask, frame.point(e.pos))) continue;
    if (!open) {
      open = detail::polarity_matches(static_cast<int>(s.polarity1), e.contrast);
      first = e;
    } else if (detail::polarity_matches(static_cast<int>(s.polarity2), e.contrast)) {
      pairs.push_back(Pair{first, e});
      open = false;
    }
  }
  // Finding no pair counts as failure. The return also guarantees one element for the iterator
  // arithmetic of the two selections below.
  if (pairs.empty()) return false;
  if (s.select == SelectType::kFirstOnly) pairs.erase(pairs.begin() + 1, pairs.end());
  if (s.select == SelectType::kLastOnly) pairs.erase(pairs.begin(), pairs.end() - 1);
  for (size_t k = 0; k < pairs.size(); ++k) {
    const Pair& p = pairs[k];
    results.edge1_pts.push_back(frame.point(p.a.pos));
    results.edge1_contrasts.push_back(p.a.contrast);
    results.edge1_polarities.push_back(detail::polarity_of(p.a.contrast));
    results.edge2_pts.push_back(frame.point(p.b.pos));
    results.edge2_contrasts.push_back(p.b.contrast);
    results.edge2_polarities.push_back(detail::polarity_of(p.b.contrast));
    results.center_pts.push_back(frame.point(0.5 * (p.a.pos + p.b.pos)));
    results.intral_distances.push_back(p.b.pos - p.a.pos);
    // Gaps lie between neighbours, so these two lists are one entry shorter than the others: entry
    // k - 1 belongs to pairs k - 1 and k. Pairs (10, 14) and (20, 26) give inner distances 4 and
    // 6, one inter distance 20 - 14 = 6 and one centre distance 23 - 12 = 11.
    if (k > 0) {
      const Pair& q = pairs[k - 1];
      results.inter_distances.push_back(p.a.pos - q.b.pos);
      results.center_distances.push_back(0.5 * (p.a.pos + p.b.pos) - 0.5 * (q.a.pos + q.b.pos));
    }
  }
  return true;
}

}  // namespace ovix
