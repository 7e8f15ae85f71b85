// Pixel-connected contours, sampled outlines of shapes and densified rings.

#include <cmath>
#include <functional>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/detail/errors.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "ovix/imgproc/contours.h"
#include "ovix/region/run_set.h"
#include "ovix/shape/geometry_ops.h"

namespace ovix {
namespace {

namespace mg = meridex::geometry;

// Turns shapes and rings into point or pixel chains of bounded spacing. The work falls into four
// paths: joining ring vertices by digital lines, sampling a shape's outline as float points,
// tracing the pixels a shape covers as an integer region, and inserting points along the edges of
// a ring. The public overloads at the end check their arguments and hand over to one shared helper
// per path. Point counts and pixel areas are bounded before the large buffers are filled, so an
// oversized request throws instead of exhausting memory.
constexpr size_t kMaxOutlinePoints = size_t{1} << 24;
// Edge lengths computed from float corners carry rounding: a length a hair above a whole number
// of steps does not take one more.
constexpr double kSlack = 1.0 - 1e-6;

// Rounds halves upward: 2.5 becomes 3 and -0.5 becomes 0. The range test is written in negated
// form so that NaN fails it too, and it runs before the cast, which is undefined for values
// outside int.
int to_pixel(float v) {
  const double r = std::floor(static_cast<double>(v) + 0.5);
  if (!(r >= -2147483648.0 && r <= 2147483647.0))
    detail::throw_arguments_error("contour coordinates must be finite and fit an int", "ovix::convert_to_connected");
  return static_cast<int>(r);
}
// Lets connect_ring treat integer and float rings alike; integers need neither rounding nor a
// check.
int to_pixel(int v) { return v; }

// C++ division truncates toward zero, so -3 / 2 gives -1; here it gives -2. Edges running left or
// up have negative numerators and would otherwise round differently from edges running right or
// down.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The pixels of a ring's vertices joined by digital lines; closed: back to the first pixel.
template <class R>
mg::Ring2i connect_ring(const R& in, bool closed, int connectivity) {
  mg::Ring2i out;
  if (in.empty()) return out;
  std::vector<mg::Point2i> v;
  for (const auto& p : in) v.emplace_back(to_pixel(p.x), to_pixel(p.y));
  // Repeating the first vertex makes the closing edge an ordinary one for the loop below.
  if (closed && v.size() > 1) v.push_back(v.front());
  auto put = [&](int x, int y) {
    // Drops a pixel equal to the last one written, so shared vertices and the extra 4-connected
    // step leave no repeats in a row.
    if (out.empty() || out.back().x != x || out.back().y != y) out.emplace_back(x, y);
  };
  // Writing the first pixel here keeps out.back() valid in the loop, and a ring of one vertex
  // yields that one pixel.
  put(v[0].x, v[0].y);
  for (size_t i = 1; i < v.size(); ++i) {
    const int64_t x0 = v[i - 1].x, y0 = v[i - 1].y, dx = v[i].x - x0, dy = v[i].y - y0;
    // One step per pixel along the longer axis. Coinciding vertices give 0 steps, which skips the
    // loop and with it the division by 2 * steps.
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    // A step adds at most two pixels, the 4-connected case, and 8-connected lines are held to the
    // same bound. The limit also keeps 2 * k * dx far inside 64 bits.
    if (out.size() + static_cast<size_t>(2 * steps) > kMaxOutlinePoints)
      detail::throw_arguments_error("the connected contour has too many pixels", "ovix::convert_to_connected");
    for (int64_t k = 1; k <= steps; ++k) {
      // Nearest pixel of the exact line, halves rounded up: one step per axis at most.
      const int x = static_cast<int>(x0 + floor_div(2 * k * dx + steps, 2 * steps));
      // For dx = 3, dy = 1 there are 3 steps, and y advances by floor(5/6) = 0, floor(7/6) = 1 and
      // floor(9/6) = 1, so the line rises at its second step.
      const int y = static_cast<int>(y0 + floor_div(2 * k * dy + steps, 2 * steps));
      const mg::Point2i last = out.back();
      // From (0,0) to (1,1) this inserts (1,0), so that successive pixels share an edge rather
      // than a corner.
      if (connectivity == 4 && last.x != x && last.y != y) put(x, last.y);  // x first at a diagonal
      put(x, y);
    }
  }
  // The closing edge ends on the first pixel again; without this the start would appear twice. The
  // square (0,0), (2,0), (2,2), (0,2) gives 8 pixels, not 9.
  if (closed && out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y) out.pop_back();
  return out;
}

// Called by the public entry points before any ring is walked, so a bad value throws even for
// empty input.
void check_connectivity(int connectivity) {
  if (connectivity != 4 && connectivity != 8)
    detail::throw_arguments_error("connectivity must be 4 or 8", "ovix::convert_to_connected");
}

// Outer ring and holes are connected separately, so the pixel limit applies per ring, and an empty
// hole stays in place as an empty ring.
template <class Poly>
mg::Polygon2i connect_polygon(const Poly& in, bool closed, int connectivity) {
  mg::Polygon2i out;
  out.outer = connect_ring(in.outer, closed, connectivity);
  for (const auto& h : in.inners) out.inners.push_back(connect_ring(h, closed, connectivity));
  return out;
}

template <class MP>
void connect_multi(const MP& in, mg::MultiPolygon2i& res, bool closed, int connectivity) {
  check_connectivity(connectivity);
  // Built aside and moved in last: input and res may be the same object, and res keeps its old
  // value if a ring throws.
  mg::MultiPolygon2i out;
  for (const auto& p : in) out.push_back(connect_polygon(p, closed, connectivity));
  res = std::move(out);
}

void check_max_dist(float max_dist, const char* func) {
  // The negated comparison refuses NaN along with values that are too small.
  if (!(max_dist > 1e-5f) || !std::isfinite(max_dist))
    detail::throw_arguments_error("max_dist must be a finite value above 1e-5", func);
}

// Takes the count as a double so that huge, infinite or NaN values are refused before the
// conversion to size_t, which would be undefined for them. The limit itself is refused as well.
size_t checked_count(double n, const char* func) {
  if (!(n < static_cast<double>(kMaxOutlinePoints)))
    detail::throw_arguments_error("the result would hold too many points", func);
  return static_cast<size_t>(n);
}

// Closed polyline through the corners, each edge cut into pieces of at most max_dist.
void outline_of_corners(const std::vector<mg::Point2f>& corners, float max_dist, mg::MultiPolygon2f& geom) {
  const char* func = "ovix::convert_to_multipolygon";
  // The first pass only counts, so that too fine a max_dist throws before points are stored and
  // before geom is touched.
  double total = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const mg::Point2f a = corners[i], b = corners[(i + 1) % corners.size()];
    total += std::ceil(std::hypot(b.x - a.x, b.y - a.y) / max_dist * kSlack);
  }
  checked_count(total, func);
  mg::Polygon2f poly;
  for (size_t i = 0; i < corners.size(); ++i) {
    const mg::Point2f a = corners[i], b = corners[(i + 1) % corners.size()];
    const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    // Without kSlack a length of 10.000001 at max_dist 1 would be cut into 11 pieces; with it the
    // result is 10. The minimum of 1 keeps the corner of a zero-length edge.
    const size_t n = std::max<size_t>(1, static_cast<size_t>(std::ceil(len / max_dist * kSlack)));
    // Each edge writes its start but not its end, which the next edge writes. The last edge
    // returns to corner 0, so the ring does not repeat its first point.
    for (size_t k = 0; k < n; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(n);
      poly.outer.emplace_back(static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y)));
    }
  }
  geom.clear();
  geom.push_back(std::move(poly));
}

