// TIFF layouts written by libtiff itself (separate planes, tiles past the image, signed samples,
// associated alpha, fax widths, strips short of the rows the image states), read back against the
// samples written.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../support/child_run.h"
#include "ovix/imgcodecs/imgcodecs.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The bytes of a file that libtiff writes: tags(t) sets its fields, data(t) writes its samples.
Bytes libtiff_file(const std::function<void(TIFF*)>& tags, const std::function<bool(TIFF*)>& data) {
  char name[] = "/tmp/ovix-tiff-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  TIFF* t = TIFFOpen(name, "w");
  if (!t) return {};
  tags(t);
  const bool ok = data(t);
  TIFFClose(t);
  std::ifstream f(name, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(name);
  return ok ? bytes : Bytes();
}

// The fields of an image of samples samples a pixel (the last an unassociated alpha where there
// are two or four; RGB from three), in tiles where tile_width is not 0, else in strips.
struct Tags {
  uint32_t width, height;
  uint16_t samples, bits, format, planar, compression;
  uint32_t tile_width, tile_height, rows_per_strip;
};

void set_tags(TIFF* t, const Tags& g) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, g.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, g.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, g.samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, g.bits);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, g.format);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, g.planar);
  TIFFSetField(t, TIFFTAG_COMPRESSION, g.compression);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, g.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  if (g.samples == 4 || g.samples == 2) {
    const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  if (g.tile_width) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, g.tile_width);
    TIFFSetField(t, TIFFTAG_TILELENGTH, g.tile_height);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, g.rows_per_strip);
  }
}

// Sample c of pixel (x, y), as stored: distinct over the image and the samples, and over the
// whole range of 16 bits (signed ones below zero too).
uint16_t sample(uint32_t x, uint32_t y, uint32_t c) { return uint16_t((x * 7919u + y * 104729u + c * 30011u) * 40503u); }

struct Layout {
  const char* what;
  uint16_t samples, bits, format, planar;
  uint32_t width, height, tile;  // tile: 0 for strips of 3 rows
  int expected_type;
};

// Writes the layout's samples (sample() cut to the bits), interleaved or by planes, in strips or
// tiles, deflated.
Bytes write_layout(const Layout& l) {
  const uint16_t planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
  const uint16_t per_unit = planes > 1 ? 1 : l.samples;
  const size_t sb = l.bits / 8;
  return libtiff_file(
      [&](TIFF* t) {
        set_tags(t, {l.width, l.height, l.samples, l.bits, l.format, l.planar, COMPRESSION_ADOBE_DEFLATE, l.tile,
                     l.tile, 3});
      },
      [&](TIFF* t) {
        const uint32_t uw = l.tile ? l.tile : l.width, uh = l.tile ? l.tile : l.height;
        std::vector<unsigned char> unit(size_t(uw) * uh * per_unit * sb);
        for (uint16_t p = 0; p < planes; ++p)
          for (uint32_t y0 = 0; y0 < l.height; y0 += uh)
            for (uint32_t x0 = 0; x0 < l.width; x0 += uw) {
              for (uint32_t y = 0; y < uh; ++y)
                for (uint32_t x = 0; x < uw; ++x)
                  for (uint16_t s = 0; s < per_unit; ++s) {
                    const uint16_t v = sample(x0 + x, y0 + y, planes > 1 ? p : s);
                    unsigned char* d = unit.data() + ((size_t(y) * uw + x) * per_unit + s) * sb;
                    if (sb == 1)
                      *d = uint8_t(v >> 8);
                    else
                      std::memcpy(d, &v, 2);
                  }
              if (l.tile) {
                if (TIFFWriteTile(t, unit.data(), x0, y0, 0, p) < 0) return false;
              } else {
                for (uint32_t y = 0; y < l.height; ++y)
                  if (TIFFWriteScanline(t, unit.data() + size_t(y) * uw * per_unit * sb, y, p) < 0) return false;
              }
            }
        return true;
      });
}

