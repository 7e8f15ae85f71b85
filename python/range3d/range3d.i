/* Range images and the tools that measure them: RangeImage, RangeImageProcessor, Plane3DEstimator,
 * VolumeCalculator and HeightCalculator.  Outputs come back through the caller's objects: double *
 * and int * element views (OvVec*d(i), OvVec*i(i), OvMatx*1d.val), the Plane3D and RangeImage
 * passed in, and a ULongLongVec for the histogram.  The image data is a view that keeps its owner
 * alive, and so is the list of fitted points (an OvPoint3dVec showing the estimator's current
 * points).  The enumeration values are module constants (constants.tsv).  The help texts come
 * from range3d/range3d_help.tsv. */

#ifndef PYOVIX_RANGE3D_RANGE3D_I
#define PYOVIX_RANGE3D_RANGE3D_I

%include "frame.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "core/types.i"
%include "core/vec.i"
%include "core/mat.i"
%include "imgproc/warp.i"
%include "shape3d/shapes.i"
%include "arithm/detail/array_args.i"
%include "range3d/range3d_help.i"

%{
#include "ovix/range3d/range3d.h"
%}

/* The histogram's counts. */
%frame_sequence(ULongLongVec, std::vector<unsigned long long>)

/* The sample points take a Point2iVec (or a point sequence deriving from it) only. */
%apply SWIGTYPE const & { std::vector< meridex::geometry::Point2i > const &pts };

%frame_container_reference_view(std::vector< ovix::Point3d >, get_fitted_points)

/* The non-const overload stays in the prototype list; the const one always serves. */
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) ovix::RangeImage::get_image_data;

%arithm_out_reference(double, x_offset)
%arithm_out_reference(double, y_offset)
%arithm_out_reference(double, z_offset)
%arithm_out_reference(double, x_resolution)
%arithm_out_reference(double, y_resolution)
%arithm_out_reference(double, z_resolution)
%arithm_out_reference(double, low_tail_frac)
%arithm_out_reference(double, high_tail_frac)
%arithm_out_reference(double, low_height)
%arithm_out_reference(double, high_height)
%arithm_out_reference(double, volume)
%arithm_out_pointer(int, used_pixel_count, 1)

namespace ovix {

class RangeImage {
 public:
  RangeImage();
  virtual ~RangeImage();
  ovix::RangeImage clone() const;
  bool empty() const;
  ovix::Size size() const;
  bool set_image_data(ovix::Mat const &img, bool copy = false);
  ovix::Mat const &get_image_data() const;
  ovix::Mat get_image_data();
  void set_offset(double x_offset, double y_offset, double z_offset);
  void get_offset(double &x_offset, double &y_offset, double &z_offset) const;
  void set_resolution(double x_resolution, double y_resolution, double z_resolution);
  void get_resolution(double &x_resolution, double &y_resolution, double &z_resolution) const;
};

class RangeImageProcessor {
 public:
  enum OuterFillType {};
  RangeImageProcessor();
  virtual ~RangeImageProcessor();
  static bool transform_height(ovix::RangeImage const &src, ovix::RangeImage &dst, ovix::Plane3D const &base_plane,
                               bool align_z = false, double bias = 0.0,
                               ovix::RangeImageProcessor::OuterFillType type = kFillZero);
  static bool range_filter(ovix::RangeImage const &src, ovix::RangeImage &dst, ovix::Plane3D const &base_plane,
                           double low_height, double high_height, bool keep_in_range = true, bool align_z = false,
                           ovix::RangeImageProcessor::OuterFillType type = kFillZero);
};

class Plane3DEstimator {
 public:
  enum PointSampleType {};
  Plane3DEstimator();
  virtual ~Plane3DEstimator();
  void set_keep_fit_points(bool keep = true);
  bool keep_fit_points() const;
  void set_points_sample_type(ovix::Plane3DEstimator::PointSampleType type);
  ovix::Plane3DEstimator::PointSampleType get_points_sample_type() const;
  bool set_neighbor_window(ovix::Size const &win_size);
  ovix::Size get_neighbor_window() const;
  bool set_mask(ovix::Mat const &mask);
  ovix::Mat get_mask() const;
  void set_mask_offset(meridex::geometry::Point2i const &offset);
  meridex::geometry::Point2i get_mask_offset() const;
  void clear_mask();
  bool execute(ovix::RangeImage const &range_img, std::vector< meridex::geometry::Point2i > const &pts,
               ovix::Plane3D &plane3d);
  bool execute(ovix::RangeImage const &range_img, meridex::geometry::Rect2i const &region, ovix::Plane3D &plane3d);
  double get_rms() const;
  std::vector< ovix::Point3d > const &get_fitted_points() const;
};

class VolumeCalculator {
 public:
  VolumeCalculator();
  virtual ~VolumeCalculator();
  bool set_mask(ovix::Mat const &mask);
  ovix::Mat get_mask() const;
  void set_mask_offset(meridex::geometry::Point2i const &offset);
  meridex::geometry::Point2i get_mask_offset() const;
  void clear_mask();
  bool set_minimum_height(double height_thresh);
  double get_minimum_height() const;
  bool execute(ovix::RangeImage const &range_img, meridex::geometry::Rect2i const &region,
               ovix::Plane3D const &plane, double &volume, int *used_pixel_count = 0);
};

class HeightCalculator {
 public:
  enum HeightFilterType {};
  HeightCalculator();
  virtual ~HeightCalculator();
  bool set_mask(ovix::Mat const &mask);
  ovix::Mat get_mask() const;
  void set_mask_offset(meridex::geometry::Point2i const &offset);
  meridex::geometry::Point2i get_mask_offset() const;
  void clear_mask();
  void need_histogram(bool flag = true);
  bool get_need_histogram() const;
  bool set_tail_frac(double low_tail_frac, double high_tail_frac);
  void get_tail_frac(double &low_tail_frac, double &high_tail_frac) const;
  bool set_height_range(double low_height, double high_height);
  void get_height_range(double &low_height, double &high_height) const;
  void set_height_filter_type(ovix::HeightCalculator::HeightFilterType type);
  ovix::HeightCalculator::HeightFilterType get_height_filter_type() const;
  bool execute(ovix::RangeImage const &range_img, meridex::geometry::Rect2i const &region, ovix::Plane3D const &plane);
  double get_mean() const;
  double get_median() const;
  double get_minimum() const;
  double get_maximum() const;
  double get_low_tail() const;
  double get_high_tail() const;
  double get_sigma() const;
  unsigned long long get_used_pixel_count() const;
  bool compute_histogram(int bins, double range_min, double range_max, std::vector< unsigned long long > &hist);
};

}  // namespace ovix

%clear double &x_offset, double &y_offset, double &z_offset, double &x_resolution, double &y_resolution,
    double &z_resolution, double &low_tail_frac, double &high_tail_frac, double &low_height, double &high_height,
    double &volume, int *used_pixel_count;
%clear std::vector< meridex::geometry::Point2i > const &pts;
%clear std::vector< ovix::Point3d > const &get_fitted_points;

#endif
