/* Shape matching: the model TemplateMatchModel, its degrees of freedom TemplateMatchDof, the
 * searcher TemplateMatchRuntime and its results TemplateMatchResult and TemplateMatchResultSet
 * with the list OvTemplateMatchResultVec.
 *
 * Rules of this file beyond the frame's:
 * - the library's long is a 32-bit value here: ints outside that range are refused, and the
 *   messages still name 'long';
 * - result lists come back as owned OvTemplateMatchResultVec proxies (their results share their
 *   state with the set's own), never as tuples. */

#ifndef PYOVIX_MATCH_TEMPLATE_I
#define PYOVIX_MATCH_TEMPLATE_I

%include "frame.i"
%include <std_string.i>
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "core/types.i"
%include "core/mat.i"
%include "match/values.i"
%include "match/template_help.i"

%{
#include "ovix/match/match.h"
%}

/* 32-bit checks for the long parameters; the messages keep naming 'long'. */
%apply int { long total_grad_mag_thre, long num, long time_limit_millisecond, long index };

namespace ovix {
class TemplateMatchResult;
}

%frame_sequence(OvTemplateMatchResultVec, std::vector<ovix::TemplateMatchResult>)
%frame_proxy_only_container(std::vector<ovix::TemplateMatchResult>)

%typemap(out) std::vector<ovix::TemplateMatchResult> get_results {
  $result = SWIG_NewPointerObj(new std::vector<ovix::TemplateMatchResult>($1),
                               $descriptor(std::vector<ovix::TemplateMatchResult, std::allocator<ovix::TemplateMatchResult> > *),
                               SWIG_POINTER_OWN);
}

namespace ovix {

class TemplateMatchDof {
 public:
  TemplateMatchDof();
  virtual ~TemplateMatchDof();
  bool set_nominal_rotate(meridex::geometry::Radian const &rotate = meridex::geometry::Radian(0.0f));
  bool set_zone_rotate(meridex::geometry::Radian const &low = meridex::geometry::Radian(0.0f),
                       meridex::geometry::Radian const &high = meridex::geometry::Radian(0.0f),
                       meridex::geometry::Radian const &dup_range = meridex::geometry::Radian(6.2831855f));
  bool set_nominal_size(double size = 1.0);
  bool set_zone_size(double low = 1.0, double high = 1.0, double dup_range = 1.4);
  bool set_nominal_size_x(double size_x = 1.0);
  bool set_zone_size_x(double low = 1.0, double high = 1.0, double dup_range = 1.4);
  bool set_nominal_size_y(double size_y = 1.0);
  bool set_zone_size_y(double low = 1.0, double high = 1.0, double dup_range = 1.4);
  bool get_rotate(meridex::geometry::Radian &low, meridex::geometry::Radian &high,
                  meridex::geometry::Radian &dup_range) const;
  bool get_size(double &low, double &high, double &dup_range) const;
  bool get_size_x(double &low, double &high, double &dup_range) const;
  bool get_size_y(double &low, double &high, double &dup_range) const;
};

class TemplateMatchModel {
 public:
  TemplateMatchModel();
  virtual ~TemplateMatchModel();
  bool train(ovix::Mat const &image, ovix::Mat const &affine, double model_origin_X, double model_origin_Y);
  bool train(ovix::Mat const &image, meridex::geometry::RotateRect2f const roi, double model_origin_X,
             double model_origin_Y);
  bool train(ovix::Mat const &image, ovix::Mat const &mask, ovix::Mat const &affine, double model_origin_X,
             double model_origin_Y);
  bool train(ovix::Mat const &image, ovix::Mat const &mask, meridex::geometry::RotateRect2f const roi,
             double model_origin_X, double model_origin_Y);
  void untrain();
  bool is_trained() const;
  bool get_train_features(ovix::PointFeatArraySet &quick, ovix::PointFeatArraySet &low,
                          ovix::PointFeatArraySet &high, bool pattern_coordinate = true) const;
  bool get_model_origin(ovix::Point2f &origin) const;
  bool get_train_src_image(ovix::Mat &img) const;
  bool get_train_result_image(ovix::Mat &img) const;
  bool get_train_model_image(ovix::Mat &img) const;
  bool get_train_mask_image(ovix::Mat &img) const;
  ovix::Mat get_train_affine_from_unit_sq() const;
  std::string get_train_info() const;
  int get_train_info_ID() const;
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
};

class TemplateMatchResult {
 public:
  TemplateMatchResult();
  double get_size_x() const;
  double get_size_y() const;
  meridex::geometry::Radian get_rotation() const;
  double get_aspect() const;
  double get_shear_angle() const;
  double get_score() const;
  double get_contrast() const;
  meridex::geometry::Rect2f match_rect() const;
  ovix::Mat match_region() const;
  double get_weighted_score() const;
  double get_eval() const;
  double get_clutter() const;
  double get_coverage() const;
  double get_fit_error() const;
  bool accepted() const;
  bool is_fine_stage() const;
  int get_model_index() const;
  int get_dof_index() const;
  ovix::Mat get_transform() const;
  meridex::geometry::Point2f get_auxiliary_model_origin1() const;
  meridex::geometry::Point2f get_auxiliary_model_origin2() const;
  ovix::PointFeatArraySet get_feature(ovix::PointFeatArraySet const &trainfeature) const;
};

class TemplateMatchResultSet {
 public:
  TemplateMatchResultSet();
  virtual ~TemplateMatchResultSet();
  void reset();
  long get_results_num() const;
  std::vector<ovix::TemplateMatchResult> get_results() const;
  ovix::TemplateMatchResult get_result(long index) const;
};

class TemplateMatchRuntime {
 public:
  enum SearchMode {};
  TemplateMatchRuntime();
  virtual ~TemplateMatchRuntime();
  bool set_model(ovix::TemplateMatchModel const &model);
  bool set_dof(ovix::TemplateMatchDof const &dof = ovix::TemplateMatchDof());
  bool set_accept_threshold(double accept = 0.8);
  double get_accept_threshold() const;
  bool set_num_to_find(long num = 1);
  long get_num_to_find() const;
  void set_ignore_polarity(bool ignore = false);
  bool get_ignore_polarity() const;
  bool set_iou_threshold(double iou_th);
  double get_iou_threshold() const;
  void set_search_mode(ovix::TemplateMatchRuntime::SearchMode mode);
  int get_search_mode() const;
  bool set_time_limit(long time_limit_millisecond);
  long get_time_limit() const;
  bool execute(ovix::Mat const &image, meridex::geometry::Rect2f const &roi);
  bool execute(ovix::Mat const &image, meridex::geometry::MultiPolygon2f const &roi);
  bool execute_GPU(ovix::Mat const &image, meridex::geometry::Rect2f const &roi);
  ovix::TemplateMatchResultSet get_result_set() const;
};

}  // namespace ovix

%clear long total_grad_mag_thre, long num, long time_limit_millisecond, long index;

#endif
