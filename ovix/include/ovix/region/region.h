#pragma once
// Regions: ordered lists of parts, each part a run-length pixel set (ovix/region/run_set.h, whose
// frame and pixel rule every geometry, measure and contour here follows: pixel (x, y) is centred
// on the point (x, y), every position answered is in that frame, a geometry covers the pixels
// whose point lies inside it, and traced outlines have integer corners bounding the pixel indices).  A part may hold several connected pieces.
// Regions are values: every operation is const and answers new values; copies are independent.
//
// Run codings: run i covers row row[i], columns col_begin[i] to col_end[i], both included.  A
// coding whose three lists differ in length or with col_end < col_begin raises ArgumentsError;
// runs may come in any order and may overlap (the part is their union).
//
// Caps: coordinates beyond the 16-bit run fields are kept (the fields only bound what the run
// codings read and write, which raise ArgumentsError for a part beyond them); geometries are
// made into pixels within the coordinates -2^30 .. 2^30, without NaN or infinite values and over
// at most 2^30 bounding-box pixels in at most 2^24 rows (RunSet::from_geometry in
// ovix/region/run_set.h); parts moved anywhere within the int coordinates keep their measures,
// bounding boxes up to 2^32 - 1 wide or high included (the sizes are unsigned); images made by
// to_mat hold at most 2^30 pixels; circle radii lie in 0 .. 512; rectangle elements are positive,
// odd and at most 8191 wide or high; the inner rectangle (inner_rectangle, the kInnerWidth and
// kInnerHeight features, kInnerRectangle) takes pieces whose bounding box holds at most 2^26
// pixels (an 8192 x 8192 square), checked before any tracing.  Beyond these the operations raise
// ArgumentsError.
//
// Measures answer one value per part, in part order, and one zero (or empty) value for a region
// without parts.  They are those of the blob values (ovix/blob/blob.h): mass centre, centred second
// moments divided by the area, orientation of the principal axis of least second moment in
// (-pi/2, pi/2] from the x axis towards y (image coordinates), circularity, roundness, convexity,
// compactness (of the first piece of the part) and rectangularity; the convex hull (a ring of the
// traced outlines' integer corners, so that it fills back to whole pixels) and the bounding
// circle enclose the pixel squares; the inner circle is the largest circle inside one
// piece (the first largest in raster order of its centre: rows from the top, then columns from
// the left), found from the part's own box so that a part moved anywhere answers the same radius
// (its centre as near as a float holds it), the inner rectangle the largest axis-parallel
// rectangle of whole pixels; the equivalent ellipse has semi-axes twice the square roots of the
// principal second moments, 0.5 across a part of one row or one column.

#include <cfloat>
#include <cstddef>
#include <vector>

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/region/run_set.h"

namespace meridex {
namespace geometry {
class IGeometry;
}
}  // namespace meridex

namespace ovix {

class Region {
 public:
  enum RegionMorphType : int {
    kRegionMorphErode = 0,
    kRegionMorphDilate = 1,
    kRegionMorphOpen = 2,
    kRegionMorphClose = 3,
  };

  enum RegionMorphShape : int {
    kMorphRect = 0,
    kMorphCircle = 2,
  };

  enum FeatureType : int {
    kMaxArea = 0,
    kLabel = 1,
    kArea = 2,
    kRow = 3,
    kColumn = 4,
    kWidth = 5,
    kHeight = 6,
    kRow1 = 7,
    kColumn1 = 8,
    kRow2 = 9,
    kColumn2 = 10,
    kCircularity = 11,
    kCompactness = 12,
    kConvexity = 13,
    kRectangularity = 14,
    kOuterRadius = 15,
    kInnerRadius = 16,
    kInnerWidth = 17,
    kInnerHeight = 18,
    kRoundness = 19,
    kOrientation = 20,
    kMassCenterRow = 21,
    kMassCenterColumn = 22,
    kMinAreaRectLongSide = 23,
    kMinAreaRectShortSide = 24,
    kMinAreaRectCenterRow = 25,
    kMinAreaRectCenterColumn = 26,
    kMinAreaRectAngle = 27,
    kMomentX2nd = 28,
    kMomentY2nd = 29,
  };

  enum SelectLogic : int {
    kAnd = 0,
    kOr = 1,
  };

  enum ShapeTransType : int {
    kConvex = 0,
    kEllipse = 1,
    kOuterCircle = 2,
    kInnerCircle = 3,
    kBoundingBox = 4,
    kMinAreaRect = 5,
    kInnerRectangle = 6,
  };

  enum SortMode : int {
    kFirstPoint = 0,
    kLastPoint = 1,
    kLowerLeft = 2,
    kLowerRight = 3,
    kUpperLeft = 4,
    kUpperRight = 5,
    kCharacter = 6,
  };

