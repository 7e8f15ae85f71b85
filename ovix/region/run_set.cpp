// Run-length pixel sets: construction, conversion to and from masks and polygons, measures,
// translation, components and holes (the boolean operations are in run_boolean.cpp).

#include "ovix/region/run_set.h"
#include "region/detail/union_find.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "draw/detail/raster.h"
#include "imgproc/contours/detail/regions.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "region/detail/runs.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace {

const char* const kFunc = "ovix::RunSet";

// Sorted by (y, x0); overlapping and touching runs of a row merged, empty ones dropped.
void normalise(std::vector<Run>& runs) {
  // Empty runs go first, because the merge loop would keep an isolated one as a run of its own.
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.x1 <= r.x0; }), runs.end());
  if (!std::is_sorted(runs.begin(), runs.end(), detail::run_before))
    std::sort(runs.begin(), runs.end(), detail::run_before);
  size_t out = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // x1 is exclusive, so equality means touching: [2, 5) and [5, 8) become [2, 8). The index out
    // never passes i, so the loop overwrites only runs it has already read.
    if (out > 0 && runs[out - 1].y == runs[i].y && runs[i].x0 <= runs[out - 1].x1) {
      // The maximum matters when the later run is contained: [2, 9) followed by [3, 5) must stay
      // [2, 9).
      runs[out - 1].x1 = std::max(runs[out - 1].x1, runs[i].x1);
    } else {
      runs[out++] = runs[i];
    }
  }
  runs.resize(out);
}

// The columns c whose centre c + 0.5 lies in [lo, hi) (a half-open span of real x).
inline void half_open_columns(double lo, double hi, int64_t& c0, int64_t& c1) {
  // A centre exactly on lo counts and one exactly on hi does not: [1.5, 3.5) gives c0 = 1 and c1 =
  // 3, that is columns 1 and 2.
  c0 = static_cast<int64_t>(std::ceil(lo - 0.5));
  c1 = static_cast<int64_t>(std::ceil(hi - 0.5));
}

// Throws unless the box stays within half the int range and its pixel count within max_pixels.
// Callers run it before they narrow coordinates to int. An infinite max_pixels switches the count
// test off.
void check_extent(double x0, double y0, double x1, double y1, double max_pixels) {
  const double limit = static_cast<double>(std::numeric_limits<int>::max()) / 2;
  // Written as a negated conjunction so that a NaN coordinate, which fails every comparison, is
  // rejected too.
  if (!(std::abs(x0) < limit && std::abs(x1) < limit && std::abs(y0) < limit && std::abs(y1) < limit))
    throw_arguments_error("the shape's pixels lie beyond the int range", kFunc);
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > max_pixels)
    throw_arguments_error("the shape spans more than " + std::to_string(static_cast<long long>(max_pixels)) +
                              " pixels",
                          kFunc);
}

// The point at which pixel column (or row) c is sampled, and the first and last column sampled
// at or after, at or before a real coordinate.
inline double sample_point(int64_t c) { return static_cast<double>(c) + 0.5; }
// Both helpers count a centre lying exactly on the bound: 1.5 gives column 1 from either of them,
// while 1.6 gives first column 2 and last column 1.
inline double first_sampled(double v) { return std::ceil(v - 0.5); }
inline double last_sampled(double v) { return std::floor(v - 0.5); }

