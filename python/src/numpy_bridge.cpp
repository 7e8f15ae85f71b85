/*
 * Turns an integer numpy array into a matrix that either copies the pixels or shares their memory.
 * Each conversion first loads numpy's function table, through which numpy's C functions are
 * reached, then checks type, dimensions, channels and extents before asking numpy for a packed
 * array. The matrix is filled from that array and, when sharing, takes over its reference, which
 * release_array() later gives back. A refused array gives null with a Python error set. The caller
 * must hold the interpreter lock.
 */
#include "numpy_bridge.h"

// Both macros must come before the numpy header; the second names the table variable that
// load_array_api() fills.
#define NPY_NO_DEPRECATED_API NPY_1_20_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL pyovix_numpy_api
#include <numpy/arrayobject.h>

#include <climits>
#include <memory>

#include "frame_support.h"
#include "ovix/core/mat.h"

namespace pyovix {
namespace frame {
namespace {

// The interface window the module is built for: numpy 1.20 (C feature version 0xe) and later,
// up to C ABI version 0x2000000.
constexpr unsigned int kCompiledAbiVersion = 0x2000000;
constexpr unsigned int kOldestFeatureVersion = 0xe;

bool load_array_api() {
  PyObject* umath = PyImport_ImportModule("numpy._core._multiarray_umath");
  // Numpy 2 keeps this module under numpy._core, numpy 1 under numpy.core. Only a missing module
  // leads to the second path, so any other import failure keeps its own error.
  if (umath == nullptr && PyErr_ExceptionMatches(PyExc_ModuleNotFoundError)) {
    PyErr_Clear();
    umath = PyImport_ImportModule("numpy.core._multiarray_umath");
  }
  if (umath == nullptr) return false;

  PyObject* capsule = PyObject_GetAttrString(umath, "_ARRAY_API");
  Py_DECREF(umath);
  if (capsule == nullptr) return false;
  if (!PyCapsule_CheckExact(capsule)) {
    PyErr_SetString(PyExc_RuntimeError, "_ARRAY_API is not PyCapsule object");
    Py_DECREF(capsule);
    return false;
  }
  void** table = static_cast<void**>(PyCapsule_GetPointer(capsule, nullptr));
  Py_DECREF(capsule);
  if (table == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "_ARRAY_API is NULL pointer");
    return false;
  }
  // Stored before the checks, because the version and byte order queries below are themselves
  // called through this table.
  pyovix_numpy_api = table;

  const unsigned int abi = PyArray_GetNDArrayCVersion();
  if (abi > kCompiledAbiVersion) {
    PyErr_Format(PyExc_RuntimeError, "module compiled against ABI version 0x%x but this version of numpy is 0x%x",
                 kCompiledAbiVersion, abi);
    return false;
  }
  const unsigned int feature = PyArray_GetNDArrayCFeatureVersion();
  if (feature < kOldestFeatureVersion) {
    PyErr_Format(PyExc_RuntimeError,
                 "module was compiled against NumPy C-API version 0x%x (NumPy 1.20) but the running NumPy has "
                 "C-API version 0x%x. Check the section C-API incompatibility at the Troubleshooting ImportError "
                 "section at https://numpy.org/devdocs/user/troubleshooting-importerror.html"
                 "#c-api-incompatibility for indications on how to solve this problem.",
                 kOldestFeatureVersion, feature);
    return false;
  }
  const int order = PyArray_GetEndianness();
  if (order == NPY_CPU_UNKNOWN_ENDIAN) {
    PyErr_SetString(PyExc_RuntimeError, "FATAL: module compiled as unknown endian");
    return false;
  }
  if (order != NPY_CPU_LITTLE) {
    PyErr_SetString(PyExc_RuntimeError, "FATAL: module compiled as little endian, but detected different endianness at runtime");
    return false;
  }
  return true;
}

}  // namespace

bool import_numpy() {
  if (load_array_api()) return true;
  // Printing also clears the original error, so the cause goes to stderr and the caller gets the
  // ImportError.
  PyErr_Print();
  PyErr_SetString(PyExc_ImportError, "numpy._core.multiarray failed to import");
  return false;
}

}  // namespace frame

namespace {

// The matrix depth of an integer element type; false when the library has none.
bool depth_of(const PyArray_Descr* descr, ovix::DepthTypes& depth) {
  const bool is_signed = descr->kind == 'i';
  switch (descr->elsize) {
    case 1:
      depth = is_signed ? ovix::kDepth_S8 : ovix::kDepth_U8;
      return true;
    case 2:
      depth = is_signed ? ovix::kDepth_S16 : ovix::kDepth_U16;
      return true;
    case 4:
      depth = ovix::kDepth_S32;
      // For unsigned elements depth has been written although the answer is false, so the caller
      // may use it only on true.
      return is_signed;
    default:
      return false;
  }
}

// Drops the array reference a shared matrix holds, whenever the matrix goes.
void release_array(void* array) {
  // Once the interpreter has ended, the reference is abandoned. Otherwise the lock is taken first,
  // as the matrix may go on a thread that does not hold it.
  if (!Py_IsInitialized()) return;
  PyGILState_STATE state = PyGILState_Ensure();
  Py_DECREF(static_cast<PyObject*>(array));
  PyGILState_Release(state);
}

}  // namespace

