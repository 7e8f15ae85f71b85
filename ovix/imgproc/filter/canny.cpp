// Canny edges: Sobel gradients, non-maximum suppression across the edge, hysteresis.
//
// The suppression runs in bands of rows on the pool.  Each band derives the gradients of its rows
// and of the row on either side straight from the 8-bit source (the columns' sums down the
// kernel, then the taps along the row, per channel, keeping the channel of largest magnitude,
// the first of equals), and writes its states into the output image: 0 not an edge, kCandidate
// (above the low threshold and a local maximum), kEdge (above the high one too).  Images of
// several channels are split into one plane per channel as their rows come in, so that every
// later loop runs on contiguous lanes.
//
// The values are those of float Sobel gradients (sobel() into OV_32F, then the magnitudes and
// the double direction test ay <= tan(22.5 deg) * ax), bit for bit, in narrower forms:
// - 3x3 and 5x5: the responses (at most 1020 and 12240 in size) in 16-bit lanes, the direction
//   test near_x_axis, exact there.  The magnitude |gx| + |gy| is an exact integer; 3x3's
//   gx^2 + gy^2 too (below 2^21, where the square root keeps distinct integers distinct and in
//   order); 5x5's L2 magnitude is the float square root the float gradients give, compared by
//   its bits (non-negative floats order as their bit patterns).  The thresholds become the
//   codes whose magnitudes pass the same double comparisons.
// - 7x7: the responses reach 163200, so the row taps run in float (exact: every partial sum is
//   an integer below 2^24), and the suppression takes the float gradients with the double test.
// Hand-written AVX2 and AVX-512 kernels take the suppression where the CPU has them (and VBMI's
// byte permutes the split of three channels), with the loops' results bit for bit; the loops
// select without branches, so they vectorise too.
//
// The hysteresis turns the candidates connected to an edge into edges by an explicit stack (no
// recursion, so the image size sets no depth limit), started only from the candidates that touch
// an edge.  Bands of rows on the pool each close their own rows first; a serial pass then starts
// from the candidates that touch an edge across a band's first row and floods without limits.
// The result is the set of candidates connected to an edge whatever the bands, so it never
// depends on the thread count.  A last pass clears the candidates left.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/avx2_lanes.h"
#include "detail/avx512_lanes.h"
#include "detail/canny.h"
#include "engine/border/border.h"
#include "imgproc/color/detail/byte_lanes512.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

constexpr uint8_t kCandidate = 1, kEdge = 255;

// ---- Gradients straight from the source rows.

// The Sobel taps of each size: smoothing (binomial) and first derivative.
template <int K>
struct SobelTaps;
template <>
struct SobelTaps<3> {
  static constexpr int smooth[3] = {1, 2, 1}, derive[3] = {-1, 0, 1};
};
template <>
struct SobelTaps<5> {
  static constexpr int smooth[5] = {1, 4, 6, 4, 1}, derive[5] = {-1, -2, 0, 2, 1};
};
template <>
struct SobelTaps<7> {
  static constexpr int smooth[7] = {1, 6, 15, 20, 15, 6, 1}, derive[7] = {-1, -4, -5, 0, 5, 4, 1};
};

// The K rows of one channel around a row (the replicated border, through a border map).
template <int K>
struct Window {
  const uint8_t* row[K];
};

// The sums down the window's columns: with the smoothing taps (for gx) and the derivative taps
// (for gy).  T holds them exactly (int16_t up to 7x7's 16320, or float).
template <int K, class T>
__attribute__((always_inline)) inline void column_sums_of(Window<K> w, T* __restrict smooth, T* __restrict diff, int cols) {
  for (int x = 0; x < cols; ++x) {
    int s = 0, d = 0;
    for (int j = 0; j < K; ++j) {
      s += SobelTaps<K>::smooth[j] * w.row[j][x];
      d += SobelTaps<K>::derive[j] * w.row[j][x];
    }
    smooth[x] = static_cast<T>(s);
    diff[x] = static_cast<T>(d);
  }
}

// The integer a magnitude is compared as: itself, or a float's bit pattern.
template <class M>
using KeyOf = std::conditional_t<std::is_floating_point_v<M>, int32_t, M>;

template <class M>
inline KeyOf<M> key_of(M m) {
  if constexpr (std::is_floating_point_v<M>) {
    return __builtin_bit_cast(int32_t, m);
  } else {
    return m;
  }
}

// The magnitude the suppression compares, in the form M of its lanes.
template <class M, bool L2, class G>
inline M magnitude_of(G dx, G dy) {
  if constexpr (std::is_floating_point_v<G>) {  // the float gradients' own expressions
    return L2 ? std::sqrt(dx * dx + dy * dy) : std::abs(dx) + std::abs(dy);
  } else if constexpr (!L2) {
    return static_cast<M>((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy));
  } else if constexpr (std::is_integral_v<M>) {
    return static_cast<M>(dx * dx + dy * dy);
  } else {
    const float a = dx, b = dy;
    return std::sqrt(a * a + b * b);
  }
}

// The taps along the row over the column sums (K / 2 replicated values on either side), the
// gradient of each pixel and its magnitude; the first channel writes them, the others replace
// them where they are stronger (selected without branches).
template <int K, class T, class G, class M, bool L2, bool First>
__attribute__((always_inline)) inline void row_taps_of(const T* __restrict smooth, const T* __restrict diff,
                                                      G* __restrict gx, G* __restrict gy, M* __restrict mag,
                                                      int cols) {
  using Sum = std::conditional_t<std::is_floating_point_v<T>, float, int>;
  constexpr int h = K / 2;
  for (int x = 0; x < cols; ++x) {
    // Tap pairs of equal weight first (halving the multiplications): float sums keep the order
    // written, and every partial sum here is an integer the type holds exactly.
    const T* s = smooth + x;
    const T* d = diff + x;
    Sum sx = 0, sy = static_cast<Sum>(SobelTaps<K>::smooth[h]) * d[h];
    for (int j = 0; j < h; ++j) {
      sx += static_cast<Sum>(SobelTaps<K>::derive[K - 1 - j]) * (s[K - 1 - j] - s[j]);
      sy += static_cast<Sum>(SobelTaps<K>::smooth[j]) * (d[j] + d[K - 1 - j]);
    }
    const G dx = static_cast<G>(sx), dy = static_cast<G>(sy);
    const M m = magnitude_of<M, L2>(dx, dy);
    if constexpr (First) {
      gx[x] = dx, gy[x] = dy, mag[x] = m;
    } else {
      // Loaded before the selection, so that every store is unconditional.
      const G ox = gx[x], oy = gy[x];
      const M om = mag[x];
      const bool stronger = key_of(m) > key_of(om);
      gx[x] = stronger ? dx : ox;
      gy[x] = stronger ? dy : oy;
      mag[x] = stronger ? m : om;
    }
  }
}

