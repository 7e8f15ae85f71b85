#pragma once
// Runs a test body once for each form of the library's kernels (hand-written and cloned) this machine
// has (portable, AVX2, AVX-512), through the library's one kernel tier switch.

#include <string>
#include <utility>
#include <vector>

#include "core/detail/cpu_targets.h"

namespace ovix {
namespace test {

inline const char* tier_name(int tier) {
  return tier == OVIX_CPU_TIER_BASELINE ? "portable" : tier == OVIX_CPU_TIER_AVX2 ? "avx2" : "avx512";
}

// The tiers this CPU (and the build) has, portable first.
inline std::vector<int> machine_tiers() {
  std::vector<int> tiers;
  for (int t : {OVIX_CPU_TIER_BASELINE, OVIX_CPU_TIER_AVX2, OVIX_CPU_TIER_AVX512}) {
    if (detail::cpu_has_tier(t)) tiers.push_back(t);
  }
  return tiers;
}

// body(tier) with the kernel tier limit at each of machine_tiers(); the limit is restored after,
// also when body throws.
template <class F>
void for_each_kernel_tier(F&& body) {
  struct Restore {
    int limit = detail::kernel_tier_limit();
    ~Restore() { detail::set_kernel_tier_limit(limit); }
  } restore;
  for (int tier : machine_tiers()) {
    detail::set_kernel_tier_limit(tier);
    body(tier);
  }
}

}  // namespace test
}  // namespace ovix
