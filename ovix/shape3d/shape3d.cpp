// The 3-D shapes, the rigid pose, and the moves, distances and intersections between them.

#include "ovix/shape3d/shape3d.h"

#include <Eigen/Dense>
#include <cfloat>
#include <cmath>
#include <algorithm>
#include <limits>

#include "ovix/core/exceptions.h"

namespace ovix {
namespace {

using Eigen::Matrix3d;
using Eigen::Matrix4d;
using Eigen::Vector3d;
using meridex::geometry::Radian;

// Marks an axis along which axis_aligned_distance finds no crossing with the surface.
constexpr double kInf = std::numeric_limits<double>::infinity();

Vector3d ev(const Point3d& p) { return {p.x, p.y, p.z}; }
Vector3d ev(const Vec3d& v) { return {v.val[0], v.val[1], v.val[2]}; }
Point3d to_point(const Vector3d& v) { return Point3d(v[0], v[1], v[2]); }
Vec3d to_vec(const Vector3d& v) { return Vec3d(v[0], v[1], v[2]); }

// The vector at unit length when its length passes `bound`; otherwise as given.  A vector already
// of unit length (within the rounding of its own normalisation) is kept as it is, so that a
// direction read back and stored again keeps its bytes.
// Vectors whose squares would underflow or overflow are scaled by their largest component first.
Vec3d unit_above(const Vec3d& v, double bound) {
  const Vector3d e = ev(v);
  const double big = e.cwiseAbs().maxCoeff();
  // Within these limits the squares stay between about 1e-300 and 1e300, so the plain norm neither
  // underflows nor overflows.
  if (big > 1e-150 && big < 1e150) {
    const double len = e.norm();
    if (std::fabs(len - 1.0) <= 4 * DBL_EPSILON) return v;
    // With bound 0, (3,4,0) has length 5 and becomes (0.6,0.8,0). A vector no longer than the
    // bound passes through unchanged, which lets the valid() methods recognise it later.
    return len > bound ? to_vec(e / len) : v;
  }
  // A zero vector, or one whose largest component is infinite, has no usable direction and is
  // returned as given.
  if (!(big > 0) || !std::isfinite(big)) return v;
  const Vector3d scaled = e / big;
  const double len = scaled.norm();
  // After scaling, the largest component is 1 in magnitude and len lies between 1 and sqrt(3).
  // Multiplying by big restores the true length for the comparison with the bound.
  return big * len > bound && std::isfinite(big * len) ? to_vec(scaled / len) : v;
}

// Reads one entry as double, finding the row through the matrix step so that padded rows work.
// Every depth other than 64-bit is read as 32-bit float, so callers must have checked the type
// first.
double element(const Mat& m, int r, int c) {
  const unsigned char* row = m.data + static_cast<size_t>(r) * m.step.p[0];
  return m.depth() == OV_64F ? reinterpret_cast<const double*>(row)[c]
                             : static_cast<double>(reinterpret_cast<const float*>(row)[c]);
}

bool is_float_matrix(const Mat& m, int rows, int cols) {
  return m.dims == 2 && m.rows == rows && m.cols == cols && m.channels() == 1 &&
         (m.depth() == OV_64F || m.depth() == OV_32F);
}

// Writes into a newly allocated matrix. The pose methods rely on this to keep their storage
// separate from any matrix passed in or handed out.
Mat to_mat(const Matrix4d& e) {
  Mat m(4, 4, OV_64FC1);
  for (int r = 0; r < 4; ++r) {
    double* row = reinterpret_cast<double*>(m.data + r * m.step.p[0]);
    for (int c = 0; c < 4; ++c) row[c] = e(r, c);
  }
  return m;
}

// Reads a full 4x4 block without checking the size; the constructors and setters keep rt at that
// shape.
Matrix4d to_eigen(const Mat& m) {
  Matrix4d e;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) e(r, c) = element(m, r, c);
  return e;
}

Matrix4d translation(const Vector3d& t) {
  Matrix4d m = Matrix4d::Identity();
  m.topRightCorner<3, 1>() = t;
  return m;
}

// The constructors return right after this call, so if it comes back the pose stays at the
// identity set by the delegated constructor.
void refuse_matrix(const char* what) {
  detail::report_error<exceptions::ArgumentsError>(what, "ovix::Pose3DRT::Pose3DRT", "shape3d/shape3d.cpp", __LINE__);
}

// Unpacks a pose once for repeated use. Points are rotated and shifted, while directions are only
// rotated, because a shift does not change where they point.
struct Rigid {
  Matrix3d r;
  Vector3d t;
  explicit Rigid(const Pose3DRT& pose) {
    const Matrix4d m = to_eigen(pose.get_rt_matrix());
    r = m.topLeftCorner<3, 3>();
    t = m.topRightCorner<3, 1>();
  }
  Vector3d point(const Vector3d& p) const { return r * p + t; }
  Vector3d vector(const Vector3d& v) const { return r * v; }
};



}  // namespace

