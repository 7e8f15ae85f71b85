// The rasteriser through the drawing functions: exact areas, connectivity, opacity, depths,
// clipping, and text measures against the drawn pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/detail/depth.h"
#include "ovix/core/mat.h"
#include "ovix/draw.h"
#include "support/builders.h"

namespace mg = meridex::geometry;
using ovix::Mat;
using ovix::Scalar;

namespace {

// Pixels of an 8UC1 image that are not 0.
int count_set(const Mat& m) {
  // Each nonzero byte adds exactly 1, so images painted with 255 and with 1 give comparable areas.
  // Only the first m.cols bytes of a row are read, which is the whole row just for one-byte,
  // one-channel images.
  int n = 0;
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) n += m.ptr(y)[x] != 0;
  }
  return n;
}

// The index i counts channel values along the row, not pixels, so callers pass x * cn + k.
// visit_depth hands the lambda a tag whose type is the element type, and the value comes back as
// double so that one comparison serves every depth.
double element(const Mat& m, int y, int i) {
  return ovix::detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    return ovix::detail::to_double(reinterpret_cast<const T*>(m.ptr(y))[i]);
  });
}

Mat blank(int rows, int cols, int type = OV_8UC1) { return Mat(rows, cols, type, Scalar(0, 0, 0, 0)); }

// The corners are lattice points and the first one is not repeated at the end. With x1 = x0 + w
// the filled ring covers the columns x0 .. x1 - 1, while its outline also passes through column
// x1.
mg::Ring2i box_ring(int x0, int y0, int x1, int y1) {
  mg::Ring2i r;
  r.push_back(mg::Point2i(x0, y0));
  r.push_back(mg::Point2i(x1, y0));
  r.push_back(mg::Point2i(x1, y1));
  r.push_back(mg::Point2i(x0, y1));
  return r;
}

// Both corners are inclusive pixel positions. The start values are inverted, so the first pixel
// found replaces all four; an image with nothing set keeps x0 > x1, which is why the text test
// asserts a nonzero count before it compares the corners.
struct Bbox {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
};
Bbox bbox(const Mat& m) {
  Bbox b;
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) {
      // The four new values are computed from the old box before it is assigned, so none of them
      // sees a half-updated b.
      if (m.ptr(y)[x]) b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    }
  }
  return b;
}

}  // namespace

// Clipping is worked out by hand in the table: a 10 x 10 block at (-5, -5) covers -5 .. 4 on both
// axes, of which 0 .. 4 remain, so 25 pixels. The 500 wide, 1 high block keeps one full row of 50.
TEST(DrawFill, AxisAlignedRectanglesHaveExactArea) {
  struct Case {
    int x, y, w, h;
    int area;  // after clipping to the 50 x 40 image
  } cases[] = {
      {0, 0, 1, 1, 1},      {3, 4, 10, 7, 70},     {0, 0, 50, 40, 2000},  {-5, -5, 10, 10, 25},
      {45, 35, 10, 10, 25}, {-100, 10, 500, 1, 50}, {60, 0, 5, 5, 0},      {10, 10, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    // Both -1 and 0 ask for a filled rectangle, so they have to give the same area.
    for (int thickness : {-1, 0}) {
      Mat img = blank(40, 50);
      // The call has to return true even when nothing is painted, as for the block at x = 60 or
      // the one of width 0: a shape that is outside or empty is not a refusal.
      EXPECT_TRUE(ovix::draw(img, mg::Rect2i(mg::Point2i(c.x, c.y), unsigned(c.w), unsigned(c.h)), Scalar(255, 0),
                             thickness));
      EXPECT_EQ(count_set(img), c.area);
    }
    // The ring is compared only when both sides are positive; with a width of 0 its corners would
    // collapse onto a line.
    if (c.w > 0 && c.h > 0) {
      Mat img = blank(40, 50);
      // A ring on integer corners fills its half-open block, as the rectangle does.
      EXPECT_TRUE(ovix::draw(img, box_ring(c.x, c.y, c.x + c.w, c.y + c.h), Scalar(255, 0), 1, ovix::kFilled));
      EXPECT_EQ(count_set(img), c.area);
    }
  }
}

TEST(DrawFill, PolygonHolesAndMultiPolygonUnion) {
  mg::Polygon2i p;
  p.outer = box_ring(0, 0, 20, 20);
  // box_ring lists the corners in the same order for both rings, so the hole must come out
  // although it winds the same way as the outer ring.
  p.inners.push_back(box_ring(5, 5, 15, 15));
  Mat img = blank(30, 30);
  ASSERT_TRUE(ovix::draw(img, p, Scalar(1, 0), -1));
  EXPECT_EQ(count_set(img), 400 - 10 * 10);  // half-open: the hole takes the pixels 5 .. 14
  // Two overlapping squares: the union, painted once even when blended.
  mg::MultiPolygon2i mp;
  mg::Polygon2i a, b;
  a.outer = box_ring(0, 0, 10, 10);
  // The second square shares the pixels 5 .. 9 on both axes with the first, which gives the
  // overlap of 25 that is subtracted from the union below.
  b.outer = box_ring(5, 5, 15, 15);
  mp.push_back(a);
  mp.push_back(b);
  Mat blend = blank(20, 20);
  // Blending 200 at 0.5 over 0 gives 100. Were the squares painted one after the other, the
  // overlap would be blended twice and reach 100 * 0.5 + 200 * 0.5 = 150, which the loop below
  // rejects.
  ASSERT_TRUE(ovix::draw(blend, mp, Scalar(200, 0), true, 1, ovix::kLine8, 0.5f));
  EXPECT_EQ(count_set(blend), 100 + 100 - 25);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int v = blend.ptr(y)[x];
      EXPECT_TRUE(v == 0 || v == 100) << x << "," << y << " " << v;
    }
  }
  // The same multi-polygon as outlines only.
  Mat outline = blank(20, 20);
  ASSERT_TRUE(ovix::draw(outline, mp, Scalar(1, 0), false, 1));
  // An outline runs through the corner pixels themselves, so a square of side 10 has 4 * 10 = 40
  // border pixels. The two outlines cross at (10, 5) and (5, 10), and those two pixels are counted
  // once.
  EXPECT_EQ(count_set(outline), 40 + 40 - 2);
}

