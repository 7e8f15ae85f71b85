// The parameters of edge inspection: scores, fit, defects and gaps, with their acceptance rules.

#include <cmath>

#include "measure/detail/edges.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

// 0 <= lo <= hi; infinity is a valid upper end ("no limit"), NaN never.
bool valid_range(double lo, double hi) { return lo >= 0 && lo <= hi; }

// Both sort setters and both is_valid() checks go through this test, so a value that a setter
// would ignore also fails validation.
bool valid_sort_type(EdgeFlawSortType type) { return detail::names_enumerator(type, kEdgeFlawSortByPos); }

}  // namespace

// ---- SingleEdgeScoreParams ----

void SingleEdgeScoreParams::enable_first_edge(bool enable) { first_edge_enabled = enable; }
bool SingleEdgeScoreParams::get_first_edge_enabled() const { return first_edge_enabled; }
void SingleEdgeScoreParams::enable_strongest_edge(bool enable) { strongest_edge_enabled = enable; }
bool SingleEdgeScoreParams::get_strongest_edge_enabled() const { return strongest_edge_enabled; }
// The range includes both ends, so 0 and 255 are stored while -1 and 256 return false and leave
// the previous threshold in place.
bool SingleEdgeScoreParams::set_score_threshold(int threshold) {
  if (threshold < 0 || threshold > 255) return false;
  score_threshold = threshold;
  return true;
}
int SingleEdgeScoreParams::get_score_threshold() const { return score_threshold; }

// ---- DualEdgeScoreParams ----

void DualEdgeScoreParams::set_single_edge_score_param(const SingleEdgeScoreParams& param) {
  single_edge_score_param = param;
}
SingleEdgeScoreParams DualEdgeScoreParams::get_single_edge_score_param() const { return single_edge_score_param; }
void DualEdgeScoreParams::enable_pair_size(bool enable) { pair_size_enabled = enable; }
bool DualEdgeScoreParams::get_pair_size_enabled() const { return pair_size_enabled; }
bool DualEdgeScoreParams::set_pair_size(double size) {
  // The negated comparison also catches NaN, which a plain size <= 0 would let through. Unlike the
  // upper end of a range, the pair size may not be infinite.
  if (!(size > 0) || !std::isfinite(size)) return false;
  pair_size = size;
  return true;
}
double DualEdgeScoreParams::get_pair_size() const { return pair_size; }

// ---- EdgeFitParams ----

void EdgeFitParams::enable_filter_outliers(bool enable) { filter_outliers_enabled = enable; }
bool EdgeFitParams::get_filter_outliers_enabled() const { return filter_outliers_enabled; }
bool EdgeFitParams::set_fit_distance_filter(int distance) {
  // Accepts 1 to 1048576. Zero is no way to switch the filter off; that is what
  // enable_filter_outliers() is for, and the distance is kept whichever way the flag stands.
  if (distance < 1 || distance > (1 << 20)) return false;
  fit_distance_filter = distance;
  return true;
}
int EdgeFitParams::get_fit_distance_filter() const { return fit_distance_filter; }
void EdgeFitParams::enable_rescore(bool enable) { rescore_enabled = enable; }
bool EdgeFitParams::get_rescore_enabled() const { return rescore_enabled; }
void EdgeFitParams::enable_refit(bool enable) { refit_enabled = enable; }
bool EdgeFitParams::get_refit_enabled() const { return refit_enabled; }

// ---- EdgeGapParams ----

bool EdgeGapParams::set_gap_maxnum(int max_num) {
  // At least one gap must be allowed, so a caller turns gaps off with enable_gap(false) and not
  // with a count of 0.
  if (max_num < 1) return false;
  max_gaps_num = max_num;
  return true;
}
int EdgeGapParams::get_gap_maxnum() const { return max_gaps_num; }
void EdgeGapParams::enable_gap(bool enable) { gap_enabled = enable; }
bool EdgeGapParams::get_gap_enabled() const { return gap_enabled; }
// Both ends are checked as a pair before either is stored, so a refused call leaves the old range
// whole. (3, 3) is accepted, (0, infinity) means no limit, and (5, 2), (-1, 4) or a NaN end return
// false.
bool EdgeGapParams::set_gap_size(double min_size, double max_size) {
  if (!valid_range(min_size, max_size)) return false;
  gap_min = min_size;
  gap_max = max_size;
  return true;
}
void EdgeGapParams::get_gap_size(double& min_size, double& max_size) const {
  min_size = gap_min;
  max_size = gap_max;
}
void EdgeGapParams::enable_ignore_gap_end(bool enable) { ignore_gap_end = enable; }
bool EdgeGapParams::get_ignore_gap_end_enabled() const { return ignore_gap_end; }
// With no return value, an invalid type is dropped silently and the earlier order stays; a caller
// can tell only by reading the type back.
void EdgeGapParams::set_gaps_sort_type(EdgeFlawSortType type) {
  if (valid_sort_type(type)) st_sort_type = type;
}
EdgeFlawSortType EdgeGapParams::get_gaps_sort_type() const { return st_sort_type; }
// Repeats the rules of the setters on the stored values. gap_enabled plays no part, so a bad range
// fails even while gaps are switched off.
bool EdgeGapParams::is_valid() { return max_gaps_num >= 1 && valid_range(gap_min, gap_max) && valid_sort_type(st_sort_type); }

