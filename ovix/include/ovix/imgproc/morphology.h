#pragma once
// Morphology: erosion and dilation by a structuring element, the operations built from them,
// structuring elements and the skeleton of a binary image.
//
// The element is a one-channel 8-bit matrix whose non-zero entries take part (an empty matrix:
// 3 x 3, all taking part), placed at each pixel by its anchor ((-1, -1): its centre).  Erosion
// takes the minimum, dilation the maximum, channel by channel, of 8U, 8S, 16U, 16S, 32S, 32F or 64F
// images; dst may be src.  Pixels outside the image follow border_type (kBorderWrap refused); with
// kBorderConstant they are border_value, saturated to the depth, where the default value (every
// component the largest double) stands for "never chosen": +inf-like for erosion and -inf-like
// for dilation.  A rectangular element runs as two one-dimensional passes: along the rows by
// windows of doubling length (about log2(width) / 2 vectorised steps), down the columns in
// constant time per pixel (van Herk / Gil-Werman).  Any other element takes, for each image row,
// its extremum over every distinct run of the element's rows once, then one vectorised pass per
// element row.

#include "ovix/core/mat.h"
#include "ovix/imgproc/imgproc.h"

namespace meridex {
namespace geometry {
struct MultiPolygon2i;
}
}  // namespace meridex

namespace ovix {

// The scalar whose four components are the largest finite double.
Scalar morphology_default_border_value();

void erode(const Mat& src, Mat& dst, const Mat& kernel, Point anchor = Point(-1, -1), int iterations = 1,
           BorderTypes border_type = kBorderConstant, const Scalar& border_value = morphology_default_border_value());
void dilate(const Mat& src, Mat& dst, const Mat& kernel, Point anchor = Point(-1, -1), int iterations = 1,
            BorderTypes border_type = kBorderConstant, const Scalar& border_value = morphology_default_border_value());

// kMorphologyOpen: erode `iterations` times, then dilate as often; kMorphologyClose the other way
// round; kMorphologyGradient: dilation - erosion; kMorphologyTopHat: src - opening;
// kMorphologyBlackHat: closing - src (differences saturate); kMorphologyHitMiss (8-bit one-channel
// images): 255 where the pixels under the element's entries 1 are non-zero and those under its
// entries -1 (a 32S element; 8-bit elements have no -1) are zero.
void morphology(const Mat& src, Mat& dst, MorphologyTypes op, const Mat& kernel, Point anchor = Point(-1, -1),
                int iterations = 1, BorderTypes border_type = kBorderConstant,
                const Scalar& border_value = morphology_default_border_value());
// The region form: op kMorphologyErode, kMorphologyDilate, kMorphologyOpen or kMorphologyClose, shape
// kMorphologyRect or kMorphologyCircle, ksize positive and odd.  The regions are filled into
// pixels by the pixel rule of ovix/region/run_set.h, the run-length pixel set transformed (outside
// the regions is background; no canvas, so any extent) and traced back into polygons with holes;
// res is replaced.
void morphology(const meridex::geometry::MultiPolygon2i& src, meridex::geometry::MultiPolygon2i& res,
                MorphologyTypes op, const Size& ksize, MorphShapes shape = kMorphologyRect);

// A ksize element of 0/1 bytes: kMorphologyRect all ones, kMorphologyCross the anchor's row and
// column, kMorphologyEllipse (and kMorphologyCircle) the ellipse inscribed in the rectangle.
Mat get_structuring_element(MorphShapes shape, Size ksize, Point anchor = Point(-1, -1));

// Morphological skeleton of an 8-bit one-channel binary image (non-zero = foreground) by
// Zhang-Suen thinning: dst (8-bit) is 255 on the one-pixel-wide skeleton.  False when src is not
// such an image.
bool skeleton(const Mat& src, Mat& dst);

}  // namespace ovix
