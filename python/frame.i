/* The frame every interface of the module stands on: how wrappers report errors, who owns what,
 * how operators answer, how library exceptions reach Python, and the module's start-up.
 *
 * Every other interface file includes this one first; the guard keeps a second include harmless.
 * Nothing outside this file re-implements these rules: a class wrapped later inherits them by
 * being declared after this include. */

#ifndef PYOVIX_FRAME_I
#define PYOVIX_FRAME_I

%{
#include <cstring>
#include "frame_support.h"
#include <unistd.h>
%}

/* Strings convert by rule: str to and from UTF-8 (results with "surrogateescape"). */
%include <std_string.i>
/* Fixed-width integers convert by their width. */
%include <stdint.i>

/* -------------------------------------------------------------------------------------------
 * Error classes.
 *
 * SWIG reports a None given for a reference with its ValueError code and has no class for its
 * null-reference code; both are argument type errors here.  SWIG_Error is what every
 * SWIG_exception_fail of a wrapper expands to, so redefining it after the runtime reaches every
 * wrapper of the unit.
 * ------------------------------------------------------------------------------------------- */
%header %{
#undef SWIG_Error
#define SWIG_Error(code, msg) SWIG_Python_SetErrorMsg(pyovix::frame::error_type((code), (msg)), (msg))
%}

/* -------------------------------------------------------------------------------------------
 * Self arguments.
 *
 * The self proxy of a member is remembered (frame_view_owner) so that a view answered by the
 * member can keep it alive.  A None self, the proxy of an object already deleted, or a view into
 * a freed object never reaches the library: members refuse it, field setters still convert their
 * value and then do nothing, and delete functions do nothing.  A delete function frees only an
 * object its proxy owns (later, if views point into it), and leaves the proxy without an address
 * so that later calls see a deleted object.
 * ------------------------------------------------------------------------------------------- */
%header %{
/* Attribute names, made once at start-up: the owner a view keeps alive, the mark of an owner
   that handed out views, and the hidden proxy holding the object of a deleted owner. */
static PyObject *frame_container_attribute = NULL;
static PyObject *frame_viewed_attribute = NULL;
static PyObject *frame_released_attribute = NULL;

/* Functions without a self argument see these instead of the locals of the self typemap. */
static PyObject *const frame_view_owner1 = NULL;
static const bool frame_skip_action1 = false;

namespace {

/* A delete function frees only the object of an owning proxy; None and views are left alone.
   Anything that is no proxy at all goes on to the conversion, which refuses it. */
bool frame_delete_allowed(PyObject *obj) {
  if (obj == Py_None) return false;
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(obj);
  return !sobj || sobj->own;
}

/* An explicit delete of an object that has handed out views must not free it under them: the
   object goes to a hidden owning proxy on the instance, freed with the instance, which the views
   keep alive.  The instance itself is left without an address at once.  True when so handed
   over (the caller then deletes nothing). */
bool frame_defer_delete(PyObject *obj) {
  if (SwigPyObject_Check(obj)) return false;
  PyObject **dict = _PyObject_GetDictPtr(obj);
  if (!dict || !*dict) return false;
  PyObject *viewed = PyDict_GetItemWithError(*dict, frame_viewed_attribute);
  if (!viewed) {
    PyErr_Clear();
    return false;
  }
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(obj);
  if (!sobj || !sobj->own || !sobj->ptr) return false;
  PyObject *keeper = SwigPyObject_New(sobj->ptr, sobj->ty, SWIG_POINTER_OWN);
  if (!keeper) {
    PyErr_Clear();
    return false;
  }
  if (PyDict_SetItem(*dict, frame_released_attribute, keeper) != 0) {
    PyErr_Clear();
    reinterpret_cast<SwigPyObject *>(keeper)->own = 0;
    Py_DECREF(keeper);
    return false;
  }
  Py_DECREF(keeper);
  sobj->own = 0;
  sobj->ptr = 0;
  return true;
}

/* After a delete the proxy holds no address, so later calls find a deleted object. */
void frame_forget_address(PyObject *obj) {
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(obj);
  if (sobj) sobj->ptr = 0;
}

/* A view whose owner (or an owner further up) was deleted and freed refers to freed memory; an
   owner whose object was handed to a hidden proxy still holds it. */
bool frame_view_is_stale(PyObject *view) {
  for (int depth = 0; depth < 64 && view && !SwigPyObject_Check(view); ++depth) {
    PyObject **dict = _PyObject_GetDictPtr(view);
    if (!dict || !*dict) return false;
    PyObject *owner = PyDict_GetItemWithError(*dict, frame_container_attribute);
    if (!owner) {
      PyErr_Clear();
      return false;
    }
    SwigPyObject *sobj = SWIG_Python_GetSwigThis(owner);
    if (!sobj) return false;
    if (!sobj->ptr) {
      PyObject **owner_dict = SwigPyObject_Check(owner) ? NULL : _PyObject_GetDictPtr(owner);
      PyObject *kept = owner_dict && *owner_dict ? PyDict_GetItemWithError(*owner_dict, frame_released_attribute) : NULL;
      if (!kept) {
        PyErr_Clear();
        return true;
      }
    }
    view = owner;
  }
  return false;
}

/* A view keeps the proxy of the object it lies in alive, and marks that proxy as viewed. */
void frame_keep_view_owner(PyObject *view, PyObject *owner) {
  if (!view || !owner || view == owner || owner == Py_None) return;
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(view);
  if (!sobj || sobj->own) return;
  if (PyObject_SetAttr(view, frame_container_attribute, owner) != 0) {
    PyErr_Clear();
    return;
  }
  if (!SwigPyObject_Check(owner) && PyObject_SetAttr(owner, frame_viewed_attribute, Py_True) != 0) PyErr_Clear();
}

}  // namespace
%}

