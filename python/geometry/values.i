/* The geometry library's smallest value classes: the geometry base, angles, sizes, points and
 * vectors with their operators and the in-place point arithmetic, rotated rectangles and
 * polygons.
 *
 * What SWIG sees here is a declaration list, not the library headers: the overload order, the
 * parameter spelling (`Elem const &`, `Vector const &`, by-value `Point`, `int32_t const &`) and
 * the declared constructors are the module's interface and must not drift when a header is
 * reformatted.  The real headers are compiled in through the umbrella header.
 *
 * Help texts: overloaded names take theirs from the Doxygen comments (SWIG joins the overloads);
 * the others come from geometry/values_help.tsv through the generated geometry/values_help.i. */

#ifndef PYOVIX_GEOMETRY_VALUES_I
#define PYOVIX_GEOMETRY_VALUES_I

%include "frame.i"
%include "geometry/values_help.i"

%{
#include "meridex/geometry.h"
%}

%include <stdint.i>
%include <std_vector.i>
%include <std_list.i>

/* The binary operators answer NotImplemented for operands they do not take, also those SWIG's
 * operator table does not name (the free operators renamed to plain functions). */
%define %geometry_binary_operator(NAME, DECL)
%rename(NAME) DECL;
%feature("python:maybecall") DECL;
%enddef

/* The initializer-list constructors stay in the overload lists, though no Python object reaches them. */
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::Polygon2f::Polygon2f;
%warnfilter(SWIGWARN_LANG_INITIALIZER_LIST) meridex::geometry::Polygon2i::Polygon2i;

/* The wrapped element containers come before the sequence classes that derive from them. */
%frame_sequence(Point2fVec, std::vector<meridex::geometry::Point2f>)
%frame_sequence(Point2iVec, std::vector<meridex::geometry::Point2i>)

/* -------------------------------------------------------------------------------------------
 * The free operators between points, vectors and scalars of mixed element types, as plain
 * functions named after their operands.
 * ------------------------------------------------------------------------------------------- */
%geometry_binary_operator(vector2f_eq_point2f, meridex::geometry::operator==(const Vector2f&, const Point2f&))
%geometry_binary_operator(vector2i_eq_point2i, meridex::geometry::operator==(const Vector2i&, const Point2i&))
%geometry_binary_operator(vector2f_add_point2f, meridex::geometry::operator+(const Vector2f&, const Point2f&))
%geometry_binary_operator(vector2i_add_point2i, meridex::geometry::operator+(const Vector2i&, const Point2i&))
%geometry_binary_operator(point2i_add_vector2f, meridex::geometry::operator+(const Point2i&, const Vector2f&))
%geometry_binary_operator(vector2f_add_point2i, meridex::geometry::operator+(const Vector2f&, const Point2i&))
%geometry_binary_operator(point2f_minus_point2f, meridex::geometry::operator-(const Point2f&, const Point2f&))
%geometry_binary_operator(point2i_minus_point2i, meridex::geometry::operator-(const Point2i&, const Point2i&))
%geometry_binary_operator(point2i_minus_vector2f, meridex::geometry::operator-(const Point2i&, const Vector2f&))
%geometry_binary_operator(Point2i_minus_point2f, meridex::geometry::operator-(const Point2i&, const Point2f&))
%geometry_binary_operator(point2f_minus_Point2i, meridex::geometry::operator-(const Point2f&, const Point2i&))
%geometry_binary_operator(float_mutiply_point2f, meridex::geometry::operator*(const float&, const Point2f&))
%geometry_binary_operator(int32_mutiply_point2i, meridex::geometry::operator*(const int32_t&, const Point2i&))
%geometry_binary_operator(float_mutiply_vector2f, meridex::geometry::operator*(const float&, const Vector2f&))
%geometry_binary_operator(int32_mutiply_vector2i, meridex::geometry::operator*(const int32_t&, const Vector2i&))
%geometry_binary_operator(point2i_mutiply_float, meridex::geometry::operator*(const Point2i&, const float&))
%geometry_binary_operator(float_mutiply_point2i, meridex::geometry::operator*(const float&, const Point2i&))
%geometry_binary_operator(vector2i_mutiply_float, meridex::geometry::operator*(const Vector2i&, const float&))
%geometry_binary_operator(float_mutiply_vector2i, meridex::geometry::operator*(const float&, const Vector2i&))

