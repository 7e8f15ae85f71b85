// The 8-bit fixed-point row kernels of the sampler (engine/sampler/fixed_taps.h).
//
// The AVX2 forms compute what the portable forms compute, lane by lane: stepped positions are
// the same 64-bit sums (four per vector, their upper halves taken as the 1/kCoordOne
// positions), and the bilinear blend is blend_u8 with each row's pair of taps summed by one
// 16-bit multiply-add (a (kCoordOne - u) + b u fits 32 bits) and the two rows blended in 32-bit
// lanes.  Gathers read whole words around the taps, never outside the image: a row's pair is
// read forwards from the upper row (the bytes beyond it belong to the row below) and backwards
// from the lower row (the bytes before it belong to the row above).  The AVX-512 VBMI forms of
// one-channel images write the same bytes again, from windows of the source in place of the
// gathers, and from tables of a box of the source for blocks of four rows (below).

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/detail/cpu_targets.h"
#include "engine/sampler/fixed_taps.h"
#if defined(__x86_64__)
#include "engine/sampler/tap_table.h"
#endif

namespace ovix {
namespace detail {
namespace {

// ---- portable forms

void linear_u8_portable(const TapSource& src, const int* ix, const int* iy, const int* fx, const int* fy, int n,
                        uint8_t* out) {
  const int cn = src.esz;
  const size_t step = static_cast<size_t>(src.step);
  for (int i = 0; i < n; ++i, out += cn) {
    const uint8_t* p = src.data + static_cast<size_t>(iy[i]) * step + static_cast<size_t>(ix[i]) * cn;
    const int u = fx[i], v = fy[i];
    for (int c = 0; c < cn; ++c) out[c] = blend_u8(p[c], p[c + cn], p[c + step], p[c + step + cn], u, v);
  }
}

// Element copies of ESZ bytes (0: src.esz, known at run time only).
template <size_t ESZ>
void nearest_copies(const TapSource& src, const int* ix, const int* iy, int n, uint8_t* out) {
  const size_t esz = ESZ ? ESZ : static_cast<size_t>(src.esz), step = src.step;
  for (int i = 0; i < n; ++i, out += esz) {
    std::memcpy(out, src.data + static_cast<size_t>(iy[i]) * step + static_cast<size_t>(ix[i]) * esz, ESZ ? ESZ : esz);
  }
}

void nearest_portable(const TapSource& src, const int* ix, const int* iy, int n, uint8_t* out) {
  switch (src.esz) {
#define OVIX_NEAREST_SIZE(size) \
  case size:                    \
    return nearest_copies<size>(src, ix, iy, n, out);
    OVIX_NEAREST_SIZE(1)
    OVIX_NEAREST_SIZE(2)
    OVIX_NEAREST_SIZE(3)
    OVIX_NEAREST_SIZE(4)
    OVIX_NEAREST_SIZE(6)
    OVIX_NEAREST_SIZE(8)
    OVIX_NEAREST_SIZE(12)
    OVIX_NEAREST_SIZE(16)
    OVIX_NEAREST_SIZE(24)
    OVIX_NEAREST_SIZE(32)
#undef OVIX_NEAREST_SIZE
    default:
      return nearest_copies<0>(src, ix, iy, n, out);
  }
}

}  // namespace

OVIX_CPU_CLONES(void, list_linear_positions,
                (const SteppedPositions& p, int n, int* __restrict ix, int* __restrict iy, int* __restrict fx,
                 int* __restrict fy),
                (p, n, ix, iy, fx, fy)) {
  for (int i = 0; i < n; ++i) {
    const int qx = linear_coord(p.x0 + i * p.dx), qy = linear_coord(p.y0 + i * p.dy);
    ix[i] = qx >> kCoordBits;
    iy[i] = qy >> kCoordBits;
    fx[i] = qx & (kCoordOne - 1);
    fy[i] = qy & (kCoordOne - 1);
  }
}

OVIX_CPU_CLONES(void, list_nearest_positions,
                (const SteppedPositions& p, int n, int* __restrict ix, int* __restrict iy), (p, n, ix, iy)) {
  for (int i = 0; i < n; ++i) {
    ix[i] = nearest_tap(p.x0 + i * p.dx);
    iy[i] = nearest_tap(p.y0 + i * p.dy);
  }
}

namespace {

// The portable forms of linear_positions and nearest_positions: loops without branches over
// 32-bit lanes, vectorised where the CPU allows.  Coordinates come as doubles or floats (every
// `stride`-th element), the floats widened to double first: the same arithmetic for both.
template <class T>
__attribute__((always_inline)) inline void linear_positions_body(const T* __restrict xs, const T* __restrict ys,
                                                                 int stride, int n, unsigned xlim, unsigned ylim,
                                                                 int* __restrict ix, int* __restrict iy,
                                                                 int* __restrict fx, int* __restrict fy,
                                                                 uint8_t* __restrict inside) {
  for (int i = 0; i < n; ++i) {
    const double x = xs[static_cast<size_t>(i) * stride], y = ys[static_cast<size_t>(i) * stride];
    const bool some = x == x && y == y;
    const double cx = some ? (x < -kFar ? -kFar : (x > kFar ? kFar : x)) : -kFar;
    const double cy = some ? (y < -kFar ? -kFar : (y > kFar ? kFar : y)) : -kFar;
    const int flx = floor_int(cx), fly = floor_int(cy);
    // The fraction rounds to [0, kCoordOne]; a full pixel moves on to the next tap.
    const int qx = static_cast<int>((cx - flx) * kCoordOne + 0.5), qy = static_cast<int>((cy - fly) * kCoordOne + 0.5);
    const int tx = flx + (qx >> kCoordBits), ty = fly + (qy >> kCoordBits);
    ix[i] = tx;
    iy[i] = ty;
    fx[i] = qx & (kCoordOne - 1);
    fy[i] = qy & (kCoordOne - 1);
    inside[i] = (static_cast<unsigned>(tx) < xlim) & (static_cast<unsigned>(ty) < ylim);
  }
}

template <class T>
__attribute__((always_inline)) inline void nearest_positions_body(const T* __restrict xs, const T* __restrict ys,
                                                                  int stride, int n, unsigned xlim, unsigned ylim,
                                                                  int* __restrict ix, int* __restrict iy,
                                                                  uint8_t* __restrict inside) {
  for (int i = 0; i < n; ++i) {
    const double x = xs[static_cast<size_t>(i) * stride], y = ys[static_cast<size_t>(i) * stride];
    const bool some = x == x && y == y;
    const double cx = some ? (x < -kFar ? -kFar : (x > kFar ? kFar : x)) : -kFar;
    const double cy = some ? (y < -kFar ? -kFar : (y > kFar ? kFar : y)) : -kFar;
    const int tx = floor_int(cx + 0.5), ty = floor_int(cy + 0.5);
    ix[i] = tx;
    iy[i] = ty;
    inside[i] = (static_cast<unsigned>(tx) < xlim) & (static_cast<unsigned>(ty) < ylim);
  }
}

OVIX_CPU_CLONES(void, linear_positions_portable,
                (const double* xs, const double* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                 int* fx, int* fy, uint8_t* inside),
                (xs, ys, stride, n, xlim, ylim, ix, iy, fx, fy, inside)) {
  linear_positions_body(xs, ys, stride, n, xlim, ylim, ix, iy, fx, fy, inside);
}
OVIX_CPU_CLONES(void, linear_positions_portable,
                (const float* xs, const float* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                 int* fx, int* fy, uint8_t* inside),
                (xs, ys, stride, n, xlim, ylim, ix, iy, fx, fy, inside)) {
  linear_positions_body(xs, ys, stride, n, xlim, ylim, ix, iy, fx, fy, inside);
}
OVIX_CPU_CLONES(void, nearest_positions_portable,
                (const double* xs, const double* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                 uint8_t* inside),
                (xs, ys, stride, n, xlim, ylim, ix, iy, inside)) {
  nearest_positions_body(xs, ys, stride, n, xlim, ylim, ix, iy, inside);
}
OVIX_CPU_CLONES(void, nearest_positions_portable,
                (const float* xs, const float* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                 uint8_t* inside),
                (xs, ys, stride, n, xlim, ylim, ix, iy, inside)) {
  nearest_positions_body(xs, ys, stride, n, xlim, ylim, ix, iy, inside);
}

#if defined(__x86_64__)

// ---- AVX2 forms

// The first taps of blocks of sixteen consecutive pixels of a stepped row, block after block:
// along the row the taps move monotonically, so a block's first and last pixels bound them (from
// their sums, in scalars).
struct BlockBounds {
  uint64_t xf, yf, xl, yl, sx, sy;
  explicit BlockBounds(const SteppedPositions& p)
      : xf(static_cast<uint64_t>(p.x0)),
        yf(static_cast<uint64_t>(p.y0)),
        xl(static_cast<uint64_t>(SteppedPositions::wrapped(p.x0, 15, p.dx))),
        yl(static_cast<uint64_t>(SteppedPositions::wrapped(p.y0, 15, p.dy))),
        sx(static_cast<uint64_t>(SteppedPositions::wrapped(0, 16, p.dx))),
        sy(static_cast<uint64_t>(SteppedPositions::wrapped(0, 16, p.dy))) {}
  static int tap(uint64_t sum) { return static_cast<int>(sum >> kAffineBits) - kAffineReachInt; }
  // The least and greatest first taps of this block's columns and rows, then the next block.
  void next(int& x0, int& x1, int& y0, int& y1) {
    const int xa = tap(xf), xb = tap(xl), ya = tap(yf), yb = tap(yl);
    xf += sx;
    xl += sx;
    yf += sy;
    yl += sy;
    x0 = std::min(xa, xb);
    x1 = std::max(xa, xb);
    y0 = std::min(ya, yb);
    y1 = std::max(ya, yb);
  }
};

// Eight consecutive stepped positions: the 64-bit sums of pixels (0, 1, 4, 5) in a and
// (2, 3, 6, 7) in b, whose upper halves interleave into pixel order.
struct Lanes8 {
  __m256i xa, xb, ya, yb, sx, sy;
  OVIX_TARGET_AVX2 explicit Lanes8(const SteppedPositions& p) {
    const auto at = [](int64_t s, int64_t d, int i) { return SteppedPositions::wrapped(s, i, d); };
    xa = _mm256_setr_epi64x(at(p.x0, p.dx, 0), at(p.x0, p.dx, 1), at(p.x0, p.dx, 4), at(p.x0, p.dx, 5));
    xb = _mm256_setr_epi64x(at(p.x0, p.dx, 2), at(p.x0, p.dx, 3), at(p.x0, p.dx, 6), at(p.x0, p.dx, 7));
    ya = _mm256_setr_epi64x(at(p.y0, p.dy, 0), at(p.y0, p.dy, 1), at(p.y0, p.dy, 4), at(p.y0, p.dy, 5));
    yb = _mm256_setr_epi64x(at(p.y0, p.dy, 2), at(p.y0, p.dy, 3), at(p.y0, p.dy, 6), at(p.y0, p.dy, 7));
    sx = _mm256_set1_epi64x(at(0, p.dx, 8));
    sy = _mm256_set1_epi64x(at(0, p.dy, 8));
  }
  OVIX_TARGET_AVX2 static __m256i upper(__m256i a, __m256i b) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
  }
  // The upper 32 bits of the eight x and y sums, then the next eight pixels.
  OVIX_TARGET_AVX2 void take(__m256i& x, __m256i& y) {
    x = upper(xa, xb);
    y = upper(ya, yb);
    xa = _mm256_add_epi64(xa, sx);
    xb = _mm256_add_epi64(xb, sx);
    ya = _mm256_add_epi64(ya, sy);
    yb = _mm256_add_epi64(yb, sy);
  }
};

OVIX_TARGET_AVX2 inline __m256i load8(const int* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// s / 2^(2 kCoordBits) rounded to nearest, ties to even, in each lane (round_shift).
OVIX_TARGET_AVX2 inline __m256i round_blend(__m256i s) {
  constexpr int shift = 2 * kCoordBits;
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi32(s, shift), _mm256_set1_epi32(1));
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(s, _mm256_set1_epi32((1 << (shift - 1)) - 1)), odd), shift);
}

