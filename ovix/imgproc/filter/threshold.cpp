// Thresholds.  Fixed thresholds run through a 256-entry table for 8-bit data and a select loop
// otherwise; histogram thresholds look at the 8-bit histogram only.

#include "ovix/imgproc/threshold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/kernels/row_kernels.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/threshold/otsu.h"
#include "imgproc/histogram/detail/counts.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

using Histogram = detail::LevelHistogram;

// From the exact counts of the histogram module (several tables, so that equal neighbours do not
// wait on one another's stores).
Histogram histogram_of(const Mat& src) {
  const std::vector<uint64_t> counts = detail::value_counts(src, Mat(), false);
  Histogram h{};
  for (size_t v = 0; v < h.size(); ++v) h[v] = static_cast<double>(counts[v]);
  return h;
}

double triangle(const Histogram& h) {
  int left = 0, right = 255;
  while (left < 256 && h[static_cast<size_t>(left)] == 0) ++left;
  while (right >= 0 && h[static_cast<size_t>(right)] == 0) --right;
  if (left > right) return 0;
  if (left > 0) --left;  // the line starts at the last empty bin
  if (right < 255) ++right;
  int peak = left;
  for (int i = left; i <= right; ++i) {
    if (h[static_cast<size_t>(i)] > h[static_cast<size_t>(peak)]) peak = i;
  }
  // The longer side of the peak holds the tail the threshold lies on.
  const bool flip = peak - left < right - peak;
  const int end = flip ? right : left;
  const double hp = h[static_cast<size_t>(peak)];
  int best_t = peak;
  double best = -1;
  const int step = flip ? 1 : -1;
  for (int i = peak; i != end + step; i += step) {
    // distance (up to a constant factor) from (i, h[i]) to the line (end, 0)-(peak, hp)
    const double d = hp * (i - end) - (peak - end) * h[static_cast<size_t>(i)];
    const double dist = flip ? -d : d;
    if (dist > best) best = dist, best_t = i;
  }
  return flip ? best_t - 1 : best_t;
}

// One row; the threshold and the value come in as arguments, never read through memory that the
// stores might change, so the loops vectorise.
OVIX_CPU_CLONES_T((class T), (T), void, threshold_row, (const T* s, T* d, size_t width, T t, T m, int kind),
                  (s, d, width, t, m, kind)) {
  switch (kind) {
    case kThresholdBinary: for (size_t x = 0; x < width; ++x) d[x] = s[x] > t ? m : T(0); break;
    case kThresholdBinaryInverse: for (size_t x = 0; x < width; ++x) d[x] = s[x] > t ? T(0) : m; break;
    case kThresholdTruncate: for (size_t x = 0; x < width; ++x) d[x] = s[x] > t ? t : s[x]; break;
    case kThresholdToZero: for (size_t x = 0; x < width; ++x) d[x] = s[x] > t ? s[x] : T(0); break;
    default: for (size_t x = 0; x < width; ++x) d[x] = s[x] > t ? T(0) : s[x]; break;
  }
}

template <class T>
void threshold_rows(const Mat& src, Mat& dst, double thresh, double maxval, int kind) {
  const T t = detail::round_to<T>(thresh);  // thresh is already whole for integer T
  const T m = detail::round_to<T>(maxval);
  const size_t width = static_cast<size_t>(src.cols) * static_cast<size_t>(src.channels());
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      threshold_row<T>(reinterpret_cast<const T*>(src.data + static_cast<size_t>(y) * src.step.p[0]),
                       reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]), width, t, m, kind);
    }
  };
  detail::run_row_bands(src.rows, width * sizeof(T), detail::RowBandFn(band));
}

}  // namespace