// The cases include both directions of one line, vertical, diagonal and steep lines, a single
// point, and a line that enters and leaves the small image.
TEST(DrawLine, ConnectivityAndEndpoints) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{2, 3, 40, 17}, {40, 17, 2, 3}, {5, 5, 5, 30}, {3, 30, 30, 3}, {0, 0, 39, 39}, {7, 7, 7, 7},
               {10, 2, 13, 38}, {-20, -7, 60, 33}};
  for (const Case& c : cases) {
    for (int conn : {4, 8}) {
      SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " conn " << conn);
      const int big = 200, off = 80;  // drawn whole into a large image, offset, as the reference
      Mat ref = blank(big, big);
      // The offset moves the coordinates from -20 .. 60 to 60 .. 140, so the reference is never
      // clipped and stays clear of the border that the neighbour loop skips. The connectivity
      // number is cast straight to the line type.
      ovix::draw(ref, mg::Segment2i(mg::Point2i(c.x0 + off, c.y0 + off), mg::Point2i(c.x1 + off, c.y1 + off)),
                 Scalar(1, 0), 1, ovix::LineType(conn));
      const int dx = std::abs(c.x1 - c.x0), dy = std::abs(c.y1 - c.y0);
      // An 8-connected line takes one pixel per step of the longer axis, a 4-connected one a pixel
      // for each step of either axis. From (2, 3) to (40, 17) dx is 38 and dy is 14, so 39 and 53
      // pixels.
      EXPECT_EQ(count_set(ref), conn == 8 ? std::max(dx, dy) + 1 : dx + dy + 1);
      EXPECT_TRUE(ref.ptr(c.y0 + off)[c.x0 + off]);
      EXPECT_TRUE(ref.ptr(c.y1 + off)[c.x1 + off]);
      // Connected: every pixel but the ends has two neighbours in the line, the ends one.
      for (int y = 1; y < big - 1; ++y) {
        // Starting at 1 and stopping before big - 1 keeps the reads at y + j and x + i inside the
        // image.
        for (int x = 1; x < big - 1; ++x) {
          if (!ref.ptr(y)[x]) continue;
          int n = 0;
          for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
              // Diagonal neighbours count only for connectivity 8, and the pixel itself is left
              // out.
              if ((i || j) && (conn == 8 || i == 0 || j == 0)) n += ref.ptr(y + j)[x + i] != 0;
            }
          }
          const bool end = (x == c.x0 + off && y == c.y0 + off) || (x == c.x1 + off && y == c.y1 + off);
          // A segment whose ends coincide is a single pixel with no neighbour, so the rules for
          // ends do not apply to it.
          if (dx + dy == 0) {
            EXPECT_EQ(n, 0);
          } else if (conn == 4) {
            // Exactly two neighbours along the axes rules out both gaps and doubled corners in a
            // 4-connected line.
            EXPECT_EQ(n, end ? 1 : 2) << x << "," << y;
          } else {
            // For connectivity 8 only isolated pixels are excluded here; the exact count above
            // limits the thickness.
            EXPECT_GE(n, 1);
          }
        }
      }
      // Cut by a 40 x 40 image: exactly the reference's pixels inside it.
      Mat small = blank(40, 40);
      // The same segment is now drawn without the offset, so that clipping is at work. A clipper
      // that moved an end point and restarted the stepping there could shift pixels by one, which
      // the comparison with the shifted reference would show.
      ovix::draw(small, mg::Segment2i(mg::Point2i(c.x0, c.y0), mg::Point2i(c.x1, c.y1)), Scalar(1, 0), 1,
                 ovix::LineType(conn));
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) ASSERT_EQ(small.ptr(y)[x], ref.ptr(y + off)[x + off]) << x << "," << y;
      }
    }
  }
}

