#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ovix/region/label.h"

namespace mg = meridex::geometry;
using ovix::extend::KeyPoint;
using ovix::extend::Label;
using ovix::extend::LabelRegion;

namespace {

mg::Polygon2f square(float x, float y, float side) {
  mg::Polygon2f p;
  p.outer = mg::Ring2f{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  return p;
}

// A document with every field set, strings holding bytes of every kind.
Label full_document() {
  Label label;
  label.dataset_type = static_cast<Label::DataSetType>(7);
  label.img_size = ovix::Size2d(640.25, 1e300);
  label.name = std::string("na\0me:3 \n", 9);
  label.score = 0.1f;
  LabelRegion r;
  r.polygon = square(1.5f, -2.25f, 3);
  r.polygon.inners.push_back(mg::Ring2f{{2, -1}, {3, -1}, {3, 0}});
  r.angle = -std::numeric_limits<float>::infinity();
  r.score = std::numeric_limits<float>::denorm_min();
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
  r.key_points = {kp, KeyPoint()};
  label.regions = {r, LabelRegion()};
  label.masks = {square(0, 0, 1)};
  label.hardcases = {square(5, 5, 2), mg::Polygon2f()};
  label.origin_result = "{\"json\": 1}\r\n";
  label.ext_info = {{"x", "1"}, {"y", "2"}};
  return label;
}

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
  EXPECT_EQ(back.serialize_to_string(), text);
  Label empty;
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
  std::vector<std::string> bad = {
      "",
      "ovlabel 2\n",
      text.substr(0, text.size() - 1) + " extra\n",
      "ovlabel 1\ndataset_type 99999999999\n",
  };
  // Every cut of the document, and every count inflated beyond the bytes that follow.
  for (size_t n = 0; n + 1 < text.size(); n += 7) bad.push_back(text.substr(0, n));
  std::string huge = Label().serialize_to_string();
  huge.replace(huge.find("regions 0"), 9, "regions 4000000000000");
  bad.push_back(huge);
  std::string long_name = Label().serialize_to_string();
  long_name.replace(long_name.find("name 0:"), 7, "name 99999999999999999999:");
  bad.push_back(long_name);
  std::string big_score = Label().serialize_to_string();
  big_score.replace(big_score.find("score 0"), 7, "score 1e39");
  bad.push_back(big_score);
  for (const std::string& data : bad) {
    Label target = label;
    EXPECT_FALSE(target.parse_from_data(data)) << data.substr(0, 40);
    expect_same(target, label);
  }
  // Only the bytes given are read.
  Label target;
  EXPECT_FALSE(target.parse_from_data(text.data(), text.size() - 2));
  EXPECT_TRUE(target.parse_from_data(text.data(), text.size()));
  EXPECT_FALSE(target.parse_from_data(nullptr, 5));
}

// The fuzzer's kept inputs (tests/fuzz/corpus/label) and the inputs that once failed it
// (tests/fuzz/regressions/label-*), checked as the fuzz target checks them.
TEST(LabelDocument, FuzzInputsReplay) {
  int accepted = 0, refused = 0;
  for (const std::string dir : {"/corpus/label", "/regressions"}) {
    const std::string path = std::string(MERIDEX_FUZZ_DIR) + dir;
    DIR* d = opendir(path.c_str());
    ASSERT_NE(d, nullptr) << path;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name[0] == '.' || (dir == "/regressions" && name.rfind("label-", 0) != 0)) continue;
      std::ifstream f(path + "/" + name, std::ios::binary);
      const std::string input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      Label label;
      label.name = "before";
      const std::string before = label.serialize_to_string();
      if (label.parse_from_data(input.data(), input.size())) {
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
