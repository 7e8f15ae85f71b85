// The second-generation blob extraction tool: segmentation, morphology, blob search, fill-up,
// filters, sort and gray statistics over run-length pixel sets.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "blob/detail/blob_impl.h"
#include "blob/detail/forest.h"
#include "blob/detail/segment.h"
#include "core/detail/errors.h"
#include "meridex/geometry/geometry_base.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace {

// Turns an 8-bit image into a numbered list of blobs under settings that stay in force from one
// execute to the next. The setters only store values; Impl::run then segments, applies morphology,
// fills holes, builds the blob forest, filters, sorts and renumbers, in that order. Its result is
// held as blobs, which has passing and rejected ones, and passing, which shares the same
// underlying blobs. The query and drawing methods read this result, which the next execute
// discards.
const char* const kFunc = "ovix::ExtractBlobsExc";

struct MorphStep {
  MorphologyTypes op;
  MorphShapes shape;
  Size ksize;
};

// The limits are in the unit that measure returns for the type, for example radians for kAngle.
struct Filter {
  ExtractBlobsExc::FilterType type;
  double low, high;
  bool invert;
};

double measure(const BlobExc& b, ExtractBlobsExc::FilterType type) {
  switch (type) {
    case ExtractBlobsExc::kLabel: return b.label();
    case ExtractBlobsExc::kArea: return b.area();
    case ExtractBlobsExc::kAngle: return b.get_angle().radian;
    case ExtractBlobsExc::kMassCenterX: return b.get_mass_center().x;
    case ExtractBlobsExc::kMassCenterY: return b.get_mass_center().y;
    case ExtractBlobsExc::kCircularity: return b.get_circularity();
    case ExtractBlobsExc::kRectangularity: return b.get_rectangularity();
    default: break;
  }
  // This range test and the one for the rectangle types rely on the order of the enumerators. A
  // type inserted between the two ends without its own case would fall to the default and be
  // measured as a height.
  if (type >= ExtractBlobsExc::kBBoxCenterX && type <= ExtractBlobsExc::kBBoxHeight) {
    const Rect r = b.pixels().bounding_box();
    switch (type) {
      // The centre is that of the pixel centres: x 10 and width 4 cover columns 10 to 13, giving
      // 11.5.
      case ExtractBlobsExc::kBBoxCenterX: return r.x + (r.width - 1) / 2.0;
      case ExtractBlobsExc::kBBoxCenterY: return r.y + (r.height - 1) / 2.0;
      case ExtractBlobsExc::kBBoxX: return r.x;
      case ExtractBlobsExc::kBBoxY: return r.y;
      // One past the last column, so the same box gives 14, not 13.
      case ExtractBlobsExc::kBBoxBottomRightX: return r.x + r.width;
      case ExtractBlobsExc::kBBoxBottomRightY: return r.y + r.height;
      case ExtractBlobsExc::kBBoxWidth: return r.width;
      default: return r.height;
    }
  }
  if (type >= ExtractBlobsExc::kMinRectLongSide && type <= ExtractBlobsExc::kMinRectAngle) {
    const mg::RotateRect2f r = b.get_min_area_rect();
    switch (type) {
      case ExtractBlobsExc::kMinRectLongSide: return std::max(r.size.w, r.size.h);
      case ExtractBlobsExc::kMinRectShortSide: return std::min(r.size.w, r.size.h);
      case ExtractBlobsExc::kMinRectCenterX: return r.center.x;
      case ExtractBlobsExc::kMinRectCenterY: return r.center.y;
      default: return r.radian.radian;
    }
  }
  throw_arguments_error("unknown filter type " + std::to_string(static_cast<int>(type)), kFunc);
}

}  // namespace

