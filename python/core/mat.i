/* The image matrix class, as far as the numpy conversion needs it, and the conversion itself. */

%include "frame.i"

%{
#include "ovix/core/mat.h"
#include "numpy_bridge.h"
%}

%nodefaultctor ovix::Mat;

namespace ovix {
class Mat {
 public:
  ~Mat();
};
}  // namespace ovix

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
