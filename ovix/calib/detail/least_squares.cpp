// Ceres Solver's Levenberg-Marquardt: over one dense parameter block with dense QR steps, or over
// a shared block and one block per group with dense Schur-complement steps (the groups' blocks
// eliminated, the shared block's small reduced system solved densely).  Ceres' headers cost this
// one unit a fraction of the compile time of Eigen's MINPACK port.

#include "calib/detail/least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <ceres/ceres.h>

#include "ovix/core/interrupt.h"

namespace ovix {
namespace calib {
namespace detail {
namespace {

// The dense Jacobian's size limit (512 MB of doubles): larger problems are refused, not attempted.
constexpr int64_t kMaxJacobianEntries = int64_t{1} << 26;

// The problem's callbacks as one cost function; forward differences where it has no Jacobian.
class CallbackCost : public ceres::CostFunction {
 public:
  // Ceres reads these sizes to lay out its arrays, so they have to match what the callbacks fill.
  // Only a reference to the problem is kept: it must outlive this object.
  explicit CallbackCost(const LeastSquaresProblem& problem) : problem(problem) {
    set_num_residuals(problem.residual_count);
    mutable_parameter_block_sizes()->push_back(problem.parameter_count);
  }

  // Ceres passes null jacobians when it needs the cost alone, as for a trial step. A false return
  // marks the point as one that cannot be evaluated, and as a trial step it is rejected.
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
      // The step grows with the parameter so that it is not lost in rounding: a focal length of
      // 800 moves by 8e-5, while a distortion term of 0.01 moves by the minimum of 1e-7.
      const double h = 1e-7 * std::max(1.0, std::abs(x[k]));
      xs[k] = x[k] + h;
      const bool ok = evaluate(xs.data(), shifted.data());
      // Row-major, one row per residual, with the index widened to 64 bits before the
      // multiplication. Where the shifted point cannot be evaluated the column is set to zero and
      // the evaluation goes on, so this parameter shows no slope here.
      for (int i = 0; i < m; ++i) j[int64_t{i} * n + k] = ok ? (shifted[i] - residuals[i]) / h : 0.0;
      xs[k] = x[k];
    }
    return true;
  }

 private:
  // Treats NaN and infinite residuals like a refusal by the callback, so neither reaches the
  // solver's linear algebra.
  bool evaluate(const double* x, double* r) const {
    if (!problem.residuals(x, r)) return false;
    return std::all_of(r, r + problem.residual_count, [](double v) { return std::isfinite(v); });
  }

  const LeastSquaresProblem& problem;
};

// Asks the interrupt hook after every iteration; the solver stops when it says so, and the caller
// then throws.
class InterruptCheck : public ceres::IterationCallback {
 public:
  // The exception is caught here and turned into a flag, so it does not unwind through Ceres; the
  // solve functions throw it anew once ceres::Solve has returned.
  ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override {
    try {
      ovix::detail::poll_interrupt();
    } catch (const ovix::Interrupted&) {
      interrupted = true;
      return ceres::SOLVER_ABORT;
    }
    return ceres::SOLVER_CONTINUE;
  }
  bool interrupted = false;
};

// Settings common to both solvers. Ceres does not own the callback, so check has to live until the
// solve is over.
void set_options(ceres::Solver::Options& options, int max_iterations, ceres::LinearSolverType solver,
                 InterruptCheck* check) {
  options.linear_solver_type = solver;
  // A limit of zero or less still allows one iteration.
  options.max_num_iterations = std::max(1, max_iterations);
  // The tolerances sit near the limits of double precision, so a fit runs on until progress has
  // practically stopped or the iteration limit ends it.
  options.function_tolerance = 1e-15;
  options.parameter_tolerance = 1e-14;
  options.gradient_tolerance = 1e-16;
  options.num_threads = 1;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  options.callbacks.push_back(check);
}

// Group g's residuals over its two blocks (the own one left out when empty); forward differences
// of the shared parameters, then of the own ones.
class GroupCost : public ceres::CostFunction {
 public:
  GroupCost(const GroupedLeastSquaresProblem& problem, int group) : problem(problem), group(group) {
    set_num_residuals(problem.residual_counts[static_cast<size_t>(group)]);
    mutable_parameter_block_sizes()->push_back(problem.shared_count);
    // The number of blocks declared here must agree with the number handed to AddResidualBlock for
    // this group, which makes the same distinction on an empty own block.
    if (own_count() > 0) mutable_parameter_block_sizes()->push_back(own_count());
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    const double* shared = parameters[0];
    const double* own = own_count() > 0 ? parameters[1] : nullptr;
    if (!evaluate(shared, own, residuals)) return false;
    if (!jacobians) return true;
    const int m = num_residuals();
    std::vector<double> shifted(static_cast<size_t>(m));
    // Block 0 is the shared one, block 1 the group's own. While one is shifted the other is passed
    // on unchanged.
    for (int b = 0; b < (own_count() > 0 ? 2 : 1); ++b) {
      double* j = jacobians[b];
      // Ceres leaves an entry null when it does not need the derivatives of that block.
      if (!j) continue;
      const int n = b == 0 ? problem.shared_count : own_count();
      std::vector<double> xs(parameters[b], parameters[b] + n);
      for (int k = 0; k < n; ++k) {
        const double h = 1e-7 * std::max(1.0, std::abs(xs[static_cast<size_t>(k)]));
        const double keep = xs[static_cast<size_t>(k)];
        xs[static_cast<size_t>(k)] = keep + h;
        // A shifted point that cannot be evaluated fails the whole evaluation here, unlike in
        // CallbackCost, where it yields a zero column.
        if (!evaluate(b == 0 ? xs.data() : shared, b == 0 ? own : xs.data(), shifted.data())) return false;
        for (int i = 0; i < m; ++i) j[int64_t{i} * n + k] = (shifted[static_cast<size_t>(i)] - residuals[i]) / h;
        // Puts back the saved value; subtracting h again could leave a rounding error behind in
        // the columns that follow.
        xs[static_cast<size_t>(k)] = keep;
      }
    }
    return true;
  }

