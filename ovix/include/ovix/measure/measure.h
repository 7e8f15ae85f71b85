#pragma once
// Measurement tools: calipers, profile caliper sets, edge-width measures, shape finders, the tip
// position tool and edge inspection, with their parameters and results.
//
// Measurement.  A caliper samples the image across its region with bilinear taps (no tap reads
// outside the image; samples whose taps would are left out) and averages the samples across the
// region's height into a projected profile, one sample per pixel along the search direction.  The
// edge filter of half size h turns the profile into contrast: at each sample, the mean of the h
// samples after it minus the mean of the h samples before it (grey levels, negative from light to
// dark).  Edges are the local extremes of the contrast at or above the contrast threshold; their
// position is refined to a fraction of a pixel by a Gaussian fit through the peak and its two
// neighbours (a parabola where a neighbour has no contrast of the peak's sign).  The sensitivity
// of an edge is its contrast over the largest contrast of the profile.
//
// Scoring.  Each enabled scorer maps one quantity of a candidate to a score through five
// parameters X0, X1, XC, Y0, Y1: Y0 on the far side of X0, falling linearly to Y1 at X1, Y1 up to
// XC and 0 beyond XC.  The score of a candidate is the geometric mean of the enabled scorers'
// scores (1 with none enabled); candidates scoring 0 are dropped.  A parameter set is accepted
// when the five values are finite, X1 lies between X0 and XC and 0 <= Y1 <= Y0 <= 1.
//
// Setters that answer nothing keep their old value when given a value that names no enumerator.
// `execute` answers true when it found at least one result; it answers false, with no results,
// for an empty image, an image that is not single-channel 8U, 16U or 32F, a region without
// finite positive size, a region that leaves fewer than three samples inside the image, or when
// no edge qualifies.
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
#include "ovix/core/mat.h"
#include "ovix/imgproc/imgproc.h"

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

// The four members of a scorer: its switch, its query and its five parameters X0, X1, XC, Y0, Y1.
#define OVIX_CALIPER_SCORER(name)                                                                       \
  void enable_function_##name(bool enable);                                                             \
  bool is_function_##name##_enabled();                                                                   \
  bool set_function_##name(double x0, double x1, double xc, double y0, double y1);                       \
  void get_function_##name(double& x0, double& x1, double& xc, double& y0, double& y1) const;

// The members every shape finder shares.  Calipers lie across the search path and search along
// it; each keeps one edge of the wanted polarity with |contrast| >= the edge threshold (0, 255]
// outside the mask, the strongest or the first or last along the search direction, among the
// edges whose step stands out of the profile's noise (a height of at least 4 standard errors of
// the noise its own fit leaves); a caliper whose edge is a blend of nearby steps gives none.
// A band shorter than 2 (edge width + 1) + 1 + 2 max(edge width + 1, 3) px (13 at the default
// width; for the ellipse finder, whose straight calipers cross a rim of changing curvature,
// 2 max(edge width + 1, 3) + 1 px, 7 at the default width) is sampled max(edge width + 1, 3) px
// beyond either end (no nearer than a pixel to a circle's or an ellipse's centre, towards an
// ellipse's centre only as far as an edge at the band's middle needs) for the edge filter and
// the step fit, and its edges count wherever the filter reaches them in the band, so a band of
// 1 px finds its edge too; a longer band finds the edges at least edge width + 1 px from its ends.
// The edge width (1 to 1024) is the half size of the edge filter.  In auto mode the calipers are
// 5 pixels wide (a circle's or an ellipse's path too short for 12 side by side takes narrower
// ones, down to 3 pixels) and spread evenly, a whole-pixel pitch of a 64th of the path (at least
// the calipers' width) apart: rounded down for a line (64 to 76 of them on a path of 320 px or
// more), rounded up for a circle or an ellipse (at most 64 of them); otherwise they are laid out
// like a profile caliper set with the caliper width (1 to 1 << 20) and space (0 to 1 << 20).  The
// outliers ratio [0, 1) bounds the share of edge points the fit may leave out: the points farther
// than the tolerance from the shape found by consensus (max(0.02, 3 robust sigmas) px), farthest
// first; the shape is then fitted by least squares to the rest (a line's points whose steps are
// lower than the median height weighed by their height over it, squared: a caliper that sees only
// part of an edge places it less precisely).  A search answers false when the edge points do not
// bear a shape out: fewer points kept than the shape has parameters plus one (three for a line,
// four for a circle, six for an ellipse); kept points that scatter about one smooth contour
// through them further than their own noise explains (or a few tenths of a pixel on sharp edges),
// as the edges of a texture do; or kept points that agree with the shape in place and in gradient
// direction (the gradients facing one side of it where both polarities are searched) no better
// than the image's edges would by chance, an edge's own noise bounding how closely it can agree
// and neighbouring calipers over one soft pattern of the image counting as one (the expected
// number of such chance shapes in the search above 2e-3).  A part's own slow departure from the
// ideal shape, an edge seen over only part of the region, a full turn's start angle and calipers
// that find no edge beside the part do not make it fail.  Defaults: both polarities, threshold
// 10, best edge, width 2, auto calipers (manual
// width 10, space 10), ratio 0.3.
#define OVIX_SHAPE_FINDER_SETTINGS                                                                     \
  bool set_edge_polarity(EdgePolarityType polarity);                                                  \
  EdgePolarityType get_edge_polarity() const;                                                          \
  bool set_edge_threshold(double thresh);                                                              \
  double get_edge_threshold() const;                                                                   \
  void set_edge_order(EdgeOrderType type);                                                             \
  EdgeOrderType get_edge_order() const;                                                                \
  bool set_edge_width(int edge_width);                                                                 \
  int get_edge_width() const;                                                                          \
  bool set_caliper_auto(bool enable = true);                                                           \
  bool is_caliper_auto() const;                                                                        \
  bool set_caliper_width(int width);                                                                   \
  int get_caliper_width() const;                                                                       \
  bool set_caliper_space(int space);                                                                   \
  int get_caliper_space() const;                                                                       \
  bool set_outliers_ratio(double ratio = 0.3);                                                         \
  double get_outliers_ratio() const;                                                                   \
  void set_mask_region(const meridex::geometry::MultiPolygon2f& mask);                                 \
  const meridex::geometry::MultiPolygon2f& get_mask_region() const;                                    \
  /* The edge points of the last search and, per point, whether the fit used it; false when it */    \
  /* found none. */                                                                                    \
  bool get_edge_points(meridex::geometry::MultiPoint2f& edge_points, std::vector<bool>* inner_mask = nullptr) const; \
  /* The calipers of the current region and settings. */                                              \
  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;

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

