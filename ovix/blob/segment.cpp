// Segmentations of the blob tools: fixed or Otsu threshold, range, mean plus or minus k standard
// deviations, adaptive block mean; each gives the foreground as runs.

#include <cmath>

#include "blob/detail/blob_impl.h"
#include "blob/detail/segment.h"
#include "core/detail/errors.h"
#include "ovix/imgproc/threshold.h"

namespace ovix {
namespace detail {

RunSet segment(const Mat& img, const Rect& scene, const RunSet* roi, const Segmentation& s) {
  const Mat sub = img(scene);
  const Point at = scene.tl();
  RunSet fg;
  switch (s.kind) {
    case Segmentation::kThreshold: {
      int t = s.value;
      if (t < 0) {
        // Otsu's threshold T of the scene's histogram: the foreground is above it.
        Mat ignored;
        t = static_cast<int>(threshold(sub, ignored, 0, 255, kThresholdBinary | kThresholdOtsu)) + 1;
      }
      fg = RunSet::from_range(sub, t, 255, s.invert, at);
      break;
    }
    case Segmentation::kRange: fg = RunSet::from_range(sub, s.low, s.high, s.invert, at); break;
    case Segmentation::kMeanStdDev: {
      const GrayStats g = gray_stats(roi != nullptr ? *roi : RunSet::rectangle(scene.x, scene.y, scene.width, scene.height), img);
      const double lo = std::ceil(g.mean - s.low_ratio * g.std_dev), hi = std::floor(g.mean + s.high_ratio * g.std_dev);
      const int a = lo < -1 ? -1 : lo > 256 ? 256 : static_cast<int>(lo);
      const int b = hi < -1 ? -1 : hi > 256 ? 256 : static_cast<int>(hi);
      fg = RunSet::from_range(sub, a, b, s.invert, at);
      break;
    }
    case Segmentation::kAdaptive: {
      if (s.value < 3 || s.value % 2 == 0)
        throw_arguments_error("the adaptive block size must be odd and larger than 1", "ovix::ExtractBlobsExc");
      Mat binary;
      adaptive_threshold(sub, binary, 255, kAdaptiveThresholdMeanC, s.invert ? kThresholdBinaryInverse : kThresholdBinary,
                         s.value, s.c);
      fg = RunSet::from_mask(binary, at);
      break;
    }
  }
  return roi != nullptr ? RunSet::intersect(fg, *roi) : fg;
}

}  // namespace detail
}  // namespace ovix
