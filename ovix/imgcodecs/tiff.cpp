// TIFF through libtiff, in memory.  Errors and warnings go to per-handle handlers that keep quiet;
// failures are the return codes libtiff gives.  Direct reading covers 8- and 16-bit unsigned and
// 32-bit float samples, 1, 3 or 4 interleaved channels, strips or tiles and LogLuv; every other
// layout libtiff understands is read through its 8-bit RGBA path.  Only the first page is read.

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "imgcodecs/detail/codec.h"

namespace ovix {
namespace codecs {
namespace {

struct Memory {
  const unsigned char* data;  // reading
  std::vector<unsigned char>* out;  // writing
  uint64_t size;
  uint64_t pos;
};

tmsize_t mem_read(thandle_t h, void* buf, tmsize_t n) {
  Memory* m = static_cast<Memory*>(h);
  if (n < 0 || m->pos > m->size) return -1;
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

TIFF* open_memory(Memory& m, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, quiet, nullptr);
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

bool read_direct(TIFF* tif, uint32_t w, uint32_t h, int cn, int depth, bool invert, bool logluv, Mat& img) {
  const size_t es1 = depth == OV_8U ? 1 : depth == OV_16U ? 2 : 4;
  const size_t row_bytes = size_t(w) * size_t(cn) * es1;
  if (uint64_t(TIFFScanlineSize64(tif)) != row_bytes) return false;
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    // A tile larger than the image padded to whole 16-pixel blocks is refused before it is allocated.
    if (tw == 0 || th == 0 || tw > (uint64_t(w) + 15) / 16 * 16 || th > (uint64_t(h) + 15) / 16 * 16) return false;
    const size_t tile_row = size_t(tw) * size_t(cn) * es1;
    std::vector<unsigned char> tile(tile_row * th);
    if (uint64_t(TIFFTileSize64(tif)) != tile.size()) return false;
    for (uint32_t ty = 0; ty < h; ty += th)
      for (uint32_t tx = 0; tx < w; tx += tw) {
        if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return false;
        const uint32_t cols = std::min(tw, w - tx), rows = std::min(th, h - ty);
        for (uint32_t y = 0; y < rows; ++y)
          std::memcpy(img.ptr(int(ty + y)) + size_t(tx) * size_t(cn) * es1, tile.data() + tile_row * y,
                      size_t(cols) * size_t(cn) * es1);
      }
  } else {
    uint32_t rps = h;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    rps = std::max<uint32_t>(1, std::min(rps, h));
    std::vector<unsigned char> strip(row_bytes * rps);
    for (uint32_t y = 0; y < h; y += rps) {
      const uint32_t rows = std::min(rps, h - y);
      const tmsize_t want = tmsize_t(row_bytes * rows);
      if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), strip.data(), want) != want) return false;
      for (uint32_t r = 0; r < rows; ++r) std::memcpy(img.ptr(int(y + r)), strip.data() + row_bytes * r, row_bytes);
    }
  }
  for (int y = 0; y < img.rows; ++y) to_bgr(img.ptr(y), img.cols, cn, es1, invert, logluv);
  return true;
}

// Any layout libtiff can turn into 8-bit RGBA.
bool read_rgba(TIFF* tif, uint32_t w, uint32_t h, bool gray, bool alpha, Mat& out) {
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return false;
  std::vector<uint32_t> raster(size_t(w) * size_t(h));
  if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) return false;
  const int cn = gray ? 1 : alpha ? 4 : 3;
  Mat img(int(h), int(w), OV_MAKETYPE(OV_8U, cn));
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* s = raster.data() + size_t(y) * w;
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
  }
  out = img;
  return true;
}

}  // namespace

bool decode_tiff(const unsigned char* data, size_t size, const Limits& limits, Mat& out) {
  Memory m{data, nullptr, size, 0};
  Closer c{open_memory(m, "rm")};
  if (!c.tif) return false;
  TIFF* tif = c.tif;
  uint32_t w = 0, h = 0;
  uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) ||
      !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  if (!extent_ok(w, h, limits)) return false;

  const bool logluv = photometric == PHOTOMETRIC_LOGLUV;
  if (logluv) {
    if (!TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    bps = 32, format = SAMPLEFORMAT_IEEEFP;
  }
  int depth = -1;
  if (format == SAMPLEFORMAT_UINT && bps == 8) depth = OV_8U;
  if (format == SAMPLEFORMAT_UINT && bps == 16) depth = OV_16U;
  if (format == SAMPLEFORMAT_IEEEFP && bps == 32) depth = OV_32F;
  const bool gray_photo = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const bool direct = depth >= 0 && planar == PLANARCONFIG_CONTIG &&
                      ((gray_photo && spp == 1) || (photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4)) ||
                       (logluv && spp == 3));
  if (direct) {
    Mat img(int(h), int(w), OV_MAKETYPE(depth, spp));
    if (!read_direct(tif, w, h, spp, depth, photometric == PHOTOMETRIC_MINISWHITE && depth != OV_32F, logluv, img))
      return false;
    out = img;
    return true;
  }
  const bool alpha = extra_count > 0 && extra && extra[0] != EXTRASAMPLE_UNSPECIFIED;
  return read_rgba(tif, w, h, gray_photo && spp == 1, alpha, out);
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
  Memory m{nullptr, &out, 0, 0};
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
