// The single-edge caliper and the annular caliper: one edge list from the measurement core,
// filtered, scored, ordered and cut the same way for a rectangle and for an annular sector.

#include <algorithm>
#include <cmath>

#include "measure/detail/edges.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

// Finds edges along a grey profile projected from an image region, for a rectangle and for an
// annular sector. Each execute drops the old results and profile, builds a frame from the region,
// projects the image into the profile and passes it to qualify, which filters and scores the
// edges. The rectangle lets qualify order and cut the list; the annulus asks for the uncut list
// and does both itself. Settings and the last profile live in Impl, which the annular caliper
// reaches through the single-edge caliper it holds, while each class keeps its own results.
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Holds the settings, the scorers and the last profile. Its members are public because both
// calipers' execute methods fill grey directly before they call qualify.
class CaliperSingleEdge::Impl {
 public:
  Impl() {
    scorers[kContrast].enabled = true;
    scorers[kContrast].set(255, 0, 0, 1, 0);
    // Gives all scorers after contrast one curve first; the three polarity scorers are then
    // overwritten, so only the two centre scorers keep 0 to 100.
    for (int i = kCenterDistance; i < kScorers; ++i) scorers[i].set(0, 100, 100, 1, 0);
    scorers[kPolarity].set(255, 0, 0, 1, 0);
    scorers[kLightPolarity].set(255, 0, 0, 1, 0);
    scorers[kDarkPolarity].set(0, 255, 255, 1, 0);
  }

  // The values index both scorers and the quantity array in qualify, so the order here and there
  // must agree. A new scorer goes before kScorers, which serves as the count.
  enum Scorer { kContrast, kCenterDistance, kCenterOffset, kPolarity, kLightPolarity, kDarkPolarity, kScorers };

  // An edge that passed the thresholds, the polarity, the mask and the scorers.
  struct Found {
    detail::Edge edge;
    double offset;  // from the profile's centre along the search direction
    meridex::geometry::Point2f point;
    double score;
  };

  // The qualifying edges of a profile, in the caliper's order and cut to at most `limit` (none
  // when limit <= 0).  centred(pos) is the offset of a position from the profile's centre and
  // point(pos) its image point.
  template <class Centred, class PointAt>
  std::vector<Found> qualify(const std::vector<double>& grey, const meridex::geometry::MultiPolygon2f& mask,
                             Centred centred, PointAt point, int limit, bool order_by_edge_order) {
    detail::contrast_profile(grey, half_size, contrast);
    // Set only once both profiles are filled, so that the next image getter rebuilds its images
    // from this pair.
    images_stale = true;
    std::vector<Found> found;
    for (const detail::Edge& e : detail::find_edges(grey, contrast, half_size, contrast_threshold)) {
      if (e.sensitivity < sensitivity_threshold) continue;
      if (!detail::polarity_matches(static_cast<int>(polarity), e.contrast)) continue;
      // The mask is tested at the edge's image point, not at its profile position, so the point
      // has to be worked out before the test.
      const meridex::geometry::Point2f p = point(e.pos);
      if (detail::masked(mask, p)) continue;
      const double off = centred(e.pos);
      // Listed in Scorer order. The distance is the unsigned offset and the contrast scorer sees a
      // magnitude, while the offset and polarity scorers see the sign: an edge 12 before the
      // centre gives 12 and -12.
      const double quantity[kScorers] = {std::abs(e.contrast), std::abs(off), off, e.contrast, e.light, e.dark};
      detail::ScoreProduct score;
      for (int i = 0; i < kScorers; ++i) {
        if (scorers[i].enabled) score.add(scorers[i](quantity[i]));
      }
      // A score of zero rejects the edge outright rather than ranking it last, so an enabled
      // scorer also acts as a filter.
      if (score.value() <= 0) continue;
      found.push_back(Found{e, off, p, score.value()});
    }
    if (order_by_edge_order) {
      // The sort is stable, so edges with equal keys stay in the order find_edges gave them. Any
      // order other than first or last edge falls through to the best score.
      std::stable_sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        if (order == EdgeOrderType::kFirstEdge) return a.edge.pos < b.edge.pos;
        if (order == EdgeOrderType::kLastEdge) return a.edge.pos > b.edge.pos;
        return a.score > b.score;
      });
    }
    // Cutting comes after sorting, so the edges kept are the leading ones of the chosen order:
    // with 10 found and a limit of 3, the best three or the first three along the profile.
    if (limit > 0 && found.size() > static_cast<size_t>(limit)) found.resize(static_cast<size_t>(limit));
    return found;
  }

  // The offset is passed separately because the two calipers report different ones: the rectangle
  // the signed distance from the centre, the annulus the arc length from the start of the profile.
  static CaliperSingleEdgeResult result_of(const Found& f, double offset, double angle) {
    CaliperSingleEdgeResult r;
    r.score = f.score;
    r.edge_point = f.point;
    r.offset = offset;
    r.contrast = f.edge.contrast;
    r.angle = meridex::geometry::Radian(static_cast<float>(angle));
    r.sensitivity = f.edge.sensitivity;
    r.polarity = detail::polarity_of(f.edge.contrast);
    return r;
  }

  EdgePolarityType polarity = EdgePolarityType::kBoth;
  double sensitivity_threshold = 0.0;
  double contrast_threshold = 10.0;
  int half_size = 2;
  int max_results = 1;
  EdgeOrderType order = EdgeOrderType::kBestScore;
  detail::ScoreMap scorers[kScorers];
  // The last profile and its edge filter; the images of them are made when first asked for.
  std::vector<double> grey, contrast;
  // Mutable because the const image getters build them on demand; images_stale tells whether they
  // lag behind grey and contrast.
  mutable Mat project_image, contrast_image;
  mutable bool images_stale = false;

  // Forgets the last profile.
  void clear_profile() {
    grey.clear();
    contrast.clear();
    project_image = Mat();
    contrast_image = Mat();
    images_stale = false;
  }
  void make_images() const {
    if (!images_stale) return;
    project_image = detail::profile_mat(grey);
    contrast_image = detail::profile_mat(contrast);
    images_stale = false;
  }
};

