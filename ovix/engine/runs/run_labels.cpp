// The labeller of runs (detail/run_labels.h).

#include "engine/runs/run_labels.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/detail/errors.h"

namespace ovix {
namespace detail {

// Joins bands of runs that were labelled separately into one numbering of connected components,
// and cuts sorted run lists into such bands. The constructor turns the connectivity into a reach
// and sizes the band table; each band then fills its own union-find while its rows are labelled.
// finish() copies these forests into a single one, unites runs that touch across a band border and
// numbers the roots, which components() reads back per band.
RunLabeller::RunLabeller(int bands, int connectivity, const char* func) : func_(func) {
  if (connectivity != 4 && connectivity != 8) throw_arguments_error("connectivity must be 4 or 8", func);
  reach_ = connectivity == 8 ? 1 : 0;
  bands_.resize(static_cast<size_t>(std::max(bands, 0)));
}

void RunLabeller::set_band(int b, const Run* runs, const int* label, size_t n) {
  Band& band = bands_[static_cast<size_t>(b)];
  band.runs = runs;
  band.label = label;
  band.n = n;
}

int RunLabeller::finish() {
  const size_t nb = bands_.size();
  offset_.assign(nb + 1, 0);
  for (size_t b = 0; b < nb; ++b) {
    const int64_t next = int64_t(offset_[b]) + bands_[b].labels;
    // All bands share one int range of labels: bands with 3 and 2 labels get the offsets 0, 3, 5.
    if (next >= std::numeric_limits<int>::max()) throw_arguments_error("too many runs to label", func_);
    offset_[b + 1] = static_cast<int>(next);
  }
  std::vector<int> parent(static_cast<size_t>(offset_.back()));
  for (size_t b = 0; b < nb; ++b) {
    const int off = offset_[b];
    const std::vector<int>& p = bands_[b].parent;
    // Parents are indices within their band, so they shift as the labels do: at offset 3, local
    // parent 1 becomes 4.
    for (size_t k = 0; k < static_cast<size_t>(bands_[b].labels); ++k) parent[static_cast<size_t>(off) + k] = p[k] + off;
  }
  // Each band's first row against the last row of the band above, where the two rows touch.
  for (size_t b = 1; b < nb; ++b) {
    const Band& up = bands_[b - 1];
    const Band& down = bands_[b];
    if (up.n == 0 || down.n == 0) continue;
    const int last = up.runs[up.n - 1].y;
    if (int64_t(last) + 1 != down.runs[0].y) continue;
    size_t ub = up.n - 1;
    while (ub > 0 && up.runs[ub - 1].y == last) --ub;
    size_t de = 1;
    while (de < down.n && down.runs[de].y == down.runs[0].y) ++de;
    const int up_off = offset_[b - 1], down_off = offset_[b];
    const int64_t reach = reach_;  // in 64 bits: a run may end at the largest int
    size_t j = ub;
    for (size_t k = 0; k < de; ++k) {
      const Run& r = down.runs[k];
      while (j < up.n && up.runs[j].x1 + reach <= r.x0) ++j;
      // x1 is exclusive, so [0, 3) above [3, 5) joins at reach 1 but not at reach 0. j stays put
      // here, as a run above may also touch the next run below.
      for (size_t q = j; q < up.n && up.runs[q].x0 < r.x1 + reach; ++q)
        unite(parent.data(), down.label[k] + down_off, up.label[q] + up_off);
    }
  }
  // Roots are the smallest labels of their sets, so numbering them in order gives the raster
  // order of the components.
  component_.assign(parent.size(), 0);
  int count = 0;
  for (size_t k = 0; k < parent.size(); ++k) {
    const int r = find_root(parent.data(), static_cast<int>(k));
    // A root is no larger than its members, so component_[r] is already numbered when a later
    // member reads it.
    component_[k] = r == static_cast<int>(k) ? count++ : component_[static_cast<size_t>(r)];
  }
  return count;
}

std::vector<size_t> run_bands(const Run* runs, size_t n, size_t runs_per_band, int max_bands) {
  // For example 2500 runs at 1000 per band give 2 bands, if max_bands allows them.
  const size_t want = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(std::max(max_bands, 1)),
                                                             n / std::max<size_t>(runs_per_band, 1)));
  std::vector<size_t> start(1, 0);
  for (size_t b = 1; b < want; ++b) {
    size_t k = std::max(start.back(), n * b / want);
    while (k > 0 && k < n && runs[k].y == runs[k - 1].y) ++k;
    start.push_back(k);
  }
  start.push_back(n);
  return start;
}

}  // namespace detail
}  // namespace ovix
