// TIFF and BigTIFF through libtiff, in memory.  Errors and warnings go to per-handle handlers that
// keep quiet; failures are the return codes libtiff gives, and the warnings by which libtiff's
// codecs report data they made up for missing or damaged input.  Read: samples in strips or tiles,
// interleaved or (of whole bytes) in separate planes, any compression libtiff has but JBIG; gray
// of 1, 2, 4 or 8 bits, of 16 bits (unsigned or signed) or 32-bit float, with or without alpha;
// palettes of up to 8 bits; RGB(A) of 8 or 16 bits (unsigned or signed) or float; LogLuv;
// JPEG-compressed YCbCr.  Signed or floating-point samples of other sizes are refused.
// Associated (premultiplied) alpha is divided out.  Other layouts libtiff understands (CMYK,
// YCbCr, samples below a byte in separate planes, ...) come through its 8-bit RGBA reader.  Only
// the first page is read.

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "imgcodecs/detail/codec.h"

namespace ovix {
namespace codecs {
namespace {

struct Memory {
  const unsigned char* data;  // reading
  std::vector<unsigned char>* out;  // writing
  uint64_t size;
  uint64_t pos;
  bool damaged;  // a codec filled in for data it could not read
};

tmsize_t mem_read(thandle_t h, void* buf, tmsize_t n) {
  Memory* m = static_cast<Memory*>(h);
  // Past the end reads nothing (an error code here makes libtiff 4.5 clear memory before its buffer).
  if (n < 0) return -1;
  if (m->pos >= m->size) return 0;
  const uint64_t k = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
  const unsigned char* src = m->out ? m->out->data() : m->data;
  if (k) std::memcpy(buf, src + m->pos, size_t(k));
  m->pos += k;
  return tmsize_t(k);
}

tmsize_t mem_write(thandle_t h, void* buf, tmsize_t n) {
  Memory* m = static_cast<Memory*>(h);
  if (!m->out || n < 0) return -1;
  const uint64_t end = m->pos + uint64_t(n);
  try {
    if (end > m->out->size()) m->out->resize(size_t(end));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (n) std::memcpy(m->out->data() + m->pos, buf, size_t(n));
  m->pos = end;
  m->size = std::max<uint64_t>(m->size, end);
  return n;
}

toff_t mem_seek(thandle_t h, toff_t off, int whence) {
  Memory* m = static_cast<Memory*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->size;
  if (off > (uint64_t(1) << 62) || base > (uint64_t(1) << 62)) return toff_t(-1);
  m->pos = base + off;
  return m->pos;
}

int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<Memory*>(h)->size; }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The codecs that go on after running out of data or meeting damaged data say so only in a
// warning: the fax decoders ("Premature EOF", a row of the wrong length), the JPEG codec (a JPEG
// stream smaller than its strip or tile) and libjpeg inside it (its corrupt-data warnings).  Such
// a warning marks the read as failed.
int warned(TIFF*, void* user, const char*, const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  static const char* const damage[] = {"Premature EOF", "Premature EOL", "Line length mismatch", "Corrupt JPEG data",
                                       "Premature end of JPEG file", "Inconsistent progression sequence",
                                       "Invalid SOS parameters", "Improper JPEG strip/tile size"};
  for (const char* d : damage)
    if (std::strncmp(text, d, std::strlen(d)) == 0) static_cast<Memory*>(user)->damaged = true;
  return 1;
}

TIFF* open_memory(Memory& m, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, warned, &m);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 31);
  TIFF* tif = TIFFClientOpenExt("memory", mode, &m, mem_read, mem_write, mem_seek, mem_close, mem_size, no_map,
                                no_unmap, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

struct Closer {
  TIFF* tif;
  ~Closer() {
    if (tif) TIFFClose(tif);
  }
};

// Linear sRGB primaries and CIE XYZ (D65).
void xyz_to_bgr(const float* xyz, float* bgr) {
  const float x = xyz[0], y = xyz[1], z = xyz[2];
  bgr[2] = 3.2404542f * x - 1.5371385f * y - 0.4985314f * z;
  bgr[1] = -0.9692660f * x + 1.8760108f * y + 0.0415560f * z;
  bgr[0] = 0.0556434f * x - 0.2040259f * y + 1.0572252f * z;
}

void bgr_to_xyz(const float* bgr, float* xyz) {
  const float b = bgr[0], g = bgr[1], r = bgr[2];
  xyz[0] = 0.4124564f * r + 0.3575761f * g + 0.1804375f * b;
  xyz[1] = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
  xyz[2] = 0.0193339f * r + 0.1191920f * g + 0.9503041f * b;
}

// One row of file samples into B G R (A) order, in place.
void to_bgr(unsigned char* row, int cols, int cn, size_t es1, bool invert, bool logluv) {
  if (logluv) {
    float* p = reinterpret_cast<float*>(row);
    for (int x = 0; x < cols; ++x, p += 3) {
      float xyz[3] = {p[0], p[1], p[2]};
      xyz_to_bgr(xyz, p);
    }
    return;
  }
  if (invert) {  // white is zero
    if (es1 == 1) {
      for (int x = 0; x < cols; ++x) row[x] = static_cast<unsigned char>(255 - row[x]);
    } else {
      uint16_t* p = reinterpret_cast<uint16_t*>(row);
      for (int x = 0; x < cols; ++x) p[x] = static_cast<uint16_t>(65535 - p[x]);
    }
  }
  if (cn < 3) return;
  for (int x = 0; x < cols; ++x) {
    unsigned char* px = row + size_t(x) * size_t(cn) * es1;
    for (size_t b = 0; b < es1; ++b) std::swap(px[b], px[2 * es1 + b]);
  }
}

// The most bytes a codec can make of one byte of its input, 0 when it has no such bound.  Fax
// codings take at least one bit a row (a row like the one above is one code in two-dimensional
// coding) and JPEG at least one bit an 8x8 block of luma (its DC code).  Deflate's longest match
// costs two bits for 258 bytes; LZW's longest string is below 4096 bytes and its codes at least 9
// bits; a Zstandard block decodes to at most 128 KiB and takes at least four bytes (a repeated
// byte); PackBits repeats a byte at most 128 times for two.  An LZMA match is at most 273 bytes,
// and its range coder spends on one at least some 13 decisions of at most 31/32 of 2^11 odds,
// 0.29 bits: below 8192 bytes a byte.
uint64_t most_bytes_per_byte(uint16_t compression, uint64_t row_bytes, uint64_t pixel_bytes) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 4096 * 8 / 9;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return 1032;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return 8 * row_bytes;
    case COMPRESSION_JPEG: return 8 * 64 * pixel_bytes;
    case COMPRESSION_ZSTD: return 32768;
    case COMPRESSION_LZMA: return 8192;
    default: return 0;
  }
}

// Whether the strip or tile table describes the data of the image: an entry for every strip (or
// tile), each inside the file past its header and, where the codec bounds what its bytes can
// make, long enough for the rows it must hold.  libtiff mends short or missing tables with made-up
// entries (offset 0, or counts estimated from the image size); those, and strips beyond the end
// of the file, are refused here before anything is allocated.
bool layout_backed(TIFF* tif, uint64_t file_size, uint16_t compression, uint32_t h, uint64_t pixel_bytes) {
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint64_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  // Every entry takes at least two bytes in each of the two tables.
  if (count == 0 || count > file_size / 4) return false;
  const uint64_t header = TIFFIsBigTIFF(tif) ? 16 : 8;
  uint32_t rps = h;
  if (!tiled) TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
  rps = std::max<uint32_t>(1, std::min(rps, h));
  const uint64_t row_bytes = uint64_t(tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif));
  const uint64_t ratio = most_bytes_per_byte(compression, row_bytes, std::max<uint64_t>(1, pixel_bytes));
  // What a strip (the last of a plane may be shorter) or a tile decodes to.
  const uint64_t per_plane = tiled ? count : (uint64_t(h) + rps - 1) / rps;
  const uint64_t need = uint64_t(tiled ? TIFFTileSize64(tif) : TIFFVStripSize64(tif, rps));
  const uint64_t need_last = tiled ? need : uint64_t(TIFFVStripSize64(tif, uint32_t(h - (per_plane - 1) * rps)));
  if (need == 0 || need_last == 0) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, uint32_t(i)), bytes = TIFFGetStrileByteCount(tif, uint32_t(i));
    if (offset < header || bytes == 0 || offset > file_size || bytes > file_size - offset) return false;
    // bytes below 2^62 (inside the file), ratio below 2^40: no wrap.
    if (ratio != 0 && bytes * ratio < ((i + 1) % per_plane == 0 ? need_last : need)) return false;
  }
  return true;
}

