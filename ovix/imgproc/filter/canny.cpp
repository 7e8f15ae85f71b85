// Canny edges: Sobel gradients, non-maximum suppression across the edge, hysteresis.
//
// The suppression runs in bands of rows on the pool, each band deriving the magnitudes of its
// rows and of the row on either side, and writes its states into the output image: 0 not an
// edge, kCandidate (above the low threshold and a local maximum), kEdge (above the high one too).
// The hysteresis then turns the candidates connected to an edge into edges by an explicit stack
// (no recursion, so the image size sets no depth limit), started only from the candidates that
// touch an edge, and a last pass clears the candidates left.
//
// 8-bit one-channel images with the 3x3 kernel take integer rows: the Sobel responses (at most
// 1020 in size) in 16-bit lanes, straight from the source rows, and the magnitudes as exact
// integers, |gx| + |gy| or gx^2 + gy^2.  These give the float path's results bit for bit: every
// float of that path is such an integer or its square root, the square root keeps distinct
// integers below 2^21 distinct and in order, the thresholds become the integers whose float
// magnitudes pass the same double comparisons, and the direction test is near_x_axis.  Other
// images take the float gradients of sobel() and the double direction test.  Hand-written AVX2
// kernels take the suppression of both where the CPU has them, with the loops' results bit for
// bit; the loops select without branches (the integer one vectorises).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>


#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/avx2_lanes.h"
#include "detail/canny.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

constexpr uint8_t kCandidate = 1, kEdge = 255;

// ---- The integer rows of 8-bit one-channel images (3x3 kernel).

// The Sobel responses of the row between rows `above` and `below` (already clamped to the image:
// the replicated border) and their magnitudes, into mag[1 .. cols]; smooth and diff hold cols + 2
// values.
template <class M, bool L2>
OVIX_CPU_CLONES void sobel3_row(const uint8_t* __restrict above, const uint8_t* __restrict at,
                                const uint8_t* __restrict below, int16_t* __restrict smooth, int16_t* __restrict diff,
                                int16_t* __restrict gx, int16_t* __restrict gy, M* __restrict mag, int cols) {
  for (int x = 0; x < cols; ++x) {
    smooth[x + 1] = static_cast<int16_t>(above[x] + 2 * at[x] + below[x]);
    diff[x + 1] = static_cast<int16_t>(below[x] - above[x]);
  }
  smooth[0] = smooth[1], smooth[cols + 1] = smooth[cols];
  diff[0] = diff[1], diff[cols + 1] = diff[cols];
  for (int x = 0; x < cols; ++x) {
    const int16_t dx = static_cast<int16_t>(smooth[x + 2] - smooth[x]);
    const int16_t dy = static_cast<int16_t>(diff[x] + 2 * diff[x + 1] + diff[x + 2]);
    gx[x] = dx, gy[x] = dy;
    if constexpr (L2) {
      mag[x + 1] = static_cast<M>(dx * dx + dy * dy);
    } else {
      mag[x + 1] = static_cast<M>((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy));
    }
  }
}

// The states of one row from the magnitudes of the rows above, at and below (index x + 1 for
// column x, zero at 0 and cols + 1): a pixel is kept when its magnitude exceeds low and the
// neighbour before it across the edge, and is at least the one after it.
template <class M>
OVIX_CPU_CLONES void suppress_row(const M* __restrict up, const M* __restrict mid, const M* __restrict down,
                                  const int16_t* __restrict gx, const int16_t* __restrict gy, uint8_t* __restrict out,
                                  int cols, M low, M high) {
  for (int x = 0; x < cols; ++x) {
    const int dx = gx[x], dy = gy[x];
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const bool along_x = detail::near_x_axis(ax, ay), along_y = detail::near_x_axis(ay, ax);
    const bool same_sign = (dx ^ dy) >= 0;
    // Every neighbour is read, then selected: no branches in the loop.
    const M m = mid[x + 1], left = mid[x], right = mid[x + 2];
    const M up_left = up[x], above = up[x + 1], up_right = up[x + 2];
    const M down_left = down[x], below = down[x + 1], down_right = down[x + 2];
    const M before = along_x ? left : along_y ? above : same_sign ? up_left : up_right;
    const M after = along_x ? right : along_y ? below : same_sign ? down_right : down_left;
    const bool keep = (m > low) & (m > before) & (m >= after);
    out[x] = keep ? (m > high ? kEdge : kCandidate) : 0;
  }
}

