// Measures of run-length pixel sets shared by the blob and region tools.

#include "engine/runs/run_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/detail/errors.h"
#include "meridex/geometry/hull.h"
#include "meridex/geometry/min_area_rect.h"
#include "engine/features/circles.h"
#include "engine/features/features.h"
#include "engine/runs/run_distance.h"
#include "engine/runs/runs.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace detail {

// Computes gray statistics, outlines, shape features and enclosing and inscribed circles from the
// runs of a pixel set. Position and moment measures read the runs directly, while the shape
// features go through shape(), which traces the outline and hull once and keeps them in the cache.
// Traced rings and hulls have corner coordinates, so a centre derived from them passes through
// outline_to_frame before it is returned. inner_circle works from the runs instead: it splits them
// into pieces and searches these one by one.
GrayStats gray_stats(const RunSet& set, const Mat& img) {
  GrayStats s;
  // Tested before the image type, so an empty set or image answers -1 everywhere and does not
  // throw.
  if (img.empty() || set.empty()) return s;
  if (img.type() != OV_8UC1 || img.dims > 2) throw_arguments_error("the image must be 8UC1", "ovix::BlobExc");
  int64_t n = 0, sum = 0, sum2 = 0;
  int lo = 255, hi = 0;
  for (const Run& r : set.runs()) {
    if (r.y < 0 || r.y >= img.rows) continue;
    // Clips the run to the image columns; a run wholly outside leaves b <= a, which the loop and
    // the count below both treat as no pixels.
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
  // The mean of the squares less the square of the mean, from one pass: values 10 and 20 give sum
  // 30, sum2 500, mean 15, so (500 - 450) / 2 = 25 and a deviation of 5. Rounding can push a flat
  // area slightly below zero, hence the clamp before the root.
  const double var = (static_cast<double>(sum2) - static_cast<double>(sum) * s.mean) / static_cast<double>(n);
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
    // Runs are sorted within the row, so the first x0 and the last x1 bound it. As x1 is exclusive
    // it is already the right edge: a run [3, 5) on row 2 gives corners (3, 2), (5, 2), (3, 3) and
    // (5, 3).
    const int y = runs[i].y, a = runs[i].x0, b = runs[j - 1].x1;
    corners.emplace_back(a, y);
    corners.emplace_back(b, y);
    corners.emplace_back(a, y + 1);
    corners.emplace_back(b, y + 1);
    i = j;
  }
  if (!corners.empty()) mg::convex_hull(corners, hull);
  return hull;
}

namespace {

// The largest size_t, so the piece limit in boundary_of never cuts the list short.
constexpr size_t kAllPieces = static_cast<size_t>(-1);

// The boundary of the first `pieces` traced pieces, for the shape features.
Boundary boundary_of(const mg::MultiPolygon2i& regions, size_t pieces) {
  Boundary b;
  for (size_t i = 0; i < regions.size() && i < pieces; ++i) append_polygon(regions[i], b);
  return b;
}

// The unit edges of a pixel-edge ring.
int64_t ring_edges(const mg::Ring2i& ring) {
  int64_t n = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const mg::Point2i& p = ring[i];
    // The modulo closes the ring from its last point to its first. Edges run along one axis, so
    // the sum of both differences is the edge's length.
    const mg::Point2i& q = ring[(i + 1) % ring.size()];
    n += std::abs(static_cast<int64_t>(q.x) - p.x) + std::abs(static_cast<int64_t>(q.y) - p.y);
  }
  return n;
}

}  // namespace

PixelShape pixel_shape(const RunSet& pixels) {
  PixelShape f;
  f.regions = pixels.trace();
  if (!pixels.empty()) {
    f.hull = pixel_hull(pixels);
    mg::min_area_rect(mg::Ring2f(f.hull), f.min_rect);
    // Only the centre moves to the frame, since a shift changes neither size nor angle; regions
    // and hull stay in outline coordinates.
    f.min_rect.center = outline_to_frame(f.min_rect.center);
  }
  return f;
}

const PixelShape& PixelMeasures::shape() const {
  // The shape is kept through cache_, so replacing or resetting that pointer can end the life of a
  // reference returned earlier.
  if (!*cache_) *cache_ = std::make_shared<const PixelShape>(pixel_shape(pixels_));
  return **cache_;
}

mg::Point2f PixelMeasures::mass_center() const {
  const RunMoments m = pixels_.moments();
  return mg::Point2f(static_cast<float>(m.cx), static_cast<float>(m.cy));
}

mg::Point2f PixelMeasures::geom_center() const {
  if (pixels_.empty()) return mg::Point2f();
  const RunExtent b = run_extent(pixels_);
  // x1 and y1 are exclusive, so the last pixel is one less: columns 2 to 5 (x1 = 6) have their
  // centre at 3.5.
  return mg::Point2f(static_cast<float>((static_cast<double>(b.x0) + static_cast<double>(b.x1 - 1)) / 2),
                     static_cast<float>((static_cast<double>(b.y0) + static_cast<double>(b.y1 - 1)) / 2));
}

double PixelMeasures::x_moment() const {
  const RunMoments m = pixels_.moments();
  return m.area > 0 ? m.mu20 / m.area : 0.0;
}

double PixelMeasures::y_moment() const {
  const RunMoments m = pixels_.moments();
  return m.area > 0 ? m.mu02 / m.area : 0.0;
}

mg::Radian PixelMeasures::angle() const {
  const RunMoments m = pixels_.moments();
  return mg::Radian(static_cast<float>(principal_axes(m.mu20, m.mu11, m.mu02).angle));
}

