// The multi-image container and its stored form (see imgcodecs.h): an ASCII header per image and
// the pixel bytes in base64.  The reader treats its input as hostile: every number is parsed
// strictly and checked before use, and nothing is allocated beyond what the input itself holds.

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "imgcodecs/detail/codec.h"
#include "ovix/imgcodecs/imgcodecs.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the stored form keeps elements little-endian; add byte swapping for this target"
#endif

namespace ovix {
namespace extend {
namespace {

constexpr char kMagic[] = "OVIMG";
constexpr unsigned kVersion = 1;
constexpr uint64_t kMaxPixels = uint64_t(1) << 30;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 of the bytes in [p, p + n), appended to out.
void put_base64(const unsigned char* p, size_t n, std::string& out) {
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
    const char quad[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    out.append(quad, 4);
  }
  if (i < n) {
    const uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0);
    const char quad[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=',
                          '='};
    out.append(quad, 4);
  }
}

size_t base64_length(size_t n) { return (n + 2) / 3 * 4; }

// The pixel bytes of one matrix row by row, base64 across row ends (rows are not padded).
void put_pixels(const Mat& m, std::string& out) {
  const size_t row = size_t(m.cols) * m.elem_size();
  if (m.is_continuous()) {
    put_base64(m.data, row * size_t(m.rows), out);
    return;
  }
  // Carry up to two bytes from one row into the next so the encoding is that of the whole.
  unsigned char carry[3];
  size_t held = 0;
  for (int y = 0; y < m.rows; ++y) {
    const unsigned char* p = m.ptr(y);
    size_t n = row;
    while (held > 0 && held < 3 && n > 0) carry[held++] = *p++, --n;
    if (held == 3) {
      put_base64(carry, 3, out);
      held = 0;
    }
    const size_t whole = n / 3 * 3;
    put_base64(p, whole, out);
    for (size_t k = whole; k < n; ++k) carry[held++] = p[k];
  }
  if (held) put_base64(carry, held, out);
}

int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes exactly base64_length(n) characters at p into n bytes at out; false for any character
// outside the alphabet, padding out of place, or unused bits that are not zero (so that every
// accepted form is the one the writer makes).
bool get_base64(const char* p, size_t n, unsigned char* out) {
  const size_t quads = n / 3;
  for (size_t q = 0; q < quads; ++q, p += 4, out += 3) {
    const int a = sextet(p[0]), b = sextet(p[1]), c = sextet(p[2]), d = sextet(p[3]);
    if ((a | b | c | d) < 0) return false;
    const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
    out[0] = static_cast<unsigned char>(v >> 16), out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v);
  }
  const size_t rest = n - quads * 3;
  if (rest == 0) return true;
  const int a = sextet(p[0]), b = sextet(p[1]);
  if ((a | b) < 0 || p[3] != '=') return false;
  if (rest == 1) {
    if (p[2] != '=' || (b & 15) != 0) return false;
    out[0] = static_cast<unsigned char>(a << 2 | b >> 4);
    return true;
  }
  const int c = sextet(p[2]);
  if (c < 0 || (c & 3) != 0) return false;
  out[0] = static_cast<unsigned char>(a << 2 | b >> 4);
  out[1] = static_cast<unsigned char>((b & 15) << 4 | c >> 2);
  return true;
}

// A strict reader over the stored form.
class Reader {
 public:
  Reader(const char* p, size_t n) : p_(p), end_(p + n) {}

  // A decimal number without sign or leading zeros, at most max.
  bool number(uint64_t max, uint64_t& v) {
    const char* start = p_;
    v = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      const unsigned digit = unsigned(*p_ - '0');
      if (digit > max || v > (max - digit) / 10) return false;
      v = v * 10 + digit;
      ++p_;
    }
    const size_t len = size_t(p_ - start);
    return len > 0 && (len == 1 || *start != '0');
  }
  bool literal(const char* s) {
    const size_t n = std::strlen(s);
    if (size_t(end_ - p_) < n || std::memcmp(p_, s, n) != 0) return false;
    p_ += n;
    return true;
  }
  bool ch(char c) { return p_ < end_ && *p_ == c ? (++p_, true) : false; }
  // The next n characters, or null when fewer remain.
  const char* take(size_t n) {
    if (size_t(end_ - p_) < n) return nullptr;
    const char* at = p_;
    p_ += n;
    return at;
  }
  bool at_end() const { return p_ == end_; }

