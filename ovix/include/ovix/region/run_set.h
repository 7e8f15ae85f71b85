#pragma once
// Run-length pixel sets: the one pixel engine behind regions, blobs, masks made from geometry and
// the region forms of the array functions.
//
// The frame, one for the whole library: pixel (x, y) is centred on the point (x, y).
//
// The pixel rule, for every geometry made into pixels (regions, blobs, masks from geometry, the
// region forms of the array functions, and the drawing fills of ovix/engine/raster/raster.h, which
// share the code): a shape covers the pixels whose point (x, y) lies inside it, even-odd over all
// its rings; a point on the boundary belongs to the shape when the shape goes on to its right
// along its row, or below it along a horizontal edge (left and top edges inside, right and bottom
// edges outside), so two shapes sharing an edge never share a pixel.  Rectangles, rotated
// rectangles and polygons are filled as polygons, circles and ellipses as the true curves.
//
// On integer corners the rule is the half-open one of an integer rectangle: the ring (x0, y0) -
// (x1, y1) covers the pixels x0 <= x < x1, y0 <= y < y1, as the Rect2i with that corner and size
// does.  Traced outlines are of this kind: the pixels' half-open outline, integer corners along
// the pixel steps, the pixels 2 .. 4 of a row giving the edge from 2 to 5 (outer rings with
// positive area in the geometry library's sense, holes the other way).  Their vertices are index
// bounds, not positions: each pixel (x, y) lies between the corners x and x + 1, y and y + 1.  So
// a traced region rasterised again covers exactly the pixels it was traced from, and a filled
// drawing of the outline draws those pixels.
//
// Positions answered from pixels (mass centres, moments, the shapes fitted to them) are in the
// frame: the mass centre is the mean of the pixel indices.
//
// A RunSet holds its pixels as runs [x0, x1) of rows y, sorted by (y, x0); runs of one row never
// touch or overlap, and no run is empty.  Every operation answers a new set; the sets are values
// (copies are independent) and need no canvas: their coordinates may be any int, negative ones
// included, and their cost follows the number of runs, not the area they span.
//
// Geometries made into pixels (from_rings, from_polygons, from_geometry) must lie within the
// coordinates -2^30 .. 2^30 ("the shape lies beyond the coordinates -2^30 .. 2^30"), with no NaN
// or infinite coordinate, size or angle ("the shape has a NaN or infinite value"), and span at
// most max_pixels pixels (by default 2^30, a 32768 x 32768 square): the pixels of the columns
// ceil(x0) .. ceil(x1) - 1 and rows ceil(y0) .. ceil(y1) - 1 of the shape's real bounding box
// [x0, x1] x [y0, y1] ("the shape spans more than 1073741824 pixels"), and at most 2^24 of those
// rows, since every row costs runs however narrow the shape ("the shape spans more than 16777216
// rows").  Each raises ArgumentsError before anything is allocated; the sets so made may be moved
// anywhere after (within the int coordinates).  Sums and differences of set coordinates are taken
// in 64 bits; a measure whose answer is an int rectangle (bounding_box) raises ArgumentsError for
// a set whose box is wider or taller than the largest int.

#include <cstdint>
#include <functional>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/core/enums.h"

namespace meridex {
namespace geometry {
class IGeometry;
struct Ring2i;
struct MultiPolygon2i;
}  // namespace geometry
}  // namespace meridex

namespace ovix {

// Pixels x0 .. x1 - 1 of row y.  A run made without values is left unset, so that buffers of runs
// about to be written cost no clearing pass.
struct Run {
  Run() noexcept {}
  Run(int y_, int x0_, int x1_) noexcept : y(y_), x0(x0_), x1(x1_) {}
  int y;
  int x0;
  int x1;
  bool operator==(const Run& o) const { return y == o.y && x0 == o.x0 && x1 == o.x1; }
};

// Moments up to the second order, pixel (x, y) taken at the point (x, y): the area, the mass
// centre (the mean of the pixel indices) and the central second moments (sums over the pixels,
// not divided by the area).
struct RunMoments {
  double area = 0, cx = 0, cy = 0;
  double mu20 = 0, mu11 = 0, mu02 = 0;
};

namespace detail {
struct RunSetAccess;
}

class RunSet {
 public:
  RunSet() = default;
  // Runs in any order, overlapping or empty ones included: sorted and merged.
  explicit RunSet(std::vector<Run> runs);

