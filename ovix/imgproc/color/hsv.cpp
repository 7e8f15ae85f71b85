// HSV and HLS (hexcone models).  The kernels work on 0..1 colours with the hue in units of
// a.hue_range per turn: 360 for float images, 180 (or 256 for the full-range codes) for 8-bit ones,
// where the hue is rounded in the kernel so that a hue that rounds up to a full turn wraps to 0.

#include <cmath>

#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

inline float max2(float a, float b) { return a > b ? a : b; }
inline float min2(float a, float b) { return a < b ? a : b; }

// The forward kernels split the run into planes, convert plane-wise and interleave the result:
// unit-stride, branch-free loops that the compiler vectorises.
struct Planes {
  float r[kPixelRun], g[kPixelRun], b[kPixelRun], c0[kPixelRun], c1[kPixelRun], c2[kPixelRun];
};

__attribute__((always_inline)) inline void split(const float* in, int n, const KernelArgs& a, Planes& p) {
  const int scn = a.scn, bi = a.blue, ri = 2 - a.blue;
  for (int i = 0; i < n; ++i) p.r[i] = in[i * scn + ri], p.g[i] = in[i * scn + 1], p.b[i] = in[i * scn + bi];
}

__attribute__((always_inline)) inline void join(const Planes& p, int n, float* out) {
  for (int i = 0; i < n; ++i) out[3 * i] = p.c0[i], out[3 * i + 1] = p.c1[i], out[3 * i + 2] = p.c2[i];
}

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

template <bool HLS>
__attribute__((target_clones("avx2", "default"))) void rgb_to_hue(const float* in, float* out, int n,
                                                                  const KernelArgs& a) {
  Planes p;
  split(in, n, a, p);
  if (a.round_hue) hue_planes<true, HLS>(p, n, a.hue_range);
  else hue_planes<false, HLS>(p, n, a.hue_range);
  join(p, n, out);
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
    run_pixel_kernel(src, dst, rgb, hue, hsv ? rgb_to_hue<false> : rgb_to_hue<true>, a);
  }
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