class ExtractBlobsExc::Impl {
 public:
  detail::Segmentation segmentation;
  std::vector<MorphStep> morph;
  BlobConnectivityType connectivity = kForegroundOnly;
  int min_area = 0;
  std::vector<Filter> filters;
  FilterLogic logic = kAnd;
  bool sorted = false;
  FilterType sort_type = kArea;
  bool ascending = false;
  bool fill = false;
  double fill_min = 0, fill_max = DBL_MAX;
  bool cal_gray = false;

  // The result of the last execute.
  std::vector<BlobExc> blobs;    // every blob, by id
  std::vector<BlobExc> passing;  // the blobs that pass the filters (handles on the same blobs)
  Size image_size;

  bool passes(const BlobExc& b) const;
  bool run(const Mat& img, const RunSet* roi);
};

// The minimum area applies before the filters and under either logic, so kOr cannot rescue a small
// blob. Limits are inclusive: with 10 to 20, a value of 10 passes, and with invert it fails while
// 21 passes. The loop stops at the first deciding filter; if none decides, kAnd accepts and kOr
// rejects.
bool ExtractBlobsExc::Impl::passes(const BlobExc& b) const {
  if (b.area() < min_area) return false;
  if (filters.empty()) return true;
  const bool all = logic != kOr;
  for (const Filter& f : filters) {
    const double v = measure(b, f.type);
    const bool in = f.invert ? (v < f.low || v > f.high) : (f.low <= v && v <= f.high);
    if (all && !in) return false;
    if (!all && in) return true;
  }
  return all;
}

bool ExtractBlobsExc::Impl::run(const Mat& img, const RunSet* roi) {
  blobs.clear();
  passing.clear();
  if (img.empty() || img.type() != OV_8UC1 || img.dims > 2) return false;
  image_size = Size(img.cols, img.rows);
  // Morphology checks its steps before any work.
  std::vector<RunSet> elements;
  // All steps are checked and their elements built here, so a wrong operation throws before
  // segmentation starts. The previous result is already gone by then.
  for (const MorphStep& m : morph) {
    if (m.op != kMorphologyErode && m.op != kMorphologyDilate && m.op != kMorphologyOpen && m.op != kMorphologyClose)
      throw_arguments_error("blobs take erosion, dilation, opening or closing", kFunc);
    elements.push_back(RunSet::structuring_element(m.shape, m.ksize));
  }
  const RunSet whole = RunSet::rectangle(0, 0, img.cols, img.rows);
  RunSet inside = whole;
  // A null roi means the whole image. An empty one succeeds with no blobs, while one that has
  // pixels but none in the image throws.
  if (roi != nullptr) {
    if (roi->empty()) return true;
    inside = RunSet::intersect(*roi, whole);
    if (inside.empty()) throw_arguments_error("the region of interest lies outside the image", kFunc);
  }
  const Rect scene = inside.bounding_box();
  RunSet fg = detail::segment(img, scene, roi != nullptr ? &inside : nullptr, segmentation);
  for (size_t k = 0; k < morph.size(); ++k) fg = fg.morphology(morph[k].op, elements[k]);
  // Dilation can grow pixels past the region or the image. Cutting them off also restores what
  // build_forest requires, a foreground inside scene.
  if (!morph.empty()) fg = RunSet::intersect(fg, inside);
  if (fill) {
    std::vector<Run> runs;
    // Each component is filled on its own, so islands inside a hole do not reduce its area. A ring
    // 7 by 7 and one pixel thick, with a lone pixel inside, has a hole of 25 pixels here, not 24.
    // Filling it absorbs the island, and the overlapping runs are merged by the RunSet constructor
    // below.
    for (const RunSet& c : fg.components(8)) {
      const RunSet f = c.fill_holes(fill_min, fill_max, 8);
      runs.insert(runs.end(), f.runs().begin(), f.runs().end());
    }
    fg = RunSet(std::move(runs));
  }
  detail::ForestKind kind = detail::ForestKind::kForeground;
  if (connectivity == kSingleWholeImageBlob) kind = detail::ForestKind::kWhole;
  if (connectivity == kAllBlobs) kind = detail::ForestKind::kAll;
  if (connectivity == kBlobAndHole) kind = detail::ForestKind::kBlobsAndHoles;
  std::vector<detail::BlobNode> nodes = detail::build_forest(fg, scene, kind);

  // Filters and sort decide the order: passing blobs first, then the rejected ones.
  std::vector<BlobExc> found(nodes.size());
  std::vector<char> pass(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    found[i].impl->pixels = std::move(nodes[i].pixels);
    found[i].impl->label = nodes[i].label;
    pass[i] = passes(found[i]);
  }
  std::vector<int> order(nodes.size());
  std::iota(order.begin(), order.end(), 0);
  if (sorted) {
    std::vector<double> key(nodes.size());
    // Keys are measured once per blob, since the comparator would otherwise repeat the work at
    // each comparison.
    for (size_t i = 0; i < nodes.size(); ++i) key[i] = measure(found[i], sort_type);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return ascending ? key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)]
                       : key[static_cast<size_t>(a)] > key[static_cast<size_t>(b)];
    });
  }
  // Partitioning after the sort, and stably, keeps the sorted order within both groups. With areas
  // 50, 5, 30, 80, 7, a minimum of 10 and a descending sort by area, the order goes from 3, 0, 2,
  // 4, 1 to the same sequence, split after 2. Passing blobs thus get ids 0 to 2, equal to their
  // positions in passing.
  std::stable_partition(order.begin(), order.end(), [&](int i) { return pass[static_cast<size_t>(i)] != 0; });
  detail::reorder_forest(nodes, order);
  blobs.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const size_t old = static_cast<size_t>(order[i]);
    // Pixels come from found by old index, having been moved out of nodes, while links come from
    // nodes by new index. b shares its Impl with the entries pushed below.
    BlobExc b = found[old];
    BlobExc::Impl& d = *b.impl;
    d.id = static_cast<int>(i);
    d.filtered = pass[old] == 0;
    d.parent = nodes[i].parent;
    d.prev = nodes[i].prev;
    d.next = nodes[i].next;
    d.children = nodes[i].children;
    if (cal_gray) {
      d.stats = detail::gray_stats(d.pixels, img);
      d.have_stats = true;
    }
    blobs.push_back(b);
    if (!d.filtered) passing.push_back(b);
  }
  return true;
}

