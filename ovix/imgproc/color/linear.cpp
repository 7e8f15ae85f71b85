// The linear colour spaces: XYZ (sRGB primaries, D65 white), YCrCb (full-range BT.601, as JPEG
// uses it) and analogue YUV.  Each is one 3x3 matrix on the natural values (chroma centred on 0);
// the inverse conversion uses the matrix's exact inverse.

#include <cmath>

#include "core/detail/cpu_targets.h"
#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

// Linear sRGB (R, G, B) to XYZ, D65 white.
constexpr double kRgbToXyz[9] = {0.412453, 0.357580, 0.180423,  //
                                 0.212671, 0.715160, 0.072169,  //
                                 0.019334, 0.119193, 0.950227};

void invert3(const double* m, double* inv) {
  const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  inv[0] = c00 / det, inv[1] = (m[2] * m[7] - m[1] * m[8]) / det, inv[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  inv[3] = c01 / det, inv[4] = (m[0] * m[8] - m[2] * m[6]) / det, inv[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  inv[6] = c02 / det, inv[7] = (m[1] * m[6] - m[0] * m[7]) / det, inv[8] = (m[0] * m[4] - m[1] * m[3]) / det;
}

// Rows (luma, k1 * (R or B - luma), k2 * (R or B - luma)) over (R, G, B).
void luma_chroma(double* m, bool red_first, double k_red, double k_blue) {
  const double y[3] = {kLumaR, kLumaG, kLumaB};
  const double red[3] = {1 - kLumaR, -kLumaG, -kLumaB}, blue[3] = {-kLumaR, -kLumaG, 1 - kLumaB};
  for (int k = 0; k < 3; ++k) {
    m[k] = y[k];
    m[3 + k] = red_first ? k_red * red[k] : k_blue * blue[k];
    m[6 + k] = red_first ? k_blue * blue[k] : k_red * red[k];
  }
}

OVIX_CPU_CLONES(void, from_rgb, (const float* in, float* out, int n, const KernelArgs& a), (in, out, n, a)) {
  Planes p;
  split(in, n, a, p);
  const float* m = a.m;
  for (int i = 0; i < n; ++i) {
    const float r = p.r[i], g = p.g[i], b = p.b[i];
    p.c0[i] = m[0] * r + m[1] * g + m[2] * b;
    p.c1[i] = m[3] * r + m[4] * g + m[5] * b;
    p.c2[i] = m[6] * r + m[7] * g + m[8] * b;
  }
  join(p, n, out);
}

OVIX_CPU_CLONES(void, to_rgb, (const float* in, float* out, int n, const KernelArgs& a), (in, out, n, a)) {
  Planes p;
  split3(in, n, p);
  const float* m = a.m;
  for (int i = 0; i < n; ++i) {
    const float c0 = p.c0[i], c1 = p.c1[i], c2 = p.c2[i];
    p.r[i] = m[0] * c0 + m[1] * c1 + m[2] * c2;
    p.g[i] = m[3] * c0 + m[4] * c1 + m[5] * c2;
    p.b[i] = m[6] * c0 + m[7] * c1 + m[8] * c2;
  }
  join_rgb(p.r, p.g, p.b, n, a, out);
}

}  // namespace

void convert_linear(const Mat& src, Mat& dst, const Conversion& c) {
  double forward[9];
  ChannelMap other = colour_map(src.depth());
  if (c.family == Family::kXYZ) {
    for (int k = 0; k < 9; ++k) forward[k] = kRgbToXyz[k];
  } else {
    // YCrCb: Cr = (R - Y) / (2 (1 - Kr)), Cb = (B - Y) / (2 (1 - Kb)); YUV: U = 0.436 (B - Y) /
    // (1 - Kb), V = 0.615 (R - Y) / (1 - Kr).
    if (c.family == Family::kYCrCb) {
      luma_chroma(forward, true, 0.5 / (1 - kLumaR), 0.5 / (1 - kLumaB));
    } else {
      luma_chroma(forward, false, 0.615 / (1 - kLumaR), 0.436 / (1 - kLumaB));
    }
    // Stored chroma is centred on half the range (128, 32768, 0.5).
    const float top = range_top(src.depth());
    const float centre = src.depth() == OV_8U ? 128.f : src.depth() == OV_16U ? 32768.f : 0.5f;
    other.offset[1] = other.offset[2] = -centre / top;
  }
  double used[9];
  if (c.inverse) {
    invert3(forward, used);
  } else {
    for (int k = 0; k < 9; ++k) used[k] = forward[k];
  }
  KernelArgs a;
  a.scn = c.scn, a.dcn = c.dcn, a.blue = c.blue;
  for (int k = 0; k < 9; ++k) a.m[k] = static_cast<float>(used[k]);
  dst.create(src.rows, src.cols, OV_MAKETYPE(src.depth(), c.dcn));
  const ChannelMap rgb = colour_map(src.depth());
  if (c.inverse) {
    run_pixel_kernel(src, dst, other, rgb, to_rgb, a);
  } else {
    run_pixel_kernel(src, dst, rgb, other, from_rgb, a);
  }
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
