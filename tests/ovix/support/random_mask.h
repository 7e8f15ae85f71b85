#pragma once
// A seeded random binary mask: 255 on about `percent` per cent of the pixels, 0 elsewhere.

#include <random>

#include "ovix/core/mat.h"

namespace ovix_test {

inline ovix::Mat random_mask(int rows, int cols, unsigned seed, int percent) {
  ovix::Mat m(rows, cols, OV_8UC1);
  std::mt19937 rng(seed);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) m.ptr(y)[x] = static_cast<int>(rng() % 100) < percent ? 255 : 0;
  return m;
}

}  // namespace ovix_test
