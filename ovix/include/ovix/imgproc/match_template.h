#pragma once
// Sliding comparison of a template with every same-sized patch of an image.
//
// image: OV_8U or OV_32F, 1 to 4 channels; templ: the same type, no larger than image.  result
// is (re)allocated as OV_32FC1 of (W - w + 1) x (H - h + 1) for a W x H image and a w x h
// template.  With T the template, I the patch at (x, y), sums over the template's elements and
// over all channels, and weights m (1 everywhere without a mask):
//   kTMSqDiff        sum m (T - I)^2
//   kTMCCorr         sum m T I
//   kTMCCoeff        sum m (T - mean T) (I - mean I), the means weighted by m, per channel
//   the *Normed forms divide by sqrt(sum m T^2 * sum m I^2) (SqDiff, CCorr) or by
//   sqrt(sum m (T - mean T)^2 * sum m (I - mean I)^2) (CCoeff).
// Where a normed form's divisor is zero (a blank template or patch, or one without variance for
// kTMCCoeffNormed) the score is 0, except kTMSqDiffNormed, which gives 0 when both the template
// and the patch are blank and 1 otherwise; normed correlations are clamped to [-1, 1].
// mask: empty, or the template's size with one channel (used for every channel) or the
// template's channel count; OV_8U masks select (non-zero: weight 1), OV_32F masks weight.
// Large templates are correlated through Fourier transforms, small ones directly, whichever costs
// less; both run on the thread pool and do not depend on the thread count.  Bad arguments throw
// ArgumentsError.

#include "ovix/core/mat.h"
#include "ovix/imgproc/imgproc.h"

namespace ovix {

void match_template(const Mat& image, const Mat& templ, Mat& result, TemplateMatchModes method,
                    const Mat& mask = Mat());

}  // namespace ovix
