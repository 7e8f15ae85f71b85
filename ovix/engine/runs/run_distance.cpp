// The exact distance transform of the half-pixel lattice of a pixel set and the largest circle
// inside its pixel squares.

#include "engine/runs/run_distance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <queue>

#include "core/detail/parallel.h"
#include "ovix/core/interrupt.h"

namespace ovix {
namespace detail {
namespace {

// The radius is found to within this share of the larger side of the bounding box of the set, and
// to within this many pixels at least.
constexpr double kRelativePrecision = 1e-4;
constexpr double kPrecision = 1e-3;
// Half the diagonal of a lattice cell (half a pixel a side): no point lies farther from its
// nearest lattice point.
constexpr double kCellReach = 0.25 * 1.4142135623730951;
// A band of columns keeps about this many row distances.
constexpr int64_t kBandValues = int64_t{1} << 20;
constexpr int64_t kMaxBandColumns = 64;
// A band column costs 16 bytes a lattice row; a box narrower than this many pixels gets its
// columns across.
constexpr int kNarrow = 16;

// The runs of each row: row y's are runs[start[y - y0]] .. runs[start[y - y0 + 1]] - 1, sorted by
// x0 and apart.
struct Rows {
  const std::vector<Run>& runs;
  int64_t y0 = 0;
  std::vector<size_t> start;

