#pragma once
// The segmentations of the blob tools.

#include "ovix/core/mat.h"
#include "ovix/region/run_set.h"

namespace ovix {
namespace detail {

struct Segmentation {
  enum Kind { kThreshold, kRange, kMeanStdDev, kAdaptive };
  Kind kind = kThreshold;
  int value = 128;  // threshold (< 0: Otsu) or adaptive block size
  int low = 0, high = 255;
  double low_ratio = 0, high_ratio = 0;
  double c = 0;
  bool invert = false;
};

// The foreground pixels of the 8UC1 image within scene (inside the image), restricted to roi when
// given (roi inside scene).
RunSet segment(const Mat& img, const Rect& scene, const RunSet* roi, const Segmentation& s);

}  // namespace detail
}  // namespace ovix
