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

namespace ovix {
namespace detail {
namespace {

const char* const kFunc = "ovix::connected_components";

// Union-find over provisional labels; a root is always the smallest label of its set, so roots
// keep the raster order of the pixels that created them.
inline int find_root(int* parent, int a) {
  int r = a;
  while (parent[r] != r) r = parent[r];
  while (parent[a] != r) {
    const int next = parent[a];
    parent[a] = r;
    a = next;
  }
  return r;
}

inline int unite(int* parent, int a, int b) {
  a = find_root(parent, a);
  b = find_root(parent, b);
  if (a < b) {
    parent[b] = a;
    return a;
  }
  parent[a] = b;
  return b;
}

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

// The first pass over rows [r0, r1): provisional labels from base on, written into lab (0 for the
// background); returns one past the last label used.
int label_band(const Mat& img, Mat& lab, int* parent, int r0, int r1, int base, bool eight) {
  const int w = img.cols;
  int next = base;
  for (int y = r0; y < r1; ++y) {
    const unsigned char* s = img.ptr(y);
    int* l = reinterpret_cast<int*>(lab.ptr(y));
    const bool has_up = y > r0;
    const unsigned char* su = has_up ? img.ptr(y - 1) : nullptr;
    const int* lu = has_up ? reinterpret_cast<const int*>(lab.ptr(y - 1)) : nullptr;
    for (int x = 0; x < w; ++x) {
      if (!s[x]) {
        l[x] = 0;
        continue;
      }
      const bool d = x > 0 && s[x - 1];
      if (!has_up) {
        if (d) {
          l[x] = l[x - 1];
        } else {
          parent[next] = next;
          l[x] = next++;
        }
        continue;
      }
      const bool b = su[x] != 0;
      if (eight) {
        const bool a = x > 0 && su[x - 1];
        const bool c = x + 1 < w && su[x + 1];
        if (b) {
          l[x] = lu[x];
        } else if (c) {
          if (a)
            l[x] = unite(parent, lu[x + 1], lu[x - 1]);
          else if (d)
            l[x] = unite(parent, lu[x + 1], l[x - 1]);
          else
            l[x] = lu[x + 1];
        } else if (a) {
          l[x] = lu[x - 1];
        } else if (d) {
          l[x] = l[x - 1];
        } else {
          parent[next] = next;
          l[x] = next++;
        }
      } else {
        if (b && d)
          l[x] = unite(parent, lu[x], l[x - 1]);
        else if (b)
          l[x] = lu[x];
        else if (d)
          l[x] = l[x - 1];
        else {
          parent[next] = next;
          l[x] = next++;
        }
      }
    }
  }
  return next;
}

int label_image(const Mat& src, Mat& labels, const _OutputArray* stats, const _OutputArray* centroids, int connectivity,
                int ltype) {
  if (src.type() != OV_8UC1 || src.dims > 2) throw_arguments_error("the image must be 8UC1", kFunc);
  if (connectivity != 4 && connectivity != 8) throw_arguments_error("connectivity must be 4 or 8", kFunc);
  if (ltype != OV_32S && ltype != OV_16U) throw_arguments_error("ltype must be OV_32S or OV_16U", kFunc);
  const Mat img = src;  // keeps the source alive should labels be the same matrix
  const int h = img.rows, w = img.cols;
  const bool eight = connectivity == 8;
  Mat lab;
  if (ltype == OV_32S && labels.data != img.data) {
    labels.create(h, w, OV_32SC1);
    lab = labels;
  } else {
    lab.create(h, w, OV_32SC1);
  }

  // Bands of rows; each owns a range of provisional labels large enough for any pattern.
  const int threads = std::max(1, get_num_threads());
  const int bands = std::max(1, std::min(h / 16, threads * 4));
  std::vector<int> r0(static_cast<size_t>(bands) + 1);
  for (int b = 0; b <= bands; ++b) r0[static_cast<size_t>(b)] = static_cast<int>(static_cast<int64_t>(h) * b / bands);
  std::vector<int> base(static_cast<size_t>(bands) + 1);
  base[0] = 1;
  for (int b = 0; b < bands; ++b) {
    const int64_t rows = r0[static_cast<size_t>(b) + 1] - r0[static_cast<size_t>(b)];
    const int64_t cap = eight ? ((rows + 1) / 2) * ((w + 1) / 2) : (rows * w + 1) / 2;
    const int64_t total = base[static_cast<size_t>(b)] + cap;
    if (total > std::numeric_limits<int>::max() - 1) throw_arguments_error("the image is too large", kFunc);
    base[static_cast<size_t>(b) + 1] = static_cast<int>(total);
  }
  std::vector<int> parent(static_cast<size_t>(base[static_cast<size_t>(bands)]));
  std::vector<int> used(static_cast<size_t>(bands));
  {
    auto pass = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b)
        used[static_cast<size_t>(b)] = label_band(img, lab, parent.data(), r0[static_cast<size_t>(b)],
                                                  r0[static_cast<size_t>(b) + 1], base[static_cast<size_t>(b)], eight);
    };
    run_row_bands(bands, static_cast<size_t>(h / bands + 1) * static_cast<size_t>(w), pass);
  }
  // Join the bands across their first rows.
  for (int b = 1; b < bands; ++b) {
    const int y = r0[static_cast<size_t>(b)];
    if (y == 0 || y >= h) continue;
    const unsigned char* s = img.ptr(y);
    const unsigned char* su = img.ptr(y - 1);
    const int* l = reinterpret_cast<const int*>(lab.ptr(y));
    const int* lu = reinterpret_cast<const int*>(lab.ptr(y - 1));
    for (int x = 0; x < w; ++x) {
      if (!s[x]) continue;
      if (su[x]) unite(parent.data(), l[x], lu[x]);
      if (eight) {
        if (x > 0 && su[x - 1]) unite(parent.data(), l[x], lu[x - 1]);
        if (x + 1 < w && su[x + 1]) unite(parent.data(), l[x], lu[x + 1]);
      }
    }
  }
  // Final labels in the order of the roots.
  std::vector<int> final_label(parent.size(), 0);
  int count = 1;
  for (int b = 0; b < bands; ++b) {
    for (int k = base[static_cast<size_t>(b)]; k < used[static_cast<size_t>(b)]; ++k) {
      const int r = find_root(parent.data(), k);
      final_label[static_cast<size_t>(k)] = r == k ? count++ : final_label[static_cast<size_t>(r)];
    }
  }
  if (ltype == OV_16U && count > 65536) throw_arguments_error("more than 65535 labels do not fit OV_16U", kFunc);

