/*
 * Checks blob extraction and measurement against areas, counts and links worked out by hand,
 * mostly on one small scene of bright pixels (200) on dark ones (10). BlobExc is tested first as a
 * value built from rectangles, images or runs, then as the result of ExtractBlobsExc, which
 * segments an image, applies morphology, labels the parts, and filters and sorts them. The last
 * part covers ExtractBlobs, whose results live in a shared BlobHierarchies tree. Both tools keep
 * their settings from one execute to the next, so within a test each step builds on the calls
 * before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/arithm.h"
#include "ovix/blob/blob.h"
#include "ovix/core/exceptions.h"
#include "ovix/imgproc.h"
#include "ovix/region/run_set.h"
#include "ovix/shape/geometry_ops.h"
#include "support/builders.h"

namespace mg = meridex::geometry;
using ovix::BlobExc;
using ovix::ExtractBlobsExc;
using ovix::Mat;
using ovix::RunSet;

using ovix::test::image_of;

namespace {

// A ring (blob 0) around a hole holding a blob (2), a blob touching it at a corner only (3 is
// separate: 8-connected to nothing), a bar of area 10 and a square of area 4.
const std::vector<std::string> kScene = {
    "................",  //
    ".#######........",  //
    ".#.....#..####..",  //
    ".#.##..#..####..",  //
    ".#.##..#........",  //
    ".#.....#........",  //
    ".#######........",  //
    "................",  //
    "..##########....",  //
    "................",  //
    "............##..",  //
    "............##..",  //
};

TEST(BlobValue, ToMatOfARectangle) {
  // The second corner is exclusive: columns -10 .. 19 and rows -20 .. 9 make 30 by 30 pixels.
  // Without a size the matrix covers just the blob's own box, so negative coordinates are kept.
  const BlobExc blob(mg::Rect2i(mg::Point2i(-10, -20), mg::Point2i(20, 10)));
  const Mat own = blob.to_mat();
  ASSERT_EQ(own.rows, 30);
  ASSERT_EQ(own.cols, 30);
  EXPECT_EQ(ovix::count_non_zero(own), 900);
  const Mat big = blob.to_mat(ovix::Size(100, 100));
  ASSERT_EQ(big.rows, 100);
  // In an image that starts at (0, 0) only columns 0 .. 19 and rows 0 .. 9 remain, hence 20 * 10 =
  // 200.
  EXPECT_EQ(ovix::count_non_zero(big), 200);
  EXPECT_EQ(ovix::count_non_zero(big(ovix::Rect(0, 0, 20, 10))), 200);
  EXPECT_TRUE(BlobExc().to_mat().empty());
  // 65536 * 65536 is 2^32 pixels, more than a 32-bit count can hold, and has to be refused.
  EXPECT_THROW(blob.to_mat(ovix::Size(1 << 16, 1 << 16)), ovix::exceptions::ArgumentsError);
}

TEST(BlobValue, ImageFormsAndUnsupportedRoi) {
  const Mat img = image_of(kScene);
  const BlobExc all(img);
  EXPECT_EQ(all.area(), BlobExc(img, 128, 255, false).area());
  // In scan order: the ring, the block at its right, the square inside the ring, the bar and the
  // lower square.
  EXPECT_EQ(all.area(), 22 + 4 + 8 + 10 + 4);
  EXPECT_EQ(all.connect_num(), 5);
  EXPECT_EQ(all.holes_num(), 1);
  // With the last flag set the range is inverted: everything outside 0 .. 100 is taken, which is
  // again the pixels of value 200.
  EXPECT_EQ(BlobExc(img, 0, 100, true).area(), all.area());
  // A region of interest of an unsupported shape gives an empty blob and no exception, so callers
  // have to check empty().
  const BlobExc none(img, 0, 255, false, mg::LineString2f());
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.area(), 0);
  const BlobExc part(img, 128, 255, false, mg::Rect2i(mg::Point2i(0, 0), 8, 8));
  // Columns and rows 0 .. 7 hold the ring (22) and the square inside it (4); the block starts at
  // column 10 and the bar at row 8.
  EXPECT_EQ(part.area(), 26);
  EXPECT_EQ(part.get_mean_gray_val(), 200);
  // Pixel (x, y) holds the points within half a pixel of (x, y).
  EXPECT_TRUE(all.cover_point(ovix::Point2f(0.5f, 1.4f)));
  // A half rounds up: x = 1.5 belongs to column 2, so this is hole pixel (2, 2). Rounded down it
  // would be (1, 2), which is on the ring.
  EXPECT_FALSE(all.cover_point(ovix::Point2f(1.5f, 1.9f)));
  EXPECT_FALSE(all.cover_point(ovix::Point2f(2.0f, 2.0f)));
}

TEST(BlobValue, MeasuresOfARectangle) {
  const BlobExc b(mg::Rect2i(mg::Point2i(2, 3), 8, 4));
  EXPECT_EQ(b.area(), 32);
  // Columns 2 .. 9 and rows 3 .. 6: every centre lies at the mean of the pixel indices.
  EXPECT_FLOAT_EQ(b.get_mass_center().x, 5.5f);
  EXPECT_FLOAT_EQ(b.get_mass_center().y, 4.5f);
  EXPECT_FLOAT_EQ(b.get_geom_center().x, 5.5f);
  EXPECT_FLOAT_EQ(b.get_geom_center().y, 4.5f);
  EXPECT_NEAR(b.get_min_area_rect().center.x, 5.5f, 1e-4);
  EXPECT_NEAR(b.get_min_area_rect().center.y, 4.5f, 1e-4);
  EXPECT_NEAR(b.get_min_enclosing_circle().center.x, 5.5f, 1e-4);
  EXPECT_NEAR(b.get_min_enclosing_circle().center.y, 4.5f, 1e-4);
  // Only y is compared, since a circle of radius 2 can slide along the longer side and its x is
  // not unique.
  EXPECT_NEAR(b.get_max_inscribed_circle().center.y, 4.5f, 1e-3);
  // The variance of n successive integers is (n * n - 1) / 12: 5.25 for the 8 columns and 1.25 for
  // the 4 rows.
  EXPECT_DOUBLE_EQ(b.get_x_moment(), (64.0 - 1) / 12);
  EXPECT_DOUBLE_EQ(b.get_y_moment(), (16.0 - 1) / 12);
  EXPECT_FLOAT_EQ(b.get_angle().radian, 0.0f);
  // The boundary length counts pixel edges, 2 * (8 + 4) = 24. The perimeter below cuts each
  // corner: two half edges give way to one diagonal of sqrt(0.5), so 24 becomes 20 + 4 *
  // sqrt(0.5), about 22.83.
  EXPECT_EQ(b.get_boundary_length(), 24);
  EXPECT_NEAR(b.get_perimeter(), 20 + 4 * std::sqrt(0.5), 1e-12);
  EXPECT_DOUBLE_EQ(b.get_convexity(), 1.0);
  EXPECT_NEAR(b.get_rectangularity(), 1.0, 1e-6);
  EXPECT_EQ(b.get_contour().size(), 4u);
  EXPECT_EQ(b.get_inner_points().size(), 32u);
  const mg::Rect2i box = b.get_bbox();
  EXPECT_EQ(box.min_corner.x, 2);
  EXPECT_EQ(box.size.w, 8u);
  // The circle encloses whole pixels and not just their centres, so its radius is half the
  // diagonal of the full 8 by 4 rectangle.
  EXPECT_NEAR(b.get_min_enclosing_circle().radius, std::hypot(4.0, 2.0), 1e-4);
  EXPECT_NEAR(b.get_max_inscribed_circle().radius, 2.0, 1e-3);
  // A diagonal bar points down the y axis at +45 degrees (y down).
  std::vector<ovix::Run> runs;
  for (int k = 0; k < 30; ++k) runs.push_back({k, k, k + 3});
  EXPECT_NEAR(BlobExc(RunSet(runs)).get_angle().radian, M_PI / 4, 0.01);
}

// A blob's shape features are those of its outline as a polygon, holes included: one
// definition for blobs, regions and geometries.
TEST(BlobValue, ShapeFeaturesAreThoseOfItsOutline) {
  const std::vector<std::vector<std::string>> shapes = {
      {"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"},  // frame
      {"##......", "##......", "##......", "##......", "########", "########"},      // L
      {"...#...", "..###..", ".#####.", "#######", ".#####.", "..###..", "...#..."},  // diamond
      {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."},  // disc
  };
  for (const std::vector<std::string>& rows : shapes) {
    const BlobExc b(image_of(rows));
    const mg::Polygon2i outline = b.get_region();
    EXPECT_NEAR(b.get_circularity(), ovix::circularity(outline), 1e-12) << rows[0];
    EXPECT_NEAR(b.get_compactness(), ovix::compactness(outline), 1e-12) << rows[0];
    EXPECT_NEAR(b.get_rectangularity(), ovix::rectangularity(outline), 1e-12) << rows[0];
    EXPECT_NEAR(b.get_convexity(), ovix::convexity(outline), 1e-12) << rows[0];
    double distance = 0, sigma = 0, round = 0, sides = 0;
    ASSERT_TRUE(ovix::roundness(outline, distance, sigma, round, sides));
    EXPECT_NEAR(b.get_roundness(), round, 1e-12) << rows[0];
    mg::Radian angle;
    ASSERT_TRUE(ovix::orientation(outline, angle));
    // An axis has no direction, so angles that differ by pi are equal; the remainder folds the
    // difference into -pi/2 .. pi/2 before it is compared with 0.
    EXPECT_NEAR(std::remainder(b.get_angle().radian - angle.radian, M_PI), 0.0, 1e-6) << rows[0];
  }
  // The frame: area 40, boundary 28 + 12; its moment rectangle is the centred square of area 40,
  // which holds the frame's hole and 31 of its 40 pixels.
  const BlobExc frame(image_of(shapes[0]));
  // Boundary squared over 4 * pi * area, with the edges of the hole counted in the boundary: about
  // 3.18, where a full disc would have 1.
  EXPECT_NEAR(frame.get_compactness(), 40.0 * 40.0 / (4 * M_PI * 40), 1e-12);
  // Area over that of the circle around the centre through the farthest outline point, here a
  // corner of the 7 by 7 square at squared distance 2 * 3.5 * 3.5 = 24.5.
  EXPECT_NEAR(frame.get_circularity(), 40 / (M_PI * 2 * 3.5 * 3.5), 1e-12);
  // The pixels in just one of the two shapes number 40 + 40 - 62 = 18, so the result is 1 - 18 /
  // 40 = 0.55.
  EXPECT_NEAR(frame.get_rectangularity(), 1 - (40 + 40 - 2 * 31.0) / 40, 1e-12);
}

TEST(BlobValue, SetOperationsMorphologyAndFilling) {
  // The squares overlap in columns and rows 3 .. 5, 9 pixels: each difference is 36 - 9 = 27 and
  // the union 72 - 9 = 63.
  const BlobExc a(mg::Rect2i(mg::Point2i(0, 0), 6, 6)), b(mg::Rect2i(mg::Point2i(3, 3), 6, 6));
  BlobExc dst;
  BlobExc::blob_difference(a, b, dst);
  EXPECT_EQ(dst.area(), 27);
  BlobExc::blob_difference(b, a, dst);
  EXPECT_EQ(dst.area(), 27);
  BlobExc::blob_symm_difference(a, a, dst);
  EXPECT_TRUE(dst.empty());
  BlobExc::blob_union({a, b}, dst);
  EXPECT_EQ(dst.area(), 63);
  BlobExc::blob_intersection({a, b}, dst);
  EXPECT_EQ(dst.area(), 9);
  BlobExc::blob_complement(a, dst, ovix::Range(0, 10), ovix::Range(0, 10));
  EXPECT_EQ(dst.area(), 64);
  EXPECT_EQ(a.area(), 36);
  BlobExc c = a.clone();
  // Without ranges the scene is the blob's own bounding box, which a rectangle fills, so nothing
  // is left. The clone keeps a unchanged.
  c.complement();
  EXPECT_TRUE(c.empty());
  // Scenes from ranges near the int limits: reversed ones are empty, wide ones are measured in
  // 64 bits, and scenes of more rows or columns than a region can hold are refused.
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  BlobExc::blob_complement(a, dst, ovix::Range(19, kMin), ovix::Range(0, 10));
  EXPECT_TRUE(dst.empty());
  // The default row range stands for the blob's own 6 rows. The column range is 2^31 - 1 wide, so
  // the area passes the int range and is returned as a double.
  BlobExc::blob_complement(a, dst, ovix::Range(), ovix::Range(-(1 << 30), (1 << 30) - 1));
  EXPECT_DOUBLE_EQ(dst.area(), 6 * 2147483647.0 - 36);
  EXPECT_THROW(BlobExc::blob_complement(a, dst, ovix::Range(0, kMax), ovix::Range()), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(a.clone().complement(ovix::Range(), ovix::Range(kMin, kMax)), ovix::exceptions::ArgumentsError);
  EXPECT_EQ(a.area(), 36);
  BlobExc view = a;  // a handle on the same blob
  // Copying a BlobExc shares its data, so an in-place operation on view changes a too; clone() is
  // what separates them.
  view.intersection_with(b);
  EXPECT_EQ(a.area(), 9);

  BlobExc ring(mg::Rect2i(mg::Point2i(0, 0), 7, 7));
  BlobExc hole(mg::Rect2i(mg::Point2i(2, 2), 3, 3));
  // The destination is also the first operand, so the inputs must be read before the result
  // replaces them.
  BlobExc::blob_difference(ring, hole, ring);
  EXPECT_EQ(ring.holes_num(), 1);
  // The limits apply to the area of a hole. This one has 9 pixels, below 10, and stays open; with
  // the default limits it is filled. fill_up(9) below shows that the lower limit is inclusive.
  BlobExc::blob_fill_up(ring, dst, 10, 20);
  EXPECT_EQ(dst.area(), 40);
  BlobExc::blob_fill_up(ring, dst);
  EXPECT_EQ(dst.area(), 49);
  ring.fill_up(9);
  EXPECT_EQ(ring.area(), 49);
  // A 3 by 3 erosion takes one pixel off each side, so 7 by 7 becomes 5 by 5.
  ring.morphology(ovix::kMorphologyErode, ovix::kMorphologyRect, ovix::Size(3, 3));
  EXPECT_EQ(ring.area(), 25);
  EXPECT_THROW(ring.morphology(ovix::kMorphologyGradient, ovix::kMorphologyRect, ovix::Size(3, 3)),
               ovix::exceptions::ArgumentsError);
}

TEST(BlobValue, ConnectionKinds) {
  const BlobExc all(image_of(kScene));
  std::vector<BlobExc> parts;
  all.connection(parts);
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].area(), 22);
  // Parents and children are positions in parts, numbered by first pixel in scan order. Holes are
  // not listed in this mode, so the inner square links straight to the ring.
  EXPECT_EQ(parts[0].all_children(), std::vector<int>{2});
  EXPECT_EQ(parts[2].parent(), 0);
  all.connection(parts, ovix::kBlobAndHole);
  ASSERT_EQ(parts.size(), 6u);
  EXPECT_EQ(parts[1].label(), 0);  // the hole, first pixel (2, 2)
  EXPECT_EQ(parts[1].parent(), 0);
  // With holes listed, every later position moves up by one and the inner square, now 3, hangs
  // below the hole instead of the ring.
  EXPECT_EQ(parts[3].parent(), 1);
  all.connection(parts, ovix::kAllBlobs, ovix::Range(0, 12), ovix::Range(0, 16));
  EXPECT_EQ(parts.size(), 7u);  // the background around everything as well
  EXPECT_EQ(parts[0].label(), 0);
  all.connection(parts, ovix::kSingleWholeImageBlob);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].area(), all.area());
}

TEST(BlobTool, FiltersSortRoiAndIndices) {
  const Mat img = image_of(kScene);
  ExtractBlobsExc tool;
  tool.set_segment_thresh(128);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 5);
  // Both bounds are inclusive, so equal ones select an exact area. Only the bar has 10 pixels.
  tool.add_filter(ExtractBlobsExc::kArea, 10.0, 10.0);
  ASSERT_TRUE(tool.execute(img));
  ASSERT_EQ(tool.blob_count(), 1);
  EXPECT_EQ(tool.get_all_blobs()[0].area(), 10);
  // blob_count() leaves filtered blobs out, but get_blob() still indexes all five, so the valid
  // ids here are 0 .. 4 although the count is 1.
  EXPECT_TRUE(tool.get_blob(4).filtered());
  EXPECT_THROW(tool.get_blob(5), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(tool.get_blob(-1), ovix::exceptions::ArgumentsError);
  tool.clear_filters();
  tool.set_sort(ExtractBlobsExc::kArea);
  ASSERT_TRUE(tool.execute(img));
  std::vector<double> areas;
  for (const BlobExc& b : tool.get_all_blobs()) areas.push_back(b.area());
  // Sorting by area runs from large to small by default.
  EXPECT_EQ(areas, (std::vector<double>{22, 10, 8, 4, 4}));
  // Links follow the new ids: the small square inside the ring.
  const BlobExc& ring = tool.get_blob(0);
  ASSERT_EQ(ring.children_count(), 1);
  EXPECT_EQ(tool.get_blob(ring.first_child()).parent(), 0);
  // Column 3 tells the inner square from the other blob of area 4, which starts at column 12.
  EXPECT_EQ(tool.get_blob(ring.first_child()).get_bbox().min_corner.x, 3);
  // Empty and outside regions of interest.
  EXPECT_TRUE(tool.execute(img, mg::Rect2i(mg::Point2i(3, 3), 0, 0)));
  EXPECT_EQ(tool.blob_count(), 0);
  // A region that lies wholly outside the image throws, an empty one gives no blobs, and an image
  // that is empty or of the wrong type makes execute return false.
  EXPECT_THROW(tool.execute(img, mg::Rect2i(mg::Point2i(100, 3), 5, 5)), ovix::exceptions::ArgumentsError);
  EXPECT_FALSE(tool.execute(Mat(4, 4, OV_8UC3)));
  EXPECT_FALSE(tool.execute(Mat()));
}

TEST(BlobTool, FillUpMorphologyGrayValuesAndOutputs) {
  const Mat img = image_of(kScene);
  ExtractBlobsExc tool;
  tool.set_fill_up(true);
  tool.set_cal_gray_val(true);
  ASSERT_TRUE(tool.execute(img));
  ASSERT_EQ(tool.blob_count(), 4);  // the inner square merges into the filled ring
  // Filling adds the 16 hole pixels and the square to the ring, 22 + 16 + 4 = 42. The gray minimum
  // of 10 below comes from those hole pixels.
  EXPECT_EQ(tool.get_blob(0).area(), 42);
  EXPECT_EQ(tool.get_blob(0).get_mean_gray_val(), tool.get_blob(0).get_mean_gray_val(img));
  EXPECT_EQ(tool.get_blob(0).get_min_gray_val(), 10);
  // Called without an argument, both setters switch their option off; the mean then reads -1
  // because it was not computed.
  tool.set_fill_up();
  tool.set_cal_gray_val();
  // Opening with a 3 by 1 element removes horizontal runs shorter than three pixels.
  tool.add_morph_ops(ovix::kMorphologyOpen, ovix::kMorphologyRect, ovix::Size(3, 1));
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.get_blob(0).get_mean_gray_val(), -1);
  std::vector<double> areas;
  for (const BlobExc& b : tool.get_all_blobs()) areas.push_back(b.area());
  // The ring's sides and both small squares go; its top and bottom rows stay.
  EXPECT_EQ(areas, (std::vector<double>{7, 8, 7, 10}));
  Mat drawn;
  tool.draw_blob(drawn);
  EXPECT_EQ(ovix::count_non_zero(drawn), 32);
  // The second argument picks one blob by its id, here the bar.
  tool.draw_blob(drawn, 3);
  EXPECT_EQ(ovix::count_non_zero(drawn), 10);
  mg::MultiPolygon2i polygons;
  EXPECT_TRUE(tool.to_multipolygon(polygons));
  EXPECT_EQ(polygons.size(), 4u);
  EXPECT_EQ(tool.get_contours().size(), 4u);
  // Operations add up and are checked only by execute, so the call that adds an unsupported one
  // succeeds.
  tool.add_morph_ops(ovix::kMorphologyGradient, ovix::kMorphologyRect, ovix::Size(3, 3));
  EXPECT_THROW(tool.execute(img), ovix::exceptions::ArgumentsError);
}

TEST(BlobTool, SegmentationsAndConnectivity) {
  const Mat img = image_of(kScene);
  ExtractBlobsExc tool;
  tool.set_segment_thresh(-1);  // Otsu splits 10 from 200
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 5);
  tool.set_segment_thresh(128, true);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 2);  // the background and the ring's hole
  // No pixel lies between 100 and 150. Finding nothing is still a success, with a count of 0.
  tool.set_segment_thresh_range(100, 150);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 0);
  // The scene has mean 57.5 and deviation about 82, so one deviation to each side takes in 10 but
  // not 200. Inverted, it leaves the bright pixels.
  tool.set_segment_mean_std_dev(1.0, 1.0, true);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 5);
  tool.set_segment_adaptive(5, -20);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_GT(tool.blob_count(), 0);
  // The setter accepts an even window size and execute refuses it, so the segmentation is replaced
  // below before the tool runs again.
  tool.set_segment_adaptive(4);
  EXPECT_THROW(tool.execute(img), ovix::exceptions::ArgumentsError);
  tool.set_segment_thresh(128);
  tool.set_connectivity_type(ovix::kBlobAndHole);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 6);
  tool.set_connectivity_type(ovix::kAllBlobs);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 7);
  tool.set_connectivity_type(ovix::kSingleWholeImageBlob);
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 1);
  // A value outside the enumeration behaves like the default kind, with blobs only.
  tool.set_connectivity_type(static_cast<ovix::BlobConnectivityType>(7));
  ASSERT_TRUE(tool.execute(img));
  EXPECT_EQ(tool.blob_count(), 5);
}

TEST(BlobTool, AgreesWithConnectedComponentsOnRandomImages) {
  std::mt19937 rng(5);
  Mat img(120, 150, OV_8UC1);
  for (int y = 0; y < img.rows; ++y)
    for (int x = 0; x < img.cols; ++x) img.ptr(y)[x] = static_cast<unsigned char>(rng() % 256);
  Mat labels, stats, centroids;
  Mat fg;
  // A pixel passes when it is above 127, which matches the tool's default range from 128 up;
  // another limit would give the two sides different foregrounds.
  ovix::threshold(img, fg, 127, 255, ovix::kThresholdBinary);
  const int n = ovix::connected_components_with_stats(fg, labels, stats, centroids, 8, OV_32S);
  ExtractBlobsExc tool;
  ASSERT_TRUE(tool.execute(img));
  // Label 0 is the background, so label k matches blob k - 1. This also needs both sides to number
  // the components in the same order.
  ASSERT_EQ(tool.blob_count(), n - 1);
  for (int k = 1; k < n; ++k) {
    const BlobExc& b = tool.get_blob(k - 1);
    EXPECT_EQ(b.area(), stats.at<int>(k, 4));
    EXPECT_EQ(b.get_bbox().min_corner.x, stats.at<int>(k, 0));
    EXPECT_EQ(b.get_bbox().min_corner.y, stats.at<int>(k, 1));
    EXPECT_NEAR(b.get_mass_center().x, centroids.at<double>(k, 0), 1e-4);
    EXPECT_NEAR(b.get_mass_center().y, centroids.at<double>(k, 1), 1e-4);
  }
}

}  // namespace

namespace {

using ovix::Blob;
using ovix::BlobHierarchies;
using ovix::ExtractBlobs;

TEST(FirstGenerationBlobs, MorphologySteps) {
  std::vector<ExtractBlobs::MorphOpType> ops{ExtractBlobs::kDilate3x1};
  // Steps are appended, so the one already in the list stays in front. Two 3 by 3 steps reach as
  // far as one of 5 by 5, and opening needs both erosions before the first dilation.
  EXPECT_TRUE(ExtractBlobs::get_morph_ops_vec(ops, ExtractBlobs::kOpen, ovix::Size(5, 5)));
  EXPECT_EQ(ops, (std::vector<ExtractBlobs::MorphOpType>{ExtractBlobs::kDilate3x1, ExtractBlobs::kErode3x3,
                                                         ExtractBlobs::kErode3x3, ExtractBlobs::kDilate3x3,
                                                         ExtractBlobs::kDilate3x3}));
  ops.clear();
  EXPECT_TRUE(ExtractBlobs::get_morph_ops_vec(ops, ExtractBlobs::kErode, ovix::Size(1, 3)));
  EXPECT_EQ(ops, std::vector<ExtractBlobs::MorphOpType>{ExtractBlobs::kErode1x3});
  // An even size cannot be built from steps of 3, and kErode3x3 is already a single step and not
  // an operation to split up; both give false.
  EXPECT_FALSE(ExtractBlobs::get_morph_ops_vec(ops, ExtractBlobs::kErode, ovix::Size(4, 4)));
  EXPECT_FALSE(ExtractBlobs::get_morph_ops_vec(ops, ExtractBlobs::kErode3x3, ovix::Size(3, 3)));
}

TEST(FirstGenerationBlobs, HierarchiesOutliveTheToolAndHoldTheTree) {
  std::shared_ptr<BlobHierarchies> h;
  {
    ExtractBlobs tool;
    EXPECT_EQ(tool.get_blob_hierarchies(), nullptr);
    tool.set_minimum_area(3);
    ASSERT_TRUE(tool.execute(image_of(kScene), mg::Rect2i(mg::Point2i(0, 0), 16, 12)));
    h = tool.get_blob_hierarchies();
    // A second run on a black image must not touch the tree taken from the first, and neither may
    // the end of the tool's scope.
    ASSERT_TRUE(tool.execute(Mat(5, 5, OV_8UC1, ovix::Scalar(0)), mg::Rect2i(mg::Point2i(0, 0), 5, 5)));
  }
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->minimum_blob_area(), 3);
  ASSERT_EQ(h->blob_count(), 6);  // five blobs and the ring's hole
  const Blob::Ptr ring = h->first_top();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->id(), 1);
  EXPECT_EQ(ring->area(), 22);
  EXPECT_EQ(ring->label(), 1);
  EXPECT_EQ(ring->parent(), nullptr);
  const Blob::Ptr hole = ring->first_child();
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->label(), 0);
  // The hole is 5 by 4 pixels less the 4 of the square inside it.
  EXPECT_EQ(hole->area(), 16);
  EXPECT_EQ(hole->first_child()->area(), 4);
  EXPECT_EQ(hole->first_child()->parent()->id(), hole->id());
  EXPECT_EQ(h->last_top()->get_bbox().min_corner.x, 12);
  // Ids run from 1 to blob_count() in this generation, and an id outside that range gives a null
  // pointer instead of an exception.
  EXPECT_EQ(h->get_blob(0), nullptr);
  EXPECT_EQ(h->get_blob(7), nullptr);
  EXPECT_EQ(h->get_blob(1)->get_avg_gray_val(), 200);
  EXPECT_EQ(Blob().area(), 0);
  EXPECT_TRUE(Blob().empty());
  mg::MultiPolygon2i polygons;
  EXPECT_TRUE(h->to_multipolygon(polygons));
  // The hole counts as a blob in the tree, but it is neither a polygon of its own nor drawn, hence
  // 5 polygons and 48 pixels.
  EXPECT_EQ(polygons.size(), 5u);
  Mat drawn;
  EXPECT_TRUE(h->draw_blob(drawn));
  EXPECT_EQ(ovix::count_non_zero(drawn), 48);
  h->set_filter(BlobHierarchies::kArea, 5, 100);
  // The pointers were taken before the filter was set and still show its effect, so they refer to
  // the blobs in the tree and not to copies.
  EXPECT_FALSE(ring->filtered());
  EXPECT_TRUE(hole->first_child()->filtered());
  h->sort(BlobHierarchies::kArea, false);
  EXPECT_EQ(h->get_all_blobs().front()->area(), 22);
  EXPECT_EQ(h->get_contours().size(), 6u);
  // The elongation is the square of the ratio of the two moments, so its root is compared.
  EXPECT_NEAR(ring->get_max_moment() / ring->get_min_moment(), std::sqrt(ring->get_elongation()), 1e-9);
}

}  // namespace
