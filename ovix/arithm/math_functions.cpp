// The per-element mathematical functions on matrices, each one operation of the element-wise
// engine (cart_to_polar two).

#include "detail/elementwise.h"
#include "ovix/arithm/mathfuncs.h"

namespace ovix {

using detail::ElementOp;
using detail::OpParams;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

OpParams scaled(double scale) {
  OpParams p;
  p.scale = scale;
  return p;
}

void unary(ElementOp op, const Mat& src, Mat& dst, const OpParams& p, const char* func) {
  detail::elementwise(op, src, src, dst, Mat(), -1, p, func);
}

}  // namespace

void sqrt(const Mat& src, Mat& dst) { unary(ElementOp::kSqrt, src, dst, OpParams(), "ovix::sqrt"); }
void exp(const Mat& src, Mat& dst) { unary(ElementOp::kExp, src, dst, OpParams(), "ovix::exp"); }
void log(const Mat& src, Mat& dst) { unary(ElementOp::kLog, src, dst, OpParams(), "ovix::log"); }
void pow(const Mat& src, double power, Mat& dst) { unary(ElementOp::kPow, src, dst, scaled(power), "ovix::pow"); }

void magnitude(const Mat& x, const Mat& y, Mat& magnitude) {
  detail::elementwise(ElementOp::kMagnitude, x, y, magnitude, Mat(), -1, OpParams(), "ovix::magnitude");
}

void phase(const Mat& x, const Mat& y, Mat& angle, bool angle_in_degrees) {
  detail::elementwise(ElementOp::kPhase, x, y, angle, Mat(), -1, scaled(angle_in_degrees ? 1 / kDegree : 1),
                      "ovix::phase");
}

void polar_to_cart(const Mat& magnitude, const Mat& angle, Mat& x, Mat& y, bool angle_in_degrees) {
  const char* func = "ovix::polar_to_cart";
  const Mat m = magnitude, a = angle;
  const OpParams p = scaled(angle_in_degrees ? kDegree : 1);
  const detail::Operand mag = m.empty() ? detail::Operand(Scalar::all(1)) : detail::Operand(m);
  // Both results are computed before either output is written, since an output may share its
  // data with an input.
  Mat xs, ys;
  detail::elementwise(ElementOp::kPolarX, mag, a, xs, Mat(), -1, p, func);
  detail::elementwise(ElementOp::kPolarY, mag, a, ys, Mat(), -1, p, func);
  x = xs;
  y = ys;
}

void cart_to_polar(const Mat& x, const Mat& y, Mat& magnitude, Mat& angle, bool angle_in_degrees) {
  const char* func = "ovix::cart_to_polar";
  const Mat xs = x, ys = y;
  Mat m, a;
  detail::elementwise(ElementOp::kMagnitude, xs, ys, m, Mat(), -1, OpParams(), func);
  detail::elementwise(ElementOp::kPhase, xs, ys, a, Mat(), -1, scaled(angle_in_degrees ? 1 / kDegree : 1), func);
  magnitude = m;
  angle = a;
}

}  // namespace ovix
