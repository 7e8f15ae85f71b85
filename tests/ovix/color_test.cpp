/*
 * Checks colour conversion at two levels: the lookup conversion_of, walked over the range of codes
 * and one past each end, and cvt_color, run on small one-colour images whose results can be worked
 * out by hand. The first two tests carry the same list of unnamed codes, so a code that gains a
 * conversion has to leave both. The others pin the added alpha, the wrap of 8-bit hue and the
 * reuse of destination memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "imgproc/color/detail/color.h"
#include "ovix/core/exceptions.h"
#include "ovix/imgproc.h"

using ovix::Mat;
using ovix::detail::color::conversion_of;
using ovix::detail::color::Family;

namespace {

template <class T>
T& px(Mat& m, int y, int x, int c) {
  // The row is found by its stride in bytes, so this also works on regions of a larger image; T
  // has to match the depth of m.
  return reinterpret_cast<T*>(m.data + static_cast<size_t>(y) * m.step.p[0])[x * m.channels() + c];
}

Mat filled(int rows, int cols, int type, const ovix::Scalar& s) { return Mat(rows, cols, type, s); }

}  // namespace

TEST(ColorCodes, EveryNamedValueHasAConversionAndTheGapsHaveNone) {
  const std::set<int> unnamed{42, 43, 109, 110, 113, 114};
  for (int code = -1; code <= ovix::kColorColorCvtMax; ++code) {
    const bool named = code >= 0 && code < ovix::kColorColorCvtMax && unnamed.count(code) == 0;
    EXPECT_EQ(conversion_of(code).family != Family::kNone, named) << code;
  }
}

TEST(ColorCodes, GapsAreRefusedWithoutTouchingTheDestination) {
  const Mat src = filled(4, 4, OV_8UC3, ovix::Scalar(1, 2, 3));
  for (int code : {42, 43, 109, 110, 113, 114, 143, -1, 500}) {
    // Size, type and value all differ from a real result, so a destination reallocated before the
    // code is checked would show.
    Mat dst = filled(2, 2, OV_8UC1, ovix::Scalar(7));
    EXPECT_THROW(ovix::cvt_color(src, dst, static_cast<ovix::ColorConversionCodes>(code)),
                 ovix::exceptions::ArgumentsError)
        << code;
    EXPECT_EQ(dst.rows, 2);
    EXPECT_EQ(px<uint8_t>(dst, 1, 1, 0), 7);
  }
}

TEST(CvtColor, AddedAlphaIsTheTopOfEachDepthsRange) {
  struct Case {
    int type;
    double top;
  };
  for (const Case& c : {Case{OV_8UC3, 255}, Case{OV_16UC3, 65535}, Case{OV_32FC3, 1}}) {
    Mat dst;
    ovix::cvt_color(filled(3, 5, c.type, ovix::Scalar(0, 0, 0)), dst, ovix::kColorBGR2RGBA);
    ASSERT_EQ(dst.channels(), 4);
    const double alpha = dst.depth() == OV_8U    ? px<uint8_t>(dst, 2, 4, 3)
                         : dst.depth() == OV_16U ? px<uint16_t>(dst, 2, 4, 3)
                                                 : px<float>(dst, 2, 4, 3);
    EXPECT_EQ(alpha, c.top);
  }
}

TEST(CvtColor, EightBitHueJustBelowAFullTurnWrapsToZero) {
  // R 255, G 0, B 1: hue 359.76 degrees, stored 179.88 -> 180, one full turn of the 8-bit hue.
  Mat dst;
  ovix::cvt_color(filled(1, 1, OV_8UC3, ovix::Scalar(1, 0, 255)), dst, ovix::kColorBGR2HSV);
  EXPECT_EQ(px<uint8_t>(dst, 0, 0, 0), 0);
  // On the 256-step scale 359.76 degrees becomes 359.76 * 256 / 360 = 255.83, which rounds to 256
  // and wraps to 0.
  ovix::cvt_color(filled(1, 1, OV_8UC3, ovix::Scalar(1, 0, 255)), dst, ovix::kColorBGR2HLSFull);  // 255.83
  EXPECT_EQ(px<uint8_t>(dst, 0, 0, 0), 0);
}

TEST(CvtColor, FittingDestinationKeepsItsStorageAndARegionItsSurroundings) {
  const Mat src = filled(4, 6, OV_8UC3, ovix::Scalar(10, 20, 30));
  Mat dst(4, 6, OV_8UC1);
  const unsigned char* storage = dst.data;
  ovix::cvt_color(src, dst, ovix::kColorBGR2Gray);
  EXPECT_EQ(dst.data, storage);
  Mat canvas = filled(8, 10, OV_8UC3, ovix::Scalar(99, 99, 99));
  Mat region = canvas(ovix::Rect(2, 3, 6, 4));
  ovix::cvt_color(src, region, ovix::kColorBGR2RGB);
  // The region covers x 2..7 and y 3..6 of the canvas. Its first and last pixels hold the swapped
  // channels, while row 2 and column 8 just outside keep 99.
  EXPECT_EQ(px<uint8_t>(canvas, 3, 2, 0), 30);
  EXPECT_EQ(px<uint8_t>(canvas, 6, 7, 2), 10);
  EXPECT_EQ(px<uint8_t>(canvas, 2, 2, 0), 99);
  EXPECT_EQ(px<uint8_t>(canvas, 3, 8, 0), 99);
}