  Rows(const std::vector<Run>& r, int64_t first, int64_t count) : runs(r), y0(first) {
    start.assign(static_cast<size_t>(count) + 1, 0);
    for (const Run& run : runs) ++start[static_cast<size_t>(run.y - y0) + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  }
  bool has(int64_t y) const { return y >= y0 && y - y0 + 1 < static_cast<int64_t>(start.size()); }
  const Run* begin(int64_t y) const { return runs.data() + start[static_cast<size_t>(y - y0)]; }
  const Run* end(int64_t y) const { return runs.data() + start[static_cast<size_t>(y - y0) + 1]; }
  // The run of row y holding column x, or null.
  const Run* holding(int64_t y, int64_t x) const {
    if (!has(y)) return nullptr;
    const Run* b = begin(y);
    const Run* e = end(y);
    const Run* r = std::upper_bound(b, e, x, [](int64_t v, const Run& run) { return v < run.x0; });
    if (r == b || x >= (r - 1)->x1) return nullptr;
    return r - 1;
  }
  // The nearest outside columns of row y at or left of x and at or right of x.
  int64_t outside_left(int64_t y, int64_t x) const {
    const Run* r = holding(y, x);
    return r ? int64_t{r->x0} - 1 : x;
  }
  int64_t outside_right(int64_t y, int64_t x) const {
    const Run* r = holding(y, x);
    return r ? int64_t{r->x1} : x;
  }
};

// The lattice over the set's bounding box and a margin of one outside pixel: lattice point (i, j)
// lies at (ox + i / 2, oy + j / 2); pixel centres have even indices.  A point is free when every
// pixel square touching it is in the set.
struct Lattice {
  int64_t ox = 0, oy = 0;
  int64_t w = 0, h = 0;
  bool turned = false;  // the set's rows are the columns of the pixels
};

// The set with rows and columns swapped: each column's runs down it, sorted by (column, first
// row).  A sweep down the rows with the columns' open runs, in time proportional to the box.
std::vector<Run> turned_runs(const std::vector<Run>& runs, const Rect& box) {
  const size_t w = static_cast<size_t>(box.width);
  std::vector<uint8_t> in(w, 0), now(w, 0);
  std::vector<int> start(w, 0);
  std::vector<Run> found;
  size_t next = 0;
  for (int64_t y = box.y; y <= int64_t{box.y} + box.height; ++y) {
    std::fill(now.begin(), now.end(), uint8_t{0});
    for (; next < runs.size() && runs[next].y == y; ++next)
      std::fill(now.begin() + (runs[next].x0 - box.x), now.begin() + (runs[next].x1 - box.x), uint8_t{1});
    for (size_t c = 0; c < w; ++c) {
      if (now[c] && !in[c]) start[c] = static_cast<int>(y);
      if (!now[c] && in[c])
        found.push_back(Run(static_cast<int>(box.x + static_cast<int64_t>(c)), start[c], static_cast<int>(y)));
    }
    in.swap(now);
  }
  // By column, each column's runs already in order.
  std::vector<size_t> at(w + 1, 0);
  for (const Run& r : found) ++at[static_cast<size_t>(r.y - box.x) + 1];
  for (size_t c = 1; c <= w; ++c) at[c] += at[c - 1];
  std::vector<Run> out(found.size());
  for (const Run& r : found) out[at[static_cast<size_t>(r.y - box.x)]++] = r;
  return out;
}

// Row j's distances to its nearest point that is not free, for the free points of the columns
// [i0, i0 + n), into out[c * stride] (c < n; those not free are left alone).  The free points of a
// row of centres are the runs' spans; those between two rows of centres are where the spans of
// both rows meet.
void row_distances(const Rows& rows, const Lattice& g, int64_t j, int64_t i0, int64_t n, int32_t* out, size_t stride) {
  const int64_t i1 = i0 + n;
  auto put = [&](int64_t a, int64_t b) {  // the free span [a, b]
    for (int64_t i = std::max(a, i0); i <= std::min(b, i1 - 1); ++i)
      out[static_cast<size_t>(i - i0) * stride] = static_cast<int32_t>(std::min(i - a + 1, b + 1 - i));
  };
  // The runs of row y whose span reaches column i0 or beyond.
  auto first = [&](int64_t y) {
    const Run* b = rows.begin(y);
    return std::lower_bound(b, rows.end(y), i0, [&g](const Run& r, int64_t i) { return 2 * (r.x1 - 1 - g.ox) < i; });
  };
  const int64_t y = g.oy + j / 2;
  if (j % 2 == 0) {
    if (!rows.has(y)) return;
    for (const Run* r = first(y); r != rows.end(y) && 2 * (r->x0 - g.ox) < i1; ++r)
      put(2 * (r->x0 - g.ox), 2 * (int64_t{r->x1} - 1 - g.ox));
    return;
  }
  if (!rows.has(y) || !rows.has(y + 1)) return;
  const Run* a = first(y);
  const Run* b = first(y + 1);
  const Run* ea = rows.end(y);
  const Run* eb = rows.end(y + 1);
  while (a != ea && b != eb) {
    const int64_t lo = std::max(a->x0, b->x0), hi = std::min(a->x1, b->x1);
    if (2 * (lo - g.ox) >= i1) break;
    if (lo < hi) put(2 * (lo - g.ox), 2 * (hi - 1 - g.ox));
    if (a->x1 < b->x1)
      ++a;
    else
      ++b;
  }
}

struct Candidate {
  int64_t squared;
  int64_t i, j;
};

// The column pass over bands of columns: the largest squared lattice distance and the points whose
// cell may hold a point better than it by more than the precision (the best alone when none
// can).  Each band takes the row distances of its columns from
// the runs, then every column's lower envelope of the parabolas (j - q)^2 + g(q)^2.  A stretch of
// free points whose row distances all fall short of the best so far holds no such point and is
// skipped.
class ColumnPass {
 public:
  ColumnPass(const Rows& rows, const Lattice& g, double precision)
      : rows_(rows), g_(g), precision_(precision), only_best_(precision >= kCellReach) {
    // A band holds at most an eighth of the lattice's columns.
    cols_ = std::max<int64_t>(1, std::min({kMaxBandColumns, kBandValues / g.h, g.w / 8}));
    bands_ = (g.w + cols_ - 1) / cols_;
  }

