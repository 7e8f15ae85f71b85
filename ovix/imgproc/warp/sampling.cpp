// Bilinear sampling into doubles for the measuring tools: no border mode, a position whose taps
// would leave the image is NaN.

#include <cmath>
#include <limits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/warp/detail/sampler.h"

namespace ovix {
namespace detail {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The image as a base pointer, a row step in elements and its extent.
template <class T>
struct Plane {
  const T* data;
  size_t step;
  int cols, rows;
  double xmax, ymax;

  explicit Plane(const Mat& m)
      : data(reinterpret_cast<const T*>(m.data)),
        step(m.step.p[0] / sizeof(T)),
        cols(m.cols),
        rows(m.rows),
        xmax(m.cols - 1),
        ymax(m.rows - 1) {}

  // The second tap of the last row or column has weight 0 and is read from the first instead.
  double at(double x, double y) const {
    if (!(x >= 0 && x <= xmax && y >= 0 && y <= ymax)) return kNaN;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const double fx = x - ix, fy = y - iy;
    const T* p = data + static_cast<size_t>(iy) * step + ix;
    const size_t dx = ix + 1 < cols ? 1 : 0, dy = iy + 1 < rows ? step : 0;
    const double a = load<double>(p[0]), b = load<double>(p[dx]);
    const double c = load<double>(p[dy]), d = load<double>(p[dy + dx]);
    const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
  }
};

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
    const Plane<T> plane(src);
    auto band = [&](int y0, int y1) {
      std::vector<double> xs(static_cast<size_t>(cols)), ys(static_cast<size_t>(cols));
      for (int y = y0; y < y1; ++y) {
        coords(y, cols, xs.data(), ys.data());
        double* o = out + static_cast<size_t>(y) * out_step;
        for (int x = 0; x < cols; ++x) o[x] = plane.at(xs[static_cast<size_t>(x)], ys[static_cast<size_t>(x)]);
      }
    };
    run_row_bands(rows, static_cast<size_t>(cols) * 32, RowBandFn(band));
  });
}

double sample_linear_at(const Mat& src, double x, double y) {
  check_plane(src, "ovix::detail::sample_linear_at");
  double v = kNaN;
  visit_depth(src.depth(), [&](auto tag) { v = Plane<typename decltype(tag)::type>(src).at(x, y); });
  return v;
}

}  // namespace detail
}  // namespace ovix