// The two loops above, inlined into each CPU target's clone: AVX-512 pays for the longer kernels
// and for several channels, while one channel's 3x3 loops run a little faster without it.
OVIX_CPU_CLONES_T((int K, class T), (K, T), void, column_sums_narrow,
                  (Window<K> w, T* __restrict smooth, T* __restrict diff, int cols), (w, smooth, diff, cols)) {
  column_sums_of<K, T>(w, smooth, diff, cols);
}
OVIX_CPU_CLONES_WIDE_T((int K, class T), (K, T), void, column_sums_wide,
                       (Window<K> w, T* __restrict smooth, T* __restrict diff, int cols), (w, smooth, diff, cols)) {
  column_sums_of<K, T>(w, smooth, diff, cols);
}
OVIX_CPU_CLONES_T((int K, class T, class G, class M, bool L2, bool First), (K, T, G, M, L2, First), void,
                  row_taps_narrow,
                  (const T* __restrict smooth, const T* __restrict diff, G* __restrict gx, G* __restrict gy,
                   M* __restrict mag, int cols),
                  (smooth, diff, gx, gy, mag, cols)) {
  row_taps_of<K, T, G, M, L2, First>(smooth, diff, gx, gy, mag, cols);
}
OVIX_CPU_CLONES_WIDE_T((int K, class T, class G, class M, bool L2, bool First), (K, T, G, M, L2, First), void,
                       row_taps_wide,
                       (const T* __restrict smooth, const T* __restrict diff, G* __restrict gx, G* __restrict gy,
                        M* __restrict mag, int cols),
                       (smooth, diff, gx, gy, mag, cols)) {
  row_taps_of<K, T, G, M, L2, First>(smooth, diff, gx, gy, mag, cols);
}

template <int K, class T>
void column_sums(Window<K> w, T* smooth, T* diff, int cols, bool wide) {
  if (wide) {
    column_sums_wide<K, T>(w, smooth, diff, cols);
  } else {
    column_sums_narrow<K, T>(w, smooth, diff, cols);
  }
}

template <int K, class T, class G, class M, bool L2, bool First>
void row_taps(const T* smooth, const T* diff, G* gx, G* gy, M* mag, int cols, bool wide) {
  if (wide) {
    row_taps_wide<K, T, G, M, L2, First>(smooth, diff, gx, gy, mag, cols);
  } else {
    row_taps_narrow<K, T, G, M, L2, First>(smooth, diff, gx, gy, mag, cols);
  }
}

// Pixels of cn interleaved channels into cn planes of `plane` bytes.
OVIX_CPU_CLONES_T((int CN), (CN), void, split_channels,
                  (const uint8_t* __restrict src, uint8_t* __restrict dst, size_t plane, int cols),
                  (src, dst, plane, cols)) {
  for (int x = 0; x < cols; ++x)
    for (int c = 0; c < CN; ++c) dst[c * plane + static_cast<size_t>(x)] = src[static_cast<size_t>(x) * CN + c];
}

#if defined(__x86_64__)
// split_channels<3> with the byte permutes of VBMI, 64 pixels a step.
OVIX_TARGET_AVX512_VBMI void split_three_channels_vbmi(const uint8_t* src, uint8_t* dst, size_t plane, int cols) {
  int x = 0;
  for (; x + 64 <= cols; x += 64) {
    __m512i planes[3];
    detail::color::lanes512::split_pixels64<3>(src + 3 * static_cast<size_t>(x), planes);
    for (int c = 0; c < 3; ++c) _mm512_storeu_si512(dst + c * plane + static_cast<size_t>(x), planes[c]);
  }
  if (x < cols) split_channels<3>(src + 3 * static_cast<size_t>(x), dst + x, plane, cols - x);
}
#endif

// The source rows of each channel: one-channel rows as they are, the rows of several channels
// split into planes as they are first asked for, kept in `slots` slots by row number (the rows
// of a window are consecutive, so a window of at most `slots` rows never evicts its own).
class ChannelRows {
 public:
  ChannelRows(const Mat& src, int slots)
      : src_(src), cn_(src.channels()), plane_(static_cast<size_t>(src.cols)), slot_row_(cn_ > 1 ? slots : 0, -1) {
    if (cn_ > 1) planes_.resize(static_cast<size_t>(slots) * static_cast<size_t>(cn_) * plane_);
    split_ = cn_ == 2 ? &split_channels<2> : cn_ == 3 ? &split_channels<3> : &split_channels<4>;
#if defined(__x86_64__)
    if (cn_ == 3 && detail::avx512_vbmi_kernels_available()) split_ = &split_three_channels_vbmi;
#endif
  }

  // Row y (inside the image) of channel c.
  const uint8_t* row(int y, int c) {
    const uint8_t* p = src_.data + static_cast<size_t>(y) * src_.step.p[0];
    if (cn_ == 1) return p;
    const size_t slot = static_cast<size_t>(y) % slot_row_.size();
    uint8_t* planes = planes_.data() + slot * static_cast<size_t>(cn_) * plane_;
    if (slot_row_[slot] != y) {
      slot_row_[slot] = y;
      split_(p, planes, plane_, src_.cols);
    }
    return planes + static_cast<size_t>(c) * plane_;
  }

 private:
  const Mat& src_;
  int cn_;
  size_t plane_;
  std::vector<int> slot_row_;
  std::vector<uint8_t> planes_;
  void (*split_)(const uint8_t*, uint8_t*, size_t, int);
};

// ---- Suppression of integer gradients (3x3 and 5x5).

