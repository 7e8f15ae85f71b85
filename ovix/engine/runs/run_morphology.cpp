// Morphology on run-length pixel sets, row span by row span, never over the area the set spans:
// rectangles by sliding unions over the rows, discs, ellipses and crosses through the vertical
// distance profiles of the rows (their cost follows the spans of the profiles), any other element
// at a cost of the runs times the element's rows.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/core/interrupt.h"
#include "ovix/region/run_set.h"
#include "engine/runs/runs.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

const char* const kFunc = "ovix::RunSet::morphology";

// The set of the bands' runs, each band's sorted and below the next band's.
RunSet joined_bands(std::vector<std::vector<Run> >& parts) {
  if (parts.size() == 1) return detail::RunSetAccess::adopt(std::move(parts[0]));
  size_t total = 0;
  for (const std::vector<Run>& part : parts) total += part.size();
  std::vector<Run> out;
  out.reserve(total);
  for (const std::vector<Run>& part : parts) out.insert(out.end(), part.begin(), part.end());
  return detail::RunSetAccess::adopt(std::move(out));
}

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

// An element that is a rectangle: the offsets dx in [x0, x1) and dy in [y0, y1).
struct Box {
  int x0, x1, y0, y1;
};

bool as_box(const std::vector<Run>& element, Box& box) {
  if (element.empty()) return false;
  const Run& first = element.front();
  for (size_t i = 0; i < element.size(); ++i) {
    const Run& e = element[i];
    if (static_cast<int64_t>(e.y) != static_cast<int64_t>(first.y) + static_cast<int64_t>(i) || e.x0 != first.x0 ||
        e.x1 != first.x1)
      return false;
  }
  // (the rows' end in 64 bits: an element may lie on the last int row)
  const int64_t y1 = int64_t{element.back().y} + 1;
  if (y1 > std::numeric_limits<int>::max()) return false;
  box = Box{first.x0, first.x1, first.y, static_cast<int>(y1)};
  return true;
}

// Dilation by a rectangle of height k: each row of the answer is the union of the k source rows
// above it, each widened by the rectangle's width.  Unions over a sliding window of k rows cost
// three merges per row whatever k (van Herk): the rows are cut into blocks of k, and a window
// starting inside block b is the union of a suffix of block b and a prefix of block b + 1.
//
// A segment is a range of source rows without a gap of k rows or more, so that the windows of
// the rows on both sides of a gap never meet; rows of a segment are addressed densely (missing
// rows are empty), which costs at most k entries per source row.
class BoxDilation {
 public:
  BoxDilation(const std::vector<Run>& runs, const std::vector<Row>& rows, const Box& box)
      : runs_(runs), rows_(rows), box_(box), k_(box.y1 - box.y0) {}

  // A segment of count source rows from row y0 on; dense[i] is the index in rows_ of row y0 + i,
  // or -1 for a row without runs.
  void start_segment(const int* dense, int64_t count, int64_t y0) {
    dense_ = dense;
    n_ = count;
    s0_ = y0;
    suffix_block_ = prefix_block_ = -1;
  }

  // Appends the answer row of window start j (a dense index in -(k - 1) .. n - 1).
  void emit(int64_t j, std::vector<Run>& out) {
    const int64_t hi = std::min<int64_t>(j + k_ - 1, n_ - 1);
    const int y = static_cast<int>(s0_ + j + box_.y1 - 1);
    if (j < 0) {
      advance_prefix(0, hi);
      append(prefix_.data(), prefix_.size(), y, out);
      return;
    }
    const int64_t b = j / k_;
    if (suffix_block_ != b) build_suffixes(b);
    const size_t at = static_cast<size_t>(j - b * k_);
    const Run* s = suffix_.data() + suffix_begin_[at];
    const size_t ns = suffix_end_[at] - suffix_begin_[at];
    if (j % k_ == 0 || hi < (b + 1) * k_) {
      append(s, ns, y, out);
      return;
    }
    advance_prefix(b + 1, hi);
    if (ns == 0 || prefix_.empty()) {
      append(ns != 0 ? s : prefix_.data(), ns != 0 ? ns : prefix_.size(), y, out);
      return;
    }
    const size_t old = out.size();
    out.resize(old + ns + prefix_.size());
    const size_t n = detail::unite_runs(s, ns, prefix_.data(), prefix_.size(), out.data() + old);
    out.resize(old + n);
    for (size_t i = old; i < out.size(); ++i) out[i].y = y;
  }