ExtractBlobsExc::ExtractBlobsExc() : impl(std::make_shared<Impl>()) {}
ExtractBlobsExc::~ExtractBlobsExc() = default;

void ExtractBlobsExc::set_segment_thresh(int thresh, bool invert) {
  // The initialiser is positional and follows the field order of Segmentation, so reordering those
  // fields would break the four setters. Each one replaces the whole struct, and the last call
  // before execute wins.
  impl->segmentation = detail::Segmentation{detail::Segmentation::kThreshold, thresh, 0, 0, 0, 0, 0, invert};
}
void ExtractBlobsExc::set_segment_thresh_range(int low, int high, bool invert) {
  impl->segmentation = detail::Segmentation{detail::Segmentation::kRange, 0, low, high, 0, 0, 0, invert};
}
void ExtractBlobsExc::set_segment_mean_std_dev(double low_ratio, double high_ratio, bool invert) {
  impl->segmentation =
      detail::Segmentation{detail::Segmentation::kMeanStdDev, 0, 0, 0, low_ratio, high_ratio, 0, invert};
}
void ExtractBlobsExc::set_segment_adaptive(int block_size, double c, bool invert) {
  impl->segmentation = detail::Segmentation{detail::Segmentation::kAdaptive, block_size, 0, 0, 0, 0, c, invert};
}
void ExtractBlobsExc::add_morph_ops(MorphologyTypes op, MorphShapes shape, const Size& ksize) {
  impl->morph.push_back(MorphStep{op, shape, ksize});
}
void ExtractBlobsExc::clear_morph_ops() { impl->morph.clear(); }
void ExtractBlobsExc::set_connectivity_type(BlobConnectivityType connect_type) { impl->connectivity = connect_type; }
void ExtractBlobsExc::clear_connectivity_type() { impl->connectivity = kForegroundOnly; }
void ExtractBlobsExc::set_minimum_area(int area) { impl->min_area = area; }
void ExtractBlobsExc::add_filter(FilterType type, double low_limit, double high_limit, bool invert) {
  impl->filters.push_back(Filter{type, low_limit, high_limit, invert});
}
void ExtractBlobsExc::set_filter_logic(FilterLogic logic) { impl->logic = logic; }
// Also returns the logic to kAnd; the minimum area is a separate setting and stays.
void ExtractBlobsExc::clear_filters() {
  impl->filters.clear();
  impl->logic = kAnd;
}
void ExtractBlobsExc::set_sort(FilterType type, bool ascending) {
  impl->sorted = true;
  impl->sort_type = type;
  impl->ascending = ascending;
}
void ExtractBlobsExc::clear_sort() { impl->sorted = false; }
void ExtractBlobsExc::set_fill_up(bool fill_up, double min_area, double max_area) {
  impl->fill = fill_up;
  impl->fill_min = min_area;
  impl->fill_max = max_area;
}
void ExtractBlobsExc::set_cal_gray_val(bool cal) { impl->cal_gray = cal; }

