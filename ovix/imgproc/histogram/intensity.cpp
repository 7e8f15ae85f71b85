// Global intensity transforms: illumination correction, the contrast S-curve, the gamma curve,
// emphasis of high frequencies and linear scaling.

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/parallel.h"
#include "imgproc/histogram/detail/counts.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/histogram.h"

namespace ovix {

namespace {

// Sum of each channel, rows summed in parallel and combined in row order.
std::vector<double> channel_sums(const Mat& src) {
  const int cn = src.channels();
  // Each image row gets its own cn accumulators, so parallel bands never write to the same element
  // and need no locking.
  std::vector<double> rows(static_cast<size_t>(src.rows) * cn, 0.0);
  auto body = [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      double* out = rows.data() + static_cast<size_t>(y) * cn;
      detail::visit_depth(src.depth(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        const T* p = reinterpret_cast<const T*>(src.ptr(y));
        for (int x = 0; x < src.cols; ++x)
          for (int c = 0; c < cn; ++c) out[c] += detail::to_double(p[static_cast<size_t>(x) * cn + c]);
      });
    }
  };
  detail::run_row_bands(src.rows, static_cast<size_t>(src.cols) * src.elem_size(), detail::RowBandFn(body));
  std::vector<double> sums(static_cast<size_t>(cn), 0.0);
  // Floating-point addition depends on order, so this serial pass keeps the totals identical
  // however the rows were split into bands.
  for (int y = 0; y < src.rows; ++y)
    for (int c = 0; c < cn; ++c) sums[static_cast<size_t>(c)] += rows[static_cast<size_t>(y) * cn + c];
  return sums;
}

// Guards mean_brightness: a non-empty matrix keeps its divisor above zero, and one or three
// channels match the indices it reads.
bool correctable(const Mat& m) {
  const int d = m.depth(), cn = m.channels();
  return !m.empty() && m.dims <= 2 && (d == OV_8U || d == OV_16U || d == OV_32F) && (cn == 1 || cn == 3);
}

// The mean of the values (one channel) or of the BGR brightness 0.114 B + 0.587 G + 0.299 R.
double mean_brightness(const Mat& m) {
  const std::vector<double> s = channel_sums(m);
  const double n = static_cast<double>(m.total());
  return m.channels() == 1 ? s[0] / n : (0.114 * s[0] + 0.587 * s[1] + 0.299 * s[2]) / n;
}

bool is_8u_1_or_3(const Mat& m) {
  return !m.empty() && m.dims <= 2 && (m.type() == OV_8UC1 || m.type() == OV_8UC3);
}

// The curve is a plain function pointer, so the lambdas passed in cannot capture and get their
// settings through params. Results outside 0..255 are clamped by the saturating cast.
std::vector<int> lut_of(double (*curve)(double, const double*), const double* params) {
  std::vector<int> lut(256);
  for (int v = 0; v < 256; ++v) lut[static_cast<size_t>(v)] = detail::saturate_cast<uint8_t>(curve(v, params));
  return lut;
}

}  // namespace

bool illumination_correction(const Mat& src, Mat& dst, double base) {
  if (!correctable(src) || !std::isfinite(base)) return false;
  const double mean = mean_brightness(src);
  // Written as a negation so that a NaN mean, possible with float input, is refused along with
  // zero and negative ones.
  if (!(mean > 0.0)) return false;
  // The gain is purely multiplicative: with mean 50 and base 100, a pixel of 60 becomes 120.
  src.convert_to(dst, -1, base / mean, 0.0);
  return true;
}

// Only the brightness of base_img matters, so its size and channel count may differ from src. Its
// mean is not rescaled between depths.
bool illumination_correction(const Mat& src, Mat& dst, const Mat& base_img) {
  if (!correctable(base_img)) return false;
  return illumination_correction(src, dst, mean_brightness(base_img));
}

