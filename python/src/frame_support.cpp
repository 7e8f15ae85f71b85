#include "frame_support.h"

#include <boost/numeric/conversion/converter_policies.hpp>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <typeinfo>

#include "meridex/geometry/exception.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/interrupt.h"

namespace pyovix {
namespace frame {
namespace {

// Codes of the SWIG runtime (swigerrors.swg), spelled out so that this file needs no generated code.
enum WrapperErrorCode {
  kUnknownError = -1,
  kIOError = -2,
  kRuntimeError = -3,
  kIndexError = -4,
  kTypeError = -5,
  kDivisionByZero = -6,
  kOverflowError = -7,
  kSyntaxError = -8,
  kValueError = -9,
  kSystemError = -10,
  kAttributeError = -11,
  kMemoryError = -12,
  kNullReferenceError = -13,
};

constexpr char kNullReferencePrefix[] = "invalid null reference ";

WrapOwned g_wrap_owned = nullptr;

PyObject* text(const char* s) {
  if (s == nullptr) s = "";
  return PyUnicode_DecodeUTF8(s, static_cast<Py_ssize_t>(std::strlen(s)), "surrogateescape");
}

void set_error(PyObject* type, const char* message) {
  PyObject* value = text(message);
  if (value == nullptr) return;  // the decoding error stays set
  PyErr_SetObject(type, value);
  Py_DECREF(value);
}

// Raises a library exception without a Python class of its own: RuntimeError carrying the
// message as its argument and the name and code as attributes.
void raise_unwrapped(const char* message, const std::string& name, int code) {
  PyObject* value = text(message);
  PyObject* exc = value ? PyObject_CallOneArg(PyExc_RuntimeError, value) : nullptr;
  Py_XDECREF(value);
  if (exc == nullptr) return;
  PyObject* py_name = text(name.c_str());
  PyObject* py_code = PyLong_FromLong(code);
  if (py_name && py_code && PyObject_SetAttrString(exc, "name", py_name) == 0 &&
      PyObject_SetAttrString(exc, "err_code", py_code) == 0) {
    PyErr_SetObject(PyExc_RuntimeError, exc);
  }
  Py_XDECREF(py_name);
  Py_XDECREF(py_code);
  Py_DECREF(exc);
}

// Raises a copy of e as an instance of its Python class; false, with nothing raised, when the
// module has no Python exception class for the type.
template <class E>
bool raise_wrapped(const E& e, const char* type_name) {
  if (g_wrap_owned == nullptr) return false;
  E* copy = new (std::nothrow) E(e);
  if (copy == nullptr) return false;
  PyObject* obj = g_wrap_owned(copy, type_name);
  if (obj == nullptr) {
    delete copy;
    return false;
  }
  // The proxy owns the copy from here on.
  if (!PyExceptionInstance_Check(obj)) {
    Py_DECREF(obj);
    return false;
  }
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(obj)), obj);
  Py_DECREF(obj);
  return true;
}

void raise_vision(const ovix::exceptions::Exception& e) {
  namespace ex = ovix::exceptions;
  bool raised = false;
  const std::type_info& type = typeid(e);
#define PYOVIX_RAISE_AS(Class)                                                               \
  if (!raised && type == typeid(ex::Class)) {                                                \
    raised = raise_wrapped(static_cast<const ex::Class&>(e), "ovix::exceptions::" #Class " *"); \
  }
  PYOVIX_RAISE_AS(UnknownError)
  PYOVIX_RAISE_AS(MemoryError)
  PYOVIX_RAISE_AS(IOError)
  PYOVIX_RAISE_AS(ArgumentsError)
  PYOVIX_RAISE_AS(LogicError)
  PYOVIX_RAISE_AS(MathError)
  PYOVIX_RAISE_AS(UnimplementedERROR)
  PYOVIX_RAISE_AS(GeneralOvixAssertException)
  PYOVIX_RAISE_AS(GeneralOvixErrorException)
  PYOVIX_RAISE_AS(PlatformEnvironmentError)
#undef PYOVIX_RAISE_AS
  if (!raised) raised = raise_wrapped(e, "ovix::exceptions::Exception *");
  if (!raised && !PyErr_Occurred()) {
    const char* name = e.name();
    raise_unwrapped(e.what(), name != nullptr ? name : "", e.err_code());
  }
}

void raise_geometry(const meridex::geometry::Exception& e) {
  namespace geo = meridex::geometry;
  bool raised = false;
  if (typeid(e) == typeid(geo::WktReadError)) {
    raised = raise_wrapped(static_cast<const geo::WktReadError&>(e), "meridex::geometry::WktReadError *");
  }
  if (!raised) raised = raise_wrapped(e, "meridex::geometry::Exception *");
  if (!raised && !PyErr_Occurred()) raise_unwrapped(e.what(), e.name(), e.err_code());
}

}  // namespace

PyObject* error_type(int code, const char* message) {
  switch (code) {
    case kIOError:
      return PyExc_IOError;
    case kIndexError:
      return PyExc_IndexError;
    case kTypeError:
    case kNullReferenceError:
      return PyExc_TypeError;
    case kDivisionByZero:
      return PyExc_ZeroDivisionError;
    case kOverflowError:
      return PyExc_OverflowError;
    case kSyntaxError:
      return PyExc_SyntaxError;
    case kValueError:
      if (message != nullptr && std::strncmp(message, kNullReferencePrefix, sizeof kNullReferencePrefix - 1) == 0) {
        return PyExc_TypeError;
      }
      return PyExc_ValueError;
    case kSystemError:
      return PyExc_SystemError;
    case kAttributeError:
      return PyExc_AttributeError;
    case kMemoryError:
      return PyExc_MemoryError;
    default:
      return PyExc_RuntimeError;
  }
}

bool is_field_setter(const char* wrapper_name) {
  const size_t n = std::strlen(wrapper_name);
  return n > 4 && std::strcmp(wrapper_name + n - 4, "_set") == 0;
}

void install_proxy_hooks(WrapOwned wrap_owned) { g_wrap_owned = wrap_owned; }

bool interrupt_requested() { return PyGILState_Check() && PyErr_CheckSignals() != 0; }

void raise_current_exception() noexcept {
  try {
    throw;
  } catch (const ovix::Interrupted&) {
    // The signal handler's exception is already set; a hook of another host may have set none.
    if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
  } catch (const ovix::exceptions::Exception& e) {
    raise_vision(e);
  } catch (const meridex::geometry::Exception& e) {
    raise_geometry(e);
  } catch (const boost::numeric::bad_numeric_cast& e) {
    // The geometry library's checked conversions to 32-bit coordinates.
    const std::string message = std::string(e.what()) + ": a coordinate does not fit the 32-bit integer range";
    set_error(PyExc_OverflowError, message.c_str());
  } catch (const std::out_of_range& e) {
    set_error(PyExc_IndexError, e.what());
  } catch (const std::overflow_error& e) {
    set_error(PyExc_OverflowError, e.what());
  } catch (const std::domain_error& e) {
    // The geometry library's integer division reports a zero divisor this way.
    set_error(PyExc_ZeroDivisionError, e.what());
  } catch (const std::invalid_argument& e) {
    set_error(PyExc_ValueError, e.what());
  } catch (const std::length_error& e) {
    // Requests the library refuses as too large to hold in memory.
    set_error(PyExc_MemoryError, e.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    set_error(PyExc_RuntimeError, e.what());
  } catch (const char* message) {
    set_error(PyExc_ValueError, message);
  } catch (...) {
    set_error(PyExc_RuntimeError, "unknown C++ exception");
  }
  if (!PyErr_Occurred()) set_error(PyExc_RuntimeError, "unknown C++ exception");
}

PyMethodDef* find_method(PyMethodDef* table, const char* name) {
  using Index = std::unordered_map<std::string_view, PyMethodDef*>;
  static std::unordered_map<const PyMethodDef*, Index> indexes;
  Index& index = indexes[table];
  if (index.empty()) {
    for (PyMethodDef* m = table; m->ml_name; ++m) index.emplace(m->ml_name, m);  // the first of a name
  }
  const auto found = index.find(name);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace frame
}  // namespace pyovix
