#pragma once
// The bilateral filter with a cap on the instruction sets its kernels may use: every kernel gives
// the same results bit for bit, and the tests hold each one the machine has to the others.

#include "ovix/core/mat.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace detail {

// The kernel families of the 8-bit data, narrowest first.
enum class BilateralKernels {
  portable,
  avx2,         // 8 pixels a step, colour weights gathered from the table
  avx512,       // 16 pixels a step, gathered likewise
  avx512_vbmi,  // one channel: 64 pixels a step, colour weights looked up with byte permutes
};

// bilateral_filter with the widest kernels the CPU has up to `widest`.
void bilateral_filter(const Mat& src, Mat& dst, int d, double sigma_color, double sigma_space, BorderTypes border_type,
                      BilateralKernels widest);

}  // namespace detail
}  // namespace ovix
