// The 8-bit HSV and HLS conversions, both ways, written with AVX2 intrinsics: 32 pixels per step
// from colours (two blocks of 16 side by side in the byte work, four vectors of 8 float lanes),
// 16 to colours (two vectors of 8 float lanes), split into channel planes by byte shuffles.
// CPUs with AVX-512 and VBMI take the wider rows of hsv_avx512.cpp instead.
//
// Every lane repeats the float engine's arithmetic (hsv.cpp) operation for operation, so the
// bytes are the engine's for all 2^24 colours:
//   - the channels are the engine's decoded values (byte * scale), and the hue's candidates
//     (g - b, b - r, r - g) are differences of those, not of the bytes;
//   - max/min answer their second operand on ties as the engine's max2/min2 do, and each select
//     is a blend of values the engine would have chosen between;
//   - the red candidate gains an offset of +0, which changes only a -0 hue into +0, and both
//     store as 0;
//   - products and sums are rounded one by one (no fused multiply-adds), and the store clamps,
//     adds one half and truncates as the engine's does.
// The engine stays the path of other CPUs and the oracle of the tests.

#include <cstring>

#include "imgproc/color/detail/byte_lanes.h"
#include "imgproc/color/detail/hue_rows.h"

namespace ovix {
namespace detail {
namespace color {

#if defined(__x86_64__)

namespace {

using namespace lanes;

struct HueLanes {
  __m256 hr, offsets, six_over_hr, in_scale, out_scale;
  int turn;  // hr as an integer
};

// What the hue of 32 colours needs, chosen on the bytes (the engine's comparisons of decoded
// values are comparisons of the bytes: decoding is increasing): the largest channel, the two
// others in the order of the hue's numerator (g, b for red, b, r for green, r, g for blue, red
// first, then green, on ties; the smallest channel is the smaller of the two) and the offset to
// add: 0, a third or two thirds of a turn, or (3) a full turn for a red hue below 0, which the
// engine adds after its own +0.
struct HueBytes32 {
  __m256i top, first, second, sector;
};

OVIX_TARGET_AVX2 inline HueBytes32 hue_bytes(__m256i r, __m256i g, __m256i b) {
  HueBytes32 h;
  h.top = _mm256_max_epu8(r, _mm256_max_epu8(g, b));
  const __m256i is_r = _mm256_cmpeq_epi8(h.top, r);
  const __m256i is_g = _mm256_andnot_si256(is_r, _mm256_cmpeq_epi8(h.top, g));
  h.first = _mm256_blendv_epi8(_mm256_blendv_epi8(r, b, is_g), g, is_r);
  h.second = _mm256_blendv_epi8(_mm256_blendv_epi8(g, r, is_g), b, is_r);
  const __m256i below =
      _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(h.first, h.second), h.first), _mm256_set1_epi8(3));
  h.sector = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_set1_epi8(2), _mm256_set1_epi8(1), is_g), below, is_r);
  return h;
}

// Quarter Q of each 128-bit lane (colours 4 Q .. 4 Q + 3 of each block of 16) as decoded values.
template <int Q>
OVIX_TARGET_AVX2 inline __m256 decoded(__m256i bytes, const HueLanes& k) {
  return _mm256_mul_ps(_mm256_cvtepi32_ps(spread_quarter<Q>(bytes)), k.in_scale);
}

// The rounded hue (an integer lane, up to a full turn) of quarter Q of the colours and, for HLS,
// the lightness and saturation before rounding, for HSV the saturation before rounding (the value
// is the largest byte: the engine's round trip through 0..1 gives every byte back).
template <bool HLS, int Q>
OVIX_TARGET_AVX2 inline __m256i to_hue(const HueBytes32& c, const HueLanes& k, __m256 out[2]) {
  const __m256 vmax = decoded<Q>(c.top, k), first = decoded<Q>(c.first, k), second = decoded<Q>(c.second, k);
  const __m256 vmin = _mm256_min_ps(first, second);
  const __m256 diff = _mm256_sub_ps(vmax, vmin);
  // Grey lanes (diff 0) divide by 0 where the engine divides by 1 and masks the result to 0: the
  // hue here is 0 * infinity, NaN, which converts to the integer indefinite value, a negative
  // number, and the packing of the stores saturates it to the engine's 0.
  const __m256 step = _mm256_div_ps(k.hr, _mm256_mul_ps(_mm256_set1_ps(6.f), diff));
  const __m256 offset = _mm256_permutevar_ps(k.offsets, spread_quarter<Q>(c.sector));
  __m256 h = _mm256_mul_ps(_mm256_sub_ps(first, second), step);
  h = _mm256_add_ps(h, offset);
  // rounded to nearest, ties to even, as the engine's 1.5 * 2^23 addition (a full turn is made 0
  // by the caller)
  const __m256i hue = _mm256_cvtps_epi32(h);
  if (HLS) {
    const __m256 sum = _mm256_add_ps(vmax, vmin), l = _mm256_mul_ps(sum, _mm256_set1_ps(0.5f));
    const __m256 den = _mm256_blendv_ps(_mm256_sub_ps(_mm256_set1_ps(2.f), sum), sum,
                                        _mm256_cmp_ps(l, _mm256_set1_ps(0.5f), _CMP_LT_OQ));
    // den is 0 only for black and white (diff 0): 0 / 0 is NaN, which the rounding store makes
    // the engine's 0
    out[0] = _mm256_mul_ps(l, k.out_scale);
    out[1] = _mm256_mul_ps(_mm256_div_ps(diff, den), k.out_scale);
  } else {
    // black divides 0 by 0: NaN, and the store's conversion and packing give the engine's 0 / 1
    out[0] = _mm256_mul_ps(_mm256_div_ps(diff, vmax), k.out_scale);
  }
  return hue;
}