 private:
  // Source row i of the segment widened into widened_; answers its number of runs.
  size_t widen(int64_t i) {
    widened_.clear();
    const int r = dense_[i];
    if (r < 0) return 0;
    const Row& row = rows_[static_cast<size_t>(r)];
    widened_.resize(row.end - row.begin);
    size_t n = 0;
    Run cur(0, runs_[row.begin].x0 + box_.x0, runs_[row.begin].x1 + box_.x1 - 1);
    for (size_t k = row.begin + 1; k < row.end; ++k) {
      const int x0 = runs_[k].x0 + box_.x0, x1 = runs_[k].x1 + box_.x1 - 1;
      const bool apart = x0 > cur.x1;
      widened_[n] = cur;
      n += apart;
      cur.x0 = apart ? x0 : cur.x0;
      cur.x1 = x1;  // the starts and ends of one row's runs increase, widened alike
    }
    widened_[n++] = cur;
    widened_.resize(n);
    return n;
  }

  // The suffix unions of block b: rows i .. end of the block, for each i of it.
  void build_suffixes(int64_t b) {
    suffix_block_ = b;
    const int64_t first = b * k_, last = std::min<int64_t>(first + k_ - 1, n_ - 1);
    const size_t count = static_cast<size_t>(last - first + 1);
    suffix_begin_.assign(count + 1, 0);
    suffix_end_.assign(count + 1, 0);
    suffix_.clear();
    for (int64_t i = last; i >= first; --i) {
      const size_t at = static_cast<size_t>(i - first);
      const size_t nh = widen(i);
      const size_t nb = suffix_end_[at + 1] - suffix_begin_[at + 1];
      if (nh == 0) {
        suffix_begin_[at] = suffix_begin_[at + 1];
        suffix_end_[at] = suffix_end_[at + 1];
        continue;
      }
      const size_t old = suffix_.size();
      suffix_.resize(old + nh + nb);
      size_t n = nh;
      if (nb == 0)
        std::copy(widened_.begin(), widened_.end(), suffix_.begin() + static_cast<std::ptrdiff_t>(old));
      else
        n = detail::unite_runs(widened_.data(), nh, suffix_.data() + suffix_begin_[at + 1], nb, suffix_.data() + old);
      suffix_.resize(old + n);
      suffix_begin_[at] = old;
      suffix_end_[at] = old + n;
    }
  }

  // The prefix union of block b up to row hi.
  void advance_prefix(int64_t b, int64_t hi) {
    if (prefix_block_ != b) {
      prefix_block_ = b;
      prefix_upto_ = b * k_ - 1;
      prefix_.clear();
    }
    while (prefix_upto_ < hi) {
      const size_t nh = widen(++prefix_upto_);
      if (nh == 0) continue;
      if (prefix_.empty()) {
        prefix_.swap(widened_);
        continue;
      }
      merged_.resize(nh + prefix_.size());
      merged_.resize(detail::unite_runs(widened_.data(), nh, prefix_.data(), prefix_.size(), merged_.data()));
      prefix_.swap(merged_);
    }
  }

  static void append(const Run* r, size_t n, int y, std::vector<Run>& out) {
    for (size_t i = 0; i < n; ++i) out.push_back(Run(y, r[i].x0, r[i].x1));
  }

  const std::vector<Run>& runs_;
  const std::vector<Row>& rows_;
  const Box box_;
  const int64_t k_;
  const int* dense_ = nullptr;
  int64_t n_ = 0, s0_ = 0;
  int64_t suffix_block_ = -1, prefix_block_ = -1, prefix_upto_ = -1;
  std::vector<Run> suffix_, prefix_, widened_, merged_;
  std::vector<size_t> suffix_begin_, suffix_end_;
};

