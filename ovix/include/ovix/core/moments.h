#pragma once
// Moments of a raster image or of a polygon, up to the third order.
//
// Image: a single-channel matrix of any depth; each pixel weighs its value (with binary_image,
// every non-zero pixel weighs 1), at integer coordinates (x = column, y = row).  A matrix of two
// 32-bit int or float channels with one row or one column is a polygon instead, its elements the
// vertices.  Polygon: the vertices in order (closed implicitly); the moments are the integrals
// over the area it encloses, by Green's theorem, and do not depend on its orientation.  Fewer
// than three vertices enclose nothing.
//
// Every sum is accumulated in double in a fixed order: an image is summed row by row, in bands of
// rows whose partial moments are added in row order, so results do not depend on the number of
// threads.

#include <vector>

#include "meridex/geometry/point.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"

namespace ovix {

// ArgumentsError for an empty-data matrix of more than one channel that is no point list, or a
// matrix whose elements do not lie in live storage.
Moments moments(InputArray array, bool binary_image = false);
Moments moments(const std::vector<meridex::geometry::Point2i>& points);
Moments moments(const std::vector<meridex::geometry::Point2f>& points);

}  // namespace ovix
