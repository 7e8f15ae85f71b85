/* The plain values of the measurement tools: caliper results, edge widths, annulus sections, edge
 * flaws and the edge inspection parameters (fields and the library's setters, which may refuse a
 * value and then keep the old one).  Each field is an attribute of its own name; a class-typed field
 * answers a view that keeps its structure alive.  The tools themselves and the containers their
 * results come in are wrapped with the tools. */

#ifndef PYOVIX_MEASURE_VALUES_I
#define PYOVIX_MEASURE_VALUES_I

%include "frame.i"
%include "geometry/values.i"
%include "geometry/shapes.i"

%{
#include "ovix/measure/measure.h"
%}

%include <std_pair.i>

/* The enumerations' values are registered with the other constants. */
%ignore ovix::EdgePolarityType::kDarkToLight;
%ignore ovix::EdgePolarityType::kLightToDark;
%ignore ovix::EdgePolarityType::kBoth;
%ignore ovix::kEdgeFlawSortBySize;
%ignore ovix::kEdgeFlawSortByArea;
%ignore ovix::kEdgeFlawSortByPos;
%ignore ovix::kEdgeFlawNormal;
%ignore ovix::kEdgeFlawLeftDefect;
%ignore ovix::kEdgeFlawRightDefect;
%ignore ovix::kEdgeFlawGap;

%template(RadianPair) std::pair<meridex::geometry::Radian, meridex::geometry::Radian>;

