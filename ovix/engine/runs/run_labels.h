#pragma once
// The labeller of runs: the 4- or 8-connected components of runs given in bands of rows.  Each
// band is labelled on its own (bands may be labelled at once, on the pool), then finish() joins
// the bands where the last row of one touches the first row of the next and numbers the
// components 0, 1, ... in the raster order of their first runs.  The numbers do not depend on
// how the rows are split into bands.  Run sets and images are labelled by it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ovix/region/run_set.h"
#include "engine/runs/union_find.h"

namespace ovix {
namespace detail {

class RunLabeller {
 public:
  // connectivity: 4 or 8 (else ArgumentsError naming func).
  RunLabeller(int bands, int connectivity, const char* func);

  // Labels the n runs of one row of band b (sorted by x0, apart), the band's rows given in order
  // from its first; above: the m runs of the row before and their labels when that row is the one
  // just above (m = 0 otherwise).  Writes a provisional label per run to label (0, 1, ... within
  // the band) and calls on_run(run, its label) as each is written (a label may be joined to
  // smaller ones later).
  template <class OnRun>
  void label_row(int b, const Run* above, const int* above_label, size_t m, const Run* row, int* label, size_t n,
                 OnRun on_run);
  // The band's runs and labels once its rows are labelled (they must stay until finish()).
  void set_band(int b, const Run* runs, const int* label, size_t n);

  // Every row of band b: runs sorted by (y, x0), apart within each row, on rows below those of
  // band b - 1 and above those of band b + 1; label_row for each row, then set_band.
  template <class OnRun>
  void label_band(int b, const Run* runs, size_t n, int* label, OnRun on_run);
  void label_band(int b, const Run* runs, size_t n, int* label) {
    label_band(b, runs, n, label, [](const Run&, int) {});
  }

  // After every band is labelled: joins the bands and answers the number of components.
  int finish();

  // The components of the provisional labels of band b (after finish()): components(b)[l].
  const int* components(int b) const { return component_.data() + offset_[static_cast<size_t>(b)]; }

 private:
  struct Band {
    const Run* runs = nullptr;
    const int* label = nullptr;
    size_t n = 0;
    int labels = 0;           // provisional labels so far
    std::vector<int> parent;  // their union-find (room for more)
  };
  int reach_;  // how far a run touches the row above beyond its ends
  const char* func_;
  std::vector<Band> bands_;
  std::vector<int> offset_, component_;
};

template <class OnRun>
void RunLabeller::label_row(int b, const Run* above, const int* above_label, size_t m, const Run* row, int* label,
                            size_t n, OnRun on_run) {
  Band& band = bands_[static_cast<size_t>(b)];
  int labels = band.labels;
  if (band.parent.size() < static_cast<size_t>(labels) + n)  // each run opens at most one label
    band.parent.resize(std::max(2 * band.parent.size(), static_cast<size_t>(labels) + n));
  int* const parent = band.parent.data();
  // In 64 bits: a run may end at the largest int.
  const int64_t reach = reach_;
  size_t j = 0;
  for (size_t k = 0; k < n; ++k) {
    const Run& r = row[k];
    while (j < m && above[j].x1 + reach <= r.x0) ++j;
    int l = -1;
    for (size_t q = j; q < m && above[q].x0 < r.x1 + reach; ++q)
      l = l < 0 ? find_root(parent, above_label[q]) : unite(parent, l, above_label[q]);
    if (l < 0) {
      l = labels++;
      parent[l] = l;
    }
    label[k] = l;
    on_run(r, l);
  }
  band.labels = labels;
}

template <class OnRun>
void RunLabeller::label_band(int b, const Run* runs, size_t n, int* label, OnRun on_run) {
  size_t prev = 0, row = 0;  // the first runs of the row before and of this row
  while (row < n) {
    const int y = runs[row].y;
    size_t end = row + 1;
    while (end < n && runs[end].y == y) ++end;
    const size_t m = row > 0 && int64_t(runs[prev].y) + 1 == y ? row - prev : 0;
    label_row(b, runs + prev, label + prev, m, runs + row, label + row, end - row, on_run);
    prev = row;
    row = end;
  }
  set_band(b, runs, label, n);
}

// Bands of rows of a sorted run list of about runs_per_band runs each, cut between rows:
// band b holds runs [start[b], start[b + 1]).
std::vector<size_t> run_bands(const Run* runs, size_t n, size_t runs_per_band, int max_bands);

}  // namespace detail
}  // namespace ovix
