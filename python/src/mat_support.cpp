/*
 * Reads Python strings, buffers and integer iterables for the matrix wrappers. For bytes,
 * accepts() tells whether an argument fits without keeping anything, and acquire() takes a hold
 * that the destructor or the handle from keep_alive() releases. Size lists pass through
 * materialise_iterator() first, so that is_int_sequence() and read_int_vector() can both iterate
 * them. The caller must hold the interpreter lock, except when dropping a handle, which takes the
 * lock itself.
 */
#include "mat_support.h"

#include <climits>

namespace pyovix {

namespace {

struct HeldSource {
  PyObject* owner;
  Py_buffer view;
  bool has_view;
};

void release_held(HeldSource* held) {
  if (Py_IsInitialized()) {
    PyGILState_STATE state = PyGILState_Ensure();
    if (held->has_view) PyBuffer_Release(&held->view);
    Py_XDECREF(held->owner);
    PyGILState_Release(state);
  }
  delete held;
}

PyObject* g_materialised = nullptr;

bool is_small_int(PyObject* item) {
  if (!PyLong_Check(item)) return false;
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(item, &overflow);
  // An overflow also returns -1 but sets the flag and no error: 2147483648 fails the range test
  // below, 2**70 fails on the flag.
  if (v == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  return overflow == 0 && v >= INT_MIN && v <= INT_MAX;
}

}  // namespace

ByteSource::~ByteSource() {
  if (has_view_) PyBuffer_Release(&view_);
  Py_XDECREF(owner_);
}

bool ByteSource::accepts(PyObject* obj) {
  if (obj == Py_None || PyObject_CheckBuffer(obj)) return true;
  if (!PyUnicode_Check(obj)) return false;
  if (PyUnicode_AsUTF8AndSize(obj, nullptr) != nullptr) return true;
  PyErr_Clear();
  return false;
}

bool ByteSource::acquire(PyObject* obj) {
  if (obj == Py_None) return true;
  if (PyUnicode_Check(obj)) {
    data_ = PyUnicode_AsUTF8AndSize(obj, &size_);
    if (data_ == nullptr) return false;
    Py_INCREF(obj);
    owner_ = obj;
    return true;
  }
  if (!PyObject_CheckBuffer(obj)) return false;
  // The writable request comes first and its outcome becomes writable_: a bytearray passes it,
  // while bytes fails and is taken by the read-only request.
  writable_ = PyObject_GetBuffer(obj, &view_, PyBUF_WRITABLE) == 0;
  if (!writable_) {
    PyErr_Clear();
    if (PyObject_GetBuffer(obj, &view_, PyBUF_SIMPLE) != 0) return false;
  }
  has_view_ = true;
  data_ = static_cast<const char*>(view_.buf);
  size_ = view_.len;
  return true;
}

std::shared_ptr<void> ByteSource::keep_alive() {
  auto* held = new HeldSource{owner_, view_, has_view_};
  // Ownership has moved to the handle, so the destructor must find nothing to release; data_ and
  // size_ stay usable while the handle lives.
  owner_ = nullptr;
  has_view_ = false;
  return std::shared_ptr<void>(held, [](void* p) { release_held(static_cast<HeldSource*>(p)); });
}

ByteSink::~ByteSink() {
  if (has_view_) PyBuffer_Release(&view_);
}

bool ByteSink::accepts(PyObject* obj) {
  if (obj == Py_None) return true;
  if (PyUnicode_Check(obj) || PyBytes_Check(obj) || !PyObject_CheckBuffer(obj)) return false;
  Py_buffer probe;
  if (PyObject_GetBuffer(obj, &probe, PyBUF_WRITABLE) != 0) {
    PyErr_Clear();
    return false;
  }
  PyBuffer_Release(&probe);
  return true;
}

bool ByteSink::acquire(PyObject* obj) {
  if (obj == Py_None) return true;
  if (!accepts(obj)) return false;
  if (PyObject_GetBuffer(obj, &view_, PyBUF_WRITABLE) != 0) return false;
  has_view_ = true;
  data_ = static_cast<char*>(view_.buf);
  size_ = view_.len;
  return true;
}

void materialise_iterator(PyObject** slot) {
  PyObject* obj = *slot;
  if (obj == nullptr || !PyIter_Check(obj) || PySequence_Check(obj)) return;
  PyObject* list = PySequence_List(obj);
  if (list == nullptr) {
    PyErr_Clear();
    return;
  }
  // The global owns the list; the slot only borrows it.
  Py_XSETREF(g_materialised, list);
  *slot = list;
}

bool is_int_sequence(PyObject* obj) {
  PyObject* it = PyObject_GetIter(obj);
  if (it == nullptr) {
    PyErr_Clear();
    return false;
  }
  bool ok = true;
  while (PyObject* item = PyIter_Next(it)) {
    ok = is_small_int(item);
    Py_DECREF(item);
    if (!ok) break;
  }
  Py_DECREF(it);
  // PyIter_Next returns null both at the end and on an error, and only the error state tells them
  // apart. An empty iterable passes.
  if (PyErr_Occurred()) {
    PyErr_Clear();
    ok = false;
  }
  return ok;
}

bool read_int_vector(PyObject* obj, std::vector<int>& out) {
  PyObject* it = PyObject_GetIter(obj);
  if (it == nullptr) return false;
  out.clear();
  while (PyObject* item = PyIter_Next(it)) {
    const bool ok = is_small_int(item);
    if (ok) out.push_back(static_cast<int>(PyLong_AsLong(item)));
    Py_DECREF(item);
    if (!ok) {
      Py_DECREF(it);
      PyErr_SetString(PyExc_TypeError, "expected an iterable of 32-bit integers");
      return false;
    }
  }
  Py_DECREF(it);
  return !PyErr_Occurred();
}

}  // namespace pyovix
