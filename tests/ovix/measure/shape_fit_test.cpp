// The robust circle fit of the finders: a small rim whose calipers also crossed edges of the
// ground beside it keeps its own points, not a circle stretched to take in the ground's.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "measure/detail/shape_fit.h"

namespace {

namespace geo = meridex::geometry;
using ovix::detail::PointEvidence;

// Edge points of a disc of radius 4.54 px about (28.79, 32.65) on a brick ground, one a caliper:
// seven on its rim, one of them 0.74 px outside it and two on the joints beyond, 3.1 px out.
TEST(RobustCircleFit, SmallRimKeepsItsOwnPointsBesideGroundEdges) {
  const double xy[10][2] = {{33.02, 33.81}, {31.32, 36.21}, {28.62, 37.15}, {25.71, 36.93}, {21.78, 35.72},
                            {21.17, 31.58}, {25.43, 30.06}, {27.22, 28.87}, {29.57, 28.47}, {32.04, 29.61}};
  const bool ground[10] = {false, false, false, false, true, true, false, false, false, false};
  const double cx = 28.79, cy = 32.65, kPi = 3.14159265358979323846;
  for (const double turn : {0.3, 0.6}) {
    geo::MultiPoint2f pts;
    PointEvidence ev;
    ev.calipers = 10;
    for (int k = 0; k < 10; ++k) {
      pts.push_back(geo::Point2f(static_cast<float>(xy[k][0]), static_cast<float>(xy[k][1])));
      ev.spreads.push_back(0.09);
      ev.bands.push_back(9);
      ev.contrasts.push_back(60);
      ev.directions.push_back(std::remainder(std::atan2(xy[k][1] - cy, xy[k][0] - cx) + (ground[k] ? turn : 0.0), kPi));
      ev.blurs.push_back(1.4);
      ev.along.push_back(3.1 * k);
      ev.signs.push_back(-1);
    }
    std::vector<bool> inner;
    ovix::fit::Circle2 circle;
    double rms = 0;
    ASSERT_TRUE(ovix::detail::robust_circle_fit(pts, ev, 0.3, inner, circle, rms)) << turn;
    EXPECT_NEAR(std::hypot(circle.cx - cx, circle.cy - cy), 0.0, 0.3) << turn;
    EXPECT_NEAR(circle.r, 4.54, 0.3) << turn;
    EXPECT_FALSE(inner[4] || inner[5]) << turn;
  }
}

}  // namespace
