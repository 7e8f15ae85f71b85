/* The geometry library's shapes described by a few numbers: segments, lines, rays, circles,
 * axis-aligned rectangles, ellipses and arcs.
 *
 * As in the value classes, SWIG sees a declaration list, not the library headers: constructor
 * order, parameter spelling (`Point` by value, `Elem const &`, `Vector const &`) and the fields
 * are the module's interface and are written here as the wrappers must show them.  The real
 * headers reach the compiler through the umbrella header.
 *
 * Help texts: geometry/shapes_help.tsv, through the generated geometry/shapes_help.i. */

#ifndef PYOVIX_GEOMETRY_SHAPES_I
#define PYOVIX_GEOMETRY_SHAPES_I

%include "frame.i"
%include "geometry/values.i"
%include "geometry/shapes_help.i"

%{
#include "meridex/geometry.h"
%}

%include <std_pair.i>

/* -------------------------------------------------------------------------------------------
 * Deleting an object that views may still point into.
 *
 * A view keeps the Python object of its owner alive, but an explicit delete_<Class> on that
 * owner would free the library object under the view.  So a delete called on a Python instance
 * hands the object to a hidden owning proxy stored on that instance: the instance's own proxy
 * is left without an address at once (later calls see a deleted object), and the object is
 * freed when the instance, and with it every view that keeps it, is gone.  A delete called on
 * a bare proxy (the release of the last owner) frees at once.
 *
 * Usage: %geometry_deferred_delete(SWIGTYPE_ descriptor of the class, qualified destructor name)
 * before the class (or its %template), for every class whose proxies hand out views into their
 * object.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {

PyObject *geometry_released_attribute = NULL;

/* True when the object now belongs to a hidden proxy on the instance; false when the caller
   must free it itself. */
bool geometry_defer_delete(PyObject *obj, void *ptr, swig_type_info *type) {
  if (!ptr || !obj || obj == Py_None || SwigPyObject_Check(obj) || !geometry_released_attribute) return false;
  PyObject *keeper = SwigPyObject_New(ptr, type, SWIG_POINTER_OWN);
  if (!keeper) {
    PyErr_Clear();
    return false;
  }
  if (PyObject_SetAttr(obj, geometry_released_attribute, keeper) != 0) {
    PyErr_Clear();
    reinterpret_cast<SwigPyObject *>(keeper)->own = 0;
    Py_DECREF(keeper);
    return false;
  }
  Py_DECREF(keeper);
  return true;
}

}  // namespace
%}
%init %{
  geometry_released_attribute = PyUnicode_InternFromString("__swig_released");
  if (!geometry_released_attribute) {
    return NULL;
  }
%}
%define %geometry_deferred_delete(DESCRIPTOR, DESTRUCTOR...)
%feature("action") DESTRUCTOR %{
  if (!geometry_defer_delete(swig_obj[0], arg1, DESCRIPTOR)) delete arg1;
%}
%enddef

