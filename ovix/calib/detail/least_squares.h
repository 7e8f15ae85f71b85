#pragma once
// The one non-linear least-squares solver of the calibration tools (Ceres Solver's
// Levenberg-Marquardt), behind a plain interface so that only least_squares.cpp compiles the
// solver.  Problems of one parameter block take dense QR steps; problems in groups (each group's
// residuals depending on the shared parameters and its own only) take Schur-complement steps.
// Both poll the interrupt hook after every iteration and throw Interrupted, the parameters left
// at their start, when it asks to stop.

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

// A problem in groups: group g's residuals depend only on the shared parameters and on the
// group's own (a camera's lens and each view's pose).  The Jacobian is taken by forward
// differences, group by group.
struct GroupedLeastSquaresProblem {
  int shared_count = 0;
  std::vector<int> own_counts;       // the own parameters of each group
  std::vector<int> residual_counts;  // the residuals of each group
  // residuals(g, shared, own, r): r[0 .. residual_counts[g]) for group g.  False where they are
  // undefined; the solver backs off.
  std::function<bool(int g, const double* shared, const double* own, double* r)> residuals;
};

// Refines shared and own (one vector per group) in place from their start, eliminating the groups'
// own parameters in each step, so that a step costs about linearly in the groups; on an unusable
// outcome the parameters keep their start.
LeastSquaresSummary solve_grouped_least_squares(const GroupedLeastSquaresProblem& problem, std::vector<double>& shared,
                                                std::vector<std::vector<double>>& own, int max_iterations = 100);

}  // namespace detail
}  // namespace calib
}  // namespace ovix
