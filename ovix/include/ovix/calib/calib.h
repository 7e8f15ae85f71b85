#pragma once
// Camera calibration: boards, camera models, hand-eye and vision-system calibration.
//
// Value model.  Every class is a value whose strings and containers belong to each object alone
// (copied deeply, self-assignment keeps them).  Matrix members are copied as Mat copies, which
// share the pixel data with the source; poses copy their own matrix.  A calibration board keeps
// its internal state behind two shared handles, so copies of a board (also inside the calibrators)
// share that state, and the last copy frees it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/shape3d/shape3d.h"

namespace ovix {

namespace serialize {
namespace detail {
struct CalibLayouts;  // the archive layouts, which store the protected members
}  // namespace detail
}  // namespace serialize

enum HandEyeType : int {
  kNoHandEyeType = -1,
  kIsEyeToHandSixAxisRobot = 0,
  kIsEyeToHandFourAxisRobot = 1,
  kIsEyeInHandSixAxisRobot = 2,
  kIsEyeInHandFourAxisRobot = 3,
};

enum CameraCalibType : int {
  kTranslationRotationScale = 0,
  kAffine = 1,
  kPerspective = 2,
  kNoneLinear = 3,
};

class CalibBoardModel;
class CameraViewFeatures;

// The intrinsic parameters of a camera with lens distortion: the pinhole part (focal lengths and
// principal point, pixels) and the Brown-Conrady lens terms k1, k2, k3 (radial) and p1, p2
// (tangential) on normalised image coordinates.  The nine numbers and the two matrix forms always
// agree: every setter updates both.  Matrices handed out are copies.
class CameraIntrinParamNoneLinear {
 public:
  CameraIntrinParamNoneLinear();
  CameraIntrinParamNoneLinear(int width, int height);
  CameraIntrinParamNoneLinear(int width, int height, double fx, double fy, double cx, double cy, double k1 = 0.0,
                              double k2 = 0.0, double p1 = 0.0, double p2 = 0.0, double k3 = 0.0);
  // intr: 3x3 [fx 0 cx; 0 fy cy; 0 0 1]; dist: 1x5 or 5x1 [k1 k2 p1 p2 k3]; one channel of
  // 32- or 64-bit floats.  A matrix of another form leaves the matching parameters at zero.
  CameraIntrinParamNoneLinear(int width, int height, const Mat& intr, const Mat& dist);
  CameraIntrinParamNoneLinear(const CameraIntrinParamNoneLinear&) = default;
  CameraIntrinParamNoneLinear& operator=(const CameraIntrinParamNoneLinear&) = default;
  virtual ~CameraIntrinParamNoneLinear() = default;

  void get_param(int& width, int& height, double& fx, double& fy, double& cx, double& cy, double& k1,
                 double& k2, double& p1, double& p2, double& k3) const;
  void get_param(int& width, int& height, Mat& intr_param, Mat& dist_param) const;
  void get_size(int& width, int& height) const;
  void set_size(int width, int height);
  // 3x3 OV_64FC1 copy
  Mat get_intrinsic() const;
  // False (nothing changed) unless intr is 3x3, one channel of 32- or 64-bit floats, finite,
  // with the zero entries and the bottom row (0, 0, 1) of a camera matrix.
  bool set_intrinsic(const Mat& intr);
  // 1x5 OV_64FC1 copy
  Mat get_distoration() const;
  // False (nothing changed) unless dist holds 4, 5 finite 32- or 64-bit floats in one row or
  // column (k3 is 0 with four).
  bool set_distoration(const Mat& dist);
  // fx > 0, fy > 0, width > 0 and height > 0, all parameters finite
  bool is_valid() const;

 protected:
  int width = 0;  // of the camera image, pixels
  int height = 0;
  double fx = 0.0;
  double fy = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  double k1 = 0.0;
  double k2 = 0.0;
  double p1 = 0.0;
  double p2 = 0.0;
  double k3 = 0.0;
  Mat intrinsic;   // 3x3: fx, 0, cx; 0, fy, cy; 0, 0, 1
  Mat distortion;  // 1x5: k1, k2, p1, p2, k3
  bool valid = false;

