// Image kernels on a 4096x4096 8-bit image, on one thread, against libvips running the same
// operation in the same process (memory to memory, its operation cache off).  Each case reports
// its time as a multiple of a plain copy of the same bytes (counter "x_copy"), which makes runs
// on machines of different speed and load comparable.  bench/kernels_py_bench.py times the
// Python peers.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "ovix/core/parallel.h"
#include "ovix/arithm.h"
#include "ovix/imgproc.h"
#include "noise_images.h"

namespace {

using ovix_bench::noise;

// OVIX_KERNEL_TIER=portable|avx2|avx512 runs every case on that form of the kernels (the library's
// one tier switch; the CPU must have it); unset, on the best form the CPU has.
const bool kTierChosen = [] {
  // The lambda runs while the namespace's constants are initialized, before main, so the limit is
  // in force before a case starts. The bool only gives the initializer something to initialize.
  const char* tier = std::getenv("OVIX_KERNEL_TIER");
  if (tier == nullptr) return false;
  const std::string t = tier;
  // A value other than "portable" or "avx2" selects the AVX-512 limit.
  const int limit = t == "portable" ? OVIX_CPU_TIER_BASELINE : t == "avx2" ? OVIX_CPU_TIER_AVX2 : OVIX_CPU_TIER_AVX512;
  // Stopping here, instead of falling back to a lower tier, keeps timings from being credited to
  // kernels that this CPU cannot run.
  if (!ovix::detail::cpu_has_tier(limit)) {
    std::fprintf(stderr, "this CPU has no %s kernels\n", tier);
    std::exit(2);
  }
  ovix::detail::set_kernel_tier_limit(limit);
  return true;
}();

// 4096 x 4096 is 16,777,216 pixels: 16 MiB for one 8-bit channel and 48 MiB for three.
constexpr int kSide = 4096;

// Built on first use and kept for the whole run. Cases on this image evaluate gray() for
// run_case's byte count or as an argument, so it is built before the clock starts and later calls
// inside the timed lambda just return the reference.
const ovix::Mat& gray() {
  static const ovix::Mat m = noise(kSide, kSide, OV_8UC1);
  return m;
}

const ovix::Mat& bgr() {
  static const ovix::Mat m = noise(kSide, kSide, OV_8UC3);
  return m;
}

// The best of several copies of `bytes` bytes: the yardstick of every case.
double copy_seconds(size_t bytes) {
  // Both buffers are written when constructed, so their memory pages are already mapped and the
  // timed copies do not pay for first-touch page faults.
  std::vector<unsigned char> a(bytes, 1), b(bytes);
  double best = 1e9;
  for (int i = 0; i < 15; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    // Interruptions can only lengthen a copy, so the minimum of the 15 is the steadiest estimate.
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Times fn per iteration and reports the mean as a multiple of copying `bytes` bytes.
template <class F>
void run_case(benchmark::State& state, size_t bytes, F&& fn) {
  // Both libraries are held to one thread, so the ratios compare kernels and not thread
  // scheduling.
  ovix::set_num_threads(1);
  vips_concurrency_set(1);
  // The yardstick is measured anew for each case, close in time to the work it is compared with,
  // so that a change in machine load affects both.
  const double copy = copy_seconds(bytes);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The cases are registered with manual time, so the benchmark library relies on this value;
    // without it the iterations would count as taking no time.
    state.SetIterationTime(s);
    total += s;
  }
  // The mean iteration divided by the best copy. For example, 100 iterations totalling 1.2 s are
  // 12 ms each; with a copy of 3 ms the counter reads 4.
  state.counters["x_copy"] = total / static_cast<double>(state.iterations()) / copy;
  ovix::set_num_threads(-1);
}

// ---- libvips: wrap a Mat without copying, run an operation, write the result to memory.

struct VipsInit {
  VipsInit() {
    // VIPS_INIT returns nonzero on failure, and vips_error_exit then prints the error log and ends
    // the process.
    if (VIPS_INIT("kernels_bench")) vips_error_exit(nullptr);
    // With the cache on, repeating an operation on the same input could return the earlier result,
    // and later iterations would time a lookup instead of the kernel.
    vips_cache_set_max(0);
  }
};

// The returned image points into m's pixels, so m must outlive it. Only a total size is passed,
// with no row stride, so the rows of m must be contiguous and its depth 8-bit unsigned. The caller
// drops the reference with g_object_unref.
VipsImage* vips_view(const ovix::Mat& m) {
  // A function-local static starts libvips once, when the first image is wrapped, so runs filtered
  // to our own cases do not start it here.
  static VipsInit init;
  return vips_image_new_from_memory(m.data, m.total() * m.elem_size(), m.cols, m.rows, m.channels(),
                                    VIPS_FORMAT_UCHAR);
}

// Evaluates out into memory, as our kernels do, and releases it.
void vips_finish(VipsImage* out) {
  size_t size = 0;
  // libvips is lazy: calling an operation mostly builds a pipeline, and the pixels are computed
  // when they are asked for. Without this write the cases would time little more than the set-up.
  void* buffer = vips_image_write_to_memory(out, &size);
  benchmark::DoNotOptimize(buffer);
  // The buffer belongs to the caller and comes from GLib's allocator, so it must go back through
  // g_free.
  g_free(buffer);
  g_object_unref(out);
}

// Runs one libvips operation as a case. op receives the wrapped source and the address of an
// output pointer, and returns nonzero on failure, as libvips functions do. Building the pipeline,
// computing it and releasing it all fall within the timed part; wrapping the source does not. The
// yardstick is the source's byte count.
template <class Op>
void run_vips(benchmark::State& state, const ovix::Mat& src, Op&& op) {
  VipsImage* in = vips_view(src);
  run_case(state, src.total() * src.elem_size(), [&] {
    VipsImage* out = nullptr;
    if (op(in, &out)) vips_error_exit(nullptr);
    vips_finish(out);
  });
  g_object_unref(in);
}

// Makes a w by h matrix image of doubles, all equal to value, for use as a convolution or
// morphology mask. The caller owns it and must keep it until its last use by an operation.
VipsImage* vips_kernel(int w, int h, double value) {
  VipsImage* k = vips_image_new_matrix(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *VIPS_MATRIX(k, x, y) = value;
  return k;
}

// ---- our cases

void BM_copy(benchmark::State& state) {
  // Allocated up front with the source's size and type. The case moves the same bytes as the
  // yardstick, so a counter near 1 means that copy_to costs about what memcpy does.
  ovix::Mat dst(kSide, kSide, OV_8UC1);
  run_case(state, gray().total(), [&] { gray().copy_to(dst); });
}

void BM_gaussian_5x5(benchmark::State& state) {
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::gaussian_blur(gray(), dst, ovix::Size(5, 5), 0); });
}

void BM_box_5x5(benchmark::State& state) {
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::box_filter(gray(), dst, -1, ovix::Size(5, 5)); });
}

