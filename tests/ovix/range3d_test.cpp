// Range images and the plane, volume and height tools on synthetic scenes: a tilted base plane
// carrying a box, a cylinder and a hemisphere of known size, with noise and cells without data.

#include "ovix/range3d/range3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstring>
#include <limits>
#include <random>

#include "ovix/arithm.h"
#include "ovix/core/parallel.h"

namespace {

using namespace ovix;
using Point2i = meridex::geometry::Point2i;
using Rect2i = meridex::geometry::Rect2i;

constexpr double kPi = 3.14159265358979323846;

// z = a + bx x + by y (mm), cells of 0.1 mm, values in µm (16-bit) above z = 0.
struct Scene {
  // Millimetres per cell along x and y, and millimetres per count along z. A stored 20000
  // therefore means 20 mm, and 16 bits reach up to 65.535 mm.
  static constexpr double kRes = 0.1, kZRes = 0.001;
  // Over the default 600 x 500 cells the bare plane runs from about 18.5 mm to 21.2 mm. No plane
  // cell comes near 0, which leaves that value free to mark a cell without data.
  static constexpr double kA = 20, kBx = 0.02, kBy = -0.03;
  int cols = 600, rows = 500;
  double noise = 0.0;       // mm
  double missing = 0.0;     // share of cells without data
  bool objects = true;
  unsigned seed = 7;

  // Objects stand along z on the plane: a box (3 mm), a cylinder (radius 4 mm, 2 mm) and a
  // hemisphere (radius 5 mm).
  static constexpr int kBoxC0 = 50, kBoxC1 = 150, kBoxR0 = 60, kBoxR1 = 140;  // cells, half-open
  // Heights are along z, not along the plane's normal. A tool that measures along the normal reads
  // slightly less, about 2.998 mm for this box.
  static constexpr double kBoxH = 3.0;
  static constexpr double kCylX = 30, kCylY = 30, kCylR = 4, kCylH = 2;
  static constexpr double kSphX = 45, kSphY = 12, kSphR = 5;

  // Takes millimetres, not cell indices, so callers multiply by kRes first. Cell column 100, row
  // 100 is (10, 10) mm and gives 20 + 0.2 - 0.3 = 19.9 mm.
  static double base(double x, double y) { return kA + kBx * x + kBy * y; }
  // Takes cell indices and returns the height to add to the base plane, 0 off the objects. The
  // footprints do not overlap, so the order of the tests does not matter: the box covers 5..15 mm
  // by 6..14 mm, the cylinder is centred at (30, 30) and the hemisphere at (45, 12).
  static double object_height(int c, int r) {
    const double x = c * kRes, y = r * kRes;
    if (c >= kBoxC0 && c < kBoxC1 && r >= kBoxR0 && r < kBoxR1) return kBoxH;
    if (std::hypot(x - kCylX, y - kCylY) <= kCylR) return kCylH;
    const double q = kSphR * kSphR - (x - kSphX) * (x - kSphX) - (y - kSphY) * (y - kSphY);
    return q > 0 ? std::sqrt(q) : 0.0;
  }

  // Renders the scene into a fresh image. The generator restarts from the seed on each call, so
  // equal settings give equal images within one standard library. The distributions may draw
  // differently in another library, which is why noisy results are checked against bounds rather
  // than fixed values.
  RangeImage make() const {
    std::mt19937 gen(seed);
    // A normal distribution needs a positive sigma. The 1 only satisfies that rule, since nothing
    // is drawn from it when noise is 0.
    std::normal_distribution<double> g(0, noise > 0 ? noise : 1);
    std::uniform_real_distribution<double> u(0, 1);
    Mat m(rows, cols, kDepth_U16, 1);
    for (int r = 0; r < rows; ++r) {
      auto* p = reinterpret_cast<uint16_t*>(m.ptr(r));
      for (int c = 0; c < cols; ++c) {
        double z = base(c * kRes, r * kRes) + (objects ? object_height(c, r) : 0.0);
        if (noise > 0) z += g(gen);
        // Rounding to the nearest count leaves an error of up to half a count, 0.0005 mm, even in
        // a scene without noise. Tolerances of one count in the tests below allow for it.
        p[c] = static_cast<uint16_t>(std::lround(z / kZRes));
        // The short-circuit keeps the generator untouched when no cells are to be dropped.
        // Otherwise one number is drawn per cell, after that cell's noise.
        if (missing > 0 && u(gen) < missing) p[c] = 0;
      }
    }
    RangeImage img;
    // A fatal ASSERT would not compile here, because it returns void from the enclosing function
    // and this one returns an image.
    EXPECT_TRUE(img.set_image_data(m));
    img.set_resolution(kRes, kRes, kZRes);
    return img;
  }
};

// The surface z = a + bx x + by y has the normal (-bx, -by, 1) and passes through (0, 0, a). The
// normal is handed over unnormalised, with a length of about 1.00065.
Plane3D true_plane() {
  return Plane3D(Point3d(0, 0, Scene::kA), Vec3d(-Scene::kBx, -Scene::kBy, 1.0));
}

// Angle between two lines rather than two arrows: the absolute value makes a normal and its
// opposite agree, so a fit may return either orientation. The min keeps rounding from pushing the
// argument above 1, where acos gives NaN.
double angle_deg(const Vec3d& a, const Vec3d& b) {
  const double d = a.val[0] * b.val[0] + a.val[1] * b.val[1] + a.val[2] * b.val[2];
  const double na = std::sqrt(a.dot(a)), nb = std::sqrt(b.dot(b));
  return std::acos(std::min(1.0, std::abs(d) / (na * nb))) * 180 / kPi;
}

// --- range image ---------------------------------------------------------------------------------

TEST(RangeImage, SharesOrCopiesDataAndClonesDeeply) {
  Mat m(4, 5, kDepth_F32, 1, Scalar(1.0));
  RangeImage shared, copied;
  ASSERT_TRUE(shared.set_image_data(m));
  ASSERT_TRUE(copied.set_image_data(m, true));
  // Writing to the source after both calls tells the two modes apart: the sharing image sees the
  // 9, the copying one still holds the 1.
  m.at<float>(1, 2) = 9.0f;
  EXPECT_EQ(shared.get_image_data().at<float>(1, 2), 9.0f);
  EXPECT_EQ(copied.get_image_data().at<float>(1, 2), 1.0f);

  // Copy construction shares the pixels while clone() duplicates them. The write to m that follows
  // must therefore show in view but not in deep.
  RangeImage view(shared), deep = shared.clone();
  m.at<float>(0, 0) = 5.0f;
  EXPECT_EQ(view.get_image_data().at<float>(0, 0), 5.0f);
  EXPECT_EQ(deep.get_image_data().at<float>(0, 0), 1.0f);
  EXPECT_EQ(shared.size().width, 5);
  EXPECT_EQ(shared.size().height, 4);
  EXPECT_TRUE(RangeImage().empty());

  // Six different values, read back into v in the same order, so that a swapped axis or an offset
  // mixed up with a resolution breaks the comparison with i + 1.
  shared.set_offset(1, 2, 3);
  shared.set_resolution(4, 5, 6);
  double v[6];
  shared.get_offset(v[0], v[1], v[2]);
  shared.get_resolution(v[3], v[4], v[5]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], i + 1);
}

// An empty matrix, three channels and signed 8-bit data are each refused, and a refused matrix
// must not be stored in the image.
TEST(RangeImage, RefusesDataItCannotMeasure) {
  RangeImage img;
  EXPECT_FALSE(img.set_image_data(Mat()));
  EXPECT_FALSE(img.set_image_data(Mat(3, 3, kDepth_U8, 3)));
  EXPECT_FALSE(img.set_image_data(Mat(3, 3, kDepth_S8, 1)));
  EXPECT_TRUE(img.empty());
}

