// The RANSAC driver's iteration on a million 3-D points against the whole-vector shuffle that
// every iteration must make: the shuffle alone is the floor the driver can reach.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "engine/fit/shuffle.h"
#include "ovix/fit/ransac.h"
#include "ovix/shape/shape.h"

namespace {

constexpr int kPoints = 1000000;

ovix::Mat plane_cloud() {
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u(-50, 50);
  std::normal_distribution<double> noise(0, 0.05);
  ovix::Mat m(kPoints, 3, OV_64FC1);
  double* p = reinterpret_cast<double*>(m.data);
  for (int i = 0; i < kPoints; ++i, p += 3) {
    p[0] = u(gen);
    p[1] = u(gen);
    p[2] = i < kPoints * 6 / 10 ? 5 + 0.2 * p[0] - 0.1 * p[1] + noise(gen) : u(gen);
  }
  return m;
}

void BM_StdShuffle(benchmark::State& state) {
  std::vector<int> v(kPoints);
  std::iota(v.begin(), v.end(), 0);
  unsigned seed = 1;
  for (auto _ : state) {
    std::mt19937 g(seed++);
    std::shuffle(v.begin(), v.end(), g);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_StdShuffle)->Unit(benchmark::kMillisecond);

// The same permutation as the driver makes it: the draws in bulk, then the swaps.
void BM_DriverShuffle(benchmark::State& state) {
  std::vector<int> v(kPoints);
  std::iota(v.begin(), v.end(), 0);
  std::vector<std::uint32_t> to(kPoints);
  unsigned seed = 1;
  for (auto _ : state) {
    ovix::fit::detail::draw_positions(seed++, kPoints, to.data());
    ovix::fit::detail::apply_positions(to.data(), v);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_DriverShuffle)->Unit(benchmark::kMillisecond);

void BM_DriverShuffleDraws(benchmark::State& state) {
  std::vector<std::uint32_t> to(kPoints);
  unsigned seed = 1;
  for (auto _ : state) {
    ovix::fit::detail::draw_positions(seed++, kPoints, to.data());
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_DriverShuffleDraws)->Unit(benchmark::kMillisecond);

// Per iteration: the whole driver over 20 iterations, divided by 20.
void BM_RansacPlaneIteration(benchmark::State& state) {
  const ovix::Mat pts = plane_cloud();
  unsigned seed = 1;
  for (auto _ : state) {
    ovix::PlaneFitModel model;
    std::mt19937 seeds(seed++);
    benchmark::DoNotOptimize(ovix::fit::ransac(model, pts, 0.15, 20, [&] { return seeds(); }));
  }
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_RansacPlaneIteration)->Unit(benchmark::kMillisecond);

}  // namespace
