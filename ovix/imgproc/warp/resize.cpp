// Resizing as two one-dimensional resamplings: each destination row combines its source rows
// (vertical taps) into one row buffer, which the horizontal taps then resample.  Both axes use
// one tap table per destination index, so nearest, linear, cubic and area differ only in how the
// tables are built.  Coordinates beyond the image replicate the edge.  Nearest taps copy
// elements; 8-bit linear taps run in fixed point, horizontal pass first (see sampler.h).
//
// The other taps run in float (double for 32-bit integers and doubles) with one order of
// operations per element, whatever the CPU: the vertical taps over whole source rows, then
// per element its horizontal taps summed from zero, mul then add, then the rounding store.  The
// element-by-element form (resize_rows) states it; the lanes form computes the same bits with
// the horizontal taps laid out per block of destination elements, read from a window of the
// row buffer by permutes where the block's taps lie close (enlargements and mild reductions)
// and gathered otherwise, four destination rows sharing each load of the tables.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/border/border.h"
#include "engine/sampler/resize.h"
#include "engine/sampler/sampler.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

// Taps of destination index i: src index idx[k] with weight w[k] for k in [start[i], start[i+1]).
// Area taps weigh the overlap itself and divide once by the covered length div[i], so that
// integer factors sum integers exactly and round a true quotient.
struct Taps {
  std::vector<int> start, idx;
  std::vector<double> w, div;
};

// inv = source pixels per destination pixel.
Taps make_taps(int slen, int dlen, double inv, int inter) {
  Taps t;
  t.start.reserve(static_cast<size_t>(dlen) + 1);
  auto add = [&](int i, double w) {
    t.idx.push_back(border_interpolate(i, slen, kBorderReplicate));
    t.w.push_back(w);
  };
  for (int d = 0; d < dlen; ++d) {
    t.start.push_back(static_cast<int>(t.idx.size()));
    const double centre = (d + 0.5) * inv - 0.5;
    if (inter == kInterNearest) {
      add(static_cast<int>(std::floor((d + 0.5) * inv)), 1.0);
    } else if (inter == kInterLinear) {
      const double f = std::floor(centre), u = centre - f;
      add(static_cast<int>(f), 1 - u);
      add(static_cast<int>(f) + 1, u);
    } else if (inter == kInterCubic) {
      const double f = std::floor(centre);
      double w[4];
      detail::tap_weights<4>(centre - f, w);
      for (int k = 0; k < 4; ++k) add(static_cast<int>(f) - 1 + k, w[k]);
    } else {
      // The source interval [d * inv, (d + 1) * inv) clipped to the image; each source pixel
      // weighs its overlap with it.
      const double a = d * inv, b = std::min((d + 1) * inv, static_cast<double>(slen));
      const double len = b - a;
      for (int i = static_cast<int>(std::floor(a)); i < b; ++i) {
        const double o = std::min<double>(i + 1, b) - std::max<double>(i, a);
        if (o > 1e-12) add(i, o);
      }
      t.div.push_back(len);
    }
  }
  t.start.push_back(static_cast<int>(t.idx.size()));
  return t;
}

// The reference form of the generic taps, element by element: per destination row the vertical
// taps sum whole source rows into acc, then each element sums its horizontal taps from zero, in
// order, and is stored (area divides by the covered area first).  resize_rows_lanes gives the
// same bits.
template <class T>
void resize_rows(const Mat& src, Mat& dst, const Taps& tx, const Taps& ty) {
  using W = detail::Acc<T>;
  const int cn = src.channels();
  const size_t swidth = static_cast<size_t>(src.cols) * cn;
  const std::vector<W> wx(tx.w.begin(), tx.w.end()), wy(ty.w.begin(), ty.w.end());
  const bool area = !tx.div.empty();
  auto band = [&](int y0, int y1) {
    std::vector<W> acc(swidth);
    for (int y = y0; y < y1; ++y) {
      std::fill(acc.begin(), acc.end(), W(0));
      for (int k = ty.start[static_cast<size_t>(y)]; k < ty.start[static_cast<size_t>(y) + 1]; ++k) {
        const T* p =
            reinterpret_cast<const T*>(src.data + static_cast<size_t>(ty.idx[static_cast<size_t>(k)]) * src.step.p[0]);
        const W w = wy[static_cast<size_t>(k)];
        W* a = acc.data();
        for (size_t i = 0; i < swidth; ++i) a[i] += w * detail::load<W>(p[i]);
      }
      T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
      const double ydiv = area ? ty.div[static_cast<size_t>(y)] : 1.0;
      for (int x = 0; x < dst.cols; ++x, out += cn) {
        const double div = area ? ydiv * tx.div[static_cast<size_t>(x)] : 1.0;
        const int k0 = tx.start[static_cast<size_t>(x)], k1 = tx.start[static_cast<size_t>(x) + 1];
        for (int c = 0; c < cn; ++c) {
          W sum = 0;
          for (int k = k0; k < k1; ++k) {
            sum += wx[static_cast<size_t>(k)] * acc[static_cast<size_t>(tx.idx[static_cast<size_t>(k)]) * cn + c];
          }
          out[c] = detail::store<T>(area ? static_cast<double>(sum) / div : static_cast<double>(sum));
        }
      }
    }
  };
  detail::run_row_bands(dst.rows, swidth * sizeof(W) * 4, detail::RowBandFn(band));
}

// The first vertical tap of a row: 0 + w * p, as the reference sums from zero (a product of -0
// becomes +0).
OVIX_CPU_CLONES_WIDE_T((class T, class W), (T, W), void, first_row_tap,
                       (const T* __restrict p, W w, W* __restrict a, size_t n), (p, w, a, n)) {
  for (size_t i = 0; i < n; ++i) a[i] = W(0) + w * detail::load<W>(p[i]);
}

