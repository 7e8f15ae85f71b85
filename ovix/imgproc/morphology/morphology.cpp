// Erosion and dilation, the operations built from them, structuring elements and the skeleton.

#include "ovix/imgproc/morphology.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/kernels/elementwise.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/kept_memory.h"
#include "core/detail/parallel.h"
#include "engine/border/border.h"
#include "engine/filter/linear.h"
#include "engine/runs/runs.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/interrupt.h"

namespace ovix {
namespace {

struct MinOp {
  template <class T>
  static T apply(T a, T b) {
    return b < a ? b : a;
  }
  template <class T>
  static T neutral() {
    return std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::max();
  }
};

struct MaxOp {
  template <class T>
  static T apply(T a, T b) {
    return a < b ? b : a;
  }
  template <class T>
  static T neutral() {
    return std::numeric_limits<T>::has_infinity ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::lowest();
  }
};

struct Element {
  int rows = 3, cols = 3;
  Point anchor{1, 1};
  bool rectangular = true;
  std::vector<Point> taps;  // (dx, dy) of the non-zero entries
};

Element element_of(const Mat& kernel, Point anchor, const char* func) {
  Element e;
  if (!kernel.empty()) {
    if (kernel.dims > 2 || kernel.channels() != 1 || (kernel.depth() != OV_8U && kernel.depth() != OV_8S)) {
      detail::throw_arguments_error("the structuring element must be an 8-bit one-channel matrix", func);
    }
    e.rows = kernel.rows;
    e.cols = kernel.cols;
  }
  e.anchor = anchor.x == -1 && anchor.y == -1 ? Point(e.cols / 2, e.rows / 2) : anchor;
  if (e.anchor.x < 0 || e.anchor.x >= e.cols || e.anchor.y < 0 || e.anchor.y >= e.rows) {
    detail::throw_arguments_error("the anchor must lie inside the structuring element", func);
  }
  for (int y = 0; y < e.rows; ++y) {
    for (int x = 0; x < e.cols; ++x) {
      const bool on = kernel.empty() || kernel.data[static_cast<size_t>(y) * kernel.step.p[0] + static_cast<size_t>(x)] != 0;
      if (on) {
        e.taps.emplace_back(x, y);
      } else {
        e.rectangular = false;
      }
    }
  }
  return e;
}

// The row loops of the passes: plain element-wise extrema, compiled per CPU target so that they
// run on the widest vectors the processor has.  Every pass below is made of them.
OVIX_CPU_CLONES_WIDE_T((class Op, class T), (Op, T), void, extremum_of,
                       (T* __restrict d, const T* __restrict a, const T* __restrict b, size_t n), (d, a, b, n)) {
  for (size_t i = 0; i < n; ++i) d[i] = Op::apply(a[i], b[i]);
}

OVIX_CPU_CLONES_WIDE_T((class Op, class T), (Op, T), void, extremum_into,
                       (T* __restrict d, const T* __restrict b, size_t n), (d, b, n)) {
  for (size_t i = 0; i < n; ++i) d[i] = Op::apply(d[i], b[i]);
}

OVIX_CPU_CLONES_WIDE_T((class Op, class T), (Op, T), void, extremum_of3,
                       (T* __restrict d, const T* __restrict a, const T* __restrict b, const T* __restrict c, size_t n),
                       (d, a, b, c, n)) {
  for (size_t i = 0; i < n; ++i) d[i] = Op::apply(Op::apply(a[i], b[i]), c[i]);
}

OVIX_CPU_CLONES_WIDE_T((class Op, class T), (Op, T), void, extremum_of4,
                       (T* __restrict d, const T* __restrict a, const T* __restrict b, const T* __restrict c,
                        const T* __restrict e, size_t n),
                       (d, a, b, c, e, n)) {
  for (size_t i = 0; i < n; ++i) d[i] = Op::apply(Op::apply(a[i], b[i]), Op::apply(c[i], e[i]));
}

// One row h = extremum(a, b) entering a block of the column pass: kept in `row`, and folded into
// the running extremum `down` of the block (which it starts when `start`).
OVIX_CPU_CLONES_WIDE_T((class Op, class T), (Op, T), void, block_enter,
                       (T* __restrict row, T* __restrict down, const T* __restrict a, const T* __restrict b, size_t n,
                        bool start),
                       (row, down, a, b, n, start)) {
  if (start) {
    for (size_t i = 0; i < n; ++i) down[i] = row[i] = Op::apply(a[i], b[i]);
  } else {
    for (size_t i = 0; i < n; ++i) {
      const T h = Op::apply(a[i], b[i]);
      row[i] = h;
      down[i] = Op::apply(down[i], h);
    }
  }
}

// block_enter, and the output row that ends at this row: the extremum of `up` (the previous
// block's upward extremum from the output row's first row) and the new `down`.
OVIX_CPU_CLONES_WIDE_T((class Op, class T), (Op, T), void, block_enter_out,
                       (T* __restrict out, T* __restrict row, T* __restrict down, const T* __restrict up,
                        const T* __restrict a, const T* __restrict b, size_t n),
                       (out, row, down, up, a, b, n)) {
  for (size_t i = 0; i < n; ++i) {
    const T h = Op::apply(a[i], b[i]);
    const T d = Op::apply(down[i], h);
    row[i] = h;
    down[i] = d;
    out[i] = Op::apply(up[i], d);
  }
}

// Working rows of the passes, kept by each thread between calls; very large ones are released
// after use.
using Scratch = detail::KeptMemory<size_t{16} << 20>;

// Windowed extrema by doubling: level j holds the extremum of 2^j consecutive pixels, made from
// two entries of level j - 1; a window of any length L is then the extremum of two overlapping
// entries of the largest level with 2^j <= L.  log2(L) + 1 vectorised passes per row, no
// division, no branch per pixel, and every result is exact.
struct Levels {
  // The level a window of `len` pixels reads (2^level <= len) and the offset of its second entry.
  static int of(int len) {
    int j = 0;
    while ((2 << j) <= len) ++j;
    return j;
  }
};

// A run of `len` element entries in one element row, starting at column x0.
struct Run {
  int dy, x0, len;
};

// One erosion or dilation of S into D.
template <class Op, class T>
void extremum_pass(const Mat& S, Mat& D, const Element& e, int border_type, T border, const char* func) {
  const detail::BorderMap xmap(S.cols, e.cols, e.anchor.x, border_type, func);
  const detail::BorderMap ymap(S.rows, e.rows, e.anchor.y, border_type, func);
  const int cn = S.channels();
  const size_t c = static_cast<size_t>(cn);
  const size_t width = static_cast<size_t>(S.cols) * c, pw = xmap.map.size() * c;
  const int kh = e.rows;

  // The element as runs of consecutive entries per row.
  std::vector<Run> runs;
  int longest = 1;
  for (size_t i = 0; i < e.taps.size(); ++i) {
    const Point t = e.taps[i];
    if (i > 0 && e.taps[i - 1].y == t.y && e.taps[i - 1].x + 1 == t.x) {
      ++runs.back().len;
    } else {
      runs.push_back(Run{t.y, t.x, 1});
    }
    longest = std::max(longest, runs.back().len);
  }
  const int levels = Levels::of(longest) + 1;
  // The distinct runs (an ellipse repeats each of its rows' runs, mirrored and on neighbouring
  // rows), and which one each run is.
  std::vector<Run> kinds;
  std::vector<int> kind_of;
  for (const Run& r : runs) {
    size_t q = 0;
    while (q < kinds.size() && !(kinds[q].x0 == r.x0 && kinds[q].len == r.len)) ++q;
    if (q == kinds.size()) kinds.push_back(r);
    kind_of.push_back(static_cast<int>(q));
  }

  // Level 0 of padded row k is that row; level j is made from level j - 1.
  auto pad = [&](int k, T* base) {
    const int sy = ymap.map[static_cast<size_t>(k)];
    if (sy < 0) {
      std::fill(base, base + pw, border);
    } else {
      detail::pad_row(reinterpret_cast<const T*>(S.data + static_cast<size_t>(sy) * S.step.p[0]), base, xmap, cn, border);
    }
  };
  auto build_levels = [&](int k, T* base) {
    pad(k, base);
    for (int j = 1; j < levels; ++j) {
      const size_t half = (size_t{1} << (j - 1)) * c;
      const T* prev = base + static_cast<size_t>(j - 1) * pw;
      extremum_of<Op, T>(base + static_cast<size_t>(j) * pw, prev, prev + half, pw - half);
    }
  };
  // Only level j of padded row k, in one of two rows of `work` (returned): from level 0 by steps
  // that each take four entries of a level two below (after one step of two when j is odd).
  auto single_level = [&](int k, T* work, int j) -> const T* {
    pad(k, work);
    T *cur = work, *next = work + pw;
    size_t valid = pw;
    for (int at = 0; at < j;) {
      const size_t q = (size_t{1} << at) * c;
      if ((j - at) % 2 != 0) {
        extremum_of<Op, T>(next, cur, cur + q, valid - q);
        valid -= q;
        at += 1;
      } else {
        extremum_of4<Op, T>(next, cur, cur + q, cur + 2 * q, cur + 3 * q, valid - 3 * q);
        valid -= 3 * q;
        at += 2;
      }
      std::swap(cur, next);
    }
    return cur;
  };
  // The extremum over a run, for every output column: two entries of one level.
  auto run_pair = [&](const T* base, int x0, int len, const T*& a, const T*& b) {
    const int j = Levels::of(len);
    a = base + static_cast<size_t>(j) * pw + static_cast<size_t>(x0) * c;
    b = a + static_cast<size_t>(len - (1 << j)) * c;
  };

  auto band = [&](int y0, int y1) {
    if (e.rectangular) {
      // Separable.  Along x by the one level of each padded row that the window reads.
      const int jx = Levels::of(e.cols);
      const size_t second = static_cast<size_t>(e.cols - (1 << jx)) * c;
      if (kh <= 3) {
        // Short columns: each output row straight from a ring of the last kh rows' extrema
        // along x, which a window of three takes in one pass from the padded row.
        const size_t lv_size = 2 * pw;
        const Scratch scratch((lv_size + 3 * width) * sizeof(T));
        T* const lv = scratch.as<T>();
        T* const ring = lv + lv_size;
        const int m = y1 - y0 + kh - 1;
        for (int k = 0; k < m; ++k) {
          T* h = kh == 1 ? reinterpret_cast<T*>(D.data + static_cast<size_t>(y0 + k) * D.step.p[0])
                         : ring + static_cast<size_t>(k % kh) * width;
          if (e.cols == 3) {
            pad(y0 + k, lv);
            extremum_of3<Op, T>(h, lv, lv + c, lv + 2 * c, width);
          } else {
            const T* a = single_level(y0 + k, lv, jx);
            extremum_of<Op, T>(h, a, a + second, width);
          }
          if (kh == 1 || k < kh - 1) continue;
          T* out = reinterpret_cast<T*>(D.data + static_cast<size_t>(y0 + k - kh + 1) * D.step.p[0]);
          if (kh == 2) {
            extremum_of<Op, T>(out, ring, ring + width, width);
          } else {
            extremum_of3<Op, T>(out, ring, ring + width, ring + 2 * width, width);
          }
        }
        return;
      }
      // Taller ones by blocks of kh rows (van Herk / Gil-Werman): a running extremum down each
      // block as its rows arrive, and once the block is complete, the running extremum up it, in
      // place; the window of output row t starts inside one block and ends in the next, so it is
      // the upward extremum from its first row combined with the downward one to its last.  Two
      // passes per row whatever kh; the block's rows stay in cache, and one output row is written
      // per padded row read.
      const size_t lv_size = 2 * pw;
      const Scratch scratch((lv_size + (static_cast<size_t>(kh) + 1) * width) * sizeof(T));
      T* const lv = scratch.as<T>();
      T* const ring = lv + lv_size;
      T* const down = ring + static_cast<size_t>(kh) * width;
      const int m = y1 - y0 + kh - 1;
      for (int k = 0; k < m; ++k) {
        const T* a = single_level(y0 + k, lv, jx);
        const T* b = a + second;
        const int p = k % kh;
        T* const row = ring + static_cast<size_t>(p) * width;
        if (k < kh - 1 || p == kh - 1) {
          block_enter<Op, T>(row, down, a, b, width, p == 0);
          if (p == kh - 1) {
            // The window of the block's first row is the whole block.
            std::memcpy(D.data + static_cast<size_t>(y0 + k - kh + 1) * D.step.p[0], down, width * sizeof(T));
            for (int j = kh - 2; j >= 0; --j)
              extremum_into<Op, T>(ring + static_cast<size_t>(j) * width, ring + static_cast<size_t>(j + 1) * width,
                                   width);
          }
        } else if (p == 0) {
          // A block's first row: the window ending here starts at the previous block's second row.
          T* out = reinterpret_cast<T*>(D.data + static_cast<size_t>(y0 + k - kh + 1) * D.step.p[0]);
          block_enter<Op, T>(row, down, a, b, width, true);
          extremum_of<Op, T>(out, ring + width, down, width);
        } else {
          T* out = reinterpret_cast<T*>(D.data + static_cast<size_t>(y0 + k - kh + 1) * D.step.p[0]);
          block_enter_out<Op, T>(out, row, down, ring + static_cast<size_t>(p + 1) * width, a, b, width);
        }
      }
      return;
    }
    // Any other element: its rows as runs of entries.  Each padded row gives, once, its extremum
    // over every distinct run (two entries of its levels); a ring keeps those of the last kh
    // padded rows, and each output row takes one vectorised pass per element row.
    const size_t slot = kinds.size() * width;
    const Scratch scratch((static_cast<size_t>(levels) * pw + static_cast<size_t>(kh) * slot) * sizeof(T));
    T* const lv = scratch.as<T>();
    T* const ring = lv + static_cast<size_t>(levels) * pw;
    auto enter_row = [&](int k) {
      build_levels(k, lv);
      T* h = ring + static_cast<size_t>((k - y0) % kh) * slot;
      for (size_t q = 0; q < kinds.size(); ++q) {
        const T *a, *b;
        run_pair(lv, kinds[q].x0, kinds[q].len, a, b);
        extremum_of<Op, T>(h + q * width, a, b, width);
      }
    };
    auto extremum_over_run = [&](int y, size_t r) {
      return ring + static_cast<size_t>((y + runs[r].dy - y0) % kh) * slot + static_cast<size_t>(kind_of[r]) * width;
    };
    for (int k = y0; k < y0 + kh - 1; ++k) enter_row(k);
    for (int y = y0; y < y1; ++y) {
      enter_row(y + kh - 1);
      T* out = reinterpret_cast<T*>(D.data + static_cast<size_t>(y) * D.step.p[0]);
      if (runs.size() == 1) {
        std::memcpy(out, extremum_over_run(y, 0), width * sizeof(T));
        continue;
      }
      extremum_of<Op, T>(out, extremum_over_run(y, 0), extremum_over_run(y, 1), width);
      for (size_t r = 2; r < runs.size(); ++r) extremum_into<Op, T>(out, extremum_over_run(y, r), width);
    }
  };
  detail::run_row_bands(S.rows, pw * sizeof(T) * static_cast<size_t>(levels + 2), detail::RowBandFn(band));
}

// Whether two images of one size and type hold the same bytes.
bool same_pixels(const Mat& a, const Mat& b) {
  const size_t bytes = static_cast<size_t>(a.cols) * a.elem_size();
  for (int y = 0; y < a.rows; ++y)
    if (std::memcmp(a.ptr(y), b.ptr(y), bytes) != 0) return false;
  return true;
}

bool is_default_border(const Scalar& v) {
  return v[0] == DBL_MAX && v[1] == DBL_MAX && v[2] == DBL_MAX && v[3] == DBL_MAX;
}

template <class Op>
void extremum(const Mat& src, Mat& dst, const Mat& kernel, Point anchor, int iterations, BorderTypes border_type,
              const Scalar& border_value, const char* func) {
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (src.depth() == OV_16F) detail::throw_arguments_error("16-bit float images are not supported", func);
  if ((border_type & ~kBorderIsolated) == kBorderWrap) detail::throw_arguments_error("kBorderWrap is not supported", func);
  const Element e = element_of(kernel, anchor, func);
  // The last pass writes into dst when dst shares no memory with src (dst keeps its memory when
  // it already has src's size and type, so a region of a larger image stays one); the others, and
  // every pass of an in-place call, run into new matrices.
  const auto shares_memory = [](const Mat& a, const Mat& b) {
    return a.data != nullptr && b.data != nullptr && a.datastart < b.dataend && b.datastart < a.dataend;
  };
  Mat cur = src;
  if (!e.taps.empty()) {
    detail::visit_depth(src.depth(), [&](auto tag) {
      using T = typename decltype(tag)::type;
      if constexpr (std::is_arithmetic_v<T>) {
        const T border = is_default_border(border_value) ? Op::template neutral<T>()
                                                        : detail::saturate_cast<T>(border_value[0]);
        const int passes = std::max(iterations, 1);
        for (int i = 0; i < passes; ++i) {
          if (i > 0) detail::poll_interrupt();
          Mat out;
          if (i + 1 == passes && !shares_memory(dst, src) && !shares_memory(dst, cur)) {
            dst.create(cur.rows, cur.cols, cur.type());
            out = dst;
          } else {
            out.create(cur.rows, cur.cols, cur.type());
          }
          extremum_pass<Op, T>(cur, out, e, border_type, border, func);
          // A pass that changes nothing has reached the fixed point: the remaining ones would too.
          const bool settled = i + 1 < iterations && same_pixels(cur, out);
          cur = out;
          if (settled) break;
        }
      }
    });
  }
  if (cur.data != dst.data) cur.copy_to(dst);
}

}  // namespace

Scalar morphology_default_border_value() { return Scalar(DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX); }

void erode(const Mat& src, Mat& dst, const Mat& kernel, Point anchor, int iterations, BorderTypes border_type,
           const Scalar& border_value) {
  extremum<MinOp>(src, dst, kernel, anchor, iterations, border_type, border_value, "ovix::erode");
}

void dilate(const Mat& src, Mat& dst, const Mat& kernel, Point anchor, int iterations, BorderTypes border_type,
            const Scalar& border_value) {
  extremum<MaxOp>(src, dst, kernel, anchor, iterations, border_type, border_value, "ovix::dilate");
}

}  // namespace ovix