namespace meridex {
namespace geometry {

/* -------------------------------------------------------------------------------------------
 * The geometry base.  The type codes are registered with the module's constants; here `type`
 * answers them as plain ints.
 * ------------------------------------------------------------------------------------------- */
class IGeometry {
 public:
  virtual ~IGeometry();
  virtual int type() const = 0;
  const char* type_name() const;

 protected:
  IGeometry();
};

struct Vector2f;
struct Vector2i;
struct Point2i;
struct Size2i;
struct Ring2f;
struct Ring2i;
struct Rect2f;
struct Rect2i;
struct RotateRect2i;
struct Polygon2i;

/* ---------------------------------------------------------------------------------------- */
struct Radian : public IGeometry {
  float radian;

  /**
   * Construct a new Radian object.
   *
   * @param radian Radian.
   */
  Radian(float radian = 0);
  static Radian FromDegree(float degree);
  int type() const;
  bool operator==(const Radian& rhs) const;
  bool operator!=(const Radian& other) const;
  Radian operator-() const;
  Radian& operator+=(const Radian& other);
  Radian& operator-=(const Radian& other);
  Radian operator+(const Radian& other) const;
  Radian operator-(const Radian& other) const;
  /**
   * Normalize the radian into [0, mod)
   *
   * @param mod Divisor.
   * @return NO_DISCARD Radian in [0, mod)
   */
  Radian norm(float mod = 6.2831855f) const;
  float degree() const;
  Radian& from_degree(float degree);
  Vector2f unit_vector() const;
};

/* ---------------------------------------------------------------------------------------- */
struct Size2f : public IGeometry {
  typedef float Elem;

  Elem w;
  Elem h;

  Size2f();
  /// Construct a new Point with number type conversion.
  Size2f(const Size2i& size);
  /**
   * Construct a new Size 2f object.
   *
   * @param w Width (cols).
   * @param h Height (rows).
   */
  Size2f(Elem w, Elem h);
  int type() const;
  float area() const;
  bool operator==(const Size2f& other) const;
  Size2f operator*(Elem s) const;
  Size2f operator/(Elem s) const;
  Size2f& operator*=(Elem s);
  Size2f& operator/=(Elem s);
};

struct Size2i : public IGeometry {
  typedef unsigned int Elem;

  Elem w;
  Elem h;

  Size2i();
  /// Construct a new Point with number type conversion (round to the nearest integer number).
  Size2i(const Size2f& size);
  /**
   * Construct a new Size2i object.
   *
   * @param w Width (cols).
   * @param h Height (rows).
   */
  Size2i(Elem w, Elem h);
  int type() const;
  Elem area() const;
  bool operator==(const Size2i& other) const;
};

/* ---------------------------------------------------------------------------------------- */
struct Point2f : public IGeometry {
  typedef float Elem;
  typedef Vector2f Vector;

  Elem x;
  Elem y;

  /** Default constructor,no initialization. */
  Point2f();
  /** Construct a new Point with number type conversion. */
  Point2f(const Point2i& p);
  /** Constructor to set two values. */
  Point2f(const Elem& x, const Elem& y);
  /** Constructor to set a Vector. */
  Point2f(const Vector& v);

  int type() const;
  bool operator==(const Point2f& other) const;
  /** Numerical comparison with vectors of the same type. */
  bool operator==(const Vector& rhs) const;
  Point2f operator+(const Vector& v) const;
  Point2f operator-(const Vector& v) const;
  /** Enlarge point coordinates */
  Point2f operator*(Elem s) const;
  /** 点积 */
  Elem operator*(const Point2f& q) const;
  Point2f operator/(Elem s) const;
  Point2f& operator+=(const Vector& v);
  Point2f& operator-=(const Vector& v);
  Point2f& operator*=(Elem s);
  Point2f& operator/=(Elem s);
};

struct Point2i : public IGeometry {
  typedef int32_t Elem;
  typedef Vector2i Vector;

  Elem x;
  Elem y;

  /** Default constructor,no initialization. */
  Point2i();
  /** Construct a new Point with number type conversion (round to the nearest integer number). */
  Point2i(const Point2f& p);
  /** Constructor to set two values. */
  Point2i(const Elem& x, const Elem& y);
  /** Constructor to set a Vector. */
  Point2i(const Vector& v);

