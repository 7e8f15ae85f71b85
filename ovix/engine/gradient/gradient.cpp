// The gradient engine (detail/gradient.h).

#include "engine/gradient/gradient.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/border/border.h"
#include "engine/sampler/sampler.h"

namespace ovix {
namespace detail {
namespace {

// Sums in float for float pixels, in int for bytes.
template <class T>
using Sum = std::conditional_t<std::is_same_v<T, float>, float, int>;

// gx, gy of pixels [x0, x1) of one row from the rows above, at and below it (x0 >= 1, and the
// rows hold x1 + 1 pixels).
template <class T, class G>
inline void sobel_span(const T* up, const T* mid, const T* down, int x0, int x1, Sum<T> scale, G* gx, G* gy) {
  for (int x = x0; x < x1; ++x) {
    const Sum<T> dxu = Sum<T>(up[x + 1]) - Sum<T>(up[x - 1]), dxm = Sum<T>(mid[x + 1]) - Sum<T>(mid[x - 1]),
                 dxd = Sum<T>(down[x + 1]) - Sum<T>(down[x - 1]);
    const Sum<T> dyl = Sum<T>(down[x - 1]) - Sum<T>(up[x - 1]), dyc = Sum<T>(down[x]) - Sum<T>(up[x]),
                 dyr = Sum<T>(down[x + 1]) - Sum<T>(up[x + 1]);
    if constexpr (std::is_same_v<T, float>) {
      gx[x] = (dxu + 2.0f * dxm + dxd) * scale;
      gy[x] = (dyl + 2.0f * dyc + dyr) * scale;
    } else {
      gx[x] = static_cast<G>(dxu + 2 * dxm + dxd);
      gy[x] = static_cast<G>(dyl + 2 * dyc + dyr);
    }
  }
}

OVIX_CPU_CLONES(void, sobel_interior_u8,
                (const uint8_t* up, const uint8_t* mid, const uint8_t* down, int cols, int16_t* gx, int16_t* gy),
                (up, mid, down, cols, gx, gy)) {
  sobel_span(up, mid, down, 1, cols - 1, 1, gx, gy);
}

OVIX_CPU_CLONES(void, sobel_interior_f32,
                (const float* up, const float* mid, const float* down, int cols, float scale, float* gx, float* gy),
                (up, mid, down, cols, scale, gx, gy)) {
  sobel_span(up, mid, down, 1, cols - 1, scale, gx, gy);
}

// One edge pixel x, its neighbours' columns l and r through the border map (-1: zero).  gy of the
// right edge is summed from the right, as its mirror image's left edge is, so that the edges of
// a mirrored image read the same bits.
template <class T, class G>
void sobel_edge(const T* up, const T* mid, const T* down, int x, int l, int r, bool right_edge, Sum<T> scale, G* gx,
                G* gy) {
  auto pick = [&](const T* row, int i) { return i < 0 ? T(0) : row[i]; };
  const T u[3] = {pick(up, l), up[x], pick(up, r)};
  const T m[3] = {pick(mid, l), mid[x], pick(mid, r)};
  const T d[3] = {pick(down, l), down[x], pick(down, r)};
  G ox[3], oy[3];
  sobel_span(u, m, d, 1, 2, scale, ox, oy);
  gx[x] = ox[1];
  if (right_edge) {
    const T ru[3] = {u[2], u[1], u[0]}, rm[3] = {m[2], m[1], m[0]}, rd[3] = {d[2], d[1], d[0]};
    sobel_span(ru, rm, rd, 1, 2, scale, ox, oy);
  }
  gy[x] = oy[1];
}

template <class T, class G>
void sobel_image(const Mat& src, Mat& gx, Mat& gy, BorderTypes mode, Sum<T> scale) {
  const int rows = src.rows, cols = src.cols;
  const BorderMap ymap(rows, 1, 1, mode), xmap(cols, 1, 1, mode);
  const int left = xmap[0], right = xmap[cols + 1];
  const std::vector<T> zeros(static_cast<size_t>(cols), T(0));
  auto row = [&](int k) {  // padded row position k (image row k - 1)
    const int sy = ymap[k];
    return sy < 0 ? zeros.data() : reinterpret_cast<const T*>(src.ptr(sy));
  };
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const T *up = row(y), *mid = row(y + 1), *down = row(y + 2);
      G* ox = reinterpret_cast<G*>(gx.ptr(y));
      G* oy = reinterpret_cast<G*>(gy.ptr(y));
      if (cols >= 3) {
        if constexpr (std::is_same_v<T, float>)
          sobel_interior_f32(up, mid, down, cols, scale, ox, oy);
        else
          sobel_interior_u8(up, mid, down, cols, ox, oy);
      }
      sobel_edge(up, mid, down, 0, left, cols > 1 ? 1 : right, false, scale, ox, oy);
      if (cols > 1) sobel_edge(up, mid, down, cols - 1, cols - 2, right, true, scale, ox, oy);
    }
  };
  run_row_bands(rows, static_cast<size_t>(cols) * (sizeof(T) + 2 * sizeof(G)) * 2, RowBandFn(band));
}

}  // namespace