// Stack blur against the box filter of the same size (the cost it could approach: two running
// sums per direction where the box filter has one).
void BM_stack_blur_15x15(benchmark::State& state) {
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::stack_blur(gray(), dst, ovix::Size(15, 15)); });
}

void BM_box_15x15(benchmark::State& state) {
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::box_filter(gray(), dst, -1, ovix::Size(15, 15)); });
}

// Bilateral filter over a disc of diameter 9 (49 taps), one and three channels.
void BM_bilateral_9(benchmark::State& state) {
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::bilateral_filter(gray(), dst, 9, 50, 50); });
}

void BM_bilateral_9_bgr(benchmark::State& state) {
  ovix::Mat dst;
  // Three bytes per pixel, so the comparison is with a copy of the whole 48 MiB image.
  run_case(state, bgr().total() * 3, [&] { ovix::bilateral_filter(bgr(), dst, 9, 50, 50); });
}

void BM_sobel_dx_16s(benchmark::State& state) {
  ovix::Mat dst;
  // The yardstick is the 8-bit source, although the 16-bit result holds twice as many bytes.
  run_case(state, gray().total(), [&] { ovix::sobel(gray(), dst, OV_16S, 1, 0); });
}

void BM_scharr_dx_16s(benchmark::State& state) {
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::scharr(gray(), dst, OV_16S, 1, 0); });
}

void BM_threshold_otsu(benchmark::State& state) {
  ovix::Mat dst;
  // Otsu's method chooses the threshold from the image's grey-level distribution, so the time
  // covers that choice as well as the thresholding.
  run_case(state, gray().total(), [&] { ovix::threshold(gray(), dst, 0, 255, ovix::kThresholdBinary | ovix::kThresholdOtsu); });
}

// Soft waves with grain (Gaussian noise of sigma 8): edges along the waves, many weak candidates
// in the grain, the hysteresis busy.
const ovix::Mat& scene() {
  static const ovix::Mat m = [] {
    ovix::Mat s(kSide, kSide, OV_8UC1);
    std::mt19937 rng(2);
    std::normal_distribution<double> grain(0, 8);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // The waves alone stay within 8 to 248, since the sum of sine and cosine lies in -2 to 2.
        // They repeat about every 232 pixels in x and 145 in y.
        const double v = (std::sin(x / 37.0) + std::cos(y / 23.0)) * 60 + 128 + grain(rng);
        // Grain can push a value outside 0 to 255, and converting such a double to unsigned char
        // is undefined, so it is clamped first.
        s.ptr(y)[x] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
      }
    return s;
  }();
  return m;
}

