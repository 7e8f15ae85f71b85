// Bilateral filter: spatial weights over a disc, colour weights from a table (8-bit data: one
// entry per possible difference) or computed (float data).
//
// Every path sums the same terms in the same order for a pixel, in double: the taps run row by
// row across the disc, and each adds w v to the channel sums and w to the weight sum, where w is
// the spatial weight (float) times the colour weight (float), a product double holds exactly.
// The 8-bit kernels give each pixel a double lane of its own (8 pixels per AVX2 step, 16 per
// AVX-512 step, 64 for one channel with byte permutes) and repeat that sequence lane by lane,
// with separate multiplies and adds, the same division and the same rounding, so all paths agree
// bit for bit.  Float data stays one pixel at a time: its colour weights come from the C
// library's exp, which has no vector twin giving the same bits.  The source rows a band reads are
// padded once through the border maps, one plane per channel, so that a tap reads neighbouring
// pixels from consecutive addresses.

#include "imgproc/filter/detail/bilateral.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/border/border.h"

namespace ovix {
namespace {

// Elements a padded plane row holds beyond its right margin: a vector step that starts at the
// last pixels of a row reads up to 63 pixels past it (into lanes it never stores).
constexpr int kSlack = 64;

struct Tap {
  int dy, dx;
  float weight;
};

// The padded source rows around the current output row: 2 radius + 1 rows in a ring, each split
// into one plane per channel and padded by radius columns on both sides through the border map.
// The rows of a constant border are never read (their taps take no part), and neither are the
// columns of a constant border: their margins hold zeros.
template <class T>
class PaddedRows {
 public:
  PaddedRows(const Mat& src, const detail::BorderMap& xmap, const detail::BorderMap& ymap, int radius, int first_row)
      : src_(src),
        xmap_(xmap),
        ymap_(ymap),
        radius_(radius),
        cn_(src.channels()),
        width_(static_cast<size_t>(src.cols) + 2 * static_cast<size_t>(radius) + kSlack),
        slots_(2 * radius + 1),
        next_(first_row),
        data_(width_ * static_cast<size_t>(slots_) * static_cast<size_t>(cn_), T(0)) {}

  // Makes the padded rows of image rows y - radius .. y + radius available; y never decreases.
  void move_to(int y) {
    for (int k = std::max(next_, y); k <= y + 2 * radius_; ++k) fill(k);
    next_ = std::max(next_, y + 2 * radius_ + 1);
  }

  // Plane c of padded row k (image row k - radius), at image column 0: columns -radius to
  // cols + radius + kSlack - 1 may be read.
  const T* row(int k, int c) const { return plane(k, c) + radius_; }
  bool inside(int k) const { return ymap_[k] >= 0; }

 private:
  T* plane(int k, int c) {
    return data_.data() +
           (static_cast<size_t>(k % slots_) * static_cast<size_t>(cn_) + static_cast<size_t>(c)) * width_;
  }
  const T* plane(int k, int c) const { return const_cast<PaddedRows*>(this)->plane(k, c); }

  void fill(int k) {
    const int sy = ymap_[k];
    if (sy < 0) return;
    const T* in = reinterpret_cast<const T*>(src_.data + static_cast<size_t>(sy) * src_.step.p[0]);
    const size_t cols = static_cast<size_t>(src_.cols);
    if (cn_ == 1) {
      detail::pad_row(in, plane(k, 0), xmap_, 1, T(0));
      return;
    }
    T* p0 = plane(k, 0) + radius_;
    T* p1 = plane(k, 1) + radius_;
    T* p2 = plane(k, 2) + radius_;
    for (size_t x = 0; x < cols; ++x) {
      p0[x] = in[3 * x];
      p1[x] = in[3 * x + 1];
      p2[x] = in[3 * x + 2];
    }
    for (int c = 0; c < 3; ++c) detail::fill_margins(plane(k, c), xmap_, 1, T(0));
  }

