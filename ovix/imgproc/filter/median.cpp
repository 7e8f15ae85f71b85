// Median filter.  Apertures up to 9 (8-bit: 13) run a selection network over whole rows:
// the columns of the window are sorted once per padded position and shared by every window that
// holds them, each window then sorts its rows of equal rank (a matrix sorted by columns stays
// sorted by columns when its rows are sorted), and the median is the median of the few elements
// of the doubly sorted window that can still be it.  The networks are straight min/max code on
// vectors of 64, 32 or 16 bytes (AVX-512, AVX2, portable), so whole rows move through them at
// once.  Larger 8-bit apertures count values in column histograms, at a cost per pixel that does
// not grow with the aperture.
//
// Floats are ordered through 32-bit integer keys that sort as the floats do, with NaN (of either
// sign) after +inf, as the partial sort that served before had it; -0 sorts before +0.

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <type_traits>
#include <utility>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/border/border.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

// ---------------------------------------------------------------------------------------------
// Networks, built at compile time.

constexpr int kMaxComparators = 1200;

struct Pair {
  int first = 0, second = 0;
};

struct Network {
  int size = 0;
  std::array<Pair, kMaxComparators> cmp{};
};

// Batcher's odd-even merge sort of n elements (any n).
constexpr Network batcher(int n) {
  Network net;
  for (int p = 1; p < n; p *= 2) {
    for (int k = p; k >= 1; k /= 2) {
      for (int j = k % p; j <= n - 1 - k; j += 2 * k) {
        for (int i = 0; i <= std::min(k - 1, n - j - k - 1); ++i) {
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
            net.cmp[static_cast<size_t>(net.size++)] = Pair{i + j, i + j + k};
        }
      }
    }
  }
  return net;
}

template <int N>
struct Sorter {
  static constexpr Network net = batcher(N);
  static_assert(net.size <= kMaxComparators, "network too large");
};

// The cells of a k x k window sorted by columns and by rows that may hold its median: cell (i, j)
// has at least (i + 1)(j + 1) cells at or below it and (k - i)(k - j) at or above it.  The cells
// certainly below the median number as many as those certainly above, so the median of the window
// is the median of the candidates.
struct Candidates {
  int count = 0;
  std::array<Pair, 169> cell{};  // (rank row, column)
};

constexpr Candidates candidates(int k) {
  Candidates c;
  const int m = (k * k + 1) / 2;
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < k; ++j) {
      if ((i + 1) * (j + 1) <= m && (k - i) * (k - j) <= m) c.cell[static_cast<size_t>(c.count++)] = Pair{i, j};
    }
  }
  return c;
}

template <int K>
struct WindowCandidates {
  static constexpr Candidates c = candidates(K);
};

// ---------------------------------------------------------------------------------------------
// Keys: the values the networks order.

template <class T>
struct KeyOf {
  using type = T;
};
template <>
struct KeyOf<float> {
  using type = int32_t;
};

// A float's key (self-inverse on keys: key_bits(key_bits(b)) == b for b >= 0 and b < 0 alike).
inline int32_t key_bits(int32_t b) { return b ^ static_cast<int32_t>(static_cast<uint32_t>(b >> 31) >> 1); }

OVIX_CPU_CLONES(void, floats_to_keys, (const float* in, int32_t* out, size_t n), (in, out, n)) {
  for (size_t i = 0; i < n; ++i) {
    int32_t b;
    std::memcpy(&b, in + i, 4);
    const int32_t magnitude = b & 0x7fffffff;
    if (magnitude > 0x7f800000) b = magnitude;  // every NaN after +inf
    out[i] = key_bits(b);
  }
}

// ---------------------------------------------------------------------------------------------
// The row kernel, compiled per vector width.

#define OVIX_MEDIAN_INLINE __attribute__((always_inline)) inline

template <class Key, int Bytes>
struct Lanes {
  typedef Key V __attribute__((vector_size(Bytes)));
  typedef Key Unaligned __attribute__((vector_size(Bytes), aligned(1), may_alias));
  static constexpr int count = Bytes / static_cast<int>(sizeof(Key));
};

template <class V>
OVIX_MEDIAN_INLINE void compare_exchange(V& a, V& b) {
  const V lo = a < b ? a : b;
  b = a < b ? b : a;
  a = lo;
}

