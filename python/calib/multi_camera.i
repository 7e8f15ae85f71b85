/* MultiCamerasCalib: a group of cameras calibrated against a reference camera from board views.
 * The camera models come in as an OvCameraModelVec proxy and go out as a new OvCameraModelVec
 * the caller owns; the view features, the board poses in the reference camera and the per-view
 * error maps are views into the calibrator (kept alive with it).  Per-view errors come out
 * through double * element views (OvVec1d(0), OvMatx11d.val), projected points into the caller's
 * Point2fVec or point sequence.  The help texts come from calib/multi_camera_help.tsv. */

#ifndef PYOVIX_CALIB_MULTI_CAMERA_I
#define PYOVIX_CALIB_MULTI_CAMERA_I

%include "frame.i"
%include "core/mat.i"
%include "arithm/detail/array_args.i"
%include "calib/values.i"
%include "calib/camera.i"
%include "calib/containers.i"
%include "calib/multi_camera_help.i"

%{
#include "ovix/calib/calib.h"
%}

%arithm_out_reference(double, rms_err)
%arithm_out_reference(double, max_err)

namespace ovix {

class MultiCamerasCalib {
 public:
  MultiCamerasCalib(std::vector< ovix::CameraModel > const &cameras, int ref_cam_idx);
  virtual ~MultiCamerasCalib();
  bool set_calibboard(ovix::CalibBoardModel const &board_info);
  bool add_camera_view(int cam_idx, int view_idx, ovix::CameraViewFeatures const &viewfeature);
  bool add_camera_view(int cam_idx, int view_idx, ovix::Mat const &img);
  bool calibrate();
  bool get_camera_model(int cam_idx, ovix::CameraModel &camera_model) const;
  std::vector< ovix::CameraModel > get_all_camera_model() const;
  std::vector< std::map< int, ovix::CameraViewFeatures > > const &get_all_view_feature() const;
  std::map< int, ovix::Pose3DRT > const &get_pose_in_ref() const;
  double get_rms();
  double get_max_err();
  bool get_view_project_pts(int id, std::vector< meridex::geometry::Point2f > &proj_pts) const;
  bool get_view_rms(int id, double &rms_err) const;
  std::map< int, double > const &get_all_view_rms() const;
  bool get_view_max_err(int id, double &max_err) const;
  std::map< int, double > const &get_all_view_max_err() const;
};

}  // namespace ovix

/* The output names above are this calibrator's own: the typemaps end with this area. */
%clear double &rms_err;
%clear double &max_err;

#endif
