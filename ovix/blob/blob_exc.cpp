// Blob values: construction, image output, tree links, measures, gray statistics, set
// operations, morphology, components and hole filling, all on the blob's run-length pixel set.

#include <algorithm>
#include <cmath>
#include <limits>

#include "blob/detail/blob_impl.h"
#include "blob/detail/forest.h"
#include "core/detail/errors.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace {

// Keeps a blob as a handle on a shared Impl whose pixel set the constructors fill and the queries
// read. Impl caches the traced outline, so changes to a blob already in use must go through
// set_pixels, which discards that cache. The in-place operations also call drop_links, because the
// stored numbers point into a result list that the changed blob no longer matches. The blob_
// operations compute a complete set first and then store it in dst. connection splits a blob into
// a new list whose positions serve as ids and links.
const char* const kFunc = "ovix::BlobExc";

// The scene of a complement or a component split: the ranges, Range() standing for the blob's
// own rows or columns; empty where a range ends before it starts.  Every row of a scene may take
// a run, so scenes of more rows than an image can have are refused.
constexpr int64_t kSceneRowLimit = int64_t{1} << 24;

// Rows and columns fall back to the blob's box independently of each other. Bounds are widened to
// int64_t before subtracting: columns from -2000000000 to 2000000000 span 4000000000, which int
// cannot hold, so the limit below catches them instead of a wrapped width.
Rect scene_of(const RunSet& set, const Range& rows, const Range& cols, const char* func) {
  const Rect box = set.bounding_box();
  const Range def;
  const int64_t y0 = rows == def ? box.y : rows.start, y1 = rows == def ? int64_t{box.y} + box.height : rows.end;
  const int64_t x0 = cols == def ? box.x : cols.start, x1 = cols == def ? int64_t{box.x} + box.width : cols.end;
  // A reversed range such as 10 to 4 gives -6, which is raised to 0 and so yields an empty scene.
  const int64_t h = std::max<int64_t>(0, y1 - y0), w = std::max<int64_t>(0, x1 - x0);
  if (h > kSceneRowLimit) throw_arguments_error("the scene would span more than 2^24 rows", func);
  if (w > std::numeric_limits<int>::max()) throw_arguments_error("the scene would span more than 2^31 - 1 columns", func);
  return Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(w), static_cast<int>(h));
}

}  // namespace

// ---- construction ------------------------------------------------------------------------

BlobExc::BlobExc() : impl(std::make_shared<Impl>()) {}
BlobExc::~BlobExc() = default;

BlobExc::BlobExc(const Mat& img, int low, int high, bool invert) : BlobExc() {
  if (img.empty()) return;
  if (img.type() != OV_8UC1 || img.dims > 2) throw_arguments_error("the image must be 8UC1", kFunc);
  impl->pixels = RunSet::from_range(img, low, high, invert);
  impl->source = img;
}

BlobExc::BlobExc(const Mat& img, int low, int high, bool invert, const mg::IGeometry& roi) : BlobExc() {
  if (img.empty()) return;
  if (img.type() != OV_8UC1 || img.dims > 2) throw_arguments_error("the image must be 8UC1", kFunc);
  // Clipping comes first because the box of this set crops img below and therefore has to lie
  // inside the image.
  const RunSet inside = RunSet::intersect(RunSet::from_geometry(roi), RunSet::rectangle(0, 0, img.cols, img.rows));
  impl->source = img;
  if (inside.empty()) return;
  const Rect box = inside.bounding_box();
  // Only the box is thresholded. Its corner is passed along to put the runs in image coordinates:
  // with the box at x 100, column 3 of the crop is x 103. The second intersection removes box
  // pixels outside the region, such as the corners around a circle.
  impl->pixels = RunSet::intersect(RunSet::from_range(img(box), low, high, invert, box.tl()), inside);
}

BlobExc::BlobExc(const mg::IGeometry& geometry) : BlobExc() { impl->pixels = RunSet::from_geometry(geometry); }