// A convex shape's pixels within the bounds of the real box [x0, x1] x [y0, y1]: those whose
// sampling point satisfies inside (a closed test).  Row by row: span(y, lo, hi) gives the real
// interval [lo, hi] that the shape covers on the line through the row's sampling points (a point
// near the shape when the line misses it), and inside then settles the columns at both ends, so
// a row costs a few tests whatever its width.
template <class Span, class Inside>
RunSet convex_shape(double x0, double y0, double x1, double y1, double max_pixels, Span span, Inside inside) {
  // Infinite or NaN bounds yield an empty set rather than an error, and they must be caught before
  // the casts to integers below.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return RunSet();
  const double cx0 = first_sampled(x0), cy0 = first_sampled(y0);
  const double cx1 = last_sampled(x1), cy1 = last_sampled(y1);
  // A shape can slip between the sampling points: x from 0.6 to 1.4 has first column 1 and last
  // column 0, so it holds no pixel.
  if (cx1 < cx0 || cy1 < cy0) return RunSet();
  check_extent(cx0, cy0, cx1, cy1, max_pixels);
  const int64_t c0 = static_cast<int64_t>(cx0), c1 = static_cast<int64_t>(cx1);
  // Clamps while the value is still a double, since casting one beyond the int64 range is
  // undefined. The extra column on each side lets an interval outside the box still come out as
  // outside.
  const auto column = [&](double v) { return static_cast<int64_t>(std::min(std::max(v, cx0 - 1), cx1 + 1)); };
  std::vector<Run> runs;
  for (int64_t r = static_cast<int64_t>(cy0); r <= static_cast<int64_t>(cy1); ++r) {
    const double y = sample_point(r);
    double lo = 0, hi = 0;
    span(y, lo, hi);
    // The negated test also skips the row when span produced a NaN.
    if (!(lo <= hi)) continue;
    int64_t a = column(first_sampled(lo)), b = column(last_sampled(hi));
    // The span may be narrower than a pixel, or only a point when the line misses the shape. Its
    // middle then supplies one candidate column for inside to accept or refuse.
    if (a > b) a = b = column(first_sampled((lo + hi) / 2));  // no sampling point in between
    // The computed ends can be off through rounding. The loops below first pull each end inwards
    // while inside refuses it, then push it outwards while the neighbour is accepted, so inside
    // has the last word at both ends. Convexity is what lets the columns between them go untested.
    a = std::max(a, c0);
    b = std::min(b, c1);
    while (a <= b && !inside(sample_point(a), y)) ++a;
    while (b >= a && !inside(sample_point(b), y)) --b;
    // No accepted column remains, so the row gets no run; without this the outward loops would
    // start from crossed ends.
    if (a > b) continue;
    while (a > c0 && inside(sample_point(a - 1), y)) --a;
    while (b < c1 && inside(sample_point(b + 1), y)) ++b;
    // b is the last column included, so the exclusive end is b + 1. One run per row in ascending
    // row order already meets what adopt requires.
    runs.push_back(Run{static_cast<int>(r), static_cast<int>(a), static_cast<int>(b + 1)});
  }
  return detail::RunSetAccess::adopt(std::move(runs));
}

// Pixels of an ellipse with semi-axes a and b, the first turned by angle radians. It supplies
// convex_shape with the bounding box, the interval on a row and the exact test.
RunSet ellipse_set(double cx, double cy, double a, double b, double angle, double max_pixels) {
  // The negated comparisons turn NaN axes, as well as zero and negative ones, into an empty set.
  if (!(a > 0) || !(b > 0)) return RunSet();
  const double c = std::cos(angle), s = std::sin(angle);
  // Half extents of the turned ellipse's bounding box: a = 3 and b = 1 at a quarter turn give ex =
  // 1 and ey = 3, up to rounding.
  const double ex = std::sqrt(a * a * c * c + b * b * s * s), ey = std::sqrt(a * a * s * s + b * b * c * c);
  // On the line y: A dx^2 + B dx + C <= 0 for dx = x - cx.
  const double ia = 1 / (a * a), ib = 1 / (b * b);
  // These are the parts of A, B and C that do not depend on the row. For a circle of radius 2, qa
  // = qc = 0.25 and qb = 0; on the row through the centre C = -1, disc = 1 and half = 2, the
  // radius.
  const double qa = c * c * ia + s * s * ib, qb = 2 * c * s * (ia - ib), qc = s * s * ia + c * c * ib;
  auto span = [=](double y, double& lo, double& hi) {
    const double dy = y - cy, B = qb * dy, C = qc * dy * dy - 1;
    const double mid = -B / (2 * qa), disc = B * B - 4 * qa * C;
    // Without two real roots the line misses or just touches the ellipse. A zero half then reports
    // the single point mid, which inside judges.
    const double half = disc > 0 ? std::sqrt(disc) / (2 * qa) : 0;
    lo = cx + mid - half;
    hi = cx + mid + half;
  };
  return convex_shape(cx - ex, cy - ey, cx + ex, cy + ey, max_pixels, span, [=](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    // The offset is turned back into the ellipse's own axes and scaled, which reduces the test to
    // a unit circle with its border included.
    const double u = (c * dx + s * dy) / a, v = (-s * dx + c * dy) / b;
    return u * u + v * v <= 1.0;
  });
}

// Intersects [lo, hi] with the dx where |p dx + q| <= h (every dx when p is 0 and |q| <= h).
void clip_to_slab(double p, double q, double h, double& lo, double& hi) {
  // The line runs parallel to the slab, so dividing by p is impossible. Either the whole line lies
  // within and the interval stays as it is, or it becomes empty through hi < lo.
  if (p == 0) {
    if (!(std::abs(q) <= h)) hi = lo - 1;
    return;
  }
  // A negative p swaps the two crossings, hence the min and max: p = -1, q = 0, h = 2 gives e0 = 2
  // and e1 = -2, and the interval is still cut to [-2, 2].
  const double e0 = (-h - q) / p, e1 = (h - q) / p;
  lo = std::max(lo, std::min(e0, e1));
  hi = std::min(hi, std::max(e0, e1));
}

