#pragma once
// The whole public API of the geometry library.
//
// Public headers under meridex/geometry/ (stable split; add new ones here):
//   geometry_base.h  IGeometry, type codes, type-name table
//   constants.h      kPi, kEpsilon and derived angles
//   point.h          Radian, Size2f/2i, Point2f/2i, Vector2f/2i, point arithmetic, azimuth
//   linear.h         Segment2f/2i, Line2f, Ray2f/2i
//   sequences.h      rings, line strings, multi-points, polygons, multi-*, append/clear/area/...
//   shapes.h         Rect2f/2i, RotateRect2f/2i, Circle2f/2i, Ellipse2f, Arc2f and their measures
//   exception.h      Exception, WktReadError, error hooks
//   convert.h        GeoConvertToIntStrategy, convert, convert_to_int, detail::round
//   wkt.h            WKT reading, writing and type detection
//   set_operations.h intersection, difference, union_areal, sym_difference and their return_ forms
//   hull.h           convex_hull, return_convex_hull
//   simplify.h       simplify, return_simplify
//   point_chains.h   convex_hull_indices, simplify_indices (double precision, any point type)
//   correct.h        correct, return_correct
//   unique.h         unique, return_unique
//   reverse.h        reverse, return_reverse
//   envelope.h       envelope, return_envelope, center
//   centroid.h       centroid, vertical, discrete_frechet_distance
// Not included here: boost_adapt.h (Boost.Geometry registration of the value types; include it
// only in .cpp files that run Boost.Geometry algorithms).

#include "meridex/geometry/geometry_base.h"
#include "meridex/geometry/constants.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/linear.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "meridex/geometry/exception.h"
#include "meridex/geometry/convert.h"
#include "meridex/geometry/wkt.h"
#include "meridex/geometry/matrix.h"
#include "meridex/geometry/transform.h"
#include "meridex/geometry/min_area_rect.h"
#include "meridex/geometry/sampling.h"
#include "meridex/geometry/set_operations.h"
#include "meridex/geometry/hull.h"
#include "meridex/geometry/simplify.h"
#include "meridex/geometry/point_chains.h"
#include "meridex/geometry/correct.h"
#include "meridex/geometry/unique.h"
#include "meridex/geometry/reverse.h"
#include "meridex/geometry/envelope.h"
#include "meridex/geometry/centroid.h"
#include "meridex/geometry/within.h"
#include "meridex/geometry/covered_by.h"
#include "meridex/geometry/distance.h"
#include "meridex/geometry/disjoint.h"
#include "meridex/geometry/intersects.h"
#include "meridex/geometry/equals.h"
#include "meridex/geometry/relate.h"
#include "meridex/geometry/shape_tests.h"
#include "meridex/geometry/validity.h"
