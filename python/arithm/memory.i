/* Raw buffers, character case and raw scalars: fast_malloc, fast_free, alloc_singleton_buffer,
 * alloc_singleton_new_buffer, char_tolower, char_toupper, scalar_to_raw_data and the module
 * function __lshift__ (a matrix printed to a stream).
 *
 * Rules of this file beyond the frame's:
 * - a `void *` argument is None or a bare `void *` pointer object, never a proxy of a class
 *   (fast_free given a matrix would free the matrix's memory);
 * - fast_free releases only live buffers of fast_malloc: the library refuses a second free, a
 *   singleton buffer and any other address with its ArgumentsError;
 * - scalar_to_raw_data writes only into a live buffer of fast_malloc or of the singleton
 *   allocators that holds every byte it writes (ValueError otherwise);
 * - the case mapping reads its byte as unsigned, so bytes 0x80 to 0xFF map as the "C" locale maps
 *   them (to themselves).
 * The help texts come from arithm/memory_help.tsv. */

#ifndef PYOVIX_ARITHM_MEMORY_I
#define PYOVIX_ARITHM_MEMORY_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "arithm/detail/array_args.i"
%include "arithm/memory_help.i"

%{
#include <cctype>
#include <ostream>
%}

%typemap(typecheck, precedence=SWIG_TYPECHECK_VOIDPTR, noblock=1) void *ptr, void *buf {
  $1 = ($input == Py_None || (SwigPyObject_Check($input) && reinterpret_cast<SwigPyObject *>($input)->ty == SWIGTYPE_p_void)) ? 1 : 0;
}
%typemap(in, noblock=1) void *ptr, void *buf {
  if ($input == Py_None) {
    $1 = 0;
  } else if (SwigPyObject_Check($input) && reinterpret_cast<SwigPyObject *>($input)->ty == SWIGTYPE_p_void) {
    $1 = reinterpret_cast<SwigPyObject *>($input)->ptr;
  } else {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
}

%header %{
namespace {
/* False (ValueError raised) when buf is not a live raw buffer holding the elements written. */
bool memory_buffer_holds(void *buf, int type, int unroll_to) {
  if (!buf) return true;
  const int cn = OV_MAT_CN(type);
  const size_t need = static_cast<size_t>(std::max(unroll_to, cn)) * OV_ELEM_SIZE1(type);
  const size_t have = ovix::detail::fast_buffer_size(buf);
  if (have >= need) return true;
  PyErr_Format(PyExc_ValueError,
               "in method 'scalar_to_raw_data', argument 2 of type 'void *': %s",
               have == 0 ? "the address is no live raw buffer" : "the buffer is smaller than the elements written");
  return false;
}
}  // namespace
%}
%typemap(check, noblock=1) int unroll_to {
  if ($1 >= 0 && $1 <= 4 * OV_MAT_CN(arg3) && !memory_buffer_holds(arg2, arg3, $1)) SWIG_fail;
}
%typemap(check, noblock=1) int packed_type {
  if (!memory_buffer_holds(arg2, $1, 0)) SWIG_fail;
}

%rename(__lshift__) ovix::operator<<;
%feature("python:maybecall", "0") ovix::operator<<;

namespace ovix {

void *fast_malloc(size_t bufSize);
void fast_free(void *ptr);
void *alloc_singleton_buffer(size_t size);
void *alloc_singleton_new_buffer(size_t size);
void scalar_to_raw_data(Scalar const &s, void *buf, int type, int unroll_to);
void scalar_to_raw_data(Scalar const &s, void *buf, int packed_type);
std::ostream &operator<<(std::ostream &out, Mat const &m);

}  // namespace ovix

%inline %{
char char_tolower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char char_toupper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
%}

%typemap(check) int unroll_to, int packed_type;
%clear void *ptr, void *buf;

#endif
