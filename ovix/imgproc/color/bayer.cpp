// Demosaicing of Bayer images.  The raw image is first copied with a mirrored border of two
// pixels (mirroring keeps the colour of every position), then each method fills in
// the two missing colours of every pixel:
//   - bilinear: the mean of the nearest samples of the missing colour;
//   - VNG (Chang, Cheung and Pang, "Color filter array recovery using a threshold-based variable
//     number of gradients", 1999): eight directional gradients over the 5x5 neighbourhood; the
//     directions whose gradient lies below 1.5 min + 0.5 (max - min) supply the colour
//     differences that are added to the pixel's own colour;
//   - edge-aware (Hamilton and Adams, 1997): green interpolated along the direction of the smaller
//     gradient with a second-order correction from the pixel's own colour, then red and blue
//     interpolated as differences to green.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/detail/errors.h"
#include "imgproc/color/detail/color.h"
#include "engine/border/border.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

constexpr int kPad = 2;

// The mirrored coordinate of i on an axis of n >= 2 pixels (gfedcb|abcdefgh|gfedcba).
int mirror(int i, int n) { return border_interpolate(i, n, kBorderReflect101); }

enum Site { kRed, kGreenInRedRow, kGreenInBlueRow, kBlue };

struct Pattern {
  int red_row, red_col;
  Site site(int y, int x) const {
    const bool row = (y & 1) == red_row, col = (x & 1) == red_col;
    return row ? (col ? kRed : kGreenInRedRow) : (col ? kGreenInBlueRow : kBlue);
  }
};

// Neighbourhood access around one pixel of the padded image.
template <class T>
struct Window {
  const T* const* rows;  // rows[dy + kPad]
  int x;                 // padded column of the centre
  int operator()(int dy, int dx) const { return rows[dy + kPad][x + dx]; }
};

struct Rgb {
  float r, g, b;
};

// Twice the threshold 1.5 min + 0.5 (max - min), against doubled gradients.
inline int vng_limit(const int* grad) {
  int lo = grad[0], hi = grad[0];
  for (int k = 1; k < 8; ++k) lo = lo < grad[k] ? lo : grad[k], hi = hi > grad[k] ? hi : grad[k];
  return 3 * lo + (hi - lo);
}

// The doubled gradients towards N, E, S and W, the same at every site; the diagonal ones
// differ between green and the other colours.
template <class T>
__attribute__((always_inline)) inline void vng_axis_gradients(const Window<T>& p, int* grad) {
  auto d = [&](int y0, int x0, int y1, int x1) { return std::abs(p(y0, x0) - p(y1, x1)); };
  // clang-format off
  grad[0] = 2 * d(-1, 0, 1, 0) + 2 * d(-2, 0, 0, 0) + d(-1, -1, 1, -1) + d(-1, 1, 1, 1) + d(-2, -1, 0, -1) + d(-2, 1, 0, 1);
  grad[1] = 2 * d(0, 1, 0, -1) + 2 * d(0, 2, 0, 0) + d(-1, 1, -1, -1) + d(1, 1, 1, -1) + d(-1, 2, -1, 0) + d(1, 2, 1, 0);
  grad[2] = 2 * d(1, 0, -1, 0) + 2 * d(2, 0, 0, 0) + d(1, 1, -1, 1) + d(1, -1, -1, -1) + d(2, 1, 0, 1) + d(2, -1, 0, -1);
  grad[3] = 2 * d(0, -1, 0, 1) + 2 * d(0, -2, 0, 0) + d(1, -1, 1, 1) + d(-1, -1, -1, 1) + d(1, -2, 1, 0) + d(-1, -2, -1, 0);
  // clang-format on
}

// The two VNG estimates of a pixel of value c from the directions whose gradient lies within the
// threshold: c plus the mean difference of the colours a and b to the pixel's own colour `own`,
// all given as doubled sums per direction.
template <class Own, class A, class B>
__attribute__((always_inline)) inline void vng_estimates(const int* grad, int c, const Own* own, const A* a,
                                                         const B* b, float& est_a, float& est_b) {
  const int limit = vng_limit(grad);
  float s_own = 0, s_a = 0, s_b = 0, n = 0;
  for (int k = 0; k < 8; ++k) {  // selects, not branches, so that rows of sites vectorise
    const float take = 2 * grad[k] <= limit ? 1.f : 0.f;
    s_own += take * static_cast<float>(own[k]), s_a += take * static_cast<float>(a[k]);
    s_b += take * static_cast<float>(b[k]);
    n += take;
  }
  const float scale = 0.5f / n;
  est_a = static_cast<float>(c) + (s_a - s_own) * scale;
  est_b = static_cast<float>(c) + (s_b - s_own) * scale;
}

