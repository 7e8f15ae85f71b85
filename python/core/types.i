/* The small values of the vision library: points (OvPoint, OvPoint2f, OvPoint2d), 3-D points
 * (OvPoint3, OvPoint3f, OvPoint3d), sizes (OvSize, OvSize2f, OvSize2d), rectangles (OvRect,
 * OvRect2f, OvRect2d), the scalar OvScalar, Range, TermCriteria, RotatedRect, the point list
 * OvPoint2fVec and the conversions floor, ceil and round.  Each family is one template
 * instantiated per element type.
 *
 * Rules of this file beyond the frame's:
 * - a scalar is accepted in place as its four-element double vector and column matrix (the cast
 *   list below); the Python class does not inherit the vector's members;
 * - RotatedRect.points writes four vertices, so its destination must be an element view of an
 *   OvPoint2fVec with at least four elements from it on; anything else is refused before the
 *   library writes;
 * - floor, ceil and round refuse NaN (ValueError) and results beyond the 32-bit range
 *   (OverflowError) instead of answering a made-up integer.
 * The help texts come from core/types_help.tsv. */

#ifndef PYOVIX_CORE_TYPES_I
#define PYOVIX_CORE_TYPES_I

%include "frame.i"
%include "core/matx.i"
%include "geometry/values.i"
%include <std_vector.i>
%include "core/types_help.i"

%{
#include "ovix/core/types.h"
%}

namespace ovix {
/* Enumerations that several areas pass on as ints, unchecked against their enumerators (the
   module registers the enumerators as constants of their own). */
enum DecompTypes {};
enum NormTypes {};
}  // namespace ovix

