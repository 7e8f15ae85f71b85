// Byte-to-byte table lookup with AVX-512 VBMI (two 128-entry byte permutes per 64 bytes) and AVX2
// (sixteen 16-entry shuffles per 32 bytes, one per high nibble).  The plain loop stays the
// fallback for other CPUs and the oracle of the tests.

#include "engine/kernels/byte_lut.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/detail/cpu_targets.h"

namespace ovix {
namespace detail {
namespace {

void byte_lut_plain(const uint8_t* table, const uint8_t* s, uint8_t* d, size_t n) {
  for (size_t i = 0; i < n; ++i) d[i] = table[s[i]];
}

#if defined(__x86_64__)

// GCC 12's AVX-512 intrinsics pass self-initialised "undefined" vectors, which its own
// -Wmaybe-uninitialized reports at every call.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

OVIX_TARGET_AVX512_VBMI void byte_lut_vbmi(const uint8_t* table, const uint8_t* s,
                                                                          uint8_t* d, size_t n) {
  const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i x = _mm512_loadu_si512(s + i);
    // Bits 0-6 pick one of 128 entries of each half; bit 7 picks the half.
    const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
    _mm512_storeu_si512(d + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
  }
  if (i < n) {
    const __mmask64 m = (~__mmask64{0}) >> (64 - (n - i));
    const __m512i x = _mm512_maskz_loadu_epi8(m, s + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
    _mm512_mask_storeu_epi8(d + i, m, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
  }
}

#pragma GCC diagnostic pop

OVIX_TARGET_AVX2 void byte_lut_avx2(const uint8_t* table, const uint8_t* s, uint8_t* d, size_t n) {
  __m256i rows[16];  // entries 16h .. 16h + 15, in both lanes
  for (int h = 0; h < 16; ++h)
    rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i lo = _mm256_and_si256(x, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    __m256i r = _mm256_setzero_si256();
    for (int h = 0; h < 16; ++h) {
      const __m256i pick = _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(h)));
      r = _mm256_or_si256(r, _mm256_and_si256(pick, _mm256_shuffle_epi8(rows[h], lo)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r);
  }
  byte_lut_plain(table, s + i, d + i, n - i);
}

#endif

}  // namespace

const std::vector<TieredByteLut>& byte_lut_tiers() {
  static const std::vector<TieredByteLut> kernels = [] {
    std::vector<TieredByteLut> k;
#if defined(__x86_64__)
    if (cpu_has_vbmi()) k.push_back({OVIX_CPU_TIER_AVX512, &byte_lut_vbmi});
    if (cpu_has_tier(OVIX_CPU_TIER_AVX2)) k.push_back({OVIX_CPU_TIER_AVX2, &byte_lut_avx2});
#endif
    k.push_back({OVIX_CPU_TIER_BASELINE, &byte_lut_plain});
    return k;
  }();
  return kernels;
}

ByteLutKernel byte_lut_kernel() {
  for (const TieredByteLut& k : byte_lut_tiers()) {
    if (k.tier <= kernel_tier_limit()) return k.fn;
  }
  return &byte_lut_plain;
}

}  // namespace detail
}  // namespace ovix
