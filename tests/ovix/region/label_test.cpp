/*
 * Checks the text form of a Label from both sides: what is written must read back equal, and text
 * that is refused must leave the target as it was. A filled sample document and a set of
 * field-by-field comparers serve the first tests. Those comparers use ==, so the tests of extreme
 * numbers compare bit patterns instead. Malformed inputs are made by replacing a known piece of a
 * serialized default document, which ties the tests to the exact spelling of that text. Stored
 * fuzz inputs are replayed under the same two rules.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "ovix/region/label.h"

namespace mg = meridex::geometry;
using ovix::extend::KeyPoint;
using ovix::extend::Label;
using ovix::extend::LabelRegion;

namespace {

// Lists the four corners once, without repeating the first: square(0, 0, 1) gives (0,0), (1,0),
// (1,1), (0,1).
mg::Polygon2f square(float x, float y, float side) {
  mg::Polygon2f p;
  p.outer = mg::Ring2f{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  return p;
}

// A document with every field set, strings holding bytes of every kind.
Label full_document() {
  Label label;
  // Cast from a plain number, since the round trip has to keep the stored value, not a name for
  // it.
  label.dataset_type = static_cast<Label::DataSetType>(7);
  label.img_size = ovix::Size2d(640.25, 1e300);
  // The explicit length 9 is needed: without it the string would end at the zero byte, after "na".
  // The colon, digit, space and newline also occur in the text format itself, so a reader that
  // looked for a delimiter instead of counting bytes would go astray here.
  label.name = std::string("na\0me:3 \n", 9);
  // 0.1 has no exact float, so the text must carry enough digits to give back the same value.
  label.score = 0.1f;
  LabelRegion r;
  r.polygon = square(1.5f, -2.25f, 3);
  r.polygon.inners.push_back(mg::Ring2f{{2, -1}, {3, -1}, {3, 0}});
  r.angle = -std::numeric_limits<float>::infinity();
  r.score = std::numeric_limits<float>::denorm_min();
  // The space ends the hex escape; a letter from a to f in its place would be taken into it. These
  // bytes are not valid UTF-8.
  r.name = "\xff\xfe region";
  r.ext_info = {{"", "empty key"}, {"k", std::string(3, '\0')}};
  KeyPoint kp;
  kp.point_feat.pt = mg::Point2f(1.0f / 3, 2);
  kp.point_feat.angle = M_PI;
  kp.point_feat.magnitude = 5e-324;
  kp.point_feat.is_mod_180 = true;
  kp.point_feat.size = ovix::Size2d(3, 4);
  kp.point_feat.pyr_level = -2;
  kp.name = "tip";
  kp.ext_info = {{"a", "b"}};
  // A default element after a filled one shows that empty strings and lists keep their place in
  // the text.
  r.key_points = {kp, KeyPoint()};
  label.regions = {r, LabelRegion()};
  label.masks = {square(0, 0, 1)};
  label.hardcases = {square(5, 5, 2), mg::Polygon2f()};
  label.origin_result = "{\"json\": 1}\r\n";
  label.ext_info = {{"x", "1"}, {"y", "2"}};
  return label;
}

// The size assertion must come before the loop, which indexes b by a's length. A failing ASSERT
// leaves just this helper, so the callers carry on with their other comparisons.
void expect_same_ring(const mg::Ring2f& a, const mg::Ring2f& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
  }
}

void expect_same_polygon(const mg::Polygon2f& a, const mg::Polygon2f& b) {
  expect_same_ring(a.outer, b.outer);
  ASSERT_EQ(a.inners.size(), b.inners.size());
  for (size_t i = 0; i < a.inners.size(); ++i) expect_same_ring(a.inners[i], b.inners[i]);
}

// Numbers are compared with ==, under which a NaN never matches and -0.0 equals 0.0. Documents
// passed here must therefore hold no NaN.
void expect_same(const Label& a, const Label& b) {
  EXPECT_EQ(a.dataset_type, b.dataset_type);
  EXPECT_EQ(a.img_size.width, b.img_size.width);
  EXPECT_EQ(a.img_size.height, b.img_size.height);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.score, b.score);
  ASSERT_EQ(a.regions.size(), b.regions.size());
  for (size_t i = 0; i < a.regions.size(); ++i) {
    const LabelRegion &r = a.regions[i], &s = b.regions[i];
    expect_same_polygon(r.polygon, s.polygon);
    EXPECT_EQ(r.angle, s.angle);
    EXPECT_EQ(r.score, s.score);
    EXPECT_EQ(r.name, s.name);
    EXPECT_EQ(r.ext_info, s.ext_info);
    ASSERT_EQ(r.key_points.size(), s.key_points.size());
    for (size_t j = 0; j < r.key_points.size(); ++j) {
      const ovix::PointFeat &f = r.key_points[j].point_feat, &g = s.key_points[j].point_feat;
      EXPECT_EQ(f.pt.x, g.pt.x);
      EXPECT_EQ(f.pt.y, g.pt.y);
      EXPECT_EQ(f.angle, g.angle);
      EXPECT_EQ(f.magnitude, g.magnitude);
      EXPECT_EQ(f.weight, g.weight);
      EXPECT_EQ(f.score, g.score);
      EXPECT_EQ(f.is_mod_180, g.is_mod_180);
      EXPECT_EQ(f.size.width, g.size.width);
      EXPECT_EQ(f.size.height, g.size.height);
      EXPECT_EQ(f.pyr_level, g.pyr_level);
      EXPECT_EQ(r.key_points[j].name, s.key_points[j].name);
      EXPECT_EQ(r.key_points[j].ext_info, s.key_points[j].ext_info);
    }
  }
  ASSERT_EQ(a.masks.size(), b.masks.size());
  for (size_t i = 0; i < a.masks.size(); ++i) expect_same_polygon(a.masks[i], b.masks[i]);
  ASSERT_EQ(a.hardcases.size(), b.hardcases.size());
  for (size_t i = 0; i < a.hardcases.size(); ++i) expect_same_polygon(a.hardcases[i], b.hardcases[i]);
  EXPECT_EQ(a.origin_result, b.origin_result);
  EXPECT_EQ(a.ext_info, b.ext_info);
}

}  // namespace

TEST(LabelDocument, EveryFieldRoundTrips) {
  const Label label = full_document();
  const std::string text = label.serialize_to_string();
  Label back;
  ASSERT_TRUE(back.parse_from_data(text));
  expect_same(back, label);
  // Writing again must give the same text, which also catches what == overlooks, such as the sign
  // of a zero.
  EXPECT_EQ(back.serialize_to_string(), text);
  Label empty;
  // back still holds the full document here, so this passes only if parsing replaces the old lists
  // and strings instead of adding to them.
  ASSERT_TRUE(back.parse_from_data(Label().serialize_to_string()));
  expect_same(back, empty);

  const std::string path = ::testing::TempDir() + "label_round_trip.ovlabel";
  ASSERT_TRUE(label.save_to_file(path));
  Label from_file;
  ASSERT_TRUE(from_file.parse_from_file(path));
  expect_same(from_file, label);
  std::remove(path.c_str());
  EXPECT_FALSE(from_file.parse_from_file(path));
  EXPECT_FALSE(label.save_to_file(::testing::TempDir() + "no/such/folder/x.ovlabel"));
}

TEST(LabelDocument, MalformedDataIsRefusedAndLeavesTheDocument) {
  const Label label = full_document();
  const std::string text = label.serialize_to_string();
  // The last literal is a number too large for 32 bits. The cuts added below advance by 7 and stop
  // at least two bytes short of the whole: a text of 100 bytes would give cuts of 0, 7, ... 98.
  std::vector<std::string> bad = {
      "",
      "ovlabel 2\n",
      text.substr(0, text.size() - 1) + " extra\n",
      "ovlabel 1\ndataset_type 99999999999\n",
  };
  // Every cut of the document, and every count inflated beyond the bytes that follow.
  for (size_t n = 0; n + 1 < text.size(); n += 7) bad.push_back(text.substr(0, n));
  // If the searched text were missing, find would return npos and replace would throw, so a change
  // of format cannot quietly turn this into a test of valid data. The same holds for the
  // replacements below.
  std::string huge = Label().serialize_to_string();
  huge.replace(huge.find("regions 0"), 9, "regions 4000000000000");
  bad.push_back(huge);
  // This length is above 2^64 - 1 (18446744073709551615), so it overflows even a 64-bit count.
  std::string long_name = Label().serialize_to_string();
  long_name.replace(long_name.find("name 0:"), 7, "name 99999999999999999999:");
  bad.push_back(long_name);
  std::string big_score = Label().serialize_to_string();
  big_score.replace(big_score.find("score 0"), 7, "score 1e39");
  bad.push_back(big_score);
  for (const std::string& data : bad) {
    // Each input gets a fresh copy of a filled document, so a partial write shows up and cannot
    // carry over to the next input.
    Label target = label;
    EXPECT_FALSE(target.parse_from_data(data)) << data.substr(0, 40);
    expect_same(target, label);
  }
  // Only the bytes given are read.
  Label target;
  // The two missing bytes still follow in memory, so a reader that ran past the given size would
  // find a complete document and succeed.
  EXPECT_FALSE(target.parse_from_data(text.data(), text.size() - 2));
  EXPECT_TRUE(target.parse_from_data(text.data(), text.size()));
  EXPECT_FALSE(target.parse_from_data(nullptr, 5));
}

// The fuzzer's kept inputs (tests/fuzz/corpus/label) and the inputs that once failed it
// (tests/fuzz/regressions/label-*), checked as the fuzz target checks them.
TEST(LabelDocument, FuzzInputsReplay) {
  // The counts prove that both branches ran; otherwise folders without matching files would pass.
  int accepted = 0, refused = 0;
  for (const std::string dir : {"/corpus/label", "/regressions"}) {
    const std::string path = std::string(MERIDEX_FUZZ_DIR) + dir;
    DIR* d = opendir(path.c_str());
    ASSERT_NE(d, nullptr) << path;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // The dot check also skips the "." and ".." entries that readdir returns. The regressions
      // folder is filtered by prefix, the corpus folder is not.
      if (name[0] == '.' || (dir == "/regressions" && name.rfind("label-", 0) != 0)) continue;
      std::ifstream f(path + "/" + name, std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      const std::string input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      Label label;
      // A name that differs from the default makes a refusal that cleared the document visible.
      label.name = "before";
      const std::string before = label.serialize_to_string();
      if (label.parse_from_data(input.data(), input.size())) {
        // The first rewrite is the reference, not the input, because accepted input may be spelled
        // differently from what is written, as "NaN" or surplus digits are.
        const std::string once = label.serialize_to_string();
        Label again;
        EXPECT_TRUE(again.parse_from_data(once)) << name;
        EXPECT_EQ(again.serialize_to_string(), once) << name;
        ++accepted;
      } else {
        EXPECT_EQ(label.serialize_to_string(), before) << name;
        ++refused;
      }
    }
    closedir(d);
  }
  EXPECT_GT(accepted, 1);
  EXPECT_GT(refused, 0);
}

namespace {

// T is named by the caller and Bits deduced from the literal. Bits must be at least as wide as T,
// since sizeof v bytes are read from it. memcpy keeps the pattern without breaking the aliasing
// rules.
template <class T, class Bits>
T from_bits(Bits bits) {
  T v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
// Picks uint32_t for a 4-byte type and uint64_t otherwise, so NaNs and signed zeros can be
// compared exactly.
template <class T>
auto bits_of(T v) {
  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

// Extreme numbers in every float and double field come back bit for bit: the range ends, the
// smallest subnormals, infinities, and NaNs of either sign with their payloads (signalling ones
// included).
TEST(LabelDocument, ExtremeNumbersRoundTripBitForBit) {
  using F = std::numeric_limits<float>;
  using D = std::numeric_limits<double>;
  const std::vector<float> floats = {F::max(), -F::max(), F::denorm_min(), -F::min(), F::infinity(), -F::infinity(),
                                     F::quiet_NaN(), -F::quiet_NaN(), from_bits<float>(0x7fc00001u),
                                     from_bits<float>(0xffbfffffu), from_bits<float>(0x7f800001u), -0.0f};
  const std::vector<double> doubles = {D::max(), D::denorm_min(), -D::infinity(), D::quiet_NaN(), -D::quiet_NaN(),
                                       from_bits<double>(0x7ff0000000000001ull),
                                       from_bits<double>(0xfff8deadbeef0001ull), -0.0};
  for (size_t i = 0; i < floats.size(); ++i) {
    const float f = floats[i];
    // The 12 floats outnumber the 8 doubles, so the index wraps: i = 8 uses doubles[0] again.
    const double d = doubles[i % doubles.size()];
    Label label;
    label.score = f;
    label.img_size = ovix::Size2d(d, d);
    LabelRegion r;
    r.polygon.outer = {{f, f}, {1, f}};
    r.angle = r.score = f;
    KeyPoint kp;
    kp.point_feat.pt = mg::Point2f(f, f);
    kp.point_feat.angle = kp.point_feat.magnitude = kp.point_feat.weight = kp.point_feat.score = d;
    kp.point_feat.size = ovix::Size2d(d, d);
    r.key_points = {kp};
    label.regions = {r};
    label.masks = {r.polygon};
    const std::string text = label.serialize_to_string();
    Label back;
    ASSERT_TRUE(back.parse_from_data(text)) << text;
    // Equal texts alone would not show a payload lost on the first write, hence the bit
    // comparisons that follow.
    EXPECT_EQ(back.serialize_to_string(), text);
    const LabelRegion& s = back.regions.at(0);
    const ovix::PointFeat& g = s.key_points.at(0).point_feat;
    for (float v : {back.score, s.angle, s.score, s.polygon.outer.at(0).x, s.polygon.outer.at(1).y,
                    back.masks.at(0).outer.at(0).y, g.pt.x, g.pt.y}) {
      EXPECT_EQ(bits_of(v), bits_of(f)) << text;
    }
    for (double v : {back.img_size.width, back.img_size.height, g.angle, g.magnitude, g.weight, g.score, g.size.width}) {
      EXPECT_EQ(bits_of(v), bits_of(d)) << text;
    }
  }
}

// Float fields read their digits rounded to float: digits beyond FLT_MAX that round to it are
// read, those that round beyond the range are refused, and so is a NaN written out of form.
TEST(LabelDocument, FloatFieldsReadTheirDigitsRoundedToFloat) {
  const std::string blank = Label().serialize_to_string();
  // Works on a copy of blank each time, so cases do not affect one another.
  const auto with_score = [&blank](const std::string& score) {
    std::string text = blank;
    text.replace(text.find("score 0"), 7, "score " + score);
    return text;
  };
  struct Case {
    std::string score;
    bool read;
    uint32_t bits;
  };
  // FLT_MAX is about 3.40282347e38 and the rounding limit about 3.40282357e38, so 3.40282356e38 is
  // read as FLT_MAX and 3.4028236e38 is refused, while 1e-50 simply becomes 0. A NaN payload fills
  // the 23 fraction bits: nan(0x1) gives 0x7f800000 | 1. Zero is refused, as that pattern is
  // infinity, and 0x800000 needs a 24th bit. In refused rows the bits are not looked at.
  const std::vector<Case> cases = {
      {"3.40282347e+38", true, 0x7f7fffffu},   {"3.4028235e38", true, 0x7f7fffffu},
      {"-3.40282356e38", true, 0xff7fffffu},   {"3.4028236e38", false, 0},
      {"1e39", false, 0},                      {"1e-50", true, 0},
      {"inf", true, 0x7f800000u},              {"-nan", true, 0xffc00000u},
      {"NaN", true, 0x7fc00000u},              {"nan(0x1)", true, 0x7f800001u},
      {"-nan(0x7FFFFF)", true, 0xffffffffu},   {"nan(0x0)", false, 0},
      {"nan(0x800000)", false, 0},             {"nan(0x)", false, 0},
      {"nan(12)", false, 0},                   {"nanx", false, 0},
  };
  for (const Case& c : cases) {
    Label label;
    // Differs from the score in the text, so an untouched field can be told from one that was
    // read.
    label.score = 5;
    EXPECT_EQ(label.parse_from_data(with_score(c.score)), c.read) << c.score;
    if (c.read) {
      EXPECT_EQ(bits_of(label.score), c.bits) << c.score;
    } else {
      EXPECT_EQ(label.score, 5) << c.score;
    }
  }
  // A double field takes the wider payloads, a float field refuses them.
  std::string wide = blank;
  // The 13 hex digits fill a double's 52 fraction bits: 0x7ff0000000000000 | 0x8000000000001 gives
  // the pattern expected below.
  wide.replace(wide.find("img_size 0 0"), 12, "img_size nan(0x8000000000001) 0");
  Label label;
  ASSERT_TRUE(label.parse_from_data(wide));
  EXPECT_EQ(bits_of(label.img_size.width), 0x7ff8000000000001ull);
  EXPECT_FALSE(label.parse_from_data(with_score("nan(0x8000000000001)")));
}
