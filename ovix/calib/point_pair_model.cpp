// The planar point-pair camera model: fits of the four transformation kinds and their mappings.

#include <cmath>

#include "calib/detail/values.h"
#include "ovix/imgproc/warp.h"

namespace ovix {

namespace geo = meridex::geometry;

using calib::detail::Vec2;

namespace {

using Matrix = std::array<double, 9>;

// Entries are stored row by row: index 5 goes to row 1, column 2.
Mat to_mat(const Matrix& m) {
  Mat out(3, 3, OV_64FC1);
  for (int i = 0; i < 9; ++i) out.at<double>(i / 3, i % 3) = m[i];
  return out;
}

Matrix from_mat(const Mat& m) {
  Matrix out;
  for (int i = 0; i < 9; ++i) out[i] = calib::detail::element(m, i / 3, i % 3);
  return out;
}

double determinant(const Matrix& m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Divides the adjugate by the determinant. The negated test refuses a NaN determinant as well as
// zero, and inv is left untouched on failure.
bool inverse(const Matrix& m, Matrix& inv) {
  const double det = determinant(m);
  if (!(std::abs(det) > 0) || !std::isfinite(det)) return false;
  inv = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
         (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
         (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
  return true;
}

// false where the point maps to infinity
bool apply(const Matrix& m, const Vec2& p, Vec2& q) {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  if (std::abs(w) < 1e-300) return false;
  q = {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
  // Also refuses results that overflowed, so a true return means finite coordinates.
  return std::isfinite(q.x) && std::isfinite(q.y);
}

// All or nothing: the points are collected apart and handed over at the end, so out is unchanged
// when one point fails, and in and out may be the same vector.
bool map_points(const Matrix& m, const std::vector<geo::Point2f>& in, std::vector<geo::Point2f>& out) {
  std::vector<geo::Point2f> mapped(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    Vec2 q;
    if (!apply(m, {in[i].x, in[i].y}, q)) return false;
    mapped[i] = geo::Point2f(static_cast<float>(q.x), static_cast<float>(q.y));
  }
  out.assign(mapped.begin(), mapped.end());
  return true;
}

// Tolerance of the form checks: relative to the matrix's largest entry.
bool near_zero(double v, double magnitude) { return std::abs(v) <= 1e-12 * magnitude; }

// A homogeneous matrix may carry any overall factor, so the checks compare entries with each other
// and not with 1. Twice the identity passes as a translation, because m[0] and m[4] equal m[8].
bool has_form(const Matrix& m, PointPairCameraModel::PointPairCalibType type) {
  double magnitude = 0;
  // Offsets count too: with a largest entry of 1000, differences up to 1e-9 pass as zero.
  for (double v : m) magnitude = std::max(magnitude, std::abs(v));
  const bool affine = near_zero(m[6], magnitude) && near_zero(m[7], magnitude) && m[8] != 0;
  switch (type) {
    case PointPairCameraModel::kTranslation:
      return affine && near_zero(m[0] - m[8], magnitude) && near_zero(m[4] - m[8], magnitude) &&
             near_zero(m[1], magnitude) && near_zero(m[3], magnitude);
    case PointPairCameraModel::kTranslationRotationScale:
      // Equal diagonal entries and opposite off-diagonal ones describe a rotation with uniform
      // scale. A mirror such as diag(1, -1, 1) fails, as its diagonal entries differ by 2.
      return affine && near_zero(m[0] - m[4], magnitude) && near_zero(m[1] + m[3], magnitude);
    case PointPairCameraModel::kAffine: return affine;
    case PointPairCameraModel::kPerspective: return true;
  }
  return false;
}

// Points as offsets from their mean, which takes the translation out of the fit so that the linear
// part can be solved alone.
struct Centred {
  Vec2 mean;
  std::vector<Vec2> pts;
};

// Divides by the number of points, so the list must not be empty; fit_model's minimum counts see
// to that.
Centred centre(const std::vector<Vec2>& pts) {
  Centred c;
  for (const Vec2& p : pts) c.mean.x += p.x, c.mean.y += p.y;
  c.mean.x /= pts.size(), c.mean.y /= pts.size();
  for (const Vec2& p : pts) c.pts.push_back({p.x - c.mean.x, p.y - c.mean.y});
  return c;
}

// Finds the matrix that takes image points to world points, paired by index. Each kind needs its
// minimum number of pairs; with more, the translation, similarity and affine fits are
// least-squares ones.
bool fit_model(PointPairCameraModel::PointPairCalibType type, const std::vector<Vec2>& img, const std::vector<Vec2>& world,
         Matrix& m) {
  const size_t n = img.size();
  static constexpr size_t kMinimum[] = {1, 2, 3, 4};
  // The order matters: the kind is range-checked before it indexes kMinimum.
  if (static_cast<int>(type) < 0 || static_cast<int>(type) > 3 || n < kMinimum[type] || world.size() != n)
    return false;
  if (type == PointPairCameraModel::kPerspective) return calib::detail::fit_homography(img, world, m);
  const Centred a = centre(img), b = centre(world);
  // A pure translation keeps this identity, so its result is just the difference of the two means.
  double l00 = 1, l01 = 0, l10 = 0, l11 = 1;  // the linear part
  if (type == PointPairCameraModel::kTranslationRotationScale) {
    double spread = 0, c = 0, s = 0;
    for (size_t i = 0; i < n; ++i) {
      // With centred image points (1, 0) and (-1, 0) and world points (0, 2) and (0, -2), spread
      // is 2, c is 0 and s is 4. That gives l00 = 0 and l10 = 2, a quarter turn with scale 2.
      spread += a.pts[i].x * a.pts[i].x + a.pts[i].y * a.pts[i].y;
      c += a.pts[i].x * b.pts[i].x + a.pts[i].y * b.pts[i].y;
      s += a.pts[i].x * b.pts[i].y - a.pts[i].y * b.pts[i].x;
    }
    if (!(spread > 0)) return false;  // all image points in one place
    l00 = l11 = c / spread;
    l10 = s / spread;
    l01 = -l10;
  } else if (type == PointPairCameraModel::kAffine) {
    double sxx = 0, sxy = 0, syy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
    for (size_t i = 0; i < n; ++i) {
      const Vec2 p = a.pts[i], q = b.pts[i];
      // Sums of the normal equations. Both world coordinates share the same 2 x 2 matrix, so one
      // determinant solves the two rows.
      sxx += p.x * p.x, sxy += p.x * p.y, syy += p.y * p.y;
      ux += q.x * p.x, uy += q.x * p.y, vx += q.y * p.x, vy += q.y * p.y;
    }
    const double det = sxx * syy - sxy * sxy;
    // Collinear image points leave one direction of the linear part free.
    if (!(det > 1e-12 * (sxx + syy) * (sxx + syy))) return false;
    l00 = (ux * syy - uy * sxy) / det, l01 = (uy * sxx - ux * sxy) / det;
    l10 = (vx * syy - vy * sxy) / det, l11 = (vy * sxx - vx * sxy) / det;
  }
  // The translation is chosen so that the image mean lands exactly on the world mean.
  m = {l00, l01, b.mean.x - (l00 * a.mean.x + l01 * a.mean.y),
       l10, l11, b.mean.y - (l10 * a.mean.x + l11 * a.mean.y),
       0,   0,   1};
  for (double v : m)
    if (!std::isfinite(v)) return false;
  // Refuses a fit that collapses the plane, for example when all world points coincide and the
  // linear part is zero. The world-to-image mappings need the inverse.
  return std::abs(determinant(m)) > 0;
}

}  // namespace

// The identity satisfies all four forms, so before a fit the mappings return points unchanged.
PointPairCameraModel::PointPairCameraModel(PointPairCalibType type)
    : calib_type(type), model(to_mat({1, 0, 0, 0, 1, 0, 0, 0, 1})) {}

// The matrix must suit the chosen kind and be invertible. The inverse is computed only as that
// test and then dropped, and the old model stays until all checks pass.
bool PointPairCameraModel::set_model(const Mat& m) {
  if (!calib::detail::is_float_matrix(m, 3, 3)) return false;
  const Matrix values = from_mat(m);
  Matrix inv;
  for (double v : values)
    if (!std::isfinite(v)) return false;
  if (!has_form(values, calib_type) || !inverse(values, inv)) return false;
  model = to_mat(values);
  return true;
}

// The error is measured in the world plane, so rms is in the units of world_pts. Both model and
// rms are written only after every pair has mapped, which keeps the previous model on failure.
bool PointPairCameraModel::calib(const std::vector<geo::Point2f>& img_pts, const std::vector<geo::Point2f>& world_pts,
                                 double& rms) {
  const std::vector<Vec2> img = calib::detail::to_vec2(img_pts), world = calib::detail::to_vec2(world_pts);
  if (!calib::detail::all_finite(img) || !calib::detail::all_finite(world)) return false;
  Matrix m;
  if (!fit_model(calib_type, img, world, m)) return false;
  double sum = 0;
  for (size_t i = 0; i < img.size(); ++i) {
    Vec2 q;
    if (!apply(m, img[i], q)) return false;
    sum += (q.x - world[i].x) * (q.x - world[i].x) + (q.y - world[i].y) * (q.y - world[i].y);
  }
  model = to_mat(m);
  rms = std::sqrt(sum / img.size());
  return true;
}

bool PointPairCameraModel::image_points_to_world_plane(const std::vector<geo::Point2f>& img_pts,
                                                       std::vector<geo::Point2f>& world_pts) const {
  return map_points(from_mat(model), img_pts, world_pts);
}

// The inverse is derived from the model on each call, so it cannot fall out of step with a new
// fit.
bool PointPairCameraModel::world_plane_points_to_image(const std::vector<geo::Point2f>& world_pts,
                                                       std::vector<geo::Point2f>& img_pts) const {
  Matrix inv;
  return inverse(from_mat(model), inv) && map_points(inv, world_pts, img_pts);
}

bool PointPairCameraModel::image_to_world_plane(const Mat& img, Mat& world_image, double scale,
                                                const Size& out_image_size) const {
  Matrix inv;
  if (img.empty() || img.dims != 2 || !(scale > 0) || !std::isfinite(scale) ||
      !calib::detail::rectified_size_ok(out_image_size) || !inverse(from_mat(model), inv))
    return false;
  // Works backwards from the output: pixel (u, v) stands for world point (u * scale, v * scale),
  // and the inverse finds where to read the source. With scale 0.5, pixel (200, 100) shows world
  // point (100, 50), so a larger scale covers more of the plane.
  const Mat map = calib::detail::build_map(
      out_image_size, [&](int u, int v, Vec2& s) { return apply(inv, {u * scale, v * scale}, s); });
  // A separate result keeps world_image unchanged if the remap fails.
  Mat out;
  if (!remap(img, out, map, Mat(), kInterLinear, kBorderConstant, Scalar())) return false;
  world_image = out;
  return true;
}

}  // namespace ovix
