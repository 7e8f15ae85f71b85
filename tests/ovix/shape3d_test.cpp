// 3-D shapes, poses, moves, distances and intersections.

#include "ovix/shape3d/shape3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ovix/core/exceptions.h"
#include "ovix/serialize.h"
#include "support/builders.h"

namespace {

using namespace ovix;
using meridex::geometry::Radian;
using ovix::test::at;

// Checks the 3-D shapes against numbers that can be worked out by hand, then moves them by poses,
// measures and intersects them, and sends them through the binary archives. Degenerate input, such
// as a zero normal or collinear points, gives an object whose valid() is false. The transform and
// intersection functions answer with a bool and write to a target, which a failed intersection
// must leave alone. The archive tests at the end ask for exact equality, the geometry tests mostly
// for a small tolerance.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

// The tolerance is absolute, so callers with larger or less exact values pass their own, as the
// sphere fit does.
void expect_point(const Point3d& p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

void expect_vec(const Vec3d& v, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(v[0], x, tol);
  EXPECT_NEAR(v[1], y, tol);
  EXPECT_NEAR(v[2], z, tol);
}

// Takes the values row by row. The list must hold at least rows * cols values, as the iterator is
// not checked against its end. Rows are found through the step of the matrix, so padding between
// them would do no harm.
Mat matrix(int rows, int cols, std::initializer_list<double> values) {
  Mat m(rows, cols, OV_64FC1);
  auto it = values.begin();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) reinterpret_cast<double*>(m.data + r * m.step.p[0])[c] = *it++;
  return m;
}

Pose3DRT quarter_turn_about_z() {
  Pose3DRT pose;
  // The first column is (0, 1, 0), so the x axis turns onto the y axis. EXPECT is needed here
  // because the ASSERT macros work only in functions that return void.
  EXPECT_TRUE(pose.set_rotation(matrix(3, 3, {0, -1, 0, 1, 0, 0, 0, 0, 1})));
  return pose;
}

TEST(Plane3DTest, DefaultPlane) {
  const Plane3D plane;
  EXPECT_EQ(plane.geometry_type(), Geometry3DBase::kPlane3D);
  EXPECT_TRUE(plane.valid());
  EXPECT_EQ(plane.distance(Point3d(1, 2, 3)), 3.0);
  EXPECT_EQ(plane.distance(Point3d(1, 2, -3)), -3.0);
  expect_point(plane.perpendicular_foot(Point3d(1, 2, 3)), 1, 2, 0);
  EXPECT_EQ(plane.tilt().radian, 0.0f);
  EXPECT_EQ(plane.offset(), 0.0);
  // Measures along each axis instead of along the normal. The default plane is z = 0, so a move
  // along x or y never meets it and the answer is infinity.
  const Vec3d aad = plane.axis_aligned_distance(Point3d(1, 2, 3));
  EXPECT_EQ(aad[0], kInf);
  EXPECT_EQ(aad[1], kInf);
  EXPECT_EQ(aad[2], 3.0);
}

TEST(Plane3DTest, ReversedAndThreePointPlanes) {
  Plane3D plane;
  const Vec3d before = plane.norm();
  plane.reverse_norm();
  expect_vec(plane.norm(), 0, 0, -1);
  EXPECT_EQ(plane.distance(Point3d(1, 2, 3)), -3.0);
  // tilt is the angle between the normal and the +z axis: 0 for a plane facing up, pi for one
  // facing down.
  EXPECT_FLOAT_EQ(plane.tilt().radian, static_cast<float>(kPi));
  EXPECT_EQ(before[2], 1.0);

  // The order of the points sets the side the normal is on: (1,0,0) x (0,1,0) points up, and
  // swapping the last two points turns it down. Three points on one line give a zero cross product
  // and so no valid plane.
  const Plane3D up(Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0));
  EXPECT_EQ(up.tilt().radian, 0.0f);
  EXPECT_GT(up.distance(Point3d(5, 5, 0.1)), 0.0);
  const Plane3D down(Point3d(0, 0, 0), Point3d(0, 1, 0), Point3d(1, 0, 0));
  EXPECT_FLOAT_EQ(down.tilt().radian, static_cast<float>(kPi));
  EXPECT_FALSE(Plane3D(Point3d(0, 0, 0), Point3d(1, 1, 1), Point3d(2, 2, 2)).valid());