OVIX_CPU_CLONES_WIDE_T((class T, class W), (T, W), void, next_row_tap,
                       (const T* __restrict p, W w, W* __restrict a, size_t n), (p, w, a, n)) {
  for (size_t i = 0; i < n; ++i) a[i] += w * detail::load<W>(p[i]);
}

// The stores of the reference, row at a time.  Without a divisor the float sums of 8- and 16-bit
// images round in float: clamping and rounding to nearest (ties to even, by the 1.5 * 2^23
// addition, exact below 2^22) give the same integers as in double.  Their sums are finite (small
// integers times finite weights), so the reference's NaN test never holds for them.
OVIX_CPU_CLONES_WIDE_T((class T, class W), (T, W), void, store_row,
                       (const W* __restrict s, size_t n, const double* __restrict xdiv, double ydiv, T* __restrict out),
                       (s, n, xdiv, ydiv, out)) {
  if (xdiv != nullptr) {
    for (size_t i = 0; i < n; ++i) out[i] = detail::store<T>(static_cast<double>(s[i]) / (ydiv * xdiv[i]));
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 2 && std::is_same_v<W, float>) {
    constexpr float lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    constexpr float magic = 12582912.0f;
    for (size_t i = 0; i < n; ++i) {
      float v = s[i];
      v = lo > v ? lo : v;
      v = v > hi ? hi : v;
      out[i] = static_cast<T>(static_cast<int>((v + magic) - magic));
    }
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = detail::store<T>(static_cast<double>(s[i]));
  }
}

#if defined(__x86_64__)
// store_row of 8- and 16-bit elements from float sums, 16 at a time; returns how many it stored.
// Clamped, the values convert rounding to nearest with ties to even (the default rounding) and
// narrow without saturating.  Area quotients are taken in double, as the reference does.
template <class T>
OVIX_TARGET_AVX2 size_t store_row_avx2(const float* s, size_t n, const double* xdiv, double ydiv,
                                                      T* out) {
  const __m256 lo = _mm256_set1_ps(std::numeric_limits<T>::min()), hi = _mm256_set1_ps(std::numeric_limits<T>::max());
  const __m256d lod = _mm256_set1_pd(std::numeric_limits<T>::min()), hid = _mm256_set1_pd(std::numeric_limits<T>::max());
  const __m256d yd = _mm256_set1_pd(ydiv);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i a, b;
    if (xdiv != nullptr) {
      __m128i q[4];
      for (int j = 0; j < 4; ++j) {
        __m256d d = _mm256_div_pd(_mm256_cvtps_pd(_mm_loadu_ps(s + i + 4 * j)),
                                  _mm256_mul_pd(yd, _mm256_loadu_pd(xdiv + i + 4 * j)));
        q[j] = _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_max_pd(d, lod), hid));
      }
      a = _mm256_set_m128i(q[1], q[0]);
      b = _mm256_set_m128i(q[3], q[2]);
    } else {
      a = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(s + i), lo), hi));
      b = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(s + i + 8), lo), hi));
    }
    // The pack apart: the intrinsic may be a macro, and the template's comma would split its argument.
    const __m256i packed = std::is_same_v<T, uint16_t> ? _mm256_packus_epi32(a, b) : _mm256_packs_epi32(a, b);
    const __m256i words = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
    if constexpr (sizeof(T) == 2) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), words);
    } else {
      const __m128i l = _mm256_castsi256_si128(words), h = _mm256_extracti128_si256(words, 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       std::is_unsigned_v<T> ? _mm_packus_epi16(l, h) : _mm_packs_epi16(l, h));
    }
  }
  return i;
}

// GCC 12 takes the undefined pass-through operand of the unmasked AVX-512 conversions and
// permutes for an uninitialised read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <class T>
OVIX_TARGET_AVX512 size_t store_row_avx512(const float* s, size_t n, const double* xdiv,
                                                                   double ydiv, T* out) {
  const __m512 lo = _mm512_set1_ps(std::numeric_limits<T>::min()), hi = _mm512_set1_ps(std::numeric_limits<T>::max());
  const __m512d lod = _mm512_set1_pd(std::numeric_limits<T>::min()), hid = _mm512_set1_pd(std::numeric_limits<T>::max());
  const __m512d yd = _mm512_set1_pd(ydiv);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m512i q;
    if (xdiv != nullptr) {
      __m256i h[2];
      for (int j = 0; j < 2; ++j) {
        __m512d d = _mm512_div_pd(_mm512_cvtps_pd(_mm256_loadu_ps(s + i + 8 * j)),
                                  _mm512_mul_pd(yd, _mm512_loadu_pd(xdiv + i + 8 * j)));
        h[j] = _mm512_cvtpd_epi32(_mm512_min_pd(_mm512_max_pd(d, lod), hid));
      }
      q = _mm512_inserti64x4(_mm512_castsi256_si512(h[0]), h[1], 1);
    } else {
      q = _mm512_cvtps_epi32(_mm512_min_ps(_mm512_max_ps(_mm512_loadu_ps(s + i), lo), hi));
    }
    if constexpr (sizeof(T) == 2) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvtepi32_epi16(q));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm512_cvtepi32_epi8(q));
    }
  }
  return i;
}
#pragma GCC diagnostic pop
#endif

#if defined(__x86_64__)
// store_row of 32-bit integers from double sums, 8 (4) at a time; returns how many it stored.
// The sums of integer images are finite, and clamping before the conversion (to nearest, ties
// to even) gives what saturate_cast gives rounding first.
OVIX_TARGET_AVX2 size_t store_row_avx2(const double* s, size_t n, const double* xdiv, double ydiv,
                                                      int32_t* out) {
  const __m256d lo = _mm256_set1_pd(std::numeric_limits<int32_t>::min());
  const __m256d hi = _mm256_set1_pd(std::numeric_limits<int32_t>::max());
  const __m256d yd = _mm256_set1_pd(ydiv);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256d v = _mm256_loadu_pd(s + i);
    if (xdiv != nullptr) v = _mm256_div_pd(v, _mm256_mul_pd(yd, _mm256_loadu_pd(xdiv + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_max_pd(v, lo), hi)));
  }
  return i;
}

