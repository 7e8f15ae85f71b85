/*
 * Checks bounding boxes, box centres, centroids, perpendicular feet and discrete Fréchet distances
 * against small shapes whose answers can be worked out by hand. The tests share no state: each
 * builds its inputs in place, calls the library through mg and compares the result. Float and
 * integer shapes go through the same functions, so rounding, integer wraparound and float spacing
 * decide how strict a comparison can be. Empty input is treated differently by function: an
 * envelope or centre still returns a value, while a centroid or Fréchet distance throws.
 */
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <boost/geometry/algorithms/centroid.hpp>
#include <boost/geometry/core/exception.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include "support/geometry_builders.h"

namespace {

// Compares within four float steps, which suits computed corners. A NaN in any field fails,
// because NaN never counts as equal here; the overwrite test below depends on that.
void expect_rect(const Rect2f& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.min_corner.x, x);
  EXPECT_FLOAT_EQ(r.min_corner.y, y);
  EXPECT_FLOAT_EQ(r.size.w, w);
  EXPECT_FLOAT_EQ(r.size.h, h);
}

}  // namespace

TEST(Envelope, Table) {
  const Ring2f ring{{1, 1}, {3, 1}, {3, 4}};
  // x runs from 1 to 3 and y from 1 to 4, so the size is the plain difference, 2 by 3, with no
  // closing point needed.
  expect_rect(mg::return_envelope(ring), 1, 1, 2, 3);
  expect_rect(mg::return_envelope(LineString2f{{1, 1}, {3, 1}, {3, 4}}), 1, 1, 2, 3);
  expect_rect(mg::return_envelope(Polygon2f{ring}), 1, 1, 2, 3);
  // The second polygon supplies the left edge -1 and the top 9, the first supplies the right edge
  // 3; the box is therefore 3 - (-1) = 4 wide and 9 high.
  expect_rect(mg::return_envelope(MultiPolygon2f{Polygon2f{ring}, Polygon2f{Ring2f{{-1, 0}, {0, 0}, {0, 9}}}}), -1, 0, 4, 9);
  // An empty outer ring lets the inner rings decide.
  expect_rect(mg::return_envelope(Polygon2f{Ring2f(), Ring2f{{5, 5}, {5, 6}, {7, 6}}}), 5, 5, 2, 1);

  // Integer sizes are also differences of coordinates, not counts of cells: 1 - (-3) = 4 and 7 - 2
  // = 5.
  const Rect2i boxed = mg::return_envelope(Ring2i{{-3, 2}, {1, 7}});
  EXPECT_EQ(boxed.min_corner, Point2i(-3, 2));
  EXPECT_EQ(boxed.size, Size2i(4, 5));

  // The ellipse size holds half axes, so (2, 1) about the origin spans 4 by 2. At angle zero the
  // result is required to be exact, hence EXPECT_EQ.
  const Rect2f exact = mg::return_envelope(Ellipse2f(Point2f(0, 0), Size2f(2, 1), Radian(0)));
  EXPECT_EQ(exact.min_corner.x, -2);
  EXPECT_EQ(exact.min_corner.y, -1);
  EXPECT_EQ(exact.size.w, 4);
  EXPECT_EQ(exact.size.h, 2);
  // A quarter turn swaps the extents to 2 by 4. The float angle only approximates half of pi, so
  // its cosine is not exactly zero and a small tolerance is needed.
  const Rect2f turned = mg::return_envelope(Ellipse2f(Point2f(0, 0), Size2f(2, 1), Radian(1.5707964f)));
  EXPECT_NEAR(turned.min_corner.x, -1, 1e-6f);
  EXPECT_NEAR(turned.min_corner.y, -2, 1e-6f);
  EXPECT_NEAR(turned.size.w, 2, 1e-6f);
  EXPECT_NEAR(turned.size.h, 4, 1e-6f);

  // Unlike a Rect2f, a rotated rectangle is placed by its centre, and unlike an ellipse its size
  // holds full lengths: (4, 2) about the origin starts at (-2, -1).
  const RotateRect2f rr(Point2f(0, 0), Size2f(4, 2), Radian(0));
  expect_rect(mg::return_envelope(rr), -2, -1, 4, 2);
  const RotateRect2i rri(Point2i(0, 0), Size2i(4, 2), Radian(0));
  EXPECT_EQ(mg::return_envelope(rri).size, Size2i(4, 2));
}

TEST(Envelope, OutputIsOverwrittenWhole) {
  // NaN makes leftovers visible: a field that was not written, or was computed from its old value,
  // would stay NaN and fail the comparison.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Rect2f box(Point2f(nan, nan), Size2f(nan, nan));
  mg::envelope(Ring2f{{1, 1}, {3, 1}, {3, 4}}, box);
  expect_rect(box, 1, 1, 2, 3);
  // If the old box were merged in rather than replaced, its far corner at 101 would stretch the
  // result well beyond 2 by 3.
  Rect2i ibox(Point2i(100, 100), Size2i(1, 1));
  mg::envelope(Polygon2i{Ring2i{{0, 0}, {2, 0}, {2, 3}}}, ibox);
  EXPECT_EQ(ibox.min_corner, Point2i(0, 0));
  EXPECT_EQ(ibox.size, Size2i(2, 3));
  Rect2f ebox;
  mg::envelope(Ellipse2f(Point2f(1, 1), Size2f(2, 1), Radian(0)), ebox);
  expect_rect(ebox, -1, 0, 4, 2);
}

