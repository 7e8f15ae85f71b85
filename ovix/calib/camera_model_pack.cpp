// The camera model pack: the mappings of the calibrated model and the rectified view of the plane.

#include <algorithm>
#include <cmath>

#include "calib/detail/values.h"
#include "ovix/imgproc/warp.h"

namespace ovix {

namespace geo = meridex::geometry;

using calib::detail::Vec2;

namespace {

// Border samples per image side when the rectified region is sized.
constexpr int kBorderSamples = 32;

// One point through one of the pack's sequence mappings.
template <class Sequence, class Point, class Mapping>
bool map_one(const Point& pt, geo::Point2f& out, const Mapping& mapping) {
  // Wraps the point in a one-element sequence so that single points follow the same checks as
  // lists. On failure out is not written.
  Sequence in;
  in.push_back(pt);
  geo::MultiPoint2f mapped;
  if (!mapping(in, mapped)) return false;
  out = mapped[0];
  return true;
}

}  // namespace

// The image size comes from the model's own parameters. An empty rectify_size and an empty
// rectify_map_x are the signals that make get_rectify_size and rectify compute again, so both must
// be cleared when the model changes.
void CameraModelPack::set_nonlinear_model(const CameraModel& model) {
  nonlinear_model = model;
  int w = 0, h = 0;
  model.get_camera_param().get_size(w, h);
  camera_size = Size(w, h);
  calib_type = kNoneLinear;
  calibrated = true;
  rectify_size = Size();
  rectify_map_x = rectify_map_y = rectify_mask = Mat();
}

// The image size is passed in by the caller here, and the cached rectification is dropped as for a
// lens model.
void CameraModelPack::set_linear_model(const PointPairCameraModel& model, CameraCalibType type, const Size& size) {
  linear_model = model;
  camera_size = size;
  calib_type = type;
  calibrated = true;
  rectify_size = Size();
  rectify_map_x = rectify_map_y = rectify_mask = Mat();
}

// The scale is the plane distance covered by one rectified pixel. Both the output size and the map
// depend on it, so the cached ones are dropped.
bool CameraModelPack::set_pixel_scale(double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  pixel_scale = scale;
  rectify_size = Size();
  rectify_map_x = rectify_map_y = Mat();
  return true;
}

bool CameraModelPack::set_camera_size(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  camera_size = Size(width, height);
  // The lens parameters hold a size of their own, which get_nonlinear_param reports, so it has to
  // follow camera_size. Focal lengths and centre are not rescaled.
  if (calib_type == kNoneLinear) {
    CameraIntrinParamNoneLinear& param = nonlinear_model.get_camera_param();
    param.set_size(width, height);
  }
  rectify_size = Size();
  rectify_map_x = rectify_map_y = Mat();
  return true;
}

bool CameraModelPack::set_camera_size(const Size& size) { return set_camera_size(size.width, size.height); }

bool CameraModelPack::is_valid() const {
  if (!calibrated) return false;
  if (calib_type == kNoneLinear) return nonlinear_model.is_valid();
  // A point-pair model counts as valid when it can map the plane's origin into the image.
  std::vector<geo::Point2f> probe{geo::Point2f(0, 0)}, back;
  return linear_model.world_plane_points_to_image(probe, back);
}

// Computes the size on first use and caches it. Along the way it fills rectify_transform and
// rectify_pose, and pixel_scale if none was set. An empty size means failure, and the next call
// tries again.
Size CameraModelPack::get_rectify_size() {
  if (rectify_size.empty()) {
    rectify_size = Size();
    if (!is_valid() || camera_size.empty()) return Size();
    // The plane region under the camera image's border.
    geo::MultiPoint2f border, on_plane;
    // The last pixel has index width - 1, so a 640 x 480 image has its border at 639 and 479.
    const float w = static_cast<float>(camera_size.width - 1), h = static_cast<float>(camera_size.height - 1);
    // Both ends are included, which gives 33 positions on each side. Corners alone would not do,
    // because lens distortion can bend a side beyond them.
    for (int i = 0; i <= kBorderSamples; ++i) {
      const float f = static_cast<float>(i) / kBorderSamples;
      border.push_back(geo::Point2f(f * w, 0));
      border.push_back(geo::Point2f(f * w, h));
      border.push_back(geo::Point2f(0, f * h));
      border.push_back(geo::Point2f(w, f * h));
    }
    if (!image_points_to_world_plane(border, on_plane)) return Size();
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const geo::Point2f& p : on_plane) {
      x0 = std::min<double>(x0, p.x), x1 = std::max<double>(x1, p.x);
      y0 = std::min<double>(y0, p.y), y1 = std::max<double>(y1, p.y);
    }
    double scale = pixel_scale;
    if (!(scale > 0)) {
      // Without a set scale: the plane distance of one pixel step at the image centre.
      geo::MultiPoint2f centre, mapped;
      centre.push_back(geo::Point2f(w / 2, h / 2));
      centre.push_back(geo::Point2f(w / 2 + 1, h / 2));
      centre.push_back(geo::Point2f(w / 2, h / 2 + 1));
      if (!image_points_to_world_plane(centre, mapped)) return Size();
      // Averages the plane length of one step right and one step down: steps of 0.2 and 0.3 give a
      // scale of 0.25.
      scale = 0.5 * (std::hypot(mapped[1].x - mapped[0].x, mapped[1].y - mapped[0].y) +
                     std::hypot(mapped[2].x - mapped[0].x, mapped[2].y - mapped[0].y));
      if (!(scale > 0) || !std::isfinite(scale)) return Size();
      pixel_scale = scale;
    }
    // The extents are whole multiples of the scale when the model is a plain scaling.
    const double cols = std::floor((x1 - x0) / scale + 1e-3) + 1, rows = std::floor((y1 - y0) / scale + 1e-3) + 1;
    // Compared as doubles before the casts, since a huge extent would overflow int. The negated
    // form also refuses NaN.
    if (!(cols * rows <= static_cast<double>(int64_t{1} << 28))) return Size();
    const Size size(static_cast<int>(cols), static_cast<int>(rows));
    if (!calib::detail::rectified_size_ok(size)) return Size();
    // Takes rectified pixel (u, v) to plane point (x0 + u * scale, y0 + v * scale);
    // init_rectify_map reads the scale and offsets back from it.
    rectify_transform = calib::detail::axis_scale_matrix(scale, scale, x0, y0);
    rectify_pose = calib_type == kNoneLinear ? nonlinear_model.get_camera_pose() : Pose3DRT();
    rectify_size = size;
  }
  return rectify_size;
}

