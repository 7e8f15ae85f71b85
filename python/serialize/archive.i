/* Binary archives: the classes Buffer, BinaryOutputArchive and BinaryInputArchive, and the typed
 * write, read and & operations over every archivable class the module has (generated from
 * serialize/archivable.tsv by gen_archive_ops.py, in the table's order).
 *
 * Rules of this file beyond the frame's:
 * - byte text (a `buffer` read from, with a count) is a str, whose UTF-8 form and its terminating
 *   NUL are lent without a copy, None (no bytes) or a char pointer object (no bytes known behind
 *   it); a count beyond those bytes raises ValueError before the library reads anything;
 * - storage written into (the `buffer` of dump_data and of the raw read) is a writable buffer
 *   object (bytearray, writable memoryview, array) holding at least count bytes, or None with a
 *   count of 0; str and bytes are never written into;
 * - every typed operation answers a new proxy of the same archive, which keeps the proxy it was
 *   called on alive, so chains on temporaries and `ar &= value` never outlive their archive;
 * - read errors of the archives (short, damaged or hostile bytes) raise RuntimeError with the
 *   archive's text; bytes that are no matrix image raise the library's IOError. */

#ifndef PYOVIX_SERIALIZE_ARCHIVE_I
#define PYOVIX_SERIALIZE_ARCHIVE_I

%include "frame.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "core/mat.i"
%include "core/vec.i"
%include "shape3d/shapes.i"
%include "code/decoders.i"
%include "range3d/range3d.i"
%include "calib/camera.i"
%include "serialize/archive_operations.i"

%{
#include <cstring>
#include "ovix/serialize.h"
#include "mat_support.h"
/* The library's short names of the archivable values, as the prototypes spell them. */
namespace ovix {
typedef Vec<unsigned char, 3> Vec3b;
typedef Vec<float, 3> Vec3f;
typedef Vec<double, 3> Vec3d;
}
%}

/* ---- byte text read from ---- */
%typemap(in, noblock=1) char const *buffer (Py_ssize_t frame_avail = 0, void *frame_pchar = 0, int frame_res = 0) {
  if ($input == Py_None) {
    $1 = 0;
    frame_avail = 0;
  } else if (PyUnicode_Check($input)) {
    $1 = const_cast< $1_ltype >(PyUnicode_AsUTF8AndSize($input, &frame_avail));
    if (!$1) {
      PyErr_Clear();
      SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
    }
    frame_avail += 1;  /* the terminating NUL */
  } else {
    frame_res = SWIG_ConvertPtr($input, &frame_pchar, SWIG_pchar_descriptor(), 0);
    if (!SWIG_IsOK(frame_res)) {
      SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
    }
    $1 = static_cast<$1_ltype>(frame_pchar);
    frame_avail = 0;  /* nothing tells how many bytes lie behind a bare pointer */
  }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING, noblock=1) char const *buffer {
  if (PyUnicode_Check($input)) {
    Py_ssize_t frame_len = 0;
    $1 = PyUnicode_AsUTF8AndSize($input, &frame_len) != 0;
    if (!$1) PyErr_Clear();
  } else {
    void *frame_vptr = 0;
    $1 = $input == Py_None || SWIG_IsOK(SWIG_ConvertPtr($input, &frame_vptr, SWIG_pchar_descriptor(), 0));
  }
}
%typemap(freearg) char const *buffer "";
%typemap(check, noblock=1) (char const *buffer, size_t count) {
  if ($2 > static_cast<size_t>(frame_avail$argnum)) {
    PyErr_Format(PyExc_ValueError, "in method '%s', argument %d of type 'size_t': the count %zu exceeds the %zd bytes the data provides",
                 "$symname", $argnum + 1, $2, frame_avail$argnum);
    SWIG_fail;
  }
}

