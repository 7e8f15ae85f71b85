/*
 * Checks three operations: turning circles and ellipses into rings, cutting areal shapes into
 * horizontal runs on integer rows, and placing points along a line string by distance. Run results
 * go through runs_are where exact values are known, and through expect_well_formed where only
 * their shape can be stated. The remaining tests pin down the limits: requests too large to serve
 * must throw, and outputs passed by reference must keep their earlier contents when that happens.
 */
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/geometry/core/exception.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include "meridex/geometry.h"

namespace mg = meridex::geometry;

namespace {

// The expected run on row y from x0 to x1; a single y suffices because both ends must lie on the
// same row.
struct RowRun {
  float x0, x1, y;
};

::testing::AssertionResult runs_are(const mg::MultiSegment2f& got, const std::vector<RowRun>& want) {
  // Sizes are compared first because the loop below indexes both lists with the same i. On a
  // mismatch all the runs obtained are printed.
  if (got.size() != want.size()) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << got.size() << " runs instead of " << want.size() << ":";
    for (const mg::Segment2f& s : got) failure << " (" << s.first.x << ".." << s.second.x << " @" << s.first.y << ")";
    return failure;
  }
  for (size_t i = 0; i < got.size(); ++i) {
    const mg::Segment2f& s = got[i];
    // The comparison is exact, without a tolerance, so the expected values must be representable
    // in float. A NaN differs from everything and is therefore reported too.
    if (s.first.x != want[i].x0 || s.second.x != want[i].x1 || s.first.y != want[i].y || s.second.y != want[i].y) {
      return ::testing::AssertionFailure() << "run " << i << ": (" << s.first.x << ", " << s.first.y << ")-("
                                           << s.second.x << ", " << s.second.y << "), expected " << want[i].x0
                                           << ".." << want[i].x1 << " @" << want[i].y;
    }
  }
  return ::testing::AssertionSuccess();
}

// Shape of every result: horizontal runs, left to right, ordered by row.
void expect_well_formed(const mg::MultiSegment2f& runs) {
  // An empty result passes, so callers that expect runs must check for that separately. Rows may
  // repeat, since one row can hold several runs.
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first.y, runs[i].second.y);
    EXPECT_LE(runs[i].first.x, runs[i].second.x);
    if (i > 0) {
      EXPECT_LE(runs[i - 1].first.y, runs[i].first.y);
    }
  }
}

}  // namespace

TEST(Sampling, Circle) {
  const mg::Ring2f four = mg::sampling(mg::Circle2f(mg::Point2f(0, 0), 1), 4);
  // Samples start at angle 0 and go counter-clockwise in quarter turns.
  const std::vector<mg::Point2f> expected{{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  ASSERT_EQ(four.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(four[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(four[i].y, expected[i].y, 1e-6) << i;
  }
  // Counts below three are raised to three. With centre (5, 5) and radius 2, the points lie at 0,
  // 120 and 240 degrees: (7, 5), (4, 6.73) and (4, 3.27).
  for (size_t count : {0u, 1u, 2u, 3u}) {
    const mg::Ring2f three = mg::sampling(mg::Circle2f(mg::Point2f(5, 5), 2), count);
    ASSERT_EQ(three.size(), 3u) << count;
    EXPECT_TRUE(three[0] == mg::Point2f(7, 5));
    EXPECT_NEAR(three[1].x, 5 - 1, 1e-5);
    EXPECT_NEAR(three[1].y, 5 + std::sqrt(3.0f), 1e-5);
    EXPECT_NEAR(three[2].y, 5 - std::sqrt(3.0f), 1e-5);
  }
}

TEST(Sampling, EllipseStartsAtTheMajorAxisEnd) {
  // The major radius of 2 is turned by a quarter, so the first sample is (1, 1 + 2) = (1, 3).
  const mg::Ellipse2f e(mg::Point2f(1, 1), 2.0f, 1.0f, mg::Radian(mg::kHalfPi));
  const mg::Ring2f ring = mg::sampling(e, 8);
  ASSERT_EQ(ring.size(), 8u);
  EXPECT_NEAR(ring[0].x, 1, 1e-5);
  EXPECT_NEAR(ring[0].y, 3, 1e-5);
  EXPECT_NEAR(ring[2].x, 0, 1e-5);  // the minor axis end a quarter turn later
  EXPECT_NEAR(ring[2].y, 1, 1e-5);
  // A positive area means the samples run counter-clockwise.
  EXPECT_GT(mg::area(ring), 0);
}

TEST(Sampling, AbsurdCountsThrowInsteadOfExhaustingMemory) {
  EXPECT_THROW(mg::sampling(mg::Circle2f(mg::Point2f(0, 0), 1), size_t(-1)), std::length_error);
  EXPECT_THROW(mg::sampling(mg::Ellipse2f(mg::Point2f(0, 0), 2.0f, 1.0f), size_t(1) << 40), std::length_error);
}

TEST(SegmentSampling, Rings) {
  // The box is 3 high but has only rows 0, 1 and 2: the lowest row counts and the topmost does
  // not. The triangle further down follows the same rule, with a point on row 0, the run 1 to 3 on
  // row 1 and nothing on row 2.
  const std::vector<RowRun> box{{0, 4, 0}, {0, 4, 1}, {0, 4, 2}};
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::Ring2f{{0, 0}, {4, 0}, {4, 3}, {0, 3}}), box));
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::Ring2i{{0, 0}, {4, 0}, {4, 3}, {0, 3}}), box));
  // A closing point repeated at the end adds a zero-length edge and nothing else.
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::Ring2f{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}), box));
  // Rows start at the first integer at or above the lowest point.
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::Ring2f{{0, 0.5f}, {2, 0.5f}, {2, 2.5f}, {0, 2.5f}}),
                       {{0, 2, 1}, {0, 2, 2}}));
  // A lowest vertex on a row gives a zero-length run.
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::Ring2f{{2, 0}, {4, 2}, {0, 2}}), {{2, 2, 0}, {1, 3, 1}}));
  // Fewer than three points give an empty result, not an exception.
  EXPECT_TRUE(mg::segment_sampling(mg::Ring2f{{0, 0}, {4, 4}}).empty());
  EXPECT_TRUE(mg::segment_sampling(mg::Ring2i()).empty());
}

