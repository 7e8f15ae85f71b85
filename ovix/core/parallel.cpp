#include "ovix/core/parallel.h"

#include <fcntl.h>
#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>

#include "detail/parallel.h"
#include "ovix/core/mat.h"

namespace ovix {

namespace {

std::atomic<int> g_num_threads{-1};

// The processor count behind the default thread setting.  Asking the runtime costs a system call
// (it reads the affinity mask), far more than a small kernel, so it is read once and again only
// when the library itself changes the affinity (refresh_processor_count).
std::atomic<int> g_processor_count{0};

// Parallel regions running now (on callers' threads of their own).
std::atomic<int> g_active_regions{0};

// Bands smaller than this are not worth a worker's start-up.
constexpr size_t kMinBytesPerBand = 256 * 1024;
// Bands per thread: workers that finish early (or a preempted one on a loaded machine) are not
// waited for, as the remaining bands go to whichever worker is free.
constexpr int kBandsPerThread = 4;

// The cap of the calling thread's teams (TeamLimit).
thread_local int t_team_limit = INT_MAX;

// Runs tasks 0..count-1 on up to threads threads; the first exception is rethrown afterwards.
template <class Task>
void run_tasks(int count, int threads, Task&& task) {
  threads = std::min(threads, t_team_limit);
  // (no more threads than tasks: every worker woken costs its start, and one the machine preempts
  // holds the call up even when it has nothing to do)
  threads = std::min(threads, count);
  if (threads <= 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  // A loaded machine (or a caller's own threads) gets fewer workers, so a region never waits for
  // threads that have no core to run on: the processors free now, shared among the regions that
  // run at the same time.  An explicit OMP_DYNAMIC in the environment leaves the team to libgomp.
  static const bool dynamic_from_environment = std::getenv("OMP_DYNAMIC") != nullptr;
  struct Active {
    Active() : count(++g_active_regions) {}
    ~Active() { --g_active_regions; }
    const int count;
  } active;
  if (!dynamic_from_environment) {
    omp_set_dynamic(0);
    threads = std::max(1, std::min(threads, detail::free_processor_count() / active.count));
    if (threads <= 1) {
      for (int i = 0; i < count; ++i) task(i);
      return;
    }
  }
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

ProcessorTimes processor_times(const char* text, const std::vector<int>& cpus) {
  ProcessorTimes t;
  for (const char* line = text; line && *line; line = std::strchr(line, '\n'), line = line ? line + 1 : nullptr) {
    if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9') continue;
    char* end = nullptr;
    const long id = std::strtol(line + 3, &end, 10);
    if (!std::binary_search(cpus.begin(), cpus.end(), static_cast<int>(id))) continue;
    // user nice system idle iowait irq softirq steal (guest time is already in user and nice)
    double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const char* p = end;
    for (double& x : v) {
      char* next = nullptr;
      const double d = std::strtod(p, &next);
      if (next == p) break;
      x = d, p = next;
    }
    double total = 0;
    for (double x : v) total += x;
    t.total += total;
    t.busy += total - v[3] - v[4];
  }
  return t;
}

int free_processors(const ProcessorTimes& before, const ProcessorTimes& after, double self_ticks, int cpus) {
  const double total = after.total - before.total;
  if (!(total > 0) || cpus <= 1) return std::max(1, cpus);
  const double others = std::clamp((after.busy - before.busy - self_ticks) / total, 0.0, 1.0) * cpus;
  return std::clamp(cpus - static_cast<int>(std::lround(others)), 1, cpus);
}

namespace {

// The whole of a small /proc file, or an empty string.
std::string read_proc(const char* path) {
  std::string text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

double self_ticks_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  static const double hz = static_cast<double>(std::max(1L, sysconf(_SC_CLK_TCK)));
  return (static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9) * hz;
}

struct FreeSampler {
  std::mutex mutex;
  std::chrono::steady_clock::time_point when{};
  ProcessorTimes times;
  double self = 0;
  bool have = false;
  std::atomic<int> free{0};
};

FreeSampler& sampler() {
  static FreeSampler s;
  return s;
}

}  // namespace

int free_processor_count() {
  FreeSampler& s = sampler();
  const auto now = std::chrono::steady_clock::now();
  const int cached = s.free.load(std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(s.mutex, std::try_to_lock);
  // Another thread is sampling, or the figure is recent: answer it.
  if (!lock.owns_lock()) return cached > 0 ? cached : processor_count();
  if (cached > 0 && s.have && now - s.when < std::chrono::milliseconds(100)) return cached;
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
  const int n = cpus.empty() ? processor_count() : static_cast<int>(cpus.size());
  const std::string stat = read_proc("/proc/stat");
  const ProcessorTimes times = processor_times(stat.c_str(), cpus);
  const double self = self_ticks_now();
  int result = n;
  if (times.total <= 0) {
    result = n;  // no /proc: every processor
  } else if (s.have && now - s.when < std::chrono::seconds(1)) {
    result = free_processors(s.times, times, self - s.self, n);
  } else {
    // No recent sample to compare with: the tasks running now, less the calling thread.
    const std::string load = read_proc("/proc/loadavg");
    const char* slash = std::strchr(load.c_str(), '/');
    const char* p = slash;
    while (p && p > load.c_str() && p[-1] >= '0' && p[-1] <= '9') --p;
    if (slash && p < slash) result = std::clamp(n - (std::atoi(p) - 1), 1, n);
  }
  s.times = times, s.self = self, s.when = now, s.have = true;
  s.free.store(result, std::memory_order_relaxed);
  return result;
}

TeamLimit::TeamLimit(int max_threads) : saved_(t_team_limit) { t_team_limit = std::min(saved_, std::max(1, max_threads)); }
TeamLimit::~TeamLimit() { t_team_limit = saved_; }

void run_row_bands(int rows, size_t bytes_per_row, RowBandFn fn, int max_threads) {
  if (rows <= 0) return;
  if (rows == 1) {  // nothing to split (the fixed cost of small calls)
    fn(0, 1);
    return;
  }
  const int threads = std::max(1, std::min({get_num_threads(), max_threads, t_team_limit}));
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
