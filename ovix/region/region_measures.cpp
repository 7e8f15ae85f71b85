// Region measures, gray statistics, features, selection and sorting, part by part on the measures
// of pixel sets (engine/runs/run_measures.h: one set of definitions for blobs and regions).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>

#include "core/detail/errors.h"
#include "ovix/region/region.h"
#include "ovix/shape/geometry_ops.h"
#include "engine/runs/run_measures.h"
#include "engine/runs/runs.h"
#include "engine/features/features.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::PixelMeasures;
using detail::throw_arguments_error;

namespace {

// Calls f once for each part, so result i belongs to part i. A region without parts yields one
// default value instead of an empty vector, so callers can read element 0 of any measure.
template <class T, class F>
std::vector<T> per_part(const std::vector<RunSet>& parts, F f) {
  std::vector<T> out;
  out.reserve(std::max<size_t>(parts.size(), 1));
  for (const RunSet& p : parts) out.push_back(f(PixelMeasures(p)));
  if (parts.empty()) out.push_back(T());
  return out;
}

}  // namespace

// The shapes of one part that the measures, the features and the shape transforms share.
namespace detail {

// The inner rectangle search holds a byte per pixel of a piece's bounding box: pieces whose box
// holds more than this are refused, from their runs before anything is traced.
constexpr int64_t kMaxInnerRectanglePixels = int64_t{1} << 26;

void check_inner_rectangle_pieces(const RunSet& pixels) {
  // No piece can have a larger box than the whole set, so a small overall extent settles the
  // matter without labelling. A set spanning 10000 by 10000 exceeds the limit of 67108864 and goes
  // on, yet passes if it consists of two distant pieces of 100 by 100.
  if (detail::run_extent(pixels).pixels() <= kMaxInnerRectanglePixels) return;
  int count = 0;
  // Yields one label per run, in the order of runs(), which is what lets the loop below pair
  // labels[i] with run i.
  const std::vector<int> labels = pixels.label_runs(8, count);
  // Each piece's columns [x0, x1) and rows [y0, y1); the runs come by rows, so a piece's last run
  // is on its bottom row.
  struct Box {
    // The extremes are inverted on purpose: the first run of a piece replaces all of them.
    int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
  };
  std::vector<Box> boxes(static_cast<size_t>(count));
  for (size_t i = 0; i < labels.size(); ++i) {
    const Run& r = pixels.runs()[i];
    Box& p = boxes[static_cast<size_t>(labels[i])];
    p.x0 = std::min<int64_t>(p.x0, r.x0);
    p.x1 = std::max<int64_t>(p.x1, r.x1);
    p.y0 = std::min<int64_t>(p.y0, r.y);
    p.y1 = int64_t{r.y} + 1;
  }
  for (const Box& p : boxes)
    if ((p.x1 - p.x0) * (p.y1 - p.y0) > kMaxInnerRectanglePixels)
      throw_arguments_error("a piece's bounding box holds more than 2^26 pixels", "ovix::Region::inner_rectangle");
}

// Returns the largest of the rectangles found for the part. The size check has to precede
// b.shape(), since it is meant to refuse a part before its outlines are needed. A part without
// outlines gives a default rectangle.
mg::Rect2i part_inner_rectangle(const PixelMeasures& b) {
  check_inner_rectangle_pieces(b.pixels());
  std::vector<mg::Rect2i> rects;
  const mg::MultiPolygon2i& regions = b.shape().regions;
  if (regions.empty()) return mg::Rect2i();
  max_area_inner_rect(regions, rects);
  size_t best = 0;
  // The strict comparison keeps the earlier of two equal areas: 3 by 4 wins over a later 2 by 6.
  // The products are taken in 64 bits so that large sides do not overflow.
  for (size_t i = 1; i < rects.size(); ++i)
    if (static_cast<int64_t>(rects[i].size.w) * rects[i].size.h > static_cast<int64_t>(rects[best].size.w) * rects[best].size.h)
      best = i;
  return rects[best];
}

mg::Circle2f part_inner_circle(const PixelMeasures& b) { return b.inner_circle(PixelMeasures::Pieces::kAll); }
mg::Circle2f part_outer_circle(const PixelMeasures& b) { return b.outer_circle(); }

// Fits the ellipse that has the same second moments as the part. In a solid ellipse the variance
// along an axis is a quarter of the squared semi-axis, so a semi-axis is twice the square root of
// the variance: a variance of 9 gives 6.
mg::Ellipse2f part_ellipse(const PixelMeasures& b) {
  const RunSet& pixels = b.pixels();
  if (pixels.empty()) return mg::Ellipse2f();
  const RunMoments m = pixels.moments();
  const detail::RunExtent box = detail::run_extent(pixels);
  const mg::Point2f c(static_cast<float>(m.cx), static_cast<float>(m.cy));
  // Turns the central moments into variances. The division relies on the early return for empty
  // parts above.
  const double sxx = m.mu20 / m.area, syy = m.mu02 / m.area, sxy = m.mu11 / m.area;
  // A single row or column has no spread across its line, so that half width is set to 0.5 and the
  // angle to 0. Five pixels in a row have variance (4 + 1 + 0 + 1 + 4) / 5 = 2, giving about 2.83
  // by 0.5. Here the axes are ordered x then y, so for a column the second one may be the longer.
  if (box.height() == 1 || box.width() == 1) {
    const float w = box.width() == 1 ? 0.5f : static_cast<float>(2 * std::sqrt(sxx));
    const float h = box.height() == 1 ? 0.5f : static_cast<float>(2 * std::sqrt(syy));
    return mg::Ellipse2f(c, mg::Ellipse2f::Axis(w, h), mg::Radian(0.0f));
  }
  // Across the major axis the part spans at least one pixel square, whose half width in that
  // direction bounds the minor semi-axis from below (0.5 across a row; a diagonal line of pixels,
  // whose moments leave no width, gets sqrt(1/2)).
  const detail::PrincipalAxes p = detail::principal_axes(sxx, sxy, syy);
  const double square = 0.5 * (std::fabs(std::cos(p.angle)) + std::fabs(std::sin(p.angle)));
  // The smaller principal variance can come out slightly below zero through rounding, and its
  // square root would be NaN; hence the clamp to 0.
  const double minor = std::max(2 * std::sqrt(std::max(p.minor, 0.0)), square);
  // The minor axis may just have been raised to the pixel bound, so the major one is raised with
  // it to keep the major axis at least as long.
  const double major = std::max(2 * std::sqrt(std::max(p.major, 0.0)), minor);
  return mg::Ellipse2f(c, mg::Ellipse2f::Axis(static_cast<float>(major), static_cast<float>(minor)),
                       mg::Radian(static_cast<float>(p.angle)));
}

}  // namespace detail

