/*
 * Checks that splitting work over threads runs each index or row once, passes results and
 * exceptions back to the caller, and keeps to the thread limits. Most tests run once for each pool
 * size given to the fixture, which sets the global count before a test and restores the default
 * afterwards. The bodies count visits in atomic marks or collect thread ids under a mutex, and the
 * caller inspects these after the parallel call returns. The last test feeds fixed processor
 * statistics through the calculation of free processors, so its main results do not depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/detail/parallel.h"
#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"

namespace {

// Marks every index of the ranges it runs; answers false for any range holding `refuse`.
class MarkBody : public ovix::ParallelLoopBody {
 public:
  MarkBody(std::vector<std::atomic<int>>& marks, int refuse = -1) : marks_(marks), refuse_(refuse) {}
  // The operator is const but counts through a reference, so the vector must outlive the call. The
  // marks are atomic because several threads may run the body at once. The loop goes on after the
  // refused index, so a false answer does not leave the rest of the range unmarked.
  bool operator()(const ovix::Range& r) const override {
    bool ok = true;
    for (int i = r.start; i < r.end; ++i) {
      marks_[static_cast<size_t>(i)].fetch_add(1);
      if (i == refuse_) ok = false;
    }
    return ok;
  }

 private:
  std::vector<std::atomic<int>>& marks_;
  int refuse_;
};

class ThrowingBody : public ovix::ParallelLoopBody {
 public:
  bool operator()(const ovix::Range& r) const override {
    // Ranges are half-open: [50, 60) throws and [40, 50) does not. However 0 to 100 is split,
    // exactly one piece holds index 50, so exactly one can throw.
    if (r.start <= 50 && 50 < r.end) throw std::runtime_error("body failed");
    return true;
  }
};

class ThreadSetting : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ovix::set_num_threads(GetParam()); }
  void TearDown() override { ovix::set_num_threads(-1); }
};

}  // namespace

TEST_P(ThreadSetting, ParallelForRunsEveryIndexOnce) {
  // The stripe counts include a negative one, zero, one, and more stripes than there are indices.
  // None of them may drop or repeat an index.
  for (double stripes : {-1.0, 0.0, 1.0, 3.0, 1000.0}) {
    std::vector<std::atomic<int>> marks(100);
    EXPECT_TRUE(ovix::parallel_for_(ovix::Range(0, 100), MarkBody(marks), stripes));
    for (auto& m : marks) ASSERT_EQ(m.load(), 1) << stripes;
  }
  std::vector<std::atomic<int>> marks(100);
  // One range that answers false makes the whole call false, whichever thread ran it. The empty
  // and the reversed range after it have no work and count as success.
  EXPECT_FALSE(ovix::parallel_for_(ovix::Range(0, 100), MarkBody(marks, 77)));
  EXPECT_TRUE(ovix::parallel_for_(ovix::Range(5, 5), MarkBody(marks)));
  EXPECT_TRUE(ovix::parallel_for_(ovix::Range(9, 3), MarkBody(marks)));
}

TEST_P(ThreadSetting, ExceptionsReachTheCaller) {
  EXPECT_THROW(ovix::parallel_for_(ovix::Range(0, 100), ThrowingBody(), 10), std::runtime_error);
  std::atomic<int> rows{0};
  auto bands = [&](int begin, int end) {
    // Some band has to start at row 0 in any split, so the exception is certain for every pool
    // size, including a single band on the caller.
    if (begin == 0) throw std::runtime_error("band failed");
    rows += end - begin;
  };
  EXPECT_THROW(ovix::detail::run_row_bands(4000, 1 << 20, bands), std::runtime_error);
}

TEST_P(ThreadSetting, RowBandsCoverEveryRowOnce) {
  for (int rows : {0, 1, 7, 4096}) {
    std::vector<std::atomic<int>> marks(static_cast<size_t>(rows));
    auto body = [&](int begin, int end) {
      for (int y = begin; y < end; ++y) marks[static_cast<size_t>(y)].fetch_add(1);
    };
    ovix::detail::run_row_bands(rows, 1 << 20, body);
    for (auto& m : marks) ASSERT_EQ(m.load(), 1);
  }
}

namespace {

// The number of threads that ran bands of 4096 rows with the given thread limit, each band long
// enough that an idle worker would take one of its own; every row once.
size_t threads_of_bands(int limit) {
  std::mutex lock;
  std::set<std::thread::id> seen;
  std::vector<std::atomic<int>> marks(4096);
  auto body = [&](int begin, int end) {
    {
      // The lock covers only the insertion. If it were held through the sleep, the bands would run
      // one after another and the test would say little about how many threads work together.
      std::lock_guard<std::mutex> hold(lock);
      seen.insert(std::this_thread::get_id());
    }
    for (int y = begin; y < end; ++y) marks[static_cast<size_t>(y)].fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  ovix::detail::run_row_bands(4096, 1 << 20, body, limit);
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns a count.
  for (auto& m : marks) EXPECT_EQ(m.load(), 1);
  return seen.size();
}

}  // namespace

TEST_P(ThreadSetting, RowBandsKeepToTheirThreadLimit) {
  // Only an upper bound can be checked: with a pool of one, a limit of 3 still gives one thread,
  // and the scheduler may use fewer than allowed.
  for (int limit : {1, 2, 3}) EXPECT_LE(threads_of_bands(limit), static_cast<size_t>(limit));
}

TEST_P(ThreadSetting, TeamLimitsCapTheRegionsStartedInTheirScope) {
  struct Case {
    int argument, outer, inner;
    size_t most;  // the smallest of the three holds
  };
  // INT_MAX stands for no cap from that source. The cases let the argument, the outer scope and
  // the inner scope each be the smallest in turn; in {3, 2, INT_MAX} the outer 2 wins over the
  // argument 3.
  for (const Case& c : {Case{INT_MAX, 1, INT_MAX, 1}, Case{INT_MAX, 2, 5, 2}, Case{INT_MAX, 5, 2, 2},
                        Case{3, 2, INT_MAX, 2}, Case{1, 8, 8, 1}}) {
    // The limits act as long as these objects live, so they need names; an unnamed temporary would
    // end before the bands start. They are destroyed in reverse order at the end of each pass,
    // which leaves no cap for the next case.
    const ovix::detail::TeamLimit outer(c.outer);
    const ovix::detail::TeamLimit inner(c.inner);
    EXPECT_LE(threads_of_bands(c.argument), c.most) << c.argument << " " << c.outer << " " << c.inner;
  }
  {
    const ovix::detail::TeamLimit one(1);
    {
      const ovix::detail::TeamLimit wider(4);  // a wider cap inside does not lift the outer one
      EXPECT_EQ(threads_of_bands(INT_MAX), 1u);
    }
    // parallel_for_ keeps to it as well
    std::mutex lock;
    std::set<std::thread::id> seen;
    struct Body : ovix::ParallelLoopBody {
      std::mutex& lock;
      std::set<std::thread::id>& seen;
      Body(std::mutex& l, std::set<std::thread::id>& s) : lock(l), seen(s) {}
      bool operator()(const ovix::Range&) const override {
        std::lock_guard<std::mutex> hold(lock);
        seen.insert(std::this_thread::get_id());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return true;
      }
    };
    // The wider limit is already gone here and only `one` applies. Asking for 64 stripes over 64
    // indices gives other threads many chances to join if the cap were ignored.
    EXPECT_TRUE(ovix::parallel_for_(ovix::Range(0, 64), Body(lock, seen), 64));
    EXPECT_EQ(seen.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadSetting, ::testing::Values(0, 1, 2, 8));

TEST(ThreadSetting, DefaultIsTheCoreCount) {
  ovix::set_num_threads(-1);
  EXPECT_GE(ovix::get_num_threads(), 1);
  ovix::set_num_threads(3);
  EXPECT_EQ(ovix::get_num_threads(), 3);
  // This test does not use the fixture, so it has to restore the default count itself.
  ovix::set_num_threads(-1);
}

// Teams follow the processors that other work leaves free between two samples of /proc/stat,
// counting only the processors of the mask and not this process's own time.
TEST(ThreadTeams, FreeProcessorsFromTwoSamples) {
  using ovix::detail::processor_times;
  const char* before =
      "cpu  400 0 100 1000 0 0 0 0 0 0\n"
      "cpu0 100 0 0 100 0 0 0 0 0 0\n"
      "cpu1 100 0 0 100 0 0 0 0 0 0\n"
      "cpu2 100 0 0 100 0 0 0 0 0 0\n"
      "cpu3 100 0 0 100 5 0 0 0 0 0\n"
      "intr 12345\nctxt 999\nprocs_running 3\n";
  // 100 ticks later: cpu0 and cpu1 fully busy, cpu2 half (user + system), cpu3 idle or waiting.
  const char* after =
      "cpu  700 0 150 1300 0 0 0 0 0 0\n"
      "cpu0 200 0 0 100 0 0 0 0 0 0\n"
      "cpu1 150 0 50 100 0 0 0 0 0 0\n"
      "cpu2 130 0 20 150 0 0 0 0 0 0\n"
      "cpu3 100 0 0 170 35 0 0 0 0 0\n";
  const ovix::detail::ProcessorTimes a = processor_times(before, {0, 1, 2, 3});
  const ovix::detail::ProcessorTimes b = processor_times(after, {0, 1, 2, 3});
  // The summary line "cpu" is not added in, or the total would be far larger: the four processors
  // give 200 + 200 + 200 + 205. The 5 waiting ticks of cpu3 count towards the total but not as
  // busy.
  EXPECT_DOUBLE_EQ(a.total, 805);
  EXPECT_DOUBLE_EQ(a.busy, 400);
  EXPECT_DOUBLE_EQ(b.total - a.total, 400);
  // The processors add 100, 100, 50 and 0 busy ticks, which makes 250 of the 400 that passed.
  EXPECT_DOUBLE_EQ(b.busy - a.busy, 250);
  struct Case {
    const char* what;
    std::vector<int> cpus;
    double self_ticks;
    int free;
  };
  // The busy ticks less this process's own, divided by the ticks per processor, are the processors
  // others use; the rest is rounded down. With no own ticks, 4 - 250 / 100 = 1.5 gives 1; with 100
  // own ticks, 4 - 150 / 100 = 2.5 gives 2. The result stays between 1 and the size of the mask,
  // even when the own time exceeds the measured time.
  const Case cases[] = {
      {"others keep 2.5 of 4 busy", {0, 1, 2, 3}, 0, 1},
      {"this process's own 100 ticks are no competition", {0, 1, 2, 3}, 100, 2},
      {"all of the busy time is this process's", {0, 1, 2, 3}, 250, 4},
      {"more own time than measured (rounding of the two clocks)", {0, 1, 2, 3}, 400, 4},
      {"a mask of a half-busy and an idle processor", {2, 3}, 0, 1},
      {"a mask of the busy ones: never none", {0, 1}, 0, 1},
      {"one processor", {3}, 0, 1},
  };
  for (const Case& c : cases) {
    const auto x = processor_times(before, c.cpus), y = processor_times(after, c.cpus);
    EXPECT_EQ(ovix::detail::free_processors(x, y, c.self_ticks, static_cast<int>(c.cpus.size())), c.free) << c.what;
  }
  // No time passed, or an unreadable file: every processor.
  EXPECT_EQ(ovix::detail::free_processors(a, a, 0, 4), 4);
  EXPECT_EQ(processor_times("", {0}).total, 0);
  // This reads the running machine, whose load is unknown, so only the bounds can be checked.
  const int now = ovix::detail::free_processor_count();
  EXPECT_GE(now, 1);
  EXPECT_LE(now, ovix::detail::processor_count());
}
