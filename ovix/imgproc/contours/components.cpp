// Connected-component labelling: two passes with union-find over row bands of the thread pool.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc/contours.h"
#include "region/detail/union_find.h"

namespace ovix {
namespace detail {
namespace {

const char* const kFunc = "ovix::connected_components";

struct Stat {
  int x0, y0, x1, y1;
  int64_t area, sx, sy;
  void add_run(int y, int xa, int xb) {  // pixels xa .. xb - 1 of row y
    const int64_t n = xb - xa;
    if (area == 0) {
      x0 = xa;
      x1 = xb - 1;
      y0 = y1 = y;
    } else {
      x0 = std::min(x0, xa);
      x1 = std::max(x1, xb - 1);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    area += n;
    sx += n * (xa + xb - 1) / 2;
    sy += n * y;
  }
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

struct Run {
  int xs, xe;  // pixels xs .. xe - 1
  int label;   // provisional, local to the band
};

// One band of rows: its runs of object pixels row by row, the union-find of its provisional
// labels and their statistics.
struct Band {
  int r0 = 0, r1 = 0;
  std::vector<Run> runs;
  std::vector<int> row_start;  // runs of row r0 + k: row_start[k] .. row_start[k + 1]
  std::vector<int> parent;
  std::vector<Stat> stats;
  Stat background{0, 0, 0, 0, 0, 0, 0};
};

// The object runs of a row: transitions found without branches, then paired.
void find_runs(const unsigned char* s, int w, std::vector<int>& edges) {
  edges.resize(static_cast<size_t>(w) + 2);
  int* e = edges.data();
  int k = 0;
  bool prev = false;
  for (int x = 0; x < w; ++x) {
    const bool cur = s[x] != 0;
    e[k] = x;
    k += cur != prev;
    prev = cur;
  }
  e[k] = w;
  k += prev;
  edges.resize(static_cast<size_t>(k));
}

void label_band(const Mat& img, Band& band, bool eight, bool want_stats) {
  const int w = img.cols;
  std::vector<int> edges;
  band.row_start.assign(1, 0);
  for (int y = band.r0; y < band.r1; ++y) {
    const int prev_begin = y > band.r0 ? band.row_start[band.row_start.size() - 2] : 0;
    const int prev_end = y > band.r0 ? band.row_start.back() : 0;
    find_runs(img.ptr(y), w, edges);
    int j = prev_begin;
    const int reach = eight ? 1 : 0;  // how far a run touches the row above beyond its ends
    int covered = 0;
    for (size_t k = 0; k < edges.size(); k += 2) {
      const int a = edges[k], b = edges[k + 1];
      covered += b - a;
      while (j < prev_end && band.runs[static_cast<size_t>(j)].xe + reach <= a) ++j;
      int label = -1;
      for (int q = j; q < prev_end && band.runs[static_cast<size_t>(q)].xs < b + reach; ++q) {
        const int other = band.runs[static_cast<size_t>(q)].label;
        label = label < 0 ? find_root(band.parent.data(), other) : unite(band.parent.data(), label, other);
      }
      if (label < 0) {
        label = static_cast<int>(band.parent.size());
        band.parent.push_back(label);
        if (want_stats) band.stats.push_back(Stat{0, 0, 0, 0, 0, 0, 0});
      }
      band.runs.push_back(Run{a, b, label});
      if (want_stats) band.stats[static_cast<size_t>(label)].add_run(y, a, b);
    }
    band.row_start.push_back(static_cast<int>(band.runs.size()));
    if (want_stats && covered < w) {
      // The background of the row: its area and sums by difference, its extent from the runs.
      Stat row{0, 0, 0, 0, 0, 0, 0};
      row.add_run(y, 0, w);
      const int first_bg = edges.empty() || edges[0] > 0 ? 0 : edges[1];
      const int last_bg = edges.empty() || edges.back() < w ? w - 1 : edges[edges.size() - 2] - 1;
      Stat bg{first_bg, y, last_bg, y, row.area - covered, row.sx, row.sy};
      for (size_t k = 0; k < edges.size(); k += 2) {
        Stat fg{0, 0, 0, 0, 0, 0, 0};
        fg.add_run(y, edges[k], edges[k + 1]);
        bg.sx -= fg.sx;
        bg.sy -= fg.sy;
      }
      band.background.merge(bg);
    }
  }
}

template <class L>
void write_labels(Mat& out, const Band& band, const std::vector<int>& final_label, int offset) {
  const int w = out.cols;
  for (int y = band.r0; y < band.r1; ++y) {
    L* l = reinterpret_cast<L*>(out.ptr(y));
    std::fill(l, l + w, L(0));
    const size_t k0 = static_cast<size_t>(band.row_start[static_cast<size_t>(y - band.r0)]);
    const size_t k1 = static_cast<size_t>(band.row_start[static_cast<size_t>(y - band.r0) + 1]);
    for (size_t k = k0; k < k1; ++k) {
      const Run& r = band.runs[k];
      std::fill(l + r.xs, l + r.xe, static_cast<L>(final_label[static_cast<size_t>(offset + r.label)]));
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
  const bool eight = connectivity == 8;
  const bool want_stats = stats != nullptr || centroids != nullptr;

  const int threads = std::max(1, get_num_threads());
  const int nbands = std::max(1, std::min(h / 16, threads * 4));
  std::vector<Band> bands(static_cast<size_t>(nbands));
  for (int b = 0; b < nbands; ++b) {
    bands[static_cast<size_t>(b)].r0 = static_cast<int>(static_cast<int64_t>(h) * b / nbands);
    bands[static_cast<size_t>(b)].r1 = static_cast<int>(static_cast<int64_t>(h) * (b + 1) / nbands);
  }
  {
    auto pass = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) label_band(img, bands[static_cast<size_t>(b)], eight, want_stats);
    };
    run_row_bands(nbands, static_cast<size_t>(h / nbands + 1) * static_cast<size_t>(w), pass);
  }
  // One union-find over all bands (labels offset by band), joined across the bands' first rows.
  std::vector<int> offset(static_cast<size_t>(nbands) + 1, 0);
  for (int b = 0; b < nbands; ++b) {
    const int64_t next = static_cast<int64_t>(offset[static_cast<size_t>(b)]) +
                         static_cast<int64_t>(bands[static_cast<size_t>(b)].parent.size());
    if (next >= std::numeric_limits<int>::max()) throw_arguments_error("the image is too large", kFunc);
    offset[static_cast<size_t>(b) + 1] = static_cast<int>(next);
  }
  std::vector<int> parent(static_cast<size_t>(offset.back()));
  for (int b = 0; b < nbands; ++b) {
    const Band& band = bands[static_cast<size_t>(b)];
    const int off = offset[static_cast<size_t>(b)];
    for (size_t k = 0; k < band.parent.size(); ++k) parent[static_cast<size_t>(off) + k] = band.parent[k] + off;
  }
  const int reach = eight ? 1 : 0;
  for (int b = 1; b < nbands; ++b) {
    const Band& up = bands[static_cast<size_t>(b) - 1];
    const Band& down = bands[static_cast<size_t>(b)];
    if (up.r1 == up.r0 || down.r1 == down.r0) continue;
    const int ub = up.row_start[up.row_start.size() - 2], ue = up.row_start.back();
    const int db = down.row_start[0], de = down.row_start[1];
    int j = ub;
    for (int k = db; k < de; ++k) {
      const Run& r = down.runs[static_cast<size_t>(k)];
      while (j < ue && up.runs[static_cast<size_t>(j)].xe + reach <= r.xs) ++j;
      for (int q = j; q < ue && up.runs[static_cast<size_t>(q)].xs < r.xe + reach; ++q)
        unite(parent.data(), r.label + offset[static_cast<size_t>(b)],
              up.runs[static_cast<size_t>(q)].label + offset[static_cast<size_t>(b) - 1]);
    }
  }
  // Final labels in the order of the roots (which is the raster order of the components).
  std::vector<int> final_label(parent.size(), 0);
  int count = 1;
  for (size_t k = 0; k < parent.size(); ++k) {
    const int r = find_root(parent.data(), static_cast<int>(k));
    final_label[k] = r == static_cast<int>(k) ? count++ : final_label[static_cast<size_t>(r)];
  }
  if (ltype == OV_16U && count > 65536) throw_arguments_error("more than 65535 labels do not fit OV_16U", kFunc);

  Mat out;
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
          write_labels<int>(out, bands[static_cast<size_t>(b)], final_label, offset[static_cast<size_t>(b)]);
        else
          write_labels<unsigned short>(out, bands[static_cast<size_t>(b)], final_label, offset[static_cast<size_t>(b)]);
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
      const size_t off = static_cast<size_t>(offset[static_cast<size_t>(b)]);
      for (size_t k = 0; k < band.stats.size(); ++k) all[static_cast<size_t>(final_label[off + k])].merge(band.stats[k]);
    }
    if (stats != nullptr && stats->needed()) {
      Mat sm(count, 5, OV_32SC1);
      for (int i = 0; i < count; ++i) {
        const Stat& s = all[static_cast<size_t>(i)];
        int* r = reinterpret_cast<int*>(sm.ptr(i));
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
