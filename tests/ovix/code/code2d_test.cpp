// 2-D code decoding against symbols written by python3-qrcode (QR) and dmtxwrite (DataMatrix):
// given rings around symbols scaled, turned, tilted, blurred, noised, inverted and mirrored;
// polarity, mirroring, training, the time limit and the refusals.

#include <gtest/gtest.h>

#include <cereal/details/helpers.hpp>

#include "ovix/code/code.h"
#include "ovix/serialize.h"
#include "symbol_images.h"

namespace {

using code_test::Look;
using code_test::Scene;
using meridex::geometry::Point2f;
using meridex::geometry::Ring2f;

// Checks the 2-D code decoders end to end and then their settings and stored form. External
// encoders draw one QR and one DataMatrix symbol for the suite; each test using them puts them
// into synthetic scenes whose true corners are known, builds rings from those corners and compares
// the decoder's text, status and boundary with what was drawn. Tests that need a symbol skip when
// its matrix is empty, so a machine without the encoders still passes. The remaining tests use
// flat images or none, and the archive tests pin the exact bytes a decoder is saved as.
const char kQrText[] = "https://example.org/ovix?q=2D&n=42";
const char kDmText[] = "OVIX DataMatrix 0123456789";

// Takes iterators rather than a container so that callers can pass part of a ring or a reversed
// one, as the region test does with its three-corner and turned rings.
template <class It>
Ring2f ring_from(It begin, It end) {
  Ring2f ring;
  for (It i = begin; i != end; ++i) ring.push_back(*i);
  return ring;
}
Ring2f ring_of(const std::vector<Point2f>& corners) { return ring_from(corners.begin(), corners.end()); }

// The ring moved outward by `by` pixels from its centre at every corner.
Ring2f grown(const std::vector<Point2f>& corners, float by) {
  Point2f c(0, 0);
  // The centre is the mean of the corners with the divisor fixed at 4, so the input must hold
  // exactly four points.
  for (const Point2f& p : corners) c = Point2f(c.x + p.x / 4, c.y + p.y / 4);
  Ring2f ring;
  for (const Point2f& p : corners) {
    // The shift runs along the line from the centre to the corner, not square to the edges. For a
    // corner 10 right and 10 below the centre, d is about 14.1, so by = 4 moves it about 2.8 on
    // each axis. A negative `by` pulls the corners inward; a corner lying on the centre would
    // divide by zero.
    const float dx = p.x - c.x, dy = p.y - c.y, d = std::hypot(dx, dy);
    ring.emplace_back(p.x + dx / d * by, p.y + dy / d * by);
  }
  return ring;
}

// The symbols are static because running the encoders starts outside processes: they are drawn
// once and shared by the tests, which must treat them as read-only. A matrix stays empty when its
// encoder is absent or fails, and that emptiness is what the tests check before skipping.
class Code2DSymbols : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new code_test::ScratchDir;
    if (code_test::have_python_module("qrcode")) qr = code_test::qr_symbol(*dir, kQrText);
    if (code_test::have_tool("dmtxwrite")) dm = code_test::dm_symbol(*dir, kDmText);
  }
  static void TearDownTestSuite() {
    qr.release();
    dm.release();
    // Deleting the folder object also removes the encoders' files from disk; the symbols were
    // already read into memory, so no test depends on the files by then.
    delete dir;
  }
  static code_test::ScratchDir* dir;
  static ovix::Mat qr, dm;
};
code_test::ScratchDir* Code2DSymbols::dir = nullptr;
ovix::Mat Code2DSymbols::qr, Code2DSymbols::dm;

// Points at the fixture's matrix instead of copying it; `qr` picks the decoder class and the rules
// that differ between the symbologies.
struct Kind {
  const char* name;
  ovix::Mat* symbol;
  const char* text;
  bool qr;
};

