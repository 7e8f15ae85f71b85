#pragma once
// The depth table of the library: one row per depth code with its C++ element type, one switch
// (visit_depth) that hands a generic lambda a value of that type, and the saturating conversions
// element-wise kernels use.  A kernel is written once as a template and instantiated through
// visit_depth for the eight depths.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "ovix/core/base.h"
#include "half.h"

namespace ovix {
namespace detail {

template <class T>
struct depth_tag {
  using type = T;
};

// (depth code, element type)
#define OVIX_DEPTH_TABLE(X) \
  X(OV_8U, uint8_t)         \
  X(OV_8S, int8_t)          \
  X(OV_16U, uint16_t)       \
  X(OV_16S, int16_t)        \
  X(OV_32S, int32_t)        \
  X(OV_32F, float)          \
  X(OV_64F, double)         \
  X(OV_16F, float16)

// Calls f(depth_tag<T>{}) for the element type T of depth (0..7; the code is masked to 3 bits).
template <class F>
decltype(auto) visit_depth(int depth, F&& f) {
  switch (depth & 7) {
#define OVIX_DEPTH_CASE(code, T) \
  case code:                     \
    return f(depth_tag<T>{});
    OVIX_DEPTH_TABLE(OVIX_DEPTH_CASE)
#undef OVIX_DEPTH_CASE
  }
  return f(depth_tag<uint8_t>{});  // unreachable: all eight codes are cases
}

// An element of N bytes moved as a whole (the sizes without an integer type).
template <size_t N>
struct Bytes {
  unsigned char b[N];
};

// (element size in bytes, type that moves such an element): the sizes of the elements of one to
// four channels of every depth.
#define OVIX_ELEM_SIZE_TABLE(X) \
  X(1, uint8_t)                 \
  X(2, uint16_t)                \
  X(3, Bytes<3>)                \
  X(4, uint32_t)                \
  X(6, Bytes<6>)                \
  X(8, uint64_t)                \
  X(12, Bytes<12>)              \
  X(16, Bytes<16>)              \
  X(24, Bytes<24>)              \
  X(32, Bytes<32>)

// Calls f(depth_tag<E>{}) with E the type of the table that moves an element of esz bytes, or
// f(depth_tag<void>{}) for sizes outside the table (the caller copies those byte by byte).
template <class F>
decltype(auto) visit_elem_size(size_t esz, F&& f) {
  switch (esz) {
#define OVIX_ELEM_SIZE_CASE(size, E) \
  case size:                         \
    return f(depth_tag<E>{});
    OVIX_ELEM_SIZE_TABLE(OVIX_ELEM_SIZE_CASE)
#undef OVIX_ELEM_SIZE_CASE
    default:
      return f(depth_tag<void>{});
  }
}

// Conversion to T that clamps to T's range and rounds to nearest (ties to even) for integer
// targets; NaN becomes 0.  Never a plain cast, whose out-of-range result is undefined.
template <class T>
inline T saturate_cast(double v) {
  if constexpr (std::is_same_v<T, float16>) {
    return float16{float_to_half(static_cast<float>(v))};
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v);
  } else {
    if (std::isnan(v)) return T(0);
    const double r = std::nearbyint(v);
    if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
  }
}

template <class T>
inline double to_double(T v) {
  if constexpr (std::is_same_v<T, float16>) {
    return half_to_float(v.bits);
  } else {
    return static_cast<double>(v);
  }
}

}  // namespace detail
}  // namespace ovix
