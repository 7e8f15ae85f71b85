// Run-length pixel sets: construction, conversion to and from masks and polygons, measures,
// translation, components and holes (the boolean operations are in run_boolean.cpp).

#include "ovix/region/run_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/raster/raster.h"
#include "engine/runs/regions.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "engine/runs/run_labels.h"
#include "engine/runs/runs.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace {

const char* const kFunc = "ovix::RunSet";

// Sorted by (y, x0); overlapping and touching runs of a row merged, empty ones dropped.
void normalise(std::vector<Run>& runs) {
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.x1 <= r.x0; }), runs.end());
  if (!std::is_sorted(runs.begin(), runs.end(), detail::run_before))
    std::sort(runs.begin(), runs.end(), detail::run_before);
  size_t out = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (out > 0 && runs[out - 1].y == runs[i].y && runs[i].x0 <= runs[out - 1].x1) {
      runs[out - 1].x1 = std::max(runs[out - 1].x1, runs[i].x1);
    } else {
      runs[out++] = runs[i];
    }
  }
  runs.resize(out);
}

// The columns c with lo <= c < hi (a half-open span of real x).
inline void half_open_columns(double lo, double hi, int64_t& c0, int64_t& c1) {
  c0 = static_cast<int64_t>(std::ceil(lo));
  c1 = static_cast<int64_t>(std::ceil(hi));
}

// Shapes are made into pixels within these coordinates (so that a canvas about them, its margin
// included, stays within the int range).
constexpr double kMaxCoordinate = 1 << 30;
// A shape costs some runs and spans a row however narrow it is (about 24 bytes a row while it is
// filled): a shape of more rows than this is refused whatever its pixels.
constexpr double kMaxRows = 1 << 24;

void check_finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) throw_arguments_error("the shape has a NaN or infinite value", kFunc);
}

// Checks the real box [x0, x1] x [y0, y1] that holds a shape: its coordinates against
// kMaxCoordinate and its pixels against max_pixels.  The pixels whose point lies in such a box by
// the pixel rule are those of the columns ceil(x0) .. ceil(x1) - 1 and the rows ceil(y0) ..
// ceil(y1) - 1 (a point on the right or bottom end of a shape lies outside it).
void check_extent(double x0, double y0, double x1, double y1, double max_pixels) {
  check_finite({x0, y0, x1, y1});
  if (!(std::abs(x0) <= kMaxCoordinate && std::abs(x1) <= kMaxCoordinate && std::abs(y0) <= kMaxCoordinate &&
        std::abs(y1) <= kMaxCoordinate))
    throw_arguments_error("the shape lies beyond the coordinates -2^30 .. 2^30", kFunc);
  const double columns = std::max(0.0, std::ceil(x1) - std::ceil(x0)), rows = std::max(0.0, std::ceil(y1) - std::ceil(y0));
  if (columns * rows > max_pixels)
    throw_arguments_error("the shape spans more than " + std::to_string(static_cast<long long>(max_pixels)) +
                              " pixels",
                          kFunc);
  if (rows > kMaxRows)
    throw_arguments_error("the shape spans more than " + std::to_string(static_cast<long long>(kMaxRows)) + " rows",
                          kFunc);
}

// The pixels a fill of the drawing rasteriser adds, on a canvas that holds the real box
// [x0, x1] x [y0, y1] (checked by check_extent).  gen(set, ox, oy) fills the shape, in its own
// coordinates, into the canvas whose pixel (0, 0) is the pixel (ox, oy): the same arithmetic as
// a drawing into an image, so the same pixels.
template <class Gen>
RunSet rasterised(double x0, double y0, double x1, double y1, Gen&& gen) {
  const int64_t ox = static_cast<int64_t>(std::floor(x0)) - 1, oy = static_cast<int64_t>(std::floor(y0)) - 1;
  const int64_t w = static_cast<int64_t>(std::ceil(x1)) - ox + 2, h = static_cast<int64_t>(std::ceil(y1)) - oy + 2;
  if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
    throw_arguments_error("the shape's pixels lie beyond the int range", kFunc);
  draw_detail::PixelSet set(static_cast<int>(w), static_cast<int>(h));
  gen(set, ox, oy);
  std::vector<Run> runs;
  runs.reserve(set.spans().size());
  for (const draw_detail::Span& sp : set.spans())
    runs.push_back(Run{static_cast<int>(sp.y + oy), static_cast<int>(sp.x0 + ox), static_cast<int>(sp.x1 + 1 + ox)});
  return RunSet(std::move(runs));
}

