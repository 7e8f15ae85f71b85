#pragma once
// The direction test of Canny's non-maximum suppression on integer gradients.

namespace ovix {
namespace detail {

// Whether a gradient of magnitudes ax = |gx|, ay = |gy| lies within 22.5 degrees of the x axis,
// ay <= tan(22.5 deg) * ax, exactly: tan(22.5 deg) = sqrt(2) - 1, so the test is
// ax + ay <= sqrt(2) * ax, squared (both sides are non-negative), and never a tie for ax > 0.
// The double test ay <= tan(M_PI / 8) * ax that floating-point gradients take gives the same
// answer for every pair of integers up to 1020, the largest 3x3 Sobel response of 8-bit data (the
// nearest ratio to sqrt(2) - 1 there, 408 / 985, misses it by 3.6e-4 / 985, far more than the
// rounding of the double product).  Exact in 32-bit integers for ax, ay < 16384.
inline bool near_x_axis(int ax, int ay) { return (ax + ay) * (ax + ay) <= 2 * ax * ax; }

}  // namespace detail
}  // namespace ovix