// ---- measures ---------------------------------------------------------------------------------

std::vector<double> Region::area() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.area(); });
}
std::vector<mg::Point2f> Region::mass_center() const {
  return per_part<mg::Point2f>(parts_, [](const PixelMeasures& b) { return b.mass_center(); });
}
std::vector<mg::Point2f> Region::geom_center() const {
  return per_part<mg::Point2f>(parts_, [](const PixelMeasures& b) { return b.geom_center(); });
}
std::vector<double> Region::x_second_moment() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.x_moment(); });
}
std::vector<double> Region::y_second_moment() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.y_moment(); });
}
std::vector<mg::Radian> Region::orientation() const {
  return per_part<mg::Radian>(parts_, [](const PixelMeasures& b) { return b.angle(); });
}
std::vector<double> Region::circularity() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.circularity(); });
}
std::vector<double> Region::roundness() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.roundness(); });
}
std::vector<double> Region::convexity() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.convexity(); });
}
std::vector<double> Region::compactness() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.compactness(); });
}
std::vector<double> Region::rectangularity() const {
  return per_part<double>(parts_, [](const PixelMeasures& b) { return b.rectangularity(); });
}
std::vector<mg::Rect2i> Region::bounding_box() const {
  return per_part<mg::Rect2i>(parts_, [](const PixelMeasures& b) { return b.bbox(); });
}
std::vector<mg::RotateRect2f> Region::min_area_rect() const {
  return per_part<mg::RotateRect2f>(parts_, [](const PixelMeasures& b) { return b.shape().min_rect; });
}
std::vector<mg::Rect2i> Region::inner_rectangle() const {
  // One oversized piece in any part makes the whole call throw, so no results are returned for the
  // other parts either.
  return per_part<mg::Rect2i>(parts_, detail::part_inner_rectangle);
}
std::vector<mg::Circle2f> Region::bounding_circle() const {
  return per_part<mg::Circle2f>(parts_, detail::part_outer_circle);
}
std::vector<mg::Circle2f> Region::inner_circle() const {
  return per_part<mg::Circle2f>(parts_, detail::part_inner_circle);
}
std::vector<mg::Ellipse2f> Region::elliptic_axis() const {
  return per_part<mg::Ellipse2f>(parts_, detail::part_ellipse);
}
std::vector<mg::Ring2i> Region::convex_hull() const {
  return per_part<mg::Ring2i>(parts_, [](const PixelMeasures& b) { return b.shape().hull; });
}

