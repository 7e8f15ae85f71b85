// Barcode reading against symbols written by zint: every symbology at several module sizes and
// turns, clean and degraded (tilted, blurred, noised), found and read in whole scenes; the
// readers' settings and refusals; no reading in symbol-free textures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "ovix/code/code.h"
#include "symbol_images.h"

namespace {

using code_test::Look;
using code_test::Scene;
using meridex::geometry::Point2f;
using meridex::geometry::RotateRect2f;

struct Symbology {
  ovix::BarType type;
  const char* zint_name;
  const char* data;      // what zint is given
  const char* expected;  // what a reader answers
};

// Check digits included where the symbology has one, so the expected texts are fixed here.
const Symbology kSymbologies[] = {
    {ovix::kBarTypeCode128, "CODE128", "Ovix-128/test", "Ovix-128/test"},
    {ovix::kBarTypeCode39, "CODE39", "CODE39 TEST", "CODE39 TEST"},
    {ovix::kBarTypeCode93, "CODE93", "CODE93-TEST", "CODE93-TEST"},
    {ovix::kBarTypeEAN13, "EANX_CHK", "5901234123457", "5901234123457"},
    {ovix::kBarTypeEAN8, "EANX_CHK", "96385074", "96385074"},
    {ovix::kBarTypeUPCA, "UPCA_CHK", "036000291452", "036000291452"},
    {ovix::kBarTypeUPCE, "UPCE_CHK", "04252614", "04252614"},
};

class BarcodeSymbols : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!code_test::have_tool("zint")) return;
    dir = new code_test::ScratchDir;
    for (const Symbology& s : kSymbologies) symbols[s.type] = code_test::zint_symbol(*dir, s.zint_name, s.data);
  }
  static void TearDownTestSuite() {
    symbols.clear();
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (!dir) GTEST_SKIP() << "zint is not installed";
  }
  static code_test::ScratchDir* dir;
  static std::map<int, ovix::Mat> symbols;
};
code_test::ScratchDir* BarcodeSymbols::dir = nullptr;
std::map<int, ovix::Mat> BarcodeSymbols::symbols;

std::vector<Point2f> corners_of(const RotateRect2f& r) {
  const meridex::geometry::Ring2f ring = r.to_ring();
  return std::vector<Point2f>(ring.begin(), ring.end());
}

TEST_F(BarcodeSymbols, EncodersWroteEverySymbol) {
  for (const Symbology& s : kSymbologies) ASSERT_FALSE(symbols[s.type].empty()) << s.zint_name;
}

// Every symbology, found and read in whole scenes: all of the clean ones with their exact region,
// and nearly all of the degraded ones.
TEST_F(BarcodeSymbols, DetectAndDecodeReadsScenes) {
  int degraded_total = 0, degraded_read = 0;
  unsigned seed = 1;
  for (const Symbology& s : kSymbologies) {
    const ovix::Mat& symbol = symbols[s.type];
    ASSERT_FALSE(symbol.empty());
    for (int module : {2, 3, 5, 8})
      for (double degrees : {0.0, 13.0, 90.0, 160.0, 247.0})
        for (bool degraded : {false, true}) {
          Look look;
          look.module = module;
          look.degrees = degrees;
          if (degraded) {
            look.tilt = 0.17;  // about 10 degrees of tilt seen from twice the canvas' size
            look.blur_sigma = 0.3 * module;
            look.noise_sigma = 6;
          }
          const Scene scene = code_test::make_scene(symbol, look, seed++);
          ovix::BarcodeReader reader;
          std::vector<ovix::BarcodeResult> results;
          ASSERT_TRUE(reader.detect_and_decode(scene.image, results, false));
          const ovix::BarcodeResult* hit = nullptr;
          for (const ovix::BarcodeResult& r : results)
            if (r.barcode_type == s.type && r.code_string == s.expected) hit = &r;
          for (const ovix::BarcodeResult& r : results)
            EXPECT_TRUE(r.barcode_type == s.type && r.code_string == s.expected)
                << "false reading " << r.code_string << " of " << s.zint_name;
          const std::string where = std::string(s.zint_name) + " module " + std::to_string(module) + " turn " +
                                    std::to_string(int(degrees));
          if (!degraded) {
            ASSERT_NE(hit, nullptr) << where;
            EXPECT_LE(code_test::corner_distance(corners_of(hit->region), scene.corners), 2.0) << where;
            EXPECT_GE(hit->score, 0.95f) << where;
          } else {
            ++degraded_total;
            if (hit) ++degraded_read;
            else ADD_FAILURE() << "not read (degraded): " << where;
          }
        }
  }
  EXPECT_GE(degraded_read * 100, degraded_total * 99) << degraded_read << " of " << degraded_total;
}

