/* The spatial predicates: intersects, disjoint, within, covered_by, equals, crosses, overlaps and
 * touches, each one overloaded name over pairs of geometry classes.
 *
 * What SWIG sees here is a declaration list, not the library headers.  The order of each list is
 * the module's interface: the dispatcher tries the overloads in declaration order and lists the
 * prototypes in that order when nothing fits, so the lists below must not be reordered.  Every
 * overload takes both geometries by const reference: no copy, no conversion between classes, and
 * each class admits only its own proxies (a ring is never taken for a line string, an integer
 * class never for its float twin).
 *
 * The declarations carry no comments: the predicates have no help texts.
 *
 * Reading the lists: a family row names a first family and the second families in order, and
 * stands for the float run (all classes 2f) followed by the integer run (all classes 2i).  The
 * count in front is the number of second families.  A pair row names two classes directly.
 * Where a list wants all float runs before the integer runs (touches), it uses the run rows
 * with their suffix. */

#ifndef PYOVIX_GEOMETRY_PREDICATES_I
#define PYOVIX_GEOMETRY_PREDICATES_I

%include "frame.i"
%include "geometry/sequences.i"

%{
#include "meridex/geometry.h"
%}

/* One overload. */
%define %geometry_predicate_pair(NAME, A, B)
bool NAME(A const &, B const &);
%enddef

