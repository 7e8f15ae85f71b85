// crosses, overlaps and touches: one table per rule family.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/geometry_builders.h"

namespace {

struct Case {
  std::string name;
  std::function<bool()> predicate;
  bool expected;
};

#define CROSSES(name, a, b, expected) Case{name, [=] { return mg::crosses(a, b); }, expected}
#define OVERLAPS(name, a, b, expected) Case{name, [=] { return mg::overlaps(a, b); }, expected}
#define TOUCHES(name, a, b, expected) Case{name, [=] { return mg::touches(a, b); }, expected}

void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.predicate(), c.expected);
  }
}

}  // namespace

TEST(Crosses, LineStringAndCircle) {
  run({
      CROSSES("from outside to the centre", (LineString2f{{3, 0}, {0, 0}}), Circle2f({0, 0}, 1), true),
      CROSSES("through", (LineString2f{{-3, 0}, {3, 0}}), Circle2f({0, 0}, 1), true),
      CROSSES("wholly inside", (LineString2f{{-0.5f, 0}, {0.5f, 0}}), Circle2f({0, 0}, 1), false),
      CROSSES("tangent", (LineString2f{{-3, 1}, {3, 1}}), Circle2f({0, 0}, 1), false),
      CROSSES("passing by", (LineString2f{{-3, 2}, {3, 2}}), Circle2f({0, 0}, 1), false),
      CROSSES("from the boundary inwards", (LineString2f{{1, 0}, {-0.5f, 0}}), Circle2f({0, 0}, 1), false),
      CROSSES("one end on the boundary, the other outside", (LineString2f{{1, 0}, {2, 0}}), Circle2f({0, 0}, 1), true),
      CROSSES("second segment enters", (LineString2f{{3, 3}, {3, 0}, {0, 0}}), Circle2f({0, 0}, 1), true),
      CROSSES("empty", LineString2f{}, Circle2f({0, 0}, 1), false),
      CROSSES("one point", (LineString2f{{0, 0}}), Circle2f({0, 0}, 1), false),
      CROSSES("integer through", (LineString2i{{-30, 0}, {30, 0}}), Circle2i({0, 0}, 10), true),
      CROSSES("integer inside", (LineString2i{{-3, 0}, {3, 0}}), Circle2i({0, 0}, 10), false),
      CROSSES("integer tangent", (LineString2i{{-30, 10}, {30, 10}}), Circle2i({0, 0}, 10), false),
  });
}

TEST(Crosses, LineStringAndRectangleOutline) {
  run({
      CROSSES("from side to side", (LineString2f{{-1, 1}, {3, 1}}), Rect2f({0, 0}, 2, 2), true),
      CROSSES("entering and ending inside", (LineString2f{{-1, 1}, {1, 1}}), Rect2f({0, 0}, 2, 2), true),
      CROSSES("wholly inside", (LineString2f{{0.5f, 1}, {1.5f, 1}}), Rect2f({0, 0}, 2, 2), false),
      CROSSES("along an edge", (LineString2f{{-1, 0}, {3, 0}}), Rect2f({0, 0}, 2, 2), false),
      CROSSES("touching a corner from outside", (LineString2f{{1, 3}, {3, 1}}), Rect2f({0, 0}, 2, 2), true),
      CROSSES("integer from side to side", (LineString2i{{-1, 1}, {3, 1}}), Rect2i({0, 0}, 2, 2), true),
      CROSSES("integer wholly inside", (LineString2i{{1, 1}, {2, 1}}), Rect2i({0, 0}, 4, 4), false),
      CROSSES("rotated rectangle from side to side", (LineString2f{{-3, 0}, {3, 0}}),
              RotateRect2f({0, 0}, Size2f(2, 2), Radian(0.7f)), true),
      CROSSES("rotated rectangle, inside", (LineString2f{{-0.1f, 0}, {0.1f, 0}}),
              RotateRect2f({0, 0}, Size2f(2, 2), Radian(0.7f)), false),
      CROSSES("integer rotated rectangle", (LineString2i{{-30, 0}, {30, 0}}),
              RotateRect2i({0, 0}, Size2i(20, 20), Radian(0.7f)), true),
  });
}