// The comparators in a braced list rather than a fold expression: its elements run in order as
// well, and a network of a thousand comparators is a flat list, not an expression nested as deep.
template <int N, class V, size_t... I>
OVIX_MEDIAN_INLINE void sort_unrolled(V* v, std::index_sequence<I...>) {
  const int done[] = {0, (compare_exchange(v[Sorter<N>::net.cmp[I].first], v[Sorter<N>::net.cmp[I].second]), 0)...};
  static_cast<void>(done);
}

template <int N, class V>
OVIX_MEDIAN_INLINE void sort_network(V* v) {
  sort_unrolled<N>(v, std::make_index_sequence<static_cast<size_t>(Sorter<N>::net.size)>());
}

template <class V, class Key>
OVIX_MEDIAN_INLINE void load(V& v, const Key* p) {
  using U = typename Lanes<Key, sizeof(V)>::Unaligned;
  v = *reinterpret_cast<const U*>(p);
}

template <class V, class Key>
OVIX_MEDIAN_INLINE void store(Key* p, const V& v) {
  using U = typename Lanes<Key, sizeof(V)>::Unaligned;
  *reinterpret_cast<U*>(p) = v;
}

template <int K, class V, size_t... C>
OVIX_MEDIAN_INLINE void median_of_candidates(V& m, const V (&rank)[K][K], std::index_sequence<C...>) {
  constexpr const Candidates& cand = WindowCandidates<K>::c;
  V v[sizeof...(C)] = {rank[cand.cell[C].first][cand.cell[C].second]...};
  sort_network<static_cast<int>(sizeof...(C))>(v);  // only the middle is used: the rest folds away
  m = v[sizeof...(C) / 2];
}

// One output row: rows[i] are the K padded source rows of the window (keys), `ranks` K buffers
// of `stride` keys for the sorted columns.  Buffers hold Lanes::count keys of slack behind
// padded_n; `out` is written only within its n elements.
template <class T, int K, int Bytes>
OVIX_MEDIAN_INLINE void median_row_body(const typename KeyOf<T>::type* const* rows, typename KeyOf<T>::type* ranks,
                                        size_t stride, T* out, int n, int cn, int padded_n) {
  using Key = typename KeyOf<T>::type;
  using V = typename Lanes<Key, Bytes>::V;
  constexpr int L = Lanes<Key, Bytes>::count;
  for (int p = 0; p < padded_n; p += L) {
    V col[K];
    for (int i = 0; i < K; ++i) load(col[i], rows[i] + p);
    sort_network<K>(col);
    for (int i = 0; i < K; ++i) store(ranks + static_cast<size_t>(i) * stride + static_cast<size_t>(p), col[i]);
  }
  for (int x = 0; x < n; x += L) {
    V rank[K][K];
    for (int i = 0; i < K; ++i) {
      const Key* r = ranks + static_cast<size_t>(i) * stride + static_cast<size_t>(x);
      for (int j = 0; j < K; ++j) load(rank[i][j], r + j * cn);
      sort_network<K>(rank[i]);
    }
    V m;
    median_of_candidates<K>(m, rank, std::make_index_sequence<static_cast<size_t>(WindowCandidates<K>::c.count)>());
    if constexpr (std::is_same_v<T, float>) m = m ^ ((m >> 31) & 0x7fffffff);  // keys back to floats
    if (x + L <= n) {
      store(reinterpret_cast<Key*>(out + x), m);  // float bits written as the keys' type
    } else {
      Key tail[L];
      store(tail, m);
      std::memcpy(out + x, tail, static_cast<size_t>(n - x) * sizeof(T));
    }
  }
}

template <class T>
using RowKernel = void (*)(const typename KeyOf<T>::type* const*, typename KeyOf<T>::type*, size_t, T*, int, int, int);

template <class T, int K>
void median_row_portable(const typename KeyOf<T>::type* const* rows, typename KeyOf<T>::type* ranks, size_t stride,
                         T* out, int n, int cn, int padded_n) {
  median_row_body<T, K, 16>(rows, ranks, stride, out, n, cn, padded_n);
}

#if defined(__x86_64__)
template <class T, int K>
OVIX_TARGET_AVX2 void median_row_avx2(const typename KeyOf<T>::type* const* rows,
                                                     typename KeyOf<T>::type* ranks, size_t stride, T* out, int n,
                                                     int cn, int padded_n) {
  median_row_body<T, K, 32>(rows, ranks, stride, out, n, cn, padded_n);
}

template <class T, int K>
OVIX_TARGET_AVX512 void median_row_avx512(const typename KeyOf<T>::type* const* rows,
                                                                 typename KeyOf<T>::type* ranks, size_t stride, T* out,
                                                                 int n, int cn, int padded_n) {
  median_row_body<T, K, 64>(rows, ranks, stride, out, n, cn, padded_n);
}
#endif

