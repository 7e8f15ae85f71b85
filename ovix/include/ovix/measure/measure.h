#pragma once
// Measurement tools: calipers, profile caliper sets, edge-width measures, shape finders, the tip
// position tool and edge inspection, with their parameters and results.
//
// Value model.  A member named `impl` shares the tool's implementation object: copies of a tool
// see one another's settings and results, and the last copy destroys the object.  Every other
// member belongs to its object alone and is copied deeply (vectors element by element, geometry
// with its own type's copy).  No class manages memory by hand: copy, move, assignment and
// destruction are the members' own, so a copy never shares or frees its source's storage and
// self-assignment leaves an object unchanged.  Results, edge sets and parameters are plain values.

#include <memory>
#include <utility>
#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace ovix {

enum class EdgePolarityType {
  kDarkToLight = 0,
  kLightToDark = 1,
  kBoth = 2,
};

enum class EdgeOrderType {
  kBestScore = 0,
  kFirstEdge = 1,
  kLastEdge = 2,
};

enum FindDirectionType : int {
  kFindDirectionLeftToRight = 0,
  kFindDirectionRightToLeft = 1,
  kFindDirectionCenterOutward = 2,
  kFindDirectionOutsideIn = 3,
};

enum EdgeFlawSortType : int {
  kEdgeFlawSortBySize = 0,
  kEdgeFlawSortByArea = 1,
  kEdgeFlawSortByPos = 2,
};

enum {
  kEdgeInspectSingleLine = 0,
  kEdgeInspectSingleCircle = 1,
};

enum EdgeFlawType : int {
  kEdgeFlawNormal = 0,
  kEdgeFlawLeftDefect = 1,
  kEdgeFlawRightDefect = 2,
  kEdgeFlawGap = 7,
};

enum DualEdgeType : int {
  kDualEdgeMaxScore = 0,
  kDualEdgeOuter = 1,
  kDualEdgeInner = 2,
  kDualEdgeOuterDiameter = 3,
  kDualEdgeInnerDiameter = 4,
};

enum CaliperEdgeSortType : int {
  kCaliperEdgeSortByScore = 0,
  kCaliperEdgeSortByDirection = 1,
};

enum class CaliperDirectionType {
  kInnerToOuter = 0,
  kOuterToInner = 1,
};

// ---- Results and edge sets ----

struct CaliperSingleEdgeResult {
  double score = 0.0;
  meridex::geometry::Point2f edge_point;
  double offset = 0.0;
  double contrast = 0.0;
  meridex::geometry::Radian angle;
  double sensitivity = 0.0;
  EdgePolarityType polarity = EdgePolarityType::kDarkToLight;
};

struct CaliperDualEdgeResult {
  double score = 0.0;
  meridex::geometry::Point2f center_point;
  double center_offset = 0.0;
  double two_edge_width = 0.0;
  meridex::geometry::Point2f edge1_point;
  double edge1_point_offset = 0.0;
  double edge1_point_contrast = 0.0;
  meridex::geometry::Point2f edge2_point;
  double edge2_point_offset = 0.0;
  double edge2_point_contrast = 0.0;
};

// The edges a row of calipers found: per caliper its edges, then the points the fit started from
// and the points it used.
class CaliperEdgeSet {
 public:
  CaliperEdgeSet() = default;
  CaliperEdgeSet(const CaliperEdgeSet&) = default;
  CaliperEdgeSet(CaliperEdgeSet&&) = default;
  CaliperEdgeSet& operator=(const CaliperEdgeSet&) = default;
  CaliperEdgeSet& operator=(CaliperEdgeSet&&) = default;
  virtual ~CaliperEdgeSet() = default;

  void clear();

  std::vector<meridex::geometry::MultiSegment2f> caplier_results;
  std::vector<meridex::geometry::MultiPoint2f> estimate_pts;
  std::vector<meridex::geometry::MultiPoint2f> fit_pts;
};

