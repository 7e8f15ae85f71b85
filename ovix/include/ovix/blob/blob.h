#pragma once
// Blob extraction and blob analysis on the run-length pixel sets of ovix/region/run_set.h (whose
// frame and pixel rule every geometry and measure here follows: pixel (x, y) is centred on the
// point (x, y); a geometry covers the pixels whose point lies inside it).
//
// The tools and hierarchies are handles: copies share one implementation object, and the last
// copy destroys it.  What a tool hands out owns its data: hierarchies and blobs stay valid after
// the tool is gone or runs again.  A Blob refers to one node of the hierarchy it came from; its
// copies refer to the same node.  A BlobExc is a handle on one blob value: copies share it (the
// tool's own blobs are such handles), clone() makes an independent copy.
//
// Blob search: foreground blobs are 8-connected, holes (background components that do not reach
// the scene's border) 4-connected.  The scene is the image, or the bounding box of the region of
// interest.  Ids follow the raster order of each blob's first pixel; a tool's result lists the
// blobs that pass its filters first (in sort order when one is set), then those that do not.
//
// Measures: the mass centre is the mean of the pixel centres, that is of the pixel indices; the
// geometric centre is the centre (x + (w - 1) / 2, y + (h - 1) / 2) of the bounding box's
// pixels; the minimum-area rectangle and the smallest enclosing circle enclose the pixel squares
// (side 1 about each pixel's point), the largest inscribed circle lies inside those of the first
// piece (8-connected component in raster order); all are positions in the same frame.  Second
// moments are the variances (x_moment, y_moment) and the principal variances of the pixel
// centres; the angle is the direction of the principal axis of least second moment, from the x
// axis towards the y axis (image coordinates, y down), in (-pi/2, pi/2].  Contours are the traced outlines of
// ovix/region/run_set.h (integer corners bounding the pixel indices, x to x + 1 for pixel x).  The boundary
// length counts the unit edges of the outer contour (its perimeter); the perimeter proper is the
// length of the polyline through the midpoints of those edges (corners cut), which is shorter.
// Circularity, compactness, rectangularity, roundness and convexity are those of the traced
// outlines as polygons (ovix/shape/geometry_ops.h), 0 for an empty blob: circularity = area /
// (pi r^2) with r the largest distance from the mass centre to a corner of the outlines;
// compactness = L^2 / (4 pi area) of the first component, L the length of its outer contour and
// its holes' contours; rectangularity = 1 - |B xor Q| / |B|, Q the rectangle with the blob's
// area, mass centre and principal second moments (a square turned from the axes scores below 1);
// roundness = 1 - sigma / mu of the distances from the mass centre to the outlines, holes
// included, taken at every corner and every unit step along them; convexity = area / area of the
// convex hull of the pixel corners; elongation = largest / smallest principal second moment.
//
// Errors: an image that is not 8UC1, out-of-range indices, sizes beyond the caps below and
// unsupported operations raise ArgumentsError; nothing reads outside its data.

#include <cfloat>
#include <memory>
#include <vector>

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/imgproc/imgproc.h"

namespace meridex {
namespace geometry {
class IGeometry;
}
}  // namespace meridex

namespace ovix {

class RunSet;

// The largest matrix to_mat and draw_blob make (pixels).
constexpr double kBlobMaxMatPixels = 1u << 30;

// ---- first generation -------------------------------------------------------------------------

class Blob {
 public:
  using Ptr = std::shared_ptr<Blob>;

  Blob() = default;
  Blob(const Blob&) = default;
  Blob& operator=(const Blob&) = default;
  virtual ~Blob() = default;

  // Tree links: empty pointers at the ends of the tree.
  Ptr parent() const;
  Ptr prev_sibling() const;
  Ptr next_sibling() const;
  Ptr first_child() const;
  Ptr last_child() const;

  // A blob made by the default constructor is empty; its measures answer 0 (its contours and
  // regions are empty).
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

  class Node;  // a blob of a hierarchy (opaque)