// --- Pose3DRT ---------------------------------------------------------------------------------

Pose3DRT::Pose3DRT() : rt(to_mat(Matrix4d::Identity())) { type = Pose3DType::kPoseRTMatrix; }

Pose3DRT::Pose3DRT(const Mat& m) : Pose3DRT() {
  const bool rows4 = is_float_matrix(m, 4, 4);
  if (!rows4 && !is_float_matrix(m, 3, 4)) {
    refuse_matrix("the RT matrix must be 4x4 or 3x4 with one channel of 32- or 64-bit floats");
    return;
  }
  // Starting from the identity supplies the bottom row 0 0 0 1 for a 3x4 input. For a 4x4 input
  // the bottom row is copied as given.
  Matrix4d e = Matrix4d::Identity();
  for (int r = 0; r < (rows4 ? 4 : 3); ++r)
    for (int c = 0; c < 4; ++c) e(r, c) = element(m, r, c);
  rt = to_mat(e);
}

// Rebuilding the matrix through Eigen gives the new pose its own storage, so changing one pose
// does not alter the other.
Pose3DRT::Pose3DRT(const Pose3DRT& other) : Pose3DBase(other), rt(to_mat(to_eigen(other.rt))) {}

Pose3DRT::Pose3DRT(const Mat& R, const Mat& T) : Pose3DRT() {
  if (!is_float_matrix(R, 3, 3) || !is_float_matrix(T, 3, 1)) {
    refuse_matrix("R must be 3x3 and T 3x1, one channel of 32- or 64-bit floats");
    return;
  }
  // R fills the upper left block and T the last column; the bottom row comes from the identity. R
  // and T may differ in depth, since element looks at each one's own type.
  Matrix4d e = Matrix4d::Identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) e(r, c) = element(R, r, c);
    e(r, 3) = element(T, r, 0);
  }
  rt = to_mat(e);
}

Pose3DRT& Pose3DRT::operator=(const Pose3DRT& other) {
  // Copied before anything changes: a failed allocation leaves the target as it was.
  Mat copy = to_mat(to_eigen(other.rt));
  Pose3DBase::operator=(other);
  rt = copy;
  return *this;
}

Pose3DRT::~Pose3DRT() = default;

// Returns a fresh copy, so writing into the result does not change the pose.
Mat Pose3DRT::get_rt_matrix() const { return to_mat(to_eigen(rt)); }

Mat Pose3DRT::get_rotation() const {
  Mat m(3, 3, OV_64FC1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) reinterpret_cast<double*>(m.data + r * m.step.p[0])[c] = element(rt, r, c);
  return m;
}

Mat Pose3DRT::get_translation() const {
  Mat m(3, 1, OV_64FC1);
  for (int r = 0; r < 3; ++r) *reinterpret_cast<double*>(m.data + r * m.step.p[0]) = element(rt, r, 3);
  return m;
}

Pose3DRT Pose3DRT::return_invert() const {
  Pose3DRT p(*this);
  p.invert();
  return p;
}

// Multiplies pose_B on the right, so the result applies pose_B first and this pose second. If this
// pose turns 90 degrees about z and pose_B shifts by (1,0,0), the origin goes to (1,0,0) and then
// to (0,1,0). transform uses the opposite order.
Pose3DRT Pose3DRT::return_compose_with(const Pose3DRT& pose_B) const {
  Pose3DRT p(*this);
  p.rt = to_mat(to_eigen(rt) * to_eigen(pose_B.rt));
  return p;
}

