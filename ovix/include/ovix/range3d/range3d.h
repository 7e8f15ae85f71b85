#pragma once
// Range images, 3-D measurement and photometric stereo.

namespace ovix {

class PhotometricStero {
 public:
  enum ResultType {
    all_type = 0,
    albedo_type = 1,
    normal_type = 2,
    gradient_type = 3,
    normalized_gradient_type = 4,
    height_type = 5,
    mean_shape_type = 6,
    gauss_shape_type = 7,
  };
};

class HeightCalculator {
 public:
  enum HeightFilterType {
    kDisableHeightFilter = 0,
    kIncludeValuesInRange = 1,
    kExcludeValuesInRange = 2,
  };
};

class Plane3DEstimator {
 public:
  enum PointSampleType {
    kSinglePoint = 0,
    kNeighborhood = 1,
    kNeighborhoodMedian = 2,
  };
};

class RangeImageProcessor {
 public:
  enum OuterFillType {
    kFillZero = 0,
    kFillStaturatedTrunc = 1,
    kFillPlaneValues = 2,
  };
};

}  // namespace ovix
