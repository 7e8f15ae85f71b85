// Lines clipped to point sets, intersections of circles and arcs, and the largest rectangles
// inside integer regions.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/detail/errors.h"
#include "ovix/core/interrupt.h"
#include "ovix/shape/geometry_ops.h"

namespace ovix {
namespace {

namespace mg = meridex::geometry;

constexpr double kTwoPi = 2 * M_PI;

bool clip_line(const mg::Line2f& line, const std::vector<mg::Point2f>& pts, mg::Segment2f& segment) {
  if (pts.size() < 2) return false;
  const double a = line.a, b = line.b, c = line.c, n2 = a * a + b * b;
  if (!(n2 > 0) || !std::isfinite(n2)) return false;
  const double n = std::sqrt(n2);
  const double ux = b / n, uy = -a / n;                // the line's direction
  const double px = -a * c / n2, py = -b * c / n2;     // its point nearest the origin
  double lo = INFINITY, hi = -INFINITY;
  for (const auto& q : pts) {
    const double t = (q.x - px) * ux + (q.y - py) * uy;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi - lo >= FLT_EPSILON)) return false;
  segment.first = mg::Point2f(static_cast<float>(px + lo * ux), static_cast<float>(py + lo * uy));
  segment.second = mg::Point2f(static_cast<float>(px + hi * ux), static_cast<float>(py + hi * uy));
  return true;
}

// A circle, or the counter-clockwise stretch of it from angle start over span (span 2 pi: whole).
struct ArcShape {
  double cx, cy, r, start, span;
};

ArcShape arc_of(const mg::IGeometry& g) {
  switch (g.type()) {
    case mg::IGeometry::kCircle2f: {
      const auto& c = static_cast<const mg::Circle2f&>(g);
      return {c.center.x, c.center.y, c.radius, 0.0, kTwoPi};
    }
    case mg::IGeometry::kCircle2i: {
      const auto& c = static_cast<const mg::Circle2i&>(g);
      return {static_cast<double>(c.center.x), static_cast<double>(c.center.y), c.radius, 0.0, kTwoPi};
    }
    case mg::IGeometry::kArc2f: {
      const auto& a = static_cast<const mg::Arc2f&>(g);
      return {a.center.x, a.center.y, a.radius, a.start_angle.radian, a.angle().radian};
    }
    default:
      detail::throw_arguments_error("only Circle2f, Circle2i and Arc2f are supported", "ovix::inter_between_arcs");
  }
}

double wrap(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

bool on_arc(const ArcShape& s, double angle, double tol) {
  if (s.span >= kTwoPi) return true;
  const double d = wrap(angle - s.start);
  return d <= s.span + tol || d >= kTwoPi - tol;
}

mg::Point2f point_at(const ArcShape& s, double angle) {
  return mg::Point2f(static_cast<float>(s.cx + s.r * std::cos(angle)), static_cast<float>(s.cy + s.r * std::sin(angle)));
}

// Largest all-ones rectangle of a row-major cell mask, the first in row-major order among equals.
mg::Rect2i largest_rect(const std::vector<uint8_t>& inside, int64_t w, int64_t h, int x0, int y0) {
  std::vector<int64_t> heights(static_cast<size_t>(w), 0), stack;
  int64_t best = 0;
  mg::Rect2i rect;
  for (int64_t y = 0; y < h; ++y) {
    detail::poll_interrupt();
    for (int64_t x = 0; x < w; ++x)
      heights[static_cast<size_t>(x)] = inside[static_cast<size_t>(y * w + x)] ? heights[static_cast<size_t>(x)] + 1 : 0;
    stack.clear();
    for (int64_t x = 0; x <= w; ++x) {
      const int64_t cur = x < w ? heights[static_cast<size_t>(x)] : 0;
      while (!stack.empty() && heights[static_cast<size_t>(stack.back())] >= cur) {
        const int64_t hh = heights[static_cast<size_t>(stack.back())];
        stack.pop_back();
        const int64_t left = stack.empty() ? 0 : stack.back() + 1;
        const int64_t area = hh * (x - left);
        // Ties: the smaller top row, then the smaller left column.
        const int64_t top = y - hh + 1;
        if (area > best || (area == best && area > 0 &&
                            (top < rect.min_corner.y - y0 || (top == rect.min_corner.y - y0 && left < rect.min_corner.x - x0)))) {
          best = area;
          rect = mg::Rect2i(mg::Point2i(static_cast<int>(x0 + left), static_cast<int>(y0 + top)),
                            static_cast<int>(x - left), static_cast<int>(hh));
        }
      }
      stack.push_back(x);
    }
  }
  return rect;
}

// The largest integer-corner rectangle inside the rings (even-odd rule): a unit cell is inside
// when its centre is and no edge runs through its interior.
mg::Rect2i inner_rect(const std::vector<const mg::Ring2i*>& rings) {
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const auto* r : rings)
    for (const auto& p : *r) x0 = std::min<int64_t>(x0, p.x), x1 = std::max<int64_t>(x1, p.x), y0 = std::min<int64_t>(y0, p.y), y1 = std::max<int64_t>(y1, p.y);
  if (x0 >= x1 || y0 >= y1) return mg::Rect2i();
  const int64_t w = x1 - x0, h = y1 - y0;
  // w and h reach 2^32 - 1 each: compare without forming a product that may not fit 64 bits.
  if (w > (int64_t{1} << 26) / h)
    detail::throw_arguments_error("the region is too large for the inner rectangle search", "ovix::max_area_inner_rect");
  std::vector<uint8_t> inside(static_cast<size_t>(w * h), 0);
  std::vector<double> xs;
  for (int64_t row = 0; row < h; ++row) {
    // Each row crosses every edge: a region of many holes takes long enough to be stopped.
    detail::poll_interrupt();
    const double yc = static_cast<double>(y0 + row) + 0.5, ylo = yc - 0.5, yhi = yc + 0.5;
    xs.clear();
    std::vector<std::pair<int64_t, int64_t>> blocked;
    for (const auto* r : rings) {
      const size_t n = r->size();
      for (size_t i = 0; i < n; ++i) {
        const double ax = (*r)[i].x, ay = (*r)[i].y, bx = (*r)[(i + 1) % n].x, by = (*r)[(i + 1) % n].y;
        if (ay == by) continue;
        if ((ay < yc) != (by < yc)) xs.push_back(ax + (yc - ay) * (bx - ax) / (by - ay));
        // The edge's stretch inside the band blocks the cells its open interior crosses.
        const double t0 = std::max(ylo, std::min(ay, by)), t1 = std::min(yhi, std::max(ay, by));
        if (!(t1 > t0) || ax == bx) continue;
        const double xa = ax + (t0 - ay) * (bx - ax) / (by - ay), xb = ax + (t1 - ay) * (bx - ax) / (by - ay);
        const double lo = std::min(xa, xb), hi = std::max(xa, xb);
        blocked.emplace_back(static_cast<int64_t>(std::floor(lo)), static_cast<int64_t>(std::ceil(hi)) - 1);
      }
    }
    std::sort(xs.begin(), xs.end());
    uint8_t* line = inside.data() + row * w;
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int64_t first = static_cast<int64_t>(std::ceil(xs[k] - 0.5)) - x0;
      const int64_t last = static_cast<int64_t>(std::floor(xs[k + 1] - 0.5)) - x0;
      for (int64_t c = std::max<int64_t>(first, 0); c <= std::min<int64_t>(last, w - 1); ++c) line[c] = 1;
    }
    for (const auto& b : blocked)
      for (int64_t c = std::max<int64_t>(b.first - x0, 0); c <= std::min<int64_t>(b.second - x0, w - 1); ++c) line[c] = 0;
  }
  return largest_rect(inside, w, h, static_cast<int>(x0), static_cast<int>(y0));
}

