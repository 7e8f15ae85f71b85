// CIE L*a*b* and L*u*v* (1976) with the D65 white, from sRGB-encoded or linear colours.  The sRGB
// transfer curve and the CIE companding function (cube root) of values in 0..1 come from tables
// with linear interpolation; values outside 0..1 (float images) use the formulas.  Colours
// converted back are clipped to 0..1.

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "imgproc/color/detail/color.h"
#include "imgproc/color/detail/lab_rows.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

// Linear sRGB to XYZ (D65) and back, and the white point (the first matrix's row sums).
constexpr float kToXyz[9] = {0.412453f, 0.357580f, 0.180423f, 0.212671f, 0.715160f,
                             0.072169f, 0.019334f, 0.119193f, 0.950227f};
constexpr float kFromXyz[9] = {3.240479f, -1.537150f, -0.498535f, -0.969256f, 1.875991f,
                               0.041556f, 0.055648f,  -0.204043f, 1.057311f};
constexpr float kWhiteX = 0.412453f + 0.357580f + 0.180423f, kWhiteZ = 0.019334f + 0.119193f + 0.950227f;
constexpr float kEpsilon = 0.008856f, kKappa = 903.3f;  // CIE 1976 constants
constexpr float kWhiteU = 4 * kWhiteX / (kWhiteX + 15 + 3 * kWhiteZ), kWhiteV = 9 / (kWhiteX + 15 + 3 * kWhiteZ);