// The states of one row from the magnitudes of the rows above, at and below (index x + 1 for
// column x, zero at 0 and cols + 1): a pixel is kept when its magnitude exceeds low and the
// neighbour before it across the edge, and is at least the one after it.
OVIX_CPU_CLONES_T((class M), (M), void, suppress_row,
                  (const M* __restrict up, const M* __restrict mid, const M* __restrict down,
                   const int16_t* __restrict gx, const int16_t* __restrict gy, uint8_t* __restrict out, int cols,
                   KeyOf<M> low, KeyOf<M> high),
                  (up, mid, down, gx, gy, out, cols, low, high)) {
  for (int x = 0; x < cols; ++x) {
    const int dx = gx[x], dy = gy[x];
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const bool along_x = detail::near_x_axis(ax, ay), along_y = detail::near_x_axis(ay, ax);
    const bool same_sign = (dx ^ dy) >= 0;
    // Every neighbour is read, then selected: no branches in the loop.
    const KeyOf<M> m = key_of(mid[x + 1]), left = key_of(mid[x]), right = key_of(mid[x + 2]);
    const KeyOf<M> up_left = key_of(up[x]), above = key_of(up[x + 1]), up_right = key_of(up[x + 2]);
    const KeyOf<M> down_left = key_of(down[x]), below = key_of(down[x + 1]), down_right = key_of(down[x + 2]);
    const KeyOf<M> before = along_x ? left : along_y ? above : same_sign ? up_left : up_right;
    const KeyOf<M> after = along_x ? right : along_y ? below : same_sign ? down_right : down_left;
    const bool keep = (m > low) & (m > before) & (m >= after);
    out[x] = keep ? (m > high ? kEdge : kCandidate) : 0;
  }
}

#if defined(__x86_64__)
// ---- suppress_row by hand in AVX2: 32 pixels a step, the same tests (the direction test as
// one multiply-add of (|gx|, |gy|) word pairs), the rest of the row by the loop above.

OVIX_TARGET_AVX2_INLINE __m256i load16(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// The direction of 16 gradients as word masks: within 22.5 degrees of the x axis, of the y
// axis, and gx, gy of the same sign.
struct Directions {
  __m256i along_x, along_y, same_sign;
};

OVIX_TARGET_AVX2_INLINE Directions directions_of(const int16_t* gx, const int16_t* gy) {
  const __m256i dx = load16(gx), dy = load16(gy);
  const __m256i ax = _mm256_abs_epi16(dx), ay = _mm256_abs_epi16(dy);
  // Pairs (ax, ay) dotted with (n, -d) and (-d, n): n ax - d ay > 0 (or ay zero) is
  // near_x_axis(ax, ay).
  const int32_t n = detail::kTan22Numerator, d = detail::kTan22Denominator;
  const __m256i to_x = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(-d) << 16 | static_cast<uint32_t>(n)));
  const __m256i to_y = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(n) << 16 | static_cast<uint32_t>(-d & 0xffff)));
  const __m256i lo = _mm256_unpacklo_epi16(ax, ay), hi = _mm256_unpackhi_epi16(ax, ay);
  const __m256i zero = _mm256_setzero_si256(), none = _mm256_set1_epi16(-1);
  Directions r;
  // The saturating pack keeps the signs, and undoes the unpacking's order.
  r.along_x = _mm256_or_si256(
      _mm256_cmpgt_epi16(_mm256_packs_epi32(_mm256_madd_epi16(lo, to_x), _mm256_madd_epi16(hi, to_x)), zero),
      _mm256_cmpeq_epi16(ay, zero));
  r.along_y = _mm256_or_si256(
      _mm256_cmpgt_epi16(_mm256_packs_epi32(_mm256_madd_epi16(lo, to_y), _mm256_madd_epi16(hi, to_y)), zero),
      _mm256_cmpeq_epi16(ax, zero));
  r.same_sign = _mm256_cmpgt_epi16(_mm256_xor_si256(dx, dy), none);
  return r;
}

template <class M>
OVIX_TARGET_AVX2_INLINE __m256i greater(__m256i a, __m256i b) {
  return sizeof(M) == 2 ? _mm256_cmpgt_epi16(a, b) : _mm256_cmpgt_epi32(a, b);
}

// Half q of 16 word masks as 8 dword masks.
OVIX_TARGET_AVX2_INLINE __m256i widen_half(__m256i w, int q) {
  return _mm256_cvtepi16_epi32(q == 0 ? _mm256_castsi256_si128(w) : _mm256_extracti128_si256(w, 1));
}

// The states (0, kCandidate, kEdge) of the lanes of one vector of magnitudes at p (p[-1] and
// p[1] its row neighbours, up and down the rows above and below at the same place), with word
// or dword masks of the directions.
template <class M>
OVIX_TARGET_AVX2_INLINE __m256i states_of(const M* up, const M* p, const M* down, __m256i along_x, __m256i along_y,
                                   __m256i same_sign, __m256i low, __m256i high) {
  const __m256i m = load16(p);
  __m256i before = _mm256_blendv_epi8(load16(up + 1), load16(up - 1), same_sign);
  __m256i after = _mm256_blendv_epi8(load16(down - 1), load16(down + 1), same_sign);
  before = _mm256_blendv_epi8(before, load16(up), along_y);
  after = _mm256_blendv_epi8(after, load16(down), along_y);
  before = _mm256_blendv_epi8(before, load16(p - 1), along_x);
  after = _mm256_blendv_epi8(after, load16(p + 1), along_x);
  const __m256i keep = _mm256_andnot_si256(greater<M>(after, m), _mm256_and_si256(greater<M>(m, low), greater<M>(m, before)));
  const __m256i one = sizeof(M) == 2 ? _mm256_set1_epi16(kCandidate) : _mm256_set1_epi32(kCandidate);
  return _mm256_and_si256(keep, _mm256_or_si256(one, greater<M>(m, high)));  // an edge: all ones, 255 once packed
}

