// Fits, region features, sorting, distortion, contours and the ring, line, arc and rectangle
// operations of the vision library's planar geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ovix/core/exceptions.h"
#include "ovix/imgproc/warp.h"
#include "ovix/shape/geometry_ops.h"

namespace mg = meridex::geometry;

namespace {

// Takes n points at equal steps of the parameter t, not of arc length: (u, v) lies on the ellipse
// in its own axes, is turned by angle, then moved to (cx, cy). a and b are half axes, and equal
// ones give a circle. The seed makes the noise repeatable within one standard library.
mg::MultiPoint2f ellipse_points(double cx, double cy, double a, double b, double angle, int n, double noise,
                                unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, noise);
  mg::MultiPoint2f pts;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n, u = a * std::cos(t), v = b * std::sin(t);
    // With noise 0 the generator is not drawn from, so the points are exact up to float rounding
    // and tests on them can use tight tolerances.
    pts.emplace_back(static_cast<float>(cx + std::cos(angle) * u - std::sin(angle) * v + (noise > 0 ? g(rng) : 0)),
                     static_cast<float>(cy + std::sin(angle) * u + std::cos(angle) * v + (noise > 0 ? g(rng) : 0)));
  }
  return pts;
}

// The points are stored as given, with no closing point added. A test that needs a closed ring
// repeats the first point itself.
mg::Ring2f ring(std::initializer_list<std::pair<float, float>> xy) {
  mg::Ring2f r;
  for (const auto& p : xy) r.emplace_back(p.first, p.second);
  return r;
}

mg::Ring2i ring_i(std::initializer_list<std::pair<int, int>> xy) {
  mg::Ring2i r;
  for (const auto& p : xy) r.emplace_back(p.first, p.second);
  return r;
}

// A line's direction is fixed only up to a half turn, so angles pi apart count as equal.
// std::remainder gives a value in [-pi/2, pi/2]; for 3.1 and 0 it is 3.1 - pi = -0.0416, so the
// result is 0.0416.
double angle_diff_mod_pi(double a, double b) {
  const double d = std::remainder(a - b, M_PI);
  return std::abs(d);
}

}  // namespace

// ---- fitting ------------------------------------------------------------------------------------

TEST(FitLine, RecoversLineAndRobustModesIgnoreOutliers) {
  // y = 0.5 x + 2 with small noise, and a quarter of gross outliers above it.
  std::mt19937 rng(3);
  std::normal_distribution<double> g(0.0, 0.05);
  mg::MultiPoint2f pts;
  for (int i = 0; i < 60; ++i) {
    const double x = i * 0.5;
    // The term i % 4 == 1 lifts 15 of the 60 points by 8, spread evenly along x. The first point
    // (i = 0) and the last (i = 59, 59 % 4 = 3) are not lifted, so the direction from first to
    // last is still that of the true line.
    pts.emplace_back(static_cast<float>(x), static_cast<float>(0.5 * x + 2 + g(rng) + (i % 4 == 1 ? 8.0 : 0.0)));
  }
  const double truth = std::atan(0.5);
  struct Case {
    ovix::FitMode mode;
    double clip;
    double max_angle_error;
  };
  // Huber's weight limits the pull of a far point but never removes it, while Tukey's falls to
  // zero beyond the clip. That is why the angle bound for Tukey is the tighter one.
  for (const Case& c : {Case{ovix::kHuber, 1.0, 0.01}, Case{ovix::kTukey, 2.0, 0.005}}) {
    mg::Point2f p;
    mg::Vector2f d;
    ASSERT_TRUE(ovix::fit_line(pts, p, d, c.mode, c.clip)) << c.mode;
    // The angle is compared modulo pi so that this check tests the slope alone; the sign of the
    // direction is checked separately through d.x below.
    EXPECT_LT(angle_diff_mod_pi(std::atan2(d.y, d.x), truth), c.max_angle_error) << c.mode;
    EXPECT_NEAR(0.5 * p.x + 2, p.y, 0.1) << c.mode;  // the point lies on the true line
    EXPECT_NEAR(std::hypot(d.x, d.y), 1.0, 1e-6);
    EXPECT_GT(d.x, 0);  // from the first point towards the last
  }
  mg::Point2f p;
  mg::Vector2f d;
  ASSERT_TRUE(ovix::fit_line(pts, p, d));
  // A quarter of the points raised by 8 lifts the mean by 8 / 4 = 2, and the plain fit rises with
  // it. A gap above 1 shows that the outliers are strong enough to make the robust checks above
  // meaningful.
  EXPECT_GT(std::abs(0.5 * p.x + 2 - p.y), 1.0);  // least squares is pulled by the outliers
}

