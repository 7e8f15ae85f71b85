/* Image moments: the class Moments and the function moments of an image or a point sequence.
 *
 * Rules of this file beyond the frame's:
 * - a point sequence is a proxy of Point2iVec, LineString2i, MultiPoint2i or Ring2i (or of their
 *   float twins), read in place; a Python list of points is refused;
 * - binary_image takes only a Python bool.
 * Until the array adaptors exist, the image forms take the matrix itself.
 * The help texts come from core/moments_help.tsv. */

#ifndef PYOVIX_CORE_MOMENTS_I
#define PYOVIX_CORE_MOMENTS_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "geometry/values.i"
%include "geometry/sequences.i"
%include "core/moments_help.i"

%{
#include "ovix/core/moments.h"
%}

/* Point sequences: their own proxies only. */
%define %moments_point_sequence(POINT)
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::vector<POINT> const &points {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}
%typemap(in, noblock=1) std::vector<POINT> const &points (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(freearg) std::vector<POINT> const &points "";
%enddef
%moments_point_sequence(meridex::geometry::Point2i)
%moments_point_sequence(meridex::geometry::Point2f)

/* A truth value is a bool and nothing else. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_BOOL, noblock=1) bool binary_image {
  $1 = PyBool_Check($input) ? 1 : 0;
}
%typemap(in, noblock=1) bool binary_image {
  if (!PyBool_Check($input)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = $input == Py_True;
}


namespace ovix {

class Moments {
 public:
  Moments();
  Moments(double m00, double m10, double m01, double m20, double m11, double m02, double m30, double m21, double m12,
          double m03);
  virtual ~Moments();
  double m00, m10, m01, m20, m11, m02, m30, m21, m12, m03;
  double mu20, mu11, mu02, mu30, mu21, mu12, mu03;
  double nu20, nu11, nu02, nu30, nu21, nu12, nu03;
};

Moments moments(InputArray array, bool binary_image = false);
Moments moments(const std::vector<meridex::geometry::Point2i> &points);
Moments moments(const std::vector<meridex::geometry::Point2f> &points);

}  // namespace ovix

%clear std::vector<meridex::geometry::Point2i> const &points;
%clear std::vector<meridex::geometry::Point2f> const &points;
%clear bool binary_image;

#endif
