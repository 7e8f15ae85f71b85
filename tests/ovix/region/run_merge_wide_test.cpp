// The vector union and intersection of run lists against plain references, over the layouts that
// shape their work: blocks of 32 keys, chunks of rows, rows too wide for 16-bit keys, touching and
// equal run ends, rows of one list only, and coordinates at the ends of the int range.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ovix/region/run_set.h"
#include "engine/runs/runs.h"

using Runs = std::vector<ovix::Run>;
using ovix::Run;
using ovix::RunSet;

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

struct Layout {
  int y0, rows, x0;
  int per_row;         // runs per row at most
  int max_len, max_gap;  // run lengths 1 .. max_len, gaps 1 .. max_gap
  int skip_percent;    // rows left empty
};

// Sorted runs, apart within each row.
std::vector<Run> random_runs(unsigned seed, const Layout& l) {
  std::mt19937 rng(seed);
  std::vector<Run> runs;
  for (int r = 0; r < l.rows; ++r) {
    if (static_cast<int>(rng() % 100) < l.skip_percent) continue;
    long long x = l.x0 + static_cast<int>(rng() % static_cast<unsigned>(l.max_gap));
    const int count = 1 + static_cast<int>(rng() % static_cast<unsigned>(l.per_row));
    for (int k = 0; k < count; ++k) {
      const long long x1 = x + 1 + rng() % static_cast<unsigned>(l.max_len);
      runs.push_back(Run(l.y0 + r, static_cast<int>(x), static_cast<int>(x1)));
      x = x1 + 1 + rng() % static_cast<unsigned>(l.max_gap);
    }
  }
  return runs;
}

std::vector<Run> concat(const std::vector<Run>& a, const std::vector<Run>& b) {
  std::vector<Run> all(a);
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

// The union: both lists sorted and joined by the set's own normalisation.
std::vector<Run> reference_union(const std::vector<Run>& a, const std::vector<Run>& b) {
  return RunSet(concat(a, b)).runs();
}

// The intersection: every pair of runs of one row, overlapped.
std::vector<Run> reference_intersection(const std::vector<Run>& a, const std::vector<Run>& b) {
  std::vector<Run> out;
  size_t j0 = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    while (j0 < b.size() && b[j0].y < a[i].y) ++j0;
    for (size_t j = j0; j < b.size() && b[j].y == a[i].y; ++j) {
      const int lo = std::max(a[i].x0, b[j].x0), hi = std::min(a[i].x1, b[j].x1);
      if (lo < hi) out.push_back(Run(a[i].y, lo, hi));
    }
  }
  std::sort(out.begin(), out.end(), ovix::detail::run_before);
  return out;
}

struct Case {
  std::string name;
  std::vector<Run> a, b;
};