// Decoding buffers are left uninitialised: a row of a wide image may be large, and its memory is
// touched only as far as a codec writes it.
using Buffer = std::unique_ptr<unsigned char[]>;
Buffer buffer(size_t bytes) { return Buffer(new unsigned char[bytes]); }

// Strips up to this size may go through a buffer of their own; larger strips are decoded whole
// only straight into the image's rows, where their codec bounds what their bytes make (the image
// is then allocated before they decode, in proportion to the bytes that back it), and otherwise a
// row at a time, so that no buffer beside the image is sized by what a strip claims to hold.
// Tiles are decoded as far as the image they cover reaches, through a buffer of at most this
// size or twice the rows of the image they cover.
constexpr uint64_t kWholeStripBytes = uint64_t(16) << 20;

// Whether the codec's output is bounded by its bytes (and layout_backed has held the strips'
// claims to that bound).
bool bounded_codec(uint16_t compression) { return most_bytes_per_byte(compression, 1, 1) != 0; }

// Whether a single-plane layout reads whole strips: always where the rows decode in place (in the
// image) under a bounded codec, else up to kWholeStripBytes.
bool reads_whole_strips(TIFF* tif, uint16_t compression, bool in_place) {
  if (TIFFIsTiled(tif)) return true;
  return (in_place && bounded_codec(compression)) || uint64_t(TIFFStripSize64(tif)) <= kWholeStripBytes;
}

