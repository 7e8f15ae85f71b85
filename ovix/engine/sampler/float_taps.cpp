// The vector kernels of the sampler's float taps (engine/sampler/float_taps.h).
//
// Lanes hold destination pixels.  A pixel's taps are fetched a tap row at a time: 8-bit images
// gather one 32-bit word per lane (the four taps of a one-channel row, or the channels of one tap
// of a three- or four-channel row), 16-bit images two words, float images load four elements per pixel and transpose them
// into lanes.  The sums follow the scalar loop of sampling.cpp term by term: a tap row's sum
// starts from its first product (the scalar 0 + p differs from p only in the sign of a zero,
// which the pixel's sum, started from +0, absorbs), and the pixel's sum adds each row's product
// to +0 in order.  Rounding to 8 bits clamps to [0, 255] (NaN to 0) and converts to nearest with
// ties to even, as store<uint8_t> does.  The AVX2 forms take eight pixels at a time; AVX-512 forms
// take sixteen where they pay (8-bit taps, cubic taps of one float channel) and eight positions
// at a time.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/detail/cpu_targets.h"
#include "engine/sampler/fixed_taps.h"
#include "engine/sampler/float_taps.h"

namespace ovix {
namespace detail {
namespace {


#if defined(__x86_64__)

constexpr int kLanes = 8;

// The lanes of tap_weights<K>(t, w).
template <int K>
OVIX_TARGET_AVX2_INLINE void lane_weights(__m256 t, __m256* w) {
  const __m256 one = _mm256_set1_ps(1.0f);
  if constexpr (K == 2) {
    w[0] = _mm256_sub_ps(one, t);
    w[1] = t;
  } else {
    // a = -0.5: ((a u - 5 a) u + 8 a) u - 4 a with u = t + 1, and ((a + 2) x - (a + 3)) x x + 1
    // with x = t and x = 1 - t (the constants are exact).
    const __m256 a = _mm256_set1_ps(-0.5f), u = _mm256_add_ps(t, one), s = _mm256_sub_ps(one, t);
    const __m256 a5 = _mm256_set1_ps(-2.5f), a8 = _mm256_set1_ps(-4.0f), a4 = _mm256_set1_ps(-2.0f);
    const __m256 a2 = _mm256_set1_ps(1.5f), a3 = _mm256_set1_ps(2.5f);
    w[0] = _mm256_sub_ps(
        _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(a, u), a5), u), a8), u), a4);
    w[1] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(a2, t), a3), t), t), one);
    w[2] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(a2, s), a3), s), s), one);
    w[3] = _mm256_sub_ps(_mm256_sub_ps(_mm256_sub_ps(one, w[0]), w[1]), w[2]);
  }
}

// v[k] = [element 0..3 of pixel k | of pixel k + 4] for k < 4 becomes q[e] = [element e of
// pixels 0..3 | of pixels 4..7], and back.
OVIX_TARGET_AVX2_INLINE void transpose_quads(const __m256* v, __m256* q) {
  const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpacklo_ps(v[2], v[3]);
  const __m256 t2 = _mm256_unpackhi_ps(v[0], v[1]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
  q[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
  q[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
  q[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
  q[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// q[e] = the element e (of four) from base + off[lane] as floats.
template <class T>
OVIX_TARGET_AVX2_INLINE void fetch_quad(const uint8_t* base, __m256i off, __m256* q) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    const __m256i g = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), off, 1);
    const __m256i low = _mm256_set1_epi32(0xff);
    q[0] = _mm256_cvtepi32_ps(_mm256_and_si256(g, low));
    q[1] = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(g, 8), low));
    q[2] = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(g, 16), low));
    q[3] = _mm256_cvtepi32_ps(_mm256_srli_epi32(g, 24));
  } else if constexpr (sizeof(T) == 2) {
    // Two words of two elements each, zero- or sign-extended.
    const int* words = reinterpret_cast<const int*>(base);
    const __m256i g[2] = {_mm256_i32gather_epi32(words, off, 1), _mm256_i32gather_epi32(words + 1, off, 1)};
    for (int h = 0; h < 2; ++h) {
      if constexpr (std::is_signed_v<T>) {
        q[2 * h] = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(g[h], 16), 16));
        q[2 * h + 1] = _mm256_cvtepi32_ps(_mm256_srai_epi32(g[h], 16));
      } else {
        q[2 * h] = _mm256_cvtepi32_ps(_mm256_and_si256(g[h], _mm256_set1_epi32(0xffff)));
        q[2 * h + 1] = _mm256_cvtepi32_ps(_mm256_srli_epi32(g[h], 16));
      }
    }
  } else {
    alignas(32) int o[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
    const auto at = [&](int k) { return _mm_loadu_ps(reinterpret_cast<const float*>(base + o[k])); };
    const __m256 v[4] = {_mm256_set_m128(at(4), at(0)), _mm256_set_m128(at(5), at(1)),
                         _mm256_set_m128(at(6), at(2)), _mm256_set_m128(at(7), at(3))};
    transpose_quads(v, q);
  }
}

