// The hand-written vector rows of the 8-bit colour conversions against the float engine they
// stand in for: the same bytes for every colour, every width and layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../support/builders.h"
#include "core/detail/cpu_targets.h"
#include "imgproc/color/detail/color.h"
#include "imgproc/color/detail/hue_rows.h"
#include "ovix/imgproc.h"

using ovix::Mat;
using ovix::detail::color::Conversion;
using ovix::detail::color::conversion_of;
using ovix::detail::color::Family;

namespace {

// Every 8-bit triple once: 4096 x 4096 pixels of cn channels (a fourth channel counts down).
Mat every_triple(int cn) {
  Mat m(4096, 4096, OV_MAKETYPE(OV_8U, cn));
  for (int y = 0; y < m.rows; ++y) {
    uint8_t* p = m.data + static_cast<size_t>(y) * m.step.p[0];
    for (int x = 0; x < m.cols; ++x) {
      const uint32_t v = static_cast<uint32_t>(y) * 4096u + static_cast<uint32_t>(x);
      p[x * cn] = static_cast<uint8_t>(v), p[x * cn + 1] = static_cast<uint8_t>(v >> 8);
      p[x * cn + 2] = static_cast<uint8_t>(v >> 16);
      if (cn == 4) p[x * cn + 3] = static_cast<uint8_t>(255 - x);
    }
  }
  return m;
}

// The first differing pixel of two images of the same size and type, or "" when none differs.
std::string first_difference(const Mat& a, const Mat& b, const Mat& src) {
  const size_t bytes = static_cast<size_t>(a.cols) * a.elem_size();
  for (int y = 0; y < a.rows; ++y) {
    const uint8_t* p = a.data + static_cast<size_t>(y) * a.step.p[0];
    const uint8_t* q = b.data + static_cast<size_t>(y) * b.step.p[0];
    if (std::memcmp(p, q, bytes) == 0) continue;
    for (int x = 0; x < a.cols; ++x) {
      const size_t cn = a.channels(), scn = src.channels();
      if (std::memcmp(p + x * cn, q + x * cn, cn) == 0) continue;
      const uint8_t* s = src.data + static_cast<size_t>(y) * src.step.p[0] + x * scn;
      std::string msg = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") from";
      for (size_t c = 0; c < scn; ++c) msg += " " + std::to_string(s[c]);
      msg += ": vector";
      for (size_t c = 0; c < cn; ++c) msg += " " + std::to_string(p[x * cn + c]);
      msg += ", engine";
      for (size_t c = 0; c < cn; ++c) msg += " " + std::to_string(q[x * cn + c]);
      return msg;
    }
  }
  return "";
}

// Runs the family of c over src both ways.
void convert(const Mat& src, Mat& dst, const Conversion& c, bool vector_rows) {
  if (c.family == Family::kLab) {
    ovix::detail::color::convert_lab(src, dst, c, vector_rows);
  } else {
    ovix::detail::color::convert_hue(src, dst, c, vector_rows);
  }
}

std::string compare_with_engine(const Mat& src, Conversion c) {
  Mat fast, engine;
  convert(src, fast, c, true);
  convert(src, engine, c, false);
  return first_difference(fast, engine, src);
}

struct Case {
  ovix::ColorConversionCodes code;
  int dcn;      // 0: the code's own
  int scn = 0;  // 0: the code's own
};

const Case kHueCases[] = {
    {ovix::kColorBGR2HSV, 0}, {ovix::kColorRGB2HSV, 0}, {ovix::kColorBGR2HSVFull, 0}, {ovix::kColorRGB2HSVFull, 0},
    {ovix::kColorBGR2HLS, 0}, {ovix::kColorRGB2HLS, 0}, {ovix::kColorBGR2HLSFull, 0}, {ovix::kColorRGB2HLSFull, 0},
    {ovix::kColorHSV2BGR, 0}, {ovix::kColorHSV2RGB, 4}, {ovix::kColorHSV2BGRFull, 0}, {ovix::kColorHSV2RGBFull, 0},
    {ovix::kColorHLS2BGR, 0}, {ovix::kColorHLS2RGB, 0}, {ovix::kColorHLS2BGRFull, 4}, {ovix::kColorHLS2RGBFull, 0},
    // four-channel colours: the alpha byte is skipped
    {ovix::kColorBGR2HSV, 0, 4}, {ovix::kColorRGB2HSVFull, 0, 4}, {ovix::kColorBGR2HLSFull, 0, 4},
    {ovix::kColorRGB2HLS, 0, 4},
};

Conversion conversion(const Case& k) {
  Conversion c = conversion_of(k.code);
  if (k.dcn != 0) c.dcn = k.dcn;
  if (k.scn != 0) c.scn = k.scn;
  return c;
}

}  // namespace

class VectorRows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ovix::detail::avx2_kernels_available()) GTEST_SKIP() << "no AVX2 rows on this CPU or build";
  }
};

const Case kLabCases[] = {
    {ovix::kColorBGR2Lab, 0}, {ovix::kColorRGB2Lab, 0}, {ovix::kColorLBGR2Lab, 0}, {ovix::kColorLRGB2Lab, 0}};

