/* The short vectors OvVec{1-4}{b,c,s,w,i,f,d}: one class per element type and count over the
 * library's Vec template.  A vector is accepted in place as its column matrix (the cast lists
 * below), but the Python classes do not inherit the matrices' members.
 *
 * The help texts are set in the method table at start-up (vec_help_texts below), as for the
 * fixed-size matrices. */

#ifndef PYOVIX_CORE_VEC_I
#define PYOVIX_CORE_VEC_I

%include "frame.i"
%include "core/matx.i"

%{
#include "ovix/core/matx.h"
%}

typedef unsigned char uchar;
typedef unsigned short ushort;

/* No Python object is an initializer list: the form is listed and never chosen. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1)
    std::initializer_list<unsigned char>, std::initializer_list<char>, std::initializer_list<short>,
    std::initializer_list<unsigned short>, std::initializer_list<int> {
  (void)$input;
  $1 = 0; /* dispatch: type-only check */
}
%warnfilter(SWIGWARN_LANG_OVERLOAD_CONST) ovix::Vec::operator();

/* -------------------------------------------------------------------------------------------
 * Help texts of the class functions.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {

const char *vec_constructor_help() {
  static const std::string text = [] {
    std::string t = "\n";
    for (int i = 1; i <= 12; ++i) {
      if (i > 1) t += "\n\n|\n\n";
      t += "*Overload " + std::to_string(i) + ":*\n";
      if (i == 1) {
        t += "default constructor";
      } else {
        t += std::to_string(i == 12 ? 14 : i - 1) + "-element vector constructor";
      }
    }
    return t + "\n";
  }();
  return text.c_str();
}

const char *vec_member_help(const char *member) {
  static const char *const texts[][2] = {
      {"mul", "per-element multiplication"},
      {"conj", "conjugation (makes sense for complex numbers and quaternions,nonsense for uchar and ushort)"},
      {"cross", "\ncross product of the two 3D vectors.\n\nFor other dimensionalities the exception is raised\n"}};
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i)
    if (std::strcmp(member, texts[i][0]) == 0) return texts[i][1];
  return NULL;
}

/* Entries are "new_OvVecNt" and "OvVecNt_<member>". */
void vec_help_texts(PyMethodDef *methods) {
  for (PyMethodDef *m = methods; m->ml_name; ++m) {
    const char *name = m->ml_name;
    if (std::strncmp(name, "new_OvVec", 9) == 0 && std::strlen(name) == 11) {
      m->ml_doc = vec_constructor_help();
    } else if (std::strncmp(name, "OvVec", 5) == 0 && std::strlen(name) > 8 && name[7] == '_') {
      m->ml_doc = vec_member_help(name + 8);
    }
  }
}

}  // namespace
%}
%init %{
  vec_help_texts(SwigMethods);
  vec_help_texts(SwigMethods_proxydocs);
%}

/* -------------------------------------------------------------------------------------------
 * The template as Python sees it.
 * ------------------------------------------------------------------------------------------- */
namespace ovix {

template <typename _Tp, int cn>
class Vec {
 public:
  enum {
    channels = cn,
    _dummy_enum_finalizer = 0
  };

  Vec();
  explicit Vec(_Tp v0);
  Vec(_Tp v0, _Tp v1);
  Vec(_Tp v0, _Tp v1, _Tp v2);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8, _Tp v9);
  Vec(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8, _Tp v9, _Tp v10, _Tp v11, _Tp v12, _Tp v13);
  explicit Vec(const _Tp *vec_values);
  %warnfilter(476) Vec;
  Vec(std::initializer_list<_Tp>);
  Vec(const Vec<_Tp, cn> &v);
  Vec(const Matx<_Tp, cn, 1> &a, const Matx<_Tp, cn, 1> &b, Matx_AddOp);
  Vec(const Matx<_Tp, cn, 1> &a, const Matx<_Tp, cn, 1> &b, Matx_SubOp);

