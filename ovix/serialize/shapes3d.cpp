// The 3-D shapes and the rigid pose on both archives: the shape's type code, then its fields
// (points and vectors as the versioned vision-library values, poses as their matrix).
//
// A shape is read whole before it changes: a short input leaves the target as it was.  The stored
// type code is read and checked against the target's class, which keeps its own code: bytes of
// another shape are refused with the archive's read error rather than read as this one.

#include <string>
#include <tuple>

#include "ovix/shape3d/shape3d.h"
#include "serialize/detail/value_layouts.h"

namespace cereal {

void save(BinaryOutputArchive& ar, const ovix::Pose3DRT& pose, std::uint32_t) { ar(pose.get_rt_matrix()); }

void load(BinaryInputArchive& ar, ovix::Pose3DRT& pose, std::uint32_t) {
  ovix::Mat rt;
  ar(rt);
  // Outside bytes: only a 4x4 one-channel float matrix is a pose.
  if (rt.dims != 2 || rt.rows != 4 || rt.cols != 4 || rt.channels() != 1 ||
      (rt.depth() != OV_64F && rt.depth() != OV_32F))
    throw Exception("the archived pose matrix is not a 4x4 matrix of floats");
  pose = ovix::Pose3DRT(rt);
}

}  // namespace cereal

namespace ovix {
namespace serialize {
namespace {

void save_code(detail::Writer& ar, const Geometry3DBase& shape) {
  detail::put(ar, static_cast<int32_t>(shape.geometry_type()));
}

void load_code(cereal::BinaryInputArchive& ar, const Geometry3DBase& shape) {
  int32_t code = 0;
  detail::get(ar, code);
  if (code != static_cast<int32_t>(shape.geometry_type()))
    throw cereal::Exception("the archived shape type " + std::to_string(code) + " is not the target's " +
                            std::to_string(static_cast<int>(shape.geometry_type())));
}

// Nested values go through cereal (their version words); numbers are plain fields.
template <class T>
void put_value(detail::Writer& ar, const T& v) {
  ar(v);
}
void put_value(detail::Writer& ar, double v) { detail::put(ar, v); }
template <class T>
void get_value(cereal::BinaryInputArchive& ar, T& v) {
  ar(v);
}
void get_value(cereal::BinaryInputArchive& ar, double& v) { detail::get(ar, v); }

template <class Shape, class... Fields>
void save_shape(detail::Writer& ar, const Shape& s, const Fields&... fields) {
  save_code(ar, s);
  (put_value(ar, fields), ...);
}

// The fields are read whole and then handed to update(): a short input leaves the shape as it was.
template <class... Fields, class Shape>
void load_shape(cereal::BinaryInputArchive& ar, Shape& s) {
  load_code(ar, s);
  std::tuple<Fields...> fields;
  std::apply([&](auto&... v) { (get_value(ar, v), ...); }, fields);
  std::apply([&](const auto&... v) { s.update(v...); }, fields);
}

}  // namespace
}  // namespace serialize
}  // namespace ovix

namespace cereal {

using ovix::Point3d;
using ovix::Vec3d;
using ovix::serialize::load_shape;
using ovix::serialize::save_shape;

void save(BinaryOutputArchive& ar, const ovix::Plane3D& s, std::uint32_t) {
  save_shape(ar, s, s.plane_point(), s.norm());
}
void load(BinaryInputArchive& ar, ovix::Plane3D& s, std::uint32_t) { load_shape<Point3d, Vec3d>(ar, s); }

void save(BinaryOutputArchive& ar, const ovix::Sphere3D& s, std::uint32_t) {
  save_shape(ar, s, s.center(), s.radius());
}
void load(BinaryInputArchive& ar, ovix::Sphere3D& s, std::uint32_t) { load_shape<Point3d, double>(ar, s); }

void save(BinaryOutputArchive& ar, const ovix::Line3D& s, std::uint32_t) { save_shape(ar, s, s.point(), s.norm()); }
void load(BinaryInputArchive& ar, ovix::Line3D& s, std::uint32_t) { load_shape<Point3d, Vec3d>(ar, s); }

void save(BinaryOutputArchive& ar, const ovix::LineSeg3D& s, std::uint32_t) {
  save_shape(ar, s, s.point1(), s.point2());
}
void load(BinaryInputArchive& ar, ovix::LineSeg3D& s, std::uint32_t) { load_shape<Point3d, Point3d>(ar, s); }

void save(BinaryOutputArchive& ar, const ovix::Circle3D& s, std::uint32_t) {
  save_shape(ar, s, s.center(), s.norm(), s.radius());
}
void load(BinaryInputArchive& ar, ovix::Circle3D& s, std::uint32_t) { load_shape<Point3d, Vec3d, double>(ar, s); }

void save(BinaryOutputArchive& ar, const ovix::AlignedBox3D& s, std::uint32_t) {
  save_shape(ar, s, s.center(), s.size());
}
void load(BinaryInputArchive& ar, ovix::AlignedBox3D& s, std::uint32_t) { load_shape<Point3d, Vec3d>(ar, s); }

void save(BinaryOutputArchive& ar, const ovix::Box3D& s, std::uint32_t) { save_shape(ar, s, s.pose(), s.size()); }
void load(BinaryInputArchive& ar, ovix::Box3D& s, std::uint32_t) { load_shape<ovix::Pose3DRT, Vec3d>(ar, s); }

void save(BinaryOutputArchive& ar, const ovix::Cylinder3D& s, std::uint32_t) {
  save_shape(ar, s, s.pose(), s.radius(), s.height());
}
void load(BinaryInputArchive& ar, ovix::Cylinder3D& s, std::uint32_t) {
  load_shape<ovix::Pose3DRT, double, double>(ar, s);
}

}  // namespace cereal

namespace ovix {
namespace serialize {
using detail::load_layout;
using detail::save_layout;

OVIX_SERIALIZE_SHAPE3D_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