CaliperSingleEdge::CaliperSingleEdge() : impl(std::make_shared<Impl>()) {}
CaliperSingleEdge::~CaliperSingleEdge() = default;

void CaliperSingleEdge::set_edge_polarity(EdgePolarityType edge_polarity) {
  // A value that fails the check leaves the current setting as it was.
  if (detail::names_enumerator(edge_polarity, 2)) impl->polarity = edge_polarity;
}
EdgePolarityType CaliperSingleEdge::get_edge_polarity() const { return impl->polarity; }

bool CaliperSingleEdge::set_sensitivity_threshold(double v) {
  // Written as a negated range test so that NaN, for which every comparison is false, is refused
  // too.
  if (!(v >= 0 && v <= 1)) return false;
  impl->sensitivity_threshold = v;
  return true;
}
double CaliperSingleEdge::get_sensitivity_threshold() const { return impl->sensitivity_threshold; }

bool CaliperSingleEdge::set_contrast_threshold(double v) {
  if (!detail::valid_contrast_threshold(v)) return false;
  impl->contrast_threshold = v;
  return true;
}
double CaliperSingleEdge::get_contrast_threshold() const { return impl->contrast_threshold; }

bool CaliperSingleEdge::set_filter_half_size(int size) {
  if (!detail::valid_filter_half_size(size)) return false;
  impl->half_size = size;
  return true;
}
int CaliperSingleEdge::get_filter_half_size() const { return impl->half_size; }

bool CaliperSingleEdge::set_max_result_num(int num) {
  // Zero is refused here because qualify reads a limit of 0 as no limit at all.
  if (num < 1) return false;
  impl->max_results = num;
  return true;
}
int CaliperSingleEdge::get_max_result_num() const { return impl->max_results; }

void CaliperSingleEdge::set_edge_order(EdgeOrderType type) {
  if (detail::names_enumerator(type, 2)) impl->order = type;
}
EdgeOrderType CaliperSingleEdge::get_edge_order() const { return impl->order; }

void CaliperSingleEdge::set_mask_region(const meridex::geometry::MultiPolygon2f& mask) {
  // get_mask_region hands out a reference to this very member, so a caller may pass it straight
  // back; the copy is then skipped.
  if (&mask != &mask_region) mask_region = mask;
}
const meridex::geometry::MultiPolygon2f& CaliperSingleEdge::get_mask_region() const { return mask_region; }

