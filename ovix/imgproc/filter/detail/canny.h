#pragma once
// The direction test of Canny's non-maximum suppression on integer gradients.

namespace ovix {
namespace detail {

// The ratio of the test below: 5741 / 13860, a convergent of tan(22.5 deg) = sqrt(2) - 1, above
// it by 1.8e-9.  Both fit 16-bit lanes.
constexpr int kTan22Numerator = 5741, kTan22Denominator = 13860;

// The largest |gx| the test below is exact for.  The convergent after 5741 / 13860 is
// 13860 / 33461, on the other side of sqrt(2) - 1 and a neighbour of it in the Farey sense, so
// every fraction strictly between 5741 / 13860 and sqrt(2) - 1 has a denominator of at least
// 13860 + 33461.
constexpr int kNearXAxisExactUpTo = 13860 + 33461 - 1;

// Whether a gradient of magnitudes ax = |gx|, ay = |gy| lies within 22.5 degrees of the x axis:
// ay <= tan(22.5 deg) * ax, as ay * 13860 < ax * 5741 for ax up to kNearXAxisExactUpTo (no
// fraction ay / ax there lies between the two ratios).  The comparison is strict because the
// ratio lies above tan(22.5 deg): ay / ax = 5741 / 13860 itself is outside.  Equality with the
// irrational tan(22.5 deg) takes ay = ax = 0, which is near the x axis (0 <= 0): hence the test
// for a zero ay.  The double test ay <= tan(M_PI / 8) * ax of the float gradients gives the same
// answers over that range: the nearest ratios miss sqrt(2) - 1 by far more than the rounding of
// the double product.
inline bool near_x_axis(int ax, int ay) { return ay * kTan22Denominator < ax * kTan22Numerator || ay == 0; }

}  // namespace detail
}  // namespace ovix
