/* Blob values (BlobExc) and the extended blob extraction tool (ExtractBlobsExc), with the blob
 * list OvBlobExcVec.
 *
 * Rules of this file beyond the frame's:
 * - a BlobExc is a handle on a shared blob: the tool's get_blob and get_all_blobs answer new
 *   handles on the tool's own blobs (changing them changes the tool's blobs, as a view would),
 *   which stay valid after the tool is gone or runs again;
 * - blob lists are taken only as OvBlobExcVec proxies, never converted from Python sequences.
 * The help texts come from blob/blobs_help.tsv. */

#ifndef PYOVIX_BLOB_BLOBS_I
#define PYOVIX_BLOB_BLOBS_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "imgproc/morphology.i"
%include "blob/blobs_help.i"

%{
#include "ovix/blob/blob.h"
%}

namespace ovix {
class BlobExc;
}

%frame_sequence(OvBlobExcVec, std::vector<ovix::BlobExc>)
%frame_proxy_only_container(std::vector<ovix::BlobExc>)

/* The tool's blobs as new handles on them (see above). */
%typemap(out) ovix::BlobExc const & get_blob {
  $result = SWIG_NewPointerObj(new ovix::BlobExc(*$1), $descriptor(ovix::BlobExc *), SWIG_POINTER_OWN);
}
%typemap(out) std::vector<ovix::BlobExc> const & get_all_blobs {
  $result = SWIG_NewPointerObj(new std::vector<ovix::BlobExc>(*$1),
                               $descriptor(std::vector<ovix::BlobExc, std::allocator<ovix::BlobExc> > *),
                               SWIG_POINTER_OWN);
}
%typemap(out) std::vector<meridex::geometry::Ring2i> get_contours {
  $result = SWIG_NewPointerObj(new std::vector<meridex::geometry::Ring2i>($1),
                               $descriptor(std::vector<meridex::geometry::Ring2i, std::allocator<meridex::geometry::Ring2i> > *),
                               SWIG_POINTER_OWN);
}

namespace ovix {

enum BlobConnectivityType {};

class BlobExc {
 public:
  BlobExc();
  BlobExc(const BlobExc &blob);
  BlobExc(BlobExc &&blob);
  BlobExc(const Mat &img, int low, int high, bool invert, const meridex::geometry::IGeometry &roi);
  BlobExc(const Mat &img, int low = 128, int high = 255, bool invert = false);
  BlobExc(const meridex::geometry::IGeometry &geometry);
  virtual ~BlobExc();

  BlobExc clone() const;
  Mat to_mat(const Size &img_size = Size()) const;
  bool empty() const;
  int parent() const;
  int prev_sibling() const;
  int next_sibling() const;
  int first_child() const;
  int last_child() const;
  std::vector<int> all_children() const;
  int children_count() const;
  int id() const;
  unsigned char label() const;
  bool filtered() const;
  double area() const;
  meridex::geometry::Point2f get_mass_center() const;
  meridex::geometry::Point2f get_geom_center() const;
  double get_x_moment() const;
  double get_y_moment() const;
  meridex::geometry::Radian get_angle() const;
  double get_circularity() const;
  double get_roundness() const;
  double get_convexity() const;
  double get_compactness() const;
  double get_rectangularity() const;
  meridex::geometry::MultiPoint2i get_inner_points() const;
  meridex::geometry::Ring2i get_contour() const;
  meridex::geometry::Polygon2i get_region() const;
  meridex::geometry::MultiPolygon2i get_all_regions() const;
  int get_boundary_length() const;
  double get_perimeter() const;
  meridex::geometry::Rect2i get_bbox() const;
  meridex::geometry::RotateRect2f get_min_area_rect() const;
  meridex::geometry::Circle2f get_min_enclosing_circle() const;
  meridex::geometry::Circle2f get_max_inscribed_circle() const;
  double get_min_gray_val(const Mat &img = Mat()) const;
  double get_max_gray_val(const Mat &img = Mat()) const;
  double get_mean_gray_val(const Mat &img = Mat()) const;
  double get_std_dev_gray_val(const Mat &img = Mat()) const;
  void morphology(MorphologyTypes op, MorphShapes shape, const Size &ksize);
  void connection(std::vector<BlobExc> &blobs, BlobConnectivityType type = kForegroundOnly,
                  const Range &row_range = Range(), const Range &col_range = Range()) const;
  int connect_num() const;
  int holes_num() const;
  bool cover_point(const Point2f &point) const;
  void intersection_with(const BlobExc &blob);
  static void blob_intersection(const std::vector<BlobExc> &src, BlobExc &dst);
  void union_with(const BlobExc &blob);
  static void blob_union(const std::vector<BlobExc> &src, BlobExc &dst);
  void complement(const Range &row_range = Range(), const Range &col_range = Range());
  static void blob_complement(const BlobExc &src, BlobExc &dst, const Range &row_range = Range(),
                              const Range &col_range = Range());
  static void blob_difference(const BlobExc &src1, const BlobExc &src2, BlobExc &dst);
  static void blob_symm_difference(const BlobExc &src1, const BlobExc &src2, BlobExc &dst);
  void fill_up(double min_area = 0.0, double max_area = DBL_MAX);
  static void blob_fill_up(const BlobExc &src, BlobExc &dst, double min_area = 0.0, double max_area = DBL_MAX);
};

class ExtractBlobsExc {
 public:
  enum FilterType {};
  enum FilterLogic {};

  ExtractBlobsExc();
  virtual ~ExtractBlobsExc();
  void set_segment_thresh(int thresh, bool invert = false);
  void set_segment_thresh_range(int low, int high, bool invert = false);
  void set_segment_mean_std_dev(double low_ratio, double high_ratio, bool invert = false);
  void set_segment_adaptive(int block_size, double c = 0.0, bool invert = false);
  void add_morph_ops(MorphologyTypes op, MorphShapes shape, const Size &ksize);
  void clear_morph_ops();
  void set_connectivity_type(BlobConnectivityType connect_type);
  void clear_connectivity_type();
  void set_minimum_area(int area);
  void add_filter(FilterType type, double low_limit, double high_limit, bool invert = false);
  void set_filter_logic(FilterLogic logic);
  void clear_filters();
  void set_sort(FilterType type, bool ascending = false);
  void clear_sort();
  void set_fill_up(bool fill_up = false, double min_area = 0.0, double max_area = DBL_MAX);
  void set_cal_gray_val(bool cal = false);
  bool execute(const Mat &img, const meridex::geometry::IGeometry &roi);
  bool execute(const Mat &img);
  const BlobExc &get_blob(int index) const;
  const std::vector<BlobExc> &get_all_blobs() const;
  void draw_blob(Mat &img, int index = -1) const;
  int blob_count() const;
  std::vector<meridex::geometry::Ring2i> get_contours();
  bool to_multipolygon(meridex::geometry::MultiPolygon2i &polygons, bool include_inners = false) const;
};

}  // namespace ovix

%typemap(out) ovix::BlobExc const & get_blob;
%typemap(out) std::vector<ovix::BlobExc> const & get_all_blobs;
%typemap(out) std::vector<meridex::geometry::Ring2i> get_contours;

#endif
