// Local edge-preserving enhancement (see imgutil.h).  The edge-preserving smoothing is the
// self-guided filter: over each window, the local linear model q = a I + b with
// a = var / (var + eps), b = mean (1 - a), whose coefficients are averaged over the windows that
// hold a pixel.  Flat areas (variance below eps) are smoothed, stronger edges are kept, so the
// detail layers hold texture without halos around edges.  eps is (2% of the source's value
// span)^2.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/detail/parallel.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgutil/imgutil.h"

namespace ovix {

bool ImgEnhancementLEPParam::set_detail_feat_size(int size) {
  if (size < 1 || size > 1000) return false;
  detail_feat_size = size;
  return true;
}

bool ImgEnhancementLEPParam::set_rough_feat_size(int size) {
  if (size < 1 || size > 1000) return false;
  rough_feat_size = size;
  return true;
}

bool ImgEnhancementLEPParam::set_detail_enhance_scale(float scale) {
  if (!(scale >= 0.f && scale <= 100.f)) return false;
  detail_enhance_scale = scale;
  return true;
}

bool ImgEnhancementLEPParam::set_rough_enhance_scale(float scale) {
  if (!(scale >= 0.f && scale <= 100.f)) return false;
  rough_enhance_scale = scale;
  return true;
}

bool ImgEnhancementLEPParam::set_base_keep_rate(float rate) {
  if (!(rate >= 0.f && rate <= 1.f)) return false;
  base_keep_rate = rate;
  return true;
}

bool ImgEnhancementLEPParam::set_clip_type(ClipType type) {
  if (type != kClipByCDFRate && type != kClipByFullScaleRate) return false;
  clip_type = type;
  return true;
}

bool ImgEnhancementLEPParam::set_cdf_keep_rate(float low, float high) {
  if (!(low >= 0.f && low < high && high <= 1.f)) return false;
  cdf_keep_rate = {low, high};
  return true;
}

bool ImgEnhancementLEPParam::set_fs_keep_rate(float low, float high) {
  if (!(low >= 0.f && low < high && high <= 1.f)) return false;
  fs_keep_rate = {low, high};
  return true;
}

namespace {

float* frow(Mat& m, int y) { return reinterpret_cast<float*>(m.ptr(y)); }
const float* frow(const Mat& m, int y) { return reinterpret_cast<const float*>(m.ptr(y)); }

// Element-wise work over the rows of same-sized continuous float planes, in row bands.
template <class F>
void for_rows(int rows, int cols, F f) {
  auto band = [&](int begin, int end) {
    for (int y = begin; y < end; ++y) f(y);
  };
  detail::run_row_bands(rows, size_t(cols) * 16, detail::RowBandFn(band));
}

Mat box(const Mat& m, int radius) {
  Mat out;
  box_filter(m, out, OV_32F, Size(2 * radius + 1, 2 * radius + 1), Point(-1, -1), true, kBorderReflect101);
  return out;
}

// The self-guided filter of plane i with the window radius and eps.
Mat guided(const Mat& i, int radius, float eps) {
  const int rows = i.rows, cols = i.cols;
  Mat sq(rows, cols, OV_32F);
  for_rows(rows, cols, [&](int y) {
    const float* s = frow(i, y);
    float* d = frow(sq, y);
    for (int x = 0; x < cols; ++x) d[x] = s[x] * s[x];
  });
  Mat mean = box(i, radius), mean_sq = box(sq, radius);
  Mat& a = sq;  // reused
  Mat b(rows, cols, OV_32F);
  for_rows(rows, cols, [&](int y) {
    const float* m = frow(mean, y);
    const float* m2 = frow(mean_sq, y);
    float* pa = frow(a, y);
    float* pb = frow(b, y);
    for (int x = 0; x < cols; ++x) {
      const float var = std::max(m2[x] - m[x] * m[x], 0.f);
      pa[x] = var / (var + eps);
      pb[x] = m[x] * (1.f - pa[x]);
    }
  });
  Mat ma = box(a, radius), mb = box(b, radius);
  for_rows(rows, cols, [&](int y) {
    const float* s = frow(i, y);
    float* pa = frow(ma, y);
    const float* pb = frow(mb, y);
    for (int x = 0; x < cols; ++x) pa[x] = pa[x] * s[x] + pb[x];
  });
  return ma;
}

// The value at quantile q (0..1) of the values.
float quantile(std::vector<float>& values, double q) {
  const size_t k = std::min(values.size() - 1, size_t(std::llround(q * double(values.size() - 1))));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
  return values[k];
}

// Calls f with a zero of the element type of depth (8U, 16U or 32F).
template <class F>
void with_element_type(int depth, F f) {
  if (depth == OV_8U)
    f(uint8_t());
  else if (depth == OV_16U)
    f(uint16_t());
  else
    f(float());
}

// The channels of src (elements of type T) into float planes.
template <class T>
void split(const Mat& src, T, std::vector<Mat>& planes) {
  const int cn = src.channels(), cols = src.cols;
  for_rows(src.rows, cols, [&](int y) {
    const T* s = reinterpret_cast<const T*>(src.ptr(y));
    for (int c = 0; c < cn; ++c) {
      float* d = frow(planes[size_t(c)], y);
      for (int x = 0; x < cols; ++x) d[x] = float(s[size_t(x) * cn + c]);
    }
  });
}

// The planes clipped to [lo, hi] and mapped to base + (v - lo) * gain, into out (elements of type
// T; integer results are non-negative and rounded half up).
template <class T>
void merge(const std::vector<Mat>& planes, float base, float lo, float hi, float gain, T, Mat& out) {
  const int cn = out.channels(), cols = out.cols;
  for_rows(out.rows, cols, [&](int y) {
    T* d = reinterpret_cast<T*>(out.ptr(y));
    for (int c = 0; c < cn; ++c) {
      const float* p = frow(planes[size_t(c)], y);
      for (int x = 0; x < cols; ++x) {
        const float v = base + (std::min(std::max(p[x], lo), hi) - lo) * gain;
        d[size_t(x) * cn + c] = std::is_integral<T>::value ? T(v + 0.5f) : T(v);
      }
    }
  });
}

}  // namespace

bool img_enhancement_LEP(const Mat& src, Mat& dst, const ImgEnhancementLEPParam& param) {
  const int depth = src.depth(), cn = src.channels();
  if (src.empty() || src.dims != 2 || (depth != OV_8U && depth != OV_16U && depth != OV_32F) || (cn != 1 && cn != 3))
    return false;
  const int rows = src.rows, cols = src.cols;

  // The channels as float planes, and the value range of the source.
  std::vector<Mat> planes(static_cast<size_t>(cn));
  for (Mat& plane : planes) plane.create(rows, cols, OV_32F);
  with_element_type(depth, [&](auto zero) { split(src, zero, planes); });
  float lo_in = INFINITY, hi_in = -INFINITY;
  bool finite = true;
  for (const Mat& plane : planes)
    for (int y = 0; y < rows; ++y) {
      const float* p = frow(plane, y);
      for (int x = 0; x < cols; ++x) {
        finite = finite && std::isfinite(p[x]);
        lo_in = std::min(lo_in, p[x]), hi_in = std::max(hi_in, p[x]);
      }
    }
  if (!finite) return false;
  const float span_in = hi_in > lo_in ? hi_in - lo_in : 1.f;
  const float eps = (0.02f * span_in) * (0.02f * span_in);

  // Decompose and recombine each channel in place.
  const float keep = param.get_base_keep_rate(), rough = param.get_rough_enhance_scale();
  const float fine = param.get_detail_enhance_scale();
  for (Mat& i : planes) {
    const Mat b1 = guided(i, param.get_detail_feat_size(), eps);
    const Mat b2 = guided(i, param.get_rough_feat_size(), eps);
    double sum = 0.0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) sum += frow(b2, y)[x];
    const float mean = float(sum / (double(rows) * cols));
    for_rows(rows, cols, [&](int y) {
      float* p = frow(i, y);
      const float* p1 = frow(b1, y);
      const float* p2 = frow(b2, y);
      for (int x = 0; x < cols; ++x)
        p[x] = mean + keep * (p2[x] - mean) + rough * (p1[x] - p2[x]) + fine * (p[x] - p1[x]);
    });
  }

