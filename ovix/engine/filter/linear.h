#pragma once
// The linear-filter engine shared by the filters: separable (a row kernel, then a column kernel)
// and full two-dimensional correlation, over any depth and channel count, with the border maps of
// engine/border/border.h.

#include <cstdint>
#include <vector>

#include "engine/border/border.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// The largest kernel side any filter takes: its buffers hold a kernel's extent of rows, so a
// larger (or wildly derived) size is refused before anything is allocated.
constexpr int kMaxKernelSide = 8191;

// Throws ArgumentsError unless 1 <= side <= kMaxKernelSide.
void check_kernel_side(int64_t side, const char* func);

// A separable filter: dst = column(row(src)) * scale + delta (squares of src when `squares`).
struct SeparableSpec {
  std::vector<double> kx, ky;
  Point anchor{-1, -1};
  double delta = 0;
  int border = 4;
  bool squares = false;
  // Smoothing kernels (non-negative, summing to 1) of 8-bit images may be rounded to integer
  // taps: results then differ from the exact sums' by at most one grey level.
  bool rounded_smoothing = false;
  // The hand-written AVX2 kernels where the CPU has them; the tests turn them off to compare
  // them with the portable loops, which give the same results.
  bool hand_written = true;
};
void separable_filter(const Mat& src, Mat& dst, int ddepth, const SeparableSpec& spec, const char* func);

// The separable filter in integer arithmetic (linear_fixed.cpp) into dst, already allocated;
// false, with nothing written, where its integer taps cannot give the results (see there).
bool separable_filter_fixed(const Mat& src, Mat& dst, const SeparableSpec& spec, Point anchor);

// Window sums of src (of its squares when `squares`), divided by the area when normalize, into
// ddepth (box.cpp); hand_written as in SeparableSpec.
void box_sums(const Mat& src, Mat& dst, int ddepth, Size ksize, Point anchor, bool normalize, BorderTypes border_type,
              bool squares, const char* func, bool hand_written = true);

// Two-dimensional correlation with kernel k (rows x cols, row-major), plus delta.
void correlate2d(const Mat& src, Mat& dst, int ddepth, const std::vector<double>& k, int krows, int kcols,
                 Point anchor, double delta, int border, const char* func);

// The coefficients of a one-channel 32F/64F matrix, row-major; throws unless it is one.
std::vector<double> kernel_values(const Mat& k, const char* func);

// -1 gives src's depth; checks the depth code.
int output_depth(int ddepth, const Mat& src, const char* func);

}  // namespace detail
}  // namespace ovix
