#pragma once
// The least-squares fit of a blurred circular rim to grey samples scattered about it: the shape
// and the photometry of a disc's edge at once, from every sample of every profile across it.

#include <cstddef>

namespace ovix::fit::detail {

// A blurred circular rim: level + contrast * Phi((|p - (cx, cy)| - r) / blur) at the point p,
// Phi the standard normal distribution function (positive contrast: lighter outside).
struct CircleStep {
  double level = 0, contrast = 0, blur = 1;
  double cx = 0, cy = 0, r = 0;
};

// The levels of the rim e with its shape and blur held: linear least squares through the n
// samples xyv (x, y, grey triplets).  False, e unchanged, where the samples do not fix them.
bool circle_step_levels(const double* xyv, size_t n, CircleStep& e);

// The least-squares rim through the n samples xyv (x, y, grey triplets), from the start e:
// Gauss-Newton with Levenberg damping over all six parameters, at most max_iter steps.  False, e
// unchanged, when it does not settle or ends with a blur outside [min_blur, max_blur] or a radius
// that is not positive.
bool fit_circle_step(const double* xyv, size_t n, CircleStep& e, double min_blur, double max_blur,
                     int max_iter = 50);

}  // namespace ovix::fit::detail