namespace ovix {

void morphology(const Mat& src, Mat& dst, MorphologyTypes op, const Mat& kernel, Point anchor, int iterations,
                BorderTypes border_type, const Scalar& border_value) {
  static const char* const func = "ovix::morphology";
  const Mat s = src;  // dst may be src
  Mat a, b;
  auto diff = [&](const Mat& x, const Mat& y) {
    detail::elementwise(detail::ElementOp::kSubtract, x, y, dst, Mat(), -1, detail::OpParams(), func);
  };
  switch (op) {
    case kMorphologyErode:
      erode(s, dst, kernel, anchor, iterations, border_type, border_value);
      return;
    case kMorphologyDilate:
      dilate(s, dst, kernel, anchor, iterations, border_type, border_value);
      return;
    case kMorphologyOpen:
      erode(s, a, kernel, anchor, iterations, border_type, border_value);
      dilate(a, dst, kernel, anchor, iterations, border_type, border_value);
      return;
    case kMorphologyClose:
      dilate(s, a, kernel, anchor, iterations, border_type, border_value);
      erode(a, dst, kernel, anchor, iterations, border_type, border_value);
      return;
    case kMorphologyGradient:
      dilate(s, a, kernel, anchor, iterations, border_type, border_value);
      erode(s, b, kernel, anchor, iterations, border_type, border_value);
      diff(a, b);
      return;
    case kMorphologyTopHat:
      erode(s, a, kernel, anchor, iterations, border_type, border_value);
      dilate(a, b, kernel, anchor, iterations, border_type, border_value);
      diff(s, b);
      return;
    case kMorphologyBlackHat:
      dilate(s, a, kernel, anchor, iterations, border_type, border_value);
      erode(a, b, kernel, anchor, iterations, border_type, border_value);
      diff(b, s);
      return;
    case kMorphologyHitMiss: {
      if (s.type() != OV_8UC1) detail::throw_arguments_error("hit-or-miss needs an 8-bit one-channel image", func);
      Mat k = kernel.empty() ? Mat(3, 3, OV_8UC1, Scalar(1, 0)) : kernel;
      if (k.depth() != OV_8U && k.depth() != OV_8S && k.depth() != OV_32S) {
        detail::throw_arguments_error("the hit-or-miss element must be 8U, 8S or 32S", func);
      }
      // Foreground entries (positive) must hit non-zero pixels, background entries (negative) zero
      // pixels: the erosion of the image by the first and of its complement by the second.
      Mat fg(k.rows, k.cols, OV_8UC1, Scalar(0, 0)), bg(k.rows, k.cols, OV_8UC1, Scalar(0, 0));
      for (int y = 0; y < k.rows; ++y) {
        for (int x = 0; x < k.cols; ++x) {
          const unsigned char* p = k.data + static_cast<size_t>(y) * k.step.p[0];
          const int v = k.depth() == OV_32S ? reinterpret_cast<const int*>(p)[x]
                                            : (k.depth() == OV_8S ? static_cast<int8_t>(p[x]) : p[x]);
          fg.data[static_cast<size_t>(y) * fg.step.p[0] + static_cast<size_t>(x)] = v > 0;
          bg.data[static_cast<size_t>(y) * bg.step.p[0] + static_cast<size_t>(x)] = v < 0;
        }
      }
      Mat binary, inverse;
      detail::elementwise(detail::ElementOp::kCmpNE, s, Scalar(0, 0), binary, Mat(), -1, detail::OpParams(), func);
      detail::elementwise(detail::ElementOp::kNot, binary, binary, inverse, Mat(), -1, detail::OpParams(), func);
      const Scalar zero(0, 0);  // outside the image counts as background
      erode(binary, a, fg, anchor, 1, kBorderConstant, zero);
      bool any_bg = false;
      for (size_t i = 0; i < bg.total(); ++i) any_bg |= bg.data[i] != 0;
      if (!any_bg) {
        dst = a;
        return;
      }
      erode(inverse, b, bg, anchor, 1, kBorderConstant, Scalar(255, 0));
      detail::elementwise(detail::ElementOp::kAnd, a, b, dst, Mat(), -1, detail::OpParams(), func);
      return;
    }
  }
  detail::throw_arguments_error("unknown morphology operation", func);
}

// The region form lives with the region tracer (imgproc/contours/regions.cpp).


Mat get_structuring_element(MorphShapes shape, Size ksize, Point anchor) {
  static const char* const func = "ovix::get_structuring_element";
  if (ksize.width <= 0 || ksize.height <= 0) detail::throw_arguments_error("ksize must be positive", func);
  if (anchor.x == -1 && anchor.y == -1) anchor = Point(ksize.width / 2, ksize.height / 2);
  if (anchor.x < 0 || anchor.x >= ksize.width || anchor.y < 0 || anchor.y >= ksize.height) {
    detail::throw_arguments_error("the anchor must lie inside the element", func);
  }
  if (shape < kMorphologyRect || shape > kMorphologyEllipse) detail::throw_arguments_error("unknown shape", func);
  Mat e(ksize.height, ksize.width, OV_8UC1, Scalar(0, 0));
  for (int y = 0; y < ksize.height; ++y) {
    unsigned char* row = e.data + static_cast<size_t>(y) * e.step.p[0];
    if (shape == kMorphologyRect) {
      std::fill(row, row + ksize.width, 1);
    } else if (shape == kMorphologyCross) {
      if (y == anchor.y) {
        std::fill(row, row + ksize.width, 1);
      } else {
        row[anchor.x] = 1;
      }
    } else {
      int x0 = 0, x1 = -1;
      detail::ellipse_element_row(y, ksize.width, ksize.height, x0, x1);
      for (int x = x0; x <= x1; ++x) row[x] = 1;
    }
  }
  return e;
}

bool skeleton(const Mat& src, Mat& dst) {
  if (src.empty() || src.dims > 2 || src.type() != OV_8UC1) return false;
  const int rows = src.rows, cols = src.cols, w = cols + 2;
  // Zhang-Suen thinning on a copy with a zero frame.
  std::vector<uint8_t> img(static_cast<size_t>(w) * static_cast<size_t>(rows + 2), 0);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      img[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)] =
          src.data[static_cast<size_t>(y) * src.step.p[0] + static_cast<size_t>(x)] != 0;
    }
  }
  // A pixel's test can only change when its neighbourhood does: each sub-iteration tests only
  // the pixels not yet tested by it since a neighbour (or the pixel) last changed.  The removals,
  // and so the result, are those of testing every pixel every time.
  std::vector<size_t> pending[2], remove;
  std::vector<uint8_t> queued[2];
  for (int step = 0; step < 2; ++step) {
    queued[step].assign(img.size(), 0);
    for (size_t i = 0; i < img.size(); ++i)
      if (img[i]) {
        pending[step].push_back(i);
        queued[step][i] = 1;
      }
  }
  const ptrdiff_t around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  for (bool changed = true; changed;) {
    changed = false;
    for (int step = 0; step < 2; ++step) {
      remove.clear();
      std::vector<size_t> tested;
      tested.swap(pending[step]);
      for (size_t i : tested) {
        queued[step][i] = 0;
        if (!img[i]) continue;
        // p2..p9 clockwise from north
        const uint8_t p[8] = {img[i - w], img[i - w + 1], img[i + 1], img[i + w + 1],
                              img[i + w], img[i + w - 1], img[i - 1], img[i - w - 1]};
        int count = 0, transitions = 0;
        for (int k = 0; k < 8; ++k) {
          count += p[k];
          transitions += !p[k] && p[(k + 1) % 8];
        }
        if (count < 2 || count > 6 || transitions != 1) continue;
        const bool ok = step == 0 ? (!(p[0] && p[2] && p[4]) && !(p[2] && p[4] && p[6]))
                                  : (!(p[0] && p[2] && p[6]) && !(p[0] && p[4] && p[6]));
        if (ok) remove.push_back(i);
      }
      for (size_t i : remove) img[i] = 0;
      for (size_t i : remove) {
        for (ptrdiff_t d : around) {
          const size_t j = static_cast<size_t>(static_cast<ptrdiff_t>(i) + d);
          if (!img[j]) continue;  // the zero frame is never foreground
          for (int s2 = 0; s2 < 2; ++s2)
            if (!queued[s2][j]) {
              queued[s2][j] = 1;
              pending[s2].push_back(j);
            }
        }
      }
      changed |= !remove.empty();
    }
  }
  dst.create(rows, cols, OV_8UC1);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      dst.data[static_cast<size_t>(y) * dst.step.p[0] + static_cast<size_t>(x)] =
          img[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)] ? 255 : 0;
    }
  }
  return true;
}

}  // namespace ovix
