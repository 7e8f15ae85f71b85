// The border module: maps of padded axes and padded copies, against the border rule.
#include <gtest/gtest.h>

#include "engine/border/border.h"
#include "ovix/core/exceptions.h"
#include "ovix/imgproc.h"

namespace ovix {
namespace {

TEST(Border, MapsFollowTheRuleInEveryMode) {
  for (BorderTypes mode : {kBorderConstant, kBorderReplicate, kBorderReflect, kBorderWrap, kBorderReflect101}) {
    // The front pad of 7 is longer than each of these lengths, so a reflected index has to fold
    // more than once: with kBorderReflect and len 5, index -7 becomes 6, which is still outside,
    // and then 3.
    for (int len : {1, 2, 5}) {
      const detail::BorderMap m(len, 7, 3, mode);
      ASSERT_EQ(m.map.size(), static_cast<size_t>(len + 10));
      for (int k = 0; k < len + 10; ++k)
        EXPECT_EQ(m[k], border_interpolate(k - 7, len, mode)) << mode << " " << len << " " << k;
    }
  }
}

TEST(Border, WindowMapsCheckTheModeAndTheSide) {
  const detail::BorderMap m(4, 5, 1, kBorderReplicate | kBorderIsolated, "test");
  // A window of 5 with its anchor at 1 needs 1 entry before the axis and 5 - 1 - 1 = 3 after it,
  // so 4 + 4 = 8 entries.
  EXPECT_EQ(m.map, (std::vector<int>{0, 0, 1, 2, 3, 3, 3, 3}));
  EXPECT_THROW(detail::BorderMap(4, 3, 1, kBorderTransparent, "test"), exceptions::ArgumentsError);
  EXPECT_THROW(detail::BorderMap(4, 3, 1, 7, "test"), exceptions::ArgumentsError);
  EXPECT_THROW(detail::BorderMap(4, 0, 0, kBorderReplicate, "test"), exceptions::ArgumentsError);
}

// A region is padded from its own pixels, never from the matrix around it.
TEST(Border, PaddedRegionsIgnoreTheirSurroundings) {
  Mat whole(6, 7, OV_8UC1);
  for (int y = 0; y < whole.rows; ++y)
    for (int x = 0; x < whole.cols; ++x) whole.at<uint8_t>(y, x) = static_cast<uint8_t>(10 * y + x);
  const Mat region(whole, Rect(2, 1, 3, 4));
  // p(1, 1) stands for region(-1, -1), which reflects to region(1, 1) = whole(2, 3) = 23; reading
  // the surroundings instead would give whole(0, 1) = 1.
  const Mat p = detail::padded(region, 2, 1, 2, 3, kBorderReflect101);
  ASSERT_EQ(p.rows, 7);
  ASSERT_EQ(p.cols, 8);
  for (int y = 0; y < p.rows; ++y) {
    for (int x = 0; x < p.cols; ++x) {
      const int sy = border_interpolate(y - 2, 4, kBorderReflect101),
                sx = border_interpolate(x - 2, 3, kBorderReflect101);
      EXPECT_EQ(p.at<uint8_t>(y, x), region.at<uint8_t>(sy, sx)) << y << " " << x;
    }
  }
}

}  // namespace
}  // namespace ovix
