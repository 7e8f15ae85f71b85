// Box sums by running sums along x and y, so that the cost per pixel does not depend on the
// window size.  Sums of 8- and 16-bit data are exact integers in 16- or 32-bit lanes, whichever
// holds every window sum: a running sum down the columns read straight from the source rows,
// then the window sums along one padded row of column sums, and one rounding of the exact mean.
// Hand-written AVX2 kernels take the 16-bit lanes of 8-bit data where the CPU has them, with the
// portable loops' results bit for bit, and also the windows of unsigned bytes whose sums only fit
// unsigned 16-bit lanes (which the portable loops keep in 32-bit ones); their window sums add
// the taps, at most 257 of them.  AVX-512 kernels take the narrow windows' column sums and means.
// Other sums are kept in double, over rows cut into fixed chunks whatever the thread count, so
// their results are reproducible.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/kernels/row_kernels.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/avx2_lanes.h"
#include "detail/avx512_lanes.h"
#include "engine/filter/linear.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

constexpr int kChunkRows = 64;

// A source row converted to the sum type (squared for the sums of squares) in the middle of pad,
// its margins read through the border map.
OVIX_CPU_CLONES_T((class S, class A), (S, A), void, load_padded,
                  (const S* __restrict row, A* __restrict pad, const detail::BorderMap& xmap, int cn, bool squares),
                  (row, pad, xmap, cn, squares)) {
  const size_t c = static_cast<size_t>(cn), n = static_cast<size_t>(xmap.len) * c;
  A* middle = pad + static_cast<size_t>(xmap.before) * c;
  auto value = [](S v) { return static_cast<A>(detail::to_double(v)); };
  if (squares) {
    for (size_t i = 0; i < n; ++i) middle[i] = value(row[i]) * value(row[i]);
  } else {
    for (size_t i = 0; i < n; ++i) middle[i] = value(row[i]);
  }
  detail::fill_margins(pad, xmap, cn, A(0));
}

// Window sums along a padded row: a running sum (first window added in order, then one entry in
// and one out), which is what the double sums have always been; exact integer sums of narrow
// windows are added tap by tap instead, which vectorises.
OVIX_CPU_CLONES_T((class A), (A), void, row_sums,
                  (const A* __restrict pad, A* __restrict out, size_t width, int cn, int kw),
                  (pad, out, width, cn, kw)) {
  const size_t c = static_cast<size_t>(cn);
  if (std::is_integral_v<A> && kw <= 8) {
    for (size_t x = 0; x < width; ++x) out[x] = pad[x];
    for (int q = 1; q < kw; ++q) {
      const A* p = pad + static_cast<size_t>(q) * c;
      for (size_t x = 0; x < width; ++x) out[x] += p[x];
    }
    return;
  }
  const size_t cols = width / c;
  for (size_t k = 0; k < c; ++k) {
    A sum = 0;
    for (int q = 0; q < kw; ++q) sum += pad[static_cast<size_t>(q) * c + k];
    for (size_t x = 0; x < cols; ++x) {
      out[x * c + k] = sum;
      if (x + 1 < cols) sum += pad[(x + static_cast<size_t>(kw)) * c + k] - pad[x * c + k];
    }
  }
}

OVIX_CPU_CLONES_T((class A), (A), void, add_row, (A* __restrict acc, const A* __restrict r, size_t n), (acc, r, n)) {
  for (size_t x = 0; x < n; ++x) acc[x] += r[x];
}

OVIX_CPU_CLONES_T((class A), (A), void, slide_row,
                  (A* __restrict acc, const A* __restrict add, const A* __restrict sub, size_t n), (acc, add, sub, n)) {
  for (size_t x = 0; x < n; ++x) acc[x] += add[x] - sub[x];
}

OVIX_CPU_CLONES_T((class D, class A), (D, A), void, store_scaled,
                  (const A* __restrict acc, D* __restrict out, size_t n, double scale), (acc, out, n, scale)) {
  for (size_t x = 0; x < n; ++x) {
    if constexpr (std::is_same_v<D, detail::float16>) {
      out[x] = detail::saturate_cast<D>(static_cast<double>(acc[x]) * scale);
    } else {
      out[x] = detail::round_to<D>(static_cast<double>(acc[x]) * scale);
    }
  }
}

