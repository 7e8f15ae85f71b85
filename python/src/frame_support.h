#pragma once
// Support of the module frame that does not depend on the generated SWIG runtime: the Python
// class of each wrapper error code, the bridge from C++ exceptions to Python exceptions, and
// numpy's C array interface.

#include <Python.h>

namespace pyovix {
namespace frame {

// The Python exception class for a wrapper error code.  SWIG reports a None given for a
// reference under its value-error code; such a message is an argument type error.
PyObject* error_type(int code, const char* message);

// Whether a wrapper name is that of a field setter, which does nothing when its object is None.
bool is_field_setter(const char* wrapper_name);

// The generated runtime lends the bridge this: wrap a heap object of the named type (for example
// "ovix::exceptions::MathError *") in a proxy that owns it; NULL, with no Python error set, when
// the module knows no such type.
using WrapOwned = PyObject* (*)(void* object, const char* type_name);
void install_proxy_hooks(WrapOwned wrap_owned);

// Sets the Python error for the C++ exception being handled.  Call only inside a catch block.
// Library exception objects are raised as instances of their Python classes where the module
// has them (they then carry message, name and code); standard exceptions map to the matching
// built-in class; anything else raises RuntimeError.
void raise_current_exception() noexcept;

// The library's interrupt hook (ovix/core/interrupt.h): on the thread that holds the interpreter
// lock, runs the pending signal handlers; true when one raised (Ctrl-C's KeyboardInterrupt), which
// stays set for the wrapper to return.  False on every other thread.
bool interrupt_requested();

// The entry of a method table (ended by an entry without a name) with the given name, or NULL.
// Each table is indexed by name on first use: the module's start-up looks up thousands of names
// in tables of thousands of entries.  Call with the interpreter lock held.
PyMethodDef* find_method(PyMethodDef* table, const char* name);

// Imports numpy's C array interface into the table the numpy conversion uses, checking its
// version and byte order.  On failure prints the cause, sets ImportError and answers false.
bool import_numpy();

}  // namespace frame
}  // namespace pyovix