 private:
  void refresh();  // the matrices and the validity flag from the nine numbers
};

// A calibrated camera: intrinsics and the camera pose.  Poses map their frame into the camera's:
// x_camera = R x + t.  A world plane is the z = 0 plane of a pose given in the camera frame; its
// 2-D points are (x, y) in metres.
class CameraModel {
 public:
  CameraModel() : camera_name("default") {}
  explicit CameraModel(const CameraIntrinParamNoneLinear& camera_param, const std::string& camera_name = "default",
                       const Pose3DRT& camera_pose = Pose3DRT());
  CameraModel(const CameraModel&) = default;
  CameraModel& operator=(const CameraModel&) = default;
  virtual ~CameraModel() = default;

  void set_camera_param(const CameraIntrinParamNoneLinear& camera_param);
  CameraIntrinParamNoneLinear& get_camera_param() { return camera_param; }
  const CameraIntrinParamNoneLinear& get_camera_param() const { return camera_param; }
  void set_camera_pose(const Pose3DRT& input);
  Pose3DRT& get_camera_pose() { return camera_pose; }
  const Pose3DRT& get_camera_pose() const { return camera_pose; }
  const std::string& get_camera_name() const { return camera_name; }

  // The object's pose in the camera from at least four image/object correspondences (coplanar
  // object points) or six (otherwise): a homography or DLT start refined over the reprojection
  // error.  False, view_pose unchanged, for invalid intrinsics, mismatched or too few points,
  // degenerate configurations or a solution behind the camera.
  bool compute_obj_pose(const std::vector<meridex::geometry::Point2f>& img_pts, const std::vector<Point3f>& obj_pts,
                        Pose3DRT& view_pose) const;
  // As above with the board's features detected in img.
  bool compute_obj_pose(const CalibBoardModel& board_model, const Mat& img, Pose3DRT& pose) const;
  bool is_valid() const { return camera_param.is_valid(); }

  // Image points (undistorted) onto the plane: the 2-D plane coordinates where each viewing ray
  // meets it.  False, world_pts unchanged, when the model is invalid or a ray misses the plane
  // (parallel, or meeting it behind the camera).
  bool image_points_to_world_plane(const Pose3DRT& world_plane, const std::vector<meridex::geometry::Point2f>& img_pts,
                                   std::vector<meridex::geometry::Point2f>& world_pts) const;
  // Points given in the plane's frame, projected through the lens; points at or behind the
  // camera centre come out as NaN.  Nothing is written for an invalid model.
  void world_plane_points_to_image(const Pose3DRT& world_plane, const std::vector<Point3f>& world_pts,
                                   std::vector<meridex::geometry::Point2f>& img_pts) const;
  // world_image(u, v) = img at the projection of the plane point (u * scale, v * scale), bilinear,
  // black outside.  False for an invalid model, an empty image, a scale that is not positive
  // and finite, or an output size that is empty or beyond 2^28 pixels.
  bool image_to_world_plane(const Pose3DRT& world_plane, const Mat& img, Mat& world_image, double scale,
                            const Size& out_image_size) const;

 protected:
  std::string camera_name;
  CameraIntrinParamNoneLinear camera_param;
  Pose3DRT camera_pose;
};

// A planar camera model computed from point pairs.
class PointPairCameraModel {
 public:
  enum PointPairCalibType : int {
    kTranslation = 0,
    kTranslationRotationScale = 1,
    kAffine = 2,
    kPerspective = 3,
  };

  // The model maps image points to world-plane points; a new model is the identity.
  PointPairCameraModel() : PointPairCameraModel(kTranslation) {}
  explicit PointPairCameraModel(PointPairCalibType type);
  PointPairCameraModel(const PointPairCameraModel&) = default;
  PointPairCameraModel& operator=(const PointPairCameraModel&) = default;
  virtual ~PointPairCameraModel() = default;

