// The 8-bit conversion to L*a*b* written with AVX2 intrinsics, in blocks of 64 pixels held as
// planes: the matrix, the curve's sample positions and interpolation, L*, a*, b*, the rounding
// store and the interleaving in 8 float lanes; the table reads (the linear colour of each byte,
// the curve's two samples around each position, read as one pair) in plain scalar loops, which
// measured faster than gathers.
//
// Each step is the float engine's (lab.cpp), operation for operation, so the bytes are the
// engine's for all 2^24 colours: the products and sums of the matrix in the engine's order and
// rounded one by one, the curve's clamp (max and min answer their second operand for NaN as
// the engine's max2 and min2), truncation and interpolation, the formula outside 0..1, and the
// store's clamp, half and truncation.  The engine stays the path of other CPUs and the oracle
// of the tests.

#include <cstring>

#include "imgproc/color/detail/byte_lanes.h"
#include "imgproc/color/detail/lab_rows.h"

namespace ovix {
namespace detail {
namespace color {

#if defined(__x86_64__)

namespace {

using namespace lanes;

constexpr int kBlock = 64;

struct Block {
  alignas(32) float lin[3][kBlock];       // linear r, g, b
  alignas(32) int32_t index[3 * kBlock];  // of the curve's samples at X, Y, Z
  // the samples at and after each index, in pairs: one flat array, as the vector loads read
  // 8 pairs at once
  alignas(32) float pair[2 * 3 * kBlock];
};

// The table reads: plain loops for the baseline target (no gathers), kept out of line.
__attribute__((noinline)) void read_linear(const uint8_t* s, int scn, int blue, const float* linear, Block& b) {
  const int ri = 2 - blue, bi = blue;
  for (int i = 0; i < kBlock; ++i) {
    const uint8_t* p = s + i * scn;
    b.lin[0][i] = linear[p[ri]], b.lin[1][i] = linear[p[1]], b.lin[2][i] = linear[p[bi]];
  }
}

__attribute__((noinline)) void read_pairs(const float* curve, Block& b) {
  for (int i = 0; i < 3 * kBlock; ++i) std::memcpy(b.pair + 2 * i, curve + b.index[i], 2 * sizeof(float));
}

OVIX_TARGET_AVX2 void lab_block(const uint8_t* s, uint8_t* d, const LabRow& p, Block& b) {
  read_linear(s, p.scn, p.blue, p.linear, b);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.f), steps = _mm256_set1_ps(p.steps);
  __m256 m[9];
  for (int k = 0; k < 9; ++k) m[k] = _mm256_set1_ps(p.m[k]);
  const __m256 x_scale = _mm256_set1_ps(p.x_scale), z_scale = _mm256_set1_ps(p.z_scale);
  __m256 xyz[3][kBlock / 8], t[3][kBlock / 8];
  for (int i = 0; i < kBlock; i += 8) {
    const __m256 r = _mm256_load_ps(b.lin[0] + i), g = _mm256_load_ps(b.lin[1] + i), bl = _mm256_load_ps(b.lin[2] + i);
    for (int row = 0; row < 3; ++row) {
      __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[3 * row], r), _mm256_mul_ps(m[3 * row + 1], g)),
                               _mm256_mul_ps(m[3 * row + 2], bl));
      if (row != 1) v = _mm256_mul_ps(v, row == 0 ? x_scale : z_scale);
      xyz[row][i / 8] = v;
      t[row][i / 8] = _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, zero), one), steps);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b.index + row * kBlock + i), _mm256_cvttps_epi32(t[row][i / 8]));
    }
  }
  read_pairs(p.curve, b);
  __m256 scale[3], offset[3];
  for (int c = 0; c < 3; ++c) scale[c] = _mm256_set1_ps(p.out_scale[c]), offset[c] = _mm256_set1_ps(p.out_offset[c]);
  for (int i = 0; i < kBlock; i += 16) {
    __m256i stored[3][2];
    for (int half = 0; half < 2; ++half) {
      const int at = i + 8 * half;
      __m256 f[3];
      for (int c = 0; c < 3; ++c) {
        // the pairs of 8 lanes: samples at even places, the next ones at odd places
        const float* q = b.pair + 2 * (c * kBlock + at);
        const __m256 p0 = _mm256_load_ps(q), p1 = _mm256_load_ps(q + 8);
        const __m256 lo = _mm256_castpd_ps(_mm256_permute4x64_pd(
            _mm256_castps_pd(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 hi = _mm256_castpd_ps(_mm256_permute4x64_pd(
            _mm256_castps_pd(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 tc = t[c][at / 8];
        f[c] = _mm256_add_ps(
            lo, _mm256_mul_ps(_mm256_sub_ps(hi, lo), _mm256_sub_ps(tc, _mm256_cvtepi32_ps(_mm256_cvttps_epi32(tc)))));
        const __m256 x = xyz[c][at / 8];
        const int outside =
            ~_mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GE_OQ), _mm256_cmp_ps(x, one, _CMP_LE_OQ))) &
            0xff;
        if (outside != 0) {  // the formula, as the engine's (rare: colours near white)
          alignas(32) float xs[8], fs[8];
          _mm256_store_ps(xs, x);
          _mm256_store_ps(fs, f[c]);
          for (int j = 0; j < 8; ++j) {
            if (outside & (1 << j)) fs[j] = p.outside(xs[j]);
          }
          f[c] = _mm256_load_ps(fs);
        }
      }
      const __m256 fx = f[0], fy = f[1], fz = f[2];
      const __m256 lab[3] = {_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(116.f), fy), _mm256_set1_ps(16.f)),
                             _mm256_mul_ps(_mm256_set1_ps(500.f), _mm256_sub_ps(fx, fy)),
                             _mm256_mul_ps(_mm256_set1_ps(200.f), _mm256_sub_ps(fy, fz))};
      for (int c = 0; c < 3; ++c) {
        stored[c][half] = round_store_u8(_mm256_add_ps(_mm256_mul_ps(lab[c], scale[c]), offset[c]));
      }
    }
    __m128i planes[3];
    for (int c = 0; c < 3; ++c) planes[c] = narrow_u8(stored[c][0], stored[c][1]);
    join_pixels(planes, 3, d + 3 * i);
  }
}

}  // namespace

void lab_row_avx2(const uint8_t* src, uint8_t* dst, int width, const LabRow& p) {
  Block b;
  int x = 0;
  for (; x + kBlock <= width; x += kBlock) {
    lab_block(src + static_cast<size_t>(x) * p.scn, dst + static_cast<size_t>(x) * 3, p, b);
  }
  if (x < width) {  // the last pixels through a whole block
    uint8_t in[kBlock * 4] = {}, out[kBlock * 3];
    const int n = width - x;
    std::memcpy(in, src + static_cast<size_t>(x) * p.scn, static_cast<size_t>(n) * p.scn);
    lab_block(in, out, p, b);
    std::memcpy(dst + static_cast<size_t>(x) * 3, out, static_cast<size_t>(n) * 3);
  }
}

#else

void lab_row_avx2(const uint8_t*, uint8_t*, int, const LabRow&) {}

#endif

}  // namespace color
}  // namespace detail
}  // namespace ovix
