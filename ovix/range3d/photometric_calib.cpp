// Light directions of photometric stereo from the highlights on a mirror sphere.

#include <algorithm>
#include <cmath>
#include <vector>

#include "ovix/range3d/range3d.h"
#include "ovix/region/run_set.h"

namespace ovix {

namespace {

// Turns a set of equally sized grey images of one sphere into one tilt and one slant per image, in
// image order. The circle comes from set_sphere_position or, while automatic finding is on, from
// the largest blob in the pixelwise maximum of the images; both ways end in the same centre and
// radius members. calibration checks the images here, settles the circle, then finds a highlight
// in each image, and writes members and outputs only once every image has succeeded.
bool same_gray_images(const std::vector<Mat>& imgs) {
  if (imgs.empty()) return false;
  for (const Mat& m : imgs)
    if (m.empty() || m.dims != 2 || m.type() != OV_8UC1 || m.rows != imgs[0].rows || m.cols != imgs[0].cols)
      return false;
  return true;
}

}  // namespace

bool PhotometricSteroCalib::set_find_sphere_model(bool auto_find, int threshold) {
  if (threshold < 0 || threshold > 255) return false;
  auto_find_sphere = auto_find;
  find_threshold = threshold;
  return true;
}

bool PhotometricSteroCalib::set_sphere_position(const meridex::geometry::Point2f& c, const float& radius) {
  if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  center = c;
  sphere_radius = radius;
  // A circle given by hand switches the search off, so calibration uses it as it stands until
  // set_find_sphere_model turns the search on again.
  auto_find_sphere = false;
  return true;
}

bool PhotometricSteroCalib::get_sphere_position(meridex::geometry::Point2f& c, float& radius) const {
  if (!(sphere_radius > 0)) return false;
  c = center;
  radius = sphere_radius;
  return true;
}

bool PhotometricSteroCalib::calibration(const std::vector<Mat>& imgs, std::vector<meridex::geometry::Radian>& tilts,
                                        std::vector<meridex::geometry::Radian>& slants, int threshold) {
  if (!same_gray_images(imgs) || threshold < 0 || threshold > 255) return false;
  const int rows = imgs[0].rows, cols = imgs[0].cols;
  double cx = center.x, cy = center.y, radius = sphere_radius;
  if (auto_find_sphere) {
    // Every part of the sphere's face is lit by some light: the brightest of the images shows it whole.
    Mat brightest = imgs[0].clone();
    for (size_t i = 1; i < imgs.size(); ++i)
      for (int r = 0; r < rows; ++r) {
        unsigned char* o = brightest.ptr(r);
        const unsigned char* in = imgs[i].ptr(r);
        for (int x = 0; x < cols; ++x) o[x] = std::max(o[x], in[x]);
      }
    const std::vector<RunSet> parts = RunSet::from_range(brightest, find_threshold + 1, 255, false).components(8);
    if (parts.empty()) return false;
    // The largest component counts as the sphere. Its holes are filled so that dark patches inside
    // the disc do not shrink the area behind the radius: 31416 pixels give sqrt(31416 / pi), about
    // 100.
    const RunSet sphere = std::max_element(parts.begin(), parts.end(), [](const RunSet& a, const RunSet& b) {
                            return a.area() < b.area();
                          })->fill_holes(0, 1e18);
    const RunMoments m = sphere.moments();
    cx = m.cx, cy = m.cy, radius = std::sqrt(m.area / M_PI);
  }
  if (!(radius > 0)) return false;

  std::vector<meridex::geometry::Radian> found_tilts, found_slants;
  for (const Mat& img : imgs) {
    double sw = 0, sx = 0, sy = 0;
    const int r0 = std::max(0, static_cast<int>(std::floor(cy - radius))),
              r1 = std::min(rows - 1, static_cast<int>(std::ceil(cy + radius)));
    const int c0 = std::max(0, static_cast<int>(std::floor(cx - radius))),
              c1 = std::min(cols - 1, static_cast<int>(std::ceil(cx + radius)));
    for (int r = r0; r <= r1; ++r) {
      const unsigned char* in = img.ptr(r);
      for (int x = c0; x <= c1; ++x) {
        if (in[x] <= threshold || std::hypot(x - cx, r - cy) >= radius) continue;
        // Weights start at 1 just above the threshold, so faint rim pixels pull the centroid less
        // than the bright core.
        const double w = in[x] - threshold;
        sw += w, sx += w * x, sy += w * r;
      }
    }
    if (!(sw > 0)) return false;
    // The normal at the highlight halves the angle between the view direction z and the light:
    // the light is the view direction mirrored about it.
    const double nx = (sx / sw - cx) / radius, ny = (sy / sw - cy) / radius;
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    // With n = (0.5, 0, 0.866) the light is (0.866, 0, 0.5): tilt 0 and slant 60 degrees, twice
    // the 30 degrees of the normal.
    const double lx = 2 * nz * nx, ly = 2 * nz * ny, lz = 2 * nz * nz - 1;
    found_tilts.emplace_back(static_cast<float>(std::atan2(ly, lx)));
    found_slants.emplace_back(static_cast<float>(std::acos(std::clamp(lz, -1.0, 1.0))));
  }
  center = meridex::geometry::Point2f(static_cast<float>(cx), static_cast<float>(cy));
  sphere_radius = static_cast<float>(radius);
  tilts = std::move(found_tilts);
  slants = std::move(found_slants);
  return true;
}

}  // namespace ovix
