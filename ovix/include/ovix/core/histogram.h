#pragma once
// The histogram record that the histogram functions fill and the image utilities read.

#include <vector>

namespace ovix {

class Histogram {
 public:
  Histogram() = default;
  Histogram(const Histogram&) = default;
  Histogram(Histogram&&) = default;
  Histogram& operator=(const Histogram&) = default;
  Histogram& operator=(Histogram&&) = default;
  virtual ~Histogram() = default;

  // Lays out _bins bins over the values [_hist_min, _hist_max): bin i holds the integers v with
  // (v - _hist_min) * _bins / range == i (rounded down); bin_min/bin_max are its first and last
  // value, bin_mid their mean rounded down.  Counts, total, mean and std_dev become 0.  A layout
  // that cannot hold (no bins, an empty range, a range beyond 2^31 - 1, more bins than values)
  // leaves the record empty: every number 0 and every vector empty.
  void init(int _bins, int _hist_min, int _hist_max);

  int bin_num = 0;
  int hist_min = 0;
  int hist_max = 0;
  int hist_range = 0;
  double mean = 0.0;
  double std_dev = 0.0;
  int total = 0;
  std::vector<int> bin_min;
  std::vector<int> bin_max;
  std::vector<int> bin_mid;
  std::vector<int> bin_count;
};

}  // namespace ovix
