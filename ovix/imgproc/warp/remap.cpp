// The sampling engine (nearest, linear and cubic taps over the border modes) and remap on top of
// it.  Each destination pixel is interpolated on its own from its source position, so row bands
// give the same result for any number of threads.

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/warp/detail/sampler.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace detail {
namespace {

// Positions beyond this distance from the image read the border as if they were at it; it keeps
// the integer tap positions far from overflow.
constexpr double kFar = 1 << 28;

// Tap weights of one axis for fraction t; K taps starting at floor(x) - (K / 2 - 1).
template <int K, class W>
inline void tap_weights(W t, W* w) {
  if constexpr (K == 1) {
    w[0] = 1;
  } else if constexpr (K == 2) {
    w[0] = 1 - t;
    w[1] = t;
  } else {
    const W a = W(-0.5), u = t + 1, s = 1 - t;
    w[0] = ((a * u - 5 * a) * u + 8 * a) * u - 4 * a;
    w[1] = ((a + 2) * t - (a + 3)) * t * t + 1;
    w[2] = ((a + 2) * s - (a + 3)) * s * s + 1;
    w[3] = 1 - w[0] - w[1] - w[2];
  }
}

template <class T, int K>
void sample_band(const Mat& src, Mat& dst, int border, const Scalar& value, const CoordRowFn& coords, int y0, int y1) {
  using W = Acc<T>;
  const int rows = src.rows, cols = src.cols, cn = src.channels(), dcols = dst.cols;
  const size_t sstep = src.step.p[0];
  const bool transparent = border == kBorderTransparent;
  std::vector<double> xs(static_cast<size_t>(dcols)), ys(static_cast<size_t>(dcols));
  std::vector<W> bval(static_cast<size_t>(cn));
  for (int c = 0; c < cn; ++c) bval[static_cast<size_t>(c)] = static_cast<W>(c < 4 ? value[c] : 0.0);
  std::vector<W> acc(static_cast<size_t>(cn)), fxs(static_cast<size_t>(dcols)), fys(static_cast<size_t>(dcols));
  std::vector<int> ixs(static_cast<size_t>(dcols)), iys(static_cast<size_t>(dcols));
  std::vector<unsigned char> none_at(static_cast<size_t>(dcols));
  const auto row_of = [&](int sy) { return reinterpret_cast<const T*>(src.data + static_cast<size_t>(sy) * sstep); };
  for (int y = y0; y < y1; ++y) {
    coords(y, dcols, xs.data(), ys.data());
    T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
    constexpr int kLead = K == 1 ? 0 : K / 2 - 1;  // taps before the one at floor(position)
    // First the tap positions and fractions of the whole row (a loop without branches that the
    // compiler vectorises), then the gathers.
    for (int x = 0; x < dcols; ++x) {
      const double fxd = xs[static_cast<size_t>(x)], fyd = ys[static_cast<size_t>(x)];
      const bool none = fxd != fxd || fyd != fyd;
      none_at[static_cast<size_t>(x)] = none;
      const double cx = none ? -kFar : (fxd < -kFar ? -kFar : (fxd > kFar ? kFar : fxd)) + (K == 1 ? 0.5 : 0.0);
      const double cy = none ? -kFar : (fyd < -kFar ? -kFar : (fyd > kFar ? kFar : fyd)) + (K == 1 ? 0.5 : 0.0);
      const int flx = floor_int(cx), fly = floor_int(cy);
      ixs[static_cast<size_t>(x)] = flx - kLead;
      iys[static_cast<size_t>(x)] = fly - kLead;
      fxs[static_cast<size_t>(x)] = static_cast<W>(cx - flx);
      fys[static_cast<size_t>(x)] = static_cast<W>(cy - fly);
    }
    for (int x = 0; x < dcols; ++x, out += cn) {
      if (transparent && none_at[static_cast<size_t>(x)]) continue;
      const int ix = ixs[static_cast<size_t>(x)], iy = iys[static_cast<size_t>(x)];
      W wx[K], wy[K];
      tap_weights<K>(fxs[static_cast<size_t>(x)], wx);
      tap_weights<K>(fys[static_cast<size_t>(x)], wy);
      if (ix >= 0 && ix + K <= cols && iy >= 0 && iy + K <= rows) {
        for (int c = 0; c < cn; ++c) {
          W sum = 0;
          for (int j = 0; j < K; ++j) {
            const T* p = row_of(iy + j) + static_cast<size_t>(ix) * cn + c;
            W r = 0;
            for (int i = 0; i < K; ++i) r += wx[i] * load<W>(p[i * cn]);
            sum += wy[j] * r;
          }
          out[c] = store<T>(sum);
        }
        continue;
      }
      if (transparent) continue;  // a tap outside the image: the pixel keeps its value
      if (border == kBorderConstant && (ix + K <= 0 || ix >= cols || iy + K <= 0 || iy >= rows)) {
        for (int c = 0; c < cn; ++c) out[c] = store<T>(bval[static_cast<size_t>(c)]);  // every tap reads the value
        continue;
      }
      int sx[K], sy[K];
      for (int i = 0; i < K; ++i) {
        sx[i] = border_interpolate(ix + i, cols, static_cast<BorderTypes>(border));
        sy[i] = border_interpolate(iy + i, rows, static_cast<BorderTypes>(border));
      }
      std::fill(acc.begin(), acc.end(), W(0));
      for (int j = 0; j < K; ++j) {
        for (int i = 0; i < K; ++i) {
          const W w = wy[j] * wx[i];
          if (sx[i] < 0 || sy[j] < 0) {
            for (int c = 0; c < cn; ++c) acc[static_cast<size_t>(c)] += w * bval[static_cast<size_t>(c)];
          } else {
            const T* p = row_of(sy[j]) + static_cast<size_t>(sx[i]) * cn;
            for (int c = 0; c < cn; ++c) acc[static_cast<size_t>(c)] += w * load<W>(p[c]);
          }
        }
      }
      for (int c = 0; c < cn; ++c) out[c] = store<T>(acc[static_cast<size_t>(c)]);
    }
  }
}

}  // namespace

void check_sampling_modes(int inter, int border, const char* func) {
  if (inter != kInterNearest && inter != kInterLinear && inter != kInterCubic) {
    throw_arguments_error("the interpolation must be kInterNearest, kInterLinear or kInterCubic", func);
  }
  if (border != kBorderConstant && border != kBorderReplicate && border != kBorderReflect && border != kBorderWrap &&
      border != kBorderReflect101 && border != kBorderTransparent) {
    throw_arguments_error("unsupported border mode", func);
  }
}

void prepare_destination(Mat& dst, Size size, int type, int border) {
  const bool keep = dst.dims == 2 && dst.rows == size.height && dst.cols == size.width && dst.type() == type;
  if (border != kBorderTransparent) {
    dst.create(size.height, size.width, type);
  } else if (!keep) {
    dst = Mat(size.height, size.width, type, Scalar::all(0));
  }
}

Mat source_apart_from(const Mat& src, const Mat& dst) {
  return (dst.u != nullptr && dst.u == src.u) ? src.clone() : src;
}

void sample_rows(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, CoordRowFn coords,
                 const char* func) {
  check_sampling_modes(inter, border, func);
  const size_t bytes_per_row = static_cast<size_t>(dst.cols) * dst.elem_size() * (inter == kInterCubic ? 16 : 4);
  visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto band = [&](int y0, int y1) {
      if (inter == kInterNearest) {
        sample_band<T, 1>(src, dst, border, value, coords, y0, y1);
      } else if (inter == kInterLinear) {
        sample_band<T, 2>(src, dst, border, value, coords, y0, y1);
      } else {
        sample_band<T, 4>(src, dst, border, value, coords, y0, y1);
      }
    };
    run_row_bands(dst.rows, bytes_per_row, RowBandFn(band));
  });
}

}  // namespace detail

