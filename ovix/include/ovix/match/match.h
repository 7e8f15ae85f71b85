#pragma once
// Template matching and region search, and the gradient point features they work on.
//
// Models, runtimes, results and result sets are handles: copies share one implementation object
// (a copied result set reads the same matches), and the last copy destroys it.  Point features
// and their sets are plain values.

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/core/features.h"
#include "ovix/core/types.h"

namespace ovix {

#define OVIX_MATCH_HANDLE_MEMBERS(Class) \
 public:                                 \
  Class();                               \
  Class(const Class&) = default;         \
  Class& operator=(const Class&) = default;

namespace detail {
struct TemplateMatchAccess;
}

// The degrees of freedom of a shape search: a range and a duplicate distance for the rotation
// (radians), the uniform scale and the scales along x and y.  A new DOF allows the whole turn
// [-pi, pi] at scale 1.  Setters answer false and change nothing for a low bound above the high
// bound, a duplicate distance that is not positive, a rotation span above one turn, a scale
// outside (0, 16] or a value that is not finite.  Two results are duplicates when they overlap in
// position and lie within the duplicate distances in rotation, x scale and y scale.
class TemplateMatchDof {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchDof)
  virtual ~TemplateMatchDof();

  // Rotation range -rotate .. +rotate (rotate >= 0).
  bool set_nominal_rotate(const meridex::geometry::Radian& rotate = meridex::geometry::Radian(0.0f));
  bool set_zone_rotate(const meridex::geometry::Radian& low = meridex::geometry::Radian(0.0f),
                       const meridex::geometry::Radian& high = meridex::geometry::Radian(0.0f),
                       const meridex::geometry::Radian& dup_range = meridex::geometry::Radian(6.2831855f));
  // A nominal scale is the range [value, value].
  bool set_nominal_size(double size = 1.0);
  bool set_zone_size(double low = 1.0, double high = 1.0, double dup_range = 1.4);
  bool set_nominal_size_x(double size_x = 1.0);
  bool set_zone_size_x(double low = 1.0, double high = 1.0, double dup_range = 1.4);
  bool set_nominal_size_y(double size_y = 1.0);
  bool set_zone_size_y(double low = 1.0, double high = 1.0, double dup_range = 1.4);
  bool get_rotate(meridex::geometry::Radian& low, meridex::geometry::Radian& high,
                  meridex::geometry::Radian& dup_range) const;
  bool get_size(double& low, double& high, double& dup_range) const;
  bool get_size_x(double& low, double& high, double& dup_range) const;
  bool get_size_y(double& low, double& high, double& dup_range) const;

 protected:
  friend struct detail::TemplateMatchAccess;
  class Impl;
  std::shared_ptr<Impl> impl;
};


