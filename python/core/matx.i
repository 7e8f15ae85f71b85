/* The fixed-size matrices: the operation tags, the Matx template as Python sees it, the eight
 * column-matrix classes OvMatx{1-4}1{d,f}.
 *
 * What SWIG sees is a declaration list, not the library header: the overload order and the
 * parameter spelling are the module's interface.  The help texts are set in the method table at
 * start-up (matx_help_texts below): SWIG's Doxygen translation cannot give the constructor's text
 * (it drops the whole text when the last overload has none) nor the others' exact layout. */

#ifndef PYOVIX_CORE_MATX_I
#define PYOVIX_CORE_MATX_I

%include "frame.i"

%{
#include "ovix/core/matx.h"
%}

%include <std_common.i>

/* No Python object is an initializer list: the form is listed and never chosen. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::initializer_list<float>, std::initializer_list<double> {
  (void)$input;
  $1 = 0; /* dispatch: type-only check */
}
/* Each const element access stays in the overload list; its non-const twin is tried first and
   always wins. */
%warnfilter(SWIGWARN_LANG_OVERLOAD_CONST) ovix::Matx::operator();

/* -------------------------------------------------------------------------------------------
 * Operation tags.
 * ------------------------------------------------------------------------------------------- */
%define %matx_tag(NAME)
namespace ovix {
struct NAME {
  NAME();
  NAME(NAME const &);
};
}
%enddef
%matx_tag(Matx_AddOp)
%matx_tag(Matx_SubOp)
%matx_tag(Matx_ScaleOp)
%matx_tag(Matx_MulOp)
%matx_tag(Matx_DivOp)
%matx_tag(Matx_MatMulOp)
%matx_tag(Matx_TOp)

/* -------------------------------------------------------------------------------------------
 * Element pointers.  `val` and the element references are views: they keep the matrix alive
 * and know how many elements they reach; the `val` setter and the pointer constructor read a
 * whole matrix through such a pointer only when it reaches that far.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {
template <class T, size_t N> Py_ssize_t matx_elements_from(T (&array)[N], const T *p) {
  return static_cast<Py_ssize_t>(array + N - p);
}
}  // namespace
%}

%define %matx_element_pointers(T)
%typemap(ret, noblock=1) T &, T val[ANY] {
  if (result) frame_pointer_view($result, frame_view_owner1, matx_elements_from(arg1->val, &*result));
}
%typemap(in, noblock=1) T val[ANY] (void *argp = 0, int res = 0, const char *refusal = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor(T *), 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    SWIG_exception_fail(SWIG_NullReferenceError, "invalid null reference in variable 'val' of type '" "$type" "'");
  }
  refusal = frame_pointer_refusal($input, $1_dim0);
  if (refusal) {
    PyErr_Format(PyExc_ValueError, "in variable 'val' of type '" "$type" "': %s", refusal);
    SWIG_fail;
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%enddef
%matx_element_pointers(float)
%matx_element_pointers(double)

/* -------------------------------------------------------------------------------------------
 * Help texts of the class functions, by member name; the constructor's lists the value forms.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {

const char *matx_constructor_help() {
  static const char *const forms[] = {
      "default constructor", "1x1 matrix", "1x2 or 2x1 matrix", "1x3 or 3x1 matrix", "1x4, 2x2 or 4x1 matrix",
      "1x5 or 5x1 matrix", "1x6, 2x3, 3x2 or 6x1 matrix", "1x7 or 7x1 matrix", "1x8, 2x4, 4x2 or 8x1 matrix",
      "1x9, 3x3 or 9x1 matrix", "1x10, 2x5 or 5x2 or 10x1 matrix", "1x12, 2x6, 3x4, 4x3, 6x2 or 12x1 matrix",
      "1x14, 2x7, 7x2 or 14x1 matrix", "1x16, 4x4 or 16x1 matrix", "initialize from a plain array",
      "initialize from an initializer list"};
  static const std::string text = [] {
    std::string t = "\n";
    for (size_t i = 0; i < sizeof forms / sizeof forms[0]; ++i) {
      if (i) t += "\n\n|\n\n";
      t += "*Overload " + std::to_string(i + 1) + ":*\n" + forms[i];
    }
    return t + "\n";
  }();
  return text.c_str();
}

const char *matx_member_help(const char *member) {
  static const char *const texts[][2] = {
      {"__call__", "\n*Overload 1:*\nelement access\n\n|\n\n*Overload 2:*\n1D element access\n"},
      {"row", "extract the matrix row"},
      {"col", "extract the matrix column"},
      {"t", "transpose the matrix"},
      {"diag", "extract the matrix diagonal"},
      {"inv", "invert the matrix"},
      {"mul", "multiply two matrices element-wise"},
      {"div", "divide two matrices element-wise"},
      {"dot", "dot product computed with the default precision"},
      {"ddot", "dot product computed in double-precision arithmetics"},
      {"randu", "\nGenerates uniformly distributed random numbers\n   :type a: float\n   :param a: Range boundary.\n"
                "   :type b: float\n   :param b: The other range boundary (boundaries don't have to be ordered, "
                "the lower boundary is inclusive,\n       the upper one is exclusive).\n"},
      {"randn", "\nGenerates normally distributed random numbers\n   :type a: float\n   :param a: Mean value.\n"
                "   :type b: float\n   :param b: Standard deviation.\n"}};
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i)
    if (std::strcmp(member, texts[i][0]) == 0) return texts[i][1];
  return NULL;
}

/* Entries are "new_OvMatxMNt" and "OvMatxMNt_<member>". */
void matx_help_texts(PyMethodDef *methods) {
  for (PyMethodDef *m = methods; m->ml_name; ++m) {
    const char *name = m->ml_name;
    if (std::strncmp(name, "new_OvMatx", 10) == 0 && std::strlen(name) == 13) {
      m->ml_doc = matx_constructor_help();
    } else if (std::strncmp(name, "OvMatx", 6) == 0 && std::strlen(name) > 10 && name[9] == '_') {
      const char *text = matx_member_help(name + 10);
      if (text) m->ml_doc = text;
    }
  }
}

}  // namespace
%}
%init %{
  matx_help_texts(SwigMethods);
  matx_help_texts(SwigMethods_proxydocs);
%}