std::vector<Case> cases() {
  std::vector<Case> c = {
      {"one run each", {{0, 0, 3}}, {{0, 1, 5}}},
      {"touching runs join", {{0, 0, 3}, {0, 6, 9}, {1, 0, 2}}, {{0, 3, 6}, {1, 2, 4}, {1, 5, 7}}},
      {"equal starts and equal ends", {{0, 0, 5}, {0, 7, 9}, {2, 4, 6}}, {{0, 0, 2}, {0, 3, 5}, {0, 8, 9}, {2, 4, 6}}},
      {"single pixels, interleaved and shared",
       {{0, 0, 1}, {0, 2, 3}, {0, 4, 5}, {0, 6, 7}, {0, 8, 9}, {1, 1, 2}},
       {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}, {0, 9, 10}, {1, 1, 2}, {1, 3, 4}}},
      {"one long run over many", {{5, -3, 400}}, random_runs(1, {5, 1, 0, 60, 3, 4, 0})},
      {"rows of one list between rows of both", random_runs(2, {0, 40, 0, 5, 6, 9, 50}),
       random_runs(3, {0, 40, 0, 5, 6, 9, 50})},
      {"disjoint row ranges", random_runs(4, {0, 20, 0, 9, 6, 9, 0}), random_runs(5, {30, 20, 0, 9, 6, 9, 0})},
      {"scene-like rows 4096 wide", random_runs(6, {0, 300, 0, 80, 12, 90, 0}),
       random_runs(7, {0, 300, 0, 80, 12, 90, 0})},
      {"negative coordinates", random_runs(8, {-500, 200, -9000, 30, 20, 60, 10}),
       random_runs(9, {-480, 200, -9010, 30, 20, 60, 10})},
      {"tall and thin", random_runs(10, {0, 3000, 0, 1, 3, 2, 0}), random_runs(11, {0, 3000, 0, 1, 3, 2, 0})},
      {"rows of thousands of runs", random_runs(12, {0, 3, 0, 5000, 4, 6, 0}), random_runs(13, {0, 3, 0, 5000, 4, 6, 0})},
      {"rows wider than 16-bit keys", random_runs(14, {0, 6, 0, 300, 200, 400, 0}),
       random_runs(15, {0, 6, 0, 300, 200, 400, 0})},
      {"a wide row among narrow ones", concat(random_runs(16, {0, 5, 0, 20, 5, 9, 0}), {{5, 0, 2}, {5, 90000, 90005}}),
       random_runs(17, {0, 9, 0, 20, 5, 9, 0})},
      {"columns moving from row to row",
       concat(concat(random_runs(20, {0, 30, 0, 20, 5, 9, 0}), random_runs(21, {30, 30, 5000, 20, 5, 9, 0})),
              concat(random_runs(22, {60, 30, -3000, 20, 5, 9, 0}), random_runs(23, {90, 30, 0, 200, 5, 9, 0}))),
       concat(concat(random_runs(24, {0, 30, 2, 20, 5, 9, 0}), random_runs(25, {30, 30, 4990, 20, 5, 9, 0})),
              concat(random_runs(26, {60, 30, -3010, 20, 5, 9, 0}), random_runs(27, {90, 30, 3, 200, 5, 9, 0})))},
      {"large", random_runs(18, {0, 2000, 0, 50, 8, 70, 5}), random_runs(19, {3, 2000, 10, 50, 8, 70, 5})},
      {"top of the int range", {{kMax - 1, kMax - 9, kMax - 3}, {kMax, kMax - 9, kMax}},
       {{kMax - 1, kMax - 4, kMax - 1}, {kMax, kMax - 3, kMax - 1}}},
      {"bottom of the int range", {{kMin, kMin, kMin + 3}, {kMin, kMin + 5, kMin + 6}, {kMin + 1, kMin, kMin + 1}},
       {{kMin, kMin + 1, kMin + 5}, {kMin + 1, kMin + 1, kMin + 2}}},
      {"both ends of a row", {{7, kMin, kMin + 3}, {7, kMax - 3, kMax}}, {{7, kMin + 2, kMin + 8}, {7, kMax - 1, kMax}}},
  };
  // Every pair of list lengths around the 32-key blocks, in one row and over a few rows.
  for (int na : {1, 2, 31, 32, 33, 63, 64, 65})
    for (int nb : {1, 15, 32, 33, 64, 97}) {
      c.push_back({"lengths " + std::to_string(na) + " and " + std::to_string(nb),
                   random_runs(100 + na, {0, 1, 0, na, 3, 4, 0}), random_runs(200 + nb, {0, 1, 1, nb, 3, 4, 0})});
      c.push_back({"lengths " + std::to_string(na) + " and " + std::to_string(nb) + " over rows",
                   random_runs(300 + na, {0, 4, 0, na / 4 + 1, 3, 4, 0}),
                   random_runs(400 + nb, {1, 4, 1, nb / 4 + 1, 3, 4, 0})});
    }
  // After 256 rows whose columns span [0, 60), a row with a run far beyond them, in each lane of
  // the first block of runs read for the rows that follow: the run must not be given a key in the
  // columns of the rows before.
  for (int lane = 0; lane < 16; ++lane) {
    Runs a = concat({{0, 0, 60}}, random_runs(500 + lane, {1, 255, 0, 4, 3, 4, 0}));
    for (int k = 0; k < lane; ++k) a.push_back(Run(256, 2 * k, 2 * k + 1));
    a.push_back(Run(256, 70000, 70004));
    a.push_back(Run(257, 1, 3));
    c.push_back({"a far run in lane " + std::to_string(lane), a, random_runs(600 + lane, {0, 258, 1, 4, 3, 4, 0})});
  }
  // Rows about 4000 columns wide go by chunks of some fifteen rows, merged a few chunks at a time:
  // after every count of chunks, the chunks waiting are merged before rows of one list, before a
  // row too wide for 16-bit keys and at the end of the lists.
  const Layout scene_rows = {0, 0, 0, 40, 12, 90, 0};
  auto rows_of = [&](unsigned seed, int y0, int rows) {
    Layout l = scene_rows;
    l.y0 = y0;
    l.rows = rows;
    return random_runs(seed, l);
  };
  for (int chunks = 1; chunks <= 9; ++chunks) {
    const int rows = 15 * chunks + chunks % 3;
    const std::string n = std::to_string(chunks);
    c.push_back({"about " + n + " chunks, then rows of one list",
                 concat(concat(rows_of(700 + chunks, 0, rows), rows_of(710 + chunks, rows, 4)),
                        rows_of(720 + chunks, rows + 4, 20)),
                 concat(rows_of(730 + chunks, 0, rows), rows_of(740 + chunks, rows + 4, 20))});
    c.push_back({"about " + n + " chunks, then a row too wide",
                 concat(concat(rows_of(750 + chunks, 0, rows), {{rows, 5, 9}, {rows, 90000, 90007}}),
                        rows_of(760 + chunks, rows + 1, 30)),
                 concat(concat(rows_of(770 + chunks, 0, rows), {{rows, 7, 12}, {rows, 80000, 80001}}),
                        rows_of(780 + chunks, rows + 1, 30))});
    c.push_back({"about " + n + " chunks to the end", rows_of(790 + chunks, 0, rows), rows_of(800 + chunks, 3, rows)});
  }
  // Chunks of very different sizes merged together: blocks of dense and of nearly empty rows.
  {
    Runs a, b;
    for (int block = 0; block < 8; ++block) {
      const Layout dense = {15 * block, 15, 0, block % 2 == 0 ? 80 : 1, 12, block % 2 == 0 ? 40 : 4000, 0};
      a = concat(a, random_runs(900 + block, dense));
      b = concat(b, random_runs(920 + block, dense));
    }
    c.push_back({"dense and sparse chunks in turn", a, b});
  }
  // Chunks merged together that grow, shrink and tie in size: the merges of a batch go on side by
  // side while its longer chunks still have keys, whichever place these chunks take in it.
  {
    Runs a, b;
    const int per_row[] = {4, 20, 40, 80, 80, 40, 20, 4, 30, 30, 30, 30, 10, 60, 10, 60};
    for (int block = 0; block < 16; ++block) {
      const Layout l = {15 * block, 15, 0, per_row[block], 12, 4000 / per_row[block], 0};
      a = concat(a, random_runs(940 + block, l));
      b = concat(b, random_runs(960 + block, l));
    }
    c.push_back({"chunks of rising, falling and equal sizes", a, b});
  }
  return c;
}

