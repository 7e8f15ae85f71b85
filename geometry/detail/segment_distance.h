#pragma once
// `distance` between two geometries made of segments (line strings, rings, polygons,
// multi-polygons, rotated rectangles as rings), with the answer of Boost.Geometry but without its
// cost. Boost answers 0 when the two intersect and otherwise takes the nearest pair of segments;
// the distance of two disjoint segments is the smallest of the four end-to-other-segment distances
// (projected point). So the answer is the nearest (vertex of one side, segment of the other) pair,
// measured by Boost's own point-segment strategy. The search below finds it from a first bound,
// drops what lies beyond that bound and looks up the rest in a grid of segments, pruned by the
// best distance so far. Include only in .cpp files.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

// Boost's point_on_border leaves its output point unset for an empty geometry and reports so;
// GCC cannot follow that through the inlined side test (a false positive at -O3).
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry/algorithms/distance.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#pragma GCC diagnostic pop
#include <boost/geometry/strategies/cartesian/distance_projected_point.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras.hpp>

#include "meridex/geometry/boost_adapt.h"
#include "widen.h"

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
  // Reused from call to call on one thread: allocating and freeing these on every call costs
  // more than the search itself.
  static Chain& scratch(int which) {
    static thread_local Chain chains[2];
    Chain& chain = chains[which];
    chain.reset();
    return chain;
  }
  void reset() {
    // Keep a modest buffer, not the largest ever seen.
    constexpr std::size_t kKeep = std::size_t(1) << 16;
    if (edges.capacity() > kKeep) {
      std::vector<Edge<Point>>().swap(edges);
      std::vector<const Point*>().swap(vertices);
    }
    edges.clear();
    vertices.clear();
    xmin = ymin = std::numeric_limits<double>::infinity();
    xmax = ymax = -std::numeric_limits<double>::infinity();
    magnitude = 0.0;
    finite = true;
  }

  std::vector<Edge<Point>> edges;
  std::vector<const Point*> vertices;
  double xmin = std::numeric_limits<double>::infinity();
  double xmax = -std::numeric_limits<double>::infinity();
  double ymin = std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();
  double magnitude = 0.0;  // the largest absolute coordinate
  bool finite = true;

  void add_edge(const Point& a, const Point& b) {
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    Edge<Point> e{&a, &b, std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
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
  const Point* first = nullptr;  // the segment
  const Point* second = nullptr;
  // The pruning bound (see `reach`) and its square, kept in step with `comparable`.
  double r = std::numeric_limits<double>::infinity();
  double r2 = std::numeric_limits<double>::infinity();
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
  if (dx > best.r || dy > best.r || dx * dx + dy * dy > best.r2) return;
  const double d = ComparableProjected().apply(p, *e.first, *e.second);
  if (d < best.comparable) {
    best.comparable = d;
    best.r = reach(d, slack);
    best.r2 = best.r * best.r;
    best.vertex = &p;
    best.first = e.first;
    best.second = e.second;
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

// A uniform grid over segments: each cell lists the segments whose extent overlaps it, so a
// vertex visits only the cells within the best distance so far. Kept per thread and rebuilt for
// every search, reusing its buffers.
template <typename Point>
class Grid {
 public:
  static Grid& scratch() {
    static thread_local Grid grid;
    return grid;
  }

  void build(const std::vector<Edge<Point>>& edges) {
    x0_ = y0_ = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    for (const Edge<Point>& e : edges) {
      x0_ = std::min(x0_, e.xmin);
      y0_ = std::min(y0_, e.ymin);
      x1 = std::max(x1, e.xmax);
      y1 = std::max(y1, e.ymax);
    }
    x1_ = x1;
    y1_ = y1;
    // About one cell per segment, square cells, no side longer than the segment count.
    const double n = static_cast<double>(edges.size());
    const double w = x1 - x0_, h = y1 - y0_;
    cell_ = std::max(std::sqrt(w * h / n), std::max(w, h) / n);
    if (!(cell_ > 0.0)) cell_ = 1.0;
    nx_ = static_cast<std::size_t>(w / cell_) + 1;
    ny_ = static_cast<std::size_t>(h / cell_) + 1;
    starts_.assign(nx_ * ny_ + 1, 0);
    for (const Edge<Point>& e : edges) {
      for_cells(e.xmin, e.xmax, e.ymin, e.ymax, [&](std::size_t c) { ++starts_[c + 1]; });
    }
    for (std::size_t c = 0; c < nx_ * ny_; ++c) starts_[c + 1] += starts_[c];
    items_.resize(starts_.back());
    fill_ = starts_;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Edge<Point>& e = edges[i];
      for_cells(e.xmin, e.xmax, e.ymin, e.ymax, [&](std::size_t c) { items_[fill_[c]++] = static_cast<unsigned>(i); });
    }
  }

  // Calls f with the index of every segment listed in a cell within the current best distance
  // of (px, py) (a segment may come more than once).
  template <typename F>
  void visit(double px, double py, Nearest<Point>& best, F&& f) const {
    const double r = best.r;
    if (px - r > x1_ || px + r < x0_ || py - r > y1_ || py + r < y0_) return;
    const std::size_t c0 = column(px - r), c1 = column(px + r), r0 = row(py - r), r1 = row(py + r);
    for (std::size_t row = r0; row <= r1; ++row) {
      const double cy0 = y0_ + cell_ * static_cast<double>(row);
      const double dy = std::max(0.0, std::max(cy0 - py, py - (cy0 + cell_)));
      if (dy > best.r) continue;
      for (std::size_t col = c0; col <= c1; ++col) {
        const double cx0 = x0_ + cell_ * static_cast<double>(col);
        const double dx = std::max(0.0, std::max(cx0 - px, px - (cx0 + cell_)));
        if (dx > best.r || dx * dx + dy * dy > best.r2) continue;
        const std::size_t c = row * nx_ + col;
        for (std::size_t k = starts_[c]; k < starts_[c + 1]; ++k) f(items_[k]);
      }
    }
  }

 private:
  std::size_t column(double x) const {
    const double v = (x - x0_) / cell_;
    return v <= 0.0 ? 0 : std::min(nx_ - 1, static_cast<std::size_t>(std::min(v, static_cast<double>(nx_))));
  }
  std::size_t row(double y) const {
    const double v = (y - y0_) / cell_;
    return v <= 0.0 ? 0 : std::min(ny_ - 1, static_cast<std::size_t>(std::min(v, static_cast<double>(ny_))));
  }
  template <typename F>
  void for_cells(double x0, double x1, double y0, double y1, F&& f) const {
    const std::size_t c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
    for (std::size_t r = r0; r <= r1; ++r)
      for (std::size_t c = c0; c <= c1; ++c) f(r * nx_ + c);
  }

  double x0_ = 0.0, y0_ = 0.0, x1_ = 0.0, y1_ = 0.0, cell_ = 1.0;
  std::size_t nx_ = 1, ny_ = 1;
  std::vector<std::size_t> starts_, fill_;
  std::vector<unsigned> items_;
};

// The vertices of `from` against the segments of `to` through a grid: only segments listed in
// cells within the best distance of the vertex are measured.
template <typename Point>
void grid_search(const Chain<Point>& from, const Chain<Point>& to, double slack, Nearest<Point>& best) {
  if (from.vertices.empty() || to.edges.empty()) return;
  Grid<Point>& grid = Grid<Point>::scratch();
  grid.build(to.edges);
  for (const Point* p : from.vertices) {
    if (best.comparable == 0.0) return;
    const double px = p->x, py = p->y;
    grid.visit(px, py, best, [&](unsigned i) { try_edge(*p, px, py, to.edges[i], slack, best); });
  }
}

// A first bound: the vertex of `from` nearest to the extent of `to` against every segment of
// `to`. It is usually close to the answer when the two lie apart.
template <typename Point>
void seed(const Chain<Point>& from, const Chain<Point>& to, double slack, Nearest<Point>& best) {
  const Point* nearest = nullptr;
  double gap = std::numeric_limits<double>::infinity();
  for (const Point* p : from.vertices) {
    const double gx = box_gap(to.xmin, to.xmax, p->x), gy = box_gap(to.ymin, to.ymax, p->y);
    const double g = gx * gx + gy * gy;
    if (g < gap) {
      gap = g;
      nearest = p;
    }
  }
  const double px = nearest->x, py = nearest->y;
  for (const Edge<Point>& e : to.edges) try_edge(*nearest, px, py, e, slack, best);
}

// Drops the vertices and segments of `chain` farther than `r` from the extent of `other`: they
// cannot take part in a pair nearer than the bound.
template <typename Point>
void keep_within(Chain<Point>& chain, const Chain<Point>& other, double r) {
  auto far = [&](double xmin, double xmax, double ymin, double ymax) {
    const double gx = std::max(0.0, std::max(other.xmin - xmax, xmin - other.xmax));
    const double gy = std::max(0.0, std::max(other.ymin - ymax, ymin - other.ymax));
    return gx > r || gy > r || gx * gx + gy * gy > r * r;
  };
  chain.vertices.erase(std::remove_if(chain.vertices.begin(), chain.vertices.end(),
                                      [&](const Point* p) {
                                        const double x = p->x, y = p->y;
                                        return far(x, x, y, y);
                                      }),
                       chain.vertices.end());
  chain.edges.erase(std::remove_if(chain.edges.begin(), chain.edges.end(),
                                   [&](const Edge<Point>& e) { return far(e.xmin, e.xmax, e.ymin, e.ymax); }),
                    chain.edges.end());
}

// Below this many (vertex, segment) pairs the sort does not pay for itself.
constexpr std::size_t kBruteForcePairs = 1024;

inline std::size_t pair_count(std::size_t va, std::size_t ea, std::size_t vb, std::size_t eb) {
  return va * eb + vb * ea;
}

template <typename Point>
double nearest_disjoint(Chain<Point>& a, Chain<Point>& b) {
  const double slack = 1e-9 * std::max(1.0, std::max(a.magnitude, b.magnitude));
  Nearest<Point> best;
  if (pair_count(a.vertices.size(), a.edges.size(), b.vertices.size(), b.edges.size()) <= kBruteForcePairs) {
    brute_force(a, b, slack, best);
    brute_force(b, a, slack, best);
  } else {
    seed(a, b, slack, best);
    seed(b, a, slack, best);
    keep_within(a, b, best.r);
    keep_within(b, a, best.r);
    if (pair_count(a.vertices.size(), a.edges.size(), b.vertices.size(), b.edges.size()) <= kBruteForcePairs) {
      brute_force(a, b, slack, best);
      brute_force(b, a, slack, best);
    } else {
      grid_search(a, b, slack, best);
      grid_search(b, a, slack, best);
    }
  }
  return Projected().apply(*best.vertex, *best.first, *best.second);
}

// A vertex of one geometry in or on the other, an area, proves that the two meet: a common case,
// and far cheaper to see than by Boost's full intersection test. A line string has no inside.
// Integer geometries are tested on double copies (widen.h): Boost's side formulas overflow in int.
template <typename Point, typename B>
bool vertex_covered(const Point& vertex, const B& b) {
  if constexpr (std::is_same<B, LineString2f>::value || std::is_same<B, LineString2i>::value) {
    return false;
  } else {
    return boost::geometry::covered_by(widen(vertex), widen(b));
  }
}

// Boost's answer for two usable geometries (see `usable`) with finite coordinates; `false` leaves
// the rest to Boost.
template <typename Point, typename A, typename B>
bool distance(const A& a, const B& b, double& result) {
  Chain<Point>& ca = Chain<Point>::scratch(0);
  Chain<Point>& cb = Chain<Point>::scratch(1);
  collect(a, ca);
  collect(b, cb);
  if (!ca.finite || !cb.finite) return false;
  // Apart extents cannot meet; otherwise Boost decides, as its own distance does.
  const bool apart = ca.xmax < cb.xmin || cb.xmax < ca.xmin || ca.ymax < cb.ymin || cb.ymax < ca.ymin;
  if (!apart && (vertex_covered(*ca.vertices.front(), b) || vertex_covered(*cb.vertices.front(), a) ||
                 boost::geometry::intersects(widen(a), widen(b)))) {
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
