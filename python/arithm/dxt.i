/* Frequency-domain transforms: Fourier and cosine transforms, products of spectrums and the
 * choice of an efficient transform length.
 *
 * Each function is the library function itself; a shorter form of a function with defaults is
 * one overload per argument count.  The flag conj_b is a Python bool and nothing else; flags are
 * ints passed on unchecked against the DftFlags enumerators, so sums of flags pass unchanged.
 * Every matrix argument must lie in a live data block before the library reads or writes it.
 * The help texts come from arithm/dxt_help.tsv. */

#ifndef PYOVIX_ARITHM_DXT_I
#define PYOVIX_ARITHM_DXT_I

%include "frame.i"
%include "core/mat.i"
%include "arithm/dxt_help.i"

%{
#include "ovix/arithm/dxt.h"
%}

%typemap(typecheck, precedence=SWIG_TYPECHECK_BOOL, noblock=1) bool conj_b {
  $1 = PyBool_Check($input) ? 1 : 0;
}
%typemap(in, noblock=1) bool conj_b {
  if (!PyBool_Check($input)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = $input == Py_True;
}

namespace ovix {

enum DftFlags {};

void dft(const Mat &src, Mat &dst, DftFlags flags = kDftDefault, int non_zero_rows = 0);
void idft(const Mat &src, Mat &dst, DftFlags flags = kDftDefault, int non_zero_rows = 0);
void dct(const Mat &src, Mat &dst, DftFlags flags = kDftDefault);
void idct(const Mat &src, Mat &dst, DftFlags flags = kDftDefault);
void mul_spectrums(const Mat &a, const Mat &b, Mat &c, DftFlags flags, bool conj_b = false);
int get_optimal_dft_size(int vecsize);

}  // namespace ovix

%typemap(typecheck) bool conj_b;
%typemap(in) bool conj_b;

#endif