// The limits 50 and 150 are the same for all the Canny cases, which leaves the source, the
// aperture and the gradient norm as the differences between them. A colour source is measured
// against a copy of all its channels.
void canny_case(benchmark::State& state, const ovix::Mat& src, int ksize, bool l2) {
  ovix::Mat dst;
  run_case(state, src.total() * src.elem_size(), [&] { ovix::canny(src, dst, 50, 150, ksize, l2); });
}

void BM_canny_3x3(benchmark::State& state) { canny_case(state, gray(), 3, false); }
void BM_canny_3x3_scene(benchmark::State& state) { canny_case(state, scene(), 3, false); }
void BM_canny_3x3_L2_scene(benchmark::State& state) { canny_case(state, scene(), 3, true); }
void BM_canny_5x5_scene(benchmark::State& state) { canny_case(state, scene(), 5, false); }
void BM_canny_3x3_bgr(benchmark::State& state) { canny_case(state, bgr(), 3, false); }
void BM_canny_5x5_bgr(benchmark::State& state) { canny_case(state, bgr(), 5, false); }
void BM_canny_7x7_scene(benchmark::State& state) { canny_case(state, scene(), 7, false); }

// Uses the waves of scene(), whose brightness drifts across the image, so the local averages
// differ from place to place. The two methods share a block of 11 and an offset of 2.
void adaptive_case(benchmark::State& state, ovix::AdaptiveThresholdTypes method) {
  ovix::Mat dst;
  run_case(state, scene().total(),
           [&] { ovix::adaptive_threshold(scene(), dst, 255, method, ovix::kThresholdBinary, 11, 2); });
}

void BM_adaptive_threshold_mean_11(benchmark::State& state) { adaptive_case(state, ovix::kAdaptiveThresholdMeanC); }
void BM_adaptive_threshold_gaussian_11(benchmark::State& state) {
  adaptive_case(state, ovix::kAdaptiveThresholdGaussianC);
}

void morphology_case(benchmark::State& state, ovix::MorphShapes shape, int side, bool dilate) {
  // The element is made before run_case, so its construction is not timed.
  const ovix::Mat element = ovix::get_structuring_element(shape, ovix::Size(side, side));
  ovix::Mat dst;
  run_case(state, gray().total(), [&] {
    if (dilate)
      ovix::dilate(gray(), dst, element);
    else
      ovix::erode(gray(), dst, element);
  });
}

void BM_erode_rect_3x3(benchmark::State& state) { morphology_case(state, ovix::kMorphologyRect, 3, false); }
void BM_dilate_rect_3x3(benchmark::State& state) { morphology_case(state, ovix::kMorphologyRect, 3, true); }
void BM_erode_rect_15x15(benchmark::State& state) { morphology_case(state, ovix::kMorphologyRect, 15, false); }
// A filled rectangle can be handled as a row pass and a column pass; an ellipse cannot be split
// that way. Its cost is best read beside the rectangle of the same side.
void BM_erode_ellipse_15x15(benchmark::State& state) { morphology_case(state, ovix::kMorphologyEllipse, 15, false); }
// Rectangles of larger sides: the cost per pixel should not grow with the side.
void BM_erode_rect(benchmark::State& state) {
  morphology_case(state, ovix::kMorphologyRect, static_cast<int>(state.range(0)), false);
}

void BM_resize_linear_1024_to_4096(benchmark::State& state) {
  const ovix::Mat small = noise(1024, 1024, OV_8UC1);
  ovix::Mat dst;
  // The byte count is that of the 4096x4096 result, not of the 1 MiB source.
  run_case(state, gray().total(), [&] { ovix::resize(small, dst, ovix::Size(kSide, kSide)); });
}

// A turn of 0.3 radians (about 17 degrees) with a shift of (900, -500), as a 2x3 matrix in row
// order. BM_vips_warp_affine_linear repeats these numbers, so a change here must be made there
// too.
ovix::Mat rotation() {
  ovix::Mat m(2, 3, OV_64FC1);
  const double a = 0.3, c = std::cos(a), s = std::sin(a);
  const double values[6] = {c, -s, 900, s, c, -500};
  // Copies all six doubles at once, which needs the two rows of m to lie end to end in memory.
  std::memcpy(m.data, values, sizeof values);
  return m;
}

void BM_warp_affine_linear(benchmark::State& state) {
  const ovix::Mat m = rotation();
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::warp_affine(gray(), dst, m, gray().size()); });
}

