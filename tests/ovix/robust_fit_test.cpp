// The robust-fit module, the fit models over it and the RANSAC driver.

#include "ovix/fit/robust_fit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <limits>
#include <random>
#include <set>

#include "ovix/core/parallel.h"
#include "ovix/fit/ransac.h"
#include "engine/fit/shuffle.h"
#include "ovix/shape/shape.h"

namespace {

using namespace ovix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Points on a shape with Gaussian noise, then a share of uniform outliers; row i is an inlier
// when i < inliers.
struct Cloud {
  // Points are packed row after row, dim doubles each, so row i starts at xyz[i * dim].
  std::vector<double> xyz;
  int dim;
  // Rows 0 to inliers - 1 came from the shape and the rest from the box. A test can therefore view
  // the inliers alone as a prefix of the same buffer, or label a row by comparing its index with
  // this count.
  int inliers;
  int rows() const { return static_cast<int>(xyz.size()) / dim; }
  Mat mat() const { return Mat(rows(), dim, OV_64FC1, const_cast<double*>(xyz.data())); }
};

// The inlier count is truncated, not rounded: 333 points with a share of 0.1 give 299.7 and so 299
// inliers. Shape, noise and outliers all draw from the one generator, so the seed fixes the whole
// cloud; changing the order or number of draws changes every later point, and with it the data
// behind the tolerances of the tests. An outlier is not kept away from the shape and may land on
// it by chance.
template <class OnShape>
Cloud cloud(int dim, int n, double outlier_share, double noise, double box, unsigned seed, OnShape on_shape) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0, noise);
  std::uniform_real_distribution<double> u(-box, box);
  Cloud c{{}, dim, static_cast<int>(n * (1 - outlier_share))};
  for (int i = 0; i < n; ++i) {
    // Room for the larger dimension; with dim 2 the callback fills two entries, and the third is
    // neither read nor copied.
    double p[3];
    if (i < c.inliers) {
      on_shape(gen, p);
      for (int k = 0; k < dim; ++k) p[k] += g(gen);
    } else {
      for (int k = 0; k < dim; ++k) p[k] = u(gen);
    }
    c.xyz.insert(c.xyz.end(), p, p + dim);
  }
  return c;
}

Cloud line_cloud(int n, double share, double noise, unsigned seed) {
  return cloud(2, n, share, noise, 50, seed, [](std::mt19937& gen, double* p) {
    // The direction (0.6, 0.8) has unit length, so t is a distance along the line and the points
    // span a stretch of about 80. The clipped-segment test below relies on that length.
    const double t = std::uniform_real_distribution<double>(-40, 40)(gen);
    p[0] = 3 + 0.6 * t;
    p[1] = -2 + 0.8 * t;
  });
}

Cloud circle_cloud(int n, double share, double noise, unsigned seed) {
  return cloud(2, n, share, noise, 30, seed, [](std::mt19937& gen, double* p) {
    const double t = std::uniform_real_distribution<double>(0, 6.283185307179586)(gen);
    p[0] = 4 + 12 * std::cos(t);
    p[1] = -1 + 12 * std::sin(t);
  });
}

Cloud ellipse_cloud(int n, double share, double noise, unsigned seed) {
  return cloud(2, n, share, noise, 30, seed, [](std::mt19937& gen, double* p) {
    const double t = std::uniform_real_distribution<double>(0, 6.283185307179586)(gen);
    // Semi-axes 15 and 7, turned by 0.4 rad about the centre (2, 1). The expectations on fitted
    // ellipses repeat these numbers.
    const double u = 15 * std::cos(t), v = 7 * std::sin(t), c = std::cos(0.4), s = std::sin(0.4);
    p[0] = 2 + c * u - s * v;
    p[1] = 1 + s * u + c * v;
  });
}

Cloud plane_cloud(int n, double share, double noise, unsigned seed) {
  return cloud(3, n, share, noise, 50, seed, [](std::mt19937& gen, double* p) {
    std::uniform_real_distribution<double> u(-40, 40);
    p[0] = u(gen);
    p[1] = u(gen);
    // Rewritten as -0.2 x + 0.1 y + z = 5, the plane has a normal along (-0.2, 0.1, 1). Noise is
    // added to all three coordinates afterwards, not just to z.
    p[2] = 5 + 0.2 * p[0] - 0.1 * p[1];
  });
}

Cloud sphere_cloud(int n, double share, double noise, unsigned seed) {
  return cloud(3, n, share, noise, 30, seed, [](std::mt19937& gen, double* p) {
    std::normal_distribution<double> g;
    // Three independent Gaussians scaled to unit length give a direction spread evenly over the
    // sphere, which evenly drawn angles would not. The centre is (1, -2, 3) and the radius 10.
    double d[3] = {g(gen), g(gen), g(gen)};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int k = 0; k < 3; ++k) p[k] = (k == 0 ? 1 : k == 1 ? -2 : 3) + 10 * d[k] / len;
  });
}

