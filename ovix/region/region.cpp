// Regions: construction, part access, run codings, images and outlines.

#include "ovix/region/region.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/detail/errors.h"
#include "meridex/geometry/geometry_base.h"
#include "ovix/imgproc/contours.h"
#include "engine/runs/runs.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace {

// Compared in to_mat with a product taken in double: 65536 rows by 65536 columns would overflow an
// int, but as a double it is simply 2^32 and is refused.
constexpr double kMaxMatPixels = 1u << 30;

void check_image(const Mat& img, const char* func) {
  if (img.type() != OV_8UC1 || img.dims > 2) throw_arguments_error("the image must be 8UC1", func);
}

// The pixels of img selected by the thresholds, inside keep (when given) and the image.
RunSet threshold(const Mat& img, int low, int high, bool invert, const RunSet* keep) {
  const RunSet all = RunSet::from_range(img, low, high, invert);
  return keep ? RunSet::intersect(all, *keep) : all;
}

}  // namespace

Region::Region() = default;
Region::Region(const Region&) = default;
Region::Region(Region&&) noexcept = default;
Region& Region::operator=(const Region&) = default;
Region& Region::operator=(Region&&) noexcept = default;
Region::~Region() = default;

// Takes the list as it stands: empty parts stay and keep their index. An empty list gives a region
// of no parts, which size() and concat tell apart from a region with one empty part.
Region::Region(std::vector<RunSet> parts) : parts_(std::move(parts)) {}

// Starts with one empty part, so an image without pixels gives a region of size 1 whose part is
// empty, not a region of size 0.
Region::Region(const Mat& img, int low, int high, bool invert, const Mat& mask) : parts_(1) {
  const char* const func = "ovix::Region::Region";
  // Tested before check_image, so an empty image is accepted whatever its type.
  if (img.empty()) return;
  check_image(img, func);
  if (mask.empty()) {
    parts_[0] = threshold(img, low, high, invert, nullptr);
    return;
  }
  check_image(mask, func);
  // Mask and image share one pixel grid. The runs of the mask are intersected with those of the
  // image without any shift, so equal sizes are required.
  if (mask.rows != img.rows || mask.cols != img.cols) throw_arguments_error("the mask must have the image's size", func);
  const RunSet keep = RunSet::from_mask(mask);
  parts_[0] = threshold(img, low, high, invert, &keep);
}

Region::Region(const Mat& img, int low, int high, bool invert, const mg::IGeometry& roi) : parts_(1) {
  if (img.empty()) return;
  check_image(img, "ovix::Region::Region");
  // Clipping to the image comes first: it guarantees that the box taken below lies inside the
  // image, which the view img(box) needs. A geometry wholly outside leaves the one empty part.
  const RunSet inside = RunSet::intersect(RunSet::from_geometry(roi), RunSet::rectangle(0, 0, img.cols, img.rows));
  if (inside.empty()) return;
  // Only the rows and columns the geometry reaches are scanned.
  const Rect box = inside.bounding_box();
  // The scan sees a view whose pixel (0, 0) is the box corner, so the corner is passed along to
  // bring the runs back to image coordinates: with the corner at (100, 50), view pixel (3, 2)
  // belongs at (103, 52). The second intersection removes pixels that lie in the box but outside
  // the geometry.
  parts_[0] = RunSet::intersect(RunSet::from_range(img(box), low, high, invert, box.tl()), inside);
}

Region::Region(const mg::IGeometry& geometry) : parts_{RunSet::from_geometry(geometry)} {}

// Builds a single part from parallel lists, entry i of each describing run i. The end columns are
// inclusive here, while Run excludes its x1. Three empty lists are valid and give one empty part.
Region::Region(const std::vector<short>& row, const std::vector<short>& col_begin, const std::vector<short>& col_end) {
  const char* const func = "ovix::Region::Region";
  if (row.size() != col_begin.size() || row.size() != col_end.size())
    throw_arguments_error("the run lists must have one length", func);
  std::vector<Run> runs;
  runs.reserve(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    if (col_end[i] < col_begin[i])
      throw_arguments_error("run " + std::to_string(i) + " ends before it begins", func);
    // Row 5 with columns 2 to 4 becomes Run{5, 2, 5}, three pixels. The sum is computed in int, so
    // an end column of 32767 gives 32768 instead of wrapping.
    runs.push_back(Run{row[i], col_begin[i], col_end[i] + 1});
  }
  parts_.emplace_back(std::move(runs));
}