template <class T, int K>
RowKernel<T> pick_row_kernel() {
#if defined(__x86_64__)
  if (detail::avx512_kernels_available()) return &median_row_avx512<T, K>;
  if (detail::avx2_kernels_available()) return &median_row_avx2<T, K>;
#endif
  return &median_row_portable<T, K>;
}

constexpr int kSlack = 64;  // keys behind each buffer: the widest vector of the narrowest key

template <class T, int K>
void median_network(const Mat& src, Mat& dst) {
  using Key = typename KeyOf<T>::type;
  constexpr int r = K / 2;
  const int cn = src.channels(), n = src.cols * cn, padded_n = (src.cols + 2 * r) * cn;
  const detail::BorderMap xmap(src.cols, r, r, kBorderReplicate), ymap(src.rows, r, r, kBorderReplicate);
  const RowKernel<T> kernel = pick_row_kernel<T, K>();
  const size_t stride = static_cast<size_t>(padded_n) + kSlack;
  auto band = [&](int y0, int y1) {
    // A ring of padded rows: source row sy lives in slot sy % K (a window spans K rows at most).
    std::vector<Key> ring(stride * K), ranks(stride * K);
    std::array<int, K> held;
    held.fill(-1);
    const Key* window[K];
    for (int y = y0; y < y1; ++y) {
      for (int i = 0; i < K; ++i) {
        const int sy = ymap[y + i];
        Key* slot = ring.data() + static_cast<size_t>(sy % K) * stride;
        if (held[static_cast<size_t>(sy % K)] != sy) {
          const T* row = reinterpret_cast<const T*>(src.data + static_cast<size_t>(sy) * src.step.p[0]);
          if constexpr (std::is_same_v<T, float>) {
            floats_to_keys(row, slot + r * cn, static_cast<size_t>(n));
            detail::fill_margins(slot, xmap, cn, Key(0));
          } else {
            detail::pad_row(row, slot, xmap, cn, T(0));
          }
          held[static_cast<size_t>(sy % K)] = sy;
        }
        window[i] = slot;
      }
      kernel(window, ranks.data(), stride, reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]), n,
             cn, padded_n);
    }
  };
  detail::run_row_bands(src.rows, static_cast<size_t>(padded_n) * sizeof(T) * K * 4, detail::RowBandFn(band));
}

// Apertures up to 9 of every depth, and 11 and 13 of 8-bit data, where vectors hold the most lanes.
constexpr int kLargestNetwork8U = 13;

template <class T>
void median_by_network(const Mat& src, Mat& dst, int ksize) {
  switch (ksize) {
    case 3:
      return median_network<T, 3>(src, dst);
    case 5:
      return median_network<T, 5>(src, dst);
    case 7:
      return median_network<T, 7>(src, dst);
    case 9:
      return median_network<T, 9>(src, dst);
    default:
      break;
  }
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (ksize == 11) return median_network<T, 11>(src, dst);
    if (ksize == 13) return median_network<T, 13>(src, dst);
  }
  detail::throw_arguments_error("no network for this aperture", "ovix::median_blur");
}

// ---------------------------------------------------------------------------------------------
// Large 8-bit apertures.

// Column histograms (Perreault and Hebert): each source column keeps the histogram of its ksize
// rows in the window, moved down one row per output row (one value out, one in).  The window's
// histogram is the sum of ksize column histograms and along a row gains one column and loses one
// per step.  It is kept at two levels.  The 16 coarse bins (the values' high nibbles) are summed
// at every step, two vector operations, and say which 16 fine bins hold the median.  Only those
// fine bins are then brought up to date, from where they were last used if that was near and
// afresh otherwise, so a pixel costs a few vector operations at any aperture.
//
// Every histogram holds, per bin, the count of values below the bin's first value (within its
// 16 fine bins, for the fine level) rather than the count in the bin: sums of histograms stay
// sums, and the bin that holds the value of a given rank is the last one with at most that rank
// below it, found by one comparison of all 16 bins with no running totals to form first.
//
// A column counts ksize <= 255 values, so its fine bins are bytes (half the cache that 16-bit
// counts take); the window counts ksize * ksize <= 65025 and fits 16 bits, where sums and
// differences may wrap on the way as long as the final counts do not.  The image is walked in
// vertical strips whose column histograms stay in the level-2 cache.

