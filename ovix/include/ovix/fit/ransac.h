#pragma once
// RANSAC over a fit model (the interface of ovix::FitModelBase: get_min_sample_num, init_model,
// fit, distance over the rows of a point matrix).
//
// fit::ransac runs `iter_num` iterations.  Each asks the model's minimal sample size n, seeds a
// fresh std::mt19937 with next_seed(), shuffles the whole index vector 0 .. rows - 1 with
// std::shuffle (the vector is never reset: each iteration shuffles the order the previous one
// left), builds the model from the first n entries, measures every point and counts as inliers
// the rows whose distance d has -inner_thresh < d < inner_thresh (NaN never counts).  The first
// iteration with the largest count wins; the model is finally fitted to its inliers (ascending
// rows) and that fit's answer is returned.  False, without touching the model, for an empty
// matrix, more than one channel or fewer rows than the minimal sample; false when no iteration
// finds an inlier (iter_num 0, every sample degenerate, a threshold of 0 or NaN).
//
// With the same seeds the result is the same: RansacFit draws them from the C runtime's rand(),
// which it never seeds, so a fresh process repeats its results; fit::ransac with a seeded
// generator repeats them anywhere.  The buffers are allocated once per run, not per iteration.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {
namespace fit {

// The inlier rows of a distance matrix (first column, 64-bit floats) written to `rows`, their
// count answered.  The matrix must hold at least `count` rows.
inline size_t collect_inliers(const Mat& distances, int count, double thresh, int* rows) {
  size_t n = 0;
  const size_t step = distances.step.p[0];
  const unsigned char* base = distances.data;
  if (step == sizeof(double)) {
    const double* d = reinterpret_cast<const double*>(base);
    for (int k = 0; k < count; ++k) {
      rows[n] = k;
      n += static_cast<size_t>((d[k] > -thresh) & (d[k] < thresh));
    }
    return n;
  }
  for (int k = 0; k < count; ++k) {
    const double d = *reinterpret_cast<const double*>(base + static_cast<size_t>(k) * step);
    rows[n] = k;
    n += static_cast<size_t>((d > -thresh) & (d < thresh));
  }
  return n;
}

// std::shuffle(v.begin(), v.end(), g), the same permutation from the same generator.  Above
// 65535 elements libstdc++ draws one position per element, uniform in 0 .. i, and those draws do
// not depend on the elements: drawn a block ahead, the swaps' cache misses overlap.
template <class Gen>
void shuffle_indices(std::vector<int>& v, Gen& g) {
  using Distribution = std::uniform_int_distribution<unsigned long>;
  const unsigned long n = v.size();
  const unsigned long generator_range = g.max() - g.min();
  if (n == 0 || generator_range / n >= n) {
    std::shuffle(v.begin(), v.end(), g);
    return;
  }
  constexpr unsigned long kBlock = 32;
  unsigned long to[kBlock];
  int* a = v.data();
  Distribution d;
  for (unsigned long i0 = 1; i0 < n; i0 += kBlock) {
    const unsigned long m = std::min(kBlock, n - i0);
    for (unsigned long k = 0; k < m; ++k) {
      to[k] = d(g, Distribution::param_type(0, i0 + k));
      __builtin_prefetch(a + to[k], 1);
    }
    for (unsigned long k = 0; k < m; ++k) std::swap(a[i0 + k], a[to[k]]);
  }
}

template <class Model, class NextSeed>
bool ransac(Model& model, const Mat& data, double inner_thresh, int iter_num, NextSeed&& next_seed) {
  const Mat points(data);
  if (points.empty() || points.channels() != 1) return false;
  const int rows = points.rows;
  if (rows < model.get_min_sample_num()) return false;
  std::vector<int> order(static_cast<size_t>(rows));
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> current(order.size()), best(order.size()), sample;
  const std::vector<int> all;
  size_t best_count = 0;
  Mat distances;
  for (int it = 0; it < iter_num; ++it) {
    const int n = model.get_min_sample_num();
    std::mt19937 gen(static_cast<std::mt19937::result_type>(next_seed()));
    shuffle_indices(order, gen);
    if (n < 0 || n > rows) continue;
    sample.assign(order.begin(), order.begin() + n);
    if (!model.init_model(points, sample)) continue;
    model.distance(points, distances, all);
    if (distances.rows < rows || distances.empty()) {
      // Reading the first missing row fails the matrix's own row check.
      (void)distances.ptr(std::max(1, distances.rows));
      continue;
    }
    const size_t count = collect_inliers(distances, rows, inner_thresh, current.data());
    if (count > best_count) {
      best_count = count;
      std::swap(current, best);
    }
  }
  if (best_count == 0) return false;
  best.resize(best_count);
  return model.fit(points, best);
}

}  // namespace fit

// The RANSAC driver of one fit model class, seeded from the C runtime's rand().
template <class M>
class RansacFit {
 public:
  // inner points distance to model threshold, value >= 0; false, unchanged, below 0 (NaN is kept
  // and finds no inlier)
  bool set_inner_thresh(double inner_thresh) {
    if (inner_thresh < 0) return false;
    this->inner_thresh = inner_thresh;
    return true;
  }
  double get_inner_thresh() const { return inner_thresh; }
  // number of iterations; false, unchanged, below 0
  bool set_iter_num(int iter_num) {
    if (iter_num < 0) return false;
    this->iter_num = iter_num;
    return true;
  }
  int get_iter_num() const { return iter_num; }
  // data: the channel is one. the depth is OV_64F. the cols indicate dimension of sample. the rows
  // indicate numbers of samples.
  bool execute(const Mat& data) {
    return fit::ransac(model, data, inner_thresh, iter_num, [] { return static_cast<std::uint32_t>(std::rand()); });
  }
  // Copies the model (settings and current result) into the driver.
  void set_fit_model(const M& model) { this->model = model; }
  const M& get_fitted_model() const { return model; }

 protected:
  M model;
  double inner_thresh = 0.5;
  int iter_num = 10;
};

}  // namespace ovix
