#pragma once
// The bilateral filter with a cap on the instruction sets its kernels may use: every kernel gives
// the same results bit for bit, and the tests hold each one the machine has to the others.

#include "core/detail/cpu_targets.h"
#include "ovix/core/mat.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace detail {

// bilateral_filter with the hand-written kernels of tiers up to widest_tier only
// (OVIX_CPU_TIER_BASELINE: the portable loops alone).
void bilateral_filter(const Mat& src, Mat& dst, int d, double sigma_color, double sigma_space,
                      BorderTypes border_type, int widest_tier);

}  // namespace detail
}  // namespace ovix
