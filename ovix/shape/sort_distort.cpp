// Ordering of points and polygons by a feature point, and distortion of geometries by the point
// mapping of image_distortion.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "ovix/imgproc/warp.h"
#include "ovix/shape/geometry_ops.h"

namespace ovix {
namespace {

namespace mg = meridex::geometry;

// Sort coordinates of one element, held as double so that integer and float geometries share one
// ordering routine.
struct Key {
  double x, y;
};

// The order of keys: along the axis (0: y then x, 1: x then y), or grid rows/columns.
bool sort_order(const std::vector<Key>& keys, int axis, bool reverse, bool grid_sort, double grid_size,
                std::vector<size_t>& order) {
  // An unknown axis is refused. The grid size is checked only when grid sorting is on; otherwise
  // its value is ignored.
  if (axis != 0 && axis != 1) return false;
  if (grid_sort && !(grid_size > 0 && std::isfinite(grid_size))) return false;
  // A NaN compares false with everything, which would break the strict weak ordering
  // std::stable_sort requires. One non-finite key therefore refuses the whole sort.
  for (const Key& k : keys)
    if (!std::isfinite(k.x) || !std::isfinite(k.y)) return false;  // no order among NaNs
  // primary: the coordinate across rows (y for axis 0), secondary: the one along a row.
  auto prim = [&](size_t i) { return axis == 0 ? keys[i].y : keys[i].x; };
  auto sec = [&](size_t i) { return axis == 0 ? keys[i].x : keys[i].y; };
  order.resize(keys.size());
  // Indices are sorted instead of elements, so the keys stay in place and the caller can apply the
  // order to any container.
  std::iota(order.begin(), order.end(), size_t{0});
  // Stability keeps elements with identical keys in their input order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return prim(a) < prim(b) || (prim(a) == prim(b) && sec(a) < sec(b));
  });
  if (grid_sort) {
    // Rows: the lowest unassigned primary value opens a row of extent grid_size.
    size_t start = 0;
    // Rows start at data values, not at multiples of grid_size. With axis 0, grid_size 10 and y
    // values 0, 8, 12, 19, the first row holds 0 and 8; 12 then opens a row reaching to 22, which
    // takes 19. The upper limit is inclusive, so y = 10 would join the first row.
    while (start < order.size()) {
      const double top = prim(order[start]);
      // The opening element always belongs to its row, so end passes start and the loop advances.
      size_t end = start + 1;
      while (end < order.size() && prim(order[end]) <= top + grid_size) ++end;
      // Only this row's slice is reordered, along the row first, which leaves the primary order of
      // the rows after it intact for finding the next one.
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start), order.begin() + static_cast<std::ptrdiff_t>(end),
                       [&](size_t a, size_t b) { return sec(a) < sec(b) || (sec(a) == sec(b) && prim(a) < prim(b)); });
      start = end;
    }
  }
  // The whole sequence is turned round: in grid mode both the rows and the elements within them
  // run backwards, and elements with equal keys end up in reverse input order.
  if (reverse) std::reverse(order.begin(), order.end());
  return true;
}

// Reduces a polygon to one key point using its outer ring alone; holes have no influence. An empty
// outer ring gets the origin as its key, so it takes part in the sort instead of making it fail.
template <class Poly>
bool feature_point(const Poly& poly, MultipolygonSortFeat feat, Key& k) {
  const auto& r = poly.outer;
  if (r.empty()) {
    k = {0, 0};
    return true;
  }
  double x0 = r[0].x, x1 = r[0].x, y0 = r[0].y, y1 = r[0].y;
  size_t lo = 0, hi = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const double x = r[i].x, y = r[i].y;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    // lo and hi are real vertices, with ties in y settled by x, whereas a bounding box corner need
    // not be one. For vertices (5,0), (0,5) and (5,5), lo is (5,0) but the box's minimum corner is
    // (0,0).
    if (y < r[lo].y || (y == r[lo].y && x < r[lo].x)) lo = i;
    if (y > r[hi].y || (y == r[hi].y && x > r[hi].x)) hi = i;
  }
  switch (feat) {
    case kSortGeomMassCenter: {
      // Area centroid of the outer ring; the vertex mean for a ring without area.
      double a = 0, cx = 0, cy = 0, mx = 0, my = 0;
      for (size_t i = 0; i < r.size(); ++i) {
        // The modulo joins the last vertex to the first, so the ring need not repeat its starting
        // point.
        const double px = r[i].x, py = r[i].y, qx = r[(i + 1) % r.size()].x, qy = r[(i + 1) % r.size()].y;
        const double c = px * qy - qx * py;
        a += c, cx += c * (px + qx), cy += c * (py + qy);
        mx += px, my += py;
      }
      // a is twice the signed area, hence the divisor 3a instead of 6 times the area. The unit
      // square gives a = 2 and cx = 3, so x = 3 / 6 = 0.5. A clockwise ring flips the sign of both
      // sums and yields the same centre.
      if (a != 0)
        k = {cx / (3 * a), cy / (3 * a)};
      else
        k = {mx / static_cast<double>(r.size()), my / static_cast<double>(r.size())};
      return true;
    }
    case kSortGeomYminXmin: k = {static_cast<double>(r[lo].x), static_cast<double>(r[lo].y)}; return true;
    case kSortGeomYmaxXmax: k = {static_cast<double>(r[hi].x), static_cast<double>(r[hi].y)}; return true;
    case kSortGeomBBoxCenter: k = {(x0 + x1) / 2, (y0 + y1) / 2}; return true;
    case kSortGeomBBoxYminXmin: k = {x0, y0}; return true;
    case kSortGeomBBoxYminXmax: k = {x1, y0}; return true;
    case kSortGeomBBoxYmaxXmin: k = {x0, y1}; return true;
    case kSortGeomBBoxYmaxXmax: k = {x1, y1}; return true;
  }
  // Reached only for a feature value outside the cases above; sort_polygons then gives up before
  // touching its result.
  return false;
}