TEST(SegmentSampling, NearlyHorizontalEdgeUsesTheHorizontalLineRule) {
  // The bottom edge crosses row 0 but its ends differ by less than kEpsilon in y: the line through
  // them is horizontal and misses the row, giving the marker x -2147483648.
  const mg::MultiSegment2f runs = mg::segment_sampling(mg::Ring2f{{0, -1e-6f}, {4, 1e-6f}, {4, 3}, {0, 3}});
  // The marker is -2^31, which float holds exactly, so the exact comparison works. Only row 0 is
  // affected.
  EXPECT_TRUE(runs_are(runs, {{-2147483648.0f, 0, 0}, {0, 4, 1}, {0, 4, 2}}));
}

TEST(SegmentSampling, Polygons) {
  // The hole covers 2 to 4 in x and 1 to 3 in y, so it splits rows 1 and 2 but not row 3, where
  // its own top edge is excluded.
  const mg::Polygon2f holed{mg::Ring2f{{0, 0}, {6, 0}, {6, 4}, {0, 4}}, mg::Ring2f{{2, 1}, {2, 3}, {4, 3}, {4, 1}}};
  EXPECT_TRUE(runs_are(mg::segment_sampling(holed),
                       {{0, 6, 0}, {0, 2, 1}, {4, 6, 1}, {0, 2, 2}, {4, 6, 2}, {0, 6, 3}}));
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::Polygon2i(holed)),
                       {{0, 6, 0}, {0, 2, 1}, {4, 6, 1}, {0, 2, 2}, {4, 6, 2}, {0, 6, 3}}));

  // Two polygons sharing a vertical edge: their runs join into one per row.
  const mg::MultiPolygon2f neighbours{mg::Polygon2f{mg::Ring2f{{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
                                      mg::Polygon2f{mg::Ring2f{{2, 0}, {5, 0}, {5, 2}, {2, 2}}}};
  EXPECT_TRUE(runs_are(mg::segment_sampling(neighbours), {{0, 5, 0}, {0, 5, 1}}));
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::MultiPolygon2i(neighbours)), {{0, 5, 0}, {0, 5, 1}}));

  // Polygons far apart: rows scattered over a wide span.
  const mg::MultiPolygon2i far_apart{mg::Polygon2i{mg::Ring2i{{0, 0}, {3, 0}, {3, 2}, {0, 2}}},
                                     mg::Polygon2i{mg::Ring2i{{1, 1000000}, {2, 1000000}, {2, 1000001}, {1, 1000001}}}};
  // The rows between the two polygons produce no runs, and the wide gap does not count as too tall
  // a shape.
  EXPECT_TRUE(runs_are(mg::segment_sampling(far_apart), {{0, 3, 0}, {0, 3, 1}, {1, 2, 1000000}}));

  // A two-point outer ring: the polygon is skipped, the multi-polygon scans it anyway.
  const mg::Polygon2f stick{mg::Ring2f{{1, 0}, {1, 3}}};
  EXPECT_TRUE(mg::segment_sampling(stick).empty());
  // The edge up and the closing edge back both cross each row at x = 1, which makes a pair and so
  // a zero-length run.
  EXPECT_TRUE(runs_are(mg::segment_sampling(mg::MultiPolygon2f{stick}), {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}}));
  EXPECT_TRUE(mg::segment_sampling(mg::MultiPolygon2i()).empty());
}