// No slope exists here, so a fit of y over x would divide by zero. In a x + b y + c = 0 the line x
// = 3 has b = 0 and x = -c / a, a ratio that does not depend on the scale or sign of the
// coefficients.
TEST(FitLine, VerticalPointsGiveVerticalLine) {
  mg::MultiPoint2f pts{{3, 0}, {3, 1}, {3, 5}};
  mg::Line2f l(0, 0, 0);
  ASSERT_TRUE(ovix::fit_line(pts, l));
  EXPECT_NEAR(l.b, 0.0f, 1e-6f);
  EXPECT_NEAR(-l.c / l.a, 3.0f, 1e-5f);
}

TEST(FitCircle, AlgebraicAndGeometricRecoverCircle) {
  // An arc of 120 degrees only: the algebraic start is biased, the geometric refinement is not.
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0.0, 0.02);
  mg::MultiPoint2f pts;
  for (int i = 0; i < 50; ++i) {
    // Dividing by 49, not 50, puts the last point exactly at 120 degrees, so both ends of the arc
    // are sampled.
    const double t = 2.0 * M_PI / 3 * i / 49;
    // The order in which call arguments are evaluated is unspecified, so two draws inside the call
    // could swap the x and y noise between compilers.
    const double dx = g(rng), dy = g(rng);  // in order, not as call arguments
    pts.emplace_back(static_cast<float>(10 + 7 * std::cos(t) + dx), static_cast<float>(-4 + 7 * std::sin(t) + dy));
  }
  mg::Circle2f c;
  ASSERT_TRUE(ovix::fit_circle(pts, c));
  EXPECT_NEAR(c.center.x, 10, 0.1);
  EXPECT_NEAR(c.center.y, -4, 0.1);
  EXPECT_NEAR(c.radius, 7, 0.1);
  // A known radius keeps it.
  mg::Circle2f k;
  // A number as third argument selects the overload with a known radius, while a FitMode there
  // selects the robust fit. 6.5 differs from the true 7, so getting 6.5 back shows that the radius
  // was held and not fitted again.
  ASSERT_TRUE(ovix::fit_circle(pts, k, 6.5));
  EXPECT_FLOAT_EQ(k.radius, 6.5f);
}

TEST(FitCircle, TukeyRejectsOutliers) {
  mg::MultiPoint2f pts = ellipse_points(0, 0, 5, 5, 0, 40, 0.01, 1);
  // The clutter lies on y = 1 at x = 0 to 7. Up to x = 4 it is inside the circle of radius 5; the
  // point at x = 5 is sqrt(26) = 5.099 from the centre, and x = 6 and 7 lie further out. Eight
  // such points against 40 good ones shift the plain fit by more than 0.1.
  for (int i = 0; i < 8; ++i) pts.emplace_back(static_cast<float>(i), 1.0f);  // clutter inside
  mg::Circle2f lsq, robust;
  ASSERT_TRUE(ovix::fit_circle(pts, lsq));
  ASSERT_TRUE(ovix::fit_circle(pts, robust, ovix::kTukey, 2.0));
  EXPECT_NEAR(robust.radius, 5, 0.02);
  EXPECT_NEAR(robust.center.x, 0, 0.02);
  EXPECT_GT(std::abs(lsq.radius - 5), 0.1);
}

// The forms differ in scale: Ellipse2f holds half axes (12 and 5), while the rotated rectangle and
// the separate size hold full lengths (24 and 10). Mixing them up gives a factor of 2.
TEST(FitEllipse, RecoversRotatedEllipseInEveryForm) {
  const mg::MultiPoint2f pts = ellipse_points(40, 25, 12, 5, 0.6, 64, 0.0, 0);
  mg::Ellipse2f e;
  ASSERT_TRUE(ovix::fit_ellipse(pts, e));
  EXPECT_NEAR(e.center.x, 40, 1e-3);
  EXPECT_NEAR(e.center.y, 25, 1e-3);
  EXPECT_NEAR(e.axis.w, 12, 1e-3);
  EXPECT_NEAR(e.axis.h, 5, 1e-3);
  EXPECT_NEAR(e.radian.radian, 0.6, 1e-4);

  mg::RotateRect2f rr;
  ASSERT_TRUE(ovix::fit_ellipse(pts, rr));
  EXPECT_NEAR(rr.size.w, 24, 2e-3);
  EXPECT_NEAR(rr.size.h, 10, 2e-3);
  mg::Point2f c;
  ovix::Size2f size;
  mg::Radian angle;
  ASSERT_TRUE(ovix::fit_ellipse(pts, c, size, angle, ovix::kHuber, 1.0));
  EXPECT_NEAR(size.width, 24, 2e-3);
  EXPECT_NEAR(angle.radian, 0.6, 1e-4);

  // The fixed-angle form keeps the given direction.
  mg::Ellipse2f f;
  // The bool asks for the fixed angle that follows. The angle must come back unchanged up to float
  // rounding, and the axes are then fitted along it.
  ASSERT_TRUE(ovix::fit_ellipse(pts, f, true, mg::Radian(0.6f)));
  EXPECT_NEAR(f.axis.w, 12, 1e-2);
  EXPECT_NEAR(f.radian.radian, 0.6, 1e-6);
}

