// The set operations on operands large enough to be cut into bands of rows: the same runs at every
// thread count, and the same pixels as the operation done on masks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"
#include "ovix/region/run_set.h"

using ovix::Mat;
using ovix::Point;
using ovix::Run;
using ovix::RunSet;

namespace {

// Full teams whatever the machine's load: the pool otherwise lets OpenMP shrink a team on a loaded
// machine, down to one thread that takes the bands in order, and the bands run side by side (to be
// moved into place afterwards) only in a full team.  Set before the pool's first use.
const bool kFullTeams = setenv("OMP_DYNAMIC", "false", 1) == 0;

// Restores the default thread count when a test ends, whatever its outcome.
struct ThreadCount {
  ~ThreadCount() { ovix::set_num_threads(-1); }
};

// A mask of rows x cols with runs of random lengths and gaps, rows of very different run counts
// (some empty, some with one long run) so that the bands hold uneven work.
Mat random_mask(unsigned seed, int rows, int cols) {
  std::mt19937 rng(seed);
  Mat mask(rows, cols, OV_8UC1, ovix::Scalar(0));
  for (int r = 0; r < rows; ++r) {
    const unsigned kind = rng() % 10;
    if (kind == 0) continue;
    unsigned char* row = mask.ptr(r);
    if (kind == 1) {
      const int x0 = static_cast<int>(rng() % static_cast<unsigned>(cols / 2));
      for (int x = x0; x < x0 + cols / 3; ++x) row[x] = 255;
      continue;
    }
    const unsigned max_len = kind < 5 ? 4 : 12, max_gap = kind < 5 ? 5 : 30;
    for (int x = static_cast<int>(rng() % max_gap); x < cols;) {
      const int end = std::min(cols, x + 1 + static_cast<int>(rng() % max_len));
      for (; x < end; ++x) row[x] = 255;
      x += 1 + static_cast<int>(rng() % max_gap);
    }
  }
  return mask;
}

Mat combine_masks(const Mat& a, const Mat& b, int op) {
  Mat out(a.rows, a.cols, OV_8UC1, ovix::Scalar(0));
  for (int r = 0; r < a.rows; ++r)
    for (int c = 0; c < a.cols; ++c) {
      const bool x = a.ptr(r)[c] != 0, y = b.ptr(r)[c] != 0;
      const bool in = op == 0 ? (x || y) : op == 1 ? (x && y) : op == 2 ? (x && !y) : (x != y);
      out.ptr(r)[c] = in ? 255 : 0;
    }
  return out;
}

TEST(RunBoolean, BandedOperationsMatchMasksAtEveryThreadCount) {
  ThreadCount restore;
  ASSERT_TRUE(kFullTeams);
  const int rows = 1600, cols = 3000;
  // Negative coordinates too: the masks' pixel (0, 0) lies at (-300, -40).
  const Point origin(-300, -40);
  const Mat mask_a = random_mask(1, rows, cols), mask_b = random_mask(2, rows, cols);
  const RunSet a = RunSet::from_mask(mask_a, origin), b = RunSet::from_mask(mask_b, origin);
  // (the pool gives a set operation one worker per 87,381 runs at most)
  ASSERT_GT(a.runs().size() + b.runs().size(), 8 * 87381u) << "large enough for eight workers";
  struct Op {
    std::string name;
    RunSet (*f)(const RunSet&, const RunSet&);
  };
  const Op ops[] = {{"union", RunSet::unite},
                    {"intersection", RunSet::intersect},
                    {"difference", RunSet::subtract},
                    {"symmetric difference", RunSet::symmetric_difference}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(ops[k].name);
    const RunSet expected = RunSet::from_mask(combine_masks(mask_a, mask_b, k), origin);
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      ovix::set_num_threads(threads);
      EXPECT_EQ(ops[k].f(a, b).runs(), expected.runs());
    }
  }
  // Operands of very different sizes: a few rows against the whole.
  ovix::set_num_threads(1);
  const RunSet few = RunSet::intersect(a, RunSet::rectangle(origin.x, origin.y + 300, cols, 3));
  const RunSet union_one = RunSet::unite(few, b), intersection_one = RunSet::intersect(b, few);
  for (int threads : {2, 8}) {
    ovix::set_num_threads(threads);
    EXPECT_EQ(RunSet::unite(few, b).runs(), union_one.runs());
    EXPECT_EQ(RunSet::intersect(b, few).runs(), intersection_one.runs());
  }
}

// Keeps the rows r of a mask for which keep(r) holds and clears the others.
template <class Keep>
Mat keep_rows(const Mat& full, Keep keep) {
  Mat mask = full.clone();
  for (int r = 0; r < mask.rows; ++r)
    if (!keep(r)) std::fill(mask.ptr(r), mask.ptr(r) + mask.cols, static_cast<unsigned char>(0));
  return mask;
}

// Layouts that leave bands with nothing to merge or nothing to answer: the bands are written side
// by side or moved to their place afterwards, and neither may drop, repeat or misplace a band.
TEST(RunBoolean, BandsWithEmptyAnswersOrOneOperandOnly) {
  ThreadCount restore;
  const int rows = 1500, cols = 2400;
  const Point origin(7, -3);
  const Mat full_a = random_mask(3, rows, cols), full_b = random_mask(4, rows, cols);
  struct Layout {
    std::string name;
    Mat a, b;
  };
  const Layout layouts[] = {
      // Blocks of rows taken in turn: every band holds rows of one operand only.
      {"alternating row blocks", keep_rows(full_a, [](int r) { return r / 150 % 2 == 0; }),
       keep_rows(full_b, [](int r) { return r / 150 % 2 == 1; })},
      // One operand in the upper half, the other everywhere: half the bands meet nothing.
      {"upper half against the whole", keep_rows(full_a, [&](int r) { return r < rows / 2; }), full_b},
      {"the whole against the lower half", full_a, keep_rows(full_b, [&](int r) { return r >= rows / 2; })},
      // Equal operands: the difference bands all answer nothing.
      {"equal operands", full_a, full_a},
  };
  RunSet (*const ops[])(const RunSet&, const RunSet&) = {RunSet::unite, RunSet::intersect, RunSet::subtract,
                                                          RunSet::symmetric_difference};
  const char* const names[] = {"union", "intersection", "difference", "symmetric difference"};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const RunSet a = RunSet::from_mask(l.a, origin), b = RunSet::from_mask(l.b, origin);
    ASSERT_GT(a.runs().size() + b.runs().size(), 3 * 87381u) << "large enough for three workers";
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(names[k]);
      const RunSet expected = RunSet::from_mask(combine_masks(l.a, l.b, k), origin);
      // Several calls per thread count: which bands run side by side changes from call to call.
      for (int threads : {2, 3, 8})
        for (int repeat = 0; repeat < 3; ++repeat) {
          ovix::set_num_threads(threads);
          ASSERT_EQ(ops[k](a, b).runs(), expected.runs()) << "threads " << threads;
        }
    }
  }
}

}  // namespace
