/* Image files and encoded buffers: imread, imwrite (wide paths) and their narrow twins
 * imread_ascii, imwrite_ascii; imdecode, imencode; have_image_reader, have_image_writer; the
 * byte container ByteVec.
 *
 * Rules of this file beyond the frame's:
 * - a wide path (std::wstring) is any str, passed as its UTF-16 units (surrogate pairs above the
 *   Basic Multilingual Plane, a lone surrogate as its own unit); a narrow one (ovix::String) is
 *   the UTF-8 bytes of a str, so a str holding a lone surrogate fits no narrow overload; None
 *   passes the overload test of both and is then a null reference;
 * - an encoded input buffer is a ByteVec proxy read in place, or a bytes, bytearray or any other
 *   iterable of ints 0 to 255 copied for the call; None is a null reference;
 * - the encoded output buffer is a ByteVec proxy and nothing else;
 * - an image argument is an array adaptor (_InputArray, _OutputArray, _InputOutputArray) naming a
 *   matrix or, for imwrite, a list of matrices (the pages of a TIFF file); a bare Mat is refused.
 *   imdecode tries the adaptor forms first, so only a non-proxy reaches its byte forms.
 * The help texts come from imgcodecs/imgcodecs_help.tsv. */

#ifndef PYOVIX_IMGCODECS_IMGCODECS_I
#define PYOVIX_IMGCODECS_IMGCODECS_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "imgcodecs/imgcodecs_help.i"

%{
#include "ovix/imgcodecs/imgcodecs.h"
%}

%frame_sequence(ByteVec, std::vector<uchar>)

