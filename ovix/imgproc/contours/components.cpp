// Connected-component labelling: the runs of row bands of the thread pool, labelled by the run
// labeller, then written out with their statistics.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc/contours.h"
#include "engine/runs/run_labels.h"

namespace ovix {
namespace detail {
namespace {

// Labels the non-zero pixels of an 8-bit image through horizontal runs instead of single pixels.
// The rows are split into bands; label_band finds the runs of a band, gives them provisional
// labels and gathers statistics per label. The shared RunLabeller then joins the bands in
// finish(), and its components() maps each band's provisional labels to final components. A second
// pass over the bands writes the label matrix, and the statistics are merged through the same map.
// The order is fixed: the labelling pass, then finish(), then whatever reads components().
const char* const kFunc = "ovix::connected_components";

struct Stat {
  int x0, y0, x1, y1;
  int64_t area, sx, sy;
  static Stat of_run(int y, int xa, int xb) {  // pixels xa .. xb - 1 of row y
    // Held in 64 bits so that the products below are formed in 64 bits too. The sum of x is exact:
    // for xa = 2 and xb = 5 it is 3 * 6 / 2 = 9 = 2 + 3 + 4, and the product is always even,
    // because an odd n makes xa + xb - 1 even.
    const int64_t n = xb - xa;
    return Stat{xa, y, xb - 1, y, n, n * (xa + xb - 1) / 2, n * y};
  }
  // An area of 0 marks an empty Stat, whose box fields mean nothing yet; the first run replaces
  // them instead of being merged with them.
  void add_run(int y, int xa, int xb) {
    if (area == 0) {
      *this = of_run(y, xa, xb);
      return;
    }
    grow(y, xa, xb);
  }
  // On an empty Stat the zeros in x0 and y0 would win the minimum and stretch the box to the
  // origin, hence the precondition.
  void grow(int y, int xa, int xb) {  // a non-empty one
    const int64_t n = xb - xa;
    x0 = std::min(x0, xa);
    x1 = std::max(x1, xb - 1);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
    area += n;
    sx += n * (xa + xb - 1) / 2;
    sy += n * y;
  }
  // Both empty cases are handled, so bands without background and newly zeroed entries can be
  // merged in any order.
  void merge(const Stat& o) {
    if (o.area == 0) return;
    if (area == 0) {
      *this = o;
      return;
    }
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
    area += o.area;
    sx += o.sx;
    sy += o.sy;
  }
};

// One band of rows: its runs, their provisional labels and the statistics of those labels.
struct Band {
  // The rows are r0 up to but not including r1. label runs parallel to runs, and its values index
  // stats, which stays empty when no statistics are wanted.
  int r0 = 0, r1 = 0;
  std::vector<Run> runs;
  std::vector<int> label;
  std::vector<Stat> stats;
  Stat background{0, 0, 0, 0, 0, 0, 0};
};

// The object runs of a row: transitions found without branches, then paired.
void find_runs(const unsigned char* s, int w, std::vector<int>& edges) {
  // A row of alternating pixels that starts and ends with an object yields w + 1 edges, so w + 2
  // entries leave room for the unconditional writes.
  edges.resize(static_cast<size_t>(w) + 2);
  int* e = edges.data();
  int k = 0;
  bool prev = false;
  for (int x = 0; x < w; ++x) {
    const bool cur = s[x] != 0;
    // The position is written at each pixel but kept only when k advances; otherwise the next
    // write replaces it. The row 0 1 1 0 1 gives the edges 1, 3, 4, 5, that is the runs [1, 3) and
    // [4, 5).
    e[k] = x;
    k += cur != prev;
    prev = cur;
  }
  // A run that reaches the end of the row has no closing transition, so w closes it. This keeps
  // the number of edges even, as the pairing requires.
  e[k] = w;
  k += prev;
  edges.resize(static_cast<size_t>(k));
}

// The runs of a band's rows, labelled row by row, and the statistics of its labels and of its
// background.
void label_band(const Mat& img, int b, Band& band, RunLabeller& labeller, bool want_stats) {
  const int w = img.cols;
  std::vector<int> edges;
  std::vector<Stat>& stats = band.stats;
  // Every label is at most one more than those before it: a run adds to its label's statistics
  // or opens them.
  auto add_stats = [&stats](const Run& r, int l) {
    if (static_cast<size_t>(l) == stats.size())
      stats.push_back(Stat::of_run(r.y, r.x0, r.x1));
    else
      stats[static_cast<size_t>(l)].grow(r.y, r.x0, r.x1);
  };
  size_t prev = 0;  // the first run of the row above
  for (int y = band.r0; y < band.r1; ++y) {
    find_runs(img.ptr(y), w, edges);
    const size_t row = band.runs.size(), n = edges.size() / 2;
    if (row + n > band.runs.capacity()) {
      // Room for the band's rows at the density of those so far, so that the runs are seldom
      // copied to grow.
      const size_t rows = static_cast<size_t>(band.r1 - band.r0), done = static_cast<size_t>(y - band.r0 + 1);
      // The estimate is scaled to the whole band plus a quarter: 10 runs in the first of 16 rows
      // reserve 160 + 40 = 200. Doubling is the lower bound, so that repeated growth stays cheap.
      const size_t want = std::max(2 * band.runs.capacity(), (row + n) * rows / done + (row + n) * rows / done / 4);
      band.runs.reserve(want);
      band.label.reserve(want);
    }
    band.runs.resize(row + n);
    band.label.resize(row + n);
    // Pointers into runs and label are taken afresh for each row, after the resize, because
    // growing may have moved the storage.
    Run* runs = band.runs.data() + row;
    int covered = 0;
    for (size_t k = 0; k < n; ++k) {
      runs[k] = Run(y, edges[2 * k], edges[2 * k + 1]);
      covered += edges[2 * k + 1] - edges[2 * k];
    }
    const Run* above = band.runs.data() + prev;
    const int* above_label = band.label.data() + prev;
    int* label = band.label.data() + row;
    // The row above holds the runs prev up to row. For the first row of the band both are 0, so it
    // has no neighbours here; links across the band border are left to the labeller.
    if (want_stats)
      labeller.label_row(b, above, above_label, row - prev, runs, label, n, add_stats);
    else
      labeller.label_row(b, above, above_label, row - prev, runs, label, n, [](const Run&, int) {});
    prev = row;
    if (want_stats && covered < w) {
      // The background of the row: its area and sums by difference, its extent from the runs.
      Stat bg_row{0, 0, 0, 0, 0, 0, 0};
      bg_row.add_run(y, 0, w);
      // covered < w guarantees a background pixel. A run touching the left border moves the first
      // one to that run's end, and a run touching the right border moves the last one to just
      // before that run. For w = 6 and the edges 0, 2, 4, 6 the background spans 2 to 3.
      const int first_bg = edges.empty() || edges[0] > 0 ? 0 : edges[1];
      const int last_bg = edges.empty() || edges.back() < w ? w - 1 : edges[edges.size() - 2] - 1;
      Stat bg{first_bg, y, last_bg, y, bg_row.area - covered, bg_row.sx, bg_row.sy};
      for (size_t k = 0; k < edges.size(); k += 2) {
        Stat fg{0, 0, 0, 0, 0, 0, 0};
        fg.add_run(y, edges[k], edges[k + 1]);
        bg.sx -= fg.sx;
        bg.sy -= fg.sy;
      }
      band.background.merge(bg);
    }
  }
  // Handed over once the band's rows are done, when the arrays no longer grow or move.
  labeller.set_band(b, band.runs.data(), band.label.data(), band.runs.size());
}

// The labels of a band's rows: component c + 1 on its runs, 0 elsewhere.
template <class L>
void write_labels(Mat& out, int b, const Band& band, const RunLabeller& labeller) {
  const int w = out.cols;
  const int* component = labeller.components(b);
  // The runs are stored in row order, so a single index sweeps them once across the rows; a row
  // without runs leaves k where it is.
  size_t k = 0;
  for (int y = band.r0; y < band.r1; ++y) {
    L* l = reinterpret_cast<L*>(out.ptr(y));
    std::fill(l, l + w, L(0));
    for (; k < band.runs.size() && band.runs[k].y == y; ++k) {
      const Run& r = band.runs[k];
      std::fill(l + r.x0, l + r.x1, static_cast<L>(component[band.label[k]] + 1));
    }
  }
}

int label_image(const Mat& src, Mat& labels, const _OutputArray* stats, const _OutputArray* centroids,
                int connectivity, int ltype) {
  if (src.type() != OV_8UC1 || src.dims > 2) throw_arguments_error("the image must be 8UC1", kFunc);
  if (connectivity != 4 && connectivity != 8) throw_arguments_error("connectivity must be 4 or 8", kFunc);
  if (ltype != OV_32S && ltype != OV_16U) throw_arguments_error("ltype must be OV_32S or OV_16U", kFunc);
  const Mat img = src;  // keeps the source alive should labels be the same matrix
  const int h = img.rows, w = img.cols;
  const bool want_stats = stats != nullptr || centroids != nullptr;

  const int threads = std::max(1, get_num_threads());
  // At least 16 rows per band, except that a lower image gets one band, and at most four bands per
  // thread so that uneven bands can balance out.
  const int nbands = std::max(1, std::min(h / 16, threads * 4));
  std::vector<Band> bands(static_cast<size_t>(nbands));
  for (int b = 0; b < nbands; ++b) {
    // The bounds are computed in 64 bits, and each band ends where the next begins: h = 100 with 6
    // bands gives 0, 16, 33, 50, 66, 83, 100.
    bands[static_cast<size_t>(b)].r0 = static_cast<int>(static_cast<int64_t>(h) * b / nbands);
    bands[static_cast<size_t>(b)].r1 = static_cast<int>(static_cast<int64_t>(h) * (b + 1) / nbands);
  }
  RunLabeller labeller(nbands, connectivity, kFunc);
  {
    auto pass = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) label_band(img, b, bands[static_cast<size_t>(b)], labeller, want_stats);
    };
    run_row_bands(nbands, static_cast<size_t>(h / nbands + 1) * static_cast<size_t>(w), pass);
  }
  const int count = labeller.finish() + 1;  // the background is label 0
  // The count includes the background, so 65536 labels use the values 0 to 65535, which just fit.
  // The check comes before labels is touched.
  if (ltype == OV_16U && count > 65536) throw_arguments_error("more than 65535 labels do not fit OV_16U", kFunc);