  EXPECT_EQ(Plane3D::plane_angle(up, up).radian, 0.0f);
  EXPECT_FLOAT_EQ(Plane3D::plane_angle(up, down).radian, static_cast<float>(kPi));
  Plane3D flat;
  flat.update(Point3d(0, 0, 0), Vec3d(0, 0, 0));
  EXPECT_FALSE(flat.valid());

  // A tilted plane: offset, rotation and the axis-aligned offsets agree with its equation.
  const Plane3D tilted(Point3d(1, 0, 0), Vec3d(1, 1, 1));
  // The plane is x + y + z = 1 with the unit normal (1,1,1) / sqrt(3), so it lies 1 / sqrt(3) from
  // the origin. The normal's x and y parts are equal, which makes the rotation pi / 4.
  EXPECT_NEAR(tilted.offset(), 1 / std::sqrt(3.0), 1e-15);
  EXPECT_FLOAT_EQ(tilted.rotation().radian, static_cast<float>(kPi / 4));
  // The coordinates sum to 4 and must come down to 1, so a move along any single axis is 3 long,
  // while the distance along the normal is 3 / sqrt(3).
  const Vec3d aad = tilted.axis_aligned_distance(Point3d(2, 1, 1));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(aad[k], 3.0, 1e-12);  // x + y + z = 1 along each axis
}

TEST(Sphere3DTest, DistancesAndFourPoints) {
  const Sphere3D unit;
  EXPECT_EQ(unit.geometry_type(), Geometry3DBase::kSphere3D);
  EXPECT_EQ(unit.distance(Point3d(0, 0, 3)), 2.0);
  // Distances are signed and negative inside: the centre of the unit sphere is 1 below the
  // surface.
  EXPECT_EQ(unit.distance(Point3d(0, 0, 0)), -1.0);
  EXPECT_EQ(unit.distance(Point3d(1, 0, 0)), 0.0);
  // Lines through (5,5,5) along the axes pass the centre at sqrt(50), far outside radius 1, so
  // none of them hits the sphere. From (3,0,0) the x direction meets the surface at x = 1 after 2,
  // and the other two miss.
  const Vec3d far = unit.axis_aligned_distance(Point3d(5, 5, 5));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(far[k], kInf);
  const Vec3d along_x = unit.axis_aligned_distance(Point3d(3, 0, 0));
  EXPECT_EQ(along_x[0], 2.0);
  EXPECT_EQ(along_x[1], kInf);
  EXPECT_EQ(along_x[2], kInf);

  // The seed is fixed, but the standard leaves the exact output of normal_distribution to the
  // library, so the checks compare with the drawn centre and radius and not with fixed numbers.
  std::mt19937 gen(7);
  std::normal_distribution<double> normal;
  for (int trial = 0; trial < 20; ++trial) {
    const Point3d c(normal(gen) * 10, normal(gen) * 10, normal(gen) * 10);
    const double r = 1 + std::abs(normal(gen)) * 5;
    Point3d p[4];
    for (Point3d& q : p) {
      // Dividing a vector of three normal draws by its length gives a direction spread evenly over
      // the sphere, so each point lies at distance r from c up to rounding.
      Vec3d d(normal(gen), normal(gen), normal(gen));
      const double len = std::sqrt(d.dot(d));
      q = Point3d(c.x + r * d[0] / len, c.y + r * d[1] / len, c.z + r * d[2] / len);
    }
    const Sphere3D s(p[0], p[1], p[2], p[3]);
    // The tolerance grows with the radius and is wide, because four points that happen to lie near
    // one plane magnify rounding errors in the fit.
    EXPECT_NEAR(s.radius(), r, 1e-6 * r);
    expect_point(s.center(), c.x, c.y, c.z, 1e-6 * r);
  }
  // Four points in one plane do not fix a sphere: these corners of a square lie on infinitely
  // many.
  EXPECT_FALSE(Sphere3D(Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), Point3d(1, 1, 0)).valid());
  EXPECT_FALSE(Sphere3D(Point3d(), -1).valid());
}