%define %frame_self_typemap(SELF_TYPE)
%typemap(in, noblock=1) SELF_TYPE (void *argp = 0, int res = 0, int frame_own = 0, PyObject *frame_view_owner = NULL, bool frame_skip_action = false) {
  frame_view_owner = $input;
  if ($disown && (!frame_delete_allowed($input) || frame_defer_delete($input))) {
    $1 = 0;
    frame_skip_action = true;
  } else {
    res = SWIG_ConvertPtrAndOwn($input, &argp, $descriptor, $disown | 0, &frame_own);
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
    $1 = %reinterpret_cast(argp, $ltype);
    if (!$1) {
      if (pyovix::frame::is_field_setter("$symname")) {
        frame_skip_action = true;
      } else {
        SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': None or a deleted object");
      }
    } else if ($disown) {
      frame_forget_address($input);
    } else if (!frame_own && frame_view_is_stale($input)) {
      SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': the object it lies in was deleted");
    }
  }
}
%enddef
%frame_self_typemap(SWIGTYPE *self)
%frame_self_typemap(SWIGTYPE const *self)

/* A class-typed field refuses None as its value instead of copying from a null address.  SWIG
   passes such a value as a pointer, and numbers, enumerations, pointers and natural-variable
   types (std::string) as values; the overloads tell the two apart. */
%header %{
namespace {
template <class T> bool frame_assign_member(T &field, const T *value) {
  if (!value) return false;
  field = *value;
  return true;
}
template <class T> bool frame_assign_member(T &field, const T &value) {
  field = value;
  return true;
}
}  // namespace
%}
%typemap(memberin, noblock=1) SWIGTYPE {
  if (!frame_assign_member($1, $input)) {
    SWIG_exception_fail(SWIG_NullReferenceError, "invalid null reference in method '" "$symname" "', argument 2 of type '" "$1_ltype *" "'");
  }
}

/* -------------------------------------------------------------------------------------------
 * Library exceptions.
 *
 * Every wrapper, field accessors included, catches whatever the library throws; none reaches
 * the interpreter (whose geometry terminate hook would end the process).
 * ------------------------------------------------------------------------------------------- */