RunSet dilate_box(const std::vector<Run>& runs, const Box& box) {
  const std::vector<Row> rows = rows_of(runs);
  const int64_t k = box.y1 - box.y0;
  // Segments: their first source row, dense table offset and first answer row (all counted).
  struct Segment {
    size_t dense;
    int64_t y0, n, out;
  };
  std::vector<Segment> segments;
  std::vector<int> dense;
  int64_t answer_rows = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int64_t y = rows[r].y;
    if (r == 0 || y - rows[r - 1].y >= k) {
      if (!segments.empty()) answer_rows += segments.back().n + k - 1;
      segments.push_back(Segment{dense.size(), y, 0, answer_rows});
    }
    Segment& s = segments.back();
    dense.resize(s.dense + static_cast<size_t>(y - s.y0), -1);
    dense.push_back(static_cast<int>(r));
    s.n = y - s.y0 + 1;
  }
  answer_rows += segments.back().n + k - 1;

  // Fixed bands of answer rows, joined in order; each worker sweeps its bands in one pass.
  const int bands = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(answer_rows, 64)));
  std::vector<std::vector<Run> > parts(static_cast<size_t>(bands));
  auto body = [&](int b0, int b1) {
    BoxDilation sweep(runs, rows, box);
    size_t seg = static_cast<size_t>(-1);
    for (int b = b0; b < b1; ++b) {
      const int64_t o0 = answer_rows * b / bands, o1 = answer_rows * (b + 1) / bands;
      std::vector<Run>& out = parts[static_cast<size_t>(b)];
      for (int64_t o = o0; o < o1; ++o) {
        if (seg == static_cast<size_t>(-1) || o >= segments[seg].out + segments[seg].n + k - 1) {
          seg = static_cast<size_t>(std::upper_bound(segments.begin(), segments.end(), o,
                                                     [](int64_t v, const Segment& s) { return v < s.out; }) -
                                    segments.begin()) -
                1;
          const Segment& s = segments[seg];
          sweep.start_segment(dense.data() + s.dense, s.n, s.y0);
        }
        sweep.emit(o - segments[seg].out - (k - 1), out);
      }
    }
  };
  detail::run_row_bands(bands, runs.size() * sizeof(Run) * 3 / static_cast<size_t>(bands) + 1,
                        detail::RowBandFn(body));
  return joined_bands(parts);
}

// An element whose rows dy = -k .. k are each one run [-h(dy), h(dy)], with h(-dy) = h(dy) not
// growing with |dy|: discs, ellipses and crosses.  half[d] is h(d) for d = 0 .. k.
bool as_stack(const std::vector<Run>& element, std::vector<int>& half) {
  const size_t rows = element.size();
  if (rows % 2 == 0) return false;
  const int64_t k = static_cast<int64_t>(rows / 2);
  half.assign(static_cast<size_t>(k) + 1, 0);
  for (size_t i = 0; i < rows; ++i) {
    const Run& e = element[i];
    const int64_t dy = static_cast<int64_t>(i) - k;
    if (e.y != dy || e.x0 > 0 || static_cast<int64_t>(e.x1) - 1 != -static_cast<int64_t>(e.x0)) return false;
    const size_t d = static_cast<size_t>(dy < 0 ? -dy : dy);
    if (dy <= 0)
      half[d] = -e.x0;
    else if (half[d] != -e.x0)
      return false;
  }
  for (size_t d = 1; d < half.size(); ++d)
    if (half[d] > half[d - 1]) return false;
  return true;
}

// Dilation by a stacked element, through the vertical distances of the set's pixels: pixel (x, y)
// of the answer has a pixel (x', y') of the set with |x - x'| <= h(|y - y'|), and for each column
// x' the nearest row y' serves best, as h does not grow with the distance.  So each answer row is
// the union of the spans of its distance profile (the distance from the row to the nearest pixel
// of each column above it, and below it, where at most k), each widened by h of its distance.
// The profiles are piecewise constant lists of spans carried from row to row, one pass downwards
// and one upwards, and cost the spans they hold, never the columns they cover.
class StackDilation {
 public:
  StackDilation(const std::vector<Run>& runs, const std::vector<Row>& rows, const std::vector<int>& half)
      : runs_(runs), rows_(rows), half_(half), k_(static_cast<int64_t>(half.size()) - 1) {}

