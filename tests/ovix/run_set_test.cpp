#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/arithm.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/random_mask.h"
#include "ovix/region/run_set.h"

namespace mg = meridex::geometry;
using ovix::Mat;
using ovix::Point;
using ovix::Rect;
using ovix::RunSet;

namespace {

// A mask from rows of '#' (pixel) and '.' (background).
Mat mask_of(const std::vector<std::string>& rows) {
  Mat m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), OV_8UC1, ovix::Scalar(0));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) m.ptr(static_cast<int>(y))[x] = rows[y][x] == '#' ? 255 : 0;
  return m;
}

using ovix_test::random_mask;

int count_different(const Mat& a, const Mat& b) {
  int n = 0;
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols; ++x) n += (a.ptr(y)[x] != 0) != (b.ptr(y)[x] != 0);
  return n;
}

bool same_rings(const mg::Ring2i& a, const mg::Ring2i& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

bool same_polygons(const mg::MultiPolygon2i& a, const mg::MultiPolygon2i& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same_rings(a[i].outer, b[i].outer) || a[i].inners.size() != b[i].inners.size()) return false;
    for (size_t k = 0; k < a[i].inners.size(); ++k)
      if (!same_rings(a[i].inners[k], b[i].inners[k])) return false;
  }
  return true;
}

struct Shape {
  const char* name;
  std::vector<std::string> rows;
};

// Shapes on a 10 x 8 canvas, away from its border, with holes, diagonal contacts and thin parts.
const std::vector<Shape> kShapes = {
    {"square 3x3", {"..........", "..###.....", "..###.....", "..###.....", "..........", "..........",
                    "..........", ".........."}},
    {"ring", {"..........", ".#####....", ".#...#....", ".#.#.#....", ".#...#....", ".#####....", "..........",
              ".........."}},
    {"diagonal contacts", {"..........", ".#.#......", "..#.......", ".#.#......", "......##..", ".....#..#.",
                           "......##..", ".........."}},
    {"holes meeting at a corner", {"..........", ".######...", ".#..#.#...", ".#..##.#..", ".#.#..##..",
                                   ".######...", "..........", ".........."}},
    {"single pixel and line", {"..........", "....#.....", "..........", ".#######..", "..........",
                               "..........", "..........", ".........."}},
};

// An image whose value differs at every pixel, so any wrong pixel changes the statistics.
Mat ramp(int rows, int cols) {
  Mat img(rows, cols, OV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) img.ptr(y)[x] = static_cast<unsigned char>(7 * x + 31 * y + 3);
  return img;
}

TEST(RunSetPixelRule, TracedShapesGiveBackTheirPixelsAsRegionsMasksAndStatistics) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const Mat mask = mask_of(s.rows);
    const RunSet set = RunSet::from_mask(mask);
    mg::MultiPolygon2i traced;
    ovix::find_contours(mask, traced, false);
    EXPECT_TRUE(same_polygons(set.trace(), traced));
    // Rasterised again, through the pixel set and through the matrix's region forms.
    EXPECT_EQ(RunSet::from_polygons(traced), set);
    Mat filled(mask.rows, mask.cols, OV_8UC1, ovix::Scalar(0));
    filled.set_to(255.0, traced);
    EXPECT_EQ(count_different(filled, mask), 0);
    Mat copied;
    mask.copy_to(copied, traced);
    EXPECT_EQ(count_different(copied, mask), 0);
    // Statistics under the region equal those under the mask.
    const Mat img = ramp(mask.rows, mask.cols);
    EXPECT_EQ(ovix::mean(img, traced)[0], ovix::mean(img, mask)[0]);
    EXPECT_EQ(ovix::sum(img, traced)[0], ovix::sum(img, mask)[0]);
    EXPECT_EQ(ovix::mean(mask, traced)[0], 255.0);
    ovix::Scalar m1, s1, m2, s2;
    ovix::mean_std_dev(img, m1, s1, traced);
    ovix::mean_std_dev(img, m2, s2, mask);
    EXPECT_EQ(m1[0], m2[0]);
    EXPECT_EQ(s1[0], s2[0]);
    EXPECT_EQ(set.area(), ovix::count_non_zero(mask));
  }
}

