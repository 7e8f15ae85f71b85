// Image derivatives on the separable and two-dimensional engines.

#include <vector>

#include "engine/kernels/elementwise.h"
#include "core/detail/errors.h"
#include "engine/filter/linear.h"
#include "engine/gradient/gradient.h"
#include "ovix/imgproc/filter.h"

namespace ovix {
namespace {

// Builds the two one-dimensional kernels in double and runs them as one separable pass; sobel,
// scharr and the larger laplacian sizes all end up here.
void derivative(const Mat& src, Mat& dst, int ddepth, int dx, int dy, int ksize, double scale, double delta,
                BorderTypes border_type, const char* func) {
  // The kernel builder accepts orders 0 and 0 and would return plain smoothing, so that case has
  // to be refused here.
  if (dx < 0 || dy < 0 || (dx == 0 && dy == 0)) detail::throw_arguments_error("dx and dy must not be negative nor both 0", func);
  Mat kx, ky;
  get_derivatives_kernels(kx, ky, dx, dy, ksize, false, OV_64F);
  detail::SeparableSpec spec;
  spec.kx = detail::kernel_values(kx, func);
  spec.ky = detail::kernel_values(ky, func);
  // The two passes multiply, so scale goes into one kernel only; putting it in both would apply it
  // squared.
  for (double& v : spec.kx) v *= scale;
  spec.delta = delta;
  spec.border = border_type;
  detail::separable_filter(src, dst, ddepth, spec, func);
}

}  // namespace

void sobel(const Mat& src, Mat& dst, int ddepth, int dx, int dy, int ksize, double scale, double delta,
           BorderTypes border_type) {
  derivative(src, dst, ddepth, dx, dy, ksize, scale, delta, border_type, "ovix::sobel");
}

void scharr(const Mat& src, Mat& dst, int ddepth, int dx, int dy, double scale, double delta,
            BorderTypes border_type) {
  // This ksize selects the fixed 3, 10, 3 smoothing, whose branch accepts only dx + dy == 1.
  derivative(src, dst, ddepth, dx, dy, kFilterscharr, scale, delta, border_type, "ovix::scharr");
}

void laplacian(const Mat& src, Mat& dst, int ddepth, int ksize, double scale, double delta,
               BorderTypes border_type) {
  static const char* const func = "ovix::laplacian";
  // Neither 3x3 kernel is a product of a column and a row, hence the two-dimensional engine. Both
  // sum to 0, so a flat area away from a zero border gives delta.
  if (ksize == 1 || ksize == 3) {
    const double k1[9] = {0, 1, 0, 1, -4, 1, 0, 1, 0};
    const double k3[9] = {2, 0, 2, 0, -8, 0, 2, 0, 2};
    std::vector<double> k(ksize == 1 ? k1 : k3, (ksize == 1 ? k1 : k3) + 9);
    for (double& v : k) v *= scale;
    detail::correlate2d(src, dst, ddepth, k, 3, 3, Point(-1, -1), delta, border_type, func);
    return;
  }
  if (ksize != 5 && ksize != 7) detail::throw_arguments_error("ksize must be 1, 3, 5 or 7", func);
  // d2/dx2 + d2/dy2 in double, then one rounding to the output depth.
  const int depth = detail::output_depth(ddepth, src, func);
  Mat dxx, dyy;
  const int wide = OV_64F;
  // Both passes write temporaries without scale or delta, so src is still intact for the second
  // one even when dst is the same image.
  derivative(src, dxx, wide, 2, 0, ksize, 1, 0, border_type, func);
  derivative(src, dyy, wide, 0, 2, ksize, 1, 0, border_type, func);
  detail::OpParams p;
  p.alpha = scale;
  p.beta = scale;
  p.gamma = delta;
  // The depth was resolved from src, so a negative ddepth means the source's depth and not that of
  // the 64-bit operands.
  detail::elementwise(detail::ElementOp::kWeighted, dxx, dyy, dst, Mat(), depth, p, func);
}

void spatial_gradient(const Mat& src, Mat& dx, Mat& dy, BorderTypes border_type) {
  static const char* const func = "ovix::spatial_gradient";
  // Both checks come before sobel3x3, so a refused call leaves dx and dy untouched.
  if (src.type() != OV_8UC1) detail::throw_arguments_error("the source must be an 8-bit one-channel image", func);
  if (border_type != kBorderDefault && border_type != kBorderReplicate) {
    detail::throw_arguments_error("only kBorderDefault and kBorderReplicate are supported", func);
  }
  detail::sobel3x3(src, dx, dy, border_type, 1, func);
}

}  // namespace ovix
