// Arrays of rotated regions of interest: their layout over a rotated range and their crops, sampled
// through the warps' interpolation engine.

#include <cmath>
#include <limits>

#include "imgproc/warp/detail/sampler.h"
#include "ovix/imgproc/imgproc.h"
#include "ovix/imgutil/imgutil.h"

namespace ovix {
namespace {

using meridex::geometry::Radian;
using meridex::geometry::RotateRect2f;

constexpr long long kMaxRects = 1LL << 20;
constexpr double kMaxCropPixels = static_cast<double>(1LL << 26);

bool finite_rect(const RotateRect2f& r) {
  return std::isfinite(r.center.x) && std::isfinite(r.center.y) && std::isfinite(r.size.w) &&
         std::isfinite(r.size.h) && std::isfinite(r.radian.radian);
}

// Offset of sample k of n spread over [-extent / 2, extent / 2]: the middle for a single one.
double spread(int k, int n, double extent) { return n == 1 ? 0.0 : extent * (static_cast<double>(k) / (n - 1) - 0.5); }

}  // namespace

bool ROIArray::gen_rrect_array(const RotateRect2f& roi_range, int row, int col, int width, int height,
                               const Radian& angle, std::vector<RotateRect2f>& res) {
  if (row < 1 || col < 1 || width < 1 || height < 1) return false;
  if (static_cast<long long>(row) * col > kMaxRects) return false;
  if (!finite_rect(roi_range) || !std::isfinite(angle.radian)) return false;
  const double c = std::cos(static_cast<double>(roi_range.radian.radian));
  const double s = std::sin(static_cast<double>(roi_range.radian.radian));
  std::vector<RotateRect2f> out;
  out.reserve(static_cast<size_t>(row) * col);
  for (int i = 0; i < row; ++i) {
    const double v = spread(i, row, roi_range.size.h);
    for (int j = 0; j < col; ++j) {
      const double u = spread(j, col, roi_range.size.w);
      const meridex::geometry::Point2f centre(static_cast<float>(roi_range.center.x + u * c - v * s),
                                              static_cast<float>(roi_range.center.y + u * s + v * c));
      out.emplace_back(centre, meridex::geometry::Size2f(static_cast<float>(width), static_cast<float>(height)), angle);
    }
  }
  res = std::move(out);
  return true;
}

bool ROIArray::crop_image(const std::vector<RotateRect2f>& rects, const Mat& src, std::vector<Mat>& imgs,
                          bool straight) {
  static const char* const func = "ovix::ROIArray::crop_image";
  if (src.empty() || src.dims > 2) return false;
  // Every rectangle is checked before anything is sampled: a refusal leaves imgs as it was.
  struct Crop {
    int x0, y0, cols, rows;
  };
  std::vector<Crop> crops;
  crops.reserve(rects.size());
  for (const RotateRect2f& r : rects) {
    if (!finite_rect(r) || r.size.w < 1 || r.size.h < 1) return false;
    Crop crop{};
    if (straight) {
      const double cols = std::round(static_cast<double>(r.size.w)), rows = std::round(static_cast<double>(r.size.h));
      if (cols * rows > kMaxCropPixels) return false;
      crop = Crop{0, 0, static_cast<int>(cols), static_cast<int>(rows)};
    } else {
      const meridex::geometry::Rect2f box = r.bounding_box();
      const double bx = box.min_corner.x, by = box.min_corner.y;
      const double x0 = std::floor(bx), y0 = std::floor(by);
      const double x1 = std::ceil(bx + box.size.w), y1 = std::ceil(by + box.size.h);
      if ((x1 - x0) * (y1 - y0) > kMaxCropPixels || std::abs(x0) > 1e9 || std::abs(y0) > 1e9) return false;
      crop = Crop{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    }
    crops.push_back(crop);
  }
  std::vector<Mat> out(rects.size());
  for (size_t k = 0; k < rects.size(); ++k) {
    const RotateRect2f& r = rects[k];
    const Crop& crop = crops[k];
    const double c = std::cos(static_cast<double>(r.radian.radian)), s = std::sin(static_cast<double>(r.radian.radian));
    const double cx = r.center.x, cy = r.center.y;
    Mat& dst = out[k];
    dst.create(crop.rows, crop.cols, src.type());
    if (straight) {
      // Pixel (j, i) of the upright crop is the point (j - (cols - 1) / 2, i - (rows - 1) / 2) of the
      // rectangle's own frame.
      const double hu = (crop.cols - 1) / 2.0, hv = (crop.rows - 1) / 2.0;
      auto coords = [&](int y, int cols, double* xs, double* ys) {
        const double v = y - hv;
        for (int x = 0; x < cols; ++x) {
          const double u = x - hu;
          xs[x] = cx + u * c - v * s;
          ys[x] = cy + u * s + v * c;
        }
      };
      detail::sample_rows(src, dst, kInterLinear, kBorderConstant, Scalar(), detail::CoordRowFn(coords), func);
    } else {
      // Pixels whose centres leave the rectangle have no source; a little slack keeps the pixels on
      // its sides.
      const double hw = r.size.w / 2.0 + 1e-4, hh = r.size.h / 2.0 + 1e-4;
      const double nan = std::numeric_limits<double>::quiet_NaN();
      auto coords = [&](int y, int cols, double* xs, double* ys) {
        const double py = crop.y0 + y - cy;
        for (int x = 0; x < cols; ++x) {
          const double px = crop.x0 + x - cx;
          const bool inside = std::abs(px * c + py * s) <= hw && std::abs(-px * s + py * c) <= hh;
          xs[x] = inside ? crop.x0 + x : nan;
          ys[x] = inside ? crop.y0 + y : nan;
        }
      };
      detail::sample_rows(src, dst, kInterNearest, kBorderConstant, Scalar(), detail::CoordRowFn(coords), func);
    }
  }
  imgs = std::move(out);
  return true;
}

}  // namespace ovix