  const Mat& src_;
  const detail::BorderMap &xmap_, &ymap_;
  const int radius_, cn_;
  const size_t width_;
  const int slots_;
  int next_;
  std::vector<T> data_;
};

// The taps an output row takes (all but those on the rows of a constant border), in disc order.
template <class T>
struct RowTaps {
  std::vector<const T*> planes;  // count * cn: each tap's plane rows, shifted so that [x] is its pixel for x
  std::vector<double> weight;    // the spatial weights
  std::vector<int> dx;
  const T* centre[3] = {nullptr, nullptr, nullptr};
  int count = 0;
};

// Pixels [x0, x1) of one row, one pixel at a time.  check_columns: leave out the taps on the
// columns of a constant border (xmap_inside[x] < 0 for such a column x).
template <int CN, bool check_columns>
void row_8u_portable(const RowTaps<uint8_t>& j, const float* table, const int* xmap_inside, int x0, int x1,
                     uint8_t* out) {
  for (int x = x0; x < x1; ++x) {
    int centre[CN];
    for (int c = 0; c < CN; ++c) centre[c] = j.centre[c][x];
    double sum[CN] = {}, wsum = 0;
    for (int t = 0; t < j.count; ++t) {
      if (check_columns && xmap_inside[x + j.dx[static_cast<size_t>(t)]] < 0) continue;
      int v[CN], diff = 0;
      for (int c = 0; c < CN; ++c) {
        v[c] = j.planes[static_cast<size_t>(t) * CN + c][x];
        diff += std::abs(v[c] - centre[c]);
      }
      const double w = j.weight[static_cast<size_t>(t)] * static_cast<double>(table[diff]);
      for (int c = 0; c < CN; ++c) sum[c] += w * static_cast<double>(v[c]);
      wsum += w;
    }
    for (int c = 0; c < CN; ++c) {
      const double r = sum[c] / wsum;  // the centre tap always counts: wsum >= 1
      out[x * CN + c] = static_cast<uint8_t>(std::lrint(std::min(255.0, std::max(0.0, r))));
    }
  }
}

template <int CN, bool check_columns>
void row_32f(const RowTaps<float>& j, double color_coeff, const int* xmap_inside, int x0, int x1, float* out) {
  for (int x = x0; x < x1; ++x) {
    double centre[CN];
    for (int c = 0; c < CN; ++c) centre[c] = j.centre[c][x];
    double sum[CN] = {}, wsum = 0;
    for (int t = 0; t < j.count; ++t) {
      if (check_columns && xmap_inside[x + j.dx[static_cast<size_t>(t)]] < 0) continue;
      double v[CN], diff = 0;
      for (int c = 0; c < CN; ++c) {
        v[c] = j.planes[static_cast<size_t>(t) * CN + c][x];
        diff += std::abs(v[c] - centre[c]);
      }
      const double w = j.weight[static_cast<size_t>(t)] * std::exp(diff * diff * color_coeff);
      for (int c = 0; c < CN; ++c) sum[c] += w * v[c];
      wsum += w;
    }
    for (int c = 0; c < CN; ++c) out[x * CN + c] = static_cast<float>(sum[c] / wsum);
  }
}

#if defined(__x86_64__)

// The results of a step (lanes of 32-bit values per channel) stored as the n <= lanes pixels
// from out on.
template <int CN, int lanes>
inline void store_step(const int32_t (&r)[CN][lanes], int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < CN; ++c) out[i * CN + c] = static_cast<uint8_t>(r[c][i]);
  }
}

