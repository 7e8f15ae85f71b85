/* Edge inspection: the single and dual edge inspection tools, their results and the containers
 * of flaws and annulus sections.
 *
 * Rules of this file beyond the frame's and the calipers':
 * - the results live in std::shared_ptr of their concrete class; a proxy holds one share, its
 *   delete function gives that share up once and leaves the proxy empty; the bases have no
 *   constructor and serve the concrete results' proxies;
 * - get_inspect_result hands the library a temporary shared pointer of the base that shares the
 *   caller's result (an empty one for None), so the caller sees the result only in its own object;
 * - the flaw and region lists take only their container classes, never Python lists.
 * The help texts come from measure/flaws_help.tsv. */

#ifndef PYOVIX_MEASURE_FLAWS_I
#define PYOVIX_MEASURE_FLAWS_I

%include "frame.i"
%include "core/mat.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "measure/values.i"
%include "measure/calipers.i"
%include "measure/finders.i"
%include "measure/flaws_help.i"

%{
#include "ovix/measure/measure.h"
%}

%frame_sequence(OvEdgeFlawVec, std::vector<ovix::EdgeFlaw>)

%ignore ovix::kEdgeInspectSingleLine;
%ignore ovix::kEdgeInspectSingleCircle;

%define %flaw_result_shared(TYPE...)
%shared_ptr(TYPE)
%frame_shared_ptr_self(TYPE)
%enddef
%flaw_result_shared(ovix::SingleEdgeInspectResultBase)
%flaw_result_shared(ovix::DualEdgeInspectResultBase)
%flaw_result_shared(ovix::SingleEdgeInspectResult< meridex::geometry::Segment2f,meridex::geometry::RotateRect2f >)
%flaw_result_shared(ovix::SingleEdgeInspectResult< meridex::geometry::Arc2f,ovix::CircularAnnulusSection >)
%flaw_result_shared(ovix::DualEdgeInspectResult< meridex::geometry::Segment2f,meridex::geometry::RotateRect2f >)
%flaw_result_shared(ovix::DualEdgeInspectResult< meridex::geometry::Arc2f,ovix::CircularAnnulusSection >)

namespace ovix {

class SingleEdgeInspectResultBase {
 public:
  virtual ~SingleEdgeInspectResultBase();
  virtual void clear() = 0;
  ovix::CaliperEdgeSet edges;
  std::vector<ovix::EdgeFlaw> defects;
  std::vector<ovix::EdgeFlaw> gaps;
};

class DualEdgeInspectResultBase {
 public:
  virtual ~DualEdgeInspectResultBase();
  virtual void clear() = 0;
  ovix::CaliperDualEdgeSet edges;
  std::vector<ovix::EdgeFlaw> defects_edge1;
  std::vector<ovix::EdgeFlaw> defects_edge2;
  std::vector<ovix::EdgeFlaw> gaps;
};

template <class G, class S>
class SingleEdgeInspectResult : public ovix::SingleEdgeInspectResultBase {
 public:
  SingleEdgeInspectResult();
  virtual ~SingleEdgeInspectResult();
  virtual void clear();
  G fit_result;
  std::vector<S> defect_regions;
  std::vector<S> gap_regions;
};

template <class G, class S>
class DualEdgeInspectResult : public ovix::DualEdgeInspectResultBase {
 public:
  DualEdgeInspectResult();
  virtual ~DualEdgeInspectResult();
  virtual void clear();
  G fit_result_edge1;
  G fit_result_edge2;
  std::vector<S> defect_regions_edge1;
  std::vector<S> defect_regions_edge2;
  std::vector<S> gap_regions;
};

}  // namespace ovix

%template(LineSingleEdgeInspectResult) ovix::SingleEdgeInspectResult< meridex::geometry::Segment2f,meridex::geometry::RotateRect2f >;
%template(CircleSingleEdgeInspectResult) ovix::SingleEdgeInspectResult< meridex::geometry::Arc2f,ovix::CircularAnnulusSection >;
%template(LineDualEdgeInspectResult) ovix::DualEdgeInspectResult< meridex::geometry::Segment2f,meridex::geometry::RotateRect2f >;
%template(CircleDualEdgeInspectResult) ovix::DualEdgeInspectResult< meridex::geometry::Arc2f,ovix::CircularAnnulusSection >;

/* The members both tools share, declared as the library declares them, in the order of the class. */
%define %inspect_caliper_settings
  bool set_profile_caliperset(ovix::ProfileCaliperSet const &profile_caliperset);
  bool get_profile_caliperset(ovix::ProfileCaliperSet &profile_caliperset) const;
  ovix::FindDirectionType get_find_direction() const;
  bool set_find_direction(ovix::FindDirectionType find_direction);
%enddef
%define %inspect_edge_settings
  bool set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
%enddef
%define %inspect_flaw_settings
  bool set_edge_fit_param(ovix::EdgeFitParams const &param);
  ovix::EdgeFitParams get_edge_fit_param() const;
  bool set_defect_params(ovix::EdgePositionDefectParams const &param);
  ovix::EdgePositionDefectParams get_defect_params() const;
  bool set_gap_params(ovix::EdgeGapParams const &param);
  ovix::EdgeGapParams get_gap_params() const;
  bool execute(ovix::Mat const &img);
%enddef

namespace ovix {

class SingleEdgeInspect {
 public:
  SingleEdgeInspect(ovix::ProfileCaliperSet const &profile_caliperset);
  virtual ~SingleEdgeInspect();
  %inspect_caliper_settings
  void set_edge_polarity(ovix::EdgePolarityType edge_polarity);
  ovix::EdgePolarityType get_edge_polarity() const;
  %inspect_edge_settings
  bool set_edge_score_param(ovix::SingleEdgeScoreParams const &param);
  ovix::SingleEdgeScoreParams get_edge_score_param();
  void enable_edge_fit(bool enable);
  bool get_edge_fit_enabled() const;
  bool set_edge_base_model(meridex::geometry::IGeometry const &base_model);
  bool get_edge_base_model(meridex::geometry::IGeometry &base_model);
  %inspect_flaw_settings
  bool get_inspect_result(std::shared_ptr< ovix::SingleEdgeInspectResultBase > &res) const;
};

class DualEdgeInspect {
 public:
  DualEdgeInspect(ovix::ProfileCaliperSet const &profile_caliperset);
  virtual ~DualEdgeInspect();
  %inspect_caliper_settings
  void set_edge_polarity(ovix::EdgePolarityType edge_polarity_edge1, ovix::EdgePolarityType edge_polarity_edge2);
  ovix::EdgePolarityType get_edge1_polarity() const;
  ovix::EdgePolarityType get_edge2_polarity() const;
  %inspect_edge_settings
  bool set_edge_score_param(ovix::DualEdgeScoreParams const &param);
  ovix::DualEdgeScoreParams get_edge_score_param();
  void enable_edge_fit(bool enable);
  bool get_edge_fit_enabled() const;
  bool set_edge_base_model(meridex::geometry::IGeometry const &base_model_edge1,
                           meridex::geometry::IGeometry const &base_model_edge2);
  bool get_edge_base_model(meridex::geometry::IGeometry &base_model_edge1, meridex::geometry::IGeometry &base_model_edge2);
  %inspect_flaw_settings
  bool get_inspect_result(std::shared_ptr< ovix::DualEdgeInspectResultBase > &res) const;
};

}  // namespace ovix

#endif