// --- the fit module ---

TEST(RobustFit, MinimalSamplesAndDegenerateInput) {
  // From (1, 1) to (4, 5) the step is (3, 4) with length 5, hence the unit direction (0.6, 0.8).
  const double two[] = {1, 1, 4, 5};
  fit::Line2 line;
  ASSERT_TRUE(fit::line_through({two, 2}, line));
  EXPECT_NEAR(line.dx, 0.6, 1e-15);
  EXPECT_NEAR(line.dy, 0.8, 1e-15);
  // Coincident points give no direction, and a single point is too few; both must be refused.
  const double same[] = {1, 1, 1, 1};
  EXPECT_FALSE(fit::line_through({same, 2}, line));
  EXPECT_FALSE(fit::line_through({two, 1}, line));

  const double three[] = {1, 0, 0, 1, -1, 0};
  fit::Circle2 circle;
  ASSERT_TRUE(fit::circle_through({three, 3}, circle));
  EXPECT_NEAR(circle.r, 1, 1e-15);
  const double collinear[] = {0, 0, 1, 1, 2, 2};
  EXPECT_FALSE(fit::circle_through({collinear, 3}, circle));

  // Five points on x^2/9 + y^2/4 = 1: the four axis ends and the one at parameter 1 rad.
  const double five[] = {3, 0, -3, 0, 0, 2, 0, -2, 3 * std::cos(1.0), 2 * std::sin(1.0)};
  fit::Ellipse2 e;
  ASSERT_TRUE(fit::ellipse_through({five, 5}, e));
  EXPECT_NEAR(e.a, 3, 1e-9);
  EXPECT_NEAR(e.b, 2, 1e-9);
  EXPECT_NEAR(e.angle, 0, 1e-9);
  // Four of the five points lie on y = x, so the conic through them is a pair of lines and not an
  // ellipse.
  const double on_line[] = {0, 0, 1, 1, 2, 2, 3, 3, 0, 5};
  EXPECT_FALSE(fit::ellipse_through({on_line, 5}, e));
  // These points satisfy x^2 - y^2 = 1, for example 4 - 3 = 1 at (2, sqrt 3). A conic through them
  // exists, but it is a hyperbola, so solving for the conic is not enough: its kind has to be
  // checked too.
  const double hyperbola[] = {1, 0, -1, 0, 2, std::sqrt(3.0), 2, -std::sqrt(3.0), -2, std::sqrt(3.0)};
  EXPECT_FALSE(fit::ellipse_through({hyperbola, 5}, e));

  // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), so the normal is expected
  // exactly, sign included.
  const double tri[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  fit::Plane plane;
  ASSERT_TRUE(fit::plane_through({tri, 3}, plane));
  EXPECT_EQ(plane.nz, 1.0);
  const double line3[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  EXPECT_FALSE(fit::plane_through({line3, 3}, plane));

  const double tetra[] = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1};
  fit::Sphere sphere;
  ASSERT_TRUE(fit::sphere_through({tetra, 4}, sphere));
  EXPECT_NEAR(sphere.r, 1, 1e-15);
  // Four points of one circle in the plane z = 0 lie on infinitely many spheres, so none can be
  // chosen.
  const double flat[] = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0};
  EXPECT_FALSE(fit::sphere_through({flat, 4}, sphere));

  // A NaN coordinate refuses every fit and leaves the output alone.
  const double nan_pts[] = {0, 0, 1, kNaN, 2, 2, 3, 1, 5, 5};
  // The value 7 is a marker: it must still be there after the refused fit.
  fit::Circle2 kept{7, 7, 7};
  EXPECT_FALSE(fit::fit_circle({nan_pts, 5}, kept));
  EXPECT_EQ(kept.r, 7);
  EXPECT_FALSE(fit::fit_line({nan_pts, 5}, line));
  EXPECT_FALSE(fit::fit_ellipse({nan_pts, 5}, e));
  // The last three refusals have nothing to do with NaN: collinear points for a plane, coplanar
  // points for a sphere, and a clip factor of zero on points that are otherwise good.
  EXPECT_FALSE(fit::fit_plane({line3, 3}, plane));
  EXPECT_FALSE(fit::fit_sphere({flat, 4}, sphere));
  EXPECT_FALSE(fit::fit_circle({three, 3}, circle, kHuber, 0.0));
}

