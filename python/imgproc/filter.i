/* Image filters: thresholds, smoothing, linear filters and their kernels, derivatives and edges.
 *
 * Each function is the library function itself; a shorter form of a function with defaults is
 * one overload per argument count, which SWIG's overload choice tells apart.
 *
 * Rules of this file beyond the frame's:
 * - a flag (normalize, L2gradient) is a Python bool and nothing else;
 * - the elements of every image argument must lie in a live data block (its header fields are
 *   writable from Python) before the library reads or writes them.
 * The help texts come from imgproc/filter_help.tsv. */

#ifndef PYOVIX_IMGPROC_FILTER_I
#define PYOVIX_IMGPROC_FILTER_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "imgproc/filter_help.i"

%{
#include "ovix/imgproc.h"
%}

%define %filter_flag(NAME)
%typemap(typecheck, precedence=SWIG_TYPECHECK_BOOL, noblock=1) bool NAME {
  $1 = PyBool_Check($input) ? 1 : 0;
}
%typemap(in, noblock=1) bool NAME {
  if (!PyBool_Check($input)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = $input == Py_True;
}
%enddef
%filter_flag(normalize)
%filter_flag(L2gradient)

namespace ovix {

/* The enumerations as SWIG sees them: ints passed on unchecked against their enumerators (the
   module registers the enumerators as constants of their own). */
enum BorderTypes {};
enum ThresholdTypes {};
enum AdaptiveThresholdTypes {};
enum AdaptiveThresholdForegroundTypes {};

double threshold(const Mat &src, Mat &dst, double thresh, double maxval, ThresholdTypes type);
void adaptive_threshold(const Mat &src, Mat &dst, double maxval, AdaptiveThresholdTypes adaptive_method,
                        ThresholdTypes type, int block_size, double c = 0);
void adaptive_threshold(const Mat &src, Mat &dst, double maxval, AdaptiveThresholdTypes adaptive_method,
                        AdaptiveThresholdForegroundTypes type, const Size &block_size, double c = 0);
void auto_threshold(const Mat &src, Mat &dst, double sigma);

void gaussian_blur(const Mat &src, Mat &dst, Size ksize, double sigmaX, double sigmaY = 0,
                   BorderTypes border_type = kBorderDefault);
void stack_blur(const Mat &src, Mat &dst, Size ksize);
void bilateral_filter(const Mat &src, Mat &dst, int d, double sigma_color, double sigma_space,
                      BorderTypes border_type = kBorderDefault);
void box_filter(const Mat &src, Mat &dst, int ddepth, Size ksize, Point anchor = Point(-1, -1),
                bool normalize = true, BorderTypes border_type = kBorderDefault);
void sqr_box_filter(const Mat &src, Mat &dst, int ddepth, Size ksize, Point anchor = Point(-1, -1),
                    bool normalize = true, BorderTypes border_type = kBorderDefault);
void median_blur(const Mat &src, Mat &dst, int ksize);

void filter2d(const Mat &src, Mat &dst, int ddepth, const Mat &kernel, Point anchor = Point(-1, -1),
              double delta = 0, BorderTypes border_type = kBorderDefault);
void separable_filter2d(const Mat &src, Mat &dst, int ddepth, const Mat &kernelX, const Mat &kernelY,
                        Point anchor = Point(-1, -1), double delta = 0, BorderTypes border_type = kBorderDefault);
Mat get_gaussian_kernel(int ksize, double sigma, int ktype = 6);
void get_derivatives_kernels(Mat &kx, Mat &ky, int dx, int dy, int ksize, bool normalize = false, int ktype = 5);
Mat get_gabor_kernel(Size ksize, double sigma, double theta, double lambd, double gamma,
                     double psi = 1.5707963267948966, int ktype = 6);
int border_interpolate(int p, int len, BorderTypes border_type);

void sobel(const Mat &src, Mat &dst, int ddepth, int dx, int dy, int ksize = 3, double scale = 1, double delta = 0,
           BorderTypes border_type = kBorderDefault);
void spatial_gradient(const Mat &src, Mat &dx, Mat &dy, BorderTypes border_type = kBorderDefault);
void scharr(const Mat &src, Mat &dst, int ddepth, int dx, int dy, double scale = 1, double delta = 0,
            BorderTypes border_type = kBorderDefault);
void laplacian(const Mat &src, Mat &dst, int ddepth, int ksize = 1, double scale = 1, double delta = 0,
               BorderTypes border_type = kBorderDefault);
void canny(const Mat &image, Mat &edges, double threshold1, double threshold2, int ksize = 3,
           bool L2gradient = false);

}  // namespace ovix

#endif
