// Camera intrinsics and the camera model: pose estimation, plane mappings and rectification.

#include <cmath>

#include "calib/detail/values.h"
#include "ovix/imgproc/warp.h"

namespace ovix {

namespace geo = meridex::geometry;

using calib::detail::Lens;
using calib::detail::Motion;
using calib::detail::Vec2;
using calib::detail::Vec3;

// ---- intrinsics ----

CameraIntrinParamNoneLinear::CameraIntrinParamNoneLinear() { refresh(); }

CameraIntrinParamNoneLinear::CameraIntrinParamNoneLinear(int width, int height) : width(width), height(height) {
  refresh();
}

CameraIntrinParamNoneLinear::CameraIntrinParamNoneLinear(int width, int height, double fx, double fy, double cx,
                                                         double cy, double k1, double k2, double p1, double p2,
                                                         double k3)
    : width(width), height(height), fx(fx), fy(fy), cx(cx), cy(cy), k1(k1), k2(k2), p1(p1), p2(p2), k3(k3) {
  refresh();
}

// refresh comes first so that the derived matrices exist even if a setter rejects its input. A
// rejected matrix leaves the member defaults in place and is not reported here.
CameraIntrinParamNoneLinear::CameraIntrinParamNoneLinear(int width, int height, const Mat& intr, const Mat& dist)
    : width(width), height(height) {
  refresh();
  set_intrinsic(intr);
  set_distoration(dist);
}

// Rebuilds the matrices and the valid flag from the scalar fields. Each change to those fields has
// to end with this call, or the getters and is_valid would report old values. Valid means all nine
// values are finite, and both focal lengths and both image sides are positive.
void CameraIntrinParamNoneLinear::refresh() {
  intrinsic = calib::detail::axis_scale_matrix(fx, fy, cx, cy);
  distortion = Mat(1, 5, OV_64FC1);
  // This order, with the tangential terms before k3, is the one set_distoration reads back.
  const double d[5] = {k1, k2, p1, p2, k3};
  for (int i = 0; i < 5; ++i) distortion.at<double>(0, i) = d[i];
  bool finite = true;
  for (double v : {fx, fy, cx, cy, k1, k2, p1, p2, k3}) finite = finite && std::isfinite(v);
  valid = finite && fx > 0 && fy > 0 && width > 0 && height > 0;
}

void CameraIntrinParamNoneLinear::get_param(int& w, int& h, double& fx_, double& fy_, double& cx_, double& cy_,
                                            double& k1_, double& k2_, double& p1_, double& p2_, double& k3_) const {
  w = width, h = height;
  fx_ = fx, fy_ = fy, cx_ = cx, cy_ = cy;
  k1_ = k1, k2_ = k2, p1_ = p1, p2_ = p2, k3_ = k3;
}

void CameraIntrinParamNoneLinear::get_param(int& w, int& h, Mat& intr_param, Mat& dist_param) const {
  w = width, h = height;
  intr_param = get_intrinsic();
  dist_param = get_distoration();
}

void CameraIntrinParamNoneLinear::get_size(int& w, int& h) const { w = width, h = height; }

void CameraIntrinParamNoneLinear::set_size(int w, int h) {
  width = w, height = h;
  refresh();
}

// Hands out a clone so that a caller writing to the result cannot put the matrix out of step with
// fx, fy, cx and cy.
Mat CameraIntrinParamNoneLinear::get_intrinsic() const { return intrinsic.clone(); }

// All checks run before the first assignment, so a refused matrix changes nothing. A focal length
// of zero or less is still stored with a true return; refresh then clears the valid flag.
bool CameraIntrinParamNoneLinear::set_intrinsic(const Mat& intr) {
  using calib::detail::element;
  if (!calib::detail::is_float_matrix(intr, 3, 3)) return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(element(intr, r, c))) return false;
  // The class has no field for skew or for a scaled bottom row, so the four off entries must be
  // exactly 0 and the corner exactly 1. A matrix multiplied by 2 is therefore refused.
  if (element(intr, 0, 1) != 0 || element(intr, 1, 0) != 0 || element(intr, 2, 0) != 0 || element(intr, 2, 1) != 0 ||
      element(intr, 2, 2) != 1)
    return false;
  fx = element(intr, 0, 0), cx = element(intr, 0, 2);
  fy = element(intr, 1, 1), cy = element(intr, 1, 2);
  refresh();
  return true;
}

Mat CameraIntrinParamNoneLinear::get_distoration() const { return distortion.clone(); }

bool CameraIntrinParamNoneLinear::set_distoration(const Mat& dist) {
  const bool row = calib::detail::is_float_matrix(dist, 1, dist.cols);
  const bool column = calib::detail::is_float_matrix(dist, dist.rows, 1);
  // Accepts a row or a column: 1 x 5 and 5 x 1 both count as five coefficients. Other shapes give
  // 0 and fail the next test.
  const int count = row ? dist.cols : column ? dist.rows : 0;
  if (count != 4 && count != 5) return false;
  // With four coefficients the fifth slot stays 0, so k3 is reset and does not keep its earlier
  // value.
  double d[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    d[i] = row ? calib::detail::element(dist, 0, i) : calib::detail::element(dist, i, 0);
    if (!std::isfinite(d[i])) return false;
  }
  // Assigned after the loop, so a non-finite coefficient late in the list leaves the old set
  // whole.
  k1 = d[0], k2 = d[1], p1 = d[2], p2 = d[3], k3 = d[4];
  refresh();
  return true;
}

