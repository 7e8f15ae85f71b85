// Matrices in archives: a u64 byte count and the matrix as a TIFF image made in memory with
// libtiff (count 0 for an empty matrix).

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "serialize/detail/archive_io.h"
#include "serialize/detail/tiff_codec.h"

namespace ovix {
namespace serialize {
namespace detail {
namespace {

// ---- libtiff over memory ----

// A file in memory: read from `in`, or written into `out` after its first `base` bytes.
struct MemoryFile {
  std::vector<char>* out = nullptr;
  size_t base = 0;
  const char* in = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
  std::string error;
};

tmsize_t memory_read(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  const char* base = f->out ? f->out->data() + f->base : f->in;
  if (n <= 0 || f->pos >= f->size) return 0;
  const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), f->size - f->pos);
  std::memcpy(buf, base + f->pos, k);
  f->pos += k;
  return static_cast<tmsize_t>(k);
}

tmsize_t memory_write(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (!f->out || n < 0) return 0;
  const uint64_t end = f->pos + static_cast<uint64_t>(n);
  if (f->base + end > f->out->size()) f->out->resize(f->base + end);
  std::memcpy(f->out->data() + f->base + f->pos, buf, static_cast<size_t>(n));
  f->pos = end;
  f->size = f->out->size() - f->base;
  return n;
}

toff_t memory_seek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  if (whence == SEEK_END) base = f->size;
  const uint64_t target = base + off;
  if (target < base && whence != SEEK_SET) return static_cast<toff_t>(-1);
  f->pos = target;
  return target;
}

int memory_close(thandle_t) { return 0; }
toff_t memory_size(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }

int memory_map(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (!f->in) return 0;
  *base = const_cast<char*>(f->in);
  *size = f->size;
  return 1;
}
void memory_unmap(thandle_t, void*, toff_t) {}

// libtiff's messages are kept for the exception, never printed.
int keep_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* f = static_cast<MemoryFile*>(user);
  if (f->error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof(text), fmt, ap);
    f->error = std::string(module ? module : "libtiff") + ": " + text;
  }
  return 1;
}
int drop_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle open_memory(MemoryFile& file, const char* mode, tmsize_t max_alloc) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, keep_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, drop_warning, &file);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, max_alloc);
  TIFF* t = TIFFClientOpenExt("matrix", mode, &file, memory_read, memory_write, memory_seek, memory_close,
                              memory_size, memory_map, memory_unmap, opts);
  TIFFOpenOptionsFree(opts);
  return TiffHandle(t);
}

// ---- depth <-> sample format ----

struct SampleKind {
  uint16_t format;
  uint16_t bits;
};

SampleKind sample_kind(int depth) {
  switch (depth) {
    case OV_8U: return {SAMPLEFORMAT_UINT, 8};
    case OV_8S: return {SAMPLEFORMAT_INT, 8};
    case OV_16U: return {SAMPLEFORMAT_UINT, 16};
    case OV_16S: return {SAMPLEFORMAT_INT, 16};
    case OV_32S: return {SAMPLEFORMAT_INT, 32};
    case OV_32F: return {SAMPLEFORMAT_IEEEFP, 32};
    case OV_64F: return {SAMPLEFORMAT_IEEEFP, 64};
    default: return {SAMPLEFORMAT_IEEEFP, 16};  // OV_16F
  }
}

int depth_of(uint16_t format, uint16_t bits) {
  for (int depth = OV_8U; depth <= OV_16F; ++depth) {
    const SampleKind k = sample_kind(depth);
    if (k.format == format && k.bits == bits) return depth;
  }
  return -1;
}

constexpr size_t kStripBytes = size_t{1} << 20;

[[noreturn]] void refuse(const std::string& why) {
  throw exceptions::IOError("The bytes of an archived matrix are not a TIFF image of a matrix: " + why,
                            "ovix::Mat::deserialize", "serialize/mat_tiff.cpp", __LINE__);
}

}  // namespace

bool encode_tiff(const Mat& m, std::vector<char>& out) {
  if (m.empty() || m.dims != 2 || m.channels() > 4 || m.rows <= 0 || m.cols <= 0) return false;
  const int cn = m.channels();
  const SampleKind kind = sample_kind(m.depth());
  const size_t row_bytes = static_cast<size_t>(m.cols) * m.elem_size();
  const uint64_t total = static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(m.rows);
  const uint32_t rows_per_strip = static_cast<uint32_t>(
      std::min<size_t>(static_cast<size_t>(m.rows), std::max<size_t>(1, kStripBytes / row_bytes)));

  const size_t start = out.size();
  out.reserve(start + static_cast<size_t>(total) + 4096);
  MemoryFile file;
  file.out = &out;
  file.base = start;
  {
    // Classic TIFF offsets end at 4 GiB; larger images go out as BigTIFF.
    const bool big = total > (uint64_t{1} << 32) - (uint64_t{1} << 20);
    TiffHandle tif = open_memory(file, big ? "w8" : "w", 0);
    if (!tif) {
      out.resize(start);
      return false;
    }
    TIFF* t = tif.get();
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(m.cols)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(m.rows)) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(cn)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, kind.bits) && TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, kind.format) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, cn >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    if (ok && (cn == 2 || cn == 4)) {
      const uint16_t extra[1] = {EXTRASAMPLE_UNSPECIFIED};
      ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), extra);
    }
    std::vector<unsigned char> packed;
    const bool continuous = (m.flags & Mat::kContinuousFlag) != 0;
    for (uint32_t strip = 0, row = 0; ok && row < static_cast<uint32_t>(m.rows); ++strip, row += rows_per_strip) {
      const uint32_t n = std::min<uint32_t>(rows_per_strip, static_cast<uint32_t>(m.rows) - row);
      const unsigned char* src = m.ptr(static_cast<int>(row));
      if (!continuous) {
        packed.resize(static_cast<size_t>(n) * row_bytes);
        for (uint32_t r = 0; r < n; ++r)
          std::memcpy(packed.data() + r * row_bytes, m.ptr(static_cast<int>(row + r)), row_bytes);
        src = packed.data();
      }
      const tmsize_t size = static_cast<tmsize_t>(n * row_bytes);
      ok = TIFFWriteEncodedStrip(t, strip, const_cast<unsigned char*>(src), size) == size;
    }
    ok = ok && TIFFWriteDirectory(t);
    if (!ok) {
      tif.reset();
      out.resize(start);
      return false;
    }
  }
  return true;
}