%allowexception;
%exception {
  if (!frame_skip_action1) {
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}

/* -------------------------------------------------------------------------------------------
 * Views.  A class object answered by pointer or reference that the proxy does not own lies in
 * an object of the caller's self; the view keeps that proxy alive in "__swig_container".
 * ------------------------------------------------------------------------------------------- */
%typemap(ret, noblock=1) SWIGTYPE *, SWIGTYPE &, SWIGTYPE *const & {
  frame_keep_view_owner($result, frame_view_owner1);
}

/* -------------------------------------------------------------------------------------------
 * In-place operators change the left operand and answer that same proxy, ownership unchanged.
 * ------------------------------------------------------------------------------------------- */
%define %frame_inplace_operator(OPER)
%feature("new", "0") *::operator OPER;
%feature("del", "0") *::operator OPER;
%typemap(out, noblock=1) SWIGTYPE &operator OPER {
  (void)$1;
  $result = swig_obj[0];
  Py_INCREF($result);
}
%enddef
%frame_inplace_operator(+=)
%frame_inplace_operator(-=)
%frame_inplace_operator(*=)
%frame_inplace_operator(/=)
%frame_inplace_operator(%=)
%frame_inplace_operator(&=)
%frame_inplace_operator(|=)
%frame_inplace_operator(^=)
%frame_inplace_operator(<<=)
%frame_inplace_operator(>>=)

/* -------------------------------------------------------------------------------------------
 * Containers that accept only their own proxies.  SWIG's sequence typemaps turn any Python
 * sequence into a temporary container; where only objects of the wrapped container type are
 * acceptable, apply this to the container type after its %template.
 * ------------------------------------------------------------------------------------------- */
%define %frame_proxy_only_container(TYPE...)
%typemap(in, noblock=1) TYPE const & (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, %convertptr_flags);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(freearg) TYPE const & "";
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) TYPE const & {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}
%enddef

/* Guards of the wrapped standard sequences, applied to the container type before its %template:
 * - a container built, resized, assigned or reserved with a count that cannot fit in this
 *   machine's memory is refused with MemoryError before anything is allocated (a std::list would
 *   otherwise allocate node by node until the process is killed, and a std::vector of a count
 *   just under the memory size would fill every page);
 * - the end accessors and removers of an empty container raise IndexError instead of reaching
 *   undefined behaviour. */
%header %{
namespace {
bool frame_count_fits_memory(size_t count, size_t bytes_each) {
  static const unsigned long long memory_bytes = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page_size > 0 ? static_cast<unsigned long long>(pages) * page_size
                                      : ~0ULL;
  }();
  return count <= memory_bytes / bytes_each;
}
}  // namespace
%}
%define %frame_sequence_guards(TYPE...)
%typemap(check, noblock=1) TYPE::size_type size, TYPE::size_type new_size, TYPE::size_type n {
  if (!frame_count_fits_memory($1, sizeof(TYPE::value_type) + 2 * sizeof(void *))) {
    SWIG_exception_fail(SWIG_MemoryError, "the requested number of elements does not fit in memory");
  }
}
%frame_nonempty_guard(TYPE, pop_back, "pop from empty container")
%frame_nonempty_guard(TYPE, pop_front, "pop from empty container")
%frame_nonempty_guard(TYPE, front, "front of empty container")
%frame_nonempty_guard(TYPE, back, "back of empty container")
%enddef
%define %frame_nonempty_guard(TYPE, METHOD, MESSAGE)
%exception TYPE::METHOD {
  if (arg1 && arg1->empty()) {
    SWIG_exception_fail(SWIG_IndexError, MESSAGE);
  }
  $action
}
%enddef

/* -------------------------------------------------------------------------------------------
 * Build values, registered before anything else.
 * ------------------------------------------------------------------------------------------- */
%constant int __cplusplus = 201103;
%include <std_shared_ptr.i>

/* -------------------------------------------------------------------------------------------
 * Start-up: proxy comparison, the exception bridge and numpy's C array interface.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {

/* Two proxies are equal when they hold the same address; anything that is not a proxy object is
   never read as one. */
PyObject *frame_proxy_richcompare(PyObject *v, PyObject *w, int op) {
  if ((op != Py_EQ && op != Py_NE) || !SwigPyObject_Check(v) || !SwigPyObject_Check(w)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  bool same = reinterpret_cast<SwigPyObject *>(v)->ptr == reinterpret_cast<SwigPyObject *>(w)->ptr;
  return PyBool_FromLong(same == (op == Py_EQ));
}

/* Wraps a library object the exception bridge hands over, owned by the new proxy; NULL when
   the module knows no such type. */
PyObject *frame_wrap_owned(void *object, const char *type_name) {
  swig_type_info *type = SWIG_TypeQuery(type_name);
  if (!type || !type->clientdata) return NULL;
  return SWIG_NewPointerObj(object, type, SWIG_POINTER_OWN);
}

}  // namespace
%}