TEST(Crosses, BoostPairs) {
  run({
      // The same corner contact: a crossing of the box's outline, not of the polygon's area.
      CROSSES("polygon corner touched from outside", (LineString2f{{1, 3}, {3, 1}}), Polygon2f{square_f(0, 0, 2)},
              false),
      CROSSES("through a polygon", (LineString2f{{-1, 1}, {3, 1}}), Polygon2f{square_f(0, 0, 2)}, true),
      CROSSES("inside a polygon", (LineString2f{{0.5f, 1}, {1.5f, 1}}), Polygon2f{square_f(0, 0, 2)}, false),
      CROSSES("across the closing edge of a ring", (LineString2f{{-1, 1}, {1, 1}}), square_f(0, 0, 2), true),
      CROSSES("line strings crossing", (LineString2f{{0, 0}, {2, 2}}), (LineString2f{{0, 2}, {2, 0}}), true),
      CROSSES("line strings overlapping", (LineString2i{{0, 0}, {2, 0}}), (LineString2i{{1, 0}, {3, 0}}), false),
      CROSSES("integer through a ring", (LineString2i{{-1, 1}, {3, 1}}), square_i(0, 0, 2), true),
      CROSSES("integer along a ring's edge", (LineString2i{{0, 0}, {2, 0}}), square_i(0, 0, 2), false),
      CROSSES("integer into a polygon's hole", (LineString2i{{-1, 5}, {5, 5}}),
              (Polygon2i{square_i(0, 0, 10), Ring2i{{3, 3}, {3, 7}, {7, 7}, {7, 3}}}), true),
      CROSSES("multi-polygon", (LineString2f{{-1, 1}, {1, 1}}), MultiPolygon2f{Polygon2f{square_f(0, 0, 2)}}, true),
      CROSSES("multi-polygon first", MultiPolygon2f{Polygon2f{square_f(0, 0, 2)}}, (LineString2f{{-1, 1}, {1, 1}}),
              true),
      CROSSES("a point never", (LineString2f{{0, 0}, {2, 0}}), Point2f(1, 0), false),
      CROSSES("an integer point never", (LineString2i{{0, 0}, {2, 0}}), Point2i(1, 0), false),
  });
}

// The closing edge of an open counter-clockwise ring is where Boost 1.74's linear/areal relate
// misread the ring; these line strings cross only there.
TEST(Crosses, ClosingEdgeOfOpenRings) {
  const Ring2f ring{{1, 1}, {4, 1}, {8, 4}, {8, 8}, {2, 10}};
  run({
      CROSSES("segment entering through the closing edge", (LineString2f{{0, 7}, {3, 6}}), ring, true),
      CROSSES("segment entering through an edge at x = 8", (LineString2f{{9, 5}, {6, 3}}), Polygon2f{ring}, true),
      CROSSES("segment entering through the closing edge, polygon", (LineString2f{{0, 7}, {3, 6}}), Polygon2f{ring},
              true),
  });
}

TEST(Overlaps, Areal) {
  run({
      OVERLAPS("boxes overlapping in a corner", Rect2f({0, 0}, 2, 2), Rect2f({1, 1}, 2, 2), true),
      OVERLAPS("equal boxes", Rect2f({0, 0}, 2, 2), Rect2f({0, 0}, 2, 2), false),
      OVERLAPS("nested boxes", Rect2f({0, 0}, 4, 4), Rect2f({1, 1}, 2, 2), false),
      OVERLAPS("nested box sharing an edge", Rect2i({0, 0}, 4, 4), Rect2i({0, 0}, 2, 2), false),
      OVERLAPS("boxes sharing an edge", Rect2i({0, 0}, 2, 2), Rect2i({2, 0}, 2, 2), false),
      OVERLAPS("integer boxes overlapping", Rect2i({0, 0}, 2, 2), Rect2i({1, 0}, 2, 2), true),
      OVERLAPS("rings sharing an edge", square_f(0, 0, 1), square_f(1, 0, 1), false),
      OVERLAPS("rings partly covering each other", square_f(0, 0, 2), square_f(1, 1, 2), true),
      OVERLAPS("integer ring and polygon", square_i(0, 0, 2), Polygon2i{square_i(1, 1, 2)}, true),
      OVERLAPS("integer polygons nested", Polygon2i{square_i(0, 0, 4)}, Polygon2i{square_i(1, 1, 1)}, false),
      OVERLAPS("multi-polygon and ring", MultiPolygon2f{Polygon2f{square_f(0, 0, 2)}}, square_f(1, 1, 2), true),
      OVERLAPS("multi-polygons apart", MultiPolygon2f{Polygon2f{square_f(0, 0, 2)}},
               MultiPolygon2f{Polygon2f{square_f(5, 5, 2)}}, false),
  });
}

TEST(Touches, Areal) {
  run({
      TOUCHES("rings sharing an edge", square_f(0, 0, 1), square_f(1, 0, 1), true),
      TOUCHES("rings partly covering each other", square_f(0, 0, 2), square_f(1, 1, 2), false),
      TOUCHES("rings sharing a corner", square_f(0, 0, 1), square_f(1, 1, 1), true),
      TOUCHES("rings apart", square_f(0, 0, 1), square_f(3, 3, 1), false),
      TOUCHES("integer polygon and ring sharing an edge", Polygon2i{square_i(0, 0, 2)}, square_i(2, 0, 2), true),
      TOUCHES("integer rings nested", square_i(0, 0, 4), square_i(1, 1, 1), false),
      TOUCHES("polygon filling another's hole", (Polygon2f{square_f(0, 0, 10), Ring2f{{3, 3}, {3, 7}, {7, 7}, {7, 3}}}),
              Polygon2f{square_f(3, 3, 4)}, true),
      TOUCHES("multi-polygon and polygon", MultiPolygon2f{Polygon2f{square_f(0, 0, 1)}}, Polygon2f{square_f(1, 0, 1)},
              true),
  });
}