TEST(RunSetPixelRule, MasksRasteriseOnlyWhatTheyHold) {
  // A polygon a billion pixels tall filled into a 10 x 10 matrix: only the matrix's rows are
  // visited.
  mg::MultiPolygon2i huge;
  huge.emplace_back();
  huge[0].outer = mg::Ring2i{{0, 0}, {0, 1000000000}, {1000000000, 0}};
  Mat m(10, 10, OV_8UC1, ovix::Scalar(0));
  m.set_to(255.0, huge);
  EXPECT_EQ(ovix::count_non_zero(m), 100);
  const Rect clip(-3, 5, 4, 2);
  EXPECT_EQ(RunSet::from_polygons(huge, &clip), RunSet::rectangle(0, 5, 1, 2));
}

TEST(RunSetPixelRule, RandomMasksRoundTripAndMoveFreely) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Mat mask = random_mask(37, 53, seed, 15 + 10 * static_cast<int>(seed));
    const RunSet set = RunSet::from_mask(mask, Point(-20, 1000));
    EXPECT_EQ(RunSet::from_polygons(set.trace()), set);
    EXPECT_EQ(count_different(set.to_mask(37, 53, Point(-20, 1000)), mask), 0);
    EXPECT_EQ(set.translated(5, -7).translated(-5, 7), set);
  }
}

TEST(RunSetPixelRule, ShapesFollowPixelCentresHalfOpen) {
  // Pixel (x, y) is centred on (x, y).  Edges through pixel centres: the left and top ones take
  // the pixels, the right and bottom ones leave them, so two polygons sharing an edge share no
  // pixel.
  const std::vector<std::vector<ovix::Point2d> > left = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
  const std::vector<std::vector<ovix::Point2d> > right = {{{2, 0}, {4, 0}, {4, 2}, {2, 2}}};
  EXPECT_EQ(RunSet::from_rings(left), RunSet::rectangle(0, 0, 2, 2));
  EXPECT_EQ(RunSet::from_rings(right), RunSet::rectangle(2, 0, 2, 2));
  // A rectangle with corners (-10, -20) and (20, 10) holds 30 x 30 pixels.
  const mg::Rect2i rect(mg::Point2i(-10, -20), mg::Point2i(20, 10));
  const RunSet r = RunSet::from_geometry(rect);
  EXPECT_EQ(r.area(), 900);
  const Rect box = r.bounding_box();
  EXPECT_EQ(std::vector<int>({box.x, box.y, box.width, box.height}), std::vector<int>({-10, -20, 30, 30}));
  EXPECT_EQ(RunSet::from_geometry(mg::Rect2f(mg::Point2f(-10, -20), mg::Point2f(20, 10))), r);
  EXPECT_EQ(RunSet::from_geometry(r.trace()), r);
  // A circle of radius 2 around pixel (5, 5): the 9 centres nearer than 2 and, of the four on
  // the circle, only the left one (3, 5).
  const RunSet disk = RunSet::from_geometry(mg::Circle2f(mg::Point2f(5, 5), 2.0f));
  EXPECT_EQ(disk.area(), 10);
  EXPECT_TRUE(disk.contains(3, 5));
  EXPECT_FALSE(disk.contains(7, 5) || disk.contains(5, 3) || disk.contains(5, 7));
  EXPECT_TRUE(RunSet::from_geometry(mg::LineString2f()).empty());
}