TEST(Fits, RefuseBadInputAndLeaveOutputs) {
  // The outputs start from recognisable values (radius 3 here, half axis 2 for the ellipse), so a
  // refused fit that still wrote something would show.
  const mg::Circle2f before(mg::Point2f(1, 2), 3);
  struct Case {
    const char* what;
    mg::MultiPoint2f pts;
    ovix::FitMode mode;
    double clip;
  };
  // Each row breaks one condition for the circle. The last two rows use three points of the unit
  // circle, which do define a circle, so there the refusal must come from the mode or the clip.
  const Case cases[] = {
      {"two points", {{0, 0}, {1, 1}}, ovix::kLeastSquare, 1.0},
      {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, ovix::kLeastSquare, 1.0},
      {"one place", {{1, 1}, {1, 1}, {1, 1}}, ovix::kLeastSquare, 1.0},
      {"nan", {{0, 0}, {1, NAN}, {2, 0}}, ovix::kLeastSquare, 1.0},
      {"unknown mode", {{0, 1}, {1, 0}, {0, -1}}, static_cast<ovix::FitMode>(7), 1.0},
      {"zero clip", {{0, 1}, {1, 0}, {0, -1}}, ovix::kHuber, 0.0},
  };
  for (const Case& c : cases) {
    mg::Circle2f out = before;
    EXPECT_FALSE(ovix::fit_circle(c.pts, out, c.mode, c.clip)) << c.what;
    EXPECT_EQ(out.radius, 3.0f) << c.what;
    mg::Ellipse2f e(mg::Point2f(), 2.0f, 1.0f);
    EXPECT_FALSE(ovix::fit_ellipse(c.pts, e, c.mode, c.clip)) << c.what;
    EXPECT_EQ(e.axis.w, 2.0f) << c.what;
  }
  mg::Line2f l(1, 2, 3);
  // A line needs two different places: a single point and a point given twice are both refused.
  // The check of l.c after them covers both calls.
  EXPECT_FALSE(ovix::fit_line(mg::MultiPoint2f{{1, 1}}, l));
  EXPECT_FALSE(ovix::fit_line(mg::MultiPoint2f{{1, 1}, {1, 1}}, l));
  EXPECT_EQ(l.c, 3.0f);
}

// ---- region features ----------------------------------------------------------------------------