#if defined(__x86_64__)
// ---- suppress_row by hand in AVX2: 32 pixels a step, the same tests (the direction test as
// one multiply-add of (|gx|, |gy|) word pairs), the rest of the row by the loop above.

OVIX_AVX2_INLINE __m256i load16(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// The direction of 16 gradients as word masks: within 22.5 degrees of the x axis, of the y
// axis, and gx, gy of the same sign.
struct Directions {
  __m256i along_x, along_y, same_sign;
};

OVIX_AVX2_INLINE Directions directions_of(const int16_t* gx, const int16_t* gy) {
  const __m256i dx = load16(gx), dy = load16(gy);
  const __m256i ax = _mm256_abs_epi16(dx), ay = _mm256_abs_epi16(dy);
  // Pairs (ax, ay) dotted with (n, -d) and (-d, n): n ax - d ay >= 0 is near_x_axis(ax, ay).
  const int32_t n = detail::kTan22Numerator, d = detail::kTan22Denominator;
  const __m256i to_x = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(-d) << 16 | static_cast<uint32_t>(n)));
  const __m256i to_y = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(n) << 16 | static_cast<uint32_t>(-d & 0xffff)));
  const __m256i lo = _mm256_unpacklo_epi16(ax, ay), hi = _mm256_unpackhi_epi16(ax, ay);
  const __m256i none = _mm256_set1_epi16(-1);
  Directions r;
  // The saturating pack keeps the signs, and undoes the unpacking's order.
  r.along_x = _mm256_cmpgt_epi16(_mm256_packs_epi32(_mm256_madd_epi16(lo, to_x), _mm256_madd_epi16(hi, to_x)), none);
  r.along_y = _mm256_cmpgt_epi16(_mm256_packs_epi32(_mm256_madd_epi16(lo, to_y), _mm256_madd_epi16(hi, to_y)), none);
  r.same_sign = _mm256_cmpgt_epi16(_mm256_xor_si256(dx, dy), none);
  return r;
}

template <class M>
OVIX_AVX2_INLINE __m256i greater(__m256i a, __m256i b) {
  return sizeof(M) == 2 ? _mm256_cmpgt_epi16(a, b) : _mm256_cmpgt_epi32(a, b);
}

// Half q of 16 word masks as 8 dword masks.
OVIX_AVX2_INLINE __m256i widen_half(__m256i w, int q) {
  return _mm256_cvtepi16_epi32(q == 0 ? _mm256_castsi256_si128(w) : _mm256_extracti128_si256(w, 1));
}

