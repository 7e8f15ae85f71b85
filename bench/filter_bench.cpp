// Linear filters on a 4096x4096 8-bit image (bench/filter_py_bench.py times the peers).

#include <benchmark/benchmark.h>

#include "ovix/imgproc.h"
#include "noise_images.h"

namespace {

using ovix_bench::noise;

void BM_gaussian_blur_7x7(benchmark::State& state) {
  const ovix::Mat src = noise(4096, 4096, OV_8UC1);
  ovix::Mat dst;
  for (auto _ : state) ovix::gaussian_blur(src, dst, ovix::Size(7, 7), 1.5);
}

void BM_box_filter_15x15(benchmark::State& state) {
  const ovix::Mat src = noise(4096, 4096, OV_8UC1);
  ovix::Mat dst;
  for (auto _ : state) ovix::box_filter(src, dst, -1, ovix::Size(15, 15));
}

void BM_sobel_dx(benchmark::State& state) {
  const ovix::Mat src = noise(4096, 4096, OV_8UC1);
  ovix::Mat dst;
  // A derivative of 8-bit data is signed and can pass 255, so the destination is 16-bit signed.
  // The last two arguments ask for first order in x and none in y.
  for (auto _ : state) ovix::sobel(src, dst, OV_16S, 1, 0);
}

// Real time is wall-clock time, which also counts work done on other threads.
BENCHMARK(BM_gaussian_blur_7x7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_box_filter_15x15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sobel_dx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