  // True, and the model set, when model is 3x3 with one channel of 32- or 64-bit finite floats,
  // invertible and of the form of the calibration type (translation: identity linear part;
  // translation-rotation-scale: [a -b; b a]; affine: bottom row (0, 0, 1)).
  bool set_model(const Mat& model);
  void set_calib_type(PointPairCalibType type) { calib_type = type; }
  PointPairCalibType get_calib_type() const { return calib_type; }
  // 3x3 OV_64FC1, image to world
  const Mat& get_model() const { return model; }
  // Least-squares fit of the model type mapping img_pts onto world_pts (normalised DLT for the
  // perspective type); rms receives the root-mean-square distance between the mapped image points
  // and the world points.  Needs 1, 2, 3 or 4 pairs by type, not all on one line for the affine
  // and perspective types; false (model unchanged) otherwise or for an unknown type.
  bool calib(const std::vector<meridex::geometry::Point2f>& img_pts,
             const std::vector<meridex::geometry::Point2f>& world_pts, double& rms);
  bool image_points_to_world_plane(const std::vector<meridex::geometry::Point2f>& img_pts,
                                   std::vector<meridex::geometry::Point2f>& world_pts) const;
  bool world_plane_points_to_image(const std::vector<meridex::geometry::Point2f>& world_pts,
                                   std::vector<meridex::geometry::Point2f>& img_pts) const;
  // world_image(u, v) = img at the image point of the world point (u * scale, v * scale).
  bool image_to_world_plane(const Mat& img, Mat& world_image, double scale, const Size& out_image_size) const;

 protected:
  friend struct serialize::detail::CalibLayouts;
  PointPairCalibType calib_type = kTranslation;
  Mat model;  // 3x3 transformation
};

// What CameraCalib produces: a model with distortion and a planar model side by side.  The
// calibration type tells which one maps: kNoneLinear the camera model (its pose is the world
// plane's pose in the camera), the others the point-pair model.  The rectified image shows the
// plane region the camera image covers, pixel_scale metres per pixel, x and y growing with the
// plane's axes.
class CameraModelPack {
 public:
  CameraCalibType get_calib_type() const { return calib_type; }
  // metres per rectified pixel; false for a value that is not positive and finite
  bool set_pixel_scale(double scale);
  double get_pixel_scale() const { return pixel_scale; }
  bool set_camera_size(int width, int height);
  bool set_camera_size(const Size& size);
  Size get_camera_size() const { return camera_size; }
  // 0x0 while the pack cannot rectify
  Size get_rectify_size();
  bool is_valid() const;
  bool init_rectify_map();
  bool rectify(const Mat& src, Mat& dst);
  bool image_point_to_world_plane(const meridex::geometry::Point2f& img_pt, meridex::geometry::Point2f& world_pt) const;
  bool world_plane_point_to_image(const Point3f& world_pt, meridex::geometry::Point2f& img_pt) const;
  bool world_plane_point_to_image(const meridex::geometry::Point2f& world_pt, meridex::geometry::Point2f& img_pt) const;
  bool image_points_to_world_plane(const meridex::geometry::MultiPoint2f& img_pts,
                                   meridex::geometry::MultiPoint2f& world_pts) const;
  bool world_plane_points_to_image(const std::vector<Point3f>& world_pts, meridex::geometry::MultiPoint2f& img_pts) const;
  bool world_plane_points_to_image(const meridex::geometry::MultiPoint2f& world_pts,
                                   meridex::geometry::MultiPoint2f& img_pts) const;
  bool get_nonlinear_param(int& width, int& height, double& fx, double& fy, double& cx, double& cy, double& k1,
                           double& k2, double& p1, double& p2, double& k3) const;
  bool get_nonlinear_param(int& width, int& height, Mat& intr_param, Mat& dist_param) const;
  bool get_linear_param(int& width, int& height, Mat& param) const;

  // What a calibration stores: the model of the non-linear type (camera pose = world plane in the
  // camera), or a point-pair model and its type; the camera size comes with it.
  void set_nonlinear_model(const CameraModel& model);
  void set_linear_model(const PointPairCameraModel& model, CameraCalibType type, const Size& camera_size);

