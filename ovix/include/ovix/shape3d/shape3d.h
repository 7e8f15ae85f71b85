#pragma once
// 3-D shapes, rigid poses, and the moves, distances and intersections between them.
//
// Every shape is a plain value under the common base Geometry3DBase, which keeps the shape's type
// code; copies share nothing.  Assigning through a Geometry3DBase reference copies the type code
// alone.  A pose is a value too: Pose3DRT keeps its own 4x4 rotation-translation matrix and copies
// it.
//
// Conventions
// - No constructor checks its arguments: `valid` tells a usable shape.  Directions and normals are
//   stored at unit length when their length is above the validity bound (so a shape that is not
//   valid keeps the vector it was given); lengths are never changed.
// - Signed distances: a plane's is positive on the side its normal points to; a sphere's is
//   negative inside.  Point-to-line and line-to-line distances are not signed.
// - axis_aligned_distance: per axis, the signed offset p_i - q_i from the point q where the line
//   through p parallel to that axis meets the surface (for a sphere: the crossing on the positive
//   side of the centre); +infinity when that line misses it or lies parallel to the plane.
// - A plane's offset is n . p for its unit normal n and any of its points p: the plane is
//   { x : n . x = offset }, so offset is the origin's distance with the sign of the side away from
//   the normal.  Its rotation is atan2(n_y, n_x), 0 when the normal is parallel to z.
// - A box's own frame has its origin at the box's centre and its axes along the edges; `size`
//   holds the full edge lengths.  A cylinder's axis is the z axis of its own frame, whose origin
//   is the centre of the cylinder at mid-height.
// - Poses: a point p moves to R p + t.  A.return_compose_with(B) is A B (B applied first);
//   A.transform(B) makes A into B A (A applied first).  rotate's Euler form is R = Rz Ry Rx, its
//   axis form Rodrigues' rotation; both turn about `center`: the new pose is
//   Tr(c) [R 0; 0 1] Tr(-c) pose.  translate makes the pose Tr(t) pose.

#include "meridex/geometry/point.h"
#include "ovix/core/mat.h"
#include "ovix/core/matx.h"
#include "ovix/core/types.h"

namespace ovix {

typedef Vec<double, 3> Vec3d;

class Pose3DBase {
 public:
  enum class Pose3DType {
    kPoseRTMatrix = 0,
    kPoseAngleAxis = 1,
    kPoseQuad = 2,
  };

  Pose3DBase() = default;
  Pose3DBase(const Pose3DBase&) = default;
  Pose3DBase& operator=(const Pose3DBase&) = default;
  virtual ~Pose3DBase() = default;

  // The 4x4 rotation-translation matrix (64-bit floats).
  virtual Mat get_rt_matrix() const = 0;

  Pose3DType type = Pose3DType::kPoseRTMatrix;
};

// A rigid pose: rotation and translation in one 4x4 matrix of 64-bit floats, the identity by
// default.  Copies own their matrix, so changing a copy never moves its source.  A matrix of the
// wrong shape or type given to a constructor is refused with ArgumentsError (exceptions on) or
// leaves the identity (exceptions off).
class Pose3DRT : public Pose3DBase {
 public:
  Pose3DRT();
  // rt: 4x4 or 3x4, one channel, 32- or 64-bit floats.
  explicit Pose3DRT(const Mat& rt);
  Pose3DRT(const Pose3DRT& other);
  // R: 3x3 rotation, T: 3x1 translation, one channel, 32- or 64-bit floats.
  Pose3DRT(const Mat& R, const Mat& T);
  Pose3DRT& operator=(const Pose3DRT& other);
  ~Pose3DRT() override;

  // Get RT 4X4 matrix
  Mat get_rt_matrix() const override;
  // Get rotation 3X3 matrix
  Mat get_rotation() const;
  // Get translation 3X1 matrix
  Mat get_translation() const;
  // return inverted pose,current pose will not be changed
  Pose3DRT return_invert() const;
  // compose two pose, current pose will be treated as A: pose_result = pose_A * pose_B
  Pose3DRT return_compose_with(const Pose3DRT& pose_B) const;
  // invert current pose
  Pose3DRT& invert();
  // true if ok, false when Mat is not 3x3 in OV_64FC1 type
  bool set_rotation(const Mat& R);
  // true if ok, false when Mat is not 3x1 in OV_64FC1 type
  bool set_translation_mat(const Mat& T);
  Pose3DRT& set_translation(double tx, double ty, double tz);
  // compose with another pose, current pose will be treated as A: A becomes pose_B * A
  Pose3DRT& transform(const Pose3DRT& pose_B);
  Pose3DRT& rotate(const Point3d& center, const meridex::geometry::Radian& x, const meridex::geometry::Radian& y,
                   const meridex::geometry::Radian& z);
  Pose3DRT& rotate(const Point3d& center, const Vec3d& angle_axis, const meridex::geometry::Radian& angle);
  Pose3DRT& translate(double tx, double ty, double tz);
  Pose3DRT& translate(const Vec3d& t);
  Pose3DRT& translate(const Point3d& t);

