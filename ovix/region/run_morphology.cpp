// Morphology on run-length pixel sets, row span by row span: the cost follows the runs times the
// element's rows, never the area the set spans.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/imgproc/morphology.h"
#include "ovix/region/run_set.h"
#include "region/detail/runs.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

const char* const kFunc = "ovix::RunSet::morphology";

// Rows of a sorted run list: (y, first run, end run).
struct Row {
  int y;
  size_t begin, end;
};

std::vector<Row> rows_of(const std::vector<Run>& runs) {
  std::vector<Row> rows;
  for (size_t i = 0; i < runs.size();) {
    size_t j = i;
    while (j < runs.size() && runs[j].y == runs[i].y) ++j;
    rows.push_back(Row{runs[i].y, i, j});
    i = j;
  }
  return rows;
}

const Row* find_row(const std::vector<Row>& rows, int64_t y) {
  auto it = std::lower_bound(rows.begin(), rows.end(), y, [](const Row& r, int64_t v) { return r.y < v; });
  return it != rows.end() && it->y == y ? &*it : nullptr;
}

// Intersection of two sorted, disjoint span lists of one row.
void intersect_spans(const std::vector<Run>& a, const std::vector<Run>& b, std::vector<Run>& out) {
  out.clear();
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int lo = std::max(a[i].x0, b[j].x0), hi = std::min(a[i].x1, b[j].x1);
    if (lo < hi) out.push_back(Run{a[i].y, lo, hi});
    if (a[i].x1 < b[j].x1)
      ++i;
    else
      ++j;
  }
}

// Moving the set by every offset of the element must keep its coordinates within int.
void check_reach(const RunSet& set, const RunSet& element) {
  const Rect a = set.bounding_box(), e = element.bounding_box();
  const int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  const int64_t ex = std::max(std::abs(int64_t(e.x)), std::abs(int64_t(e.x) + e.width));
  const int64_t ey = std::max(std::abs(int64_t(e.y)), std::abs(int64_t(e.y) + e.height));
  if (int64_t(a.x) - ex < lo || int64_t(a.x) + a.width + ex > hi || int64_t(a.y) - ey < lo ||
      int64_t(a.y) + a.height + ey > hi)
    throw_arguments_error("the result would leave the int coordinates", kFunc);
}

}  // namespace

RunSet RunSet::structuring_element(MorphShapes shape, Size ksize) {
  if (ksize.width <= 0 || ksize.height <= 0 || ksize.width % 2 == 0 || ksize.height % 2 == 0)
    throw_arguments_error("ksize must be positive and odd", kFunc);
  if (ksize.width > 8191 || ksize.height > 8191) throw_arguments_error("ksize is too large", kFunc);
  const int rx = ksize.width / 2, ry = ksize.height / 2;
  switch (shape) {
    case kMorphologyRect: return rectangle(-rx, -ry, ksize.width, ksize.height);
    case kMorphologyCross:
      return unite(rectangle(-rx, 0, ksize.width, 1), rectangle(0, -ry, 1, ksize.height));
    case kMorphologyCircle:
    case kMorphologyEllipse:
      // The image morphology's ellipse, so that both kinds of morphology agree.
      return from_mask(get_structuring_element(kMorphologyEllipse, ksize), Point(-rx, -ry));
    default: throw_arguments_error("unknown element shape " + std::to_string(static_cast<int>(shape)), kFunc);
  }
}

