#pragma once
// The state behind the shape-matching handles, shared by training (template_model.cpp), the
// search (template_search.cpp) and the results (template_result.cpp).

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ovix/match/match.h"

namespace ovix {
namespace detail {

// One model edge point at one pyramid level: position relative to the model origin in pixels of
// that level, unit gradient direction, gradient magnitude.
struct ModelPoint {
  float x, y;
  float dx, dy;
  float mag;
};

// Model coordinates (region corners and edge points, in training-image pixels) lie within this
// distance of the image origin; training refuses larger regions and the stored form larger values.
constexpr double kModelCoordLimit = 1e7;

// What training produced; immutable once built, so runtimes share it with the model that made it.
struct TrainedTemplate {
  int levels = 0;                                  // pyramid levels searched, level 0 = full size
  int low_level = 0;                               // level the downsample ratio selects
  std::vector<std::vector<ModelPoint>> search;     // per level, at the search granularity
  std::vector<ModelPoint> fine;                    // level 0 at the refine granularity
  std::vector<float> radius;                       // per level: farthest point from the origin
  float noise_thre = 10;                           // gradient magnitude below which pixels are flat
  double origin_x = 0, origin_y = 0;               // training-image coordinates
  std::array<double, 6> unit_square{};             // 2x3: unit square -> region (training image)
  // Pixels of the model frame (origin-relative, level 0) lying within two pixels of an edge point;
  // the clutter measure reads it.
  int near_x0 = 0, near_y0 = 0, near_w = 0, near_h = 0;
  std::vector<unsigned char> near_edge;
  PointFeatArraySet quick, low, high;              // origin-relative, level-0 pixels
  Mat src, result, model, mask;
};

struct TemplateParams {
  double granularity = 2.0, granularity_fine = 1.0, downsample_ratio = 1.0;
  int noise_thre = 10;
  long total_grad_mag_thre = 500;
  double total_grad_mag_relative_thre = 0.1;
  bool auto_granularity = true, auto_downsample = true, auto_noise = true, auto_total = true;
  int dataset_width = 0, dataset_height = 0;  // 0: the training image decides
};

// Pose of a match in the search image: the model point p (origin-relative, level 0) lands on
// (x, y) + R(angle) * scale * diag(scale_x, scale_y) * p.
struct MatchPose {
  double x = 0, y = 0, angle = 0, scale = 1, scale_x = 1, scale_y = 1;
};

struct DofState {
  float rot_low = -3.14159265f, rot_high = 3.14159265f, rot_dup = 6.2831855f;
  double size[3] = {1.0, 1.0, 1.4}, size_x[3] = {1.0, 1.0, 1.4}, size_y[3] = {1.0, 1.0, 1.4};
};

struct RuntimeSettings {
  std::shared_ptr<const TrainedTemplate> model;
  DofState dof;
  double accept = 0.5;
  long num_to_find = 1;
  bool ignore_polarity = false;
  double iou = -1.0;
  int mode = TemplateMatchRuntime::kFine;
  long time_limit = 0;
};

struct ResultState {
  MatchPose pose;
  double size_x = 0, size_y = 0;
  double score = 0, contrast = 0;
  double weighted_score = -1, eval = -1, clutter = -1, coverage = -1, fit_error = -1;
  bool accepted = false, fine_stage = false;
  int model_index = 0, dof_index = 0;
  std::array<double, 6> transform{};     // training image -> search image
  std::array<double, 6> unit_square{};   // unit square -> search image
  meridex::geometry::Point2f aux1, aux2;
};

// What the last search of a runtime went through: the places of the top level it took down the
// levels, those their best pose settled alone, those searched with every pose they hold, and the
// poses fitted on the full-size level.  The same for any number of threads.
struct SearchWork {
  long places = 0, settled = 0, searched = 0, fits = 0;
};

struct TemplateMatchAccess {
  static std::stringstream serialize(const TemplateMatchModel& model);
  static bool deserialize(TemplateMatchModel& model, std::stringstream& in);
  static std::shared_ptr<const TrainedTemplate> trained(const TemplateMatchModel& model);
  static const DofState& dof(const TemplateMatchDof& dof);
  static TemplateMatchResult make_result(const ResultState& state);
  static ResultState& state(TemplateMatchResult& result);
  static const ResultState& state(const TemplateMatchResult& result);
  static std::vector<TemplateMatchResult>& results(TemplateMatchResultSet& set);
  static const SearchWork& work(const TemplateMatchRuntime& runtime);
};

}  // namespace detail
}  // namespace ovix
