/*
 * Checks that geometry objects report their type code and type name through the common IGeometry
 * base, and that the name table also answers for reserved codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "meridex/geometry.h"

using namespace meridex::geometry;

TEST(GeometryTypeName, TableHasPlaceholdersForReservedCodes) {
  // The length 13 covers exactly "PlaceHolder::", so whatever follows the prefix is not compared.
  for (int code : {1, 11, 23, 33, 35}) {
    EXPECT_EQ(std::strncmp(geometry_type_name(static_cast<IGeometry::GeometryType>(code)), "PlaceHolder::", 13), 0)
        << code;
  }
  EXPECT_STREQ(geometry_type_name(IGeometry::kRadian), "meridex::geometry::Radian");
  EXPECT_STREQ(geometry_type_name(IGeometry::kMultiLineString2i), "meridex::geometry::MultiLineString2i");
}

TEST(TypeCodes, ObjectsAnswerTheirOwnCode) {
  EXPECT_EQ(Radian().type(), IGeometry::kRadian);
  EXPECT_STREQ(Radian().type_name(), "meridex::geometry::Radian");
  EXPECT_EQ(Segment2f().type(), IGeometry::kSegment2f);
  EXPECT_STREQ(Segment2f().type_name(), "meridex::geometry::Segment2f");
  EXPECT_EQ(MultiLineString2i().type(), IGeometry::kMultiLineString2i);
  // A box's corner is a full geometry object itself, so through the base it answers as a point and
  // not as the box that holds it.
  const Rect2f rect;
  const IGeometry& corner = rect.min_corner;
  EXPECT_EQ(corner.type(), IGeometry::kPoint2f);
  const IGeometry* all[] = {new Size2f, new Size2i, new Point2i, new Vector2f, new Vector2i, new Segment2i,
                            new Line2f(0, 1, 0), new Ray2f(Point2f(), Vector2f()), new Ray2i(Point2i(), Vector2i()),
                            new Ring2f, new Ring2i, new Rect2i, new Polygon2f, new Polygon2i, new RotateRect2f,
                            new RotateRect2i, new Arc2f, new Circle2f, new Circle2i, new LineString2f,
                            new LineString2i, new MultiPoint2f, new MultiPoint2i, new MultiPolygon2f,
                            new MultiPolygon2i, new Ellipse2f, new MultiSegment2f, new MultiLineString2f};
  // The array holds the only pointers to these objects, so the loop frees each one after checking
  // it. EXPECT, unlike ASSERT, carries on after a failure and so still reaches the delete.
  for (const IGeometry* g : all) {
    EXPECT_EQ(std::string(g->type_name()).rfind("meridex::geometry::", 0), 0u) << g->type();
    delete g;  // through the base: the destructor is virtual
  }
}
