#pragma once
// Byte buffers and size lists crossing between Python and the image matrix.

#include <Python.h>

#include <memory>
#include <vector>

namespace pyovix {

// The bytes a matrix is filled from: a str (its UTF-8 encoding, owned by the str) or any object
// of the buffer protocol (bytes, bytearray, memoryview, arrays), held for the call; None is a
// null address.  Bare pointer objects are refused: nothing tells how many bytes lie behind them.
// A matrix may share the bytes only when they are writable: a str's encoding, bytes and
// read-only buffers (a read-only file mapping, say) are copied instead.
class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  ~ByteSource();

  // The overload test: true for what acquire() takes, without keeping anything.
  static bool accepts(PyObject* obj);
  // False, with no Python error set, for objects of another kind; false with the error set when
  // the object's conversion itself failed.
  bool acquire(PyObject* obj);
  const char* data() const { return data_; }
  Py_ssize_t size() const { return size_; }
  bool writable() const { return writable_; }
  // Hands the source (the str or the buffer export) to a handle that keeps it for as long as the
  // handle lives, releasing it under the interpreter lock from whatever thread drops it last.
  std::shared_ptr<void> keep_alive();

 private:
  PyObject* owner_ = nullptr;
  Py_buffer view_{};
  bool has_view_ = false;
  const char* data_ = nullptr;
  Py_ssize_t size_ = 0;
  bool writable_ = false;
};

// A writable buffer of the buffer protocol (bytearray, writable memoryview or array) held for the
// call; None is a null address.  str, bytes and pointer objects are refused.
class ByteSink {
 public:
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;
  ~ByteSink();

  static bool accepts(PyObject* obj);
  bool acquire(PyObject* obj);
  char* data() const { return data_; }
  Py_ssize_t size() const { return size_; }

 private:
  Py_buffer view_{};
  bool has_view_ = false;
  char* data_ = nullptr;
  Py_ssize_t size_ = 0;
};

// Size lists given as any iterable of Python ints in the 32-bit range (bools count).
//
// The overload test and the conversion both read the object, so a one-shot iterator (a
// generator, say) would reach the conversion used up.  materialise_iterator() replaces such an
// object in the argument slot by a list of its items, read once; the list is kept until the next
// replacement, which is after the wrapper that asked for it has returned.
void materialise_iterator(PyObject** slot);
bool is_int_sequence(PyObject* obj);
// False with a Python error set when an item is not such an int.
bool read_int_vector(PyObject* obj, std::vector<int>& out);

}  // namespace pyovix