/* The vertices' destination: an element view of an OvPoint2fVec reaching four elements. */
%typemap(in, noblock=1) ovix::Point2f pts[] (void *argp = 0, int res = 0, PyObject *owner = 0, void *vecp = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor(ovix::Point_< float > *), 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  owner = SwigPyObject_Check($input) ? NULL : PyObject_GetAttr($input, frame_container_attribute);
  if (!owner) PyErr_Clear();
  res = owner ? SWIG_ConvertPtr(owner, &vecp, $descriptor(std::vector< ovix::Point_< float > > *), 0) : SWIG_TypeError;
  Py_XDECREF(owner);
  {
    const std::vector<ovix::Point2f> *vec = static_cast<const std::vector<ovix::Point2f> *>(vecp);
    const ovix::Point2f *first = static_cast<const ovix::Point2f *>(argp);
    if (!SWIG_IsOK(res) || !vec || first < vec->data() || first + 4 > vec->data() + vec->size()) {
      SWIG_exception_fail(SWIG_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': an element view of an OvPoint2fVec with at least 4 elements from it on");
    }
  }
  $1 = %reinterpret_cast(argp, $ltype);
}

namespace ovix {

template <typename T> class Point_;
template <typename T> class Size_;
template <typename T> class Rect_;
typedef Point_<int> Point;
typedef Point_<float> Point2f;
typedef Size_<float> Size2f;

template <typename T> class Point_ {
 public:
  Point_();
  Point_(T x, T y);
  Point_(const Point_ &pt);
  Point_(Point_ &&pt);
  Point_(const Size_<T> &sz);
  Point_(const Vec<T, 2> &v);
  Point_(const meridex::geometry::Point2i &pt);
  Point_(const meridex::geometry::Point2f &pt);
  T dot(const Point_ &pt) const;
  double ddot(const Point_ &pt) const;
  double cross(const Point_ &pt) const;
  bool inside(const Rect_<T> &r) const;
  T x;
  T y;
};

template <typename T> class Point3_ {
 public:
  Point3_();
  Point3_(T x, T y, T z);
  Point3_(const Point3_ &pt);
  Point3_(Point3_ &&pt);
  Point3_(const Vec<T, 3> &v);
  T dot(const Point3_ &pt) const;
  double ddot(const Point3_ &pt) const;
  Point3_ cross(const Point3_ &pt) const;
  T x;
  T y;
  T z;
};

template <typename T> class Size_ {
 public:
  Size_();
  Size_(T width, T height);
  Size_(const Size_ &sz);
  Size_(const meridex::geometry::Size2f &sz);
  Size_(const meridex::geometry::Size2i &sz);
  Size_(Size_ &&sz);
  Size_(const Point &pt);
  T area() const;
  double aspect_ratio() const;
  bool empty() const;
  T width;
  T height;
};

template <typename T> class Rect_ {
 public:
  Rect_();
  Rect_(T x, T y, T width, T height);
  Rect_(const Rect_ &r);
  Rect_(Rect_ &&r);
  Rect_(const Point &org, const Size_<T> &sz);
  Rect_(const Point &pt1, const Point &pt2);
  Point tl() const;
  Point br() const;
  Size_<T> size() const;
  T area() const;
  bool empty() const;
  bool contains(const Point &pt) const;
  T x;
  T y;
  T width;
  T height;
};

template <typename T> class Scalar_ {
 public:
  Scalar_();
  Scalar_(T v0, T v1, T v2 = 0, T v3 = 0);
  Scalar_(T v0);
  Scalar_(const Scalar_ &s);
  Scalar_(Scalar_ &&s);
  static Scalar_<T> all(T v0);
  Scalar_<T> mul(const Scalar_<T> &a, double scale = 1) const;
  Scalar_<T> conj() const;
  bool is_real() const;
  %extend {
    T __getitem__(int i) const { return $self->get(i); }
    void __setitem__(int i, T v) { $self->set(i, v); }
  }
};

typedef Scalar_<double> Scalar;
typedef Size_<int> Size;
typedef Rect_<int> Rect;
typedef Point_<double> Point2d;
typedef Point3_<int> Point3;
typedef Point3_<float> Point3f;
typedef Point3_<double> Point3d;
typedef Size_<double> Size2d;

class Range {
 public:
  Range();
  Range(int start, int end);
  virtual ~Range();
  int size() const;
  bool empty() const;
  static Range all();
  int start;
  int end;
};

class TermCriteria {
 public:
  TermCriteria();
  TermCriteria(int type, int max_count, double epsilon);
  virtual ~TermCriteria();
  bool is_valid() const;
  int type;
  int max_count;
  double epsilon;
};

class RotatedRect {
 public:
  RotatedRect();
  RotatedRect(const Point2f &center, const Size2f &size, float angle);
  RotatedRect(const Point2f &point1, const Point2f &point2, const Point2f &point3);
  virtual ~RotatedRect();
  void points(Point2f pts[]) const;
  Rect_<int> bounding_rect() const;
  Point2f center;
  Size2f size;
  float angle;
};

int floor(double value);
int ceil(double value);
int round(double value);

}  // namespace ovix

%template(OvPoint) ovix::Point_<int>;
%template(OvPoint2f) ovix::Point_<float>;
%template(OvPoint2d) ovix::Point_<double>;
%template(OvPoint3) ovix::Point3_<int>;
%template(OvPoint3f) ovix::Point3_<float>;
%template(OvPoint3d) ovix::Point3_<double>;
%template(OvSize) ovix::Size_<int>;
%template(OvSize2f) ovix::Size_<float>;
%template(OvSize2d) ovix::Size_<double>;
%template(OvRect) ovix::Rect_<int>;
%template(OvRect2f) ovix::Rect_<float>;
%template(OvRect2d) ovix::Rect_<double>;
%template(OvScalar) ovix::Scalar_<double>;

/* A Scalar is its four-element double vector, and so its column matrix, in place. */
%types(ovix::Scalar_<double> = ovix::Vec<double, 4>);
%types(ovix::Scalar_<double> = ovix::Matx<double, 4, 1>);

%frame_sequence(OvPoint2fVec, std::vector<ovix::Point_<float> >)

%clear ovix::Point2f pts[];

#endif