/* -------------------------------------------------------------------------------------------
 * The template as Python sees it.
 * ------------------------------------------------------------------------------------------- */
namespace ovix {

template <typename _Tp, int m, int n>
class Matx {
 public:
  /* SWIG's parser takes no comparison here, and SWIG only needs the names: the values are
     registered from the constants table, and the wrapper's types spell `shortdim` out for the
     compiler, which takes it from the library header. */
  enum {
    rows = m,
    cols = n,
    channels = rows * cols,
    shortdim
  };

  typedef Matx<_Tp, shortdim, 1> diag_type;

  Matx();
  explicit Matx(_Tp v0);
  Matx(_Tp v0, _Tp v1);
  Matx(_Tp v0, _Tp v1, _Tp v2);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8, _Tp v9);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8, _Tp v9, _Tp v10, _Tp v11);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8, _Tp v9, _Tp v10, _Tp v11, _Tp v12, _Tp v13);
  Matx(_Tp v0, _Tp v1, _Tp v2, _Tp v3, _Tp v4, _Tp v5, _Tp v6, _Tp v7, _Tp v8, _Tp v9, _Tp v10, _Tp v11, _Tp v12, _Tp v13, _Tp v14, _Tp v15);
  explicit Matx(const _Tp *matx_values);
  /* Listed in the overloads, though no Python object reaches it. */
  %warnfilter(476) Matx;
  Matx(std::initializer_list<_Tp>);

  Matx(const Matx<_Tp, m, n> &a, const Matx<_Tp, m, n> &b, Matx_AddOp);
  Matx(const Matx<_Tp, m, n> &a, const Matx<_Tp, m, n> &b, Matx_SubOp);
  Matx(const Matx<_Tp, m, n> &a, const Matx<_Tp, m, n> &b, Matx_MulOp);
  Matx(const Matx<_Tp, m, n> &a, const Matx<_Tp, m, n> &b, Matx_DivOp);
  Matx(const Matx<_Tp, n, m> &a, Matx_TOp);

  static Matx all(_Tp alpha);
  static Matx zeros();
  static Matx ones();
  static Matx eye();
  static Matx diag(const diag_type &d);
  static Matx randu(_Tp a, _Tp b);
  static Matx randn(_Tp a, _Tp b);

  _Tp dot(const Matx<_Tp, m, n> &v) const;
  double ddot(const Matx<_Tp, m, n> &v) const;

  Matx<_Tp, 1, n> row(int i) const;
  Matx<_Tp, m, 1> col(int i) const;
  diag_type diag() const;
  Matx<_Tp, n, m> t() const;
  Matx<_Tp, n, m> inv(int method = kDecompLU, bool *p_is_ok = NULL) const;
  Vec<_Tp, n> solve(const Vec<_Tp, m> &rhs, int method) const;

  Matx<_Tp, m, n> mul(const Matx<_Tp, m, n> &a) const;
  Matx<_Tp, m, n> div(const Matx<_Tp, m, n> &a) const;

  const _Tp &operator()(int row, int col) const;
  _Tp &operator()(int row, int col);
  const _Tp &operator()(int i) const;
  _Tp &operator()(int i);

  _Tp val[m * n];
};