// One entry per pair in the first seven fields; the gaps and centre distances between
// neighbouring pairs in the last two.
struct CaliperMeasurePairsResults {
  std::vector<meridex::geometry::Point2f> edge1_pts;
  std::vector<double> edge1_contrasts;
  std::vector<EdgePolarityType> edge1_polarities;
  std::vector<meridex::geometry::Point2f> edge2_pts;
  std::vector<double> edge2_contrasts;
  std::vector<EdgePolarityType> edge2_polarities;
  std::vector<meridex::geometry::Point2f> center_pts;
  std::vector<double> intral_distances;
  std::vector<double> inter_distances;
  std::vector<double> center_distances;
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

  // Empties both vectors and sets both ids to -1.
  void clear();

  std::vector<meridex::geometry::MultiPoint2f> edges_points;
  std::vector<EdgeWidthSet> edges_width;
  int max_width_id = 0;
  int min_width_id = 0;
};

// The angular width between two edges of an annular measure and the angles of the two edges.
struct AnnularEdgeWidthMeasureResult {
  meridex::geometry::Radian width{0.0f};
  std::pair<meridex::geometry::Radian, meridex::geometry::Radian> edge_angles{0.0f, 0.0f};
};

// An annular sector: the arc, and over its angles a second radius of arc.radius * radial_scale.
struct CircularAnnulusSection {
  meridex::geometry::Arc2f arc{meridex::geometry::Point2f(0.0f, 0.0f), 0.0f, meridex::geometry::Radian(0.0f),
                               meridex::geometry::Radian(0.0f)};
  double radial_scale = 1.0;
};

// ---- Profile caliper sets: rows of calipers laid along a segment or an arc ----

class ProfileCaliperSet {
 public:
  enum ProfileType : int {
    kLineSeg = 0,
    kCircleArc = 1,
  };

  virtual ~ProfileCaliperSet() = default;

  // One rotated rectangle per caliper: its width axis is the search direction (its width the
  // caliper height), its height the caliper width.  Calipers follow one another at a pitch of
  // width + space, centred on the path; none when the path is shorter than one caliper width.
  virtual std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const = 0;
  virtual ProfileType get_type() const = 0;

  // Each at least 1 (space at least 0) and at most 1 << 20; a refused value changes nothing.
  bool set_caliper_height(int height);
  int get_caliper_height();
  bool set_caliper_width(int width);
  int get_caliper_width() const;
  bool set_caliper_space(int space);
  int get_caliper_space() const;

 protected:
  ProfileCaliperSet() = default;
  ProfileCaliperSet(const ProfileCaliperSet&) = default;
  ProfileCaliperSet& operator=(const ProfileCaliperSet&) = default;

  // A negative height marks an arc set whose calipers search inwards.
  int caliper_height = 20;
  int caliper_width = 10;
  int caliper_space = 10;
};

class LineProfileCaliperSet : public ProfileCaliperSet {
 public:
  LineProfileCaliperSet() = default;
  LineProfileCaliperSet(const LineProfileCaliperSet&) = default;
  LineProfileCaliperSet& operator=(const LineProfileCaliperSet&) = default;

  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const override;
  ProfileType get_type() const override { return kLineSeg; }

  // The calipers search across the segment, towards its left-hand normal (the direction of the
  // segment turned by +90 degrees).  A rectangle stands for its middle line along its width,
  // with the caliper height set to its height.  A segment of zero or non-finite length is refused.
  bool set_lineseg(const meridex::geometry::Segment2f& lineseg_profile);
  meridex::geometry::Segment2f get_lineseg() const;
  bool set_roi(const meridex::geometry::RotateRect2f& roi);
  void get_roi(meridex::geometry::RotateRect2f& roi) const;

 protected:
  meridex::geometry::Segment2f lineseg;
};

class CircleProfileCaliperSet : public ProfileCaliperSet {
 public:
  CircleProfileCaliperSet() = default;
  CircleProfileCaliperSet(const CircleProfileCaliperSet&) = default;
  CircleProfileCaliperSet& operator=(const CircleProfileCaliperSet&) = default;

  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const override;
  ProfileType get_type() const override { return kCircleArc; }

  // The calipers search along the radius, outwards (inwards when the annulus runs from the larger
  // radius to the smaller); the arc runs from its start angle by end - start (counter-clockwise
  // in the angle's sense for a positive span).  An annulus stands for its middle arc with the
  // caliper height set to the radii's difference.
  bool set_arc(const meridex::geometry::Arc2f& circlearc_profile);
  meridex::geometry::Arc2f get_arc() const;
  bool set_roi(const meridex::geometry::Point2f& center, double r_start, double r_end,
               const meridex::geometry::Radian& angle, const meridex::geometry::Radian& angle_span);
  void get_roi(meridex::geometry::Point2f& center, double& r_start, double& r_end, meridex::geometry::Radian& angle,
               meridex::geometry::Radian& angle_span) const;

 protected:
  meridex::geometry::Arc2f arc;
};

// ---- Pure handles ----

class DualEdgeScoreParams;

