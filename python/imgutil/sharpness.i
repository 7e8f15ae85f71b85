/* The sharpness measure EvaluateImageSharpness: its method, the three parameter pairs, a run on an
 * image region and the score.
 *
 * Rules of this file beyond the frame's:
 * - the pair getters write into element references (int *, double *) such as an OvVec2i or
 *   OvVec2d answers from its call operator; Python numbers are refused there;
 * - the elements of the image must lie in a live data block before the library reads them.
 * The help texts come from imgutil/sharpness_help.tsv. */

#ifndef PYOVIX_IMGUTIL_SHARPNESS_I
#define PYOVIX_IMGUTIL_SHARPNESS_I

%include "frame.i"
%include "core/mat.i"
%include "geometry/shapes.i"
%include "imgutil/sharpness_help.i"

%{
#include "ovix/imgutil/imgutil.h"
%}

namespace ovix {

class EvaluateImageSharpness {
 public:
  /* Registered with the other constants. */
  enum SharpnessMethod {};

  EvaluateImageSharpness();
  virtual ~EvaluateImageSharpness();
  bool set_sharpness_method(SharpnessMethod method);
  SharpnessMethod get_sharpness_method() const;
  bool set_differ_step(int dx, int dy);
  void get_differ_step(int &dx, int &dy) const;
  bool set_gradient_smooth_sigma(double sigma_x, double sigma_y);
  void get_gradient_smooth_sigma(double &sigma_x, double &sigma_y) const;
  bool set_bandpass_filter_range(double low, double high);
  void get_bandpass_filter_range(double &low, double &high) const;
  bool execute(Mat const &img, meridex::geometry::Rect2i const &roi);
  double get_result() const;
};

}  // namespace ovix

#endif
