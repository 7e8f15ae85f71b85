// The 8-bit HSV and HLS conversions, both ways, with AVX-512 and its byte permutes (VBMI): 64
// pixels per step, split into channel planes by two permutes per plane and computed in four
// vectors of 16 float lanes.  Each lane does what a lane of the AVX2 rows does (hsv_simd.cpp),
// operation for operation, so the bytes are the float engine's for all 2^24 colours; the wider
// registers halve the instructions of the byte work and of the float work alike.

#include <cstring>

#include "imgproc/color/detail/byte_lanes512.h"
#include "imgproc/color/detail/hue_rows.h"

namespace ovix {
namespace detail {
namespace color {

#if defined(__x86_64__)

namespace {

using namespace lanes512;

struct HueLanes {
  __m512 hr, offsets, in_scale, out_scale, six_over_hr;
  __m512i turn;  // hr in 16-bit lanes
};

// The hue's operands of 64 colours, as the AVX2 rows choose them: the largest channel, the two
// others in the order of the hue's numerator, and the sector (0, 1, 2, or 3 for a red hue below
// 0) whose offset is added.
struct HueBytes {
  __m512i top, first, second, sector;
};

OVIX_TARGET_AVX512_VBMI inline HueBytes hue_bytes(__m512i r, __m512i g, __m512i b) {
  HueBytes h;
  h.top = _mm512_max_epu8(r, _mm512_max_epu8(g, b));
  const __mmask64 is_r = _mm512_cmpeq_epi8_mask(h.top, r);
  const __mmask64 is_g = _kandn_mask64(is_r, _mm512_cmpeq_epi8_mask(h.top, g));
  h.first = _mm512_mask_blend_epi8(is_r, _mm512_mask_blend_epi8(is_g, r, b), g);
  h.second = _mm512_mask_blend_epi8(is_r, _mm512_mask_blend_epi8(is_g, g, r), b);
  const __mmask64 below = _mm512_cmplt_epu8_mask(h.first, h.second);
  h.sector = _mm512_mask_blend_epi8(is_r, _mm512_mask_blend_epi8(is_g, _mm512_set1_epi8(2), _mm512_set1_epi8(1)),
                                    _mm512_maskz_mov_epi8(below, _mm512_set1_epi8(3)));
  return h;
}

template <int Q>
OVIX_TARGET_AVX512_VBMI inline __m512 decoded(__m512i plane, const HueLanes& k) {
  return _mm512_mul_ps(_mm512_cvtepi32_ps(spread_quarter<Q>(plane)), k.in_scale);
}

// Quarter Q of the colours: the rounded hue (up to a full turn, or the integer indefinite value
// for grey, which the packing saturates to 0) and the other two stored channels (HSV: the
// saturation only), as dword lanes.
template <bool HLS, int Q>
OVIX_TARGET_AVX512_VBMI __attribute__((always_inline)) inline void hue_quarter(const HueBytes& c, const HueLanes& k,
                                                                               __m512i* hue, __m512i* c1,
                                                                               __m512i* c2) {
  const __m512 vmax = decoded<Q>(c.top, k), first = decoded<Q>(c.first, k), second = decoded<Q>(c.second, k);
  const __m512 vmin = _mm512_min_ps(first, second);
  const __m512 diff = _mm512_sub_ps(vmax, vmin);
  const __m512 step = _mm512_div_ps(k.hr, _mm512_mul_ps(_mm512_set1_ps(6.f), diff));
  const __m512 offset = _mm512_permutexvar_ps(spread_quarter<Q>(c.sector), k.offsets);
  const __m512 h = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(first, second), step), offset);
  hue[Q] = _mm512_cvtps_epi32(h);  // to nearest, ties to even
  if (HLS) {
    const __m512 sum = _mm512_add_ps(vmax, vmin), l = _mm512_mul_ps(sum, _mm512_set1_ps(0.5f));
    const __m512 den = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(l, _mm512_set1_ps(0.5f), _CMP_LT_OQ),
                                            _mm512_sub_ps(_mm512_set1_ps(2.f), sum), sum);
    c1[Q] = round_store_u8(_mm512_mul_ps(l, k.out_scale));
    c2[Q] = round_store_u8(_mm512_mul_ps(_mm512_div_ps(diff, den), k.out_scale));
  } else {
    c1[Q] = _mm512_cvttps_epi32(
        _mm512_add_ps(_mm512_mul_ps(_mm512_div_ps(diff, vmax), k.out_scale), _mm512_set1_ps(0.5f)));
  }
}

template <bool HLS, int SCN, int BLUE>
OVIX_TARGET_AVX512_VBMI __attribute__((always_inline)) inline void from_colours64(const uint8_t* s, uint8_t* d,
                                                                                  const HueLanes& k) {
  __m512i in[3], out[3];
  split_pixels64<SCN>(s, in);
  const HueBytes colours = hue_bytes(in[2 - BLUE], in[1], in[BLUE]);
  __m512i hue[4], c1[4], c2[4];
  hue_quarter<HLS, 0>(colours, k, hue, c1, c2);
  hue_quarter<HLS, 1>(colours, k, hue, c1, c2);
  hue_quarter<HLS, 2>(colours, k, hue, c1, c2);
  hue_quarter<HLS, 3>(colours, k, hue, c1, c2);
  // a hue of a full turn is 0
  const __m512i words01 = _mm512_packus_epi32(hue[0], hue[1]), words23 = _mm512_packus_epi32(hue[2], hue[3]);
  out[0] = _mm512_packus_epi16(_mm512_maskz_mov_epi16(_mm512_cmpneq_epi16_mask(words01, k.turn), words01),
                               _mm512_maskz_mov_epi16(_mm512_cmpneq_epi16_mask(words23, k.turn), words23));
  out[1] = gather_quarters(c1);
  out[2] = HLS ? gather_quarters(c2) : colours.top;
  join_pixels64<3>(out, d);
}

// top - span clamp(min(k, 4 - k), 0, 1) with k = (n + h6) mod 6.
OVIX_TARGET_AVX512_VBMI inline __m512 hue_channel(float n, __m512 h6, __m512 top, __m512 span) {
  const __m512 six = _mm512_set1_ps(6.f);
  __m512 k = _mm512_add_ps(_mm512_set1_ps(n), h6);
  k = _mm512_sub_ps(k, _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(k, six, _CMP_GE_OQ), six));
  const __m512 t = _mm512_max_ps(
      _mm512_setzero_ps(), _mm512_min_ps(_mm512_set1_ps(1.f), _mm512_min_ps(k, _mm512_sub_ps(_mm512_set1_ps(4.f), k))));
  return _mm512_sub_ps(top, _mm512_mul_ps(span, t));
}

