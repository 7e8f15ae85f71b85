#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

#include "imgcodecs/detail/codec.h"
#include "ovix/imgcodecs/imgcodecs.h"
#include "support/builders.h"
#include "support/child_run.h"

namespace {

using ovix::test::ChildRun;
using ovix::test::in_child;
using ovix::test::same;

using Bytes = std::vector<unsigned char>;

// Noise with a gradient, so that lossless coders have something to keep and lossy ones a
// meaningful error.
ovix::Mat pattern(int rows, int cols, int depth, int cn, uint32_t seed = 7) {
  ovix::Mat m(rows, cols, OV_MAKETYPE(depth, cn));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols * cn; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double smooth = double(x / cn + y) / double(rows + cols);
      if (depth == OV_8U) m.ptr(y)[x] = uint8_t(smooth * 200 + (seed >> 28));
      if (depth == OV_16U) reinterpret_cast<uint16_t*>(m.ptr(y))[x] = uint16_t(seed >> 16);
      if (depth == OV_32F) reinterpret_cast<float*>(m.ptr(y))[x] = float(smooth * 4.0 + 0.01 * (seed >> 28));
    }
  return m;
}

double psnr(const ovix::Mat& a, const ovix::Mat& b) {
  double se = 0;
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols * a.channels(); ++x) {
      const double d = double(a.ptr(y)[x]) - double(b.ptr(y)[x]);
      se += d * d;
    }
  const double mse = se / (double(a.rows) * a.cols * a.channels());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The image files kept beside the tests: files from other writers, and hand-made ones
// (imgcodecs/make_fixtures.py).
Bytes fixture(const std::string& name) {
  const Bytes b = read_file(std::string(MERIDEX_FUZZ_DIR) + "/../ovix/imgcodecs/" + name);
  EXPECT_FALSE(b.empty()) << name;
  return b;
}

// The first position of marker code at or after from, the size when there is none.
size_t jpeg_marker(const Bytes& b, uint8_t code, size_t from = 2) {
  for (size_t i = from; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == code) return i;
  return b.size();
}

struct Case {
  const char* ext;
  int depth, cn;
};

// Every type each lossless format keeps exactly.
const Case kLossless[] = {
    {".png", OV_8U, 1},  {".png", OV_8U, 3},  {".png", OV_8U, 4},  {".png", OV_16U, 1}, {".png", OV_16U, 3},
    {".png", OV_16U, 4}, {".tif", OV_8U, 1},  {".tif", OV_8U, 3},  {".tif", OV_8U, 4},  {".tif", OV_16U, 1},
    {".tif", OV_16U, 3}, {".tif", OV_16U, 4}, {".tif", OV_32F, 1}, {".tif", OV_32F, 4}, {".bmp", OV_8U, 1},
    {".bmp", OV_8U, 3},  {".bmp", OV_8U, 4},
};

TEST(Imgcodecs, LosslessRoundTrips) {
  for (const Case& c : kLossless)
    for (const auto& [rows, cols] : {std::pair<int, int>(1, 1), std::pair<int, int>(17, 33)}) {
      const ovix::Mat img = pattern(rows, cols, c.depth, c.cn);
      Bytes buf;
      ASSERT_TRUE(ovix::imencode(c.ext, img, buf)) << c.ext << " " << c.depth << " " << c.cn;
      EXPECT_TRUE(same(ovix::imdecode(buf, ovix::kImreadUnchanged), img)) << c.ext << " " << c.depth << " " << c.cn;
    }
}

TEST(Imgcodecs, RegionsAreWrittenRowByRow) {
  const ovix::Mat big = pattern(20, 30, OV_8U, 3);
  const ovix::Mat roi = big.roi(3, 2, 11, 7);
  for (const char* ext : {".png", ".jpg", ".tif", ".bmp"}) {
    Bytes a, b;
    ASSERT_TRUE(ovix::imencode(ext, roi, a));
    ASSERT_TRUE(ovix::imencode(ext, roi.clone(), b));
    EXPECT_EQ(a, b) << ext;
  }
}

TEST(Imgcodecs, JpegQualityAndParameters) {
  const ovix::Mat img = pattern(64, 48, OV_8U, 3);
  const std::vector<std::vector<int>> params = {
      {}, {ovix::kImwriteJpegQuality, 90}, {ovix::kImwriteJpegProgressive, 1, ovix::kImwriteJpegOptimize, 1},
      {ovix::kImwriteJpegRstInterval, 2}, {ovix::kImwriteJpegLumaQuality, 95, ovix::kImwriteJpegChromaQuality, 60}};
  for (const auto& p : params) {
    Bytes buf;
    ASSERT_TRUE(ovix::imencode(".jpg", img, buf, p));
    const ovix::Mat back = ovix::imdecode(buf, ovix::kImreadUnchanged);
    ASSERT_EQ(back.type(), OV_8UC3);
    EXPECT_GT(psnr(img, back), 30.0);
  }
  Bytes low, high;
  ASSERT_TRUE(ovix::imencode(".jpg", img, low, {ovix::kImwriteJpegQuality, 10}));
  ASSERT_TRUE(ovix::imencode(".jpg", img, high, {ovix::kImwriteJpegQuality, 100}));
  EXPECT_LT(low.size(), high.size());
  const ovix::Mat gray = pattern(16, 16, OV_8U, 1);
  Bytes g;
  ASSERT_TRUE(ovix::imencode("jpeg", gray, g));
  EXPECT_EQ(ovix::imdecode(g, ovix::kImreadUnchanged).type(), OV_8UC1);
}

