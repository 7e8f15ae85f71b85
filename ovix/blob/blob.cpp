// The first-generation blob tool and its hierarchies: blobs and holes as a forest of BlobExc
// values that the hierarchies own, so that they outlive the tool and its next execute.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "blob/detail/blob_impl.h"
#include "blob/detail/forest.h"
#include "blob/detail/segment.h"
#include "core/detail/errors.h"
#include "ovix/blob/blob.h"
#include "engine/features/features.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace detail {

// What one execute found: the blobs (ids are their index + 1) with their links, the image and
// scene they came from, and the hierarchies' filter and sort settings.
struct BlobForest {
  // The links inside each BlobExc are indices into this vector, with a negative one for none, so
  // reordering it would break them as well as every Blob handle.
  std::vector<BlobExc> blobs;
  Mat image;
  // Bounding box of the region searched, already cut to the image. It stays empty when the region
  // misses the image.
  Rect scene;
  BlobHierarchies::ConnectivityType connectivity = BlobHierarchies::kGrayScale;
  int minimum_area = 0;
  struct Rule {
    BlobHierarchies::FilterType type;
    // The two bounds may be given in either order; filtered sorts them on use.
    double low, high;
  };
  std::vector<Rule> rules;
  bool sorted = false;
  BlobHierarchies::FilterType sort_type = BlobHierarchies::kArea;
  bool ascending = true;
};

}  // namespace detail

// A handle on one entry: the forest it shares and an index. Holding the forest keeps the blobs
// alive after the hierarchies and the tool are gone. value() does no range check; blob_at has done
// it.
class Blob::Node {
 public:
  std::shared_ptr<detail::BlobForest> forest;
  int index = -1;
  const BlobExc& value() const { return forest->blobs[static_cast<size_t>(index)]; }
};

class BlobHierarchies::Impl {
 public:
  // Starts as an empty forest, so the accessors need no null test. ExtractBlobs replaces it with
  // the one it fills.
  std::shared_ptr<detail::BlobForest> forest = std::make_shared<detail::BlobForest>();
};

namespace {

// Turns a link or index into a handle. An index out of range gives null, which is how a missing
// parent, sibling or child ends a walk. Each call makes a new object, so two handles on the same
// blob differ as pointers; compare their ids.
Blob::Ptr blob_at(const std::shared_ptr<detail::BlobForest>& forest, int index) {
  if (forest == nullptr || index < 0 || static_cast<size_t>(index) >= forest->blobs.size()) return nullptr;
  struct Made : Blob {
    Made(std::shared_ptr<const Node> n) { node = std::move(n); }
  };
  auto n = std::make_shared<Blob::Node>();
  n->forest = forest;
  n->index = index;
  return std::make_shared<Made>(std::move(n));
}

// The principal second moments and the angle of the axis of least second moment.
detail::PrincipalAxes principal(const RunSet& set) {
  const RunMoments m = set.moments();
  if (m.area <= 0) return detail::PrincipalAxes();
  return detail::principal_axes(m.mu20 / m.area, m.mu11 / m.area, m.mu02 / m.area);
}

// The single number that both filters and sorting work on, so a new filter type needs a case here.
// set_filter and sort accept any value; an unknown one throws later, when filtered or
// get_all_blobs gets here.
double hierarchy_measure(const BlobExc& b, BlobHierarchies::FilterType type) {
  const Rect r = b.pixels().bounding_box();
  switch (type) {
    case BlobHierarchies::kLabel: return b.label();
    case BlobHierarchies::kArea: return b.area();
    case BlobHierarchies::kChildrenCount: return b.children_count();
    case BlobHierarchies::kAngle: return b.get_angle().radian;
    // Centre in pixel coordinates, where a pixel's point is its middle: x 10 and width 4 cover 10
    // to 13, centre 11.5.
    case BlobHierarchies::kBBoxCenterX: return r.x + (r.width - 1) / 2.0;
    case BlobHierarchies::kBBoxCenterY: return r.y + (r.height - 1) / 2.0;
    case BlobHierarchies::kBBoxX: return r.x;
    case BlobHierarchies::KBBoxY: return r.y;
    case BlobHierarchies::kBBoxWidth: return r.width;
    case BlobHierarchies::kBBoxHeight: return r.height;
    case BlobHierarchies::kBoundaryLength: return b.get_boundary_length();
    case BlobHierarchies::kPerimeter: return b.get_perimeter();
  }
  throw_arguments_error("unknown filter type " + std::to_string(static_cast<int>(type)), "ovix::BlobHierarchies");
}

// A shared value for handles without a node, so the getters can return a reference and follow the
// same path as for a real blob.
const BlobExc& empty_blob() {
  static const BlobExc kEmpty;
  return kEmpty;
}

}  // namespace