// v - sub + add (squared values for the sums of squares): the column sums one row further down.
OVIX_CPU_CLONES_T((class S, class W), (S, W), void, slide_columns,
                  (W* __restrict v, const S* __restrict add, const S* __restrict sub, size_t n, bool squares),
                  (v, add, sub, n, squares)) {
  if (squares) {
    for (size_t x = 0; x < n; ++x) {
      const W a = static_cast<W>(add[x]), b = static_cast<W>(sub[x]);
      v[x] = static_cast<W>(v[x] + a * a - b * b);
    }
  } else {
    for (size_t x = 0; x < n; ++x) v[x] = static_cast<W>(v[x] + static_cast<W>(add[x]) - static_cast<W>(sub[x]));
  }
}

// The rounded mean of exact integer sums s in [lowest, lowest + span]: (s - lowest) / area
// rounded to nearest with ties to even, by a multiplication instead of a division
// (t = 2 (s - lowest) + area is below 2^32 / multiplier, and floor(t * multiplier / 2^shift) is
// floor(t / (2 area)) for every such t), plus lowest / area.
struct MeanByMultiplication {
  int64_t lowest = 0, offset = 0;
  uint32_t area = 1, multiplier = 0;
  int shift = 0;
  bool sixteen = false;  // every t below 2^16: multiplier16 and shift16 (after the high half) apply
  uint16_t multiplier16 = 0;
  int shift16 = 0;

  // False when the sums are too wide for 32-bit products or when the reference rounding of a
  // tie (double(s) * scale, rounded) would not be the tie to even.
  bool plan(int64_t lowest_sum, int64_t span, int64_t window, double scale) {
    if (window <= 0 || window > (1 << 20) || span < 0 || span > (int64_t{1} << 30)) return false;
    if (lowest_sum < INT32_MIN || lowest_sum + span > INT32_MAX) return false;
    lowest = lowest_sum;
    area = static_cast<uint32_t>(window);
    offset = lowest_sum / window;  // lowest_sum is a multiple of the window (a value times it)
    const uint64_t d = 2 * static_cast<uint64_t>(area), top = 2 * static_cast<uint64_t>(span) + area;
    shift = 0;
    while ((uint64_t{1} << shift) < top * d) ++shift;
    const uint64_t m = ((uint64_t{1} << shift) + d - 1) / d;
    if (shift > 62 || top * m >= (uint64_t{1} << 32)) return false;
    multiplier = static_cast<uint32_t>(m);
    // The same in 16-bit lanes when t fits them: a high-half multiplication, then a shift.
    if (top < 65536) {
      const int wide_shift = std::max(shift, 16);
      const uint64_t m16 = ((uint64_t{1} << wide_shift) + d - 1) / d;
      if (m16 < 65536) {
        sixteen = true;
        shift16 = wide_shift - 16;
        multiplier16 = static_cast<uint16_t>(m16);
      }
    }
    if (area % 2 == 0) {
      for (int64_t k = 0; 2 * k * window + window <= 2 * span; ++k) {
        const int64_t sum = lowest_sum + k * window + window / 2, below = offset + k;
        const double want = std::nearbyint(static_cast<double>(sum) * scale);
        const int64_t even = below + (below & 1);
        if (want != static_cast<double>(even)) return false;
      }
    }
    return true;
  }
};

// The rounded mean of one exact sum (t * multiplier fits 32 bits).
template <class D>
inline D mean_of(int32_t sum, const MeanByMultiplication& mean) {
  const uint32_t t = 2 * static_cast<uint32_t>(sum - static_cast<int32_t>(mean.lowest)) + mean.area;
  uint32_t q = (t * mean.multiplier) >> mean.shift;
  const uint32_t offset = static_cast<uint32_t>(mean.offset);
  q -= (t == q * 2 * mean.area ? 1u : 0u) & (q + offset);  // a tie goes to the even mean
  int32_t r = static_cast<int32_t>(q + offset);
  r = std::max(r, static_cast<int32_t>(std::numeric_limits<D>::min()));
  r = std::min(r, static_cast<int32_t>(std::numeric_limits<D>::max()));
  return static_cast<D>(r);
}

OVIX_CPU_CLONES_T((class D, class W), (D, W), void, store_mean,
                  (const W* __restrict sums, D* __restrict out, size_t n, MeanByMultiplication mean),
                  (sums, out, n, mean)) {
  for (size_t x = 0; x < n; ++x) out[x] = mean_of<D>(static_cast<int32_t>(sums[x]), mean);
}

