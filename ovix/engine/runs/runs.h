#pragma once
// Private helpers of the run-length pixel sets.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ovix/core/parallel.h"
#include "ovix/region/run_set.h"

namespace ovix {
namespace detail {

inline bool run_before(const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; }

// The workers of the pool that set operations on this many runs in all take: one for every 1 MiB
// of runs at most.  The merges are so fast that a worker woken for less costs about as much as it
// saves, and each one more is one more that the machine may preempt in the middle of its share,
// holding the whole call up until it runs again.
inline int set_operation_workers(size_t runs) {
  constexpr size_t kRunsPerWorker = (size_t(1) << 20) / sizeof(Run);
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(get_num_threads()), runs / kRunsPerWorker));
}

// Builds sets from runs already sorted and merged (the invariant of RunSet), without a check.
struct RunSetAccess {
  static RunSet adopt(std::vector<Run> sorted_runs);
};

// The columns [x0, x1) and rows [y0, y1) that hold a set's pixels, in 64 bits: a set's
// coordinates may be any int, so its width or height may pass the int range.  All zero for the
// empty set.
struct RunExtent {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int64_t width() const { return x1 - x0; }
  int64_t height() const { return y1 - y0; }
  int64_t pixels() const { return width() * height(); }
};
RunExtent run_extent(const RunSet& set);

// (y, x) as one signed 64-bit key that orders as the pair does.
inline int64_t row_key(int y, int x) {
  return static_cast<int64_t>(y) * (int64_t(1) << 32) + static_cast<int64_t>(static_cast<uint32_t>(x) ^ 0x80000000u);
}
// The key of a run's (y, x0), from the two fields as they lie in memory.
inline int64_t start_key(const Run* r) {
  static_assert(offsetof(Run, x0) == offsetof(Run, y) + sizeof(int), "y and x0 lie side by side");
  uint64_t v;
  std::memcpy(&v, &r->y, sizeof v);
  v = (v << 32) | (v >> 32);
  return static_cast<int64_t>(v ^ 0x80000000u);
}
inline int64_t end_key(const Run* r) { return row_key(r->y, r->x1); }

// c ? x : y.  Which way a merge goes is unpredictable, so its choices must not become branches;
// compilers turn selections that depend on one another into branches, hence the instruction.
inline int select_int(bool c, int x, int y) {
#if defined(__x86_64__)
  asm("test %[c], %[c]\n\tcmovnz %[x], %[y]" : [y] "+r"(y) : [x] "r"(x), [c] "r"(static_cast<unsigned>(c)) : "cc");
  return y;
#else
  return c ? x : y;
#endif
}

// One step of a merge of two lists a and b by key: answers the run that comes first (a's on a tie)
// and moves past it.  The keys of the current and the next run of each list are held (ka0, ka1,
// kb0, kb1) and those of the runs after them given (ka2, kb2), so the choice waits for one
// comparison and a few moves, not for a load that waits for the previous choice.
inline const Run* merge_step(int64_t& ka0, int64_t& ka1, int64_t ka2, int64_t& kb0, int64_t& kb1, int64_t kb2,
                             const Run*& pa, const Run*& pb) {
  const Run* const na = pa + 1;
  const Run* const nb = pb + 1;
  const Run* first = pb;
#if defined(__x86_64__)
  asm("cmp %[b0], %[a0]\n\t"
      "cmovle %[pa], %[s]\n\t"
      "cmovle %[a1], %[a0]\n\t"
      "cmovle %[a2], %[a1]\n\t"
      "cmovg %[b1], %[b0]\n\t"
      "cmovg %[b2], %[b1]\n\t"
      "cmovle %[na], %[pa]\n\t"
      "cmovg %[nb], %[pb]"
      : [a0] "+r"(ka0), [a1] "+r"(ka1), [b0] "+r"(kb0), [b1] "+r"(kb1), [s] "+r"(first), [pa] "+r"(pa), [pb] "+r"(pb)
      : [a2] "r"(ka2), [b2] "r"(kb2), [na] "r"(na), [nb] "r"(nb)
      : "cc");
#else
  const bool from_a = ka0 <= kb0;
  first = from_a ? pa : pb;
  ka0 = from_a ? ka1 : ka0;
  ka1 = from_a ? ka2 : ka1;
  kb0 = from_a ? kb0 : kb1;
  kb1 = from_a ? kb1 : kb2;
  pa = from_a ? na : pa;
  pb = from_a ? pb : nb;
#endif
  return first;
}

// The number of merge steps that surely leave two runs after the current one in both lists.
inline ptrdiff_t safe_steps(const Run* pa, const Run* ea, const Run* pb, const Run* eb) {
  return std::min(ea - pa, eb - pb) - 2;
}

