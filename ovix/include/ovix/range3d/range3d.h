#pragma once
// Range images, 3-D measurement and photometric stereo.
//
// Every class is a value.  Matrix members (depth data, masks, results) are copied as Mat copies
// and so share pixel data with the matrix they were copied from; vectors are copied deeply.

#include <cstdint>
#include <vector>

#include "meridex/geometry/point.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"

namespace ovix {

// A depth map with its offset and resolution against the 3-D sensor's coordinate system.
class RangeImage {
 public:
  RangeImage() = default;
  RangeImage(const RangeImage&) = default;
  RangeImage& operator=(const RangeImage&) = default;
  virtual ~RangeImage() = default;

 protected:
  Mat image_data;
  double offset[3] = {0.0, 0.0, 0.0};      // x, y, z
  double resolution[3] = {0.0, 0.0, 0.0};  // x, y, z
};

class RangeImageProcessor {
 public:
  enum OuterFillType : int {
    kFillZero = 0,
    kFillStaturatedTrunc = 1,
    kFillPlaneValues = 2,
  };

  RangeImageProcessor() = default;
  RangeImageProcessor(const RangeImageProcessor&) = default;
  RangeImageProcessor& operator=(const RangeImageProcessor&) = default;
  virtual ~RangeImageProcessor() = default;
};

// Height statistics of a region of a depth map above a base plane.
class HeightCalculator {
 public:
  enum HeightFilterType : int {
    kDisableHeightFilter = 0,
    kIncludeValuesInRange = 1,
    kExcludeValuesInRange = 2,
  };

  HeightCalculator() = default;
  HeightCalculator(const HeightCalculator&) = default;
  HeightCalculator& operator=(const HeightCalculator&) = default;
  virtual ~HeightCalculator() = default;

 protected:
  HeightFilterType height_filter_type = kDisableHeightFilter;
  double low_tail_frac = 0.0;
  double high_tail_frac = 0.0;
  double low_height = 0.0;
  double high_height = 0.0;
  meridex::geometry::Point2i mask_offset;
  Mat mask;  // 8-bit, one channel; non-zero elements select pixels
  bool histogram_flags_ = false;
  double mean = 0.0;
  double median = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double low_tail = 0.0;
  double high_tail = 0.0;
  double sigma = 0.0;
  uint64_t used_pixel_count = 0;
  std::vector<uint64_t> histogram;
};

// The volume between a depth map and a base plane.
class VolumeCalculator {
 public:
  VolumeCalculator() = default;
  VolumeCalculator(const VolumeCalculator&) = default;
  VolumeCalculator& operator=(const VolumeCalculator&) = default;
  virtual ~VolumeCalculator() = default;

 protected:
  Mat mask;
  meridex::geometry::Point2i mask_offset;
  double minimum_height = 0.0;
};

// Fits a plane to a depth map.
class Plane3DEstimator {
 public:
  enum PointSampleType : int {
    kSinglePoint = 0,
    kNeighborhood = 1,
    kNeighborhoodMedian = 2,
  };

  Plane3DEstimator() = default;
  Plane3DEstimator(const Plane3DEstimator&) = default;
  Plane3DEstimator& operator=(const Plane3DEstimator&) = default;
  virtual ~Plane3DEstimator() = default;

 protected:
  bool keep_fit_points = false;
  PointSampleType points_sample_type = kSinglePoint;
  Size neighbor_window;
  Mat mask;
  meridex::geometry::Point2i mask_offset;
  std::vector<Point3d> fitted_points;
  double rms = 0.0;
};

// Photometric stereo: surface properties from images taken under several lights.
class PhotometricStero {
 public:
  enum ResultType : int {
    all_type = 0,
    albedo_type = 1,
    normal_type = 2,
    gradient_type = 3,
    normalized_gradient_type = 4,
    height_type = 5,
    mean_shape_type = 6,
    gauss_shape_type = 7,
  };

  PhotometricStero() = default;
  PhotometricStero(const PhotometricStero&) = default;
  PhotometricStero& operator=(const PhotometricStero&) = default;
  virtual ~PhotometricStero() = default;

 protected:
  float precision = 1.0f;  // 0.1 to 1; 1 means no speed-up
  int max_iterations = 0;
  int border = 0;
  int result_mask = 0;
  float height_scale = 0.0f;
  std::vector<Mat> images;
  std::vector<meridex::geometry::Radian> tilts;
  std::vector<meridex::geometry::Radian> slants;
  Mat results[9];
  bool result_valid[9] = {};
  Mat normal_x;
  Mat normal_y;
  Mat normal_z;
  Mat light_matrix;
  std::vector<Mat> work;
  bool computed = false;
};

// Calibrates the light directions of photometric stereo from images of a sphere.
class PhotometricSteroCalib {
 public:
  PhotometricSteroCalib() = default;
  PhotometricSteroCalib(const PhotometricSteroCalib&) = default;
  PhotometricSteroCalib& operator=(const PhotometricSteroCalib&) = default;
  virtual ~PhotometricSteroCalib() = default;

 protected:
  float sphere_radius = 0.0f;
  meridex::geometry::Point2f center;
  bool auto_find_sphere = false;
  bool calibrated = false;
  int find_threshold = 0;
};

}  // namespace ovix