  // Statistics of the provisional labels (slot 0: the band's background), gathered over runs of
  // one label before the row is relabelled, then merged under the final labels.
  const bool want_stats = stats != nullptr || centroids != nullptr;
  std::vector<std::vector<Stat> > band_stats(want_stats ? static_cast<size_t>(bands) : 0);
  {
    auto relabel = [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        std::vector<Stat>* st = nullptr;
        const int first = base[static_cast<size_t>(b)];
        if (want_stats) {
          st = &band_stats[static_cast<size_t>(b)];
          st->assign(static_cast<size_t>(used[static_cast<size_t>(b)] - first) + 1, Stat{0, 0, 0, 0, 0, 0, 0});
        }
        for (int y = r0[static_cast<size_t>(b)]; y < r0[static_cast<size_t>(b) + 1]; ++y) {
          int* l = reinterpret_cast<int*>(lab.ptr(y));
          if (want_stats) {
            int x = 0;
            while (x < w) {
              const int v = l[x];
              int e = x + 1;
              while (e < w && l[e] == v) ++e;
              (*st)[v == 0 ? 0 : static_cast<size_t>(v - first) + 1].add_run(y, x, e);
              x = e;
            }
          }
          for (int x = 0; x < w; ++x) l[x] = final_label[static_cast<size_t>(l[x])];
        }
      }
    };
    run_row_bands(bands, static_cast<size_t>(h / bands + 1) * static_cast<size_t>(w) * 4, relabel);
  }
  if (want_stats) {
    std::vector<Stat> all(static_cast<size_t>(count), Stat{0, 0, 0, 0, 0, 0, 0});
    for (int b = 0; b < bands; ++b) {
      const auto& st = band_stats[static_cast<size_t>(b)];
      const int first = base[static_cast<size_t>(b)];
      all[0].merge(st[0]);
      for (size_t k = 1; k < st.size(); ++k)
        all[static_cast<size_t>(final_label[static_cast<size_t>(first) + k - 1])].merge(st[k]);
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
        const double a = static_cast<double>(s.area);
        r[0] = s.area ? static_cast<double>(s.sx) / a : std::numeric_limits<double>::quiet_NaN();
        r[1] = s.area ? static_cast<double>(s.sy) / a : std::numeric_limits<double>::quiet_NaN();
      }
      centroids->assign(cm);
    }
  }
  if (ltype == OV_16U)
    lab.convert_to(labels, OV_16U);
  else if (lab.data != labels.data)
    labels = lab;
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
