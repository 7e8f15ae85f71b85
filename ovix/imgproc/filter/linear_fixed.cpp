// The separable filter in integer arithmetic, for 8- and 16-bit integer images.
//
// Each coefficient is an integer times a power of two: exactly so for derivative kernels and
// kernels of halves, quarters, ...; for Gaussian smoothing of 8-bit images the taps are rounded
// to 2^-16 steps, each axis summing to exactly one so that flat areas stay flat, and run in
// 16-bit lanes (the smoothing section below; kernels longer than kSmoothingTaps take 2^-15 steps
// along the rows and column sums rounded to 2^-8 in 32-bit lanes).  Every intermediate sum of
// the exact kernels is an integer, held in 16-bit lanes when its bound allows and in 32-bit
// lanes otherwise, and the output is the sum shifted back with rounding to nearest, ties to
// even.  The exact kernels are taken only where the float engine's sums are exact too (every
// bound below 2^24), so both give the same results bit for bit.  Hand-written AVX2 kernels
// take the 8-bit cases where the CPU has them, with the portable loops' results bit for bit, and
// AVX-512 ones (32 lanes, masked row ends) the smoothing sweeps and the derivatives' column sums.
//
// The column pass comes first: it reads the kernel's rows straight from the source (a ring of
// rows that stays in the first-level cache), and the row pass then runs on one padded row of
// column sums, whose margins come from the border map (the column sums of a border column are
// those of the column it stands for).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/kernels/row_kernels.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/parallel.h"
#include "detail/avx2_lanes.h"
#include "detail/avx512_lanes.h"
#include "engine/filter/linear.h"

namespace ovix {
namespace detail {
namespace {

// acc (=|+=) c0 * p0 + ... for up to four taps in one sweep.
OVIX_CPU_CLONES_T((int N, class S, class W), (N, S, W), void, add_taps,
                  (W* __restrict acc, const S* const* p, const W* c, size_t n, bool first), (acc, p, c, n, first)) {
  const S* __restrict p0 = p[0];
  const S* __restrict p1 = p[N > 1 ? 1 : 0];
  const S* __restrict p2 = p[N > 2 ? 2 : 0];
  const S* __restrict p3 = p[N > 3 ? 3 : 0];
  const W c0 = c[0], c1 = c[N > 1 ? 1 : 0], c2 = c[N > 2 ? 2 : 0], c3 = c[N > 3 ? 3 : 0];
  if (first) {
    for (size_t x = 0; x < n; ++x) {
      W a = static_cast<W>(c0 * static_cast<W>(p0[x]));
      if constexpr (N > 1) a = static_cast<W>(a + c1 * static_cast<W>(p1[x]));
      if constexpr (N > 2) a = static_cast<W>(a + c2 * static_cast<W>(p2[x]));
      if constexpr (N > 3) a = static_cast<W>(a + c3 * static_cast<W>(p3[x]));
      acc[x] = a;
    }
    return;
  }
  for (size_t x = 0; x < n; ++x) {
    W a = acc[x];
    a = static_cast<W>(a + c0 * static_cast<W>(p0[x]));
    if constexpr (N > 1) a = static_cast<W>(a + c1 * static_cast<W>(p1[x]));
    if constexpr (N > 2) a = static_cast<W>(a + c2 * static_cast<W>(p2[x]));
    if constexpr (N > 3) a = static_cast<W>(a + c3 * static_cast<W>(p3[x]));
    acc[x] = a;
  }
}

// What a sweep writes for a sum v: v / 2^drop rounded half up in the lanes (column sums) ...
template <class W>
struct DropBits {
  using type = W;
  explicit DropBits(int bits) : drop(bits), half(static_cast<W>(bits > 0 ? W(1) << (bits - 1) : 0)) {}
  W operator()(W v) const { return static_cast<W>((v + half) >> drop); }
  int drop;
  W half;
};

// ... or the result: (v + delta) / 2^shift rounded to nearest, ties to even, saturated to D.
template <class D>
struct RoundShifted {
  using type = D;
  RoundShifted(int32_t offset, int bits)
      : delta(offset), below_half(bits > 0 ? (int32_t{1} << (bits - 1)) - 1 : 0), odd(bits > 0 ? 1 : 0), shift(bits) {}
  D operator()(int32_t v) const {
    const int32_t s = v + delta;
    int32_t r = (s + below_half + ((s >> shift) & odd)) >> shift;
    r = std::max(r, static_cast<int32_t>(std::numeric_limits<D>::min()));
    r = std::min(r, static_cast<int32_t>(std::numeric_limits<D>::max()));
    return static_cast<D>(r);
  }
  int32_t delta, below_half, odd;
  int shift;
};

// out = store(sum of c[i] * (a[i] +- b[i]) + cm * m): a symmetric kernel (+) or an antisymmetric
// one (-, no middle tap) of up to seven taps in one sweep, with half the multiplications.
OVIX_CPU_CLONES_T((int Pairs, bool Middle, bool Minus, class S, class W, class Store),
                  (Pairs, Middle, Minus, S, W, Store), void, add_pairs,
                  (typename Store::type* __restrict out, const S* const* a, const S* const* b, const W* c, const S* m,
                   W cm, size_t n, Store store),
                  (out, a, b, c, m, cm, n, store)) {
  const S* __restrict a0 = a[0];
  const S* __restrict b0 = b[0];
  const S* __restrict a1 = a[Pairs > 1 ? 1 : 0];
  const S* __restrict b1 = b[Pairs > 1 ? 1 : 0];
  const S* __restrict a2 = a[Pairs > 2 ? 2 : 0];
  const S* __restrict b2 = b[Pairs > 2 ? 2 : 0];
  const S* __restrict mid = m;
  const W c0 = c[0], c1 = c[Pairs > 1 ? 1 : 0], c2 = c[Pairs > 2 ? 2 : 0];
  auto term = [](W k, S x, S y) {
    return static_cast<W>(k * (Minus ? static_cast<W>(x) - static_cast<W>(y) : static_cast<W>(x) + static_cast<W>(y)));
  };
  for (size_t x = 0; x < n; ++x) {
    W v = term(c0, a0[x], b0[x]);
    if constexpr (Pairs > 1) v = static_cast<W>(v + term(c1, a1[x], b1[x]));
    if constexpr (Pairs > 2) v = static_cast<W>(v + term(c2, a2[x], b2[x]));
    if constexpr (Middle) v = static_cast<W>(v + cm * static_cast<W>(mid[x]));
    out[x] = store(v);
  }
}

OVIX_CPU_CLONES_T((class W), (W), void, drop_bits, (W * v, size_t n, int drop), (v, n, drop)) {
  const W half = static_cast<W>(W(1) << (drop - 1));
  for (size_t x = 0; x < n; ++x) v[x] = static_cast<W>((v[x] + half) >> drop);
}

// One pass of a kernel over rows p[0 .. k) (p[i] the row of coefficient c[i]): paired when the
// kernel is symmetric or antisymmetric and short, tap by tap otherwise.
template <class S, class W>
class Pass {
 public:
  // Results are divided by 2^drop, rounded (half up).
  explicit Pass(const std::vector<int64_t>& k, int drop = 0) : k_(k.begin(), k.end()), drop_(drop) {
    const size_t n = k_.size(), half = n / 2;
    bool sym = true, anti = true;
    for (size_t i = 0; i < half; ++i) {
      sym = sym && k_[i] == k_[n - 1 - i];
      anti = anti && k_[i] == -k_[n - 1 - i];
    }
    anti = anti && (n % 2 == 0 || k_[half] == 0);
    pairs_ = (sym || anti) && n >= 2 && half <= 3 ? static_cast<int>(half) : 0;
    minus_ = !sym && anti;
    middle_ = n % 2 == 1 && k_[half] != 0;
    for (size_t i = 0; i < n; ++i)
      if (k_[i] != 0) nonzero_.push_back(i);
  }

