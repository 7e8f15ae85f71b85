// CIE L*a*b* and L*u*v* (1976) with the D65 white, from sRGB-encoded or linear colours.  The sRGB
// transfer curve and the CIE companding function (cube root) of values in 0..1 come from tables
// with linear interpolation; values outside 0..1 (float images) use the formulas.  Colours
// converted back are clipped to 0..1.

#include <cmath>
#include <vector>

#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

// Linear sRGB to XYZ (D65) and back, and the white point (the first matrix's row sums).
constexpr float kToXyz[9] = {0.412453f, 0.357580f, 0.180423f, 0.212671f, 0.715160f,
                             0.072169f, 0.019334f, 0.119193f, 0.950227f};
constexpr float kFromXyz[9] = {3.240479f,  -1.537150f, -0.498535f, -0.969256f, 1.875991f,
                               0.041556f,  0.055648f,  -0.204043f, 1.057311f};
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
  float operator()(float x) const {
    if (!(x >= 0.f && x <= 1.f)) return static_cast<float>(f_(x));
    const float t = x * steps_;
    const size_t i = static_cast<size_t>(t);
    const float w = t - static_cast<float>(i);
    return v_[i] + (v_[i + 1] - v_[i]) * w;
  }

 private:
  double (*f_)(double);
  float steps_;
  std::vector<float> v_;
};

// The CIE companding function: a cube root above kEpsilon, a line below.
double lab_f_exact(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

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

inline float lab_f(float t) { return lab_curve()(t); }
inline float lab_f_inv(float f) { return f * f * f > kEpsilon ? f * f * f : (116.f * f - 16.f) / kKappa; }
inline float lightness(float y) { return 116.f * lab_f(y) - 16.f; }  // kKappa * y below kEpsilon
inline float luminance(float l) {
  if (l > kKappa * kEpsilon) {
    const float f = (l + 16.f) / 116.f;
    return f * f * f;
  }
  return l / kKappa;
}

inline void xyz_of(const float* px, const KernelArgs& a, float& x, float& y, float& z) {
  float r = px[2 - a.blue], g = px[1], b = px[a.blue];
  if (a.srgb) {
    const Curve& lin = to_linear();
    r = lin(r), g = lin(g), b = lin(b);
  }
  x = kToXyz[0] * r + kToXyz[1] * g + kToXyz[2] * b;
  y = kToXyz[3] * r + kToXyz[4] * g + kToXyz[5] * b;
  z = kToXyz[6] * r + kToXyz[7] * g + kToXyz[8] * b;
}

inline float clip01(float v) { return v > 0.f ? (v < 1.f ? v : 1.f) : 0.f; }

inline void store_rgb(float x, float y, float z, float* out, const KernelArgs& a) {
  float r = clip01(kFromXyz[0] * x + kFromXyz[1] * y + kFromXyz[2] * z);
  float g = clip01(kFromXyz[3] * x + kFromXyz[4] * y + kFromXyz[5] * z);
  float b = clip01(kFromXyz[6] * x + kFromXyz[7] * y + kFromXyz[8] * z);
  if (a.srgb) {
    const Curve& enc = to_srgb();
    r = enc(r), g = enc(g), b = enc(b);
  }
  out[2 - a.blue] = r, out[1] = g, out[a.blue] = b;
  if (a.dcn == 4) out[3] = 1.f;
}

void rgb_to_lab(const float* in, float* out, int n, const KernelArgs& a) {
  for (int i = 0; i < n; ++i, in += a.scn, out += 3) {
    float x, y, z;
    xyz_of(in, a, x, y, z);
    const float fx = lab_f(x / kWhiteX), fy = lab_f(y), fz = lab_f(z / kWhiteZ);
    out[0] = 116.f * fy - 16.f;
    out[1] = 500.f * (fx - fy);
    out[2] = 200.f * (fy - fz);
  }
}

void lab_to_rgb(const float* in, float* out, int n, const KernelArgs& a) {
  for (int i = 0; i < n; ++i, in += 3, out += a.dcn) {
    const float l = in[0];
    const float y = luminance(l), fy = (l + 16.f) / 116.f;
    const float x = kWhiteX * lab_f_inv(fy + in[1] / 500.f), z = kWhiteZ * lab_f_inv(fy - in[2] / 200.f);
    store_rgb(x, y, z, out, a);
  }
}

void rgb_to_luv(const float* in, float* out, int n, const KernelArgs& a) {
  for (int i = 0; i < n; ++i, in += a.scn, out += 3) {
    float x, y, z;
    xyz_of(in, a, x, y, z);
    const float l = lightness(y), d = x + 15.f * y + 3.f * z;
    float u = 0.f, v = 0.f;
    if (d > 0.f) {
      u = 13.f * l * (4.f * x / d - kWhiteU);
      v = 13.f * l * (9.f * y / d - kWhiteV);
    }
    out[0] = l, out[1] = u, out[2] = v;
  }
}

void luv_to_rgb(const float* in, float* out, int n, const KernelArgs& a) {
  for (int i = 0; i < n; ++i, in += 3, out += a.dcn) {
    const float l = in[0];
    float x = 0.f, y = 0.f, z = 0.f;
    if (l > 0.f) {
      y = luminance(l);
      const float up = in[1] / (13.f * l) + kWhiteU, vp = in[2] / (13.f * l) + kWhiteV;
      if (vp != 0.f) {
        x = y * 9.f * up / (4.f * vp);
        z = y * (12.f - 3.f * up - 20.f * vp) / (4.f * vp);
      }
    }
    store_rgb(x, y, z, out, a);
  }
}

}  // namespace

void convert_lab(const Mat& src, Mat& dst, const Conversion& c) {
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
  if (c.family == Family::kLab) {
    if (c.inverse) run_pixel_kernel(src, dst, other, rgb, lab_to_rgb, a);
    else run_pixel_kernel(src, dst, rgb, other, rgb_to_lab, a);
  } else {
    if (c.inverse) run_pixel_kernel(src, dst, other, rgb, luv_to_rgb, a);
    else run_pixel_kernel(src, dst, rgb, other, rgb_to_luv, a);
  }
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