bool contrast_enhance(const Mat& src, Mat& dst, double ratio, double threshold) {
  if (!is_8u_1_or_3(src) || !(ratio >= 0.0 && ratio <= 30.0) || !(threshold >= 0.0 && threshold <= 255.0)) return false;
  const double params[2] = {ratio, threshold};
  const auto curve = [](double v, const double* p) {
    // At ratio 0 the sigmoid is flat and the rescaling below would divide zero by zero, so the
    // curve becomes the identity.
    if (p[0] < 1e-9) return v;
    const auto s = [&](double x) { return 1.0 / (1.0 + std::exp(-p[0] * (x - p[1]) / 255.0)); };
    // Rescaling pins 0 to 0 and 255 to 255 whatever the threshold. With ratio 10 and threshold
    // 127.5, v = 64 gives s(v) of about 0.077 and an output of about 18.
    return 255.0 * (s(v) - s(0.0)) / (s(255.0) - s(0.0));
  };
  detail::apply_lut(src, dst, Mat(), lut_of(curve, params));
  return true;
}

bool gamma_transform(const Mat& src, Mat& dst, double gamma, double alpha, double beta) {
  if (!is_8u_1_or_3(src) || !(gamma > 0.0) || !(alpha > 0.0) || !std::isfinite(gamma) || !std::isfinite(alpha) ||
      !std::isfinite(beta))
    return false;
  const double params[3] = {gamma, alpha, beta};
  const auto curve = [](double v, const double* p) {
    const double b = (v + p[2]) / 255.0;
    // A negative beta can push the base below zero, where pow with a fractional exponent yields
    // NaN, hence the floor at 0. With gamma 2, alpha 1 and beta 0, 128 maps to about 64.
    return 255.0 * p[1] * std::pow(b > 0.0 ? b : 0.0, p[0]);
  };
  detail::apply_lut(src, dst, Mat(), lut_of(curve, params));
  return true;
}

bool emphasize(const Mat& src, Mat& dst, const Size& filter_size, float factor) {
  const int d = src.depth();
  const bool sides = filter_size.width % 2 == 1 && filter_size.height % 2 == 1 && filter_size.width >= 3 &&
                     filter_size.width <= 201 && filter_size.height >= 3 && filter_size.height <= 201;
  if (src.empty() || src.dims > 2 || !(d == OV_8U || d == OV_16U || d == OV_16S || d == OV_32F) || !sides ||
      !(factor >= 0.0f && factor <= 20.0f))
    return false;
  Mat mean;
  box_filter(src, mean, OV_32F, filter_size, Point(-1, -1), true, kBorderReflect101);
  // dst may be src itself, so the input is held here before dst.create and read only through
  // source afterwards. Overwriting in place works because the means are already computed and each
  // output element needs only its own input element.
  const Mat source = src;
  dst.create(source.rows, source.cols, source.type());
  const size_t n = static_cast<size_t>(source.cols) * source.channels();
  const float f = factor;
  auto body = [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const float* m = reinterpret_cast<const float*>(mean.ptr(y));
      detail::visit_depth(d, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const T* in = reinterpret_cast<const T*>(source.ptr(y));
        T* out = reinterpret_cast<T*>(dst.ptr(y));
        for (size_t i = 0; i < n; ++i) {
          const float v = static_cast<float>(detail::to_double(in[i]));
          // Adds the difference from the local mean, scaled by f: value 100, mean 90 and factor 2
          // give 120. Flat areas and factor 0 leave values unchanged, and overshoot saturates to
          // the range of T.
          out[i] = detail::saturate_cast<T>(static_cast<double>(v + f * (v - m[i])));
        }
      });
    }
  };
  detail::run_row_bands(source.rows, n * source.elem_size1(), detail::RowBandFn(body));
  return true;
}

// Unlike the other transforms, this one validates nothing itself and returns no status.
void scale_image(const Mat& src, Mat& dst, double alpha, double beta) { src.convert_to(dst, -1, alpha, beta); }

}  // namespace ovix