  void operator()(W* acc, const S* const* p, size_t n) const {
    // Paired sweeps for bytes and for the row pass; the rarer 16-bit and signed sources take
    // the taps one by one, which keeps this unit's instantiations few.
    if constexpr (std::is_same_v<S, uint8_t> || std::is_same_v<S, W>) {
      if (pairs_ > 0) {
      const size_t k = k_.size();
      const S* a[3] = {p[0], p[pairs_ > 1 ? 1 : 0], p[pairs_ > 2 ? 2 : 0]};
      const S* b[3] = {p[k - 1], p[pairs_ > 1 ? k - 2 : k - 1], p[pairs_ > 2 ? k - 3 : k - 1]};
      const S* m = p[k / 2];
      const W cm = k_[k / 2];
      switch (pairs_ * 4 + (middle_ ? 2 : 0) + (minus_ ? 1 : 0)) {
#define OVIX_PAIRS_CASE(P, M, N) \
  case P * 4 + M * 2 + N:        \
    return add_pairs<P, M, N, S, W>(acc, a, b, k_.data(), m, cm, n, DropBits<W>(drop_));
        OVIX_PAIRS_CASE(1, 0, 0) OVIX_PAIRS_CASE(1, 1, 0) OVIX_PAIRS_CASE(1, 0, 1)
        OVIX_PAIRS_CASE(2, 0, 0) OVIX_PAIRS_CASE(2, 1, 0) OVIX_PAIRS_CASE(2, 0, 1)
        OVIX_PAIRS_CASE(3, 0, 0) OVIX_PAIRS_CASE(3, 1, 0) OVIX_PAIRS_CASE(3, 0, 1)
#undef OVIX_PAIRS_CASE
          default:
            break;
        }
      }
    }
    if (nonzero_.empty()) {
      std::fill(acc, acc + n, W(0));
      return;
    }
    const S* taps[4];
    W c[4];
    for (size_t i = 0; i < nonzero_.size(); i += 4) {
      const size_t count = std::min<size_t>(4, nonzero_.size() - i);
      for (size_t j = 0; j < count; ++j) taps[j] = p[nonzero_[i + j]], c[j] = k_[nonzero_[i + j]];
      switch (count) {
        case 1:
          add_taps<1, S, W>(acc, taps, c, n, i == 0);
          break;
        case 2:
          add_taps<2, S, W>(acc, taps, c, n, i == 0);
          break;
        case 3:
          add_taps<3, S, W>(acc, taps, c, n, i == 0);
          break;
        default:
          add_taps<4, S, W>(acc, taps, c, n, i == 0);
          break;
      }
    }
    if (drop_ > 0) drop_bits<W>(acc, n, drop_);
  }

  // The pass and store_shifted in one sweep, for odd symmetric kernels in 32-bit lanes with
  // 8-bit results; false for the others.
  template <class D>
  bool store_symmetric(const W* const* p, D* out, size_t n, int32_t delta, int shift) const {
    if constexpr (std::is_same_v<W, int32_t> && sizeof(D) == 1) {
      if (pairs_ == 0 || !middle_ || minus_) return false;
      const size_t k = k_.size();
      const W* a[3] = {p[0], p[pairs_ > 1 ? 1 : 0], p[pairs_ > 2 ? 2 : 0]};
      const W* b[3] = {p[k - 1], p[pairs_ > 1 ? k - 2 : k - 1], p[pairs_ > 2 ? k - 3 : k - 1]};
      const RoundShifted<D> round(delta, shift);
      switch (pairs_) {
        case 1:
          add_pairs<1, true, false, W, W>(out, a, b, k_.data(), p[k / 2], k_[k / 2], n, round);
          return true;
        case 2:
          add_pairs<2, true, false, W, W>(out, a, b, k_.data(), p[k / 2], k_[k / 2], n, round);
          return true;
        default:
          add_pairs<3, true, false, W, W>(out, a, b, k_.data(), p[k / 2], k_[k / 2], n, round);
          return true;
      }
    }
    return false;
  }