BlobExc::BlobExc(const RunSet& pixels) : BlobExc() { impl->pixels = pixels; }

// Copies the Impl rather than the handle, so changing the pixels or links of one blob leaves the
// other alone. An outline already cached may be shared by both, which works because it is const
// and set_pixels only drops its own pointer.
BlobExc BlobExc::clone() const {
  BlobExc b;
  *b.impl = *impl;
  return b;
}

const RunSet& BlobExc::pixels() const { return impl->pixels; }

Mat BlobExc::to_mat(const Size& img_size) const {
  // A size with a zero or negative side selects the blob's own box as the frame, moving its top
  // left corner to (0, 0). Any other size is a frame starting at the origin.
  const bool own = img_size.width <= 0 || img_size.height <= 0;
  const Rect box = impl->pixels.bounding_box();
  const int rows = own ? box.height : img_size.height, cols = own ? box.width : img_size.width;
  // The product is taken in double because int would overflow: 65536 by 65536 is 2^32.
  if (static_cast<double>(rows) * cols > kBlobMaxMatPixels)
    throw_arguments_error("the matrix would hold more than 2^30 pixels", "ovix::BlobExc::to_mat");
  if (own && impl->pixels.empty()) return Mat();
  return impl->pixels.to_mask(rows, cols, own ? box.tl() : Point());
}

bool BlobExc::empty() const { return impl->pixels.empty(); }

// ---- links ---------------------------------------------------------------------------------

int BlobExc::parent() const { return impl->parent; }
// Links are ids within the list made by the same connection or extraction call, -1 meaning none,
// so they can only be followed with that list at hand.
int BlobExc::prev_sibling() const { return impl->prev; }
int BlobExc::next_sibling() const { return impl->next; }
int BlobExc::first_child() const { return impl->children.empty() ? -1 : impl->children.front(); }
int BlobExc::last_child() const { return impl->children.empty() ? -1 : impl->children.back(); }
std::vector<int> BlobExc::all_children() const { return impl->children; }
int BlobExc::children_count() const { return static_cast<int>(impl->children.size()); }
int BlobExc::id() const { return impl->id; }
unsigned char BlobExc::label() const { return impl->label; }
bool BlobExc::filtered() const { return impl->filtered; }

// ---- measures ------------------------------------------------------------------------------

double BlobExc::area() const { return impl->measures().area(); }
mg::Point2f BlobExc::get_mass_center() const { return impl->measures().mass_center(); }
mg::Point2f BlobExc::get_geom_center() const { return impl->measures().geom_center(); }
double BlobExc::get_x_moment() const { return impl->measures().x_moment(); }
double BlobExc::get_y_moment() const { return impl->measures().y_moment(); }
mg::Radian BlobExc::get_angle() const { return impl->measures().angle(); }
double BlobExc::get_circularity() const { return impl->measures().circularity(); }
double BlobExc::get_roundness() const { return impl->measures().roundness(); }
double BlobExc::get_convexity() const { return impl->measures().convexity(); }
double BlobExc::get_compactness() const { return impl->measures().compactness(); }
double BlobExc::get_rectangularity() const { return impl->measures().rectangularity(); }

// Runs exclude x1, so a run with x0 4 and x1 7 gives the points x 4, 5 and 6.
mg::MultiPoint2i BlobExc::get_inner_points() const {
  mg::MultiPoint2i out;
  out.reserve(static_cast<size_t>(impl->pixels.area()));
  for (const Run& r : impl->pixels.runs())
    for (int x = r.x0; x < r.x1; ++x) out.emplace_back(x, r.y);
  return out;
}

// Returns the outer ring of the first region only. A blob in several pieces, as a union can be,
// has more regions, which get_all_regions returns. An empty blob gives an empty ring.
mg::Ring2i BlobExc::get_contour() const {
  const detail::PixelShape& f = impl->shape();
  return f.regions.empty() ? mg::Ring2i() : f.regions.front().outer;
}

