/* Regions (Region): run-length parts built from images, geometries and run codings, their
 * measures, gray statistics, morphology, set operations, features, selection and sorting; the
 * selection criterion OvRegionSelectFeature and the containers ShortVec, OvRegionVec and
 * OvRegionSelectFeatureVec.
 *
 * Rules of this file beyond the frame's:
 * - the measures' sequences of geometry values, and find_contours' sequence of multi-polygons,
 *   come out as new owned container proxies (RadianVec, Circle2fVec, Ellipse2fVec and
 *   MultiPolygon2iVec are registered here for them);
 * - criteria are taken only as OvRegionSelectFeatureVec proxies; the feature list of
 *   region_features has no Python class and converts no Python sequence.
 * The help texts come from region/region_help.tsv. */

#ifndef PYOVIX_REGION_REGION_I
#define PYOVIX_REGION_REGION_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "geometry/measures.i"
%include "measure/calipers.i"
%include "region/region_help.i"

%{
#include "ovix/region/region.h"
%}

%frame_sequence(ShortVec, std::vector<short>)
%frame_sequence(Circle2fVec, std::vector<meridex::geometry::Circle2f>)
%frame_sequence(Ellipse2fVec, std::vector<meridex::geometry::Ellipse2f>)
%frame_sequence(MultiPolygon2iVec, std::vector<meridex::geometry::MultiPolygon2i>)

%frame_owned_container_result(std::vector<meridex::geometry::Point2f>)
%frame_owned_container_result(std::vector<meridex::geometry::Radian>)
%frame_owned_container_result(std::vector<meridex::geometry::Rect2i>)
%frame_owned_container_result(std::vector<meridex::geometry::RotateRect2f>)
%frame_owned_container_result(std::vector<meridex::geometry::Ring2i>)
%frame_owned_container_result(std::vector<meridex::geometry::Circle2f>)
%frame_owned_container_result(std::vector<meridex::geometry::Ellipse2f>)
%frame_owned_container_result(std::vector<meridex::geometry::MultiPolygon2i>)

/* Named, so that it holds over the sequence typemaps its %template (after the class) brings. */
%frame_proxy_only_parameter(std::vector< ovix::Region::SelectFeature > const &feats)

%feature("flatnested") ovix::Region::SelectFeature;
%rename(OvRegionSelectFeature) ovix::Region::SelectFeature;

namespace ovix {

class Region {
 public:
  enum RegionMorphType {};
  enum RegionMorphShape {};
  enum FeatureType {};
  enum SelectLogic {};
  enum ShapeTransType {};
  enum SortMode {};

  struct SelectFeature {
    ovix::Region::FeatureType type;
    double min;
    double max;
    bool invert;
  };

  Region();
  Region(const Region &rhs);
  Region(Region &&rhs);
  Region(const Mat &img, int low = 128, int high = 255, bool invert = false, const Mat &mask = Mat());
  Region(const Mat &img, int low, int high, bool invert, const meridex::geometry::IGeometry &geometry);
  Region(const meridex::geometry::IGeometry &geometry);
  Region(const std::vector<short> &row, const std::vector<short> &col_begin, const std::vector<short> &col_end);
  virtual ~Region();

  size_t size() const;
  unsigned char label() const;
  bool empty(int index = 0) const;
  Region get_region(size_t index) const;
  void get_region_runs(std::vector<short> &row, std::vector<short> &col_begin, std::vector<short> &col_end) const;
  Region concat(const Region &rhs) const;
  Region transform_translate(int dx, int dy) const;
  Mat to_mat(const Size &img_size = Size()) const;
  std::vector<meridex::geometry::MultiPolygon2i> find_contours(bool include_inners = true, bool pixel_edge_boundary = false) const;
  meridex::geometry::MultiPolygon2f convert_to_multipolygon2f() const;

  std::vector<double> area() const;
  std::vector<meridex::geometry::Point2f> mass_center() const;
  std::vector<meridex::geometry::Point2f> geom_center() const;
  std::vector<double> x_second_moment() const;
  std::vector<double> y_second_moment() const;
  std::vector<meridex::geometry::Radian> orientation() const;
  std::vector<double> circularity() const;
  std::vector<double> roundness() const;
  std::vector<double> convexity() const;
  std::vector<double> compactness() const;
  std::vector<double> rectangularity() const;
  std::vector<meridex::geometry::Rect2i> bounding_box() const;
  std::vector<meridex::geometry::RotateRect2f> min_area_rect() const;
  std::vector<meridex::geometry::Rect2i> inner_rectangle() const;
  std::vector<meridex::geometry::Circle2f> bounding_circle() const;
  std::vector<meridex::geometry::Circle2f> inner_circle() const;
  std::vector<meridex::geometry::Ellipse2f> elliptic_axis() const;
  std::vector<meridex::geometry::Ring2i> convex_hull() const;
  bool min_max_gray(const Mat &img, std::vector<double> &min_val, std::vector<double> &max_val) const;
  bool mean_gray(const Mat &img, std::vector<double> &mean_val) const;
  bool mean_std_dev_gray(const Mat &img, std::vector<double> &mean_val, std::vector<double> &std_dev_val) const;
  bool cover_point(const Point2f &point) const;

  Region dilation_rectangle(const Size &ksize) const;
  Region erosion_rectangle(const Size &ksize) const;
  Region opening_rectangle(const Size &ksize) const;
  Region closing_rectangle(const Size &ksize) const;
  Region dilation_circle(double radius) const;
  Region erosion_circle(double radius) const;
  Region opening_circle(double radius) const;
  Region closing_circle(double radius) const;
  Region morphology(ovix::Region::RegionMorphType type, const Size &ksize, ovix::Region::RegionMorphShape shape = kMorphRect) const;
  Region fill_up(double min_area = 0.0, double max_area = DBL_MAX) const;
  Region connection() const;
  Region shape_transform(ovix::Region::ShapeTransType type) const;
  Region intersection(const Region &rhs) const;
  Region union2(const Region &rhs) const;
  Region difference(const Region &rhs) const;
  Region symm_difference(const Region &rhs) const;
  Region union_all() const;
  Region complement(const meridex::geometry::Rect2i &range = meridex::geometry::Rect2i()) const;

  std::vector<double> region_features(const std::vector<ovix::Region::FeatureType> &types) const;
  std::vector<double> region_features(ovix::Region::FeatureType type) const;
  Region select_shape(const std::vector<ovix::Region::SelectFeature> &feats, ovix::Region::SelectLogic logic = kAnd) const;
  Region sort_region(ovix::Region::SortMode mode, int axis = 0, bool reverse = false, double overlap = 0.15) const;
  Region sort_by_feature(ovix::Region::FeatureType type, bool ascending = false) const;
};

}  // namespace ovix

%typemap(out) std::vector<meridex::geometry::Point2f>;
%typemap(out) std::vector<meridex::geometry::Radian>;
%typemap(out) std::vector<meridex::geometry::Rect2i>;
%typemap(out) std::vector<meridex::geometry::RotateRect2f>;
%typemap(out) std::vector<meridex::geometry::Ring2i>;
%typemap(out) std::vector<meridex::geometry::Circle2f>;
%typemap(out) std::vector<meridex::geometry::Ellipse2f>;
%typemap(out) std::vector<meridex::geometry::MultiPolygon2i>;

%frame_sequence(OvRegionVec, std::vector<ovix::Region>)
%frame_sequence(OvRegionSelectFeatureVec, std::vector<ovix::Region::SelectFeature>)

#endif