// Circles, ellipses and rotated rectangles are the pixels whose centres pass the shape's closed
// test, found row by row: the same pixels as testing every centre of a box around the shape.
TEST(RunSetPixelRule, CurvedAndTurnedShapesAreThePixelsTheirCentresPass) {
  struct Case {
    const char* name;
    double cx, cy, a, b, angle;
    bool rectangle;
  };
  const Case cases[] = {
      {"circle on a centre", 5.5, 5.5, 2, 2, 0, false},
      {"circle on a corner", 0, 0, 7.5, 7.5, 0, false},
      {"circle through centres", 10.5, -3.5, 5, 5, 0, false},
      {"thin ellipse", 3.25, 8.75, 30, 0.6, 0.3, false},
      {"turned ellipse", -20.5, 4, 11, 4, -1.1, false},
      {"upright ellipse", 2.5, 2.5, 3, 6, 1.5707963267948966, false},
      {"tiny ellipse", 0, 0, 0.1, 0.2, 0.7, false},
      {"rectangle", 4.5, 4.5, 6, 2, 0, true},
      {"turned rectangle", -3.3, 7.1, 14, 5, 0.6, true},
      {"quarter turn", 10, 10, 8, 3, 1.5707963267948966, true},
      {"diamond", 0.5, 0.5, 9.899494936611665, 9.899494936611665, 0.7853981633974483, true},
      {"needle", 2, 3, 40, 0.3, -0.2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::function<bool(double, double)> inside;
    RunSet got;
    if (c.rectangle) {
      const float angle = static_cast<float>(c.angle);
      const double fc = std::cos(static_cast<double>(angle)), fs = std::sin(static_cast<double>(angle));
      const mg::RotateRect2f r(mg::Point2f(static_cast<float>(c.cx), static_cast<float>(c.cy)),
                               mg::Size2f(static_cast<float>(c.a), static_cast<float>(c.b)), mg::Radian(angle));
      inside = [=](double x, double y) {
        const double dx = x - r.center.x, dy = y - r.center.y;
        return std::abs(fc * dx + fs * dy) <= r.size.w / 2.0 && std::abs(-fs * dx + fc * dy) <= r.size.h / 2.0;
      };
      got = RunSet::from_geometry(r);
    } else {
      // The shape as its float geometry holds it.
      const double fx = static_cast<float>(c.cx), fy = static_cast<float>(c.cy);
      const double fa = static_cast<float>(c.a), fb = static_cast<float>(c.b);
      const double fc = std::cos(static_cast<double>(static_cast<float>(c.angle)));
      const double fs = std::sin(static_cast<double>(static_cast<float>(c.angle)));
      inside = [=](double x, double y) {
        const double dx = x - fx, dy = y - fy;
        const double u = (fc * dx + fs * dy) / fa, v = (-fs * dx + fc * dy) / fb;
        return u * u + v * v <= 1.0;
      };
      if (c.a == c.b && c.angle == 0) {
        got = RunSet::from_geometry(
            mg::Circle2f(mg::Point2f(static_cast<float>(c.cx), static_cast<float>(c.cy)), static_cast<float>(c.a)));
      } else {
        got = RunSet::from_geometry(mg::Ellipse2f(mg::Point2f(static_cast<float>(c.cx), static_cast<float>(c.cy)),
                                                  mg::Ellipse2f::Axis(static_cast<float>(c.a), static_cast<float>(c.b)),
                                                  mg::Radian(static_cast<float>(c.angle))));
      }
    }
    const int reach = static_cast<int>(std::ceil(std::max(c.a, c.b))) + 3;
    const int x0 = static_cast<int>(std::floor(c.cx)) - reach, y0 = static_cast<int>(std::floor(c.cy)) - reach;
    const RunSet want = RunSet::from_predicate(x0, y0, x0 + 2 * reach + 1, y0 + 2 * reach + 1, inside);
    EXPECT_GT(want.area(), 0);
    EXPECT_EQ(got, want);
  }
  // A circle far wider than any tested box: row y of a circle of radius R + 1/2 around pixel
  // (0, 0) holds 2 floor(sqrt((R + 1/2)^2 - y^2)) + 1 pixels (no pixel lies on the curve).
  const int radius = 15000;
  const double r2 = (radius + 0.5) * (radius + 0.5);
  const RunSet big = RunSet::from_geometry(mg::Circle2f(mg::Point2f(0.f, 0.f), static_cast<float>(radius + 0.5)));
  ASSERT_EQ(big.runs().size(), static_cast<size_t>(2 * radius + 1));
  for (const ovix::Run& r : big.runs()) {
    const int dy = r.y;
    const int half = static_cast<int>(std::floor(std::sqrt(r2 - double(dy) * dy)));
    ASSERT_EQ(r.x0, -half) << dy;
    ASSERT_EQ(r.x1, half + 1) << dy;
  }
}

TEST(RunSetOperations, BooleanOperationsAgreeWithPixelLogic) {
  const Mat a = random_mask(29, 41, 11, 45), b = random_mask(29, 41, 12, 55);
  const RunSet sa = RunSet::from_mask(a), sb = RunSet::from_mask(b);
  struct Case {
    const char* name;
    RunSet result;
    bool (*keep)(bool, bool);
  };
  const Case cases[] = {
      {"union", RunSet::unite(sa, sb), [](bool x, bool y) { return x || y; }},
      {"intersection", RunSet::intersect(sa, sb), [](bool x, bool y) { return x && y; }},
      {"difference", RunSet::subtract(sa, sb), [](bool x, bool y) { return x && !y; }},
      {"symmetric difference", RunSet::symmetric_difference(sa, sb), [](bool x, bool y) { return x != y; }},
      {"complement", sa.complement(Rect(0, 0, 41, 29)), [](bool x, bool) { return !x; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat expected(29, 41, OV_8UC1);
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 41; ++x) expected.ptr(y)[x] = c.keep(a.ptr(y)[x] != 0, b.ptr(y)[x] != 0) ? 255 : 0;
    EXPECT_EQ(c.result, RunSet::from_mask(expected));
  }
  EXPECT_TRUE(RunSet::symmetric_difference(sa, sa).empty());
}

// The pixels p with keep(p in a, p in b), found pixel by pixel on a canvas holding both sets.
RunSet by_pixels(const RunSet& a, const RunSet& b, bool (*keep)(bool, bool)) {
  if (a.empty() && b.empty()) return RunSet();
  const Rect ra = a.empty() ? b.bounding_box() : a.bounding_box(), rb = b.empty() ? ra : b.bounding_box();
  const int x0 = std::min(ra.x, rb.x), y0 = std::min(ra.y, rb.y);
  const Rect box(x0, y0, std::max(ra.x + ra.width, rb.x + rb.width) - x0, std::max(ra.y + ra.height, rb.y + rb.height) - y0);
  const Mat ma = a.to_mask(box.height, box.width, box.tl()), mb = b.to_mask(box.height, box.width, box.tl());
  Mat out(box.height, box.width, OV_8UC1);
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x) out.ptr(y)[x] = keep(ma.ptr(y)[x] != 0, mb.ptr(y)[x] != 0) ? 255 : 0;
  return RunSet::from_mask(out, box.tl());
}

TEST(RunSetOperations, BooleanOperationsOverOperandLayouts) {
  const int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  const RunSet some = RunSet::from_mask(random_mask(9, 13, 31, 50), Point(2, 3));
  // Large enough to be cut into bands on the pool (both near 40,000 runs).
  const RunSet large_a = RunSet::from_mask(random_mask(400, 410, 32, 45));
  const RunSet large_b = RunSet::from_mask(random_mask(410, 390, 33, 55), Point(-3, 4));
  const struct {
    const char* name;
    RunSet a, b;
  } cases[] = {
      {"both empty", RunSet(), RunSet()},
      {"empty left", RunSet(), some},
      {"empty right", some, RunSet()},
      {"same set", some, some},
      {"disjoint row ranges", some, some.translated(1, 40)},
      {"rows of one and rows of the other", RunSet({{0, 0, 4}, {2, 1, 3}, {4, 0, 9}}), RunSet({{1, 2, 5}, {3, 0, 1}})},
      {"touching runs", RunSet({{0, 0, 3}, {0, 6, 9}, {1, 0, 2}}), RunSet({{0, 3, 6}, {1, 2, 4}, {1, 5, 7}})},
      {"equal ends", RunSet({{0, 0, 5}, {0, 7, 9}}), RunSet({{0, 2, 5}, {0, 7, 8}, {0, 8, 9}})},
      {"one long run over many", RunSet::rectangle(-5, 0, 60, 2), some},
      {"large", large_a, large_b},
      {"large against a band", large_a, RunSet::rectangle(10, 100, 50, 3)},
      {"large, negative coordinates", large_a.translated(-1000, -300), large_b.translated(-990, -280)},
      {"large, rows of one between rows of the other", large_a, large_b.translated(0, 1000)},
      {"large, at the top of the int range", large_a.translated(kMax - 500, kMax - 500),
       large_b.translated(kMax - 480, kMax - 520)},
      {"large, at the bottom of the int range", large_a.translated(kMin + 10, kMin + 3),
       large_b.translated(kMin + 5, kMin + 20)},
      {"single pixels", RunSet({{0, 0, 1}, {0, 2, 3}, {0, 4, 5}, {0, 6, 7}, {0, 8, 9}, {1, 1, 2}}),
       RunSet({{0, 1, 2}, {0, 3, 4}, {0, 5, 6}, {0, 9, 10}, {1, 1, 2}, {1, 3, 4}})},
      {"runs meeting across rows", RunSet({{0, 0, 5}, {1, 9, 12}, {2, 0, 3}, {3, 0, 3}}),
       RunSet({{0, 5, 9}, {1, 12, 14}, {2, 3, 4}, {4, 0, 1}})},
      {"one operand's runs inside the other's", RunSet::rectangle(0, 0, 100, 4),
       RunSet::from_mask(random_mask(4, 100, 34, 30))},
  };
  const struct {
    const char* name;
    RunSet (*op)(const RunSet&, const RunSet&);
    bool (*keep)(bool, bool);
  } ops[] = {
      {"union", RunSet::unite, [](bool x, bool y) { return x || y; }},
      {"intersection", RunSet::intersect, [](bool x, bool y) { return x && y; }},
      {"difference", RunSet::subtract, [](bool x, bool y) { return x && !y; }},
      {"symmetric difference", RunSet::symmetric_difference, [](bool x, bool y) { return x != y; }},
  };
  for (const auto& c : cases) {
    for (const auto& op : ops) {
      SCOPED_TRACE(std::string(c.name) + ", " + op.name);
      // Compared as runs: the answer must come out sorted with touching runs joined.
      EXPECT_EQ(op.op(c.a, c.b), by_pixels(c.a, c.b, op.keep));
    }
  }
  // Runs at the ends of the int coordinates, beyond any canvas: checked pixel by pixel.
  const RunSet far_a({{kMax, kMax - 9, kMax}, {kMax, kMin, kMin + 3}, {kMax - 1, 0, 1}});
  const RunSet far_b({{kMax, kMax - 4, kMax - 2}, {kMax, kMin + 1, kMin + 7}, {kMax - 2, 0, 1}});
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    const RunSet got = op.op(far_a, far_b);
    EXPECT_EQ(got, RunSet(std::vector<ovix::Run>(got.runs())));
    for (int y : {kMax - 2, kMax - 1, kMax})
      for (int x : {kMin, kMin + 2, kMin + 5, 0, kMax - 9, kMax - 5, kMax - 3, kMax - 1})
        EXPECT_EQ(got.contains(x, y), op.keep(far_a.contains(x, y), far_b.contains(x, y))) << x << ", " << y;
  }
  // Touching runs of the two operands join into one.
  EXPECT_EQ(RunSet::unite(RunSet({{0, 0, 3}, {0, 6, 9}}), RunSet({{0, 3, 6}})), RunSet::rectangle(0, 0, 9, 1));
  // The bands on the pool give the answer one thread gives.
  const int threads = ovix::get_num_threads();
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    ovix::set_num_threads(1);
    const RunSet alone = op.op(large_a, large_b);
    for (int n : {2, 3, 8}) {
      ovix::set_num_threads(n);
      EXPECT_EQ(op.op(large_a, large_b), alone) << n << " threads";
    }
    ovix::set_num_threads(threads);
  }
}