// ---- parts -----------------------------------------------------------------------------------

size_t Region::size() const { return parts_.size(); }

// Looks at the first part alone: a region whose first part is empty reports 0 even when later
// parts hold pixels.
unsigned char Region::label() const { return parts_.empty() || parts_[0].empty() ? 0 : 1; }

// A negative index asks about the region as a whole. A region without parts answers true for any
// index, because that test precedes the range check; with two parts, index 2 throws.
bool Region::empty(int index) const {
  if (parts_.empty()) return true;
  if (index < 0) return std::all_of(parts_.begin(), parts_.end(), [](const RunSet& p) { return p.empty(); });
  if (static_cast<size_t>(index) >= parts_.size())
    throw_arguments_error("index " + std::to_string(index) + " is out of range", "ovix::Region::empty");
  return parts_[static_cast<size_t>(index)].empty();
}

Region Region::get_region(size_t index) const {
  if (index >= parts_.size())
    throw_arguments_error("index " + std::to_string(index) + " is out of range", "ovix::Region::get_region");
  // The part is copied into a region of its own, where its index is 0.
  return Region(std::vector<RunSet>{parts_[index]});
}

// Reads the first part only and is the inverse of the constructor from run lists. The results are
// built in local vectors and swapped in at the end, so a throw leaves the caller's lists as they
// were, and a region without parts empties them.
void Region::get_region_runs(std::vector<short>& row, std::vector<short>& col_begin, std::vector<short>& col_end) const {
  std::vector<short> r, b, e;
  if (!parts_.empty()) {
    const std::vector<Run>& runs = parts_[0].runs();
    const int lo = std::numeric_limits<short>::min(), hi = std::numeric_limits<short>::max();
    // All runs are checked before any is converted. The last column is x1 - 1, so a run with x1 =
    // 32768 still fits.
    for (const Run& run : runs)
      if (run.y < lo || run.y > hi || run.x0 < lo || run.x1 - 1 > hi)
        throw_arguments_error("the region lies beyond the 16-bit run coordinates", "ovix::Region::get_region_runs");
    r.reserve(runs.size());
    b.reserve(runs.size());
    e.reserve(runs.size());
    for (const Run& run : runs) {
      r.push_back(static_cast<short>(run.y));
      b.push_back(static_cast<short>(run.x0));
      e.push_back(static_cast<short>(run.x1 - 1));
    }
  }
  row.swap(r);
  col_begin.swap(b);
  col_end.swap(e);
}

Region Region::concat(const Region& rhs) const {
  // Two regions without parts give one empty part, not a region of size 0. Otherwise the lists are
  // simply joined: 2 parts and 3 parts give 5, with those of rhs from index 2 on, and overlapping
  // parts are not merged.
  if (parts_.empty() && rhs.parts_.empty()) return Region(std::vector<RunSet>(1));
  std::vector<RunSet> parts = parts_;
  parts.insert(parts.end(), rhs.parts_.begin(), rhs.parts_.end());
  return Region(std::move(parts));
}

Region Region::transform_translate(int dx, int dy) const {
  std::vector<RunSet> parts;
  parts.reserve(parts_.size());
  for (const RunSet& p : parts_) parts.push_back(p.translated(dx, dy));
  return Region(std::move(parts));
}

// ---- conversion -------------------------------------------------------------------------------

Mat Region::to_mat(const Size& img_size) const {
  // Only the first part is drawn; a region without parts counts as an empty one.
  const RunSet part = parts_.empty() ? RunSet() : parts_[0];
  // A width or height of zero or less asks for a matrix of the part's own box. A part in columns
  // 10 to 19 and rows 5 to 7 then gives 3 rows by 10 columns, with pixel (10, 5) at the matrix
  // origin. With a given size the matrix origin is pixel (0, 0) instead.
  const bool own = img_size.width <= 0 || img_size.height <= 0;
  const Rect box = part.bounding_box();
  const int rows = own ? box.height : img_size.height, cols = own ? box.width : img_size.width;
  if (static_cast<double>(rows) * cols > kMaxMatPixels)
    throw_arguments_error("the matrix would hold more than 2^30 pixels", "ovix::Region::to_mat");
  if (own && part.empty()) return Mat();
  return part.to_mask(rows, cols, own ? box.tl() : Point());
}

