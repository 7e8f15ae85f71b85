#pragma once
// Linear image filters and their kernels.
//
// Common rules: every filter reads `src` (1 to 512 channels, each filtered on its own) and
// (re)allocates `dst` with src's size, src's channel count and the output depth `ddepth` (-1: src's
// depth); `dst` may be `src` itself.  Pixels outside the image come from the border mode
// (BorderTypes; kBorderConstant reads zeros; kBorderTransparent and, where stated, kBorderWrap
// are refused).  A region of a larger matrix is filtered as an image of its own: the pixels
// around it are never read.  Sums are formed in float (double for 64-bit data or a 64-bit
// output) and the result is rounded to nearest, ties to even, and saturated to the output depth.
// Row bands run on the thread pool and give the same result for any number of threads.
// Bad arguments (sizes, depths, anchors, modes) throw ArgumentsError.

#include <vector>

#include "ovix/core/mat.h"
#include "ovix/imgproc/imgproc.h"

namespace ovix {

// The source coordinate that border mode `border_type` uses for coordinate p of a row or column
// of length len; -1 for kBorderConstant outside the image.
int border_interpolate(int p, int len, BorderTypes border_type);

// ksize x 1 Gaussian coefficients summing to 1 (ktype OV_32F or OV_64F); a non-positive sigma is
// 0.3 * ((ksize - 1) * 0.5 - 1) + 0.8.
Mat get_gaussian_kernel(int ksize, double sigma, int ktype = OV_64F);

// Column kernels (ksize x 1) of the separable derivative filter of orders dx, dy: sobel kernels
// for ksize 1, 3, 5, 7 (1: no smoothing), scharr kernels for kFilterscharr (-1).  With normalize
// the smoothing kernel sums to 1 and the derivative kernel of order n is divided by
// 2^(ksize - 1 - n) (scharr: 16 and 2).
void get_derivatives_kernels(Mat& kx, Mat& ky, int dx, int dy, int ksize, bool normalize = false,
                             int ktype = OV_32F);

// ksize Gabor kernel: exp(-(x'^2 + gamma^2 y'^2) / (2 sigma^2)) * cos(2 pi x' / lambd + psi),
// x' = x cos(theta) + y sin(theta), y' = -x sin(theta) + y cos(theta), centred.
Mat get_gabor_kernel(Size ksize, double sigma, double theta, double lambd, double gamma,
                     double psi = 1.5707963267948966, int ktype = OV_64F);

// Correlation with a one-channel float kernel (anchor (-1, -1): its centre), plus delta.
void filter2d(const Mat& src, Mat& dst, int ddepth, const Mat& kernel, Point anchor = Point(-1, -1),
              double delta = 0, BorderTypes border_type = kBorderDefault);

// The row kernel kernelX, then the column kernel kernelY, plus delta.
void separable_filter2d(const Mat& src, Mat& dst, int ddepth, const Mat& kernelX, const Mat& kernelY,
                        Point anchor = Point(-1, -1), double delta = 0, BorderTypes border_type = kBorderDefault);

// Gaussian smoothing; a zero ksize side is derived from its sigma (round(6 sigma + 1) for 8-bit
// data, round(8 sigma + 1) otherwise, made odd), a zero sigmaY equals sigmaX and zero sigmas are
// derived from ksize as get_gaussian_kernel does.  kBorderWrap is refused.  8-bit images are
// smoothed in integer arithmetic: their means lie within about 0.01 of the exact ones before
// rounding, so a result may differ from the exact sum's rounding by one grey level.
void gaussian_blur(const Mat& src, Mat& dst, Size ksize, double sigmaX, double sigmaY = 0,
                   BorderTypes border_type = kBorderDefault);

// Sum over the ksize window (divided by its area when normalize); sqr_box_filter sums squares.
void box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor = Point(-1, -1),
                bool normalize = true, BorderTypes border_type = kBorderDefault);
void sqr_box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor = Point(-1, -1),
                    bool normalize = true, BorderTypes border_type = kBorderDefault);

// Derivative of orders dx, dy by the separable sobel (or scharr) kernels, times scale, plus delta.
void sobel(const Mat& src, Mat& dst, int ddepth, int dx, int dy, int ksize = 3, double scale = 1,
           double delta = 0, BorderTypes border_type = kBorderDefault);
void scharr(const Mat& src, Mat& dst, int ddepth, int dx, int dy, double scale = 1, double delta = 0,
            BorderTypes border_type = kBorderDefault);
// Sum of the second derivatives in x and y (ksize 1: the 3 x 3 kernel 0 1 0 / 1 -4 1 / 0 1 0).
void laplacian(const Mat& src, Mat& dst, int ddepth, int ksize = 1, double scale = 1, double delta = 0,
               BorderTypes border_type = kBorderDefault);
// First derivatives of an 8-bit one-channel image by the 3 x 3 sobel kernels, as 16-bit signed
// images (kBorderDefault or kBorderReplicate).
void spatial_gradient(const Mat& src, Mat& dx, Mat& dy, BorderTypes border_type = kBorderDefault);

}  // namespace ovix

namespace ovix {

// Every kernel side is at most 8191 (ArgumentsError beyond), the bilateral radius at most 512.

// Median over a ksize x ksize window (odd ksize from 3), borders replicated, each channel on its
// own; 1, 3 or 4 channels of 8U (ksize up to 255), or of 16U and 32F (ksize up to 9).
void median_blur(const Mat& src, Mat& dst, int ksize);

// Edge map (255 on edges, 0 elsewhere, 8-bit one channel) of an 8-bit image with 1 to 4 channels
// (per pixel the channel with the largest gradient): sobel gradients of aperture ksize (3, 5 or 7;
// bit kCannyL2Gradient of ksize also asks for the L2 norm), non-maximum suppression along the
// gradient direction and hysteresis between the smaller threshold (linking) and the larger
// (strong edges), followed with an explicit stack.
void canny(const Mat& image, Mat& edges, double threshold1, double threshold2, int ksize = 3,
           bool L2gradient = false);

}  // namespace ovix

namespace ovix {

// Edge-preserving smoothing: each pixel becomes the mean of its neighbours within radius d/2
// (d <= 0: 1.5 sigma_space, rounded) weighted by exp(-r^2 / (2 sigma_space^2)) for the distance r
// and exp(-c^2 / (2 sigma_color^2)) for the colour difference c (the sum of the channels' absolute
// differences).  8U or 32F, 1 or 3 channels; non-positive sigmas count as 1.
void bilateral_filter(const Mat& src, Mat& dst, int d, double sigma_color, double sigma_space,
                      BorderTypes border_type = kBorderDefault);

// Approximately Gaussian smoothing in constant time per pixel: the triangular kernel of half-width
// r = ksize / 2 (weights 1, 2, ..., r + 1, ..., 2, 1) along x and then along y, as the running sums
// of the stack-blur method compute it, divided by (r + 1)^2 per direction, borders replicated.
// 8U, 16U, 16S or 32F, any channel count; both sides of ksize odd and positive.
void stack_blur(const Mat& src, Mat& dst, Size ksize);

}  // namespace ovix
