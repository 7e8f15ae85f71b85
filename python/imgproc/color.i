/* Colour conversion and demosaicing.
 *
 * Each function is the library function itself; its shorter forms are one overload per argument
 * count.  The conversion codes are registered as constants of their own (python/constants.tsv);
 * a code passes as a plain int, unchecked against them.
 *
 * Rules of this file beyond the frame's: the elements of every image argument must lie in a live
 * data block before the library reads or writes them.
 * The help texts come from imgproc/color_help.tsv. */

#ifndef PYOVIX_IMGPROC_COLOR_I
#define PYOVIX_IMGPROC_COLOR_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "imgproc/color_help.i"

%{
#include "ovix/imgproc.h"
%}

namespace ovix {

enum ColorConversionCodes {};

void cvt_color(const Mat &src, Mat &dst, ColorConversionCodes code, int dstcn = 0, Scalar coeffs = Scalar());
void demosaicing(const Mat &src, Mat &dst, ColorConversionCodes code, int dst_cn = 0);

}  // namespace ovix

#endif