// The Minkowski sum of a set and an element, pixel by pixel.
RunSet dilated_by_pixels(const RunSet& set, const RunSet& element) {
  std::vector<ovix::Run> runs;
  for (const ovix::Run& r : set.runs())
    for (int x = r.x0; x < r.x1; ++x)
      for (const ovix::Run& e : element.runs()) runs.push_back(ovix::Run(r.y + e.y, x + e.x0, x + e.x1));
  return RunSet(std::move(runs));
}

TEST(RunSetOperations, RectangleDilationIsTheMinkowskiSum) {
  const RunSet some = RunSet::from_mask(random_mask(23, 31, 41, 20), Point(-40, -9));
  // Rows k - 1, k and k + 1 apart for an element of height k = 5: the first two meet in the
  // answer, the others do not.
  const RunSet gaps({{0, 0, 2}, {4, 1, 3}, {9, 0, 1}, {15, 3, 4}, {15, 6, 8}, {40, -2, 0}});
  const struct {
    const char* name;
    RunSet set;
  } sets[] = {
      {"random, negative coordinates", some},
      {"rows apart by the element's height and about", gaps},
      {"one pixel", RunSet::rectangle(3, -7, 1, 1)},
      {"runs touching once widened", RunSet({{0, 0, 2}, {0, 4, 6}, {0, 9, 10}, {2, 3, 4}})},
  };
  const struct {
    const char* name;
    RunSet element;
  } elements[] = {
      {"1 x 1", RunSet::rectangle(0, 0, 1, 1)},
      {"3 x 1", RunSet::rectangle(-1, 0, 3, 1)},
      {"1 x 5", RunSet::rectangle(0, -2, 1, 5)},
      {"5 x 5", RunSet::rectangle(-2, -2, 5, 5)},
      {"15 x 15", RunSet::rectangle(-7, -7, 15, 15)},
      {"off centre", RunSet::rectangle(-4, 1, 5, 3)},
      {"wholly to one side", RunSet::rectangle(3, -6, 2, 2)},
  };
  for (const auto& s : sets) {
    for (const auto& e : elements) {
      SCOPED_TRACE(std::string(s.name) + ", " + e.name);
      EXPECT_EQ(s.set.dilate(e.element), dilated_by_pixels(s.set, e.element));
    }
  }
  // Large sets on the pool give the answer one thread gives.
  const RunSet large = RunSet::from_mask(random_mask(300, 500, 42, 3), Point(-250, 17));
  const RunSet element = RunSet::rectangle(-7, -7, 15, 15);
  const int threads = ovix::get_num_threads();
  ovix::set_num_threads(1);
  const RunSet alone = large.dilate(element);
  for (int n : {2, 3, 8}) {
    ovix::set_num_threads(n);
    EXPECT_EQ(large.dilate(element), alone) << n << " threads";
  }
  ovix::set_num_threads(threads);
  EXPECT_EQ(alone, dilated_by_pixels(large, element));
}