typedef uint16_t Counts __attribute__((vector_size(32)));  // 16 bins of a window's histogram
typedef uint16_t UnalignedCounts __attribute__((vector_size(32), aligned(2), may_alias));
typedef uint8_t ColumnCounts __attribute__((vector_size(16)));  // 16 fine bins of a column
typedef uint8_t UnalignedColumnCounts __attribute__((vector_size(16), aligned(1), may_alias));

// The 16 word counts at p, which need not be aligned to a vector (a reference to Counts would
// let the compiler load them as aligned).
OVIX_MEDIAN_INLINE const UnalignedCounts& counts_at(const uint16_t* p) {
  return *reinterpret_cast<const UnalignedCounts*>(p);
}

// The vector operations of each target: 16 fine bins of a column widened and added to (or
// subtracted from) a window's counts, and the search of 16 bins for a rank.  Vectors pass by
// reference: the baseline passes 32-byte vectors by other conventions than AVX does.
struct PortableCounts {
  static OVIX_MEDIAN_INLINE void add_column(Counts& sum, const uint8_t* p) {
    sum += __builtin_convertvector(*reinterpret_cast<const UnalignedColumnCounts*>(p), Counts);
  }
  static OVIX_MEDIAN_INLINE void subtract_column(Counts& sum, const uint8_t* p) {
    sum -= __builtin_convertvector(*reinterpret_cast<const UnalignedColumnCounts*>(p), Counts);
  }
  // The bin of 16 that holds the value of the given rank (from 0), where below[i] counts the
  // values in front of bin i (below[0] == 0 <= rank, so there is one), and in `before` its count.
  static OVIX_MEDIAN_INLINE int bin_of_rank(const Counts& below, int rank, int& before) {
    int n = 0;
    while (n < 15 && below[n + 1] <= rank) ++n;
    before = below[n];
    return n;
  }

  // The fine bins of two neighbouring coarse bins, walked as one.
  struct BinPair {
    Counts low, high;
  };
  static OVIX_MEDIAN_INLINE void load_pair(BinPair& pair, const Counts* segments) {
    pair.low = segments[0], pair.high = segments[1];
  }
  static OVIX_MEDIAN_INLINE void store_pair(Counts* segments, const BinPair& pair) {
    segments[0] = pair.low, segments[1] = pair.high;
  }
  static OVIX_MEDIAN_INLINE void step_pair(BinPair& pair, const uint8_t* entering, const uint8_t* leaving) {
    add_column(pair.low, entering), add_column(pair.high, entering + 16);
    subtract_column(pair.low, leaving), subtract_column(pair.high, leaving + 16);
  }
  // bin_of_rank within the lower (which == 0) or the upper (1) coarse bin of the pair.
  static OVIX_MEDIAN_INLINE int pair_bin_of_rank(const BinPair& pair, int rank, int which) {
    int before = 0;
    return bin_of_rank(which == 0 ? pair.low : pair.high, rank, before);
  }
};

#if defined(__x86_64__)

struct Avx2Counts {
  static OVIX_TARGET_AVX2_INLINE __m256i widen(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static OVIX_TARGET_AVX2_INLINE void add_column(Counts& sum, const uint8_t* p) {
    sum = reinterpret_cast<Counts>(_mm256_add_epi16(reinterpret_cast<__m256i>(sum), widen(p)));
  }
  static OVIX_TARGET_AVX2_INLINE void subtract_column(Counts& sum, const uint8_t* p) {
    sum = reinterpret_cast<Counts>(_mm256_sub_epi16(reinterpret_cast<__m256i>(sum), widen(p)));
  }
  // The counts are nondecreasing across the bins: the answer is one less than the number of
  // bins with at most `rank` below them.
  static OVIX_TARGET_AVX2_INLINE int bin_of_rank(const Counts& below, int rank, int& before) {
    // unsigned comparison as signed, the range moved down
    const __m256i bias = _mm256_set1_epi16(-32768);
    const __m256i over = _mm256_cmpgt_epi16(_mm256_xor_si256(reinterpret_cast<__m256i>(below), bias),
                                            _mm256_set1_epi16(static_cast<int16_t>(rank ^ 0x8000)));
    const int n = 15 - __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(over))) / 2;
    before = below[n];
    return n;
  }

  struct BinPair {
    __m256i low, high;
  };
  static OVIX_TARGET_AVX2_INLINE void load_pair(BinPair& pair, const Counts* segments) {
    pair.low = reinterpret_cast<__m256i>(segments[0]), pair.high = reinterpret_cast<__m256i>(segments[1]);
  }
  static OVIX_TARGET_AVX2_INLINE void store_pair(Counts* segments, const BinPair& pair) {
    segments[0] = reinterpret_cast<Counts>(pair.low), segments[1] = reinterpret_cast<Counts>(pair.high);
  }
  static OVIX_TARGET_AVX2_INLINE void step_pair(BinPair& pair, const uint8_t* entering, const uint8_t* leaving) {
    pair.low = _mm256_add_epi16(pair.low, _mm256_sub_epi16(widen(entering), widen(leaving)));
    pair.high = _mm256_add_epi16(pair.high, _mm256_sub_epi16(widen(entering + 16), widen(leaving + 16)));
  }
  static OVIX_TARGET_AVX2_INLINE int pair_bin_of_rank(const BinPair& pair, int rank, int which) {
    const __m256i bias = _mm256_set1_epi16(-32768), limit = _mm256_set1_epi16(static_cast<int16_t>(rank ^ 0x8000));
    const uint64_t over =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(_mm256_xor_si256(pair.low, bias), limit))) |
        static_cast<uint64_t>(
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(_mm256_xor_si256(pair.high, bias), limit))))
            << 32;
    return 15 - __builtin_popcount(static_cast<uint32_t>(over >> (32 * which))) / 2;
  }
};