  void run() {
    // A first figure from the middle column makes the others quick to skip.
    {
      Band seed(g_, 1);
      scan(seed, g_.w / 2, 1, false);
    }
    poll_interrupt();
    // Bands in flight hold about two bytes per box pixel at most (or a few megabytes).
    const double band_bytes = static_cast<double>((4 * cols_ + 12) * g_.h);
    const double budget = std::max(0.5 * static_cast<double>(g_.w) * static_cast<double>(g_.h) / 4, 16e6);
    const double threads = std::max(1.0, std::floor(budget / band_bytes));
    auto body = [this](int b0, int b1) {
      Band band(g_, cols_);
      for (int b = b0; b < b1; ++b) {
        poll_interrupt();
        const int64_t i0 = b * cols_;
        scan(band, i0, std::min(cols_, g_.w - i0), true);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      found_.insert(found_.end(), band.found.begin(), band.found.end());
    };
    run_row_bands(static_cast<int>(bands_), static_cast<size_t>(cols_ * g_.h) * 16, body,
                  static_cast<int>(std::min(threads, 1e9)));
  }

  int64_t top() const { return top_.load(); }
  // The kept points at or above the floor of the best, in order (precedes).
  std::vector<Candidate> candidates() {
    std::vector<Candidate> out;
    keep_above_floor(found_);
    out.swap(found_);
    std::sort(out.begin(), out.end(), [this](const Candidate& a, const Candidate& b) { return precedes(a, b); });
    return out;
  }

 private:
  struct Band {
    std::vector<int32_t> g;   // column c's row distances at g[c * h]
    std::vector<uint32_t> v;  // offsets in a stretch, within rows 1 .. h - 2: under 2^32
    std::vector<double> z;
    std::vector<Candidate> found;
    size_t pruned = 0;
    Band(const Lattice& lattice, int64_t cols)
        : g(static_cast<size_t>(cols * lattice.h)),
          v(static_cast<size_t>(lattice.h)),
          z(static_cast<size_t>(lattice.h) + 1) {}
  };

  // The squared lattice distance below which a point's cell holds no point better than the best
  // t by more than the precision (a cell reaches kCellReach from its point; a lattice unit is half
  // a pixel).  Where the precision covers a whole cell, t itself: only the best counts.
  double floor(int64_t t) const {
    if (only_best_) return static_cast<double>(t);
    const double reach = std::max(0.0, std::sqrt(static_cast<double>(t)) + 2 * (precision_ - kCellReach) - 1e-9);
    return reach * reach;
  }
  double floor() const { return floor(top()); }

  // By falling distance, then in the raster order of the pixels (their rows first).
  bool precedes(const Candidate& a, const Candidate& b) const {
    if (a.squared != b.squared) return a.squared > b.squared;
    if (g_.turned) return a.i != b.i ? a.i < b.i : a.j < b.j;
    return a.j != b.j ? a.j < b.j : a.i < b.i;
  }

  // Drops the points below the floor; where only the best counts, all but the first of them.
  void keep_above_floor(std::vector<Candidate>& found) const {
    const double f = floor();
    found.erase(std::remove_if(found.begin(), found.end(),
                               [f](const Candidate& p) { return static_cast<double>(p.squared) < f; }),
                found.end());
    if (only_best_ && found.size() > 1) {
      const Candidate first = *std::min_element(
          found.begin(), found.end(), [this](const Candidate& a, const Candidate& b) { return precedes(a, b); });
      found.assign(1, first);
    }
  }

  void raise_top(int64_t s) {
    int64_t t = top_.load(std::memory_order_relaxed);
    while (s > t && !top_.compare_exchange_weak(t, s, std::memory_order_relaxed)) {
    }
  }

  void scan(Band& band, int64_t i0, int64_t n, bool keep) {
    // Free points lie in columns 2 .. w - 3: no row distance of the band beyond its reach to there.
    const double reach = static_cast<double>(std::max<int64_t>(0, std::min(i0 + n - 2, g_.w - 2 - i0)));
    if (reach * reach < floor()) return;
    const size_t h = static_cast<size_t>(g_.h);
    std::fill(band.g.begin(), band.g.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(n) * h), 0);
    for (int64_t j = 0; j < g_.h; ++j) row_distances(rows_, g_, j, i0, n, band.g.data() + j, h);
    for (int64_t c = 0; c < n; ++c) {
      const int32_t* d = band.g.data() + static_cast<size_t>(c) * h;
      // A point whose row distance is 0 is not free; the nearest outside point of one in a stretch
      // of free points lies no farther than the points that end the stretch.
      int64_t best = 0;
      for (int64_t a = 1; a < g_.h;) {
        if (d[a] == 0) {
          ++a;
          continue;
        }
        int64_t b = a;
        int32_t most = 0;
        for (; d[b] != 0; ++b) most = std::max(most, d[b]);  // the last row is never free
        const double f = floor();
        if (static_cast<double>(most) * most >= f) best = std::max(best, stretch(band, d, i0 + c, a - 1, b, f, keep));
        a = b + 1;
      }
      raise_top(best);
    }
  }