// A shape model: chains of gradient edge points of a template, kept at every level of an image
// pyramid.  Training takes a single-channel image (8-bit, 16-bit or float), an optional 8-bit mask
// of the same size (non-zero pixels are used), the region as a rotated rectangle or as the 3x3
// matrix that maps the unit square onto it, and the model origin in image coordinates; features
// read with pattern_coordinate true are in training-image pixels, otherwise relative to the
// origin.  The `quick` set holds the coarsest level, `low` the level of the downsample ratio and
// `high` full resolution at the refine granularity.  A failed training leaves the model
// untrained.  Retraining never changes a runtime that was given the model before.
class TemplateMatchModel {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchModel)
  virtual ~TemplateMatchModel();

  bool train(const Mat& image, const Mat& affine, double model_origin_X, double model_origin_Y);
  bool train(const Mat& image, const meridex::geometry::RotateRect2f roi, double model_origin_X,
             double model_origin_Y);
  bool train(const Mat& image, const Mat& mask, const Mat& affine, double model_origin_X,
             double model_origin_Y);
  bool train(const Mat& image, const Mat& mask, const meridex::geometry::RotateRect2f roi,
             double model_origin_X, double model_origin_Y);
  void untrain();
  bool is_trained() const;

  bool get_train_features(PointFeatArraySet& quick, PointFeatArraySet& low, PointFeatArraySet& high,
                          bool pattern_coordinate = true) const;
  bool get_model_origin(Point2f& origin) const;
  bool get_train_src_image(Mat& img) const;
  bool get_train_result_image(Mat& img) const;
  bool get_train_model_image(Mat& img) const;
  bool get_train_mask_image(Mat& img) const;
  // 3x3 OV_64F matrix taking (u, v, 1) of the unit square to the region; empty when untrained.
  Mat get_train_affine_from_unit_sq() const;
  std::string get_train_info() const;
  int get_train_info_ID() const;

  // Training parameters.  Granularities are the spacing of the kept edge points in pixels of
  // their level, in [1, 16]; the downsample ratio is in [1, 16]; the relative threshold in [0, 1].
  bool set_granularity(double granularity = 2.0);
  double get_granularity() const;
  bool set_granularity_fine(double granularity_fine = 1.0);
  double get_granularity_fine() const;
  bool set_downsample_ratio(double ratio = 1.0);
  double get_downsample_ratio() const;
  bool set_noise_thre(unsigned char noise_thre = 10);
  int get_noise_thre() const;
  bool set_total_grad_mag_thre(long total_grad_mag_thre = 500);
  long get_total_grad_mag_thre() const;
  bool set_total_grad_mag_relative_thre(double total_grad_mag_relative_thre = 0.1);
  double get_total_grad_mag_relative_thre() const;
  void set_auto_select_granularity(bool Auto = true);
  bool get_auto_select_granularity() const;
  void set_auto_select_downsample_ratio(bool Auto = true);
  bool get_auto_select_downsample_ratio() const;
  void set_auto_select_noiseThre(bool Auto = true);
  bool get_auto_select_noiseThre() const;
  void set_auto_select_total_grad_mag_thre(bool Auto = true);
  bool get_auto_select_total_grad_mag_thre() const;
  bool set_dataset_width_height_fixed(int dataset_img_width, int dataset_img_height);
  bool set_dataset_width_height_unfixed();

 private:
  // The stored form of the parameters and the trained data, for the archives.  deserialize
  // checks every count against the bytes that remain and leaves the model unchanged when it
  // answers false.
  std::stringstream serialize(bool with_images) const;
  bool deserialize(std::stringstream& in);

 protected:
  friend struct detail::TemplateMatchAccess;
  class Impl;
  std::shared_ptr<Impl> impl;
};

class TemplateMatchResult;

// The matches of one search, best score first.
class TemplateMatchResultSet {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchResultSet)
  virtual ~TemplateMatchResultSet();

  void reset();
  long get_results_num() const;
  std::vector<TemplateMatchResult> get_results() const;
  // An index outside the set answers a new, empty result.
  TemplateMatchResult get_result(long index) const;

 protected:
  friend struct detail::TemplateMatchAccess;
  class Impl;
  std::shared_ptr<Impl> impl;
};

// Searches a trained model in single-channel images.  A new runtime accepts scores from 0.5,
// finds one result, keeps polarity, has the IOU filter off, searches in the fine mode and has no
// time limit (0).  The ROI given to execute (clipped to the image) bounds where the part lies, not
// where its model origin falls: a match is kept when at least half of the model's edge points, at
// the found pose, lie inside the ROI, wherever the origin lands (outside the image too).  Every
// pose within the DOF is searched whatever its phase against the search's own rotation and scale
// grid, whose steps follow the model's size on each pyramid level.  The search stops when the
// time limit passes (it is polled at every stage, so execute returns within a millisecond or two
// of it): execute then answers false and the set holds the results refined until then.  execute
// answers false also without a trained model, for an empty or multi-channel image, or a region
// outside the image.
class TemplateMatchRuntime {
 public:
  enum SearchMode : int {
    kQuick = 0,
    kFine = 1,
    kRobustFine = 2,
  };

  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchRuntime)
  virtual ~TemplateMatchRuntime();

  bool set_model(const TemplateMatchModel& model);
  bool set_dof(const TemplateMatchDof& dof = TemplateMatchDof());
  // In [0, 1].
  bool set_accept_threshold(double accept = 0.8);
  double get_accept_threshold() const;
  // In [1, 100000].
  bool set_num_to_find(long num = 1);
  long get_num_to_find() const;
  void set_ignore_polarity(bool ignore = false);
  bool get_ignore_polarity() const;
  // In [0, 1] enables the filter (answers true); a negative value disables it (answers false).
  bool set_iou_threshold(double iou_th);
  double get_iou_threshold() const;
  // Modes other than the three search in the fine mode.
  void set_search_mode(SearchMode mode);
  int get_search_mode() const;
  // Milliseconds; 0 means no limit, a negative value is refused.
  bool set_time_limit(long time_limit_millisecond);
  long get_time_limit() const;
  bool execute(const Mat& image, const meridex::geometry::Rect2f& roi);
  bool execute(const Mat& image, const meridex::geometry::MultiPolygon2f& roi);
  // No graphics processor is used: answers false and leaves the results empty.
  bool execute_GPU(const Mat& image, const meridex::geometry::Rect2f& roi);
  TemplateMatchResultSet get_result_set() const;

 protected:
  friend struct detail::TemplateMatchAccess;
  class Impl;
  std::shared_ptr<Impl> impl;
};