// Points of center + R(angle) (a cos t, b sin t), n steps of t with a * dt <= max_dist.
void outline_of_ellipse(const mg::Point2f& c, double a, double b, double angle, float max_dist,
                        mg::MultiPolygon2f& geom) {
  geom.clear();
  // Zero, negative, NaN or infinite axes leave an empty result rather than an error.
  if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return;
  // A chord is no longer than max(a, b) * dt, so this count bounds the spacing. With axes 10 and 5
  // and max_dist 1, 62.83 rounds up to 63 points. At least 4 are kept so that a coarse max_dist
  // still gives a ring with area.
  const size_t n = std::max<size_t>(
      4, checked_count(std::ceil(2 * M_PI * std::max(a, b) / max_dist), "ovix::convert_to_multipolygon"));
  const double ca = std::cos(angle), sa = std::sin(angle);
  mg::Polygon2f poly;
  poly.outer.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const double t = 2 * M_PI * static_cast<double>(k) / static_cast<double>(n);
    const double u = a * std::cos(t), v = b * std::sin(t);
    poly.outer.emplace_back(static_cast<float>(c.x + ca * u - sa * v), static_cast<float>(c.y + sa * u + ca * v));
  }
  geom.push_back(std::move(poly));
}

// The pixels of the shape by the pixel rule of ovix/region/run_set.h (those of the region made
// from it) as a pixel-edge region, the form find_contours traces; [x0, x1] x [y0, y1] bounds the
// shape and, checked first, its pixels.
void pixel_region(mg::MultiPolygon2i& poly, double x0, double y0, double x1, double y1, const mg::IGeometry& shape) {
  poly.clear();
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Pixels sit at integer coordinates, so the box shrinks inward: [0.5, 2.5] holds columns 1 and
  // 2, while [0.2, 0.8] holds none and returns empty.
  const double cx0 = std::ceil(x0), cy0 = std::ceil(y0);
  const double cx1 = std::floor(x1), cy1 = std::floor(y1);
  if (cx1 < cx0 || cy1 < cy0) return;
  const double limit = static_cast<double>(std::numeric_limits<int>::max()) - 1;
  if (cx0 < -limit || cy0 < -limit || cx1 > limit || cy1 > limit)
    detail::throw_arguments_error("the region's pixels lie beyond the int range", "ovix::convert_to_multipolygon");
  // Width and height are multiplied as doubles, since the product of two int-sized spans may
  // overflow an integer.
  const double w = cx1 - cx0 + 1, h = cy1 - cy0 + 1;
  if (w * h > static_cast<double>(size_t{1} << 26))
    detail::throw_arguments_error("the region would hold more than 2^26 pixels", "ovix::convert_to_multipolygon");
  poly = RunSet::from_geometry(shape).trace();
}