TEST(Imgcodecs, PngParameters) {
  const ovix::Mat img = pattern(40, 40, OV_8U, 1);
  Bytes fast, small;
  ASSERT_TRUE(ovix::imencode(".png", img, fast, {ovix::kImwritePngCompression, 0}));
  ASSERT_TRUE(ovix::imencode(".png", img, small, {ovix::kImwritePngCompression, 9, ovix::kImwritePngStrategy, 1}));
  EXPECT_LT(small.size(), fast.size());
  ovix::Mat bw = pattern(5, 13, OV_8U, 1);
  for (int y = 0; y < bw.rows; ++y)
    for (int x = 0; x < bw.cols; ++x) bw.ptr(y)[x] = (x + y) % 3 ? 255 : 0;
  Bytes b;
  ASSERT_TRUE(ovix::imencode(".png", bw, b, {ovix::kImwritePngBilevel, 1}));
  EXPECT_TRUE(same(ovix::imdecode(b, ovix::kImreadUnchanged), bw));
}

TEST(Imgcodecs, TiffLogLuvAndPages) {
  const ovix::Mat hdr = pattern(9, 11, OV_32F, 3);
  Bytes buf;
  ASSERT_TRUE(ovix::imencode(".tiff", hdr, buf));
  const ovix::Mat back = ovix::imdecode(buf, ovix::kImreadUnchanged);
  ASSERT_EQ(back.type(), OV_32FC3);
  for (int y = 0; y < hdr.rows; ++y)
    for (int x = 0; x < hdr.cols * 3; ++x) {
      const float a = reinterpret_cast<const float*>(hdr.ptr(y))[x], b = reinterpret_cast<const float*>(back.ptr(y))[x];
      EXPECT_NEAR(a, b, 0.02 * std::fabs(a) + 1e-3);
    }
  char name[] = "/tmp/ovix-pages-XXXXXX.tif";
  const int fd = mkstemps(name, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::vector<ovix::Mat> pages = {pattern(4, 5, OV_8U, 1, 1), pattern(6, 3, OV_16U, 3, 2)};
  ASSERT_TRUE(ovix::imwrite(std::string(name), pages));
  EXPECT_TRUE(same(ovix::imread(std::string(name), ovix::kImreadUnchanged), pages[0]));
  std::remove(name);
}

TEST(Imgcodecs, ReadModes) {
  const ovix::Mat img = pattern(6, 7, OV_16U, 4);
  Bytes buf;
  ASSERT_TRUE(ovix::imencode(".png", img, buf));
  const struct {
    int flags, type;
  } modes[] = {{ovix::kImreadUnchanged, OV_16UC4}, {ovix::kImreadGrayscale, OV_8UC1}, {ovix::kImreadColor, OV_8UC3},
               {ovix::kImreadAnyDepth, OV_16UC1}, {ovix::kImreadAnyColor, OV_8UC3},
               {ovix::kImreadAnyDepth | ovix::kImreadColor, OV_16UC3}, {ovix::kImreadLoadGdal, OV_8UC1},
               {ovix::kImreadIgnoreOrientation | ovix::kImreadColor, OV_8UC3}};
  for (const auto& m : modes) EXPECT_EQ(ovix::imdecode(buf, ovix::ImreadModes(m.flags)).type(), m.type) << m.flags;
  // Colour keeps B G R, drops alpha and the low byte.
  const ovix::Mat c = ovix::imdecode(buf, ovix::kImreadColor);
  const uint16_t* s = reinterpret_cast<const uint16_t*>(img.ptr(2));
  EXPECT_EQ(c.ptr(2)[3 * 4 + 0], s[4 * 4 + 0] >> 8);
  EXPECT_EQ(c.ptr(2)[3 * 4 + 2], s[4 * 4 + 2] >> 8);
}

// A JPEG with an EXIF block whose orientation tag is v, made by splicing an APP1 segment in.
Bytes with_orientation(const Bytes& jpeg, int v, bool big_endian) {
  Bytes exif;
  exif.reserve(64);
  for (char ch : {'E', 'x', 'i', 'f', '\0', '\0'}) exif.push_back(uint8_t(ch));
  const Bytes tiff_le = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(v), 0, 0, 0, 0, 0, 0, 0};
  const Bytes tiff_be = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, uint8_t(v), 0, 0, 0, 0, 0, 0};
  const Bytes& t = big_endian ? tiff_be : tiff_le;
  for (uint8_t b : t) exif.push_back(b);
  Bytes out;
  out.reserve(jpeg.size() + exif.size() + 8);
  for (uint8_t b : {0xFF, 0xD8, 0xFF, 0xE1}) out.push_back(b);
  out.push_back(uint8_t((exif.size() + 2) >> 8));
  out.push_back(uint8_t(exif.size() + 2));
  for (uint8_t b : exif) out.push_back(b);
  for (size_t i = 2; i < jpeg.size(); ++i) out.push_back(jpeg[i]);
  return out;
}