// Pixels of a w by h rectangle turned by angle radians about its centre, border included. The
// rectangle is treated as the overlap of two slabs, one for each of its own axes.
RunSet rotated_rect_set(double cx, double cy, double w, double h, double angle, double max_pixels) {
  const double hw = w / 2.0, hh = h / 2.0;
  if (!(hw > 0) || !(hh > 0)) return RunSet();
  const double c = std::cos(angle), s = std::sin(angle);
  // Half extents of the bounding box: a 4 by 2 rectangle at a quarter turn gives ex = 1 and ey =
  // 2, up to rounding.
  const double ex = std::abs(c) * hw + std::abs(s) * hh, ey = std::abs(s) * hw + std::abs(c) * hh;
  auto span = [=](double y, double& lo, double& hi) {
    const double dy = y - cy;
    // Starts one unit wider than the rectangle so that the slabs decide the ends, yet stays finite
    // when a slab parallel to the row cuts nothing.
    double a = -ex - 1, b = ex + 1;
    clip_to_slab(c, s * dy, hw, a, b);
    clip_to_slab(-s, c * dy, hh, a, b);
    // Keeps the interval ordered, as convex_shape skips a row whose lo exceeds hi. Near a corner,
    // rounding alone can cross the ends, and the midpoint still gives inside a column to test.
    if (!(a <= b)) a = b = (a + b) / 2;  // the line misses the rectangle, or nearly
    lo = cx + a;
    hi = cx + b;
  };
  return convex_shape(cx - ex, cy - ey, cx + ex, cy + ey, max_pixels, span, [=](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    return std::abs(c * dx + s * dy) <= hw && std::abs(-s * dx + c * dy) <= hh;
  });
}

// Widening to double lets integer and float rings share from_rings; int coordinates convert
// exactly.
template <class Ring>
void add_ring(std::vector<std::vector<Point2d> >& rings, const Ring& ring) {
  std::vector<Point2d> r;
  r.reserve(ring.size());
  for (const auto& p : ring) r.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
  rings.push_back(std::move(r));
}

// Outer and inner rings go into one flat list without a mark, because the even-odd fill in
// from_rings turns a ring inside another into a hole.
template <class Polygon>
void add_polygon(std::vector<std::vector<Point2d> >& rings, const Polygon& polygon) {
  add_ring(rings, polygon.outer);
  for (const auto& inner : polygon.inners) add_ring(rings, inner);
}

// The runs of the pixels of an 8-bit one-channel matrix that satisfy in, matrix pixel (c, r) at
// (c + origin.x, r + origin.y): fixed row bands on the pool, joined in order, so the result never
// depends on the thread count.
template <class In>
std::vector<Run> scan_rows(const Mat& m, In in, Point origin) {
  // The band count follows the rows alone and not the number of threads.
  const int bands = std::min(m.rows, 64);
  std::vector<std::vector<Run> > parts(static_cast<size_t>(bands));
  // Each band appends only to its own entry of parts, so bands running at the same time share no
  // vector.
  auto body = [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      // The end of one band is the start of the next, so no row is lost or repeated: 100 rows in
      // 64 bands give rows [0, 1), [1, 3) and so on. The product is taken in 64 bits.
      const int r0 = static_cast<int>(static_cast<int64_t>(m.rows) * b / bands);
      const int r1 = static_cast<int>(static_cast<int64_t>(m.rows) * (b + 1) / bands);
      for (int r = r0; r < r1; ++r)
        detail::append_row_runs(m.ptr(r), m.cols, in, r + origin.y, origin.x, parts[static_cast<size_t>(b)]);
    }
  };
  // The inner maximum keeps the division defined for a matrix without rows.
  detail::run_row_bands(bands, static_cast<size_t>(m.cols) * static_cast<size_t>(m.rows / std::max(bands, 1) + 1),
                        body);
  size_t total = 0;
  for (const auto& p : parts) total += p.size();
  std::vector<Run> runs;
  runs.reserve(total);
  // Bands are joined from top to bottom, so the runs come out in row order and callers can adopt
  // them without sorting.
  for (const auto& p : parts) runs.insert(runs.end(), p.begin(), p.end());
  return runs;
}

}  // namespace

// ---- construction --------------------------------------------------------------------------

RunSet::RunSet(std::vector<Run> runs) : runs_(std::move(runs)) { normalise(runs_); }

