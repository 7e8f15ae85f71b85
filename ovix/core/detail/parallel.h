#pragma once
// The library's one way into its thread pool (OpenMP, sized by set_num_threads).  Kernels split
// their rows into bands; each band is computed exactly as it would be serially, so results never
// depend on the number of threads.

#include <climits>
#include <cstddef>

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

// The number of processors the process may run on, as read at the first call or at the last
// refresh_processor_count() (which set_cpu_affinity() calls); the default thread count.
int processor_count();
int refresh_processor_count();

// Called by every pool worker before its share of a region: applies the processor set of
// set_cpu_affinity() once per change (the calling thread, worker 0, is never pinned).
void pin_pool_worker();

}  // namespace detail
}  // namespace ovix
