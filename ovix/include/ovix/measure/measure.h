#pragma once
// Measurement tools: edge finders, calipers and edge inspection.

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

enum FindDirectionType {
  kFindDirectionLeftToRight = 0,
  kFindDirectionRightToLeft = 1,
  kFindDirectionCenterOutward = 2,
  kFindDirectionOutsideIn = 3,
};

enum EdgeFlawSortType {
  kEdgeFlawSortBySize = 0,
  kEdgeFlawSortByArea = 1,
  kEdgeFlawSortByPos = 2,
};

enum {
  kEdgeInspectSingleLine = 0,
  kEdgeInspectSingleCircle = 1,
};

enum EdgeFlawType {
  kEdgeFlawNormal = 0,
  kEdgeFlawLeftDefect = 1,
  kEdgeFlawRightDefect = 2,
  kEdgeFlawGap = 7,
};

enum DualEdgeType {
  kDualEdgeMaxScore = 0,
  kDualEdgeOuter = 1,
  kDualEdgeInner = 2,
  kDualEdgeOuterDiameter = 3,
  kDualEdgeInnerDiameter = 4,
};

class ProfileCaliperSet {
 public:
  enum ProfileType {
    kLineSeg = 0,
    kCircleArc = 1,
  };
};

enum CaliperEdgeSortType {
  kCaliperEdgeSortByScore = 0,
  kCaliperEdgeSortByDirection = 1,
};

enum class CaliperDirectionType {
  kInnerToOuter = 0,
  kOuterToInner = 1,
};

class FindEllipse {
 public:
  enum FitConstraint {
    kLeastSquare = 0,
    kHuber = 1,
    kTukey = 2,
    kExpectedOrientation = 3,
  };
};

class CaliperMeasurePairs {
 public:
  enum class SelectType {
    kAll = 0,
    kFirstOnly = 1,
    kLastOnly = 2,
  };
};

}  // namespace ovix