// --- plane estimator ------------------------------------------------------------------------------

TEST(Plane3DEstimator, RectangleFitOfNoisyPlaneWithMissingCells) {
  Scene s;
  // A noise sigma of 0.005 mm is five counts, and one cell in twenty is dropped on average.
  s.noise = 0.005, s.missing = 0.05;
  const RangeImage img = s.make();
  Plane3DEstimator est;
  est.set_keep_fit_points();
  Plane3D plane;
  // Rows 350.. hold no object.
  ASSERT_TRUE(est.execute(img, Rect2i(Point2i(0, 350), 600, 150), plane));
  EXPECT_LT(angle_deg(plane.norm(), true_plane().norm()), 0.05);
  // Checks the position of the fitted plane, which the angle alone does not: its reference point
  // has to lie within 1 µm of the true plane.
  EXPECT_NEAR(true_plane().distance(plane.plane_point()), 0.0, 1e-3);
  // The plane is fitted to Gaussian noise, so the residual RMS has to come back as that noise's
  // sigma. The small tilt changes it by less than a tenth of a percent.
  EXPECT_NEAR(est.get_rms(), 0.005, 0.0005);
  const size_t n = est.get_fitted_points().size();
  // The region has 90000 cells, of which about 85500 hold data. The bounds of 81000 and 89100 show
  // that missing cells are left out while nearly all the others take part.
  EXPECT_GT(n, 600u * 150 * 0.9);
  EXPECT_LT(n, 600u * 150 * 0.99);
}

TEST(Plane3DEstimator, MaskHidesTheObjects) {
  Scene s;
  s.noise = 0.002;
  const RangeImage img = s.make();
  // The objects end at row 340.  The mask, placed 200 rows down, is zero over image rows
  // 200..349; rows 0..199, which it does not cover, are not used either.
  Mat mask(300, 600, kDepth_U8, 1, Scalar(255));
  // With the 200-row offset, mask row 150 falls on image row 350, so only image rows 350..499 stay
  // selected.
  for (int r = 0; r < 150; ++r)
    for (int c = 0; c < 600; ++c) mask.at<uint8_t>(r, c) = 0;  // image rows 200..349
  Plane3DEstimator est;
  ASSERT_TRUE(est.set_mask(mask));
  est.set_mask_offset(Point2i(0, 200));
  Plane3D plane;
  ASSERT_TRUE(est.execute(img, Rect2i(Point2i(0, 0), 600, 500), plane));
  EXPECT_LT(angle_deg(plane.norm(), true_plane().norm()), 0.05);
  EXPECT_TRUE(est.get_fitted_points().empty());  // not kept unless asked

  // Masks must be 8-bit, so this one is refused.
  EXPECT_FALSE(est.set_mask(Mat(3, 3, kDepth_U16, 1)));
  est.clear_mask();
  // The same region without the mask is the counter-check: if the objects did not disturb this
  // fit, the good result above would prove nothing about the mask.
  ASSERT_TRUE(est.execute(img, Rect2i(Point2i(0, 0), 600, 500), plane));
  EXPECT_GT(angle_deg(plane.norm(), true_plane().norm()), 0.05);  // the objects pull the plane
}

TEST(Plane3DEstimator, SamplePointsByEachSampleType) {
  Scene s;
  s.noise = 0.003, s.missing = 0.1;
  const RangeImage img = s.make();
  std::vector<Point2i> pts;
  // Ten rows by 24 columns give 240 points, all below the objects, so that only noise and missing
  // cells affect the fit.
  for (int r = 360; r < 500; r += 15)
    for (int c = 10; c < 600; c += 25) pts.emplace_back(c, r);
  for (auto type : {Plane3DEstimator::kSinglePoint, Plane3DEstimator::kNeighborhood,
                    Plane3DEstimator::kNeighborhoodMedian}) {
    // A new estimator for each type, so no setting or kept point carries over from the previous
    // pass.
    Plane3DEstimator est;
    est.set_points_sample_type(type);
    // A window of 20 cells. With a tenth of the cells missing, the chance that a whole window is
    // empty is about 1e-20, so both neighbourhood types should yield a value at each point.
    ASSERT_TRUE(est.set_neighbor_window(Size(5, 4)));
    est.set_keep_fit_points(true);
    Plane3D plane;
    ASSERT_TRUE(est.execute(img, pts, plane)) << type;
    EXPECT_LT(angle_deg(plane.norm(), true_plane().norm()), 0.05) << type;
    // The count separates the sample types: a single-point sample is lost when its own cell is
    // missing, about 24 of the 240, while a neighbourhood bridges the gap.
    const size_t n = est.get_fitted_points().size();
    if (type == Plane3DEstimator::kSinglePoint)
      EXPECT_LT(n, pts.size());  // missing cells are skipped
    else
      EXPECT_EQ(n, pts.size());
  }
}

// Covers several ways to end up with fewer than three usable points: too short a list, a region
// beyond the 600 columns, an empty image, and a mask that hides everything.
TEST(Plane3DEstimator, FailsWithoutThreePoints) {
  Scene s;
  const RangeImage img = s.make();
  Plane3DEstimator est;
  // A recognisable plane, passed to each failing call. Its z of 3 is checked at the end to show
  // that a failed fit leaves the output alone.
  Plane3D plane(Point3d(1, 2, 3), Vec3d(0, 0, 1));
  EXPECT_FALSE(est.execute(img, std::vector<Point2i>{{1, 1}, {5, 5}}, plane));
  EXPECT_FALSE(est.execute(img, Rect2i(Point2i(700, 0), 10, 10), plane));
  EXPECT_FALSE(est.execute(RangeImage(), Rect2i(Point2i(0, 0), 10, 10), plane));
  // No usable pixel at all: every one masked.
  Plane3DEstimator hidden;
  ASSERT_TRUE(hidden.set_mask(Mat(img.get_image_data().rows, img.get_image_data().cols, OV_8UC1, Scalar(0, 0, 0, 0))));
  EXPECT_FALSE(hidden.execute(img, Rect2i(Point2i(0, 0), 50, 50), plane));
  // Three points that do not lie on one line would be enough for a plane, so it is the mask that
  // makes this call fail.
  EXPECT_FALSE(hidden.execute(img, std::vector<Point2i>{{1, 1}, {5, 5}, {9, 2}}, plane));
  EXPECT_EQ(plane.plane_point().z, 3);
  EXPECT_FALSE(est.set_neighbor_window(Size(0, 3)));
}

// --- volume ---------------------------------------------------------------------------------------

TEST(VolumeCalculator, VolumesOfBoxCylinderAndHemisphere) {
  Scene s;
  s.noise = 0.002;
  const RangeImage img = s.make();
  VolumeCalculator calc;
  // Ten times the noise sigma, so bare plane cells around an object do not pass as volume. The
  // cost is a thin sliver at the hemisphere's rim, well inside the 0.5 % tolerance.
  ASSERT_TRUE(calc.set_minimum_height(0.02));
  // Each region leaves a margin of about ten cells around its object, so the plane beside it is
  // part of the selection. The expected volumes are 240, about 100.5 and about 261.8 mm³.
  struct Case {
    const char* name;
    Rect2i region;
    double volume;
  } cases[] = {
      {"box", Rect2i(Point2i(40, 50), 120, 100), 10.0 * 8.0 * Scene::kBoxH},
      {"cylinder", Rect2i(Point2i(250, 250), 100, 100), kPi * 16 * Scene::kCylH},
      {"hemisphere", Rect2i(Point2i(390, 60), 120, 120), 2.0 / 3 * kPi * 125},
  };
  for (const Case& c : cases) {
    double v = 0;
    // Starts at a value no count can have, so the check for more than 0 also shows that the output
    // was written.
    int used = -1;
    ASSERT_TRUE(calc.execute(img, c.region, true_plane(), v, &used)) << c.name;
    EXPECT_NEAR(v / c.volume, 1.0, 0.005) << c.name;
    EXPECT_GT(used, 0);
  }
  double box = 0;
  int used = 0;
  ASSERT_TRUE(calc.execute(img, cases[0].region, true_plane(), box, &used));
  // The region has 12000 cells but only the 8000 of the box reach the minimum height, so the count
  // covers the cells that contribute and not the selection.
  EXPECT_EQ(used, 100 * 80);
}

