#pragma once
// The library's one way into its thread pool (OpenMP, sized by set_num_threads).  Kernels split
// their rows into bands; each band is computed exactly as it would be serially, so results never
// depend on the number of threads.

#include <climits>
#include <cstddef>
#include <vector>

namespace ovix {
namespace detail {

// A borrowed callable taking (first row, end row); cheap to pass by value.
class RowBandFn {
 public:
  template <class F>
  RowBandFn(F& f) : object_(&f), call_(&invoke<F>) {}
  void operator()(int begin, int end) const { call_(object_, begin, end); }

 private:
  template <class F>
  static void invoke(void* f, int begin, int end) {
    (*static_cast<F*>(f))(begin, end);
  }
  void* object_;
  void (*call_)(void*, int, int);
};

// Runs fn over [0, rows) in contiguous bands on the pool, on at most max_threads threads.
// bytes_per_row sizes the work: small jobs run on the calling thread, where starting workers would
// cost more than they save.  An exception from fn is rethrown on the calling thread after every
// band has finished.
void run_row_bands(int rows, size_t bytes_per_row, RowBandFn fn, int max_threads = INT_MAX);

// Caps the teams of the regions the calling thread starts while it lives (the smallest of the caps
// in force holds).  A caller with a deadline caps the short stages it times: every worker of a
// team must reach the end of the region, and on a loaded machine one that waits for a core holds
// the region up for a scheduler slice, far longer than the stage's own work.
class TeamLimit {
 public:
  explicit TeamLimit(int max_threads);
  ~TeamLimit();
  TeamLimit(const TeamLimit&) = delete;
  TeamLimit& operator=(const TeamLimit&) = delete;

 private:
  int saved_;
};

// The number of processors the process may run on, as read at the first call or at the last
// refresh_processor_count() (which set_cpu_affinity() calls); the default thread count.
int processor_count();
int refresh_processor_count();

// Team sizes follow what the machine has free now, not libgomp's dynamic teams (which size
// themselves from the load average of the last 15 minutes).  processor_times sums the busy and
// total clock ticks of the listed processors from the per-processor lines of a /proc/stat text
// (busy: everything but idle and iowait); free_processors is the count of `cpus` that other work
// left free between two such samples, self_ticks being this process's own CPU time over the same
// interval (its workers are not competition), at least 1.  free_processor_count samples the
// processors of the calling thread's affinity mask at most every 100 ms and answers the last
// figure (the running-task count of /proc/loadavg when no recent sample is there); the processor
// count where /proc cannot be read.
struct ProcessorTimes {
  double busy = 0, total = 0;
};
ProcessorTimes processor_times(const char* stat_text, const std::vector<int>& cpus);
int free_processors(const ProcessorTimes& before, const ProcessorTimes& after, double self_ticks, int cpus);
int free_processor_count();

// Called by every pool worker before its share of a region: applies the processor set of
// set_cpu_affinity() once per change (the calling thread, worker 0, is never pinned).
void pin_pool_worker();

}  // namespace detail
}  // namespace ovix
