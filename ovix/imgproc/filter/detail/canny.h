#pragma once
// The direction test of Canny's non-maximum suppression on integer gradients.

namespace ovix {
namespace detail {

// The ratio of the test below: 5741 / 13860, a convergent of tan(22.5 deg) = sqrt(2) - 1, above
// it by 1.8e-9.  Both fit 16-bit lanes.
constexpr int kTan22Numerator = 5741, kTan22Denominator = 13860;

// Whether a gradient of magnitudes ax = |gx|, ay = |gy| lies within 22.5 degrees of the x axis:
// ay <= tan(22.5 deg) * ax, as ay * 13860 <= ax * 5741.  No fraction ay / ax lies between
// sqrt(2) - 1 and its convergent 5741 / 13860 unless ax > 13860 (any fraction between a
// convergent and the number has a larger denominator), so the test is exact below that; the double
// test ay <= tan(M_PI / 8) * ax of the float gradients gives the same answers for every pair up
// to 1020, the largest 3x3 Sobel response of 8-bit data (there the nearest ratio, 408 / 985,
// misses sqrt(2) - 1 by 3.6e-4 / 985, far more than the rounding of the double product).
inline bool near_x_axis(int ax, int ay) { return ay * kTan22Denominator <= ax * kTan22Numerator; }

}  // namespace detail
}  // namespace ovix