template <class M>
OVIX_TARGET_AVX2 void suppress_row_avx2(const M* up, const M* mid, const M* down, const int16_t* gx,
                                                       const int16_t* gy, uint8_t* out, int cols, KeyOf<M> low,
                                                       KeyOf<M> high) {
  const __m256i vlow = sizeof(M) == 2 ? _mm256_set1_epi16(static_cast<int16_t>(low)) : _mm256_set1_epi32(low);
  const __m256i vhigh = sizeof(M) == 2 ? _mm256_set1_epi16(static_cast<int16_t>(high)) : _mm256_set1_epi32(high);
  int x = 0;
  for (; x + 32 <= cols; x += 32) {
    __m256i words[2];
    for (int h = 0; h < 2; ++h) {
      const int at = x + 16 * h;
      const Directions dir = directions_of(gx + at, gy + at);
      if constexpr (sizeof(M) == 2) {
        words[h] = states_of<M>(up + at + 1, mid + at + 1, down + at + 1, dir.along_x, dir.along_y, dir.same_sign,
                                vlow, vhigh);
      } else {
        __m256i dwords[2];
        for (int q = 0; q < 2; ++q) {
          const int a = at + 8 * q + 1;
          dwords[q] = states_of<M>(up + a, mid + a, down + a, widen_half(dir.along_x, q), widen_half(dir.along_y, q),
                                   widen_half(dir.same_sign, q), vlow, vhigh);
        }
        words[h] = _mm256_permute4x64_epi64(_mm256_packs_epi32(dwords[0], dwords[1]), 0xD8);
      }
    }
    // Words of 0, 1 and -1 (an edge) pack with signed saturation into the bytes 0, 1 and 255.
    const __m256i bytes = _mm256_packs_epi16(words[0], words[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(bytes, 0xD8));
  }
  if (x < cols) suppress_row<M>(up + x, mid + x, down + x, gx + x, gy + x, out + x, cols - x, low, high);
}
#endif

#if defined(__x86_64__)
// ---- suppress_row in AVX-512: 32 pixels a step with the tests of suppress_row_avx2, the
// selections and states by mask registers, the last, partial step by masked loads and stores.

// The lanes of magnitudes M: 32 words or 16 dwords (int32_t, or floats compared as their bits).
template <class M>
struct MagnitudeLanes512 {
  using Mask = std::conditional_t<sizeof(M) == 2, __mmask32, __mmask16>;
  static OVIX_TARGET_AVX512_INLINE __m512i load(Mask n, const M* p) {
    if constexpr (sizeof(M) == 2) {
      return _mm512_maskz_loadu_epi16(n, p);
    } else {
      return _mm512_maskz_loadu_epi32(n, p);
    }
  }
  static OVIX_TARGET_AVX512_INLINE __m512i blend(Mask k, __m512i a, __m512i b) {
    if constexpr (sizeof(M) == 2) {
      return _mm512_mask_blend_epi16(k, a, b);
    } else {
      return _mm512_mask_blend_epi32(k, a, b);
    }
  }
  static OVIX_TARGET_AVX512_INLINE Mask greater(__m512i a, __m512i b) {
    if constexpr (sizeof(M) == 2) {
      return _mm512_cmpgt_epi16_mask(a, b);
    } else {
      return _mm512_cmpgt_epi32_mask(a, b);
    }
  }
  static OVIX_TARGET_AVX512_INLINE __m512i splat(KeyOf<M> v) {
    if constexpr (sizeof(M) == 2) {
      return _mm512_set1_epi16(v);
    } else {
      return _mm512_set1_epi32(v);
    }
  }
};

// The kept lanes of the magnitudes at c (u and d: the rows above and below at the same place),
// and among them the strong ones.
template <class M>
OVIX_TARGET_AVX512_INLINE typename MagnitudeLanes512<M>::Mask kept_lanes(const M* u, const M* c, const M* d,
                                                                  typename MagnitudeLanes512<M>::Mask n,
                                                                  typename MagnitudeLanes512<M>::Mask along_x,
                                                                  typename MagnitudeLanes512<M>::Mask along_y,
                                                                  typename MagnitudeLanes512<M>::Mask same_sign,
                                                                  __m512i low, __m512i high,
                                                                  typename MagnitudeLanes512<M>::Mask& strong) {
  using L = MagnitudeLanes512<M>;
  const __m512i m = L::load(n, c);
  __m512i before = L::blend(same_sign, L::load(n, u + 1), L::load(n, u - 1));
  __m512i after = L::blend(same_sign, L::load(n, d - 1), L::load(n, d + 1));
  before = L::blend(along_y, before, L::load(n, u));
  after = L::blend(along_y, after, L::load(n, d));
  before = L::blend(along_x, before, L::load(n, c - 1));
  after = L::blend(along_x, after, L::load(n, c + 1));
  const auto keep = L::greater(m, low) & L::greater(m, before) & static_cast<typename L::Mask>(~L::greater(after, m));
  strong = keep & L::greater(m, high);
  return keep;
}

template <class M>
OVIX_TARGET_AVX512 void suppress_row_avx512(const M* up, const M* mid, const M* down, const int16_t* gx, const int16_t* gy,
                                     uint8_t* out, int cols, KeyOf<M> low, KeyOf<M> high) {
  using L = MagnitudeLanes512<M>;
  const int32_t n = detail::kTan22Numerator, d = detail::kTan22Denominator;
  const __m512i to_x = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(-d) << 16 | static_cast<uint32_t>(n)));
  const __m512i to_y = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(n) << 16 | static_cast<uint32_t>(-d & 0xffff)));
  const __m512i zero = _mm512_setzero_si512(), none = _mm512_set1_epi16(-1);
  const __m512i vlow = L::splat(low), vhigh = L::splat(high);
  for (int x = 0; x < cols; x += 32) {
    const __mmask32 lanes = cols - x >= 32 ? ~__mmask32(0) : static_cast<__mmask32>((1u << (cols - x)) - 1);
    const __m512i dx = _mm512_maskz_loadu_epi16(lanes, gx + x), dy = _mm512_maskz_loadu_epi16(lanes, gy + x);
    const __m512i ax = _mm512_abs_epi16(dx), ay = _mm512_abs_epi16(dy);
    // As directions_of: pairs (ax, ay) dotted with (n, -d) and (-d, n), packed back in order.
    const __m512i lo = _mm512_unpacklo_epi16(ax, ay), hi = _mm512_unpackhi_epi16(ax, ay);
    const __mmask32 along_x =
        _mm512_cmpgt_epi16_mask(_mm512_packs_epi32(_mm512_madd_epi16(lo, to_x), _mm512_madd_epi16(hi, to_x)), zero) |
        _mm512_cmpeq_epi16_mask(ay, zero);
    const __mmask32 along_y =
        _mm512_cmpgt_epi16_mask(_mm512_packs_epi32(_mm512_madd_epi16(lo, to_y), _mm512_madd_epi16(hi, to_y)), zero) |
        _mm512_cmpeq_epi16_mask(ax, zero);
    const __mmask32 same_sign = _mm512_cmpgt_epi16_mask(_mm512_xor_si512(dx, dy), none);
    const M *u = up + x + 1, *c = mid + x + 1, *w = down + x + 1;
    __mmask32 keep, strong;
    if constexpr (sizeof(M) == 2) {
      keep = kept_lanes<M>(u, c, w, lanes, along_x, along_y, same_sign, vlow, vhigh, strong);
    } else {
      __mmask16 keeps[2], strongs[2];
      for (int q = 0; q < 2; ++q) {
        auto half = [q](__mmask32 k) { return static_cast<__mmask16>(k >> (16 * q)); };
        keeps[q] = kept_lanes<M>(u + 16 * q, c + 16 * q, w + 16 * q, half(lanes), half(along_x), half(along_y),
                                 half(same_sign), vlow, vhigh, strongs[q]);
      }
      keep = static_cast<__mmask32>(_mm512_kunpackw(keeps[1], keeps[0]));
      strong = static_cast<__mmask32>(_mm512_kunpackw(strongs[1], strongs[0]));
    }
    const __m256i states = _mm256_mask_set1_epi8(_mm256_maskz_set1_epi8(keep, kCandidate), strong, static_cast<char>(kEdge));
    _mm256_mask_storeu_epi8(out + x, lanes, states);
  }
}
#endif