mg::Rect2i inner_rect_of(const mg::Polygon2i& p) {
  std::vector<const mg::Ring2i*> rings{&p.outer};
  for (const auto& h : p.inners) rings.push_back(&h);
  return inner_rect(rings);
}

}  // namespace

bool clip_line_to_segment(const mg::Line2f& line, const mg::MultiPoint2f& pts, mg::Segment2f& segment) {
  return clip_line(line, pts, segment);
}

bool clip_line_to_segment(const mg::Line2f& line, const std::vector<mg::Point2f>& pts, mg::Segment2f& segment) {
  return clip_line(line, pts, segment);
}

bool inter_between_arcs(const mg::IGeometry& arc1, const mg::IGeometry& arc2, mg::MultiPoint2f& intersect_pts) {
  ArcShape a = arc_of(arc1), b = arc_of(arc2);
  // On one circle the shared stretches are measured along a: let a be an arc where there is one,
  // so that a whole circle's arbitrary start does not cut a shared stretch in two.
  if (a.span >= kTwoPi && b.span < kTwoPi) std::swap(a, b);
  mg::MultiPoint2f out;
  const double scale = 1.0 + std::max({std::abs(a.cx), std::abs(a.cy), std::abs(b.cx), std::abs(b.cy), a.r, b.r});
  const double eps = 1e-6 * scale;
  const double dx = b.cx - a.cx, dy = b.cy - a.cy, d = std::hypot(dx, dy);
  bool overlap = false;
  if (d <= eps && std::abs(a.r - b.r) <= eps) {
    // One circle: the shared stretches, in a's angle from a.start.
    if (a.span >= kTwoPi && b.span >= kTwoPi) {
      overlap = a.r > 0;
    } else if (b.span >= kTwoPi) {  // the whole of arc a is shared
      overlap = a.span > 1e-9;
      out.push_back(point_at(a, a.start));
      if (overlap) out.push_back(point_at(a, a.start + a.span));
    } else {
      const double off = wrap(b.start - a.start);
      const double bs[2] = {off, off - kTwoPi};
      for (double s : bs) {
        const double lo = std::max(0.0, s), hi = std::min(a.span, s + b.span);
        if (hi - lo > 1e-9) {
          overlap = true;
          out.push_back(point_at(a, a.start + lo));
          out.push_back(point_at(a, a.start + hi));
        }
      }
      if (!overlap) {  // stretches touching at an end meet in that point
        for (double s : bs)
          for (double t : {s, s + b.span})
            if (t >= -1e-9 && t <= a.span + 1e-9) {
              const mg::Point2f p = point_at(a, a.start + t);
              if (std::none_of(out.begin(), out.end(), [&](const mg::Point2f& q) { return std::hypot(q.x - p.x, q.y - p.y) <= eps; }))
                out.push_back(p);
            }
      }
    }
  } else if (d > eps && d <= a.r + b.r + eps && d >= std::abs(a.r - b.r) - eps) {
    const double along = (d * d + a.r * a.r - b.r * b.r) / (2 * d);
    const double h = std::sqrt(std::max(0.0, a.r * a.r - along * along));
    const double ex = dx / d, ey = dy / d;
    const int count = h <= eps ? 1 : 2;
    for (int k = 0; k < count; ++k) {
      const double sgn = k == 0 ? 1.0 : -1.0;
      const double px = a.cx + along * ex - sgn * h * ey, py = a.cy + along * ey + sgn * h * ex;
      const double tol = 1e-6;
      if (on_arc(a, std::atan2(py - a.cy, px - a.cx), tol) && on_arc(b, std::atan2(py - b.cy, px - b.cx), tol))
        out.emplace_back(static_cast<float>(px), static_cast<float>(py));
    }
  }
  intersect_pts = std::move(out);
  return overlap;
}

void max_area_inner_rect(const mg::Ring2i& ring, mg::Rect2i& max_rect) { max_rect = inner_rect({&ring}); }

void max_area_inner_rect(const mg::Polygon2i& polygon, mg::Rect2i& max_rect) { max_rect = inner_rect_of(polygon); }

void max_area_inner_rect(const mg::MultiPolygon2i& polygons, std::vector<mg::Rect2i>& max_rects) {
  std::vector<mg::Rect2i> out;
  out.reserve(polygons.size());
  for (const auto& p : polygons) out.push_back(inner_rect_of(p));
  max_rects = std::move(out);
}

}  // namespace ovix