/* One run: first class A##K against the second families, all with the suffix K. */
%define %geometry_predicate_run1(NAME, A, K, B1)
%geometry_predicate_pair(NAME, A##K, B1##K)
%enddef
%define %geometry_predicate_run2(NAME, A, K, B1, B2)
%geometry_predicate_run1(NAME, A, K, B1) %geometry_predicate_pair(NAME, A##K, B2##K)
%enddef
%define %geometry_predicate_run3(NAME, A, K, B1, B2, B3)
%geometry_predicate_run2(NAME, A, K, B1, B2) %geometry_predicate_pair(NAME, A##K, B3##K)
%enddef
%define %geometry_predicate_run4(NAME, A, K, B1, B2, B3, B4)
%geometry_predicate_run3(NAME, A, K, B1, B2, B3) %geometry_predicate_pair(NAME, A##K, B4##K)
%enddef
%define %geometry_predicate_run5(NAME, A, K, B1, B2, B3, B4, B5)
%geometry_predicate_run4(NAME, A, K, B1, B2, B3, B4) %geometry_predicate_pair(NAME, A##K, B5##K)
%enddef
%define %geometry_predicate_run6(NAME, A, K, B1, B2, B3, B4, B5, B6)
%geometry_predicate_run5(NAME, A, K, B1, B2, B3, B4, B5) %geometry_predicate_pair(NAME, A##K, B6##K)
%enddef
%define %geometry_predicate_run7(NAME, A, K, B1, B2, B3, B4, B5, B6, B7)
%geometry_predicate_run6(NAME, A, K, B1, B2, B3, B4, B5, B6) %geometry_predicate_pair(NAME, A##K, B7##K)
%enddef

/* One family row: its float run, then its integer run. */
%define %geometry_predicate_family(N, NAME, A, B...)
%geometry_predicate_run##N(NAME, A, 2f, B)
%geometry_predicate_run##N(NAME, A, 2i, B)
%enddef

namespace meridex {
namespace geometry {

/* within: 81 overloads. */
%geometry_predicate_family(7, within, Point,      Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(6, within, LineString, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(5, within, Ring,       Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(5, within, Polygon,    Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(5, within, Rect,       Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(5, within, RotateRect, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(5, within, Circle,     Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_pair(within, MultiPolygon2f, MultiPolygon2f)
%geometry_predicate_pair(within, MultiPolygon2f, Ring2f)
%geometry_predicate_pair(within, MultiPolygon2f, Polygon2f)
%geometry_predicate_pair(within, Ring2f,         MultiPolygon2f)
%geometry_predicate_pair(within, Polygon2f,      MultiPolygon2f)

/* covered_by: 63 overloads. */
%geometry_predicate_family(7, covered_by, Point,      Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(5, covered_by, LineString, LineString, Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(4, covered_by, Ring,       Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(4, covered_by, Polygon,    Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(4, covered_by, Rect,       Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(4, covered_by, RotateRect, Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(1, covered_by, Circle,     Circle)
%geometry_predicate_pair(covered_by, Point2f,        MultiPolygon2f)
%geometry_predicate_pair(covered_by, LineString2f,   MultiPolygon2f)
%geometry_predicate_pair(covered_by, Ring2f,         MultiPolygon2f)
%geometry_predicate_pair(covered_by, Polygon2f,      MultiPolygon2f)
%geometry_predicate_pair(covered_by, MultiPolygon2f, MultiPolygon2f)

/* disjoint: 106 overloads. */
%geometry_predicate_family(7, disjoint, Point,      Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, disjoint, LineString, Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, disjoint, Ring,       Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, disjoint, Polygon,    Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, disjoint, Rect,       Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, disjoint, RotateRect, Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, disjoint, Circle,     Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_pair(disjoint, Line2f,         Line2f)
%geometry_predicate_pair(disjoint, MultiPolygon2f, Point2f)
%geometry_predicate_pair(disjoint, MultiPolygon2f, LineString2f)
%geometry_predicate_pair(disjoint, MultiPolygon2f, Ring2f)
%geometry_predicate_pair(disjoint, MultiPolygon2f, Polygon2f)
%geometry_predicate_pair(disjoint, MultiPolygon2f, MultiPolygon2f)
%geometry_predicate_pair(disjoint, Line2f,         Ellipse2f)
%geometry_predicate_pair(disjoint, Ellipse2f,      Line2f)

/* crosses: 16 overloads. */
%geometry_predicate_family(7, crosses, LineString, Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_pair(crosses, LineString2f,   MultiPolygon2f)
%geometry_predicate_pair(crosses, MultiPolygon2f, LineString2f)

/* touches: 11 overloads, all float runs before the integer runs. */
%geometry_predicate_run2(touches, Ring,    2f, Ring, Polygon)
%geometry_predicate_run2(touches, Polygon, 2f, Ring, Polygon)
%geometry_predicate_run2(touches, Ring,    2i, Ring, Polygon)
%geometry_predicate_run2(touches, Polygon, 2i, Ring, Polygon)
%geometry_predicate_pair(touches, MultiPolygon2f, MultiPolygon2f)
%geometry_predicate_pair(touches, MultiPolygon2f, Ring2f)
%geometry_predicate_pair(touches, MultiPolygon2f, Polygon2f)

/* equals: 48 overloads. */
%geometry_predicate_family(2, equals, Point,      Point, Vector)
%geometry_predicate_family(1, equals, LineString, LineString)
%geometry_predicate_family(4, equals, Ring,       Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(4, equals, Polygon,    Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(4, equals, Rect,       Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(4, equals, RotateRect, Ring, Polygon, Rect, RotateRect)
%geometry_predicate_family(1, equals, Circle,     Circle)
%geometry_predicate_family(2, equals, Vector,     Point, Vector)
%geometry_predicate_pair(equals, Line2f,         Line2f)
%geometry_predicate_pair(equals, MultiPolygon2f, MultiPolygon2f)
%geometry_predicate_pair(equals, MultiPolygon2f, Polygon2f)
%geometry_predicate_pair(equals, Polygon2f,      MultiPolygon2f)

/* intersects: 105 overloads. */
%geometry_predicate_family(7, intersects, Point,      Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, intersects, LineString, Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, intersects, Ring,       Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, intersects, Polygon,    Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, intersects, Rect,       Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, intersects, RotateRect, Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_family(7, intersects, Circle,     Point, LineString, Ring, Polygon, Rect, RotateRect, Circle)
%geometry_predicate_pair(intersects, Line2f,         Line2f)
%geometry_predicate_pair(intersects, MultiPolygon2f, MultiPolygon2f)
%geometry_predicate_pair(intersects, MultiPolygon2f, Ring2f)
%geometry_predicate_pair(intersects, MultiPolygon2f, Polygon2f)
%geometry_predicate_pair(intersects, Line2f,         Ellipse2f)
%geometry_predicate_pair(intersects, Ellipse2f,      Line2f)
%geometry_predicate_pair(intersects, MultiPolygon2i, MultiPolygon2i)

/* overlaps: 13 overloads. */
%geometry_predicate_family(2, overlaps, Ring,    Ring, Polygon)
%geometry_predicate_family(2, overlaps, Polygon, Ring, Polygon)
%geometry_predicate_family(1, overlaps, Rect,    Rect)
%geometry_predicate_pair(overlaps, MultiPolygon2f, MultiPolygon2f)
%geometry_predicate_pair(overlaps, MultiPolygon2f, Ring2f)
%geometry_predicate_pair(overlaps, MultiPolygon2f, Polygon2f)

}  // namespace geometry
}  // namespace meridex

#endif