// The largest integer s in [0, top] with pass(s) (pass holds on a prefix of [0, top]), or -1.
template <class F>
int last_passing(int top, F pass) {
  int lo = -1, hi = top;  // pass(lo) holds (or lo is -1); the answer lies in [lo, hi]
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (pass(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

// The largest codes s in [0, top] whose magnitudes value(s) (increasing in s) stay within the
// thresholds: a magnitude passes low when its code exceeds the first, and is strong when its
// code exceeds the second.  !(value <= low) rather than value > low: a NaN low threshold lets
// every magnitude through (code -1), a NaN high one none.
template <class Value>
std::pair<int, int> threshold_codes(int top, Value value, double low, double high) {
  return {last_passing(top, [&](int s) { return value(s) <= low; }),
          last_passing(top, [&](int s) { return !(value(s) > high); })};
}

// The float magnitudes' codes: their bit patterns.
std::pair<int, int> float_threshold_codes(double low, double high) {
  return threshold_codes(__builtin_bit_cast(int32_t, FLT_MAX),
                         [](int s) -> double { return __builtin_bit_cast(float, s); }, low, high);
}

// The suppression of the integer gradients of a K x K kernel with magnitudes M, the thresholds
// turned into the codes the lanes compare.
template <int K, class M, bool L2>
struct IntegerSuppression {
  KeyOf<M> low_code, high_code;
  void (*suppress)(const M*, const M*, const M*, const int16_t*, const int16_t*, uint8_t*, int, KeyOf<M>, KeyOf<M>);

  IntegerSuppression(double low, double high) {
    // The float magnitude of code s, and the largest code there is.
    auto value = [](int s) -> double {
      if constexpr (std::is_floating_point_v<M>) {
        return __builtin_bit_cast(float, s);
      } else if constexpr (L2) {
        return std::sqrt(static_cast<float>(s));
      } else {
        return static_cast<float>(s);
      }
    };
    const int response = K == 3 ? 1020 : 12240;  // the largest |gx| or |gy| of 8-bit data
    const int top = std::is_floating_point_v<M> ? __builtin_bit_cast(int32_t, FLT_MAX)
                    : L2                        ? 2 * response * response
                                                : 2 * response;
    const std::pair<int, int> codes = threshold_codes(top, value, low, high);
    low_code = static_cast<KeyOf<M>>(codes.first);
    high_code = static_cast<KeyOf<M>>(codes.second);
    suppress = &suppress_row<M>;
#if defined(__x86_64__)
    if (detail::avx2_kernels_available()) suppress = &suppress_row_avx2<M>;
    if (detail::avx512_kernels_available()) suppress = &suppress_row_avx512<M>;
#endif
  }

  void operator()(const M* up, const M* mid, const M* down, const int16_t* gx, const int16_t* gy, uint8_t* out,
                  int cols) const {
    suppress(up, mid, down, gx, gy, out, cols, low_code, high_code);
  }
};

// ---- Suppression of float gradients (7x7).

// suppress_row for float magnitudes and gradients, with the direction test in double.
OVIX_CPU_CLONES(void, suppress_float_row,
                (const float* __restrict up, const float* __restrict mid, const float* __restrict down,
                 const float* __restrict gx, const float* __restrict gy, uint8_t* __restrict out, int cols, double low,
                 double high),
                (up, mid, down, gx, gy, out, cols, low, high)) {
  const double tan22 = std::tan(M_PI / 8);
  for (int x = 0; x < cols; ++x) {
    const float dx = gx[x], dy = gy[x];
    const double ax = std::abs(dx), ay = std::abs(dy);
    const bool along_x = ay <= tan22 * ax, along_y = ax <= tan22 * ay;
    const bool same_sign = (dx < 0) == (dy < 0);
    const float m = mid[x + 1], left = mid[x], right = mid[x + 2];
    const float up_left = up[x], above = up[x + 1], up_right = up[x + 2];
    const float down_left = down[x], below = down[x + 1], down_right = down[x + 2];
    // The selections in arithmetic (exactly one weight is 1, the magnitudes are finite), which
    // the compiler keeps free of branches.
    const float wx = along_x, wy = !along_x & along_y, wd = !along_x & !along_y;
    const float ws = wd * same_sign, wo = wd - ws;
    const float before = wx * left + wy * above + ws * up_left + wo * up_right;
    const float after = wx * right + wy * below + ws * down_right + wo * down_left;
    // !(m <= low) rather than m > low: a NaN threshold lets every magnitude through.
    const int keep = !(m <= low) & (m > before) & (m >= after);
    out[x] = static_cast<uint8_t>(keep * ((m > high) ? kEdge : kCandidate));
  }
}

#if defined(__x86_64__)
// suppress_float_row by hand in AVX2, eight pixels a step: the same comparisons, the double ones
// on the two halves widened to double.
OVIX_TARGET_AVX2_INLINE __m256 narrow_masks(__m256d lo, __m256d hi) {
  const __m256 pairs = _mm256_shuffle_ps(_mm256_castpd_ps(lo), _mm256_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(pairs), 0xD8));
}

OVIX_TARGET_AVX2_INLINE __m256d half_pd(__m256 v, int h) {
  return _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1));
}

