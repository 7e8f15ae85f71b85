// Bilinear sampling into doubles for the measuring tools: no border mode, a position whose taps
// would leave the image is NaN.

#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/warp/detail/sampler.h"

namespace ovix {
namespace detail {
namespace {

void check_plane(const Mat& src, const char* func) {
  if (src.empty() || src.dims > 2 || src.channels() != 1)
    throw_arguments_error("the image must be a non-empty one-channel image", func);
}

}  // namespace

void sample_linear_double(const Mat& src, int rows, int cols, CoordRowFn coords, double* out, size_t out_step) {
  check_plane(src, "ovix::detail::sample_linear_double");
  if (rows <= 0 || cols <= 0) return;
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const BilinearTaps<T> taps(src);
    auto band = [&](int y0, int y1) {
      std::vector<double> xs(static_cast<size_t>(cols)), ys(static_cast<size_t>(cols));
      for (int y = y0; y < y1; ++y) {
        coords(y, cols, xs.data(), ys.data());
        double* o = out + static_cast<size_t>(y) * out_step;
        for (int x = 0; x < cols; ++x) o[x] = taps.inside(xs[static_cast<size_t>(x)], ys[static_cast<size_t>(x)]);
      }
    };
    run_row_bands(rows, static_cast<size_t>(cols) * 32, RowBandFn(band));
  });
}

double sample_linear_at(const Mat& src, double x, double y) {
  check_plane(src, "ovix::detail::sample_linear_at");
  double v = 0;
  visit_depth(src.depth(), [&](auto tag) { v = BilinearTaps<typename decltype(tag)::type>(src).inside(x, y); });
  return v;
}

}  // namespace detail
}  // namespace ovix