TEST(RegionFeatures, ExactValuesOfSimpleShapes) {
  // Area 16, perimeter 16 and a farthest corner at squared distance 8 from the centre give
  // circularity 16 / (8 pi) = 2 / pi and compactness 16^2 / (4 pi * 16) = 4 / pi.
  const mg::Ring2f square = ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  EXPECT_NEAR(ovix::circularity(square), 2 / M_PI, 1e-12);
  EXPECT_NEAR(ovix::circularity_geom(square), 2 / M_PI, 1e-12);
  EXPECT_NEAR(ovix::compactness(square), 4 / M_PI, 1e-12);
  EXPECT_NEAR(ovix::convexity(square), 1.0, 1e-12);
  EXPECT_NEAR(ovix::rectangularity(square), 1.0, 1e-9);

  // L shape: area 12 of a 4 x 4 box whose hull cuts a 2 x 2 corner in half: hull area 14.
  const mg::Ring2i ell = ring_i({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}});
  EXPECT_NEAR(ovix::convexity(ell), 12.0 / 14.0, 1e-12);
  EXPECT_LT(ovix::rectangularity(ell), 0.9);

  // A polygon with a hole: holes leave the area and lengthen the boundary.
  mg::Polygon2f frame;
  frame.outer = ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});  // closed, clockwise
  // The hole takes 4 from the area (100 - 4 = 96) and adds 8 to the boundary (40 + 8 = 48). It is
  // centred in the square, so the centroid stays at (5, 5) and the farthest corner at squared
  // distance 50. The repeated end point of the outer ring must change neither figure.
  frame.inners.push_back(ring({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
  EXPECT_NEAR(ovix::compactness(frame), 48.0 * 48.0 / (4 * M_PI * 96), 1e-9);
  EXPECT_NEAR(ovix::circularity(frame), 96 / (M_PI * 50), 1e-9);

  // A fine polygon of a circle.
  mg::Ring2f circle;
  // Half-degree steps: the polygon's area falls short of the circle's by a relative 1.3e-5, well
  // inside the 1e-4 allowed below.
  for (int i = 0; i < 720; ++i) circle.emplace_back(static_cast<float>(5 * std::cos(i * M_PI / 360)), static_cast<float>(5 * std::sin(i * M_PI / 360)));
  EXPECT_NEAR(ovix::circularity(circle), 1.0, 1e-4);
  EXPECT_NEAR(ovix::compactness(circle), 1.0, 1e-4);
  double distance, sigma, round, sides;
  ASSERT_TRUE(ovix::roundness(circle, distance, sigma, round, sides));
  EXPECT_NEAR(distance, 5, 1e-3);
  EXPECT_NEAR(round, 1, 1e-3);

  // A rotated 8 x 2 rectangle is a rectangle along its own axis.
  mg::RotateRect2f rr(mg::Point2f(3, 1), mg::Size2f(8, 2), mg::Radian(0.5f));
  EXPECT_NEAR(ovix::rectangularity(rr.to_ring()), 1.0, 1e-5);
  mg::Radian o;
  ASSERT_TRUE(ovix::orientation(rr.to_ring(), o));
  // Opposite ends of a rectangle are equally far from its centre, so the half turn towards the
  // farthest point is not determined and the angle is compared modulo pi.
  EXPECT_LT(angle_diff_mod_pi(o.radian, 0.5), 1e-5);
}

TEST(RegionFeatures, RoundnessOfSquareBoundary) {
  // The densified boundary of a 2 x 2 square about its centre: 8 unit steps, distances 1 and
  // sqrt(2) alternating.
  const mg::Ring2f square = ring({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
  double distance, sigma, round, sides;
  ASSERT_TRUE(ovix::roundness(square, distance, sigma, round, sides));
  // With half the distances at 1 and half at sqrt(2), each deviates from the mean by (sqrt(2) - 1)
  // / 2, which is therefore the deviation when dividing by the count of 8; dividing by 7 would
  // miss the tolerance. In numbers: mean 1.207, deviation 0.207, roundness 0.828 and about 3.24
  // sides.
  const double mean = (1 + std::sqrt(2.0)) / 2, sd = (std::sqrt(2.0) - 1) / 2;
  EXPECT_NEAR(distance, mean, 1e-12);
  EXPECT_NEAR(sigma, sd, 1e-12);
  EXPECT_NEAR(round, 1 - sd / mean, 1e-12);
  EXPECT_NEAR(sides, 1.4111 * std::pow(mean / sd, 0.4724), 1e-9);
}

TEST(RegionFeatures, UnsupportedAndEmptyRegions) {
  const mg::Circle2f circle(mg::Point2f(0, 0), 3);
  const mg::Ring2f empty;
  // Both addresses are cast to the common base because a braced list in a range-for must have one
  // element type. The circle stands for an unsupported kind and the ring for a supported kind
  // without points.
  for (const mg::IGeometry* g : {static_cast<const mg::IGeometry*>(&circle), static_cast<const mg::IGeometry*>(&empty)}) {
    EXPECT_EQ(ovix::circularity(*g), -1.0);
    EXPECT_EQ(ovix::convexity(*g), -1.0);
    EXPECT_EQ(ovix::compactness(*g), -1.0);
    // For rectangularity the test asks for no more than a value that is not positive, unlike the
    // exact -1 of the three features above.
    EXPECT_LE(ovix::rectangularity(*g), 0.0);
    double a = 7, b = 7, c = 7, d = 7;
    EXPECT_FALSE(ovix::roundness(*g, a, b, c, d));
    EXPECT_EQ(a, 7);
    mg::Radian r(1.0f);
    EXPECT_FALSE(ovix::orientation(*g, r));
    EXPECT_EQ(r.radian, 1.0f);
  }
}

TEST(Orientation, TurnsTowardsTheFarthestPoint) {
  // A kite along x whose far tip lies on the negative side: the angle turns by pi.
  const mg::Ring2f left = ring({{-6, 0}, {0, -1}, {1, 0}, {0, 1}});
  const mg::Ring2f right = ring({{6, 0}, {0, 1}, {-1, 0}, {0, -1}});
  mg::Radian a, b;
  ASSERT_TRUE(ovix::orientation(left, a));
  ASSERT_TRUE(ovix::orientation(right, b));
  // Pi and -pi are the same direction, so either sign is accepted.
  EXPECT_NEAR(std::abs(a.radian), M_PI, 1e-6);
  EXPECT_NEAR(b.radian, 0.0, 1e-6);
}

// ---- sorting ------------------------------------------------------------------------------------

TEST(SortGeometry, AxisGridAndReverse) {
  const mg::MultiPoint2f pts{{5, 1}, {1, 12}, {3, 0}, {2, 11}, {9, 2}};
  mg::MultiPoint2f out;
  // The third argument picks the leading coordinate: 1 orders by x, 0 by y.
  ASSERT_TRUE(ovix::sort_geometry(pts, out, 1));
  std::vector<float> xs;
  for (const auto& p : out) xs.push_back(p.x);
  EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 5, 9}));
  // Grid rows of height 5 along y: {0, 1, 2} then {11, 12}, each by x.
  ASSERT_TRUE(ovix::sort_geometry(pts, out, 0, false, true, 5.0));
  xs.clear();
  for (const auto& p : out) xs.push_back(p.x);
  // Without rows, the order by y would put (2, 11) before (1, 12). Both fall in the row from 10 to
  // 15, so x decides and 1 comes before 2.
  EXPECT_EQ(xs, (std::vector<float>{3, 5, 9, 1, 2}));
  ASSERT_TRUE(ovix::sort_geometry(pts, out, 0, true, true, 5.0));
  // Reversal turns round the whole sequence, within rows too: 2, 1, 9, 5, 3. Reversing just the
  // rows would put 1 in front.
  EXPECT_EQ(out.front().x, 2);
  // In place, and refusals leave the output alone.
  mg::MultiPoint2f same = pts;
  ASSERT_TRUE(ovix::sort_geometry(same, same, 0));
  EXPECT_EQ(same.front().y, 0);
  // Refused in turn: an unknown axis, a NaN row height, a negative one, and a NaN coordinate,
  // which would break the strict ordering that sorting needs.
  EXPECT_FALSE(ovix::sort_geometry(pts, same, 2));
  EXPECT_FALSE(ovix::sort_geometry(pts, same, 0, false, true, NAN));
  EXPECT_FALSE(ovix::sort_geometry(pts, same, 0, false, true, -1.0));
  EXPECT_FALSE(ovix::sort_geometry(mg::MultiPoint2f{{1, 2}, {NAN, 0}, {3, 1}}, same, 0));
  EXPECT_EQ(same.front().y, 0);
}

TEST(SortGeometry, PolygonFeatures) {
  mg::MultiPolygon2i polys;
  polys.resize(2);
  polys[0].outer = ring_i({{10, 0}, {20, 0}, {20, 2}, {10, 2}});  // bbox centre (15, 1)
  polys[1].outer = ring_i({{0, 5}, {30, 5}, {30, 6}, {0, 6}});    // bbox centre (15, 5.5)
  mg::MultiPolygon2i out;
  ASSERT_TRUE(ovix::sort_geometry(polys, out, ovix::kSortGeomBBoxCenter, 1));  // equal x: then y
  EXPECT_EQ(out[0].outer[0].x, 10);
  // The left edges are 10 and 0, so the second polygon moves to the front.
  ASSERT_TRUE(ovix::sort_geometry(polys, out, ovix::kSortGeomBBoxYminXmin, 1));
  EXPECT_EQ(out[0].outer[0].x, 0);
  // The lower edges are at y = 2 and 6; in reverse order the polygon reaching 6 comes first.
  ASSERT_TRUE(ovix::sort_geometry(polys, out, ovix::kSortGeomBBoxYmaxXmax, 0, true));
  EXPECT_EQ(out[0].outer[0].x, 0);
  EXPECT_FALSE(ovix::sort_geometry(polys, out, static_cast<ovix::MultipolygonSortFeat>(8), 0));
}

// ---- distortion ---------------------------------------------------------------------------------

TEST(Distortion, GeometriesFollowTheImageMapping) {
  mg::MultiPoint2f src, dst;
  ASSERT_TRUE(ovix::get_distortion_grids(ovix::Size(100, 80), src, dst, 1.5f, 4, 4));
  mg::Polygon2f poly;
  poly.outer = ring({{10, 10}, {60, 12}, {50, 70}});
  poly.inners.push_back(ring({{30, 30}, {35, 30}, {33, 35}}));
  std::vector<mg::Point2f> expect;
  // The direct mapping of the bare points is the reference. The comparisons below are exact, so
  // the geometry functions have to give the very same floats, also when a point is mapped alone
  // and not in a list.
  ASSERT_TRUE(ovix::distort_points(poly.outer, expect, src, dst));
  mg::Polygon2f moved;
  ASSERT_TRUE(ovix::polygon_distortion(poly, moved, src, dst));
  ASSERT_EQ(moved.outer.size(), 3u);
  ASSERT_EQ(moved.inners.size(), 1u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(moved.outer[i].x, expect[i].x);
    EXPECT_EQ(moved.outer[i].y, expect[i].y);
  }
  mg::Point2f p;
  ASSERT_TRUE(ovix::point_distortion(poly.outer[1], p, src, dst));
  EXPECT_EQ(p.x, expect[1].x);
  mg::MultiPolygon2f region{poly}, region_out;
  ASSERT_TRUE(ovix::region_distortion(region, region_out, src, dst));
  EXPECT_EQ(region_out[0].inners[0][2].y, moved.inners[0][2].y);
  // Point sets distort_points refuses: false, output untouched.
  mg::MultiPoint2f bad = dst;
  // Dropping one target point leaves the two grids with different sizes, which the mapping must
  // refuse.
  bad.pop_back();
  mg::Point2f keep(1, 2);
  EXPECT_FALSE(ovix::point_distortion(poly.outer[1], keep, src, bad));
  EXPECT_EQ(keep.x, 1);
  EXPECT_FALSE(ovix::region_distortion(region, region_out, src, bad));
  // region_out still holds the result of the successful call above, so equality shows that the
  // refused call left it alone.
  EXPECT_EQ(region_out[0].inners[0][2].y, moved.inners[0][2].y);
}

// ---- contours, outlines, rings ------------------------------------------------------------------

TEST(ConvertToConnected, StepsOfTheChosenConnectivity) {
  const mg::Ring2f r = ring({{0.2f, 0.4f}, {7.6f, 3.1f}, {2.0f, 9.0f}});
  for (int conn : {4, 8}) {
    mg::Ring2i out;
    ovix::convert_to_connected(r, out, true, conn);
    ASSERT_GT(out.size(), 10u);
    EXPECT_EQ(out[0].x, 0);
    for (size_t i = 0; i < out.size(); ++i) {
      // The index wraps because the ring was converted as closed, so the step from the last pixel
      // to the first must obey the connectivity too. A repeated pixel would give 0 and fail in
      // both cases.
      const auto a = out[i], b = out[(i + 1) % out.size()];
      const int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
      if (conn == 4)
        EXPECT_EQ(dx + dy, 1) << i;
      else
        EXPECT_EQ(std::max(dx, dy), 1) << i;
    }
  }
  mg::Ring2i open;
  // With the closing flag false there is no way back: x = 0, 1, 2, 3 gives four pixels.
  ovix::convert_to_connected(ring_i({{0, 0}, {3, 0}}), open, false, 8);
  EXPECT_EQ(open.size(), 4u);
  mg::Ring2i none;
  EXPECT_THROW(ovix::convert_to_connected(ring_i({{0, 0}}), none, true, 6), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::convert_to_connected(ring({{0, 0}, {NAN, 1}}), none), ovix::exceptions::ArgumentsError);
  // 3e9 is a finite float but exceeds the largest 32-bit integer, 2147483647, so it cannot become
  // a pixel coordinate.
  EXPECT_THROW(ovix::convert_to_connected(ring({{0, 0}, {3e9f, 1}}), none), ovix::exceptions::ArgumentsError);
}

TEST(ConvertToMultipolygon, OutlinesKeepWithinMaxDist) {
  struct Case {
    const char* what;
    mg::MultiPolygon2f out;
  };
  std::vector<Case> cases(3);
  ovix::convert_to_multipolygon(cases[0].out, mg::Circle2f(mg::Point2f(5, 5), 10), 0.5f);
  ovix::convert_to_multipolygon(cases[1].out, mg::Ellipse2f(mg::Point2f(0, 0), 9.0f, 3.0f, mg::Radian(0.3f)), 0.7f);
  ovix::convert_to_multipolygon(cases[2].out, mg::RotateRect2f(mg::Point2f(0, 0), mg::Size2f(6, 3), mg::Radian(0.4f)), 1.0f);
  const float limits[] = {0.5f, 0.7f, 1.0f};
  for (size_t k = 0; k < cases.size(); ++k) {
    ASSERT_EQ(cases[k].out.size(), 1u);
    const auto& r = cases[k].out[0].outer;
    for (size_t i = 0; i < r.size(); ++i) {
      const auto a = r[i], b = r[(i + 1) % r.size()];
      // The small relative slack covers float rounding of the coordinates, as steps may be exactly
      // as long as the limit.
      EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), limits[k] * (1 + 1e-5f)) << k << " " << i;
    }
  }
  // Sides of 6 and 3 with steps of at most 1 need 6 and 3 steps, and each corner is counted once:
  // 18 points, with no closing point.
  EXPECT_EQ(cases[2].out[0].outer.size(), 6u + 6u + 3u + 3u);
  mg::MultiPolygon2f m;
  EXPECT_THROW(ovix::convert_to_multipolygon(m, mg::Circle2f(mg::Point2f(), 3), 0.0f), ovix::exceptions::ArgumentsError);
  // A circumference of 6.3e9 in steps of 1e-3 would need about 6.3e12 points, so the request must
  // be refused before memory is taken for them.
  EXPECT_THROW(ovix::convert_to_multipolygon(m, mg::Circle2f(mg::Point2f(), 1e9f), 1e-3f), ovix::exceptions::ArgumentsError);
  // Pixel regions: a rectangle on whole pixels gives itself, a shape between pixel centres nothing.
  mg::MultiPolygon2i region;
  ovix::convert_to_multipolygon(region, mg::Rect2f(mg::Point2f(-2, 1), mg::Point2f(3, 4)));
  ASSERT_EQ(region.size(), 1u);
  EXPECT_EQ(region[0].area(), 15.0f);
  EXPECT_TRUE(region[0].inners.empty());
  // The nearest pixel centre, (0, 0), is 0.283 from the circle's centre and the radius is 0.2. The
  // result must be emptied, not left with the rectangle from the call before.
  ovix::convert_to_multipolygon(region, mg::Circle2f(mg::Point2f(0.2f, 0.2f), 0.2f));
  EXPECT_TRUE(region.empty());
  EXPECT_THROW(ovix::convert_to_multipolygon(region, mg::Circle2f(mg::Point2f(), 1e6f)), ovix::exceptions::ArgumentsError);
}