// Light bars on a dark ground: every symbology found and read once, with its exact region, plain
// and degraded.
TEST_F(BarcodeSymbols, DetectAndDecodeReadsInvertedScenes) {
  unsigned seed = 100;
  for (const Symbology& s : kSymbologies)
    for (int module : {2, 3, 5})
      for (double degrees : {0.0, 13.0, 160.0})
        for (bool degraded : {false, true}) {
          Look look;
          look.module = module;
          look.degrees = degrees;
          look.inverted = true;
          if (degraded) {
            look.tilt = 0.17;
            look.blur_sigma = 0.3 * module;
            look.noise_sigma = 6;
          }
          const Scene scene = code_test::make_scene(symbols[s.type], look, seed++);
          ovix::BarcodeReader reader;
          std::vector<ovix::BarcodeResult> results;
          ASSERT_TRUE(reader.detect_and_decode(scene.image, results, false));
          const std::string where = std::string(s.zint_name) + " module " + std::to_string(module) + " turn " +
                                    std::to_string(int(degrees)) + (degraded ? " degraded" : "");
          ASSERT_EQ(results.size(), 1u) << where;
          EXPECT_EQ(results[0].barcode_type, s.type) << where;
          EXPECT_EQ(results[0].code_string, s.expected) << where;
          if (!degraded) {
            EXPECT_LE(code_test::corner_distance(corners_of(results[0].region), scene.corners), 2.0) << where;
          }
        }
}

TEST_F(BarcodeSymbols, TypeListFiltersTheReading) {
  const Scene scene = code_test::make_scene(symbols[ovix::kBarTypeCode39], Look{3}, 7);
  ovix::BarcodeReader reader;
  std::vector<RotateRect2f> regions;
  ASSERT_TRUE(reader.detect(scene.image, regions));
  ASSERT_EQ(regions.size(), 1u);
  ovix::BarcodeResult result;
  reader.set_barcode_types({ovix::kBarTypeCode128});
  EXPECT_FALSE(reader.decode(scene.image, regions[0], result));
  EXPECT_EQ(result.barcode_type, ovix::kBarTypeNone);
  EXPECT_FALSE(result.error_msg.empty());
  reader.set_barcode_types({ovix::kBarTypeCode128, ovix::kBarTypeNone});  // None: every type
  EXPECT_TRUE(reader.decode(scene.image, regions[0], result));
  EXPECT_EQ(result.barcode_type, ovix::kBarTypeCode39);
  EXPECT_EQ(result.code_string, "CODE39 TEST");
}

TEST_F(BarcodeSymbols, DecodeTakesTheRegionEitherWayRound) {
  const Scene scene = code_test::make_scene(symbols[ovix::kBarTypeCode128], Look{3, 30.0}, 3);
  ovix::BarcodeReader reader;
  std::vector<RotateRect2f> regions;
  ASSERT_TRUE(reader.detect(scene.image, regions));
  ASSERT_FALSE(regions.empty());
  const RotateRect2f r = regions[0];
  for (const RotateRect2f& given :
       {r, RotateRect2f(r.center, meridex::geometry::Size2f(r.size.h, r.size.w),
                        meridex::geometry::Radian(r.radian.radian + 1.5707964f)),
        RotateRect2f(r.center, r.size, meridex::geometry::Radian(r.radian.radian + 3.1415927f))}) {
    ovix::BarcodeResult result;
    ASSERT_TRUE(reader.decode(scene.image, given, result));
    EXPECT_EQ(result.code_string, "Ovix-128/test");
    EXPECT_LE(code_test::corner_distance(corners_of(result.region), scene.corners), 2.0);
  }
}