// ---- gray statistics --------------------------------------------------------------------------

namespace {

using GrayField = std::pair<double detail::GrayStats::*, std::vector<double>*>;

// Replaces each list by one statistic per part (0 for a part without pixels in the image).
bool gray_of(const std::vector<RunSet>& parts, const Mat& img, std::initializer_list<GrayField> fields) {
  // Unsuitable input returns false before any list is cleared, so the caller's previous values
  // survive. Afterwards every list has exactly one entry per part.
  if (parts.empty() || img.empty() || img.type() != OV_8UC1 || img.dims > 2) return false;
  for (const GrayField& f : fields) f.second->clear();
  for (const RunSet& p : parts) {
    detail::GrayStats s = detail::gray_stats(p, img);
    // A negative minimum cannot come from 8-bit pixels; it marks a part without pixels in the
    // image. Storing zeros instead of skipping the part keeps the lists aligned with the part
    // indices.
    if (s.min < 0) s = detail::GrayStats{0, 0, 0, 0};
    // Each field pairs a pointer to a member of GrayStats with the list it fills, so one
    // gray_stats call per part serves all requested statistics.
    for (const GrayField& f : fields) f.second->push_back(s.*f.first);
  }
  return true;
}

}  // namespace

bool Region::min_max_gray(const Mat& img, std::vector<double>& min_val, std::vector<double>& max_val) const {
  return gray_of(parts_, img, {{&detail::GrayStats::min, &min_val}, {&detail::GrayStats::max, &max_val}});
}

bool Region::mean_gray(const Mat& img, std::vector<double>& mean_val) const {
  return gray_of(parts_, img, {{&detail::GrayStats::mean, &mean_val}});
}

bool Region::mean_std_dev_gray(const Mat& img, std::vector<double>& mean_val, std::vector<double>& std_dev_val) const {
  return gray_of(parts_, img, {{&detail::GrayStats::mean, &mean_val}, {&detail::GrayStats::std_dev, &std_dev_val}});
}

bool Region::cover_point(const Point2f& point) const {
  // The pixel (x, y) holds the points within half a pixel of (x, y), the top and left sides in.
  const double x = std::floor(point.x + 0.5), y = std::floor(point.y + 0.5);
  // Written as a negated condition so that NaN, for which each comparison is false, is rejected
  // too. The bound also keeps the casts to int below defined. The point (2.5, 3.4) reaches them as
  // pixel (3, 3).
  if (!(std::abs(x) < 2147483647.0 && std::abs(y) < 2147483647.0)) return false;
  return std::any_of(parts_.begin(), parts_.end(),
                     [&](const RunSet& p) { return p.contains(static_cast<int>(x), static_cast<int>(y)); });
}

// ---- features ---------------------------------------------------------------------------------