TEST(ComplementRing, NeighboursWithinMaxDistOriginalsKept) {
  const mg::Ring2f open = ring({{0, 0}, {10, 0}, {10, 3.5f}});
  const mg::Ring2f dense = ovix::complement_ring(open, 1.5f);
  for (size_t i = 0; i < dense.size(); ++i) {
    const auto a = dense[i], b = dense[(i + 1) % dense.size()];
    // The limit holds for x and y separately, not for the length of the step, so a diagonal step
    // may be longer than 1.5.
    EXPECT_LE(std::abs(a.x - b.x), 1.5f + 1e-5f);
    EXPECT_LE(std::abs(a.y - b.y), 1.5f + 1e-5f);
  }
  EXPECT_EQ(dense.size(), 7u + 3u + 7u);  // 10 / 1.5 -> 7 steps, 3.5 -> 3, the closing edge 7
  // Seven steps along the first edge put the original corner (10, 0) at index 7, which shows that
  // the given points survive.
  EXPECT_EQ(dense[7].x, 10);

  const mg::Ring2i closed = ring_i({{0, 0}, {7, 0}, {7, 5}, {0, 0}});
  const mg::Ring2i di = ovix::complement_ring(closed, 2.0f);
  EXPECT_EQ(di.front().x, di.back().x);
  // This input repeats its first point and the result does so too, so the loop stops before the
  // last point and does not wrap.
  for (size_t i = 0; i + 1 < di.size(); ++i) {
    EXPECT_LE(std::abs(di[i].x - di[i + 1].x), 2);
    EXPECT_LE(std::abs(di[i].y - di[i + 1].y), 2);
  }
  EXPECT_THROW(ovix::complement_ring(open, 1e-6f), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::complement_ring(open, NAN), ovix::exceptions::ArgumentsError);
}