TEST(VolumeCalculator, SumsTheSelectedCellsExactly) {
  Scene s;
  s.missing = 0.03;
  const RangeImage img = s.make();
  const Plane3D plane = true_plane();
  const Vec3d n = plane.norm();
  // The same cells summed by the definition: heights along z above the plane, cell area 0.01.
  Mat mask(100, 100, kDepth_U8, 1, Scalar(0));
  // A diagonal pattern selecting every third cell, shifted by one column per row. The mask holds 1
  // rather than 255, so any reading other than "non-zero selects" would show.
  for (int r = 0; r < 100; ++r)
    for (int c = r % 3; c < 100; c += 3) mask.at<uint8_t>(r, c) = 1;
  const Point2i off(20, 40);
  const Mat& data = img.get_image_data();
  double sum = 0;
  int count = 0;
  for (int r = 40; r < 140; ++r)
    for (int c = 20; c < 120; ++c) {
      const uint16_t raw = data.at<uint16_t>(r, c);
      // The mask starts at the offset (20, 40), so an image cell is looked up at its own position
      // minus that offset.
      if (!raw || !mask.at<uint8_t>(r - 40, c - 20)) continue;
      const double z = raw * Scene::kZRes;
      const double hz = z - Scene::base(c * Scene::kRes, r * Scene::kRes);
      // Two directions are in play: the threshold compares the height along the normal, while the
      // sum takes the height along z. A cell 1.0005 mm above the plane along z is only about
      // 0.9999 mm away along the normal and would be left out.
      if (hz * n.val[2] / std::sqrt(n.dot(n)) >= 1.0) sum += hz, ++count;
    }
  VolumeCalculator calc;
  ASSERT_TRUE(calc.set_mask(mask));
  calc.set_mask_offset(off);
  ASSERT_TRUE(calc.set_minimum_height(1.0));
  // The summed volume must match to nine digits and the count exactly, however many threads share
  // the rows.
  for (int threads : {1, 3, 8}) {
    set_num_threads(threads);
    double v = 0;
    int used = 0;
    ASSERT_TRUE(calc.execute(img, Rect2i(Point2i(0, 0), 600, 500), plane, v, &used));
    // The sum is in mm of height, so the cell area of 0.1 x 0.1 mm turns it into mm³. The
    // tolerance is relative, leaving room only for a different order of additions.
    EXPECT_NEAR(v, sum * 0.01, 1e-9 * sum * 0.01);
    EXPECT_EQ(used, count);
  }
  // The thread setting is not part of calc and would outlast this test, so the 8 from the loop is
  // not left behind.
  set_num_threads(0);
  EXPECT_FALSE(calc.set_minimum_height(-1));
  // The refused -1 must not overwrite the earlier setting.
  EXPECT_EQ(calc.get_minimum_height(), 1.0);
  // A marker value: both failing calls below must leave it unchanged.
  double v = 7;
  // The normal (1, 0, 0) belongs to a plane that runs parallel to z, so no height along z exists
  // above it.
  EXPECT_FALSE(calc.execute(img, Rect2i(Point2i(0, 0), 5, 5), Plane3D(Point3d(), Vec3d(1, 0, 0)), v));
  // Columns -20 to -11 lie wholly outside the image, which leaves nothing to sum.
  EXPECT_FALSE(calc.execute(img, Rect2i(Point2i(-20, 0), 10, 5), plane, v));
  EXPECT_EQ(v, 7);
}

// --- heights --------------------------------------------------------------------------------------

struct Stats {
  // low and high are the tail values, heights at given fractions from either end of the sorted
  // list, and sigma is the standard deviation about the mean.
  double mean, median, minimum, maximum, low, high, sigma;
  size_t n;
};

// The definitions, on a sorted copy.  The heights are computed in another order than the tool's,
// so they agree to rounding.
Stats reference(std::vector<double> h, double low_frac, double high_frac) {
  // Needs at least one height, because front(), back() and n - 1 have no meaning for an empty
  // list. h is taken by value, so sorting does not disturb the caller's list.
  std::sort(h.begin(), h.end());
  const size_t n = h.size();
  Stats s{};
  s.n = n;
  s.mean = std::accumulate(h.begin(), h.end(), 0.0) / n;
  // An even count has no middle element and averages the two beside it: for four heights these are
  // h[1] and h[2].
  s.median = n % 2 ? h[n / 2] : 0.5 * (h[n / 2 - 1] + h[n / 2]);
  s.minimum = h.front(), s.maximum = h.back();
  // The fractions are taken of the last index, not of the count, and rounded down. With 101
  // heights, a low fraction of 0.1 picks h[10] and a high fraction of 0.25 picks h[75].
  s.low = h[static_cast<size_t>(std::floor(low_frac * (n - 1)))];
  s.high = h[n - 1 - static_cast<size_t>(std::floor(high_frac * (n - 1)))];
  double ss = 0;
  for (double v : h) ss += (v - s.mean) * (v - s.mean);
  // Divides by n and not n - 1: the deviation of the heights themselves, not an estimate from a
  // sample.
  s.sigma = std::sqrt(ss / n);
  return s;
}

TEST(HeightCalculator, StatisticsMatchTheirDefinitions) {
  Scene s;
  s.noise = 0.01, s.missing = 0.02;
  const RangeImage img = s.make();
  const Plane3D plane = true_plane();
  const Rect2i region(Point2i(30, 40), 160, 130);
  const Mat& data = img.get_image_data();
  // The four cases pair the filter modes with different, mostly unequal tail fractions, so that
  // exchanging the low and the high end would be noticed.
  struct Case {
    HeightCalculator::HeightFilterType filter;
    double lo, hi, low_frac, high_frac;
  } cases[] = {{HeightCalculator::kDisableHeightFilter, 0, 0, 0.0, 0.0},
               {HeightCalculator::kDisableHeightFilter, 0, 0, 0.1, 0.25},
               {HeightCalculator::kIncludeValuesInRange, 1.0, 5.0, 0.05, 0.05},
               {HeightCalculator::kExcludeValuesInRange, 1.0, 5.0, 0.3, 0.0}};
  for (const Case& c : cases) {
    std::vector<double> h;
    for (int r = 40; r < 170; ++r)
      for (int col = 30; col < 190; ++col) {
        const uint16_t raw = data.at<uint16_t>(r, col);
        if (!raw) continue;
        // These heights are distances to the plane along its normal, unlike the volume sum, which
        // adds heights along z.
        const double v = plane.distance(Point3d(col * Scene::kRes, r * Scene::kRes, raw * Scene::kZRes));
        // Both ends belong to the range. With the filter disabled the flag is computed but has no
        // effect.
        const bool inside = v >= c.lo && v <= c.hi;
        if (c.filter == HeightCalculator::kIncludeValuesInRange && !inside) continue;
        if (c.filter == HeightCalculator::kExcludeValuesInRange && inside) continue;
        h.push_back(v);
      }
    // The filter comes first: tails, median and the rest describe the heights that passed it, not
    // the whole region.
    const Stats want = reference(h, c.low_frac, c.high_frac);
    HeightCalculator calc;
    calc.set_height_filter_type(c.filter);
    ASSERT_TRUE(calc.set_height_range(c.lo, c.hi));
    ASSERT_TRUE(calc.set_tail_frac(c.low_frac, c.high_frac));
    for (int threads : {1, 8}) {
      set_num_threads(threads);
      // The same calculator runs twice, so the second run has to replace the statistics of the
      // first instead of adding to them.
      ASSERT_TRUE(calc.execute(img, region, plane));
      EXPECT_EQ(calc.get_used_pixel_count(), want.n);
      EXPECT_NEAR(calc.get_mean(), want.mean, 1e-12);
      EXPECT_NEAR(calc.get_median(), want.median, 1e-12);
      EXPECT_NEAR(calc.get_minimum(), want.minimum, 1e-12);
      EXPECT_NEAR(calc.get_maximum(), want.maximum, 1e-12);
      EXPECT_NEAR(calc.get_low_tail(), want.low, 1e-12);
      EXPECT_NEAR(calc.get_high_tail(), want.high, 1e-12);
      EXPECT_NEAR(calc.get_sigma(), want.sigma, 1e-12);
    }
    set_num_threads(0);
  }
}