TEST(Line3DTest, LinesSegmentsCircles) {
  const Line3D z;
  // The default line is the z axis, so the height 7 plays no part and the distance is sqrt(9 + 16)
  // = 5.
  EXPECT_EQ(z.distance(Point3d(3, 4, 7)), 5.0);
  expect_point(z.perpendicular_foot(Point3d(3, 4, 7)), 0, 0, 7);
  EXPECT_FALSE(Line3D(Point3d(), Vec3d(0, 0, 0)).valid());
  const Line3D two(Point3d(1, 1, 1), Point3d(1, 1, 5));
  expect_vec(two.norm(), 0, 0, 1);

  LineSeg3D seg;
  EXPECT_EQ(seg.length(), 1.0);
  seg.update(Point3d(1, 2, 3), Point3d(4, 6, 3));
  expect_point(seg.point1(), 1, 2, 3);
  expect_point(seg.point2(), 4, 6, 3);
  EXPECT_EQ(seg.length(), 5.0);
  // The vector gives just the direction and the last argument the length: the result is 3 long,
  // not 2 or 6.
  const LineSeg3D from_dir(Point3d(0, 0, 0), Vec3d(0, 0, 2), 3);
  EXPECT_EQ(from_dir.length(), 3.0);
  expect_vec(from_dir.norm(), 0, 0, 1);
  EXPECT_FALSE(LineSeg3D(Point3d(1, 1, 1), Point3d(1, 1, 1)).valid());

  EXPECT_TRUE(Circle3D().valid());
  EXPECT_FALSE(Circle3D(Point3d(), Vec3d(0, 0, 0), 1).valid());
  EXPECT_EQ(Circle3D(Point3d(), Vec3d(0, 0, 5), 2).radius(), 2.0);
}

TEST(Box3DTest, CodesValidityAndCentres) {
  // These numbers are written into archives in front of the shape and compared when it is read, so
  // changing one makes stored shapes unreadable.
  EXPECT_EQ(AlignedBox3D().geometry_type(), 6);
  EXPECT_EQ(Box3D().geometry_type(), 7);
  EXPECT_EQ(Cylinder3D().geometry_type(), 8);
  EXPECT_TRUE(AlignedBox3D().valid());
  EXPECT_TRUE(Box3D().valid());
  EXPECT_TRUE(Cylinder3D().valid());
  EXPECT_FALSE(AlignedBox3D(Point3d(), Vec3d(1, 0, 1)).valid());
  EXPECT_FALSE(Box3D(Pose3DRT(), Vec3d(0, 1, 1)).valid());
  EXPECT_FALSE(Cylinder3D(Pose3DRT(), 0, 1).valid());
  // The corners may come in either order; the size still comes out positive.
  const AlignedBox3D corners(Point3d(2, 4, 6), Point3d(0, 0, 0));
  expect_point(corners.center(), 1, 2, 3);
  expect_vec(corners.size(), 2, 4, 6);

  Pose3DRT pose;
  pose.set_translation(1, 2, 3);
  Box3D box(pose, Vec3d(1, 2, 3));
  // translate adds to the translation already there, so the cylinder built after it has its centre
  // at (1 + 5, 2 + 5, 3 + 5).
  pose.translate(5, 5, 5);  // the box keeps its own copy
  expect_point(box.center(), 1, 2, 3);
  const Cylinder3D cyl(pose, 2, 5);
  EXPECT_EQ(cyl.radius(), 2.0);
  EXPECT_EQ(cyl.height(), 5.0);
  expect_point(cyl.center(), 6, 7, 8);
}

