// Stack blur: the triangular kernel as two running box sums per direction, so that the cost per
// pixel does not depend on the kernel size.  Sums are kept in 32-bit integers where the largest
// sum of integer data fits them, in double otherwise (exact for integer data); either way each
// sum is the exact one for integers, so both give the same results.  Rows are cut into fixed
// chunks whatever the thread count, so float results are reproducible.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "arithm/detail/row_kernels.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/linear.h"
#include "imgproc/detail/border.h"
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

// The row loops of the vertical pass, one rounding per operation as written.
template <class A>
OVIX_CPU_CLONES void add_row(A* __restrict d, const A* __restrict a, size_t n) {
  for (size_t x = 0; x < n; ++x) d[x] += a[x];
}

template <class A>
OVIX_CPU_CLONES void slide_row(A* __restrict cur, const A* __restrict prev, const A* __restrict add,
                               const A* __restrict sub, size_t n) {
  for (size_t x = 0; x < n; ++x) cur[x] = prev[x] + add[x] - sub[x];
}

template <class A>
OVIX_CPU_CLONES void slide_in_place(A* __restrict d, const A* __restrict add, const A* __restrict sub, size_t n) {
  for (size_t x = 0; x < n; ++x) d[x] += add[x] - sub[x];
}

template <class T, class A>
OVIX_CPU_CLONES void scaled_row(T* __restrict out, const A* __restrict acc, double norm, size_t n) {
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
      triangle_row(in.get(), h.get() + static_cast<size_t>(k) * width, cols, cn, rx, scratch.get());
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
        const double magnitude = std::max(-double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max()));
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
