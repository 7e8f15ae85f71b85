/* Drawing into images: the module functions draw (its overload families and numbered docstring
 * are generated from draw_overloads.tsv by gen_draw.py), draw_ellipse, draw_marker,
 * get_text_size, draw_utf8, draw_utf16, get_text_size_utf8, get_text_size_utf16, and the contour
 * list class Point2iVecVec.
 *
 * Rules of this file beyond the frame's:
 * - a contour list argument is a Point2iVecVec proxy only (no Python sequence is converted there),
 *   while the Point2iVecVec constructor takes any iterable of point lists;
 * - a wide text crosses as its UTF-16 code units, one per wchar_t (surrogate pairs for characters
 *   above U+FFFF, unpaired surrogates kept as single units), whatever the platform's wchar_t;
 * - the enumerations' values are registered with the other constants. */

#ifndef PYOVIX_DRAW_DRAW_I
#define PYOVIX_DRAW_DRAW_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include <std_vector.i>
%include <std_string.i>

%{
#include "ovix/draw.h"
%}

namespace ovix {
enum LineType {};
enum MarkerType {};
enum TextAnchor {};
}  // namespace ovix

%frame_sequence(Point2iVecVec, std::vector< std::vector<meridex::geometry::Point2i> >)

%typemap(in, noblock=1) std::vector< std::vector< meridex::geometry::Point2i > > const &contours (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, %convertptr_flags);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(freearg) std::vector< std::vector< meridex::geometry::Point2i > > const &contours "";
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::vector< std::vector< meridex::geometry::Point2i > > const &contours {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}

/* Wide text: a str (None passes the test and is then a null reference). */
%fragment("draw_wide_text", "header") %{
namespace {
/* The UTF-16 units of a str, one per wchar_t; false (with a Python error set) if it is no str. */
bool draw_read_wide_text(PyObject *obj, std::wstring &out) {
  if (!PyUnicode_Check(obj)) return false;
  PyObject *bytes = PyUnicode_AsEncodedString(obj, "utf-16-le", "surrogatepass");
  if (!bytes) return false;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(PyBytes_AS_STRING(bytes));
  const Py_ssize_t n = PyBytes_GET_SIZE(bytes) / 2;
  out.resize(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
  Py_DECREF(bytes);
  return true;
}
}  // namespace
%}
%typemap(typecheck, precedence=SWIG_TYPECHECK_UNISTRING, fragment="draw_wide_text", noblock=1) std::wstring const & {
  if ($input == Py_None) {
    $1 = 1;
  } else {
    std::wstring probe;
    $1 = draw_read_wide_text($input, probe) ? 1 : 0;
    if (!$1) PyErr_Clear();
  }
}
%typemap(in, fragment="draw_wide_text", noblock=1) std::wstring const & (std::wstring temp) {
  if ($input == Py_None) {
    %argument_nullref("$type", $symname, $argnum);
  }
  if (!draw_read_wide_text($input, temp)) {
    PyErr_Clear();
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = &temp;
}

%include "draw/draw_help.i"
%include "draw/draw_decls.i"

namespace ovix {
bool draw_ellipse(ovix::Mat &img, ovix::Point const &center, ovix::Size const &axes,
                  meridex::geometry::Radian const &angle, meridex::geometry::Radian const &start_angle,
                  meridex::geometry::Radian const &end_angle, ovix::Scalar const &color, int thickness = 1,
                  ovix::LineType line_type = ovix::kLine8, int shift = 0, float opacity = 1.0f);
bool draw_ellipse(ovix::Mat &img, meridex::geometry::RotateRect2i const &rect, ovix::Scalar const &color,
                  int thickness = 1, ovix::LineType line_type = ovix::kLine8, float opacity = 1.0f);
bool draw_ellipse(ovix::Mat &img, meridex::geometry::RotateRect2f const &rect, ovix::Scalar const &color,
                  int thickness = 1, ovix::LineType line_type = ovix::kLine8, float opacity = 1.0f);
bool draw_ellipse(ovix::Mat &img, meridex::geometry::Ellipse2f const &ellipse,
                  meridex::geometry::Radian const &start_angle, meridex::geometry::Radian const &end_angle,
                  ovix::Scalar const &color, int thickness = 1, ovix::LineType line_type = ovix::kLine8,
                  float opacity = 1.0f);

meridex::geometry::Rect2i get_text_size(ovix::Size const &img_size, std::string const &text,
                                        meridex::geometry::Point2i const &point, double font_scale = 1.0,
                                        int font_face = ovix::kFontHersheyComplexSmall, int thickness = 1,
                                        ovix::TextAnchor text_anchor = ovix::kTextAnchorBottomLeft);
meridex::geometry::Rect2i get_text_size(ovix::Size const &img_size, std::string const &text,
                                        meridex::geometry::Point2f const &point, double font_scale = 1.0,
                                        int font_face = ovix::kFontHersheyComplexSmall, int thickness = 1,
                                        ovix::TextAnchor text_anchor = ovix::kTextAnchorBottomLeft);

bool draw_utf8(ovix::Mat &img, std::string const &text, meridex::geometry::Point2i const &point,
               ovix::Scalar const &color, int font_size, ovix::TextAnchor text_anchor = ovix::kTextAnchorBottomLeft);
bool draw_utf16(ovix::Mat &img, std::wstring const &text, meridex::geometry::Point2i const &point,
                ovix::Scalar const &color, int font_size, ovix::TextAnchor text_anchor = ovix::kTextAnchorBottomLeft);
meridex::geometry::Rect2i get_text_size_utf8(ovix::Size const &img_size, std::string const &text,
                                             meridex::geometry::Point2i const &point, int font_size,
                                             ovix::TextAnchor text_anchor = ovix::kTextAnchorBottomLeft);
meridex::geometry::Rect2i get_text_size_utf16(ovix::Size const &img_size, std::wstring const &text,
                                              meridex::geometry::Point2i const &point, int font_size,
                                              ovix::TextAnchor text_anchor = ovix::kTextAnchorBottomLeft);

bool draw_marker(ovix::Mat &img, ovix::Point position, ovix::Scalar const &color,
                 ovix::MarkerType marker_type = ovix::kMarkerCross, int marker_size = 20, int thickness = 1,
                 ovix::LineType line_type = ovix::kLine8, float opacity = 1.0f);
}  // namespace ovix

#endif
