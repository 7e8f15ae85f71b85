// Long loops ask the interrupt hook whether to stop, and stop iterating by themselves once more
// iterations would change nothing, whatever count they were given.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "ovix/arithm.h"
#include "ovix/calib/calib.h"
#include "ovix/core/algebra.h"
#include "ovix/core/interrupt.h"
#include "ovix/fit/ransac.h"
#include "ovix/imgproc.h"
#include "ovix/measure/measure.h"
#include "ovix/ovix.h"
#include "ovix/region/region.h"
#include "ovix/shape/shape.h"
#include "support/random_mask.h"

namespace {

using ovix::Mat;

// A hook that counts its polls and answers `stop`.
int g_polls = 0;
bool g_stop = false;
// The hook is installed as a plain function pointer and can carry no state of its own, hence the
// two globals.
bool counting_hook() {
  ++g_polls;
  return g_stop;
}

class InterruptHook : public ::testing::Test {
 protected:
  // The globals outlive each test, so the count and the answer are reset before the hook goes in.
  // A test that wants loops to stop sets g_stop itself.
  void SetUp() override {
    g_polls = 0;
    g_stop = false;
    ovix::set_interrupt_hook(&counting_hook);
  }
  // Without this the hook would stay installed and go on being asked in tests that do not use this
  // fixture.
  void TearDown() override { ovix::set_interrupt_hook(nullptr); }
};

Mat ramp(int rows, int cols) {
  Mat m(rows, cols, OV_32FC1);
  // Every element is different, which lets a shuffle show and gives kmeans distinct points.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) m.at<float>(y, x) = static_cast<float>(y * cols + x);
  return m;
}

// coeffs[k] is the coefficient of x^k of the polynomial with these real roots.
Mat polynomial(const std::vector<double>& roots) {
  std::vector<double> c{1.0};
  for (double r : roots) {
    // Multiplies the polynomial so far by (x - r): each coefficient moves up one power and is also
    // subtracted r times in place. Roots 1 and 2 take {1} to {-1, 1} and then to {2, -3, 1}, that
    // is x^2 - 3x + 2.
    std::vector<double> next(c.size() + 1, 0.0);
    for (size_t k = 0; k < c.size(); ++k) {
      next[k + 1] += c[k];
      next[k] -= r * c[k];
    }
    c = next;
  }
  Mat m(1, static_cast<int>(c.size()), OV_64FC1);
  for (size_t k = 0; k < c.size(); ++k) m.at<double>(0, static_cast<int>(k)) = c[k];
  return m;
}

// A bright rectangle that erosion takes several passes to wear away.
Mat rectangle_image() {
  Mat img(8, 8, OV_8UC1, ovix::Scalar(0));
  // Six columns by five rows, clear of the image border. A 3 x 3 erosion takes one pixel off each
  // side: 6 x 5, 4 x 3, 2 x 1, then nothing, so the third pass is the last to change anything.
  img(ovix::Rect(1, 1, 6, 5)).set_to(ovix::Scalar(255));
  return img;
}

Mat erode_of(const Mat& src, int iterations) {
  Mat dst;
  ovix::erode(src, dst, Mat(3, 3, OV_8UC1, ovix::Scalar(1)), ovix::Point(-1, -1), iterations);
  return dst;
}

double kmeans_of(const Mat& points, int k, int attempts) {
  Mat labels;
  // The only stopping rule given is a count of INT_MAX, so in practice a run ends because the hook
  // says so or because kmeans itself sees nothing left to gain.
  return ovix::kmeans(points, k, labels, ovix::TermCriteria(ovix::TermCriteria::kCount, INT_MAX, 0), attempts,
                      ovix::kKmeansPPCenters);
}

// A camera calibrated from 30 views of a 6 x 5 grid.
void calibrate_views() {
  ovix::SingleCameraCalib calib(ovix::CameraModel(ovix::CameraIntrinParamNoneLinear(640, 480)));
  for (int v = 0; v < 30; ++v) {
    // The tilts differ from view to view, up to 0.4 radians about each axis; views that were all
    // parallel would not determine the camera.
    const double ax = 0.4 * std::sin(v * 1.3), ay = 0.4 * std::cos(v * 0.7), c = std::cos(ax), s = std::sin(ax);
    const double cb = std::cos(ay), sb = std::sin(ay);
    std::vector<meridex::geometry::Point2f> img;
    std::vector<ovix::Point3f> obj;
    for (int r = 0; r < 5; ++r)
      for (int k = 0; k < 6; ++k) {
        // The grid is centred on the origin, X from -0.05 to 0.05 and Y from -0.04 to 0.04, so
        // tilting moves its points only slightly in depth and z stays near 0.5 in the divisions
        // below.
        const double X = 0.02 * k - 0.05, Y = 0.02 * r - 0.04;
        // rotation about x by ax, then about y by ay; the board 0.5 m away
        const double y1 = c * Y, z1 = s * Y;
        const double x = cb * X + sb * z1, y = y1, z = -sb * X + cb * z1 + 0.5;
        // An exact pinhole projection with focal length 800 and centre (320, 240), without noise.
        img.emplace_back(static_cast<float>(800 * x / z + 320), static_cast<float>(800 * y / z + 240));
        obj.emplace_back(static_cast<float>(X), static_cast<float>(Y), 0.0f);
      }
    calib.add_view_feature(v, ovix::CameraViewFeatures(img, obj));
  }
  calib.calibrate();
}

// A finder of a rotated rectangle over 2^20 x 2^20 pixels about a small image, its calipers side
// by side.
template <class Finder, class Result>
void search_huge_region() {
  Finder f;
  f.set_roi(meridex::geometry::RotateRect2f(meridex::geometry::Point2f(100, 100),
                                            meridex::geometry::Size2f(1 << 20, 1 << 20),
                                            meridex::geometry::Radian(0.f)));
  // With automatic placement off and no space between calipers, their number follows the region's
  // side of about a million pixels, not the 200 x 200 image.
  f.set_caliper_auto(false);
  f.set_caliper_space(0);
  Result res;
  f.execute(Mat(200, 200, OV_8UC1, ovix::Scalar(0)), res);
}

TEST_F(InterruptHook, LongLoopsStopWhenTheHookAsks) {
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"rand_shuffle",
       [] {
         Mat m = ramp(3, 3);
         ovix::rand_shuffle(m, 1e9);
       }},
      {"solve_poly",
       [] {
         Mat roots;
         ovix::solve_poly(polynomial({1, 2, 3, 4}), roots, INT_MAX);
       }},
      {"kmeans", [] { kmeans_of(ramp(40, 2), 3, INT_MAX); }},
      {"erode", [] { erode_of(rectangle_image(), 1 << 30); }},
      {"warp_circle_spread_inv",
       [] {
         Mat cart;
         ovix::warp_circle_spread_inv(ramp(20, 30), cart, ovix::Size(4096, 4096),
                                      meridex::geometry::Point2f(2048, 2048), 10, 2000, meridex::geometry::Radian(0),
                                      meridex::geometry::Radian(6.2831853f));
       }},
      {"dilation_circle", [] { ovix::Region(ovix_test::random_mask(300, 300, 5, 50), 1).dilation_circle(300); }},
      {"inner_rectangle", [] { ovix::Region(ovix_test::random_mask(300, 300, 5, 50), 1).inner_rectangle(); }},
      {"inner_circle", [] { ovix::Region(ovix_test::random_mask(300, 300, 5, 50), 1).inner_circle(); }},
      {"calibrate", [] { calibrate_views(); }},
      {"ransac",
       [] {
         // No point lies strictly within a threshold of 0: no consensus ever stops the run.
         ovix::RansacFit<ovix::LineFitModel> fit;
         fit.set_inner_thresh(0);
         fit.set_iter_num(INT_MAX);
         Mat points(20, 2, OV_64FC1);
         // The points all lie on the line x = y, so a fitted line can pass through them at
         // distance 0, which is still not strictly less than the threshold. Points seven apart in
         // the list coincide.
         for (int i = 0; i < 20; ++i) points.at<double>(i, 0) = points.at<double>(i, 1) = i % 7;
         fit.execute(points);
       }},
      // Regions far beyond a small image, their calipers side by side.
      {"FindCircle",
       [] {
         ovix::FindCircle f;
         f.set_roi(meridex::geometry::Point2f(100, 100), 1e6, 2e6, meridex::geometry::Radian(0.f),
                   meridex::geometry::Radian(6.2831853f));
         f.set_caliper_auto(false);
         f.set_caliper_space(0);
         meridex::geometry::Arc2f arc;
         f.execute(Mat(200, 200, OV_8UC1, ovix::Scalar(0)), arc);
       }},
      {"FindLine", search_huge_region<ovix::FindLine, meridex::geometry::Segment2f>},
      {"FindEllipse",
       [] {
         ovix::FindEllipse f;
         f.set_roi(meridex::geometry::Ellipse2f(meridex::geometry::Point2f(100, 100), 1e6f, 1e6f),
                   meridex::geometry::Radian(0.f), meridex::geometry::Radian(6.2831853f), 1 << 20,
                   ovix::CaliperDirectionType::kInnerToOuter);
         f.set_caliper_auto(false);
         f.set_caliper_space(0);
         meridex::geometry::Ellipse2f e;
         f.execute(Mat(200, 200, OV_8UC1, ovix::Scalar(0)), e);
       }},
      {"TipPosition", search_huge_region<ovix::TipPosition, ovix::TipPositionResults>},
  };
  // Set only now, after SetUp cleared it. Building the table runs none of the calls, as they are
  // stored as functions.
  g_stop = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted afresh for each case, because the first poll already answers stop: exactly one poll
    // means that the loop did ask and that nothing carried on or tried again after the answer.
    g_polls = 0;
    EXPECT_THROW(c.call(), ovix::Interrupted);
    EXPECT_EQ(g_polls, 1);
  }
}

