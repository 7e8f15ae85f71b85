// The element-wise engine on 4096x4096 images (compare with bench/elementwise_py_bench.py, which
// times numpy on the same operations once the Python functions exist), and the fixed cost of one
// array-function call on 1x1 operands (the Python side: the last lines of bench/arithm_py_bench.py).

#include <benchmark/benchmark.h>

#include <random>

#include "engine/kernels/elementwise.h"
#include "core/detail/depth.h"
#include "ovix/arithm/arithmetic.h"
#include "ovix/core/array.h"
#include "ovix/core/mat.h"

namespace {

using ovix::Mat;
using ovix::detail::ElementOp;
using ovix::detail::OpParams;

Mat noise(int type, unsigned seed) {
  Mat m(4096, 4096, type);
  std::mt19937 rng(seed);
  ovix::detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    T* p = reinterpret_cast<T*>(m.data);
    for (size_t i = 0; i < m.total() * static_cast<size_t>(m.channels()); ++i) {
      p[i] = ovix::detail::saturate_cast<T>(static_cast<double>(rng() & 0x3f));
    }
  });
  return m;
}

void run(benchmark::State& state, ElementOp op, int type, OpParams p, bool masked = false) {
  const Mat a = noise(type, 1), b = noise(type, 2);
  Mat mask = masked ? noise(OV_8UC1, 3) : Mat();
  Mat d;
  for (auto _ : state) {
    ovix::detail::elementwise(op, a, b, d, mask, -1, p, "bench");
    benchmark::DoNotOptimize(d.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(3 * a.total() * a.elem_size()));
}

void BM_add_8u(benchmark::State& s) { run(s, ElementOp::kAdd, OV_8UC1, {}); }
void BM_add_8u_masked(benchmark::State& s) { run(s, ElementOp::kAdd, OV_8UC1, {}, true); }
void BM_weighted_32f(benchmark::State& s) { run(s, ElementOp::kWeighted, OV_32FC1, {1, 0.5, 1, 0}); }
void BM_gt_8u(benchmark::State& s) { run(s, ElementOp::kCmpGT, OV_8UC1, {}); }
void BM_and_8u(benchmark::State& s) { run(s, ElementOp::kAnd, OV_8UC1, {}); }
void BM_mul_scaled_16s(benchmark::State& s) { run(s, ElementOp::kMultiply, OV_16SC1, {0.5, 1, 1, 0}); }

BENCHMARK(BM_add_8u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_add_8u_masked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_weighted_32f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_gt_8u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_and_8u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_mul_scaled_16s)->Unit(benchmark::kMillisecond)->UseRealTime();

// add(a, b, dst) through the adaptors, with dst already of the result's size and type.
void BM_add_1x1_call(benchmark::State& state) {
  Mat a(1, 1, OV_8UC1), b(1, 1, OV_8UC1), d;
  a.data[0] = 1;
  b.data[0] = 2;
  for (auto _ : state) {
    ovix::add(a, b, d);
    benchmark::DoNotOptimize(d.data);
  }
}
BENCHMARK(BM_add_1x1_call)->Unit(benchmark::kNanosecond);

}  // namespace
