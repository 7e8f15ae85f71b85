#pragma once
// Archive layouts of the vision-library values: their fields in order after the class version
// word that cereal puts in front of the first value of each type on an archive.  Composite
// layouts archive their nested values through these, so the nested values share the record.

#include <type_traits>

#include "serialize/detail/archive_io.h"

namespace cereal {

template <class T>
void save(BinaryOutputArchive& ar, const ovix::Point_<T>& p, std::uint32_t) {
  ovix::serialize::detail::put(ar, p.x);
  ovix::serialize::detail::put(ar, p.y);
}
template <class T>
void load(BinaryInputArchive& ar, ovix::Point_<T>& p, std::uint32_t) {
  ovix::serialize::detail::get(ar, p.x);
  ovix::serialize::detail::get(ar, p.y);
}

template <class T>
void save(BinaryOutputArchive& ar, const ovix::Point3_<T>& p, std::uint32_t) {
  ovix::serialize::detail::put(ar, p.x);
  ovix::serialize::detail::put(ar, p.y);
  ovix::serialize::detail::put(ar, p.z);
}
template <class T>
void load(BinaryInputArchive& ar, ovix::Point3_<T>& p, std::uint32_t) {
  ovix::serialize::detail::get(ar, p.x);
  ovix::serialize::detail::get(ar, p.y);
  ovix::serialize::detail::get(ar, p.z);
}

template <class T>
void save(BinaryOutputArchive& ar, const ovix::Vec<T, 3>& v, std::uint32_t) {
  for (int i = 0; i < 3; ++i) ovix::serialize::detail::put(ar, v.val[i]);
}
template <class T>
void load(BinaryInputArchive& ar, ovix::Vec<T, 3>& v, std::uint32_t) {
  for (int i = 0; i < 3; ++i) ovix::serialize::detail::get(ar, v.val[i]);
}

template <class T>
void save(BinaryOutputArchive& ar, const ovix::Size_<T>& s, std::uint32_t) {
  ovix::serialize::detail::put(ar, s.width);
  ovix::serialize::detail::put(ar, s.height);
}
template <class T>
void load(BinaryInputArchive& ar, ovix::Size_<T>& s, std::uint32_t) {
  ovix::serialize::detail::get(ar, s.width);
  ovix::serialize::detail::get(ar, s.height);
}

// A template on the exact type: a number converts to a Scalar implicitly, and cereal must not
// find this layout for the numbers it writes itself.
template <class S, std::enable_if_t<std::is_same_v<S, ovix::Scalar_<double>>, int> = 0>
void save(BinaryOutputArchive& ar, const S& s, std::uint32_t) {
  for (int i = 0; i < 4; ++i) ovix::serialize::detail::put(ar, s.val[i]);
}
template <class S, std::enable_if_t<std::is_same_v<S, ovix::Scalar_<double>>, int> = 0>
void load(BinaryInputArchive& ar, S& s, std::uint32_t) {
  for (int i = 0; i < 4; ++i) ovix::serialize::detail::get(ar, s.val[i]);
}

template <class T>
void save(BinaryOutputArchive& ar, const ovix::Rect_<T>& r, std::uint32_t) {
  ovix::serialize::detail::put(ar, r.x);
  ovix::serialize::detail::put(ar, r.y);
  ovix::serialize::detail::put(ar, r.width);
  ovix::serialize::detail::put(ar, r.height);
}
template <class T>
void load(BinaryInputArchive& ar, ovix::Rect_<T>& r, std::uint32_t) {
  ovix::serialize::detail::get(ar, r.x);
  ovix::serialize::detail::get(ar, r.y);
  ovix::serialize::detail::get(ar, r.width);
  ovix::serialize::detail::get(ar, r.height);
}

// Start and end only; the class's table pointer is not data.
inline void save(BinaryOutputArchive& ar, const ovix::Range& r, std::uint32_t) {
  ovix::serialize::detail::put(ar, r.start);
  ovix::serialize::detail::put(ar, r.end);
}
inline void load(BinaryInputArchive& ar, ovix::Range& r, std::uint32_t) {
  ovix::serialize::detail::get(ar, r.start);
  ovix::serialize::detail::get(ar, r.end);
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

}  // namespace detail
}  // namespace serialize
}  // namespace ovix
