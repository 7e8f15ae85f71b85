#pragma once
// Measures of run-length pixel sets that the blob and region tools share: gray statistics under
// a set and the convex hull of its pixels.

#include "meridex/geometry/sequences.h"
#include "ovix/core/mat.h"
#include "ovix/region/run_set.h"

namespace ovix {
namespace detail {

struct GrayStats {
  double min = -1, max = -1, mean = -1, std_dev = -1;
};

// The gray statistics of the pixels of set inside an 8UC1 image; -1 each without such pixels.
GrayStats gray_stats(const RunSet& set, const Mat& img);
// The convex hull of the corners of the pixels (empty for no pixel).
meridex::geometry::Ring2i pixel_hull(const RunSet& pixels);

}  // namespace detail
}  // namespace ovix