// ---- Blob ----------------------------------------------------------------------------------

namespace {

const BlobExc& value_of(const std::shared_ptr<const Blob::Node>& node) { return node ? node->value() : empty_blob(); }

}  // namespace

Blob::Ptr Blob::parent() const { return node ? blob_at(node->forest, node->value().parent()) : nullptr; }
Blob::Ptr Blob::prev_sibling() const { return node ? blob_at(node->forest, node->value().prev_sibling()) : nullptr; }
Blob::Ptr Blob::next_sibling() const { return node ? blob_at(node->forest, node->value().next_sibling()) : nullptr; }
Blob::Ptr Blob::first_child() const { return node ? blob_at(node->forest, node->value().first_child()) : nullptr; }
Blob::Ptr Blob::last_child() const { return node ? blob_at(node->forest, node->value().last_child()) : nullptr; }

bool Blob::empty() const { return node == nullptr || node->value().empty(); }
int Blob::child_count() const { return value_of(node).children_count(); }
int Blob::id() const { return node ? node->index + 1 : 0; }
int Blob::label() const { return node ? value_of(node).label() : 0; }

// True when the blob fails at least one rule, so rules combine as "and". The bounds are inclusive:
// with 50 and 100, an area of 100 passes. The rules are read from the shared forest at each call,
// so handles obtained earlier see later changes.
bool Blob::filtered() {
  if (!node) return false;
  for (const detail::BlobForest::Rule& rule : node->forest->rules) {
    const double v = hierarchy_measure(node->value(), rule.type);
    if (v < std::min(rule.low, rule.high) || v > std::max(rule.low, rule.high)) return true;
  }
  return false;
}

// True when the bounding box reaches an edge of the scene. The scene is itself a bounding box, so
// for a circle or ring it is the box around the region that counts, not its outline.
bool Blob::clipped() const {
  if (!node) return false;
  const Rect b = node->value().pixels().bounding_box(), s = node->forest->scene;
  return b.x == s.x || b.y == s.y || b.x + b.width == s.x + s.width || b.y + b.height == s.y + s.height;
}

double Blob::area() const { return value_of(node).area(); }
mg::Point2f Blob::get_mass_center() const { return value_of(node).get_mass_center(); }
mg::Point2f Blob::get_geom_center() const { return value_of(node).get_geom_center(); }
mg::Rect2i Blob::get_bbox() const { return value_of(node).get_bbox(); }
mg::RotateRect2f Blob::get_min_area_bbox() const { return value_of(node).get_min_area_rect(); }
double Blob::get_x_moment() const { return value_of(node).get_x_moment(); }
double Blob::get_y_moment() const { return value_of(node).get_y_moment(); }

double Blob::get_min_moment() const { return principal(value_of(node).pixels()).minor; }
double Blob::get_max_moment() const { return principal(value_of(node).pixels()).major; }

mg::Radian Blob::get_angle() const { return value_of(node).get_angle(); }

// The squared ratio of the larger to the smaller principal moment: 4 and 2 give 4. A blob with no
// spread across its axis gives infinity, and one with no spread at all gives 0.
double Blob::get_elongation() const {
  const detail::PrincipalAxes p = principal(value_of(node).pixels());
  const double hi = p.major, lo = p.minor;
  if (hi <= 0) return 0.0;
  return lo > 0 ? (hi * hi) / (lo * lo) : std::numeric_limits<double>::infinity();
}

