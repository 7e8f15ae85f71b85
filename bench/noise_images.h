#pragma once
// The random images the benchmarks time: every byte drawn from one Mersenne twister (seed 1), so
// that every run and every program times the same pixels.

#include <cstddef>
#include <random>

#include "ovix/core/mat.h"

namespace ovix_bench {

inline ovix::Mat noise(int rows, int cols, int type) {
  ovix::Mat m(rows, cols, type);
  std::mt19937 rng(1);
  const size_t bytes = m.total() * m.elem_size();
  for (size_t i = 0; i < bytes; ++i) m.data[i] = static_cast<unsigned char>(rng());
  return m;
}

}  // namespace ovix_bench
