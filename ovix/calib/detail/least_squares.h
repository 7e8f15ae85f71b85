#pragma once
// The one non-linear least-squares solver of the calibration tools (Ceres Solver's
// Levenberg-Marquardt with dense QR steps), behind a plain interface so that only
// least_squares.cpp compiles the solver.

#include <functional>
#include <vector>

namespace ovix {
namespace calib {
namespace detail {

struct LeastSquaresProblem {
  int parameter_count = 0;
  int residual_count = 0;
  // residuals(x, r): r[0 .. residual_count) at the parameters x[0 .. parameter_count).  Answers
  // false where the residuals are undefined (a point behind the camera); the solver backs off.
  std::function<bool(const double* x, double* r)> residuals;
  // jacobian(x, j): d r_i / d x_k into j[i * parameter_count + k].  Empty: forward differences.
  std::function<bool(const double* x, double* j)> jacobian;
};

struct LeastSquaresSummary {
  bool usable = false;  // finite parameters and a cost no larger than at the start
  int iterations = 0;
  double initial_cost = 0.0;  // sum of squared residuals
  double final_cost = 0.0;
};

// Refines x in place from its start; on an unusable outcome x keeps the start.  Problems whose
// dense Jacobian would pass 2^26 entries are refused (unusable, x unchanged).
LeastSquaresSummary solve_least_squares(const LeastSquaresProblem& problem, std::vector<double>& x,
                                        int max_iterations = 100);

}  // namespace detail
}  // namespace calib
}  // namespace ovix
