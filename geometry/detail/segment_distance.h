#pragma once
// `distance` between two geometries made of segments (line strings, rings, polygons,
// multi-polygons, rotated rectangles as rings), with the answer of Boost.Geometry but without its
// cost. Boost answers 0 when the two intersect and otherwise takes the nearest pair of segments;
// the distance of two disjoint segments is the smallest of the four end-to-other-segment distances
// (projected point). So the answer is the nearest (vertex of one side, segment of the other) pair,
// measured by Boost's own point-segment strategy, which the search below finds with its segments
// sorted by x and pruned by the best distance so far. Include only in .cpp files.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include <boost/geometry/algorithms/distance.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/geometry/strategies/cartesian/distance_projected_point.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras.hpp>

#include "meridex/geometry/boost_adapt.h"

namespace meridex {
namespace geometry {
namespace detail {
namespace segment_distance {

// One segment, in the direction Boost's segment iterator gives it (the rounding of the projection
// depends on it), with its extent.
template <typename Point>
struct Edge {
  const Point* first;
  const Point* second;
  double xmin, xmax, ymin, ymax;
};

template <typename Point>
struct Chain {
  std::vector<Edge<Point>> edges;
  std::vector<const Point*> vertices;
  double xmin = std::numeric_limits<double>::infinity();
  double xmax = -std::numeric_limits<double>::infinity();
  double ymin = std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();
  double widest = 0.0;     // the largest x-extent of one segment
  double magnitude = 0.0;  // the largest absolute coordinate
  bool finite = true;

