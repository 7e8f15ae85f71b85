// The 8-bit conversion to L*a*b* with AVX-512 and its byte permutes (VBMI), 64 pixels per block:
// the linear colour of each byte read from registers (the float table as four byte planes, one
// two-register permute per half of each plane), the matrix, the curve's sample positions and
// interpolation, L*, a*, b* and the rounding store in 16 float lanes; only the curve's samples
// (two around each position, read as one pair) come from a plain scalar loop.
//
// Each lane does what a lane of the AVX2 row does (lab_simd.cpp), operation for operation, so the
// bytes are the float engine's for all 2^24 colours.

#include <cstring>

#include "imgproc/color/detail/byte_lanes512.h"
#include "imgproc/color/detail/lab_rows.h"

namespace ovix {
namespace detail {
namespace color {

#if defined(__x86_64__)

namespace {

using namespace lanes512;

constexpr int kBlock = 64;

struct Block {
  alignas(64) int32_t index[3][kBlock];     // of the curve's samples at X, Y, Z, in quarter order
  // the samples at and after each index, in pairs: flat arrays, as the vector loads read 8
  // pairs at once
  alignas(64) float pair[3][2 * kBlock];
  alignas(64) uint8_t linear[4][256];       // byte k of the linear colour of each byte value
};

__attribute__((noinline)) void read_pairs(const float* curve, Block& b) {
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < kBlock; ++i) std::memcpy(b.pair[c] + 2 * i, curve + b.index[c][i], 2 * sizeof(float));
  }
}

// The linear colour of the 64 bytes of a plane, as four quarters of 16 float lanes (quarter Q:
// bytes 4 Q .. 4 Q + 3 of each 128-bit lane).
OVIX_TARGET_AVX512_VBMI inline void linear_of(__m512i plane, const Block& b, __m512 out[4]) {
  const __mmask64 high = _mm512_movepi8_mask(plane);
  __m512i bytes[4];
  for (int k = 0; k < 4; ++k) {
    const uint8_t* t = b.linear[k];
    const __m512i lo = _mm512_permutex2var_epi8(_mm512_load_si512(t), plane, _mm512_load_si512(t + 64));
    const __m512i hi = _mm512_permutex2var_epi8(_mm512_load_si512(t + 128), plane, _mm512_load_si512(t + 192));
    bytes[k] = _mm512_mask_blend_epi8(high, lo, hi);
  }
  const __m512i w_lo = _mm512_unpacklo_epi8(bytes[0], bytes[1]), w_hi = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
  const __m512i u_lo = _mm512_unpacklo_epi8(bytes[2], bytes[3]), u_hi = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
  out[0] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(w_lo, u_lo));
  out[1] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(w_lo, u_lo));
  out[2] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(w_hi, u_hi));
  out[3] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(w_hi, u_hi));
}