struct CaliperMeasurePairsResults;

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

  // Edges (contrast at or above the threshold, outside the mask) are paired from the start of the
  // region: an edge of the first polarity with the next edge of the second polarity after it; the
  // search goes on after that second edge.  Defaults: dark to light then light to dark,
  // contrast 10, half size 2, all pairs.  Widths and distances are in pixels along the region.
  void set_edge_polarity(EdgePolarityType edge1_polarity, EdgePolarityType edge2_polarity);
  EdgePolarityType get_edge1_polarity() const;
  EdgePolarityType get_edge2_polarity() const;
  void set_contrast_threshold(double contrast_threshold);  // [0, 255]; otherwise unchanged
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);
  int get_filter_half_size() const;
  void set_select_type(SelectType select_type);
  SelectType get_select_type() const;
  void set_mask_region(const meridex::geometry::MultiPolygon2f& mask);
  const meridex::geometry::MultiPolygon2f& get_mask_region() const;
  // Replaces every field of results; true when at least one pair was found.
  bool execute(const Mat& image, const meridex::geometry::RotateRect2f& roi, CaliperMeasurePairsResults& results);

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

  // The calipers are centred on the anchor ellipse (semi-axes axis.w along its angle and axis.h,
  // both positive), spread by arc length over the parametric angles from start_angle by
  // angle_span (non-zero, at most a full turn), and search along its normal, outwards for
  // kInnerToOuter, over caliper_height (at least 1 px).  The other settings and their ranges are
  // the line finder's.
  bool set_roi(const meridex::geometry::Ellipse2f& ellipse, const meridex::geometry::Radian& start_angle,
               const meridex::geometry::Radian& angle_span, double caliper_height, CaliperDirectionType direct);
  void get_roi(meridex::geometry::Ellipse2f& ellipse, meridex::geometry::Radian& start_angle,
               meridex::geometry::Radian& angle_span, double& caliper_height, CaliperDirectionType& direct) const;
  bool set_edge_polarity(EdgePolarityType polarity);
  EdgePolarityType get_edge_polarity() const;
  bool set_edge_threshold(double thresh);
  double get_edge_threshold() const;
  void set_edge_order(EdgeOrderType type);
  EdgeOrderType get_edge_order() const;
  bool set_edge_width(int edge_width);
  int get_edge_width() const;
  void set_caliper_auto(bool enable = true);
  bool is_caliper_auto() const;
  bool set_caliper_width(int width);
  int get_caliper_width() const;
  bool set_caliper_space(int space);
  int get_caliper_space() const;
  // Least squares (the default), Huber (clip 1.345) or Tukey (clip 4.685) reweighting, or least
  // squares with the major axis held at the expected orientation.
  void set_fit_constraint(FitConstraint fit_constraint);
  FitConstraint get_fit_constraint() const;
  void set_expected_orientation(const meridex::geometry::Radian& expected_orientation);
  meridex::geometry::Radian get_expected_orientation() const;
  void set_mask_region(const meridex::geometry::MultiPolygon2f& mask);
  const meridex::geometry::MultiPolygon2f& get_mask_region() const;
  // The ellipse with the major semi-axis as axis.w: stray edge points (beside the rim, on clutter)
  // are set aside as the other finders' are, at most 30% of them (the farthest beyond the
  // tolerance from a consensus ellipse through five of the points, then from the fits of the
  // rest), and the fit constraint's ellipse is fitted to the points kept.  False, with res
  // unchanged, when the points fit no ellipse or they do not bear it out as a shape finder's
  // points must (at least six points kept).
  bool execute(const Mat& img, meridex::geometry::Ellipse2f& res);
  bool get_edge_points(meridex::geometry::MultiPoint2f& edge_points) const;
  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// The edge points a tip search found, their offsets along the region's y direction from its
// centre and their calipers' indices; the indices of the largest and the smallest offset, -1
// when nothing was found.
struct TipPositionResults {
  meridex::geometry::MultiPoint2f edge_pts;
  std::vector<double> offsets;
  std::vector<size_t> caliper_indexs;
  int max_offset_idx = 0;
  int min_offset_idx = 0;
};

class TipPosition {
 public:
  TipPosition();
  TipPosition(const TipPosition& other);
  TipPosition& operator=(const TipPosition&) = default;
  virtual ~TipPosition();

  // The calipers of the line finder over the region, one edge each; the settings and their
  // ranges are the line finder's, with the first edge preferred by default.
  bool set_roi(const meridex::geometry::RotateRect2f& roi);
  const meridex::geometry::RotateRect2f& get_roi() const;
  void set_edge_polarity(EdgePolarityType polarity);
  EdgePolarityType get_edge_polarity() const;
  bool set_edge_threshold(double thresh);
  double get_edge_threshold() const;
  void set_edge_order(EdgeOrderType type);
  EdgeOrderType get_edge_order() const;
  bool set_filter_half_size(int edge_width);
  int get_filter_half_size() const;
  void set_caliper_auto(bool enable = true);
  bool is_caliper_auto() const;
  bool set_caliper_width(int width);
  int get_caliper_width() const;
  bool set_caliper_space(int space);
  int get_caliper_space() const;
  void set_mask_region(const meridex::geometry::MultiPolygon2f& mask);
  const meridex::geometry::MultiPolygon2f& get_mask_region() const;
  // Replaces every field of res with the edges that lie on a contour standing out of the image's
  // background: a contour runs through the edges of neighbouring calipers, each of the polarity
  // of the one before and at most twice the caliper pitch further along the search direction;
  // it stands when the texture and noise of the region would line up a contour as long and as
  // strong with an expected count below 1e-3 (judged by each edge's strength over the noise of
  // its profile, over the spread the edge filter shows along the calipers and by its rank among
  // the region's other edges, and by how often those other edges continue one another and how
  // alike neighbouring calipers see the texture).  So two calipers, or one, make a tip whose
  // edges stand far out of a flat ground, while a contour over a smooth texture does not stand
  // however far it runs.  A standing contour's ends are cut back to edges that stand out of the
  // ground on their own (no more likely by chance than once among the calipers).  Where no
  // contour through the edges of the edge order stands (on a textured ground the first edge of
  // every caliper may be the texture's, the part's outline further along), the calipers'
  // strongest edges are tried, then contours that pass over up to two calipers without an edge
  // (their reach growing by twice the pitch for each); these later tests take only edges that
  // stand out on their own and count the tries made and every way of picking one edge in each
  // of the contour's calipers.  The indices name the edges reaching furthest either way among
  // those kept, so an edge of noise or texture beside a part is never its tip.  False, with empty
  // results and both indices -1, when no caliper found an edge or no contour stands.
  bool execute(const Mat& img, TipPositionResults& res);
  // The calipers of the current region and layout.
  const std::vector<meridex::geometry::RotateRect2f>& get_caliper_rects() const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// Widths between two edges per caliper of a profile caliper set.  Each caliper's edges (contrast
// and sensitivity at or above the thresholds) are paired: edge 1 of the first polarity, edge 2 of
// the second after it in the find direction (along the caliper's search direction for left to
// right and both centre/outside kinds, against it for right to left), the width |pos2 - pos1|
// within the width range.  The dual-edge type picks one pair per caliper: the best score (the
// geometric mean of the enabled scores of the score parameters: the first edge 1 in the find
// order, where the centre-outward and outside-in kinds rank by the distance from the caliper's
// centre and from its nearer end; the weaker edge's contrast over the profile's largest; the
// pair size 1 - |w - size| / size; kept when 100 * score reaches the score threshold), the
// widest pair (outer), the narrowest (inner), the pair of edge 1 nearest the start and edge 2
// nearest the end (outer diameter: an object's outside) or of edge 1 last before the caliper's
// centre and edge 2 first after it (inner diameter: a hole).  Defaults: maximum score, left to
// right, dark to light then light to dark, contrast 10, sensitivity 0, half size 2, widths 0 to
// 1e6.  Only OV_8UC1 images are measured.
class EdgeWidthMeasure {
 public:
  EdgeWidthMeasure();
  explicit EdgeWidthMeasure(const ProfileCaliperSet& profile_caliperset);

