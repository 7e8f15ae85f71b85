/* The geometry library's point sequences (line strings, rings, multi-points) and collections
 * (multi-segments, multi-line-strings, multi-polygons), with the container classes they are
 * built on.
 *
 * Each of these types is a standard vector of its elements with IGeometry as second base; the
 * container templates below make that base a Python list class, so the list protocol works on
 * the geometry objects in place.  The point and ring vectors come with the value classes, which
 * need them first.
 *
 * Help texts: geometry/sequences_help.tsv, through the generated geometry/sequences_help.i. */

#ifndef PYOVIX_GEOMETRY_SEQUENCES_I
#define PYOVIX_GEOMETRY_SEQUENCES_I

%include "frame.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences_help.i"

%{
#include <list>
#include "meridex/geometry.h"
%}

/* -------------------------------------------------------------------------------------------
 * Containers.
 * ------------------------------------------------------------------------------------------- */
%geometry_deferred_delete_class(LineString2f)
%geometry_deferred_delete_class(LineString2i)
%geometry_deferred_delete_class(Ring2f)
%geometry_deferred_delete_class(Ring2i)
%geometry_deferred_delete_class(MultiPoint2f)
%geometry_deferred_delete_class(MultiPoint2i)
%geometry_deferred_delete_class(MultiSegment2f)
%geometry_deferred_delete_class(MultiLineString2f)
%geometry_deferred_delete_class(MultiLineString2i)
%geometry_deferred_delete_class(MultiPolygon2f)
%geometry_deferred_delete_class(MultiPolygon2i)
%define %geometry_deferred_delete_container(KIND, ELEM)
%geometry_deferred_delete(SWIGTYPE_p_std__##KIND##T_meridex__geometry__##ELEM##_std__allocatorT_meridex__geometry__##ELEM##_t_t,
                          std::KIND<meridex::geometry::ELEM>::~KIND)
%enddef
%geometry_deferred_delete_container(list, Point2f)
%geometry_deferred_delete_container(list, Point2i)
%geometry_deferred_delete_container(vector, Segment2f)
%geometry_deferred_delete_container(vector, LineString2f)
%geometry_deferred_delete_container(vector, LineString2i)
%geometry_deferred_delete_container(vector, Polygon2f)
%geometry_deferred_delete_container(vector, Polygon2i)

%frame_sequence(Point2fList, std::list<meridex::geometry::Point2f>)
%frame_sequence(Point2iList, std::list<meridex::geometry::Point2i>)
%frame_sequence(Segment2fVec, std::vector<meridex::geometry::Segment2f>)
%frame_sequence(RotateRect2fVec, std::vector<meridex::geometry::RotateRect2f>)
%frame_sequence(LineString2fVec, std::vector<meridex::geometry::LineString2f>)
%frame_sequence(LineString2iVec, std::vector<meridex::geometry::LineString2i>)
%frame_sequence(Polygon2fVec, std::vector<meridex::geometry::Polygon2f>)
%frame_sequence(Polygon2iVec, std::vector<meridex::geometry::Polygon2i>)

/* -------------------------------------------------------------------------------------------
 * Point lists.  A point-list parameter takes None (refused later as a null reference), a
 * Point2fList proxy as it is, or any iterable of point proxies read once into a temporary list;
 * no other proxy is ever read element by element.  The test cannot look at a one-pass iterable
 * (a generator) without using it up, so it keeps what it read for the conversion that follows.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {

/* The iterable the last test had to read, and what it read. */
PyObject *geometry_point_list_source = NULL;
PyObject *geometry_point_list_items = NULL;

void geometry_point_list_forget() {
  Py_CLEAR(geometry_point_list_source);
  Py_CLEAR(geometry_point_list_items);
}

/* The items of an iterable as a tuple holding them (new reference): the object itself when it
   is one, else what the last test read of it, else one fresh pass.  NULL, error cleared, when it
   is not iterable. */
