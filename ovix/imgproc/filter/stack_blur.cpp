// Stack blur: the triangular kernel as two running box sums per direction, so that the cost per
// pixel does not depend on the kernel size.  Sums are kept in 32-bit integers where the largest
// sum of integer data fits them, in double otherwise (exact for integer data); either way each
// sum is the exact one for integers, so both give the same results.  Rows are cut into fixed
// chunks whatever the thread count, so float results are reproducible.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/kernels/row_kernels.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/filter/linear.h"
#include "engine/border/border.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

constexpr int kChunkRows = 64;

// out[x] = sum over the triangle of half-width r centred on x of the padded row `in` (pixel k of
// cn channels stands for x = k - r; n + 2 r + 1 pixels: the running sum reads one past the last
// window); scratch holds n + r box sums of one channel.
template <class A>
void triangle_row(const A* in, A* out, int n, int cn, int r, A* scratch) {
  const size_t c_n = static_cast<size_t>(cn);
  for (size_t c = 0; c < c_n; ++c) {
    const A* p = in + c;
    A s = 0;
    for (int i = 0; i <= r; ++i) s += p[static_cast<size_t>(i) * c_n];
    for (int k = 0; k < n + r; ++k) {
      scratch[k] = s;
      s += p[static_cast<size_t>(k + r + 1) * c_n] - p[static_cast<size_t>(k) * c_n];
    }
    A t = 0;
    for (int k = 0; k <= r; ++k) t += scratch[k];
    A* o = out + c;
    for (int x = 0; x < n; ++x) {
      o[static_cast<size_t>(x) * c_n] = t;
      if (x + 1 < n) t += scratch[x + r + 1] - scratch[x];
    }
  }
}

#if defined(__x86_64__)
// The triangles of a one-channel row of 32-bit sums as differences of running sums: with
// P[k] the sum of the padded pixels before k, the box of r + 1 pixels from k is P[k + r + 1] - P[k],
// and with Q[k] the sum of the boxes before k, the triangle at x is Q[x + r + 1] - Q[x].  The
// running sums take 8 pixels per step (a prefix sum within the vector plus the total so far);
// they may wrap around 32 bits, the differences are the exact sums all the same.  p holds n + 2 r + 2
// elements, q n + r + 1.
OVIX_TARGET_AVX2 inline __m256i running_sums(__m256i x, __m256i& total) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  const __m256i low_half = _mm256_shuffle_epi32(x, 0xFF);
  x = _mm256_add_epi32(x, _mm256_permute2x128_si256(low_half, low_half, 0x08));
  x = _mm256_add_epi32(x, total);
  total = _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7));
  return x;
}

OVIX_TARGET_AVX2 void triangle_row_avx2(const int32_t* in, int32_t* out, int n, int r, uint32_t* p,
                                                       uint32_t* q) {
  const int m = n + 2 * r + 1, boxes = n + r;
  __m256i total = _mm256_setzero_si256();
  p[0] = 0;
  int k = 0;
  for (; k + 8 <= m; k += 8) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k + 1), running_sums(x, total));
  }
  for (; k < m; ++k) p[k + 1] = p[k] + static_cast<uint32_t>(in[k]);
  total = _mm256_setzero_si256();
  q[0] = 0;
  for (k = 0; k + 8 <= boxes; k += 8) {
    const __m256i box = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + r + 1)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + k + 1), running_sums(box, total));
  }
  for (; k < boxes; ++k) q[k + 1] = q[k] + (p[k + r + 1] - p[k]);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + x + r + 1)),
                                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + x))));
  }
  for (; x < n; ++x) out[x] = static_cast<int32_t>(q[x + r + 1] - q[x]);
}
#endif

// The row loops of the vertical pass, one rounding per operation as written.
OVIX_CPU_CLONES_T((class A), (A), void, add_row, (A* __restrict d, const A* __restrict a, size_t n), (d, a, n)) {
  for (size_t x = 0; x < n; ++x) d[x] += a[x];
}

OVIX_CPU_CLONES_T((class A), (A), void, slide_row,
                  (A* __restrict cur, const A* __restrict prev, const A* __restrict add, const A* __restrict sub,
                   size_t n),
                  (cur, prev, add, sub, n)) {
  for (size_t x = 0; x < n; ++x) cur[x] = prev[x] + add[x] - sub[x];
}

OVIX_CPU_CLONES_T((class A), (A), void, slide_in_place,
                  (A* __restrict d, const A* __restrict add, const A* __restrict sub, size_t n), (d, add, sub, n)) {
  for (size_t x = 0; x < n; ++x) d[x] += add[x] - sub[x];
}

OVIX_CPU_CLONES_T((class T, class A), (T, A), void, scaled_row,
                  (T* __restrict out, const A* __restrict acc, double norm, size_t n), (out, acc, norm, n)) {
  for (size_t x = 0; x < n; ++x) out[x] = detail::round_to<T>(static_cast<double>(acc[x]) * norm);
}