TEST(Imgcodecs, ExifOrientation) {
  // A 16 x 32 image: left half black, right half white, so each orientation is recognisable.
  ovix::Mat img(16, 32, OV_8UC1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) img.ptr(y)[x] = x < 16 ? 0 : 255;
  Bytes plain;
  ASSERT_TRUE(ovix::imencode(".jpg", img, plain, {ovix::kImwriteJpegQuality, 100}));
  for (bool be : {false, true}) {
    const Bytes r = with_orientation(plain, 6, be);  // rotate 90 clockwise: white ends at the bottom
    const ovix::Mat turned = ovix::imdecode(r, ovix::kImreadGrayscale);
    ASSERT_EQ(turned.rows, 32);
    ASSERT_EQ(turned.cols, 16);
    EXPECT_LT(turned.ptr(2)[8], 30);
    EXPECT_GT(turned.ptr(29)[8], 225);
    EXPECT_EQ(ovix::imdecode(r, ovix::ImreadModes(ovix::kImreadGrayscale | ovix::kImreadIgnoreOrientation)).rows, 16);
    EXPECT_EQ(ovix::imdecode(r, ovix::kImreadUnchanged).rows, 16);
    const ovix::Mat mirrored = ovix::imdecode(with_orientation(plain, 2, be), ovix::kImreadGrayscale);
    EXPECT_GT(mirrored.ptr(8)[2], 225);
  }
  // Malformed EXIF blocks answer "no orientation".
  const Bytes bad[] = {Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F},
                       Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF}, Bytes{'E', 'x'}};
  for (const Bytes& b : bad) EXPECT_EQ(ovix::codecs::exif_orientation(b.data(), b.size()), 1);
}

TEST(Imgcodecs, TruncatedAndCorruptedInputGiveEmpty) {
  for (const char* ext : {".png", ".jpg", ".tif", ".bmp"}) {
    Bytes buf;
    ASSERT_TRUE(ovix::imencode(ext, pattern(32, 32, OV_8U, 3), buf));
    for (size_t keep : {size_t(0), size_t(1), size_t(10), buf.size() / 2, buf.size() - 1}) {
      Bytes cut(buf.begin(), buf.begin() + long(keep));
      EXPECT_TRUE(ovix::imdecode(cut, ovix::kImreadUnchanged).empty()) << ext << " " << keep;
    }
  }
  Bytes png;
  ASSERT_TRUE(ovix::imencode(".png", pattern(32, 32, OV_8U, 3), png));
  png[png.size() / 2] ^= 0x55;  // inside the compressed data: the chunk CRC fails
  EXPECT_TRUE(ovix::imdecode(png, ovix::kImreadUnchanged).empty());
  EXPECT_TRUE(ovix::imdecode(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, ovix::kImreadColor).empty());
  EXPECT_TRUE(ovix::imdecode(nullptr, 10, ovix::kImreadColor).empty());
}

// Damage that libjpeg only warns about, going on with made-up blocks: each gives an empty matrix.
TEST(Imgcodecs, JpegDamagedDataIsRefused) {
  Bytes plain, restarts, progressive;
  ASSERT_TRUE(ovix::imencode(".jpg", pattern(64, 64, OV_8U, 3), plain));
  ASSERT_TRUE(ovix::imencode(".jpg", pattern(64, 64, OV_8U, 3), restarts, {ovix::kImwriteJpegRstInterval, 1}));
  ASSERT_TRUE(ovix::imencode(".jpg", pattern(64, 64, OV_8U, 3), progressive, {ovix::kImwriteJpegProgressive, 1}));
  const size_t sos = jpeg_marker(plain, 0xDA), rst = jpeg_marker(restarts, 0xD0);
  const size_t second_scan = jpeg_marker(progressive, 0xDA, jpeg_marker(progressive, 0xDA) + 2);
  ASSERT_TRUE(sos < plain.size() && rst < restarts.size() && second_scan < progressive.size());
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes cut(plain.begin(), plain.begin() + long(sos + (plain.size() - sos) / 2));  // the scan stops at EOI
  cut.insert(cut.end(), {0xFF, 0xD9});
  cases.push_back({"scan cut at a marker", cut});
  Bytes resync = restarts;  // a restart marker missing
  resync.erase(resync.begin() + long(rst), resync.begin() + long(rst) + 2);
  cases.push_back({"restart marker missing", resync});
  Bytes lost = progressive;  // the marker of a scan damaged: its header and data are skipped as junk
  lost[second_scan + 1] = 0x00;
  cases.push_back({"a scan lost", lost});
  EXPECT_FALSE(ovix::imdecode(plain, ovix::kImreadUnchanged).empty());
  EXPECT_FALSE(ovix::imdecode(restarts, ovix::kImreadUnchanged).empty());
  EXPECT_FALSE(ovix::imdecode(progressive, ovix::kImreadUnchanged).empty());
  for (const Case& c : cases) EXPECT_TRUE(ovix::imdecode(c.bytes, ovix::kImreadUnchanged).empty()) << c.what;
}