bool CameraIntrinParamNoneLinear::is_valid() const { return valid; }

// ---- camera model ----

CameraModel::CameraModel(const CameraIntrinParamNoneLinear& camera_param, const std::string& camera_name,
                         const Pose3DRT& camera_pose)
    : camera_name(camera_name), camera_param(camera_param), camera_pose(camera_pose) {}

void CameraModel::set_camera_param(const CameraIntrinParamNoneLinear& param) { camera_param = param; }

void CameraModel::set_camera_pose(const Pose3DRT& input) { camera_pose = input; }

// Solves for the pose that carries object points into the camera frame, given paired points of
// equal number. Bad input or a failed estimate leaves view_pose as it was.
bool CameraModel::compute_obj_pose(const std::vector<geo::Point2f>& img_pts, const std::vector<Point3f>& obj_pts,
                                   Pose3DRT& view_pose) const {
  if (!is_valid() || img_pts.size() != obj_pts.size()) return false;
  const std::vector<Vec2> px = calib::detail::to_vec2(img_pts);
  const std::vector<Vec3> obj = calib::detail::to_vec3(obj_pts);
  if (!calib::detail::all_finite(px)) return false;
  for (const Vec3& p : obj)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  Motion pose;
  if (!calib::detail::estimate_pose(calib::detail::to_lens(camera_param), px, obj, pose)) return false;
  view_pose = calib::detail::to_pose(pose);
  return true;
}

// Detects the board, then hands its points to the overload above. The board points carry the board
// model's scale, so the translation is in those units.
bool CameraModel::compute_obj_pose(const CalibBoardModel& board_model, const Mat& img, Pose3DRT& pose) const {
  if (!is_valid()) return false;
  CameraViewFeatures features;
  if (!board_model.detect(img, features)) return false;
  std::vector<geo::Point2f> img_pts;
  std::vector<Point3f> obj_pts;
  features.get_features(img_pts, obj_pts);
  return compute_obj_pose(img_pts, obj_pts, pose);
}

// Intersects each pixel's viewing ray with the given plane and returns plane coordinates. One
// point without a result fails the whole call.
bool CameraModel::image_points_to_world_plane(const Pose3DRT& world_plane, const std::vector<geo::Point2f>& img_pts,
                                              std::vector<geo::Point2f>& world_pts) const {
  if (!is_valid()) return false;
  const Lens lens = calib::detail::to_lens(camera_param);
  const Motion plane = calib::detail::to_motion(world_plane);
  std::vector<geo::Point2f> out(img_pts.size());
  for (size_t i = 0; i < img_pts.size(); ++i) {
    Vec2 q;
    if (!calib::detail::image_to_plane(lens, plane, {img_pts[i].x, img_pts[i].y}, q)) return false;
    out[i] = geo::Point2f(static_cast<float>(q.x), static_cast<float>(q.y));
  }
  // Written after the loop has read every input, so world_pts may be the same vector as img_pts
  // and keeps its content on failure.
  world_pts.assign(out.begin(), out.end());
  return true;
}

// Moves the points by the pose, then projects them through the lens. There is no status to return:
// an invalid model leaves img_pts untouched, so callers need to test is_valid first.
void CameraModel::world_plane_points_to_image(const Pose3DRT& world_plane, const std::vector<Point3f>& world_pts,
                                              std::vector<geo::Point2f>& img_pts) const {
  if (!is_valid()) return;
  const Lens lens = calib::detail::to_lens(camera_param);
  const Motion plane = calib::detail::to_motion(world_plane);
  std::vector<geo::Point2f> out(world_pts.size());
  for (size_t i = 0; i < world_pts.size(); ++i) {
    // Starts as NaN so that a point project gives no pixel for can be told apart from a real one.
    // Its slot stays in the list, which keeps the output aligned with world_pts.
    Vec2 px{NAN, NAN};
    calib::detail::project(lens, plane.apply({world_pts[i].x, world_pts[i].y, world_pts[i].z}), px);
    out[i] = geo::Point2f(static_cast<float>(px.x), static_cast<float>(px.y));
  }
  img_pts.assign(out.begin(), out.end());
}

bool CameraModel::image_to_world_plane(const Pose3DRT& world_plane, const Mat& img, Mat& world_image, double scale,
                                       const Size& out_image_size) const {
  if (!is_valid() || img.empty() || img.dims != 2 || !(scale > 0) || !std::isfinite(scale) ||
      !calib::detail::rectified_size_ok(out_image_size))
    return false;
  const Lens lens = calib::detail::to_lens(camera_param);
  const Motion plane = calib::detail::to_motion(world_plane);
  // Works backwards from the output, so each output pixel gets its own source position and no
  // holes appear. At scale 0.5, pixel (100, 40) looks up plane point (50, 20, 0); the plane origin
  // therefore falls on the top left pixel.
  const Mat map = calib::detail::build_map(out_image_size, [&](int u, int v, Vec2& s) {
    return calib::detail::project(lens, plane.apply({u * scale, v * scale, 0.0}), s);
  });
  Mat out;
  // Pixels whose source lies outside img take the constant border value. The result goes to a
  // local first, so world_image survives a failed remap.
  if (!remap(img, out, map, Mat(), kInterLinear, kBorderConstant, Scalar())) return false;
  world_image = out;
  return true;
}

}  // namespace ovix
