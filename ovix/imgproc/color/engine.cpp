// The float pixel engine of the non-linear and matrix colour families: each row is decoded in runs
// of a few hundred pixels into natural float values, converted by the family's kernel and encoded
// back with rounding and saturation.  Decoding and encoding are flat loops over per-element scale
// and offset arrays, so they vectorise whatever the channel count.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {

ChannelMap uniform_map(float scale, float offset) {
  return ChannelMap{{scale, scale, scale, scale}, {offset, offset, offset, offset}};
}

// Any depth other than 8U and 16U falls to 1, in line with visit_colour_depth, which hands all of
// those on as float.
float range_top(int depth) { return depth == OV_8U ? 255.f : depth == OV_16U ? 65535.f : 1.f; }

ChannelMap colour_map(int depth) { return uniform_map(1.f / range_top(depth)); }

namespace {

constexpr int kRun = kPixelRun;

// Per-element arrays of one run: the channel pattern repeated over kRun pixels.
struct RunMaps {
  // Indexed by element from the start of a run, not by pixel. Each run starts on a pixel boundary,
  // so entry 0 is channel 0 for every run and one set of arrays serves the whole image.
  std::vector<float> in_scale, in_offset, out_scale, out_offset;

  // ChannelMap has four entries, so scn and dcn may be at most 4. With scn 3, element 4 takes the
  // map of channel 4 % 3 = 1.
  RunMaps(const ChannelMap& in, const ChannelMap& out, int scn, int dcn) {
    for (int i = 0; i < kRun * scn; ++i) {
      in_scale.push_back(in.scale[i % scn]);
      in_offset.push_back(in.offset[i % scn]);
    }
    for (int i = 0; i < kRun * dcn; ++i) {
      // stored = (natural - offset) / scale
      out_scale.push_back(1.f / out.scale[i % dcn]);
      // Inverts the decoding map as one multiply and one add, so no scale in use may be 0. For
      // scale 1 and offset -128 this gives +128: a natural -28 is stored as 100.
      out_offset.push_back(-out.offset[i % dcn] / out.scale[i % dcn]);
    }
  }
};

// In the decoders and encoders n counts elements (pixels times channels), and sc and of need at
// least n entries.
OVIX_CPU_CLONES(void, decode_u8, (const uint8_t* s, float* f, int n, const float* sc, const float* of),
                (s, f, n, sc, of)) {
  for (int i = 0; i < n; ++i) f[i] = static_cast<float>(s[i]) * sc[i] + of[i];
}

OVIX_CPU_CLONES(void, decode_u16, (const uint16_t* s, float* f, int n, const float* sc, const float* of),
                (s, f, n, sc, of)) {
  for (int i = 0; i < n; ++i) f[i] = static_cast<float>(s[i]) * sc[i] + of[i];
}

OVIX_CPU_CLONES(void, decode_f32, (const float* s, float* f, int n, const float* sc, const float* of),
                (s, f, n, sc, of)) {
  for (int i = 0; i < n; ++i) f[i] = s[i] * sc[i] + of[i];
}

OVIX_CPU_CLONES(void, encode_u8, (const float* f, uint8_t* d, int n, const float* sc, const float* of),
                (f, d, n, sc, of)) {
  for (int i = 0; i < n; ++i) {
    float v = f[i] * sc[i] + of[i];
    v = v > 0.f ? v : 0.f;  // NaN becomes 0
    v = v < 255.f ? v : 255.f;
    // Clamping comes first because converting an out-of-range float to int is undefined. On a
    // non-negative v, adding 0.5 and truncating rounds halves up: 2.5 becomes 3, while the top
    // value 255.5 still truncates to 255.
    d[i] = static_cast<uint8_t>(static_cast<int>(v + 0.5f));
  }
}

OVIX_CPU_CLONES(void, encode_u16, (const float* f, uint16_t* d, int n, const float* sc, const float* of),
                (f, d, n, sc, of)) {
  for (int i = 0; i < n; ++i) {
    float v = f[i] * sc[i] + of[i];
    v = v > 0.f ? v : 0.f;
    v = v < 65535.f ? v : 65535.f;
    d[i] = static_cast<uint16_t>(static_cast<int>(v + 0.5f));
  }
}

// Float output is neither clamped nor rounded, so values outside the colour range and NaN reach
// dst.
OVIX_CPU_CLONES(void, encode_f32, (const float* f, float* d, int n, const float* sc, const float* of),
                (f, d, n, sc, of)) {
  for (int i = 0; i < n; ++i) d[i] = f[i] * sc[i] + of[i];
}

template <class T>
void run_rows(const Mat& src, Mat& dst, const RunMaps& maps, PixelKernel kernel, const KernelArgs& a) {
  const int scn = a.scn, dcn = a.dcn, width = src.cols;
  auto band = [&](int y0, int y1) {
    // Declared inside the band so that concurrent bands don't share scratch space; sized for the
    // four-channel maximum.
    float in[kRun * 4], out[kRun * 4];
    for (int y = y0; y < y1; ++y) {
      const T* s = row_of<T>(src, y);
      T* d = row_of<T>(dst, y);
      for (int x = 0; x < width; x += kRun) {
        // The last run may be short: a width of 600 gives runs of 256, 256 and 88.
        const int n = std::min(kRun, width - x);
        const T* sp = s + static_cast<size_t>(x) * static_cast<size_t>(scn);
        T* dp = d + static_cast<size_t>(x) * static_cast<size_t>(dcn);
        if constexpr (sizeof(T) == 1) {
          decode_u8(sp, in, n * scn, maps.in_scale.data(), maps.in_offset.data());
        } else if constexpr (sizeof(T) == 2) {
          decode_u16(sp, in, n * scn, maps.in_scale.data(), maps.in_offset.data());
        } else {
          decode_f32(sp, in, n * scn, maps.in_scale.data(), maps.in_offset.data());
        }
        // The run is fully decoded into in before anything is written to dp. With equal channel
        // counts sp and dp cover the same bytes, which is what lets src and dst share data.
        kernel(in, out, n, a);
        if constexpr (sizeof(T) == 1) {
          encode_u8(out, dp, n * dcn, maps.out_scale.data(), maps.out_offset.data());
        } else if constexpr (sizeof(T) == 2) {
          encode_u16(out, dp, n * dcn, maps.out_scale.data(), maps.out_offset.data());
        } else {
          encode_f32(out, dp, n * dcn, maps.out_scale.data(), maps.out_offset.data());
        }
      }
    }
  };
  run_row_bands(src.rows, static_cast<size_t>(width) * static_cast<size_t>(scn + dcn) * sizeof(T) * 8, RowBandFn(band));
}

}  // namespace

void run_pixel_kernel(const Mat& src, Mat& dst, const ChannelMap& in, const ChannelMap& out, PixelKernel kernel,
                      const KernelArgs& a) {
  // Built once per call, then only read by the bands.
  const RunMaps maps(in, out, a.scn, a.dcn);
  visit_colour_depth(src.depth(), [&](auto tag) { run_rows<typename decltype(tag)::type>(src, dst, maps, kernel, a); });
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
