// Integer geometries across the whole 32-bit coordinate range: set operations and predicates on
// random convex polygons against an independent extended-precision reference (convex clipping
// for areas, exact 128-bit orientation for point positions). Boost's integer formulas overflowed
// from coordinates of about 40,000 onwards and gave wrong areas and answers there.

#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/geometry_builders.h"

namespace {

using Real = long double;  // 64-bit mantissa: products of 32-bit coordinates are exact

struct P {
  Real x, y;
};
using Poly = std::vector<P>;

Real cross(const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

Poly to_real(const Ring2i& ring) {
  Poly poly;
  for (const Point2i& p : ring) poly.push_back({static_cast<Real>(p.x), static_cast<Real>(p.y)});
  return poly;
}

Real shoelace(const Poly& poly) {
  Real twice = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const P& a = poly[i];
    const P& b = poly[(i + 1) % poly.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

Real perimeter(const Poly& poly) {
  Real sum = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const P& a = poly[i];
    const P& b = poly[(i + 1) % poly.size()];
    sum += std::hypot(b.x - a.x, b.y - a.y);
  }
  return sum;
}

// Sutherland-Hodgman: `subject` clipped by the convex counter-clockwise `clip`.
Poly clip_convex(Poly subject, const Poly& clip) {
  for (std::size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
    const P& c0 = clip[i];
    const P& c1 = clip[(i + 1) % clip.size()];
    Poly next;
    for (std::size_t j = 0; j < subject.size(); ++j) {
      const P& s0 = subject[j];
      const P& s1 = subject[(j + 1) % subject.size()];
      const Real d0 = cross(c0, c1, s0);
      const Real d1 = cross(c0, c1, s1);
      if (d0 >= 0) next.push_back(s0);
      if ((d0 >= 0) != (d1 >= 0)) {
        const Real t = d0 / (d0 - d1);
        next.push_back({s0.x + t * (s1.x - s0.x), s0.y + t * (s1.y - s0.y)});
      }
    }
    subject.swap(next);
  }
  return subject;
}

__extension__ typedef __int128 Int128;

// Exact orientation of p against the directed edge a -> b: > 0 left, < 0 right.
int orientation(const Point2i& a, const Point2i& b, const Point2i& p) {
  const Int128 d = static_cast<Int128>(std::int64_t{b.x} - a.x) * (std::int64_t{p.y} - a.y) -
                   static_cast<Int128>(std::int64_t{b.y} - a.y) * (std::int64_t{p.x} - a.x);
  return (d > 0) - (d < 0);
}

// 1 strictly inside the convex counter-clockwise ring, 0 on its boundary, -1 outside.
int classify(const Point2i& p, const Ring2i& ring) {
  bool on_edge = false;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const int o = orientation(ring[i], ring[(i + 1) % ring.size()], p);
    if (o < 0) return -1;
    on_edge = on_edge || o == 0;
  }
  return on_edge ? 0 : 1;
}

// A convex counter-clockwise polygon of 3-12 vertices round `centre`, well separated in angle so
// that rounding to integers keeps it convex.
Ring2i convex(std::mt19937_64& rng, double cx, double cy, double radius) {
  const int n = std::uniform_int_distribution<int>(3, 12)(rng);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  const double step = 2 * M_PI / n;
  const double start = std::uniform_real_distribution<double>(0, step)(rng);
  Ring2i ring;
  for (int i = 0; i < n; ++i) {
    const double a = start + step * (i + jitter(rng));
    const double x = std::clamp(std::round(cx + radius * std::cos(a)), double{INT_MIN}, double{INT_MAX});
    const double y = std::clamp(std::round(cy + radius * std::sin(a)), double{INT_MIN}, double{INT_MAX});
    ring.push_back(Point2i(static_cast<int>(x), static_cast<int>(y)));
  }
  return ring;
}

Real area_of(const MultiPolygon2i& mp) {
  Real sum = 0;
  for (const Polygon2i& p : mp) {
    sum += shoelace(to_real(p.outer));
    for (const Ring2i& inner : p.inners) sum -= shoelace(to_real(inner));
  }
  return sum;
}

// Coordinates reach about +-scale: centres within half of it, radii a quarter to a half.
struct Pair {
  Ring2i a, b;
};
Pair random_pair(std::mt19937_64& rng, double scale) {
  std::uniform_real_distribution<double> centre(-scale / 2, scale / 2);
  std::uniform_real_distribution<double> radius(scale / 4, scale / 2);
  const double cx = centre(rng), cy = centre(rng), r = radius(rng);
  std::uniform_real_distribution<double> offset(-r, r);
  const double dx = std::clamp(cx + offset(rng), -scale / 2, scale / 2);
  const double dy = std::clamp(cy + offset(rng), -scale / 2, scale / 2);
  return {convex(rng, cx, cy, r), convex(rng, dx, dy, radius(rng))};
}

const double kScales[] = {40000.0, 1073741824.0, 2147483647.0};

TEST(IntegerRange, SetOperationAreasMatchTheReference) {
  std::mt19937_64 rng(20261217);
  for (double scale : kScales) {
    for (int k = 0; k < 100; ++k) {
      const Pair pair = random_pair(rng, scale);
      const Poly a = to_real(pair.a), b = to_real(pair.b);
      const Real area_a = shoelace(a), area_b = shoelace(b);
      const Real common = shoelace(clip_convex(a, b));
      const Real slack = 2 * (perimeter(a) + perimeter(b));
      const auto expect_area = [&](const char* what, const MultiPolygon2i& result, Real expected) {
        EXPECT_NEAR(static_cast<double>(area_of(result)), static_cast<double>(expected),
                    static_cast<double>(expected / 1000 + slack))
            << what << " at scale " << scale << ", pair " << k;
      };
      MultiPolygon2i out;
      mg::intersection(pair.a, pair.b, out);
      expect_area("intersection", out, common);
      expect_area("union", mg::return_union_areal(pair.a, pair.b), area_a + area_b - common);
      MultiPolygon2i diff;
      mg::difference(pair.a, pair.b, diff);
      expect_area("difference", diff, area_a - common);
      expect_area("symmetric difference", mg::return_sym_difference(Polygon2i{pair.a}, pair.b),
                  area_a + area_b - 2 * common);
      const MultiPolygon2i ma{Polygon2i{pair.a}}, mb{Polygon2i{pair.b}};
      MultiPolygon2i multi;
      mg::intersection(ma, mb, multi);
      expect_area("multi-polygon intersection", multi, common);
    }
  }
}

TEST(IntegerRange, PredicatesMatchTheReference) {
  std::mt19937_64 rng(7);
  for (double scale : kScales) {
    for (int k = 0; k < 100; ++k) {
      Pair pair = random_pair(rng, scale);
      if (k % 4 == 0) {
        // A shrunken copy inside the first polygon.
        pair.b.clear();
        const std::int64_t cx = pair.a[0].x / 2 + pair.a[1].x / 4 + pair.a[2].x / 4;
        const std::int64_t cy = pair.a[0].y / 2 + pair.a[1].y / 4 + pair.a[2].y / 4;
        for (const Point2i& p : pair.a) {
          pair.b.push_back(Point2i(static_cast<int>((p.x + cx) / 2), static_cast<int>((p.y + cy) / 2)));
        }
      }
      const Ring2i& a = pair.a;
      const Ring2i& b = pair.b;
      const Real common = shoelace(clip_convex(to_real(a), to_real(b)));
      const auto all_inside = [](const Ring2i& inner, const Ring2i& outer) {
        return std::all_of(inner.begin(), inner.end(), [&](const Point2i& p) { return classify(p, outer) == 1; });
      };
      const bool meet = common > 0;
      const bool b_in_a = all_inside(b, a);
      const bool a_in_b = all_inside(a, b);
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", pair " << k);
      EXPECT_EQ(mg::intersects(a, b), meet);
      EXPECT_EQ(mg::disjoint(a, b), !meet);
      EXPECT_EQ(mg::within(b, a), b_in_a);
      EXPECT_EQ(mg::covered_by(b, a), b_in_a);
      EXPECT_EQ(mg::within(a, b), a_in_b);
      EXPECT_EQ(mg::overlaps(a, b), meet && !a_in_b && !b_in_a);
      EXPECT_TRUE(mg::is_valid(a));
      EXPECT_TRUE(mg::is_simple(a));

      // The same ring started at another vertex is equal; one vertex pushed out by a unit is not.
      Ring2i rotated;
      for (std::size_t i = 1; i <= a.size(); ++i) rotated.push_back(a[i % a.size()]);
      EXPECT_TRUE(mg::equals(a, rotated));
      Ring2i moved = a;
      moved[0].x += moved[0].x < 0 ? -1 : 1;
      EXPECT_FALSE(mg::equals(a, moved));

      // Points of the bounding box, and a line from inside the first polygon to far outside.
      std::uniform_int_distribution<std::int64_t> px(INT_MIN, INT_MAX);
      for (int i = 0; i < 20; ++i) {
        const Point2i p(static_cast<int>(px(rng) / 2 + (std::int64_t{a[0].x} + b[0].x) / 4),
                        static_cast<int>(px(rng) / 2 + (std::int64_t{a[0].y} + b[0].y) / 4));
        const int where = classify(p, a);
        EXPECT_EQ(mg::within(p, a), where == 1) << p.x << " " << p.y;
        EXPECT_EQ(mg::covered_by(p, a), where >= 0) << p.x << " " << p.y;
        MultiPoint2i hit;
        mg::intersection(p, a, hit);
        EXPECT_EQ(hit.size(), where >= 0 ? 1u : 0u);
      }
      const Point2i inside(static_cast<int>((std::int64_t{a[0].x} + a[1].x + a[2].x) / 3),
                           static_cast<int>((std::int64_t{a[0].y} + a[1].y + a[2].y) / 3));
      const LineString2i line{inside, Point2i(inside.x < 0 ? INT_MAX : INT_MIN, inside.y < 0 ? INT_MAX : INT_MIN)};
      EXPECT_TRUE(mg::crosses(line, a));
      MultiPoint2i crossings;
      mg::intersection(line, a, crossings);
      EXPECT_EQ(crossings.size(), 1u);
    }
  }
}

TEST(IntegerRange, ExtremeCoordinates) {
  const int m = INT_MAX;
  const Ring2i whole{{-m, -m}, {m, -m}, {m, m}, {-m, m}};
  const Ring2i corner{{m - 10, m - 10}, {m, m - 10}, {m, m}, {m - 10, m}};
  MultiPolygon2i out;
  mg::intersection(whole, corner, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(area_of(out), 100);
  EXPECT_TRUE(mg::covered_by(corner, whole));
  EXPECT_TRUE(mg::within(Point2i(-m + 1, 0), whole));
  EXPECT_FALSE(mg::within(Point2i(-m, 0), whole));  // on the boundary
  EXPECT_TRUE(mg::covered_by(Point2i(-m, 0), whole));
  EXPECT_FALSE(mg::covered_by(Point2i(INT_MIN, 0), whole));

  // A box whose maximum corner would wrap past the range is refused, the output left as it was.
  MultiPolygon2i diff;
  EXPECT_THROW(mg::difference(Rect2i(Point2i(m - 4, 0), Size2i(10, 10)), Rect2i(Point2i(m - 2, 0), Size2i(2, 10)), diff),
               boost::numeric::positive_overflow);
  EXPECT_TRUE(diff.empty());
  mg::difference(Rect2i(Point2i(m - 4, 0), Size2i(4, 10)), Rect2i(Point2i(m - 2, 0), Size2i(2, 10)), diff);
  EXPECT_EQ(area_of(diff), 20);

  // A bow-tie across the whole range crosses itself; a sliver of a triangle does not.
  const Ring2i bow{{-m, -m}, {m, m}, {m, -m}, {-m, m}};
  EXPECT_FALSE(mg::is_valid(bow));
  const Ring2i thin{{-m, -m}, {m, m - 1}, {m, m}};
  EXPECT_TRUE(mg::is_valid(thin));
}

// Rotated rectangles whose corners leave the 32-bit range (their ring cannot be formed, and
// `to_ring` refuses it) take part in the widened algorithms with their corners as they are.
TEST(IntegerRange, RotatedRectanglesBeyondTheRange) {
  const std::uint32_t u = UINT32_MAX;
  const RotateRect2i whole(Point2i(0, 0), Size2i(u, u));  // corners at +-2^31
  const RotateRect2i band(Point2i(0, 0), Size2i(u, 10));  // x from -2^31 to 2^31, y from -5 to 5
  EXPECT_THROW(whole.to_ring(), boost::numeric::positive_overflow);
  EXPECT_THROW(band.bounding_box(), boost::numeric::positive_overflow);

  EXPECT_TRUE(mg::intersects(whole, Point2i(INT_MAX, INT_MIN + 1)));
  EXPECT_FALSE(mg::disjoint(band, square_i(-3, -3, 100)));
  EXPECT_TRUE(mg::disjoint(band, square_i(0, 10, 5)));
  EXPECT_TRUE(mg::intersects(whole, band));
  EXPECT_FLOAT_EQ(mg::distance(Point2i(7, 105), band), 100.0f);
  EXPECT_FLOAT_EQ(mg::distance(band, square_i(0, 25, 4)), 20.0f);
  EXPECT_FLOAT_EQ(mg::distance(whole, band), 0.0f);
  EXPECT_TRUE(mg::equals(whole, whole));
  EXPECT_FALSE(mg::equals(whole, band));
  EXPECT_TRUE(mg::crosses(LineString2i{{0, -100}, {0, 100}}, band));
  EXPECT_FALSE(mg::crosses(LineString2i{{0, -1}, {INT_MAX, 1}}, whole));

  // Containment in such a rectangle; as the first argument its corners must fit the range.
  EXPECT_TRUE(mg::within(Point2i(INT_MAX, INT_MIN + 1), whole));
  EXPECT_FALSE(mg::within(Point2i(INT_MAX, INT_MIN), whole));  // on the edge y = -2^31
  EXPECT_TRUE(mg::covered_by(Point2i(INT_MAX, INT_MIN), whole));
  EXPECT_FALSE(mg::within(Point2i(0, 5), band));
  EXPECT_TRUE(mg::covered_by(Point2i(0, 5), band));
  EXPECT_TRUE(mg::within(square_i(0, 0, 10), whole));
  EXPECT_FALSE(mg::within(square_i(0, 0, 10), band));
  EXPECT_TRUE(mg::within(Rect2i(Point2i(-2, -2), Size2i(4, 4)), band));
  EXPECT_TRUE(mg::covered_by(RotateRect2i(Point2i(-1000000, 0), Size2i(4, 4)), band));
  EXPECT_THROW(mg::within(band, whole), boost::numeric::positive_overflow);

  MultiPoint2i points;
  mg::intersection(Point2i(INT_MIN + 1, 5), band, points);
  mg::intersection(Point2i(0, 6), band, points);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0], Point2i(INT_MIN + 1, 5));

  // Results inside the range are given; a result reaching past it is refused, the output kept.
  MultiPolygon2i out;
  mg::intersection(band, square_i(-3, -3, 100), out);
  EXPECT_EQ(area_of(out), 100 * 8);
  MultiPolygon2i empty;
  mg::difference(square_i(-3, -3, 6), whole, empty);
  EXPECT_TRUE(empty.empty());
  EXPECT_THROW(mg::difference(whole, square_i(0, 0, 5), out), boost::numeric::bad_numeric_cast);
  EXPECT_EQ(area_of(out), 100 * 8);
}

}  // namespace
