#pragma once
// The box the measuring functions of both text engines give.

#include <algorithm>

#include "meridex/geometry/shapes.h"
#include "ovix/core/types.h"

namespace ovix {
namespace draw_detail {

// The pixels x0..x1, y0..y1 (inclusive), clipped to an image of img_size when that has an area,
// as a rectangle whose corner and extents fit their 32-bit fields; an empty one at empty_at when
// no pixel is left.
inline meridex::geometry::Rect2i pixel_box(const Size& img_size, double x0, double y0, double x1, double y1,
                                           const meridex::geometry::Point2i& empty_at) {
  namespace mg = meridex::geometry;
  if (img_size.width > 0 && img_size.height > 0) {
    x0 = std::max(x0, 0.0), y0 = std::max(y0, 0.0);
    x1 = std::min(x1, img_size.width - 1.0), y1 = std::min(y1, img_size.height - 1.0);
  }
  if (!(x0 <= x1 && y0 <= y1)) return mg::Rect2i(empty_at, 0u, 0u);
  const double limit = 2147483647.0;
  x0 = std::clamp(x0, -limit, limit), y0 = std::clamp(y0, -limit, limit);
  x1 = std::clamp(x1, x0, x0 + 4294967294.0), y1 = std::clamp(y1, y0, y0 + 4294967294.0);
  return mg::Rect2i(mg::Point2i(static_cast<int>(x0), static_cast<int>(y0)), static_cast<unsigned>(x1 - x0 + 1.0),
                    static_cast<unsigned>(y1 - y0 + 1.0));
}

}  // namespace draw_detail
}  // namespace ovix
