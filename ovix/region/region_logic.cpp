// The region logic operation: set operations of two multi-polygons and the crop around the result.

#include <cmath>
#include <limits>

#include "core/detail/errors.h"
#include "meridex/geometry/set_operations.h"
#include "ovix/region/region.h"

namespace ovix {

namespace mg = meridex::geometry;

namespace {

// Vertices rounded to the nearest integers (saturated to the int range), repeated vertices dropped.
mg::Ring2i rounded(const mg::Ring2f& ring) {
  mg::Ring2i out;
  out.reserve(ring.size());
  // INT_MAX is exact in a double but not in a float, which is why the coordinates are widened
  // before they are clamped.
  const double lim = std::numeric_limits<int>::max();
  for (const mg::Point2f& p : ring) {
    // Converting a NaN or an out-of-range value to int is undefined in C++, so NaN becomes 0 and
    // the rest is clamped first.
    const double x = std::isnan(p.x) ? 0.0 : std::max(-lim, std::min(lim, std::round(static_cast<double>(p.x))));
    const double y = std::isnan(p.y) ? 0.0 : std::max(-lim, std::min(lim, std::round(static_cast<double>(p.y))));
    const mg::Point2i q(static_cast<int>(x), static_cast<int>(y));
    // Compares with the previous vertex only: (0.2, 0), (0.4, 0), (3, 0) becomes (0, 0), (3, 0),
    // while a last vertex equal to the first is kept.
    if (out.empty() || !(out.back().x == q.x && out.back().y == q.y)) out.push_back(q);
  }
  return out;
}

// The region a multi-polygon covers, its polygons united (the overlay operations assume
// polygons that do not overlap).
mg::MultiPolygon2f dissolved(const mg::MultiPolygon2f& polygons) {
  mg::MultiPolygon2f acc;
  for (const mg::Polygon2f& p : polygons) {
    mg::MultiPolygon2f next;
    mg::union_areal(acc, p, next);
    acc = std::move(next);
  }
  return acc;
}

}  // namespace

// The polygons are stored even when the answer is false, which merely reports that they enclose no
// positive area.
bool RegionLogicOperation::set_region1(const mg::MultiPolygon2f& region) {
  region1 = region;
  return mg::area(region1) > 0;
}
bool RegionLogicOperation::set_region1(const mg::MultiPolygon2i& region) { return set_region1(mg::MultiPolygon2f(region)); }
bool RegionLogicOperation::set_region2(const mg::MultiPolygon2f& region) {
  region2 = region;
  return mg::area(region2) > 0;
}
bool RegionLogicOperation::set_region2(const mg::MultiPolygon2i& region) { return set_region2(mg::MultiPolygon2f(region)); }

bool RegionLogicOperation::execute(const Mat& src, Mat& dst, mg::MultiPolygon2i& region, Mat& affine) const {
  const mg::MultiPolygon2f a = dissolved(region1), b = dissolved(region2);
  mg::MultiPolygon2f result;
  switch (operation) {
    case kUnion: mg::union_areal(a, b, result); break;
    case kIntersection: mg::intersection(a, b, result); break;
    case kDifference: mg::difference(a, b, result); break;
    case kSymmetricDifference: mg::sym_difference(a, b, result); break;
    default:
      // An unknown operation clears region and dst but leaves affine as the caller passed it.
      region.clear();
      dst = Mat();
      return false;
  }
  mg::MultiPolygon2i out;
  for (const mg::Polygon2f& p : result) {
    mg::Polygon2i q;
    q.outer = rounded(p.outer);
    for (const mg::Ring2f& r : p.inners) q.inners.push_back(rounded(r));
    // Rounding can collapse a small polygon: a triangle within 0.3 of one grid point shrinks to a
    // single vertex. Such a polygon is dropped together with its holes.
    if (q.outer.size() >= 3) out.push_back(std::move(q));
  }

  Mat shift(2, 3, OV_64FC1, Scalar(0));
  shift.at<double>(0, 0) = shift.at<double>(1, 1) = 1.0;
  if (!crop_image) {
    region = std::move(out);
    dst = Mat();
    affine = shift;
    return true;
  }
  if (src.empty()) detail::throw_arguments_error("the image is empty", "ovix::RegionLogicOperation::execute");
  const Rect whole(0, 0, src.cols, src.rows);
  // Clipping to the image keeps the bounding box inside it, which the view src(box) below
  // requires.
  const RunSet inside = RunSet::from_polygons(out, &whole);
  Rect box = whole;
  if (!keep_image_size) {
    box = inside.bounding_box();
    // An empty result fails only when cropping to its box. With keep_image_size set, execution
    // goes on with the whole image as box and returns true.
    if (inside.empty()) {
      region = std::move(out);
      dst = Mat();
      affine = shift;
      return false;
    }
  }
  // Starts filled with fill_color; copying through the mask then replaces just the pixels of the
  // result.
  Mat canvas(box.height, box.width, src.type(), fill_color);
  Mat under = inside.to_mask(box.height, box.width, box.tl());
  src(box).copy_to(canvas, under);
  // The matrix maps source to output coordinates: with the box corner at (40, 25), source pixel
  // (42, 30) lands on (2, 5). The returned region stays in source coordinates.
  shift.at<double>(0, 2) = -box.x;
  shift.at<double>(1, 2) = -box.y;
  region = std::move(out);
  dst = canvas;
  affine = shift;
  return true;
}

}  // namespace ovix
