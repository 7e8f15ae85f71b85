/* The matrix iterators: MatConstIterator (a read cursor over one matrix) and NAryMatIterator
 * (several matrices stepped plane by plane).
 *
 * Rules of this file beyond the frame's:
 * - an iterator walks a header of its own over the matrix's data (sharing its count): a create,
 *   release or deletion of the matrix never leaves it on freed memory, and the m setter gives it
 *   such a header of the matrix assigned;
 * - an iterator is made over a matrix whose header describes live data, and never over None;
 * - index arrays (seek, pos) are None or int pointer views reaching dims ints;
 * - in-place + and - move the iterator and answer the same proxy (the frame's in-place rule);
 * - a planes matrix handed to an NAryMatIterator is kept alive by the iterator's proxy. */

#ifndef PYOVIX_CORE_MAT_ITERATOR_I
#define PYOVIX_CORE_MAT_ITERATOR_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"

%{
#include "ovix/core/mat_iterator.h"
%}

/* -------------------------------------------------------------------------------------------
 * MatConstIterator.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {
/* NULL when `pointer` (None, or an int pointer view) may be read or written for the dims
   indices of the matrix `m`; otherwise the reason it may not. */
const char *iterator_index_refusal(PyObject *pointer, const void *address, const ovix::Mat *m) {
  if (!address || !m) return NULL;
  return frame_pointer_refusal(pointer, m->dims > 0 ? m->dims : 0);
}
}  // namespace
%}

/* The matrix a cursor is made over: its header must describe live data. */
%typemap(check, noblock=1) ovix::Mat const *_m {
  if (!frame_elements_live($1)) SWIG_fail;
}
%typemap(in, noblock=1) int const *idx (void *argp = 0, const char *refusal = 0), int *idx (void *argp = 0, const char *refusal = 0) {
  if (!SWIG_IsOK(SWIG_ConvertPtr($input, &argp, $descriptor, 0))) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  refusal = iterator_index_refusal($input, argp, arg1 ? arg1->m : 0);
  if (refusal) {
    PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", refusal);
    SWIG_fail;
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
/* An int is never a proxy: refused before the attribute lookup a non-proxy costs. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) int const *idx {
  $1 = !PyLong_Check($input) && SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, 0));
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::Point _pt {
  $1 = !PyLong_Check($input) && SWIG_CheckState(SWIG_ConvertPtr($input, 0, $&descriptor, SWIG_POINTER_NO_NULL));
}
/* The m setter gives the iterator a header of its own of the matrix assigned. */
%typemap(memberin, noblock=1) ovix::Mat const *m {
  if (!frame_header_sane($input)) SWIG_fail;
  arg1->assign_matrix($input);
}

%rename(__ref__) ovix::MatConstIterator::operator*;
%feature("python:maybecall") ovix::MatConstIterator::operator*;

namespace ovix {

class MatConstIterator {
 public:
  MatConstIterator();
  MatConstIterator(Mat const *_m);
  MatConstIterator(Mat const *_m, int _row, int _col = 0);
  MatConstIterator(Mat const *_m, Point _pt);
  MatConstIterator(MatConstIterator const &it);
  virtual ~MatConstIterator();

  uchar const *operator*() const;
  MatConstIterator &operator+=(ptrdiff_t ofs);
  MatConstIterator &operator-=(ptrdiff_t ofs);

  Point pos() const;
  void pos(int *idx) const;
  ptrdiff_t lpos() const;
  void seek(ptrdiff_t ofs, bool relative = false);
  void seek(int const *idx, bool relative = false);

  Mat const *m;
  size_t elem_size;
  uchar const *ptr;
  uchar const *slice_start;
  uchar const *slice_end;
};

}  // namespace ovix

%clear ovix::Mat const *_m;
%clear int const *idx;
%clear ovix::Point _pt;
%clear int *idx;
%clear ovix::Mat const *m;

/* -------------------------------------------------------------------------------------------
 * NAryMatIterator.
 * ------------------------------------------------------------------------------------------- */

/* The planes matrix an iterator writes is kept alive by the iterator's proxy. */
%header %{
namespace {
void nary_keep_planes(PyObject *iterator, PyObject *planes) {
  if (!iterator || !planes || planes == Py_None) return;
  PyObject *proxy = reinterpret_cast<PyObject *>(SWIG_Python_GetSwigThis(iterator));
  if (proxy) frame_pointer_view(proxy, planes, 0);
}
}  // namespace
%}
%typemap(argout, noblock=1) ovix::Mat *planes {
  nary_keep_planes($result, $input);
}
%typemap(argout, noblock=1) ovix::Mat *init_planes {
  nary_keep_planes(swig_obj[0], $input);
}
%typemap(memberin, noblock=1) ovix::Mat *planes {
  $1 = $input;
  nary_keep_planes(swig_obj[0], swig_obj[1]);
}

/* Address fields store the address and nothing else. */
%typemap(memberin, noblock=1) ovix::Mat const **arrays {
  $1 = const_cast<const ovix::Mat **>($input);
}
%typemap(memberin, noblock=1) uchar **ptrs {
  $1 = $input;
}

namespace ovix {

class NAryMatIterator {
 public:
  NAryMatIterator();
  NAryMatIterator(Mat const **arrays, uchar **ptrs, int narrays = -1);
  NAryMatIterator(Mat const **arrays, Mat *planes, int narrays = -1);
  virtual ~NAryMatIterator();
  void init(Mat const **arrays, Mat *init_planes, uchar **ptrs, int narrays = -1);

  Mat const **arrays;
  Mat *planes;
  uchar **ptrs;
  int narrays;
  size_t nplanes;
  size_t size;
};

}  // namespace ovix

%clear ovix::Mat *planes;
%clear ovix::Mat *init_planes;
%clear ovix::Mat const **arrays, uchar **ptrs;

#endif