TEST(RobustFit, RobustModesResistOutliers) {
  // 30% outliers: least squares is pulled away, Huber and Tukey stay within the noise.
  const Cloud c = plane_cloud(400, 0.3, 0.05, 3);
  const fit::Points3 all{c.xyz.data(), static_cast<size_t>(c.rows()), 3};
  // The same buffer cut off after the inliers. Its least-squares plane serves as the reference, so
  // the comparison does not include the error that the noise itself causes.
  const fit::Points3 inliers{c.xyz.data(), static_cast<size_t>(c.inliers), 3};
  fit::Plane truth;
  ASSERT_TRUE(fit::fit_plane(inliers, truth));
  fit::Plane tukey;
  ASSERT_TRUE(fit::fit_plane(all, tukey, kTukey, 2.0));
  EXPECT_NEAR(tukey.nz, truth.nz, 1e-3);
  EXPECT_NEAR(tukey.nx, truth.nx, 1e-3);

  const Cloud cc = circle_cloud(300, 0.25, 0.05, 4);
  fit::Circle2 lsq, huber;
  const fit::Points2 pts{cc.xyz.data(), static_cast<size_t>(cc.rows()), 2};
  ASSERT_TRUE(fit::fit_circle(pts, lsq));
  ASSERT_TRUE(fit::fit_circle(pts, huber, kTukey, 2.0));
  EXPECT_NEAR(huber.r, 12, 0.05);
  // Closeness to 12 alone could also be met by a plain fit on mild data; this shows that the
  // outliers did pull the least-squares radius further away than the robust one.
  EXPECT_GT(std::abs(lsq.r - 12), std::abs(huber.r - 12));

  const Cloud sc = sphere_cloud(300, 0.0, 0.01, 5);
  fit::Sphere s;
  ASSERT_TRUE(fit::fit_sphere({sc.xyz.data(), 300, 3}, s));
  EXPECT_NEAR(s.r, 10, 0.01);
  EXPECT_NEAR(s.cz, 3, 0.01);
}

