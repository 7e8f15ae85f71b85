// HSV and HLS (hexcone models).  The kernels work on 0..1 colours with the hue in units of
// a.hue_range per turn: 360 for float images, 180 (or 256 for the full-range codes) for 8-bit ones,
// where the hue is rounded in the kernel so that a hue that rounds up to a full turn wraps to 0.

#include <cmath>
#include <cstdint>

#include "core/detail/cpu_targets.h"
#include "imgproc/color/detail/color.h"
#include "imgproc/color/detail/hue_rows.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

// Hue in units of hr per turn; every candidate is computed and one selected.  Rounded hues (to
// nearest, ties to even, by the float magic number) that reach a full turn wrap to 0.
template <bool ROUND>
inline float hue_of(float r, float g, float b, float vmax, float diff, float hr) {
  const float k = hr / (6.f * (diff > 0.f ? diff : 1.f));
  const float from_r = (g - b) * k, from_g = (b - r) * k + hr * (1.f / 3.f), from_b = (r - g) * k + hr * (2.f / 3.f);
  float h = vmax == r ? from_r : vmax == g ? from_g : from_b;
  h = diff > 0.f ? h : 0.f;
  h += h < 0.f ? hr : 0.f;
  if (ROUND) {
    h = (h + 12582912.f) - 12582912.f;  // 1.5 * 2^23: exact for 0 <= h < 2^22
    h -= h >= hr ? hr : 0.f;
  }
  return h;
}

template <bool ROUND, bool HLS>
__attribute__((always_inline)) inline void hue_planes(Planes& p, int n, float hr) {
  for (int i = 0; i < n; ++i) {
    const float r = p.r[i], g = p.g[i], b = p.b[i];
    const float vmax = max2(r, max2(g, b)), vmin = min2(r, min2(g, b));
    const float diff = vmax - vmin;
    p.c0[i] = hue_of<ROUND>(r, g, b, vmax, diff, hr);
    if (HLS) {
      const float sum = vmax + vmin, l = sum * 0.5f;
      const float den = l < 0.5f ? sum : 2.f - sum;
      p.c1[i] = l;
      p.c2[i] = diff > 0.f ? diff / (den > 0.f ? den : 1.f) : 0.f;
    } else {
      p.c1[i] = diff / (vmax > 0.f ? vmax : 1.f);
      p.c2[i] = vmax;
    }
  }
}

OVIX_CPU_CLONES_T((bool HLS), (HLS), void, rgb_to_hue, (const float* in, float* out, int n, const KernelArgs& a),
                  (in, out, n, a)) {
  Planes p;
  split(in, n, a, p);
  if (a.round_hue)
    hue_planes<true, HLS>(p, n, a.hue_range);
  else
    hue_planes<false, HLS>(p, n, a.hue_range);
  join(p, n, out);
}

// The inverse: with top and bottom the largest and smallest channel and h6 the hue in sixths of a
// turn, channel n (5 red, 3 green, 1 blue) is top - (top - bottom) clamp(min(k, 4 - k), 0, 1)
// with k = (n + h6) mod 6: top, a falling edge, bottom, a rising edge as the hue turns.
inline float hue_channel(float n, float h6, float top, float span) {
  float k = n + h6;
  k -= k >= 6.f ? 6.f : 0.f;
  return top - span * max2(0.f, min2(1.f, min2(k, 4.f - k)));
}

template <bool HLS>
__attribute__((always_inline)) inline void rgb_planes(Planes& p, int n, float hr) {
  for (int i = 0; i < n; ++i) {
    float h6 = p.c0[i] * (6.f / hr);
    h6 -= 6.f * std::floor(h6 * (1.f / 6.f));  // any hue, wrapped into [0, 6)
    h6 = h6 < 6.f ? h6 : 0.f;                  // rounding up to 6, or NaN
    float top, span;
    if (HLS) {
      const float l = p.c1[i], half = p.c2[i] * min2(l, 1.f - l);
      top = l + half, span = 2.f * half;
    } else {
      top = p.c2[i], span = top * p.c1[i];
    }
    p.r[i] = hue_channel(5.f, h6, top, span);
    p.g[i] = hue_channel(3.f, h6, top, span);
    p.b[i] = hue_channel(1.f, h6, top, span);
  }
}