TEST(Pose3DRTTest, ConstructionAndAlgebra) {
  const Pose3DRT quarter = quarter_turn_about_z();
  Point3d moved;
  ASSERT_TRUE(transform_3d(Point3d(1, 0, 0), quarter, moved));
  expect_point(moved, 0, 1, 0);
  Pose3DRT shift;
  shift.set_translation(10, 0, 0);
  ASSERT_TRUE(transform_3d(Point3d(1, 2, 3), shift, moved));
  expect_point(moved, 11, 2, 3);

  // A.return_compose_with(B) = A B; A.transform(B) makes B A.
  const Mat ab = quarter.return_compose_with(shift).get_rt_matrix();
  // In A B the shift acts first and its (10, 0, 0) is then turned to (0, 10, 0). In B A the shift
  // comes last and stays along x, so the place of the 10 tells the two orders apart.
  EXPECT_NEAR(at(ab, 1, 3), 10, 1e-12);  // the shift turned by the quarter
  Pose3DRT a = quarter;
  a.transform(shift);
  const Mat ba = a.get_rt_matrix();
  EXPECT_NEAR(at(ba, 0, 3), 10, 1e-12);
  EXPECT_NEAR(at(ba, 1, 3), 0, 1e-12);

  // Inversion undoes the pose, leaves return_invert's source alone.
  Pose3DRT p;
  p.rotate(Point3d(1, 2, 3), Radian(0.3f), Radian(-0.7f), Radian(1.1f)).translate(Vec3d(4, 5, 6));
  const Mat before = p.get_rt_matrix();
  const Mat id = p.return_compose_with(p.return_invert()).get_rt_matrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(at(id, r, c), r == c ? 1.0 : 0.0, 1e-12);
  EXPECT_EQ(at(p.get_rt_matrix(), 0, 3), at(before, 0, 3));

  // The Euler form about z equals the axis form about z; both keep the centre fixed.
  Pose3DRT euler, axis;
  // With the first two angles zero, the third alone must equal a turn about z. The axis below has
  // length 3, which must not change the angle.
  euler.rotate(Point3d(1, 1, 0), Radian(0), Radian(0), Radian(0.5f));
  axis.rotate(Point3d(1, 1, 0), Vec3d(0, 0, 3), Radian(0.5f));
  const Mat e = euler.get_rt_matrix(), x = axis.get_rt_matrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(at(e, r, c), at(x, r, c), 1e-12);
  ASSERT_TRUE(transform_3d(Point3d(1, 1, 0), euler, moved));
  expect_point(moved, 1, 1, 0);

  // Matrix forms.
  EXPECT_FALSE(p.set_rotation(Mat(3, 3, OV_32FC1)));
  // A translation has to be a 3 x 1 column of doubles; the same three values as a row are refused
  // with false.
  EXPECT_FALSE(p.set_translation_mat(Mat(1, 3, OV_64FC1)));
  EXPECT_TRUE(p.set_translation_mat(matrix(3, 1, {7, 8, 9})));
  EXPECT_EQ(at(p.get_translation(), 2, 0), 9.0);
  // A 3 x 4 matrix is accepted as well, and the missing bottom row 0 0 0 1 is added.
  const Pose3DRT from_rt(matrix(3, 4, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3}));
  EXPECT_EQ(at(from_rt.get_rt_matrix(), 3, 3), 1.0);
  EXPECT_EQ(at(from_rt.get_rotation(), 0, 1), -1.0);
  const Pose3DRT from_parts(from_rt.get_rotation(), from_rt.get_translation());
  EXPECT_EQ(at(from_parts.get_rt_matrix(), 1, 3), 2.0);
  // The switch stays on until it is turned off, so it must be reset before other tests run;
  // EXPECT_THROW lets the test go on to do that even when it fails. With exceptions off, the same
  // unusable matrix gives the identity pose.
  exceptions::enable_exception(true);
  EXPECT_THROW(Pose3DRT(Mat(2, 2, OV_64FC1)), exceptions::ArgumentsError);
  exceptions::enable_exception(false);
  EXPECT_EQ(at(Pose3DRT(Mat(2, 2, OV_64FC1)).get_rt_matrix(), 0, 0), 1.0);
}

