#pragma once
// Lane helpers of the hand-written AVX2 colour kernels: 16 interleaved 8-bit pixels (3 or 4
// channels) to and from one 16-byte plane per channel, and byte planes to and from float lanes.
// Include only from sources whose kernels run after avx2_kernels_available().

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "core/detail/cpu_targets.h"

namespace ovix {
namespace detail {
namespace color {
namespace lanes {

// Byte shuffles (pshufb; -128 clears the byte) that gather channel k of 16 pixels from the
// vectors holding them, and that spread channel planes back into pixels.
struct ShuffleTables {
  alignas(16) int8_t split3[3][3][16];  // [channel][source vector][byte]
  alignas(16) int8_t join3[3][3][16];   // [output vector][channel][byte]
  alignas(16) int8_t split4[4][4][16];
  alignas(16) int8_t join4[4][4][16];
  alignas(16) int8_t spread[4][16];  // [quarter][byte]: bytes 4 q .. 4 q + 3 to dword lanes
};

constexpr ShuffleTables make_shuffle_tables() {
  ShuffleTables t{};
  for (int k = 0; k < 3; ++k) {
    for (int v = 0; v < 3; ++v) {
      for (int j = 0; j < 16; ++j) {
        const int at = 3 * j + k;  // byte of channel k of pixel j in the 48 bytes
        t.split3[k][v][j] = static_cast<int8_t>(at / 16 == v ? at % 16 : -128);
        const int out = 16 * v + j;  // output byte: channel out % 3 of pixel out / 3
        t.join3[v][k][j] = static_cast<int8_t>(out % 3 == k ? out / 3 : -128);
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    for (int v = 0; v < 4; ++v) {
      for (int j = 0; j < 16; ++j) {
        t.split4[k][v][j] = static_cast<int8_t>(j / 4 == v ? 4 * (j % 4) + k : -128);
        const int out = 16 * v + j;
        t.join4[v][k][j] = static_cast<int8_t>(out % 4 == k ? out / 4 : -128);
      }
    }
  }
  for (int q = 0; q < 4; ++q) {
    for (int j = 0; j < 16; ++j) t.spread[q][j] = static_cast<int8_t>(j % 4 == 0 ? 4 * q + j / 4 : -128);
  }
  return t;
}

inline constexpr ShuffleTables kShuffles = make_shuffle_tables();

OVIX_TARGET_AVX2 inline __m128i mask_of(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// The first three channels of 16 pixels of cn (3 or 4) bytes at p, one plane each.
OVIX_TARGET_AVX2 inline void split_pixels(const uint8_t* p, int cn, __m128i plane[3]) {
  const __m128i* v = reinterpret_cast<const __m128i*>(p);
  if (cn == 3) {
    const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1), c = _mm_loadu_si128(v + 2);
    for (int k = 0; k < 3; ++k) {
      const auto& m = kShuffles.split3[k];
      plane[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask_of(m[0])), _mm_shuffle_epi8(b, mask_of(m[1]))),
                              _mm_shuffle_epi8(c, mask_of(m[2])));
    }
  } else {
    const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1), c = _mm_loadu_si128(v + 2),
                  d = _mm_loadu_si128(v + 3);
    for (int k = 0; k < 3; ++k) {
      const auto& m = kShuffles.split4[k];
      plane[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask_of(m[0])), _mm_shuffle_epi8(b, mask_of(m[1]))),
                              _mm_or_si128(_mm_shuffle_epi8(c, mask_of(m[2])), _mm_shuffle_epi8(d, mask_of(m[3]))));
    }
  }
}

// 16 pixels of cn (3 or 4) bytes at p from three planes; a fourth channel is 255.
OVIX_TARGET_AVX2 inline void join_pixels(const __m128i plane[3], int cn, uint8_t* p) {
  __m128i* v = reinterpret_cast<__m128i*>(p);
  if (cn == 3) {
    for (int o = 0; o < 3; ++o) {
      const auto& m = kShuffles.join3[o];
      _mm_storeu_si128(v + o, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(plane[0], mask_of(m[0])),
                                                        _mm_shuffle_epi8(plane[1], mask_of(m[1]))),
                                           _mm_shuffle_epi8(plane[2], mask_of(m[2]))));
    }
  } else {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (int o = 0; o < 4; ++o) {
      const auto& m = kShuffles.join4[o];
      _mm_storeu_si128(v + o, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(plane[0], mask_of(m[0])),
                                                        _mm_shuffle_epi8(plane[1], mask_of(m[1]))),
                                           _mm_or_si128(_mm_shuffle_epi8(plane[2], mask_of(m[2])), alpha)));
    }
  }
}