// src's elements in the order of their keys (one per element) into res; res stays as it was where
// the keys have no order.
template <class MP>
bool sort_by_keys(const MP& src, const std::vector<Key>& keys, MP& res, int axis, bool reverse, bool grid_sort,
                  double grid_size) {
  std::vector<size_t> order;
  if (!sort_order(keys, axis, reverse, grid_sort, grid_size, order)) return false;
  // Elements are gathered in a separate container, so src and res may be the same object.
  MP out;
  out.reserve(src.size());
  for (size_t i : order) out.push_back(src[i]);
  res = std::move(out);
  return true;
}

template <class MP>
bool sort_polygons(const MP& src, MP& res, MultipolygonSortFeat feat, int axis, bool reverse, bool grid_sort,
                   double grid_size) {
  std::vector<Key> keys(src.size());
  for (size_t i = 0; i < src.size(); ++i)
    if (!feature_point(src[i], feat, keys[i])) return false;
  return sort_by_keys(src, keys, res, axis, reverse, grid_sort, grid_size);
}

template <class MP>
bool sort_points(const MP& src, MP& res, int axis, bool reverse, bool grid_sort, double grid_size) {
  std::vector<Key> keys(src.size());
  for (size_t i = 0; i < src.size(); ++i) keys[i] = {static_cast<double>(src[i].x), static_cast<double>(src[i].y)};
  return sort_by_keys(src, keys, res, axis, reverse, grid_sort, grid_size);
}

bool distort_ring(const mg::Ring2f& in, mg::Ring2f& out, const mg::MultiPoint2f& src_pts,
                  const mg::MultiPoint2f& dst_pts, DistortionTypes type) {
  std::vector<mg::Point2f> moved;
  if (!distort_points(in, moved, src_pts, dst_pts, type)) return false;
  // Assigned only after the mapping succeeded, so a failure leaves out as it was.
  out.assign(moved.begin(), moved.end());
  return true;
}

bool distort_polygon(const mg::Polygon2f& in, mg::Polygon2f& out, const mg::MultiPoint2f& src_pts,
                     const mg::MultiPoint2f& dst_pts, DistortionTypes type) {
  // The polygon is assembled aside and moved into out at the end. If any hole fails to map, out is
  // unchanged, and in and out may be the same polygon.
  mg::Polygon2f p;
  if (!distort_ring(in.outer, p.outer, src_pts, dst_pts, type)) return false;
  p.inners.resize(in.inners.size());
  for (size_t i = 0; i < in.inners.size(); ++i)
    if (!distort_ring(in.inners[i], p.inners[i], src_pts, dst_pts, type)) return false;
  out = std::move(p);
  return true;
}

}  // namespace

bool sort_geometry(const mg::MultiPolygon2f& src, mg::MultiPolygon2f& res, MultipolygonSortFeat feat_type, int axis,
                   bool reverse, bool grid_sort, double grid_size) {
  return sort_polygons(src, res, feat_type, axis, reverse, grid_sort, grid_size);
}
bool sort_geometry(const mg::MultiPolygon2i& src, mg::MultiPolygon2i& res, MultipolygonSortFeat feat_type, int axis,
                   bool reverse, bool grid_sort, double grid_size) {
  return sort_polygons(src, res, feat_type, axis, reverse, grid_sort, grid_size);
}
bool sort_geometry(const mg::MultiPoint2f& src, mg::MultiPoint2f& res, int axis, bool reverse, bool grid_sort,
                   double grid_size) {
  return sort_points(src, res, axis, reverse, grid_sort, grid_size);
}
bool sort_geometry(const mg::MultiPoint2i& src, mg::MultiPoint2i& res, int axis, bool reverse, bool grid_sort,
                   double grid_size) {
  return sort_points(src, res, axis, reverse, grid_sort, grid_size);
}

bool point_distortion(const mg::Point2f& input, mg::Point2f& output, const mg::MultiPoint2f& src_pts,
                      const mg::MultiPoint2f& dst_pts, DistortionTypes type) {
  std::vector<mg::Point2f> moved;
  // A single point goes through the list interface, and the size is checked before moved[0] is
  // read.
  if (!distort_points(std::vector<mg::Point2f>{input}, moved, src_pts, dst_pts, type) || moved.size() != 1)
    return false;
  output = moved[0];
  return true;
}

bool polygon_distortion(const mg::Polygon2f& input, mg::Polygon2f& output, const mg::MultiPoint2f& src_pts,
                        const mg::MultiPoint2f& dst_pts, DistortionTypes type) {
  return distort_polygon(input, output, src_pts, dst_pts, type);
}

bool region_distortion(const mg::MultiPolygon2f& input, mg::MultiPolygon2f& output, const mg::MultiPoint2f& src_pts,
                       const mg::MultiPoint2f& dst_pts, DistortionTypes type) {
  // One failing polygon rejects the whole region and leaves output untouched. An empty region
  // succeeds and gives an empty output.
  mg::MultiPolygon2f out;
  out.resize(input.size());
  for (size_t i = 0; i < input.size(); ++i)
    if (!distort_polygon(input[i], out[i], src_pts, dst_pts, type)) return false;
  output = std::move(out);
  return true;
}

}  // namespace ovix
