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

namespace ovix {
namespace detail {

// Whether the hand-written AVX2 kernels (functions marked __attribute__((target("avx2")))) may
// run: the build allows the tier and this CPU has it.  Asked once per process.
inline bool avx2_kernels_available() {
#if defined(__x86_64__)
  static const bool available = [] {
    __builtin_cpu_init();
    return OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX2) && __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
#else
  return false;
#endif
}

// Whether the hand-written AVX-512 kernels (functions marked
// __attribute__((target("arch=x86-64-v4")))) may run: the build allows the tier and this CPU has
// the x86-64-v4 set (AVX-512 F, BW, CD, DQ and VL).  A kernel that needs more (VBMI, say) asks
// for it beside this.  Asked once per process.
inline bool avx512_kernels_available() {
#if defined(__x86_64__)
  static const bool available = [] {
    __builtin_cpu_init();
    return OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX512) && __builtin_cpu_supports("avx512f") != 0 &&
           __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512cd") != 0 &&
           __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512vl") != 0;
  }();
  return available;
#else
  return false;
#endif
}

// Whether the hand-written AVX-512 kernels that also permute bytes across a whole register
// (VBMI, functions marked __attribute__((target("arch=x86-64-v4,avx512vbmi")))) may run.
inline bool avx512_vbmi_kernels_available() {
#if defined(__x86_64__)
  static const bool available = avx512_kernels_available() && __builtin_cpu_supports("avx512vbmi") != 0;
  return available;
#else
  return false;
#endif
}

// Whether the hand-written AVX-512 kernels that also compress and expand words (VBMI2, functions
// marked __attribute__((target("arch=x86-64-v4,avx512vbmi2")))) may run.
inline bool avx512_vbmi2_kernels_available() {
#if defined(__x86_64__)
  static const bool available = avx512_kernels_available() && __builtin_cpu_supports("avx512vbmi2") != 0;
  return available;
#else
  return false;
#endif
}

}  // namespace detail
}  // namespace ovix
