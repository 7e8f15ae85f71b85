/* The geometry library's conversions, transforms, 3x3 transform matrices, well-known text and
 * its exception family with the two error hooks.
 *
 * As in the geometry class files, SWIG sees a declaration list written here, not the library
 * headers: the overload order is the order in which the dispatchers try the variants and list
 * them in their error texts, and the parameter spelling is what those texts print.  The overload
 * families are tables: one macro per family, one line per row.
 *
 * Help texts: geometry/transforms_help.tsv, through the generated geometry/transforms_help.i. */

#ifndef PYOVIX_GEOMETRY_TRANSFORMS_I
#define PYOVIX_GEOMETRY_TRANSFORMS_I

%include "frame.i"
%include "geometry/sequences.i"
%include "geometry/transforms_help.i"

%{
#include <exception>
#include "meridex/geometry.h"
%}

/* -------------------------------------------------------------------------------------------
 * The exception family.  Its classes are Python exception classes as well, so that a library
 * exception a wrapper catches is raised as an instance of its own class.
 * ------------------------------------------------------------------------------------------- */
%feature("flatnested") meridex::geometry::Exception::ExceptionInfo;
%rename(GeometryException) meridex::geometry::Exception;
%exceptionclass meridex::geometry::Exception;
%exceptionclass meridex::geometry::WktReadError;

/* The library's terminate handler ends the process on any uncaught C++ exception.  Inside the
 * interpreter only an explicit geo_enable_exception() may install it: the WKT readers switch it
 * on as a side effect of every failed read, so they put back whatever handler was in place
 * before, and remember the library's handler for a later explicit request (the library installs
 * it only once per process). */
%header %{
namespace {

std::terminate_handler geometry_library_terminate_handler = nullptr;

class GeometryTerminateHandlerGuard {
 public:
  GeometryTerminateHandlerGuard() : saved_(std::get_terminate()) {}
  ~GeometryTerminateHandlerGuard() {
    std::terminate_handler now = std::get_terminate();
    if (now != saved_) {
      if (geometry_library_terminate_handler == nullptr) geometry_library_terminate_handler = now;
      std::set_terminate(saved_);
    }
  }
  GeometryTerminateHandlerGuard(const GeometryTerminateHandlerGuard &) = delete;
  GeometryTerminateHandlerGuard &operator=(const GeometryTerminateHandlerGuard &) = delete;

 private:
  std::terminate_handler saved_;
};

void geometry_enable_exception_report() {
  meridex::geometry::geo_enable_exception();
  if (geometry_library_terminate_handler != nullptr) std::set_terminate(geometry_library_terminate_handler);
}

}  // namespace
%}

%define %geometry_keep_terminate_handler(NAME)
%exception NAME {
  if (!frame_skip_action1) {
    GeometryTerminateHandlerGuard terminate_guard;
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}
%enddef
%geometry_keep_terminate_handler(meridex::geometry::geometry_read_wkt)
%geometry_keep_terminate_handler(meridex::geometry::wkt_geometry_type)
%geometry_keep_terminate_handler(meridex::geometry::wkt_geoemtry_type_name)

%exception meridex::geometry::geo_enable_exception {
  try {
    geometry_enable_exception_report();
  } catch (...) {
    pyovix::frame::raise_current_exception();
    SWIG_fail;
  }
}

namespace meridex {
namespace geometry {

class Exception {
 public:
  struct ExceptionInfo {
    /**error message*/
    std::string msg;
    /**exception was throw in which function*/
    std::string func;
    /**file path that throw exception*/
    std::string file;
    /**exception was throw in which line*/
    int line;
    /**error code,every Exception has a specific error code*/
    int err_code;
  };

  Exception();
  Exception(int err_code, const std::string &msg, const std::string &func, const std::string &file, int line);
  virtual ~Exception();
  virtual const char *what() const;
  virtual std::string name() const;
  virtual int err_code() const;
  const ExceptionInfo &get_info() const;
};

class WktReadError : public Exception {
 public:
  WktReadError(const std::string &msg, const std::string &func, const std::string &file, int line);
  virtual ~WktReadError();
};

void geo_enable_exception();
void geo_handle_error(Exception &e);

}  // namespace geometry
}  // namespace meridex

/* Printing an exception shows its message. */
%extend meridex::geometry::Exception {
%pythoncode %{
    def __str__(self):
        return self.what() or ""
%}
}

/* -------------------------------------------------------------------------------------------
 * The 3x3 transform matrix.  Its side length is registered with the other constants, so the
 * class constant is not declared here.  The rows are opaque std::array records: no Python
 * sequence converts to them.
 * ------------------------------------------------------------------------------------------- */
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) meridex::geometry::Matrix3f::Matrix3f;
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) meridex::geometry::Matrix3f::at;
%feature("python:maybecall") meridex::geometry::Matrix3f::operator==;
%feature("python:maybecall") meridex::geometry::Matrix3f::operator*;