#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
OVIX_TARGET_AVX512 size_t store_row_avx512(const double* s, size_t n, const double* xdiv,
                                                                   double ydiv, int32_t* out) {
  const __m512d lo = _mm512_set1_pd(std::numeric_limits<int32_t>::min());
  const __m512d hi = _mm512_set1_pd(std::numeric_limits<int32_t>::max());
  const __m512d yd = _mm512_set1_pd(ydiv);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m512d v = _mm512_loadu_pd(s + i);
    if (xdiv != nullptr) v = _mm512_div_pd(v, _mm512_mul_pd(yd, _mm512_loadu_pd(xdiv + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvtpd_epi32(_mm512_min_pd(_mm512_max_pd(v, lo), hi)));
  }
  return i;
}
#pragma GCC diagnostic pop
#endif

// The horizontal taps of a row laid out for vectors of `lanes` elements: block b holds elements
// [b * lanes, (b + 1) * lanes) of the destination row (x * cn + c), tap k of its lane j reading
// acc[base[b] + off[(b * kmax + k) * lanes + j]] with weight w[same].  Elements with fewer than
// kmax taps (area) are padded and their extra taps skipped by count; the lanes past the row read
// acc[base] with weight 0.  A block whose taps lie within one or two vectors from its base reads
// them and permutes (mode 1 or 2), else it gathers (mode 0).
template <class W>
struct LaneTaps {
  size_t n = 0, blocks = 0;
  int lanes = 1, kmin = 0, kmax = 0;
  std::vector<int> base;
  std::vector<uint8_t> mode;
  std::vector<int32_t> off, count;
  std::vector<W> w;
};

template <class W>
LaneTaps<W> lane_taps(const Taps& tx, int cn, int lanes) {
  LaneTaps<W> t;
  const int cols = static_cast<int>(tx.start.size()) - 1;
  t.n = static_cast<size_t>(cols) * cn;
  t.lanes = lanes;
  t.blocks = (t.n + lanes - 1) / lanes;
  t.kmin = std::numeric_limits<int>::max();
  for (int x = 0; x < cols; ++x) {
    const int k = tx.start[static_cast<size_t>(x) + 1] - tx.start[static_cast<size_t>(x)];
    t.kmin = std::min(t.kmin, k);
    t.kmax = std::max(t.kmax, k);
  }
  const size_t kmax = static_cast<size_t>(t.kmax), L = static_cast<size_t>(lanes);
  t.base.assign(t.blocks, 0);
  t.mode.assign(t.blocks, 0);
  t.off.assign(t.blocks * kmax * L, 0);
  t.w.assign(t.blocks * kmax * L, W(0));
  t.count.assign(t.blocks * L, 0);
  for (size_t b = 0; b < t.blocks; ++b) {
    int lo = std::numeric_limits<int>::max(), hi = 0;
    for (size_t j = 0; j < L && b * L + j < t.n; ++j) {
      const size_t e = b * L + j, x = e / cn, c = e % cn;
      for (int k = tx.start[x]; k < tx.start[x + 1]; ++k) {
        lo = std::min(lo, tx.idx[static_cast<size_t>(k)] * cn + static_cast<int>(c));
        hi = std::max(hi, tx.idx[static_cast<size_t>(k)] * cn + static_cast<int>(c));
      }
    }
    t.base[b] = lo;
    t.mode[b] = hi - lo < lanes ? 1 : (hi - lo < 2 * lanes ? 2 : 0);
    for (size_t j = 0; j < L && b * L + j < t.n; ++j) {
      const size_t e = b * L + j, x = e / cn, c = e % cn;
      const int k0 = tx.start[x], k1 = tx.start[x + 1];
      t.count[b * L + j] = k1 - k0;
      for (int k = k0; k < k1; ++k) {
        const size_t at = (b * kmax + static_cast<size_t>(k - k0)) * L + j;
        t.off[at] = tx.idx[static_cast<size_t>(k)] * cn + static_cast<int>(c) - lo;
        t.w[at] = static_cast<W>(tx.w[static_cast<size_t>(k)]);
      }
    }
  }
  return t;
}

// The horizontal taps of one row, lane by lane in the reference's order.
OVIX_CPU_CLONES_T((class W), (W), void, row_taps, (const W* acc, const LaneTaps<W>& t, W* out), (acc, t, out)) {
  const size_t L = static_cast<size_t>(t.lanes), kmax = static_cast<size_t>(t.kmax);
  for (size_t b = 0; b < t.blocks; ++b) {
    const W* a = acc + t.base[b];
    const int32_t* off = t.off.data() + b * kmax * L;
    const W* w = t.w.data() + b * kmax * L;
    for (size_t j = 0; j < L; ++j) {
      const int count = t.count[b * L + j];
      W sum = 0;
      for (int k = 0; k < count; ++k) sum += w[static_cast<size_t>(k) * L + j] * a[off[static_cast<size_t>(k) * L + j]];
      out[b * L + j] = sum;
    }
  }
}

#if defined(__x86_64__)
// sum + w * v (mul then add, as the reference), in the lanes whose elements have more than k
// taps when not all of them do.
OVIX_TARGET_AVX2 inline __m256 add_tap(__m256 sum, const float* w, __m256 v, int k, int kmin,
                                                      __m256i count) {
  const __m256 s = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(w), v));
  if (k < kmin) return s;
  return _mm256_blendv_ps(sum, s, _mm256_castsi256_ps(_mm256_cmpgt_epi32(count, _mm256_set1_epi32(k))));
}

