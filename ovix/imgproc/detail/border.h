#pragma once
// Border extension: the one place where image processing decides which pixel stands for a
// coordinate beyond an image.  The rule is border_interpolate (public, in filter.h); a BorderMap
// resolves a whole padded axis through it once, so that the inner loops of filters, warps and
// colour paths read map[k] instead of testing every coordinate; padded() copies an image with
// margins.  Every path that extends borders goes through here, so that the modes mean the same
// everywhere.

#include <cstring>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace detail {

// The mode of `border` with kBorderIsolated cleared; throws "unsupported border mode" unless it
// extends an image (constant, replicate, reflect, wrap, reflect 101).
BorderTypes extension_mode(int border, const char* func);

// The source coordinates of an axis of len pixels extended by `before` positions in front and
// `after` behind: map[k] is the source coordinate of padded position k (coordinate k - before),
// or -1 for a constant pixel.
struct BorderMap {
  BorderMap(int len, int before, int after, BorderTypes mode);
  // The positions a window of `size` reads with its anchor over each pixel (anchor in front,
  // size - 1 - anchor behind); checks the side and the mode.
  BorderMap(int len, int size, int anchor, int border, const char* func);

  int operator[](int k) const { return map[static_cast<size_t>(k)]; }
  std::vector<int> map;
  int before = 0, len = 0;  // positions [before, before + len) map to the image itself
};

// Padded row through xmap: the image row `row` (xmap.len pixels of cn elements) copied whole into
// the middle of `out`, the margins read through the map (`constant` for constant pixels).  Only
// the margins go through the map, so the cost is a copy of the row.
template <class T>
void pad_row(const T* row, T* out, const BorderMap& xmap, int cn, T constant) {
  const size_t c = static_cast<size_t>(cn);
  std::memcpy(out + static_cast<size_t>(xmap.before) * c, row, static_cast<size_t>(xmap.len) * c * sizeof(T));
  const size_t n = xmap.map.size();
  for (size_t q = 0; q < n; ++q) {
    if (q == static_cast<size_t>(xmap.before)) q += static_cast<size_t>(xmap.len);
    if (q >= n) break;
    const int sx = xmap.map[q];
    for (size_t k = 0; k < c; ++k) out[q * c + k] = sx < 0 ? constant : row[static_cast<size_t>(sx) * c + k];
  }
}

// src copied with margins of the given widths through mode (kBorderConstant writes zeros); the
// pixels around a region of a larger matrix are never read.
Mat padded(const Mat& src, int top, int bottom, int left, int right, BorderTypes mode);

}  // namespace detail
}  // namespace ovix