// VNG at a red or blue pixel: returns (own, green, other) colour.
template <class T>
__attribute__((always_inline)) inline void vng_chroma_site(const Window<T>& p, float& green, float& other) {
  auto d = [&](int y0, int x0, int y1, int x1) { return std::abs(p(y0, x0) - p(y1, x1)); };
  // Gradients, doubled to stay integral: N, E, S, W, then the diagonals.
  int grad[8];
  vng_axis_gradients(p, grad);
  // clang-format off
  grad[4] = 2 * d(-1, 1, 1, -1) + 2 * d(-2, 2, 0, 0) + d(-1, 0, 0, -1) + d(0, 1, 1, 0) + d(-2, 1, -1, 0) + d(-1, 2, 0, 1);  // NE
  grad[5] = 2 * d(1, 1, -1, -1) + 2 * d(2, 2, 0, 0) + d(0, 1, -1, 0) + d(1, 0, 0, -1) + d(1, 2, 0, 1) + d(2, 1, 1, 0);  // SE
  grad[6] = 2 * d(-1, -1, 1, 1) + 2 * d(-2, -2, 0, 0) + d(0, -1, 1, 0) + d(-1, 0, 0, 1) + d(-1, -2, 0, -1) + d(-2, -1, -1, 0);  // NW
  grad[7] = 2 * d(1, -1, -1, 1) + 2 * d(2, -2, 0, 0) + d(1, 0, 0, 1) + d(0, -1, -1, 0) + d(2, -1, 1, 0) + d(1, -2, 0, -1);  // SW
  // clang-format on
  // Doubled sums of (own, green, other) in each direction.
  const int c = p(0, 0);
  // clang-format off
  const int own[8] = {p(-2, 0) + c, c + p(0, 2), c + p(2, 0), p(0, -2) + c,
                      p(-2, 2) + c, c + p(2, 2), p(-2, -2) + c, c + p(2, -2)};
  const float grn[8] = {2.f * p(-1, 0), 2.f * p(0, 1), 2.f * p(1, 0), 2.f * p(0, -1),
                        (p(-2, 1) + p(-1, 0) + p(-1, 2) + p(0, 1)) * 0.5f,
                        (p(0, 1) + p(1, 0) + p(1, 2) + p(2, 1)) * 0.5f,
                        (p(-2, -1) + p(-1, -2) + p(-1, 0) + p(0, -1)) * 0.5f,
                        (p(0, -1) + p(1, -2) + p(1, 0) + p(2, -1)) * 0.5f};
  const int oth[8] = {p(-1, -1) + p(-1, 1), p(-1, 1) + p(1, 1), p(1, -1) + p(1, 1), p(-1, -1) + p(1, -1),
                      2 * p(-1, 1),         2 * p(1, 1),        2 * p(-1, -1),      2 * p(1, -1)};
  // clang-format on
  vng_estimates(grad, c, own, grn, oth, green, other);
}