// Every colour (and every byte triple read as hue, saturation and value) gives the engine's bytes.
TEST_F(VectorRows, HueConversionsMatchTheEngineForEveryTriple) {
  const Mat all = every_triple(3), all4 = every_triple(4);
  for (const Case& k : kHueCases) {
    const Conversion c = conversion(k);
    EXPECT_EQ(compare_with_engine(c.scn == 4 ? all4 : all, c), "")
        << "code " << k.code << " scn " << c.scn << " dcn " << c.dcn;
  }
}

// Every row kernel this CPU can run, not only the one the conversion picks: each triple, each
// layout and widths around its steps of 16, 32 and 64 pixels.
TEST_F(VectorRows, EveryHueRowKernelOfThisCpuMatchesTheEngine) {
  struct Kernel {
    const char* name;
    bool available;
    void (*row)(const uint8_t*, uint8_t*, int, const ovix::detail::color::HueRow&);
  };
  const Kernel kernels[] = {
      {"avx2", ovix::detail::avx2_kernels_available(), ovix::detail::color::hue_row_avx2},
      {"avx512", ovix::detail::avx512_vbmi_kernels_available(), ovix::detail::color::hue_row_avx512}};
  const Mat all = every_triple(3), all4 = every_triple(4);
  const Mat canvas3 = ovix::test::random_bytes(3, 140, OV_8UC3, 5),
            canvas4 = ovix::test::random_bytes(3, 140, OV_8UC4, 6);
  const float in_scale = ovix::detail::color::colour_map(OV_8U).scale[0];
  for (const Case& k : kHueCases) {
    const Conversion c = conversion(k);
    ovix::detail::color::HueRow row;
    row.hls = c.family == Family::kHLS, row.inverse = c.inverse;
    row.scn = c.scn, row.dcn = c.dcn, row.blue = c.blue;
    row.hue_range = c.variant == 1 ? 256.f : 180.f;
    row.in_scale = in_scale, row.out_scale = 1.f / in_scale;
    for (const Kernel& kernel : kernels) {
      if (!kernel.available) continue;
      auto run = [&](const Mat& src) {
        Mat engine, out(src.rows, src.cols, OV_MAKETYPE(OV_8U, c.dcn));
        convert(src, engine, c, false);
        for (int y = 0; y < src.rows; ++y) {
          kernel.row(ovix::detail::color::row_of<uint8_t>(src, y), ovix::detail::color::row_of<uint8_t>(out, y),
                     src.cols, row);
        }
        return first_difference(out, engine, src);
      };
      EXPECT_EQ(run(c.scn == 4 ? all4 : all), "")
          << kernel.name << ", code " << k.code << " scn " << c.scn << " dcn " << c.dcn;
      for (int width : {1, 31, 32, 33, 63, 64, 65, 95, 127, 130}) {
        const Mat view = (c.scn == 4 ? canvas4 : canvas3)(ovix::Rect(7, 0, width, 3));
        EXPECT_EQ(run(view), "") << kernel.name << ", code " << k.code << " scn " << c.scn << " width " << width;
      }
    }
  }
}

TEST_F(VectorRows, LabMatchesTheEngineForEveryColour) {
  const Mat all = every_triple(3);
  for (const Case& k : kLabCases) EXPECT_EQ(compare_with_engine(all, conversion(k)), "") << "code " << k.code;
  // four channels: the alpha byte is skipped
  Conversion bgra = conversion_of(ovix::kColorBGR2Lab);
  bgra.scn = 4;
  EXPECT_EQ(compare_with_engine(every_triple(4), bgra), "");
}

// Widths below, at and around the 64 pixels of a block, views with a row step, in place.
TEST_F(VectorRows, LabMatchesTheEngineForEveryWidthAndLayout) {
  const Mat canvas = ovix::test::random_bytes(5, 200, OV_8UC3, 11);
  for (const Case& k : kLabCases) {
    const Conversion c = conversion(k);
    for (int width : {1, 3, 8, 17, 63, 64, 65, 128, 150}) {
      EXPECT_EQ(compare_with_engine(canvas(ovix::Rect(7, 1, width, 4)), c), "")
          << "code " << k.code << " width " << width;
    }
    Mat in_place = canvas.clone(), engine;
    Mat region = in_place(ovix::Rect(9, 1, 131, 3));
    const Mat before = region.clone();
    convert(before, engine, c, false);
    convert(region, region, c, true);
    EXPECT_EQ(first_difference(region, engine, before), "") << "in place, code " << k.code;
  }
}

// Widths below, at and around the 16 pixels of a vector step, views with a row step, in place.
TEST_F(VectorRows, HueConversionsMatchTheEngineForEveryWidthAndLayout) {
  const Mat canvas3 = ovix::test::random_bytes(9, 80, OV_8UC3, 7),
            canvas4 = ovix::test::random_bytes(9, 80, OV_8UC4, 8);
  for (const Case& k : kHueCases) {
    const Conversion c = conversion(k);
    const Mat& canvas = c.scn == 4 ? canvas4 : canvas3;
    for (int width : {1, 2, 5, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 70}) {
      const Mat view = canvas(ovix::Rect(3, 1, width, 7));
      EXPECT_EQ(compare_with_engine(view, c), "") << "code " << k.code << " width " << width;
    }
    if (c.scn == c.dcn) {
      Mat in_place = canvas.clone(), engine;
      Mat region = in_place(ovix::Rect(5, 2, 37, 6));
      const Mat before = region.clone();
      convert(before, engine, c, false);
      convert(region, region, c, true);
      EXPECT_EQ(first_difference(region, engine, before), "") << "in place, code " << k.code;
    }
  }
}