  // The free points lo + 1 .. hi - 1 of column i, between the points lo and hi that are not: the
  // lower envelope of the parabolas (j - q)^2 + d(q)^2 over q in [lo, hi] (parabola v[k] lowest
  // between z[k] and z[k + 1]) read at every point; answers their largest squared distance and
  // keeps the points at or above the floor.
  int64_t stretch(Band& band, const int32_t* d, int64_t i, int64_t lo, int64_t hi, double floor, bool keep) {
    double* z = band.z.data();
    uint32_t* v = band.v.data();  // offsets from lo
    auto lift = [d](int64_t q) { return static_cast<double>(d[q]) * d[q] + static_cast<double>(q) * q; };
    int64_t k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    for (int64_t q = lo + 1; q <= hi; ++q) {
      const double fq = lift(q);
      double s;
      for (;;) {
        const int64_t p = lo + v[k];
        s = (fq - lift(p)) / (2.0 * static_cast<double>(q - p));
        if (s > z[k]) break;  // z[0] is -infinity: k stays >= 0
        --k;
      }
      ++k;
      v[k] = static_cast<uint32_t>(q - lo);
      z[k] = s;
      z[k + 1] = std::numeric_limits<double>::infinity();
    }
    int64_t best = 0;
    k = 0;
    for (int64_t j = lo + 1; j < hi; ++j) {
      while (z[k + 1] < static_cast<double>(j)) ++k;
      const int64_t q = lo + v[k], dq = j - q, dg = d[q];
      const int64_t s = dq * dq + dg * dg;
      best = std::max(best, s);
      if (keep && static_cast<double>(s) >= floor) {
        band.found.push_back({s, i, j});
        if (band.found.size() > 2 * band.pruned + 4096) {
          raise_top(best);
          keep_above_floor(band.found);
          band.pruned = band.found.size();
          floor = this->floor();
        }
      }
    }
    return best;
  }

  const Rows& rows_;
  const Lattice& g_;
  double precision_;
  bool only_best_;
  int64_t cols_ = 1, bands_ = 1;
  std::atomic<int64_t> top_{0};
  std::mutex mutex_;
  std::vector<Candidate> found_;
};

// The distance from (x, y) to the closed unit square about (cx, cy).
inline double square_distance(double x, double y, double cx, double cy) {
  const double dx = std::max(std::fabs(x - cx) - 0.5, 0.0), dy = std::max(std::fabs(y - cy) - 0.5, 0.0);
  return std::sqrt(dx * dx + dy * dy);
}

// Calls fn(cx, cy) for the outside squares that may be nearest to a point of the rows of cells
// about (x, y) within `reach` of it: in each row of pixels within that reach, the nearest outside
// square at or left of floor(x) and the nearest at or right of ceil(x), which between them hold
// the row's nearest to every point from floor(x) - 1/4 to ceil(x) + 1/4 across.  Rows beyond the margin of
// the box never come nearer than its margin rows.
template <class Fn>
void near_row_squares(const Rows& rows, const Rect& box, double x, double y, double reach, Fn fn) {
  const int64_t r0 = std::max<int64_t>(static_cast<int64_t>(std::floor(y - reach - 0.5)), int64_t{box.y} - 1);
  const int64_t r1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(y + reach + 0.5)), int64_t{box.y} + box.height);
  const int64_t xl = static_cast<int64_t>(std::floor(x)), xr = static_cast<int64_t>(std::ceil(x));
  for (int64_t r = r0; r <= r1; ++r) {
    const double dy = std::max(std::fabs(static_cast<double>(r) - y) - 0.5, 0.0);
    if (dy > reach) continue;
    const int64_t cl = rows.outside_left(r, xl), cr = rows.outside_right(r, xr);
    fn(static_cast<double>(cl), static_cast<double>(r));
    if (cr != cl) fn(static_cast<double>(cr), static_cast<double>(r));
  }
}

// The outside squares that may be nearest to some point within kCellReach of (x, y), whose
// distance is `at`: those within at + 2 kCellReach of it.
std::vector<std::pair<double, double> > cell_squares(const Rows& rows, const Rect& box, double x, double y, double at) {
  std::vector<std::pair<double, double> > out;
  const double reach = at + 2 * kCellReach + 1e-9;
  near_row_squares(rows, box, x, y, reach, [&](double cx, double cy) {
    if (square_distance(x, y, cx, cy) <= reach) out.emplace_back(cx, cy);
  });
  return out;
}

double local_distance(const std::vector<std::pair<double, double> >& squares, double x, double y) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& c : squares) best = std::min(best, square_distance(x, y, c.first, c.second));
  return best;
}