// row_taps in eight float lanes over R rows at once, which share the tables' loads.  K is the
// number of taps when all elements have it (linear, cubic), else 0.
template <int K, int R>
OVIX_TARGET_AVX2 void row_taps_avx2(const float* const* acc, const LaneTaps<float>& t,
                                                   float* const* out) {
  const int kmax = K > 0 ? K : t.kmax, kmin = K > 0 ? K : t.kmin;
  for (size_t b = 0; b < t.blocks; ++b) {
    const int32_t* off = t.off.data() + b * static_cast<size_t>(kmax) * 8;
    const float* w = t.w.data() + b * static_cast<size_t>(kmax) * 8;
    const __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.count.data() + b * 8));
    __m256 sum[R], lo[R], hi[R];
    for (int r = 0; r < R; ++r) sum[r] = _mm256_setzero_ps();
    if (t.mode[b] == 1) {
      for (int r = 0; r < R; ++r) lo[r] = _mm256_loadu_ps(acc[r] + t.base[b]);
      for (int k = 0; k < kmax; ++k) {
        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(off + k * 8));
        for (int r = 0; r < R; ++r) sum[r] = add_tap(sum[r], w + k * 8, _mm256_permutevar8x32_ps(lo[r], i), k, kmin, count);
      }
    } else if (t.mode[b] == 2) {
      for (int r = 0; r < R; ++r) {
        lo[r] = _mm256_loadu_ps(acc[r] + t.base[b]);
        hi[r] = _mm256_loadu_ps(acc[r] + t.base[b] + 8);
      }
      for (int k = 0; k < kmax; ++k) {
        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(off + k * 8));
        const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(i, 28));
        for (int r = 0; r < R; ++r) {
          const __m256 v =
              _mm256_blendv_ps(_mm256_permutevar8x32_ps(lo[r], i), _mm256_permutevar8x32_ps(hi[r], i), upper);
          sum[r] = add_tap(sum[r], w + k * 8, v, k, kmin, count);
        }
      }
    } else {
      const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
      for (int k = 0; k < kmax; ++k) {
        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(off + k * 8));
        for (int r = 0; r < R; ++r) {
          const __m256 v = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), acc[r] + t.base[b], i, all, 4);
          sum[r] = add_tap(sum[r], w + k * 8, v, k, kmin, count);
        }
      }
    }
    for (int r = 0; r < R; ++r) _mm256_storeu_ps(out[r] + b * 8, sum[r]);
  }
}

// GCC 12 takes the undefined pass-through operand of the unmasked AVX-512 conversions and
// permutes for an uninitialised read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// row_taps in sixteen float lanes over R rows at once, a window of two vectors permuted in one
// step.
template <int K, int R>
OVIX_TARGET_AVX512 void row_taps_avx512(const float* const* acc, const LaneTaps<float>& t,
                                                                float* const* out) {
  const int kmax = K > 0 ? K : t.kmax, kmin = K > 0 ? K : t.kmin;
  for (size_t b = 0; b < t.blocks; ++b) {
    const int32_t* off = t.off.data() + b * static_cast<size_t>(kmax) * 16;
    const float* w = t.w.data() + b * static_cast<size_t>(kmax) * 16;
    const __m512i count = _mm512_loadu_si512(t.count.data() + b * 16);
    const bool window = t.mode[b] != 0;
    __m512 sum[R], lo[R], hi[R];
    for (int r = 0; r < R; ++r) {
      sum[r] = _mm512_setzero_ps();
      lo[r] = window ? _mm512_loadu_ps(acc[r] + t.base[b]) : _mm512_setzero_ps();
      hi[r] = window ? _mm512_loadu_ps(acc[r] + t.base[b] + 16) : _mm512_setzero_ps();
    }
    for (int k = 0; k < kmax; ++k) {
      const __m512i i = _mm512_loadu_si512(off + k * 16);
      const __m512 wk = _mm512_loadu_ps(w + k * 16);
      const __mmask16 more = k < kmin ? __mmask16(0xffff) : _mm512_cmpgt_epi32_mask(count, _mm512_set1_epi32(k));
      for (int r = 0; r < R; ++r) {
        const __m512 v = window ? _mm512_permutex2var_ps(lo[r], i, hi[r])
                                : _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xffff, i, acc[r] + t.base[b], 4);
        const __m512 p = _mm512_mul_ps(wk, v);
        sum[r] = k < kmin ? _mm512_add_ps(sum[r], p) : _mm512_mask_add_ps(sum[r], more, sum[r], p);
      }
    }
    for (int r = 0; r < R; ++r) _mm512_storeu_ps(out[r] + b * 16, sum[r]);
  }
}

