/* The grey-value region search RegionSearch with its parameters, its results RegionSearchResult,
 * the result set RegionSearchResultSet and the result list OvRegionMatchResultVec; the ROI grids
 * and crops of ROIArray.
 *
 * Rules of this file beyond the frame's:
 * - the tool, results and sets are handles: a result or set handed out shares the library's
 *   state and keeps it alive after the tool or set it came from is gone;
 * - the `long` count and index cross as 32-bit ints (the library's width), their error texts
 *   still naming 'long';
 * - lists are their container proxies only, never Python lists; get_results answers a new
 *   OvRegionMatchResultVec owning copies of the results' handles;
 * - images are Mat proxies whose elements must lie in a live data block.
 * The help texts come from match/region_search_help.tsv. */

#ifndef PYOVIX_MATCH_REGION_SEARCH_I
#define PYOVIX_MATCH_REGION_SEARCH_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "core/types.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "match/region_search_help.i"

%{
#include "ovix/imgutil/imgutil.h"
#include "ovix/match/match.h"
%}

%frame_sequence(OvRegionMatchResultVec, std::vector<ovix::RegionSearchResult>)

%typemap(out, noblock=1) std::vector< ovix::RegionSearchResult,std::allocator< ovix::RegionSearchResult > > get_results {
  $result = SWIG_NewPointerObj(new std::vector<ovix::RegionSearchResult>($1), $descriptor(std::vector<ovix::RegionSearchResult> *), SWIG_POINTER_OWN);
}
%frame_proxy_only_parameter(std::vector< meridex::geometry::RotateRect2f,std::allocator< meridex::geometry::RotateRect2f > > const &rects)
%apply int { long num, long index };
%typemap(check, noblock=1) ovix::Mat const &image, ovix::Mat const &mask, ovix::Mat const &img, ovix::Mat const &src {
  if (!frame_elements_live($1)) SWIG_fail;
}

/* The enumerations' values are registered with the other constants. */
%ignore ovix::RegionSearch::AccuracyVeryFine;
%ignore ovix::RegionSearch::AccuracyFine;
%ignore ovix::RegionSearch::AccuracyCoarse;
%ignore ovix::RegionSearch::AlgorithmLinearSearch;
%ignore ovix::RegionSearch::AlgorithmLinearCNLPAS;

namespace ovix {

class RegionSearchResult {
 public:
  RegionSearchResult();
  ovix::Point2f get_position() const;
  meridex::geometry::Radian get_rotate() const;
  double get_size() const;
  double get_score() const;
  ovix::Mat get_match_region() const;
  ovix::Mat get_transform() const;
  bool is_accepted() const;
};

class RegionSearchResultSet {
 public:
  RegionSearchResultSet();
  void reset();
  long get_results_num() const;
  std::vector< ovix::RegionSearchResult,std::allocator< ovix::RegionSearchResult > > get_results() const;
  ovix::RegionSearchResult get_result(long index) const;
  void order_by_score();
  void order_by_positonX();
  void order_by_positonY();
  void order_by_angle();
  void order_by_size();
};

class RegionSearch {
 public:
  enum Accuracy {
    AccuracyVeryFine = 1,
    AccuracyFine = 2,
    AccuracyCoarse = 4
  };
  enum Algorithm {
    AlgorithmLinearSearch = 1,
    AlgorithmLinearCNLPAS = 2
  };
  RegionSearch();
  bool train(ovix::Mat const &image, ovix::Rect roi, ovix::Point2f origin);
  bool train(ovix::Mat const &image, ovix::Mat const &mask, ovix::Rect roi, ovix::Point2f origin);
  void untrain();
  bool is_trained() const;
  bool get_model_origin(ovix::Point2f &origin) const;
  bool get_train_src_image(ovix::Mat &img) const;
  bool get_train_model_image(ovix::Mat &img) const;
  bool get_train_mask_image(ovix::Mat &img) const;
  bool get_train_rect_region(ovix::Rect &rect) const;
  bool execute(ovix::Mat const &img, ovix::Rect const &roi);
  long get_result_num() const;
  ovix::RegionSearchResultSet get_result_set() const;
  ovix::Rect get_search_rect() const;
  bool set_algorithm(ovix::RegionSearch::Algorithm algo);
  ovix::RegionSearch::Algorithm get_algorithm() const;
  bool set_accuracy(ovix::RegionSearch::Accuracy accu);
  ovix::RegionSearch::Accuracy get_accuracy() const;
  bool set_pyramid_layers(int layers);
  int get_pyramid_layers() const;
  void set_auto_pyramid_layers(bool Auto = true);
  bool get_auto_pyramid_layers() const;
  bool set_rotate_extent(meridex::geometry::Radian const &low = meridex::geometry::Radian(0.0f),
                         meridex::geometry::Radian const &high = meridex::geometry::Radian(0.0f));
  void get_rotate_extent(meridex::geometry::Radian &low, meridex::geometry::Radian &high) const;
  bool set_rotate_step(meridex::geometry::Radian const &step);
  meridex::geometry::Radian get_rotate_step() const;
  void set_auto_rotate_step(bool Auto = true);
  bool get_auto_rotate_step() const;
  void set_scale_enabled(bool enable = true);
  bool get_scale_enabled() const;
  bool set_scale_step(double step);
  double get_scale_step() const;
  void set_auto_scale_step(bool Auto = true);
  bool get_auto_scale_step() const;
  bool set_accept_threshold(double accept = 0.8);
  double get_accept_threshold() const;
  bool set_num_to_find(long num = 1);
  long get_num_to_find() const;
  bool set_confusion_threshold(double conf_thre = 1.0);
  double get_confusion_threshold() const;
  bool set_overlap_threshold(double overlap = 0.6);
  double get_overlap_threshold() const;
  void set_ignore_polarity(bool ignore = true);
  bool get_ignore_polarity() const;
  void enable_full_image(bool enable = true);
  bool get_is_full_image() const;
};

class ROIArray {
 public:
  bool gen_rrect_array(meridex::geometry::RotateRect2f const &roi_range, int row, int col, int width, int height,
                       meridex::geometry::Radian const &angle,
                       std::vector< meridex::geometry::RotateRect2f,std::allocator< meridex::geometry::RotateRect2f > > &res);
  bool crop_image(std::vector< meridex::geometry::RotateRect2f,std::allocator< meridex::geometry::RotateRect2f > > const &rects,
                  ovix::Mat const &src, std::vector< ovix::Mat,std::allocator< ovix::Mat > > &imgs, bool straight);
};

}  // namespace ovix

%clear long num, long index;
%typemap(check) ovix::Mat const &image, ovix::Mat const &mask, ovix::Mat const &img, ovix::Mat const &src;
%typemap(out) std::vector< ovix::RegionSearchResult,std::allocator< ovix::RegionSearchResult > > get_results;
%typemap(in) std::vector< meridex::geometry::RotateRect2f,std::allocator< meridex::geometry::RotateRect2f > > const &rects;
%typemap(typecheck) std::vector< meridex::geometry::RotateRect2f,std::allocator< meridex::geometry::RotateRect2f > > const &rects;

#endif