// q[e] = the float element e (of two) from base + off[lane].
OVIX_TARGET_AVX2_INLINE void fetch_pair(const uint8_t* base, __m256i off, __m256* q) {
  alignas(32) int o[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
  // (8-byte loads without an alignment: an element pair of a float image lies at any 4 bytes)
  const auto at = [&](int k0, int k1) {
    const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + o[k0]));
    const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + o[k1]));
    return _mm_castsi128_ps(_mm_unpacklo_epi64(p0, p1));
  };
  const __m256 a = _mm256_set_m128(at(4, 5), at(0, 1)), b = _mm256_set_m128(at(6, 7), at(2, 3));
  q[0] = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  q[1] = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// The lanes of store<uint8_t>: clamped (NaN to 0, as max returns its second operand) and rounded
// to nearest, ties to even.
OVIX_TARGET_AVX2_INLINE __m256i round_u8(__m256 v) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  return _mm256_cvtps_epi32(v);
}

// Writes the eight pixels of CN channel sums (sum[c]: channel c of the pixels) at out.
template <class T, int CN>
OVIX_TARGET_AVX2_INLINE void store_pixels(const __m256* sum, T* out) {
  if constexpr (sizeof(T) == 2) {
    // store<T>: NaN to 0, clamped, rounded to nearest with ties to even.
    const __m256 lo = _mm256_set1_ps(std::is_signed_v<T> ? -32768.0f : 0.0f);
    const __m256 hi = _mm256_set1_ps(std::is_signed_v<T> ? 32767.0f : 65535.0f);
    alignas(32) int32_t v[CN][kLanes];
    for (int c = 0; c < CN; ++c) {
      const __m256 x = _mm256_and_ps(sum[c], _mm256_cmp_ps(sum[c], sum[c], _CMP_ORD_Q));
      _mm256_store_si256(reinterpret_cast<__m256i*>(v[c]), _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(x, lo), hi)));
    }
    for (int k = 0; k < kLanes; ++k) {
      for (int c = 0; c < CN; ++c) out[CN * k + c] = static_cast<T>(v[c][k]);
    }
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    if constexpr (CN == 1) {
      const __m256i v = round_u8(sum[0]);
      const __m128i w = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w, w));
    } else {
      __m256i px = round_u8(sum[0]);
      for (int c = 1; c < CN; ++c) px = _mm256_or_si256(px, _mm256_slli_epi32(round_u8(sum[c]), 8 * c));
      if constexpr (CN == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), px);
      } else {
        alignas(32) uint32_t w[kLanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(w), px);
        for (int k = 0; k < kLanes - 1; ++k) std::memcpy(out + CN * k, &w[k], 4);  // the next pixel overwrites byte 4
        std::memcpy(out + CN * (kLanes - 1), &w[kLanes - 1], CN);
      }
    }
  } else {
    if constexpr (CN == 1) {
      _mm256_storeu_ps(out, sum[0]);
    } else {
      const __m256 v[4] = {sum[0], sum[1], sum[2], CN == 4 ? sum[CN - 1] : _mm256_setzero_ps()};
      __m256 q[4];
      transpose_quads(v, q);  // q[k] = [pixel k | pixel k + 4]
      if constexpr (CN == 4) {
        for (int k = 0; k < 4; ++k) {
          _mm_storeu_ps(out + 4 * k, _mm256_castps256_ps128(q[k]));
          _mm_storeu_ps(out + 4 * (k + 4), _mm256_extractf128_ps(q[k], 1));
        }
      } else {
        // Four elements per pixel, in order: the next pixel overwrites the fourth.
        for (int k = 0; k < 4; ++k) _mm_storeu_ps(out + 3 * k, _mm256_castps256_ps128(q[k]));
        for (int k = 0; k < 3; ++k) _mm_storeu_ps(out + 3 * (k + 4), _mm256_extractf128_ps(q[k], 1));
        const __m128 last = _mm256_extractf128_ps(q[3], 1);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 21), last);
        _mm_store_ss(out + 23, _mm_movehl_ps(last, last));
      }
    }
  }
}