 protected:
  friend struct serialize::detail::CalibLayouts;
  CameraModel nonlinear_model;
  PointPairCameraModel linear_model;
  double pixel_scale = 0.0;
  Size camera_size;
  Size rectify_size;
  bool calibrated = false;  // holds the result of a calibration
  Pose3DRT rectify_pose;
  Mat rectify_transform;
  Mat rectify_map_x;
  Mat rectify_map_y;
  Mat rectify_mask;
  CameraCalibType calib_type = kTranslationRotationScale;
};

// A calibration board.  diameter_rate (for the circle boards) is kept with the board's internal
// state.  The board frame has x along a row of marks, y along a column, z = 0 on the board, and
// is seen unmirrored; feature k is mark (k % grid_width, k / grid_width) at that position times
// scale.  The kinds:
//   kOVBoardRect: grid_width x grid_height round marks of diameter diameter_rate * scale (dark on
//     kWhite, light on kBlack), numbered with board x to the right in the image.
//   kOVBoardThreeWhite, kOVBoardThreeBig: the same grid (at least 3 x 3) with the marks at (0, 0),
//     (1, 0) and (0, 1) marked: as rings whose core of the board's colour is half the diameter
//     across (ThreeWhite), or as discs of 1.5 times the diameter (ThreeBig).  The marks fix origin
//     and axes, so the numbering follows the board under any turn in the image.
//   kChessBoard: grid_width x grid_height inner corners of a chessboard with squares of side
//     scale, numbered with board x to the right in the image.
//   kChessBoardWithOrigin: the same (at least 3 x 3 inner corners) with a disc of the other colour,
//     half a square across, in the middle of the square between corners (0, 0) and (1, 1): the
//     numbering follows the board under any turn.
class CalibBoardModel {
 public:
  enum BoardType : int {
    kOVBoardRect = 0,
    kOVBoardThreeWhite = 1,
    kOVBoardThreeBig = 2,
    kChessBoard = 3,
    kChessBoardWithOrigin = 4,
  };

  enum BoardBackGround : int {
    kWhite = 0,
    kBlack = 1,
  };

  CalibBoardModel(BoardType type = kOVBoardRect, BoardBackGround background = kWhite,
                  int grid_width = 7, int grid_height = 7, double scale = 0.00375,
                  double diameter_rate = 0.5);
  CalibBoardModel(const CalibBoardModel&) = default;
  CalibBoardModel& operator=(const CalibBoardModel&) = default;
  virtual ~CalibBoardModel();

  // The board's feature points in view_img.
  bool detect(const Mat& view_img, CameraViewFeatures& features) const;

 protected:
  friend struct serialize::detail::CalibLayouts;
  class Layout;
  class Detector;

  BoardType type;
  BoardBackGround background;
  int grid_width;
  int grid_height;
  double scale;  // distance between neighbouring marks, metres
  bool detected = false;
  std::shared_ptr<Layout> layout;
  std::shared_ptr<Detector> detector;
};

// The features found in one view of a board.
class CameraViewFeatures {
 public:
  CameraViewFeatures() = default;
  // Image points (pixels) and the board points they show (metres), with optional indices.
  CameraViewFeatures(const std::vector<meridex::geometry::Point2f>& img_points, const std::vector<Point3f>& obj_points,
                     std::vector<int>* idx = nullptr);
  CameraViewFeatures(const CameraViewFeatures&) = default;
  CameraViewFeatures& operator=(const CameraViewFeatures&) = default;
  virtual ~CameraViewFeatures() = default;

  // At least one point, as many image as board points, all finite.
  bool is_valid() const { return found; }
  std::vector<meridex::geometry::Point2f> get_image_pts() const { return img_points; }
  std::vector<int> get_indexs() const { return idx; }
  void get_features(std::vector<meridex::geometry::Point2f>& img_points, std::vector<Point3f>& obj_points,
                    const std::vector<int>* idx = nullptr) const;
  // Metres per pixel: the mean board distance of each point's nearest board neighbour over the
  // mean image distance of the same pairs.  Negative for invalid features or fewer than two points.
  double estimate_pixel_scale() const;

 protected:
  bool found = false;
  std::vector<meridex::geometry::Point2f> img_points;  // pixels
  std::vector<int> idx;
  std::vector<Point3f> obj_points;  // metres
  Pose3DRT board_pose;
  std::vector<std::vector<meridex::geometry::Point2f>> point_groups;
  int64_t image_width = 0;
  int64_t image_height = 0;
  int64_t mark_count = 0;
};

// What HandEyeCalib finds.  Poses map their frame into the target frame (x_target = R x + t);
// translations in metres.  Eye to hand (camera beside the robot, board on the tool):
// xxx_in_camera is the robot base in the camera, obj_in_xxx the board in the tool.  Eye in hand
// (camera on the tool, board fixed): xxx_in_camera is the tool in the camera, obj_in_xxx the
// board in the robot base.  The errors compare each board pose seen by the camera with the one
// the two poses and the robot pose predict.  For four-axis robots delta_z is the board origin's
// offset along the robot's rotation axis in the frame of obj_in_xxx (tool or base); it is 0 for
// six-axis robots.  A result that is not valid holds identity poses and zero figures.
class HandEyeResult {
 public:
  HandEyeResult() = default;
  HandEyeResult(const HandEyeResult&) = default;
  HandEyeResult& operator=(const HandEyeResult&) = default;
  virtual ~HandEyeResult() = default;

