// The RGB family: channel order and alpha, grey, the packed 16-bit 565/555 forms and premultiplied
// alpha.  All of them are exact integer (or plain float) per-pixel loops; grey uses 14-bit fixed
// point on 8-bit data.

#include <cmath>
#include <cstdint>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {
namespace {

// The choice goes by size alone: 1 and 2 byte types get their integer maximum, and a wider type
// gets 1, the top of the float range. Added alpha channels take this value.
template <class T>
constexpr T top_of() {
  if constexpr (sizeof(T) == 1)
    return T(255);
  else if constexpr (sizeof(T) == 2)
    return T(65535);
  else
    return T(1);
}

// Calls row(src_row, dst_row, width) for every row, in bands.
template <class S, class D, class F>
void for_rows(const Mat& src, Mat& dst, int scn, int dcn, F row) {
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) row(row_of<S>(src, y), row_of<D>(dst, y), src.cols);
  };
  // The second argument is the number of bytes one row reads and writes: 100 pixels from 3 to 4
  // channels of 8 bits give 700.
  run_row_bands(src.rows, static_cast<size_t>(src.cols) * static_cast<size_t>(scn * sizeof(S) + dcn * sizeof(D)),
                RowBandFn(band));
}

template <class T, int SCN, int DCN>
void reorder_n(const Mat& src, Mat& dst, bool swap) {
  // These are the destination places of source channels 0 and 2: a swap gives b = 2, r = 0, and no
  // swap gives 0 and 2.
  const int b = swap ? 2 : 0, r = 2 - b;
  for_rows<T, T>(src, dst, SCN, DCN, [&](const T* s, T* d, int w) {
    for (int x = 0; x < w; ++x, s += SCN, d += DCN) {
      // All channels are read before the first store, so a swap stays right even when s and d are
      // the same pixel.
      const T c0 = s[0], c1 = s[1], c2 = s[2];
      const T alpha = SCN == 4 ? s[SCN - 1] : top_of<T>();
      d[b] = c0, d[1] = c1, d[r] = c2;
      if (DCN == 4) d[DCN - 1] = alpha;
    }
  });
}

// Turns the run-time channel counts into template constants, so the pixel loop has fixed strides.
// A count other than 3 is taken as 4.
template <class T>
void reorder(const Mat& src, Mat& dst, int scn, int dcn, bool swap) {
  if (scn == 3) {
    if (dcn == 3)
      reorder_n<T, 3, 3>(src, dst, swap);
    else
      reorder_n<T, 3, 4>(src, dst, swap);
  } else {
    if (dcn == 3)
      reorder_n<T, 4, 3>(src, dst, swap);
    else
      reorder_n<T, 4, 4>(src, dst, swap);
  }
}

template <int SCN>
__attribute__((always_inline)) inline void gray_u8_n(const uint8_t* s, uint8_t* d, int w, int w0, int w1, int w2) {
  for (int x = 0; x < w; ++x) {
    const uint8_t* p = s + x * SCN;
    // Adding half a unit before the shift rounds to nearest. The cast does not clamp, so the
    // weights must not sum above 1 << kGrayShift; at exactly that sum, 255 in all three channels
    // gives 255.
    d[x] = static_cast<uint8_t>((p[0] * w0 + p[1] * w1 + p[2] * w2 + (1 << (kGrayShift - 1))) >> kGrayShift);
  }
}

OVIX_CPU_CLONES(void, gray_u8, (const uint8_t* s, uint8_t* d, int w, int scn, int w0, int w1, int w2),
                (s, d, w, scn, w0, w1, w2)) {
  // The channel count is tested once per row, and the forced inlining compiles the loop as part of
  // this function.
  if (scn == 3)
    gray_u8_n<3>(s, d, w, w0, w1, w2);
  else
    gray_u8_n<4>(s, d, w, w0, w1, w2);
}