// Pixels [x0, x1) of one row, 8 at a time in two vectors of 4 double lanes.
template <int CN>
OVIX_TARGET_AVX2 void row_8u_avx2(const RowTaps<uint8_t>& j, const float* table, int x0, int x1, uint8_t* out) {
  const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
  for (int x = x0; x < x1; x += 8) {
    __m256i centre[CN];
    for (int c = 0; c < CN; ++c) {
      centre[c] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(j.centre[c] + x)));
    }
    __m256d sum_lo[CN], sum_hi[CN], wsum_lo = zero, wsum_hi = zero;
    for (int c = 0; c < CN; ++c) sum_lo[c] = sum_hi[c] = zero;
    const uint8_t* const* planes = j.planes.data();
    for (int t = 0; t < j.count; ++t, planes += CN) {
      __m256i v[CN], diff = _mm256_setzero_si256();
      for (int c = 0; c < CN; ++c) {
        v[c] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes[c] + x)));
        diff = _mm256_add_epi32(diff, _mm256_abs_epi32(_mm256_sub_epi32(v[c], centre[c])));
      }
      const __m256 colour = _mm256_i32gather_ps(table, diff, 4);
      const __m256d spatial = _mm256_broadcast_sd(&j.weight[static_cast<size_t>(t)]);
      const __m256d w_lo = _mm256_mul_pd(spatial, _mm256_cvtps_pd(_mm256_castps256_ps128(colour)));
      const __m256d w_hi = _mm256_mul_pd(spatial, _mm256_cvtps_pd(_mm256_extractf128_ps(colour, 1)));
      for (int c = 0; c < CN; ++c) {
        sum_lo[c] = _mm256_add_pd(sum_lo[c], _mm256_mul_pd(w_lo, _mm256_cvtepi32_pd(_mm256_castsi256_si128(v[c]))));
        sum_hi[c] =
            _mm256_add_pd(sum_hi[c], _mm256_mul_pd(w_hi, _mm256_cvtepi32_pd(_mm256_extracti128_si256(v[c], 1))));
      }
      wsum_lo = _mm256_add_pd(wsum_lo, w_lo);
      wsum_hi = _mm256_add_pd(wsum_hi, w_hi);
    }
    int32_t r[CN][8];
    for (int c = 0; c < CN; ++c) {
      // min(255, max(0, r)) as the scalar code has it, rounded in the current mode (to even) as lrint
      const __m256d lo = _mm256_min_pd(top, _mm256_max_pd(zero, _mm256_div_pd(sum_lo[c], wsum_lo)));
      const __m256d hi = _mm256_min_pd(top, _mm256_max_pd(zero, _mm256_div_pd(sum_hi[c], wsum_hi)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r[c]), _mm256_cvtpd_epi32(lo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r[c] + 4), _mm256_cvtpd_epi32(hi));
    }
    store_step<CN, 8>(r, std::min(8, x1 - x), out + static_cast<size_t>(x) * CN);
  }
}

// GCC 12's AVX-512 intrinsics pass self-initialised "undefined" vectors, which its own
// -Wmaybe-uninitialized reports at every call.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Pixels [x0, x1) of one row, 16 at a time in two vectors of 8 double lanes.
template <int CN>
OVIX_TARGET_AVX512 void row_8u_avx512(const RowTaps<uint8_t>& j, const float* table, int x0, int x1, uint8_t* out) {
  const __m512d zero = _mm512_setzero_pd(), top = _mm512_set1_pd(255.0);
  for (int x = x0; x < x1; x += 16) {
    __m512i centre[CN];
    for (int c = 0; c < CN; ++c) {
      centre[c] = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(j.centre[c] + x)));
    }
    __m512d sum_lo[CN], sum_hi[CN], wsum_lo = zero, wsum_hi = zero;
    for (int c = 0; c < CN; ++c) sum_lo[c] = sum_hi[c] = zero;
    const uint8_t* const* planes = j.planes.data();
    for (int t = 0; t < j.count; ++t, planes += CN) {
      __m512i v[CN], diff = _mm512_setzero_si512();
      for (int c = 0; c < CN; ++c) {
        v[c] = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[c] + x)));
        diff = _mm512_add_epi32(diff, _mm512_abs_epi32(_mm512_sub_epi32(v[c], centre[c])));
      }
      const __m512 colour = _mm512_i32gather_ps(diff, table, 4);
      const __m512d spatial = _mm512_set1_pd(j.weight[static_cast<size_t>(t)]);
      const __m512d w_lo = _mm512_mul_pd(spatial, _mm512_cvtps_pd(_mm512_castps512_ps256(colour)));
      const __m512d w_hi = _mm512_mul_pd(spatial, _mm512_cvtps_pd(_mm512_extractf32x8_ps(colour, 1)));
      for (int c = 0; c < CN; ++c) {
        sum_lo[c] = _mm512_add_pd(sum_lo[c], _mm512_mul_pd(w_lo, _mm512_cvtepi32_pd(_mm512_castsi512_si256(v[c]))));
        sum_hi[c] =
            _mm512_add_pd(sum_hi[c], _mm512_mul_pd(w_hi, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v[c], 1))));
      }
      wsum_lo = _mm512_add_pd(wsum_lo, w_lo);
      wsum_hi = _mm512_add_pd(wsum_hi, w_hi);
    }
    int32_t r[CN][16];
    for (int c = 0; c < CN; ++c) {
      const __m512d lo = _mm512_min_pd(top, _mm512_max_pd(zero, _mm512_div_pd(sum_lo[c], wsum_lo)));
      const __m512d hi = _mm512_min_pd(top, _mm512_max_pd(zero, _mm512_div_pd(sum_hi[c], wsum_hi)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(r[c]), _mm512_cvtpd_epi32(lo));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(r[c] + 8), _mm512_cvtpd_epi32(hi));
    }
    store_step<CN, 16>(r, std::min(16, x1 - x), out + static_cast<size_t>(x) * CN);
  }
}