TEST(DrawLine, HugeCoordinatesStayExact) {
  // A line from far away: the pixels inside are those of the whole line, computed exactly.
  Mat img = blank(64, 64);
  // The span 63 - far is 2^31 + 63, which does not fit in a 32-bit int, so the differences need
  // wider arithmetic.
  const int far = std::numeric_limits<int>::min();
  ASSERT_TRUE(ovix::draw(img, mg::Segment2i(mg::Point2i(far, far), mg::Point2i(63, 63)), Scalar(1, 0)));
  // The slope is 1, so the visible part is the main diagonal. The count of 64 and the check of
  // each (i, i) together prove that no other pixel is set.
  EXPECT_EQ(count_set(img), 64);
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(img.ptr(i)[i]);
}

TEST(DrawBlend, OpacityValuesAreExactOnEveryDepth) {
  for (int depth : ovix::test::kAllDepths) {
    for (int cn = 1; cn <= 4; ++cn) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << " cn " << cn);
      // The colours are chosen so that every blended result is a whole number: 20 * 0.75 + 100 *
      // 0.25 = 40, and 50, 60 and 70 for the other channels. Integer depths therefore need no
      // rounding, and one expected value holds for all depths.
      Mat img(6, 6, OV_MAKETYPE(depth, cn), Scalar(20, 40, 60, 80));
      ASSERT_TRUE(ovix::draw(img, mg::Rect2i(mg::Point2i(1, 1), 2u, 2u), Scalar(100, 80, 60, 40), -1, ovix::kLine8,
                             0.25f));
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
          // The 2 x 2 rectangle at (1, 1) covers the pixels 1 and 2 on both axes; the ones around
          // it must keep the background exactly.
          const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
          for (int k = 0; k < cn; ++k) {
            // This rebuilds the two Scalars by channel: the background rises by 20 and the colour
            // falls by 20. In channel 2 both are 60, so blending leaves it unchanged.
            const double before = 20.0 * (k + 1), colour = 100.0 - 20.0 * k;
            const double want = inside ? before * 0.75 + colour * 0.25 : before;
            EXPECT_DOUBLE_EQ(element(img, y, x * cn + k), want);
          }
        }
      }
    }
  }
}

