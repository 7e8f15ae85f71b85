/* Set operations, hulls, simplification, sampling, appending and the editors of the geometry
 * library, as module-level functions.
 *
 * Each name is one overloaded function; its variants are tried in the order of the lists below,
 * and that order is also the order of the prototypes in the overload error.  The lists are the
 * single source of the declarations: one line per overload.
 *
 * Output arguments are existing proxies whose objects the library fills in place.  The library
 * computes every result before it touches the output, so an output that is also an input, or a
 * multi-point appended to itself, reads the input as it was, and a library exception leaves the
 * output as it was.  Returning forms answer a new proxy that owns a copy independent of the
 * arguments.
 *
 * The declarations carry no comments: the names have no help text. */

#ifndef PYOVIX_GEOMETRY_SETOPS_I
#define PYOVIX_GEOMETRY_SETOPS_I

%include "frame.i"
%include "geometry/sequences.i"

%{
#include "meridex/geometry.h"
%}

/* Output-argument forms: two inputs, one output. */
%define %geometry_out2(NAME, A, B, OUT)
void NAME(const A &, const B &, OUT &);
%enddef

/* Returning forms of two inputs. */
%define %geometry_ret2(NAME, A, B, RESULT)
RESULT NAME(const A &, const B &);
%enddef

/* One input, one output. */
%define %geometry_out1(NAME, A, OUT)
void NAME(const A &, OUT &);
%enddef

/* Returning forms of one input. */
%define %geometry_ret1(NAME, A, RESULT)
RESULT NAME(const A &);
%enddef

/* Editors of one geometry in place. */
%define %geometry_edit(NAME, T)
void NAME(T &);
%enddef