// The decoded sample c (B G R A order) of pixel (x, y) as 16 bits (8-bit ones in the high byte).
uint16_t decoded(const ovix::Mat& m, int x, int y, int c) {
  const unsigned char* p = m.ptr(y) + (size_t(x) * m.channels() + c) * m.elem_size1();
  if (m.elem_size1() == 1) return uint16_t(*p << 8);
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

TEST(ImgcodecsTiff, LayoutsKeepTheirSamples) {
  const Layout cases[] = {
      {"16-bit RGB, separate planes", 3, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, 20, 10, 0, OV_16UC3},
      {"16-bit RGBA, separate planes in tiles", 4, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, 40, 20, 16, OV_16UC4},
      {"8-bit RGB, separate planes", 3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, 9, 7, 0, OV_8UC3},
      {"one gray sample, separate planes", 1, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, 9, 7, 0, OV_8UC1},
      {"signed 16-bit gray", 1, 16, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, 13, 5, 0, OV_16SC1},
      {"signed 16-bit gray and alpha", 2, 16, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, 13, 5, 0, OV_16SC4},
      {"16-bit gray and alpha", 2, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, 13, 5, 0, OV_16UC4},
      {"signed 16-bit RGB, separate planes", 3, 16, SAMPLEFORMAT_INT, PLANARCONFIG_SEPARATE, 13, 5, 0, OV_16SC3},
      {"256-pixel tiles on 100 x 40", 3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, 100, 40, 256, OV_8UC3},
      {"256-pixel tiles on 3 x 1", 1, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, 3, 1, 256, OV_16UC1},
  };
  for (const Layout& l : cases) {
    const Bytes file = write_layout(l);
    ASSERT_FALSE(file.empty()) << l.what;
    const ovix::Mat m = ovix::imdecode(file, ovix::kImreadUnchanged);
    ASSERT_EQ(m.type(), l.expected_type) << l.what;
    ASSERT_EQ(m.cols, int(l.width)) << l.what;
    ASSERT_EQ(m.rows, int(l.height)) << l.what;
    // The file's sample of each decoded channel: B G R A of colour, of gray and alpha.
    const int order[4] = {2, 1, 0, 3}, gray_alpha[4] = {0, 0, 0, 1};
    int wrong = 0;
    for (uint32_t y = 0; y < l.height; ++y)
      for (uint32_t x = 0; x < l.width; ++x)
        for (int c = 0; c < m.channels(); ++c) {
          const uint16_t want = sample(x, y, l.samples >= 3 ? order[c] : l.samples == 2 ? gray_alpha[c] : c);
          wrong += decoded(m, int(x), int(y), c) != (l.bits == 8 ? uint16_t(want & 0xFF00) : want);
        }
    EXPECT_EQ(wrong, 0) << l.what;
  }
}

// Signed samples of 8 bits and floating-point ones of 16 (no depth here holds them) are refused,
// not read as the unsigned values of their bits.
TEST(ImgcodecsTiff, SamplesOfNoDepthAreRefused) {
  const Layout cases[] = {
      {"signed 8-bit gray", 1, 8, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, 16, 16, 0, -1},
      {"signed 8-bit RGB", 3, 8, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, 16, 16, 0, -1},
      {"16-bit floating-point gray", 1, 16, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_CONTIG, 16, 16, 0, -1},
  };
  for (const Layout& l : cases) {
    const Bytes file = write_layout(l);
    ASSERT_FALSE(file.empty()) << l.what;
    EXPECT_TRUE(ovix::imdecode(file, ovix::kImreadUnchanged).empty()) << l.what;
    EXPECT_TRUE(ovix::imdecode(file, ovix::kImreadColor).empty()) << l.what;
  }
}

// A file of one strip (a plane) or one tile, written by libtiff from rows that row(y, plane)
// fills (zeroed before each call).
struct Unit {
  uint32_t width, height, tile_width, tile_height;  // tile_width 0: one strip a plane
  uint16_t samples, bits, planar, compression;
};

Bytes unit_file(const Unit& u, const std::function<void(uint32_t, uint16_t, unsigned char*)>& row) {
  return libtiff_file(
      [&](TIFF* t) {
        set_tags(t, {u.width, u.height, u.samples, u.bits, SAMPLEFORMAT_UINT, u.planar, u.compression, u.tile_width,
                     u.tile_height, u.height});
      },
      [&](TIFF* t) {
        const uint16_t planes = u.planar == PLANARCONFIG_SEPARATE ? u.samples : 1;
        if (u.tile_width) {  // one tile: rows past the image zero
          const size_t tile_row = size_t(TIFFTileRowSize64(t));
          std::vector<unsigned char> tile(tile_row * u.tile_height, 0);
          for (uint32_t y = 0; y < u.height; ++y) row(y, 0, tile.data() + tile_row * y);
          return TIFFWriteTile(t, tile.data(), 0, 0, 0, 0) >= 0;
        }
        std::vector<unsigned char> line(size_t(TIFFScanlineSize64(t)));
        for (uint16_t p = 0; p < planes; ++p)
          for (uint32_t y = 0; y < u.height; ++y) {
            std::fill(line.begin(), line.end(), 0);
            row(y, p, line.data());
            if (TIFFWriteScanline(t, line.data(), y, p) < 0) return false;
          }
        return true;
      });
}

// A strip beyond 16 MiB of any codec that bounds what its bytes make decodes in one call
// straight into the image's rows: the read costs the image and the codec's own state (LZMA's
// dictionary, 8 MiB; more under the sanitizers' allocator), less than a second copy of the image.
TEST(ImgcodecsTiff, LargeStripsDecodeIntoTheImage) {
  const uint32_t w = 4096, h = 6144;  // 24 MiB of 8-bit gray
  for (const uint16_t compression : {COMPRESSION_ZSTD, COMPRESSION_LZMA, COMPRESSION_ADOBE_DEFLATE}) {
    if (!TIFFIsCODECConfigured(compression)) continue;
    const Bytes file = unit_file({w, h, 0, 0, 1, 8, PLANARCONFIG_CONTIG, compression},
                                 [](uint32_t y, uint16_t, unsigned char* r) { r[y % 4096] = uint8_t(1 + y % 251); });
    ASSERT_FALSE(file.empty()) << compression;
    const ovix::test::ChildRun run = ovix::test::in_child([&] {
      const ovix::Mat m = ovix::imdecode(file, ovix::kImreadUnchanged);
      bool right = m.type() == OV_8UC1 && m.rows == int(h) && m.cols == int(w);
      for (uint32_t y = 0; y < h && right; ++y) right = m.ptr(int(y))[y % 4096] == uint8_t(1 + y % 251);
      return Bytes{uint8_t(right)};
    });
    ASSERT_TRUE(run.ok) << compression;
    EXPECT_EQ(run.answer, Bytes{1}) << compression;
    EXPECT_LT(run.grown_kib, 24 * 1024 * 2) << compression;
  }
}

// 16-bit RGB in separate planes keeps its depth whatever the size of a plane's strip (here 17 MB).
TEST(ImgcodecsTiff, LargePlanesKeepTheirDepth) {
  const uint32_t w = 2400, h = 3600;
  auto value = [](uint32_t x, uint32_t y, uint16_t p) { return uint16_t(x == y % w ? 0x1234 + 0x1111 * p : p); };
  const Bytes file = unit_file({w, h, 0, 0, 3, 16, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE},
                               [&](uint32_t y, uint16_t p, unsigned char* r) {
                                 for (uint32_t x = 0; x < w; ++x) {
                                   const uint16_t v = value(x, y, p);
                                   std::memcpy(r + 2 * x, &v, 2);
                                 }
                               });
  ASSERT_FALSE(file.empty());
  const ovix::Mat m = ovix::imdecode(file, ovix::kImreadUnchanged);
  ASSERT_EQ(m.type(), OV_16UC3);
  ASSERT_EQ(m.rows, int(h));
  int wrong = 0;
  for (uint32_t y = 0; y < h; y += 7)
    for (uint32_t x : {0u, y % w, w - 1})
      for (int c = 0; c < 3; ++c) {
        uint16_t v;
        std::memcpy(&v, m.ptr(int(y)) + 6 * size_t(x) + 2 * size_t(c), 2);
        wrong += v != value(x, y, uint16_t(2 - c));
      }
  EXPECT_EQ(wrong, 0);
}

// A tile that reaches far below the image is decoded only as far as the image: a 4096 x 1024 tile
// of 16-bit RGBA (32 MiB) over a 4096 x 1 image costs little more than the image's 32 KiB.  A tile
// whose rows are many times the image's and large (1024 pixels over a 1-pixel-wide image of
// 20000 rows) is refused.
TEST(ImgcodecsTiff, TilesAreBoundedByTheImageTheyCover) {
  const Bytes low = unit_file({4096, 1, 4096, 1024, 4, 16, PLANARCONFIG_CONTIG, COMPRESSION_ZSTD},
                              [](uint32_t, uint16_t, unsigned char* r) {
                                for (uint32_t x = 0; x < 4096 * 4; ++x) {
                                  const uint16_t v = uint16_t(x * 13);
                                  std::memcpy(r + 2 * x, &v, 2);
                                }
                              });
  ASSERT_FALSE(low.empty());
  const ovix::test::ChildRun run = ovix::test::in_child([&] {
    const ovix::Mat m = ovix::imdecode(low, ovix::kImreadUnchanged);
    bool right = m.type() == OV_16UC4 && m.rows == 1 && m.cols == 4096;
    const int order[4] = {2, 1, 0, 3};
    for (uint32_t x = 0; x < 4096 * 4 && right; ++x) {
      uint16_t v;
      std::memcpy(&v, m.ptr(0) + 2 * x, 2);
      right = v == uint16_t((x / 4 * 4 + uint32_t(order[x % 4])) * 13);
    }
    return Bytes{uint8_t(right)};
  });
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.answer, Bytes{1});
  EXPECT_LT(run.grown_kib, 8 * 1024);
  const Bytes narrow = unit_file({1, 20000, 1024, 20000, 1, 8, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE},
                                 [](uint32_t y, uint16_t, unsigned char* r) { r[0] = uint8_t(y); });
  ASSERT_FALSE(narrow.empty());
  EXPECT_TRUE(ovix::imdecode(narrow, ovix::kImreadUnchanged).empty());
}