TEST(DrawBlend, RefusedImagesAndValues) {
  Mat empty;
  EXPECT_FALSE(ovix::draw(empty, mg::Circle2i(mg::Point2i(1, 1), 3.0f), Scalar(1, 0)));
  // The pixels of this image are not initialised, which does no harm because the call has to
  // refuse five channels and nothing is read afterwards.
  Mat five(4, 4, OV_MAKETYPE(OV_8U, 5));
  EXPECT_FALSE(ovix::draw(five, mg::Circle2i(mg::Point2i(1, 1), 3.0f), Scalar(1, 0)));
  Mat img = blank(10, 10);
  EXPECT_FALSE(ovix::draw(img, mg::Circle2f(mg::Point2f(NAN, 1), 3.0f), Scalar(1, 0)));
  EXPECT_FALSE(ovix::draw(img, mg::Circle2f(mg::Point2f(1, 1), -3.0f), Scalar(1, 0)));
  EXPECT_FALSE(ovix::draw(img, mg::Point2i(3, 3), Scalar(1, 0), ovix::MarkerType(7)));
  EXPECT_FALSE(ovix::draw(img, mg::Segment2i(mg::Point2i(0, 0), mg::Point2i(5, 5)), Scalar(1, 0), 1, ovix::kLine8, NAN));
  // The last argument is the number of fractional bits in the centre and the axes; a shift of 32
  // is refused.
  EXPECT_FALSE(ovix::draw_ellipse(img, ovix::Point(5, 5), ovix::Size(3, 3), mg::Radian(0), mg::Radian(0),
                                  mg::Radian(7), Scalar(1, 0), 1, ovix::kLine8, 32));
  // A set with one bad member draws none of its members.
  mg::MultiPoint2f points;
  // The valid point comes first on purpose: if members were drawn while they are being checked, it
  // would leave a pixel behind and the count below would not be 0.
  points.push_back(mg::Point2f(3, 3));
  points.push_back(mg::Point2f(NAN, 3));
  EXPECT_FALSE(ovix::draw(img, points, Scalar(1, 0)));
  mg::MultiLineString2f lines;
  lines.resize(2);
  lines[0].push_back(mg::Point2f(0, 0));
  lines[0].push_back(mg::Point2f(9, 9));
  // The bad point sits in the second line, so the valid diagonal of the first would show if the
  // set were not checked as a whole before drawing.
  lines[1].push_back(mg::Point2f(INFINITY, 0));
  EXPECT_FALSE(ovix::draw(img, lines, Scalar(1, 0)));
  // This one count covers all the refusals on img above, since none of them may leave a pixel.
  EXPECT_EQ(count_set(img), 0);
  // An opacity of 0 is a valid request that changes nothing, so it returns true, unlike NAN.
  EXPECT_TRUE(ovix::draw(img, mg::Segment2i(mg::Point2i(0, 0), mg::Point2i(5, 5)), Scalar(1, 0), 1, ovix::kLine8, 0.0f));
  EXPECT_EQ(count_set(img), 0);
}

TEST(DrawRound, DisksAndShiftedEllipses) {
  // A filled disk: every pixel whose point lies inside, of those on the circle the ones left of
  // the centre (the row's chord is half-open).
  for (float r : {0.0f, 1.0f, 2.5f, 7.0f, 12.3f}) {
    Mat img = blank(40, 40);
    // The centre lies between two columns, at x = 19.5. A radius of 0 therefore sets no pixel,
    // because no integer x has a squared distance of 0.
    ASSERT_TRUE(ovix::draw(img, mg::Circle2f(mg::Point2f(19.5f, 20.0f), r), Scalar(1, 0), -1));
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const double d2 = (x - 19.5) * (x - 19.5) + (y - 20.0) * (y - 20.0);
        // The radius is widened before it is multiplied, so the square of the float that was
        // passed is exact and the equality test below is meaningful.
        const double r2 = double(r) * r;
        // With r = 2.5 the pixels (17, 20) and (22, 20) both lie on the circle, at a squared
        // distance of 6.25. The left one is painted and the right one is not.
        EXPECT_EQ(img.ptr(y)[x] != 0, d2 < r2 || (d2 == r2 && x < 19.5)) << r << " " << x << "," << y;
      }
    }
  }
  // Shift: centre (10.5, 12.25) and axes 6.5 x 4 in two fractional bits equal the plain values.
  Mat a = blank(30, 30), b = blank(30, 30);
  // The arc from 0 to 7 radians is longer than a full turn of about 6.28, so the whole ellipse is
  // filled.
  ASSERT_TRUE(ovix::draw_ellipse(a, ovix::Point(42, 49), ovix::Size(26, 16), mg::Radian(0.3f), mg::Radian(0),
                                 mg::Radian(7), Scalar(1, 0), -1, ovix::kLine8, 2));
  ASSERT_TRUE(ovix::draw(b, mg::Ellipse2f(mg::Point2f(10.5f, 12.25f), 6.5f, 4.0f, mg::Radian(0.3f)), mg::Radian(0),
                         mg::Radian(7), Scalar(1, 0), -1));
  // Only the number of pixels is compared, not their positions.
  EXPECT_EQ(count_set(a), count_set(b));
  // The pixels inside the true ellipse: close to its area.
  EXPECT_NEAR(count_set(a), M_PI * 6.5 * 4.0, 6.5);
}

