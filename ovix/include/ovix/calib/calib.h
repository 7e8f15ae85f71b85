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
#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/shape3d/shape3d.h"

namespace ovix {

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

// The intrinsic parameters of a camera with lens distortion.
class CameraIntrinParamNoneLinear {
 public:
  CameraIntrinParamNoneLinear() = default;
  CameraIntrinParamNoneLinear(const CameraIntrinParamNoneLinear&) = default;
  CameraIntrinParamNoneLinear& operator=(const CameraIntrinParamNoneLinear&) = default;
  virtual ~CameraIntrinParamNoneLinear() = default;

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
};

// A calibrated camera.
class CameraModel {
 public:
  CameraModel() = default;
  CameraModel(const CameraModel&) = default;
  CameraModel& operator=(const CameraModel&) = default;
  virtual ~CameraModel() = default;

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

  PointPairCameraModel() = default;
  PointPairCameraModel(const PointPairCameraModel&) = default;
  PointPairCameraModel& operator=(const PointPairCameraModel&) = default;
  virtual ~PointPairCameraModel() = default;

 protected:
  PointPairCalibType calib_type = kTranslation;
  Mat model;  // 3x3 transformation
};

// What CameraCalib produces: a model with distortion and a planar model side by side.
class CameraModelPack {
 protected:
  CameraModel nonlinear_model;
  PointPairCameraModel linear_model;
  double pixel_scale = 0.0;
  Size camera_size;
  Size rectify_size;
  bool rectified = false;
  Pose3DRT rectify_pose;
  Mat rectify_transform;
  Mat rectify_map_x;
  Mat rectify_map_y;
  Mat rectify_mask;
  CameraCalibType calib_type = kTranslationRotationScale;
};

// A calibration board.  diameter_rate (for the circle boards) is kept with the board's internal
// state.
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

 protected:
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
  CameraViewFeatures(const CameraViewFeatures&) = default;
  CameraViewFeatures& operator=(const CameraViewFeatures&) = default;
  virtual ~CameraViewFeatures() = default;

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

class HandEyeResult {
 public:
  HandEyeResult() = default;
  HandEyeResult(const HandEyeResult&) = default;
  HandEyeResult& operator=(const HandEyeResult&) = default;
  virtual ~HandEyeResult() = default;

 protected:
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

// Calibrates one camera from board views.
class SingleCameraCalib {
 public:
  explicit SingleCameraCalib(const CameraModel& camera_model = CameraModel(), bool fix_intrinsic = false)
      : camera_model(camera_model), fix_intrinsic(fix_intrinsic) {}
  SingleCameraCalib(const SingleCameraCalib&) = default;
  SingleCameraCalib& operator=(const SingleCameraCalib&) = default;
  virtual ~SingleCameraCalib() = default;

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

// Calibrates several cameras against a reference camera.
class MultiCamerasCalib {
 public:
  explicit MultiCamerasCalib(int ref_cam_idx = 0, const std::vector<CameraModel>& cameras = {})
      : ref_cam_idx(ref_cam_idx), cameras(cameras), view_features(cameras.size()) {}
  MultiCamerasCalib(const MultiCamerasCalib&) = default;
  MultiCamerasCalib& operator=(const MultiCamerasCalib&) = default;
  virtual ~MultiCamerasCalib() = default;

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

// The calibration tool that produces a CameraModelPack.
class CameraCalib {
 public:
  enum BoardType : int {
    kOVBoarRect = 0,
    kChessBoard = 1,
  };

 protected:
  SingleCameraCalib calibrator;
  CalibBoardModel board;
  CameraModelPack camera_model;
  std::map<int, Mat> view_images;
  BoardType board_type = kOVBoarRect;
  int grid_width = 0;
  int grid_height = 0;
  CameraCalibType calib_type = kTranslationRotationScale;
  double grid_scale = 0.0;  // metres
  int reference_view = 0;
  double rms = 0.0;
  bool calibrated = false;
  bool fix_intrinsic = false;
  bool ignore_tangent_dist = false;
};

// Rates a vision set-up from an image of a board.
class VisionSystemCalib {
 public:
  enum CalibBoardType : int {
    kOV_7373K5 = 0,
  };

  explicit VisionSystemCalib(CalibBoardType board_type = kOV_7373K5) : board_type(board_type) {}
  VisionSystemCalib(const VisionSystemCalib&) = default;
  VisionSystemCalib& operator=(const VisionSystemCalib&) = default;
  virtual ~VisionSystemCalib() = default;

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
