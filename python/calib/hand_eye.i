/* Hand-eye calibration: HandEyeResult and HandEyeCalib.  The result's poses, the calibrator's
 * result and its map of board poses are views into their owner; the camera model comes back as
 * the caller's own copy.  The set-up kinds are module constants (constants.tsv).  The help texts
 * come from calib/hand_eye_help.tsv. */

#ifndef PYOVIX_CALIB_HAND_EYE_I
#define PYOVIX_CALIB_HAND_EYE_I

%include "frame.i"
%include "core/mat.i"
%include "shape3d/shapes.i"
%include "calib/values.i"
%include "calib/camera.i"
%include "calib/containers.i"
%include "calib/hand_eye_help.i"

%{
#include "ovix/calib/calib.h"
%}

namespace ovix {

enum HandEyeType {};

class HandEyeResult {
 public:
  HandEyeResult();
  virtual ~HandEyeResult();
  bool is_valid() const;
  ovix::Pose3DRT const &get_xxx_in_camera() const;
  ovix::Pose3DRT const &get_obj_in_xxx() const;
  double get_mean_position_error() const;
  double get_max_position_error() const;
  double get_mean_rotation_error() const;
  double get_max_rotation_error() const;
  ovix::HandEyeType get_handeye_type() const;
  double get_delta_z() const;
};

class HandEyeCalib {
 public:
  HandEyeCalib(ovix::HandEyeType const &handeye_type);
  virtual ~HandEyeCalib();
  void set_calibboard(ovix::CalibBoardModel const &calib_board);
  void add_robot_camera_data(int idx, ovix::Pose3DRT const &robot_pose, ovix::Mat const &camera_view_image);
  void add_robot_camera_data(int idx, ovix::Pose3DRT const &robot_pose, ovix::Pose3DRT const &camera_view_pose);
  void set_scara_fix_ambiguity_data_handtoeye(ovix::Pose3DRT const &ref_camera_view_pose,
                                              ovix::Pose3DRT const &ref_robot_pose);
  void set_scara_fix_ambiguity_data_handineye(ovix::Pose3DRT const &ref_camera_view_pose,
                                              ovix::Pose3DRT const &ref_robot_pose,
                                              ovix::Pose3DRT const &origin_robot_pose);
  void set_delta_z(double delta_z);
  bool calibrate();
  bool get_camera_view_pose(int idx, ovix::Pose3DRT &camera_view_pose) const;
  std::map< int,ovix::Pose3DRT > const &get_all_camera_view_pose() const;
  ovix::CameraModel get_camera_model() const;
  ovix::HandEyeResult const &get_handeye_result() const;
};

}  // namespace ovix

#endif