// What costs no image data reads as the clean file: bytes of no segment between the segments of
// the header, or any number of them after the last scan (camera files carry both); a segment
// between the last scan and EOI; a sequential scan header whose spectral end is not 63.  (Junk
// between two scans may be a lost scan: JpegDamagedDataIsRefused.)
TEST(Imgcodecs, JpegHarmlessDeparturesReadAsTheCleanFile) {
  const Bytes camera = fixture("jpeg-base.jpg");
  EXPECT_TRUE(same(ovix::imdecode(fixture("jpeg-junk-before-dqt.jpg"), ovix::kImreadUnchanged),
                   ovix::imdecode(camera, ovix::kImreadUnchanged)));
  Bytes progressive;
  ASSERT_TRUE(ovix::imencode(".jpg", pattern(40, 56, OV_8U, 3), progressive, {ovix::kImwriteJpegProgressive, 1}));
  for (const Bytes* clean : {&camera, static_cast<const Bytes*>(&progressive)}) {
    const ovix::Mat expected = ovix::imdecode(*clean, ovix::kImreadUnchanged);
    ASSERT_FALSE(expected.empty());
    auto before = [&](size_t at, Bytes insert) {
      Bytes b = *clean;
      b.insert(b.begin() + long(at), insert.begin(), insert.end());
      return b;
    };
    const size_t eoi = clean->size() - 2, sof = jpeg_marker(*clean, clean == &camera ? 0xC0 : 0xC2);
    ASSERT_LT(sof, eoi);
    std::vector<std::pair<std::string, Bytes>> cases = {
        {"junk before the frame header", before(sof, {0x01, 0x02, 0x03})},
        {"a comment before EOI", before(eoi, {0xFF, 0xFE, 0x00, 0x06, 'n', 'o', 't', 'e'})},
        {"an application segment before EOI", before(eoi, {0xFF, 0xE1, 0x00, 0x04, 0x00, 0x00})},
        {"junk, then a comment before EOI", before(eoi, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0x00, 0x03, 'x'})},
    };
    for (size_t n : {1, 7, 8, 64}) {
      Bytes zeros(n, 0), text(n);
      for (size_t i = 0; i < n; ++i) text[i] = uint8_t(1 + i * 37 % 254);  // no 0xFF
      cases.push_back({std::to_string(n) + " zero bytes before EOI", before(eoi, zeros)});
      cases.push_back({std::to_string(n) + " other bytes before EOI", before(eoi, text)});
    }
    if (clean == &camera) {
      const size_t sos = jpeg_marker(camera, 0xDA), se = sos + 6 + 2 * size_t(camera[sos + 4]);
      ASSERT_EQ(camera[se], 63);
      for (uint8_t end : {0, 62}) {
        Bytes b = camera;
        b[se] = end;
        cases.push_back({"spectral end " + std::to_string(end), b});
      }
    }
    for (const auto& [what, bytes] : cases)
      EXPECT_TRUE(same(ovix::imdecode(bytes, ovix::kImreadUnchanged), expected)) << what;
  }
}

// A writer fills the last byte of a scan with one bits.  Where bytes follow a scan, its blocks
// must end on that filling: a scan that ends before its data (its sync lost to damaged bytes) is
// refused, while junk after a complete scan reads (JpegHarmlessDeparturesReadAsTheCleanFile).  A
// scan that nothing but its marker follows reads whatever its filling.
TEST(Imgcodecs, JpegScanMustEndOnItsFilling) {
  for (bool progressive : {false, true}) {
    // The lowest bit of the scan's last byte is filling in a file where clearing it changes nothing.
    Bytes clean, cleared;
    ovix::Mat expected;
    for (int cols = 64; cols < 128 && cleared.empty(); cols += 8) {
      ASSERT_TRUE(
          ovix::imencode(".jpg", pattern(48, cols, OV_8U, 3), clean, {ovix::kImwriteJpegProgressive, progressive}));
      const size_t last = clean.size() - 3;
      if ((clean[last] & 1) == 0 || clean[last] == 0xFF) continue;
      Bytes b = clean;
      b[last] &= 0xFE;
      expected = ovix::imdecode(clean, ovix::kImreadUnchanged);
      if (same(ovix::imdecode(b, ovix::kImreadUnchanged), expected)) cleared = b;
    }
    ASSERT_FALSE(cleared.empty()) << progressive;
    for (size_t n : {1, 8, 16, 64}) {
      Bytes junk = cleared;
      junk.insert(junk.end() - 2, n, 0);
      EXPECT_TRUE(ovix::imdecode(junk, ovix::kImreadUnchanged).empty()) << progressive << " " << n;
      junk.insert(junk.end() - 2, {0xFF, 0xFE, 0x00, 0x03, 'x'});  // then a comment
      EXPECT_TRUE(ovix::imdecode(junk, ovix::kImreadUnchanged).empty()) << progressive << " " << n;
    }
  }
}

// A gradient with hashed noise (one or three channels).
ovix::Mat noisy_gradient(int cn) {
  ovix::Mat g(120, 160, OV_8UC1);
  for (uint32_t y = 0; y < 120; ++y)
    for (uint32_t x = 0; x < 160; ++x) {
      uint32_t h = (x * 73856093u) ^ (y * 19349663u);
      h = (h ^ (h >> 13)) * 1274126177u;
      g.ptr(int(y))[x] = uint8_t(std::min<uint32_t>((x + y) % 256 + (h >> 16) % 20, 255));
    }
  if (cn == 1) return g;
  ovix::Mat bgr(120, 160, OV_8UC3);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      bgr.ptr(y)[3 * x] = g.ptr(y)[x], bgr.ptr(y)[3 * x + 1] = g.ptr(119 - y)[x];
      bgr.ptr(y)[3 * x + 2] = g.ptr(y)[159 - x];
    }
  return bgr;
}