// The region of the ellipse centre + R(angle) (a cos t, b sin t).
void ellipse_region(mg::MultiPolygon2i& poly, const mg::IGeometry& shape, const mg::Point2f& centre, double a,
                    double b, double angle) {
  poly.clear();
  if (!(a > 0) || !(b > 0)) return;
  const double c = std::cos(angle), s = std::sin(angle);
  // Half extents of the rotated ellipse's bounding box: at angle 0 they are a and b, at a quarter
  // turn they swap.
  const double ex = std::sqrt(a * a * c * c + b * b * s * s), ey = std::sqrt(a * a * s * s + b * b * c * c);
  pixel_region(poly, centre.x - ex, centre.y - ey, centre.x + ex, centre.y + ey, shape);
}

template <class R, class Round>
R densify(const R& r, double step, Round round) {
  if (r.size() < 2) return r;
  // A ring may repeat its first point at the end or leave the closing edge implied. Both forms are
  // accepted, and the edge count avoids a zero-length closing edge in the first.
  const bool closed = r.front().x == r.back().x && r.front().y == r.back().y;
  const size_t edges = closed ? r.size() - 1 : r.size();
  double total = static_cast<double>(r.size());
  for (size_t i = 0; i < edges; ++i) {
    const auto a = r[i], b = r[(i + 1) % r.size()];
    // Spacing is measured along the longer axis, not as Euclidean length: an edge of (3,4) at step
    // 1 is cut into 4 pieces.
    total += std::ceil(std::max(std::abs(static_cast<double>(b.x) - a.x), std::abs(static_cast<double>(b.y) - a.y)) / step);
  }
  checked_count(total, "ovix::complement_ring");
  R out;
  auto put = [&](const typename R::value_type& p) {
    if (out.empty() || out.back().x != p.x || out.back().y != p.y) out.push_back(p);
  };
  for (size_t i = 0; i < edges; ++i) {
    const auto a = r[i], b = r[(i + 1) % r.size()];
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const size_t n = std::max<size_t>(1, static_cast<size_t>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / step)));
    // Original vertices go in unrounded; only the points between them pass through round.
    put(a);
    for (size_t k = 1; k < n; ++k) {
      const double t = static_cast<double>(k) / static_cast<double>(n);
      put(round(a.x + t * dx, a.y + t * dy));
    }
  }
  // The loop writes edge starts only, so a ring that came with its end point repeated gets it back
  // here.
  if (closed) put(r.back());
  return out;
}

}  // namespace

