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

namespace ovix {

// The border rule itself (the public function of ovix/imgproc/filter.h, defined here): the source
// coordinate of position p on an axis of len pixels, -1 for kBorderConstant.
int border_interpolate(int p, int len, BorderTypes border_type);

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

// The margins of a padded row whose middle (positions [before, before + len), cn elements each)
// already holds the image row: each margin element is read through the map from the middle, or is
// `constant` for constant pixels.  Only the margins go through the map, so padding a row costs a
// copy of it.
template <class T>
void fill_margins(T* out, const BorderMap& xmap, int cn, T constant) {
  const size_t c = static_cast<size_t>(cn), n = xmap.map.size();
  const T* middle = out + static_cast<size_t>(xmap.before) * c;
  if (c == 1) {  // the common case, without the loop over channels
    for (size_t q = 0; q < n; ++q) {
      if (q == static_cast<size_t>(xmap.before)) q += static_cast<size_t>(xmap.len);
      if (q >= n) break;
      const int sx = xmap.map[q];
      out[q] = sx < 0 ? constant : middle[sx];
    }
    return;
  }
  for (size_t q = 0; q < n; ++q) {
    if (q == static_cast<size_t>(xmap.before)) q += static_cast<size_t>(xmap.len);
    if (q >= n) break;
    const int sx = xmap.map[q];
    for (size_t k = 0; k < c; ++k) out[q * c + k] = sx < 0 ? constant : middle[static_cast<size_t>(sx) * c + k];
  }
}

// The padded row of image row `row` (xmap.len pixels of cn elements) through xmap.
template <class T>
void pad_row(const T* row, T* out, const BorderMap& xmap, int cn, T constant) {
  const size_t c = static_cast<size_t>(cn);
  std::memcpy(out + static_cast<size_t>(xmap.before) * c, row, static_cast<size_t>(xmap.len) * c * sizeof(T));
  fill_margins(out, xmap, cn, constant);
}

// src copied with margins of the given widths through mode (kBorderConstant writes zeros); the
// pixels around a region of a larger matrix are never read.
Mat padded(const Mat& src, int top, int bottom, int left, int right, BorderTypes mode);

}  // namespace detail
}  // namespace ovix
