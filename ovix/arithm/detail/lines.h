#pragma once
// Matrices walked as lines of contiguous elements, shared by the array functions that read whole
// matrices (extremes, counts, reductions).

#include <cstddef>
#include <string>

#include "core/detail/errors.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// A matrix (with any companions of its shape) as `count` lines of `length` elements.  Continuous
// matrices are cut into chunks of kChunk elements, so that one line is a band's worth of work;
// otherwise each line is a row of a two-dimensional matrix.
struct Lines {
  static constexpr size_t kChunk = 1 << 16;
  bool flat = true;
  int count = 0;
  size_t total = 0;
  size_t length = 0;

  size_t length_of(int i) const {
    if (!flat) return length;
    const size_t start = static_cast<size_t>(i) * length;
    return total - start < length ? total - start : length;
  }
  // The first element of line i of m (m shares the walked shape).
  const unsigned char* start(const Mat& m, int i) const {
    return flat ? m.data + static_cast<size_t>(i) * length * m.elem_size() : m.data + static_cast<size_t>(i) * m.step.p[0];
  }
  // The row-major element index of element j of line i.
  size_t index(int i, size_t j) const { return static_cast<size_t>(i) * length + j; }
};

// The lines of m and, when given, of a mask of its shape.  A matrix of more than two dimensions
// must be continuous (func names the caller in the error otherwise).
inline Lines lines_of(const Mat& m, const Mat* mask, const char* func) {
  Lines l;
  l.total = m.total();
  if (l.total == 0) return l;
  const bool continuous = m.is_continuous() && (mask == nullptr || mask->is_continuous());
  if (continuous) {
    l.length = Lines::kChunk;
    l.count = static_cast<int>((l.total + l.length - 1) / l.length);
    return l;
  }
  if (m.dims > 2 || (mask != nullptr && mask->dims > 2))
    throw_arguments_error("a matrix of more than two dimensions must be continuous", func);
  l.flat = false;
  l.count = m.rows;
  l.length = static_cast<size_t>(m.cols);
  return l;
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