// Two blocks of 16 pixels at once: the block at p in the low 128-bit lane of each plane, the
// next block (16 cn bytes further) in the high lane, so every byte shuffle serves 32 pixels.
OVIX_TARGET_AVX2 inline __m256i both_lanes(const int8_t* m) { return _mm256_broadcastsi128_si256(mask_of(m)); }

OVIX_TARGET_AVX2 inline void split_pixels32(const uint8_t* p, int cn, __m256i plane[3]) {
  const __m128i* lo = reinterpret_cast<const __m128i*>(p);
  const __m128i* hi = reinterpret_cast<const __m128i*>(p + 16 * cn);
  __m256i v[4];
  for (int i = 0; i < cn; ++i) {
    v[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(lo + i)), _mm_loadu_si128(hi + i), 1);
  }
  for (int k = 0; k < 3; ++k) {
    if (cn == 3) {
      const auto& m = kShuffles.split3[k];
      plane[k] = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(v[0], both_lanes(m[0])), _mm256_shuffle_epi8(v[1], both_lanes(m[1]))),
          _mm256_shuffle_epi8(v[2], both_lanes(m[2])));
    } else {
      const auto& m = kShuffles.split4[k];
      plane[k] = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(v[0], both_lanes(m[0])), _mm256_shuffle_epi8(v[1], both_lanes(m[1]))),
          _mm256_or_si256(_mm256_shuffle_epi8(v[2], both_lanes(m[2])), _mm256_shuffle_epi8(v[3], both_lanes(m[3]))));
    }
  }
}

// 32 pixels of 3 bytes at p from three planes laid out as split_pixels32 gives them.
OVIX_TARGET_AVX2 inline void join_pixels32_3(const __m256i plane[3], uint8_t* p) {
  __m128i* lo = reinterpret_cast<__m128i*>(p);
  __m128i* hi = reinterpret_cast<__m128i*>(p + 48);
  for (int o = 0; o < 3; ++o) {
    const auto& m = kShuffles.join3[o];
    const __m256i v = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(plane[0], both_lanes(m[0])), _mm256_shuffle_epi8(plane[1], both_lanes(m[1]))),
        _mm256_shuffle_epi8(plane[2], both_lanes(m[2])));
    _mm_storeu_si128(lo + o, _mm256_castsi256_si128(v));
    _mm_storeu_si128(hi + o, _mm256_extracti128_si256(v, 1));
  }
}

// Bytes 4 q .. 4 q + 3 of each 128-bit lane of a plane as the dword lanes of that lane.
template <int Q>
OVIX_TARGET_AVX2 inline __m256i spread_quarter(__m256i plane) {
  return _mm256_shuffle_epi8(plane, both_lanes(kShuffles.spread[Q]));
}

// The inverse for four vectors of dwords in 0..255, quarters 0 to 3: one plane.
OVIX_TARGET_AVX2 inline __m256i gather_quarters(__m256i q0, __m256i q1, __m256i q2, __m256i q3) {
  return _mm256_packus_epi16(_mm256_packus_epi32(q0, q1), _mm256_packus_epi32(q2, q3));
}

// Bytes 0..7 and 8..15 of a plane as floats.
OVIX_TARGET_AVX2 inline __m256 low_floats(__m128i bytes) { return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)); }
OVIX_TARGET_AVX2 inline __m256 high_floats(__m128i bytes) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(bytes, bytes)));
}

// The engine's rounding store of natural values in stored units, 8 lanes: clamp to [0, 255]
// (NaN to 0: max answers its second operand), add one half, truncate.
OVIX_TARGET_AVX2 inline __m256i round_store_u8(__m256 v) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.f));
  return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
}

// Two vectors of 8 integers in 0..255 as one plane of 16 bytes.
OVIX_TARGET_AVX2 inline __m128i narrow_u8(__m256i lo, __m256i hi) {
  const __m128i a = _mm_packus_epi32(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
  const __m128i b = _mm_packus_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
  return _mm_packus_epi16(a, b);
}

}  // namespace lanes
}  // namespace color
}  // namespace detail
}  // namespace ovix

#endif