template <int SCN, int BLUE>
OVIX_TARGET_AVX512_VBMI void lab_block(const uint8_t* s, uint8_t* d, const LabRow& p, Block& b) {
  __m512i in[3];
  split_pixels64<SCN>(s, in);
  __m512 lin[3][4];
  linear_of(in[2 - BLUE], b, lin[0]);
  linear_of(in[1], b, lin[1]);
  linear_of(in[BLUE], b, lin[2]);
  const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.f), steps = _mm512_set1_ps(p.steps);
  __m512 xyz[3][4], t[3][4];
  for (int q = 0; q < 4; ++q) {
    const __m512 r = lin[0][q], g = lin[1][q], bl = lin[2][q];
    for (int row = 0; row < 3; ++row) {
      __m512 v = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(p.m[3 * row]), r),
                                             _mm512_mul_ps(_mm512_set1_ps(p.m[3 * row + 1]), g)),
                               _mm512_mul_ps(_mm512_set1_ps(p.m[3 * row + 2]), bl));
      if (row != 1) v = _mm512_mul_ps(v, _mm512_set1_ps(row == 0 ? p.x_scale : p.z_scale));
      xyz[row][q] = v;
      t[row][q] = _mm512_mul_ps(_mm512_min_ps(_mm512_max_ps(v, zero), one), steps);
      _mm512_store_si512(b.index[row] + 16 * q, _mm512_cvttps_epi32(t[row][q]));
    }
  }
  read_pairs(p.curve, b);
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
  __m512i stored[3][4];
  for (int q = 0; q < 4; ++q) {
    __m512 f[3];
    for (int c = 0; c < 3; ++c) {
      const float* pairs = b.pair[c] + 32 * q;
      const __m512 p0 = _mm512_load_ps(pairs), p1 = _mm512_load_ps(pairs + 16);
      const __m512 lo = _mm512_permutex2var_ps(p0, even, p1), hi = _mm512_permutex2var_ps(p0, odd, p1);
      const __m512 tc = t[c][q];
      f[c] = _mm512_add_ps(
          lo, _mm512_mul_ps(_mm512_sub_ps(hi, lo), _mm512_sub_ps(tc, _mm512_cvtepi32_ps(_mm512_cvttps_epi32(tc)))));
      const __m512 x = xyz[c][q];
      const __mmask16 outside =
          static_cast<__mmask16>(~(_mm512_cmp_ps_mask(x, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask(x, one, _CMP_LE_OQ)));
      if (outside != 0) {  // the formula, as the engine's (rare: colours near white)
        alignas(64) float xs[16], fs[16];
        _mm512_store_ps(xs, x);
        _mm512_store_ps(fs, f[c]);
        for (int j = 0; j < 16; ++j) {
          if (outside & (1u << j)) fs[j] = p.outside(xs[j]);
        }
        f[c] = _mm512_load_ps(fs);
      }
    }
    const __m512 fx = f[0], fy = f[1], fz = f[2];
    const __m512 lab[3] = {_mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(116.f), fy), _mm512_set1_ps(16.f)),
                           _mm512_mul_ps(_mm512_set1_ps(500.f), _mm512_sub_ps(fx, fy)),
                           _mm512_mul_ps(_mm512_set1_ps(200.f), _mm512_sub_ps(fy, fz))};
    for (int c = 0; c < 3; ++c) {
      stored[c][q] = round_store_u8(
          _mm512_add_ps(_mm512_mul_ps(lab[c], _mm512_set1_ps(p.out_scale[c])), _mm512_set1_ps(p.out_offset[c])));
    }
  }
  __m512i planes[3];
  for (int c = 0; c < 3; ++c) planes[c] = gather_quarters(stored[c]);
  join_pixels64<3>(planes, d);
}

template <int SCN, int BLUE>
void lab_row(const uint8_t* src, uint8_t* dst, int width, const LabRow& p, Block& b) {
  int x = 0;
  for (; x + kBlock <= width; x += kBlock) {
    lab_block<SCN, BLUE>(src + static_cast<size_t>(x) * SCN, dst + static_cast<size_t>(x) * 3, p, b);
  }
  if (x < width) {  // the last pixels through a whole block
    uint8_t in[kBlock * 4] = {}, out[kBlock * 3];
    const int n = width - x;
    std::memcpy(in, src + static_cast<size_t>(x) * SCN, static_cast<size_t>(n) * SCN);
    lab_block<SCN, BLUE>(in, out, p, b);
    std::memcpy(dst + static_cast<size_t>(x) * 3, out, static_cast<size_t>(n) * 3);
  }
}

}  // namespace

void lab_row_avx512(const uint8_t* src, uint8_t* dst, int width, const LabRow& p) {
  Block b;
  for (int v = 0; v < 256; ++v) {
    uint32_t bits;
    std::memcpy(&bits, p.linear + v, sizeof bits);
    for (int k = 0; k < 4; ++k) b.linear[k][v] = static_cast<uint8_t>(bits >> (8 * k));
  }
  if (p.scn == 4) {
    p.blue == 0 ? lab_row<4, 0>(src, dst, width, p, b) : lab_row<4, 2>(src, dst, width, p, b);
  } else {
    p.blue == 0 ? lab_row<3, 0>(src, dst, width, p, b) : lab_row<3, 2>(src, dst, width, p, b);
  }
}

#else

void lab_row_avx512(const uint8_t*, uint8_t*, int, const LabRow&) {}

#endif

}  // namespace color
}  // namespace detail
}  // namespace ovix