// 16-bit data needs finer weights than 14 bits: float, exact to well below half a level.
OVIX_CPU_CLONES(void, gray_u16, (const uint16_t* s, uint16_t* d, int w, int scn, float w0, float w1, float w2),
                (s, d, w, scn, w0, w1, w2)) {
  for (int x = 0; x < w; ++x) {
    const uint16_t* p = s + x * scn;
    const float v = w0 * static_cast<float>(p[0]) + w1 * static_cast<float>(p[1]) + w2 * static_cast<float>(p[2]);
    // Truncation after adding 0.5 rounds to nearest because v is not negative. Nothing clamps
    // here, so this path is kept for the default weights.
    d[x] = static_cast<uint16_t>(static_cast<int>(v + 0.5f));
  }
}

template <class T>
void to_gray(const Mat& src, Mat& dst, int scn, int blue, const Scalar& coeffs) {
  // Weights of the stored channels 0, 1, 2.
  double wb = kLumaB, wg = kLumaG, wr = kLumaR;
  // Four zeros select the default weights. A nonzero fourth entry alone also counts as custom: (0,
  // 0, 0, 1) means three zero weights and a black result.
  const bool custom = coeffs[0] != 0 || coeffs[1] != 0 || coeffs[2] != 0 || coeffs[3] != 0;
  if (custom) {
    if (!std::isfinite(coeffs[0]) || !std::isfinite(coeffs[1]) || !std::isfinite(coeffs[2])) {
      throw_arguments_error("the grey coefficients must be finite", "ovix::cvt_color");
    }
    wb = coeffs[0], wg = coeffs[1], wr = coeffs[2];
  }
  // Custom weights come in the order blue, green, red whatever the pixel order; here they are
  // matched to the stored channels, so with blue == 2 channel 0 takes the red weight.
  const double w0 = blue == 0 ? wb : wr, w2 = blue == 0 ? wr : wb;
  if constexpr (sizeof(T) <= 2) {
    if (!custom) {
      const int f0 = blue == 0 ? kGrayB : kGrayR, f2 = blue == 0 ? kGrayR : kGrayB;
      for_rows<T, T>(src, dst, scn, 1, [&](const T* s, T* d, int w) {
        if constexpr (sizeof(T) == 1) {
          gray_u8(s, d, w, scn, f0, kGrayG, f2);
        } else {
          gray_u16(s, d, w, scn, static_cast<float>(w0), static_cast<float>(wg), static_cast<float>(w2));
        }
      });
      return;
    }
  }
  // Float data and custom weights come here. Custom weights may be negative or sum above 1, hence
  // the double sum and the saturating cast.
  for_rows<T, T>(src, dst, scn, 1, [&](const T* s, T* d, int w) {
    for (int x = 0; x < w; ++x, s += scn) {
      d[x] = saturate_cast<T>(w0 * static_cast<double>(s[0]) + wg * static_cast<double>(s[1]) +
                              w2 * static_cast<double>(s[2]));
    }
  });
}

template <class T>
void from_gray(const Mat& src, Mat& dst, int dcn) {
  for_rows<T, T>(src, dst, 1, dcn, [&](const T* s, T* d, int w) {
    for (int x = 0; x < w; ++x, d += dcn) {
      d[0] = d[1] = d[2] = s[x];
      if (dcn == 4) d[3] = top_of<T>();
    }
  });
}

uint16_t pack(int b, int g, int r, int green_bits) {
  // Low bits are dropped, not rounded. With 6 green bits, b = 255, g = 128, r = 8 give 31 | 32 <<
  // 5 | 1 << 11 = 3103. The other form leaves bit 15 zero.
  return green_bits == 6 ? static_cast<uint16_t>((b >> 3) | ((g >> 2) << 5) | ((r >> 3) << 11))
                         : static_cast<uint16_t>((b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10));
}

// The 8-bit colour of a packed value: the high bits filled, the low bits zero.
void unpack(uint16_t v, int green_bits, int& b, int& g, int& r) {
  // Each shift puts a field at the top of its byte and the mask removes its neighbours: 3103 with
  // 6 green bits gives back 248, 128, 8.
  b = (v << 3) & 0xF8;
  if (green_bits == 6) {
    g = (v >> 3) & 0xFC, r = (v >> 8) & 0xF8;
  } else {
    // Bit 15 lands above the mask, so its value has no effect on red.
    g = (v >> 2) & 0xF8, r = (v >> 7) & 0xF8;
  }
}

