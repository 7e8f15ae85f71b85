#pragma once
// Loads and saturating stores shared by the hand-written AVX2 filter kernels (linear_fixed.cpp,
// box.cpp): bytes widened to 16-bit lanes, and 16- or 32-bit lanes in their natural order
// stored to any integer depth with the saturation of saturate_cast (the packing instructions
// saturate exactly so; two packs in a row clamp as one would).  Only functions compiled for
// AVX2 call them, and only once avx2_kernels_available() has said yes.

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "core/detail/cpu_targets.h"

namespace ovix {
namespace detail {
namespace avx2 {

// Each row of an image of 4 KB or more starts a new page, where the hardware prefetchers stop
// and restart: the kernels that stream rows ask for the next row's lines while they work on the
// current one, one line per call (prefetching never faults, whatever the address).
OVIX_TARGET_AVX2_INLINE void prefetch_line(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); }

// 16 bytes from p, zero- or sign-extended to 16-bit lanes.
template <class S>
OVIX_TARGET_AVX2_INLINE __m256i widen_bytes(const S* p) {
  static_assert(sizeof(S) == 1, "bytes only");
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (std::is_signed_v<S>) {
    return _mm256_cvtepi8_epi16(v);
  } else {
    return _mm256_cvtepu8_epi16(v);
  }
}

// Eight values of 32-bit lanes r0 (elements 0..7) and r1 (8..15) stored as 16 elements of D,
// saturated.
template <class D>
OVIX_TARGET_AVX2_INLINE void store_dwords(D* out, __m256i r0, __m256i r1) {
  if constexpr (sizeof(D) == 4) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), r1);
  } else if constexpr (sizeof(D) == 2) {
    const __m256i w = std::is_signed_v<D> ? _mm256_packs_epi32(r0, r1) : _mm256_packus_epi32(r0, r1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(w, 0xD8));
  } else {
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packs_epi32(r0, r1), 0xD8);
    const __m256i b = std::is_signed_v<D> ? _mm256_packs_epi16(w, w) : _mm256_packus_epi16(w, w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(_mm256_permute4x64_epi64(b, 0x08)));
  }
}

// 16 values of 16-bit lanes in their natural order stored as D, saturated (float: converted).
template <class D>
OVIX_TARGET_AVX2_INLINE void store_words(D* out, __m256i w) {
  if constexpr (std::is_same_v<D, float>) {
    _mm256_storeu_ps(out, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(w))));
    _mm256_storeu_ps(out + 8, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(w, 1))));
  } else if constexpr (sizeof(D) == 4) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepi16_epi32(_mm256_castsi256_si128(w)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(w, 1)));
  } else if constexpr (std::is_same_v<D, int16_t>) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), w);
  } else if constexpr (std::is_same_v<D, uint16_t>) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_max_epi16(w, _mm256_setzero_si256()));
  } else {
    const __m256i b = std::is_signed_v<D> ? _mm256_packs_epi16(w, w) : _mm256_packus_epi16(w, w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(_mm256_permute4x64_epi64(b, 0x08)));
  }
}

}  // namespace avx2
}  // namespace detail
}  // namespace ovix

#endif
