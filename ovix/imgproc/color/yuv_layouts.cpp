// The subsampled YUV layouts of video: 4:2:0 semi-planar (NV12, NV21) and planar (I420, YV12) in
// one 8-bit matrix of rows * 3 / 2 rows, and 4:2:2 packed pairs (UYVY, YUY2, YVYU) in a
// two-channel matrix.  BT.601 video range in 20-bit fixed point: Y = 16 + 219 Y', U, V =
// 128 + 224 Pb, Pr, with Y' the luma of 0..1 colours and Pb, Pr its colour differences
// scaled to -0.5..0.5.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/detail/errors.h"
#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

constexpr int kShift = 20;
constexpr int kHalf = 1 << (kShift - 1);

constexpr int fixed(double v) { return static_cast<int>(v * (1 << kShift) + (v < 0 ? -0.5 : 0.5)); }

// YUV to RGB: R = cy (Y - 16) + rv V', G = cy (Y - 16) - gu U' - gv V', B = cy (Y - 16) + bu U'.
constexpr double kChromaScale = 255.0 / 224.0;
constexpr int kCy = fixed(255.0 / 219.0);
constexpr int kRv = fixed(2 * (1 - kLumaR) * kChromaScale);
constexpr int kBu = fixed(2 * (1 - kLumaB) * kChromaScale);
constexpr int kGu = fixed(2 * kLumaB * (1 - kLumaB) / kLumaG * kChromaScale);
constexpr int kGv = fixed(2 * kLumaR * (1 - kLumaR) / kLumaG * kChromaScale);

// RGB to YUV.
constexpr double kLumaScale = 219.0 / 255.0, kDiffScale = 224.0 / 255.0;
constexpr int kYr = fixed(kLumaR * kLumaScale), kYg = fixed(kLumaG * kLumaScale), kYb = fixed(kLumaB * kLumaScale);
constexpr double kUk = kDiffScale / (2 * (1 - kLumaB)), kVk = kDiffScale / (2 * (1 - kLumaR));
constexpr int kUr = fixed(-kLumaR * kUk), kUg = fixed(-kLumaG * kUk), kUb = fixed((1 - kLumaB) * kUk);
constexpr int kVr = fixed((1 - kLumaR) * kVk), kVg = fixed(-kLumaG * kVk), kVb = fixed(-kLumaB * kVk);

struct Chroma {
  int r, g, b;  // fixed-point contributions of U and V
};

inline Chroma chroma_of(int u, int v) {
  u -= 128, v -= 128;
  return Chroma{kRv * v + kHalf, -kGu * u - kGv * v + kHalf, kBu * u + kHalf};
}

inline void put_pixel(int y, const Chroma& c, uint8_t* d, int blue, int dcn) {
  const int l = kCy * (y - 16);
  d[2 - blue] = clamp_u8((l + c.r) >> kShift);
  d[1] = clamp_u8((l + c.g) >> kShift);
  d[blue] = clamp_u8((l + c.b) >> kShift);
  if (dcn == 4) d[3] = 255;
}

// The k-th sample of the chroma planes that follow the luma rows (rows 0..height-1) of m.
inline const uint8_t* plane_sample(const Mat& m, int height, size_t k) {
  const size_t cols = static_cast<size_t>(m.cols);
  return row_of<uint8_t>(m, height + static_cast<int>(k / cols)) + k % cols;
}
inline uint8_t* plane_sample(Mat& m, int height, size_t k) {
  const size_t cols = static_cast<size_t>(m.cols);
  return row_of<uint8_t>(m, height + static_cast<int>(k / cols)) + k % cols;
}

void from_420(const Mat& src, Mat& dst, const Conversion& c, int height) {
  const int width = src.cols, dcn = c.dcn, blue = c.blue;
  const size_t half_w = static_cast<size_t>(width / 2), plane = half_w * static_cast<size_t>(height / 2);
  auto band = [&](int j0, int j1) {
    for (int j = j0; j < j1; ++j) {  // chroma row j serves luma rows 2j and 2j + 1
      const uint8_t *us, *vs;
      size_t step;
      if (c.family == Family::kYUV420sp) {
        const uint8_t* uv = row_of<uint8_t>(src, height + j);
        us = uv + (c.variant == 1 ? 1 : 0), vs = uv + (c.variant == 1 ? 0 : 1), step = 2;
      } else {
        const size_t first = static_cast<size_t>(j) * half_w;
        const uint8_t* p0 = plane_sample(src, height, first);
        const uint8_t* p1 = plane_sample(src, height, plane + first);
        us = c.variant == 1 ? p1 : p0, vs = c.variant == 1 ? p0 : p1, step = 1;
      }
      for (int k = 0; k < 2; ++k) {
        const uint8_t* ys = row_of<uint8_t>(src, 2 * j + k);
        uint8_t* d = row_of<uint8_t>(dst, 2 * j + k);
        for (int x = 0; x < width; x += 2) {
          const size_t i = static_cast<size_t>(x / 2) * step;
          const Chroma ch = chroma_of(us[i], vs[i]);
          put_pixel(ys[x], ch, d + static_cast<size_t>(x) * static_cast<size_t>(dcn), blue, dcn);
          put_pixel(ys[x + 1], ch, d + static_cast<size_t>(x + 1) * static_cast<size_t>(dcn), blue, dcn);
        }
      }
    }
  };
  run_row_bands(height / 2, static_cast<size_t>(width) * 16, RowBandFn(band));
}