OVIX_TARGET_AVX2 void suppress_float_row_avx2(const float* up, const float* mid, const float* down,
                                                             const float* gx, const float* gy, uint8_t* out, int cols,
                                                             double low, double high) {
  const __m256d tan22 = _mm256_set1_pd(std::tan(M_PI / 8)), vlow = _mm256_set1_pd(low), vhigh = _mm256_set1_pd(high);
  const __m256 sign = _mm256_set1_ps(-0.0f), zero = _mm256_setzero_ps();
  const __m256i one = _mm256_set1_epi32(kCandidate);
  int x = 0;
  for (; x + 8 <= cols; x += 8) {
    const __m256 dx = _mm256_loadu_ps(gx + x), dy = _mm256_loadu_ps(gy + x);
    const __m256 ax = _mm256_andnot_ps(sign, dx), ay = _mm256_andnot_ps(sign, dy);
    const __m256 m = _mm256_loadu_ps(mid + x + 1);
    __m256d along_x[2], along_y[2], above_low[2], strong[2];
    for (int h = 0; h < 2; ++h) {
      const __m256d axd = half_pd(ax, h), ayd = half_pd(ay, h), md = half_pd(m, h);
      along_x[h] = _mm256_cmp_pd(ayd, _mm256_mul_pd(tan22, axd), _CMP_LE_OQ);
      along_y[h] = _mm256_cmp_pd(axd, _mm256_mul_pd(tan22, ayd), _CMP_LE_OQ);
      above_low[h] = _mm256_cmp_pd(md, vlow, _CMP_NLE_UQ);  // !(m <= low)
      strong[h] = _mm256_cmp_pd(md, vhigh, _CMP_GT_OQ);
    }
    const __m256 to_x = narrow_masks(along_x[0], along_x[1]), to_y = narrow_masks(along_y[0], along_y[1]);
    const __m256 same_sign =
        _mm256_xor_ps(_mm256_xor_ps(_mm256_cmp_ps(dx, zero, _CMP_LT_OQ), _mm256_cmp_ps(dy, zero, _CMP_LT_OQ)),
                      _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    __m256 before = _mm256_blendv_ps(_mm256_loadu_ps(up + x + 2), _mm256_loadu_ps(up + x), same_sign);
    __m256 after = _mm256_blendv_ps(_mm256_loadu_ps(down + x), _mm256_loadu_ps(down + x + 2), same_sign);
    before = _mm256_blendv_ps(before, _mm256_loadu_ps(up + x + 1), to_y);
    after = _mm256_blendv_ps(after, _mm256_loadu_ps(down + x + 1), to_y);
    before = _mm256_blendv_ps(before, _mm256_loadu_ps(mid + x), to_x);
    after = _mm256_blendv_ps(after, _mm256_loadu_ps(mid + x + 2), to_x);
    const __m256 keep = _mm256_and_ps(_mm256_and_ps(narrow_masks(above_low[0], above_low[1]),
                                                    _mm256_cmp_ps(m, before, _CMP_GT_OQ)),
                                      _mm256_cmp_ps(m, after, _CMP_GE_OQ));
    const __m256i codes = _mm256_and_si256(_mm256_castps_si256(keep),
                                           _mm256_or_si256(one, _mm256_castps_si256(narrow_masks(strong[0], strong[1]))));
    // Dwords of 0, 1 and -1 to the bytes 0, 1 and 255.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(codes, _mm256_setzero_si256()), 0xD8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(_mm256_packs_epi16(words, words)));
  }
  if (x < cols) suppress_float_row(up + x, mid + x, down + x, gx + x, gy + x, out + x, cols - x, low, high);
}
#endif

#if defined(__x86_64__)
// a <= tan(22.5 deg) * b in double, for 16 lanes.
OVIX_TARGET_AVX512_INLINE __mmask16 at_most_tan22_of(__m512 a, __m512 b, __m512d tan22) {
  const __m512d alo = _mm512_cvtps_pd(_mm512_castps512_ps256(a)), blo = _mm512_cvtps_pd(_mm512_castps512_ps256(b));
  const __m512d ahi = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1)));
  const __m512d bhi = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(b), 1)));
  const __mmask8 lo = _mm512_cmp_pd_mask(alo, _mm512_mul_pd(tan22, blo), _CMP_LE_OQ);
  const __mmask8 hi = _mm512_cmp_pd_mask(ahi, _mm512_mul_pd(tan22, bhi), _CMP_LE_OQ);
  return static_cast<__mmask16>(_mm512_kunpackb(hi, lo));
}

// suppress_float_row in AVX-512, 16 pixels a step: the direction test in double as there, the
// thresholds as the bit patterns of floats (codes from float_threshold_codes: magnitudes are
// non-negative floats, which order as their bits).  The last, partial step runs with masked
// loads and stores.
OVIX_TARGET_AVX512 void suppress_float_row_avx512(const float* up, const float* mid, const float* down, const float* gx,
                                           const float* gy, uint8_t* out, int cols, int32_t low_code,
                                           int32_t high_code) {
  const __m512d tan22 = _mm512_set1_pd(std::tan(M_PI / 8));
  const __m512i low = _mm512_set1_epi32(low_code), high = _mm512_set1_epi32(high_code);
  const __m512 zero = _mm512_setzero_ps();
  for (int x = 0; x < cols; x += 16) {
    const __mmask16 n = cols - x >= 16 ? __mmask16(0xffff) : static_cast<__mmask16>((1u << (cols - x)) - 1);
    const __m512 dx = _mm512_maskz_loadu_ps(n, gx + x), dy = _mm512_maskz_loadu_ps(n, gy + x);
    const __m512 ax = _mm512_abs_ps(dx), ay = _mm512_abs_ps(dy);
    const __mmask16 along_x = at_most_tan22_of(ay, ax, tan22), along_y = at_most_tan22_of(ax, ay, tan22);
    const __mmask16 same_sign =
        static_cast<__mmask16>(~(_mm512_cmp_ps_mask(dx, zero, _CMP_LT_OQ) ^ _mm512_cmp_ps_mask(dy, zero, _CMP_LT_OQ)));
    const float *u = up + x, *c = mid + x, *d = down + x;
    const __m512 m = _mm512_maskz_loadu_ps(n, c + 1);
    __m512 before = _mm512_mask_blend_ps(same_sign, _mm512_maskz_loadu_ps(n, u + 2), _mm512_maskz_loadu_ps(n, u));
    __m512 after = _mm512_mask_blend_ps(same_sign, _mm512_maskz_loadu_ps(n, d), _mm512_maskz_loadu_ps(n, d + 2));
    before = _mm512_mask_blend_ps(along_y, before, _mm512_maskz_loadu_ps(n, u + 1));
    after = _mm512_mask_blend_ps(along_y, after, _mm512_maskz_loadu_ps(n, d + 1));
    before = _mm512_mask_blend_ps(along_x, before, _mm512_maskz_loadu_ps(n, c));
    after = _mm512_mask_blend_ps(along_x, after, _mm512_maskz_loadu_ps(n, c + 2));
    const __m512i bits = _mm512_castps_si512(m);
    const __mmask16 keep = _mm512_cmpgt_epi32_mask(bits, low) & _mm512_cmp_ps_mask(m, before, _CMP_GT_OQ) &
                           _mm512_cmp_ps_mask(m, after, _CMP_GE_OQ);
    const __mmask16 strong = keep & _mm512_cmpgt_epi32_mask(bits, high);
    const __m128i states = _mm_mask_set1_epi8(_mm_maskz_set1_epi8(keep, kCandidate), strong, static_cast<char>(kEdge));
    _mm_mask_storeu_epi8(out + x, n, states);
  }
}
#endif