%init %{
  SwigPyObject_type()->tp_richcompare = frame_proxy_richcompare;
  PyType_Modified(SwigPyObject_type());
  pyovix::frame::install_proxy_hooks(frame_wrap_owned);
  if (!pyovix::frame::import_numpy()) {
    return NULL;
  }
  frame_container_attribute = PyUnicode_InternFromString("__swig_container");
  frame_viewed_attribute = PyUnicode_InternFromString("__swig_viewed");
  frame_released_attribute = PyUnicode_InternFromString("__swig_released");
  if (!frame_container_attribute || !frame_viewed_attribute || !frame_released_attribute) {
    return NULL;
  }
%}

/* -------------------------------------------------------------------------------------------
 * Element pointers and plain values without a Python class.
 *
 * A bare element pointer (float *, double *) handed out as a view into an object carries no
 * count and no owner of its own, and SWIG's plain proxy has no attributes to hold them.  The
 * frame keeps both beside the proxy: %frame_pointer_view registers the proxy with the owner's
 * proxy (kept alive, and marked viewed so that a delete defers) and the number of elements it
 * reaches; functions that read k elements through such a pointer ask frame_pointer_reaches()
 * first, which refuses pointers handed out by no view, short ones and those whose owner was
 * deleted.  The entry, and the owner's reference, go when the pointer proxy goes.
 *
 * Owning proxies of plain values that have no Python class (row matrices, diagonal values)
 * would otherwise leak with SWIG's report; %frame_plain_value frees them as plain values.
 * ------------------------------------------------------------------------------------------- */
%{
#include <unordered_map>
%}
%header %{
namespace {

struct FramePointerView {
  PyObject *owner;
  Py_ssize_t count;
};

std::unordered_map<PyObject *, FramePointerView> *frame_pointer_views = NULL;
std::unordered_map<swig_type_info *, void (*)(void *)> *frame_plain_values = NULL;
destructor frame_swig_dealloc = NULL;

void frame_proxy_dealloc(PyObject *v) {
  SwigPyObject *sobj = reinterpret_cast<SwigPyObject *>(v);
  if (sobj->own == SWIG_POINTER_OWN && sobj->ptr && sobj->ty && !sobj->ty->clientdata && frame_plain_values) {
    std::unordered_map<swig_type_info *, void (*)(void *)>::const_iterator it = frame_plain_values->find(sobj->ty);
    if (it != frame_plain_values->end()) {
      it->second(sobj->ptr);
      sobj->own = 0;
      Py_XDECREF(Swig_Capsule_global);
    }
  }
  PyObject *owner = NULL;
  if (frame_pointer_views && !frame_pointer_views->empty()) {
    std::unordered_map<PyObject *, FramePointerView>::iterator it = frame_pointer_views->find(v);
    if (it != frame_pointer_views->end()) {
      owner = it->second.owner;
      frame_pointer_views->erase(it);
    }
  }
  frame_swig_dealloc(v);
  Py_XDECREF(owner);
}

/* Registers the bare pointer proxy `view` as reaching `count` elements of the object of `owner`. */
void frame_pointer_view(PyObject *view, PyObject *owner, Py_ssize_t count) {
  if (!view || !SwigPyObject_Check(view) || !owner || owner == Py_None) return;
  if (!frame_pointer_views) frame_pointer_views = new std::unordered_map<PyObject *, FramePointerView>();
  Py_INCREF(owner);
  FramePointerView &entry = (*frame_pointer_views)[view];
  Py_XDECREF(entry.owner);
  entry.owner = owner;
  entry.count = count;
  if (!SwigPyObject_Check(owner) && PyObject_SetAttr(owner, frame_viewed_attribute, Py_True) != 0) PyErr_Clear();
}

/* Whether the object an owner proxy held was freed by an explicit delete. */
bool frame_owner_released(PyObject *owner) {
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(owner);
  if (!sobj || sobj->ptr) return false;
  PyObject **dict = SwigPyObject_Check(owner) ? NULL : _PyObject_GetDictPtr(owner);
  PyObject *kept = dict && *dict ? PyDict_GetItemWithError(*dict, frame_released_attribute) : NULL;
  if (!kept) PyErr_Clear();
  return !kept;
}

/* NULL when `pointer` (a proxy already converted to a non-null pointer) may be read for `count`
   elements; otherwise the reason it may not. */
const char *frame_pointer_refusal(PyObject *pointer, Py_ssize_t count) {
  if (!frame_pointer_views) return "a pointer that is no element view of a live object";
  std::unordered_map<PyObject *, FramePointerView>::const_iterator it = frame_pointer_views->find(pointer);
  if (it == frame_pointer_views->end()) return "a pointer that is no element view of a live object";
  if (frame_owner_released(it->second.owner)) return "a pointer into an object that was deleted";
  if (it->second.count < count) return "a pointer that reaches fewer elements than are read";
  return NULL;
}

template <class T> void frame_delete_plain(void *p) { delete static_cast<T *>(p); }

void frame_plain_value(const char *type_name, void (*deleter)(void *)) {
  swig_type_info *type = SWIG_TypeQuery(type_name);
  if (!type) return;
  if (!frame_plain_values) frame_plain_values = new std::unordered_map<swig_type_info *, void (*)(void *)>();
  (*frame_plain_values)[type] = deleter;
}

}  // namespace
%}