// AVX-512 compares unsigned words into a mask.
struct Avx512Counts : Avx2Counts {
  static OVIX_TARGET_AVX512_INLINE int bin_of_rank(const Counts& below, int rank, int& before) {
    const unsigned within =
        _mm256_cmple_epu16_mask(reinterpret_cast<__m256i>(below), _mm256_set1_epi16(static_cast<int16_t>(rank)));
    const int n = __builtin_popcount(within) - 1;
    before = below[n];
    return n;
  }

  // A pair is one vector of 32 bins.
  struct BinPair {
    __m512i bins;
  };
  static OVIX_TARGET_AVX512_INLINE void load_pair(BinPair& pair, const Counts* segments) {
    pair.bins = _mm512_loadu_si512(segments);
  }
  static OVIX_TARGET_AVX512_INLINE void store_pair(Counts* segments, const BinPair& pair) {
    _mm512_storeu_si512(segments, pair.bins);
  }
  static OVIX_TARGET_AVX512_INLINE void step_pair(BinPair& pair, const uint8_t* entering, const uint8_t* leaving) {
    const __m512i in = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entering)));
    const __m512i out = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(leaving)));
    pair.bins = _mm512_add_epi16(pair.bins, _mm512_sub_epi16(in, out));
  }
  static OVIX_TARGET_AVX512_INLINE int pair_bin_of_rank(const BinPair& pair, int rank, int which) {
    const uint32_t within = _mm512_cmple_epu16_mask(pair.bins, _mm512_set1_epi16(static_cast<int16_t>(rank)));
    return __builtin_popcount((within >> (16 * which)) & 0xFFFFu) - 1;
  }
};
#endif