Pose3DRT& Pose3DRT::invert() {
  // The rigid inverse [R^T, -R^T t]; for a matrix that is no rotation the general inverse.
  const Matrix4d m = to_eigen(rt);
  const Matrix3d r = m.topLeftCorner<3, 3>();
  Matrix4d inv = Matrix4d::Identity();
  // The transpose is the inverse exactly when r times its transpose is the identity, and 1e-9 per
  // entry allows for rounding. The test also admits reflections, for which the transpose is
  // equally the inverse.
  if ((r * r.transpose() - Matrix3d::Identity()).cwiseAbs().maxCoeff() < 1e-9) {
    inv.topLeftCorner<3, 3>() = r.transpose();
    // The shift has to be undone in the turned frame. For a 90 degree turn about z with t =
    // (1,0,0), the inverse shift is (0,1,0), and the original pose indeed sends (0,1,0) to the
    // origin.
    inv.topRightCorner<3, 1>() = -r.transpose() * m.topRightCorner<3, 1>();
  } else {
    inv = m.inverse();
  }
  rt = to_mat(inv);
  return *this;
}

// Replaces the rotation block and keeps the translation. Unlike the constructors it takes 64-bit
// matrices only; anything else returns false and leaves the pose as it was.
bool Pose3DRT::set_rotation(const Mat& R) {
  if (R.dims != 2 || R.rows != 3 || R.cols != 3 || R.type() != OV_64FC1) return false;
  Matrix4d m = to_eigen(rt);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = element(R, r, c);
  rt = to_mat(m);
  return true;
}

// Takes 64-bit 3x1 matrices only, and returns false without changing the pose for anything else.
bool Pose3DRT::set_translation_mat(const Mat& T) {
  if (T.dims != 2 || T.rows != 3 || T.cols != 1 || T.type() != OV_64FC1) return false;
  set_translation(element(T, 0, 0), element(T, 1, 0), element(T, 2, 0));
  return true;
}

// Overwrites the translation column, whereas translate moves the pose on from where it is.
Pose3DRT& Pose3DRT::set_translation(double tx, double ty, double tz) {
  Matrix4d m = to_eigen(rt);
  m.topRightCorner<3, 1>() = Vector3d(tx, ty, tz);
  rt = to_mat(m);
  return *this;
}

// Multiplies pose_B on the left, so it acts after the current pose, in the outer frame. With the
// poses of the return_compose_with example the origin ends at (1,0,0), not (0,1,0).
Pose3DRT& Pose3DRT::transform(const Pose3DRT& pose_B) {
  rt = to_mat(to_eigen(pose_B.rt) * to_eigen(rt));
  return *this;
}

namespace {
Matrix4d about_centre(const Point3d& c, const Matrix3d& r) {
  Matrix4d turn = Matrix4d::Identity();
  turn.topLeftCorner<3, 3>() = r;
  // Read from right to left: the centre is moved to the origin, the turn is applied, and the
  // centre is moved back. The centre itself therefore stays fixed.
  return translation(ev(c)) * turn * translation(-ev(c));
}
}  // namespace

Pose3DRT& Pose3DRT::rotate(const Point3d& center, const Radian& x, const Radian& y, const Radian& z) {
  const double ax = x.radian, ay = y.radian, az = z.radian;
  Matrix3d rx, ry, rz;
  rx << 1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax);
  ry << std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay);
  rz << std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1;
  // The product turns about x first, then y, then z, all along the fixed outer axes through
  // center. Another order of factors gives a different pose once two or more angles are non-zero.
  rt = to_mat(about_centre(center, rz * ry * rx) * to_eigen(rt));
  return *this;
}

