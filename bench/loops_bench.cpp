// Compiler-vectorised loops of the warps, colour conversions, morphology, conversions and Fourier
// transforms, and the grid column sums the measuring tools sample edges with, on one thread.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/sampler/sampler.h"
#include "ovix/arithm.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "noise_images.h"

namespace {

using ovix_bench::noise;

// A smooth 32F image (random bytes read as floats would hold NaNs).
ovix::Mat smooth_float(int rows, int cols) {
  ovix::Mat m(rows, cols, OV_32FC1);
  for (int y = 0; y < rows; ++y) {
    float* p = reinterpret_cast<float*>(m.ptr(y));
    // Finite everywhere and within 20 to 180: 100 at the origin, where the sine is 0, and close to
    // 180 at row 0, column 31, where the sine of 1.55 is almost 1.
    for (int x = 0; x < cols; ++x) p[x] = static_cast<float>(100 + 80 * std::sin(x * 0.05) * std::cos(y * 0.03));
  }
  return m;
}

template <class F>
void timed(benchmark::State& state, F&& f) {
  // Set before the loop, so the call itself is not timed. Nothing here puts the old thread count
  // back.
  ovix::set_num_threads(1);
  for (auto _ : state) f();
}

void BM_resize_linear_8uc3_down(benchmark::State& s) {
  const ovix::Mat src = noise(2048, 2048, OV_8UC3);
  ovix::Mat dst;
  // The ratios 2048/1333 (about 1.54) and 2048/1111 (about 1.84) are not whole, so source
  // positions fall at changing fractions of a pixel.
  timed(s, [&] { ovix::resize(src, dst, ovix::Size(1333, 1111)); });
}

void BM_resize_linear_32f_up(benchmark::State& s) {
  const ovix::Mat src = smooth_float(1024, 1024);
  ovix::Mat dst;
  timed(s, [&] { ovix::resize(src, dst, ovix::Size(1800, 1700)); });
}

void BM_erode_5x5_8u(benchmark::State& s) {
  const ovix::Mat src = noise(2048, 2048, OV_8UC1);
  const ovix::Mat kernel = ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(5, 5));
  ovix::Mat dst;
  timed(s, [&] { ovix::erode(src, dst, kernel); });
}

void BM_cvt_color_bgr2lab(benchmark::State& s) {
  const ovix::Mat src = noise(1024, 1024, OV_8UC3);
  ovix::Mat dst;
  timed(s, [&] { ovix::cvt_color(src, dst, ovix::kColorBGR2Lab); });
}

void BM_convert_8u_to_32f_scaled(benchmark::State& s) {
  const ovix::Mat src = noise(2048, 2048, OV_8UC1);
  ovix::Mat dst;
  // The factor needs the floating 1.0, since 1 / 255 in integers would be 0.
  timed(s, [&] { src.convert_to(dst, OV_32F, 1.0 / 255, 0.5); });
}

void BM_dft_32f_1024(benchmark::State& s) {
  const ovix::Mat src = smooth_float(1024, 1024);
  ovix::Mat dst;
  timed(s, [&] { ovix::dft(src, dst); });
}

// Grid column sums of a rotated 400 x 60 grid, inside the image, as an edge measure takes them.
template <bool Spline>
void grid_sums(benchmark::State& s, const ovix::Mat& src) {
  ovix::detail::LinearGrid g;
  // The v axis is the u axis turned by a quarter, both of unit length: u is about (0.955, 0.296)
  // and v about (-0.296, 0.955). The order matters, as vx and vy read the values just stored.
  g.ux = std::cos(0.3), g.uy = std::sin(0.3), g.vx = -g.uy, g.vy = g.ux;
  // With unit steps from (150.25, 40.75), the samples span x from about 132.8 to 531.4 and y up to
  // about 215, well within the 800 x 600 images used below.
  g.x0 = 150.25, g.y0 = 40.75, g.cols = 400, g.rows = 60;
  // Both buffers hold one entry per grid column, so cols must be set before they are sized.
  std::vector<double> sums(static_cast<size_t>(g.cols));
  std::vector<int> counts(static_cast<size_t>(g.cols));
  timed(s, [&] {
    // One reported iteration covers 20 passes, that is 20 x 400 x 60 = 480,000 grid samples;
    // divide by 20 for the time of a single grid.
    for (int rep = 0; rep < 20; ++rep) {
      // Spline is a compile-time constant, so the test costs nothing per pass, but with a plain if
      // both calls must compile in either instantiation.
      if (Spline) {
        ovix::detail::sum_spline_grid_columns(src, g, sums.data(), counts.data());
      } else {
        ovix::detail::sum_linear_grid_columns(src, g, sums.data(), counts.data());
      }
    }
    benchmark::DoNotOptimize(sums.data());
  });
}

// The temporary image lives until grid_sums returns, and is filled before timing starts.
void BM_grid_spline_8u(benchmark::State& s) { grid_sums<true>(s, noise(600, 800, OV_8UC1)); }
void BM_grid_spline_32f(benchmark::State& s) { grid_sums<true>(s, smooth_float(600, 800)); }
void BM_grid_linear_8u(benchmark::State& s) { grid_sums<false>(s, noise(600, 800, OV_8UC1)); }
void BM_grid_linear_32f(benchmark::State& s) { grid_sums<false>(s, smooth_float(600, 800)); }

}  // namespace

BENCHMARK(BM_resize_linear_8uc3_down)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_resize_linear_32f_up)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_erode_5x5_8u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cvt_color_bgr2lab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_convert_8u_to_32f_scaled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_dft_32f_1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_grid_spline_8u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_grid_spline_32f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_grid_linear_8u)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_grid_linear_32f)->Unit(benchmark::kMillisecond)->UseRealTime();
