// Arrays of rotated regions of interest: their layout over a rotated range and their crops, cut
// by the warps' crop of a region.

#include <cmath>

#include "ovix/imgproc/imgproc.h"
#include "ovix/imgproc/warp.h"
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
  if (src.empty() || src.dims > 2) return false;
  for (const RotateRect2f& r : rects) {
    if (!finite_rect(r) || r.size.w < 1 || r.size.h < 1) return false;
    double cols = std::round(static_cast<double>(r.size.w)), rows = std::round(static_cast<double>(r.size.h));
    if (!straight) {
      const meridex::geometry::Rect2f box = r.bounding_box();
      cols = std::ceil(box.min_corner.x + box.size.w) - std::floor(box.min_corner.x);
      rows = std::ceil(box.min_corner.y + box.size.h) - std::floor(box.min_corner.y);
    }
    if (cols * rows > kMaxCropPixels) return false;
  }
  // Each crop is the warps' crop of the rectangle, kept whole beyond the image; a refusal leaves
  // imgs as it was.
  std::vector<Mat> out(rects.size());
  Mat affine;
  for (size_t k = 0; k < rects.size(); ++k)
    if (!crop_roi(src, rects[k], out[k], affine, false, false, straight, true)) return false;
  imgs = std::move(out);
  return true;
}

}  // namespace ovix