// The rounded mean of a window sum held modulo 2^16 (mean.sixteen): window_means' arithmetic.
template <class D>
inline D mean16_of(uint16_t sum, const MeanByMultiplication& mean) {
  const uint16_t t = static_cast<uint16_t>(2 * static_cast<uint16_t>(sum - static_cast<uint16_t>(mean.lowest)) +
                                           static_cast<uint16_t>(mean.area));
  uint16_t q = static_cast<uint16_t>(static_cast<uint16_t>((static_cast<uint32_t>(t) * mean.multiplier16) >> 16) >>
                                     mean.shift16);
  const int16_t offset = static_cast<int16_t>(mean.offset);
  q = static_cast<uint16_t>(q - ((t == static_cast<uint16_t>(q * static_cast<uint16_t>(2 * mean.area)) ? 1 : 0) &
                                 (q + offset)));
  int16_t r = static_cast<int16_t>(static_cast<int16_t>(q) + offset);
  r = std::max(r, static_cast<int16_t>(std::numeric_limits<D>::min()));
  r = std::min(r, static_cast<int16_t>(std::numeric_limits<D>::max()));
  return static_cast<D>(r);
}

// f(std::integral_constant<int, N>) with N = kw for the narrow windows the kernels fix (2 to 8
// taps), else with N = 0 (any width): the one table of the fixed widths.
template <class F>
decltype(auto) with_window_width(int kw, F&& f) {
  switch (kw) {
    case 2: return f(std::integral_constant<int, 2>{});
    case 3: return f(std::integral_constant<int, 3>{});
    case 4: return f(std::integral_constant<int, 4>{});
    case 5: return f(std::integral_constant<int, 5>{});
    case 6: return f(std::integral_constant<int, 6>{});
    case 7: return f(std::integral_constant<int, 7>{});
    case 8: return f(std::integral_constant<int, 8>{});
    default: return f(std::integral_constant<int, 0>{});
  }
}

// The window sums of N taps along a padded row (taps `step` elements apart) and their means, in
// one sweep and in 16-bit lanes: the narrow windows of 8-bit images.  Sums, differences and
// products wrap modulo 2^16, which leaves every true value below 2^16 as it is.
OVIX_CPU_CLONES_T((int N, class D), (N, D), void, window_means,
                  (const int16_t* __restrict pad, D* __restrict out, size_t n, size_t step, MeanByMultiplication mean),
                  (pad, out, n, step, mean)) {
  for (size_t x = 0; x < n; ++x) {
    uint16_t sum = 0;
    for (int j = 0; j < N; ++j) sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(pad[x + static_cast<size_t>(j) * step]));
    out[x] = mean16_of<D>(sum, mean);
  }
}

#if defined(__x86_64__)
// ---- Hand-written AVX2 kernels of the 16-bit lanes: the same wrapping arithmetic as the loops
// above, so the same results, for any window width.

// v += add - sub, modulo 2^16 (sums of squares of bytes never fit 16-bit lanes); `ahead`: the row
// the next call adds (prefetched).
template <class S>
OVIX_TARGET_AVX2 void slide_columns_avx2(int16_t* v, const S* add, const S* sub, const S* ahead,
                                                        size_t n) {
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    if (x % 64 == 0) detail::avx2::prefetch_line(ahead + x);
    const __m256i a = detail::avx2::widen_bytes(add + x), b = detail::avx2::widen_bytes(sub + x);
    __m256i* p = reinterpret_cast<__m256i*>(v + x);
    _mm256_storeu_si256(p, _mm256_add_epi16(_mm256_loadu_si256(p), _mm256_sub_epi16(a, b)));
  }
  for (; x < n; ++x) v[x] = static_cast<int16_t>(v[x] + add[x] - sub[x]);
}

// mean's constants in 16-bit lanes.
struct WordMeans {
  __m256i lowest, area, d, m, offset, one;
  __m128i shift;
};

// The means of the 16 windows from p, in 16-bit lanes.
template <int N, bool Plain>
OVIX_TARGET_AVX2_INLINE __m256i window_means_at(const int16_t* p, size_t step, int kw,
                                                                               const WordMeans& c) {
  if constexpr (N > 0) kw = N;
  __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  for (int j = 1; j < kw; ++j)
    sum = _mm256_add_epi16(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + static_cast<size_t>(j) * step)));
  if constexpr (Plain) {
    const __m256i t = _mm256_add_epi16(_mm256_add_epi16(sum, sum), c.area);
    return _mm256_srl_epi16(_mm256_mulhi_epu16(t, c.m), c.shift);
  } else {
    const __m256i t = _mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(sum, c.lowest), 1), c.area);
    __m256i q = _mm256_srl_epi16(_mm256_mulhi_epu16(t, c.m), c.shift);
    const __m256i tie = _mm256_cmpeq_epi16(t, _mm256_mullo_epi16(q, c.d));
    q = _mm256_sub_epi16(q, _mm256_and_si256(tie, _mm256_and_si256(_mm256_add_epi16(q, c.offset), c.one)));
    return _mm256_add_epi16(q, c.offset);
  }
}