TEST(Transform3DTest, ShapesMoveRigidly) {
  Pose3DRT pose;
  pose.rotate(Point3d(0, 0, 0), Vec3d(1, 2, 3), Radian(0.8f)).translate(1, -2, 3);
  const Sphere3D sphere(Point3d(1, 1, 1), 2);
  Sphere3D moved_sphere;
  ASSERT_TRUE(transform_3d(sphere, pose, moved_sphere));
  EXPECT_EQ(moved_sphere.radius(), 2.0);
  Point3d c;
  transform_3d(sphere.center(), pose, c);
  expect_point(moved_sphere.center(), c.x, c.y, c.z);

  // A moved plane keeps the signed distances of moved points.
  const Plane3D plane(Point3d(0, 0, 1), Vec3d(0, 1, 1));
  Plane3D moved_plane = plane;
  // Source and target are the same object, so the function must not overwrite the point or normal
  // while it still needs the old one.
  ASSERT_TRUE(transform_3d(moved_plane, pose, moved_plane));  // in place
  Point3d q;
  transform_3d(Point3d(3, -1, 2), pose, q);
  EXPECT_NEAR(moved_plane.distance(q), plane.distance(Point3d(3, -1, 2)), 1e-12);

  const AlignedBox3D aligned(Point3d(1, 2, 3), Vec3d(4, 5, 6));
  // A turned box no longer lies along the axes, so an aligned box moves into a Box3D, which keeps
  // the turn in its pose and the size unchanged.
  Box3D box;
  ASSERT_TRUE(transform_3d(aligned, pose, box));
  transform_3d(aligned.center(), pose, c);
  expect_point(box.center(), c.x, c.y, c.z);
  expect_vec(box.size(), 4, 5, 6);
  Cylinder3D cyl;
  ASSERT_TRUE(transform_3d(Cylinder3D(), pose, cyl));
  EXPECT_EQ(cyl.radius(), 1.0);
  // The default cylinder is centred at the origin, which the rotation leaves in place, so the
  // centre is simply the translation.
  expect_point(cyl.center(), 1, -2, 3);
  Line3D line;
  ASSERT_TRUE(transform_3d(Line3D(), quarter_turn_about_z(), line));
  expect_vec(line.norm(), 0, 0, 1);
}