// One channel of one output row of a strip of `width` pixels, written to out[x * out_step]:
// `fine` holds the 256 byte counts and `coarse` the 16 word counts of each of the strip's
// width + ksize - 1 padded columns, one after another.  Written once for the targets.
//
// The row goes in chunks.  First the coarse bins of the chunk's medians: a chain of vector
// additions, without branches.  Then the fine bins, coarse bin by coarse bin, each walked
// across the span of the chunk where it holds a median and kept up to date at every step on the
// way, so that the walk has no branches that depend on the data (noise, whose medians alternate
// between two coarse bins, would mispredict one every few pixels).  Two neighbouring coarse bins
// that both hold medians are walked together, as one vector of 32 bins where the target has it.
// Where the spans overlap too much (medians of many coarse bins interleaved), the chunk goes run
// by run of equal coarse bins instead.  Either way a coarse bin's fine bins go on from where
// they were last used if that was near, and are summed afresh otherwise.
#define OVIX_HISTOGRAM_MEDIAN_ROW(NAME, ATTRIBUTES, OPS)                                                        \
  ATTRIBUTES void NAME(const uint8_t* fine, const uint16_t* coarse, uint8_t* out, int out_step, int width,      \
                       int ksize) {                                                                             \
    constexpr int kChunk = 64;                                                                                  \
    const int half = ksize * ksize / 2; /* the rank of the median */                                            \
    Counts window = {};                                                                                         \
    for (int j = 0; j < ksize; ++j) window += counts_at(coarse + j * 16);                                       \
    Counts segment[16]; /* fine bins of each coarse bin, as of the step in `used` */                            \
    int used[16];                                                                                               \
    for (int b = 0; b < 16; ++b) used[b] = -ksize; /* stale: summed afresh at first use */                      \
    uint8_t bin_of[kChunk], median[kChunk];                                                                     \
    uint16_t rank_in[kChunk];                                                                                   \
    int walk_bin[kChunk], walk_bins[kChunk], walk_first[kChunk], walk_last[kChunk];                             \
    for (int x0 = 0; x0 < width; x0 += kChunk) {                                                                \
      const int n = std::min(width - x0, kChunk);                                                               \
      int first[16], last[16], runs = 0;                                                                        \
      for (int b = 0; b < 16; ++b) first[b] = 0, last[b] = -1;                                                  \
      for (int i = 0, previous = -1; i < n; ++i) {                                                              \
        const int x = x0 + i;                                                                                   \
        if (x > 0) window += counts_at(coarse + (x + ksize - 1) * 16) - counts_at(coarse + (x - 1) * 16);       \
        int below = 0;                                                                                          \
        const int b = OPS::bin_of_rank(window, half, below);                                                    \
        bin_of[i] = static_cast<uint8_t>(b);                                                                    \
        rank_in[i] = static_cast<uint16_t>(half - below);                                                       \
        last[b] = i;                                                                                            \
        runs += b != previous;                                                                                  \
        previous = b;                                                                                           \
      }                                                                                                         \
      for (int i = n - 1; i >= 0; --i) first[bin_of[i]] = i, median[i] = 0; /* stores alone: no chain */        \
      /* the walks of the spans, neighbouring coarse bins paired */                                             \
      int walks = 0, spans = 0;                                                                                 \
      for (int b = 0; b < 16; ++b) {                                                                            \
        if (last[b] < 0) continue;                                                                              \
        const bool pair = b < 15 && last[b + 1] >= 0;                                                           \
        walk_bin[walks] = b, walk_bins[walks] = pair ? 2 : 1;                                                   \
        walk_first[walks] = pair ? std::min(first[b], first[b + 1]) : first[b];                                 \
        walk_last[walks] = pair ? std::max(last[b], last[b + 1]) : last[b];                                     \
        spans += walk_last[walks] - walk_first[walks] + 1;                                                      \
        ++walks;                                                                                                \
        b += pair;                                                                                              \
      }                                                                                                         \
      /* a step of a walk costs about a quarter of the branch mispredicted at the end of a run */               \
      if (spans > n + 4 * runs) {                                                                               \
        walks = 0;                                                                                              \
        for (int i = 0; i < n; ++i) {                                                                           \
          if (i == 0 || bin_of[i] != bin_of[i - 1]) {                                                           \
            walk_bin[walks] = bin_of[i], walk_bins[walks] = 1, walk_first[walks++] = i;                         \
          }                                                                                                     \
          walk_last[walks - 1] = i;                                                                             \
        }                                                                                                       \
      }                                                                                                         \
      for (int w = 0; w < walks; ++w) {                                                                         \
        const int b = walk_bin[w], start = x0 + walk_first[w];                                                  \
        const uint8_t* bins = fine + b * 16;                                                                    \
        for (int h = b; h < b + walk_bins[w]; ++h) { /* each coarse bin of the walk brought to its start */     \
          const uint8_t* own = fine + h * 16;                                                                   \
          Counts& f = segment[h];                                                                               \
          if (2 * (start - used[h]) > ksize) { /* cheaper afresh than step by step */                           \
            f = Counts{};                                                                                       \
            for (int j = start; j < start + ksize; ++j) OPS::add_column(f, own + static_cast<size_t>(j) * 256); \
          } else {                                                                                              \
            for (int j = used[h] + 1; j <= start; ++j) {                                                        \
              OPS::add_column(f, own + static_cast<size_t>(j + ksize - 1) * 256);                               \
              OPS::subtract_column(f, own + static_cast<size_t>(j - 1) * 256);                                  \
            }                                                                                                   \
          }                                                                                                     \
          used[h] = x0 + walk_last[w];                                                                          \
        }                                                                                                       \
        if (walk_bins[w] == 1) {                                                                                \
          Counts f = segment[b];                                                                                \
          for (int i = walk_first[w];; ++i) {                                                                   \
            int skipped = 0;                                                                                    \
            const uint8_t value = static_cast<uint8_t>(b * 16 + OPS::bin_of_rank(f, rank_in[i], skipped));      \
            median[i] |= static_cast<uint8_t>(value & -static_cast<int>(bin_of[i] == b)); /* no branch */       \
            if (i == walk_last[w]) break;                                                                       \
            OPS::add_column(f, bins + static_cast<size_t>(x0 + i + ksize) * 256);                               \
            OPS::subtract_column(f, bins + static_cast<size_t>(x0 + i) * 256);                                  \
          }                                                                                                     \
          segment[b] = f;                                                                                       \
        } else {                                                                                                \
          OPS::BinPair pair;                                                                                    \
          OPS::load_pair(pair, segment + b);                                                                    \
          for (int i = walk_first[w];; ++i) {                                                                   \
            const unsigned which = static_cast<unsigned>(bin_of[i] - b); /* 0 or 1 for the walk's own */        \
            const int within = OPS::pair_bin_of_rank(pair, rank_in[i], static_cast<int>(which & 1));            \
            const uint8_t value = static_cast<uint8_t>(bin_of[i] * 16 + within);                                \
            median[i] |= static_cast<uint8_t>(value & -static_cast<int>(which <= 1));                           \
            if (i == walk_last[w]) break;                                                                       \
            OPS::step_pair(pair, bins + static_cast<size_t>(x0 + i + ksize) * 256,                              \
                           bins + static_cast<size_t>(x0 + i) * 256);                                           \
          }                                                                                                     \
          OPS::store_pair(segment + b, pair);                                                                   \
        }                                                                                                       \
      }                                                                                                         \
      for (int i = 0; i < n; ++i) out[static_cast<size_t>(x0 + i) * static_cast<size_t>(out_step)] = median[i]; \
    }                                                                                                           \
  }

