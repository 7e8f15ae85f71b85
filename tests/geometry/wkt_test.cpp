/*
 * Pins how points, line strings and polygons of meridex::geometry are written as WKT text, read
 * back and classified. The write tests fix exact strings, and the read tests parse literals or the
 * writer's own output into a target object passed by the caller. Failures arrive as WktReadError,
 * and the malformed cases prefill the target so that a partly written result would show. Writer
 * and reader depend on each other over ring closing: what one appends the other has to drop, or a
 * ring changes size on a round trip. The type tests look at the text alone, under stricter
 * matching than the reader's.
 */
#include <gtest/gtest.h>

#include <string>

#include "meridex/geometry.h"

using namespace meridex::geometry;

TEST(WktWrite, AllSixTypes) {
  EXPECT_EQ(geometry_to_wkt(Point2f(1.5f, -2)), "POINT(1.5 -2)");
  EXPECT_EQ(geometry_to_wkt(Point2i(3, 4)), "POINT(3 4)");
  // Coordinates print with six significant digits in %g style, so 1234567 becomes 1.23457e+06 and
  // does not read back as itself; exact round trips need values that fit six digits.
  EXPECT_EQ(geometry_to_wkt(Point2f(1234567, 0.1f)), "POINT(1.23457e+06 0.1)");
  EXPECT_EQ(geometry_to_wkt(Point2f(1e-7f, 100000)), "POINT(1e-07 100000)");
  EXPECT_EQ(geometry_to_wkt(LineString2i{{0, 0}, {1, 1}}), "LINESTRING(0 0,1 1)");
  EXPECT_EQ(geometry_to_wkt(LineString2f{}), "LINESTRING()");
  EXPECT_EQ(geometry_to_wkt(Polygon2i{Ring2i{{0, 0}, {4, 0}, {4, 3}}}), "POLYGON((0 0,4 0,4 3,0 0))");
  // An empty outer ring still gets its own parentheses, the same text the reader accepts for an
  // empty polygon.
  EXPECT_EQ(geometry_to_wkt(Polygon2f{}), "POLYGON(())");
  EXPECT_EQ(geometry_to_wkt(Polygon2f{Ring2f{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Ring2f{{1, 1}, {1, 2}, {2, 2}}}),
            "POLYGON((0 0,4 0,4 4,0 4,0 0),(1 1,1 2,2 2,1 1))");
}

// Floats near 1e6 lie 1/16 apart, so 1000000.06f is stored as 1000000.0625: not equal to 1e6f, yet
// printed as the same 1e+06. The ring of four points is therefore written with five.
TEST(WktWrite, RingsAreClosedWheneverTheReaderDropsAClosingPoint) {
  // Rings of three points or more get their first point again, also when their open form already
  // ends on (a float copy of) it; shorter ones, which the reader keeps whole, are written as they
  // are.
  EXPECT_EQ(geometry_to_wkt(Polygon2f{Ring2f{{1e6f, 0}, {2e6f, 0}, {2e6f, 1e6f}, {1000000.06f, 0}}}),
            "POLYGON((1e+06 0,2e+06 0,2e+06 1e+06,1e+06 0,1e+06 0))");
  EXPECT_EQ(geometry_to_wkt(Polygon2i{Ring2i{{0, 0}, {4, 0}, {4, 3}, {0, 0}}}), "POLYGON((0 0,4 0,4 3,0 0,0 0))");
  EXPECT_EQ(geometry_to_wkt(Polygon2i{Ring2i{{5, 5}}}), "POLYGON((5 5))");
  EXPECT_EQ(geometry_to_wkt(Polygon2i{Ring2i{{5, 5}, {6, 6}}}), "POLYGON((5 5,6 6))");
}

TEST(WktRead, ValidTexts) {
  Polygon2f polygon;
  geometry_read_wkt("POLYGON((0 0,4 0,4 3,0 0))", polygon);
  EXPECT_EQ(polygon.outer, Ring2f({{0, 0}, {4, 0}, {4, 3}}));
  Point2i point;
  geometry_read_wkt("point(1 2)", point);
  EXPECT_EQ(point, Point2i(1, 2));
  // The reader ignores the case of the keyword, takes spaces, tabs and line ends between tokens
  // and at both ends, and accepts a leading plus sign.
  geometry_read_wkt(" \tPoInT \n( +3\r -4 ) ", point);
  EXPECT_EQ(point, Point2i(3, -4));
  Point2f pf;
  geometry_read_wkt("POINT(1e-5 .5)", pf);
  EXPECT_EQ(pf, Point2f(1e-5f, 0.5f));
  // Starts with a point, so that an empty text has to clear the old content.
  LineString2i line{{9, 9}};
  geometry_read_wkt("LINESTRING()", line);
  EXPECT_TRUE(line.empty());
  geometry_read_wkt("LINESTRING EMPTY", line);
  EXPECT_TRUE(line.empty());
  Polygon2i holes;
  // The second hole is open and stays at three points, while the first arrives with four and loses
  // one. The object is reused below, so the next read also has to remove both inner rings.
  geometry_read_wkt("POLYGON((0 0,9 0,9 9,0 9,0 0),(1 1,1 2,2 2,1 1),(3 3,3 4,4 4))", holes);
  EXPECT_EQ(holes.outer.size(), 4u);
  ASSERT_EQ(holes.inners.size(), 2u);
  EXPECT_EQ(holes.inners[0].size(), 3u);  // closing point dropped
  EXPECT_EQ(holes.inners[1].size(), 3u);
  geometry_read_wkt("POLYGON((0 0,1 1,0 0))", holes);  // too short to be closed: kept as read
  EXPECT_EQ(holes.outer.size(), 3u);
  EXPECT_TRUE(holes.inners.empty());
  geometry_read_wkt("POLYGON(())", holes);
  EXPECT_TRUE(holes.outer.empty());
}

// Every ring reads back as it was written, however many of its last points repeat the first.
TEST(WktRead, RingsRoundTripWithRepeatedFirstPoints) {
  // The writer adds one point and the reader drops at most one. The first ring goes out as 1 0,0
  // 1,1 0,1 0,1 0 and comes back with four points; dropping each trailing repeat would leave two.
  // The rings of one and two points go out unchanged and are too short to lose a point.
  const Ring2i cases[] = {
      {{1, 0}, {0, 1}, {1, 0}, {1, 0}},
      {{1, 0}, {0, 1}, {1, 0}},
      {{1, 0}, {1, 0}, {1, 0}, {1, 0}},
      {{0, 0}, {4, 0}, {4, 3}, {0, 0}},
      {{0, 0}, {4, 0}},
      {{0, 0}, {0, 0}},
      {{3, 3}},
  };
  for (const Ring2i& ring : cases) {
    const Polygon2i original{ring, ring};
    Polygon2i back;
    geometry_read_wkt(geometry_to_wkt(original), back);
    EXPECT_EQ(back.outer, ring) << geometry_to_wkt(original);
    ASSERT_EQ(back.inners.size(), 1u);
    EXPECT_EQ(back.inners[0], ring) << geometry_to_wkt(original);
    Polygon2i again;
    geometry_read_wkt(geometry_to_wkt(back), again);
    EXPECT_EQ(again.outer, ring);
  }
  Polygon2f back;
  geometry_read_wkt(geometry_to_wkt(Polygon2f{Ring2f{{1, 0}, {0, 1}, {1, 0}, {1, 0}, {1, 0}}}), back);
  EXPECT_EQ(back.outer, Ring2f({{1, 0}, {0, 1}, {1, 0}, {1, 0}, {1, 0}}));
}

// A ring whose first point has a coordinate that is not a number keeps its size through write
// and read cycles: its closing point is the first point's text again, so it is dropped on reading
// as every closing point is.
TEST(WktRead, RingsWithNonFiniteFirstPointsKeepTheirSize) {
  struct Case {
    const char* text;
    std::size_t outer, inner;  // points of the rings as read
  };
  const Case cases[] = {
      {"POLYGON((nan 1,0 0,1 0,nan 1))", 3, 0},
      {"POLYGON((1 NaN,0 0,1 0,1 nan))", 3, 0},
      {"POLYGON((-nan -nan,0 0,1 0,-nan -nan))", 3, 0},
      {"POLYGON((inf 1,0 0,1 0,inf 1))", 3, 0},
      {"POLYGON((nan 1,0 0,1 0,-nan 1))", 4, 0},  // a different NaN: no closing point
      {"POLYGON((0 0,9 0,9 9,0 0),(nan nan,1 1,2 1,nan nan))", 3, 3},
  };
  for (const Case& c : cases) {
    Polygon2f read;
    geometry_read_wkt(c.text, read);
    EXPECT_EQ(read.outer.size(), c.outer) << c.text;
    EXPECT_EQ(read.inners.empty() ? 0 : read.inners[0].size(), c.inner) << c.text;
    // The cycles are compared as text because a NaN is unequal to itself, so comparing coordinates
    // would fail even for a faithful copy.
    const std::string once = geometry_to_wkt(read);
    Polygon2f back;
    geometry_read_wkt(once, back);
    EXPECT_EQ(geometry_to_wkt(back), once) << c.text;
    EXPECT_EQ(back.outer.size(), c.outer) << c.text;
  }
}

TEST(WktRead, RoundTripsWrittenText) {
  // These coordinates are exact in binary and short enough for six digits, so the comparison needs
  // no tolerance.
  const Polygon2f original{Ring2f{{0.25f, 0}, {4, 0}, {4, 4.5f}}, Ring2f{{1, 1}, {1, 2}, {2, 2}}};
  Polygon2f back;
  geometry_read_wkt(geometry_to_wkt(original), back);
  EXPECT_EQ(back.outer, original.outer);
  EXPECT_EQ(back.inners, original.inners);
  LineString2f line;
  geometry_read_wkt(geometry_to_wkt(LineString2f{{1.5f, 2}, {3, -4}}), line);
  EXPECT_EQ(line, LineString2f({{1.5f, 2}, {3, -4}}));
}

// Every malformed text must fail cleanly and leave the target as it was.
TEST(WktRead, MalformedTextsThrowAndLeaveTheTarget) {
  // Integer targets take neither fractions nor exponents, so 1.5 and 1e5 fail, as does 2147483648,
  // one above the largest 32-bit int.
  const char* const point_texts[] = {
      "POINT(1)", "POINT()", "POINT(1 2 3)", "POINT(1,2)", "POINT(1 2", "POINT 1 2", "POINT(1 2))",
      "POINT(1 2) x", "POINT(1.5 2)", "POINT(1e5 2)", "POINT(2147483648 0)", "POINT(++1 2)", "POINT(+-1 2)",
      "POINT(- 2)", "POINT EMPTY", "POINTS(1 2)", "MULTIPOINT(1 2)", "LINESTRING(0 0,1 1)", "", "   ",
      "POINT((1 2))", "POINT(0x10 2)", "POINT(nan 2)"};
  for (const char* text : point_texts) {
    Point2i target(7, 8);
    EXPECT_THROW(geometry_read_wkt(text, target), WktReadError) << text;
    EXPECT_EQ(target, Point2i(7, 8)) << text;
  }
  // 1e39 is above the largest float, about 3.4e38, and has to fail rather than turn into infinity;
  // nanx shows that letters after a number word are not skipped.
  const char* const line_texts[] = {"LINESTRING(0 0 1 1)", "LINESTRING(0 0,,1 1)", "LINESTRING(0 0,)",
                                    "LINESTRING(,0 0)", "LINESTRING(0 0 1)", "LINESTRING((0 0,1 1))",
                                    "LINESTRING(0 0,1 1", "LINESTRING(0 0,1e39 1)", "LINESTRING(0 0,1 nanx)"};
  for (const char* text : line_texts) {
    LineString2f target{{7, 8}};
    EXPECT_THROW(geometry_read_wkt(text, target), WktReadError) << text;
    EXPECT_EQ(target, LineString2f({{7, 8}})) << text;
  }
  // In the last text the outer ring is complete before the hole fails, so the target may be
  // changed only once the whole text has been read.
  const char* const polygon_texts[] = {"POLYGON(0 0,1 1,1 0)", "POLYGON((0 0,1 1,1 0)", "POLYGON((0 0,1 1,1 0)),",
                                       "POLYGON((0 0,1 1,1 0),)", "POLYGON((0 0,1 1,1 0)(1 1,2 2,2 1))",
                                       "POLYGON(((0 0,1 1,1 0)))", "POLYGON((0 0,1 1,1 0),(1 1,2 2,2))"};
  for (const char* text : polygon_texts) {
    Polygon2f target{Ring2f{{7, 8}}, Ring2f{{9, 9}}};
    EXPECT_THROW(geometry_read_wkt(text, target), WktReadError) << text;
    EXPECT_EQ(target.outer, Ring2f({{7, 8}})) << text;
    EXPECT_EQ(target.inners.size(), 1u) << text;
  }
}

TEST(WktRead, HostileTextsFailQuickly) {
  Point2f point;
  // The explicit length 11 takes in the zero byte after the ten visible characters. Without it the
  // string would end at that byte and hold a valid point.
  EXPECT_THROW(geometry_read_wkt(std::string("POINT(1 2)\0", 11), point), WktReadError);
  Polygon2i target;
  // A reader that recursed once per parenthesis would run out of stack here.
  EXPECT_THROW(geometry_read_wkt("POLYGON" + std::string(1000000, '('), target), WktReadError);
  // Assigning to the temporary yields an lvalue, which can bind to the output parameter; the
  // temporary lives until the call has finished.
  EXPECT_THROW(geometry_read_wkt("LINESTRING(" + std::string(1000000, '9') + " 0)", LineString2i() = {}),
               WktReadError);
  LineString2i line;
  EXPECT_THROW(geometry_read_wkt("LINESTRING(" + std::string(1000000, ',') + ")", line), WktReadError);
  try {
    geometry_read_wkt("POINT(" + std::string(100000, 'x') + ")", line);
  } catch (const WktReadError& e) {
    EXPECT_LT(std::string(e.what()).size(), 300u);  // the message quotes only the neighbourhood
    EXPECT_EQ(e.err_code(), -20000);
    EXPECT_EQ(e.get_info().func, "meridex::geometry::geometry_read_wkt");
  }
}

TEST(WktRead, ErrorMessageNamesTheProblem) {
  Point2i p;
  try {
    geometry_read_wkt("POINT(1.5 2)", p);
    FAIL();
  } catch (const WktReadError& e) {
    EXPECT_NE(std::string(e.what()).find("bad integer coordinate '1.5'"), std::string::npos) << e.what();
  }
}

TEST(WktType, DetectionByKeywordAndNumberForm) {
  struct Case {
    const char* text;
    IGeometry::GeometryType type;
  };
  // One coordinate with a dot or a negative exponent makes the whole text a float type, while 1e5
  // still counts as an integer. POINTX passes because a keyword followed by some other character
  // is enough; the bare keyword is refused in the next test.
  const Case cases[] = {
      {"POINT(1 2)", IGeometry::kPoint2i},           {"POINT(1.0 2)", IGeometry::kPoint2f},
      {"POINT(1e-5 2)", IGeometry::kPoint2f},        {"POINT(1e5 2)", IGeometry::kPoint2i},
      {"LINESTRING(0 0,1 1)", IGeometry::kLineString2i}, {"POLYGON((0 0,1 0,1 1))", IGeometry::kPolygon2i},
      {"POLYGON((0 0,1 0.5,1 1))", IGeometry::kPolygon2f}, {"POINTX", IGeometry::kPoint2i},
  };
  for (const Case& c : cases) EXPECT_EQ(wkt_geometry_type(c.text), c.type) << c.text;
  EXPECT_EQ(wkt_geoemtry_type_name("POLYGON((0 0,1 0,1 1))"), "meridex::geometry::Polygon2i");
  EXPECT_EQ(wkt_geoemtry_type_name("LINESTRING(0 0,1.5 1)"), "meridex::geometry::LineString2f");
}

TEST(WktType, UnsupportedTextsRaiseTheFixedMessage) {
  // Detection wants the upper-case keyword at the very start, so the lower-case text and the one
  // with a leading space fail here although geometry_read_wkt accepts both forms.
  for (const char* text : {"point(1 2)", "MULTIPOINT(1 2)", " POINT(1 2)", "POINT", "POLYGON", "LINESTRING",
                           "MULTIPOLYGON(((0 0)))", ""}) {
    try {
      wkt_geometry_type(text);
      // ADD_FAILURE records the problem and goes on to the next text, where FAIL would leave the
      // test.
      ADD_FAILURE() << text;
    } catch (const WktReadError& e) {
      EXPECT_STREQ(e.what(), "Error: Not support geometry type.");
      EXPECT_EQ(e.get_info().func, "meridex::geometry::wkt_geometry_type");
    }
  }
  // The error has to carry the name of the function that was called, so an exception raised under
  // the name wkt_geometry_type could not simply be passed through.
  try {
    wkt_geoemtry_type_name("CIRCLE(1)");
    FAIL();
  } catch (const WktReadError& e) {
    EXPECT_EQ(e.get_info().func, "meridex::geometry::wkt_geoemtry_type_name");
  }
}