namespace detail {

int otsu_level(const LevelHistogram& h) {
  double total = 0, sum = 0;
  for (int i = 0; i < 256; ++i) total += h[static_cast<size_t>(i)], sum += i * h[static_cast<size_t>(i)];
  double w0 = 0, sum0 = 0, best = -1;
  int best_t = 0;
  // t = 255 leaves the upper class empty.
  for (int t = 0; t < 255; ++t) {
    w0 += h[static_cast<size_t>(t)];
    sum0 += t * h[static_cast<size_t>(t)];
    const double w1 = total - w0;
    if (w0 == 0 || w1 == 0) continue;
    const double m0 = sum0 / w0, m1 = (sum - sum0) / w1;
    const double between = w0 * w1 * (m0 - m1) * (m0 - m1);
    if (between > best) best = between, best_t = t;
  }
  return best_t;
}

}  // namespace detail

double threshold(const Mat& src, Mat& dst, double thresh, double maxval, int type) {
  static const char* const func = "ovix::threshold";
  const int kind = type & kThresholdMask;
  const int automatic = type & ~kThresholdMask;
  if (kind > kThresholdToZeroInverse || (automatic != 0 && automatic != kThresholdOtsu && automatic != kThresholdTriangle)) {
    detail::throw_arguments_error("unknown threshold type", func);
  }
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (src.depth() == OV_16F) detail::throw_arguments_error("16-bit float images are not supported", func);
  if (automatic != 0) {
    if (src.type() != OV_8UC1) {
      detail::throw_arguments_error("Otsu's and Triangle methods need an 8-bit one-channel image", func);
    }
    const Histogram h = histogram_of(src);
    thresh = automatic == kThresholdOtsu ? detail::otsu_level(h) : triangle(h);
  }
  if (std::isnan(thresh)) detail::throw_arguments_error("the threshold is NaN", func);
  if (src.depth() <= OV_32S) thresh = std::floor(thresh);
  const Mat s = src;  // dst may be src
  dst.create(s.rows, s.cols, s.type());
  detail::visit_depth(s.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_arithmetic_v<T>) threshold_rows<T>(s, dst, thresh, maxval, kind);
  });
  return thresh;
}

namespace {

Mat local_mean(const Mat& src, AdaptiveThresholdTypes method, Size block, int depth, const char* func) {
  if (block.width < 3 || block.height < 3 || block.width % 2 == 0 || block.height % 2 == 0) {
    detail::throw_arguments_error("the block size must be odd and at least 3", func);
  }
  const BorderTypes border = static_cast<BorderTypes>(kBorderReplicate | kBorderIsolated);
  Mat mean;
  if (method == kAdaptiveThresholdMeanC) {
    box_filter(src, mean, depth, block, Point(-1, -1), true, border);
  } else if (method == kAdaptiveThresholdGaussianC) {
    if (depth == src.depth()) {
      gaussian_blur(src, mean, block, 0, 0, border);
    } else {
      const Mat kx = get_gaussian_kernel(block.width, 0, OV_64F), ky = get_gaussian_kernel(block.height, 0, OV_64F);
      separable_filter2d(src, mean, depth, kx, ky, Point(-1, -1), 0, border);
    }
  } else {
    detail::throw_arguments_error("unknown adaptive method", func);
  }
  return mean;
}

}  // namespace

namespace {

// The test p > m - c (in double) of a byte p against a byte mean m, as p >= first[m]: the least
// byte that passes, 256 when none does.  For nearly every c first[m] is clamp(m + offset, 0, 256)
// for one offset, and the test is p - m >= offset (the clamps never change its answer); a c
// whose difference m - c rounds across a whole number for some m keeps the table.
struct ByteTest {
  std::array<int, 256> first{};
  bool by_offset = false;
  int offset = 0;