TEST_F(BarcodeSymbols, SingleTypeReaderReadsItsTypeOnly) {
  const Scene scene = code_test::make_scene(symbols[ovix::kBarTypeCode128], Look{2}, 5);
  ovix::BarcodeReader finder;
  std::vector<RotateRect2f> regions;
  ASSERT_TRUE(finder.detect(scene.image, regions));
  ASSERT_FALSE(regions.empty());
  ovix::OvvBarcodeReader reader;
  EXPECT_EQ(reader.get_barcode_type(), ovix::kBarTypeCode128);
  ovix::BarcodeResult result;
  EXPECT_TRUE(reader.decode(scene.image, regions[0], result));
  EXPECT_EQ(result.code_string, "Ovix-128/test");
  EXPECT_FALSE(reader.set_barcode_type(ovix::kBarTypeNone));
  EXPECT_FALSE(reader.set_barcode_type(static_cast<ovix::BarType>(9)));
  EXPECT_EQ(reader.get_barcode_type(), ovix::kBarTypeCode128);
  ASSERT_TRUE(reader.set_barcode_type(ovix::kBarTypeCode39));
  EXPECT_FALSE(reader.decode(scene.image, regions[0], result));
  EXPECT_EQ(result.barcode_type, ovix::kBarTypeNone);
}

// The score is the share of the scan lines across the bars that read the symbol on their own:
// all of them on a clean symbol, with or without its printed text (lines through the text and
// the EAN and UPC guard bars below the data bars do not count), whether read in a region given
// around all of its marks, in a roomy one (the blank lines beyond the bars do not count) or found
// in the scene (once, also when a stripe parts it); fewer as a light stripe across the middle of
// the bars covers more of their height.  A stripe over the tops of the bars leaves a symbol of shorter bars, clean as far as
// the image shows: it still scores 1.
TEST_F(BarcodeSymbols, ScoreFallsAsTheSymbolDegrades) {
  for (bool human_readable : {false, true})
    for (const Symbology& s : kSymbologies)
      for (bool middle : {false, true}) {
        SCOPED_TRACE(std::string(s.zint_name) + (human_readable ? " with text" : "") +
                     (middle ? ", stripe across the middle" : ", stripe over the tops"));
        const ovix::Mat symbol =
            human_readable ? code_test::zint_symbol(*dir, s.zint_name, s.data, "", true) : symbols[s.type];
        ASSERT_FALSE(symbol.empty());
        float last = 2.0f;
        for (double covered : {0.0, 0.3, 0.7}) {
          SCOPED_TRACE(covered);
          const int module = 3;
          const int bars = code_test::kZintBarModules * module;  // the bars' height, pixels
          Scene scene = code_test::make_scene(symbol, Look{module}, 21);
          // The region of all the symbol's marks, the text included, and one with as many blank
          // rows again above and below.
          const Point2f a = scene.corners[0], c = scene.corners[2];
          const RotateRect2f tight(Point2f((a.x + c.x) / 2, (a.y + c.y) / 2),
                                   meridex::geometry::Size2f(c.x - a.x, c.y - a.y));
          RotateRect2f roomy = tight;
          roomy.size.h = std::min<float>(2 * tight.size.h, scene.image.rows - 2);
          const int y0 = static_cast<int>(std::ceil(a.y)) + (middle ? static_cast<int>((1 - covered) / 2 * bars) : 0);
          const int y1 = y0 + static_cast<int>(covered * bars);
          for (int y = y0; y < y1; ++y)
            for (int x = static_cast<int>(a.x) - 2; x <= static_cast<int>(c.x) + 2; ++x) scene.image.ptr(y)[x] = 230;
          ovix::BarcodeReader reader;
          for (int lines : {16, 64}) {
            SCOPED_TRACE(lines);
            ASSERT_TRUE(reader.set_num_scanlines(lines));
            ovix::BarcodeResult result, in_roomy;
            ASSERT_TRUE(reader.decode(scene.image, tight, result)) << result.error_msg;
            EXPECT_EQ(result.code_string, s.expected);
            ASSERT_TRUE(reader.decode(scene.image, roomy, in_roomy)) << in_roomy.error_msg;
            EXPECT_EQ(in_roomy.code_string, s.expected);
            // In the roomy region half as many lines cross the bars, each a coarser part of them.
            EXPECT_NEAR(in_roomy.score, result.score, 0.1 + 2.0 / lines);
            // Found in the scene: one result, the symbol's, whose parts a stripe across the
            // middle leaves on either side, scored alike (while the parts are tall enough to be
            // found: 15 % of the bars' height, 18 pixels, is not).
            if (covered < 0.5) {
              std::vector<ovix::BarcodeResult> found;
              ASSERT_TRUE(reader.detect_and_decode(scene.image, found, false));
              ASSERT_EQ(found.size(), 1u);
              EXPECT_EQ(found[0].code_string, s.expected);
              EXPECT_NEAR(found[0].score, result.score, 0.1 + 2.0 / lines);
            }
            if (covered == 0) {
              EXPECT_GE(result.score, 0.95f);
            }
            if (!middle) {
              EXPECT_GE(result.score, 0.95f);
            } else if (lines == 16) {
              EXPECT_LT(result.score, last);
              EXPECT_NEAR(result.score, 1 - covered, 0.15);
              last = result.score;
            }
          }
        }
      }
  // No reading, no score.
  ovix::BarcodeReader reader;
  ovix::BarcodeResult result;
  result.score = 0.5f;
  const ovix::Mat blank(60, 200, OV_8UC1, ovix::Scalar(200));
  EXPECT_FALSE(reader.decode(blank, RotateRect2f(Point2f(100, 30), meridex::geometry::Size2f(150, 40)), result));
  EXPECT_EQ(result.score, 0.0f);
}

