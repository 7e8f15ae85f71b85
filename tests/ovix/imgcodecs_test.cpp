#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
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

namespace {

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
  Bytes plain, restarts;
  ASSERT_TRUE(ovix::imencode(".jpg", pattern(64, 64, OV_8U, 3), plain));
  ASSERT_TRUE(ovix::imencode(".jpg", pattern(64, 64, OV_8U, 3), restarts, {ovix::kImwriteJpegRstInterval, 1}));
  auto marker = [](const Bytes& b, uint8_t code, size_t from) {
    for (size_t i = from; i + 1 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == code) return i;
    return b.size();
  };
  const size_t sof = marker(plain, 0xC0, 2), sos = marker(plain, 0xDA, 2), rst = marker(restarts, 0xD0, 2);
  ASSERT_TRUE(sof < sos && sos < plain.size() && rst < restarts.size());
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes cut(plain.begin(), plain.begin() + long(sos + (plain.size() - sos) / 2));  // the scan stops at EOI
  cut.insert(cut.end(), {0xFF, 0xD9});
  cases.push_back({"scan cut at a marker", cut});
  Bytes junk = plain;  // bytes between two segments of the header
  junk.insert(junk.begin() + long(sof), {0x01, 0x02, 0x03});
  cases.push_back({"extraneous bytes", junk});
  Bytes resync = restarts;  // a restart marker missing
  resync.erase(resync.begin() + long(rst), resync.begin() + long(rst) + 2);
  cases.push_back({"restart marker missing", resync});
  EXPECT_FALSE(ovix::imdecode(plain, ovix::kImreadUnchanged).empty());
  EXPECT_FALSE(ovix::imdecode(restarts, ovix::kImreadUnchanged).empty());
  for (const Case& c : cases) EXPECT_TRUE(ovix::imdecode(c.bytes, ovix::kImreadUnchanged).empty()) << c.what;
}

// An arithmetic coder drops the zero bytes that end its data, so the decoder legitimately meets
// EOI before the last rows of a flat bottom: such a file (written by libjpeg) decodes whole.
TEST(Imgcodecs, JpegArithmeticDataMayEndBeforeTheLastRows) {
  const int w = 256, h = 256;
  ovix::Mat img(h, w, OV_8UC1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.ptr(y)[x] = uint8_t(y < h / 2 ? (x * 7 + y * 13) ^ (x * y) : 255);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &data, &size);
  c.image_width = w, c.image_height = h, c.input_components = 1, c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  c.arith_code = TRUE;
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = img.ptr(y);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  const Bytes file(data, data + size);
  jpeg_destroy_compress(&c);
  std::free(data);
  const ovix::Mat back = ovix::imdecode(file, ovix::kImreadUnchanged);
  ASSERT_EQ(back.rows, h);
  EXPECT_GT(psnr(img, back), 30.0);
  EXPECT_EQ(back.ptr(h - 1)[w - 1], 255);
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

// The fuzzers' kept inputs of the JPEG and TIFF decoders (tests/fuzz/regressions/{jpeg,tiff}-*):
// small files whose data cannot back the image they claim, read with the library's own limits.
// Each is refused, and refusing them all costs a fresh process little memory: they are decoded
// in a child, whose peak resident size nothing earlier has raised.
TEST(Imgcodecs, KeptInputsAreRefusedWithLittleMemory) {
  const std::string dir = std::string(MERIDEX_FUZZ_DIR) + "/regressions";
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind("jpeg-", 0) == 0 || name.rfind("tiff-", 0) == 0) names.push_back(name);
  }
  closedir(d);
  ASSERT_FALSE(names.empty());
  std::vector<Bytes> files;
  for (const std::string& name : names) {
    std::ifstream f(dir + "/" + name, std::ios::binary);
    files.emplace_back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // One byte per file and mode (1 when decoded), then the growth of the peak in KiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long before = usage.ru_maxrss;
    std::vector<unsigned char> decoded;
    for (const Bytes& b : files)
      for (ovix::ImreadModes mode : {ovix::kImreadUnchanged, ovix::kImreadColor})
        decoded.push_back(ovix::imdecode(b, mode).empty() ? 0 : 1);
    getrusage(RUSAGE_SELF, &usage);
    const long grown = usage.ru_maxrss - before;
    const bool sent = write(channel[1], decoded.data(), decoded.size()) == ssize_t(decoded.size()) &&
                      write(channel[1], &grown, sizeof grown) == ssize_t(sizeof grown);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  std::vector<unsigned char> decoded(files.size() * 2);
  long grown = -1;
  size_t got = 0;
  while (got < decoded.size()) {
    const ssize_t n = read(channel[0], decoded.data() + got, decoded.size() - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  const bool complete = got == decoded.size() && read(channel[0], &grown, sizeof grown) == ssize_t(sizeof grown);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(complete && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(decoded[2 * i], 0) << names[i] << " unchanged";
    EXPECT_EQ(decoded[2 * i + 1], 0) << names[i] << " colour";
  }
  EXPECT_LT(grown, 64 * 1024);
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
  char name[] = "/tmp/ovix-strip-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  TIFFSetWarningHandler(nullptr);  // libjpeg's note that the strip holds fewer rows than declared
  TIFF* t = TIFFOpen(name, "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, declared);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.samples);
  TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, declared);
  std::vector<unsigned char> row(size_t(TIFFScanlineSize64(t)), 0);
  const uint16_t planes = c.planar == PLANARCONFIG_SEPARATE ? c.samples : 1;
  bool ok = true;
  for (uint16_t p = 0; p < planes; ++p)
    for (uint32_t y = 0; y < c.rows; ++y) ok = ok && TIFFWriteScanline(t, row.data(), y, p) >= 0;
  TIFFClose(t);
  std::ifstream f(name, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(name);
  return ok ? bytes : Bytes();
}

// The most compressible image (all zeros in one strip) decodes in every codec whose output the
// decoder bounds by the strip's bytes; the same strip under an image that claims eight times its
// rows is refused: the codecs that go on after their data ends (fax, JPEG) or the RGBA reader
// would fill the missing rows from nothing.
TEST(Imgcodecs, TiffStripsMustHoldTheRowsTheImageStates) {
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