  bool set_profile_caliperset(const ProfileCaliperSet& profile_caliperset);
  // False, with the set unchanged, for a set of the other kind than the tool's.
  bool get_profile_caliperset(ProfileCaliperSet& profile_caliperset) const;
  void set_dual_edge_type(DualEdgeType type);
  DualEdgeType get_dual_edge_type() const;
  bool set_find_direction(FindDirectionType direction);
  FindDirectionType get_find_direction() const;
  void set_edge_polarity(EdgePolarityType edge_polarity_edge1, EdgePolarityType edge_polarity_edge2);
  EdgePolarityType get_edge1_polarity() const;
  EdgePolarityType get_edge2_polarity() const;
  bool set_contrast_threshold(double contrast_threshold);  // [0, 255]
  double get_contrast_threshold() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);  // [0, 1]
  double get_sensitivity_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
  // Score threshold 0 to 100, pair size positive and finite.
  bool set_edge_score_param(const DualEdgeScoreParams& param);
  DualEdgeScoreParams get_edge_score_param() const;
  bool set_edge_width_range(double min_width, double max_width);  // 0 <= min <= max, finite
  void get_edge_width_range(double& min_width, double& max_width) const;
  // The result has one entry per caliper: its qualifying edges' points and its chosen pair (none
  // or one width); the ids are the calipers of the largest and the smallest width, -1 without.
  bool execute(const Mat& img);
  bool get_measure_result(EdgeWidthMeasureResult& res) const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// Two edges across the calipers of a profile caliper set and the pair of shapes through them:
// lines for a line set, circles (as arcs over the set's angles) for an arc set.  Each caliper's
// edges (contrast at or above the contrast threshold, sensitivity at or above the contrast
// percent threshold, outside the mask) are paired as the edge-width measure pairs them with the
// best score: the pair nearest the pair size when that is enabled (score threshold 20), otherwise
// edge 1 first in the find direction with the nearest edge 2; where the pairs first in the find
// direction bear out no pair of shapes (a texture's faint edges ahead of a bar's in some calipers),
// each caliper's strongest pair (by its weaker edge's sensitivity) is tried instead.  Each edge's
// points are fitted like a shape finder's, the outlier ratio [0, 1) bounding the share of points
// left out.  Defaults: pair size off and 10, left to right,
// dark to light then light to dark, contrast 10, percent 0, half size 2, ratio 0.3.
class FindEdgePair {
 public:
  FindEdgePair();
  explicit FindEdgePair(const ProfileCaliperSet& profile_caliperset);

  bool set_profile_caliperset(const ProfileCaliperSet& profile_caliperset);
  // False, with the set unchanged, for a set of the other kind than the finder's.
  bool get_profile_caliperset(ProfileCaliperSet& profile_caliperset);
  void enable_pair_size(bool pair_size_enabled);
  bool get_pair_size_enabled() const;
  bool set_pair_size(double pair_size);  // positive, finite
  double get_pair_size() const;
  bool set_find_direction(FindDirectionType find_direction);
  FindDirectionType get_find_direction() const;
  bool set_contrast_percent_threshold(double contrast_percent_threshold);  // [0, 1]
  double get_contrast_percent_threshold() const;
  void set_edge_polarity(EdgePolarityType edge_polarity_edge1, EdgePolarityType edge_polarity_edge2);
  EdgePolarityType get_edge1_polarity() const;
  EdgePolarityType get_edge2_polarity() const;
  bool set_contrast_threshold(double contrast_threshold);  // [0, 255]
  double get_contrast_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
  bool set_outlier_ratio(double ratio);
  double get_outlier_ratio() const;
  void set_mask_region(const meridex::geometry::MultiPolygon2f& mask);
  const meridex::geometry::MultiPolygon2f& get_mask_region() const;
  // True when both edges' points fit their shape and bear it out.  Over more than three
  // calipers each edge's points must bear out their shape as a shape finder's points must, in
  // place and in gradient direction (see the shape finders' shared settings); where texture
  // beside the bar bends their places off one contour, they must still agree with their shapes
  // and the pair must also stand as over fewer calipers.  Over two or three, too few for a
  // shape finder's test, the pair's own evidence decides: every kept point within 1.5 px of its shape, and the expected number of
  // pairs as good that the image's noise and texture would give below 1e-3, judged by each
  // edge's strength (over the noise of its profile, over the spread of the edge filter along the
  // calipers and by its rank among the other edges they found), by how close the points lie to
  // their shapes and by how well the calipers' widths agree.  False for a single caliper (one
  // point fixes no line) or where a caliper's pair is missing from a set of two.  Single-channel
  // 8U, 16U or 32F images.
  bool execute(const Mat& img);
  std::vector<meridex::geometry::RotateRect2f> get_caliper_rects() const;
  // The points of each edge of the last run (one per caliper that found a pair) and, per point,
  // whether the fit used it; false when there are none.
  bool get_edge1_points(meridex::geometry::MultiPoint2f& edge_points, std::vector<bool>* inner_mask) const;
  bool get_edge2_points(meridex::geometry::MultiPoint2f& edge_points, std::vector<bool>* inner_mask) const;
  // The lines as segments between their crossings with the normals through the set's segment's
  // ends; the circles as arcs over the set's angles.  False, outputs unchanged, before a
  // successful run or for the other kind of set.
  bool get_line_edge_pair(meridex::geometry::Segment2f& first, meridex::geometry::Segment2f& second) const;
  bool get_arc_edge_pair(meridex::geometry::Arc2f& first, meridex::geometry::Arc2f& second) const;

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