// A file cut short in its scan is refused, with or without an end marker; junk after a complete
// scan, before or after the end marker, reads as the clean file.
TEST(Imgcodecs, JpegCutScanRefusedAndJunkAfterTheScanReads) {
  for (int cn : {1, 3}) {
    Bytes clean;
    ASSERT_TRUE(ovix::imencode(".jpg", noisy_gradient(cn), clean));
    const ovix::Mat expected = ovix::imdecode(clean, ovix::kImreadUnchanged);
    const size_t sos = jpeg_marker(clean, 0xDA), eoi = clean.size() - 2;
    for (double part : {0.5, 0.9, 0.99}) {
      Bytes cut(clean.begin(), clean.begin() + long(sos + size_t(double(eoi - sos) * part)));
      EXPECT_TRUE(ovix::imdecode(cut, ovix::kImreadUnchanged).empty()) << cn << " " << part;
      cut.insert(cut.end(), {0xFF, 0xD9});
      EXPECT_TRUE(ovix::imdecode(cut, ovix::kImreadUnchanged).empty()) << cn << " " << part << " with EOI";
    }
    EXPECT_TRUE(ovix::imdecode(Bytes(clean.begin(), clean.end() - 2), ovix::kImreadUnchanged).empty()) << cn;
    std::vector<std::pair<std::string, Bytes>> junk;
    for (size_t n : {1, 9, 40, 200}) {
      Bytes zeros(n, 0), text(n);
      for (size_t i = 0; i < n; ++i) text[i] = uint8_t(1 + i * 37 % 254);
      junk.push_back({std::to_string(n) + " zero bytes", zeros});
      junk.push_back({std::to_string(n) + " other bytes", text});
    }
    junk.push_back({"junk, then a comment", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xFF, 0xFE, 0x00, 0x03, 'x'}});
    for (const auto& [what, bytes] : junk) {
      Bytes b = clean;
      b.insert(b.begin() + long(eoi), bytes.begin(), bytes.end());
      EXPECT_TRUE(same(ovix::imdecode(b, ovix::kImreadUnchanged), expected)) << cn << " " << what << " before EOI";
      b = clean;
      b.insert(b.end(), bytes.begin(), bytes.end());
      EXPECT_TRUE(same(ovix::imdecode(b, ovix::kImreadUnchanged), expected)) << cn << " " << what << " after EOI";
    }
  }
}

// Short junk before EOI after the scan of a flat grey image reads: its bytes decode as a few cheap
// blocks, often ending in the last byte, which is no sign of damage (the scan's blocks cost a few
// bits each).  Zeros, text and other bytes (none 0xFF), 1 to 40 of them.
TEST(Imgcodecs, JpegShortJunkAfterAFlatGreyScanReads) {
  for (int side : {8, 16, 24, 64})
    for (int level : {0, 128, 255})
      for (int quality : {75, 95, 100}) {
        ovix::Mat flat(side, side, OV_8UC1);
        for (int y = 0; y < side; ++y) std::fill_n(flat.ptr(y), side, uint8_t(level));
        Bytes clean;
        ASSERT_TRUE(ovix::imencode(".jpg", flat, clean, {ovix::kImwriteJpegQuality, quality}));
        const ovix::Mat expected = ovix::imdecode(clean, ovix::kImreadUnchanged);
        ASSERT_FALSE(expected.empty());
        for (int kind = 0; kind < 3; ++kind)
          for (size_t n = 1; n <= 40; ++n) {
            Bytes junk(n, 0);
            uint32_t x = uint32_t(side * 1000 + level);
            for (size_t i = 0; i < n; ++i) {
              x = x * 1103515245u + 12345u;
              junk[i] = kind == 0 ? 0 : kind == 1 ? uint8_t(1 + i * 37 % 254) : uint8_t((x >> 16) % 255);
            }
            Bytes b = clean;
            b.insert(b.end() - 2, junk.begin(), junk.end());
            EXPECT_TRUE(same(ovix::imdecode(b, ovix::kImreadUnchanged), expected))
                << side << " " << level << " q" << quality << " kind " << kind << " " << n << " bytes";
          }
      }
}

// img (8-bit, one or three channels) written by libjpeg with the settings set makes after its
// defaults.
template <class Set>
Bytes libjpeg_file(const ovix::Mat& img, Set&& set) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &data, &size);
  c.image_width = JDIMENSION(img.cols), c.image_height = JDIMENSION(img.rows);
  c.input_components = img.channels(), c.in_color_space = img.channels() == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  set(c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < img.rows; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(img.ptr(y));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  const Bytes file(data, data + size);
  jpeg_destroy_compress(&c);
  std::free(data);
  return file;
}