Mat decode_tiff(const char* data, size_t size) {
  MemoryFile file;
  file.in = data;
  file.size = size;
  // Uncompressed images need no allocation near their size beyond the matrix itself.
  TiffHandle tif = open_memory(file, "rm", static_cast<tmsize_t>(std::min<uint64_t>(size, INT64_MAX / 2) + (16u << 20)));
  if (!tif) refuse(file.error.empty() ? "libtiff cannot open it" : file.error);
  TIFF* t = tif.get();

  uint32_t width = 0, height = 0, rows_per_strip = 0;
  uint16_t spp = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISBLACK, fill = FILLORDER_MSB2LSB;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height))
    refuse("no image extent");
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) refuse("no photometric interpretation");
  if (!TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows_per_strip)) rows_per_strip = height;

  if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) refuse("image extent out of range");
  if (spp < 1 || spp > 4) refuse("1 to 4 samples per pixel expected");
  const int depth = depth_of(format, bits);
  if (depth < 0) refuse("sample format of no matrix depth");
  if (TIFFIsTiled(t) || compression != COMPRESSION_NONE || (planar != PLANARCONFIG_CONTIG && spp > 1) ||
      fill != FILLORDER_MSB2LSB || (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_RGB))
    refuse("only uncompressed interleaved strips are read");
  if (rows_per_strip == 0) refuse("no rows per strip");
  rows_per_strip = std::min(rows_per_strip, height);

  // Uncompressed samples must all lie in the bytes given: that bounds the allocation.
  const uint64_t row_bytes = static_cast<uint64_t>(width) * spp * (bits / 8);
  if (row_bytes > size || height > size / row_bytes) refuse("more samples than bytes");
  if (static_cast<uint64_t>(TIFFScanlineSize64(t)) != row_bytes) refuse("unexpected row size");
  const uint64_t strips = (static_cast<uint64_t>(height) + rows_per_strip - 1) / rows_per_strip;
  if (TIFFNumberOfStrips(t) != strips) refuse("unexpected strip count");

  Mat m(static_cast<int>(height), static_cast<int>(width), OV_MAKETYPE(depth, spp));
  for (uint32_t strip = 0; strip < strips; ++strip) {
    const uint32_t row = strip * rows_per_strip;
    const uint32_t n = std::min(rows_per_strip, height - row);
    const tmsize_t want = static_cast<tmsize_t>(n * row_bytes);
    if (TIFFReadEncodedStrip(t, strip, m.ptr(static_cast<int>(row)), want) != want)
      refuse(file.error.empty() ? "short strip" : file.error);
  }
  return m;
}

}  // namespace detail
}  // namespace serialize
}  // namespace ovix

namespace cereal {

void save(BinaryOutputArchive& ar, const ovix::Mat& m, std::uint32_t) {
  if (m.empty()) {
    ar(make_size_tag(static_cast<uint64_t>(0)));
    return;
  }
  // The image is made in place after its count, which is filled in once the size is known.
  std::vector<char>& bytes = ovix::serialize::detail::writer_of(ar).sink.bytes;
  const size_t count_at = bytes.size();
  bytes.resize(count_at + sizeof(uint64_t));
  // A matrix the encoder cannot store is an error whether or not library exceptions are
  // switched on: writing its count and no image would corrupt the archive silently.
  if (!ovix::serialize::detail::encode_tiff(m, bytes)) {
    bytes.resize(count_at);
    ovix::exceptions::UnknownError e("Error when encode Mat to tif.", "ovix::Mat::serialize", "core/mat", 1563);
    ovix::exceptions::handle_error(e);
    throw e;
  }
  const uint64_t n = bytes.size() - count_at - sizeof(uint64_t);
  std::memcpy(bytes.data() + count_at, &n, sizeof n);
}

void load(BinaryInputArchive& ar, ovix::Mat& m, std::uint32_t) {
  const uint64_t n = ovix::serialize::detail::read_payload_size(ar);
  if (n == 0) {
    m = ovix::Mat();
    return;
  }
  ovix::serialize::detail::MemoryBuf& source = ovix::serialize::detail::reader_of(ar).source;
  const char* bytes = source.current();
  source.advance(static_cast<size_t>(n));
  m = ovix::serialize::detail::decode_tiff(bytes, static_cast<size_t>(n));
}

}  // namespace cereal

namespace ovix {
namespace serialize {
namespace {

void save_layout(detail::Writer& ar, const Mat& m) { ar(m); }
void load_layout(cereal::BinaryInputArchive& ar, Mat& m) { ar(m); }

}  // namespace

OVIX_SERIALIZE_DEFINE_MEMBERS(ovix::Mat)

}  // namespace serialize
}  // namespace ovix