%init %{
  frame_swig_dealloc = SwigPyObject_type()->tp_dealloc;
  SwigPyObject_type()->tp_dealloc = frame_proxy_dealloc;
  PyType_Modified(SwigPyObject_type());
%}

/* Frees the owning proxies of TYPE, a plain value type without a Python class. */
%define %frame_plain_value(TYPE...)
%init %{
  frame_plain_value(#TYPE " *", &frame_delete_plain< TYPE >);
%}
%enddef

/* -------------------------------------------------------------------------------------------
 * Instance initialisation.
 *
 * SWIG 4.1 looks for an existing `this` on Python 3 through the attribute protocol, so every
 * construction of a class instance raised and cleared an AttributeError first (about a third of
 * a microsecond).  An instance of the companion module's classes keeps `this` in its __dict__:
 * the *_swiginit entries look there directly, and leave everything else (an instance that already
 * has a `this`, objects without a __dict__) to SWIG's own initialisation.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {
PyObject *frame_fast_swiginit(PyObject *self, PyObject *args) {
  if (PyTuple_Check(args) && PyTuple_GET_SIZE(args) == 2) {
    PyObject *inst = PyTuple_GET_ITEM(args, 0);
    PyObject *proxy = PyTuple_GET_ITEM(args, 1);
    PyObject **dictptr = SwigPyObject_Check(inst) ? NULL : _PyObject_GetDictPtr(inst);
    if (dictptr && SwigPyObject_Check(proxy)) {
      if (!*dictptr && !(*dictptr = PyDict_New())) return NULL;
      PyObject *existing = PyDict_GetItemWithError(*dictptr, SWIG_This());
      if (!existing) {
        if (PyErr_Occurred() || PyDict_SetItem(*dictptr, SWIG_This(), proxy) != 0) return NULL;
        return SWIG_Py_Void();
      }
    }
  }
  (void)self;
  return SWIG_Python_InitShadowInstance(args);
}

void frame_install_fast_swiginit(PyMethodDef *methods) {
  static const char suffix[] = "_swiginit";
  const size_t suffix_length = sizeof suffix - 1;
  for (PyMethodDef *m = methods; m->ml_name; ++m) {
    const size_t n = std::strlen(m->ml_name);
    if (n > suffix_length && std::strcmp(m->ml_name + n - suffix_length, suffix) == 0 && m->ml_flags == METH_VARARGS) {
      m->ml_meth = frame_fast_swiginit;
    }
  }
}
}  // namespace
%}
%init %{
  /* A builtin function reads its entry's C function at each call, so the swap takes effect at once. */
  frame_install_fast_swiginit(SwigMethods);
  frame_install_fast_swiginit(SwigMethods_proxydocs);
%}

#endif
