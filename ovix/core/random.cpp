// Random fills of caller storage from the calling thread's generator.

#include "ovix/core/random.h"
#include "ovix/core/types.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovix {
namespace {

// An infinite bound has no uniform distribution: such a fill is NaN. Finite bounds whose distance
// exceeds the type's range are drawn on the halved range and doubled, so that every draw is
// finite and below the upper bound.
template <class T>
void fill_uniform(T* dst, int count, double a, double b) {
  const T lo = static_cast<T>(std::min(a, b)), hi = static_cast<T>(std::max(a, b));
  const bool unbounded = std::isinf(lo) || std::isinf(hi);
  const bool halved = !std::isfinite(hi - lo);
  RNG& rng = the_rng();
  for (int i = 0; i < count; ++i) {
    if (!(lo < hi)) {
      dst[i] = lo;
      continue;
    }
    if (unbounded) {
      dst[i] = std::numeric_limits<T>::quiet_NaN();
      continue;
    }
    // The generator's unit value reaches 1 inclusive, and rounding can reach the upper bound.
    T v;
    do v = halved ? rng.uniform(lo / 2, hi / 2) * 2 : rng.uniform(lo, hi);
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