// warp_affine turning the image about its centre by range(0) milliradians and scaling it by
// range(1) percent, with linear (range(2) = 1) or nearest taps: the cost across angles and scales.
void BM_warp_affine_turned(benchmark::State& state) {
  const double a = static_cast<double>(state.range(0)) / 1000, k = static_cast<double>(state.range(1)) / 100;
  const double c = std::cos(a) * k, s = std::sin(a) * k, h = kSide / 2.0;
  ovix::Mat m(2, 3, OV_64FC1);
  // The third column keeps the centre (h, h) fixed: c*h - s*h + (h - c*h + s*h) = h, and likewise
  // in y. At angle 0 and 200 percent, c = 2, s = 0 and h = 2048, so both shifts are -2048 and 2048
  // maps to 2 * 2048 - 2048 = 2048.
  const double values[6] = {c, -s, h - c * h + s * h, s, c, h - s * h - c * h};
  std::memcpy(m.data, values, sizeof values);
  const ovix::InterMethod inter = state.range(2) != 0 ? ovix::kInterLinear : ovix::kInterNearest;
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::warp_affine(gray(), dst, m, gray().size(), inter); });
}

void BM_warp_perspective_linear(benchmark::State& state) {
  ovix::Mat m(3, 3, OV_64FC1);
  // The last row gives the divisor 1e-5 x + 2e-5 y + 1. Across the image's coordinates it grows
  // from 1 to about 1.12, so it never nears zero, yet it varies from pixel to pixel as a true
  // perspective warp requires.
  const double values[9] = {0.95, -0.29, 900, 0.29, 0.95, -500, 1e-5, 2e-5, 1};
  std::memcpy(m.data, values, sizeof values);
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::warp_perspective(gray(), dst, m, gray().size()); });
}

// The float taps: cubic taps of 8-bit images (one and three channels), linear and cubic taps of
// float images, measured against copying the destination's bytes.
void warp_affine_case(benchmark::State& state, const ovix::Mat& src, ovix::InterMethod inter) {
  const ovix::Mat m = rotation();
  ovix::Mat dst;
  run_case(state, src.total() * src.elem_size(), [&] { ovix::warp_affine(src, dst, m, src.size(), inter); });
}

const ovix::Mat& gray_float() {
  static const ovix::Mat m = [] {
    ovix::Mat f(kSide, kSide, OV_32FC1);
    std::mt19937 rng(1);
    for (int y = 0; y < kSide; ++y) {
      float* row = reinterpret_cast<float*>(f.ptr(y));
      // Values run from 0 to 249.75 in steps of a quarter, which a float holds exactly.
      for (int x = 0; x < kSide; ++x) row[x] = static_cast<float>(rng() % 1000) * 0.25f;
    }
    return f;
  }();
  return m;
}

void BM_warp_affine_cubic(benchmark::State& state) { warp_affine_case(state, gray(), ovix::kInterCubic); }
void BM_warp_affine_cubic_bgr(benchmark::State& state) { warp_affine_case(state, bgr(), ovix::kInterCubic); }
void BM_warp_affine_linear_f32(benchmark::State& state) { warp_affine_case(state, gray_float(), ovix::kInterLinear); }
void BM_warp_affine_cubic_f32(benchmark::State& state) { warp_affine_case(state, gray_float(), ovix::kInterCubic); }

void BM_warp_perspective_cubic(benchmark::State& state) {
  ovix::Mat m(3, 3, OV_64FC1);
  // The same matrix as in BM_warp_perspective_linear, so the two cases differ only in their
  // interpolation.
  const double values[9] = {0.95, -0.29, 900, 0.29, 0.95, -500, 1e-5, 2e-5, 1};
  std::memcpy(m.data, values, sizeof values);
  ovix::Mat dst;
  run_case(state, gray().total(),
           [&] { ovix::warp_perspective(gray(), dst, m, gray().size(), ovix::kInterCubic); });
}

const ovix::Mat& remap_map() {
  static const ovix::Mat map = [] {
    // Two floats per pixel: the x and then the y coordinate to sample in the source.
    ovix::Mat m(kSide, kSide, OV_32FC2);
    for (int y = 0; y < kSide; ++y) {
      float* row = reinterpret_cast<float*>(m.ptr(y));
      for (int x = 0; x < kSide; ++x) {
        // Pixel (0, 0) reads from (3.25, 200.5), so interpolation is needed. Pixel (4095, 0) reads
        // from y = -209, above the source, so the case covers samples beyond the border as well.
        row[2 * x] = 0.95f * x + 0.1f * y + 3.25f;
        row[2 * x + 1] = -0.1f * x + 0.95f * y + 200.5f;
      }
    }
    return m;
  }();
  return map;
}

void BM_remap_linear(benchmark::State& state) {
  ovix::Mat dst;
  // One map holds both coordinates, so the second is passed empty.
  run_case(state, gray().total(), [&] { ovix::remap(gray(), dst, remap_map(), ovix::Mat()); });
}

void BM_resize_linear_4096_to_1024(benchmark::State& state) {
  ovix::Mat dst;
  // Measured against the 16 MiB source; the result is only 1 MiB.
  run_case(state, gray().total(), [&] { ovix::resize(gray(), dst, ovix::Size(1024, 1024)); });
}

