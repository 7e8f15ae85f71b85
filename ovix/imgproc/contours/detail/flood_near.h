#pragma once
// The joining test of flood fills with a floating range, and its kernels: bit words of 16 or 64
// pixels each tested against a filled neighbour.

#include <cstdint>
#include <type_traits>

namespace ovix {
namespace detail {

// A floating range of non-zero width: a pixel joins when it lies within [ref - lo, ref + up] of a
// filled neighbour ref.  The tests of 64 pixels against their refs at one offset (the pixel before
// or after in the row, or the pixel of the span grown from) give a bit word: "unmasked and every
// channel within the range of its ref".  Integer images compare integer differences, wide enough
// for any two pixels (the bounds rounded inwards and clipped to the largest difference).

template <class T>
struct DiffOf {
  using type = double;
};
template <>
struct DiffOf<unsigned char> {
  using type = int16_t;
};
template <>
struct DiffOf<unsigned short> {
  using type = int32_t;
};
template <>
struct DiffOf<int> {
  using type = int64_t;
};

template <class T, int CN>
struct Tolerance {
  using D = typename DiffOf<T>::type;
  D lo[CN], up[CN];  // integers: v - ref in [-lo, up]; floating point: v in [ref - lo, ref + up]
};

template <class T, int CN>
inline bool near(const Tolerance<T, CN>& t, const T* ref, const T* v) {
  using D = typename Tolerance<T, CN>::D;
  bool ok = true;
  for (int c = 0; c < CN; ++c) {
    if (std::is_integral<T>::value) {
      const D d = static_cast<D>(static_cast<D>(v[c]) - static_cast<D>(ref[c]));
      ok &= (d >= static_cast<D>(-t.lo[c])) & (d <= t.up[c]);
    } else {
      const double x = static_cast<double>(v[c]), r = static_cast<double>(ref[c]);
      ok &= (x >= r - static_cast<double>(t.lo[c])) & (x <= r + static_cast<double>(t.up[c]));
    }
  }
  return ok;
}

// Bit i < N (64, or 16 for the names ending in 16): pixel v + i is unmarked (m[i] == 0) and joins
// next to ref + i; the near3 kernels OR the results for the refs ref + i + d (d = 0, 1, 2), each
// ANDed with where[d].  Every pixel and ref read lies in the caller's row.
#define OVIX_FLOOD_NEAR_DECLARE(T, CN)                                                                   \
  uint64_t joining_near(const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t);    \
  uint64_t joining_near16(const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t);  \
  uint64_t joining_near3(const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t,    \
                         const uint64_t* where);                                                         \
  uint64_t joining_near3_16(const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t, \
                            const uint64_t* where);
#define OVIX_FLOOD_NEAR_DECLARE_CN(T) \
  OVIX_FLOOD_NEAR_DECLARE(T, 1)       \
  OVIX_FLOOD_NEAR_DECLARE(T, 2) OVIX_FLOOD_NEAR_DECLARE(T, 3) OVIX_FLOOD_NEAR_DECLARE(T, 4)
OVIX_FLOOD_NEAR_DECLARE_CN(unsigned char)
OVIX_FLOOD_NEAR_DECLARE_CN(unsigned short)
OVIX_FLOOD_NEAR_DECLARE_CN(int)
OVIX_FLOOD_NEAR_DECLARE_CN(float)
OVIX_FLOOD_NEAR_DECLARE_CN(double)
#undef OVIX_FLOOD_NEAR_DECLARE_CN
#undef OVIX_FLOOD_NEAR_DECLARE

}  // namespace detail
}  // namespace ovix