// Signed samples: kept by the unchanged and any-depth modes; in 8 bits their high byte, negative
// ones 0.
TEST(ImgcodecsTiff, SignedSamplesInEightBits) {
  const Layout l = {"signed gray", 1, 16, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, 13, 5, 0, OV_16SC1};
  const Bytes file = write_layout(l);
  const ovix::Mat g = ovix::imdecode(file, ovix::kImreadGrayscale);
  ASSERT_EQ(g.type(), OV_8UC1);
  const ovix::Mat c = ovix::imdecode(file, ovix::kImreadColor);
  ASSERT_EQ(c.type(), OV_8UC3);
  const ovix::Mat any = ovix::imdecode(file, ovix::ImreadModes(ovix::kImreadAnyDepth | ovix::kImreadColor));
  ASSERT_EQ(any.type(), OV_16SC3);
  int negative = 0;
  for (uint32_t y = 0; y < l.height; ++y)
    for (uint32_t x = 0; x < l.width; ++x) {
      const int v = int16_t(sample(x, y, 0));
      negative += v < 0;
      const int want = v < 0 ? 0 : v >> 8;
      EXPECT_EQ(g.ptr(int(y))[x], want);
      EXPECT_EQ(c.ptr(int(y))[3 * x + 1], want);
      int16_t a;
      std::memcpy(&a, any.ptr(int(y)) + 6 * x + 2, 2);
      EXPECT_EQ(a, v);
    }
  EXPECT_GT(negative, 0);
}

