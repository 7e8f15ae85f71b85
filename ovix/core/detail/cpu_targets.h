#pragma once
// The instruction sets the library's hot loops are built for, and the one switch that picks among
// them at run time.  Never -march=native: the library runs on any x86-64.
//
// Compiler-vectorised loops are written once and compiled per target by OVIX_CPU_CLONES:
//
//   OVIX_CPU_CLONES(void, add_row, (float* __restrict d, const float* __restrict a, size_t n),
//                   (d, a, n)) {
//     for (size_t i = 0; i < n; ++i) d[i] += a[i];
//   }
//
// defines add_row, which runs the body compiled for the best target the CPU has within the kernel
// tier limit below (portable or AVX2; OVIX_CPU_CLONES_WIDE adds AVX-512 for the loops that gain
// from the wider vectors).  The arguments are the return type, the name, the parameters and their
// names in order.  Function templates use OVIX_CPU_CLONES_T / OVIX_CPU_CLONES_WIDE_T with the
// template parameters and their names in front: (class T, int CN), (T, CN).  The body becomes
// an always-inlined function (name_clone_body) and each target's copy is that body inlined into a
// function built for the target, so all copies are the same code.  All targets give the same
// results: the library never contracts into fused multiply-adds (-ffp-contract=off).

#include <atomic>

#define OVIX_CPU_TIER_BASELINE 0
#define OVIX_CPU_TIER_AVX2 1
#define OVIX_CPU_TIER_AVX512 2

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

// The highest tier of kernels that may run (OVIX_CPU_TIER_AVX512 unless lowered): the one switch
// that puts every kernel family of the library, cloned loops and hand-written kernels, on its
// portable, AVX2 or AVX-512 form, so that the tests run each family in each form the machine has.  Process-wide; set it
// while no other thread computes.
int kernel_tier_limit();
void set_kernel_tier_limit(int tier);

// Whether this CPU has a tier's instructions, whatever the limit above (for kernel tables built once).  Asked once per
// process.
inline bool cpu_has_tier(int tier) {
#if defined(__x86_64__)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  // The x86-64-v4 set: AVX-512 F, BW, CD, DQ and VL.
  static const bool avx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512cd") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0;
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

// The tier the cloned loops run at: the best this CPU has within the limit.  Kept in one word that
// set_kernel_tier_limit renews (-1 until first asked), so a call costs one load.
extern std::atomic<int> g_clone_tier;
int choose_clone_tier();
inline int clone_tier() {
  const int tier = g_clone_tier.load(std::memory_order_relaxed);
  return tier >= 0 ? tier : choose_clone_tier();
}

// A cloned loop: Body (always inlined) compiled into one function per target up to Widest, and
// the call through the form clone_tier() picks.
template <int Widest, auto Body>
struct CpuClones;
template <int Widest, class R, class... A, R (*Body)(A...)>
struct CpuClones<Widest, Body> {
  static R portable(A... a) { return Body(a...); }
  OVIX_TARGET_AVX2 static R avx2(A... a) { return Body(a...); }
  OVIX_TARGET_AVX512 static R avx512(A... a) { return Body(a...); }
  using Form = R (*)(A...);
  static constexpr Form widest() {
    if constexpr (Widest >= OVIX_CPU_TIER_AVX512) {
      return &avx512;
    } else {
      return &avx2;
    }
  }
  static R call(A... a) {
    static constexpr Form forms[3] = {&portable, &avx2, widest()};
    return forms[clone_tier()](a...);
  }
};

}  // namespace detail
}  // namespace ovix

#define OVIX_CPU_UNPAREN(...) __VA_ARGS__
#define OVIX_CPU_CLONES_DEFINE(head, widest, ret, name, targs, params, args)                                   \
  head __attribute__((always_inline)) inline ret name##_clone_body params;                                     \
  head ret name params {                                                                                       \
    return ::ovix::detail::CpuClones<widest, static_cast<ret(*) params>(&name##_clone_body targs)>::call args; \
  }                                                                                                            \
  head __attribute__((always_inline)) inline ret name##_clone_body params
#define OVIX_CPU_CLONES(ret, name, params, args) OVIX_CPU_CLONES_DEFINE(, OVIX_CPU_TIER_AVX2, ret, name, , params, args)
#define OVIX_CPU_CLONES_WIDE(ret, name, params, args) \
  OVIX_CPU_CLONES_DEFINE(, OVIX_CPU_TIER_AVX512, ret, name, , params, args)
#define OVIX_CPU_CLONES_T(tparams, targs, ret, name, params, args)                                                     \
  OVIX_CPU_CLONES_DEFINE(template <OVIX_CPU_UNPAREN tparams>, OVIX_CPU_TIER_AVX2, ret, name, <OVIX_CPU_UNPAREN targs>, \
                         params, args)
#define OVIX_CPU_CLONES_WIDE_T(tparams, targs, ret, name, params, args)                        \
  OVIX_CPU_CLONES_DEFINE(template <OVIX_CPU_UNPAREN tparams>, OVIX_CPU_TIER_AVX512, ret, name, \
                         <OVIX_CPU_UNPAREN targs>, params, args)