double srgb_to_linear_exact(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linear_to_srgb_exact(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// A curve on [0, 1] sampled at `steps` + 1 points and interpolated linearly; the formula outside.
class Curve {
 public:
  Curve(double (*f)(double), int steps) : f_(f), steps_(static_cast<float>(steps)), v_(static_cast<size_t>(steps) + 2) {
    for (int i = 0; i <= steps; ++i) v_[static_cast<size_t>(i)] = static_cast<float>(f(static_cast<double>(i) / steps));
    v_[static_cast<size_t>(steps) + 1] = v_[static_cast<size_t>(steps)];
  }
  // y[i] = f(x[i]) for n values; y must not be x.
  __attribute__((always_inline)) void apply(const float* x, float* y, int n) const {
    const float* v = v_.data();
    for (int i = 0; i < n; ++i) {
      const float t = min2(max2(x[i], 0.f), 1.f) * steps_;  // NaN: 0
      const int k = static_cast<int>(t);
      y[i] = v[k] + (v[k + 1] - v[k]) * (t - static_cast<float>(k));
    }
    for (int i = 0; i < n; ++i) {
      if (!(x[i] >= 0.f && x[i] <= 1.f)) y[i] = static_cast<float>(f_(x[i]));
    }
  }

  // The samples (steps + 2: the last repeated) and their count less one.
  const float* samples() const { return v_.data(); }
  float steps() const { return steps_; }

 private:
  double (*f_)(double);
  float steps_;
  std::vector<float> v_;
};

// The CIE companding function: a cube root above kEpsilon, a line below.
double lab_f_exact(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

float lab_f_outside(float t) { return static_cast<float>(lab_f_exact(t)); }

// Interpolation errors stay below 1e-5 of the curves' ranges (the cube root is sampled finely
// because of its curvature just above kEpsilon).
const Curve& to_linear() {
  static const Curve c(srgb_to_linear_exact, 4096);
  return c;
}
const Curve& to_srgb() {
  static const Curve c(linear_to_srgb_exact, 4096);
  return c;
}
const Curve& lab_curve() {
  static const Curve c(lab_f_exact, 16384);
  return c;
}

// Linear colours of the run: r, g, b themselves, or their sRGB decoding in c0, c1, c2.
__attribute__((always_inline)) inline void linear_planes(Planes& p, int n, const KernelArgs& a, const float*& r,
                                                         const float*& g, const float*& b) {
  r = p.r, g = p.g, b = p.b;
  if (a.srgb) {
    const Curve& lin = to_linear();
    lin.apply(p.r, p.c0, n), lin.apply(p.g, p.c1, n), lin.apply(p.b, p.c2, n);
    r = p.c0, g = p.c1, b = p.c2;
  }
}

// XYZ of the linear colours into r, g, b (X and Z divided by the white's when `normalised`).
__attribute__((always_inline)) inline void xyz_planes(Planes& p, int n, const float* lr, const float* lg,
                                                      const float* lb, bool normalised) {
  const float sx = normalised ? 1.f / kWhiteX : 1.f, sz = normalised ? 1.f / kWhiteZ : 1.f;
  for (int i = 0; i < n; ++i) {
    const float r = lr[i], g = lg[i], b = lb[i];
    p.r[i] = (kToXyz[0] * r + kToXyz[1] * g + kToXyz[2] * b) * sx;
    p.g[i] = kToXyz[3] * r + kToXyz[4] * g + kToXyz[5] * b;
    p.b[i] = (kToXyz[6] * r + kToXyz[7] * g + kToXyz[8] * b) * sz;
  }
}

OVIX_CPU_CLONES_T((bool LUV), (LUV), void, rgb_to_cie, (const float* in, float* out, int n, const KernelArgs& a),
                  (in, out, n, a)) {
  Planes p;
  split(in, n, a, p);
  const float *lr, *lg, *lb;
  linear_planes(p, n, a, lr, lg, lb);
  xyz_planes(p, n, lr, lg, lb, !LUV);
  const Curve& f = lab_curve();
  f.apply(p.g, p.c1, n);  // f(Y): L = 116 f(Y) - 16, which is kKappa Y below kEpsilon
  if (!LUV) {
    f.apply(p.r, p.c0, n), f.apply(p.b, p.c2, n);
    for (int i = 0; i < n; ++i) {
      const float fx = p.c0[i], fy = p.c1[i], fz = p.c2[i];
      p.c0[i] = 116.f * fy - 16.f, p.c1[i] = 500.f * (fx - fy), p.c2[i] = 200.f * (fy - fz);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const float x = p.r[i], y = p.g[i], z = p.b[i];
      const float l = 116.f * p.c1[i] - 16.f, d = x + 15.f * y + 3.f * z;
      const float inv = d > 0.f ? 1.f / d : 0.f;  // black: u = v = 0
      p.c0[i] = l;
      p.c1[i] = d > 0.f ? 13.f * l * (4.f * x * inv - kWhiteU) : 0.f;
      p.c2[i] = d > 0.f ? 13.f * l * (9.f * y * inv - kWhiteV) : 0.f;
    }
  }
  join(p, n, out);
}

OVIX_CPU_CLONES_T((bool LUV), (LUV), void, cie_to_rgb, (const float* in, float* out, int n, const KernelArgs& a),
                  (in, out, n, a)) {
  Planes p;
  split3(in, n, p);
  for (int i = 0; i < n; ++i) {
    const float l = p.c0[i], fy = (l + 16.f) / 116.f;
    const float y = l > kKappa * kEpsilon ? fy * fy * fy : l / kKappa;
    float x, z;
    if (!LUV) {
      const float fx = fy + p.c1[i] / 500.f, fz = fy - p.c2[i] / 200.f;
      const float fx3 = fx * fx * fx, fz3 = fz * fz * fz;
      x = kWhiteX * (fx3 > kEpsilon ? fx3 : (116.f * fx - 16.f) / kKappa);
      z = kWhiteZ * (fz3 > kEpsilon ? fz3 : (116.f * fz - 16.f) / kKappa);
    } else {
      const float k = l > 0.f ? 1.f / (13.f * l) : 0.f;
      const float up = p.c1[i] * k + kWhiteU, vp = p.c2[i] * k + kWhiteV;
      const float q = ((l > 0.f) & (vp != 0.f)) ? y / (4.f * (vp != 0.f ? vp : 1.f)) : 0.f;  // black: 0
      x = 9.f * up * q;
      z = (12.f - 3.f * up - 20.f * vp) * q;
    }
    p.r[i] = min2(max2(kFromXyz[0] * x + kFromXyz[1] * y + kFromXyz[2] * z, 0.f), 1.f);
    p.g[i] = min2(max2(kFromXyz[3] * x + kFromXyz[4] * y + kFromXyz[5] * z, 0.f), 1.f);
    p.b[i] = min2(max2(kFromXyz[6] * x + kFromXyz[7] * y + kFromXyz[8] * z, 0.f), 1.f);
  }
  if (a.srgb) {
    const Curve& enc = to_srgb();
    enc.apply(p.r, p.c0, n), enc.apply(p.g, p.c1, n), enc.apply(p.b, p.c2, n);
    join_rgb(p.c0, p.c1, p.c2, n, a, out);
  } else {
    join_rgb(p.r, p.g, p.b, n, a, out);
  }
}

// 8-bit colours to L*a*b* straight from and to the bytes: the linear colour of each byte from a
// table (the engine's decoding and sRGB curve, evaluated once per byte value), then the engine's
// arithmetic (the same expressions in the same order, the same rounding store), so the bytes are
// those the engine gives.  out_scale, out_offset: the engine's encoding of L, a and b.
OVIX_CPU_CLONES(void, bgr_u8_to_lab,
                (const uint8_t* s, uint8_t* d, int width, int scn, int blue, const float* linear,
                 const float* out_scale, const float* out_offset),
                (s, d, width, scn, blue, linear, out_scale, out_offset)) {
  Planes p;
  const Curve& f = lab_curve();
  const int bi = blue, ri = 2 - blue;
  for (int x0 = 0; x0 < width; x0 += kPixelRun) {
    const int n = width - x0 < kPixelRun ? width - x0 : kPixelRun;
    const uint8_t* px = s + static_cast<size_t>(x0) * scn;
    for (int i = 0; i < n; ++i) {
      p.c0[i] = linear[px[i * scn + ri]], p.c1[i] = linear[px[i * scn + 1]], p.c2[i] = linear[px[i * scn + bi]];
    }
    xyz_planes(p, n, p.c0, p.c1, p.c2, true);
    f.apply(p.g, p.c1, n);
    f.apply(p.r, p.c0, n), f.apply(p.b, p.c2, n);
    uint8_t* o = d + static_cast<size_t>(x0) * 3;
    for (int i = 0; i < n; ++i) {
      const float fx = p.c0[i], fy = p.c1[i], fz = p.c2[i];
      const float lab[3] = {116.f * fy - 16.f, 500.f * (fx - fy), 200.f * (fy - fz)};
      for (int c = 0; c < 3; ++c) {
        float v = lab[c] * out_scale[c] + out_offset[c];
        v = v > 0.f ? v : 0.f;
        v = v < 255.f ? v : 255.f;
        o[3 * i + c] = static_cast<uint8_t>(static_cast<int>(v + 0.5f));
      }
    }
  }
}

// The linear colour of each byte value, as the engine decodes it.
std::vector<float> linear_of_bytes(bool srgb) {
  std::vector<float> natural(256), linear(256);
  const float scale = colour_map(OV_8U).scale[0];
  for (int v = 0; v < 256; ++v) natural[static_cast<size_t>(v)] = static_cast<float>(v) * scale + 0.f;
  if (!srgb) return natural;
  to_linear().apply(natural.data(), linear.data(), 256);
  return linear;
}

}  // namespace

void convert_lab(const Mat& src, Mat& dst, const Conversion& c, bool vector_rows) {
  KernelArgs a;
  a.scn = c.scn, a.dcn = c.dcn, a.blue = c.blue;
  a.srgb = c.variant == 0;
  const ChannelMap rgb = colour_map(src.depth());
  ChannelMap other = uniform_map(1.f);
  if (src.depth() == OV_8U) {
    // L * 255 / 100; a + 128, b + 128; (u + 134) * 255 / 354, (v + 140) * 255 / 262
    const bool lab = c.family == Family::kLab;
    other = ChannelMap{{100.f / 255.f, lab ? 1.f : 354.f / 255.f, lab ? 1.f : 262.f / 255.f, 1.f},
                       {0.f, lab ? -128.f : -134.f, lab ? -128.f : -140.f, 0.f}};
  }
  dst.create(src.rows, src.cols, OV_MAKETYPE(src.depth(), c.dcn));
  const bool luv = c.family == Family::kLuv;
  if (src.depth() == OV_8U && !luv && !c.inverse && c.dcn == 3) {
    static const std::vector<float> srgb_bytes = linear_of_bytes(true), linear_bytes = linear_of_bytes(false);
    const float* linear = a.srgb ? srgb_bytes.data() : linear_bytes.data();
    float out_scale[3], out_offset[3];
    for (int k = 0; k < 3; ++k) {  // stored = (natural - offset) / scale, as the engine has it
      out_scale[k] = 1.f / other.scale[k];
      out_offset[k] = -other.offset[k] / other.scale[k];
    }
    LabRow row;
    const bool vector = vector_rows && avx2_kernels_available();
    if (vector) {
      row.scn = c.scn, row.blue = c.blue, row.linear = linear;
      for (int k = 0; k < 9; ++k) row.m[k] = kToXyz[k];
      row.x_scale = 1.f / kWhiteX, row.z_scale = 1.f / kWhiteZ;  // as xyz_planes normalises
      row.curve = lab_curve().samples(), row.steps = lab_curve().steps(), row.outside = lab_f_outside;
      for (int k = 0; k < 3; ++k) row.out_scale[k] = out_scale[k], row.out_offset[k] = out_offset[k];
    }
    const auto vector_row = avx512_vbmi_kernels_available() ? lab_row_avx512 : lab_row_avx2;
    auto band = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        if (vector) {
          vector_row(row_of<uint8_t>(src, y), row_of<uint8_t>(dst, y), src.cols, row);
        } else {
          bgr_u8_to_lab(row_of<uint8_t>(src, y), row_of<uint8_t>(dst, y), src.cols, c.scn, c.blue, linear, out_scale,
                        out_offset);
        }
      }
    };
    run_row_bands(src.rows, static_cast<size_t>(src.cols) * (c.scn + 3) * 32, RowBandFn(band));
    return;
  }
  if (c.inverse) {
    run_pixel_kernel(src, dst, other, rgb, luv ? cie_to_rgb<true> : cie_to_rgb<false>, a);
  } else {
    run_pixel_kernel(src, dst, rgb, other, luv ? rgb_to_cie<true> : rgb_to_cie<false>, a);
  }
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