PyObject *geometry_point_list_fast(PyObject *obj, bool keep) {
  if (obj == geometry_point_list_source && geometry_point_list_items) {
    PyObject *items = geometry_point_list_items;
    Py_INCREF(items);
    if (!keep) geometry_point_list_forget();
    return items;
  }
  /* A tuple of its own: converting an item may run Python code that changes a list. */
  PyObject *items = PyTuple_Check(obj) ? (Py_INCREF(obj), obj) : PySequence_Tuple(obj);
  if (!items) {
    PyErr_Clear();
    return NULL;
  }
  if (keep && items != obj) {
    geometry_point_list_forget();
    Py_INCREF(obj);
    Py_INCREF(items);
    geometry_point_list_source = obj;
    geometry_point_list_items = items;
  }
  return items;
}

/* Test mode: builds nothing (a one-pass iterable aside, see above). */
int geometry_point_list_check(PyObject *obj, swig_type_info *list_type, swig_type_info *point_type) {
  if (obj == Py_None) return 1;
  if (SWIG_Python_GetSwigThis(obj)) {
    return SWIG_IsOK(SWIG_ConvertPtr(obj, 0, list_type, SWIG_POINTER_NO_NULL)) ? 1 : 0;
  }
  PyObject *items = geometry_point_list_fast(obj, true);
  if (!items) return 0;
  int ok = 1;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(items);
  for (Py_ssize_t i = 0; i < n && ok; ++i) {
    PyObject *item = PySequence_Fast_GET_ITEM(items, i);
    ok = item == Py_None || SWIG_IsOK(SWIG_ConvertPtr(item, 0, point_type, 0));
  }
  Py_DECREF(items);
  return ok;
}

/* Conversion: *out is the caller's list proxy's own list, or temp filled with copies of the
   points; null for None.  A failed conversion leaves temp empty. */
template <class P>
int geometry_point_list_get(PyObject *obj, swig_type_info *list_type, swig_type_info *point_type,
                            std::list<P> &temp, std::list<P> **out) {
  *out = 0;
  if (obj == Py_None) return SWIG_OK;
  if (SWIG_Python_GetSwigThis(obj)) {
    void *argp = 0;
    const int res = SWIG_ConvertPtr(obj, &argp, list_type, 0);
    if (SWIG_IsOK(res)) *out = reinterpret_cast<std::list<P> *>(argp);
    return res;
  }
  PyObject *items = geometry_point_list_fast(obj, false);
  if (!items) return SWIG_TypeError;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(items);
  for (Py_ssize_t i = 0; i < n; ++i) {
    void *argp = 0;
    const int res = SWIG_ConvertPtr(PySequence_Fast_GET_ITEM(items, i), &argp, point_type, 0);
    if (!SWIG_IsOK(res) || !argp) {
      temp.clear();
      Py_DECREF(items);
      return SWIG_TypeError;
    }
    temp.push_back(*reinterpret_cast<P *>(argp));
  }
  Py_DECREF(items);
  *out = &temp;
  return SWIG_OK;
}

}  // namespace
%}

%define %geometry_point_list(POINT)
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::list<POINT, std::allocator<POINT> > const & {
  $1 = geometry_point_list_check($input, $descriptor, $descriptor(POINT *));
}
%typemap(in, noblock=1) std::list<POINT, std::allocator<POINT> > const & (std::list<POINT> temp, int res = 0) {
  res = geometry_point_list_get($input, $descriptor, $descriptor(POINT *), temp, &$1);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!$1) {
    %argument_nullref("$type", $symname, $argnum);
  }
}
%typemap(freearg) std::list<POINT, std::allocator<POINT> > const & "";
%enddef
%geometry_point_list(meridex::geometry::Point2f)
%geometry_point_list(meridex::geometry::Point2i)

/* The initializer-list constructors stay in the overload lists, though no Python object reaches them. */
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::LineString2f::LineString2f;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::LineString2i::LineString2i;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::Ring2f::Ring2f;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::Ring2i::Ring2i;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::MultiPoint2f::MultiPoint2f;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::MultiPoint2i::MultiPoint2i;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::MultiSegment2f::MultiSegment2f;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::MultiLineString2f::MultiLineString2f;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::MultiLineString2i::MultiLineString2i;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::MultiPolygon2f::MultiPolygon2f;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::MultiPolygon2i::MultiPolygon2i;

