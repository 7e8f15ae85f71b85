#pragma once
// The one walk over the elements of matrices of one shape (copies, conversions, fills, the
// element-wise engine, reductions, extremes) and the element fills of the core.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "errors.h"
#include "ovix/core/mat.h"
#include "parallel.h"

namespace ovix {
namespace detail {

// Writes count copies of the esz-byte element at pattern to dst: memset when all its bytes are
// equal, otherwise by doubling the filled prefix.
inline void fill_run(unsigned char* dst, size_t count, const unsigned char* pattern, size_t esz) {
  if (count == 0) return;
  if (std::all_of(pattern, pattern + esz, [&](unsigned char b) { return b == pattern[0]; })) {
    std::memset(dst, pattern[0], count * esz);
    return;
  }
  const size_t bytes = count * esz;
  std::memcpy(dst, pattern, esz);
  size_t filled = esz;
  while (filled < bytes) {
    const size_t n = std::min(filled, bytes - filled);
    std::memcpy(dst + filled, dst, n);
    filled += n;
  }
}

// The elements of one or more matrices of one shape as runs of contiguous pixels, run i covering
// the same pixels in each: when every matrix is continuous, the whole cut into pieces of
// `flat_run` pixels (the last may be shorter; the cut depends on the shape only, never on the
// thread count); otherwise the rows of the last dimension.  Null and empty matrices in the list
// are left out of the continuity test (an absent operand or mask).
class RunWalk {
 public:
  RunWalk(const Mat& shape, std::initializer_list<const Mat*> mats, size_t flat_run, const char* func)
      : total_(shape.total()) {
    if (total_ == 0) return;
    for (const Mat* m : mats) {
      if (m != nullptr && !m->empty() && !m->is_continuous()) flat_ = false;
    }
    run_ = flat_ ? std::min(flat_run, total_) : static_cast<size_t>(shape.size.p[shape.dims - 1]);
    const size_t count = (total_ + run_ - 1) / run_;
    if (count > static_cast<size_t>(INT_MAX)) throw_arguments_error("too many rows", func);
    count_ = static_cast<int>(count);
  }

  bool flat() const { return flat_; }
  int count() const { return count_; }
  size_t total() const { return total_; }
  // The pixels of a full run and of run i.
  size_t run_pixels() const { return run_; }
  size_t pixels(int i) const { return flat_ ? std::min(run_, total_ - static_cast<size_t>(i) * run_) : run_; }
  // The row-major pixel index of pixel j of run i.
  size_t index(int i, size_t j) const { return static_cast<size_t>(i) * run_ + j; }

  // The first pixel of run i of m, a matrix of the walked shape.
  unsigned char* at(const Mat& m, int i) const {
    if (flat_) return m.data + static_cast<size_t>(i) * run_ * m.elem_size();
    if (m.dims <= 2) return m.data + static_cast<size_t>(i) * m.step.p[0];
    size_t offset = 0;
    size_t rest = static_cast<size_t>(i);
    for (int k = m.dims - 2; k >= 0; --k) {
      const size_t extent = static_cast<size_t>(m.size.p[k]);
      offset += (rest % extent) * m.step.p[k];
      rest /= extent;
    }
    return m.data + offset;
  }

 private:
  size_t total_ = 0;
  size_t run_ = 0;
  int count_ = 0;
  bool flat_ = true;
};

// Runs f(run index, run pixels) over every run of the walk in row bands on the pool;
// bytes_per_pixel (over all the matrices touched) sizes the work.
template <class F>
void for_runs_in_bands(const RunWalk& walk, size_t bytes_per_pixel, F&& f) {
  auto band = [&](int begin, int end) {
    for (int i = begin; i < end; ++i) f(i, walk.pixels(i));
  };
  run_row_bands(walk.count(), walk.run_pixels() * bytes_per_pixel, RowBandFn(band));
}

// Calls f(row, row_bytes) for every run of the last dimension of m in index order; a continuous
// matrix is one run.  Nothing is called for a matrix without data or elements.
template <class F>
void for_each_run(const Mat& m, F&& f) {
  if (m.data == nullptr || m.dims <= 0 || m.total() == 0) return;
  const RunWalk walk(m, {&m}, m.total(), "ovix::Mat");
  const size_t esz = m.elem_size();
  for (int i = 0; i < walk.count(); ++i) f(walk.at(m, i), walk.pixels(i) * esz);
}

}  // namespace detail
}  // namespace ovix