// The quiet zone: a symbol cut tight at its bars reads when none is required; when one is, it
// reads with the encoder's frame and not once a dark block stands right beside the bars.
TEST_F(BarcodeSymbols, QuietZoneRule) {
  Scene scene = code_test::make_scene(symbols[ovix::kBarTypeCode128], Look{3}, 11);
  const Point2f a = scene.corners[0], c = scene.corners[2];
  const RotateRect2f tight(Point2f((a.x + c.x) / 2, (a.y + c.y) / 2),
                           meridex::geometry::Size2f(c.x - a.x, c.y - a.y));
  ovix::OvvBarcodeReader reader;
  ovix::BarcodeResult result;
  EXPECT_TRUE(reader.decode(scene.image, tight, result));
  reader.set_enable_quiet_zone(true);
  EXPECT_TRUE(reader.get_enable_quiet_zone());
  EXPECT_TRUE(reader.decode(scene.image, tight, result)) << result.error_msg;
  // A dark block four modules after the last bar.
  for (int y = static_cast<int>(a.y); y <= static_cast<int>(c.y); ++y)
    for (int x = static_cast<int>(c.x) + 12; x < static_cast<int>(c.x) + 18; ++x) scene.image.ptr(y)[x] = 40;
  EXPECT_FALSE(reader.decode(scene.image, tight, result));
  reader.set_enable_quiet_zone(false);
  EXPECT_TRUE(reader.decode(scene.image, tight, result));
}