// VNG at a green pixel: returns the colours of its horizontal and vertical neighbours.
template <class T>
__attribute__((always_inline)) inline void vng_green_site(const Window<T>& p, float& horiz, float& vert) {
  auto d = [&](int y0, int x0, int y1, int x1) { return std::abs(p(y0, x0) - p(y1, x1)); };
  int grad[8];
  vng_axis_gradients(p, grad);
  // clang-format off
  grad[4] = 2 * (d(-1, 1, 1, -1) + d(-2, 2, 0, 0) + d(-2, 1, 0, -1) + d(-1, 2, 1, 0));  // NE
  grad[5] = 2 * (d(1, 1, -1, -1) + d(2, 2, 0, 0) + d(1, 2, -1, 0) + d(2, 1, 0, 1));  // SE
  grad[6] = 2 * (d(-1, -1, 1, 1) + d(-2, -2, 0, 0) + d(-1, -2, 1, 0) + d(-2, -1, 0, 1));  // NW
  grad[7] = 2 * (d(1, -1, -1, 1) + d(2, -2, 0, 0) + d(2, -1, 0, 1) + d(1, -2, -1, 0));  // SW
  // clang-format on
  const int c = p(0, 0);
  // Doubled sums of (horizontal colour, green, vertical colour) in each direction.
  // clang-format off
  const float hor[8] = {(p(-2, -1) + p(-2, 1) + p(0, -1) + p(0, 1)) * 0.5f, 2.f * p(0, 1),
                        (p(0, -1) + p(0, 1) + p(2, -1) + p(2, 1)) * 0.5f,   2.f * p(0, -1),
                        static_cast<float>(p(-2, 1) + p(0, 1)),             static_cast<float>(p(0, 1) + p(2, 1)),
                        static_cast<float>(p(-2, -1) + p(0, -1)),           static_cast<float>(p(0, -1) + p(2, -1))};
  const int grn[8] = {p(-2, 0) + c, c + p(0, 2), c + p(2, 0), p(0, -2) + c,
                      2 * p(-1, 1), 2 * p(1, 1), 2 * p(-1, -1), 2 * p(1, -1)};
  const float ver[8] = {2.f * p(-1, 0), (p(-1, 0) + p(-1, 2) + p(1, 0) + p(1, 2)) * 0.5f,
                        2.f * p(1, 0),  (p(-1, -2) + p(-1, 0) + p(1, -2) + p(1, 0)) * 0.5f,
                        static_cast<float>(p(-1, 0) + p(-1, 2)), static_cast<float>(p(1, 0) + p(1, 2)),
                        static_cast<float>(p(-1, -2) + p(-1, 0)), static_cast<float>(p(1, -2) + p(1, 0))};
  // clang-format on
  vng_estimates(grad, c, grn, hor, ver, horiz, vert);
}

// Green at a red or blue pixel along the flatter direction.
template <class T>
float directional_green(const Window<T>& p, float top) {
  const int c2 = 2 * p(0, 0);
  const int lap_h = c2 - p(0, -2) - p(0, 2), lap_v = c2 - p(-2, 0) - p(2, 0);
  const int dh = std::abs(p(0, -1) - p(0, 1)) + std::abs(lap_h);
  const int dv = std::abs(p(-1, 0) - p(1, 0)) + std::abs(lap_v);
  const float gh = static_cast<float>(p(0, -1) + p(0, 1)) * 0.5f + static_cast<float>(lap_h) * 0.25f;
  const float gv = static_cast<float>(p(-1, 0) + p(1, 0)) * 0.5f + static_cast<float>(lap_v) * 0.25f;
  const float g = dh < dv ? gh : dv < dh ? gv : (gh + gv) * 0.5f;
  return std::min(std::max(g, 0.f), top);
}

// Rounded half up and clamped to T's range.
template <class T>
inline T to_level(float v) {
  const float top = static_cast<float>(std::numeric_limits<T>::max());
  v = v > 0.f ? v : 0.f;
  v = v < top ? v : top;
  return static_cast<T>(static_cast<int>(v + 0.5f));
}

template <class T>
void store(T* d, const Rgb& c, int dcn) {
  if (dcn == 1) {
    d[0] = to_level<T>(static_cast<float>(kLumaB) * c.b + static_cast<float>(kLumaG) * c.g +
                       static_cast<float>(kLumaR) * c.r);
    return;
  }
  d[0] = to_level<T>(c.b), d[1] = to_level<T>(c.g), d[2] = to_level<T>(c.r);
  if (dcn == 4) d[3] = std::numeric_limits<T>::max();
}

// The VNG estimates of the sites x = parity, parity + 2, ... of one row, all of one kind: loops that
// vectorise with strided loads (left to the baseline instruction set: AVX2's gathers ran slower).
template <class T>
__attribute__((always_inline)) inline void vng_sites(const T* const* rows, int w, int parity, bool chroma, float* e1,
                                                     float* e2) {
  if (chroma) {
    for (int x = parity; x < w; x += 2) vng_chroma_site(Window<T>{rows, x + kPad}, e1[x], e2[x]);
  } else {
    for (int x = parity; x < w; x += 2) vng_green_site(Window<T>{rows, x + kPad}, e1[x], e2[x]);
  }
}