// Eight pixels from the entries of ix, iy, fx, fy.
template <class T, int K, int CN>
OVIX_TARGET_AVX2_INLINE void taps_block(const FloatTapImage& src, const int* ix, const int* iy, const float* fx,
                                 const float* fy, T* out) {
  __m256 wx[K], wy[K];
  lane_weights<K>(_mm256_loadu_ps(fx), wx);
  lane_weights<K>(_mm256_loadu_ps(fy), wy);
  const __m256i step = _mm256_set1_epi32(static_cast<int>(src.step));
  __m256i off = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(iy)), step),
      _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ix)),
                         _mm256_set1_epi32(CN * static_cast<int>(sizeof(T)))));
  __m256 sum[CN];
  for (int c = 0; c < CN; ++c) sum[c] = _mm256_setzero_ps();
  for (int j = 0; j < K; ++j, off = _mm256_add_epi32(off, step)) {
    __m256 r[CN];
    if constexpr (CN == 1) {
      __m256 p[4];
      if constexpr (K == 4) {
        fetch_quad<T>(src.data, off, p);
      } else {
        fetch_pair(src.data, off, p);
      }
      r[0] = _mm256_mul_ps(wx[0], p[0]);
      for (int i = 1; i < K; ++i) r[0] = _mm256_add_ps(r[0], _mm256_mul_ps(wx[i], p[i]));
    } else {
      for (int i = 0; i < K; ++i) {
        __m256 q[4];
        fetch_quad<T>(src.data + i * CN * sizeof(T), off, q);
        for (int c = 0; c < CN; ++c) {
          const __m256 prod = _mm256_mul_ps(wx[i], q[c]);
          r[c] = i == 0 ? prod : _mm256_add_ps(r[c], prod);
        }
      }
    }
    for (int c = 0; c < CN; ++c) sum[c] = _mm256_add_ps(sum[c], _mm256_mul_ps(wy[j], r[c]));
  }
  store_pixels<T, CN>(sum, out);
}

template <class T, int K, int CN>
OVIX_TARGET_AVX2 void taps_avx2(const FloatTapImage& src, const int* ix, const int* iy, const float* fx, const float* fy,
                         int n, T* out) {
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) taps_block<T, K, CN>(src, ix + i, iy + i, fx + i, fy + i, out + CN * i);
  const int m = n - i;
  if (m == 0) return;
  // The last pixels padded with copies of the last one.
  alignas(32) int px[kLanes], py[kLanes];
  alignas(32) float pfx[kLanes], pfy[kLanes];
  T tmp[kLanes * CN];
  for (int k = 0; k < kLanes; ++k) {
    const int e = i + std::min(k, m - 1);
    px[k] = ix[e];
    py[k] = iy[e];
    pfx[k] = fx[e];
    pfy[k] = fy[e];
  }
  taps_block<T, K, CN>(src, px, py, pfx, pfy, tmp);
  std::memcpy(out + CN * i, tmp, sizeof(T) * CN * m);
}