bool remap(const Mat& src, Mat& dst, const Mat& map1, const Mat& map2, InterMethod interpolation,
           BorderTypes border_mode, const Scalar& border_value) {
  static const char* const func = "ovix::remap";
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (map1.dims > 2 || map1.empty()) detail::throw_arguments_error("map1 must be a non-empty matrix", func);
  const bool pairs = map1.type() == OV_32FC2;
  if (pairs) {
    if (!map2.empty()) detail::throw_arguments_error("map2 must be empty when map1 holds (x, y) pairs", func);
  } else if (map1.type() != OV_32FC1 || map2.type() != OV_32FC1 || map2.dims > 2 || map2.rows != map1.rows ||
             map2.cols != map1.cols) {
    detail::throw_arguments_error("the maps must be one OV_32FC2 matrix or two OV_32FC1 matrices of one size", func);
  }
  detail::check_sampling_modes(interpolation, border_mode, func);
  if (dst.u != nullptr && (dst.u == src.u || dst.u == map1.u || dst.u == map2.u)) {
    detail::throw_arguments_error("remap cannot work in place: dst shares data with an input", func);
  }
  detail::prepare_destination(dst, Size(map1.cols, map1.rows), src.type(), border_mode);
  auto coords = [&](int y, int cols, double* xs, double* ys) {
    if (pairs) {
      const float* m = reinterpret_cast<const float*>(map1.data + static_cast<size_t>(y) * map1.step.p[0]);
      for (int x = 0; x < cols; ++x) {
        xs[x] = m[2 * x];
        ys[x] = m[2 * x + 1];
      }
    } else {
      const float* mx = reinterpret_cast<const float*>(map1.data + static_cast<size_t>(y) * map1.step.p[0]);
      const float* my = reinterpret_cast<const float*>(map2.data + static_cast<size_t>(y) * map2.step.p[0]);
      for (int x = 0; x < cols; ++x) {
        xs[x] = mx[x];
        ys[x] = my[x];
      }
    }
  };
  detail::sample_rows(src, dst, interpolation, border_mode, border_value, detail::CoordRowFn(coords), func);
  return true;
}

}  // namespace ovix