TEST(SegmentSampling, NonFiniteCoordinatesAreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const mg::Ring2f& ring : {mg::Ring2f{{0, 0}, {4, 0}, {nan, 3}, {0, 3}}, mg::Ring2f{{0, 0}, {4, inf}, {0, 3}},
                                 mg::Ring2f{{nan, nan}, {nan, nan}, {nan, nan}},
                                 mg::Ring2f{{0, -inf}, {4, inf}, {2, 5}}}) {
    // Exact runs are not fixed for these rings, only that whatever comes out is finite and well
    // formed. The second y needs no check of its own, because it must equal the first.
    const mg::MultiSegment2f runs = mg::segment_sampling(ring);
    expect_well_formed(runs);
    for (const mg::Segment2f& s : runs) {
      EXPECT_TRUE(std::isfinite(s.first.x) && std::isfinite(s.second.x) && std::isfinite(s.first.y));
    }
  }
  // Only the left edge of this ring survives: its crossings have no partner and are dropped.
  EXPECT_TRUE(mg::segment_sampling(mg::Ring2f{{0, 0}, {nan, 0}, {nan, 3}, {0, 3}}).empty());
}

TEST(SegmentSampling, RowsBeyondFloatPrecisionStillEnd) {
  // Above 2^24 adding 1 to a float row no longer advances it; rows are counted as integers.
  const float base = 16777216.0f;
  // 16777217 has no float form, so neighbouring rows can come out with the same y; the ordering
  // check allows equal rows for this reason.
  const mg::MultiSegment2f runs = mg::segment_sampling(mg::Ring2f{{0, base}, {4, base}, {4, base + 8}, {0, base + 8}});
  expect_well_formed(runs);
  EXPECT_FALSE(runs.empty());
  EXPECT_LE(runs.size(), 8u);
  // Floats near 2000000000 are 128 apart, so all three integer rows round to the same y.
  const mg::MultiSegment2f iruns = mg::segment_sampling(
      mg::Ring2i{{0, 2000000000}, {4, 2000000000}, {4, 2000000003}, {0, 2000000003}});
  expect_well_formed(iruns);
  EXPECT_FALSE(iruns.empty());
}

TEST(SegmentSampling, ShapesOfAbsurdHeightThrow) {
  // The span of 6e38 in the second case exceeds the largest float, and INT_MAX - INT_MIN in the
  // third does not fit in an int. Both must still end in length_error.
  EXPECT_THROW(mg::segment_sampling(mg::Ring2f{{0, 0}, {4, 0}, {4, 1e9f}, {0, 1e9f}}), std::length_error);
  EXPECT_THROW(mg::segment_sampling(mg::Ring2f{{0, -3e38f}, {4, 0}, {0, 3e38f}}), std::length_error);
  EXPECT_THROW(mg::segment_sampling(mg::Ring2i{{0, INT_MIN}, {4, 0}, {0, INT_MAX}}), std::length_error);
  EXPECT_THROW(mg::segment_sampling(mg::MultiPolygon2i{mg::Polygon2i{mg::Ring2i{{0, INT_MIN}, {0, INT_MAX}}}}),
               std::length_error);
}

