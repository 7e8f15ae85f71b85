#pragma once
// Shared steps of the barcode readers: the gray view of an input image, the upright sampling of
// a rotated region and the search for barcode-like areas.
//
// Coordinates follow the library's rule: pixel (x, y) has its centre at (x, y), so it covers
// [x - 0.5, x + 0.5] x [y - 0.5, y + 0.5].

#include <string>
#include <vector>

#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace code {
namespace detail {

// The 8-bit one-channel form of an 8-bit one- or three-channel image (shared when already so);
// false with why otherwise.
bool gray_view(const Mat& image, Mat& gray, std::string& why);

// A region's own frame: the point at distance (u, v) from its corner along the width axis ex and
// the height axis ey, where the corner is centre - w/2 ex - h/2 ey.
struct RegionFrame {
  meridex::geometry::Point2f corner;
  double ex[2];
  double ey[2];
  meridex::geometry::Point2f at(double u, double v) const {
    return meridex::geometry::Point2f(static_cast<float>(corner.x + u * ex[0] + v * ey[0]),
                                      static_cast<float>(corner.y + u * ex[1] + v * ey[1]));
  }
};
RegionFrame frame_of(const meridex::geometry::RotateRect2f& region);

// Samples the image upright in the region's frame, widened by `margin` pixels on every side:
// out(x, y) = image at frame distance (x + 0.5 - margin, y + 0.5 - margin), bilinear, outside the
// image `outside`.  The output is (w + 2 margin) x (h + 2 margin) pixels, rounded.
void sample_upright(const Mat& gray, const meridex::geometry::RotateRect2f& region, int margin, double outside,
                    Mat& out);

// The part of a region over the image: its rows (lines along the width axis) and then its columns
// cut to those lying at least half inside the image, or, for lines longer than the image, crossing
// at least half of it (a region larger than the image keeps the part over it).  The region itself
// when all are; a region of zero width or height when none is.
meridex::geometry::RotateRect2f clipped_to_image(const Mat& gray, const meridex::geometry::RotateRect2f& region);

// Barcode-like areas of a gray image: rotated rectangles with the width axis across the bars,
// largest first.
std::vector<meridex::geometry::RotateRect2f> find_bar_areas(const Mat& gray);

}  // namespace detail
}  // namespace code
}  // namespace ovix