TEST(DrawText, MeasuredBoxIsTheDrawnBox) {
  struct Case {
    const char* text;
    double scale;
    int face;
    int thickness;
    ovix::TextAnchor anchor;
  } cases[] = {{"Hello, World", 1.0, ovix::kFontHersheySimplex, 1, ovix::kTextAnchorBottomLeft},
               {"gyp|Q", 0.7, ovix::kFontHersheyComplexSmall, 1, ovix::kTextAnchorTopLeft},
               {"Az09", 1.3, ovix::kFontHersheyScriptComplex | ovix::kFontItalic, 1, ovix::kTextAnchorBottomLeft},
               {"\xc3\xa9t\xff", 0.9, ovix::kFontHersheyPlain, 1, ovix::kTextAnchorBottomLeft},
               {"Thick", 1.0, ovix::kFontHersheyTriplex, 3, ovix::kTextAnchorTopLeft},
               {"Duplex", 1.0, ovix::kFontHersheyDuplex, 4, ovix::kTextAnchorBottomLeft}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The image is large enough around the anchor (20, 60) that no text is clipped. Clipping would
    // shrink the drawn box while the measured one, which has no image limit, stayed the same.
    Mat img = blank(120, 400);
    const mg::Point2i at(20, 60);
    ASSERT_TRUE(ovix::draw(img, c.text, at, Scalar(255, 0), c.scale, c.face, c.thickness, ovix::kLine8, 1.0f, c.anchor));
    const mg::Rect2i r = ovix::get_text_size(ovix::Size(), c.text, at, c.scale, c.face, c.thickness, c.anchor);
    const Bbox b = bbox(img);
    ASSERT_GT(count_set(img), 0);
    const int slack = c.thickness > 1 ? 1 : 0;  // a round cap may fall short of its box by a pixel
    // Two conditions hold together: each side is within slack of the drawn pixels, and the checks
    // further down require the measured box never to be smaller than the drawn one. With a slack
    // of 0 this means equality.
    EXPECT_NEAR(r.min_corner.x, b.x0, slack);
    EXPECT_NEAR(r.min_corner.y, b.y0, slack);
    // The far side is turned into an inclusive pixel with - 1. The unsigned size is cast to int
    // first, since mixed arithmetic would be done in unsigned and wrap for negative results.
    EXPECT_NEAR(r.min_corner.x + int(r.size.w) - 1, b.x1, slack);
    EXPECT_NEAR(r.min_corner.y + int(r.size.h) - 1, b.y1, slack);
    EXPECT_LE(r.min_corner.x, b.x0);
    EXPECT_LE(r.min_corner.y, b.y0);
    EXPECT_GE(r.min_corner.x + int(r.size.w) - 1, b.x1);
    EXPECT_GE(r.min_corner.y + int(r.size.h) - 1, b.y1);
  }
  // Limited by the image size unless that is empty.
  const mg::Rect2i cut = ovix::get_text_size(ovix::Size(30, 30), "Long text", mg::Point2i(10, 20));
  // The text starts at x = 10 and would run on past the 30 columns, so the box has to end exactly
  // at the image's edge.
  EXPECT_EQ(cut.min_corner.x + int(cut.size.w), 30);
  Mat img = blank(10, 10);
  // A face number of 8 is refused, and so is a negative scale in the next call.
  EXPECT_FALSE(ovix::draw(img, "x", mg::Point2i(1, 8), Scalar(1, 0), 1.0, 8));
  EXPECT_FALSE(ovix::draw(img, "x", mg::Point2i(1, 8), Scalar(1, 0), -1.0));
  // The call needs no ovix:: because the ovix::Size argument lets the compiler find the function
  // by argument-dependent lookup.
  EXPECT_EQ(get_text_size(ovix::Size(), "", mg::Point2i(4, 5)).size.w, 0u);
  // An anchor that is not a number measures nothing and keeps a defined corner.
  const mg::Rect2i nan_box = get_text_size(ovix::Size(), "x", mg::Point2f(NAN, 3.4f));
  EXPECT_EQ(nan_box.size.w, 0u);
  EXPECT_EQ(nan_box.min_corner.x, 0);
  // Only the coordinate that is not a number falls back to 0; the valid 3.4 still becomes 3.
  EXPECT_EQ(nan_box.min_corner.y, 3);
}

