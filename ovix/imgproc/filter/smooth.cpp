// Gaussian smoothing on the separable engine.

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/detail/errors.h"
#include "engine/filter/linear.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

// Blurs with a Gaussian by building one coefficient vector per direction and handing both to the
// separable engine. gaussian_blur refuses wrapped borders first, then fills in a missing sigmaY
// and zero sides of ksize, checks the sides, and only then asks gaussian_coefficients for each
// axis.
std::vector<double> gaussian_coefficients(int ksize, double sigma) {
  const Mat k = get_gaussian_kernel(ksize, sigma, OV_64F);
  return detail::kernel_values(k, "ovix::gaussian_blur");
}

void refuse_wrap(BorderTypes border_type, const char* func) {
  // The isolated flag is masked off so that it cannot hide a wrap mode combined with it.
  if ((border_type & ~kBorderIsolated) == kBorderWrap) detail::throw_arguments_error("kBorderWrap is not supported", func);
}

}  // namespace

void gaussian_blur(const Mat& src, Mat& dst, Size ksize, double sigmaX, double sigmaY, BorderTypes border_type) {
  static const char* const func = "ovix::gaussian_blur";
  refuse_wrap(border_type, func);
  if (sigmaY <= 0) sigmaY = sigmaX;
  auto derived = [&](int side, double sigma) {
    if (side != 0 || sigma <= 0) return side;
    const double f = src.depth() == OV_8U ? 3 : 4;
    const double from_sigma = std::nearbyint(sigma * f * 2 + 1);
    detail::check_kernel_side(from_sigma <= detail::kMaxKernelSide ? static_cast<int64_t>(from_sigma) : INT64_MAX, func);
    // The bitwise or makes an even side odd: 8-bit data with sigma 1.5 gives 1.5 * 3 * 2 + 1 = 10,
    // hence 11.
    return static_cast<int>(from_sigma) | 1;
  };
  ksize = Size(derived(ksize.width, sigmaX), derived(ksize.height, sigmaY));
  if (ksize.width <= 0 || ksize.height <= 0 || ksize.width % 2 == 0 || ksize.height % 2 == 0) {
    detail::throw_arguments_error("ksize must be odd and positive, or zero with a positive sigma", func);
  }
  detail::SeparableSpec spec;
  spec.kx = gaussian_coefficients(ksize.width, sigmaX);
  spec.ky = gaussian_coefficients(ksize.height, sigmaY);
  spec.border = border_type;
  spec.rounded_smoothing = true;
  detail::separable_filter(src, dst, -1, spec, func);
}

}  // namespace ovix