void packed(const Mat& src, Mat& dst, const Conversion& c) {
  const int scn = c.scn, dcn = c.dcn, gb = c.variant, bi = c.blue, ri = 2 - c.blue;
  for_rows<uint8_t, uint8_t>(src, dst, scn, dcn, [&](const uint8_t* s, uint8_t* d, int w) {
    for (int x = 0; x < w; ++x, s += scn, d += dcn) {
      switch (c.family) {
        case Family::kToPacked:
        case Family::kGrayToPacked: {
          const uint16_t v = c.family == Family::kToPacked ? pack(s[bi], s[1], s[ri], gb) : pack(s[0], s[0], s[0], gb);
          // The low byte is stored first whatever the byte order of the machine, and the read
          // below joins the bytes the same way.
          d[0] = static_cast<uint8_t>(v & 0xFF), d[1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        // convert_rgb sends four families here, so this case covers the two that read packed
        // pixels.
        default: {
          int b, g, r;
          unpack(static_cast<uint16_t>(s[0] | (s[1] << 8)), gb, b, g, r);
          if (c.family == Family::kPackedToGray) {
            d[0] = static_cast<uint8_t>((b * kGrayB + g * kGrayG + r * kGrayR + (1 << (kGrayShift - 1))) >> kGrayShift);
          } else {
            d[bi] = static_cast<uint8_t>(b), d[1] = static_cast<uint8_t>(g), d[ri] = static_cast<uint8_t>(r);
            if (dcn == 4) d[3] = 255;
          }
        }
      }
    }
  });
}

template <class T>
void premultiply(const Mat& src, Mat& dst, bool inverse) {
  for_rows<T, T>(src, dst, 4, 4, [&](const T* s, T* d, int w) {
    for (int x = 0; x < w; ++x, s += 4, d += 4) {
      const T a = s[3];
      for (int k = 0; k < 3; ++k) {
        if constexpr (std::is_floating_point_v<T>) {
          // Zero alpha gives 0 rather than a division by zero, and float quotients above 1 are
          // kept.
          d[k] = inverse ? (a != 0 ? s[k] / a : T(0)) : s[k] * a;
        } else {
          const uint64_t top = top_of<T>(), v = s[k], av = a;
          if (!inverse) {
            // For 8 bits, v = 200 and a = 128 give (25600 + 127) / 255 = 100.
            d[k] = static_cast<T>((v * av + top / 2) / top);  // top is odd: no ties
          } else {
            // A colour larger than its alpha would exceed the range: v = 100, a = 50 gives 510,
            // which the next line limits to 255.
            const uint64_t q = av == 0 ? 0 : (v * top + av / 2) / av;
            d[k] = static_cast<T>(q > top ? top : q);
          }
        }
      }
      d[3] = a;
    }
  });
}

}  // namespace

void convert_rgb(const Mat& src, Mat& dst, const Conversion& c, const Scalar& coeffs) {
  dst.create(src.rows, src.cols, OV_MAKETYPE(src.depth(), c.dcn));
  // Packed pixels are handled as pairs of bytes, so they skip the choice of element type below.
  if (c.family == Family::kToPacked || c.family == Family::kFromPacked || c.family == Family::kGrayToPacked ||
      c.family == Family::kPackedToGray) {
    packed(src, dst, c);
    return;
  }
  visit_colour_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    switch (c.family) {
      case Family::kReorder:
        reorder<T>(src, dst, c.scn, c.dcn, c.blue == 2);
        break;
      case Family::kToGray:
        to_gray<T>(src, dst, c.scn, c.blue, coeffs);
        break;
      case Family::kFromGray:
        from_gray<T>(src, dst, c.dcn);
        break;
      default:
        premultiply<T>(src, dst, c.family == Family::kUnpremultiply);
        break;
    }
  });
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