// Quarter Q of 64 stored H, S, V or H, L, S triples to r, g, b stored channels, as dword lanes.
template <bool HLS, int Q>
OVIX_TARGET_AVX512_VBMI __attribute__((always_inline)) inline void colour_quarter(const __m512i in[3],
                                                                                  const HueLanes& k,
                                                                                  __m512i rgb[3][4]) {
  const __m512 six = _mm512_set1_ps(6.f);
  // the hue is stored as is; the other two are 0..1 values
  const __m512 h = _mm512_cvtepi32_ps(spread_quarter<Q>(in[0]));
  const __m512 c1 = _mm512_mul_ps(_mm512_cvtepi32_ps(spread_quarter<Q>(in[1])), k.in_scale);
  const __m512 c2 = _mm512_mul_ps(_mm512_cvtepi32_ps(spread_quarter<Q>(in[2])), k.in_scale);
  __m512 h6 = _mm512_mul_ps(h, k.six_over_hr);
  h6 = _mm512_sub_ps(
      h6, _mm512_mul_ps(six, _mm512_roundscale_ps(_mm512_mul_ps(h6, _mm512_set1_ps(1.f / 6.f)),
                                                  _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)));
  h6 = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(h6, six, _CMP_LT_OQ), h6);
  __m512 top, span;
  if (HLS) {
    const __m512 half = _mm512_mul_ps(c2, _mm512_min_ps(c1, _mm512_sub_ps(_mm512_set1_ps(1.f), c1)));
    top = _mm512_add_ps(c1, half), span = _mm512_mul_ps(_mm512_set1_ps(2.f), half);
  } else {
    top = c2, span = _mm512_mul_ps(top, c1);
  }
  rgb[0][Q] = round_store_u8(_mm512_mul_ps(hue_channel(5.f, h6, top, span), k.out_scale));
  rgb[1][Q] = round_store_u8(_mm512_mul_ps(hue_channel(3.f, h6, top, span), k.out_scale));
  rgb[2][Q] = round_store_u8(_mm512_mul_ps(hue_channel(1.f, h6, top, span), k.out_scale));
}