// The weights (kCoordOne - u, u) of a pair of 16-bit taps, one pair per 32-bit lane.
OVIX_TARGET_AVX2 inline __m256i pair_weights(__m256i u) {
  return _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kCoordOne), u), _mm256_slli_epi32(u, 16));
}

// top kCoordOne + (bottom - top) v: the vertical step of blend_u8.
OVIX_TARGET_AVX2 inline __m256i blend_rows(__m256i top, __m256i bottom, __m256i v) {
  return _mm256_add_epi32(_mm256_slli_epi32(top, kCoordBits), _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), v));
}

// One channel: eight pixels at first taps (ix, iy), fractions (u, v); the results in 32-bit lanes.
OVIX_TARGET_AVX2 inline __m256i linear1_x8(const uint8_t* base, int step, __m256i ix, __m256i iy, __m256i u, __m256i v) {
  const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(iy, _mm256_set1_epi32(step)), ix);
  const __m256i upper = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), off, 1);
  const __m256i lower = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base + step - 2), off, 1);
  // the upper pair is the first two bytes of its word, the lower pair the last two of its
  const __m256i up = _mm256_shuffle_epi8(upper, _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13,
                                                                 -1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1,
                                                                 13, -1));
  const __m256i lo = _mm256_shuffle_epi8(lower, _mm256_setr_epi8(2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1,
                                                                 15, -1, 2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1,
                                                                 14, -1, 15, -1));
  const __m256i w = pair_weights(u);
  return round_blend(blend_rows(_mm256_madd_epi16(up, w), _mm256_madd_epi16(lo, w), v));
}

// Sixteen one-channel results (two vectors of 32-bit lanes) stored as bytes.
OVIX_TARGET_AVX2 inline void store16(__m256i a, __m256i b, uint8_t* out) {
  const __m256i words = _mm256_packus_epi32(a, b);  // a0-3 b0-3 | a4-7 b4-7
  const __m256i bytes = _mm256_packus_epi16(words, words);
  const __m256i order = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(order));
}

// Eight one-channel results (32-bit lanes) stored as bytes.
OVIX_TARGET_AVX2 inline void store8(__m256i a, uint8_t* out) {
  const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(a, a), a);  // a0-3 in lane 0, a4-7 in lane 1
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
}

// The pairs of CN-channel taps of four pixels gathered as 64-bit words (pixels 0 and 2 in the
// first word of each half, 1 and 3 in the second), spread into 16-bit (a_c, b_c) pairs: the
// pixels of the first words (even = true) or of the second.  The pair starts `skip` bytes into
// its word.
template <int CN>
OVIX_TARGET_AVX2 inline __m256i spread_pairs(__m256i words, int skip, bool even) {
  const int o = skip + (even ? 0 : 8);
  const auto b = [&](int k) { return static_cast<char>(o + k); };
  const __m128i m = _mm_setr_epi8(b(0), -1, b(CN), -1, b(1), -1, b(CN + 1), -1, b(2), -1, b(CN + 2), -1, b(3 % CN), -1,
                                  b(CN + 3 % CN), -1);
  return _mm256_shuffle_epi8(words, _mm256_broadcastsi128_si256(m));
}

// Eight CN-channel pixels (CN = 3 or 4) as four 32-bit lanes per pixel, channels in order.
template <int CN>
OVIX_TARGET_AVX2 inline void linear_multi_x8(const uint8_t* base, int step, __m256i ix, __m256i iy, __m256i u, __m256i v,
                                      uint8_t* out) {
  const __m256i cx = CN == 4 ? _mm256_slli_epi32(ix, 2) : _mm256_add_epi32(_mm256_add_epi32(ix, ix), ix);
  const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(iy, _mm256_set1_epi32(step)), cx);
  const __m256i w = pair_weights(u);
  constexpr int skip = 8 - 2 * CN;  // the lower row's words end at their pair
  const long long* upper = reinterpret_cast<const long long*>(base);
  const long long* lower = reinterpret_cast<const long long*>(base + step - skip);
  __m256i halves[2];
  for (int h = 0; h < 2; ++h) {
    const __m128i o = h == 0 ? _mm256_castsi256_si128(off) : _mm256_extracti128_si256(off, 1);
    const __m256i top = _mm256_i32gather_epi64(upper, o, 1), bottom = _mm256_i32gather_epi64(lower, o, 1);
    const int k = 4 * h;
    const __m256i even = _mm256_setr_epi32(k, k, k, k, k + 2, k + 2, k + 2, k + 2);
    const __m256i odd = _mm256_add_epi32(even, _mm256_set1_epi32(1));
    const __m256i we = _mm256_permutevar8x32_epi32(w, even), wo = _mm256_permutevar8x32_epi32(w, odd);
    const __m256i ve = _mm256_permutevar8x32_epi32(v, even), vo = _mm256_permutevar8x32_epi32(v, odd);
    const __m256i re =
        round_blend(blend_rows(_mm256_madd_epi16(spread_pairs<CN>(top, 0, true), we),
                               _mm256_madd_epi16(spread_pairs<CN>(bottom, skip, true), we), ve));
    const __m256i ro =
        round_blend(blend_rows(_mm256_madd_epi16(spread_pairs<CN>(top, 0, false), wo),
                               _mm256_madd_epi16(spread_pairs<CN>(bottom, skip, false), wo), vo));
    halves[h] = _mm256_packus_epi32(re, ro);  // pixels 0 1 | 2 3 of the half, four channels each
  }
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(halves[0], halves[1]), _MM_SHUFFLE(3, 1, 2, 0));
  if constexpr (CN == 4) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
  } else {
    const __m256i packed = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(
                                       _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1))),
        _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
  }
}

// The first taps and fractions of eight stepped linear positions.
OVIX_TARGET_AVX2 inline void split_linear(__m256i qx, __m256i qy, __m256i& ix, __m256i& iy, __m256i& u, __m256i& v) {
  const __m256i bias = _mm256_set1_epi32(kAffineReachInt << kCoordBits), frac = _mm256_set1_epi32(kCoordOne - 1);
  qx = _mm256_sub_epi32(qx, bias);
  qy = _mm256_sub_epi32(qy, bias);
  ix = _mm256_srai_epi32(qx, kCoordBits);
  iy = _mm256_srai_epi32(qy, kCoordBits);
  u = _mm256_and_si256(qx, frac);
  v = _mm256_and_si256(qy, frac);
}

// One channel along a stepped row: the taps of sixteen pixels lie in a small window of the
// source, a few rows of at most 32 bytes.  Each window row is loaded once into both halves of a
// register, byte shuffles pick every pixel's pair of taps from it, and the pixels whose upper (or
// lower) tap row it is keep them; the blend is linear1_x8's, so the bytes are the gathers'.  The
// row's steps bound every block's window exactly, so each row takes one form of the loop, with as
// many window rows as its tallest block needs (no branch on a block's own extent); rows whose
// windows are taller than kShuffleWindowRows (there the gathers cost less) or wider than 32
// bytes, and blocks whose loads would pass the image's last byte, take the gathers.
//
// The sixteen pixels travel in 16-bit lanes: their positions less the window's corner, in
// 1/kCoordOne of a pixel, fit 15 bits, so the low halves of the 32-bit positions serve, and the
// window's tap and fraction of all sixteen come from one shift and one mask.  The lanes keep the
// order in which the low halves of two vectors of eight interleave (pixel j, then pixel 8 + j),
// the unpacks of the blend keep it too, and the bytes are put in pixel order as they are stored.
constexpr int kShuffleWindowRows = 16;

// The low 16 bits of the 32-bit lanes of a (pixels 0-7) and b (8-15): 16-bit lane 2j holds
// pixel j, lane 2j + 1 pixel 8 + j.
OVIX_TARGET_AVX2 inline __m256i low_words(__m256i a, __m256i b) {
  return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA);
}

// A window row's 16 bytes at row in both halves of a register.
OVIX_TARGET_AVX2 inline __m256i window_row(const uint8_t* row) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
}

// The bytes of a window row (16, Wide: 32 from row) at the indices (Wide: idx_lo picks the
// first 16, idx_hi the next 16).
template <bool Wide>
OVIX_TARGET_AVX2 inline __m256i window_taps(const uint8_t* row, __m256i idx_lo, __m256i idx_hi) {
  __m256i p = _mm256_shuffle_epi8(window_row(row), idx_lo);
  if (Wide) p = _mm256_or_si256(p, _mm256_shuffle_epi8(window_row(row + 16), idx_hi));
  return p;
}

// Sixteen pixels whose taps lie in the window of Rows rows of 16 columns (Wide: 32) whose first
// byte is at first: qx and qy hold their positions less the window's corner, in 1/kCoordOne of a
// pixel (in low_words order, each below 2^15); the results as bytes in pixel order (pixels 0-7,
// then 8-15).
template <int Rows, bool Wide>
OVIX_TARGET_AVX2 inline __m128i linear1_x16_window(const uint8_t* first, size_t step, __m256i qx, __m256i qy) {
  const __m256i frac = _mm256_set1_epi16(kCoordOne - 1), zero = _mm256_setzero_si256();
  const __m256i u = _mm256_and_si256(qx, frac), v = _mm256_and_si256(qy, frac);
  // each pixel's window row, and its pair of taps: bytes rx and rx + 1 of a window row in one
  // 16-bit lane
  const __m256i ry = _mm256_srli_epi16(qy, kCoordBits);
  const __m256i idx = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(qx, kCoordBits), _mm256_set1_epi16(0x101)),
                                       _mm256_set1_epi16(0x100));
  // Wide: the indices of the first 16 bytes (the others with their top bit set, which picks
  // zero) and of the next 16
  const __m256i idx_lo = Wide ? _mm256_adds_epu8(idx, _mm256_set1_epi8(0x70)) : idx;
  const __m256i idx_hi = _mm256_sub_epi8(idx, _mm256_set1_epi8(16));
  // Each pixel takes its upper taps from its own window row and its lower ones from the next
  // (a 16-bit compare sets both bytes of a lane).
  __m256i above = _mm256_cmpeq_epi16(ry, zero);
  const uint8_t* row = first;
  __m256i top = window_taps<Wide>(row, idx_lo, idx_hi), bottom = zero;
  for (int r = 1; r < Rows; ++r) {
    row += step;
    const __m256i taps = window_taps<Wide>(row, idx_lo, idx_hi);
    bottom = _mm256_blendv_epi8(bottom, taps, above);
    if (r + 1 < Rows) {
      above = _mm256_cmpeq_epi16(ry, _mm256_set1_epi16(static_cast<short>(r)));
      top = _mm256_blendv_epi8(top, taps, above);
    }
  }
  // linear1_x8's blend on the pairs spread into 16-bit values, four pixels per half at a time
  const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(kCoordOne), u);
  const __m256i w_lo = _mm256_unpacklo_epi16(rest, u), w_hi = _mm256_unpackhi_epi16(rest, u);
  const __m256i lo = round_blend(blend_rows(_mm256_madd_epi16(_mm256_unpacklo_epi8(top, zero), w_lo),
                                            _mm256_madd_epi16(_mm256_unpacklo_epi8(bottom, zero), w_lo),
                                            _mm256_unpacklo_epi16(v, zero)));
  const __m256i hi = round_blend(blend_rows(_mm256_madd_epi16(_mm256_unpackhi_epi8(top, zero), w_hi),
                                            _mm256_madd_epi16(_mm256_unpackhi_epi8(bottom, zero), w_hi),
                                            _mm256_unpackhi_epi16(v, zero)));
  // bytes 0-7 of each half: pixels 0 8 1 9 2 10 3 11, then 4 12 5 13 6 14 7 15
  const __m256i words = _mm256_packus_epi32(lo, hi);
  const __m256i halves = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i order = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  return _mm_shuffle_epi8(_mm256_castsi256_si128(halves), order);
}