RunSet RunSet::dilate(const RunSet& element) const {
  if (runs_.empty() || element.runs_.empty()) return RunSet();
  check_reach(*this, element);
  const std::vector<Row> rows = rows_of(runs_);
  const std::vector<Run>& se = element.runs_;
  // The rows the answer can reach, ascending.
  std::vector<int64_t> targets;
  targets.reserve(rows.size() * 2);
  for (const Row& row : rows)
    for (const Run& e : se) targets.push_back(static_cast<int64_t>(row.y) + e.y);
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  const int count = static_cast<int>(targets.size());

  // Each answer row gathers the moved spans of the source rows the element runs reach from it and
  // merges them; bands of rows run on the pool and are joined in order, so the answer does not
  // depend on the thread count.
  const int bands = std::max(1, std::min(count, 64));
  std::vector<std::vector<Run> > parts(static_cast<size_t>(bands));
  auto band = [&](int b0, int b1) {
    std::vector<Run> spans;
    for (int b = b0; b < b1; ++b) {
      std::vector<Run>& out = parts[static_cast<size_t>(b)];
      const int t0 = static_cast<int>(static_cast<int64_t>(count) * b / bands);
      const int t1 = static_cast<int>(static_cast<int64_t>(count) * (b + 1) / bands);
      for (int t = t0; t < t1; ++t) {
        const int64_t y = targets[static_cast<size_t>(t)];
        spans.clear();
        for (const Run& e : se) {
          const Row* src = find_row(rows, y - e.y);
          if (src == nullptr) continue;
          for (size_t i = src->begin; i < src->end; ++i)
            spans.push_back(Run{static_cast<int>(y), runs_[i].x0 + e.x0, runs_[i].x1 + e.x1 - 1});
        }
        std::sort(spans.begin(), spans.end(), [](const Run& a, const Run& c) { return a.x0 < c.x0; });
        const size_t first = out.size();
        for (const Run& r : spans) {
          if (out.size() > first && r.x0 <= out.back().x1)
            out.back().x1 = std::max(out.back().x1, r.x1);
          else
            out.push_back(r);
        }
      }
    }
  };
  detail::run_row_bands(bands, rows.size() * se.size() * sizeof(Run) / static_cast<size_t>(bands) + 1,
                        detail::RowBandFn(band));
  size_t total = 0;
  for (const std::vector<Run>& part : parts) total += part.size();
  std::vector<Run> out;
  out.reserve(total);
  for (const std::vector<Run>& part : parts) out.insert(out.end(), part.begin(), part.end());
  return detail::RunSetAccess::adopt(std::move(out));
}

RunSet RunSet::erode(const RunSet& element) const {
  if (runs_.empty() || element.runs_.empty()) return RunSet();
  check_reach(*this, element);
  const std::vector<Row> rows = rows_of(runs_);
  const Run& first = element.runs_.front();
  std::vector<Run> out, acc, part, tmp;
  // A pixel p stays when every element run moved to p lies inside one run of the set; the
  // candidate rows are those where the element's first run finds a row of the set.
  for (const Row& row : rows) {
    const int64_t y = static_cast<int64_t>(row.y) - first.y;
    bool alive = true;
    for (size_t k = 0; k < element.runs_.size() && alive; ++k) {
      const Run& e = element.runs_[k];
      const Row* src = find_row(rows, y + e.y);
      part.clear();
      if (src != nullptr) {
        const int len = e.x1 - e.x0;
        for (size_t i = src->begin; i < src->end; ++i) {
          const Run& r = runs_[i];
          if (r.x1 - r.x0 >= len) part.push_back(Run{static_cast<int>(y), r.x0 - e.x0, r.x1 - e.x1 + 1});
        }
      }
      if (k == 0) {
        acc.swap(part);
      } else {
        intersect_spans(acc, part, tmp);
        acc.swap(tmp);
      }
      alive = !acc.empty();
    }
    out.insert(out.end(), acc.begin(), acc.end());
  }
  return RunSet(std::move(out));
}

RunSet RunSet::morphology(MorphologyTypes op, const RunSet& element) const {
  switch (op) {
    case kMorphologyErode: return erode(element);
    case kMorphologyDilate: return dilate(element);
    case kMorphologyOpen: return erode(element).dilate(element);
    case kMorphologyClose: return dilate(element).erode(element);
    default: throw_arguments_error("pixel sets take erosion, dilation, opening or closing", kFunc);
  }
}

}  // namespace ovix
