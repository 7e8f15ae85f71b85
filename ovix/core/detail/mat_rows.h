#pragma once
// Row walking and element fills shared by the core's copy and fill code.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "ovix/core/mat.h"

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

// Calls f(row, row_bytes) for every run of the last dimension of m in index order; a continuous
// matrix is one run.  Nothing is called for a matrix without data or elements.
template <class F>
void for_each_run(const Mat& m, F&& f) {
  if (m.data == nullptr || m.dims <= 0 || m.total() == 0) return;
  const size_t esz = m.elem_size();
  if (m.is_continuous()) {
    f(m.data, m.total() * esz);
    return;
  }
  const int d = m.dims;
  const size_t run = static_cast<size_t>(m.size.p[d - 1]) * esz;
  if (d == 1) {
    f(m.data, run);
    return;
  }
  std::vector<int> idx(static_cast<size_t>(d - 1), 0);
  for (;;) {
    unsigned char* p = m.data;
    for (int i = 0; i < d - 1; ++i) p += static_cast<size_t>(idx[i]) * m.step.p[i];
    f(p, run);
    int i = d - 2;
    while (i >= 0 && ++idx[i] == m.size.p[i]) idx[i--] = 0;
    if (i < 0) return;
  }
}

}  // namespace detail
}  // namespace ovix