// linear1_x16_window for the sixteen positions qx, qy (two vectors each, biased as the positions
// are) in the window whose corner is the source pixel (bx, by) and whose first byte is at first.
template <int Rows, bool Wide>
OVIX_TARGET_AVX2 inline __m128i linear1_x16_at(const uint8_t* first, size_t step, int bx, int by, const __m256i qx[2],
                                               const __m256i qy[2]) {
  // (the low 16 bits of the difference are the difference of the low 16 bits)
  const __m256i cx = _mm256_set1_epi16(static_cast<short>(static_cast<uint16_t>(bx << kCoordBits)));
  const __m256i cy = _mm256_set1_epi16(static_cast<short>(static_cast<uint16_t>(by << kCoordBits)));
  return linear1_x16_window<Rows, Wide>(first, step, _mm256_sub_epi16(low_words(qx[0], qx[1]), cx),
                                        _mm256_sub_epi16(low_words(qy[0], qy[1]), cy));
}

// Blocks of sixteen one-channel pixels of a row whose windows hold at most Rows rows (the upper
// and the lower taps) of 16 bytes (Wide: 32); returns the pixels done.
template <int Rows, bool Wide>
OVIX_TARGET_AVX2 int linear1_stepped_shuffled(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out) {
  Lanes8 lanes(p);
  // The window's corner: along the row the taps move monotonically, so the least of a block
  // lie at its first pixel, or at its last where the step is negative; those pixels' sums move
  // by sixteen steps from block to block.
  uint64_t corner_x = static_cast<uint64_t>(SteppedPositions::wrapped(p.x0, p.dx < 0 ? 15 : 0, p.dx));
  uint64_t corner_y = static_cast<uint64_t>(SteppedPositions::wrapped(p.y0, p.dy < 0 ? 15 : 0, p.dy));
  const uint64_t block_x = static_cast<uint64_t>(SteppedPositions::wrapped(0, 16, p.dx));
  const uint64_t block_y = static_cast<uint64_t>(SteppedPositions::wrapped(0, 16, p.dy));
  const size_t step = src.step;
  // The last window start whose Rows rows of loads stay inside the image (none when its extent
  // is not known).
  const size_t loads = (Rows - 1) * step + (Wide ? 32 : 16);
  const bool any = src.bytes >= loads;
  const size_t last = any ? src.bytes - loads : 0;
  const uint8_t* const data = src.data;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    // the corner's whole pixels, biased as the positions are
    const int bx = static_cast<int>(corner_x >> kAffineBits), by = static_cast<int>(corner_y >> kAffineBits);
    corner_x += block_x;
    corner_y += block_y;
    __m256i qx[2], qy[2];
    lanes.take(qx[0], qy[0]);
    lanes.take(qx[1], qy[1]);
    const size_t at = static_cast<size_t>(by - kAffineReachInt) * step + static_cast<size_t>(bx - kAffineReachInt);
    if (any && at <= last) {
      const __m128i bytes = linear1_x16_at<Rows, Wide>(data + at, step, bx, by, qx, qy);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    } else {
      __m256i r[2], ix, iy, u, v;
      for (int h = 0; h < 2; ++h) {
        split_linear(qx[h], qy[h], ix, iy, u, v);
        r[h] = linear1_x8(data, static_cast<int>(step), ix, iy, u, v);
      }
      store16(r[0], r[1], out + i);
    }
  }
  return i;
}

// The whole pixels that the first taps of a block of sixteen pixels of a row with step d (in
// kAffineBits fixed point) part by at most: floor(15 |d|) + 1, exactly.
inline uint64_t block_span(int64_t d) {
  const uint64_t m = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
  constexpr uint64_t fraction = (uint64_t(1) << kAffineBits) - 1;  // (15 times it fits 64 bits)
  return (m >> kAffineBits) * 15 + (((m & fraction) * 15) >> kAffineBits) + 1;
}

// The windows' rows (upper and lower taps) and whether they need 32 bytes, for blocks of sixteen
// pixels of a row with these steps: 0 rows when the gathers suit the row better.
void shuffle_window(const SteppedPositions& p, int& rows, bool& wide) {
  // the first taps and the taps beyond them
  const uint64_t cols = block_span(p.dx) + 2, tall = block_span(p.dy) + 2;
  rows = tall <= kShuffleWindowRows && cols <= 32 ? static_cast<int>(tall) : 0;
  wide = cols > 16;
}

OVIX_TARGET_AVX2 int linear1_stepped_avx2(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out) {
  int rows = 0;
  bool wide = false;
  shuffle_window(p, rows, wide);
  switch (rows * 2 + (wide ? 1 : 0)) {
#define OVIX_SHUFFLE_ROWS(r)                                               \
  case 2 * (r): return linear1_stepped_shuffled<r, false>(src, p, n, out); \
  case 2 * (r) + 1: return linear1_stepped_shuffled<r, true>(src, p, n, out);
    OVIX_SHUFFLE_ROWS(3)
    OVIX_SHUFFLE_ROWS(4)
    OVIX_SHUFFLE_ROWS(5)
    OVIX_SHUFFLE_ROWS(6)
    OVIX_SHUFFLE_ROWS(7)
    OVIX_SHUFFLE_ROWS(8)
    OVIX_SHUFFLE_ROWS(9)
    OVIX_SHUFFLE_ROWS(10)
    OVIX_SHUFFLE_ROWS(11)
    OVIX_SHUFFLE_ROWS(12)
    OVIX_SHUFFLE_ROWS(13)
    OVIX_SHUFFLE_ROWS(14)
    OVIX_SHUFFLE_ROWS(15)
    OVIX_SHUFFLE_ROWS(16)
#undef OVIX_SHUFFLE_ROWS
    default: return 0;
  }
}

// Blocks of eight pixels while they last; returns the pixels done.
OVIX_TARGET_AVX2 int linear_stepped_avx2(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out) {
  const int cn = src.esz;
  const int step = static_cast<int>(src.step);
  int i = cn == 1 ? linear1_stepped_avx2(src, p, n, out) : 0;
  if (i + 8 > n) return i;  // (the windows took every block)
  Lanes8 lanes(p.advanced(i));
  __m256i qx, qy, ix, iy, u, v;
  if (cn == 1) {
    for (; i + 16 <= n; i += 16) {
      lanes.take(qx, qy);
      split_linear(qx, qy, ix, iy, u, v);
      const __m256i a = linear1_x8(src.data, step, ix, iy, u, v);
      lanes.take(qx, qy);
      split_linear(qx, qy, ix, iy, u, v);
      store16(a, linear1_x8(src.data, step, ix, iy, u, v), out + i);
    }
    if (i + 8 <= n) {
      lanes.take(qx, qy);
      split_linear(qx, qy, ix, iy, u, v);
      store8(linear1_x8(src.data, step, ix, iy, u, v), out + i);
      i += 8;
    }
  } else {
    for (; i + 8 <= n; i += 8) {
      lanes.take(qx, qy);
      split_linear(qx, qy, ix, iy, u, v);
      if (cn == 4) {
        linear_multi_x8<4>(src.data, step, ix, iy, u, v, out + static_cast<size_t>(i) * 4);
      } else {
        linear_multi_x8<3>(src.data, step, ix, iy, u, v, out + static_cast<size_t>(i) * 3);
      }
    }
  }
  return i;
}

OVIX_TARGET_AVX2 int linear_listed_avx2(const TapSource& src, const int* ix, const int* iy, const int* fx, const int* fy, int n,
                                 uint8_t* out) {
  const int cn = src.esz;
  const int step = static_cast<int>(src.step);
  int i = 0;
  if (cn == 1) {
    for (; i + 16 <= n; i += 16) {
      const __m256i a = linear1_x8(src.data, step, load8(ix + i), load8(iy + i), load8(fx + i), load8(fy + i));
      const __m256i b =
          linear1_x8(src.data, step, load8(ix + i + 8), load8(iy + i + 8), load8(fx + i + 8), load8(fy + i + 8));
      store16(a, b, out + i);
    }
  } else {
    for (; i + 8 <= n; i += 8) {
      if (cn == 4) {
        linear_multi_x8<4>(src.data, step, load8(ix + i), load8(iy + i), load8(fx + i), load8(fy + i),
                           out + static_cast<size_t>(i) * 4);
      } else {
        linear_multi_x8<3>(src.data, step, load8(ix + i), load8(iy + i), load8(fx + i), load8(fy + i),
                           out + static_cast<size_t>(i) * 3);
      }
    }
  }
  return i;
}

// Nearest taps of eight pixels, elements of ESZ (1 to 4) bytes: each gathered 32-bit word ends at
// its element's last byte, so nothing past the image is read; false (nothing written) when an
// element lies too close to the image's first byte for that.
template <int ESZ>
OVIX_TARGET_AVX2 inline bool nearest_x8(const uint8_t* base, int step, __m256i ix, __m256i iy, uint8_t* out) {
  const __m256i ex = ESZ == 1 ? ix : (ESZ == 2 ? _mm256_add_epi32(ix, ix)
                                               : (ESZ == 4 ? _mm256_slli_epi32(ix, 2)
                                                           : _mm256_add_epi32(_mm256_add_epi32(ix, ix), ix)));
  const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(iy, _mm256_set1_epi32(step)), ex);
  constexpr int skip = 4 - ESZ;
  if (skip > 0 && _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(skip), off))) != 0) {
    return false;
  }
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base - skip), off, 1);
  if constexpr (ESZ == 4) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
  } else {
    // the last ESZ bytes of each word, packed within each half, then the halves side by side
    const auto b = [](int k) {
      return static_cast<char>(k < 4 * ESZ ? 4 * (k / ESZ) + skip + k % ESZ : -1);
    };
    const __m256i packed = _mm256_shuffle_epi8(
        words, _mm256_broadcastsi128_si256(_mm_setr_epi8(b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9),
                                                         b(10), b(11), b(12), b(13), b(14), b(15))));
    const __m128i lo = _mm256_castsi256_si128(packed), hi = _mm256_extracti128_si256(packed, 1);
    if constexpr (ESZ == 1) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(lo, hi));
    } else if constexpr (ESZ == 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(lo, hi));
    } else {
      const __m256i both = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(both));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(both, 1));
    }
  }
  return true;
}

