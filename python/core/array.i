/* The array adaptors _InputArray, _OutputArray and _InputOutputArray, the shared empty adaptor
 * no_array and the lists they name (OvMatVec, BoolVec); MatExpr comes from core/mat_expr.i.
 *
 * Rules of this file beyond the frame's:
 * - an adaptor made here keeps the Python object it names alive (the matrix, vector or
 *   expression proxy, or the pointer object of the flags-and-address form), so no adaptor ever
 *   reads a freed object; the double and the bool-list forms own a copy of their value;
 * - the flags-and-address form takes None, a proxy (bare or not) of the class its kind names
 *   (Mat, OvMatVec, MatExpr, BoolVec), or a void * pointer object as get_obj answers it, which
 *   for those kinds must come from a live adaptor of the same kind; anything else is refused,
 *   since the library would read the address as the kind says;
 * - a sizes pointer must reach as many ints as are read or written there. */

#ifndef PYOVIX_CORE_ARRAY_I
#define PYOVIX_CORE_ARRAY_I

%include "frame.i"
%include "core/mat.i"
%include <std_vector.i>

%{
#include <typeinfo>
#include "ovix/core/array.h"
%}

/* The expression holder (MatExpr, MatOp). */
%include "core/mat_expr.i"

/* -------------------------------------------------------------------------------------------
 * Lists: only their own proxies are accepted where a list is declared.
 * ------------------------------------------------------------------------------------------- */
