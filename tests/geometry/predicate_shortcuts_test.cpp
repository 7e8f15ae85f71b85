// The predicates' shortcuts past Boost.Geometry's relate and copies:
// - a line string whose box no edge of the areal geometry meets lies in one face of it (within,
//   covered_by, crosses against rings, polygons, multi-polygons);
// - integer points against rings and polygons by an exact winding walk;
// - integer areal pairs settled by apart boxes or a vertex inside or on the other.
// The float answers must stay those of Boost's relate on double copies of the inputs (what the
// library computes when no shortcut applies); the integer ones must be exact over the whole
// 32-bit range, checked against a 128-bit reference. Cases sit on both sides of each shortcut's
// condition: one float step off an edge, boxes touching, points on edges and collinear.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/boost_models.h"

namespace {

using mg::LineString2f;
using mg::LineString2i;
using mg::MultiPolygon2f;
using mg::Point2f;
using mg::Point2i;
using mg::Polygon2f;
using mg::Polygon2i;
using mg::Ring2f;
using mg::Ring2i;

// The relate on double copies, as the library runs it on float geometries.
using DoubleModel = Model<double, false>;
DoubleModel::LineString to_double(const LineString2f& line) {
  DoubleModel::LineString out;
  for (const Point2f& p : line) out.push_back(DoubleModel::Point(p.x, p.y));
  return out;
}
DoubleModel::Ring to_double(const Ring2f& ring) {
  DoubleModel::Ring out;
  for (const Point2f& p : ring) out.push_back(DoubleModel::Point(p.x, p.y));
  return out;
}
DoubleModel::Polygon to_double(const Polygon2f& polygon) {
  DoubleModel::Polygon out;
  out.outer() = to_double(polygon.outer);
  for (const Ring2f& inner : polygon.inners) out.inners().push_back(to_double(inner));
  return out;
}
DoubleModel::MultiPolygon to_double(const MultiPolygon2f& polygons) {
  DoubleModel::MultiPolygon out;
  for (const Polygon2f& p : polygons) out.push_back(to_double(p));
  return out;
}

std::string text(const LineString2f& line) { return model_wkt(to_double(line)); }

// within, covered_by and crosses of `line` against every areal form of `polygon` (its outer ring,
// the polygon, a multi-polygon of it and a far square) as the relate on double copies answers.
void expect_relate_answers(const LineString2f& line, const Polygon2f& polygon) {
  SCOPED_TRACE(text(line));
  const auto dl = to_double(line);
  const Ring2f& ring = polygon.outer;
  const MultiPolygon2f multi{polygon, Polygon2f{Ring2f{{1000, 1000}, {1001, 1000}, {1001, 1001}, {1000, 1001}}}};
  EXPECT_EQ(mg::within(line, ring), bg::within(dl, to_double(ring)));
  EXPECT_EQ(mg::covered_by(line, ring), bg::covered_by(dl, to_double(ring)));
  EXPECT_EQ(mg::crosses(line, ring), bg::crosses(dl, to_double(ring)));
  EXPECT_EQ(mg::within(line, polygon), bg::within(dl, to_double(polygon)));
  EXPECT_EQ(mg::covered_by(line, polygon), bg::covered_by(dl, to_double(polygon)));
  EXPECT_EQ(mg::crosses(line, polygon), bg::crosses(dl, to_double(polygon)));
  EXPECT_EQ(mg::covered_by(line, multi), bg::covered_by(dl, to_double(multi)));
  EXPECT_EQ(mg::crosses(line, multi), bg::crosses(dl, to_double(multi)));
  EXPECT_EQ(mg::crosses(multi, line), bg::crosses(to_double(multi), dl));
}

// A concave counter-clockwise polygon (a square of side 10 with a notch from the top down to
// y = 4 between x = 4 and 6) with a square hole [1, 2] x [1, 2].
Polygon2f notched() {
  Polygon2f p;
  p.outer = Ring2f{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}};
  p.inners.push_back(Ring2f{{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  return p;
}

float below(float v) { return std::nextafter(v, -INFINITY); }
float above(float v) { return std::nextafter(v, INFINITY); }

TEST(LineInOneFace, FloatCasesMatchTheRelateOnDoubleCopies) {
  const Polygon2f p = notched();
  const std::vector<LineString2f> lines = {
      {{7, 1}, {9, 2}, {8, 3}},                          // inside, far from every edge
      {{1.25f, 1.25f}, {1.75f, 1.5f}},                   // in the hole
      {{-3, -3}, {-1, -2}},                              // outside the box
      {{4.5f, 6}, {5.5f, 8}},                            // in the notch: inside the box, outside
      {{0.5f, 5}, {3.5f, 5}},                            // inside, left of the notch
      {{above(6.0f), 5}, {above(6.0f), 9}},              // one float step right of the notch edge x = 6
      {{below(6.0f), 5}, {below(6.0f), 9}},              // one float step left of it, in the notch
      {{6, 5}, {6, 9}},                                  // on the notch edge
      {{3, above(4.0f)}, {7, above(4.0f)}},              // one step above the notch floor: crosses its walls
      {{5, below(4.0f)}, {5.5f, below(4.0f)}},           // one step below the floor, inside
      {{5, 4}, {5.5f, 4}},                               // on the floor
      {{2, 3}, {3, 3}},                                  // box corner touches the hole's corner box
      {{2, 2}, {3, 3}},                                  // starts on the hole's corner
      {{1.5f, 1.5f}, {3, 3}},                            // leaves the hole
      {{0, 0}, {10, 0}},                                 // along an edge
      {{-1, 5}, {11, 5}},                                // across the polygon
      {{5, 5}},                                          // a single point
      {{7, 7}, {7, 7}},                                  // two equal points, inside
      {{5, 6}, {5, 6}},                                  // two equal points, in the notch
      {{9.5f, 9.5f}, {below(10.0f), below(10.0f)}},      // up to one step from the corner
      {{5, 2}, {above(10.0f), 2}},                       // one step out of the box
      {{5, 2}, {10, 2}},                                 // up to the box's edge
      {{-1, -1}, {5, 2}},                                // from outside the box
      {{5, 2}, {5, -1e-30f}},                            // 1e-30 below the box: equal in Boost's eyes
      {{5, 2}, {5, -1e-10f}},                            // 1e-10 below it
      {{1e-30f, 1e-30f}, {3e-30f, 2e-30f}},              // next to the corner at the origin
  };
  for (const LineString2f& line : lines) expect_relate_answers(line, p);
}

TEST(LineInOneFace, FloatAnswersAreRight) {
  const Polygon2f p = notched();
  const LineString2f inside{{7, 1}, {9, 2}, {8, 3}};
  const LineString2f in_notch{{below(6.0f), 5}, {below(6.0f), 9}};
  const LineString2f in_hole{{1.25f, 1.25f}, {1.75f, 1.5f}};
  const LineString2f step_inside{{above(6.0f), 5}, {above(6.0f), 9}};
  EXPECT_TRUE(mg::within(inside, p));
  EXPECT_TRUE(mg::within(step_inside, p));
  EXPECT_FALSE(mg::covered_by(in_notch, p));
  EXPECT_FALSE(mg::covered_by(in_hole, p));
  EXPECT_TRUE(mg::covered_by(in_hole, p.outer));
  for (const auto* line : {&inside, &in_notch, &in_hole, &step_inside}) EXPECT_FALSE(mg::crosses(*line, p));
}

// Areal geometries reaching out of the other's box go to the relate, whose tolerance near zero
// takes a vertex 1.4e-45 below an edge at y = 0 as on it.
TEST(OutsideBox, AreasMatchTheRelateOnDoubleCopies) {
  const Polygon2f p = notched();
  const std::vector<Ring2f> rings = {
      {{7, 1}, {9, 1}, {9, 3}},                            // inside
      {{7, 1}, {10, 1}, {9, 3}},                           // a vertex on the outer edge
      {{7, 1}, {above(10.0f), 1}, {9, 3}},                 // one step out of the box
      {{7, below(0.0f)}, {9, 1}, {9, 3}},                  // one step below the box
      {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}},  // the outer ring itself
  };
  for (const Ring2f& r : rings) {
    SCOPED_TRACE(model_wkt(to_double(r)));
    EXPECT_EQ(mg::within(r, p), bg::within(to_double(r), to_double(p)));
    EXPECT_EQ(mg::covered_by(r, p), bg::covered_by(to_double(r), to_double(p)));
    EXPECT_EQ(mg::covered_by(r, p.outer), bg::covered_by(to_double(r), to_double(p.outer)));
    Polygon2f as_polygon;
    as_polygon.outer = r;
    EXPECT_EQ(mg::within(as_polygon, p), bg::within(to_double(as_polygon), to_double(p)));
  }
  EXPECT_FALSE(mg::covered_by(rings[2], p));
  EXPECT_TRUE(mg::covered_by(rings[1], p));
  EXPECT_TRUE(mg::covered_by(rings[3], p));
  const LineString2f along{{0, 0}, {5, 0}};
  EXPECT_TRUE(mg::covered_by(along, LineString2f{{0, 0}, {10, 0}}));
  EXPECT_FALSE(mg::covered_by(along, LineString2f{{0, 0}, {below(5.0f), 0}}));
}

// Random short lines about a random star polygon with a hole, at several scales and offsets, on a
// grid fine enough for shared vertices and near misses, with some coordinates nudged by one step.
TEST(LineInOneFace, RandomFloatLinesMatchTheRelateOnDoubleCopies) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float scales[] = {1.0f, 100.0f, 1e6f};
  const float offsets[] = {0.0f, 1000.0f, -3e5f};
  for (float scale : scales) {
    for (float offset : offsets) {
      // Star round (offset, offset) of radius 8-10 grid units; hole of radius 2 at the centre.
      const float unit_step = scale / 16.0f;
      const auto at = [&](float v) { return offset + std::round(v * 16.0f) * unit_step; };
      Polygon2f star;
      for (int i = 0; i < 12; ++i) {
        const float a = 0.5235988f * static_cast<float>(i);
        const float r = i % 2 ? 10.0f : 6.0f;
        star.outer.push_back(Point2f(at(r * std::cos(a)), at(r * std::sin(a))));
      }
      star.inners.push_back(Ring2f{{at(-2), at(-2)}, {at(-2), at(2)}, {at(2), at(2)}, {at(2), at(-2)}});
      for (int k = 0; k < 300; ++k) {
        LineString2f line;
        const float cx = (unit(rng) - 0.5f) * 24.0f;
        const float cy = (unit(rng) - 0.5f) * 24.0f;
        const int n = 2 + k % 3;
        for (int i = 0; i < n; ++i) {
          Point2f q{at(cx + (unit(rng) - 0.5f) * 3.0f), at(cy + (unit(rng) - 0.5f) * 3.0f)};  // braces draw in order
          if (k % 5 == 0) q.x = unit(rng) < 0.5f ? below(q.x) : above(q.x);
          line.push_back(q);
        }
        expect_relate_answers(line, star);
      }
    }
  }
}

// ---- Integers: an exact reference ----

__extension__ typedef __int128 Int128;

int orientation(const Point2i& a, const Point2i& b, const Point2i& p) {
  const Int128 d = static_cast<Int128>(std::int64_t{b.x} - a.x) * (std::int64_t{p.y} - a.y) -
                   static_cast<Int128>(std::int64_t{b.y} - a.y) * (std::int64_t{p.x} - a.x);
  return (d > 0) - (d < 0);
}

// 1 inside the simple ring, 0 on its boundary, -1 outside: the crossing rule with exact sides.
int classify(const Point2i& p, const Ring2i& ring) {
  bool inside = false;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point2i& a = ring[i];
    const Point2i& b = ring[(i + 1) % ring.size()];
    const int o = orientation(a, b, p);
    if (o == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
        p.y <= std::max(a.y, b.y)) {
      return 0;
    }
    if ((a.y > p.y) != (b.y > p.y) && (o > 0) == (b.y > a.y)) inside = !inside;
  }
  return inside ? 1 : -1;
}
int classify(const Point2i& p, const Polygon2i& polygon) {
  const int outer = classify(p, polygon.outer);
  if (outer != 1) return outer;
  for (const Ring2i& inner : polygon.inners) {
    const int in_hole = classify(p, inner);
    if (in_hole != -1) return -in_hole;
  }
  return 1;
}

