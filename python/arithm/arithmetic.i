/* Per-element arithmetic, bitwise logic, the masked copy, minimum and maximum.
 *
 * Each function is the library function itself; a shorter form of a function with defaults is
 * one overload per argument count, which SWIG's overload choice tells apart.  add, subtract,
 * multiply, divide, absdiff, the bitwise functions, copy_to and the array form of min and max
 * take the array adaptors (_InputArray, _OutputArray, _InputOutputArray); add_weighted,
 * scale_add, convert_scale_abs and the other forms of min and max take Mat proxies.  The
 * expression forms of min and max answer an owned MatExpr whose value is already computed.
 *
 * The help texts come from arithm/arithmetic_help.tsv. */

#ifndef PYOVIX_ARITHM_ARITHMETIC_I
#define PYOVIX_ARITHM_ARITHMETIC_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "arithm/arithmetic_help.i"

%{
#include "ovix/arithm/arithmetic.h"
%}


/* The prototype lists of min and max open with a line naming the function alone: the
 * library declares one more form there that the module does not offer.  A form over
 * UnofferedForm, a type no Python object converts to, holds that place in each overload set (so
 * the set is a dispatcher whose count and no-match texts list it first), and the wrapper's
 * fix-up (patch_wrapper.py) writes its line as the bare name.  Its wrapper is never called. */
%{
namespace ovix {
struct UnofferedForm;
inline void min(const UnofferedForm&) {}
inline void max(const UnofferedForm&) {}
}  // namespace ovix
%}
namespace ovix {
struct UnofferedForm;
}  // namespace ovix

namespace ovix {

void add(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array(), int dtype = -1);
void subtract(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array(), int dtype = -1);
void multiply(InputArray src1, InputArray src2, OutputArray dst, double scale = 1, int dtype = -1);
void divide(InputArray src1, InputArray src2, OutputArray dst, double scale = 1, int dtype = -1);
void divide(double scale, InputArray src2, OutputArray dst, int dtype = -1);
void absdiff(InputArray src1, InputArray src2, OutputArray dst);
void add_weighted(Mat const &src1, double alpha, Mat const &src2, double beta, double gamma, Mat &dst,
                  int dtype = -1);
void scale_add(Mat const &src1, double alpha, Mat const &src2, Mat &dst);
void convert_scale_abs(Mat const &src, Mat &dst, double alpha = 1, double beta = 0);

void bitwise_and(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array());
void bitwise_or(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array());
void bitwise_xor(InputArray src1, InputArray src2, OutputArray dst, InputArray mask = no_array());
void bitwise_not(InputArray src, OutputArray dst, InputArray mask = no_array());
void copy_to(InputArray src, OutputArray dst, Mat const &mask = Mat());

void min(UnofferedForm const &);
MatExpr min(Mat const &a, Mat const &b);
MatExpr min(Mat const &a, double s);
MatExpr min(double s, Mat const &a);
void min(InputArray src1, InputArray src2, OutputArray dst);
void min(Mat const &src1, Mat const &src2, Mat &dst);
void max(UnofferedForm const &);
MatExpr max(Mat const &a, Mat const &b);
MatExpr max(Mat const &a, double s);
MatExpr max(double s, Mat const &a);
void max(InputArray src1, InputArray src2, OutputArray dst);
void max(Mat const &src1, Mat const &src2, Mat &dst);

}  // namespace ovix

#endif