bool ExtractBlobsExc::execute(const Mat& img, const mg::IGeometry& roi) {
  const RunSet set = RunSet::from_geometry(roi);
  return impl->run(img, &set);
}

bool ExtractBlobsExc::execute(const Mat& img) { return impl->run(img, nullptr); }

// The index is a blob id and reaches rejected blobs too, unlike get_all_blobs. The reference lasts
// until the next execute clears the list.
const BlobExc& ExtractBlobsExc::get_blob(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= impl->blobs.size())
    throw_arguments_error("blob index " + std::to_string(index) + " outside the " +
                              std::to_string(impl->blobs.size()) + " blobs of the result",
                          "ovix::ExtractBlobsExc::get_blob");
  return impl->blobs[static_cast<size_t>(index)];
}

const std::vector<BlobExc>& ExtractBlobsExc::get_all_blobs() const { return impl->passing; }

void ExtractBlobsExc::draw_blob(Mat& img, int index) const {
  const Size size = impl->image_size;
  // Done before img is touched, so a bad index throws and leaves the caller's matrix as it was.
  if (index != -1) get_blob(index);  // checks the index
  if (img.empty() || img.type() != OV_8UC1 || img.dims > 2 || img.rows != size.height || img.cols != size.width)
    img.create(size.height, size.width, OV_8UC1);
  img.set_to(0.0);
  if (index == -1) {
    for (const BlobExc& b : impl->passing)
      if (b.label() == 1) b.pixels().paint(img, 255);
  } else if (impl->blobs[static_cast<size_t>(index)].label() == 1) {
    impl->blobs[static_cast<size_t>(index)].pixels().paint(img, 255);
  }
}

int ExtractBlobsExc::blob_count() const { return static_cast<int>(impl->passing.size()); }

std::vector<mg::Ring2i> ExtractBlobsExc::get_contours() {
  std::vector<mg::Ring2i> out;
  out.reserve(impl->passing.size());
  for (const BlobExc& b : impl->passing) out.push_back(b.get_contour());
  return out;
}

// Holes and background are skipped and a blob may add several polygons, so positions here need not
// match those of get_all_blobs, as the rings of get_contours do.
bool ExtractBlobsExc::to_multipolygon(mg::MultiPolygon2i& polygons, bool include_inners) const {
  polygons.clear();
  for (const BlobExc& b : impl->passing) {
    if (b.label() != 1) continue;
    for (mg::Polygon2i p : b.get_all_regions()) {
      if (!include_inners) p.inners.clear();
      polygons.push_back(std::move(p));
    }
  }
  return !polygons.empty();
}

}  // namespace ovix