namespace {

// The contour tracer's canvas (a byte and an int per pixel) around one 8-connected piece.
constexpr double kMaxOutlinePixels = 1u << 28;

// Outlines through the centres of the border pixels, with the holes as inner rings: each
// 8-connected piece traced on a canvas of its own box, in the raster order of its first pixel (the
// order a tracer over the whole part finds them in), so that the work follows the pieces, not the
// box the whole part spans.
mg::MultiPolygon2i centre_outlines(const RunSet& part) {
  const std::vector<RunSet> pieces = part.components(8);
  // Every piece is measured before the first one is traced, so an oversized piece is refused
  // before any canvas is allocated.
  for (const RunSet& piece : pieces) {
    const Rect box = piece.bounding_box();
    if (static_cast<double>(box.width) * box.height > kMaxOutlinePixels)
      throw_arguments_error(
          "an outline through pixel centres is traced on a canvas of at most 2^28 pixels, and a "
          "connected piece of the region spans more",
          "ovix::Region::find_contours");
  }
  mg::MultiPolygon2i out;
  for (const RunSet& piece : pieces) {
    const Rect box = piece.bounding_box();
    const Mat mask = piece.to_mask(box.height, box.width, box.tl());
    std::vector<std::vector<mg::Point2i> > contours;
    std::vector<Vec4i> hierarchy;
    // The mask starts at the piece's corner, so that corner is passed as an offset to have the
    // contour points in the region's coordinates.
    find_contours(mask, contours, hierarchy, kRetrievalConnectedComponent, kChainApproxSimple, box.tl());
    // Maps a contour of this piece to its polygon in out, with -1 for contours that start none.
    // Contour indices restart with each piece while out keeps growing, so the two cannot be used
    // for one another.
    std::vector<int> polygon_of(contours.size(), -1);
    for (size_t i = 0; i < contours.size(); ++i) {
      mg::Ring2i ring;
      ring.assign(contours[i].begin(), contours[i].end());
      // A negative fourth entry marks an outer border, which opens a new polygon. Otherwise the
      // entry is the index of the enclosing contour, and the ring becomes a hole of that contour's
      // polygon. This lookup needs the outer contour to come before its holes in the list.
      if (hierarchy[i][3] < 0) {
        polygon_of[i] = static_cast<int>(out.size());
        mg::Polygon2i p;
        p.outer = std::move(ring);
        out.push_back(std::move(p));
      } else if (polygon_of[static_cast<size_t>(hierarchy[i][3])] >= 0) {
        out[static_cast<size_t>(polygon_of[static_cast<size_t>(hierarchy[i][3])])].inners.push_back(std::move(ring));
      }
    }
  }
  return out;
}

}  // namespace

std::vector<mg::MultiPolygon2i> Region::find_contours(bool include_inners, bool pixel_edge_boundary) const {
  std::vector<mg::MultiPolygon2i> out;
  out.reserve(parts_.size());
  for (const RunSet& part : parts_) {
    // An outline through pixel centres needs two rows and two columns to enclose an area: a row of
    // 5 pixels would collapse to a segment of length 4. Such thin parts go to trace() whatever the
    // flag says.
    const Rect box = part.bounding_box();
    mg::MultiPolygon2i polygons =
        pixel_edge_boundary && box.width > 1 && box.height > 1 ? centre_outlines(part) : part.trace();
    // Holes are traced in either case and dropped afterwards, so leaving them out saves no tracing
    // time.
    if (!include_inners)
      for (mg::Polygon2i& p : polygons) p.inners.clear();
    out.push_back(std::move(polygons));
  }
  return out;
}

// Puts the polygons of all parts into one list, so which part a polygon came from is lost, and
// overlapping parts give overlapping polygons.
mg::MultiPolygon2f Region::convert_to_multipolygon2f() const {
  mg::MultiPolygon2f out;
  for (const RunSet& part : parts_)
    for (const mg::Polygon2i& p : part.trace()) out.push_back(mg::Polygon2f(p));
  return out;
}

}  // namespace ovix