// Defines the enable, query, set and get methods of one scorer. The index is looked up inside
// Impl, so it must be one of the Scorer names.
#define OVIX_SINGLE_SCORER(name, index)                                                                     \
  void CaliperSingleEdge::enable_function_##name(bool enable) { impl->scorers[Impl::index].enabled = enable; } \
  bool CaliperSingleEdge::is_function_##name##_enabled() { return impl->scorers[Impl::index].enabled; }        \
  bool CaliperSingleEdge::set_function_##name(double x0, double x1, double xc, double y0, double y1) {         \
    return impl->scorers[Impl::index].set(x0, x1, xc, y0, y1);                                                \
  }                                                                                                           \
  void CaliperSingleEdge::get_function_##name(double& x0, double& x1, double& xc, double& y0, double& y1)      \
      const {                                                                                                 \
    impl->scorers[Impl::index].get(x0, x1, xc, y0, y1);                                                       \
  }
OVIX_SINGLE_SCORER(contrast, kContrast)
OVIX_SINGLE_SCORER(center_distance, kCenterDistance)
OVIX_SINGLE_SCORER(center_offset, kCenterOffset)
OVIX_SINGLE_SCORER(polarity, kPolarity)
OVIX_SINGLE_SCORER(light_polarity, kLightPolarity)
OVIX_SINGLE_SCORER(dark_polarity, kDarkPolarity)
#undef OVIX_SINGLE_SCORER

bool CaliperSingleEdge::execute(const Mat& image, const meridex::geometry::RotateRect2f& roi) {
  // Results and profile go before any check, so a refused image or region leaves nothing of the
  // previous call behind.
  results.clear();
  impl->clear_profile();
  detail::RectFrame frame;
  if (!detail::measurable_image(image) || !detail::rect_frame(roi, frame)) return false;
  std::vector<double>& grey = impl->grey;
  // A profile under three samples ends the call before qualify, so images_stale stays false and
  // the image getters return empty images.
  if (detail::project_rect(image, frame, grey) < 3) return false;
  // The lambdas hold frame by reference, which is sound because qualify uses them only during this
  // call.
  const auto found = impl->qualify(
      grey, mask_region, [&](double pos) { return frame.offset(pos); }, [&](double pos) { return frame.point(pos); },
      impl->max_results, true);
  for (const Impl::Found& f : found) results.push_back(Impl::result_of(f, f.offset, 0.0));
  // False also when the profile was measured but no edge qualified; the profile and its images can
  // still be fetched then.
  return !results.empty();
}

int CaliperSingleEdge::get_result_num() const { return static_cast<int>(results.size()); }

bool CaliperSingleEdge::get_caliper_result(unsigned int index, CaliperSingleEdgeResult& res) const {
  return detail::copy_result(results, index, res);
}

// The reference is to a member that the next execute replaces, so a caller who needs the image
// longer has to keep a copy.
const Mat& CaliperSingleEdge::get_project_image() const {
  impl->make_images();
  return impl->project_image;
}
const Mat& CaliperSingleEdge::get_contrast_image() const {
  impl->make_images();
  return impl->contrast_image;
}

// Drops the results only; the last profile and its images remain available.
void CaliperSingleEdge::clear_result() { results.clear(); }

// ---- Annular caliper ----

AnnularCaliper::AnnularCaliper() { caliper.impl->max_results = 0; }
AnnularCaliper::~AnnularCaliper() = default;

// These settings are stored in the inner caliper, whose qualify reads them, and pass the same
// checks as for the rectangle.
void AnnularCaliper::set_edge_polarity(EdgePolarityType p) { caliper.set_edge_polarity(p); }
EdgePolarityType AnnularCaliper::get_edge_polarity() const { return caliper.get_edge_polarity(); }
bool AnnularCaliper::set_sensitivity_threshold(double v) { return caliper.set_sensitivity_threshold(v); }
double AnnularCaliper::get_sensitivity_threshold() const { return caliper.get_sensitivity_threshold(); }
bool AnnularCaliper::set_contrast_threshold(double v) { return caliper.set_contrast_threshold(v); }
double AnnularCaliper::get_contrast_threshold() const { return caliper.get_contrast_threshold(); }
bool AnnularCaliper::set_filter_half_size(int size) { return caliper.set_filter_half_size(size); }
int AnnularCaliper::get_filter_half_size() const { return caliper.get_filter_half_size(); }