// The pixels p with p + element inside the set, pixel by pixel.
RunSet eroded_by_pixels(const RunSet& set, const RunSet& element) {
  std::vector<ovix::Run> runs;
  const Rect box = set.bounding_box();
  for (int y = box.y - 1; y <= box.y + box.height; ++y)
    for (int x = box.x - 1; x <= box.x + box.width; ++x) {
      bool inside = true;
      for (const ovix::Run& e : element.runs())
        for (int dx = e.x0; dx < e.x1 && inside; ++dx) inside = set.contains(x + dx, y + e.y);
      if (inside) runs.push_back(ovix::Run(y, x, x + 1));
    }
  return RunSet(std::move(runs));
}

// Discs, ellipses and crosses (rows centred, no wider than the row nearer the middle) against
// the Minkowski sum and the erosion's definition, on sets with rows apart by about the element's
// reach and with holes the element just fits or just misses.
TEST(RunSetOperations, MorphologyByCentredElementsIsTheDefinition) {
  const RunSet gaps({{0, 0, 2}, {4, 1, 3}, {9, 0, 1}, {15, 3, 4}, {15, 6, 8}, {16, -2, 9}, {40, -2, 0}});
  RunSet holed = RunSet::rectangle(-3, -2, 24, 19);
  holed = RunSet::subtract(holed, RunSet({{5, 4, 5}, {6, 9, 11}, {7, 9, 11}, {12, 2, 3}}));
  const struct {
    const char* name;
    RunSet set;
  } sets[] = {
      {"random, negative coordinates", RunSet::from_mask(random_mask(23, 31, 41, 60), Point(-40, -9))},
      {"sparse random", RunSet::from_mask(random_mask(30, 27, 43, 8), Point(3, 2))},
      {"rows apart by the element's height and about", gaps},
      {"a block with small holes", holed},
      {"a solid block", RunSet::rectangle(-5, 3, 17, 13)},
      {"one pixel", RunSet::rectangle(3, -7, 1, 1)},
  };
  const struct {
    const char* name;
    RunSet element;
  } elements[] = {
      {"disc 1", RunSet({{-1, 0, 1}, {0, -1, 2}, {1, 0, 1}})},
      {"disc 2.5", RunSet({{-2, -1, 2}, {-1, -2, 3}, {0, -2, 3}, {1, -2, 3}, {2, -1, 2}})},
      {"disc 5", RunSet::structuring_element(ovix::kMorphologyEllipse, ovix::Size(11, 11))},
      {"flat ellipse", RunSet::structuring_element(ovix::kMorphologyEllipse, ovix::Size(13, 5))},
      {"tall ellipse", RunSet::structuring_element(ovix::kMorphologyEllipse, ovix::Size(3, 9))},
      {"cross", RunSet::structuring_element(ovix::kMorphologyCross, ovix::Size(7, 5))},
      {"column", RunSet({{-1, 0, 1}, {0, 0, 1}, {1, 0, 1}})},
  };
  for (const auto& s : sets) {
    for (const auto& e : elements) {
      SCOPED_TRACE(std::string(s.name) + ", " + e.name);
      EXPECT_EQ(s.set.dilate(e.element), dilated_by_pixels(s.set, e.element));
      EXPECT_EQ(s.set.erode(e.element), eroded_by_pixels(s.set, e.element));
    }
  }
  // Large sets in bands of rows on the pool give the answer one thread gives.
  const RunSet large = RunSet::from_mask(random_mask(400, 300, 44, 4), Point(-150, 17));
  const RunSet solid = RunSet::from_mask(random_mask(400, 300, 45, 97), Point(20, -30));
  const RunSet disc = RunSet::structuring_element(ovix::kMorphologyEllipse, ovix::Size(11, 11));
  const int threads = ovix::get_num_threads();
  ovix::set_num_threads(1);
  const RunSet dilated = large.dilate(disc), eroded = solid.erode(disc);
  for (int n : {2, 3, 8}) {
    ovix::set_num_threads(n);
    EXPECT_EQ(large.dilate(disc), dilated) << n << " threads";
    EXPECT_EQ(solid.erode(disc), eroded) << n << " threads";
  }
  ovix::set_num_threads(threads);
  EXPECT_EQ(dilated, dilated_by_pixels(large, disc));
  EXPECT_EQ(eroded, eroded_by_pixels(solid, disc));
  EXPECT_GT(eroded.area(), 0);
}

