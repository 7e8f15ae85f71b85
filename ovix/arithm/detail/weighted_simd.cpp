// The 8-bit weighted sum a * alpha + b * beta + gamma written with AVX-512 and AVX2 intrinsics.
//
// The compiler vectorises the plain functor (arithmetic.cpp) poorly for 8-bit elements: the
// loop mixes bytes and doubles, so it widens 32 bytes at a time through long shuffle chains, and
// it lowers the clamp to compare-and-blend sequences on the converted integers.  This kernel
// widens a few bytes at a time straight to doubles and clamps with max/min.  It gives the plain
// functor's results bit for bit:
//   - the same double operations in the same order, ((a * alpha) + (b * beta)) + gamma, each
//     rounded once (no fused multiply-add);
//   - vroundpd / vrndscalepd in the current rounding mode is std::rint;
//   - max(v, 0) answers its second operand when v is NaN, so NaN gives 0 as in round_to, and
//     min(v, 255) then clamps; the truncating conversions see integers in [0, 255] only.
// The plain functor stays the fallback for other CPUs and the oracle of the tests.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "engine/kernels/elementwise.h"
#include "engine/kernels/row_kernels.h"

namespace ovix {
namespace detail {
namespace {

#if defined(__x86_64__)

inline uint8_t weighted_u8(uint8_t a, uint8_t b, const OpParams& p) {
  return round_to<uint8_t>(static_cast<double>(a) * p.alpha + static_cast<double>(b) * p.beta + p.gamma);
}

// GCC 12's AVX-512 intrinsics pass self-initialised "undefined" vectors, which its own
// -Wmaybe-uninitialized reports at every call.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

OVIX_TARGET_AVX512 inline __m512d widen8(const uint8_t* p) {
  return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

OVIX_TARGET_AVX512 void weighted_u8_avx512(const void* a, const void* b, void* d, size_t n,
                                                           const OpParams& p) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  uint8_t* z = static_cast<uint8_t*>(d);
  const __m512d alpha = _mm512_set1_pd(p.alpha), beta = _mm512_set1_pd(p.beta), gamma = _mm512_set1_pd(p.gamma);
  const __m512d lo = _mm512_setzero_pd(), hi = _mm512_set1_pd(255);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i q[2];
    for (int k = 0; k < 2; ++k) {
      const __m512d sum = _mm512_add_pd(
          _mm512_add_pd(_mm512_mul_pd(widen8(x + i + 8 * k), alpha), _mm512_mul_pd(widen8(y + i + 8 * k), beta)),
          gamma);
      const __m512d r = _mm512_min_pd(_mm512_max_pd(_mm512_roundscale_pd(sum, _MM_FROUND_CUR_DIRECTION), lo), hi);
      q[k] = _mm512_cvttpd_epi32(r);
    }
    const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(q[0]), q[1], 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), _mm512_cvtepi32_epi8(both));
  }
  for (; i < n; ++i) z[i] = weighted_u8(x[i], y[i], p);
}

#pragma GCC diagnostic pop

OVIX_TARGET_AVX2 inline __m256d widen4(const uint8_t* p) {
  int32_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

OVIX_TARGET_AVX2 void weighted_u8_avx2(const void* a, const void* b, void* d, size_t n,
                                                      const OpParams& p) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  uint8_t* z = static_cast<uint8_t*>(d);
  const __m256d alpha = _mm256_set1_pd(p.alpha), beta = _mm256_set1_pd(p.beta), gamma = _mm256_set1_pd(p.gamma);
  const __m256d lo = _mm256_setzero_pd(), hi = _mm256_set1_pd(255);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i q[4];
    for (int k = 0; k < 4; ++k) {
      const __m256d sum = _mm256_add_pd(
          _mm256_add_pd(_mm256_mul_pd(widen4(x + i + 4 * k), alpha), _mm256_mul_pd(widen4(y + i + 4 * k), beta)),
          gamma);
      const __m256d r = _mm256_min_pd(_mm256_max_pd(_mm256_round_pd(sum, _MM_FROUND_CUR_DIRECTION), lo), hi);
      q[k] = _mm256_cvttpd_epi32(r);
    }
    const __m128i words = _mm_packus_epi16(_mm_packus_epi32(q[0], q[1]), _mm_packus_epi32(q[2], q[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), words);
  }
  for (; i < n; ++i) z[i] = weighted_u8(x[i], y[i], p);
}

#endif

}  // namespace

std::vector<TieredKernel> weighted_u8_simd_kernels() {
  std::vector<TieredKernel> kernels;
#if defined(__x86_64__)
  if (cpu_has_tier(OVIX_CPU_TIER_AVX512)) kernels.push_back({OVIX_CPU_TIER_AVX512, &weighted_u8_avx512});
  if (cpu_has_tier(OVIX_CPU_TIER_AVX2)) kernels.push_back({OVIX_CPU_TIER_AVX2, &weighted_u8_avx2});
#endif
  return kernels;
}

}  // namespace detail
}  // namespace ovix
