#pragma once
// Conversion of integer numpy arrays into image matrices of the vision library.

#include <Python.h>

namespace ovix {
class Mat;
}

namespace pyovix {

// A new matrix holding the pixels of an integer array of two or three dimensions with one or
// three channels; null with a Python error set when the array does not qualify.
//
// Elements of 8, 16 and signed 32 bits get the matching depth; arrays of other integer widths
// have no matching depth and are refused.  An array that is not packed row-major in native byte
// order is read through a packed copy.  Without copy the matrix shares that packed memory and
// keeps it alive for as long as the matrix lives.
ovix::Mat* from_numpy(PyObject* obj, bool copy);

}  // namespace pyovix