  int type() const;
  bool operator==(const Point2i& other) const;
  /**
   * Numerical comparison with vectors of the same type.
   *
   * @param rhs Vector to compare
   * @return true if equal
   * @return false
   */
  bool operator==(const Vector& rhs) const;
  Point2i operator+(const Vector& v) const;
  Point2i operator-(const Vector& v) const;
  /** Enlarge point coordinates */
  Point2i operator*(Elem s) const;
  /** dot product */
  Elem operator*(const Point2i& q) const;
  Point2i operator/(Elem s) const;
  Point2i& operator+=(const Vector& v);
  Point2i& operator-=(const Vector& v);
  Point2i& operator*=(Elem s);
  Point2i& operator/=(Elem s);
};

/* ---------------------------------------------------------------------------------------- */
struct Vector2f : public IGeometry {
  typedef float Elem;
  typedef Point2f Point;

  Elem x;
  Elem y;

  /** Default constructor,no initialization. */
  Vector2f();
  /** Constructor to set two values. */
  Vector2f(const Elem& x, const Elem& y);
  /** Constructor to set a Point. */
  Vector2f(const Point& p);
  /** Construct a new Vecotr with number type conversion. */
  Vector2f(const Vector2i& v);
  Vector2f(const Vector2f& v);

  int type() const;
  Radian azimuth() const;
  float length() const;
  bool operator==(const Vector2f& v) const;
  Vector2f operator-() const;
  Vector2f operator+(const Vector2f& v) const;
  Vector2f operator-(const Vector2f& v) const;
  /** Amplification of vectors */
  Vector2f operator*(Elem s) const;
  /** vector product */
  Elem operator*(const Vector2f& v) const;
  Vector2f operator/(Elem s) const;
  Vector2f& operator+=(const Vector2f& v);
  Vector2f& operator-=(const Vector2f& v);
  Vector2f& operator*=(Elem s);
  Vector2f& operator/=(Elem s);
};

struct Vector2i : public IGeometry {
  typedef int32_t Elem;
  typedef Point2i Point;

  Elem x;
  Elem y;

  /** Default constructor. */
  Vector2i();
  /** Constructor to set two values. */
  Vector2i(const Elem& x, const Elem& y);
  /** Constructor to set a Point. */
  Vector2i(const Point2i& p);
  Vector2i(const Vector2i& v);

  int type() const;
  Radian azimuth() const;
  float length() const;
  bool operator==(const Vector2i& v) const;
  Vector2i operator-() const;
  Vector2i operator+(const Vector2i& v) const;
  Vector2i operator-(const Vector2i& v) const;
  /** Amplification of vectors */
  Vector2i operator*(Elem s) const;
  /** vector product */
  Elem operator*(const Vector2i& v) const;
  Vector2i operator/(Elem s) const;
  Vector2i& operator+=(const Vector2i& v);
  Vector2i& operator-=(const Vector2i& v);
  Vector2i& operator*=(Elem s);
  Vector2i& operator/=(Elem s);
};

/* The free operators renamed above. */
bool operator==(const Vector2f& v, const Point2f& p);
bool operator==(const Vector2i& v, const Point2i& p);
Point2f operator+(const Vector2f& v, const Point2f& p);
Point2i operator+(const Vector2i& v, const Point2i& p);
Point2f operator+(const Point2i& p, const Vector2f& v);
Point2f operator+(const Vector2f& v, const Point2i& p);
Vector2f operator-(const Point2f& a, const Point2f& b);
Vector2i operator-(const Point2i& a, const Point2i& b);
Point2f operator-(const Point2i& p, const Vector2f& v);
Vector2f operator-(const Point2i& a, const Point2f& b);
Vector2f operator-(const Point2f& a, const Point2i& b);
Point2f operator*(const float& s, const Point2f& p);
Point2i operator*(const int32_t& s, const Point2i& p);
Vector2f operator*(const float& s, const Vector2f& v);
Vector2i operator*(const int32_t& s, const Vector2i& v);
Point2f operator*(const Point2i& p, const float& s);
Point2f operator*(const float& s, const Point2i& p);
Vector2f operator*(const Vector2i& v, const float& s);
Vector2f operator*(const float& s, const Vector2i& v);

/* In-place point arithmetic: the first point changes. */
void add_point(Point2f& p, const Point2f& q);
void add_point(Point2i& p, const Point2i& q);
void subtract_point(Point2f& p, const Point2f& q);
void subtract_point(Point2i& p, const Point2i& q);
void multiply_point(Point2f& p, const Point2f& q);
void multiply_point(Point2i& p, const Point2i& q);
void divide_point(Point2f& p, const Point2f& q);
void divide_point(Point2i& p, const Point2i& q);
void add_value(Point2f& p, const float& v);
void add_value(Point2i& p, const int32_t& v);
void subtract_value(Point2f& p, const float& v);
void subtract_value(Point2i& p, const int32_t& v);
void multiply_value(Point2f& p, const float& v);
void multiply_value(Point2i& p, const int32_t& v);
void divide_value(Point2f& p, const float& v);
void divide_value(Point2i& p, const int32_t& v);

/* Rings and boxes are declared in full by the sequence and shape interfaces (included after
 * this one); the classes here only name them. */

}  // namespace geometry
}  // namespace meridex