// The lanes of tap_positions_portable, four positions at a time: the same clamps, floors (exact
// for |v| <= kFar) and differences.
template <int K>
OVIX_TARGET_AVX2 void tap_positions_avx2(const double* xs, const double* ys, int n, int cols, int rows, int* ixs, int* iys,
                                  float* fxs, float* fys, uint8_t* none_at, uint8_t* place) {
  constexpr int kLead = K / 2 - 1;
  const __m256d far = _mm256_set1_pd(kFar), near = _mm256_set1_pd(-kFar);
  const __m128i lead = _mm_set1_epi32(kLead), one = _mm_set1_epi32(1), minus = _mm_set1_epi32(-1);
  const __m128i xend = _mm_set1_epi32(cols - K + 1), yend = _mm_set1_epi32(rows - K + 1);
  const __m128i xlast = _mm_set1_epi32(cols - K), ylast = _mm_set1_epi32(rows - K);
  // Beyond: ix < 1 - K or ix > cols - 1 (and so for iy).
  const __m128i kneg = _mm_set1_epi32(1 - K), xmax = _mm_set1_epi32(cols - 1), ymax = _mm_set1_epi32(rows - 1);
  // Lane k's low byte to byte k.
  const __m128i bytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m256d px = _mm256_loadu_pd(xs + x), py = _mm256_loadu_pd(ys + x);
    const __m256d none = _mm256_or_pd(_mm256_cmp_pd(px, px, _CMP_UNORD_Q), _mm256_cmp_pd(py, py, _CMP_UNORD_Q));
    // max returns its second operand (-kFar) for NaN.
    const __m256d cx = _mm256_blendv_pd(_mm256_min_pd(_mm256_max_pd(px, near), far), near, none);
    const __m256d cy = _mm256_blendv_pd(_mm256_min_pd(_mm256_max_pd(py, near), far), near, none);
    const __m128i flx = _mm256_cvttpd_epi32(_mm256_floor_pd(cx)), fly = _mm256_cvttpd_epi32(_mm256_floor_pd(cy));
    const __m128i ix = _mm_sub_epi32(flx, lead), iy = _mm_sub_epi32(fly, lead);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ixs + x), ix);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(iys + x), iy);
    _mm_storeu_ps(fxs + x, _mm256_cvtpd_ps(_mm256_sub_pd(cx, _mm256_cvtepi32_pd(flx))));
    _mm_storeu_ps(fys + x, _mm256_cvtpd_ps(_mm256_sub_pd(cy, _mm256_cvtepi32_pd(fly))));
    const __m128i in = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(ix, minus), _mm_cmpgt_epi32(xend, ix)),
                                     _mm_and_si128(_mm_cmpgt_epi32(iy, minus), _mm_cmpgt_epi32(yend, iy)));
    const __m128i last = _mm_and_si128(_mm_cmpeq_epi32(ix, xlast), _mm_cmpeq_epi32(iy, ylast));
    const __m128i beyond = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(kneg, ix), _mm_cmpgt_epi32(ix, xmax)),
                                        _mm_or_si128(_mm_cmpgt_epi32(kneg, iy), _mm_cmpgt_epi32(iy, ymax)));
    const __m128i pl = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(in, one), _mm_andnot_si128(last, _mm_and_si128(in, one))),
                                     _mm_and_si128(beyond, _mm_set1_epi32(3)));
    const uint32_t m = static_cast<uint32_t>(_mm256_movemask_pd(none));
    const uint32_t nw = (m & 1) | ((m & 2) << 7) | ((m & 4) << 14) | ((m & 8) << 21);
    const int pw = _mm_cvtsi128_si32(_mm_shuffle_epi8(pl, bytes));
    std::memcpy(place + x, &pw, 4);
    std::memcpy(none_at + x, &nw, 4);
  }
  tap_positions_portable<K, float>(xs + x, ys + x, n - x, cols, rows, ixs + x, iys + x, fxs + x, fys + x, none_at + x,
                                   place + x);
}

