#pragma once
// Contours, point-set measures, connected components, flood fill and interactive selection.
//
// Point sets given as arrays are matrices of 2-D points: n x 1 or 1 x n with two channels, or
// n x 2 with one channel, of 32S or 32F (64F is read as well).  Results given as arrays are
// n x 1 two-channel matrices of the input's depth (32S for integer input).
//
// Regions (meridex::geometry::MultiPolygon2i) follow the pixel rule of ovix/region/run_set.h:
// pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1) and belongs to a region when its
// centre lies inside the region's polygons (even-odd over all rings).  Regions traced from an image run along pixel
// edges, outer rings counter-clockwise in the geometry library's sense (positive area) and holes
// the other way; they cover exactly the pixels they were traced from.  A region is one
// 8-connected group of pixels; its holes are the 4-connected groups of background pixels it
// encloses (where two of them touch at a corner, the rings meet at that vertex).

#include <vector>

#include "ovix/core/array.h"
#include "ovix/core/matx.h"
#include "ovix/core/types.h"
#include "ovix/imgproc/imgproc.h"

namespace meridex {
namespace geometry {
class IGeometry;
struct Point2i;
struct Point2f;
struct Circle2f;
struct MultiPolygon2i;
}  // namespace geometry
}  // namespace meridex

namespace ovix {

// ---- contours -------------------------------------------------------------------------------
// Border following (Suzuki and Abe) on an 8-bit one-channel image whose non-zero pixels are
// objects (8-connected; holes 4-connected); pixels outside the image count as background.
// Contours run through the centres of border pixels, from the border's first pixel in raster
// order: outer borders in the geometry library's ring direction (positive area; clockwise on the
// screen, y down, so contour_area(c, true) is positive), hole borders the other way, so an outer
// contour with its holes is a meridex::geometry::Polygon2i of the library's convention.
// hierarchy[i] = (next, previous, first child, parent), -1 where there is none, siblings in the
// order they are found (raster order of their first pixel).
// Modes: kRetrievalExternal only the outermost borders; kRetrievalList every border, no nesting;
// kRetrievalTree the full nesting; kRetrievalConnectedComponent two levels: every outer border
// at the top with its hole borders as children.  kRetrievalConnectedComponent and
// kRetrievalFloodfill also take a 32S label image: every non-zero label is a region of its own,
// traced with its holes (the pixels of other labels inside it) as with two levels; labels in the
// order their first pixel appears.  An 8-bit image in kRetrievalFloodfill is read as with
// kRetrievalConnectedComponent.
// Methods: kChainApproxNone every border pixel; kChainApproxSimple only the ends of horizontal,
// vertical and diagonal runs; kChainApproxTC89L1 and kChainApproxTC89Kcos the dominant points of
// Teh and Chin (region of support by chord length and distance, significance by 1-curvature or by
// k-cosine, non-maximum suppression over half the region of support; points inside straight runs
// are never dominant).  Every point is shifted by offset; an offset that would move a point of the
// image outside the int range raises ArgumentsError.  Contours written to an array are
// n x 1 32SC2 matrices; the hierarchy a 1 x n 32SC4 matrix.
void find_contours(const Mat& image, OutputArrayOfArrays contours, OutputArray hierarchy, RetrievalModes mode,
                   ContourApproximationModes method, Point offset = Point());
void find_contours(const Mat& image, std::vector<std::vector<meridex::geometry::Point2i> >& contours,
                   std::vector<Vec4i>& hierarchy, RetrievalModes mode, ContourApproximationModes method,
                   Point offset = Point());
void find_contours(const Mat& image, OutputArrayOfArrays contours, RetrievalModes mode,
                   ContourApproximationModes method, Point offset = Point());
void find_contours(const Mat& image, std::vector<std::vector<meridex::geometry::Point2i> >& contours,
                   RetrievalModes mode, ContourApproximationModes method, Point offset = Point());
// The non-zero pixels of an 8-bit one-channel image as regions (see above), one polygon per
// 8-connected group in the raster order of its first pixel; regions is replaced.  With
// external_only the holes are left out (every polygon covers its group and what it encloses).
void find_contours(const Mat& image, meridex::geometry::MultiPolygon2i& regions, bool external_only = false);

// ---- point sets -----------------------------------------------------------------------------
// Douglas-Peucker: the fewest vertices of the curve such that every dropped point lies within
// epsilon of the kept chord; a closed curve is split at its first point and the point farthest
// from it.  The result has the input's type.
void approx_poly_dp(InputArray curve, OutputArray approx_curve, double epsilon, bool closed);
void approx_poly_dp(const std::vector<meridex::geometry::Point2i>& curve,
                    std::vector<meridex::geometry::Point2i>& approx_curve, double epsilon, bool closed);
double arc_length(InputArray curve, bool closed);
double arc_length(const std::vector<meridex::geometry::Point2i>& curve, bool closed);
// Of a point set: the smallest rectangle holding every point (float points by their floors);
// of an 8-bit one-channel image: the rectangle of its non-zero pixels (empty: all zeros).
Rect bounding_rect(InputArray array);
// Green's formula; oriented: positive for a contour running clockwise on the screen (y down).
double contour_area(InputArray contour, bool oriented = false);

// Welzl's algorithm; the float circle holds every point.  False for no points.
bool min_enclosing_circle(InputArray points, Point2f& center, float& radius);
bool min_enclosing_circle(const std::vector<meridex::geometry::Point2f>& points, meridex::geometry::Point2f& center,
                          float& radius);
// Any geometry: point sequences and areal shapes by their points, a circle is its own answer, an
// ellipse the circle of its major semi-axis, an arc the circle of its chord or its full circle.
// False for a geometry without extent to enclose (lines, rays, angles, sizes, empty ones).
bool min_enclosing_circle(const meridex::geometry::IGeometry& geometry, meridex::geometry::Circle2f& circle);
// The largest circle inside the polygon (the points as a closed ring; a geometry: polygons with
// their holes, rings, rectangles, circles, ellipses) by the pole of inaccessibility: a best-first
// search over square cells that ends when no cell can beat the best centre by more than 1/10000
// of the polygon's larger side.  False for fewer than three points or no area.
bool max_inscribed_circle(InputArray points, Point2f& center, float& radius);
bool max_inscribed_circle(const std::vector<meridex::geometry::Point2f>& points, meridex::geometry::Point2f& center,
                          float& radius);
bool max_inscribed_circle(const meridex::geometry::IGeometry& geometry, meridex::geometry::Circle2f& circle);

// Andrew's monotone chain; the hull starts at the point with the smallest x (then y) and turns
// clockwise in a y-up frame when clockwise, counter-clockwise otherwise; collinear points are left
// out.  hull receives the points (input type) or, with return_points false, their 0-based
// indices (n x 1 32SC1).  points may be hull: the input is read first.
void points_convex_hull(InputArray points, OutputArray hull, bool clockwise = false, bool return_points = true);
// +1 inside, -1 outside, 0 on an edge; with measure_dist the signed distance to the nearest edge.
double point_polygon_test(InputArray contour, Point2f pt, bool measure_dist);
// Iterative corner refinement: the point q where the image gradients g_p over the window are
// orthogonal to p - q (least squares with Gaussian weights, zero_zone left out), sampled
// bilinearly; stops after criteria.max_count steps or when a step is shorter than
// criteria.epsilon.  A corner that leaves its window keeps its initial position.
void corner_sub_pix(const Mat& image, InputOutputArray corners, Size win_size, Size zero_zone, TermCriteria criteria);
void corner_sub_pix(const Mat& image, std::vector<meridex::geometry::Point2f>& corners, Size win_size, Size zero_zone,
                    TermCriteria criteria);

// ---- connected components -------------------------------------------------------------------
// Two-pass union-find labelling in row bands on the thread pool: label 0 is the background and
// the components are numbered in the raster order of their first pixel, whatever the algorithm
// code (every code runs this labelling) and the thread count.  image: 8-bit one channel;
// connectivity 4 or 8; ltype OV_32S or OV_16U (more than 65535 labels refused).  Returns the
// number of labels, background included.  stats: n x 5 32S (left, top, width, height, area);
// centroids: n x 2 64F (x, y).  A background without pixels has a zero box and NaN centroid.
int connected_components(const Mat& image, Mat& labels, int connectivity, int ltype,
                         ConnectedComponentsAlgorithmsTypes ccltype);
int connected_components(const Mat& image, Mat& labels, int connectivity = 8, int ltype = 4);
int connected_components_with_stats(const Mat& image, Mat& labels, OutputArray stats, OutputArray centroids,
                                    int connectivity, int ltype, ConnectedComponentsAlgorithmsTypes ccltype);
int connected_components_with_stats(const Mat& image, Mat& labels, OutputArray stats, OutputArray centroids,
                                    int connectivity = 8, int ltype = 4);

// ---- flood fill and selection ---------------------------------------------------------------
// Scan-line fill from seed_point of 1 to 4 channel 8U, 16U, 32S, 32F or 64F images.  A pixel joins
// when every channel lies within [ref - lo_diff, ref + up_diff] of its reference: the seed's value
// with kFloodfillFixedRange, otherwise the original value of a neighbour already filled (values
// are read before anything is repainted).  flags: connectivity 4 or 8 in bits 0-7, the mask value
// (1 when 0) in bits 8-15, kFloodfillFixedRange, kFloodfillMaskOnly (mask form: leave the image).
// mask: 8U one channel, two pixels wider and taller than the image (an empty mask is created
// zeroed); its non-zero pixels stop the fill, filled pixels receive the mask value, and its border
// is set to 1.  rect (when given) receives the bounding rectangle of the filled pixels.  Returns
// the area of that rectangle (0 when the seed is refused by the mask).
int flood_fill(Mat& image, Mat& mask, Point seed_point, Scalar new_val, Rect* rect = 0, Scalar lo_diff = Scalar(),
               Scalar up_diff = Scalar(), int flags = 4);
int flood_fill(Mat& image, Point seed_point, Scalar new_val, Rect* rect = 0, Scalar lo_diff = Scalar(),
               Scalar up_diff = Scalar(), int flags = 4);

// The 4-connected pixels around the seed whose every channel differs from the seed's by at most
// torlerance, within roi (null: the whole image).  res_mask becomes 8UC1 with 255 on the
// selection.  False when the seed lies outside the image (or the roi) or the image is empty.
bool magic_wand_select(const Mat& image, const meridex::geometry::Point2i& seed_point, unsigned int torlerance,
                       Mat& res_mask);
bool magic_wand_select(const Mat& image, const meridex::geometry::Point2i& seed_point, unsigned int torlerance,
                       meridex::geometry::MultiPolygon2i& selected_region,
                       const meridex::geometry::MultiPolygon2i* roi = nullptr);
// Seeded competition (image foresting transform with the max-arc path cost): every pixel goes to
// the scribble set (foreground or background) joined to it by the path, in 4-connected steps,
// whose largest step (the largest channel difference between neighbours) is smallest; equal
// costs go to the set that reached the pixel first, foreground first at the seeds.  Images of
// 8U, 16U, 32F or 64F with 1 to 4 channels.  Pixels outside roi stay background.  res becomes
// 8UC1 with 255 on the foreground.  False when either scribble has no point inside the image
// (and roi) or the image is empty.
bool scribble_selection(const Mat& image, const std::vector<meridex::geometry::Point2i>& fg_pts,
                        const std::vector<meridex::geometry::Point2i>& bg_pts, Mat& res);
bool scribble_selection(const Mat& image, const std::vector<meridex::geometry::Point2i>& fg_pts,
                        const std::vector<meridex::geometry::Point2i>& bg_pts,
                        meridex::geometry::MultiPolygon2i& selected_region,
                        const meridex::geometry::MultiPolygon2i* roi = nullptr);

}  // namespace ovix