mg::Rect2i PixelMeasures::bbox() const {
  // The sizes are unsigned: every box of int coordinates, up to 2^32 - 1 wide, is answered.
  const RunExtent b = run_extent(pixels_);
  return mg::Rect2i(mg::Point2i(static_cast<int>(b.x0), static_cast<int>(b.y0)), static_cast<unsigned>(b.width()),
                    static_cast<unsigned>(b.height()));
}

double PixelMeasures::circularity() const {
  const double c = detail::circularity(boundary_of(shape().regions, kAllPieces));
  // The comparison also turns a negative or NaN result into 0.
  return c > 0 ? c : 0.0;
}

double PixelMeasures::roundness() const {
  Roundness r;
  return detail::roundness(boundary_of(shape().regions, kAllPieces), r) ? r.round : 0.0;
}

double PixelMeasures::convexity() const {
  const PixelShape& f = shape();
  Boundary hull;
  append_ring(f.hull, false, hull);
  const double c = detail::convexity(boundary_of(f.regions, kAllPieces), hull);
  return c > 0 ? c : 0.0;
}

double PixelMeasures::compactness() const {
  const double c = detail::compactness(boundary_of(shape().regions, 1));
  return c > 0 ? c : 0.0;
}

double PixelMeasures::rectangularity() const {
  return detail::rectangularity(boundary_of(shape().regions, kAllPieces));
}

int64_t PixelMeasures::boundary_length() const {
  const PixelShape& f = shape();
  return f.regions.empty() ? 0 : ring_edges(f.regions.front().outer);
}

double PixelMeasures::perimeter() const {
  const PixelShape& f = shape();
  if (f.regions.empty()) return 0.0;
  const mg::Ring2i& ring = f.regions.front().outer;
  const double edges = static_cast<double>(ring_edges(ring)), corners = static_cast<double>(ring.size());
  // Each corner replaces two half edges, of total length 1, by a diagonal of sqrt(1/2). A single
  // pixel has 4 edges and 4 corners, so about 2.83; two pixels side by side have 6 edges and 4
  // corners, so about 4.83. This relies on the ring holding only true corners, as a point along a
  // straight edge would count as one.
  return edges - corners + corners * std::sqrt(0.5);
}

mg::Circle2f PixelMeasures::outer_circle() const {
  mg::Circle2f c;
  const mg::Ring2i& hull = shape().hull;
  std::vector<Point2d> corners;
  corners.reserve(hull.size());
  for (const mg::Point2i& p : hull) corners.push_back(Point2d(p.x, p.y));
  float x, y, r;
  // x, y and r are read only when enclose succeeds; otherwise the default circle is returned.
  if (enclose(corners, x, y, r)) c = mg::Circle2f(outline_to_frame(mg::Point2f(x, y)), r);
  return c;
}

mg::Circle2f PixelMeasures::inner_circle(Pieces pieces) const {
  // A circle lies in one piece (8-connected pieces never touch): each piece on its own box, in
  // tracing order (the order of the labels), skipping those whose box holds no larger circle.
  int count = 0;
  const std::vector<int> labels = pixels_.label_runs(8, count);
  // Lowering count is enough to choose the first piece, as the steps below ignore labels from
  // count on.
  if (pieces == Pieces::kFirst) count = std::min(count, 1);
  // A counting sort by label: counts go one slot up, so the running sum makes start[l] the first
  // run of piece l. Labels 0, 1, 0 give start 0, 2, 3 and the order run 0, run 2, run 1. The sort
  // is stable, so each piece keeps its runs in row order, which the reads of its first and last
  // row below need.
  std::vector<size_t> start(static_cast<size_t>(count) + 1, 0);
  for (int l : labels)
    if (l < count) ++start[static_cast<size_t>(l) + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<Run> sorted(start.back());
  std::vector<size_t> next(start.begin(), start.end() - 1);
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i] < count) sorted[next[static_cast<size_t>(labels[i])]++] = pixels_.runs()[i];
  // Of equal circles the first in raster order of its centre, as within a piece.
  InscribedCircle best;
  bool found = false;
  for (int l = 0; l < count; ++l) {
    const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(start[static_cast<size_t>(l)]);
    const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(start[static_cast<size_t>(l) + 1]);
    int x0 = first->x0, x1 = first->x1;
    // Rows are sorted but their ends are not, so the box's columns need a pass over all the
    // piece's runs.
    for (auto r = first; r != last; ++r) x0 = std::min(x0, r->x0), x1 = std::max(x1, r->x1);
    // No circle in the box can have a radius above half its shorter side: a box of 5 by 3 pixels
    // allows at most 1.5.
    const double side =
        std::min<double>(static_cast<double>(x1) - x0, static_cast<double>((last - 1)->y) - first->y + 1);
    if (found && side / 2 < best.radius) continue;
    if (found && side / 2 == best.radius) {
      // At most an equal circle, whose centre lies no higher and no further left than this.
      const double y = first->y - 0.5 + best.radius, x = x0 - 0.5 + best.radius;
      // A circle of that radius must keep its centre at least a radius from the box's top and left
      // edges, which lie half a pixel before the first row and column. If even that corner
      // position does not precede the best centre, the piece cannot win the tie and the search is
      // spared.
      if (!(y != best.y ? y < best.y : x < best.x)) continue;
    }
    InscribedCircle c;
    // A larger radius wins; at equal radii the upper centre does, then the left one, so the result
    // does not depend on the order of the pieces.
    if (largest_inscribed_circle(RunSetAccess::adopt(std::vector<Run>(first, last)), c) &&
        (!found || c.radius > best.radius ||
         (c.radius == best.radius && (c.y != best.y ? c.y < best.y : c.x < best.x)))) {
      best = c;
      found = true;
    }
  }
  if (!found) return mg::Circle2f();
  return mg::Circle2f(mg::Point2f(static_cast<float>(best.x), static_cast<float>(best.y)), best.radius);
}

}  // namespace detail

}  // namespace ovix
