#pragma once
// 3-D shapes and poses.

namespace ovix {

class Pose3DBase {
 public:
  enum class Pose3DType {
    kPoseRTMatrix = 0,
    kPoseAngleAxis = 1,
    kPoseQuad = 2,
  };
};

class Geometry3DBase {
 public:
  enum GeometryType {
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
};

}  // namespace ovix