namespace meridex {
namespace geometry {

struct LineString2i;
struct MultiPoint2i;
struct MultiPolygon2i;
struct MultiLineString2i;

/* -------------------------------------------------------------------------------------------
 * Point sequences.  The integer forms from float ones round to nearest; a coordinate whose
 * integer lies beyond 32 bits (or NaN) raises OverflowError and builds nothing.
 * ------------------------------------------------------------------------------------------- */
struct LineString2f : public std::vector<Point2f>, public IGeometry {
  typedef Point2f Point;
  LineString2f();
  LineString2f(const LineString2i& line);
  LineString2f(const Point& first, const Point& second);
  LineString2f(const std::initializer_list<Point>& points);
  LineString2f(const std::list<Point>& points);
  int type() const;
  float length() const;
};

struct LineString2i : public std::vector<Point2i>, public IGeometry {
  typedef Point2i Point;
  LineString2i();
  LineString2i(const Point& first, const Point& second);
  LineString2i(const std::initializer_list<Point>& points);
  LineString2i(const std::list<Point>& points);
  int type() const;
  float length() const;
};

struct Ring2f : public std::vector<Point2f>, public IGeometry {
  typedef Point2f Point;
  Ring2f();
  Ring2f(const Ring2i& ring);
  Ring2f(const std::initializer_list<Point>& points);
  Ring2f(const std::list<Point>& points);
  int type() const;
  float area() const;
  float perimeter() const;
};

struct Ring2i : public std::vector<Point2i>, public IGeometry {
  typedef Point2i Point;
  Ring2i();
  Ring2i(const Ring2f& ring);
  Ring2i(const std::initializer_list<Point>& points);
  Ring2i(const std::list<Point>& points);
  int type() const;
  float area() const;
  float perimeter() const;
};

struct MultiPoint2f : public std::vector<Point2f>, public IGeometry {
  typedef Point2f Point;
  MultiPoint2f();
  MultiPoint2f(const MultiPoint2i& points);
  MultiPoint2f(const std::initializer_list<Point>& points);
  MultiPoint2f(const std::list<Point>& points);
  int type() const;
};

struct MultiPoint2i : public std::vector<Point2i>, public IGeometry {
  typedef Point2i Point;
  MultiPoint2i();
  MultiPoint2i(const MultiPoint2f& points);
  MultiPoint2i(const std::initializer_list<Point>& points);
  MultiPoint2i(const std::list<Point>& points);
  int type() const;
};

/* -------------------------------------------------------------------------------------------
 * Collections: filled through their element vectors; the constructors take no Python sequence.
 * ------------------------------------------------------------------------------------------- */
struct MultiSegment2f : public std::vector<Segment2f>, public IGeometry {
  typedef Segment2f Segment;
  MultiSegment2f();
  MultiSegment2f(const std::initializer_list<Segment>& segments);
  int type() const;
};

struct MultiLineString2f : public std::vector<LineString2f>, public IGeometry {
  typedef LineString2f LineString;
  MultiLineString2f();
  MultiLineString2f(const MultiLineString2i& lines);
  MultiLineString2f(const std::initializer_list<LineString>& lines);
  int type() const;
};

struct MultiLineString2i : public std::vector<LineString2i>, public IGeometry {
  typedef LineString2i LineString;
  MultiLineString2i();
  MultiLineString2i(const std::initializer_list<LineString>& lines);
  int type() const;
};

struct MultiPolygon2f : public std::vector<Polygon2f>, public IGeometry {
  typedef Polygon2f Polygon;
  MultiPolygon2f();
  MultiPolygon2f(const MultiPolygon2i& polygons);
  MultiPolygon2f(const std::initializer_list<Polygon>& polygons);
  MultiPolygon2f(const std::list<Polygon>& polygons);
  int type() const;
};

struct MultiPolygon2i : public std::vector<Polygon2i>, public IGeometry {
  typedef Polygon2i Polygon;
  MultiPolygon2i();
  MultiPolygon2i(const MultiPolygon2f& polygons);
  MultiPolygon2i(const std::initializer_list<Polygon>& polygons);
  MultiPolygon2i(const std::list<Polygon>& polygons);
  int type() const;
};

}  // namespace geometry
}  // namespace meridex

#endif