// GCC 12's AVX-512 intrinsics pass an undefined vector as the unused merge source.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// tap_positions_avx2 eight positions at a time, the lane tests in mask registers.
template <int K>
OVIX_TARGET_AVX512 void tap_positions_avx512(const double* xs, const double* ys, int n, int cols, int rows, int* ixs,
                                      int* iys, float* fxs, float* fys, uint8_t* none_at, uint8_t* place) {
  constexpr int kLead = K / 2 - 1;
  const __m512d far = _mm512_set1_pd(kFar), near = _mm512_set1_pd(-kFar);
  const __m256i lead = _mm256_set1_epi32(kLead), zero = _mm256_setzero_si256();
  const __m256i xlast = _mm256_set1_epi32(cols - K), ylast = _mm256_set1_epi32(rows - K);
  const __m256i kneg = _mm256_set1_epi32(1 - K), xmax = _mm256_set1_epi32(cols - 1), ymax = _mm256_set1_epi32(rows - 1);
  const __m128i ones = _mm_set1_epi8(1), threes = _mm_set1_epi8(3);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m512d px = _mm512_loadu_pd(xs + x), py = _mm512_loadu_pd(ys + x);
    const __mmask8 none = _mm512_cmp_pd_mask(px, px, _CMP_UNORD_Q) | _mm512_cmp_pd_mask(py, py, _CMP_UNORD_Q);
    const __m512d cx = _mm512_mask_mov_pd(_mm512_min_pd(_mm512_max_pd(px, near), far), none, near);
    const __m512d cy = _mm512_mask_mov_pd(_mm512_min_pd(_mm512_max_pd(py, near), far), none, near);
    const __m256i flx = _mm512_cvttpd_epi32(_mm512_roundscale_pd(cx, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    const __m256i fly = _mm512_cvttpd_epi32(_mm512_roundscale_pd(cy, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    const __m256i ix = _mm256_sub_epi32(flx, lead), iy = _mm256_sub_epi32(fly, lead);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ixs + x), ix);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(iys + x), iy);
    _mm256_storeu_ps(fxs + x, _mm512_cvtpd_ps(_mm512_sub_pd(cx, _mm512_cvtepi32_pd(flx))));
    _mm256_storeu_ps(fys + x, _mm512_cvtpd_ps(_mm512_sub_pd(cy, _mm512_cvtepi32_pd(fly))));
    __mmask8 in = _mm256_cmp_epi32_mask(ix, zero, _MM_CMPINT_NLT);
    in = _mm256_mask_cmp_epi32_mask(in, ix, xlast, _MM_CMPINT_LE);
    in = _mm256_mask_cmp_epi32_mask(in, iy, zero, _MM_CMPINT_NLT);
    in = _mm256_mask_cmp_epi32_mask(in, iy, ylast, _MM_CMPINT_LE);
    const __mmask8 last = _mm256_mask_cmp_epi32_mask(_mm256_cmp_epi32_mask(ix, xlast, _MM_CMPINT_EQ), iy, ylast,
                                                     _MM_CMPINT_EQ);
    const __mmask8 beyond = _mm256_cmp_epi32_mask(ix, kneg, _MM_CMPINT_LT) | _mm256_cmp_epi32_mask(ix, xmax, _MM_CMPINT_NLE) |
                            _mm256_cmp_epi32_mask(iy, kneg, _MM_CMPINT_LT) | _mm256_cmp_epi32_mask(iy, ymax, _MM_CMPINT_NLE);
    const __m128i pl = _mm_add_epi8(_mm_add_epi8(_mm_maskz_mov_epi8(in, ones), _mm_maskz_mov_epi8(in & ~last, ones)),
                                    _mm_maskz_mov_epi8(beyond, threes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(place + x), pl);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(none_at + x), _mm_maskz_mov_epi8(none, ones));
  }
  tap_positions_avx2<K>(xs + x, ys + x, n - x, cols, rows, ixs + x, iys + x, fxs + x, fys + x, none_at + x,
                        place + x);
}