// An arithmetic coder drops the zero bytes that end its data, so the decoder legitimately meets
// EOI before the last rows of a flat bottom: such a file (written by libjpeg) decodes whole.
TEST(Imgcodecs, JpegArithmeticDataMayEndBeforeTheLastRows) {
  const int w = 256, h = 256;
  ovix::Mat img(h, w, OV_8UC1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.ptr(y)[x] = uint8_t(y < h / 2 ? (x * 7 + y * 13) ^ (x * y) : 255);
  const Bytes file = libjpeg_file(img, [](jpeg_compress_struct& c) { c.arith_code = TRUE; });
  const ovix::Mat back = ovix::imdecode(file, ovix::kImreadUnchanged);
  ASSERT_EQ(back.rows, h);
  EXPECT_GT(psnr(img, back), 30.0);
  EXPECT_EQ(back.ptr(h - 1)[w - 1], 255);
}

// A scan that codes one component alone codes only the blocks over the image, fewer than the
// MCUs of an interleaved scan hold: a flat, narrow, subsampled image in such scans (as cjpeg
// writes with optimised tables, two bits a block) is as much data as its blocks need.
TEST(Imgcodecs, JpegScansOfOneComponentRead) {
  ovix::Mat flat(40000, 8, OV_8UC3);
  for (int y = 0; y < flat.rows; ++y) std::memset(flat.ptr(y), 200, 24);
  static const jpeg_scan_info one_each[] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
  const Bytes file = libjpeg_file(flat, [](jpeg_compress_struct& c) {
    c.optimize_coding = TRUE;
    c.scan_info = one_each, c.num_scans = 3;
  });
  const ovix::Mat back = ovix::imdecode(file, ovix::kImreadUnchanged);
  ASSERT_EQ(back.rows, 40000);
  EXPECT_EQ(back.ptr(39999)[23], 200);
}

TEST(Imgcodecs, SizeLimitsHoldBeforeAllocation) {
  // A BMP header that claims 2^15 x 2^15 pixels: 2^30 pixels, refused; a smaller claim than the
  // file holds is refused too.
  Bytes bmp;
  ASSERT_TRUE(ovix::imencode(".bmp", pattern(4, 4, OV_8U, 3), bmp));
  Bytes huge = bmp;
  huge[18] = 0, huge[19] = 0x80, huge[20] = 0, huge[21] = 0;
  huge[22] = 0, huge[23] = 0x80, huge[24] = 0, huge[25] = 0;
  EXPECT_TRUE(ovix::imdecode(huge, ovix::kImreadUnchanged).empty());
  Bytes tall = bmp;
  tall[22] = 200;
  EXPECT_TRUE(ovix::imdecode(tall, ovix::kImreadUnchanged).empty());
  EXPECT_FALSE(ovix::codecs::extent_ok(1u << 15, 1u << 15, ovix::codecs::Limits()));
  EXPECT_TRUE(ovix::codecs::extent_ok((1u << 15) - 1, 1u << 15, ovix::codecs::Limits()));
  EXPECT_FALSE(ovix::codecs::extent_ok(uint64_t(1) << 31, 1, ovix::codecs::Limits()));
  EXPECT_FALSE(ovix::codecs::extent_ok(0, 5, ovix::codecs::Limits()));
  // The same through PNG's header: libpng's row arithmetic never sees the size.
  Bytes png;
  ASSERT_TRUE(ovix::imencode(".png", pattern(4, 4, OV_8U, 1), png));
  ovix::codecs::Limits small;
  small.max_pixels = 10;
  ovix::Mat out;
  EXPECT_FALSE(ovix::codecs::decode_png(png.data(), png.size(), small, out));
}

// The most compressible image data (zeros, which deflate codes at nearly its limit of 1032:1)
// still reads: the check of the compressed size against the rows it must fill leaves it room.
TEST(Imgcodecs, PngRowsAtDeflatesLimitRead) {
  ovix::Mat zeros(2048, 2048, OV_8UC1);
  std::memset(zeros.data, 0, zeros.data_byte_size());
  Bytes png;
  ASSERT_TRUE(ovix::imencode(".png", zeros, png, {ovix::kImwritePngCompression, 9}));
  ASSERT_GT(double(zeros.data_byte_size()) / double(png.size()), 1000.0);
  EXPECT_TRUE(same(ovix::imdecode(png, ovix::kImreadUnchanged), zeros));
}

// A run-length bitmap (BI_RLE8, BI_RLE4) of the given width and height (negative: top-down),
// bits per index and compression code, over the coded bytes; palette entry i is B i, G 2i + 1,
// R 255 - i.
Bytes run_length_bmp(int width, int height, uint16_t bits, uint32_t compression, const Bytes& coded) {
  const uint32_t colors = 1u << bits, offset = 14 + 40 + 4 * colors;
  Bytes b(offset, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, offset + uint32_t(coded.size()), 4), put(10, offset, 4), put(14, 40, 4);
  put(18, uint32_t(width), 4), put(22, uint32_t(height), 4), put(26, 1, 2), put(28, bits, 2);
  put(30, compression, 4), put(34, uint32_t(coded.size()), 4), put(46, colors, 4);
  for (uint32_t i = 0; i < colors; ++i) put(54 + 4 * i, i | (2 * i + 1) << 8 | (255 - i) << 16, 4);
  b.insert(b.end(), coded.begin(), coded.end());
  return b;
}

// Each case: the coded bytes and the palette indices they give, rows from the top, or nullptr
// when the file is refused.  Pixels no code reaches are entry 0.
TEST(Imgcodecs, BmpRunLengthCodes) {
  const struct {
    const char* what;
    int width, height;
    uint16_t bits;
    uint32_t compression;
    Bytes coded;
    const char* indices;
  } cases[] = {
      {"runs, an odd absolute stretch, row ends", 5, 3, 8, 1,
       {3, 1, 2, 2, 0, 0, 0, 3, 4, 5, 6, 0, 2, 7, 0, 0, 5, 9, 0, 1}, "99999/45677/11122"},
      {"a move right and up, then an early end", 5, 3, 8, 1, {1, 3, 0, 2, 2, 1, 1, 4, 0, 1}, "00000/00040/30000"},
      {"a run past the row's end is cut there", 5, 3, 8, 1, {9, 6, 0, 0, 2, 1, 0, 1}, "00000/11000/66666"},
      {"the last row without an end code", 5, 3, 8, 1, {5, 1, 0, 0, 5, 2, 0, 0, 5, 3}, "33333/22222/11111"},
      {"top-down", 3, -2, 8, 1, {3, 1, 0, 0, 3, 2, 0, 1}, "111/222"},
      {"RLE4: runs of two indices, absolute stretches of odd length", 6, 2, 4, 2,
       {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x70, 0, 0, 3, 0x9A, 0, 1}, "9a9000/123457"},
      {"RLE4: a three-index stretch in two bytes", 5, 2, 4, 2, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
       "34500/12121"},
      {"the codes end inside the bitmap", 5, 3, 8, 1, {5, 1, 0, 0, 2, 3}, nullptr},
      {"an absolute stretch past the data", 5, 3, 8, 1, {0, 4, 1, 2}, nullptr},
      {"RLE8 of 4-bit indices", 5, 3, 4, 1, {0, 1}, nullptr},
      {"RLE4 of 8-bit indices", 5, 3, 8, 2, {0, 1}, nullptr},
  };
  for (const auto& c : cases) {
    const ovix::Mat got = ovix::imdecode(run_length_bmp(c.width, c.height, c.bits, c.compression, c.coded),
                                         ovix::kImreadUnchanged);
    if (!c.indices) {
      EXPECT_TRUE(got.empty()) << c.what;
      continue;
    }
    const int rows = std::abs(c.height);
    ovix::Mat expected(rows, c.width, OV_8UC3);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x) {
        const unsigned i = unsigned(std::stoi(std::string(1, c.indices[size_t(y * (c.width + 1) + x)]), nullptr, 16));
        unsigned char* p = expected.ptr(y) + 3 * x;
        p[0] = uint8_t(i), p[1] = uint8_t(2 * i + 1), p[2] = uint8_t(255 - i);
      }
    EXPECT_TRUE(same(got, expected)) << c.what;
  }
}