// The same in eight double lanes (32-bit integer and double images).
template <int K, int R>
OVIX_TARGET_AVX512 void row_taps_avx512(const double* const* acc, const LaneTaps<double>& t,
                                                                double* const* out) {
  const int kmax = K > 0 ? K : t.kmax, kmin = K > 0 ? K : t.kmin;
  for (size_t b = 0; b < t.blocks; ++b) {
    const int32_t* off = t.off.data() + b * static_cast<size_t>(kmax) * 8;
    const double* w = t.w.data() + b * static_cast<size_t>(kmax) * 8;
    const __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.count.data() + b * 8));
    const bool window = t.mode[b] != 0;
    __m512d sum[R], lo[R], hi[R];
    for (int r = 0; r < R; ++r) {
      sum[r] = _mm512_setzero_pd();
      lo[r] = window ? _mm512_loadu_pd(acc[r] + t.base[b]) : _mm512_setzero_pd();
      hi[r] = window ? _mm512_loadu_pd(acc[r] + t.base[b] + 8) : _mm512_setzero_pd();
    }
    for (int k = 0; k < kmax; ++k) {
      const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(off + k * 8));
      const __m512i i64 = _mm512_cvtepi32_epi64(i);
      const __m512d wk = _mm512_loadu_pd(w + k * 8);
      const __mmask8 more = k < kmin ? __mmask8(0xff) : _mm256_cmpgt_epi32_mask(count, _mm256_set1_epi32(k));
      for (int r = 0; r < R; ++r) {
        const __m512d v = window ? _mm512_permutex2var_pd(lo[r], i64, hi[r])
                                 : _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff, i, acc[r] + t.base[b], 8);
        const __m512d p = _mm512_mul_pd(wk, v);
        sum[r] = k < kmin ? _mm512_add_pd(sum[r], p) : _mm512_mask_add_pd(sum[r], more, sum[r], p);
      }
    }
    for (int r = 0; r < R; ++r) _mm512_storeu_pd(out[r] + b * 8, sum[r]);
  }
}
#pragma GCC diagnostic pop

// row_taps in four double lanes, gathered.
OVIX_TARGET_AVX2 void row_taps_avx2_double(const double* acc, const LaneTaps<double>& t, double* out) {
  const int kmax = t.kmax, kmin = t.kmin;
  for (size_t b = 0; b < t.blocks; ++b) {
    const double* a = acc + t.base[b];
    const int32_t* off = t.off.data() + b * static_cast<size_t>(kmax) * 4;
    const double* w = t.w.data() + b * static_cast<size_t>(kmax) * 4;
    const __m128i count = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.count.data() + b * 4));
    __m256d sum = _mm256_setzero_pd();
    for (int k = 0; k < kmax; ++k) {
      const __m256d v = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), a,
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(off + k * 4)),
                                                 _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
      const __m256d s = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(w + k * 4), v));
      sum = k < kmin ? s
                     : _mm256_blendv_pd(sum, s, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpgt_epi32(count, _mm_set1_epi32(k)))));
    }
    _mm256_storeu_pd(out + b * 4, sum);
  }
}
#endif

// The generic taps with the rows in vectors: the vertical taps over the source row, the
// horizontal taps in lanes, then the row's stores.  The same bits as resize_rows.
template <class T>
void resize_rows_lanes(const Mat& src, Mat& dst, const Taps& tx, const Taps& ty, detail::ResizeForm form) {
  using W = detail::Acc<T>;
  const int cn = src.channels();
  const size_t swidth = static_cast<size_t>(src.cols) * cn;
  const std::vector<W> wy(ty.w.begin(), ty.w.end());
  const bool vectors = form != detail::ResizeForm::kPortable && detail::avx2_kernels_available();
  const bool wide = vectors && form == detail::ResizeForm::kBest && detail::avx512_kernels_available();
  constexpr int kVector = std::is_same_v<W, float> ? 8 : 4;  // lanes of a 256-bit vector
  const LaneTaps<W> taps = lane_taps<W>(tx, cn, wide ? 2 * kVector : kVector);
  std::vector<double> xdiv;
  if (!tx.div.empty()) {
    xdiv.resize(taps.n);
    for (size_t e = 0; e < taps.n; ++e) xdiv[e] = tx.div[e / cn];
  }
  // The horizontal taps of `rows` rows (kRows at once where the kernels take several).
  constexpr int kRows = 4;
  const auto horizontal = [&](const W* const* acc, W* const* sums, int rows) {
#if defined(__x86_64__)
    const int k = taps.kmin == taps.kmax && (taps.kmax == 2 || taps.kmax == 4) ? taps.kmax : 0;
    if (wide && rows == kRows) {
      return k == 2 ? row_taps_avx512<2, kRows>(acc, taps, sums)
                    : (k == 4 ? row_taps_avx512<4, kRows>(acc, taps, sums) : row_taps_avx512<0, kRows>(acc, taps, sums));
    }
    if constexpr (std::is_same_v<W, float>) {
      if (vectors && !wide && rows == kRows) {
        return k == 2 ? row_taps_avx2<2, kRows>(acc, taps, sums)
                      : (k == 4 ? row_taps_avx2<4, kRows>(acc, taps, sums) : row_taps_avx2<0, kRows>(acc, taps, sums));
      }
    }
#endif
    for (int r = 0; r < rows; ++r) {
#if defined(__x86_64__)
      if (wide) {
        row_taps_avx512<0, 1>(acc + r, taps, sums + r);
        continue;
      }
      if (vectors) {
        if constexpr (std::is_same_v<W, float>) {
          row_taps_avx2<0, 1>(acc + r, taps, sums + r);
        } else {
          row_taps_avx2_double(acc[r], taps, sums[r]);
        }
        continue;
      }
#endif
      row_taps(acc[r], taps, sums[r]);
    }
  };
  const size_t acc_len = swidth + 32;  // two vectors past the row for the windows of its last blocks
  const size_t sums_len = taps.blocks * static_cast<size_t>(taps.lanes);
  auto band = [&](int y0, int y1) {
    std::vector<W> acc(acc_len * kRows, W(0)), sums(sums_len * kRows);
    W* accs[kRows];
    W* sum_rows[kRows];
    for (int r = 0; r < kRows; ++r) {
      accs[r] = acc.data() + acc_len * r;
      sum_rows[r] = sums.data() + sums_len * r;
    }
    for (int y = y0; y < y1; y += kRows) {
      const int rows = std::min(kRows, y1 - y);
      for (int r = 0; r < rows; ++r) {
        const int k0 = ty.start[static_cast<size_t>(y + r)], k1 = ty.start[static_cast<size_t>(y + r) + 1];
        if (k0 == k1) std::fill(accs[r], accs[r] + swidth, W(0));
        for (int k = k0; k < k1; ++k) {
          const T* p = reinterpret_cast<const T*>(src.data + static_cast<size_t>(ty.idx[static_cast<size_t>(k)]) *
                                                                 src.step.p[0]);
          if (k == k0) {
            first_row_tap(p, wy[static_cast<size_t>(k)], accs[r], swidth);
          } else {
            next_row_tap(p, wy[static_cast<size_t>(k)], accs[r], swidth);
          }
        }
      }
      horizontal(accs, sum_rows, rows);
      for (int r = 0; r < rows; ++r) {
        const double* xd = xdiv.empty() ? nullptr : xdiv.data();
        const double yd = xdiv.empty() ? 1.0 : ty.div[static_cast<size_t>(y + r)];
        T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y + r) * dst.step.p[0]);
        const W* s = sum_rows[r];
        size_t done = 0;
#if defined(__x86_64__)
        if constexpr (std::is_integral_v<T>) {
          if (wide) {
            done = store_row_avx512(s, taps.n, xd, yd, out);
          } else if (vectors) {
            done = store_row_avx2(s, taps.n, xd, yd, out);
          }
        }
#endif
        store_row(s + done, taps.n - done, xd == nullptr ? nullptr : xd + done, yd, out + done);
      }
    }
  };
  detail::run_row_bands(dst.rows, swidth * sizeof(W) * 4, detail::RowBandFn(band));
}

