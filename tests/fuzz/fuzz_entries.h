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
// back from those bytes, which must give the same bytes once more.
template <class T>
void read_all(ovix::serialize::BinaryInputArchive& in, T blank) {
  for (int i = 0; i < 8 && in.remaining() > 0; ++i) {
    T value = blank;
    try {
      in & value;
    } catch (const cereal::Exception&) {
      return;
    } catch (const ovix::exceptions::IOError&) {
      return;
    }
    ovix::serialize::BinaryOutputArchive out;
    out & value;
    const ovix::serialize::Buffer first = out.pop_buffer();
    T again = blank;
    ovix::serialize::BinaryInputArchive back(first);
    back & again;
    check(back.remaining() == 0);
    out & again;
    check(bytes_of(out.pop_buffer()) == bytes_of(first));
  }
}

}  // namespace detail

// The first byte picks the archivable type, the rest is archive bytes.
inline int archive_input(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  namespace g = meridex::geometry;
  namespace s = ovix::serialize;
  s::BinaryInputArchive in(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 24) {
    case 0: detail::read_all(in, g::Point2f()); break;
    case 1: detail::read_all(in, g::Rect2i()); break;
    case 2: detail::read_all(in, g::RotateRect2f()); break;
    case 3: detail::read_all(in, g::Arc2f()); break;
    case 4: detail::read_all(in, g::Ring2f()); break;
    case 5: detail::read_all(in, g::LineString2i()); break;
    case 6: detail::read_all(in, g::MultiSegment2f()); break;
    case 7: detail::read_all(in, s::Ring2fVector()); break;
    case 8: detail::read_all(in, g::Polygon2i()); break;
    case 9: detail::read_all(in, g::MultiPolygon2f()); break;
    case 10: detail::read_all(in, g::MultiPolygon2i()); break;
    case 11: detail::read_all(in, s::Point2iVector()); break;
    case 12: detail::read_all(in, ovix::Point_<int>()); break;
    case 13: detail::read_all(in, ovix::Point3_<double>()); break;
    case 14: detail::read_all(in, s::Vec3bValue()); break;
    case 15: detail::read_all(in, ovix::Scalar()); break;
    case 16: detail::read_all(in, ovix::Rect()); break;
    case 17: detail::read_all(in, ovix::Range()); break;
    case 18: detail::read_all(in, ovix::Size_<double>()); break;
    case 19: detail::read_all(in, g::Circle2i()); break;
    default: detail::read_all(in, ovix::Mat()); break;
  }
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