// The exact distance from (x, y) to the outside pixels, given that it is at most `bound`.
double exact_distance(const Rows& rows, const Rect& box, double x, double y, double bound) {
  double best = std::numeric_limits<double>::infinity();
  near_row_squares(rows, box, x, y, bound + 1,
                   [&](double cx, double cy) { best = std::min(best, square_distance(x, y, cx, cy)); });
  return best;
}

struct Cell {
  double x, y, h, d, max;
  bool operator<(const Cell& o) const { return max < o.max; }
};

// The double that static_cast<float>(v) answers, in double arithmetic.  GCC 12's vectoriser drops
// the rounding of a pair of such casts whose floats are widened again (at -O2 and above, not at
// -O1), so a float round trip cannot be trusted to round.
double float_value(double v) {
  if (v == 0 || !std::isfinite(v)) return v;
  // Floats keep 24 significant bits (subnormal ones fewer); dividing by a power of two is exact.
  const double unit = std::ldexp(1.0, std::max(std::ilogb(v), -126) - 23);
  return std::nearbyint(v / unit) * unit;
}

}  // namespace

bool largest_inscribed_circle(const RunSet& pixels, InscribedCircle& circle) {
  if (pixels.empty()) return false;
  poll_interrupt();
  // Everything in coordinates from the corner of the bounding box, so that the answer is the
  // same wherever the set lies (and all numbers small): the box's corner is added at the end.
  const Rect pixel_box = pixels.bounding_box();
  std::vector<Run> local;
  local.reserve(pixels.runs().size());
  for (const Run& r : pixels.runs())
    local.push_back(Run(static_cast<int>(int64_t{r.y} - pixel_box.y), static_cast<int>(int64_t{r.x0} - pixel_box.x),
                        static_cast<int>(int64_t{r.x1} - pixel_box.x)));
  // The lattice's columns down the box's longer side, where the row distances along the shorter
  // one let the bands skip the most; down the shorter side where a column down the longer would
  // hold more than about two bytes per box pixel.
  Lattice g;
  g.turned = std::min(pixel_box.width, pixel_box.height) >= kNarrow ? pixel_box.width > pixel_box.height
                                                                    : pixel_box.height > pixel_box.width;
  if (g.turned) local = turned_runs(local, Rect(0, 0, pixel_box.width, pixel_box.height));
  const Rect box =
      g.turned ? Rect(0, 0, pixel_box.height, pixel_box.width) : Rect(0, 0, pixel_box.width, pixel_box.height);
  const Rows rows(local, 0, box.height);
  g.ox = -1;
  g.oy = -1;
  g.w = 2 * int64_t{box.width} + 3;
  g.h = 2 * int64_t{box.height} + 3;
  const double precision = std::max(kPrecision, kRelativePrecision * std::max(box.width, box.height));
  ColumnPass pass(rows, g, precision);
  pass.run();
  poll_interrupt();

  // The lattice's best (the first in raster order among equals), and the points whose cells the
  // search must look into.
  const std::vector<Candidate> candidates = pass.candidates();
  const Candidate& first = candidates.front();
  const double lattice_best = 0.5 * std::sqrt(static_cast<double>(first.squared));
  const double first_x = static_cast<double>(g.ox) + 0.5 * static_cast<double>(first.i);
  const double first_y = static_cast<double>(g.oy) + 0.5 * static_cast<double>(first.j);
  double best = lattice_best;
  double bx = first_x, by = first_y;
  // Raster order of the pixels: rows first, then columns.
  auto raster_before = [&g](double x, double y, double x_then, double y_then) {
    if (g.turned) std::swap(x, y), std::swap(x_then, y_then);
    return y != y_then ? y < y_then : x < x_then;
  };

  // Between lattice points: branch and bound over each candidate's cell on the distance to the
  // outside squares that may be nearest there, the candidates in falling order of their lattice
  // distance; of equal distances the first point in raster order.
  InterruptPoll<6> poll;
  const int x_bit = g.turned ? 2 : 1, y_bit = 3 - x_bit;  // the pixels' x first
  for (const Candidate& c : candidates) {
    const double at = 0.5 * std::sqrt(static_cast<double>(c.squared));
    if (at + kCellReach <= best + precision) break;
    poll();
    const double x0 = static_cast<double>(g.ox) + 0.5 * static_cast<double>(c.i);
    const double y0 = static_cast<double>(g.oy) + 0.5 * static_cast<double>(c.j);
    const std::vector<std::pair<double, double> > squares = cell_squares(rows, box, x0, y0, at);
    std::priority_queue<Cell> queue;
    queue.push({x0, y0, 0.25, at, at + kCellReach});
    while (!queue.empty()) {
      const Cell cell = queue.top();
      queue.pop();
      if (cell.d > best + 1e-9 || (cell.d >= best - 1e-9 && raster_before(cell.x, cell.y, bx, by))) {
        best = std::max(best, cell.d);
        bx = cell.x;
        by = cell.y;
      }
      if (cell.max - best <= precision) continue;
      const double q = cell.h / 2;
      for (int k = 0; k < 4; ++k) {
        const double x = cell.x + ((k & x_bit) ? q : -q), y = cell.y + ((k & y_bit) ? q : -q);
        const double d = local_distance(squares, x, y);
        queue.push({x, y, q, d, d + q * 1.4142135623730951});
      }
    }
  }

  // The answer's centre as its float type holds it.  Its radius is the exact distance from that
  // centre where the rounding costs no more than the precision, so that the circle as answered
  // lies inside the pixels; far from the origin, where the float centre may stand off by more
  // than that, the radius of the circle found (the centre's rounding is then the type's).
  const double ox = g.turned ? pixel_box.y : pixel_box.x, oy = g.turned ? pixel_box.x : pixel_box.y;
  auto settle = [&](double x, double y, InscribedCircle& out) {
    const double d = exact_distance(rows, box, x, y, best + 1);
    if (!(d > 0) || !std::isfinite(d)) return false;
    const double fx = float_value(ox + x), fy = float_value(oy + y);
    // A float centre inside the circle found lies among the pixels, where exact_distance holds.
    const double off = std::hypot(fx - ox - x, fy - oy - y);
    const double df = off < d ? exact_distance(rows, box, fx - ox, fy - oy, d + off + 1) : 0.0;
    const double r = df >= d - precision ? df : d;
    if (!(r > 0)) return false;
    out.x = fx;
    out.y = fy;
    out.radius = static_cast<float>(r);
    if (static_cast<double>(out.radius) > r) out.radius = std::nextafter(out.radius, 0.0f);
    return true;
  };
  InscribedCircle found;
  const bool refined = settle(bx, by, found);
  if (!(refined && found.radius >= static_cast<float>(lattice_best) * (1 - 1e-7f))) {
    // The lattice's best where the search's point lost more to the rounding than it gained.
    InscribedCircle at_lattice;
    const bool settled = settle(first_x, first_y, at_lattice);
    if (!refined && !settled) return false;
    if (settled && (!refined || at_lattice.radius > found.radius)) found = at_lattice;
  }
  if (g.turned) std::swap(found.x, found.y);
  circle = found;
  return true;
}

}  // namespace detail
}  // namespace ovix
