// Measures of run-length pixel sets shared by the blob and region tools.

#include "region/detail/run_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/detail/errors.h"
#include "meridex/geometry/hull.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace detail {

GrayStats gray_stats(const RunSet& set, const Mat& img) {
  GrayStats s;
  if (img.empty() || set.empty()) return s;
  if (img.type() != OV_8UC1 || img.dims > 2) throw_arguments_error("the image must be 8UC1", "ovix::BlobExc");
  int64_t n = 0, sum = 0, sum2 = 0;
  int lo = 255, hi = 0;
  for (const Run& r : set.runs()) {
    if (r.y < 0 || r.y >= img.rows) continue;
    // A run that lies wholly beside the image leaves b below a, so the pixel loop is skipped and
    // the clamp in the count adds zero.
    const int a = std::max(r.x0, 0), b = std::min(r.x1, img.cols);
    const unsigned char* p = img.ptr(r.y);
    for (int x = a; x < b; ++x) {
      const int v = p[x];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      sum += v;
      sum2 += v * v;
    }
    n += std::max(0, b - a);
  }
  if (n == 0) return s;
  s.min = lo;
  s.max = hi;
  s.mean = static_cast<double>(sum) / static_cast<double>(n);
  // Integer sums keep the totals exact until this division. Pixels 1 and 3 give sum 4, sum2 10 and
  // mean 2, so the variance is (10 - 4 * 2) / 2 = 1.
  const double var = (static_cast<double>(sum2) - static_cast<double>(sum) * s.mean) / static_cast<double>(n);
  // Rounding can push the variance of a flat region slightly below zero, where the root would be
  // NaN.
  s.std_dev = std::sqrt(std::max(var, 0.0));
  return s;
}

mg::Ring2i pixel_hull(const RunSet& pixels) {
  // The ends of each row's extent suffice.
  mg::Ring2i corners, hull;
  const std::vector<Run>& runs = pixels.runs();
  for (size_t i = 0; i < runs.size();) {
    size_t j = i;
    while (j < runs.size() && runs[j].y == runs[i].y) ++j;
    const int y = runs[i].y, a = runs[i].x0, b = runs[j - 1].x1;
    corners.emplace_back(a, y);
    corners.emplace_back(b, y);
    // A pixel is a unit square, so row y also has corners at y + 1: the run [2, 5) on row 0 gives
    // (2, 0), (5, 0), (2, 1) and (5, 1).
    corners.emplace_back(a, y + 1);
    corners.emplace_back(b, y + 1);
    i = j;
  }
  if (!corners.empty()) mg::convex_hull(corners, hull);
  return hull;
}

}  // namespace detail

}  // namespace ovix
