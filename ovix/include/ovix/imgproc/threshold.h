#pragma once
// Thresholds: fixed, chosen from the histogram (Otsu, Triangle), local (adaptive) and multiple
// (auto_threshold).

#include "ovix/core/mat.h"
#include "ovix/imgproc/imgproc.h"

namespace ovix {

// Per element and channel, with T the threshold (rounded down for integer depths) and M maxval
// saturated to the depth: kThresholdBinary src > T ? M : 0; kThresholdBinaryInverse src > T ? 0 : M;
// kThresholdTruncate min(src, T); kThresholdToZero src > T ? src : 0; kThresholdToZeroInverse
// src > T ? 0 : src.  With kThresholdOtsu or kThresholdTriangle added (8-bit one-channel images
// only) T comes from the histogram: Otsu's maximal between-class variance, or the Triangle
// method's farthest histogram point from the line joining the peak and the far end.  dst gets
// src's size and type (8U, 8S, 16U, 16S, 32S, 32F, 64F; any channel count).  Returns T.
double threshold(const Mat& src, Mat& dst, double thresh, double maxval, int type);

// 8-bit one-channel images: dst = maxval (saturated) where src > T and 0 elsewhere
// (kThresholdBinaryInverse swaps them), T = the local mean over block_size x block_size (or its
// Gaussian-weighted mean, sigma from the block size), rounded to 8 bits, minus c.  Borders
// replicate.  block_size is odd and at least 3.
void adaptive_threshold(const Mat& src, Mat& dst, double maxval, AdaptiveThresholdTypes adaptive_method,
                        ThresholdTypes type, int block_size, double c = 0);

// One-channel images of any depth, block_size odd in both sides: with m the local (or Gaussian-
// weighted) mean, dst = maxval (saturated to src's depth) where the pixel is foreground and 0
// elsewhere: kAdaptiveThresholdForegroundLight src >= m + c, ...Dark src <= m - c,
// ...Equal |src - m| <= c, ...NotEqual |src - m| > c.
void adaptive_threshold(const Mat& src, Mat& dst, double maxval, AdaptiveThresholdTypes adaptive_method,
                        AdaptiveThresholdForegroundTypes type, const Size& block_size, double c = 0);

// 8-bit one-channel images: the grey-value histogram is smoothed with a Gaussian of standard
// deviation sigma (none for sigma <= 0) and each of its minima m (the middle of a flat minimum)
// separates two regions; dst (8-bit) labels each pixel with the number of minima below its value.
void auto_threshold(const Mat& src, Mat& dst, double sigma);

}  // namespace ovix
