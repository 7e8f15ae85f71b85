/* The message digest classes MD5, SHA1, SHA256 and SHA3.
 *
 * Data given with a size is read in place: a str lends the bytes of its UTF-8 form, a wrapped
 * character pointer its characters up to the terminating zero, None nothing.  The size may not
 * exceed those bytes, so the library never reads past them. */

#ifndef PYOVIX_CORE_DIGESTS_I
#define PYOVIX_CORE_DIGESTS_I

%include "frame.i"

%{
#include "ovix/core/hash.h"
%}

%typemap(in, noblock=1) char const *data (Py_ssize_t frame_avail = 0, void *frame_pchar = 0, int frame_res = 0) {
  if ($input == Py_None) {
    $1 = 0;
    frame_avail = 0;
  } else if (PyUnicode_Check($input)) {
    $1 = const_cast< $1_ltype >(PyUnicode_AsUTF8AndSize($input, &frame_avail));
    if (!$1) {
      PyErr_Clear();
      SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
    }
  } else {
    frame_res = SWIG_ConvertPtr($input, &frame_pchar, SWIG_pchar_descriptor(), 0);
    if (!SWIG_IsOK(frame_res)) {
      SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
    }
    $1 = static_cast<$1_ltype>(frame_pchar);
    frame_avail = $1 ? static_cast<Py_ssize_t>(std::strlen($1)) : 0;
  }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING, noblock=1) char const *data {
  if (PyUnicode_Check($input)) {
    Py_ssize_t frame_len = 0;
    $1 = PyUnicode_AsUTF8AndSize($input, &frame_len) != 0;
    if (!$1) PyErr_Clear();
  } else {
    void *frame_vptr = 0;
    $1 = $input == Py_None || SWIG_IsOK(SWIG_ConvertPtr($input, &frame_vptr, SWIG_pchar_descriptor(), 0));
  }
}
%typemap(freearg) char const *data "";
%typemap(check, noblock=1) (char const *data, size_t size) {
  if ($2 > static_cast<size_t>(frame_avail$argnum)) {
    PyErr_Format(PyExc_ValueError, "in method '%s', argument %d of type 'size_t': the size %zu exceeds the %zd bytes the data provides",
                 "$symname", $argnum + 1, $2, frame_avail$argnum);
    SWIG_fail;
  }
}

/* The sizes are registered with the other constants, in their order. */
%ignore ovix::hash::SHA3::kBits224;
%ignore ovix::hash::SHA3::kBits256;
%ignore ovix::hash::SHA3::kBits384;
%ignore ovix::hash::SHA3::kBits512;

namespace ovix {
namespace hash {

class MD5 {
 public:
  MD5();
  virtual ~MD5();
  /**brief compute MD5 of a memory block*/
  std::string operator()(const char* data, size_t size);
  /**brief compute MD5 of a string, excluding final zero*/
  std::string operator()(const std::string& text);
  /**brief add arbitrary number of bytes (process immediately, none copy)*/
  void add(const char* data, size_t size);
  /**brief return latest hash as 32 hex characters*/
  std::string get_hash();
  /**brief restart*/
  void reset();
};

class SHA1 {
 public:
  SHA1();
  virtual ~SHA1();
  /**compute SHA1 of a memory block*/
  std::string operator()(const char* data, size_t size);
  /**brief compute SHA1 of a string, excluding final zero*/
  std::string operator()(const std::string& text);
  /**add arbitrary number of bytes*/
  void add(const char* data, size_t size);
  /**@return latest hash as 40 hex characters*/
  std::string get_hash();
  /**restart*/
  void reset();
};

class SHA256 {
 public:
  SHA256();
  virtual ~SHA256();
  /**compute SHA256 of a memory block*/
  std::string operator()(const char* data, size_t size);
  /**compute SHA256 of a string, excluding final zero*/
  std::string operator()(const std::string& text);
  /**add arbitrary number of bytes*/
  void add(const char* data, size_t size);
  /**@return latest hash as 64 hex characters*/
  std::string get_hash();
  /**restart*/
  void reset();
};

class SHA3 {
 public:
  enum Bits { kBits224 = 224, kBits256 = 256, kBits384 = 384, kBits512 = 512 };
  SHA3(Bits bits = kBits256);
  virtual ~SHA3();
  /**compute hash of a memory block*/
  std::string operator()(const char* data, size_t size);
  /**compute hash of a string, excluding final zero*/
  std::string operator()(const std::string& text);
  /**add arbitrary number of bytes*/
  void add(const char* data, size_t size);
  /**@return latest hash as hex characters*/
  std::string get_hash();
  /**restart*/
  void reset();
};

}  // namespace hash
}  // namespace ovix

#endif