// Byte elements picked in blocks of `lanes` from a window of `window` bytes of the source row:
// block b reads the window at base[b] (-1: its bytes lie too far apart, copied one by one) and
// takes bytes picks[b * lanes + j].  A window never reaches past the row.  The same for every row.
struct ByteWindows {
  int lanes = 0;
  std::vector<int> base;
  std::vector<uint8_t> picks;
};

ByteWindows byte_windows(const std::vector<size_t>& offsets, size_t row_bytes, int lanes, int window) {
  ByteWindows w;
  w.lanes = lanes;
  const size_t L = static_cast<size_t>(lanes), blocks = offsets.size() / L;
  w.base.assign(blocks, -1);
  w.picks.assign(blocks * L, 0);
  if (row_bytes < static_cast<size_t>(window)) return w;
  for (size_t b = 0; b < blocks; ++b) {
    const auto [lo, hi] = std::minmax_element(offsets.begin() + b * L, offsets.begin() + (b + 1) * L);
    const size_t base = std::min(*lo, row_bytes - window);
    if (*hi - base >= static_cast<size_t>(window)) continue;
    w.base[b] = static_cast<int>(base);
    for (size_t j = 0; j < L; ++j) w.picks[b * L + j] = static_cast<uint8_t>(offsets[b * L + j] - base);
  }
  return w;
}

void pick_bytes(const uint8_t* row, const size_t* offsets, size_t n, uint8_t* out) {
  for (size_t x = 0; x < n; ++x) out[x] = row[offsets[x]];
}

#if defined(__x86_64__)
// pick_bytes over windows of 16 bytes, one byte shuffle per block of 16.
OVIX_TARGET_AVX2 void pick_bytes_avx2(const uint8_t* row, const std::vector<size_t>& offsets,
                                                     const ByteWindows& w, uint8_t* out) {
  for (size_t b = 0; b < w.base.size(); ++b) {
    if (w.base[b] < 0) {
      pick_bytes(row, offsets.data() + b * 16, 16, out + b * 16);
      continue;
    }
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + w.base[b]));
    const __m128i picks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.picks.data() + b * 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b * 16), _mm_shuffle_epi8(window, picks));
  }
  const size_t done = w.base.size() * 16;
  pick_bytes(row, offsets.data() + done, offsets.size() - done, out + done);
}

// pick_bytes over windows of 128 bytes, one two-register byte permute per block of 64.
OVIX_TARGET_AVX512_VBMI void pick_bytes_vbmi(const uint8_t* row,
                                                                          const std::vector<size_t>& offsets,
                                                                          const ByteWindows& w, uint8_t* out) {
  for (size_t b = 0; b < w.base.size(); ++b) {
    if (w.base[b] < 0) {
      pick_bytes(row, offsets.data() + b * 64, 64, out + b * 64);
      continue;
    }
    const __m512i lo = _mm512_loadu_si512(row + w.base[b]), hi = _mm512_loadu_si512(row + w.base[b] + 64);
    const __m512i picks = _mm512_loadu_si512(w.picks.data() + b * 64);
    _mm512_storeu_si512(out + b * 64, _mm512_permutex2var_epi8(lo, picks, hi));
  }
  const size_t done = w.base.size() * 64;
  pick_bytes(row, offsets.data() + done, offsets.size() - done, out + done);
}
#endif