/* ---- storage written into ---- */
%typemap(in, noblock=1) char *buffer (pyovix::ByteSink frame_sink) {
  if (!frame_sink.acquire($input)) {
    if (!PyErr_Occurred() || PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_BufferError)) {
      PyErr_Clear();
      SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
    }
    SWIG_fail;
  }
  $1 = frame_sink.data();
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING, noblock=1) char *buffer {
  $1 = pyovix::ByteSink::accepts($input);
}
%typemap(freearg) char *buffer "";
%typemap(check, noblock=1) (char *buffer, size_t count) {
  if ($2 > static_cast<size_t>(frame_sink$argnum.size())) {
    PyErr_Format(PyExc_ValueError, "in method '%s', argument %d: the count %zu exceeds the %zd bytes the storage holds",
                 "$symname", $argnum, $2, frame_sink$argnum.size());
    SWIG_fail;
  }
}
%typemap(check, noblock=1) (char *buffer, size_t offset, size_t count) {
  if ($3 > static_cast<size_t>(frame_sink$argnum.size())) {
    PyErr_Format(PyExc_ValueError, "in method '%s', argument %d: the count %zu exceeds the %zd bytes the storage holds",
                 "$symname", $argnum, $3, frame_sink$argnum.size());
    SWIG_fail;
  }
}

/* ---- point and ring vectors: their own proxies (and those of the classes derived from them)
 * only; a Python list is never turned into a temporary vector to archive, and None selects no
 * variant. ---- */
%define %serialize_proxy_only(TYPE...)
%typemap(in, noblock=1) TYPE const &value (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, %convertptr_flags);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(freearg) TYPE const &value "";
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) TYPE const &value {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}
%enddef
%serialize_proxy_only(std::vector< meridex::geometry::Point2f >)
%serialize_proxy_only(std::vector< meridex::geometry::Point2i >)
%serialize_proxy_only(std::vector< meridex::geometry::Ring2f >)
%serialize_proxy_only(std::vector< meridex::geometry::Ring2i >)

/* ---- the text view of a buffer: up to its first zero byte, never past its end ---- */
%typemap(out, noblock=1) char const *data {
  if (!$1) {
    $result = SWIG_Py_Void();
  } else {
    const size_t frame_len = strnlen($1, arg1->byte_size());
    if (frame_len < 2147483648u) {
      $result = PyUnicode_DecodeUTF8($1, static_cast<Py_ssize_t>(frame_len), "surrogateescape");
    } else {
      swig_type_info *frame_pchar = SWIG_pchar_descriptor();
      $result = frame_pchar ? SWIG_InternalNewPointerObj(const_cast<char *>($1), frame_pchar, 0) : SWIG_Py_Void();
    }
  }
}

/* The buffer pop_buffer answers is moved into the proxy's object, not copied. */
%typemap(out, noblock=1) ovix::serialize::Buffer pop_buffer {
  $result = SWIG_NewPointerObj(new ovix::serialize::Buffer(std::move($1)), $descriptor(ovix::serialize::Buffer *), SWIG_POINTER_OWN);
}

namespace ovix {
namespace serialize {

class Buffer {
 public:
  Buffer();
  Buffer(char const *buffer, size_t count);
  Buffer(std::vector< char,std::allocator< char > > const &data);
  virtual ~Buffer();
  size_t byte_size() const;
  char const *data() const;
  /* Declared without const: the module's prototypes and self type name the plain member. */
  bool dump_data(char *buffer, size_t offset, size_t count);
  bool dump_data(char *buffer, size_t count);
  void append(char const *buffer, size_t count);
  void append(Buffer const &buffer);
  bool empty() const;
};

class BinaryOutputArchive {
 public:
  BinaryOutputArchive();
  virtual ~BinaryOutputArchive();
  Buffer pop_buffer();
  void clear();
  BinaryOutputArchive &write(char const *buffer, size_t count);
  BinaryOutputArchive &write(Buffer const &buffer);
  %serialize_output_operations
};

class BinaryInputArchive {
 public:
  BinaryInputArchive(Buffer const &buffer);
  BinaryInputArchive(char const *buffer, size_t count);
  virtual ~BinaryInputArchive();
  void reset_buffer(Buffer const &buffer);
  void reset_buffer(char const *buffer, size_t count);
  size_t byte_size() const;
  BinaryInputArchive &read(char *buffer, size_t count);
  BinaryInputArchive &read(Buffer &buffer, size_t count);
  %serialize_input_operations
};

}  // namespace serialize
}  // namespace ovix

%typemap(out) char const *data;

#endif
