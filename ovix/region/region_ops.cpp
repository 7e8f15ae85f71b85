// Region morphology, hole filling, components, shape transforms and set operations, part by part
// on the run-length pixel sets.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/region/region.h"
#include "engine/runs/run_measures.h"
#include "engine/runs/runs.h"

namespace ovix {

namespace mg = meridex::geometry;
using detail::throw_arguments_error;

namespace detail {
// These four are defined in region_measures.cpp and declared again here by hand. Both places must
// change together: a different parameter type shows up only when linking, and a different return
// type may not show up at all.
mg::Rect2i part_inner_rectangle(const PixelMeasures& b);
mg::Circle2f part_inner_circle(const PixelMeasures& b);
mg::Circle2f part_outer_circle(const PixelMeasures& b);
mg::Ellipse2f part_ellipse(const PixelMeasures& b);
}  // namespace detail

namespace {

// Bounds the element that disc builds to 2 * 512 + 1 = 1025 runs.
constexpr double kMaxRadius = 512;

// Result i comes from part i, and a part that becomes empty stays in the list, so indices still
// match after the operation.
template <class F>
Region each_part(const std::vector<RunSet>& parts, F f) {
  std::vector<RunSet> out;
  out.reserve(parts.size());
  for (const RunSet& p : parts) out.push_back(f(p));
  return Region(std::move(out));
}

// Part i of a with part i of b.  Many parts of which none dominates run side by side on the pool
// (each then on one worker); otherwise one after the other, each large one on the pool by itself.
template <class F>
Region pairwise(const std::vector<RunSet>& a, const std::vector<RunSet>& b, F f) {
  // Parts without a partner are dropped, whatever the operation: 3 parts with 2 parts give 2, for
  // a union or a difference too.
  const size_t n = std::min(a.size(), b.size());
  // Sized in advance so that each worker writes to elements of its own and no lock is needed.
  std::vector<RunSet> out(n);
  size_t total = 0, largest = 0;
  for (size_t i = 0; i < n; ++i) {
    // The number of runs stands for the work a pair costs, as the operations go over runs and not
    // over pixels.
    const size_t runs = a[i].runs().size() + b[i].runs().size();
    total += runs;
    largest = std::max(largest, runs);
  }
  auto body = [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i) out[static_cast<size_t>(i)] = f(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
  };
  // The largest pair may hold at most a quarter of all runs. Five pairs of 100 runs qualify, as
  // 400 <= 500; three do not, as 400 > 300. With any runs at all this takes four pairs or more.
  if (n > 1 && largest * 4 <= total)
    detail::run_row_bands(static_cast<int>(n), total * sizeof(Run) / n + 1, detail::RowBandFn(body),
                          detail::set_operation_workers(total));
  else
    body(0, static_cast<int>(n));
  return Region(std::move(out));
}

// The pixels (dx, dy) with dx^2 + dy^2 <= radius^2.
RunSet disc(double radius, const char* func) {
  // The negated form also refuses a NaN radius, which would pass a test for being below 0 or above
  // the limit.
  if (!(radius >= 0 && radius <= kMaxRadius)) throw_arguments_error("the radius must lie in 0 .. 512", func);
  const int r = static_cast<int>(std::floor(radius));
  const double r2 = radius * radius;
  std::vector<Run> runs;
  for (int dy = -r; dy <= r; ++dy) {
    // Radius 2 gives half widths 0, 1, 2, 1, 0 from top to bottom, 13 pixels in all; radius 0
    // gives the single centre pixel. As r is the radius rounded down, dy * dy does not exceed r2
    // and the root is defined.
    const int half = static_cast<int>(std::floor(std::sqrt(r2 - static_cast<double>(dy) * dy)));
    runs.push_back(Run{dy, -half, half + 1});
  }
  return RunSet(std::move(runs));
}

RunSet box(const Size& ksize) { return RunSet::structuring_element(kMorphologyRect, ksize); }

// The element is built once by the caller and shared by all parts. A bad radius therefore throws
// before any part is processed, and even for a region without parts.
Region morph(const std::vector<RunSet>& parts, MorphologyTypes op, const RunSet& element) {
  return each_part(parts, [&](const RunSet& p) { return p.morphology(op, element); });
}

}  // namespace

Region Region::dilation_rectangle(const Size& ksize) const { return morph(parts_, kMorphologyDilate, box(ksize)); }
Region Region::erosion_rectangle(const Size& ksize) const { return morph(parts_, kMorphologyErode, box(ksize)); }
Region Region::opening_rectangle(const Size& ksize) const { return morph(parts_, kMorphologyOpen, box(ksize)); }
Region Region::closing_rectangle(const Size& ksize) const { return morph(parts_, kMorphologyClose, box(ksize)); }

Region Region::dilation_circle(double radius) const {
  return morph(parts_, kMorphologyDilate, disc(radius, "ovix::Region::dilation_circle"));
}
Region Region::erosion_circle(double radius) const {
  return morph(parts_, kMorphologyErode, disc(radius, "ovix::Region::erosion_circle"));
}
Region Region::opening_circle(double radius) const {
  return morph(parts_, kMorphologyOpen, disc(radius, "ovix::Region::opening_circle"));
}
Region Region::closing_circle(double radius) const {
  return morph(parts_, kMorphologyClose, disc(radius, "ovix::Region::closing_circle"));
}

Region Region::morphology(RegionMorphType type, const Size& ksize, RegionMorphShape shape) const {
  const char* const func = "ovix::Region::morphology";
  // Also guards the table lookup below, where type serves as the index.
  if (type < kRegionMorphErode || type > kRegionMorphClose)
    throw_arguments_error("unknown operation " + std::to_string(static_cast<int>(type)), func);
  if (shape != kMorphRect && shape != kMorphCircle)
    throw_arguments_error("unknown element shape " + std::to_string(static_cast<int>(shape)), func);
  // The order must follow the values of the RegionMorphType enumerators, starting with
  // kRegionMorphErode at 0; reordering either one alone would silently swap operations.
  static const MorphologyTypes ops[] = {kMorphologyErode, kMorphologyDilate, kMorphologyOpen, kMorphologyClose};
  // The circular element comes from ksize as an ellipse, so its sides may differ, unlike the disc
  // by radius that the functions ending in _circle use.
  return morph(parts_, ops[type], RunSet::structuring_element(shape == kMorphRect ? kMorphologyRect : kMorphologyEllipse, ksize));
}

Region Region::fill_up(double min_area, double max_area) const {
  return each_part(parts_, [&](const RunSet& p) { return p.fill_holes(min_area, max_area, 8); });
}

// Each part is split on its own and the pieces are listed part after part. Pieces of different
// parts are not joined even if they touch, and an empty part need not leave an entry, so indices
// change; call union_all first to split the region as a whole.
Region Region::connection() const {
  std::vector<RunSet> out;
  for (const RunSet& p : parts_) {
    std::vector<RunSet> pieces = p.components(8);
    for (RunSet& piece : pieces) out.push_back(std::move(piece));
  }
  return Region(std::move(out));
}

Region Region::shape_transform(ShapeTransType type) const {
  const char* const func = "ovix::Region::shape_transform";
  // The range check lets the switch below end in a default label that handles kInnerRectangle, the
  // last accepted value. A shape added inside the range needs a case of its own, or it would be
  // treated as that rectangle.
  if (type < kConvex || type > kInnerRectangle)
    throw_arguments_error("unknown shape " + std::to_string(static_cast<int>(type)), func);
  return each_part(parts_, [&](const RunSet& p) {
    // An empty part stays empty and keeps its place; without this the fits below would work on
    // default shapes.
    if (p.empty()) return RunSet();
    const detail::PixelMeasures b(p);
    switch (type) {
      case kConvex: {
        mg::MultiPolygon2i hull;
        hull.emplace_back();
        hull[0].outer = detail::pixel_hull(p);
        return RunSet::from_polygons(hull);
      }
      case kEllipse: return RunSet::from_geometry(detail::part_ellipse(b));
      case kOuterCircle: return RunSet::from_geometry(detail::part_outer_circle(b));
      case kInnerCircle: return RunSet::from_geometry(detail::part_inner_circle(b));
      case kBoundingBox: return RunSet::from_geometry(b.bbox());
      case kMinAreaRect: return RunSet::from_geometry(b.shape().min_rect);
      // May throw for a part with a very large piece, since part_inner_rectangle checks the piece
      // sizes first.
      default: return RunSet::from_geometry(detail::part_inner_rectangle(b));
    }
  });
}

// ---- set operations ---------------------------------------------------------------------------

Region Region::intersection(const Region& rhs) const { return pairwise(parts_, rhs.parts_, RunSet::intersect); }
// Unites part i with part i and loses the surplus parts of the longer region. To gather all pixels
// of two regions, use concat followed by union_all.
Region Region::union2(const Region& rhs) const { return pairwise(parts_, rhs.parts_, RunSet::unite); }
Region Region::difference(const Region& rhs) const { return pairwise(parts_, rhs.parts_, RunSet::subtract); }
Region Region::symm_difference(const Region& rhs) const {
  return pairwise(parts_, rhs.parts_, RunSet::symmetric_difference);
}

// Collects the runs of all parts and builds the set once instead of uniting pair by pair. The
// collected runs may overlap and start again from the top at each part, so this relies on the
// RunSet constructor to order and merge them. A region without parts gives one empty part.
Region Region::union_all() const {
  std::vector<Run> runs;
  for (const RunSet& p : parts_) runs.insert(runs.end(), p.runs().begin(), p.runs().end());
  return Region(std::vector<RunSet>{RunSet(std::move(runs))});
}

Region Region::complement(const mg::Rect2i& range) const {
  // A range with zero width or height means that each part is complemented within its own bounding
  // box, which leaves its holes and the gaps around it.
  const bool own = range.size.w == 0 || range.size.h == 0;
  // The answer holds a run or two per row of the scene.
  if (!own && (range.size.w > (1u << 30) || range.size.h > (1u << 24)))
    throw_arguments_error("the scene range is too large", "ovix::Region::complement");
  return each_part(parts_, [&](const RunSet& p) {
    // The limits checked above keep both sizes within int, as 2^30 is below 2^31 - 1, so the casts
    // do not change them.
    const Rect scene = own ? p.bounding_box()
                           : Rect(range.min_corner.x, range.min_corner.y, static_cast<int>(range.size.w),
                                  static_cast<int>(range.size.h));
    return p.complement(scene);
  });
}

}  // namespace ovix