ovix::Mat* from_numpy(PyObject* obj, bool copy) {
  if (!frame::import_numpy()) return nullptr;
  if (!PyArray_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, "Expected a numpy.ndarray");
    return nullptr;
  }
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(obj);
  const int ndim = PyArray_NDIM(array);
  if (ndim != 2 && ndim != 3) {
    PyErr_Format(PyExc_ValueError, "Only support array to be 2 dims or 3 dims. Current dims = %d", ndim);
    return nullptr;
  }
  const int type_num = PyArray_TYPE(array);
  // The integer type numbers are contiguous from NPY_BYTE to NPY_ULONGLONG; NPY_BOOL lies just
  // below and the floating types above, so both are refused.
  if (type_num < NPY_BYTE || type_num > NPY_ULONGLONG) {
    PyErr_SetString(PyExc_TypeError, "Only support interger array.");
    return nullptr;
  }
  const npy_intp* shape = PyArray_DIMS(array);
  if (ndim == 3 && shape[2] != 1 && shape[2] != 3) {
    PyErr_Format(PyExc_ValueError, "Only support array chanels to be 1 or 3. Current channels = %lld",
                 static_cast<long long>(shape[2]));
    return nullptr;
  }
  ovix::DepthTypes depth = ovix::kDepth_U8;
  // The element width decides, not the type number, because a C long is 4 bytes on some platforms
  // and 8 on others.
  if (!depth_of(PyArray_DESCR(array), depth)) {
    PyErr_Format(PyExc_TypeError, "Only support interger array with a matrix depth: %d-bit %s elements have none.",
                 static_cast<int>(PyArray_ITEMSIZE(array) * 8), PyArray_DESCR(array)->kind == 'i' ? "signed" : "unsigned");
    return nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    if (shape[i] > INT_MAX) {
      PyErr_Format(PyExc_OverflowError, "array extent %lld exceeds the 32-bit range of a matrix extent",
                   static_cast<long long>(shape[i]));
      return nullptr;
    }
  }
  const int rows = static_cast<int>(shape[0]);
  const int cols = static_cast<int>(shape[1]);
  const int channels = ndim == 3 ? static_cast<int>(shape[2]) : 1;

  // The same array when it already is packed, aligned and in native byte order (and, to be shared,
  // writable: the matrix may be written); else a packed copy.
  PyArray_Descr* native = PyArray_DescrFromType(type_num);
  if (native == nullptr) return nullptr;
  const int requirements = copy ? NPY_ARRAY_IN_ARRAY : NPY_ARRAY_IN_ARRAY | NPY_ARRAY_WRITEABLE;
  // This call takes over the reference to native, even on failure, so native is not released here.
  // The two zeros set no limit on dimensions. A transposed or byte-swapped array comes back as a
  // new packed one; so does a read-only array that is to be shared, and writes to the matrix then
  // do not reach the caller's array.
  PyObject* packed = PyArray_FromAny(obj, native, 0, 0, requirements, nullptr);
  if (packed == nullptr) return nullptr;

  // Drops the packed array on each way out below, exceptions included, unless the matrix has taken
  // it over.
  struct Reference {
    PyObject* obj;
    ~Reference() { Py_XDECREF(obj); }
  } hold{packed};

  std::unique_ptr<ovix::Mat> mat(new ovix::Mat());
  const char* data = static_cast<const char*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(packed)));
  // The refusal is this function's ValueError whichever way the library's exception switch stands.
  bool filled = false;
  try {
    filled = mat->from_chars(data, rows, cols, depth, channels, copy);
  } catch (const ovix::exceptions::Exception&) {
    filled = false;
  }
  if (!filled) {
    PyErr_Format(PyExc_ValueError, "the array of shape (%d, %d, %d) could not be read into a matrix", rows, cols,
                 channels);
    return nullptr;
  }
  if (!copy) {
    // The matrix refers to the packed memory: its data record keeps the array alive.
    hold.obj = nullptr;
    // If this constructor throws, it calls release_array itself, which is why hold gives up the
    // pointer beforehand: the reference must be dropped once.
    mat->u->shared_owner = std::shared_ptr<void>(packed, release_array);
  }
  return mat.release();
}

}  // namespace pyovix
