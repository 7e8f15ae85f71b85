// The blurred disc's rim: Marcum's Q function against a quadrature of its defining integral, and
// the rim fit recovering small, strongly blurred discs from the grey values they give.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/fit/circle_step.h"

namespace {

using ovix::fit::detail::CircleStep;

// The share of a unit Gaussian about (a, 0) inside the circle of radius b: the integral over
// the radius x of x e^(-(x^2 + a^2) / 2) I0(a x), by Simpson's rule on a fine grid.
double scaled_bessel(double nu, double x) {
  return static_cast<double>(std::exp(-static_cast<long double>(x)) * std::cyl_bessel_il(nu, x));
}

double inside_share(double a, double b, int steps = 20000) {
  const double h = b / steps;
  double sum = 0;
  for (int k = 0; k <= steps; ++k) {
    const double x = k * h, w = (k == 0 || k == steps) ? 1 : (k % 2 ? 4 : 2);
    // e^(-(x^2 + a^2) / 2) I0(a x) = e^(-(x - a)^2 / 2) (e^(-a x) I0(a x)).
    sum += w * x * std::exp(-0.5 * (x - a) * (x - a)) * scaled_bessel(0.0, a * x);
  }
  return sum * h / 3;
}

TEST(MarcumQ, AgreesWithItsIntegralAndTheScaledBessels) {
  struct Case {
    double a, b;
  };
  // Inside, on and outside the rim, at the centre, and past the Bessels' asymptotic switch.
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3.5, 2}, Case{0.3, 5}, Case{6, 5}, Case{12, 10},
                       Case{30, 25}, Case{24, 25}}) {
    double q, e0, e1;
    ovix::fit::detail::marcum_q1(c.a, c.b, q, e0, e1);
    EXPECT_NEAR(q, 1 - inside_share(c.a, c.b), 1e-7) << c.a << " " << c.b;
    const double x = c.a * c.b, g = std::exp(-0.5 * (c.a - c.b) * (c.a - c.b));
    EXPECT_NEAR(e0, g * scaled_bessel(0.0, x), 1e-6 * g) << c.a << " " << c.b;
    EXPECT_NEAR(e1, g * scaled_bessel(1.0, x), 1e-6 * g) << c.a << " " << c.b;
  }
}

// Grey samples of a disc of radius r about (cx, cy) blurred by a Gaussian of sigma s, lighter
// outside: 24 radial profiles from 0.2 r to r + 3 s + 2.
std::vector<double> disc_samples(double cx, double cy, double r, double s, double level, double contrast) {
  std::vector<double> xyv;
  for (int k = 0; k < 24; ++k) {
    const double t = 2 * 3.14159265358979323846 * k / 24;
    for (double rho = 0.2 * r; rho <= r + 3 * s + 2; rho += 0.5) {
      xyv.insert(xyv.end(), {cx + rho * std::cos(t), cy + rho * std::sin(t),
                             level + contrast * (1 - inside_share(rho / s, r / s, 2000))});
    }
  }
  return xyv;
}

TEST(DiscStep, RecoversSmallBlurredDiscs) {
  struct Case {
    double r, s;
  };
  for (const Case c : {Case{3, 1.8}, Case{3, 1.2}, Case{4.5, 1.8}, Case{2, 0.6}, Case{10, 4}}) {
    const double cx = 20.3, cy = 19.6;
    const std::vector<double> xyv = disc_samples(cx, cy, c.r, c.s, 60, 120);
    for (const bool hold : {false, true}) {
      CircleStep e;
      e.cx = cx + (hold ? 0.0 : 0.25), e.cy = cy - (hold ? 0.0 : 0.2), e.r = c.r + 0.4, e.blur = 1.3 * c.s;
      ASSERT_TRUE(ovix::fit::detail::fit_disc_step(xyv.data(), xyv.size() / 3, e, 0.3, 8, hold)) << c.r << " " << c.s;
      EXPECT_NEAR(e.r, c.r, 1e-3) << c.r << " " << c.s;
      EXPECT_NEAR(e.blur, c.s, 1e-3) << c.r << " " << c.s;
      EXPECT_NEAR(std::hypot(e.cx - cx, e.cy - cy), 0.0, 1e-3) << c.r << " " << c.s;
      EXPECT_NEAR(e.level, 60, 1e-2);
      EXPECT_NEAR(e.contrast, 120, 1e-2);
    }
  }
}

TEST(DiscStep, RefusesTooFewSamplesAndABadStart) {
  const std::vector<double> xyv = disc_samples(20, 20, 3, 1, 60, 120);
  CircleStep e;
  e.cx = 20, e.cy = 20, e.r = 3, e.blur = 1;
  EXPECT_FALSE(ovix::fit::detail::fit_disc_step(xyv.data(), 5, e, 0.3, 8));
  e.r = 0;
  EXPECT_FALSE(ovix::fit::detail::fit_disc_step(xyv.data(), xyv.size() / 3, e, 0.3, 8));
  e.r = 3, e.blur = 0;
  EXPECT_FALSE(ovix::fit::detail::fit_disc_step(xyv.data(), xyv.size() / 3, e, 0.3, 8));
}

}  // namespace
