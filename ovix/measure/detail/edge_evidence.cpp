// The chances an a-contrario test of edges weighs.

#include "measure/detail/edge_evidence.h"

#include <algorithm>
#include <cmath>

namespace ovix {
namespace detail {

// Turns edge strengths and neighbour counts into chances of at most 1, and gathers the filter
// background they are weighed against. FilterBackground::add centres each caliper's values and
// appends them to shared arrays, which scale and alike then read. The median is cached between
// calls of scale, and both add and clear reset it to -1 to mark it out of date.
double noise_edge_chance(double standing, double band) {
  if (standing != standing || !(band > 0)) return 1.0;
  return std::min(1.0, band * std::erfc(std::abs(standing) / std::sqrt(2.0)));
}

void FilterBackground::clear() {
  spans_.clear();
  values_.clear();
  all_.clear();
  median_ = -1;
}

void FilterBackground::add(size_t caliper, int first, const std::vector<double>& filter,
                           const std::vector<double>& picked, double reach) {
  Span span{caliper, first, values_.size(), 0, 0.0, 0.0};
  double sum = 0;
  size_t count = 0;
  for (double v : filter) {
    // The comparison with itself skips NaN samples, which would otherwise spoil the mean.
    if (v == v) sum += v, ++count;
  }
  const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
  // Written in place: a tip's calipers add a few thousand values a call.
  const size_t n = filter.size(), at = values_.size(), had = all_.size();
  values_.resize(at + n);
  all_.resize(had + count);
  // Taken after both resizes, since growing a vector may move its storage.
  double *out = values_.data() + at, *magnitudes = all_.data() + had;
  double inside = span.inside, outside = span.outside;
  for (size_t i = 0; i < n; ++i) {
    // The mean includes the window samples. Values 1, 3, 20, 0 with index 2 picked and a reach of
    // 0 give -5, -3, 14, -6: inside is 14 and outside 6.
    const double v = filter[i] - mean;
    bool near = false;
    for (double p : picked) near = near || std::abs(static_cast<double>(i) - p) <= reach;
    if (v == v) {
      const double m = std::abs(v);
      *magnitudes++ = m;
      (near ? inside : outside) = std::max(near ? inside : outside, m);
    }
    // NaN hides window samples from alike, while their magnitudes still count towards the median.
    out[i] = near ? NAN : v;
  }
  all_.resize(static_cast<size_t>(magnitudes - all_.data()));
  span.inside = inside, span.outside = outside;
  span.to = values_.size();
  spans_.push_back(span);
  median_ = -1;
}

double FilterBackground::scale(const std::vector<bool>& aside, const std::vector<bool>& beside) const {
  if (all_.empty()) return 0.0;
  if (median_ < 0) {
    // Reorders all_, which is allowed because no span indexes it. For an even count this takes the
    // upper middle value.
    std::nth_element(all_.begin(), all_.begin() + all_.size() / 2, all_.end());
    median_ = all_[all_.size() / 2];
  }
  double largest = 0;
  for (const Span& s : spans_) {
    if (s.caliper < beside.size() && beside[s.caliper]) continue;
    // A caliper not set aside also contributes the peak within its windows.
    const bool set_aside = s.caliper >= aside.size() || aside[s.caliper];
    largest = std::max({largest, s.outside, set_aside ? 0.0 : s.inside});
  }
  // The floor of 2 keeps the logarithm above zero, so the division below holds even for a single
  // value.
  const double normal_largest = std::sqrt(2 * std::log(std::max(2.0, double(all_.size()))));
  // With 1000 values, a median of 2 and a largest of 30, this compares 2.97 with 30 / 3.72 = 8.07
  // and returns 8.07.
  return std::max(1.4826 * median_, largest / normal_largest);
}

double FilterBackground::alike() const {
  double cross = 0, square0 = 0, square1 = 0;
  for (size_t s = 0; s + 1 < spans_.size(); ++s) {
    const Span &a = spans_[s], &b = spans_[s + 1];
    // Only consecutive spans are compared, which is why calipers must be added in ascending order.
    if (b.caliper != a.caliper + 1) continue;
    // Column c lies at a.from + c - a.first and b.from + c - b.first.
    const long lo = std::max<long>(a.first, b.first);
    // The shared columns: firsts 2 and 5 with ten values each overlap in columns 5 to 11.
    const long hi = std::min<long>(a.first + long(a.to - a.from), b.first + long(b.to - b.from));
    for (long c = lo; c < hi; ++c) {
      const double u = values_[size_t(long(a.from) + c - a.first)], v = values_[size_t(long(b.from) + c - b.first)];
      if (u == u && v == v) cross += u * v, square0 += u * u, square1 += v * v;
    }
  }
  return square0 > 0 && square1 > 0 ? std::max(0.0, cross / std::sqrt(square0 * square1)) : 0.0;
}

size_t as_strong_count(const std::vector<double>& others, double contrast) {
  // Needs ascending input: for 2, 5, 5, 9 and a contrast of -5 the count is 3.
  return static_cast<size_t>(others.end() - std::lower_bound(others.begin(), others.end(), std::abs(contrast)));
}

double rank_chance(size_t stronger, size_t calipers) {
  return std::min(1.0, (static_cast<double>(stronger) + 1) / (static_cast<double>(calipers) + 1));
}

double continuation_chance(size_t joined, size_t pairs, double placed) {
  const double p = std::clamp(placed, 0.0, 1.0);
  // Three joined of nine pairs give 3.5 / 10 = 0.35, unless placed is larger.
  return std::max(p, (static_cast<double>(joined) + 0.5) / (static_cast<double>(pairs) + 1));
}

}  // namespace detail
}  // namespace ovix
