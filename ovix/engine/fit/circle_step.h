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

// The same fit with the rim of a blurred disc of radius r: level + contrast * Q(p), Q the share
// of a Gaussian of sigma blur about p that falls outside the circle (|p - c| = rho:
// Q = Q1(rho / blur, r / blur), Marcum's Q function).  Where the blur is not far below the radius,
// a straight step's model misplaces the rim (a small disc's blurred inside never reaches its
// level); this one holds at any blur.  The same contract as fit_circle_step; with hold_centre
// the centre stays at e's and the other four parameters are fitted.
bool fit_disc_step(const double* xyv, size_t n, CircleStep& e, double min_blur, double max_blur,
                   bool hold_centre = false, int max_iter = 50);

// Q1(a, b) for a, b >= 0, and e^(-(a^2 + b^2) / 2) I0(ab), e^(-(a^2 + b^2) / 2) I1(ab).
void marcum_q1(double a, double b, double& q, double& e0, double& e1);

}  // namespace ovix::fit::detail