namespace {

// Gives one number for one part. region_features, select_shape and sort_by_feature all read their
// values here, so a feature means the same when it is listed, tested or sorted by.
double feature(const PixelMeasures& b, Region::FeatureType type) {
  const bool empty = b.pixels().empty();
  switch (type) {
    case Region::kLabel: return empty ? 0.0 : 1.0;
    // For a single part the maximum area is its own area. region_features and select_shape deal
    // with kMaxArea themselves, so this label is reached through sort_by_feature.
    case Region::kMaxArea:
    case Region::kArea: return b.area();
    case Region::kRow: return b.geom_center().y;
    case Region::kColumn: return b.geom_center().x;
    case Region::kWidth: return b.bbox().size.w;
    case Region::kHeight: return b.bbox().size.h;
    case Region::kRow1: return b.bbox().min_corner.y;
    case Region::kColumn1: return b.bbox().min_corner.x;
    // The last row is inclusive: a box from row 10 with height 4 ends at 13. For an empty part
    // with a zero box the formula would give -1, so 0 is returned instead.
    case Region::kRow2: return empty ? 0.0 : b.bbox().min_corner.y + static_cast<double>(b.bbox().size.h) - 1;
    case Region::kColumn2: return empty ? 0.0 : b.bbox().min_corner.x + static_cast<double>(b.bbox().size.w) - 1;
    case Region::kCircularity: return b.circularity();
    case Region::kCompactness: return b.compactness();
    case Region::kConvexity: return b.convexity();
    case Region::kRectangularity: return b.rectangularity();
    case Region::kOuterRadius: return detail::part_outer_circle(b).radius;
    case Region::kInnerRadius: return detail::part_inner_circle(b).radius;
    case Region::kInnerWidth: return detail::part_inner_rectangle(b).size.w;
    case Region::kInnerHeight: return detail::part_inner_rectangle(b).size.h;
    case Region::kRoundness: return b.roundness();
    case Region::kOrientation: return b.angle().radian;
    case Region::kMassCenterRow: return b.mass_center().y;
    case Region::kMassCenterColumn: return b.mass_center().x;
    case Region::kMinAreaRectLongSide: return b.shape().min_rect.long_side();
    case Region::kMinAreaRectShortSide: return b.shape().min_rect.short_side();
    case Region::kMinAreaRectCenterRow: return b.shape().min_rect.center.y;
    case Region::kMinAreaRectCenterColumn: return b.shape().min_rect.center.x;
    case Region::kMinAreaRectAngle: return b.shape().min_rect.radian.radian;
    case Region::kMomentX2nd: return b.x_moment();
    case Region::kMomentY2nd: return b.y_moment();
  }
  // Reached by values that match no case. The switch has no default label, so a compiler that
  // checks enum switches can point out an enumerator added without a case.
  throw_arguments_error("unknown feature " + std::to_string(static_cast<int>(type)), "ovix::Region::region_features");
}

// Index of the first part of largest area.
size_t largest_part(const std::vector<RunSet>& parts) {
  // Needs at least one part: for an empty list it still returns 0, which is no valid index, so
  // both callers test for that first. Among equal areas the strict comparison keeps the first.
  size_t best = 0;
  for (size_t i = 1; i < parts.size(); ++i)
    if (parts[i].area() > parts[best].area()) best = i;
  return best;
}

}  // namespace

// The values come part by part, and within a part in the order of types: 3 parts and 2 types give
// 6 values, with type t of part p at index 2 * p + t. In a list of several types kMaxArea is left
// out, so {kArea, kMaxArea, kRow} also gives two values per part, not three.
std::vector<double> Region::region_features(const std::vector<FeatureType>& types) const {
  // A region without parts gives a single 0, however many types are asked for.
  if (parts_.empty()) return {0.0};
  // On its own, kMaxArea gives one value for the whole region instead of one per part.
  if (types.size() == 1 && types[0] == kMaxArea) return {static_cast<double>(parts_[largest_part(parts_)].area())};
  std::vector<double> out;
  for (const RunSet& p : parts_) {
    const PixelMeasures b(p);
    for (FeatureType t : types)
      if (t != kMaxArea) out.push_back(feature(b, t));
  }
  return out;
}

std::vector<double> Region::region_features(FeatureType type) const {
  return region_features(std::vector<FeatureType>{type});
}

// Keeps the parts that pass the tests, in their original order. The result can have no parts at
// all, so later indices need not match those of this region.
Region Region::select_shape(const std::vector<SelectFeature>& feats, SelectLogic logic) const {
  if (logic != kAnd && logic != kOr)
    throw_arguments_error("unknown logic " + std::to_string(static_cast<int>(logic)), "ovix::Region::select_shape");
  // A lone kMaxArea picks the largest part; its min, max and invert fields and the logic play no
  // role.
  if (feats.size() == 1 && feats[0].type == kMaxArea) {
    if (parts_.empty()) return Region();
    return Region(std::vector<RunSet>{parts_[largest_part(parts_)]});
  }
  // Next to other features kMaxArea is no test of a single part and is dropped.
  std::vector<SelectFeature> tests;
  for (const SelectFeature& f : feats)
    if (f.type != kMaxArea) tests.push_back(f);
  std::vector<RunSet> kept;
  for (const RunSet& p : parts_) {
    const PixelMeasures b(p);
    // These start values decide what an empty list of tests does: kAnd then keeps every part, kOr
    // keeps none.
    bool all = true, any = false;
    for (const SelectFeature& f : tests) {
      const double v = feature(b, f.type);
      // Both bounds are inclusive, and invert flips the outcome: with 10 to 20, a value of 20
      // meets the test, and with invert set 20 fails while 20.5 meets it.
      const bool meets = (v >= f.min && v <= f.max) != f.invert;
      all = all && meets;
      any = any || meets;
    }
    if (logic == kAnd ? all : any) kept.push_back(p);
  }
  return Region(std::move(kept));
}