TEST(HeightCalculator, HistogramOfTheLastRun) {
  Scene s;
  const RangeImage img = s.make();
  HeightCalculator calc;
  const Rect2i box(Point2i(40, 50), 120, 100);
  ASSERT_TRUE(calc.execute(img, box, true_plane()));
  std::vector<unsigned long long> hist;
  EXPECT_FALSE(calc.compute_histogram(4, 0, 4, hist));  // not switched on
  // The switch has to be set before execute(), since the histogram is built from what the run left
  // behind. That is why the region is measured again here.
  calc.need_histogram();
  EXPECT_TRUE(calc.get_need_histogram());
  ASSERT_TRUE(calc.execute(img, box, true_plane()));
  // Four bins, each 1 mm wide, centred on 0, 1, 2 and 3 mm. Plane cells near 0 fall into the first
  // bin and box cells near 2.998 mm into the last, both far from an edge where rounding could move
  // them.
  ASSERT_TRUE(calc.compute_histogram(4, -0.5, 3.5, hist));
  ASSERT_EQ(hist.size(), 4u);
  // 100 x 80 box cells near 3 mm (times the normal's z share), the rest near 0.
  EXPECT_EQ(hist[0], 120u * 100 - 100 * 80);
  EXPECT_EQ(hist[3], 100u * 80);
  // Zero bins and, below, a range of zero width leave no bin width to work with.
  EXPECT_FALSE(calc.compute_histogram(0, 0, 1, hist));
  EXPECT_FALSE(calc.compute_histogram(3, 1, 1, hist));
}

TEST(HeightCalculator, RefusesBadSettingsAndEmptySelections) {
  HeightCalculator calc;
  // A tail fraction has to be at least 0 and less than 1, and a height range must not be reversed.
  // Refused values leave the previous ones standing, here the zero fractions of a new calculator.
  EXPECT_FALSE(calc.set_tail_frac(1.0, 0));
  EXPECT_FALSE(calc.set_tail_frac(0, -0.1));
  EXPECT_FALSE(calc.set_height_range(2, 1));
  double a = 0, b = 0;
  calc.get_tail_frac(a, b);
  EXPECT_EQ(a + b, 0);
  Scene s;
  const RangeImage img = s.make();
  calc.set_height_filter_type(HeightCalculator::kIncludeValuesInRange);
  // A valid range, but no cell of the scene is higher than about 5 mm, so the filter rejects them
  // all. The run then fails and reports zero used pixels.
  ASSERT_TRUE(calc.set_height_range(100, 200));
  EXPECT_FALSE(calc.execute(img, Rect2i(Point2i(0, 0), 600, 500), true_plane()));
  EXPECT_EQ(calc.get_used_pixel_count(), 0u);
}

// --- processor ------------------------------------------------------------------------------------

TEST(RangeImageProcessor, HeightTransformAndFills) {
  Scene s;
  const RangeImage img = s.make();
  const Plane3D plane = true_plane();
  RangeImage dst;
  // The flag true selects heights along z and 0.5 is a bias in mm added to each height. The output
  // holds heights above the plane instead of absolute z.
  ASSERT_TRUE(RangeImageProcessor::transform_height(img, dst, plane, true, 0.5));
  const Mat& out = dst.get_image_data();
  ASSERT_EQ(out.depth(), kDepth_U16);
  // along z: box cells read 3 mm, plane cells 0, both + 0.5 mm bias, in µm
  EXPECT_NEAR(out.at<uint16_t>(100, 100), 3500, 1);
  EXPECT_NEAR(out.at<uint16_t>(400, 500), 500, 1);
  // Read back through dst's own offset and resolution, the heights carry the bias.
  double ox, oy, oz, rx, ry, rz;
  dst.get_offset(ox, oy, oz);
  dst.get_resolution(rx, ry, rz);
  // The stored counts alone could be right by chance. Going through dst's offset and resolution
  // checks that the three together still describe millimetres.
  EXPECT_NEAR(oz + out.at<uint16_t>(100, 100) * rz, 3.5, 1e-3);
  EXPECT_NEAR(oz + out.at<uint16_t>(400, 500) * rz, 0.5, 1e-3);

  // With a bias of 64 mm the box (67 mm) leaves the 16-bit range and is filled.
  for (auto [type, want] : {std::pair{RangeImageProcessor::kFillZero, 0}, {RangeImageProcessor::kFillStaturatedTrunc, 65535},
                            {RangeImageProcessor::kFillPlaneValues, 64000}}) {
    ASSERT_TRUE(RangeImageProcessor::transform_height(img, dst, plane, true, 64.0, type));
    // The box would need 67000 counts. The fill type decides what it gets instead: 0, the largest
    // 16-bit value, or the plane's own level, which is height 0 plus the bias, 64000.
    EXPECT_EQ(dst.get_image_data().at<uint16_t>(100, 100), want);
    // Plane cells still fit into 16 bits at this bias, so they must come out the same whichever
    // fill type is chosen.
    EXPECT_NEAR(dst.get_image_data().at<uint16_t>(400, 500), 64000, 1);
  }
  // Along the normal the box reads 3 mm times the normal's z share.
  ASSERT_TRUE(RangeImageProcessor::transform_height(img, dst, plane));
  const double nz = 1 / std::sqrt(1 + Scene::kBx * Scene::kBx + Scene::kBy * Scene::kBy);
  // The normal's z share is about 0.99935, which turns 3000 into about 2998 counts, far enough
  // from 3000 for the one-count tolerance to tell the directions apart.
  EXPECT_NEAR(dst.get_image_data().at<uint16_t>(100, 100), 3000 * nz, 1);
  // A number outside the fill types must be refused, not treated as one of them.
  EXPECT_FALSE(RangeImageProcessor::transform_height(img, dst, plane, false, 0,
                                                     static_cast<RangeImageProcessor::OuterFillType>(7)));
  EXPECT_FALSE(RangeImageProcessor::transform_height(RangeImage(), dst, plane));
}