// Associated alpha: colour stored premultiplied comes back divided by alpha (rounded down, at
// most the top value; zero where alpha is zero).
TEST(ImgcodecsTiff, AssociatedAlphaIsDividedOut) {
  const uint16_t rgba[4][4] = {{10000, 20000, 30000, 32768}, {65535, 0, 1, 65535}, {5, 6, 7, 0}, {300, 301, 302, 300}};
  const Bytes file = libtiff_file(
      [](TIFF* t) {
        const uint16_t kind = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
      },
      [&](TIFF* t) {
        uint16_t row[16];
        std::memcpy(row, rgba, sizeof row);
        return TIFFWriteScanline(t, row, 0, 0) >= 0;
      });
  const ovix::Mat m = ovix::imdecode(file, ovix::kImreadUnchanged);
  ASSERT_EQ(m.type(), OV_16UC4);
  // B G R A: 30000 * 65535 / 32768 = 59999.1, ...; colour above alpha saturates.
  const uint16_t want[4][4] = {
      {59999, 39999, 19999, 32768}, {1, 0, 65535, 65535}, {0, 0, 0, 0}, {65535, 65535, 65535, 300}};
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(decoded(m, x, 0, c), want[x][c]) << x << " " << c;
}

// A blank fax page codes in a bit or so a row at any width: wide pages stay readable; a width
// beyond 4 Mi pixels (whose run arrays libtiff would allocate before the first row) is refused.
TEST(ImgcodecsTiff, FaxWidths) {
  for (const uint32_t width : {10000u, 1u << 22, (1u << 22) + 16})
    for (const uint16_t compression : {COMPRESSION_CCITTFAX4, COMPRESSION_CCITTFAX3}) {
      const uint32_t rows = 4;
      const Bytes file = libtiff_file(
          [&](TIFF* t) {
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, rows);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
            if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
          },
          [&](TIFF* t) {
            std::vector<unsigned char> row((width + 7) / 8, 0);
            for (uint32_t y = 0; y < rows; ++y)
              if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return false;
            return true;
          });
      ASSERT_FALSE(file.empty()) << width;
      const ovix::Mat m = ovix::imdecode(file, ovix::kImreadUnchanged);
      if (width > (1u << 22)) {
        EXPECT_TRUE(m.empty()) << width;
        continue;
      }
      ASSERT_EQ(m.type(), OV_8UC1) << width;
      ASSERT_EQ(m.cols, int(width));
      ASSERT_EQ(m.rows, int(rows));
      bool white = true;
      for (int y = 0; y < m.rows && white; ++y)
        for (int x = 0; x < m.cols && white; ++x) white = m.ptr(y)[x] == 255;
      EXPECT_TRUE(white) << width;
    }
}