 protected:
  Mat rt;
};

class Geometry3DBase {
 public:
  enum GeometryType : int {
    kUnkown = 0,
    kPlane3D = 1,
    kSphere3D = 2,
    kLine3D = 3,
    kLineSeg3D = 4,
    kCircle3D = 5,
    kAlignedBox3D = 6,
    kBox3D = 7,
    kCylinder3D = 8,
  };

  Geometry3DBase() = default;
  Geometry3DBase(const Geometry3DBase&) = default;
  Geometry3DBase& operator=(const Geometry3DBase&) = default;
  virtual ~Geometry3DBase() = default;

  virtual GeometryType geometry_type() const { return type; }

  GeometryType type = kUnkown;

 protected:
  explicit Geometry3DBase(GeometryType type) : type(type) {}
};

// An infinite plane through a point, oriented by its normal.
class Plane3D : public Geometry3DBase {
 public:
  Plane3D() : Geometry3DBase(kPlane3D) {}
  Plane3D(const Point3d& pt, const Vec3d& normal);
  // Normal along (pt2 - pt1) x (pt3 - pt1), point pt1; collinear points give a zero normal.
  Plane3D(const Point3d& pt1, const Point3d& pt2, const Point3d& pt3);

  void update(const Point3d& pt, const Vec3d& normal);
  // false when the normal's magnitude is zero (or not finite)
  bool valid() const;
  double distance(const Point3d& pt) const;
  Vec3d axis_aligned_distance(const Point3d& pt) const;
  Point3d perpendicular_foot(const Point3d& pt) const;
  // angle between the normal and z, 0 to pi
  meridex::geometry::Radian tilt() const;
  // angle between x and the normal's projection onto xy, -pi to pi
  meridex::geometry::Radian rotation() const;
  double offset() const;
  Vec3d norm() const { return normal_; }
  void reverse_norm();
  Point3d plane_point() const { return pt_; }
  // angle between the normals, 0 to pi
  static meridex::geometry::Radian plane_angle(const Plane3D& plane1, const Plane3D& plane2);

 protected:
  Point3d pt_;
  Vec3d normal_{0.0, 0.0, 1.0};
};

class Sphere3D : public Geometry3DBase {
 public:
  Sphere3D() : Geometry3DBase(kSphere3D) {}
  Sphere3D(const Point3d& center, double radius);
  // The sphere through four points; coplanar points give radius 0 and centre pt1.
  Sphere3D(const Point3d& pt1, const Point3d& pt2, const Point3d& pt3, const Point3d& pt4);

  double radius() const { return radius_; }
  Point3d center() const { return center_; }
  void update(const Point3d& center, double radius);
  // false when the radius is 0 or negative (or NaN)
  bool valid() const;
  double distance(const Point3d& pt) const;
  Vec3d axis_aligned_distance(const Point3d& pt) const;

 protected:
  Point3d center_;
  double radius_ = 1.0;
};

class Line3D : public Geometry3DBase {
 public:
  Line3D() : Geometry3DBase(kLine3D) {}
  Line3D(const Point3d& pt, const Vec3d& direct);
  // Through pt1 (its point) towards pt2.
  Line3D(const Point3d& pt1, const Point3d& pt2);

  Vec3d norm() const { return direction_; }
  Point3d point() const { return pt_; }
  void update(const Point3d& pt, const Vec3d& direct);
  // false when the direction's magnitude is at most FLT_EPSILON
  bool valid() const;
  double distance(const Point3d& pt) const;
  Point3d perpendicular_foot(const Point3d& pt) const;

 protected:
  Point3d pt_;
  Vec3d direction_{0.0, 0.0, 1.0};
};

class LineSeg3D : public Geometry3DBase {
 public:
  LineSeg3D() : Geometry3DBase(kLineSeg3D) {}
  // From pt (the first end point) along direct for length.
  LineSeg3D(const Point3d& pt, const Vec3d& direct, double length);
  LineSeg3D(const Point3d& pt1, const Point3d& pt2);

  // unit direction from the first towards the second end point; zero for coincident end points
  Vec3d norm() const;
  Point3d point1() const { return pt1_; }
  Point3d point2() const { return pt2_; }
  double length() const;
  void update(const Point3d& pt1, const Point3d& pt2);
  // false when the length is at most FLT_EPSILON
  bool valid() const;

 protected:
  Point3d pt1_;
  Point3d pt2_{0.0, 0.0, 1.0};
};

class Circle3D : public Geometry3DBase {
 public:
  Circle3D() : Geometry3DBase(kCircle3D) {}
  Circle3D(const Point3d& center, const Vec3d& normal, double radius);