 private:
  std::vector<W> k_;
  std::vector<size_t> nonzero_;
  int drop_ = 0;
  int pairs_ = 0;
  bool middle_ = false, minus_ = false;
};

// out = (v + delta) / 2^shift, rounded to nearest with ties to even and saturated for integer
// outputs; exact for float outputs (|v| < 2^24).
OVIX_CPU_CLONES_T((class D, class W), (D, W), void, store_shifted,
                  (const W* __restrict v, D* __restrict out, size_t n, int32_t delta, int shift),
                  (v, out, n, delta, shift)) {
  if constexpr (std::is_floating_point_v<D>) {
    const float unit = std::ldexp(1.0f, -shift);
    for (size_t x = 0; x < n; ++x) out[x] = static_cast<D>(static_cast<float>(static_cast<int32_t>(v[x]) + delta) * unit);
  } else {
    const RoundShifted<D> round(delta, shift);
    for (size_t x = 0; x < n; ++x) out[x] = round(static_cast<int32_t>(v[x]));
  }
}

// The coefficients as integers over 2^shift, the smallest shift (up to 24) that makes every one
// whole; false when there is none.
// The longest kernels of the 16-bit smoothing, whose rounding losses grow with the taps.
constexpr size_t kSmoothingTaps = 31;

bool exact_integers(const std::vector<double>& k, std::vector<int64_t>& out, int& shift) {
  for (shift = 0; shift <= 24; ++shift) {
    bool whole = true;
    for (double v : k) {
      const double s = std::ldexp(v, shift);
      if (!(std::abs(s) < 0x1p30) || s != std::nearbyint(s)) {
        whole = false;
        break;
      }
    }
    if (whole) {
      out.clear();
      for (double v : k) out.push_back(static_cast<int64_t>(std::ldexp(v, shift)));
      return true;
    }
  }
  return false;
}

// Smoothing taps (positive, summing to 1) to the nearest 2^-bits, summing to exactly 2^bits: the
// rounding remainder goes to the middle tap, which keeps a symmetric kernel symmetric.
bool round_smoothing_taps(const std::vector<double>& k, int bits, std::vector<int64_t>& out) {
  double sum = 0;
  for (double v : k) {
    if (!(v >= 0)) return false;
    sum += v;
  }
  if (std::abs(sum - 1) > 1e-9) return false;
  out.clear();
  int64_t total = 0;
  for (double v : k) {
    out.push_back(static_cast<int64_t>(std::nearbyint(std::ldexp(v, bits))));
    total += out.back();
  }
  out[out.size() / 2] += (int64_t{1} << bits) - total;
  return out[out.size() / 2] >= 0;
}

int64_t abs_sum(const std::vector<int64_t>& k) {
  int64_t s = 0;
  for (int64_t v : k) s += v < 0 ? -v : v;
  return s;
}

struct FixedPlan {
  std::vector<int64_t> kx, ky;
  bool smoothing = false;  // rounded taps of 2^-16 for the 16-bit smoothing below (kx, ky)
  int shift = 0;          // of the results
  int column_drop = 0;    // bits dropped from the column sums (rounded)
  int64_t delta = 0;
  bool narrow = false;  // every intermediate fits 16-bit lanes
};

bool plan_fixed(const Mat& src, int ddepth, const SeparableSpec& spec, FixedPlan& plan) {
  const int sd = src.depth();
  if (sd != OV_8U && sd != OV_8S && sd != OV_16U && sd != OV_16S) return false;
  if (ddepth == OV_64F || ddepth == OV_16F || spec.squares) return false;
  const int64_t largest = sd == OV_8U ? 255 : sd == OV_8S ? 128 : sd == OV_16U ? 65535 : 32768;
  int sx = 0, sy = 0;
  int64_t limit = int64_t{1} << 24;  // the float engine's sums are exact below it
  if (!exact_integers(spec.kx, plan.kx, sx) || !exact_integers(spec.ky, plan.ky, sy)) {
    // Rounded taps, for 8-bit smoothing only: kernels of up to kSmoothingTaps taps run in
    // 16-bit lanes (see below); longer ones take 2^-16 steps down the columns, whose sums are
    // rounded to 2^-8 before the 2^-15 steps along the rows, so that every sum fits 32-bit lanes,
    // and stay within 0.01 of the exact means.
    if (!spec.rounded_smoothing || (sd != OV_8U && sd != OV_8S) || ddepth != sd) return false;
    if (spec.kx.size() <= kSmoothingTaps && spec.ky.size() <= kSmoothingTaps && spec.delta == 0 &&
        round_smoothing_taps(spec.kx, 16, plan.kx) && round_smoothing_taps(spec.ky, 16, plan.ky)) {
      plan.smoothing = true;
      return true;
    }
    if (!round_smoothing_taps(spec.kx, 15, plan.kx) || !round_smoothing_taps(spec.ky, 16, plan.ky)) return false;
    sx = 15;
    sy = 16;
    plan.column_drop = 8;
    limit = int64_t{1} << 31;
  }
  plan.shift = sx + sy - plan.column_drop;
  const double delta = std::ldexp(spec.delta, plan.shift);
  if (!(std::abs(delta) < 0x1p24) || delta != std::nearbyint(delta)) return false;
  plan.delta = static_cast<int64_t>(delta);
  const int64_t column = largest * abs_sum(plan.ky);
  const int64_t dropped = plan.column_drop > 0 ? (column + (int64_t{1} << (plan.column_drop - 1))) >> plan.column_drop : column;
  const int64_t bound = dropped * abs_sum(plan.kx);
  const int64_t half = plan.shift > 0 ? int64_t{1} << (plan.shift - 1) : 0;  // added when rounding
  if (column >= limit || bound + std::abs(plan.delta) + half >= limit) return false;
  plan.narrow = bound < (int64_t{1} << 15);
  return true;
}

// ---- Hand-written AVX2 kernels for exact kernels of 8-bit data in 16-bit lanes (derivatives,
// binomial smoothing): the same sums as the int16_t sweeps above, modulo 2^16 whatever the order
// of the additions, and the same rounding shifts, so the same results bit for bit.

// A tap: coefficient c (modulo 2^16) on kernel row (or column) a.
struct WordTap {
  int a;
  int16_t c;
};

std::vector<WordTap> word_taps(const std::vector<int64_t>& k) {
  std::vector<WordTap> taps;
  for (size_t i = 0; i < k.size(); ++i)
    if (k[i] != 0) taps.push_back({static_cast<int>(i), static_cast<int16_t>(static_cast<uint16_t>(k[i] & 0xffff))});
  return taps;
}

#if defined(__x86_64__)

// (s + below_half + ((s >> shift) & odd)) >> shift in 32-bit lanes: RoundShifted without the
// saturation, which the stores do.
struct LaneRounding {
  __m256i below_half, odd;
  __m128i shift;
};

OVIX_TARGET_AVX2_INLINE __m256i round_lanes(__m256i s, const LaneRounding& r) {
  const __m256i odd = _mm256_and_si256(_mm256_sra_epi32(s, r.shift), r.odd);
  return _mm256_sra_epi32(_mm256_add_epi32(_mm256_add_epi32(s, r.below_half), odd), r.shift);
}

OVIX_TARGET_AVX2_INLINE LaneRounding lane_rounding(int shift) {
  LaneRounding r;
  r.below_half = _mm256_set1_epi32(shift > 0 ? (int32_t{1} << (shift - 1)) - 1 : 0);
  r.odd = _mm256_set1_epi32(shift > 0 ? 1 : 0);
  r.shift = _mm_cvtsi32_si128(shift);
  return r;
}

template <class E>
OVIX_TARGET_AVX2_INLINE __m256i load_words(const E* p) {
  if constexpr (sizeof(E) == 1) {
    return avx2::widen_bytes(p);
  } else {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
}

// sum of c[t] * p[t][x .. x + 16) modulo 2^16, for T taps (T = 0: count taps).
template <int T, class E>
OVIX_TARGET_AVX2_INLINE __m256i word_sum(const E* const* p, const __m256i* c,
                                                                       size_t count, size_t x) {
  __m256i acc = _mm256_mullo_epi16(load_words(p[0] + x), c[0]);
  const size_t n = T > 0 ? static_cast<size_t>(T) : count;
  for (size_t t = 1; t < n; ++t) acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(load_words(p[t] + x), c[t]));
  return acc;
}

template <class E>
int16_t word_sum_at(const E* const* p, const int16_t* c, size_t count, size_t x) {
  uint16_t v = 0;
  for (size_t t = 0; t < count; ++t)
    v = static_cast<uint16_t>(v + static_cast<uint32_t>(static_cast<uint16_t>(c[t])) * static_cast<uint16_t>(p[t][x]));
  return static_cast<int16_t>(v);
}

// out[x] = sum of c[t] * rows[t][x] in 16-bit lanes (count >= 1; T > 0 fixes it); `ahead`: the
// row the next call reads first (prefetched).
template <int T, class S>
OVIX_TARGET_AVX2 void column_words(const S* const* rows, const int16_t* c, size_t count, const S* ahead,
                                                  int16_t* out, size_t n) {
  constexpr size_t kMax = 16;
  __m256i k[kMax];
  for (size_t t = 0; t < count; ++t) k[t] = _mm256_set1_epi16(c[t]);
  size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    avx2::prefetch_line(ahead + x);
    for (size_t i = x; i < x + 64; i += 16)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), word_sum<T>(rows, k, count, i));
  }
  for (; x + 16 <= n; x += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), word_sum<T>(rows, k, count, x));
  for (; x < n; ++x) out[x] = word_sum_at(rows, c, count, x);
}

