// Morphology on run-length pixel sets, row span by row span: the cost follows the runs times the
// element's rows, never the area the set spans.

#include <algorithm>
#include <limits>

#include "core/detail/errors.h"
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
  std::vector<Run> out;
  out.reserve(runs_.size() * element.runs_.size());
  for (const Run& e : element.runs_)
    for (const Run& r : runs_) out.push_back(Run{r.y + e.y, r.x0 + e.x0, r.x1 + e.x1 - 1});
  return RunSet(std::move(out));
}

RunSet RunSet::erode(const RunSet& element) const {
  if (runs_.empty() || element.runs_.empty()) return RunSet();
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