using HistogramRowKernel = void (*)(const uint8_t*, const uint16_t*, uint8_t*, int, int, int);

OVIX_HISTOGRAM_MEDIAN_ROW(histogram_median_row_portable, , PortableCounts)
#if defined(__x86_64__)
OVIX_HISTOGRAM_MEDIAN_ROW(histogram_median_row_avx2, OVIX_TARGET_AVX2, Avx2Counts)
OVIX_HISTOGRAM_MEDIAN_ROW(histogram_median_row_avx512, OVIX_TARGET_AVX512, Avx512Counts)
#endif
#undef OVIX_HISTOGRAM_MEDIAN_ROW

HistogramRowKernel pick_histogram_row_kernel() {
#if defined(__x86_64__)
  if (detail::avx512_kernels_available()) return &histogram_median_row_avx512;
  if (detail::avx2_kernels_available()) return &histogram_median_row_avx2;
#endif
  return &histogram_median_row_portable;
}

// What one value adds to the histograms: one to each bin above its own, among its 16 fine bins
// and among the 16 coarse bins.
struct ValueSteps {
  ColumnCounts fine[16];
  Counts coarse[16];
};

const ValueSteps& value_steps() {
  static const ValueSteps steps = [] {
    ValueSteps s{};
    for (int v = 0; v < 16; ++v) {
      for (int i = v + 1; i < 16; ++i) s.fine[v][i] = 1, s.coarse[v][i] = 1;
    }
    return s;
  }();
  return steps;
}

// Column histograms of `count` padded columns of CN interleaved channels (channel c's columns
// from c * count on): row `entering` counted, row `leaving` (if any) taken out.
template <int CN>
OVIX_MEDIAN_INLINE void move_rows_body(const uint8_t* leaving, const uint8_t* entering, const int* columns,
                                       size_t count, uint8_t* fine, uint16_t* coarse, const ValueSteps& steps) {
  for (size_t px = 0; px < count; ++px) {
    const size_t at = static_cast<size_t>(columns[px]) * CN;
    for (size_t c = 0; c < CN; ++c) {
      uint8_t* f = fine + (c * count + px) * 256;
      UnalignedCounts* h = reinterpret_cast<UnalignedCounts*>(coarse + (c * count + px) * 16);
      const unsigned in = entering[at + c];
      const ColumnCounts fine_in = steps.fine[in & 15];
      const Counts coarse_in = steps.coarse[in >> 4];
      if (leaving != nullptr) {
        const unsigned out = leaving[at + c];
        const ColumnCounts fine_out = steps.fine[out & 15];
        *h += coarse_in - steps.coarse[out >> 4];
        *reinterpret_cast<UnalignedColumnCounts*>(f + (out & 0xF0)) -= fine_out;
      } else {
        *h += coarse_in;
      }
      *reinterpret_cast<UnalignedColumnCounts*>(f + (in & 0xF0)) += fine_in;
    }
  }
}