namespace meridex {
namespace geometry {

class Matrix3f {
 public:
  /**
   * Construct a diagonal matrix.
   * @param diag The value on the main diagonal; the identity matrix by default.
   */
  Matrix3f(float diag = 1.0f);
  /**
   * Construct from three rows.
   * @param line1 First row.
   * @param line2 Second row.
   * @param line3 Third row.
   */
  Matrix3f(std::array< float,3 > const &line1, std::array< float,3 > const &line2, std::array< float,3 > const &line3);
  /**
   * Construct from nine values. Read parameters in first row the col order.
   */
  Matrix3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);
  /**
   * Deep copy constructor. It will not share the same references as the source object.
   * @param rhs Source matrix.
   */
  Matrix3f(Matrix3f const &rhs);
  /**
   * Move constructor.
   * @param rhs Source matrix.
   */
  Matrix3f(Matrix3f &&rhs);
  ~Matrix3f();
  bool operator==(Matrix3f const &rhs) const;
  Matrix3f operator*(Matrix3f const &rhs) const;
  /**
   * Get a reference to the element at (row, col).
   * @param row Row index.
   * @param col Column index.
   * @return float reference to the element.
   * @throw invalid argument when row or col is out of range.
   */
  float &at(size_t row, size_t col);
  /**
   * Get a copy of the element at (row, col).
   * @param row Row index.
   * @param col Column index.
   * @return float the element.
   * @throw invalid argument when row or col is out of range.
   */
  float at(size_t row, size_t col) const;
};

}  // namespace geometry
}  // namespace meridex

/* -------------------------------------------------------------------------------------------
 * Transform-matrix builders.
 * ------------------------------------------------------------------------------------------- */

namespace meridex {
namespace geometry {

/**
 * Calculate an affine transform from three pairs of the corresponding
 * points.
 * @param src Coordinates of triangle vertices in the source image.
 * @param dst Coordinates of the corresponding triangle vertices in the destination image.
 * @return Matrix3f affine transform matrix.
 * If the number of point pairs is less than 3, an see
 * meridex::excepts::InvalidArgument will be thrown.
 */
Matrix3f get_affine_transform(std::vector< meridex::geometry::Point2f > const &src, std::vector< meridex::geometry::Point2f > const &dst);
/**
 * Calculate a perspective transform from four pairs of the corresponding
 * points.
 * @param src Coordinates of quadrangle vertices in the source image.
 * @param dst Coordinates of the corresponding quadrangle vertices in the destination image.
 * @return Matrix3f perspective transform matrix.
 * If the number of point pairs is less than 4, an see
 * meridex::excepts::InvalidArgument will be thrown.
 */
Matrix3f get_perspective_transform(std::vector< meridex::geometry::Point2f > const &src, std::vector< meridex::geometry::Point2f > const &dst);
Matrix3f get_inverse_transform(Matrix3f const &mat);
Matrix3f get_rotate_transform(Radian const &theta);
Matrix3f get_rotate_transform(Point2f const &center, Radian const &theta);
Matrix3f get_scale_transform(float s_x, float s_y);
Matrix3f get_scale_transform(Point2f const &center, float s_x, float s_y);
Matrix3f get_translate_transform(float directx, float directy);
Matrix3f get_flip_transform(Line2f const &flip_axis);

}  // namespace geometry
}  // namespace meridex

/* -------------------------------------------------------------------------------------------
 * convert: one row per (source, output) pair, in the order the dispatcher tries them.
 * ------------------------------------------------------------------------------------------- */
%define %geometry_convert(A, B)
void convert(A const &source, B &target);
%enddef