  // One selection criterion: the part meets it when min <= feature <= max, or, with invert, when
  // it does not.
  struct SelectFeature {
    FeatureType type = kLabel;
    double min = -DBL_MAX;
    double max = DBL_MAX;
    bool invert = false;
  };

  // ---- construction --------------------------------------------------------------------------
  // Size 0.
  Region();
  Region(const Region&);
  Region(Region&&) noexcept;
  Region& operator=(const Region&);
  Region& operator=(Region&&) noexcept;
  virtual ~Region();

  // One part: the pixels of an 8UC1 image with low <= value <= high (outside with invert), where
  // the 8UC1 mask (of the image's size) is non-zero when it is not empty.  An empty image gives one
  // empty part; another image type or a mask of another type or size raises ArgumentsError.
  Region(const Mat& img, int low = 128, int high = 255, bool invert = false, const Mat& mask = Mat());
  // The same inside an areal geometry (RunSet::from_geometry); another geometry gives an empty part.
  Region(const Mat& img, int low, int high, bool invert, const meridex::geometry::IGeometry& roi);
  // One part: the pixels of an areal geometry (RunSet::from_geometry).
  explicit Region(const meridex::geometry::IGeometry& geometry);
  // One part from a run coding (above).
  Region(const std::vector<short>& row, const std::vector<short>& col_begin, const std::vector<short>& col_end);
  // One part per pixel set, in order.
  explicit Region(std::vector<RunSet> parts);

  // ---- parts ---------------------------------------------------------------------------------
  size_t size() const;
  // 1 when the first part has pixels, 0 otherwise (and for size 0).
  unsigned char label() const;
  // Whether part index is empty; a negative index asks whether every part is; true for size 0;
  // an index at or beyond size() raises ArgumentsError otherwise.
  bool empty(int index = 0) const;
  // The part at index; an index at or beyond size() raises ArgumentsError.
  Region get_region(size_t index) const;
  // Replaces the three lists by the run coding of the first part (empty lists for size 0).
  void get_region_runs(std::vector<short>& row, std::vector<short>& col_begin, std::vector<short>& col_end) const;
  // The parts of this region, then those of rhs; two regions of size 0 give one empty part.
  Region concat(const Region& rhs) const;
  Region transform_translate(int dx, int dy) const;
  const std::vector<RunSet>& parts() const { return parts_; }

  // ---- conversion ----------------------------------------------------------------------------
  // 255 on the first part, 0 elsewhere: of img_size with the part at its own coordinates, or, for
  // an empty size, the part's bounding box (an empty matrix for an empty part).
  Mat to_mat(const Size& img_size = Size()) const;
  // One multi-polygon per part along the pixel boundary of each 8-connected piece, with the holes
  // when include_inners; pixel_edge_boundary runs the outlines through the centres of the border
  // pixels instead (parts of more than one row and column only), tracing each 8-connected piece
  // on a canvas of its bounding box: a piece whose box holds more than 2^28 pixels raises
  // ArgumentsError.
  std::vector<meridex::geometry::MultiPolygon2i> find_contours(bool include_inners = true,
                                                                bool pixel_edge_boundary = false) const;
  // The outlines of every part, holes included, as they are (overlapping parts are not merged).
  meridex::geometry::MultiPolygon2f convert_to_multipolygon2f() const;

  // ---- measures ------------------------------------------------------------------------------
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

  // Gray values of an 8UC1 image under each part (0 for a part without pixels in the image); the
  // lists are replaced.  False (lists untouched) for size 0, an empty image or another type.
  bool min_max_gray(const Mat& img, std::vector<double>& min_val, std::vector<double>& max_val) const;
  bool mean_gray(const Mat& img, std::vector<double>& mean_val) const;
  bool mean_std_dev_gray(const Mat& img, std::vector<double>& mean_val, std::vector<double>& std_dev_val) const;
  // Whether any part holds the pixel under the point: pixel (x, y) holds the points within half a
  // pixel of (x, y), its left and top sides included.
  bool cover_point(const Point2f& point) const;

  // ---- morphology, components, shape transforms ---------------------------------------------
  Region dilation_rectangle(const Size& ksize) const;
  Region erosion_rectangle(const Size& ksize) const;
  Region opening_rectangle(const Size& ksize) const;
  Region closing_rectangle(const Size& ksize) const;
  // The element holds the pixels (dx, dy) with dx^2 + dy^2 <= radius^2.
  Region dilation_circle(double radius) const;
  Region erosion_circle(double radius) const;
  Region opening_circle(double radius) const;
  Region closing_circle(double radius) const;
  // kMorphCircle takes the ellipse inscribed in the ksize rectangle.  Other values raise
  // ArgumentsError.
  Region morphology(RegionMorphType type, const Size& ksize, RegionMorphShape shape = kMorphRect) const;
  // Fills the 4-connected holes whose area lies in [min_area, max_area] of each part.
  Region fill_up(double min_area = 0.0, double max_area = DBL_MAX) const;
  // The 8-connected pieces of every part, part by part, each in raster order of its first pixel.
  Region connection() const;
  // Each part replaced by the pixels of the shape the matching measure answers.
  Region shape_transform(ShapeTransType type) const;