// Samples of one plane (n rows of w samples of T, src_step bytes apart) into sample p of count
// interleaved samples of rows dst_step bytes apart.
template <class T>
void scatter_as(const unsigned char* src, size_t src_step, uint32_t n, uint32_t w, int p, int count, unsigned char* dst,
                size_t dst_step) {
  for (uint32_t r = 0; r < n; ++r) {
    // Rows and buffers come from new[] at multiples of the sample size: aligned for T.
    const T* s = reinterpret_cast<const T*>(src + src_step * r);
    T* d = reinterpret_cast<T*>(dst + dst_step * r) + p;
    for (uint32_t x = 0; x < w; ++x) d[size_t(x) * size_t(count)] = s[x];
  }
}

void scatter(const unsigned char* src, size_t src_step, uint32_t n, uint32_t w, int p, int count, size_t sample_bytes,
             unsigned char* dst, size_t dst_step) {
  if (sample_bytes == 1) scatter_as<uint8_t>(src, src_step, n, w, p, count, dst, dst_step);
  if (sample_bytes == 2) scatter_as<uint16_t>(src, src_step, n, w, p, count, dst, dst_step);
  if (sample_bytes == 4) scatter_as<uint32_t>(src, src_step, n, w, p, count, dst, dst_step);
}

// Calls rows(y, n, bytes) for every band of n rows of the first page, in order, with the rows'
// samples as stored (n times row_bytes bytes, interleaved; samples in separate planes, of whole
// bytes, are interleaved here), right after each strip (row, band of tiles) decodes.
// Where the caller converts rows where they lie (in_place), place(y) gives row y of its image,
// allocating the image at the first call (rows follow each other row_bytes apart), and strips,
// rows and tiles decode into it: the bytes passed to rows are the image's own.  The image is
// allocated before the first strip or tile decodes only where the codec bounds what the bytes
// behind it make; otherwise (and where the caller allocates its image itself, at the first row)
// once data for its first rows has been found.  Buffers hold one strip, one row or one band of
// tiles (per plane), sized from the image's own extent, never from a size the file states.  A
// codec's warning of damaged data fails the read.
template <class PlaceFn, class RowsFn>
bool read_rows(TIFF* tif, const Memory& m, uint32_t w, uint32_t h, size_t row_bytes, uint64_t bits_per_pixel,
               int planes, uint16_t compression, bool in_place, PlaceFn&& place, RowsFn&& rows_done) {
  const size_t sample_bytes = size_t(bits_per_pixel / 8) / size_t(planes);
  if (planes < 1 || planes > 4) return false;
  if (planes > 1 && (bits_per_pixel % (8 * uint64_t(planes)) != 0 ||
                     (sample_bytes != 1 && sample_bytes != 2 && sample_bytes != 4)))
    return false;
  const uint64_t plane_bits = bits_per_pixel / uint64_t(planes);
  const size_t plane_row = planes > 1 ? size_t(w) * sample_bytes : row_bytes;
  if (uint64_t(TIFFScanlineSize64(tif)) != plane_row) return false;
  // The image's rows from y on, where they decode in place.
  auto image = [&](uint32_t y) -> unsigned char* { return in_place ? place(y) : nullptr; };
  const Buffer joined = planes > 1 && !in_place ? buffer(row_bytes) : nullptr;
  // Bands of n rows, one buffer a plane (or the image's rows for one plane in place), as read.
  auto bands_done = [&](unsigned char* const* parts, uint32_t y, uint32_t n) {
    if (planes == 1) return rows_done(y, n, parts[0]);
    unsigned char* const rows = image(y);
    if (rows) {
      for (int p = 0; p < planes; ++p) scatter(parts[p], plane_row, n, w, p, planes, sample_bytes, rows, row_bytes);
      return rows_done(y, n, rows);
    }
    for (uint32_t r = 0; r < n; ++r) {
      for (int p = 0; p < planes; ++p)
        scatter(parts[p] + plane_row * r, plane_row, 1, w, p, planes, sample_bytes, joined.get(), row_bytes);
      rows_done(y + r, 1, joined.get());
    }
  };
  unsigned char* parts[4] = {};
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    // Tiles are whole multiples of 16 pixels.  They may reach past the image (writers tile small
    // images in their usual tile size), up to a size that keeps the work of a tile near that of
    // the image it covers: the rows of a tile below the image are not decoded, and the rows that
    // are take at most twice the bytes of the image's rows beside them, or kWholeStripBytes.
    const uint64_t most_w = std::max<uint64_t>((uint64_t(w) + 15) / 16 * 16, 1024);
    const uint64_t most_h = std::max<uint64_t>((uint64_t(h) + 15) / 16 * 16, 1024);
    if (tw == 0 || th == 0 || tw % 16 || th % 16 || tw > most_w || th > most_h) return false;
    const size_t tile_row = size_t((uint64_t(tw) * plane_bits + 7) / 8);
    if (uint64_t(TIFFTileSize64(tif)) != uint64_t(tile_row) * th) return false;
    const uint32_t band = std::min(th, h);
    if (tile_row > 2 * uint64_t(plane_row) && uint64_t(tile_row) * band > kWholeStripBytes) return false;
    const Buffer tile = buffer(tile_row * band);
    const bool direct = in_place && planes == 1 && bounded_codec(compression);
    std::vector<Buffer> bands;
    for (int p = 0; p < planes && !direct; ++p)
      bands.push_back(buffer(plane_row * band)), parts[p] = bands.back().get();
    for (uint32_t ty = 0; ty < h; ty += th) {
      const uint32_t rows = std::min(th, h - ty);
      if (direct) parts[0] = image(ty);
      for (int p = 0; p < planes; ++p)
        for (uint32_t tx = 0; tx < w; tx += tw) {
          const tmsize_t want = tmsize_t(tile_row * rows);
          if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, uint16_t(p)), tile.get(), want) != want ||
              m.damaged)
            return false;
          const size_t offset = size_t(uint64_t(tx) * plane_bits / 8);
          const size_t n = std::min(tile_row, plane_row - offset);
          const size_t step = direct ? row_bytes : plane_row;
          for (uint32_t y = 0; y < rows; ++y) std::memcpy(parts[p] + step * y + offset, tile.get() + tile_row * y, n);
        }
      bands_done(parts, ty, rows);
    }
    return true;
  }
  uint32_t rps = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
  rps = std::max<uint32_t>(1, std::min(rps, h));
  if (planes > 1 ? uint64_t(TIFFStripSize64(tif)) > kWholeStripBytes
                 : !reads_whole_strips(tif, compression, in_place)) {
    if (planes == 1) {  // the first row through a buffer: the image is allocated once it decodes
      const Buffer line = buffer(row_bytes);
      for (uint32_t y = 0; y < h; ++y) {
        unsigned char* row = in_place && y > 0 ? image(y) : line.get();
        if (TIFFReadScanline(tif, row, y, 0) < 0 || m.damaged) return false;
        if (in_place && y == 0) row = static_cast<unsigned char*>(std::memcpy(image(0), row, row_bytes));
        rows_done(y, 1, row);
      }
      return true;
    }
    // Separate planes one after another (a row at a time across the planes would restart a
    // strip's decoding at every row), each row's samples put in their place in the image.
    if (!in_place) return false;
    const Buffer line = buffer(plane_row);
    for (int p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, line.get(), y, uint16_t(p)) < 0 || m.damaged) return false;
        scatter(line.get(), plane_row, 1, w, p, planes, sample_bytes, image(y), row_bytes);
      }
    rows_done(0, h, image(0));
    return true;
  }
  const bool direct = in_place && planes == 1 && bounded_codec(compression);
  std::vector<Buffer> strips;
  for (int p = 0; p < planes && !direct; ++p) strips.push_back(buffer(plane_row * rps)), parts[p] = strips.back().get();
  for (uint32_t y = 0; y < h; y += rps) {
    const uint32_t rows = std::min(rps, h - y);
    const tmsize_t want = tmsize_t(plane_row * rows);
    if (direct) parts[0] = image(y);
    for (int p = 0; p < planes; ++p)
      if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, uint16_t(p)), parts[p], want) != want || m.damaged)
        return false;
    bands_done(parts, y, rows);
  }
  return true;
}