  // Defaults: both polarities, sensitivity 0, contrast 10, half size 2, one result, best score
  // first; the contrast scorer on with (255, 0, 0, 1, 0), that is |contrast| / 255.
  void set_edge_polarity(EdgePolarityType edge_polarity);
  EdgePolarityType get_edge_polarity() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);  // [0, 1]
  double get_sensitivity_threshold() const;
  bool set_contrast_threshold(double contrast_threshold);  // [0, 255]
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);  // [1, 1024]
  int get_filter_half_size() const;
  bool set_max_result_num(int num);  // at least 1
  int get_max_result_num() const;
  void set_edge_order(EdgeOrderType type);
  EdgeOrderType get_edge_order() const;
  void set_mask_region(const meridex::geometry::MultiPolygon2f& mask);
  const meridex::geometry::MultiPolygon2f& get_mask_region() const;

  // Scorers and the quantity each grades: contrast |c|; center_distance |offset|; center_offset
  // the signed offset; polarity the signed contrast; light_polarity and dark_polarity the mean
  // grey of the edge's light and dark side (the filter's half windows).
  OVIX_CALIPER_SCORER(contrast)
  OVIX_CALIPER_SCORER(center_distance)
  OVIX_CALIPER_SCORER(center_offset)
  OVIX_CALIPER_SCORER(polarity)
  OVIX_CALIPER_SCORER(light_polarity)
  OVIX_CALIPER_SCORER(dark_polarity)

  // The search runs along the region's width axis (its angle); offsets are measured along it
  // from the centre.  Results are ordered by the edge order (best score first, or by offset
  // from the first or the last edge) and cut to the maximum number.
  bool execute(const Mat& image, const meridex::geometry::RotateRect2f& roi);
  int get_result_num() const;
  bool get_caliper_result(unsigned int index, CaliperSingleEdgeResult& res) const;
  // 1 x n OV_64FC1 profiles of the last run (a sample outside the image is NaN in both).
  const Mat& get_project_image() const;
  const Mat& get_contrast_image() const;
  void clear_result();

 protected:
  friend class AnnularCaliper;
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

  // A pair is an edge of the first polarity followed, along the search direction, by an edge of
  // the second.  Defaults: dark to light then light to dark, pair width 10, contrast 10, half
  // size 2, one result; contrast (255, 0, 0, 1, 0) and width_diff_norm_abs (0, 1, 1, 1, 0) on.
  void set_edge_polarity(EdgePolarityType edge1_polarity, EdgePolarityType edge2_polarity);
  EdgePolarityType get_edge1_polarity() const;
  EdgePolarityType get_edge2_polarity() const;
  bool set_edge_pair_width(double width);  // finite, > 0
  double get_edge_pair_width() const;
  bool set_contrast_threshold(double threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);
  int get_filter_half_size() const;
  bool set_max_result_num(int number);
  int get_max_result_num() const;

  // Quantities (w the pair's width, e the expected width, m the pair centre's offset):
  // contrast the mean |contrast| of the two edges; center_distance |m|; center_offset m;
  // center_distance_norm |m| / e; center_offset_norm m / e; width_norm w / e; width_diff_norm
  // (w - e) / e, graded by the first five parameters when narrower and by the last five when
  // wider, both on |w - e| / e; width_diff_norm_abs |w - e| / e; straddle 1 when the pair spans
  // the region's centre, else the candidate is dropped; average_gray the mean grey between the
  // two edges.
  OVIX_CALIPER_SCORER(contrast)
  OVIX_CALIPER_SCORER(center_distance)
  OVIX_CALIPER_SCORER(center_offset)
  OVIX_CALIPER_SCORER(center_distance_norm)
  OVIX_CALIPER_SCORER(center_offset_norm)
  OVIX_CALIPER_SCORER(width_norm)
  void enable_function_width_diff_norm(bool enable);
  bool is_function_width_diff_norm_enabled();
  bool set_function_width_diff_norm(double x0_narrow, double x1_narrow, double xc_narrow, double y0_narrow,
                                    double y1_narrow, double x0_wide, double x1_wide, double xc_wide,
                                    double y0_wide, double y1_wide);
  void get_function_width_diff_norm(double& x0_narrow, double& x1_narrow, double& xc_narrow, double& y0_narrow,
                                    double& y1_narrow, double& x0_wide, double& x1_wide, double& xc_wide,
                                    double& y0_wide, double& y1_wide) const;
  OVIX_CALIPER_SCORER(width_diff_norm_abs)
  void enable_function_straddle(bool enable);
  bool is_function_straddle_enabled();
  OVIX_CALIPER_SCORER(average_gray)

  void set_mask_region(const meridex::geometry::MultiPolygon2f& mask);
  const meridex::geometry::MultiPolygon2f& get_mask_region() const;
  // Results best score first, cut to the maximum number; pairs may share an edge.
  bool execute(const Mat& image, const meridex::geometry::RotateRect2f& roi);
  int get_result_num() const;
  bool get_caliper_result(unsigned int index, CaliperDualEdgeResult& res) const;
  const Mat& get_project_image() const;
  const Mat& get_contrast_image() const;
  void clear_result();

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

  OVIX_SHAPE_FINDER_SETTINGS
  // The annular sector: calipers run radially from the first radius to the second (their height
  // the difference, at least 1 px), over the span from the start angle (non-zero, the sense of a
  // positive span is the angle's; calipers cover at most one turn of a longer span, which get_roi
  // and the result's arc keep as given).  The first form's second radius is
  // roi.radius * radial_scale.
  bool set_roi(const meridex::geometry::Arc2f& roi, double radial_scale);
  bool set_roi(const meridex::geometry::Point2f& center, double r_start, double r_end,
               meridex::geometry::Radian angle, meridex::geometry::Radian angle_span);
  void get_roi(meridex::geometry::Arc2f& roi, double& radial_scale) const;
  void get_roi(meridex::geometry::Point2f& center, double& r_start, double& r_end, meridex::geometry::Radian& angle,
               meridex::geometry::Radian& angle_span);
  // The circle as an arc with the region's angles; rms, when given, the root mean square distance
  // of the used points.  False, with res and rms unchanged, when the points fit no circle or do
  // not bear one out (see the shared settings above: at least four points kept).
  bool execute(const Mat& img, meridex::geometry::Arc2f& res, double* rms = nullptr);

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

  OVIX_SHAPE_FINDER_SETTINGS
  // The region's x direction runs along the line sought, its y direction is the search direction.
  // A region without a finite size of at least 1 x 1 px is refused.
  bool set_roi(const meridex::geometry::RotateRect2f& roi);
  void get_roi(meridex::geometry::RotateRect2f& roi) const;
  // The line as the segment between its crossings with the region's boundary, from the region's
  // -x side towards its +x side (the crossings with the lines of the two x sides where the line
  // misses the region); rms as for the circle finder.  False, with res and rms unchanged, when
  // the points fit no line or do not bear one out (see the shared settings above: at least three
  // points kept).
  bool execute(const Mat& img, meridex::geometry::Segment2f& res, double* rms = nullptr);

 protected:
  meridex::geometry::RotateRect2f roi;
  meridex::geometry::MultiPolygon2f mask_region;
  class Impl;
  std::shared_ptr<Impl> impl;
};