void BM_resize_nearest_1024_to_4096(benchmark::State& state) {
  const ovix::Mat small = noise(1024, 1024, OV_8UC1);
  ovix::Mat dst;
  run_case(state, gray().total(),
           [&] { ovix::resize(small, dst, ovix::Size(kSide, kSide), 0, 0, ovix::kInterNearest); });
}

// The generic taps: (source side, destination side, interpolation, channels, depth), square
// images of byte noise in the depth; x_copy against the bytes of the larger image, as above.
void BM_resize(benchmark::State& state) {
  const int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
  const int cn = static_cast<int>(state.range(3)), depth = static_cast<int>(state.range(4));
  ovix::Mat src;
  // The noise is made in 8 bits and then converted, so float cases hold the same kind of values as
  // byte cases. This is done before timing.
  noise(from, from, OV_MAKETYPE(OV_8U, cn)).convert_to(src, depth);
  ovix::Mat dst;
  const auto inter = static_cast<ovix::InterMethod>(state.range(2));
  // The cast comes first so that the product is computed in size_t. For 4096 to 2048 in one float
  // channel the yardstick is 4096 * 4096 * 4 = 67,108,864 bytes.
  run_case(state, static_cast<size_t>(std::max(from, to)) * std::max(from, to) * src.elem_size(),
           [&] { ovix::resize(src, dst, ovix::Size(to, to), 0, 0, inter); });
}

void BM_warp_affine_nearest(benchmark::State& state) {
  const ovix::Mat m = rotation();
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::warp_affine(gray(), dst, m, gray().size(), ovix::kInterNearest); });
}

void color_case(benchmark::State& state, ovix::ColorConversionCodes code) {
  ovix::Mat dst;
  // The source's three channels set the yardstick for every conversion, including the one to a
  // single gray channel.
  run_case(state, bgr().total() * 3, [&] { ovix::cvt_color(bgr(), dst, code); });
}

void BM_bgr_to_gray(benchmark::State& state) { color_case(state, ovix::kColorBGR2Gray); }
void BM_bgr_to_hsv(benchmark::State& state) { color_case(state, ovix::kColorBGR2HSV); }
void BM_bgr_to_lab(benchmark::State& state) { color_case(state, ovix::kColorBGR2Lab); }

void BM_histogram(benchmark::State& state) {
  ovix::Histogram hist;
  const std::vector<ovix::Mat> images{gray()};
  // 256 bins from 0 to 256 give each 8-bit value its own bin.
  run_case(state, gray().total(), [&] { ovix::histogram(images, hist, 256, 0, 256); });
}

void BM_lut(benchmark::State& state) {
  ovix::Mat table(1, 256, OV_8UC1);
  // An inverting table, 0 to 255 and 255 to 0, the same mapping that BM_vips_lut builds.
  for (int i = 0; i < 256; ++i) table.data[i] = static_cast<unsigned char>(255 - i);
  ovix::Mat dst;
  run_case(state, gray().total(), [&] { ovix::lut(gray(), table, dst); });
}

const ovix::Mat& bgra() {
  static const ovix::Mat m = noise(kSide, kSide, OV_8UC4);
  return m;
}

// A count other than 1 or 3 yields the four-channel image.
const ovix::Mat& noise_of_channels(int cn) { return cn == 1 ? gray() : cn == 3 ? bgr() : bgra(); }

// The median over an aperture of range(0) pixels square, of range(1) channels.
void BM_median(benchmark::State& state) {
  const ovix::Mat& src = noise_of_channels(static_cast<int>(state.range(1)));
  ovix::Mat dst;
  run_case(state, src.total() * src.elem_size(),
           [&] { ovix::median_blur(src, dst, static_cast<int>(state.range(0))); });
}

// A million float points in a disc: the sort dominates.
void BM_convex_hull_1m_points(benchmark::State& state) {
  ovix::Mat points(1000000, 1, OV_32FC2);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < points.rows; ++i) {
    float* p = reinterpret_cast<float*>(points.ptr(i));
    // Points are drawn in the square and redrawn until they fall in the unit disc, which keeps
    // them evenly spread over it. About 79 percent of draws are kept.
    do {
      p[0] = u(rng), p[1] = u(rng);
    } while (p[0] * p[0] + p[1] * p[1] > 1);
  }
  ovix::Mat hull;
  run_case(state, points.total() * points.elem_size(), [&] { ovix::points_convex_hull(points, hull); });
}

// ---- the same operations in libvips

void BM_vips_copy(benchmark::State& state) {
  // The closing nullptr ends the list of optional name and value pairs that libvips calls take; it
  // is required even when there are none.
  run_vips(state, gray(), [](VipsImage* in, VipsImage** out) { return vips_copy(in, out, nullptr); });
}

