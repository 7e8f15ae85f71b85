#include <gtest/gtest.h>

#include "ovix/ovix.h"

// The registered values themselves are checked by ovix_registered_constants_test, generated from
// python/constants.tsv (see tests/CMakeLists.txt).

TEST(VisionConstants, TypeCodesFollowTheFormula) {
  for (int depth = 0; depth < OV_DEPTH_MAX; ++depth) {
    for (int cn = 1; cn <= 4; ++cn) {
      const int type = OV_MAKETYPE(depth, cn);
      EXPECT_EQ(type, depth + (cn - 1) * 8);
      EXPECT_EQ(OV_MAT_DEPTH(type), depth);
      EXPECT_EQ(OV_MAT_CN(type), cn);
    }
  }
  const int sizes[] = {1, 1, 2, 2, 4, 4, 8, 2};
  for (int depth = 0; depth < OV_DEPTH_MAX; ++depth) EXPECT_EQ(OV_ELEM_SIZE1(depth), sizes[depth]) << depth;
}