 private:
  const char* p_;
  const char* end_;
};

bool same_layout(const Mat& a, const Mat& b) { return a.type() == b.type() && a.rows == b.rows && a.cols == b.cols; }

bool storable(const Mat& m) {
  return !m.empty() && m.dims == 2 && m.data != nullptr && uint64_t(m.rows) * uint64_t(m.cols) < kMaxPixels;
}

bool parse(const char* data, size_t size, std::vector<Mat>& images) {
  Reader in(data, size);
  uint64_t version = 0, count = 0;
  if (!in.literal(kMagic) || !in.ch(' ') || !in.number(1000, version) || version != kVersion || !in.ch(' ') ||
      !in.number(std::numeric_limits<int>::max(), count) || !in.ch('\n'))
    return false;
  // Every image takes at least a dozen bytes of input, which bounds the count by the input.
  if (count > size / 12) return false;
  std::vector<Mat> out;
  out.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t rows = 0, cols = 0, depth = 0, channels = 0, bytes = 0;
    const uint64_t int_max = uint64_t(std::numeric_limits<int>::max());
    if (!in.number(int_max, rows) || !in.ch(' ') || !in.number(int_max, cols) || !in.ch(' ') ||
        !in.number(OV_DEPTH_MAX - 1, depth) || !in.ch(' ') || !in.number(OV_CN_MAX, channels) || !in.ch(' ') ||
        !in.number(std::numeric_limits<uint64_t>::max() / 4, bytes) || !in.ch('\n'))
      return false;
    if (rows == 0 || cols == 0 || channels == 0 || rows * cols >= kMaxPixels) return false;
    const int type = OV_MAKETYPE(int(depth), int(channels));
    const uint64_t elem = uint64_t(OV_ELEM_SIZE(type));
    // rows * cols < 2^30 and elem <= 8 * 512: the product stays far below 2^64.
    if (bytes != rows * cols * elem) return false;
    const char* text = in.take(base64_length(size_t(bytes)));
    if (!text || !in.ch('\n')) return false;
    Mat m(int(rows), int(cols), type);
    if (!get_base64(text, size_t(bytes), m.data)) return false;
    if (!out.empty() && !same_layout(out.front(), m)) return false;
    out.push_back(std::move(m));
  }
  if (!in.at_end()) return false;
  images.swap(out);
  return true;
}

}  // namespace

std::string OvImage::serialize_to_string() const {
  std::string out = std::string(kMagic) + " " + std::to_string(kVersion) + " " + std::to_string(images.size()) + "\n";
  size_t total = out.size();
  for (const Mat& m : images) total += 64 + base64_length(size_t(m.rows) * size_t(m.cols) * m.elem_size());
  out.reserve(total);
  for (const Mat& m : images) {
    const size_t bytes = size_t(m.rows) * size_t(m.cols) * m.elem_size();
    out += std::to_string(m.rows) + " " + std::to_string(m.cols) + " " + std::to_string(m.depth()) + " " +
           std::to_string(m.channels()) + " " + std::to_string(bytes) + "\n";
    put_pixels(m, out);
    out += '\n';
  }
  return out;
}

bool OvImage::parse_from_string(const std::string& buffer) {
  try {
    return parse(buffer.data(), buffer.size(), images);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool OvImage::parse_from_file(const std::string& file_path) {
  std::vector<unsigned char> bytes;
  if (!detail::read_regular_file(file_path, UINT64_MAX, bytes)) return false;
  try {
    return parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), images);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool OvImage::save_to_file(const std::string& file_path) const {
  if (!codecs::usable_path(file_path)) return false;
  try {
    const std::string text = serialize_to_string();
    return codecs::write_file(file_path, text.data(), text.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::vector<Mat> OvImage::get_images() const { return images; }

bool OvImage::set_images(const std::vector<Mat>& imgs) {
  for (const Mat& m : imgs)
    if (!storable(m) || !same_layout(m, imgs.front())) return false;
  images = imgs;
  return true;
}

OvImage OvImage::clone() const {
  OvImage copy;
  copy.images.reserve(images.size());
  for (const Mat& m : images) copy.images.push_back(m.clone());
  return copy;
}

}  // namespace extend
}  // namespace ovix
