#pragma once
// Validity (well formed in the OGC sense Boost.Geometry checks) and simplicity (no repeated
// points; for line strings also no spikes or self-intersections), as booleans and as failure codes.

#include "meridex/geometry/sequences.h"

namespace meridex {
namespace geometry {

// Why a geometry is not valid or not simple: one failure kind, or-ed with the part of a polygon
// that failed.
enum GeoIsSampleFailType {
  kNoFailure = 0,
  kEmpty = 1,
  kDuplicatePoints = 2,
  kSpikes = 4,
  kSelfIntersections = 8,
  kPolygonOuterFailure = 16,
  kPolygonInnersFailure = 32,
  kFewPoints = 64,
  kWrongTopologicalDimension = 128,
  kInvalidCoordinate = 256,
  kWrongOrientation = 512,
  kInteriorRingsOutside = 1024,
  kNestedInteriorRings = 2048,
};

// Rings are judged as outer rings: counter-clockwise, without self-intersections or spikes;
// repeated points are allowed.
bool is_valid(const LineString2f& geometry);
bool is_valid(const LineString2i& geometry);
bool is_valid(const Ring2f& geometry);
bool is_valid(const Ring2i& geometry);
bool is_valid(const Polygon2f& geometry);
bool is_valid(const Polygon2i& geometry);

// 0 when valid, otherwise a combination of GeoIsSampleFailType flags.
int return_is_valid(const LineString2f& geometry);
int return_is_valid(const LineString2i& geometry);
int return_is_valid(const Ring2f& geometry);
int return_is_valid(const Ring2i& geometry);
int return_is_valid(const Polygon2f& geometry);
int return_is_valid(const Polygon2i& geometry);

bool is_simple(const LineString2f& geometry);
bool is_simple(const LineString2i& geometry);
bool is_simple(const Ring2f& geometry);
bool is_simple(const Ring2i& geometry);
bool is_simple(const Polygon2f& geometry);
bool is_simple(const Polygon2i& geometry);

// kNoFailure when simple, otherwise a combination of flags (such as 17) in the enumeration type.
GeoIsSampleFailType return_is_simple(const LineString2f& geometry);
GeoIsSampleFailType return_is_simple(const LineString2i& geometry);
GeoIsSampleFailType return_is_simple(const Ring2f& geometry);
GeoIsSampleFailType return_is_simple(const Ring2i& geometry);
GeoIsSampleFailType return_is_simple(const Polygon2f& geometry);
GeoIsSampleFailType return_is_simple(const Polygon2i& geometry);

}  // namespace geometry
}  // namespace meridex
