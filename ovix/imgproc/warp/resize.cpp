// Resizing as two one-dimensional resamplings: each destination row combines its source rows
// (vertical taps) into one row buffer, which the horizontal taps then resample.  Both axes use
// one tap table per destination index, so nearest, linear, cubic and area differ only in how the
// tables are built.  Coordinates beyond the image replicate the edge.

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/detail/border.h"
#include "imgproc/warp/detail/sampler.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

// Taps of destination index i: src index idx[k] with weight w[k] for k in [start[i], start[i+1]).
// Area taps weigh the overlap itself and divide once by the covered length div[i], so that
// integer factors sum integers exactly and round a true quotient.
struct Taps {
  std::vector<int> start, idx;
  std::vector<double> w, div;
};

// inv = source pixels per destination pixel.
Taps make_taps(int slen, int dlen, double inv, int inter) {
  Taps t;
  t.start.reserve(static_cast<size_t>(dlen) + 1);
  auto add = [&](int i, double w) {
    t.idx.push_back(border_interpolate(i, slen, kBorderReplicate));
    t.w.push_back(w);
  };
  for (int d = 0; d < dlen; ++d) {
    t.start.push_back(static_cast<int>(t.idx.size()));
    const double centre = (d + 0.5) * inv - 0.5;
    if (inter == kInterNearest) {
      add(static_cast<int>(std::floor((d + 0.5) * inv)), 1.0);
    } else if (inter == kInterLinear) {
      const double f = std::floor(centre), u = centre - f;
      add(static_cast<int>(f), 1 - u);
      add(static_cast<int>(f) + 1, u);
    } else if (inter == kInterCubic) {
      const double f = std::floor(centre), u = centre - f, a = -0.5, p = u + 1, s = 1 - u;
      const double w0 = ((a * p - 5 * a) * p + 8 * a) * p - 4 * a;
      const double w1 = ((a + 2) * u - (a + 3)) * u * u + 1;
      const double w2 = ((a + 2) * s - (a + 3)) * s * s + 1;
      const int i = static_cast<int>(f);
      add(i - 1, w0);
      add(i, w1);
      add(i + 1, w2);
      add(i + 2, 1 - w0 - w1 - w2);
    } else {
      // The source interval [d * inv, (d + 1) * inv) clipped to the image; each source pixel
      // weighs its overlap with it.
      const double a = d * inv, b = std::min((d + 1) * inv, static_cast<double>(slen));
      const double len = b - a;
      for (int i = static_cast<int>(std::floor(a)); i < b; ++i) {
        const double o = std::min<double>(i + 1, b) - std::max<double>(i, a);
        if (o > 1e-12) add(i, o);
      }
      t.div.push_back(len);
    }
  }
  t.start.push_back(static_cast<int>(t.idx.size()));
  return t;
}

template <class T>
void resize_rows(const Mat& src, Mat& dst, const Taps& tx, const Taps& ty) {
  using W = detail::Acc<T>;
  const int cn = src.channels();
  const size_t swidth = static_cast<size_t>(src.cols) * cn;
  const std::vector<W> wx(tx.w.begin(), tx.w.end()), wy(ty.w.begin(), ty.w.end());
  const bool area = !tx.div.empty();
  auto band = [&](int y0, int y1) {
    std::vector<W> acc(swidth);
    for (int y = y0; y < y1; ++y) {
      std::fill(acc.begin(), acc.end(), W(0));
      for (int k = ty.start[static_cast<size_t>(y)]; k < ty.start[static_cast<size_t>(y) + 1]; ++k) {
        const T* p =
            reinterpret_cast<const T*>(src.data + static_cast<size_t>(ty.idx[static_cast<size_t>(k)]) * src.step.p[0]);
        const W w = wy[static_cast<size_t>(k)];
        W* a = acc.data();
        for (size_t i = 0; i < swidth; ++i) a[i] += w * detail::load<W>(p[i]);
      }
      T* out = reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]);
      const double ydiv = area ? ty.div[static_cast<size_t>(y)] : 1.0;
      for (int x = 0; x < dst.cols; ++x, out += cn) {
        const double div = area ? ydiv * tx.div[static_cast<size_t>(x)] : 1.0;
        const int k0 = tx.start[static_cast<size_t>(x)], k1 = tx.start[static_cast<size_t>(x) + 1];
        for (int c = 0; c < cn; ++c) {
          W sum = 0;
          for (int k = k0; k < k1; ++k) {
            sum += wx[static_cast<size_t>(k)] * acc[static_cast<size_t>(tx.idx[static_cast<size_t>(k)]) * cn + c];
          }
          out[c] = detail::store<T>(area ? static_cast<double>(sum) / div : static_cast<double>(sum));
        }
      }
    }
  };
  detail::run_row_bands(dst.rows, swidth * sizeof(W) * 4, detail::RowBandFn(band));
}

}  // namespace

bool resize(const Mat& src_in, Mat& dst, Size dst_size, double x_scale, double y_scale, InterMethod inter_method) {
  static const char* const func = "ovix::resize";
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (inter_method != kInterNearest && inter_method != kInterLinear && inter_method != kInterCubic &&
      inter_method != kInterArea) {
    detail::throw_arguments_error("the interpolation must be kInterNearest, kInterLinear, kInterCubic or kInterArea",
                                  func);
  }
  Size size = dst_size;
  if (size.width <= 0 || size.height <= 0) {
    if (size.width != 0 || size.height != 0)
      detail::throw_arguments_error("the output size must be positive, or empty to use the scales", func);
    if (!(x_scale > 0) || !(y_scale > 0)) {
      detail::throw_arguments_error("without an output size both scales must be positive", func);
    }
    const double w = std::round(src_in.cols * x_scale), h = std::round(src_in.rows * y_scale);
    if (!(w >= 1 && h >= 1 && w <= (1 << 30) && h <= (1 << 30))) {
      detail::throw_arguments_error("the scaled size is out of range", func);
    }
    size = Size(static_cast<int>(w), static_cast<int>(h));
  }
  const Mat src = (dst.u != nullptr && dst.u == src_in.u) ? src_in.clone() : src_in;
  dst.create(size.height, size.width, src.type());
  const Taps tx = make_taps(src.cols, size.width, static_cast<double>(src.cols) / size.width, inter_method);
  const Taps ty = make_taps(src.rows, size.height, static_cast<double>(src.rows) / size.height, inter_method);
  detail::visit_depth(src.depth(), [&](auto tag) { resize_rows<typename decltype(tag)::type>(src, dst, tx, ty); });
  return true;
}

}  // namespace ovix
