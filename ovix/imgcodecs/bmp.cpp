// Windows bitmaps: 1-, 4- and 8-bit palettes (4 and 8 bits also run-length coded), 16-bit (5-5-5
// or bit fields), 24-bit and 32-bit (B G R and padding, or bit fields with alpha), bottom-up or
// top-down.  B G R A images
// are written with a version-4 header whose bit fields name the alpha byte.  Every size in the headers is checked
// against the buffer before the image is allocated, so a file can only ask for as many pixels as
// it holds.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imgcodecs/detail/codec.h"

namespace ovix {
namespace codecs {
namespace {

uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

// A bit field of a 16- or 32-bit pixel: its shift and width, read as 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Field(uint32_t m) : mask(m) {
    if (!m) return;
    while (!(m & 1)) m >>= 1, ++shift;
    while (m & 1) m >>= 1, ++bits;
  }
  bool valid() const { return bits > 0 && bits <= 8 && (mask >> shift) == ((1u << bits) - 1); }
  unsigned char get(uint32_t px) const {
    const uint32_t v = (px & mask) >> shift;
    return static_cast<unsigned char>(bits == 8 ? v : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
  }
};

using Palette = unsigned char[256][3];

// The colour of palette entry i at o (one gray byte, or B G R).
inline void paint(unsigned char* o, const Palette& palette, uint32_t i, bool gray) {
  if (gray) o[0] = palette[i][0];
  else o[0] = palette[i][0], o[1] = palette[i][1], o[2] = palette[i][2];
}

// A run-length coded bitmap (4 or 8 bits of palette index per pixel), from its coded bytes s, into
// img, whose rows are stored bottom-up unless top_down.  The codes are pairs: a count and an index
// (RLE4: two indices that alternate) give a run; a zero count and then 0 ends a row, 1 the bitmap,
// 2 moves right and up by the next two bytes, and 3-255 give that many indices as they are,
// padded to a 16-bit boundary.  Pixels no code reaches keep entry 0; those a code puts past the
// end of a row or above the top are dropped.  False when the bytes end before the bitmap.
bool read_run_lengths(const unsigned char* s, size_t size, bool rle4, bool top_down, const Palette& palette, bool gray,
                      Mat& img) {
  const int64_t width = img.cols, height = img.rows, cn = img.channels();
  for (int64_t x = 0; x < width; ++x) paint(img.ptr(0) + x * cn, palette, 0, gray);
  for (int64_t y = 1; y < height; ++y) std::memcpy(img.ptr(int(y)), img.ptr(0), size_t(width * cn));
  const unsigned bits = rle4 ? 4 : 8;
  int64_t x = 0, y = 0;  // y counts rows in the order they are stored
  // count pixels from (x, y) on, pixel k of entry index(k), as far as the row reaches.
  auto put = [&](uint32_t count, auto index) {
    const int64_t n = y < height && x < width ? std::min<int64_t>(count, width - x) : 0;
    unsigned char* o = n > 0 ? img.ptr(int(top_down ? y : height - 1 - y)) + x * cn : nullptr;
    for (int64_t k = 0; k < n; ++k, o += cn) paint(o, palette, index(uint32_t(k)), gray);
    x += n;
  };
  size_t p = 0;
  while (y < height) {
    if (size - p < 2) return y == height - 1 && x >= width;  // a last row without its end code
    const uint32_t count = s[p], code = s[p + 1];
    p += 2;
    if (count > 0) {
      const uint32_t hi = rle4 ? code >> 4 : code, lo = rle4 ? code & 15 : code;
      put(count, [&](uint32_t k) { return k & 1 ? lo : hi; });
    } else if (code == 0) {
      x = 0, ++y;
    } else if (code == 1) {
      break;
    } else if (code == 2) {
      if (size - p < 2) return false;
      x += s[p], y += s[p + 1];
      p += 2;
    } else {
      const size_t bytes = (size_t(code) * bits + 7) / 8;
      if (size - p < bytes) return false;
      const unsigned char* literal = s + p;
      put(code, [&](uint32_t k) -> uint32_t {
        const unsigned char b = literal[k * bits / 8];
        return rle4 ? (k & 1 ? b & 15 : b >> 4) : b;
      });
      p += std::min(bytes + (bytes & 1), size - p);
    }
  }
  return true;
}

// A run-length code gives at most 255 pixels for two bytes, but the codes that end a row or the
// bitmap, or skip ahead, leave any number of pixels at entry 0 for as little.  A bitmap that
// leaves more than 1023 pixels of each 1024 (past the first 65536) to them is taken as hostile:
// refusing it keeps the image allocated in proportion to the coded bytes.
constexpr uint64_t kRunLengthPixelsPerByte = 1024, kRunLengthFreePixels = 65536;

}  // namespace

bool decode_bmp(const unsigned char* d, size_t n, const Limits& limits, Mat& out) {
  if (n < 14 + 12) return false;
  const uint64_t pixel_offset = le32(d + 10);
  const uint32_t info_size = le32(d + 14);
  if (info_size < 12 || 14 + uint64_t(info_size) > n) return false;
  int64_t width, height;
  uint32_t planes, bpp, compression = 0, colors_used = 0;
  if (info_size == 12) {  // OS/2 core header
    width = le16(d + 18), height = int16_t(le16(d + 20));
    planes = le16(d + 22), bpp = le16(d + 24);
  } else {
    if (info_size < 40) return false;
    width = int32_t(le32(d + 18)), height = int32_t(le32(d + 22));
    planes = le16(d + 26), bpp = le16(d + 28), compression = le32(d + 30), colors_used = le32(d + 46);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (planes != 1 || width <= 0 || !extent_ok(uint64_t(width), uint64_t(height), limits)) return false;

  // Bit fields follow a 40-byte header or lie inside a larger one.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == 3 || compression == 6) {
    if (bpp != 16 && bpp != 32) return false;
    const uint64_t at = 14 + 40, count = compression == 6 || info_size >= 56 ? 4 : 3;
    if (at + 4 * count > n) return false;
    for (uint64_t i = 0; i < count; ++i) masks[i] = le32(d + at + 4 * i);
  } else if (compression == 1 || compression == 2) {
    if (bpp != (compression == 1 ? 8u : 4u)) return false;  // RLE8 and RLE4
  } else if (compression != 0) {
    return false;  // embedded JPEG/PNG bitmaps are not read
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;  // the fourth byte is padding
  }
  const Field red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  if ((bpp == 16 || bpp == 32) && !(red.valid() && green.valid() && blue.valid() && (!masks[3] || alpha.valid())))
    return false;

  // Palette: 4 bytes per entry (3 in the OS/2 form), right after the header.
  Palette palette = {};
  bool gray = false;
  if (bpp <= 8) {
    if (bpp != 1 && bpp != 4 && bpp != 8) return false;
    const uint32_t max_colors = 1u << bpp;
    const uint32_t colors = colors_used == 0 || colors_used > max_colors ? max_colors : colors_used;
    const uint32_t entry = info_size == 12 ? 3 : 4;
    const uint64_t at = 14 + uint64_t(info_size);
    if (at + uint64_t(colors) * entry > n) return false;
    gray = true;
    for (uint32_t i = 0; i < colors; ++i) {
      const unsigned char* p = d + at + uint64_t(i) * entry;
      palette[i][0] = p[0], palette[i][1] = p[1], palette[i][2] = p[2];
      gray = gray && p[0] == p[1] && p[1] == p[2];
    }
  } else if (bpp != 16 && bpp != 24 && bpp != 32) {
    return false;
  }

  const bool run_lengths = compression == 1 || compression == 2;
  const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
  if (pixel_offset > n) return false;
  const uint64_t held = n - pixel_offset;
  if (run_lengths ? uint64_t(width) * uint64_t(height) > held * kRunLengthPixelsPerByte + kRunLengthFreePixels
                  : stride * uint64_t(height) > held)
    return false;
  const int cn = gray ? 1 : (bpp == 32 && masks[3]) ? 4 : 3;
  Mat img(int(height), int(width), OV_MAKETYPE(OV_8U, cn));
  if (run_lengths) {
    if (!read_run_lengths(d + pixel_offset, n - pixel_offset, compression == 2, top_down, palette, gray, img))
      return false;
    out = img;
    return true;
  }
  for (int64_t y = 0; y < height; ++y) {
    const unsigned char* s = d + pixel_offset + stride * uint64_t(top_down ? y : height - 1 - y);
    unsigned char* o = img.ptr(int(y));
    for (int64_t x = 0; x < width; ++x, o += cn) {
      if (bpp <= 8) {
        const uint32_t bit = uint32_t(x) * bpp;
        paint(o, palette, (s[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1), gray);
      } else if (bpp == 24) {
        o[0] = s[3 * x], o[1] = s[3 * x + 1], o[2] = s[3 * x + 2];
      } else {
        const uint32_t px = bpp == 16 ? le16(s + 2 * x) : le32(s + 4 * x);
        o[0] = blue.get(px), o[1] = green.get(px), o[2] = red.get(px);
        if (cn == 4) o[3] = alpha.get(px);
      }
    }
  }
  out = img;
  return true;
}

bool encode_bmp(const Mat& img, std::vector<unsigned char>& out) {
  const int cn = img.channels();
  if (img.depth() != OV_8U || (cn != 1 && cn != 3 && cn != 4)) return false;
  const uint32_t bpp = uint32_t(cn) * 8;
  const uint64_t stride = (uint64_t(img.cols) * bpp + 31) / 32 * 4;
  const uint32_t palette = cn == 1 ? 256 * 4 : 0;
  const uint32_t info = cn == 4 ? 108 : 40;
  const uint32_t offset = 14 + info + palette;
  const uint64_t total = offset + stride * uint64_t(img.rows);
  if (total > 0xFFFFFFFFu) return false;
  out.assign(size_t(total), 0);
  unsigned char* h = out.data();
  auto put16 = [](unsigned char* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); };
  auto put32 = [&](unsigned char* p, uint32_t v) { put16(p, v), put16(p + 2, v >> 16); };
  h[0] = 'B', h[1] = 'M';
  put32(h + 2, uint32_t(total));
  put32(h + 10, offset);
  put32(h + 14, info);
  put32(h + 18, uint32_t(img.cols));
  put32(h + 22, uint32_t(img.rows));  // bottom-up
  put16(h + 26, 1);
  put16(h + 28, bpp);
  put32(h + 34, uint32_t(stride * uint64_t(img.rows)));
  put32(h + 38, 2835), put32(h + 42, 2835);  // 72 dpi
  if (cn == 4) {
    put32(h + 30, 3);  // bit fields
    put32(h + 54, 0x00FF0000), put32(h + 58, 0x0000FF00), put32(h + 62, 0x000000FF), put32(h + 66, 0xFF000000);
    put32(h + 70, 0x73524742);  // sRGB
  }
  for (uint32_t i = 0; i < palette / 4; ++i) h[54 + 4 * i] = h[55 + 4 * i] = h[56 + 4 * i] = uint8_t(i);
  const size_t row_bytes = size_t(img.cols) * size_t(cn);
  for (int y = 0; y < img.rows; ++y)
    std::memcpy(h + offset + stride * uint64_t(img.rows - 1 - y), img.ptr(y), row_bytes);
  return true;
}

}  // namespace codecs
}  // namespace ovix
