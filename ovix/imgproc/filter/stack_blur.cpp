// Stack blur: the triangular kernel as two running box sums per direction, so that the cost per
// pixel does not depend on the kernel size.  Sums are kept in double (exact for integer data);
// rows are cut into fixed chunks whatever the thread count, so float results are reproducible.

#include <algorithm>
#include <vector>

#include "arithm/detail/row_kernels.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/linear.h"
#include "imgproc/detail/border.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

constexpr int kChunkRows = 64;

// out[x] = sum over the triangle of half-width r centred on x of the row `in` (n pixels of cn
// channels) padded through xmap (r in front, r + 1 behind: the running sum reads one past the last
// window); scratch holds n + r box sums.
void triangle_row(const double* in, double* out, int n, int cn, int r, const detail::BorderMap& xmap,
                  std::vector<double>& scratch) {
  scratch.assign(static_cast<size_t>(n + r) * cn, 0.0);
  auto padded = [&](int k, int c) { return in[static_cast<size_t>(xmap[k]) * cn + c]; };
  for (int c = 0; c < cn; ++c) {
    double s = 0;
    for (int i = 0; i <= r; ++i) s += padded(i, c);
    for (int k = 0; k < n + r; ++k) {
      scratch[static_cast<size_t>(k) * cn + c] = s;
      s += padded(k + r + 1, c) - padded(k, c);
    }
    double t = 0;
    for (int k = 0; k <= r; ++k) t += scratch[static_cast<size_t>(k) * cn + c];
    for (int x = 0; x < n; ++x) {
      out[static_cast<size_t>(x) * cn + c] = t;
      if (x + 1 < n) t += scratch[static_cast<size_t>(x + r + 1) * cn + c] - scratch[static_cast<size_t>(x) * cn + c];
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
    if constexpr (std::is_arithmetic_v<T>) {
      auto run = [&](int c0, int c1) {
        std::vector<double> in(width), scratch;
        for (int chunk = c0; chunk < c1; ++chunk) {
          const int y0 = chunk * kChunkRows, y1 = std::min(rows, y0 + kChunkRows), n = y1 - y0;
          // Horizontal triangles of the padded rows y0 - ry .. y1 - 1 + ry.
          std::vector<double> h(static_cast<size_t>(n + 2 * ry) * width);
          for (int k = 0; k < n + 2 * ry; ++k) {
            const int sy = ymap[y0 + k];
            const T* p = reinterpret_cast<const T*>(s.data + static_cast<size_t>(sy) * s.step.p[0]);
            for (size_t i = 0; i < width; ++i) in[i] = static_cast<double>(p[i]);
            triangle_row(in.data(), h.data() + static_cast<size_t>(k) * width, cols, cn, rx, xmap, scratch);
          }
          // Vertical: box sums of ry + 1 rows, then box sums of those.
          std::vector<double> box(static_cast<size_t>(n + ry) * width, 0.0), acc(width, 0.0);
          for (int i = 0; i <= ry; ++i) {
            for (size_t x = 0; x < width; ++x) box[x] += h[static_cast<size_t>(i) * width + x];
          }
          for (int k = 1; k < n + ry; ++k) {
            const double* prev = box.data() + static_cast<size_t>(k - 1) * width;
            const double* add = h.data() + static_cast<size_t>(k + ry) * width;
            const double* sub = h.data() + static_cast<size_t>(k - 1) * width;
            double* cur = box.data() + static_cast<size_t>(k) * width;
            for (size_t x = 0; x < width; ++x) cur[x] = prev[x] + add[x] - sub[x];
          }
          for (int i = 0; i <= ry; ++i) {
            for (size_t x = 0; x < width; ++x) acc[x] += box[static_cast<size_t>(i) * width + x];
          }
          for (int t = 0; t < n; ++t) {
            T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y0 + t) * dst.step.p[0]);
            for (size_t x = 0; x < width; ++x) out[x] = detail::round_to<T>(acc[x] * norm);
            if (t + 1 < n) {
              const double* add = box.data() + static_cast<size_t>(t + ry + 1) * width;
              const double* sub = box.data() + static_cast<size_t>(t) * width;
              for (size_t x = 0; x < width; ++x) acc[x] += add[x] - sub[x];
            }
          }
        }
      };
      detail::run_row_bands(chunks, width * sizeof(double) * kChunkRows * 4, detail::RowBandFn(run));
    }
  });
}

}  // namespace ovix