// The blur of rows [chunk c0, c1) of T data with sums in A.
template <class T, class A>
void blur_chunks(const Mat& s, Mat& dst, int rx, int ry, double norm, const detail::BorderMap& xmap,
                 const detail::BorderMap& ymap, int c0, int c1) {
  const int rows = s.rows, cols = s.cols, cn = s.channels();
  const size_t width = static_cast<size_t>(cols) * cn;
  // Every element is written before it is read: the buffers are left uninitialised.
  const std::unique_ptr<A[]> in(new A[xmap.map.size() * static_cast<size_t>(cn)]);
  const std::unique_ptr<A[]> scratch(new A[static_cast<size_t>(cols + rx)]);
#if defined(__x86_64__)
  // One channel of 32-bit sums: the running sums' kernel and its two rows.
  const bool running = std::is_same_v<A, int32_t> && cn == 1 && detail::avx2_kernels_available();
  std::unique_ptr<uint32_t[]> running_rows(running ? new uint32_t[2 * static_cast<size_t>(cols + 2 * rx + 2)]
                                                   : nullptr);
#endif
  const std::unique_ptr<A[]> h(new A[static_cast<size_t>(kChunkRows + 2 * ry) * width]);
  const std::unique_ptr<A[]> box(new A[static_cast<size_t>(kChunkRows + ry) * width]), acc(new A[width]);
  for (int chunk = c0; chunk < c1; ++chunk) {
    const int y0 = chunk * kChunkRows, y1 = std::min(rows, y0 + kChunkRows), n = y1 - y0;
    // Horizontal triangles of the padded rows y0 - ry .. y1 - 1 + ry.
    for (int k = 0; k < n + 2 * ry; ++k) {
      const int sy = ymap[y0 + k];
      const T* p = reinterpret_cast<const T*>(s.data + static_cast<size_t>(sy) * s.step.p[0]);
      A* middle = in.get() + static_cast<size_t>(rx) * cn;
      for (size_t i = 0; i < width; ++i) middle[i] = static_cast<A>(p[i]);
      detail::fill_margins(in.get(), xmap, cn, A(0));
      A* out = h.get() + static_cast<size_t>(k) * width;
#if defined(__x86_64__)
      if constexpr (std::is_same_v<A, int32_t>) {
        if (running) {
          triangle_row_avx2(in.get(), out, cols, rx, running_rows.get(),
                            running_rows.get() + static_cast<size_t>(cols + 2 * rx + 2));
          continue;
        }
      }
#endif
      triangle_row(in.get(), out, cols, cn, rx, scratch.get());
    }
    // Vertical: box sums of ry + 1 rows, then box sums of those.
    std::fill(box.get(), box.get() + width, A(0));
    std::fill(acc.get(), acc.get() + width, A(0));
    for (int i = 0; i <= ry; ++i) add_row(box.get(), h.get() + static_cast<size_t>(i) * width, width);
    for (int k = 1; k < n + ry; ++k) {
      slide_row(box.get() + static_cast<size_t>(k) * width, box.get() + static_cast<size_t>(k - 1) * width,
                h.get() + static_cast<size_t>(k + ry) * width, h.get() + static_cast<size_t>(k - 1) * width, width);
    }
    for (int i = 0; i <= ry; ++i) add_row(acc.get(), box.get() + static_cast<size_t>(i) * width, width);
    for (int t = 0; t < n; ++t) {
      scaled_row(reinterpret_cast<T*>(dst.data + static_cast<size_t>(y0 + t) * dst.step.p[0]), acc.get(), norm, width);
      if (t + 1 < n) {
        slide_in_place(acc.get(), box.get() + static_cast<size_t>(t + ry + 1) * width,
                       box.get() + static_cast<size_t>(t) * width, width);
      }
    }
  }
}

}  // namespace

void stack_blur(const Mat& src, Mat& dst, Size ksize) {
  static const char* const func = "ovix::stack_blur";
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  const int depth = src.depth();
  if (depth != OV_8U && depth != OV_16U && depth != OV_16S && depth != OV_32F) {
    detail::throw_arguments_error("the depth must be 8U, 16U, 16S or 32F", func);
  }
  if (ksize.width <= 0 || ksize.height <= 0 || ksize.width % 2 == 0 || ksize.height % 2 == 0) {
    detail::throw_arguments_error("ksize must be odd and positive", func);
  }
  detail::check_kernel_side(ksize.width, func);
  detail::check_kernel_side(ksize.height, func);
  const Mat s = (dst.u != nullptr && dst.u == src.u) ? src.clone() : src;
  dst.create(s.rows, s.cols, s.type());
  const int rows = s.rows, cols = s.cols, cn = s.channels();
  const int rx = ksize.width / 2, ry = ksize.height / 2;
  const double norm = 1.0 / (double(rx + 1) * (rx + 1) * double(ry + 1) * (ry + 1));
  const size_t width = static_cast<size_t>(cols) * cn;
  const int chunks = (rows + kChunkRows - 1) / kChunkRows;
  const detail::BorderMap xmap(cols, rx, rx + 1, kBorderReplicate), ymap(rows, ry, ry, kBorderReplicate);

  detail::visit_depth(depth, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, int16_t> ||
                  std::is_same_v<T, float>) {
      // Every partial sum (a running sum plus the entering term before the leaving one is taken
      // off) stays below the largest magnitude times (rx + 2)^2 (ry + 2)^2.
      bool fits_int32 = false;
      if constexpr (std::is_integral_v<T>) {
        const double magnitude =
            std::max(-double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max()));
        fits_int32 = magnitude * (double(rx) + 2) * (double(rx) + 2) * (double(ry) + 2) * (double(ry) + 2) <=
                     double(std::numeric_limits<int32_t>::max());
      }
      auto run = [&](int c0, int c1) {
        if (fits_int32) {
          blur_chunks<T, int32_t>(s, dst, rx, ry, norm, xmap, ymap, c0, c1);
        } else {
          blur_chunks<T, double>(s, dst, rx, ry, norm, xmap, ymap, c0, c1);
        }
      };
      detail::run_row_bands(chunks, width * sizeof(double) * kChunkRows * 4, detail::RowBandFn(run));
    }
  });
}

}  // namespace ovix
