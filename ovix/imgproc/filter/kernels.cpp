// Filter kernels.

#include <cmath>
#include <vector>

#include "core/detail/errors.h"
#include "engine/filter/linear.h"
#include "ovix/imgproc/filter.h"

namespace ovix {

namespace {

// Returns the taps as an n x 1 matrix. They stay double until this point, so an OV_32F kernel is
// rounded once, after any normalization.
Mat column_of(const std::vector<double>& v, int ktype, const char* func) {
  if (ktype != OV_32F && ktype != OV_64F) detail::throw_arguments_error("the kernel type must be OV_32F or OV_64F", func);
  Mat m(static_cast<int>(v.size()), 1, ktype);
  for (size_t i = 0; i < v.size(); ++i) {
    unsigned char* p = m.data + i * m.step.p[0];
    if (ktype == OV_32F) {
      *reinterpret_cast<float*>(p) = static_cast<float>(v[i]);
    } else {
      *reinterpret_cast<double*>(p) = v[i];
    }
  }
  return m;
}

// Smoothing [1 1]^(n-1-order) convolved with the difference [-1 1]^order.
std::vector<double> sobel_kernel(int n, int order) {
  // Each pass adds one tap, so the n - 1 passes turn {1} into n taps. For n = 3 and order 1: {1},
  // {1, 1}, then {-1, 0, 1}.
  std::vector<double> k{1.0};
  auto convolve = [&k](double a, double b) {
    std::vector<double> r(k.size() + 1, 0.0);
    for (size_t i = 0; i < k.size(); ++i) {
      r[i] += k[i] * a;
      r[i + 1] += k[i] * b;
    }
    k.swap(r);
  };
  for (int i = 0; i < n - 1 - order; ++i) convolve(1, 1);
  for (int i = 0; i < order; ++i) convolve(-1, 1);
  return k;
}

}  // namespace

Mat get_gaussian_kernel(int ksize, double sigma, int ktype) {
  static const char* const func = "ovix::get_gaussian_kernel";
  if (ksize <= 0 || ksize % 2 == 0) detail::throw_arguments_error("ksize must be odd and positive", func);
  detail::check_kernel_side(ksize, func);
  // A sigma of zero or less is derived from the size: ksize 3 gives 0.8 and ksize 5 gives 0.3 * (2
  // - 1) + 0.8 = 1.1.
  if (sigma <= 0) sigma = 0.3 * ((ksize - 1) * 0.5 - 1) + 0.8;
  std::vector<double> g(static_cast<size_t>(ksize));
  double sum = 0;
  for (int i = 0; i < ksize; ++i) {
    const double x = i - (ksize - 1) * 0.5;
    g[static_cast<size_t>(i)] = std::exp(-x * x / (2 * sigma * sigma));
    sum += g[static_cast<size_t>(i)];
  }
  // Dividing by the sum makes the taps add up to 1 within rounding, so smoothing keeps the level
  // of a flat image.
  for (double& v : g) v /= sum;
  return column_of(g, ktype, func);
}

void get_derivatives_kernels(Mat& kx, Mat& ky, int dx, int dy, int ksize, bool normalize, int ktype) {
  static const char* const func = "ovix::get_derivatives_kernels";
  if (dx < 0 || dy < 0) detail::throw_arguments_error("the derivative orders must not be negative", func);
  std::vector<double> vx, vy;
  if (ksize == kFilterscharr) {
    if (dx > 1 || dy > 1 || dx + dy != 1) detail::throw_arguments_error("scharr kernels are first derivatives (dx + dy == 1)", func);
    const std::vector<double> smooth{3, 10, 3}, diff{-1, 0, 1};
    vx = dx ? diff : smooth;
    vy = dy ? diff : smooth;
    if (normalize) {
      // The smoothing taps sum to 16, and the difference spans two pixels, hence 2.
      for (double& v : vx) v /= dx ? 2.0 : 16.0;
      for (double& v : vy) v /= dy ? 2.0 : 16.0;
    }
  } else {
    if (ksize != 1 && ksize != 3 && ksize != 5 && ksize != 7) {
      detail::throw_arguments_error("ksize must be 1, 3, 5, 7 or kFilterscharr", func);
    }
    auto make = [&](int order) {
      // With ksize 1 a differentiated axis still needs three taps, while the other axis gets the
      // single tap 1 and is not smoothed.
      const int n = ksize == 1 ? (order > 0 ? 3 : 1) : ksize;
      // Without this test the smoothing count n - 1 - order would go negative and the kernel would
      // come out with order + 1 taps instead of n.
      if (order >= n) detail::throw_arguments_error("the derivative order must be less than the kernel size", func);
      std::vector<double> k = sobel_kernel(n, order);
      if (normalize) {
        // Each [1 1] pass doubles the sum, so the gain to undo is 2^(n - 1 - order): for n = 5 and
        // order 1 the factor is 1/8.
        const double scale = std::ldexp(1.0, -(n - 1 - order));
        for (double& v : k) v *= scale;
      }
      return k;
    };
    vx = make(dx);
    vy = make(dy);
  }
  // The outputs are assigned only after both kernels are built and the type is checked, so an
  // argument error leaves kx and ky as they were.
  kx = column_of(vx, ktype, func);
  ky = column_of(vy, ktype, func);
}

Mat get_gabor_kernel(Size ksize, double sigma, double theta, double lambd, double gamma, double psi, int ktype) {
  static const char* const func = "ovix::get_gabor_kernel";
  if (ktype != OV_32F && ktype != OV_64F) detail::throw_arguments_error("the kernel type must be OV_32F or OV_64F", func);
  detail::check_kernel_side(ksize.width, func);
  detail::check_kernel_side(ksize.height, func);
  // The half sizes make both sides odd: a width of 4 gives xmax = 2 and so 5 columns, with x = 0
  // in the middle.
  const int xmax = ksize.width / 2, ymax = ksize.height / 2;
  const double c = std::cos(theta), s = std::sin(theta);
  // A larger gamma narrows the envelope along yr only; xr, the axis the cosine runs along, depends
  // on sigma alone.
  const double ex = -0.5 / (sigma * sigma), ey = -0.5 * gamma * gamma / (sigma * sigma);
  const double cscale = 2 * M_PI / lambd;
  Mat k(ymax * 2 + 1, xmax * 2 + 1, ktype);
  for (int y = -ymax; y <= ymax; ++y) {
    for (int x = -xmax; x <= xmax; ++x) {
      const double xr = x * c + y * s, yr = -x * s + y * c;
      const double v = std::exp(ex * xr * xr + ey * yr * yr) * std::cos(cscale * xr + psi);
      // Rows and columns are stored mirrored, with (xmax, ymax) in the first element. Since
      // filter2d correlates, using this kernel there with the default anchor amounts to convolving
      // with the function computed above.
      unsigned char* p = k.data + static_cast<size_t>(ymax - y) * k.step.p[0];
      const size_t col = static_cast<size_t>(xmax - x);
      if (ktype == OV_32F) {
        reinterpret_cast<float*>(p)[col] = static_cast<float>(v);
      } else {
        reinterpret_cast<double*>(p)[col] = v;
      }
    }
  }
  return k;
}

}  // namespace ovix
