/* Template matching: the sliding comparison of a template with every patch of an image.
 *
 * The function is the library function itself; the form without a mask passes an empty matrix.
 * The method is an int passed on unchecked against the TemplateMatchModes enumerators.  Every
 * matrix argument must lie in a live data block before the library reads or writes it.
 * The help texts come from imgproc/match_template_help.tsv. */

#ifndef PYOVIX_IMGPROC_MATCH_TEMPLATE_I
#define PYOVIX_IMGPROC_MATCH_TEMPLATE_I

%include "frame.i"
%include "core/mat.i"
%include "imgproc/match_template_help.i"

%{
#include "ovix/imgproc/match_template.h"
%}

namespace ovix {

enum TemplateMatchModes {};

void match_template(const Mat &image, const Mat &templ, Mat &result, TemplateMatchModes method,
                    const Mat &mask = Mat());

}  // namespace ovix

#endif
