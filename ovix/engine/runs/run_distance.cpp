// The exact distance transform of the half-pixel lattice of a pixel set and the largest circle
// inside its pixel squares.

#include "engine/runs/run_distance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/core/interrupt.h"

namespace ovix {
namespace detail {
namespace {

constexpr const char* kFunc = "ovix::inner_circle";
// The radius is found to within this share of the larger side of the bounding box of the set, and
// to within this many pixels at least.
constexpr double kRelativePrecision = 1e-4;
constexpr double kPrecision = 1e-3;
// Half the diagonal of a lattice cell (half a pixel a side): no point lies farther from its
// nearest lattice point.
constexpr double kCellReach = 0.25 * 1.4142135623730951;

// The lattice over the set's bounding box and a margin of one outside pixel: lattice point (i, j)
// lies at (ox + i / 2, oy + j / 2); pixel centres have even indices.
struct Lattice {
  int64_t ox = 0, oy = 0;
  int w = 0, h = 0;
  std::vector<uint8_t> free;  // 1 where every pixel square touching the point is in the set
  std::vector<int> dj;        // the row offset to the nearest outside point of the same column
  std::vector<int> site;      // the column of the nearest outside point (the row from dj there)

  size_t at(int i, int j) const { return static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i); }
  int64_t squared(int i, int j) const {
    const int q = site[at(i, j)];
    const int64_t di = i - q, d = dj[at(q, j)];
    return di * di + d * d;
  }
};

void mark_free(const RunSet& pixels, Lattice& g) {
  for (const Run& r : pixels.runs()) {
    const int j = static_cast<int>(2 * (r.y - g.oy));
    const int i0 = static_cast<int>(2 * (r.x0 - g.ox)),
              i1 = static_cast<int>(2 * (static_cast<int64_t>(r.x1) - 1 - g.ox));
    std::fill(g.free.begin() + static_cast<std::ptrdiff_t>(g.at(i0, j)),
              g.free.begin() + static_cast<std::ptrdiff_t>(g.at(i1, j)) + 1, uint8_t{1});
  }
  // A point between two rows of centres touches the squares of both.
  for (int j = 1; j + 1 < g.h; j += 2) {
    const uint8_t* up = &g.free[g.at(0, j - 1)];
    const uint8_t* down = &g.free[g.at(0, j + 1)];
    uint8_t* line = &g.free[g.at(0, j)];
    for (int i = 0; i < g.w; ++i) line[i] = up[i] & down[i];
  }
}

// The nearest outside point of each column: a pass down and a pass up, row by row.
void column_pass(Lattice& g) {
  std::vector<int> last(static_cast<size_t>(g.w), 0);
  for (int j = 0; j < g.h; ++j) {
    const uint8_t* f = &g.free[g.at(0, j)];
    int* d = &g.dj[g.at(0, j)];
    for (int i = 0; i < g.w; ++i) {
      if (!f[i]) last[static_cast<size_t>(i)] = j;
      d[i] = last[static_cast<size_t>(i)] - j;
    }
  }
  for (int j = g.h - 1; j >= 0; --j) {
    const uint8_t* f = &g.free[g.at(0, j)];
    int* d = &g.dj[g.at(0, j)];
    for (int i = 0; i < g.w; ++i) {
      if (!f[i]) last[static_cast<size_t>(i)] = j;
      const int down = last[static_cast<size_t>(i)] - j;
      if (down < -d[i]) d[i] = down;
    }
  }
}

// Each row: the lower envelope of the parabolas (i - q)^2 + dj(q)^2 gives every point its nearest
// outside point.  Rows in bands on the pool; each row is computed alone.
void row_pass(Lattice& g) {
  auto body = [&g](int j0, int j1) {
    std::vector<int> v(static_cast<size_t>(g.w));
    std::vector<double> z(static_cast<size_t>(g.w) + 1);
    std::vector<double> f(static_cast<size_t>(g.w));
    for (int j = j0; j < j1; ++j) {
      const int* d = &g.dj[g.at(0, j)];
      for (int q = 0; q < g.w; ++q) f[static_cast<size_t>(q)] = static_cast<double>(d[q]) * d[q];
      int k = 0;
      v[0] = 0;
      z[0] = -std::numeric_limits<double>::infinity();
      z[1] = std::numeric_limits<double>::infinity();
      for (int q = 1; q < g.w; ++q) {
        double s;
        for (;;) {
          const int p = v[static_cast<size_t>(k)];
          s = ((f[static_cast<size_t>(q)] + double(q) * q) - (f[static_cast<size_t>(p)] + double(p) * p)) /
              (2.0 * (q - p));
          if (s > z[static_cast<size_t>(k)]) break;  // z[0] is -infinity: k stays >= 0
          --k;
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k) + 1] = std::numeric_limits<double>::infinity();
      }
      int* out = &g.site[g.at(0, j)];
      k = 0;
      for (int i = 0; i < g.w; ++i) {
        while (z[static_cast<size_t>(k) + 1] < i) ++k;
        out[i] = v[static_cast<size_t>(k)];
      }
    }
  };
  run_row_bands(g.h, static_cast<size_t>(g.w) * 24, body);
}

// The distance from (x, y) to the closed unit square about (cx, cy).
inline double square_distance(double x, double y, double cx, double cy) {
  const double dx = std::max(std::fabs(x - cx) - 0.5, 0.0), dy = std::max(std::fabs(y - cy) - 0.5, 0.0);
  return std::sqrt(dx * dx + dy * dy);
}

// The outside pixels nearest to the lattice points about (i, j): the squares that hold their
// nearest outside points.  Their distance bounds the distance near (i, j) from above.
std::vector<std::pair<double, double> > near_squares(const Lattice& g, int i, int j) {
  std::vector<std::pair<double, double> > out;
  for (int b = std::max(j - 2, 0); b <= std::min(j + 2, g.h - 1); ++b)
    for (int a = std::max(i - 2, 0); a <= std::min(i + 2, g.w - 1); ++a) {
      int si = a, sj = b;
      if (g.free[g.at(a, b)]) {
        si = g.site[g.at(a, b)];
        sj = b + g.dj[g.at(si, b)];
      }
      for (int cj = sj - (sj & 1); cj <= sj + (sj & 1); cj += 2)
        for (int ci = si - (si & 1); ci <= si + (si & 1); ci += 2) {
          if (ci < 0 || cj < 0 || ci >= g.w || cj >= g.h || g.free[g.at(ci, cj)]) continue;
          const std::pair<double, double> c(static_cast<double>(g.ox) + ci / 2, static_cast<double>(g.oy) + cj / 2);
          if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        }
    }
  return out;
}

double local_distance(const std::vector<std::pair<double, double> >& squares, double x, double y) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& c : squares) best = std::min(best, square_distance(x, y, c.first, c.second));
  return best;
}