// A place function of read_rows for callers that convert rows into an image of their own.
unsigned char* no_place(uint32_t) { return nullptr; }

// A band callback of read_rows made of one that takes a row at a time.
template <class RowFn>
auto each_row(size_t row_bytes, RowFn&& row) {
  return [row_bytes, &row](uint32_t y, uint32_t n, const unsigned char* s) {
    for (uint32_t r = 0; r < n; ++r) row(y + r, s + row_bytes * r);
  };
}

// Colour samples premultiplied by alpha (the last of cn samples, top when opaque) divided by it,
// rounded down (as other readers of stored premultiplied files answer) or to nearest (undoing a
// rounded multiplication), at most top; zero where alpha is zero.
template <class T>
void unpremultiply(T* p, uint32_t n, int cn, double top, bool nearest = false) {
  for (uint32_t x = 0; x < n; ++x, p += cn) {
    const double a = double(p[cn - 1]);
    for (int c = 0; c < cn - 1; ++c) {
      if (std::is_floating_point<T>::value) {
        p[c] = a != 0 ? T(double(p[c]) / a) : T(0);
      } else if (!(a > 0)) {
        p[c] = 0;
      } else if (a < top) {
        p[c] = T(std::min(top, std::floor(double(p[c]) * top / a + (nearest ? 0.5 : 0.0))));
      }
    }
  }
}