%include "core/matvec.i"
%typemap(in, noblock=1) std::vector<ovix::Mat> & (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp) {
    %argument_nullref("$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) std::vector<ovix::Mat> & {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}
%frame_sequence(BoolVec, std::vector<bool>)

/* -------------------------------------------------------------------------------------------
 * Adaptors that keep what they name alive.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {

/* An input adaptor over its own copy of a double or of a list of bools. */
class ArrayOwningDouble : public ovix::_InputArray {
 public:
  explicit ArrayOwningDouble(double v) : ovix::_InputArray(value_), value_(v) { init(get_flags(), &value_, ovix::Size(1, 1)); }

 private:
  double value_;
};
class ArrayOwningBools : public ovix::_InputArray {
 public:
  explicit ArrayOwningBools(std::vector<bool> v) : ovix::_InputArray(values_), values_(std::move(v)) { init(get_flags(), &values_); }

 private:
  std::vector<bool> values_;
};

/* The Python class an adaptor kind names, or null where only a pointer object fits. */
swig_type_info *array_kind_type(int flags) {
  switch (flags & ovix::_InputArray::kKindMask) {
    case ovix::_InputArray::kMat: return SWIGTYPE_p_ovix__Mat;
    case ovix::_InputArray::kStdVectorMat: return SWIG_TypeQuery("std::vector< ovix::Mat > *");
    case ovix::_InputArray::kExpr: return SWIG_TypeQuery("ovix::MatExpr *");
    case ovix::_InputArray::kStdBoolVector: return SWIG_TypeQuery("std::vector< bool > *");
    default: return NULL;
  }
}

/* The kinds whose object the library reads through the address. */
bool array_kind_reads_object(int flags) {
  const int kind = flags & ovix::_InputArray::kKindMask;
  return kind == ovix::_InputArray::kMat || kind == ovix::_InputArray::kStdVectorMat ||
         kind == ovix::_InputArray::kExpr || kind == ovix::_InputArray::kStdBoolVector;
}

/* None, or a void * pointer object as get_obj answers it: the address it holds.  Where the kind
   is read through the address, the pointer must come from a live adaptor of that kind naming
   that address; any other pointer object (pixel addresses, int pointers) is refused. */
bool array_bare_address(PyObject *obj, int flags, void **address) {
  if (obj == Py_None) {
    *address = 0;
    return true;
  }
  if (!SwigPyObject_Check(obj)) return false;
  SwigPyObject *sobj = reinterpret_cast<SwigPyObject *>(obj);
  if (sobj->ty != SWIGTYPE_p_void) return false;
  *address = sobj->ptr;
  if (!array_kind_reads_object(flags) || !*address) return true;
  if (!frame_pointer_views) return false;
  const FramePointerView *view = frame_pointer_views->find(obj);
  if (!view) return false;
  void *owner = 0;
  if (!SWIG_IsOK(SWIG_ConvertPtr(view->owner, &owner, SWIGTYPE_p_ovix___InputArray, 0)) || !owner) return false;
  const ovix::_InputArray *source = static_cast<const ovix::_InputArray *>(owner);
  return source->get_obj() == *address &&
         (source->get_flags() & ovix::_InputArray::kKindMask) == (flags & ovix::_InputArray::kKindMask);
}

/* The matrices an adaptor names lie in live data blocks and have sound headers. */
bool array_elements_live(const ovix::_InputArray *a) {
  if (!a || !a->get_obj()) return true;
  const int kind = a->get_flags() & ovix::_InputArray::kKindMask;
  if (kind == ovix::_InputArray::kMat) return frame_elements_live(static_cast<const ovix::Mat *>(a->get_obj()));
  if (kind == ovix::_InputArray::kStdVectorMat) {
    const std::vector<ovix::Mat> &v = *static_cast<const std::vector<ovix::Mat> *>(a->get_obj());
    for (size_t i = 0; i < v.size(); ++i)
      if (!frame_elements_live(&v[i])) return false;
  }
  return true;
}

/* An adaptor of exactly the builder's class can take a new value (the double and bool-list forms,
   subclasses holding their value, cannot). */
template <class Adaptor> bool array_adaptor_reusable(void *adaptor) {
  return typeid(*static_cast<ovix::_InputArray *>(adaptor)) == typeid(Adaptor);
}
template <class Adaptor> void array_retarget_adaptor(void *adaptor, void *matrix) {
  *static_cast<Adaptor *>(adaptor) = Adaptor(*static_cast<ovix::Mat *>(matrix));
}

/* The adaptor of a matrix, the form nearly every call builds, made in C (frame_register_direct_class):
   what the constructor over `Mat &` (output kinds) or `Mat const &` makes, kept alive with the
   matrix as the argout typemap below keeps it.  Only a matrix proxy that holds its own address
   (not an element view found anew through its owner) takes this path: array_named_matrix answers
   the matrix of such an argument, NULL for any other. */
void *array_named_matrix(PyObject *arg) {
  if (arg == Py_None) return NULL;
  SwigPyObject *named = SWIG_Python_GetSwigThis(arg);
  if (!named || named->ty != SWIGTYPE_p_ovix__Mat || !named->ptr || named->next) return NULL;
  if (!named->own && frame_element_views && frame_element_views->count(named)) return NULL;
  return named->ptr;
}
template <class Adaptor> int array_build_over_matrix(PyObject *self, PyObject *arg, swig_type_info *type) {
  void *named = array_named_matrix(arg);
  if (!named) return 0;
  PyObject **dict = _PyObject_GetDictPtr(self);
  if (!dict) {
    PyErr_Clear();
    return 0;
  }
  if (*dict && PyDict_GET_SIZE(*dict) != 0) return 0;
  ovix::Mat &matrix = *static_cast<ovix::Mat *>(named);
  PyObject *proxy = NULL;
  if (SwigPyObject *spare = frame_take_spare_proxy(type)) {
    array_retarget_adaptor<Adaptor>(spare->ptr, &matrix);
    proxy = reinterpret_cast<PyObject *>(spare);
  } else {
    Adaptor *adaptor = NULL;
    try {
      adaptor = new Adaptor(matrix);
    } catch (...) {
      pyovix::frame::raise_current_exception();
      return -1;
    }
    proxy = SWIG_NewPointerObj(SWIG_as_voidptr(adaptor), type, SWIG_POINTER_NEW);
    if (!proxy) {
      delete adaptor;
      return -1;
    }
  }
  frame_pointer_view(proxy, arg, 0);
  if (!*dict && !(*dict = PyDict_New())) {
    Py_DECREF(proxy);
    return -1;
  }
  const int stored = PyDict_SetItem(*dict, SWIG_This(), proxy);
  Py_DECREF(proxy);
  return stored == 0 ? 1 : -1;
}
/* The adaptors release nothing of what they name: freeing one frees only the adaptor. */
void array_delete_adaptor(void *adaptor) { delete static_cast<ovix::_InputArray *>(adaptor); }
int array_build_input(PyObject *self, PyObject *arg) {
  return array_build_over_matrix<ovix::_InputArray>(self, arg, SWIGTYPE_p_ovix___InputArray);
}
int array_build_output(PyObject *self, PyObject *arg) {
  return array_build_over_matrix<ovix::_OutputArray>(self, arg, SWIGTYPE_p_ovix___OutputArray);
}
int array_build_input_output(PyObject *self, PyObject *arg) {
  return array_build_over_matrix<ovix::_InputOutputArray>(self, arg, SWIGTYPE_p_ovix___InputOutputArray);
}

}  // namespace
%}
%init %{
  frame_register_direct_class(SWIGTYPE_p_ovix___InputArray, array_build_input, array_delete_adaptor,
                              array_adaptor_reusable<ovix::_InputArray>,
                              array_named_matrix, array_retarget_adaptor<ovix::_InputArray>);
  frame_register_direct_class(SWIGTYPE_p_ovix___OutputArray, array_build_output, array_delete_adaptor,
                              array_adaptor_reusable<ovix::_OutputArray>,
                              array_named_matrix, array_retarget_adaptor<ovix::_OutputArray>);
  frame_register_direct_class(SWIGTYPE_p_ovix___InputOutputArray, array_build_input_output, array_delete_adaptor,
                              array_adaptor_reusable<ovix::_InputOutputArray>,
                              array_named_matrix, array_retarget_adaptor<ovix::_InputOutputArray>);
%}

