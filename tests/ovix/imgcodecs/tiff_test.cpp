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
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, l.format);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        if (l.samples == 4) {
          const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
          TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
        }
        if (l.tile) {
          TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
          TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
        } else {
          TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3u);
        }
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
                    if (sb == 1) *d = uint8_t(v >> 8);
                    else std::memcpy(d, &v, 2);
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
    const int order[4] = {2, 1, 0, 3};  // the file's sample of each decoded channel
    int wrong = 0;
    for (uint32_t y = 0; y < l.height; ++y)
      for (uint32_t x = 0; x < l.width; ++x)
        for (int c = 0; c < l.samples; ++c) {
          const uint16_t want = sample(x, y, l.samples >= 3 ? order[c] : c);
          wrong += decoded(m, int(x), int(y), c) != (l.bits == 8 ? uint16_t(want & 0xFF00) : want);
        }
    EXPECT_EQ(wrong, 0) << l.what;
  }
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
      // A strip above 16 MiB: read a row at a time.
      {"deflate, large strip", COMPRESSION_ADOBE_DEFLATE, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 4096,
       4200, 0},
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
