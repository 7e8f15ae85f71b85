/* The geometry library's shapes described by a few numbers: segments, lines, rays, circles,
 * axis-aligned rectangles, ellipses and arcs.
 *
 * As in the value classes, SWIG sees a declaration list, not the library headers: constructor
 * order, parameter spelling (`Point` by value, `Elem const &`, `Vector const &`) and the fields
 * are the module's interface and are written here as the wrappers must show them.  The real
 * headers reach the compiler through the umbrella header.
 *
 * Help texts are set in the method table at start-up from the table below, so that every text,
 * the overloaded constructors' joined ones included, stands exactly as written. */

#ifndef PYOVIX_GEOMETRY_SHAPES_I
#define PYOVIX_GEOMETRY_SHAPES_I

%include "frame.i"
%include "geometry/values.i"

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

/* -------------------------------------------------------------------------------------------
 * Help texts of the method table.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {

#define GEOMETRY_ELLIPSE_AXES_TEXT(RADIAN_LINE) \
  "\nConstructor to set centre point, major and minor semi-axes and\nrotation angle.\n\n\n" \
  "An exception will be thrown if major_semi_axis or minor_semi_axis is not greater than 0\n" \
  ":type center: :py:class:`Point`\n:param center: Centre point.\n" \
  ":type major_semi_axis: float\n:param major_semi_axis: Major semi-axis.\n" \
  ":type minor_semi_axis: float\n:param minor_semi_axis: Minor semi-axis.\n" RADIAN_LINE \
  ":param radian: Rotation angle around the centre point. same to major_semi_axis.\n" \
  ":raises: meridex::excepts::InvalidArgument if major_semi_axis or\n    minor_semi_axis is not greater than 0."

#define GEOMETRY_ELLIPSE_EQUATION_TEXT(D_LINE, CENTER_LINE) \
  "\n根据椭圆标准方程构建椭圆.\n\n\n.. math::\n\n" \
  "    \\frac{(x - center.x)^2}{a^2} + \\frac{(y - center.y)^2}{b^2} = d (a \\ge\n    b \\gt 0)\n" \
  ":type a: float\n:param a: Major semi axis.\n:type b: float\n:param b: Minor semi axis.\n" \
  D_LINE ":param d: Scale.\n" CENTER_LINE ":param center: 中心点."

#define GEOMETRY_SECTION_SEP "\n\n|\n\n"

#define GEOMETRY_INTERSECTION_TEXT(AXIS, OVERLAP, LINE) \
  "\nIntersection of a line parallel to the " AXIS ".\n\n\n" \
  "- If there is no intersection it will return Point(INT_MIN, INT_MIN)\n" \
  "- If there is a complete overlap it will return " OVERLAP "\n" \
  ":type value: float\n:param value: " LINE "\n" \
  ":rtype: :py:class:`Point`\n:return: NO_DISCARD Point the intersection.\n"

const char *const geometry_shape_docs[][2] = {
  /* Ellipse */
  {"new_Ellipse2f",
   "\n*Overload 1:*\n Default constructor,no initialization." GEOMETRY_SECTION_SEP
   "*Overload 2:*\n" GEOMETRY_ELLIPSE_AXES_TEXT(":type radian: :py:class:`Radian`, optional\n") GEOMETRY_SECTION_SEP
   "*Overload 3:*\n" GEOMETRY_ELLIPSE_AXES_TEXT("") GEOMETRY_SECTION_SEP
   "*Overload 4:*\n\n根据两个焦点和椭圆上一点构建椭圆.\n\n:type focus1: :py:class:`Point`\n:param focus1: 椭圆其中一个焦点.\n"
   ":type focus2: :py:class:`Point`\n:param focus2: 椭圆另一个焦点.\n:type point: :py:class:`Point`\n:param point: 椭圆上一点."
   GEOMETRY_SECTION_SEP
   "*Overload 5:*\n" GEOMETRY_ELLIPSE_EQUATION_TEXT(":type d: float, optional\n", ":type center: :py:class:`Point`, optional\n")
   GEOMETRY_SECTION_SEP
   "*Overload 6:*\n" GEOMETRY_ELLIPSE_EQUATION_TEXT(":type d: float, optional\n", "") GEOMETRY_SECTION_SEP
   "*Overload 7:*\n" GEOMETRY_ELLIPSE_EQUATION_TEXT("", "") "\n"},
  {"Ellipse2f_focus", "椭圆焦点."},
  {"Ellipse2f_ecc", "椭圆离心率."},
  {"Ellipse2f_bounding_box", "Get the bounding box."},
  {"Ellipse2f_center_get", "中心点."},
  {"Ellipse2f_center_set", "中心点."},
  {"Ellipse2f_axis_get", "axis.w means major semi axis, axis.h means minor semi axis."},
  {"Ellipse2f_axis_set", "axis.w means major semi axis, axis.h means minor semi axis."},
  {"Ellipse2f_radian_get", "指向角度, major semi axis direction."},
  {"Ellipse2f_radian_set", "指向角度, major semi axis direction."},

  /* Arc */
  {"new_Arc2f",
   "\n*Overload 1:*\nDefault constructor,no initialization." GEOMETRY_SECTION_SEP
   "*Overload 2:*\n从x轴正方向向y轴正方向描述弧圆心,半径,起始弧度和终止弧度,.\n"},
  {"Arc2f_angle", "Central angle."},
  {"Arc2f_length", "Arc length."},
  {"Arc2f_norm", "Normalized Arc radian."},
  {"Arc2f_center_get", "The centre of the circle corresponding to the arc."},
  {"Arc2f_center_set", "The centre of the circle corresponding to the arc."},
  {"Arc2f_radius_get", "The radius of the circle corresponding to the arc."},
  {"Arc2f_radius_set", "The radius of the circle corresponding to the arc."},
  {"Arc2f_start_angle_get", "Arc start radian."},
  {"Arc2f_start_angle_set", "Arc start radian."},
  {"Arc2f_end_angle_get", "Arc end radian."},
  {"Arc2f_end_angle_set", "Arc end radian."},

  /* Line */
  {"new_Line2f",
   "\n*Overload 1:*\nConstructor to set ax+by+c=0." GEOMETRY_SECTION_SEP
   "*Overload 2:*\nConstructor to set two Points." GEOMETRY_SECTION_SEP
   "*Overload 3:*\nConstructor to set Point and direction Vector." GEOMETRY_SECTION_SEP
   "*Overload 4:*\nConstructor to set a Segment." GEOMETRY_SECTION_SEP
   "*Overload 5:*\nConstructor to set a Segment.\n"},
  {"Line2f_passing_point",
   "\n直线的经过点.\n\n优先返回y轴交点,其次返回x轴交点.\n:rtype: :py:class:`Point`\n:return: NO_DISCARD Point\n"},
  {"Line2f_azimuth", "直线的方位角."},
  {"Line2f_intersection_by_y", GEOMETRY_INTERSECTION_TEXT("x-axis", "Point(0, value)", "The line y = value.")},
  {"Line2f_intersection_by_x", GEOMETRY_INTERSECTION_TEXT("y-axis", "Point(value, 0)", "The line x = value.")},

  /* Segments */
  {"new_Segment2f",
   "\n*Overload 1:*\nDefault constructor, no initialization." GEOMETRY_SECTION_SEP
   "*Overload 2:*\nConstruct a new Segment with number type conversion." GEOMETRY_SECTION_SEP
   "*Overload 3:*\nConstructor to set two Points." GEOMETRY_SECTION_SEP
   "*Overload 4:*\nConstructor to set Point,direction Vector and distance.\n"},
  {"new_Segment2i",
   "\n*Overload 1:*\nDefault constructor, no initialization." GEOMETRY_SECTION_SEP
   "*Overload 2:*\nConstructor to set two Points." GEOMETRY_SECTION_SEP
   "*Overload 3:*\nConstructor to set Point,direction Vector and distance.\n"},
