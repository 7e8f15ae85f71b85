#pragma once
// RANSAC over a fit model (the interface of ovix::FitModelBase: get_min_sample_num, init_model,
// fit, distance over the rows of a point matrix).
//
// fit::ransac runs at most `iter_num` iterations.  Each asks the model's minimal sample size n,
// seeds a fresh std::mt19937 with next_seed(), shuffles the whole index vector 0 .. rows - 1 with
// std::shuffle (the vector is never reset: each iteration shuffles the order the previous one
// left), builds the model from the first n entries, measures every point and counts as inliers
// the rows whose distance d has -inner_thresh < d < inner_thresh (NaN never counts).  The first
// iteration with the largest count wins; the model is finally fitted to its inliers (ascending
// rows) and that fit's answer is returned.  The run stops early once more iterations are unlikely
// to find a larger consensus: after each new best count c of r rows with samples of n points, the
// iterations are capped at log(1 - confidence) / log(1 - (c / r)^n), rounded up (at once when
// every row is an inlier).  Each iteration polls the interrupt hook.  False, without touching the
// model, for an empty matrix, more than one channel or fewer rows than the minimal sample; false
// when no iteration finds an inlier (iter_num 0, every sample degenerate, a threshold of 0 or NaN).
//
// With the same seeds the result is the same: RansacFit draws them from the C runtime's rand(),
// which it never seeds, so a fresh process repeats its results; fit::ransac with a seeded
// generator repeats them anywhere.  The buffers are allocated once per run, not per iteration.
// Exceptions of the model's operations leave the run and reach the caller.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

class FitModelBase;

namespace fit {

// The probability with which a run that stops early has drawn a sample of inliers only.
constexpr double kRansacConfidence = 0.999;

// std::shuffle(v.begin(), v.end(), g): the same permutation from the same generator state, and
// the generator left as std::shuffle leaves it.
void shuffle_indices(std::vector<int>& v, std::mt19937& g);

// The algorithm above for any fit model; next_seed gives one seed per iteration.  A run of many
// points overlaps, on the thread pool, the next iterations' shuffles with this iteration's model
// and distances; the model's operations run on one thread at a time, in iteration order, and the
// answer does not depend on the thread count.  confidence lies in (0, 1); the seeds drawn for
// iterations the early stop leaves out are dropped.
bool ransac(FitModelBase& model, const Mat& data, double inner_thresh, int iter_num,
            const std::function<std::uint32_t()>& next_seed, double confidence = kRansacConfidence);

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
