/* The image matrix and its companions: the Python classes Mat, MatSize, MatStep,
 * MatDataAutoLock and ParallelLoopBody (the small values a matrix is built from, OvSize, OvRect,
 * OvScalar and Range, come from core/types.i), the size and range lists (IntVec, OvRangeVec),
 * parallel_for_ and the numpy conversion.
 *
 * Rules of this file beyond the frame's:
 * - byte buffers cross as Python buffers, never as bare addresses: from_chars reads a str's UTF-8
 *   bytes or any buffer object at least as long as the image, and with copy=False the matrix keeps
 *   that source alive (a source it may not write, such as a str, bytes or a read-only mapping, is
 *   copied instead); to_chars writes only into a writable buffer at least buf_size long;
 * - a data address (void *) is None or a bare pointer object (what Mat_data_get or Mat_ptr hand
 *   out); the proxy of a class object is no pixel storage and is refused.  The address must lie
 *   in a live data block of the library with room for what is read there, and a matrix built
 *   over it shares that block's count, so it stays valid after its first owner is gone;
 * - size lists are IntVec proxies or any iterable of 32-bit ints, a one-shot iterator being read
 *   once before the overloads are tried;
 * - header fields stay writable, so calls that read the shape or the elements first check that
 *   dims matches the shape storage and that the elements (at the element size the flags give) lie
 *   in a live block: the members here one by one, and every matrix argument of the interfaces
 *   wrapped after this file by the typemap at its end; setting u moves the matrix's reference
 *   from the old record to the new one.
 * The library exception classes come from exceptions.i, which pyovix.i includes before this. */

#ifndef PYOVIX_CORE_MAT_I
#define PYOVIX_CORE_MAT_I

%include "frame.i"
%include "core/types.i"
%include <std_vector.i>

%{
#include <algorithm>
#include <climits>
#include "ovix/core/mat.h"
#include "ovix/core/mat_blocks.h"
#include "numpy_bridge.h"
#include "mat_support.h"
%}

/* Void library calls report failure only by exception: the module switches them on. */
%init %{
  ovix::exceptions::enable_exception(true);
%}

typedef unsigned char uchar;

%frame_sequence(IntVec, std::vector<int>)
%frame_sequence(OvRangeVec, std::vector<ovix::Range>)
%frame_proxy_only_container(std::vector<ovix::Range>)