TEST_F(Code2DSymbols, ReadsTransformedSymbolsInTheirRings) {
  if (qr.empty() || dm.empty()) GTEST_SKIP() << "python3-qrcode or dmtxwrite is not installed";
  int degraded_total = 0, degraded_read = 0;
  // Seeds the noise and also steers the ring offset below. It advances once per scene, so each
  // scene has its own repeatable noise, and adding or reordering cases changes the noise and
  // offset of those after it.
  unsigned seed = 1;
  for (const Kind& kind : {Kind{"QR", &qr, kQrText, true}, Kind{"DM", &dm, kDmText, false}})
    for (int module : {2, 3, 5, 8})
      for (double degrees : {0.0, 17.0, 90.0, 200.0})
        for (int variant = 0; variant < 4; ++variant) {
          // 0 clean; 1 degraded; 2 degraded and inverted; 3 mirrored (clean)
          Look look;
          look.module = module;
          look.degrees = degrees;
          const bool degraded = variant == 1 || variant == 2;
          if (degraded) {
            look.tilt = 0.17;
            // Blur grows with the module so that the symbol is equally hard at each scale: sigma
            // is 0.6 pixels at module 2 and 2.4 at module 8. The noise stays fixed in gray levels.
            look.blur_sigma = 0.3 * module;
            look.noise_sigma = 6;
          }
          look.inverted = variant == 2;
          look.mirrored = variant == 3;
          const Scene scene = code_test::make_scene(*kind.symbol, look, seed++);
          // A fresh decoder for each scene keeps what was trained on a mirrored sample from
          // carrying over to the next one.
          std::unique_ptr<ovix::Code2DDecoderBase> decoder;
          if (kind.qr) {
            decoder = std::make_unique<ovix::QRCodeDecoder>();
          } else {
            decoder = std::make_unique<ovix::DMCodeDecoder>();
          }
          if (look.mirrored && !kind.qr) {
            // DataMatrix is read mirrored only when asked: train on the sample first.
            std::vector<std::string> infos;
            ASSERT_TRUE(decoder->train({scene.image}, {ring_of(scene.corners)}, infos));
            // Training answers with one message per sample, and an empty message means that the
            // sample was accepted.
            EXPECT_EQ(infos, std::vector<std::string>{""});
          }
          // A ring up to one module off the symbol's edges, outward or inward.
          const float off = (seed % 3 == 0 ? -0.8f : 0.8f) * module;
          std::vector<ovix::Code2DResult> results;
          ASSERT_TRUE(decoder->execute(scene.image, {grown(scene.corners, off)}, results));
          ASSERT_EQ(results.size(), 1u);
          const ovix::Code2DResult& r = results[0];
          const std::string where = std::string(kind.name) + " module " + std::to_string(module) + " turn " +
                                    std::to_string(int(degrees)) + " variant " + std::to_string(variant);
          // Both parts are needed: a result marked valid with the wrong text is not a success, and
          // is reported below as a false reading.
          const bool ok = r.valid && r.code_string == kind.text;
          if (ok) {
            EXPECT_EQ(r.info, ovix::Code2DReaderInfos::kSuccess);
            EXPECT_EQ(std::string(r.raw_result.begin(), r.raw_result.end()), kind.text);
            ASSERT_EQ(r.boundary.size(), 4u);
            // The reader places a mirrored DataMatrix to within a module.
            const double tolerance = look.mirrored && !kind.qr ? std::max(2.0, 1.0 * module) : 2.0;
            if (!degraded) {
              // The distance is the smallest over all starting corners and both directions, so
              // this checks where the boundary lies, not the order of its points. Degraded scenes
              // are checked for their text alone.
              EXPECT_LE(code_test::corner_distance(std::vector<Point2f>(r.boundary.begin(), r.boundary.end()),
                                                   scene.corners),
                        tolerance)
                  << where;
            }
          } else {
            EXPECT_FALSE(r.valid && r.code_string != kind.text) << "false reading at " << where;
          }
          if (!degraded) {
            EXPECT_TRUE(ok) << where;
          } else {
            ++degraded_total;
            degraded_read += ok;
            if (!ok) ADD_FAILURE() << "not read (degraded): " << where;
          }
        }
  // The loops make 128 scenes, 64 of them degraded, so the ratio needs all 64: 63 reads would give
  // 6300 against 6336.
  EXPECT_GE(degraded_read * 100, degraded_total * 99) << degraded_read << " of " << degraded_total;
}