TEST(Imgcodecs, WritesRefuseWhatTheFormatCannotHold) {
  const ovix::Mat f = pattern(4, 4, OV_32F, 1), w = pattern(4, 4, OV_16U, 3);
  Bytes buf = {1};
  EXPECT_FALSE(ovix::imencode(".png", f, buf));
  EXPECT_TRUE(buf.empty());
  EXPECT_FALSE(ovix::imencode(".jpg", w, buf));
  EXPECT_FALSE(ovix::imencode(".bmp", w, buf));
  EXPECT_FALSE(ovix::imencode(".gif", pattern(4, 4, OV_8U, 3), buf));
  EXPECT_FALSE(ovix::imencode(".png", ovix::Mat(), buf));
  EXPECT_FALSE(ovix::imencode(".png", pattern(4, 4, OV_8U, 2), buf));
  EXPECT_FALSE(ovix::imencode(".png", pattern(4, 4, OV_8U, 3), buf, {ovix::kImwritePngCompression}));
  EXPECT_FALSE(ovix::imencode(".tif", pattern(4, 4, OV_8U, 3), buf, {ovix::kImwriteTiffCompression, 9999}));
  EXPECT_FALSE(ovix::imwrite(std::string("/nonexistent-dir/x.png"), pattern(4, 4, OV_8U, 3)));
  EXPECT_FALSE(ovix::imwrite(std::string("/tmp/a\0b.png", 12), pattern(4, 4, OV_8U, 3)));
}

TEST(Imgcodecs, PathsAndAvailability) {
  char dir[] = "/tmp/ovix-paths-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::wstring wide = std::wstring(dir, dir + std::strlen(dir)) + L"/\x00e9t\xD83D\xDE00.png";
  const ovix::Mat img = pattern(3, 4, OV_8U, 3);
  ASSERT_TRUE(ovix::imwrite(wide, img));
  const std::string utf8 = std::string(dir) + "/\xC3\xA9t\xF0\x9F\x98\x80.png";
  EXPECT_TRUE(same(ovix::imread(utf8), img));
  EXPECT_TRUE(same(ovix::imread(wide), img));
  EXPECT_TRUE(ovix::have_image_reader(wide));
  EXPECT_TRUE(ovix::have_image_reader(utf8));
  EXPECT_FALSE(ovix::have_image_reader(std::string(dir) + "/missing.png"));
  EXPECT_TRUE(ovix::imread(std::wstring(L"/tmp/\xD800x.png")).empty());  // unpaired surrogate
  EXPECT_TRUE(ovix::imread(std::string(dir)).empty());                     // a directory
  std::remove(utf8.c_str());
  rmdir(dir);
  for (const char* n : {"a.png", "a.PNG", "b.jpg", "c.jpeg", "d.jpe", "e.tif", "f.tiff", "g.bmp", "h.dib"})
    EXPECT_TRUE(ovix::have_image_writer(std::string(n))) << n;
  for (const char* n : {"a.gif", "png", "dir.png/file", ""}) EXPECT_FALSE(ovix::have_image_writer(std::string(n))) << n;
  EXPECT_TRUE(ovix::have_image_writer(std::wstring(L"x.tif")));
}

