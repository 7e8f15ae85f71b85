// crosses, overlaps and touches: one table per rule family.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/geometry_builders.h"

namespace {

// The predicate is stored as a callable instead of a result, so that it runs inside run() while
// the trace with the row's name is active.
struct Case {
  std::string name;
  std::function<bool()> predicate;
  bool expected;
};

// The arguments are pasted into the lambda body, so literal geometries are built when the
// predicate is called, and [=] copies any named locals they mention. A brace list with commas at
// its top level needs its own parentheses, because the preprocessor would otherwise split it into
// several macro arguments.
#define CROSSES(name, a, b, expected) Case{name, [=] { return mg::crosses(a, b); }, expected}
#define OVERLAPS(name, a, b, expected) Case{name, [=] { return mg::overlaps(a, b); }, expected}
#define TOUCHES(name, a, b, expected) Case{name, [=] { return mg::touches(a, b); }, expected}

// The trace lasts for one iteration and adds the row's name to any failure in it. EXPECT_EQ lets
// the remaining rows run after a mismatch.
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.predicate(), c.expected);
  }
}

}  // namespace

// Contact with the boundary is the delicate part. The tangent at y = 1 lies exactly one radius
// from the centre and does not cross, while the segment from (1, 0) on the boundary out to (2, 0)
// does. Starting on the boundary and going inwards does not count either. The integer rows repeat
// the main cases with a radius of 10.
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

// The segment from (1, 3) to (3, 1) lies on x + y = 4 and meets the box only at its corner (2, 2),
// yet it counts as a crossing; running along the edge y = 0 does not. The integer row for the
// inside uses a 4 x 4 box, since a 2 x 2 box has a single interior grid point. The rotated float
// square has half-side 1, so points 0.1 from its centre are inside and points 3 away are outside
// at any angle.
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

// Two collinear line strings that share the stretch from (1, 0) to (2, 0) do not cross, because
// their intersection is a segment and not just points. In the hole row the line enters the polygon
// at (0, 5), leaves its solid part at (3, 5) and ends inside the hole, so it has parts both inside
// and outside. The multi-polygon is passed in either position, and the answer must not depend on
// the order.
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
  // The closing edge runs from (2, 10) back to (1, 1) and is not stored as a pair of neighbouring
  // points. The line from (0, 7) to (3, 6) meets it near (1.61, 6.46) and ends inside. The line
  // from (9, 5) to (6, 3) enters through the stored edge at x = 8, at about y = 4.33.
  const Ring2f ring{{1, 1}, {4, 1}, {8, 4}, {8, 8}, {2, 10}};
  run({
      CROSSES("segment entering through the closing edge", (LineString2f{{0, 7}, {3, 6}}), ring, true),
      CROSSES("segment entering through an edge at x = 8", (LineString2f{{9, 5}, {6, 3}}), Polygon2f{ring}, true),
      CROSSES("segment entering through the closing edge, polygon", (LineString2f{{0, 7}, {3, 6}}), Polygon2f{ring},
              true),
  });
}

// A line string that leaves a float polygon through a notch, passing 5.5e-7 beside the notch's
// vertex: at these magnitudes that is below float's comparison tolerance, and a relate taken in
// float reads the crossing as a touch (F01FF0212 instead of 1010F0212).
TEST(Crosses, FloatLinePassingCloseBesideAVertex) {
  // The third vertex, (62.8301163, 4.53519535), is the tip of the notch that the line passes. Keep
  // all the digits: rounding them even to five decimals can move a vertex further than the 5.5e-7
  // on which the case depends.
  const Ring2f ring{{62.7509918f, 3.3627305f},  {62.9894829f, 3.7920332f},  {62.8301163f, 4.53519535f},
                    {63.5982628f, 3.96369052f}, {63.9382591f, 4.18491983f}, {63.3541908f, 4.87487411f},
                    {64.3379669f, 4.97484207f}, {64.3363571f, 5.27690268f}, {64.2590027f, 5.70257092f},
                    {63.6483498f, 5.99153566f}, {63.5737877f, 6.27155924f}, {62.7919197f, 5.97918081f},
                    {63.2621002f, 6.87587738f}, {62.6913757f, 6.7668047f},  {62.2750587f, 6.099895f},
                    {62.193325f, 6.30913067f},  {61.7508736f, 7.11021852f}, {61.7441406f, 6.32691479f},
                    {61.6519127f, 5.99776888f}, {61.2294731f, 6.06031132f}, {60.855957f, 5.88535309f},
                    {61.2250519f, 5.48359728f}, {61.3944168f, 5.33621836f}, {61.2226868f, 5.12832928f},
                    {61.1970825f, 4.87849045f}, {61.181572f, 4.5390296f},   {61.1069107f, 4.16208982f},
                    {61.3974228f, 4.20224285f}, {61.3905602f, 3.3515954f},  {61.8983078f, 3.63067722f},
                    {62.1778946f, 3.92275763f}};
  // Starts inside the polygon and ends in the notch, outside it, so a true crossing is the only
  // right answer.
  const LineString2f line{{62.2476654f, 5.28937912f}, {63.0048523f, 4.30894041f}};
  const Polygon2f polygon{ring};
  // Has the same start but stops at x = 62.5, well before the notch, so it stays inside. It shows
  // that the expected crossing comes from the far end of the line and not from where it starts.
  const LineString2f inside_part{{62.2476654f, 5.28937912f}, {62.5f, 4.96f}};
  run({
      CROSSES("polygon", line, polygon, true),
      CROSSES("ring", line, ring, true),
      CROSSES("multi-polygon", line, MultiPolygon2f{polygon}, true),
      CROSSES("multi-polygon first", MultiPolygon2f{polygon}, line, true),
      CROSSES("the part inside", inside_part, polygon, false),
  });
  // The containment predicates must agree with the crossing: a line with a part outside is neither
  // within the polygon nor covered by its ring, whereas the shortened line is within.
  EXPECT_FALSE(mg::within(line, polygon));
  EXPECT_FALSE(mg::covered_by(line, ring));
  EXPECT_TRUE(mg::within(inside_part, polygon));
}

// Overlapping needs shared area and, on each side, some area the other lacks. The squares from (0,
// 0) to (2, 2) and from (1, 1) to (3, 3) share one unit square and qualify. Equal or nested shapes
// fail because one has nothing of its own, and boxes that meet only along x = 2 share no area.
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

// Touching needs a common boundary point and no common interior. A single corner at (1, 1) is
// enough, while nested rings fail because their interiors meet. The square that fills the hole
// from 3 to 7 shares the hole's whole outline, but the polygon's interior stops there, so the two
// still touch.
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
