// Ceres Solver's Levenberg-Marquardt over one dense parameter block: the calibration problems are
// small (at most a few hundred parameters), so dense QR steps suit them, and Ceres' headers cost
// this one unit a fraction of the compile time of Eigen's MINPACK port.

#include "calib/detail/least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <ceres/ceres.h>

namespace ovix {
namespace calib {
namespace detail {
namespace {

// The dense Jacobian's size limit (512 MB of doubles): larger problems are refused, not attempted.
constexpr int64_t kMaxJacobianEntries = int64_t{1} << 26;

// The problem's callbacks as one cost function; forward differences where it has no Jacobian.
class CallbackCost : public ceres::CostFunction {
 public:
  explicit CallbackCost(const LeastSquaresProblem& problem) : problem(problem) {
    set_num_residuals(problem.residual_count);
    mutable_parameter_block_sizes()->push_back(problem.parameter_count);
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    const double* x = parameters[0];
    if (!evaluate(x, residuals)) return false;
    if (!jacobians || !jacobians[0]) return true;
    double* j = jacobians[0];
    const int n = problem.parameter_count, m = problem.residual_count;
    if (problem.jacobian) return problem.jacobian(x, j) && std::all_of(j, j + int64_t{n} * m, [](double v) {
                                   return std::isfinite(v);
                                 });
    std::vector<double> xs(x, x + n), shifted(m);
    for (int k = 0; k < n; ++k) {
      const double h = 1e-7 * std::max(1.0, std::abs(x[k]));
      xs[k] = x[k] + h;
      const bool ok = evaluate(xs.data(), shifted.data());
      for (int i = 0; i < m; ++i) j[int64_t{i} * n + k] = ok ? (shifted[i] - residuals[i]) / h : 0.0;
      xs[k] = x[k];
    }
    return true;
  }

 private:
  bool evaluate(const double* x, double* r) const {
    if (!problem.residuals(x, r)) return false;
    return std::all_of(r, r + problem.residual_count, [](double v) { return std::isfinite(v); });
  }

  const LeastSquaresProblem& problem;
};

double cost_at(const CallbackCost& cost, const std::vector<double>& x, int residual_count) {
  std::vector<double> r(residual_count);
  const double* blocks[] = {x.data()};
  if (!cost.Evaluate(blocks, r.data(), nullptr)) return INFINITY;
  double sum = 0;
  for (double v : r) sum += v * v;
  return sum;
}

}  // namespace

LeastSquaresSummary solve_least_squares(const LeastSquaresProblem& problem, std::vector<double>& x,
                                        int max_iterations) {
  LeastSquaresSummary summary;
  const int n = problem.parameter_count;
  if (n <= 0 || problem.residual_count < n || static_cast<int>(x.size()) != n || !problem.residuals ||
      static_cast<int64_t>(n) * problem.residual_count > kMaxJacobianEntries)
    return summary;
  // The problem does not own the cost function: it lives on this stack frame.
  CallbackCost cost(problem);
  summary.initial_cost = cost_at(cost, x, problem.residual_count);
  if (!std::isfinite(summary.initial_cost)) return summary;

  std::vector<double> v = x;
  ceres::Problem::Options problem_options;
  problem_options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem solver_problem(problem_options);
  solver_problem.AddResidualBlock(&cost, nullptr, v.data());
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.max_num_iterations = std::max(1, max_iterations);
  options.function_tolerance = 1e-15;
  options.parameter_tolerance = 1e-14;
  options.gradient_tolerance = 1e-16;
  options.num_threads = 1;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  ceres::Solver::Summary report;
  ceres::Solve(options, &solver_problem, &report);
  summary.iterations = static_cast<int>(report.iterations.size());
  summary.final_cost = cost_at(cost, v, problem.residual_count);
  const bool finite = std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
  if (finite && summary.final_cost <= summary.initial_cost) {
    summary.usable = true;
    x = v;
  } else {
    summary.final_cost = summary.initial_cost;
  }
  return summary;
}

}  // namespace detail
}  // namespace calib
}  // namespace ovix
