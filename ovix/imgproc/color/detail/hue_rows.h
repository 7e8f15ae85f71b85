#pragma once
// The hand-written vector rows of the 8-bit HSV and HLS conversions (hsv_simd.cpp,
// hsv_avx512.cpp).  They give the float engine's bytes exactly: the same float operations in the
// same order (no fused multiply-adds), the same selects and the same rounding store.

#include <cstdint>

namespace ovix {
namespace detail {
namespace color {

struct HueRow {
  bool hls = false;      // HLS, else HSV
  bool inverse = false;  // to colours
  int scn = 3, dcn = 3;
  int blue = 0;           // index of blue on the colour side
  float hue_range = 180;  // 180 or 256
  // The engine's decoding scale of 0..1 channels (1 / 255 as a float) and its encoding scale (the
  // reciprocal as it computes it, just below 255); the rows rely on these two values.
  float in_scale = 0, out_scale = 0;
};

// The row of the layout p names (channel counts and the place of blue), through
// Rows::template row<HLS, INVERSE, SCN, DCN, BLUE>(src, dst, width, p): the one layout dispatch of
// the vector forms.
template <class Rows, bool HLS, bool INVERSE>
inline void hue_row_of(const uint8_t* s, uint8_t* d, int width, const HueRow& p) {
  if (INVERSE ? p.dcn == 4 : p.scn == 4) {  // alpha on the colour side
    constexpr int scn = INVERSE ? 3 : 4, dcn = INVERSE ? 4 : 3;
    p.blue == 0 ? Rows::template row<HLS, INVERSE, scn, dcn, 0>(s, d, width, p)
                : Rows::template row<HLS, INVERSE, scn, dcn, 2>(s, d, width, p);
  } else {
    p.blue == 0 ? Rows::template row<HLS, INVERSE, 3, 3, 0>(s, d, width, p)
                : Rows::template row<HLS, INVERSE, 3, 3, 2>(s, d, width, p);
  }
}

template <class Rows>
inline void hue_row_layout(const uint8_t* s, uint8_t* d, int width, const HueRow& p) {
  if (p.hls) {
    p.inverse ? hue_row_of<Rows, true, true>(s, d, width, p) : hue_row_of<Rows, true, false>(s, d, width, p);
  } else {
    p.inverse ? hue_row_of<Rows, false, true>(s, d, width, p) : hue_row_of<Rows, false, false>(s, d, width, p);
  }
}

// Converts one row of width pixels.  Call only when avx2_kernels_available().
void hue_row_avx2(const uint8_t* src, uint8_t* dst, int width, const HueRow& p);

// The same with AVX-512, 64 pixels per step (hsv_avx512.cpp).  Call only when
// avx512_vbmi_kernels_available().
void hue_row_avx512(const uint8_t* src, uint8_t* dst, int width, const HueRow& p);

}  // namespace color
}  // namespace detail
}  // namespace ovix
