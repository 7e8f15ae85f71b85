#pragma once
// Per-element mathematical functions on matrices.
//
// dst (and the other outputs) are (re)allocated with the size and type of the source; the
// source may be one of them.  sqrt, exp, log, magnitude, phase, polar_to_cart and cart_to_polar
// need floating-point elements (32F, 64F, or 16F computed in 32F; ArgumentsError otherwise) and
// follow the platform's functions on special values (log of 0 is -inf, sqrt of a negative
// number NaN).  The two operands of the 2-D vector functions have one size and type.

#include "ovix/core/mat.h"

namespace ovix {

void sqrt(const Mat& src, Mat& dst);
// 32-bit floats within 1.5e-7 relative of e^x, 0 where that is below the smallest normal float;
// 64-bit floats by the platform's exp.
void exp(const Mat& src, Mat& dst);
void log(const Mat& src, Mat& dst);
// src ^ power for an integer power, |src| ^ power otherwise; every depth (integers computed in
// double, then rounded and saturated).
void pow(const Mat& src, double power, Mat& dst);

// sqrt(x^2 + y^2)
void magnitude(const Mat& x, const Mat& y, Mat& magnitude);
// atan2(y, x) in [0, 2 pi) (degrees: [0, 360)); 0 where x and y are both 0.
void phase(const Mat& x, const Mat& y, Mat& angle, bool angle_in_degrees = false);
// x = magnitude cos(angle), y = magnitude sin(angle); an empty magnitude counts as all ones.
void polar_to_cart(const Mat& magnitude, const Mat& angle, Mat& x, Mat& y, bool angle_in_degrees = false);
// magnitude and phase together.
void cart_to_polar(const Mat& x, const Mat& y, Mat& magnitude, Mat& angle, bool angle_in_degrees = false);

}  // namespace ovix
