#pragma once
// Regions as pixel sets: the pixel-edge rule of the contour header, both ways.

#include "ovix/core/mat.h"

namespace meridex {
namespace geometry {
struct MultiPolygon2i;
}
}  // namespace meridex

namespace ovix {
namespace detail {

// An 8UC1 rows x cols mask with 255 on the pixels whose centres lie inside the polygons (even-odd
// over all rings); mask pixel (x, y) stands for the point (x + origin.x, y + origin.y).
Mat rasterise_region(const meridex::geometry::MultiPolygon2i& region, int rows, int cols, Point origin = Point());

// The non-zero pixels of an 8UC1 mask as polygons along pixel edges, shifted by origin; one
// polygon per 8-connected group in raster order, holes in raster order (left out when
// external_only).  region is replaced.
void trace_region(const Mat& mask, meridex::geometry::MultiPolygon2i& region, Point origin = Point(),
                  bool external_only = false);

}  // namespace detail
}  // namespace ovix