mg::Polygon2i BlobExc::get_region() const {
  const detail::PixelShape& f = impl->shape();
  return f.regions.empty() ? mg::Polygon2i() : f.regions.front();
}

mg::MultiPolygon2i BlobExc::get_all_regions() const { return impl->shape().regions; }

int BlobExc::get_boundary_length() const { return static_cast<int>(impl->measures().boundary_length()); }
double BlobExc::get_perimeter() const { return impl->measures().perimeter(); }
mg::Rect2i BlobExc::get_bbox() const { return impl->measures().bbox(); }
mg::RotateRect2f BlobExc::get_min_area_rect() const { return impl->shape().min_rect; }

mg::Circle2f BlobExc::get_min_enclosing_circle() const { return impl->measures().outer_circle(); }
mg::Circle2f BlobExc::get_max_inscribed_circle() const {
  return impl->measures().inner_circle(detail::PixelMeasures::Pieces::kFirst);
}

// The result is not stored here, so reading minimum, maximum, mean and deviation from a given
// image computes the statistics four times.
detail::GrayStats BlobExc::Impl::gray(const Mat& img) const {
  if (!img.empty()) return detail::gray_stats(pixels, img);
  if (have_stats) return stats;
  return detail::gray_stats(pixels, source);
}

double BlobExc::get_min_gray_val(const Mat& img) const { return impl->gray(img).min; }
double BlobExc::get_max_gray_val(const Mat& img) const { return impl->gray(img).max; }
double BlobExc::get_mean_gray_val(const Mat& img) const { return impl->gray(img).mean; }
double BlobExc::get_std_dev_gray_val(const Mat& img) const { return impl->gray(img).std_dev; }

bool BlobExc::cover_point(const Point2f& point) const {
  // The pixel (x, y) holds the points within half a pixel of (x, y), the top and left sides in.
  const double x = std::floor(point.x + 0.5), y = std::floor(point.y + 0.5);
  // The test is negated so that NaN, which fails both comparisons, is refused too. It has to
  // precede the casts, since converting a double outside the range of int is undefined. By the
  // rounding above, x 2.5 belongs to pixel 3.
  if (!(std::abs(x) < 2147483647.0 && std::abs(y) < 2147483647.0)) return false;
  return impl->pixels.contains(static_cast<int>(x), static_cast<int>(y));
}

// ---- shape changes -----------------------------------------------------------------------

void BlobExc::morphology(MorphologyTypes op, MorphShapes shape, const Size& ksize) {
  impl->set_pixels(impl->pixels.morphology(op, RunSet::structuring_element(shape, ksize)));
  impl->drop_links();
}

// The ranges count only for kAllBlobs, where they decide how much background takes part. The other
// types use the blob's own box, and for them the intersection below removes nothing.
void BlobExc::connection(std::vector<BlobExc>& blobs, BlobConnectivityType type, const Range& row_range,
                         const Range& col_range) const {
  detail::ForestKind kind = detail::ForestKind::kForeground;
  Rect scene = impl->pixels.bounding_box();
  switch (type) {
    case kSingleWholeImageBlob: kind = detail::ForestKind::kWhole; break;
    case kAllBlobs:
      kind = detail::ForestKind::kAll;
      scene = scene_of(impl->pixels, row_range, col_range, "ovix::BlobExc::connection");
      break;
    case kBlobAndHole: kind = detail::ForestKind::kBlobsAndHoles; break;
    default: break;
  }
  // The pixels outside a given scene take no part.
  const RunSet inside = RunSet::intersect(impl->pixels, RunSet::rectangle(scene.x, scene.y, scene.width, scene.height));
  std::vector<detail::BlobNode> nodes = detail::build_forest(inside, scene, kind);
  std::vector<BlobExc> out;
  out.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    BlobExc b;
    Impl& d = *b.impl;
    d.pixels = std::move(nodes[i].pixels);
    // The links are node indexes, so the id has to equal the position in the list for parent,
    // prev, next and children to lead to the right blobs.
    d.id = static_cast<int>(i);
    d.label = nodes[i].label;
    d.parent = nodes[i].parent;
    d.prev = nodes[i].prev;
    d.next = nodes[i].next;
    d.children = nodes[i].children;
    d.source = impl->source;
    out.push_back(std::move(b));
  }
  // Assigned last because blobs may contain this very blob, whose pixels and source are read up to
  // here.
  blobs = std::move(out);
}