// top - span clamp(min(k, 4 - k), 0, 1) with k = (n + h6) mod 6.
OVIX_TARGET_AVX2 inline __m256 hue_channel(float n, __m256 h6, __m256 top, __m256 span) {
  const __m256 six = _mm256_set1_ps(6.f);
  __m256 k = _mm256_add_ps(_mm256_set1_ps(n), h6);
  k = _mm256_sub_ps(k, _mm256_and_ps(_mm256_cmp_ps(k, six, _CMP_GE_OQ), six));
  const __m256 t = _mm256_max_ps(
      _mm256_setzero_ps(), _mm256_min_ps(_mm256_set1_ps(1.f), _mm256_min_ps(k, _mm256_sub_ps(_mm256_set1_ps(4.f), k))));
  return _mm256_sub_ps(top, _mm256_mul_ps(span, t));
}

// Stored H, S, V or H, L, S lanes (the hue in stored units, the others 0..1) to r, g, b in
// stored units before rounding.
template <bool HLS>
OVIX_TARGET_AVX2 inline void from_hue(__m256 h, __m256 c1, __m256 c2, const HueLanes& k, __m256 rgb[3]) {
  const __m256 six = _mm256_set1_ps(6.f);
  __m256 h6 = _mm256_mul_ps(h, k.six_over_hr);
  h6 = _mm256_sub_ps(h6, _mm256_mul_ps(six, _mm256_floor_ps(_mm256_mul_ps(h6, _mm256_set1_ps(1.f / 6.f)))));
  h6 = _mm256_and_ps(h6, _mm256_cmp_ps(h6, six, _CMP_LT_OQ));
  __m256 top, span;
  if (HLS) {
    const __m256 half = _mm256_mul_ps(c2, _mm256_min_ps(c1, _mm256_sub_ps(_mm256_set1_ps(1.f), c1)));
    top = _mm256_add_ps(c1, half), span = _mm256_mul_ps(_mm256_set1_ps(2.f), half);
  } else {
    top = c2, span = _mm256_mul_ps(top, c1);
  }
  rgb[0] = _mm256_mul_ps(hue_channel(5.f, h6, top, span), k.out_scale);
  rgb[1] = _mm256_mul_ps(hue_channel(3.f, h6, top, span), k.out_scale);
  rgb[2] = _mm256_mul_ps(hue_channel(1.f, h6, top, span), k.out_scale);
}

// 16 colours from s to d (which may be s).
template <bool HLS, int SCN, int DCN, int BLUE>
OVIX_TARGET_AVX2 __attribute__((always_inline)) inline void to_colours16(const uint8_t* s, uint8_t* d,
                                                                         const HueLanes& k) {
  __m128i in[3], out[3];
  split_pixels(s, SCN, in);
  constexpr int bi = BLUE, ri = 2 - BLUE;
  __m256i stored[3][2];
  for (int half = 0; half < 2; ++half) {
    __m256 res[3], f[3];
    for (int c = 0; c < 3; ++c) f[c] = half == 0 ? low_floats(in[c]) : high_floats(in[c]);
    // the hue is stored as is; the other two are 0..1 values
    from_hue<HLS>(f[0], _mm256_mul_ps(f[1], k.in_scale), _mm256_mul_ps(f[2], k.in_scale), k, res);
    stored[ri][half] = round_store_u8(res[0]);
    stored[1][half] = round_store_u8(res[1]);
    stored[bi][half] = round_store_u8(res[2]);
  }
  for (int c = 0; c < 3; ++c) out[c] = narrow_u8(stored[c][0], stored[c][1]);
  join_pixels(out, DCN, d);
}