/* Size lists: an IntVec proxy in place, or any other iterable of 32-bit ints copied for the
 * call; None passes the test and is then a null reference. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_INT32_ARRAY, noblock=1) std::vector<int> const & {
  if ($input == Py_None) {
    $1 = 1;
  } else if (SWIG_Python_GetSwigThis($input)) {
    $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
  } else {
    pyovix::materialise_iterator(&$input);
    $1 = pyovix::is_int_sequence($input) ? 1 : 0;
  }
}
%typemap(in, noblock=1) std::vector<int> const & (std::vector<int> temp, void *argp = 0, int res = 0) {
  if ($input == Py_None) {
    %argument_nullref("$type", $symname, $argnum);
  }
  if (SWIG_Python_GetSwigThis($input)) {
    res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
    if (!argp) {
      %argument_nullref("$type", $symname, $argnum);
    }
    $1 = %reinterpret_cast(argp, $ltype);
  } else {
    if (!pyovix::read_int_vector($input, temp)) {
      PyErr_Clear();
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    $1 = &temp;
  }
}
%typemap(freearg) std::vector<int> const & "";

/* Data addresses: None or a bare pointer object. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_VOIDPTR, noblock=1) void *data, void const *elem {
  /* dispatch: type-only check */
  $1 = ($input == Py_None || SwigPyObject_Check($input)) ? 1 : 0;
}
%typemap(in, noblock=1) void *data, void const *elem {
  if ($input == Py_None) {
    $1 = 0;
  } else if (SwigPyObject_Check($input)) {
    $1 = reinterpret_cast<SwigPyObject *>($input)->ptr;
  } else {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
}

/* The steps a pointer object from MatStep_buf_get designates are two: enough for three
 * dimensions and no more. */
%typemap(check, noblock=1) size_t const *steps {
  if ($1 && arg1 && arg1->size() > 3) {
    SWIG_exception_fail(SWIG_ValueError, "a steps pointer holds two steps: at most 3 dimensions");
  }
}

/* The bytes from_chars reads. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING, noblock=1) char const *const buffer {
  $1 = pyovix::ByteSource::accepts($input) ? 1 : 0;
}
%typemap(in, noblock=1) char const *const buffer (pyovix::ByteSource source) {
  if (!source.acquire($input)) {
    if (!PyErr_Occurred()) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    SWIG_fail;
  }
  $1 = const_cast<char *>(source.data());
}
/* A matrix left referring to the source keeps the source alive. */
%typemap(argout, noblock=1) char const *const buffer {
  if (result && arg1 && arg1->u && source$argnum.data() && arg1->data == reinterpret_cast<const uchar *>(source$argnum.data())) {
    arg1->u->shared_owner = source$argnum.keep_alive();
  }
}
%typemap(freearg) char const *const buffer "";
/* A matrix shares only bytes it may write: read-only ones are copied whatever copy says. */
%typemap(check, noblock=1) bool copy {
  if (!$1 && source2.data() && !source2.writable()) $1 = true;
}

/* The buffer to_chars writes. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_STRING, noblock=1) char *buffer {
  $1 = pyovix::ByteSink::accepts($input) ? 1 : 0;
}
%typemap(in, noblock=1) char *buffer (pyovix::ByteSink sink) {
  if (!sink.acquire($input)) {
    PyErr_Clear();
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = sink.data();
}
%typemap(check, noblock=1) size_t buf_size {
  if (sink2.data() && static_cast<size_t>(sink2.size()) < $1) {
    PyErr_Format(PyExc_ValueError, "buf_size %zu exceeds the %zd bytes of the buffer", static_cast<size_t>($1), sink2.size());
    SWIG_fail;
  }
}
%typemap(freearg) char *buffer "";

%header %{
namespace {
/* The image from_chars reads must lie inside its source. */
bool frame_image_fits(const pyovix::ByteSource &source, int height, int width, int depth, int channels) {
  if (!source.data() || height <= 0 || width <= 0 || channels < 1 || channels > OV_CN_MAX || depth < 0 || depth > OV_64F) {
    return true;  /* the library refuses these itself */
  }
  const unsigned long long bytes = static_cast<unsigned long long>(height) * static_cast<unsigned long long>(width) *
                                   static_cast<unsigned long long>(channels) * OV_ELEM_SIZE1(depth);
  if (bytes <= static_cast<unsigned long long>(source.size())) return true;
  PyErr_Format(PyExc_ValueError, "the image needs %llu bytes but the buffer holds %zd", bytes, source.size());
  return false;
}
}  // namespace
%}
%exception ovix::Mat::from_chars {
  if (!frame_skip_action1) {
    if (!frame_image_fits(source2, arg3, arg4, static_cast<int>(arg5), arg6)) SWIG_fail;
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}

/* A matrix over a data address becomes a counted header of the live block holding its elements;
 * an address in no such block is refused before anything reads through it. */
%header %{
namespace {
bool frame_adopt_data_block(ovix::Mat *m) {
  if (!m || m->u || !m->data) return true;
  const size_t span = static_cast<size_t>(m->datalimit - m->data);
  ovix::MatData *u = ovix::acquire_block_containing(m->data, span);
  if (!u) {
    PyErr_Format(PyExc_ValueError, "the data address holds no live matrix data of %zu bytes", span);
    return false;
  }
  m->u = u;
  m->datastart = u->bytes_a;
  m->datalimit = u->bytes_a + u->unsigned_a;
  return true;
}
}  // namespace
%}
%exception ovix::Mat::Mat {
  if (!frame_skip_action1) {
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
    if (!frame_adopt_data_block(result)) {
      delete result;
      SWIG_fail;
    }
  }
}
/* Header fields are writable from Python (rows, size, data, u, ...), so before the library reads
 * or writes elements it is told that they lie in a live data block; a header bent past its
 * block is refused instead of read through. */
%header %{
namespace {
/* The extents and steps must be as many as dims says: two in the header, or the count stored
   with heap storage. */
bool frame_header_sane(const ovix::Mat *m) {
  if (!m || m->dims <= 0) return true;
  const bool inline_size = m->size.p == &m->rows;
  const bool inline_step = m->step.p == m->step.buf;
  if (m->size.p && !(inline_size || inline_step ? m->dims > 2 : m->dims != m->size.p[-1])) return true;
  PyErr_SetString(PyExc_ValueError, "the matrix header's dims does not match its extents and steps");
  return false;
}
bool frame_elements_live(const ovix::Mat *m) {
  if (!frame_header_sane(m)) return false;
  if (!m || !m->data || m->dims <= 0) return true;
  size_t span = 0;
  bool any_empty = false;
  for (int i = 0; i < m->dims; ++i) {
    if (m->size.p[i] < 0) {
      span = SIZE_MAX;  /* a negative extent describes no elements anywhere */
      break;
    }
    if (m->size.p[i] == 0) any_empty = true;
  }
  if (span == SIZE_MAX) any_empty = true;
  if (!any_empty) {
    /* The last element reaches as far as its step or as its size by the type in the flags (which
       Python may have rewritten), whichever is more. */
    span = std::max(m->step.p[m->dims - 1], static_cast<size_t>(OV_ELEM_SIZE(m->flags)));
    for (int i = 0; i < m->dims; ++i) {
      size_t part = 0;
      /* A row read element by element at the flags' size may reach past its step's reach. */
      const size_t stride =
          i == m->dims - 1 ? std::max(m->step.p[i], static_cast<size_t>(OV_ELEM_SIZE(m->flags))) : m->step.p[i];
      if (__builtin_mul_overflow(static_cast<size_t>(m->size.p[i] - 1), stride, &part) ||
          __builtin_add_overflow(span, part, &span)) {
        span = SIZE_MAX;
        break;
      }
    }
  }
  if (span == 0 || ovix::block_contains(m->data, span)) return true;
  PyErr_SetString(PyExc_ValueError, "the matrix header describes elements outside its live data block");
  return false;
}
}  // namespace
%}
%define %mat_elements_live(METHOD, CHECK)
%exception ovix::Mat::METHOD {
  if (!frame_skip_action1) {
    if (!(CHECK)) SWIG_fail;
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}
%enddef
%mat_elements_live(to_chars, frame_elements_live(arg1))
%mat_elements_live(push_back, frame_elements_live(arg1) && frame_elements_live(arg2))
%mat_elements_live(resize, frame_elements_live(arg1))
%mat_elements_live(reserve, frame_elements_live(arg1))
%mat_elements_live(reserve_buffer, frame_header_sane(arg1))
%mat_elements_live(elem_size, frame_header_sane(arg1))
%mat_elements_live(data_byte_size, frame_header_sane(arg1))
%mat_elements_live(step1, frame_header_sane(arg1))
%mat_elements_live(total, frame_header_sane(arg1))
%mat_elements_live(ptr, frame_header_sane(arg1))
%mat_elements_live(empty, frame_header_sane(arg1))
%mat_elements_live(check_vector, frame_header_sane(arg1))
%mat_elements_live(create, frame_header_sane(arg1))
%mat_elements_live(copy_size, frame_header_sane(arg1))
%mat_elements_live(update_continuity_flag, frame_header_sane(arg1))
%mat_elements_live(pop_back, frame_header_sane(arg1))
/* The extents create(ndims, sizes, type) reads. */
%frame_pointer_reach(int const *sizes, arg2)
/* A matrix argument is read whole (copies, regions, copy_size). */
%typemap(check, noblock=1) ovix::Mat const &m {
  if (!frame_header_sane($1)) SWIG_fail;
}

%exception ovix::Mat::push_back_ {
  if (!frame_skip_action1) {
    try {
      if (!frame_header_sane(arg1)) SWIG_fail;
      if (arg1 && arg2 && !ovix::block_contains(arg2, arg1->dims > 0 ? arg1->elem_size() : OV_ELEM_SIZE(arg1->type()))) {
        PyErr_SetString(PyExc_ValueError, "the element address holds no live matrix data of one element");
        SWIG_fail;
      }
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}

/* A size without extents has nothing to read. */
%define %mat_size_needs_extents(METHOD)
%exception ovix::MatSize::METHOD {
  if (!frame_skip_action1) {
    if (arg1 && !arg1->p) {
      SWIG_exception_fail(SWIG_ValueError, "the MatSize designates no extents");
    }
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}
%enddef
%mat_size_needs_extents(dims)
%mat_size_needs_extents(operator())

/* A size taken over from another matrix reads that matrix's extents: the matrix proxy keeps the
 * size's owner alive for as long as it may read them. */
%typemap(memberin, noblock=1) ovix::MatSize {
  if (!frame_assign_member($1, $input)) {
    SWIG_exception_fail(SWIG_NullReferenceError, "invalid null reference in method '" "$symname" "', argument 2 of type '" "$1_ltype *" "'");
  }
  if (!SwigPyObject_Check(swig_obj[0]) && PyObject_SetAttrString(swig_obj[0], "__swig_size_source", swig_obj[1]) != 0) {
    PyErr_Clear();
  }
}

/* The data record a matrix counts: a new one must be live and gains the matrix's reference, the
 * old one loses it, so that the matrix's release later counts down what it counted up. */
%typemap(memberin, noblock=1) ovix::MatData *u {
  if ($input != $1) {
    if ($input && !ovix::acquire_record($input)) {
      SWIG_exception_fail(SWIG_ValueError, "the data record is not a live record of the library");
    }
    ovix::Mat frame_old_owner;
    frame_old_owner.u = $1;
    $1 = $input;
    frame_old_owner.release();
  }
}

/* Address fields store the address and nothing else. */
%typemap(memberin, noblock=1) uchar const * {
  $1 = $input;
}

/* -------------------------------------------------------------------------------------------
 * Views of matrix data: element views and data pointers keep a header of their own over the
 * data (sharing its count), so a later create, release or deletion of the matrix leaves them on
 * the old data block, never on freed memory.
 * ------------------------------------------------------------------------------------------- */
%{
#include <unordered_map>
namespace pyovix {
/* A header of its own over a matrix's data: what views of that data keep alive.  One keeper per
   data block is shared by all the views taken while it lives (found through the block's record),
   so a view costs no new header when its block is viewed already. */
struct MatDataKeeper;
std::unordered_map<const ovix::MatData *, PyObject *> *mat_data_keepers = NULL;
struct MatDataKeeper {
  explicit MatDataKeeper(const ovix::Mat &m) : header(m) {}
  ~MatDataKeeper() {
    if (!header.u || !mat_data_keepers) return;
    std::unordered_map<const ovix::MatData *, PyObject *>::iterator it = mat_data_keepers->find(header.u);
    if (it != mat_data_keepers->end() && it->second == proxy) mat_data_keepers->erase(it);
  }
  ovix::Mat header;
  PyObject *proxy = NULL;
};
}  // namespace pyovix
%}
%types(pyovix::MatDataKeeper *);
%frame_plain_value(pyovix::MatDataKeeper)

%header %{
namespace {
/* A new reference to the owning proxy of a header over m's data; NULL with a Python error set on
   failure. */
PyObject *mat_data_keeper(const ovix::Mat &m) {
  if (m.u && pyovix::mat_data_keepers) {
    std::unordered_map<const ovix::MatData *, PyObject *>::const_iterator it = pyovix::mat_data_keepers->find(m.u);
    if (it != pyovix::mat_data_keepers->end()) {
      Py_INCREF(it->second);
      return it->second;
    }
  }
  pyovix::MatDataKeeper *keeper = new pyovix::MatDataKeeper(m);
  PyObject *proxy = SwigPyObject_New(keeper, SWIGTYPE_p_pyovix__MatDataKeeper, SWIG_POINTER_OWN);
  if (!proxy) {
    delete keeper;
    return NULL;
  }
  keeper->proxy = proxy;
  if (m.u) {
    if (!pyovix::mat_data_keepers) pyovix::mat_data_keepers = new std::unordered_map<const ovix::MatData *, PyObject *>();
    (*pyovix::mat_data_keepers)[m.u] = proxy;
  }
  return proxy;
}

/* A pointer into the matrix data (ptr) reaches to the end of the data block and keeps a header
   over the data alive. */
void mat_keep_pointer_data(PyObject *pointer, const ovix::Mat *m, const uchar *p) {
  if (!pointer || pointer == Py_None || !m || !p) return;
  Py_ssize_t reach = 0;
  if (m->u && m->u->bytes_a && p >= m->u->bytes_a && static_cast<size_t>(p - m->u->bytes_a) <= m->u->unsigned_a) {
    reach = static_cast<Py_ssize_t>(m->u->unsigned_a - static_cast<size_t>(p - m->u->bytes_a));
  }
  PyObject *keeper = mat_data_keeper(*m);
  if (!keeper) {
    PyErr_Clear();
    return;
  }
  frame_pointer_view(pointer, keeper, reach);
  Py_DECREF(keeper);
}
/* An element view keeps a header over the matrix data alive in "__swig_container", in place of
   the matrix, whose data a later create may replace. */
void mat_keep_element_data(PyObject *view, const ovix::Mat *m) {
  if (!view || view == Py_None || !m) return;
  PyObject *keeper = mat_data_keeper(*m);
  if (!keeper) {
    PyErr_Clear();
    return;
  }
  frame_keep_view_owner(view, keeper);
  Py_DECREF(keeper);
}
}  // namespace
%}

/* Index arrays of ptr: None is a null array (which ptr refuses), anything else an int pointer
   view reaching dims ints. */
%typemap(in, noblock=1) int const *idx (void *argp = 0, const char *refusal = 0) {
  if ($input != Py_None) {
    if (!SWIG_IsOK(SWIG_ConvertPtr($input, &argp, $descriptor, 0))) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    refusal = argp ? frame_pointer_refusal($input, arg1 && arg1->dims > 0 ? arg1->dims : 0) : 0;
    if (refusal) {
      PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", refusal);
      SWIG_fail;
    }
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(ret, noblock=1) uchar *ptr, uchar const *ptr {
  mat_keep_pointer_data($result, arg1, result);
}

/* -------------------------------------------------------------------------------------------
 * The classes.
 * ------------------------------------------------------------------------------------------- */
/* The element views of the typed accessors, by element type (see the end of class Mat). */
%define %mat_element_views(ELEM)
%typemap(ret, noblock=1) ovix::Vec< ELEM, 1 > &, ovix::Vec< ELEM, 2 > &, ovix::Vec< ELEM, 3 > &, ovix::Vec< ELEM, 4 > & {
  mat_keep_element_data($result, arg1);
}
%enddef
%define %mat_element_views_end(ELEM)
%typemap(ret) ovix::Vec< ELEM, 1 > &, ovix::Vec< ELEM, 2 > &, ovix::Vec< ELEM, 3 > &, ovix::Vec< ELEM, 4 > &;
%enddef
%rename(__call__) ovix::MatSize::operator();
%rename(__call__) ovix::ParallelLoopBody::operator();
%immutable ovix::Mat::step;
/* The move form is listed among the prototypes but a Mat argument always takes the copy. */
%warnfilter(509) ovix::Mat::Mat;
%nodefaultctor ovix::ParallelLoopBody;
%feature("docstring") ovix::Mat::push_back_ "internal function";
%feature("docstring") ovix::parallel_for_ "Parallel data processor";

namespace ovix {

/* Opaque to Python: their pointers travel as pointer objects. */
class MatAllocator;
struct MatData;

/* Its enumerators are registered with the module's other constants. */
enum DepthTypes {};

struct MatSize {
  MatSize();
  MatSize(int *p);
  int dims() const;
  Size operator()() const;
  bool operator==(const MatSize &sz) const;
  bool operator!=(const MatSize &sz) const;
};

struct MatStep {
  MatStep();
  MatStep(size_t s);
  size_t buf[2];
};

class Mat {
 public:
  Mat();
  Mat(int rows, int cols, int type);
  Mat(int rows, int cols, DepthTypes depth, int channels, void *data = nullptr, size_t step = kAutoStep);
  Mat(int rows, int cols, DepthTypes depth, int channels, Scalar const &s);
  Mat(Size size, int type);
  Mat(int rows, int cols, int type, Scalar const &s);
  Mat(Size size, int type, Scalar const &s);
  Mat(std::vector<int> const &sizes, int type);
  Mat(std::vector<int> const &sizes, int type, Scalar const &s);
  Mat(Mat const &m);
  Mat(int rows, int cols, int type, void *data, size_t step = kAutoStep);
  Mat(Size size, int type, void *data, size_t step = kAutoStep);
  Mat(std::vector<int> const &sizes, int type, void *data, size_t const *steps = nullptr);
  Mat(Mat const &m, Range const &row_range, Range const &col_range = Range::all());
  Mat(Mat const &m, Rect const &roi);
  Mat(Mat const &m, std::vector<Range> const &ranges);
  Mat(Mat &&m);
  ~Mat();

  /* storage */
  void create(int rows, int cols, DepthTypes depth, int channels);
  void create(int rows, int cols, int type);
  void create(Size size, int type);
  void create(int ndims, int const *sizes, int type);
  void create(std::vector<int> const &sizes, int type);
  void addref();
  void release();
  void deallocate();
  void copy_size(Mat const &m);
  void update_continuity_flag();
  static MatAllocator *get_std_allocator();
  static MatAllocator *get_default_allocator();
  static void set_default_allocator(MatAllocator *allocator);

  /* queries */
  int type() const;
  int depth() const;
  DepthTypes depth_type() const;
  int channels() const;
  size_t elem_size1() const;
  size_t elem_size_1() const;
  size_t elem_size() const;
  size_t data_byte_size() const;
  bool is_continuous() const;
  bool is_submatrix() const;
  int width() const;
  int height() const;
  bool empty() const;
  size_t step1(int i = 0) const;
  size_t total() const;
  size_t total(int start_dim, int end_dim = INT_MAX) const;
  int check_vector(int elem_channels, int depth = -1, bool require_continuous = true) const;
  uchar *ptr(int i0 = 0);
  const uchar *ptr(int i0 = 0) const;
  uchar *ptr(int i0, int i1);
  const uchar *ptr(int i0, int i1) const;
  uchar *ptr(int i0, int i1, int i2);
  const uchar *ptr(int i0, int i1, int i2) const;
  uchar *ptr(int const *idx);
  const uchar *ptr(int const *idx) const;
  /* Instantiated per element type in core/mat_access.i. */
  template <typename _Tp> _Tp &at(int i0 = 0);
  template <typename _Tp> _Tp const &at(int i0 = 0) const;
  template <typename _Tp> _Tp &at(int i0, int i1);
  template <typename _Tp> _Tp const &at(int i0, int i1) const;
  template <typename _Tp> _Tp &at(int i0, int i1, int i2);
  template <typename _Tp> _Tp const &at(int i0, int i1, int i2) const;
  template <typename _Tp> _Tp &at(int const *idx);
  template <typename _Tp> _Tp const &at(int const *idx) const;
  template <typename _Tp> _Tp &at(Point pt);
  template <typename _Tp> _Tp const &at(Point pt) const;

  /* growth */
  void reserve(size_t sz);
  void reserve_buffer(size_t sz);
  void resize(size_t sz);
  void resize(size_t sz, Scalar const &s);
  void push_back(Mat const &m);
  void push_back_(void const *elem);
  void pop_back(size_t nelems = 1);

  /* raw bytes */
  bool from_chars(char const *const buffer, int height, int width, DepthTypes depth, int channel, bool copy = true);
  void to_chars(char *buffer, size_t buf_size) const;

  int flags;
  int dims;
  int rows;
  int cols;
  uchar *data;
  const uchar *datastart;
  const uchar *dataend;
  const uchar *datalimit;
  MatAllocator *allocator;
  MatData *u;
  MatSize size;
  MatStep step;

  /* The typed element accessors (instantiated in core/mat_access.i, and so generated here with the
     class) take the rules in force at the end of the class: None is neither a matrix nor an index
     array, an index array is an int pointer view reaching dims ints, and the element view keeps a
     header over the data alive.  (Their result types are matched as SWIG spells them: the Vec
     typedefs are not reduced in a typemap lookup.) */
  %typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::Mat *self, int const *idx {
    $1 = !PyLong_Check($input) && SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
  }
  /* (An int is never a proxy: refused before the attribute lookup a non-proxy costs.) */
  %typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::Point pt {
    $1 = !PyLong_Check($input) && SWIG_CheckState(SWIG_ConvertPtr($input, 0, $&descriptor, SWIG_POINTER_NO_NULL));
  }
  %typemap(in, noblock=1) int const *idx (void *argp = 0, const char *refusal = 0) {
    if (!SWIG_IsOK(SWIG_ConvertPtr($input, &argp, $descriptor, 0)) || !argp) {
      %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
    }
    refusal = frame_pointer_refusal($input, arg1 && arg1->dims > 0 ? arg1->dims : 0);
    if (refusal) {
      PyErr_Format(PyExc_ValueError, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "': %s", refusal);
      SWIG_fail;
    }
    $1 = %reinterpret_cast(argp, $ltype);
  }
  %mat_element_views(unsigned char)
  %mat_element_views(char)
  %mat_element_views(short)
  %mat_element_views(unsigned short)
  %mat_element_views(int)
  %mat_element_views(float)
  %mat_element_views(double)
};
%typemap(typecheck) ovix::Mat *self, int const *idx, ovix::Point pt;
%typemap(in) int const *idx;
%mat_element_views_end(unsigned char)
%mat_element_views_end(char)
%mat_element_views_end(short)
%mat_element_views_end(unsigned short)
%mat_element_views_end(int)
%mat_element_views_end(float)
%mat_element_views_end(double)
%typemap(ret) uchar *ptr, uchar const *ptr;

class MatDataAutoLock {
 public:
  MatDataAutoLock(MatData *u);
  MatDataAutoLock(MatData *u1, MatData *u2);
  virtual ~MatDataAutoLock();
  MatData *u1;
  MatData *u2;
};

class ParallelLoopBody {
 public:
  virtual ~ParallelLoopBody();
  virtual bool operator()(Range const &range) const = 0;
};

bool parallel_for_(Range const &range, ParallelLoopBody const &body, double nstripes = -1.);

}  // namespace ovix

%clear char *buffer;
%clear char const *const buffer;
%clear void *data;
%clear void const *elem;
%clear size_t const *steps;
%clear size_t buf_size;
%clear ovix::Mat const &m;
%clear int const *sizes;
%clear bool copy;

/* -------------------------------------------------------------------------------------------
 * Every matrix argument of what is wrapped from here on (self aside: the members above check
 * their own) is checked against its data block before the call, so that no function reads or
 * writes elements through a header whose fields were bent from Python.
 * ------------------------------------------------------------------------------------------- */
%header %{
namespace {
bool frame_matrices_live(const std::vector<ovix::Mat> *v) {
  if (!v) return true;
  for (size_t i = 0; i < v->size(); ++i)
    if (!frame_elements_live(&(*v)[i])) return false;
  return true;
}
}  // namespace
%}
%typemap(check, noblock=1) ovix::Mat const &, ovix::Mat &, ovix::Mat const *, ovix::Mat * {
  if (!frame_elements_live($1)) SWIG_fail;
}
%typemap(check, noblock=1) std::vector<ovix::Mat> const &, std::vector<ovix::Mat> & {
  if (!frame_matrices_live($1)) SWIG_fail;
}
%typemap(check) ovix::Mat *self "";
%typemap(check) ovix::Mat const *self "";

/* -------------------------------------------------------------------------------------------
 * numpy arrays.
 * ------------------------------------------------------------------------------------------- */

/* A refused array comes back as a null matrix with the Python error already set. */
%typemap(out, noblock=1) ovix::Mat *from_numpy {
  if (!$1) SWIG_fail;
  $result = SWIG_NewPointerObj(SWIG_as_voidptr($1), $descriptor, SWIG_POINTER_OWN | 0);
}

%inline %{
ovix::Mat *from_numpy(PyObject *obj, bool copy = true) {
  return pyovix::from_numpy(obj, copy);
}
%}

#endif