// VNG row by row: the two estimates of every pixel (green and the other colour at red and blue
// sites, the horizontal and vertical neighbours' colours at green sites) in one pass per parity
// of x, where every site is of one kind, then the pixels.
template <class T>
void vng_rows(const Mat& padded, Mat& dst, const Pattern& pat, int dcn) {
  const int w = dst.cols;
  auto band = [&](int y0, int y1) {
    std::vector<float> first(static_cast<size_t>(w)), second(static_cast<size_t>(w));
    float* e1 = first.data();
    float* e2 = second.data();
    const T* rows[2 * kPad + 1];
    for (int y = y0; y < y1; ++y) {
      for (int k = 0; k <= 2 * kPad; ++k) rows[k] = row_of<T>(padded, y + k);
      for (int parity = 0; parity < 2; ++parity) {
        const Site site = pat.site(y, parity);
        vng_sites(rows, w, parity, site == kRed || site == kBlue, e1, e2);
      }
      const T* own = rows[kPad] + kPad;
      T* d = row_of<T>(dst, y);
      for (int x = 0; x < w; ++x) {
        const float c = static_cast<float>(own[x]);
        Rgb out;
        switch (pat.site(y, x)) {
          case kRed:
            out = Rgb{c, e1[x], e2[x]};
            break;
          case kBlue:
            out = Rgb{e2[x], e1[x], c};
            break;
          case kGreenInRedRow:
            out = Rgb{e1[x], c, e2[x]};
            break;
          default:
            out = Rgb{e2[x], c, e1[x]};
            break;
        }
        store(d + x * dcn, out, dcn);
      }
    }
  };
  run_row_bands(dst.rows, static_cast<size_t>(w) * 64, RowBandFn(band));
}

// Bilinear in integers: means rounded half up, grey from them in 16-bit fixed point.
template <class T>
void bilinear_rows(const Mat& padded, Mat& dst, const Pattern& pat, int dcn) {
  constexpr int kShift = 16;
  constexpr int64_t kB = 7471, kG = 38470, kR = (1 << kShift) - kB - kG;  // 0.114, 0.587, 0.299
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const T* up = row_of<T>(padded, y + kPad - 1) + kPad;
      const T* mid = row_of<T>(padded, y + kPad) + kPad;
      const T* dn = row_of<T>(padded, y + kPad + 1) + kPad;
      T* d = row_of<T>(dst, y);
      for (int x = 0; x < dst.cols; ++x, d += dcn) {
        const int c = mid[x];
        const int cross = (up[x] + dn[x] + mid[x - 1] + mid[x + 1] + 2) >> 2;
        const int diag = (up[x - 1] + up[x + 1] + dn[x - 1] + dn[x + 1] + 2) >> 2;
        const int horiz = (mid[x - 1] + mid[x + 1] + 1) >> 1, vert = (up[x] + dn[x] + 1) >> 1;
        int r, g, b;
        switch (pat.site(y, x)) {
          case kRed:
            r = c, g = cross, b = diag;
            break;
          case kBlue:
            r = diag, g = cross, b = c;
            break;
          case kGreenInRedRow:
            r = horiz, g = c, b = vert;
            break;
          default:
            r = vert, g = c, b = horiz;
            break;
        }
        if (dcn == 1) {
          d[0] = static_cast<T>((kB * b + kG * g + kR * r + (1 << (kShift - 1))) >> kShift);
          continue;
        }
        d[0] = static_cast<T>(b), d[1] = static_cast<T>(g), d[2] = static_cast<T>(r);
        if (dcn == 4) d[3] = std::numeric_limits<T>::max();
      }
    }
  };
  run_row_bands(dst.rows, static_cast<size_t>(dst.cols) * 32, RowBandFn(band));
}

