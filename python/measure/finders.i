/* The line, circle, ellipse and edge-pair finders, the tip-position tool, the edge-width measures
 * with their results, and the polar warp tool.
 *
 * Rules of this file beyond the frame's and the calipers' (whose containers it uses):
 * - the error of a search is written through a double element view (double *), the circle
 *   region's radii and scale likewise (double &); Python numbers are refused there;
 * - the inlier mask is a BoolVec filled in place;
 * - the finders' caliper rectangles come back as an owning RotateRect2fVec, the tip-position
 *   tool's as a view of the tool's own (kept alive by it);
 * - the edge-pair finder's and the edge-width measure's caliper sets are lent for the call only;
 * - the results' caliper indices are an opaque sequence: no container class is made for size_t.
 * The help texts come from measure/finders_help.tsv. */

#ifndef PYOVIX_MEASURE_FINDERS_I
#define PYOVIX_MEASURE_FINDERS_I

%include "frame.i"
%include "core/array.i"
%include "core/mat.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "imgproc/warp.i"
%include "measure/calipers.i"
%include "measure/finders_help.i"

%{
#include "ovix/measure/measure.h"
%}

%calipers_owned_vector(std::vector<meridex::geometry::RotateRect2f>)
%typemap(out, noblock=1) std::vector<meridex::geometry::RotateRect2f> const &get_caliper_rects {
  $result = SWIG_NewPointerObj(SWIG_as_voidptr($1), $descriptor(std::vector<meridex::geometry::RotateRect2f> *), 0);
}

namespace ovix {
typedef std::vector<ovix::EdgeWidth> EdgeWidthSet;
}
%frame_sequence(OvEdgeWidthVec, std::vector<ovix::EdgeWidth>)
%frame_sequence(OvEdgeWidthVecVev, std::vector<ovix::EdgeWidthSet>)

/* The enumerations' values are registered with the other constants. */
%ignore ovix::kFindDirectionLeftToRight;
%ignore ovix::kFindDirectionRightToLeft;
%ignore ovix::kFindDirectionCenterOutward;
%ignore ovix::kFindDirectionOutsideIn;
%ignore ovix::kDualEdgeMaxScore;
%ignore ovix::kDualEdgeOuter;
%ignore ovix::kDualEdgeInner;
%ignore ovix::kDualEdgeOuterDiameter;
%ignore ovix::kDualEdgeInnerDiameter;
%ignore ovix::CaliperDirectionType::kInnerToOuter;
%ignore ovix::CaliperDirectionType::kOuterToInner;
%ignore ovix::FindEllipse::kLeastSquare;
%ignore ovix::FindEllipse::kHuber;
%ignore ovix::FindEllipse::kTukey;
%ignore ovix::FindEllipse::kExpectedOrientation;

/* The members both finders share, declared as the library declares them. */
%define %finder_settings
  bool set_edge_polarity(ovix::EdgePolarityType polarity);
  ovix::EdgePolarityType get_edge_polarity() const;
  bool set_edge_threshold(double thresh);
  double get_edge_threshold() const;
  void set_edge_order(ovix::EdgeOrderType type);
  ovix::EdgeOrderType get_edge_order() const;
  bool set_edge_width(int edge_width);
  int get_edge_width() const;
  bool set_caliper_auto(bool enable = true);
  bool is_caliper_auto() const;
  bool set_caliper_width(int width);
  int get_caliper_width() const;
  bool set_caliper_space(int space);
  int get_caliper_space() const;
  bool set_outliers_ratio(double ratio = 0.3);
  double get_outliers_ratio() const;
  void set_mask_region(meridex::geometry::MultiPolygon2f const &mask);
  meridex::geometry::MultiPolygon2f const &get_mask_region() const;
  bool get_edge_points(meridex::geometry::MultiPoint2f &edge_points, std::vector<bool> *inner_mask = 0) const;
  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;
%enddef

