#pragma once
// Fitting, sorting and distortion correction of planar geometry; the robust-fit models.
//
// A fit model keeps its settings and its last fit as plain values: copies share nothing, and
// nothing of a model lives on the heap except what a 3-D result shape holds.

#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/enums.h"
#include "ovix/core/mat.h"
#include "ovix/fit/fit_model.h"
#include "ovix/fit/ransac.h"
#include "ovix/fit/robust_fit.h"
#include "ovix/shape3d/shape3d.h"

namespace ovix {

enum MultipolygonSortFeat : int {
  kSortGeomMassCenter = 0,
  kSortGeomYminXmin = 1,
  kSortGeomYmaxXmax = 2,
  kSortGeomBBoxCenter = 3,
  kSortGeomBBoxYminXmin = 4,
  kSortGeomBBoxYminXmax = 5,
  kSortGeomBBoxYmaxXmin = 6,
  kSortGeomBBoxYmaxXmax = 7,
};

// A 2-D line: least squares or robust (kHuber, kTukey) orthogonal regression; distances are
// signed, positive on the left of the direction.  Two samples build a line.
class LineFitModel : public FitModelBase {
 public:
  // Select the fit algorithm; a mode other than the three makes fit answer false.
  void set_fit_mode(FitMode mode) { fit_mode = mode; }
  FitMode get_fit_mode() const { return fit_mode; }
  // The clip factor of kHuber (typically 1.0) and kTukey (typically 2.0); false, unchanged,
  // unless factor is positive and finite.
  bool set_clip_factor(double factor);
  double get_clip_factor() const { return clip_factor; }

  // Value is two.
  int get_min_sample_num() override { return 2; }
  // Build line with two samples: pts_mat is 64-bit floats, 2 columns; idxs names the samples.
  bool init_model(const Mat& pts_mat, const std::vector<int>& idxs) override;
  // Fit the line to the rows idxs names (defaultly all points paticipate).
  bool fit(const Mat& pts_mat, const std::vector<int>& idxs = std::vector<int>()) override;
  // Fit the line to all points.
  bool fit(const meridex::geometry::MultiPoint2f& pts);
  // distance_mat: each row indicate one distance along idxs (all rows when idxs is empty).
  bool distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs = std::vector<int>()) override;

  // The line a*x + b*y + c = 0 through the line point along the direction.
  meridex::geometry::Line2f get_result() const;
  const meridex::geometry::Point2f& get_line_pt() const { return line_pt; }
  // unit length
  const meridex::geometry::Vector2f& get_line_vector() const { return line_vector; }
  // The line between the outermost feet of all points of the last fit (the two samples after
  // init_model).
  meridex::geometry::Segment2f get_clipped_segment() const { return clipped_segment; }

 protected:
  FitMode fit_mode = kLeastSquare;
  double clip_factor = 1.0;
  meridex::geometry::Point2f line_pt;
  meridex::geometry::Vector2f line_vector{1.0f, 0.0f};
  meridex::geometry::Segment2f clipped_segment;
};

// A 2-D circle: three samples give the circumcircle; fit is an algebraic start refined on the
// geometric distances (least squares or robust); distances are signed, negative inside.
class CircleFitModel : public FitModelBase {
 public:
  void set_fit_mode(FitMode mode) { fit_mode = mode; }
  FitMode get_fit_mode() const { return fit_mode; }
  bool set_clip_factor(double factor);
  double get_clip_factor() const { return clip_factor; }

  // Value is three.
  int get_min_sample_num() override { return 3; }
  // Build circle with 3 samples.
  bool init_model(const Mat& pts_mat, const std::vector<int>& idxs) override;
  bool fit(const Mat& pts_mat, const std::vector<int>& idxs = std::vector<int>()) override;
  bool fit(const meridex::geometry::MultiPoint2f& pts);
  bool distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs = std::vector<int>()) override;

  const meridex::geometry::Circle2f& get_result() const { return result; }

 protected:
  FitMode fit_mode = kLeastSquare;
  double clip_factor = 1.0;
  meridex::geometry::Circle2f result;
};

// A 2-D ellipse, kept as its rotated rectangle (full axes as the size, the major axis first and
// its angle as the rotation): five samples give the conic through them; fit is the direct
// ellipse-specific fit (least squares or robust); distances are the signed closest-point
// distances, negative inside.
class EllipseFitModel : public FitModelBase {
 public:
  void set_fit_mode(FitMode mode) { fit_mode = mode; }
  FitMode get_fit_mode() const { return fit_mode; }
  bool set_clip_factor(double factor);
  double get_clip_factor() const { return clip_factor; }

  // Value is five.
  int get_min_sample_num() override { return 5; }
  // Build ellipse with 5 samples.
  bool init_model(const Mat& pts_mat, const std::vector<int>& idxs) override;
  bool fit(const Mat& pts_mat, const std::vector<int>& idxs = std::vector<int>()) override;
  bool fit(const meridex::geometry::MultiPoint2f& pts);
  bool distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs = std::vector<int>()) override;

  const meridex::geometry::RotateRect2f& get_result() const { return result; }
  // The same ellipse with semi-axes (half the rectangle's sides).
  meridex::geometry::Ellipse2f get_ellipse() const;

 protected:
  FitMode fit_mode = kLeastSquare;
  double clip_factor = 1.0;
  meridex::geometry::RotateRect2f result;
};

// A plane: three samples give the plane with the normal (p2 - p1) x (p3 - p1); fit is the
// least-squares plane through the centroid (normal towards +z); distances are signed along the
// normal.
class PlaneFitModel : public FitModelBase {
 public:
  // Value is three.
  int get_min_sample_num() override { return 3; }
  // Build plane with three samples.
  bool init_model(const Mat& pts_mat, const std::vector<int>& idxs) override;
  bool fit(const Mat& pts_mat, const std::vector<int>& idxs = std::vector<int>()) override;
  bool fit(const std::vector<Point3d>& pts);
  bool distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs = std::vector<int>()) override;

  const Plane3D& get_result() const { return result; }

 protected:
  Plane3D result;
};

// A sphere: four samples give the sphere through them; fit is an algebraic start refined on the
// geometric distances; distances are signed, negative inside.
class SphereFitModel : public FitModelBase {
 public:
  // Value is four.
  int get_min_sample_num() override { return 4; }
  // Build sphere with four samples.
  bool init_model(const Mat& pts_mat, const std::vector<int>& idxs) override;
  bool fit(const Mat& pts_mat, const std::vector<int>& idxs = std::vector<int>()) override;
  bool fit(const std::vector<Point3d>& pts);
  bool distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs = std::vector<int>()) override;

  const Sphere3D& get_result() const { return result; }

 protected:
  Sphere3D result;
};

}  // namespace ovix