// The polar unwarping of an annulus that the annular tools measure in.  Its lookup tables are
// built once and never changed afterwards, so copies share them.
// A polar image of cols x rows covers the annulus cell by cell as the circle-spread warps lay it
// out (column u: angle start + span (u + 0.5) / cols, row v: radius r_start + (r_end - r_start)
// (v + 0.5) / rows); an empty polar size stands for the adaptive one of those warps.  Without an
// annulus, or with a polar size with a non-positive side, every operation answers false.
class WarpCirclePolar {
 public:
  WarpCirclePolar();
  // Radii finite, not negative and different, a finite non-zero span; otherwise the tool has no
  // annulus, as after the default constructor.
  WarpCirclePolar(const meridex::geometry::Point2f& center, double r_start, double r_end,
                  const meridex::geometry::Radian& start_angle, const meridex::geometry::Radian& span_angle);
  WarpCirclePolar(const WarpCirclePolar& other);
  WarpCirclePolar& operator=(const WarpCirclePolar& other);
  virtual ~WarpCirclePolar();

  bool set_annular(const meridex::geometry::Point2f& center, double r_start, double r_end,
                   const meridex::geometry::Radian& start_angle, const meridex::geometry::Radian& span_angle);
  // The centre always; each other value where a place is given.
  void get_annular(meridex::geometry::Point2f& center, double* r_start = nullptr, double* r_end = nullptr,
                   meridex::geometry::Radian* start_angle = nullptr,
                   meridex::geometry::Radian* span_angle = nullptr) const;
  // Points in polar image coordinates (pixel centres at integers); a polygon's every vertex is
  // mapped (integer polygons rounded to the nearest point).  cart_to_polar unwraps the angle into
  // the span's turn.
  bool polar_to_cart(const Size& polar_size, const meridex::geometry::Point2f& polar_pt,
                     meridex::geometry::Point2f& cart_pt) const;
  bool polar_to_cart(const Size& polar_size, const meridex::geometry::MultiPolygon2f& polar_polygons,
                     meridex::geometry::MultiPolygon2f& cart_polygons) const;
  bool polar_to_cart(const Size& polar_size, const meridex::geometry::MultiPolygon2i& polar_polygons,
                     meridex::geometry::MultiPolygon2i& cart_polygons) const;
  bool cart_to_polar(const Size& polar_size, const meridex::geometry::Point2f& cart_pt,
                     meridex::geometry::Point2f& polar_pt) const;
  bool cart_to_polar(const Size& polar_size, const meridex::geometry::MultiPolygon2f& cart_polygons,
                     meridex::geometry::MultiPolygon2f& polar_polygons) const;
  bool cart_to_polar(const Size& polar_size, const meridex::geometry::MultiPolygon2i& cart_polygons,
                     meridex::geometry::MultiPolygon2i& polar_polygons) const;
  // The circle-spread warps over the tool's annulus.
  bool circle_spread(const Mat& cart_img, Mat& polar_img, const Size& polar_size, InterMethod inter_method = kInterLinear,
                     BorderTypes border_mode = kBorderConstant, const Scalar& border_value = Scalar()) const;
  bool circle_spread_inv(const Mat& polar_img, Mat& cart_img, const Size& cart_size,
                         InterMethod inter_method = kInterLinear, BorderTypes border_mode = kBorderConstant,
                         const Scalar& border_value = Scalar()) const;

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

