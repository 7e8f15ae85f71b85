// Single-camera calibration over the views added by index.

#include <algorithm>
#include <cmath>

#include "calib/detail/camera_calibration.h"
#include "calib/detail/values.h"

namespace ovix {

namespace geo = meridex::geometry;

// Adding an index again replaces its view; an invalid view leaves the stored one alone.
bool SingleCameraCalib::add_view_feature(int view_idx, const CameraViewFeatures& viewfeature) {
  if (!viewfeature.is_valid()) return false;
  view_features[view_idx] = viewfeature;
  return true;
}

// Needed before add_view_image, which detects with it; ready-made features do not use it.
bool SingleCameraCalib::set_calibboard(const CalibBoardModel& board_info) {
  calibboard = board_info;
  return true;
}

bool SingleCameraCalib::add_view_image(int view_idx, const Mat& img) {
  CameraViewFeatures features;
  if (!calibboard.detect(img, features)) return false;
  return add_view_feature(view_idx, features);
}

// Members are written only after calibrate_camera succeeds, so a failed run keeps the earlier
// model and results.
bool SingleCameraCalib::calibrate() {
  using namespace calib::detail;
  if (view_features.empty()) return false;
  std::vector<PlanarView> views;
  // Runs parallel to views, so position v leads back to the caller's view index.
  std::vector<int> ids;
  double max_x = 0, max_y = 0;
  for (const auto& [id, features] : view_features) {
    std::vector<geo::Point2f> img;
    std::vector<Point3f> obj;
    features.get_features(img, obj);
    PlanarView view;
    view.px = to_vec2(img);
    view.obj = to_vec3(obj);
    // The planar method needs the board in the plane z = 0; one point off it refuses the whole
    // run.
    for (const Vec3& p : view.obj)
      if (p.z != 0) return false;
    for (const Vec2& p : view.px) max_x = std::max(max_x, p.x), max_y = std::max(max_y, p.y);
    views.push_back(std::move(view));
    ids.push_back(id);
  }
  int width = 0, height = 0;
  camera_model.get_camera_param().get_size(width, height);
  // Without a known image size, one is estimated from the furthest feature points: a largest x of
  // 639.2 gives 640 + 1 = 641. The limit of 1e9 keeps the conversion to int in range.
  if (width <= 0 || height <= 0) {
    if (!(max_x < 1e9) || !(max_y < 1e9)) return false;
    width = static_cast<int>(std::ceil(max_x)) + 1;
    height = static_cast<int>(std::ceil(max_y)) + 1;
  }
  CalibrationSettings settings;
  settings.fix_intrinsics = fix_intrinsic;
  settings.tangential = !ignore_tangent_dist;
  if (max_iterations > 0) settings.max_iterations = max_iterations;
  Lens start = to_lens(camera_model.get_camera_param());
  // Cleared in the start lens as well, so that given tangential terms do not enter a run that
  // ignores them.
  if (ignore_tangent_dist) start.p1 = start.p2 = 0.0;
  CalibrationOutcome outcome;
  if (!calibrate_camera(views, width, height, start, settings, outcome)) return false;

  const Lens& l = outcome.lens;
  // The size is stored with the lens, so an estimated size serves as the known one in a later run.
  camera_model.set_camera_param(
      CameraIntrinParamNoneLinear(width, height, l.fx, l.fy, l.cx, l.cy, l.k1, l.k2, l.p1, l.p2, l.k3));
  view_poses.clear();
  view_project_pts.clear();
  view_rms.clear();
  view_max_err.clear();
  for (size_t v = 0; v < views.size(); ++v) {
    const int id = ids[v];
    view_poses[id] = to_pose(outcome.poses[v]);
    std::vector<geo::Point2f> projected(views[v].obj.size());
    for (size_t i = 0; i < views[v].obj.size(); ++i) {
      // A point whose projection sets nothing stays NaN in the list, which keeps the points
      // aligned with the view's features.
      Vec2 q{NAN, NAN};
      project(l, outcome.poses[v].apply(views[v].obj[i]), q);
      projected[i] = geo::Point2f(static_cast<float>(q.x), static_cast<float>(q.y));
    }
    view_project_pts[id] = std::move(projected);
    view_rms[id] = outcome.view_errors[v].rms;
    view_max_err[id] = outcome.view_errors[v].max;
  }
  rms = outcome.rms;
  max_err = outcome.max;
  return true;
}

using calib::detail::read_entry;

bool SingleCameraCalib::get_view_feature(int view_idx, CameraViewFeatures& viewfeature) const {
  return read_entry(view_features, view_idx, viewfeature);
}

bool SingleCameraCalib::get_view_pose(int id, Pose3DRT& pose) const { return read_entry(view_poses, id, pose); }

bool SingleCameraCalib::get_view_project_pts(int id, std::vector<geo::Point2f>& proj_pts) const {
  return read_entry(view_project_pts, id, proj_pts);
}

bool SingleCameraCalib::get_view_rms(int id, double& rms_err) const { return read_entry(view_rms, id, rms_err); }

bool SingleCameraCalib::get_view_max_err(int id, double& err) const { return read_entry(view_max_err, id, err); }

// The stored pose takes board points to the camera; its inverse gives the camera's place in board
// coordinates. The output is untouched when the view has no pose.
bool SingleCameraCalib::get_world_coordinate(int id, Pose3DRT& cam_in_obj) const {
  Pose3DRT pose;
  if (!read_entry(view_poses, id, pose)) return false;
  cam_in_obj = pose.return_invert();
  return true;
}

}  // namespace ovix
