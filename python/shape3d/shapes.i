/* 3-D shapes and poses: Geometry3DBase and its eight shapes, Pose3DBase and Pose3DRT, and the free
 * functions transform_3d, distance_3d and intersection_3d.  Getters answer copies; the in-place
 * pose members answer a view of the pose, which keeps its proxy alive (the frame's view rule).
 * The type codes and the pose kinds are module constants (constants.tsv).  The help texts come
 * from shape3d/shapes_help.tsv. */

#ifndef PYOVIX_SHAPE3D_SHAPES_I
#define PYOVIX_SHAPE3D_SHAPES_I

%include "frame.i"
%include "geometry/values.i"
%include "core/types.i"
%include "core/vec.i"
%include "core/mat.i"
%include "shape3d/shapes_help.i"

%{
#include "ovix/shape3d/shape3d.h"
%}

namespace ovix {

typedef Vec<double, 3> Vec3d;

class Pose3DBase {
 public:
  virtual ~Pose3DBase();
  virtual ovix::Mat get_rt_matrix() const = 0;
};

class Pose3DRT : public Pose3DBase {
 public:
  Pose3DRT();
  Pose3DRT(ovix::Mat const &rt);
  Pose3DRT(ovix::Pose3DRT const &other);
  Pose3DRT(ovix::Mat const &R, ovix::Mat const &T);
  virtual ~Pose3DRT();
  virtual ovix::Mat get_rt_matrix() const;
  ovix::Mat get_rotation() const;
  ovix::Mat get_translation() const;
  ovix::Pose3DRT return_invert() const;
  ovix::Pose3DRT return_compose_with(ovix::Pose3DRT const &pose_B) const;
  ovix::Pose3DRT &invert();
  bool set_rotation(ovix::Mat const &R);
  bool set_translation_mat(ovix::Mat const &T);
  ovix::Pose3DRT &set_translation(double tx, double ty, double tz);
  ovix::Pose3DRT &transform(ovix::Pose3DRT const &pose_B);
  ovix::Pose3DRT &rotate(ovix::Point3d const &center, meridex::geometry::Radian const &x,
                         meridex::geometry::Radian const &y, meridex::geometry::Radian const &z);
  ovix::Pose3DRT &rotate(ovix::Point3d const &center, ovix::Vec3d const &angle_axis,
                         meridex::geometry::Radian const &angle);
  ovix::Pose3DRT &translate(double tx, double ty, double tz);
  ovix::Pose3DRT &translate(ovix::Vec3d const &t);
  ovix::Pose3DRT &translate(ovix::Point3d const &t);
};

class Geometry3DBase {
 public:
  Geometry3DBase();
  virtual ~Geometry3DBase();
  virtual int geometry_type() const;
};

class Plane3D : public Geometry3DBase {
 public:
  Plane3D();
  Plane3D(ovix::Point3d const &pt, ovix::Vec3d const &normal);
  Plane3D(ovix::Point3d const &pt1, ovix::Point3d const &pt2, ovix::Point3d const &pt3);
  virtual ~Plane3D();
  void update(ovix::Point3d const &pt, ovix::Vec3d const &normal);
  bool valid() const;
  double distance(ovix::Point3d const &pt) const;
  ovix::Vec3d axis_aligned_distance(ovix::Point3d const &pt) const;
  ovix::Point3d perpendicular_foot(ovix::Point3d const &pt) const;
  meridex::geometry::Radian tilt() const;
  meridex::geometry::Radian rotation() const;
  double offset() const;
  ovix::Vec3d norm() const;
  void reverse_norm();
  ovix::Point3d plane_point() const;
  static meridex::geometry::Radian plane_angle(ovix::Plane3D const &plane1, ovix::Plane3D const &plane2);
};

class Sphere3D : public Geometry3DBase {
 public:
  Sphere3D();
  Sphere3D(ovix::Point3d const &center, double radius);
  Sphere3D(ovix::Point3d const &pt1, ovix::Point3d const &pt2, ovix::Point3d const &pt3, ovix::Point3d const &pt4);
  virtual ~Sphere3D();
  double radius() const;
  ovix::Point3d center() const;
  void update(ovix::Point3d const &center, double radius);
  bool valid() const;
  double distance(ovix::Point3d const &pt) const;
  ovix::Vec3d axis_aligned_distance(ovix::Point3d const &pt) const;
};

class Line3D : public Geometry3DBase {
 public:
  Line3D();
  Line3D(ovix::Point3d const &pt, ovix::Vec3d const &direct);
  Line3D(ovix::Point3d const &pt1, ovix::Point3d const &pt2);
  virtual ~Line3D();
  ovix::Vec3d norm() const;
  ovix::Point3d point() const;
  void update(ovix::Point3d const &pt, ovix::Vec3d const &direct);
  bool valid() const;
  double distance(ovix::Point3d const &pt) const;
  ovix::Point3d perpendicular_foot(ovix::Point3d const &pt) const;
};

class LineSeg3D : public Geometry3DBase {
 public:
  LineSeg3D();
  LineSeg3D(ovix::Point3d const &pt, ovix::Vec3d const &direct, double length);
  LineSeg3D(ovix::Point3d const &pt1, ovix::Point3d const &pt2);
  virtual ~LineSeg3D();
  ovix::Vec3d norm() const;
  ovix::Point3d point1() const;
  ovix::Point3d point2() const;
  double length() const;
  void update(ovix::Point3d const &pt1, ovix::Point3d const &pt2);
  bool valid() const;
};

class Circle3D : public Geometry3DBase {
 public:
  Circle3D();
  Circle3D(ovix::Point3d const &center, ovix::Vec3d const &normal, double radius);
  virtual ~Circle3D();
  void update(ovix::Point3d const &center, ovix::Vec3d const &normal, double radius);
  bool valid() const;
  ovix::Vec3d norm() const;
  ovix::Point3d center() const;
  double radius() const;
};

class AlignedBox3D : public Geometry3DBase {
 public:
  AlignedBox3D();
  AlignedBox3D(ovix::Point3d const &center, ovix::Vec3d const &size);
  AlignedBox3D(ovix::Point3d const &po, ovix::Point3d const &p_opp);
  virtual ~AlignedBox3D();
  void update(ovix::Point3d const &center, ovix::Vec3d const &size);
  bool valid() const;
  ovix::Point3d center() const;
  ovix::Vec3d size() const;
};

class Box3D : public Geometry3DBase {
 public:
  Box3D();
  Box3D(ovix::Pose3DRT const &pose, ovix::Vec3d const &size);
  virtual ~Box3D();
  void update(ovix::Pose3DRT const &pose, ovix::Vec3d const &size);
  bool valid() const;
  ovix::Pose3DRT pose() const;
  ovix::Point3d center() const;
  ovix::Vec3d size() const;
};

class Cylinder3D : public Geometry3DBase {
 public:
  Cylinder3D();
  Cylinder3D(ovix::Pose3DRT const &pose, double radius, double height);
  virtual ~Cylinder3D();
  void update(ovix::Pose3DRT const &pose, double radius, double height);
  bool valid() const;
  ovix::Pose3DRT pose() const;
  ovix::Point3d center() const;
  double height() const;
  double radius() const;
};

bool transform_3d(ovix::Point3d const &src, ovix::Pose3DRT const &trans_pose, ovix::Point3d &res);
bool transform_3d(ovix::Line3D const &src, ovix::Pose3DRT const &trans_pose, ovix::Line3D &res);
bool transform_3d(ovix::LineSeg3D const &src, ovix::Pose3DRT const &trans_pose, ovix::LineSeg3D &res);
bool transform_3d(ovix::Plane3D const &src, ovix::Pose3DRT const &trans_pose, ovix::Plane3D &res);
bool transform_3d(ovix::Sphere3D const &src, ovix::Pose3DRT const &trans_pose, ovix::Sphere3D &res);
bool transform_3d(ovix::Circle3D const &src, ovix::Pose3DRT const &trans_pose, ovix::Circle3D &res);
bool transform_3d(ovix::AlignedBox3D const &src, ovix::Pose3DRT const &trans_pose, ovix::Box3D &res);
bool transform_3d(ovix::Box3D const &src, ovix::Pose3DRT const &trans_pose, ovix::Box3D &res);
bool transform_3d(ovix::Cylinder3D const &src, ovix::Pose3DRT const &trans_pose, ovix::Cylinder3D &res);

double distance_3d(ovix::Point3 const &pt1, ovix::Point3 const &pt2);
double distance_3d(ovix::Point3f const &pt1, ovix::Point3f const &pt2);
double distance_3d(ovix::Point3d const &pt1, ovix::Point3d const &pt2);
double distance_3d(ovix::Point3d const &pt, ovix::Line3D const &line);
double distance_3d(ovix::Point3d const &pt, ovix::Plane3D const &plane);
double distance_3d(ovix::Point3d const &p, ovix::Sphere3D const &sphere);
double distance_3d(ovix::Line3D const &line1, ovix::Line3D const &line2);

bool intersection_3d(ovix::Line3D const &line1, ovix::Line3D const &line2, ovix::Point3d &cross_pt);
bool intersection_3d(ovix::Line3D const &line, ovix::Plane3D const &plane, ovix::Point3d &cross_pt);
bool intersection_3d(ovix::Plane3D const &plane1, ovix::Plane3D const &plane2, ovix::Line3D &cross_line);

}  // namespace ovix

#endif
