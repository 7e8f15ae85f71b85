// Line-like shapes: infinite lines, segments, rays, line strings, multi-line-strings and contour
// lists.

#include <cmath>

#include "detail/render.h"
#include "ovix/draw/shapes.h"

namespace ovix {

using namespace draw_detail;

namespace {

// The part of p + t d, t in [t0, t1], that can reach the image with the stroke's width.
bool clipped_ray(PixelSet& set, Pt p, Pt d, double t0, double t1, int thickness, int line_type) {
  // These checks come before any stroke, as render needs: at full opacity pixels may be written at
  // once and could not be taken back.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(d.x) || !std::isfinite(d.y)) return false;
  // A zero direction gives no line to clip, so the start point alone is stroked.
  if (d.x == 0.0 && d.y == 0.0) {
    stroke(set, {p}, false, thickness, line_type);
    return true;
  }
  // The margin exceeds half the stroke's width, so the cut ends fall outside the image and cannot
  // show as false line ends. Converting before abs also avoids overflow for the smallest int.
  const double margin = std::abs(static_cast<double>(thickness)) + 4.0;
  const double x0 = -margin, y0 = -margin, x1 = set.width() - 1 + margin, y1 = set.height() - 1 + margin;
  // Each side of the enlarged image is one inequality side[0] * t <= side[1]. The left side, p.x +
  // t * d.x >= x0, becomes -d.x * t <= p.x - x0.
  const double q[4][2] = {{-d.x, p.x - x0}, {d.x, x1 - p.x}, {-d.y, p.y - y0}, {d.y, y1 - p.y}};
  for (const auto& side : q) {
    if (side[0] == 0.0) {
      // Parallel to this side and beyond it, the line misses the image. That still counts as
      // success, just with nothing to draw.
      if (side[1] < 0.0) return true;
    } else if (side[0] < 0.0) {
      // Dividing by a negative number turns the inequality round, so this side raises the lower
      // bound; a positive one lowers the upper bound.
      t0 = std::fmax(t0, side[1] / side[0]);
    } else {
      t1 = std::fmin(t1, side[1] / side[0]);
    }
  }
  if (t0 > t1) return true;
  // Infinite bounds have become finite by now, since a non-zero component of d limits t on both
  // sides. Otherwise an infinite t times a zero component would put NaN into the stroke.
  stroke(set, {{p.x + t0 * d.x, p.y + t0 * d.y}, {p.x + t1 * d.x, p.y + t1 * d.y}}, false, thickness, line_type);
  return true;
}

template <class Seg>
bool segment(Mat& img, const Seg& s, const Scalar& color, int thickness, LineType line_type, float opacity) {
  return render(img, color, opacity, [&](PixelSet& set) {
    const Ring r{pt(s.first), pt(s.second)};
    if (!finite(r)) return false;
    stroke(set, r, false, thickness, line_type);
    return true;
  });
}

// A ray starts at t = 0 and has no upper bound; clipped_ray cuts it at the enlarged image. The
// direction need not be of unit length, because t is measured in multiples of it.
template <class Ray>
bool ray(Mat& img, const Ray& r, const Scalar& color, int thickness, LineType line_type, float opacity) {
  const double inf = INFINITY;
  return render(img, color, opacity, [&](PixelSet& set) {
    return clipped_ray(set, pt(r.start), pt(r.direction), 0.0, inf, thickness, line_type);
  });
}

template <class T>
const T& deref(const T& v) {
  return v;
}
// Chosen over the reference overload for pointers as the more specialised one. It lets polylines
// take a list of pointers, so a single line string can be passed without copying it; the pointer
// must not be null.
template <class T>
const T& deref(const T* v) {
  return *v;
}

template <class Lines>
bool polylines(Mat& img, const Lines& lines, bool closed, const Scalar& color, int thickness, LineType line_type,
               float opacity) {
  std::vector<Ring> rings;
  rings.reserve(lines.size());
  for (const auto& l : lines) {
    rings.push_back(ring_of(deref(l)));
    // All lines are converted and checked before render starts, so one non-finite point in the
    // last line keeps the earlier ones from being drawn too.
    if (!finite(rings.back())) return false;
  }
  return render(img, color, opacity, [&](PixelSet& set) {
    for (const Ring& r : rings) stroke(set, r, closed, thickness, line_type);
    return true;
  });
}

}  // namespace

bool draw(Mat& img, const mg::Line2f& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  const double a = shape.a, b = shape.b, c = shape.c;
  // The line is a x + b y + c = 0. A zero normal (a, b) describes no line and would divide by zero
  // below, and a finite n2 implies that a and b are finite.
  const double n2 = a * a + b * b;
  if (!(n2 > 0.0) || !std::isfinite(n2) || !std::isfinite(c)) return false;
  const double inf = INFINITY;
  return render(img, color, opacity, [&](PixelSet& set) {
    // The start is the line's point nearest the origin and the direction is the normal turned by
    // 90 degrees. For a = 0, b = 2, c = -10, n2 is 4, the point is (0, 5) and the direction (-2,
    // 0), which is the row y = 5. In an image 100 wide at thickness 1, t is cut to -52..2.5, so
    // the stroke runs from x = 104 to x = -5.
    return clipped_ray(set, {-a * c / n2, -b * c / n2}, {-b, a}, -inf, inf, thickness, line_type);
  });
}

bool draw(Mat& img, const mg::Segment2i& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return segment(img, shape, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Segment2f& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return segment(img, shape, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Ray2i& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  return ray(img, shape, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Ray2f& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  return ray(img, shape, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::LineString2i& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  // Wrapping the address lets one line string share the path of the lists; the vector lives until
  // the call returns.
  return polylines(img, std::vector<const mg::LineString2i*>{&shape}, false, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::LineString2f& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return polylines(img, std::vector<const mg::LineString2f*>{&shape}, false, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::MultiLineString2i& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return polylines(img, shape, false, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::MultiLineString2f& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return polylines(img, shape, false, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const std::vector<std::vector<mg::Point2i>>& shape, const Scalar& color, int thickness,
          LineType line_type, float opacity) {
  // Contours are stroked as closed, joining the last point to the first, unlike the line strings
  // above.
  return polylines(img, shape, true, color, thickness, line_type, opacity);
}

}  // namespace ovix
