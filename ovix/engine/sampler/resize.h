#pragma once
// The forms of resize's taps: the reference, element by element, and the forms with rows in
// lanes: portable, AVX2 kernels, and the best kernels the CPU has (what resize runs).  All give
// the same bits; the tests hold them against each other.  A form whose kernels the CPU lacks
// runs the next lower one.

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

enum class ResizeForm { kReference, kPortable, kAvx2, kBest };

// Resizes src (not sharing dst's data) into dst, allocated here as a size image of src's type,
// with interpolation inter (kInterNearest, kInterLinear, kInterCubic or kInterArea; the
// arguments are checked by resize).  8-bit linear taps run in fixed point in every form.
void resize_in_form(const Mat& src, Mat& dst, Size size, int inter, ResizeForm form);

}  // namespace detail
}  // namespace ovix