// is_boundray closes each ring with an edge back to its start; otherwise the vertices are joined
// as an open chain.
void convert_to_connected(const mg::MultiPolygon2i& input, mg::MultiPolygon2i& res, bool is_boundray, int connectivity) {
  connect_multi(input, res, is_boundray, connectivity);
}
void convert_to_connected(const mg::MultiPolygon2f& input, mg::MultiPolygon2i& res, bool is_boundray, int connectivity) {
  connect_multi(input, res, is_boundray, connectivity);
}
void convert_to_connected(const mg::Polygon2i& input, mg::Polygon2i& res, bool is_boundray, int connectivity) {
  check_connectivity(connectivity);
  res = connect_polygon(input, is_boundray, connectivity);
}
void convert_to_connected(const mg::Polygon2f& input, mg::Polygon2i& res, bool is_boundray, int connectivity) {
  check_connectivity(connectivity);
  res = connect_polygon(input, is_boundray, connectivity);
}
void convert_to_connected(const mg::Ring2f& input, mg::Ring2i& res, bool is_boundray, int connectivity) {
  check_connectivity(connectivity);
  res = connect_ring(input, is_boundray, connectivity);
}
void convert_to_connected(const mg::Ring2i& input, mg::Ring2i& res, bool is_boundray, int connectivity) {
  check_connectivity(connectivity);
  res = connect_ring(input, is_boundray, connectivity);
}

void convert_to_multipolygon(mg::MultiPolygon2i& poly, const mg::Rect2f& rect) {
  // The far corner is summed in double to avoid float rounding. A negative size puts it before the
  // near corner, which pixel_region returns as empty.
  const double x0 = rect.min_corner.x, y0 = rect.min_corner.y, x1 = x0 + rect.size.w, y1 = y0 + rect.size.h;
  pixel_region(poly, x0, y0, x1, y1, rect);
}

void convert_to_multipolygon(mg::MultiPolygon2i& poly, const mg::RotateRect2f& rrect) {
  poly.clear();
  const double hw = rrect.size.w / 2.0, hh = rrect.size.h / 2.0;
  if (!(hw > 0) || !(hh > 0)) return;
  const double c = std::cos(rrect.radian.radian), s = std::sin(rrect.radian.radian);
  // Half extents of the upright box around the turned rectangle: a 4 x 2 rectangle at a quarter
  // turn gives ex = 1 and ey = 2.
  const double ex = std::abs(c) * hw + std::abs(s) * hh, ey = std::abs(s) * hw + std::abs(c) * hh;
  const double cx = rrect.center.x, cy = rrect.center.y;
  pixel_region(poly, cx - ex, cy - ey, cx + ex, cy + ey, rrect);
}

