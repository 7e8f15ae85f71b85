/* Histograms and global intensity transforms: histogram (over an image list, or per channel of
 * one image), histogram_equalization, histogram_specification (to a Histogram or to an image),
 * illumination_correction, contrast_enhance, gamma_transform, emphasize, scale_image.
 *
 * Rules of this file beyond the frame's: the elements of every image argument must lie in a live
 * data block before the library reads or writes them; image lists are OvMatVec proxies only.
 * The help texts come from imgproc/histogram_help.tsv. */

#ifndef PYOVIX_IMGPROC_HISTOGRAM_I
#define PYOVIX_IMGPROC_HISTOGRAM_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "core/matvec.i"
%include "imgutil/values.i"
%include "imgproc/histogram_help.i"

%{
#include "ovix/imgproc/histogram.h"
%}

/* A truth value is a bool and nothing else. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_BOOL, noblock=1) bool cal_mean_std_dev {
  $1 = PyBool_Check($input) ? 1 : 0;
}
%typemap(in, noblock=1) bool cal_mean_std_dev {
  if (!PyBool_Check($input)) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = $input == Py_True;
}

namespace ovix {

void histogram(std::vector<Mat> const &images, Histogram &hist, int bins, int hist_min, int hist_max,
               Mat const &mask = Mat(), bool cal_mean_std_dev = false);
void histogram(Mat const &src, Histogram &hist0, Histogram &hist1, Histogram &hist2, Mat const &mask = Mat());
bool histogram_equalization(Mat const &src, Mat &dst, Mat const &mask = Mat());
bool histogram_specification(Mat const &src, Mat &dst, Histogram &hist, Mat const &mask = Mat());
bool histogram_specification(Mat const &src, Mat &dst, Mat const &target, Mat const &mask = Mat());
bool illumination_correction(Mat const &src, Mat &dst, double base);
bool illumination_correction(Mat const &src, Mat &dst, Mat const &base_img);
bool contrast_enhance(Mat const &src, Mat &dst, double ratio, double threshold);
bool gamma_transform(Mat const &src, Mat &dst, double gamma, double alpha, double beta);
bool emphasize(Mat const &src, Mat &dst, Size const &filter_size, float factor);
void scale_image(Mat const &src, Mat &dst, double alpha, double beta);

}  // namespace ovix

%clear bool cal_mean_std_dev;

#endif
