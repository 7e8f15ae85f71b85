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
#include "imgproc/detail/border.h"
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

OVIX_CPU_CLONES void floats_to_keys(const float* in, int32_t* out, size_t n) {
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

template <int N, class V, size_t... I>
OVIX_MEDIAN_INLINE void sort_unrolled(V* v, std::index_sequence<I...>) {
  (compare_exchange(v[Sorter<N>::net.cmp[I].first], v[Sorter<N>::net.cmp[I].second]), ...);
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
__attribute__((target("avx2"))) void median_row_avx2(const typename KeyOf<T>::type* const* rows,
                                                     typename KeyOf<T>::type* ranks, size_t stride, T* out, int n,
                                                     int cn, int padded_n) {
  median_row_body<T, K, 32>(rows, ranks, stride, out, n, cn, padded_n);
}

template <class T, int K>
__attribute__((target("arch=x86-64-v4"))) void median_row_avx512(const typename KeyOf<T>::type* const* rows,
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
  const detail::BorderMap xmap(src.cols, r, r, kBorderReplicate);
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
        const int sy = std::clamp(y - r + i, 0, src.rows - 1);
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

// Column histograms (Perreault and Hebert): each source column keeps the 256-bin histogram of
// its K rows in the window, moved down one row per output row (one value out, one in).  Along a
// row the window's histogram gains one column and loses one per step (vector additions of 16-bit
// counts), so a pixel costs the same at any aperture; a coarse level of 16 bins, kept the same
// way, finds the range of 16 fine bins that holds the median.  Counts fit 16 bits (255 * 255 at
// most); the additions wrap as the final counts do.  The image is walked in vertical strips
// whose column histograms stay in the cache.

// How many of the 16 bins at h lie wholly within the first `limit` values counted from the first
// bin (so the value number limit + 1 falls in bin `result`), and in `before` the values in those
// bins.
OVIX_MEDIAN_INLINE int bins_within_portable(const uint16_t* h, int limit, int& before) {
  int n = 0, total = 0;
  for (; n < 15 && total + h[n] <= limit; ++n) total += h[n];
  before = total;
  return n;
}

#if defined(__x86_64__)
// The same without a branch per bin: running totals across the vector, compared all at once.
__attribute__((target("avx2"), always_inline)) inline int bins_within_avx2(const uint16_t* h, int limit, int& before) {
  __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
  t = _mm256_add_epi16(t, _mm256_slli_si256(t, 2));
  t = _mm256_add_epi16(t, _mm256_slli_si256(t, 4));
  t = _mm256_add_epi16(t, _mm256_slli_si256(t, 8));
  // the upper 128 bits add the total of the lower
  const __m256i last = _mm256_shuffle_epi8(t, _mm256_set1_epi16(0x0F0E));  // word 7 of each half, everywhere
  t = _mm256_add_epi16(t, _mm256_permute2x128_si256(last, last, 0x08));
  // totals are at most 255 * 255: compare them as signed after moving the range down
  const __m256i bias = _mm256_set1_epi16(-32768);
  const __m256i over =
      _mm256_cmpgt_epi16(_mm256_xor_si256(t, bias), _mm256_set1_epi16(static_cast<int16_t>(limit ^ 0x8000)));
  const int n = __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(over)) | 0x80000000u) / 2;
  alignas(32) uint16_t totals[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(totals), t);
  before = n > 0 ? totals[n - 1] : 0;
  return n;
}
#endif

// One output row of a strip of `cols` pixels: fine and coarse hold the histograms of the strip's
// cols + ksize - 1 padded columns, column px channel c at px * cn + c.  Written once for the
// targets, each with its own way to scan 16 bins.
#define OVIX_HISTOGRAM_MEDIAN_ROW(NAME, ATTRIBUTES, SCAN)                                                         \
  ATTRIBUTES void NAME(const uint16_t* fine, const uint16_t* coarse, uint8_t* out, int cols, int cn, int ksize) { \
    const int half = ksize * ksize / 2; /* the median is the (half + 1)-th smallest */                            \
    alignas(64) uint16_t hc[16];                                                                                  \
    alignas(64) uint16_t hf[256];                                                                                 \
    for (int c = 0; c < cn; ++c) {                                                                                \
      auto fine_of = [&](int px) {                                                                                \
        return fine + (static_cast<size_t>(px) * static_cast<size_t>(cn) + static_cast<size_t>(c)) * 256;         \
      };                                                                                                          \
      auto coarse_of = [&](int px) {                                                                              \
        return coarse + (static_cast<size_t>(px) * static_cast<size_t>(cn) + static_cast<size_t>(c)) * 16;        \
      };                                                                                                          \
      for (int i = 0; i < 16; ++i) hc[i] = 0;                                                                     \
      for (int i = 0; i < 256; ++i) hf[i] = 0;                                                                    \
      for (int px = 0; px < ksize; ++px) {                                                                        \
        const uint16_t *a = coarse_of(px), *fa = fine_of(px);                                                     \
        for (int i = 0; i < 16; ++i) hc[i] = static_cast<uint16_t>(hc[i] + a[i]);                                 \
        for (int i = 0; i < 256; ++i) hf[i] = static_cast<uint16_t>(hf[i] + fa[i]);                               \
      }                                                                                                           \
      for (int x = 0; x < cols; ++x) {                                                                            \
        if (x > 0) {                                                                                              \
          const uint16_t *a = coarse_of(x + ksize - 1), *b = coarse_of(x - 1);                                    \
          for (int i = 0; i < 16; ++i) hc[i] = static_cast<uint16_t>(hc[i] + a[i] - b[i]);                        \
          const uint16_t *fa = fine_of(x + ksize - 1), *fb = fine_of(x - 1);                                      \
          for (int i = 0; i < 256; ++i) hf[i] = static_cast<uint16_t>(hf[i] + fa[i] - fb[i]);                     \
        }                                                                                                         \
        int below = 0;                                                                                            \
        const int s = SCAN(hc, half, below);                                                                      \
        int within = 0;                                                                                           \
        out[x * cn + c] = static_cast<uint8_t>(s * 16 + SCAN(hf + s * 16, half - below, within));                 \
      }                                                                                                           \
    }                                                                                                             \
  }

using HistogramRowKernel = void (*)(const uint16_t*, const uint16_t*, uint8_t*, int, int, int);

OVIX_HISTOGRAM_MEDIAN_ROW(histogram_median_row_portable, , bins_within_portable)
#if defined(__x86_64__)
OVIX_HISTOGRAM_MEDIAN_ROW(histogram_median_row_avx2, __attribute__((target("avx2"))), bins_within_avx2)
#endif
#undef OVIX_HISTOGRAM_MEDIAN_ROW

HistogramRowKernel pick_histogram_row_kernel() {
#if defined(__x86_64__)
  if (detail::avx2_kernels_available()) return &histogram_median_row_avx2;
#endif
  return &histogram_median_row_portable;
}

void median_8u_histogram(const Mat& src, Mat& dst, int ksize) {
  const int r = ksize / 2, cn = src.channels();
  const detail::BorderMap xmap(src.cols, r, r, kBorderReplicate);
  // Strips of about 64 KB of fine histograms (wider for large apertures, whose strips overlap by
  // ksize - 1 columns).
  const int strip = std::max(128 / cn, 2 * ksize);
  const HistogramRowKernel kernel = pick_histogram_row_kernel();
  auto band = [&](int y0, int y1) {
    const size_t most = static_cast<size_t>(std::min(strip, src.cols) + ksize - 1) * static_cast<size_t>(cn);
    std::vector<uint16_t> fine(most * 256), coarse(most * 16);
    for (int x0 = 0; x0 < src.cols; x0 += strip) {
      const int w = std::min(strip, src.cols - x0), padded = w + ksize - 1;
      const size_t n = static_cast<size_t>(padded) * static_cast<size_t>(cn);
      std::fill(fine.begin(), fine.begin() + static_cast<long>(n * 256), uint16_t(0));
      std::fill(coarse.begin(), coarse.begin() + static_cast<long>(n * 16), uint16_t(0));
      auto count_row = [&](int sy, int delta) {
        const uint8_t* row = src.data + static_cast<size_t>(sy) * src.step.p[0];
        for (int px = 0; px < padded; ++px) {
          const uint8_t* v = row + static_cast<size_t>(xmap[x0 + px]) * static_cast<size_t>(cn);
          for (int c = 0; c < cn; ++c) {
            const size_t p = static_cast<size_t>(px * cn + c);
            fine[p * 256 + v[c]] = static_cast<uint16_t>(fine[p * 256 + v[c]] + delta);
            coarse[p * 16 + (v[c] >> 4)] = static_cast<uint16_t>(coarse[p * 16 + (v[c] >> 4)] + delta);
          }
        }
      };
      for (int i = -r; i <= r; ++i) count_row(std::clamp(y0 + i, 0, src.rows - 1), 1);
      for (int y = y0; y < y1; ++y) {
        if (y > y0) {
          const int leaving = std::clamp(y - 1 - r, 0, src.rows - 1), entering = std::clamp(y + r, 0, src.rows - 1);
          if (leaving != entering) {
            count_row(leaving, -1);
            count_row(entering, 1);
          }
        }
        kernel(fine.data(), coarse.data(),
               dst.data + static_cast<size_t>(y) * dst.step.p[0] + static_cast<size_t>(x0 * cn), w, cn, ksize);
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