// Nearest blocks of eight while they last and gather safely; returns the pixels done.
template <int ESZ>
OVIX_TARGET_AVX2 int nearest_stepped_avx2(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out) {
  Lanes8 lanes(p);
  const __m256i bias = _mm256_set1_epi32(kAffineReachInt);
  const int step = static_cast<int>(src.step);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i qx, qy;
    lanes.take(qx, qy);
    // the upper halves hold the tap in their top 22 bits
    const __m256i ix = _mm256_sub_epi32(_mm256_srli_epi32(qx, kAffineBits - 32), bias);
    const __m256i iy = _mm256_sub_epi32(_mm256_srli_epi32(qy, kAffineBits - 32), bias);
    if (!nearest_x8<ESZ>(src.data, step, ix, iy, out + static_cast<size_t>(i) * ESZ)) break;
  }
  return i;
}

template <int ESZ>
OVIX_TARGET_AVX2 int nearest_listed_avx2(const TapSource& src, const int* ix, const int* iy, int n, uint8_t* out) {
  const int step = static_cast<int>(src.step);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    if (!nearest_x8<ESZ>(src.data, step, load8(ix + i), load8(iy + i), out + static_cast<size_t>(i) * ESZ)) break;
  }
  return i;
}

// ---- AVX-512 VBMI forms: byte permutes in place of the gathers
//
// The taps of a block of pixels whose positions lie close together (along an affine row, or
// listed nearby) fill a small window of the source: a few rows of at most kWindowBytes bytes.
// Each window row is loaded once (masked loads read exactly the window's bytes), a byte permute
// picks the taps it holds for every pixel of the block, and the pixels whose upper (or lower)
// tap row it is keep them.  The blend is the AVX2 forms' arithmetic in 512-bit lanes.  Blocks
// whose windows are wider or taller go to the gathers.

// GCC 12 takes the undefined pass-through operand of the unmasked AVX-512 conversions and
// permutes for an uninitialised read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

constexpr int kWindowBytes = 64;  // one or two 32-byte loads per window row
// The tallest windows of a block of sixteen linear or thirty-two nearest pixels: beyond them
// the gathers cost less (measured on rotations: a window row costs about a tenth of a block's
// gathers).
constexpr int kLinearWindowRows = 8, kNearestWindowRows = 12;

// The mask of the first `bytes` bytes of a 32-byte load (all of them beyond 32, none below 1).
OVIX_TARGET_AVX512_VBMI inline __mmask32 first_bytes(int bytes) {
  return bytes >= 32 ? ~__mmask32(0) : (bytes <= 0 ? __mmask32(0) : (__mmask32(1) << bytes) - 1);
}

// A window row: its first 32 bytes in a, the next 32 in b (Wide).  Whole loads where the loads
// stay inside the image (`whole`), else masked loads of the window's bytes (lo, hi) alone.
template <bool Wide>
OVIX_TARGET_AVX512_VBMI inline void load_window_row(const uint8_t* row, __mmask32 lo, __mmask32 hi, bool whole, __m256i& a,
                                      __m256i& b) {
  if (whole) {
    a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    b = Wide ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 32)) : a;
  } else {
    a = _mm256_maskz_loadu_epi8(lo, row);
    b = Wide ? _mm256_maskz_loadu_epi8(hi, row + 32) : a;
  }
}

// Whether whole loads of Wide ? 64 : 32 bytes from each of `rows` window rows from `first` on
// stay inside the image.
template <bool Wide>
inline bool whole_loads(const TapSource& src, const uint8_t* first, int rows) {
  return static_cast<size_t>(first - src.data) + static_cast<size_t>(rows - 1) * src.step + (Wide ? 64 : 32) <=
         src.bytes;
}

// The bytes of a window row picked by idx (byte k of the row for index k) in the lanes of `keep`,
// zeros elsewhere; Wide: the window spans two loads.
template <bool Wide>
OVIX_TARGET_AVX512_VBMI inline __m256i pick_bytes(const uint8_t* row, __mmask32 lo, __mmask32 hi, bool whole, __m256i idx,
                                    __mmask32 keep) {
  __m256i a, b;
  load_window_row<Wide>(row, lo, hi, whole, a, b);
  if constexpr (Wide) {
    return _mm256_maskz_permutex2var_epi8(keep, a, idx, b);
  } else {
    return _mm256_maskz_permutexvar_epi8(keep, idx, a);
  }
}

// Sixteen one-channel pixels at first taps (ix, iy) and fractions (u, v) whose taps lie in the
// window of columns [x0, x0 + span) (span <= kWindowBytes) and rows [y0, y0 + rows], whose first
// byte is at `first`: the results as bytes.
template <bool Wide>
OVIX_TARGET_AVX512_VBMI inline __m128i linear1_x16_window(const TapSource& src, const uint8_t* first, __m512i ix, __m512i iy,
                                            __m512i u, __m512i v, int x0, int y0, int rows, int span) {
  const size_t step = src.step;
  const bool whole = whole_loads<Wide>(src, first, rows + 1);
  const __m256i rx = _mm512_cvtepi32_epi16(_mm512_sub_epi32(ix, _mm512_set1_epi32(x0)));
  // each pixel's window row in both bytes of its 16-bit lane (the lane's byte mask)
  const __m256i ry16 = _mm512_cvtepi32_epi16(_mm512_sub_epi32(iy, _mm512_set1_epi32(y0)));
  const __m256i ry = _mm256_or_si256(ry16, _mm256_slli_epi16(ry16, 8));
  // each pixel's pair of taps: bytes rx and rx + 1 of a window row, in one 16-bit lane
  const __m256i idx = _mm256_add_epi16(_mm256_or_si256(rx, _mm256_slli_epi16(rx, 8)), _mm256_set1_epi16(0x100));
  const __mmask32 lo = first_bytes(span), hi = first_bytes(span - 32);
  const uint8_t* row = first;
  // Each pixel's taps come from one window row: the rows' picks (zero elsewhere) are ORed, which
  // keeps the permutes off the loop's dependency chain.
  __m256i top = _mm256_setzero_si256(), bottom = top;
  __m256i k = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi8(1);
  __mmask32 above = 0;  // the bytes of the pixels whose upper row is the previous window row
  for (int r = 0; r <= rows; ++r, row += step) {
    const __mmask32 here = _mm256_cmpeq_epi8_mask(ry, k);
    __m256i a, b;
    load_window_row<Wide>(row, lo, hi, whole, a, b);
    top = _mm256_or_si256(top, _mm256_maskz_permutex2var_epi8(here, a, idx, b));
    bottom = _mm256_or_si256(bottom, _mm256_maskz_permutex2var_epi8(above, a, idx, b));
    above = here;
    k = _mm256_add_epi8(k, one);
  }
  const __m512i w = _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(kCoordOne), u), _mm512_slli_epi32(u, 16));
  const __m512i t = _mm512_madd_epi16(_mm512_cvtepu8_epi16(top), w);
  const __m512i b = _mm512_madd_epi16(_mm512_cvtepu8_epi16(bottom), w);
  const __m512i s = _mm512_add_epi32(_mm512_slli_epi32(t, kCoordBits), _mm512_mullo_epi32(_mm512_sub_epi32(b, t), v));
  constexpr int shift = 2 * kCoordBits;
  const __m512i odd = _mm512_and_si512(_mm512_srli_epi32(s, shift), _mm512_set1_epi32(1));
  const __m512i r =
      _mm512_srli_epi32(_mm512_add_epi32(_mm512_add_epi32(s, _mm512_set1_epi32((1 << (shift - 1)) - 1)), odd), shift);
  return _mm512_cvtepi32_epi8(r);
}

// Sixteen one-channel pixels whose first taps span columns [x0, x1] and rows [y0, y1], the taps
// in the lanes raised by `bias`: through a window where it is small enough, else through the
// gathers.
OVIX_TARGET_AVX512_VBMI inline __m128i linear1_x16(const TapSource& src, __m512i ix, __m512i iy, __m512i u, __m512i v, int x0,
                                     int x1, int y0, int y1, int bias) {
  const uint8_t* const base = src.data;
  const size_t step = src.step;
  const int span = x1 + 2 - x0, rows = y1 - y0 + 1;
  if (rows <= kLinearWindowRows) {
    const uint8_t* first = base + static_cast<size_t>(y0) * step + x0;
    if (span <= 32) return linear1_x16_window<false>(src, first, ix, iy, u, v, x0 + bias, y0 + bias, rows, span);
    if (span <= kWindowBytes) {
      return linear1_x16_window<true>(src, first, ix, iy, u, v, x0 + bias, y0 + bias, rows, span);
    }
  }
  if (bias != 0) {
    ix = _mm512_sub_epi32(ix, _mm512_set1_epi32(bias));
    iy = _mm512_sub_epi32(iy, _mm512_set1_epi32(bias));
  }
  const int istep = static_cast<int>(step);
  const __m256i a = linear1_x8(base, istep, _mm512_castsi512_si256(ix), _mm512_castsi512_si256(iy),
                               _mm512_castsi512_si256(u), _mm512_castsi512_si256(v));
  const __m256i b = linear1_x8(base, istep, _mm512_extracti64x4_epi64(ix, 1), _mm512_extracti64x4_epi64(iy, 1),
                               _mm512_extracti64x4_epi64(u, 1), _mm512_extracti64x4_epi64(v, 1));
  return _mm512_cvtepi32_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1));
}

// Thirty-two one-channel elements at taps (ixa, iya) then (ixb, iyb), within the window of
// columns [x0, x0 + span) (span <= kWindowBytes) and rows [y0, y0 + rows).
template <bool Wide>
OVIX_TARGET_AVX512_VBMI inline __m256i nearest1_x32_window(const TapSource& src, __m512i ixa, __m512i iya, __m512i ixb,
                                             __m512i iyb, int x0, int y0, int rows, int span) {
  const size_t step = src.step;
  const __m512i bx = _mm512_set1_epi32(x0), by = _mm512_set1_epi32(y0);
  const __m256i rx = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm512_cvtepi32_epi8(_mm512_sub_epi32(ixa, bx))),
                                             _mm512_cvtepi32_epi8(_mm512_sub_epi32(ixb, bx)), 1);
  const __m256i ry = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm512_cvtepi32_epi8(_mm512_sub_epi32(iya, by))),
                                             _mm512_cvtepi32_epi8(_mm512_sub_epi32(iyb, by)), 1);
  const __mmask32 lo = first_bytes(span), hi = first_bytes(span - 32);
  const uint8_t* row = src.data + static_cast<size_t>(y0) * step + x0;
  const bool whole = whole_loads<Wide>(src, row, rows);
  // each element from one window row: the rows' picks (zero elsewhere) ORed
  __m256i got = _mm256_setzero_si256(), k = got;
  const __m256i one = _mm256_set1_epi8(1);
  for (int r = 0; r < rows; ++r, row += step) {
    got = _mm256_or_si256(got, pick_bytes<Wide>(row, lo, hi, whole, rx, _mm256_cmpeq_epi8_mask(ry, k)));
    k = _mm256_add_epi8(k, one);
  }
  return got;
}