  // The answer's rows in [y_lo, y_hi], sorted.
  std::vector<Run> run(int64_t y_lo, int64_t y_hi) {
    std::vector<int64_t> starts, ends;  // output row segments: rows within k of a source row
    auto first =
        std::lower_bound(rows_.begin(), rows_.end(), y_lo - k_, [](const Row& r, int64_t v) { return r.y < v; });
    for (auto it = first; it != rows_.end() && it->y <= y_hi + k_; ++it) {
      const Row& row = *it;
      const int64_t a = std::max<int64_t>(row.y - k_, y_lo), b = std::min<int64_t>(row.y + k_, y_hi);
      if (a > b) continue;
      if (!ends.empty() && a <= ends.back() + 1) {
        ends.back() = std::max(ends.back(), b);
      } else {
        starts.push_back(a);
        ends.push_back(b);
      }
    }
    // Upwards: the widened spans of the profile below each row, stored from the last row back.
    std::vector<size_t> up_begin;
    std::vector<Run> up;
    ovix::detail::InterruptPoll<6> poll;
    for (size_t s = starts.size(); s-- > 0;) {
      profile_.clear();
      // The source rows up to k below the segment's end count from the start.
      for (int64_t y = std::max(ends[s], std::min<int64_t>(ends[s] + k_, last_row())); y >= starts[s]; --y) {
        poll();
        step(y);
        if (y > ends[s]) continue;
        up_begin.push_back(up.size());
        widen_into(up);
      }
    }
    const size_t total = up_begin.size();
    up_begin.push_back(up.size());
    std::vector<Run> out, spans;
    size_t done = 0;  // answer rows so far; row m of the upward pass is row total - 1 - m
    for (size_t s = 0; s < starts.size(); ++s) {
      profile_.clear();
      for (int64_t y = std::min(starts[s], std::max<int64_t>(starts[s] - k_, first_row())); y <= ends[s]; ++y) {
        poll();
        step(y);
        if (y < starts[s]) continue;
        spans.clear();
        widen_into(spans);
        const size_t m = total - 1 - done++;
        spans.insert(spans.end(), up.begin() + static_cast<std::ptrdiff_t>(up_begin[m]),
                     up.begin() + static_cast<std::ptrdiff_t>(up_begin[m + 1]));
        unite_into(spans, static_cast<int>(y), out);
      }
    }
    return out;
  }

 private:
  struct Piece {
    int x0, x1;
    int64_t d;
  };

  int64_t first_row() const { return rows_.empty() ? 0 : rows_.front().y; }
  int64_t last_row() const { return rows_.empty() ? 0 : rows_.back().y; }

  // The profile one row further on: every distance one more (those beyond k dropped), then the
  // source row's runs at distance 0 laid over it.
  void step(int64_t y) {
    next_.clear();
    const Row* row = find_row(rows_, y);
    const Run* r = row ? runs_.data() + row->begin : nullptr;
    const size_t nr = row ? row->end - row->begin : 0;
    size_t j = 0;
    int64_t cover = std::numeric_limits<int64_t>::min();  // the end of the last run laid
    for (const Piece& q : profile_) {
      const int64_t d = q.d + 1;
      if (d > k_) continue;
      int64_t a = q.x0;
      const int64_t b = q.x1;
      while (j < nr && r[j].x0 < b) {
        a = std::max(a, cover);
        if (a < r[j].x0) add(a, std::min<int64_t>(b, r[j].x0), d);
        add(r[j].x0, r[j].x1, 0);
        cover = r[j].x1;
        ++j;
      }
      a = std::max(a, cover);
      if (a < b) add(a, b, d);
    }
    for (; j < nr; ++j) add(r[j].x0, r[j].x1, 0);
    profile_.swap(next_);
  }

  void add(int64_t x0, int64_t x1, int64_t d) {
    if (!next_.empty() && next_.back().x1 == x0 && next_.back().d == d) {
      next_.back().x1 = static_cast<int>(x1);
      return;
    }
    next_.push_back(Piece{static_cast<int>(x0), static_cast<int>(x1), d});
  }

  void widen_into(std::vector<Run>& to) const {
    for (const Piece& q : profile_) {
      const int h = half_[static_cast<size_t>(q.d)];
      to.push_back(Run(0, q.x0 - h, q.x1 + h));
    }
  }

  // The union of spans (any order) as the runs of row y.
  static void unite_into(std::vector<Run>& spans, int y, std::vector<Run>& out) {
    std::sort(spans.begin(), spans.end(), [](const Run& a, const Run& b) { return a.x0 < b.x0; });
    const size_t first = out.size();
    for (const Run& r : spans) {
      if (out.size() > first && r.x0 <= out.back().x1)
        out.back().x1 = std::max(out.back().x1, r.x1);
      else
        out.push_back(Run(y, r.x0, r.x1));
    }
  }

  const std::vector<Run>& runs_;
  const std::vector<Row>& rows_;
  const std::vector<int>& half_;
  const int64_t k_;
  std::vector<Piece> profile_, next_;
};