void sobel3x3(const Mat& src, Mat& gx, Mat& gy, int border, float scale, const char* func) {
  if (src.empty() || src.dims > 2 || (src.type() != OV_8UC1 && src.type() != OV_32FC1))
    throw_arguments_error("the gradient takes a non-empty single-channel 8-bit or float image", func);
  const BorderTypes mode = extension_mode(border, func);
  const Mat s = src;  // gx or gy may be src
  const bool bytes = s.type() == OV_8UC1;
  Mat ox(s.rows, s.cols, bytes ? OV_16SC1 : OV_32FC1), oy(s.rows, s.cols, bytes ? OV_16SC1 : OV_32FC1);
  if (bytes)
    sobel_image<uint8_t, int16_t>(s, ox, oy, mode, 1);
  else
    sobel_image<float, float>(s, ox, oy, mode, scale);
  gx = ox;
  gy = oy;
}

GradientField sobel_gradient(const Mat& src) {
  static const char* const func = "ovix::sobel_gradient";
  if (src.empty() || src.type() != OV_32FC1)
    throw_arguments_error("the gradient takes a non-empty single-channel float image", func);
  GradientField g;
  sobel3x3(src, g.gx, g.gy, kBorderReplicate, 0.25f, func);
  return g;
}

Mat to_float_gray(const Mat& src, const char* func) {
  if (src.empty() || src.dims > 2 || src.channels() != 1)
    throw_arguments_error("the image must be a non-empty single-channel image", func);
  if (src.type() == OV_32FC1 && src.is_continuous()) return src;
  Mat f;
  src.convert_to(f, OV_32F);
  return f;
}

double gradient_direction(const Mat& image, double x, double y) {
  // For each row (column) k of the 3 x 3 neighbourhood its two ends: the samples across it.
  double xs[12], ys[12], v[12];
  for (int k = -1; k <= 1; ++k) {
    double* px = xs + 4 * (k + 1);
    double* py = ys + 4 * (k + 1);
    px[0] = x + 1, py[0] = y + k, px[1] = x - 1, py[1] = y + k;
    px[2] = x + k, py[2] = y + 1, px[3] = x + k, py[3] = y - 1;
  }
  sample_linear_at(image, xs, ys, 12, v);
  double gx = 0, gy = 0;
  constexpr double kWeights[3] = {1, 2, 1};
  for (int k = -1; k <= 1; ++k) {
    const double w = kWeights[k + 1];
    const double* s = v + 4 * (k + 1);
    gx += w * (s[0] - s[1]);
    gy += w * (s[2] - s[3]);
  }
  if (!std::isfinite(gx) || !std::isfinite(gy) || (gx == 0 && gy == 0)) return NAN;
  return std::atan2(gy, gx);
}

}  // namespace detail
}  // namespace ovix
