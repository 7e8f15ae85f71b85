/* Per-element mathematical functions on Mat proxies: square root, exponent, logarithm, power,
 * and the magnitude, angle and coordinates of 2-D vectors given as two matrices.
 *
 * An angle_in_degrees flag is a Python bool and nothing else.  The help texts come from
 * arithm/mathfuncs_help.tsv. */

#ifndef PYOVIX_ARITHM_MATHFUNCS_I
#define PYOVIX_ARITHM_MATHFUNCS_I

%include "frame.i"
%include "core/mat.i"
%include "arithm/mathfuncs_help.i"

%{
#include "ovix/arithm/mathfuncs.h"
%}

%typemap(typecheck, precedence=SWIG_TYPECHECK_BOOL, noblock=1) bool angle_in_degrees {
  $1 = PyBool_Check($input) ? 1 : 0;
}
%typemap(in, noblock=1) bool angle_in_degrees {
  if (!PyBool_Check($input)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = $input == Py_True;
}

/* The prototype lists of sqrt, exp, log and pow open with a line naming the function alone: the
 * library declares one more form there that the module does not offer.  A form over
 * UnofferedForm, a type no Python object converts to, holds that place in each overload set (so
 * the set is a dispatcher whose count and no-match texts list it first), and the wrapper's
 * fix-up (patch_wrapper.py) writes its line as the bare name.  Its wrapper is never called. */
%{
namespace ovix {
struct UnofferedForm;
inline void sqrt(const UnofferedForm&) {}
inline void exp(const UnofferedForm&) {}
inline void log(const UnofferedForm&) {}
inline void pow(const UnofferedForm&) {}
}  // namespace ovix
%}
namespace ovix {
struct UnofferedForm;
}  // namespace ovix

namespace ovix {

void sqrt(UnofferedForm const &);
void sqrt(Mat const &src, Mat &dst);
void exp(UnofferedForm const &);
void exp(Mat const &src, Mat &dst);
void log(UnofferedForm const &);
void log(Mat const &src, Mat &dst);
void pow(UnofferedForm const &);
void pow(Mat const &src, double power, Mat &dst);
void magnitude(Mat const &x, Mat const &y, Mat &magnitude);
void phase(Mat const &x, Mat const &y, Mat &angle, bool angle_in_degrees = false);
void polar_to_cart(Mat const &magnitude, Mat const &angle, Mat &x, Mat &y, bool angle_in_degrees = false);
void cart_to_polar(Mat const &x, Mat const &y, Mat &magnitude, Mat &angle, bool angle_in_degrees = false);

}  // namespace ovix

%clear bool angle_in_degrees;

#endif
