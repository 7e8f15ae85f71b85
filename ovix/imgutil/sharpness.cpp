// Sharpness scores of an 8-bit image region (see imgutil.h).  The region is copied once into a
// float plane; each score is a single pass over it (the band-pass score through a 2-D FFT).

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "ovix/arithm/dxt.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgutil/imgutil.h"

namespace ovix {

// Scores the sharpness of a rectangle in an 8-bit one-channel image by one of four methods. The
// setters check their arguments and store them in the shared Impl, and a refused call leaves the
// earlier settings in place. execute() validates image and region, copies the region into a float
// plane, hands that plane with the stored settings to the chosen scoring function, and keeps the
// score for get_result(). The scoring functions do not check sizes themselves and rely on
// execute() and the setters for their preconditions.
class EvaluateImageSharpness::Impl {
 public:
  SharpnessMethod method = kStepDiffer;
  int dx = 1, dy = 1;
  double sigma_x = 1.0, sigma_y = 1.0;
  double low = 0.1, high = 0.5;
  double result = 0.0;
};

namespace {

// The region as a continuous float plane.
Mat region_plane(const Mat& img, const meridex::geometry::Rect2i& roi) {
  Mat plane;
  // execute() has already bounded the region by the image, so narrowing to int loses nothing and
  // the crop stays inside.
  img(Rect(roi.min_corner.x, roi.min_corner.y, int(roi.size.w), int(roi.size.h))).convert_to(plane, OV_32F);
  return plane;
}

// Valid only for 32-bit float planes, such as those from region_plane() and the matrices derived
// from them.
const float* row(const Mat& m, int y) { return reinterpret_cast<const float*>(m.ptr(y)); }

// Mean squared difference between pixels dx apart in a row and dy apart in a column, both
// directions pooled. A row of 10, 20, 40 with dx = 1 and dy = 0 gives (100 + 400) / 2 = 250. At
// least one step must be positive and each smaller than its side, or pairs could stay 0 and the
// division fail.
double step_differ(const Mat& p, int dx, int dy) {
  double sum = 0.0;
  uint64_t pairs = 0;
  for (int y = 0; y < p.rows; ++y) {
    const float* r = row(p, y);
    if (dx > 0) {
      for (int x = 0; x + dx < p.cols; ++x) {
        const double d = double(r[x + dx]) - r[x];
        sum += d * d;
      }
      pairs += uint64_t(p.cols - dx);
    }
    // The last dy rows have no partner below and add only their horizontal pairs.
    if (dy > 0 && y + dy < p.rows) {
      const float* s = row(p, y + dy);
      for (int x = 0; x < p.cols; ++x) {
        const double d = double(s[x]) - r[x];
        sum += d * d;
      }
      pairs += uint64_t(p.cols);
    }
  }
  return sum / double(pairs);
}

// Mean of I(p) * (I(p+1) - I(p+2)) along rows and columns, that is, correlation at lag 1 less that
// at lag 2. A flat region gives 0, and the score can be negative: 10, 20, 40 contributes 10 * (20
// - 40) = -200.
double self_correlation(const Mat& p) {
  double sum = 0.0;
  uint64_t terms = 0;
  for (int y = 0; y < p.rows; ++y) {
    const float* r = row(p, y);
    for (int x = 0; x + 2 < p.cols; ++x) sum += double(r[x]) * (double(r[x + 1]) - r[x + 2]);
    // Needs at least two columns, since a negative count would wrap when made unsigned; execute()
    // asks for three.
    terms += uint64_t(p.cols - 2);
    if (y + 2 < p.rows) {
      const float* r1 = row(p, y + 1);
      const float* r2 = row(p, y + 2);
      for (int x = 0; x < p.cols; ++x) sum += double(r[x]) * (double(r1[x]) - r2[x]);
      terms += uint64_t(p.cols);
    }
  }
  return sum / double(terms);
}

double gradient_energy(const Mat& p, double sigma_x, double sigma_y) {
  Mat s;
  // The blur sees only the copied region, so pixels just outside it do not influence the score.
  gaussian_blur(p, s, Size(0, 0), sigma_x, sigma_y, kBorderReflect101);
  double sum = 0.0;
  // Central differences need a neighbour on both sides, so the outermost rows and columns are left
  // out, which is why the divisor is (rows - 2) * (cols - 2).
  for (int y = 1; y + 1 < s.rows; ++y) {
    const float* up = row(s, y - 1);
    const float* r = row(s, y);
    const float* down = row(s, y + 1);
    for (int x = 1; x + 1 < s.cols; ++x) {
      const double gx = 0.5 * (double(r[x + 1]) - r[x - 1]);
      const double gy = 0.5 * (double(down[x]) - up[x]);
      sum += gx * gx + gy * gy;
    }
  }
  return sum / (double(s.rows - 2) * double(s.cols - 2));
}

// Spatial frequency of index k of an n-point transform, in cycles per pixel.
double frequency(int k, int n) { return (2 * k <= n ? k : k - n) / double(n); }

// The region's intensity variance at spatial frequencies of radius [low, high] (DC excluded), by
// Parseval: the sum of |F|^2 over the band divided by n^2, from the library's 2-D transform of the
// region less its mean.  The sum runs in one fixed order, so the score does not depend on the
// thread count.
double band_pass(const Mat& p, double low, double high) {
  const int rows = p.rows, cols = p.cols;
  double mean = 0.0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) mean += row(p, y)[x];
  mean /= double(rows) * double(cols);