namespace ovix {

enum FindDirectionType { kFindDirectionLeftToRight = 0, kFindDirectionRightToLeft = 1, kFindDirectionCenterOutward = 2,
                         kFindDirectionOutsideIn = 3 };
enum DualEdgeType { kDualEdgeMaxScore = 0, kDualEdgeOuter = 1, kDualEdgeInner = 2, kDualEdgeOuterDiameter = 3,
                    kDualEdgeInnerDiameter = 4 };
enum class CaliperDirectionType { kInnerToOuter = 0, kOuterToInner = 1 };

class FindLine {
 public:
  FindLine();
  virtual ~FindLine();
  bool set_roi(meridex::geometry::RotateRect2f const &roi);
  void get_roi(meridex::geometry::RotateRect2f &roi) const;
  %finder_settings
  bool execute(ovix::Mat const &img, meridex::geometry::Segment2f &res, double *rms = 0);
};

class FindCircle {
 public:
  FindCircle();
  virtual ~FindCircle();
  bool set_roi(meridex::geometry::Arc2f const &roi, double radial_scale);
  bool set_roi(meridex::geometry::Point2f const &center, double r_start, double r_end, meridex::geometry::Radian angle,
               meridex::geometry::Radian angle_span);
  void get_roi(meridex::geometry::Arc2f &roi, double &radial_scale) const;
  void get_roi(meridex::geometry::Point2f &center, double &r_start, double &r_end, meridex::geometry::Radian &angle,
               meridex::geometry::Radian &angle_span);
  %finder_settings
  bool execute(ovix::Mat const &img, meridex::geometry::Arc2f &res, double *rms = 0);
};

class FindEllipse {
 public:
  enum FitConstraint { kLeastSquare = 0, kHuber = 1, kTukey = 2, kExpectedOrientation = 3 };
  FindEllipse();
  virtual ~FindEllipse();
  bool set_roi(meridex::geometry::Ellipse2f const &ellipse, meridex::geometry::Radian const &start_angle,
               meridex::geometry::Radian const &angle_span, double caliper_height, ovix::CaliperDirectionType direct);
  void get_roi(meridex::geometry::Ellipse2f &ellipse, meridex::geometry::Radian &start_angle,
               meridex::geometry::Radian &angle_span, double &caliper_height, ovix::CaliperDirectionType &direct) const;
  bool set_edge_polarity(ovix::EdgePolarityType polarity);
  ovix::EdgePolarityType get_edge_polarity() const;
  bool set_edge_threshold(double thresh);
  double get_edge_threshold() const;
  void set_edge_order(ovix::EdgeOrderType type);
  ovix::EdgeOrderType get_edge_order() const;
  bool set_edge_width(int edge_width);
  int get_edge_width() const;
  void set_caliper_auto(bool enable = true);
  bool is_caliper_auto() const;
  bool set_caliper_width(int width);
  int get_caliper_width() const;
  bool set_caliper_space(int space);
  int get_caliper_space() const;
  void set_fit_constraint(ovix::FindEllipse::FitConstraint fit_constraint);
  ovix::FindEllipse::FitConstraint get_fit_constraint() const;
  void set_expected_orientation(meridex::geometry::Radian const &expected_orientation);
  meridex::geometry::Radian get_expected_orientation() const;
  void set_mask_region(meridex::geometry::MultiPolygon2f const &mask);
  meridex::geometry::MultiPolygon2f const &get_mask_region() const;
  bool execute(ovix::Mat const &img, meridex::geometry::Ellipse2f &res);
  bool get_edge_points(meridex::geometry::MultiPoint2f &edge_points) const;
  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;
};

struct TipPositionResults {
  meridex::geometry::MultiPoint2f edge_pts;
  std::vector<double> offsets;
  std::vector<size_t> caliper_indexs;
  int max_offset_idx;
  int min_offset_idx;
};

class TipPosition {
 public:
  TipPosition();
  TipPosition(ovix::TipPosition const &other);
  virtual ~TipPosition();
  bool set_roi(meridex::geometry::RotateRect2f const &roi);
  meridex::geometry::RotateRect2f const &get_roi() const;
  void set_edge_polarity(ovix::EdgePolarityType polarity);
  ovix::EdgePolarityType get_edge_polarity() const;
  bool set_edge_threshold(double thresh);
  double get_edge_threshold() const;
  void set_edge_order(ovix::EdgeOrderType type);
  ovix::EdgeOrderType get_edge_order() const;
  bool set_filter_half_size(int edge_width);
  int get_filter_half_size() const;
  void set_caliper_auto(bool enable = true);
  bool is_caliper_auto() const;
  bool set_caliper_width(int width);
  int get_caliper_width() const;
  bool set_caliper_space(int space);
  int get_caliper_space() const;
  void set_mask_region(meridex::geometry::MultiPolygon2f const &mask);
  meridex::geometry::MultiPolygon2f const &get_mask_region() const;
  bool execute(ovix::Mat const &img, ovix::TipPositionResults &res);
  std::vector<meridex::geometry::RotateRect2f> const &get_caliper_rects() const;
};

struct EdgeWidthMeasureResult {
  void clear();
  std::vector<meridex::geometry::MultiPoint2f> edges_points;
  std::vector<ovix::EdgeWidthSet> edges_width;
  int max_width_id;
  int min_width_id;
};

class EdgeWidthMeasure {
 public:
  EdgeWidthMeasure(ovix::ProfileCaliperSet const &profile_caliperset);
  ~EdgeWidthMeasure();
  bool set_profile_caliperset(ovix::ProfileCaliperSet const &profile_caliperset);
  bool get_profile_caliperset(ovix::ProfileCaliperSet &profile_caliperset) const;
  void set_dual_edge_type(ovix::DualEdgeType type);
  ovix::DualEdgeType get_dual_edge_type() const;
  bool set_find_direction(ovix::FindDirectionType find_direction);
  ovix::FindDirectionType get_find_direction() const;
  void set_edge_polarity(ovix::EdgePolarityType edge_polarity_edge1, ovix::EdgePolarityType edge_polarity_edge2);
  ovix::EdgePolarityType get_edge1_polarity() const;
  ovix::EdgePolarityType get_edge2_polarity() const;
  bool set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);
  double get_sensitivity_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
  bool set_edge_score_param(ovix::DualEdgeScoreParams const &param);
  ovix::DualEdgeScoreParams get_edge_score_param() const;
  bool set_edge_width_range(double min_width, double max_width);
  void get_edge_width_range(double &min_width, double &max_width) const;
  bool execute(ovix::Mat const &img);
  bool get_measure_result(ovix::EdgeWidthMeasureResult &res) const;
};

