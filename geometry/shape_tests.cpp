// Parallelogram and rectangle tests of four-point rings, and the tolerant point order.

#include <cmath>
#include <cstdint>

#include "meridex/geometry/shape_tests.h"

namespace meridex {
namespace geometry {

bool operator<(const Point2f& a, const Point2f& b) {
  const float dx = a.x - b.x;
  if (std::fabs(dx) < kEpsilon) return (a.y - b.y) < -kEpsilon;
  return dx < -kEpsilon;
}

bool operator<(const Point2i& a, const Point2i& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

namespace {

// The sum of two ring points: float sums for float rings, exact 64-bit sums for integer rings.
struct SumF {
  float x, y;
  bool equivalent(const SumF& o) const {
    const Point2f a(x, y), b(o.x, o.y);
    return !(a < b) && !(b < a);
  }
};
struct SumI {
  int64_t x, y;
  bool equivalent(const SumI& o) const { return x == o.x && y == o.y; }
};

inline SumF point_sum(const Point2f& a, const Point2f& b) { return SumF{a.x + b.x, a.y + b.y}; }
inline SumI point_sum(const Point2i& a, const Point2i& b) {
  return SumI{static_cast<int64_t>(a.x) + b.x, static_cast<int64_t>(a.y) + b.y};
}

// Two vertex pairs with equal sums share their midpoint; a parallelogram has exactly one such
// coincidence (its diagonals) among the six pairs. The sums are counted by a linear scan: the
// float order is not transitive, so an ordered map keyed by it would be undefined.
template <typename Ring>
bool four_points_parallel(const Ring& ring) {
  if (ring.size() != 4) return false;
  using Sum = decltype(point_sum(ring[0], ring[0]));
  static const int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  Sum keys[6];
  int counts[6] = {0, 0, 0, 0, 0, 0};
  int key_count = 0;
  for (const auto& pair : kPairs) {
    const Sum s = point_sum(ring[pair[0]], ring[pair[1]]);
    int k = 0;
    while (k < key_count && !keys[k].equivalent(s)) ++k;
    if (k == key_count) keys[key_count++] = s;
    ++counts[k];
  }
  int doubles = 0;
  int singles = 0;
  for (int k = 0; k < key_count; ++k) {
    if (counts[k] == 2) {
      ++doubles;
    } else if (counts[k] == 1) {
      ++singles;
    } else {
      return false;
    }
  }
  return doubles == 1 && singles == 4;
}

// The diagonals are p0-p2 and p1-p3 (the points in ring order round a parallelogram), and the
// edges leaving p0 are perpendicular.
bool right_parallelogram_in_order(const Ring2f& r) {
  if (!point_sum(r[0], r[2]).equivalent(point_sum(r[1], r[3]))) return false;
  const float dot = (r[1].x - r[0].x) * (r[3].x - r[0].x) + (r[1].y - r[0].y) * (r[3].y - r[0].y);
  return std::fabs(dot) < kEpsilon;
}

bool right_parallelogram_in_order(const Ring2i& r) {
  if (!point_sum(r[0], r[2]).equivalent(point_sum(r[1], r[3]))) return false;
  // Each product of two 33-bit differences fits 64 bits; their sum may not.
  __extension__ typedef __int128 WideInt;
  const WideInt dot =
      static_cast<WideInt>(static_cast<int64_t>(r[1].x) - r[0].x) * (static_cast<int64_t>(r[3].x) - r[0].x) +
      static_cast<WideInt>(static_cast<int64_t>(r[1].y) - r[0].y) * (static_cast<int64_t>(r[3].y) - r[0].y);
  return dot == 0;
}

// The first edge parallel to an axis: its azimuth reduced modulo pi/2 is 0, or just below pi/2.
template <typename Ring>
bool first_edge_axial(const Ring& r) {
  const Radian reduced = azimuth(r[0], r[1]).norm(kHalfPi);
  return reduced == Radian(0.0f) || reduced == Radian(kHalfPi);
}

}  // namespace

bool is_parallel(const Ring2f& ring) { return four_points_parallel(ring); }
bool is_parallel(const Ring2i& ring) { return four_points_parallel(ring); }

// A parallelogram with a right angle is a rectangle only when its points run round it in ring
// order; a right angle at p0 alone would also pass crossing rings such as (0,0),(2,0),(2,-1),(0,1).
bool is_rect(const Ring2f& ring) { return is_parallel(ring) && right_parallelogram_in_order(ring); }
bool is_rect(const Ring2i& ring) { return is_parallel(ring) && right_parallelogram_in_order(ring); }

bool is_axial_rect(const Ring2f& ring) { return is_rect(ring) && first_edge_axial(ring); }
bool is_axial_rect(const Ring2i& ring) { return is_rect(ring) && first_edge_axial(ring); }

bool is_rotate_rect(const Ring2f& ring) { return is_rect(ring) && !is_axial_rect(ring); }
bool is_rotate_rect(const Ring2i& ring) { return is_rect(ring) && !is_axial_rect(ring); }

}  // namespace geometry
}  // namespace meridex