 protected:
  std::shared_ptr<const Node> node;
  friend class BlobHierarchies;
};

class BlobHierarchies {
 public:
  enum ConnectivityType : int {
    kWholeImageBlob = 0,
    kGrayScale = 1,
  };

  enum FilterType : int {
    kLabel = 0,
    kArea = 1,
    kChildrenCount = 2,
    kAngle = 3,
    kBBoxCenterX = 4,
    kBBoxCenterY = 5,
    kBBoxX = 6,
    KBBoxY = 7,
    kBBoxWidth = 8,
    kBBoxHeight = 9,
    kBoundaryLength = 10,
    kPerimeter = 11,
  };

  BlobHierarchies();
  BlobHierarchies(const BlobHierarchies&) = default;
  BlobHierarchies& operator=(const BlobHierarchies&) = default;
  virtual ~BlobHierarchies();

  ConnectivityType connectivity_type() const;
  int minimum_blob_area() const;
  Blob::Ptr first_top() const;
  Blob::Ptr last_top() const;
  // Ids run from 1 to blob_count() (0 stands for all blobs in draw_blob): the blob of that id,
  // an empty pointer for any other index.
  Blob::Ptr get_blob(int index) const;
  // Writes an 8UC1 image of the analysed image's size (reallocated unless it is one): 255 on the
  // blob of that id, or on every target blob for index 0; false for another index or no blob.
  bool draw_blob(Mat& blob_img, int index = 0) const;
  int blob_count() const;
  std::vector<Blob::Ptr> get_all_blobs() const;
  std::vector<meridex::geometry::Ring2i> get_contours();
  // Replaces polygons with the target blobs (holes as inner rings); false when there is none.
  bool to_multipolygon(meridex::geometry::MultiPolygon2i& polygons) const;
  // A blob is filtered when its measure lies outside [low, high] (bounds in either order) for any
  // rule.
  void set_filter(FilterType type, double low, double high);
  void clear_filters();
  // Orders get_all_blobs by the measure, ascending when true.
  void sort(FilterType type, bool ascending);
  void clear_sort();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
  friend class ExtractBlobs;
};

class ExtractBlobs {
 public:
  enum MorphOpType : int {
    kDilate3x1 = 0,
    kDilate1x3 = 1,
    kDilate3x3 = 2,
    kErode3x1 = 3,
    kErode1x3 = 4,
    kErode3x3 = 5,
    kOpen3x1 = 6,
    kOpen1x3 = 7,
    kOpen3x3 = 8,
    kClose3x1 = 9,
    kClose1x3 = 10,
    kClose3x3 = 11,
    kDilate = 12,
    kErode = 13,
    kOpen = 14,
    kClose = 15,
  };

  ExtractBlobs();
  ExtractBlobs(const ExtractBlobs&) = default;
  ExtractBlobs& operator=(const ExtractBlobs&) = default;
  virtual ~ExtractBlobs();

  // Foreground: value >= thresh (value < thresh with invert); thresh < 0 takes Otsu's threshold
  // of the pixels in the region of interest's bounds.  The default is 128.
  void segment_thresh(int thresh, bool invert = false);
  // The mask's non-zero pixels are left out of the analysis; its pixel (0, 0) lies on image pixel
  // offset.  False (and no mask) unless 8UC1.
  bool set_mask(const Mat& mask);
  void set_mask_offset(const meridex::geometry::Point2i& offset);
  void clear_mask();
  // Appends the 3x3, 3x1 (3 columns, 1 row) or 1x3 steps of a kernel: an odd k x k kernel is
  // (k - 1) / 2 of the 3x3 step, k x 1 and 1 x k likewise; type is kDilate, kErode, kOpen or kClose
  // (an opening is the erosions, then the dilations).  False for another type or size.
  static bool get_morph_ops_vec(std::vector<MorphOpType>& morph_ops, MorphOpType type, Size kernel_size);
  // Steps applied to the foreground before the blob search, in turn.
  void morph_ops(const std::vector<MorphOpType>& ops);
  // kWholeImageBlob: the whole foreground is one blob; kGrayScale (the default, and any other
  // value): blobs and holes as a tree.
  void connectivity_type(BlobHierarchies::ConnectivityType type);
  // Blobs and holes of fewer pixels are left out.
  void set_minimum_area(int area);
  // Analyses an 8UC1 image inside the region of interest; false for another image or an empty
  // image; a region outside the image gives no blob.  A rectangle is cut to the image first (it
  // may reach beyond it by any amount); one whose width or height is negative or overflows the int
  // range (corners more than 2^31 - 1 apart) raises ArgumentsError.  Circles and rings are made
  // into pixels within the caps of RunSet::from_geometry (ovix/region/run_set.h).
  bool execute(const Mat& gray_img, const meridex::geometry::Rect2i& roi);
  bool execute(const Mat& gray_img, const meridex::geometry::Circle2f& roi);
  bool execute(const Mat& gray_img, const meridex::geometry::Ring2i& roi);
  // The result of the last execute (an empty pointer before the first).
  std::shared_ptr<BlobHierarchies> get_blob_hierarchies();

