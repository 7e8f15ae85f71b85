// Erosion and dilation, the operations built from them, structuring elements and the skeleton.

#include "ovix/imgproc/morphology.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstring>
#include <limits>
#include <vector>

#include "arithm/detail/elementwise.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/filter/detail/linear.h"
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

// Padded rows of the image: row k of the padded image (k - anchor.y in source rows), border columns
// included, as element type T.
template <class T>
struct Padded {
  const Mat& src;
  const detail::BorderMap& xmap;
  const detail::BorderMap& ymap;
  T border;
  int cn;

  void read(int k, T* out) const {
    const int sy = ymap.map[static_cast<size_t>(k)];
    const size_t n = xmap.map.size();
    if (sy < 0) {
      std::fill(out, out + n * static_cast<size_t>(cn), border);
      return;
    }
    const T* row = reinterpret_cast<const T*>(src.data + static_cast<size_t>(sy) * src.step.p[0]);
    for (size_t q = 0; q < n; ++q) {
      const int sx = xmap.map[q];
      for (int c = 0; c < cn; ++c) out[q * static_cast<size_t>(cn) + static_cast<size_t>(c)] = sx < 0 ? border : row[sx * cn + c];
    }
  }
};

// One erosion or dilation of S into D.
template <class Op, class T>
void extremum_pass(const Mat& S, Mat& D, const Element& e, int border_type, T border, const char* func) {
  const detail::BorderMap xmap(S.cols, e.cols, e.anchor.x, border_type, func);
  const detail::BorderMap ymap(S.rows, e.rows, e.anchor.y, border_type, func);
  const int cn = S.channels();
  const size_t width = static_cast<size_t>(S.cols) * cn, pw = xmap.map.size() * static_cast<size_t>(cn);
  const Padded<T> padded{S, xmap, ymap, border, cn};
  auto band = [&](int y0, int y1) {
    const int n = y1 - y0, kh = e.rows, kw = e.cols;
    std::vector<T> rows(static_cast<size_t>(n + kh - 1) * pw);
    for (int k = 0; k < n + kh - 1; ++k) padded.read(y0 + k, rows.data() + static_cast<size_t>(k) * pw);
    if (e.rectangular) {
      // Along x (van Herk / Gil-Werman): block-wise running extrema forwards (g) and backwards (h);
      // the window [x, x + kw) is op(h[x], g[x + kw - 1]).
      std::vector<T> g(pw), h(pw), across(static_cast<size_t>(n + kh - 1) * width);
      const size_t npix = xmap.map.size();
      for (int k = 0; k < n + kh - 1; ++k) {
        const T* p = rows.data() + static_cast<size_t>(k) * pw;
        for (size_t q = 0; q < npix; ++q) {
          for (int c = 0; c < cn; ++c) {
            const size_t i = q * cn + c;
            g[i] = q % kw == 0 ? p[i] : Op::apply(g[i - cn], p[i]);
          }
        }
        for (size_t q = npix; q-- > 0;) {
          for (int c = 0; c < cn; ++c) {
            const size_t i = q * cn + c;
            h[i] = (q + 1) % kw == 0 || q + 1 == npix ? p[i] : Op::apply(h[i + cn], p[i]);
          }
        }
        T* out = across.data() + static_cast<size_t>(k) * width;
        for (size_t x = 0; x < width; ++x) out[x] = Op::apply(h[x], g[x + static_cast<size_t>(kw - 1) * cn]);
      }
      // Along y, the same over whole rows.
      std::vector<T> gy(across.size()), hy(across.size());
      const int m = n + kh - 1;
      for (int k = 0; k < m; ++k) {
        T* gk = gy.data() + static_cast<size_t>(k) * width;
        const T* a = across.data() + static_cast<size_t>(k) * width;
        if (k % kh == 0) {
          std::copy(a, a + width, gk);
        } else {
          const T* prev = gk - width;
          for (size_t x = 0; x < width; ++x) gk[x] = Op::apply(prev[x], a[x]);
        }
      }
      for (int k = m; k-- > 0;) {
        T* hk = hy.data() + static_cast<size_t>(k) * width;
        const T* a = across.data() + static_cast<size_t>(k) * width;
        if ((k + 1) % kh == 0 || k + 1 == m) {
          std::copy(a, a + width, hk);
        } else {
          const T* next = hk + width;
          for (size_t x = 0; x < width; ++x) hk[x] = Op::apply(next[x], a[x]);
        }
      }
      for (int t = 0; t < n; ++t) {
        T* out = reinterpret_cast<T*>(D.data + static_cast<size_t>(y0 + t) * D.step.p[0]);
        const T* hk = hy.data() + static_cast<size_t>(t) * width;
        const T* gk = gy.data() + static_cast<size_t>(t + kh - 1) * width;
        for (size_t x = 0; x < width; ++x) out[x] = Op::apply(hk[x], gk[x]);
      }
      return;
    }
    for (int t = 0; t < n; ++t) {
      T* out = reinterpret_cast<T*>(D.data + static_cast<size_t>(y0 + t) * D.step.p[0]);
      std::fill(out, out + width, Op::template neutral<T>());
      for (const Point& tap : e.taps) {
        const T* p = rows.data() + static_cast<size_t>(t + tap.y) * pw + static_cast<size_t>(tap.x) * cn;
        for (size_t x = 0; x < width; ++x) out[x] = Op::apply(out[x], p[x]);
      }
    }
  };
  detail::run_row_bands(S.rows, pw * sizeof(T) * static_cast<size_t>(e.rows + 2), detail::RowBandFn(band));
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
  // Passes run into new matrices; the last result is copied into dst, which keeps its memory when
  // it already has src's size and type (a region of a larger image stays one).
  Mat cur = src;
  if (!e.taps.empty()) {
    detail::visit_depth(src.depth(), [&](auto tag) {
      using T = typename decltype(tag)::type;
      if constexpr (std::is_arithmetic_v<T>) {
        const T border = is_default_border(border_value) ? Op::template neutral<T>()
                                                        : detail::saturate_cast<T>(border_value[0]);
        for (int i = 0; i < std::max(iterations, 1); ++i) {
          if (i > 0) detail::poll_interrupt();
          Mat out(cur.rows, cur.cols, cur.type());
          extremum_pass<Op, T>(cur, out, e, border_type, border, func);
          // A pass that changes nothing has reached the fixed point: the remaining ones would too.
          const bool settled = i + 1 < iterations && same_pixels(cur, out);
          cur = out;
          if (settled) break;
        }
      }
    });
  }
  cur.copy_to(dst);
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
  const double ry = ksize.height / 2, rx = ksize.width / 2;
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
      // The ellipse inscribed in the rectangle: on each row, the columns within its half-width.
      const double dy = y - ry;
      if (ry > 0 && std::abs(dy) > ry) continue;
      const double half = ry > 0 ? rx * std::sqrt(std::max(0.0, 1 - dy * dy / (ry * ry))) : rx;
      const int x0 = std::max(0, static_cast<int>(std::lround(rx - half)));
      const int x1 = std::min(ksize.width - 1, static_cast<int>(std::lround(rx + half)));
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
  std::vector<size_t> remove;
  for (bool changed = true; changed;) {
    changed = false;
    for (int step = 0; step < 2; ++step) {
      remove.clear();
      for (int y = 1; y <= rows; ++y) {
        for (int x = 1; x <= cols; ++x) {
          const size_t i = static_cast<size_t>(y) * w + static_cast<size_t>(x);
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
      }
      for (size_t i : remove) img[i] = 0;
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