Pose3DRT& Pose3DRT::rotate(const Point3d& center, const Vec3d& angle_axis, const Radian& angle) {
  const Vector3d a = ev(angle_axis);
  const double len = a.norm();
  // A zero axis turns about nothing: the pose stays.
  if (!(len > 0) || !std::isfinite(len)) return *this;
  // Only the direction of angle_axis counts; its length is divided out, and the turn comes from
  // angle alone.
  const Vector3d u = a / len;
  const double th = angle.radian;
  Matrix3d s;
  // s is the cross product matrix of u, meaning s * v equals u x v.
  s << 0, -u[2], u[1], u[2], 0, -u[0], -u[1], u[0], 0;
  const Matrix3d uut = u * u.transpose();
  // Rodrigues' formula: the part along the axis is kept, the part across it is turned by th. For u
  // = (0,0,1) and 90 degrees the cosine term vanishes and s carries (1,0,0) to (0,1,0).
  const Matrix3d r = uut + std::cos(th) * (Matrix3d::Identity() - uut) + std::sin(th) * s;
  rt = to_mat(about_centre(center, r) * to_eigen(rt));
  return *this;
}

Pose3DRT& Pose3DRT::translate(double tx, double ty, double tz) {
  // The shift is multiplied on the left, so it runs along the outer axes whatever the pose's
  // rotation is.
  rt = to_mat(translation(Vector3d(tx, ty, tz)) * to_eigen(rt));
  return *this;
}

Pose3DRT& Pose3DRT::translate(const Vec3d& t) { return translate(t.val[0], t.val[1], t.val[2]); }

Pose3DRT& Pose3DRT::translate(const Point3d& t) { return translate(t.x, t.y, t.z); }

// --- Plane3D ----------------------------------------------------------------------------------

Plane3D::Plane3D(const Point3d& pt, const Vec3d& normal) : Geometry3DBase(kPlane3D) { update(pt, normal); }

// The order of the points sets the side the normal faces, by the right-hand rule: (0,0,0),
// (1,0,0), (0,1,0) give +z. Points on one line give a zero cross product, and valid() is then
// false.
Plane3D::Plane3D(const Point3d& pt1, const Point3d& pt2, const Point3d& pt3) : Geometry3DBase(kPlane3D) {
  const Vector3d n = (ev(pt2) - ev(pt1)).cross(ev(pt3) - ev(pt1));
  update(pt1, to_vec(n));
}

void Plane3D::update(const Point3d& pt, const Vec3d& normal) {
  pt_ = pt;
  // distance, perpendicular_foot and offset all take the normal to have unit length. The bound 0
  // normalises even very short normals; a zero one is stored as it is.
  normal_ = unit_above(normal, 0.0);
}

bool Plane3D::valid() const {
  const double len = ev(normal_).norm();
  return len > 0 && std::isfinite(len);
}

// Signed distance: positive on the side the normal points to, negative on the other, zero on the
// plane.
double Plane3D::distance(const Point3d& pt) const { return (ev(pt) - ev(pt_)).dot(ev(normal_)); }

Vec3d Plane3D::axis_aligned_distance(const Point3d& pt) const {
  const double d = distance(pt);
  Vec3d out;
  // Travel along axis k changes the distance by normal_.val[k] per unit. For the normal
  // (0.6,0,0.8) and d = 3 the result is 5 along x, infinity along y and 3.75 along z; subtracting
  // 5 from x puts the point on the plane.
  for (int k = 0; k < 3; ++k) out.val[k] = normal_.val[k] != 0 ? d / normal_.val[k] : kInf;
  return out;
}

Point3d Plane3D::perpendicular_foot(const Point3d& pt) const {
  return to_point(ev(pt) - distance(pt) * ev(normal_));
}

Radian Plane3D::tilt() const {
  const Vector3d n = ev(normal_);
  // Angle between the normal and +z, from 0 to pi. atan2 of the horizontal and vertical parts
  // stays accurate near both ends, where an arccosine loses digits.
  return Radian(static_cast<float>(std::atan2(n.head<2>().norm(), n[2])));
}

Radian Plane3D::rotation() const { return Radian(static_cast<float>(std::atan2(normal_.val[1], normal_.val[0]))); }

// The constant h in the plane equation n . x = h, which the intersection of two planes builds on.
double Plane3D::offset() const { return ev(pt_).dot(ev(normal_)); }

// The plane stays where it is, but distance and offset change sign.
void Plane3D::reverse_norm() { normal_ = to_vec(-ev(normal_)); }