struct FloatSuppression {
  double low, high;
  std::pair<int, int> codes;
  void (*suppress)(const float*, const float*, const float*, const float*, const float*, uint8_t*, int, double,
                   double) = &suppress_float_row;
  bool avx512 = false;

  FloatSuppression(double lo, double hi) : low(lo), high(hi), codes(float_threshold_codes(lo, hi)) {
#if defined(__x86_64__)
    if (detail::avx2_kernels_available()) suppress = &suppress_float_row_avx2;
    avx512 = detail::avx512_kernels_available();
#endif
  }

  void operator()(const float* up, const float* mid, const float* down, const float* gx, const float* gy, uint8_t* out,
                  int cols) const {
#if defined(__x86_64__)
    if (avx512) {
      suppress_float_row_avx512(up, mid, down, gx, gy, out, cols, codes.first, codes.second);
      return;
    }
#endif
    suppress(up, mid, down, gx, gy, out, cols, low, high);
  }
};

// ---- The bands of the suppression.

// Rows [y0, y1) of a band over a window of three derived rows (above, at, below): advance()
// moves the window down a row, derive(r) fills its lowest slot with row r, emit(y) uses the
// window centred on row y.
template <class Derive, class Advance, class Emit>
void walk_rows(int y0, int y1, Derive derive, Advance advance, Emit emit) {
  derive(y0 - 1);
  advance();
  derive(y0);
  for (int y = y0; y < y1; ++y) {
    advance();
    derive(y + 1);
    emit(y);
  }
}

// The states of every pixel from K x K gradients: column sums in T, gradients in G, magnitudes
// in M.
template <int K, class T, class G, class M, bool L2, class Suppress>
void suppress_rows(const Mat& src, Mat& edges, const Suppress& suppress) {
  const int rows = src.rows, cols = src.cols, cn = src.channels(), h = K / 2;
  const size_t width = static_cast<size_t>(cols) + 2, padded = static_cast<size_t>(cols) + 2 * h;
  const bool wide = K > 3 || cn > 1;
  const detail::BorderMap ymap(rows, h, h, kBorderReplicate);

  auto band = [&](int y0, int y1) {
    ChannelRows source(src, K);
    std::vector<T> sums(2 * padded);
    T* smooth = sums.data();
    T* diff = sums.data() + padded;
    std::vector<G> grads(4 * static_cast<size_t>(cols));
    std::vector<M> mags(3 * width, M(0));
    M* mag[3] = {mags.data(), mags.data() + width, mags.data() + 2 * width};  // above, at, below
    G* gx[2] = {grads.data(), grads.data() + cols};                           // at, below
    G* gy[2] = {grads.data() + 2 * static_cast<size_t>(cols), grads.data() + 3 * static_cast<size_t>(cols)};
    // The strongest channel's gradients and magnitudes of row r into the slot `below` (zero
    // magnitudes outside the image).
    auto derive = [&](int r) {
      if (r < 0 || r >= rows) {
        std::fill(mag[2], mag[2] + width, M(0));
        return;
      }
      for (int c = 0; c < cn; ++c) {
        Window<K> window;
        for (int j = 0; j < K; ++j) window.row[j] = source.row(ymap[r + j], c);
        column_sums<K, T>(window, smooth + h, diff + h, cols, wide);
        for (int i = 0; i < h; ++i) {
          smooth[i] = smooth[h], diff[i] = diff[h];
          smooth[h + cols + i] = smooth[h + cols - 1], diff[h + cols + i] = diff[h + cols - 1];
        }
        if (c == 0) {
          row_taps<K, T, G, M, L2, true>(smooth, diff, gx[1], gy[1], mag[2] + 1, cols, wide);
        } else {
          row_taps<K, T, G, M, L2, false>(smooth, diff, gx[1], gy[1], mag[2] + 1, cols, wide);
        }
      }
    };
    auto advance = [&] {
      std::rotate(mag, mag + 1, mag + 3);
      std::swap(gx[0], gx[1]);
      std::swap(gy[0], gy[1]);
    };
    walk_rows(y0, y1, derive, advance, [&](int y) {
      suppress(mag[0], mag[1], mag[2], gx[0], gy[0], edges.data + static_cast<size_t>(y) * edges.step.p[0], cols);
    });
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * static_cast<size_t>(cn) * 4 * K, detail::RowBandFn(band));
}

template <int K, class M, bool L2>
void suppress_integer(const Mat& src, Mat& edges, double low, double high) {
  suppress_rows<K, int16_t, int16_t, M, L2>(src, edges, IntegerSuppression<K, M, L2>(low, high));
}

// ---- Hysteresis.

// Marks the candidates of row y next to an edge (hit[x] non-zero); near holds cols + 2 bytes.
OVIX_CPU_CLONES(void, candidates_next_to_edges,
                (const uint8_t* __restrict up, const uint8_t* __restrict at, const uint8_t* __restrict down,
                 uint8_t* __restrict near, uint8_t* __restrict hit, int cols),
                (up, at, down, near, hit, cols)) {
  // 255 | 1 is 255, 1 | 0 is 1: the OR of the states is kEdge exactly when one of them is.
  for (int x = 0; x < cols; ++x) near[x + 1] = static_cast<uint8_t>(up[x] | at[x] | down[x]);
  near[0] = near[cols + 1] = 0;
  for (int x = 0; x < cols; ++x) {
    const uint8_t around = static_cast<uint8_t>(near[x] | near[x + 1] | near[x + 2]);
    hit[x] = at[x] == kCandidate && around == kEdge ? 1 : 0;
  }
}

OVIX_CPU_CLONES(void, clear_candidates, (uint8_t* __restrict row, int cols), (row, cols)) {
  for (int x = 0; x < cols; ++x) row[x] = row[x] == kEdge ? kEdge : 0;
}