namespace meridex {
namespace geometry {
%geometry_convert(Point2f, Point2f)
%geometry_convert(Point2f, Vector2f)
%geometry_convert(Point2i, Point2f)
%geometry_convert(Point2i, Point2i)
%geometry_convert(Point2i, Vector2i)
%geometry_convert(LineString2f, LineString2f)
%geometry_convert(LineString2f, Ring2f)
%geometry_convert(LineString2f, Polygon2f)
%geometry_convert(LineString2i, LineString2i)
%geometry_convert(LineString2i, Ring2i)
%geometry_convert(LineString2i, Polygon2i)
%geometry_convert(Ring2f, LineString2f)
%geometry_convert(Ring2f, Ring2f)
%geometry_convert(Ring2f, Polygon2f)
%geometry_convert(Ring2i, LineString2i)
%geometry_convert(Ring2i, Ring2i)
%geometry_convert(Ring2i, Polygon2i)
%geometry_convert(Polygon2f, Polygon2f)
%geometry_convert(Polygon2i, Polygon2i)
%geometry_convert(Rect2f, Ring2f)
%geometry_convert(Rect2f, Polygon2f)
%geometry_convert(Rect2f, Rect2f)
%geometry_convert(Rect2i, Ring2i)
%geometry_convert(Rect2i, Polygon2i)
%geometry_convert(Rect2i, Rect2i)
%geometry_convert(RotateRect2f, Ring2f)
%geometry_convert(RotateRect2f, Polygon2f)
%geometry_convert(RotateRect2i, Ring2i)
%geometry_convert(RotateRect2i, Polygon2i)
%geometry_convert(Arc2f, Circle2f)
%geometry_convert(Vector2f, Vector2f)
%geometry_convert(Vector2i, Vector2i)
%geometry_convert(Vector2i, Vector2f)
%geometry_convert(Segment2f, Segment2f)
%geometry_convert(Segment2i, Segment2i)
%geometry_convert(Segment2i, Segment2f)
%geometry_convert(LineString2i, LineString2f)
%geometry_convert(Ring2i, Ring2f)
%geometry_convert(Polygon2i, Polygon2f)
%geometry_convert(Rect2i, Rect2f)
%geometry_convert(MultiPolygon2i, MultiPolygon2f)
%geometry_convert(MultiLineString2i, MultiLineString2f)
}  // namespace geometry
}  // namespace meridex

/* -------------------------------------------------------------------------------------------
 * convert_to_int: per float class the form with a strategy, then the one without.  The
 * strategy is passed on unchecked as any 32-bit int, bool included; its values are registered
 * with the other constants.
 * ------------------------------------------------------------------------------------------- */
%ignore meridex::geometry::kRoundToNearestInt;
%ignore meridex::geometry::kRetainIntPart;

%define %geometry_convert_to_int(F, I)
I convert_to_int(F const &source, GeoConvertToIntStrategy strategy);
I convert_to_int(F const &source);
%enddef

namespace meridex {
namespace geometry {
enum GeoConvertToIntStrategy { kRoundToNearestInt = 0, kRetainIntPart = 1 };

%geometry_convert_to_int(Vector2f, Vector2i)
%geometry_convert_to_int(Point2f, Point2i)
%geometry_convert_to_int(Segment2f, Segment2i)
%geometry_convert_to_int(LineString2f, LineString2i)
%geometry_convert_to_int(Ring2f, Ring2i)
%geometry_convert_to_int(Polygon2f, Polygon2i)
%geometry_convert_to_int(Rect2f, Rect2i)
%geometry_convert_to_int(MultiPolygon2f, MultiPolygon2i)
%geometry_convert_to_int(MultiLineString2f, MultiLineString2i)
}  // namespace geometry
}  // namespace meridex

/* -------------------------------------------------------------------------------------------
 * Rotation, scaling and translation about the origin: one row per geometry class with its
 * result class, in the order the dispatchers try them.
 * ------------------------------------------------------------------------------------------- */
%define %geometry_rotate(G, R)
R transform_rotate(G const &geometry, Radian const &radian);
%enddef
%define %geometry_scale(G, R)
R transform_scale(G const &geometry, float s_x, float s_y);
%enddef
%define %geometry_translate(G)
G transform_translate(G const &geometry, float directx, float directy);
%enddef