TEST_F(Code2DSymbols, PolarityLimitsWhatReads) {
  if (dm.empty()) GTEST_SKIP() << "dmtxwrite is not installed";
  Look look;
  look.module = 4;
  look.inverted = true;
  const Scene scene = code_test::make_scene(dm, look, 3);
  ovix::DMCodeDecoder decoder;
  std::vector<ovix::Code2DResult> results;
  decoder.set_polarity(ovix::Code2DPolarity::kDarkInLight);
  // The call returns true although nothing is read: the return value speaks for the input, and the
  // outcome of each ring is in its result.
  ASSERT_TRUE(decoder.execute(scene.image, {ring_of(scene.corners)}, results));
  EXPECT_FALSE(results[0].valid);
  EXPECT_EQ(results[0].info, ovix::Code2DReaderInfos::kDecodeFailure);
  decoder.set_polarity(ovix::Code2DPolarity::kLightInDark);
  EXPECT_EQ(decoder.get_polarity(), ovix::Code2DPolarity::kLightInDark);
  ASSERT_TRUE(decoder.execute(scene.image, {ring_of(scene.corners)}, results));
  EXPECT_TRUE(results[0].valid);
  // Training finds the polarity by itself; resetting forgets it.
  decoder.set_polarity(ovix::Code2DPolarity::kDarkInLight);
  std::vector<std::string> infos;
  // Training starts from the polarity that has just failed on this scene, so success shows that it
  // searches beyond the current setting and then stores what it found.
  EXPECT_TRUE(decoder.train({scene.image}, {ring_of(scene.corners)}, infos));
  EXPECT_EQ(decoder.get_polarity(), ovix::Code2DPolarity::kLightInDark);
  EXPECT_TRUE(decoder.trained);
  decoder.reset_trained_params();
  // Resetting goes back to the default polarity, not to the one set before training.
  EXPECT_EQ(decoder.get_polarity(), ovix::Code2DPolarity::kAnyPolarity);
  EXPECT_FALSE(decoder.trained);
}

TEST_F(Code2DSymbols, QrModelTypeChoosesTheSymbology) {
  if (qr.empty() || dm.empty()) GTEST_SKIP() << "python3-qrcode or dmtxwrite is not installed";
  // `Look{3}` fills the first member, giving 3 pixels per module and defaults for the rest:
  // upright, sharp and dark on light.
  const Scene q = code_test::make_scene(qr, Look{3}, 1);
  const Scene d = code_test::make_scene(dm, Look{3}, 2);
  ovix::QRCodeDecoder decoder;
  std::vector<ovix::Code2DResult> results;
  decoder.execute(d.image, {ring_of(d.corners)}, results);
  EXPECT_FALSE(results[0].valid);
  // The model type replaces the symbology rather than adding one: after this call the same decoder
  // reads the DataMatrix scene and no longer the QR scene.
  decoder.set_model_type(ovix::Code2DModelType::kDMECC200);
  decoder.execute(d.image, {ring_of(d.corners)}, results);
  EXPECT_TRUE(results[0].valid);
  decoder.execute(q.image, {ring_of(q.corners)}, results);
  EXPECT_FALSE(results[0].valid);
  ovix::DMCodeDecoder dm_decoder;
  dm_decoder.execute(q.image, {ring_of(q.corners)}, results);
  EXPECT_FALSE(results[0].valid);
}

