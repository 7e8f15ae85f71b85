#pragma once
// Lane helpers of the hand-written AVX-512 colour kernels (with the byte permutes of VBMI): 64
// interleaved 8-bit pixels to and from one 64-byte plane per channel, and planes to and from
// four vectors of 16 dword or float lanes.  Include only from sources whose kernels run after
// avx512_vbmi_kernels_available().

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics start many results from _mm512_undefined_*(), a self-initialised
// variable that its flow analysis reports as (maybe) uninitialised once they are inlined.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <cstdint>

#include "core/detail/cpu_targets.h"
#include "imgproc/color/detail/byte_lanes.h"

namespace ovix {
namespace detail {
namespace color {
namespace lanes512 {

// Byte permutes between 64 pixels of 3 or 4 interleaved channels and one 64-byte plane per
// channel.  A permute reads two registers (128 bytes); three registers of pixels take a second,
// masked permute for the bytes of the third.
struct PermuteTables {
  alignas(64) uint8_t split3[3][2][64];  // [channel][0: from vectors 0, 1; 1: from vector 2]
  uint64_t split3_second[3];             // the plane bytes that come from vector 2
  alignas(64) uint8_t split4[3][64];     // from vectors 0, 1 for pixels 0-31, 2, 3 for 32-63
  alignas(64) uint8_t join3[3][2][64];   // [output vector][0: from planes 0, 1; 1: from plane 2]
  uint64_t join3_second[3];              // the output bytes that come from plane 2
  alignas(64) uint8_t join4[4][2][64];   // the same for 4 channels, the fourth a constant
  uint64_t join4_second[4], join4_fourth[4];
};

constexpr PermuteTables make_permute_tables() {
  PermuteTables t{};
  for (int c = 0; c < 3; ++c) {
    for (int j = 0; j < 64; ++j) {
      const int at = 3 * j + c;
      t.split3[c][0][j] = static_cast<uint8_t>(at < 128 ? at : 0);
      t.split3[c][1][j] = static_cast<uint8_t>(at < 128 ? 0 : at - 128);
      if (at >= 128) t.split3_second[c] |= uint64_t{1} << j;
      t.split4[c][j] = static_cast<uint8_t>((4 * j + c) & 127);
    }
  }
  for (int o = 0; o < 3; ++o) {
    for (int j = 0; j < 64; ++j) {
      const int at = 64 * o + j, channel = at % 3, pixel = at / 3;
      t.join3[o][0][j] = static_cast<uint8_t>(channel < 2 ? 64 * channel + pixel : 0);
      t.join3[o][1][j] = static_cast<uint8_t>(channel < 2 ? 0 : pixel);
      if (channel == 2) t.join3_second[o] |= uint64_t{1} << j;
    }
  }
  for (int o = 0; o < 4; ++o) {
    for (int j = 0; j < 64; ++j) {
      const int at = 64 * o + j, channel = at % 4, pixel = at / 4;
      t.join4[o][0][j] = static_cast<uint8_t>(channel < 2 ? 64 * channel + pixel : 0);
      t.join4[o][1][j] = static_cast<uint8_t>(channel == 2 ? pixel : 0);
      if (channel == 2) t.join4_second[o] |= uint64_t{1} << j;
      if (channel == 3) t.join4_fourth[o] |= uint64_t{1} << j;
    }
  }
  return t;
}

inline constexpr PermuteTables kPermutes = make_permute_tables();

OVIX_TARGET_AVX512_VBMI inline __m512i table(const uint8_t* p) { return _mm512_load_si512(p); }

template <int SCN>
OVIX_TARGET_AVX512_VBMI inline void split_pixels64(const uint8_t* p, __m512i plane[3]) {
  __m512i v[SCN];
  for (int i = 0; i < SCN; ++i) v[i] = _mm512_loadu_si512(p + 64 * i);
  for (int c = 0; c < 3; ++c) {
    if (SCN == 3) {
      const __m512i first = _mm512_permutex2var_epi8(v[0], table(kPermutes.split3[c][0]), v[1]);
      plane[c] = _mm512_mask_permutexvar_epi8(first, kPermutes.split3_second[c], table(kPermutes.split3[c][1]), v[2]);
    } else {
      const __m512i index = table(kPermutes.split4[c]);
      plane[c] = _mm512_mask_blend_epi8(0xffffffff00000000ull, _mm512_permutex2var_epi8(v[0], index, v[1]),
                                        _mm512_permutex2var_epi8(v[2], index, v[3]));
    }
  }
}

// 64 pixels of cn (3 or 4) bytes at p from three planes; a fourth channel is 255.
template <int CN>
OVIX_TARGET_AVX512_VBMI inline void join_pixels64(const __m512i plane[3], uint8_t* p) {
  for (int o = 0; o < CN; ++o) {
    const auto& index = CN == 3 ? kPermutes.join3[o] : kPermutes.join4[o];
    const __m512i first = _mm512_permutex2var_epi8(plane[0], table(index[0]), plane[1]);
    __m512i v = _mm512_mask_permutexvar_epi8(first, CN == 3 ? kPermutes.join3_second[o] : kPermutes.join4_second[o],
                                             table(index[1]), plane[2]);
    if (CN == 4) v = _mm512_mask_mov_epi8(v, kPermutes.join4_fourth[o], _mm512_set1_epi8(-1));
    _mm512_storeu_si512(p + 64 * o, v);
  }
}

// Bytes 4 Q .. 4 Q + 3 of each 128-bit lane as that lane's dword lanes: four such quarters pack
// back (packus, in-lane) into the plane's order.
template <int Q>
OVIX_TARGET_AVX512_VBMI inline __m512i spread_quarter(__m512i plane) {
  return _mm512_shuffle_epi8(plane, _mm512_broadcast_i32x4(lanes::mask_of(lanes::kShuffles.spread[Q])));
}

// The engine's rounding store (clamp, NaN to 0, add one half, truncate).
OVIX_TARGET_AVX512_VBMI inline __m512i round_store_u8(__m512 v) {
  v = _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), _mm512_set1_ps(255.f));
  return _mm512_cvttps_epi32(_mm512_add_ps(v, _mm512_set1_ps(0.5f)));
}

// Four quarters of dwords in 0..255 (or negative: 0) packed back into one plane.
OVIX_TARGET_AVX512_VBMI inline __m512i gather_quarters(const __m512i* q) {
  return _mm512_packus_epi16(_mm512_packus_epi32(q[0], q[1]), _mm512_packus_epi32(q[2], q[3]));
}

}  // namespace lanes512
}  // namespace color
}  // namespace detail
}  // namespace ovix

#endif
