#pragma once
// Matrices walked as lines of contiguous elements, shared by the array functions that read whole
// matrices (extremes, counts, reductions).

#include <cstddef>
#include <string>

#include "core/detail/errors.h"
#include "core/detail/mat_rows.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// A matrix (and a mask of its shape, when given) as lines of contiguous elements: pieces of 2^16
// elements when both are continuous, so that one line is a band's worth of work; otherwise the
// rows of a two-dimensional matrix (a matrix of more dimensions must then be continuous; func
// names the caller in the error).
inline RunWalk lines_of(const Mat& m, const Mat* mask, const char* func) {
  const bool continuous = m.is_continuous() && (mask == nullptr || mask->is_continuous());
  if (!continuous && m.total() > 0 && (m.dims > 2 || (mask != nullptr && mask->dims > 2)))
    throw_arguments_error("a matrix of more than two dimensions must be continuous", func);
  return RunWalk(m, {&m, mask}, size_t{1} << 16, func);
}

// Whether two matrices lie in overlapping memory (a result written into one would change the
// other before it is read).
inline bool shares_data(const Mat& a, const Mat& b) {
  return a.data != nullptr && b.data != nullptr && a.datastart < b.datalimit && b.datastart < a.datalimit;
}

// Checks that mask is empty or an 8-bit one-channel matrix of m's shape.
inline void check_mask(const Mat& m, const Mat& mask, const char* func) {
  if (mask.empty()) return;
  if (mask.type() != OV_8UC1) throw_arguments_error("the mask must be 8-bit with one channel", func);
  if (mask.dims != m.dims || mask.size != m.size) throw_arguments_error("the mask must have the size of the array", func);
}

}  // namespace detail
}  // namespace ovix