template <class T>
void edge_aware(const Mat& padded, Mat& dst, const Pattern& pat, int dcn) {
  const int h = dst.rows, w = dst.cols;
  const float top = static_cast<float>(std::numeric_limits<T>::max());
  const size_t gstep = static_cast<size_t>(w) + 2;
  // Rows are done in chunks: first the green plane of the chunk and the row on each side (with a
  // mirrored border of one pixel), then red and blue as differences to green.
  constexpr int kChunk = 32;
  auto band = [&](int y0, int y1) {
    std::vector<float> green(static_cast<size_t>(kChunk + 2) * gstep);
    const T* rows[2 * kPad + 1];
    for (int c0 = y0; c0 < y1; c0 += kChunk) {
      const int c1 = std::min(c0 + kChunk, y1);
      for (int gy = c0 - 1; gy <= c1; ++gy) {
        const int y = mirror(gy, h);
        for (int k = 0; k <= 2 * kPad; ++k) rows[k] = row_of<T>(padded, y + k);
        float* g = green.data() + static_cast<size_t>(gy - c0 + 1) * gstep;
        for (int x = 0; x < w; ++x) {
          const Window<T> p{rows, x + kPad};
          const Site s = pat.site(y, x);
          g[x + 1] = s == kRed || s == kBlue ? directional_green(p, top) : static_cast<float>(p(0, 0));
        }
        g[0] = g[mirror(-1, w) + 1], g[w + 1] = g[mirror(w, w) + 1];
      }
      for (int y = c0; y < c1; ++y) {
        for (int k = 0; k <= 2 * kPad; ++k) rows[k] = row_of<T>(padded, y + k);
        const float* gr[3];
        for (int k = 0; k < 3; ++k) gr[k] = green.data() + static_cast<size_t>(y - c0 + k) * gstep;
        T* d = row_of<T>(dst, y);
        for (int x = 0; x < w; ++x) {
          const Window<T> p{rows, x + kPad};
          auto g = [&](int dy, int dx) { return gr[dy + 1][x + 1 + dx]; };
          auto diff = [&](int dy, int dx) { return static_cast<float>(p(dy, dx)) - g(dy, dx); };
          const float gc = g(0, 0), c = static_cast<float>(p(0, 0));
          const float horiz = gc + (diff(0, -1) + diff(0, 1)) * 0.5f, vert = gc + (diff(-1, 0) + diff(1, 0)) * 0.5f;
          const float diag = gc + (diff(-1, -1) + diff(-1, 1) + diff(1, -1) + diff(1, 1)) * 0.25f;
          Rgb out;
          switch (pat.site(y, x)) {
            case kRed:
              out = Rgb{c, gc, diag};
              break;
            case kBlue:
              out = Rgb{diag, gc, c};
              break;
            case kGreenInRedRow:
              out = Rgb{horiz, c, vert};
              break;
            default:
              out = Rgb{vert, c, horiz};
              break;
          }
          store(d + x * dcn, out, dcn);
        }
      }
    }
  };
  run_row_bands(h, static_cast<size_t>(w) * 96, RowBandFn(band));
}

template <class T>
void demosaic(const Mat& src, Mat& dst, const Conversion& c, const Pattern& pat) {
  const Mat padded = detail::padded(src, kPad, kPad, kPad, kPad, kBorderReflect101);
  dst.create(src.rows, src.cols, OV_MAKETYPE(src.depth(), c.dcn));
  switch (c.variant) {
    case kBayerVNG:
      vng_rows<T>(padded, dst, pat, c.dcn);
      break;
    case kBayerEA:
      edge_aware<T>(padded, dst, pat, c.dcn);
      break;
    default:
      bilinear_rows<T>(padded, dst, pat, c.dcn);
      break;
  }
}

}  // namespace

void convert_bayer(const Mat& src, Mat& dst, const Conversion& c, int red_row, int red_col) {
  if (src.rows < 2 || src.cols < 2) {
    throw_arguments_error("a Bayer image has at least 2 rows and 2 columns", "ovix::demosaicing");
  }
  const Pattern pat{red_row, red_col};
  if (src.depth() == OV_8U) {
    demosaic<uint8_t>(src, dst, c, pat);
  } else {
    demosaic<uint16_t>(src, dst, c, pat);
  }
}

}  // namespace color
}  // namespace detail
}  // namespace ovix