// Thirty-two one-channel elements whose taps span columns [x0, x1] and rows [y0, y1]; false
// when they take the gathers and these cannot read them all safely (the caller then writes the
// block again).
OVIX_TARGET_AVX512_VBMI inline bool nearest1_x32(const TapSource& src, __m512i ixa, __m512i iya, __m512i ixb, __m512i iyb, int x0,
                                   int x1, int y0, int y1, uint8_t* out) {
  const uint8_t* const base = src.data;
  const size_t step = src.step;
  const int span = x1 + 1 - x0, rows = y1 - y0 + 1;
  if (rows <= kNearestWindowRows && span <= kWindowBytes) {
    const __m256i got = span <= 32 ? nearest1_x32_window<false>(src, ixa, iya, ixb, iyb, x0, y0, rows, span)
                                   : nearest1_x32_window<true>(src, ixa, iya, ixb, iyb, x0, y0, rows, span);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), got);
    return true;
  }
  const int istep = static_cast<int>(step);
  const __m256i ix[4] = {_mm512_castsi512_si256(ixa), _mm512_extracti64x4_epi64(ixa, 1), _mm512_castsi512_si256(ixb),
                         _mm512_extracti64x4_epi64(ixb, 1)};
  const __m256i iy[4] = {_mm512_castsi512_si256(iya), _mm512_extracti64x4_epi64(iya, 1), _mm512_castsi512_si256(iyb),
                         _mm512_extracti64x4_epi64(iyb, 1)};
  // a block that stops part way has written right elements, which the caller writes again
  for (int q = 0; q < 4; ++q) {
    if (!nearest_x8<1>(base, istep, ix[q], iy[q], out + 8 * q)) return false;
  }
  return true;
}

// Sixteen consecutive stepped positions: the 64-bit sums of pixels 0-7 in a and 8-15 in b.
struct Lanes16 {
  __m512i xa, xb, ya, yb, sx, sy;
  // The 64-bit sums of pixels i0 to i0 + 7 of a coordinate starting at s with step d.
  OVIX_TARGET_AVX512_VBMI static __m512i lanes(int64_t s, int64_t d, int i0) {
    return _mm512_add_epi64(_mm512_set1_epi64(SteppedPositions::wrapped(s, i0, d)),
                            _mm512_mullo_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(d)));
  }
  OVIX_TARGET_AVX512_VBMI explicit Lanes16(const SteppedPositions& p) {
    xa = lanes(p.x0, p.dx, 0);
    xb = lanes(p.x0, p.dx, 8);
    ya = lanes(p.y0, p.dy, 0);
    yb = lanes(p.y0, p.dy, 8);
    sx = _mm512_set1_epi64(SteppedPositions::wrapped(0, 16, p.dx));
    sy = _mm512_set1_epi64(SteppedPositions::wrapped(0, 16, p.dy));
  }
  OVIX_TARGET_AVX512_VBMI static __m512i upper(__m512i a, __m512i b) {
    return _mm512_permutex2var_epi32(
        a, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
  }
  // The upper 32 bits of the sixteen x and y sums, then the next sixteen pixels.
  OVIX_TARGET_AVX512_VBMI void take(__m512i& x, __m512i& y) {
    x = upper(xa, xb);
    y = upper(ya, yb);
    xa = _mm512_add_epi64(xa, sx);
    xb = _mm512_add_epi64(xb, sx);
    ya = _mm512_add_epi64(ya, sy);
    yb = _mm512_add_epi64(yb, sy);
  }
};

OVIX_TARGET_AVX512_VBMI inline int first_lane(__m512i v) { return _mm_cvtsi128_si32(_mm512_castsi512_si128(v)); }
OVIX_TARGET_AVX512_VBMI inline int last_lane(__m512i v) { return _mm_extract_epi32(_mm512_extracti32x4_epi32(v, 3), 3); }

// The least and greatest of the lanes of a and b.
OVIX_TARGET_AVX512_VBMI inline void lane_range(__m512i a, __m512i b, int& lo, int& hi) {
  lo = _mm512_reduce_min_epi32(_mm512_min_epi32(a, b));
  hi = _mm512_reduce_max_epi32(_mm512_max_epi32(a, b));
}

// One-channel blocks of sixteen pixels while they last; returns the pixels done.  Along a
// stepped row the taps move monotonically: a block's first and last pixels bound its window.
OVIX_TARGET_AVX512_VBMI int linear1_stepped_vbmi(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out) {
  Lanes16 lanes(p);
  const __m512i frac = _mm512_set1_epi32(kCoordOne - 1);
  // The taps in the lanes keep their bias of kAffineReachInt pixels (a multiple of a pixel, so
  // the fractions stand); the bounds of each block come from its end pixels' sums.
  BlockBounds bounds(p);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m512i qx, qy;
    lanes.take(qx, qy);
    int x0, x1, y0, y1;
    bounds.next(x0, x1, y0, y1);
    const __m128i r = linear1_x16(src, _mm512_srli_epi32(qx, kCoordBits), _mm512_srli_epi32(qy, kCoordBits),
                                  _mm512_and_si512(qx, frac), _mm512_and_si512(qy, frac), x0, x1, y0, y1,
                                  kAffineReachInt);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
  return i;
}

OVIX_TARGET_AVX512_VBMI int linear1_listed_vbmi(const TapSource& src, const int* ix, const int* iy, const int* fx, const int* fy,
                                  int n, uint8_t* out) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i x = _mm512_loadu_si512(ix + i), y = _mm512_loadu_si512(iy + i);
    int x0, x1, y0, y1;
    lane_range(x, x, x0, x1);
    lane_range(y, y, y0, y1);
    const __m128i r =
        linear1_x16(src, x, y, _mm512_loadu_si512(fx + i), _mm512_loadu_si512(fy + i), x0, x1, y0, y1, 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
  return i;
}

OVIX_TARGET_AVX512_VBMI int nearest1_stepped_vbmi(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out) {
  Lanes16 lanes(p);
  const __m512i bias = _mm512_set1_epi32(kAffineReachInt);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m512i q[4];
    lanes.take(q[0], q[1]);
    lanes.take(q[2], q[3]);
    // the upper halves hold the tap in their top 22 bits
    for (__m512i& t : q) t = _mm512_sub_epi32(_mm512_srli_epi32(t, kAffineBits - 32), bias);
    const int xa = first_lane(q[0]), xb = last_lane(q[2]), ya = first_lane(q[1]), yb = last_lane(q[3]);
    if (!nearest1_x32(src, q[0], q[1], q[2], q[3], std::min(xa, xb), std::max(xa, xb),
                      std::min(ya, yb), std::max(ya, yb), out + i)) {
      break;
    }
  }
  return i;
}

OVIX_TARGET_AVX512_VBMI int nearest1_listed_vbmi(const TapSource& src, const int* ix, const int* iy, int n, uint8_t* out) {
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i xa = _mm512_loadu_si512(ix + i), xb = _mm512_loadu_si512(ix + i + 16);
    const __m512i ya = _mm512_loadu_si512(iy + i), yb = _mm512_loadu_si512(iy + i + 16);
    int x0, x1, y0, y1;
    lane_range(xa, xb, x0, x1);
    lane_range(ya, yb, y0, y1);
    if (!nearest1_x32(src, xa, ya, xb, yb, x0, x1, y0, y1, out + i)) break;
  }
  return i;
}

// ---- Blocks of four rows: 4 x 8 destination pixels from a table of the source
//
// Four consecutive affine rows share their steps (each row has its own start).  The taps of a
// block of eight columns of them are monotone along the rows and down the columns, so the block's
// four corner pixels bound its box in the source.  Where that box fits kTableRows rows of
// kTableCols bytes, those bytes of its rows are loaded once into up to four registers (a table of
// up to 256 bytes, four rows per register) and byte permutes pick one tap (or, for linear taps,
// one pair of taps) for sixteen pixels at once, whatever rows they fall on.  A 4 x 8 block at
// any angle fits such a table up to about 1.7 source pixels per destination pixel.  The blend is
// the AVX2 forms' arithmetic in 512-bit lanes.

// How many destination rows ahead the block kernels prefetch the source (measured on rotations).
constexpr int kPrefetchRows = 20;

// Whether the starts of four rows move monotonically from row to row in each coordinate (as the
// rows of an affine map do): then the taps of a block are bounded by its corners.
inline bool monotone_rows(const SteppedPositions* p) {
  bool up_x = true, down_x = true, up_y = true, down_y = true;
  for (int r = 1; r < kRowBlockRows; ++r) {
    up_x = up_x && p[r].x0 >= p[r - 1].x0;
    down_x = down_x && p[r].x0 <= p[r - 1].x0;
    up_y = up_y && p[r].y0 >= p[r - 1].y0;
    down_y = down_y && p[r].y0 <= p[r - 1].y0;
  }
  return (up_x || down_x) && (up_y || down_y);
}

// The boxes of the blocks of 4 x 8 pixels of four rows with the same steps whose starts move
// monotonically: the sums of the corners where each coordinate is least (lo) and their distances
// to the corners where it is greatest (far).  The taps are monotone along the rows (the sign of
// the step) and down the columns (the order of the starts).  Every block adds the same steps to
// the corners, so they keep their distances: a box spans the distance's whole pixels, one more
// where the least sum lies just below a whole pixel, and the taps beyond (extra).
template <bool Linear>
struct Boxes {
  static constexpr int extra = Linear ? 2 : 1;
  uint64_t x_lo, y_lo, x_far, y_far;
  // (rows 0 to `last` of p: four rows, or a pair)
  explicit Boxes(const SteppedPositions* p, int last = kRowBlockRows - 1) {
    const auto corner = [](const SteppedPositions& row, bool last_col, bool y) {
      return static_cast<uint64_t>(y ? SteppedPositions::wrapped(row.y0, last_col ? 7 : 0, row.dy)
                                     : SteppedPositions::wrapped(row.x0, last_col ? 7 : 0, row.dx));
    };
    const bool x_down = p[last].x0 >= p[0].x0, y_down = p[last].y0 >= p[0].y0;
    x_lo = corner(p[x_down ? 0 : last], p[0].dx < 0, false);
    y_lo = corner(p[y_down ? 0 : last], p[0].dy < 0, true);
    x_far = corner(p[x_down ? last : 0], p[0].dx >= 0, false) - x_lo;
    y_far = corner(p[y_down ? last : 0], p[0].dy >= 0, true) - y_lo;
  }
  // The rows of the tallest box, and whether every box fits the table.
  int tallest() const { return static_cast<int>(std::min<uint64_t>((y_far >> kAffineBits) + 1 + extra, 64)); }
  bool fit() const { return (x_far >> kAffineBits) + 1 + extra <= kTableCols && tallest() <= kTableRows; }
};