// Checks the pixel box of the real box [x0, x1] x [y0, y1] against max_pixels; false when no
// pixel lies in it.
bool pixel_box_fits(double x0, double y0, double x1, double y1, double max_pixels) {
  check_finite({x0, y0, x1, y1});
  if (std::floor(x1) < std::ceil(x0) || std::floor(y1) < std::ceil(y0)) return false;
  check_extent(x0, y0, x1, y1, max_pixels);
  return true;
}

// The true ellipse by the pixel rule, on the drawing rasteriser's ellipse fill.
RunSet ellipse_set(double cx, double cy, double a, double b, double angle, double max_pixels) {
  check_finite({cx, cy, a, b, angle});
  if (!(a > 0) || !(b > 0)) return RunSet();
  const double c = std::cos(angle), s = std::sin(angle);
  const double ex = std::sqrt(a * a * c * c + b * b * s * s), ey = std::sqrt(a * a * s * s + b * b * c * c);
  if (!pixel_box_fits(cx - ex, cy - ey, cx + ex, cy + ey, max_pixels)) return RunSet();
  return rasterised(cx - ex, cy - ey, cx + ex, cy + ey, [&](draw_detail::PixelSet& set, int64_t ox, int64_t oy) {
    draw_detail::fill_ellipse(set, {cx, cy}, a, b, angle, ox, oy);
  });
}

// The polygon of the four corners, the drawing's ring of a rotated rectangle.
RunSet rotated_rect_set(double cx, double cy, double w, double h, double angle, double max_pixels) {
  check_finite({cx, cy, w, h, angle});
  if (!(w > 0) || !(h > 0)) return RunSet();
  const draw_detail::Ring ring = draw_detail::rotated_rect_ring({cx, cy}, w, h, angle);
  double x0 = ring[0].x, y0 = ring[0].y, x1 = x0, y1 = y0;
  for (const draw_detail::Pt& p : ring) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  if (!pixel_box_fits(x0, y0, x1, y1, max_pixels)) return RunSet();
  return rasterised(x0, y0, x1, y1, [&](draw_detail::PixelSet& set, int64_t ox, int64_t oy) {
    draw_detail::fill_rings(set, {ring}, draw_detail::FillRule::kEvenOdd, ox, oy);
  });
}

template <class Ring>
void add_ring(std::vector<std::vector<Point2d> >& rings, const Ring& ring) {
  std::vector<Point2d> r;
  r.reserve(ring.size());
  for (const auto& p : ring) r.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
  rings.push_back(std::move(r));
}

template <class Polygon>
void add_polygon(std::vector<std::vector<Point2d> >& rings, const Polygon& polygon) {
  add_ring(rings, polygon.outer);
  for (const auto& inner : polygon.inners) add_ring(rings, inner);
}