%frame_sequence(Ring2fVec, std::vector<meridex::geometry::Ring2f>)
%frame_sequence(Ring2iVec, std::vector<meridex::geometry::Ring2i>)
/* Angle lists (the photometric lights, the region shape features). */
%frame_sequence(RadianVec, std::vector<meridex::geometry::Radian>)

namespace meridex {
namespace geometry {

/* ---------------------------------------------------------------------------------------- */
struct RotateRect2f : public IGeometry {
  typedef Point2f Point;
  typedef Size2f Size;
  typedef float Elem;

  Point center;
  Size size;
  Radian radian;

  /// Default constructor,no initialization.
  RotateRect2f();
  /// Construct a new Point with number type conversion.
  RotateRect2f(const RotateRect2i& rect);
  /** 根据旋转矩形中心点，大小和方位角构造旋转矩形. */
  RotateRect2f(Point center, Size size, Radian radian = Radian(0));
  /** 根据旋转矩形的原点、宽高及方向创建图形（仅为兼容，已不建议使用） */
  RotateRect2f(Point origin, Elem w, Elem h, Radian radian = Radian(0));

  int type() const;
  bool operator==(const RotateRect2f& other) const;
  float area() const;
  float perimeter() const;
  Ring2f to_ring() const;
  Rect2f bounding_box() const;
  float long_side() const;
  float short_side() const;
  RotateRect2f norm() const;
  RotateRect2f norm_compatible_opencv() const;
};

struct RotateRect2i : public IGeometry {
  typedef Point2i Point;
  typedef Size2i Size;
  typedef int32_t Elem;

  Point center;
  Size size;
  Radian radian;

  RotateRect2i();
  RotateRect2i(const RotateRect2f& rect);
  RotateRect2i(Point center, Size size, Radian radian = Radian(0));
  RotateRect2i(Point origin, Elem w, Elem h, Radian radian = Radian(0));

  int type() const;
  bool operator==(const RotateRect2i& other) const;
  unsigned int area() const;
  unsigned int perimeter() const;
  Ring2i to_ring() const;
  Rect2i bounding_box() const;
  unsigned int long_side() const;
  unsigned int short_side() const;
};

/* ---------------------------------------------------------------------------------------- */
struct Polygon2f : public IGeometry {
  typedef Ring2f Ring;
  typedef std::vector<Ring2f> RingList;

  Ring outer;
  RingList inners;

  /// Default constructor,creating an empty Polygon.
  Polygon2f();
  /// Construct a new Polygon with number type conversion.
  Polygon2f(const Polygon2i& polygon);
  /** Constructor taking std::initializer_list,filling the Polygon. */
  Polygon2f(const std::initializer_list<Ring>& rings);
  Polygon2f(const std::list<Ring>& rings);

  int type() const;
  float area() const;
  float perimeter() const;
};

struct Polygon2i : public IGeometry {
  typedef Ring2i Ring;
  typedef std::vector<Ring2i> RingList;

  Ring outer;
  RingList inners;

  Polygon2i();
  Polygon2i(const Polygon2f& polygon);
  Polygon2i(const std::initializer_list<Ring>& rings);
  Polygon2i(const std::list<Ring>& rings);

  int type() const;
  float area() const;
  float perimeter() const;
};

}  // namespace geometry
}  // namespace meridex

#endif
