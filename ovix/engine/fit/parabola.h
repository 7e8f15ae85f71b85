#pragma once

#include <algorithm>

namespace ovix::fit::detail {

// The top of the parabola through (-1, fm), (0, f0) and (1, fp): its offset from the middle
// sample, clamped to [-limit, limit], and its value there.  Values that curve upwards (no
// maximum) or lie on a line give the middle sample itself.  A minimum is the top of the negated
// values.
struct ParabolaTop {
  double offset;
  double value;
};

inline ParabolaTop parabola_top(double fm, double f0, double fp, double limit) {
  const double curvature = fm - 2 * f0 + fp;
  double offset = curvature < 0 ? 0.5 * (fm - fp) / curvature : 0.0;
  offset = std::clamp(offset, -limit, limit);
  return {offset, f0 - 0.25 * (fm - fp) * offset};
}

}  // namespace ovix::fit::detail
