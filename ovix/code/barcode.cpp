// The barcode readers.  A region is read from a few scan lines across its bars: the region is
// sampled upright, cut into num_scanlines bands along the bars and each band averaged into one
// line, then the lines are read together; lines of one symbol must agree.  Without a required
// quiet zone the lines are padded with the light of their ends (at most the sample's light
// level), so a region cut tight at the outer bars still reads.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "code/detail/bar_patterns.h"
#include "code/detail/barcode_region.h"
#include "code/detail/symbol_reader.h"
#include "engine/fit/parabola.h"
#include "ovix/arithm/arithmetic.h"
#include "ovix/arithm/layout.h"
#include "ovix/arithm/reduce.h"
#include "ovix/code/code.h"
#include "ovix/imgproc/morphology.h"
#include "ovix/imgproc/warp.h"

namespace ovix {

using code::detail::ReadOptions;
using code::detail::SymbolRead;
using GPoint = meridex::geometry::Point2f;
using meridex::geometry::RotateRect2f;

namespace {

constexpr int kFirstType = kBarTypeCode128;
constexpr int kLastType = kBarTypeUPCE;
constexpr unsigned kSymbologyOf[] = {0,
                                     code::detail::kSymbolCode128,
                                     code::detail::kSymbolCode39,
                                     code::detail::kSymbolCode93,
                                     code::detail::kSymbolEAN13,
                                     code::detail::kSymbolEAN8,
                                     code::detail::kSymbolUPCA,
                                     code::detail::kSymbolUPCE};

BarType type_of(code::detail::Symbology s) {
  for (int t = kFirstType; t <= kLastType; ++t)
    if (kSymbologyOf[t] == s) return static_cast<BarType>(t);
  return kBarTypeNone;
}

// A region larger than this (pixels per side or in all) is not sampled: no image the library
// reads holds a symbol that large, and the sampling would allocate it.
constexpr double kMaxRegionSide = 1 << 15;
constexpr double kMaxRegionArea = 1 << 26;
// The most thin scan lines a region is read on again where its banded lines fail.
constexpr int kMaxThinLines = 128;

bool usable_region(const RotateRect2f& r) {
  const double v[] = {r.center.x, r.center.y, r.size.w, r.size.h, r.radian.radian};
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return r.size.w >= 4 && r.size.h >= 1 && r.size.w <= kMaxRegionSide && r.size.h <= kMaxRegionSide &&
         double(r.size.w) * r.size.h <= kMaxRegionArea;
}

// The light level of the pixels of a sample: a high percentile, so a few specks do not set it;
// where `inside` is given, of the pixels it marks only (255 when it marks none).
unsigned char light_level(const Mat& upright, const Mat* inside = nullptr) {
  std::array<unsigned, 256> hist{};
  uint64_t total = 0;
  for (int y = 0; y < upright.rows; ++y) {
    const unsigned char* p = upright.ptr(y);
    const unsigned char* m = inside ? inside->ptr(y) : nullptr;
    for (int x = 0; x < upright.cols; ++x)
      if (!m || m[x]) {
        ++hist[p[x]];
        ++total;
      }
  }
  uint64_t seen = 0;
  for (int v = 255; v >= 0; --v) {
    seen += hist[v];
    if (seen * 20 >= total && total > 0) return static_cast<unsigned char>(v);
  }
  return 255;
}

// Samples a region upright with its bars dark: a symbol of light bars on a dark ground is sampled
// negated.  Outside the image counts as dark, or with `outside_light` as the light level of the
// part inside, the shade of a quiet zone: a symbol whose bars come close to the border then keeps
// the quiet zone it shows.  (Bilinear sampling is linear in the outside value, so the samples
// with outside 0 and 255 give every pixel's inside share and its value for any outside shade.)
void sample_bars(const Mat& gray, const RotateRect2f& region, bool inverted, bool outside_light, Mat& out) {
  code::detail::sample_upright(gray, region, 0, inverted ? 255 : 0, out);
  if (inverted) bitwise_not(out, out);
  if (!outside_light) return;
  Mat other;
  code::detail::sample_upright(gray, region, 0, inverted ? 0 : 255, other);
  if (inverted) bitwise_not(other, other);
  Mat inside(out.rows, out.cols, OV_8UC1);
  bool all_inside = true;
  for (int y = 0; y < out.rows; ++y) {
    const unsigned char* a = out.ptr(y);
    const unsigned char* b = other.ptr(y);
    unsigned char* m = inside.ptr(y);
    for (int x = 0; x < out.cols; ++x) {
      m[x] = a[x] == b[x];
      all_inside = all_inside && m[x];
    }
  }
  if (all_inside) return;
  const int light = light_level(out, &inside);
  for (int y = 0; y < out.rows; ++y) {
    unsigned char* a = out.ptr(y);
    const unsigned char* b = other.ptr(y);
    for (int x = 0; x < out.cols; ++x) a[x] = static_cast<unsigned char>(a[x] + ((b[x] - a[x]) * light + 127) / 255);
  }
}

// The region moved along its width (by less than half a pixel) so that the sample's columns fall
// on pixel centres, where its width runs along the pixel grid (to half a pixel over its height):
// a sample between two pixels averages them, and blurs elements of a few pixels.
RotateRect2f on_pixel_grid(const RotateRect2f& region) {
  const code::detail::RegionFrame f = code::detail::frame_of(region);
  const int axis = std::fabs(f.ex[0]) >= std::fabs(f.ex[1]) ? 0 : 1;
  if (!(std::fabs(f.ex[1 - axis]) * region.size.h <= 1.0)) return region;
  const GPoint first = f.at(0.5, region.size.h / 2);  // the first column's centre, mid-height
  const double at = axis == 0 ? first.x : first.y;
  const double shift = (std::round(at) - at) / f.ex[axis];
  return RotateRect2f(GPoint(static_cast<float>(region.center.x + shift * f.ex[0]),
                             static_cast<float>(region.center.y + shift * f.ex[1])),
                      region.size, region.radian);
}

// Averages the rows of `upright` in `count` equal bands into the rows of a count x cols line
// image placed at column `pad` of a wider image, each line padded on either side with the
// lightest of its own first (last) `reach` samples, at most `fill` (with `reach` 0, `fill`): a
// line whose end lies in a shaded quiet zone (uneven light, a curved pack) runs on into the pad
// without a step there, which would read as an edge; a line cut tight at its outer bars still
// has the spaces next to them within reach.
Mat band_lines(const Mat& upright, int count, int pad, unsigned char fill, int reach) {
  count = std::max(1, std::min(count, upright.rows));
  Mat bands, lines;
  resize(upright, bands, Size(upright.cols, count), 0, 0, kInterArea);
  copy_make_border(bands, lines, 0, 0, pad, pad, kBorderConstant, Scalar::all(fill));
  const int n = std::max(1, std::min(bands.cols, reach));
  for (int y = 0; y < lines.rows && pad > 0 && reach > 0; ++y) {
    const unsigned char* b = bands.ptr(y);
    unsigned char* q = lines.ptr(y);
    const unsigned char left = std::min(fill, *std::max_element(b, b + n));
    const unsigned char right = std::min(fill, *std::max_element(b + bands.cols - n, b + bands.cols));
    std::fill(q, q + pad, left);
    std::fill(q + pad + bands.cols, q + lines.cols, right);
  }
  return lines;
}

// Sharpens the lines along x (against blur wider than a module): 2 p - (left + right) / 2.
Mat sharpened(const Mat& lines) {
  Mat out = lines.clone();
  for (int y = 0; y < lines.rows; ++y) {
    const unsigned char* p = lines.ptr(y);
    unsigned char* q = out.ptr(y);
    for (int x = 1; x + 1 < lines.cols; ++x) {
      const int v = 2 * p[x] - (p[x - 1] + p[x + 1]) / 2;
      q[x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
  }
  return out;
}

// The level halfway between each line's local darkest and lightest values (over `window` pixels
// each way), which follows uneven light and keeps blurred narrow elements; where the line is
// flat, the line's own midpoint.
Mat local_midlevels(const Mat& lines, int window) {
  const Mat span = get_structuring_element(kMorphologyRect, Size(2 * window + 1, 1));
  Mat local_lo, local_hi;
  erode(lines, local_lo, span, Point(-1, -1), 1, kBorderReplicate);
  dilate(lines, local_hi, span, Point(-1, -1), 1, kBorderReplicate);
  Mat out(lines.rows, lines.cols, OV_8UC1);
  for (int y = 0; y < lines.rows; ++y) {
    const unsigned char* p = lines.ptr(y);
    const unsigned char* lo = local_lo.ptr(y);
    const unsigned char* hi = local_hi.ptr(y);
    unsigned char* q = out.ptr(y);
    const auto [lo_it, hi_it] = std::minmax_element(p, p + lines.cols);
    const int mid = (*lo_it + *hi_it) / 2;
    const int flat = std::max(16, (*hi_it - *lo_it) / 4);
    for (int x = 0; x < lines.cols; ++x)
      q[x] = static_cast<unsigned char>((hi[x] - lo[x]) < flat ? mid : (lo[x] + hi[x]) / 2);
  }
  return out;
}

// Each line thresholded at its local mid-level (local_midlevels).
Mat binarized(const Mat& lines, int window) {
  const Mat level = local_midlevels(lines, window);
  Mat out(lines.rows, lines.cols, OV_8UC1);
  for (int y = 0; y < lines.rows; ++y) {
    const unsigned char* p = lines.ptr(y);
    const unsigned char* t = level.ptr(y);
    unsigned char* q = out.ptr(y);
    for (int x = 0; x < lines.cols; ++x) q[x] = p[x] < t[x] ? 0 : 255;
  }
  return out;
}

// An edge of a line: where it crosses between light and dark, to a fraction of a pixel (the
// line's sample x covers [x, x + 1)), and its signed strength (negative light to dark).
struct LineEdge {
  double x;
  int strength;
};

// The edges of a line of `cols` samples: local extremes of the difference between neighbours,
// placed to a fraction of a pixel by a parabola, strong against the local contrast (over `window`
// pixels each way), alternating (of two in a row of one direction the stronger stays).  `d` is
// scratch of cols entries.
void line_edges(const unsigned char* p, int cols, int window, std::vector<int>& d, std::vector<LineEdge>& edges) {
  for (int x = 0; x + 1 < cols; ++x) d[x] = int(p[x + 1]) - int(p[x]);
  d[cols - 1] = 0;
  edges.clear();
  for (int x = 1; x + 1 < cols; ++x) {
    const int v = d[x];
    const bool peak = (v > 0 && v >= d[x - 1] && v > d[x + 1]) || (v < 0 && v <= d[x - 1] && v < d[x + 1]);
    if (!peak) continue;
    int local = 0;
    for (int k = std::max(0, x - window); k < std::min(cols, x + window + 1); ++k) local = std::max(local, std::abs(d[k]));
    if (std::abs(v) < std::max(6, local / 4)) continue;
    const double sign = v > 0 ? 1.0 : -1.0;
    const double shift = fit::detail::parabola_top(sign * d[x - 1], sign * v, sign * d[x + 1], 0.5).offset;
    const LineEdge e{x + 0.5 + shift, v};
    if (!edges.empty() && (edges.back().strength > 0) == (v > 0)) {
      if (std::abs(v) > std::abs(edges.back().strength)) edges.back() = e;
    } else {
      edges.push_back(e);
    }
  }
}

// The edges of a line of `cols` samples where it crosses its local mid-level `level`
// (local_midlevels), placed to a fraction of a pixel between the samples either side: where the
// binarized line switches.  Thresholding moves both edges of an element alike, so the distances
// between like edges keep even where blur merges the slopes of narrow elements.
void level_crossings(const unsigned char* p, const unsigned char* level, int cols, std::vector<LineEdge>& edges) {
  edges.clear();
  for (int x = 0; x + 1 < cols; ++x) {
    const int a = int(p[x]) - int(level[x]), b = int(p[x + 1]) - int(level[x + 1]);
    if ((a < 0) == (b < 0)) continue;
    const int rise = int(p[x + 1]) - int(p[x]);
    edges.push_back({x + 0.5 + double(a) / (a - b), b < 0 ? std::min(-1, rise) : std::max(1, rise)});
  }
}

// Each line redrawn from its edges (line_edges) at `scale` times the sampling.  Blur moves
// neither edge of an element, so narrow elements keep their width where a threshold would shrink
// or drop them.
Mat edge_rendered(const Mat& lines, int window, int scale) {
  const int cols = lines.cols;
  Mat out(lines.rows, cols * scale, OV_8UC1);
  std::vector<int> d(cols);
  std::vector<LineEdge> edges;
  for (int y = 0; y < lines.rows; ++y) {
    line_edges(lines.ptr(y), cols, window, d, edges);
    unsigned char* q = out.ptr(y);
    // Light up to the first falling edge; then each edge switches.
    bool dark = !edges.empty() && edges.front().strength > 0;
    size_t next = 0;
    for (int x = 0; x < cols * scale; ++x) {
      const double at = (x + 0.5) / scale;
      while (next < edges.size() && edges[next].x <= at) dark = edges[next++].strength < 0;
      q[x] = dark ? 0 : 255;
    }
  }
  return out;
}

// A two-width symbology (Code 39) redrawn with ideal widths: the runs between the quiet zones of
// each binary line fall into a narrow and a wide group (two-means on their lengths), drawn 4 and
// 10 pixels wide.  Blur narrows the gap between the groups (narrow elements spread, wide ones
// shrink) until the decoder cannot tell them apart; the grouping still can.
Mat two_width_redrawn(const Mat& binary) {
  constexpr int kNarrow = 4, kWide = 10, kQuiet = 40;
  int width = 0;
  std::vector<std::pair<bool, int>> runs;
  std::vector<std::vector<unsigned char>> drawn(binary.rows);
  for (int y = 0; y < binary.rows; ++y) {
    const unsigned char* p = binary.ptr(y);
    runs.clear();
    int start = 0;
    for (int x = 1; x <= binary.cols; ++x)
      if (x == binary.cols || p[x] != p[start]) {
        runs.emplace_back(p[start] == 0, x - start);
        start = x;
      }
    std::vector<unsigned char>& out = drawn[y];
    out.assign(kQuiet, 255);
    if (runs.size() >= 5) {
      std::vector<int> lengths;
      for (size_t i = 1; i + 1 < runs.size(); ++i) lengths.push_back(runs[i].second);
      double lo = *std::min_element(lengths.begin(), lengths.end());
      double hi = *std::max_element(lengths.begin(), lengths.end());
      for (int iteration = 0; iteration < 10; ++iteration) {
        const double split = (lo + hi) / 2;
        double sum_lo = 0, sum_hi = 0;
        int n_lo = 0, n_hi = 0;
        for (int l : lengths) (l < split ? (sum_lo += l, ++n_lo) : (sum_hi += l, ++n_hi));
        if (n_lo == 0 || n_hi == 0) break;
        lo = sum_lo / n_lo;
        hi = sum_hi / n_hi;
      }
      const double split = (lo + hi) / 2;
      for (size_t i = 1; i + 1 < runs.size(); ++i)
        out.insert(out.end(), runs[i].second < split ? kNarrow : kWide, runs[i].first ? 0 : 255);
    }
    out.insert(out.end(), kQuiet, 255);
    width = std::max<int>(width, static_cast<int>(out.size()));
  }
  Mat image(binary.rows, width, OV_8UC1, Scalar::all(255));
  for (int y = 0; y < binary.rows; ++y) std::copy(drawn[y].begin(), drawn[y].end(), image.ptr(y));
  return image;
}

// The check character Code 39 appends: the sum of the characters' values modulo 43 (none for a
// text outside the 43 characters, as read in full-ASCII form).
std::string code39_check_character(const std::string& text) {
  static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
  int sum = 0;
  for (char c : text) {
    const char* at = std::strchr(kAlphabet, c);
    if (c == 0 || !at) return std::string();
    sum += static_cast<int>(at - kAlphabet);
  }
  return std::string(1, kAlphabet[sum % 43]);
}

// Doubles the lines' sampling along x (linear, the last sample repeated), for modules near one
// pixel: sample 2x is the line's x, sample 2x + 1 halfway to the next.
Mat doubled(const Mat& lines) {
  Mat m(2, 3, OV_64FC1, Scalar::all(0));
  reinterpret_cast<double*>(m.ptr(0))[0] = 2.0;
  reinterpret_cast<double*>(m.ptr(1))[1] = 1.0;
  Mat out;
  warp_affine(lines, out, m, Size(lines.cols * 2, lines.rows), kInterLinear, kBorderReplicate);
  return out;
}

// Rows of the upright sample that carry the symbol's bars between columns x0 and x1: the longest
// run of rows whose edge energy reaches half the strong rows' level.
void bar_rows(const Mat& upright, int x0, int x1, int& top, int& bottom) {
  top = 0;
  bottom = upright.rows;
  x0 = std::max(0, x0);
  x1 = std::min(upright.cols - 1, x1);
  if (x1 - x0 < 2) return;
  std::vector<double> energy(upright.rows);
  for (int y = 0; y < upright.rows; ++y) {
    const unsigned char* p = upright.ptr(y);
    double e = 0;
    for (int x = x0; x < x1; ++x) e += std::abs(int(p[x + 1]) - int(p[x]));
    energy[y] = e;
  }
  // The strong rows' level: the third strongest row's (a stray line or two aside), whatever share
  // of the rows the bars fill.
  std::vector<double> sorted = energy;
  const size_t k = std::min<size_t>(2, sorted.size() - 1);
  std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end(), std::greater<double>());
  const double level = 0.5 * sorted[k];
  int best_len = 0;
  for (int y = 0; y < upright.rows;) {
    if (energy[y] < level) {
      ++y;
      continue;
    }
    int end = y;
    while (end < upright.rows && energy[end] >= level) ++end;
    if (end - y > best_len) {
      best_len = end - y;
      top = y;
      bottom = end;
    }
    y = end;
  }
}

// Whether the line holds a light zone of `width` pixels on both sides of [x0, x1).
bool has_quiet_zones(const Mat& line, int x0, int x1, double width) {
  const unsigned char* p = line.ptr(0);
  int lo = 255, hi = 0;
  for (int x = std::max(0, x0); x < std::min(line.cols, x1); ++x) {
    lo = std::min<int>(lo, p[x]);
    hi = std::max<int>(hi, p[x]);
  }
  const int threshold = (lo + hi) / 2;
  const int w = static_cast<int>(std::ceil(width));
  if (x0 - w < 0 || x1 + w > line.cols) return false;
  for (int x = x0 - w; x < x0 - 1; ++x)
    if (p[x] < threshold) return false;
  for (int x = x1 + 1; x < x1 + w; ++x)
    if (p[x] < threshold) return false;
  return true;
}

// The narrowest element of the symbol between x0 and x1 on the line: one module in every
// symbology read here.
double module_width(const Mat& line, int x0, int x1) {
  const unsigned char* p = line.ptr(0);
  x0 = std::max(0, x0);
  x1 = std::min(line.cols, x1);
  int lo = 255, hi = 0;
  for (int x = x0; x < x1; ++x) {
    lo = std::min<int>(lo, p[x]);
    hi = std::max<int>(hi, p[x]);
  }
  const int threshold = (lo + hi) / 2;
  std::vector<int> runs;
  int start = x0;
  for (int x = x0 + 1; x <= x1; ++x)
    if (x == x1 || (p[x] < threshold) != (p[start] < threshold)) {
      runs.push_back(x - start);
      start = x;
    }
  if (runs.size() < 3) return (x1 - x0) / 20.0;
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 10];
}

// The column means of rows [begin, end) of an upright sample.
std::vector<double> column_means(const Mat& upright, int begin, int end) {
  Mat mean;
  reduce(upright.row_range(begin, end), mean, 0, kReduceAvg, OV_64F);
  const double* p = reinterpret_cast<const double*>(mean.ptr(0));
  return std::vector<double>(p, p + mean.cols);
}

// The shift (pixels, to a fraction) that best carries line a's edges onto line b's, within
// +-reach.
double edge_shift(const std::vector<double>& a, const std::vector<double>& b, int reach) {
  const int n = static_cast<int>(a.size());
  std::vector<double> score(2 * reach + 1, 0.0);
  for (int s = -reach; s <= reach; ++s) {
    double sum = 0;
    for (int x = std::max(1, 1 - s); x < std::min(n, n - s); ++x) sum += (a[x] - a[x - 1]) * (b[x + s] - b[x + s - 1]);
    score[s + reach] = sum;
  }
  const int best = static_cast<int>(std::max_element(score.begin(), score.end()) - score.begin());
  if (best == 0 || best == 2 * reach) return best - reach;
  return best - reach + fit::detail::parabola_top(score[best - 1], score[best], score[best + 1], 0.5).offset;
}

// The area of a symbol read in `area` (its width across the bars), to a fraction of a pixel: turned
// until the bars' edges in its upper and lower halves line up, then cut at the outer edges of the
// first and last bars (where the mean line crosses halfway between the quiet zone's light and the
// bars' dark) and at the rows that carry the bars.
RotateRect2f refined_bar_area(const Mat& gray, RotateRect2f area, bool inverted) {
  const int reach = 12;  // pixels of quiet zone looked at beyond each end
  for (int pass = 0; pass < 2; ++pass) {
    RotateRect2f wide = area;
    wide.size.w += 2 * reach;
    if (!usable_region(wide) || wide.size.h < 8) return area;
    Mat upright;
    sample_bars(gray, wide, inverted, true, upright);
    const int rows = upright.rows;
    const int band = std::max(2, rows * 2 / 5);
    const std::vector<double> upper = column_means(upright, rows / 2 - band, rows / 2);
    const std::vector<double> lower = column_means(upright, rows / 2, rows / 2 + band);
    const double shift = edge_shift(upper, lower, std::max(1, band / 4));
    const double turn = -std::atan2(shift, band);
    area = RotateRect2f(area.center, area.size, meridex::geometry::Radian(static_cast<float>(area.radian.radian + turn)));
  }
  // The rows of the bars and the ends of the first and last bar, in the turned frame, sampled a
  // few rows beyond the area so that the bars' ends show.
  RotateRect2f wide = area;
  wide.size.w += 2 * reach;
  const int grow = std::max(4, static_cast<int>(area.size.h / 4));
  wide.size.h += 2 * grow;
  if (!usable_region(wide)) return area;
  Mat upright;
  sample_bars(gray, wide, inverted, true, upright);
  int top = 0, bottom = upright.rows;
  bar_rows(upright, reach, upright.cols - reach, top, bottom);
  if (bottom - top < 2) return area;
  const std::vector<double> line = column_means(upright, top, bottom);
  const auto [lo_it, hi_it] = std::minmax_element(line.begin(), line.end());
  const double level = 0.5 * (*lo_it + *hi_it);
  const int n = static_cast<int>(line.size());
  int first = 0, last = n - 1;
  while (first < n && line[first] >= level) ++first;
  while (last >= 0 && line[last] >= level) --last;
  if (first <= 0 || last >= n - 1 || last <= first) return area;
  // Columns are sampled at frame distances x + 0.5; the crossings between samples.
  const double u0 = first - 0.5 + (line[first - 1] - level) / (line[first - 1] - line[first]) + 0.5;
  const double u1 = last + 0.5 + (line[last + 1] - level) / (line[last + 1] - line[last]) * -1.0 + 0.5;
  // A leaning symbol's bars slant against its length: the rectangle follows the length, the line
  // through the middles of the bars at either end.
  const int third = static_cast<int>((u1 - u0) / 3);
  int top0 = top, bottom0 = bottom, top1 = top, bottom1 = bottom;
  double lean = 0;
  if (third >= 4) {
    bar_rows(upright, static_cast<int>(u0), static_cast<int>(u0) + third, top0, bottom0);
    bar_rows(upright, static_cast<int>(u1) - third, static_cast<int>(u1), top1, bottom1);
    lean = std::atan2(0.5 * (top1 + bottom1 - top0 - bottom0), u1 - u0 - third);
    if (!(std::fabs(lean) < 0.1)) lean = 0;
  }
  const code::detail::RegionFrame f = code::detail::frame_of(wide);
  const GPoint mid = f.at(0.5 * (u0 + u1), 0.25 * (top0 + bottom0 + top1 + bottom1));
  const double height = 0.5 * (bottom0 - top0 + bottom1 - top1);
  return RotateRect2f(mid, meridex::geometry::Size2f(static_cast<float>((u1 - u0) / std::cos(lean)), static_cast<float>(height)),
                      meridex::geometry::Radian(static_cast<float>(area.radian.radian + lean)));
}

}  // namespace

// ---- the multi-type reader ------------------------------------------------------------------

class BarcodeReader::Settings {
 public:
  Settings() {
    params[kBarTypeCode128] = std::make_shared<BarDecodeParamCode128>();
    params[kBarTypeCode39] = std::make_shared<BarDecodeParamCode39>();
    params[kBarTypeCode93] = std::make_shared<BarDecodeParamCode93>();
    params[kBarTypeEAN13] = std::make_shared<BarDecodeParamEAN13>();
    params[kBarTypeEAN8] = std::make_shared<BarDecodeParamEAN8>();
    params[kBarTypeUPCA] = std::make_shared<BarDecodeParamUPCA>();
    params[kBarTypeUPCE] = std::make_shared<BarDecodeParamUPCE>();
  }
  std::vector<BarType> types;
  std::shared_ptr<BarDecodeParam> params[kLastType + 1];
  BarDecodeModelType model = kBarDecodeModelTypeStandard;
  int num_scanlines = 16;