// Inputs the fuzzers found harmful, one per fault (also in tests/fuzz/regressions/, which
// tests/fuzz/run.sh replays under the sanitizers).
TEST(Imgcodecs, FuzzRegressions) {
  const char* hex[] = {
      // TIFF strips that end past the end of the file: the memory reader answered such reads with
      // an error code, after which libtiff 4.5 cleared one byte before its buffer.  Uncompressed
      // bilevel without strip byte counts, then deflate.
      "49492a000800000008000001040001000000f901000001010400010000000500000003010300010000000100000006010300010000"
      "000100000011010400010000006e0000280016010400010000000500000017010400010000000500004e001c01030001000000010000"
      "00000000009ef449c056",
      "49492a0036000000789c012300dcfffe7805a7baf2eba3d1d1d9719f1e774e2344e3394b67d02b61140d312dbf7ec147d068"
      "5977115809000001030001000000070000000101030001000000050000005b01030001000000080000000301030001000000"
      "0800000006010300010000000100000011010400014a00000800000016010300010000000700000017010400010000002e00"
      "00001c010300010000000100000000000000",
      // 16000 samples of a pixel, 30000 rows a strip, four bytes of data: libtiff's RGBA reader
      // allocated and cleared a strip of 480 MB for a file of 126 bytes.
      "49492a000c000000000102030900000103000100000001000000010103000100000060ea000002010300010000000800000003"
      "01030001000000010000000601030001000000000000001101040001000000080000001501030001000000803e00001601030001"
      "0000003075000017010400010000000400000000000000",
  };
  // The peak resident size in KiB.
  auto peak_kib = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  const long before = peak_kib();
  for (const char* h : hex) {
    Bytes b;
    for (size_t i = 0; h[i] && h[i + 1]; i += 2) b.push_back(uint8_t(std::stoi(std::string(h + i, 2), nullptr, 16)));
    EXPECT_TRUE(ovix::imdecode(b, ovix::kImreadUnchanged).empty());
  }
  // Refusing them touches no memory in proportion to what they claim.
  EXPECT_LT(peak_kib() - before, 64 * 1024);
}

}  // namespace

namespace {

// The fuzzers' kept inputs of the image decoders (tests/fuzz/regressions/{jpeg,png,tiff,bmp}-*):
// small files whose data cannot back the image they claim, read with the library's own limits.
// Each is refused, and refusing them all costs a fresh process little memory.
TEST(Imgcodecs, KeptInputsAreRefusedWithLittleMemory) {
  const std::string dir = std::string(MERIDEX_FUZZ_DIR) + "/regressions";
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    for (const char* prefix : {"jpeg-", "png-", "tiff-", "bmp-"})
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  closedir(d);
  ASSERT_FALSE(names.empty());
  std::vector<Bytes> files;
  for (const std::string& name : names) files.push_back(read_file(dir + "/" + name));
  // One byte per file and mode: 1 when decoded.
  const ChildRun run = in_child([&] {
    Bytes decoded;
    for (const Bytes& b : files)
      for (ovix::ImreadModes mode : {ovix::kImreadUnchanged, ovix::kImreadColor})
        decoded.push_back(ovix::imdecode(b, mode).empty() ? 0 : 1);
    return decoded;
  });
  ASSERT_TRUE(run.ok && run.answer.size() == files.size() * 2);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(run.answer[2 * i], 0) << names[i] << " unchanged";
    EXPECT_EQ(run.answer[2 * i + 1], 0) << names[i] << " colour";
  }
  EXPECT_LT(run.grown_kib, 64 * 1024);
}

// A file without an image signature is not read past it: a sparse gigabyte of zeros costs no
// memory.  A file that starts like an image is read whole.
TEST(Imgcodecs, NonImageFilesAreNotReadWhole) {
  char name[] = "/tmp/ovix-not-an-image-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const bool made = write(fd, "not an image", 12) == 12 && ftruncate(fd, off_t(1) << 30) == 0;
  close(fd);
  ASSERT_TRUE(made);
  const ChildRun run = in_child([&] { return Bytes{uint8_t(ovix::imread(std::string(name)).empty())}; });
  std::remove(name);
  ASSERT_TRUE(run.ok && run.answer.size() == 1);
  EXPECT_EQ(run.answer[0], 1);
  EXPECT_LT(run.grown_kib, 64 * 1024);
  EXPECT_FALSE(ovix::have_image_reader(std::string(name)));
}

}  // namespace