// The hue and the two other stored channels (HSV: the saturation only) of quarter Q of the
// colours, as dword lanes.
template <bool HLS, int Q>
OVIX_TARGET_AVX2 __attribute__((always_inline)) inline void hue_quarter(const HueBytes32& colours, const HueLanes& k,
                                                                        __m256i* hue, __m256i* c1, __m256i* c2) {
  __m256 res[2];
  hue[Q] = to_hue<HLS, Q>(colours, k, res);
  if (HLS) {
    c1[Q] = round_store_u8(res[0]), c2[Q] = round_store_u8(res[1]);
  } else {  // 0 <= s <= 1 and out_scale <= 255: no clamping (NaN packs to 0)
    c1[Q] = _mm256_cvttps_epi32(_mm256_add_ps(res[0], _mm256_set1_ps(0.5f)));
  }
}

// 32 colours from s to d (which may be s): two blocks of 16 side by side in the byte work.
template <bool HLS, int SCN, int BLUE>
OVIX_TARGET_AVX2 __attribute__((always_inline)) inline void from_colours32(const uint8_t* s, uint8_t* d,
                                                                           const HueLanes& k) {
  __m256i in[3], out[3];
  split_pixels32(s, SCN, in);
  constexpr int bi = BLUE, ri = 2 - BLUE;
  const HueBytes32 colours = hue_bytes(in[ri], in[1], in[bi]);
  __m256i hue[4], c1[4], c2[4];
  hue_quarter<HLS, 0>(colours, k, hue, c1, c2);
  hue_quarter<HLS, 1>(colours, k, hue, c1, c2);
  hue_quarter<HLS, 2>(colours, k, hue, c1, c2);
  hue_quarter<HLS, 3>(colours, k, hue, c1, c2);
  // a hue of a full turn is 0
  const __m256i turn = _mm256_set1_epi16(static_cast<int16_t>(k.turn));
  const __m256i words01 = _mm256_packus_epi32(hue[0], hue[1]), words23 = _mm256_packus_epi32(hue[2], hue[3]);
  out[0] = _mm256_packus_epi16(_mm256_andnot_si256(_mm256_cmpeq_epi16(words01, turn), words01),
                               _mm256_andnot_si256(_mm256_cmpeq_epi16(words23, turn), words23));
  out[1] = gather_quarters(c1[0], c1[1], c1[2], c1[3]);
  out[2] = HLS ? gather_quarters(c2[0], c2[1], c2[2], c2[3]) : colours.top;
  join_pixels32_3(out, d);
}

// One step of a row: 16 pixels to colours, 32 from colours.
template <bool HLS, bool INVERSE, int SCN, int DCN, int BLUE>
OVIX_TARGET_AVX2 __attribute__((always_inline)) inline void convert_step(const uint8_t* s, uint8_t* d,
                                                                         const HueLanes& k) {
  if constexpr (INVERSE) {
    to_colours16<HLS, SCN, DCN, BLUE>(s, d, k);
  } else {
    from_colours32<HLS, SCN, BLUE>(s, d, k);
  }
}

template <bool HLS, bool INVERSE, int SCN, int DCN, int BLUE>
OVIX_TARGET_AVX2 void convert_row(const uint8_t* s, uint8_t* d, int width, const HueRow& p) {
  const float hr = p.hue_range;
  const HueLanes k{
      _mm256_set1_ps(hr),
      _mm256_setr_ps(0.f, hr * (1.f / 3.f), hr * (2.f / 3.f), hr, 0.f, hr * (1.f / 3.f), hr * (2.f / 3.f), hr),
      _mm256_set1_ps(6.f / p.hue_range),
      _mm256_set1_ps(p.in_scale),
      _mm256_set1_ps(p.out_scale),
      static_cast<int>(hr)};
  constexpr int kStep = INVERSE ? 16 : 32;
  int x = 0;
  for (; x + kStep <= width; x += kStep) convert_step<HLS, INVERSE, SCN, DCN, BLUE>(s + static_cast<size_t>(x) * SCN, d + static_cast<size_t>(x) * DCN, k);
  if (x < width) {  // the last pixels through a padded step
    uint8_t in[kStep * 4] = {}, out[kStep * 4];
    const int n = width - x;
    std::memcpy(in, s + static_cast<size_t>(x) * SCN, static_cast<size_t>(n) * SCN);
    convert_step<HLS, INVERSE, SCN, DCN, BLUE>(in, out, k);
    std::memcpy(d + static_cast<size_t>(x) * DCN, out, static_cast<size_t>(n) * DCN);
  }
}

// The rows of every layout.
struct Rows {
  template <bool HLS, bool INVERSE, int SCN, int DCN, int BLUE>
  static void row(const uint8_t* s, uint8_t* d, int width, const HueRow& p) {
    convert_row<HLS, INVERSE, SCN, DCN, BLUE>(s, d, width, p);
  }
};

}  // namespace

void hue_row_avx2(const uint8_t* src, uint8_t* dst, int width, const HueRow& p) {
  hue_row_layout<Rows>(src, dst, width, p);
}

#else

void hue_row_avx2(const uint8_t*, uint8_t*, int, const HueRow&) {}

#endif

}  // namespace color
}  // namespace detail
}  // namespace ovix