// Any layout libtiff can turn into 8-bit RGBA.  Where libtiff answers colour premultiplied by
// alpha (RGB with alpha of either kind: it multiplies unassociated alpha in; gray with associated
// alpha, which it passes on as stored), alpha is divided out here: to nearest where libtiff
// multiplied.
// The raster is left uninitialised: libtiff writes every pixel of it or fails, stopping at the
// first error, so that memory is touched only as far as the data goes.
bool read_rgba(TIFF* tif, const Memory& m, uint32_t w, uint32_t h, bool gray, bool alpha, bool premultiplied,
               bool nearest, Mat& out) {
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return false;
  const std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t(w) * size_t(h)]);
  if (!TIFFReadRGBAImageOriented(tif, w, h, raster.get(), ORIENTATION_TOPLEFT, 1) || m.damaged) return false;
  const int cn = gray ? 1 : alpha ? 4 : 3;
  Mat img(int(h), int(w), OV_MAKETYPE(OV_8U, cn));
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* s = raster.get() + size_t(y) * w;
    unsigned char* d = img.ptr(int(y));
    for (uint32_t x = 0; x < w; ++x, d += cn) {
      const uint32_t p = s[x];
      if (gray) {
        d[0] = static_cast<unsigned char>(TIFFGetR(p));
        continue;
      }
      d[0] = static_cast<unsigned char>(TIFFGetB(p)), d[1] = static_cast<unsigned char>(TIFFGetG(p));
      d[2] = static_cast<unsigned char>(TIFFGetR(p));
      if (alpha) d[3] = static_cast<unsigned char>(TIFFGetA(p));
    }
    if (cn == 4 && premultiplied) unpremultiply(img.ptr(int(y)), w, 4, 255.0, nearest);
  }
  out = img;
  return true;
}

