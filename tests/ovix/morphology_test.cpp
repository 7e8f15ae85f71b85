/*
 * Checks erosion, dilation, the operations built on them, hit-or-miss and thinning against slow,
 * plain computations of the same results. For the extrema, reference() scans the element about one
 * pixel, and the tests compare it with each pixel and channel of the output. Their sources are
 * regions cut from larger images, so rows are not adjacent in memory and real pixels lie beyond
 * the region's edge. For thinning, thinned() works out the whole expected picture from a vector of
 * zeros and ones. The thread count outlives the call that sets it, so the tests that change it end
 * by setting it back to -1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cfloat>
#include <random>
#include <vector>

#include "core/detail/depth.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::Point;
using ovix::test::at;

namespace {

// Minimum (or maximum) under the element's non-zero entries, outside pixels from the border rule.
double reference(const Mat& src, const Mat& k, Point a, int y, int x, int c, bool erode, ovix::BorderTypes border,
                 double border_value) {
  // Starts beyond the values the tests use, so the first entry read replaces it. An element
  // without a non-zero entry would return this start value.
  double best = erode ? 1e300 : -1e300;
  for (int i = 0; i < k.rows; ++i) {
    for (int j = 0; j < k.cols; ++j) {
      if (!k.data[static_cast<size_t>(i) * k.step.p[0] + static_cast<size_t>(j)]) continue;
      // The element is laid down unmirrored for dilation as well as erosion. With 4 x 3 entries
      // and anchor (0, 2), pixel (x, y) takes columns x to x + 3 and rows y - 2 to y.
      const int sy = ovix::border_interpolate(y + i - a.y, src.rows, border);
      const int sx = ovix::border_interpolate(x + j - a.x, src.cols, border);
      // A negative index means that the border rule has no source pixel, as with the constant
      // border; one such coordinate is enough to take border_value.
      const double v = sy < 0 || sx < 0 ? border_value : at(src, sy, sx * src.channels() + c);
      best = erode ? std::min(best, v) : std::max(best, v);
    }
  }
  return best;
}

TEST(Morphology, ErodeAndDilateAgainstDirectExtrema) {
  const Mat cross = ovix::get_structuring_element(ovix::kMorphologyCross, ovix::Size(5, 3), Point(1, 1));
  const Mat rect = ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(4, 3));
  const Mat ellipse = ovix::get_structuring_element(ovix::kMorphologyEllipse, ovix::Size(7, 5));
  struct KernelCase {
    const Mat* k;
    Point anchor;
  };
  // Anchor (0, 2) is the bottom left entry of the 4 x 3 element, so an implementation that centred
  // or mirrored it would read other pixels. Point(-1, -1) asks for the centre.
  const KernelCase kernels[] = {{&cross, Point(-1, -1)}, {&rect, Point(0, 2)}, {&ellipse, Point(-1, -1)}};
  for (int type : {OV_8UC1, OV_16SC3, OV_32FC1, OV_64FC2}) {
    const Mat big = ovix::test::random_integers(19, 23, type, static_cast<unsigned>(type), 200, -50);
    // The edge of this 17 x 19 region counts as the image border: reference() folds indices by the
    // region's size, so the pixels of big around it must not reach the result.
    const Mat src = big(ovix::Range(1, 18), ovix::Range(2, 21));
    for (const KernelCase& kc : kernels) {
      for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect101}) {
        for (bool erode : {true, false}) {
          Mat dst;
          // The 7 must match the last argument of reference() below, which applies it to each
          // channel. The other two borders fold indices back inside and never use it.
          const ovix::Scalar value = border == ovix::kBorderConstant ? ovix::Scalar(7, 0) : ovix::morphology_default_border_value();
          if (erode) {
            ovix::erode(src, dst, *kc.k, kc.anchor, 1, border, value);
          } else {
            ovix::dilate(src, dst, *kc.k, kc.anchor, 1, border, value);
          }
          // The centre is the size halved and rounded down, (3, 2) for the 7 x 5 ellipse; for an
          // even size it falls on the later of the two middle entries.
          const Point a = kc.anchor.x < 0 ? Point(kc.k->cols / 2, kc.k->rows / 2) : kc.anchor;
          for (int y = 0; y < src.rows; ++y) {
            for (int x = 0; x < src.cols; ++x) {
              for (int c = 0; c < src.channels(); ++c) {
                ASSERT_EQ(at(dst, y, x * src.channels() + c), reference(src, *kc.k, a, y, x, c, erode, border, 7))
                    << "type " << type << " border " << border << " erode " << erode << " at " << y << "," << x;
              }
            }
          }
        }
      }
    }
  }
}

// Elements wider and taller than a few pixels (windows of non-power-of-two sizes, rows of several
// runs), on images taller than one strip of rows, at several thread counts.
TEST(Morphology, LargeElementsOnTallImagesAgainstDirectExtrema) {
  Mat gaps(5, 9, OV_8UC1, ovix::Scalar(1, 0));
  // Clearing columns 2, 3 and 7 of row 2 leaves the runs 0 to 1, 4 to 6 and 8.
  for (int x : {2, 3, 7}) gaps.data[2 * gaps.step.p[0] + static_cast<size_t>(x)] = 0;  // row of three runs
  gaps.data[0] = 0;
  const Mat rect = ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(13, 11));
  const Mat line = ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(2, 17));
  const Mat ellipse = ovix::get_structuring_element(ovix::kMorphologyEllipse, ovix::Size(15, 15));
  const Mat big = ovix::test::random_integers(160, 47, OV_8UC1, 5, 200, -50);
  const Mat src = big(ovix::Range(3, 157), ovix::Range(1, 44));
  const Mat* const kernels[] = {&gaps, &rect, &line, &ellipse};
  for (const Mat* k : kernels) {
    for (int threads : {1, 3}) {
      ovix::set_num_threads(threads);
      for (bool erode : {true, false}) {
        Mat dst;
        if (erode) {
          // One anchor serves all four elements, so it has to fit the narrowest and the shortest:
          // column 1 is the last of the 2 x 17 line, and row 3 exists in the five rows of gaps. It
          // is off centre for each of them; the line reaches 3 rows up and 13 down.
          ovix::erode(src, dst, *k, Point(1, 3), 1, ovix::kBorderReflect101);
        } else {
          ovix::dilate(src, dst, *k, Point(1, 3), 1, ovix::kBorderReflect101);
        }
        for (int y = 0; y < src.rows; ++y) {
          for (int x = 0; x < src.cols; ++x) {
            ASSERT_EQ(at(dst, y, x), reference(src, *k, Point(1, 3), y, x, 0, erode, ovix::kBorderReflect101, 0))
                << k->rows << "x" << k->cols << " threads " << threads << " erode " << erode << " at " << y << "," << x;
          }
        }
      }
    }
  }
  ovix::set_num_threads(-1);
}

TEST(Morphology, DefaultBorderIterationsAndOperations) {
  const Mat src = ovix::test::random_integers(12, 15, OV_8UC1, 3, 200, -50);
  Mat once, twice, e2;
  // The default border never wins: with a 3 x 3 element, twice is the 5 x 5 element once.
  ovix::erode(src, once, Mat(), Point(-1, -1), 2);
  // Each 3 x 3 pass reaches one pixel to every side, so two passes reach two, which is the reach
  // of a 5 x 5 element.
  ovix::erode(src, e2, ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(5, 5)));
  EXPECT_EQ(0, std::memcmp(once.data, e2.data, once.total()));
  ovix::dilate(src, twice, Mat(), Point(-1, -1), 2);
  ovix::dilate(src, e2, ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(5, 5)));
  EXPECT_EQ(0, std::memcmp(twice.data, e2.data, twice.total()));
  // Gradient is dilation minus erosion; top hat src minus opening.
  Mat d, e, g, open, top;
  ovix::dilate(src, d, Mat());
  ovix::erode(src, e, Mat());
  ovix::morphology(src, g, ovix::kMorphologyGradient, Mat());
  ovix::morphology(src, open, ovix::kMorphologyOpen, Mat());
  ovix::morphology(src, top, ovix::kMorphologyTopHat, Mat());
  for (size_t i = 0; i < src.total(); ++i) {
    // The right-hand side is computed in int, so a difference that had wrapped round in 8 bits
    // would not match. It cannot be negative, because the element holds its own anchor and
    // dilation is then at least erosion.
    ASSERT_EQ(g.data[i], d.data[i] - e.data[i]);
    ASSERT_EQ(top.data[i], src.data[i] - open.data[i]);
    ASSERT_LE(open.data[i], src.data[i]);
  }
  // In place, into a region of a larger matrix: the region keeps its place.
  Mat canvas(20, 20, OV_8UC1, ovix::Scalar(9, 0));
  // Has src's own size, 12 rows by 15 columns, so the result fits the region exactly.
  Mat roi = canvas(ovix::Range(2, 14), ovix::Range(3, 18));
  ovix::dilate(src, roi, Mat());
  // Byte 2 * 20 + 3 = 43 of canvas: the result must be written there and not into a new buffer.
  EXPECT_EQ(roi.data, canvas.data + 2 * 20 + 3);
  // Compares the first row only, since five more pixels of canvas follow each 15 of the region.
  EXPECT_EQ(0, std::memcmp(roi.data, d.data, 15));
  EXPECT_EQ(canvas.data[0], 9);
  EXPECT_THROW(ovix::erode(src, e, Mat(), Point(-1, -1), 1, ovix::kBorderWrap), ovix::exceptions::ArgumentsError);
  // The empty element stands for 3 x 3, whose columns are 0 to 2, so an anchor in column 3 lies
  // just outside.
  EXPECT_THROW(ovix::erode(src, e, Mat(), Point(3, 0)), ovix::exceptions::ArgumentsError);
}

TEST(Morphology, HitMissElementsAndSkeleton) {
  Mat img(7, 7, OV_8UC1, ovix::Scalar(0, 0));
  img.data[3 * 7 + 3] = 255;  // an isolated point
  img.data[1 * 7 + 1] = 255;
  img.data[1 * 7 + 2] = 255;  // a pair
  Mat k(3, 3, OV_32SC1, ovix::Scalar(-1, 0));
  reinterpret_cast<int*>(k.data)[4] = 1;  // a foreground centre with background all around
  Mat hits;
  ovix::morphology(img, hits, ovix::kMorphologyHitMiss, k);
  // Index 24 is 3 * 7 + 3, the isolated point. Each point of the pair has the other as a neighbour
  // where the element demands background, so neither is a hit.
  for (int i = 0; i < 49; ++i) EXPECT_EQ(hits.data[i], i == 24 ? 255 : 0) << i;

  const Mat cross = ovix::get_structuring_element(ovix::kMorphologyCross, ovix::Size(3, 3));
  const uint8_t want_cross[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
  EXPECT_EQ(0, std::memcmp(cross.data, want_cross, 9));
  const Mat disc = ovix::get_structuring_element(ovix::kMorphologyEllipse, ovix::Size(5, 5));
  // The rows match half widths of sqrt(4 - dy * dy), rounded: 0 at dy = 2, 1.73 to 2 at dy = 1,
  // and 2 in the middle.
  const uint8_t want_disc[25] = {0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0};
  EXPECT_EQ(0, std::memcmp(disc.data, want_disc, 25));

  Mat bar(9, 20, OV_8UC1, ovix::Scalar(0, 0)), skel;
  for (int y = 2; y < 7; ++y) {
    for (int x = 2; x < 18; ++x) bar.data[y * 20 + x] = 255;
  }
  ASSERT_TRUE(ovix::skeleton(bar, skel));
  int on = 0;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 20; ++x) {
      if (!skel.data[y * 20 + x]) continue;
      ++on;
      EXPECT_TRUE(bar.data[y * 20 + x]);  // inside the shape
    }
  }
  // The bar is 16 columns by 5 rows, 80 pixels. Its middle line has at most 16, and thinning may
  // shorten the ends, hence a range and not an exact count.
  EXPECT_GT(on, 8);
  EXPECT_LT(on, 20);  // a thin line, not the bar
  EXPECT_FALSE(ovix::skeleton(Mat(3, 3, OV_16UC1), skel));
}

// Rectangles and lines of many heights against the direct extrema: heights that do and do not
// divide the rows, taller than the image, a single row or column, on every depth and on a region
// of a larger image with an odd width.
TEST(Morphology, RectanglesOfAnyHeightAgainstDirectExtrema) {
  // Width comes first. The region has 44 rows, so the 33 x 64 element, anchored at row 32, passes
  // both edges at once for many pixels: at y = 20 it covers rows -12 to 51.
  const ovix::Size sizes[] = {{1, 1}, {5, 1}, {3, 1}, {1, 2},  {3, 2},   {1, 7},  {3, 3},
                              {9, 2}, {3, 4}, {2, 8}, {7, 31}, {40, 45}, {33, 64}};
  for (int type : {OV_8UC1, OV_8UC3, OV_8SC1, OV_16UC2, OV_16SC1, OV_32SC1, OV_32FC1, OV_64FC1}) {
    const Mat big = ovix::test::random_integers(50, 41, type, static_cast<unsigned>(type) + 100, 200, -50);
    const Mat src = big(ovix::Range(3, 47), ovix::Range(2, 39));  // 44 x 37
    for (const ovix::Size& size : sizes) {
      const Mat k = ovix::get_structuring_element(ovix::kMorphologyRect, size);
      for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReplicate}) {
        for (bool erode : {true, false}) {
          const ovix::Scalar value =
              border == ovix::kBorderConstant ? ovix::Scalar(3, 0) : ovix::morphology_default_border_value();
          Mat dst;
          if (erode) {
            ovix::erode(src, dst, k, Point(-1, -1), 1, border, value);
          } else {
            ovix::dilate(src, dst, k, Point(-1, -1), 1, border, value);
          }
          const Point a(size.width / 2, size.height / 2);
          for (int y = 0; y < src.rows; ++y) {
            for (int x = 0; x < src.cols; ++x) {
              for (int c = 0; c < src.channels(); ++c) {
                ASSERT_EQ(at(dst, y, x * src.channels() + c), reference(src, k, a, y, x, c, erode, border, 3))
                    << "type " << type << " element " << size.width << "x" << size.height << " border " << border
                    << " erode " << erode << " at " << y << "," << x << "," << c;
              }
            }
          }
        }
      }
    }
  }
}

// Images large enough to be cut into several bands give the same bytes on any number of threads.
TEST(Morphology, ResultsDoNotDependOnTheThreadCount) {
  const Mat src = ovix::test::random_integers(1500, 700, OV_8UC1, 13, 200, -50);
  const Mat rect = ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(9, 7));
  const Mat ellipse = ovix::get_structuring_element(ovix::kMorphologyEllipse, ovix::Size(11, 11));
  const Mat tall = ovix::get_structuring_element(ovix::kMorphologyRect, ovix::Size(3, 45));  // bands start mid-block
  for (const Mat* k : {&rect, &ellipse, &tall}) {
    Mat one, many;
    // One thread gives the yardstick. This test shows only that the bytes agree; whether they are
    // right is left to the comparisons with reference().
    ovix::set_num_threads(1);
    ovix::dilate(src, one, *k);
    ovix::set_num_threads(5);
    ovix::dilate(src, many, *k);
    ovix::set_num_threads(-1);
    EXPECT_EQ(0, std::memcmp(one.data, many.data, one.total()));
  }
}

// Zhang-Suen thinning testing every pixel in every sub-iteration, as the textbook states it.
std::vector<uint8_t> thinned(std::vector<uint8_t> img, int rows, int cols) {
  // Pixels outside the image count as background. The values are summed as neighbour counts below,
  // so img must hold 0 and 1, not 0 and 255.
  const auto at = [&](int y, int x) { return y < 0 || x < 0 || y >= rows || x >= cols ? 0 : img[y * cols + x]; };
  for (bool changed = true; changed;) {
    changed = false;
    for (int step = 0; step < 2; ++step) {
      // Removals are collected and applied after the scan, so that each pixel of a sub-iteration
      // is judged on the same picture. Clearing at once would make the result depend on the scan
      // order.
      std::vector<int> remove;
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
          if (!at(y, x)) continue;
          // Clockwise from the pixel above, so even indices are the four direct neighbours and p[k
          // + 1] is next to p[k] on the ring.
          const int p[8] = {at(y - 1, x), at(y - 1, x + 1), at(y, x + 1), at(y + 1, x + 1),
                            at(y + 1, x), at(y + 1, x - 1), at(y, x - 1), at(y - 1, x - 1)};
          int count = 0, transitions = 0;
          for (int k = 0; k < 8; ++k) {
            count += p[k];
            transitions += !p[k] && p[(k + 1) % 8];
          }
          // The two steps peel opposite sides. On a line two pixels thick, step 0 removes the
          // lower row, whose pixels have nothing below, and keeps the upper. Step 1 then finds
          // upper pixels with only left and right neighbours, two transitions, and keeps them;
          // peeling both sides in one step would erase the line.
          const bool a = step == 0 ? !(p[0] && p[2] && p[4]) && !(p[2] && p[4] && p[6])
                                   : !(p[0] && p[2] && p[6]) && !(p[0] && p[4] && p[6]);
          // At least two neighbours spares the ends of lines, at most six spares the inside, and a
          // single change from off to on round the ring means that removal does not split the
          // shape.
          if (count >= 2 && count <= 6 && transitions == 1 && a) remove.push_back(y * cols + x);
        }
      }
      for (int i : remove) img[static_cast<size_t>(i)] = 0;
      // Gathers both steps, so the loop ends only after a full pass that removes nothing.
      changed |= !remove.empty();
    }
  }
  return img;
}

// Blobs with holes and touching the image edges thin to what testing every pixel gives.
TEST(Morphology, SkeletonOfBlobsMatchesTheFullScan) {
  const int rows = 61, cols = 47;
  std::mt19937 rng(9);
  Mat src(rows, cols, OV_8UC1, ovix::Scalar(0, 0));
  for (int blob = 0; blob < 12; ++blob) {
    const int cx = static_cast<int>(rng() % cols), cy = static_cast<int>(rng() % rows), r = 3 + static_cast<int>(rng() % 9);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Squared distances below 4 are 0, 1 and 2, a 3 x 3 hole at the centre. It also cuts into
        // earlier blobs, and a later blob may fill it again.
        if (d2 <= r * r) src.data[y * cols + x] = d2 < 4 ? 0 : 200;
      }
  }
  std::vector<uint8_t> bits(static_cast<size_t>(rows * cols));
  // Turns grey 200 into the ones that thinned() counts.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = src.data[i] != 0;
  const std::vector<uint8_t> want = thinned(bits, rows, cols);
  Mat skel;
  ASSERT_TRUE(ovix::skeleton(src, skel));
  for (int i = 0; i < rows * cols; ++i) ASSERT_EQ(skel.data[i] != 0, want[static_cast<size_t>(i)] != 0) << "pixel " << i;
}

}  // namespace
