/* Integral images: the sum, squared-sum and tilted images of integral.  The optional images are
 * written through output adaptors.  The help text comes from arithm/integral_help.tsv. */

#ifndef PYOVIX_ARITHM_INTEGRAL_I
#define PYOVIX_ARITHM_INTEGRAL_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "arithm/detail/array_args.i"
%include "arithm/integral_help.i"

namespace ovix {

void integral(Mat const &src, Mat &sum, OutputArray sqsum, OutputArray tilted, int sdepth = -1, int sqdepth = -1);
void integral(Mat const &src, Mat &sum, OutputArray sqsum, int sdepth = -1, int sqdepth = -1);
void integral(Mat const &src, Mat &sum, int sdepth = -1);

}  // namespace ovix

#endif