Radian Plane3D::plane_angle(const Plane3D& plane1, const Plane3D& plane2) {
  const Vector3d a = ev(plane1.normal_), b = ev(plane2.normal_);
  // Angle between the normals from 0 to pi, so coinciding planes with opposite normals give pi,
  // not 0.
  return Radian(static_cast<float>(std::atan2(a.cross(b).norm(), a.dot(b))));
}

// --- Sphere3D ---------------------------------------------------------------------------------

Sphere3D::Sphere3D(const Point3d& center, double radius) : Geometry3DBase(kSphere3D) { update(center, radius); }

// Equal distance from p0 and from another point, at offset d, gives the linear equation 2 d . c =
// |d|^2 for the centre c relative to p0. Three such rows fix c. The points (0,0,0), (2,0,0),
// (0,2,0), (0,0,2) give c = (1,1,1) and radius sqrt(3).
Sphere3D::Sphere3D(const Point3d& pt1, const Point3d& pt2, const Point3d& pt3, const Point3d& pt4)
    : Geometry3DBase(kSphere3D), center_(pt1), radius_(0.0) {
  const Vector3d p0 = ev(pt1);
  Matrix3d a;
  Vector3d b;
  const Point3d* rest[3] = {&pt2, &pt3, &pt4};
  for (int k = 0; k < 3; ++k) {
    const Vector3d d = ev(*rest[k]) - p0;
    a.row(k) = 2 * d.transpose();
    b[k] = d.squaredNorm();
  }
  Eigen::FullPivLU<Matrix3d> lu(a);
  lu.setThreshold(1e-10);
  // Four points in one plane determine no single sphere and make the system singular. Returning
  // here keeps pt1 as centre with radius 0, which valid() reports as false.
  if (!lu.isInvertible()) return;
  const Vector3d c = lu.solve(b);
  if (!c.allFinite()) return;
  center_ = to_point(c + p0);
  // c is measured from p0, a point on the sphere, so its length is the radius.
  radius_ = c.norm();
}

void Sphere3D::update(const Point3d& center, double radius) {
  center_ = center;
  radius_ = radius;
}

bool Sphere3D::valid() const { return radius_ > 0; }

// Negative inside the sphere, zero on its surface, positive outside.
double Sphere3D::distance(const Point3d& pt) const { return (ev(pt) - ev(center_)).norm() - radius_; }

Vec3d Sphere3D::axis_aligned_distance(const Point3d& pt) const {
  const Vector3d d = ev(pt) - ev(center_);
  const double r2 = radius_ * radius_;
  Vec3d out;
  for (int k = 0; k < 3; ++k) {
    // Squared distance from the centre to the line through pt along axis k; beyond the squared
    // radius that line misses the sphere.
    const double across = d.squaredNorm() - d[k] * d[k];
    // Measured from the crossing on the positive side of the axis. With radius 5 and d = (10,3,0),
    // x gives 10 - sqrt(25 - 9) = 6, while the lines along y and z miss and give infinity.
    out.val[k] = across <= r2 ? d[k] - std::sqrt(r2 - across) : kInf;
  }
  return out;
}

// --- Line3D, LineSeg3D, Circle3D --------------------------------------------------------------

Line3D::Line3D(const Point3d& pt, const Vec3d& direct) : Geometry3DBase(kLine3D) { update(pt, direct); }

Line3D::Line3D(const Point3d& pt1, const Point3d& pt2) : Geometry3DBase(kLine3D) {
  update(pt1, to_vec(ev(pt2) - ev(pt1)));
}

void Line3D::update(const Point3d& pt, const Vec3d& direct) {
  pt_ = pt;
  // Directions no longer than FLT_EPSILON are stored unscaled, and valid() tests against the same
  // limit, so such a line is recognised as having no direction.
  direction_ = unit_above(direct, FLT_EPSILON);
}

bool Line3D::valid() const {
  const double len = ev(direction_).norm();
  return len > FLT_EPSILON && std::isfinite(len);
}

Point3d Line3D::perpendicular_foot(const Point3d& pt) const {
  // Without a direction the line shrinks to its anchor point, so distance() then measures to that
  // point.
  if (!valid()) return pt_;
  const Vector3d d = ev(direction_);
  return to_point(ev(pt_) + (ev(pt) - ev(pt_)).dot(d) * d);
}