  void add_edge(const Point& a, const Point& b) {
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    Edge<Point> e{&a, &b, std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
    widest = std::max(widest, e.xmax - e.xmin);
    edges.push_back(e);
  }
  void add_vertex(const Point& p) {
    const double x = p.x, y = p.y;
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
    magnitude = std::max(magnitude, std::max(std::fabs(x), std::fabs(y)));
    finite = finite && std::isfinite(x) && std::isfinite(y);
    vertices.push_back(&p);
  }
  // An open ring: the closing segment runs from the last point back to the first.
  template <typename Range>
  void add_ring(const Range& ring) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      add_vertex(ring[i]);
      add_edge(ring[i], ring[i + 1 == n ? 0 : i + 1]);
    }
  }
  template <typename Range>
  void add_line(const Range& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      add_vertex(line[i]);
      if (i + 1 < line.size()) add_edge(line[i], line[i + 1]);
    }
  }
};

// Which geometries the search takes. Anything smaller than a proper ring or line (including the
// empty inputs, for which Boost throws) stays with Boost.
template <typename Ring>
bool usable_ring(const Ring& ring) {
  return ring.size() >= 3;
}
template <typename Polygon>
bool usable_polygon(const Polygon& polygon) {
  if (!usable_ring(polygon.outer)) return false;
  for (const auto& inner : polygon.inners)
    if (!usable_ring(inner)) return false;
  return true;
}

inline bool usable(const LineString2f& g) { return g.size() >= 2; }
inline bool usable(const LineString2i& g) { return g.size() >= 2; }
inline bool usable(const Ring2f& g) { return usable_ring(g); }
inline bool usable(const Ring2i& g) { return usable_ring(g); }
inline bool usable(const Polygon2f& g) { return usable_polygon(g); }
inline bool usable(const Polygon2i& g) { return usable_polygon(g); }
template <typename Polygons>
bool usable_polygons(const Polygons& polygons) {
  if (polygons.empty()) return false;
  for (const auto& polygon : polygons)
    if (!usable_polygon(polygon)) return false;
  return true;
}
inline bool usable(const MultiPolygon2f& g) { return usable_polygons(g); }
inline bool usable(const MultiPolygon2i& g) { return usable_polygons(g); }

template <typename Point>
void collect(const LineString2f& g, Chain<Point>& chain) {
  chain.add_line(g);
}
template <typename Point>
void collect(const LineString2i& g, Chain<Point>& chain) {
  chain.add_line(g);
}
template <typename Point>
void collect(const Ring2f& g, Chain<Point>& chain) {
  chain.add_ring(g);
}
template <typename Point>
void collect(const Ring2i& g, Chain<Point>& chain) {
  chain.add_ring(g);
}
template <typename Point, typename Polygon>
void collect_polygon(const Polygon& g, Chain<Point>& chain) {
  chain.add_ring(g.outer);
  for (const auto& inner : g.inners) chain.add_ring(inner);
}
template <typename Point>
void collect(const Polygon2f& g, Chain<Point>& chain) {
  collect_polygon(g, chain);
}
template <typename Point>
void collect(const Polygon2i& g, Chain<Point>& chain) {
  collect_polygon(g, chain);
}
template <typename Point, typename Polygons>
void collect_polygons(const Polygons& g, Chain<Point>& chain) {
  for (const auto& polygon : g) collect_polygon(polygon, chain);
}
template <typename Point>
void collect(const MultiPolygon2f& g, Chain<Point>& chain) {
  collect_polygons(g, chain);
}
template <typename Point>
void collect(const MultiPolygon2i& g, Chain<Point>& chain) {
  collect_polygons(g, chain);
}

// The nearest (vertex, segment) pair so far, by Boost's comparable (squared) distance.
template <typename Point>
struct Nearest {
  double comparable = std::numeric_limits<double>::infinity();
  const Point* vertex = nullptr;
  const Edge<Point>* edge = nullptr;
};

using Projected = boost::geometry::strategy::distance::projected_point<>;
using ComparableProjected = boost::geometry::strategy::distance::services::comparable_type<Projected>::type;

// A distance bound for pruning that is never below the true one: the projection is rounded
// relative to the size of the coordinates, not of the distance.
inline double reach(double comparable, double slack) { return std::sqrt(comparable) + slack; }

template <typename Point>
void try_edge(const Point& p, double px, double py, const Edge<Point>& e, double slack, Nearest<Point>& best) {
  const double dx = std::max(0.0, std::max(e.xmin - px, px - e.xmax));
  const double dy = std::max(0.0, std::max(e.ymin - py, py - e.ymax));
  const double r = reach(best.comparable, slack);
  if (dx > r || dy > r || dx * dx + dy * dy > r * r) return;
  const double d = ComparableProjected().apply(p, *e.first, *e.second);
  if (d < best.comparable) {
    best.comparable = d;
    best.vertex = &p;
    best.edge = &e;
  }
}

// Every vertex of `from` against every segment of `to`.
template <typename Point>
void brute_force(const Chain<Point>& from, const Chain<Point>& to, double slack, Nearest<Point>& best) {
  for (const Point* p : from.vertices) {
    const double px = p->x, py = p->y;
    for (const Edge<Point>& e : to.edges) try_edge(*p, px, py, e, slack, best);
  }
}

inline double box_gap(double lo, double hi, double v) { return std::max(0.0, std::max(lo - v, v - hi)); }

// The vertices of `from` against the segments of `to`, which are sorted by xmin: only segments
// whose x-range comes within the best distance of the vertex are measured, and vertices farther
// from the extent of `to` than the best distance are skipped.
template <typename Point>
void sweep(const Chain<Point>& from, const Chain<Point>& to, double slack, Nearest<Point>& best) {
  const auto& edges = to.edges;
  auto measure = [&](const Point* p) {
    const double px = p->x, py = p->y;
    double r = reach(best.comparable, slack);
    const double gx = box_gap(to.xmin, to.xmax, px), gy = box_gap(to.ymin, to.ymax, py);
    if (gx > r || gy > r || gx * gx + gy * gy > r * r) return;
    const double lo = px - r - to.widest;
    auto it = std::lower_bound(edges.begin(), edges.end(), lo,
                               [](const Edge<Point>& e, double v) { return e.xmin < v; });
    for (; it != edges.end(); ++it) {
      if (it->xmin > px + r) break;
      try_edge(*p, px, py, *it, slack, best);
      r = reach(best.comparable, slack);
    }
  };
  // Start from the vertex nearest to the other side's extent, so that the bound is tight early.
  const Point* seed = nullptr;
  double seed_gap = std::numeric_limits<double>::infinity();
  for (const Point* p : from.vertices) {
    const double gx = box_gap(to.xmin, to.xmax, p->x), gy = box_gap(to.ymin, to.ymax, p->y);
    const double g = gx * gx + gy * gy;
    if (g < seed_gap) {
      seed_gap = g;
      seed = p;
    }
  }
  if (seed != nullptr) measure(seed);
  for (const Point* p : from.vertices) {
    if (best.comparable == 0.0) return;
    if (p != seed) measure(p);
  }
}

// Below this many (vertex, segment) pairs the sort does not pay for itself.
constexpr std::size_t kBruteForcePairs = 1024;

template <typename Point>
double nearest_disjoint(Chain<Point>& a, Chain<Point>& b) {
  const double slack = 1e-9 * std::max(1.0, std::max(a.magnitude, b.magnitude));
  Nearest<Point> best;
  if (a.vertices.size() * b.edges.size() + b.vertices.size() * a.edges.size() <= kBruteForcePairs) {
    brute_force(a, b, slack, best);
    brute_force(b, a, slack, best);
  } else {
    auto by_xmin = [](const Edge<Point>& e1, const Edge<Point>& e2) { return e1.xmin < e2.xmin; };
    std::sort(a.edges.begin(), a.edges.end(), by_xmin);
    std::sort(b.edges.begin(), b.edges.end(), by_xmin);
    sweep(a, b, slack, best);
    sweep(b, a, slack, best);
  }
  return Projected().apply(*best.vertex, *best.edge->first, *best.edge->second);
}

// Boost's answer for two usable geometries (see `usable`) with finite coordinates; `false` leaves
// the rest to Boost.
template <typename Point, typename A, typename B>
bool distance(const A& a, const B& b, double& result) {
  Chain<Point> ca, cb;
  collect(a, ca);
  collect(b, cb);
  if (!ca.finite || !cb.finite) return false;
  // Apart extents cannot meet; otherwise Boost decides, as its own distance does.
  const bool apart = ca.xmax < cb.xmin || cb.xmax < ca.xmin || ca.ymax < cb.ymin || cb.ymax < ca.ymin;
  if (!apart && boost::geometry::intersects(a, b)) {
    result = 0.0;
    return true;
  }
  result = nearest_disjoint(ca, cb);
  return true;
}

}  // namespace segment_distance
}  // namespace detail
}  // namespace geometry
}  // namespace meridex