// ---- Blocks of four rows on AVX2: each pair of the rows in blocks of 2 x 8 pixels
//
// AVX2 shuffles bytes within 128-bit lanes only: the box of a whole 4 x 8 block would cost a
// shuffle per source row for every sixteen pixels.  Each pair of rows of the group runs instead
// in blocks of 2 x 8 pixels, whose boxes (bounded by their corners, as above) are at most
// kTableCols bytes wide and hold about half the rows.  linear1_x16_window picks their taps from
// the box's rows, the pixels of the upper row of the pair in its pixels 0-7 and those of the
// lower row in 8-15, so the bytes are the gathers'.  Blocks whose loads would pass the image's
// last byte take the gathers.

// The window rows of the tallest box of the blocks of 2 x 8 linear pixels of four rows, 0 when
// a box is wider than kTableCols bytes or taller than kShuffleWindowRows rows.
inline int pair_rows(const SteppedPositions* p) {
  int rows = 0;
  for (int h = 0; h < kRowBlockRows; h += 2) {
    const Boxes<true> box(p + h, 1);
    if ((box.x_far >> kAffineBits) + 1 + Boxes<true>::extra > kTableCols || box.tallest() > kShuffleWindowRows) return 0;
    rows = std::max(rows, box.tallest());
  }
  return rows;
}

// Blocks of 2 x 8 pixels of the rows p[0] and p[1] (stored at out and out + ostep) whose boxes
// hold at most Rows rows; n a multiple of eight.
template <int Rows>
OVIX_TARGET_AVX2 void pair_blocks_avx2(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out,
                                       size_t ostep) {
  Boxes<true> box(p, 1);
  Lanes8 upper(p[0]), lower(p[1]);
  const uint64_t scx = static_cast<uint64_t>(SteppedPositions::wrapped(0, 8, p[0].dx));
  const uint64_t scy = static_cast<uint64_t>(SteppedPositions::wrapped(0, 8, p[0].dy));
  // (locals: the stores could alias the source's fields)
  const uint8_t* const data = src.data;
  const size_t step = src.step;
  // The last window start whose Rows rows of loads stay inside the image (none when its extent
  // is not known).
  const size_t loads = (Rows - 1) * step + kTableCols;
  const bool any = src.bytes >= loads;
  const size_t last = any ? src.bytes - loads : 0;
  for (int i = 0; i + 8 <= n; i += 8) {
    // the box's corner in whole pixels, biased as the positions are
    const int bx = static_cast<int>(box.x_lo >> kAffineBits), by = static_cast<int>(box.y_lo >> kAffineBits);
    box.x_lo += scx;
    box.y_lo += scy;
    __m256i qx[2], qy[2];
    upper.take(qx[0], qy[0]);
    lower.take(qx[1], qy[1]);
    const size_t at = static_cast<size_t>(by - kAffineReachInt) * step + static_cast<size_t>(bx - kAffineReachInt);
    if (any && at <= last) {
      const __m128i bytes = linear1_x16_at<Rows, false>(data + at, step, bx, by, qx, qy);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out + ostep + i), _mm_castsi128_ps(bytes));
    } else {
      for (int h = 0; h < 2; ++h) {
        __m256i ix, iy, u, v;
        split_linear(qx[h], qy[h], ix, iy, u, v);
        store8(linear1_x8(data, static_cast<int>(step), ix, iy, u, v), out + h * ostep + i);
      }
    }
  }
}

// The four rows as two pairs; returns the columns done.
template <int Rows>
OVIX_TARGET_AVX2 int rows4_avx2(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out, size_t ostep) {
  const int done = n / kRowBlockCols * kRowBlockCols;
  pair_blocks_avx2<Rows>(src, p, done, out, ostep);
  pair_blocks_avx2<Rows>(src, p + 2, done, out + 2 * ostep, ostep);
  return done;
}

template <bool Linear>
bool rows4_fit(const SteppedPositions* p) {
  return Boxes<Linear>(p).fit();
}

// Blocks of 4 x 8 pixels of four rows whose boxes fit the table (p[r] row r's positions, stored
// at out + r ostep), one-channel; returns the columns done (a multiple of eight).
template <bool Linear, int Rows>
OVIX_TARGET_AVX512_VBMI int rows4_vbmi(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out, size_t ostep) {
  static_assert(kRowBlockRows == 4 && kRowBlockCols == 8, "two rows of eight pixels per register");
  const int64_t dx = p[0].dx, dy = p[0].dy;
  Boxes<Linear> box(p);
  constexpr int bias = kAffineReachInt, extra = Boxes<Linear>::extra;
  __m512i xs[4], ys[4];
  // (linear taps: the sums lifted, see linear_lookup; the shift drops bits that no tap reads)
  constexpr int lift = Linear ? kLinearLift : 0;
  const auto lifted = [](int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) << lift); };
  for (int r = 0; r < 4; ++r) {
    xs[r] = Lanes16::lanes(lifted(p[r].x0), lifted(dx), 0);
    ys[r] = Lanes16::lanes(lifted(p[r].y0), lifted(dy), 0);
  }
  const __m512i sx = _mm512_set1_epi64(lifted(SteppedPositions::wrapped(0, 8, dx)));
  const __m512i sy = _mm512_set1_epi64(lifted(SteppedPositions::wrapped(0, 8, dy)));
  const __m512i upper = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  const uint64_t scx = static_cast<uint64_t>(SteppedPositions::wrapped(0, 8, dx));
  const uint64_t scy = static_cast<uint64_t>(SteppedPositions::wrapped(0, 8, dy));
  // (locals: the stores could alias the source's fields)
  const uint8_t* const data = src.data;
  const size_t bytes = src.bytes, step = src.step;
  // Where the groups of rows kPrefetchRows further on read: the rows' starts move by a third of
  // the distance from the first to the fourth from one row to the next.
  const auto rows_on = [&](int64_t first, int64_t fourth) {
    return std::lround(static_cast<double>(fourth - first) * kAffineUnit * kPrefetchRows / 3);
  };
  const ptrdiff_t ahead_offset = static_cast<ptrdiff_t>(rows_on(p[0].y0, p[3].y0)) * static_cast<ptrdiff_t>(step) +
                                 static_cast<ptrdiff_t>(rows_on(p[0].x0, p[3].x0));
  // Linear taps: the second half of each block is blended in the next turn, after the lookups
  // of the first half there, so that the blends find their taps ready (the lookups wait on the
  // loads of the table).
  LinearTaps held{};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const int x0 = static_cast<int>(box.x_lo >> kAffineBits), y0 = static_cast<int>(box.y_lo >> kAffineBits);
    // the box's own extent, for the masked loads near the image's end
    const int w = static_cast<int>((box.x_lo + box.x_far) >> kAffineBits) - x0 + extra;
    const int h = static_cast<int>((box.y_lo + box.y_far) >> kAffineBits) - y0 + extra;
    box.x_lo += scx;
    box.y_lo += scy;
    Table<Rows> table;
    const uint8_t* const first = data + static_cast<size_t>(y0 - bias) * step + (x0 - bias);
    // Two rows of the box that the group of rows kPrefetchRows further on reads here, fetched
    // ahead into the outer caches: the boxes follow a slanted line through the source, which
    // the CPU's own prefetchers do not foresee.
    const ptrdiff_t ahead = (first - data) + ahead_offset;
    if (ahead >= 0 && static_cast<size_t>(ahead) + step < bytes) {
      _mm_prefetch(reinterpret_cast<const char*>(data + ahead), _MM_HINT_T2);
      _mm_prefetch(reinterpret_cast<const char*>(data + ahead + step), _MM_HINT_T2);
    }
    load_table<Rows>(data, bytes, step, first, h, w, table);
    const int base = y0 * kTableCols + x0;
    for (int half = 0; half < 2; ++half) {
      const __m512i qx = _mm512_permutex2var_epi32(xs[2 * half], upper, xs[2 * half + 1]);
      const __m512i qy = _mm512_permutex2var_epi32(ys[2 * half], upper, ys[2 * half + 1]);
      if constexpr (Linear) {
        const LinearTaps taps = linear_lookup(qx, qy, table, base);
        // (held: the previous block's second half, then this block's first)
        if (half == 1 || i > 0) {
          store_row_pair<taps_byte(true)>(blend_taps(held), out + (half == 0 ? 2 * ostep + i - 8 : i), ostep);
        }
        held = taps;
      } else {
        store_row_pair<taps_byte(false)>(table_taps<false>(qx, qy, table, base), out + 2 * half * ostep + i, ostep);
      }
    }
    for (int r = 0; r < 4; ++r) {
      xs[r] = _mm512_add_epi64(xs[r], sx);
      ys[r] = _mm512_add_epi64(ys[r], sy);
    }
  }
  if constexpr (Linear) {
    if (i > 0) store_row_pair<taps_byte(true)>(blend_taps(held), out + 2 * ostep + i - 8, ostep);
  }
  return i;
}

#pragma GCC diagnostic pop

// ---- positions given as doubles, four lanes of doubles at a time

// x and y clamped to [-kFar, kFar], both at -kFar where either is NaN.
OVIX_TARGET_AVX2 inline void clamp_far4(__m256d& x, __m256d& y) {
  const __m256d far = _mm256_set1_pd(kFar), near = _mm256_set1_pd(-kFar);
  const __m256d some = _mm256_and_pd(_mm256_cmp_pd(x, x, _CMP_ORD_Q), _mm256_cmp_pd(y, y, _CMP_ORD_Q));
  x = _mm256_blendv_pd(near, _mm256_min_pd(_mm256_max_pd(x, near), far), some);
  y = _mm256_blendv_pd(near, _mm256_min_pd(_mm256_max_pd(y, near), far), some);
}

// The first tap t and the fraction q (1/kCoordOne) of four clamped coordinates.
OVIX_TARGET_AVX2 inline void linear4(__m256d c, __m128i& t, __m128i& q) {
  const __m256d f = _mm256_floor_pd(c);
  const __m128i whole = _mm256_cvttpd_epi32(
      _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(c, f), _mm256_set1_pd(kCoordOne)), _mm256_set1_pd(0.5)));
  t = _mm_add_epi32(_mm256_cvttpd_epi32(f), _mm_srai_epi32(whole, kCoordBits));
  q = _mm_and_si128(whole, _mm_set1_epi32(kCoordOne - 1));
}

// (unsigned) t < lim in each lane, as -1 or 0.
OVIX_TARGET_AVX2 inline __m128i below(__m128i t, unsigned lim) {
  const __m128i flip = _mm_set1_epi32(INT32_MIN);
  return _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(lim ^ 0x80000000u)), _mm_xor_si128(t, flip));
}

OVIX_TARGET_AVX2 inline void store4(int* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Eight lanes of -1 / 0 stored as bytes 1 / 0.
OVIX_TARGET_AVX2 inline void store_flags8(uint8_t* p, __m128i lo, __m128i hi) {
  const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_and_si128(bytes, _mm_set1_epi8(1)));
}

