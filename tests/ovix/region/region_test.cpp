#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/arithm.h"
#include "ovix/blob/blob.h"
#include "ovix/core/exceptions.h"
#include "ovix/imgproc/contours.h"
#include "ovix/region/region.h"
#include "../support/random_mask.h"
#include "../support/builders.h"

namespace mg = meridex::geometry;
using ovix::Mat;
using ovix::Region;
using ovix::RunSet;

using ovix::test::image_of;

namespace {

// The pixels of a canvas that satisfy in, as one pixel set.
RunSet pixels_where(int x0, int y0, int x1, int y1, const std::function<bool(int, int)>& in) {
  std::vector<ovix::Run> runs;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (in(x, y)) runs.push_back(ovix::Run{y, x, x + 1});
  return RunSet(std::move(runs));
}

Region random_region(unsigned seed, int percent, int size = 24) {
  return Region(ovix_test::random_mask(size, size, seed, percent), 1);
}

const RunSet& part(const Region& r, size_t i = 0) { return r.parts().at(i); }

// The rings of the polygons in order, each outer ring followed by its holes and the holes' count.
std::vector<std::vector<mg::Point2i> > rings_of(const mg::MultiPolygon2i& polygons) {
  std::vector<std::vector<mg::Point2i> > out;
  for (const mg::Polygon2i& p : polygons) {
    out.emplace_back(p.outer.begin(), p.outer.end());
    for (const mg::Ring2i& r : p.inners) out.emplace_back(r.begin(), r.end());
    out.push_back({mg::Point2i(static_cast<int>(p.inners.size()), -1)});
  }
  return out;
}

// A ring (3 x 3 hole), a bar of area 10 and a 2 x 2 square.
const std::vector<std::string> kScene = {
    "................",  //
    ".#####..........",  //
    ".#...#..####....",  //
    ".#...#..........",  //
    ".#...#..........",  //
    ".#####..........",  //
    "..........##....",  //
    "..++++....##....",  //
    "................",  //
};

}  // namespace

