/* The typed element accessors Mat_at_vec{1-4}{b,c,s,w,i,f,d}: the member template Mat::at for
 * each short-vector type, twelve prototypes each (five forms and the form without an index, each
 * with its const twin, which is listed but never chosen).
 *
 * Rules of this file beyond the frame's:
 * - None is no matrix and no index array: both fail the overload test;
 * - an index array is an int pointer view (OvVec{1-4}i's call operator) that reaches at least
 *   dims ints; a shorter one is refused before anything is read;
 * - the result is a view of the element in place, kept alive by a header of its own over the
 *   matrix data (sharing the data's count), so a later create, release or deletion of the matrix
 *   leaves the view on the old data block, never on freed memory;
 * - the element must lie in the matrix's live data block (header fields are writable from
 *   Python), otherwise ValueError.
 * Help text: core/mat_access_help.tsv, one text for all 28 accessors. */

#ifndef PYOVIX_CORE_MAT_ACCESS_I
#define PYOVIX_CORE_MAT_ACCESS_I

%include "frame.i"
%include "core/mat.i"
%include "core/vec.i"
%include "core/mat_access_help.i"

%{
#include "ovix/core/mat_access.h"
%}

/* -------------------------------------------------------------------------------------------
 * Views of matrix data.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {
/* Whether the bytes [p, p + bytes) lie in the live data block of m. */
bool mat_element_live(const ovix::Mat *m, const void *p, size_t bytes) {
  const unsigned char *first = static_cast<const unsigned char *>(p);
  bool live;
  if (m->u && m->u->bytes_a) {
    const unsigned char *start = m->u->bytes_a;
    live = first >= start && static_cast<size_t>(first - start) <= m->u->unsigned_a &&
           bytes <= m->u->unsigned_a - static_cast<size_t>(first - start);
  } else {
    live = ovix::block_contains(p, bytes);
  }
  if (!live) PyErr_SetString(PyExc_ValueError, "the element lies outside the matrix's live data block");
  return live;
}

}  // namespace
%}


/* -------------------------------------------------------------------------------------------
 * The accessors (their argument and result typemaps stand at the end of class Mat in mat.i).
 * ------------------------------------------------------------------------------------------- */
%define %mat_at_exception(TYPE)
%exception ovix::Mat::at< TYPE > {
  if (!frame_skip_action1) {
    if (!frame_header_sane(arg1)) SWIG_fail;
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
    if (!mat_element_live(arg1, result, sizeof(*result))) SWIG_fail;
  }
}
%enddef

%define %mat_at(SUFFIX)
%mat_at_exception(ovix::Vec1 ## SUFFIX)
%mat_at_exception(ovix::Vec2 ## SUFFIX)
%mat_at_exception(ovix::Vec3 ## SUFFIX)
%mat_at_exception(ovix::Vec4 ## SUFFIX)
%extend ovix::Mat {
  %template(at_vec1 ## SUFFIX) at< ovix::Vec1 ## SUFFIX >;
  %template(at_vec2 ## SUFFIX) at< ovix::Vec2 ## SUFFIX >;
  %template(at_vec3 ## SUFFIX) at< ovix::Vec3 ## SUFFIX >;
  %template(at_vec4 ## SUFFIX) at< ovix::Vec4 ## SUFFIX >;
}
%enddef
%mat_at(b)
%mat_at(c)
%mat_at(s)
%mat_at(w)
%mat_at(i)
%mat_at(f)
%mat_at(d)


#endif