TEST(RunSetOperations, LabellingMatchesConnectedComponents) {
  for (int connectivity : {4, 8}) {
    const Mat mask = random_mask(61, 47, 21, 50);
    Mat labels;
    const int n = ovix::connected_components(mask, labels, connectivity, OV_32S);
    const std::vector<RunSet> parts = RunSet::from_mask(mask).components(connectivity);
    ASSERT_EQ(static_cast<int>(parts.size()), n - 1);
    for (int k = 1; k < n; ++k) {
      Mat one;
      ovix::compare(labels, static_cast<double>(k), one, ovix::kCmpEQ);
      EXPECT_EQ(parts[static_cast<size_t>(k - 1)], RunSet::from_mask(one)) << "component " << k;
    }
  }
}

// Labels by flood fill from each unlabelled pixel in raster order (-1 off the mask): the
// definition the run labeller must give, however it splits the rows into bands.
std::vector<int> flood_labels(const Mat& mask, int connectivity, int& count) {
  const int rows = mask.rows, cols = mask.cols;
  std::vector<int> label(static_cast<size_t>(rows) * static_cast<size_t>(cols), -1);
  std::vector<int> stack;
  count = 0;
  for (int start = 0; start < rows * cols; ++start) {
    if (mask.ptr(start / cols)[start % cols] == 0 || label[static_cast<size_t>(start)] >= 0) continue;
    label[static_cast<size_t>(start)] = count;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int y = p / cols + dy, x = p % cols + dx;
          if ((dx == 0 && dy == 0) || (connectivity == 4 && dx != 0 && dy != 0)) continue;
          if (y < 0 || y >= rows || x < 0 || x >= cols || mask.ptr(y)[x] == 0) continue;
          int& l = label[static_cast<size_t>(y * cols + x)];
          if (l < 0) {
            l = count;
            stack.push_back(y * cols + x);
          }
        }
      }
    }
    ++count;
  }
  return label;
}