class CaliperDualEdgeSet {
 public:
  CaliperDualEdgeSet() = default;
  CaliperDualEdgeSet(const CaliperDualEdgeSet&) = default;
  CaliperDualEdgeSet(CaliperDualEdgeSet&&) = default;
  CaliperDualEdgeSet& operator=(const CaliperDualEdgeSet&) = default;
  CaliperDualEdgeSet& operator=(CaliperDualEdgeSet&&) = default;
  virtual ~CaliperDualEdgeSet() = default;

  void clear();

  std::vector<meridex::geometry::MultiSegment2f> caliper_edges;
  std::vector<meridex::geometry::MultiPoint2f> estimate_pts;
  std::vector<meridex::geometry::MultiPoint2f> fit_pts_edge1;
  std::vector<meridex::geometry::MultiPoint2f> fit_pts_edge2;
};

struct EdgeWidth {
  meridex::geometry::Segment2f width_seg;
  double width = 0.0;
};
using EdgeWidthSet = std::vector<EdgeWidth>;

// A move leaves the source's vectors empty and its ids as they were; moving an object onto
// itself keeps it.
struct EdgeWidthMeasureResult {
  EdgeWidthMeasureResult() = default;
  EdgeWidthMeasureResult(const EdgeWidthMeasureResult&) = default;
  EdgeWidthMeasureResult(EdgeWidthMeasureResult&&) = default;
  EdgeWidthMeasureResult& operator=(const EdgeWidthMeasureResult&) = default;
  EdgeWidthMeasureResult& operator=(EdgeWidthMeasureResult&& other) noexcept {
    if (this != &other) {
      edges_points = std::move(other.edges_points);
      edges_width = std::move(other.edges_width);
    }
    max_width_id = other.max_width_id;
    min_width_id = other.min_width_id;
    return *this;
  }
  ~EdgeWidthMeasureResult() = default;

  std::vector<meridex::geometry::MultiPoint2f> edges_points;
  std::vector<EdgeWidthSet> edges_width;
  int max_width_id = 0;
  int min_width_id = 0;
};

struct AnnularEdgeWidthMeasureResult {
  meridex::geometry::Radian width{0.0f};
  std::pair<meridex::geometry::Radian, meridex::geometry::Radian> edge_angles{0.0f, 0.0f};
};

// ---- Profile caliper sets: rows of calipers laid along a segment or an arc ----

class ProfileCaliperSet {
 public:
  enum ProfileType : int {
    kLineSeg = 0,
    kCircleArc = 1,
  };

  virtual ~ProfileCaliperSet() = default;

  virtual std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() = 0;
  virtual ProfileType get_type() const = 0;

 protected:
  ProfileCaliperSet() = default;
  ProfileCaliperSet(const ProfileCaliperSet&) = default;
  ProfileCaliperSet& operator=(const ProfileCaliperSet&) = default;

  int caliper_height = 0;
  int caliper_width = 0;
  int caliper_space = 0;
};

class LineProfileCaliperSet : public ProfileCaliperSet {
 public:
  LineProfileCaliperSet() = default;
  LineProfileCaliperSet(const LineProfileCaliperSet&) = default;
  LineProfileCaliperSet& operator=(const LineProfileCaliperSet&) = default;

  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() override;
  ProfileType get_type() const override { return kLineSeg; }

 protected:
  meridex::geometry::Segment2f lineseg;
};

class CircleProfileCaliperSet : public ProfileCaliperSet {
 public:
  CircleProfileCaliperSet() = default;
  CircleProfileCaliperSet(const CircleProfileCaliperSet&) = default;
  CircleProfileCaliperSet& operator=(const CircleProfileCaliperSet&) = default;

  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() override;
  ProfileType get_type() const override { return kCircleArc; }

 protected:
  meridex::geometry::Arc2f arc;
};

// ---- Pure handles ----