  bool evaluate(const double* shared, const double* own, double* r) const {
    if (!problem.residuals(group, shared, own, r)) return false;
    return std::all_of(r, r + num_residuals(), [](double v) { return std::isfinite(v); });
  }

 private:
  int own_count() const { return problem.own_counts[static_cast<size_t>(group)]; }

  const GroupedLeastSquaresProblem& problem;
  const int group;
};

// Plain sum of squares over all groups, without the factor one half that Ceres puts in its own
// cost. One group that cannot be evaluated makes the total infinite, which the caller's
// comparisons then reject.
double grouped_cost(const std::vector<std::unique_ptr<GroupCost>>& costs, const std::vector<double>& shared,
                    const std::vector<std::vector<double>>& own) {
  double sum = 0;
  std::vector<double> r;
  for (size_t g = 0; g < costs.size(); ++g) {
    r.resize(static_cast<size_t>(costs[g]->num_residuals()));
    if (!costs[g]->evaluate(shared.data(), own[g].data(), r.data())) return INFINITY;
    for (double v : r) sum += v * v;
  }
  return sum;
}

bool all_finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
}

// Same measure as grouped_cost for the single-block problem; the null jacobians skip the
// differences.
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
  // Refuses inconsistent sizes and systems with fewer residuals than unknowns before any work is
  // done; x stays as it was. The product is formed in 64 bits so that it cannot overflow ahead of
  // the size test.
  if (n <= 0 || problem.residual_count < n || static_cast<int>(x.size()) != n || !problem.residuals ||
      static_cast<int64_t>(n) * problem.residual_count > kMaxJacobianEntries)
    return summary;
  // The problem does not own the cost function: it lives on this stack frame.
  CallbackCost cost(problem);
  summary.initial_cost = cost_at(cost, x, problem.residual_count);
  // Without a finite cost at the start there is nothing to compare the result with.
  if (!std::isfinite(summary.initial_cost)) return summary;