double Line3D::distance(const Point3d& pt) const { return (ev(pt) - ev(perpendicular_foot(pt))).norm(); }

LineSeg3D::LineSeg3D(const Point3d& pt, const Vec3d& direct, double length)
    : Geometry3DBase(kLineSeg3D), pt1_(pt) {
  const Vector3d d = ev(direct);
  const double len = d.norm();
  // Dividing by len means direct need not have unit length: direction (0,0,2) with length 3 ends 3
  // units along z. A zero or non-finite direction puts both ends at pt, so valid() is false.
  pt2_ = len > 0 && std::isfinite(len) ? to_point(ev(pt) + (length / len) * d) : pt;
}

LineSeg3D::LineSeg3D(const Point3d& pt1, const Point3d& pt2) : Geometry3DBase(kLineSeg3D) { update(pt1, pt2); }

Vec3d LineSeg3D::norm() const {
  const Vector3d d = ev(pt2_) - ev(pt1_);
  const double len = d.norm();
  // Unit direction from the first end to the second; for coinciding ends it is the zero vector,
  // which avoids dividing by zero.
  return len > 0 ? to_vec(d / len) : to_vec(d);
}

double LineSeg3D::length() const { return (ev(pt2_) - ev(pt1_)).norm(); }

void LineSeg3D::update(const Point3d& pt1, const Point3d& pt2) {
  pt1_ = pt1;
  pt2_ = pt2;
}

bool LineSeg3D::valid() const { return length() > FLT_EPSILON && std::isfinite(length()); }

Circle3D::Circle3D(const Point3d& center, const Vec3d& normal, double radius) : Geometry3DBase(kCircle3D) {
  update(center, normal, radius);
}

void Circle3D::update(const Point3d& center, const Vec3d& normal, double radius) {
  center_ = center;
  normal_ = unit_above(normal, 0.0);
  radius_ = radius;
}

bool Circle3D::valid() const {
  const double len = ev(normal_).norm();
  return len > 0 && std::isfinite(len);
}

// --- boxes and cylinders ----------------------------------------------------------------------

AlignedBox3D::AlignedBox3D(const Point3d& center, const Vec3d& size) : Geometry3DBase(kAlignedBox3D) {
  update(center, size);
}

AlignedBox3D::AlignedBox3D(const Point3d& po, const Point3d& p_opp) : Geometry3DBase(kAlignedBox3D) {
  const Vector3d a = ev(po), b = ev(p_opp);
  // Any two opposite corners will do in either order, since the size uses absolute differences.
  // (4,0,0) and (0,2,6) give centre (2,1,3) and size (4,2,6).
  update(to_point((a + b) / 2), to_vec((b - a).cwiseAbs()));
}

void AlignedBox3D::update(const Point3d& center, const Vec3d& size) {
  center_ = center;
  size_ = size;
}

// Tests the volume, so a box with a single zero side is already invalid however large the other
// two are.
bool AlignedBox3D::valid() const { return size_.val[0] * size_.val[1] * size_.val[2] >= FLT_EPSILON; }

Box3D::Box3D(const Pose3DRT& pose, const Vec3d& size) : Geometry3DBase(kBox3D) { update(pose, size); }

void Box3D::update(const Pose3DRT& pose, const Vec3d& size) {
  pose_ = pose;
  size_ = size;
}

bool Box3D::valid() const { return size_.val[0] * size_.val[1] * size_.val[2] >= FLT_EPSILON; }

// The box is centred on its local origin, so the pose's translation is its centre.
Point3d Box3D::center() const { return to_point(Rigid(pose_).t); }

Cylinder3D::Cylinder3D(const Pose3DRT& pose, double radius, double height) : Geometry3DBase(kCylinder3D) {
  update(pose, radius, height);
}

void Cylinder3D::update(const Pose3DRT& pose, double radius, double height) {
  pose_ = pose;
  radius_ = radius;
  height_ = height;
}

bool Cylinder3D::valid() const { return M_PI * radius_ * radius_ * height_ >= FLT_EPSILON; }

Point3d Cylinder3D::center() const { return to_point(Rigid(pose_).t); }

// --- transform_3d -----------------------------------------------------------------------------