#define GEOMETRY_SEGMENT_DOCS(S) \
  {S "_length", "Length of line segment."}, \
  {S "_in_line", "The line where the line segment is located."}, \
  {S "_azimuth", "Azimuth of a line segment."}, \
  {S "_is_point", "\nCheck if the Segment is equal to a Point.\n\n:rtype: boolean\n" \
                  ":return: NO_DISCARD true if the ends of Segment are the same.\n"},
  GEOMETRY_SEGMENT_DOCS("Segment2f")
  GEOMETRY_SEGMENT_DOCS("Segment2i")

  /* Rays */
#define GEOMETRY_RAY_DOCS(R) \
  {"new_" R, "\n*Overload 1:*\nConstructor to set Point and direction Vector." GEOMETRY_SECTION_SEP \
             "*Overload 2:*\nConstructor to set two Points.\n"}, \
  {R "_azimuth", "射线的方位角."}, \
  {R "_in_line", "射线所在直线."}, \
  {R "_start_get", "射线起始点."}, \
  {R "_start_set", "射线起始点."}, \
  {R "_direction_get", "射线对应的方向向量."}, \
  {R "_direction_set", "射线对应的方向向量."},
  GEOMETRY_RAY_DOCS("Ray2f")
  GEOMETRY_RAY_DOCS("Ray2i")

  /* Circles */
