// The chances an a-contrario test of edges weighs.

#include "measure/detail/edge_evidence.h"

#include <algorithm>
#include <cmath>

namespace ovix {
namespace detail {

double noise_edge_chance(double standing, double band) {
  if (standing != standing || !(band > 0)) return 1.0;
  return std::min(1.0, band * std::erfc(std::abs(standing) / std::sqrt(2.0)));
}

void FilterBackground::clear() {
  spans_.clear();
  values_.clear();
}

void FilterBackground::add(size_t caliper, int first, const std::vector<double>& filter,
                           const std::vector<double>& picked, double reach) {
  const size_t from = values_.size();
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < filter.size(); ++i) {
    double v = filter[i];
    for (double p : picked) {
      if (std::abs(static_cast<double>(i) - p) <= reach) v = NAN;
    }
    if (v == v) sum += v, ++count;
    values_.push_back(v);
  }
  if (count > 0) {
    const double mean = sum / static_cast<double>(count);
    for (size_t i = from; i < values_.size(); ++i) values_[i] -= mean;
  }
  spans_.push_back({caliper, first, from, values_.size()});
}

double FilterBackground::scale() const {
  std::vector<double> spread;
  spread.reserve(values_.size());
  for (double v : values_) {
    if (v == v) spread.push_back(std::abs(v));
  }
  if (spread.empty()) return 0.0;
  std::nth_element(spread.begin(), spread.begin() + spread.size() / 2, spread.end());
  return 1.4826 * spread[spread.size() / 2];
}

double FilterBackground::alike() const {
  double cross = 0, square0 = 0, square1 = 0;
  for (size_t s = 0; s + 1 < spans_.size(); ++s) {
    const Span &a = spans_[s], &b = spans_[s + 1];
    if (b.caliper != a.caliper + 1) continue;
    // Column c lies at a.from + c - a.first and b.from + c - b.first.
    const long lo = std::max<long>(a.first, b.first);
    const long hi = std::min<long>(a.first + long(a.to - a.from), b.first + long(b.to - b.from));
    for (long c = lo; c < hi; ++c) {
      const double u = values_[size_t(long(a.from) + c - a.first)], v = values_[size_t(long(b.from) + c - b.first)];
      if (u == u && v == v) cross += u * v, square0 += u * u, square1 += v * v;
    }
  }
  return square0 > 0 && square1 > 0 ? std::max(0.0, cross / std::sqrt(square0 * square1)) : 0.0;
}

double continuation_chance(size_t joined, size_t pairs, double placed) {
  const double p = std::clamp(placed, 0.0, 1.0);
  return std::max(p, (static_cast<double>(joined) + 0.5) / (static_cast<double>(pairs) + 1));
}

}  // namespace detail
}  // namespace ovix
