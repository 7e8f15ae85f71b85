// Minimum-area rectangle of 100,000 points, next to Boost.Geometry's convex hull of the same points
// (the hull is the first step of min_area_rect, so it bounds what the calipers may add).
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>
#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

namespace mg = meridex::geometry;

namespace {

constexpr int kPoints = 100000;

// Uniform in a turned, stretched square: a hull of a few dozen points.
const mg::Ring2f& cloud() {
  static const mg::Ring2f ring = [] {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    mg::Ring2f r;
    r.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const float x = coord(rng), y = 0.3f * coord(rng);
      r.push_back(mg::Point2f(c * x - s * y, s * x + c * y));
    }
    return r;
  }();
  return ring;
}

// Every point on an ellipse: the hull holds all of them, so the calipers make a full turn.
const mg::Ring2f& rim() {
  static const mg::Ring2f ring = [] {
    mg::Ring2f r;
    r.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const double t = 6.283185307179586 * i / kPoints;
      r.push_back(mg::Point2f(static_cast<float>(4000 * std::cos(t)), static_cast<float>(1500 * std::sin(t))));
    }
    return r;
  }();
  return ring;
}

void BM_MinAreaRect_Cloud(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::return_min_area_rect(cloud()));
}
BENCHMARK(BM_MinAreaRect_Cloud)->Unit(benchmark::kMillisecond);

void BM_BoostConvexHull_Cloud(benchmark::State& state) {
  for (auto _ : state) {
    mg::Ring2f hull;
    boost::geometry::convex_hull(cloud(), hull);
    benchmark::DoNotOptimize(hull.data());
  }
}
BENCHMARK(BM_BoostConvexHull_Cloud)->Unit(benchmark::kMillisecond);

void BM_MinAreaRect_Rim(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::return_min_area_rect(rim()));
}
BENCHMARK(BM_MinAreaRect_Rim)->Unit(benchmark::kMillisecond);

void BM_BoostConvexHull_Rim(benchmark::State& state) {
  for (auto _ : state) {
    mg::Ring2f hull;
    boost::geometry::convex_hull(rim(), hull);
    benchmark::DoNotOptimize(hull.data());
  }
}
BENCHMARK(BM_BoostConvexHull_Rim)->Unit(benchmark::kMillisecond);

}  // namespace