  bool is_valid() const { return valid; }
  const Pose3DRT& get_xxx_in_camera() const { return xxx_in_camera; }
  const Pose3DRT& get_obj_in_xxx() const { return obj_in_xxx; }
  double get_mean_position_error() const { return mean_position_error; }
  double get_max_position_error() const { return max_position_error; }
  double get_mean_rotation_error() const { return mean_rotation_error; }
  double get_max_rotation_error() const { return max_rotation_error; }
  HandEyeType get_handeye_type() const { return handeye_type; }
  double get_delta_z() const { return delta_z; }

 protected:
  friend class HandEyeCalib;
  Pose3DRT xxx_in_camera;
  Pose3DRT obj_in_xxx;
  double mean_position_error = 0.0;  // metres
  double mean_rotation_error = 0.0;  // degrees
  double max_position_error = 0.0;
  double max_rotation_error = 0.0;
  double delta_z = 0.0;  // resolves the ambiguity of four-axis robots
  bool valid = false;
  HandEyeType handeye_type = kNoHandEyeType;
};

// Hand-eye calibration from pairs of a robot tool pose (tool in base) and the board pose in the
// camera, given or computed from a board image.  Images calibrate the camera first (Zhang's
// method over all images, at least three differently tilted views); an image whose board is not
// found leaves its index out.  The same index given again replaces its data.  Six-axis robots
// need at least three poses whose rotations turn about at least two different axes.  Four-axis
// (SCARA) robots turn about one vertical axis only, which leaves the height along that axis
// unobservable: one of the three set_scara_* / set_delta_z calls must fix it (the last one made
// counts), and the robot must also move sideways.  calibrate() answers false, with an invalid
// result, for an unknown type, too few or degenerate poses, poses that are not rigid motions,
// missing or mismatched ambiguity data, or a solution that is not finite.
class HandEyeCalib {
 public:
  explicit HandEyeCalib(const HandEyeType& handeye_type);
  HandEyeCalib(const HandEyeCalib&) = default;
  HandEyeCalib& operator=(const HandEyeCalib&) = default;
  virtual ~HandEyeCalib() = default;

  void set_calibboard(const CalibBoardModel& calib_board);
  void add_robot_camera_data(int idx, const Pose3DRT& robot_pose, const Mat& camera_view_image);
  void add_robot_camera_data(int idx, const Pose3DRT& robot_pose, const Pose3DRT& camera_view_pose);
  // Eye to hand: the board laid where the camera sees it, then the tool moved to its origin.
  void set_scara_fix_ambiguity_data_handtoeye(const Pose3DRT& ref_camera_view_pose, const Pose3DRT& ref_robot_pose);
  // Eye in hand: the camera sees the board from ref_robot_pose, then the tool moved to its origin.
  void set_scara_fix_ambiguity_data_handineye(const Pose3DRT& ref_camera_view_pose, const Pose3DRT& ref_robot_pose,
                                              const Pose3DRT& origin_robot_pose);
  void set_delta_z(double delta_z);
  bool calibrate();
  // The board pose computed from the image added under idx; false for other indices.
  bool get_camera_view_pose(int idx, Pose3DRT& camera_view_pose) const;
  const std::map<int, Pose3DRT>& get_all_camera_view_pose() const { return camera_view_poses; }
  // The camera calibrated from the images (an invalid model without them).
  CameraModel get_camera_model() const { return camera_model; }
  const HandEyeResult& get_handeye_result() const { return result; }

 protected:
  enum class AmbiguityData { kNone, kHandToEye, kHandInEye, kDeltaZ };