// The box is aligned with the principal axis, so it needn't be the smallest one; get_min_area_bbox
// is separate. Points are projected on the axis (u) and its normal (v), and the extremes of both
// give the size.
mg::RotateRect2f Blob::get_principal_bbox() const {
  const RunSet& set = value_of(node).pixels();
  if (set.empty()) return mg::RotateRect2f();
  const double angle = principal(set).angle;
  const double c = std::cos(angle), s = std::sin(angle);
  double u0 = std::numeric_limits<double>::max(), u1 = -u0, v0 = u0, v1 = -u0;
  // The corners of the runs' pixel squares, each pixel the square of side 1 about its point.
  for (const Run& r : set.runs()) {
    // x1 is one past the run's last pixel, so subtracting 0.5 gives that pixel's right edge. A run
    // from 2 to 5 holds pixels 2, 3 and 4 and spans 1.5 to 4.5.
    for (const double x : {r.x0 - 0.5, r.x1 - 0.5}) {
      for (const double y : {r.y - 0.5, r.y + 0.5}) {
        const double u = c * x + s * y, v = -s * x + c * y;
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
      }
    }
  }
  const double cu = (u0 + u1) / 2, cv = (v0 + v1) / 2;
  // The middle of the box is known in the rotated frame; this turns it back by the same angle into
  // image coordinates.
  return mg::RotateRect2f(mg::Point2f(static_cast<float>(c * cu - s * cv), static_cast<float>(s * cu + c * cv)),
                          mg::Size2f(static_cast<float>(u1 - u0), static_cast<float>(v1 - v0)),
                          mg::Radian(static_cast<float>(angle)));
}

// The gray values are read from the image kept in the forest. A handle without a node answers -1,
// which no 8-bit pixel can give.
double Blob::get_min_gray_val() const { return node ? node->value().get_min_gray_val(node->forest->image) : -1; }
double Blob::get_max_gray_val() const { return node ? node->value().get_max_gray_val(node->forest->image) : -1; }
double Blob::get_avg_gray_val() const { return node ? node->value().get_mean_gray_val(node->forest->image) : -1; }
double Blob::get_stddiv_gray_val() const {
  return node ? node->value().get_std_dev_gray_val(node->forest->image) : -1;
}
int Blob::get_boundary_length() const { return value_of(node).get_boundary_length(); }
double Blob::get_perimeter() const { return value_of(node).get_perimeter(); }
double Blob::get_circularity() const { return value_of(node).get_circularity(); }
double Blob::get_roundness() const { return value_of(node).get_roundness(); }
double Blob::get_compactness() const { return value_of(node).get_compactness(); }
mg::Ring2i Blob::get_contour() const { return value_of(node).get_contour(); }
mg::Polygon2i Blob::get_region() const { return value_of(node).get_region(); }
mg::MultiPoint2i Blob::get_inner_points() const { return value_of(node).get_inner_points(); }

// ---- BlobHierarchies -------------------------------------------------------------------------

BlobHierarchies::BlobHierarchies() : impl(std::make_shared<Impl>()) {}
BlobHierarchies::~BlobHierarchies() = default;

BlobHierarchies::ConnectivityType BlobHierarchies::connectivity_type() const { return impl->forest->connectivity; }
int BlobHierarchies::minimum_blob_area() const { return impl->forest->minimum_area; }

// A top is a blob without a parent. The search runs in index order, so this is the top with the
// lowest id, whatever sort is set.
Blob::Ptr BlobHierarchies::first_top() const {
  const auto& blobs = impl->forest->blobs;
  for (size_t i = 0; i < blobs.size(); ++i)
    if (blobs[i].parent() < 0) return blob_at(impl->forest, static_cast<int>(i));
  return nullptr;
}

Blob::Ptr BlobHierarchies::last_top() const {
  const auto& blobs = impl->forest->blobs;
  // The test reads i before the decrement, so the body sees size - 1 down to 0 and the unsigned
  // counter never indexes below zero.
  for (size_t i = blobs.size(); i-- > 0;)
    if (blobs[i].parent() < 0) return blob_at(impl->forest, static_cast<int>(i));
  return nullptr;
}

// Ids count from 1; one below the smallest int would overflow.
Blob::Ptr BlobHierarchies::get_blob(int index) const {
  return index < 1 ? nullptr : blob_at(impl->forest, index - 1);
}

