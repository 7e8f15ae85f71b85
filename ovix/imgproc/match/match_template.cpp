// Template matching.  Every method is assembled from a few sliding correlations of image planes
// with kernels built from the template and the mask:
//   num = sum_c I~_c * K_c        (K: m T, m (T - shift) or m (T - mean T), by method)
//   S1_c = I~_c * m_c,  S2 = sum_c I~_c^2 * m_c   (window sums; box sums without a mask)
// where I~ is the image minus a per-channel constant (its mean; 0 for the plain correlations),
// which the squared difference and the correlation coefficient do not depend on but which keeps
// their large terms small before they cancel.  The correlations run directly (float products
// summed per template row, double across rows) or through Fourier transforms (correlation
// theorem; single precision for the products with the template, double for the window sums),
// whichever is estimated cheaper.

#include "ovix/imgproc/match_template.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/correlation/correlation.h"

namespace ovix {
namespace {

constexpr const char* kFunc = "match_template";

using Shape = detail::CorrelationShape;
using Plane = detail::FloatPlane;
using detail::DirectCorrelator;
using detail::FourierEngine;
using detail::window_sums;

// Output rows are finished in chunks of this many rows, whatever the number of threads.
constexpr int kChunkRows = 64;

// Row y of a correlation result (OV_32F or OV_64F), the first n values, as doubles.
void read_row(const Mat& m, int y, int n, double* out) {
  if (m.depth() == OV_64F) {
    std::memcpy(out, m.ptr(y), static_cast<size_t>(n) * sizeof(double));
  } else {
    const float* r = reinterpret_cast<const float*>(m.ptr(y));
    std::copy(r, r + n, out);
  }
}

// Reads the channels of m (OV_8U or OV_32F) as doubles, element (y, x, c) at [c][y * cols + x].
std::vector<std::vector<double>> channels_of(const Mat& m) {
  const int cn = m.channels();
  std::vector<std::vector<double>> out(static_cast<size_t>(cn), std::vector<double>(m.total()));
  detail::visit_depth(m.depth(), [&](auto tag) {
    using S = typename decltype(tag)::type;
    for (int y = 0; y < m.rows; ++y) {
      const S* row = reinterpret_cast<const S*>(m.ptr(y));
      for (int x = 0; x < m.cols; ++x) {
        for (int c = 0; c < cn; ++c) {
          out[static_cast<size_t>(c)][static_cast<size_t>(y) * m.cols + x] = detail::to_double(row[x * cn + c]);
        }
      }
    }
  });
  return out;
}

// What turns the correlations of one output row into the method's scores.
struct Scores {
  int mode, cn;
  const double* shift;         // per channel
  const double* total_weight;  // per channel
  double t_energy, t_shifted_energy, t_variance, zero_level;
};

// out[x] for x < n from the correlation num, the window energies s2 and the window sums s1 (cn
// rows `s1_stride` apart); extra: scratch of n doubles.  Each method is one branch-free loop.
OVIX_CPU_CLONES(void, finish_row,
                (const Scores& a, const double* num, const double* s2, const double* s1, size_t s1_stride,
                 double* extra, float* out, int n),
                (a, num, s2, s1, s1_stride, extra, out, n)) {
  switch (a.mode) {
    case kTMSqDiff:
      for (int x = 0; x < n; ++x) out[x] = static_cast<float>(std::max(0.0, a.t_shifted_energy - 2 * num[x] + s2[x]));
      break;
    case kTMSqDiffNormed: {
      double* energy = extra;  // the window's own energy: undo the shift
      std::copy(s2, s2 + n, energy);
      for (int c = 0; c < a.cn; ++c) {
        const double sh = a.shift[c], tw = a.total_weight[c];
        const double* s1c = s1 + s1_stride * static_cast<size_t>(c);
        for (int x = 0; x < n; ++x) energy[x] += 2 * sh * s1c[x] + sh * sh * tw;
      }
      const bool blank_t = a.t_energy <= a.zero_level;
      for (int x = 0; x < n; ++x) {
        const bool blank_i = energy[x] <= a.zero_level;
        const double v = std::max(0.0, a.t_shifted_energy - 2 * num[x] + s2[x]) / std::sqrt(a.t_energy * energy[x]);
        out[x] = static_cast<float>(blank_t || blank_i ? (blank_t && blank_i ? 0.0 : 1.0) : v);
      }
      break;
    }
    case kTMCCorrNormed: {
      const bool blank_t = a.t_energy <= a.zero_level;
      for (int x = 0; x < n; ++x) {
        const double v = std::clamp(num[x] / std::sqrt(a.t_energy * s2[x]), -1.0, 1.0);
        out[x] = static_cast<float>(blank_t || s2[x] <= a.zero_level ? 0.0 : v);
      }
      break;
    }
    case kTMCCoeffNormed: {
      double* variance = extra;
      std::copy(s2, s2 + n, variance);
      for (int c = 0; c < a.cn; ++c) {
        const double tw = a.total_weight[c];
        if (tw == 0) continue;
        const double* s1c = s1 + s1_stride * static_cast<size_t>(c);
        for (int x = 0; x < n; ++x) variance[x] -= s1c[x] * s1c[x] / tw;
      }
      const bool blank_t = a.t_variance <= a.zero_level;
      for (int x = 0; x < n; ++x) {
        const double v = std::clamp(num[x] / std::sqrt(a.t_variance * variance[x]), -1.0, 1.0);
        out[x] = static_cast<float>(blank_t || variance[x] <= a.zero_level ? 0.0 : v);
      }
      break;
    }
    default:  // kTMCCorr, kTMCCoeff
      for (int x = 0; x < n; ++x) out[x] = static_cast<float>(num[x]);
  }
}

void check_arguments(const Mat& image, const Mat& templ, int method, const Mat& mask) {
  if (image.empty() || image.dims > 2) detail::throw_arguments_error("the image must be a non-empty 2-D matrix", kFunc);
  if (image.depth() != OV_8U && image.depth() != OV_32F) {
    detail::throw_arguments_error("the image must be 8-bit or 32-bit floating-point", kFunc);
  }
  if (image.channels() > 4) detail::throw_arguments_error("the image must have 1 to 4 channels", kFunc);
  if (templ.empty() || templ.dims > 2 || templ.type() != image.type()) {
    detail::throw_arguments_error("the template must be a non-empty matrix of the image's type", kFunc);
  }
  if (templ.rows > image.rows || templ.cols > image.cols) {
    detail::throw_arguments_error("the template must not be larger than the image", kFunc);
  }
  if (method < kTMSqDiff || method > kTMCCoeffNormed) detail::throw_arguments_error("unknown method", kFunc);
  if (mask.empty()) return;
  if (mask.dims > 2 || mask.rows != templ.rows || mask.cols != templ.cols ||
      (mask.depth() != OV_8U && mask.depth() != OV_32F) ||
      (mask.channels() != 1 && mask.channels() != templ.channels())) {
    detail::throw_arguments_error(
        "the mask must have the template's size, depth OV_8U or OV_32F and one channel or the template's channels",
        kFunc);
  }
}

}  // namespace

void match_template(const Mat& image, const Mat& templ, Mat& result, TemplateMatchModes method, const Mat& mask) {
  const int mode = static_cast<int>(method);
  check_arguments(image, templ, mode, mask);
  const Mat img = image, tpl = templ, msk = mask;  // result may be one of them
  const int cn = img.channels();
  const Shape s{img.cols, img.rows, tpl.cols, tpl.rows, img.cols - tpl.cols + 1, img.rows - tpl.rows + 1, cn};
  const size_t tsize = static_cast<size_t>(s.w) * s.h, isize = static_cast<size_t>(s.W) * s.H;
  const bool sqdiff = mode == kTMSqDiff || mode == kTMSqDiffNormed;
  const bool ccorr = mode == kTMCCorr || mode == kTMCCorrNormed;
  const bool normed = (mode & 1) != 0;
  const bool masked = !msk.empty();

  // Template, weights and their statistics, per channel.
  const std::vector<std::vector<double>> t = channels_of(tpl);
  std::vector<std::vector<double>> weight(static_cast<size_t>(cn), std::vector<double>(tsize, 1.0));
  if (masked) {
    const std::vector<std::vector<double>> m = channels_of(msk);
    for (int c = 0; c < cn; ++c) {
      const std::vector<double>& mc = m[msk.channels() == 1 ? 0 : static_cast<size_t>(c)];
      for (size_t i = 0; i < tsize; ++i) {
        weight[static_cast<size_t>(c)][i] = msk.depth() == OV_8U ? (mc[i] != 0 ? 1.0 : 0.0) : mc[i];
      }
    }
  }

  // The image as float planes less the per-channel shift (and their squares when masked window
  // sums are needed); the largest magnitude sets the level below which a sum counts as zero.
  std::vector<double> shift(static_cast<size_t>(cn), 0.0);
  const bool need_s2 = sqdiff || normed;
  const bool need_s1 = mode == kTMSqDiffNormed || mode == kTMCCoeffNormed;
  const bool square_planes = masked && need_s2;
  std::vector<Plane> planes(static_cast<size_t>(square_planes ? 2 * cn : cn));
  for (Plane& p : planes) p.mat.create(s.H, s.W, OV_32FC1);
  // Per-row partial sums and maxima, combined in row order whatever the bands.
  std::vector<double> row_sums(static_cast<size_t>(s.H) * cn), row_largest(static_cast<size_t>(s.H));
  detail::visit_depth(img.depth(), [&](auto tag) {
    using S = typename decltype(tag)::type;
    auto sums = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const S* row = reinterpret_cast<const S*>(img.ptr(y));
        double largest = 0;
        for (int c = 0; c < cn; ++c) {
          double sum = 0;
          for (int x = 0; x < s.W; ++x) {
            const double v = detail::to_double(row[x * cn + c]);
            sum += v;
            largest = std::max(largest, std::abs(v));
          }
          row_sums[static_cast<size_t>(y) * cn + c] = sum;
        }
        row_largest[static_cast<size_t>(y)] = largest;
      }
    };
    detail::run_row_bands(s.H, static_cast<size_t>(s.W) * cn * sizeof(double), sums);
    if (!ccorr) {
      for (int c = 0; c < cn; ++c) {
        double sum = 0;
        for (int y = 0; y < s.H; ++y) sum += row_sums[static_cast<size_t>(y) * cn + c];
        shift[static_cast<size_t>(c)] = sum / static_cast<double>(isize);
      }
    }
    auto split = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const S* row = reinterpret_cast<const S*>(img.ptr(y));
        for (int c = 0; c < cn; ++c) {
          float* d = planes[static_cast<size_t>(c)].data() + static_cast<size_t>(y) * s.W;
          float* d2 = square_planes ? planes[static_cast<size_t>(cn + c)].data() + static_cast<size_t>(y) * s.W : nullptr;
          const double sh = shift[static_cast<size_t>(c)];
          for (int x = 0; x < s.W; ++x) {
            const float v = static_cast<float>(detail::to_double(row[x * cn + c]) - sh);
            d[x] = v;
            if (d2) d2[x] = v * v;
          }
        }
      }
    };
    detail::run_row_bands(s.H, static_cast<size_t>(s.W) * cn * sizeof(float), split);
  });
  // The largest magnitude of the image, shifted or not, sets the level below which a sum of
  // squares counts as zero.
  double largest = *std::max_element(row_largest.begin(), row_largest.end());
  for (double sh : shift) largest += std::abs(sh);

  std::vector<double> total_weight(static_cast<size_t>(cn), 0.0), mean_t(static_cast<size_t>(cn), 0.0);
  double t_energy = 0, t_shifted_energy = 0, t_variance = 0, all_weight = 0;
  std::vector<std::vector<double>> kernel(static_cast<size_t>(cn), std::vector<double>(tsize));
  for (size_t c = 0; c < static_cast<size_t>(cn); ++c) {
    double sw = 0, swt = 0;
    for (size_t i = 0; i < tsize; ++i) {
      sw += weight[c][i];
      swt += weight[c][i] * t[c][i];
    }
    total_weight[c] = sw;
    all_weight += std::abs(sw);
    mean_t[c] = sw != 0 ? swt / sw : 0.0;
    for (size_t i = 0; i < tsize; ++i) {
      const double wv = weight[c][i], tv = t[c][i];
      t_energy += wv * tv * tv;
      t_shifted_energy += wv * (tv - shift[c]) * (tv - shift[c]);
      t_variance += wv * (tv - mean_t[c]) * (tv - mean_t[c]);
      kernel[c][i] = wv * (ccorr ? tv : sqdiff ? tv - shift[c] : tv - mean_t[c]);
    }
  }

  // Pick the engine: direct multiply-adds against transforms of the planes, kernels and results.
  const int kernels = cn + (masked ? (need_s2 ? cn : 0) + (need_s1 ? cn : 0) : 0);
  const int transforms = kernels + static_cast<int>(planes.size()) + 1 + (masked && need_s2 ? 1 : 0) +
                         (masked && need_s1 ? cn : 0);
  const double direct_cost = static_cast<double>(s.Hr) * s.Wr * static_cast<double>(tsize) * kernels;
  const bool use_fft = direct_cost > FourierEngine::cost(s) * transforms;

  Mat num, s2;
  std::vector<Mat> s1(static_cast<size_t>(cn));
  auto correlate_all = [&](auto& engine) {
    for (int c = 0; c < cn; ++c) engine.add(c, kernel[static_cast<size_t>(c)], false);
    engine.take(num);
    if (!masked) return;
    if (need_s2) {
      for (int c = 0; c < cn; ++c) engine.add(cn + c, weight[static_cast<size_t>(c)], true);
      engine.take(s2);
    }
    if (need_s1) {
      for (int c = 0; c < cn; ++c) {
        engine.add(c, weight[static_cast<size_t>(c)], true);
        engine.take(s1[static_cast<size_t>(c)]);
      }
    }
  };
  if (use_fft) {
    FourierEngine engine(planes, s);
    correlate_all(engine);
  } else {
    DirectCorrelator engine(planes, s);
    correlate_all(engine);
  }

  // Sums of squares below this level are rounding noise of a blank or flat window.
  const double zero_level = 1e-12 * all_weight * largest * largest;
  result.create(s.Hr, s.Wr, OV_32FC1);
  const Scores scores{mode, cn, shift.data(), total_weight.data(), t_energy, t_shifted_energy, t_variance, zero_level};
  const int chunks = (s.Hr + kChunkRows - 1) / kChunkRows;
  const size_t wr = static_cast<size_t>(s.Wr);
  auto band = [&](int k0, int k1) {
    std::vector<double> n_row(wr), extra(wr), s2_rows, s1_rows;
    for (int k = k0; k < k1; ++k) {
      const int y0 = k * kChunkRows, y1 = std::min(s.Hr, y0 + kChunkRows);
      const size_t block = static_cast<size_t>(y1 - y0) * wr;
      if (need_s2 && !masked) {
        window_sums(planes, s, y0, y1, s1_rows, s2_rows);
      } else if (need_s2) {
        s2_rows.resize(block);
        s1_rows.resize(need_s1 ? block * cn : 0);
        for (int y = y0; y < y1; ++y) {
          read_row(s2, y, s.Wr, s2_rows.data() + (y - y0) * wr);
          for (int c = 0; c < cn && need_s1; ++c) {
            read_row(s1[static_cast<size_t>(c)], y, s.Wr, s1_rows.data() + block * c + (y - y0) * wr);
          }
        }
      }
      for (int y = y0; y < y1; ++y) {
        read_row(num, y, s.Wr, n_row.data());
        const double* s2r = need_s2 ? s2_rows.data() + (y - y0) * wr : nullptr;
        const double* s1r = need_s1 ? s1_rows.data() + (y - y0) * wr : nullptr;
        finish_row(scores, n_row.data(), s2r, s1r, block, extra.data(), reinterpret_cast<float*>(result.ptr(y)), s.Wr);
      }
    }
  };
  detail::run_row_bands(chunks, wr * kChunkRows * (s.w + 16), band);
}

}  // namespace ovix