 protected:
  class Impl;
  class Labels;
  std::shared_ptr<Impl> impl;
  std::shared_ptr<Labels> labels;
  int min_area = 0;
  bool labels_valid = false;
};

// ---- second generation ------------------------------------------------------------------------

enum BlobConnectivityType : int {
  kSingleWholeImageBlob = -1,
  kForegroundOnly = 0,
  kAllBlobs = 1,
  kBlobAndHole = 2,
};

class BlobExc;

class ExtractBlobsExc {
 public:
  enum FilterType : int {
    kLabel = 0,
    kArea = 1,
    kAngle = 2,
    kBBoxCenterX = 3,
    kBBoxCenterY = 4,
    kBBoxX = 5,
    kBBoxY = 6,
    kBBoxBottomRightX = 7,
    kBBoxBottomRightY = 8,
    kBBoxWidth = 9,
    kBBoxHeight = 10,
    kMassCenterX = 11,
    kMassCenterY = 12,
    kMinRectLongSide = 13,
    kMinRectShortSide = 14,
    kMinRectCenterX = 15,
    kMinRectCenterY = 16,
    kMinRectAngle = 17,
    kCircularity = 18,
    kRectangularity = 19,
  };

  enum FilterLogic : int {
    kAnd = 0,
    kOr = 1,
  };

  ExtractBlobsExc();
  ExtractBlobsExc(const ExtractBlobsExc&) = default;
  ExtractBlobsExc& operator=(const ExtractBlobsExc&) = default;
  virtual ~ExtractBlobsExc();

  // Segmentations (the last one set is used; the default is set_segment_thresh(128)).
  void set_segment_thresh(int thresh, bool invert = false);
  void set_segment_thresh_range(int low, int high, bool invert = false);
  void set_segment_mean_std_dev(double low_ratio, double high_ratio, bool invert = false);
  // Foreground: value > local block mean - c (value <= with invert); block_size odd and > 1,
  // otherwise execute raises ArgumentsError.
  void set_segment_adaptive(int block_size, double c = 0.0, bool invert = false);
  // Operations on the foreground before the blob search; op and ksize are checked by execute
  // (ArgumentsError for another operation or a size that is not positive and odd).
  void add_morph_ops(MorphologyTypes op, MorphShapes shape, const Size& ksize);
  void clear_morph_ops();
  // Values outside -1 .. 2 act as kForegroundOnly.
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
  // False for an image that is not 8UC1 or is empty; an roi of an unsupported type counts as
  // empty; an roi that does not meet the image raises ArgumentsError.
  bool execute(const Mat& img, const meridex::geometry::IGeometry& roi);
  bool execute(const Mat& img);