TEST_F(BarcodeSymbols, Code39Options) {
  ovix::Mat checked = code_test::zint_symbol(*dir, "CODE39", "ABC123", "--vers=1");  // with its check character
  ovix::Mat extended = code_test::zint_symbol(*dir, "EXCODE39", "Ab+c");
  ASSERT_FALSE(checked.empty());
  ASSERT_FALSE(extended.empty());
  auto read = [](const ovix::Mat& symbol, ovix::BarCheckSumType check, bool full_ascii, std::string& text) {
    const Scene scene = code_test::make_scene(symbol, Look{3}, 1);
    ovix::BarcodeReader reader;
    auto param = std::make_shared<ovix::BarDecodeParamCode39>();
    param->check_sum_character = check;
    param->full_ascii = full_ascii;
    EXPECT_TRUE(reader.set_decode_param(param));
    EXPECT_EQ(reader.get_decode_param(ovix::kBarTypeCode39), param);
    reader.set_barcode_types({ovix::kBarTypeCode39});
    std::vector<ovix::BarcodeResult> results;
    reader.detect_and_decode(scene.image, results, false);
    text = results.empty() ? "<none>" : results[0].code_string;
  };
  std::string text;
  read(checked, ovix::kBarCheckSumTypeCheckNone, false, text);
  const std::string with_check = text;
  ASSERT_EQ(with_check.size(), 7u);
  EXPECT_EQ(with_check.substr(0, 6), "ABC123");
  read(checked, ovix::kBarCheckSumTypeVerify, false, text);
  EXPECT_EQ(text, "ABC123");
  read(checked, ovix::kBarCheckSumTypeVerifyAndTransmit, false, text);
  EXPECT_EQ(text, with_check);
  // Without its check character the symbol fails verification.
  read(symbols[ovix::kBarTypeCode39], ovix::kBarCheckSumTypeVerify, false, text);
  EXPECT_EQ(text, "<none>");
  read(extended, ovix::kBarCheckSumTypeCheckNone, true, text);
  EXPECT_EQ(text, "Ab+c");
  read(extended, ovix::kBarCheckSumTypeCheckNone, false, text);
  EXPECT_NE(text, "Ab+c");
}

// A region larger than the image, around it or past it on one axis: the image counts as light
// ground beyond its border, and the part of the region over the image reads.
TEST_F(BarcodeSymbols, DecodeReadsTheRegionPartOverTheImage) {
  const Scene scene = code_test::make_scene(symbols[ovix::kBarTypeEAN13], Look{3}, 31);
  const Point2f middle((scene.image.cols - 1) / 2.0f, (scene.image.rows - 1) / 2.0f);
  const struct {
    float wide, tall, radians;
  } kRegions[] = {{1.0f, 1.0f, 0.0f}, {1.99f, 1.99f, 0.0f}, {2.01f, 2.01f, 0.0f}, {3.0f, 3.0f, 0.0f},
                  {4.0f, 1.0f, 0.0f}, {1.0f, 4.0f, 0.0f},   {3.0f, 3.0f, 0.3f},   {5.0f, 0.5f, 0.0f}};
  ovix::BarcodeReader reader;
  for (const auto& r : kRegions) {
    SCOPED_TRACE(std::to_string(r.wide) + " x " + std::to_string(r.tall) + " turned " + std::to_string(r.radians));
    const RotateRect2f given(middle, meridex::geometry::Size2f(r.wide * scene.image.cols, r.tall * scene.image.rows),
                             meridex::geometry::Radian(r.radians));
    ovix::BarcodeResult result;
    ASSERT_TRUE(reader.decode(scene.image, given, result)) << result.error_msg;
    EXPECT_EQ(result.code_string, "5901234123457");
    // (Lines of a region turned against the bars cross them askew: fewer read on their own.)
    if (r.radians == 0.0f) {
      EXPECT_GE(result.score, 0.95f);
    }
    EXPECT_LE(code_test::corner_distance(corners_of(result.region), scene.corners), 2.0);
  }
  // A region wholly beside the image still has nothing to read.
  ovix::BarcodeResult result;
  EXPECT_FALSE(reader.decode(scene.image,
                             RotateRect2f(Point2f(-3.0f * scene.image.cols, middle.y),
                                          meridex::geometry::Size2f(4.0f * scene.image.cols, 40.0f)),
                             result));
  EXPECT_EQ(result.error_msg, "the region lies outside the image");
}