bool AnnularCaliper::set_max_result_num(int num) {
  // Unlike the single-edge caliper this accepts 0, which makes execute return every qualifying
  // edge.
  if (num < 0) return false;
  max_result_num = num;
  return true;
}
int AnnularCaliper::get_max_result_num() const { return max_result_num; }

void AnnularCaliper::enable_angle_normalization(bool enable) { angle_normalization = enable; }
bool AnnularCaliper::is_angle_normalization() { return angle_normalization; }

void AnnularCaliper::set_edge_sort_type(CaliperEdgeSortType type) {
  // Any value but these two is ignored and the current order stays.
  if (type == kCaliperEdgeSortByScore || type == kCaliperEdgeSortByDirection) sort_type = type;
}
CaliperEdgeSortType AnnularCaliper::get_edge_sort_type() { return sort_type; }

bool AnnularCaliper::execute(const Mat& image, const meridex::geometry::Arc2f& roi, float radius_end) {
  results.clear();
  result_count = 0;
  caliper.impl->clear_profile();
  detail::AnnulusFrame frame;
  if (image.empty() || image.type() != OV_8UC1 || !detail::annulus_frame(roi, radius_end, frame)) return false;
  // Stored only once the frame is accepted, so a refused region leaves the earlier arc in place.
  arc = roi;
  std::vector<double>& grey = caliper.impl->grey;
  if (detail::project_annulus(image, frame, grey) < 3) return false;
  // Edge points and arc lengths refer to the circle midway between the two radii.
  const double mid = 0.5 * (frame.r0 + frame.r1);
  // The span may be negative, hence the magnitude. Radii 80 and 120 with a quarter turn over 157
  // samples give 100 * 1.5708 / 157, about 1.0005 per sample.
  const double step = std::abs(frame.span) * mid / frame.n;  // arc length between samples
  auto point = [&](double pos) {
    const double a = frame.angle(pos);
    return meridex::geometry::Point2f(static_cast<float>(frame.cx + mid * std::cos(a)),
                                      static_cast<float>(frame.cy + mid * std::sin(a)));
  };
  // The half sample places a position at the middle of its sample. With n = 100 and a step of 1,
  // position 0 gives -49.5 and position 49.5 gives 0.
  auto centred = [&](double pos) { return (pos + 0.5 - 0.5 * frame.n) * step; };
  // Asks for no order and no limit: a cut made here would come before the sort by sort_type and
  // could drop edges that belong in front.
  auto found = caliper.impl->qualify(grey, caliper.mask_region, centred, point, 0, false);
  if (sort_type == kCaliperEdgeSortByDirection) {
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.edge.pos < b.edge.pos; });
  } else {
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  }
  if (max_result_num > 0 && found.size() > static_cast<size_t>(max_result_num)) {
    found.resize(static_cast<size_t>(max_result_num));
  }
  for (const auto& f : found) {
    double a = frame.angle(f.edge.pos);
    if (angle_normalization) {
      // fmod keeps the sign of its argument, so a negative angle needs a full turn added: -pi/2
      // stays -pi/2 and then becomes 3pi/2.
      a = std::fmod(a, 2 * kPi);
      if (a < 0) a += 2 * kPi;
      // A tiny negative angle plus a full turn can round to exactly 2pi, which would fall outside
      // the half-open range [0, 2pi).
      if (a >= 2 * kPi) a = 0;
    }
    // This offset runs from the start of the arc, not from its centre as the scorers saw it: with
    // 100 samples and a step of 1, position 49.5 is reported as 50.
    results.push_back(CaliperSingleEdge::Impl::result_of(f, (f.edge.pos + 0.5) * step, a));
  }
  result_count = static_cast<int>(results.size());
  return !results.empty();
}

int AnnularCaliper::get_result_num() const { return static_cast<int>(results.size()); }

bool AnnularCaliper::get_caliper_result(unsigned int index, CaliperSingleEdgeResult& res) const {
  return detail::copy_result(results, index, res);
}

std::vector<CaliperSingleEdgeResult> AnnularCaliper::get_caliper_results() const { return results; }

}  // namespace ovix
