#pragma once
// Measures of run-length pixel sets that the blob and region tools share: the measures of one
// set (one definition for blob values and the parts of regions), gray statistics under a set and
// the convex hull of its pixels.

#include <cstdint>
#include <memory>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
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

// A point of the outline coordinates (traced outlines and hulls, whose corner x, y bounds pixel
// x, y from the top left) in the frame, where pixel (x, y) is centred on (x, y): half a pixel up
// and to the left.  Sizes and radii are the same in both.
inline meridex::geometry::Point2f outline_to_frame(const meridex::geometry::Point2f& p) {
  return meridex::geometry::Point2f(p.x - 0.5f, p.y - 0.5f);
}

// The outline of a pixel set in outline coordinates: the traced pieces (one polygon per
// 8-connected component, with its holes) and the hull of the pixel corners; and its minimum-area
// rectangle in the frame.
struct PixelShape {
  meridex::geometry::MultiPolygon2i regions;
  meridex::geometry::Ring2i hull;
  meridex::geometry::RotateRect2f min_rect;
};
PixelShape pixel_shape(const RunSet& pixels);

// The measures of one pixel set, its outline traced on first use (kept in *cache when one is
// given, which its owner resets when the pixels change).  The set must outlive the object.
// Shape features answer 0 where they are not defined (an empty set).
class PixelMeasures {
 public:
  explicit PixelMeasures(const RunSet& pixels, std::shared_ptr<const PixelShape>* cache = nullptr)
      : pixels_(pixels), cache_(cache != nullptr ? cache : &own_) {}

  const RunSet& pixels() const { return pixels_; }
  const PixelShape& shape() const;

  double area() const { return static_cast<double>(pixels_.area()); }
  // The mean of the pixel indices.
  meridex::geometry::Point2f mass_center() const;
  // The centre of the bounding box.
  meridex::geometry::Point2f geom_center() const;
  // The central second moments divided by the area.
  double x_moment() const;
  double y_moment() const;
  // The angle of the principal axis of the pixels' second moments.
  meridex::geometry::Radian angle() const;
  meridex::geometry::Rect2i bbox() const;

  // The shape features of the outline (engine/features/features.h): circularity, roundness,
  // convexity (over the hull of the pixel corners) and rectangularity of every piece, compactness
  // of the first piece.
  double circularity() const;
  double roundness() const;
  double convexity() const;
  double compactness() const;
  double rectangularity() const;
  // The unit edges of the first piece's outer ring, and its length through the midpoints of
  // those edges (1 along a straight edge, sqrt(1/2) at each corner).
  int64_t boundary_length() const;
  double perimeter() const;

  // The smallest circle that encloses the pixel squares (side 1 about each pixel's point), in the
  // frame; a zero circle for an empty set.
  meridex::geometry::Circle2f outer_circle() const;
  // The largest circle inside the pixel squares of one piece (with its holes), in the frame: of
  // the first piece (kFirst), or the largest of all pieces (kAll); of equal circles the first in
  // raster order of its centre (largest_inscribed_circle, engine/runs/run_distance.h); a zero
  // circle for an empty set.
  enum class Pieces { kFirst, kAll };
  meridex::geometry::Circle2f inner_circle(Pieces pieces) const;

 private:
  const RunSet& pixels_;
  std::shared_ptr<const PixelShape>* cache_;
  mutable std::shared_ptr<const PixelShape> own_;
};

}  // namespace detail
}  // namespace ovix
