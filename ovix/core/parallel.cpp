#include "ovix/core/parallel.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "detail/parallel.h"
#include "ovix/core/mat.h"

namespace ovix {

namespace {

std::atomic<int> g_num_threads{-1};

// The processor count behind the default thread setting.  Asking the runtime costs a system call
// (it reads the affinity mask), far more than a small kernel, so it is read once and again only
// when the library itself changes the affinity (refresh_processor_count).
std::atomic<int> g_processor_count{0};

// Bands smaller than this are not worth a worker's start-up.
constexpr size_t kMinBytesPerBand = 256 * 1024;
// Bands per thread: workers that finish early (or a preempted one on a loaded machine) are not
// waited for, as the remaining bands go to whichever worker is free.
constexpr int kBandsPerThread = 4;

// Runs tasks 0..count-1 on up to threads threads; the first exception is rethrown afterwards.
template <class Task>
void run_tasks(int count, int threads, Task&& task) {
  // (no more threads than tasks: every worker woken costs its start, and one the machine preempts
  // holds the call up even when it has nothing to do)
  threads = std::min(threads, count);
  if (threads <= 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  // A loaded machine (or a caller's own threads) gets fewer workers: libgomp sizes the team from
  // the load average, so a region never waits for threads that have no core to run on.  An
  // explicit OMP_DYNAMIC in the environment keeps its say.
  static const bool dynamic_from_environment = std::getenv("OMP_DYNAMIC") != nullptr;
  if (!dynamic_from_environment) omp_set_dynamic(1);
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
  for (int i = 0; i < count; ++i) {
    if (failed.load(std::memory_order_relaxed)) continue;
    try {
      detail::pin_pool_worker();
      task(i);
    } catch (...) {
#pragma omp critical(ovix_parallel_failure)
      {
        if (!failure) failure = std::current_exception();
      }
      failed.store(true, std::memory_order_relaxed);
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void set_num_threads(int nthreads) { g_num_threads.store(nthreads < 0 ? -1 : nthreads); }

// The default thread count: every processor the process may run on, or fewer where the
// environment's OMP_NUM_THREADS asks for fewer (its first entry, read once as OpenMP reads it).
static int default_num_threads() {
  static const int requested = [] {
    const char* text = std::getenv("OMP_NUM_THREADS");
    if (!text) return INT_MAX;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && n > 0 ? static_cast<int>(std::min<long>(n, INT_MAX)) : INT_MAX;
  }();
  return std::min(detail::processor_count(), requested);
}

int get_num_threads() {
  const int n = g_num_threads.load(std::memory_order_relaxed);
  return n < 0 ? default_num_threads() : n;
}

namespace detail {

int processor_count() {
  const int n = g_processor_count.load(std::memory_order_relaxed);
  return n > 0 ? n : refresh_processor_count();
}

int refresh_processor_count() {
  const int n = std::max(1, omp_get_num_procs());
  g_processor_count.store(n, std::memory_order_relaxed);
  return n;
}

void run_row_bands(int rows, size_t bytes_per_row, RowBandFn fn, int max_threads) {
  if (rows <= 0) return;
  if (rows == 1) {  // nothing to split (the fixed cost of small calls)
    fn(0, 1);
    return;
  }
  const int threads = std::max(1, std::min(get_num_threads(), max_threads));
  const size_t total_bytes = static_cast<size_t>(rows) * bytes_per_row;
  // Each band is computed as it would be serially, so the split changes the speed, not the result.
  int bands = threads <= 1 ? 1
                           : static_cast<int>(std::min<size_t>(static_cast<size_t>(threads) * kBandsPerThread,
                                                               total_bytes / kMinBytesPerBand));
  bands = std::max(1, std::min(bands, rows));
  if (bands == 1) {
    fn(0, rows);
    return;
  }
  run_tasks(bands, threads, [&](int b) {
    const int begin = static_cast<int>(static_cast<int64_t>(rows) * b / bands);
    const int end = static_cast<int>(static_cast<int64_t>(rows) * (b + 1) / bands);
    fn(begin, end);
  });
}

}  // namespace detail

ParallelLoopBody::~ParallelLoopBody() {}

bool parallel_for_(const Range& range, const ParallelLoopBody& body, double nstripes) {
  const int64_t length = static_cast<int64_t>(range.end) - range.start;
  if (length <= 0) return true;
  const int threads = get_num_threads();
  int64_t stripes = threads;
  if (nstripes > 0 && std::isfinite(nstripes)) stripes = static_cast<int64_t>(std::ceil(nstripes));
  stripes = std::max<int64_t>(1, std::min(stripes, length));
  if (threads <= 1 || stripes == 1) return body(range);
  std::atomic<bool> all_true{true};
  run_tasks(static_cast<int>(stripes), threads, [&](int s) {
    const int begin = static_cast<int>(range.start + length * s / stripes);
    const int end = static_cast<int>(range.start + length * (s + 1) / stripes);
    if (!body(Range(begin, end))) all_true.store(false, std::memory_order_relaxed);
  });
  return all_true.load();
}

}  // namespace ovix