// Each ring must get its result at its own index, and an unusable ring must not stop or disturb
// the others. The good ring therefore stands both first and last, with the bad ones between.
TEST_F(Code2DSymbols, ResultsFollowTheRegionsOneByOne) {
  if (dm.empty()) GTEST_SKIP() << "dmtxwrite is not installed";
  const Scene scene = code_test::make_scene(dm, Look{3}, 4);
  ovix::OvvCode2DDecoder decoder;
  const Ring2f good = ring_of(scene.corners);
  const Ring2f three = ring_from(good.begin(), good.begin() + 3);
  Ring2f crossed = good;
  // Swapping two neighbouring corners makes the outline cross itself like a bow tie, though each
  // point is still a true corner.
  std::swap(crossed[1], crossed[2]);
  const Ring2f outside = {{-50, -50}, {-40, -50}, {-40, -40}, {-50, -40}};
  const Ring2f nan_ring = {{NAN, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Four points on one line: the right count, but no area.
  const Ring2f flat = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  // A well-formed ring over blank canvas, which must be told apart from the refused ones: it is
  // searched and answers kDecodeFailure, not kInvalidROI.
  const Ring2f empty_area = {{20, 20}, {60, 20}, {60, 60}, {20, 60}};
  std::vector<ovix::Code2DResult> results;
  ASSERT_TRUE(decoder.execute(scene.image, {good, three, crossed, outside, nan_ring, flat, empty_area, good}, results));
  ASSERT_EQ(results.size(), 8u);
  EXPECT_TRUE(results[0].valid);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FALSE(results[i].valid) << i;
    EXPECT_EQ(results[i].info, ovix::Code2DReaderInfos::kInvalidROI) << i;
  }
  EXPECT_EQ(results[6].info, ovix::Code2DReaderInfos::kDecodeFailure);
  EXPECT_TRUE(results[7].valid);
  // Clockwise or counter-clockwise, either corner first.
  Ring2f turned = ring_from(good.rbegin(), good.rend());
  // Reversing gives bottom-left, bottom-right, top-right, top-left; rotating by one then starts
  // the ring at the bottom-right, so both direction and first corner differ from `good`.
  std::rotate(turned.begin(), turned.begin() + 1, turned.end());
  ASSERT_TRUE(decoder.execute(scene.image, {turned}, results));
  EXPECT_TRUE(results[0].valid);
}

TEST_F(Code2DSymbols, TimeLimitAnswersTimeout) {
  if (dm.empty()) GTEST_SKIP() << "dmtxwrite is not installed";
  const Scene scene = code_test::make_scene(dm, Look{3}, 4);
  ovix::DMCodeDecoder decoder;
  EXPECT_EQ(decoder.get_time_limit(), 0);
  decoder.set_time_limit(1);
  EXPECT_EQ(decoder.get_time_limit(), 1);
  // Many rings that do not read: the limit ends the run, the rest answer kTimeout.
  const Ring2f blank = {{2, 2}, {40, 2}, {40, 40}, {2, 40}};
  // The count has to be large enough for the work to outlast the limit on a fast machine; with few
  // rings the run could finish in time and the check on the last result would fail.
  std::vector<Ring2f> rings(400, blank);
  std::vector<ovix::Code2DResult> results;
  ASSERT_TRUE(decoder.execute(scene.image, rings, results));
  ASSERT_EQ(results.size(), rings.size());
  // Just the last result is checked, since the ring at which the limit strikes depends on the
  // machine's speed. The results still match the rings in number.
  EXPECT_EQ(results.back().info, ovix::Code2DReaderInfos::kTimeout);
  // Zero, the default, lifts the limit, and the same decoder reads again: an expired run leaves
  // nothing behind.
  decoder.set_time_limit(0);
  ASSERT_TRUE(decoder.execute(scene.image, {ring_of(scene.corners)}, results));
  EXPECT_TRUE(results[0].valid);
}

TEST(Code2DDecoder, RefusesUnusableInput) {
  ovix::DMCodeDecoder decoder;
  const Ring2f ring = {{2, 2}, {30, 2}, {30, 30}, {2, 30}};
  // Starts with three entries while two rings are passed, so the size check below proves that a
  // refused call still resizes the results to one per ring.
  std::vector<ovix::Code2DResult> results(3);
  // An empty image, then one wrong in depth, one in channel count and one in element type. The
  // three-channel 8-bit image further down is accepted.
  for (const ovix::Mat& bad : {ovix::Mat(), ovix::Mat(40, 40, OV_16UC1, ovix::Scalar::all(0)),
                               ovix::Mat(40, 40, OV_8UC4, ovix::Scalar::all(0)),
                               ovix::Mat(40, 40, OV_32FC1, ovix::Scalar::all(0))}) {
    EXPECT_FALSE(decoder.execute(bad, {ring, ring}, results));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].info, ovix::Code2DReaderInfos::kInvalidImageType);
  }
  const ovix::Mat image(40, 40, OV_8UC3, ovix::Scalar::all(200));
  // With no rings the call fails even on a good image, and results left from the previous call are
  // cleared.
  EXPECT_FALSE(decoder.execute(image, {}, results));
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(decoder.execute(image, {ring}, results));
  EXPECT_EQ(results[0].info, ovix::Code2DReaderInfos::kDecodeFailure);
  std::vector<std::string> infos;
  EXPECT_FALSE(decoder.train({image}, {}, infos));
  EXPECT_FALSE(infos.empty());
  // A flat image has nothing to learn from: the sample gets a message saying so, and the decoder
  // stays untrained.
  EXPECT_FALSE(decoder.train({image}, {ring}, infos));
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_FALSE(infos[0].empty());
  EXPECT_FALSE(decoder.trained);
}

