/* Camera models: CameraIntrinParamNoneLinear, CameraViewFeatures, CameraModel,
 * PointPairCameraModel and CameraModelPack, with the OvPoint3fVec of world points.  Outputs come back through the caller's
 * objects: int * and double * element views (OvVec*i(i), OvVec*d(i)), Mat, Pose3DRT, point
 * containers.  The intrinsics and pose getters of a camera model and the point-pair model's matrix
 * are views into their owner.  Point sequences are proxies only (Point2fVec or a point sequence
 * deriving from it; OvPoint3fVec); the pack's mappings take MultiPoint2f alone.  The enumeration
 * values are module constants (constants.tsv).  The help texts come from calib/camera_help.tsv. */

#ifndef PYOVIX_CALIB_CAMERA_I
#define PYOVIX_CALIB_CAMERA_I

%include "frame.i"
%include "geometry/values.i"
%include "geometry/sequences.i"
%include "core/types.i"
%include "core/vec.i"
%include "core/mat.i"
%include "shape3d/shapes.i"
%include "arithm/detail/array_args.i"
%include "calib/values.i"
%include "calib/camera_help.i"

%{
#include "ovix/calib/calib.h"
%}

%frame_sequence(OvPoint3fVec, std::vector<ovix::Point3f>)

/* Point sequences and the world points cross as proxies only. */
%apply SWIGTYPE const & { std::vector< meridex::geometry::Point2f > const &img_pts,
                          std::vector< meridex::geometry::Point2f > const &world_pts,
                          std::vector< meridex::geometry::Point2f > const &pts_a,
                          std::vector< meridex::geometry::Point2f > const &pts_b,
                          std::vector< ovix::Point3f > const &world_pts,
                          std::vector< ovix::Point3f > const &obj_pts,
                          std::vector< meridex::geometry::Point2f > const &img_points,
                          std::vector< ovix::Point3f > const &obj_points };

/* The image points come back as a Point2fVec the caller owns (SWIG would make a tuple). */
%typemap(out, noblock=1) std::vector< meridex::geometry::Point2f > get_image_pts {
  $result = SWIG_NewPointerObj(new std::vector< meridex::geometry::Point2f >($1),
                               $descriptor(std::vector< meridex::geometry::Point2f > *), SWIG_POINTER_OWN);
}

/* The non-const getters stay in the prototype lists; they always serve. */
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) ovix::CameraModel::get_camera_param;
%warnfilter(SWIGWARN_LANG_OVERLOAD_SHADOW) ovix::CameraModel::get_camera_pose;

%arithm_out_reference(int, width)
%arithm_out_reference(int, height)
%arithm_out_reference(double, fx)
%arithm_out_reference(double, fy)
%arithm_out_reference(double, cx)
%arithm_out_reference(double, cy)
%arithm_out_reference(double, k1)
%arithm_out_reference(double, k2)
%arithm_out_reference(double, p1)
%arithm_out_reference(double, p2)
%arithm_out_reference(double, k3)
%arithm_out_reference(double, rms)