// Paints one blob by its id, or, for index 0, everything with label 1. An id out of range returns
// false and leaves blob_img alone. Index 0 with nothing to paint also returns false, but the image
// has then been cleared.
bool BlobHierarchies::draw_blob(Mat& blob_img, int index) const {
  const detail::BlobForest& f = *impl->forest;
  if (index < 0 || static_cast<size_t>(index) > f.blobs.size()) return false;
  const int rows = f.image.rows, cols = f.image.cols;
  // A matrix that already fits is kept and painted in place; otherwise it is created anew at the
  // size of the source image.
  if (blob_img.empty() || blob_img.type() != OV_8UC1 || blob_img.dims > 2 || blob_img.rows != rows ||
      blob_img.cols != cols)
    blob_img.create(rows, cols, OV_8UC1);
  blob_img.set_to(0.0);
  if (index > 0) {
    f.blobs[static_cast<size_t>(index - 1)].pixels().paint(blob_img, 255);
    return true;
  }
  bool any = false;
  for (const BlobExc& b : f.blobs) {
    if (b.label() != 1) continue;
    b.pixels().paint(blob_img, 255);
    any = true;
  }
  return any;
}

int BlobHierarchies::blob_count() const { return static_cast<int>(impl->forest->blobs.size()); }

// Returns every blob and hole, including those the rules reject; callers test filtered() on each.
// Without a sort the order is that of the ids.
std::vector<Blob::Ptr> BlobHierarchies::get_all_blobs() const {
  const detail::BlobForest& f = *impl->forest;
  std::vector<int> order(f.blobs.size());
  std::iota(order.begin(), order.end(), 0);
  if (f.sorted) {
    std::vector<double> key(order.size());
    // Keys are measured once for each blob, as the comparison runs many times and a perimeter or
    // boundary is costly to recompute.
    for (size_t i = 0; i < order.size(); ++i) key[i] = hierarchy_measure(f.blobs[i], f.sort_type);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      // Descending uses a reversed comparison and not a reversed result, so blobs with equal keys
      // stay in id order both ways.
      return f.ascending ? key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)]
                         : key[static_cast<size_t>(a)] > key[static_cast<size_t>(b)];
    });
  }
  std::vector<Blob::Ptr> out;
  out.reserve(order.size());
  for (int i : order) out.push_back(blob_at(impl->forest, i));
  return out;
}

// Entry i belongs to id i + 1. Neither sort nor filters have an effect here.
std::vector<mg::Ring2i> BlobHierarchies::get_contours() {
  std::vector<mg::Ring2i> out;
  for (const BlobExc& b : impl->forest->blobs) out.push_back(b.get_contour());
  return out;
}

// Only label 1 contributes, as in draw_blob with index 0. A single blob can add several polygons.
// The output is cleared first, so false means it is empty.
bool BlobHierarchies::to_multipolygon(mg::MultiPolygon2i& polygons) const {
  polygons.clear();
  for (const BlobExc& b : impl->forest->blobs)
    if (b.label() == 1)
      for (mg::Polygon2i& p : b.get_all_regions()) polygons.push_back(std::move(p));
  return !polygons.empty();
}

// Rules add up over calls, even for the same type; clear_filters is the way to replace one.
void BlobHierarchies::set_filter(FilterType type, double low, double high) {
  impl->forest->rules.push_back({type, low, high});
}
void BlobHierarchies::clear_filters() { impl->forest->rules.clear(); }
// Only stores the setting. The blobs stay where they are, so ids and links hold, and get_all_blobs
// applies the order when called.
void BlobHierarchies::sort(FilterType type, bool ascending) {
  impl->forest->sorted = true;
  impl->forest->sort_type = type;
  impl->forest->ascending = ascending;
}
void BlobHierarchies::clear_sort() { impl->forest->sorted = false; }

// ---- ExtractBlobs --------------------------------------------------------------------------

class ExtractBlobs::Impl {
 public:
  int thresh = 128;
  bool invert = false;
  Mat mask;
  Point mask_offset;
  std::vector<MorphOpType> ops;
  BlobHierarchies::ConnectivityType connectivity = BlobHierarchies::kGrayScale;
  // Null until an execute gets past the image check in run. Each later one puts a new object here,
  // so hierarchies already handed out don't change.
  std::shared_ptr<BlobHierarchies> result;

  bool run(const Mat& img, const RunSet& roi, int min_area);
};

class ExtractBlobs::Labels {};

namespace {

// The element and operation of one fixed step.
void step_of(ExtractBlobs::MorphOpType op, MorphologyTypes& type, Size& size) {
  const int kind = op >= ExtractBlobs::kDilate ? op - ExtractBlobs::kDilate : op / 3;
  const int shape = op >= ExtractBlobs::kDilate ? 2 : op % 3;
  static const MorphologyTypes kTypes[4] = {kMorphologyDilate, kMorphologyErode, kMorphologyOpen, kMorphologyClose};
  type = kTypes[kind];
  size = shape == 0 ? Size(3, 1) : shape == 1 ? Size(1, 3) : Size(3, 3);
}

}  // namespace

