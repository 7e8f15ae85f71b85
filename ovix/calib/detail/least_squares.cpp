// Eigen's MINPACK port: dense QR steps are the right size for calibration problems (at most a few
// hundred parameters) and the header-only solver adds no link dependency.

#include "calib/detail/least_squares.h"

#include <cmath>
#include <cstdint>

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>

namespace ovix {
namespace calib {
namespace detail {
namespace {

// The dense Jacobian's size limit (512 MB of doubles): larger problems are refused, not attempted.
constexpr int64_t kMaxJacobianEntries = int64_t{1} << 26;

// Residuals that cannot be evaluated become large and finite, so that the trust region shrinks
// away from them instead of the solver reading NaN.
constexpr double kUndefinedResidual = 1e10;

struct Functor {
  using Scalar = double;
  enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
  using InputType = Eigen::VectorXd;
  using ValueType = Eigen::VectorXd;
  using JacobianType = Eigen::MatrixXd;

  const LeastSquaresProblem& problem;

  int inputs() const { return problem.parameter_count; }
  int values() const { return problem.residual_count; }

  bool evaluate(const double* x, double* r) const {
    if (!problem.residuals(x, r)) return false;
    for (int i = 0; i < problem.residual_count; ++i)
      if (!std::isfinite(r[i])) return false;
    return true;
  }

  int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& f) const {
    if (!evaluate(x.data(), f.data())) f.setConstant(kUndefinedResidual);
    return 0;
  }

  int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jac) const {
    const int n = problem.parameter_count, m = problem.residual_count;
    if (problem.jacobian) {
      Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> j(m, n);
      if (problem.jacobian(x.data(), j.data()) && j.allFinite()) {
        jac = j;
        return 0;
      }
      jac.setZero();
      return 0;
    }
    Eigen::VectorXd f0(m), f1(m), xs = x;
    if (!evaluate(x.data(), f0.data())) {
      jac.setZero();
      return 0;
    }
    for (int k = 0; k < n; ++k) {
      const double h = 1e-7 * std::max(1.0, std::abs(x[k]));
      xs[k] = x[k] + h;
      if (evaluate(xs.data(), f1.data()))
        jac.col(k) = (f1 - f0) / h;
      else
        jac.col(k).setZero();
      xs[k] = x[k];
    }
    return 0;
  }
};

double cost_at(const Functor& f, const Eigen::VectorXd& x) {
  Eigen::VectorXd r(f.values());
  if (!f.evaluate(x.data(), r.data())) return INFINITY;
  return r.squaredNorm();
}

}  // namespace

LeastSquaresSummary solve_least_squares(const LeastSquaresProblem& problem, std::vector<double>& x,
                                        int max_iterations) {
  LeastSquaresSummary summary;
  const int n = problem.parameter_count;
  if (n <= 0 || problem.residual_count < n || static_cast<int>(x.size()) != n || !problem.residuals ||
      static_cast<int64_t>(n) * problem.residual_count > kMaxJacobianEntries)
    return summary;
  Functor functor{problem};
  Eigen::VectorXd v = Eigen::Map<const Eigen::VectorXd>(x.data(), n);
  summary.initial_cost = cost_at(functor, v);
  if (!std::isfinite(summary.initial_cost)) return summary;

  Eigen::LevenbergMarquardt<Functor> lm(functor);
  lm.parameters.maxfev = std::max(1, max_iterations) * (n + 1);
  lm.parameters.xtol = 1e-12;
  lm.parameters.ftol = 1e-12;
  lm.parameters.gtol = 0.0;
  lm.minimize(v);
  summary.iterations = static_cast<int>(lm.iter);
  summary.final_cost = cost_at(functor, v);
  if (v.allFinite() && summary.final_cost <= summary.initial_cost) {
    summary.usable = true;
    for (int k = 0; k < n; ++k) x[k] = v[k];
  } else {
    summary.final_cost = summary.initial_cost;
  }
  return summary;
}

}  // namespace detail
}  // namespace calib
}  // namespace ovix
