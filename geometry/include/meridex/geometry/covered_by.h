#pragma once
// `covered_by`: no point of the first geometry lies outside the second, the second's boundary
// included (a point on the edge of a box, circle or rotated rectangle is covered by it). The
// overload tables are those of `within` (within.h).

#include "meridex/geometry/within.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DECLARE_COVERED_BY(A, B) bool covered_by(const A& a, const B& b);

MERIDEX_COVERED_BY_PAIRS(MERIDEX_DECLARE_COVERED_BY)

}  // namespace geometry
}  // namespace meridex
