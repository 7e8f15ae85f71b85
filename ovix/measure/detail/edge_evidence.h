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

// The edge filter's values along a region's calipers away from the edges under test: the
// background the image itself shows them on.
class FilterBackground {
 public:
  void clear();
  // Caliper `caliper`'s filter values, the first for the column `first` of its frame, leaving
  // out those within `reach` samples of each place in `picked`; calipers in ascending order.
  void add(size_t caliper, int first, const std::vector<double>& filter, const std::vector<double>& picked,
           double reach);
  // The robust standard deviation of the values about their caliper's mean (1.4826 times the
  // median distance), 0 for a flat ground without noise.
  double scale() const;
  // How alike neighbouring calipers see the background: the correlation of their values, column
  // by column, about their calipers' means, at least 0 (0 without pairs to judge by).  A texture
  // whose blobs span several calipers gives them one edge after another.
  double alike() const;

 private:
  struct Span {
    size_t caliper;
    int first;
    size_t from, to;  // into values_
  };
  std::vector<Span> spans_;
  std::vector<double> values_;  // centred; NaN where left out
};

// The chance that a neighbouring edge continues another by chance: the rate at which the
// background's edges are continued by their neighbours' ((joined + 1/2) / (pairs + 1) over the
// pairs seen, 1/2 without any: a background too sparse to tell is not taken for noise), at
// least `placed`, the chance that an edge placed anywhere lands as close.
double continuation_chance(size_t joined, size_t pairs, double placed);

}  // namespace detail
}  // namespace ovix