  explicit ByteTest(double c) {
    for (int m = 0; m < 256; ++m) {
      const double limit = static_cast<double>(m) - c;
      int lo = 0, hi = 256;  // the least passing byte lies in [lo, hi]
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (static_cast<double>(mid) > limit) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      first[static_cast<size_t>(m)] = lo;
    }
    for (int m = 0; m < 256 && !by_offset; ++m) {
      const int candidate = first[static_cast<size_t>(m)] - m;
      bool fits = true;
      for (int n = 0; n < 256 && fits; ++n) fits = first[static_cast<size_t>(n)] == std::clamp(n + candidate, 0, 256);
      if (fits) by_offset = true, offset = candidate;
    }
  }
};

// d may be p (the threshold in place).
OVIX_CPU_CLONES(void, compare_by_offset,
                (const uint8_t* p, const uint8_t* m, uint8_t* d, size_t n, int16_t offset, uint8_t hit, uint8_t miss),
                (p, m, d, n, offset, hit, miss)) {
  for (size_t x = 0; x < n; ++x) d[x] = static_cast<int16_t>(p[x] - m[x]) >= offset ? hit : miss;
}

void compare_by_table(const uint8_t* p, const uint8_t* m, uint8_t* d, size_t n, const std::array<int, 256>& first,
                      uint8_t hit, uint8_t miss) {
  for (size_t x = 0; x < n; ++x) d[x] = p[x] >= first[m[x]] ? hit : miss;
}

// One row of the foreground test in double, the polarity chosen outside the loops; d may be p.
OVIX_CPU_CLONES_T((class T), (T), void, foreground_row,
                  (const T* p, const double* __restrict m, T* d, size_t n, AdaptiveThresholdForegroundTypes type,
                   double c, T on),
                  (p, m, d, n, type, c, on)) {
  switch (type) {
    case kAdaptiveThresholdForegroundLight:
      for (size_t x = 0; x < n; ++x) d[x] = static_cast<double>(p[x]) - m[x] >= c ? on : T(0);
      break;
    case kAdaptiveThresholdForegroundDark:
      for (size_t x = 0; x < n; ++x) d[x] = static_cast<double>(p[x]) - m[x] <= -c ? on : T(0);
      break;
    case kAdaptiveThresholdForegroundEqual:
      for (size_t x = 0; x < n; ++x) d[x] = std::abs(static_cast<double>(p[x]) - m[x]) <= c ? on : T(0);
      break;
    default:
      for (size_t x = 0; x < n; ++x) d[x] = std::abs(static_cast<double>(p[x]) - m[x]) > c ? on : T(0);
      break;
  }
}

}  // namespace

void adaptive_threshold(const Mat& src, Mat& dst, double maxval, AdaptiveThresholdTypes adaptive_method,
                        ThresholdTypes type, int block_size, double c) {
  static const char* const func = "ovix::adaptive_threshold";
  if (src.type() != OV_8UC1 || src.dims > 2) detail::throw_arguments_error("the source must be an 8-bit one-channel image", func);
  if (type != kThresholdBinary && type != kThresholdBinaryInverse) {
    detail::throw_arguments_error("the type must be kThresholdBinary or kThresholdBinaryInverse", func);
  }
  const Mat s = src;
  const Mat mean = local_mean(s, adaptive_method, Size(block_size, block_size), OV_8U, func);
  const uint8_t on = detail::round_to<uint8_t>(maxval);
  const uint8_t hit = type == kThresholdBinary ? on : 0, miss = type == kThresholdBinary ? 0 : on;
  const ByteTest test(c);
  dst.create(s.rows, s.cols, OV_8UC1);
  const size_t cols = static_cast<size_t>(s.cols);
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = s.data + static_cast<size_t>(y) * s.step.p[0];
      const uint8_t* m = mean.data + static_cast<size_t>(y) * mean.step.p[0];
      uint8_t* d = dst.data + static_cast<size_t>(y) * dst.step.p[0];
      if (test.by_offset) {
        compare_by_offset(p, m, d, cols, static_cast<int16_t>(test.offset), hit, miss);
      } else {
        compare_by_table(p, m, d, cols, test.first, hit, miss);
      }
    }
  };
  detail::run_row_bands(s.rows, cols * 3, detail::RowBandFn(band));
}