class FindEdgePair {
 public:
  FindEdgePair(ovix::ProfileCaliperSet const &profile_caliperset);
  ~FindEdgePair();
  bool set_profile_caliperset(ovix::ProfileCaliperSet const &profile_caliperset);
  bool get_profile_caliperset(ovix::ProfileCaliperSet &profile_caliperset);
  void enable_pair_size(bool pair_size_enabled);
  bool get_pair_size_enabled() const;
  bool set_pair_size(double pair_size);
  double get_pair_size() const;
  bool set_find_direction(ovix::FindDirectionType find_direction);
  ovix::FindDirectionType get_find_direction() const;
  bool set_contrast_percent_threshold(double contrast_percent_threshold);
  double get_contrast_percent_threshold() const;
  void set_edge_polarity(ovix::EdgePolarityType edge_polarity_edge1, ovix::EdgePolarityType edge_polarity_edge2);
  ovix::EdgePolarityType get_edge1_polarity() const;
  ovix::EdgePolarityType get_edge2_polarity() const;
  bool set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
  bool set_outlier_ratio(double ratio);
  double get_outlier_ratio() const;
  void set_mask_region(meridex::geometry::MultiPolygon2f const &mask);
  meridex::geometry::MultiPolygon2f const &get_mask_region() const;
  bool execute(ovix::Mat const &img);
  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;
  bool get_edge1_points(meridex::geometry::MultiPoint2f &edge_points, std::vector<bool> *inner_mask) const;
  bool get_edge2_points(meridex::geometry::MultiPoint2f &edge_points, std::vector<bool> *inner_mask) const;
  bool get_line_edge_pair(meridex::geometry::Segment2f &first, meridex::geometry::Segment2f &second) const;
  bool get_arc_edge_pair(meridex::geometry::Arc2f &first, meridex::geometry::Arc2f &second) const;
};