  Mat out;
  // When labels shares the image's data, the result is built in a separate matrix and assigned to
  // labels after the pass.
  if (labels.data != img.data) {
    labels.create(h, w, OV_MAKETYPE(ltype, 1));
    out = labels;
  } else {
    out.create(h, w, OV_MAKETYPE(ltype, 1));
  }
  {
    auto relabel = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        if (ltype == OV_32S)
          write_labels<int>(out, b, bands[static_cast<size_t>(b)], labeller);
        else
          write_labels<unsigned short>(out, b, bands[static_cast<size_t>(b)], labeller);
      }
    };
    run_row_bands(nbands, static_cast<size_t>(h / nbands + 1) * static_cast<size_t>(w) * 4, relabel);
  }
  if (out.data != labels.data) labels = out;

  if (want_stats) {
    std::vector<Stat> all(static_cast<size_t>(count), Stat{0, 0, 0, 0, 0, 0, 0});
    for (int b = 0; b < nbands; ++b) {
      const Band& band = bands[static_cast<size_t>(b)];
      all[0].merge(band.background);
      const int* component = labeller.components(b);
      // A component that crosses bands has a provisional label in each, and merging brings the
      // parts together. The + 1 matches write_labels, leaving entry 0 to the background.
      for (size_t k = 0; k < band.stats.size(); ++k) all[static_cast<size_t>(component[k] + 1)].merge(band.stats[k]);
    }
    if (stats != nullptr && stats->needed()) {
      Mat sm(count, 5, OV_32SC1);
      for (int i = 0; i < count; ++i) {
        const Stat& s = all[static_cast<size_t>(i)];
        int* r = reinterpret_cast<int*>(sm.ptr(i));
        // An image without zero pixels leaves the background entry empty: its box and area are
        // reported as 0, and its centroid below as NaN instead of a division by zero.
        const bool empty = s.area == 0;
        r[kCCStatLeft] = empty ? 0 : s.x0;
        r[kCCStatTop] = empty ? 0 : s.y0;
        r[kCCStatWidth] = empty ? 0 : s.x1 - s.x0 + 1;
        r[kCCStatHeight] = empty ? 0 : s.y1 - s.y0 + 1;
        r[kCCStatAera] = static_cast<int>(s.area);
      }
      stats->assign(sm);
    }
    if (centroids != nullptr && centroids->needed()) {
      Mat cm(count, 2, OV_64FC1);
      for (int i = 0; i < count; ++i) {
        const Stat& s = all[static_cast<size_t>(i)];
        double* r = reinterpret_cast<double*>(cm.ptr(i));
        const double area = static_cast<double>(s.area);
        r[0] = s.area ? static_cast<double>(s.sx) / area : std::numeric_limits<double>::quiet_NaN();
        r[1] = s.area ? static_cast<double>(s.sy) / area : std::numeric_limits<double>::quiet_NaN();
      }
      centroids->assign(cm);
    }
  }
  return count;
}

}  // namespace
}  // namespace detail