// ---- lines, arcs, inner rectangles --------------------------------------------------------------

TEST(ClipLineToSegment, FeetOfTheOutermostPoints) {
  const mg::Line2f diag(mg::Point2f(0, 0), mg::Point2f(1, 1));
  const mg::MultiPoint2f pts{{2, 0}, {-1, 1}, {5, 7}};
  mg::Segment2f s;
  // The foot of (x, y) on the line y = x has both coordinates (x + y) / 2: the points give 1, 0
  // and 6, so the segment runs from (0, 0) to (6, 6), in the direction of the line.
  ASSERT_TRUE(ovix::clip_line_to_segment(diag, pts, s));
  EXPECT_NEAR(s.first.x, 0, 1e-6);
  EXPECT_NEAR(s.first.y, 0, 1e-6);
  EXPECT_NEAR(s.second.x, 6, 1e-5);
  EXPECT_NEAR(s.second.y, 6, 1e-5);
  mg::Segment2f keep(mg::Point2f(9, 9), mg::Point2f(8, 8));
  EXPECT_FALSE(ovix::clip_line_to_segment(diag, mg::MultiPoint2f{{1, 1}}, keep));
  EXPECT_FALSE(ovix::clip_line_to_segment(diag, mg::MultiPoint2f{{1, 0}, {0, 1}}, keep));  // same foot
  EXPECT_EQ(keep.first.x, 9);
}

