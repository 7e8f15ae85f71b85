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
#include <type_traits>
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
/* Why the last pointer conversion refused an element view (NULL when it did not); the error
   the wrapper then raises names it. */
static const char *frame_conversion_refusal = NULL;
/* The error code of that refusal: TypeError when an owner was deleted, IndexError when only the
   element is gone. */
static int frame_conversion_refusal_code = SWIG_IndexError;
/* Whether the last pointer conversion found a registered view anew (and so checked its owners). */
static bool frame_view_resolved = false;

static void frame_set_error(int code, const char *msg) {
  PyObject *type = pyovix::frame::error_type(code, msg);
  if (frame_conversion_refusal) {
    PyErr_Format(type, "%s: %s", msg, frame_conversion_refusal);
    frame_conversion_refusal = NULL;
  } else {
    SWIG_Python_SetErrorMsg(type, msg);
  }
}
#undef SWIG_Error
#define SWIG_Error(code, msg) frame_set_error((code), (msg))
%}

/* -------------------------------------------------------------------------------------------
 * Finding the object behind a proxy, and element views.
 *
 * SWIG 4.1 reads an instance's `this` through the attribute protocol and drops its reference
 * before using it, so a `this` that only the lookup held (a property answering a temporary) is
 * used after it was freed.  The frame's lookup takes `this` from the instance dictionary, where
 * SWIG keeps it; one found otherwise is stored there, so that the instance holds it.
 *
 * A view of an element of a container, or of a field of an object, must not keep the element's
 * address: the container moves its elements when it grows, and an element goes when it is
 * erased.  Such a view is registered with its owner's proxy, the owner's type and the element's
 * index (or the field's byte offset), and every conversion of the view finds the element anew
 * through its owner (itself perhaps a view); when the element is gone the conversion fails with
 * IndexError, when an owner was deleted with TypeError.  Every pointer conversion of the module passes here.
 * ------------------------------------------------------------------------------------------- */
%header %{
#include <unordered_map>
#include <unordered_set>

/* SWIG 4.1 tells its proxy objects from other objects by the type and then by the type's name, so
   every class instance that reached a conversion or a dispatcher paid a library string
   comparison.  The same test, with the name compared only when its first letter fits. */
static inline int frame_is_swig_object(PyObject *op) {
  PyTypeObject *type = Py_TYPE(op);
  if (type == SwigPyObject_type()) return 1;
  const char *name = type->tp_name;
  return name[0] == 'S' && std::strcmp(name, "SwigPyObject") == 0;
}
#define SwigPyObject_Check(op) frame_is_swig_object(op)

static SwigPyObject *frame_get_swig_this(PyObject *pyobj) {
  for (int depth = 0; depth < 16 && pyobj; ++depth) {
    if (SwigPyObject_Check(pyobj)) return reinterpret_cast<SwigPyObject *>(pyobj);
    PyObject **dictptr = _PyObject_GetDictPtr(pyobj);
    PyObject *found = NULL;
    if (dictptr && *dictptr) {
      found = PyDict_GetItemWithError(*dictptr, SWIG_This());
      if (!found && PyErr_Occurred()) {
        PyErr_Clear();
        return NULL;
      }
    }
    if (!found) {
      if (PyWeakref_CheckProxy(pyobj)) {
        pyobj = PyWeakref_GET_OBJECT(pyobj);
        continue;
      }
      PyObject *attribute = PyObject_GetAttr(pyobj, SWIG_This());
      if (!attribute) {
        PyErr_Clear();
        return NULL;
      }
      if (dictptr && (*dictptr || (*dictptr = PyDict_New())) && PyDict_SetItem(*dictptr, SWIG_This(), attribute) == 0) {
        found = attribute;
        Py_DECREF(attribute);
      } else {
        /* Nowhere to keep it: usable only while something else holds it. */
        PyErr_Clear();
        const bool held = Py_REFCNT(attribute) > 1;
        found = attribute;
        Py_DECREF(attribute);
        if (!held) return NULL;
      }
    }
    pyobj = found;
  }
  return NULL;
}

/* Finds the element a view refers to in the object `owner_ptr` (NULL when it is gone). */
typedef void *(*FrameElementLookup)(void *owner_ptr, Py_ssize_t where);

struct FrameElementView {
  PyObject *owner;              /* the owner's proxy, kept alive */
  swig_type_info *owner_type;   /* the type the owner is converted to */
  FrameElementLookup element;   /* NULL: a field `where` bytes into the owner */
  Py_ssize_t where;
};

static std::unordered_map<SwigPyObject *, FrameElementView> *frame_element_views = NULL;
static PyObject *frame_released_attribute = NULL;

static int frame_convert_ptr_at(PyObject *obj, void **ptr, swig_type_info *ty, int flags, int *own, int depth);

/* The object an owner proxy stands for: its own, or after an explicit delete the one its
   hidden owning proxy keeps for its views; NULL when there is none. */
static void *frame_owner_object(PyObject *owner, swig_type_info *type, int depth) {
  void *p = NULL;
  if (!SWIG_IsOK(frame_convert_ptr_at(owner, &p, type, 0, NULL, depth + 1))) return NULL;
  if (p) return p;
  PyObject **dict = SwigPyObject_Check(owner) ? NULL : _PyObject_GetDictPtr(owner);
  PyObject *kept = dict && *dict ? PyDict_GetItemWithError(*dict, frame_released_attribute) : NULL;
  if (!kept) {
    PyErr_Clear();
    frame_conversion_refusal = "the object it lies in was deleted";
    frame_conversion_refusal_code = SWIG_TypeError;
    return NULL;
  }
  if (!SWIG_IsOK(frame_convert_ptr_at(kept, &p, type, 0, NULL, depth + 1))) return NULL;
  return p;
}

static void *frame_resolve_view(const FrameElementView &view, int depth) {
  if (depth > 64) {
    frame_conversion_refusal = "views nested too deeply";
    return NULL;
  }
  void *owner_ptr = frame_owner_object(view.owner, view.owner_type, depth);
  if (!owner_ptr) {
    if (!frame_conversion_refusal) frame_conversion_refusal = "the object it lies in is gone";
    return NULL;
  }
  if (!view.element) return static_cast<char *>(owner_ptr) + view.where;
  void *element = view.element(owner_ptr, view.where);
  if (!element) frame_conversion_refusal = "the container element this view refers to is gone";
  return element;
}

/* SWIG_ConvertPtrAndOwn with the safe `this` lookup and element views found anew.  A type test
   (no pointer asked for) does not look for the element: the conversion that follows does. */
static int frame_convert_ptr_at(PyObject *obj, void **ptr, swig_type_info *ty, int flags, int *own, int depth) {
  if (!obj || obj == Py_None) return SWIG_Python_ConvertPtrAndOwn(obj, ptr, ty, flags, own);
  SwigPyObject *sobj = frame_get_swig_this(obj);
  if (!sobj) return SWIG_Python_ConvertPtrAndOwn(obj, ptr, ty, flags, own);
  if (ptr && !sobj->ptr && ty && sobj->ty != ty && SWIG_TypeCheck(sobj->ty->name, ty)) {
    /* A deleted object converts to null without its cast, which would read the address (a
       shared pointer's cast copies the shared pointer there). */
    *ptr = 0;
    if (own) *own = 0;
    return SWIG_OK;
  }
  if (ptr && !sobj->own && frame_element_views && !frame_element_views->empty()) {
    std::unordered_map<SwigPyObject *, FrameElementView>::const_iterator it = frame_element_views->find(sobj);
    if (it != frame_element_views->end()) {
      void *element = frame_resolve_view(it->second, depth);
      if (!element) return frame_conversion_refusal_code;
      sobj->ptr = element;
      if (depth == 0) frame_view_resolved = true;
    }
  }
  /* A proxy of exactly the wanted type needs no cast: what SWIG's conversion answers, at once. */
  if (ty && sobj->ty == ty && !(flags & (SWIG_POINTER_RELEASE | SWIG_POINTER_CLEAR | SWIG_POINTER_IMPLICIT_CONV))) {
    if (ptr) *ptr = sobj->ptr;
    if (own) *own = sobj->own;
    return SWIG_OK;
  }
  return SWIG_Python_ConvertPtrAndOwn(reinterpret_cast<PyObject *>(sobj), ptr, ty, flags, own);
}

static int frame_convert_ptr(PyObject *obj, void **ptr, swig_type_info *ty, int flags, int *own) {
  frame_conversion_refusal = NULL;
  frame_conversion_refusal_code = SWIG_IndexError;
  frame_view_resolved = false;
  return frame_convert_ptr_at(obj, ptr, ty, flags, own, 0);
}

#undef SWIG_ConvertPtr
#define SWIG_ConvertPtr(obj, pptr, type, flags) frame_convert_ptr((obj), (pptr), (type), (flags), 0)
#undef SWIG_ConvertPtrAndOwn
#define SWIG_ConvertPtrAndOwn(obj, pptr, type, flags, own) frame_convert_ptr((obj), (pptr), (type), (flags), (own))
#define SWIG_Python_GetSwigThis frame_get_swig_this

/* Registers `view` (a fresh non-owning proxy) as the element `where` of `owner` converted to
   `owner_type`, found by `element` (NULL: the field `where` bytes into the owner). */
static void frame_register_view(PyObject *view, PyObject *owner, swig_type_info *owner_type,
                                FrameElementLookup element, Py_ssize_t where) {
  if (!view || !owner || owner == Py_None || !owner_type) return;
  SwigPyObject *sobj = frame_get_swig_this(view);
  if (!sobj || sobj->own) return;
  if (!frame_element_views) frame_element_views = new std::unordered_map<SwigPyObject *, FrameElementView>();
  Py_INCREF(owner);
  FrameElementView &entry = (*frame_element_views)[sobj];
  Py_XDECREF(entry.owner);
  entry.owner = owner;
  entry.owner_type = owner_type;
  entry.element = element;
  entry.where = where;
}

/* Drops the registration of a proxy that goes; answers the owner reference to release. */
static PyObject *frame_forget_view(SwigPyObject *sobj) {
  if (!frame_element_views || frame_element_views->empty()) return NULL;
  std::unordered_map<SwigPyObject *, FrameElementView>::iterator it = frame_element_views->find(sobj);
  if (it == frame_element_views->end()) return NULL;
  PyObject *owner = it->second.owner;
  frame_element_views->erase(it);
  return owner;
}

/* Ownership: a proxy that never owned its object (a view, an element) cannot be made to own it;
   one that gave ownership up may take it back. */
static std::unordered_set<SwigPyObject *> *frame_relinquished = NULL;

static bool frame_change_ownership(SwigPyObject *sobj, bool own) {
  if (own) {
    if (sobj->own) return true;
    if (!frame_relinquished || !frame_relinquished->erase(sobj)) {
      PyErr_SetString(PyExc_ValueError, "this proxy never owned its object (a view or an element of another object) and cannot take ownership of it");
      return false;
    }
    sobj->own = SWIG_POINTER_OWN;
  } else if (sobj->own) {
    if (!frame_relinquished) frame_relinquished = new std::unordered_set<SwigPyObject *>();
    frame_relinquished->insert(sobj);
    sobj->own = 0;
  }
  return true;
}

static PyObject *frame_proxy_own(PyObject *v, PyObject *args) {
  PyObject *value = NULL;
  if (!PyArg_UnpackTuple(args, "own", 0, 1, &value)) return NULL;
  SwigPyObject *sobj = reinterpret_cast<SwigPyObject *>(v);
  PyObject *previous = PyBool_FromLong(sobj->own);
  if (value) {
    const int truth = PyObject_IsTrue(value);
    if (truth < 0 || !frame_change_ownership(sobj, truth != 0)) {
      Py_DECREF(previous);
      return NULL;
    }
  }
  return previous;
}

static PyObject *frame_proxy_acquire(PyObject *v, PyObject *) {
  if (!frame_change_ownership(reinterpret_cast<SwigPyObject *>(v), true)) return NULL;
  return SWIG_Py_Void();
}

static PyObject *frame_proxy_disown(PyObject *v, PyObject *) {
  frame_change_ownership(reinterpret_cast<SwigPyObject *>(v), false);
  return SWIG_Py_Void();
}

static PyMethodDef frame_proxy_ownership_methods[] = {
  {"own", frame_proxy_own, METH_VARARGS, "returns/sets ownership of the pointer"},
  {"acquire", frame_proxy_acquire, METH_NOARGS, "acquires ownership of the pointer"},
  {"disown", frame_proxy_disown, METH_NOARGS, "releases ownership of the pointer"},
  {NULL, NULL, 0, NULL}
};

static bool frame_install_ownership_methods() {
  PyTypeObject *type = SwigPyObject_type();
  for (PyMethodDef *m = frame_proxy_ownership_methods; m->ml_name; ++m) {
    PyObject *descr = PyDescr_NewMethod(type, m);
    if (!descr || PyDict_SetItemString(type->tp_dict, m->ml_name, descr) != 0) {
      Py_XDECREF(descr);
      return false;
    }
    Py_DECREF(descr);
  }
  PyType_Modified(type);
  return true;
}
%}