// The means of the windows of kw taps along a padded row of column sums (mean.sixteen); N > 0
// fixes kw to N.  Plain: sums of unsigned data (lowest and offset zero) over an odd area, whose
// doubled sums plus the area are odd and so never ties, which leaves out the tie check.
template <int N, bool Plain, class D>
OVIX_TARGET_AVX2 void window_means_avx2(const int16_t* pad, D* out, size_t n, size_t step, int kw,
                                                       const MeanByMultiplication& mean) {
  WordMeans c;
  c.lowest = _mm256_set1_epi16(static_cast<int16_t>(mean.lowest));
  c.area = _mm256_set1_epi16(static_cast<int16_t>(mean.area));
  c.d = _mm256_set1_epi16(static_cast<int16_t>(2 * mean.area));
  c.m = _mm256_set1_epi16(static_cast<int16_t>(mean.multiplier16));
  c.offset = _mm256_set1_epi16(static_cast<int16_t>(mean.offset));
  c.one = _mm256_set1_epi16(1);
  c.shift = _mm_cvtsi32_si128(mean.shift16);
  size_t x = 0;
  for (; x + 32 <= n; x += 32) {
    const __m256i q0 = window_means_at<N, Plain>(pad + x, step, kw, c);
    const __m256i q1 = window_means_at<N, Plain>(pad + x + 16, step, kw, c);
    const __m256i b = std::is_signed_v<D> ? _mm256_packs_epi16(q0, q1) : _mm256_packus_epi16(q0, q1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(b, 0xD8));
  }
  for (; x + 16 <= n; x += 16) detail::avx2::store_words<D>(out + x, window_means_at<N, Plain>(pad + x, step, kw, c));
  for (; x < n; ++x) {
    uint16_t sum = 0;
    for (int j = 0; j < kw; ++j) sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(pad[x + static_cast<size_t>(j) * step]));
    out[x] = mean16_of<D>(sum, mean);
  }
}

// The means of windows whose sums of 8-bit data lie in [0, 2^16): the sums modulo 2^16 in 16-bit
// lanes are the sums themselves, and the means are mean_of's, in 32-bit lanes (mean.shift < 32).
template <class D>
OVIX_TARGET_AVX2 void wide_window_means_avx2(const int16_t* pad, D* out, size_t n, size_t step, int kw,
                                                            const MeanByMultiplication& mean) {
  const __m256i lowest = _mm256_set1_epi32(static_cast<int32_t>(mean.lowest));
  const __m256i area = _mm256_set1_epi32(static_cast<int32_t>(mean.area));
  const __m256i d = _mm256_set1_epi32(static_cast<int32_t>(2 * mean.area));
  const __m256i m = _mm256_set1_epi32(static_cast<int32_t>(mean.multiplier));
  const __m256i offset = _mm256_set1_epi32(static_cast<int32_t>(mean.offset)), one = _mm256_set1_epi32(1);
  const __m128i shift = _mm_cvtsi32_si128(mean.shift);
  __m256i r[2];
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const int16_t* p = pad + x;
    __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    for (int j = 1; j < kw; ++j)
      sum = _mm256_add_epi16(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + static_cast<size_t>(j) * step)));
    for (int h = 0; h < 2; ++h) {
      const __m256i s32 = _mm256_cvtepu16_epi32(h == 0 ? _mm256_castsi256_si128(sum) : _mm256_extracti128_si256(sum, 1));
      const __m256i t = _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(s32, lowest), 1), area);
      __m256i q = _mm256_srl_epi32(_mm256_mullo_epi32(t, m), shift);
      const __m256i tie = _mm256_cmpeq_epi32(t, _mm256_mullo_epi32(q, d));
      q = _mm256_sub_epi32(q, _mm256_and_si256(tie, _mm256_and_si256(_mm256_add_epi32(q, offset), one)));
      r[h] = _mm256_add_epi32(q, offset);
    }
    detail::avx2::store_dwords<D>(out + x, r[0], r[1]);
  }
  for (; x < n; ++x) {
    uint16_t sum = 0;
    for (int j = 0; j < kw; ++j) sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(pad[x + static_cast<size_t>(j) * step]));
    out[x] = mean_of<D>(static_cast<int32_t>(sum), mean);
  }
}