namespace ovix {

enum class EdgePolarityType { kDarkToLight = 0, kLightToDark = 1, kBoth = 2 };
enum EdgeFlawSortType { kEdgeFlawSortBySize = 0, kEdgeFlawSortByArea = 1, kEdgeFlawSortByPos = 2 };
enum EdgeFlawType { kEdgeFlawNormal = 0, kEdgeFlawLeftDefect = 1, kEdgeFlawRightDefect = 2, kEdgeFlawGap = 7 };

struct CaliperSingleEdgeResult {
  double score;
  meridex::geometry::Point2f edge_point;
  double offset;
  double contrast;
  meridex::geometry::Radian angle;
  double sensitivity;
  ovix::EdgePolarityType polarity;
};

struct CaliperDualEdgeResult {
  double score;
  meridex::geometry::Point2f center_point;
  double center_offset;
  double two_edge_width;
  meridex::geometry::Point2f edge1_point;
  double edge1_point_offset;
  double edge1_point_contrast;
  meridex::geometry::Point2f edge2_point;
  double edge2_point_offset;
  double edge2_point_contrast;
};

struct EdgeWidth {
  meridex::geometry::Segment2f width_seg;
  double width;
};

struct AnnularEdgeWidthMeasureResult {
  meridex::geometry::Radian width;
  std::pair<meridex::geometry::Radian, meridex::geometry::Radian> edge_angles;
};

struct CircularAnnulusSection {
  meridex::geometry::Arc2f arc;
  double radial_scale;
};

class SingleEdgeScoreParams {
 public:
  SingleEdgeScoreParams(bool first_edge_enabled = true, bool strongest_edge_enabled = false,
                        int score_threshold = 20);
  virtual ~SingleEdgeScoreParams();
  void enable_first_edge(bool first_edge_enabled);
  bool get_first_edge_enabled() const;
  void enable_strongest_edge(bool strongest_edge_enabled);
  bool get_strongest_edge_enabled() const;
  bool set_score_threshold(int score_threshold);
  int get_score_threshold() const;
  bool first_edge_enabled;
  bool strongest_edge_enabled;
  int score_threshold;
};

class DualEdgeScoreParams {
 public:
  DualEdgeScoreParams(const ovix::SingleEdgeScoreParams& single_edge_score_param = ovix::SingleEdgeScoreParams(),
                      bool pair_size_enabled = false, double pair_size = 10.0);
  virtual ~DualEdgeScoreParams();
  void set_single_edge_score_param(ovix::SingleEdgeScoreParams const &single_edge_score_param);
  ovix::SingleEdgeScoreParams get_single_edge_score_param() const;
  void enable_pair_size(bool pair_size_enabled);
  bool get_pair_size_enabled() const;
  bool set_pair_size(double pair_size);
  double get_pair_size() const;
  ovix::SingleEdgeScoreParams single_edge_score_param;
  bool pair_size_enabled;
  double pair_size;
};

class EdgeFitParams {
 public:
  EdgeFitParams(bool filter_outliers_enabled = false, int fit_distance_filter = 5,
                bool rescore_enabled = false, bool refit_enabled = false);
  virtual ~EdgeFitParams();
  void enable_filter_outliers(bool enable);
  bool get_filter_outliers_enabled() const;
  bool set_fit_distance_filter(int distance);
  int get_fit_distance_filter() const;
  void enable_rescore(bool enable);
  bool get_rescore_enabled() const;
  void enable_refit(bool enable);
  bool get_refit_enabled() const;
  bool filter_outliers_enabled;
  bool rescore_enabled;
  bool refit_enabled;
  int fit_distance_filter;
};

class EdgeGapParams {
 public:
  EdgeGapParams(bool gap_enabled = true, double gap_min = 3.0, double gap_max = 1000.0,
                int max_gaps_num = 1000, bool ignore_gap_end = false,
                ovix::EdgeFlawSortType st_sort_type = ovix::kEdgeFlawSortByPos);
  virtual ~EdgeGapParams();
  bool set_gap_maxnum(int max_num);
  int get_gap_maxnum() const;
  void enable_gap(bool enable);
  bool get_gap_enabled() const;
  bool set_gap_size(double min_size, double max_size);
  void get_gap_size(double &min_size, double &max_size) const;
  void enable_ignore_gap_end(bool enable);
  bool get_ignore_gap_end_enabled() const;
  void set_gaps_sort_type(ovix::EdgeFlawSortType sort_type);
  ovix::EdgeFlawSortType get_gaps_sort_type() const;
  bool is_valid();
  bool gap_enabled;
  double gap_min;
  double gap_max;
  int max_gaps_num;
  bool ignore_gap_end;
  ovix::EdgeFlawSortType st_sort_type;
};

class EdgePositionDefectParams {
 public:
  EdgePositionDefectParams(double min_distance = 4.0, double max_distance = 1000.0,
                           bool size_enabled = true, double min_size = 10.0,
                           double max_size = 1000.0, bool area_enabled = true,
                           double min_area = 10.0, double max_area = 1000.0,
                           bool filter_left_defect = false, bool filter_right_defect = false,
                           ovix::EdgeFlawSortType st_sort_type = ovix::kEdgeFlawSortByPos,
                           int max_defects_num = 1000);
  virtual ~EdgePositionDefectParams();
  bool set_defect_max_num(int max_num);
  int get_defect_max_num() const;
  bool set_defect_distance(double min_distance, double max_distance);
  void get_defect_distance(double &min_distance, double &max_distance) const;
  void enable_defect_size(bool enable);
  bool get_defect_size_enabled() const;
  bool set_defect_size(double min_size, double max_size);
  void get_defect_size(double &min_size, double &max_size) const;
  void enable_defect_area(bool enable);
  bool get_defect_area_enabled() const;
  bool set_defect_area(double min_area, double max_area);
  void get_defect_area(double &min_area, double &max_area) const;
  void enable_filter_left_defect(bool enable);
  bool get_filter_left_defect_enabled() const;
  void enable_filter_right_defect(bool enable);
  bool get_filter_right_defect_enabled() const;
  void get_filter_defect_enabled(bool &left, bool &right) const;
  void set_defects_sort_type(ovix::EdgeFlawSortType sort_type);
  ovix::EdgeFlawSortType get_defects_sort_type() const;
  bool is_valid();
  double min_distance;
  double max_distance;
  bool size_enabled;
  double min_size;
  double max_size;
  bool area_enabled;
  double min_area;
  double max_area;
  bool filter_left_defect;
  bool filter_right_defect;
  ovix::EdgeFlawSortType st_sort_type;
  int max_defects_num;
};

struct EdgeFlaw {
  meridex::geometry::Point2f pos;
  double area;
  double size;
  int start_calip_index;
  int end_calip_index;
  ovix::EdgeFlawType flaw_type;
};

}  // namespace ovix

/* The sections of the circle inspections' defects and gaps. */
%frame_sequence(OvCircularAnnulusSectionVec, std::vector<ovix::CircularAnnulusSection>)

#endif