// Four lanes of coordinates as doubles: from doubles, from floats (stride 1), or from float
// (x, y) pairs (stride 2, deinterleaved).
OVIX_TARGET_AVX2 inline void load_lanes4(const double* xs, const double* ys, int, int k, __m256d& x, __m256d& y) {
  x = _mm256_loadu_pd(xs + k);
  y = _mm256_loadu_pd(ys + k);
}
OVIX_TARGET_AVX2 inline void load_lanes4(const float* xs, const float* ys, int stride, int k, __m256d& x, __m256d& y) {
  if (stride == 1) {
    x = _mm256_cvtps_pd(_mm_loadu_ps(xs + k));
    y = _mm256_cvtps_pd(_mm_loadu_ps(ys + k));
  } else {  // x0 y0 x1 y1 x2 y2 x3 y3 from xs, ys = xs + 1
    const __m256 pairs =
        _mm256_permutevar8x32_ps(_mm256_loadu_ps(xs + 2 * k), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    x = _mm256_cvtps_pd(_mm256_castps256_ps128(pairs));
    y = _mm256_cvtps_pd(_mm256_extractf128_ps(pairs, 1));
  }
}

// Eight float lanes of coordinates: consecutive floats (stride 1) or (x, y) pairs (stride 2,
// deinterleaved).
OVIX_TARGET_AVX2 inline void load_lanes8(const float* xs, const float* ys, int stride, int k, __m256& x, __m256& y) {
  if (stride == 1) {
    x = _mm256_loadu_ps(xs + k);
    y = _mm256_loadu_ps(ys + k);
  } else {
    const __m256 a = _mm256_loadu_ps(xs + 2 * k), b = _mm256_loadu_ps(xs + 2 * k + 8);
    // x0 x1 x4 x5 | x2 x3 x6 x7, then in order
    x = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0x88)), 0xd8));
    y = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0xdd)), 0xd8));
  }
}

// Float coordinates below kFloatReach in magnitude take the float arithmetic: there
// floor(v + 1/2) = f + (v >= f + 1/2) with f = floor(v) is exact, and so is v * kCoordOne, which
// gives the double arithmetic's taps (the double forms round v * kCoordOne + 1/2 down, exactly,
// for every float v).
constexpr float kFloatReach = 8192;

// Whether all eight lanes of x and y lie below kFloatReach in magnitude (NaN does not).
OVIX_TARGET_AVX2 inline bool within_float_reach(__m256 x, __m256 y) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), reach = _mm256_set1_ps(kFloatReach);
  const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(x, magnitude), reach, _CMP_LT_OQ),
                                  _mm256_cmp_ps(_mm256_and_ps(y, magnitude), reach, _CMP_LT_OQ));
  return _mm256_movemask_ps(ok) == 0xff;
}

// floor(v + 1/2) of eight floats below kFloatReach, exactly.
OVIX_TARGET_AVX2 inline __m256i round_half_up8(__m256 v) {
  const __m256 f = _mm256_floor_ps(v);
  const __m256 up = _mm256_cmp_ps(v, _mm256_add_ps(f, _mm256_set1_ps(0.5f)), _CMP_GE_OQ);
  return _mm256_sub_epi32(_mm256_cvttps_epi32(f), _mm256_castps_si256(up));
}

// (unsigned) t < lim in each of eight lanes, as -1 or 0.
OVIX_TARGET_AVX2 inline __m256i below8(__m256i t, unsigned lim) {
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(lim ^ 0x80000000u)), _mm256_xor_si256(t, flip));
}

OVIX_TARGET_AVX2 inline void store8(int* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Eight lanes of -1 / 0 stored as bytes 1 / 0.
OVIX_TARGET_AVX2 inline void store_flags8(uint8_t* p, __m256i flags) {
  store_flags8(p, _mm256_castsi256_si128(flags), _mm256_extracti128_si256(flags, 1));
}

template <class T>
OVIX_TARGET_AVX2 int linear_positions_avx2(const T* xs, const T* ys, int stride, int n, unsigned xlim, unsigned ylim,
                                    int* ix, int* iy, int* fx, int* fy, uint8_t* inside) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    if constexpr (std::is_same_v<T, float>) {
      __m256 x, y;
      load_lanes8(xs, ys, stride, i, x, y);
      if (within_float_reach(x, y)) {
        const __m256 one = _mm256_set1_ps(kCoordOne);
        const __m256i qx = round_half_up8(_mm256_mul_ps(x, one)), qy = round_half_up8(_mm256_mul_ps(y, one));
        const __m256i tx = _mm256_srai_epi32(qx, kCoordBits), ty = _mm256_srai_epi32(qy, kCoordBits);
        const __m256i frac = _mm256_set1_epi32(kCoordOne - 1);
        store8(ix + i, tx);
        store8(iy + i, ty);
        store8(fx + i, _mm256_and_si256(qx, frac));
        store8(fy + i, _mm256_and_si256(qy, frac));
        store_flags8(inside + i, _mm256_and_si256(below8(tx, xlim), below8(ty, ylim)));
        continue;
      }
    }
    __m128i in[2];
    for (int h = 0; h < 2; ++h) {
      const int k = i + 4 * h;
      __m256d x, y;
      load_lanes4(xs, ys, stride, k, x, y);
      clamp_far4(x, y);
      __m128i tx, qx, ty, qy;
      linear4(x, tx, qx);
      linear4(y, ty, qy);
      store4(ix + k, tx);
      store4(iy + k, ty);
      store4(fx + k, qx);
      store4(fy + k, qy);
      in[h] = _mm_and_si128(below(tx, xlim), below(ty, ylim));
    }
    store_flags8(inside + i, in[0], in[1]);
  }
  return i;
}

template <class T>
OVIX_TARGET_AVX2 int nearest_positions_avx2(const T* xs, const T* ys, int stride, int n, unsigned xlim, unsigned ylim,
                                     int* ix, int* iy, uint8_t* inside) {
  const __m256d half = _mm256_set1_pd(0.5);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    if constexpr (std::is_same_v<T, float>) {
      __m256 x, y;
      load_lanes8(xs, ys, stride, i, x, y);
      if (within_float_reach(x, y)) {
        const __m256i tx = round_half_up8(x), ty = round_half_up8(y);
        store8(ix + i, tx);
        store8(iy + i, ty);
        store_flags8(inside + i, _mm256_and_si256(below8(tx, xlim), below8(ty, ylim)));
        continue;
      }
    }
    __m128i in[2];
    for (int h = 0; h < 2; ++h) {
      const int k = i + 4 * h;
      __m256d x, y;
      load_lanes4(xs, ys, stride, k, x, y);
      clamp_far4(x, y);
      const __m128i tx = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(x, half)));
      const __m128i ty = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(y, half)));
      store4(ix + k, tx);
      store4(iy + k, ty);
      in[h] = _mm_and_si128(below(tx, xlim), below(ty, ylim));
    }
    store_flags8(inside + i, in[0], in[1]);
  }
  return i;
}

#endif  // __x86_64__

bool linear_vector(const TapSource& src, int kernels) {
#if defined(__x86_64__)
  return kernels >= kTapGathers && (src.esz == 1 || src.esz == 3 || src.esz == 4) && avx2_kernels_available();
#else
  return false;
#endif
}

bool nearest_vector(const TapSource& src, int kernels) {
#if defined(__x86_64__)
  return kernels >= kTapGathers && src.esz >= 1 && src.esz <= 4 && avx2_kernels_available();
#else
  return false;
#endif
}

// The window kernels: one-channel images, and the gathers of their fallback available.
bool window_vector(const TapSource& src, int kernels) {
#if defined(__x86_64__)
  return kernels >= kTapBest && src.esz == 1 && avx2_kernels_available() && avx512_vbmi_kernels_available();
#else
  return false;
#endif
}

#if defined(__x86_64__)
// Whether most blocks of `block` pixels of a stepped row fit a window of `rows` rows, judged
// from the row's steps (each block still checks its own window); taps: 2 for linear, 1 for
// nearest.
bool row_fits_windows(const SteppedPositions& p, int block, int taps, int rows) {
  const double scale = static_cast<double>(block - 1) * kAffineUnit;
  const double across = std::abs(static_cast<double>(p.dx)) * scale + taps;
  const double down = std::abs(static_cast<double>(p.dy)) * scale + taps;
  return across <= kWindowBytes && down <= rows;
}

// The same for listed taps, judged from the first block: listed blocks pay for finding their
// bounds, so they take windows of at most kListedWindowRows rows.
constexpr int kListedWindowRows = 4;
bool list_fits_windows(const int* ix, const int* iy, int n, int block, int taps) {
  if (n < block) return false;
  const int across = std::abs(ix[block - 1] - ix[0]) + taps, down = std::abs(iy[block - 1] - iy[0]) + taps;
  return across <= kWindowBytes && down <= kListedWindowRows;
}
#endif

}  // namespace

void linear_u8_stepped(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out, int kernels) {
  int done = 0;
#if defined(__x86_64__)
  // A stretch that does not end on a whole block ends with a block that overlaps the one
  // before: its pixels are written twice, with the same bytes.
  if (window_vector(src, kernels) && row_fits_windows(p, 16, 2, kLinearWindowRows)) {
    done = linear1_stepped_vbmi(src, p, n, out);
    if (done < n && n >= 16) done = n - 16 + linear1_stepped_vbmi(src, p.advanced(n - 16), 16, out + n - 16);
  }
  if (done < n && linear_vector(src, kernels)) {
    const size_t esz = static_cast<size_t>(src.esz);
    done += linear_stepped_avx2(src, p.advanced(done), n - done, out + done * esz);
    if (done < n && n >= 8) done = n - 8 + linear_stepped_avx2(src, p.advanced(n - 8), 8, out + (n - 8) * esz);
  }
#endif
  int ix[kListBlock], iy[kListBlock], fx[kListBlock], fy[kListBlock];
  while (done < n) {
    const int m = std::min(kListBlock, n - done);
    list_linear_positions(p.advanced(done), m, ix, iy, fx, fy);
    linear_u8_portable(src, ix, iy, fx, fy, m, out + static_cast<size_t>(done) * src.esz);
    done += m;
  }
}

void linear_u8_listed(const TapSource& src, const int* ix, const int* iy, const int* fx, const int* fy, int n,
                      uint8_t* out, int kernels) {
  int done = 0;
#if defined(__x86_64__)
  if (window_vector(src, kernels) && list_fits_windows(ix, iy, n, 16, 2)) {
    done = linear1_listed_vbmi(src, ix, iy, fx, fy, n, out);
  }
  if (linear_vector(src, kernels)) {
    done += linear_listed_avx2(src, ix + done, iy + done, fx + done, fy + done, n - done,
                               out + static_cast<size_t>(done) * src.esz);
  }
#endif
  linear_u8_portable(src, ix + done, iy + done, fx + done, fy + done, n - done,
                     out + static_cast<size_t>(done) * src.esz);
}

