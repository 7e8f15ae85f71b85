/* Morphology: erosion, dilation, the operations built from them, structuring elements, the
 * skeleton and the default border value the shorter forms pass.
 *
 * Rules of this file beyond the frame's: the elements of every image argument must lie in a live
 * data block before the library reads or writes them.
 * The help texts come from imgproc/morphology_help.tsv. */

#ifndef PYOVIX_IMGPROC_MORPHOLOGY_I
#define PYOVIX_IMGPROC_MORPHOLOGY_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "geometry/sequences.i"
%include "imgproc/filter.i"
%include "imgproc/morphology_help.i"

%{
#include "ovix/imgproc.h"
%}

/* A new scalar every call, owned by its proxy. */
%newobject ovix::morphology_default_border_value;
%typemap(out) ovix::Scalar morphology_default_border_value {
  $result = SWIG_NewPointerObj(new ovix::Scalar($1), $descriptor(ovix::Scalar_< double > *), SWIG_POINTER_OWN);
}

namespace ovix {

enum MorphologyTypes {};
enum MorphShapes {};

Scalar morphology_default_border_value();
void erode(const Mat &src, Mat &dst, const Mat &kernel, Point anchor = Point(-1, -1), int iterations = 1,
           BorderTypes border_type = kBorderConstant, const Scalar &border_value = morphology_default_border_value());
void dilate(const Mat &src, Mat &dst, const Mat &kernel, Point anchor = Point(-1, -1), int iterations = 1,
            BorderTypes border_type = kBorderConstant, const Scalar &border_value = morphology_default_border_value());
void morphology(const Mat &src, Mat &dst, MorphologyTypes op, const Mat &kernel, Point anchor = Point(-1, -1),
                int iterations = 1, BorderTypes border_type = kBorderConstant,
                const Scalar &border_value = morphology_default_border_value());
void morphology(const meridex::geometry::MultiPolygon2i &src, meridex::geometry::MultiPolygon2i &res,
                MorphologyTypes op, const Size &ksize, MorphShapes shape = kMorphologyRect);
Mat get_structuring_element(MorphShapes shape, Size ksize, Point anchor = Point(-1, -1));
bool skeleton(const Mat &src, Mat &dst);

}  // namespace ovix

#endif
