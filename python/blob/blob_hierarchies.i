/* The first-generation blob extraction tool (ExtractBlobs), its blob hierarchies and blobs
 * (BlobHierarchies, Blob: shared-pointer proxies) and the step list OvBlobMorphOpTypeVec.
 *
 * Rules of this file beyond the frame's: hierarchies and blobs own their data, so their proxies
 * stay valid after the tool is gone or runs again; an empty shared pointer comes back as None.
 * The help texts come from blob/blob_hierarchies_help.tsv. */

#ifndef PYOVIX_BLOB_BLOB_HIERARCHIES_I
#define PYOVIX_BLOB_BLOB_HIERARCHIES_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "blob/blob_hierarchies_help.i"

%{
#include "ovix/blob/blob.h"
%}

%nodefaultctor ovix::BlobHierarchies;
%shared_ptr(ovix::Blob)
%shared_ptr(ovix::BlobHierarchies)

%frame_shared_ptr_self(ovix::Blob)
%frame_shared_ptr_self(ovix::BlobHierarchies)

namespace ovix {
class Blob;
}

%frame_sequence(OvBlobVec, std::vector<std::shared_ptr<ovix::Blob> >)
%frame_proxy_only_container(std::vector<ovix::ExtractBlobs::MorphOpType>)

/* New owning containers of the results. */
%typemap(out) std::vector<std::shared_ptr<ovix::Blob> > get_all_blobs {
  $result = SWIG_NewPointerObj(new std::vector<std::shared_ptr<ovix::Blob> >($1),
                               $descriptor(std::vector<std::shared_ptr<ovix::Blob>, std::allocator<std::shared_ptr<ovix::Blob> > > *),
                               SWIG_POINTER_OWN);
}
%typemap(out) std::vector<meridex::geometry::Ring2i> get_contours {
  $result = SWIG_NewPointerObj(new std::vector<meridex::geometry::Ring2i>($1),
                               $descriptor(std::vector<meridex::geometry::Ring2i, std::allocator<meridex::geometry::Ring2i> > *),
                               SWIG_POINTER_OWN);
}

namespace ovix {

class Blob {
 public:
  typedef std::shared_ptr<Blob> Ptr;
  Blob();
  virtual ~Blob();
  Ptr parent() const;
  Ptr prev_sibling() const;
  Ptr next_sibling() const;
  Ptr first_child() const;
  Ptr last_child() const;
  bool empty() const;
  int child_count() const;
  int id() const;
  int label() const;
  bool filtered();
  bool clipped() const;
  double area() const;
  meridex::geometry::Point2f get_mass_center() const;
  meridex::geometry::Point2f get_geom_center() const;
  meridex::geometry::Rect2i get_bbox() const;
  meridex::geometry::RotateRect2f get_min_area_bbox() const;
  double get_x_moment() const;
  double get_y_moment() const;
  double get_min_moment() const;
  double get_max_moment() const;
  meridex::geometry::Radian get_angle() const;
  double get_elongation() const;
  meridex::geometry::RotateRect2f get_principal_bbox() const;
  double get_min_gray_val() const;
  double get_max_gray_val() const;
  double get_avg_gray_val() const;
  double get_stddiv_gray_val() const;
  int get_boundary_length() const;
  double get_perimeter() const;
  double get_circularity() const;
  double get_roundness() const;
  double get_compactness() const;
  meridex::geometry::Ring2i get_contour() const;
  meridex::geometry::Polygon2i get_region() const;
  meridex::geometry::MultiPoint2i get_inner_points() const;
};

class BlobHierarchies {
 public:
  enum ConnectivityType {};
  enum FilterType {};
  virtual ~BlobHierarchies();
  ConnectivityType connectivity_type() const;
  int minimum_blob_area() const;
  Blob::Ptr first_top() const;
  Blob::Ptr last_top() const;
  Blob::Ptr get_blob(int index) const;
  bool draw_blob(Mat &blob_img, int index = 0) const;
  int blob_count() const;
  std::vector<Blob::Ptr> get_all_blobs() const;
  std::vector<meridex::geometry::Ring2i> get_contours();
  bool to_multipolygon(meridex::geometry::MultiPolygon2i &polygons) const;
  void set_filter(FilterType type, double low, double high);
  void clear_filters();
  void sort(FilterType type, bool ascending);
  void clear_sort();
};

class ExtractBlobs {
 public:
  enum MorphOpType {};
  ExtractBlobs();
  virtual ~ExtractBlobs();
  void segment_thresh(int thresh, bool invert = false);
  bool set_mask(const Mat &mask);
  void set_mask_offset(const meridex::geometry::Point2i &offset);
  void clear_mask();
  static bool get_morph_ops_vec(std::vector<MorphOpType> &morph_ops, MorphOpType type, Size kernel_size);
  void morph_ops(const std::vector<MorphOpType> &ops);
  void connectivity_type(BlobHierarchies::ConnectivityType type);
  void set_minimum_area(int area);
  bool execute(const Mat &gray_img, const meridex::geometry::Rect2i &roi);
  bool execute(const Mat &gray_img, const meridex::geometry::Circle2f &roi);
  bool execute(const Mat &gray_img, const meridex::geometry::Ring2i &roi);
  std::shared_ptr<BlobHierarchies> get_blob_hierarchies();
};

}  // namespace ovix

/* After the class, so that SWIG knows the elements as an enumeration (Python ints). */
%frame_enum_elements(ovix::ExtractBlobs::MorphOpType)
%frame_sequence(OvBlobMorphOpTypeVec, std::vector<ovix::ExtractBlobs::MorphOpType>)

%typemap(out) std::vector<meridex::geometry::Ring2i> get_contours;
%typemap(out) std::vector<std::shared_ptr<ovix::Blob> > get_all_blobs;

#endif