  // The search runs along the arc, from its start angle by end - start (a positive span turns
  // with the angle), over the annular sector between arc.radius and radius_end; the grey values
  // are averaged across the radius.  Edges are radial: a result's point lies on the middle
  // radius, its offset is the arc length from the start angle at that radius and its angle the
  // direction of the point from the centre.  Settings, scorers and defaults are those of the
  // single-edge caliper, with every result kept (maximum 0: no limit) and angle normalisation on.
  void set_edge_polarity(EdgePolarityType edge_polarity);
  EdgePolarityType get_edge_polarity() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);
  double get_sensitivity_threshold() const;
  bool set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int size);
  int get_filter_half_size() const;
  bool set_max_result_num(int num);  // at least 0; 0 keeps every result
  int get_max_result_num() const;
  void enable_angle_normalization(bool enable);
  bool is_angle_normalization();
  void set_edge_sort_type(CaliperEdgeSortType sort_type);
  CaliperEdgeSortType get_edge_sort_type();
  // Only OV_8UC1 images; the arc's radius and radius_end finite, not negative and different, and a
  // non-zero span.
  bool execute(const Mat& image, const meridex::geometry::Arc2f& roi, float radius_end);
  int get_result_num() const;
  bool get_caliper_result(unsigned int index, CaliperSingleEdgeResult& caliper_result) const;
  std::vector<CaliperSingleEdgeResult> get_caliper_results() const;

 protected:
  CaliperSingleEdge caliper;
  CaliperEdgeSortType sort_type = kCaliperEdgeSortByScore;
  meridex::geometry::Arc2f arc;
  meridex::geometry::RotateRect2f rect;
  int max_result_num = 0;
  float caliper_width = 0.0f;
  float caliper_height = 0.0f;
  bool angle_normalization = true;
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

  // The edges are the annular caliper's, numbered along the arc from its start angle (0 first),
  // with its settings and defaults; a contrast threshold outside [0, 255] is ignored.
  void set_edge_polarity(EdgePolarityType edge_polarity);
  EdgePolarityType get_edge_polarity() const;
  void set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_sensitivity_threshold(double sensitivity_threshold);
  double get_sensitivity_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
  // radius_end is the sector's second radius (not a diameter); true when an edge was found.
  bool execute(const Mat& image, const meridex::geometry::Arc2f& roi, float radius_end);
  int get_edges_num() const;
  // The pair the dual-edge type picks as the edge-width measure picks it, edge 1 and edge 2 of
  // the measure's polarity, positions along the middle arc; the width is the angle between them.
  bool get_width(DualEdgeType dual_edge_type, AnnularEdgeWidthMeasureResult& result) const;
  // The edges index1 and index2 (distinct, below get_edges_num()).
  bool get_specifies_edges_width(int index1, int index2, AnnularEdgeWidthMeasureResult& result) const;

 protected:
  AnnularCaliper caliper;
  // The arc of the middle radius, on which the edges lie.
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

  // The threshold is a score from 0 to 255; another value is refused and changes nothing.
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

  // The pair size must be positive and finite; another value is refused and changes nothing.
  void set_single_edge_score_param(const SingleEdgeScoreParams& param);
  SingleEdgeScoreParams get_single_edge_score_param() const;
  void enable_pair_size(bool pair_size_enabled);
  bool get_pair_size_enabled() const;
  bool set_pair_size(double pair_size);
  double get_pair_size() const;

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

  // The distance must lie in 1 .. 1 << 20 pixels; another value is refused and changes nothing.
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

  // Ranges need 0 <= min <= max (no NaN), counts at least 1; a refused value changes nothing,
  // as does a sort type that names no enumerator.  is_valid checks the fields the same way.
  bool set_gap_maxnum(int max_num);
  int get_gap_maxnum() const;
  void enable_gap(bool enable);
  bool get_gap_enabled() const;
  bool set_gap_size(double min_size, double max_size);
  void get_gap_size(double& min_size, double& max_size) const;
  void enable_ignore_gap_end(bool enable);
  bool get_ignore_gap_end_enabled() const;
  void set_gaps_sort_type(EdgeFlawSortType sort_type);
  EdgeFlawSortType get_gaps_sort_type() const;
  bool is_valid();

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

  // The acceptance rules of the gap parameters.  "Filtered" defects of a side are left out.
  bool set_defect_max_num(int max_num);
  int get_defect_max_num() const;
  bool set_defect_distance(double min_distance, double max_distance);
  void get_defect_distance(double& min_distance, double& max_distance) const;
  void enable_defect_size(bool enable);
  bool get_defect_size_enabled() const;
  bool set_defect_size(double min_size, double max_size);
  void get_defect_size(double& min_size, double& max_size) const;
  void enable_defect_area(bool enable);
  bool get_defect_area_enabled() const;
  bool set_defect_area(double min_area, double max_area);
  void get_defect_area(double& min_area, double& max_area) const;
  void enable_filter_left_defect(bool enable);
  bool get_filter_left_defect_enabled() const;
  void enable_filter_right_defect(bool enable);
  bool get_filter_right_defect_enabled() const;
  void get_filter_defect_enabled(bool& left, bool& right) const;
  void set_defects_sort_type(EdgeFlawSortType sort_type);
  EdgeFlawSortType get_defects_sort_type() const;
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

// What a single-edge inspection reports; the line and circle inspections add their fit.  Per
// caliper, edges.caplier_results holds a short segment across the caliper at each edge of the
// wanted polarity, estimate_pts the chosen edge (none where the caliper found none) and fit_pts
// that edge when the final fit used it.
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

// The pair form: caliper_edges holds per caliper the segment from edge 1 to edge 2 of the chosen
// pair, estimate_pts its centre, fit_pts_edge1/2 its edges when the fits used them.
class DualEdgeInspectResultBase {
 public:
  DualEdgeInspectResultBase() = default;
  DualEdgeInspectResultBase(const DualEdgeInspectResultBase&) = default;
  DualEdgeInspectResultBase(DualEdgeInspectResultBase&&) = default;
  DualEdgeInspectResultBase& operator=(const DualEdgeInspectResultBase&) = default;
  DualEdgeInspectResultBase& operator=(DualEdgeInspectResultBase&&) = default;
  virtual ~DualEdgeInspectResultBase() = default;

  virtual void clear() = 0;

  CaliperDualEdgeSet edges;
  std::vector<EdgeFlaw> defects_edge1;
  std::vector<EdgeFlaw> defects_edge2;
  std::vector<EdgeFlaw> gaps;
};

// G is the fit over the calipers' span (Segment2f or Arc2f), S the region of a flaw (RotateRect2f
// or CircularAnnulusSection); the n-th region belongs to the n-th flaw.  clear() keeps the fit.
template <class G, class S>
class SingleEdgeInspectResult : public SingleEdgeInspectResultBase {
 public:
  void clear() override {
    edges.clear();
    defects.clear();
    gaps.clear();
    defect_regions.clear();
    gap_regions.clear();
  }

  G fit_result;
  std::vector<S> defect_regions;
  std::vector<S> gap_regions;
};

template <class G, class S>
class DualEdgeInspectResult : public DualEdgeInspectResultBase {
 public:
  void clear() override {
    edges.clear();
    defects_edge1.clear();
    defects_edge2.clear();
    gaps.clear();
    defect_regions_edge1.clear();
    defect_regions_edge2.clear();
    gap_regions.clear();
  }

  G fit_result_edge1;
  G fit_result_edge2;
  std::vector<S> defect_regions_edge1;
  std::vector<S> defect_regions_edge2;
  std::vector<S> gap_regions;
};

using LineSingleEdgeInspectResult = SingleEdgeInspectResult<meridex::geometry::Segment2f, meridex::geometry::RotateRect2f>;
using CircleSingleEdgeInspectResult = SingleEdgeInspectResult<meridex::geometry::Arc2f, CircularAnnulusSection>;
using LineDualEdgeInspectResult = DualEdgeInspectResult<meridex::geometry::Segment2f, meridex::geometry::RotateRect2f>;
using CircleDualEdgeInspectResult = DualEdgeInspectResult<meridex::geometry::Arc2f, CircularAnnulusSection>;