// Unlike transform_height, this filter keeps absolute z in the output. The heights above the plane
// only decide which cells are replaced, so results are compared with the input or with
// Scene::base.
TEST(RangeImageProcessor, RangeFilterKeepsOrRemovesHeights) {
  Scene s;
  const RangeImage img = s.make();
  const Plane3D plane = true_plane();
  const Mat& in = img.get_image_data();
  RangeImage dst;
  // keep 1..2.5 mm along z: the box (3 mm) is clamped to 2.5 mm, the plane to 1 mm
  ASSERT_TRUE(RangeImageProcessor::range_filter(img, dst, plane, 1.0, 2.5, true, true,
                                                RangeImageProcessor::kFillStaturatedTrunc));
  const double base_box = Scene::base(100 * Scene::kRes, 100 * Scene::kRes);
  // At this cell the plane lies at 19.9 mm and the box top at 22.9 mm. Clamping the height to 2.5
  // mm gives 22.4 mm, or 22400 counts, checked to one and a half counts.
  EXPECT_NEAR(dst.get_image_data().at<uint16_t>(100, 100) * Scene::kZRes, base_box + 2.5, 0.0015);
  // keep: the cylinder (2 mm) stays as it was
  EXPECT_EQ(dst.get_image_data().at<uint16_t>(300, 300), in.at<uint16_t>(300, 300));
  // remove 1..5 mm with zero fill: objects gone, plane kept
  ASSERT_TRUE(RangeImageProcessor::range_filter(img, dst, plane, 1.0, 5.0, false));
  // The box height of almost 3 mm lies inside the removed range, while the plane cell below, at
  // height 0, lies outside and must keep its exact count.
  EXPECT_EQ(dst.get_image_data().at<uint16_t>(100, 100), 0);
  EXPECT_EQ(dst.get_image_data().at<uint16_t>(400, 500), in.at<uint16_t>(400, 500));
  // plane values: the box lands on the plane
  ASSERT_TRUE(RangeImageProcessor::range_filter(img, dst, plane, 1.0, 5.0, false, false,
                                                RangeImageProcessor::kFillPlaneValues));
  EXPECT_NEAR(dst.get_image_data().at<uint16_t>(100, 100) * Scene::kZRes, base_box, 0.0015);
  EXPECT_FALSE(RangeImageProcessor::range_filter(img, dst, plane, 2.0, 1.0));
}

}  // namespace

// --- archives -------------------------------------------------------------------------------------

#include "ovix/serialize/archive.h"

namespace {

using ovix::serialize::BinaryInputArchive;
using ovix::serialize::BinaryOutputArchive;

// Measures a matrix in an archive of its own, so the result includes the version word a matrix
// carries the first time it appears in an archive. The layout test builds its expected sizes from
// this.
size_t mat_bytes(const Mat& m) {
  BinaryOutputArchive out;
  out.write(m);
  return out.pop_buffer().byte_size();
}

TEST(Range3DArchive, LayoutsAndRoundTrips) {
  Mat data(3, 4, kDepth_U16, 1, Scalar(7));
  RangeImage img;
  ASSERT_TRUE(img.set_image_data(data));
  img.set_offset(1, 2, 3);
  img.set_resolution(0.5, 0.25, 0.001);
  Mat mask(2, 2, kDepth_U8, 1, Scalar(1));
  // The settings from here on mostly differ from those of new objects, so a field dropped on
  // writing or reading shows up after the round trip.
  HeightCalculator hc;
  hc.set_height_filter_type(HeightCalculator::kExcludeValuesInRange);
  ASSERT_TRUE(hc.set_tail_frac(0.1, 0.2));
  ASSERT_TRUE(hc.set_height_range(-1, 4));
  hc.set_mask_offset(Point2i(-3, 9));
  ASSERT_TRUE(hc.set_mask(mask));
  hc.need_histogram();
  Plane3DEstimator pe;
  pe.set_keep_fit_points();
  pe.set_points_sample_type(Plane3DEstimator::kNeighborhoodMedian);
  ASSERT_TRUE(pe.set_neighbor_window(Size(5, 2)));
  pe.set_mask_offset(Point2i(4, 5));
  VolumeCalculator vc;
  vc.set_mask_offset(Point2i(6, 7));
  ASSERT_TRUE(vc.set_minimum_height(0.75));

  // Each first of its type: the object's version word, its fields, nested values with theirs (the
  // matrix's only once per archive).
  const size_t m1 = mat_bytes(data), m0 = mat_bytes(Mat());
  // Popping the buffer also starts a new archive: each size below again includes the version
  // words, although out is used throughout.
  BinaryOutputArchive out;
  // The 48 bytes are the six doubles of offset and resolution.
  EXPECT_EQ(out.write(img).pop_buffer().byte_size(), 4 + m1 + 48);
  // vc has no mask, so an empty matrix is stored in its place, followed or accompanied by 8 bytes
  // of mask offset and 8 of minimum height.
  EXPECT_EQ(out.write(vc).pop_buffer().byte_size(), 4 + m0 + 8 + 8);
  // One byte for the keep flag, four for the sample type, 12 for the neighbour window, then the
  // empty mask and its offset.
  EXPECT_EQ(out.write(pe).pop_buffer().byte_size(), 4 + 1 + 4 + 12 + m0 + 8);
  // Four bytes of filter type, 32 for the two tail fractions and the two range limits, 8 for the
  // mask offset, the mask itself and one byte for the histogram switch.
  EXPECT_EQ(out.write(hc).pop_buffer().byte_size(), 4 + 4 + 32 + 8 + mat_bytes(mask) + 1);

  // All four share one archive this time. It stores values in sequence, so they have to be read
  // back in the order they were written.
  out.write(img).write(hc).write(pe).write(vc);
  BinaryInputArchive in(out.pop_buffer());
  RangeImage img2;
  HeightCalculator hc2;
  Plane3DEstimator pe2;
  VolumeCalculator vc2;
  in.read(img2).read(hc2).read(pe2).read(vc2);
  // Nothing may be left over: a reader that consumed less than the writer stored would leave bytes
  // here.
  EXPECT_EQ(in.remaining(), 0u);
  double v[6];
  img2.get_offset(v[0], v[1], v[2]);
  img2.get_resolution(v[3], v[4], v[5]);
  // Doubles are stored in full, so even 0.001, which has no exact binary form, must come back
  // equal and needs no tolerance.
  EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{1, 2, 3, 0.5, 0.25, 0.001}));
  EXPECT_EQ(img2.get_image_data().at<uint16_t>(2, 3), 7);
  EXPECT_EQ(hc2.get_height_filter_type(), HeightCalculator::kExcludeValuesInRange);
  double a, b;
  hc2.get_tail_frac(a, b);
  EXPECT_EQ(a, 0.1);
  EXPECT_EQ(b, 0.2);
  hc2.get_height_range(a, b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(hc2.get_mask_offset().y, 9);
  EXPECT_EQ(hc2.get_mask().rows, 2);
  EXPECT_TRUE(hc2.get_need_histogram());
  EXPECT_TRUE(pe2.keep_fit_points());
  EXPECT_EQ(pe2.get_points_sample_type(), Plane3DEstimator::kNeighborhoodMedian);
  EXPECT_EQ(pe2.get_neighbor_window().width, 5);
  EXPECT_TRUE(pe2.get_mask().empty());
  EXPECT_EQ(pe2.get_mask_offset().x, 4);
  EXPECT_EQ(vc2.get_mask_offset().y, 7);
  EXPECT_EQ(vc2.get_minimum_height(), 0.75);
}