#define GEOMETRY_CIRCLE_DOCS(C) \
  {"new_" C, "\n*Overload 1:*\n Default constructor,no initialization." GEOMETRY_SECTION_SEP \
             "*Overload 2:*\nConstructor to set center and radius.\n"}, \
  {C "_area", "圆面积"}, \
  {C "_perimeter", "圆周长"}, \
  {C "_center_get", "圆心"}, \
  {C "_center_set", "圆心"}, \
  {C "_radius_get", "半径"}, \
  {C "_radius_set", "半径"},
  GEOMETRY_CIRCLE_DOCS("Circle2f")
  GEOMETRY_CIRCLE_DOCS("Circle2i")

  /* Rectangles */
  {"new_Rect2f",
   "\n*Overload 1:*\n Default constructor,no initialization." GEOMETRY_SECTION_SEP
   "*Overload 2:*\n Construct a new Rect with number type conversion." GEOMETRY_SECTION_SEP
   "*Overload 3:*\n Construct Rect with min corner point and size." GEOMETRY_SECTION_SEP
   "*Overload 4:*\n矩形的最小顶点和矩形宽高描述矩形." GEOMETRY_SECTION_SEP
   "*Overload 5:*\n任意对角两点描述矩形.\n"},
  {"new_Rect2i",
   "\n*Overload 1:*\n Default constructor,no initialization." GEOMETRY_SECTION_SEP
   "*Overload 2:*\n Construct Rect with min corner point and size." GEOMETRY_SECTION_SEP
   "*Overload 3:*\n矩形的最小顶点和矩形宽高描述矩形." GEOMETRY_SECTION_SEP
   "*Overload 4:*\n任意对角两点描述矩形.\n"},
#define GEOMETRY_RECT_DOCS(R) \
  {R "_xmin_ymin", "x最小,y最小顶点,同 see min_corner."}, \
  {R "_xmax_ymin", "x最大,y最小顶点."}, \
  {R "_xmax_ymax", "x最大,y最大顶点."}, \
  {R "_xmin_ymax", "x最小,y最大顶点."}, \
  {R "_area", "矩形面积"}, \
  {R "_perimeter", "矩形周长"}, \
  {R "_long_side", "Convert the long side length of the rectangle."}, \
  {R "_short_side", "Convert the short side length of the rectangle."}, \
  {R "_to_ring", "Convert rectangle to ring."}, \
  {R "_min_corner_get", "矩形的最小顶点."}, \
  {R "_min_corner_set", "矩形的最小顶点."}, \
  {R "_size_get", "矩形的宽高."}, \
  {R "_size_set", "矩形的宽高."},
  GEOMETRY_RECT_DOCS("Rect2f")
  GEOMETRY_RECT_DOCS("Rect2i")
};

#undef GEOMETRY_ELLIPSE_AXES_TEXT
#undef GEOMETRY_ELLIPSE_EQUATION_TEXT
#undef GEOMETRY_INTERSECTION_TEXT
#undef GEOMETRY_SEGMENT_DOCS
#undef GEOMETRY_RAY_DOCS
#undef GEOMETRY_CIRCLE_DOCS
#undef GEOMETRY_RECT_DOCS

}  // namespace
%}
%init %{
  for (const auto &doc : geometry_shape_docs) {
    geometry_set_method_doc(SwigMethods, doc[0], doc[1]);
    geometry_set_method_doc(SwigMethods_proxydocs, doc[0], doc[1]);
  }
%}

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