// Nearest taps of any depth: element copies (bytes picked by shuffles in windows of the row
// where the CPU has them); a destination row that reads the source row of the one before
// it is a copy of that row.
template <class E>
void resize_nearest(const Mat& src, Mat& dst, const Taps& tx, const Taps& ty, detail::ResizeForm form) {
  const size_t esz = src.elem_size(), row_bytes = static_cast<size_t>(dst.cols) * esz;
  std::vector<size_t> offsets(static_cast<size_t>(dst.cols));
  for (size_t x = 0; x < offsets.size(); ++x) offsets[x] = static_cast<size_t>(tx.idx[x]) * esz;
  int kernel = 0;  // 1: AVX2 shuffles, 2: VBMI permutes
  ByteWindows windows;
  std::vector<size_t> bytes;  // the source byte of every destination byte
#if defined(__x86_64__)
  // Elements of up to 8 bytes are picked byte by byte where most blocks find windows (factors
  // above about 1/2); wider elements and stronger reductions copy elements.
  {
    const bool vectors = form != detail::ResizeForm::kReference && form != detail::ResizeForm::kPortable;
    const size_t src_bytes = static_cast<size_t>(src.cols) * esz;
    if (vectors && esz <= 8 && detail::avx2_kernels_available()) {
      bytes.resize(row_bytes);
      for (size_t x = 0; x < offsets.size(); ++x) {
        for (size_t c = 0; c < esz; ++c) bytes[x * esz + c] = offsets[x] + c;
      }
      if (form == detail::ResizeForm::kBest && detail::avx512_vbmi_kernels_available()) {
        kernel = 2;
        windows = byte_windows(bytes, src_bytes, 64, 128);
      } else {
        kernel = 1;
        windows = byte_windows(bytes, src_bytes, 16, 16);
      }
      const auto windowed = std::count_if(windows.base.begin(), windows.base.end(), [](int b) { return b >= 0; });
      if (2 * static_cast<size_t>(windowed) < windows.base.size() || windows.base.empty()) kernel = 0;
    }
  }
#else
  (void)form;
#endif
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      unsigned char* out = dst.data + static_cast<size_t>(y) * dst.step.p[0];
      const int sy = ty.idx[static_cast<size_t>(y)];
      if (y > y0 && sy == ty.idx[static_cast<size_t>(y) - 1]) {
        std::memcpy(out, out - dst.step.p[0], row_bytes);
        continue;
      }
      const unsigned char* row = src.data + static_cast<size_t>(sy) * src.step.p[0];
#if defined(__x86_64__)
      if (kernel == 2) {
        pick_bytes_vbmi(row, bytes, windows, out);
        continue;
      }
      if (kernel == 1) {
        pick_bytes_avx2(row, bytes, windows, out);
        continue;
      }
#endif
      for (size_t x = 0; x < offsets.size(); ++x) {
        if constexpr (std::is_void_v<E>) {
          std::memcpy(out + x * esz, row + offsets[x], esz);
        } else {
          std::memcpy(out + x * sizeof(E), row + offsets[x], sizeof(E));
        }
      }
    }
  };
  detail::run_row_bands(dst.rows, row_bytes * 2, detail::RowBandFn(band));
}

// Row k of an 8-bit row resampled by the two taps of each element (offsets o0, o1, the second
// weighing w1 in kWeightBits bits) into 16-bit values with kRowBits fraction bits.
OVIX_CPU_CLONES(void, resample_row_u8,
                (const uint8_t* row, const int* o0, const int* o1, const int* w1, size_t n, uint16_t* out),
                (row, o0, o1, w1, n, out)) {
  constexpr int shift = detail::kWeightBits - detail::kRowBits;
  for (size_t k = 0; k < n; ++k) {
    const int a = row[o0[k]], b = row[o1[k]];
    out[k] = static_cast<uint16_t>((a * detail::kWeightOne + (b - a) * w1[k] + (1 << (shift - 1))) >> shift);
  }
}

// The elements of a row in blocks of eight whose taps all lie in 16 bytes of the row: the
// blocks of an enlarging resize, read with one load and one byte shuffle instead of sixteen
// scattered loads.  The same for every row.
struct WindowBlocks {
  std::vector<int> base;        // the first byte of block b's window, or -1: taps too far apart
  std::vector<uint8_t> picks;   // 16 per block: the windows' bytes of the first taps, then of the second
};

WindowBlocks window_blocks(const std::vector<int>& o0, const std::vector<int>& o1, size_t row_bytes) {
  WindowBlocks w;
  const size_t blocks = o0.size() / 8;
  w.base.assign(blocks, -1);
  w.picks.assign(blocks * 16, 0);
  for (size_t b = 0; b < blocks; ++b) {
    int lo = o0[b * 8], hi = lo;
    for (size_t k = b * 8; k < b * 8 + 8; ++k) {
      lo = std::min({lo, o0[k], o1[k]});
      hi = std::max({hi, o0[k], o1[k]});
    }
    if (hi - lo >= 16 || static_cast<size_t>(lo) + 16 > row_bytes) continue;  // the window stays in the row
    w.base[b] = lo;
    for (size_t k = 0; k < 8; ++k) {
      w.picks[b * 16 + k] = static_cast<uint8_t>(o0[b * 8 + k] - lo);
      w.picks[b * 16 + 8 + k] = static_cast<uint8_t>(o1[b * 8 + k] - lo);
    }
  }
  return w;
}

#if defined(__x86_64__)
// resample_row_u8 with the taps of the blocks that have windows picked by byte shuffles; the
// same arithmetic in 32-bit lanes.
OVIX_TARGET_AVX2 void resample_row_u8_windows(const uint8_t* row, const int* o0, const int* o1,
                                                             const int* w1, size_t n, const WindowBlocks& w,
                                                             uint16_t* out) {
  constexpr int shift = detail::kWeightBits - detail::kRowBits;
  const __m256i half = _mm256_set1_epi32(1 << (shift - 1));
  for (size_t b = 0; b < w.base.size(); ++b) {
    const size_t k = b * 8;
    if (w.base[b] < 0) {
      resample_row_u8(row, o0 + k, o1 + k, w1 + k, 8, out + k);
      continue;
    }
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + w.base[b]));
    const __m128i taps =
        _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.picks.data() + b * 16)));
    const __m256i a = _mm256_cvtepu8_epi32(taps), bb = _mm256_cvtepu8_epi32(_mm_srli_si128(taps, 8));
    const __m256i wk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + k));
    const __m256i v = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(a, detail::kWeightBits),
                                          _mm256_mullo_epi32(_mm256_sub_epi32(bb, a), wk)),
                         half),
        shift);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(packed));
  }
  const size_t done = w.base.size() * 8;
  resample_row_u8(row, o0 + done, o1 + done, w1 + done, n - done, out + done);
}
#endif

