// Parallelogram and rectangle tests of four-point rings, and the tolerant point order.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "meridex/geometry.h"

namespace mg = meridex::geometry;
using mg::Point2f;
using mg::Point2i;
using mg::Ring2f;
using mg::Ring2i;

namespace {

// The expected answers for one ring. In the table a rectangle is also a parallelogram, and it is
// either axial or rotated, never both.
struct ShapeCase {
  std::string name;
  Ring2f ring;
  bool parallel, rect, axial, rotate;
};

// Runs the four predicates on the float ring, then on an integer copy if no coordinate has a
// fraction.
void expect_shape(const ShapeCase& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(mg::is_parallel(c.ring), c.parallel);
  EXPECT_EQ(mg::is_rect(c.ring), c.rect);
  EXPECT_EQ(mg::is_axial_rect(c.ring), c.axial);
  EXPECT_EQ(mg::is_rotate_rect(c.ring), c.rotate);
  // The same shape with integer coordinates where they are integral.
  bool integral = true;
  Ring2i ring_i;
  for (const auto& p : c.ring) {
    // The cast drops the fraction, so comparing with the original value reveals it: 4.000004
    // becomes 4 and the row is not integral. The copy is filled either way and left unused in that
    // case.
    integral = integral && p.x == static_cast<int>(p.x) && p.y == static_cast<int>(p.y);
    ring_i.push_back(Point2i(static_cast<int>(p.x), static_cast<int>(p.y)));
  }
  // The two tolerance rows stop here. An empty ring passes and is checked in its integer form as
  // well.
  if (!integral) return;
  EXPECT_EQ(mg::is_parallel(ring_i), c.parallel) << "integer";
  EXPECT_EQ(mg::is_rect(ring_i), c.rect) << "integer";
  EXPECT_EQ(mg::is_axial_rect(ring_i), c.axial) << "integer";
  EXPECT_EQ(mg::is_rotate_rect(ring_i), c.rotate) << "integer";
}

}  // namespace

TEST(ShapeTests, FourPointRings) {
  // Exactly four points are required, so a repeated closing point makes five and fails. A
  // parallelogram doesn't need ring order: in (0,0), (4,2), (4,0), (0,2) the first two and the
  // last two points both sum to (4, 2). A rectangle does need it, and points that coincide in
  // pairs are refused altogether.
  const std::vector<ShapeCase> cases = {
      {"axis-aligned rectangle", {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, true, true, true, false},
      {"axis-aligned rectangle from another corner", {{4, 2}, {0, 2}, {0, 0}, {4, 0}}, true, true, true, false},
      {"first edge vertical and downwards", {{0, 0}, {0, -2}, {4, -2}, {4, 0}}, true, true, true, false},
      {"first point repeated at the end", {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, false, false, false, false},
      {"rotated square", {{0, 0}, {1, 1}, {0, 2}, {-1, 1}}, true, true, false, true},
      {"parallelogram", {{0, 0}, {2, 0}, {3, 1}, {1, 1}}, true, false, false, false},
      // A right angle at the first point and equal pair sums, but the edges cross.
      {"self-crossing ring", {{0, 0}, {2, 0}, {2, -1}, {0, 1}}, true, false, false, false},
      {"rectangle points out of ring order", {{0, 0}, {4, 2}, {4, 0}, {0, 2}}, true, false, false, false},
      {"two coinciding pairs", {{0, 0}, {0, 0}, {1, 0}, {1, 0}}, false, false, false, false},
      {"three points", {{0, 0}, {1, 0}, {1, 1}}, false, false, false, false},
      {"empty", {}, false, false, false, false},
      {"trapezoid", {{0, 0}, {4, 0}, {3, 2}, {1, 2}}, false, false, false, false},
      {"all four points equal", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, false, false, false, false},
      {"rectangle within the tolerance", {{0, 0}, {4, 0}, {4.000004f, 2}, {0, 2.000004f}}, true, true, true, false},
      {"first edge just below a quarter turn", {{0, 0}, {-0.000001f, 4}, {-2.000001f, 4}, {-2, 0}}, true, true, true,
       false},
  };
  for (const auto& c : cases) expect_shape(c);
}

TEST(ShapeTests, IntegerRingsFarApart) {
  // Coordinate sums and the dot product leave the 32-bit range.
  const int32_t big = 2000000000;
  // The edges are 4000000000 long, almost twice the largest int.
  const Ring2i rect{{-big, -big}, {big, -big}, {big, big}, {-big, big}};
  EXPECT_TRUE(mg::is_parallel(rect));
  EXPECT_TRUE(mg::is_rect(rect));
  EXPECT_TRUE(mg::is_axial_rect(rect));
  // One corner moves by a single unit, so the diagonal sums are (0, 0) and (1, 0). Floats near
  // 2000000000 are 128 apart and would lose this difference, so the test holds just for exact
  // arithmetic.
  const Ring2i skew{{-big, -big}, {big, -big}, {big, big}, {-big + 1, big}};
  EXPECT_FALSE(mg::is_parallel(skew));
  EXPECT_FALSE(mg::is_rect(skew));
}

// Orders by x first and by y when the x values count as equal. A difference of 0.000005 is within
// the tolerance and 0.00002 is beyond it.
TEST(ShapeTests, PointOrder) {
  struct Row {
    Point2f a, b;
    bool less, greater;
  };
  const Row rows[] = {
      {{0, 0}, {0.000005f, 1}, true, false},  // x counts as equal, y decides
      {{0, 0}, {0.000005f, 0}, false, false},  // equivalent
      {{0, 0}, {1, -5}, true, false},
      {{0, 0}, {0, 0.000005f}, false, false},
      {{0, 0}, {0, 0.00002f}, true, false},
  };
  // Both directions are checked, because equivalent points are those where neither is less than
  // the other.
  for (const auto& r : rows) {
    EXPECT_EQ(r.a < r.b, r.less) << r.b.x << " " << r.b.y;
    EXPECT_EQ(r.b < r.a, r.greater) << r.b.x << " " << r.b.y;
  }
  // The smaller x wins although its y is larger.
  EXPECT_TRUE(Point2i(0, 5) < Point2i(1, 0));
  EXPECT_TRUE(Point2i(1, 0) < Point2i(1, 1));
  EXPECT_FALSE(Point2i(1, 1) < Point2i(1, 1));
}