// Orders the parts like characters on a page: they are grouped into lines, then ordered within
// each line. Axis 0 makes lines of rows; any other value makes lines of columns.
Region Region::sort_region(SortMode mode, int axis, bool reverse, double overlap) const {
  if (mode != kCharacter)
    throw_arguments_error("only kCharacter sorting is supported", "ovix::Region::sort_region");
  // Extents along the line direction (rows for axis 0) and across it; empty parts go last.
  struct Item {
    // The sorts move these small records, and index leads back to the part, so pixel sets are
    // copied just once, into the result.
    size_t index;
    double lo, hi, across;
  };
  std::vector<Item> items, empties;
  for (size_t i = 0; i < parts_.size(); ++i) {
    const Rect b = parts_[i].bounding_box();
    if (parts_[i].empty()) {
      empties.push_back(Item{i, 0, 0, 0});
      continue;
    }
    // lo and hi form a half-open extent, and the sum is taken in double so that a box near the int
    // limit does not overflow.
    if (axis == 0)
      items.push_back(Item{i, static_cast<double>(b.y), static_cast<double>(b.y) + b.height, static_cast<double>(b.x)});
    else
      items.push_back(Item{i, static_cast<double>(b.x), static_cast<double>(b.x) + b.width, static_cast<double>(b.y)});
  }
  // The grouping below is a single pass that compares each part with the latest line alone, which
  // works only when the parts come by rising lo.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.lo < b.lo; });
  // Lines: a part joins the current line when it overlaps the line's extent by more than overlap
  // times the smaller of the two extents.
  std::vector<std::vector<Item> > lines;
  double line_lo = 0, line_hi = 0;
  for (const Item& it : items) {
    if (!lines.empty()) {
      // Negative when the two extents are apart. For a line over 0 to 10 and a part over 6 to 16,
      // common is 4 and smaller is 10: with overlap 0.5 the part opens a new line, as 4 is not
      // above 5, while with 0.3 it joins.
      const double common = std::min(line_hi, it.hi) - std::max(line_lo, it.lo);
      const double smaller = std::min(line_hi - line_lo, it.hi - it.lo);
      if (common > overlap * smaller) {
        lines.back().push_back(it);
        // The line grows with each part that joins, here from 0 to 10 up to 0 to 16. A slanted row
        // can therefore stay one line even if its first and last parts share no extent.
        line_lo = std::min(line_lo, it.lo);
        line_hi = std::max(line_hi, it.hi);
        continue;
      }
    }
    lines.push_back({it});
    line_lo = it.lo;
    line_hi = it.hi;
  }
  // Reverses the order of the lines; the comparison below reverses the order inside each line as
  // well.
  if (reverse) std::reverse(lines.begin(), lines.end());
  std::vector<RunSet> out;
  out.reserve(parts_.size());
  for (std::vector<Item>& line : lines) {
    // Reversing through the comparison instead of flipping the sorted line keeps parts with equal
    // positions in the order of their lo.
    std::stable_sort(line.begin(), line.end(), [reverse](const Item& a, const Item& b) {
      return reverse ? a.across > b.across : a.across < b.across;
    });
    for (const Item& it : line) out.push_back(parts_[it.index]);
  }
  // Empty parts keep their original order and come last even when reverse is set, so the result
  // has as many parts as the region.
  for (const Item& it : empties) out.push_back(parts_[it.index]);
  return Region(std::move(out));
}

// Equal values keep the original order in both directions: values 5, 2, 5 sorted descending give
// parts 0, 2, 1.
Region Region::sort_by_feature(FeatureType type, bool ascending) const {
  std::vector<double> values;
  values.reserve(parts_.size());
  // Each feature is computed once per part up front, as the comparison runs many times and some
  // features are costly. An unknown type throws here, but not for a region without parts.
  for (const RunSet& p : parts_) values.push_back(feature(PixelMeasures(p), type));
  std::vector<size_t> order(parts_.size());
  // The indices are sorted instead of the parts, so values stays addressed by the original part
  // index throughout.
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return ascending ? values[a] < values[b] : values[a] > values[b];
  });
  std::vector<RunSet> out;
  out.reserve(parts_.size());
  for (size_t i : order) out.push_back(parts_[i]);
  return Region(std::move(out));
}

}  // namespace ovix
