#include <gtest/gtest.h>
#include <limits>

#include <boost/numeric/conversion/converter_policies.hpp>

#include "meridex/geometry.h"

using namespace meridex::geometry;

namespace {
void ExpectLine(const Line2f& line, float a, float b, float c) {
  EXPECT_FLOAT_EQ(line.a, a);
  EXPECT_FLOAT_EQ(line.b, b);
  EXPECT_FLOAT_EQ(line.c, c);
}
}  // namespace

TEST(LineFromPoints, AxisParallelAndGeneralLines) {
  struct Case {
    Point2f p1, p2;
    float a, b, c, azimuth;
  };
  const Case cases[] = {
      {{1, 0}, {1, 5}, -1, 0, 1, kHalfPi},
      {{1, 5}, {1, 0}, 1, 0, -1, -kHalfPi},
      {{0, 2}, {4, 2}, 0, 1, -2, 0},
      {{4, 2}, {0, 2}, 0, -1, 2, kPi},
      {{0, 0}, {2, 1}, -1, 2, 0, 0.4636476f},
      {{3, 3}, {3, 3}, -1, 0, 3, kHalfPi},               // equal points: vertical
      {{1, 0}, {1.000001f, 1000}, -1, 0, 1, kHalfPi},    // closer than kEpsilon in x
  };
  for (const Case& c : cases) {
    const Line2f line(c.p1, c.p2);
    ExpectLine(line, c.a, c.b, c.c);
    EXPECT_NEAR(line.azimuth().radian, c.azimuth, 1e-5);
  }
  ExpectLine(Line2f(Point2f(0, 0), Vector2f(2, 1)), -1, 2, 0);
  ExpectLine(Line2f(Segment2i(Point2i(1, 5), Point2i(1, 0))), 1, 0, -1);
}

TEST(LineIntersections, ByXAndByYWithMarker) {
  const Line2f slope(Point2f(0, 0), Point2f(2, 1));
  EXPECT_EQ(slope.intersection_by_x(4), Point2f(4, 2));
  EXPECT_EQ(slope.intersection_by_y(1), Point2f(2, 1));
  const Line2f vertical(1, 0, -3);
  EXPECT_EQ(vertical.intersection_by_x(3), Point2f(3, 0));
  EXPECT_EQ(vertical.intersection_by_x(2), Point2f(-2147483648.0f, -2147483648.0f));
  EXPECT_EQ(vertical.intersection_by_y(7), Point2f(3, 7));
  const Line2f horizontal(0, 1, -2);
  EXPECT_EQ(horizontal.intersection_by_y(2), Point2f(0, 2));
  EXPECT_EQ(horizontal.intersection_by_y(3), Point2f(-2147483648.0f, -2147483648.0f));
  EXPECT_EQ(horizontal.passing_point(), Point2f(0, 2));
  EXPECT_EQ(vertical.passing_point(), Point2f(3, 0));
}

TEST(Segments, ConstructionAndMeasures) {
  const Segment2f s(Point2f(1, 1), Vector2f(3, 4), 10.0f);
  EXPECT_EQ(s.second, Point2f(7, 9));
  const Segment2i si(Point2i(0, 0), Vector2i(1, 1), 1.0f);
  EXPECT_EQ(si.second, Point2i(1, 1));
  EXPECT_THROW(Segment2i(Point2i(0, 0), Vector2i(0, 0), 1.0f), boost::numeric::bad_numeric_cast);
  // Directions at the ends of the 32-bit range (the two squares of -2^31 sum to 2^63).
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const struct {
    Vector2i direction;
    Point2i end;
  } extreme[] = {{Vector2i(kMin, kMin), Point2i(2, 2)}, {Vector2i(kMin, 0), Point2i(2, 3)},
                 {Vector2i(kMax, kMax), Point2i(4, 4)}, {Vector2i(kMin, kMax), Point2i(2, 4)}};
  for (const auto& c : extreme) {
    EXPECT_EQ(Segment2i(Point2i(3, 3), c.direction, 1.5f).second, c.end) << c.direction.x << " " << c.direction.y;
  }

  const Segment2f dot(Point2f(2, 3), Point2f(2, 3));
  EXPECT_TRUE(dot.is_point());
  EXPECT_EQ(dot.length(), 0.0f);
  EXPECT_NEAR(dot.azimuth().radian, kHalfPi, 1e-6);
  EXPECT_FALSE(Segment2i(Point2i(0, 0), Point2i(0, 1)).is_point());
  EXPECT_FLOAT_EQ(Segment2i(Point2i(0, 0), Point2i(3, 4)).length(), 5.0f);
  EXPECT_EQ(Segment2f(Segment2i(Point2i(1, 2), Point2i(3, 4))).second, Point2f(3, 4));
  EXPECT_EQ(Segment2f().first, Point2f(0, 0));
  ExpectLine(Segment2f(Point2f(0, 0), Point2f(2, 1)).in_line(), -1, 2, 0);
}

TEST(Rays, DirectionAndLine) {
  const Ray2f ray(Point2f(1, 1), Point2f(4, 5));
  EXPECT_EQ(ray.direction, Vector2f(3, 4));
  const Ray2i ray_i(Point2i(1, 1), Point2i(4, 5));
  EXPECT_EQ(ray_i.direction, Vector2i(3, 4));
  EXPECT_NEAR(Ray2i(Point2i(0, 0), Vector2i(0, -2)).azimuth().radian, -kHalfPi, 1e-6);
  ExpectLine(Ray2i(Point2i(0, 0), Vector2i(2, 1)).in_line(), -1, 2, 0);
}