// The same windows times scale, rounded as store_scaled rounds them: the product in double, rint
// (the current rounding mode, to nearest even), then saturated.  Aligned to a cache line: the
// speed of its short inner loop depends on where that loop falls in the fetch windows (a fifth of
// the box filter's time on a Zen core when the library's layout moved it).
template <class D>
OVIX_TARGET_AVX2 __attribute__((aligned(64))) void wide_window_scaled_avx2(const int16_t* pad, D* out, size_t n, size_t step, int kw,
                                                             double scale) {
  const __m256d k = _mm256_set1_pd(scale);
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const int16_t* p = pad + x;
    __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    for (int j = 1; j < kw; ++j)
      sum = _mm256_add_epi16(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + static_cast<size_t>(j) * step)));
    __m128i q[4];
    for (int h = 0; h < 4; ++h) {
      const __m128i words = h < 2 ? _mm256_castsi256_si128(sum) : _mm256_extracti128_si256(sum, 1);
      const __m128i s32 = _mm_cvtepu16_epi32(h % 2 == 0 ? words : _mm_unpackhi_epi64(words, words));
      const __m256d v = _mm256_mul_pd(_mm256_cvtepi32_pd(s32), k);
      q[h] = _mm256_cvttpd_epi32(_mm256_round_pd(v, _MM_FROUND_CUR_DIRECTION));
    }
    detail::avx2::store_dwords<D>(out + x, _mm256_set_m128i(q[1], q[0]), _mm256_set_m128i(q[3], q[2]));
  }
  for (; x < n; ++x) {
    uint16_t sum = 0;
    for (int j = 0; j < kw; ++j) sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(pad[x + static_cast<size_t>(j) * step]));
    out[x] = detail::round_to<D>(static_cast<double>(sum) * scale);
  }
}

template <class D>
using WindowMeansFn = void (*)(const int16_t*, D*, size_t, size_t, int, const MeanByMultiplication&);

template <bool Plain, class D>
WindowMeansFn<D> window_means_fn(int kw) {
  return with_window_width(kw, [](auto n) -> WindowMeansFn<D> { return &window_means_avx2<n(), Plain, D>; });
}

// Means the plain kernels take (see window_means_avx2).
inline bool plain_means(const MeanByMultiplication& mean) {
  return mean.lowest == 0 && mean.offset == 0 && mean.area % 2 == 1;
}

template <class D>
WindowMeansFn<D> window_means_fn(int kw, const MeanByMultiplication& mean) {
  return plain_means(mean) ? window_means_fn<true, D>(kw) : window_means_fn<false, D>(kw);
}

// ---- The same kernels 32 lanes wide, the last partial vector of a row under a mask.

template <class S>
OVIX_TARGET_AVX512 void slide_columns_avx512(int16_t* v, const S* add, const S* sub, const S* ahead, size_t n) {
  size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
    for (size_t i = x; i < x + 64; i += 32) {
      const __m512i a = detail::avx512::widen_bytes(add + i), b = detail::avx512::widen_bytes(sub + i);
      _mm512_storeu_si512(v + i, _mm512_add_epi16(detail::avx512::load_words(v + i), _mm512_sub_epi16(a, b)));
    }
  }
  for (; x < n; x += 32) {
    const __mmask32 m = n - x >= 32 ? ~__mmask32{0} : detail::avx512::first_lanes(n - x);
    const __m512i a = detail::avx512::widen_bytes(add + x, m), b = detail::avx512::widen_bytes(sub + x, m);
    _mm512_mask_storeu_epi16(v + x, m, _mm512_add_epi16(detail::avx512::load_words(v + x, m), _mm512_sub_epi16(a, b)));
  }
}

struct WordMeans512 {
  __m512i lowest, area, d, m, offset, one;
  __m128i shift;
};

template <int N, bool Plain>
OVIX_TARGET_AVX512_INLINE __m512i window_means_at512(const int16_t* p, size_t step, int kw, const WordMeans512& c,
                                              __mmask32 m) {
  if constexpr (N > 0) kw = N;
  __m512i sum = detail::avx512::load_words(p, m);
  for (int j = 1; j < kw; ++j) sum = _mm512_add_epi16(sum, detail::avx512::load_words(p + static_cast<size_t>(j) * step, m));
  if constexpr (Plain) {
    const __m512i t = _mm512_add_epi16(_mm512_add_epi16(sum, sum), c.area);
    return _mm512_srl_epi16(_mm512_mulhi_epu16(t, c.m), c.shift);
  } else {
    const __m512i t = _mm512_add_epi16(_mm512_slli_epi16(_mm512_sub_epi16(sum, c.lowest), 1), c.area);
    __m512i q = _mm512_srl_epi16(_mm512_mulhi_epu16(t, c.m), c.shift);
    const __mmask32 tie = _mm512_cmpeq_epi16_mask(t, _mm512_mullo_epi16(q, c.d));
    q = _mm512_mask_sub_epi16(q, tie, q, _mm512_and_si512(_mm512_add_epi16(q, c.offset), c.one));
    return _mm512_add_epi16(q, c.offset);
  }
}