  // The types to read: the list, or all when it is empty or holds kBarTypeNone.
  std::vector<int> active_types() const {
    std::vector<int> out;
    bool all = types.empty();
    for (BarType t : types) all = all || t == kBarTypeNone;
    for (int t = kFirstType; t <= kLastType; ++t)
      if (all || std::find(types.begin(), types.end(), static_cast<BarType>(t)) != types.end()) out.push_back(t);
    return out;
  }
};

class BarcodeReader::Decoder {
 public:
  // Reads one region of a gray image; fills result and answers whether a symbol was read.
  static bool read(const Settings& settings, const Mat& gray, const RotateRect2f& region, BarcodeResult& result);

 private:
  struct Attempt {
    bool quiet_zone;
    unsigned symbologies;
    const BarDecodeParamCode39* code39;
    bool inverted;  // light bars on a dark ground
  };
  static bool read_oriented(const Settings& settings, const Mat& gray, const RotateRect2f& region,
                            const Attempt& attempt, BarcodeResult& result);
};

bool BarcodeReader::Decoder::read(const Settings& settings, const Mat& gray, const RotateRect2f& given,
                                  BarcodeResult& result) {
  result.score = 0.0f;
  result.code_string.clear();
  result.barcode_type = kBarTypeNone;
  result.region = given;
  if (!usable_region(given)) {
    result.error_msg = "the region is empty, too large or not finite";
    return false;
  }
  // Only the part over the image is read (a symbol near the border is sampled up to it).
  const RotateRect2f region = code::detail::clipped_to_image(gray, given);
  if (!usable_region(region)) {
    result.error_msg = "the region lies outside the image";
    return false;
  }
  // Types needing a quiet zone are read apart from the others.
  const BarDecodeParamCode39* code39 = nullptr;
  unsigned padded = 0, framed = 0;
  for (int t : settings.active_types()) {
    const BarDecodeParam* p = settings.params[t].get();
    (p && p->enable_quiet_zone ? framed : padded) |= kSymbologyOf[t];
    if (t == kBarTypeCode39) code39 = dynamic_cast<const BarDecodeParamCode39*>(p);
  }
  // The region's width should run across the bars; the axis along which the sample changes
  // most is the reading axis.
  RotateRect2f oriented = region;
  {
    Mat sample;
    code::detail::sample_upright(gray, region, 0, 0, sample);
    double along = 0, across = 0;
    for (int y = 0; y + 1 < sample.rows; ++y) {
      const unsigned char* p = sample.ptr(y);
      const unsigned char* q = sample.ptr(y + 1);
      for (int x = 0; x + 1 < sample.cols; ++x) {
        along += std::abs(int(p[x + 1]) - int(p[x]));
        across += std::abs(int(q[x]) - int(p[x]));
      }
    }
    if (across > along)
      oriented = RotateRect2f(region.center, meridex::geometry::Size2f(region.size.h, region.size.w),
                              meridex::geometry::Radian(static_cast<float>(region.radian.radian + M_PI / 2)));
  }
  std::vector<RotateRect2f> axes = {oriented};
  if (settings.model == kBarDecodeModelTypeAdvance)
    axes.push_back(RotateRect2f(oriented.center, meridex::geometry::Size2f(oriented.size.h, oriented.size.w),
                                meridex::geometry::Radian(static_cast<float>(oriented.radian.radian + M_PI / 2))));
  // Dark bars on a light ground are read first; a symbol of the other polarity (light bars on a
  // dark label) only when no reading of the usual one succeeds.
  for (bool inverted : {false, true})
    for (const RotateRect2f& axis : axes) {
      if (!usable_region(axis)) continue;
      if (padded && read_oriented(settings, gray, axis, {false, padded, code39, inverted}, result)) return true;
      if (framed && read_oriented(settings, gray, axis, {true, framed, code39, inverted}, result)) return true;
    }
  result.error_msg = "no barcode of the listed types reads in the region";
  return false;
}

bool BarcodeReader::Decoder::read_oriented(const Settings& settings, const Mat& gray, const RotateRect2f& region,
                                           const Attempt& attempt, BarcodeResult& result) {
  // With a required quiet zone the sample reaches a quarter of the region's length beyond each
  // end (outside the image counts as dark, so a symbol cut by the border has none); otherwise a
  // few pixels, and the lines are padded with the light of their ends.
  const int reach = attempt.quiet_zone ? static_cast<int>(std::ceil(region.size.w / 4)) + 2 : 2;
  RotateRect2f widened = region;
  widened.size.w += 2 * reach;
  if (!usable_region(widened)) return false;
  widened = on_pixel_grid(widened);
  Mat upright;
  sample_bars(gray, widened, attempt.inverted, !attempt.quiet_zone, upright);
  const unsigned char light = light_level(upright);
  const int pad = attempt.quiet_zone ? 0 : std::max(24, upright.cols / 4);
  const int lines_wanted = settings.num_scanlines;
  const int window = std::max(8, upright.cols / 16);
  Mat lines = band_lines(upright, lines_wanted, pad, light, window);

  ReadOptions options;
  options.symbologies = attempt.symbologies;
  if (attempt.code39) {
    options.code39_full_ascii = attempt.code39->full_ascii;
    options.code39_check_digit = attempt.code39->check_sum_character != kBarCheckSumTypeCheckNone;
  }
  options.min_line_count = lines.rows >= 2 ? 2 : 1;

  // The variants: the lines redrawn from their edges and thresholded locally, then (Standard and
  // Advance) the decoder's own threshold and the sharpened lines, then (Advance) the lines
  // sampled twice as finely.
  using Threshold = ReadOptions::Threshold;
  struct Variant {
    Mat image;
    Threshold threshold;
    double x_scale;
  };
  std::vector<Variant> variants = {{edge_rendered(lines, window, 4), Threshold::kFixed, 4.0},
                                   {binarized(lines, window), Threshold::kFixed, 1.0}};
  if (settings.model != kBarDecodeModelTypeFast) {
    variants.push_back({lines, Threshold::kOwn, 1.0});
    variants.push_back({binarized(sharpened(lines), window), Threshold::kFixed, 1.0});
  }
  if (settings.model == kBarDecodeModelTypeAdvance)
    variants.push_back({binarized(doubled(lines), 2 * window), Threshold::kFixed, 2.0});

  // Reads `image` as sampled and mirrored: the decoder reads Code 39 in one direction only (the
  // EAN and UPC family it reads both ways, and mirrored they could read as another number).
  auto read_both_ways = [&](const Mat& image, unsigned symbologies, std::vector<SymbolRead>& reads, bool& mirrored) {
    options.symbologies = symbologies;
    reads = code::detail::read_symbols(image, options);
    mirrored = false;
    const unsigned one_way =
        symbologies & (code::detail::kSymbolCode39 | code::detail::kSymbolCode93 | code::detail::kSymbolCode128);
    if (!reads.empty() || one_way == 0) return;
    Mat flipped;
    flip(image, flipped, kHorizontal);
    options.symbologies = one_way;
    reads = code::detail::read_symbols(flipped, options);
    mirrored = true;
    for (SymbolRead& read : reads)
      for (GPoint& c : read.corners) c.x = static_cast<float>(image.cols - 1) - c.x;
  };
  // What supports a reading of the lines: their scan lines across the symbol's bars and those of
  // them that each read the same symbol alone in one of the variants `seen` of the lines (the
  // decoder itself stops once two lines agree).  The lines across the bars are those from the
  // first to the last that read it or that run along the bars for the bars' whole length
  // (between columns [x_start, x_stop) of the sample): the blank lines of a roomy region beyond
  // the bars do not count, nor lines through marks past the bars' ends (EAN and UPC guard bars
  // reaching below the data bars, the printed text).  So bars wiped out or covered between their
  // ends lower the score; a cover over their ends leaves shorter bars.
  bool thin = false;  // whether the lines are the thin ones of the second try
  // What line_support last found besides: which lines agree, and how many times a line read
  // another text of the symbology alone.
  std::vector<char> agreed;
  int disagreeing = 0;
  bool closest = false;  // whether an EAN or UPC line's edges must also fit each digit best
  struct Support {
    int agreeing = 0;  // lines that read the symbol on their own
    int crossing = 0;  // lines across its bars
    int within = 0;    // agreeing lines along the rows that carry the bars at both ends
  };
  auto line_support = [&](const std::vector<Variant>& seen, const SymbolRead& read, double x_start, double x_stop,
                          bool reversed) {
    const int n = seen.front().image.rows;
    if (n == 0) return Support();
    const ReadOptions kept = options;
    options.min_line_count = 1;
    std::vector<char> agrees(n, 0);
    disagreeing = 0;
    for (int y = 0; y < n; ++y)
      for (size_t k = 0; k < seen.size() && !agrees[y]; ++k) {
        std::vector<SymbolRead> reads;
        bool mirrored = false;
        options.threshold = seen[k].threshold;
        read_both_ways(seen[k].image.row(y), read.symbology, reads, mirrored);
        for (const SymbolRead& r : reads) {
          agrees[y] = agrees[y] || (r.symbology == read.symbology && r.text == read.text);
          disagreeing += r.symbology == read.symbology && r.text != read.text;
        }
      }
    options = kept;
    // An EAN or UPC line agrees only when its own edges across the symbol (from a module before
    // its first bar to a module after its last) follow the pattern of the number read: the edges
    // at the steepest slopes, or else where the line crosses its local mid-level (blur shifts the
    // slopes of narrow elements next to wide ones, the crossings keep their like-edge distances),
    // or else the same on the line sharpened (blur that merges a narrow element into its
    // neighbours' slopes leaves it an edge pair there); where `closest` is set, edges on which
    // every digit read is the code that fits best.
    const std::vector<int> runs = code::detail::upc_ean_runs(read.symbology, read.text);
    if (!runs.empty()) {
      int total = 0;
      for (int r : runs) total += r;
      const double module = (x_stop - x_start) / total;
      std::vector<int> d(lines.cols);
      std::vector<LineEdge> edges;
      std::vector<double> across;
      const auto follow = [&]() {
        across.clear();
        for (const LineEdge& e : edges)
          if (e.x >= pad + x_start - module && e.x <= pad + x_stop + module && (!across.empty() || e.strength < 0))
            across.push_back(e.x);
        return code::detail::edges_follow_runs(across, runs, reversed) &&
               (!closest || code::detail::edges_fit_digits(across, read.symbology, read.text, reversed));
      };
      const Mat sharp = sharpened(lines);
      const Mat sources[2][2] = {{lines, local_midlevels(lines, window)}, {sharp, local_midlevels(sharp, window)}};
      for (int y = 0; y < n; ++y) {
        if (!agrees[y]) continue;
        bool follows = false;
        for (const auto& [line, level] : sources) {
          line_edges(line.ptr(y), lines.cols, window, d, edges);
          if ((follows = follow())) break;
          level_crossings(line.ptr(y), level.ptr(y), lines.cols, edges);
          if ((follows = follow())) break;
        }
        agrees[y] = follows;
      }
    }
    // The rows of the sample that carry the bars at both ends of the symbol.
    const int u0 = static_cast<int>(x_start), u1 = static_cast<int>(x_stop), third = (u1 - u0) / 3;
    int top = 0, bottom = upright.rows;
    bar_rows(upright, u0, u1, top, bottom);
    if (third >= 4) {
      int top0, bottom0, top1, bottom1;
      bar_rows(upright, u0, u0 + third, top0, bottom0);
      bar_rows(upright, u1 - third, u1, top1, bottom1);
      if (std::max(top0, top1) < std::min(bottom0, bottom1)) {
        top = std::max(top0, top1);
        bottom = std::min(bottom0, bottom1);
      }
    }
    Support support;
    int first = n, last = -1;
    for (int y = 0; y < n; ++y) {
      const double centre = (y + 0.5) * upright.rows / n;
      const bool along_bars = centre >= top && centre < bottom;
      support.within += agrees[y] && along_bars;
      if (agrees[y] || along_bars) {
        first = std::min(first, y);
        last = y;
      }
    }
    for (int y = first; y <= last; ++y) {
      ++support.crossing;
      support.agreeing += agrees[y];
    }
    agreed = std::move(agrees);
    return support;
  };
  // A reading at columns [x_start, x_stop) of the upright sample, supported by the lines of the
  // variants `seen` (or by `given`, where that is already known), becomes the result, unless a
  // required quiet zone is missing.
  auto accept = [&](const std::vector<Variant>& seen, const SymbolRead& read, double x_start, double x_stop,
                    bool reversed, const Support* given = nullptr) {
    const Mat& image = seen.front().image;
    if (attempt.quiet_zone) {
      const Mat middle = band_lines(upright, 1, 0, light, window);
      const int x0 = static_cast<int>(std::floor(x_start)), x1 = static_cast<int>(std::ceil(x_stop));
      if (!has_quiet_zones(middle, x0, x1, 10 * module_width(middle, x0, x1))) return false;
    }
    // Two lines must read it on their own (the one line when there is one); thin lines, two
    // along the rows that carry the bars, not ones that catch the bars' ends at an edge of the
    // region.
    const Support support = given ? *given : line_support(seen, read, x_start, x_stop, reversed);
    if ((thin ? support.within : support.agreeing) < std::min(2, image.rows)) return false;
    int top = 0, bottom = upright.rows;
    bar_rows(upright, static_cast<int>(x_start), static_cast<int>(x_stop), top, bottom);
    const code::detail::RegionFrame f = code::detail::frame_of(widened);
    const GPoint mid = f.at((x_start + x_stop) / 2, (top + bottom) / 2.0);
    // The width axis runs in reading direction.
    const double angle = std::remainder(widened.radian.radian + (reversed ? M_PI : 0.0), 2 * M_PI);
    result.region = refined_bar_area(
        gray, RotateRect2f(mid, meridex::geometry::Size2f(float(x_stop - x_start), float(bottom - top)),
                           meridex::geometry::Radian(static_cast<float>(angle))),
        attempt.inverted);
    result.code_string = read.text;
    if (read.symbology == code::detail::kSymbolCode39 && attempt.code39 &&
        attempt.code39->check_sum_character == kBarCheckSumTypeVerifyAndTransmit)
      result.code_string += code39_check_character(read.text);
    result.barcode_type = type_of(read.symbology);
    result.score = static_cast<float>(support.agreeing) / static_cast<float>(support.crossing);
    result.error_msg.clear();
    return true;
  };
  // The columns [x_start, x_stop) of the upright sample that a reading of a variant spans.
  const auto extent = [&](const SymbolRead& read, const Variant& variant, double& x_start, double& x_stop) {
    x_start = std::numeric_limits<double>::max(), x_stop = -x_start;
    for (const GPoint& c : read.corners) {
      x_start = std::min<double>(x_start, c.x / variant.x_scale - pad);
      x_stop = std::max<double>(x_stop, (c.x + 1) / variant.x_scale - pad);
    }
  };
  const unsigned checked = attempt.symbologies & (code::detail::kSymbolEAN13 | code::detail::kSymbolEAN8 |
                                                  code::detail::kSymbolUPCA | code::detail::kSymbolUPCE);
  // EAN and UPC readings that one line of a variant of the lines made alone (the decoder wants
  // two lines of one variant), each with the columns [x_start, x_stop) it spans.
  struct SingleLine {
    SymbolRead read;
    double x_start, x_stop;
  };
  std::vector<SingleLine> single_lines;
  auto read_variants = [&](const std::vector<Variant>& tried, unsigned symbologies, bool note_single_lines) {
    const int wanted = options.min_line_count;
    for (const Variant& variant : tried) {
      options.threshold = variant.threshold;
      std::vector<SymbolRead> reads;
      bool mirrored = false;
      if (note_single_lines && wanted > 1 && (symbologies & checked)) {
        // Where no line reads anything alone, no two lines do: the lines are read once for
        // single-line readings, and again as usual only where one shows.
        options.min_line_count = 1;
        read_both_ways(variant.image, symbologies, reads, mirrored);
        options.min_line_count = wanted;
        if (reads.empty()) continue;
        for (const SymbolRead& r : reads)
          if ((r.symbology & checked) && r.line_count < wanted) {
            double x_start, x_stop;
            extent(r, variant, x_start, x_stop);
            single_lines.push_back({r, x_start, x_stop});
          }
        read_both_ways(variant.image, symbologies, reads, mirrored);
      } else {
        read_both_ways(variant.image, symbologies, reads, mirrored);
      }
      if (reads.empty()) continue;
      const SymbolRead& read = reads.front();
      double x_start, x_stop;
      extent(read, variant, x_start, x_stop);
      if (accept({variant}, read, x_start, x_stop, read.corners[0].x > read.corners[1].x)) return true;
    }
    return false;
  };
  // Last (every model), an EAN or UPC number that single lines of the variants read: two lines
  // that each read it on their own, in any variant, with edges that follow its bar pattern are
  // the evidence two lines of one variant give.  (The decoder's threshold on a faint, blurred
  // symbol tips with each line's shading and the sampling's phase, so one variant reads a line
  // its neighbours cannot.)  Where one line only does, the second may be a line a pixel thin in
  // another line's band, read with the decoder's threshold, thresholded locally, sharpened or
  // redrawn from its edges, whatever the model.  The evidence is weaker than one variant's: each
  // line's edges must also fit every digit best, and a contest refuses it, a line of any variant
  // that reads another number of the symbology.
  const int thin_lines = std::min(upright.rows, kMaxThinLines);
  const auto read_single_lines = [&]() {
    if (single_lines.empty()) return false;
    closest = true;
    const SymbolRead& read = single_lines.front().read;
    for (const SingleLine& other : single_lines)
      if (other.read.symbology != read.symbology || other.read.text != read.text) return false;
    const double x_start = single_lines.front().x_start, x_stop = single_lines.front().x_stop;
    const bool reversed = read.corners[0].x > read.corners[1].x;
    Support support = line_support(variants, read, x_start, x_stop, reversed);
    if (disagreeing > 0) return false;
    if (support.agreeing == 1 && thin_lines > lines.rows) {
      const int n = lines.rows;
      std::vector<char> banded = agreed;
      const Mat kept = lines;
      lines = band_lines(upright, thin_lines, pad, light, window);
      line_support({{lines, Threshold::kOwn, 1.0},
                    {binarized(lines, window), Threshold::kFixed, 1.0},
                    {binarized(sharpened(lines), window), Threshold::kFixed, 1.0},
                    {edge_rendered(lines, window, 4), Threshold::kFixed, 4.0}},
                   read, x_start, x_stop, reversed);
      lines = kept;
      if (disagreeing > 0) return false;
      // Each agreeing thin line counts for the band its middle row lies in.
      for (int j = 0; j < thin_lines; ++j)
        if (agreed[j]) banded[std::min(n - 1, (2 * j + 1) * n / (2 * thin_lines))] = 1;
      support.agreeing = 0;
      for (char a : banded) support.agreeing += a;
      support.crossing = std::max(support.crossing, support.agreeing);
    }
    return accept(variants, read, x_start, x_stop, reversed, &support);
  };

  if (read_variants(variants, attempt.symbologies, true)) return true;
  // Then (Standard and Advance) the lines padded with the sample's light level throughout, where
  // that differs, read with the decoder's own threshold: a line whose end holds a wide dark
  // element or print beside the symbol pads darker than its quiet zone.
  if (pad > 0 && settings.model != kBarDecodeModelTypeFast) {
    const Mat flat = band_lines(upright, lines_wanted, pad, light, 0);
    bool same = true;
    for (int y = 0; y < flat.rows && same; ++y) same = std::equal(flat.ptr(y), flat.ptr(y) + flat.cols, lines.ptr(y));
    if (!same) {
      const Mat padded = lines;
      lines = flat;
      if (read_variants({{lines, Threshold::kOwn, 1.0}}, attempt.symbologies, false)) return true;
      lines = padded;
    }
  }
  if (attempt.symbologies & code::detail::kSymbolCode39) {
    // The edge lines with ideal widths; the extent comes from the edge lines themselves (their
    // first and last dark pixels on the middle line).
    const Mat& edges = variants.front().image;
    const Mat redrawn = two_width_redrawn(edges);
    options.threshold = Threshold::kFixed;
    std::vector<SymbolRead> reads;
    bool mirrored = false;
    read_both_ways(redrawn, code::detail::kSymbolCode39, reads, mirrored);
    if (!reads.empty()) {
      const unsigned char* p = edges.ptr(edges.rows / 2);
      int first = 0, last = edges.cols - 1;
      while (first < last && p[first] != 0) ++first;
      while (last > first && p[last] != 0) --last;
      const double scale = variants.front().x_scale;
      if (accept({{redrawn, Threshold::kFixed, 1.0}}, reads.front(), first / scale - pad, (last + 1) / scale - pad,
                 mirrored))
        return true;
    }
  }
  // Then (Standard and Advance) an EAN or UPC symbol on lines a pixel thin, read with the
  // decoder's own threshold: bars turned a little against the sample, or printed a little askew
  // or unevenly, blur together in a band several rows high, so a blurred symbol of modules of a
  // few pixels may read on a few thin lines only.  The same rules hold (two lines that read it on
  // their own, their edges following its bar pattern), the two along the bars; only the EAN and
  // UPC lines are checked against the pattern of what they read, so only they are read so.  A
  // tall region's thin lines are bands of a few rows again.
  if (settings.model != kBarDecodeModelTypeFast && checked != 0 && thin_lines > lines.rows) {
    const Mat banded = lines;
    lines = band_lines(upright, thin_lines, pad, light, window);
    thin = true;
    if (read_variants({{lines, Threshold::kOwn, 1.0}}, checked, false)) return true;
    lines = banded;
    thin = false;
  }
  return read_single_lines();
}

BarcodeReader::BarcodeReader() : settings(std::make_shared<Settings>()), decoder(std::make_shared<Decoder>()) {}
BarcodeReader::~BarcodeReader() = default;

void BarcodeReader::set_barcode_types(const std::vector<BarType>& barcode_types) { settings->types = barcode_types; }
std::vector<BarType> BarcodeReader::get_barcode_types() { return settings->types; }

bool BarcodeReader::set_decode_param(const std::shared_ptr<BarDecodeParam>& decode_param) {
  if (!decode_param) return false;
  const int t = decode_param->type;
  if (t < kFirstType || t > kLastType) return false;
  if (t == kBarTypeCode39 && !dynamic_cast<const BarDecodeParamCode39*>(decode_param.get())) return false;
  settings->params[t] = decode_param;
  return true;
}

std::shared_ptr<BarDecodeParam> BarcodeReader::get_decode_param(BarType type) {
  if (type < kFirstType || type > kLastType) return nullptr;
  return settings->params[type];
}

void BarcodeReader::set_decode_model_type(BarDecodeModelType decode_model_type) { settings->model = decode_model_type; }
BarDecodeModelType BarcodeReader::get_decode_model_type() { return settings->model; }

bool BarcodeReader::set_num_scanlines(int num_scanning) {
  if (num_scanning < 1 || num_scanning > 256) return false;
  settings->num_scanlines = num_scanning;
  return true;
}
int BarcodeReader::get_num_scanlines() { return settings->num_scanlines; }

bool BarcodeReader::detect(const Mat& image, std::vector<RotateRect2f>& regions) {
  Mat gray;
  std::string why;
  if (!code::detail::gray_view(image, gray, why)) return false;
  regions = code::detail::find_bar_areas(gray);
  return true;
}

bool BarcodeReader::decode(const Mat& image, const RotateRect2f& region, BarcodeResult& result) {
  Mat gray;
  if (!code::detail::gray_view(image, gray, result.error_msg)) {
    result.score = 0.0f;
    result.code_string.clear();
    result.barcode_type = kBarTypeNone;
    result.region = region;
    return false;
  }
  return Decoder::read(*settings, gray, region, result);
}

bool BarcodeReader::detect_and_decode(const Mat& image, std::vector<BarcodeResult>& results,
                                      bool keep_all_detections) {
  Mat gray;
  std::string why;
  if (!code::detail::gray_view(image, gray, why)) return false;
  results.clear();
  for (const RotateRect2f& area : code::detail::find_bar_areas(gray)) {
    BarcodeResult result;
    const bool read = Decoder::read(*settings, gray, area, result);
    if (!read) {
      if (keep_all_detections) results.push_back(std::move(result));
      continue;
    }
    // One symbol may lie in several areas: a larger one around it, or the parts of its bars on
    // either side of a cover across them (the same bars: aligned, of one length, the cover
    // narrower than either part).  It is answered once, over all its parts, and scored over the
    // lines across them all.  Two like symbols one above the other are two.
    bool seen = false;
    for (BarcodeResult& earlier : results) {
      if (earlier.barcode_type != result.barcode_type || earlier.code_string != result.code_string) continue;
      const code::detail::RegionFrame f = code::detail::frame_of(earlier.region);
      const auto frame_u = [&f](const GPoint& p) { return (p.x - f.corner.x) * f.ex[0] + (p.y - f.corner.y) * f.ex[1]; };
      const auto frame_v = [&f](const GPoint& p) { return (p.x - f.corner.x) * f.ey[0] + (p.y - f.corner.y) * f.ey[1]; };
      const double w = earlier.region.size.w, h = earlier.region.size.h;
      const double u = frame_u(result.region.center), v = frame_v(result.region.center);
      if (u >= 0 && u <= w && v >= 0 && v <= h) {
        seen = true;
        break;
      }
      // Parts of one symbol: the bars run along the line between their centres, the parts are
      // of one width, the gap between them is shorter than either part's bars, and the bars
      // over both and the gap are no taller than the symbol is long (a symbol's bars are shorter
      // than its length; two like symbols stacked stand taller).  The line's
      // direction is the better measure of the bars' (the longer baseline), and the whole
      // symbol's region is the box of both parts in its frame.
      const double dx = result.region.center.x - earlier.region.center.x;
      const double dy = result.region.center.y - earlier.region.center.y;
      const double a0 = earlier.region.radian.radian, a1 = result.region.radian.radian;
      const double along = a0 + std::remainder(std::atan2(dy, dx) - M_PI / 2 - a0, M_PI);
      const double reach = 2.0 + 0.01 * w;  // pixels the parts' ends may differ by
      const double gap = std::fabs(dy * std::cos(along) - dx * std::sin(along)) - 0.5 * (h + result.region.size.h);
      if (!(std::fabs(std::remainder(a1 - a0, 2 * M_PI)) < 0.1 && std::fabs(std::remainder(along - a0, 2 * M_PI)) < 0.05 &&
            std::fabs(std::remainder(along - a1, 2 * M_PI)) < 0.05 && std::fabs(result.region.size.w - w) <= reach &&
            std::fabs(dx * std::cos(along) + dy * std::sin(along)) <= reach && gap < std::min<double>(h, result.region.size.h) &&
            gap + h + result.region.size.h <= std::max<double>(w, result.region.size.w)))
        continue;
      seen = true;
      const double cx = std::cos(along), sy = std::sin(along);
      double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
      for (const RotateRect2f* part : {&earlier.region, &result.region}) {
        const code::detail::RegionFrame g = code::detail::frame_of(*part);
        for (int k = 0; k < 4; ++k) {
          const GPoint p = g.at((k & 1) * part->size.w, (k >> 1) * part->size.h);
          const double u = p.x * cx + p.y * sy, v = -p.x * sy + p.y * cx;
          u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
      }
      const double cu = 0.5 * (u0 + u1), cv = 0.5 * (v0 + v1);
      const RotateRect2f whole(GPoint(static_cast<float>(cu * cx - cv * sy), static_cast<float>(cu * sy + cv * cx)),
                               meridex::geometry::Size2f(static_cast<float>(u1 - u0), static_cast<float>(v1 - v0)),
                               meridex::geometry::Radian(static_cast<float>(along)));
      BarcodeResult merged;
      if (Decoder::read(*settings, gray, whole, merged) && merged.barcode_type == earlier.barcode_type &&
          merged.code_string == earlier.code_string) {
        merged.region = whole;
        earlier = std::move(merged);
      }
      break;
    }
    if (!seen) results.push_back(std::move(result));
  }
  return true;
}

// ---- the single-type reader -----------------------------------------------------------------

bool OvvBarcodeReader::set_barcode_type(BarType type) {
  if (type < kFirstType || type > kLastType) return false;
  barcode_type = type;
  return true;
}
BarType OvvBarcodeReader::get_barcode_type() const { return barcode_type; }
void OvvBarcodeReader::set_enable_quiet_zone(bool enable) { enable_quiet_zone = enable; }
bool OvvBarcodeReader::get_enable_quiet_zone() const { return enable_quiet_zone; }

bool OvvBarcodeReader::decode(const Mat& image, const RotateRect2f& region, BarcodeResult& result) {
  reader.set_barcode_types({barcode_type});
  reader.get_decode_param(barcode_type)->enable_quiet_zone = enable_quiet_zone;
  decoded = reader.decode(image, region, result);
  return decoded;
}

}  // namespace ovix
