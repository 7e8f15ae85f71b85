// is_valid, return_is_valid, is_simple and return_is_simple: one table per geometry kind.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/geometry_builders.h"

namespace {

// These reach the coordinate checks of the float tables; the integer tables have no such rows,
// since an int can hold neither value.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

template <typename Geometry>
struct Case {
  std::string name;
  Geometry geometry;
  // Zero means valid. Codes can add up: a clockwise ring gives 512, and as the outer ring of a
  // polygon 528, which is 512 + 16.
  int validity;   // return_is_valid
  // Independent of validity: a line string with a spike is valid but not simple (0 and 4), while a
  // bow-tie ring is the reverse (8 and 0).
  int simplicity; // return_is_simple
};

template <typename Geometry>
void run(const std::vector<Case<Geometry>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mg::return_is_valid(c.geometry), c.validity);
    // Ties the yes-or-no answer to the code, so a geometry that is invalid with code 0 cannot be a
    // row here; DisconnectedInterior checks one on its own.
    EXPECT_EQ(mg::is_valid(c.geometry), c.validity == 0);
    EXPECT_EQ(static_cast<int>(mg::return_is_simple(c.geometry)), c.simplicity);
    EXPECT_EQ(mg::is_simple(c.geometry), c.simplicity == 0);
  }
}

}  // namespace

TEST(Validity, LineStrings) {
  // The type is spelled out because it cannot be deduced from nested braces. A lone NaN point
  // gives 256, not the 64 of a lone finite point, so the coordinate check wins over the point
  // count.
  run<LineString2f>({
      {"empty", {}, 1, 1},
      {"one point", {{1, 1}}, 64, 0},
      {"NaN in its only point", {{kNaN, 1}}, 256, 0},
      {"infinite coordinate", {{0, 0}, {kInf, 1}}, 256, 0},
      {"three equal points", {{1, 1}, {1, 1}, {1, 1}}, 130, 2},
      {"two distinct points", {{0, 0}, {1, 1}}, 0, 0},
      {"repeated last point", {{0, 0}, {1, 1}, {1, 1}}, 0, 2},
      {"spike", {{0, 0}, {2, 0}, {1, 0}}, 0, 4},
      {"self-intersecting", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0, 8},
      {"closed", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 0, 0},
  });
  run<LineString2i>({
      {"empty", {}, 1, 1},
      {"one point", {{1, 1}}, 64, 0},
      {"two equal points", {{1, 1}, {1, 1}}, 130, 2},
      {"two distinct points", {{0, 0}, {1, 1}}, 0, 0},
      {"self-intersecting", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0, 8},
  });
}

TEST(Validity, Rings) {
  // Rings close themselves, so a first point written again at the end counts as a repeat. Two
  // points are too few (64), but two distinct points plus a repeat give 128.
  run<Ring2f>({
      {"empty", {}, 1, 1},
      {"one point", {{1, 1}}, 64, 2},  // the point and its closing copy are equal
      {"two points", {{0, 0}, {1, 1}}, 64, 0},
      {"counter-clockwise square", square_f(0, 0, 1), 0, 0},
      {"clockwise square", cw_square_f(0, 0, 1), 512, 0},
      {"bow-tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 8, 0},
      {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, 2},
      {"first point repeated at the end", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 0, 2},
      {"spike", {{0, 0}, {2, 0}, {2, 2}, {2, 3}, {2, 2}, {0, 2}}, 4, 0},
      {"collinear points, walking back to the start", {{0, 0}, {1, 0}, {2, 0}}, 4, 0},
      {"all points equal", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 128, 2},
      {"two distinct points and a repeat", {{0, 0}, {1, 0}, {1, 0}}, 128, 2},
      {"NaN coordinate", {{0, 0}, {1, 0}, {kNaN, 1}}, 256, 0},
  });
  run<Ring2i>({
      {"counter-clockwise square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, 0},
      {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 512, 0},
      {"bow-tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 8, 0},
      {"two points", {{0, 0}, {3, 4}}, 64, 0},
  });
}

TEST(Validity, Polygons) {
  const Ring2f outer = square_f(0, 0, 10);
  // A fault inside one ring adds 16 for the outer ring or 32 for a hole: a bow-tie hole is 8 + 32
  // = 40 and an empty outer ring 1 + 16 = 17. Faults between rings, such as crossing holes, add
  // neither.
  run<Polygon2f>({
      {"hole inside", {outer, cw_square_f(2, 2, 2)}, 0, 0},
      {"counter-clockwise hole", {outer, square_f(2, 2, 2)}, 544, 0},
      {"clockwise outer ring", {cw_square_f(0, 0, 10)}, 528, 0},
      {"hole outside the outer ring", {outer, cw_square_f(20, 20, 2)}, 1024, 0},
      {"nested holes", {outer, cw_square_f(1, 1, 8), cw_square_f(3, 3, 2)}, 2048, 0},
      {"holes crossing each other", {outer, cw_square_f(1, 1, 4), cw_square_f(3, 3, 4)}, 8, 0},
      {"empty outer ring", {Ring2f{}}, 17, 17},
      {"outer ring with a repeated point", {Ring2f{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, 18},
      {"second hole empty", {outer, cw_square_f(2, 2, 2), Ring2f{}}, 33, 33},
      {"hole with a repeated point", {outer, Ring2f{{2, 2}, {2, 4}, {4, 4}, {4, 4}, {4, 2}}}, 0, 34},
      {"bow-tie hole", {outer, Ring2f{{2, 2}, {4, 4}, {4, 2}, {2, 4}}}, 40, 0},
  });
  run<Polygon2i>({
      {"hole inside", {Ring2i{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, Ring2i{{2, 2}, {2, 4}, {4, 4}, {4, 2}}}, 0, 0},
      {"clockwise outer ring", {Ring2i{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, 528, 0},
  });
}

// A polygon whose holes cut its interior in two: invalid for Boost, but no failure kind of the
// code table covers it, so the code stays 0.
TEST(Validity, DisconnectedInterior) {
  // The hole is a diamond whose corners touch the midpoints of the square's sides, leaving four
  // corner triangles that meet only at single points.
  const Polygon2f p{square_f(0, 0, 4), Ring2f{{0, 2}, {2, 4}, {4, 2}, {2, 0}}};
  EXPECT_FALSE(mg::is_valid(p));
  EXPECT_EQ(mg::return_is_valid(p), 0);
}