bool CameraModelPack::init_rectify_map() {
  // Has to come first, because this call is what fills rectify_transform.
  const Size size = get_rectify_size();
  if (size.empty()) return false;
  const double scale = rectify_transform.at<double>(0, 0);
  const double x0 = rectify_transform.at<double>(0, 2), y0 = rectify_transform.at<double>(1, 2);
  // One row of plane points at a time through the pack's own mapping.
  Mat map(size.height, size.width, OV_32FC2);
  geo::MultiPoint2f row_pts, img_pts;
  for (int v = 0; v < size.height; ++v) {
    row_pts.assign(static_cast<size_t>(size.width), geo::Point2f());
    for (int u = 0; u < size.width; ++u)
      row_pts[u] = geo::Point2f(static_cast<float>(x0 + u * scale), static_cast<float>(y0 + v * scale));
    // A failed row abandons the map. The member is assigned after the last row, so a half-filled
    // map is never kept.
    if (!world_plane_points_to_image(row_pts, img_pts)) return false;
    float* out = reinterpret_cast<float*>(map.ptr(v));
    for (int u = 0; u < size.width; ++u) {
      const bool inside = std::isfinite(img_pts[u].x) && std::isfinite(img_pts[u].y);
      out[2 * u] = inside ? img_pts[u].x : -1e7f;
      out[2 * u + 1] = inside ? img_pts[u].y : -1e7f;
    }
  }
  // Each entry holds x and y side by side, so this one map carries both coordinates and the second
  // stays empty.
  rectify_map_x = map;
  rectify_map_y = Mat();
  return true;
}

bool CameraModelPack::rectify(const Mat& src, Mat& dst) {
  if (src.empty() || src.dims != 2 || !is_valid()) return false;
  // The map is built on the first picture and reused until a setter clears it.
  if (rectify_map_x.empty() && !init_rectify_map()) return false;
  Mat out;
  if (!remap(src, out, rectify_map_x, Mat(), kInterLinear, kBorderConstant, Scalar())) return false;
  dst = out;
  return true;
}