// Two like symbols, side by side or one above the other (with or without their printed text,
// together taller than they are long), are answered twice, each over its own bars; the parts a
// cover leaves of one symbol are answered once (ScoreFallsAsTheSymbolDegrades).
TEST_F(BarcodeSymbols, DetectAndDecodeAnswersTwoLikeSymbolsTwice) {
  const struct {
    bool stacked, human_readable;
    int gap;  // modules between the two symbols' frames
  } kPairs[] = {{false, false, 4}, {true, false, 30}, {true, false, 16}, {true, true, 12}, {true, true, 20}};
  for (const auto& pair : kPairs) {
    SCOPED_TRACE(std::string(pair.stacked ? "stacked" : "side by side") + (pair.human_readable ? " with text" : "") +
                 ", gap " + std::to_string(pair.gap));
    const ovix::Mat one = pair.human_readable ? code_test::zint_symbol(*dir, "EANX_CHK", "5901234123457", "", true)
                                              : symbols[ovix::kBarTypeEAN13];
    ASSERT_FALSE(one.empty());
    const int rows = pair.stacked ? 2 * one.rows + pair.gap : one.rows;
    const int cols = pair.stacked ? one.cols : 2 * one.cols + pair.gap;
    ovix::Mat two(rows, cols, OV_8UC1, ovix::Scalar::all(255));
    for (int k = 0; k < 2; ++k) {
      const int y0 = pair.stacked ? k * (one.rows + pair.gap) : 0, x0 = pair.stacked ? 0 : k * (one.cols + pair.gap);
      for (int y = 0; y < one.rows; ++y) std::copy(one.ptr(y), one.ptr(y) + one.cols, two.ptr(y0 + y) + x0);
    }
    const Scene scene = code_test::make_scene(two, Look{3}, 41);
    ovix::BarcodeReader reader;
    std::vector<ovix::BarcodeResult> found;
    ASSERT_TRUE(reader.detect_and_decode(scene.image, found, false));
    ASSERT_EQ(found.size(), 2u);
    for (const ovix::BarcodeResult& r : found) {
      EXPECT_EQ(r.code_string, "5901234123457");
      EXPECT_GE(r.score, 0.95f);
    }
    // Each over one symbol: the two regions' centres lie a symbol apart.
    const double apart = std::hypot(found[0].region.center.x - found[1].region.center.x,
                                    found[0].region.center.y - found[1].region.center.y);
    EXPECT_NEAR(apart, 3.0 * (pair.stacked ? one.rows + pair.gap : one.cols + pair.gap), 6.0);
  }
}

// No reading in symbol-free textures: noise, stripes of random widths in patches, text-like
// strokes, gradients.
TEST(BarcodeReader, NoReadingWithoutSymbols) {
  std::mt19937 rng(42);
  for (int scene = 0; scene < 12; ++scene) {
    ovix::Mat image(600, 700, OV_8UC1);
    std::uniform_int_distribution<int> level(0, 255), width(1, 12);
    for (int y = 0; y < image.rows; ++y) {
      unsigned char* p = image.ptr(y);
      for (int x = 0; x < image.cols; ++x) {
        switch (scene % 4) {
          case 0: p[x] = static_cast<unsigned char>(level(rng)); break;
          case 1: p[x] = static_cast<unsigned char>((x * 255) / image.cols); break;
          default: p[x] = 200; break;
        }
      }
    }
    if (scene % 4 >= 2) {
      // Patches of parallel stripes of random widths (barcode-like, but no symbol).
      for (int patch = 0; patch < 4; ++patch) {
        const int x0 = 40 + patch * 160, y0 = 60 + (patch % 2) * 250;
        int x = x0;
        bool dark = true;
        while (x < x0 + 140) {
          const int w = width(rng);
          for (int y = y0; y < y0 + 180; ++y)
            for (int k = x; k < std::min(x + w, x0 + 140); ++k) image.ptr(y)[k] = dark ? 30 : 220;
          x += w;
          dark = !dark;
        }
      }
    }
    ovix::BarcodeReader reader;
    reader.set_decode_model_type(ovix::kBarDecodeModelTypeAdvance);
    std::vector<ovix::BarcodeResult> results;
    ASSERT_TRUE(reader.detect_and_decode(image, results, false));
    EXPECT_TRUE(results.empty()) << "scene " << scene << ": " << results[0].code_string;
  }
}