// Sample i of bits bits (1, 2, 4 or 8) from a packed row.
inline unsigned sub_byte(const unsigned char* p, uint32_t i, unsigned bits) {
  const uint32_t bit = i * bits;
  return (p[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

// One row of gray and alpha samples (T each) as B G R A.
template <class T>
void gray_alpha_to_bgra(const unsigned char* s, unsigned char* d, uint32_t w, bool invert) {
  for (uint32_t x = 0; x < w; ++x) {
    T ga[2];
    std::memcpy(ga, s + sizeof ga * x, sizeof ga);
    if constexpr (std::is_integral<T>::value) {  // signed ones by their bits, as to_bgr does
      if (invert) ga[0] = std::is_signed<T>::value ? T(~ga[0]) : T(std::numeric_limits<T>::max() - ga[0]);
    }
    const T px[4] = {ga[0], ga[0], ga[0], ga[1]};
    std::memcpy(d + sizeof px * x, px, sizeof px);
  }
}

}  // namespace

bool decode_tiff(const unsigned char* data, size_t size, const Limits& limits, Mat& out) {
  Memory m{data, nullptr, size, 0, false};
  // The strip and tile tables are loaded when first asked for, after their entry count has been
  // checked against the file's size: read with the directory, a few bytes may claim millions.
  Closer c{open_memory(m, "rmD")};
  if (!c.tif) return false;
  TIFF* tif = c.tif;
  uint32_t w = 0, h = 0;
  uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) ||
      !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (!extent_ok(w, h, limits)) return false;
  // libjbig allocates by the extent its own stream header states, which nothing before it checks
  // against the strip (and aborts when that allocation fails).
  if (compression == COMPRESSION_JBIG) return false;
  // libtiff's fax decoders allocate and clear run arrays of 16 bytes a pixel column before the
  // first row, and a row of any width can take a single bit of two-dimensional code: a few bytes
  // can state a width of millions.  Fax rows are refused beyond 4 Mi pixels (85 m at 1200 dpi),
  // where those arrays would pass 64 MiB.
  if ((compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
       compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4) &&
      w > (uint32_t(1) << 22))
    return false;
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  const uint16_t extra_kind = extra_count > 0 && extra ? extra[0] : uint16_t(EXTRASAMPLE_UNSPECIFIED);

  if (photometric == PHOTOMETRIC_LOGLUV) {
    if (!TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    if (spp != 3) return false;
    bps = 32, format = SAMPLEFORMAT_IEEEFP;
  } else if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && spp == 3 && bps == 8 &&
             planar == PLANARCONFIG_CONTIG) {
    // libjpeg converts to RGB inside libtiff.
    if (!TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) return false;
    photometric = PHOTOMETRIC_RGB;
  }
  int depth = -1;
  if (format == SAMPLEFORMAT_UINT && bps == 8) depth = OV_8U;
  if (format == SAMPLEFORMAT_UINT && bps == 16) depth = OV_16U;
  if (format == SAMPLEFORMAT_INT && bps == 16) depth = OV_16S;
  if (format == SAMPLEFORMAT_IEEEFP && bps == 32) depth = OV_32F;
  // Signed or floating-point samples of another size are refused: no depth here holds them, and
  // libtiff's RGBA reader would take their raw bits as unsigned ones.
  if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID && depth < 0 && photometric != PHOTOMETRIC_LOGLUV)
    return false;
  const uint64_t bits_per_pixel = uint64_t(spp) * bps;
  // A stored pixel wider than the widest decoded one (four 32-bit samples) is refused: libtiff
  // sizes and clears its strip buffers by the stated samples, which a few bytes can make
  // thousands of times the image.
  if (bits_per_pixel > 128) return false;
  if (!TIFFIsCODECConfigured(compression) || !layout_backed(tif, size, compression, h, (bits_per_pixel + 7) / 8))
    return false;
  const size_t row_bytes = size_t((uint64_t(w) * bits_per_pixel + 7) / 8);
  // One sample a pixel is the same in either planar configuration; samples of whole bytes in
  // separate planes are interleaved as they are read (in the image's rows; gray and alpha, which
  // become four channels, through rows of their own: from strips up to kWholeStripBytes).
  const int planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
  const bool mono = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const bool mono_alpha =
      mono && spp == 2 && (extra_kind == EXTRASAMPLE_ASSOCALPHA || extra_kind == EXTRASAMPLE_UNASSALPHA);
  const bool small_strips = TIFFIsTiled(tif) || uint64_t(TIFFStripSize64(tif)) <= kWholeStripBytes;
  const bool interleaved =
      planes == 1 || (depth >= 0 && photometric != PHOTOMETRIC_LOGLUV && (small_strips || !mono_alpha));
  const bool gray = mono && spp == 1;
  const bool gray_alpha = mono_alpha && interleaved;
  const bool rgb = interleaved && ((photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4)) ||
                                   (photometric == PHOTOMETRIC_LOGLUV && spp == 3));
  const bool palette = photometric == PHOTOMETRIC_PALETTE && spp == 1 && format == SAMPLEFORMAT_UINT && bps <= 8;
  const bool small = format == SAMPLEFORMAT_UINT && (bps == 1 || bps == 2 || bps == 4);

  if (palette && (small || depth == OV_8U)) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return false;
    Mat img;
    const bool ok = read_rows(tif, m, w, h, row_bytes, bits_per_pixel, 1, compression, false, no_place,
                              each_row(row_bytes, [&](uint32_t y, const unsigned char* s) {
                                if (y == 0) img.create(int(h), int(w), OV_8UC3);
                                unsigned char* d = img.ptr(int(y));
                                for (uint32_t x = 0; x < w; ++x, d += 3) {
                                  const unsigned i = sub_byte(s, x, bps);  // below 2^bps, the colour map's length
                                  d[0] = static_cast<unsigned char>(b[i] >> 8);
                                  d[1] = static_cast<unsigned char>(g[i] >> 8);
                                  d[2] = static_cast<unsigned char>(r[i] >> 8);
                                }
                              }));
    if (!ok) return false;
    out = img;
    return true;
  }
  if (gray && small) {
    Mat img;
    const unsigned top = (1u << bps) - 1;
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
    const bool ok = read_rows(tif, m, w, h, row_bytes, bits_per_pixel, 1, compression, false, no_place,
                              each_row(row_bytes, [&](uint32_t y, const unsigned char* s) {
                                if (y == 0) img.create(int(h), int(w), OV_8UC1);
                                unsigned char* d = img.ptr(int(y));
                                for (uint32_t x = 0; x < w; ++x) {
                                  const unsigned v = sub_byte(s, x, bps) * 255 / top;
                                  d[x] = static_cast<unsigned char>(invert ? 255 - v : v);
                                }
                              }));
    if (!ok) return false;
    out = img;
    return true;
  }
  if (depth < 0 || !(gray || gray_alpha || rgb)) {
    // Separate planes, CMYK, YCbCr, ...: 8 bits through libtiff's RGBA reader.
    const bool alpha = extra_kind != EXTRASAMPLE_UNSPECIFIED;
    const bool multiplied = photometric == PHOTOMETRIC_RGB && extra_kind == EXTRASAMPLE_UNASSALPHA;
    return read_rgba(tif, m, w, h, gray, alpha, multiplied || extra_kind == EXTRASAMPLE_ASSOCALPHA, multiplied, out);
  }
  Mat img;
  const size_t es1 = depth == OV_8U ? 1 : depth == OV_32F ? 4 : 2;
  const bool invert = photometric == PHOTOMETRIC_MINISWHITE && depth != OV_32F;
  const bool logluv = photometric == PHOTOMETRIC_LOGLUV;
  const int cn = gray_alpha ? 4 : spp;
  // Associated alpha: colour premultiplied, divided out here.
  const bool premultiplied = (cn == 4 && extra_kind == EXTRASAMPLE_ASSOCALPHA) && depth != OV_16S;
  // The pixels of rows that follow each other in the image and in the band are taken as one run.
  auto convert = [&](const unsigned char* s, unsigned char* d, uint32_t n) {
    if (gray_alpha) {
      if (depth == OV_8U) gray_alpha_to_bgra<uint8_t>(s, d, n, invert);
      if (depth == OV_16U) gray_alpha_to_bgra<uint16_t>(s, d, n, invert);
      if (depth == OV_16S) gray_alpha_to_bgra<int16_t>(s, d, n, invert);
      if (depth == OV_32F) gray_alpha_to_bgra<float>(s, d, n, false);
    } else {
      if (s != d) std::memcpy(d, s, size_t(n) * size_t(bits_per_pixel / 8));
      to_bgr(d, int(n), spp, es1, invert, logluv);
    }
    if (!premultiplied) return;
    if (depth == OV_8U) unpremultiply(d, n, 4, 255.0);
    if (depth == OV_16U) unpremultiply(reinterpret_cast<uint16_t*>(d), n, 4, 65535.0);
    if (depth == OV_32F) unpremultiply(reinterpret_cast<float*>(d), n, 4, 1.0);
  };
  // Rows that keep their size convert where they decode, in the image.
  const bool in_place = !gray_alpha;
  auto place = [&](uint32_t y) {
    if (img.empty()) img.create(int(h), int(w), OV_MAKETYPE(depth, cn));
    return img.ptr(int(y));  // a new matrix of row_bytes rows, continuous
  };
  const bool ok = read_rows(tif, m, w, h, row_bytes, bits_per_pixel, planes, compression, in_place, place,
                            [&](uint32_t y, uint32_t n, const unsigned char* s) {
                              if (y == 0 && img.empty()) img.create(int(h), int(w), OV_MAKETYPE(depth, cn));
                              if (img.is_continuous()) return convert(s, img.ptr(int(y)), w * n);  // below 2^30 pixels
                              for (uint32_t r = 0; r < n; ++r) convert(s + row_bytes * r, img.ptr(int(y + r)), w);
                            });
  if (!ok) return false;
  out = img;
  return true;
}

