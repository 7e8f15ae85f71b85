// Gaussian image pyramids (detail/pyramid.h).

#include "engine/pyramid/pyramid.h"

#include <cstring>
#include <type_traits>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/filter/linear.h"

namespace ovix {
namespace detail {
namespace {

// The even rows and columns of src.
template <class E>
void decimate(const Mat& src, Mat& dst) {
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      // Doubling y stays inside the source because dst has (rows + 1) / 2 rows: 5 or 6 source rows
      // give 3, and y = 2 reads row 4.
      const E* s = reinterpret_cast<const E*>(src.ptr(2 * y));
      E* d = reinterpret_cast<E*>(dst.ptr(y));
      for (int x = 0; x < dst.cols; ++x) d[x] = s[2 * x];
    }
  };
  run_row_bands(dst.rows, static_cast<size_t>(dst.cols) * sizeof(E) * 3, RowBandFn(band));
}

}  // namespace

Mat pyramid_down(const Mat& src, BorderTypes border) {
  static const char* const func = "ovix::pyramid_down";
  if (src.empty() || src.dims > 2) throw_arguments_error("the source must be a non-empty image", func);
  SeparableSpec spec;
  // The weights sum to 1, so flat areas keep their value.
  spec.kx = spec.ky = {1.0 / 16, 4.0 / 16, 6.0 / 16, 4.0 / 16, 1.0 / 16};
  spec.border = border;
  Mat smooth;
  // Smoothing comes before decimation, since dropping pixels first would alias fine detail.
  // Keeping src's depth lets smooth's pixels be copied to dst unconverted.
  separable_filter(src, smooth, src.depth(), spec, func);
  Mat dst(static_cast<int>((src.rows + 1) / 2), static_cast<int>((src.cols + 1) / 2), src.type());
  visit_elem_size(src.elem_size(), [&](auto tag) {
    using E = typename decltype(tag)::type;
    // A void tag means no element type fits this pixel size, so whole pixels are copied bytewise,
    // in a serial loop.
    if constexpr (std::is_void_v<E>) {
      const size_t esz = src.elem_size();
      for (int y = 0; y < dst.rows; ++y) {
        for (int x = 0; x < dst.cols; ++x) std::memcpy(dst.ptr(y) + x * esz, smooth.ptr(2 * y) + 2 * x * esz, esz);
      }
    } else {
      decimate<E>(smooth, dst);
    }
  });
  return dst;
}

std::vector<Mat> gaussian_pyramid(const Mat& src, int levels, BorderTypes border) {
  if (levels < 1) throw_arguments_error("a pyramid has at least one level", "ovix::gaussian_pyramid");
  std::vector<Mat> pyramid{src};
  // A side of 1 stays 1 under (n + 1) / 2, so without the size test a 1x1 level would repeat until
  // levels is reached. A 5x3 source gives 3x2, 2x1 and 1x1, four levels at most.
  while (static_cast<int>(pyramid.size()) < levels && (pyramid.back().rows > 1 || pyramid.back().cols > 1))
    pyramid.push_back(pyramid_down(pyramid.back(), border));
  return pyramid;
}

}  // namespace detail
}  // namespace ovix
