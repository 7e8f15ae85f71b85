// Validity and simplicity of line strings, rings and polygons, with their failure codes.

#include <cmath>
#include <cstddef>

#include <boost/geometry/algorithms/detail/is_simple/failure_policy.hpp>
#include <boost/geometry/algorithms/detail/is_valid/has_duplicates.hpp>
#include <boost/geometry/algorithms/detail/is_valid/has_spikes.hpp>
#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/algorithms/is_simple.hpp>
#include <boost/geometry/algorithms/is_valid.hpp>
#include <boost/geometry/strategies/relate/cartesian.hpp>

#include "detail/widen.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/validity.h"

namespace meridex {
namespace geometry {

namespace bg = boost::geometry;

namespace {

inline bool finite(const Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
// Wide points come from integer coordinates here, which have no NaN or infinity. The overload lets
// the same template serve both kinds of line.
inline bool finite(const detail::WidePoint&) { return true; }

// ---- Line strings ----

template <typename LineString>
int line_string_validity(const LineString& line) {
  // Runs before any comparison of points, because a NaN equals nothing and would pass for a
  // distinct point below. An empty line skips the loop and gets its own code next.
  for (const auto& p : line) {
    if (!finite(p)) return kInvalidCoordinate;
  }
  if (line.empty()) return kEmpty;
  if (line.size() == 1) return kFewPoints;
  // Runs of consecutive equal points; one run means every point is the same.
  int runs = 1;
  // Stops at the second run, as two distinct points already give the line a length. A, A, B
  // reaches two runs and is accepted, so a repeated point alone is no failure; A, A, A stays at
  // one.
  for (std::size_t i = 1; i < line.size() && runs < 2; ++i) {
    if (!bg::equals(line[i - 1], line[i])) ++runs;
  }
  // Two codes are combined here, so a caller looking for one of them has to test bits instead of
  // comparing for equality.
  if (runs < 2) return kWrongTopologicalDimension | kDuplicatePoints;
  // Spikes are no failure for line strings.
  return kNoFailure;
}

// Stricter than the validity test above: one repeated point or one spike is enough. The checks run
// in a fixed order and the first hit is returned, so a line with both a duplicate and a crossing
// reports only the duplicate.
template <typename LineString>
GeoIsSampleFailType line_string_simplicity(const LineString& line) {
  if (line.empty()) return kEmpty;
  // Any duplicate or spike found is a failure here.
  bg::detail::is_simple::simplicity_failure_policy policy;
  const bg::strategies::relate::cartesian<> strategy;
  if (bg::detail::is_valid::has_duplicates<LineString>::apply(line, policy, strategy)) {
    return kDuplicatePoints;
  }
  // A spike is a line turning straight back on itself, as in (0,0), (5,0), (2,0).
  if (bg::detail::is_valid::has_spikes<LineString>::apply(line, policy, strategy)) {
    return kSpikes;
  }
  // The empty line, duplicates and spikes have been ruled out by now, so a negative answer is put
  // down to the line crossing or touching itself. Moving this test up would blur the codes.
  if (!bg::is_simple(line)) return kSelfIntersections;
  return kNoFailure;
}

// ---- Rings, judged as outer rings ----

template <typename Ring>
int ring_validity(const Ring& ring) {
  bg::validity_failure_type failure = bg::no_failure;
  // The returned bool is dropped on purpose of the switch: the verdict is read from the failure
  // code, which is translated into the library's own codes.
  bg::is_valid(ring, failure);
  switch (failure) {
    case bg::failure_few_points:
      // Boost counts an empty ring among those with too few points; the two cases are told apart
      // here.
      return ring.empty() ? kEmpty : kFewPoints;
    case bg::failure_wrong_topological_dimension:
      return kWrongTopologicalDimension;
    case bg::failure_spikes:
      return kSpikes;
    case bg::failure_self_intersections:
      return kSelfIntersections;
    case bg::failure_invalid_coordinate:
      return kInvalidCoordinate;
    case bg::failure_wrong_orientation:
      return kWrongOrientation;
    default:
      return kNoFailure;
  }
}

// No point, or two consecutive points equal (the closing pair from the last point to the first
// included).
template <typename Ring>
GeoIsSampleFailType ring_simplicity(const Ring& ring) {
  // Tested first so that an empty ring gets its own code, as every negative answer of the next
  // line is reported as duplicate points.
  if (ring.empty()) return kEmpty;
  return bg::is_simple(ring) ? kNoFailure : kDuplicatePoints;
}

// ---- Polygons ----

template <typename Polygon>
int polygon_validity(const Polygon& polygon) {
  const int outer = ring_validity(bg::exterior_ring(polygon));
  // The added bit tells the caller which part failed; the lower code still says why. The first
  // failing ring ends the check, so the holes are not looked at when the outer ring is bad.
  if (outer != kNoFailure) return outer | kPolygonOuterFailure;
  for (const auto& inner : bg::interior_rings(polygon)) {
    // Judged as a stand-alone ring, a correctly turning (clockwise) hole has the wrong orientation.
    const int code = ring_validity(inner);
    // The meaning is inverted for holes: passing as an outer ring shows that the hole turns the
    // wrong way, while kWrongOrientation is the expected answer and lets the loop go on.
    if (code == kNoFailure) return kWrongOrientation | kPolygonInnersFailure;
    if (code != kWrongOrientation) return code | kPolygonInnersFailure;
  }
  // The rings have been judged one by one, so this pass is for how they lie relative to each
  // other. Its codes carry no outer or inner bit, since they concern the polygon as a whole.
  bg::validity_failure_type failure = bg::no_failure;
  bg::is_valid(polygon, failure);
  switch (failure) {
    case bg::failure_self_intersections:
      return kSelfIntersections;
    case bg::failure_interior_rings_outside:
      return kInteriorRingsOutside;
    case bg::failure_nested_interior_rings:
      return kNestedInteriorRings;
    default:
      return kNoFailure;
  }
}

// Looks at each ring separately and reports the first failure with its location bit. How the rings
// lie relative to each other plays no part, unlike in polygon_validity.
template <typename Polygon>
GeoIsSampleFailType polygon_simplicity(const Polygon& polygon) {
  const GeoIsSampleFailType outer = ring_simplicity(bg::exterior_ring(polygon));
  if (outer != kNoFailure) return static_cast<GeoIsSampleFailType>(outer | kPolygonOuterFailure);
  for (const auto& inner : bg::interior_rings(polygon)) {
    const GeoIsSampleFailType code = ring_simplicity(inner);
    if (code != kNoFailure) return static_cast<GeoIsSampleFailType>(code | kPolygonInnersFailure);
  }
  return kNoFailure;
}

}  // namespace

// Integer geometries are judged widened (detail/widen.h).
bool is_valid(const LineString2f& geometry) { return bg::is_valid(geometry); }
// The bool forms take Boost's verdict directly and do not go through the code functions above.
bool is_valid(const LineString2i& geometry) { return bg::is_valid(detail::widen(geometry)); }
bool is_valid(const Ring2f& geometry) { return bg::is_valid(geometry); }
bool is_valid(const Ring2i& geometry) { return bg::is_valid(detail::widen(geometry)); }
bool is_valid(const Polygon2f& geometry) { return bg::is_valid(geometry); }
bool is_valid(const Polygon2i& geometry) { return bg::is_valid(detail::widen(geometry)); }

// The result is the first failure met, not a full list, so mending it can bring up another one.
// Compare with kNoFailure to test for success.
int return_is_valid(const LineString2f& geometry) { return line_string_validity(geometry); }
int return_is_valid(const LineString2i& geometry) { return line_string_validity(detail::widen(geometry)); }
int return_is_valid(const Ring2f& geometry) { return ring_validity(geometry); }
int return_is_valid(const Ring2i& geometry) { return ring_validity(detail::widen(geometry)); }
int return_is_valid(const Polygon2f& geometry) { return polygon_validity(geometry); }
int return_is_valid(const Polygon2i& geometry) { return polygon_validity(detail::widen(geometry)); }

// Derived from the same function as return_is_simple, so the bool and the code cannot disagree.
bool is_simple(const LineString2f& geometry) { return line_string_simplicity(geometry) == kNoFailure; }
bool is_simple(const LineString2i& geometry) { return line_string_simplicity(detail::widen(geometry)) == kNoFailure; }
bool is_simple(const Ring2f& geometry) { return ring_simplicity(geometry) == kNoFailure; }
bool is_simple(const Ring2i& geometry) { return ring_simplicity(detail::widen(geometry)) == kNoFailure; }
bool is_simple(const Polygon2f& geometry) { return polygon_simplicity(geometry) == kNoFailure; }
bool is_simple(const Polygon2i& geometry) { return polygon_simplicity(detail::widen(geometry)) == kNoFailure; }

GeoIsSampleFailType return_is_simple(const LineString2f& geometry) { return line_string_simplicity(geometry); }
GeoIsSampleFailType return_is_simple(const LineString2i& geometry) { return line_string_simplicity(detail::widen(geometry)); }
GeoIsSampleFailType return_is_simple(const Ring2f& geometry) { return ring_simplicity(geometry); }
GeoIsSampleFailType return_is_simple(const Ring2i& geometry) { return ring_simplicity(detail::widen(geometry)); }
GeoIsSampleFailType return_is_simple(const Polygon2f& geometry) { return polygon_simplicity(geometry); }
GeoIsSampleFailType return_is_simple(const Polygon2i& geometry) { return polygon_simplicity(detail::widen(geometry)); }

}  // namespace geometry
}  // namespace meridex
