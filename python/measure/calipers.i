/* The calipers: the single-edge, dual-edge, annular and measure-pairs calipers, their results
 * and edge sets, the profile caliper sets, and the containers their values come in.
 *
 * Rules of this file beyond the frame's:
 * - the scorers' parameter getters write into double element views (OvMatx11d.val, OvVec4d(i));
 *   Python numbers are refused there;
 * - the profile caliper sets are held through shared pointers; a None or emptied set never
 *   reaches the library;
 * - a vector answered by value comes back as an owning proxy of its container class;
 * - the polarity vector holds plain ints.
 * The help texts come from measure/calipers_help.tsv. */

#ifndef PYOVIX_MEASURE_CALIPERS_I
#define PYOVIX_MEASURE_CALIPERS_I

%include "frame.i"
%include "core/mat.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "measure/values.i"
%include "measure/calipers_help.i"

%{
#include <cstring>

#include "ovix/measure/measure.h"
%}

%frame_enum_elements(ovix::EdgePolarityType)

%frame_sequence(DoubleVec, std::vector<double>)
%frame_sequence(MultiPoint2fVec, std::vector<meridex::geometry::MultiPoint2f>)
%frame_sequence(MultiSegment2fVec, std::vector<meridex::geometry::MultiSegment2f>)
%frame_sequence(OVEdgePolarityTypeVec, std::vector<ovix::EdgePolarityType>)
%frame_sequence(OvCaliperSingleEdgeResultVec, std::vector<ovix::CaliperSingleEdgeResult>)
%frame_sequence(OvCaliperSingleEdgeResultVecVec, std::vector<std::vector<ovix::CaliperSingleEdgeResult> >)
%frame_sequence(OvCaliperDualEdgeResultVec, std::vector<ovix::CaliperDualEdgeResult>)
%frame_sequence(OvCaliperDualEdgeResultVecVec, std::vector<std::vector<ovix::CaliperDualEdgeResult> >)

/* Vectors answered by value: an owning proxy of the container, never a tuple. */
%define %calipers_owned_vector(TYPE...)
%typemap(out, noblock=1) TYPE {
  $result = SWIG_NewPointerObj(new TYPE($1), $descriptor(TYPE *), SWIG_POINTER_OWN);
}
%enddef
%calipers_owned_vector(std::vector<ovix::CaliperSingleEdgeResult>)
%calipers_owned_vector(std::vector<meridex::geometry::RotateRect2f>)

/* The profile caliper sets live in shared pointers; a None set (or one whose pointer a delete
   emptied) is refused before the library is reached. */
%shared_ptr(ovix::ProfileCaliperSet)
%shared_ptr(ovix::LineProfileCaliperSet)
%shared_ptr(ovix::CircleProfileCaliperSet)
%frame_shared_ptr_self(ovix::ProfileCaliperSet)
%frame_shared_ptr_self(ovix::LineProfileCaliperSet)
%frame_shared_ptr_self(ovix::CircleProfileCaliperSet)

/* The scorers' four members, declared as the library declares them. */
%define %calipers_scorer(NAME)
  void enable_function_ ## NAME(bool enable);
  bool is_function_ ## NAME ## _enabled();
  bool set_function_ ## NAME(double X0, double X1, double XC, double Y0, double Y1);
  void get_function_ ## NAME(double &X0, double &X1, double &XC, double &Y0, double &Y1) const;
%enddef

/* The enumerations' values are registered with the other constants. */
%ignore ovix::EdgeOrderType::kBestScore;
%ignore ovix::EdgeOrderType::kFirstEdge;
%ignore ovix::EdgeOrderType::kLastEdge;
%ignore ovix::kCaliperEdgeSortByScore;
%ignore ovix::kCaliperEdgeSortByDirection;
%ignore ovix::ProfileCaliperSet::kLineSeg;
%ignore ovix::ProfileCaliperSet::kCircleArc;
%ignore ovix::CaliperMeasurePairs::SelectType::kAll;
%ignore ovix::CaliperMeasurePairs::SelectType::kFirstOnly;
%ignore ovix::CaliperMeasurePairs::SelectType::kLastOnly;