  HandEyeType handeye_type;
  CalibBoardModel calibboard;
  std::map<int, Pose3DRT> robot_poses;                // tool in base
  std::map<int, Pose3DRT> given_view_poses;           // board in camera, given
  struct ImageView {
    CameraViewFeatures features;
    Size image_size;
  };
  std::map<int, ImageView> image_views;               // boards found in the images
  std::map<int, Pose3DRT> camera_view_poses;          // board in camera, from the images
  AmbiguityData ambiguity = AmbiguityData::kNone;
  Pose3DRT ref_camera_view_pose;
  Pose3DRT ref_robot_pose;
  Pose3DRT origin_robot_pose;
  double delta_z = 0.0;
  CameraModel camera_model;
  HandEyeResult result;
};

// Calibrates one camera from board views (Zhang's method: closed-form intrinsics from the views'
// homographies, then intrinsics, lens terms and view poses refined together).  Board points must
// lie in their z = 0 plane.  Free intrinsics need two views with differently tilted boards; fixed
// ones (the starting model's) one view.  The image size is the starting model's, or, if that has
// none, the extent of the image points.  The calibrated model keeps the starting name and pose.
class SingleCameraCalib {
 public:
  explicit SingleCameraCalib(const CameraModel& camera_model = CameraModel(), bool fix_intrinsic = false)
      : camera_model(camera_model), fix_intrinsic(fix_intrinsic) {}
  SingleCameraCalib(const SingleCameraCalib&) = default;
  SingleCameraCalib& operator=(const SingleCameraCalib&) = default;
  virtual ~SingleCameraCalib() = default;

  void set_ignore_tangent_dist(bool ignore) { ignore_tangent_dist = ignore; }
  bool get_ignore_tangent_dist() const { return ignore_tangent_dist; }
  // False for invalid features; a view index given again replaces that view.
  bool add_view_feature(int view_idx, const CameraViewFeatures& viewfeature);
  bool set_calibboard(const CalibBoardModel& board_info);
  // The board's features detected in img, added as view view_idx; false when not found.
  bool add_view_image(int view_idx, const Mat& img);
  bool calibrate();
  CameraModel& get_camera_model() { return camera_model; }
  const CameraModel& get_camera_model() const { return camera_model; }
  bool get_view_feature(int view_idx, CameraViewFeatures& viewfeature) const;
  const std::map<int, CameraViewFeatures>& get_all_view_feature() const { return view_features; }
  bool get_view_pose(int id, Pose3DRT& pose) const;
  const std::map<int, Pose3DRT>& get_all_view_pose() const { return view_poses; }
  double get_rms() { return rms; }
  double get_max_err() { return max_err; }  // pixels
  bool get_view_project_pts(int id, std::vector<meridex::geometry::Point2f>& proj_pts) const;
  bool get_view_rms(int id, double& rms_err) const;
  std::map<int, double> get_all_view_rms() const { return view_rms; }
  bool get_view_max_err(int id, double& max_err) const;
  std::map<int, double> get_all_view_max_err() const { return view_max_err; }
  // The camera's pose in the board frame of view id.
  bool get_world_coordinate(int id, Pose3DRT& cam_in_obj) const;

 protected:
  CameraModel camera_model;
  std::map<int, CameraViewFeatures> view_features;
  std::map<int, Pose3DRT> view_poses;
  CalibBoardModel calibboard;
  bool fix_intrinsic;
  std::map<int, std::vector<meridex::geometry::Point2f>> view_project_pts;
  double rms = 0.0;
  double max_err = 0.0;
  std::map<int, double> view_rms;
  std::map<int, double> view_max_err;
  int min_view_count = 0;
  int max_iterations = 0;
  bool ignore_tangent_dist = false;
};

// Calibrates several cameras that look at one planar board against a reference camera.  A view
// index names one placement of the board: features given to different cameras under the same view
// index show the board in the same place.  Board points must lie in their z = 0 plane.
//
// A camera whose starting model has valid intrinsics keeps them; any other camera is first
// calibrated alone from its own views (as SingleCameraCalib does, so it needs two differently
// tilted views, and takes its image size from the starting model or the image points).  The
// cameras' poses relative to the reference camera start from the views they share with cameras
// already placed (the mean rotation and translation over those views); then the relative poses,
// the board placements and the intrinsics calibrated here are refined together over the
// reprojection error of every view.  A calibrated model's camera pose maps the reference camera's
// frame into that camera's (x_camera = R x_reference + t; the identity for the reference camera);
// names are kept.
//
// calibrate() answers false, keeping the earlier results, for a reference index outside the
// cameras, a camera without views, a camera that shares no view with the reference camera (also
// through other cameras), or a calibration that fails.  Errors are in pixels; the projected points
// and the errors of a view cover every camera that saw it, the points in camera order and each
// camera's points in the order of its features.  Getters of a view or camera never added answer
// false.
class MultiCamerasCalib {
 public:
  explicit MultiCamerasCalib(const std::vector<CameraModel>& cameras = {}, int ref_cam_idx = 0)
      : ref_cam_idx(ref_cam_idx), cameras(cameras), view_features(cameras.size()) {}
  MultiCamerasCalib(const MultiCamerasCalib&) = default;
  MultiCamerasCalib& operator=(const MultiCamerasCalib&) = default;
  virtual ~MultiCamerasCalib() = default;