TEST(Envelope, EmptyInputGivesTheInvertedBox) {
  // With no points to narrow it, the box keeps its starting limits: the minimum at the largest
  // float and the maximum at the lowest. Their difference overflows to minus infinity, which
  // becomes the size.
  const Rect2f box = mg::return_envelope(Ring2f());
  EXPECT_EQ(box.min_corner.x, std::numeric_limits<float>::max());
  EXPECT_EQ(box.min_corner.y, std::numeric_limits<float>::max());
  EXPECT_EQ(box.size.w, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(box.size.h, -std::numeric_limits<float>::infinity());
  const Rect2i ibox = mg::return_envelope(LineString2i());
  // The same limits in int give a size of -2147483648 - 2147483647, which wraps to 1. An empty
  // integer input thus yields a box with positive size, and callers cannot detect emptiness from
  // the size alone.
  EXPECT_EQ(ibox.min_corner, Point2i(2147483647, 2147483647));
  EXPECT_EQ(ibox.size, Size2i(1, 1));
  // The centre of the inverted box is a finite corner plus half of minus infinity, so it is minus
  // infinity and no exception is raised.
  const Point2f c = mg::center(MultiPolygon2f());
  EXPECT_EQ(c.x, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(c.y, -std::numeric_limits<float>::infinity());
}

TEST(Center, Table) {
  struct Case {
    const char* name;
    // Computed while the table is being built, so an exception from any row ends the test before
    // the first comparison and without that row's name.
    Point2f actual;
    Point2f expected;
  };
  // An asymmetric shape tells the two functions apart: the box centre is (2, 1), while the mean of
  // the vertices, the centroid, is (4/3, 2/3).
  const Ring2f triangle{{0, 0}, {4, 0}, {0, 2}};
  // For the polygon with a hole, the outer square has area 16 about (2, 2) and the hole area 4
  // about (1, 1), giving (32 - 4) / 12 = 7/3 on both axes. The two equal squares of the
  // multi-polygon average (1, 1) and (5, 1) to (3, 1).
  const std::vector<Case> cases = {
      {"Rect2f center", mg::center(Rect2f(Point2f(1, 1), Size2f(2, 4))), {2, 3}},
      {"Rect2f centroid", mg::centroid(Rect2f(Point2f(1, 1), Size2f(2, 4))), {2, 3}},
      {"Rect2i center is not rounded", mg::center(Rect2i(Point2i(1, 1), Size2i(3, 3))), {2.5f, 2.5f}},
      {"Rect2i centroid is not rounded", mg::centroid(Rect2i(Point2i(1, 1), Size2i(3, 3))), {2.5f, 2.5f}},
      {"triangle center is the box centre", mg::center(triangle), {2, 1}},
      {"triangle centroid", mg::centroid(triangle), {4.0f / 3, 2.0f / 3}},
      {"integer triangle", mg::centroid(Ring2i{{0, 0}, {4, 0}, {0, 2}}), {4.0f / 3, 2.0f / 3}},
      {"integer polygon center", mg::center(Polygon2i{Ring2i{{0, 0}, {3, 0}, {3, 3}}}), {1.5f, 1.5f}},
      {"polygon with a hole", mg::centroid(Polygon2f{Ring2f{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Ring2f{{0, 0}, {0, 2}, {2, 2}, {2, 0}}}), {7.0f / 3, 7.0f / 3}},
      {"collinear ring answers its first point", mg::centroid(Ring2f{{3, 3}, {4, 4}, {5, 5}}), {3, 3}},
      {"one-point ring", mg::centroid(Ring2f{{7, 8}}), {7, 8}},
      {"multi-polygon", mg::centroid(MultiPolygon2i{Polygon2i{Ring2i{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, Polygon2i{Ring2i{{4, 0}, {6, 0}, {6, 2}, {4, 2}}}}), {3, 1}},
      {"multi-polygon center", mg::center(MultiPolygon2f{Polygon2f{triangle}}), {2, 1}},
      {"circle", mg::centroid(Circle2f(Point2f(1, 2), 3)), {1, 2}},
      {"ellipse", mg::center(Ellipse2f(Point2f(-1, 2), Size2f(3, 1), Radian(0.3f))), {-1, 2}},
      {"rotated rectangle", mg::centroid(RotateRect2f(Point2f(5, 6), Size2f(1, 1), Radian(0))), {5, 6}},
      {"integer rotated rectangle", mg::center(RotateRect2i(Point2i(5, 6), Size2i(1, 1), Radian(0))), {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.actual.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(c.actual.y, c.expected.y, 1e-5f);
  }
  // An integer circle gives back its own centre as a Point2i, even with a fractional radius, so
  // these two are compared exactly outside the float table.
  EXPECT_EQ(mg::center(Circle2i(Point2i(3, -4), 1.5f)), Point2i(3, -4));
  EXPECT_EQ(mg::centroid(Circle2i(Point2i(3, -4), 1.5f)), Point2i(3, -4));
}

TEST(Center, IntegerBoxesWrapWithoutUndefinedBehaviour) {
  // x + w passes 2^31 and wraps, as the box adaptation forms the maximum corner.
  const Rect2i far(Point2i(2147483600, 0), Size2i(100, 2));
  // 2147483600 + 100 wraps to -2147483596, so x is only required to be finite. The y axis does not
  // overflow and must still give 0 + 2/2 = 1.
  const Point2f c = mg::center(far);
  const Point2f m = mg::centroid(far);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_FLOAT_EQ(m.y, 1);
  EXPECT_TRUE(std::isfinite(c.x));
  EXPECT_TRUE(std::isfinite(m.x));
}

// A centroid needs at least one point. A multi-polygon that has a member, but whose member is
// empty, counts as having none.
TEST(Centroid, Errors) {
  EXPECT_THROW(mg::centroid(Ring2f()), boost::geometry::centroid_exception);
  EXPECT_THROW(mg::centroid(Polygon2i()), boost::geometry::centroid_exception);
  EXPECT_THROW(mg::centroid(MultiPolygon2f{Polygon2f()}), boost::geometry::centroid_exception);
}

// Integer coordinates more than 2^31 apart: Boost's translation by the first point overflowed in
// int, and such inputs used to be refused. The centroid of a triangle is its vertices' mean. The
// tolerance is the spacing of floats at the coordinates' magnitude (256 near 2^31).
TEST(Centroid, IntegerCoordinatesAcrossTheWholeRange) {
  // The negative end is written -m, one above INT_MIN, which keeps the range symmetric about zero
  // so that the whole-range square has its centroid at (0, 0).
  const int m = INT_MAX;
  struct Case {
    const char* name;
    Point2f actual;
    // Expected values are doubles because a float could not hold m - 5 exactly. Each axis has its
    // own tolerance: in the wide triangle x is near 6.7e8, where floats are 64 apart, while y is
    // just 2.
    double x, y, x_tolerance, y_tolerance;
  } cases[] = {
      {"wide triangle", mg::centroid(Ring2i{{0, 0}, {2000000000, 0}, {0, 6}}), 2e9 / 3, 2, 64, 1e-5},
      {"whole range", mg::centroid(Ring2i{{-m, -m}, {m, -m}, {m, m}, {-m, m}}), 0, 0, 256, 256},
      {"corner square", mg::centroid(Polygon2i{Ring2i{{m - 10, m - 10}, {m, m - 10}, {m, m}, {m - 10, m}}}), m - 5.0,
       m - 5.0, 256, 256},
      {"far apart", mg::centroid(MultiPolygon2i{Polygon2i{Ring2i{{-m, 0}, {-m + 2, 0}, {-m + 2, 2}, {-m, 2}}},
                                                Polygon2i{Ring2i{{m - 2, 0}, {m, 0}, {m, 2}, {m - 2, 2}}}}),
       0, 1, 256, 1e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.actual.x, c.x, c.x_tolerance);
    EXPECT_NEAR(c.actual.y, c.y, c.y_tolerance);
  }
}

TEST(Vertical, FootOfThePerpendicular) {
  // The line's three numbers are a, b and c in ax + by + c = 0. Here that is y = 0, so the foot
  // below (3, 4) is (3, 0).
  const Point2f a = mg::vertical(Point2f(3, 4), Line2f(0, 1, 0));
  EXPECT_EQ(a.x, 3);
  EXPECT_EQ(a.y, 0);
  // For x + y = 4 the point (1, 1) moves by 1 along each axis to (2, 2). The arguments may come in
  // either order.
  const Point2f b = mg::vertical(Line2f(1, 1, -4), Point2f(1, 1));
  EXPECT_FLOAT_EQ(b.x, 2);
  EXPECT_FLOAT_EQ(b.y, 2);
  // With a and b both zero there is no direction to project along; the answer is a non-finite
  // coordinate rather than an exception.
  EXPECT_FALSE(std::isfinite(mg::vertical(Point2f(1, 1), Line2f(0, 0, 1)).x));
}

TEST(DiscreteFrechet, DistanceAndEmptyInput) {
  EXPECT_FLOAT_EQ(mg::discrete_frechet_distance(LineString2f{{0, 0}, {1, 0}}, LineString2f{{0, 1}, {1, 1}}), 1);
  // The strings may have different lengths. The pairs cost 4, then 4, then 0 while the first
  // string waits at (3, 0), and the largest step, 4, is the distance.
  EXPECT_FLOAT_EQ(mg::discrete_frechet_distance(LineString2i{{0, 0}, {3, 0}}, LineString2i{{0, 4}, {3, 4}, {3, 0}}), 4);
  EXPECT_THROW(mg::discrete_frechet_distance(LineString2f(), LineString2f{{0, 1}}), boost::geometry::empty_input_exception);
}