// The dilation's rows y_lo .. y_hi in fixed bands of rows on the pool, joined in order: each band
// starts its profiles k rows outside itself, so it answers exactly its rows, and the answer does
// not depend on the thread count.  Bands of fewer than 4k rows would spend more on those starts
// than on their own rows.
RunSet dilate_stack(const std::vector<Run>& runs, const std::vector<int>& half, int64_t y_lo, int64_t y_hi) {
  const std::vector<Row> rows = rows_of(runs);
  const int64_t k = static_cast<int64_t>(half.size()) - 1, span = y_hi - y_lo + 1;
  const int bands = static_cast<int>(std::clamp<int64_t>(span / std::max<int64_t>(4 * k, 64), 1, 64));
  std::vector<std::vector<Run> > parts(static_cast<size_t>(bands));
  auto body = [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      const int64_t lo = y_lo + span * b / bands, hi = y_lo + span * (b + 1) / bands - 1;
      parts[static_cast<size_t>(b)] = StackDilation(runs, rows, half).run(lo, hi);
    }
  };
  detail::run_row_bands(bands, runs.size() * sizeof(Run) * 4 / static_cast<size_t>(bands) + 1, detail::RowBandFn(body));
  return joined_bands(parts);
}

// Erosion by a stacked element: the pixels p with p + element inside the set are those no
// background pixel reaches by the (symmetric) element.  Only rows with k rows of the set on both
// sides can hold such a pixel, so each stretch of consecutive rows of the set is handled alone:
// its background between one column left of its leftmost pixel and one right of its rightmost
// (any background further out is reached through those columns), dilated, and taken away.
RunSet erode_stack(const std::vector<Run>& runs, const std::vector<int>& half) {
  const std::vector<Row> rows = rows_of(runs);
  const int64_t k = static_cast<int64_t>(half.size()) - 1;
  std::vector<Run> out;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i + 1;
    while (j < rows.size() && int64_t(rows[j].y) == int64_t(rows[j - 1].y) + 1) ++j;
    const int64_t y0 = rows[i].y, y1 = rows[j - 1].y;
    if (y1 - y0 >= 2 * k) {
      int x0 = std::numeric_limits<int>::max(), x1 = std::numeric_limits<int>::min();
      for (size_t r = rows[i].begin; r < rows[j - 1].end; ++r) {
        x0 = std::min(x0, runs[r].x0);
        x1 = std::max(x1, runs[r].x1);
      }
      const std::vector<Run> stretch(runs.begin() + static_cast<std::ptrdiff_t>(rows[i].begin),
                                     runs.begin() + static_cast<std::ptrdiff_t>(rows[j - 1].end));
      const RunSet part = detail::RunSetAccess::adopt(stretch);
      // (check_reach keeps x0 - 1 and x1 + 1 within int; the frame's width in 64 bits)
      const int64_t frame = int64_t{x1} - x0 + 2;
      if (frame > std::numeric_limits<int>::max())
        throw_arguments_error("the set's bounding box is wider or taller than the largest int", kFunc);
      const RunSet background =
          part.complement(Rect(x0 - 1, static_cast<int>(y0), static_cast<int>(frame), static_cast<int>(y1 - y0 + 1)));
      const RunSet reached = dilate_stack(background.runs(), half, y0 + k, y1 - k);
      const RunSet inner = RunSet::subtract(part, reached);
      for (const Run& r : inner.runs())
        if (r.y >= y0 + k && r.y <= y1 - k) out.push_back(r);
    }
    i = j;
  }
  return detail::RunSetAccess::adopt(std::move(out));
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
    {
      // The image morphology's ellipse, so that both kinds of morphology agree.
      std::vector<Run> runs;
      for (int y = 0, x0 = 0, x1 = 0; y < ksize.height; ++y) {
        if (detail::ellipse_element_row(y, ksize.width, ksize.height, x0, x1)) runs.push_back(Run{y - ry, x0 - rx, x1 + 1 - rx});
      }
      return RunSet(std::move(runs));
    }
    default: throw_arguments_error("unknown element shape " + std::to_string(static_cast<int>(shape)), kFunc);
  }
}

RunSet RunSet::dilate(const RunSet& element) const {
  if (runs_.empty() || element.runs_.empty()) return RunSet();
  check_reach(*this, element);
  Box box;
  if (as_box(element.runs_, box)) return dilate_box(runs_, box);
  std::vector<int> half;
  if (as_stack(element.runs_, half)) {
    const Rect b = bounding_box();
    const int64_t k = static_cast<int64_t>(half.size()) - 1;
    return dilate_stack(runs_, half, int64_t(b.y) - k, int64_t(b.y) + b.height - 1 + k);
  }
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
  return joined_bands(parts);
}

RunSet RunSet::erode(const RunSet& element) const {
  if (runs_.empty() || element.runs_.empty()) return RunSet();
  check_reach(*this, element);
  std::vector<int> half;
  if (as_stack(element.runs_, half)) return erode_stack(runs_, half);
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
