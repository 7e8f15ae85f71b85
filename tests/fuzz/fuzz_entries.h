#pragma once
// What the fuzz targets do with one input, shared by the libFuzzer programs and the regression
// test that replays the kept inputs.  Any crash, sanitizer report or failed check (abort) is a
// finding; the library's own read errors are the expected answers to bad bytes.

#include <cereal/details/helpers.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ovix/ovix.h"
#include "serialize/detail/tiff_codec.h"

namespace meridex_fuzz {

namespace detail {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline std::vector<char> bytes_of(const ovix::serialize::Buffer& b) {
  return std::vector<char>(b.data(), b.data() + b.byte_size());
}

// Reads values of T until the input ends or fails.  Every value read is written again and read
// back from those bytes, which must give the same bytes once more.  Held is the object read into
// (a class derived from T where T has no public constructor).
template <class T, class Held = T>
void read_all(ovix::serialize::BinaryInputArchive& in, Held blank) {
  for (int i = 0; i < 8 && in.remaining() > 0; ++i) {
    Held value = blank;
    try {
      in & static_cast<T&>(value);
    } catch (const cereal::Exception&) {
      return;
    } catch (const ovix::exceptions::IOError&) {
      return;
    }
    ovix::serialize::BinaryOutputArchive out;
    out & static_cast<const T&>(value);
    const ovix::serialize::Buffer first = out.pop_buffer();
    Held again = blank;
    ovix::serialize::BinaryInputArchive back(first);
    back & static_cast<T&>(again);
    check(back.remaining() == 0);
    out & static_cast<const T&>(again);
    check(bytes_of(out.pop_buffer()) == bytes_of(first));
  }
}

// A blank value to read into; the line and the rays have no default constructor.
template <class T>
T blank() {
  return T();
}
template <>
inline meridex::geometry::Line2f blank<meridex::geometry::Line2f>() {
  return meridex::geometry::Line2f(0, 0, 0);
}
template <>
inline meridex::geometry::Ray2f blank<meridex::geometry::Ray2f>() {
  return meridex::geometry::Ray2f(meridex::geometry::Point2f(), meridex::geometry::Vector2f());
}
template <>
inline meridex::geometry::Ray2i blank<meridex::geometry::Ray2i>() {
  return meridex::geometry::Ray2i(meridex::geometry::Point2i(), meridex::geometry::Vector2i());
}

template <class T>
void read_type(ovix::serialize::BinaryInputArchive& in) {
  read_all<T>(in, blank<T>());
}
// The decoders' base is read through a DataMatrix decoder.
template <>
inline void read_type<ovix::Code2DDecoderBase>(ovix::serialize::BinaryInputArchive& in) {
  read_all<ovix::Code2DDecoderBase>(in, ovix::DMCodeDecoder());
}

using Reading = void (*)(ovix::serialize::BinaryInputArchive&);
#define MERIDEX_FUZZ_READING(T) &read_type<T>,
// One reading per archivable type, in the order of the library's lists, the code decoders last.
constexpr Reading kReadings[] = {OVIX_SERIALIZE_ARCHIVABLE_TYPES(MERIDEX_FUZZ_READING)
                                     OVIX_SERIALIZE_TOOL_TYPES(MERIDEX_FUZZ_READING)};
#undef MERIDEX_FUZZ_READING
constexpr size_t kTypeCount = sizeof(kReadings) / sizeof(kReadings[0]);

}  // namespace detail

// The first byte picks the archivable type (of all of them, in the library's order), the rest
// is archive bytes.
inline int archive_input(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ovix::serialize::BinaryInputArchive in(reinterpret_cast<const char*>(data + 1), size - 1);
  detail::kReadings[data[0] % detail::kTypeCount](in);
  return 0;
}

// The bytes as the TIFF image of a matrix; an image that decodes must encode and decode to the
// same matrix.
inline int tiff_input(const uint8_t* data, size_t size) {
  ovix::Mat m;
  try {
    m = ovix::serialize::detail::decode_tiff(reinterpret_cast<const char*>(data), size);
  } catch (const ovix::exceptions::IOError&) {
    return 0;
  }
  std::vector<char> tiff;
  detail::check(ovix::serialize::detail::encode_tiff(m, tiff));
  const ovix::Mat back = ovix::serialize::detail::decode_tiff(tiff.data(), tiff.size());
  detail::check(back.rows == m.rows && back.cols == m.cols && back.type() == m.type());
  detail::check(std::memcmp(back.data, m.data, m.total() * m.elem_size()) == 0);
  return 0;
}

}  // namespace meridex_fuzz