bool CameraModelPack::image_point_to_world_plane(const geo::Point2f& img_pt, geo::Point2f& world_pt) const {
  return map_one<geo::MultiPoint2f>(img_pt, world_pt, [this](const auto& in, auto& out) {
    return image_points_to_world_plane(in, out);
  });
}

// A point off the plane, with z other than 0, works with a lens model but fails with a point-pair
// model.
bool CameraModelPack::world_plane_point_to_image(const Point3f& world_pt, geo::Point2f& img_pt) const {
  return map_one<std::vector<Point3f>>(world_pt, img_pt, [this](const auto& in, auto& out) {
    return world_plane_points_to_image(in, out);
  });
}

bool CameraModelPack::world_plane_point_to_image(const geo::Point2f& world_pt, geo::Point2f& img_pt) const {
  return map_one<geo::MultiPoint2f>(world_pt, img_pt, [this](const auto& in, auto& out) {
    return world_plane_points_to_image(in, out);
  });
}

bool CameraModelPack::image_points_to_world_plane(const geo::MultiPoint2f& img_pts, geo::MultiPoint2f& world_pts) const {
  if (!is_valid()) return false;
  std::vector<geo::Point2f> out;
  // A lens model needs the plane's pose, which is its stored camera pose; a point-pair model
  // already maps between image and plane.
  const bool ok = calib_type == kNoneLinear
                      ? nonlinear_model.image_points_to_world_plane(nonlinear_model.get_camera_pose(), img_pts, out)
                      : linear_model.image_points_to_world_plane(img_pts, out);
  if (!ok) return false;
  world_pts.assign(out.begin(), out.end());
  return true;
}

// All or nothing: one point that cannot be mapped fails the call and leaves img_pts as it was.
bool CameraModelPack::world_plane_points_to_image(const std::vector<Point3f>& world_pts, geo::MultiPoint2f& img_pts) const {
  if (!is_valid()) return false;
  std::vector<geo::Point2f> out;
  if (calib_type == kNoneLinear) {
    nonlinear_model.world_plane_points_to_image(nonlinear_model.get_camera_pose(), world_pts, out);
    // The lens model's call returns no status and marks such points with non-finite coordinates,
    // so they are looked for here.
    for (const geo::Point2f& p : out)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  } else {
    // The point-pair models know the plane alone.
    std::vector<geo::Point2f> flat(world_pts.size());
    for (size_t i = 0; i < world_pts.size(); ++i) {
      if (world_pts[i].z != 0) return false;
      flat[i] = geo::Point2f(world_pts[i].x, world_pts[i].y);
    }
    if (!linear_model.world_plane_points_to_image(flat, out)) return false;
  }
  img_pts.assign(out.begin(), out.end());
  return true;
}

// Lifts the points to z = 0 and uses the overload above, so both kinds of input share its checks.
bool CameraModelPack::world_plane_points_to_image(const geo::MultiPoint2f& world_pts, geo::MultiPoint2f& img_pts) const {
  std::vector<Point3f> in(world_pts.size());
  for (size_t i = 0; i < world_pts.size(); ++i) in[i] = Point3f(world_pts[i].x, world_pts[i].y, 0.0f);
  return world_plane_points_to_image(in, img_pts);
}

bool CameraModelPack::get_nonlinear_param(int& width, int& height, double& fx, double& fy, double& cx, double& cy,
                                          double& k1, double& k2, double& p1, double& p2, double& k3) const {
  // Tests the kind of model, not its validity, and leaves the outputs untouched when the pack
  // holds a point-pair model.
  if (!calibrated || calib_type != kNoneLinear) return false;
  nonlinear_model.get_camera_param().get_param(width, height, fx, fy, cx, cy, k1, k2, p1, p2, k3);
  return true;
}

bool CameraModelPack::get_nonlinear_param(int& width, int& height, Mat& intr_param, Mat& dist_param) const {
  if (!calibrated || calib_type != kNoneLinear) return false;
  nonlinear_model.get_camera_param().get_param(width, height, intr_param, dist_param);
  return true;
}

bool CameraModelPack::get_linear_param(int& width, int& height, Mat& param) const {
  if (!calibrated || calib_type == kNoneLinear) return false;
  width = camera_size.width;
  height = camera_size.height;
  // Cloned so that the caller's edits do not reach the pack's own model.
  param = linear_model.get_model().clone();
  return true;
}

}  // namespace ovix