// The states (0, kCandidate, kEdge) of the lanes of one vector of magnitudes at p (p[-1] and
// p[1] its row neighbours, up and down the rows above and below at the same place), with word
// or dword masks of the directions.
template <class M>
OVIX_AVX2_INLINE __m256i states_of(const M* up, const M* p, const M* down, __m256i along_x, __m256i along_y,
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
__attribute__((target("avx2"))) void suppress_row_avx2(const M* up, const M* mid, const M* down, const int16_t* gx,
                                                       const int16_t* gy, uint8_t* out, int cols, M low, M high) {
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

template <class M, bool L2>
void suppress_integer(const Mat& src, Mat& edges, double low, double high) {
  const int rows = src.rows, cols = src.cols;
  // The float magnitude the float path gives for the integer s, and the thresholds as integers.
  auto value = [](int s) { return static_cast<double>(L2 ? std::sqrt(static_cast<float>(s)) : static_cast<float>(s)); };
  const int top = L2 ? 2 * 1020 * 1020 : 2 * 1020;
  const M low_code = static_cast<M>(last_passing(top, [&](int s) { return value(s) <= low; }));
  const M high_code = static_cast<M>(last_passing(top, [&](int s) { return !(value(s) > high); }));
  const size_t width = static_cast<size_t>(cols) + 2;
  using SuppressFn = void (*)(const M*, const M*, const M*, const int16_t*, const int16_t*, uint8_t*, int, M, M);
  SuppressFn suppress = &suppress_row<M>;
#if defined(__x86_64__)
  if (detail::avx2_kernels_available()) suppress = &suppress_row_avx2<M>;
#endif

  auto band = [&](int y0, int y1) {
    std::vector<int16_t> smooth(width), diff(width), grads(4 * static_cast<size_t>(cols));
    std::vector<M> mags(3 * width, M(0));
    M* mag[3] = {mags.data(), mags.data() + width, mags.data() + 2 * width};  // above, at, below
    int16_t* gx[2] = {grads.data(), grads.data() + cols};                      // at, below
    int16_t* gy[2] = {grads.data() + 2 * static_cast<size_t>(cols), grads.data() + 3 * static_cast<size_t>(cols)};
    auto row = [&](int y) { return src.data + static_cast<size_t>(y) * src.step.p[0]; };
    // Fills the slot `below` with row r (zero magnitudes outside the image).
    auto derive = [&](int r) {
      if (r < 0 || r >= rows) {
        std::fill(mag[2], mag[2] + width, M(0));
        return;
      }
      sobel3_row<M, L2>(row(std::max(r - 1, 0)), row(r), row(std::min(r + 1, rows - 1)), smooth.data(), diff.data(),
                        gx[1], gy[1], mag[2], cols);
    };
    auto advance = [&] {
      std::rotate(mag, mag + 1, mag + 3);
      std::swap(gx[0], gx[1]);
      std::swap(gy[0], gy[1]);
    };
    walk_rows(y0, y1, derive, advance, [&](int y) {
      suppress(mag[0], mag[1], mag[2], gx[0], gy[0], edges.data + static_cast<size_t>(y) * edges.step.p[0], cols,
               low_code, high_code);
    });
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * 24, detail::RowBandFn(band));
}

// ---- Any other image: float gradients.

// The magnitudes of one-channel float gradients.
OVIX_CPU_CLONES void float_magnitudes(const float* __restrict gx, const float* __restrict gy, float* __restrict mag,
                                      int cols, bool L2) {
  if (L2) {
    for (int x = 0; x < cols; ++x) mag[x] = std::sqrt(gx[x] * gx[x] + gy[x] * gy[x]);
  } else {
    for (int x = 0; x < cols; ++x) mag[x] = std::abs(gx[x]) + std::abs(gy[x]);
  }
}

// The magnitude and gradient of the strongest channel (the first of equals) of each pixel.
OVIX_CPU_CLONES void strongest_channels(const float* __restrict gx, const float* __restrict gy, float* __restrict mag,
                                        float* __restrict bx, float* __restrict by, int cols, int cn, bool L2) {
  for (int x = 0; x < cols; ++x) {
    float best = -1, gbx = 0, gby = 0;
    for (int c = 0; c < cn; ++c) {
      const float a = gx[x * cn + c], b = gy[x * cn + c];
      const float v = L2 ? std::sqrt(a * a + b * b) : std::abs(a) + std::abs(b);
      const bool stronger = v > best;  // selected without branches
      best = stronger ? v : best;
      gbx = stronger ? a : gbx;
      gby = stronger ? b : gby;
    }
    mag[x] = best;
    bx[x] = gbx;
    by[x] = gby;
  }
}

// suppress_row for float magnitudes and gradients, with the direction test in double.
OVIX_CPU_CLONES void suppress_float_row(const float* __restrict up, const float* __restrict mid,
                                        const float* __restrict down, const float* __restrict gx,
                                        const float* __restrict gy, uint8_t* __restrict out, int cols, double low,
                                        double high) {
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
OVIX_AVX2_INLINE __m256 narrow_masks(__m256d lo, __m256d hi) {
  const __m256 pairs = _mm256_shuffle_ps(_mm256_castpd_ps(lo), _mm256_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(pairs), 0xD8));
}

OVIX_AVX2_INLINE __m256d half_pd(__m256 v, int h) {
  return _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1));
}