// Pixels [x0, x1) of a one-channel row, 64 at a time.  The table's 256 floats are split into
// four planes of bytes (byte k of every entry) that byte permutes index directly with the 64
// differences; interleaving the four looked-up bytes gives the floats of 16 pixels per vector,
// in the order {0-3, 16-19, 32-35, 48-51}, {4-7, ...}, {8-11, ...}, {12-15, ...} of the
// interleaving within 128-bit lanes.  The pixel values are widened in the same order, each pixel
// keeps its lane through the sums, and the packs at the end undo the order.
OVIX_TARGET_AVX512_VBMI void row_8u_avx512_vbmi(const RowTaps<uint8_t>& j, const float* table, int x0, int x1,
                                            uint8_t* out) {
  alignas(64) uint8_t bytes[4][256];
  for (int i = 0; i < 256; ++i) {
    uint32_t bits;
    std::memcpy(&bits, table + i, sizeof bits);
    for (int k = 0; k < 4; ++k) bytes[k][i] = static_cast<uint8_t>(bits >> (8 * k));
  }
  // plane k, entries 64 q .. 64 q + 63
  __m512i planes[4][4];
  for (int k = 0; k < 4; ++k) {
    for (int q = 0; q < 4; ++q) planes[k][q] = _mm512_load_si512(bytes[k] + 64 * q);
  }
  const __m512i zero_i = _mm512_setzero_si512();
  const __m512d zero = _mm512_setzero_pd(), top = _mm512_set1_pd(255.0);
  for (int x = x0; x < x1; x += 64) {
    const __m512i centre = _mm512_loadu_si512(j.centre[0] + x);
    __m512d sum[4][2], wsum[4][2];
    for (int g = 0; g < 4; ++g) sum[g][0] = sum[g][1] = wsum[g][0] = wsum[g][1] = zero;
    for (int t = 0; t < j.count; ++t) {
      const __m512i v = _mm512_loadu_si512(j.planes[static_cast<size_t>(t)] + x);
      const __m512i diff = _mm512_sub_epi8(_mm512_max_epu8(v, centre), _mm512_min_epu8(v, centre));
      const __mmask64 upper = _mm512_movepi8_mask(diff);  // entries 128..255
      __m512i b[4];
      for (int k = 0; k < 4; ++k) {
        const __m512i lo = _mm512_permutex2var_epi8(planes[k][0], diff, planes[k][1]);
        const __m512i hi = _mm512_permutex2var_epi8(planes[k][2], diff, planes[k][3]);
        b[k] = _mm512_mask_blend_epi8(upper, lo, hi);
      }
      const __m512i b01_lo = _mm512_unpacklo_epi8(b[0], b[1]), b01_hi = _mm512_unpackhi_epi8(b[0], b[1]);
      const __m512i b23_lo = _mm512_unpacklo_epi8(b[2], b[3]), b23_hi = _mm512_unpackhi_epi8(b[2], b[3]);
      const __m512i colour[4] = {_mm512_unpacklo_epi16(b01_lo, b23_lo), _mm512_unpackhi_epi16(b01_lo, b23_lo),
                                 _mm512_unpacklo_epi16(b01_hi, b23_hi), _mm512_unpackhi_epi16(b01_hi, b23_hi)};
      const __m512i v_lo = _mm512_unpacklo_epi8(v, zero_i), v_hi = _mm512_unpackhi_epi8(v, zero_i);
      const __m512i value[4] = {_mm512_unpacklo_epi16(v_lo, zero_i), _mm512_unpackhi_epi16(v_lo, zero_i),
                                _mm512_unpacklo_epi16(v_hi, zero_i), _mm512_unpackhi_epi16(v_hi, zero_i)};
      const __m512d spatial = _mm512_set1_pd(j.weight[static_cast<size_t>(t)]);
      for (int g = 0; g < 4; ++g) {
        const __m512 c = _mm512_castsi512_ps(colour[g]);
        const __m512d w_lo = _mm512_mul_pd(spatial, _mm512_cvtps_pd(_mm512_castps512_ps256(c)));
        const __m512d w_hi = _mm512_mul_pd(spatial, _mm512_cvtps_pd(_mm512_extractf32x8_ps(c, 1)));
        sum[g][0] = _mm512_add_pd(sum[g][0], _mm512_mul_pd(w_lo, _mm512_cvtepi32_pd(_mm512_castsi512_si256(value[g]))));
        sum[g][1] =
            _mm512_add_pd(sum[g][1], _mm512_mul_pd(w_hi, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(value[g], 1))));
        wsum[g][0] = _mm512_add_pd(wsum[g][0], w_lo);
        wsum[g][1] = _mm512_add_pd(wsum[g][1], w_hi);
      }
    }
    __m512i r[4];
    for (int g = 0; g < 4; ++g) {
      const __m512d lo = _mm512_min_pd(top, _mm512_max_pd(zero, _mm512_div_pd(sum[g][0], wsum[g][0])));
      const __m512d hi = _mm512_min_pd(top, _mm512_max_pd(zero, _mm512_div_pd(sum[g][1], wsum[g][1])));
      r[g] = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtpd_epi32(lo)), _mm512_cvtpd_epi32(hi), 1);
    }
    const __m512i packed = _mm512_packus_epi16(_mm512_packus_epi32(r[0], r[1]), _mm512_packus_epi32(r[2], r[3]));
    const int n = std::min(64, x1 - x);
    _mm512_mask_storeu_epi8(out + x, n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1, packed);
  }
}

