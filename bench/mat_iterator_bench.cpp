// A full-image walk with MatConstIterator against a plain pointer loop over the same pixels: the
// sum of the three channels of a 1920 x 1080 8-bit image, continuous and as a region (one run
// per row, so the iterator leaves its run at every row end).

#include <cstdint>

#include <benchmark/benchmark.h>

#include "ovix/core/mat_iterator.h"

namespace {

ovix::Mat image(bool region) {
  ovix::Mat m(1080 + (region ? 8 : 0), 1920 + (region ? 16 : 0), OV_8UC3);
  for (int y = 0; y < m.rows; ++y) {
    unsigned char* p = m.ptr(y);
    for (int x = 0; x < m.cols * 3; ++x) p[x] = static_cast<unsigned char>(x * 7 + y);
  }
  return region ? ovix::Mat(m, ovix::Rect(8, 4, 1920, 1080)) : m;
}

void pointer_loop(benchmark::State& state) {
  const ovix::Mat m = image(state.range(0) != 0);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int y = 0; y < m.rows; ++y) {
      const unsigned char* p = m.ptr(y);
      for (int x = 0; x < m.cols; ++x, p += 3) sum += p[0] + p[1] + p[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.total()));
}

void iterator_walk(benchmark::State& state) {
  const ovix::Mat m = image(state.range(0) != 0);
  const size_t total = m.total();
  for (auto _ : state) {
    uint64_t sum = 0;
    ovix::MatConstIterator it(&m);
    for (size_t k = 0; k < total; ++k, ++it) {
      const unsigned char* p = *it;
      sum += p[0] + p[1] + p[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(total));
}

}  // namespace

BENCHMARK(pointer_loop)->Arg(0)->Arg(1)->ArgName("region")->Unit(benchmark::kMicrosecond);
BENCHMARK(iterator_walk)->Arg(0)->Arg(1)->ArgName("region")->Unit(benchmark::kMicrosecond);
