#include <gtest/gtest.h>

#include <cstring>

#include "meridex/geometry.h"

using namespace meridex::geometry;

TEST(GeometryTypeName, TableHasPlaceholdersForReservedCodes) {
  for (int code : {1, 11, 23, 33, 35}) {
    EXPECT_EQ(std::strncmp(geometry_type_name(static_cast<IGeometry::GeometryType>(code)), "PlaceHolder::", 13), 0)
        << code;
  }
  EXPECT_STREQ(geometry_type_name(IGeometry::kRadian), "meridex::geometry::Radian");
  EXPECT_STREQ(geometry_type_name(IGeometry::kMultiLineString2i), "meridex::geometry::MultiLineString2i");
}