TEST(Distance3DTest, DistancesAndIntersections) {
  EXPECT_EQ(distance_3d(Point3(1, 2, 3), Point3(1, 2, 3)), 0.0);
  EXPECT_EQ(distance_3d(Point3f(1, 2, 3), Point3f(1, 2, 3)), 0.0);
  EXPECT_EQ(distance_3d(Point3(0, 0, 0), Point3(3, 4, 0)), 5.0);
  EXPECT_EQ(distance_3d(Point3d(0, 0, 2), Plane3D()), 2.0);
  EXPECT_EQ(distance_3d(Point3d(0, 0, 0.5), Sphere3D()), -0.5);
  // Skew lines: the x axis and the line y = 0 shifted by 2 in z along y.
  const Line3D xaxis(Point3d(0, 0, 0), Vec3d(1, 0, 0));
  const Line3D skew(Point3d(5, 0, 2), Vec3d(0, 1, 0));
  EXPECT_NEAR(distance_3d(xaxis, skew), 2.0, 1e-15);
  // Parallel lines have a zero cross product of directions, so the formula for skew lines would
  // divide by zero. The gap is the offset (0, 3, 4), of length 5.
  EXPECT_NEAR(distance_3d(xaxis, Line3D(Point3d(0, 3, 4), Vec3d(2, 0, 0))), 5.0, 1e-15);
  // The nines are a marker: a failed intersection must leave them as they are.
  Point3d cross(9, 9, 9);
  EXPECT_FALSE(intersection_3d(xaxis, skew, cross));
  expect_point(cross, 9, 9, 9);
  EXPECT_TRUE(intersection_3d(xaxis, Line3D(Point3d(5, -1, 0), Vec3d(0, 1, 0)), cross));
  expect_point(cross, 5, 0, 0);
  EXPECT_TRUE(intersection_3d(skew, Plane3D(Point3d(0, 3, 0), Vec3d(0, 1, 0)), cross));
  expect_point(cross, 5, 3, 2);
  EXPECT_FALSE(intersection_3d(xaxis, Plane3D(Point3d(0, 0, 1), Vec3d(0, 0, 1)), cross));

  Line3D out(Point3d(7, 7, 7), Vec3d(1, 0, 0));
  // The normals point in opposite directions, yet the planes are parallel, so the test must look
  // at the cross product and not at whether the normals are equal.
  EXPECT_FALSE(intersection_3d(Plane3D(), Plane3D(Point3d(0, 0, 1), Vec3d(0, 0, -1)), out));
  expect_point(out.point(), 7, 7, 7);
  ASSERT_TRUE(intersection_3d(Plane3D(Point3d(0, 0, 1), Vec3d(0, 0, 1)),
                              Plane3D(Point3d(2, 0, 0), Vec3d(1, 0, 0)), out));
  // The planes z = 1 and x = 2 meet in a line along y, and the point given is the one nearest the
  // origin. The direction is the first normal crossed with the second, (0,0,1) x (1,0,0) =
  // (0,1,0), so swapping the planes would reverse it.
  expect_point(out.point(), 2, 0, 1);
  expect_vec(out.norm(), 0, 1, 0);
}

}  // namespace

namespace {

// A normal or direction that was read is stored again with the same bytes, directly and through
// an archive; only vectors not of unit length are normalised.
TEST(Shape3DArchive, UnitVectorsReadBackKeepTheirBytes) {
  using ovix::serialize::BinaryInputArchive;
  using ovix::serialize::BinaryOutputArchive;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-10, 10);
  auto bytes_of = [](const Vec3d& v) { return std::vector<double>(v.val, v.val + 3); };
  int changed = 0;
  for (int i = 0; i < 200; ++i) {
    const Vec3d v{u(rng), u(rng), u(rng)};  // braces draw in order
    const Point3d p{u(rng), u(rng), u(rng)};
    const Plane3D plane(p, v);
    const Line3D line(p, v);
    const Circle3D circle(p, v, 2.0);
    EXPECT_NEAR(plane.norm().val[0] * plane.norm().val[0] + plane.norm().val[1] * plane.norm().val[1] +
                    plane.norm().val[2] * plane.norm().val[2], 1.0, 1e-15);
    // Rebuilds each shape from a normal that is already of unit length. A computed length may
    // differ from 1 in the last bit, and dividing by it again would shift the stored bytes. The
    // comparison binds before +=, so each difference adds 1.
    changed += bytes_of(Plane3D(p, plane.norm()).norm()) != bytes_of(plane.norm());
    changed += bytes_of(Line3D(p, line.norm()).norm()) != bytes_of(line.norm());
    changed += bytes_of(Circle3D(p, circle.norm(), 2.0).norm()) != bytes_of(circle.norm());
    BinaryOutputArchive out;
    out.write(plane).write(line).write(circle);
    const ovix::serialize::Buffer first = out.pop_buffer();
    BinaryInputArchive in(first);
    Plane3D plane2;
    Line3D line2;
    Circle3D circle2;
    in.read(plane2).read(line2).read(circle2);
    EXPECT_EQ(bytes_of(plane2.norm()), bytes_of(plane.norm()));
    EXPECT_EQ(bytes_of(line2.norm()), bytes_of(line.norm()));
    EXPECT_EQ(bytes_of(circle2.norm()), bytes_of(circle.norm()));
    out.write(plane2).write(line2).write(circle2);
    const ovix::serialize::Buffer second = out.pop_buffer();
    // The sizes must match before memcmp runs over the first size, or it could read past the end
    // of the second buffer.
    ASSERT_EQ(second.byte_size(), first.byte_size());
    EXPECT_EQ(std::memcmp(second.data(), first.data(), first.byte_size()), 0) << i;
  }
  EXPECT_EQ(changed, 0);
}