namespace ovix {

enum class EdgeOrderType { kBestScore = 0, kFirstEdge = 1, kLastEdge = 2 };
enum CaliperEdgeSortType { kCaliperEdgeSortByScore = 0, kCaliperEdgeSortByDirection = 1 };

class CaliperEdgeSet {
 public:
  CaliperEdgeSet();
  virtual ~CaliperEdgeSet();
  void clear();
  std::vector<meridex::geometry::MultiSegment2f> caplier_results;
  std::vector<meridex::geometry::MultiPoint2f> estimate_pts;
  std::vector<meridex::geometry::MultiPoint2f> fit_pts;
};

class CaliperDualEdgeSet {
 public:
  CaliperDualEdgeSet();
  virtual ~CaliperDualEdgeSet();
  void clear();
  std::vector<meridex::geometry::MultiSegment2f> caliper_edges;
  std::vector<meridex::geometry::MultiPoint2f> estimate_pts;
  std::vector<meridex::geometry::MultiPoint2f> fit_pts_edge1;
  std::vector<meridex::geometry::MultiPoint2f> fit_pts_edge2;
};

class CaliperSingleEdge {
 public:
  CaliperSingleEdge();
  virtual ~CaliperSingleEdge();
  void set_edge_polarity(ovix::EdgePolarityType edge_polarity);
  ovix::EdgePolarityType get_edge_polarity() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);
  double get_sensitivity_threshold() const;
  bool set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);
  int get_filter_half_size() const;
  bool set_max_result_num(int num);
  int get_max_result_num() const;
  void set_edge_order(ovix::EdgeOrderType type);
  ovix::EdgeOrderType get_edge_order() const;
  void set_mask_region(meridex::geometry::MultiPolygon2f const &mask);
  meridex::geometry::MultiPolygon2f const &get_mask_region() const;
  %calipers_scorer(contrast)
  %calipers_scorer(center_distance)
  %calipers_scorer(center_offset)
  %calipers_scorer(polarity)
  %calipers_scorer(light_polarity)
  %calipers_scorer(dark_polarity)
  bool execute(ovix::Mat const &image, meridex::geometry::RotateRect2f const &roi);
  int get_result_num() const;
  bool get_caliper_result(unsigned int index, ovix::CaliperSingleEdgeResult &res) const;
  ovix::Mat const &get_project_image() const;
  ovix::Mat const &get_contrast_image() const;
  void clear_result();
};

class CaliperDualEdge {
 public:
  CaliperDualEdge();
  virtual ~CaliperDualEdge();
  void set_edge_polarity(ovix::EdgePolarityType edge1_polarity, ovix::EdgePolarityType edge2_polarity);
  ovix::EdgePolarityType get_edge1_polarity() const;
  ovix::EdgePolarityType get_edge2_polarity() const;
  bool set_edge_pair_width(double width);
  double get_edge_pair_width() const;
  bool set_contrast_threshold(double threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);
  int get_filter_half_size() const;
  bool set_max_result_num(int number);
  int get_max_result_num() const;
  %calipers_scorer(contrast)
  %calipers_scorer(center_distance)
  %calipers_scorer(center_offset)
  %calipers_scorer(center_distance_norm)
  %calipers_scorer(center_offset_norm)
  %calipers_scorer(width_norm)
  void enable_function_width_diff_norm(bool enable);
  bool is_function_width_diff_norm_enabled();
  bool set_function_width_diff_norm(double X0_narrow, double X1_narrow, double XC_narrow, double Y0_narrow,
                                    double Y1_narrow, double X0_wide, double X1_wide, double XC_wide, double Y0_wide,
                                    double Y1_wide);
  void get_function_width_diff_norm(double &X0_narrow, double &X1_narrow, double &XC_narrow, double &Y0_narrow,
                                    double &Y1_narrow, double &X0_wide, double &X1_wide, double &XC_wide,
                                    double &Y0_wide, double &Y1_wide) const;
  %calipers_scorer(width_diff_norm_abs)
  void enable_function_straddle(bool enable);
  bool is_function_straddle_enabled();
  %calipers_scorer(average_gray)
  void set_mask_region(meridex::geometry::MultiPolygon2f const &mask);
  meridex::geometry::MultiPolygon2f const &get_mask_region() const;
  bool execute(ovix::Mat const &image, meridex::geometry::RotateRect2f const &roi);
  int get_result_num() const;
  bool get_caliper_result(unsigned int index, ovix::CaliperDualEdgeResult &res) const;
  ovix::Mat const &get_project_image() const;
  ovix::Mat const &get_contrast_image() const;
  void clear_result();
};