// Two resampled rows blended with weight w1 (kWeightBits bits) on the second, rounded to 8 bits.
OVIX_CPU_CLONES(void, blend_rows_u8, (const uint16_t* a, const uint16_t* b, uint32_t w1, size_t n, uint8_t* out),
                (a, b, w1, n, out)) {
  constexpr int shift = detail::kWeightBits + detail::kRowBits;
  const uint32_t w0 = detail::kWeightOne - w1;
  for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(detail::round_shift(a[k] * w0 + b[k] * w1, shift));
}

// Linear taps of 8-bit images in fixed point (precision in sampler.h): every source row a band
// needs is resampled horizontally once into one of two 16-bit rows, and each destination row
// blends two of them.
void resize_linear_u8(const Mat& src, Mat& dst, const Taps& tx, const Taps& ty) {
  const int cn = src.channels();
  const size_t n = static_cast<size_t>(dst.cols) * cn;
  const auto weight = [](double w) { return static_cast<int>(std::lround(w * detail::kWeightOne)); };
  std::vector<int> o0(n), o1(n), w1(n);
  for (int x = 0; x < dst.cols; ++x) {
    const size_t k = static_cast<size_t>(tx.start[static_cast<size_t>(x)]);
    for (int c = 0; c < cn; ++c) {
      const size_t e = static_cast<size_t>(x) * cn + c;
      o0[e] = tx.idx[k] * cn + c;
      o1[e] = tx.idx[k + 1] * cn + c;
      w1[e] = weight(tx.w[k + 1]);
    }
  }
  const WindowBlocks windows = window_blocks(o0, o1, static_cast<size_t>(src.cols) * cn);
  const bool shuffles = detail::avx2_kernels_available();
  const auto resample = [&](const uint8_t* row, uint16_t* out) {
#if defined(__x86_64__)
    if (shuffles) {
      resample_row_u8_windows(row, o0.data(), o1.data(), w1.data(), n, windows, out);
      return;
    }
#endif
    resample_row_u8(row, o0.data(), o1.data(), w1.data(), n, out);
  };
  auto band = [&](int y0, int y1) {
    std::vector<uint16_t> rows[2] = {std::vector<uint16_t>(n), std::vector<uint16_t>(n)};
    int held[2] = {-1, -1};
    // The slot holding source row sy, resampled into the slot that does not hold `keep` if needed.
    const auto fetch = [&](int sy, int keep) {
      for (int s = 0; s < 2; ++s) {
        if (held[s] == sy) return s;
      }
      const int s = held[0] == keep ? 1 : 0;
      resample(src.data + static_cast<size_t>(sy) * src.step.p[0], rows[s].data());
      held[s] = sy;
      return s;
    };
    for (int y = y0; y < y1; ++y) {
      const size_t k = static_cast<size_t>(ty.start[static_cast<size_t>(y)]);
      const int sy0 = ty.idx[k], sy1 = ty.idx[k + 1];
      const int s0 = fetch(sy0, sy1), s1 = fetch(sy1, sy0);
      blend_rows_u8(rows[s0].data(), rows[s1].data(), static_cast<uint32_t>(weight(ty.w[k + 1])), n,
                    dst.data + static_cast<size_t>(y) * dst.step.p[0]);
    }
  };
  detail::run_row_bands(dst.rows, n * 4, detail::RowBandFn(band));
}

}  // namespace

namespace detail {

void resize_in_form(const Mat& src, Mat& dst, Size size, int inter, ResizeForm form) {
  dst.create(size.height, size.width, src.type());
  const Taps tx = make_taps(src.cols, size.width, static_cast<double>(src.cols) / size.width, inter);
  const Taps ty = make_taps(src.rows, size.height, static_cast<double>(src.rows) / size.height, inter);
  if (inter == kInterNearest) {
    visit_elem_size(src.elem_size(),
                    [&](auto tag) { resize_nearest<typename decltype(tag)::type>(src, dst, tx, ty, form); });
  } else if (inter == kInterLinear && src.depth() == OV_8U) {
    resize_linear_u8(src, dst, tx, ty);
  } else if (form == ResizeForm::kReference) {
    visit_depth(src.depth(), [&](auto tag) { resize_rows<typename decltype(tag)::type>(src, dst, tx, ty); });
  } else {
    visit_depth(src.depth(),
                [&](auto tag) { resize_rows_lanes<typename decltype(tag)::type>(src, dst, tx, ty, form); });
  }
}

}  // namespace detail

bool resize(const Mat& src_in, Mat& dst, Size dst_size, double x_scale, double y_scale, InterMethod inter_method) {
  static const char* const func = "ovix::resize";
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (inter_method != kInterNearest && inter_method != kInterLinear && inter_method != kInterCubic &&
      inter_method != kInterArea) {
    detail::throw_arguments_error("the interpolation must be kInterNearest, kInterLinear, kInterCubic or kInterArea",
                                  func);
  }
  Size size = dst_size;
  if (size.width <= 0 || size.height <= 0) {
    if (size.width != 0 || size.height != 0)
      detail::throw_arguments_error("the output size must be positive, or empty to use the scales", func);
    if (!(x_scale > 0) || !(y_scale > 0)) {
      detail::throw_arguments_error("without an output size both scales must be positive", func);
    }
    const double w = std::round(src_in.cols * x_scale), h = std::round(src_in.rows * y_scale);
    if (!(w >= 1 && h >= 1 && w <= (1 << 30) && h <= (1 << 30))) {
      detail::throw_arguments_error("the scaled size is out of range", func);
    }
    size = Size(static_cast<int>(w), static_cast<int>(h));
  }
  const Mat src = (dst.u != nullptr && dst.u == src_in.u) ? src_in.clone() : src_in;
  detail::resize_in_form(src, dst, size, inter_method, detail::ResizeForm::kBest);
  return true;
}

}  // namespace ovix