// One match.  Sizes are the region's sides in image pixels; the aspect is the y scale over the x
// scale; the shear is always 0.  The transform maps training-image points onto the image.
class TemplateMatchResult {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchResult)

  double get_size_x() const;
  double get_size_y() const;
  meridex::geometry::Radian get_rotation() const;
  double get_aspect() const;
  double get_shear_angle() const;
  double get_score() const;
  double get_contrast() const;
  meridex::geometry::Rect2f match_rect() const;
  Mat match_region() const;
  double get_weighted_score() const;
  double get_eval() const;
  double get_clutter() const;
  double get_coverage() const;
  double get_fit_error() const;
  bool accepted() const;
  bool is_fine_stage() const;
  int get_model_index() const;
  int get_dof_index() const;
  Mat get_transform() const;
  meridex::geometry::Point2f get_auxiliary_model_origin1() const;
  meridex::geometry::Point2f get_auxiliary_model_origin2() const;
  // trainfeature (training-image coordinates) carried onto the image by the transform.
  PointFeatArraySet get_feature(const PointFeatArraySet& trainfeature) const;

 protected:
  friend struct detail::TemplateMatchAccess;
  class Impl;
  std::shared_ptr<Impl> impl;
};

// Grey-value pattern search: a rectangle of a training image (optionally masked) is searched in
// query images by normalised cross-correlation over an image pyramid, over a range of rotations and,
// when switched on, of scales (0.8 to 1.25).  The best candidates of the coarsest level are
// tracked down the levels; position, angle and scale are then refined together to sub-pixel
// precision on the correlation of the image's pixels with the pattern resampled at the exact
// pose, over the part of the pattern that lies in from its border (and its mask's) by the reach
// of the resampling and the pyramid's smoothing, so that what surrounds the pattern, in the
// training or the query image, counts in no pose; that correlation is the result's score.  The
// search turns and scales the pattern about its rectangle's centre, and its steps and levels
// follow the pattern's size (a long thin pattern gets more levels), so that its work is bounded
// by the image's and the pattern's size wherever the origin lies.
//
// The model origin is a point of the training image; a result's transform maps training-image
// points to the query image (a turn and a scale about the origin, and a shift).  Images are one-channel
// OV_8U, OV_16U or OV_32F (of any finite range; a NaN or infinite pixel of a query spoils only the
// poses that count it); the mask is OV_8UC1 of the image's or the rectangle's size (non-zero:
// the pixel belongs to the pattern).  The search rectangle is clipped to the image; the pattern
// must fit in it at every searched pose.
class RegionSearchResultSet;

class RegionSearch {
 public:
  enum Accuracy : int {
    AccuracyVeryFine = 1,
    AccuracyFine = 2,
    AccuracyCoarse = 4,
  };

  enum Algorithm : int {
    AlgorithmLinearSearch = 1,
    AlgorithmLinearCNLPAS = 2,
  };

  OVIX_MATCH_HANDLE_MEMBERS(RegionSearch)

  // False (and the model left as it was) for an empty or unsupported image, a rectangle not wholly
  // inside the image or smaller than 4 x 4, a mask of the wrong type or size, a non-finite origin,
  // or a pattern without contrast under its mask or with a pixel there that is not finite.
  bool train(const Mat& image, Rect roi, Point2f origin);
  bool train(const Mat& image, const Mat& mask, Rect roi, Point2f origin);
  void untrain();
  bool is_trained() const;
  // The trained data; False and the argument untouched while untrained.  The model image is the
  // rectangle cut out of the training image; the mask image has the rectangle's size (255 where
  // no mask was given).
  bool get_model_origin(Point2f& origin) const;
  bool get_train_src_image(Mat& img) const;
  bool get_train_model_image(Mat& img) const;
  bool get_train_mask_image(Mat& img) const;
  bool get_train_rect_region(Rect& rect) const;