#pragma GCC diagnostic pop

#endif  // __x86_64__

using detail::BilateralKernels;

// The filter over rows [y0, y1) of T data with CN channels.
template <class T, int CN>
void filter_band(const Mat& s, Mat& dst, const std::vector<Tap>& taps, const detail::BorderMap& xmap,
                 const detail::BorderMap& ymap, int radius, const float* table, double color_coeff,
                 BilateralKernels kernels, int y0, int y1) {
  const int cols = s.cols;
  // The columns whose taps all fall inside the image or on a border copied from it: all of
  // them unless the border is constant.
  const bool constant = std::find(xmap.map.begin(), xmap.map.end(), -1) != xmap.map.end();
  const int xa = constant ? std::min(radius, cols) : 0;
  const int xb = constant ? std::max(xa, cols - radius) : cols;
  const int* xmap_inside = xmap.map.data() + radius;
  PaddedRows<T> rows(s, xmap, ymap, radius, y0);
  RowTaps<T> j;
  j.planes.resize(taps.size() * CN);
  j.weight.resize(taps.size());
  j.dx.resize(taps.size());
  for (int y = y0; y < y1; ++y) {
    rows.move_to(y);
    j.count = 0;
    for (const Tap& t : taps) {
      const int k = y + t.dy + radius;
      if (!rows.inside(k)) continue;  // constant border: zeros take no part
      for (int c = 0; c < CN; ++c) j.planes[static_cast<size_t>(j.count) * CN + c] = rows.row(k, c) + t.dx;
      j.weight[static_cast<size_t>(j.count)] = t.weight;
      j.dx[static_cast<size_t>(j.count)] = t.dx;
      ++j.count;
    }
    for (int c = 0; c < CN; ++c) j.centre[c] = rows.row(y + radius, c);
    T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
    if constexpr (std::is_same_v<T, uint8_t>) {
      row_8u_portable<CN, true>(j, table, xmap_inside, 0, xa, out);
#if defined(__x86_64__)
      if (CN == 1 && kernels == BilateralKernels::avx512_vbmi) {
        row_8u_avx512_vbmi(j, table, xa, xb, out);
      } else if (kernels >= BilateralKernels::avx512) {
        row_8u_avx512<CN>(j, table, xa, xb, out);
      } else if (kernels == BilateralKernels::avx2) {
        row_8u_avx2<CN>(j, table, xa, xb, out);
      } else {
        row_8u_portable<CN, false>(j, table, xmap_inside, xa, xb, out);
      }
#else
      (void)kernels;
      row_8u_portable<CN, false>(j, table, xmap_inside, xa, xb, out);
#endif
      row_8u_portable<CN, true>(j, table, xmap_inside, xb, cols, out);
    } else {
      row_32f<CN, true>(j, color_coeff, xmap_inside, 0, xa, out);
      row_32f<CN, false>(j, color_coeff, xmap_inside, xa, xb, out);
      row_32f<CN, true>(j, color_coeff, xmap_inside, xb, cols, out);
    }
  }
}

}  // namespace

