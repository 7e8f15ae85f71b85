/* Argument rules shared by the array functions' interfaces (arithm/*.i).
 *
 * - Every matrix argument, and every matrix of a matrix list, must lie in a live data block before
 *   the library reads or writes it.
 * - An output pointer (double *, int *) or reference (double &) must be an element view of a live
 *   object that reaches as many elements as the library writes there; any other pointer object is
 *   refused with ValueError before the library is called.
 * - A matrix address (ovix::Mat const *, ovix::Mat *) stands for the one matrix of its proxy: the
 *   count that goes with it may be at most 1 (0 for None). */

#ifndef PYOVIX_ARITHM_DETAIL_ARRAY_ARGS_I
#define PYOVIX_ARITHM_DETAIL_ARRAY_ARGS_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"

%{
#include <algorithm>
#include "ovix/arithm.h"
%}

%header %{
namespace {

/* False (ValueError raised) when the non-null pointer object `obj` does not reach `count`
   elements of a live object. */
bool arithm_pointer_reaches(PyObject *obj, Py_ssize_t count, const char *symname, int argnum, const char *type) {
  const char *refusal = frame_pointer_refusal(obj, count);
  if (!refusal) return true;
  PyErr_Format(PyExc_ValueError, "in method '%s', argument %d of type '%s': %s", symname, argnum, type, refusal);
  return false;
}

/* False (ValueError raised) when a count names more matrices than the one proxy (or None) holds. */
bool arithm_matrix_count(const void *address, unsigned long long count, const char *symname, int argnum,
                         const char *type) {
  if (count <= (address ? 1u : 0u)) return true;
  PyErr_Format(PyExc_ValueError,
               "in method '%s', argument %d of type '%s': a Python object supplies %s matrix, not %llu", symname,
               argnum, type, address ? "one" : "no", count);
  return false;
}

}  // namespace
%}

/* Output pointers reaching COUNT elements (COUNT may use the converted arguments before it). */
%define %arithm_out_pointer(TYPE, NAME, COUNT)
%typemap(in, noblock=1) TYPE *NAME (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
  if ($1 && !arithm_pointer_reaches($input, (COUNT), "$symname", $argnum, "$type")) SWIG_fail;
}
%enddef

%define %arithm_out_reference(TYPE, NAME)
%typemap(in, noblock=1) TYPE &NAME (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
  if (!arithm_pointer_reaches($input, 1, "$symname", $argnum, "$type")) SWIG_fail;
}
%enddef

namespace ovix {
/* The enumerations as SWIG sees them: ints passed on unchecked against their enumerators (the
   module registers the enumerators as constants of their own). */
enum ReduceTypes {};
enum CmpTypes {};
enum FlipFlags {};
enum SortFlags {};
enum TileOrder {};
}  // namespace ovix

#endif