OVIX_CPU_CLONES(void, move_rows,
                (const uint8_t* leaving, const uint8_t* entering, const int* columns, int count, int cn, uint8_t* fine,
                 uint16_t* coarse),
                (leaving, entering, columns, count, cn, fine, coarse)) {
  const ValueSteps& steps = value_steps();
  const size_t n = static_cast<size_t>(count);
  if (cn == 1) return move_rows_body<1>(leaving, entering, columns, n, fine, coarse, steps);
  if (cn == 3) return move_rows_body<3>(leaving, entering, columns, n, fine, coarse, steps);
  move_rows_body<4>(leaving, entering, columns, n, fine, coarse, steps);
}

void median_8u_histogram(const Mat& src, Mat& dst, int ksize) {
  const int r = ksize / 2, cn = src.channels();
  const detail::BorderMap xmap(src.cols, r, r, kBorderReplicate), ymap(src.rows, r + 1, r, kBorderReplicate);
  // Strips of about 1000 padded columns (256 KB of fine counts per channel), at least four
  // apertures wide so that the columns shared with the next strip stay a small part.
  const int strip = std::max(1024 - (ksize - 1), 4 * ksize);
  const HistogramRowKernel kernel = pick_histogram_row_kernel();
  auto band = [&](int y0, int y1) {
    const size_t most = static_cast<size_t>(std::min(strip, src.cols) + ksize - 1) * static_cast<size_t>(cn);
    std::vector<uint8_t> fine(most * 256);
    std::vector<uint16_t> coarse(most * 16);
    auto row = [&](int y) { return src.data + static_cast<size_t>(ymap[y + r + 1]) * src.step.p[0]; };
    for (int x0 = 0; x0 < src.cols; x0 += strip) {
      const int width = std::min(strip, src.cols - x0), padded = width + ksize - 1;
      const size_t columns = static_cast<size_t>(padded) * static_cast<size_t>(cn);
      const int* source_column = xmap.map.data() + x0;
      std::fill(fine.begin(), fine.begin() + static_cast<long>(columns * 256), uint8_t(0));
      std::fill(coarse.begin(), coarse.begin() + static_cast<long>(columns * 16), uint16_t(0));
      for (int y = y0 - r; y <= y0 + r; ++y) {
        move_rows(nullptr, row(y), source_column, padded, cn, fine.data(), coarse.data());
      }
      for (int y = y0; y < y1; ++y) {
        // rows beyond the image repeat its first or last row: nothing moves while both ends are out
        if (y > y0 && ymap[y] != ymap[y + 2 * r + 1]) {
          move_rows(row(y - 1 - r), row(y + r), source_column, padded, cn, fine.data(), coarse.data());
        }
        uint8_t* out = dst.data + static_cast<size_t>(y) * dst.step.p[0] + static_cast<size_t>(x0 * cn);
        for (int c = 0; c < cn; ++c) {
          kernel(fine.data() + static_cast<size_t>(c * padded) * 256,
                 coarse.data() + static_cast<size_t>(c * padded) * 16, out + c, cn, width, ksize);
        }
      }
    }
  };
  detail::run_row_bands(src.rows, static_cast<size_t>(src.cols) * static_cast<size_t>(cn) * 64,
                        detail::RowBandFn(band));
}

}  // namespace

void median_blur(const Mat& src, Mat& dst, int ksize) {
  static const char* const func = "ovix::median_blur";
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  const int cn = src.channels();
  if (cn != 1 && cn != 3 && cn != 4) detail::throw_arguments_error("the source must have 1, 3 or 4 channels", func);
  if (ksize < 3 || ksize % 2 == 0 || ksize > 255) detail::throw_arguments_error("ksize must be odd, 3 to 255", func);
  const int depth = src.depth();
  if (depth != OV_8U && ((depth != OV_16U && depth != OV_32F) || ksize > 9)) {
    detail::throw_arguments_error("8-bit images take any ksize; 16U and 32F images ksize up to 9", func);
  }
  Mat s = src;
  if (s.data == dst.data || (dst.u != nullptr && dst.u == s.u)) s = src.clone();  // in place
  dst.create(s.rows, s.cols, s.type());
  if (depth == OV_8U) {
    if (ksize <= kLargestNetwork8U) {
      median_by_network<uint8_t>(s, dst, ksize);
    } else {
      median_8u_histogram(s, dst, ksize);
    }
  } else if (depth == OV_16U) {
    median_by_network<uint16_t>(s, dst, ksize);
  } else {
    median_by_network<float>(s, dst, ksize);
  }
}

}  // namespace ovix