TEST(Code2DDecoder, ModuleWidthRange) {
  ovix::QRCodeDecoder decoder;
  int lo = 0, hi = 0;
  decoder.get_module_width_range(lo, hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-1, -1));
  EXPECT_TRUE(decoder.set_module_width_range(2, 9));
  decoder.get_module_width_range(lo, hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(2, 9));
  // Refused in turn: a zero lower end with a large upper one, a zero lower end alone, ends in the
  // wrong order, and an upper end of 101.
  for (auto bad : {std::make_pair(0, 200), std::make_pair(0, 5), std::make_pair(5, 4), std::make_pair(1, 101)})
    EXPECT_FALSE(decoder.set_module_width_range(bad.first, bad.second));
  // A refused range must leave the last accepted one in place, not fall back to the default.
  decoder.get_module_width_range(lo, hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(2, 9));
}

TEST(Code2DValues, Defaults) {
  const ovix::Code2DDecoderParameter p;
  EXPECT_EQ(p.same_class_count, 0);
  EXPECT_EQ(p.version, -1);
  EXPECT_EQ(p.polarity, ovix::Code2DPolarity::kAnyPolarity);
  EXPECT_EQ(p.module_width_range, ovix::Range(-1, -1));
  EXPECT_EQ(p.control_bit, ovix::Code2DPreProcessControlBit::kbyDeepNet);
  EXPECT_EQ(p.increment, -1);
  EXPECT_FALSE(p.mirrory);
  EXPECT_EQ(p.amplification, 1.0f);
  EXPECT_EQ(p.reduction, -1.0f);
  const ovix::ECB e(1, 2, 3, 4);
  // The sum shows that all four constructor arguments are stored, whatever their order.
  EXPECT_EQ(e.number_total_codewords + e.number_data_codewords + e.capacity_correctable_error + e.p_value, 10);
}

}  // namespace