  // Ceres writes into this copy while it works, so x changes only when the result is accepted and
  // stays intact when an interrupt throws.
  std::vector<double> v = x;
  ceres::Problem::Options problem_options;
  problem_options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem solver_problem(problem_options);
  solver_problem.AddResidualBlock(&cost, nullptr, v.data());
  ceres::Solver::Options options;
  InterruptCheck check;
  set_options(options, max_iterations, ceres::DENSE_QR, &check);
  ceres::Solver::Summary report;
  ceres::Solve(options, &solver_problem, &report);
  if (check.interrupted) throw ovix::Interrupted();
  // Ceres lists the evaluation of the starting point as an entry too, so this is one more than the
  // number of steps tried.
  summary.iterations = static_cast<int>(report.iterations.size());
  summary.final_cost = cost_at(cost, v, problem.residual_count);
  const bool finite = std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
  // The result is judged by its own cost and not by Ceres' termination type: a fit stopped by the
  // iteration limit still counts if it is no worse than the start. Equality is accepted, so a
  // start that is already optimal is usable.
  if (finite && summary.final_cost <= summary.initial_cost) {
    summary.usable = true;
    x = v;
  } else {
    summary.final_cost = summary.initial_cost;
  }
  return summary;
}

LeastSquaresSummary solve_grouped_least_squares(const GroupedLeastSquaresProblem& problem, std::vector<double>& shared,
                                                std::vector<std::vector<double>>& own, int max_iterations) {
  LeastSquaresSummary summary;
  const size_t groups = problem.own_counts.size();
  if (problem.shared_count <= 0 || !problem.residuals || groups == 0 || problem.residual_counts.size() != groups ||
      own.size() != groups || static_cast<int>(shared.size()) != problem.shared_count)
    return summary;
  int64_t parameters = problem.shared_count, residuals = 0;
  for (size_t g = 0; g < groups; ++g) {
    if (problem.own_counts[g] < 0 || problem.residual_counts[g] <= 0 ||
        static_cast<int>(own[g].size()) != problem.own_counts[g])
      return summary;
    parameters += problem.own_counts[g];
    residuals += problem.residual_counts[g];
  }
  // Counted over all groups together. Three views of 20 points with 9 shared lens parameters and 6
  // per pose give 120 residuals for 27 unknowns.
  if (residuals < parameters) return summary;
  // Declared ahead of the Ceres problem, which only borrows the cost functions, so that they are
  // destroyed after it.
  std::vector<std::unique_ptr<GroupCost>> costs;
  for (size_t g = 0; g < groups; ++g) costs.push_back(std::make_unique<GroupCost>(problem, static_cast<int>(g)));
  summary.initial_cost = grouped_cost(costs, shared, own);
  if (!std::isfinite(summary.initial_cost)) return summary;

  std::vector<double> s = shared;
  // Ceres knows each block by its address, so neither s nor the vectors in o may be resized until
  // the solve is over.
  std::vector<std::vector<double>> o = own;
  ceres::Problem::Options problem_options;
  problem_options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem solver_problem(problem_options);
  // The groups' own blocks are eliminated first; the shared block's reduced system remains.
  auto ordering = std::make_shared<ceres::ParameterBlockOrdering>();
  for (size_t g = 0; g < groups; ++g) {
    if (o[g].empty()) {
      solver_problem.AddResidualBlock(costs[g].get(), nullptr, s.data());
    } else {
      solver_problem.AddResidualBlock(costs[g].get(), nullptr, s.data(), o[g].data());
      // Each residual block touches at most one own block, so the blocks in group 0 are
      // independent of each other and can be eliminated one by one. With ten views of 6 pose
      // numbers and 9 shared ones, 69 unknowns shrink to a 9 x 9 system.
      ordering->AddElementToGroup(o[g].data(), 0);
    }
  }
  ordering->AddElementToGroup(s.data(), 1);
  ceres::Solver::Options options;
  InterruptCheck check;
  set_options(options, max_iterations, ceres::DENSE_SCHUR, &check);
  options.linear_solver_ordering = ordering;
  ceres::Solver::Summary report;
  ceres::Solve(options, &solver_problem, &report);
  if (check.interrupted) throw ovix::Interrupted();
  summary.iterations = static_cast<int>(report.iterations.size());
  // Recomputed with the function that gave the initial cost, so that the two numbers are
  // comparable.
  summary.final_cost = grouped_cost(costs, s, o);
  bool finite = all_finite(s);
  for (const std::vector<double>& v : o) finite = finite && all_finite(v);
  if (finite && summary.final_cost <= summary.initial_cost) {
    summary.usable = true;
    // Shared and own values are handed back together, as each pose fits only the shared values it
    // was solved with.
    shared = s;
    own = o;
  } else {
    summary.final_cost = summary.initial_cost;
  }
  return summary;
}

}  // namespace detail
}  // namespace calib
}  // namespace ovix
