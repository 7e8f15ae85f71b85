// Barcode areas: a barcode is a patch of many parallel edges.  The gradient's structure tensor,
// averaged over a window wider than the widest bar, is large there and has one dominant
// direction (coherence near 1); text, corners and noise have edges in many directions.  The
// coherent, strong pixels are closed into one component per symbol, and each component's
// smallest rotated rectangle, turned so that its width runs along the tensor's direction, is the
// area.

#include <algorithm>
#include <cmath>

#include "code/detail/barcode_region.h"
#include "core/detail/parallel.h"
#include "engine/raster/raster.h"
#include "meridex/geometry/min_area_rect.h"
#include "ovix/imgproc/color.h"
#include "ovix/imgproc/contours.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/morphology.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace code {
namespace detail {

using meridex::geometry::Point2f;
using meridex::geometry::RotateRect2f;

bool gray_view(const Mat& image, Mat& gray, std::string& why) {
  if (image.empty() || image.dims != 2) {
    why = "the image is empty";
    return false;
  }
  if (image.depth() != OV_8U || (image.channels() != 1 && image.channels() != 3)) {
    why = "the image must be 8-bit with one or three channels";
    return false;
  }
  if (image.channels() == 1)
    gray = image;
  else
    cvt_color(image, gray, kColorBGR2Gray);
  return true;
}

RegionFrame frame_of(const RotateRect2f& region) {
  RegionFrame f;
  const double a = region.radian.radian;
  f.ex[0] = std::cos(a);
  f.ex[1] = std::sin(a);
  f.ey[0] = -f.ex[1];
  f.ey[1] = f.ex[0];
  const double hw = region.size.w * 0.5, hh = region.size.h * 0.5;
  f.corner = Point2f(static_cast<float>(region.center.x - hw * f.ex[0] - hh * f.ey[0]),
                     static_cast<float>(region.center.y - hw * f.ex[1] - hh * f.ey[1]));
  return f;
}

void sample_upright(const Mat& gray, const RotateRect2f& region, int margin, double outside, Mat& out) {
  const RegionFrame f = frame_of(region);
  const int cols = std::max(1, static_cast<int>(std::lround(region.size.w)) + 2 * margin);
  const int rows = std::max(1, static_cast<int>(std::lround(region.size.h)) + 2 * margin);
  // Image point p lands on output (ex . (p - corner) + margin - 0.5, ey . (p - corner) + margin - 0.5).
  Mat m(2, 3, OV_64FC1);
  double* r0 = reinterpret_cast<double*>(m.ptr(0));
  double* r1 = reinterpret_cast<double*>(m.ptr(1));
  r0[0] = f.ex[0];
  r0[1] = f.ex[1];
  r0[2] = -(f.ex[0] * f.corner.x + f.ex[1] * f.corner.y) + margin - 0.5;
  r1[0] = f.ey[0];
  r1[1] = f.ey[1];
  r1[2] = -(f.ey[0] * f.corner.x + f.ey[1] * f.corner.y) + margin - 0.5;
  warp_affine(gray, out, m, Size(cols, rows), kInterLinear, kBorderConstant, Scalar::all(outside));
}

namespace {

// The first and last of the `count` unit-spaced lines p0 + (k + 0.5) step, each running along d,
// that lie at least half inside the image (pixels -0.5 .. size - 0.5), or, for lines longer than
// the image, that cross at least half of it (half the image's chord through its centre along d);
// false when none does.
bool lines_inside(const Mat& gray, draw_detail::Pt p0, draw_detail::Pt step, draw_detail::Pt d, int count, int& first,
                  int& last) {
  first = -1;
  last = -1;
  const double x0 = -0.5, y0 = -0.5, x1 = gray.cols - 0.5, y1 = gray.rows - 0.5;
  const double length = std::hypot(d.x, d.y);
  if (!(length > 0)) return false;
  // The image's chord along d through its centre: a line from one side of the image to the
  // other, clipped.
  const double reach = 2.0 * (x1 - x0 + y1 - y0) / length;
  const draw_detail::Pt middle{0.5 * (x0 + x1) - reach * d.x, 0.5 * (y0 + y1) - reach * d.y};
  double c0 = 0, c1 = 1;
  const double chord = draw_detail::clip_to_box(middle, {2 * reach * d.x, 2 * reach * d.y}, x0, y0, x1, y1, c0, c1)
                           ? (c1 - c0) * 2 * reach * length
                           : 0.0;
  const double needed = 0.5 * std::min(length, chord);
  for (int k = 0; k < count; ++k) {
    const draw_detail::Pt p{p0.x + (k + 0.5) * step.x, p0.y + (k + 0.5) * step.y};
    double t0 = 0, t1 = 1;
    if (!draw_detail::clip_to_box(p, d, x0, y0, x1, y1, t0, t1) || (t1 - t0) * length < needed) continue;
    if (first < 0) first = k;
    last = k;
  }
  return first >= 0;
}

}  // namespace

RotateRect2f clipped_to_image(const Mat& gray, const RotateRect2f& region) {
  const RegionFrame f = frame_of(region);
  const double w = region.size.w, h = region.size.h;
  const int rows = static_cast<int>(std::ceil(h)), cols = static_cast<int>(std::ceil(w));
  const draw_detail::Pt corner{f.corner.x, f.corner.y}, ex{f.ex[0], f.ex[1]}, ey{f.ey[0], f.ey[1]};
  int r0, r1, c0, c1;
  RotateRect2f none = region;
  none.size = meridex::geometry::Size2f(0, 0);
  if (!lines_inside(gray, corner, ey, {w * ex.x, w * ex.y}, rows, r0, r1)) return none;
  // The rows of a region of fractional height: the last one ends at h.
  const double v0 = r0, v1 = std::min(h, r1 + 1.0);
  const draw_detail::Pt top{corner.x + v0 * ey.x, corner.y + v0 * ey.y};
  if (!lines_inside(gray, top, ex, {(v1 - v0) * ey.x, (v1 - v0) * ey.y}, cols, c0, c1)) return none;
  const double u0 = c0, u1 = std::min(w, c1 + 1.0);
  if (r0 == 0 && v1 == h && c0 == 0 && u1 == w) return region;
  return RotateRect2f(f.at(0.5 * (u0 + u1), 0.5 * (v0 + v1)),
                      meridex::geometry::Size2f(static_cast<float>(u1 - u0), static_cast<float>(v1 - v0)), region.radian);
}

namespace {

// The tensor is summed over blocks of kBlock x kBlock pixels and everything after that runs on
// the block grid: the window's average is smooth at that scale anyway, and the grid is 16 times
// smaller than the image.
constexpr int kBlock = 4;
// Window of the tensor average (blocks); with the closing after it, the inside of the widest bar
// or space of a symbol with 8-pixel modules (4 modules, 32 pixels) still joins the edges on both
// sides.
constexpr int kWindow = 5;
constexpr int kClosing = 5;
// Mean squared gradient (3 x 3 sobel, so 16 times the squared step per pixel of edge) below
// which an area is too faint to be a symbol, and the coherence above which it is one-directional.
constexpr float kMinEnergy = 600.0f;
constexpr float kMinCoherence = 0.65f;
// Components smaller than this (blocks) or thinner than the window cannot hold a symbol.
constexpr int kMinArea = 3 * kWindow * kWindow;
// Direction sectors (of 180 degrees) the coherent blocks are joined in.
constexpr int kSectors = 12;

}  // namespace

std::vector<RotateRect2f> find_bar_areas(const Mat& gray) {
  std::vector<RotateRect2f> areas;
  const int rows = gray.rows, cols = gray.cols;
  if (rows < 2 * kBlock || cols < 2 * kBlock) return areas;

  Mat gx, gy;
  spatial_gradient(gray, gx, gy, kBorderReplicate);
  // Block sums of the tensor's entries, each divided by the block's pixel count.
  const int brows = (rows + kBlock - 1) / kBlock, bcols = (cols + kBlock - 1) / kBlock;
  Mat jxx(brows, bcols, OV_32FC1), jyy(brows, bcols, OV_32FC1), jxy(brows, bcols, OV_32FC1);
  auto block_sums = [&](int begin, int end) {
    std::vector<float> a(bcols), b(bcols), c(bcols);
    for (int by = begin; by < end; ++by) {
      std::fill(a.begin(), a.end(), 0.0f);
      std::fill(b.begin(), b.end(), 0.0f);
      std::fill(c.begin(), c.end(), 0.0f);
      const int y1 = std::min(rows, (by + 1) * kBlock);
      for (int y = by * kBlock; y < y1; ++y) {
        const short* dx = reinterpret_cast<const short*>(gx.ptr(y));
        const short* dy = reinterpret_cast<const short*>(gy.ptr(y));
        for (int x = 0; x < cols; ++x) {
          const float u = dx[x], v = dy[x];
          a[x / kBlock] += u * u;
          b[x / kBlock] += v * v;
          c[x / kBlock] += u * v;
        }
      }
      const float scale = 1.0f / (kBlock * kBlock);
      float* pa = reinterpret_cast<float*>(jxx.ptr(by));
      float* pb = reinterpret_cast<float*>(jyy.ptr(by));
      float* pc = reinterpret_cast<float*>(jxy.ptr(by));
      for (int x = 0; x < bcols; ++x) {
        pa[x] = a[x] * scale;
        pb[x] = b[x] * scale;
        pc[x] = c[x] * scale;
      }
    }
  };
  ovix::detail::run_row_bands(brows, static_cast<size_t>(cols) * kBlock * 16, block_sums);
  {
    const Size window(kWindow, kWindow);
    Mat a, b, c;
    box_filter(jxx, a, -1, window, Point(-1, -1), true, kBorderReplicate);
    box_filter(jyy, b, -1, window, Point(-1, -1), true, kBorderReplicate);
    box_filter(jxy, c, -1, window, Point(-1, -1), true, kBorderReplicate);
    jxx = a;
    jyy = b;
    jxy = c;
  }

  // The coherent, strong blocks and their gradient axes.
  Mat coherent(brows, bcols, OV_8UC1), axis(brows, bcols, OV_32FC1);
  for (int y = 0; y < brows; ++y) {
    const float* a = reinterpret_cast<const float*>(jxx.ptr(y));
    const float* b = reinterpret_cast<const float*>(jyy.ptr(y));
    const float* c = reinterpret_cast<const float*>(jxy.ptr(y));
    unsigned char* m = coherent.ptr(y);
    float* t = reinterpret_cast<float*>(axis.ptr(y));
    for (int x = 0; x < bcols; ++x) {
      const float trace = a[x] + b[x];
      const float diff = a[x] - b[x];
      const float aniso = diff * diff + 4.0f * c[x] * c[x];
      const float limit = kMinCoherence * trace;
      m[x] = (trace > kMinEnergy && aniso > limit * limit) ? 255 : 0;
      t[x] = 0.5f * std::atan2(2.0f * c[x], diff);
    }
  }
  struct Candidate {
    RotateRect2f rect;
    float area;
  };
  std::vector<Candidate> found;
  // One symbol's blocks share an axis; texture around it and a label's border meet the coherent
  // blocks in other directions.  So the blocks are joined by direction, in overlapping sectors of
  // twice kSector, wide enough that every symbol falls whole into one of them.
  Mat mask(brows, bcols, OV_8UC1);
  for (int sector = 0; sector < kSectors; ++sector) {
    const float centre = static_cast<float>(-M_PI / 2 + (sector + 0.5) * M_PI / kSectors);
    for (int y = 0; y < brows; ++y) {
      const unsigned char* m = coherent.ptr(y);
      const float* t = reinterpret_cast<const float*>(axis.ptr(y));
      unsigned char* out = mask.ptr(y);
      for (int x = 0; x < bcols; ++x) {
        const float d = std::remainder(t[x] - centre, static_cast<float>(M_PI));
        out[x] = m[x] && std::fabs(d) <= static_cast<float>(M_PI / kSectors) ? 255 : 0;
      }
    }
  // Close the gaps a bar wider than the window leaves, then drop specks.
  morphology(mask, mask, kMorphologyClose, get_structuring_element(kMorphologyRect, Size(kClosing, kClosing)),
             Point(-1, -1), 1, kBorderReplicate);
  morphology(mask, mask, kMorphologyOpen, get_structuring_element(kMorphologyRect, Size(3, 3)), Point(-1, -1), 1,
             kBorderReplicate);

  Mat labels, stats, centroids;
  const int count = connected_components_with_stats(mask, labels, stats, centroids, 8, OV_32S);
  for (int label = 1; label < count; ++label) {
    const int* s = reinterpret_cast<const int*>(stats.ptr(label));
    const int left = s[0], top = s[1], width = s[2], height = s[3], area = s[4];
    if (area < kMinArea || std::min(width, height) < kWindow) continue;
    // The hull of a component is the hull of its rows' end blocks (in pixel coordinates); the
    // tensor sums give its dominant gradient direction.
    meridex::geometry::Ring2f outline;
    double sa = 0, sb = 0, sc = 0;
    for (int y = top; y < top + height; ++y) {
      const int* l = reinterpret_cast<const int*>(labels.ptr(y));
      const float* a = reinterpret_cast<const float*>(jxx.ptr(y));
      const float* b = reinterpret_cast<const float*>(jyy.ptr(y));
      const float* c = reinterpret_cast<const float*>(jxy.ptr(y));
      int first = -1, last = -1;
      for (int x = left; x < left + width; ++x) {
        if (l[x] != label) continue;
        if (first < 0) first = x;
        last = x;
        sa += a[x];
        sb += b[x];
        sc += c[x];
      }
      if (first < 0) continue;
      const float x0 = first * kBlock - 0.5f, x1 = std::min((last + 1) * kBlock, cols) - 0.5f;
      const float y0 = y * kBlock - 0.5f, y1 = std::min((y + 1) * kBlock, rows) - 0.5f;
      outline.emplace_back(x0, y0);
      outline.emplace_back(x1, y0);
      outline.emplace_back(x0, y1);
      outline.emplace_back(x1, y1);
    }
    // The box of the outline in the frame of the gradient's axis, whose width runs across the
    // bars: the component's smallest rectangle would follow whatever else it holds.
    const double across = 0.5 * std::atan2(2.0 * sc, sa - sb);
    const double ux = std::cos(across), uy = std::sin(across);
    double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
    for (const Point2f& p : outline) {
      const double u = ux * p.x + uy * p.y, v = -uy * p.x + ux * p.y;
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    const double cu = 0.5 * (u0 + u1), cv = 0.5 * (v0 + v1);
    const RotateRect2f rect(Point2f(static_cast<float>(ux * cu - uy * cv), static_cast<float>(uy * cu + ux * cv)),
                            meridex::geometry::Size2f(static_cast<float>(u1 - u0), static_cast<float>(v1 - v0)),
                            meridex::geometry::Radian(static_cast<float>(across)));
    found.push_back({rect, static_cast<float>(area)});
  }
  }
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
  // A symbol found in two neighbouring sectors: the smaller area lies in the larger, turned alike
  // and not much smaller.
  std::vector<const Candidate*> kept;
  for (const Candidate& c : found) {
    bool seen = false;
    for (const Candidate* k : kept) {
      const RegionFrame f = frame_of(k->rect);
      const double dx = c.rect.center.x - f.corner.x, dy = c.rect.center.y - f.corner.y;
      const double u = dx * f.ex[0] + dy * f.ex[1], v = dx * f.ey[0] + dy * f.ey[1];
      const double turn = std::fabs(std::remainder(double(c.rect.radian.radian) - k->rect.radian.radian, M_PI));
      if (u >= 0 && u <= k->rect.size.w && v >= 0 && v <= k->rect.size.h && turn < M_PI / kSectors &&
          c.area > 0.4 * k->area)
        seen = true;
    }
    if (!seen) kept.push_back(&c);
  }
  for (const Candidate* c : kept) areas.push_back(c->rect);
  return areas;
}

}  // namespace detail
}  // namespace code
}  // namespace ovix
