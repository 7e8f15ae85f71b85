#pragma once
// Archive layouts of the vision-library values: their fields in order after the class version
// word that cereal puts in front of the first value of each type on an archive.  Composite
// layouts archive their nested values through these, so the nested values share the record.

#include <type_traits>

#include "serialize/detail/archive_io.h"

namespace cereal {

// Each layout is one field list that cereal runs for saving and for loading.

template <class Archive, class T>
void serialize(Archive& ar, ovix::Point_<T>& p, std::uint32_t) {
  ovix::serialize::detail::field(ar, p.x);
  ovix::serialize::detail::field(ar, p.y);
}

template <class Archive, class T>
void serialize(Archive& ar, ovix::Point3_<T>& p, std::uint32_t) {
  ovix::serialize::detail::field(ar, p.x);
  ovix::serialize::detail::field(ar, p.y);
  ovix::serialize::detail::field(ar, p.z);
}

template <class Archive, class T>
void serialize(Archive& ar, ovix::Vec<T, 3>& v, std::uint32_t) {
  for (int i = 0; i < 3; ++i) ovix::serialize::detail::field(ar, v.val[i]);
}

template <class Archive, class T>
void serialize(Archive& ar, ovix::Size_<T>& s, std::uint32_t) {
  ovix::serialize::detail::field(ar, s.width);
  ovix::serialize::detail::field(ar, s.height);
}

// A template on the exact type: a number converts to a Scalar implicitly, and cereal must not
// find this layout for the numbers it writes itself.
template <class Archive, class S, std::enable_if_t<std::is_same_v<S, ovix::Scalar_<double>>, int> = 0>
void serialize(Archive& ar, S& s, std::uint32_t) {
  for (int i = 0; i < 4; ++i) ovix::serialize::detail::field(ar, s.val[i]);
}

template <class Archive, class T>
void serialize(Archive& ar, ovix::Rect_<T>& r, std::uint32_t) {
  ovix::serialize::detail::field(ar, r.x);
  ovix::serialize::detail::field(ar, r.y);
  ovix::serialize::detail::field(ar, r.width);
  ovix::serialize::detail::field(ar, r.height);
}

// Start and end only; the class's table pointer is not data.
template <class Archive>
void serialize(Archive& ar, ovix::Range& r, std::uint32_t) {
  ovix::serialize::detail::field(ar, r.start);
  ovix::serialize::detail::field(ar, r.end);
}

}  // namespace cereal

namespace ovix {
namespace serialize {
namespace detail {

// A versioned value through cereal, which writes or reads its class version word first.
template <class T>
void save_versioned(Writer& ar, const T& value) {
  ar(value);
}
template <class T>
void load_versioned(cereal::BinaryInputArchive& ar, T& value) {
  ar(value);
}

// The layout functions OVIX_SERIALIZE_DEFINE_MEMBERS calls, for the versioned types; a source
// defining their members brings them in with a using-declaration.
template <class T>
void save_layout(Writer& ar, const T& value) {
  save_versioned(ar, value);
}
template <class T>
void load_layout(cereal::BinaryInputArchive& ar, T& value) {
  load_versioned(ar, value);
}

}  // namespace detail


}  // namespace serialize
}  // namespace ovix