TEST(Shape3DArchive, LayoutsAndRoundTrips) {
  using ovix::serialize::BinaryInputArchive;
  using ovix::serialize::BinaryOutputArchive;
  // A first plane: its version word, the code, the versioned point and vector; a second plane
  // repeats no version word.
  BinaryOutputArchive out;
  const Plane3D plane(Point3d(1, 2, 3), Vec3d(0, 1, 0));
  out.write(plane);
  // The version word and the code take 8 bytes, and the point and the vector 4 + 24 each, which
  // makes 64. The second plane drops three version words: its own, the point's and the vector's,
  // so 64 - 12 = 52.
  EXPECT_EQ(out.pop_buffer().byte_size(), 64u);
  out.write(plane).write(plane);
  EXPECT_EQ(out.pop_buffer().byte_size(), 64u + 52u);

  Pose3DRT pose;
  pose.rotate(Point3d(1, 0, 0), Vec3d(0, 1, 1), Radian(0.4f)).translate(3, 2, 1);
  // The segment has two equal ends. It must be stored and read back as an invalid segment instead
  // of raising an error.
  out.write(Box3D(pose, Vec3d(1, 2, 3))).write(Cylinder3D(pose, 2, 5)).write(LineSeg3D(Point3d(1, 1, 1), Point3d(1, 1, 1)));
  out.write(Sphere3D(Point3d(1, 2, 3), 4)).write(Line3D()).write(Circle3D()).write(AlignedBox3D()).write(pose);
  BinaryInputArchive in(out.pop_buffer());
  Box3D box;
  Cylinder3D cyl;
  LineSeg3D seg;
  Sphere3D sphere;
  Line3D line;
  Circle3D circle;
  AlignedBox3D aligned;
  Pose3DRT back;
  // The reads must follow the order of the writes, since each shape checks its code, and version
  // words appear just at the first use of a type.
  in.read(box).read(cyl).read(seg).read(sphere).read(line).read(circle).read(aligned).read(back);
  EXPECT_EQ(in.remaining(), 0u);
  expect_vec(box.size(), 1, 2, 3);
  expect_point(box.center(), pose.get_rt_matrix().at<double>(0, 3), pose.get_rt_matrix().at<double>(1, 3),
               pose.get_rt_matrix().at<double>(2, 3));
  EXPECT_EQ(cyl.height(), 5.0);
  EXPECT_EQ(cyl.radius(), 2.0);
  EXPECT_FALSE(seg.valid());
  EXPECT_EQ(sphere.radius(), 4.0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at(back.get_rt_matrix(), r, c), at(pose.get_rt_matrix(), r, c));

  // Bytes of another shape are refused and leave the target as it was.
  out.write(Sphere3D());
  BinaryInputArchive wrong(out.pop_buffer());
  Plane3D target(Point3d(5, 5, 5), Vec3d(1, 0, 0));
  EXPECT_ANY_THROW(wrong.read(target));
  expect_point(target.plane_point(), 5, 5, 5);
  // A short input too.
  out.write(plane);
  ovix::serialize::Buffer whole = out.pop_buffer();
  // One byte less cuts the last double of the normal, when the point has already been read. The
  // target still keeps its old point, so the fields must be read in full before any is stored in
  // the shape.
  BinaryInputArchive shortened(whole.data(), whole.byte_size() - 1);
  EXPECT_ANY_THROW(shortened.read(target));
  expect_point(target.plane_point(), 5, 5, 5);
}

}  // namespace
