// HSV and HLS (hexcone models).  The kernels work on 0..1 colours with the hue in units of
// a.hue_range per turn: 360 for float images, 180 (or 256 for the full-range codes) for 8-bit ones,
// where the hue is rounded in the kernel so that a hue that rounds up to a full turn wraps to 0.

#include <algorithm>
#include <cmath>

#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

inline float max3(float a, float b, float c) { return std::max(a, std::max(b, c)); }
inline float min3(float a, float b, float c) { return std::min(a, std::min(b, c)); }

// Branch-free, so that the loops vectorise: every candidate is computed and one is selected.
template <bool ROUND>
inline float hue_of(float r, float g, float b, float vmax, float diff, float hr) {
  const float k = hr / (6.f * (diff > 0.f ? diff : 1.f));
  const float from_r = (g - b) * k, from_g = (b - r) * k + hr * (1.f / 3.f), from_b = (r - g) * k + hr * (2.f / 3.f);
  float h = vmax == r ? from_r : vmax == g ? from_g : from_b;
  h = diff > 0.f ? h : 0.f;
  h += h < 0.f ? hr : 0.f;
  if (ROUND) {
    h = static_cast<float>(static_cast<int>(h + 0.5f));  // h >= 0
    h -= h >= hr ? hr : 0.f;
  }
  return h;
}

template <int SCN, bool ROUND>
void rgb_to_hsv_n(const float* in, float* out, int n, const KernelArgs& a) {
  const bool bgr = a.blue == 0;
  const float hr = a.hue_range;
  for (int i = 0; i < n; ++i) {
    const float* p = in + i * SCN;
    const float c0 = p[0], g = p[1], c2 = p[2];
    const float r = bgr ? c2 : c0, b = bgr ? c0 : c2;
    const float vmax = max3(r, g, b), diff = vmax - min3(r, g, b);
    out[3 * i] = hue_of<ROUND>(r, g, b, vmax, diff, hr);
    out[3 * i + 1] = diff / (vmax > 0.f ? vmax : 1.f);
    out[3 * i + 2] = vmax;
  }
}

__attribute__((target_clones("avx2", "default"))) void rgb_to_hsv(const float* in, float* out, int n,
                                                                  const KernelArgs& a) {
  if (a.scn == 3) {
    if (a.round_hue) rgb_to_hsv_n<3, true>(in, out, n, a);
    else rgb_to_hsv_n<3, false>(in, out, n, a);
  } else {
    if (a.round_hue) rgb_to_hsv_n<4, true>(in, out, n, a);
    else rgb_to_hsv_n<4, false>(in, out, n, a);
  }
}

template <int SCN, bool ROUND>
void rgb_to_hls_n(const float* in, float* out, int n, const KernelArgs& a) {
  const bool bgr = a.blue == 0;
  const float hr = a.hue_range;
  for (int i = 0; i < n; ++i) {
    const float* p = in + i * SCN;
    const float c0 = p[0], g = p[1], c2 = p[2];
    const float r = bgr ? c2 : c0, b = bgr ? c0 : c2;
    const float vmax = max3(r, g, b), vmin = min3(r, g, b);
    const float diff = vmax - vmin, sum = vmax + vmin;
    const float l = sum * 0.5f;
    const float den = l < 0.5f ? sum : 2.f - sum;
    out[3 * i] = hue_of<ROUND>(r, g, b, vmax, diff, hr);
    out[3 * i + 1] = l;
    out[3 * i + 2] = diff > 0.f ? diff / (den > 0.f ? den : 1.f) : 0.f;
  }
}

__attribute__((target_clones("avx2", "default"))) void rgb_to_hls(const float* in, float* out, int n,
                                                                  const KernelArgs& a) {
  if (a.scn == 3) {
    if (a.round_hue) rgb_to_hls_n<3, true>(in, out, n, a);
    else rgb_to_hls_n<3, false>(in, out, n, a);
  } else {
    if (a.round_hue) rgb_to_hls_n<4, true>(in, out, n, a);
    else rgb_to_hls_n<4, false>(in, out, n, a);
  }
}

// The hue as a sector 0..5 and the fraction within it.
inline void sector_of(float h, const KernelArgs& a, int& sector, float& f) {
  float h6 = h * (6.f / a.hue_range);
  h6 -= 6.f * std::floor(h6 / 6.f);  // any hue, wrapped into [0, 6)
  if (!(h6 < 6.f)) h6 = 0.f;          // rounding up to 6, or NaN
  sector = static_cast<int>(h6);
  f = h6 - static_cast<float>(sector);
}

void hsv_to_rgb(const float* in, float* out, int n, const KernelArgs& a) {
  const int dcn = a.dcn, bi = a.blue, ri = 2 - a.blue;
  for (int i = 0; i < n; ++i, in += 3, out += dcn) {
    const float s = in[1], v = in[2];
    int sector;
    float f;
    sector_of(in[0], a, sector, f);
    const float p = v * (1.f - s), q = v * (1.f - s * f), t = v * (1.f - s * (1.f - f));
    float r, g, b;
    switch (sector) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
    out[ri] = r, out[1] = g, out[bi] = b;
    if (dcn == 4) out[3] = 1.f;
  }
}

void hls_to_rgb(const float* in, float* out, int n, const KernelArgs& a) {
  const int dcn = a.dcn, bi = a.blue, ri = 2 - a.blue;
  for (int i = 0; i < n; ++i, in += 3, out += dcn) {
    const float l = in[1], s = in[2];
    float r = l, g = l, b = l;
    if (s != 0.f) {
      const float p2 = l <= 0.5f ? l * (1.f + s) : l + s - l * s;
      const float p1 = 2.f * l - p2;
      int sector;
      float f;
      sector_of(in[0], a, sector, f);
      // The three channels in sector order: rising edge, plateau, falling edge, floor.
      const float up = p1 + (p2 - p1) * f, down = p2 - (p2 - p1) * f;
      switch (sector) {
        case 0: r = p2, g = up, b = p1; break;
        case 1: r = down, g = p2, b = p1; break;
        case 2: r = p1, g = p2, b = up; break;
        case 3: r = p1, g = down, b = p2; break;
        case 4: r = up, g = p1, b = p2; break;
        default: r = p2, g = p1, b = down; break;
      }
    }
    out[ri] = r, out[1] = g, out[bi] = b;
    if (dcn == 4) out[3] = 1.f;
  }
}

}  // namespace

void convert_hue(const Mat& src, Mat& dst, const Conversion& c) {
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
  if (c.inverse) {
    run_pixel_kernel(src, dst, hue, rgb, hsv ? hsv_to_rgb : hls_to_rgb, a);
  } else {
    run_pixel_kernel(src, dst, rgb, hue, hsv ? rgb_to_hsv : rgb_to_hls, a);
  }
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