void nearest_stepped(const TapSource& src, const SteppedPositions& p, int n, uint8_t* out, int kernels) {
  int done = 0;
#if defined(__x86_64__)
  if (window_vector(src, kernels) && row_fits_windows(p, 32, 1, kNearestWindowRows)) {
    done = nearest1_stepped_vbmi(src, p, n, out);
    if (done < n && n >= 32 && done > n - 32 &&
        nearest1_stepped_vbmi(src, p.advanced(n - 32), 32, out + (n - 32)) == 32) {
      done = n;
    }
  }
  if (done < n && nearest_vector(src, kernels)) {
    const auto run = [&](int from, int count) {
      const SteppedPositions rest = p.advanced(from);
      uint8_t* const o = out + static_cast<size_t>(from) * src.esz;
      switch (src.esz) {
        case 1: return nearest_stepped_avx2<1>(src, rest, count, o);
        case 2: return nearest_stepped_avx2<2>(src, rest, count, o);
        case 3: return nearest_stepped_avx2<3>(src, rest, count, o);
        default: return nearest_stepped_avx2<4>(src, rest, count, o);
      }
    };
    done += run(done, n - done);
    // (an overlapping last block, as for linear taps; it may decline near the image's start)
    if (done < n && n >= 8 && done > n - 8 && run(n - 8, 8) == 8) done = n;
  }
#endif
  int ix[kListBlock], iy[kListBlock];
  while (done < n) {
    const int m = std::min(kListBlock, n - done);
    list_nearest_positions(p.advanced(done), m, ix, iy);
    nearest_portable(src, ix, iy, m, out + static_cast<size_t>(done) * src.esz);
    done += m;
  }
}

void nearest_listed(const TapSource& src, const int* ix, const int* iy, int n, uint8_t* out, int kernels) {
  int done = 0;
#if defined(__x86_64__)
  if (window_vector(src, kernels) && list_fits_windows(ix, iy, n, 32, 1)) {
    done = nearest1_listed_vbmi(src, ix, iy, n, out);
  }
  if (nearest_vector(src, kernels)) {
    const int* x = ix + done;
    const int* y = iy + done;
    uint8_t* const o = out + static_cast<size_t>(done) * src.esz;
    switch (src.esz) {
      case 1: done += nearest_listed_avx2<1>(src, x, y, n - done, o); break;
      case 2: done += nearest_listed_avx2<2>(src, x, y, n - done, o); break;
      case 3: done += nearest_listed_avx2<3>(src, x, y, n - done, o); break;
      default: done += nearest_listed_avx2<4>(src, x, y, n - done, o); break;
    }
  }
#endif
  nearest_portable(src, ix + done, iy + done, n - done, out + static_cast<size_t>(done) * src.esz);
}

#if defined(__x86_64__)
namespace {
// The block kernel for the tallest box of the rows (which fit the table).
template <bool Linear>
int rows4_of(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out, size_t ostep) {
  switch (Boxes<Linear>(p).tallest()) {
    case 0: case 1: case 2: case 3: case 4: return rows4_vbmi<Linear, 4>(src, p, n, out, ostep);
    case 5: return rows4_vbmi<Linear, 5>(src, p, n, out, ostep);
    case 6: return rows4_vbmi<Linear, 6>(src, p, n, out, ostep);
    case 7: return rows4_vbmi<Linear, 7>(src, p, n, out, ostep);
    case 8: return rows4_vbmi<Linear, 8>(src, p, n, out, ostep);
    case 9: return rows4_vbmi<Linear, 9>(src, p, n, out, ostep);
    case 10: return rows4_vbmi<Linear, 10>(src, p, n, out, ostep);
    case 11: return rows4_vbmi<Linear, 11>(src, p, n, out, ostep);
    case 12: return rows4_vbmi<Linear, 12>(src, p, n, out, ostep);
    case 13: return rows4_vbmi<Linear, 13>(src, p, n, out, ostep);
    case 14: return rows4_vbmi<Linear, 14>(src, p, n, out, ostep);
    case 15: return rows4_vbmi<Linear, 15>(src, p, n, out, ostep);
    default: return rows4_vbmi<Linear, 16>(src, p, n, out, ostep);
  }
}
}  // namespace
#endif

bool row_blocks_fit(const TapSource& src, const SteppedPositions* p, bool linear, int kernels) {
#if defined(__x86_64__)
  const bool vbmi = window_vector(src, kernels);
  // (AVX2: linear taps in pairs of rows)
  if (!vbmi && !(linear && src.esz == 1 && linear_vector(src, kernels))) return false;
  if (!monotone_rows(p)) return false;
  for (int r = 1; r < kRowBlockRows; ++r) {
    if (p[r].dx != p[0].dx || p[r].dy != p[0].dy) return false;
  }
  if (!vbmi) return pair_rows(p) > 0;
  return linear ? rows4_fit<true>(p) : rows4_fit<false>(p);
#else
  (void)src, (void)p, (void)linear, (void)kernels;
  return false;
#endif
}

int linear_u8_rows(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out, size_t ostep, int kernels) {
#if defined(__x86_64__)
  if (!row_blocks_fit(src, p, true, kernels)) return 0;
  if (window_vector(src, kernels)) return rows4_of<true>(src, p, n, out, ostep);
  switch (pair_rows(p)) {
#define OVIX_PAIR_ROWS(r) \
  case r: return rows4_avx2<r>(src, p, n, out, ostep);
    OVIX_PAIR_ROWS(3)
    OVIX_PAIR_ROWS(4)
    OVIX_PAIR_ROWS(5)
    OVIX_PAIR_ROWS(6)
    OVIX_PAIR_ROWS(7)
    OVIX_PAIR_ROWS(8)
    OVIX_PAIR_ROWS(9)
    OVIX_PAIR_ROWS(10)
    OVIX_PAIR_ROWS(11)
    OVIX_PAIR_ROWS(12)
    OVIX_PAIR_ROWS(13)
    OVIX_PAIR_ROWS(14)
    OVIX_PAIR_ROWS(15)
    OVIX_PAIR_ROWS(16)
#undef OVIX_PAIR_ROWS
    default: return 0;
  }
#endif
  (void)n, (void)out, (void)ostep;
  return 0;
}

int nearest_rows(const TapSource& src, const SteppedPositions* p, int n, uint8_t* out, size_t ostep, int kernels) {
#if defined(__x86_64__)
  if (row_blocks_fit(src, p, false, kernels)) return rows4_of<false>(src, p, n, out, ostep);
#endif
  (void)n, (void)out, (void)ostep;
  return 0;
}

namespace {

template <class T>
void linear_positions_of(const T* xs, const T* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                         int* fx, int* fy, uint8_t* inside, int kernels) {
  int done = 0;
#if defined(__x86_64__)
  if (kernels >= kTapGathers && avx2_kernels_available()) {
    done = linear_positions_avx2(xs, ys, stride, n, xlim, ylim, ix, iy, fx, fy, inside);
  }
#endif
  const size_t skip = static_cast<size_t>(done) * stride;
  linear_positions_portable(xs + skip, ys + skip, stride, n - done, xlim, ylim, ix + done, iy + done, fx + done,
                            fy + done, inside + done);
}

template <class T>
void nearest_positions_of(const T* xs, const T* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                          uint8_t* inside, int kernels) {
  int done = 0;
#if defined(__x86_64__)
  if (kernels >= kTapGathers && avx2_kernels_available()) {
    done = nearest_positions_avx2(xs, ys, stride, n, xlim, ylim, ix, iy, inside);
  }
#endif
  const size_t skip = static_cast<size_t>(done) * stride;
  nearest_positions_portable(xs + skip, ys + skip, stride, n - done, xlim, ylim, ix + done, iy + done, inside + done);
}

}  // namespace

void linear_positions(const double* xs, const double* ys, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                      int* fx, int* fy, uint8_t* inside, int kernels) {
  linear_positions_of(xs, ys, 1, n, xlim, ylim, ix, iy, fx, fy, inside, kernels);
}

void linear_positions(const float* xs, const float* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix,
                      int* iy, int* fx, int* fy, uint8_t* inside, int kernels) {
  linear_positions_of(xs, ys, stride, n, xlim, ylim, ix, iy, fx, fy, inside, kernels);
}

void nearest_positions(const double* xs, const double* ys, int n, unsigned xlim, unsigned ylim, int* ix, int* iy,
                       uint8_t* inside, int kernels) {
  nearest_positions_of(xs, ys, 1, n, xlim, ylim, ix, iy, inside, kernels);
}

void nearest_positions(const float* xs, const float* ys, int stride, int n, unsigned xlim, unsigned ylim, int* ix,
                       int* iy, uint8_t* inside, int kernels) {
  nearest_positions_of(xs, ys, stride, n, xlim, ylim, ix, iy, inside, kernels);
}

namespace {

// The first i in [0, n] where pred(i) holds, pred being false then true along [0, n).
template <class P>
int first_true(int n, P pred) {
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// The first i in [0, n] where pred(i) holds (pred false then true), near `guess`: checked and
// moved by a few steps, else searched.
template <class P>
int first_true_near(int n, int guess, P pred) {
  int c = std::min(std::max(guess, 0), n);
  for (int k = 0; k < 4; ++k) {
    if (c > 0 && pred(c - 1)) {
      --c;
    } else if (c < n && !pred(c)) {
      ++c;
    } else {
      return c;
    }
  }
  return first_true(n, pred);
}

// The stretch of i in [0, n) with lo <= t(i) <= hi along one coordinate of a stepped row (sums
// s + i d, taps t(i) = the sums' whole pixels less the bias), t monotone: rising when d >= 0.
// The ends are estimated where the sums reach the taps' first sums, then found exactly.
template <class T>
Stretch monotone_stretch(T t, int64_t s, int64_t d, int n, int lo, int hi) {
  const auto at_level = [&](int tap) {  // where the sums cross the first sum of `tap`
    if (d == 0) return 0;
    const double i = ((static_cast<double>(tap) + kAffineReachInt) * kAffineOne - static_cast<double>(s)) /
                     static_cast<double>(d);
    return i <= 0 ? 0 : (i >= n ? n : static_cast<int>(std::ceil(i)));
  };
  Stretch r;
  if (d >= 0) {
    r.first = first_true_near(n, at_level(lo), [&](int i) { return t(i) >= lo; });
    r.end = first_true_near(n, at_level(hi + 1), [&](int i) { return t(i) > hi; });
  } else {
    r.first = first_true_near(n, at_level(hi + 1), [&](int i) { return t(i) <= hi; });
    r.end = first_true_near(n, at_level(lo), [&](int i) { return t(i) < lo; });
  }
  if (r.end < r.first) r.end = r.first;
  return r;
}

}  // namespace

Stretch stepped_stretch(const SteppedPositions& p, int n, bool linear, int xlo, int xhi, int ylo, int yhi) {
  const auto tap = [linear](int64_t biased) {
    return linear ? linear_coord(biased) >> kCoordBits : nearest_tap(biased);
  };
  const Stretch sx = monotone_stretch([&](int i) { return tap(p.x0 + i * p.dx); }, p.x0, p.dx, n, xlo, xhi);
  const Stretch sy = monotone_stretch([&](int i) { return tap(p.y0 + i * p.dy); }, p.y0, p.dy, n, ylo, yhi);
  Stretch s{std::max(sx.first, sy.first), std::min(sx.end, sy.end)};
  if (s.end <= s.first) s = Stretch{};
  return s;
}

}  // namespace detail
}  // namespace ovix