// Takes the runs as they are, without normalise. The caller must supply them sorted by row and
// start, non-empty, and neither overlapping nor touching within a row, since contains,
// bounding_box and label_runs depend on that.
RunSet detail::RunSetAccess::adopt(std::vector<Run> sorted_runs) {
  RunSet s;
  s.runs_ = std::move(sorted_runs);
  return s;
}

RunSet RunSet::rectangle(int x, int y, int width, int height) {
  std::vector<Run> runs;
  if (width <= 0 || height <= 0) return RunSet();
  runs.reserve(static_cast<size_t>(height));
  // The end is added in 64 bits and capped at the largest int, so a rectangle reaching beyond it
  // is cut off instead of wrapping: x = 2147483000 with width 1000 ends at 2147483647.
  const int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + width, std::numeric_limits<int>::max()));
  const int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + height, std::numeric_limits<int>::max()));
  for (int r = y; r < y1; ++r) runs.push_back(Run{r, x, x1});
  return detail::RunSetAccess::adopt(std::move(runs));
}

RunSet RunSet::from_mask(const Mat& mask, Point origin) {
  if (mask.empty()) return RunSet();
  if (mask.type() != OV_8UC1 || mask.dims > 2) throw_arguments_error("the mask must be 8UC1", kFunc);
  // Any nonzero value counts as set, not just 255. Mask pixel (0, 0) becomes the set's pixel at
  // origin.
  return detail::RunSetAccess::adopt(scan_rows(mask, [](unsigned char v) { return v != 0; }, origin));
}

RunSet RunSet::from_range(const Mat& image, int lo, int hi, bool invert, Point origin) {
  if (image.empty()) return RunSet();
  if (image.type() != OV_8UC1 || image.dims > 2) throw_arguments_error("the image must be 8UC1", kFunc);
  // One table lookup per pixel whatever the test.
  unsigned char in[256];
  // Comparing with invert flips the test when it is true: lo = 10, hi = 20 inverted selects 0 to 9
  // and 21 to 255. With lo above hi nothing is selected, or everything when inverted.
  for (int v = 0; v < 256; ++v) in[v] = static_cast<unsigned char>((lo <= v && v <= hi) != invert);
  return detail::RunSetAccess::adopt(scan_rows(image, [&](unsigned char v) { return in[v] != 0; }, origin));
}

RunSet RunSet::from_rings(const std::vector<std::vector<Point2d> >& rings, const Rect* clip) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const auto& ring : rings) {
    for (const Point2d& p : ring) {
      // A single NaN or infinite point empties the whole result, not just its own ring.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return RunSet();
      if (!any) {
        x0 = x1 = p.x;
        y0 = y1 = p.y;
        any = true;
      }
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  }
  if (!any) return RunSet();
  // Narrowing the bounds first keeps the canvas small when the rings reach far beyond the clip
  // rectangle.
  if (clip != nullptr) {
    // Whatever lies beyond the clip rectangle (and its one-pixel margin) is never sampled.
    x0 = std::max(x0, clip->x - 1.0);
    y0 = std::max(y0, clip->y - 1.0);
    x1 = std::min(x1, static_cast<double>(clip->x) + clip->width + 1.0);
    y1 = std::min(y1, static_cast<double>(clip->y) + clip->height + 1.0);
    // The bounds cross when the rings miss the clip: a clip over x 0 to 10 and rings over 20 to 30
    // leave x0 = 20 and x1 = 11.
    if (!(x0 <= x1 && y0 <= y1)) return RunSet();
  }
  // Only the int range is checked here; the infinite limit accepts any pixel count.
  check_extent(x0, y0, x1, y1, std::numeric_limits<double>::infinity());
  // The drawing rasteriser samples centres at whole coordinates: moved by half a pixel, its
  // half-open even-odd fill is the pixel rule, and a canvas of the rings' bounds holds them all.
  const int ox = static_cast<int>(std::floor(x0)) - 1, oy = static_cast<int>(std::floor(y0)) - 1;
  // Leaves a margin around the bounds: for x from 0 to 3, ox is -1 and w is 3 + 1 + 2 = 6, so the
  // canvas covers columns -1 to 4.
  const int w = static_cast<int>(std::ceil(x1)) - ox + 2, h = static_cast<int>(std::ceil(y1)) - oy + 2;
  std::vector<draw_detail::Ring> shifted;
  shifted.reserve(rings.size());
  for (const auto& ring : rings) {
    draw_detail::Ring r;
    r.reserve(ring.size());
    // The centre c + 0.5 of pixel c lands on the whole canvas coordinate c - ox. Points are not
    // cut to the clip, so edges keep their true slope and may run off the canvas.
    for (const Point2d& p : ring) r.push_back({p.x - 0.5 - ox, p.y - 0.5 - oy});
    shifted.push_back(std::move(r));
  }
  draw_detail::PixelSet set(w, h);
  draw_detail::fill_rings(set, shifted, draw_detail::FillRule::kEvenOdd);
  std::vector<Run> runs;
  runs.reserve(set.spans().size());
  // The rasteriser's spans include their last column while runs exclude it, hence the added 1; ox
  // and oy undo the shift.
  for (const draw_detail::Span& s : set.spans()) runs.push_back(Run{s.y + oy, s.x0 + ox, s.x1 + 1 + ox});
  // Goes through the normalising constructor, so nothing here relies on the order of the spans.
  RunSet out(std::move(runs));
  // The canvas is larger than the clip by its margin, so the intersection must trim the pixels
  // filled there.
  return clip != nullptr ? intersect(out, rectangle(clip->x, clip->y, clip->width, clip->height)) : out;
}