TEST(BarcodeReader, Settings) {
  ovix::BarcodeReader reader;
  EXPECT_TRUE(reader.get_barcode_types().empty());
  EXPECT_EQ(reader.get_decode_model_type(), ovix::kBarDecodeModelTypeStandard);
  EXPECT_EQ(reader.get_num_scanlines(), 16);
  EXPECT_FALSE(reader.set_num_scanlines(0));
  EXPECT_FALSE(reader.set_num_scanlines(257));
  EXPECT_TRUE(reader.set_num_scanlines(1));
  EXPECT_EQ(reader.get_num_scanlines(), 1);
  // Parameter objects: shared, one per type; Code 39 needs its own class.
  for (int t = ovix::kBarTypeCode128; t <= ovix::kBarTypeUPCE; ++t) {
    auto p = reader.get_decode_param(static_cast<ovix::BarType>(t));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, t);
  }
  EXPECT_FALSE(reader.get_decode_param(ovix::kBarTypeNone));
  EXPECT_FALSE(reader.get_decode_param(static_cast<ovix::BarType>(8)));
  EXPECT_FALSE(reader.set_decode_param(nullptr));
  auto base = std::make_shared<ovix::BarDecodeParam>();
  EXPECT_FALSE(reader.set_decode_param(base));  // kBarTypeNone
  base->type = ovix::kBarTypeCode39;
  EXPECT_FALSE(reader.set_decode_param(base));
  base->type = ovix::kBarTypeEAN8;
  EXPECT_TRUE(reader.set_decode_param(base));
  EXPECT_EQ(reader.get_decode_param(ovix::kBarTypeEAN8), base);
  // Copies of a reader share it.
  ovix::BarcodeReader copy = reader;
  copy.set_num_scanlines(5);
  EXPECT_EQ(reader.get_num_scanlines(), 5);
}

TEST(BarcodeReader, RefusesUnusableInput) {
  ovix::BarcodeReader reader;
  std::vector<RotateRect2f> regions = {RotateRect2f()};
  std::vector<ovix::BarcodeResult> results(2);
  ovix::BarcodeResult result;
  const RotateRect2f region(Point2f(20, 20), meridex::geometry::Size2f(30, 10));
  for (const ovix::Mat& bad : {ovix::Mat(), ovix::Mat(40, 40, OV_16UC1, ovix::Scalar::all(0)),
                               ovix::Mat(40, 40, OV_8UC2, ovix::Scalar::all(0)),
                               ovix::Mat(40, 40, OV_32FC1, ovix::Scalar::all(0))}) {
    EXPECT_FALSE(reader.detect(bad, regions));
    EXPECT_FALSE(reader.detect_and_decode(bad, results, true));
    EXPECT_FALSE(reader.decode(bad, region, result));
    EXPECT_FALSE(result.error_msg.empty());
  }
  const ovix::Mat image(40, 40, OV_8UC3, ovix::Scalar::all(128));
  EXPECT_TRUE(reader.detect(image, regions));
  EXPECT_TRUE(regions.empty());
  for (const RotateRect2f& bad :
       {RotateRect2f(), RotateRect2f(Point2f(NAN, 3), meridex::geometry::Size2f(30, 10)),
        RotateRect2f(Point2f(3, 3), meridex::geometry::Size2f(1e9f, 10)),
        RotateRect2f(Point2f(3, 3), meridex::geometry::Size2f(30, 10), meridex::geometry::Radian(INFINITY)),
        RotateRect2f(Point2f(-1e6f, 3), meridex::geometry::Size2f(30, 10))}) {
    EXPECT_FALSE(reader.decode(image, bad, result));
    EXPECT_EQ(result.barcode_type, ovix::kBarTypeNone);
  }
}

}  // namespace