// column_words 32 lanes wide, the last partial vector under a mask.
template <int T, class S>
OVIX_TARGET_AVX512_INLINE __m512i word_sum512(const S* const* p, const __m512i* c, size_t count, size_t x, __mmask32 m) {
  __m512i acc = _mm512_mullo_epi16(avx512::widen_bytes(p[0] + x, m), c[0]);
  const size_t n = T > 0 ? static_cast<size_t>(T) : count;
  for (size_t t = 1; t < n; ++t) acc = _mm512_add_epi16(acc, _mm512_mullo_epi16(avx512::widen_bytes(p[t] + x, m), c[t]));
  return acc;
}

template <int T, class S>
OVIX_TARGET_AVX512 void column_words512(const S* const* rows, const int16_t* c, size_t count, const S* ahead, int16_t* out,
                                 size_t n) {
  constexpr size_t kMax = 16;
  __m512i k[kMax];
  for (size_t t = 0; t < count; ++t) k[t] = _mm512_set1_epi16(c[t]);
  const __mmask32 all = ~__mmask32{0};
  size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
    _mm512_storeu_si512(out + x, word_sum512<T>(rows, k, count, x, all));
    _mm512_storeu_si512(out + x + 32, word_sum512<T>(rows, k, count, x + 32, all));
  }
  for (; x < n; x += 32) {
    const __mmask32 m = n - x >= 32 ? all : avx512::first_lanes(n - x);
    _mm512_mask_storeu_epi16(out + x, m, word_sum512<T>(rows, k, count, x, m));
  }
}

// out[x] = store(sum of c[t] * taps[t][x]) in 16-bit lanes, taps[t] pointing into a padded row;
// `ahead`: the output row of the next call (prefetched).
template <int T, class D>
OVIX_TARGET_AVX2 void row_words(const int16_t* const* taps, const int16_t* c, size_t count,
                                               int32_t delta, int shift, const D* ahead, D* out, size_t n) {
  constexpr size_t kMax = 16;
  __m256i k[kMax];
  for (size_t t = 0; t < count; ++t) k[t] = _mm256_set1_epi16(c[t]);
  const bool plain = delta == 0 && shift == 0 && !std::is_floating_point_v<D>;
  const LaneRounding rounding = lane_rounding(shift);
  const __m256i vdelta = _mm256_set1_epi32(delta);
  const float unit_scalar = std::ldexp(1.0f, -shift);
  const __m256 unit = _mm256_set1_ps(unit_scalar);
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    if (x * sizeof(D) % 64 == 0) avx2::prefetch_line(ahead + x);
    const __m256i acc = word_sum<T>(taps, k, count, x);
    if (plain) {
      if constexpr (!std::is_floating_point_v<D>) avx2::store_words<D>(out + x, acc);
      continue;
    }
    const __m256i s0 = _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(acc)), vdelta);
    const __m256i s1 = _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(acc, 1)), vdelta);
    if constexpr (std::is_floating_point_v<D>) {
      _mm256_storeu_ps(out + x, _mm256_mul_ps(_mm256_cvtepi32_ps(s0), unit));
      _mm256_storeu_ps(out + x + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(s1), unit));
    } else {
      avx2::store_dwords<D>(out + x, round_lanes(s0, rounding), round_lanes(s1, rounding));
    }
  }
  const RoundShifted<D> round(delta, shift);
  for (; x < n; ++x) {
    const int32_t v = word_sum_at(taps, c, count, x);
    if constexpr (std::is_floating_point_v<D>) {
      out[x] = static_cast<D>(static_cast<float>(v + delta) * unit_scalar);
    } else {
      out[x] = round(v);
    }
  }
}

#endif  // __x86_64__

// The exact 8-bit filter in 16-bit lanes with the AVX2 kernels; false when they do not apply.
template <class S, class W, class D>
bool run_words_avx2(const Mat& src, Mat& dst, const FixedPlan& plan, const BorderMap& xmap, const BorderMap& ymap) {
#if defined(__x86_64__)
  if constexpr (sizeof(S) != 1 || !std::is_same_v<W, int16_t>) {
    return false;
  } else {
    const std::vector<WordTap> column_taps = word_taps(plan.ky), row_taps = word_taps(plan.kx);
    if (plan.column_drop != 0 || column_taps.empty() || row_taps.empty() || column_taps.size() > 16 ||
        row_taps.size() > 16)
      return false;
    const size_t cn = static_cast<size_t>(src.channels());
    const size_t width = static_cast<size_t>(src.cols) * cn;
    const std::vector<S> zeros(width, S(0));  // a constant border row
    std::vector<int16_t> cy, cx;
    for (const WordTap& t : column_taps) cy.push_back(t.c);
    for (const WordTap& t : row_taps) cx.push_back(t.c);
    using ColumnFn = void (*)(const S* const*, const int16_t*, size_t, const S*, int16_t*, size_t);
    using RowFn = void (*)(const int16_t* const*, const int16_t*, size_t, int32_t, int, const D*, D*, size_t);
    auto column_kernel = [](size_t count) -> ColumnFn {
      switch (count) {
        case 1: return &column_words<1, S>;
        case 2: return &column_words<2, S>;
        case 3: return &column_words<3, S>;
        case 4: return &column_words<4, S>;
        case 5: return &column_words<5, S>;
        default: return &column_words<0, S>;
      }
    };
    auto row_kernel = [](size_t count) -> RowFn {
      switch (count) {
        case 1: return &row_words<1, D>;
        case 2: return &row_words<2, D>;
        case 3: return &row_words<3, D>;
        case 4: return &row_words<4, D>;
        case 5: return &row_words<5, D>;
        default: return &row_words<0, D>;
      }
    };
    auto column_kernel512 = [](size_t count) -> ColumnFn {
      switch (count) {
        case 1: return &column_words512<1, S>;
        case 2: return &column_words512<2, S>;
        case 3: return &column_words512<3, S>;
        case 4: return &column_words512<4, S>;
        case 5: return &column_words512<5, S>;
        default: return &column_words512<0, S>;
      }
    };
    const ColumnFn columns = avx512_kernels_available() ? column_kernel512(cy.size()) : column_kernel(cy.size());
    const RowFn along_rows = row_kernel(cx.size());

    auto band = [&](int y0, int y1) {
      std::vector<int16_t> padded(xmap.map.size() * cn);
      int16_t* middle = padded.data() + static_cast<size_t>(xmap.before) * cn;
      std::vector<const S*> rows(column_taps.size());
      std::vector<const int16_t*> taps;
      for (const WordTap& t : row_taps) taps.push_back(padded.data() + static_cast<size_t>(t.a) * cn);
      for (int y = y0; y < y1; ++y) {
        for (size_t t = 0; t < rows.size(); ++t) {
          const int sy = ymap[y + column_taps[t].a];
          rows[t] = sy < 0 ? zeros.data() : reinterpret_cast<const S*>(src.data + static_cast<size_t>(sy) * src.step.p[0]);
        }
        const int next = y + 1 < y1 ? ymap[y + 1 + column_taps.back().a] : -1;
        columns(rows.data(), cy.data(), cy.size(),
                next < 0 ? rows[0] : reinterpret_cast<const S*>(src.data + static_cast<size_t>(next) * src.step.p[0]),
                middle, width);
        fill_margins(padded.data(), xmap, static_cast<int>(cn), int16_t{0});
        D* out = reinterpret_cast<D*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
        along_rows(taps.data(), cx.data(), cx.size(), static_cast<int32_t>(plan.delta), plan.shift,
                   y + 1 < y1 ? reinterpret_cast<const D*>(reinterpret_cast<const unsigned char*>(out) + dst.step.p[0]) : out,
                   out, width);
      }
    };
    run_row_bands(src.rows, width * (column_taps.size() + 4), RowBandFn(band));
    return true;
  }
#else
  return false;
#endif
}