TEST(Range3DArchive, RefusedValuesLeaveTheTargetAsItWas) {
  HeightCalculator hc;
  BinaryOutputArchive out;
  out.write(hc);
  ovix::serialize::Buffer bytes = out.pop_buffer();
  std::vector<char> raw(bytes.data(), bytes.data() + bytes.byte_size());
  const double bad = 1.5;  // low tail fraction, after the version word and the filter type
  // Four bytes of version and four of filter type put the first double at byte 8. memcpy writes
  // its bytes into the char buffer without needing an aligned double there.
  std::memcpy(raw.data() + 8, &bad, 8);
  HeightCalculator target;
  // 0.25 differs both from the planted 1.5 and from the 0 a new calculator has, so the final check
  // can tell whether the failed read changed anything.
  ASSERT_TRUE(target.set_tail_frac(0.25, 0));
  BinaryInputArchive in(raw.data(), raw.size());
  EXPECT_ANY_THROW(in.read(target));
  double a, b;
  target.get_tail_frac(a, b);
  EXPECT_EQ(a, 0.25);

  out.write(VolumeCalculator());
  bytes = out.pop_buffer();
  // Cutting one byte lets the read begin normally and fail only at the end. Fields read before
  // that point must not have reached vc.
  BinaryInputArchive shortened(bytes.data(), bytes.byte_size() - 1);
  VolumeCalculator vc;
  ASSERT_TRUE(vc.set_minimum_height(2));
  EXPECT_ANY_THROW(shortened.read(vc));
  EXPECT_EQ(vc.get_minimum_height(), 2);
}

}  // namespace

// --- photometric stereo ---------------------------------------------------------------------------

namespace {

using meridex::geometry::Radian;

// a must have unit length, while b is divided by its own. Unlike the overload for Vec3d, the sign
// counts here: a normal pointing the wrong way gives an angle near 180 degrees.
double angle_deg(const double a[3], const float b[3]) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) /
                   std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / kPi;
}

// A Lambertian sphere (radius 80, albedo 0.8) in front of a plane textured in albedo (0.3 to 0.7)
// facing the camera, lit from known directions of strength 250, with Gaussian noise of one grey
// level.
struct Lit {
  static constexpr int kSize = 240, kCx = 120, kCy = 120;
  static constexpr double kR = 80;
  std::vector<Mat> images;
  std::vector<Radian> tilts, slants;

  // Ends at radius 72, and on_plane starts beyond 83. The ring between belongs to neither: it
  // holds the steep rim, where light is grazing, and the step to the plane.
  static bool on_sphere(int x, int y) { return std::hypot(x - kCx, y - kCy) < kR * 0.9; }
  static bool on_plane(int x, int y) { return std::hypot(x - kCx, y - kCy) > kR + 3; }
  // Fills n with the true unit normal. At (168, 120), 48 pixels right of the centre, it is (0.6,
  // 0, 0.8), and off the sphere it is (0, 0, 1).
  static void normal(int x, int y, double n[3]) {
    if (std::hypot(x - kCx, y - kCy) >= kR) {
      n[0] = n[1] = 0, n[2] = 1;
      return;
    }
    n[0] = (x - kCx) / kR, n[1] = (y - kCy) / kR;
    n[2] = std::sqrt(std::max(0.0, 1 - n[0] * n[0] - n[1] * n[1]));
  }
  static double albedo(int x, int y) {
    if (std::hypot(x - kCx, y - kCy) < kR) return 0.8;
    return 0.5 + 0.2 * std::sin(x * 0.3) * std::cos(y * 0.2);
  }

  // Lights are spread evenly in tilt, starting at 0.2 rad, and each stands 0.05 rad lower than the
  // one before. With the defaults, six lights run from slant 0.35 to 0.60.
  explicit Lit(int count = 6, double slant0 = 0.35) {
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0, 1.0);
    for (int i = 0; i < count; ++i) {
      const double t = i * 2 * kPi / count + 0.2, s = slant0 + 0.05 * i;
      tilts.emplace_back(static_cast<float>(t));
      slants.emplace_back(static_cast<float>(s));
      // Unit vector towards the light: tilt is the direction within the image, slant the angle
      // away from the viewing axis.
      const double l[3] = {std::cos(t) * std::sin(s), std::sin(t) * std::sin(s), std::cos(s)};
      Mat m(kSize, kSize, kDepth_U8, 1);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          double n[3];
          normal(x, y, n);
          // Lambert's law, with the max cutting off surfaces turned away from the light. The
          // brightest signal is 250 * 0.8 = 200, so noise of one grey level cannot drive a pixel
          // into saturation at 255.
          const double v = 250 * albedo(x, y) * std::max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) + noise(gen);
          m.at<uint8_t>(y, x) = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
      images.push_back(m);
    }
  }
};

// Mean normal error (degrees) and mean relative albedo error over the sphere and the plane.
void expect_normals_and_albedo(PhotometricStero& ps) {
  const Mat normal = ps.get_normal(), albedo = ps.get_albedo();
  double angle_sum = 0, albedo_sum = 0;
  int count = 0;
  for (int y = 0; y < Lit::kSize; ++y)
    for (int x = 0; x < Lit::kSize; ++x) {
      // Skipped pixels do not enter count either, so both means cover the trusted areas alone.
      if (!Lit::on_sphere(x, y) && !Lit::on_plane(x, y)) continue;
      double n[3];
      Lit::normal(x, y, n);
      angle_sum += angle_deg(n, reinterpret_cast<const float*>(normal.ptr(y)) + 3 * x);
      // The measured albedo comes in grey levels and still contains the light's strength: a true
      // 0.8 reads about 200. Dividing by 250 takes that out before the two are compared.
      albedo_sum += std::abs(albedo.at<float>(y, x) / 250.0 / Lit::albedo(x, y) - 1);  // light strength 250
      ++count;
    }
  EXPECT_LT(angle_sum / count, 1.0);
  EXPECT_LT(albedo_sum / count, 0.02);
}

TEST(PhotometricStero, NormalsAndAlbedoOfASphereAndATexturedPlane) {
  for (int lights : {4, 6, 8}) {
    SCOPED_TRACE(lights);
    const Lit lit(lights);
    PhotometricStero ps;
    // The empty list requests no extra result types; the normals and the albedo have to be there
    // regardless.
    ASSERT_TRUE(ps.photometric_stereo(lit.images, {}, lit.tilts, lit.slants));
    expect_normals_and_albedo(ps);
  }
}

TEST(PhotometricStero, UncalibratedFindsTheLights) {
  for (int lights : {6, 8}) {
    SCOPED_TRACE(lights);
    const Lit lit(lights, 0.3);
    PhotometricStero ps;
    // Empty tilts and slants select the form that estimates the lights from the images. It is held
    // to the same limits as the calibrated one.
    ASSERT_TRUE(ps.photometric_stereo(lit.images, {}, {}, {}));
    expect_normals_and_albedo(ps);
    ASSERT_TRUE(ps.set_precision(0.1f));
    // Repeats the run on the same object with the new precision, so the results read next must be
    // those of this run.
    ASSERT_TRUE(ps.photometric_stereo(lit.images, {}, {}, {}));
    expect_normals_and_albedo(ps);
  }
}