// A set large enough to be labelled in bands of rows, with empty rows here and there so that
// some bands meet across a gap, and an image labelled in as many bands as the threads make.
TEST(RunSetOperations, BandedLabellingIsTheFloodFill) {
  Mat mask = random_mask(1000, 900, 5, 55);
  for (int y = 0; y < mask.rows; y += 97) std::fill(mask.ptr(y), mask.ptr(y) + mask.cols, 0);
  const RunSet set = RunSet::from_mask(mask);
  ASSERT_GT(set.runs().size(), size_t(3) << 16);  // three bands
  for (const int connectivity : {4, 8}) {
    int want = 0, count = 0;
    const std::vector<int> expected = flood_labels(mask, connectivity, want);
    const std::vector<int> labels = set.label_runs(connectivity, count);
    EXPECT_EQ(count, want) << connectivity;
    for (size_t k = 0; k < labels.size(); ++k) {
      const ovix::Run& r = set.runs()[k];
      ASSERT_EQ(labels[k], expected[static_cast<size_t>(r.y * mask.cols + r.x0)]) << connectivity << " run " << k;
    }
    for (const int threads : {1, 3}) {
      ovix::set_num_threads(threads);
      Mat image_labels;
      EXPECT_EQ(ovix::connected_components(mask, image_labels, connectivity, OV_32S), want + 1);
      ovix::set_num_threads(-1);
      int wrong = 0;
      for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
          wrong += image_labels.at<int>(y, x) != expected[static_cast<size_t>(y * mask.cols + x)] + 1;
      EXPECT_EQ(wrong, 0) << connectivity << " threads " << threads;
    }
  }
}