int BlobExc::connect_num() const { return static_cast<int>(impl->pixels.components(8).size()); }
int BlobExc::holes_num() const { return static_cast<int>(impl->pixels.holes(8).size()); }

void BlobExc::fill_up(double min_area, double max_area) {
  impl->set_pixels(impl->pixels.fill_holes(min_area, max_area, 8));
  impl->drop_links();
}

void BlobExc::blob_fill_up(const BlobExc& src, BlobExc& dst, double min_area, double max_area) {
  RunSet filled = src.impl->pixels.fill_holes(min_area, max_area, 8);
  dst.impl->set_pixels(std::move(filled));
}

// ---- set operations ----------------------------------------------------------------------

void BlobExc::intersection_with(const BlobExc& blob) {
  impl->set_pixels(RunSet::intersect(impl->pixels, blob.impl->pixels));
  impl->drop_links();
}

void BlobExc::union_with(const BlobExc& blob) {
  impl->set_pixels(RunSet::unite(impl->pixels, blob.impl->pixels));
  impl->drop_links();
}

// With default ranges the scene is the blob's own box: a solid rectangle becomes empty, and a 3 by
// 3 ring around one missing pixel becomes that pixel. Wider ranges add the surroundings as well.
void BlobExc::complement(const Range& row_range, const Range& col_range) {
  impl->set_pixels(impl->pixels.complement(scene_of(impl->pixels, row_range, col_range, "ovix::BlobExc::complement")));
  impl->drop_links();
}

// An empty list gives an empty set and a list of one gives a copy of its pixels. acc is separate
// from the inputs, so dst may also be in src.
void BlobExc::blob_intersection(const std::vector<BlobExc>& src, BlobExc& dst) {
  RunSet acc = src.empty() ? RunSet() : src.front().impl->pixels;
  for (size_t i = 1; i < src.size(); ++i) acc = RunSet::intersect(acc, src[i].impl->pixels);
  dst.impl->set_pixels(std::move(acc));
}

void BlobExc::blob_union(const std::vector<BlobExc>& src, BlobExc& dst) {
  // Runs are pooled and built into one set at the end instead of being united pair by pair. They
  // arrive blob by blob, so they can overlap and be out of row order, and the RunSet constructor
  // has to accept that.
  std::vector<Run> runs;
  for (const BlobExc& b : src) runs.insert(runs.end(), b.impl->pixels.runs().begin(), b.impl->pixels.runs().end());
  dst.impl->set_pixels(RunSet(std::move(runs)));
}

void BlobExc::blob_complement(const BlobExc& src, BlobExc& dst, const Range& row_range, const Range& col_range) {
  RunSet c = src.impl->pixels.complement(
      scene_of(src.impl->pixels, row_range, col_range, "ovix::BlobExc::blob_complement"));
  dst.impl->set_pixels(std::move(c));
}

void BlobExc::blob_difference(const BlobExc& src1, const BlobExc& src2, BlobExc& dst) {
  RunSet d = RunSet::subtract(src1.impl->pixels, src2.impl->pixels);
  dst.impl->set_pixels(std::move(d));
}

void BlobExc::blob_symm_difference(const BlobExc& src1, const BlobExc& src2, BlobExc& dst) {
  RunSet d = RunSet::symmetric_difference(src1.impl->pixels, src2.impl->pixels);
  dst.impl->set_pixels(std::move(d));
}

}  // namespace ovix
