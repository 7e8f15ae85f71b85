// Circles of point sets and geometries: the smallest enclosing circle and the largest inscribed
// circle (engine/features/circles.h) of what each geometry covers.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/detail/errors.h"
#include "engine/features/circles.h"
#include "imgproc/contours/detail/points.h"
#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/imgproc/contours.h"

namespace ovix {
namespace detail {
namespace {

namespace mg = meridex::geometry;

// Converts point arrays, point vectors and geometries to double points or rings and hands them to
// the solvers enclose and inscribe, which find the circle. For the enclosing circle a geometry is
// reduced to points with the same enclosing circle, while circles and ellipses are answered from
// their own fields. For the inscribed circle a geometry becomes a set of rings, and polygons are
// solved one at a time so that the largest circle can be kept. No state survives a call, and the
// bool result tells whether a circle was found.
template <class P>
std::vector<Point2d> points_of(const std::vector<P>& v) {
  std::vector<Point2d> out(v.size());
  for (size_t k = 0; k < v.size(); ++k) out[k] = Point2d(v[k].x, v[k].y);
  return out;
}

// The angle is in radians, from the x axis towards increasing y: centre (1, 2), r = 3 and angle 0
// give (4, 2).
Point2d on_circle(const mg::Point2f& c, double r, double angle) {
  return Point2d(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
}

// The points whose enclosing circle is the geometry's; false for no extent.
bool outline_points(const mg::IGeometry& g, std::vector<Point2d>& p) {
  using T = mg::IGeometry;
  // p must arrive empty, since some cases replace its content and others append to it, and the
  // collection cases judge emptiness by its final size.
  switch (g.type()) {
    case T::kPoint2f: {
      const auto& q = static_cast<const mg::Point2f&>(g);
      p.push_back(Point2d(q.x, q.y));
      return true;
    }
    case T::kPoint2i: {
      const auto& q = static_cast<const mg::Point2i&>(g);
      p.push_back(Point2d(q.x, q.y));
      return true;
    }
    case T::kSegment2f: {
      const auto& s = static_cast<const mg::Segment2f&>(g);
      p = {Point2d(s.first.x, s.first.y), Point2d(s.second.x, s.second.y)};
      return true;
    }
    case T::kSegment2i: {
      const auto& s = static_cast<const mg::Segment2i&>(g);
      p = {Point2d(s.first.x, s.first.y), Point2d(s.second.x, s.second.y)};
      return true;
    }
    case T::kRing2f:
    case T::kLineString2f:
    case T::kMultiPoint2f:
      // The ring, line string and multipoint types share a vector base that is unrelated to
      // IGeometry, so only a dynamic_cast can cross from one to the other; one cast then serves
      // the three types.
      p = points_of(dynamic_cast<const std::vector<mg::Point2f>&>(g));
      return !p.empty();
    case T::kRing2i:
    case T::kLineString2i:
    case T::kMultiPoint2i:
      p = points_of(dynamic_cast<const std::vector<mg::Point2i>&>(g));
      return !p.empty();
    // The corners are enough for a rectangle: a disc is convex, so one that holds the corners
    // holds the whole rectangle.
    case T::kRect2f:
      p = points_of(static_cast<const mg::Rect2f&>(g).to_ring());
      return true;
    case T::kRect2i:
      p = points_of(static_cast<const mg::Rect2i&>(g).to_ring());
      return true;
    case T::kRotateRect2f:
      p = points_of(static_cast<const mg::RotateRect2f&>(g).to_ring());
      return true;
    case T::kRotateRect2i:
      p = points_of(static_cast<const mg::RotateRect2i&>(g).to_ring());
      return true;
    // Holes are ignored because they lie within the outer ring and cannot widen the enclosing
    // circle.
    case T::kPolygon2f:
      p = points_of(static_cast<const mg::Polygon2f&>(g).outer);
      return !p.empty();
    case T::kPolygon2i:
      p = points_of(static_cast<const mg::Polygon2i&>(g).outer);
      return !p.empty();
    // The outer rings go into one set, so the result is a single circle around the parts together,
    // not one circle per part. Empty parts add nothing.
    case T::kMultiPolygon2f:
      for (const auto& poly : static_cast<const mg::MultiPolygon2f&>(g)) {
        const auto q = points_of(poly.outer);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kMultiPolygon2i:
      for (const auto& poly : static_cast<const mg::MultiPolygon2i&>(g)) {
        const auto q = points_of(poly.outer);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kMultiSegment2f:
      for (const auto& s : static_cast<const mg::MultiSegment2f&>(g)) {
        p.push_back(Point2d(s.first.x, s.first.y));
        p.push_back(Point2d(s.second.x, s.second.y));
      }
      return !p.empty();
    case T::kMultiLineString2f:
      for (const auto& line : static_cast<const mg::MultiLineString2f&>(g)) {
        const auto q = points_of(line);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kMultiLineString2i:
      for (const auto& line : static_cast<const mg::MultiLineString2i&>(g)) {
        const auto q = points_of(line);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kArc2f: {
      const auto& a = static_cast<const mg::Arc2f&>(g);
      const double r = a.radius;
      // From a half turn upwards the smallest enclosing circle is the arc's own circle. Two
      // opposite points fix its centre and radius, and the third keeps the set on that same
      // circle, so the actual start angle does not matter.
      if (a.angle().radian >= static_cast<float>(M_PI)) {  // the arc holds a diameter
        p = {on_circle(a.center, r, 0), on_circle(a.center, r, M_PI), on_circle(a.center, r, M_PI / 2)};
      } else {
        // Below a half turn the chord between the ends is a diameter of the enclosing circle. With
        // centre (0, 0), radius 2 and angles 0 to pi/2 the ends are (2, 0) and (0, 2), which gives
        // centre (1, 1) and radius 1.41; the middle of the arc is just 0.59 from that centre.
        p = {on_circle(a.center, r, a.start_angle.radian), on_circle(a.center, r, a.end_angle.radian)};
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace
}  // namespace detail

namespace mg = meridex::geometry;

bool min_enclosing_circle(InputArray points, Point2f& center, float& radius) {
  const detail::PointSet set = detail::read_point_set(points, "ovix::min_enclosing_circle");
  return detail::enclose(set.pts, center.x, center.y, radius);
}

bool min_enclosing_circle(const std::vector<mg::Point2f>& points, mg::Point2f& center, float& radius) {
  return detail::enclose(detail::points_of(points), center.x, center.y, radius);
}

bool min_enclosing_circle(const mg::IGeometry& geometry, mg::Circle2f& circle) {
  using T = mg::IGeometry;
  // Circles are answered here because outline_points has no case for them and would return false.
  // A radius of zero still counts as found, unlike in max_inscribed_circle.
  if (geometry.type() == T::kCircle2f) {
    circle = static_cast<const mg::Circle2f&>(geometry);
    return true;
  }
  if (geometry.type() == T::kCircle2i) {
    const auto& c = static_cast<const mg::Circle2i&>(geometry);
    circle.center = mg::Point2f(static_cast<float>(c.center.x), static_cast<float>(c.center.y));
    circle.radius = c.radius;
    return true;
  }
  if (geometry.type() == T::kEllipse2f) {
    const auto& e = static_cast<const mg::Ellipse2f&>(geometry);
    circle.center = e.center;
    // The longer semi-axis is the radius whatever the rotation of the ellipse; the absolute value
    // makes the sign of an axis irrelevant.
    circle.radius = std::max(std::abs(e.axis.w), std::abs(e.axis.h));
    return true;
  }
  std::vector<Point2d> p;
  if (!detail::outline_points(geometry, p)) return false;
  return detail::enclose(p, circle.center.x, circle.center.y, circle.radius);
}

bool max_inscribed_circle(InputArray points, Point2f& center, float& radius) {
  const detail::PointSet set = detail::read_point_set(points, "ovix::max_inscribed_circle");
  // The points are taken as one ring, so their order matters here, whereas for the enclosing
  // circle it does not.
  return detail::inscribe({set.pts}, center.x, center.y, radius);
}

bool max_inscribed_circle(const std::vector<mg::Point2f>& points, mg::Point2f& center, float& radius) {
  return detail::inscribe({detail::points_of(points)}, center.x, center.y, radius);
}

bool max_inscribed_circle(const mg::IGeometry& geometry, mg::Circle2f& circle) {
  using T = mg::IGeometry;
  detail::PointRings rings;
  switch (geometry.type()) {
    case T::kCircle2f:
      circle = static_cast<const mg::Circle2f&>(geometry);
      // The circle is written before the test, so the caller's value is replaced even when a
      // radius of zero or less gives false.
      return circle.radius > 0;
    case T::kEllipse2f: {
      const auto& e = static_cast<const mg::Ellipse2f&>(geometry);
      circle.center = e.center;
      // The shorter semi-axis limits a circle about the centre; a degenerate ellipse with a zero
      // axis has no inscribed circle and gives false.
      circle.radius = std::min(std::abs(e.axis.w), std::abs(e.axis.h));
      return circle.radius > 0;
    }
    case T::kRing2f:
      // The cast goes through the concrete ring type first, because a static_cast cannot lead from
      // IGeometry straight to the vector base.
      rings.push_back(detail::points_of(static_cast<const std::vector<mg::Point2f>&>(static_cast<const mg::Ring2f&>(geometry))));
      break;
    case T::kRing2i:
      rings.push_back(detail::points_of(static_cast<const std::vector<mg::Point2i>&>(static_cast<const mg::Ring2i&>(geometry))));
      break;
    case T::kRect2f:
      rings.push_back(detail::points_of(static_cast<const mg::Rect2f&>(geometry).to_ring()));
      break;
    case T::kRect2i:
      rings.push_back(detail::points_of(static_cast<const mg::Rect2i&>(geometry).to_ring()));
      break;
    case T::kRotateRect2f:
      rings.push_back(detail::points_of(static_cast<const mg::RotateRect2f&>(geometry).to_ring()));
      break;
    case T::kRotateRect2i:
      rings.push_back(detail::points_of(static_cast<const mg::RotateRect2i&>(geometry).to_ring()));
      break;
    case T::kPolygon2f:
    case T::kPolygon2i:
    case T::kMultiPolygon2f:
    case T::kMultiPolygon2i: {
      // Each polygon on its own (its holes included); the largest circle wins.
      std::vector<detail::PointRings> polys;
      // The four types share one case, and exactly one of these tests matches. An empty
      // multipolygon leaves polys empty, and the result is then false.
      if (geometry.type() == T::kPolygon2f)
        polys.push_back(detail::polygon_rings(static_cast<const mg::Polygon2f&>(geometry)));
      if (geometry.type() == T::kPolygon2i)
        polys.push_back(detail::polygon_rings(static_cast<const mg::Polygon2i&>(geometry)));
      if (geometry.type() == T::kMultiPolygon2f)
        for (const auto& poly : static_cast<const mg::MultiPolygon2f&>(geometry))
          polys.push_back(detail::polygon_rings(poly));
      if (geometry.type() == T::kMultiPolygon2i)
        for (const auto& poly : static_cast<const mg::MultiPolygon2i&>(geometry))
          polys.push_back(detail::polygon_rings(poly));
      bool found = false;
      for (const auto& r : polys) {
        float x, y, rad;
        // found is tested before circle.radius is read, so a radius left in circle by the caller
        // never competes. Radii 2, 3 and 3 keep the second polygon's circle, as a tie does not
        // replace it. If no polygon succeeds, circle stays as it was.
        if (detail::inscribe(r, x, y, rad) && (!found || rad > circle.radius)) {
          circle.center = mg::Point2f(x, y);
          circle.radius = rad;
          found = true;
        }
      }
      return found;
    }
    // Types without an area, such as points, segments and line strings, end here with circle
    // untouched.
    default:
      return false;
  }
  float x, y, rad;
  // Reached by the ring and rectangle cases, with exactly one ring in rings. The solver writes to
  // locals so that circle changes only on success.
  if (!detail::inscribe(rings, x, y, rad)) return false;
  circle.center = mg::Point2f(x, y);
  circle.radius = rad;
  return true;
}

}  // namespace ovix