TEST(DrawText, UnicodeTextThroughFreeType) {
  Mat img = blank(60, 300, OV_8UC3);
  const std::string text = "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xff\xfe";  // with malformed bytes at the end
  ASSERT_TRUE(ovix::draw_utf8(img, text, mg::Point2i(5, 40), Scalar(255, 255, 255), 24));
  const mg::Rect2i r = ovix::get_text_size_utf8(ovix::Size(), text, mg::Point2i(5, 40), 24);
  int inside = 0, outside = 0;
  for (int y = 0; y < img.rows; ++y) {
    for (int x = 0; x < img.cols; ++x) {
      // The text is white, so the first of the three channels is enough to tell a painted pixel.
      const bool set = img.ptr(y)[3 * x] != 0;
      const bool in = x >= r.min_corner.x && x < r.min_corner.x + int(r.size.w) && y >= r.min_corner.y &&
                      y < r.min_corner.y + int(r.size.h);
      inside += set && in;
      outside += set && !in;
    }
  }
  // Without a lower bound the check that nothing lies outside would also pass for an image in
  // which nothing was drawn.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // UTF-16 with a surrogate pair and a lone surrogate draws without complaint.
  const std::wstring wide{L'A', wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xD800), L'b'};
  EXPECT_TRUE(ovix::draw_utf16(img, wide, mg::Point2i(5, 10), Scalar(0, 0, 255), 12, ovix::kTextAnchorTopLeft));
  // A text height of 0 is refused.
  EXPECT_FALSE(ovix::draw_utf8(img, "x", mg::Point2i(5, 10), Scalar(1, 0), 0));
}

