#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "meridex/geometry.h"

namespace meridex {
namespace geometry {

namespace {

// Bounds that keep absurd requests (a huge count, a shape millions of rows high) from exhausting
// the machine: such calls throw std::length_error before allocating.
constexpr std::size_t kMaxSamplingPoints = std::size_t(1) << 26;
constexpr std::uint64_t kMaxRowCrossings = std::uint64_t(1) << 26;

// 2*pi as the single-precision constant, widened: the angular step is formed in double from it.
constexpr double kFullTurn = static_cast<double>(kTwoPi);

std::size_t sample_count(std::size_t count) {
  if (count > kMaxSamplingPoints) throw std::length_error("sampling: too many points requested");
  return count < 3 ? 3 : count;
}

// ---- Scan-line table ----

// The rows of an edge: the integers y with first <= y < first + count. Rows are counted in 64-bit
// integers (a float row counter stops advancing at 2^24); edges with a non-finite end have none.
struct EdgeRows {
  double first = 0.0;
  std::uint64_t count = 0;
};

EdgeRows rows_of_edge(const Point2f& p, const Point2f& q) {
  EdgeRows rows;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return rows;
  const double lo = std::min(p.y, q.y);
  const double hi = std::max(p.y, q.y);
  rows.first = std::ceil(lo);
  if (hi > rows.first) {
    const double count = std::ceil(hi) - rows.first;
    // Anything this large is refused by the crossing budget; the clamp only keeps the cast defined.
    rows.count = count > static_cast<double>(kMaxRowCrossings) ? kMaxRowCrossings + 1
                                                               : static_cast<std::uint64_t>(count);
  }
  return rows;
}

EdgeRows rows_of_edge(const Point2i& p, const Point2i& q) {
  EdgeRows rows;
  const std::int64_t lo = std::min(p.y, q.y);
  const std::int64_t hi = std::max(p.y, q.y);
  rows.first = static_cast<double>(lo);
  rows.count = static_cast<std::uint64_t>(hi - lo);
  return rows;
}

// Every ring the scan looks at: the ring itself; a polygon's outer ring, then its inner rings; every
// ring of every polygon of a multi-polygon.
template <typename Visit>
void for_each_ring(const std::vector<Point2f>& ring, Visit&& visit) {
  visit(ring);
}
template <typename Visit>
void for_each_ring(const std::vector<Point2i>& ring, Visit&& visit) {
  visit(ring);
}
template <typename Visit>
void for_each_ring(const Polygon2f& polygon, Visit&& visit) {
  visit(polygon.outer);
  for (const Ring2f& inner : polygon.inners) visit(inner);
}
template <typename Visit>
void for_each_ring(const Polygon2i& polygon, Visit&& visit) {
  visit(polygon.outer);
  for (const Ring2i& inner : polygon.inners) visit(inner);
}
template <typename Visit>
void for_each_ring(const MultiPolygon2f& polygons, Visit&& visit) {
  for (const Polygon2f& polygon : polygons) for_each_ring(polygon, visit);
}
template <typename Visit>
void for_each_ring(const MultiPolygon2i& polygons, Visit&& visit) {
  for (const Polygon2i& polygon : polygons) for_each_ring(polygon, visit);
}

// Calls visit(first row, row count, line) for every edge that crosses at least one row; the last
// edge of a ring closes it back to the first point.
template <typename Geometry, typename Visit>
void for_each_crossing_edge(const Geometry& geometry, Visit&& visit) {
  for_each_ring(geometry, [&visit](const auto& ring) {
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
      const auto& p = ring[k];
      const auto& q = ring[k + 1 == n ? 0 : k + 1];
      const EdgeRows rows = rows_of_edge(p, q);
      if (rows.count == 0) continue;
      visit(rows, Line2f(Point2f(static_cast<float>(p.x), static_cast<float>(p.y)),
                         Point2f(static_cast<float>(q.x), static_cast<float>(q.y))));
    }
  });
}

// Calls emit(row index, x) for every finite crossing of the edge's line with its rows.
template <typename Emit>
void crossings_of_edge(const EdgeRows& rows, const Line2f& line, Emit&& emit) {
  for (std::uint64_t k = 0; k < rows.count; ++k) {
    const float x = line.intersection_by_y(static_cast<float>(rows.first + static_cast<double>(k))).x;
    if (std::isfinite(x)) emit(k, x);
  }
}

struct Extent {
  std::uint64_t crossings = 0;
  double lowest = 0.0;
  double highest = 0.0;
};

// The size of the table, checked against the budget before anything is allocated.
template <typename Geometry>
Extent measure(const Geometry& geometry) {
  Extent extent;
  for_each_crossing_edge(geometry, [&extent](const EdgeRows& rows, const Line2f&) {
    const double last = rows.first + static_cast<double>(rows.count - 1);
    if (extent.crossings == 0 || rows.first < extent.lowest) extent.lowest = rows.first;
    if (extent.crossings == 0 || last > extent.highest) extent.highest = last;
    extent.crossings += rows.count;
    if (extent.crossings > kMaxRowCrossings) {
      throw std::length_error("segment_sampling: the shape covers too many rows");
    }
  });
  return extent;
}

// Pairs one row's crossings, sorted ascending, into runs; a value left without a partner (possible
// only after skipped non-finite data) is dropped. A run that starts where the previous one ended
// on the same row extends it.
void emit_runs(float y, const float* xs, std::size_t n, MultiSegment2f& result) {
  for (std::size_t k = 0; k + 1 < n; k += 2) {
    const float xa = xs[k];
    const float xb = xs[k + 1];
    if (!result.empty() && result.back().second.x == xa && result.back().second.y == y) {
      result.back().second.x = xb;
    } else {
      result.push_back(Segment2f(Point2f(xa, y), Point2f(xb, y)));
    }
  }
}

void sort_row(float* begin, float* end) {
  // Rows hold a handful of crossings: insertion sort beats the general sort there.
  if (end - begin > 16) {
    std::sort(begin, end);
    return;
  }
  for (float* i = begin + 1; i < end; ++i) {
    const float v = *i;
    float* j = i;
    for (; j > begin && v < *(j - 1); --j) *j = *(j - 1);
    *j = v;
  }
}

// Rows that cover their span densely: one bucket per row, filled in place (linear time).
template <typename Geometry>
MultiSegment2f scan_dense(const Geometry& geometry, const Extent& extent) {
  const std::size_t span = static_cast<std::size_t>(extent.highest - extent.lowest) + 1;
  // Per-row counts as a difference array, then bucket starts.
  std::vector<std::uint32_t> start(span + 1, 0);
  for_each_crossing_edge(geometry, [&](const EdgeRows& rows, const Line2f&) {
    const std::size_t a = static_cast<std::size_t>(rows.first - extent.lowest);
    start[a] += 1;
    start[a + rows.count] -= 1;  // unsigned wrap-around; the running sums below are exact
  });
  std::uint32_t running = 0;
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i <= span; ++i) {
    running += start[i];
    start[i] = offset;
    offset += running;
  }
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  std::vector<float> xs(static_cast<std::size_t>(extent.crossings));
  for_each_crossing_edge(geometry, [&](const EdgeRows& rows, const Line2f& line) {
    const std::size_t a = static_cast<std::size_t>(rows.first - extent.lowest);
    crossings_of_edge(rows, line, [&](std::uint64_t k, float x) { xs[fill[a + k]++] = x; });
  });