// The lanes of tap_weights<4>, sixteen pixels at a time (lane_weights<4> on wider vectors).
OVIX_TARGET_AVX512_INLINE void cubic_weights16(__m512 t, __m512* w) {
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512 a = _mm512_set1_ps(-0.5f), u = _mm512_add_ps(t, one), s = _mm512_sub_ps(one, t);
  const __m512 a5 = _mm512_set1_ps(-2.5f), a8 = _mm512_set1_ps(-4.0f), a4 = _mm512_set1_ps(-2.0f);
  const __m512 a2 = _mm512_set1_ps(1.5f), a3 = _mm512_set1_ps(2.5f);
  w[0] = _mm512_sub_ps(
      _mm512_mul_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(a, u), a5), u), a8), u), a4);
  w[1] = _mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(a2, t), a3), t), t), one);
  w[2] = _mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(a2, s), a3), s), s), one);
  w[3] = _mm512_sub_ps(_mm512_sub_ps(_mm512_sub_ps(one, w[0]), w[1]), w[2]);
}

// [a | b | c | d] from four 128-bit quarters.
OVIX_TARGET_AVX512_INLINE __m512 quarters(__m128 a, __m128 b, __m128 c, __m128 d) {
  return _mm512_insertf32x4(_mm512_insertf32x4(_mm512_insertf32x4(_mm512_castps128_ps512(a), b, 1), c, 2), d, 3);
}

// fetch_quad on sixteen lanes.
template <class T>
OVIX_TARGET_AVX512_INLINE void fetch_quad16(const uint8_t* base, __m512i off, __m512* q) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    const __m512i g = _mm512_i32gather_epi32(off, base, 1), low = _mm512_set1_epi32(0xff);
    q[0] = _mm512_cvtepi32_ps(_mm512_and_si512(g, low));
    q[1] = _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(g, 8), low));
    q[2] = _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(g, 16), low));
    q[3] = _mm512_cvtepi32_ps(_mm512_srli_epi32(g, 24));
  } else {
    alignas(64) int o[16];
    _mm512_store_si512(o, off);
    const auto at = [&](int k) { return _mm_loadu_ps(reinterpret_cast<const float*>(base + o[k])); };
    __m512 v[4];
    for (int k = 0; k < 4; ++k) v[k] = quarters(at(k), at(k + 4), at(k + 8), at(k + 12));
    const __m512 t0 = _mm512_unpacklo_ps(v[0], v[1]), t1 = _mm512_unpacklo_ps(v[2], v[3]);
    const __m512 t2 = _mm512_unpackhi_ps(v[0], v[1]), t3 = _mm512_unpackhi_ps(v[2], v[3]);
    q[0] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    q[1] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    q[2] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    q[3] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
  }
}

