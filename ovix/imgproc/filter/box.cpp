// Box sums by running sums along x and y, so that the cost per pixel does not depend on the
// window size.  Sums are kept in double (exact for integer data and their squares); rows are cut
// into fixed chunks whatever the thread count, so float results are reproducible.

#include <algorithm>
#include <vector>

#include "arithm/detail/row_kernels.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/linear.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

constexpr int kChunkRows = 64;

void box_sums(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize, BorderTypes border_type,
              bool squares, const char* func) {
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

  detail::visit_depth(s.depth(), [&](auto stag) {
    using S = typename decltype(stag)::type;
    detail::visit_depth(depth, [&](auto dtag) {
      using D = typename decltype(dtag)::type;
      auto run = [&](int c0, int c1) {
        std::vector<double> in(width), h;
        for (int chunk = c0; chunk < c1; ++chunk) {
          const int y0 = chunk * kChunkRows, y1 = std::min(rows, y0 + kChunkRows), n = y1 - y0;
          h.assign(static_cast<size_t>(n + kh - 1) * width, 0.0);
          for (int k = 0; k < n + kh - 1; ++k) {
            const int sy = ymap.map[static_cast<size_t>(y0 + k)];
            if (sy < 0) continue;  // a constant border row sums to zero
            const S* p = reinterpret_cast<const S*>(s.data + static_cast<size_t>(sy) * s.step.p[0]);
            for (size_t i = 0; i < width; ++i) {
              const double v = detail::to_double(p[i]);
              in[i] = squares ? v * v : v;
            }
            double* out = h.data() + static_cast<size_t>(k) * width;
            auto padded = [&](int q, int c) {
              const int sx = xmap.map[static_cast<size_t>(q)];
              return sx < 0 ? 0.0 : in[static_cast<size_t>(sx) * cn + c];
            };
            for (int c = 0; c < cn; ++c) {
              double sum = 0;
              for (int q = 0; q < kw; ++q) sum += padded(q, c);
              for (int x = 0; x < cols; ++x) {
                out[static_cast<size_t>(x) * cn + c] = sum;
                if (x + 1 < cols) sum += padded(x + kw, c) - padded(x, c);
              }
            }
          }
          std::vector<double> acc(width, 0.0);
          for (int k = 0; k < kh; ++k) {
            const double* r = h.data() + static_cast<size_t>(k) * width;
            for (size_t x = 0; x < width; ++x) acc[x] += r[x];
          }
          for (int t = 0; t < n; ++t) {
            D* out = reinterpret_cast<D*>(dst.data + static_cast<size_t>(y0 + t) * dst.step.p[0]);
            for (size_t x = 0; x < width; ++x) {
              if constexpr (std::is_same_v<D, detail::float16>) {
                out[x] = detail::saturate_cast<D>(acc[x] * scale);
              } else {
                out[x] = detail::round_to<D>(acc[x] * scale);
              }
            }
            if (t + 1 < n) {
              const double* add = h.data() + static_cast<size_t>(t + kh) * width;
              const double* sub = h.data() + static_cast<size_t>(t) * width;
              for (size_t x = 0; x < width; ++x) acc[x] += add[x] - sub[x];
            }
          }
        }
      };
      detail::run_row_bands(chunks, width * sizeof(double) * kChunkRows * 3, detail::RowBandFn(run));
    });
  });
}

}  // namespace

void box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize,
                BorderTypes border_type) {
  box_sums(src, dst, ddepth, ksize, anchor, normalize, border_type, false, "ovix::box_filter");
}

void sqr_box_filter(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize,
                    BorderTypes border_type) {
  box_sums(src, dst, ddepth, ksize, anchor, normalize, border_type, true, "ovix::sqr_box_filter");
}

}  // namespace ovix
