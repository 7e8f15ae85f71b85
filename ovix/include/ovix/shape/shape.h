#pragma once
// Fitting, sorting and distortion correction of planar geometry; the robust-fit models.
//
// A fit model keeps its settings and its last fit as plain values: copies share nothing, and
// nothing of a model lives on the heap except what a 3-D result shape holds.

#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/shape3d/shape3d.h"

namespace ovix {

enum FitMode : int {
  kLeastSquare = 0,
  kHuber = 1,
  kTukey = 2,
};

enum DistortionTypes : int {
  kDistortionGrid = 0,
  kDistortionStretch = 1,
};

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

// The model interface of the RANSAC driver: points are the rows of a matrix, and a sample or a
// subset of them is a list of row indices.
class FitModelBase {
 public:
  FitModelBase() = default;
  FitModelBase(const FitModelBase&) = default;
  FitModelBase& operator=(const FitModelBase&) = default;
  virtual ~FitModelBase() = default;

  virtual int get_min_sample_num() = 0;
  virtual bool init_model(const Mat& points, const std::vector<int>& sample) = 0;
  virtual bool fit(const Mat& points, const std::vector<int>& indices) = 0;
  virtual bool distance(const Mat& points, Mat& distances, const std::vector<int>& indices) = 0;

 protected:
  virtual bool check_data_valid(const Mat& points, std::vector<int> indices);
};

class LineFitModel : public FitModelBase {
 public:
  void set_fit_mode(FitMode mode) { fit_mode = mode; }
  void set_clip_factor(double factor) { clip_factor = static_cast<float>(factor); }
  double get_clip_factor() const { return clip_factor; }

  int get_min_sample_num() override { return 2; }
  bool init_model(const Mat& points, const std::vector<int>& sample) override;
  bool fit(const Mat& points, const std::vector<int>& indices) override;
  bool distance(const Mat& points, Mat& distances, const std::vector<int>& indices) override;

  const meridex::geometry::Point2f& get_line_pt() const { return line_pt; }
  const meridex::geometry::Vector2f& get_line_vector() const { return line_vector; }
  const meridex::geometry::Segment2f& get_clipped_segment() const { return clipped_segment; }

 protected:
  FitMode fit_mode = kLeastSquare;
  float clip_factor = 1.0f;
  meridex::geometry::Point2f line_pt;
  meridex::geometry::Vector2f line_vector;
  // The line clipped to the fitted points.
  meridex::geometry::Segment2f clipped_segment;
};

class CircleFitModel : public FitModelBase {
 public:
  void set_fit_mode(FitMode mode) { fit_mode = mode; }
  void set_clip_factor(double factor) { clip_factor = static_cast<float>(factor); }
  double get_clip_factor() const { return clip_factor; }

  int get_min_sample_num() override { return 3; }
  bool init_model(const Mat& points, const std::vector<int>& sample) override;
  bool fit(const Mat& points, const std::vector<int>& indices) override;
  bool distance(const Mat& points, Mat& distances, const std::vector<int>& indices) override;

  const meridex::geometry::Circle2f& get_result() const { return result; }

 protected:
  FitMode fit_mode = kLeastSquare;
  float clip_factor = 1.0f;
  meridex::geometry::Circle2f result;
};

// The fitted ellipse is kept as its bounding rotated rectangle.
class EllipseFitModel : public FitModelBase {
 public:
  void set_fit_mode(FitMode mode) { fit_mode = mode; }
  void set_clip_factor(double factor) { clip_factor = static_cast<float>(factor); }
  double get_clip_factor() const { return clip_factor; }

  int get_min_sample_num() override { return 5; }
  bool init_model(const Mat& points, const std::vector<int>& sample) override;
  bool fit(const Mat& points, const std::vector<int>& indices) override;
  bool distance(const Mat& points, Mat& distances, const std::vector<int>& indices) override;

  const meridex::geometry::RotateRect2f& get_result() const { return result; }

 protected:
  FitMode fit_mode = kLeastSquare;
  float clip_factor = 1.0f;
  meridex::geometry::RotateRect2f result;
};

class PlaneFitModel : public FitModelBase {
 public:
  int get_min_sample_num() override { return 3; }
  bool init_model(const Mat& points, const std::vector<int>& sample) override;
  bool fit(const Mat& points, const std::vector<int>& indices) override;
  bool distance(const Mat& points, Mat& distances, const std::vector<int>& indices) override;

  const Plane3D& get_result() const { return result; }

 protected:
  Plane3D result;
};

class SphereFitModel : public FitModelBase {
 public:
  int get_min_sample_num() override { return 4; }
  bool init_model(const Mat& points, const std::vector<int>& sample) override;
  bool fit(const Mat& points, const std::vector<int>& indices) override;
  bool distance(const Mat& points, Mat& distances, const std::vector<int>& indices) override;

  const Sphere3D& get_result() const { return result; }

 protected:
  Sphere3D result;
};

}  // namespace ovix