TEST(RegionConstruction, ThresholdsMasksAndGeometries) {
  const Mat img = image_of(kScene);
  const Region all(img);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.area(), std::vector<double>{16 + 4 + 4});  // ring, bar, square
  EXPECT_EQ(Region(img, 100).area(), std::vector<double>{28});
  EXPECT_EQ(Region(img, 100, 150).area(), std::vector<double>{4});
  EXPECT_EQ(Region(img, 100, 150, true).area(), std::vector<double>{16.0 * 9 - 4});
  // A mask keeps the pixels under its non-zero values only.
  Mat mask(img.rows, img.cols, OV_8UC1, ovix::Scalar(0));
  mask(ovix::Rect(0, 0, 8, 9)).set_to(ovix::Scalar(7));
  EXPECT_EQ(Region(img, 100, 255, false, mask).area(), std::vector<double>{16 + 4});
  const Region in_rect(img, 100, 255, false, mg::Rect2i(mg::Point2i(0, 0), 8, 9));
  EXPECT_EQ(part(in_rect), part(Region(img, 100, 255, false, mask)));
  EXPECT_THROW(Region(img, 100, 255, false, Mat(3, 3, OV_8UC1)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(Region(Mat(3, 3, OV_32FC1)), ovix::exceptions::ArgumentsError);
  // An empty image gives one empty part.
  EXPECT_EQ(Region(Mat()).size(), 1u);
  EXPECT_TRUE(Region(Mat()).empty());

  // The rectangle with corners (-10, -20) and (20, 10).
  const Region rect(mg::Rect2i(mg::Point2i(-10, -20), 30, 30));
  Mat own = rect.to_mat();
  ASSERT_EQ(own.rows, 30);
  ASSERT_EQ(own.cols, 30);
  EXPECT_EQ(ovix::count_non_zero(own), 900);
  Mat fixed = rect.to_mat(ovix::Size(100, 100));
  ASSERT_EQ(fixed.rows, 100);
  EXPECT_EQ(ovix::count_non_zero(fixed), 200);
  EXPECT_EQ(ovix::count_non_zero(fixed(ovix::Rect(0, 0, 20, 10))), 200);
  EXPECT_TRUE(Region().to_mat().empty());
  EXPECT_THROW(rect.to_mat(ovix::Size(1 << 16, 1 << 16)), ovix::exceptions::ArgumentsError);
}

// Every areal geometry whose box spans more pixels than a region may hold is refused before
// anything is allocated: rings and polygons as circles and rectangles.
TEST(RegionConstruction, GeometriesBeyondThePixelLimitAreRefused) {
  const double far = 1e9;
  mg::Ring2f ring_f;
  for (const mg::Point2f& p : {mg::Point2f(-far, -far), mg::Point2f(far, -far), mg::Point2f(0, far)})
    ring_f.push_back(p);
  mg::Ring2i ring_i;
  for (const mg::Point2i& p :
       {mg::Point2i(-1000000000, -1000000000), mg::Point2i(1000000000, -1000000000), mg::Point2i(0, 1000000000)})
    ring_i.push_back(p);
  // A thin sliver whose box alone is too large.
  mg::Ring2i sliver;
  for (const mg::Point2i& p : {mg::Point2i(0, 0), mg::Point2i(100000, 100000), mg::Point2i(100001, 100000)})
    sliver.push_back(p);
  mg::Polygon2i polygon_i;
  polygon_i.outer = ring_i;
  mg::Polygon2f polygon_f;
  polygon_f.outer = ring_f;
  mg::MultiPolygon2i multi{polygon_i};
  // Coordinates beyond +-2^30, and NaN or infinite ones, are refused with their own words.
  const float nan = NAN, inf = INFINITY;
  const mg::Circle2f nan_circle(mg::Point2f(nan, 0), 3), inf_radius(mg::Point2f(0, 0), inf);
  const mg::Rect2f inf_rect(mg::Point2f(0, 0), mg::Size2f(inf, 2));
  const mg::Ellipse2f nan_ellipse(mg::Point2f(0, 0), mg::Ellipse2f::Axis(3, 2), mg::Radian(nan));
  mg::Ring2f nan_ring;
  for (const mg::Point2f& p : {mg::Point2f(0, 0), mg::Point2f(nan, 0), mg::Point2f(4, 4)}) nan_ring.push_back(p);
  const mg::Rect2i far_rect(mg::Point2i(1073741820, 0), 5, 4);
  const char* const spans = "the shape spans more than 1073741824 pixels";
  const char* const rows = "the shape spans more than 16777216 rows";
  mg::Ring2i thin_ring;
  for (const mg::Point2i& p : {mg::Point2i(0, 0), mg::Point2i(1, 0), mg::Point2i(1, 1 << 30), mg::Point2i(0, 1 << 30)})
    thin_ring.push_back(p);
  const mg::Rect2i tall_rect(mg::Point2i(0, -5), 1, (1 << 24) + 1);
  const char* const non_finite = "the shape has a NaN or infinite value";
  const struct {
    const char* what;
    const mg::IGeometry& geometry;
    const char* text;
  } cases[] = {
      {"Ring2f", ring_f, spans},
      {"Ring2i", ring_i, spans},
      {"thin Ring2i", sliver, spans},
      {"Polygon2i", polygon_i, spans},
      {"Polygon2f", polygon_f, spans},
      {"MultiPolygon2i", multi, spans},
      {"Circle2f", mg::Circle2f(mg::Point2f(0, 0), static_cast<float>(far)), spans},
      {"NaN circle centre", nan_circle, non_finite},
      {"infinite radius", inf_radius, non_finite},
      {"infinite rectangle side", inf_rect, non_finite},
      {"NaN ellipse angle", nan_ellipse, non_finite},
      {"NaN ring vertex", nan_ring, non_finite},
      {"rectangle past 2^30", far_rect, "the shape lies beyond the coordinates -2^30 .. 2^30"},
      // Within 2^30 pixels but of more rows than a region may hold: every row costs runs.
      {"one column of 2^30 rows", thin_ring, rows},
      {"rectangle of 2^24 + 1 rows", tall_rect, rows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Region r(c.geometry);
      ADD_FAILURE() << "no error";
    } catch (const ovix::exceptions::ArgumentsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
  // Exactly 2^30 pixels are not more: a 32768 x 32768 square is made, as a rectangle or a ring.
  mg::Ring2i square;
  for (const mg::Point2i& p : {mg::Point2i(0, 0), mg::Point2i(32768, 0), mg::Point2i(32768, 32768), mg::Point2i(0, 32768)})
    square.push_back(p);
  EXPECT_EQ(Region(square).area(), std::vector<double>{1 << 30});
  EXPECT_EQ(Region(mg::Rect2i(mg::Point2i(-5, 7), 32768, 32768)).area(), std::vector<double>{1 << 30});
  EXPECT_EQ(Region(mg::Rect2i(mg::Point2i(1073741820, -1073741824), 4, 4)).area(), std::vector<double>{16});
  EXPECT_EQ(Region(mg::Rect2i(mg::Point2i(0, -5), 2, 1 << 24)).area(), std::vector<double>{1 << 25});
  // A ring inside the limit still gives its pixels.
  mg::Ring2i small;
  for (const mg::Point2i& p : {mg::Point2i(0, 0), mg::Point2i(4, 0), mg::Point2i(4, 4), mg::Point2i(0, 4)})
    small.push_back(p);
  EXPECT_EQ(Region(small).area(), std::vector<double>{16});
}

TEST(RegionConstruction, RunCodingsRoundTripAndBadOnesRaise) {
  const Region r({3, 1, 1}, {2, 0, 4}, {5, 1, 4});
  EXPECT_EQ(r.area(), std::vector<double>{4 + 2 + 1});
  std::vector<short> row{9}, b, e;
  r.get_region_runs(row, b, e);
  EXPECT_EQ(row, (std::vector<short>{1, 1, 3}));
  EXPECT_EQ(b, (std::vector<short>{0, 4, 2}));
  EXPECT_EQ(e, (std::vector<short>{1, 4, 5}));
  EXPECT_EQ(part(Region(row, b, e)), part(r));
  // Overlapping runs are one union.
  EXPECT_EQ(Region({0, 0}, {0, 2}, {3, 5}).area(), std::vector<double>{6});
  EXPECT_THROW(Region({0, 1}, {0}, {1}), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(Region({0}, {5}, {4}), ovix::exceptions::ArgumentsError);
  Region().get_region_runs(row, b, e);
  EXPECT_TRUE(row.empty() && b.empty() && e.empty());
  // Beyond the 16-bit coordinates the coding cannot be written.
  EXPECT_THROW(Region(mg::Rect2i(mg::Point2i(40000, 0), 2, 2)).get_region_runs(row, b, e), ovix::exceptions::ArgumentsError);
}

TEST(RegionParts, SizesIndicesAndMoves) {
  const Region a = random_region(1, 40).connection();
  ASSERT_GT(a.size(), 3u);
  EXPECT_EQ(Region().concat(Region()).size(), 1u);
  EXPECT_TRUE(Region().concat(Region()).empty(0));
  const Region two = a.get_region(0).concat(a.get_region(1));
  const Region five = two.concat(a.get_region(2).concat(a.get_region(3)).concat(a.get_region(4)));
  ASSERT_EQ(five.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(part(five, i), part(a, i));
  EXPECT_THROW(a.get_region(a.size()), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(a.empty(static_cast<int>(a.size())), ovix::exceptions::ArgumentsError);
  EXPECT_TRUE(Region().empty(5));
  EXPECT_TRUE(Region().empty(-1));
  EXPECT_FALSE(a.empty(-1));
  EXPECT_FALSE(Region(std::vector<RunSet>{RunSet(), part(a)}).empty(-1));
  EXPECT_TRUE(Region(std::vector<RunSet>{RunSet(), part(a)}).empty());
  EXPECT_EQ(a.label(), 1);
  EXPECT_EQ(Region().label(), 0);

  const Region moved = a.transform_translate(-5, 7);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(part(moved, i), part(a, i).translated(-5, 7));
  EXPECT_EQ(part(a.transform_translate(0, 0)), part(a));
  EXPECT_THROW(Region(mg::Rect2i(mg::Point2i(0, 0), 4, 4)).transform_translate(2147483647, 0), ovix::exceptions::ArgumentsError);
}

TEST(RegionContours, OutlinesAlongPixelsAndThroughCentres) {
  const Region ring(image_of(kScene)(ovix::Rect(0, 0, 7, 7)));
  const std::vector<mg::MultiPolygon2i> with = ring.find_contours();
  ASSERT_EQ(with.size(), 1u);
  ASSERT_EQ(with[0].size(), 1u);
  EXPECT_EQ(with[0][0].inners.size(), 1u);
  EXPECT_TRUE(ring.find_contours(false)[0][0].inners.empty());
  // Along pixel edges the outer ring spans 5 x 5; through the pixel centres 4 x 4.
  auto extent = [](const mg::Ring2i& r) {
    int lo = r[0].x, hi = r[0].x;
    for (const mg::Point2i& p : r) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    return hi - lo;
  };
  EXPECT_EQ(extent(with[0][0].outer), 5);
  EXPECT_EQ(extent(ring.find_contours(true, true)[0][0].outer), 4);
  EXPECT_EQ(ring.find_contours(true, true)[0][0].inners.size(), 1u);
  // A part of one row keeps the pixel outline.
  EXPECT_EQ(Region(mg::Rect2i(mg::Point2i(0, 0), 4, 1)).find_contours(true, true)[0][0].outer.size(), 4u);
  EXPECT_TRUE(Region().find_contours().empty());
  EXPECT_EQ(ring.concat(ring).convert_to_multipolygon2f().size(), 2u);
  EXPECT_EQ(RunSet::from_geometry(ring.convert_to_multipolygon2f()), part(ring));
}

// Outlines through the centres are those a tracer over the whole part's mask finds, whatever
// box the part spans; a connected piece too wide for a tracing canvas is refused before any is
// allocated.
TEST(RegionContours, CentreOutlinesFollowThePiecesNotTheirBox) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (int percent : {20, 45, 60, 80}) {
      SCOPED_TRACE(::testing::Message() << seed << " " << percent);
      const Mat mask = ovix_test::random_mask(40, 40, seed, percent);
      std::vector<std::vector<mg::Point2i> > contours;
      std::vector<ovix::Vec4i> hierarchy;
      ovix::find_contours(mask, contours, hierarchy, ovix::kRetrievalConnectedComponent, ovix::kChainApproxSimple,
                          ovix::Point(-7, 5));
      mg::MultiPolygon2i want;
      std::vector<int> polygon_of(contours.size(), -1);
      for (size_t i = 0; i < contours.size(); ++i) {
        mg::Ring2i ring;
        ring.assign(contours[i].begin(), contours[i].end());
        const int parent = hierarchy[i][3];
        if (parent < 0) {
          polygon_of[i] = static_cast<int>(want.size());
          want.emplace_back();
          want.back().outer = ring;
        } else {
          ASSERT_GE(polygon_of[static_cast<size_t>(parent)], 0);
          want[static_cast<size_t>(polygon_of[static_cast<size_t>(parent)])].inners.push_back(ring);
        }
      }
      const std::vector<mg::MultiPolygon2i> got = Region(mask, 1).transform_translate(-7, 5).find_contours(true, true);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(rings_of(got[0]), rings_of(want));
    }
  }
  // Two short bars at the far corners of a box of 555 million pixels.
  const Region apart(std::vector<short>{0, 17921}, std::vector<short>{0, 30973}, std::vector<short>{1, 30974});
  const std::vector<mg::MultiPolygon2i> two = apart.find_contours(true, true);
  ASSERT_EQ(two.size(), 1u);
  ASSERT_EQ(two[0].size(), 2u);
  EXPECT_EQ(two[0][1].outer[0], mg::Point2i(30973, 17921));
  // One 8-connected diagonal across 20000 x 20000 pixels.
  std::vector<short> rows, begins;
  for (short k = 0; k < 20000; ++k) rows.push_back(k), begins.push_back(k);
  EXPECT_THROW(Region(rows, begins, begins).find_contours(true, true), ovix::exceptions::ArgumentsError);
  EXPECT_EQ(Region(rows, begins, begins).find_contours(true, false)[0].size(), 1u);
}

TEST(RegionMeasures, AgreeWithDirectComputations) {
  // A 6 x 2 bar at (2, 3) and a disc of radius 5.5 about pixel (20, 20) (no pixel centre on it).
  const Region bar(mg::Rect2i(mg::Point2i(2, 3), 6, 2));
  const Region disc(mg::Circle2f(mg::Point2f(20, 20), 5.5f));
  const Region both = bar.concat(disc);
  const std::vector<double> area = both.area();
  ASSERT_EQ(area.size(), 2u);
  EXPECT_EQ(area[0], 12);
  EXPECT_EQ(area[1], static_cast<double>(part(disc).area()));
  // Positions are those of the pixel indices: columns 2 .. 7, rows 3 .. 4.
  EXPECT_FLOAT_EQ(both.mass_center()[0].x, 4.5f);
  EXPECT_FLOAT_EQ(both.mass_center()[0].y, 3.5f);
  EXPECT_FLOAT_EQ(both.mass_center()[1].x, 20.0f);
  EXPECT_FLOAT_EQ(both.mass_center()[1].y, 20.0f);
  EXPECT_FLOAT_EQ(both.geom_center()[0].x, 4.5f);
  EXPECT_FLOAT_EQ(both.geom_center()[0].y, 3.5f);
  EXPECT_FLOAT_EQ(both.geom_center()[1].x, 20.0f);
  EXPECT_NEAR(both.min_area_rect()[0].center.x, 4.5f, 1e-4);
  EXPECT_NEAR(both.min_area_rect()[0].center.y, 3.5f, 1e-4);
  EXPECT_NEAR(both.bounding_circle()[0].center.x, 4.5f, 1e-4);
  EXPECT_NEAR(both.bounding_circle()[1].center.y, 20.0f, 1e-3);
  EXPECT_NEAR(both.inner_circle()[1].center.x, 20.0f, 0.5);
  EXPECT_NEAR(both.elliptic_axis()[1].center.x, 20.0f, 1e-5);
  // Variances of the pixel centres: (36 - 1) / 12 across six columns, 1/4 across two rows.
  EXPECT_NEAR(both.x_second_moment()[0], 35.0 / 12, 1e-12);
  EXPECT_NEAR(both.y_second_moment()[0], 0.25, 1e-12);
  EXPECT_NEAR(both.orientation()[0].radian, 0.0, 1e-6);
  EXPECT_NEAR(both.rectangularity()[0], 1.0, 1e-6);
  EXPECT_NEAR(both.convexity()[0], 1.0, 1e-9);
  EXPECT_GT(both.circularity()[1], 0.75);
  EXPECT_GT(both.roundness()[1], 0.9);
  EXPECT_EQ(both.bounding_box()[0].min_corner, mg::Point2i(2, 3));
  EXPECT_EQ(both.bounding_box()[0].size.w, 6u);
  EXPECT_EQ(both.inner_rectangle()[0].size.w, 6u);
  EXPECT_EQ(both.inner_rectangle()[0].size.h, 2u);
  EXPECT_NEAR(both.min_area_rect()[0].area(), 12.0f, 1e-4);
  EXPECT_NEAR(both.bounding_circle()[0].radius, std::hypot(3.0, 1.0), 1e-3);
  EXPECT_NEAR(both.inner_circle()[1].radius, 5.5, 0.8);
  EXPECT_EQ(both.convex_hull().size(), 2u);
  EXPECT_EQ(RunSet::from_polygons(mg::MultiPolygon2i{mg::Polygon2i{both.convex_hull()[0]}}), part(bar));
  // The equivalent ellipse of a disc is the disc; of one row, half a pixel high.
  const mg::Ellipse2f e = both.elliptic_axis()[1];
  EXPECT_NEAR(e.axis.w, 5.5, 0.3);
  EXPECT_NEAR(e.axis.h, 5.5, 0.3);
  const mg::Ellipse2f line = Region(mg::Rect2i(mg::Point2i(0, 0), 9, 1)).elliptic_axis()[0];
  EXPECT_FLOAT_EQ(line.axis.h, 0.5f);
  EXPECT_NEAR(line.axis.w, 2 * std::sqrt(80.0 / 12), 1e-5);
  EXPECT_FLOAT_EQ(Region(mg::Rect2i(mg::Point2i(0, 0), 1, 9)).elliptic_axis()[0].axis.w, 0.5f);
  // Size 0: one zero value.
  EXPECT_EQ(Region().area(), std::vector<double>{0});
  EXPECT_EQ(Region().bounding_box().size(), 1u);
  // Pixel (x, y) holds the points within half a pixel of (x, y), its left and top sides included.
  EXPECT_TRUE(both.cover_point(ovix::Point2f(7.4f, 4.4f)));
  EXPECT_TRUE(both.cover_point(ovix::Point2f(1.5f, 2.5f)));
  EXPECT_FALSE(both.cover_point(ovix::Point2f(7.5f, 4.4f)));
  EXPECT_FALSE(both.cover_point(ovix::Point2f(7.9f, 4.5f)));
  EXPECT_FALSE(both.cover_point(ovix::Point2f(NAN, 4.5f)));
}

// A part whose pixels lie on one diagonal has no width by its moments: the ellipse keeps the
// half width of a pixel square across the diagonal, and a region of such parts among others
// answers every part (its shape transform too).
TEST(RegionMeasures, EllipsesOfDiagonalPartsHavePositiveAxes) {
  const struct {
    const char* what;
    RunSet pixels;
    double major, minor, angle;
  } cases[] = {
      {"two pixels down to the right", pixels_where(0, 0, 2, 2, [](int x, int y) { return x == y; }), std::sqrt(2.0),
       std::sqrt(0.5), M_PI / 4},
      {"two pixels up to the right", pixels_where(0, 0, 2, 2, [](int x, int y) { return x + y == 1; }), std::sqrt(2.0),
       std::sqrt(0.5), -M_PI / 4},
      {"a diagonal of nine", pixels_where(0, 0, 9, 9, [](int x, int y) { return x == y; }),
       2 * std::sqrt(2 * 80.0 / 12), std::sqrt(0.5), M_PI / 4},
  };
  std::vector<RunSet> parts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const mg::Ellipse2f e = Region(std::vector<RunSet>{c.pixels}).elliptic_axis().at(0);
    EXPECT_NEAR(e.axis.w, c.major, 1e-5);
    EXPECT_NEAR(e.axis.h, c.minor, 1e-5);
    EXPECT_NEAR(std::remainder(e.radian.radian - c.angle, M_PI), 0.0, 1e-5);
    parts.push_back(c.pixels);
  }
  parts.push_back(RunSet::rectangle(20, 20, 5, 3));
  const Region many(parts);
  EXPECT_EQ(many.elliptic_axis().size(), parts.size());
  const Region ellipses = many.shape_transform(Region::kEllipse);
  ASSERT_EQ(ellipses.size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) EXPECT_GT(ellipses.area()[i], 0) << i;
  // The components of a noisy image hold many diagonal pairs.
  const Region noise = random_region(5, 30).connection();
  EXPECT_EQ(noise.elliptic_axis().size(), noise.size());
  EXPECT_EQ(noise.shape_transform(Region::kEllipse).size(), noise.size());
}

// One part of two pieces: a 2 x 2 square first in raster order, then a 6 x 6 square.  The
// region's inner circle is the largest of all pieces, a blob's inscribed circle that of its first
// piece; both enclose all pixel squares in the same circle.
TEST(RegionMeasures, CirclesOfAPartOfTwoPieces) {
  const RunSet pixels = pixels_where(0, 0, 14, 12, [](int x, int y) {
    return (x >= 1 && x <= 2 && y >= 1 && y <= 2) || (x >= 6 && x <= 11 && y >= 4 && y <= 9);
  });
  const Region region(std::vector<RunSet>{pixels});
  const ovix::BlobExc blob(pixels);
  struct Case {
    const char* what;
    mg::Circle2f circle;
    float x, y, radius;
  };
  const float outer = static_cast<float>(std::hypot(11.0, 9.0) / 2);
  const Case cases[] = {
      {"region inner circle", region.inner_circle().at(0), 8.5f, 6.5f, 3.0f},
      {"blob inscribed circle", blob.get_max_inscribed_circle(), 1.5f, 1.5f, 1.0f},
      {"region bounding circle", region.bounding_circle().at(0), 6.0f, 5.0f, outer},
      {"blob enclosing circle", blob.get_min_enclosing_circle(), 6.0f, 5.0f, outer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.circle.center.x, c.x, 1e-3);
    EXPECT_NEAR(c.circle.center.y, c.y, 1e-3);
    EXPECT_NEAR(c.circle.radius, c.radius, 1e-3);
  }
  EXPECT_NEAR(region.region_features(Region::kInnerRadius).at(0), 3.0, 1e-3);
  EXPECT_NEAR(region.region_features(Region::kOuterRadius).at(0), outer, 1e-4);
  // Pieces far apart: each is searched in its own box; of equal circles the first piece's.
  const Region apart(std::vector<RunSet>{RunSet({{5, 3, 4}, {30000, 29000, 29001}})});
  const mg::Circle2f dot = apart.inner_circle().at(0);
  EXPECT_EQ(dot.center, mg::Point2f(3, 5));
  EXPECT_FLOAT_EQ(dot.radius, 0.5f);
  // Without pixels every circle is the zero circle.
  const Region none(std::vector<RunSet>{RunSet()});
  EXPECT_EQ(none.inner_circle().at(0).radius, 0.0f);
  EXPECT_EQ(none.bounding_circle().at(0).radius, 0.0f);
  EXPECT_EQ(ovix::BlobExc(RunSet()).get_max_inscribed_circle().radius, 0.0f);
}

// The inner circle is the first largest in raster order of its centre, within a piece and among
// pieces, and is computed from the part's own box: a part moved anywhere answers the same radius
// and the same centre, as far as a float centre holds it.
TEST(RegionMeasures, InnerCircleIsTheFirstLargestInRasterOrderWhereverThePartLies) {
  const struct {
    const char* what;
    RunSet pixels;
    float x, y, radius;
  } cases[] = {
      // Equal circles all along the bar: the leftmost.
      {"bar of 4 rows", RunSet::rectangle(2, 3, 10, 4), 3.5f, 4.5f, 2.0f},
      // The first piece in raster order (its first pixel in row 1) holds its circle lower down
      // than the second piece, whose circle comes first.
      {"equal pieces", pixels_where(0, 0, 25, 7, [](int x, int y) {
         return (x >= 20 && x <= 22 && y >= 4 && y <= 6) || (x == 24 && (y == 1 || y == 2)) || (x == 23 && y == 3) ||
                (x <= 2 && y >= 2 && y <= 4);
       }),
       1.0f, 3.0f, 1.5f},
      {"diagonal of 1000", pixels_where(0, 0, 1000, 1000, [](int x, int y) { return x == y; }), 0.0f, 0.0f, 0.5f},
      {"disc", pixels_where(0, 0, 41, 41, [](int x, int y) { return std::hypot(x - 20.3, y - 19.6) < 17.2; }), NAN,
       NAN, 17.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const mg::Circle2f home = Region(std::vector<RunSet>{c.pixels}).inner_circle().at(0);
    if (!std::isnan(c.x)) {
      EXPECT_EQ(home.center, mg::Point2f(c.x, c.y));
      EXPECT_FLOAT_EQ(home.radius, c.radius);
    } else {
      EXPECT_NEAR(home.radius, c.radius, 0.5);
    }
    for (int offset : {10000, 100000000, 1000000000, -1000000000}) {
      SCOPED_TRACE(offset);
      const mg::Circle2f far =
          Region(std::vector<RunSet>{c.pixels}).transform_translate(offset, offset).inner_circle().at(0);
      EXPECT_NEAR(far.radius, home.radius, 1e-3);
      EXPECT_EQ(far.center.x, static_cast<float>(static_cast<double>(offset) + home.center.x));
      EXPECT_EQ(far.center.y, static_cast<float>(static_cast<double>(offset) + home.center.y));
    }
  }
}

// Set coordinates may be any int: parts moved so that their last pixel is the last one before
// the largest int (their runs end there), or onto the smallest, answer what they answer at home,
// moved.  The ring's hole is found and filled, its pieces counted, whatever the place.
TEST(RegionMeasures, PartsAtTheIntLimitsAnswerAsAtHome) {
  constexpr int kMax = INT32_MAX, kMin = INT32_MIN;
  const Region scene(image_of(kScene), 100);
  const struct {
    const char* what;
    RunSet pixels;
  } shapes[] = {
      {"20 x 20 square", RunSet::rectangle(0, 0, 20, 20)},
      {"ring with a 3 x 3 hole", part(scene)},
      {"diagonal of 30", pixels_where(0, 0, 30, 30, [](int x, int y) { return x == y; })},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.what);
    // (each shape's box from (0, 0), so that every move below is an int)
    const ovix::Rect box = s.pixels.bounding_box();
    const RunSet pixels = s.pixels.translated(-box.x, -box.y);
    const Region home(std::vector<RunSet>{pixels});
    const mg::Rect2i rect = home.inner_rectangle().at(0);
    const mg::Circle2f circle = home.inner_circle().at(0);
    const mg::Ellipse2f ellipse = home.elliptic_axis().at(0);
    const size_t holes = pixels.holes().size();
    // The moves that put the box's far side on the largest int (k = 0) or just before it, and
    // its near side on the smallest.
    const int right = kMax - box.width, down = kMax - box.height;
    const struct {
      int dx, dy;
    } moves[] = {{right, down}, {right - 1, down - 1}, {right, 0}, {0, down}, {kMin, kMin}, {kMin, down}};
    for (const auto& m : moves) {
      SCOPED_TRACE(testing::Message() << "moved by " << m.dx << ", " << m.dy);
      const int dx = m.dx, dy = m.dy;
      const Region far = home.transform_translate(dx, dy);
      EXPECT_EQ(far.area(), home.area());
      const mg::Rect2i b = far.bounding_box().at(0);
      EXPECT_EQ(std::vector<int64_t>({b.min_corner.x, b.min_corner.y, b.size.w, b.size.h}),
                std::vector<int64_t>({dx, dy, box.width, box.height}));
      const mg::Rect2i r = far.inner_rectangle().at(0);
      EXPECT_EQ(std::vector<int64_t>({r.min_corner.x, r.min_corner.y, r.size.w, r.size.h}),
                std::vector<int64_t>({rect.min_corner.x + dx, rect.min_corner.y + dy, rect.size.w, rect.size.h}));
      const mg::Circle2f c = far.inner_circle().at(0);
      EXPECT_NEAR(c.radius, circle.radius, 1e-3);
      EXPECT_EQ(c.center.x, static_cast<float>(static_cast<double>(dx) + circle.center.x));
      const mg::Ellipse2f e = far.elliptic_axis().at(0);
      EXPECT_NEAR(e.axis.w, ellipse.axis.w, 1e-3);
      EXPECT_NEAR(e.axis.h, ellipse.axis.h, 1e-3);
      EXPECT_EQ(far.connection().size(), home.connection().size());
      EXPECT_EQ(part(far).components(4).size(), pixels.components(4).size());
      EXPECT_EQ(part(far).holes().size(), holes);
      EXPECT_EQ(part(far.fill_up()), part(home.fill_up()).translated(dx, dy));
    }
  }
  // One pixel on the smallest column and one on the last before the largest (rows likewise): a
  // part whose box is 2^32 - 1 wide.  Its pieces are measured one by one; its box is answered in
  // the region's unsigned sizes, and refused as a pixel set's int rectangle, never wrapped.
  const RunSet one = RunSet::rectangle(0, 0, 1, 1);
  const struct {
    const char* what;
    RunSet pixels;
    int x, y;
    unsigned w, h;
    float cx, cy;
  } wide[] = {
      {"columns", RunSet::unite(one.translated(kMin, 0), one.translated(kMax - 1, 0)), kMin, 0, 4294967295u, 1, -1, 0},
      {"rows", RunSet::unite(one.translated(0, kMin), one.translated(0, kMax - 1)), 0, kMin, 1, 4294967295u, 0, -1},
  };
  for (const auto& w : wide) {
    SCOPED_TRACE(w.what);
    const Region r(std::vector<RunSet>{w.pixels});
    const mg::Rect2i rect = r.inner_rectangle().at(0);
    EXPECT_EQ(std::vector<unsigned>({rect.size.w, rect.size.h}), std::vector<unsigned>({1, 1}));
    EXPECT_EQ(r.inner_circle().at(0).radius, 0.5f);
    EXPECT_EQ(r.area(), std::vector<double>{2});
    EXPECT_EQ(r.connection().size(), 2u);
    EXPECT_EQ(r.geom_center().at(0), mg::Point2f(w.cx, w.cy));
    const mg::Rect2i b = r.bounding_box().at(0);
    EXPECT_EQ(std::vector<int64_t>({b.min_corner.x, b.min_corner.y, b.size.w, b.size.h}),
              std::vector<int64_t>({w.x, w.y, w.w, w.h}));
    EXPECT_EQ(r.region_features(Region::kColumn2).at(0), w.x + static_cast<double>(w.w) - 1);
    try {
      w.pixels.bounding_box();
      ADD_FAILURE() << "no error";
    } catch (const ovix::exceptions::ArgumentsError& e) {
      EXPECT_NE(std::string(e.what()).find("the set's bounding box is wider or taller than the largest int"),
                std::string::npos)
          << e.what();
    }
    EXPECT_THROW(w.pixels.holes(), ovix::exceptions::ArgumentsError);
  }
}

TEST(RegionMeasures, GrayStatisticsPerPart) {
  const Mat img = image_of(kScene);
  const Region parts = Region(img, 100).connection().concat(Region(mg::Rect2i(mg::Point2i(100, 100), 2, 2)));
  std::vector<double> lo{42}, hi, mean, sd;
  ASSERT_TRUE(parts.min_max_gray(img, lo, hi));
  ASSERT_EQ(lo.size(), parts.size());
  EXPECT_EQ(lo.front(), 200);
  EXPECT_EQ(lo.back(), 0);  // outside the image
  ASSERT_TRUE(Region(img, 0).mean_std_dev_gray(img, mean, sd));
  double sum = 0, sum2 = 0;
  for (int y = 0; y < img.rows; ++y)
    for (int x = 0; x < img.cols; ++x) sum += img.ptr(y)[x], sum2 += double(img.ptr(y)[x]) * img.ptr(y)[x];
  const double n = img.rows * img.cols;
  EXPECT_NEAR(mean[0], sum / n, 1e-9);
  EXPECT_NEAR(sd[0], std::sqrt(sum2 / n - (sum / n) * (sum / n)), 1e-9);
  // Refusals leave the lists alone.
  std::vector<double> keep{1, 2};
  EXPECT_FALSE(Region().mean_gray(img, keep));
  EXPECT_FALSE(parts.mean_gray(Mat(), keep));
  EXPECT_FALSE(parts.mean_gray(Mat(4, 4, OV_16UC1), keep));
  EXPECT_EQ(keep, (std::vector<double>{1, 2}));
}

TEST(RegionMorphology, MatchesTheDefinitionPixelByPixel) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const Region r = random_region(seed, 55).concat(random_region(seed + 10, 70));
    const std::vector<std::pair<int, int> > sizes = {{1, 1}, {3, 1}, {5, 3}, {1, 7}};
    for (const auto& s : sizes) {
      const ovix::Size k(s.first, s.second);
      const int rx = s.first / 2, ry = s.second / 2;
      for (size_t i = 0; i < r.size(); ++i) {
        const RunSet& p = part(r, i);
        auto hit = [&](int x, int y, bool all) {
          for (int dy = -ry; dy <= ry; ++dy)
            for (int dx = -rx; dx <= rx; ++dx)
              if (p.contains(x + dx, y + dy) != all) return !all;
          return all;
        };
        EXPECT_EQ(part(r.dilation_rectangle(k), i), pixels_where(-8, -8, 32, 32, [&](int x, int y) { return hit(x, y, false); }));
        EXPECT_EQ(part(r.erosion_rectangle(k), i), pixels_where(-8, -8, 32, 32, [&](int x, int y) { return hit(x, y, true); }));
      }
      EXPECT_EQ(part(r.opening_rectangle(k), 1), part(r.erosion_rectangle(k).dilation_rectangle(k), 1));
      EXPECT_EQ(part(r.closing_rectangle(k)), part(r.dilation_rectangle(k).erosion_rectangle(k)));
      EXPECT_EQ(part(r.morphology(Region::kRegionMorphOpen, k)), part(r.opening_rectangle(k)));
    }
    for (double radius : {0.0, 1.0, 2.5, 4.0}) {
      const RunSet& p = part(r);
      const int R = static_cast<int>(radius);
      auto near = [&](int x, int y, bool all) {
        for (int dy = -R; dy <= R; ++dy)
          for (int dx = -R; dx <= R; ++dx)
            if (dx * dx + dy * dy <= radius * radius && p.contains(x + dx, y + dy) != all) return !all;
        return all;
      };
      EXPECT_EQ(part(r.dilation_circle(radius)), pixels_where(-8, -8, 32, 32, [&](int x, int y) { return near(x, y, false); }));
      EXPECT_EQ(part(r.erosion_circle(radius)), pixels_where(-8, -8, 32, 32, [&](int x, int y) { return near(x, y, true); }));
    }
  }
  const Region r = random_region(9, 50);
  EXPECT_THROW(r.dilation_circle(512.5), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(r.dilation_circle(-1), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(r.dilation_circle(NAN), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(r.dilation_rectangle(ovix::Size(4, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(r.dilation_rectangle(ovix::Size(0, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(r.morphology(static_cast<Region::RegionMorphType>(7), ovix::Size(3, 3)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(r.morphology(Region::kRegionMorphOpen, ovix::Size(3, 3), static_cast<Region::RegionMorphShape>(1)),
               ovix::exceptions::ArgumentsError);
  EXPECT_EQ(part(r.morphology(Region::kRegionMorphDilate, ovix::Size(5, 5), Region::kMorphCircle)),
            part(r).dilate(RunSet::structuring_element(ovix::kMorphologyEllipse, ovix::Size(5, 5))));
  EXPECT_EQ(Region().dilation_circle(3).size(), 0u);
  // Near the end of the int coordinates the moved runs would overflow.
  const Region edge(std::vector<RunSet>{RunSet::rectangle(2147483000, 0, 600, 2)});
  EXPECT_THROW(edge.dilation_rectangle(ovix::Size(101, 1)), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(edge.erosion_circle(90), ovix::exceptions::ArgumentsError);
  EXPECT_EQ(edge.dilation_rectangle(ovix::Size(3, 3)).area(), std::vector<double>{602 * 4});
}

TEST(RegionSetOperations, PartByPartAgainstPixels) {
  const Region a = random_region(3, 50).concat(random_region(4, 30)).concat(random_region(5, 60));
  const Region b = random_region(6, 50).concat(random_region(7, 40)).transform_translate(2, -1);
  const struct {
    Region (Region::*op)(const Region&) const;
    std::function<bool(bool, bool)> keep;
  } cases[] = {
      {&Region::intersection, [](bool x, bool y) { return x && y; }},
      {&Region::union2, [](bool x, bool y) { return x || y; }},
      {&Region::difference, [](bool x, bool y) { return x && !y; }},
      {&Region::symm_difference, [](bool x, bool y) { return x != y; }},
  };
  for (const auto& c : cases) {
    const Region out = (a.*c.op)(b);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(a.size(), 3u);
    for (size_t i = 0; i < 2; ++i)
      EXPECT_EQ(part(out, i), pixels_where(-4, -4, 30, 30, [&](int x, int y) {
                  return c.keep(part(a, i).contains(x, y), part(b, i).contains(x, y));
                }));
  }
  const Region all = a.union_all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(part(all), RunSet::unite(RunSet::unite(part(a, 0), part(a, 1)), part(a, 2)));
  // Complement within each part's box, or within a given range.
  const Region ring(image_of(kScene)(ovix::Rect(0, 0, 7, 7)), 100);
  EXPECT_EQ(ring.complement().area(), std::vector<double>{9});
  EXPECT_EQ(ring.complement(mg::Rect2i(mg::Point2i(0, 0), 7, 7)).area(), std::vector<double>{49 - 16});
  EXPECT_THROW(ring.complement(mg::Rect2i(mg::Point2i(0, 0), 7, 1 << 30)), ovix::exceptions::ArgumentsError);
}

TEST(RegionSetOperations, ManyPartsAndOneDominantPart) {
  // Many parts of like size run side by side; one part far larger than the rest runs alone.
  std::vector<RunSet> many_a, many_b;
  for (unsigned i = 0; i < 60; ++i) {
    many_a.push_back(part(random_region(100 + i, 50, 40)).translated(static_cast<int>(i), 0));
    if (i < 57) many_b.push_back(part(random_region(200 + i, 40, 40)).translated(0, static_cast<int>(i % 7)));
  }
  std::vector<RunSet> dominant_a = many_a, dominant_b = many_b;
  dominant_a[3] = part(random_region(300, 50, 400));
  dominant_b[3] = part(random_region(301, 50, 400));
  const struct {
    Region (Region::*op)(const Region&) const;
    RunSet (*parts)(const RunSet&, const RunSet&);
  } ops[] = {
      {&Region::intersection, RunSet::intersect},
      {&Region::union2, RunSet::unite},
      {&Region::difference, RunSet::subtract},
      {&Region::symm_difference, RunSet::symmetric_difference},
  };
  for (const auto& layout : {std::make_pair(many_a, many_b), std::make_pair(dominant_a, dominant_b)}) {
    const Region a(layout.first), b(layout.second);
    for (const auto& op : ops) {
      const Region out = (a.*op.op)(b);
      ASSERT_EQ(out.size(), 57u);
      for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(part(out, i), op.parts(part(a, i), part(b, i))) << i;
    }
  }
}

TEST(RegionShapes, ComponentsHolesAndShapeTransforms) {
  const Mat img = image_of(kScene);
  const Region fg(img, 100);
  const Region pieces = fg.connection();
  ASSERT_EQ(pieces.size(), 4u);  // ring, bar, square, the '+' bar
  EXPECT_EQ(pieces.area(), (std::vector<double>{16, 4, 4, 4}));
  EXPECT_EQ(fg.fill_up().area(), std::vector<double>{37});
  EXPECT_EQ(fg.fill_up(0, 8).area(), std::vector<double>{28});
  EXPECT_EQ(fg.fill_up(9).area(), std::vector<double>{37});
  const Region ring = pieces.get_region(0);
  EXPECT_EQ(part(ring.shape_transform(Region::kBoundingBox)), RunSet::rectangle(1, 1, 5, 5));
  EXPECT_EQ(part(ring.shape_transform(Region::kConvex)), RunSet::rectangle(1, 1, 5, 5));
  EXPECT_EQ(part(ring.shape_transform(Region::kInnerRectangle)), RunSet::rectangle(1, 1, 5, 1));
  EXPECT_EQ(ring.shape_transform(Region::kMinAreaRect).area(), std::vector<double>{25});
  const Region disc(mg::Circle2f(mg::Point2f(30, 30), 8));
  for (Region::ShapeTransType t : {Region::kEllipse, Region::kOuterCircle, Region::kInnerCircle}) {
    const double a = disc.shape_transform(t).area()[0];
    EXPECT_NEAR(a, disc.area()[0], 0.25 * disc.area()[0]) << t;
  }
  EXPECT_THROW(ring.shape_transform(static_cast<Region::ShapeTransType>(9)), ovix::exceptions::ArgumentsError);
  EXPECT_EQ(Region().connection().size(), 0u);
}

TEST(RegionFeatures, LayoutSelectionAndSorting) {
  const Region pieces = Region(image_of(kScene), 100).connection();  // areas 16, 4, 4, 4
  EXPECT_EQ(pieces.region_features(Region::kArea), (std::vector<double>{16, 4, 4, 4}));
  EXPECT_EQ(pieces.region_features(Region::kMaxArea), std::vector<double>{16});
  EXPECT_EQ(Region().region_features(Region::kArea), std::vector<double>{0});
  const std::vector<double> two = pieces.region_features({Region::kWidth, Region::kMaxArea, Region::kRow1});
  EXPECT_EQ(two, (std::vector<double>{5, 1, 4, 2, 2, 6, 4, 7}));
  // Each feature against its measure.
  const struct {
    Region::FeatureType type;
    std::function<double(const Region&)> measure;
  } cases[] = {
      {Region::kCircularity, [](const Region& r) { return r.circularity()[0]; }},
      {Region::kConvexity, [](const Region& r) { return r.convexity()[0]; }},
      {Region::kOrientation, [](const Region& r) { return r.orientation()[0].radian; }},
      {Region::kMassCenterColumn, [](const Region& r) { return r.mass_center()[0].x; }},
      {Region::kOuterRadius, [](const Region& r) { return r.bounding_circle()[0].radius; }},
      {Region::kInnerHeight, [](const Region& r) { return r.inner_rectangle()[0].size.h; }},
      {Region::kMinAreaRectAngle, [](const Region& r) { return r.min_area_rect()[0].radian.radian; }},
      {Region::kMomentY2nd, [](const Region& r) { return r.y_second_moment()[0]; }},
      {Region::kColumn2, [](const Region& r) { return r.bounding_box()[0].min_corner.x + r.bounding_box()[0].size.w - 1.0; }},
  };
  const Region shape = random_region(12, 70).connection().select_shape({{Region::kMaxArea}});
  for (const auto& c : cases) EXPECT_NEAR(shape.region_features(c.type)[0], c.measure(shape), 1e-6) << c.type;
  EXPECT_THROW(shape.region_features(static_cast<Region::FeatureType>(30)), ovix::exceptions::ArgumentsError);

  Region::SelectFeature small{Region::kArea, 0, 5, false};
  EXPECT_EQ(pieces.select_shape({small}).size(), 3u);
  small.invert = true;
  EXPECT_EQ(pieces.select_shape({small}).area(), std::vector<double>{16});
  const Region::SelectFeature wide{Region::kWidth, 3, 10, false}, tall{Region::kHeight, 2, 2, false};
  EXPECT_EQ(pieces.select_shape({wide, tall}).size(), 0u);
  EXPECT_EQ(pieces.select_shape({wide, tall}, Region::kOr).size(), 4u);
  EXPECT_EQ(pieces.select_shape({wide, {Region::kMaxArea}}).size(), 3u);
  EXPECT_EQ(pieces.select_shape({}).size(), 4u);
  EXPECT_EQ(pieces.select_shape({{Region::kMaxArea}}).area(), std::vector<double>{16});
  EXPECT_EQ(Region::SelectFeature().type, Region::kLabel);

  EXPECT_EQ(pieces.sort_by_feature(Region::kWidth).region_features(Region::kWidth), (std::vector<double>{5, 4, 4, 2}));
  EXPECT_EQ(pieces.sort_by_feature(Region::kArea, true).region_features(Region::kArea), (std::vector<double>{4, 4, 4, 16}));
  EXPECT_EQ(part(pieces.sort_by_feature(Region::kArea, true)), part(pieces, 1));  // ties keep their order
}

TEST(RegionFeatures, CharacterSortGroupsLines) {
  // Two lines of characters of uneven height; the second line starts further left.
  const std::vector<std::string> text = {
      "....###...........",  //
      "##..###..##.......",  //
      "##..###..##...###.",  //
      "..................",  //
      ".##.....##...##...",  //
      ".##.....##...##...",  //
  };
  const Region chars = Region(image_of(text), 100).connection();
  auto columns = [](const Region& r) { return r.region_features(Region::kColumn1); };
  EXPECT_EQ(columns(chars.sort_region(Region::kCharacter)), (std::vector<double>{0, 4, 9, 14, 1, 8, 13}));
  EXPECT_EQ(columns(chars.sort_region(Region::kCharacter, 0, true)), (std::vector<double>{13, 8, 1, 14, 9, 4, 0}));
  // A large overlap allowance still keeps the ragged first line together.
  EXPECT_EQ(columns(chars.sort_region(Region::kCharacter, 0, false, 0.9)), (std::vector<double>{0, 4, 9, 14, 1, 8, 13}));
  EXPECT_EQ(columns(chars.sort_region(Region::kCharacter, 1)), (std::vector<double>{0, 1, 4, 9, 8, 14, 13}));
  // Columns that overlap by half their width are separate under a stricter allowance.
  EXPECT_EQ(columns(chars.sort_region(Region::kCharacter, 1, false, 0.6)), (std::vector<double>{0, 1, 4, 8, 9, 13, 14}));
  EXPECT_THROW(chars.sort_region(Region::kFirstPoint), ovix::exceptions::ArgumentsError);
}

TEST(RegionLogicOperation, CombinesAndCrops) {
  auto rect = [](int x, int y, int w, int h) {
    mg::MultiPolygon2i m;
    m.push_back(mg::Polygon2i{mg::Ring2i{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}});
    return m;
  };
  ovix::RegionLogicOperation op;
  EXPECT_TRUE(op.set_region1(rect(2, 2, 6, 4)));
  EXPECT_TRUE(op.set_region2(mg::MultiPolygon2f(rect(5, 3, 6, 6))));
  EXPECT_FALSE(op.set_region2(mg::MultiPolygon2f()));
  op.set_region2(rect(5, 3, 6, 6));
  const RunSet a = RunSet::rectangle(2, 2, 6, 4), b = RunSet::rectangle(5, 3, 6, 6);
  const struct {
    ovix::RegionLogicOperation::OperatorType op;
    RunSet expected;
  } cases[] = {
      {ovix::RegionLogicOperation::kUnion, RunSet::unite(a, b)},
      {ovix::RegionLogicOperation::kIntersection, RunSet::intersect(a, b)},
      {ovix::RegionLogicOperation::kDifference, RunSet::subtract(a, b)},
      {ovix::RegionLogicOperation::kSymmetricDifference, RunSet::symmetric_difference(a, b)},
  };
  Mat src(12, 12, OV_8UC1);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) src.ptr(y)[x] = static_cast<unsigned char>(y * 12 + x);
  for (const auto& c : cases) {
    op.set_operation(c.op);
    op.set_crop_image(false);
    Mat dst(3, 3, OV_8UC1), affine;
    mg::MultiPolygon2i region;
    ASSERT_TRUE(op.execute(src, dst, region, affine));
    EXPECT_TRUE(dst.empty());
    EXPECT_EQ(RunSet::from_polygons(region), c.expected) << c.op;
    // Cropped to the result's box, the rest in the fill colour.
    op.set_crop_image(true);
    op.set_keep_image_size(false);
    op.set_fill_color(ovix::Scalar(255));
    ASSERT_TRUE(op.execute(src, dst, region, affine));
    const ovix::Rect box = c.expected.bounding_box();
    ASSERT_EQ(dst.rows, box.height);
    ASSERT_EQ(dst.cols, box.width);
    EXPECT_EQ(affine.at<double>(0, 2), -box.x);
    EXPECT_EQ(affine.at<double>(1, 2), -box.y);
    for (int y = 0; y < dst.rows; ++y)
      for (int x = 0; x < dst.cols; ++x)
        EXPECT_EQ(dst.ptr(y)[x], c.expected.contains(x + box.x, y + box.y) ? src.ptr(y + box.y)[x + box.x] : 255);
    op.set_keep_image_size(true);
    ASSERT_TRUE(op.execute(src, dst, region, affine));
    EXPECT_EQ(dst.rows, 12);
    EXPECT_EQ(affine.at<double>(0, 2), 0.0);
  }
  // Nothing left to crop.
  op.set_region2(rect(40, 40, 2, 2));
  op.set_operation(ovix::RegionLogicOperation::kIntersection);
  op.set_keep_image_size(false);
  Mat dst, affine;
  mg::MultiPolygon2i region;
  EXPECT_FALSE(op.execute(src, dst, region, affine));
  EXPECT_TRUE(region.empty() && dst.empty());
  op.set_operation(static_cast<ovix::RegionLogicOperation::OperatorType>(7));
  EXPECT_FALSE(op.execute(src, dst, region, affine));
  op.set_operation(ovix::RegionLogicOperation::kUnion);
  EXPECT_THROW(op.execute(Mat(), dst, region, affine), ovix::exceptions::ArgumentsError);
}
