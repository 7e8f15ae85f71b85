#pragma once
// Loads and saturating stores shared by the hand-written AVX-512 filter kernels (linear_fixed.cpp,
// box.cpp), 32 elements of a row per vector: bytes widened to 16-bit lanes and 16-bit lanes
// stored as bytes with the saturation of saturate_cast.  The masked forms take the last, partial
// vector of a row, so no kernel needs a scalar tail.  Only functions compiled for x86-64-v4 call
// them, and only once avx512_kernels_available() has said yes.

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/detail/cpu_targets.h"

namespace ovix {
namespace detail {
namespace avx512 {

// The lanes of the first n (< 32) elements.
OVIX_TARGET_AVX512_INLINE __mmask32 first_lanes(size_t n) { return static_cast<__mmask32>((uint64_t{1} << n) - 1); }

// 32 bytes from p (those of mask m only, the others zero), zero- or sign-extended to 16-bit lanes.
template <class S>
OVIX_TARGET_AVX512_INLINE __m512i widen_bytes(const S* p, __mmask32 m) {
  static_assert(sizeof(S) == 1, "bytes only");
  const __m256i v = _mm256_maskz_loadu_epi8(m, p);
  if constexpr (std::is_signed_v<S>) {
    return _mm512_cvtepi8_epi16(v);
  } else {
    return _mm512_cvtepu8_epi16(v);
  }
}

template <class S>
OVIX_TARGET_AVX512_INLINE __m512i widen_bytes(const S* p) {
  static_assert(sizeof(S) == 1, "bytes only");
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (std::is_signed_v<S>) {
    return _mm512_cvtepi8_epi16(v);
  } else {
    return _mm512_cvtepu8_epi16(v);
  }
}

OVIX_TARGET_AVX512_INLINE __m512i load_words(const void* p) { return _mm512_loadu_si512(p); }

OVIX_TARGET_AVX512_INLINE __m512i load_words(const void* p, __mmask32 m) { return _mm512_maskz_loadu_epi16(m, p); }

// Outputs of at least this many bytes are written around the caches (non-temporal stores, where
// a vector falls on a whole cache line), which saves reading each line in before writing it: they
// would not stay in the caches anyway, while smaller ones are likely read back from there soon.
constexpr size_t kStreamingBytes = size_t{8} << 20;

// 64 values of two vectors of 16-bit lanes (elements 0..31, 32..63) stored as bytes, saturated;
// `stream`: around the caches when out is aligned (the kernel then ends with _mm_sfence).
template <class D>
OVIX_TARGET_AVX512_INLINE void store_words_pair(D* out, __m512i w0, __m512i w1, bool stream = false) {
  static_assert(sizeof(D) == 1, "bytes only");
  const __m512i b = std::is_signed_v<D> ? _mm512_packs_epi16(w0, w1) : _mm512_packus_epi16(w0, w1);
  const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
  const __m512i v = _mm512_maskz_permutexvar_epi64(0xFF, order, b);  // (maskz: GCC 12 warns on the plain form)
  if (stream && reinterpret_cast<uintptr_t>(out) % 64 == 0) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(out), v);
  } else {
    _mm512_storeu_si512(out, v);
  }
}

// The elements of mask m of a vector of 16-bit lanes stored as bytes, saturated.
template <class D>
OVIX_TARGET_AVX512_INLINE void store_words(D* out, __m512i w, __mmask32 m) {
  static_assert(sizeof(D) == 1, "bytes only");
  if constexpr (std::is_signed_v<D>) {
    _mm512_mask_cvtsepi16_storeu_epi8(out, m, w);
  } else {
    // words above 255 and below 0 (as signed) clamp as packus would
    _mm512_mask_cvtusepi16_storeu_epi8(out, m, _mm512_max_epi16(w, _mm512_setzero_si512()));
  }
}

}  // namespace avx512
}  // namespace detail
}  // namespace ovix

#endif
