// Shape-match results and result sets.

#include <algorithm>
#include <cmath>

#include "match/template_state.h"

namespace ovix {

// Keeps the state of a shape match behind the public result and result-set classes, and works out
// the bounding rectangle, region matrix and moved features from it on request. Library code fills
// results and sets through TemplateMatchAccess, while callers read them through the getters. Both
// constructors allocate the state, so the getters read it without a null check.
class TemplateMatchResult::Impl : public detail::ResultState {};

class TemplateMatchResultSet::Impl {
 public:
  std::vector<TemplateMatchResult> results;
};

namespace {

// Fills row by row: a[2] and a[5] land in the last column, the translation.
Mat mat_2x3(const std::array<double, 6>& a) {
  Mat m(2, 3, OV_64FC1);
  for (int i = 0; i < 6; ++i) m.at<double>(i / 3, i % 3) = a[i];
  return m;
}

}  // namespace

TemplateMatchResult::TemplateMatchResult() : impl(std::make_shared<Impl>()) {}

double TemplateMatchResult::get_size_x() const { return impl->size_x; }
double TemplateMatchResult::get_size_y() const { return impl->size_y; }
meridex::geometry::Radian TemplateMatchResult::get_rotation() const {
  return meridex::geometry::Radian(static_cast<float>(impl->pose.angle));
}
// The common scale cancels out: scale_x 2 and scale_y 1 give 0.5.
double TemplateMatchResult::get_aspect() const { return impl->pose.scale_y / impl->pose.scale_x; }
// A pose scales along the model's axes and then rotates, which leaves no shear.
double TemplateMatchResult::get_shear_angle() const { return 0.0; }
double TemplateMatchResult::get_score() const { return impl->score; }
double TemplateMatchResult::get_contrast() const { return impl->contrast; }

// The upright box around the mapped unit square, so a rotated match gets a larger box than its
// region. With {0, -2, 5, 4, 0, 1} the corners are (5,1), (5,5), (3,5) and (3,1), giving origin
// (3,1), width 2 and height 4.
meridex::geometry::Rect2f TemplateMatchResult::match_rect() const {
  const auto& a = impl->unit_square;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    const float x = static_cast<float>(a[0] * uv[i][0] + a[1] * uv[i][1] + a[2]);
    const float y = static_cast<float>(a[3] * uv[i][0] + a[4] * uv[i][1] + a[5]);
    // The first corner seeds all four bounds; otherwise the initial zeros would stretch the box to
    // the image origin.
    if (i == 0 || x < x0) x0 = x;
    if (i == 0 || x > x1) x1 = x;
    if (i == 0 || y < y0) y0 = y;
    if (i == 0 || y > y1) y1 = y;
  }
  return meridex::geometry::Rect2f(meridex::geometry::Point2f(x0, y0), x1 - x0, y1 - y0);
}

Mat TemplateMatchResult::match_region() const { return mat_2x3(impl->unit_square); }
double TemplateMatchResult::get_weighted_score() const { return impl->weighted_score; }
double TemplateMatchResult::get_eval() const { return impl->eval; }
double TemplateMatchResult::get_clutter() const { return impl->clutter; }
double TemplateMatchResult::get_coverage() const { return impl->coverage; }
double TemplateMatchResult::get_fit_error() const { return impl->fit_error; }
bool TemplateMatchResult::accepted() const { return impl->accepted; }
bool TemplateMatchResult::is_fine_stage() const { return impl->fine_stage; }
int TemplateMatchResult::get_model_index() const { return impl->model_index; }
int TemplateMatchResult::get_dof_index() const { return impl->dof_index; }
Mat TemplateMatchResult::get_transform() const { return mat_2x3(impl->transform); }
meridex::geometry::Point2f TemplateMatchResult::get_auxiliary_model_origin1() const { return impl->aux1; }
meridex::geometry::Point2f TemplateMatchResult::get_auxiliary_model_origin2() const { return impl->aux2; }

PointFeatArraySet TemplateMatchResult::get_feature(const PointFeatArraySet& trainfeature) const {
  const auto& t = impl->transform;
  // Gradient directions are normals: they move with the inverse transpose of the linear part.
  const double det = t[0] * t[4] - t[1] * t[3];
  PointFeatArraySet out = trainfeature;
  for (auto& chain : out.point_features) {
    for (auto& f : chain) {
      // Both old coordinates are read first, since the second row still needs x after f.pt.x is
      // overwritten.
      const double x = f.pt.x, y = f.pt.y;
      f.pt.x = static_cast<float>(t[0] * x + t[1] * y + t[2]);
      f.pt.y = static_cast<float>(t[3] * x + t[4] * y + t[5]);
      // A singular transform still moves the points but leaves their angles as trained.
      if (det != 0) {
        const double cx = std::cos(f.angle), cy = std::sin(f.angle);
        // Dividing by det keeps the direction right for a mirroring transform, whose det is
        // negative; atan2 ignores the length. Stretching x by 2 turns a 45 degree normal to about
        // 63.4 degrees.
        const double nx = (t[4] * cx - t[3] * cy) / det, ny = (-t[1] * cx + t[0] * cy) / det;
        f.angle = std::atan2(ny, nx);
      }
    }
  }
  return out;
}

TemplateMatchResultSet::TemplateMatchResultSet() : impl(std::make_shared<Impl>()) {}
TemplateMatchResultSet::~TemplateMatchResultSet() = default;

void TemplateMatchResultSet::reset() { impl->results.clear(); }
long TemplateMatchResultSet::get_results_num() const { return static_cast<long>(impl->results.size()); }
// Returns a copy of the list, so a later reset() does not empty the caller's.
std::vector<TemplateMatchResult> TemplateMatchResultSet::get_results() const { return impl->results; }
TemplateMatchResult TemplateMatchResultSet::get_result(long index) const {
  // An index out of range yields a default-constructed result, not an exception.
  if (index < 0 || index >= static_cast<long>(impl->results.size())) return TemplateMatchResult();
  return impl->results[static_cast<size_t>(index)];
}

namespace detail {

TemplateMatchResult TemplateMatchAccess::make_result(const ResultState& state) {
  TemplateMatchResult r;
  // The cast selects the base's assignment, copying the whole state into the Impl just allocated.
  static_cast<ResultState&>(*r.impl) = state;
  return r;
}
ResultState& TemplateMatchAccess::state(TemplateMatchResult& result) { return *result.impl; }
const ResultState& TemplateMatchAccess::state(const TemplateMatchResult& result) { return *result.impl; }
// Hands out the set's own list, so changes through the reference show in the set.
std::vector<TemplateMatchResult>& TemplateMatchAccess::results(TemplateMatchResultSet& set) { return set.impl->results; }

}  // namespace detail
}  // namespace ovix