void from_422(const Mat& src, Mat& dst, const Conversion& c) {
  // Byte positions of Y0, U and V in each 4-byte group (Y1 follows Y0 by 2).
  static const int kLayout[3][3] = {{1, 0, 2}, {0, 1, 3}, {0, 3, 1}};
  const int* at = kLayout[c.variant];
  const int width = src.cols, dcn = c.dcn, blue = c.blue;
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = row_of<uint8_t>(src, y);
      uint8_t* d = row_of<uint8_t>(dst, y);
      for (int x = 0; x < width; x += 2, s += 4) {
        const Chroma ch = chroma_of(s[at[1]], s[at[2]]);
        put_pixel(s[at[0]], ch, d + static_cast<size_t>(x) * static_cast<size_t>(dcn), blue, dcn);
        put_pixel(s[at[0] + 2], ch, d + static_cast<size_t>(x + 1) * static_cast<size_t>(dcn), blue, dcn);
      }
    }
  };
  run_row_bands(src.rows, static_cast<size_t>(width) * 8, RowBandFn(band));
}

void to_420(const Mat& src, Mat& dst, const Conversion& c) {
  const int width = src.cols, height = src.rows, scn = c.scn, bi = c.blue, ri = 2 - c.blue;
  const size_t half_w = static_cast<size_t>(width / 2), plane = half_w * static_cast<size_t>(height / 2);
  auto band = [&](int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
      const size_t first = static_cast<size_t>(j) * half_w;
      uint8_t* p0 = plane_sample(dst, height, first);
      uint8_t* p1 = plane_sample(dst, height, plane + first);
      uint8_t* us = c.variant == 1 ? p1 : p0;
      uint8_t* vs = c.variant == 1 ? p0 : p1;
      const uint8_t* s[2] = {row_of<uint8_t>(src, 2 * j), row_of<uint8_t>(src, 2 * j + 1)};
      uint8_t* yd[2] = {row_of<uint8_t>(dst, 2 * j), row_of<uint8_t>(dst, 2 * j + 1)};
      for (int x = 0; x < width; x += 2) {
        int sr = 0, sg = 0, sb = 0;
        for (int k = 0; k < 2; ++k) {
          for (int e = 0; e < 2; ++e) {
            const uint8_t* p = s[k] + static_cast<size_t>(x + e) * static_cast<size_t>(scn);
            sr += p[ri], sg += p[1], sb += p[bi];
            yd[k][x + e] = clamp_u8((kYr * p[ri] + kYg * p[1] + kYb * p[bi] + (16 << kShift) + kHalf) >> kShift);
          }
        }
        // the block's mean colour: sums of four, so two more bits of shift
        const int h = x / 2;
        us[h] = clamp_u8((kUr * sr + kUg * sg + kUb * sb + (128 << (kShift + 2)) + (kHalf << 2)) >> (kShift + 2));
        vs[h] = clamp_u8((kVr * sr + kVg * sg + kVb * sb + (128 << (kShift + 2)) + (kHalf << 2)) >> (kShift + 2));
      }
    }
  };
  run_row_bands(height / 2, static_cast<size_t>(width) * 16, RowBandFn(band));
}

}  // namespace

void convert_yuv_layout(const Mat& src, Mat& dst, const Conversion& c) {
  static const char* const func = "ovix::cvt_color";
  if (c.family == Family::kToYUV420p) {
    if (src.rows % 2 != 0 || src.cols % 2 != 0) {
      throw_arguments_error("4:2:0 images need an even width and height", func);
    }
    dst.create(src.rows / 2 * 3, src.cols, OV_8UC1);
    to_420(src, dst, c);
    return;
  }
  if (c.family == Family::kYUV422 || c.family == Family::kYUV422Gray) {
    if (src.cols % 2 != 0) throw_arguments_error("4:2:2 images need an even width", func);
    if (c.family == Family::kYUV422Gray) {
      dst.create(src.rows, src.cols, OV_8UC1);
      for (int y = 0; y < src.rows; ++y) {
        const uint8_t* s = row_of<uint8_t>(src, y) + c.variant;
        uint8_t* d = row_of<uint8_t>(dst, y);
        for (int x = 0; x < src.cols; ++x) d[x] = s[2 * x];
      }
      return;
    }
    dst.create(src.rows, src.cols, OV_MAKETYPE(OV_8U, c.dcn));
    from_422(src, dst, c);
    return;
  }
  // 4:2:0 sources: the luma rows, then half as many rows of chroma
  if (src.rows % 3 != 0 || (src.rows / 3) % 2 != 0 || src.cols % 2 != 0) {
    throw_arguments_error("a 4:2:0 image has an even width and 3 / 2 times an even height of rows", func);
  }
  const int height = src.rows / 3 * 2;
  if (c.family == Family::kYUV420Gray) {
    dst.create(height, src.cols, OV_8UC1);
    for (int y = 0; y < height; ++y)
      std::memcpy(row_of<uint8_t>(dst, y), row_of<uint8_t>(src, y), static_cast<size_t>(src.cols));
    return;
  }
  dst.create(height, src.cols, OV_MAKETYPE(OV_8U, c.dcn));
  from_420(src, dst, c, height);
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