/* An adaptor only names its matrix: the functions it is passed to check it. */
%typemap(check) ovix::Mat const &named "";
%typemap(check) ovix::Mat &named "";
%typemap(check) std::vector<ovix::Mat> const &named "";
%typemap(check) std::vector<ovix::Mat> &named "";

/* An adaptor made here keeps the Python object it names alive. */
%typemap(argout, noblock=1) ovix::Mat const &named, ovix::Mat &named, ovix::MatExpr const &named,
    std::vector<ovix::Mat> const &named, std::vector<ovix::Mat> &named, void *obj {
  if (SWIG_Python_GetSwigThis($input)) frame_pointer_view($result, $input, 0);
}

/* The address of the flags-and-address form. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_VOIDPTR, noblock=1) void *obj {
  $1 = ($input == Py_None || SWIG_Python_GetSwigThis($input)) ? 1 : 0;
}
%typemap(in, noblock=1) void *obj {
  if ($input == Py_None || (SwigPyObject_Check($input) && reinterpret_cast<SwigPyObject *>($input)->ty == SWIGTYPE_p_void)) {
    if (!array_bare_address($input, arg1, &$1)) {
      PyErr_SetString(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': the pointer is no object of the kind the flags name");
      SWIG_fail;
    }
  } else {
    swig_type_info *frame_kind_type = array_kind_type(arg1);
    SwigPyObject *frame_this = SWIG_Python_GetSwigThis($input);
    if (!frame_this) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    if (!frame_kind_type || !SWIG_IsOK(SWIG_ConvertPtr($input, &$1, frame_kind_type, 0))) {
      PyErr_SetString(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': the object is not of the kind the flags name");
      SWIG_fail;
    }
  }
}

/* The bool-list form: a BoolVec proxy, or any other iterable of Python bools (copied); None is
 * a null reference.  Tried after every other one-argument form. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_BOOL_ARRAY, noblock=1) std::vector<bool> const &bools {
  if ($input == Py_None) {
    $1 = 1;
  } else if (SWIG_Python_GetSwigThis($input)) {
    $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
  } else {
    pyovix::materialise_iterator(&$input);
    PyObject *frame_iter = PyObject_GetIter($input);
    $1 = frame_iter ? 1 : 0;
    if (!frame_iter) PyErr_Clear();
    for (PyObject *item = frame_iter ? PyIter_Next(frame_iter) : NULL; item; item = PyIter_Next(frame_iter)) {
      if (!PyBool_Check(item)) $1 = 0;
      Py_DECREF(item);
      if (!$1) break;
    }
    Py_XDECREF(frame_iter);
    if (PyErr_Occurred()) {
      PyErr_Clear();
      $1 = 0;
    }
  }
}
%typemap(in, noblock=1) std::vector<bool> const &bools (std::vector<bool> temp, void *argp = 0, int res = 0) {
  if ($input == Py_None) {
    %argument_nullref("$type", $symname, $argnum);
  }
  if (SWIG_Python_GetSwigThis($input)) {
    res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
    $1 = %reinterpret_cast(argp, $ltype);
  } else {
    PyObject *frame_iter = PyObject_GetIter($input);
    bool frame_ok = frame_iter != NULL;
    for (PyObject *item = frame_ok ? PyIter_Next(frame_iter) : NULL; item; item = PyIter_Next(frame_iter)) {
      frame_ok = frame_ok && PyBool_Check(item);
      temp.push_back(item == Py_True);
      Py_DECREF(item);
    }
    Py_XDECREF(frame_iter);
    if (!frame_ok || PyErr_Occurred()) {
      PyErr_Clear();
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    $1 = &temp;
  }
}
%typemap(freearg) std::vector<bool> const &bools "";

/* Sizes pointers reach what is read (create) or written (sizend) there. */
%frame_pointer_reach(int const *size, arg2)
%typemap(check, noblock=1) int *sz {
  if ($1) {
    const char *frame_refusal = NULL;
    try {
      frame_refusal = frame_pointer_refusal(swig_obj[1], arg1->sizend(NULL, nobjs > 2 ? static_cast<int>(PyLong_AsLong(swig_obj[2])) : -1));
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
    if (frame_refusal) {
      PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", frame_refusal);
      SWIG_fail;
    }
  }
}

/* Matrices reached through an adaptor are checked like matrix arguments. */
%typemap(check, noblock=1) ovix::_InputArray const &, ovix::_OutputArray const & {
  if (!array_elements_live($1)) SWIG_fail;
}
%typemap(check, noblock=1) ovix::_InputArray const *self, ovix::_OutputArray const *self {
  if (!array_elements_live($1)) SWIG_fail;
}

/* The object an adaptor answers by address keeps the adaptor alive (and so what it names). */
%typemap(ret, noblock=1) void *get_obj {
  frame_pointer_view($result, frame_view_owner1, 0);
}

/* The const forms are listed among the prototypes, but a matrix or a list always takes the
 * non-const one tried before them. */
%warnfilter(509) ovix::_OutputArray::_OutputArray;
%warnfilter(509) ovix::_InputOutputArray::_InputOutputArray;


namespace ovix {

class _OutputArray;

class _InputArray {
 public:
  /* Its enumerators are registered with the module's other constants. */
  enum KindFlag {};
  _InputArray();
  _InputArray(int flags, void *obj);
  _InputArray(Mat const &named);
  _InputArray(MatExpr const &named);
  _InputArray(std::vector<Mat> const &named);
  %extend {
    _InputArray(std::vector<bool> const &bools) { return new ArrayOwningBools(bools); }
    _InputArray(double const &val) { return new ArrayOwningDouble(val); }
  }
  virtual ~_InputArray();

  Mat get_mat(int i = -1) const;
  Mat get_mat_(int i = -1) const;
  void get_mat_vector(std::vector<Mat> &mv) const;
  int get_flags() const;
  void *get_obj() const;
  Size get_size() const;
  int kind() const;
  int dims(int i = -1) const;
  int cols(int i = -1) const;
  int rows(int i = -1) const;
  Size size(int i = -1) const;
  int sizend(int *sz, int i = -1) const;
  bool same_size(_InputArray const &arr) const;
  size_t total(int i = -1) const;
  int type(int i = -1) const;
  int depth(int i = -1) const;
  int channels(int i = -1) const;
  bool is_continuous(int i = -1) const;
  bool is_submatrix(int i = -1) const;
  bool empty() const;
  void copy_to(_OutputArray const &arr) const;
  void copy_to(_OutputArray const &arr, Mat const &mask) const;
  size_t offset(int i = -1) const;
  size_t step(int i = -1) const;
  bool is_mat() const;
  bool is_mat_vector() const;
  bool is_matx() const;
  bool is_vector() const;
};

class _OutputArray : public _InputArray {
 public:
  enum DepthMask {};
  _OutputArray();
  _OutputArray(int flags, void *obj);
  _OutputArray(Mat &named);
  _OutputArray(std::vector<Mat> &named);
  _OutputArray(Mat const &named);
  _OutputArray(std::vector<Mat> const &named);
  virtual ~_OutputArray();

  bool fixed_size() const;
  bool fixed_type() const;
  bool needed() const;
  Mat &get_mat_ref(int i = -1) const;
  void create(Size sz, int type, int i = -1, bool allow_transposed = false, DepthMask fixed_depth_mask = static_cast<DepthMask>(0)) const;
  void create(int rows, int cols, int type, int i = -1, bool allow_transposed = false, DepthMask fixed_depth_mask = static_cast<DepthMask>(0)) const;
  void create(int dims, int const *size, int type, int i = -1, bool allow_transposed = false, DepthMask fixed_depth_mask = static_cast<DepthMask>(0)) const;
  void create_same_size(_InputArray const &arr, int mtype) const;
  void release() const;
  void clear() const;
  void set_to(_InputArray const &value, _InputArray const &mask = _InputArray()) const;
  void assign(Mat const &m) const;
  void assign(std::vector<Mat> const &v) const;
  void move(Mat &m) const;
};

class _InputOutputArray : public _OutputArray {
 public:
  _InputOutputArray();
  _InputOutputArray(int flags, void *obj);
  _InputOutputArray(Mat &named);
  _InputOutputArray(std::vector<Mat> &named);
  _InputOutputArray(Mat const &named);
  _InputOutputArray(std::vector<Mat> const &named);
  virtual ~_InputOutputArray();
};

typedef _InputArray const &InputArray;
typedef _OutputArray const &OutputArray;
typedef _InputOutputArray const &InputOutputArray;
typedef _InputArray const &InputArrayOfArrays;

InputOutputArray no_array();

}  // namespace ovix

%clear void *obj;
%clear ovix::Mat const &named, ovix::Mat &named, ovix::MatExpr const &named;
%clear std::vector<ovix::Mat> const &named, std::vector<ovix::Mat> &named;
%clear std::vector<bool> const &bools;
%clear int const *size;
%clear int *sz;

#endif
