// The polar warp tool: point and polygon mappings against the analytic polar layout, round trips,
// and its warps against the circle-spread warps it stands on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ovix/core/mat.h"
#include "ovix/imgproc/warp.h"
#include "ovix/measure/measure.h"

namespace geo = meridex::geometry;
using namespace ovix;

namespace {

// Wide enough that expected values lose nothing to the constant; where the tool takes an angle it
// is cut to float.
constexpr double kPi = 3.14159265358979323846;

TEST(WarpCirclePolar, MapsPointsAsTheLayoutSays) {
  std::mt19937 rng(6);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Case {
    double cx, cy, r0, r1, start, span;
    Size size;
  };
  // The second case runs backwards both ways: row 0 lies next to radius 90, the larger one, and
  // the negative span lowers the angle as u grows.
  const Case cases[] = {{120.5, 80.25, 20, 70, 0.3, 2 * kPi, Size(400, 50)},
                        {50, 60, 90, 30, -1.0, -2.0, Size(160, 30)},
                        {0, 0, 10, 40, 3.0, 1.5, Size(0, 0)}};
  for (const Case& c : cases) {
    WarpCirclePolar warp(geo::Point2f(float(c.cx), float(c.cy)), c.r0, c.r1, geo::Radian(float(c.start)),
                         geo::Radian(float(c.span)));
    // An empty size leaves the choice to the tool, and the test works out the same one: a column
    // per pixel of arc at the larger radius, a row per pixel of radius. The third case gives
    // ceil(1.5 * 40) = 60 columns and ceil(40 - 10) = 30 rows.
    const Size size = c.size.width ? c.size : Size(int(std::ceil(std::abs(c.span) * std::max(c.r0, c.r1))),
                                                   int(std::ceil(std::abs(c.r1 - c.r0))));
    const double start = float(c.start), span = float(c.span);
    for (int k = 0; k < 200; ++k) {
      const double u = -0.5 + size.width * unit(rng), v = -0.5 + size.height * unit(rng);
      // Pixel centres lie half a step in, so u = -0.5 is the start angle and u = width - 0.5 the
      // end. In the first case u = 199.5 gives 0.3 + 2 * pi * 200 / 400, half a turn past the
      // start.
      const double t = start + span * (u + 0.5) / size.width, r = c.r0 + (c.r1 - c.r0) * (v + 0.5) / size.height;
      geo::Point2f cart, back;
      ASSERT_TRUE(warp.polar_to_cart(c.size, geo::Point2f(float(u), float(v)), cart));
      EXPECT_NEAR(cart.x, c.cx + r * std::cos(t), 1e-3);
      EXPECT_NEAR(cart.y, c.cy + r * std::sin(t), 1e-3);
      ASSERT_TRUE(warp.cart_to_polar(c.size, cart, back));
      // Looser than the forward check: at radius 20 a column of the first case is only 20 * 2 * pi
      // / 400 = 0.31 px of arc, so an error in cart grows about threefold in u.
      EXPECT_NEAR(back.x, u, 2e-3);
      EXPECT_NEAR(back.y, v, 2e-3);
    }
  }
}

TEST(WarpCirclePolar, MapsPolygonsAndRefusesWithoutAnAnnulus) {
  WarpCirclePolar none;
  geo::Point2f p;
  EXPECT_FALSE(none.polar_to_cart(Size(10, 10), geo::Point2f(1, 1), p));
  EXPECT_FALSE(WarpCirclePolar(geo::Point2f(0, 0), 10, 10, geo::Radian(0.f), geo::Radian(1.f))
                   .cart_to_polar(Size(10, 10), geo::Point2f(1, 1), p));
  WarpCirclePolar warp(geo::Point2f(100, 100), 10, 50, geo::Radian(0.f), geo::Radian(float(kPi)));
  EXPECT_FALSE(warp.polar_to_cart(Size(-1, 10), geo::Point2f(1, 1), p));
  geo::MultiPolygon2f square, cart;
  square.push_back(geo::Polygon2f({geo::Ring2f({geo::Point2f(0, 0), geo::Point2f(9, 0), geo::Point2f(9, 9),
                                                geo::Point2f(0, 9), geo::Point2f(0, 0)})}));
  ASSERT_TRUE(warp.polar_to_cart(Size(10, 10), square, cart));
  ASSERT_EQ(cart.size(), 1u);
  // Only the ring's own vertices are mapped, the closing one included, although a straight edge
  // along a polar row is an arc in the image.
  ASSERT_EQ(cart[0].outer.size(), 5u);
  geo::Point2f corner;
  warp.polar_to_cart(Size(10, 10), square[0].outer[2], corner);
  EXPECT_EQ(cart[0].outer[2].x, corner.x);
  geo::MultiPolygon2i ints, back;
  ints.push_back(geo::Polygon2i({geo::Ring2i({geo::Point2i(0, 0), geo::Point2i(5, 0), geo::Point2i(5, 5),
                                              geo::Point2i(0, 0)})}));
  geo::MultiPolygon2i mapped;
  ASSERT_TRUE(warp.polar_to_cart(Size(10, 10), ints, mapped));
  ASSERT_TRUE(warp.cart_to_polar(Size(10, 10), mapped, back));
  for (size_t i = 0; i < ints[0].outer.size(); ++i) {
    // Whole-pixel vertices cost little here: at row 0 the radius is 10 + 40 * 0.05 = 12, so a
    // column is 12 * pi / 10 = 3.8 px wide and a row 4 px deep.
    EXPECT_NEAR(back[0].outer[i].x, ints[0].outer[i].x, 1);
    EXPECT_NEAR(back[0].outer[i].y, ints[0].outer[i].y, 1);
  }
  geo::Point2f c;
  double r0 = 0, r1 = 0;
  geo::Radian a, s;
  warp.get_annular(c, &r0, &r1, &a, &s);
  EXPECT_EQ(r1, 50);
  EXPECT_FLOAT_EQ(s.radian, float(kPi));
  // A refused annulus keeps the old one; copies keep theirs.
  WarpCirclePolar copy = warp;
  EXPECT_FALSE(warp.set_annular(geo::Point2f(0, 0), -1, 5, geo::Radian(0.f), geo::Radian(1.f)));
  // Changes warp after the copy was taken; an annulus shared between the two would show as an
  // inner radius of 1 in copy.
  EXPECT_TRUE(warp.set_annular(geo::Point2f(0, 0), 1, 5, geo::Radian(0.f), geo::Radian(1.f)));
  copy.get_annular(c, &r0);
  EXPECT_EQ(r0, 10);
}

TEST(WarpCirclePolar, WarpsAsTheCircleSpread) {
  Mat image(120, 140, OV_8UC1);
  for (int y = 0; y < image.rows; ++y) {
    // Neighbours differ by 7 across and by 3 down, except where the remainder wraps, so a sample
    // taken one pixel off changes the bytes.
    for (int x = 0; x < image.cols; ++x) image.ptr(y)[x] = static_cast<unsigned char>((x * 7 + y * 3) % 251);
  }
  WarpCirclePolar warp(geo::Point2f(70, 60), 10, 50, geo::Radian(0.2f), geo::Radian(4.0f));
  Mat ours, reference, back, reference_back;
  ASSERT_TRUE(warp.circle_spread(image, ours, Size()));
  ASSERT_TRUE(warp_circle_spread(image, reference, geo::Point2f(70, 60), 10, 50, geo::Radian(0.2f),
                                 geo::Radian(4.0f), Size()));
  ASSERT_EQ(ours.rows, reference.rows);
  ASSERT_EQ(ours.cols, reference.cols);
  EXPECT_EQ(std::memcmp(ours.ptr(), reference.ptr(), ours.total()), 0);
  ASSERT_TRUE(warp.circle_spread_inv(ours, back, image.size()));
  ASSERT_TRUE(warp_circle_spread_inv(reference, reference_back, image.size(), geo::Point2f(70, 60), 10, 50,
                                     geo::Radian(0.2f), geo::Radian(4.0f)));
  // The inputs were just shown to be equal, so a difference here comes from the inverse warp. The
  // comparison also covers the pixels outside the annulus, which both calls must fill alike.
  EXPECT_EQ(std::memcmp(back.ptr(), reference_back.ptr(), back.total()), 0);
  Mat untouched;
  EXPECT_FALSE(WarpCirclePolar().circle_spread(image, untouched, Size()));
}

}  // namespace