// The union of two run lists sorted by (y, x0), the runs of each row apart, written to dst, which
// has room for na + nb runs; answers the number written, sorted and apart.  One merge by (y, x0)
// over all rows at once, each run joined to the one being built when they share a row and touch
// or overlap.
inline size_t unite_runs(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
  if (na == 0 || nb == 0) {
    const Run* r = na == 0 ? b : a;
    const size_t m = na == 0 ? nb : na;
    std::copy(r, r + m, dst);
    return m;
  }
  const Run* pa = a;
  const Run* pb = b;
  const Run* const ea = a + na;
  const Run* const eb = b + nb;
  const bool a_first = start_key(pa) <= start_key(pb);
  const Run* first = a_first ? pa++ : pb++;
  int cy = first->y, c0 = first->x0, c1 = first->x1;  // the run being built
  Run* d = dst;
  // *d is always written; d only moves on when a run is finished.
  auto take = [&](const Run* r) {
    const int ry = r->y, r0 = r->x0, r1 = r->x1;
    const bool apart = (ry != cy) | (r0 > c1);
    *d = Run(cy, c0, c1);
    d += apart;
    cy = ry;
    c0 = select_int(apart, r0, c0);
    c1 = select_int(apart, r1, std::max(c1, r1));
  };
  for (ptrdiff_t k; (k = safe_steps(pa, ea, pb, eb)) > 0;) {
    int64_t ka0 = start_key(pa), ka1 = start_key(pa + 1), kb0 = start_key(pb), kb1 = start_key(pb + 1);
    for (; k > 0; --k) {
      const int64_t ka2 = start_key(pa + 2), kb2 = start_key(pb + 2);
      take(merge_step(ka0, ka1, ka2, kb0, kb1, kb2, pa, pb));
    }
  }
  while (pa < ea && pb < eb) take(start_key(pa) <= start_key(pb) ? pa++ : pb++);
  // The rest of one list: only its first runs can join the run being built, the others are
  // apart and copied as they are.
  const Run* r = pa < ea ? pa : pb;
  const Run* const e = pa < ea ? ea : eb;
  for (; r < e && r->y == cy && r->x0 <= c1; ++r) c1 = std::max(c1, r->x1);
  *d++ = Run(cy, c0, c1);
  d = std::copy(r, e, d);
  return static_cast<size_t>(d - dst);
}

// The intersection of two run lists sorted by (y, x0), the runs of each row apart, written to dst
// (room for na + nb runs); answers the number written.  The overlap of the current pair of runs
// when they share a row, then the run that ends first by (y, x1) is left behind.  Two answers
// never touch: they lie in different runs of one operand, which are apart.  One merge over all
// rows at once (merge_step).
inline size_t intersect_runs(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
  const Run* pa = a;
  const Run* pb = b;
  const Run* const ea = a + na;
  const Run* const eb = b + nb;
  Run* d = dst;
  // *d is always written; d only moves on past an overlap.
  auto put = [&](const Run* ra, const Run* rb) {
    const int lo = std::max(ra->x0, rb->x0), hi = std::min(ra->x1, rb->x1);
    *d = Run(ra->y, lo, hi);
    d += (ra->y == rb->y) & (lo < hi);
  };
  for (ptrdiff_t k; (k = safe_steps(pa, ea, pb, eb)) > 0;) {
    int64_t ka0 = end_key(pa), ka1 = end_key(pa + 1);
    int64_t kb0 = end_key(pb), kb1 = end_key(pb + 1);
    for (; k > 0; --k) {
      const int64_t ka2 = end_key(pa + 2), kb2 = end_key(pb + 2);
      put(pa, pb);
      merge_step(ka0, ka1, ka2, kb0, kb1, kb2, pa, pb);
    }
  }
  while (pa < ea && pb < eb) {
    put(pa, pb);
    if (end_key(pa) <= end_key(pb))
      ++pa;
    else
      ++pb;
  }
  return static_cast<size_t>(d - dst);
}

// The union and the intersection of two run lists sorted by (y, x0), the runs of each row apart,
// with AVX-512 (run_merge_wide.cpp): the same runs as unite_runs and intersect_runs, written to dst
// (room for na + nb runs); answer the number written.  Only when wide_run_merge_available().
bool wide_run_merge_available();
size_t unite_runs_wide(const Run* a, size_t na, const Run* b, size_t nb, Run* dst);
size_t intersect_runs_wide(const Run* a, size_t na, const Run* b, size_t nb, Run* dst);

// Appends the runs of the pixels of one row (w pixels) that satisfy in, as row y with column c at
// x = c + x_offset.
template <class In>
inline void append_row_runs(const unsigned char* row, int w, In in, int y, int x_offset, std::vector<Run>& runs) {
  int x = 0;
  while (x < w) {
    while (x < w && !in(row[x])) ++x;
    if (x == w) break;
    const int start = x;
    while (x < w && in(row[x])) ++x;
    runs.push_back(Run{y, start + x_offset, x + x_offset});
  }
}

// The columns [x0, x1] that row y (0 <= y < height) of the ellipse inscribed in a width x height
// box covers: the one elliptic structuring element of image and run-set morphology.  Answers
// false for a row outside the ellipse.
inline bool ellipse_element_row(int y, int width, int height, int& x0, int& x1) {
  const double ry = height / 2, rx = width / 2;
  const double dy = y - ry;
  if (ry > 0 && std::abs(dy) > ry) return false;
  const double half = ry > 0 ? rx * std::sqrt(std::max(0.0, 1 - dy * dy / (ry * ry))) : rx;
  x0 = std::max(0, static_cast<int>(std::lround(rx - half)));
  x1 = std::min(width - 1, static_cast<int>(std::lround(rx + half)));
  return true;
}

}  // namespace detail
}  // namespace ovix
