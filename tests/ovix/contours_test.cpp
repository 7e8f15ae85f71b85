/*
 * Checks region tracing, connected components, contours, flood fill and enclosing circles, largely
 * by computing the same answer in a slower, plainer way and comparing. The references are
 * breadth-first searches over pixels, image morphology and coordinates worked out by hand, and the
 * random inputs come from fixed seeds so that a failure repeats. Contours are also passed on to
 * the geometry library, which ties their direction and shape to what its area and set operations
 * expect. Pixels are compared exactly, while circles and some areas are compared within a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "engine/runs/regions.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/set_operations.h"
#include "meridex/geometry/validity.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/random_mask.h"

namespace mg = meridex::geometry;
using ovix::Mat;
using ovix::Point;

namespace {

using ovix_test::random_mask;

// Compares two images as masks: 1 and 255 count as equal because both are nonzero. Differing sizes
// give false before any pixel is read.
bool same_pixels(const Mat& a, const Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols; ++x)
      if ((a.ptr(y)[x] != 0) != (b.ptr(y)[x] != 0)) return false;
  return true;
}

// Labels by breadth-first search in raster order: the numbering the library promises.
std::vector<int> bfs_labels(const Mat& m, bool eight, int& count) {
  const int h = m.rows, w = m.cols;
  // Zero stands for both background and not yet visited; the mask itself tells the two apart.
  std::vector<int> lab(static_cast<size_t>(h * w), 0);
  // Numbering starts at 1 because the background is label 0. The final count is therefore the
  // number of components plus one, which is what connected_components_with_stats is expected to
  // return.
  count = 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!m.ptr(y)[x] || lab[static_cast<size_t>(y * w + x)]) continue;
      std::deque<std::pair<int, int> > q{{x, y}};
      lab[static_cast<size_t>(y * w + x)] = count;
      while (!q.empty()) {
        const auto p = q.front();
        q.pop_front();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Skips the centre pixel and, for 4-connectivity, the diagonal steps, where both dx
            // and dy are nonzero.
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int nx = p.first + dx, ny = p.second + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !m.ptr(ny)[nx] || lab[static_cast<size_t>(ny * w + nx)]) continue;
            // The label is set when a pixel is queued, not when it is taken out, so a pixel with
            // several labelled neighbours enters the queue once.
            lab[static_cast<size_t>(ny * w + nx)] = count;
            q.push_back({nx, ny});
          }
      }
      ++count;
    }
  }
  return lab;
}

TEST(Regions, TracedRegionsFillBackToTheirPixels) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    // The moduli 13 and 17 share no factor, so no pair of sizes repeats within the 40 seeds. The
    // last argument steps through 20, 27, up to 83 and starts again after ten seeds.
    const Mat mask = random_mask(7 + static_cast<int>(seed % 13), 5 + static_cast<int>(seed % 17), seed,
                                 20 + static_cast<int>(seed * 7 % 70));
    mg::MultiPolygon2i region;
    ovix::find_contours(mask, region);
    EXPECT_TRUE(same_pixels(ovix::detail::rasterise_region(region, mask.rows, mask.cols), mask)) << "seed " << seed;
    // Shifted regions land shifted.
    mg::MultiPolygon2i shifted;
    // The offset given to rasterise_region names the region coordinate that lands on pixel (0, 0).
    // Passing the tracing offset again therefore cancels the shift and gives back the mask.
    ovix::detail::trace_region(mask, shifted, Point(-3, 5));
    EXPECT_TRUE(same_pixels(ovix::detail::rasterise_region(shifted, mask.rows, mask.cols, Point(-3, 5)), mask));
  }
}

TEST(Regions, MorphologyOfRegionsMatchesImageMorphology) {
  const Mat mask = random_mask(30, 40, 3, 55);
  mg::MultiPolygon2i region;
  ovix::find_contours(mask, region);
  const ovix::MorphologyTypes ops[] = {ovix::kMorphologyErode, ovix::kMorphologyDilate, ovix::kMorphologyOpen,
                                       ovix::kMorphologyClose};
  for (ovix::MorphologyTypes op : ops) {
    mg::MultiPolygon2i out;
    ovix::morphology(region, out, op, ovix::Size(3, 5), ovix::kMorphologyRect);
    // The image form on a canvas with room around the mask, outside counted as background.
    Mat canvas(mask.rows + 20, mask.cols + 20, OV_8UC1, ovix::Scalar(0, 0, 0, 0));
    // The margin of 10 leaves room for growth: a 3 x 5 rectangle reaches one pixel sideways and
    // two up or down, so dilation is not cut off at the canvas edge.
    for (int y = 0; y < mask.rows; ++y)
      for (int x = 0; x < mask.cols; ++x) canvas.ptr(y + 10)[x + 10] = mask.ptr(y)[x];
    Mat expected;
    ovix::morphology(canvas, expected, op, ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(3, 5)),
                     Point(-1, -1), 1, ovix::kBorderConstant, ovix::Scalar(0, 0, 0, 0));
    // Region coordinate (-10, -10) becomes canvas pixel (0, 0), which moves the result by the same
    // 10 pixels as the copied mask.
    EXPECT_TRUE(same_pixels(ovix::detail::rasterise_region(out, canvas.rows, canvas.cols, Point(-10, -10)), expected))
        << "op " << op;
  }
  mg::MultiPolygon2i out;
  ovix::morphology(region, region, ovix::kMorphologyDilate, ovix::Size(1, 1));  // in place, identity
  EXPECT_TRUE(same_pixels(ovix::detail::rasterise_region(region, mask.rows, mask.cols), mask));
  // Each of these calls breaks a different rule: the operation is not one of the four tried above,
  // the kernel has an even width, or its shape is not a rectangle.
  EXPECT_THROW(ovix::morphology(region, out, ovix::kMorphologyTopHat, ovix::Size(3, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::morphology(region, out, ovix::kMorphologyErode, ovix::Size(2, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::morphology(region, out, ovix::kMorphologyErode, ovix::Size(3, 3), ovix::kMorphologyCross),
               ovix::exceptions::ArgumentsError);
}

TEST(Components, MatchBreadthFirstLabelsAtAnyThreadCount) {
  // The thread count is shared by the whole library, so it is saved here and put back after the
  // loops for the tests that follow.
  const int saved = ovix::get_num_threads();
  for (unsigned seed = 0; seed < 12; ++seed) {
    const Mat mask = random_mask(40 + static_cast<int>(seed) * 9, 33 + static_cast<int>(seed) * 5, seed, 35 + static_cast<int>(seed) * 3);
    for (int connectivity : {4, 8}) {
      int expected_count = 0;
      const std::vector<int> expected = bfs_labels(mask, connectivity == 8, expected_count);
      // One reference serves all thread counts. Labels are compared as numbers, not merely as a
      // grouping, so a parallel run has to end with the same raster-order numbering as a single
      // thread.
      for (int threads : {1, 3, 8}) {
        ovix::set_num_threads(threads);
        Mat labels, stats, centroids;
        ASSERT_EQ(ovix::connected_components_with_stats(mask, labels, stats, centroids, connectivity, OV_32S),
                  expected_count);
        for (int y = 0; y < mask.rows; ++y)
          for (int x = 0; x < mask.cols; ++x)
            ASSERT_EQ(reinterpret_cast<const int*>(labels.ptr(y))[x], expected[static_cast<size_t>(y * mask.cols + x)])
                << "seed " << seed << " threads " << threads;
        long long area = 0;
        // Row 0 is the background, so the areas of all rows together have to cover each pixel of
        // the image exactly once.
        for (int i = 0; i < expected_count; ++i) area += reinterpret_cast<const int*>(stats.ptr(i))[ovix::kCCStatAera];
        EXPECT_EQ(area, static_cast<long long>(mask.rows) * mask.cols);
      }
    }
  }
  ovix::set_num_threads(saved);
  Mat labels;
  // Refused in turn: a 16-bit mask, a connectivity other than 4 or 8, and an 8-bit label type.
  EXPECT_THROW(ovix::connected_components(Mat(4, 4, OV_16UC1), labels), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::connected_components(random_mask(4, 4, 1, 50), labels, 6), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::connected_components(random_mask(4, 4, 1, 50), labels, 8, OV_8U), ovix::exceptions::ArgumentsError);
}

TEST(Contours, VectorsOffsetsAndLabelImages) {
  Mat img(8, 9, OV_8UC1, ovix::Scalar(0, 0, 0, 0));
  // Draws a filled block over x 1..7 and y 1..6 with a hole of three pixels, x 3..5 in row 3, so
  // there is one outer border and one hole border.
  for (int y = 1; y < 7; ++y)
    for (int x = 1; x < 8; ++x) img.ptr(y)[x] = (y == 3 && x >= 3 && x <= 5) ? 0 : 1;
  std::vector<std::vector<mg::Point2i> > contours;
  std::vector<ovix::Vec4i> hierarchy;
  ovix::find_contours(img, contours, hierarchy, ovix::kRetrievalTree, ovix::kChainApproxSimple, Point(100, 200));
  ASSERT_EQ(contours.size(), 2u);
  // The block's corners (1, 1), (7, 1), (7, 6) and (1, 6), each moved by the offset (100, 200).
  // The order counts too: start at the top left, then go right and down.
  const std::vector<std::pair<int, int> > outer = {{101, 201}, {107, 201}, {107, 206}, {101, 206}};
  ASSERT_EQ(contours[0].size(), outer.size());
  for (size_t k = 0; k < outer.size(); ++k) {
    EXPECT_EQ(contours[0][k].x, outer[k].first);
    EXPECT_EQ(contours[0][k].y, outer[k].second);
  }
  // The four entries are next, previous, first child and parent, with -1 for none. The outer
  // border has contour 1 as its child, and the hole has contour 0 as its parent.
  const int want[2][4] = {{-1, -1, 1, -1}, {-1, -1, -1, 0}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(hierarchy[static_cast<size_t>(i)][j], want[i][j]);
  // Every method keeps points of the full chain.
  for (auto method : {ovix::kChainApproxSimple, ovix::kChainApproxTC89L1, ovix::kChainApproxTC89Kcos}) {
    std::vector<std::vector<mg::Point2i> > full, approx;
    ovix::find_contours(img, full, ovix::kRetrievalList, ovix::kChainApproxNone);
    ovix::find_contours(img, approx, ovix::kRetrievalList, method);
    // An approximation may drop points but not whole contours, so the two lists can be compared
    // index by index.
    ASSERT_EQ(full.size(), approx.size());
    for (size_t c = 0; c < full.size(); ++c)
      for (const auto& p : approx[c])
        EXPECT_TRUE(std::any_of(full[c].begin(), full[c].end(), [&](const mg::Point2i& q) { return q.x == p.x && q.y == p.y; }));
  }
  // The refusal comes from the pairing: the next test passes a label image of this type with
  // kRetrievalConnectedComponent and expects contours.
  EXPECT_THROW(ovix::find_contours(Mat(3, 3, OV_32SC1), contours, ovix::kRetrievalTree, ovix::kChainApproxNone),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::find_contours(img, contours, static_cast<ovix::RetrievalModes>(9), ovix::kChainApproxNone),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::find_contours(img, contours, ovix::kRetrievalList, static_cast<ovix::ContourApproximationModes>(0)),
               ovix::exceptions::ArgumentsError);
  // An empty image is not an error; it gives an empty list.
  ovix::find_contours(Mat(), contours, ovix::kRetrievalList, ovix::kChainApproxNone);
  EXPECT_TRUE(contours.empty());
}

TEST(Contours, OffsetsWhosePointsLeaveTheIntRangeAreRefused) {
  Mat img(8, 9, OV_8UC1, ovix::Scalar(1, 0, 0, 0));
  Mat labels(8, 9, OV_32SC1, ovix::Scalar(5, 0, 0, 0));
  struct Case {
    Point offset;
    bool fits;
  };
  // The image is 9 wide and 8 high, so its last pixel is (8, 7). An x offset of INT32_MAX - 7
  // would put that column at INT32_MAX + 1. The smallest offset fits because pixel coordinates are
  // never negative.
  const Case cases[] = {
      {Point(INT32_MAX - 8, INT32_MAX - 7), true},  // the last column and row land on INT32_MAX
      {Point(INT32_MIN, INT32_MIN), true},
      {Point(INT32_MAX - 7, 0), false},
      {Point(0, INT32_MAX - 6), false},
      {Point(INT32_MAX, INT32_MAX), false},
  };
  for (const Case& c : cases) {
    // Both images are nonzero throughout, one as an 8-bit mask and one as 32-bit labels, so each
    // has a single contour around the full rectangle.
    for (const Mat* image : {&img, &labels}) {
      std::vector<std::vector<mg::Point2i> > contours;
      auto run = [&] {
        ovix::find_contours(*image, contours, ovix::kRetrievalConnectedComponent, ovix::kChainApproxSimple, c.offset);
      };
      if (!c.fits) {
        EXPECT_THROW(run(), ovix::exceptions::ArgumentsError) << c.offset.x << " " << c.offset.y;
        continue;
      }
      run();
      ASSERT_EQ(contours.size(), 1u);
      // Kept in 64 bits so that the expected values can be formed from offsets near the ends of
      // the int range without overflow.
      int64_t max_x = INT64_MIN, min_y = INT64_MAX;
      for (const auto& p : contours[0]) max_x = std::max<int64_t>(max_x, p.x), min_y = std::min<int64_t>(min_y, p.y);
      EXPECT_EQ(max_x, static_cast<int64_t>(c.offset.x) + 8);
      EXPECT_EQ(min_y, c.offset.y);
    }
  }
}

namespace {

// Sums the cross products of neighbouring points, which gives twice the signed area and so stays
// in whole numbers. The modulo closes the ring from the last point to the first. The square (0,
// 0), (1, 0), (1, 1), (0, 1) gives 2, and the reverse order -2. Lists of no, one or two points
// give 0.
int64_t twice_area(const std::vector<mg::Point2i>& c) {
  int64_t s = 0;
  for (size_t k = 0; k < c.size(); ++k) {
    const mg::Point2i& p = c[k];
    const mg::Point2i& q = c[(k + 1) % c.size()];
    s += static_cast<int64_t>(p.x) * q.y - static_cast<int64_t>(q.x) * p.y;
  }
  return s;
}

// Copies the points in their given order, without reversing them or repeating the first at the
// end, so the direction chosen by find_contours reaches the geometry library unchanged.
mg::Ring2i ring_of(const std::vector<mg::Point2i>& c) {
  mg::Ring2i r;
  r.assign(c.begin(), c.end());
  return r;
}

}  // namespace

TEST(Contours, OuterBordersRunTheGeometryWayAndHolesAgainstIt) {
  // Nesting depth decides the direction: even depths are outer borders, odd ones holes.
  for (unsigned seed = 0; seed < 12; ++seed) {
    const Mat mask = random_mask(20 + static_cast<int>(seed), 30, seed, 55);
    std::vector<std::vector<mg::Point2i> > contours;
    std::vector<ovix::Vec4i> hierarchy;
    ovix::find_contours(mask, contours, hierarchy, ovix::kRetrievalTree, ovix::kChainApproxNone);
    int outer = 0, holes = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
      int depth = 0;
      // Climbs the parent links until -1; a contour without a parent has depth 0, its holes depth
      // 1, and an island inside a hole depth 2.
      for (int p = hierarchy[i][3]; p >= 0; p = hierarchy[static_cast<size_t>(p)][3]) ++depth;
      const int64_t a = twice_area(contours[i]);
      if (depth % 2 == 0) {
        // Zero has to be allowed: the border of a single pixel or of a thin line encloses no area.
        // Such contours are left out of the counters.
        EXPECT_GE(a, 0) << "seed " << seed << " contour " << i;
        outer += a > 0;
      } else {
        EXPECT_LE(a, 0) << "seed " << seed << " contour " << i;
        holes += a < 0;
      }
    }
    // Makes sure the mask really gave borders with area of both kinds; otherwise the sign checks
    // could pass on zeros alone.
    EXPECT_GT(outer, 0);
    EXPECT_GT(holes, 0);
  }
}

TEST(Contours, ContourPolygonsWorkInSetOperations) {
  // A frame: pixels x 2..41, y 3..28, with a hole of the pixels x 10..29, y 8..19.  The outer border
  // runs through the centres (2, 3)..(41, 28); the hole border through the frame pixels around the
  // hole, (9, 7)..(30, 20) less its four corner pixels, which the 8-connected border cuts.
  Mat img(32, 45, OV_8UC1, ovix::Scalar(0, 0, 0, 0));
  for (int y = 3; y <= 28; ++y)
    for (int x = 2; x <= 41; ++x) img.ptr(y)[x] = (x >= 10 && x <= 29 && y >= 8 && y <= 19) ? 0 : 1;
  std::vector<std::vector<mg::Point2i> > contours;
  std::vector<ovix::Vec4i> hierarchy;
  ovix::find_contours(img, contours, hierarchy, ovix::kRetrievalConnectedComponent, ovix::kChainApproxSimple);
  ASSERT_EQ(contours.size(), 2u);
  mg::Polygon2i frame;
  // The outer border comes first and its hole second. Both go in as traced, so the validity check
  // below also covers their directions.
  frame.outer = ring_of(contours[0]);
  frame.inners.push_back(ring_of(contours[1]));
  EXPECT_EQ(mg::return_is_valid(frame), 0);
  // Lengths run between pixel centres: 41 - 2 = 39 by 28 - 3 = 25 gives 975. The hole is 30 - 9 =
  // 21 by 20 - 7 = 13, less four corner triangles of half a cell, so 273 - 2 = 271. The frame
  // keeps 704.
  const double outer_area = 39.0 * 25, hole_area = 21.0 * 13 - 4 * 0.5;
  EXPECT_DOUBLE_EQ(mg::area(frame), outer_area - hole_area);
  struct Clip {
    int x0, y0, x1, y1;
    double area;  // unit cells between pixel centres inside the clip, less the hole's
  };
  // In the third clip, x 20..100 and y 0..5 meet the frame at 20..41 and 3..5, so 21 * 2 = 42. In
  // the last, the hole border starts at x 9, leaving 5..9 by 10..15, so 4 * 5 = 20.
  const Clip clips[] = {
      {0, 0, 100, 100, outer_area - hole_area},
      {0, 0, 9, 100, 7.0 * 25},                    // left of the hole: only the frame's left bar
      {20, 0, 100, 5, 21.0 * 2},                   // the top bar, right half
      {9, 7, 30, 20, 0.0 + 4 * 0.5},               // the hole's box: only the four cut corners remain
      {5, 10, 15, 15, 4.0 * 5},                    // partly in the left bar, partly in the hole
  };
  for (const Clip& c : clips) {
    // The corners go right and then down, the same direction as an outer contour.
    const mg::Ring2i box{mg::Point2i(c.x0, c.y0), mg::Point2i(c.x1, c.y0), mg::Point2i(c.x1, c.y1),
                         mg::Point2i(c.x0, c.y1)};
    mg::MultiPolygon2i out;
    mg::intersection(frame, box, out);
    double got = 0;
    // A clip can leave several pieces, such as the four separate corner triangles of the hole's
    // box, so their areas are added up.
    for (const auto& p : out) got += mg::area(p);
    EXPECT_DOUBLE_EQ(got, c.area) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
  }
}

TEST(FloodFill, FloatingRangeMatchesReachability) {
  std::mt19937 rng(9);
  for (int round = 0; round < 20; ++round) {
    Mat img(23, 31, OV_8UC1);
    // The values lie between 96 and 104. None is 0, so a fill that wrote its new value 0 into the
    // image would be noticed below.
    for (int y = 0; y < img.rows; ++y)
      for (int x = 0; x < img.cols; ++x) img.ptr(y)[x] = static_cast<unsigned char>(100 + static_cast<int>(rng() % 9) - 4);
    const bool eight = round % 2 == 1;
    const Point seed(static_cast<int>(rng() % 31), static_cast<int>(rng() % 23));
    // Reachable by steps v_next in [v - 2, v + 1].
    std::vector<char> want(static_cast<size_t>(img.total()), 0);
    std::deque<Point> q{seed};
    want[static_cast<size_t>(seed.y * img.cols + seed.x)] = 1;
    while (!q.empty()) {
      const Point p = q.front();
      q.pop_front();
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
          const int nx = p.x + dx, ny = p.y + dy;
          if (nx < 0 || ny < 0 || nx >= img.cols || ny >= img.rows || want[static_cast<size_t>(ny * img.cols + nx)]) continue;
          const int v = img.ptr(p.y)[p.x], u = img.ptr(ny)[nx];
          // The range is taken around the pixel the step starts from, and it works one way: from
          // 100 a step to 98 joins, but from 98 a step to 100 does not. The filled set therefore
          // depends on the seed.
          if (u < v - 2 || u > v + 1) continue;
          want[static_cast<size_t>(ny * img.cols + nx)] = 1;
          q.push_back(Point(nx, ny));
        }
    }
    // Passed in empty, so the call has to create it. It gets a one-pixel frame around the image,
    // which is why it is read at (y + 1, x + 1).
    Mat mask;
    ovix::Rect rect;
    // The low bits of the flags hold the connectivity, the next byte the value written to the
    // mask, here 77, and the mode bits are added on top.
    const int area = ovix::flood_fill(img, mask, seed, ovix::Scalar(0, 0, 0, 0), &rect, ovix::Scalar(2, 0, 0, 0),
                                      ovix::Scalar(1, 0, 0, 0), (eight ? 8 : 4) | (77 << 8) | ovix::kFloodfillMaskOnly);
    // The bounds start inside out so that the first filled pixel sets all four. The seed is filled
    // in each round, so they do end up set.
    int x0 = img.cols, y0 = img.rows, x1 = -1, y1 = -1;
    for (int y = 0; y < img.rows; ++y)
      for (int x = 0; x < img.cols; ++x) {
        const bool w = want[static_cast<size_t>(y * img.cols + x)] != 0;
        ASSERT_EQ(mask.ptr(y + 1)[x + 1] == 77, w) << "round " << round;
        ASSERT_NE(img.ptr(y)[x], 0);  // mask only: the image stays
        if (w) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
    EXPECT_EQ(rect.x, x0);
    EXPECT_EQ(rect.y, y0);
    EXPECT_EQ(rect.width, x1 - x0 + 1);
    EXPECT_EQ(rect.height, y1 - y0 + 1);
    // The returned area is that of the bounding rectangle, not the number of filled pixels.
    EXPECT_EQ(area, rect.width * rect.height);
  }
  // The calls below fail for one reason each: a seed at x = 4 is just outside, a mask has to be
  // two larger than the image both ways, a range may not be negative, and 5 is not a connectivity.
  Mat img(4, 4, OV_8UC1, ovix::Scalar(0, 0, 0, 0)), bad(4, 4, OV_8UC1);
  EXPECT_THROW(ovix::flood_fill(img, Point(4, 0), ovix::Scalar(1, 0, 0, 0)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::flood_fill(img, bad, Point(0, 0), ovix::Scalar(1, 0, 0, 0)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::flood_fill(img, Point(0, 0), ovix::Scalar(1, 0, 0, 0), nullptr, ovix::Scalar(-1, 0, 0, 0)),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::flood_fill(img, Point(0, 0), ovix::Scalar(1, 0, 0, 0), nullptr, ovix::Scalar(), ovix::Scalar(), 5),
               ovix::exceptions::ArgumentsError);
}

// Reads one channel as a double, which holds values of all five depths exactly, 32-bit integers
// included. Any depth not listed is read as 64-bit floating point, so callers must keep to these
// five.
double channel_at(const Mat& m, int y, int x, int c) {
  const int i = x * m.channels() + c;
  switch (m.depth()) {
    case OV_8U:
      return m.ptr(y)[i];
    case OV_16U:
      return reinterpret_cast<const unsigned short*>(m.ptr(y))[i];
    case OV_32S:
      return reinterpret_cast<const int*>(m.ptr(y))[i];
    case OV_32F:
      return reinterpret_cast<const float*>(m.ptr(y))[i];
    default:
      return reinterpret_cast<const double*>(m.ptr(y))[i];
  }
}

// The counterpart of channel_at. Nothing is clamped, so the caller has to pass values that fit the
// depth, apart from the 8-bit wrap noted below.
void set_channel(Mat& m, int y, int x, int c, double v) {
  const int i = x * m.channels() + c;
  switch (m.depth()) {
    case OV_8U:  // through int: a value just below 0 wraps to the top of the range (a double would not)
      m.ptr(y)[i] = static_cast<unsigned char>(static_cast<int>(v));
      break;
    case OV_16U:
      // The 16-bit slopes start at 65300 and rise by at most 59, to 65359, so they stay below
      // 65536.
      reinterpret_cast<unsigned short*>(m.ptr(y))[i] = static_cast<unsigned short>(v);
      break;
    case OV_32S:
      reinterpret_cast<int*>(m.ptr(y))[i] = static_cast<int>(v);
      break;
    case OV_32F:
      reinterpret_cast<float*>(m.ptr(y))[i] = static_cast<float>(v);
      break;
    default:
      reinterpret_cast<double*>(m.ptr(y))[i] = v;
  }
}

// Every mode against a pixel-by-pixel search: plateaus of a few values (with NaN holes in
// floating-point images), rows wider and narrower than the fill's 64-pixel windows, caller masks
// holding any values (the fill's own value among them), views into larger images whose outside
// pixels would join, and now and then an image of some ten thousand spans.  The later rounds fill
// noisy slopes, where a floating range reaches far from the seed step by step, at the ends of
// each depth's range.
TEST(FloodFill, EveryModeMatchesAPixelSearch) {
  std::mt19937 rng(21);
  const int depths[] = {OV_8U, OV_16U, OV_32S, OV_32F, OV_64F};
  const int widths[] = {5, 64, 150, 200};
  // lo, up (all channels), fixed; the floating ones below 1 join only equal integer neighbours.
  const double ranges[][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5, 2, 1}, {1000, 1000, 1}, {0.5, 0.5, 0}, {1, 1, 0}};
  // A range of 5e9 is wider than all 32-bit integers together, so any number joins any other and
  // just NaN and the mask stop the fill. With 0.5 down and 1.5 up, whole numbers can stay level or
  // climb by one but not go down.
  const double slope_ranges[][3] = {{1, 1, 0}, {2, 1, 0}, {0.5, 1.5, 0}, {1.25, 0.75, 0}, {5e9, 5e9, 0}, {3, 3, 1}};
  for (int round = 0; round < 840; ++round) {
    const bool big = round % 50 == 7, slope = round >= 420;
    // The settings advance at different speeds: the depth each round, the range every 3, the
    // channels every 5 and the width every 20, which mixes the combinations. Big images fall on
    // rounds ending in 7, where round % 5 is 2, so they are 32-bit integer images.
    const int depth = depths[round % 5], cn = 1 + (round / 5) % 4, cols = big ? 280 : widths[(round / 20) % 4];
    const double* range = slope ? slope_ranges[(round / 3) % 6] : ranges[(round / 3) % 7];
    const bool eight = rng() % 2 == 1, fixed = range[2] != 0, with_mask = rng() % 3 == 0, mask_only = rng() % 2 == 0;
    // Every third image is a view with a margin of pixels equal to the most common value.
    Mat host(big ? 302 : 19, cols + 70, OV_MAKETYPE(depth, cn), ovix::Scalar(2, 7, 7, 7));
    // The view starts at column 3, row 1, which leaves 3 columns on its left, 67 on its right and
    // one row above and below. Other rounds get an image of their own, filled completely by the
    // loop.
    Mat img = round % 3 == 1 ? host(ovix::Rect(3, 1, cols, host.rows - 2)) : Mat(host.rows - 2, cols, host.type());
    for (int y = 0; y < img.rows; ++y)
      for (int x = 0; x < img.cols; ++x)
        for (int c = 0; c < cn; ++c) {
          const unsigned r = rng() % 100;
          // The first channel is 2 in about 65 of 100 pixels, which forms large connected areas,
          // with 3 and 1 as obstacles or steps. The other channels seldom differ from 7, but one
          // differing channel is enough to keep a pixel out.
          double v = c == 0 ? (r < 65 ? 2 : r < 85 ? 3 : 1) : (r < 95 ? 7 : 8);
          if (slope) {
            // Steps of 0 or 1 along rows and columns, some noise, offsets near each depth's ends.
            const double base[] = {0, 65300, -2147483600.0, -20, -20};  // in the order of depths
            v = base[round % 5] + std::floor((x + 2 * y) / (c + 4.0)) + (r < 10 ? 2 : r < 20 ? -1 : 0);
            if (depth == OV_32S && r == 97) v = 2147483647.0;
          }
          // About one value in a hundred becomes NaN and another gains a quarter, which tests
          // fractional ranges on values that are not whole.
          if (depth >= OV_32F && r == 99) v = NAN;
          if (depth >= OV_32F && r == 98) v += 0.25;
          set_channel(img, y, x, c, v);
        }
    const Point seed(static_cast<int>(rng() % static_cast<unsigned>(cols)),
                     static_cast<int>(rng() % static_cast<unsigned>(img.rows)));
    Mat mask(img.rows + 2, img.cols + 2, OV_8UC1, ovix::Scalar(0, 0, 0, 0));
    // About a tenth of the mask pixels start out nonzero and block the fill. Without a caller mask
    // it stays all zero, so the reference search can consult it either way.
    if (with_mask)
      for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
          if (rng() % 10 == 0) mask.ptr(y)[x] = static_cast<unsigned char>(1 + rng() % 255);
    // Never 0, since a filled pixel could not then be told from an untouched one in the mask.
    const int value = 1 + static_cast<int>(rng() % 255);
    // Reference: breadth-first over pixels, the joining test written out in doubles.
    std::vector<char> want(static_cast<size_t>(img.total()), 0);
    auto blocked = [&](int x, int y) { return mask.ptr(y + 1)[x + 1] != 0; };
    auto joins = [&](Point ref, int x, int y) {
      for (int c = 0; c < cn; ++c) {
        const double r = channel_at(img, fixed ? seed.y : ref.y, fixed ? seed.x : ref.x, c), v = channel_at(img, y, x, c);
        // Written as a negated test so that NaN on either side refuses the pixel. A NaN seed is
        // still filled itself, because it is queued without this test, but nothing joins it.
        if (!(v >= r - range[0] && v <= r + range[1])) return false;
      }
      return true;
    };
    std::deque<Point> q;
    // A seed on a blocked mask pixel fills nothing, and the search leaves want all zero.
    if (!blocked(seed.x, seed.y)) {
      q.push_back(seed);
      want[static_cast<size_t>(seed.y * cols + seed.x)] = 1;
    }
    while (!q.empty()) {
      const Point p = q.front();
      q.pop_front();
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
          const int nx = p.x + dx, ny = p.y + dy;
          if (nx < 0 || ny < 0 || nx >= cols || ny >= img.rows) continue;
          char& w = want[static_cast<size_t>(ny * cols + nx)];
          // A refused pixel is left unmarked on purpose: with a floating range it may still join
          // later from a neighbour with a closer value.
          if (w || blocked(nx, ny) || !joins(p, nx, ny)) continue;
          w = 1;
          q.push_back(Point(nx, ny));
        }
    }
    // Taken before the call because the fill writes into the image and the mask, and through a
    // view into host as well.
    const Mat before = img.clone(), mask_before = mask.clone(), host_before = host.clone();
    const int flags = (eight ? 8 : 4) | (value << 8) | (fixed ? ovix::kFloodfillFixedRange : 0) |
                      (mask_only ? ovix::kFloodfillMaskOnly : 0);
    const ovix::Scalar lo(range[0], range[0], range[0], range[0]), up(range[1], range[1], range[1], range[1]);
    ovix::Rect rect;
    int area;
    // The overload without a mask runs when the caller has none and the image is to be painted; a
    // mask-only fill needs the mask to show its result.
    if (with_mask || mask_only) {
      area = ovix::flood_fill(img, mask, seed, ovix::Scalar(5, 6, 4, 9), &rect, lo, up, flags);
    } else {
      area = ovix::flood_fill(img, seed, ovix::Scalar(5, 6, 4, 9), &rect, lo, up, flags);
    }
    int x0 = cols, y0 = img.rows, x1 = -1, y1 = -1;
    for (int y = 0; y < img.rows; ++y)
      for (int x = 0; x < cols; ++x) {
        const bool w = want[static_cast<size_t>(y * cols + x)] != 0;
        if (with_mask || mask_only) {
          // Filled pixels hold the fill value and the others keep what they had, including
          // blockers that happened to equal that value.
          ASSERT_EQ(mask.ptr(y + 1)[x + 1], w ? value : mask_before.ptr(y + 1)[x + 1]) << "round " << round;
        }
        for (int c = 0; c < cn; ++c) {
          const double got = channel_at(img, y, x, c), was = channel_at(before, y, x, c);
          if (w && !mask_only) {
            ASSERT_EQ(got, ovix::Scalar(5, 6, 4, 9)[c]) << "round " << round;
          } else {
            // NaN is unequal to itself, so an untouched NaN pixel needs the second test.
            ASSERT_TRUE(got == was || (std::isnan(got) && std::isnan(was))) << "round " << round;
          }
        }
        if (w) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
    // For a view, the surrounding pixels of the host are compared as well. They hold the most
    // common value, so a fill that crossed the edge would have spread into them.
    if (round % 3 == 1) {
      for (int y = 0; y < host.rows; ++y)
        for (int x = 0; x < host.cols; ++x)
          if (y < 1 || y > img.rows || x < 3 || x >= 3 + cols) {
            for (int c = 0; c < cn; ++c) ASSERT_EQ(channel_at(host, y, x, c), channel_at(host_before, y, x, c));
          }
    }
    // x1 still at -1 means nothing was filled; the rectangle and the area are then expected to be
    // all zero.
    const ovix::Rect expected = x1 < 0 ? ovix::Rect(0, 0, 0, 0) : ovix::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    EXPECT_TRUE(rect.x == expected.x && rect.y == expected.y && rect.width == expected.width &&
                rect.height == expected.height)
        << "round " << round;
    EXPECT_EQ(area, expected.width * expected.height) << "round " << round;
  }
}

// A view into a larger image of (mostly) the same value: the fill covers the view and stops at its
// edges from any seed (runs meet the row's end at every offset from the fill's 64-pixel windows).
TEST(FloodFill, FillsOfAViewStayInside) {
  for (int depth : {OV_8U, OV_32F})
    for (int x = 0; x < 150; ++x) {
      Mat host(12, 230, OV_MAKETYPE(depth, 1), ovix::Scalar(2, 0, 0, 0));
      // The view ends at column 189, so columns 190 to 192 still hold the fill's value 2. A run
      // past the end would cover these three before meeting the 5s, and the check of the host
      // would find them.
      host(ovix::Rect(193, 0, 37, 12)).set_to(ovix::Scalar(5, 0, 0, 0));  // a run past the end would stop here
      Mat view = host(ovix::Rect(40, 3, 150, 6));
      ovix::Rect rect;
      // The seed visits each column once and cycles through the six rows. The whole view is one
      // value, so the result has to be 150 * 6 = 900 from anywhere.
      EXPECT_EQ(ovix::flood_fill(view, Point(x, x % 6), ovix::Scalar(9, 0, 0, 0), &rect), 150 * 6);
      EXPECT_TRUE(rect.x == 0 && rect.y == 0 && rect.width == 150 && rect.height == 6);
      for (int y = 0; y < host.rows; ++y)
        for (int hx = 0; hx < host.cols; ++hx) {
          const bool inside = y >= 3 && y < 9 && hx >= 40 && hx < 190;
          ASSERT_EQ(channel_at(host, y, hx, 0), inside ? 9 : hx >= 193 ? 5 : 2) << "seed " << x;
        }
    }
}

TEST(PointSets, CirclesOfGeometries) {
  struct Case {
    // Points at the base class so that one table can hold different shapes; the shapes are locals
    // of the test and outlive the table.
    const mg::IGeometry* geometry;
    bool ok;
    float x, y, r;
  };
  const mg::Circle2f circle(mg::Point2f(3, 4), 5);
  const mg::Ellipse2f ellipse(mg::Point2f(1, 1), 4, 2);
  // A quarter turn ends at (10, 0) and (0, 10). Those ends are the diameter of its circle, so the
  // centre is (5, 5) and the radius 7.07. The wide arc covers more than half a turn and needs the
  // full circle.
  const mg::Arc2f quarter(mg::Point2f(0, 0), 10, mg::Radian(0), mg::Radian(static_cast<float>(M_PI / 2)));
  const mg::Arc2f wide(mg::Point2f(0, 0), 10, mg::Radian(0), mg::Radian(static_cast<float>(M_PI * 1.5)));
  const mg::Segment2f segment(mg::Point2f(0, 0), mg::Point2f(6, 8));
  // An angle is a geometry without any extent, so no circle can be found and the call returns
  // false.
  const mg::Radian angle(1.0f);
  mg::MultiPoint2i points;
  points.emplace_back(0, 0);
  points.emplace_back(4, 0);
  points.emplace_back(0, 3);
  points.emplace_back(1, 1);
  // The ellipse needs its longer half-axis, 4. The points (4, 0) and (0, 3) are 5 apart, which
  // gives centre (2, 1.5) and radius 2.5, and the other two points already lie within that circle.
  const Case cases[] = {{&circle, true, 3, 4, 5},      {&ellipse, true, 1, 1, 4},  {&quarter, true, 5, 5, 7.0710678f},
                        {&wide, true, 0, 0, 10},        {&segment, true, 3, 4, 5}, {&points, true, 2, 1.5f, 2.5f},
                        {&angle, false, 0, 0, 0}};
  for (const Case& c : cases) {
    mg::Circle2f out;
    ASSERT_EQ(ovix::min_enclosing_circle(*c.geometry, out), c.ok);
    if (!c.ok) continue;
    EXPECT_NEAR(out.center.x, c.x, 1e-3);
    EXPECT_NEAR(out.center.y, c.y, 1e-3);
    EXPECT_NEAR(out.radius, c.r, 1e-3);
  }
  // Random sets: every point inside, and the circle rests on two or three of them.
  std::mt19937 rng(4);
  for (int round = 0; round < 30; ++round) {
    std::vector<mg::Point2f> pts;
    for (int k = 0; k < 5 + round; ++k)
      pts.emplace_back(static_cast<float>(rng() % 1000) / 10.f, static_cast<float>(rng() % 1000) / 10.f);
    mg::Point2f c;
    float r = 0;
    ASSERT_TRUE(ovix::min_enclosing_circle(pts, c, r));
    int on = 0;
    for (const auto& p : pts) {
      const double d = std::hypot(static_cast<double>(p.x) - c.x, static_cast<double>(p.y) - c.y);
      // There is no tolerance here: the float radius has to cover each point even after the centre
      // has been rounded to float.
      EXPECT_LE(d, r);
      // A point within a thousandth of the radius from the edge counts as lying on the circle.
      on += d > r - 1e-3 * r;
    }
    // A circle touched by fewer than two points could still shrink, so it would not be the
    // smallest.
    EXPECT_GE(on, 2);
  }
  std::vector<mg::Point2f> none;
  mg::Point2f c;
  float r = 0;
  // An empty set has no circle, and both functions report that by returning false instead of
  // throwing.
  EXPECT_FALSE(ovix::min_enclosing_circle(none, c, r));
  EXPECT_FALSE(ovix::max_inscribed_circle(none, c, r));
}

}  // namespace