namespace meridex {
namespace geometry {
%geometry_rotate(Point2f, Point2f)
%geometry_rotate(LineString2f, LineString2f)
%geometry_rotate(Ring2f, Ring2f)
%geometry_rotate(Polygon2f, Polygon2f)
%geometry_rotate(RotateRect2f, RotateRect2f)
%geometry_rotate(Ellipse2f, Ellipse2f)
%geometry_rotate(Vector2f, Vector2f)
%geometry_rotate(Segment2f, Segment2f)
%geometry_rotate(MultiPoint2f, MultiPoint2f)
%geometry_rotate(MultiPolygon2f, MultiPolygon2f)
%geometry_rotate(Rect2f, RotateRect2f)
%geometry_rotate(Point2i, Point2i)
%geometry_rotate(LineString2i, LineString2i)
%geometry_rotate(Ring2i, Ring2i)
%geometry_rotate(Polygon2i, Polygon2i)
%geometry_rotate(RotateRect2i, RotateRect2i)
%geometry_rotate(Vector2i, Vector2i)
%geometry_rotate(Segment2i, Segment2i)
%geometry_rotate(MultiPoint2i, MultiPoint2i)
%geometry_rotate(MultiPolygon2i, MultiPolygon2i)
%geometry_rotate(Rect2i, RotateRect2i)

%geometry_scale(Point2f, Point2f)
%geometry_scale(LineString2f, LineString2f)
%geometry_scale(Ring2f, Ring2f)
%geometry_scale(Polygon2f, Polygon2f)
%geometry_scale(Rect2f, Rect2f)
%geometry_scale(Vector2f, Vector2f)
%geometry_scale(Segment2f, Segment2f)
%geometry_scale(MultiPoint2f, MultiPoint2f)
%geometry_scale(MultiPolygon2f, MultiPolygon2f)
%geometry_scale(RotateRect2f, Ring2f)
%geometry_scale(Point2i, Point2i)
%geometry_scale(LineString2i, LineString2i)
%geometry_scale(Ring2i, Ring2i)
%geometry_scale(Polygon2i, Polygon2i)
%geometry_scale(Rect2i, Rect2i)
%geometry_scale(Vector2i, Vector2i)
%geometry_scale(Segment2i, Segment2i)
%geometry_scale(MultiPoint2i, MultiPoint2i)
%geometry_scale(MultiPolygon2i, MultiPolygon2i)
%geometry_scale(RotateRect2i, Ring2i)

%geometry_translate(Point2f)
%geometry_translate(LineString2f)
%geometry_translate(Ring2f)
%geometry_translate(Polygon2f)
%geometry_translate(Rect2f)
%geometry_translate(RotateRect2f)
%geometry_translate(Ellipse2f)
%geometry_translate(Vector2f)
%geometry_translate(Segment2f)
%geometry_translate(MultiPoint2f)
%geometry_translate(MultiPolygon2f)
%geometry_translate(Point2i)
%geometry_translate(LineString2i)
%geometry_translate(Ring2i)
%geometry_translate(Polygon2i)
%geometry_translate(Rect2i)
%geometry_translate(RotateRect2i)
%geometry_translate(Vector2i)
%geometry_translate(Segment2i)
%geometry_translate(MultiPoint2i)
%geometry_translate(MultiPolygon2i)
}  // namespace geometry
}  // namespace meridex

/* -------------------------------------------------------------------------------------------
 * Well-known text of points, polygons and line strings.
 * ------------------------------------------------------------------------------------------- */
%define %geometry_wkt(G)
void geometry_read_wkt(std::string const &wkt, G &geometry);
%enddef
%define %geometry_to_wkt(G)
std::string geometry_to_wkt(G const &geometry);
%enddef

namespace meridex {
namespace geometry {
%geometry_wkt(Point2i)
%geometry_wkt(Point2f)
%geometry_wkt(Polygon2i)
%geometry_wkt(Polygon2f)
%geometry_wkt(LineString2i)
%geometry_wkt(LineString2f)

%geometry_to_wkt(Point2i)
%geometry_to_wkt(Point2f)
%geometry_to_wkt(Polygon2i)
%geometry_to_wkt(Polygon2f)
%geometry_to_wkt(LineString2i)
%geometry_to_wkt(LineString2f)

int wkt_geometry_type(std::string const &wkt);
std::string wkt_geoemtry_type_name(std::string const &wkt);
}  // namespace geometry
}  // namespace meridex

#endif