TEST(InterBetweenArcs, CrossingsAndOverlaps) {
  mg::MultiPoint2f out;
  // The return value tells whether the curves share a stretch, not whether they meet: two plain
  // crossings give false with the points in out. Here x = 8 / 2 = 4 and y = +-sqrt(25 - 16) = +-3.
  EXPECT_FALSE(ovix::inter_between_arcs(mg::Circle2f(mg::Point2f(0, 0), 5), mg::Circle2f(mg::Point2f(8, 0), 5), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0].x, 4, 1e-5);
  EXPECT_NEAR(std::abs(out[0].y), 3, 1e-5);
  // Tangent circles meet once; apart ones not at all (the output is replaced).
  EXPECT_FALSE(ovix::inter_between_arcs(mg::Circle2i(mg::Point2i(0, 0), 2), mg::Circle2f(mg::Point2f(5, 0), 3), out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_FALSE(ovix::inter_between_arcs(mg::Circle2f(mg::Point2f(0, 0), 1), mg::Circle2f(mg::Point2f(5, 0), 1), out));
  EXPECT_TRUE(out.empty());
  // An upper half arc keeps only the upper crossing.
  const mg::Arc2f upper(mg::Point2f(0, 0), 5, mg::Radian(0.0f), mg::Radian(static_cast<float>(M_PI)));
  EXPECT_FALSE(ovix::inter_between_arcs(upper, mg::Circle2f(mg::Point2f(8, 0), 5), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].y, 3, 1e-5);
  // Two arcs of one circle sharing a quarter: true and the quarter's ends.
  const mg::Arc2f right(mg::Point2f(0, 0), 5, mg::Radian(static_cast<float>(-M_PI / 2)), mg::Radian(static_cast<float>(M_PI / 2)));
  // The upper half covers 0 to pi and the right half -pi/2 to pi/2, so they share 0 to pi/2, with
  // ends (5, 0) and (0, 5) in order of angle.
  EXPECT_TRUE(ovix::inter_between_arcs(upper, right, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0].x, 5, 1e-5);
  EXPECT_NEAR(out[1].y, 5, 1e-5);
  // A whole circle and an arc across the angle 0: the arc's two ends, in either order.
  const mg::Arc2f across(mg::Point2f(0, 0), 5, mg::Radian(static_cast<float>(1.5 * M_PI)), mg::Radian(static_cast<float>(M_PI / 2)));
  for (bool swapped : {false, true}) {
    const mg::Circle2f whole(mg::Point2f(0, 0), 5);
    EXPECT_TRUE(swapped ? ovix::inter_between_arcs(across, whole, out) : ovix::inter_between_arcs(whole, across, out));
    ASSERT_EQ(out.size(), 2u) << swapped;
    EXPECT_NEAR(out[0].y, -5, 1e-5);
    EXPECT_NEAR(out[1].y, 5, 1e-5);
  }
  // Equal whole circles overlap everywhere, but the shared stretch has no ends: true with an empty
  // output.
  EXPECT_TRUE(ovix::inter_between_arcs(mg::Circle2f(mg::Point2f(1, 1), 2), mg::Circle2f(mg::Point2f(1, 1), 2), out));
  EXPECT_TRUE(out.empty());
  EXPECT_THROW(ovix::inter_between_arcs(mg::Point2f(0, 0), upper, out), ovix::exceptions::ArgumentsError);
}

TEST(MaxAreaInnerRect, ShapesWithNotchesSlantsAndHoles) {
  struct Case {
    const char* what;
    mg::Polygon2i poly;
    int x, y, w, h;
  };
  std::vector<Case> cases;
  // The foot of the L gives 6 x 2 = 12 and its upright 2 x 5 = 10, so the wide one wins.
  cases.push_back({"L shape", {}, 0, 0, 6, 2});
  cases.back().poly.outer = ring_i({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}});
  cases.push_back({"triangle", {}, 0, 0, 2, 2});  // right triangle of legs 4: 2 x 2 in the corner
  // A rectangle of width w in the corner has height 4 - w, and w (4 - w) is largest at w = 2, with
  // its far corner on the slanted side.
  cases.back().poly.outer = ring_i({{0, 0}, {4, 0}, {0, 4}});
  // Four bands around the hole have the same area of 30, two of them starting at (0, 0). The
  // expected values fix which one is returned: the wide band at the origin.
  cases.push_back({"frame with hole", {}, 0, 0, 10, 3});
  cases.back().poly.outer = ring_i({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  cases.back().poly.inners.push_back(ring_i({{3, 3}, {7, 3}, {7, 7}, {3, 7}}));
  for (const Case& c : cases) {
    mg::Rect2i r;
    ovix::max_area_inner_rect(c.poly, r);
    EXPECT_EQ(r.min_corner.x, c.x) << c.what;
    EXPECT_EQ(r.min_corner.y, c.y) << c.what;
    EXPECT_EQ(static_cast<int>(r.size.w), c.w) << c.what;
    EXPECT_EQ(static_cast<int>(r.size.h), c.h) << c.what;
  }
  mg::Rect2i r;
  ovix::max_area_inner_rect(cases[0].poly.outer, r);
  EXPECT_EQ(r.size.w * r.size.h, 12u);
  // The list starts with five entries and must end with one per polygon, in input order.
  std::vector<mg::Rect2i> many(5);
  mg::MultiPolygon2i mp{cases[0].poly, cases[2].poly};
  ovix::max_area_inner_rect(mp, many);
  ASSERT_EQ(many.size(), 2u);
  EXPECT_EQ(many[1].size.h, 3u);
  // Bounding boxes too large for the search are refused, also those whose cell count does not fit
  // 64 bits.
  const mg::Ring2i huge[] = {
      ring_i({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}}),
      ring_i({{0, 0}, {1 << 27, 0}, {1 << 27, 1}, {0, 1}}),
      ring_i({{0, 0}, {8193, 0}, {8193, 8193}, {0, 8193}}),
  };
  // The first ring is 4294967295 wide, a difference that already overflows 32-bit arithmetic. The
  // second is only 1 high, so its width alone makes it large, and the third has 8193 x 8193 =
  // 67125249 cells, just above 2^26.
  for (const auto& ring : huge) EXPECT_THROW(ovix::max_area_inner_rect(ring, r), ovix::exceptions::ArgumentsError);
}
