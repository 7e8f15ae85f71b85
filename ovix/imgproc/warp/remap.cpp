// remap: the sampler layer (engine/sampler/sampler.h) reading each destination pixel's
// source position from the maps.

#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "engine/sampler/sampler.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

// A row of the maps as doubles: (x, y) pairs, or one array per coordinate.
OVIX_CPU_CLONES(void, pair_row, (const float* __restrict m, int n, double* __restrict xs, double* __restrict ys),
                (m, n, xs, ys)) {
  // The row holds 2 * n floats, x before y: pixel 3 reads m[6] and m[7].
  for (int x = 0; x < n; ++x) {
    xs[x] = m[2 * x];
    ys[x] = m[2 * x + 1];
  }
}

// Both rows must hold n floats, which remap ensures by requiring maps of equal size.
OVIX_CPU_CLONES(void, split_row,
                (const float* __restrict mx, const float* __restrict my, int n, double* __restrict xs,
                 double* __restrict ys),
                (mx, my, n, xs, ys)) {
  for (int x = 0; x < n; ++x) {
    xs[x] = mx[x];
    ys[x] = my[x];
  }
}

}  // namespace

// The maps hold absolute source positions, not offsets, and dst takes its size from map1 and its
// type from src.
bool remap(const Mat& src, Mat& dst, const Mat& map1, const Mat& map2, InterMethod interpolation,
           BorderTypes border_mode, const Scalar& border_value) {
  static const char* const func = "ovix::remap";
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (map1.dims > 2 || map1.empty()) detail::throw_arguments_error("map1 must be a non-empty matrix", func);
  const bool pairs = map1.type() == OV_32FC2;
  if (pairs) {
    if (!map2.empty()) detail::throw_arguments_error("map2 must be empty when map1 holds (x, y) pairs", func);
  } else if (map1.type() != OV_32FC1 || map2.type() != OV_32FC1 || map2.dims > 2 || map2.rows != map1.rows ||
             map2.cols != map1.cols) {
    detail::throw_arguments_error("the maps must be one OV_32FC2 matrix or two OV_32FC1 matrices of one size", func);
  }
  detail::check_sampling_modes(interpolation, border_mode, func);
  // Comparing the shared buffers also refuses a dst that is a different region of an input's
  // buffer. The null test comes first because a dst without a buffer would otherwise match an
  // input without one, such as the empty map2 of the pair form.
  if (dst.u != nullptr && (dst.u == src.u || dst.u == map1.u || dst.u == map2.u)) {
    detail::throw_arguments_error("remap cannot work in place: dst shares data with an input", func);
  }
  detail::prepare_destination(dst, Size(map1.cols, map1.rows), src.type(), border_mode);
  auto coords = [&](int y, int cols, double* xs, double* ys) {
    // Rows are reached through the step, so maps that are views with gaps between rows work too.
    const float* m1 = reinterpret_cast<const float*>(map1.data + static_cast<size_t>(y) * map1.step.p[0]);
    if (pairs) {
      pair_row(m1, cols, xs, ys);
    } else {
      split_row(m1, reinterpret_cast<const float*>(map2.data + static_cast<size_t>(y) * map2.step.p[0]), cols, xs, ys);
    }
  };
  // A null second pointer marks the pair layout. The struct and the coords lambda refer to the
  // caller's maps without copying them, so both are valid only during this call.
  const detail::FloatMaps maps{&map1, pairs ? nullptr : &map2};
  detail::sample_maps(src, dst, interpolation, border_mode, border_value, maps, detail::CoordRowFn(coords), func);
  return true;
}

}  // namespace ovix
