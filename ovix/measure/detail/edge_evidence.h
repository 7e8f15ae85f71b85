#pragma once
// The chances an a-contrario test of edges weighs: how often the noise of a profile, or the
// background the region's own calipers show, would give an edge as strong as one found or a
// neighbour placed as well.  Judged from the image itself: the profile's noise from its own
// samples, the background from the edges its calipers found beside the shape under test.

#include <cstddef>
#include <vector>

namespace ovix {
namespace detail {

// The chance that a profile of noise alone holds, somewhere along `band` samples, an edge whose
// step stands `standing` standard errors out of the profile's noise, of either polarity:
// min(1, band * P(|z| >= standing)) for a standard normal z; 1 where standing is NaN.
double noise_edge_chance(double standing, double band);

// The edge filter's values along a region's calipers: the background the image itself shows
// the edges under test on.
class FilterBackground {
 public:
  void clear();
  // Caliper `caliper`'s filter values, the first for the column `first` of its frame, with the
  // places of its edges under test (`picked`) and how far their windows reach (samples);
  // calipers in ascending order.
  void add(size_t caliper, int first, const std::vector<double>& filter, const std::vector<double>& picked,
           double reach);
  // The spread of the values about their caliper's mean: their robust standard deviation
  // (1.4826 times the median distance), or, where the largest of them away from the windows of
  // the calipers `aside` marks (by caliper index; all calipers past its end) lies further out
  // than the largest of as many normal values would (sqrt(2 ln N) standard deviations), that
  // largest over sqrt(2 ln N): a ground with a few strong edges (mortar between bricks, print)
  // makes edges as strong more often than its median tells.  0 for a flat ground without noise.
  // The calipers `beside` marks (by caliper index, none past its end) are left out of that
  // largest altogether.
  double scale(const std::vector<bool>& aside, const std::vector<bool>& beside = {}) const;
  // How alike neighbouring calipers see the background: the correlation of their values away
  // from the windows, column by column, about their calipers' means, at least 0 (0 without pairs
  // to judge by).  A texture whose blobs span several calipers gives them one edge after another.
  double alike() const;

 private:
  struct Span {
    size_t caliper;
    int first;
    size_t from, to;  // into values_
    double outside, inside;  // the largest |value| away from the windows and within them
  };
  std::vector<Span> spans_;
  std::vector<double> values_;  // centred; NaN within the windows
  mutable double median_ = -1;  // of |value| over all of them, windows included
  mutable std::vector<double> all_;  // |value| of them all, in no order
};

// How many of `others` (|contrast| of edges, ascending) are at least as strong as `contrast`.
size_t as_strong_count(const std::vector<double>& others, double contrast);

// The chance that one of `calipers` calipers holds beside the shape under test an edge as strong
// as one that `stronger` of the edges found there match or beat: (stronger + 1) / (calipers + 1),
// a rank test (the edge and the others drawn alike), at most 1.
double rank_chance(size_t stronger, size_t calipers);

// The chance that a neighbouring edge continues another by chance: the rate at which the
// background's edges are continued by their neighbours' ((joined + 1/2) / (pairs + 1) over the
// pairs seen, 1/2 without any: a background too sparse to tell is not taken for noise), at
// least `placed`, the chance that an edge placed anywhere lands as close.
double continuation_chance(size_t joined, size_t pairs, double placed);

}  // namespace detail
}  // namespace ovix