// Segments the region, removes the mask, applies the morphology steps, builds the forest and
// prunes it. False means an unusable image, and the previous result is kept. A region that misses
// the image is a success with an empty hierarchy.
bool ExtractBlobs::Impl::run(const Mat& img, const RunSet& roi, int min_area) {
  if (img.empty() || img.type() != OV_8UC1 || img.dims > 2) return false;
  auto forest = std::make_shared<detail::BlobForest>();
  forest->image = img;
  forest->connectivity = connectivity;
  forest->minimum_area = min_area;
  // Set before the early return below, so an empty region doesn't leave the blobs of the last
  // execute in place.
  result = std::make_shared<BlobHierarchies>();
  result->impl->forest = forest;
  const RunSet inside = RunSet::intersect(roi, RunSet::rectangle(0, 0, img.cols, img.rows));
  if (inside.empty()) return true;
  forest->scene = inside.bounding_box();
  detail::Segmentation s;
  s.value = thresh;
  s.invert = invert;
  RunSet fg = detail::segment(img, forest->scene, &inside, s);
  // The nonzero part of the mask is what gets excluded. It goes before the morphology, so the
  // steps see those pixels as background.
  if (!mask.empty()) fg = RunSet::subtract(fg, RunSet::from_mask(mask, mask_offset));
  for (MorphOpType op : ops) {
    // Values outside the enumeration are skipped, which keeps step_of's index within its table of
    // four.
    if (op < kDilate3x1 || op > kClose) continue;
    MorphologyTypes type;
    Size size;
    step_of(op, type, size);
    fg = fg.morphology(type, RunSet::structuring_element(kMorphologyRect, size));
  }
  // A dilation or closing can push the foreground past the region, so it is cut back before blobs
  // are formed.
  if (!ops.empty()) fg = RunSet::intersect(fg, inside);
  std::vector<detail::BlobNode> nodes = detail::build_forest(
      fg, forest->scene,
      connectivity == BlobHierarchies::kWholeImageBlob ? detail::ForestKind::kWhole : detail::ForestKind::kBlobsAndHoles);
  // Blobs and holes below the minimum area leave the tree; their children move up.
  std::vector<int> keep;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].pixels.area() >= min_area) {
      keep.push_back(static_cast<int>(i));
      continue;
    }
    // A removed node hands its children to its own parent. For a chain of removed nodes this
    // relies on parents coming before their children: with 0 > 1 > 2 and both 0 and 1 removed, 1
    // first gets the parent of 0, then passes it to 2.
    for (int c : nodes[i].children) nodes[static_cast<size_t>(c)].parent = nodes[i].parent;
  }
  // Must come before the copy below, since the loop takes the position in nodes as the final id.
  detail::reorder_forest(nodes, keep);
  for (size_t i = 0; i < nodes.size(); ++i) {
    BlobExc b(nodes[i].pixels);
    detail::BlobNode& n = nodes[i];
    // Ids are 1-based: 0 names every blob in draw_blob.
    BlobExc::Impl& d = *b.impl;
    d.id = static_cast<int>(i) + 1;
    d.label = n.label;
    d.parent = n.parent;
    d.prev = n.prev;
    d.next = n.next;
    d.children = n.children;
    forest->blobs.push_back(b);
  }
  return true;
}

ExtractBlobs::ExtractBlobs() : impl(std::make_shared<Impl>()), labels(std::make_shared<Labels>()) {}
ExtractBlobs::~ExtractBlobs() = default;

void ExtractBlobs::segment_thresh(int thresh, bool invert) {
  impl->thresh = thresh;
  impl->invert = invert;
}

// The mask is cloned, so later edits by the caller have no effect. An unusable one clears the mask
// set before and returns false. The offset is stored apart and survives both this and clear_mask.
bool ExtractBlobs::set_mask(const Mat& mask) {
  if (mask.empty() || mask.type() != OV_8UC1 || mask.dims > 2) {
    impl->mask = Mat();
    return false;
  }
  impl->mask = mask.clone();
  return true;
}