%define %geometry_deferred_delete_class(NAME)
%geometry_deferred_delete(SWIGTYPE_p_meridex__geometry__##NAME, meridex::geometry::NAME::~NAME)
%enddef
%geometry_deferred_delete_class(Segment2f)
%geometry_deferred_delete_class(Segment2i)
%geometry_deferred_delete_class(Ray2f)
%geometry_deferred_delete_class(Ray2i)
%geometry_deferred_delete_class(Circle2f)
%geometry_deferred_delete_class(Circle2i)
%geometry_deferred_delete_class(Rect2f)
%geometry_deferred_delete_class(Rect2i)
%geometry_deferred_delete_class(Ellipse2f)
%geometry_deferred_delete_class(Arc2f)
%geometry_deferred_delete(SWIGTYPE_p_std__pairT_meridex__geometry__Point2f_meridex__geometry__Point2f_t,
                          std::pair<meridex::geometry::Point2f, meridex::geometry::Point2f>::~pair)
%geometry_deferred_delete(SWIGTYPE_p_std__pairT_meridex__geometry__Point2i_meridex__geometry__Point2i_t,
                          std::pair<meridex::geometry::Point2i, meridex::geometry::Point2i>::~pair)

/* The ends of a segment are the pair's fields; the pair classes are what reads and writes them,
 * so they come before the segments that derive from them. */
%template(Point2fPair) std::pair<meridex::geometry::Point2f, meridex::geometry::Point2f>;
%template(Point2iPair) std::pair<meridex::geometry::Point2i, meridex::geometry::Point2i>;

namespace meridex {
namespace geometry {

struct Line2f;
struct Segment2i;

/* -------------------------------------------------------------------------------------------
 * Segments: the ends are the pair base's `first` and `second`.
 * ------------------------------------------------------------------------------------------- */
struct Segment2f : public std::pair<Point2f, Point2f>, public IGeometry {
  typedef Point2f Point;
  typedef Vector2f Vector;

  Segment2f();
  Segment2f(const Segment2i& segment);
  Segment2f(const Point& first, const Point& second);
  Segment2f(const Point& p, const Vector& v, const float& length);

  int type() const;
  float length() const;
  Line2f in_line() const;
  Radian azimuth() const;
  bool is_point() const;
};

struct Segment2i : public std::pair<Point2i, Point2i>, public IGeometry {
  typedef Point2i Point;
  typedef Vector2i Vector;

  Segment2i();
  Segment2i(const Point& first, const Point& second);
  /* A zero vector has no direction to go the length along: the library refuses it (the end
     would be NaN before rounding), and so does the wrapper, with OverflowError. */
  Segment2i(const Point& p, const Vector& v, const float& length);

  int type() const;
  float length() const;
  Line2f in_line() const;
  Radian azimuth() const;
  bool is_point() const;
};

/* -------------------------------------------------------------------------------------------
 * The infinite line a*x + b*y + c = 0; no default constructor, no equality.
 * ------------------------------------------------------------------------------------------- */
struct Line2f : public IGeometry {
  typedef float Elem;
  typedef Point2f Point;
  typedef Vector2f Vector;
  typedef Segment2f Segment;

  Elem a;
  Elem b;
  Elem c;

  Line2f(Elem a, Elem b, Elem c);
  Line2f(const Point& p1, const Point& p2);
  Line2f(const Point& p, const Vector& v);
  Line2f(const Segment& s);
  Line2f(const Segment2i& s);

  int type() const;
  Point2f passing_point() const;
  Radian azimuth() const;
  Point2f intersection_by_y(Elem value) const;
  Point2f intersection_by_x(Elem value) const;
};

/* -------------------------------------------------------------------------------------------
 * Rays: a start point and a direction, stored as given.
 * ------------------------------------------------------------------------------------------- */
struct Ray2f : public IGeometry {
  typedef Point2f Point;
  typedef Vector2f Vector;

  Point start;
  Vector direction;

  Ray2f(Point start, const Vector& direction);
  Ray2f(const Point& a, const Point& b);

  int type() const;
  Radian azimuth() const;
  Line2f in_line() const;
};

struct Ray2i : public IGeometry {
  typedef Point2i Point;
  typedef Vector2i Vector;

  Point start;
  Vector direction;

  Ray2i(Point start, const Vector& direction);
  Ray2i(const Point& a, const Point& b);

  int type() const;
  Radian azimuth() const;
  Line2f in_line() const;
};

/* -------------------------------------------------------------------------------------------
 * Circles: the radius is a float in both classes.
 * ------------------------------------------------------------------------------------------- */
struct Circle2f : public IGeometry {
  typedef Point2f Point;

  Point center;
  float radius;

  Circle2f();
  Circle2f(Point center, float radius);

  int type() const;
  bool operator==(const Circle2f& other) const;
  float area() const;
  float perimeter() const;
};

struct Circle2i : public IGeometry {
  typedef Point2i Point;

  Point center;
  float radius;

  Circle2i();
  Circle2i(Point center, float radius);

  int type() const;
  bool operator==(const Circle2i& other) const;
  float area() const;
  float perimeter() const;
};

/* -------------------------------------------------------------------------------------------
 * Axis-aligned rectangles: the minimum corner and the size.
 * ------------------------------------------------------------------------------------------- */
struct Rect2i;

struct Rect2f : public IGeometry {
  typedef Point2f Point;
  typedef Size2f Size;
  typedef float Elem;

  Point min_corner;
  Size size;

  Rect2f();
  Rect2f(const Rect2i& rect);
  Rect2f(Point min_corner, Size size);
  Rect2f(Point min_corner, const Elem& w, const Elem& h);
  Rect2f(const Point& a, const Point& b);

  int type() const;
  bool operator==(const Rect2f& other) const;
  Point2f xmin_ymin() const;
  Point2f xmax_ymin() const;
  Point2f xmax_ymax() const;
  Point2f xmin_ymax() const;
  float area() const;
  float perimeter() const;
  float long_side() const;
  float short_side() const;
  Ring2f to_ring() const;
};

struct Rect2i : public IGeometry {
  typedef Point2i Point;
  typedef Size2i Size;
  typedef int Elem;

  Point min_corner;
  Size size;

  Rect2i();
  /* Corners beyond the 32-bit range (or NaN) raise OverflowError instead of wrapping. */
  Rect2i(const Rect2f& rect);
  Rect2i(Point min_corner, Size size);
  Rect2i(Point min_corner, const Elem& w, const Elem& h);
  Rect2i(const Point& a, const Point& b);

  int type() const;
  bool operator==(const Rect2i& other) const;
  Point2i xmin_ymin() const;
  Point2i xmax_ymin() const;
  Point2i xmax_ymax() const;
  Point2i xmin_ymax() const;
  int area() const;
  int perimeter() const;
  int long_side() const;
  int short_side() const;
  Ring2i to_ring() const;
};

/* -------------------------------------------------------------------------------------------
 * The rotated ellipse.  The two forms that check their semi-axes fail with a C string, which
 * the frame raises as ValueError carrying that message.
 * ------------------------------------------------------------------------------------------- */
struct Ellipse2f : public IGeometry {
  typedef Point2f Point;
  typedef Size2f Axis;
  typedef Segment2f Focus;
  typedef Rect2f Rect;

  Point center;
  Axis axis;
  Radian radian;

  Ellipse2f();
  Ellipse2f(Point center, float major_semi_axis, float minor_semi_axis, Radian radian = Radian(0));
  Ellipse2f(Point center, Axis axis, Radian radian = Radian(0));
  Ellipse2f(const Point& focus1, const Point& focus2, const Point& point);
  Ellipse2f(float a, float b, float d = 1, Point center = Point());

  int type() const;
  bool operator==(const Ellipse2f& other) const;
  Focus focus() const;
  float ecc() const;
  float area() const;
  Rect bounding_box() const;
  Ellipse2f& correct();
};

/* -------------------------------------------------------------------------------------------
 * The circular arc from the start to the end angle, towards +y.
 * ------------------------------------------------------------------------------------------- */
struct Arc2f : public IGeometry {
  typedef Point2f Point;

  Point center;
  float radius;
  Radian start_angle;
  Radian end_angle;

  Arc2f();
  Arc2f(Point center, float radius, Radian start_angle, Radian end_angle);

  int type() const;
  bool operator==(const Arc2f& other) const;
  Radian angle() const;
  float length() const;
  Arc2f& norm(float divisor = 6.2831855f);
};

}  // namespace geometry
}  // namespace meridex

#endif