namespace ovix {

enum CameraCalibType {};

class CameraIntrinParamNoneLinear {
 public:
  CameraIntrinParamNoneLinear();
  CameraIntrinParamNoneLinear(int width, int height);
  CameraIntrinParamNoneLinear(int width, int height, double fx, double fy, double cx, double cy, double k1 = 0.0,
                              double k2 = 0.0, double p1 = 0.0, double p2 = 0.0, double k3 = 0.0);
  CameraIntrinParamNoneLinear(int width, int height, ovix::Mat const &intr_param, ovix::Mat const &dist_param);
  virtual ~CameraIntrinParamNoneLinear();
  void get_param(int &width, int &height, double &fx, double &fy, double &cx, double &cy, double &k1, double &k2,
                 double &p1, double &p2, double &k3) const;
  void get_param(int &width, int &height, ovix::Mat &intr_param, ovix::Mat &dist_param) const;
  void get_size(int &width, int &height) const;
  void set_size(int width, int height);
  ovix::Mat get_intrinsic() const;
  bool set_intrinsic(ovix::Mat const &intr);
  ovix::Mat get_distoration() const;
  bool set_distoration(ovix::Mat const &dist);
  bool is_valid() const;
};

class CameraViewFeatures {
 public:
  CameraViewFeatures();
  CameraViewFeatures(std::vector< meridex::geometry::Point2f > const &img_points,
                     std::vector< ovix::Point3f > const &obj_points, std::vector< int > *idx = 0);
  virtual ~CameraViewFeatures();
  bool is_valid() const;
  std::vector< meridex::geometry::Point2f > get_image_pts() const;
  std::vector< int > get_indexs() const;
  void get_features(std::vector< meridex::geometry::Point2f > &img_points, std::vector< ovix::Point3f > &obj_points,
                    std::vector< int > const *idx = 0) const;
  double estimate_pixel_scale() const;
};

/* The board's detector fills a CameraViewFeatures, declared here. */
%extend CalibBoardModel {
  bool detect(ovix::Mat const &view_img, ovix::CameraViewFeatures &features) const {
    return $self->detect(view_img, features);
  }
}

class CameraModel {
 public:
  CameraModel();
  CameraModel(ovix::CameraIntrinParamNoneLinear const &camera_param, std::string const &camera_name = "default",
              ovix::Pose3DRT const &camera_pose = ovix::Pose3DRT());
  virtual ~CameraModel();
  void set_camera_param(ovix::CameraIntrinParamNoneLinear const &camera_param);
  ovix::CameraIntrinParamNoneLinear &get_camera_param();
  ovix::CameraIntrinParamNoneLinear const &get_camera_param() const;
  void set_camera_pose(ovix::Pose3DRT const &input);
  ovix::Pose3DRT &get_camera_pose();
  ovix::Pose3DRT const &get_camera_pose() const;
  bool compute_obj_pose(std::vector< meridex::geometry::Point2f > const &img_pts,
                        std::vector< ovix::Point3f > const &obj_pts, ovix::Pose3DRT &view_pose) const;
  bool compute_obj_pose(ovix::CalibBoardModel const &board_model, ovix::Mat const &img, ovix::Pose3DRT &pose) const;
  bool is_valid() const;
  bool image_points_to_world_plane(ovix::Pose3DRT const &world_plane,
                                   std::vector< meridex::geometry::Point2f > const &img_pts,
                                   std::vector< meridex::geometry::Point2f > &world_pts) const;
  void world_plane_points_to_image(ovix::Pose3DRT const &world_plane, std::vector< ovix::Point3f > const &world_pts,
                                   std::vector< meridex::geometry::Point2f > &img_pts) const;
  bool image_to_world_plane(ovix::Pose3DRT const &world_plane, ovix::Mat const &img, ovix::Mat &world_image,
                            double scale, ovix::Size const &out_image_size) const;
};

class PointPairCameraModel {
 public:
  enum PointPairCalibType {};
  PointPairCameraModel();
  PointPairCameraModel(ovix::PointPairCameraModel::PointPairCalibType type);
  virtual ~PointPairCameraModel();
  bool set_model(ovix::Mat const &model);
  void set_calib_type(ovix::PointPairCameraModel::PointPairCalibType type);
  ovix::PointPairCameraModel::PointPairCalibType get_calib_type() const;
  ovix::Mat const &get_model() const;
  bool calib(std::vector< meridex::geometry::Point2f > const &pts_a,
             std::vector< meridex::geometry::Point2f > const &pts_b, double &rms);
  bool image_points_to_world_plane(std::vector< meridex::geometry::Point2f > const &img_pts,
                                   std::vector< meridex::geometry::Point2f > &world_pts) const;
  bool world_plane_points_to_image(std::vector< meridex::geometry::Point2f > const &world_pts,
                                   std::vector< meridex::geometry::Point2f > &img_pts) const;
  bool image_to_world_plane(ovix::Mat const &img, ovix::Mat &world_image, double scale,
                            ovix::Size const &out_image_size) const;
};

class CameraModelPack {
 public:
  CameraModelPack();
  ~CameraModelPack();
  ovix::CameraCalibType get_calib_type() const;
  bool set_pixel_scale(double scale);
  double get_pixel_scale() const;
  bool set_camera_size(int width, int height);
  bool set_camera_size(ovix::Size const &size);
  ovix::Size get_camera_size() const;
  ovix::Size get_rectify_size();
  bool is_valid() const;
  bool init_rectify_map();
  bool rectify(ovix::Mat const &src, ovix::Mat &dst);
  bool image_point_to_world_plane(meridex::geometry::Point2f const &img_pt, meridex::geometry::Point2f &world_pt) const;
  bool world_plane_point_to_image(ovix::Point3f const &world_pt, meridex::geometry::Point2f &img_pt) const;
  bool world_plane_point_to_image(meridex::geometry::Point2f const &world_pt, meridex::geometry::Point2f &img_pt) const;
  bool image_points_to_world_plane(meridex::geometry::MultiPoint2f const &img_pts,
                                   meridex::geometry::MultiPoint2f &world_pts) const;
  bool world_plane_points_to_image(std::vector< ovix::Point3f > const &world_pts,
                                   meridex::geometry::MultiPoint2f &img_pts) const;
  bool world_plane_points_to_image(meridex::geometry::MultiPoint2f const &world_pts,
                                   meridex::geometry::MultiPoint2f &img_pts) const;
  bool get_nonlinear_param(int &width, int &height, double &fx, double &fy, double &cx, double &cy, double &k1,
                           double &k2, double &p1, double &p2, double &k3) const;
  bool get_nonlinear_param(int &width, int &height, ovix::Mat &intr_param, ovix::Mat &dist_param) const;
  bool get_linear_param(int &width, int &height, ovix::Mat &param) const;
};

}  // namespace ovix

/* The output names above are the camera objects' own: the typemaps end with this area. */
%clear int &width;
%clear int &height;
%clear double &fx;
%clear double &fy;
%clear double &cx;
%clear double &cy;
%clear double &k1;
%clear double &k2;
%clear double &p1;
%clear double &p2;
%clear double &k3;
%clear double &rms;

#endif