// The runs of the pixels of an 8-bit one-channel matrix that satisfy in, matrix pixel (c, r) at
// (c + origin.x, r + origin.y): fixed row bands on the pool, joined in order, so the result never
// depends on the thread count.  Pixels whose runs would end beyond the int coordinates (x1 or
// y + 1 past the largest int) lie in no image and are left out.
template <class In>
std::vector<Run> scan_rows(const Mat& m, In in, Point origin) {
  const int64_t top = std::numeric_limits<int>::max();
  const int rows = static_cast<int>(std::min<int64_t>(m.rows, top - origin.y));
  const int cols = static_cast<int>(std::min<int64_t>(m.cols, top - origin.x));
  if (rows <= 0 || cols <= 0) return {};
  const int bands = std::min(rows, 64);
  std::vector<std::vector<Run> > parts(static_cast<size_t>(bands));
  auto body = [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      const int r0 = static_cast<int>(static_cast<int64_t>(rows) * b / bands);
      const int r1 = static_cast<int>(static_cast<int64_t>(rows) * (b + 1) / bands);
      for (int r = r0; r < r1; ++r)
        detail::append_row_runs(m.ptr(r), cols, in, r + origin.y, origin.x, parts[static_cast<size_t>(b)]);
    }
  };
  detail::run_row_bands(bands, static_cast<size_t>(cols) * static_cast<size_t>(rows / std::max(bands, 1) + 1),
                        body);
  size_t total = 0;
  for (const auto& p : parts) total += p.size();
  std::vector<Run> runs;
  runs.reserve(total);
  for (const auto& p : parts) runs.insert(runs.end(), p.begin(), p.end());
  return runs;
}

}  // namespace

// ---- construction --------------------------------------------------------------------------

RunSet::RunSet(std::vector<Run> runs) : runs_(std::move(runs)) { normalise(runs_); }

RunSet detail::RunSetAccess::adopt(std::vector<Run> sorted_runs) {
  RunSet s;
  s.runs_ = std::move(sorted_runs);
  return s;
}

RunSet RunSet::rectangle(int x, int y, int width, int height) {
  std::vector<Run> runs;
  if (width <= 0 || height <= 0) return RunSet();
  runs.reserve(static_cast<size_t>(height));
  const int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + width, std::numeric_limits<int>::max()));
  const int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + height, std::numeric_limits<int>::max()));
  for (int r = y; r < y1; ++r) runs.push_back(Run{r, x, x1});
  return detail::RunSetAccess::adopt(std::move(runs));
}

RunSet RunSet::from_mask(const Mat& mask, Point origin) {
  if (mask.empty()) return RunSet();
  if (mask.type() != OV_8UC1 || mask.dims > 2) throw_arguments_error("the mask must be 8UC1", kFunc);
  return detail::RunSetAccess::adopt(scan_rows(mask, [](unsigned char v) { return v != 0; }, origin));
}

RunSet RunSet::from_range(const Mat& image, int lo, int hi, bool invert, Point origin) {
  if (image.empty()) return RunSet();
  if (image.type() != OV_8UC1 || image.dims > 2) throw_arguments_error("the image must be 8UC1", kFunc);
  // One table lookup per pixel whatever the test.
  unsigned char in[256];
  for (int v = 0; v < 256; ++v) in[v] = static_cast<unsigned char>((lo <= v && v <= hi) != invert);
  return detail::RunSetAccess::adopt(scan_rows(image, [&](unsigned char v) { return in[v] != 0; }, origin));
}