void BM_vips_gaussian_5x5(benchmark::State& state) {
  // sigma 1.1 with min_ampl 0.2 gives vips a 5-tap integer mask, the size of ours.
  run_vips(state, gray(), [](VipsImage* in, VipsImage** out) {
    return vips_gaussblur(in, out, 1.1, "min_ampl", 0.2, "precision", VIPS_PRECISION_INTEGER, nullptr);
  });
}

void BM_vips_box_5x5(benchmark::State& state) {
  VipsImage* k = vips_kernel(5, 5, 1.0);
  // vips_conv divides the weighted sum by the mask's scale. Without 25, a flat area of value 100
  // would sum to 2500, far outside the 8-bit range, instead of averaging to 100.
  vips_image_set_double(k, "scale", 25.0);
  run_vips(state, gray(), [&](VipsImage* in, VipsImage** out) {
    return vips_conv(in, out, k, "precision", VIPS_PRECISION_INTEGER, nullptr);
  });
  // Released after run_vips returns, because the lambda uses the mask in every iteration.
  g_object_unref(k);
}

void BM_vips_sobel(benchmark::State& state) {
  run_vips(state, gray(), [](VipsImage* in, VipsImage** out) { return vips_sobel(in, out, nullptr); });
}

// libvips 8.14 has no Scharr operator: its integer convolution with the 3x3 Scharr x mask.
void BM_vips_scharr(benchmark::State& state) {
  // The nine values are given row by row. The right-hand weights add up to 16, so a vertical edge
  // that rises by 10 gives a response of 160.
  VipsImage* k = vips_image_new_matrixv(3, 3, -3.0, 0.0, 3.0, -10.0, 0.0, 10.0, -3.0, 0.0, 3.0);
  run_vips(state, gray(), [&](VipsImage* in, VipsImage** out) {
    return vips_conv(in, out, k, "precision", VIPS_PRECISION_INTEGER, nullptr);
  });
  g_object_unref(k);
}

void vips_morph_case(benchmark::State& state, int side, VipsOperationMorphology op) {
  // In a libvips morphology mask 255 marks a position that must be set, while 0 means clear and
  // 128 means ignored. A mask filled with 255 is therefore a full square.
  VipsImage* k = vips_kernel(side, side, 255.0);
  run_vips(state, gray(), [&](VipsImage* in, VipsImage** out) { return vips_morph(in, out, k, op, nullptr); });
  g_object_unref(k);
}

void BM_vips_erode_rect_3x3(benchmark::State& state) { vips_morph_case(state, 3, VIPS_OPERATION_MORPHOLOGY_ERODE); }
void BM_vips_dilate_rect_3x3(benchmark::State& state) {
  vips_morph_case(state, 3, VIPS_OPERATION_MORPHOLOGY_DILATE);
}
void BM_vips_erode_rect_15x15(benchmark::State& state) {
  vips_morph_case(state, 15, VIPS_OPERATION_MORPHOLOGY_ERODE);
}

// 1024x1024 to 4096x4096 with the given kernel.
void vips_upscale_case(benchmark::State& state, VipsKernel kernel) {
  // Must stay alive until in is released, since in refers to its pixels.
  const ovix::Mat small = noise(1024, 1024, OV_8UC1);
  VipsImage* in = vips_view(small);
  // Calls run_case directly because run_vips would take the 1 MiB source as the yardstick. The
  // result's size is used here, as in our own upscaling cases.
  run_case(state, gray().total(), [&] {
    VipsImage* out = nullptr;
    if (vips_resize(in, &out, 4.0, "kernel", kernel, nullptr)) vips_error_exit(nullptr);
    vips_finish(out);
  });
  g_object_unref(in);
}

void BM_vips_resize_linear_1024_to_4096(benchmark::State& state) { vips_upscale_case(state, VIPS_KERNEL_LINEAR); }

void BM_vips_warp_affine_linear(benchmark::State& state) {
  const double a = 0.3, c = std::cos(a), s = std::sin(a);
  run_vips(state, gray(), [&](VipsImage* in, VipsImage** out) {
    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
    // Fixes the output to the 4096x4096 window at the origin. Left to itself, vips_affine would
    // produce the bounding box of the turned image, about 5123 pixels a side, and so do more work
    // than our warp.
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, kSide, kSide);
    const int r = vips_affine(in, out, c, -s, s, c, "interpolate", bilinear, "odx", 900.0, "ody", -500.0, "oarea",
                              area, nullptr);
    // The pixels are computed later, in vips_finish, but the operation keeps its own references to
    // what it needs, so ours can be dropped now. The status is held in r so that this also happens
    // on failure.
    vips_area_unref(VIPS_AREA(area));
    g_object_unref(bilinear);
    return r;
  });
}

