// The 3-D shapes and the rigid pose on both archives: the shape's type code, then its fields
// (points and vectors as the versioned vision-library values, poses as their matrix).
//
// A shape is read whole before it changes: a short input leaves the target as it was.  The stored
// type code is read and checked against the target's class, which keeps its own code: bytes of
// another shape are refused with the archive's read error rather than read as this one.

#include <string>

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

}  // namespace
}  // namespace serialize
}  // namespace ovix

namespace cereal {

using ovix::serialize::detail::field;

void save(BinaryOutputArchive& ar, const ovix::Plane3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.plane_point(), s.norm());
}
void load(BinaryInputArchive& ar, ovix::Plane3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Point3d p;
  ovix::Vec3d n;
  ar(p, n);
  s.update(p, n);
}

void save(BinaryOutputArchive& ar, const ovix::Sphere3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.center());
  field(ar, s.radius());
}
void load(BinaryInputArchive& ar, ovix::Sphere3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Point3d c;
  double r = 0;
  ar(c);
  field(ar, r);
  s.update(c, r);
}

void save(BinaryOutputArchive& ar, const ovix::Line3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.point(), s.norm());
}
void load(BinaryInputArchive& ar, ovix::Line3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Point3d p;
  ovix::Vec3d d;
  ar(p, d);
  s.update(p, d);
}

void save(BinaryOutputArchive& ar, const ovix::LineSeg3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.point1(), s.point2());
}
void load(BinaryInputArchive& ar, ovix::LineSeg3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Point3d a, b;
  ar(a, b);
  s.update(a, b);
}

void save(BinaryOutputArchive& ar, const ovix::Circle3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.center(), s.norm());
  field(ar, s.radius());
}
void load(BinaryInputArchive& ar, ovix::Circle3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Point3d c;
  ovix::Vec3d n;
  double r = 0;
  ar(c, n);
  field(ar, r);
  s.update(c, n, r);
}

void save(BinaryOutputArchive& ar, const ovix::AlignedBox3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.center(), s.size());
}
void load(BinaryInputArchive& ar, ovix::AlignedBox3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Point3d c;
  ovix::Vec3d size;
  ar(c, size);
  s.update(c, size);
}

void save(BinaryOutputArchive& ar, const ovix::Box3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.pose(), s.size());
}
void load(BinaryInputArchive& ar, ovix::Box3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Pose3DRT pose;
  ovix::Vec3d size;
  ar(pose, size);
  s.update(pose, size);
}

void save(BinaryOutputArchive& ar, const ovix::Cylinder3D& s, std::uint32_t) {
  ovix::serialize::save_code(ar, s);
  ar(s.pose());
  field(ar, s.radius());
  field(ar, s.height());
}
void load(BinaryInputArchive& ar, ovix::Cylinder3D& s, std::uint32_t) {
  ovix::serialize::load_code(ar, s);
  ovix::Pose3DRT pose;
  double r = 0, h = 0;
  ar(pose);
  field(ar, r);
  field(ar, h);
  s.update(pose, r, h);
}

}  // namespace cereal

namespace ovix {
namespace serialize {
namespace {

template <class T>
void save_layout(detail::Writer& ar, const T& value) {
  ar(value);
}
template <class T>
void load_layout(cereal::BinaryInputArchive& ar, T& value) {
  ar(value);
}

}  // namespace

OVIX_SERIALIZE_OBJECT_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
