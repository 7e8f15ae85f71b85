#pragma once
// Fitting, sorting and distortion correction of planar geometry.

namespace ovix {

enum FitMode {
  kLeastSquare = 0,
  kHuber = 1,
  kTukey = 2,
};

enum DistortionTypes {
  kDistortionGrid = 0,
  kDistortionStretch = 1,
};

enum MultipolygonSortFeat {
  kSortGeomMassCenter = 0,
  kSortGeomYminXmin = 1,
  kSortGeomYmaxXmax = 2,
  kSortGeomBBoxCenter = 3,
  kSortGeomBBoxYminXmin = 4,
  kSortGeomBBoxYminXmax = 5,
  kSortGeomBBoxYmaxXmin = 6,
  kSortGeomBBoxYmaxXmax = 7,
};

}  // namespace ovix