  // ---- set operations --------------------------------------------------------------------------
  // Part by part, as many parts as the smaller region has.
  Region intersection(const Region& rhs) const;
  Region union2(const Region& rhs) const;
  Region difference(const Region& rhs) const;
  Region symm_difference(const Region& rhs) const;
  // One part holding every pixel of the region.
  Region union_all() const;
  // Each part's complement inside range; an empty range stands for the part's bounding box.
  Region complement(const meridex::geometry::Rect2i& range = meridex::geometry::Rect2i()) const;

  // ---- features, selection, sorting ----------------------------------------------------------
  // Features: kLabel the label, kArea the area, kRow and kColumn the geometric centre (centre of
  // the bounding box's pixels), kWidth and kHeight the bounding box's sides, kRow1 and kColumn1 its first
  // row and column, kRow2 and kColumn2 its last, kOuterRadius and kInnerRadius the radii of the
  // bounding and inner circles, kInnerWidth and kInnerHeight the inner rectangle's sides,
  // kOrientation in radians, kMassCenterRow and kMassCenterColumn the mass centre, kMinAreaRect*
  // the minimum-area rectangle (angle in radians), kMomentX2nd and kMomentY2nd the second moments,
  // the shape factors as their measures.  Another value raises ArgumentsError.
  //
  // Values part by part, the features of each part in the order of types, kMaxArea left out; a
  // list of kMaxArea alone answers the largest area; a region of size 0 answers {0}.
  std::vector<double> region_features(const std::vector<FeatureType>& types) const;
  std::vector<double> region_features(FeatureType type) const;
  // The parts that meet every criterion (kAnd) or one of them (kOr), in order; a single kMaxArea
  // criterion keeps the first part of largest area; kMaxArea among others is left out.
  Region select_shape(const std::vector<SelectFeature>& feats, SelectLogic logic = kAnd) const;
  // kCharacter: parts grouped into lines (rows for axis 0, columns for axis 1) whose extents
  // overlap by more than overlap times the smaller extent, lines ordered by their start, parts in
  // a line by their start across; reverse turns both orders.  Other modes raise ArgumentsError.
  Region sort_region(SortMode mode, int axis = 0, bool reverse = false, double overlap = 0.15) const;
  // Stable: equal values keep their order.
  Region sort_by_feature(FeatureType type, bool ascending = false) const;

 private:
  std::vector<RunSet> parts_;
};

// Combines two regions given as multi-polygons by a set operation of the geometry library, and
// cuts the part of an image that holds the result.
class RegionLogicOperation {
 public:
  enum OperatorType : int {
    kUnion = 0,
    kIntersection = 1,
    kDifference = 2,
    kSymmetricDifference = 3,
  };

  RegionLogicOperation() = default;
  RegionLogicOperation(const RegionLogicOperation&) = default;
  RegionLogicOperation(RegionLogicOperation&&) = default;
  RegionLogicOperation& operator=(const RegionLogicOperation&) = default;
  RegionLogicOperation& operator=(RegionLogicOperation&&) = default;
  virtual ~RegionLogicOperation() = default;

  // Each keeps the region and answers whether its area is larger than 0.
  bool set_region1(const meridex::geometry::MultiPolygon2f& region);
  bool set_region1(const meridex::geometry::MultiPolygon2i& region);
  bool set_region2(const meridex::geometry::MultiPolygon2f& region);
  bool set_region2(const meridex::geometry::MultiPolygon2i& region);
  void set_operation(OperatorType op) { operation = op; }
  void set_crop_image(bool crop = true) { crop_image = crop; }
  void set_keep_image_size(bool keep = true) { keep_image_size = keep; }
  void set_fill_color(const Scalar& color) { fill_color = color; }

  // region receives the result of the operation (vertices rounded to integers).  Without
  // cropping dst is made empty; with cropping dst holds the pixels of src under the result (by the
  // pixel rule of ovix/region/run_set.h) and the fill colour elsewhere, of src's size when the
  // size is kept, otherwise of the result's bounding box within src.  affine receives the 2 x 3
  // 64F translation from src to dst coordinates.  False when cropping without keeping the size
  // leaves nothing (an empty result or one outside src), and for an operation outside the four
  // (then region and dst are emptied); src may be of any type when cropping is off, otherwise it
  // must not be empty (ArgumentsError).
  bool execute(const Mat& src, Mat& dst, meridex::geometry::MultiPolygon2i& region, Mat& affine) const;

 protected:
  meridex::geometry::MultiPolygon2f region1;
  meridex::geometry::MultiPolygon2f region2;
  OperatorType operation = kUnion;
  bool crop_image = false;
  bool keep_image_size = false;
  Scalar fill_color;
};

}  // namespace ovix
