// The gradient layer (detail/gradient.h).

#include "imgproc/detail/gradient.h"

#include <algorithm>

#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"

namespace ovix {
namespace detail {
namespace {

// One output row from the rows above, at and below it (already border-replicated pointers).
OVIX_CPU_CLONES(void, sobel_row, (const float* up, const float* mid, const float* down, int cols, float* gx, float* gy),
                (up, mid, down, cols, gx, gy)) {
  // With a single column, both side neighbours replicate it, so gx is zero and the 1-2-1 weights
  // of gy add up to 4. The case must return here because the edge formulas below read a second
  // column.
  if (cols == 1) {
    gx[0] = 0.0f;
    gy[0] = (down[0] - up[0]) * 4.0f * 0.25f;
    return;
  }
  auto at = [](const float* r, int x) { return r[x]; };
  // Left column: x - 1 replicates x.
  gx[0] = ((at(up, 1) - at(up, 0)) + 2.0f * (at(mid, 1) - at(mid, 0)) + (at(down, 1) - at(down, 0))) * 0.25f;
  // The replicated column adds its weight 1 to the centre's 2, hence 3 for column 0 and 1 for
  // column 1.
  gy[0] = ((at(down, 0) - at(up, 0)) * 3.0f + (at(down, 1) - at(up, 1))) * 0.25f;
  // With two columns this loop runs zero times, and the two edge formulas cover the whole row.
  for (int x = 1; x < cols - 1; ++x) {
    const float dxu = up[x + 1] - up[x - 1], dxm = mid[x + 1] - mid[x - 1], dxd = down[x + 1] - down[x - 1];
    gx[x] = (dxu + 2.0f * dxm + dxd) * 0.25f;
    const float dyl = down[x - 1] - up[x - 1], dyc = down[x] - up[x], dyr = down[x + 1] - up[x + 1];
    gy[x] = (dyl + 2.0f * dyc + dyr) * 0.25f;
  }
  const int e = cols - 1;
  gx[e] = ((up[e] - up[e - 1]) + 2.0f * (mid[e] - mid[e - 1]) + (down[e] - down[e - 1])) * 0.25f;
  gy[e] = ((down[e] - up[e]) * 3.0f + (down[e - 1] - up[e - 1])) * 0.25f;
}

}  // namespace

GradientField sobel_gradient(const Mat& src) {
  if (src.empty() || src.type() != OV_32FC1)
    throw_arguments_error("the gradient takes a non-empty single-channel float image", "ovix::sobel_gradient");
  GradientField g;
  g.gx.create(src.rows, src.cols, OV_32FC1);
  g.gy.create(src.rows, src.cols, OV_32FC1);
  // Each band writes only its own rows of gx and gy and just reads src, so neighbouring bands can
  // share source rows.
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      // Clamping replicates the top and bottom rows; in a one-row image all three pointers
      // coincide and gy comes out zero.
      const float* up = reinterpret_cast<const float*>(src.ptr(std::max(y - 1, 0)));
      const float* mid = reinterpret_cast<const float*>(src.ptr(y));
      const float* down = reinterpret_cast<const float*>(src.ptr(std::min(y + 1, src.rows - 1)));
      sobel_row(up, mid, down, src.cols, reinterpret_cast<float*>(g.gx.ptr(y)), reinterpret_cast<float*>(g.gy.ptr(y)));
    }
  };
  run_row_bands(src.rows, static_cast<size_t>(src.cols) * 20, RowBandFn(band));
  return g;
}

Mat to_float_gray(const Mat& src, const char* func) {
  if (src.empty() || src.dims > 2 || src.channels() != 1)
    throw_arguments_error("the image must be a non-empty single-channel image", func);
  // A float image whose rows are not contiguous falls through to the conversion, although its type
  // already matches.
  if (src.type() == OV_32FC1 && src.is_continuous()) return src;
  Mat f;
  src.convert_to(f, OV_32F);
  return f;
}

}  // namespace detail
}  // namespace ovix