class AnnularCaliper {
 public:
  AnnularCaliper();
  virtual ~AnnularCaliper();
  void set_edge_polarity(ovix::EdgePolarityType edge_polarity);
  ovix::EdgePolarityType get_edge_polarity() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);
  double get_sensitivity_threshold() const;
  bool set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);
  int get_filter_half_size() const;
  bool set_max_result_num(int num);
  int get_max_result_num() const;
  void enable_angle_normalization(bool enable);
  bool is_angle_normalization();
  void set_edge_sort_type(ovix::CaliperEdgeSortType sort_type);
  ovix::CaliperEdgeSortType get_edge_sort_type();
  bool execute(ovix::Mat const &image, meridex::geometry::Arc2f const &roi, float radius_end);
  int get_result_num() const;
  bool get_caliper_result(unsigned int index, ovix::CaliperSingleEdgeResult &caliper_result) const;
  std::vector<ovix::CaliperSingleEdgeResult> get_caliper_results() const;
};

struct CaliperMeasurePairsResults {
  std::vector<meridex::geometry::Point2f> edge1_pts;
  std::vector<double> edge1_contrasts;
  std::vector<ovix::EdgePolarityType> edge1_polarities;
  std::vector<meridex::geometry::Point2f> edge2_pts;
  std::vector<double> edge2_contrasts;
  std::vector<ovix::EdgePolarityType> edge2_polarities;
  std::vector<meridex::geometry::Point2f> center_pts;
  std::vector<double> intral_distances;
  std::vector<double> inter_distances;
  std::vector<double> center_distances;
};

class CaliperMeasurePairs {
 public:
  enum class SelectType { kAll = 0, kFirstOnly = 1, kLastOnly = 2 };
  CaliperMeasurePairs();
  virtual ~CaliperMeasurePairs();
  void set_edge_polarity(ovix::EdgePolarityType edge1_polarity, ovix::EdgePolarityType edge2_polarity);
  ovix::EdgePolarityType get_edge1_polarity() const;
  ovix::EdgePolarityType get_edge2_polarity() const;
  void set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);
  int get_filter_half_size() const;
  void set_select_type(ovix::CaliperMeasurePairs::SelectType select_type);
  ovix::CaliperMeasurePairs::SelectType get_select_type() const;
  void set_mask_region(meridex::geometry::MultiPolygon2f const &mask);
  meridex::geometry::MultiPolygon2f const &get_mask_region() const;
  bool execute(ovix::Mat const &image, meridex::geometry::RotateRect2f const &roi,
               ovix::CaliperMeasurePairsResults &results);
};

class ProfileCaliperSet {
 public:
  enum ProfileType { kLineSeg = 0, kCircleArc = 1 };
  virtual ~ProfileCaliperSet();
  virtual std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const = 0;
  virtual ovix::ProfileCaliperSet::ProfileType get_type() const = 0;
  bool set_caliper_height(int height);
  int get_caliper_height();
  bool set_caliper_width(int width);
  int get_caliper_width() const;
  bool set_caliper_space(int space);
  int get_caliper_space() const;
};

class LineProfileCaliperSet : public ovix::ProfileCaliperSet {
 public:
  LineProfileCaliperSet();
  virtual ~LineProfileCaliperSet();
  virtual std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;
  virtual ovix::ProfileCaliperSet::ProfileType get_type() const;
  bool set_lineseg(meridex::geometry::Segment2f const &lineseg_profile);
  meridex::geometry::Segment2f get_lineseg() const;
  bool set_roi(meridex::geometry::RotateRect2f const &roi);
  void get_roi(meridex::geometry::RotateRect2f &roi) const;
};

class CircleProfileCaliperSet : public ovix::ProfileCaliperSet {
 public:
  CircleProfileCaliperSet();
  virtual ~CircleProfileCaliperSet();
  virtual std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;
  virtual ovix::ProfileCaliperSet::ProfileType get_type() const;
  bool set_arc(meridex::geometry::Arc2f const &circlearc_profile);
  meridex::geometry::Arc2f get_arc() const;
  bool set_roi(meridex::geometry::Point2f const &center, double r_start, double r_end,
               meridex::geometry::Radian const &angle, meridex::geometry::Radian const &angle_span);
  void get_roi(meridex::geometry::Point2f &center, double &r_start, double &r_end, meridex::geometry::Radian &angle,
               meridex::geometry::Radian &angle_span) const;
};

}  // namespace ovix

%typemap(out) std::vector<ovix::CaliperSingleEdgeResult>;
%typemap(out) std::vector<meridex::geometry::RotateRect2f>;

#endif
