// Random fills of caller storage from the calling thread's generator.

#include "ovix/core/random.h"
#include "ovix/core/types.h"

#include <algorithm>

namespace ovix {
namespace {

template <class T>
void fill_uniform(T* dst, int count, double a, double b) {
  const T lo = static_cast<T>(std::min(a, b)), hi = static_cast<T>(std::max(a, b));
  RNG& rng = the_rng();
  for (int i = 0; i < count; ++i) {
    if (!(lo < hi)) {
      dst[i] = lo;
      continue;
    }
    // The generator's unit value reaches 1 inclusive, and rounding can reach the upper bound.
    T v;
    do v = rng.uniform(lo, hi);
    while (v >= hi);
    dst[i] = v;
  }
}

template <class T>
void fill_normal(T* dst, int count, double mean, double stddev) {
  RNG& rng = the_rng();
  for (int i = 0; i < count; ++i) dst[i] = static_cast<T>(mean + rng.gaussian(stddev));
}

}  // namespace

RNG& the_rng() {
  thread_local RNG rng;
  return rng;
}

void randu(float* dst, int count, double a, double b) { fill_uniform(dst, count, a, b); }
void randu(double* dst, int count, double a, double b) { fill_uniform(dst, count, a, b); }
void randn(float* dst, int count, double mean, double stddev) { fill_normal(dst, count, mean, stddev); }
void randn(double* dst, int count, double mean, double stddev) { fill_normal(dst, count, mean, stddev); }

}  // namespace ovix