TEST(RobustFit, LeastSquaresLineIsTheUnitWeightPass) {
  // The least-squares line takes a pass of its own; a robust mode whose clip admits every point
  // weighs them all 1 and must land on the very same line, and the line's point is the mean
  // summed in order.  Spans of 2 to 1,000 points, packed and with a stride of 3.
  const Cloud plain = line_cloud(1000, 0.2, 0.5, 7);
  // Three-dimensional points read as two-dimensional ones: with a stride of 3 the fit sees x and y
  // and steps over z.
  const Cloud spaced = plane_cloud(333, 0.1, 0.5, 8);
  const double vertical[] = {2, 0, 2, 5, 2, -3};
  struct Case {
    fit::Points2 pts;
    const char* what;
  };
  const Case cases[] = {
      {{plain.xyz.data(), 2, 2}, "two points"},
      {{vertical, 3, 2}, "a vertical line"},
      {{plain.xyz.data(), 17, 2}, "17 points"},
      {{plain.xyz.data(), 1000, 2}, "1000 points with outliers"},
      {{spaced.xyz.data(), 333, 3}, "stride 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fit::Line2 lsq, unit;
    ASSERT_TRUE(fit::fit_line(c.pts, lsq));
    // With so large a clip no residual is reduced, which leaves every weight at 1.
    ASSERT_TRUE(fit::fit_line(c.pts, unit, kHuber, 1e300));
    EXPECT_EQ(lsq.px, unit.px);
    EXPECT_EQ(lsq.py, unit.py);
    EXPECT_EQ(lsq.dx, unit.dx);
    EXPECT_EQ(lsq.dy, unit.dy);
    // Floating-point addition depends on its order, and the mean is compared exactly. Summing in
    // lanes or in blocks inside the fit could change the last bits and fail here.
    double sx = 0, sy = 0;
    for (size_t i = 0; i < c.pts.size; ++i) {
      sx += c.pts[i][0];
      sy += c.pts[i][1];
    }
    EXPECT_EQ(lsq.px, sx / static_cast<double>(c.pts.size));
    EXPECT_EQ(lsq.py, sy / static_cast<double>(c.pts.size));
    EXPECT_NEAR(std::hypot(lsq.dx, lsq.dy), 1.0, 1e-15);
  }
}

TEST(RobustFit, WeightedLineWeighsEachPoint) {
  // Unit weights give the least-squares line bit for bit; a zero weight leaves its point out; a
  // point weighing as much as two others counts as they do together; bad weights fit nothing.
  const double pts[] = {0, 0, 1, 0.1, 2, -0.1, 3, 0.05, 4, 5};
  const double unit[] = {1, 1, 1, 1, 1}, skip_last[] = {1, 1, 1, 1, 0};
  fit::Line2 lsq, weighted;
  ASSERT_TRUE(fit::fit_line({pts, 5}, lsq));
  ASSERT_TRUE(fit::fit_line_weighted({pts, 5}, unit, weighted));
  EXPECT_EQ(lsq.px, weighted.px);
  EXPECT_EQ(lsq.dy, weighted.dy);
  fit::Line2 four;
  ASSERT_TRUE(fit::fit_line({pts, 4}, four));
  ASSERT_TRUE(fit::fit_line_weighted({pts, 5}, skip_last, weighted));
  EXPECT_NEAR(weighted.px, four.px, 1e-12);
  EXPECT_NEAR(weighted.py, four.py, 1e-12);
  EXPECT_NEAR(weighted.dy, four.dy, 1e-12);
  // The point (1, 0.1) is listed twice here and weighs 2 below. Both ways the mean y is (0 + 0.1 +
  // 0.1 - 0.1 + 0.05) / 5 = 0.03.
  const double doubled[] = {0, 0, 1, 0.1, 1, 0.1, 2, -0.1, 3, 0.05};
  const double twice[] = {1, 2, 1, 1};
  fit::Line2 copies;
  ASSERT_TRUE(fit::fit_line({doubled, 5}, copies));
  ASSERT_TRUE(fit::fit_line_weighted({pts, 4}, twice, weighted));
  EXPECT_NEAR(weighted.py, copies.py, 1e-12);
  EXPECT_NEAR(weighted.dy, copies.dy, 1e-12);
  // The first list leaves one point with any weight, which fixes no direction; the others hold a
  // negative weight and a NaN.
  const double one[] = {0, 0, 0, 0, 1}, negative[] = {1, 1, -1, 1, 1}, nan[] = {1, 1, NAN, 1, 1};
  fit::Line2 kept = lsq;
  // The cast gives the null pointer the type the arrays decay to; a bare nullptr would leave the
  // list without a single element type. Since kept starts as a copy of lsq, an unchanged px shows
  // that a refused fit did not write it.
  for (const double* w : {one, negative, nan, static_cast<const double*>(nullptr)}) {
    EXPECT_FALSE(fit::fit_line_weighted({pts, 5}, w, kept));
    EXPECT_EQ(kept.px, lsq.px);
  }
}

TEST(RobustFit, ResidualsAreSignedDistances) {
  // Against the unit circle, (0, 2) lies 1 outside and (0, 0.5) lies 0.5 inside, which counts as
  // negative.
  const double pts[] = {0, 2, 0, 0.5, 10, 0};
  double r[3];
  fit::residuals(fit::Circle2{0, 0, 1}, {pts, 3}, r);
  EXPECT_DOUBLE_EQ(r[0], 1);
  EXPECT_DOUBLE_EQ(r[1], -0.5);
  fit::residuals(fit::Line2{0, 0, 1, 0}, {pts, 3}, r);
  EXPECT_DOUBLE_EQ(r[0], 2);  // left of +x
  // The ellipse's distance is the closest-point distance: exact on the axes.
  fit::residuals(fit::Ellipse2{0, 0, 5, 2, 0}, {pts, 3}, r);
  // The point (10, 0) tells the true distance from an algebraic one: the distance to (5, 0) is 5,
  // while x^2/25 + y^2/4 - 1 would give 3.
  EXPECT_NEAR(r[0], 0, 1e-12);
  EXPECT_NEAR(r[1], -1.5, 1e-12);
  EXPECT_NEAR(r[2], 5, 1e-12);
  // and a true distance off the axes: a point along the outward normal at a known foot.
  const double t = 0.7, a = 5, b = 2;
  // The gradient of the ellipse at parameter t is proportional to (cos t / a, sin t / b), and
  // multiplying by a * b gives (b cos t, a sin t). A step of 0.3 along that unit normal keeps the
  // foot as the closest point, so 0.3 is the exact answer.
  const double fx = a * std::cos(t), fy = b * std::sin(t);
  const double nx = b * std::cos(t), ny = a * std::sin(t), len = std::hypot(nx, ny);
  const double off[] = {fx + 0.3 * nx / len, fy + 0.3 * ny / len};
  fit::residuals(fit::Ellipse2{0, 0, a, b, 0}, {off, 1}, r);
  EXPECT_NEAR(r[0], 0.3, 1e-9);
}

// --- the fit models ---

TEST(FitModelTest, SampleSizesChecksAndDistances) {
  const Cloud c = plane_cloud(10, 0, 0, 1);
  const Mat pts = c.mat();
  PlaneFitModel plane;
  EXPECT_EQ(plane.get_min_sample_num(), 3);
  EXPECT_EQ(SphereFitModel().get_min_sample_num(), 4);
  EXPECT_EQ(CircleFitModel().get_min_sample_num(), 3);
  // One fault in each call: too few indices, an index just past the last row 9, a negative index,
  // single-precision data, and two columns instead of three.
  EXPECT_FALSE(plane.init_model(pts, {0, 1}));
  EXPECT_FALSE(plane.init_model(pts, {0, 1, 10}));
  EXPECT_FALSE(plane.init_model(pts, {0, 1, -1}));
  EXPECT_FALSE(plane.init_model(Mat(10, 3, OV_32FC1), {0, 1, 2}));
  EXPECT_FALSE(plane.init_model(Mat(10, 2, OV_64FC1), {0, 1, 2}));
  ASSERT_TRUE(plane.init_model(pts, {0, 1, 2}));
  Mat d;
  // Distances come back in the order of the index list, not of the rows: entry 0 belongs to point
  // 4.
  ASSERT_TRUE(plane.distance(pts, d, {4, 0}));
  ASSERT_EQ(d.rows, 2);
  ASSERT_EQ(d.type(), OV_64FC1);
  Mat all;
  ASSERT_TRUE(plane.distance(pts, all));
  ASSERT_EQ(all.rows, 10);
  EXPECT_EQ(reinterpret_cast<double*>(d.data)[0], reinterpret_cast<double*>(all.data)[4]);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(reinterpret_cast<double*>(all.data)[i], 0, 1e-9);
  // Same object as points and distances.
  Mat same = pts.clone();
  // The output has one column and the input three, so the result must not replace the input before
  // all points have been read.
  ASSERT_TRUE(plane.distance(same, same));
  EXPECT_EQ(same.rows, 10);
  EXPECT_EQ(same.cols, 1);

  LineFitModel line;
  EXPECT_FALSE(line.set_clip_factor(0));
  EXPECT_FALSE(line.set_clip_factor(kNaN));
  EXPECT_TRUE(line.set_clip_factor(2));
  EXPECT_EQ(line.get_clip_factor(), 2.0);
  const Cloud lc = line_cloud(50, 0, 0, 2);
  ASSERT_TRUE(line.fit(lc.mat()));
  const auto seg = line.get_clipped_segment();
  // The extremes of 50 even draws fall short of the full length 80 by about 80 * 2 / 51 = 3.1 on
  // average, which the tolerance of 5 takes in.
  EXPECT_NEAR(std::hypot(seg.first.x - seg.second.x, seg.first.y - seg.second.y), 80, 5);
  // The setter's call is not where the refusal is expected; fit has to reject the mode when it is
  // used.
  line.set_fit_mode(static_cast<FitMode>(7));
  EXPECT_FALSE(line.fit(lc.mat()));

  EllipseFitModel ellipse;
  ASSERT_TRUE(ellipse.fit(ellipse_cloud(100, 0, 0, 3).mat()));
  // The two accessors differ in scale: axis holds semi-axes (15), while size holds full lengths (2
  // * 7 = 14).
  EXPECT_NEAR(ellipse.get_ellipse().axis.w, 15, 1e-3);
  EXPECT_NEAR(ellipse.get_result().size.h, 14, 1e-3);
}

// A model of fixed distances that records what the driver asks of it.
class ScriptedModel : public FitModelBase {
 public:
  // One signed distance per row of the points the test passes in; distance() returns the list
  // whole whatever the sample or index list, so its length must match the row count.
  std::vector<double> dist;
  std::vector<std::vector<int>> samples;
  // The indices handed to the last fit, which is the consensus the driver settled on.
  std::vector<int> fitted;
  int init_calls = 0;
  int min_samples = 2;

  int get_min_sample_num() override { return min_samples; }
  bool init_model(const Mat&, const std::vector<int>& s) override {
    ++init_calls;
    samples.push_back(s);
    return true;
  }
  bool fit(const Mat&, const std::vector<int>& idxs) override {
    fitted = idxs;
    return true;
  }
  bool distance(const Mat&, Mat& out, const std::vector<int>&) override {
    out.create(static_cast<int>(dist.size()), 1, OV_64FC1);
    for (size_t i = 0; i < dist.size(); ++i) reinterpret_cast<double*>(out.data)[i] = dist[i];
    return true;
  }
};

TEST(RansacTest, ShuffleIsTheStandardShuffle) {
  // The sizes straddle a switch in libstdc++'s std::shuffle, which takes two positions from one
  // 32-bit draw as long as (2^32 - 1) / n >= n. That holds for 65535 and fails for 65536, where
  // each element gets a draw of its own.
  for (int n : {0, 1, 2, 1000, 65535, 65536, 70001, 300000}) {
    std::vector<int> a(static_cast<size_t>(n)), b;
    std::iota(a.begin(), a.end(), 0);
    b = a;
    for (unsigned seed : {1u, 12345u}) {
      std::mt19937 ga(seed), gb(seed);
      std::shuffle(a.begin(), a.end(), ga);
      fit::shuffle_indices(b, gb);
      ASSERT_EQ(a, b) << n;
      EXPECT_EQ(ga(), gb());  // the same draws consumed
    }
  }
}

TEST(RansacTest, BulkDrawsAreTheStandardDraws) {
  for (std::uint32_t seed : {0u, 5489u, 4294967295u}) {
    std::mt19937 reference(seed);
    fit::detail::MersenneBlock block(seed);
    // The generator refills its 624 words of state in rounds, so 3000 draws pass through several
    // refills.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(block(), reference()) << seed << " " << i;
  }
  const size_t n = 100000;
  ASSERT_TRUE(fit::detail::draws_one_per_element(n));
  ASSERT_FALSE(fit::detail::draws_one_per_element(65535));
  std::vector<std::uint32_t> to(n);
  fit::detail::draw_positions(77, n, to.data());
  std::mt19937 g(77);
  std::uniform_int_distribution<unsigned long> d;
  // Entry i is the position element i swaps with, drawn from 0 to i. Element 0 has no swap, so the
  // comparison starts at 1.
  for (size_t i = 1; i < n; ++i)
    ASSERT_EQ(to[i], d(g, std::uniform_int_distribution<unsigned long>::param_type(0, i))) << i;
}

// The stream makes its state word by word in the first round: outputs across the first round's
// two twist ranges and into the next rounds, and shuffles of a few elements, match the standard ones.
TEST(RansacTest, StreamDrawsAreTheStandardDraws) {
  for (std::uint32_t seed : {0u, 1u, 5489u, 20261217u, 4294967295u}) {
    std::mt19937 reference(seed);
    fit::detail::MersenneStream stream(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(stream(), reference()) << seed << " " << i;
  }
  // Sizes below 65536 take two swaps per draw in libstdc++. Barring redraws, 453 elements use 226
  // draws and the check afterwards the 227th, the last of the first twist range (624 - 397 = 227);
  // 1300 elements use 650 and so run into the second round of 624.
  for (size_t n : {2u, 5u, 60u, 453u, 1300u}) {
    for (std::uint32_t seed : {3u, 987654321u}) {
      std::vector<int> a(n), b;
      std::iota(a.begin(), a.end(), 0);
      b = a;
      std::mt19937 ga(seed);
      fit::detail::MersenneStream gb(seed);
      std::shuffle(a.begin(), a.end(), ga);
      std::shuffle(b.begin(), b.end(), gb);
      ASSERT_EQ(a, b) << n << " " << seed;
      EXPECT_EQ(ga(), gb());
    }
  }
}

TEST(RansacTest, InlierTestAndRefusals) {
  Mat pts(6, 2, OV_64FC1, Scalar(0));
  ScriptedModel m;
  m.dist = {0.5, -0.5, 0.49, -0.49, kNaN, 0};
  int seed = 0;
  auto seeds = [&] { return ++seed; };
  ASSERT_TRUE(fit::ransac(m, pts, 0.5, 3, seeds));
  EXPECT_EQ(m.fitted, (std::vector<int>{2, 3, 5}));  // strict bounds, NaN out, ascending
  EXPECT_EQ(m.init_calls, 3);
  for (const auto& s : m.samples) EXPECT_EQ(s.size(), 2u);

  ScriptedModel none;
  // A threshold of 0 or NaN admits no row, yet the iterations still run, 5 for each call. Zero
  // iterations run nothing, although 2.0 would admit every row, so the count stands at 10.
  none.dist = {1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(fit::ransac(none, pts, 0.0, 5, seeds));
  EXPECT_FALSE(fit::ransac(none, pts, kNaN, 5, seeds));
  EXPECT_FALSE(fit::ransac(none, pts, 2.0, 0, seeds));
  EXPECT_EQ(none.init_calls, 10);
  // An empty matrix, a two-channel matrix and a sample larger than the 6 rows are turned down
  // before any sample is drawn, which the unchanged count of 10 shows.
  EXPECT_FALSE(fit::ransac(none, Mat(), 2.0, 5, seeds));
  EXPECT_FALSE(fit::ransac(none, Mat(6, 2, OV_64FC2), 2.0, 5, seeds));
  none.min_samples = 7;
  EXPECT_FALSE(fit::ransac(none, pts, 2.0, 5, seeds));
  EXPECT_EQ(none.init_calls, 10);

  // Exactly as many points as the sample: each sample holds all rows, shuffled.
  ScriptedModel full;
  full.min_samples = 6;
  full.dist = m.dist;
  ASSERT_TRUE(fit::ransac(full, pts, 1, 4, seeds));
  for (auto s : full.samples) {
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  }

  RansacFit<LineFitModel> driver;
  EXPECT_EQ(driver.get_iter_num(), 10);
  EXPECT_EQ(driver.get_inner_thresh(), 0.5);
  EXPECT_FALSE(driver.set_inner_thresh(-0.1));
  EXPECT_EQ(driver.get_inner_thresh(), 0.5);
  // Zero is accepted by both setters, unlike negative values, even though a run with either
  // setting has nothing to find.
  EXPECT_TRUE(driver.set_inner_thresh(0));
  EXPECT_FALSE(driver.set_iter_num(-1));
  EXPECT_TRUE(driver.set_iter_num(0));
}

// Many points: the pipelined run draws the same samples as the serial walk of the algorithm, on
// any number of threads.
TEST(RansacTest, PipelinedRunIsTheSerialWalk) {
  // More than 65535 rows, so that the shuffle takes one draw per element.
  const int rows = 70001, iters = 5;
  Mat pts(rows, 2, OV_64FC1, Scalar(0));
  std::vector<std::vector<int>> expected;
  std::vector<int> order(rows);
  std::iota(order.begin(), order.end(), 0);
  for (int k = 0; k < iters; ++k) {
    std::mt19937 g(static_cast<unsigned>(100 + k));
    // The order is not reset between iterations: each shuffle starts from what the one before
    // left, and the sample is its first two entries. A parallel run has to apply its shuffles in
    // the same sequence to reproduce this.
    std::shuffle(order.begin(), order.end(), g);
    expected.emplace_back(order.begin(), order.begin() + 2);
  }
  const int threads = get_num_threads();
  for (int t : {1, 2, 3, 8}) {
    set_num_threads(t);
    ScriptedModel model;
    model.dist.assign(rows, 9.0);
    // A single inlier in 70001 rows keeps the estimated number of iterations far above 5, so the
    // run does not stop early. It also shows that a consensus smaller than the sample of 2 is
    // still fitted.
    model.dist[7] = 0;
    unsigned seed = 100;
    ASSERT_TRUE(fit::ransac(model, pts, 1, iters, [&] { return seed++; }));
    EXPECT_EQ(model.samples, expected) << t;
    EXPECT_EQ(model.fitted, std::vector<int>{7});
    // The seed source is called exactly once per iteration, however many threads work.
    EXPECT_EQ(seed, 100u + iters);
  }
  set_num_threads(threads);
}

// The earliest iteration among equal counts wins.
class AlternatingModel : public ScriptedModel {
 public:
  int round = 0;
  bool init_model(const Mat& m, const std::vector<int>& s) override {
    ++round;
    // Rounds 1 and 2 give different inlier sets of the same size.
    dist = round == 1 ? std::vector<double>{0, 0, 9, 9} : std::vector<double>{9, 9, 0, 0};
    return ScriptedModel::init_model(m, s);
  }
};

TEST(RansacTest, EarliestBestWins) {
  Mat pts(4, 2, OV_64FC1, Scalar(0));
  AlternatingModel m;
  unsigned s = 1;
  ASSERT_TRUE(fit::ransac(m, pts, 1, 2, [&] { return s++; }));
  EXPECT_EQ(m.fitted, (std::vector<int>{0, 1}));
}

// The run stops once more iterations are unlikely to find a larger consensus: at once when every
// row is an inlier, otherwise after log(1 - p) / log(1 - w^n) iterations for the best inlier share
// w so far (p = 0.999), never beyond the count it was given.
class GrowingModel : public ScriptedModel {
 public:
  std::vector<int> inliers;  // inlier rows of round k (the last entry for later rounds)
  int rows = 8;
  bool init_model(const Mat& m, const std::vector<int>& s) override {
    // init_calls still holds the number of earlier rounds here, because the base method raises it
    // at the end; calling the base first would shift every round by one.
    const int k = std::min<int>(init_calls, static_cast<int>(inliers.size()) - 1);
    dist.assign(static_cast<size_t>(rows), 9.0);
    for (int i = 0; i < inliers[static_cast<size_t>(k)]; ++i) dist[static_cast<size_t>(i)] = 0;
    return ScriptedModel::init_model(m, s);
  }
};

TEST(RansacTest, StopsOnceTheConsensusCannotGrow) {
  // For half the rows and pairs, w^n = 0.25 and log(0.001) / log(0.75) = 24.01, hence 25 runs; for
  // single points 9.97 gives 10. With {1, 1, 4, 3} the first share of 1/8 allows 439 runs, and the
  // third round's 4 inliers cut that to 25 in total, counting the rounds already done.
  const struct {
    const char* name;
    std::vector<int> inliers;
    int min_samples, iter_num, runs, fitted;
  } cases[] = {
      {"every row an inlier", {8}, 2, INT_MAX, 1, 8},
      {"half, pairs", {4}, 2, INT_MAX, 25, 4},
      {"half, single points", {4}, 1, INT_MAX, 10, 4},
      {"fewer iterations asked", {4}, 2, 7, 7, 4},
      {"a better consensus lowers the count", {1, 1, 4, 3}, 2, INT_MAX, 25, 4},
      {"the whole set found later", {4, 8, 1}, 2, INT_MAX, 2, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GrowingModel m;
    m.inliers = c.inliers;
    m.min_samples = c.min_samples;
    Mat pts(m.rows, 2, OV_64FC1, Scalar(0));
    unsigned seed = 1;
    ASSERT_TRUE(fit::ransac(m, pts, 1, c.iter_num, [&] { return seed++; }));
    EXPECT_EQ(m.init_calls, c.runs);
    EXPECT_EQ(static_cast<int>(m.fitted.size()), c.fitted);
  }
}

struct RansacCase {
  const char* name;
  Cloud points;
  double thresh;
  int iters;
};

// Runs the driver on a labelled cloud, lets the caller check the model's parameters, then measures
// the consensus itself and repeats the run to show that it is deterministic.
template <class M>
void check_recovery(const RansacCase& c, const std::function<void(const M&)>& check_model) {
  SCOPED_TRACE(c.name);
  const Mat pts = c.points.mat();
  M model;
  std::mt19937 seeds(11);
  ASSERT_TRUE(fit::ransac(model, pts, c.thresh, c.iters, [&] { return seeds(); }));
  check_model(model);
  // Inlier recall and precision against the generated labels.
  Mat d;
  ASSERT_TRUE(model.distance(pts, d));
  int tp = 0, fp = 0;
  for (int i = 0; i < pts.rows; ++i) {
    // The same strict bound as the driver's own inlier test, so this counts the rows the model
    // would admit.
    const bool in = std::abs(reinterpret_cast<double*>(d.data)[i]) < c.thresh;
    tp += in && i < c.points.inliers;
    fp += in && i >= c.points.inliers;
  }
  EXPECT_GE(tp, 0.95 * c.points.inliers);
  // With 600 inliers, recall asks for tp >= 570; at that count precision allows at most 30
  // outliers within the threshold.
  EXPECT_GE(tp, 0.95 * (tp + fp));
  // Same seeds, same answer.
  M again;
  std::mt19937 seeds2(11);
  ASSERT_TRUE(fit::ransac(again, pts, c.thresh, c.iters, [&] { return seeds2(); }));
  Mat d2;
  again.distance(pts, d2);
  // Compared as bytes, so even a difference in the last bit between the two runs fails.
  EXPECT_EQ(std::memcmp(d.data, d2.data, sizeof(double) * pts.rows), 0);
}

// 40% outliers with noise sigma; the threshold is 3 sigma, and the models must lie within a few
// sigma / sqrt(n) of the truth.
TEST(RansacTest, RecoversShapesAmongOutliers) {
  const double sigma = 0.05;
  check_recovery<LineFitModel>({"line", line_cloud(1000, 0.4, sigma, 21), 3 * sigma, 60}, [](const LineFitModel& m) {
    // A line's direction may come out with either sign, so the components are compared by
    // magnitude.
    EXPECT_NEAR(std::abs(m.get_line_vector().x), 0.6, 2e-3);
    EXPECT_NEAR(std::abs(m.get_line_vector().y), 0.8, 2e-3);
  });
  check_recovery<CircleFitModel>({"circle", circle_cloud(1000, 0.4, sigma, 22), 3 * sigma, 60},
                                 [](const CircleFitModel& m) {
                                   EXPECT_NEAR(m.get_result().radius, 12, 0.02);
                                   EXPECT_NEAR(m.get_result().center.x, 4, 0.02);
                                 });
  // A sample of five points is free of outliers with probability 0.6^5 = 0.078, against 0.36 for a
  // pair. Reaching 99.9% confidence takes about 86 iterations, so this case is given far more than
  // the others.
  check_recovery<EllipseFitModel>({"ellipse", ellipse_cloud(1000, 0.4, sigma, 23), 3 * sigma, 300},
                                  [](const EllipseFitModel& m) {
                                    EXPECT_NEAR(m.get_ellipse().axis.w, 15, 0.05);
                                    EXPECT_NEAR(m.get_ellipse().axis.h, 7, 0.05);
                                    EXPECT_NEAR(m.get_ellipse().radian.radian, 0.4, 0.01);
                                  });
  check_recovery<PlaneFitModel>({"plane", plane_cloud(2000, 0.4, sigma, 24), 3 * sigma, 60},
                                [](const PlaneFitModel& m) {
                                  const Plane3D& p = m.get_result();
                                  const double nz = p.norm()[2];
                                  // Dividing by nz cancels both the length and the sign of the
                                  // normal, leaving the slopes 0.2 and -0.1 of the generated
                                  // plane. The point (0, 0, 5) lies on that plane.
                                  EXPECT_NEAR(-p.norm()[0] / nz, 0.2, 1e-3);
                                  EXPECT_NEAR(-p.norm()[1] / nz, -0.1, 1e-3);
                                  EXPECT_NEAR(p.distance(Point3d(0, 0, 5)), 0, 0.01);
                                });
  check_recovery<SphereFitModel>({"sphere", sphere_cloud(2000, 0.4, sigma, 25), 3 * sigma, 100},
                                 [](const SphereFitModel& m) {
                                   EXPECT_NEAR(m.get_result().radius(), 10, 0.01);
                                   EXPECT_NEAR(m.get_result().center().y, -2, 0.01);
                                 });
}

TEST(RansacTest, RandSeededDriverRepeatsAfterReseeding) {
  const Cloud c = plane_cloud(500, 0.4, 0.05, 9);
  RansacFit<PlaneFitModel> a, b;
  a.set_iter_num(30);
  b.set_iter_num(30);
  // Both runs must start from the same rand state, so the reseeding goes directly before each
  // execute; without the second call, b would continue the sequence where a left it and draw other
  // samples.
  std::srand(1);
  ASSERT_TRUE(a.execute(c.mat()));
  std::srand(1);
  ASSERT_TRUE(b.execute(c.mat()));
  EXPECT_EQ(a.get_fitted_model().get_result().norm()[0], b.get_fitted_model().get_result().norm()[0]);
  EXPECT_EQ(a.get_fitted_model().get_result().plane_point().z, b.get_fitted_model().get_result().plane_point().z);
}

}  // namespace