  void update(const Point3d& center, const Vec3d& normal, double radius);
  // false when the normal's magnitude is zero (or not finite)
  bool valid() const;
  Vec3d norm() const { return normal_; }
  Point3d center() const { return center_; }
  double radius() const { return radius_; }

 protected:
  Point3d center_;
  Vec3d normal_{0.0, 0.0, 1.0};  // normal of the circle's plane
  double radius_ = 1.0;
};

class AlignedBox3D : public Geometry3DBase {
 public:
  // center=(0,0,0),size=(1,1,1)
  AlignedBox3D() : Geometry3DBase(kAlignedBox3D) {}
  AlignedBox3D(const Point3d& center, const Vec3d& size);
  // The box with po and p_opp as opposite corners (in any order).
  AlignedBox3D(const Point3d& po, const Point3d& p_opp);

  void update(const Point3d& center, const Vec3d& size);
  // false when the volume (the product of the sizes) is below FLT_EPSILON
  bool valid() const;
  Point3d center() const { return center_; }
  Vec3d size() const { return size_; }

 protected:
  Point3d center_;
  Vec3d size_{1.0, 1.0, 1.0};  // full extent along x, y and z
};

class Box3D : public Geometry3DBase {
 public:
  // center=(0,0,0),size=(1,1,1) as a axis aligned box
  Box3D() : Geometry3DBase(kBox3D) {}
  Box3D(const Pose3DRT& pose, const Vec3d& size);

  void update(const Pose3DRT& pose, const Vec3d& size);
  // false when the volume (the product of the sizes) is below FLT_EPSILON
  bool valid() const;
  Pose3DRT pose() const { return pose_; }
  Point3d center() const;
  Vec3d size() const { return size_; }

 protected:
  Pose3DRT pose_;  // origin at the centre, axes along the edges
  Vec3d size_{1.0, 1.0, 1.0};
};

class Cylinder3D : public Geometry3DBase {
 public:
  // center=(0,0,0),height=1,radius=1
  Cylinder3D() : Geometry3DBase(kCylinder3D) {}
  Cylinder3D(const Pose3DRT& pose, double radius, double height);

  void update(const Pose3DRT& pose, double radius, double height);
  // false when the volume (pi r^2 h, h signed) is below FLT_EPSILON
  bool valid() const;
  Pose3DRT pose() const { return pose_; }
  Point3d center() const;
  double height() const { return height_; }
  double radius() const { return radius_; }

 protected:
  Pose3DRT pose_;  // origin at the centre, axis along z
  double radius_ = 1.0;
  double height_ = 1.0;
};

// --- moves: every point p goes to R p + t; the output may be the source itself ---
bool transform_3d(const Point3d& src, const Pose3DRT& trans_pose, Point3d& res);
bool transform_3d(const Line3D& src, const Pose3DRT& trans_pose, Line3D& res);
bool transform_3d(const LineSeg3D& src, const Pose3DRT& trans_pose, LineSeg3D& res);
bool transform_3d(const Plane3D& src, const Pose3DRT& trans_pose, Plane3D& res);
bool transform_3d(const Sphere3D& src, const Pose3DRT& trans_pose, Sphere3D& res);
bool transform_3d(const Circle3D& src, const Pose3DRT& trans_pose, Circle3D& res);
bool transform_3d(const AlignedBox3D& src, const Pose3DRT& trans_pose, Box3D& res);
bool transform_3d(const Box3D& src, const Pose3DRT& trans_pose, Box3D& res);
bool transform_3d(const Cylinder3D& src, const Pose3DRT& trans_pose, Cylinder3D& res);

// --- distances ---
// distance between two point
double distance_3d(const Point3& pt1, const Point3& pt2);
double distance_3d(const Point3f& pt1, const Point3f& pt2);
double distance_3d(const Point3d& pt1, const Point3d& pt2);
// distance between point and line
double distance_3d(const Point3d& pt, const Line3D& line);
// distance between point and plane, positive on the side the normal points to
double distance_3d(const Point3d& pt, const Plane3D& plane);
// positive when p is out of sphere, negative when p in sphere
double distance_3d(const Point3d& p, const Sphere3D& sphere);
// distance between two Line (parallel lines: the distance of one line's point from the other)
double distance_3d(const Line3D& line1, const Line3D& line2);

// --- intersections: true with the output written, otherwise the output keeps unchanged ---
// Lines intersect when they are not parallel and pass within 1e-9 of each other (relative to
// the coordinates' magnitude); cross_pt is then the middle of their closest points.
bool intersection_3d(const Line3D& line1, const Line3D& line2, Point3d& cross_pt);
// false when the line is parallel to the plane (or either is not valid)
bool intersection_3d(const Line3D& line, const Plane3D& plane, Point3d& cross_pt);
// false when the planes are parallel (or either is not valid); the line's point is its point
// nearest the origin, its direction n1 x n2
bool intersection_3d(const Plane3D& plane1, const Plane3D& plane2, Line3D& cross_line);

}  // namespace ovix