// Random shapes of every kind with wild values into a window of a larger image: nothing outside
// the window ever changes.
TEST(DrawFuzz, NothingWrittenOutsideTheImage) {
  std::mt19937 rng(12345);
  Mat whole(60, 70, OV_8UC3, Scalar(7, 7, 7));
  // The window is a view into whole and shares its pixels, so a write past its edge lands in the
  // border, where the final loop finds a value other than 7. The border is 10 pixels above and to
  // the left, and 20 below and to the right.
  Mat img = whole(ovix::Rect(10, 10, 40, 30));
  // 2147483648.0f is 2^31, the first value beyond the int range, and its negative is the lowest
  // int. These and the non-finite values are where a conversion to int goes wrong.
  const float specials[] = {0.0f, -1.0f, 1e9f, -1e9f, 2147483648.0f, -2147483648.0f, NAN, INFINITY, -INFINITY, 1e38f};
  // 39 and 40 are the last column inside the window and the first one outside it.
  const int ispecials[] = {0, -1, 1, 39, 40, INT32_MAX, INT32_MIN, 1 << 30, -(1 << 30)};
  // About one draw in four is a special value; the rest fall between -80 and 120, near enough to
  // the window for shapes to cross its edges.
  auto f = [&]() -> float {
    const int k = rng() % 4;
    if (k == 0) return specials[rng() % (sizeof(specials) / sizeof(float))];
    return std::uniform_real_distribution<float>(-80.0f, 120.0f)(rng);
  };
  auto i = [&]() -> int {
    if (rng() % 4 == 0) return ispecials[rng() % (sizeof(ispecials) / sizeof(int))];
    return std::uniform_int_distribution<int>(-80, 120)(rng);
  };
  auto small = [&]() -> int { return std::uniform_int_distribution<int>(-3, 12)(rng); };
  const ovix::LineType types[] = {ovix::kFilled, ovix::kLine4, ovix::kLine8, ovix::kLineAA, ovix::LineType(3)};
  for (int iter = 0; iter < 3000; ++iter) {
    const Scalar c(rng() % 256, rng() % 256, rng() % 256);
    const int t = small();
    const ovix::LineType lt = types[rng() % 5];
    const float op = (rng() % 3 == 0) ? 0.5f : 1.0f;
    mg::Point2f pf(f(), f()), qf(f(), f());
    mg::Point2i pi(i(), i()), qi(i(), i());
    mg::Ring2f rf;
    mg::Ring2i ri;
    // The count runs from 0 to 6, so empty rings and rings of one or two points occur as well.
    for (int k = rng() % 7; k > 0; --k) {
      rf.push_back(mg::Point2f(f(), f()));
      ri.push_back(mg::Point2i(i(), i()));
    }
    mg::Polygon2f pf2;
    pf2.outer = rf;
    // The hole is the same ring as the outline, so every edge occurs twice and the two areas
    // coincide.
    pf2.inners.push_back(rf);
    mg::Polygon2i pi2;
    pi2.outer = ri;
    pi2.inners.push_back(ri);
    // Each case is reached 100 times in 3000 rounds, with 29 going to the default. Return values
    // are ignored, because both drawing and refusing are acceptable here.
    switch (iter % 30) {
      // The marker runs from -1 to 7, past the valid values. The cast to int comes before - 1,
      // since the generator's result is unsigned and 0 - 1 would wrap.
      case 0: ovix::draw(img, pi, c, ovix::MarkerType(int(rng() % 9) - 1), small() * 4, t, lt, op); break;
      case 1: ovix::draw(img, pf, c, ovix::MarkerType(int(rng() % 9) - 1), i(), t, lt, op); break;
      case 2: ovix::draw(img, mg::Line2f(f(), f(), f()), c, t, lt, op); break;
      case 3: ovix::draw(img, mg::Segment2i(pi, qi), c, t, lt, op); break;
      case 4: ovix::draw(img, mg::Segment2f(pf, qf), c, t, lt, op); break;
      case 5: ovix::draw(img, mg::Ray2f(pf, mg::Vector2f(f(), f())), c, t, lt, op); break;
      case 6: ovix::draw(img, mg::Ray2i(pi, mg::Vector2i(i(), i())), c, t, lt, op); break;
      case 7: ovix::draw(img, rf, c, t, lt, op); break;
      case 8: ovix::draw(img, ri, c, t, lt, op); break;
      case 9: ovix::draw(img, mg::Circle2f(pf, f()), c, t, lt, op); break;
      case 10: ovix::draw(img, mg::Arc2f(pf, f(), mg::Radian(f()), mg::Radian(f())), c, t, lt, op); break;
      case 11:
        ovix::draw(img, mg::Ellipse2f(f(), f(), 1.0f, pf), mg::Radian(f()), mg::Radian(f()), c, t, lt, op);
        break;
      case 12:
        // The remainder keeps the sign of i(), so shifts from -39 to 39 occur, including negative
        // ones and ones of 32 and more.
        ovix::draw_ellipse(img, ovix::Point(i(), i()), ovix::Size(i(), i()), mg::Radian(f()), mg::Radian(f()),
                           mg::Radian(f()), c, t, lt, i() % 40, op);
        break;
      case 13: {
        mg::RotateRect2f rr;
        rr.center = pf;
        rr.size = mg::Size2f(f(), f());
        rr.radian = mg::Radian(f());
        ovix::draw(img, rr, c, t, lt, op);
        ovix::draw_ellipse(img, rr, c, t, lt, op);
        break;
      }
      case 14: ovix::draw(img, "Fuzz?", pf, c, f() / 50.0, int(rng() % 24), t, lt, op, ovix::TextAnchor(rng() % 3)); break;
      // Negative values become huge unsigned sizes, as -1 becomes 4294967295, so that adding the
      // size to the corner exceeds the int range.
      case 15: ovix::draw(img, mg::Rect2i(pi, unsigned(i()), unsigned(i())), c, t, lt, op); break;
      case 16: {
        mg::MultiPoint2i mp;
        mp.assign(ri.begin(), ri.end());
        ovix::draw(img, mp, c, ovix::MarkerType(int(rng() % 9) - 1), small() * 3, t, lt, op);
        break;
      }
      case 17: {
        mg::LineString2f ls;
        ls.assign(rf.begin(), rf.end());
        ovix::draw(img, ls, c, t, lt, op);
        mg::MultiLineString2f mls;
        mls.push_back(ls);
        mls.push_back(ls);
        ovix::draw(img, mls, c, t, lt, op);
        break;
      }
      case 18: {
        mg::LineString2i ls;
        ls.assign(ri.begin(), ri.end());
        ovix::draw(img, ls, c, t, lt, op);
        mg::MultiLineString2i mls;
        mls.push_back(ls);
        ovix::draw(img, mls, c, t, lt, op);
        std::vector<std::vector<mg::Point2i>> contours{std::vector<mg::Point2i>(ri.begin(), ri.end())};
        ovix::draw(img, contours, c, t, lt, op);
        break;
      }
      case 19: ovix::draw(img, pf2, c, t, lt, op); break;
      case 20: ovix::draw(img, pi2, c, t, lt, op); break;
      case 21: {
        mg::MultiPolygon2i mp;
        mp.push_back(pi2);
        mp.push_back(pi2);
        ovix::draw(img, mp, c, rng() % 2 == 0, t, lt, op);
        break;
      }
      case 22: {
        mg::MultiPolygon2f mp;
        mp.push_back(pf2);
        ovix::draw(img, mp, c, t, lt, op);
        break;
      }
      case 23: ovix::draw(img, mg::Rect2f(pf, mg::Size2f(f(), f())), c, t, lt, op); break;
      case 24: {
        mg::RotateRect2i rr;
        rr.center = pi;
        rr.size = mg::Size2i(unsigned(i()), unsigned(i()));
        rr.radian = mg::Radian(f());
        ovix::draw(img, rr, c, t, lt, op);
        ovix::draw_ellipse(img, rr, c, t, lt, op);
        break;
      }
      case 25: ovix::draw(img, mg::Circle2i(pi, f()), c, t, lt, op); break;
      case 26: ovix::draw_marker(img, ovix::Point(i(), i()), c, ovix::MarkerType(int(rng() % 9) - 1), i(), t, lt, op); break;
      // The height runs from -15 to 60 in steps of 5, so zero and negative heights are passed too.
      case 27: ovix::draw_utf8(img, "F\xc3\xbczz\xff", pi, c, small() * 5, ovix::TextAnchor(rng() % 3)); break;
      case 28: ovix::draw_utf16(img, L"W\xd800x", pi, c, small() * 5, ovix::TextAnchor(rng() % 3)); break;
      // The thickness comes from i() here and not from small(), so it can be as large as INT32_MAX
      // or as low as INT32_MIN.
      default: ovix::draw(img, mg::Segment2f(pf, qf), c, i(), lt, op); break;
    }
  }
  for (int y = 0; y < whole.rows; ++y) {
    for (int x = 0; x < whole.cols; ++x) {
      // These bounds repeat the window's rectangle: columns 10 .. 49 and rows 10 .. 39. They must
      // change together with it.
      if (x >= 10 && x < 50 && y >= 10 && y < 40) continue;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(whole.ptr(y)[3 * x + k], 7) << x << "," << y;
    }
  }
}