bool transform_3d(const Point3d& src, const Pose3DRT& trans_pose, Point3d& res) {
  res = to_point(Rigid(trans_pose).point(ev(src)));
  return true;
}

bool transform_3d(const Line3D& src, const Pose3DRT& trans_pose, Line3D& res) {
  const Rigid m(trans_pose);
  // update normalises the turned direction again, so rounding in the rotation does not build up
  // over repeated moves. Both arguments are computed before the call, so src and res may be the
  // same line.
  res.update(to_point(m.point(ev(src.point()))), to_vec(m.vector(ev(src.norm()))));
  return true;
}

bool transform_3d(const LineSeg3D& src, const Pose3DRT& trans_pose, LineSeg3D& res) {
  const Rigid m(trans_pose);
  res.update(to_point(m.point(ev(src.point1()))), to_point(m.point(ev(src.point2()))));
  return true;
}

bool transform_3d(const Plane3D& src, const Pose3DRT& trans_pose, Plane3D& res) {
  const Rigid m(trans_pose);
  // Turning the normal like a direction keeps it perpendicular to the plane as long as the pose is
  // a rotation with a shift.
  res.update(to_point(m.point(ev(src.plane_point()))), to_vec(m.vector(ev(src.norm()))));
  return true;
}

bool transform_3d(const Sphere3D& src, const Pose3DRT& trans_pose, Sphere3D& res) {
  // Only the centre moves; the radius is carried over, which presumes a pose that does not scale.
  res.update(to_point(Rigid(trans_pose).point(ev(src.center()))), src.radius());
  return true;
}

bool transform_3d(const Circle3D& src, const Pose3DRT& trans_pose, Circle3D& res) {
  const Rigid m(trans_pose);
  res.update(to_point(m.point(ev(src.center()))), to_vec(m.vector(ev(src.norm()))), src.radius());
  return true;
}

// The result is a Box3D because a rotation can take the box off the coordinate axes. Its pose
// first shifts the local origin to the box centre, then applies trans_pose.
bool transform_3d(const AlignedBox3D& src, const Pose3DRT& trans_pose, Box3D& res) {
  Pose3DRT pose;
  pose.set_translation(src.center().x, src.center().y, src.center().z);
  pose.transform(trans_pose);
  res.update(pose, src.size());
  return true;
}

bool transform_3d(const Box3D& src, const Pose3DRT& trans_pose, Box3D& res) {
  Pose3DRT pose = src.pose();
  // Works on a copy of the pose, placing the box by its own pose first and by trans_pose after it.
  pose.transform(trans_pose);
  res.update(pose, src.size());
  return true;
}

bool transform_3d(const Cylinder3D& src, const Pose3DRT& trans_pose, Cylinder3D& res) {
  Pose3DRT pose = src.pose();
  pose.transform(trans_pose);
  res.update(pose, src.radius(), src.height());
  return true;
}

// --- distance_3d ------------------------------------------------------------------------------

double distance_3d(const Point3& pt1, const Point3& pt2) {
  // Coordinates become double before the subtraction, so the difference of large integer values
  // cannot overflow.
  return std::sqrt(std::pow(static_cast<double>(pt1.x) - pt2.x, 2) + std::pow(static_cast<double>(pt1.y) - pt2.y, 2) +
                   std::pow(static_cast<double>(pt1.z) - pt2.z, 2));
}

double distance_3d(const Point3f& pt1, const Point3f& pt2) {
  return distance_3d(Point3d(pt1.x, pt1.y, pt1.z), Point3d(pt2.x, pt2.y, pt2.z));
}

double distance_3d(const Point3d& pt1, const Point3d& pt2) { return (ev(pt1) - ev(pt2)).norm(); }

double distance_3d(const Point3d& pt, const Line3D& line) { return line.distance(pt); }

// Keeps the sign of Plane3D::distance, so points behind the normal give negative values.
double distance_3d(const Point3d& pt, const Plane3D& plane) { return plane.distance(pt); }

double distance_3d(const Point3d& p, const Sphere3D& sphere) { return sphere.distance(p); }