  MultiSegment2f result;
  result.reserve(static_cast<std::size_t>(extent.crossings / 2));
  for (std::size_t i = 0; i < span; ++i) {
    float* const row = xs.data() + start[i];
    const std::size_t n = fill[i] - start[i];
    sort_row(row, row + n);
    emit_runs(static_cast<float>(extent.lowest + static_cast<double>(i)), row, n, result);
  }
  return result;
}

// Rows scattered over a wide span (far-apart polygons): all crossings sorted by (row, x).
template <typename Geometry>
MultiSegment2f scan_sparse(const Geometry& geometry, const Extent& extent) {
  struct Crossing {
    double row;
    float x;
  };
  std::vector<Crossing> crossings;
  crossings.reserve(static_cast<std::size_t>(extent.crossings));
  for_each_crossing_edge(geometry, [&](const EdgeRows& rows, const Line2f& line) {
    crossings_of_edge(rows, line, [&](std::uint64_t k, float x) {
      crossings.push_back(Crossing{rows.first + static_cast<double>(k), x});
    });
  });
  std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
    return a.row < b.row || (a.row == b.row && a.x < b.x);
  });

  MultiSegment2f result;
  result.reserve(crossings.size() / 2);
  std::vector<float> row_xs;
  for (std::size_t begin = 0; begin < crossings.size();) {
    std::size_t end = begin;
    row_xs.clear();
    while (end < crossings.size() && crossings[end].row == crossings[begin].row) row_xs.push_back(crossings[end++].x);
    emit_runs(static_cast<float>(crossings[begin].row), row_xs.data(), row_xs.size(), result);
    begin = end;
  }
  return result;
}