// `stream`: the results written around the caches (see avx512::kStreamingBytes; the caller
// ends the band with _mm_sfence).
template <int N, bool Plain, class D>
OVIX_TARGET_AVX512 void window_means_avx512(const int16_t* pad, D* out, size_t n, size_t step, int kw,
                                     const MeanByMultiplication& mean, bool stream) {
  WordMeans512 c;
  c.lowest = _mm512_set1_epi16(static_cast<int16_t>(mean.lowest));
  c.area = _mm512_set1_epi16(static_cast<int16_t>(mean.area));
  c.d = _mm512_set1_epi16(static_cast<int16_t>(2 * mean.area));
  c.m = _mm512_set1_epi16(static_cast<int16_t>(mean.multiplier16));
  c.offset = _mm512_set1_epi16(static_cast<int16_t>(mean.offset));
  c.one = _mm512_set1_epi16(1);
  c.shift = _mm_cvtsi32_si128(mean.shift16);
  const __mmask32 all = ~__mmask32{0};
  size_t x = 0;
  for (; x + 64 <= n; x += 64)
    detail::avx512::store_words_pair<D>(out + x, window_means_at512<N, Plain>(pad + x, step, kw, c, all),
                                        window_means_at512<N, Plain>(pad + x + 32, step, kw, c, all), stream);
  for (; x < n; x += 32) {
    const __mmask32 m = n - x >= 32 ? all : detail::avx512::first_lanes(n - x);
    detail::avx512::store_words<D>(out + x, window_means_at512<N, Plain>(pad + x, step, kw, c, m), m);
  }
}

template <class D>
using WindowMeans512Fn = void (*)(const int16_t*, D*, size_t, size_t, int, const MeanByMultiplication&, bool);

template <bool Plain, class D>
WindowMeans512Fn<D> window_means512_fn(int kw) {
  return with_window_width(kw, [](auto n) -> WindowMeans512Fn<D> { return &window_means_avx512<n(), Plain, D>; });
}

template <class D>
WindowMeans512Fn<D> window_means512_fn(int kw, const MeanByMultiplication& mean) {
  return plain_means(mean) ? window_means512_fn<true, D>(kw) : window_means512_fn<false, D>(kw);
}
#endif

// True when window_means took the row.
template <class W, class D>
bool narrow_window_means(const W* pad, D* out, size_t n, size_t step, int kw, const MeanByMultiplication& mean) {
  if constexpr (std::is_same_v<W, int16_t> && sizeof(D) == 1) {
    if (!mean.sixteen) return false;
    return with_window_width(kw, [&](auto k) {
      if constexpr (k() == 0) {
        return false;
      } else {
        window_means<k(), D>(pad, out, n, step, mean);
        return true;
      }
    });
  }
  return false;
}