// ---- Smoothing of 8-bit images in 16-bit lanes.
//
// The taps are rounded to multiples of 2^-16 summing to one.  Down the columns each term, a pixel
// plus its mirror in a symmetric kernel (or a pixel alone) times 128, is multiplied by its tap
// keeping the high 16 bits of the product: the column sums come in units of 2^-7 grey levels,
// each term rounded down.  Along the rows the same with the sum of two mirrored column sums
// against twice their tap, or a column sum doubled against its own: the row sums come in units of
// 2^-8.  The result adds half a level plus the mean loss of the roundings down (one unit per
// column term, half a unit per row term) and drops the 8 bits.  No sum exceeds the exact one
// (so every sum fits 16 bits and flat areas stay flat), and the results stay within 0.03 grey
// levels plus 0.004 per tap of the exact means, so within one level of the exactly rounded ones
// and equal to them but near ties (on noise, 0.3% of the pixels of a 5x5 kernel differ by one,
// 0.8% of a 31x31 one).  Signed data is lifted by 128 and lowered back.

// s * c / 2^16 rounded down, c <= 2^16.
inline uint32_t high_product(uint32_t s, uint32_t c) { return c == 65536 ? s : (s * c) >> 16; }

// A term: multiplier c on the input a (plus its mirror b, when b >= 0).
struct SmoothTerm {
  int a, b;
  uint32_t c;
};

struct SmoothPlan {
  std::vector<SmoothTerm> columns, rows;
  uint32_t round = 128;  // added to the row sums before dropping 8 bits
  uint16_t border = 0;   // the column sum of constant (zero) pixels
  int lift = 0;          // 128 for signed data
};

// The terms of a kernel, mirrored pairs folded when it is symmetric.  Along the rows the
// multiplier of a pair is twice its tap (a lone input is doubled instead), and a pair whose
// doubled tap would not fit 16 bits stays two terms.
std::vector<SmoothTerm> smoothing_terms(const std::vector<int64_t>& k, bool rows) {
  const int n = static_cast<int>(k.size());
  bool symmetric = true;
  for (int i = 0; i < n / 2; ++i) symmetric = symmetric && k[static_cast<size_t>(i)] == k[static_cast<size_t>(n - 1 - i)];
  std::vector<SmoothTerm> terms;
  for (int i = 0; i < n; ++i) {
    const uint32_t c = static_cast<uint32_t>(k[static_cast<size_t>(i)]);
    if (c == 0) continue;
    const int mirror = n - 1 - i;
    if (symmetric && mirror < i) continue;
    if (symmetric && mirror > i && (!rows || 2 * c < 65536)) {
      terms.push_back({i, mirror, rows ? 2 * c : c});
    } else {
      terms.push_back({i, -1, c});
      if (symmetric && mirror > i) terms.push_back({mirror, -1, c});
    }
  }
  return terms;
}

SmoothPlan plan_smoothing(const FixedPlan& plan, bool is_signed) {
  SmoothPlan p;
  p.columns = smoothing_terms(plan.ky, false);
  p.rows = smoothing_terms(plan.kx, true);
  uint32_t losses = 0;  // in half units of 2^-8
  for (const SmoothTerm& t : p.columns) losses += t.c < 65536 ? 2 : 0;
  for (const SmoothTerm& t : p.rows) losses += t.c < 65536 ? 1 : 0;
  p.round = 128 + losses / 2;
  p.lift = is_signed ? 128 : 0;
  uint32_t border = 0;
  for (const SmoothTerm& t : p.columns) border += high_product(static_cast<uint32_t>(p.lift * (t.b >= 0 ? 2 : 1)) << 7, t.c);
  p.border = static_cast<uint16_t>(border);
  return p;
}

// acc[x] += c * (a[x] + b[x] (+ lifts)) * 128 / 2^16, rounded down.
OVIX_CPU_CLONES_T((class S), (S), void, smooth_column_term,
                  (uint16_t* __restrict acc, const S* __restrict a, const S* __restrict b, uint32_t c, int lift,
                   size_t n),
                  (acc, a, b, c, lift, n)) {
  if (b != nullptr) {
    for (size_t x = 0; x < n; ++x) {
      const uint32_t s = static_cast<uint32_t>(a[x] + b[x] + 2 * lift) << 7;
      acc[x] = static_cast<uint16_t>(acc[x] + high_product(s, c));
    }
  } else {
    for (size_t x = 0; x < n; ++x) {
      const uint32_t s = static_cast<uint32_t>(a[x] + lift) << 7;
      acc[x] = static_cast<uint16_t>(acc[x] + high_product(s, c));
    }
  }
}

// acc[x] += c * (a[x] + b[x], or 2 a[x]) / 2^16, rounded down.
OVIX_CPU_CLONES(void, smooth_row_term,
                (uint16_t* __restrict acc, const uint16_t* a, const uint16_t* b, uint32_t c, size_t n),
                (acc, a, b, c, n)) {
  if (b != nullptr) {
    for (size_t x = 0; x < n; ++x) acc[x] = static_cast<uint16_t>(acc[x] + high_product(uint32_t{a[x]} + b[x], c));
  } else {
    for (size_t x = 0; x < n; ++x) acc[x] = static_cast<uint16_t>(acc[x] + high_product(uint32_t{a[x]} << 1, c));
  }
}

OVIX_CPU_CLONES_T((class D), (D), void, smooth_store,
                  (const uint16_t* __restrict acc, D* __restrict out, uint32_t round, int lift, size_t n),
                  (acc, out, round, lift, n)) {
  for (size_t x = 0; x < n; ++x) out[x] = static_cast<D>(static_cast<int>((acc[x] + round) >> 8) - lift);
}

#if defined(__x86_64__)

// The column and row sweeps of a symmetric kernel of 2 T - 1 taps (T - 1 mirrored pairs, then the
// middle), every multiplier below 2^16, in one pass each: the same sums as the sweeps above.
template <int T, class S>
OVIX_TARGET_AVX2_INLINE __m256i smooth_column_sums(const S* const* a, const S* const* b,
                                                                                 const __m256i* k, __m256i lift1,
                                                                                 __m256i lift2, size_t x) {
  __m256i acc = _mm256_setzero_si256();
  for (int t = 0; t < T - 1; ++t) {
    __m256i s = _mm256_add_epi16(avx2::widen_bytes(a[t] + x), avx2::widen_bytes(b[t] + x));
    if constexpr (std::is_signed_v<S>) s = _mm256_add_epi16(s, lift2);
    acc = _mm256_add_epi16(acc, _mm256_mulhi_epu16(_mm256_slli_epi16(s, 7), k[t]));
  }
  __m256i s = avx2::widen_bytes(a[T - 1] + x);
  if constexpr (std::is_signed_v<S>) s = _mm256_add_epi16(s, lift1);
  return _mm256_add_epi16(acc, _mm256_mulhi_epu16(_mm256_slli_epi16(s, 7), k[T - 1]));
}

