/* The local edge-preserving enhancement img_enhancement_LEP and its parameters
 * ImgEnhancementLEPParam.
 *
 * Rules of this file beyond the frame's:
 * - the pair getters write into float element references (float *) such as an OvVec2f answers
 *   from its call operator; Python numbers are refused there;
 * - the elements of the source and the destination must lie in a live data block before the
 *   library reads or replaces them.
 * The help texts come from imgutil/enhancement_help.tsv. */

#ifndef PYOVIX_IMGUTIL_ENHANCEMENT_I
#define PYOVIX_IMGUTIL_ENHANCEMENT_I

%include "frame.i"
%include "core/mat.i"
%include "imgutil/enhancement_help.i"

%{
#include "ovix/imgutil/imgutil.h"
%}

namespace ovix {

class ImgEnhancementLEPParam {
 public:
  /* Registered with the other constants. */
  enum ClipType {};

  ImgEnhancementLEPParam();
  virtual ~ImgEnhancementLEPParam();
  bool set_detail_feat_size(int size);
  int get_detail_feat_size() const;
  bool set_rough_feat_size(int size);
  int get_rough_feat_size() const;
  bool set_detail_enhance_scale(float scale);
  float get_detail_enhance_scale() const;
  bool set_rough_enhance_scale(float scale);
  float get_rough_enhance_scale() const;
  bool set_base_keep_rate(float rate);
  float get_base_keep_rate() const;
  bool set_clip_type(ClipType type);
  ClipType get_clip_type() const;
  bool set_cdf_keep_rate(float low, float high);
  void get_cdf_keep_rate(float &low, float &high) const;
  bool set_fs_keep_rate(float low, float high);
  void get_fs_keep_rate(float &low, float &high) const;
};

bool img_enhancement_LEP(Mat const &src, Mat &dst, ImgEnhancementLEPParam const &param);

}  // namespace ovix

#endif