template <typename Geometry>
MultiSegment2f scan(const Geometry& geometry) {
  const Extent extent = measure(geometry);
  if (extent.crossings == 0) return MultiSegment2f();
  const double span = extent.highest - extent.lowest + 1.0;
  if (span <= 2.0 * static_cast<double>(extent.crossings) + 64.0) return scan_dense(geometry, extent);
  return scan_sparse(geometry, extent);
}

// The ring of point(cos t, sin t) at the sample_count(count) angles t = 0, step, 2 step, ... of
// a full turn.
template <class PointAt>
Ring2f around(size_t count, PointAt point) {
  const std::size_t n = sample_count(count);
  const double step = kFullTurn / static_cast<double>(n);
  Ring2f ring;
  ring.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) * step;
    ring.push_back(point(static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t))));
  }
  return ring;
}

}  // namespace

Ring2f sampling(const Circle2f& circle, size_t count) {
  return around(count, [&](float cs, float sn) { return circle.center + Vector2f(cs, sn) * circle.radius; });
}

// Points of the axis-aligned ellipse, then turned about the centre to the ellipse's direction.
Ring2f sampling(const Ellipse2f& ellipse, size_t count) {
  const Ring2f ring = around(count, [&](float cs, float sn) {
    return Point2f(ellipse.center.x + cs * ellipse.axis.w, ellipse.center.y + sn * ellipse.axis.h);
  });
  return transform(ring, get_rotate_transform(ellipse.center, ellipse.radian));
}

// Rings and polygons need three points in the (outer) ring; a multi-polygon scans every ring of
// every polygon whatever its size.
MultiSegment2f segment_sampling(const Ring2f& ring) { return ring.size() < 3 ? MultiSegment2f() : scan(ring); }
MultiSegment2f segment_sampling(const Ring2i& ring) { return ring.size() < 3 ? MultiSegment2f() : scan(ring); }
MultiSegment2f segment_sampling(const Polygon2f& polygon) {
  return polygon.outer.size() < 3 ? MultiSegment2f() : scan(polygon);
}
MultiSegment2f segment_sampling(const Polygon2i& polygon) {
  return polygon.outer.size() < 3 ? MultiSegment2f() : scan(polygon);
}
MultiSegment2f segment_sampling(const MultiPolygon2f& polygons) { return scan(polygons); }
MultiSegment2f segment_sampling(const MultiPolygon2i& polygons) { return scan(polygons); }

}  // namespace geometry
}  // namespace meridex
