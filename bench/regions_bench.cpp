// Run-length pixel sets: set operations and rectangle morphology on a 4096 x 4096 scene of about
// 26,000 small ellipses (the scene of regions_py_bench.py), without the Python binding.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "ovix/core/mat.h"
#include "ovix/region/run_set.h"

namespace {

constexpr int kSide = 4096;

ovix::RunSet scene(unsigned seed) {
  std::mt19937 rng(seed);
  // Centres run from 8 to 4087 and the offsets below reach 6 pixels, so writes stay within 2 to
  // 4093 and need no bounds check. Widening the axes or the window must keep this margin.
  std::uniform_int_distribution<int> centre(8, kSide - 9);
  std::uniform_real_distribution<double> major(2, 6), minor(1.5, 4), angle(0, 3.14159265358979);
  ovix::Mat mask(kSide, kSide, OV_8UC1, ovix::Scalar(0));
  for (int k = 0; k < 26000; ++k) {
    const int cx = centre(rng), cy = centre(rng);
    // The draws come in a fixed order, so reordering these declarations would change the scene a
    // seed gives.
    const double a = major(rng), b = minor(rng), t = angle(rng);
    const double c = std::cos(t), s = std::sin(t);
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        // Turns the offset into the ellipse's own axes and divides by the half-lengths, so the rim
        // lies at 1. With a = 2, b = 1.5, t = 0, offset (2, 0) gives exactly 1 and is set, while
        // (2, 1) gives about 1.44 and is not.
        const double u = (dx * c + dy * s) / a, v = (-dx * s + dy * c) / b;
        if (u * u + v * v <= 1) mask.ptr(cy + dy)[cx + dx] = 255;
      }
  }
  return ovix::RunSet::from_mask(mask);
}

const ovix::RunSet& scene_a() {
  // Built on the first call and then shared, so callers fetch it ahead of their timed loop.
  static const ovix::RunSet s = scene(7);
  return s;
}
const ovix::RunSet& scene_b() {
  static const ovix::RunSet s = scene(8);
  return s;
}

void BM_RunSetUnion(benchmark::State& state) {
  const ovix::RunSet &a = scene_a(), &b = scene_b();
  for (auto _ : state) benchmark::DoNotOptimize(ovix::RunSet::unite(a, b));
  // Counts the runs of both inputs together, not those of the union.
  state.counters["runs"] = static_cast<double>(a.runs().size() + b.runs().size());
}
BENCHMARK(BM_RunSetUnion)->Unit(benchmark::kMicrosecond);

void BM_RunSetIntersection(benchmark::State& state) {
  const ovix::RunSet &a = scene_a(), &b = scene_b();
  for (auto _ : state) benchmark::DoNotOptimize(ovix::RunSet::intersect(a, b));
}
BENCHMARK(BM_RunSetIntersection)->Unit(benchmark::kMicrosecond);

void BM_RunSetDilateRect(benchmark::State& state) {
  const ovix::RunSet& a = scene_a();
  const int k = static_cast<int>(state.range(0));
  const ovix::RunSet element = ovix::RunSet::structuring_element(ovix::kMorphologyRect, ovix::Size(k, k));
  for (auto _ : state) benchmark::DoNotOptimize(a.dilate(element));
}
BENCHMARK(BM_RunSetDilateRect)->Arg(3)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_RunSetErodeRect(benchmark::State& state) {
  const ovix::RunSet& a = scene_a();
  // An isolated ellipse with half-axes 2 and 1.5 and no turn is only three rows high, so this
  // element erases it.
  const ovix::RunSet element = ovix::RunSet::structuring_element(ovix::kMorphologyRect, ovix::Size(5, 5));
  for (auto _ : state) benchmark::DoNotOptimize(a.erode(element));
}
BENCHMARK(BM_RunSetErodeRect)->Unit(benchmark::kMicrosecond);

}  // namespace
