#pragma once
// The instruction sets the library's hot loops are built for.  A function marked OVIX_CPU_CLONES
// is compiled once per target and the loader picks the best one the CPU has; OVIX_CPU_CLONES_WIDE
// adds AVX-512 for the loops that gain from the wider vectors.  Never -march=native: the library
// runs on any x86-64.
//
// A build configured with -DOVIX_CPU_TARGET=default|avx2|x86-64-v4 defines OVIX_CPU_ONLY (0, 1
// or 2) and compiles every marked function for that one target alone, and the hand-written
// kernels that check the CPU (OVIX_CPU_TIER_ENABLED) keep to it: the test suite run on such a
// build exercises exactly that target's code (scripts/test-cpu-targets.sh runs each target the
// machine has).  All targets give the same results: the library never contracts into fused
// multiply-adds (-ffp-contract=off).

#define OVIX_CPU_TIER_BASELINE 0
#define OVIX_CPU_TIER_AVX2 1
#define OVIX_CPU_TIER_AVX512 2

#if !defined(OVIX_CPU_ONLY)
#define OVIX_CPU_CLONES __attribute__((target_clones("avx2", "default")))
#define OVIX_CPU_CLONES_WIDE __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#define OVIX_CPU_TIER_ENABLED(tier) true
#else
#if OVIX_CPU_ONLY == OVIX_CPU_TIER_BASELINE
#define OVIX_CPU_CLONES
#elif OVIX_CPU_ONLY == OVIX_CPU_TIER_AVX2
#define OVIX_CPU_CLONES __attribute__((target("avx2")))
#elif OVIX_CPU_ONLY == OVIX_CPU_TIER_AVX512
#define OVIX_CPU_CLONES __attribute__((target("arch=x86-64-v4")))
#else
#error "OVIX_CPU_ONLY names no known target"
#endif
#define OVIX_CPU_CLONES_WIDE OVIX_CPU_CLONES
// Whether hand-written kernels of a tier may run at all (the CPU must still be asked).
#define OVIX_CPU_TIER_ENABLED(tier) ((tier) == OVIX_CPU_ONLY)
#endif

// The targets of the hand-written kernels, one spelling for the whole library.  A kernel marked
// so runs only after the matching query below answers true.
#define OVIX_TARGET_AVX2 __attribute__((target("avx2")))
#define OVIX_TARGET_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define OVIX_TARGET_AVX512 __attribute__((target("arch=x86-64-v4")))
#define OVIX_TARGET_AVX512_INLINE __attribute__((target("arch=x86-64-v4"), always_inline)) inline
#define OVIX_TARGET_AVX512_VBMI __attribute__((target("arch=x86-64-v4,avx512vbmi")))
#define OVIX_TARGET_AVX512_VBMI2 __attribute__((target("arch=x86-64-v4,avx512vbmi2")))

namespace ovix {
namespace detail {

// The highest tier of hand-written kernels that may run (OVIX_CPU_TIER_AVX512 unless lowered):
// the one switch that puts every kernel family of the library on its portable, AVX2 or AVX-512
// form, so that the tests run each family in each form the machine has.  Process-wide; set it
// while no other thread computes.
int kernel_tier_limit();
void set_kernel_tier_limit(int tier);

// Whether this CPU has a tier's instructions and the build allows the tier, whatever the limit
// above (for kernel tables built once).  Asked once per process.
inline bool cpu_has_tier(int tier) {
#if defined(__x86_64__)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX2) && __builtin_cpu_supports("avx2") != 0;
  }();
  // The x86-64-v4 set: AVX-512 F, BW, CD, DQ and VL.
  static const bool avx512 = [] {
    __builtin_cpu_init();
    return OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX512) && __builtin_cpu_supports("avx512f") != 0 &&
           __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512cd") != 0 &&
           __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512vl") != 0;
  }();
  return tier <= OVIX_CPU_TIER_BASELINE || (tier == OVIX_CPU_TIER_AVX2 ? avx2 : tier == OVIX_CPU_TIER_AVX512 && avx512);
#else
  return tier <= OVIX_CPU_TIER_BASELINE;
#endif
}

// Whether the AVX-512 CPU also has the byte permutes (VBMI) or the word compress and expand
// (VBMI2) that some kernels need beside the x86-64-v4 set.
inline bool cpu_has_vbmi() {
#if defined(__x86_64__)
  static const bool vbmi = cpu_has_tier(OVIX_CPU_TIER_AVX512) && __builtin_cpu_supports("avx512vbmi") != 0;
  return vbmi;
#else
  return false;
#endif
}
inline bool cpu_has_vbmi2() {
#if defined(__x86_64__)
  static const bool vbmi2 = cpu_has_tier(OVIX_CPU_TIER_AVX512) && __builtin_cpu_supports("avx512vbmi2") != 0;
  return vbmi2;
#else
  return false;
#endif
}

// Whether the kernels of a tier may run now: the CPU has the tier and the limit allows it.
inline bool tier_kernels_available(int tier) { return tier <= kernel_tier_limit() && cpu_has_tier(tier); }

// The queries the kernel families ask before they call a kernel marked OVIX_TARGET_AVX2,
// OVIX_TARGET_AVX512, OVIX_TARGET_AVX512_VBMI or OVIX_TARGET_AVX512_VBMI2.
inline bool avx2_kernels_available() { return tier_kernels_available(OVIX_CPU_TIER_AVX2); }
inline bool avx512_kernels_available() { return tier_kernels_available(OVIX_CPU_TIER_AVX512); }
inline bool avx512_vbmi_kernels_available() { return cpu_has_vbmi() && avx512_kernels_available(); }
inline bool avx512_vbmi2_kernels_available() { return cpu_has_vbmi2() && avx512_kernels_available(); }

}  // namespace detail
}  // namespace ovix