// A concave polygon spanning the whole range, with long edges of awkward slopes, and a hole.
Polygon2i huge_polygon() {
  const int m = INT_MAX;
  Polygon2i p;
  p.outer = Ring2i{{INT_MIN, INT_MIN + 7}, {m - 3, -m + 1000003}, {m, m - 11}, {12345, 977}, {-m + 5, m}};
  p.inners.push_back(Ring2i{{1000000007, 399999937}, {1200000011, 900000003}, {1500000001, 599999999}});
  return p;
}

TEST(ExactWinding, IntegerPointsMatchTheExactReference) {
  const Polygon2i polygon = huge_polygon();
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> t(0.0, 1.0);
  int points = 0;
  const auto check = [&](const Point2i& p) {
    ++points;
    const int expected = classify(p, polygon);
    SCOPED_TRACE(::testing::Message() << p.x << " " << p.y << " expected " << expected);
    EXPECT_EQ(mg::within(p, polygon), expected == 1);
    EXPECT_EQ(mg::covered_by(p, polygon), expected >= 0);
    EXPECT_EQ(mg::intersects(p, polygon), expected >= 0);
    EXPECT_EQ(mg::disjoint(polygon, p), expected < 0);
    EXPECT_EQ(mg::within(p, polygon.outer), classify(p, polygon.outer) == 1);
    EXPECT_EQ(mg::covered_by(p, polygon.outer), classify(p, polygon.outer) >= 0);
  };
  // Points on, one unit beside and far from every edge, vertices included.
  const auto rings = {&polygon.outer, &polygon.inners[0]};
  for (const Ring2i* ring : rings) {
    for (std::size_t i = 0; i < ring->size(); ++i) {
      const Point2i& a = (*ring)[i];
      const Point2i& b = (*ring)[(i + 1) % ring->size()];
      check(a);
      for (int k = 0; k < 200; ++k) {
        const double s = t(rng);
        const std::int64_t x = a.x + static_cast<std::int64_t>(std::llround(s * (static_cast<double>(b.x) - a.x)));
        const std::int64_t y = a.y + static_cast<std::int64_t>(std::llround(s * (static_cast<double>(b.y) - a.y)));
        for (int dy = -1; dy <= 1; ++dy) {
          const std::int64_t yy = y + dy;
          if (yy < INT_MIN || yy > INT_MAX) continue;
          check(Point2i(static_cast<int>(x), static_cast<int>(yy)));
        }
      }
    }
  }
  check(Point2i(0, 0));
  check(Point2i(INT_MIN, INT_MIN));
  check(Point2i(INT_MAX, INT_MAX));
  // A horizontal edge and a vertex at the point's height (the +-1 crossings of the walk).
  const Ring2i steps{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  for (int x = -1; x <= 11; ++x) {
    for (int y = -1; y <= 11; ++y) {
      const Point2i p(x, y);
      EXPECT_EQ(mg::within(p, steps), classify(p, steps) == 1) << x << " " << y;
      EXPECT_EQ(mg::covered_by(p, steps), classify(p, steps) >= 0) << x << " " << y;
    }
  }
  EXPECT_GT(points, 2000);
}

TEST(ExactWinding, OneUnitOffALongEdge) {
  // (m - 1, m - 2) lies 1 / (2^32 - 1) below the sliver's long edge: the cross product is -1,
  // while its two terms, near 2^64, round to the same double.
  const int m = INT_MAX;
  const Ring2i sliver{{INT_MIN, INT_MIN}, {m, m - 1}, {m, m}};
  EXPECT_FALSE(mg::covered_by(Point2i(m - 1, m - 2), sliver));
  EXPECT_TRUE(mg::disjoint(Point2i(m - 1, m - 2), sliver));
  EXPECT_TRUE(mg::covered_by(Point2i(m - 1, m - 1), sliver));
  EXPECT_FALSE(mg::within(Point2i(m - 1, m - 1), sliver));
}

TEST(ExactWinding, DegenerateRings) {
  EXPECT_FALSE(mg::covered_by(Point2i(0, 0), Ring2i{}));
  EXPECT_FALSE(mg::covered_by(Point2i(0, 0), Ring2i{{0, 0}, {5, 0}}));
  EXPECT_TRUE(mg::intersects(Point2i(0, 0), Ring2i{{0, 0}, {5, 0}, {0, 5}}));
  // A ring given closed: the repeated point adds an edge of no length.
  const Ring2i closed{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  EXPECT_TRUE(mg::within(Point2i(2, 2), closed));
  EXPECT_TRUE(mg::covered_by(Point2i(0, 2), closed));
  EXPECT_FALSE(mg::within(Point2i(0, 2), closed));
  // A hole that shares the outer ring's edge.
  Polygon2i p;
  p.outer = Ring2i{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  p.inners.push_back(Ring2i{{0, 1}, {0, 3}, {2, 3}, {2, 1}});
  EXPECT_FALSE(mg::within(Point2i(1, 2), p));
  EXPECT_TRUE(mg::covered_by(Point2i(2, 2), p));
  EXPECT_TRUE(mg::within(Point2i(3, 2), p));
}

TEST(LineInOneFace, IntegerLinesNearTheRangeEnds) {
  const Polygon2i polygon = huge_polygon();
  const int m = INT_MAX;
  struct Case {
    LineString2i line;
    bool within;
    bool crosses;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {100, 100}}, true, false},
      {{{1233333333, 633333333}, {1233333334, 633333334}}, false, false},    // in the hole
      {{{m, m}, {m - 1, m}}, false, false},                                  // beyond the corner
      {{{m, m - 11}, {m - 1, m - 100}}, true, false},                        // from a vertex inward
      {{{0, 0}, {m, m}}, false, true},                                       // from inside out
      {{{INT_MIN, INT_MIN + 7}, {INT_MIN + 1, INT_MIN + 9}}, true, false},   // from a vertex inward
      {{{INT_MIN, INT_MIN + 7}, {INT_MIN + 1, INT_MIN + 7}}, false, false},  // from a vertex outward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line[0].x << " " << c.line[0].y << " -> " << c.line[1].x << " " << c.line[1].y);
    EXPECT_EQ(mg::within(c.line, polygon), c.within);
    EXPECT_EQ(mg::covered_by(c.line, polygon), c.within);
    EXPECT_EQ(mg::crosses(c.line, polygon), c.crosses);
  }
}

// ---- Integer areal pairs ----

TEST(ArealVertexShortcut, IntegerIntersects) {
  const Ring2i square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto shifted = [&](int dx, int dy) {
    Ring2i r = square;
    for (Point2i& p : r) p = Point2i(p.x + dx, p.y + dy);
    return r;
  };
  Polygon2i frame;
  frame.outer = Ring2i{{-20, -20}, {30, -20}, {30, 30}, {-20, 30}};
  frame.inners.push_back(Ring2i{{-5, -5}, {-5, 15}, {15, 15}, {15, -5}});
  const Ring2i bar{{-10, 4}, {20, 4}, {20, 6}, {-10, 6}};
  const Ring2i post{{4, -10}, {6, -10}, {6, 20}, {4, 20}};
  const int m = INT_MAX;
  const Ring2i whole{{-m, -m}, {m, -m}, {m, m}, {-m, m}};
  const Ring2i sliver{{INT_MIN, INT_MIN}, {m, m - 1}, {m, m}};
  const Ring2i touching{{m - 1, m - 1}, {m - 3, m - 6}, {m - 1, m - 6}};  // a vertex on the sliver's edge y = x
  struct Case {
    std::string name;
    Polygon2i a, b;
    bool meet;
  };
  const auto poly = [](const Ring2i& r) { return Polygon2i{r}; };
  const std::vector<Case> cases = {
      {"boxes apart", poly(square), poly(shifted(11, 0)), false},
      {"boxes overlapping, apart", poly(square), poly(Ring2i{{5, 20}, {20, 5}, {20, 20}}), false},
      {"shared edge", poly(square), poly(shifted(10, 0)), true},
      {"shared corner", poly(square), poly(shifted(10, 10)), true},
      {"vertex inside", poly(square), poly(shifted(5, 5)), true},
      {"edges crossing, no vertex inside", poly(bar), poly(post), true},
      {"in the hole", poly(square), frame, false},
      {"on the hole's edge", poly(shifted(5, 5)), frame, true},
      {"inside the frame", poly(shifted(16, 16)), frame, true},
      {"whole range", poly(whole), poly(square), true},
      {"sliver and a triangle on its edge", poly(sliver), poly(touching), true},
      {"empty and a square", Polygon2i(), poly(square), false},
      {"empty and the whole range", Polygon2i(), poly(whole), false},
      {"both empty", Polygon2i(), Polygon2i(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mg::intersects(c.a, c.b), c.meet);
    EXPECT_EQ(mg::intersects(c.b, c.a), c.meet);
    EXPECT_EQ(mg::disjoint(c.a.outer, c.b), !c.meet);
    if (c.a.inners.empty() && c.b.inners.empty()) {
      EXPECT_EQ(mg::intersects(c.a.outer, c.b.outer), c.meet);
    }
  }
}

}  // namespace