// Edge inspection along a profile caliper set.  Each caliper's edges (contrast at or above the
// threshold, of the wanted polarity) are scored 0 to 255: the first edge in the find order (the
// centre-outward and outside-in kinds rank by the distance from the caliper's centre and from its
// nearer end) scores 255 and later ones less, the strongest edge |contrast| over the profile's
// largest; with both switches the geometric mean.  The best edge at or above the score threshold
// is the caliper's edge.
//
// The reference the edge is judged against is a line or a circle: the base model's kind (the
// caliper set's kind when none is set).  With edge fitting on, the reference is fitted through
// the calipers' edges (Tukey-reweighted, so flaws do not pull it); the fit parameters then drop
// edges farther than the fit distance and fit again, re-pick per caliper the candidate nearest
// the fit (rescore) and fit once more (refit).  With fitting off the base model itself is the
// reference (the caliper set's path without one).
//
// Defects are runs of neighbouring calipers whose edge lies off the reference by a distance in
// the defect range, all on one side: left (flaw type kEdgeFlawLeftDefect) is the side to the
// left of the travel along the calipers in image coordinates (x right, y down: a direction turned
// by +90 degrees), that is ahead in the search direction of a line set; right the other side.
// A defect's size is its length along the edge (its calipers' count times the caliper pitch),
// its area the sum of |deviation| times the pitch, its position the reference point at its
// middle.  Gaps are runs of calipers without an edge; their area is the size times the caliper
// height.  Both are filtered by the parameters, sorted (size and area largest first, position in
// caliper order) and cut to the maximum count.  A defect's region spans its calipers along the
// reference and its deepest deviation across; a gap's region the caliper height.  The fit result
// covers the span from the first caliper to the last.
//
// Defaults: left to right, both polarities, contrast 10, half size 2, edge fit on, no base model,
// the parameter classes' defaults.  execute takes OV_8UC1 images only and answers false, with an
// empty result, when the image or the caliper layout cannot be measured or the reference cannot
// be fitted (fewer than 2 edges for a line, 3 for a circle).  get_inspect_result copies the last
// result into a result of the matching kind (line or circle) and answers false, leaving it
// unchanged, for another kind, an empty pointer or before a successful execute.
class SingleEdgeInspect {
 public:
  SingleEdgeInspect();
  explicit SingleEdgeInspect(const ProfileCaliperSet& profile_caliperset);
  SingleEdgeInspect(const SingleEdgeInspect&) = default;
  SingleEdgeInspect& operator=(const SingleEdgeInspect&) = default;
  virtual ~SingleEdgeInspect();

  bool set_profile_caliperset(const ProfileCaliperSet& profile_caliperset);
  // False, with the set unchanged, for a set of the other kind than the tool's.
  bool get_profile_caliperset(ProfileCaliperSet& profile_caliperset) const;
  FindDirectionType get_find_direction() const;
  bool set_find_direction(FindDirectionType find_direction);
  void set_edge_polarity(EdgePolarityType edge_polarity);
  EdgePolarityType get_edge_polarity() const;
  bool set_contrast_threshold(double contrast_threshold);  // [0, 255]
  double get_contrast_threshold() const;
  bool set_filter_half_size(int filter_half_size);  // [1, 1024]
  int get_filter_half_size() const;
  bool set_edge_score_param(const SingleEdgeScoreParams& param);
  SingleEdgeScoreParams get_edge_score_param();
  void enable_edge_fit(bool enable);
  bool get_edge_fit_enabled() const;
  // A Line2f (a, b not both 0) or a Circle2f (positive radius), finite; get fills a geometry of
  // the stored kind and answers false for another kind or before one was set.
  bool set_edge_base_model(const meridex::geometry::IGeometry& base_model);
  bool get_edge_base_model(meridex::geometry::IGeometry& base_model);
  bool set_edge_fit_param(const EdgeFitParams& param);
  EdgeFitParams get_edge_fit_param() const;
  bool set_defect_params(const EdgePositionDefectParams& param);
  EdgePositionDefectParams get_defect_params() const;
  bool set_gap_params(const EdgeGapParams& param);
  EdgeGapParams get_gap_params() const;
  bool execute(const Mat& img);
  bool get_inspect_result(std::shared_ptr<SingleEdgeInspectResultBase>& res) const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// The pair form: per caliper, pairs of an edge of the first polarity followed in the find
// direction by one of the second are scored by the pair score parameters (the single-edge scores
// of edge 1, the weaker edge's contrast for strongest, and 1 - |w - size| / size for the pair
// size); each edge of the chosen pairs gets its own reference (the base models' kinds), defects
// and regions; gaps are the calipers without a pair, placed on edge 1's reference.  Both
// references must be of one kind (the result is a line or a circle result): execute answers
// false for a line and a circle base model.
class DualEdgeInspect {
 public:
  DualEdgeInspect();
  explicit DualEdgeInspect(const ProfileCaliperSet& profile_caliperset);
  DualEdgeInspect(const DualEdgeInspect&) = default;
  DualEdgeInspect& operator=(const DualEdgeInspect&) = default;
  virtual ~DualEdgeInspect();

  bool set_profile_caliperset(const ProfileCaliperSet& profile_caliperset);
  bool get_profile_caliperset(ProfileCaliperSet& profile_caliperset) const;
  FindDirectionType get_find_direction() const;
  bool set_find_direction(FindDirectionType find_direction);
  void set_edge_polarity(EdgePolarityType edge_polarity_edge1, EdgePolarityType edge_polarity_edge2);
  EdgePolarityType get_edge1_polarity() const;
  EdgePolarityType get_edge2_polarity() const;
  bool set_contrast_threshold(double contrast_threshold);
  double get_contrast_threshold() const;
  bool set_filter_half_size(int filter_half_size);
  int get_filter_half_size() const;
  bool set_edge_score_param(const DualEdgeScoreParams& param);
  DualEdgeScoreParams get_edge_score_param();
  void enable_edge_fit(bool enable);
  bool get_edge_fit_enabled() const;
  bool set_edge_base_model(const meridex::geometry::IGeometry& base_model_edge1,
                           const meridex::geometry::IGeometry& base_model_edge2);
  bool get_edge_base_model(meridex::geometry::IGeometry& base_model_edge1, meridex::geometry::IGeometry& base_model_edge2);
  bool set_edge_fit_param(const EdgeFitParams& param);
  EdgeFitParams get_edge_fit_param() const;
  bool set_defect_params(const EdgePositionDefectParams& param);
  EdgePositionDefectParams get_defect_params() const;
  bool set_gap_params(const EdgeGapParams& param);
  EdgeGapParams get_gap_params() const;
  bool execute(const Mat& img);
  bool get_inspect_result(std::shared_ptr<DualEdgeInspectResultBase>& res) const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

}  // namespace ovix

#undef OVIX_CALIPER_SCORER
#undef OVIX_SHAPE_FINDER_SETTINGS