// Turns the candidates connected to the edge at (y, x) into edges, within rows [y0, y1).  The
// stack holds positions as y * 2^32 + x; the neighbours of inner pixels are taken without
// branches (a candidate's state becomes kEdge by an OR, every neighbour is written to the top of
// the stack and kept there only when it was a candidate), which spares a mispredicted branch per
// neighbour.
void grow_edge(Mat& edges, int y, int x, int y0, int y1, std::vector<uint64_t>& stack) {
  const int cols = edges.cols;
  const ptrdiff_t step = static_cast<ptrdiff_t>(edges.step.p[0]);
  uint8_t* const base = edges.data;
  const ptrdiff_t offsets[8] = {-step - 1, -step, -step + 1, -1, 1, step - 1, step, step + 1};
  constexpr int64_t kRow = int64_t{1} << 32;
  const int64_t moves[8] = {-kRow - 1, -kRow, -kRow + 1, -1, 1, kRow - 1, kRow, kRow + 1};
  auto position = [](int64_t py, int64_t px) { return static_cast<uint64_t>(py * kRow + px); };
  if (stack.size() < 64) stack.resize(64);
  // The stack through a plain pointer: the byte stores below could otherwise be the vector's own
  // pointer, reloaded after each of them.
  uint64_t* st = stack.data();
  size_t top = 0, room = stack.size();
  st[top++] = position(y, x);
  while (top > 0) {
    const uint64_t at = st[--top];
    const int sy = static_cast<int>(at >> 32), sx = static_cast<int>(at & 0xffffffffu);
    uint8_t* p = base + sy * step + sx;
    if (top + 8 > room) {
      stack.resize(2 * room);
      st = stack.data(), room = stack.size();
    }
    if (sy > y0 && sy + 1 < y1 && sx > 0 && sx + 1 < cols) {
      // All eight read before any is written: a store to the row above would otherwise hold up
      // the loads of the row below whenever the rows lie a multiple of 4 KB apart.
      unsigned v[8];
      for (int k = 0; k < 8; ++k) v[k] = p[offsets[k]];
      for (int k = 0; k < 8; ++k) {
        // States are 0, 1 and 255: bit 0 without bit 1 marks a candidate (in arithmetic, which
        // the compiler keeps free of branches).
        const unsigned candidate = v[k] & ~(v[k] >> 1) & 1u;
        p[offsets[k]] = static_cast<uint8_t>(v[k] | (candidate * kEdge));
        st[top] = static_cast<uint64_t>(static_cast<int64_t>(at) + moves[k]);
        top += candidate;
      }
      continue;
    }
    for (int ny = std::max(sy - 1, y0); ny <= std::min(sy + 1, y1 - 1); ++ny) {
      for (int nx = std::max(sx - 1, 0); nx <= std::min(sx + 1, cols - 1); ++nx) {
        uint8_t* q = base + ny * step + nx;
        if (*q == kCandidate) *q = kEdge, st[top++] = position(ny, nx);
      }
    }
  }
}

// Floods from every candidate of rows [from, to) next to an edge, within rows [y0, y1) (rows
// outside them count as empty).
void link_rows(Mat& edges, int from, int to, int y0, int y1, std::vector<uint64_t>& stack) {
  const int cols = edges.cols;
  auto row = [&](int y) { return edges.data + static_cast<size_t>(y) * edges.step.p[0]; };
  const std::vector<uint8_t> zeros(static_cast<size_t>(cols), 0);
  std::vector<uint8_t> near(static_cast<size_t>(cols) + 2), hit(static_cast<size_t>(cols) + 8, 0);
  for (int y = from; y < to; ++y) {
    uint8_t* at = row(y);
    candidates_next_to_edges(y > y0 ? row(y - 1) : zeros.data(), at, y + 1 < y1 ? row(y + 1) : zeros.data(),
                             near.data(), hit.data(), cols);
    for (int x0 = 0; x0 < cols; x0 += 8) {
      uint64_t word;
      std::memcpy(&word, hit.data() + x0, 8);  // hit has 8 spare zero bytes past the row
      while (word != 0) {
        const int x = x0 + __builtin_ctzll(word) / 8;
        word &= word - 1;
        // Earlier floods of this row may have taken it already.
        if (at[x] != kCandidate) continue;
        at[x] = kEdge;
        grow_edge(edges, y, x, y0, y1, stack);
      }
    }
  }
}

void hysteresis(Mat& edges) {
  const int rows = edges.rows, cols = edges.cols;
  // Each band closes its own rows and notes where it starts.
  std::vector<uint8_t> band_starts(static_cast<size_t>(rows), 0);
  auto close_band = [&](int y0, int y1) {
    band_starts[static_cast<size_t>(y0)] = 1;
    std::vector<uint64_t> stack;
    link_rows(edges, y0, y1, y0, y1, stack);
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * 4, detail::RowBandFn(close_band));
  // Across the bands' first rows: only there may a candidate still touch an edge.
  std::vector<uint64_t> stack;
  for (int y = 1; y < rows; ++y) {
    if (band_starts[static_cast<size_t>(y)]) link_rows(edges, y - 1, y + 1, 0, rows, stack);
  }
  auto clear = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) clear_candidates(edges.data + static_cast<size_t>(y) * edges.step.p[0], cols);
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols), detail::RowBandFn(clear));
}

bool overlaps(const Mat& a, const Mat& b) {
  return a.data != nullptr && b.data != nullptr && a.datastart < b.dataend && b.datastart < a.dataend;
}

}  // namespace

void canny(const Mat& image, Mat& edges, double threshold1, double threshold2, int ksize, bool L2gradient) {
  static const char* const func = "ovix::canny";
  if (image.empty() || image.dims > 2 || image.depth() != OV_8U || image.channels() > 4) {
    detail::throw_arguments_error("the image must be 8-bit with 1 to 4 channels", func);
  }
  if (ksize & kCannyL2Gradient) {
    L2gradient = true;
    ksize &= ~kCannyL2Gradient;
  }
  if (ksize != 3 && ksize != 5 && ksize != 7) detail::throw_arguments_error("ksize must be 3, 5 or 7", func);
  const double low = std::min(threshold1, threshold2), high = std::max(threshold1, threshold2);
  // The states are written into edges while the image is read.
  const Mat src = overlaps(image, edges) ? image.clone() : image;
  edges.create(src.rows, src.cols, OV_8UC1);
  if (ksize == 3) {
    if (L2gradient) {
      suppress_integer<3, int32_t, true>(src, edges, low, high);
    } else {
      suppress_integer<3, int16_t, false>(src, edges, low, high);
    }
  } else if (ksize == 5) {
    if (L2gradient) {
      suppress_integer<5, float, true>(src, edges, low, high);
    } else {
      suppress_integer<5, int16_t, false>(src, edges, low, high);
    }
  } else if (L2gradient) {
    suppress_rows<7, float, float, float, true>(src, edges, FloatSuppression(low, high));
  } else {
    suppress_rows<7, float, float, float, false>(src, edges, FloatSuppression(low, high));
  }
  hysteresis(edges);
}

}  // namespace ovix
