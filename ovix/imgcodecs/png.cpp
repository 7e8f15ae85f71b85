// PNG through libpng.  libpng reports errors by longjmp: every call into it runs inside one of the
// small stage functions below, which set the jump target and hold no object with a destructor.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>

#include "imgcodecs/detail/codec.h"

namespace ovix {
namespace codecs {
namespace {

struct Source {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void read_bytes(png_structp png, png_bytep out, size_t n) {
  Source* src = static_cast<Source*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

void write_bytes(png_structp png, png_bytep in, size_t n) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    out->insert(out->end(), in, in + n);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

struct Header {
  png_uint_32 width, height;
  int channels, bit_depth;
  // As stored: samples per pixel, bits per sample, the number of interlace passes.
  int stored_channels, stored_depth, passes;
};

// Reads the header and sets the transforms that give 8- or 16-bit gray, BGR or BGRA samples in
// host byte order.
bool read_header(png_structp png, png_infop info, Header* h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int color = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  h->stored_channels = png_get_channels(png, info);
  h->stored_depth = depth;
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (color == PNG_COLOR_TYPE_GRAY_ALPHA || (color == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS)))
    png_set_gray_to_rgb(png);
  if (depth == 16) png_set_swap(png);
  png_set_bgr(png);
  h->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  h->width = png_get_image_width(png, info);
  h->height = png_get_image_height(png, info);
  h->channels = png_get_channels(png, info);
  h->bit_depth = png_get_bit_depth(png, info);
  return true;
}

// Rows first..last-1 of every pass into rows of step bytes from base (an interlaced image needs
// all its rows in each pass: first 0, last the height).
bool read_rows(png_structp png, int passes, png_uint_32 first, png_uint_32 last, unsigned char* base, size_t step) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = first; y < last; ++y) png_read_row(png, base + step * (y - first), nullptr);
  return true;
}

bool read_end(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

// The compressed image data a file holds: the lengths of its IDAT chunks, each cut at the end of
// the buffer.
uint64_t idat_bytes(const unsigned char* data, size_t size) {
  uint64_t total = 0;
  for (size_t pos = 8; pos <= size && size - pos >= 8;) {
    const unsigned char* c = data + pos;
    const uint64_t length = uint64_t(c[0]) << 24 | uint64_t(c[1]) << 16 | uint64_t(c[2]) << 8 | c[3];
    const uint64_t room = size - pos - 8;
    if (std::memcmp(c + 4, "IDAT", 4) == 0) total += std::min(length, room);
    if (std::memcmp(c + 4, "IEND", 4) == 0 || length + 4 > room) break;
    pos += size_t(length) + 12;
  }
  return total;
}

// The bytes the stored rows of all passes inflate to, each with its filter byte.
uint64_t raw_bytes(const Header& h) {
  auto rows_of = [&](uint64_t rows, uint64_t cols) {
    return cols == 0 ? 0 : rows * (1 + (cols * uint64_t(h.stored_channels) * uint64_t(h.stored_depth) + 7) / 8);
  };
  if (h.passes == 1) return rows_of(h.height, h.width);
  uint64_t total = 0;
  for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass)
    total += rows_of(PNG_PASS_ROWS(uint64_t(h.height), pass), PNG_PASS_COLS(uint64_t(h.width), pass));
  return total;
}

// Deflate codes a run of 258 bytes in two bits at the least: no stream inflates to more than
// 1032 times its size.
constexpr uint64_t kMaxInflation = 1032;

struct WriteSetup {
  png_uint_32 width, height;
  int bit_depth, color_type, level, strategy;
  bool bgr, swap, pack;
};

bool write_rows(png_structp png, png_infop info, const WriteSetup* s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, s->width, s->height, s->bit_depth, s->color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, s->level);
  png_set_compression_strategy(png, s->strategy);
  // At the fast levels the choice among the five row filters costs more than it saves.
  if (s->level <= 3) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  if (s->bgr) png_set_bgr(png);
  if (s->swap) png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

struct ReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct WriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

}  // namespace

bool decode_png(const unsigned char* data, size_t size, const Limits& limits, Mat& out) {
  ReadGuard g;
  g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  if (!g.png) return false;
  g.info = png_create_info_struct(g.png);
  if (!g.info) return false;
  Source src{data, size, 0};
  png_set_read_fn(g.png, &src, read_bytes);
  png_set_user_limits(g.png, 0x7fffffff, 0x7fffffff);
  Header h{};
  if (!read_header(g.png, g.info, &h)) return false;
  if (!extent_ok(h.width, h.height, limits) || (h.bit_depth != 8 && h.bit_depth != 16) ||
      (h.channels != 1 && h.channels != 3 && h.channels != 4))
    return false;
  // Nothing is allocated for rows that the file's data cannot hold (extents below 2^31 and a
  // pixel limit below 2^32: the products cannot wrap).
  if (raw_bytes(h) > idat_bytes(data, size) * kMaxInflation) return false;
  const int type = OV_MAKETYPE(h.bit_depth == 16 ? OV_16U : OV_8U, h.channels);
  const size_t step = size_t(h.width) * size_t(h.channels) * size_t(h.bit_depth / 8);
  if (png_get_rowbytes(g.png, g.info) != step) return false;
  // The rows are read one by one, each into its place; the first of a non-interlaced image is
  // decoded before the image is allocated.  An interlaced image needs all its rows in every pass.
  Mat img;
  if (h.passes == 1) {
    std::vector<unsigned char> first(step);
    if (!read_rows(g.png, 1, 0, 1, first.data(), step)) return false;
    img.create(int(h.height), int(h.width), type);
    std::memcpy(img.ptr(0), first.data(), step);
    if (h.height > 1 && !read_rows(g.png, 1, 1, h.height, img.ptr(1), img.step[0])) return false;
  } else {
    img.create(int(h.height), int(h.width), type);
    if (!read_rows(g.png, h.passes, 0, h.height, img.ptr(0), img.step[0])) return false;
  }
  if (!read_end(g.png)) return false;
  out = img;
  return true;
}

bool encode_png(const Mat& img, const Params& params, std::vector<unsigned char>& out) {
  const int cn = img.channels(), depth = img.depth();
  if ((depth != OV_8U && depth != OV_16U) || (cn != 1 && cn != 3 && cn != 4)) return false;
  const bool bilevel = params.get(kImwritePngBilevel, 0) != 0 && depth == OV_8U && cn == 1;
  WriteSetup s{};
  s.width = png_uint_32(img.cols);
  s.height = png_uint_32(img.rows);
  s.bit_depth = bilevel ? 1 : depth == OV_16U ? 16 : 8;
  s.color_type = cn == 1 ? PNG_COLOR_TYPE_GRAY : cn == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
  s.level = std::min(std::max(params.get(kImwritePngCompression, 1), 0), 9);
  s.strategy = std::min(std::max(params.get(kImwritePngStrategy, kImwritePngStrategyDefault), 0), 4);
  s.bgr = cn > 1;
  s.swap = depth == OV_16U;

  // Bilevel rows are packed eight pixels to a byte (any nonzero value is white).
  std::vector<unsigned char> packed;
  const size_t packed_step = (size_t(img.cols) + 7) / 8;
  if (bilevel) {
    packed.assign(packed_step * size_t(img.rows), 0);
    for (int y = 0; y < img.rows; ++y) {
      const unsigned char* p = img.ptr(y);
      unsigned char* d = packed.data() + packed_step * size_t(y);
      for (int x = 0; x < img.cols; ++x)
        if (p[x]) d[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
  }
  std::vector<png_bytep> rows(size_t(img.rows));
  for (int y = 0; y < img.rows; ++y)
    rows[size_t(y)] = bilevel ? packed.data() + packed_step * size_t(y) : const_cast<png_bytep>(img.ptr(y));

  WriteGuard g;
  g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  if (!g.png) return false;
  g.info = png_create_info_struct(g.png);
  if (!g.info) return false;
  out.clear();
  out.reserve(img.data_byte_size() / 2 + 1024);
  png_set_write_fn(g.png, &out, write_bytes, flush_nothing);
  return write_rows(g.png, g.info, &s, rows.data());
}

}  // namespace codecs
}  // namespace ovix