OVIX_CPU_CLONES_T((bool HLS), (HLS), void, hue_to_rgb, (const float* in, float* out, int n, const KernelArgs& a),
                  (in, out, n, a)) {
  Planes p;
  split3(in, n, p);
  rgb_planes<HLS>(p, n, a.hue_range);
  join_rgb(p.r, p.g, p.b, n, a, out);
}

// Three-channel pixels to and from planes, 16 at a time (a byte shuffle per 16 bytes where the
// compiler has one), the rest one by one.
typedef uint8_t Bytes16 __attribute__((vector_size(16), aligned(1)));

__attribute__((always_inline)) inline void split_bytes3(const uint8_t* p, int n, uint8_t* c0, uint8_t* c1, uint8_t* c2) {
  int i = 0;
#if !defined(__clang__)
  for (; i + 16 <= n; i += 16) {
    const Bytes16* v = reinterpret_cast<const Bytes16*>(p + 3 * i);
    const Bytes16 a = v[0], b = v[1], c = v[2];
    // byte j of channel k is byte 3 j + k of a, b, c: the first 32 from a and b, the rest from c
    const Bytes16 a0 = __builtin_shuffle(a, b, Bytes16{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0});
    const Bytes16 a1 = __builtin_shuffle(a, b, Bytes16{1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0});
    const Bytes16 a2 = __builtin_shuffle(a, b, Bytes16{2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0});
    *reinterpret_cast<Bytes16*>(c0 + i) =
        __builtin_shuffle(a0, c, Bytes16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29});
    *reinterpret_cast<Bytes16*>(c1 + i) =
        __builtin_shuffle(a1, c, Bytes16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30});
    *reinterpret_cast<Bytes16*>(c2 + i) =
        __builtin_shuffle(a2, c, Bytes16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31});
  }
#endif
  for (; i < n; ++i) c0[i] = p[3 * i], c1[i] = p[3 * i + 1], c2[i] = p[3 * i + 2];
}

__attribute__((always_inline)) inline void join_bytes3(const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, int n,
                                                        uint8_t* p) {
  int i = 0;
#if !defined(__clang__)
  for (; i + 16 <= n; i += 16) {
    const Bytes16 x = *reinterpret_cast<const Bytes16*>(c0 + i), y = *reinterpret_cast<const Bytes16*>(c1 + i),
                  z = *reinterpret_cast<const Bytes16*>(c2 + i);
    // output byte 3 j + k is byte j of channel k: channels 0 and 1 from x, y, then channel 2 from z
    const Bytes16 xy0 = __builtin_shuffle(x, y, Bytes16{0, 16, 0, 1, 17, 0, 2, 18, 0, 3, 19, 0, 4, 20, 0, 5});
    const Bytes16 xy1 = __builtin_shuffle(x, y, Bytes16{21, 0, 6, 22, 0, 7, 23, 0, 8, 24, 0, 9, 25, 0, 10, 26});
    const Bytes16 xy2 = __builtin_shuffle(x, y, Bytes16{0, 11, 27, 0, 12, 28, 0, 13, 29, 0, 14, 30, 0, 15, 31, 0});
    Bytes16* out = reinterpret_cast<Bytes16*>(p + 3 * i);
    out[0] = __builtin_shuffle(xy0, z, Bytes16{0, 1, 16, 3, 4, 17, 6, 7, 18, 9, 10, 19, 12, 13, 20, 15});
    out[1] = __builtin_shuffle(xy1, z, Bytes16{0, 21, 2, 3, 22, 5, 6, 23, 8, 9, 24, 11, 12, 25, 14, 15});
    out[2] = __builtin_shuffle(xy2, z, Bytes16{26, 1, 2, 27, 4, 5, 28, 7, 8, 29, 10, 11, 30, 13, 14, 31});
  }
#endif
  for (; i < n; ++i) p[3 * i] = c0[i], p[3 * i + 1] = c1[i], p[3 * i + 2] = c2[i];
}

// The engine's rounding store of natural values already in stored units.
__attribute__((always_inline)) inline uint8_t store_u8(float v) {
  v = v > 0.f ? v : 0.f;  // NaN becomes 0
  v = v < 255.f ? v : 255.f;
  return static_cast<uint8_t>(static_cast<int>(v + 0.5f));
}

