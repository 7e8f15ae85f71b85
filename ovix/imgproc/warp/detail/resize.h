#pragma once
// The two forms of resize's taps: the reference, element by element, and the one resize runs,
// with rows in vectors where the CPU has them.  Both give the same bits; the tests hold them
// against each other.

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

enum class ResizeForm { kReference, kVectors };

// Resizes src (not sharing dst's data) into dst, allocated here as a size image of src's type,
// with interpolation inter (kInterNearest, kInterLinear, kInterCubic or kInterArea; the
// arguments are checked by resize).  8-bit linear taps run in fixed point in both forms.
void resize_in_form(const Mat& src, Mat& dst, Size size, int inter, ResizeForm form);

}  // namespace detail
}  // namespace ovix
