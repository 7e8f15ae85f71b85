#pragma once

#include <cmath>

#include "ovix/fit/robust_fit.h"

namespace ovix::fit::detail {

// The weight of a residual r in an iteratively reweighted fit against the threshold t > 0:
// Huber's min(1, t / |r|), Tukey's (1 - (r / t)^2)^2 inside t and 0 outside, and 1 for plain
// least squares.
inline double robust_weight(FitMode mode, double r, double t) {
  const double a = std::abs(r);
  if (mode == kHuber) return a <= t ? 1.0 : t / a;
  if (mode == kTukey) {
    const double u = a / t;
    return u < 1.0 ? (1.0 - u * u) * (1.0 - u * u) : 0.0;
  }
  return 1.0;
}

}  // namespace ovix::fit::detail
