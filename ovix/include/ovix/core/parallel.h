#pragma once
// The library's thread pool setting.  Parallel regions of the library (parallel_for_ and the row
// bands of image kernels) use this many threads; 0 or 1 runs everything on the calling thread.
// Results never depend on the setting.

namespace ovix {

// Negative values restore the default, the number of processor cores.
void set_num_threads(int nthreads);
int get_num_threads();

}  // namespace ovix
