// The orientation tag of an EXIF block: "Exif\0\0", then a TIFF header and the first image file
// directory.  Every offset is checked against the block before it is read.

#include <cstdint>
#include <cstring>

#include "imgcodecs/detail/codec.h"

namespace ovix {
namespace codecs {

int exif_orientation(const unsigned char* data, size_t size) {
  if (size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  const unsigned char* t = data + 6;  // offsets count from the TIFF header
  const size_t n = size - 6;
  bool little;
  if (t[0] == 'I' && t[1] == 'I') little = true;
  else if (t[0] == 'M' && t[1] == 'M') little = false;
  else return 1;
  auto u16 = [&](size_t at) -> uint32_t { return little ? t[at] | t[at + 1] << 8 : t[at] << 8 | t[at + 1]; };
  auto u32 = [&](size_t at) -> uint32_t {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const uint64_t ifd = u32(4);
  if (ifd + 2 > n) return 1;
  const uint32_t entries = u16(size_t(ifd));
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t at = ifd + 2 + uint64_t(i) * 12;
    if (at + 12 > n) return 1;
    if (u16(size_t(at)) != 0x0112) continue;
    // SHORT, count 1: the value sits in the first two bytes of the value field.
    if (u16(size_t(at) + 2) != 3 || u32(size_t(at) + 4) != 1) return 1;
    const uint32_t v = u16(size_t(at) + 8);
    return v >= 1 && v <= 8 ? int(v) : 1;
  }
  return 1;
}

}  // namespace codecs
}  // namespace ovix