TEST(DrawLine, AntiAliasedStrokesCoverByDistance) {
  // Thickness 5 around y = 10.5: centres within 2 are full, those at 2.5 half covered.
  Mat img = blank(20, 40);
  ASSERT_TRUE(ovix::draw(img, mg::Segment2f(mg::Point2f(5, 10.5f), mg::Point2f(30, 10.5f)), Scalar(200, 0), 5,
                         ovix::kLineAA));
  for (int y = 0; y < 20; ++y) {
    // Row 9 is 1.5 from the axis and fully covered; rows 8 and 13 are 2.5 away, exactly on the
    // edge of the stroke, and get half of 200.
    const int want = (y >= 9 && y <= 12) ? 200 : (y == 8 || y == 13) ? 100 : 0;
    // Column 15 is far from both ends of the segment, so the round caps have no influence on it.
    EXPECT_EQ(img.ptr(y)[15], want) << y;
  }
  // The same at half opacity: every pixel blended once, the rim by half of its coverage.
  Mat half = blank(20, 40);
  ASSERT_TRUE(ovix::draw(half, mg::Segment2f(mg::Point2f(5, 10.5f), mg::Point2f(30, 10.5f)), Scalar(200, 0), 5,
                         ovix::kLineAA, 0.5f));
  // The expected values are 100 in the core and 50 on the rim. A pixel blended twice, for instance
  // by the body and a cap, would come out higher.
  for (int y = 0; y < 20; ++y) EXPECT_EQ(half.ptr(y)[15], img.ptr(y)[15] / 2) << y;
  // Nothing beyond the reach of the rim, also around the round caps.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      // dx is the distance to the nearer end and 0 between the ends, so the hypotenuse below is
      // the distance to the segment, caps included.
      const double dx = x < 5 ? 5 - x : (x > 30 ? x - 30 : 0), dy = y - 10.5;
      // The limit is half the thickness, 2.5, plus half a pixel for the rim.
      if (std::hypot(dx, dy) >= 3.0) {
        EXPECT_EQ(img.ptr(y)[x], 0) << x << "," << y;
      }
    }
  }
}