// `ahead`: the row the next call will read first (prefetched).
template <int T, class S>
OVIX_TARGET_AVX2 void smooth_columns_avx2(const S* const* a_rows, const S* const* b_rows,
                                                         const uint32_t* c, int lift, const S* ahead, uint16_t* out,
                                                         size_t n) {
  __m256i k[T];
  const S* a[T];
  const S* b[T];
  for (int t = 0; t < T; ++t) {
    k[t] = _mm256_set1_epi16(static_cast<int16_t>(c[t]));
    a[t] = a_rows[t];
    b[t] = b_rows[t];
  }
  const __m256i lift1 = _mm256_set1_epi16(static_cast<int16_t>(lift)), lift2 = _mm256_set1_epi16(static_cast<int16_t>(2 * lift));
  size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    avx2::prefetch_line(ahead + x);
    for (size_t i = 0; i < 64; i += 16)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + i), smooth_column_sums<T, S>(a, b, k, lift1, lift2, x + i));
  }
  for (; x + 16 <= n; x += 16)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), smooth_column_sums<T, S>(a, b, k, lift1, lift2, x));
  for (; x < n; ++x) {
    uint32_t v = 0;
    for (int t = 0; t < T - 1; ++t) v += high_product(static_cast<uint32_t>(a[t][x] + b[t][x] + 2 * lift) << 7, c[t]);
    v += high_product(static_cast<uint32_t>(a[T - 1][x] + lift) << 7, c[T - 1]);
    out[x] = static_cast<uint16_t>(v);
  }
}

// The row sums of 16 outputs from x, before rounding.
template <int T>
OVIX_TARGET_AVX2_INLINE __m256i smooth_row_sums(const uint16_t* const* a,
                                                                              const uint16_t* const* b,
                                                                              const __m256i* k, size_t x) {
  __m256i acc = _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a[T - 1] + x)), 1),
                                   k[T - 1]);
  for (int t = 0; t < T - 1; ++t) {
    const __m256i s = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a[t] + x)),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b[t] + x)));
    acc = _mm256_add_epi16(acc, _mm256_mulhi_epu16(s, k[t]));
  }
  return acc;
}

// The lifted results of row sums in 16-bit lanes.
OVIX_TARGET_AVX2_INLINE __m256i finish_row(__m256i acc, __m256i round) {
  return _mm256_srli_epi16(_mm256_add_epi16(acc, round), 8);
}

// `ahead`: the output row of the next call (prefetched); the stores never stream here.
template <int T, class D>
OVIX_TARGET_AVX2 void smooth_rows_avx2(const uint16_t* const* a_taps, const uint16_t* const* b_taps,
                                                      const uint32_t* c, uint32_t round, int lift, const D* ahead,
                                                      bool /*stream*/, D* out, size_t n) {
  __m256i k[T];
  const uint16_t* a[T];
  const uint16_t* b[T];
  for (int t = 0; t < T; ++t) {
    k[t] = _mm256_set1_epi16(static_cast<int16_t>(c[t]));
    a[t] = a_taps[t];
    b[t] = b_taps[t];
  }
  const __m256i vround = _mm256_set1_epi16(static_cast<int16_t>(round)), vlift = _mm256_set1_epi16(static_cast<int16_t>(lift));
  size_t x = 0;
  for (; x + 32 <= n; x += 32) {
    if (x % 64 == 0) avx2::prefetch_line(ahead + x);
    __m256i r0 = finish_row(smooth_row_sums<T>(a, b, k, x), vround), r1 = finish_row(smooth_row_sums<T>(a, b, k, x + 16), vround);
    __m256i bytes;
    if constexpr (std::is_signed_v<D>) {
      bytes = _mm256_packs_epi16(_mm256_sub_epi16(r0, vlift), _mm256_sub_epi16(r1, vlift));
    } else {
      bytes = _mm256_packus_epi16(r0, r1);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(bytes, 0xD8));
  }
  for (; x + 16 <= n; x += 16)
    avx2::store_words<D>(out + x, _mm256_sub_epi16(finish_row(smooth_row_sums<T>(a, b, k, x), vround), vlift));
  for (; x < n; ++x) {
    uint32_t v = 0;
    for (int t = 0; t < T - 1; ++t) v += high_product(uint32_t{a[t][x]} + b[t][x], c[t]);
    v += high_product(uint32_t{a[T - 1][x]} << 1, c[T - 1]);
    out[x] = static_cast<D>(static_cast<int>(((v & 0xffff) + round) >> 8) - lift);
  }
}

// The same sweeps 32 lanes wide, the last partial vector of a row under a mask.
template <int T, class S>
OVIX_TARGET_AVX512_INLINE __m512i smooth_column_sums512(const S* const* a, const S* const* b, const __m512i* k, __m512i lift1,
                                                 __m512i lift2, size_t x, __mmask32 m) {
  __m512i acc = _mm512_setzero_si512();
  for (int t = 0; t < T - 1; ++t) {
    __m512i s = _mm512_add_epi16(avx512::widen_bytes(a[t] + x, m), avx512::widen_bytes(b[t] + x, m));
    if constexpr (std::is_signed_v<S>) s = _mm512_add_epi16(s, lift2);
    acc = _mm512_add_epi16(acc, _mm512_mulhi_epu16(_mm512_slli_epi16(s, 7), k[t]));
  }
  __m512i s = avx512::widen_bytes(a[T - 1] + x, m);
  if constexpr (std::is_signed_v<S>) s = _mm512_add_epi16(s, lift1);
  return _mm512_add_epi16(acc, _mm512_mulhi_epu16(_mm512_slli_epi16(s, 7), k[T - 1]));
}

template <int T, class S>
OVIX_TARGET_AVX512 void smooth_columns_avx512(const S* const* a_rows, const S* const* b_rows, const uint32_t* c, int lift,
                                       const S* ahead, uint16_t* out, size_t n) {
  __m512i k[T];
  const S* a[T];
  const S* b[T];
  for (int t = 0; t < T; ++t) {
    k[t] = _mm512_set1_epi16(static_cast<int16_t>(c[t]));
    a[t] = a_rows[t];
    b[t] = b_rows[t];
  }
  const __m512i lift1 = _mm512_set1_epi16(static_cast<int16_t>(lift)), lift2 = _mm512_set1_epi16(static_cast<int16_t>(2 * lift));
  const __mmask32 all = ~__mmask32{0};
  size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
    _mm512_storeu_si512(out + x, smooth_column_sums512<T, S>(a, b, k, lift1, lift2, x, all));
    _mm512_storeu_si512(out + x + 32, smooth_column_sums512<T, S>(a, b, k, lift1, lift2, x + 32, all));
  }
  for (; x < n; x += 32) {
    const __mmask32 m = n - x >= 32 ? all : avx512::first_lanes(n - x);
    _mm512_mask_storeu_epi16(out + x, m, smooth_column_sums512<T, S>(a, b, k, lift1, lift2, x, m));
  }
}

