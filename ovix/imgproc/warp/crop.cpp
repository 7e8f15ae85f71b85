// crop_roi: a region becomes rings, the drawing rasteriser turns them into the pixels whose
// centres lie inside (half-open: a centre on a left or top edge is in, on a right or bottom edge
// out), and those pixels are copied; an upright rotated rectangle is an affine warp instead.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/detail/errors.h"
#include "engine/raster/raster.h"
#include "meridex/geometry/shapes.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

namespace g = meridex::geometry;
using draw_detail::Pt;
using draw_detail::Ring;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxSide = 1 << 20;
constexpr double kMaxPixels = double(1 << 28);

// The region's boundary rings (filled even-odd); false for kinds without an area or bad values.
bool region_rings(const g::IGeometry& roi, std::vector<Ring>& rings) {
  switch (roi.type()) {
    case g::IGeometry::kRect2f: {
      const auto& r = static_cast<const g::Rect2f&>(roi);
      const double x = r.min_corner.x, y = r.min_corner.y, w = r.size.w, h = r.size.h;
      if (!(w > 0 && h > 0)) return false;
      rings.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
      break;
    }
    case g::IGeometry::kRotateRect2f: {
      const auto& r = static_cast<const g::RotateRect2f&>(roi);
      if (!(r.size.w > 0 && r.size.h > 0)) return false;
      const double c = std::cos(r.radian.radian), s = std::sin(r.radian.radian);
      const double hw = r.size.w * 0.5, hh = r.size.h * 0.5;
      Ring ring;
      constexpr double kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& k : kCorners) {
        const double u = k[0] * hw, v = k[1] * hh;
        ring.push_back({r.center.x + c * u - s * v, r.center.y + s * u + c * v});
      }
      rings.push_back(ring);
      break;
    }
    case g::IGeometry::kCircle2f: {
      const auto& r = static_cast<const g::Circle2f&>(roi);
      if (!(r.radius > 0) || !std::isfinite(r.radius) || !std::isfinite(r.center.x) || !std::isfinite(r.center.y)) {
        return false;
      }
      rings.push_back(draw_detail::ellipse_arc({r.center.x, r.center.y}, r.radius, r.radius, 0, 0, kTwoPi));
      break;
    }
    case g::IGeometry::kEllipse2f: {
      const auto& r = static_cast<const g::Ellipse2f&>(roi);
      if (!(r.axis.w > 0 && r.axis.h > 0) || !std::isfinite(r.axis.w) || !std::isfinite(r.axis.h) ||
          !std::isfinite(r.center.x) || !std::isfinite(r.center.y) || !std::isfinite(r.radian.radian)) {
        return false;
      }
      rings.push_back(
          draw_detail::ellipse_arc({r.center.x, r.center.y}, r.axis.w, r.axis.h, r.radian.radian, 0, kTwoPi));
      break;
    }
    case g::IGeometry::kMultiPolygon2f: {
      const auto& polygons = static_cast<const g::MultiPolygon2f&>(roi);
      const auto add = [&](const g::Ring2f& ring) {
        Ring out;
        for (const auto& p : ring) out.push_back({p.x, p.y});
        if (out.size() >= 3) rings.push_back(std::move(out));
      };
      for (const auto& polygon : polygons) {
        add(polygon.outer);
        for (const auto& inner : polygon.inners) add(inner);
      }
      break;
    }
    default:
      return false;
  }
  for (const auto& ring : rings) {
    if (ring.size() < 3) return false;  // a curve with no area (or not finite) yields too few points
    for (const auto& p : ring)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return !rings.empty();
}

void write_matrix(Mat& m, const double (&v)[6]) {
  m.create(2, 3, OV_64FC1);
  for (int r = 0; r < 2; ++r) {
    double* row = reinterpret_cast<double*>(m.data + static_cast<size_t>(r) * m.step.p[0]);
    for (int c = 0; c < 3; ++c) row[c] = v[r * 3 + c];
  }
}

// The pixels of the rings, shifted by (-ox, -oy), within a width x height frame.
std::vector<draw_detail::Span> region_spans(std::vector<Ring> rings, double ox, double oy, int width, int height) {
  for (auto& ring : rings) {
    for (auto& p : ring) {
      p.x -= ox;
      p.y -= oy;
    }
  }
  draw_detail::PixelSet set(width, height);
  draw_detail::fill_rings(set, rings, draw_detail::FillRule::kEvenOdd);
  return std::move(set.spans());
}

}  // namespace

