#pragma once
// 3-D shapes and poses.
//
// Every shape is a plain value under the common base Geometry3DBase, which keeps the shape's type
// code; copies share nothing.  Assigning through a Geometry3DBase reference copies the type code
// alone.  A pose is a value too: Pose3DRT keeps its own 4x4 rotation-translation matrix and copies
// it.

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
  virtual Mat get_rt_matrix() = 0;

  Pose3DType type = Pose3DType::kPoseRTMatrix;
};

// A rigid pose: rotation and translation in one 4x4 matrix of 64-bit floats, the identity by
// default.  Copies own their matrix, so changing a copy never moves its source.
class Pose3DRT : public Pose3DBase {
 public:
  Pose3DRT();
  Pose3DRT(const Pose3DRT& other);
  Pose3DRT& operator=(const Pose3DRT& other);
  ~Pose3DRT() override;

  // A copy of the matrix.
  Mat get_rt_matrix() override;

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

class Plane3D : public Geometry3DBase {
 public:
  Plane3D() : Geometry3DBase(kPlane3D) {}

  Point3d pt;                   // a point on the plane
  Vec3d normal{0.0, 0.0, 1.0};
};

class Sphere3D : public Geometry3DBase {
 public:
  Sphere3D() : Geometry3DBase(kSphere3D) {}

  Point3d center;
  double radius = 1.0;
};

class Line3D : public Geometry3DBase {
 public:
  Line3D() : Geometry3DBase(kLine3D) {}

  Point3d pt;  // a point on the line
  Vec3d direction{0.0, 0.0, 1.0};
};

class LineSeg3D : public Geometry3DBase {
 public:
  LineSeg3D() : Geometry3DBase(kLineSeg3D) {}

  Point3d pt1;
  Point3d pt2{0.0, 0.0, 1.0};
};

class Circle3D : public Geometry3DBase {
 public:
  Circle3D() : Geometry3DBase(kCircle3D) {}

  Point3d center;
  Vec3d normal{0.0, 0.0, 1.0};  // normal of the circle's plane
  double radius = 1.0;
};

class AlignedBox3D : public Geometry3DBase {
 public:
  AlignedBox3D() : Geometry3DBase(kAlignedBox3D) {}

  Point3d center;
  Vec3d size{1.0, 1.0, 1.0};  // extent along x, y and z
};

class Box3D : public Geometry3DBase {
 public:
  Box3D() : Geometry3DBase(kBox3D) {}

  Pose3DRT pose;  // the centre and the axes
  Vec3d size{1.0, 1.0, 1.0};
};

class Cylinder3D : public Geometry3DBase {
 public:
  Cylinder3D() : Geometry3DBase(kCylinder3D) {}

  Pose3DRT pose;  // the centre and the axis (z)
  double radius = 1.0;
  double height = 1.0;
};

}  // namespace ovix