void ExtractBlobs::set_mask_offset(const mg::Point2i& offset) { impl->mask_offset = Point(offset.x, offset.y); }
void ExtractBlobs::clear_mask() { impl->mask = Mat(); }

// Breaks a large kernel into 3-pixel steps, since n steps of 3 reach as far as one of 2n + 1.
// Steps are appended, so several calls can build one chain. On false the vector is untouched.
bool ExtractBlobs::get_morph_ops_vec(std::vector<MorphOpType>& morph_ops, MorphOpType type, Size kernel_size) {
  if (type < kDilate || type > kClose) return false;
  const int w = kernel_size.width, h = kernel_size.height;
  int shape, k;
  if (w == h) {
    shape = 2;
    k = w;
  } else if (h == 1) {
    shape = 0;
    k = w;
  } else if (w == 1) {
    shape = 1;
    k = h;
  } else {
    return false;
  }
  // Only odd lengths can be made from 3-pixel steps. This also turns away 1x1, which the square
  // case above lets through.
  if (k < 3 || k % 2 == 0 || k > 8191) return false;
  const int n = (k - 1) / 2;
  auto fixed = [&](int kind) { return static_cast<MorphOpType>(kind * 3 + shape); };
  const int dilate = 0, erode = 1;
  std::vector<int> kinds;
  switch (type) {
    case kDilate: kinds.assign(static_cast<size_t>(n), dilate); break;
    case kErode: kinds.assign(static_cast<size_t>(n), erode); break;
    case kOpen:
      // All erosions go before all dilations; alternating them would amount to repeated small
      // openings. A 7x7 opening gives n = 3, so three 3x3 erosions and then three 3x3 dilations.
      kinds.assign(static_cast<size_t>(n), erode);
      kinds.insert(kinds.end(), static_cast<size_t>(n), dilate);
      break;
    default:
      kinds.assign(static_cast<size_t>(n), dilate);
      kinds.insert(kinds.end(), static_cast<size_t>(n), erode);
      break;
  }
  for (int kind : kinds) morph_ops.push_back(fixed(kind));
  return true;
}

void ExtractBlobs::morph_ops(const std::vector<MorphOpType>& ops) { impl->ops = ops; }
void ExtractBlobs::connectivity_type(BlobHierarchies::ConnectivityType type) { impl->connectivity = type; }
// Passed to run at the next execute; results already made keep theirs. Blobs of exactly this area
// stay.
void ExtractBlobs::set_minimum_area(int area) { min_area = area; }

bool ExtractBlobs::execute(const Mat& gray_img, const mg::Rect2i& roi) {
  // A size holds the low 32 bits of the int it was given, or of the distance between two corners:
  // above the int range it was negative or overflowed.
  constexpr unsigned kIntMax = std::numeric_limits<int>::max();
  if (roi.size.w > kIntMax || roi.size.h > kIntMax)
    throw_arguments_error("the region of interest's width or height is negative or overflows the int range",
                          "ovix::ExtractBlobs::execute");
  // Cut to the image in 64 bits: the rectangle may reach beyond it, and beyond the int range.
  const int64_t x0 = std::max<int64_t>(roi.min_corner.x, 0), y0 = std::max<int64_t>(roi.min_corner.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{roi.min_corner.x} + roi.size.w, gray_img.cols);
  const int64_t y1 = std::min<int64_t>(int64_t{roi.min_corner.y} + roi.size.h, gray_img.rows);
  const RunSet inside = x1 > x0 && y1 > y0 ? RunSet::rectangle(static_cast<int>(x0), static_cast<int>(y0),
                                                               static_cast<int>(x1 - x0), static_cast<int>(y1 - y0))
                                           : RunSet();
  return impl->run(gray_img, inside, min_area);
}
bool ExtractBlobs::execute(const Mat& gray_img, const mg::Circle2f& roi) {
  // No cut is needed here, as run intersects each region with the image.
  return impl->run(gray_img, RunSet::from_geometry(roi), min_area);
}
bool ExtractBlobs::execute(const Mat& gray_img, const mg::Ring2i& roi) {
  return impl->run(gray_img, RunSet::from_geometry(roi), min_area);
}

std::shared_ptr<BlobHierarchies> ExtractBlobs::get_blob_hierarchies() { return impl->result; }

}  // namespace ovix