// The runs of one kernel, with canaries after the room it is given that must stay untouched.
template <class Kernel>
std::vector<Run> run_kernel(Kernel kernel, const std::vector<Run>& a, const std::vector<Run>& b) {
  const size_t room = a.size() + b.size();
  const Run canary(-7, -7, -7);
  std::vector<Run> dst(room + 40, canary);
  const size_t n = kernel(a.data(), a.size(), b.data(), b.size(), dst.data());
  EXPECT_LE(n, room);
  for (size_t i = room; i < dst.size(); ++i)
    if (!(dst[i] == canary)) {
      ADD_FAILURE() << "written beyond the room given at " << i;
      break;
    }
  dst.resize(std::min(n, room));
  return dst;
}

TEST(RunMergeWide, UnionAndIntersectionMatchTheReferences) {
  const bool wide = ovix::detail::wide_run_merge_available();
  for (const Case& c : cases()) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(c.name + (swapped ? ", swapped" : ""));
      const Runs& a = swapped ? c.b : c.a;
      const Runs& b = swapped ? c.a : c.b;
      ASSERT_EQ(RunSet(a).runs(), a) << "a case's lists are sorted and apart";
      ASSERT_EQ(RunSet(b).runs(), b);
      const Runs both = reference_intersection(a, b), either = reference_union(a, b);
      // The public operations, whichever kernel this machine runs.
      EXPECT_EQ(RunSet::unite(RunSet(a), RunSet(b)).runs(), either);
      EXPECT_EQ(RunSet::intersect(RunSet(a), RunSet(b)).runs(), both);
      // The scalar and the vector kernels themselves.
      EXPECT_EQ(run_kernel(ovix::detail::unite_runs, a, b), either);
      EXPECT_EQ(run_kernel(ovix::detail::intersect_runs, a, b), both);
      if (wide) {
        EXPECT_EQ(run_kernel(ovix::detail::unite_runs_wide, a, b), either);
        EXPECT_EQ(run_kernel(ovix::detail::intersect_runs_wide, a, b), both);
      }
    }
  }
}

}  // namespace
