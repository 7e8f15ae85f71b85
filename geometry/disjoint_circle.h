#pragma once
// Arithmetic shared by the library's own circle rules (disjointness and crossing). Private to the
// library's sources.

#include <cstdint>
#include <limits>

#include "meridex/geometry/constants.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {
namespace detail {

// Products of two coordinate differences of 32-bit points need up to 66 bits.
__extension__ typedef __int128 WideInt;

// |p - q|^2 of two integer points, exact wherever a float can tell the difference: each square
// fits an unsigned 64-bit integer, only their sum may not.
inline float squared_distance(const Point2i& p, const Point2i& q) {
  const int64_t dx = static_cast<int64_t>(p.x) - q.x;
  const int64_t dy = static_cast<int64_t>(p.y) - q.y;
  const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
  const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
  const uint64_t sx = ax * ax;
  const uint64_t sy = ay * ay;
  if (sx > std::numeric_limits<uint64_t>::max() - sy) {
    return static_cast<float>(static_cast<double>(sx) + static_cast<double>(sy));
  }
  return static_cast<float>(sx + sy);
}

inline float squared_distance(const Point2f& p, const Point2f& q) {
  const float dx = p.x - q.x;
  const float dy = p.y - q.y;
  return dx * dx + dy * dy;
}

// q(p) = |p - centre|^2 - r^2: below -kEpsilon strictly inside, below kEpsilon covered, above
// kEpsilon outside. The tolerance applies to squared lengths, not to lengths.
template <typename Circle>
inline float circle_excess(const typename Circle::Point& p, const Circle& circle) {
  return squared_distance(p, circle.center) - circle.radius * circle.radius;
}

template <typename Circle>
inline bool strictly_inside(const typename Circle::Point& p, const Circle& circle) {
  return circle_excess(p, circle) < -kEpsilon;
}

template <typename Circle>
inline bool outside(const typename Circle::Point& p, const Circle& circle) {
  return circle_excess(p, circle) > kEpsilon;
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
