#pragma once
// What the colour families share: the description of one conversion code, the float pixel engine
// (decode a run of pixels to natural float values, convert, encode) and the row walkers.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/detail/depth.h"
#include "core/detail/parallel.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"

namespace ovix {
namespace detail {
namespace color {

enum class Family : uint8_t {
  kNone,
  kReorder,  // channel order and alpha
  kToGray,
  kFromGray,
  kToPacked,  // colour to 565/555 (variant: green bits)
  kFromPacked,
  kGrayToPacked,
  kPackedToGray,
  kXYZ,
  kYCrCb,
  kYUV,
  kHSV,  // variant 1: full-range hue
  kHLS,
  kLab,  // variant 1: linear (not sRGB-encoded) colour side
  kLuv,
  kPremultiply,
  kUnpremultiply,
  kBayer,     // variant: BayerMethod
  kYUV420sp,  // variant 1: V before U (NV21)
  kYUV420p,   // variant 1: V plane first (YV12)
  kYUV420Gray,
  kYUV422,      // variant 0 UYVY, 1 YUY2, 2 YVYU
  kYUV422Gray,  // variant: byte of Y in each pair
  kToYUV420p,   // variant 1: V plane first (YV12)
};

enum BayerMethod { kBayerBilinear = 0, kBayerVNG = 1, kBayerEA = 2, kBayerGray = 3 };

// One conversion code.  blue: index of blue in the colour side (0 BGR, 2 RGB); for kReorder 2
// swaps red and blue.  inverse: the colour (or grey) side is the destination.
struct Conversion {
  Family family = Family::kNone;
  int scn = 0, dcn = 0;
  int blue = 0;
  bool inverse = false;
  int variant = 0;
};

// The conversion of a code, or one of family kNone.
Conversion conversion_of(int code);

// ---- float pixel engine ----------------------------------------------------------------------

// Stored value <-> natural value of each channel: natural = stored * scale + offset.
struct ChannelMap {
  float scale[4];
  float offset[4];
};

// The same map for every channel.
ChannelMap uniform_map(float scale, float offset = 0.f);
// A colour side (RGB, XYZ): 1/255, 1/65535 or 1.
ChannelMap colour_map(int depth);
// The largest value of a depth's colour range (255, 65535, 1).
float range_top(int depth);

struct KernelArgs {
  int scn = 3, dcn = 3;
  int blue = 0;  // of the colour side
  float hue_range = 360;
  bool round_hue = false;
  bool srgb = true;
  float m[9] = {};  // 3x3, row-major
};

// Converts n <= kPixelRun pixels of natural values (a.scn per pixel) into n pixels (a.dcn per pixel).
constexpr int kPixelRun = 256;
using PixelKernel = void (*)(const float* in, float* out, int n, const KernelArgs& a);

// Runs kernel over every pixel of src into dst (created by the caller with the same size and
// depth, a.dcn channels), rows in bands on the thread pool.  src and dst may share their data
// when the channel counts are equal.
void run_pixel_kernel(const Mat& src, Mat& dst, const ChannelMap& in, const ChannelMap& out, PixelKernel kernel,
                      const KernelArgs& a);

// ---- plane-wise kernels -----------------------------------------------------------------------
// Kernels that split a run into planes, convert plane-wise and interleave the result: unit-stride,
// branch-free loops that the compiler vectorises (the colour sources compile without trapping
// math, so selects between computed values need no branches).

inline float max2(float a, float b) { return a > b ? a : b; }
inline float min2(float a, float b) { return a < b ? a : b; }

struct Planes {
  float r[kPixelRun], g[kPixelRun], b[kPixelRun], c0[kPixelRun], c1[kPixelRun], c2[kPixelRun];
};

// The colour channels of n pixels (a.scn per pixel, blue at a.blue) into r, g, b.
__attribute__((always_inline)) inline void split(const float* in, int n, const KernelArgs& a, Planes& p) {
  const int scn = a.scn, bi = a.blue, ri = 2 - a.blue;
  for (int i = 0; i < n; ++i) p.r[i] = in[i * scn + ri], p.g[i] = in[i * scn + 1], p.b[i] = in[i * scn + bi];
}

// c0, c1, c2 as 3-channel pixels.
__attribute__((always_inline)) inline void join(const Planes& p, int n, float* out) {
  for (int i = 0; i < n; ++i) out[3 * i] = p.c0[i], out[3 * i + 1] = p.c1[i], out[3 * i + 2] = p.c2[i];
}

// 3-channel pixels into c0, c1, c2.
__attribute__((always_inline)) inline void split3(const float* in, int n, Planes& p) {
  for (int i = 0; i < n; ++i) p.c0[i] = in[3 * i], p.c1[i] = in[3 * i + 1], p.c2[i] = in[3 * i + 2];
}

// Colour planes as pixels of a.dcn channels (blue at a.blue), alpha 1.
__attribute__((always_inline)) inline void join_rgb(const float* r, const float* g, const float* b, int n,
                                                    const KernelArgs& a, float* out) {
  const int dcn = a.dcn, bi = a.blue, ri = 2 - a.blue;
  for (int i = 0; i < n; ++i) {
    float* o = out + i * dcn;
    o[ri] = r[i], o[1] = g[i], o[bi] = b[i];
    if (dcn == 4) o[3] = 1.f;
  }
}

// ---- row access ------------------------------------------------------------------------------

template <class T>
inline const T* row_of(const Mat& m, int y) {
  return reinterpret_cast<const T*>(m.data + static_cast<size_t>(y) * m.step.p[0]);
}
template <class T>
inline T* row_of(Mat& m, int y) {
  return reinterpret_cast<T*>(m.data + static_cast<size_t>(y) * m.step.p[0]);
}

// BT.601 luma weights.
constexpr double kLumaR = 0.299, kLumaG = 0.587, kLumaB = 0.114;
// The same in 14-bit fixed point (summing to 1 << 14).
constexpr int kGrayShift = 14;
constexpr int kGrayR = 4899, kGrayG = 9617, kGrayB = (1 << kGrayShift) - kGrayR - kGrayG;

inline uint8_t clamp_u8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// ---- families --------------------------------------------------------------------------------
// Each takes a validated source (depth and channels fit the conversion) that does not share data
// with dst unless the family allows it, and creates dst.  vector_rows: whether the hand-written
// vector rows may run where the CPU has them (the tests turn them off to compare with the engine).

void convert_rgb(const Mat& src, Mat& dst, const Conversion& c, const Scalar& coeffs);
void convert_linear(const Mat& src, Mat& dst, const Conversion& c);
void convert_hue(const Mat& src, Mat& dst, const Conversion& c, bool vector_rows = true);
void convert_lab(const Mat& src, Mat& dst, const Conversion& c, bool vector_rows = true);
void convert_yuv_layout(const Mat& src, Mat& dst, const Conversion& c);
void convert_bayer(const Mat& src, Mat& dst, const Conversion& c, int red_row, int red_col);

// Calls f(depth_tag<T>{}) with the element type colour conversion computes a depth in: 8U and
// 16U as themselves, every other (checked) depth as 32F.
template <class F>
void visit_colour_depth(int depth, F&& f) {
  visit_depth(depth, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>) {
      f(tag);
    } else {
      f(depth_tag<float>{});
    }
  });
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