// 64 pixels of 3-byte H, S, V or H, L, S from s to DCN-byte colours at d (which may be s).
template <bool HLS, int DCN, int BLUE>
OVIX_TARGET_AVX512_VBMI __attribute__((always_inline)) inline void to_colours64(const uint8_t* s, uint8_t* d,
                                                                                const HueLanes& k) {
  __m512i in[3], rgb[3][4], out[3];
  split_pixels64<3>(s, in);
  colour_quarter<HLS, 0>(in, k, rgb);
  colour_quarter<HLS, 1>(in, k, rgb);
  colour_quarter<HLS, 2>(in, k, rgb);
  colour_quarter<HLS, 3>(in, k, rgb);
  out[2 - BLUE] = gather_quarters(rgb[0]);
  out[1] = gather_quarters(rgb[1]);
  out[BLUE] = gather_quarters(rgb[2]);
  join_pixels64<DCN>(out, d);
}

template <bool HLS, bool INVERSE, int SCN, int DCN, int BLUE>
OVIX_TARGET_AVX512_VBMI void convert_row(const uint8_t* s, uint8_t* d, int width, const HueRow& p) {
  const float hr = p.hue_range;
  const HueLanes k{_mm512_set1_ps(hr),
                   _mm512_setr_ps(0.f, hr * (1.f / 3.f), hr * (2.f / 3.f), hr, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f,
                                  0.f, 0.f, 0.f, 0.f),
                   _mm512_set1_ps(p.in_scale), _mm512_set1_ps(p.out_scale), _mm512_set1_ps(6.f / p.hue_range),
                   _mm512_set1_epi16(static_cast<int16_t>(hr))};
  auto step = [&](const uint8_t* from, uint8_t* to) OVIX_TARGET_AVX512_VBMI {
    if constexpr (INVERSE) {
      to_colours64<HLS, DCN, BLUE>(from, to, k);
    } else {
      from_colours64<HLS, SCN, BLUE>(from, to, k);
    }
  };
  int x = 0;
  for (; x + 64 <= width; x += 64) step(s + static_cast<size_t>(x) * SCN, d + static_cast<size_t>(x) * DCN);
  if (x < width) {  // the last pixels through a padded step
    alignas(64) uint8_t in[64 * 4] = {}, out[64 * 4];
    const int n = width - x;
    std::memcpy(in, s + static_cast<size_t>(x) * SCN, static_cast<size_t>(n) * SCN);
    step(in, out);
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

void hue_row_avx512(const uint8_t* src, uint8_t* dst, int width, const HueRow& p) {
  hue_row_layout<Rows>(src, dst, width, p);
}

#else

void hue_row_avx512(const uint8_t*, uint8_t*, int, const HueRow&) {}

#endif

}  // namespace color
}  // namespace detail
}  // namespace ovix