// Each derived image against its definition from the normals.
TEST(PhotometricStero, DerivedImagesFollowTheNormals) {
  const Lit lit;
  PhotometricStero ps;
  // Only the normalized gradient is requested, yet the plain gradient is read as well and must be
  // available.
  ASSERT_TRUE(ps.photometric_stereo(lit.images, {PhotometricStero::normalized_gradient_type}, lit.tilts, lit.slants));
  const Mat normal = ps.get_normal(), grad = ps.get_gradient(), ngrad = ps.get_normalized_gradient();
  ASSERT_EQ(grad.type(), OV_32FC2);
  ASSERT_EQ(ngrad.type(), OV_32FC2);
  for (int y = 0; y < Lit::kSize; y += 3)
    for (int x = 0; x < Lit::kSize; x += 3) {
      const float* n = reinterpret_cast<const float*>(normal.ptr(y)) + 3 * x;
      const float* g = reinterpret_cast<const float*>(grad.ptr(y)) + 2 * x;
      const float* ng = reinterpret_cast<const float*>(ngrad.ptr(y)) + 2 * x;
      // The gradient divides by n[2], so a normal seen edge-on or from behind has no usable slope.
      if (n[2] <= 0) continue;
      // For n = (0.6, 0, 0.8) the gradient is -0.75 and the normalized one, which drops the
      // division, is -0.6. The tolerance grows with the gradient, as steep pixels magnify float
      // rounding.
      EXPECT_NEAR(g[0], -n[0] / n[2], 1e-4 * (1 + std::abs(g[0])));
      EXPECT_NEAR(g[1], -n[1] / n[2], 1e-4 * (1 + std::abs(g[1])));
      EXPECT_NEAR(ng[0], -n[0], 1e-5);
      EXPECT_NEAR(ng[1], -n[1], 1e-5);
    }
  const Mat vn = ps.get_normal(true), va = ps.get_albedo(true);
  ASSERT_EQ(vn.type(), OV_8UC3);
  ASSERT_EQ(va.type(), OV_8UC1);
  EXPECT_EQ(vn.at<Vec3b>(Lit::kCy, Lit::kCx)[2], 255);  // facing the camera: n = (0, 0, 1)
}

// A sphere of radius R: H = -1/R, K = 1/R^2; the height is the sphere's cap above the plane.
TEST(PhotometricStero, CurvaturesAndHeightOfASphere) {
  const Lit lit(8);
  PhotometricStero ps;
  ASSERT_TRUE(ps.photometric_stereo(lit.images, {PhotometricStero::all_type}, lit.tilts, lit.slants));
  // The first argument chooses between float values and an 8-bit picture, the second is the scale
  // the curvature is computed at.
  const Mat h = ps.get_mean_shape(false, 3), k = ps.get_gauss_shape(false, 3), z = ps.get_height();
  ASSERT_EQ(h.type(), OV_32FC1);
  ASSERT_EQ(z.type(), OV_32FC1);
  std::vector<double> hs, ks;
  for (int y = 0; y < Lit::kSize; ++y)
    for (int x = 0; x < Lit::kSize; ++x)
      if (std::hypot(x - Lit::kCx, y - Lit::kCy) < Lit::kR * 0.7) hs.push_back(h.at<float>(y, x)), ks.push_back(k.at<float>(y, x));
  // The vector is taken by value because nth_element reorders it. A median keeps a few noisy
  // pixels from deciding the result, which a mean would not.
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  // Expected -0.0125 within 5 %. The Gaussian curvature below, 1/6400, gets 10 %, as it is a
  // product of two curvatures and doubles their relative error.
  EXPECT_NEAR(median(hs), -1 / Lit::kR, 0.05 / Lit::kR);
  EXPECT_NEAR(median(ks), 1 / (Lit::kR * Lit::kR), 0.1 / (Lit::kR * Lit::kR));
  // Cached results equal fresh ones; other scales are computed on demand.
  EXPECT_EQ(norm(ps.get_mean_shape(), h), norm(ps.get_mean_shape(), h));
  // A scale of 0 is answered with an empty matrix.
  EXPECT_EQ(ps.get_mean_shape(false, 0).empty(), true);
  EXPECT_EQ(ps.get_gauss_shape(true).type(), OV_8UC1);
  // Inside the rim (whose steep, noisy normals the integration cannot follow) the height is the
  // sphere's cap.
  double worst = 0;
  for (int y = 0; y < Lit::kSize; y += 4)
    for (int x = 0; x < Lit::kSize; x += 4) {
      const double r = std::hypot(x - Lit::kCx, y - Lit::kCy);
      if (r > Lit::kR * 0.7) continue;
      // Height relative to the top of the sphere, since integrating gradients leaves a constant
      // open. At r = 48 the cap is 64 - 80 = -16, and z is likewise taken relative to its centre
      // value.
      const double cap = std::sqrt(Lit::kR * Lit::kR - r * r) - Lit::kR;
      worst = std::max(worst, std::abs((z.at<float>(y, x) - z.at<float>(Lit::kCy, Lit::kCx)) - cap));
    }
  EXPECT_LT(worst, 1.0);
  const Mat zv = ps.get_height(true);
  ASSERT_EQ(zv.type(), OV_8UC1);
  // The top of the sphere is the highest point, so it has to land at the upper end of the 8-bit
  // scale.
  EXPECT_EQ(zv.at<uint8_t>(Lit::kCy, Lit::kCx), 255);
}

// A smooth bump integrates to itself (up to a constant) from exact gradients, odd sizes too.
TEST(PhotometricStero, HeightIntegratesTheGradient) {
  for (const Size size : {Size(64, 48), Size(63, 47)}) {
    std::vector<Mat> images;
    std::vector<Radian> tilts, slants;
    // 12 high with a steepest slope of about 0.84. With the lights at slant 0.5 no part of it
    // turns away from any of them, so the shading holds no shadows.
    const auto bump = [](double x, double y) { return 12 * std::exp(-((x - 30) * (x - 30) + (y - 22) * (y - 22)) / 150); };
    for (int i = 0; i < 5; ++i) {
      const double t = i * 2 * kPi / 5, s = 0.5;
      tilts.emplace_back(static_cast<float>(t)), slants.emplace_back(static_cast<float>(s));
      const double l[3] = {std::cos(t) * std::sin(s), std::sin(t) * std::sin(s), std::cos(s)};
      Mat m(size.height, size.width, kDepth_U8, 1);
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
          // Slopes by central differences over 2e-4, precise enough that rounding the images to 8
          // bits remains the main error.
          const double p = (bump(x + 1e-4, y) - bump(x - 1e-4, y)) / 2e-4, q = (bump(x, y + 1e-4) - bump(x, y - 1e-4)) / 2e-4;
          const double w = std::sqrt(1 + p * p + q * q);
          // The normal of a surface with slopes p and q is (-p, -q, 1) / w, here multiplied with
          // the light direction at albedo 1.
          m.at<uint8_t>(y, x) = static_cast<uint8_t>(std::lround(250 * std::max(0.0, (-p * l[0] - q * l[1] + l[2]) / w)));
        }
      images.push_back(m);
    }
    PhotometricStero ps;
    ASSERT_TRUE(ps.photometric_stereo(images, {}, tilts, slants));
    const Mat z = ps.get_height();
    double mean_got = 0, mean_want = 0;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) mean_got += z.at<float>(y, x), mean_want += bump(x, y);
    // The constant left open by the integration is removed by comparing both surfaces about their
    // own means.
    mean_got /= size.area(), mean_want /= size.area();
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x)
        ASSERT_NEAR(z.at<float>(y, x) - mean_got, bump(x, y) - mean_want, 0.25) << x << "," << y;
  }
}

TEST(PhotometricStero, ResultsDoNotDependOnTheThreadCount) {
  const Lit lit(6, 0.3);
  Mat first[3];
  // One thread has to come first, because that pass fills the reference the other is compared
  // with.
  for (int threads : {1, 4}) {
    set_num_threads(threads);
    PhotometricStero ps;
    ASSERT_TRUE(ps.photometric_stereo(lit.images, {PhotometricStero::all_type}, {}, {}));
    const Mat now[3] = {ps.get_normal(), ps.get_height(), ps.get_mean_shape()};
    for (int i = 0; i < 3; ++i) {
      if (threads == 1) first[i] = now[i];
      else EXPECT_EQ(norm(now[i], first[i], kNormInf), 0.0) << i;
    }
  }
  set_num_threads(-1);
}

