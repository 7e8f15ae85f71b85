#pragma once
// The camera geometry every calibration object shares: lens projection and its inverse, rigid
// motions, homographies and pose estimation.  Plain values in and out; the linear algebra stays in
// camera_geometry.cpp.

#include <array>
#include <vector>

namespace ovix {
namespace calib {
namespace detail {

struct Vec2 {
  double x = 0.0, y = 0.0;
};
struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

// Pinhole and Brown-Conrady terms, as the intrinsics hold them.
struct Lens {
  double fx = 0.0, fy = 0.0, cx = 0.0, cy = 0.0;
  double k1 = 0.0, k2 = 0.0, p1 = 0.0, p2 = 0.0, k3 = 0.0;
};

// x' = R x + t, R row-major.
struct Motion {
  std::array<double, 9> r{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> t{0, 0, 0};

  Vec3 apply(const Vec3& p) const {
    return {r[0] * p.x + r[1] * p.y + r[2] * p.z + t[0], r[3] * p.x + r[4] * p.y + r[5] * p.z + t[1],
            r[6] * p.x + r[7] * p.y + r[8] * p.z + t[2]};
  }
};

Motion compose(const Motion& a, const Motion& b);  // a after b
Motion invert(const Motion& m);
// Rotation vector (axis times angle, radians) to and from a rotation matrix.
std::array<double, 9> rotation_from_vector(const double* w);
std::array<double, 3> vector_from_rotation(const std::array<double, 9>& r);

// Normalised image coordinates through the lens terms, and back by Newton's method.  The inverse
// answers false where the iteration does not settle (far outside the lens's valid field).
Vec2 distort(const Lens& lens, const Vec2& n);
bool undistort(const Lens& lens, const Vec2& d, Vec2& n);
Vec2 to_pixel(const Lens& lens, const Vec2& d);
Vec2 from_pixel(const Lens& lens, const Vec2& px);
// A camera-frame point to pixels; false at or behind the projection centre.
bool project(const Lens& lens, const Vec3& p, Vec2& px);

// Image point onto the plane z = 0 of `plane` (plane frame to camera); false when the ray is
// parallel to the plane or meets it behind the camera.
bool image_to_plane(const Lens& lens, const Motion& plane, const Vec2& px, Vec2& on_plane);

// The singular values of the row-major rows x cols matrix a (descending) and the right singular
// vector of the smallest one: the least-squares null vector of a homogeneous system.
void null_vector(const std::vector<double>& a, int rows, int cols, std::vector<double>& singular_values,
                 std::vector<double>& v);

// Normalised DLT for dst ~ H src (H row-major, H[8] = 1 when possible); false for fewer than four
// pairs or a degenerate set.
bool fit_homography(const std::vector<Vec2>& src, const std::vector<Vec2>& dst, std::array<double, 9>& h);

// Rotation and translation of a plane frame (z = 0) from the homography from plane points to
// normalised image points.
bool motion_from_homography(const std::array<double, 9>& h, Motion& m);

// Object pose from image/object pairs: homography start for coplanar object points (at least 4),
// DLT otherwise (at least 6), then refined over the pixel reprojection error.
bool estimate_pose(const Lens& lens, const std::vector<Vec2>& px, const std::vector<Vec3>& obj, Motion& pose);

// Refines a pose over the pixel reprojection error of obj through lens.
bool refine_pose(const Lens& lens, const std::vector<Vec2>& px, const std::vector<Vec3>& obj, Motion& pose);

// A motion as six numbers, the rotation vector then the translation: the solvers' parameters.
Motion motion_from_vector(const double* p);
void vector_from_motion(const Motion& m, double* p);

// The chordal mean of rotations: the rotation closest to their element-wise mean.  The identity
// for an empty list.
std::array<double, 9> mean_rotation(const std::vector<std::array<double, 9>>& rotations);

}  // namespace detail
}  // namespace calib
}  // namespace ovix
