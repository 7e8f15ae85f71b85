#pragma once
// Regions (sets of pixels given as polygons), their features, selection and logic operations.

#include "meridex/geometry/sequences.h"
#include "ovix/core/types.h"

namespace ovix {

class Region {
 public:
  enum RegionMorphType : int {
    kRegionMorphErode = 0,
    kRegionMorphDilate = 1,
    kRegionMorphOpen = 2,
    kRegionMorphClose = 3,
  };

  enum RegionMorphShape : int {
    kMorphRect = 0,
    kMorphCircle = 2,
  };

  enum FeatureType : int {
    kMaxArea = 0,
    kLabel = 1,
    kArea = 2,
    kRow = 3,
    kColumn = 4,
    kWidth = 5,
    kHeight = 6,
    kRow1 = 7,
    kColumn1 = 8,
    kRow2 = 9,
    kColumn2 = 10,
    kCircularity = 11,
    kCompactness = 12,
    kConvexity = 13,
    kRectangularity = 14,
    kOuterRadius = 15,
    kInnerRadius = 16,
    kInnerWidth = 17,
    kInnerHeight = 18,
    kRoundness = 19,
    kOrientation = 20,
    kMassCenterRow = 21,
    kMassCenterColumn = 22,
    kMinAreaRectLongSide = 23,
    kMinAreaRectShortSide = 24,
    kMinAreaRectCenterRow = 25,
    kMinAreaRectCenterColumn = 26,
    kMinAreaRectAngle = 27,
    kMomentX2nd = 28,
    kMomentY2nd = 29,
  };

  enum SelectLogic : int {
    kAnd = 0,
    kOr = 1,
  };

  enum ShapeTransType : int {
    kConvex = 0,
    kEllipse = 1,
    kOuterCircle = 2,
    kInnerCircle = 3,
    kBoundingBox = 4,
    kMinAreaRect = 5,
    kInnerRectangle = 6,
  };

  enum SortMode : int {
    kFirstPoint = 0,
    kLastPoint = 1,
    kLowerLeft = 2,
    kLowerRight = 3,
    kUpperLeft = 4,
    kUpperRight = 5,
    kCharacter = 6,
  };
};

class RegionLogicOperation {
 public:
  enum OperatorType : int {
    kUnion = 0,
    kIntersection = 1,
    kDifference = 2,
    kSymmetricDifference = 3,
  };

  RegionLogicOperation() = default;
  RegionLogicOperation(const RegionLogicOperation&) = default;
  RegionLogicOperation(RegionLogicOperation&&) = default;
  RegionLogicOperation& operator=(const RegionLogicOperation&) = default;
  RegionLogicOperation& operator=(RegionLogicOperation&&) = default;
  virtual ~RegionLogicOperation() = default;

  void set_region1(const meridex::geometry::MultiPolygon2f& region) { region1 = region; }
  void set_region1(const meridex::geometry::MultiPolygon2i& region) {
    region1 = meridex::geometry::MultiPolygon2f(region);
  }
  void set_region2(const meridex::geometry::MultiPolygon2f& region) { region2 = region; }
  void set_region2(const meridex::geometry::MultiPolygon2i& region) {
    region2 = meridex::geometry::MultiPolygon2f(region);
  }
  void set_operation(OperatorType op) { operation = op; }
  void set_crop_image(bool crop) { crop_image = crop; }
  void set_keep_image_size(bool keep) { keep_image_size = keep; }
  void set_fill_color(const Scalar& color) { fill_color = color; }

 protected:
  meridex::geometry::MultiPolygon2f region1;
  meridex::geometry::MultiPolygon2f region2;
  OperatorType operation = kUnion;
  bool crop_image = false;
  bool keep_image_size = false;
  Scalar fill_color;
};

}  // namespace ovix