/* The vector classes are core/vec.i's. */
template <typename _Tp, int cn>
class Vec;

typedef Matx<float, 1, 2> Matx12f;
typedef Matx<float, 1, 3> Matx13f;
typedef Matx<float, 1, 4> Matx14f;
typedef Matx<double, 1, 2> Matx12d;
typedef Matx<double, 1, 3> Matx13d;
typedef Matx<double, 1, 4> Matx14d;

}  // namespace ovix

%rename(__call__) ovix::Matx::operator();

/* The registered constants of the classes come from the constants table. */
%ignore ovix::Matx::rows;
%ignore ovix::Matx::cols;
%ignore ovix::Matx::channels;
%ignore ovix::Matx::shortdim;

/* Overload dispatch on the matrix: None is no matrix for element access and inversion, while
   diag takes its member form for None (its static form needs a value).  Run inside the
   dispatcher, whose name tells which. */
%header %{
namespace {
bool matx_dispatch_takes_none(const char *dispatcher) {
  const size_t n = std::strlen(dispatcher);
  return n > 5 && std::strcmp(dispatcher + n - 5, "_diag") == 0;
}
}  // namespace
%}

/* One class per element type and row count.  The pointer form reads M elements. */
%define %matx_column_class(NAME, T, M)
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::Matx<T, M, 1> *self, ovix::Matx<T, M, 1> const *self {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, matx_dispatch_takes_none(__func__) ? 0 : SWIG_POINTER_NO_NULL)); /* dispatch: type-only check */
}
%typemap(in, noblock=1) T const *matx_values (void *argp = 0, int res = 0, const char *refusal = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor(T *), 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  refusal = frame_pointer_refusal($input, M);
  if (refusal) {
    PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", refusal);
    SWIG_fail;
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%template(NAME) ovix::Matx<T, M, 1>;
%frame_plain_value(ovix::Matx<T, ovix::Matx<T, M, 1>::shortdim, 1>)
%enddef

/* The 4 x 1 double class has no linear algebra, no row, column or transpose and no dot products. */
%ignore ovix::Matx<double, 4, 1>::dot;
%ignore ovix::Matx<double, 4, 1>::ddot;
%ignore ovix::Matx<double, 4, 1>::row;
%ignore ovix::Matx<double, 4, 1>::col;
%ignore ovix::Matx<double, 4, 1>::t;
%ignore ovix::Matx<double, 4, 1>::inv;
%ignore ovix::Matx<double, 4, 1>::solve;

%matx_column_class(OvMatx11d, double, 1)
%matx_column_class(OvMatx21d, double, 2)
%matx_column_class(OvMatx31d, double, 3)
%matx_column_class(OvMatx41d, double, 4)
%matx_column_class(OvMatx11f, float, 1)
%matx_column_class(OvMatx21f, float, 2)
%matx_column_class(OvMatx31f, float, 3)
%matx_column_class(OvMatx41f, float, 4)

/* The element-pointer typemaps serve these classes only. */
%typemap(ret) float &, float val[ANY], double &, double val[ANY];
%typemap(in) float val[ANY], double val[ANY];

/* Row matrices and diagonal values have no Python class: their owning proxies free them. */
%frame_plain_value(ovix::Matx<float, 1, 2>)
%frame_plain_value(ovix::Matx<float, 1, 3>)
%frame_plain_value(ovix::Matx<float, 1, 4>)
%frame_plain_value(ovix::Matx<double, 1, 2>)
%frame_plain_value(ovix::Matx<double, 1, 3>)
%frame_plain_value(ovix::Matx<double, 1, 4>)


/* solve answers a vector: the vector classes complete this area. */
%include "core/vec.i"

#endif