RunSet RunSet::from_rings(const std::vector<std::vector<Point2d> >& rings, const Rect* clip, double max_pixels) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const auto& ring : rings) {
    for (const Point2d& p : ring) {
      check_finite({p.x, p.y});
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
  // The box whose pixels may be answered, and the box the canvas holds.
  double px0 = x0, py0 = y0, px1 = x1, py1 = y1;
  if (clip != nullptr) {
    px0 = std::max(x0, static_cast<double>(clip->x));
    py0 = std::max(y0, static_cast<double>(clip->y));
    px1 = std::min(x1, static_cast<double>(clip->x) + clip->width);
    py1 = std::min(y1, static_cast<double>(clip->y) + clip->height);
    // Whatever lies beyond the clip rectangle (and its one-pixel margin) is never sampled.
    x0 = std::max(x0, clip->x - 1.0);
    y0 = std::max(y0, clip->y - 1.0);
    x1 = std::min(x1, static_cast<double>(clip->x) + clip->width + 1.0);
    y1 = std::min(y1, static_cast<double>(clip->y) + clip->height + 1.0);
    if (!(x0 <= x1 && y0 <= y1)) return RunSet();
  }
  check_extent(px0, py0, px1, py1, max_pixels);
  // The drawing rasteriser's even-odd fill is the pixel rule.
  std::vector<draw_detail::Ring> own;
  own.reserve(rings.size());
  for (const auto& ring : rings) {
    draw_detail::Ring r;
    r.reserve(ring.size());
    for (const Point2d& p : ring) r.push_back({p.x, p.y});
    own.push_back(std::move(r));
  }
  RunSet out = rasterised(x0, y0, x1, y1, [&](draw_detail::PixelSet& set, int64_t ox, int64_t oy) {
    draw_detail::fill_rings(set, own, draw_detail::FillRule::kEvenOdd, ox, oy);
  });
  return clip != nullptr ? intersect(out, rectangle(clip->x, clip->y, clip->width, clip->height)) : out;
}

RunSet RunSet::from_polygons(const mg::MultiPolygon2i& polygons, const Rect* clip) {
  std::vector<std::vector<Point2d> > rings;
  for (const mg::Polygon2i& polygon : polygons) add_polygon(rings, polygon);
  return from_rings(rings, clip);
}

RunSet RunSet::from_predicate(int x0, int y0, int x1, int y1, const std::function<bool(double, double)>& inside) {
  std::vector<Run> runs;
  for (int y = y0; y < y1; ++y) {
    const double cy = y;
    int start = 0;
    bool open = false;
    for (int x = x0; x < x1; ++x) {
      const bool in = inside(x, cy);
      if (in && !open) start = x;
      if (!in && open) runs.push_back(Run{y, start, x});
      open = in;
    }
    if (open) runs.push_back(Run{y, start, x1});
  }
  return detail::RunSetAccess::adopt(std::move(runs));
}

RunSet RunSet::from_geometry(const mg::IGeometry& g, double max_pixels) {
  std::vector<std::vector<Point2d> > rings;
  switch (g.type()) {
    // Rings and polygons: their rings, filled below.
    case mg::IGeometry::kRing2f: add_ring(rings, static_cast<const mg::Ring2f&>(g)); break;
    case mg::IGeometry::kRing2i: add_ring(rings, static_cast<const mg::Ring2i&>(g)); break;
    case mg::IGeometry::kPolygon2f: add_polygon(rings, static_cast<const mg::Polygon2f&>(g)); break;
    case mg::IGeometry::kPolygon2i: add_polygon(rings, static_cast<const mg::Polygon2i&>(g)); break;
    case mg::IGeometry::kMultiPolygon2f:
      for (const auto& p : static_cast<const mg::MultiPolygon2f&>(g)) add_polygon(rings, p);
      break;
    case mg::IGeometry::kMultiPolygon2i:
      for (const auto& p : static_cast<const mg::MultiPolygon2i&>(g)) add_polygon(rings, p);
      break;
    case mg::IGeometry::kRect2i: {
      const auto& r = static_cast<const mg::Rect2i&>(g);
      const double w = r.size.w, h = r.size.h;
      if (w <= 0 || h <= 0) return RunSet();
      check_extent(r.min_corner.x, r.min_corner.y, r.min_corner.x + w, r.min_corner.y + h, max_pixels);
      return rectangle(r.min_corner.x, r.min_corner.y, static_cast<int>(w), static_cast<int>(h));
    }
    case mg::IGeometry::kRect2f: {
      const auto& r = static_cast<const mg::Rect2f&>(g);
      const double x0 = r.min_corner.x, y0 = r.min_corner.y, x1 = x0 + r.size.w, y1 = y0 + r.size.h;
      check_finite({x0, y0, x1, y1});
      if (!(x1 > x0) || !(y1 > y0)) return RunSet();
      check_extent(x0, y0, x1, y1, max_pixels);
      int64_t c0, c1, r0, r1;
      half_open_columns(x0, x1, c0, c1);
      half_open_columns(y0, y1, r0, r1);
      if (c1 <= c0 || r1 <= r0) return RunSet();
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
      // other (the drawing rasteriser's line: the pixel of a point is its nearest pixel).
      std::vector<Run> runs;
      for (const mg::Segment2f& s : static_cast<const mg::MultiSegment2f&>(g)) {
        const double ax = s.first.x, ay = s.first.y, bx = s.second.x, by = s.second.y;
        const double x0 = std::min(ax, bx), y0 = std::min(ay, by), x1 = std::max(ax, bx), y1 = std::max(ay, by);
        // The line's pixels are those nearest to the points between its ends: their squares
        // reach half a pixel beyond the ends.
        check_extent(x0 - 0.5, y0 - 0.5, x1 + 0.5, y1 + 0.5, max_pixels);
        const int ox = static_cast<int>(std::floor(x0)) - 1, oy = static_cast<int>(std::floor(y0)) - 1;
        draw_detail::PixelSet set(static_cast<int>(std::ceil(x1)) - ox + 2, static_cast<int>(std::ceil(y1)) - oy + 2);
        draw_detail::line(set, {ax - ox, ay - oy}, {bx - ox, by - oy}, 8);
        for (const draw_detail::Span& sp : set.spans()) runs.push_back(Run{sp.y + oy, sp.x0 + ox, sp.x1 + 1 + ox});
      }
      return RunSet(std::move(runs));
    }
    default: return RunSet();
  }
  return from_rings(rings, nullptr, max_pixels);
}

// ---- measures ------------------------------------------------------------------------------

int64_t RunSet::area() const {
  int64_t n = 0;
  for (const Run& r : runs_) n += static_cast<int64_t>(r.x1) - r.x0;
  return n;
}

detail::RunExtent detail::run_extent(const RunSet& set) {
  RunExtent e;
  const std::vector<Run>& runs = set.runs();
  if (runs.empty()) return e;
  int x0 = runs.front().x0, x1 = runs.front().x1;
  for (const Run& r : runs) {
    x0 = std::min(x0, r.x0);
    x1 = std::max(x1, r.x1);
  }
  e.x0 = x0;
  e.x1 = x1;
  e.y0 = runs.front().y;
  e.y1 = int64_t{runs.back().y} + 1;
  return e;
}

Rect RunSet::bounding_box() const {
  const detail::RunExtent e = detail::run_extent(*this);
  if (e.width() > std::numeric_limits<int>::max() || e.height() > std::numeric_limits<int>::max())
    throw_arguments_error("the set's bounding box is wider or taller than the largest int", "ovix::RunSet::bounding_box");
  return Rect(static_cast<int>(e.x0), static_cast<int>(e.y0), static_cast<int>(e.width()), static_cast<int>(e.height()));
}

bool RunSet::contains(int x, int y) const {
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
  double s0 = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (const Run& r : runs_) {
    const double n = static_cast<double>(r.x1) - r.x0;
    // Pixels at their points: columns x0 .. x1 - 1 about their mean c.
    const double c = (static_cast<double>(r.x0) - rx + (static_cast<double>(r.x1) - rx) - 1) / 2;
    const double y = r.y - ry;
    const double sum_x = n * c;
    const double sum_xx = n * c * c + n * (n * n - 1) / 12;
    s0 += n;
    sx += sum_x;
    sy += n * y;
    sxx += sum_xx;
    sxy += y * sum_x;
    syy += n * y * y;
  }
  m.area = s0;
  m.cx = rx + sx / s0;
  m.cy = ry + sy / s0;
  m.mu20 = sxx - sx * sx / s0;
  m.mu11 = sxy - sx * sy / s0;
  m.mu02 = syy - sy * sy / s0;
  return m;
}

// ---- masks and outlines --------------------------------------------------------------------

void RunSet::paint(Mat& mask, unsigned char value, Point origin) const {
  if (mask.empty()) return;
  if (mask.type() != OV_8UC1 || mask.dims > 2) throw_arguments_error("the mask must be 8UC1", kFunc);
  for (const Run& r : runs_) {
    const int64_t y = static_cast<int64_t>(r.y) - origin.y;
    if (y < 0 || y >= mask.rows) continue;
    const int64_t a = std::max<int64_t>(0, static_cast<int64_t>(r.x0) - origin.x);
    const int64_t b = std::min<int64_t>(mask.cols, static_cast<int64_t>(r.x1) - origin.x);
    if (a < b) std::memset(mask.ptr(static_cast<int>(y)) + a, value, static_cast<size_t>(b - a));
  }
}

Mat RunSet::to_mask(int rows, int cols, Point origin) const {
  Mat mask(std::max(rows, 0), std::max(cols, 0), OV_8UC1, Scalar(0, 0, 0, 0));
  paint(mask, 255, origin);
  return mask;
}

mg::MultiPolygon2i RunSet::trace() const {
  // Each component on a canvas of its own bounds: the cost follows the components, not the
  // distance between them.
  mg::MultiPolygon2i out;
  for (const RunSet& c : components(8)) {
    const Rect box = c.bounding_box();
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
    const detail::RunExtent b = detail::run_extent(*this);
    const int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (b.x0 + dx < lo || b.x1 + dx > hi || b.y0 + dy < lo || b.y1 + dy > hi)
      throw_arguments_error("the moved set would leave the int coordinates", "ovix::RunSet::translated");
  }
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
  // Bands of about this many runs are labelled on the pool; a smaller set is one band.
  constexpr size_t kRunsPerBand = size_t(1) << 16;
  const size_t n = runs_.size();
  const std::vector<size_t> start = detail::run_bands(runs_.data(), n, kRunsPerBand, 64);
  const int bands = static_cast<int>(start.size()) - 1;
  detail::RunLabeller labeller(bands, connectivity, kFunc);
  std::vector<int> label(n);
  auto band = [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      const size_t k0 = start[static_cast<size_t>(b)], k1 = start[static_cast<size_t>(b) + 1];
      labeller.label_band(b, runs_.data() + k0, k1 - k0, label.data() + k0);
    }
  };
  detail::run_row_bands(bands, kRunsPerBand * sizeof(Run), band);
  count = labeller.finish();
  auto relabel = [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      const int* component = labeller.components(b);
      for (size_t k = start[static_cast<size_t>(b)]; k < start[static_cast<size_t>(b) + 1]; ++k)
        label[k] = component[label[k]];
    }
  };
  detail::run_row_bands(bands, kRunsPerBand * sizeof(int), relabel);
  return label;
}