void convert_to_multipolygon(mg::MultiPolygon2i& poly, const mg::Circle2f& circle) {
  ellipse_region(poly, circle, circle.center, circle.radius, circle.radius, 0.0);
}

// The axis values go in as half lengths, without halving.
void convert_to_multipolygon(mg::MultiPolygon2i& poly, const mg::Ellipse2f& ellipse) {
  ellipse_region(poly, ellipse, ellipse.center, ellipse.axis.w, ellipse.axis.h, ellipse.radian.radian);
}

void convert_to_multipolygon(mg::MultiPolygon2f& geom, const mg::Rect2f& rect, float max_dist) {
  check_max_dist(max_dist, "ovix::convert_to_multipolygon");
  // The negated tests also catch NaN sizes; such a rectangle clears the output and does not throw.
  if (!(rect.size.w > 0) || !(rect.size.h > 0)) {
    geom.clear();
    return;
  }
  const float x0 = rect.min_corner.x, y0 = rect.min_corner.y, x1 = x0 + rect.size.w, y1 = y0 + rect.size.h;
  // A 4 x 2 rectangle at max_dist 1 gives 4 + 2 + 4 + 2 = 12 points, starting at the min corner.
  outline_of_corners({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, max_dist, geom);
}

void convert_to_multipolygon(mg::MultiPolygon2f& geom, const mg::RotateRect2f& rrect, float max_dist) {
  check_max_dist(max_dist, "ovix::convert_to_multipolygon");
  if (!(rrect.size.w > 0) || !(rrect.size.h > 0)) {
    geom.clear();
    return;
  }
  const double c = std::cos(rrect.radian.radian), s = std::sin(rrect.radian.radian);
  const double hw = rrect.size.w / 2.0, hh = rrect.size.h / 2.0;
  std::vector<mg::Point2f> corners;
  // Corners in the same order as for the upright rectangle, each turned about the centre; at angle
  // 0 both overloads walk the outline alike.
  for (const auto& uv : {std::make_pair(-hw, -hh), std::make_pair(hw, -hh), std::make_pair(hw, hh), std::make_pair(-hw, hh)})
    corners.emplace_back(static_cast<float>(rrect.center.x + c * uv.first - s * uv.second),
                         static_cast<float>(rrect.center.y + s * uv.first + c * uv.second));
  outline_of_corners(corners, max_dist, geom);
}

void convert_to_multipolygon(mg::MultiPolygon2f& geom, const mg::Circle2f& circle, float max_dist) {
  check_max_dist(max_dist, "ovix::convert_to_multipolygon");
  outline_of_ellipse(circle.center, circle.radius, circle.radius, 0.0, max_dist, geom);
}

void convert_to_multipolygon(mg::MultiPolygon2f& geom, const mg::Ellipse2f& ellipse, float max_dist) {
  check_max_dist(max_dist, "ovix::convert_to_multipolygon");
  outline_of_ellipse(ellipse.center, ellipse.axis.w, ellipse.axis.h, ellipse.radian.radian, max_dist, geom);
}

mg::Ring2f complement_ring(const mg::Ring2f& r, float max_dist) {
  check_max_dist(max_dist, "ovix::complement_ring");
  return densify(r, max_dist, [](double x, double y) { return mg::Point2f(static_cast<float>(x), static_cast<float>(y)); });
}

// With max_dist 2.5 the step is 2, so an edge from 0 to 5 is cut into 3 and gives 0, 2, 3, 5. A
// step of 2.5 would cut it into 2 and round the middle to 3, a gap of 3. Below 1 the step stays 1,
// the closest that distinct integer points can be.
mg::Ring2i complement_ring(const mg::Ring2i& r, float max_dist) {
  check_max_dist(max_dist, "ovix::complement_ring");
  // Whole steps, so that the rounded points keep within max_dist of each other.
  const double step = std::max(1.0, std::floor(static_cast<double>(max_dist)));
  return densify(r, step, [](double x, double y) {
    return mg::Point2i(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)));
  });
}

}  // namespace ovix