TEST_F(InterruptHook, RootPolishingStopsAtConvergence) {
  const std::vector<std::vector<double>> cases = {{1, 2, 3, 4}, {-3, 0.5, 4, 7, 11}, {1, 1, 1, 1}, {0, 0}};
  for (const std::vector<double>& want : cases) {
    SCOPED_TRACE(::testing::PrintToString(want));
    g_polls = 0;
    Mat roots;
    ovix::solve_poly(polynomial(want), roots, INT_MAX);
    // The hook answers no here, so only convergence can end the run. The bound is generous but
    // tiny beside INT_MAX.
    EXPECT_LT(g_polls, 2000);
    ASSERT_EQ(roots.rows, static_cast<int>(want.size()));
    // Multiple roots are found to about the root of the rounding error.
    const double tolerance = want[0] == want[1] ? 1e-3 : 1e-9;
    for (double w : want) {
      // No order of the roots is assumed: each expected one is compared with its nearest. The two
      // columns hold the real and imaginary parts, so a stray imaginary part counts as error too.
      double nearest = INFINITY;
      for (int i = 0; i < roots.rows; ++i)
        nearest = std::min(nearest, std::abs(std::complex<double>(roots.at<double>(i, 0), roots.at<double>(i, 1)) - w));
      EXPECT_LT(nearest, tolerance) << w;
    }
  }
}