double distance_3d(const Line3D& line1, const Line3D& line2) {
  const Vector3d d1 = ev(line1.norm()), d2 = ev(line2.norm());
  const Vector3d c = d1.cross(d2);
  const double len = c.norm();
  // Parallel lines leave no usable cross product, so the distance from one line to a point of the
  // other is taken. The limit is relative to both lengths, and the negated form also sends zero or
  // NaN directions this way.
  if (!(len > 1e-12 * d1.norm() * d2.norm())) return line1.distance(line2.point());
  // Projects the offset between the lines onto their common perpendicular. The x axis and a line
  // along y through (0,0,3) have c = (0,0,1) and distance 3.
  return std::abs((ev(line2.point()) - ev(line1.point())).dot(c)) / len;
}

// --- intersection_3d --------------------------------------------------------------------------

bool intersection_3d(const Line3D& line1, const Line3D& line2, Point3d& cross_pt) {
  if (!line1.valid() || !line2.valid()) return false;
  const Vector3d p1 = ev(line1.point()), p2 = ev(line2.point());
  const Vector3d d1 = ev(line1.norm()), d2 = ev(line2.norm());
  const Vector3d w = p1 - p2;
  const double b = d1.dot(d2), d = d1.dot(w), e = d2.dot(w);
  // For unit directions this is the squared sine of the angle between them, so the limit below
  // rejects lines within about 1e-6 radians of parallel, coinciding ones included.
  const double denom = 1.0 - b * b;  // unit directions
  if (!(denom > 1e-12)) return false;
  // s and t locate the closest points of the two lines. For the x axis and a line along y through
  // (2,-1,0), w = (-2,1,0), b = 0, d = -2, e = 1, giving s = 2 and t = 1, which both lead to
  // (2,0,0).
  const double s = (b * e - d) / denom, t = (e - b * d) / denom;
  const Vector3d q1 = p1 + s * d1, q2 = p2 + t * d2;
  // The allowed gap grows with the coordinates because rounding does: 1e-9 near the origin, 1e-6
  // at coordinates of 1000. Lines that pass further apart are skew and have no crossing.
  const double scale = std::max({1.0, q1.cwiseAbs().maxCoeff(), q2.cwiseAbs().maxCoeff()});
  if (!((q1 - q2).norm() <= 1e-9 * scale)) return false;
  cross_pt = to_point((q1 + q2) / 2);
  return true;
}

bool intersection_3d(const Line3D& line, const Plane3D& plane, Point3d& cross_pt) {
  if (!line.valid() || !plane.valid()) return false;
  const Vector3d d = ev(line.norm()), n = ev(plane.norm());
  const double denom = n.dot(d);
  // A line nearly parallel to the plane gives false, and so does a line lying in it, as neither
  // has a single crossing point.
  if (!(std::abs(denom) > 1e-12)) return false;
  // Each unit along the line changes the signed distance by denom. For the plane z = 5 and a line
  // from the origin along (0.6,0,0.8), t = 5 / 0.8 = 6.25 and the crossing is (3.75,0,5).
  const double t = -plane.distance(line.point()) / denom;
  const Vector3d p = ev(line.point()) + t * d;
  if (!p.allFinite()) return false;
  cross_pt = to_point(p);
  return true;
}

bool intersection_3d(const Plane3D& plane1, const Plane3D& plane2, Line3D& cross_line) {
  if (!plane1.valid() || !plane2.valid()) return false;
  const Vector3d n1 = ev(plane1.norm()), n2 = ev(plane2.norm());
  const Vector3d d = n1.cross(n2);
  const double dd = d.squaredNorm();
  // dd is the squared sine of the angle between the normals, so 1e-24 corresponds to a sine of
  // 1e-12. Parallel and coinciding planes return false.
  if (!(dd > 1e-24)) return false;
  const double h1 = plane1.offset(), h2 = plane2.offset();
  // The point that lies on both planes and is nearest the origin, having no part along d. For x =
  // 2 and y = 3, d is (0,0,1) and p is (2,3,0).
  const Vector3d p = (h1 * n2.cross(d) + h2 * d.cross(n1)) / dd;
  if (!p.allFinite()) return false;
  // The line runs along n1 x n2, so swapping the two planes reverses its direction.
  cross_line.update(to_point(p), to_vec(d));
  return true;
}

}  // namespace ovix