// Exact window sums of 8- and 16-bit integers in lanes of W, rounded into D.
// `wide`: unsigned 8-bit windows whose sums only fit unsigned 16-bit lanes, by the hand-written
// kernels alone; false, with nothing written, when they cannot take them.
template <class S, class D, class W>
bool integer_box(const Mat& s, Mat& dst, const detail::BorderMap& xmap, const detail::BorderMap& ymap, int kw, int kh,
                 double scale, bool squares, bool hand_written, bool wide = false) {
  const int cn = s.channels();
  const size_t width = static_cast<size_t>(s.cols) * static_cast<size_t>(cn);
  const int64_t lo = squares ? 0 : std::numeric_limits<S>::min();
  const int64_t hi = squares ? int64_t{std::numeric_limits<S>::max()} * std::numeric_limits<S>::max() : std::numeric_limits<S>::max();
  const int64_t area = static_cast<int64_t>(kw) * kh;
  MeanByMultiplication mean;
  bool multiply = false;
  if constexpr (std::is_integral_v<D> && sizeof(D) <= 4) {
    const bool signed_squares = squares && std::is_signed_v<S>;  // (-128)^2 lies above max^2
    multiply = !signed_squares && mean.plan(lo * area, (hi - lo) * area, scale == 1.0 ? 1 : area, scale);
  }
  constexpr bool words = std::is_same_v<W, int16_t> && sizeof(S) == 1;
  const bool avx2 = words && !squares && hand_written && detail::avx2_kernels_available();
  const bool avx512 = words && !squares && hand_written && detail::avx512_kernels_available();
#if defined(__x86_64__)
  const bool stream = static_cast<size_t>(dst.rows) * width * sizeof(D) >= detail::avx512::kStreamingBytes;
#endif
  const bool wide_means = multiply && mean.shift < 32;
  if (wide && !(avx2 && std::is_unsigned_v<S> && std::is_integral_v<D> && sizeof(D) <= 4)) return false;
  const std::vector<S> zeros(width, S(0));
  auto source_row = [&](int k) {
    const int sy = ymap[k];
    return sy < 0 ? zeros.data() : reinterpret_cast<const S*>(s.data + static_cast<size_t>(sy) * s.step.p[0]);
  };
  // The hand-written kernels of 16-bit lanes, for 8-bit data.
  // `ahead`: the row the next slide adds.
  auto slide = [&](W* v, const S* add, const S* sub, const S* ahead) {
#if defined(__x86_64__)
    if constexpr (words) {
      if (avx512) return slide_columns_avx512<S>(v, add, sub, ahead, width);
      if (avx2) return slide_columns_avx2<S>(v, add, sub, ahead, width);
    }
#else
    (void)ahead;
#endif
    slide_columns<S, W>(v, add, sub, width, squares);
  };
  auto band = [&](int y0, int y1) {
    std::vector<W> padded(xmap.map.size() * static_cast<size_t>(cn)), sums(width);
    W* columns = padded.data() + static_cast<size_t>(xmap.before) * static_cast<size_t>(cn);
    for (int y = y0; y < y1; ++y) {
      if (y == y0) {
        std::fill(columns, columns + width, W(0));
        for (int k = 0; k < kh; ++k) slide(columns, source_row(y0 + k), zeros.data(), source_row(y0 + k));
      } else {
        slide(columns, source_row(y + kh - 1), source_row(y - 1), y + 1 < y1 ? source_row(y + kh) : zeros.data());
      }
      detail::fill_margins(padded.data(), xmap, cn, W(0));
      D* out = reinterpret_cast<D*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
#if defined(__x86_64__)
      if constexpr (words && std::is_integral_v<D> && sizeof(D) <= 4) {
        if (wide) {
          if (wide_means) {
            wide_window_means_avx2<D>(padded.data(), out, width, static_cast<size_t>(cn), kw, mean);
          } else {
            wide_window_scaled_avx2<D>(padded.data(), out, width, static_cast<size_t>(cn), kw, scale);
          }
          continue;
        }
        // Narrow windows of unsigned bytes whose means need more than 16-bit lanes (11x11, say):
        // their sums fit the wide kernel's lanes too.
        if (std::is_unsigned_v<S> && avx2 && wide_means && !mean.sixteen) {
          wide_window_means_avx2<D>(padded.data(), out, width, static_cast<size_t>(cn), kw, mean);
          continue;
        }
      }
      if constexpr (words && sizeof(D) == 1) {
        if (avx512 && multiply && mean.sixteen) {
          window_means512_fn<D>(kw, mean)(padded.data(), out, width, static_cast<size_t>(cn), kw, mean, stream);
          continue;
        }
        if (avx2 && multiply && mean.sixteen) {
          window_means_fn<D>(kw, mean)(padded.data(), out, width, static_cast<size_t>(cn), kw, mean);
          continue;
        }
      }
#endif
      if constexpr (std::is_integral_v<D> && sizeof(D) <= 4) {
        if (multiply && narrow_window_means<W, D>(padded.data(), out, width, static_cast<size_t>(cn), kw, mean)) continue;
      }
      row_sums<W>(padded.data(), sums.data(), width, cn, kw);
      if constexpr (std::is_integral_v<D> && sizeof(D) <= 4) {
        if (multiply) {
          store_mean<D, W>(sums.data(), out, width, mean);
          continue;
        }
      }
      store_scaled<D, W>(sums.data(), out, width, scale);
    }
#if defined(__x86_64__)
    if (avx512 && stream) _mm_sfence();  // the streamed rows reach memory before the band ends
#endif
  };
  detail::run_row_bands(s.rows, width * (sizeof(S) * 2 + sizeof(W) * 3), detail::RowBandFn(band));
  return true;
}

}  // namespace