RunSet RunSet::from_polygons(const mg::MultiPolygon2i& polygons, const Rect* clip) {
  std::vector<std::vector<Point2d> > rings;
  // The rings of all polygons are filled together under the even-odd rule, so a pixel covered by
  // two polygons cancels out.
  for (const mg::Polygon2i& polygon : polygons) add_polygon(rings, polygon);
  return from_rings(rings, clip);
}

// Tests every pixel centre of the half-open box [x0, x1) by [y0, y1) once, row by row from the
// left, so the cost follows the box area. A box with no width or height gives an empty set.
RunSet RunSet::from_predicate(int x0, int y0, int x1, int y1, const std::function<bool(double, double)>& inside) {
  std::vector<Run> runs;
  for (int y = y0; y < y1; ++y) {
    const double cy = sample_point(y);
    int start = 0;
    bool open = false;
    for (int x = x0; x < x1; ++x) {
      const bool in = inside(sample_point(x), cy);
      if (in && !open) start = x;
      // The first refused column is the exclusive end: accepted columns 3 and 4 are closed at x =
      // 5 as [3, 5).
      if (!in && open) runs.push_back(Run{y, start, x});
      open = in;
    }
    // A run that reaches the right side meets no refused column, so it is closed here.
    if (open) runs.push_back(Run{y, start, x1});
  }
  return detail::RunSetAccess::adopt(std::move(runs));
}