__attribute__((target("avx2"))) void suppress_float_row_avx2(const float* up, const float* mid, const float* down,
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

void suppress_float(const Mat& src, Mat& edges, double low, double high, int ksize, bool L2gradient) {
  const int rows = src.rows, cols = src.cols, cn = src.channels();
  Mat gx, gy;
  sobel(src, gx, OV_32F, 1, 0, ksize, 1, 0, kBorderReplicate);
  sobel(src, gy, OV_32F, 0, 1, ksize, 1, 0, kBorderReplicate);
  const size_t width = static_cast<size_t>(cols) + 2;
  auto suppress = &suppress_float_row;
#if defined(__x86_64__)
  if (detail::avx2_kernels_available()) suppress = &suppress_float_row_avx2;
#endif

  auto band = [&](int y0, int y1) {
    std::vector<float> mags(3 * width, 0.0f), grads(4 * static_cast<size_t>(cols));
    float* mag[3] = {mags.data(), mags.data() + width, mags.data() + 2 * width};
    float* bx[2] = {grads.data(), grads.data() + cols};
    float* by[2] = {grads.data() + 2 * static_cast<size_t>(cols), grads.data() + 3 * static_cast<size_t>(cols)};
    // The magnitude and gradient of the strongest channel of row r, into the slot `below`.
    auto derive = [&](int r) {
      float* m = mag[2];
      if (r < 0 || r >= rows) {
        std::fill(m, m + width, 0.0f);
        return;
      }
      const float* px = reinterpret_cast<const float*>(gx.data + static_cast<size_t>(r) * gx.step.p[0]);
      const float* py = reinterpret_cast<const float*>(gy.data + static_cast<size_t>(r) * gy.step.p[0]);
      if (cn == 1) {
        std::copy(px, px + cols, bx[1]);
        std::copy(py, py + cols, by[1]);
        float_magnitudes(px, py, m + 1, cols, L2gradient);
        return;
      }
      strongest_channels(px, py, m + 1, bx[1], by[1], cols, cn, L2gradient);
    };
    auto advance = [&] {
      std::rotate(mag, mag + 1, mag + 3);
      std::swap(bx[0], bx[1]);
      std::swap(by[0], by[1]);
    };
    walk_rows(y0, y1, derive, advance, [&](int y) {
      suppress(mag[0], mag[1], mag[2], bx[0], by[0], edges.data + static_cast<size_t>(y) * edges.step.p[0], cols, low,
               high);
    });
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols) * static_cast<size_t>(cn) * 32, detail::RowBandFn(band));
}

// ---- Hysteresis.

// Marks the candidates of row y next to an edge (hit[x] non-zero); near holds cols + 2 bytes.
OVIX_CPU_CLONES void candidates_next_to_edges(const uint8_t* __restrict up, const uint8_t* __restrict at,
                                              const uint8_t* __restrict down, uint8_t* __restrict near,
                                              uint8_t* __restrict hit, int cols) {
  // 255 | 1 is 255, 1 | 0 is 1: the OR of the states is kEdge exactly when one of them is.
  for (int x = 0; x < cols; ++x) near[x + 1] = static_cast<uint8_t>(up[x] | at[x] | down[x]);
  near[0] = near[cols + 1] = 0;
  for (int x = 0; x < cols; ++x) {
    const uint8_t around = static_cast<uint8_t>(near[x] | near[x + 1] | near[x + 2]);
    hit[x] = at[x] == kCandidate && around == kEdge ? 1 : 0;
  }
}

OVIX_CPU_CLONES void clear_candidates(uint8_t* __restrict row, int cols) {
  for (int x = 0; x < cols; ++x) row[x] = row[x] == kEdge ? kEdge : 0;
}

