#pragma once
// Histograms and global intensity transforms.
//
// Histograms count integer element values v in [hist_min, hist_max) into bin_num bins of (nearly)
// equal width: v goes to bin (v - hist_min) * bin_num / (hist_max - hist_min), rounded down (see
// Histogram::init for the bin bounds).  The images are 8UC1, 8UC3 or 16UC1; every channel of a
// counted pixel is counted.  A mask, when not empty, is an 8UC1 matrix of the image's size whose
// non-zero elements select the counted (and, for the transforms, the changed) pixels.
//
// The functions answering bool answer false, leaving dst alone, for input they cannot take (an
// unsupported type, a mask of another size, a parameter out of its range); the others raise
// ArgumentsError.

#include <vector>

#include "ovix/core/mat.h"
#include "ovix/core/histogram.h"

namespace ovix {

// Counts the elements of all images (one type and size) into hist, laid out by
// hist.init(bins, hist_min, hist_max).  total is the number of values counted; mean and std_dev
// (population) of the counted values are filled when cal_mean_std_dev, and set to 0 otherwise.
void histogram(const std::vector<Mat>& images, Histogram& hist, int bins, int hist_min, int hist_max,
               const Mat& mask = Mat(), bool cal_mean_std_dev = false);
// One histogram per channel of a three-channel 8U or 16U image, with mean and standard deviation.
// Each histogram keeps its own layout when it has one (a valid init); otherwise it gets one bin
// per value of the depth: [0, 256) or [0, 65536).
void histogram(const Mat& src, Histogram& hist0, Histogram& hist1, Histogram& hist2, const Mat& mask = Mat());

// Maps the values through the normalised cumulative histogram of all counted values (one
// mapping for all channels): v -> round((cdf(v) - cdf(v_min)) / (N - cdf(v_min)) * (L - 1)),
// L = 256 (8U) or 65536 (16U).  An image of one value is left unchanged.  Pixels outside the mask
// are copied.
bool histogram_equalization(const Mat& src, Mat& dst, const Mat& mask = Mat());

// Shapes the distribution of src to the target: each value v goes to the representative value
// (bin_mid) of the first target bin whose cumulative share reaches src's cumulative share at v.
// The matrix form takes the target distribution from an image of src's type (one bin per value).
bool histogram_specification(const Mat& src, Mat& dst, Histogram& hist, const Mat& mask = Mat());
bool histogram_specification(const Mat& src, Mat& dst, const Mat& target, const Mat& mask = Mat());

// dst = src * (base / mean(src)) (saturated to src's type), with the mean of the brightness for
// colour images (0.299 R + 0.587 G + 0.114 B of BGR pixels).  The image form takes base as the
// mean brightness of base_img.  8U, 16U or 32F, one or three channels; false when the mean of src
// is 0.  dst keeps its storage when it already has src's size and type.
bool illumination_correction(const Mat& src, Mat& dst, double base);
bool illumination_correction(const Mat& src, Mat& dst, const Mat& base_img);

// An S-curve through (threshold, threshold): v -> 255 (S(v) - S(0)) / (S(255) - S(0)) with
// S(v) = 1 / (1 + exp(-ratio (v - threshold) / 255)), applied to every channel of an 8U image
// with one or three channels.  ratio in [0, 30] (0: the identity; larger: steeper), threshold in
// [0, 255].
bool contrast_enhance(const Mat& src, Mat& dst, double ratio, double threshold);

// dst = 255 alpha ((src + beta) / 255) ^ gamma (a negative base counts as 0), on an 8U image with
// one or three channels; gamma > 0, alpha > 0.
bool gamma_transform(const Mat& src, Mat& dst, double gamma, double alpha, double beta);

// Unsharp masking: dst = src + factor (src - mean), mean the box mean over filter_size (borders
// reflected), rounded and saturated to src's type (8U, 16U, 16S or 32F, any channel count).
// Filter sides odd in [3, 201], factor in [0, 20].
bool emphasize(const Mat& src, Mat& dst, const Size& filter_size, float factor);

// dst = src * alpha + beta, rounded and saturated to src's type.
void scale_image(const Mat& src, Mat& dst, double alpha, double beta);

}  // namespace ovix