namespace meridex {
namespace geometry {

/* ---- intersection ---------------------------------------------------------------------- */
%geometry_out2(intersection, Point2f, Point2f, MultiPoint2f)
%geometry_out2(intersection, Point2f, LineString2f, MultiPoint2f)
%geometry_out2(intersection, Point2f, Ring2f, MultiPoint2f)
%geometry_out2(intersection, Point2f, Polygon2f, MultiPoint2f)
%geometry_out2(intersection, Point2f, Rect2f, MultiPoint2f)
%geometry_out2(intersection, Point2f, RotateRect2f, MultiPoint2f)
%geometry_out2(intersection, Point2i, Point2i, MultiPoint2i)
%geometry_out2(intersection, Point2i, LineString2i, MultiPoint2i)
%geometry_out2(intersection, Point2i, Ring2i, MultiPoint2i)
%geometry_out2(intersection, Point2i, Polygon2i, MultiPoint2i)
%geometry_out2(intersection, Point2i, Rect2i, MultiPoint2i)
%geometry_out2(intersection, Point2i, RotateRect2i, MultiPoint2i)
%geometry_out2(intersection, LineString2f, Point2f, MultiPoint2f)
%geometry_out2(intersection, LineString2f, LineString2f, MultiPoint2f)
%geometry_out2(intersection, LineString2f, Ring2f, MultiPoint2f)
%geometry_out2(intersection, LineString2f, Polygon2f, MultiPoint2f)
%geometry_out2(intersection, LineString2f, RotateRect2f, MultiPoint2f)
%geometry_out2(intersection, LineString2i, Point2i, MultiPoint2i)
%geometry_out2(intersection, LineString2i, LineString2i, MultiPoint2i)
%geometry_out2(intersection, LineString2i, Ring2i, MultiPoint2i)
%geometry_out2(intersection, LineString2i, Polygon2i, MultiPoint2i)
%geometry_out2(intersection, LineString2i, RotateRect2i, MultiPoint2i)
%geometry_out2(intersection, Ring2f, Point2f, MultiPoint2f)
%geometry_out2(intersection, Ring2f, LineString2f, MultiPoint2f)
%geometry_out2(intersection, Ring2f, Ring2f, MultiPolygon2f)
%geometry_out2(intersection, Ring2f, Polygon2f, MultiPolygon2f)
%geometry_out2(intersection, Ring2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(intersection, Ring2f, RotateRect2f, MultiPolygon2f)
%geometry_out2(intersection, Ring2i, Point2i, MultiPoint2i)
%geometry_out2(intersection, Ring2i, LineString2i, MultiPoint2i)
%geometry_out2(intersection, Ring2i, Ring2i, MultiPolygon2i)
%geometry_out2(intersection, Ring2i, Polygon2i, MultiPolygon2i)
%geometry_out2(intersection, Ring2i, RotateRect2i, MultiPolygon2i)
%geometry_out2(intersection, Polygon2f, Point2f, MultiPoint2f)
%geometry_out2(intersection, Polygon2f, LineString2f, MultiPoint2f)
%geometry_out2(intersection, Polygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(intersection, Polygon2f, Polygon2f, MultiPolygon2f)
%geometry_out2(intersection, Polygon2f, RotateRect2f, MultiPolygon2f)
%geometry_out2(intersection, Polygon2i, Point2i, MultiPoint2i)
%geometry_out2(intersection, Polygon2i, LineString2i, MultiPoint2i)
%geometry_out2(intersection, Polygon2i, Ring2i, MultiPolygon2i)
%geometry_out2(intersection, Polygon2i, Polygon2i, MultiPolygon2i)
%geometry_out2(intersection, Polygon2i, RotateRect2i, MultiPolygon2i)
%geometry_out2(intersection, RotateRect2f, Point2f, MultiPoint2f)
%geometry_out2(intersection, RotateRect2f, LineString2f, MultiPoint2f)
%geometry_out2(intersection, RotateRect2f, Ring2f, MultiPolygon2f)
%geometry_out2(intersection, RotateRect2f, Polygon2f, MultiPolygon2f)
%geometry_out2(intersection, RotateRect2f, RotateRect2f, MultiPolygon2f)
%geometry_out2(intersection, RotateRect2i, Point2i, MultiPoint2i)
%geometry_out2(intersection, RotateRect2i, LineString2i, MultiPoint2i)
%geometry_out2(intersection, RotateRect2i, Ring2i, MultiPolygon2i)
%geometry_out2(intersection, RotateRect2i, Polygon2i, MultiPolygon2i)
%geometry_out2(intersection, RotateRect2i, RotateRect2i, MultiPolygon2i)
%geometry_out2(intersection, Line2f, Line2f, Point2f)
%geometry_out2(intersection, Line2f, Circle2f, MultiPoint2f)
%geometry_out2(intersection, Circle2f, Line2f, MultiPoint2f)
%geometry_out2(intersection, MultiPolygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(intersection, MultiPolygon2f, Polygon2f, MultiPolygon2f)
%geometry_out2(intersection, MultiPolygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(intersection, Polygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(intersection, Ellipse2f, Line2f, MultiPoint2f)
%geometry_out2(intersection, Line2f, Ellipse2f, MultiPoint2f)
%geometry_out2(intersection, MultiPolygon2i, MultiPolygon2i, MultiPolygon2i)

/* ---- difference (first minus second) ---------------------------------------------------- */
%geometry_out2(difference, Ring2f, Ring2f, MultiPolygon2f)
%geometry_out2(difference, Ring2f, Polygon2f, MultiPolygon2f)
%geometry_out2(difference, Ring2f, Rect2f, MultiPolygon2f)
%geometry_out2(difference, Ring2f, RotateRect2f, MultiPolygon2f)
%geometry_out2(difference, Ring2i, Ring2i, MultiPolygon2i)
%geometry_out2(difference, Ring2i, Polygon2i, MultiPolygon2i)
%geometry_out2(difference, Ring2i, Rect2i, MultiPolygon2i)
%geometry_out2(difference, Ring2i, RotateRect2i, MultiPolygon2i)
%geometry_out2(difference, Polygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(difference, Polygon2f, Polygon2f, MultiPolygon2f)
%geometry_out2(difference, Polygon2f, Rect2f, MultiPolygon2f)
%geometry_out2(difference, Polygon2f, RotateRect2f, MultiPolygon2f)
%geometry_out2(difference, Polygon2i, Ring2i, MultiPolygon2i)
%geometry_out2(difference, Polygon2i, Polygon2i, MultiPolygon2i)
%geometry_out2(difference, Polygon2i, Rect2i, MultiPolygon2i)
%geometry_out2(difference, Polygon2i, RotateRect2i, MultiPolygon2i)
%geometry_out2(difference, Rect2f, Ring2f, MultiPolygon2f)
%geometry_out2(difference, Rect2f, Polygon2f, MultiPolygon2f)
%geometry_out2(difference, Rect2f, Rect2f, MultiPolygon2f)
%geometry_out2(difference, Rect2f, RotateRect2f, MultiPolygon2f)
%geometry_out2(difference, Rect2i, Ring2i, MultiPolygon2i)
%geometry_out2(difference, Rect2i, Polygon2i, MultiPolygon2i)
%geometry_out2(difference, Rect2i, Rect2i, MultiPolygon2i)
%geometry_out2(difference, Rect2i, RotateRect2i, MultiPolygon2i)
%geometry_out2(difference, RotateRect2f, Ring2f, MultiPolygon2f)
%geometry_out2(difference, RotateRect2f, Polygon2f, MultiPolygon2f)
%geometry_out2(difference, RotateRect2f, Rect2f, MultiPolygon2f)
%geometry_out2(difference, RotateRect2f, RotateRect2f, MultiPolygon2f)
%geometry_out2(difference, RotateRect2i, Ring2i, MultiPolygon2i)
%geometry_out2(difference, RotateRect2i, Polygon2i, MultiPolygon2i)
%geometry_out2(difference, RotateRect2i, Rect2i, MultiPolygon2i)
%geometry_out2(difference, RotateRect2i, RotateRect2i, MultiPolygon2i)
%geometry_out2(difference, Ring2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(difference, Polygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(difference, MultiPolygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(difference, MultiPolygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(difference, MultiPolygon2f, Polygon2f, MultiPolygon2f)

/* ---- symmetric difference ---------------------------------------------------------------- */
%geometry_out2(sym_difference, Ring2f, Ring2f, MultiPolygon2f)
%geometry_out2(sym_difference, Ring2f, Polygon2f, MultiPolygon2f)
%geometry_out2(sym_difference, Polygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(sym_difference, Polygon2f, Polygon2f, MultiPolygon2f)
%geometry_out2(sym_difference, Ring2i, Ring2i, MultiPolygon2i)
%geometry_out2(sym_difference, Ring2i, Polygon2i, MultiPolygon2i)
%geometry_out2(sym_difference, Polygon2i, Ring2i, MultiPolygon2i)
%geometry_out2(sym_difference, Polygon2i, Polygon2i, MultiPolygon2i)
%geometry_out2(sym_difference, MultiPolygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(sym_difference, MultiPolygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(sym_difference, MultiPolygon2f, Polygon2f, MultiPolygon2f)

/* ---- union ------------------------------------------------------------------------------- */
%geometry_out2(union_areal, Ring2f, Ring2f, MultiPolygon2f)
%geometry_out2(union_areal, Ring2f, Polygon2f, MultiPolygon2f)
%geometry_out2(union_areal, Polygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(union_areal, Polygon2f, Polygon2f, MultiPolygon2f)
%geometry_out2(union_areal, Ring2i, Ring2i, MultiPolygon2i)
%geometry_out2(union_areal, Ring2i, Polygon2i, MultiPolygon2i)
%geometry_out2(union_areal, Polygon2i, Ring2i, MultiPolygon2i)
%geometry_out2(union_areal, Polygon2i, Polygon2i, MultiPolygon2i)
%geometry_out2(union_areal, MultiPolygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(union_areal, MultiPolygon2f, Ring2f, MultiPolygon2f)
%geometry_out2(union_areal, MultiPolygon2f, Polygon2f, MultiPolygon2f)
%geometry_out2(union_areal, Ring2f, MultiPolygon2f, MultiPolygon2f)
%geometry_out2(union_areal, Polygon2f, MultiPolygon2f, MultiPolygon2f)

/* ---- returning set operations ------------------------------------------------------------ */
%geometry_ret2(return_union_areal, Ring2f, Ring2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, Ring2f, Polygon2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, Polygon2f, Ring2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, Polygon2f, Polygon2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, Ring2i, Ring2i, MultiPolygon2i)
%geometry_ret2(return_union_areal, Ring2i, Polygon2i, MultiPolygon2i)
%geometry_ret2(return_union_areal, Polygon2i, Ring2i, MultiPolygon2i)
%geometry_ret2(return_union_areal, Polygon2i, Polygon2i, MultiPolygon2i)
%geometry_ret2(return_union_areal, MultiPolygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, MultiPolygon2f, Ring2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, MultiPolygon2f, Polygon2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, Ring2f, MultiPolygon2f, MultiPolygon2f)
%geometry_ret2(return_union_areal, Polygon2f, MultiPolygon2f, MultiPolygon2f)

%geometry_ret2(return_sym_difference, Ring2f, Ring2f, MultiPolygon2f)
%geometry_ret2(return_sym_difference, Ring2f, Polygon2f, MultiPolygon2f)
%geometry_ret2(return_sym_difference, Polygon2f, Ring2f, MultiPolygon2f)
%geometry_ret2(return_sym_difference, Polygon2f, Polygon2f, MultiPolygon2f)
%geometry_ret2(return_sym_difference, Ring2i, Ring2i, MultiPolygon2i)
%geometry_ret2(return_sym_difference, Ring2i, Polygon2i, MultiPolygon2i)
%geometry_ret2(return_sym_difference, Polygon2i, Ring2i, MultiPolygon2i)
%geometry_ret2(return_sym_difference, Polygon2i, Polygon2i, MultiPolygon2i)
%geometry_ret2(return_sym_difference, MultiPolygon2f, MultiPolygon2f, MultiPolygon2f)
%geometry_ret2(return_sym_difference, MultiPolygon2f, Ring2f, MultiPolygon2f)
%geometry_ret2(return_sym_difference, MultiPolygon2f, Polygon2f, MultiPolygon2f)

/* ---- convex hull ------------------------------------------------------------------------- */
%geometry_out1(convex_hull, Ring2f, Ring2f)
%geometry_out1(convex_hull, Ring2i, Ring2i)
%geometry_out1(convex_hull, Polygon2f, Ring2f)
%geometry_out1(convex_hull, Polygon2i, Ring2i)
%geometry_out1(convex_hull, MultiPolygon2f, Ring2f)
%geometry_out1(convex_hull, MultiPolygon2i, Ring2i)

%geometry_ret1(return_convex_hull, Ring2f, Ring2f)
%geometry_ret1(return_convex_hull, Ring2i, Ring2i)
%geometry_ret1(return_convex_hull, Polygon2f, Ring2f)
%geometry_ret1(return_convex_hull, Polygon2i, Ring2i)
%geometry_ret1(return_convex_hull, MultiPolygon2f, Ring2f)
%geometry_ret1(return_convex_hull, MultiPolygon2i, Ring2i)

/* ---- simplification ---------------------------------------------------------------------- */
void simplify(LineString2f &, const float &);
void simplify(Ring2f &, const float &);
void simplify(Polygon2f &, const float &);
void simplify(LineString2i &, const float &);
void simplify(Ring2i &, const float &);
void simplify(Polygon2i &, const float &);

LineString2f return_simplify(const LineString2f &, const float &);
Ring2f return_simplify(const Ring2f &, const float &);
Polygon2f return_simplify(const Polygon2f &, const float &);
LineString2i return_simplify(const LineString2i &, const float &);
Ring2i return_simplify(const Ring2i &, const float &);
Polygon2i return_simplify(const Polygon2i &, const float &);

/* ---- sampling ---------------------------------------------------------------------------- */
Ring2f sampling(const Circle2f &, size_t);
Ring2f sampling(const Ellipse2f &, size_t);

%geometry_ret1(segment_sampling, Ring2f, MultiSegment2f)
%geometry_ret1(segment_sampling, Polygon2f, MultiSegment2f)
%geometry_ret1(segment_sampling, MultiPolygon2f, MultiSegment2f)
%geometry_ret1(segment_sampling, Ring2i, MultiSegment2f)
%geometry_ret1(segment_sampling, Polygon2i, MultiSegment2f)
%geometry_ret1(segment_sampling, MultiPolygon2i, MultiSegment2f)

/* ---- append ------------------------------------------------------------------------------ */
void append(LineString2f &, const Point2f &);
void append(LineString2f &, const MultiPoint2f &);
void append(Ring2f &, const Point2f &);
void append(Ring2f &, const MultiPoint2f &);
void append(MultiPoint2f &, const Point2f &);
void append(MultiPoint2f &, const MultiPoint2f &);
void append(LineString2i &, const Point2i &);
void append(LineString2i &, const MultiPoint2i &);
void append(Ring2i &, const Point2i &);
void append(Ring2i &, const MultiPoint2i &);
void append(MultiPoint2i &, const Point2i &);
void append(MultiPoint2i &, const MultiPoint2i &);

/* ---- in-place editors -------------------------------------------------------------------- */
%geometry_edit(clear, LineString2f)
%geometry_edit(clear, Ring2f)
%geometry_edit(clear, Polygon2f)
%geometry_edit(clear, MultiPoint2f)
%geometry_edit(clear, MultiPolygon2f)
%geometry_edit(clear, LineString2i)
%geometry_edit(clear, Ring2i)
%geometry_edit(clear, Polygon2i)
%geometry_edit(clear, MultiPoint2i)
%geometry_edit(clear, MultiPolygon2i)

%geometry_edit(unique, LineString2f)
%geometry_edit(unique, Ring2f)
%geometry_edit(unique, Polygon2f)
%geometry_edit(unique, LineString2i)
%geometry_edit(unique, Ring2i)
%geometry_edit(unique, Polygon2i)
%geometry_edit(unique, MultiPolygon2f)

%geometry_edit(reverse, LineString2f)
%geometry_edit(reverse, Ring2f)
%geometry_edit(reverse, Polygon2f)
%geometry_edit(reverse, LineString2i)
%geometry_edit(reverse, Ring2i)
%geometry_edit(reverse, Polygon2i)
%geometry_edit(reverse, MultiPolygon2f)

%geometry_edit(correct, Ring2f)
%geometry_edit(correct, Ring2i)
%geometry_edit(correct, Polygon2f)
%geometry_edit(correct, Polygon2i)
%geometry_edit(correct, MultiPolygon2f)
%geometry_edit(correct, MultiPolygon2i)
%geometry_edit(correct, Ellipse2f)

/* ---- returning editors ------------------------------------------------------------------- */
%geometry_ret1(return_unique, LineString2f, LineString2f)
%geometry_ret1(return_unique, Ring2f, Ring2f)
%geometry_ret1(return_unique, Polygon2f, Polygon2f)
%geometry_ret1(return_unique, LineString2i, LineString2i)
%geometry_ret1(return_unique, Ring2i, Ring2i)
%geometry_ret1(return_unique, Polygon2i, Polygon2i)
%geometry_ret1(return_unique, MultiPolygon2f, MultiPolygon2f)

%geometry_ret1(return_reverse, LineString2f, LineString2f)
%geometry_ret1(return_reverse, Ring2f, Ring2f)
%geometry_ret1(return_reverse, Polygon2f, Polygon2f)
%geometry_ret1(return_reverse, LineString2i, LineString2i)
%geometry_ret1(return_reverse, Ring2i, Ring2i)
%geometry_ret1(return_reverse, Polygon2i, Polygon2i)
%geometry_ret1(return_reverse, MultiPolygon2f, MultiPolygon2f)

%geometry_ret1(return_correct, Ring2f, Ring2f)
%geometry_ret1(return_correct, Ring2i, Ring2i)
%geometry_ret1(return_correct, Polygon2f, Polygon2f)
%geometry_ret1(return_correct, Polygon2i, Polygon2i)
%geometry_ret1(return_correct, MultiPolygon2f, MultiPolygon2f)
%geometry_ret1(return_correct, MultiPolygon2i, MultiPolygon2i)
%geometry_ret1(return_correct, Ellipse2f, Ellipse2f)

}  // namespace geometry
}  // namespace meridex

#endif