// Turns the candidates connected to the edge at (y, x) into edges.  The stack holds positions
// as y * 2^32 + x; the neighbours of inner pixels are taken without branches (a candidate's
// state becomes kEdge by an OR, every neighbour is written to the top of the stack and kept
// there only when it was a candidate), which spares a mispredicted branch per neighbour.
void grow_edge(Mat& edges, int y, int x, std::vector<uint64_t>& stack) {
  const int rows = edges.rows, cols = edges.cols;
  const ptrdiff_t step = static_cast<ptrdiff_t>(edges.step.p[0]);
  uint8_t* const base = edges.data;
  const ptrdiff_t offsets[8] = {-step - 1, -step, -step + 1, -1, 1, step - 1, step, step + 1};
  constexpr int64_t kRow = int64_t{1} << 32;
  const int64_t moves[8] = {-kRow - 1, -kRow, -kRow + 1, -1, 1, kRow - 1, kRow, kRow + 1};
  auto position = [](int64_t py, int64_t px) { return static_cast<uint64_t>(py * kRow + px); };
  if (stack.size() < 64) stack.resize(64);
  size_t top = 0;
  stack[top++] = position(y, x);
  while (top > 0) {
    const uint64_t at = stack[--top];
    const int sy = static_cast<int>(at >> 32), sx = static_cast<int>(at & 0xffffffffu);
    uint8_t* p = base + sy * step + sx;
    if (top + 8 > stack.size()) stack.resize(2 * stack.size());
    if (sy > 0 && sy + 1 < rows && sx > 0 && sx + 1 < cols) {
      // All eight read before any is written: a store to the row above would otherwise hold up
      // the loads of the row below whenever the rows lie a multiple of 4 KB apart.
      unsigned v[8];
      for (int k = 0; k < 8; ++k) v[k] = p[offsets[k]];
      for (int k = 0; k < 8; ++k) {
        // States are 0, 1 and 255: bit 0 without bit 1 marks a candidate (in arithmetic, which
        // the compiler keeps free of branches).
        const unsigned candidate = v[k] & ~(v[k] >> 1) & 1u;
        p[offsets[k]] = static_cast<uint8_t>(v[k] | (candidate * kEdge));
        stack[top] = static_cast<uint64_t>(static_cast<int64_t>(at) + moves[k]);
        top += candidate;
      }
      continue;
    }
    for (int ny = std::max(sy - 1, 0); ny <= std::min(sy + 1, rows - 1); ++ny) {
      for (int nx = std::max(sx - 1, 0); nx <= std::min(sx + 1, cols - 1); ++nx) {
        uint8_t* q = base + ny * step + nx;
        if (*q == kCandidate) *q = kEdge, stack[top++] = position(ny, nx);
      }
    }
  }
}

void hysteresis(Mat& edges) {
  const int rows = edges.rows, cols = edges.cols;
  auto row = [&](int y) { return edges.data + static_cast<size_t>(y) * edges.step.p[0]; };
  const std::vector<uint8_t> zeros(static_cast<size_t>(cols), 0);
  std::vector<uint8_t> near(static_cast<size_t>(cols) + 2), hit(static_cast<size_t>(cols) + 8, 0);
  std::vector<uint64_t> stack;
  for (int y = 0; y < rows; ++y) {
    uint8_t* at = row(y);
    candidates_next_to_edges(y > 0 ? row(y - 1) : zeros.data(), at, y + 1 < rows ? row(y + 1) : zeros.data(),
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
        grow_edge(edges, y, x, stack);
      }
    }
  }
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) clear_candidates(row(y), cols);
  };
  detail::run_row_bands(rows, static_cast<size_t>(cols), detail::RowBandFn(band));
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
  if (src.channels() == 1 && ksize == 3) {
    if (L2gradient) {
      suppress_integer<int32_t, true>(src, edges, low, high);
    } else {
      suppress_integer<int16_t, false>(src, edges, low, high);
    }
  } else {
    suppress_float(src, edges, low, high, ksize, L2gradient);
  }
  hysteresis(edges);
}

}  // namespace ovix
