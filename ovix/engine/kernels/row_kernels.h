#pragma once
// Row kernels of the element-wise engine: an operation supplies a functor with
//   template <class T> static R apply(T a, T b, const OpParams& p)
// (R is T, or uint8_t for the comparisons) and OVIX_DEFINE_KERNELS turns it into one row loop per
// depth.  Each loop is compiled for several instruction sets (OVIX_CPU_CLONES) and the best one
// the running CPU has within the kernel tier limit runs; the loops are plain so that the compiler
// vectorises them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "engine/kernels/elementwise.h"

namespace ovix {
namespace detail {

// Clamps an exact wider integer to T's range.
template <class T, class W>
inline T clamp_to(W v) {
  constexpr W lo = static_cast<W>(std::numeric_limits<T>::min());
  constexpr W hi = static_cast<W>(std::numeric_limits<T>::max());
  return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

// Rounds to nearest (ties to even in the default rounding mode) and clamps to T's range; NaN gives
// 0 and +-inf the range's ends.  Written without branches so that it vectorises.
template <class T>
inline T round_to(double v) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v);
  } else {
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    double r = std::rint(v);
    r = r == r ? r : 0.0;
    r = r < lo ? lo : r;
    r = r > hi ? hi : r;
    return static_cast<T>(r);
  }
}

// Integer type wide enough for the exact sum or difference of two T.
template <class T>
using exact_sum_t = std::conditional_t<(sizeof(T) < 4), int, int64_t>;

template <class T>
using same_t = T;
template <class T>
using mask_t = uint8_t;

template <class Op, class T, class R>
__attribute__((always_inline)) inline void binary_row(const void* a, const void* b, void* d, size_t n,
                                                      const OpParams& p) {
  const T* x = static_cast<const T*>(a);
  const T* y = static_cast<const T*>(b);
  R* z = static_cast<R*>(d);
  for (size_t i = 0; i < n; ++i) z[i] = Op::template apply<T>(x[i], y[i], p);
}

#define OVIX_ROW_FN(Op, Out, T, suffix)                                                                      \
  OVIX_CPU_CLONES(void, Op##_##suffix, (const void* a, const void* b, void* d, size_t n, const OpParams& p), \
                  (a, b, d, n, p)) {                                                                         \
    binary_row<Op, T, Out<T>>(a, b, d, n, p);                                                                \
  }

// Defines the row loops of functor Op for the seven computing depths and the table
// Op##_kernels indexed by depth (16F computes in 32F and has no entry).
#define OVIX_DEFINE_KERNELS(Op, Out)                                                              \
  OVIX_ROW_FN(Op, Out, uint8_t, u8)                                                               \
  OVIX_ROW_FN(Op, Out, int8_t, s8)                                                                \
  OVIX_ROW_FN(Op, Out, uint16_t, u16)                                                             \
  OVIX_ROW_FN(Op, Out, int16_t, s16)                                                              \
  OVIX_ROW_FN(Op, Out, int32_t, s32)                                                              \
  OVIX_ROW_FN(Op, Out, float, f32)                                                                \
  OVIX_ROW_FN(Op, Out, double, f64)                                                               \
  const KernelRow Op##_kernels{                                                                   \
      {Op##_u8, Op##_s8, Op##_u16, Op##_s16, Op##_s32, Op##_f32, Op##_f64, nullptr}};

// The same for operations defined on floating-point elements only: the table has the 32F and 64F
// loops and no others.
#define OVIX_DEFINE_FLOAT_KERNELS(Op)                                                              \
  OVIX_ROW_FN(Op, same_t, float, f32)                                                             \
  OVIX_ROW_FN(Op, same_t, double, f64)                                                            \
  const KernelRow Op##_kernels{{nullptr, nullptr, nullptr, nullptr, nullptr, Op##_f32, Op##_f64, nullptr}};

// The same for float operations whose arithmetic is long (exp's polynomial): their loops are
// compiled for AVX-512 as well, whose wider vectors give the out-of-order core twice the
// elements in flight.
#define OVIX_DEFINE_LONG_FLOAT_KERNELS(Op)                                                                   \
  OVIX_CPU_CLONES_WIDE(void, Op##_f32, (const void* a, const void* b, void* d, size_t n, const OpParams& p), \
                       (a, b, d, n, p)) {                                                                    \
    binary_row<Op, float, float>(a, b, d, n, p);                                                             \
  }                                                                                                          \
  OVIX_ROW_FN(Op, same_t, double, f64)                                                                       \
  const KernelRow Op##_kernels{{nullptr, nullptr, nullptr, nullptr, nullptr, Op##_f32, Op##_f64, nullptr}};

// A hand-written kernel and the CPU tier it needs (core/detail/cpu_targets.h).
struct TieredKernel {
  int tier;
  RowKernel fn;
};

// The hand-vectorised 8-bit weighted sums (weighted_simd.cpp) the running CPU can execute, best
// first; none where it lacks the instructions.  Callers take the first the tier limit allows.
std::vector<TieredKernel> weighted_u8_simd_kernels();

}  // namespace detail
}  // namespace ovix