void BM_vips_resize_linear_4096_to_1024(benchmark::State& state) {
  run_vips(state, gray(), [](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, 0.25, "kernel", VIPS_KERNEL_LINEAR, nullptr);
  });
}

void BM_vips_resize_nearest_1024_to_4096(benchmark::State& state) { vips_upscale_case(state, VIPS_KERNEL_NEAREST); }

// vips_mapim with the map of BM_remap_linear as a two-band float image.
void BM_vips_remap_linear(benchmark::State& state) {
  const ovix::Mat& map = remap_map();
  // Wraps the static map without copying. Its x, y order per pixel is the one vips_mapim expects
  // in bands 0 and 1.
  VipsImage* index =
      vips_image_new_from_memory(map.data, map.total() * map.elem_size(), map.cols, map.rows, 2, VIPS_FORMAT_FLOAT);
  run_vips(state, gray(), [&](VipsImage* in, VipsImage** out) {
    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
    const int r = vips_mapim(in, out, index, "interpolate", bilinear, nullptr);
    g_object_unref(bilinear);
    return r;
  });
  g_object_unref(index);
}

void BM_vips_bgr_to_hsv(benchmark::State& state) {
  run_vips(state, bgr(), [](VipsImage* in, VipsImage** out) {
    // An image wrapped from raw memory does not say what its bands mean, so the source space has
    // to be named.
    return vips_colourspace(in, out, VIPS_INTERPRETATION_HSV, "source_space", VIPS_INTERPRETATION_sRGB, nullptr);
  });
}

void BM_vips_bgr_to_lab(benchmark::State& state) {
  run_vips(state, bgr(), [](VipsImage* in, VipsImage** out) {
    // LABS is libvips's Lab in 16-bit signed integers, as opposed to its float form.
    return vips_colourspace(in, out, VIPS_INTERPRETATION_LABS, "source_space", VIPS_INTERPRETATION_sRGB, nullptr);
  });
}

void BM_vips_bgr_to_gray(benchmark::State& state) {
  run_vips(state, bgr(), [](VipsImage* in, VipsImage** out) {
    return vips_colourspace(in, out, VIPS_INTERPRETATION_B_W, "source_space", VIPS_INTERPRETATION_sRGB, nullptr);
  });
}

void BM_vips_histogram(benchmark::State& state) {
  run_vips(state, gray(), [](VipsImage* in, VipsImage** out) { return vips_hist_find(in, out, nullptr); });
}

void BM_vips_median(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  run_vips(state, noise_of_channels(static_cast<int>(state.range(1))),
           [&](VipsImage* in, VipsImage** out) { return vips_median(in, out, size, nullptr); });
}

void BM_vips_lut(benchmark::State& state) {
  VipsImage* table = nullptr;
  VipsImage* identity = nullptr;
  // The identity image holds 0 to 255, and inverting it gives 255 - i. If the first call fails,
  // the second is not attempted.
  if (vips_identity(&identity, nullptr) || vips_invert(identity, &table, nullptr)) vips_error_exit(nullptr);
  // The inverted image holds its own reference to its input, so this one is no longer needed.
  g_object_unref(identity);
  run_vips(state, gray(), [&](VipsImage* in, VipsImage** out) { return vips_maplut(in, out, table, nullptr); });
  g_object_unref(table);
}

// Manual time is required because run_case reports its own durations. The macro ends in an
// expression that returns the benchmark, so more settings such as Arg can be chained after it.
#define KERNEL_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5)

// Cases run in the order of registration. Where libvips has a counterpart, it follows our case
// directly, so the two are timed close together and appear side by side in the results.
KERNEL_BENCH(BM_copy);
KERNEL_BENCH(BM_vips_copy);
KERNEL_BENCH(BM_gaussian_5x5);
KERNEL_BENCH(BM_vips_gaussian_5x5);
KERNEL_BENCH(BM_box_5x5);
KERNEL_BENCH(BM_vips_box_5x5);
KERNEL_BENCH(BM_box_15x15);
KERNEL_BENCH(BM_stack_blur_15x15);
KERNEL_BENCH(BM_bilateral_9);
KERNEL_BENCH(BM_bilateral_9_bgr);
KERNEL_BENCH(BM_sobel_dx_16s);
KERNEL_BENCH(BM_vips_sobel);
KERNEL_BENCH(BM_scharr_dx_16s);
KERNEL_BENCH(BM_vips_scharr);
KERNEL_BENCH(BM_erode_rect_3x3);
KERNEL_BENCH(BM_vips_erode_rect_3x3);
KERNEL_BENCH(BM_dilate_rect_3x3);
KERNEL_BENCH(BM_vips_dilate_rect_3x3);
KERNEL_BENCH(BM_erode_rect_15x15);
KERNEL_BENCH(BM_vips_erode_rect_15x15);
KERNEL_BENCH(BM_erode_ellipse_15x15);
// The sides roughly double from one to the next, so a cost that depends on the side would show as
// rising times.
KERNEL_BENCH(BM_erode_rect)->Arg(31)->Arg(63)->Arg(127);
KERNEL_BENCH(BM_resize_linear_1024_to_4096);
KERNEL_BENCH(BM_vips_resize_linear_1024_to_4096);
KERNEL_BENCH(BM_warp_affine_linear);
KERNEL_BENCH(BM_vips_warp_affine_linear);
// Ten angles, three scales and two interpolations make 60 cases, and the last Args adds one at
// about 10 degrees and 110 percent. The angles include near quarter and half turns: 1571 and 3142
// milliradians.
KERNEL_BENCH(BM_warp_affine_turned)
    ->ArgNames({"mrad", "scale_pct", "linear"})
    ->ArgsProduct({{0, 100, 300, 785, 1200, 1571, 2500, 3142, 4000, 5500}, {60, 100, 200}, {1, 0}})
    ->Args({175, 110, 1});