namespace detail {

void bilateral_filter(const Mat& src, Mat& dst, int d, double sigma_color, double sigma_space, BorderTypes border_type,
                      BilateralKernels widest) {
  static const char* const func = "ovix::bilateral_filter";
  const int cn = src.channels();
  if (src.empty() || src.dims > 2 || (src.depth() != OV_8U && src.depth() != OV_32F) || (cn != 1 && cn != 3)) {
    detail::throw_arguments_error("the source must be an 8U or 32F image with 1 or 3 channels", func);
  }
  if (sigma_color <= 0) sigma_color = 1;
  if (sigma_space <= 0) sigma_space = 1;
  // The disc holds (2 radius + 1)^2 taps: radii beyond 512 are refused, also when derived.
  const double r = d <= 0 ? std::nearbyint(sigma_space * 1.5) : d / 2;
  if (!(r <= 512)) detail::throw_arguments_error("the neighbourhood radius must be at most 512", func);
  const int radius = static_cast<int>(r);
  const Mat s = (dst.u != nullptr && dst.u == src.u) ? src.clone() : src;
  dst.create(s.rows, s.cols, s.type());
  const detail::BorderMap xmap(s.cols, 2 * radius + 1, radius, border_type, func);
  const detail::BorderMap ymap(s.rows, 2 * radius + 1, radius, border_type, func);

  std::vector<Tap> taps;
  const double space_coeff = -0.5 / (sigma_space * sigma_space);
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const double r2 = double(dy) * dy + double(dx) * dx;
      if (r2 > double(radius) * radius) continue;
      taps.push_back({dy, dx, static_cast<float>(std::exp(r2 * space_coeff))});
    }
  }
  const double color_coeff = -0.5 / (sigma_color * sigma_color);
  std::vector<float> color_table(static_cast<size_t>(cn) * 256);
  for (size_t i = 0; i < color_table.size(); ++i) {
    color_table[i] = static_cast<float>(std::exp(double(i) * double(i) * color_coeff));
  }

  BilateralKernels kernels = BilateralKernels::portable;
  if (widest >= BilateralKernels::avx512_vbmi && detail::avx512_vbmi_kernels_available()) {
    kernels = BilateralKernels::avx512_vbmi;
  } else if (widest >= BilateralKernels::avx512 && detail::avx512_kernels_available()) {
    kernels = BilateralKernels::avx512;
  } else if (widest >= BilateralKernels::avx2 && detail::avx2_kernels_available()) {
    kernels = BilateralKernels::avx2;
  }
  auto band = [&](int y0, int y1) {
    auto run = [&](auto type_tag, auto channels) {
      using T = decltype(type_tag);
      filter_band<T, decltype(channels)::value>(s, dst, taps, xmap, ymap, radius, color_table.data(), color_coeff,
                                                kernels, y0, y1);
    };
    if (s.depth() == OV_8U) {
      cn == 1 ? run(uint8_t(), std::integral_constant<int, 1>()) : run(uint8_t(), std::integral_constant<int, 3>());
    } else {
      cn == 1 ? run(float(), std::integral_constant<int, 1>()) : run(float(), std::integral_constant<int, 3>());
    }
  };
  detail::run_row_bands(s.rows, static_cast<size_t>(s.cols) * taps.size() * 4, detail::RowBandFn(band));
}

}  // namespace detail

void bilateral_filter(const Mat& src, Mat& dst, int d, double sigma_color, double sigma_space,
                      BorderTypes border_type) {
  detail::bilateral_filter(src, dst, d, sigma_color, sigma_space, border_type, detail::BilateralKernels::avx512_vbmi);
}

}  // namespace ovix