int connected_components(const Mat& image, Mat& labels, int connectivity, int ltype,
                         ConnectedComponentsAlgorithmsTypes ccltype) {
  // The algorithm is only checked for its range; the same run labelling serves each accepted
  // value.
  if (ccltype < kCCLDefault || ccltype > kCCLSpaghetti)
    detail::throw_arguments_error("unknown labelling algorithm", "ovix::connected_components");
  return detail::label_image(image, labels, nullptr, nullptr, connectivity, ltype);
}

int connected_components(const Mat& image, Mat& labels, int connectivity, int ltype) {
  return detail::label_image(image, labels, nullptr, nullptr, connectivity, ltype);
}

int connected_components_with_stats(const Mat& image, Mat& labels, OutputArray stats, OutputArray centroids,
                                    int connectivity, int ltype, ConnectedComponentsAlgorithmsTypes ccltype) {
  if (ccltype < kCCLDefault || ccltype > kCCLSpaghetti)
    detail::throw_arguments_error("unknown labelling algorithm", "ovix::connected_components_with_stats");
  return detail::label_image(image, labels, &stats, &centroids, connectivity, ltype);
}

int connected_components_with_stats(const Mat& image, Mat& labels, OutputArray stats, OutputArray centroids,
                                    int connectivity, int ltype) {
  return detail::label_image(image, labels, &stats, &centroids, connectivity, ltype);
}

}  // namespace ovix