// The type tag picks the cast, and a kind not listed gives an empty set. max_pixels limits the
// bounding box of rectangles, circles, ellipses and each segment; the ring and polygon cases do
// not pass it on.
RunSet RunSet::from_geometry(const mg::IGeometry& g, double max_pixels) {
  std::vector<std::vector<Point2d> > rings;
  switch (g.type()) {
    case mg::IGeometry::kRing2f: add_ring(rings, static_cast<const mg::Ring2f&>(g)); return from_rings(rings);
    case mg::IGeometry::kRing2i: add_ring(rings, static_cast<const mg::Ring2i&>(g)); return from_rings(rings);
    case mg::IGeometry::kPolygon2f: add_polygon(rings, static_cast<const mg::Polygon2f&>(g)); return from_rings(rings);
    case mg::IGeometry::kPolygon2i: add_polygon(rings, static_cast<const mg::Polygon2i&>(g)); return from_rings(rings);
    case mg::IGeometry::kMultiPolygon2f:
      for (const auto& p : static_cast<const mg::MultiPolygon2f&>(g)) add_polygon(rings, p);
      return from_rings(rings);
    case mg::IGeometry::kMultiPolygon2i:
      for (const auto& p : static_cast<const mg::MultiPolygon2i&>(g)) add_polygon(rings, p);
      return from_rings(rings);
    case mg::IGeometry::kRect2i: {
      const auto& r = static_cast<const mg::Rect2i&>(g);
      // Held as doubles so that corner plus size cannot wrap before check_extent looks at it.
      const double w = r.size.w, h = r.size.h;
      if (w <= 0 || h <= 0) return RunSet();
      check_extent(r.min_corner.x, r.min_corner.y, r.min_corner.x + w, r.min_corner.y + h, max_pixels);
      return rectangle(r.min_corner.x, r.min_corner.y, static_cast<int>(w), static_cast<int>(h));
    }
    case mg::IGeometry::kRect2f: {
      const auto& r = static_cast<const mg::Rect2f&>(g);
      const double x0 = r.min_corner.x, y0 = r.min_corner.y, x1 = x0 + r.size.w, y1 = y0 + r.size.h;
      if (!(x1 > x0) || !(y1 > y0) || !std::isfinite(x1) || !std::isfinite(y1)) return RunSet();
      int64_t c0, c1, r0, r1;
      // Half-open sides let neighbouring rectangles tile: [0.5, 2.5) takes columns 0 and 1, and
      // [2.5, 4.5) takes 2 and 3, with none shared. The turned rectangles below include their
      // border instead.
      half_open_columns(x0, x1, c0, c1);
      half_open_columns(y0, y1, r0, r1);
      if (c1 <= c0 || r1 <= r0) return RunSet();
      check_extent(static_cast<double>(c0), static_cast<double>(r0), static_cast<double>(c1),
                   static_cast<double>(r1), max_pixels);
      return rectangle(static_cast<int>(c0), static_cast<int>(r0), static_cast<int>(c1 - c0),
                       static_cast<int>(r1 - r0));
    }
    case mg::IGeometry::kRotateRect2f: {
      const auto& r = static_cast<const mg::RotateRect2f&>(g);
      return rotated_rect_set(r.center.x, r.center.y, r.size.w, r.size.h, r.radian.radian, max_pixels);
    }
    case mg::IGeometry::kRotateRect2i: {
      const auto& r = static_cast<const mg::RotateRect2i&>(g);
      return rotated_rect_set(r.center.x, r.center.y, r.size.w, r.size.h, r.radian.radian, max_pixels);
    }
    case mg::IGeometry::kCircle2f: {
      const auto& c = static_cast<const mg::Circle2f&>(g);
      // A circle is an ellipse with equal axes, for which the angle makes no difference.
      return ellipse_set(c.center.x, c.center.y, c.radius, c.radius, 0.0, max_pixels);
    }
    case mg::IGeometry::kCircle2i: {
      const auto& c = static_cast<const mg::Circle2i&>(g);
      return ellipse_set(c.center.x, c.center.y, c.radius, c.radius, 0.0, max_pixels);
    }
    case mg::IGeometry::kEllipse2f: {
      const auto& e = static_cast<const mg::Ellipse2f&>(g);
      return ellipse_set(e.center.x, e.center.y, e.axis.w, e.axis.h, e.radian.radian, max_pixels);
    }
    case mg::IGeometry::kMultiSegment2f: {
      // Each segment as the 8-connected line of pixels from the pixel of one end to that of the
      // other (the drawing rasteriser's line, moved by half a pixel).
      std::vector<Run> runs;
      for (const mg::Segment2f& s : static_cast<const mg::MultiSegment2f&>(g)) {
        const double ax = s.first.x, ay = s.first.y, bx = s.second.x, by = s.second.y;
        // Only the segment with the bad end is dropped; the others are still drawn.
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) continue;
        const double x0 = std::min(ax, bx), y0 = std::min(ay, by), x1 = std::max(ax, bx), y1 = std::max(ay, by);
        // Checked for each segment by itself, as each gets a canvas of its own bounds and distant
        // segments do not enlarge one another's.
        check_extent(x0, y0, x1, y1, max_pixels);
        const int ox = static_cast<int>(std::floor(x0)) - 1, oy = static_cast<int>(std::floor(y0)) - 1;
        draw_detail::PixelSet set(static_cast<int>(std::ceil(x1)) - ox + 2, static_cast<int>(std::ceil(y1)) - oy + 2);
        draw_detail::line(set, {ax - 0.5 - ox, ay - 0.5 - oy}, {bx - 0.5 - ox, by - 0.5 - oy}, 8);
        for (const draw_detail::Span& sp : set.spans()) runs.push_back(Run{sp.y + oy, sp.x0 + ox, sp.x1 + 1 + ox});
      }
      // Segments may cross or share pixels, and they come in no row order, so the runs need the
      // sort and merge of the constructor.
      return RunSet(std::move(runs));
    }
    default: return RunSet();
  }
}

// ---- measures ------------------------------------------------------------------------------

int64_t RunSet::area() const {
  int64_t n = 0;
  // Runs do not overlap, so the widths simply add up. Widening first keeps the width of a run
  // across most of the int range from wrapping.
  for (const Run& r : runs_) n += static_cast<int64_t>(r.x1) - r.x0;
  return n;
}

