#pragma once
// Private helpers of the run-length pixel sets.

#include <vector>

#include "ovix/region/run_set.h"

namespace ovix {
namespace detail {

inline bool run_before(const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; }

// Builds sets from runs already sorted and merged (the invariant of RunSet), without a check.
struct RunSetAccess {
  static RunSet adopt(std::vector<Run> sorted_runs);
};

// Appends the runs of the pixels of one row (w pixels) that satisfy in, as row y with column c at
// x = c + x_offset.
template <class In>
inline void append_row_runs(const unsigned char* row, int w, In in, int y, int x_offset, std::vector<Run>& runs) {
  int x = 0;
  while (x < w) {
    while (x < w && !in(row[x])) ++x;
    if (x == w) break;
    const int start = x;
    while (x < w && in(row[x])) ++x;
    runs.push_back(Run{y, start + x_offset, x + x_offset});
  }
}

}  // namespace detail
}  // namespace ovix
