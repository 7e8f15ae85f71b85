#pragma once
// Whether a ring of four points is a parallelogram, a rectangle, an axis-aligned rectangle or a
// rotated (not axis-aligned) rectangle, and the tolerant point order.

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"

namespace meridex {
namespace geometry {

// Lexicographic on (x, y); float x values closer than kEpsilon count as equal and y must then be
// lower by more than kEpsilon. The float order is not transitive for points about kEpsilon apart
// (it is not a strict weak order), so it must not key an ordered container.
bool operator<(const Point2f& a, const Point2f& b);
// Plain lexicographic order, exact.
bool operator<(const Point2i& a, const Point2i& b);

// Four points that split into two pairs whose connecting segments bisect each other.
bool is_parallel(const Ring2f& ring);
bool is_parallel(const Ring2i& ring);
// A parallelogram in ring order (p0 + p2 equals p1 + p3) with a right angle at its first point.
bool is_rect(const Ring2f& ring);
bool is_rect(const Ring2i& ring);
// A rectangle whose first edge is parallel to an axis.
bool is_axial_rect(const Ring2f& ring);
bool is_axial_rect(const Ring2i& ring);
// A rectangle whose first edge is parallel to neither axis.
bool is_rotate_rect(const Ring2f& ring);
bool is_rotate_rect(const Ring2i& ring);

}  // namespace geometry
}  // namespace meridex