class CaliperMeasurePairs {
 public:
  enum class SelectType {
    kAll = 0,
    kFirstOnly = 1,
    kLastOnly = 2,
  };

  CaliperMeasurePairs();
  CaliperMeasurePairs(const CaliperMeasurePairs&) = default;
  CaliperMeasurePairs& operator=(const CaliperMeasurePairs&) = default;
  virtual ~CaliperMeasurePairs();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class FindEllipse {
 public:
  enum FitConstraint : int {
    kLeastSquare = 0,
    kHuber = 1,
    kTukey = 2,
    kExpectedOrientation = 3,
  };

  FindEllipse();
  FindEllipse(const FindEllipse&) = default;
  FindEllipse& operator=(const FindEllipse&) = default;
  virtual ~FindEllipse();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class TipPosition {
 public:
  TipPosition();
  TipPosition(const TipPosition& other);
  TipPosition& operator=(const TipPosition&) = default;
  virtual ~TipPosition();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class EdgeWidthMeasure {
 public:
  EdgeWidthMeasure();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class FindEdgePair {
 public:
  FindEdgePair();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// ---- Tools with members of their own beside the shared implementation ----

class CaliperSingleEdge {
 public:
  CaliperSingleEdge();
  CaliperSingleEdge(const CaliperSingleEdge&) = default;
  CaliperSingleEdge(CaliperSingleEdge&&) = default;
  CaliperSingleEdge& operator=(const CaliperSingleEdge&) = default;
  CaliperSingleEdge& operator=(CaliperSingleEdge&&) = default;
  virtual ~CaliperSingleEdge();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
  CaliperEdgeSortType sort_type = kCaliperEdgeSortByScore;
  std::vector<CaliperSingleEdgeResult> results;
  // The region whose edges the caliper ignores.
  meridex::geometry::MultiPolygon2f mask_region;
};

class CaliperDualEdge {
 public:
  CaliperDualEdge();
  CaliperDualEdge(const CaliperDualEdge&) = default;
  CaliperDualEdge(CaliperDualEdge&&) = default;
  CaliperDualEdge& operator=(const CaliperDualEdge&) = default;
  CaliperDualEdge& operator=(CaliperDualEdge&&) = default;
  virtual ~CaliperDualEdge();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
  meridex::geometry::MultiPolygon2f mask_region;
};

class FindCircle {
 public:
  FindCircle();
  FindCircle(const FindCircle&) = default;
  FindCircle(FindCircle&&) = default;
  FindCircle& operator=(const FindCircle&) = default;
  FindCircle& operator=(FindCircle&&) = default;
  virtual ~FindCircle();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
  meridex::geometry::MultiPolygon2f mask_region;
};

class FindLine {
 public:
  FindLine();
  FindLine(const FindLine&) = default;
  FindLine(FindLine&&) = default;
  FindLine& operator=(const FindLine&) = default;
  FindLine& operator=(FindLine&&) = default;
  virtual ~FindLine();

 protected:
  meridex::geometry::RotateRect2f roi;
  meridex::geometry::MultiPolygon2f mask_region;
  class Impl;
  std::shared_ptr<Impl> impl;
};

// The polar unwarping of an annulus that the annular tools measure in.  Its lookup tables are
// built once and never changed afterwards, so copies share them.
class WarpCirclePolar {
 public:
  WarpCirclePolar();
  WarpCirclePolar(const WarpCirclePolar& other);
  WarpCirclePolar& operator=(const WarpCirclePolar& other);
  ~WarpCirclePolar();

 private:
  class Tables;
  std::shared_ptr<const Tables> tables_;
};

class AnnularCaliper {
 public:
  AnnularCaliper();
  AnnularCaliper(const AnnularCaliper&) = default;
  AnnularCaliper(AnnularCaliper&&) = default;
  AnnularCaliper& operator=(const AnnularCaliper&) = default;
  AnnularCaliper& operator=(AnnularCaliper&&) = default;
  virtual ~AnnularCaliper();

 protected:
  CaliperSingleEdge caliper;
  CaliperDirectionType direction = CaliperDirectionType::kInnerToOuter;
  meridex::geometry::Arc2f arc;
  meridex::geometry::RotateRect2f rect;
  int caliper_count = 0;
  float caliper_width = 0.0f;
  float caliper_height = 0.0f;
  bool warped = false;
  std::vector<CaliperSingleEdgeResult> results;
  int result_count = 0;
  meridex::geometry::Radian angle_step;
  float radius_step = 0.0f;
  WarpCirclePolar warp;
};

class AnnularEdgeWidthMeasure {
 public:
  AnnularEdgeWidthMeasure();
  AnnularEdgeWidthMeasure(const AnnularEdgeWidthMeasure&) = default;
  AnnularEdgeWidthMeasure(AnnularEdgeWidthMeasure&&) = default;
  AnnularEdgeWidthMeasure& operator=(const AnnularEdgeWidthMeasure&) = default;
  AnnularEdgeWidthMeasure& operator=(AnnularEdgeWidthMeasure&&) = default;
  virtual ~AnnularEdgeWidthMeasure();

 protected:
  AnnularCaliper caliper;
  meridex::geometry::Arc2f arc;
  std::vector<CaliperSingleEdgeResult> results;
};

// ---- Edge inspection ----

// How one edge is chosen and scored.  With both flags set the score is the geometric mean.
class SingleEdgeScoreParams {
 public:
  SingleEdgeScoreParams(bool first_edge_enabled = true, bool strongest_edge_enabled = false,
                        int score_threshold = 20)
      : first_edge_enabled(first_edge_enabled),
        strongest_edge_enabled(strongest_edge_enabled),
        score_threshold(score_threshold) {}
  SingleEdgeScoreParams(const SingleEdgeScoreParams&) = default;
  SingleEdgeScoreParams& operator=(const SingleEdgeScoreParams&) = default;
  virtual ~SingleEdgeScoreParams() = default;

  bool first_edge_enabled;
  bool strongest_edge_enabled;
  int score_threshold;
};

// How an edge pair is scored: each edge, and optionally the pair's size (pair_size scores best).
class DualEdgeScoreParams {
 public:
  DualEdgeScoreParams(const SingleEdgeScoreParams& single_edge_score_param = SingleEdgeScoreParams(),
                      bool pair_size_enabled = false, double pair_size = 10.0)
      : single_edge_score_param(single_edge_score_param),
        pair_size_enabled(pair_size_enabled),
        pair_size(pair_size) {}
  DualEdgeScoreParams(const DualEdgeScoreParams&) = default;
  DualEdgeScoreParams& operator=(const DualEdgeScoreParams&) = default;
  virtual ~DualEdgeScoreParams() = default;

  SingleEdgeScoreParams single_edge_score_param;
  bool pair_size_enabled;
  double pair_size;
};

// How the fit through the edge points is refined.  The flags are stored together before the
// distance, in another order than the constructor takes them.
class EdgeFitParams {
 public:
  EdgeFitParams(bool filter_outliers_enabled = false, int fit_distance_filter = 5,
                bool rescore_enabled = false, bool refit_enabled = false)
      : filter_outliers_enabled(filter_outliers_enabled),
        rescore_enabled(rescore_enabled),
        refit_enabled(refit_enabled),
        fit_distance_filter(fit_distance_filter) {}
  EdgeFitParams(const EdgeFitParams&) = default;
  EdgeFitParams& operator=(const EdgeFitParams&) = default;
  virtual ~EdgeFitParams() = default;

  bool filter_outliers_enabled;
  bool rescore_enabled;
  bool refit_enabled;
  int fit_distance_filter;
};

// How gaps (stretches without an edge) are found; lengths in pixels along the edge.
class EdgeGapParams {
 public:
  EdgeGapParams(bool gap_enabled = true, double gap_min = 3.0, double gap_max = 1000.0,
                int max_gaps_num = 1000, bool ignore_gap_end = false,
                EdgeFlawSortType st_sort_type = kEdgeFlawSortByPos)
      : gap_enabled(gap_enabled),
        gap_min(gap_min),
        gap_max(gap_max),
        max_gaps_num(max_gaps_num),
        ignore_gap_end(ignore_gap_end),
        st_sort_type(st_sort_type) {}
  EdgeGapParams(const EdgeGapParams&) = default;
  EdgeGapParams& operator=(const EdgeGapParams&) = default;
  virtual ~EdgeGapParams() = default;

  bool gap_enabled;
  double gap_min;
  double gap_max;
  int max_gaps_num;
  bool ignore_gap_end;
  EdgeFlawSortType st_sort_type;
};

// Which deviations of the edge from the fit are defects; distances, sizes and areas in pixels.
class EdgePositionDefectParams {
 public:
  EdgePositionDefectParams(double min_distance = 4.0, double max_distance = 1000.0,
                           bool size_enabled = true, double min_size = 10.0,
                           double max_size = 1000.0, bool area_enabled = true,
                           double min_area = 10.0, double max_area = 1000.0,
                           bool filter_left_defect = false, bool filter_right_defect = false,
                           EdgeFlawSortType st_sort_type = kEdgeFlawSortByPos,
                           int max_defects_num = 1000)
      : min_distance(min_distance),
        max_distance(max_distance),
        size_enabled(size_enabled),
        min_size(min_size),
        max_size(max_size),
        area_enabled(area_enabled),
        min_area(min_area),
        max_area(max_area),
        filter_left_defect(filter_left_defect),
        filter_right_defect(filter_right_defect),
        st_sort_type(st_sort_type),
        max_defects_num(max_defects_num) {}
  EdgePositionDefectParams(const EdgePositionDefectParams&) = default;
  EdgePositionDefectParams& operator=(const EdgePositionDefectParams&) = default;
  virtual ~EdgePositionDefectParams() = default;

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
  EdgeFlawSortType st_sort_type;
  int max_defects_num;
};

struct EdgeFlaw {
  meridex::geometry::Point2f pos;
  double area = 0.0;
  double size = 0.0;
  int start_calip_index = 0;
  int end_calip_index = 0;
  EdgeFlawType flaw_type = kEdgeFlawNormal;
};

// What a single-edge inspection reports; the line and circle inspections add their fit.
class SingleEdgeInspectResultBase {
 public:
  SingleEdgeInspectResultBase() = default;
  SingleEdgeInspectResultBase(const SingleEdgeInspectResultBase&) = default;
  SingleEdgeInspectResultBase(SingleEdgeInspectResultBase&&) = default;
  SingleEdgeInspectResultBase& operator=(const SingleEdgeInspectResultBase&) = default;
  SingleEdgeInspectResultBase& operator=(SingleEdgeInspectResultBase&&) = default;
  virtual ~SingleEdgeInspectResultBase() = default;

  virtual void clear() = 0;

  CaliperEdgeSet edges;
  std::vector<EdgeFlaw> defects;
  std::vector<EdgeFlaw> gaps;
};

class SingleEdgeInspect {
 public:
  SingleEdgeInspect();
  SingleEdgeInspect(const SingleEdgeInspect&) = default;
  SingleEdgeInspect& operator=(const SingleEdgeInspect&) = default;
  virtual ~SingleEdgeInspect();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class DualEdgeInspect {
 public:
  DualEdgeInspect();
  DualEdgeInspect(const DualEdgeInspect&) = default;
  DualEdgeInspect& operator=(const DualEdgeInspect&) = default;
  virtual ~DualEdgeInspect();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

}  // namespace ovix
