// Kernels of flood fills with a floating range (detail/flood_near.h), compiled for AVX2 and for
// any x86-64 with the choice made at run time.

#include "imgproc/contours/detail/flood_near.h"

#include "core/detail/cpu_targets.h"

#include <emmintrin.h>

namespace ovix {
namespace detail {
namespace {

// Bits of N bytes (16 or 64) of 0 or 0xFF.
template <int N>
inline uint64_t bits_of(const unsigned char* ok) {
  uint64_t bits = 0;
  for (int k = 0; k < N / 16; ++k) {
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(ok + 16 * k));
    bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(w))) << (16 * k);
  }
  return bits;
}

// Bit i: pixel v + i joins next to ref + i (its mask byte m[i] is zero), i < N (16 or 64).
template <int N, class T, int CN>
inline uint64_t classify_near(const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t) {
  alignas(16) unsigned char ok[N];
  for (int i = 0; i < N; ++i) ok[i] = ((m[i] == 0) & near(t, ref + i * CN, v + i * CN)) ? 0xFF : 0;
  return bits_of<N>(ok);
}

// The same for the three refs ref + i, ref + i + 1 and ref + i + 2 of pixel v + i at once, each
// result ANDed with its bits of where[].
template <int N, class T, int CN>
inline uint64_t classify_near3(const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t,
                               const uint64_t* where) {
  alignas(16) unsigned char ok[3][N];
  for (int i = 0; i < N; ++i) {
    const unsigned char free = m[i] == 0 ? 0xFF : 0;
    for (int d = 0; d < 3; ++d) ok[d][i] = near(t, ref + (i + d) * CN, v + i * CN) ? free : 0;
  }
  return (bits_of<N>(ok[0]) & where[0]) | (bits_of<N>(ok[1]) & where[1]) | (bits_of<N>(ok[2]) & where[2]);
}

}  // namespace

#define OVIX_FILL_NEAR(T, CN)                                                                                      \
  OVIX_CPU_CLONES(uint64_t, joining_near,                                                                          \
                  (const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t), (ref, v, m, t)) { \
    return classify_near<64>(ref, v, m, t);                                                                        \
  }                                                                                                                \
  OVIX_CPU_CLONES(uint64_t, joining_near16,                                                                        \
                  (const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t), (ref, v, m, t)) { \
    return classify_near<16>(ref, v, m, t);                                                                        \
  }                                                                                                                \
  OVIX_CPU_CLONES(                                                                                                 \
      uint64_t, joining_near3,                                                                                     \
      (const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t, const uint64_t* where),        \
      (ref, v, m, t, where)) {                                                                                     \
    return classify_near3<64>(ref, v, m, t, where);                                                                \
  }                                                                                                                \
  OVIX_CPU_CLONES(                                                                                                 \
      uint64_t, joining_near3_16,                                                                                  \
      (const T* ref, const T* v, const unsigned char* m, const Tolerance<T, CN>& t, const uint64_t* where),        \
      (ref, v, m, t, where)) {                                                                                     \
    return classify_near3<16>(ref, v, m, t, where);                                                                \
  }
#define OVIX_FILL_NEAR_CN(T) OVIX_FILL_NEAR(T, 1) OVIX_FILL_NEAR(T, 2) OVIX_FILL_NEAR(T, 3) OVIX_FILL_NEAR(T, 4)
OVIX_FILL_NEAR_CN(unsigned char)
OVIX_FILL_NEAR_CN(unsigned short)
OVIX_FILL_NEAR_CN(int)
OVIX_FILL_NEAR_CN(float)
OVIX_FILL_NEAR_CN(double)
#undef OVIX_FILL_NEAR_CN
#undef OVIX_FILL_NEAR

}  // namespace detail
}  // namespace ovix