// ---- EdgePositionDefectParams ----

bool EdgePositionDefectParams::set_defect_max_num(int max_num) {
  if (max_num < 1) return false;
  max_defects_num = max_num;
  return true;
}
int EdgePositionDefectParams::get_defect_max_num() const { return max_defects_num; }
// Distance has no enable flag among these methods, unlike size and area; to lift the limit, pass
// (0, infinity).
bool EdgePositionDefectParams::set_defect_distance(double lo, double hi) {
  if (!valid_range(lo, hi)) return false;
  min_distance = lo;
  max_distance = hi;
  return true;
}
void EdgePositionDefectParams::get_defect_distance(double& lo, double& hi) const {
  lo = min_distance;
  hi = max_distance;
}
void EdgePositionDefectParams::enable_defect_size(bool enable) { size_enabled = enable; }
bool EdgePositionDefectParams::get_defect_size_enabled() const { return size_enabled; }
// The limits are stored whether or not the size check is enabled, so this and enable_defect_size()
// can be called in either order, and switching the check off and on again keeps the range.
bool EdgePositionDefectParams::set_defect_size(double lo, double hi) {
  if (!valid_range(lo, hi)) return false;
  min_size = lo;
  max_size = hi;
  return true;
}
void EdgePositionDefectParams::get_defect_size(double& lo, double& hi) const {
  lo = min_size;
  hi = max_size;
}
void EdgePositionDefectParams::enable_defect_area(bool enable) { area_enabled = enable; }
bool EdgePositionDefectParams::get_defect_area_enabled() const { return area_enabled; }
// Follows the same pattern as the size: range and flag are independent, and a refused range
// changes neither end.
bool EdgePositionDefectParams::set_defect_area(double lo, double hi) {
  if (!valid_range(lo, hi)) return false;
  min_area = lo;
  max_area = hi;
  return true;
}
void EdgePositionDefectParams::get_defect_area(double& lo, double& hi) const {
  lo = min_area;
  hi = max_area;
}
// The left and right flags are independent, so both may be on at once; get_filter_defect_enabled()
// reads the two together.
void EdgePositionDefectParams::enable_filter_left_defect(bool enable) { filter_left_defect = enable; }
bool EdgePositionDefectParams::get_filter_left_defect_enabled() const { return filter_left_defect; }
void EdgePositionDefectParams::enable_filter_right_defect(bool enable) { filter_right_defect = enable; }
bool EdgePositionDefectParams::get_filter_right_defect_enabled() const { return filter_right_defect; }
void EdgePositionDefectParams::get_filter_defect_enabled(bool& left, bool& right) const {
  left = filter_left_defect;
  right = filter_right_defect;
}
// Ignores an invalid type without a report, as set_gaps_sort_type() does.
void EdgePositionDefectParams::set_defects_sort_type(EdgeFlawSortType type) {
  if (valid_sort_type(type)) st_sort_type = type;
}
EdgeFlawSortType EdgePositionDefectParams::get_defects_sort_type() const { return st_sort_type; }
// All three ranges must hold, including size and area when their flags are off. Since the setters
// refuse bad values, a change to a setter's rule has to be repeated here or the two will disagree.
bool EdgePositionDefectParams::is_valid() {
  return max_defects_num >= 1 && valid_range(min_distance, max_distance) && valid_range(min_size, max_size) &&
         valid_range(min_area, max_area) && valid_sort_type(st_sort_type);
}

}  // namespace ovix