  Mat centred(rows, cols, OV_32FC1), spectrum;
  for (int y = 0; y < rows; ++y) {
    const float* r = row(p, y);
    float* c = reinterpret_cast<float*>(centred.ptr(y));
    // Taking the mean off in double first keeps a large constant term out of the float transform.
    for (int x = 0; x < cols; ++x) c[x] = float(r[x] - mean);
  }
  dft(centred, spectrum, kDftComplexOutput);

  const double low2 = low * low, high2 = high * high;
  double power = 0.0;
  for (int v = 0; v < rows; ++v) {
    // Indices past the middle stand for negative frequencies: with 8 rows, v = 5 gives (5 - 8) / 8
    // = -0.375.
    const double fy = frequency(v, rows);
    // fx can only add to the radius, so the whole row lies outside the band.
    if (fy * fy > high2) continue;
    const float* f = reinterpret_cast<const float*>(spectrum.ptr(v));
    for (int u = 0; u < cols; ++u) {
      const double fx = frequency(u, cols), r2 = fx * fx + fy * fy;
      // Real and imaginary parts alternate, hence 2 * u. The r2 > 0 test drops the DC term even
      // when low is 0.
      if (r2 > 0.0 && r2 >= low2 && r2 <= high2) power += double(f[2 * u]) * f[2 * u] + double(f[2 * u + 1]) * f[2 * u + 1];
    }
  }
  const double n = double(rows) * double(cols);
  return power / (n * n);
}

}  // namespace

EvaluateImageSharpness::EvaluateImageSharpness() : impl(std::make_shared<Impl>()) {}
EvaluateImageSharpness::~EvaluateImageSharpness() = default;

bool EvaluateImageSharpness::set_sharpness_method(SharpnessMethod method) {
  // Relies on these two being the lowest and highest enumerators.
  if (method < kStepDiffer || method > kBandPassFilter) return false;
  impl->method = method;
  return true;
}

EvaluateImageSharpness::SharpnessMethod EvaluateImageSharpness::get_sharpness_method() const { return impl->method; }

bool EvaluateImageSharpness::set_differ_step(int dx, int dy) {
  // A zero step switches that direction off; two zeros would leave step_differ() without pairs.
  if (dx < 0 || dy < 0 || (dx == 0 && dy == 0)) return false;
  impl->dx = dx, impl->dy = dy;
  return true;
}

void EvaluateImageSharpness::get_differ_step(int& dx, int& dy) const { dx = impl->dx, dy = impl->dy; }

bool EvaluateImageSharpness::set_gradient_smooth_sigma(double sigma_x, double sigma_y) {
  // Written so that NaN fails every comparison.
  if (!(sigma_x > 0.5 && sigma_x <= 100.0 && sigma_y > 0.5 && sigma_y <= 100.0)) return false;
  impl->sigma_x = sigma_x, impl->sigma_y = sigma_y;
  return true;
}

void EvaluateImageSharpness::get_gradient_smooth_sigma(double& sigma_x, double& sigma_y) const {
  sigma_x = impl->sigma_x, sigma_y = impl->sigma_y;
}

bool EvaluateImageSharpness::set_bandpass_filter_range(double low, double high) {
  // NaN fails here too. 0.5 cycles per pixel is the highest frequency along an axis.
  if (!(low >= 0.0 && low <= high && high <= 0.5)) return false;
  impl->low = low, impl->high = high;
  return true;
}

void EvaluateImageSharpness::get_bandpass_filter_range(double& low, double& high) const {
  low = impl->low, high = impl->high;
}

bool EvaluateImageSharpness::execute(const Mat& img, const meridex::geometry::Rect2i& roi) {
  Impl& s = *impl;
  // Cleared first, so a refused call leaves 0 rather than the previous score.
  s.result = 0.0;
  if (img.empty() || img.dims != 2 || img.type() != OV_8UC1) return false;
  // 64-bit values keep x + w and y + h from overflowing for extreme regions.
  const int64_t x = roi.min_corner.x, y = roi.min_corner.y, w = roi.size.w, h = roi.size.h;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > img.cols || y + h > img.rows) return false;
  switch (s.method) {
    case kStepDiffer:
      // A step as long as the side leaves no pair: width 4 allows dx = 3 but not 4.
      if (s.dx >= w || s.dy >= h) return false;
      s.result = step_differ(region_plane(img, roi), s.dx, s.dy);
      return true;
    case kSelfCorrelation:
      if (w < 3 || h < 3) return false;
      s.result = self_correlation(region_plane(img, roi));
      return true;
    case kGradientEnergy:
      if (w < 3 || h < 3) return false;
      s.result = gradient_energy(region_plane(img, roi), s.sigma_x, s.sigma_y);
      return true;
    case kBandPassFilter:
      s.result = band_pass(region_plane(img, roi), s.low, s.high);
      return true;
  }
  return false;
}

double EvaluateImageSharpness::get_result() const { return impl->result; }

}  // namespace ovix