  // The blob of that id; an index outside 0 .. (number of blobs, filtered ones included) - 1
  // raises ArgumentsError.
  const BlobExc& get_blob(int index) const;
  // The blobs that pass the filters, in result order.
  const std::vector<BlobExc>& get_all_blobs() const;
  // Writes an 8UC1 image of the analysed image's size (reallocated unless it is one): 255 on the
  // target blob of that id (an out-of-range id raises ArgumentsError), or on every passing target
  // blob for -1, 0 elsewhere.
  void draw_blob(Mat& img, int index = -1) const;
  int blob_count() const;
  std::vector<meridex::geometry::Ring2i> get_contours();
  bool to_multipolygon(meridex::geometry::MultiPolygon2i& polygons, bool include_inners = false) const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class BlobExc {
 public:
  BlobExc();
  BlobExc(const BlobExc&) = default;
  BlobExc(BlobExc&&) = default;
  BlobExc& operator=(const BlobExc&) = default;
  BlobExc& operator=(BlobExc&&) = default;
  virtual ~BlobExc();

  // The pixels with low <= value <= high (outside with invert) of an 8UC1 image, inside roi when
  // given (an unsupported roi type gives the empty blob), as one blob.
  BlobExc(const Mat& img, int low = 128, int high = 255, bool invert = false);
  BlobExc(const Mat& img, int low, int high, bool invert, const meridex::geometry::IGeometry& roi);
  // The pixels of an areal geometry (see RunSet::from_geometry); any other gives the empty blob.
  explicit BlobExc(const meridex::geometry::IGeometry& geometry);
  // A blob of the pixel set, not part of any hierarchy.
  explicit BlobExc(const RunSet& pixels);

  BlobExc clone() const;
  // 255 on the blob, 0 elsewhere: of img_size with the blob at its own coordinates, or, for an
  // empty size, the blob's bounding box; more than kBlobMaxMatPixels raise ArgumentsError.
  Mat to_mat(const Size& img_size = Size()) const;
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
  // Statistics of the 8UC1 image under the blob; an empty img stands for the image the blob was
  // made from (-1 when there is none, or when its tool did not compute them).  -1 for an empty
  // blob or no pixel inside img.
  double get_min_gray_val(const Mat& img = Mat()) const;
  double get_max_gray_val(const Mat& img = Mat()) const;
  double get_mean_gray_val(const Mat& img = Mat()) const;
  double get_std_dev_gray_val(const Mat& img = Mat()) const;

  void morphology(MorphologyTypes op, MorphShapes shape, const Size& ksize);
  // Replaces blobs with the blob's parts as blob values with ids and tree links among them:
  // kSingleWholeImageBlob the blob itself; kForegroundOnly (and values outside -1 .. 2) its
  // 8-connected components, nested by the holes between them; kBlobAndHole the components and
  // their holes (label 0); kAllBlobs the components and every 4-connected background component of
  // the scene given by the ranges (Range() standing for the blob's own rows or columns), pixels
  // outside the scene left out.
  void connection(std::vector<BlobExc>& blobs, BlobConnectivityType type = kForegroundOnly,
                  const Range& row_range = Range(), const Range& col_range = Range()) const;
  int connect_num() const;
  int holes_num() const;
  // Whether the blob holds the pixel under the point (pixel (x, y) holds the points within half a
  // pixel of (x, y), its left and top sides included).
  bool cover_point(const Point2f& point) const;

  void intersection_with(const BlobExc& blob);
  static void blob_intersection(const std::vector<BlobExc>& src, BlobExc& dst);
  void union_with(const BlobExc& blob);
  static void blob_union(const std::vector<BlobExc>& src, BlobExc& dst);
  void complement(const Range& row_range = Range(), const Range& col_range = Range());
  static void blob_complement(const BlobExc& src, BlobExc& dst, const Range& row_range = Range(),
                              const Range& col_range = Range());
  static void blob_difference(const BlobExc& src1, const BlobExc& src2, BlobExc& dst);
  static void blob_symm_difference(const BlobExc& src1, const BlobExc& src2, BlobExc& dst);

  void fill_up(double min_area = 0.0, double max_area = DBL_MAX);
  static void blob_fill_up(const BlobExc& src, BlobExc& dst, double min_area = 0.0, double max_area = DBL_MAX);

  // The blob's pixels.
  const RunSet& pixels() const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
  friend class ExtractBlobsExc;
  friend class ExtractBlobs;
};

}  // namespace ovix
