// Run-wise boolean operations on run-length pixel sets: union, intersection, difference,
// symmetric difference and complement.
//
// Both operands are normalised (sorted by (y, x0), runs of a row apart), so one linear merge of the
// two run lists answers a normalised set: no sort and no merging pass afterwards.  Large operands
// are cut into bands of whole rows that run on the pool; a row never spans two bands, so the answer
// is the same whatever the cut and the thread count.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/detail/parallel.h"
#include "ovix/core/parallel.h"
#include "ovix/region/run_set.h"
#include "engine/runs/runs.h"

namespace ovix {

namespace {

// The row kernels merge one row found in both operands (na, nb > 0) into dst, which has room for
// na + nb runs (no operation answers more), and answer the number of runs written.  Their runs
// come out sorted and apart.  kKeepA and kKeepB say whether a row found in one operand only is
// kept whole (or dropped).  The union and the intersection merge whole bands at once instead.

// The union and the intersection: vector merges of run-end keys where the CPU has AVX-512
// (detail::unite_runs_wide, detail::intersect_runs_wide), else one scalar merge over all rows at
// once (detail::unite_runs, detail::intersect_runs); the same runs either way.
// The union: one merge of both lists by (y, x0).
struct Unite {
  static constexpr bool kKeepA = true, kKeepB = true;
  static size_t band(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
    if (detail::wide_run_merge_available()) return detail::unite_runs_wide(a, na, b, nb, dst);
    return detail::unite_runs(a, na, b, nb, dst);
  }
};

// The intersection: the overlaps of the pairs of runs that share a row.
struct Intersect {
  static constexpr bool kKeepA = false, kKeepB = false;
  static size_t band(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
    if (detail::wide_run_merge_available()) return detail::intersect_runs_wide(a, na, b, nb, dst);
    return detail::intersect_runs(a, na, b, nb, dst);
  }
};

// The difference: each run of a with the runs of b that reach into it cut out.  A run of b that
// reaches beyond the end of a run of a is kept for the next one.
struct SubtractRow {
  static constexpr bool kKeepA = true, kKeepB = false;
  static size_t band(const Run* a, size_t na, const Run* b, size_t nb, Run* dst);
  size_t operator()(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) const {
    const int y = a[0].y;
    size_t q = 0, n = 0;
    for (size_t p = 0; p < na; ++p) {
      int from = a[p].x0;
      const int end = a[p].x1;
      while (q < nb && b[q].x1 <= from) ++q;
      for (; q < nb && b[q].x0 < end; ++q) {
        dst[n] = Run{y, from, b[q].x0};
        n += b[q].x0 > from;
        from = std::max(from, b[q].x1);
        if (b[q].x1 > end) break;
      }
      dst[n] = Run{y, from, end};
      n += from < end;
    }
    return n;
  }
};

// The symmetric difference: its run ends are the ends found in one row and not the other (a
// row's ends strictly increase, since its runs are apart), so one merge of both lists of ends that
// drops those found in both gives them in order, each pair a run.
struct SymmetricDifferenceRow {
  static constexpr bool kKeepA = true, kKeepB = true;
  static size_t band(const Run* a, size_t na, const Run* b, size_t nb, Run* dst);
  size_t operator()(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) const {
    const int y = a[0].y;
    // End k of a row: x0 of run k / 2 for even k, x1 for odd k.
    auto end_at = [](const Run* r, size_t k) { return (k & 1) != 0 ? r[k >> 1].x1 : r[k >> 1].x0; };
    size_t p = 0, q = 0, n = 0;
    const size_t pa = 2 * na, qb = 2 * nb;
    bool open = false;
    int start = 0;
    // dst[n] is always written; n moves on when an end closes a run.
    auto put = [&](int x, bool kept) {
      dst[n] = Run{y, start, x};
      n += kept & open;
      start = kept ? x : start;
      open = open != kept;
    };
    while (p < pa && q < qb) {
      const int xa = end_at(a, p), xb = end_at(b, q);
      const bool from_a = xa <= xb, from_b = xb <= xa;
      put(from_a ? xa : xb, from_a != from_b);
      p += from_a;
      q += from_b;
    }
    for (; p < pa; ++p) put(end_at(a, p), true);
    for (; q < qb; ++q) put(end_at(b, q), true);
    return n;
  }
};

// The end of the runs from i on that lie before row y, or in row y.
inline size_t rows_before(const Run* r, size_t i, size_t n, int y) {
  while (i < n && r[i].y < y) ++i;
  return i;
}
inline size_t row_end(const Run* r, size_t i, size_t n, int y) {
  while (i < n && r[i].y == y) ++i;
  return i;
}

// One band: rows found in one operand only copied or dropped whole, rows found in both merged by
// the kernel into dst (room for na + nb runs); answers the number of runs written.
template <class Kernel>
size_t combine_band(const Run* a, size_t na, const Run* b, size_t nb, Kernel kernel, Run* dst) {
  size_t i = 0, j = 0, n = 0;
  while (i < na && j < nb) {
    const int ya = a[i].y, yb = b[j].y;
    if (ya < yb) {
      const size_t e = rows_before(a, i, na, yb);
      if (Kernel::kKeepA) n = static_cast<size_t>(std::copy(a + i, a + e, dst + n) - dst);
      i = e;
    } else if (yb < ya) {
      const size_t e = rows_before(b, j, nb, ya);
      if (Kernel::kKeepB) n = static_cast<size_t>(std::copy(b + j, b + e, dst + n) - dst);
      j = e;
    } else {
      const size_t ea = row_end(a, i + 1, na, ya), eb = row_end(b, j + 1, nb, ya);
      n += kernel(a + i, ea - i, b + j, eb - j, dst + n);
      i = ea;
      j = eb;
    }
  }
  if (Kernel::kKeepA) n = static_cast<size_t>(std::copy(a + i, a + na, dst + n) - dst);
  if (Kernel::kKeepB) n = static_cast<size_t>(std::copy(b + j, b + nb, dst + n) - dst);
  return n;
}

size_t SubtractRow::band(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
  return combine_band(a, na, b, nb, SubtractRow(), dst);
}
size_t SymmetricDifferenceRow::band(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
  return combine_band(a, na, b, nb, SymmetricDifferenceRow(), dst);
}

// The first `count` runs written into `runs` (room for every input run), as the answer: kept in
// place, or copied to a vector of their exact size where they fill less than half the room.  The
// copy goes as bytes: shrink_to_fit would move the runs one by one, which costs as much as a
// fast operation's own merge.
std::vector<Run> trimmed(std::vector<Run>&& runs, size_t count) {
  if (count >= runs.size() / 2) {
    runs.resize(count);
    return std::move(runs);
  }
  std::vector<Run> exact(count);
  if (count != 0) std::memcpy(static_cast<void*>(exact.data()), runs.data(), count * sizeof(Run));
  return exact;
}

// Operands of fewer runs than this are one band; larger ones are cut into bands of about this many.
constexpr size_t kRunsPerBand = 8192;
constexpr size_t kMaxCuts = 63;

template <class Kernel>
RunSet combine(const RunSet& sa, const RunSet& sb) {
  const std::vector<Run>& a = sa.runs();
  const std::vector<Run>& b = sb.runs();
  if (a.empty() || b.empty()) {
    if (!a.empty() && Kernel::kKeepA) return sa;
    if (!b.empty() && Kernel::kKeepB) return sb;
    return RunSet();
  }
  const size_t total = a.size() + b.size();
  const int workers = detail::set_operation_workers(total);
  if (total <= kRunsPerBand || workers <= 1) {
    // Written in place: room for every input run (no operation answers more), left unset until
    // written, then trimmed.
    std::vector<Run> out(total);
    const size_t count = Kernel::band(a.data(), a.size(), b.data(), b.size(), out.data());
    return detail::RunSetAccess::adopt(trimmed(std::move(out), count));
  }
  // The bands start at rows taken at even steps through both lists, so each holds about as many
  // runs whichever operand they come from.  About four bands per worker (two cuts a step): enough
  // to share the work out, few enough that the kernels' start in each band costs little.
  const size_t steps = std::min({kMaxCuts, total / kRunsPerBand, 2 * static_cast<size_t>(workers)});
  std::vector<int> cuts;
  cuts.reserve(2 * steps);
  for (size_t k = 1; k <= steps; ++k) {
    cuts.push_back(a[a.size() * k / (steps + 1)].y);
    cuts.push_back(b[b.size() * k / (steps + 1)].y);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  const size_t bands = cuts.size() + 1;
  auto first_at = [](const std::vector<Run>& runs, int y) {
    return static_cast<size_t>(
        std::lower_bound(runs.begin(), runs.end(), y, [](const Run& r, int v) { return r.y < v; }) - runs.begin());
  };
  std::vector<size_t> ia(bands + 1), ib(bands + 1);
  ia[bands] = a.size();
  ib[bands] = b.size();
  for (size_t k = 1; k < bands; ++k) {
    ia[k] = first_at(a, cuts[k - 1]);
    ib[k] = first_at(b, cuts[k - 1]);
  }
  // Band k may write from slot ia[k] + ib[k] on: room for all its input runs, apart from the other
  // bands' slots.  A worker that takes bands k0 .. k1 - 1 writes them one after the other from
  // there, or from the end of band k0 - 1 when that band and all before it are done and lie where
  // the answer wants them (settled); so bands that run in order (one worker, or a team the loaded
  // machine has shrunk to one) need no moving afterwards.  Otherwise the bands are copied to an
  // answer of the exact size, in parallel.
  constexpr size_t kUnsettled = ~size_t(0);
  std::vector<Run> out(total);
  std::vector<size_t> at(bands), written(bands);
  std::unique_ptr<std::atomic<size_t>[]> settled(new std::atomic<size_t>[bands]);
  for (size_t k = 0; k < bands; ++k) settled[k].store(kUnsettled, std::memory_order_relaxed);
  auto merge = [&](int k0, int k1) {
    size_t k = static_cast<size_t>(k0), from = ia[k] + ib[k];
    bool in_place = k == 0;
    if (k > 0) {
      const size_t end = settled[k - 1].load(std::memory_order_acquire);
      if (end != kUnsettled) from = end, in_place = true;
    }
    for (; k < static_cast<size_t>(k1); ++k) {
      at[k] = from;
      written[k] = Kernel::band(a.data() + ia[k], ia[k + 1] - ia[k], b.data() + ib[k], ib[k + 1] - ib[k],
                                out.data() + from);
      from += written[k];
      if (in_place) settled[k].store(from, std::memory_order_release);
    }
  };
  detail::run_row_bands(static_cast<int>(bands), total * sizeof(Run) / bands + 1, detail::RowBandFn(merge), workers);
  std::vector<size_t> to(bands + 1, 0);
  for (size_t k = 0; k < bands; ++k) to[k + 1] = to[k] + written[k];
  const size_t count = to[bands];
  if (settled[bands - 1].load(std::memory_order_relaxed) != kUnsettled)
    return detail::RunSetAccess::adopt(trimmed(std::move(out), count));
  std::vector<Run> answer(count);
  auto copy = [&](int k0, int k1) {
    for (size_t k = static_cast<size_t>(k0); k < static_cast<size_t>(k1); ++k)
      if (written[k] != 0)
        std::memcpy(static_cast<void*>(answer.data() + to[k]), out.data() + at[k], written[k] * sizeof(Run));
  };
  detail::run_row_bands(static_cast<int>(bands), count * sizeof(Run) / bands + 1, detail::RowBandFn(copy), workers);
  return detail::RunSetAccess::adopt(std::move(answer));
}

}  // namespace

RunSet RunSet::unite(const RunSet& a, const RunSet& b) { return combine<Unite>(a, b); }
RunSet RunSet::intersect(const RunSet& a, const RunSet& b) { return combine<Intersect>(a, b); }
RunSet RunSet::subtract(const RunSet& a, const RunSet& b) { return combine<SubtractRow>(a, b); }
RunSet RunSet::symmetric_difference(const RunSet& a, const RunSet& b) {
  return combine<SymmetricDifferenceRow>(a, b);
}
RunSet RunSet::complement(const Rect& scene) const {
  return subtract(rectangle(scene.x, scene.y, scene.width, scene.height), *this);
}

}  // namespace ovix