// One strip holding rows rows of zeros, written by libtiff in a codec; the image may declare more
// rows (declared) than the strip holds.
struct StripCase {
  const char* what;
  uint16_t compression, bits, samples, photometric, planar;
  uint32_t width, rows;
  int expected;  // the decoded value of every sample
};

Bytes one_strip_tiff(const StripCase& c, uint32_t declared) {
  TIFFSetWarningHandler(nullptr);  // libjpeg's note that the strip holds fewer rows than declared
  return libtiff_file(
      [&](TIFF* t) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, declared);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, declared);
      },
      [&](TIFF* t) {
        std::vector<unsigned char> row(size_t(TIFFScanlineSize64(t)), 0);
        const uint16_t planes = c.planar == PLANARCONFIG_SEPARATE ? c.samples : 1;
        bool ok = true;
        for (uint16_t p = 0; p < planes; ++p)
          for (uint32_t y = 0; y < c.rows; ++y) ok = ok && TIFFWriteScanline(t, row.data(), y, p) >= 0;
        return ok;
      });
}

// The most compressible image (all zeros in one strip) decodes in every codec whose output the
// decoder bounds by the strip's bytes; the same strip under an image that claims eight times its
// rows is refused: the codecs that go on after their data ends (fax, JPEG) or the RGBA reader
// would fill the missing rows from nothing.
TEST(ImgcodecsTiff, StripsMustHoldTheRowsTheImageStates) {
  const StripCase cases[] = {
      {"none", COMPRESSION_NONE, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 512, 512, 0},
      {"packbits", COMPRESSION_PACKBITS, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 1024, 1024, 0},
      {"lzw", COMPRESSION_LZW, 16, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 1024, 1024, 0},
      // A strip above 16 MiB: read whole into the image.
      {"deflate, large strip", COMPRESSION_ADOBE_DEFLATE, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 4096, 4200,
       0},
      {"fax4", COMPRESSION_CCITTFAX4, 1, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, 2048, 2048, 255},
      {"jpeg", COMPRESSION_JPEG, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 1024, 1024, 0},
      {"rgba reader, separate planes", COMPRESSION_LZW, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, 1024, 1024, 0},
  };
  for (const StripCase& c : cases) {
    const Bytes whole = one_strip_tiff(c, c.rows);
    ASSERT_FALSE(whole.empty()) << c.what;
    const ovix::Mat img = ovix::imdecode(whole, ovix::kImreadUnchanged);
    ASSERT_EQ(img.rows, int(c.rows)) << c.what;
    ASSERT_EQ(img.cols, int(c.width)) << c.what;
    bool all = true;
    for (int y = 0; y < img.rows && all; ++y)
      for (size_t i = 0; i < size_t(img.cols) * img.elem_size() && all; ++i)
        all = img.ptr(y)[i] == c.expected;
    EXPECT_TRUE(all) << c.what;
    const Bytes claims_more = one_strip_tiff(c, c.rows * 8);
    ASSERT_FALSE(claims_more.empty()) << c.what;
    EXPECT_TRUE(ovix::imdecode(claims_more, ovix::kImreadUnchanged).empty()) << c.what;
  }
}

}  // namespace