  bool set_calibboard(const CalibBoardModel& board_info);
  // False for an unknown camera or invalid features; a view index given again to the same camera
  // replaces that view.
  bool add_camera_view(int cam_idx, int view_idx, const CameraViewFeatures& viewfeature);
  // The board's features detected in img; false when the board is not found.
  bool add_camera_view(int cam_idx, int view_idx, const Mat& img);
  bool calibrate();
  // The starting model until a calibration succeeds.
  bool get_camera_model(int cam_idx, CameraModel& camera_model) const;
  std::vector<CameraModel> get_all_camera_model() const { return cameras; }
  const std::vector<std::map<int, CameraViewFeatures>>& get_all_view_feature() const { return view_features; }
  // The board placement of each view: board frame to reference camera.
  const std::map<int, Pose3DRT>& get_pose_in_ref() const { return pose_in_ref; }
  double get_rms() { return rms; }  // over all points of all views
  double get_max_err() { return max_err; }
  bool get_view_project_pts(int id, std::vector<meridex::geometry::Point2f>& proj_pts) const;
  bool get_view_rms(int id, double& rms_err) const;
  const std::map<int, double>& get_all_view_rms() const { return view_rms; }
  bool get_view_max_err(int id, double& max_err) const;
  const std::map<int, double>& get_all_view_max_err() const { return view_max_err; }

 protected:
  int ref_cam_idx;
  std::vector<CameraModel> cameras;
  std::vector<std::map<int, CameraViewFeatures>> view_features;  // by camera, then by view
  CalibBoardModel calibboard;
  std::map<int, Pose3DRT> pose_in_ref;
  int max_iterations = 0;
  std::map<int, std::vector<meridex::geometry::Point2f>> view_project_pts;
  double rms = 0.0;
  double max_err = 0.0;
  std::map<int, double> view_rms;
  std::map<int, double> view_max_err;
};

// The calibration tool that produces a CameraModelPack from views of a board, each named by an
// index the caller chooses; the reference view's board is the work plane the pack maps to.
//
// The point-pair types (kTranslationRotationScale, kAffine, kPerspective) fit the plane mapping
// to the reference view alone; kNoneLinear calibrates the camera from all views (at least three,
// with differently tilted boards) and takes the reference view's board pose as the plane.  Errors
// and projected points are in pixels: the projected points of a view are its board points through
// the calibrated model (for the point-pair types only the reference view has them).  A failed
// calibration leaves the results of the last successful one.
class CameraCalib {
 public:
  enum BoardType : int {
    kOVBoarRect = 0,  // circle grid on a white board
    kChessBoard = 1,  // inner chessboard corners
  };

  CameraCalib() = default;

  void set_board_type(BoardType board_type) { this->board_type = board_type; }
  BoardType get_board_type() const { return board_type; }
  // Marks per row and per column: false (nothing changed) below 2 or above 1024.
  bool set_grid_size(int grid_width, int grid_height);
  bool set_grid_size(const Size& size);
  Size get_grid_size() const { return Size(grid_width, grid_height); }
  // Metres between neighbouring marks: false (nothing changed) unless positive and finite.
  bool set_grid_scale(double grid_scale);
  double get_grid_scale() const { return grid_scale; }
  void set_calib_type(CameraCalibType type) { calib_type = type; }
  CameraCalibType get_calib_type() const { return calib_type; }
  // The board found in img with the current board settings, as view view_idx (a view index given
  // again replaces that view).  False, nothing added, when the board is not found or img's size
  // differs from the other views'.
  bool add_view_image(int view_idx, const Mat& img);
  // The view as image points and the board points they show (metres).  Not for kNoneLinear;
  // false, nothing added, for empty, mismatched or non-finite points, or an image size that is
  // empty or differs from the other views'.
  bool add_view_feature(int view_idx, const std::vector<meridex::geometry::Point2f>& img_pts,
                        const std::vector<meridex::geometry::Point2f>& world_pts, const Size& img_size);
  bool set_reference_view(int reference_idx);
  // False without the reference view, for too few or degenerate views, an unknown type, or a
  // result that is not finite.
  bool calibrate();
  bool get_view_feature(int view_idx, CameraViewFeatures& viewfeature) const;
  double get_rms() { return rms; }  // pixels
  CameraModelPack& get_camera_model() { return camera_model; }
  const CameraModelPack& get_camera_model() const { return camera_model; }
  bool get_view_project_pts(int id, std::vector<meridex::geometry::Point2f>& proj_pts);

