// The per-element mathematical functions on matrices, each one operation of the element-wise
// engine (cart_to_polar two).

#include <initializer_list>

#include "engine/kernels/elementwise.h"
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

bool shares_data(const Mat& out, std::initializer_list<const Mat*> inputs) {
  for (const Mat* in : inputs) {
    if (out.u != nullptr && out.u == in->u) return true;
  }
  return false;
}

// Computes two results from the same inputs.  The outputs are written in place (a region keeps
// writing into its parent), except that an output sharing its data with an input gets both
// results only after both are computed, so that the second never reads the first.
template <class F, class G>
void two_results(std::initializer_list<const Mat*> inputs, Mat& first, Mat& second, F&& compute_first,
                 G&& compute_second) {
  if (!shares_data(first, inputs) && !shares_data(second, inputs)) {
    compute_first(first);
    compute_second(second);
    return;
  }
  Mat a, b;
  compute_first(a);
  compute_second(b);
  a.copy_to(first);
  b.copy_to(second);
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
  two_results(
      {&m, &a}, x, y, [&](Mat& xs) { detail::elementwise(ElementOp::kPolarX, mag, a, xs, Mat(), -1, p, func); },
      [&](Mat& ys) { detail::elementwise(ElementOp::kPolarY, mag, a, ys, Mat(), -1, p, func); });
}

void cart_to_polar(const Mat& x, const Mat& y, Mat& magnitude, Mat& angle, bool angle_in_degrees) {
  const char* func = "ovix::cart_to_polar";
  const Mat xs = x, ys = y;
  const OpParams p = scaled(angle_in_degrees ? 1 / kDegree : 1);
  two_results(
      {&xs, &ys}, magnitude, angle,
      [&](Mat& m) { detail::elementwise(ElementOp::kMagnitude, xs, ys, m, Mat(), -1, OpParams(), func); },
      [&](Mat& a) { detail::elementwise(ElementOp::kPhase, xs, ys, a, Mat(), -1, p, func); });
}

}  // namespace ovix