  // Clipping limits over all channels.
  float lo, hi;
  if (param.get_clip_type() == ImgEnhancementLEPParam::kClipByCDFRate) {
    std::vector<float> values;
    values.reserve(size_t(rows) * cols * cn);
    for (const Mat& i : planes)
      for (int y = 0; y < rows; ++y) values.insert(values.end(), frow(i, y), frow(i, y) + cols);
    float a = 0.f, b = 1.f;
    param.get_cdf_keep_rate(a, b);
    lo = quantile(values, a);
    hi = quantile(values, b);
  } else {
    float mn = INFINITY, mx = -INFINITY;
    for (const Mat& i : planes)
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) mn = std::min(mn, frow(i, y)[x]), mx = std::max(mx, frow(i, y)[x]);
    float a = 0.f, b = 1.f;
    param.get_fs_keep_rate(a, b);
    lo = mn + a * (mx - mn), hi = mn + b * (mx - mn);
  }

  // Stretch [lo, hi] onto the output range (a flat result keeps its one value).
  const float out_lo = depth == OV_32F ? lo_in : 0.f, out_hi = depth == OV_32F  ? hi_in
                                                               : depth == OV_8U ? 255.f
                                                                                : 65535.f;
  const float gain = hi > lo ? (out_hi - out_lo) / (hi - lo) : 0.f;
  const float base = hi > lo ? out_lo : std::min(std::max(lo, out_lo), out_hi);
  Mat out(rows, cols, src.type());
  with_element_type(depth, [&](auto zero) { merge(planes, base, lo, hi, gain, zero, out); });
  dst = out;
  return true;
}

}  // namespace ovix
