/* The calibrators of one camera: SingleCameraCalib (a camera model from board views, with the
 * poses, errors and projected points of every view) and CameraCalib (a CameraModelPack on the
 * reference view's plane).  Results come back through the caller's objects (CameraViewFeatures,
 * Pose3DRT, Point2fVec, double * element views); the calibrated model or pack and the maps of
 * view features and poses are views into the calibrator, the error maps owned copies
 * (calib/containers.i).  Board kinds and calibration types cross as ints (constants.tsv).  The
 * help texts come from calib/camera_calib_help.tsv. */

#ifndef PYOVIX_CALIB_CAMERA_CALIB_I
#define PYOVIX_CALIB_CAMERA_CALIB_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "shape3d/shapes.i"
%include "arithm/detail/array_args.i"
%include "calib/camera.i"
%include "calib/containers.i"
%include "calib/camera_calib_help.i"

%{
#include "ovix/calib/calib.h"
%}

/* The non-const getters stay in the prototype lists; they always serve. */
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) ovix::SingleCameraCalib::get_camera_model;
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) ovix::CameraCalib::get_camera_model;

%arithm_out_reference(double, rms_err)
%arithm_out_reference(double, max_err)

namespace ovix {

class SingleCameraCalib {
 public:
  SingleCameraCalib(ovix::CameraModel const &camera_model, bool fix_intrinsic);
  virtual ~SingleCameraCalib();
  void set_ignore_tangent_dist(bool ignore_tangent_dist);
  bool get_ignore_tangent_dist() const;
  bool add_view_feature(int view_idx, ovix::CameraViewFeatures const &viewfeature);
  bool set_calibboard(ovix::CalibBoardModel const &board_info);
  bool add_view_image(int view_idx, ovix::Mat const &img);
  bool calibrate();
  ovix::CameraModel const &get_camera_model() const;
  ovix::CameraModel &get_camera_model();
  bool get_view_feature(int view_idx, ovix::CameraViewFeatures &viewfeature) const;
  std::map< int,ovix::CameraViewFeatures > const &get_all_view_feature() const;
  bool get_view_pose(int id, ovix::Pose3DRT &pose) const;
  std::map< int,ovix::Pose3DRT > const &get_all_view_pose() const;
  double get_rms();
  double get_max_err();
  bool get_view_project_pts(int id, std::vector< meridex::geometry::Point2f > &proj_pts) const;
  bool get_view_rms(int id, double &rms_err) const;
  std::map< int,double > get_all_view_rms() const;
  bool get_view_max_err(int id, double &max_err) const;
  std::map< int,double > get_all_view_max_err() const;
  bool get_world_coordinate(int id, ovix::Pose3DRT &cam_in_obj) const;
};

class CameraCalib {
 public:
  enum BoardType {};
  CameraCalib();
  ~CameraCalib();
  void set_board_type(ovix::CameraCalib::BoardType board_type);
  ovix::CameraCalib::BoardType get_board_type() const;
  bool set_grid_size(int grid_width, int grid_height);
  bool set_grid_size(ovix::Size const &size);
  ovix::Size get_grid_size() const;
  bool set_grid_scale(double grid_scale);
  double get_grid_scale() const;
  void set_calib_type(ovix::CameraCalibType type);
  ovix::CameraCalibType get_calib_type() const;
  bool add_view_image(int view_idx, ovix::Mat const &img);
  bool add_view_feature(int view_idx, std::vector< meridex::geometry::Point2f > const &img_pts,
                        std::vector< meridex::geometry::Point2f > const &world_pts, ovix::Size const &img_size);
  bool set_reference_view(int reference_idx);
  bool calibrate();
  bool get_view_feature(int view_idx, ovix::CameraViewFeatures &viewfeature) const;
  double get_rms();
  ovix::CameraModelPack const &get_camera_model() const;
  ovix::CameraModelPack &get_camera_model();
  bool get_view_project_pts(int id, std::vector< meridex::geometry::Point2f > &proj_pts);
};

}  // namespace ovix

%clear double &rms_err;
%clear double &max_err;

#endif