// Doubled: the middle multiplier is below 2^15, so that doubling it instead of the column sum
// gives the same product.
template <int T, bool Doubled>
OVIX_TARGET_AVX512_INLINE __m512i smooth_row_sums512(const uint16_t* const* a, const uint16_t* const* b, const __m512i* k,
                                              size_t x, __mmask32 m) {
  const __m512i middle = avx512::load_words(a[T - 1] + x, m);
  __m512i acc = _mm512_mulhi_epu16(Doubled ? middle : _mm512_slli_epi16(middle, 1), k[T - 1]);
  for (int t = 0; t < T - 1; ++t) {
    const __m512i s = _mm512_add_epi16(avx512::load_words(a[t] + x, m), avx512::load_words(b[t] + x, m));
    acc = _mm512_add_epi16(acc, _mm512_mulhi_epu16(s, k[t]));
  }
  return acc;
}

// The rounded results, lowered back for signed data.
template <class D>
OVIX_TARGET_AVX512_INLINE __m512i finish_row512(__m512i acc, __m512i round, __m512i lift) {
  const __m512i r = _mm512_srli_epi16(_mm512_add_epi16(acc, round), 8);
  return std::is_signed_v<D> ? _mm512_sub_epi16(r, lift) : r;
}

// `stream`: the results written around the caches (see avx512::kStreamingBytes; the caller ends
// the band with _mm_sfence), and the next output row not prefetched then.
template <int T, bool Doubled, class D>
OVIX_TARGET_AVX512_INLINE void smooth_rows512(const uint16_t* const* a, const uint16_t* const* b, const __m512i* k,
                                       __m512i round, __m512i lift, const D* ahead, bool stream, D* out, size_t n) {
  const __mmask32 all = ~__mmask32{0};
  size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    if (!stream) _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
    avx512::store_words_pair<D>(out + x, finish_row512<D>(smooth_row_sums512<T, Doubled>(a, b, k, x, all), round, lift),
                                finish_row512<D>(smooth_row_sums512<T, Doubled>(a, b, k, x + 32, all), round, lift),
                                stream);
  }
  for (; x < n; x += 32) {
    const __mmask32 m = n - x >= 32 ? all : avx512::first_lanes(n - x);
    avx512::store_words<D>(out + x, finish_row512<D>(smooth_row_sums512<T, Doubled>(a, b, k, x, m), round, lift), m);
  }
}

template <int T, class D>
OVIX_TARGET_AVX512 void smooth_rows_avx512(const uint16_t* const* a_taps, const uint16_t* const* b_taps, const uint32_t* c,
                                    uint32_t round, int lift, const D* ahead, bool stream, D* out, size_t n) {
  __m512i k[T];
  const uint16_t* a[T];
  const uint16_t* b[T];
  for (int t = 0; t < T; ++t) {
    k[t] = _mm512_set1_epi16(static_cast<int16_t>(c[t]));
    a[t] = a_taps[t];
    b[t] = b_taps[t];
  }
  const __m512i vround = _mm512_set1_epi16(static_cast<int16_t>(round)), vlift = _mm512_set1_epi16(static_cast<int16_t>(lift));
  if (c[T - 1] < 32768) {
    k[T - 1] = _mm512_set1_epi16(static_cast<int16_t>(2 * c[T - 1]));
    smooth_rows512<T, true, D>(a, b, k, vround, vlift, ahead, stream, out, n);
  } else {
    smooth_rows512<T, false, D>(a, b, k, vround, vlift, ahead, stream, out, n);
  }
}

#endif  // __x86_64__

// Whether a kernel's terms suit the one-pass kernels: mirrored pairs then a middle, at most 8
// terms, every multiplier below 2^16.
bool one_pass_terms(const std::vector<SmoothTerm>& terms) {
  if (terms.size() < 2 || terms.size() > 8) return false;
  for (size_t t = 0; t < terms.size(); ++t)
    if ((t + 1 < terms.size()) != (terms[t].b >= 0) || terms[t].c >= 65536) return false;
  return true;
}