%header %{
namespace {
/* A wide path: the UTF-16 units of a str, one per wchar_t. */
bool codecs_wide_string(PyObject *obj, std::wstring &out) {
  PyObject *bytes = PyUnicode_AsEncodedString(obj, "utf-16-le", "surrogatepass");
  if (!bytes) {
    PyErr_Clear();
    return false;
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(PyBytes_AS_STRING(bytes));
  const size_t n = size_t(PyBytes_GET_SIZE(bytes)) / 2;
  out.resize(n);
  for (size_t i = 0; i < n; ++i) out[i] = wchar_t(p[2 * i] | p[2 * i + 1] << 8);
  Py_DECREF(bytes);
  return true;
}

/* A narrow path or format name: the UTF-8 bytes of a str, NUL characters included. */
bool codecs_narrow_string(PyObject *obj, std::string *out) {
  Py_ssize_t n = 0;
  const char *p = PyUnicode_AsUTF8AndSize(obj, &n);
  if (!p) {
    PyErr_Clear();
    return false;
  }
  if (out) out->assign(p, size_t(n));
  return true;
}

/* Bytes given as bytes, bytearray or an iterable of ints 0 to 255; out null only tests. */
bool codecs_read_bytes(PyObject *obj, std::vector<unsigned char> *out) {
  if (PyBytes_Check(obj) || PyByteArray_Check(obj)) {
    const char *p = PyBytes_Check(obj) ? PyBytes_AS_STRING(obj) : PyByteArray_AS_STRING(obj);
    const Py_ssize_t n = PyBytes_Check(obj) ? PyBytes_GET_SIZE(obj) : PyByteArray_GET_SIZE(obj);
    if (out) out->assign(p, p + n);
    return true;
  }
  if (PyUnicode_Check(obj)) return false;
  PyObject *it = PyObject_GetIter(obj);
  if (!it) {
    PyErr_Clear();
    return false;
  }
  bool ok = true;
  while (PyObject *item = PyIter_Next(it)) {
    long v = -1;
    if (PyLong_Check(item)) {
      int overflow = 0;
      v = PyLong_AsLongAndOverflow(item, &overflow);
      if (overflow) v = -1;
    }
    Py_DECREF(item);
    if (v < 0 || v > 255) {
      ok = false;
      break;
    }
    if (out) out->push_back(static_cast<unsigned char>(v));
  }
  Py_DECREF(it);
  if (PyErr_Occurred()) {
    PyErr_Clear();
    ok = false;
  }
  return ok;
}
}  // namespace
%}

/* Wide paths; tried before the narrow form where both exist. */
%typemap(typecheck, precedence=139, noblock=1) std::wstring const &filename {
  $1 = ($input == Py_None || PyUnicode_Check($input)) ? 1 : 0;
}
%typemap(in, noblock=1) std::wstring const &filename (std::wstring temp) {
  if ($input == Py_None) {
    %argument_nullref("$type", $symname, $argnum);
  }
  if (!PyUnicode_Check($input) || !codecs_wide_string($input, temp)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = &temp;
}
%typemap(freearg) std::wstring const &filename "";

/* Narrow paths and format names. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING, noblock=1) ovix::String const &filename, ovix::String const &ext {
  $1 = ($input == Py_None || (PyUnicode_Check($input) && codecs_narrow_string($input, 0))) ? 1 : 0;
}
%typemap(in, noblock=1) ovix::String const &filename (std::string temp), ovix::String const &ext (std::string temp) {
  if ($input == Py_None) {
    %argument_nullref("$type", $symname, $argnum);
  }
  if (!PyUnicode_Check($input) || !codecs_narrow_string($input, &temp)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = &temp;
}
%typemap(freearg) ovix::String const &filename, ovix::String const &ext "";

/* Encoded input: a ByteVec in place, other byte sources copied. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_INT8_ARRAY, noblock=1) std::vector<uchar> const &buf {
  if ($input == Py_None) {
    $1 = 1;
  } else if (SWIG_Python_GetSwigThis($input)) {
    $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
  } else {
    pyovix::materialise_iterator(&$input);
    $1 = codecs_read_bytes($input, 0) ? 1 : 0;
  }
}
%typemap(in, noblock=1) std::vector<uchar> const &buf (std::vector<uchar> temp, void *argp = 0, int res = 0) {
  if ($input == Py_None) {
    %argument_nullref("$type", $symname, $argnum);
  }
  if (SWIG_Python_GetSwigThis($input)) {
    res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
    if (!argp) {
      %argument_nullref("$type", $symname, $argnum);
    }
    $1 = %reinterpret_cast(argp, $ltype);
  } else {
    if (!codecs_read_bytes($input, &temp)) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    $1 = &temp;
  }
}
%typemap(freearg) std::vector<uchar> const &buf "";

%rename(imread_ascii) ovix::imread(String const &, ImreadModes);
%rename(imread_ascii) ovix::imread(String const &);
%rename(imwrite_ascii) ovix::imwrite(String const &, InputArray, std::vector<int> const &);
%rename(imwrite_ascii) ovix::imwrite(String const &, InputArray);

namespace ovix {

typedef std::string String;

/* The modes are registered with the other constants. */
enum ImreadModes {};

Mat imread(std::wstring const &filename, ImreadModes flags = kImreadColor);
Mat imread(String const &filename, ImreadModes flags = kImreadColor);
bool imwrite(std::wstring const &filename, InputArray img, std::vector<int> const &params = std::vector<int>());
bool imwrite(String const &filename, InputArray img, std::vector<int> const &params = std::vector<int>());
Mat imdecode(InputArray buf, ImreadModes flags);
Mat imdecode(std::vector<uchar> const &buf, ImreadModes flags);
Mat imdecode(InputArray buf, ImreadModes flags, Mat *dst);
Mat imdecode(std::vector<uchar> const &buf, ImreadModes flags, Mat *dst);
bool imencode(String const &ext, InputArray img, std::vector<uchar> &buf,
              std::vector<int> const &params = std::vector<int>());
bool have_image_reader(String const &filename);
bool have_image_reader(std::wstring const &filename);
bool have_image_writer(String const &filename);
bool have_image_writer(std::wstring const &filename);

}  // namespace ovix

#endif
