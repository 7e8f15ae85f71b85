// The multi-image container: round trips through strings and files for every depth, the checks
// on the images it keeps, and the reader's refusal of malformed forms (which leave it unchanged).

#include <dirent.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ovix/imgcodecs/imgcodecs.h"
#include "support/builders.h"

namespace {

using ovix::test::same;

using ovix::Mat;
using ovix::extend::OvImage;

// The seed is advanced once per byte, with unsigned wraparound, and bits 23 to 30 become the pixel
// byte; seed 1 gives 1103527590 >> 23 = 131 first. Floating-point depths thus receive arbitrary
// bit patterns, not just ordinary numbers.
Mat pattern(int rows, int cols, int type, unsigned seed) {
  Mat m(rows, cols, type);
  for (int y = 0; y < rows; ++y)
    for (size_t i = 0; i < size_t(cols) * m.elem_size(); ++i)
      m.ptr(y)[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
  return m;
}

// Lists are equal when they have the same length and match image by image in order; each pair goes
// to the imported overload for single images.
bool same(const std::vector<Mat>& a, const std::vector<Mat>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

TEST(OvImage, StringRoundTripsEveryDepthAndChannelCountAsAscii) {
  for (int depth = OV_8U; depth <= OV_16F; ++depth)
    for (int cn : {1, 2, 3, 4, 7}) {
      // Widths 1 to 3 cover every base64 remainder; a region of a larger image is not continuous.
      for (int cols : {1, 2, 3, 5}) {
        // The image is two columns wider than the region, which leaves one foreign column on each
        // side. A writer that ignored the row step would put those pixels into the text.
        const Mat whole = pattern(4, cols + 2, OV_MAKETYPE(depth, cn), unsigned(depth * 31 + cn * 7 + cols));
        // The second image takes its type from the first and has the region's size, as set_images
        // demands of a list.
        const std::vector<Mat> images = {whole.col_range(1, cols + 1), pattern(4, cols, whole.type(), 99)};
        OvImage a;
        ASSERT_TRUE(a.set_images(images));
        const std::string text = a.serialize_to_string();
        // The loop variable is unsigned so that bytes from 0x80 up fail the range test as large
        // values and are printed as such.
        for (unsigned char c : text) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
        OvImage b;
        ASSERT_TRUE(b.parse_from_string(text)) << depth << " " << cn << " " << cols;
        EXPECT_TRUE(same(b.get_images(), images)) << depth << " " << cn << " " << cols;
        // Writing the parsed images again must give the same text, so the form does not depend on
        // whether the pixels came from a region or from the parser.
        EXPECT_EQ(b.serialize_to_string(), text);
      }
    }
}

TEST(OvImage, TheStoredFormIsTheDocumentedOne) {
  Mat m(1, 2, OV_16UC1);
  reinterpret_cast<uint16_t*>(m.data)[0] = 0x0201;
  reinterpret_cast<uint16_t*>(m.data)[1] = 0xFFFE;
  OvImage a;
  ASSERT_TRUE(a.set_images({m}));
  // The first line holds the version and the image count; the second holds rows, columns, depth,
  // channels and byte count. The values lie in memory as 01 02 FE FF: the first three bytes encode
  // to AQL+, and the remaining FF to /w with two padding characters.
  EXPECT_EQ(a.serialize_to_string(), "OVIMG 1 1\n1 2 2 1 4\nAQL+/w==\n");
  EXPECT_EQ(OvImage().serialize_to_string(), "OVIMG 1 0\n");
}

TEST(OvImage, SetImagesRequiresOneTypeAndSizeAndSharesPixels) {
  const Mat a = pattern(3, 4, OV_8UC3, 1), b = pattern(3, 4, OV_8UC3, 2);
  OvImage c;
  ASSERT_TRUE(c.set_images({a, b}));
  const std::vector<Mat> kept = c.get_images();
  ASSERT_EQ(kept.size(), 2u);
  // The pointer check shows that set_images and get_images pass on the caller's pixels without
  // copying them.
  EXPECT_EQ(kept[0].data, a.data);
  const struct {
    const char* what;
    std::vector<Mat> images;
  } refused[] = {
      {"other size", {a, pattern(3, 5, OV_8UC3, 3)}},
      {"other channels", {a, pattern(3, 4, OV_8UC1, 3)}},
      {"other depth", {a, pattern(3, 4, OV_16UC3, 3)}},
      {"empty image", {a, Mat()}},
  };
  // In each refused list the first image is acceptable and the second is not, so a container that
  // stored images while still checking them would lose its old contents and fail the second
  // expectation.
  for (const auto& r : refused) {
    EXPECT_FALSE(c.set_images(r.images)) << r.what;
    EXPECT_TRUE(same(c.get_images(), {a, b})) << r.what;
  }
  // An empty list is valid and clears the container, unlike a list that holds an empty image.
  EXPECT_TRUE(c.set_images({}));
  EXPECT_TRUE(c.get_images().empty());
}

TEST(OvImage, CloneCopiesPixelsAndCopiesShareThem) {
  OvImage a;
  ASSERT_TRUE(a.set_images({pattern(2, 2, OV_32FC1, 5)}));
  const OvImage deep = a.clone();
  const OvImage shallow(a);
  // The clone must differ in address yet match in content; the last line checks the content, so a
  // clone with unfilled pixels would not pass.
  EXPECT_NE(deep.get_images()[0].data, a.get_images()[0].data);
  EXPECT_EQ(shallow.get_images()[0].data, a.get_images()[0].data);
  EXPECT_TRUE(same(deep.get_images(), a.get_images()));
}

TEST(OvImage, MalformedFormsAreRefusedAndLeaveTheContainerAsItWas) {
  // This is the form of one 1x2 image of 16-bit values, and most entries below change a single
  // detail of it. In "unused bits set", for example, x replaces w: the two differ only in bits
  // that belong to no byte, so a lenient decoder would accept two texts for one image.
  const std::string good = "OVIMG 1 1\n1 2 2 1 4\nAQL+/w==\n";
  const struct {
    const char* what;
    std::string text;
  } bad[] = {
      {"empty", ""},
      {"magic", "OVIMX 1 1\n1 2 2 1 4\nAQL+/w==\n"},
      {"version", "OVIMG 2 1\n1 2 2 1 4\nAQL+/w==\n"},
      {"leading zero", "OVIMG 1 01\n1 2 2 1 4\nAQL+/w==\n"},
      {"sign", "OVIMG 1 1\n+1 2 2 1 4\nAQL+/w==\n"},
      {"two blanks", "OVIMG 1 1\n1  2 2 1 4\nAQL+/w==\n"},
      {"count above the images", "OVIMG 1 2\n1 2 2 1 4\nAQL+/w==\n"},
      {"count below the images", "OVIMG 1 0\n1 2 2 1 4\nAQL+/w==\n"},
      {"zero rows", "OVIMG 1 1\n0 2 2 1 0\n\n"},
      // Found by the fuzzer (tests/fuzz/regressions/): a digit above a field's limit passed the
      // number reader's overflow check.
      {"depth above the last", "OVIMG 1 1\n1 4 8 1 4\n/wQQgA==\n"},
      {"channels above the limit", "OVIMG 1 1\n1 1 0 513 513\n"},
      {"byte count not the image's", "OVIMG 1 1\n1 2 2 1 3\nAQL+\n"},
      {"byte count beyond 64 bits", "OVIMG 1 1\n1 2 2 1 99999999999999999999999\nAQL+/w==\n"},
      {"2^30 pixels", "OVIMG 1 1\n32768 32768 0 1 1073741824\n"},
      {"huge header, short body", "OVIMG 1 1\n30000 30000 6 4 28800000000\nAAAA\n"},
      {"payload cut", "OVIMG 1 1\n1 2 2 1 4\nAQL+/w=\n"},
      {"no final line end", "OVIMG 1 1\n1 2 2 1 4\nAQL+/w=="},
      {"trailing bytes", good + "x"},
      {"character outside base64", "OVIMG 1 1\n1 2 2 1 4\nAQL*/w==\n"},
      {"padding inside", "OVIMG 1 1\n1 2 2 1 4\nAQ==/w==\n"},
      {"unused bits set", "OVIMG 1 1\n1 2 2 1 4\nAQL+/x==\n"},
      {"two images of other sizes", "OVIMG 1 2\n1 1 0 1 1\nAA==\n1 2 0 1 2\nAAA=\n"},
      {"embedded NUL", std::string("OVIMG 1 1\n1 2 2 1 4\nAQL+/w==\n\0", 28)},
  };
  for (const auto& b : bad) {
    // A fresh container is filled for every entry, so one entry's damage cannot hide or cause a
    // failure in the next. Its serialized text serves as the snapshot to compare with.
    OvImage c;
    ASSERT_TRUE(c.parse_from_string(good));
    EXPECT_FALSE(c.parse_from_string(b.text)) << b.what;
    EXPECT_EQ(c.serialize_to_string(), good) << b.what;
  }
}

// The fuzzer's kept inputs (tests/fuzz/corpus/ovimg) and the inputs that once failed it
// (tests/fuzz/regressions/ovimg-*), checked as the fuzz target checks them: an accepted input is
// exactly the form written back, a refused one leaves the container as it was.
TEST(OvImage, FuzzInputsReplay) {
  int accepted = 0, refused = 0;
  for (const std::string dir : {"/corpus/ovimg", "/regressions"}) {
    const std::string path = std::string(MERIDEX_FUZZ_DIR) + dir;
    DIR* d = opendir(path.c_str());
    ASSERT_NE(d, nullptr) << path;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // Skipping names that start with a dot also drops the entries "." and "..". Only the
      // regressions directory is filtered by prefix; every other file in the corpus directory is
      // replayed.
      if (name[0] == '.' || (dir == "/regressions" && name.rfind("ovimg-", 0) != 0)) continue;
      std::ifstream f(path + "/" + name, std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration. Binary mode and stream buffer iterators keep every byte, white space
      // included.
      const std::string input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      OvImage c;
      // The container starts with an image in it, so a refused parse that cleared it would show up
      // against `before`.
      ASSERT_TRUE(c.set_images({pattern(1, 2, OV_8UC1, 1)}));
      const std::string before = c.serialize_to_string();
      if (c.parse_from_string(input)) {
        EXPECT_EQ(c.serialize_to_string(), input) << name;
        ++accepted;
      } else {
        EXPECT_EQ(c.serialize_to_string(), before) << name;
        ++refused;
      }
    }
    closedir(d);
  }
  // Without these counts the test would pass on empty directories. At least five inputs must be
  // accepted and at least one refused.
  EXPECT_GT(accepted, 4);
  EXPECT_GT(refused, 0);
}

TEST(OvImage, FilesRoundTripAndFailuresLeaveNoFile) {
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char dir[] = "/tmp/ovimage_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/two.ovimg";
  OvImage a;
  ASSERT_TRUE(a.set_images({pattern(5, 3, OV_16UC3, 8), pattern(5, 3, OV_16UC3, 9)}));
  ASSERT_TRUE(a.save_to_file(path));
  OvImage b;
  ASSERT_TRUE(b.parse_from_file(path));
  EXPECT_TRUE(same(b.get_images(), a.get_images()));
  // The file is read back independently of parse_from_file, which shows that it holds exactly the
  // serialized text.
  std::ifstream f(path, std::ios::binary);
  const std::string on_disk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk, a.serialize_to_string());

  EXPECT_FALSE(b.parse_from_file(std::string(dir) + "/missing.ovimg"));
  EXPECT_FALSE(b.parse_from_file(dir));  // a directory
  // The explicit length keeps the NUL in the string. Cut at the NUL, the path would name the file
  // saved above and the parse would succeed, so the name has to be refused as a whole.
  EXPECT_FALSE(b.parse_from_file(path + std::string("\0x", 2)));
  EXPECT_FALSE(a.save_to_file(std::string(dir) + "/no/such/dir.ovimg"));
  // A NUL would cut the path short and write another file.
  EXPECT_FALSE(a.save_to_file(path + std::string("\0.bak", 5)));
  EXPECT_FALSE(a.save_to_file(""));
  std::remove(path.c_str());
  // rmdir succeeds only on an empty directory, so it fails if a refused save left a file here. The
  // good file must therefore be removed first.
  EXPECT_EQ(rmdir(dir), 0);  // nothing else was left behind
}

}  // namespace