KERNEL_BENCH(BM_warp_perspective_linear);
KERNEL_BENCH(BM_warp_affine_cubic);
KERNEL_BENCH(BM_warp_affine_cubic_bgr);
KERNEL_BENCH(BM_warp_affine_linear_f32);
KERNEL_BENCH(BM_warp_affine_cubic_f32);
KERNEL_BENCH(BM_warp_perspective_cubic);
KERNEL_BENCH(BM_remap_linear);
KERNEL_BENCH(BM_vips_remap_linear);
KERNEL_BENCH(BM_resize_linear_4096_to_1024);
KERNEL_BENCH(BM_vips_resize_linear_4096_to_1024);
KERNEL_BENCH(BM_resize_nearest_1024_to_4096);
KERNEL_BENCH(BM_vips_resize_nearest_1024_to_4096);
// The sizes cover enlarging, a whole-number reduction (4096 to 1024) and a fractional one (4096 to
// 3000, a ratio of about 1.37).
KERNEL_BENCH(BM_resize)
    ->Args({1024, 4096, ovix::kInterCubic, 1, OV_8U})
    ->Args({1024, 4096, ovix::kInterCubic, 3, OV_8U})
    ->Args({4096, 3000, ovix::kInterCubic, 1, OV_8U})
    ->Args({4096, 3000, ovix::kInterArea, 1, OV_8U})
    ->Args({4096, 1024, ovix::kInterArea, 1, OV_8U})
    ->Args({2048, 4096, ovix::kInterCubic, 1, OV_32F})
    ->Args({4096, 2048, ovix::kInterLinear, 1, OV_32F})
    ->Args({4096, 3000, ovix::kInterNearest, 1, OV_8U});
KERNEL_BENCH(BM_warp_affine_nearest);
KERNEL_BENCH(BM_bgr_to_gray);
KERNEL_BENCH(BM_vips_bgr_to_gray);
KERNEL_BENCH(BM_bgr_to_hsv);
KERNEL_BENCH(BM_vips_bgr_to_hsv);
KERNEL_BENCH(BM_bgr_to_lab);
KERNEL_BENCH(BM_vips_bgr_to_lab);
KERNEL_BENCH(BM_histogram);
KERNEL_BENCH(BM_vips_histogram);
KERNEL_BENCH(BM_threshold_otsu);
KERNEL_BENCH(BM_canny_3x3);
KERNEL_BENCH(BM_canny_3x3_scene);
KERNEL_BENCH(BM_canny_3x3_L2_scene);
KERNEL_BENCH(BM_canny_5x5_scene);
KERNEL_BENCH(BM_canny_3x3_bgr);
KERNEL_BENCH(BM_canny_5x5_bgr);
KERNEL_BENCH(BM_canny_7x7_scene);
KERNEL_BENCH(BM_adaptive_threshold_mean_11);
KERNEL_BENCH(BM_adaptive_threshold_gaussian_11);
KERNEL_BENCH(BM_lut);
KERNEL_BENCH(BM_vips_lut);
// The two products add up: eight apertures on one channel, and four apertures on each of three and
// four channels, 16 cases in all.
KERNEL_BENCH(BM_median)
    ->ArgNames({"ksize", "cn"})
    ->ArgsProduct({{3, 5, 9, 13, 15, 31, 63, 255}, {1}})
    ->ArgsProduct({{5, 15, 63, 255}, {3, 4}});
// Each aperture and channel count here also occurs in the list for BM_median, so every libvips
// figure has one of ours to compare with.
KERNEL_BENCH(BM_vips_median)->ArgNames({"ksize", "cn"})->ArgsProduct({{3, 5, 15, 31, 63}, {1}})->Args({15, 3});
KERNEL_BENCH(BM_convex_hull_1m_points);

}  // namespace
