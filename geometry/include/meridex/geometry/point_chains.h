#pragma once
// The convex hull and the Douglas-Peucker simplification of points in double precision, as
// indices into the caller's own points, the point-segment distance they measure with, and the
// clip of a ring to a convex polygon: for callers that measure point sets of their own (any
// point type with double-convertible members x and y) and need to know which points were chosen.
// The forms on geometries are in hull.h and simplify.h.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace meridex {
namespace geometry {

template <class P>
double point_segment_distance(const P& p, const P& a, const P& b);

namespace chain_detail {

template <class P>
double cross(const P& o, const P& a, const P& b) {
  return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

struct XY {
  double x, y;
};

// The points extreme in eight directions (along and between the axes), counter-clockwise in a
// y-up frame: a polygon inside the hull whose interior points cannot be hull vertices.
template <class P>
std::vector<XY> extreme_octagon(const std::vector<P>& p) {
  if (p.size() < 16) return {};
  const double dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  std::size_t best[8] = {};
  for (std::size_t i = 1; i < p.size(); ++i)
    for (int d = 0; d < 8; ++d)
      if (dirs[d][0] * p[i].x + dirs[d][1] * p[i].y > dirs[d][0] * p[best[d]].x + dirs[d][1] * p[best[d]].y) best[d] = i;
  std::vector<XY> out;
  for (std::size_t b : best) {
    const XY q{double(p[b].x), double(p[b].y)};
    if (out.empty() || out.back().x != q.x || out.back().y != q.y) out.push_back(q);
  }
  while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
  if (out.size() < 3) out.clear();
  return out;
}

// Whether q lies inside the polygon by more than the rounding of the side tests: a point dropped
// here is never a hull vertex, however the chain's own tests round.
inline bool strictly_inside(const std::vector<XY>& polygon, double qx, double qy) {
  if (polygon.empty()) return false;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const XY& a = polygon[k];
    const XY& b = polygon[k + 1 == polygon.size() ? 0 : k + 1];
    const double ux = b.x - a.x, uy = b.y - a.y, vx = qx - a.x, vy = qy - a.y;
    const double side = ux * vy - uy * vx;
    if (!(side > 1e-12 * (std::abs(ux * vy) + std::abs(uy * vx)))) return false;
  }
  return true;
}

// Marks the points of pts[first..last] (indices modulo n) that Douglas-Peucker keeps.
template <class P>
void douglas_peucker(const std::vector<P>& pts, std::size_t first, std::size_t last, double eps,
                     std::vector<char>& keep) {
  const std::size_t n = pts.size();
  std::vector<std::pair<std::size_t, std::size_t> > stack{{first, last}};
  while (!stack.empty()) {
    const std::size_t a = stack.back().first, b = stack.back().second;
    stack.pop_back();
    const P& pa = pts[a % n];
    const P& pb = pts[b % n];
    double best = -1;
    std::size_t at = a;
    for (std::size_t k = a + 1; k < b; ++k) {
      const double d = point_segment_distance(pts[k % n], pa, pb);
      if (d > best) {
        best = d;
        at = k;
      }
    }
    if (best > eps) {
      keep[at % n] = 1;
      stack.push_back({at, b});
      stack.push_back({a, at});
    }
  }
}

}  // namespace chain_detail

// The distance from point p to the segment a-b, in double precision.
template <class P>
double point_segment_distance(const P& p, const P& a, const P& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}


// The convex hull of finite points, as the indices of its vertices in `points`: counter-clockwise
// in a y-up frame (positive area) from the point of least x (then least y).  Points on the hull's
// edges are no vertices, and of equal points only the first can be one.  Fewer than three
// distinct points: the first index of each, by x and then y.
template <class P>
std::vector<std::size_t> convex_hull_indices(const std::vector<P>& p) {
  using chain_detail::cross;
  // The sort moves the coordinates with their indices, so that comparisons read neighbouring
  // memory rather than points scattered over the input.
  struct Keyed {
    double x, y;
    std::size_t index;
  };
  std::vector<Keyed> order;
  order.reserve(p.size());
  const std::vector<chain_detail::XY> octagon = chain_detail::extreme_octagon(p);
  for (std::size_t i = 0; i < p.size(); ++i)
    if (!chain_detail::strictly_inside(octagon, p[i].x, p[i].y)) order.push_back(Keyed{double(p[i].x), double(p[i].y), i});
  const std::size_t n = order.size();
  std::sort(order.begin(), order.end(), [](const Keyed& u, const Keyed& v) {
    return u.x < v.x || (u.x == v.x && (u.y < v.y || (u.y == v.y && u.index < v.index)));
  });
  // Monotone chain, counter-clockwise in a y-up frame (positive area): lower hull, then upper.
  std::vector<std::size_t> uniq;
  for (std::size_t k = 0; k < n; ++k)
    if (k == 0 || order[k - 1].x != order[k].x || order[k - 1].y != order[k].y) uniq.push_back(order[k].index);
  if (uniq.size() < 3) return uniq;
  std::vector<std::size_t> h(2 * uniq.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < uniq.size(); ++i) {
    while (k >= 2 && cross(p[h[k - 2]], p[h[k - 1]], p[uniq[i]]) <= 0) --k;
    h[k++] = uniq[i];
  }
  const std::size_t lower = k + 1;
  for (std::size_t i = uniq.size() - 1; i-- > 0;) {
    while (k >= lower && cross(p[h[k - 2]], p[h[k - 1]], p[uniq[i]]) <= 0) --k;
    h[k++] = uniq[i];
  }
  h.resize(k - 1);
  return h;
}

// Douglas-Peucker simplification of a curve, as the indices of the points kept, in order.  A
// stretch of the curve keeps the point farthest from its chord when that lies more than
// max_distance (>= 0) away and is split there; its ends are kept.  An open curve is one stretch
// from its first point to its last.  A closed curve (the last point joined to the first) keeps its
// first point and the point farthest from it, and the two stretches between them are simplified;
// when all its points coincide it keeps the first alone.  A curve of fewer than three points
// keeps every point.
template <class P>
std::vector<std::size_t> simplify_indices(const std::vector<P>& pts, double max_distance, bool closed) {
  const std::size_t n = pts.size();
  std::vector<std::size_t> out;
  if (n < 3) {
    for (std::size_t k = 0; k < n; ++k) out.push_back(k);
    return out;
  }
  std::vector<char> keep(n, 0);
  keep[0] = 1;
  if (closed) {
    // Split at the first point and the point farthest from it.
    std::size_t far = 0;
    double best = -1;
    for (std::size_t k = 1; k < n; ++k) {
      const double dx = double(pts[k].x) - pts[0].x, dy = double(pts[k].y) - pts[0].y;
      if (dx * dx + dy * dy > best) {
        best = dx * dx + dy * dy;
        far = k;
      }
    }
    if (best <= 0) return {0};
    keep[far] = 1;
    chain_detail::douglas_peucker(pts, 0, far, max_distance, keep);
    chain_detail::douglas_peucker(pts, far, n, max_distance, keep);
  } else {
    keep[n - 1] = 1;
    chain_detail::douglas_peucker(pts, 0, n - 1, max_distance, keep);
  }
  for (std::size_t k = 0; k < n; ++k)
    if (keep[k]) out.push_back(k);
  return out;
}

// The part of ring r (either orientation, closed implicitly) inside the convex polygon clip,
// whose inside lies where the cross product of each edge (a, b) with (a, p) is positive (closed
// implicitly), as a ring in r's orientation (Sutherland-Hodgman); points on an edge of clip
// count as inside.  Empty when nothing of r is inside.  P is default-constructible with members
// x and y.
template <class P>
std::vector<P> clip_to_convex(const std::vector<P>& r, const std::vector<P>& clip) {
  std::vector<P> cur = r, next;
  for (std::size_t e = 0; e < clip.size() && !cur.empty(); ++e) {
    const P& a = clip[e];
    const P& b = clip[(e + 1) % clip.size()];
    next.clear();
    for (std::size_t i = 0; i < cur.size(); ++i) {
      const P p = cur[i], q = cur[(i + 1) % cur.size()];
      const double sp = chain_detail::cross(a, b, p), sq = chain_detail::cross(a, b, q);
      if (sp >= 0) next.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        P m;
        m.x = static_cast<decltype(m.x)>(double(p.x) + t * (double(q.x) - p.x));
        m.y = static_cast<decltype(m.y)>(double(p.y) + t * (double(q.y) - p.y));
        next.push_back(m);
      }
    }
    cur.swap(next);
  }
  return cur;
}

}  // namespace geometry
}  // namespace meridex