// taps_block on sixteen pixels: the same fetches, sums and stores on wider vectors.
template <class T, int K, int CN>
OVIX_TARGET_AVX512_INLINE void taps_block16(const FloatTapImage& src, const int* ix, const int* iy, const float* fx,
                                     const float* fy, T* out) {
  const __m512 one = _mm512_set1_ps(1.0f), zero = _mm512_setzero_ps();
  __m512 wx[K], wy[K];
  const __m512 tx = _mm512_loadu_ps(fx), ty = _mm512_loadu_ps(fy);
  if constexpr (K == 4) {
    cubic_weights16(tx, wx);
    cubic_weights16(ty, wy);
  } else {
    wx[0] = _mm512_sub_ps(one, tx);
    wx[1] = tx;
    wy[0] = _mm512_sub_ps(one, ty);
    wy[1] = ty;
  }
  const __m512i step = _mm512_set1_epi32(static_cast<int>(src.step));
  __m512i off = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_loadu_si512(iy), step),
                                 _mm512_mullo_epi32(_mm512_loadu_si512(ix), _mm512_set1_epi32(CN * static_cast<int>(sizeof(T)))));
  __m512 sum[CN];
  for (int c = 0; c < CN; ++c) sum[c] = zero;
  for (int j = 0; j < K; ++j, off = _mm512_add_epi32(off, step)) {
    __m512 r[CN];
    if constexpr (CN == 1) {
      static_assert(K == 4, "one-channel pairs keep the AVX2 form");
      __m512 p[4];
      fetch_quad16<T>(src.data, off, p);
      r[0] = _mm512_mul_ps(wx[0], p[0]);
      for (int i = 1; i < K; ++i) r[0] = _mm512_add_ps(r[0], _mm512_mul_ps(wx[i], p[i]));
    } else {
      for (int i = 0; i < K; ++i) {
        __m512 q[4];
        fetch_quad16<T>(src.data + i * CN * sizeof(T), off, q);
        for (int c = 0; c < CN; ++c) {
          const __m512 prod = _mm512_mul_ps(wx[i], q[c]);
          r[c] = i == 0 ? prod : _mm512_add_ps(r[c], prod);
        }
      }
    }
    for (int c = 0; c < CN; ++c) sum[c] = _mm512_add_ps(sum[c], _mm512_mul_ps(wy[j], r[c]));
  }
  if constexpr (std::is_same_v<T, uint8_t>) {
    // store<uint8_t>: max returns its second operand (0) for NaN.
    const __m512 top = _mm512_set1_ps(255.0f);
    __m512i px = _mm512_cvtps_epi32(_mm512_min_ps(_mm512_max_ps(sum[0], zero), top));
    if constexpr (CN == 1) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtepi32_epi8(px));
    } else {
      for (int c = 1; c < CN; ++c) {
        px = _mm512_or_si512(px, _mm512_slli_epi32(_mm512_cvtps_epi32(_mm512_min_ps(_mm512_max_ps(sum[c], zero), top)),
                                                   8 * c));
      }
      if constexpr (CN == 4) {
        _mm512_storeu_si512(out, px);
      } else {
        // Twelve bytes of each 128-bit lane.
        const __m512i pack = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
        const __m512i b = _mm512_shuffle_epi8(px, pack);
        _mm_mask_storeu_epi8(out, 0x0fff, _mm512_castsi512_si128(b));
        _mm_mask_storeu_epi8(out + 12, 0x0fff, _mm512_extracti32x4_epi32(b, 1));
        _mm_mask_storeu_epi8(out + 24, 0x0fff, _mm512_extracti32x4_epi32(b, 2));
        _mm_mask_storeu_epi8(out + 36, 0x0fff, _mm512_extracti32x4_epi32(b, 3));
      }
    }
  } else {
    static_assert(CN == 1, "one float channel");
    _mm512_storeu_ps(out, sum[0]);
  }
}

// Sixteen pixels at a time; the last pixels go to the AVX2 form.
template <class T, int K, int CN>
OVIX_TARGET_AVX512 void taps_avx512(const FloatTapImage& src, const int* ix, const int* iy, const float* fx, const float* fy,
                             int n, T* out) {
  int i = 0;
  for (; i + 16 <= n; i += 16) taps_block16<T, K, CN>(src, ix + i, iy + i, fx + i, fy + i, out + CN * i);
  if (i < n) taps_avx2<T, K, CN>(src, ix + i, iy + i, fx + i, fy + i, n - i, out + CN * i);
}

#pragma GCC diagnostic pop

#endif  // __x86_64__

}  // namespace

template <int K>
void float_tap_positions(const double* xs, const double* ys, int n, int cols, int rows, int* ixs, int* iys, float* fxs,
                         float* fys, uint8_t* none_at, uint8_t* place) {
#if defined(__x86_64__)
  const int kernels = kernel_tier_limit();
  if (avx512_kernels_available() && kernels == kTapBest) {
    tap_positions_avx512<K>(xs, ys, n, cols, rows, ixs, iys, fxs, fys, none_at, place);
    return;
  }
  if (avx2_kernels_available() && kernels != kTapPortable) {
    tap_positions_avx2<K>(xs, ys, n, cols, rows, ixs, iys, fxs, fys, none_at, place);
    return;
  }
#endif
  tap_positions_portable<K, float>(xs, ys, n, cols, rows, ixs, iys, fxs, fys, none_at, place);
}
template void float_tap_positions<2>(const double*, const double*, int, int, int, int*, int*, float*, float*,
                                     uint8_t*, uint8_t*);