// 8-bit colours to HSV straight from and to the bytes, in blocks of pixels held as planes: the
// arithmetic of the float engine (the same scales, the same expressions in the same order, the
// same rounding store), so the bytes are those the engine gives, without its passes through
// natural values.  in_scale: the engine's 1/255; out_scale: its inverse, as the engine computes it.
OVIX_CPU_CLONES(void, bgr_u8_to_hsv,
                (const uint8_t* s, uint8_t* d, int width, int scn, int blue, float hr, float in_scale, float out_scale),
                (s, d, width, scn, blue, hr, in_scale, out_scale)) {
  constexpr int kBlock = 64;
  uint8_t bytes[3][kBlock], hsv[3][kBlock];
  float f[3][kBlock], out[3][kBlock];
  const int bi = blue, ri = 2 - blue;
  for (int x0 = 0; x0 < width; x0 += kBlock) {
    const int n = width - x0 < kBlock ? width - x0 : kBlock;
    const uint8_t* p = s + static_cast<size_t>(x0) * scn;
    if (scn == 3) {
      split_bytes3(p, n, bytes[0], bytes[1], bytes[2]);
    } else {
      for (int i = 0; i < n; ++i) bytes[0][i] = p[4 * i], bytes[1][i] = p[4 * i + 1], bytes[2][i] = p[4 * i + 2];
    }
    // Separate loops keep the float loop at one vector of pixels per step (a loop over bytes
    // would take four at once and run out of registers).
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < n; ++i) f[c][i] = static_cast<float>(bytes[c][i]) * in_scale;
    }
    const float *rf = f[ri], *gf = f[1], *bf = f[bi];
    for (int i = 0; i < n; ++i) {
      const float r = rf[i], g = gf[i], b = bf[i];
      const float vmax = max2(r, max2(g, b)), vmin = min2(r, min2(g, b));
      const float diff = vmax - vmin;
      out[0][i] = hue_of<true>(r, g, b, vmax, diff, hr);
      out[1][i] = diff / (vmax > 0.f ? vmax : 1.f) * out_scale;
      out[2][i] = vmax * out_scale;
    }
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < n; ++i) hsv[c][i] = store_u8(out[c][i]);
    }
    join_bytes3(hsv[0], hsv[1], hsv[2], n, d + static_cast<size_t>(x0) * 3);
  }
}

}  // namespace

void convert_hue(const Mat& src, Mat& dst, const Conversion& c, bool vector_rows) {
  KernelArgs a;
  a.scn = c.scn, a.dcn = c.dcn, a.blue = c.blue;
  const bool u8 = src.depth() == OV_8U;
  a.hue_range = u8 ? (c.variant == 1 ? 256.f : 180.f) : 360.f;
  a.round_hue = u8;
  const ChannelMap rgb = colour_map(src.depth());
  ChannelMap hue = rgb;
  hue.scale[0] = 1.f;  // the hue is stored in kernel units
  dst.create(src.rows, src.cols, OV_MAKETYPE(src.depth(), c.dcn));
  const bool hsv = c.family == Family::kHSV;
  if (u8 && vector_rows && avx2_kernels_available()) {
    HueRow row;
    row.hls = !hsv, row.inverse = c.inverse;
    row.scn = c.scn, row.dcn = c.dcn, row.blue = c.blue;
    row.hue_range = a.hue_range;
    row.in_scale = rgb.scale[0], row.out_scale = 1.f / rgb.scale[0];
    const auto row_fn = avx512_vbmi_kernels_available() ? hue_row_avx512 : hue_row_avx2;
    auto band = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) row_fn(row_of<uint8_t>(src, y), row_of<uint8_t>(dst, y), src.cols, row);
    };
    run_row_bands(src.rows, static_cast<size_t>(src.cols) * (c.scn + c.dcn) * 8, RowBandFn(band));
    return;
  }
  if (u8 && hsv && !c.inverse) {
    const float in_scale = rgb.scale[0], out_scale = 1.f / rgb.scale[0];
    auto band = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        bgr_u8_to_hsv(row_of<uint8_t>(src, y), row_of<uint8_t>(dst, y), src.cols, c.scn, c.blue, a.hue_range, in_scale,
                      out_scale);
      }
    };
    run_row_bands(src.rows, static_cast<size_t>(src.cols) * (c.scn + 3) * 8, RowBandFn(band));
    return;
  }
  if (c.inverse) {
    run_pixel_kernel(src, dst, hue, rgb, hsv ? hue_to_rgb<false> : hue_to_rgb<true>, a);
  } else {
    run_pixel_kernel(src, dst, rgb, hue, hsv ? rgb_to_hue<false> : rgb_to_hue<true>, a);
  }
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