 protected:
  struct View {
    CameraViewFeatures features;
    Size image_size;
  };

  CalibBoardModel board;  // the board of the current settings, which detects the views' boards
  CameraModelPack camera_model;
  std::map<int, View> views;
  std::map<int, std::vector<meridex::geometry::Point2f>> view_project_pts;
  BoardType board_type = kOVBoarRect;
  int grid_width = 0;
  int grid_height = 0;
  CameraCalibType calib_type = kTranslationRotationScale;
  double grid_scale = 0.0;  // metres
  int reference_view = 0;
  double rms = 0.0;
};

struct VisionSystemCalibResult;

// Rates a vision set-up from one image of its board.
//
// The kOV_7373K5 board (millimetres, board frame at the board's centre, x along the long side,
// y down when x points right, seen unmirrored): a white card of 73 x 27 carrying
//   - the grid region: 7 x 5 black discs of diameter 2.5 at pitch 5, centred at x = -15..15,
//     y = -10..10, which give the board's position, turn, scale and perspective;
//   - the grey region: a uniform patch (nominally neutral grey) over x in [-34, -21], y in
//     [-11, 11];
//   - the line-pair region: black bars 0.5 wide across y in [-11, 11], one every millimetre from
//     x = 21 to 33 (1 line pair per mm), then white to x = 34.
// The whole board must be in view.
//
// execute fills every field of the result:
//   verticality_x, verticality_y: how far the board leans from square to the viewing axis: the
//     depth change along the board's x (y) axis over 73 mm, in percent of the distance to the
//     board's centre (pinhole perspective of the grid; positive when the +x (+y) side is farther).
//   board_pos: the board centre in the image; board_angle: the long axis's direction from the
//     image x axis towards the image y axis, brought into [-pi/2, pi/2).
//   pixel_equivalent: millimetres per pixel at the board centre (the square root of the area a
//     pixel covers there).
//   mtf: the modulation of the bars at 1 line pair per mm over that of an ideal image with the
//     board's black and white levels (the discs' cores and the white between them): about 1 for a
//     sharp image, falling as it blurs; 0 when the bars are not resolved.
//   rgb: the mean colour of the grey region's interior (1 mm inside its edges), red, green, blue
//     and 0 (an image of one channel gives its value three times; colour images are BGR).
// Images of 8- or 16-bit pixels with one or three channels.  False, the result unchanged, for
// another board type or image type, or when the board is not found.
class VisionSystemCalib {
 public:
  enum CalibBoardType : int {
    kOV_7373K5 = 0,
  };

  explicit VisionSystemCalib(CalibBoardType board_type = kOV_7373K5) : board_type(board_type) {}
  VisionSystemCalib(const VisionSystemCalib&) = default;
  VisionSystemCalib& operator=(const VisionSystemCalib&) = default;
  virtual ~VisionSystemCalib() = default;

  bool execute(const Mat& image, VisionSystemCalibResult& result) const;

 protected:
  CalibBoardType board_type;
};

// The figures VisionSystemCalib::execute fills in.
struct VisionSystemCalibResult {
  double verticality_x = 0.0;
  double verticality_y = 0.0;
  meridex::geometry::Point2f board_pos;  // board centre in the image
  // Rotation of the board's long axis, in [-90, 90) degrees.
  meridex::geometry::Radian board_angle{0.0f};
  double pixel_equivalent = 0.0;  // millimetres per pixel
  double mtf = 0.0;               // sharpness in the line-pair region
  Scalar rgb;                     // colour in the grey-board region
};

}  // namespace ovix