TEST(RunSetOperations, HolesAndFilling) {
  const Mat mask = mask_of(kShapes[3].rows);
  const RunSet set = RunSet::from_mask(mask);
  // 4-connected holes in the raster order of their first pixel; those meeting at a corner stay
  // apart.
  std::vector<int64_t> areas;
  for (const RunSet& h : set.holes(8)) areas.push_back(h.area());
  EXPECT_EQ(areas, (std::vector<int64_t>{5, 1, 1, 2}));
  EXPECT_EQ(set.fill_holes(1, 2).area(), set.area() + 4);
  EXPECT_EQ(set.fill_holes(0, 1e300).holes(8).size(), 0u);
  const RunSet ring = RunSet::from_mask(mask_of(kShapes[1].rows));
  EXPECT_EQ(ring.fill_holes(0, 1e300), RunSet::rectangle(1, 1, 5, 5));
  EXPECT_EQ(ring.fill_holes(0, 7), ring);  // the hole holds 8 pixels (the dot inside included)
}

TEST(RunSetOperations, MorphologyMatchesTheImageMorphology) {
  const Mat src = random_mask(40, 50, 31, 60);
  // A canvas wide enough that nothing reaches its border.
  Mat canvas(80, 90, OV_8UC1, ovix::Scalar(0));
  src.copy_to(canvas(Rect(20, 20, 50, 40)));
  const RunSet set = RunSet::from_mask(src, Point(20, 20));
  for (ovix::MorphShapes shape : {ovix::kMorphologyRect, ovix::kMorphologyCross, ovix::kMorphologyEllipse}) {
    for (ovix::MorphologyTypes op :
         {ovix::kMorphologyErode, ovix::kMorphologyDilate, ovix::kMorphologyOpen, ovix::kMorphologyClose}) {
      SCOPED_TRACE(std::to_string(shape) + " " + std::to_string(op));
      const ovix::Size ksize(5, 3);
      Mat expected;
      ovix::morphology(canvas, expected, op, ovix::get_structuring_element(shape, ksize), Point(-1, -1), 1,
                       ovix::kBorderConstant, ovix::Scalar(0));
      EXPECT_EQ(set.morphology(op, RunSet::structuring_element(shape, ksize)), RunSet::from_mask(expected));
    }
  }
  EXPECT_THROW(RunSet::structuring_element(ovix::kMorphologyRect, ovix::Size(4, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(set.morphology(ovix::kMorphologyGradient, RunSet::rectangle(0, 0, 1, 1)), ovix::exceptions::ArgumentsError);
}

// Mask pixels placed beyond the int coordinates are left out; the rest keep their places.
TEST(RunSetPixelRule, MasksPlacedAtTheIntLimitsKeepWhatFits) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  const Mat mask(3, 20, OV_8UC1, ovix::Scalar(255, 0, 0, 0));
  struct Case {
    const char* what;
    Point origin;
    int64_t area;
    Rect box;
  };
  const Case cases[] = {
      {"last columns", Point(kMax - 5, 0), 15, Rect(kMax - 5, 0, 5, 3)},
      {"last rows", Point(0, kMax - 2), 40, Rect(0, kMax - 2, 20, 2)},
      {"first columns and rows", Point(kMin, kMin), 60, Rect(kMin, kMin, 20, 3)},
      {"beyond the last column", Point(kMax, 0), 0, Rect()},
  };
  for (const Case& c : cases) {
    const RunSet set = RunSet::from_mask(mask, c.origin);
    EXPECT_EQ(set.area(), c.area) << c.what;
    for (const ovix::Run& r : set.runs()) EXPECT_LT(r.x0, r.x1) << c.what;
    if (c.area == 0) continue;
    const Rect b = set.bounding_box();
    EXPECT_EQ(std::vector<int>({b.x, b.y, b.width, b.height}), std::vector<int>({c.box.x, c.box.y, c.box.width, c.box.height}))
        << c.what;
  }
}

TEST(RunSetOperations, FarApartPixelsNeedNoCanvas) {
  // Two pixels two billion columns apart: labelling, tracing and morphology stay cheap.
  const RunSet set({{0, -1000000000, -999999999}, {5, 1000000000, 1000000001}});
  EXPECT_EQ(set.components(8).size(), 2u);
  EXPECT_EQ(set.trace().size(), 2u);
  EXPECT_EQ(set.dilate(RunSet::structuring_element(ovix::kMorphologyRect, ovix::Size(3, 3))).area(), 18);
  const ovix::RunMoments m = set.moments();
  EXPECT_DOUBLE_EQ(m.cx, 0.0);
  EXPECT_DOUBLE_EQ(m.cy, 2.5);
}

}  // namespace