namespace {

// Copies the bytes out, because callers pass the temporary returned by `pop_buffer`. Unsigned
// elements let values such as 0xFD compare directly with the expected table.
std::vector<unsigned char> bytes_of(const ovix::serialize::Buffer& b) {
  return std::vector<unsigned char>(b.data(), b.data() + b.byte_size());
}

// Pins the order, width and little-endian form of the stored fields, so that saved decoders stay
// readable. Nearly every field gets a value unlike its default, so one that is skipped or swapped
// shows up.
TEST(Code2DDecoderArchive, Layout) {
  ovix::DMCodeDecoder dm;
  dm.trained = true;
  dm.params.version = 7;
  dm.params.polarity = ovix::Code2DPolarity::kLightInDark;
  dm.params.mirrory = true;
  dm.params.module_width_range = ovix::Range(2, 9);
  dm.params.control_bit = ovix::Code2DPreProcessControlBit::kWhole;
  dm.params.amplification = 1.5f;
  dm.params.reduction = 0.25f;
  dm.params.increment = -3;
  dm.params.same_class_count = 5;  // not stored
  dm.time_limit = 300;
  ovix::serialize::BinaryOutputArchive out;
  out & dm;
  const std::vector<unsigned char> bytes = bytes_of(out.pop_buffer());
  // 42 bytes in all: the 4-byte version word and 38 bytes of fields, the 38 that the sizes in the
  // next test build on. Negative numbers are in two's complement, so -3 is 0xFFFFFFFD, lowest byte
  // first.
  const std::vector<unsigned char> expected = {
      0, 0, 0, 0,                               // version word
      1,                                        // trained
      7, 0, 0, 0,                               // version
      1, 0, 0, 0,                               // polarity
      1,                                        // mirrory
      2, 0, 0, 0, 9, 0, 0, 0,                   // module width range
      1, 0, 0, 0,                               // control bit
      0x00, 0x00, 0xC0, 0x3F,                   // amplification 1.5f
      0x00, 0x00, 0x80, 0x3E,                   // reduction 0.25f
      0xFD, 0xFF, 0xFF, 0xFF,                   // increment -3
      0x2C, 0x01, 0, 0};                        // time limit 300
  EXPECT_EQ(bytes, expected);

  ovix::serialize::Buffer again;
  again.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ovix::serialize::BinaryInputArchive in_dm(again);
  ovix::DMCodeDecoder back;
  in_dm & back;
  // Nothing left over means that the reader takes exactly the bytes the writer produced.
  EXPECT_EQ(in_dm.remaining(), 0u);
  EXPECT_TRUE(back.trained);
  EXPECT_EQ(back.params.version, 7);
  EXPECT_EQ(back.params.polarity, ovix::Code2DPolarity::kLightInDark);
  EXPECT_TRUE(back.params.mirrory);
  EXPECT_EQ(back.params.module_width_range, ovix::Range(2, 9));
  EXPECT_EQ(back.params.control_bit, ovix::Code2DPreProcessControlBit::kWhole);
  EXPECT_EQ(back.params.amplification, 1.5f);
  EXPECT_EQ(back.params.reduction, 0.25f);
  EXPECT_EQ(back.params.increment, -3);
  // The 5 set before saving does not come back; a fresh decoder keeps its default.
  EXPECT_EQ(back.params.same_class_count, 0);
  EXPECT_EQ(back.get_time_limit(), 300);
}

// An archive writes a class's version word at the first object of that class and omits it for
// later ones, so an object's size depends on what went before it. The sizes below show which
// classes share a word.
TEST(Code2DDecoderArchive, EachClassHasItsOwnVersionEntry) {
  ovix::OvvCode2DDecoder ovv;
  ovix::DMCodeDecoder dm;
  ovix::QRCodeDecoder qr;
  ovix::serialize::BinaryOutputArchive out;
  out & ovv;
  std::vector<unsigned char> first = bytes_of(out.pop_buffer());
  ASSERT_EQ(first.size(), 4u + 4u + 38u);  // its own version word and the DataMatrix decoder's
  EXPECT_EQ(std::vector<unsigned char>(first.begin(), first.begin() + 8), std::vector<unsigned char>(8, 0));
  // The same archive is used again after `pop_buffer`, and `ovv` takes its full 46 bytes once
  // more, so popping also forgets which version words were written.
  out & ovv & dm & qr;
  const ovix::Code2DDecoderBase& base = dm;
  // Saved through the base reference, the object counts as a class of its own and gets its own
  // version word, although the DataMatrix decoder's is already in the archive.
  out & base;
  // ovv: 4 + 4 + 38; dm after it: 38; qr: 4 + 38; the base: 4 + 38.
  EXPECT_EQ(out.pop_buffer().byte_size(), 46u + 38u + 42u + 42u);
  // A short input fails with the read error and keeps what was read.
  ovix::serialize::BinaryInputArchive in(reinterpret_cast<const char*>(first.data()), 20);
  // Of the 20 bytes, 8 are version words and 10 hold the trained flag, version, polarity and
  // mirror flag. The remaining 2 are too few for the first number of the module width range, so
  // reading throws there.
  EXPECT_THROW(in & ovv, cereal::Exception);
}

}  // namespace