  static Vec all(_Tp alpha);
  Vec mul(const Vec<_Tp, cn> &v) const;
  Vec conj() const;
  Vec cross(const Vec &v) const;

  const _Tp &operator()(int i) const;
  _Tp &operator()(int i);

  %extend {
    _Tp __getitem__(int i) const { return $self->get(i); }
    void __setitem__(int i, _Tp v) { $self->set(i, v); }
  }
};

}  // namespace ovix

%rename(__call__) ovix::Vec::operator();

/* The registered constants of the classes come from the constants table. */
%ignore ovix::Vec::channels;
%ignore ovix::Vec::_dummy_enum_finalizer;

/* -------------------------------------------------------------------------------------------
 * Element pointers: the call operator's result is a view of the elements from i on (it keeps the
 * vector alive), and the pointer constructor reads a whole vector only through a view that
 * reaches that far.  The `char` constructor's text is copied bounded by the vector's length and
 * zero-filled, and a `char *` view must reach the whole vector too.
 * ------------------------------------------------------------------------------------------- */
%define %vec_element_pointer_return(T)
%typemap(ret, noblock=1) T & {
  frame_pointer_view($result, frame_view_owner1, matx_elements_from(arg1->val, &*result));
}
%enddef

%define %vec_class(NAME, T, TEXT, N)
%typemap(in, noblock=1) T const *vec_values (void *argp = 0, int res = 0, const char *refusal = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor(T *), 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  refusal = frame_pointer_refusal($input, N);
  if (refusal) {
    PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", refusal);
    SWIG_fail;
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%types(ovix::Vec<TEXT, N> = ovix::Matx<T, N, 1>);
%template(NAME) ovix::Vec<TEXT, N>;
%enddef

/* The text form: a str's UTF-8 bytes, or a `char *` view that reaches N elements. */
%define %vec_char_class(NAME, N)
%typemap(in, noblock=1) char const *vec_values (char buffer[N], char *text = 0, size_t size = 0, int alloc = 0, void *argp = 0, const char *refusal = 0) {
  memset(buffer, 0, N);
  if ($input == Py_None) {
    %argument_nullref("$type", $symname, $argnum);
  }
  if (SWIG_IsOK(SWIG_ConvertPtr($input, &argp, $descriptor(char *), 0))) {
    if (!argp) {
      %argument_nullref("$type", $symname, $argnum);
    }
    refusal = frame_pointer_refusal($input, N);
    if (refusal) {
      PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", refusal);
      SWIG_fail;
    }
    memcpy(buffer, argp, N);
  } else {
    if (!SWIG_IsOK(SWIG_AsCharPtrAndSize($input, &text, &size, &alloc))) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    memcpy(buffer, text, size < N ? size : N);
    if (alloc == SWIG_NEWOBJ) delete[] text;
  }
  $1 = buffer;
}
%types(ovix::Vec<char, N> = ovix::Matx<char, N, 1>);
%template(NAME) ovix::Vec<char, N>;
%enddef

/* The `char` element conversion (text of at most one character, else an int): a `char *` proxy is
   read only as far as the view it came from reaches, and only views the module handed out are
   read at all. */
%fragment("vec_as_char", "header", fragment=SWIG_AsVal_frag(char)) {
namespace {
int vec_as_char(PyObject *obj, char *val) {
  void *p = 0;
  swig_type_info *pchar = SWIG_pchar_descriptor();
  if (obj == Py_None || !pchar || !SWIG_IsOK(SWIG_ConvertPtr(obj, &p, pchar, 0))) return SWIG_AsVal_char(obj, val);
  if (!p) {
    if (val) *val = 0;
    return SWIG_OK;
  }
  PyObject *proxy = reinterpret_cast<PyObject *>(SWIG_Python_GetSwigThis(obj));
  if (!proxy || frame_pointer_refusal(proxy, 1)) return SWIG_TypeError;
  const char *text = static_cast<const char *>(p);
  const size_t length = strnlen(text, static_cast<size_t>(frame_pointer_views->find(proxy)->count));
  if (length > 1) return SWIG_TypeError;
  if (val) *val = length ? text[0] : 0;
  return SWIG_OK;
}
}  // namespace
}
%typemap(in, noblock=1, fragment="vec_as_char") char v0, char v1, char v2, char v3, char v4, char v5, char v6,
    char v7, char v8, char v9, char v10, char v11, char v12, char v13, char v, char alpha {
  {
    const int res = vec_as_char($input, &$1);
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
  }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_CHAR, noblock=1, fragment="vec_as_char") char v0, char v1, char v2,
    char v3, char v4, char v5, char v6, char v7, char v8, char v9, char v10, char v11, char v12, char v13, char v,
    char alpha {
  $1 = SWIG_IsOK(vec_as_char($input, NULL));
}

%vec_element_pointer_return(unsigned char)
%vec_element_pointer_return(char)
%vec_element_pointer_return(short)
%vec_element_pointer_return(unsigned short)
%vec_element_pointer_return(int)
%vec_element_pointer_return(float)
%vec_element_pointer_return(double)

%vec_class(OvVec1b, unsigned char, uchar, 1)
%vec_class(OvVec2b, unsigned char, uchar, 2)
%vec_class(OvVec3b, unsigned char, uchar, 3)
%vec_class(OvVec4b, unsigned char, uchar, 4)
%vec_char_class(OvVec1c, 1)
%vec_char_class(OvVec2c, 2)
%vec_char_class(OvVec3c, 3)
%vec_char_class(OvVec4c, 4)
%typemap(in) char v0, char v1, char v2, char v3, char v4, char v5, char v6, char v7, char v8, char v9, char v10,
    char v11, char v12, char v13, char v, char alpha;
%typemap(typecheck) char v0, char v1, char v2, char v3, char v4, char v5, char v6, char v7, char v8, char v9,
    char v10, char v11, char v12, char v13, char v, char alpha;
%vec_class(OvVec1s, short, short, 1)
%vec_class(OvVec2s, short, short, 2)
%vec_class(OvVec3s, short, short, 3)
%vec_class(OvVec4s, short, short, 4)
%vec_class(OvVec1w, unsigned short, ushort, 1)
%vec_class(OvVec2w, unsigned short, ushort, 2)
%vec_class(OvVec3w, unsigned short, ushort, 3)
%vec_class(OvVec4w, unsigned short, ushort, 4)
%vec_class(OvVec1i, int, int, 1)
%vec_class(OvVec2i, int, int, 2)
%vec_class(OvVec3i, int, int, 3)
%vec_class(OvVec4i, int, int, 4)
%vec_class(OvVec1f, float, float, 1)
%vec_class(OvVec2f, float, float, 2)
%vec_class(OvVec3f, float, float, 3)
%vec_class(OvVec4f, float, float, 4)
%vec_class(OvVec1d, double, double, 1)
%vec_class(OvVec2d, double, double, 2)
%vec_class(OvVec3d, double, double, 3)
%vec_class(OvVec4d, double, double, 4)

/* The library's names of the classes, which the type table lists with the template forms. */
%define %vec_typedefs(TEXT, SUFFIX)
namespace ovix {
typedef Vec<TEXT, 1> Vec1##SUFFIX;
typedef Vec<TEXT, 2> Vec2##SUFFIX;
typedef Vec<TEXT, 3> Vec3##SUFFIX;
typedef Vec<TEXT, 4> Vec4##SUFFIX;
}
%enddef
%vec_typedefs(uchar, b)
%vec_typedefs(char, c)
%vec_typedefs(short, s)
%vec_typedefs(ushort, w)
%vec_typedefs(int, i)
%vec_typedefs(float, f)
%vec_typedefs(double, d)

/* The element-pointer typemaps serve these classes only. */
%typemap(ret) unsigned char &, char &, short &, unsigned short &, int &, float &, double &;
%typemap(in) unsigned char const *vec_values, char const *vec_values, short const *vec_values,
    unsigned short const *vec_values, int const *vec_values, float const *vec_values, double const *vec_values;

#endif