bool encode_tiff(const std::vector<Mat>& pages, const Params& params, std::vector<unsigned char>& out) {
  for (const Mat& p : pages) {
    const int d = p.depth(), cn = p.channels();
    if ((d != OV_8U && d != OV_16U && d != OV_32F) || (cn != 1 && cn != 3 && cn != 4)) return false;
  }
  const int compression_param = params.get(kImwriteTiffCompression, -1);
  if (compression_param >= 0 && (compression_param > 0xFFFF || !TIFFIsCODECConfigured(uint16_t(compression_param))))
    return false;
  const int resunit = params.get(kImwriteTiffResunit, -1);
  const int xdpi = params.get(kImwriteTiffXdpi, -1), ydpi = params.get(kImwriteTiffYdpi, -1);

  out.clear();
  Memory m{nullptr, &out, 0, 0, false};
  Closer c{open_memory(m, "w")};
  if (!c.tif) return false;
  TIFF* tif = c.tif;
  std::vector<unsigned char> row;
  for (size_t i = 0; i < pages.size(); ++i) {
    const Mat& img = pages[i];
    const int cn = img.channels(), depth = img.depth();
    const bool logluv = depth == OV_32F && cn == 3;
    const size_t es1 = img.elem_size1();
    const uint16_t compression = uint16_t(
        logluv ? COMPRESSION_SGILOG : compression_param >= 0 ? compression_param : COMPRESSION_LZW);
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.cols)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.rows)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(cn)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(es1 * 8)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(depth == OV_32F ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                           uint16_t(logluv ? PHOTOMETRIC_LOGLUV : cn == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    if (ok && logluv) ok = TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    if (ok && cn == 4) {
      const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
      ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    if (ok && pages.size() > 1) {
      ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE)) &&
           TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(i), uint16_t(pages.size()));
    }
    if (ok && resunit >= 0) ok = TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(resunit));
    if (ok && xdpi >= 0) ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(xdpi));
    if (ok && ydpi >= 0) ok = TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(ydpi));
    if (ok) ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (!ok) return false;
    const size_t row_bytes = size_t(img.cols) * img.elem_size();
    row.resize(row_bytes);
    for (int y = 0; y < img.rows; ++y) {
      std::memcpy(row.data(), img.ptr(y), row_bytes);
      if (logluv) {
        float* p = reinterpret_cast<float*>(row.data());
        for (int x = 0; x < img.cols; ++x, p += 3) {
          const float bgr[3] = {p[0], p[1], p[2]};
          bgr_to_xyz(bgr, p);
        }
      } else if (cn >= 3) {
        for (int x = 0; x < img.cols; ++x) {
          unsigned char* px = row.data() + size_t(x) * size_t(cn) * es1;
          for (size_t b = 0; b < es1; ++b) std::swap(px[b], px[2 * es1 + b]);
        }
      }
      if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) return false;
    }
    if (!TIFFWriteDirectory(tif)) return false;
  }
  TIFF* done = c.tif;
  c.tif = nullptr;
  TIFFClose(done);  // flushes into out; m outlives it
  return true;
}

}  // namespace codecs
}  // namespace ovix
