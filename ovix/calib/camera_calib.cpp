// The calibration tool that turns board views into a camera model pack.

#include <algorithm>
#include <cmath>

#include "calib/detail/values.h"
#include "ovix/calib/calib.h"

namespace ovix {

namespace geo = meridex::geometry;

namespace {

// Collects board views by index and fits a camera model pack to them. Views come from a picture,
// through the board detector, or as ready point pairs, and all stored views share one image size.
// calibrate then takes one of two paths: a plane mapping fitted to the reference view alone, or a
// lens model fitted to every view with the reference view's board as the world plane. The grid
// size and scale must be in range before a picture is added, and the reference view must be stored
// before calibrating. Results are built in locals and stored at the end, so a failed run keeps the
// previous ones.
constexpr int kMaxGridSide = 1024;

bool finite_points(const std::vector<geo::Point2f>& pts) {
  return std::all_of(pts.begin(), pts.end(), [](const geo::Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Root-mean-square distance between two point lists of the same length, in their unit.
double rms_distance(const std::vector<geo::Point2f>& a, const std::vector<geo::Point2f>& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::pow(a[i].x - b[i].x, 2.0) + std::pow(a[i].y - b[i].y, 2.0);
  // Point distances of 3 and 4 give sqrt((9 + 16) / 2), about 3.54. The lists must not be empty,
  // or this divides by zero; calibrate passes a stored view's points, and an empty view is never
  // stored.
  return std::sqrt(sum / static_cast<double>(a.size()));
}

bool same_size(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }

// Doubles as the branch test in calibrate: a false return, which leaves out unwritten, means the
// type is not a plane mapping.
bool point_pair_type(CameraCalibType type, PointPairCameraModel::PointPairCalibType& out) {
  switch (type) {
    case kTranslationRotationScale: out = PointPairCameraModel::kTranslationRotationScale; return true;
    case kAffine: out = PointPairCameraModel::kAffine; return true;
    case kPerspective: out = PointPairCameraModel::kPerspective; return true;
    default: return false;
  }
}

}  // namespace

bool CameraCalib::set_grid_size(int width, int height) {
  // Sides from 2 to 1024 are accepted. A refused size leaves the earlier grid in place.
  if (width < 2 || height < 2 || width > kMaxGridSide || height > kMaxGridSide) return false;
  grid_width = width;
  grid_height = height;
  return true;
}

bool CameraCalib::set_grid_size(const Size& size) { return set_grid_size(size.width, size.height); }

bool CameraCalib::set_grid_scale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  grid_scale = scale;
  return true;
}

bool CameraCalib::add_view_image(int view_idx, const Mat& img) {
  CalibBoardModel::BoardType kind;
  if (board_type == kOVBoarRect) {
    kind = CalibBoardModel::kOVBoardRect;
  } else if (board_type == kChessBoard) {
    kind = CalibBoardModel::kChessBoard;
  } else {
    return false;
  }
  if (grid_width < 2 || grid_height < 2 || !(grid_scale > 0.0) || img.empty() || img.dims != 2) return false;
  const Size size(img.cols, img.rows);
  // The view about to be replaced is exempt, so a lone view can be added again under its index
  // with another image size.
  for (const auto& [idx, view] : views)
    if (idx != view_idx && !same_size(view.image_size, size)) return false;
  CameraViewFeatures features;
  // Rebuilt on each call so that the current grid size and scale apply. Pictures are searched for
  // dark marks on a white board.
  board = CalibBoardModel(kind, CalibBoardModel::kWhite, grid_width, grid_height, grid_scale);
  if (!board.detect(img, features)) return false;
  // Reached after a successful detection, so a bad picture does not overwrite an earlier view with
  // the same index.
  views[view_idx] = View{features, size};
  return true;
}

bool CameraCalib::add_view_feature(int view_idx, const std::vector<geo::Point2f>& img_pts,
                                   const std::vector<geo::Point2f>& world_pts, const Size& img_size) {
  // Point pairs are taken for the plane mappings alone, so calib_type has to be chosen before this
  // call.
  if (calib_type == kNoneLinear) return false;
  if (img_pts.empty() || img_pts.size() != world_pts.size() || !finite_points(img_pts) || !finite_points(world_pts))
    return false;
  if (img_size.width <= 0 || img_size.height <= 0) return false;
  for (const auto& [idx, view] : views)
    if (idx != view_idx && !same_size(view.image_size, img_size)) return false;
  std::vector<Point3f> board(world_pts.size());
  // Plane points are lifted to z = 0 to share the board point format of detected views.
  for (size_t i = 0; i < world_pts.size(); ++i) board[i] = Point3f(world_pts[i].x, world_pts[i].y, 0.0f);
  const CameraViewFeatures features(img_pts, board);
  if (!features.is_valid()) return false;
  views[view_idx] = View{features, img_size};
  return true;
}

// Any index is accepted, so the reference may be named before its view is added; calibrate does
// the lookup.
bool CameraCalib::set_reference_view(int reference_idx) {
  reference_view = reference_idx;
  return true;
}

bool CameraCalib::calibrate() {
  const auto reference = views.find(reference_view);
  if (reference == views.end()) return false;
  const Size size = reference->second.image_size;
  CameraModelPack pack;
  std::map<int, std::vector<geo::Point2f>> projected;
  double error = 0.0;

  PointPairCameraModel::PointPairCalibType linear_type;
  if (point_pair_type(calib_type, linear_type)) {
    // The plane mapping knows one board placement: the reference view's.
    std::vector<geo::Point2f> img, plane;
    std::vector<Point3f> board;
    reference->second.features.get_features(img, board);
    plane.reserve(board.size());
    for (const Point3f& p : board) plane.emplace_back(p.x, p.y);
    PointPairCameraModel model(linear_type);
    double plane_rms = 0.0;
    std::vector<geo::Point2f> back;
    // Fits image to plane, then sends the plane points back into the image. The length and
    // finiteness checks must precede rms_distance, which indexes both lists together.
    if (!model.calib(img, plane, plane_rms) || !model.world_plane_points_to_image(plane, back) ||
        back.size() != img.size() || !finite_points(back))
      return false;
    error = rms_distance(back, img);
    // Just the reference view gets projected points on this path, so get_view_project_pts fails
    // for other indices.
    projected[reference_view] = std::move(back);
    pack.set_linear_model(model, calib_type, size);
  } else if (calib_type == kNoneLinear) {
    SingleCameraCalib calibrator(CameraModel(CameraIntrinParamNoneLinear(size.width, size.height)));
    // Views keep their own indices in the calibrator, which lets the pose and projections below be
    // fetched by the same keys.
    for (const auto& [idx, view] : views)
      if (!calibrator.add_view_feature(idx, view.features)) return false;
    if (!calibrator.calibrate()) return false;
    Pose3DRT plane;
    if (!calibrator.get_view_pose(reference_view, plane)) return false;
    const CameraModel& calibrated = calibrator.get_camera_model();
    if (!calibrated.is_valid()) return false;
    // The reference view's board pose becomes the camera pose, and the pack takes its world plane
    // from that pose.
    pack.set_nonlinear_model(CameraModel(calibrated.get_camera_param(), calibrated.get_camera_name(), plane));
    for (const auto& entry : views) {
      std::vector<geo::Point2f> pts;
      if (!calibrator.get_view_project_pts(entry.first, pts) || !finite_points(pts)) return false;
      projected[entry.first] = std::move(pts);
    }
    error = calibrator.get_rms();
  } else {
    return false;
  }
  // The last check before anything is stored, so the model, projections and error change together
  // or not at all.
  if (!std::isfinite(error)) return false;
  camera_model = pack;
  view_project_pts = std::move(projected);
  rms = error;
  return true;
}

bool CameraCalib::get_view_feature(int view_idx, CameraViewFeatures& viewfeature) const {
  const auto it = views.find(view_idx);
  if (it == views.end()) return false;
  viewfeature = it->second.features;
  return true;
}

// Serves the last successful calibration; views added since then have no entry until calibrate
// runs again.
bool CameraCalib::get_view_project_pts(int id, std::vector<geo::Point2f>& proj_pts) {
  const auto it = view_project_pts.find(id);
  if (it == view_project_pts.end()) return false;
  proj_pts = it->second;
  return true;
}

}  // namespace ovix