bool crop_roi(const Mat& img, const g::IGeometry& roi, Mat& cropped_img, Mat& affine_mat, bool invert, bool keep_size,
              bool straight, bool fill_up_border) {
  static const char* const func = "ovix::crop_roi";
  if (img.empty() || img.dims > 2) detail::throw_arguments_error("the image must be a non-empty image", func);
  std::vector<Ring> rings;
  if (!region_rings(roi, rings)) return false;
  double minx = rings[0][0].x, maxx = minx, miny = rings[0][0].y, maxy = miny;
  for (const auto& ring : rings) {
    for (const auto& p : ring) {
      minx = std::min(minx, p.x);
      maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y);
      maxy = std::max(maxy, p.y);
    }
  }
  // The region must reach the image.
  if (maxx < -0.5 || maxy < -0.5 || minx > img.cols - 0.5 || miny > img.rows - 0.5) return false;
  const size_t esz = img.elem_size();

  if (keep_size) {
    const auto spans = region_spans(rings, 0, 0, img.cols, img.rows);
    // Cut out of the image: the region becomes 0; inverted, everything outside it does.
    Mat out = invert ? Mat(img.rows, img.cols, img.type(), Scalar::all(0)) : img.clone();
    for (const auto& s : spans) {
      const size_t offset = static_cast<size_t>(s.x0) * esz, bytes = static_cast<size_t>(s.x1 - s.x0 + 1) * esz;
      unsigned char* d = out.data + static_cast<size_t>(s.y) * out.step.p[0] + offset;
      if (invert) {
        std::memcpy(d, img.data + static_cast<size_t>(s.y) * img.step.p[0] + offset, bytes);
      } else {
        std::memset(d, 0, bytes);
      }
    }
    cropped_img = out;
    write_matrix(affine_mat, {1, 0, 0, 0, 1, 0});
    return true;
  }

  if (straight && roi.type() == g::IGeometry::kRotateRect2f) {
    const auto& r = static_cast<const g::RotateRect2f&>(roi);
    const double w = std::round(r.size.w), h = std::round(r.size.h);
    if (!(w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels)) return false;
    const Size size(std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h)));
    // Crop pixel (u, v) sits at centre + (u - (w - 1) / 2) e_w + (v - (h - 1) / 2) e_h of the
    // image: the crop's pixels cover the rectangle, its corner on the outer corner of pixel (0, 0),
    // so that a rectangle along pixel edges is cut as its upright box is.
    const double c = std::cos(r.radian.radian), s = std::sin(r.radian.radian);
    const double cu = (size.width - 1) * 0.5, cv = (size.height - 1) * 0.5;
    const double m[6] = {c, s, cu - (c * r.center.x + s * r.center.y), -s, c, cv - (-s * r.center.x + c * r.center.y)};
    Mat out;
    warp_affine(img, out, Mat(2, 3, OV_64FC1, const_cast<double*>(m)), size, kInterLinear, kBorderConstant, Scalar());
    cropped_img = out;
    write_matrix(affine_mat, m);
    return true;
  }

  // Pixel columns ceil(minx) .. ceil(maxx) - 1 can hold a centre inside (likewise rows).
  double x0 = std::ceil(minx), x1 = std::ceil(maxx), y0 = std::ceil(miny), y1 = std::ceil(maxy);
  if (!fill_up_border) {
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, double(img.cols));
    y1 = std::min(y1, double(img.rows));
  }
  if (!(x1 > x0 && y1 > y0)) return false;
  if (!(x1 - x0 <= kMaxSide && y1 - y0 <= kMaxSide && (x1 - x0) * (y1 - y0) <= kMaxPixels)) return false;
  const int width = static_cast<int>(x1 - x0), height = static_cast<int>(y1 - y0);
  const int ox = static_cast<int>(x0), oy = static_cast<int>(y0);
  const auto spans = region_spans(rings, x0, y0, width, height);
  Mat out(height, width, img.type(), Scalar::all(0));
  for (const auto& s : spans) {
    // Only the part of the span inside the image is copied; the rest stays 0.
    const int sy = s.y + oy;
    const int a = std::max(s.x0 + ox, 0), b = std::min(s.x1 + ox, img.cols - 1);
    if (sy < 0 || sy >= img.rows || a > b) continue;
    std::memcpy(out.data + static_cast<size_t>(s.y) * out.step.p[0] + static_cast<size_t>(a - ox) * esz,
                img.data + static_cast<size_t>(sy) * img.step.p[0] + static_cast<size_t>(a) * esz,
                static_cast<size_t>(b - a + 1) * esz);
  }
  cropped_img = out;
  write_matrix(affine_mat, {1, 0, -x0, 0, 1, -y0});
  return true;
}

}  // namespace ovix