/* -------------------------------------------------------------------------------------------
 * Self arguments.
 *
 * The self proxy of a member is remembered (frame_view_owner) so that a view answered by the
 * member can keep it alive.  A None self, the proxy of an object already deleted, or a view into
 * a freed object never reaches the library: members refuse it with the plain argument-1 text,
 * field setters still convert their value and then do nothing, the element array of a Matx class
 * reads as None (those classes' own rule), and delete functions do nothing.  A delete function
 * frees only an object its proxy owns (later, if views point into it), and leaves the proxy
 * without an address so that later calls see a deleted object.
 * ------------------------------------------------------------------------------------------- */
%header %{
/* Attribute names, made once at start-up: the owner a view keeps alive, the mark of an owner
   that handed out views, and the hidden proxy holding the object of a deleted owner. */
static PyObject *frame_container_attribute = NULL;
static PyObject *frame_viewed_attribute = NULL;

/* Functions without a self argument see these instead of the locals of the self typemap. */
static PyObject *const frame_view_owner1 = NULL;
static const bool frame_skip_action1 = false;
static void *const frame_self_ptr1 = NULL;
static swig_type_info *const frame_self_type1 = NULL;
static const size_t frame_self_size1 = 0;

namespace {

/* The getter of a Matx class's element array ("OvMatx21f_val_get"), which answers None for a
   None matrix. */
bool frame_null_self_reads_none(const char *symname) {
  const size_t n = std::strlen(symname);
  return std::strncmp(symname, "OvMatx", 6) == 0 && n > 8 && std::strcmp(symname + n - 8, "_val_get") == 0;
}

/* A delete function frees only the object of an owning proxy; None and views are left alone.
   Anything that is no proxy at all goes on to the conversion, which refuses it. */
bool frame_delete_allowed(PyObject *obj) {
  if (obj == Py_None) return false;
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(obj);
  return !sobj || sobj->own;
}

/* A delete function of a class without a virtual destructor frees only an object of exactly its
   type: another class's object may hold it as a base at another address, with another
   destructor. */
bool frame_delete_type_matches(PyObject *obj, swig_type_info *type) {
  if (obj == Py_None) return true;
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(obj);
  return !sobj || sobj->ty == type;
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

/* A view keeps the proxy of the object it lies in alive, and marks that proxy as viewed.  A
   field view (answered by a field getter, lying within the `owner_size` bytes of `owner_ptr`
   converted to `owner_type`) is found anew through its owner at every use. */
void frame_keep_view_owner(PyObject *view, PyObject *owner, const char *symname = NULL,
                           void *owner_ptr = NULL, swig_type_info *owner_type = NULL, size_t owner_size = 0) {
  if (!view || !owner || view == owner || owner == Py_None) return;
  SwigPyObject *sobj = SWIG_Python_GetSwigThis(view);
  if (!sobj || sobj->own) return;
  if (symname && owner_ptr && owner_type) {
    const size_t n = std::strlen(symname);
    const uintptr_t field = reinterpret_cast<uintptr_t>(sobj->ptr), object = reinterpret_cast<uintptr_t>(owner_ptr);
    if (n > 4 && std::strcmp(symname + n - 4, "_get") == 0 && field >= object && field - object < owner_size) {
      frame_register_view(view, owner, owner_type, NULL, static_cast<Py_ssize_t>(field - object));
    }
  }
  if (PyObject_SetAttr(view, frame_container_attribute, owner) != 0) {
    PyErr_Clear();
    return;
  }
  if (!SwigPyObject_Check(owner) && PyObject_SetAttr(owner, frame_viewed_attribute, Py_True) != 0) PyErr_Clear();
}

}  // namespace
%}

%define %frame_self_typemap(SELF_TYPE)
%typemap(in, noblock=1) SELF_TYPE (void *argp = 0, int res = 0, int frame_own = 0, PyObject *frame_view_owner = NULL, bool frame_skip_action = false, void *frame_self_ptr = NULL, swig_type_info *frame_self_type = NULL, size_t frame_self_size = 0) {
  frame_view_owner = $input;
  frame_self_type = $descriptor;
  frame_self_size = sizeof($1_basetype);
  if ($disown && !std::has_virtual_destructor< $1_basetype >::value && !frame_delete_type_matches($input, $descriptor)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  if ($disown && (!frame_delete_allowed($input) || frame_defer_delete($input))) {
    $1 = 0;
    frame_skip_action = true;
  } else {
    res = SWIG_ConvertPtrAndOwn($input, &argp, $descriptor, $disown | 0, &frame_own);
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
    $1 = %reinterpret_cast(argp, $ltype);
    frame_self_ptr = argp;
    if (!$1) {
      if (pyovix::frame::is_field_setter("$symname") || frame_null_self_reads_none("$symname")) {
        frame_skip_action = true;
      } else {
        %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
      }
    } else if ($disown) {
      frame_forget_address($input);
    } else if (!frame_own && !frame_view_resolved && frame_view_is_stale($input)) {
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

/* A class object answered by value moves into the proxy that owns it: SWIG 4.1 copies it, which
   for a region of many runs costs about as much as the operation that made it. */
%typemap(out, noblock=1) SWIGTYPE {
  %set_output(SWIG_NewPointerObj((new $1_ltype(SWIG_STD_MOVE($1))), $&descriptor, SWIG_POINTER_OWN | %newpointer_flags));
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

/* The exceptions SWIG's iterator base declares (distance and equal of iterators that do not
   compare) reach Python as the library's would, not as a wrapped C++ object. */
%typemap(throws, noblock=1) std::invalid_argument {
  SWIG_exception_fail(SWIG_ValueError, $1.what());
}

/* SWIG's iterator base steps back by negating the step: the smallest step would overflow, and
   one above it is as far out of range. */
%typemap(check, noblock=1) ptrdiff_t n {
  if ($1 < -PTRDIFF_MAX) $1 = -PTRDIFF_MAX;
}

/* -------------------------------------------------------------------------------------------
 * Views.  A class object answered by pointer or reference that the proxy does not own lies in
 * an object of the caller's self; the view keeps that proxy alive in "__swig_container".
 * ------------------------------------------------------------------------------------------- */
%typemap(ret, noblock=1) SWIGTYPE *, SWIGTYPE &, SWIGTYPE *const & {
  frame_keep_view_owner($result, frame_view_owner1, "$symname", frame_self_ptr1, frame_self_type1, frame_self_size1);
}

/* A standard container that a member answers by const reference is the object's own: SWIG 4.1
   would copy it into a tuple; this hands out a view of it (kept alive with its owner above), which
   shows the container's current contents.  NAME is the member. */
%define %frame_container_reference_view(TYPE, NAME)
%typemap(out, noblock=1) TYPE const & NAME {
  $result = SWIG_NewPointerObj(SWIG_as_voidptr($1), $descriptor, 0);
}
%enddef
/* The same for every member declared after it that answers TYPE by const reference. */
%define %frame_container_reference_results(TYPE...)
%typemap(out, noblock=1) TYPE const & {
  $result = SWIG_NewPointerObj(SWIG_as_voidptr($1), $descriptor, 0);
}
%enddef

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
/* The typemaps for one declaration (DECL: `TYPE const &`, or with a parameter name,
 * `std::vector< T > const &rings`, where other functions may still take sequences of that type). */
%define %frame_proxy_only_parameter(DECL...)
%typemap(in, noblock=1) DECL (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, %convertptr_flags);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(freearg) DECL "";
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) DECL {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}
%enddef
%define %frame_proxy_only_container(TYPE...)
%frame_proxy_only_parameter(TYPE const &)
%enddef

/* A container that a function answers by value, handed out as a new owned proxy of its wrapped
 * class instead of SWIG's tuple (after the container's %template; `%typemap(out) TYPE;` ends it). */
%define %frame_owned_container_result(TYPE...)
%typemap(out, noblock=1) TYPE {
  $result = SWIG_NewPointerObj((new TYPE(std::move($1))), $descriptor(TYPE *), SWIG_POINTER_OWN);
}
%enddef

/* Objects held by std::shared_ptr (after their %shared_ptr): the object of a member call is never
 * a missing object (None or a deleted proxy raises TypeError; a field setter stores nothing), and
 * a view a member answers keeps the proxy, and so its share, alive.  A delete function gives up
 * the share of an owning proxy once and leaves the proxy without an address, so that later calls
 * see a deleted object and the proxy's release gives up nothing again; while views of the object
 * live, the share goes to them instead (frame_defer_delete).  None, a proxy that owns no share
 * (an element of a container) and one deleted before: the delete does nothing. */
%define %frame_shared_ptr_self(TYPE...)
%typemap(check, noblock=1) TYPE *self (bool frame_skip_action = false, PyObject *frame_view_owner = NULL),
                           TYPE const *self (bool frame_skip_action = false, PyObject *frame_view_owner = NULL) {
  if (std::strncmp("$symname", "delete_", 7) == 0) {
    /* Only a share of its own, not a cast's copy. */
    if (!smartarg$argnum || !frame_delete_allowed(swig_obj[0]) || frame_defer_delete(swig_obj[0])) {
      frame_skip_action = true;
    } else {
      frame_forget_address(swig_obj[0]);
    }
  } else if (!$1) {
    if (pyovix::frame::is_field_setter("$symname")) return SWIG_Py_Void();
    SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': None or a deleted object");
  } else {
    frame_view_owner = swig_obj[0];
  }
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
%frame_container_views(TYPE)
%frame_nonempty_guard(pop_back, "pop from empty container", TYPE)
%frame_nonempty_guard(pop_front, "pop from empty container", TYPE)
%frame_nonempty_guard(front, "front of empty container", TYPE)
%frame_nonempty_guard(back, "back of empty container", TYPE)
%enddef

/* A wrapped standard sequence: its guards (above) and its class NAME.  Every sequence the module
 * wraps is declared so, which gives each one the frame's element views, iterators and guards. */
%define %frame_sequence(NAME, TYPE...)
%frame_sequence_guards(TYPE)
%template(NAME) TYPE;
%enddef

/* Containers of enumerations: their elements cross as Python ints both ways (SWIG 4.1 would hand
 * each element out as a pointer object of the enumeration type, and leak it).  Give it before
 * the container's %template. */
%define %frame_enum_elements(ENUM...)
%fragment(SWIG_Traits_frag(ENUM), "header", fragment="StdTraits", fragment=SWIG_AsVal_frag(int),
          fragment=SWIG_From_frag(int)) {
namespace swig {
template <> struct traits<ENUM > {
  typedef value_category category;
  static const char *type_name() { return #ENUM; }
};
template <> struct traits_asval<ENUM > {
  static int asval(PyObject *obj, ENUM *val) {
    int v = 0;
    const int res = SWIG_AsVal_int(obj, &v);
    if (SWIG_IsOK(res) && val) *val = static_cast<ENUM >(v);
    return res;
  }
};
template <> struct traits_from<ENUM > {
  static PyObject *from(const ENUM &v) { return SWIG_From_int(static_cast<int>(v)); }
};
}  // namespace swig
}
%fragment(SWIG_Traits_frag(ENUM));
%enddef
/* -------------------------------------------------------------------------------------------
 * Element views and iterators of the wrapped standard sequences.
 *
 * - `v[i]`, `front()` and `back()` of a container of class objects answer a view of the element
 *   registered by its index: every use finds the element anew through the container (IndexError
 *   once it is gone), so a view never reaches memory the container moved or released, and it
 *   still writes through.  Numbers are answered by value.
 * - Iterators (begin(), end(), rbegin(), rend(), iter(), and what erase and insert answer) keep
 *   the container's proxy alive, hold their position as an index, and remember the container's
 *   address, size and first element: any use after the container changed raises RuntimeError,
 *   a step out of [begin, end] or a value at the end raises StopIteration.
 * - erase and insert take only a current iterator of the same container, dereferenceable where
 *   it must be, and a range in order.
 * - An index of -2**63 is read as out of range without negating it.
 * - The allocator get_allocator() answers is freed with its proxy.
 * ------------------------------------------------------------------------------------------- */
%fragment("frame_containers", "header", fragment="SwigPyIterator_T", fragment="StdTraits") %{
#include <iterator>
#include <list>
#include <stdexcept>
#include <type_traits>

namespace frame_containers {

/* Whether a wrapper is an erase (whose position must be an element, not the end). */
inline bool is_erase(const char *symname) {
  const size_t n = std::strlen(symname);
  return n > 6 && std::strcmp(symname + n - 6, "_erase") == 0;
}

template <class C> struct is_list : std::false_type {};
template <class T, class A> struct is_list<std::list<T, A> > : std::true_type {};

/* The element at index `i` of the container at `c` (NULL past the end). */
template <class C> void *element_at(void *c, Py_ssize_t i) {
  C &container = *static_cast<C *>(c);
  if (i < 0 || static_cast<size_t>(i) >= container.size()) return NULL;
  typename C::iterator it = container.begin();
  std::advance(it, i);
  return &*it;
}

/* The index of the element at `p` in `c` (-1 when it is none of them). */
template <class C> Py_ssize_t index_of(const C &c, const void *p) {
  if constexpr (is_list<C>::value) {
    Py_ssize_t i = 0;
    for (typename C::const_iterator it = c.begin(); it != c.end(); ++it, ++i) {
      if (static_cast<const void *>(&*it) == p) return i;
    }
    return -1;
  } else {
    const Py_ssize_t i = static_cast<const typename C::value_type *>(p) - c.data();
    return i >= 0 && static_cast<size_t>(i) < c.size() ? i : -1;
  }
}

/* Registers the proxy `view` of the element `element` of container `c`, owned by `owner`. */
template <class C>
void register_element(PyObject *view, PyObject *owner, swig_type_info *type, const C *c, const void *element) {
  const Py_ssize_t i = c ? index_of(*c, element) : -1;
  if (i >= 0) frame_register_view(view, owner, type, &element_at<C>, i);
}

/* Where an iterator starts counting: begin() or rbegin(). */
template <class It, class C> It first(C &c) {
  if constexpr (std::is_same<It, typename C::reverse_iterator>::value ||
                std::is_same<It, typename C::const_reverse_iterator>::value) {
    return It(c.rbegin());
  } else {
    return It(c.begin());
  }
}

template <class C> const void *first_element(const C &c) {
  if constexpr (std::is_same<typename C::value_type, bool>::value) {
    return NULL;  /* packed bits have no address: the size alone tells a change */
  } else {
    return c.empty() ? NULL : static_cast<const void *>(&*c.begin());
  }
}

/* The value of map `c` with key `key` (NULL when the key is gone). */
template <class C> void *value_at_key(void *c, Py_ssize_t key) {
  C &map = *static_cast<C *>(c);
  const typename C::iterator it = map.find(static_cast<typename C::key_type>(key));
  return it == map.end() ? NULL : &it->second;
}

/* Part: what a step answers, the element (0), or of a map's element the key (1) or the value (2). */
template <class C, class It, int Part = 0> class Iterator : public swig::SwigPyIterator_T<It> {
  typedef swig::SwigPyIterator_T<It> base;

 public:
  Iterator(C *c, It current, PyObject *owner, swig_type_info *type)
      : base(current, owner), owner_(owner), type_(type), container_(c), size_(c->size()),
        first_(first_element(*c)), index_(std::distance(first<It>(*c), current)) {
    Py_XINCREF(owner_);
  }
  Iterator(const Iterator &other)
      : base(other), owner_(other.owner_), type_(other.type_), container_(other.container_),
        size_(other.size_), first_(other.first_), index_(other.index_) {
    Py_XINCREF(owner_);
  }
  Iterator &operator=(const Iterator &) = delete;
  ~Iterator() override { Py_XDECREF(owner_); }

  /* The container, after checking it is the one this iterator was made on, unchanged. */
  C &live() const {
    void *p = NULL;
    if (!SWIG_IsOK(frame_convert_ptr(owner_, &p, type_, 0, NULL)) || !p) {
      frame_conversion_refusal = NULL;
      throw std::runtime_error("the container of this iterator was deleted");
    }
    C &c = *static_cast<C *>(p);
    if (&c != container_ || c.size() != size_ || first_element(c) != first_) {
      throw std::runtime_error("the container changed since this iterator was made");
    }
    return c;
  }
  /* The iterator at this position, found anew in the live container `c`. */
  It at(C &c) const {
    It it = first<It>(c);
    std::advance(it, index_);
    return it;
  }
  It now() const { return at(live()); }
  Py_ssize_t index() const { return index_; }
  size_t size() const { return size_; }
  const C *container() const { return container_; }

  PyObject *value() const override {
    C &c = live();
    if (static_cast<size_t>(index_) >= c.size()) throw swig::stop_iteration();
    if constexpr (Part == 1) {
      return swig::from(at(c)->first);
    } else if constexpr (Part == 2) {
      return swig::from(static_cast<const typename C::mapped_type &>(at(c)->second));
    } else {
      return swig::from(static_cast<const typename C::value_type &>(*at(c)));
    }
  }
  swig::SwigPyIterator *incr(size_t n = 1) override {
    C &c = live();
    if (n > c.size() - static_cast<size_t>(index_)) throw swig::stop_iteration();
    index_ += static_cast<Py_ssize_t>(n);
    this->current = at(c);
    return this;
  }
  swig::SwigPyIterator *decr(size_t n = 1) override {
    C &c = live();
    if (n > static_cast<size_t>(index_)) throw swig::stop_iteration();
    index_ -= static_cast<Py_ssize_t>(n);
    this->current = at(c);
    return this;
  }
  ptrdiff_t distance(const swig::SwigPyIterator &x) const override {
    return other(x).index_ - index_;
  }
  bool equal(const swig::SwigPyIterator &x) const override {
    const Iterator *o = dynamic_cast<const Iterator *>(&x);
    if (!o) throw std::invalid_argument("bad iterator type");
    live();
    o->live();
    return o->container_ == container_ && o->index_ == index_;
  }
  swig::SwigPyIterator *copy() const override { return new Iterator(*this); }

 private:
  const Iterator &other(const swig::SwigPyIterator &x) const {
    const Iterator *o = dynamic_cast<const Iterator *>(&x);
    if (!o) throw std::invalid_argument("bad iterator type");
    live();
    o->live();
    if (o->container_ != container_) throw std::invalid_argument("iterators of different containers");
    return *o;
  }

  PyObject *owner_;
  swig_type_info *type_;
  C *container_;
  size_t size_;
  const void *first_;
  Py_ssize_t index_;
};

/* The frame's iterator at `current` of container `c` (the object of `owner`), as a new proxy. */
template <int Part = 0, class C, class It> PyObject *new_iterator(C *c, const It &current, PyObject *owner) {
  swig::SwigPyIterator *it = new Iterator<C, It, Part>(c, current, owner, swig::type_info<C>());
  return SWIG_NewPointerObj(it, swig::SwigPyIterator::descriptor(), SWIG_POINTER_OWN);
}

/* Checks an iterator argument `obj` of a method of container `c`: one of the frame's iterators
   of this very container, unchanged, at a valid position (before the end when `dereferenced`),
   and not before `from` when given.  Stores the iterator at that position in `out`; false with
   a Python error set otherwise. */
template <class C, class It>
bool iterator_argument(PyObject *obj, C *c, bool dereferenced, const It *from, It &out) {
  try {
    swig::SwigPyIterator *raw = NULL;
    if (!SWIG_IsOK(SWIG_ConvertPtr(obj, reinterpret_cast<void **>(&raw), swig::SwigPyIterator::descriptor(), 0)) || !raw) {
      PyErr_SetString(PyExc_TypeError, "an iterator of this container expected");
      return false;
    }
    const Iterator<C, It> *it = dynamic_cast<const Iterator<C, It> *>(raw);
    if (!it) {
      PyErr_SetString(PyExc_TypeError, "an iterator of this kind of container expected");
      return false;
    }
    if (&it->live() != c) {
      PyErr_SetString(PyExc_ValueError, "an iterator of another container");
      return false;
    }
    if (dereferenced && static_cast<size_t>(it->index()) >= c->size()) {
      PyErr_SetString(PyExc_IndexError, "the iterator is at the end of the container");
      return false;
    }
    out = it->now();
    if (from && std::distance(c->begin(), *from) > it->index()) {
      PyErr_SetString(PyExc_ValueError, "the range ends before it begins");
      return false;
    }
    return true;
  } catch (...) {
    pyovix::frame::raise_current_exception();
    return false;
  }
}

/* SWIG wraps some iterator results in its value wrapper: the same, unwrapped. */
template <class C, class It>
bool iterator_argument(PyObject *obj, C *c, bool dereferenced, const It *from, SwigValueWrapper<It> &out) {
  It value;
  if (!iterator_argument(obj, c, dereferenced, from, value)) return false;
  out = value;
  return true;
}
template <class C, class It>
bool iterator_argument(PyObject *obj, C *c, bool dereferenced, const SwigValueWrapper<It> *from, SwigValueWrapper<It> &out) {
  const It first = *&*from;  /* the wrapper's & answers the address of its value */
  return iterator_argument(obj, c, dereferenced, &first, out);
}
template <int Part = 0, class C, class It> PyObject *new_iterator(C *c, const SwigValueWrapper<It> &current, PyObject *owner) {
  const It *value = &current;  /* the wrapper's & answers the address of its value */
  return new_iterator<Part>(c, *value, owner);
}

}  // namespace frame_containers
%}

/* Negating the smallest index would overflow; one above it is as far out of range. */
%define %frame_container_views(TYPE...)
%fragment("frame_containers");
%typemap(check, noblock=1) TYPE::difference_type i, TYPE::difference_type j {
  if ($1 < -PTRDIFF_MAX) $1 = -PTRDIFF_MAX;
}
%typemap(out, noblock=1) TYPE::value_type const & __getitem__, TYPE::const_reference __getitem__,
                         TYPE::value_type const & front, TYPE::const_reference front,
                         TYPE::value_type const & back, TYPE::const_reference back {
  if constexpr (std::is_class<TYPE::value_type>::value) {
    $result = SWIG_NewPointerObj(SWIG_as_voidptr($1), $descriptor, 0);
    frame_containers::register_element($result, swig_obj[0], $descriptor(TYPE *), arg1, $1);
  } else {
    $result = swig::from(static_cast<const TYPE::value_type &>(*$1));
  }
}
%typemap(ret, noblock=1) TYPE::iterator begin, TYPE::iterator end, TYPE::reverse_iterator rbegin,
                         TYPE::reverse_iterator rend, TYPE::iterator erase, TYPE::iterator insert {
  Py_XDECREF($result);
  $result = frame_containers::new_iterator(arg1, $1, swig_obj[0]);
  if (!$result) SWIG_fail;
}
%typemap(check, noblock=1) TYPE::iterator pos {
  if (!frame_containers::iterator_argument(swig_obj[$argnum - 1], arg1, frame_containers::is_erase("$symname"), (TYPE::iterator *)0, $1)) SWIG_fail;
}
%typemap(check, noblock=1) TYPE::iterator first {
  if (!frame_containers::iterator_argument(swig_obj[$argnum - 1], arg1, false, (TYPE::iterator *)0, $1)) SWIG_fail;
}
%typemap(check, noblock=1) TYPE::iterator last {
  if (!frame_containers::iterator_argument(swig_obj[$argnum - 1], arg1, false, &arg2, $1)) SWIG_fail;
}
%frame_plain_value(TYPE::allocator_type)
%enddef

/* The wrapped standard maps with int keys, given before the map's %template: what the sequences'
 * views and iterators do, by key.
 * - `m[k]` of a map of class objects answers a view of the value registered by its key: every use
 *   finds the value anew (IndexError once the key is gone).  Numbers are answered by value.
 * - The key and value iterators (iteration, iterkeys(), itervalues()) and what find(),
 *   lower_bound() and upper_bound() answer are the frame's iterators: SWIG's would keep map
 *   positions that an erase frees.
 * - erase(position) takes only a current iterator of the same map at an element.
 * A map with keys of another type (strings) takes the iterator rules alone
 * (%frame_map_iterators): its values are answered by value. */
%define %frame_map_guards(TYPE...)
%frame_map_iterators(TYPE)
%typemap(out, noblock=1) TYPE::mapped_type const & __getitem__ {
  if constexpr (std::is_class<TYPE::mapped_type>::value) {
    $result = SWIG_NewPointerObj(SWIG_as_voidptr($1), $descriptor, 0);
    frame_register_view($result, swig_obj[0], $descriptor(TYPE *), &frame_containers::value_at_key<TYPE >, static_cast<Py_ssize_t>(*arg2));
  } else {
    $result = swig::from(static_cast<const TYPE::mapped_type &>(*$1));
  }
}
%enddef

%define %frame_map_iterators(TYPE...)
%frame_container_views(TYPE)
%typemap(ret, noblock=1) TYPE::iterator find, TYPE::iterator lower_bound, TYPE::iterator upper_bound {
  Py_XDECREF($result);
  $result = frame_containers::new_iterator(arg1, $1, swig_obj[0]);
  if (!$result) SWIG_fail;
}
%typemap(out, noblock=1) swig::SwigPyIterator *key_iterator {
  delete $1;
  $result = frame_containers::new_iterator<1>(arg1, arg1->begin(), swig_obj[0]);
}
%typemap(out, noblock=1) swig::SwigPyIterator *value_iterator {
  delete $1;
  $result = frame_containers::new_iterator<2>(arg1, arg1->begin(), swig_obj[0]);
}
%typemap(check, noblock=1) TYPE::iterator position {
  if (!frame_containers::iterator_argument(swig_obj[$argnum - 1], arg1, true, (TYPE::iterator *)0, $1)) SWIG_fail;
}
%enddef

/* A wrapped standard map with int keys: its guards (above) and its class NAME. */
%define %frame_map(NAME, TYPE...)
%frame_map_guards(TYPE)
%template(NAME) TYPE;
%enddef

/* -------------------------------------------------------------------------------------------
 * Slices of the wrapped sequences select what a list's slice selects.
 *
 * SWIG's slice helpers read the slice with PySlice_GetIndices, which neither clamps an index to
 * the sequence nor tells a start past the end from one inside it, and step through it with
 * arithmetic that overflows for steps near the 64-bit limits (a step of 2**63 - 1 or -2**63
 * loops without end, reserves beyond memory or selects every element).  Each slice argument is
 * rewritten before the helpers see it into one they walk right: start, stop and step resolved
 * against the size as a list resolves them, the last selected element followed by the stop (None
 * when that lies before the first element), a step beyond the size cut to the size plus one
 * (which selects the same elements and stays an extended slice), and a slice that selects
 * nothing kept as a plain slice at its start (where an assignment inserts) or as an empty
 * extended slice.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {
/* The slice the helpers read for `slice` of a sequence of `size` elements (`read`: for
   __getitem__, whose helper takes a start at the end for the first element).  A new reference;
   NULL with a Python error set. */
PyObject *frame_list_slice(PyObject *slice, size_t size, bool read) {
  Py_ssize_t start = 0, stop = 0, step = 1;
  if (PySlice_Unpack(slice, &start, &stop, &step) < 0) return NULL;
  const Py_ssize_t n = static_cast<Py_ssize_t>(size);
  const Py_ssize_t count = PySlice_AdjustIndices(n, &start, &stop, step);
  bool stop_before_first = false;
  if (count == 0) {
    if (step != 1) {
      start = stop = 0;
      step = 2;
    } else {
      if (read) start = 0;
      stop = start;
    }
  } else {
    const Py_ssize_t last = start + (count - 1) * step;  /* within [0, n) */
    stop = step > 0 ? last + 1 : last - 1;
    stop_before_first = stop < 0;
    if (step > n + 1) step = n + 1;
    if (step < -(n + 1)) step = -(n + 1);
  }
  PyObject *start_object = PyLong_FromSsize_t(start);
  PyObject *stop_object = stop_before_first ? (Py_INCREF(Py_None), Py_None) : PyLong_FromSsize_t(stop);
  PyObject *step_object = PyLong_FromSsize_t(step);
  PyObject *result = start_object && stop_object && step_object ? PySlice_New(start_object, stop_object, step_object) : NULL;
  Py_XDECREF(start_object);
  Py_XDECREF(stop_object);
  Py_XDECREF(step_object);
  return result;
}
}  // namespace
%}
%typemap(check, noblock=1) PySliceObject *slice (PyObject *frame_slice = NULL) {
  frame_slice = frame_list_slice(reinterpret_cast<PyObject *>($1), arg1 ? arg1->size() : 0, std::strstr("$symname", "__getitem__") != NULL);
  if (!frame_slice) SWIG_fail;
  $1 = reinterpret_cast<PySliceObject *>(frame_slice);
}
%typemap(freearg, noblock=1) PySliceObject *slice {
  Py_XDECREF(frame_slice$argnum);
}

/* iter() of any wrapped container: the frame's iterator instead of SWIG's. */
%typemap(out, noblock=1, fragment="frame_containers") swig::SwigPyIterator *iterator {
  delete $1;
  $result = frame_containers::new_iterator(arg1, arg1->begin(), swig_obj[0]);
}

%define %frame_nonempty_guard(METHOD, MESSAGE, TYPE...)
%exception TYPE::METHOD {
  if (arg1 && arg1->empty()) {
    SWIG_exception_fail(SWIG_IndexError, MESSAGE);
  }
  $action
}
%enddef

/* -------------------------------------------------------------------------------------------
 * Pairs, and the classes deriving from them, read as sequences of two: indices 0 and 1, or -2
 * and -1 from the end.  Any other index raises IndexError, which also ends an iteration (SWIG's
 * pair methods answered an element for every index).
 * ------------------------------------------------------------------------------------------- */
%include <std_pair.i>
%extend std::pair {
%pythoncode %{
def __getitem__(self, index):
    if not -2 <= index <= 1:
        raise IndexError("pair index out of range")
    return self.second if index % 2 else self.first
def __setitem__(self, index, val):
    if not -2 <= index <= 1:
        raise IndexError("pair assignment index out of range")
    if index % 2:
        self.second = val
    else:
        self.first = val
%}
}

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
#include <vector>
%}
%header %{
namespace {

struct FramePointerView {
  PyObject *owner;
  Py_ssize_t count;
};

/* The registered pointer proxies.  Array adaptors made for one call each add an entry and remove
   it again, so the table is open-addressed (linear probing, removal by backward shift): no node
   to allocate and no division by a prime per lookup.  An entry may move when another one is
   removed, so no reference into the table is held across code that may release an object. */
class FramePointerViewTable {
 public:
  bool empty() const { return count_ == 0; }

  FramePointerView *find(PyObject *key) {
    if (count_ == 0) return NULL;
    for (size_t i = slot(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return &values_[i];
      if (!keys_[i]) return NULL;
    }
  }

  /* The entry of `key`, added with no owner when there was none. */
  FramePointerView &operator[](PyObject *key) {
    if ((count_ + 1) * 2 > keys_.size()) grow();
    size_t i = slot(key);
    for (; keys_[i]; i = (i + 1) & mask_) {
      if (keys_[i] == key) return values_[i];
    }
    keys_[i] = key;
    values_[i] = FramePointerView{NULL, 0};
    ++count_;
    return values_[i];
  }

  /* Removes the entry of `key` into `*removed`; false when there was none. */
  bool erase(PyObject *key, FramePointerView *removed) {
    FramePointerView *found = find(key);
    if (!found) return false;
    *removed = *found;
    size_t hole = static_cast<size_t>(found - values_.data());
    for (size_t j = (hole + 1) & mask_; keys_[j]; j = (j + 1) & mask_) {
      const size_t home = slot(keys_[j]);
      /* The entry at j may fill the hole unless its home lies cyclically in (hole, j]. */
      const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      keys_[hole] = keys_[j];
      values_[hole] = values_[j];
      hole = j;
    }
    keys_[hole] = NULL;
    --count_;
    return true;
  }

 private:
  size_t slot(PyObject *key) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<PyObject *> keys;
    std::vector<FramePointerView> values;
    keys.swap(keys_);
    values.swap(values_);
    const size_t capacity = keys.empty() ? 64 : keys.size() * 2;
    keys_.assign(capacity, NULL);
    values_.assign(capacity, FramePointerView{NULL, 0});
    mask_ = capacity - 1;
    shift_ = 64 - __builtin_ctzll(capacity);
    for (size_t i = 0; i < keys.size(); ++i) {
      if (!keys[i]) continue;
      size_t j = slot(keys[i]);
      while (keys_[j]) j = (j + 1) & mask_;
      keys_[j] = keys[i];
      values_[j] = values[i];
    }
  }

  std::vector<PyObject *> keys_;
  std::vector<FramePointerView> values_;
  size_t count_ = 0;
  size_t mask_ = 0;
  int shift_ = 64;
};

FramePointerViewTable *frame_pointer_views = NULL;
std::unordered_map<swig_type_info *, void (*)(void *)> *frame_plain_values = NULL;
destructor frame_swig_dealloc = NULL;

/* Types whose owning proxies free their object directly, as their delete function would for an
   owning bare proxy, without a call through it (frame_register_direct_class).

   Such a class is made for one call and dropped, many times a second, so a proxy that goes is
   kept with its object (up to frame_spare_capacity of them) and handed out again by the class's
   builder, which gives the object its new value: the allocation of both and the delete are most
   of what the builder cost.  Only a proxy nothing refers to any more gets here (its count is
   zero), and it keeps nothing of its past: its registrations and the reference to what its
   object named are dropped before it is kept, so no live proxy and no kept one share an object,
   and no kept object keeps a matrix alive.  Only objects `reusable` accepts (those of exactly the
   builder's class, not the other forms' subclasses) are kept. */
const int frame_spare_capacity = 32;
struct FrameDirectDestroy {
  swig_type_info *type;
  void (*destroy)(void *);
  bool (*reusable)(void *);
  SwigPyObject *spare[frame_spare_capacity];
  int spare_count;
};
FrameDirectDestroy frame_direct_destroys[4];
int frame_direct_destroy_count = 0;

/* A kept proxy of `type` with its object, owned by the caller with a count of one; NULL when
   there is none.  The caller gives the object its value before anything else can see it. */
SwigPyObject *frame_take_spare_proxy(swig_type_info *type) {
  for (int i = 0; i < frame_direct_destroy_count; ++i) {
    FrameDirectDestroy &d = frame_direct_destroys[i];
    if (d.type != type) continue;
    if (d.spare_count == 0) return NULL;
    SwigPyObject *sobj = d.spare[--d.spare_count];
    _Py_NewReference(reinterpret_cast<PyObject *>(sobj));
    return sobj;
  }
  return NULL;
}

void frame_proxy_dealloc(PyObject *v) {
  SwigPyObject *sobj = reinterpret_cast<SwigPyObject *>(v);
  if (sobj->own == SWIG_POINTER_OWN && sobj->ptr) {
    for (int i = 0; i < frame_direct_destroy_count; ++i) {
      FrameDirectDestroy &d = frame_direct_destroys[i];
      if (d.type != sobj->ty) continue;
      if (!sobj->next && d.reusable && d.spare_count < frame_spare_capacity && d.reusable(sobj->ptr)) {
        /* Kept with its object and its share of the module capsule; what it was registered with
           goes now (an owning proxy is no element view and was never relinquished). */
        PyObject *owner = NULL;
        FramePointerView removed;
        if (frame_pointer_views && frame_pointer_views->erase(v, &removed)) owner = removed.owner;
        PyObject *element_owner = frame_forget_view(sobj);
        if (frame_relinquished && !frame_relinquished->empty()) frame_relinquished->erase(sobj);
        d.spare[d.spare_count++] = sobj;
        /* Last: releasing what the object named may run any code, a builder taking this proxy
           again included, which is then a proxy like any other. */
        Py_XDECREF(owner);
        Py_XDECREF(element_owner);
        return;
      }
      void *object = sobj->ptr;
      sobj->own = 0;
      sobj->ptr = 0;
      d.destroy(object);
      Py_XDECREF(Swig_Capsule_global);
      break;
    }
  }
  if (sobj->own == SWIG_POINTER_OWN && sobj->ptr && sobj->ty && !sobj->ty->clientdata && frame_plain_values) {
    std::unordered_map<swig_type_info *, void (*)(void *)>::const_iterator it = frame_plain_values->find(sobj->ty);
    if (it != frame_plain_values->end()) {
      it->second(sobj->ptr);
      sobj->own = 0;
      Py_XDECREF(Swig_Capsule_global);
    }
  }
  PyObject *owner = NULL;
  PyObject *element_owner = frame_forget_view(sobj);
  if (frame_relinquished && !frame_relinquished->empty()) frame_relinquished->erase(sobj);
  if (frame_pointer_views && !frame_pointer_views->empty()) {
    FramePointerView removed;
    if (frame_pointer_views->erase(v, &removed)) owner = removed.owner;
  }
  frame_swig_dealloc(v);
  Py_XDECREF(owner);
  Py_XDECREF(element_owner);
}

/* Registers the bare pointer proxy `view` as reaching `count` elements of the object of `owner`. */
void frame_pointer_view(PyObject *view, PyObject *owner, Py_ssize_t count) {
  if (!view || !SwigPyObject_Check(view) || !owner || owner == Py_None) return;
  if (!frame_pointer_views) frame_pointer_views = new FramePointerViewTable();
  Py_INCREF(owner);
  FramePointerView &entry = (*frame_pointer_views)[view];
  PyObject *previous = entry.owner;
  entry.owner = owner;
  entry.count = count;
  Py_XDECREF(previous);
  if (!SwigPyObject_Check(owner)) {
    PyObject **dict = _PyObject_GetDictPtr(owner);
    if (dict && *dict && PyDict_GetItem(*dict, frame_viewed_attribute) == Py_True) return;  /* marked before */
    if (PyObject_SetAttr(owner, frame_viewed_attribute, Py_True) != 0) PyErr_Clear();
  }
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
  const FramePointerView *found = frame_pointer_views->find(pointer);
  if (!found) return "a pointer that is no element view of a live object";
  const FramePointerView view = *found;
  if (frame_owner_released(view.owner)) return "a pointer into an object that was deleted";
  if (view.count < count) return "a pointer that reaches fewer elements than are read";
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
  if (!frame_install_ownership_methods()) {
    return NULL;
  }
%}

/* A pointer parameter (PARAM, a typemap pattern such as `int const *sizes`) must reach the COUNT
   elements the call reads there (COUNT may use the arguments converted before the check). */
%define %frame_pointer_reach(PARAM, COUNT)
%typemap(check, noblock=1) PARAM {
  if ($1) {
    const char *frame_refusal = frame_pointer_refusal(swig_obj[$argnum - 1], COUNT);
    if (frame_refusal) {
      PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", frame_refusal);
      SWIG_fail;
    }
  }
}
%enddef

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
 *
 * A class made often and used once (the array adaptors) may also register a builder of its
 * commonest form, which then runs in place of the Python __init__ (frame_register_direct_class).
 * ------------------------------------------------------------------------------------------- */
%header %{
/* Instances are kept for reuse only where the interpreter's own freeing of them is known (3.11). */
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
#define FRAME_KEEPS_INSTANCES 1
#else
#define FRAME_KEEPS_INSTANCES 0
#endif
namespace {
PyObject *frame_init_attribute = NULL;

/* Classes built in C (and freed directly by their proxies, see frame_proxy_dealloc).  Building an instance through the companion module's __init__ (a Python
   call, the constructor's overload choice, then the initialisation function) costs several times
   what the object itself does, which for short-lived values such as the array adaptors made
   for each call is most of the call.  A class registered here (its type and a builder of its
   commonest one-argument form) gets, once the companion module has declared it and built a
   first instance, a C construction: the builder makes that form directly, as the constructor
   would, and every other argument list goes to the declared __init__, so what is accepted and
   refused, and with which error, stays the constructor's. */
struct FrameDirectClass {
  swig_type_info *type;
  /* Builds `self` from its one positional argument: 1 when built, 0 when `arg` is not its form
     (nothing done), -1 with a Python error set. */
  int (*build)(PyObject *self, PyObject *arg);
  PyTypeObject *cls;         /* the declared class, once seen */
  PyObject *declared_init;   /* its __init__ */
  /* The builder's form taken apart (frame_register_direct_class): what `arg` names when it is
     that form, else NULL; and the value a kept object takes over what is named. */
  void *(*named)(PyObject *arg);
  void (*retarget)(void *object, void *named);
  bool (*reusable)(void *object);
  /* Instances of exactly the class kept when they went, with their proxies (frame_direct_dealloc). */
  PyObject *kept[frame_spare_capacity];
  SwigPyObject *kept_proxy[frame_spare_capacity];
  int kept_count;
};
const int frame_direct_capacity = 4;
FrameDirectClass frame_direct_classes[frame_direct_capacity];
int frame_direct_count = 0;

template <int Slot> int frame_direct_init(PyObject *self, PyObject *args, PyObject *kwds) {
  const FrameDirectClass &c = frame_direct_classes[Slot];
  const Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (n == 1 && (!kwds || PyDict_GET_SIZE(kwds) == 0)) {
    const int built = c.build(self, PyTuple_GET_ITEM(args, 0));
    if (built) return built > 0 ? 0 : -1;
  }
  PyObject *small[8];
  PyObject **stack = n < 8 ? small : static_cast<PyObject **>(PyMem_Malloc((n + 1) * sizeof(PyObject *)));
  if (!stack) {
    PyErr_NoMemory();
    return -1;
  }
  stack[0] = self;
  for (Py_ssize_t i = 0; i < n; ++i) stack[i + 1] = PyTuple_GET_ITEM(args, i);
  PyObject *result = PyObject_VectorcallDict(c.declared_init, stack, n + 1, kwds);
  if (stack != small) PyMem_Free(stack);
  if (!result) return -1;
  Py_DECREF(result);
  return 0;
}
const initproc frame_direct_inits[frame_direct_capacity] = {
    frame_direct_init<0>, frame_direct_init<1>, frame_direct_init<2>, frame_direct_init<3>};

/* The class called with the builder's form: the instance made by object.__new__ and built at
   once, without the argument tuple and the type's generic call.  Every other call (a subclass,
   keywords, other argument counts, an argument the builder leaves alone) takes the type's
   ordinary call, and so __new__ and __init__ as declared. */
template <int Slot> PyObject *frame_direct_vectorcall(PyObject *callable, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  FrameDirectClass &c = frame_direct_classes[Slot];
  PyTypeObject *cls = reinterpret_cast<PyTypeObject *>(callable);
  const Py_ssize_t n = PyVectorcall_NARGS(nargsf);
  if (cls == c.cls && n == 1 && (!kwnames || PyTuple_GET_SIZE(kwnames) == 0) &&
      cls->tp_new == PyBaseObject_Type.tp_new && cls->tp_init == frame_direct_inits[Slot]) {
#if FRAME_KEEPS_INSTANCES
    void *named = c.kept_count ? c.named(args[0]) : NULL;
    if (named && c.kept_count) {  /* (the look-up may run code that took the last one) */
      /* A kept instance, unreachable since it went, made what a new one would be: its object
         takes the new value and its proxy names the new argument. */
      --c.kept_count;
      PyObject *self = c.kept[c.kept_count];
      SwigPyObject *proxy = c.kept_proxy[c.kept_count];
      _Py_NewReference(self);
      c.retarget(proxy->ptr, named);
      frame_pointer_view(reinterpret_cast<PyObject *>(proxy), args[0], 0);
      PyObject_GC_Track(self);
      return self;
    }
#endif
#if PY_VERSION_HEX < 0x030C0000
    /* What object.__new__ does but the shared attribute values: a managed dictionary without
       them is the state the builder leaves anyway, as it stores `this` in a dictionary. */
    PyObject *self = cls->tp_alloc(cls, 0);
#else
    static PyObject *const no_arguments = PyTuple_New(0);
    PyObject *self = no_arguments ? cls->tp_new(cls, no_arguments, NULL) : NULL;
#endif
    if (!self) return NULL;
    const int built = c.build(self, args[0]);
    if (built > 0) return self;
    Py_DECREF(self);
    if (built < 0) return NULL;
  }
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  PyObject *tuple = PyTuple_New(n);
  if (!tuple) return NULL;
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_INCREF(args[i]);
    PyTuple_SET_ITEM(tuple, i, args[i]);
  }
  PyObject *kwds = nkw ? PyDict_New() : NULL;
  for (Py_ssize_t i = 0; kwds && i < nkw; ++i) {
    if (PyDict_SetItem(kwds, PyTuple_GET_ITEM(kwnames, i), args[n + i]) != 0) Py_CLEAR(kwds);
  }
  PyObject *result = nkw && !kwds ? NULL : Py_TYPE(callable)->tp_call(callable, tuple, kwds);
  Py_DECREF(tuple);
  Py_XDECREF(kwds);
  return result;
}
const vectorcallfunc frame_direct_vectorcalls[frame_direct_capacity] = {
    frame_direct_vectorcall<0>, frame_direct_vectorcall<1>, frame_direct_vectorcall<2>, frame_direct_vectorcall<3>};

/* `reusable`, `named` and `retarget` (all or none) let objects and instances that went be made
   again (frame_proxy_dealloc, frame_direct_dealloc). */
void frame_register_direct_class(swig_type_info *type, int (*build)(PyObject *, PyObject *), void (*destroy)(void *),
                                 bool (*reusable)(void *) = NULL, void *(*named)(PyObject *) = NULL,
                                 void (*retarget)(void *, void *) = NULL) {
  if (frame_direct_count == frame_direct_capacity) return;  /* the others keep the declared path */
  FrameDirectDestroy &d = frame_direct_destroys[frame_direct_destroy_count++];
  d.type = type;
  d.destroy = destroy;
  d.reusable = reusable;
  d.spare_count = 0;
  FrameDirectClass &c = frame_direct_classes[frame_direct_count++];
  c.type = type;
  c.build = build;
  c.cls = NULL;
  c.declared_init = NULL;
  c.named = named;
  c.retarget = retarget;
  c.reusable = reusable;
  c.kept_count = 0;
}

#if FRAME_KEEPS_INSTANCES
/* Whether `self`, an instance of exactly the class of `c` going now, may be kept: nothing but the
   instance refers to its dictionary, which holds only `this`, nothing but the dictionary refers
   to that proxy, which owns an object the class can give a new value; no weak reference, no
   finaliser, room left.  What else refers to any of them would see it change. */
SwigPyObject *frame_keepable_proxy(PyObject *self, const FrameDirectClass &c) {
  PyTypeObject *type = Py_TYPE(self);
  if (!c.retarget || c.kept_count == frame_spare_capacity || type->tp_finalize || type->tp_del) return NULL;
  if (type->tp_weaklistoffset && *reinterpret_cast<PyObject **>(reinterpret_cast<char *>(self) + type->tp_weaklistoffset)) return NULL;
  PyObject **dictptr = _PyObject_GetDictPtr(self);
  PyObject *dict = dictptr ? *dictptr : NULL;
  if (!dict || !PyDict_CheckExact(dict) || Py_REFCNT(dict) != 1 || PyDict_GET_SIZE(dict) != 1) return NULL;
  PyObject *proxy = PyDict_GetItem(dict, SWIG_This());
  if (!proxy || Py_TYPE(proxy) != SwigPyObject_type() || Py_REFCNT(proxy) != 1) return NULL;
  SwigPyObject *sobj = reinterpret_cast<SwigPyObject *>(proxy);
  if (sobj->ty != c.type || sobj->own != SWIG_POINTER_OWN || !sobj->ptr || sobj->next || !c.reusable(sobj->ptr)) return NULL;
  return sobj;
}

/* The deallocation of the registered classes (their own, not inherited by subclasses).
   An instance of exactly the class that may be kept is kept (frame_keepable_proxy): taken off the
   collector's list, its proxy's registration and what it named released, so it holds nothing
   alive.  Any other instance of the class is freed as the interpreter frees instances of such a
   class (no slots, a managed dictionary, weak references; the class and its bases down to object
   alike, as frame_notice_direct_class checked).
   A subclass's own deallocation runs first and then calls this one as its base's, with all done
   but what the interpreter leaves to the first base that frees instances itself: leaving the
   collector's list, clearing the weak references, freeing the memory and the class's
   reference. */
template <int Slot> void frame_direct_dealloc(PyObject *self) {
  FrameDirectClass &c = frame_direct_classes[Slot];
  PyTypeObject *type = Py_TYPE(self);
  if (type != c.cls) {
    PyObject_GC_UnTrack(self);
    if (type->tp_weaklistoffset) PyObject_ClearWeakRefs(self);
    type->tp_free(self);
    Py_DECREF(type);
    return;
  }
  if (SwigPyObject *proxy = frame_keepable_proxy(self, c)) {
    PyObject_GC_UnTrack(self);
    PyObject *owner = NULL;
    FramePointerView removed;
    if (frame_pointer_views && frame_pointer_views->erase(reinterpret_cast<PyObject *>(proxy), &removed)) owner = removed.owner;
    c.kept[c.kept_count] = self;
    c.kept_proxy[c.kept_count++] = proxy;
    Py_XDECREF(owner);  /* may run any code: the instance is kept already */
    return;
  }
  PyObject_GC_UnTrack(self);
  Py_TRASHCAN_BEGIN(self, frame_direct_dealloc<Slot>)
  if (type->tp_finalize) {
    PyObject_GC_Track(self);
    if (PyObject_CallFinalizerFromDealloc(self) < 0) goto resurrected;
    PyObject_GC_UnTrack(self);
  }
  if (type->tp_weaklistoffset) {
    PyObject_ClearWeakRefs(self);
    if (type->tp_finalize) {  /* made by the finaliser: cleared without their callbacks */
      PyWeakReference **list = reinterpret_cast<PyWeakReference **>(reinterpret_cast<char *>(self) + type->tp_weaklistoffset);
      while (*list) _PyWeakref_ClearRef(*list);
    }
  }
  {
    PyObject **dictptr = _PyObject_GetDictPtr(self);
    if (dictptr) Py_CLEAR(*dictptr);
  }
  type->tp_free(self);
  Py_DECREF(type);
resurrected:
  Py_TRASHCAN_END
}
const destructor frame_direct_deallocs[frame_direct_capacity] = {
    frame_direct_dealloc<0>, frame_direct_dealloc<1>, frame_direct_dealloc<2>, frame_direct_dealloc<3>};

/* A class whose instances frame_direct_dealloc frees as the interpreter would: it and its bases
   down to object are heap types without slots, with a managed dictionary and weak references,
   collected, without finaliser hooks of C code. */
bool frame_instances_freed_alike(PyTypeObject *cls) {
  if (!(cls->tp_flags & Py_TPFLAGS_MANAGED_DICT) || !(cls->tp_flags & Py_TPFLAGS_HAVE_GC) || cls->tp_weaklistoffset <= 0) return false;
  for (PyTypeObject *b = cls; b != &PyBaseObject_Type; b = b->tp_base) {
    if (!b || !(b->tp_flags & Py_TPFLAGS_HEAPTYPE) || Py_SIZE(b) != 0 || b->tp_del || b->tp_free != PyObject_GC_Del) return false;
  }
  return true;
}
#endif

/* After `inst` got the proxy of `type`: when `inst` is an instance of the very class declared for a
   registered type (not of a subclass), with the companion module's __init__ still in place, that
   class is built in C from now on. */
void frame_notice_direct_class(PyObject *inst, swig_type_info *type) {
  for (int i = 0; i < frame_direct_count; ++i) {
    FrameDirectClass &c = frame_direct_classes[i];
    if (c.type != type || c.cls) continue;
    SwigPyClientData *data = static_cast<SwigPyClientData *>(type->clientdata);
    PyTypeObject *cls = Py_TYPE(inst);
    if (!data || data->klass != reinterpret_cast<PyObject *>(cls) || !(cls->tp_flags & Py_TPFLAGS_HEAPTYPE)) return;
    PyObject *init = PyDict_GetItemWithError(cls->tp_dict, frame_init_attribute);
    if (!init || !PyFunction_Check(init)) {
      PyErr_Clear();
      return;
    }
    Py_INCREF(init);
    Py_INCREF(cls);
    c.declared_init = init;
    c.cls = cls;
    cls->tp_init = frame_direct_inits[i];
    /* A class's own vectorcall is never inherited: subclasses keep the generic call. */
    if (Py_TYPE(cls) == &PyType_Type && cls->tp_new == PyBaseObject_Type.tp_new) cls->tp_vectorcall = frame_direct_vectorcalls[i];
#if FRAME_KEEPS_INSTANCES
    if (c.retarget && frame_instances_freed_alike(cls)) cls->tp_dealloc = frame_direct_deallocs[i];
#endif
    PyType_Modified(cls);  /* nothing may keep the declared __init__ as the class's construction */
    return;
  }
}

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
        if (frame_direct_count) frame_notice_direct_class(inst, reinterpret_cast<SwigPyObject *>(proxy)->ty);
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
/* Long library calls and waits poll the interpreter's signals on the calling thread, so Ctrl-C
   ends them with KeyboardInterrupt (frame_support.h). */
%{
#include "ovix/core/interrupt.h"
%}
%init %{
  ovix::set_interrupt_hook(pyovix::frame::interrupt_requested);
%}

%init %{
  /* A builtin function reads its entry's C function at each call, so the swap takes effect at once. */
  frame_init_attribute = PyUnicode_InternFromString("__init__");
  if (!frame_init_attribute) {
    return NULL;
  }
  frame_install_fast_swiginit(SwigMethods);
  frame_install_fast_swiginit(SwigMethods_proxydocs);
%}

#endif