class AnnularEdgeWidthMeasure {
 public:
  AnnularEdgeWidthMeasure();
  virtual ~AnnularEdgeWidthMeasure();
  void set_edge_polarity(ovix::EdgePolarityType edge_polarity);
  ovix::EdgePolarityType get_edge_polarity() const;
  void set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);
  double get_sensitivity_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
  bool execute(ovix::Mat const &image, meridex::geometry::Arc2f const &roi, float radius_end);
  int get_edges_num() const;
  bool get_width(ovix::DualEdgeType dual_edge_type, ovix::AnnularEdgeWidthMeasureResult &result) const;
  bool get_specifies_edges_width(int index1, int index2, ovix::AnnularEdgeWidthMeasureResult &result) const;
};

/* The transforms take the tool by reference as the library's members do; circle_spread and its
   inverse are named as changing the tool. */
class WarpCirclePolar {
 public:
  WarpCirclePolar();
  WarpCirclePolar(meridex::geometry::Point2f const &center, double r_start, double r_end,
                  meridex::geometry::Radian const &start_angle, meridex::geometry::Radian const &span_angle);
  WarpCirclePolar(ovix::WarpCirclePolar const &other);
  virtual ~WarpCirclePolar();
  bool set_annular(meridex::geometry::Point2f const &center, double r_start, double r_end,
                   meridex::geometry::Radian const &start_angle, meridex::geometry::Radian const &span_angle);
  void get_annular(meridex::geometry::Point2f &center, double *r_start = 0, double *r_end = 0,
                   meridex::geometry::Radian *start_angle = 0, meridex::geometry::Radian *span_angle = 0) const;
  bool polar_to_cart(ovix::Size const &polar_size, meridex::geometry::Point2f const &polar_pt,
                     meridex::geometry::Point2f &cart_pt) const;
  bool polar_to_cart(ovix::Size const &polar_size, meridex::geometry::MultiPolygon2f const &polar_polygons,
                     meridex::geometry::MultiPolygon2f &cart_polygons) const;
  bool polar_to_cart(ovix::Size const &polar_size, meridex::geometry::MultiPolygon2i const &polar_polygons,
                     meridex::geometry::MultiPolygon2i &cart_polygons) const;
  bool cart_to_polar(ovix::Size const &polar_size, meridex::geometry::Point2f const &cart_pt,
                     meridex::geometry::Point2f &polar_pt) const;
  bool cart_to_polar(ovix::Size const &polar_size, meridex::geometry::MultiPolygon2f const &cart_polygons,
                     meridex::geometry::MultiPolygon2f &polar_polygons) const;
  bool cart_to_polar(ovix::Size const &polar_size, meridex::geometry::MultiPolygon2i const &cart_polygons,
                     meridex::geometry::MultiPolygon2i &polar_polygons) const;
  bool circle_spread(ovix::Mat const &cart_img, ovix::Mat &polar_img, ovix::Size const &polar_size,
                     ovix::InterMethod inter_method = ovix::kInterLinear,
                     ovix::BorderTypes border_mode = ovix::kBorderConstant,
                     ovix::Scalar const &border_value = ovix::Scalar());
  bool circle_spread_inv(ovix::Mat const &polar_img, ovix::Mat &cart_img, ovix::Size const &cart_size,
                         ovix::InterMethod inter_method = ovix::kInterLinear,
                         ovix::BorderTypes border_mode = ovix::kBorderConstant,
                         ovix::Scalar const &border_value = ovix::Scalar());
};

}  // namespace ovix

%typemap(out) std::vector<meridex::geometry::RotateRect2f>;
%typemap(out) std::vector<meridex::geometry::RotateRect2f> const &get_caliper_rects;

#endif