  // Searches img inside roi (the whole image while whole-image search is on).  False, with an
  // empty result set, when untrained, for an empty or unsupported image (of another depth than
  // the training image), or when the clipped rectangle cannot hold the pattern.
  bool execute(const Mat& img, const Rect& roi);
  long get_result_num() const;
  // The results of the last search, shared with the tool (sorting the set sorts the tool's); the
  // next search starts a set of its own and leaves this one as it is.
  RegionSearchResultSet get_result_set() const;
  Rect get_search_rect() const;

  // LinearSearch scores by the correlation coefficient (invariant to gain and offset of the grey
  // values), LinearCNLPAS by the normalised correlation without mean removal (gain only).
  bool set_algorithm(Algorithm algo);
  Algorithm get_algorithm() const;
  // VeryFine and Fine refine the candidates at full resolution (VeryFine with more steps of the
  // refinement); Coarse one level above it.
  bool set_accuracy(Accuracy accu);
  Accuracy get_accuracy() const;
  // Levels of the pyramid, full resolution included: 1 to 8.
  bool set_pyramid_layers(int layers);
  int get_pyramid_layers() const;
  void set_auto_pyramid_layers(bool Auto = true);
  bool get_auto_pyramid_layers() const;
  // low <= high, both finite, at most one turn apart.
  bool set_rotate_extent(const meridex::geometry::Radian& low = meridex::geometry::Radian(0.0f),
                         const meridex::geometry::Radian& high = meridex::geometry::Radian(0.0f));
  void get_rotate_extent(meridex::geometry::Radian& low, meridex::geometry::Radian& high) const;
  // The step at full resolution, in [0.001, pi]; it doubles per pyramid level.  The automatic step
  // (a turn that moves the pattern's farthest corner by one pixel) is never finer than 0.001 either;
  // a set step finer than half the automatic one searches as that half (the pose is refined
  // continuously at the end, so that a finer grid would add work and nothing else).
  bool set_rotate_step(const meridex::geometry::Radian& step);
  meridex::geometry::Radian get_rotate_step() const;
  void set_auto_rotate_step(bool Auto = true);
  bool get_auto_rotate_step() const;
  void set_scale_enabled(bool enable = true);
  bool get_scale_enabled() const;
  // The step at full resolution, in [0.001, 0.5]; it doubles per pyramid level.  The automatic
  // step is never finer than 0.001 either; a set step finer than half the automatic one searches
  // as that half.
  bool set_scale_step(double step);
  double get_scale_step() const;
  void set_auto_scale_step(bool Auto = true);
  bool get_auto_scale_step() const;
  // Thresholds in [0, 1]; num_to_find at least 1.
  bool set_accept_threshold(double accept = 0.8);
  double get_accept_threshold() const;
  bool set_num_to_find(long num = 1);
  long get_num_to_find() const;
  bool set_confusion_threshold(double conf_thre = 1.0);
  double get_confusion_threshold() const;
  // The overlap of two results is their common area over the smaller one's area.
  bool set_overlap_threshold(double overlap = 0.6);
  double get_overlap_threshold() const;
  void set_ignore_polarity(bool ignore = true);
  bool get_ignore_polarity() const;
  void enable_full_image(bool enable = true);
  bool get_is_full_image() const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// One match.  The match region maps the unit square onto the matched rectangle (columns: the
// width vector, the height vector and the top-left corner); the transform maps training-image
// points to the query image.  Both are 3x3 OV_64FC1; the rotation is in radians.
class RegionSearchResult {
  OVIX_MATCH_HANDLE_MEMBERS(RegionSearchResult)
  RegionSearchResult(const Point2f& position, meridex::geometry::Radian rotate, double size, double score,
                     const Mat& match_region, const Mat& transform, bool accepted);

  Point2f get_position() const;
  meridex::geometry::Radian get_rotate() const;
  double get_size() const;
  double get_score() const;
  Mat get_match_region() const;
  Mat get_transform() const;
  bool is_accepted() const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// The sorts are stable: score descending; x, y, angle and size ascending.
class RegionSearchResultSet {
  OVIX_MATCH_HANDLE_MEMBERS(RegionSearchResultSet)
  explicit RegionSearchResultSet(std::vector<RegionSearchResult> results);

  void reset();
  long get_results_num() const;
  std::vector<RegionSearchResult> get_results() const;
  // Throws an arguments error for an index outside 0 .. get_results_num() - 1.
  RegionSearchResult get_result(long index) const;
  void order_by_score();
  void order_by_positonX();
  void order_by_positonY();
  void order_by_angle();
  void order_by_size();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

#undef OVIX_MATCH_HANDLE_MEMBERS

}  // namespace ovix