namespace detail {

void box_sums(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize, BorderTypes border_type,
              bool squares, const char* func, bool hand_written) {
  if ((border_type & ~kBorderIsolated) == kBorderWrap) detail::throw_arguments_error("kBorderWrap is not supported", func);
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (ksize.width <= 0 || ksize.height <= 0) detail::throw_arguments_error("ksize must be positive", func);
  if (anchor.x == -1 && anchor.y == -1) anchor = Point(ksize.width / 2, ksize.height / 2);
  if (anchor.x < 0 || anchor.x >= ksize.width || anchor.y < 0 || anchor.y >= ksize.height) {
    detail::throw_arguments_error("the anchor must lie inside the kernel", func);
  }
  const int depth = detail::output_depth(ddepth, src, func);
  const Mat s = (dst.u != nullptr && dst.u == src.u) ? src.clone() : src;
  dst.create(s.rows, s.cols, OV_MAKETYPE(depth, s.channels()));
  const detail::BorderMap xmap(s.cols, ksize.width, anchor.x, border_type, func);
  const detail::BorderMap ymap(s.rows, ksize.height, anchor.y, border_type, func);
  const int rows = s.rows, cols = s.cols, cn = s.channels(), kw = ksize.width, kh = ksize.height;
  const size_t width = static_cast<size_t>(cols) * cn;
  const double scale = normalize ? 1.0 / (double(kw) * kh) : 1.0;
  const int chunks = (rows + kChunkRows - 1) / kChunkRows;

  // Integer data of up to 16 bits sums in 16- or 32-bit integers when no window sum can leave
  // their range; the sums are the same exact integers the double path gives, so are the results.
  const int sd = s.depth();
  const bool small_integers = sd == OV_8U || sd == OV_8S || sd == OV_16U || sd == OV_16S;
  const double largest = sd == OV_8U || sd == OV_8S ? 255.0 : 65535.0;
  const double widest_sum = (squares ? largest * largest : largest) * kw * kh;
  const bool int_sums = small_integers && widest_sum <= 2147483647.0;
  const bool short_sums = widest_sum < 32768.0;

  detail::visit_depth(sd, [&](auto stag) {
    using S = typename decltype(stag)::type;
    detail::visit_depth(depth, [&](auto dtag) {
      using D = typename decltype(dtag)::type;
      if constexpr (sizeof(S) <= 2 && std::is_integral_v<S>) {
        if constexpr (sizeof(S) == 1) {  // the sums of 16-bit data never fit 16-bit lanes
          if (short_sums) {
            integer_box<S, D, int16_t>(s, dst, xmap, ymap, kw, kh, scale, squares, hand_written);
            return;
          }
          // wider windows of 8-bit data whose column sums fit 16-bit lanes and window sums 2^16
          if (!squares && widest_sum < 65536.0 && kh * 255 < 32768 &&
              integer_box<S, D, int16_t>(s, dst, xmap, ymap, kw, kh, scale, squares, hand_written, true))
            return;
        }
        if (int_sums) {
          integer_box<S, D, int32_t>(s, dst, xmap, ymap, kw, kh, scale, squares, hand_written);
          return;
        }
      }
      using A = double;
      auto run = [&](int c0, int c1) {
        std::vector<A> pad(xmap.map.size() * static_cast<size_t>(cn)), h, acc(width);
        for (int chunk = c0; chunk < c1; ++chunk) {
          const int y0 = chunk * kChunkRows, y1 = std::min(rows, y0 + kChunkRows), n = y1 - y0;
          h.assign(static_cast<size_t>(n + kh - 1) * width, A(0));
          for (int k = 0; k < n + kh - 1; ++k) {
            const int sy = ymap.map[static_cast<size_t>(y0 + k)];
            if (sy < 0) continue;  // a constant border row sums to zero
            load_padded<S, A>(reinterpret_cast<const S*>(s.data + static_cast<size_t>(sy) * s.step.p[0]), pad.data(),
                              xmap, cn, squares);
            row_sums<A>(pad.data(), h.data() + static_cast<size_t>(k) * width, width, cn, kw);
          }
          std::fill(acc.begin(), acc.end(), A(0));
          for (int k = 0; k < kh; ++k) add_row<A>(acc.data(), h.data() + static_cast<size_t>(k) * width, width);
          for (int t = 0; t < n; ++t) {
            store_scaled<D, A>(acc.data(), reinterpret_cast<D*>(dst.data + static_cast<size_t>(y0 + t) * dst.step.p[0]),
                               width, scale);
            if (t + 1 < n) {
              slide_row<A>(acc.data(), h.data() + static_cast<size_t>(t + kh) * width,
                           h.data() + static_cast<size_t>(t) * width, width);
            }
          }
        }
      };
      detail::run_row_bands(chunks, width * sizeof(A) * kChunkRows * 3, detail::RowBandFn(run));
    });
  });
}

}  // namespace detail

void box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize,
                BorderTypes border_type) {
  detail::box_sums(src, dst, ddepth, ksize, anchor, normalize, border_type, false, "ovix::box_filter");
}

void sqr_box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize,
                    BorderTypes border_type) {
  detail::box_sums(src, dst, ddepth, ksize, anchor, normalize, border_type, true, "ovix::sqr_box_filter");
}

}  // namespace ovix