  // [x, x + width) x [y, y + height); empty for a side <= 0.
  static RunSet rectangle(int x, int y, int width, int height);
  // The non-zero pixels of an 8-bit one-channel mask; mask pixel (c, r) is pixel
  // (c + origin.x, r + origin.y), left out where that lies beyond the int coordinates.
  static RunSet from_mask(const Mat& mask, Point origin = Point());
  // The pixels of an 8-bit one-channel image with lo <= value <= hi, or, with invert, the others;
  // image pixel (c, r) is pixel (c + origin.x, r + origin.y).
  static RunSet from_range(const Mat& image, int lo, int hi, bool invert, Point origin = Point());
  // The pixels the polygons cover by the pixel rule above; with a clip rectangle only those inside
  // it (and the work bounded by it).
  static RunSet from_polygons(const meridex::geometry::MultiPolygon2i& polygons, const Rect* clip = nullptr);
  // The pixels covered by closed rings of double coordinates (even-odd over all rings); the caps
  // above apply to the rings' bounding box after the clip.
  static RunSet from_rings(const std::vector<std::vector<Point2d> >& rings, const Rect* clip = nullptr,
                           double max_pixels = 1u << 30);
  // The pixels (x, y) of the rows y0 .. y1 - 1 and columns x0 .. x1 - 1 with inside(x, y).
  static RunSet from_predicate(int x0, int y0, int x1, int y1, const std::function<bool(double, double)>& inside);
  // The pixels of an areal geometry: rings, polygons and multi-polygons (both element types),
  // rectangles, rotated rectangles, circles and ellipses by the pixel rule, a multi-segment as the
  // 8-connected lines between the pixels nearest to the ends of its segments (their box taken half
  // a pixel beyond the ends).  Any other geometry, and a rectangle, circle or ellipse without
  // positive sides, gives the empty set.  The caps above apply.
  static RunSet from_geometry(const meridex::geometry::IGeometry& geometry, double max_pixels = 1u << 30);

  const std::vector<Run>& runs() const { return runs_; }
  bool empty() const { return runs_.empty(); }
  int64_t area() const;
  // The smallest rectangle holding every pixel; zero for the empty set.  ArgumentsError ("the
  // set's bounding box is wider or taller than the largest int") for a box beyond the int range.
  Rect bounding_box() const;
  bool contains(int x, int y) const;
  RunMoments moments() const;
  bool operator==(const RunSet& o) const { return runs_ == o.runs_; }

  // An 8UC1 matrix of size rows x cols, 255 on the pixels of the set (pixel (x, y) at
  // (x - origin.x, y - origin.y)), 0 elsewhere.
  Mat to_mask(int rows, int cols, Point origin = Point()) const;
  // Writes value on the pixels of the set that fall inside an 8-bit one-channel matrix.
  void paint(Mat& mask, unsigned char value, Point origin = Point()) const;
  // The outlines along pixel edges: one polygon per 8-connected component in the raster order of
  // its first pixel, with its 4-connected holes.
  meridex::geometry::MultiPolygon2i trace() const;

  RunSet translated(int dx, int dy) const;
  static RunSet unite(const RunSet& a, const RunSet& b);
  static RunSet intersect(const RunSet& a, const RunSet& b);
  static RunSet subtract(const RunSet& a, const RunSet& b);
  static RunSet symmetric_difference(const RunSet& a, const RunSet& b);
  // The pixels of the rectangle that are not in the set.
  RunSet complement(const Rect& scene) const;

  // One label per run: 4- or 8-connected components numbered 0, 1, ... in the raster order of
  // their first pixel; count receives their number.
  std::vector<int> label_runs(int connectivity, int& count) const;
  std::vector<RunSet> components(int connectivity) const;
  // The holes: the components (of the other connectivity: 4 for 8, 8 for 4) of the pixels not
  // in the set that do not reach beyond its bounding box.
  std::vector<RunSet> holes(int connectivity = 8) const;
  // The set with the holes whose area lies in [min_area, max_area] filled.
  RunSet fill_holes(double min_area, double max_area, int connectivity = 8) const;

  // A structuring element centred on pixel (0, 0): rectangle, cross or ellipse (kMorphologyCircle
  // and kMorphologyEllipse alike) of odd size; even or non-positive sizes raise ArgumentsError.
  static RunSet structuring_element(MorphShapes shape, Size ksize);
  // Minkowski sum with the element; erosion: the pixels p with p + element inside the set
  // (pixels outside the set count as background).
  RunSet dilate(const RunSet& element) const;
  RunSet erode(const RunSet& element) const;
  // Erosion, dilation, opening or closing; any other operation raises ArgumentsError.
  RunSet morphology(MorphologyTypes op, const RunSet& element) const;

 private:
  std::vector<Run> runs_;
  friend struct detail::RunSetAccess;
};

}  // namespace ovix