// The exact distance from (x, y) to the outside pixels, given that it is at most `bound`: every
// outside square of the lattice within that reach (beyond the lattice lies only what its margin
// hides).
double exact_distance(const Lattice& g, double x, double y, double bound) {
  const double reach = bound + 1;
  const int64_t c0 = std::max<int64_t>(static_cast<int64_t>(std::floor(x - reach)) - g.ox, 0);
  const int64_t c1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(x + reach)) - g.ox, (g.w - 1) / 2);
  const int64_t r0 = std::max<int64_t>(static_cast<int64_t>(std::floor(y - reach)) - g.oy, 0);
  const int64_t r1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(y + reach)) - g.oy, (g.h - 1) / 2);
  double best = std::numeric_limits<double>::infinity();
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c)
      if (!g.free[g.at(static_cast<int>(2 * c), static_cast<int>(2 * r))])
        best = std::min(best, square_distance(x, y, static_cast<double>(g.ox + c), static_cast<double>(g.oy + r)));
  return best;
}

struct Cell {
  double x, y, h, d, max;
  bool operator<(const Cell& o) const { return max < o.max; }
};

}  // namespace

bool largest_inscribed_circle(const RunSet& pixels, InscribedCircle& circle) {
  if (pixels.empty()) return false;
  poll_interrupt();
  const Rect box = pixels.bounding_box();
  if ((static_cast<double>(box.width) + 2) * (static_cast<double>(box.height) + 2) >
      static_cast<double>(int64_t{1} << 26))
    throw_arguments_error("the region is too large for the inner circle", kFunc);
  Lattice g;
  g.ox = static_cast<int64_t>(box.x) - 1;
  g.oy = static_cast<int64_t>(box.y) - 1;
  g.w = 2 * box.width + 3;
  g.h = 2 * box.height + 3;
  const size_t n = static_cast<size_t>(g.w) * static_cast<size_t>(g.h);
  g.free.assign(n, 0);
  g.dj.resize(n);
  g.site.resize(n);
  mark_free(pixels, g);
  column_pass(g);
  poll_interrupt();
  row_pass(g);
  poll_interrupt();

  // The lattice's best, and the points that may lie within a cell of a better point.
  int64_t top = 0;
  for (int j = 0; j < g.h; ++j)
    for (int i = 0; i < g.w; ++i)
      if (g.free[g.at(i, j)]) top = std::max(top, g.squared(i, j));
  const double reach = std::max(0.0, std::sqrt(static_cast<double>(top)) - 2 * kCellReach - 1e-9);
  struct Candidate {
    int64_t squared;
    double off_centre;
    int i, j;
  };
  std::vector<Candidate> candidates;
  const double mid_i = 0.5 * (g.w - 1), mid_j = 0.5 * (g.h - 1);
  for (int j = 0; j < g.h; ++j)
    for (int i = 0; i < g.w; ++i) {
      if (!g.free[g.at(i, j)]) continue;
      const int64_t s = g.squared(i, j);
      if (static_cast<double>(s) < reach * reach) continue;
      candidates.push_back({s, (i - mid_i) * (i - mid_i) + (j - mid_j) * (j - mid_j), i, j});
    }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.squared != b.squared) return a.squared > b.squared;
    if (a.off_centre != b.off_centre) return a.off_centre < b.off_centre;
    return a.j != b.j ? a.j < b.j : a.i < b.i;
  });
  const Candidate& first = candidates.front();
  const double lattice_best = 0.5 * std::sqrt(static_cast<double>(first.squared));
  double best = lattice_best;
  double bx = static_cast<double>(g.ox) + 0.5 * first.i, by = static_cast<double>(g.oy) + 0.5 * first.j;

  // Between lattice points: branch and bound over each candidate's cell on the distance to the
  // outside squares nearest to it, the candidates in falling order of their lattice distance.
  const double precision = std::max(kPrecision, kRelativePrecision * std::max(box.width, box.height));
  InterruptPoll<6> poll;
  for (const Candidate& c : candidates) {
    const double at = 0.5 * std::sqrt(static_cast<double>(c.squared));
    if (at + kCellReach <= best + precision) break;
    poll();
    const std::vector<std::pair<double, double> > squares = near_squares(g, c.i, c.j);
    const double x0 = static_cast<double>(g.ox) + 0.5 * c.i, y0 = static_cast<double>(g.oy) + 0.5 * c.j;
    std::priority_queue<Cell> queue;
    queue.push({x0, y0, 0.25, at, at + kCellReach});
    while (!queue.empty()) {
      const Cell cell = queue.top();
      queue.pop();
      if (cell.d > best + 1e-9) {
        best = cell.d;
        bx = cell.x;
        by = cell.y;
      }
      if (cell.max - best <= precision) continue;
      const double q = cell.h / 2;
      for (int k = 0; k < 4; ++k) {
        const double x = cell.x + ((k & 1) ? q : -q), y = cell.y + ((k & 2) ? q : -q);
        const double d = local_distance(squares, x, y);
        queue.push({x, y, q, d, d + q * 1.4142135623730951});
      }
    }
  }

  // The answer in float, its radius the exact distance from there; the lattice's best where the
  // nearest squares of the search missed a nearer one.
  auto settle = [&g](double x, double y, double bound, InscribedCircle& out) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const double d = exact_distance(g, fx, fy, bound + 1);
    if (!(d > 0) || !std::isfinite(d)) return false;
    out.x = fx;
    out.y = fy;
    out.radius = static_cast<float>(d);
    if (static_cast<double>(out.radius) > d) out.radius = std::nextafter(out.radius, 0.0f);
    return true;
  };
  InscribedCircle found;
  const bool refined = settle(bx, by, best, found);
  if (refined && found.radius >= static_cast<float>(lattice_best) * (1 - 1e-7f)) {
    circle = found;
    return true;
  }
  return settle(static_cast<double>(g.ox) + 0.5 * first.i, static_cast<double>(g.oy) + 0.5 * first.j, lattice_best,
                circle);
}

}  // namespace detail
}  // namespace ovix