TEST(PhotometricStero, RefusesWhatItCannotSolve) {
  const Lit lit;
  PhotometricStero ps;
  std::vector<Mat> two(lit.images.begin(), lit.images.begin() + 2);
  // Albedo times normal makes three unknowns per pixel, so two images cannot determine them even
  // with known lights.
  EXPECT_FALSE(ps.photometric_stereo(two, {}, {lit.tilts[0], lit.tilts[1]}, {lit.slants[0], lit.slants[1]}));
  std::vector<Mat> five(lit.images.begin(), lit.images.begin() + 5);
  EXPECT_FALSE(ps.photometric_stereo(five, {}, {}, {}));  // too few for the uncalibrated form
  EXPECT_FALSE(ps.photometric_stereo(lit.images, {}, lit.tilts, {}));  // one list alone
  std::vector<Radian> same(6, Radian(0.3f));
  // Six equal directions amount to a single equation per pixel, however many images there are.
  EXPECT_FALSE(ps.photometric_stereo(lit.images, {}, same, same));  // one direction six times
  EXPECT_FALSE(ps.photometric_stereo(lit.images, {static_cast<PhotometricStero::ResultType>(9)}, lit.tilts, lit.slants));
  std::vector<Mat> mixed = lit.images;
  // All images must have the same size; one that differs spoils the whole set.
  mixed[2] = Mat(10, 10, kDepth_U8, 1);
  EXPECT_FALSE(ps.photometric_stereo(mixed, {}, lit.tilts, lit.slants));
  std::vector<Mat> dark(6, Mat(20, 20, kDepth_U8, 1, Scalar(0)));
  EXPECT_FALSE(ps.photometric_stereo(dark, {}, {}, {}));
  EXPECT_TRUE(ps.get_normal().empty());  // a failed run leaves no results
  EXPECT_TRUE(ps.get_height().empty());
  EXPECT_FALSE(ps.set_precision(0.05f));
  EXPECT_TRUE(ps.set_precision(0.5f));
  EXPECT_EQ(ps.get_precision(), 0.5f);
}

// A mirror sphere (radius 60 at (101.3, 92.7)) on a dark background, a sharp Phong highlight per
// light and a faint diffuse term.
struct MirrorSphere {
  // The centre lies between pixels on purpose of the geometry: a result rounded to whole pixels
  // could only just meet the 0.3 pixel limit of the calibration test.
  static constexpr double kCx = 101.3, kCy = 92.7, kR = 60;
  std::vector<Mat> images;
  std::vector<double> tilts, slants;
  MirrorSphere() {
    for (int i = 0; i < 6; ++i) {
      const double t = i * kPi / 3 - 0.4, s = 0.3 + 0.08 * i;
      // atan2 brings the tilt into the range -pi to pi: the last light's 4.836 rad is kept as
      // about -1.447.
      tilts.push_back(std::atan2(std::sin(t), std::cos(t))), slants.push_back(s);
      const double l[3] = {std::cos(t) * std::sin(s), std::sin(t) * std::sin(s), std::cos(s)};
      Mat m(190, 210, kDepth_U8, 1, Scalar(5));
      for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
          const double nx = (x - kCx) / kR, ny = (y - kCy) / kR, rr = nx * nx + ny * ny;
          if (rr >= 1) continue;
          const double n[3] = {nx, ny, std::sqrt(1 - rr)}, d = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
          // Reaches 1 where the normal lies halfway between light and viewer, so the highlight
          // sits R * sin(slant / 2) from the centre: about 9 pixels for slant 0.3 and 20.6 for
          // 0.7.
          const double mirror_z = 2 * d * n[2] - l[2];  // the light mirrored, against the view direction
          // The exponent keeps the highlight small: at mirror_z = 0.99 only about 2 % of the 150
          // is left. At its peak the sum stays just under 250, below saturation.
          const double v = 60 + 40 * std::max(0.0, d) + 150 * std::pow(std::max(0.0, mirror_z), 400);
          m.at<uint8_t>(y, x) = static_cast<uint8_t>(std::min(255.0, std::round(v)));
        }
      images.push_back(m);
    }
  }
};

TEST(PhotometricSteroCalib, LightsFromTheHighlightsOnAMirrorSphere) {
  const MirrorSphere scene;
  // Runs once with the sphere found in the images and once with its position given; both have to
  // reach the same accuracy.
  for (bool given : {false, true}) {
    SCOPED_TRACE(given);
    PhotometricSteroCalib calib;
    EXPECT_TRUE(calib.get_find_sphere_model());
    if (given) {
      ASSERT_TRUE(calib.set_sphere_position(meridex::geometry::Point2f(101.3f, 92.7f), 60.0f));
    }
    // Setting a position also switches the search for the sphere off.
    EXPECT_EQ(calib.get_find_sphere_model(), !given);
    std::vector<Radian> tilts, slants;
    ASSERT_TRUE(calib.calibration(scene.images, tilts, slants));
    ASSERT_EQ(tilts.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      // Directions are compared as vectors, so tilts that differ by a full turn still count as
      // equal.
      const double l[3] = {std::cos(scene.tilts[i]) * std::sin(scene.slants[i]),
                           std::sin(scene.tilts[i]) * std::sin(scene.slants[i]), std::cos(scene.slants[i])};
      const float got[3] = {std::cos(tilts[i].radian) * std::sin(slants[i].radian),
                            std::sin(tilts[i].radian) * std::sin(slants[i].radian), std::cos(slants[i].radian)};
      EXPECT_LT(angle_deg(l, got), 1.0) << i;
    }
    meridex::geometry::Point2f c;
    float radius = 0;
    // Available in both modes: the position found by the search or the one that was set.
    ASSERT_TRUE(calib.get_sphere_position(c, radius));
    EXPECT_NEAR(c.x, MirrorSphere::kCx, 0.3);
    EXPECT_NEAR(c.y, MirrorSphere::kCy, 0.3);
    EXPECT_NEAR(radius, MirrorSphere::kR, 0.5);
  }
}

TEST(PhotometricSteroCalib, RefusesWhatItCannotMeasure) {
  const MirrorSphere scene;
  PhotometricSteroCalib calib;
  meridex::geometry::Point2f c;
  float radius = 0;
  EXPECT_FALSE(calib.get_sphere_position(c, radius));  // nothing found or set yet
  EXPECT_FALSE(calib.set_find_sphere_model(true, 300));
  EXPECT_FALSE(calib.set_sphere_position(c, 0.0f));
  EXPECT_FALSE(calib.set_sphere_position(c, std::numeric_limits<float>::infinity()));
  // tilts starts with one entry so that the size check at the end can show whether a failed
  // calibration touched the lists.
  std::vector<Radian> tilts{Radian(1.0f)}, slants;
  EXPECT_FALSE(calib.calibration({}, tilts, slants));
  // A negative highlight threshold is refused although the images themselves are usable.
  EXPECT_FALSE(calib.calibration(scene.images, tilts, slants, -1));
  std::vector<Mat> mixed = scene.images;
  mixed[1] = Mat(10, 10, kDepth_U8, 1);
  EXPECT_FALSE(calib.calibration(mixed, tilts, slants));
  EXPECT_FALSE(calib.calibration(scene.images, tilts, slants, 250));  // no highlight that bright
  std::vector<Mat> dark(3, Mat(50, 50, kDepth_U8, 1, Scalar(0)));
  EXPECT_FALSE(calib.calibration(dark, tilts, slants));  // no sphere
  EXPECT_EQ(tilts.size(), 1u);  // untouched by the failures
}

}  // namespace