TEST(LineInterpolate, Points) {
  const mg::LineString2f line{{0, 0}, {10, 0}, {10, 10}};
  struct Case {
    float distance;
    mg::Point2f expected;
  };
  // The line is 20 long. Distance 15 uses up the first leg of 10 and goes 5 up the second, while
  // -3 and 100 are clamped to the two ends.
  for (const Case& c : {Case{4, {4, 0}}, Case{15, {10, 5}}, Case{0, {0, 0}}, Case{-3, {0, 0}}, Case{100, {10, 10}}}) {
    // Starts from a point off the line, so a call that wrote nothing would fail the comparison.
    mg::Point2f p(-1, -1);
    mg::line_interpolate(line, c.distance, p);
    EXPECT_TRUE(p == c.expected) << "distance " << c.distance << " gave (" << p.x << ", " << p.y << ")";
  }
  const mg::LineString2i iline{{0, 0}, {10, 0}, {10, 10}};
  mg::Point2i ip;
  mg::line_interpolate(iline, 15.0f, ip);
  EXPECT_TRUE(ip == mg::Point2i(10, 5));
  // Integer coordinates combine truncated products, as Boost.Geometry does for them:
  // x = trunc(10 * 0.55) + trunc(10 * 0.45) = 9.
  mg::line_interpolate(iline, 15.5f, ip);
  EXPECT_TRUE(ip == mg::Point2i(9, 5)) << ip.x << ", " << ip.y;

  mg::Point2f untouched(7, 7);
  // The exception leaves the output point as it was.
  EXPECT_THROW(mg::line_interpolate(mg::LineString2f(), 1.0f, untouched), boost::geometry::empty_input_exception);
  EXPECT_TRUE(untouched == mg::Point2f(7, 7));
}

TEST(LineInterpolate, MultiPointsAppend) {
  mg::MultiPoint2f points{{-1, -1}};
  mg::line_interpolate(mg::LineString2f{{0, 0}, {10, 0}}, 4.0f, points);
  // On a length of 10, multiples of 4 give points at 4 and 8, since 12 is past the end. They are
  // appended after the point already there.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_TRUE(points[0] == mg::Point2f(-1, -1));
  EXPECT_TRUE(points[1] == mg::Point2f(4, 0));
  EXPECT_TRUE(points[2] == mg::Point2f(8, 0));

  mg::MultiPoint2i ipoints{{9, 9}};
  mg::line_interpolate(mg::LineString2i{{0, 0}, {0, 10}}, 5.0f, ipoints);
  ASSERT_EQ(ipoints.size(), 3u);
  EXPECT_TRUE(ipoints[1] == mg::Point2i(0, 5));
  // The end itself is included when a multiple of the distance lands on it, here 2 * 5 = 10.
  EXPECT_TRUE(ipoints[2] == mg::Point2i(0, 10));

  EXPECT_THROW(mg::line_interpolate(mg::LineString2f(), 1.0f, points), boost::geometry::empty_input_exception);
  EXPECT_EQ(points.size(), 3u);
}

TEST(LineInterpolate, RequestsThatWouldNeverEndThrow) {
  // A distance this small against the length would stall Boost's float running total.
  mg::MultiPoint2f points{{1, 1}};
  // This would ask for 1000 / 1e-6, about a billion points. The next request has an infinite
  // length, whose end could never be reached.
  EXPECT_THROW(mg::line_interpolate(mg::LineString2f{{0, 0}, {1000, 0}}, 1e-6f, points), std::length_error);
  EXPECT_THROW(mg::line_interpolate(mg::LineString2f{{0, 0}, {std::numeric_limits<float>::infinity(), 0}}, 1.0f,
                                    points),
               std::length_error);
  // Nothing may be appended before the request is refused.
  EXPECT_EQ(points.size(), 1u);
  mg::MultiPoint2i ipoints;
  EXPECT_THROW(mg::line_interpolate(mg::LineString2i{{0, 0}, {2000000000, 0}}, 1e-3f, ipoints), std::length_error);
  EXPECT_TRUE(ipoints.empty());
}

TEST(LineInterpolate, IntegerExtremesThrowInsteadOfOverflowing) {
  mg::Point2i p(3, 3);
  // Both ends have x at INT_MAX and the distance is half the length. The conversion failure must
  // surface as an exception, with p unchanged.
  EXPECT_THROW(mg::line_interpolate(mg::LineString2i{{INT_MAX, 0}, {INT_MAX, 10}}, 5.0f, p),
               boost::numeric::bad_numeric_cast);
  EXPECT_TRUE(p == mg::Point2i(3, 3));
  // Halfway along, the products -500000 and 500000 cancel to 0, so large values of opposite sign
  // still work.
  mg::line_interpolate(mg::LineString2i{{-1000000, 0}, {1000000, 0}}, 1000000.0f, p);
  EXPECT_TRUE(p == mg::Point2i(0, 0));
}