Rect RunSet::bounding_box() const {
  if (runs_.empty()) return Rect();
  int x0 = runs_.front().x0, x1 = runs_.front().x1;
  for (const Run& r : runs_) {
    x0 = std::min(x0, r.x0);
    x1 = std::max(x1, r.x1);
  }
  // The row order puts the top row first and the bottom row last, so only the columns needed the
  // scan above.
  const int y0 = runs_.front().y, y1 = runs_.back().y + 1;
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool RunSet::contains(int x, int y) const {
  // Finds the first run starting after x, so the one before it is the only run that can hold x.
  // With [2, 5) and [8, 9) on the row and x = 6, it stops at [8, 9), and stepping back to [2, 5)
  // answers false.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), Run{y, x, x},
                             [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  if (it == runs_.begin()) return false;
  --it;
  return it->y == y && it->x0 <= x && x < it->x1;
}

RunMoments RunSet::moments() const {
  RunMoments m;
  if (runs_.empty()) return m;
  // Sums about a point of the set, so that far coordinates lose no precision.
  const double rx = runs_.front().x0, ry = runs_.front().y;
  // Each run adds its sums in closed form, so the cost follows the number of runs and not their
  // pixels.
  double s0 = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (const Run& r : runs_) {
    const double n = static_cast<double>(r.x1) - r.x0;
    const double a = r.x0 - rx, b = r.x1 - rx;  // centres a + 0.5 .. b - 0.5
    const double y = r.y - ry + 0.5;
    // The sum of the centres is their count times their mean: a = 0 and b = 2 give 0.5 + 1.5 = 2.
    const double sum_x = n * (a + b) / 2;
    // The integral of x squared over the run, less n / 12, equals the sum of the squared centres:
    // for a = 0 and b = 2, 8 / 3 - 2 / 12 = 2.5 = 0.25 + 2.25.
    const double sum_xx = (b * b * b - a * a * a) / 3 - n / 12;
    s0 += n;
    sx += sum_x;
    sy += n * y;
    sxx += sum_xx;
    sxy += y * sum_x;
    syy += n * y * y;
  }
  m.area = s0;
  // The centroid is moved back from the reference point. It refers to pixel centres, so a single
  // pixel at (0, 0) has its centroid at (0.5, 0.5).
  m.cx = rx + sx / s0;
  m.cy = ry + sy / s0;
  // Central moments do not change under translation, so the reference point needs no undoing here.
  // They are sums over the pixels, not divided by the area.
  m.mu20 = sxx - sx * sx / s0;
  m.mu11 = sxy - sx * sy / s0;
  m.mu02 = syy - sy * sy / s0;
  return m;
}

// ---- masks and outlines --------------------------------------------------------------------

void RunSet::paint(Mat& mask, unsigned char value, Point origin) const {
  if (mask.empty()) return;
  if (mask.type() != OV_8UC1 || mask.dims > 2) throw_arguments_error("the mask must be 8UC1", kFunc);
  // Mask pixel (0, 0) stands for origin, and whatever falls outside the mask is cut off. With
  // origin (10, 5), the run [8, 13) on row 6 paints columns 0 to 2 of mask row 1. Pixels not in
  // the set keep their value.
  for (const Run& r : runs_) {
    const int64_t y = static_cast<int64_t>(r.y) - origin.y;
    if (y < 0 || y >= mask.rows) continue;
    const int64_t a = std::max<int64_t>(0, static_cast<int64_t>(r.x0) - origin.x);
    const int64_t b = std::min<int64_t>(mask.cols, static_cast<int64_t>(r.x1) - origin.x);
    if (a < b) std::memset(mask.ptr(static_cast<int>(y)) + a, value, static_cast<size_t>(b - a));
  }
}

Mat RunSet::to_mask(int rows, int cols, Point origin) const {
  // Negative sizes are taken as zero, which makes an empty mask that paint leaves alone.
  Mat mask(std::max(rows, 0), std::max(cols, 0), OV_8UC1, Scalar(0, 0, 0, 0));
  paint(mask, 255, origin);
  return mask;
}

mg::MultiPolygon2i RunSet::trace() const {
  // Each component on a canvas of its own bounds: the cost follows the components, not the
  // distance between them.
  mg::MultiPolygon2i out;
  // With 8-connectivity, parts that touch only at a corner are traced together on one canvas.
  for (const RunSet& c : components(8)) {
    const Rect box = c.bounding_box();
    // The same corner must be given to to_mask and trace_region, as the mask's own coordinates
    // start at zero.
    const Mat mask = c.to_mask(box.height, box.width, box.tl());
    mg::MultiPolygon2i part;
    detail::trace_region(mask, part, box.tl());
    for (mg::Polygon2i& p : part) out.push_back(std::move(p));
  }
  return out;
}

// ---- translation ---------------------------------------------------------------------------

RunSet RunSet::translated(int dx, int dy) const {
  if (!runs_.empty()) {
    const Rect b = bounding_box();
    const int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Tested in 64 bits on the bounding box before any run is changed; since the box covers every
    // run, the plain int additions below cannot overflow.
    if (int64_t(b.x) + dx < lo || int64_t(b.x) + b.width + dx > hi || int64_t(b.y) + dy < lo ||
        int64_t(b.y) + b.height + dy > hi)
      throw_arguments_error("the moved set would leave the int coordinates", "ovix::RunSet::translated");
  }
  // Moving all runs by the same amount keeps their order and gaps, so the copy needs no
  // normalising.
  RunSet s = *this;
  for (Run& r : s.runs_) {
    r.y += dy;
    r.x0 += dx;
    r.x1 += dx;
  }
  return s;
}

// ---- components and holes ------------------------------------------------------------------

std::vector<int> RunSet::label_runs(int connectivity, int& count) const {
  if (connectivity != 4 && connectivity != 8) throw_arguments_error("connectivity must be 4 or 8", kFunc);
  // With reach 1, [0, 3) above and [3, 5) below are joined through their corner; with reach 0 they
  // are not, as they share no column.
  const int reach = connectivity == 8 ? 1 : 0;  // how far a run touches the row above beyond its ends
  const size_t n = runs_.size();
  std::vector<int> parent(n);
  for (size_t i = 0; i < n; ++i) parent[i] = static_cast<int>(i);
  size_t prev_begin = 0, prev_end = 0;  // the runs of the row above, when it is y - 1
  size_t i = 0;
  while (i < n) {
    const int y = runs_[i].y;
    size_t end = i;
    while (end < n && runs_[end].y == y) ++end;
    // An empty row between breaks contact, so the row above is then treated as having no runs.
    if (!(prev_end > prev_begin && runs_[prev_begin].y == y - 1)) prev_begin = prev_end = i;
    // Both rows are sorted, so j only moves forward: a run that ends before the current one also
    // ends before those to its right.
    size_t j = prev_begin;
    for (size_t k = i; k < end; ++k) {
      const Run& r = runs_[k];
      while (j < prev_end && runs_[j].x1 + reach <= r.x0) ++j;
      // q walks ahead while j stays put, because a wide run above can also touch the next run of
      // this row.
      for (size_t q = j; q < prev_end && runs_[q].x0 < r.x1 + reach; ++q)
        detail::unite(parent.data(), static_cast<int>(q), static_cast<int>(k));
    }
    prev_begin = i;
    prev_end = end;
    i = end;
  }
  std::vector<int> label(n);
  count = 0;
  for (size_t k = 0; k < n; ++k) {
    const int root = detail::find_root(parent.data(), static_cast<int>(k));
    // A root takes the next number and other runs copy their root's. This requires each root to be
    // the smallest index of its group, otherwise label[root] would be read before it is set.
    // Labels then follow the order of each component's first run.
    label[k] = root == static_cast<int>(k) ? count++ : label[static_cast<size_t>(root)];
  }
  return label;
}

std::vector<RunSet> RunSet::components(int connectivity) const {
  int count = 0;
  const std::vector<int> label = label_runs(connectivity, count);
  std::vector<std::vector<Run> > parts(static_cast<size_t>(count));
  // Runs are dealt out in their stored order, so every part stays sorted and free of touching
  // runs, as adopt requires.
  for (size_t k = 0; k < runs_.size(); ++k) parts[static_cast<size_t>(label[k])].push_back(runs_[k]);
  std::vector<RunSet> out;
  out.reserve(parts.size());
  for (auto& p : parts) out.push_back(detail::RunSetAccess::adopt(std::move(p)));
  return out;
}

std::vector<RunSet> RunSet::holes(int connectivity) const {
  if (connectivity != 4 && connectivity != 8) throw_arguments_error("connectivity must be 4 or 8", kFunc);
  if (runs_.empty()) return {};
  const Rect b = bounding_box();
  // The background within a frame one pixel wider than the set: its first component is the
  // outside, every other one a hole.
  const RunSet background = complement(Rect(b.x - 1, b.y - 1, b.width + 2, b.height + 2));
  // The background uses the opposite connectivity, 4 for 8 and 8 for 4. Four pixels touching only
  // at corners around a centre enclose it as an 8-connected set; an 8-connected background would
  // leak out between them.
  std::vector<RunSet> parts = background.components(12 - connectivity);
  // The frame's top left corner is always background and holds the first run, so label_runs gives
  // the outside label 0.
  parts.erase(parts.begin());
  return parts;
}

RunSet RunSet::fill_holes(double min_area, double max_area, int connectivity) const {
  std::vector<Run> runs = runs_;
  for (const RunSet& h : holes(connectivity)) {
    const double a = static_cast<double>(h.area());
    // Both area limits are inclusive and apply to each hole separately, counted in pixels.
    if (min_area <= a && a <= max_area) runs.insert(runs.end(), h.runs_.begin(), h.runs_.end());
  }
  // The hole runs were appended out of order and touch the runs around them, so the constructor
  // has to sort and merge them.
  return RunSet(std::move(runs));
}

}  // namespace ovix
