#pragma once
// The hand-written vector rows of the 8-bit conversion to L*a*b* (lab_simd.cpp, lab_avx512.cpp).  They give the
// float engine's bytes exactly: the same tables, the same float operations in the same order (no
// fused multiply-adds) and the same rounding store.

#include <cstdint>

namespace ovix {
namespace detail {
namespace color {

struct LabRow {
  int scn = 3;
  int blue = 0;                    // index of blue in the source pixels
  const float* linear = nullptr;   // the linear colour of each byte value
  float m[9] = {};                 // linear colour to X / Xn, Y, Z / Zn: the rows as the engine scales them
  float x_scale = 1, z_scale = 1;  // 1 / Xn and 1 / Zn
  const float* curve = nullptr;    // the companding function sampled at steps + 1 points, the last repeated
  float steps = 0;
  float (*outside)(float) = nullptr;            // the function outside 0..1
  float out_scale[3] = {}, out_offset[3] = {};  // stored = value * scale + offset
};

// Converts one row of width pixels into 3-channel L*a*b* bytes.  Call only when
// avx2_kernels_available().
void lab_row_avx2(const uint8_t* src, uint8_t* dst, int width, const LabRow& p);

// The same with AVX-512, 64 pixels per block (lab_avx512.cpp).  Call only when
// avx512_vbmi_kernels_available().
void lab_row_avx512(const uint8_t* src, uint8_t* dst, int width, const LabRow& p);

}  // namespace color
}  // namespace detail
}  // namespace ovix