TEST_F(InterruptHook, MorphologyStopsAtItsFixedPoint) {
  const Mat img = rectangle_image();
  // Eight passes are well beyond the three that wear the rectangle away, so this is the final
  // state. It polls as well, hence the reset after it.
  const Mat settled = erode_of(img, 8);
  g_polls = 0;
  const Mat many = erode_of(img, 1 << 30);
  EXPECT_LT(g_polls, 8);
  EXPECT_EQ(ovix::norm(many, settled, ovix::kNormInf), 0);
}

TEST_F(InterruptHook, KmeansStopsOnceNoAttemptCanDoBetter) {
  // Five distinct points and five centres: once each point has its own centre the cost is 0, and
  // no further attempt can go lower.
  const Mat points = ramp(5, 2);
  EXPECT_EQ(kmeans_of(points, 5, INT_MAX), 0);
  EXPECT_LT(g_polls, 100);
}

TEST(RandShuffle, RefusesFactorsThatAreNotFiniteAndNonNegative) {
  // The value 1e300 is finite and positive but refused as well, being far beyond what any integer
  // count of swaps could hold.
  for (double factor : {double(INFINITY), -double(INFINITY), double(NAN), -1.0, 1e300}) {
    SCOPED_TRACE(factor);
    Mat m = ramp(3, 3);
    EXPECT_THROW(ovix::rand_shuffle(m, factor), ovix::exceptions::ArgumentsError);
    // The matrix must still equal a fresh ramp, so the factor has to be checked before the first
    // swap.
    EXPECT_EQ(ovix::norm(m, ramp(3, 3), ovix::kNormInf), 0);
  }
}

}  // namespace