template <class S>
void run_smoothing(const Mat& src, Mat& dst, const FixedPlan& fixed, const SeparableSpec& spec, Point anchor) {
  const int kw = static_cast<int>(fixed.kx.size()), kh = static_cast<int>(fixed.ky.size());
  const BorderMap xmap(src.cols, kw, anchor.x, spec.border, "ovix::separable_filter2d");
  const BorderMap ymap(src.rows, kh, anchor.y, spec.border, "ovix::separable_filter2d");
  const SmoothPlan plan = plan_smoothing(fixed, std::is_signed_v<S>);
  const size_t cn = static_cast<size_t>(src.channels());
  const size_t width = static_cast<size_t>(src.cols) * cn;
  const std::vector<S> zeros(width, S(0));  // a constant border row
  const size_t nc = plan.columns.size(), nr = plan.rows.size();
  std::vector<uint32_t> cc, rc;
  for (const SmoothTerm& t : plan.columns) cc.push_back(t.c);
  for (const SmoothTerm& t : plan.rows) rc.push_back(t.c);
  using ColumnFn = void (*)(const S* const*, const S* const*, const uint32_t*, int, const S*, uint16_t*, size_t);
  using RowFn = void (*)(const uint16_t* const*, const uint16_t* const*, const uint32_t*, uint32_t, int, const S*, bool,
                         S*, size_t);
  ColumnFn one_pass_columns = nullptr;
  RowFn one_pass_rows = nullptr;
  bool stream = false;  // the AVX-512 rows of a large output, written around the caches
#if defined(__x86_64__)
  const bool one_pass = spec.hand_written && one_pass_terms(plan.columns) && one_pass_terms(plan.rows);
  if (one_pass && avx512_kernels_available()) {
    static constexpr ColumnFn kColumns[] = {&smooth_columns_avx512<2, S>, &smooth_columns_avx512<3, S>,
                                            &smooth_columns_avx512<4, S>, &smooth_columns_avx512<5, S>,
                                            &smooth_columns_avx512<6, S>, &smooth_columns_avx512<7, S>,
                                            &smooth_columns_avx512<8, S>};
    static constexpr RowFn kRows[] = {&smooth_rows_avx512<2, S>, &smooth_rows_avx512<3, S>,
                                      &smooth_rows_avx512<4, S>, &smooth_rows_avx512<5, S>,
                                      &smooth_rows_avx512<6, S>, &smooth_rows_avx512<7, S>,
                                      &smooth_rows_avx512<8, S>};
    one_pass_columns = kColumns[nc - 2];
    one_pass_rows = kRows[nr - 2];
    stream = static_cast<size_t>(src.rows) * width >= avx512::kStreamingBytes;
  } else if (one_pass && avx2_kernels_available()) {
    static constexpr ColumnFn kColumns[] = {&smooth_columns_avx2<2, S>, &smooth_columns_avx2<3, S>,
                                            &smooth_columns_avx2<4, S>, &smooth_columns_avx2<5, S>,
                                            &smooth_columns_avx2<6, S>, &smooth_columns_avx2<7, S>,
                                            &smooth_columns_avx2<8, S>};
    static constexpr RowFn kRows[] = {&smooth_rows_avx2<2, S>, &smooth_rows_avx2<3, S>, &smooth_rows_avx2<4, S>,
                                      &smooth_rows_avx2<5, S>, &smooth_rows_avx2<6, S>, &smooth_rows_avx2<7, S>,
                                      &smooth_rows_avx2<8, S>};
    one_pass_columns = kColumns[nc - 2];
    one_pass_rows = kRows[nr - 2];
  }
#endif

  auto band = [&](int y0, int y1) {
    std::vector<uint16_t> padded(xmap.map.size() * cn), acc(width);
    uint16_t* middle = padded.data() + static_cast<size_t>(xmap.before) * cn;
    std::vector<const S*> ca(nc), cb(nc);
    std::vector<const uint16_t*> ra(nr), rb(nr);
    for (size_t t = 0; t < nr; ++t) {
      ra[t] = padded.data() + static_cast<size_t>(plan.rows[t].a) * cn;
      rb[t] = plan.rows[t].b >= 0 ? padded.data() + static_cast<size_t>(plan.rows[t].b) * cn : nullptr;
    }
    auto row = [&](int i) {
      const int sy = ymap[i];
      return sy < 0 ? zeros.data() : reinterpret_cast<const S*>(src.data + static_cast<size_t>(sy) * src.step.p[0]);
    };
    for (int y = y0; y < y1; ++y) {
      for (size_t t = 0; t < nc; ++t) {
        ca[t] = row(y + plan.columns[t].a);
        cb[t] = plan.columns[t].b >= 0 ? row(y + plan.columns[t].b) : nullptr;
      }
      S* out = reinterpret_cast<S*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
      const bool next = y + 1 < y1;
      if (one_pass_columns != nullptr) {
        one_pass_columns(ca.data(), cb.data(), cc.data(), plan.lift, next ? row(y + kh) : ca[0], middle, width);
      } else {
        std::fill(middle, middle + width, uint16_t{0});
        for (size_t t = 0; t < nc; ++t) smooth_column_term<S>(middle, ca[t], cb[t], cc[t], plan.lift, width);
      }
      fill_margins(padded.data(), xmap, static_cast<int>(cn), plan.border);
      if (one_pass_rows != nullptr) {
        one_pass_rows(ra.data(), rb.data(), rc.data(), plan.round, plan.lift,
                      next ? reinterpret_cast<const S*>(reinterpret_cast<const unsigned char*>(out) + dst.step.p[0]) : out,
                      stream, out, width);
      } else {
        std::fill(acc.begin(), acc.end(), uint16_t{0});
        for (size_t t = 0; t < nr; ++t) smooth_row_term(acc.data(), ra[t], rb[t], rc[t], width);
        smooth_store<S>(acc.data(), out, plan.round, plan.lift, width);
      }
    }
#if defined(__x86_64__)
    if (stream) _mm_sfence();  // the streamed rows reach memory before the band ends
#endif
  };
  run_row_bands(src.rows, width * (static_cast<size_t>(kh) + 6), RowBandFn(band));
}

template <class S, class W, class D>
void run_fixed(const Mat& src, Mat& dst, const FixedPlan& plan, const SeparableSpec& spec, Point anchor) {
  const int kw = static_cast<int>(plan.kx.size()), kh = static_cast<int>(plan.ky.size());
  const BorderMap xmap(src.cols, kw, anchor.x, spec.border, "ovix::separable_filter2d");
  const BorderMap ymap(src.rows, kh, anchor.y, spec.border, "ovix::separable_filter2d");
  if (spec.hand_written && avx2_kernels_available() && run_words_avx2<S, W, D>(src, dst, plan, xmap, ymap)) return;
  const size_t cn = static_cast<size_t>(src.channels());
  const size_t width = static_cast<size_t>(src.cols) * cn;
  const Pass<S, W> columns(plan.ky, plan.column_drop);
  const Pass<W, W> along_rows(plan.kx);
  const std::vector<S> zeros(width, S(0));  // a constant border row

  auto band = [&](int y0, int y1) {
    std::vector<W> padded(xmap.map.size() * cn), acc(width);
    W* middle = padded.data() + static_cast<size_t>(xmap.before) * cn;
    std::vector<const S*> rows(static_cast<size_t>(kh));
    std::vector<const W*> taps(static_cast<size_t>(kw));
    for (int j = 0; j < kw; ++j) taps[static_cast<size_t>(j)] = padded.data() + static_cast<size_t>(j) * cn;
    for (int y = y0; y < y1; ++y) {
      for (int i = 0; i < kh; ++i) {
        const int sy = ymap[y + i];
        rows[static_cast<size_t>(i)] =
            sy < 0 ? zeros.data() : reinterpret_cast<const S*>(src.data + static_cast<size_t>(sy) * src.step.p[0]);
      }
      columns(middle, rows.data(), width);
      fill_margins(padded.data(), xmap, static_cast<int>(cn), W(0));
      D* out = reinterpret_cast<D*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
      if (along_rows.store_symmetric(taps.data(), out, width, static_cast<int32_t>(plan.delta), plan.shift)) continue;
      along_rows(acc.data(), taps.data(), width);
      store_shifted<D, W>(acc.data(), out, width, static_cast<int32_t>(plan.delta), plan.shift);
    }
  };
  run_row_bands(src.rows, width * (sizeof(S) * static_cast<size_t>(kh) + sizeof(W) * 2), RowBandFn(band));
}

}  // namespace

bool separable_filter_fixed(const Mat& src, Mat& dst, const SeparableSpec& spec, Point anchor) {
  FixedPlan plan;
  if (!plan_fixed(src, dst.depth(), spec, plan)) return false;
  if (plan.smoothing) {
    if (src.depth() == OV_8U) {
      run_smoothing<uint8_t>(src, dst, plan, spec, anchor);
    } else {
      run_smoothing<int8_t>(src, dst, plan, spec, anchor);
    }
    return true;
  }
  return visit_depth(src.depth(), [&](auto stag) {
    using S = typename decltype(stag)::type;
    if constexpr (std::is_integral_v<S> && sizeof(S) <= 2) {
      return visit_depth(dst.depth(), [&](auto dtag) {
        using D = typename decltype(dtag)::type;
        if constexpr ((std::is_integral_v<D> && sizeof(D) <= 4) || std::is_same_v<D, float>) {
          if constexpr (sizeof(S) == 1) {  // 16-bit sums of 16-bit data would exceed 16-bit lanes
            if (plan.narrow) {
              run_fixed<S, int16_t, D>(src, dst, plan, spec, anchor);
              return true;
            }
          }
          run_fixed<S, int32_t, D>(src, dst, plan, spec, anchor);
          return true;
        } else {
          return false;
        }
      });
    } else {
      return false;
    }
  });
}

}  // namespace detail
}  // namespace ovix