std::vector<RunSet> RunSet::components(int connectivity) const {
  int count = 0;
  const std::vector<int> label = label_runs(connectivity, count);
  std::vector<std::vector<Run> > parts(static_cast<size_t>(count));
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
  // The background within the set's box: its components that touch the box's sides reach the
  // outside, every other one is a hole.  (No frame about the box: the set may end at the int
  // limits, beyond which no pixel lies.)
  std::vector<RunSet> parts = complement(b).components(12 - connectivity);
  const int64_t x1 = int64_t{b.x} + b.width, y1 = int64_t{b.y} + b.height;
  parts.erase(std::remove_if(parts.begin(), parts.end(),
                             [&](const RunSet& p) {
                               const detail::RunExtent e = detail::run_extent(p);
                               return e.x0 == b.x || e.y0 == b.y || e.x1 == x1 || e.y1 == y1;
                             }),
              parts.end());
  return parts;
}

RunSet RunSet::fill_holes(double min_area, double max_area, int connectivity) const {
  std::vector<Run> runs = runs_;
  for (const RunSet& h : holes(connectivity)) {
    const double a = static_cast<double>(h.area());
    if (min_area <= a && a <= max_area) runs.insert(runs.end(), h.runs_.begin(), h.runs_.end());
  }
  return RunSet(std::move(runs));
}

}  // namespace ovix