template void float_tap_positions<4>(const double*, const double*, int, int, int, int*, int*, float*, float*,
                                     uint8_t*, uint8_t*);

int place_run_end(const uint8_t* place, int x, int n) {
  const uint8_t v = place[x];
  int e = x + 1;
#if defined(__x86_64__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(v));
  for (; e + 16 <= n; e += 16) {
    const int differ = ~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(place + e)), want)) & 0xffff;
    if (differ != 0) return e + __builtin_ctz(static_cast<unsigned>(differ));
  }
#endif
  while (e < n && place[e] == v) ++e;
  return e;
}

template <class T, int K>
bool float_taps_serve(int cn, int rows, size_t step) {
#if defined(__x86_64__)
  // One-channel integer pairs would read two elements past the taps.
  const bool layout = cn == 4 || cn == 3 || (cn == 1 && (K == 4 || std::is_same_v<T, float>));
  return layout && kernel_tier_limit() != kTapPortable && avx2_kernels_available() &&
         static_cast<double>(rows) * static_cast<double>(step) < 2147483647.0 - 64;
#else
  (void)cn, (void)rows, (void)step;
  return false;
#endif
}

template <class T, int K>
void float_taps_inside(const FloatTapImage& src, const int* ix, const int* iy, const float* fx, const float* fy, int n,
                       T* out) {
#if defined(__x86_64__)
  // The AVX-512 forms serve the layouts where they pay: 8-bit taps (gathers of words) and cubic
  // taps of one float channel; float pairs and three- and four-channel float taps (bound by their
  // loads and transposes) keep the AVX2 form.
  const bool wide = avx512_kernels_available() && kernel_tier_limit() == kTapBest;
  switch (src.cn) {
    case 1:
      if constexpr (K == 4 && (std::is_same_v<T, uint8_t> || std::is_same_v<T, float>)) {
        if (wide) {
          taps_avx512<T, K, 1>(src, ix, iy, fx, fy, n, out);
          break;
        }
      }
      if constexpr (K == 4 || std::is_same_v<T, float>) taps_avx2<T, K, 1>(src, ix, iy, fx, fy, n, out);
      break;
    case 3:
      if constexpr (std::is_same_v<T, uint8_t>) {
        if (wide) {
          taps_avx512<T, K, 3>(src, ix, iy, fx, fy, n, out);
          break;
        }
      }
      taps_avx2<T, K, 3>(src, ix, iy, fx, fy, n, out);
      break;
    case 4:
      if constexpr (std::is_same_v<T, uint8_t>) {
        if (wide) {
          taps_avx512<T, K, 4>(src, ix, iy, fx, fy, n, out);
          break;
        }
      }
      taps_avx2<T, K, 4>(src, ix, iy, fx, fy, n, out);
      break;
    default:
      break;
  }
#else
  (void)src, (void)ix, (void)iy, (void)fx, (void)fy, (void)n, (void)out;
#endif
}


#define OVIX_FLOAT_TAPS(T, K)                                   \
  template bool float_taps_serve<T, K>(int, int, size_t);       \
  template void float_taps_inside<T, K>(const FloatTapImage&, const int*, const int*, const float*, const float*, \
                                        int, T*);
OVIX_FLOAT_TAPS(uint8_t, 2)
OVIX_FLOAT_TAPS(uint8_t, 4)
OVIX_FLOAT_TAPS(float, 2)
OVIX_FLOAT_TAPS(float, 4)
OVIX_FLOAT_TAPS(uint16_t, 2)
OVIX_FLOAT_TAPS(uint16_t, 4)
OVIX_FLOAT_TAPS(int16_t, 2)
OVIX_FLOAT_TAPS(int16_t, 4)
#undef OVIX_FLOAT_TAPS

}  // namespace detail
}  // namespace ovix