void adaptive_threshold(const Mat& src, Mat& dst, double maxval, AdaptiveThresholdTypes adaptive_method,
                        AdaptiveThresholdForegroundTypes type, const Size& block_size, double c) {
  static const char* const func = "ovix::adaptive_threshold";
  if (src.empty() || src.channels() != 1 || src.dims > 2 || src.depth() == OV_16F) {
    detail::throw_arguments_error("the source must be a one-channel image", func);
  }
  if (type < kAdaptiveThresholdForegroundLight || type > kAdaptiveThresholdForegroundNotEqual) {
    detail::throw_arguments_error("unknown foreground type", func);
  }
  const Mat s = src;
  const Mat mean = local_mean(s, adaptive_method, block_size, OV_64F, func);
  dst.create(s.rows, s.cols, s.type());
  detail::visit_depth(s.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_arithmetic_v<T>) {
      const T on = detail::round_to<T>(maxval);
      auto band = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          foreground_row<T>(reinterpret_cast<const T*>(s.data + static_cast<size_t>(y) * s.step.p[0]),
                            reinterpret_cast<const double*>(mean.data + static_cast<size_t>(y) * mean.step.p[0]),
                            reinterpret_cast<T*>(dst.data + static_cast<size_t>(y) * dst.step.p[0]),
                            static_cast<size_t>(s.cols), type, c, on);
        }
      };
      detail::run_row_bands(s.rows, static_cast<size_t>(s.cols) * (2 * sizeof(T) + sizeof(double)),
                            detail::RowBandFn(band));
    }
  });
}

void auto_threshold(const Mat& src, Mat& dst, double sigma) {
  static const char* const func = "ovix::auto_threshold";
  if (src.type() != OV_8UC1 || src.dims > 2) detail::throw_arguments_error("the source must be an 8-bit one-channel image", func);
  const Histogram h = histogram_of(src);
  Histogram smooth = h;
  if (sigma > 0) {
    // Three sigmas, at most the whole histogram: a larger radius adds no grey value.
    const int radius = 3 * sigma < 255 ? static_cast<int>(std::ceil(3 * sigma)) : 255;
    std::vector<double> g(static_cast<size_t>(2 * radius + 1));
    for (int i = -radius; i <= radius; ++i) g[static_cast<size_t>(i + radius)] = std::exp(-0.5 * (i / sigma) * (i / sigma));
    for (int v = 0; v < 256; ++v) {
      double s = 0, w = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int u = v + i;
        if (u < 0 || u > 255) continue;  // the histogram ends where the grey values end
        s += g[static_cast<size_t>(i + radius)] * h[static_cast<size_t>(u)];
        w += g[static_cast<size_t>(i + radius)];
      }
      smooth[static_cast<size_t>(v)] = s / w;
    }
  }
  // Minima: a descent followed (after a possible flat stretch) by an ascent; the threshold is the
  // middle of the flat stretch.
  std::vector<int> minima;
  int last_down = -1;  // index after the last strict descent
  bool descending = false;
  for (int v = 1; v < 256; ++v) {
    const double d = smooth[static_cast<size_t>(v)] - smooth[static_cast<size_t>(v - 1)];
    if (d < 0) {
      descending = true;
      last_down = v;
    } else if (d > 0) {
      if (descending) minima.push_back((last_down + v - 1) / 2);
      descending = false;
    }
  }
  std::array<uint8_t, 256> label{};
  for (int v = 0; v < 256; ++v) {
    int n = 0;
    for (int m : minima) n += v > m ? 1 : 0;
    label[static_cast<size_t>(v)] = static_cast<uint8_t>(n);
  }
  const Mat s = src;
  dst.create(s.rows, s.cols, OV_8UC1);
  for (int y = 0; y < s.rows; ++y) {
    const uint8_t* p = s.data + static_cast<size_t>(y) * s.step.p[0];
    uint8_t* d = dst.data + static_cast<size_t>(y) * dst.step.p[0];
    for (int x = 0; x < s.cols; ++x) d[x] = label[p[x]];
  }
}

}  // namespace ovix
