// Camera intrinsics, the camera model, the point-pair model and the camera model pack, against a
// synthetic distorted camera with known poses.

#include "ovix/calib/calib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "calib/detail/values.h"
#include "ovix/serialize.h"

namespace {

using namespace ovix;
using calib::detail::Lens;
using calib::detail::Motion;
using calib::detail::Vec2;
using meridex::geometry::MultiPoint2f;
using meridex::geometry::Point2f;

// A 640x480 camera with visible barrel distortion and slight tangential terms.
CameraIntrinParamNoneLinear test_camera() {
  // k3 comes last, after the tangential pair. The distortion matrix keeps the same order, with k3
  // in column 4.
  return CameraIntrinParamNoneLinear(640, 480, 800.0, 790.0, 322.5, 238.0, -0.25, 0.12, 0.001, -0.0015, -0.02);
}

// The first three numbers form a rotation vector: its direction is the axis and its length the
// angle in radians, so (pi / 2, 0, 0) is a quarter turn about x. The pose takes board points into
// the camera frame, where a positive tz puts the board in front.
Pose3DRT make_pose(double wx, double wy, double wz, double tx, double ty, double tz) {
  const double w[3] = {wx, wy, wz};
  Motion m;
  m.r = calib::detail::rotation_from_vector(w);
  m.t = {tx, ty, tz};
  return calib::detail::to_pose(m);
}

// A 7x6 grid of 10 mm in its own z = 0 plane, centred near its origin.
std::vector<Point3f> board_points() {
  std::vector<Point3f> pts;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 7; ++c) pts.emplace_back(0.01f * (c - 3), 0.01f * (r - 2.5f), 0.0f);
  return pts;
}

// Compares the 3x4 rotation and translation part entry by entry. A tolerance of 0.0 asks for equal
// values, which the refusal and archive tests use.
void expect_same_pose(const Pose3DRT& a, const Pose3DRT& b, double tol) {
  const Mat ma = a.get_rt_matrix(), mb = b.get_rt_matrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(ma.at<double>(r, c), mb.at<double>(r, c), tol) << r << "," << c;
}

TEST(CameraIntrinsics, ParameterAndMatrixFormsAgree) {
  const CameraIntrinParamNoneLinear p = test_camera();
  int w = 0, h = 0;
  Mat intr, dist;
  p.get_param(w, h, intr, dist);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  ASSERT_EQ(intr.type(), OV_64FC1);
  EXPECT_EQ(intr.at<double>(0, 0), 800.0);
  EXPECT_EQ(intr.at<double>(1, 1), 790.0);
  EXPECT_EQ(intr.at<double>(0, 2), 322.5);
  EXPECT_EQ(intr.at<double>(1, 2), 238.0);
  EXPECT_EQ(intr.at<double>(2, 2), 1.0);
  ASSERT_EQ(dist.rows, 1);
  ASSERT_EQ(dist.cols, 5);
  EXPECT_EQ(dist.at<double>(0, 4), -0.02);

  // The matrix constructor reads the same numbers back; the returned matrices are copies.
  CameraIntrinParamNoneLinear q(640, 480, intr, dist);
  // Written after q is built: if q shared this buffer, the fx read below would be 1 and not 800.
  intr.at<double>(0, 0) = 1.0;
  double fx, fy, cx, cy, k1, k2, p1, p2, k3;
  q.get_param(w, h, fx, fy, cx, cy, k1, k2, p1, p2, k3);
  EXPECT_EQ(fx, 800.0);
  EXPECT_EQ(p2, -0.0015);
  EXPECT_EQ(q.get_intrinsic().at<double>(0, 0), 800.0);
  EXPECT_TRUE(q.is_valid());
}

TEST(CameraIntrinsics, SettersRefuseMalformedMatrices) {
  CameraIntrinParamNoneLinear p = test_camera();
  // Three copies of a good matrix follow, each with one entry spoiled: the skew must be 0, the
  // bottom row must be 0 0 1, and the entries must be finite.
  Mat skewed = p.get_intrinsic();
  skewed.at<double>(0, 1) = 0.5;
  Mat bottom = p.get_intrinsic();
  bottom.at<double>(2, 2) = 2.0;
  Mat not_finite = p.get_intrinsic();
  not_finite.at<double>(0, 0) = NAN;
  for (const Mat& bad : {skewed, bottom, not_finite, Mat(2, 2, OV_64FC1, Scalar(0)), Mat(3, 3, OV_8UC1, Scalar(0)),
                         Mat()})
    EXPECT_FALSE(p.set_intrinsic(bad));
  EXPECT_EQ(p.get_intrinsic().at<double>(0, 0), 800.0);

  EXPECT_FALSE(p.set_distoration(Mat(1, 3, OV_64FC1, Scalar(0))));
  EXPECT_FALSE(p.set_distoration(Mat(2, 5, OV_64FC1, Scalar(0))));
  // A 4x1 float column is accepted although the matrix read back is a row of doubles: the values
  // are converted and the absent k3 becomes 0. 0.5 is exact in float, so the exact comparisons
  // hold.
  Mat four(4, 1, OV_32FC1, Scalar(0.5));
  EXPECT_TRUE(p.set_distoration(four));
  const Mat d = p.get_distoration();
  EXPECT_EQ(d.at<double>(0, 0), 0.5);
  EXPECT_EQ(d.at<double>(0, 3), 0.5);
  EXPECT_EQ(d.at<double>(0, 4), 0.0);
}

TEST(CameraIntrinsics, Validity) {
  struct Case {
    int w, h;
    double fx, fy;
    bool valid;
  } cases[] = {{640, 480, 800, 790, true}, {0, 480, 800, 790, false}, {640, 0, 800, 790, false},
               {640, 480, 0, 790, false},  {640, 480, 800, -1, false}, {640, 480, NAN, 790, false}};
  // NaN fails every ordered comparison, so a validity test that merely refused fx <= 0 would let
  // the last case through.
  for (const Case& c : cases)
    EXPECT_EQ(CameraIntrinParamNoneLinear(c.w, c.h, c.fx, c.fy, 320, 240, 0, 0, 0, 0, 0).is_valid(), c.valid)
        << c.w << " " << c.h << " " << c.fx << " " << c.fy;
  EXPECT_FALSE(CameraIntrinParamNoneLinear().is_valid());
  EXPECT_FALSE(CameraIntrinParamNoneLinear(640, 480).is_valid());
}

TEST(CameraLens, UndistortionInvertsTheLens) {
  Lens lens;
  lens.k1 = -0.3, lens.k2 = 0.1, lens.p1 = 0.002, lens.p2 = -0.001, lens.k3 = -0.01;
  // The grid reaches a radius of 0.75, where the radial factor is about 1 - 0.169 + 0.032 - 0.002
  // = 0.861. That is far from the identity, and the tolerance of 1e-12 asks for a fully converged
  // inverse.
  for (double x = -0.6; x <= 0.6; x += 0.05)
    for (double y = -0.45; y <= 0.45; y += 0.05) {
      Vec2 n;
      ASSERT_TRUE(calib::detail::undistort(lens, calib::detail::distort(lens, {x, y}), n));
      EXPECT_NEAR(n.x, x, 1e-12);
      EXPECT_NEAR(n.y, y, 1e-12);
    }
  // Past the fold of the polynomial there is no inverse.
  Vec2 n;
  // With these coefficients the distorted radius grows to about 1.68 near r = 2.28 and then falls,
  // while (5, 5) lies at radius 7.07. No point before the fold maps there, so undistort has to
  // report failure and not return a point from the far side.
  EXPECT_FALSE(calib::detail::undistort(lens, {5.0, 5.0}, n));
}

TEST(CameraModelPose, RecoversBoardPosesFromTheirProjections) {
  const CameraModel camera(test_camera(), "cam", Pose3DRT());
  const std::vector<Point3f> obj = board_points();
  // The poses cover a board seen squarely, moderate tilts, and a turn of about 2.5 rad that lies
  // far from any start near the identity.
  const Pose3DRT truths[] = {make_pose(0, 0, 0, 0, 0, 0.3), make_pose(0.4, -0.3, 0.2, 0.02, -0.01, 0.25),
                             make_pose(-0.5, 0.2, 2.5, -0.03, 0.02, 0.4), make_pose(0.1, 0.6, -1.0, 0.0, 0.03, 0.35)};
  for (const Pose3DRT& truth : truths) {
    std::vector<Point2f> img;
    camera.world_plane_points_to_image(truth, obj, img);
    Pose3DRT found;
    ASSERT_TRUE(camera.compute_obj_pose(img, obj, found));
    // Pixels are stored as float, about 0.00003 apart near 300, which is some 1e-8 m on a board
    // 0.3 m away. The tolerance leaves room for that.
    expect_same_pose(found, truth, 1e-6);
  }
}

TEST(CameraModelPose, NonCoplanarPointsUseTheGeneralStart) {
  const CameraModel camera(test_camera(), "cam", Pose3DRT());
  std::vector<Point3f> obj;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-0.04f, 0.04f);
  for (int i = 0; i < 12; ++i) obj.push_back(Point3f{u(rng), u(rng), u(rng)});  // braces draw in order
  const Pose3DRT truth = make_pose(0.3, -0.2, 0.5, 0.01, 0.0, 0.3);
  std::vector<Point2f> img;
  // Despite its name the call takes full 3D points, so the z values drawn above take part in the
  // projection.
  camera.world_plane_points_to_image(truth, obj, img);
  Pose3DRT found;
  ASSERT_TRUE(camera.compute_obj_pose(img, obj, found));
  expect_same_pose(found, truth, 1e-6);
}

TEST(CameraModelPose, RefusesWhatDoesNotDetermineAPose) {
  const CameraModel camera(test_camera(), "cam", Pose3DRT());
  const Pose3DRT truth = make_pose(0.2, 0.1, 0, 0, 0, 0.3);
  const std::vector<Point3f> board = board_points();
  std::vector<Point3f> line, few(board.begin(), board.begin() + 3);
  // A body can turn about a line of points without moving them, and three points admit up to four
  // poses, so neither set settles the pose.
  for (int i = 0; i < 8; ++i) line.emplace_back(0.01f * i, 0.0f, 0.0f);
  std::vector<Point2f> line_img, few_img, board_img;
  camera.world_plane_points_to_image(truth, line, line_img);
  camera.world_plane_points_to_image(truth, few, few_img);
  camera.world_plane_points_to_image(truth, board, board_img);
  std::vector<Point2f> mismatched(board_img.begin(), board_img.end() - 1);
  std::vector<Point2f> with_nan = board_img;
  with_nan[3].x = NAN;

  // A recognizable pose that no call below may replace. It is compared once, after the five
  // refusals.
  const Pose3DRT sentinel = make_pose(0, 0, 0, 1, 2, 3);
  Pose3DRT pose = sentinel;
  EXPECT_FALSE(camera.compute_obj_pose(line_img, line, pose));
  EXPECT_FALSE(camera.compute_obj_pose(few_img, few, pose));
  EXPECT_FALSE(camera.compute_obj_pose(mismatched, board, pose));
  EXPECT_FALSE(camera.compute_obj_pose(with_nan, board, pose));
  // A default camera model has no valid intrinsics, so even good points are refused.
  EXPECT_FALSE(CameraModel().compute_obj_pose(board_img, board, pose));
  expect_same_pose(pose, sentinel, 0.0);
}

TEST(CameraModelPlane, ImagePointsMeetThePlaneWhereTheyCameFrom) {
  const CameraModel camera(test_camera(), "cam", Pose3DRT());
  const Pose3DRT plane = make_pose(0.35, -0.25, 0.4, 0.01, -0.02, 0.5);
  std::vector<Point3f> obj;
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 9; ++j) obj.emplace_back(0.01f * (i - 5), 0.01f * (j - 4), 0.0f);
  std::vector<Point2f> img, back, img_again;
  camera.world_plane_points_to_image(plane, obj, img);
  ASSERT_TRUE(camera.image_points_to_world_plane(plane, img, back));
  ASSERT_EQ(back.size(), obj.size());
  std::vector<Point3f> back3;
  for (size_t i = 0; i < obj.size(); ++i) {
    EXPECT_NEAR(back[i].x, obj[i].x, 1e-6);
    EXPECT_NEAR(back[i].y, obj[i].y, 1e-6);
    back3.emplace_back(back[i].x, back[i].y, 0.0f);
  }
  camera.world_plane_points_to_image(plane, back3, img_again);
  for (size_t i = 0; i < img.size(); ++i) {
    EXPECT_NEAR(img_again[i].x, img[i].x, 0.05);
    EXPECT_NEAR(img_again[i].y, img[i].y, 0.05);
  }

  // A plane seen edge-on, or one behind the camera, is never met.
  std::vector<Point2f> out{Point2f(9, 9)};
  // A quarter turn about x lays the plane through the camera centre, so a viewing ray either lies
  // within it or crosses it at the centre itself. At tz = -0.5 the rays would meet the plane at
  // negative depth. The output keeps its one old point in both cases.
  EXPECT_FALSE(camera.image_points_to_world_plane(make_pose(1.5707963267948966, 0, 0, 0, 0, 0.5), img, out));
  EXPECT_FALSE(camera.image_points_to_world_plane(make_pose(0, 0, 0, 0, 0, -0.5), img, out));
  EXPECT_EQ(out.size(), 1u);
}

// A smooth test image whose value at any point is known.
double pattern(double x, double y) { return 100.0 + 60.0 * std::sin(x * 0.05) * std::cos(y * 0.04); }

Mat pattern_image(int w, int h) {
  Mat img(h, w, OV_32FC1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at<float>(y, x) = static_cast<float>(pattern(x, y));
  return img;
}

TEST(CameraModelPlane, RectifiedImageSamplesTheProjectedPlanePoints) {
  const CameraModel camera(test_camera(), "cam", Pose3DRT());
  const Pose3DRT plane = make_pose(0.2, -0.1, 0.1, -0.05, -0.04, 0.45);
  const Mat img = pattern_image(640, 480);
  Mat rectified;
  const double scale = 0.0005;
  ASSERT_TRUE(camera.image_to_world_plane(plane, img, rectified, scale, Size(160, 120)));
  ASSERT_EQ(rectified.rows, 120);
  ASSERT_EQ(rectified.cols, 160);
  ASSERT_EQ(rectified.type(), OV_32FC1);
  int checked = 0;
  for (int v = 0; v < 120; v += 7)
    for (int u = 0; u < 160; u += 9) {
      // Output column u and row v stand for the plane point (u * scale, v * scale). The plane's
      // origin is pixel (0, 0), and pixel (9, 7) is (0.0045, 0.0035) m.
      std::vector<Point3f> p{Point3f(static_cast<float>(u * scale), static_cast<float>(v * scale), 0.0f)};
      std::vector<Point2f> q;
      camera.world_plane_points_to_image(plane, p, q);
      // Plane points that project outside the image or onto its border have no full neighbourhood
      // of pixels to compare with.
      if (q[0].x < 1 || q[0].y < 1 || q[0].x > 638 || q[0].y > 478) continue;
      // The pattern changes by at most 3 per pixel in x and 2.4 in y, and linear interpolation
      // would err by about 0.03 at most, so 0.2 still exposes a shift of a fraction of a pixel.
      EXPECT_NEAR(rectified.at<float>(v, u), pattern(q[0].x, q[0].y), 0.2) << u << "," << v;
      ++checked;
    }
  // The steps give 18 * 18 = 324 samples. This bound keeps the test from passing when nearly all
  // of them were skipped.
  EXPECT_GT(checked, 100);

  Mat untouched;
  for (double bad_scale : {0.0, -1.0, static_cast<double>(NAN)})
    EXPECT_FALSE(camera.image_to_world_plane(plane, img, untouched, bad_scale, Size(10, 10)));
  EXPECT_FALSE(camera.image_to_world_plane(plane, img, untouched, scale, Size(0, 10)));
  // 2^15 by 2^15 is 2^30 pixels, or 4 GiB of float. Such a request must be refused and the output
  // left empty.
  EXPECT_FALSE(camera.image_to_world_plane(plane, img, untouched, scale, Size(1 << 15, 1 << 15)));
  EXPECT_FALSE(camera.image_to_world_plane(plane, Mat(), untouched, scale, Size(10, 10)));
  EXPECT_TRUE(untouched.empty());
}

using PairType = PointPairCameraModel::PointPairCalibType;

Mat matrix3(std::initializer_list<double> v) {
  Mat m(3, 3, OV_64FC1);
  auto it = v.begin();
  // Values fill the matrix row by row: index 5 lands in row 1, column 2. The list must hold nine
  // values, since the iterator is not checked against its end.
  for (int i = 0; i < 9; ++i) m.at<double>(i / 3, i % 3) = *it++;
  return m;
}

TEST(PointPairModel, FitsEachKindExactlyOnNoiseFreePairs) {
  struct Case {
    PairType type;
    Mat truth;
  } cases[] = {
      {PointPairCameraModel::kTranslation, matrix3({1, 0, 4.5, 0, 1, -2.25, 0, 0, 1})},
      {PointPairCameraModel::kTranslationRotationScale, matrix3({0.08, -0.03, 4.5, 0.03, 0.08, -2.25, 0, 0, 1})},
      {PointPairCameraModel::kAffine, matrix3({0.08, -0.01, 4.5, 0.02, 0.07, -2.25, 0, 0, 1})},
      {PointPairCameraModel::kPerspective, matrix3({0.08, -0.01, 4.5, 0.02, 0.07, -2.25, 1e-4, -2e-4, 1})},
  };
  // The kinds have 2, 4, 6 and 8 free parameters. The second matrix has equal diagonal entries and
  // opposite off-diagonal ones, a rotation with scale sqrt(0.08^2 + 0.03^2), about 0.085. The
  // nonzero last row of the fourth makes it truly projective.
  for (const Case& c : cases) {
    PointPairCameraModel truth(c.type);
    ASSERT_TRUE(truth.set_model(c.truth)) << c.type;
    std::vector<Point2f> img, world;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 4; ++j) img.emplace_back(37.0f * i + 3.0f * j, 29.0f * j - 2.0f * i);
    ASSERT_TRUE(truth.image_points_to_world_plane(img, world));

    PointPairCameraModel model(c.type);
    double rms = -1;
    ASSERT_TRUE(model.calib(img, world, rms)) << c.type;
    EXPECT_LT(rms, 1e-5) << c.type;
    // Entries can be compared directly because both matrices carry 1 in the lower right corner. A
    // homography is otherwise fixed only up to a common factor.
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(model.get_model().at<double>(i / 3, i % 3), c.truth.at<double>(i / 3, i % 3), 1e-6) << c.type;
    std::vector<Point2f> back;
    ASSERT_TRUE(model.world_plane_points_to_image(world, back));
    for (size_t i = 0; i < img.size(); ++i) {
      EXPECT_NEAR(back[i].x, img[i].x, 1e-3);
      EXPECT_NEAR(back[i].y, img[i].y, 1e-3);
    }
  }
}

TEST(PointPairModel, RmsIsTheDistanceOfTheResiduals) {
  // Two world points 2 apart where a translation can only meet their middle.
  PointPairCameraModel model(PointPairCameraModel::kTranslation);
  double rms = 0;
  // The offsets are (1, 1) and (3, 1), so the best translation is their mean, (2, 1). Residuals of
  // length 1 on either side give an rms of 1, where averaging over single coordinates would give
  // about 0.71.
  ASSERT_TRUE(model.calib({Point2f(0, 0), Point2f(10, 0)}, {Point2f(1, 1), Point2f(13, 1)}, rms));
  EXPECT_NEAR(rms, 1.0, 1e-12);
  EXPECT_EQ(model.get_model().at<double>(0, 2), 2.0);
}

TEST(PointPairModel, RefusesTooFewOrDegeneratePairs) {
  const std::vector<Point2f> line{Point2f(0, 0), Point2f(1, 1), Point2f(2, 2), Point2f(3, 3), Point2f(5, 5)};
  const std::vector<Point2f> three{Point2f(0, 0), Point2f(1, 0), Point2f(0, 1)};
  const std::vector<Point2f> same{Point2f(1, 1), Point2f(1, 1)};
  struct Case {
    PairType type;
    std::vector<Point2f> img;
  } cases[] = {{PointPairCameraModel::kTranslation, {}},
               {PointPairCameraModel::kTranslationRotationScale, same},
               {PointPairCameraModel::kAffine, line},
               {PointPairCameraModel::kPerspective, three},
               {PointPairCameraModel::kPerspective, line},
               {static_cast<PairType>(7), three}};
  // The causes are, in order: no pairs; two coincident points, which fix no angle or scale;
  // collinear points, which leave an affine map open; three pairs where perspective needs four;
  // collinear points again; and 7, which is not a kind.
  for (const Case& c : cases) {
    PointPairCameraModel model(c.type);
    const Mat before = model.get_model().clone();
    double rms = -1;
    EXPECT_FALSE(model.calib(c.img, c.img, rms)) << c.type;
    // A refused fit leaves both the rms and the model as they were.
    EXPECT_EQ(rms, -1);
    EXPECT_EQ(model.get_model().at<double>(0, 0), before.at<double>(0, 0));
  }
  PointPairCameraModel model(PointPairCameraModel::kAffine);
  double rms = 0;
  EXPECT_FALSE(model.calib(three, {Point2f(0, 0), Point2f(1, 0)}, rms));
}

TEST(PointPairModel, SetModelChecksTheKindsForm) {
  const Mat translation = matrix3({1, 0, 3, 0, 1, 4, 0, 0, 1});
  const Mat similarity = matrix3({2, -1, 3, 1, 2, 4, 0, 0, 1});
  const Mat affine = matrix3({2, -1, 3, 0.5, 2, 4, 0, 0, 1});
  const Mat perspective = matrix3({2, -1, 3, 0.5, 2, 4, 0.01, 0, 1});
  // The linear part has determinant 1 * 4 - 2 * 2 = 0, so the mapping has no inverse, which the
  // way from world to image needs.
  const Mat singular = matrix3({1, 2, 3, 2, 4, 6, 0, 0, 1});
  const Mat candidates[] = {translation, similarity, affine, perspective};
  // accepted[type][candidate]
  const bool accepted[4][4] = {{true, false, false, false},
                               {true, true, false, false},
                               {true, true, true, false},
                               {true, true, true, true}};
  // Kinds are cast from 0 to 3, so the rows of accepted depend on the enum running from
  // translation to perspective. A kind takes matrices of its own form and of the simpler ones.
  for (int t = 0; t < 4; ++t) {
    PointPairCameraModel model(static_cast<PairType>(t));
    for (int m = 0; m < 4; ++m) EXPECT_EQ(model.set_model(candidates[m]), accepted[t][m]) << t << " " << m;
    EXPECT_FALSE(model.set_model(singular));
    EXPECT_FALSE(model.set_model(Mat(2, 3, OV_64FC1, Scalar(0))));
  }
}

TEST(PointPairModel, RectifiesThroughTheInverseMapping) {
  PointPairCameraModel model(PointPairCameraModel::kAffine);
  // image (x, y) -> world (0.5 x + 1, 0.5 y - 2)
  ASSERT_TRUE(model.set_model(matrix3({0.5, 0, 1, 0, 0.5, -2, 0, 0, 1})));
  const Mat img = pattern_image(200, 150);
  Mat out;
  // At scale 1 the positions checked below are whole image pixels: world (7, 5) is image (12, 14),
  // so interpolation adds no error. Column 0 would fall at x = -2, outside the image, hence the
  // loop's start at 1.
  ASSERT_TRUE(model.image_to_world_plane(img, out, 1.0, Size(60, 40)));
  // world (u, v) is image (2 (u - 1), 2 (v + 2))
  for (int v = 0; v < 30; v += 5)
    for (int u = 1; u < 60; u += 6) EXPECT_NEAR(out.at<float>(v, u), pattern(2.0 * (u - 1), 2.0 * (v + 2)), 1e-3);
}

CameraModelPack calibrated_pack(const Pose3DRT& plane) {
  CameraModelPack pack;
  // The camera model's own pose serves as the pose of the plane, since the pack's mapping calls
  // take no pose.
  pack.set_nonlinear_model(CameraModel(test_camera(), "cam", plane));
  return pack;
}

TEST(CameraModelPack, NonLinearPackMapsAsItsCameraModel) {
  const Pose3DRT plane = make_pose(0.1, -0.05, 0.2, -0.04, -0.03, 0.4);
  CameraModelPack pack = calibrated_pack(plane);
  EXPECT_TRUE(pack.is_valid());
  EXPECT_EQ(pack.get_calib_type(), kNoneLinear);
  int w = 0, h = 0;
  double fx, fy, cx, cy, k1, k2, p1, p2, k3;
  ASSERT_TRUE(pack.get_nonlinear_param(w, h, fx, fy, cx, cy, k1, k2, p1, p2, k3));
  EXPECT_EQ(fx, 800.0);
  Mat param;
  EXPECT_FALSE(pack.get_linear_param(w, h, param));

  Point2f img, world;
  ASSERT_TRUE(pack.world_plane_point_to_image(Point3f(0.01f, 0.02f, 0.0f), img));
  ASSERT_TRUE(pack.image_point_to_world_plane(img, world));
  EXPECT_NEAR(world.x, 0.01, 1e-6);
  EXPECT_NEAR(world.y, 0.02, 1e-6);
  Point2f img2;
  ASSERT_TRUE(pack.world_plane_point_to_image(Point2f(0.01f, 0.02f), img2));
  EXPECT_EQ(img2.x, img.x);

  // No scale or size has been set yet, so the pack must have derived both from its camera and
  // plane.
  const Size size = pack.get_rectify_size();
  EXPECT_GT(size.width, 100);
  EXPECT_GT(size.height, 100);
  EXPECT_GT(pack.get_pixel_scale(), 0.0);
  // An image of a ramp along the plane's x axis: the rectified image shows the ramp along its
  // columns at the set scale, constant down its rows.
  MultiPoint2f pixels, on_plane;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixels.push_back(Point2f(static_cast<float>(x), static_cast<float>(y)));
  ASSERT_TRUE(pack.image_points_to_world_plane(pixels, on_plane));
  Mat src(480, 640, OV_32FC1);
  // The grey value is 100 + 1000 * x, with x in metres at that pixel's plane point. Index i walks
  // the image row by row, in the order in which pixels was filled.
  for (int i = 0; i < 640 * 480; ++i) src.at<float>(i / 640, i % 640) = 100.0f + 1000.0f * on_plane[i].x;
  ASSERT_TRUE(pack.set_pixel_scale(0.0005));
  Mat dst;
  ASSERT_TRUE(pack.rectify(src, dst));
  EXPECT_EQ(dst.cols, pack.get_rectify_size().width);
  EXPECT_EQ(dst.rows, pack.get_rectify_size().height);
  const int u = dst.cols / 2, v = dst.rows / 2;
  // Ten columns are 0.005 m and so a step of 5 in value. Differences are used because they do not
  // depend on where the plane's origin lands in the rectified image.
  EXPECT_NEAR(dst.at<float>(v, u + 10) - dst.at<float>(v, u), 1000.0 * 10 * 0.0005, 0.01);
  EXPECT_NEAR(dst.at<float>(v + 10, u) - dst.at<float>(v, u), 0.0, 0.01);
}

TEST(CameraModelPack, EmptyPackRefusesEverything) {
  CameraModelPack pack;
  EXPECT_FALSE(pack.is_valid());
  EXPECT_TRUE(pack.get_rectify_size().empty());
  EXPECT_FALSE(pack.init_rectify_map());
  Mat dst;
  EXPECT_FALSE(pack.rectify(pattern_image(8, 8), dst));
  Point2f out;
  EXPECT_FALSE(pack.image_point_to_world_plane(Point2f(1, 1), out));
  int w, h;
  double fx, fy, cx, cy, k1, k2, p1, p2, k3;
  EXPECT_FALSE(pack.get_nonlinear_param(w, h, fx, fy, cx, cy, k1, k2, p1, p2, k3));
  EXPECT_FALSE(pack.set_pixel_scale(0.0));
  EXPECT_FALSE(pack.set_camera_size(0, 5));
}

TEST(CameraModelPack, LinearPackMapsThroughItsPointPairModel) {
  PointPairCameraModel model(PointPairCameraModel::kTranslationRotationScale);
  ASSERT_TRUE(model.set_model(matrix3({0.001, 0, -0.1, 0, 0.001, -0.05, 0, 0, 1})));
  CameraModelPack pack;
  pack.set_linear_model(model, kTranslationRotationScale, Size(200, 100));
  ASSERT_TRUE(pack.is_valid());
  Point2f world;
  ASSERT_TRUE(pack.image_point_to_world_plane(Point2f(100, 50), world));
  EXPECT_NEAR(world.x, 0.0, 1e-7);
  EXPECT_NEAR(world.y, 0.0, 1e-7);
  Point2f img;
  // A point-pair model knows the plane alone, so a point 0.01 above it cannot be projected.
  EXPECT_FALSE(pack.world_plane_point_to_image(Point3f(0, 0, 0.01f), img));
  int w, h;
  Mat param;
  ASSERT_TRUE(pack.get_linear_param(w, h, param));
  EXPECT_EQ(w, 200);
  EXPECT_EQ(param.at<double>(0, 0), 0.001);
  const Size size = pack.get_rectify_size();
  EXPECT_EQ(size.width, 200);
  EXPECT_EQ(size.height, 100);
  Mat dst;
  const Mat src = pattern_image(200, 100);
  ASSERT_TRUE(pack.rectify(src, dst));
  // The model is a pure scale and shift and the derived size equals the camera's, so the rectified
  // image repeats the source pixel for pixel.
  EXPECT_NEAR(dst.at<float>(30, 40), src.at<float>(30, 40), 1e-3);
}

TEST(CameraArchive, LayoutsAndRoundTrips) {
  using ovix::serialize::BinaryInputArchive;
  using ovix::serialize::BinaryOutputArchive;
  // The board: version word, four i32, the scale, one flag; a second board adds no version word.
  BinaryOutputArchive out;
  const CalibBoardModel board(CalibBoardModel::kChessBoard, CalibBoardModel::kBlack, 9, 6, 0.02, 0.5);
  out.write(board);
  EXPECT_EQ(out.pop_buffer().byte_size(), 4u + 16u + 8u + 1u);
  // A nameless model stores a zero name length.
  out.write(CameraModel(test_camera(), ""));
  const ovix::serialize::Buffer nameless = out.pop_buffer();
  uint64_t name_length = 99;
  // Bytes 4 to 11, after the version word, hold the name length. Starting from 99 shows that a
  // zero was really read.
  ASSERT_TRUE(nameless.dump_data(reinterpret_cast<char*>(&name_length), 4, 8));
  EXPECT_EQ(name_length, 0u);

  const Pose3DRT plane = make_pose(0.1, -0.05, 0.2, -0.04, -0.03, 0.4);
  CameraModelPack pack = calibrated_pack(plane);
  ASSERT_TRUE(pack.set_pixel_scale(0.0005));
  PointPairCameraModel pair(PointPairCameraModel::kAffine);
  ASSERT_TRUE(pair.set_model(matrix3({2, -1, 3, 0.5, 2, 4, 0, 0, 1})));
  out.write(board).write(CameraModel(test_camera(), "left", plane)).write(pair).write(pack).write(test_camera());
  BinaryInputArchive in(out.pop_buffer());
  CalibBoardModel board_back;
  CameraModel model_back;
  PointPairCameraModel pair_back;
  CameraModelPack pack_back;
  CameraIntrinParamNoneLinear intr_back;
  // Reading has to follow the order of writing, and nothing may remain afterwards.
  in.read(board_back).read(model_back).read(pair_back).read(pack_back).read(intr_back);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(model_back.get_camera_name(), "left");
  expect_same_pose(model_back.get_camera_pose(), plane, 0.0);
  EXPECT_TRUE(intr_back.is_valid());
  EXPECT_EQ(intr_back.get_distoration().at<double>(0, 4), -0.02);
  EXPECT_EQ(pair_back.get_calib_type(), PointPairCameraModel::kAffine);
  EXPECT_EQ(pair_back.get_model().at<double>(1, 0), 0.5);
  EXPECT_TRUE(pack_back.is_valid());
  EXPECT_EQ(pack_back.get_pixel_scale(), 0.0005);
  Point2f a, b;
  ASSERT_TRUE(pack.world_plane_point_to_image(Point2f(0.01f, 0.0f), a));
  ASSERT_TRUE(pack_back.world_plane_point_to_image(Point2f(0.01f, 0.0f), b));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(pack_back.get_rectify_size().width, pack.get_rectify_size().width);

  // A short input or a malformed matrix leaves the target as it was.
  out.write(CameraModel(test_camera(), "right", plane));
  const ovix::serialize::Buffer whole = out.pop_buffer();
  // Without its last byte the input still yields the name "right" before the read fails. The
  // target can keep "left" only if the fields are gathered first and assigned once the whole read
  // has succeeded.
  BinaryInputArchive shortened(whole.data(), whole.byte_size() - 1);
  EXPECT_ANY_THROW(shortened.read(model_back));
  EXPECT_EQ(model_back.get_camera_name(), "left");
  const int32_t type_field = 0;
  out.write(reinterpret_cast<const char*>(&type_field), 4).write(Mat(2, 2, OV_64FC1, Scalar(1)));
  const ovix::serialize::Buffer odd = out.pop_buffer();
  // The point-pair layout's version word, then the fields written above.
  BinaryOutputArchive versioned;
  versioned.write(pair);
  const ovix::serialize::Buffer good = versioned.pop_buffer();
  // The version word of a good record is followed by type 0 and a 2x2 matrix. The type can be read
  // but the matrix is no legal model, and pair_back must not take over the new type alone.
  ovix::serialize::Buffer malformed(good.data(), 4);
  malformed.append(odd.data(), odd.byte_size());
  BinaryInputArchive bad(malformed);
  EXPECT_ANY_THROW(bad.read(pair_back));
  EXPECT_EQ(pair_back.get_calib_type(), PointPairCameraModel::kAffine);
  // A name length beyond the input is refused before anything is allocated.
  ovix::serialize::Buffer bomb(nameless.data(), 4);
  const uint64_t huge = uint64_t{1} << 60;
  bomb.append(reinterpret_cast<const char*>(&huge), 8);
  BinaryInputArchive bombed(bomb);
  EXPECT_ANY_THROW(bombed.read(model_back));
  EXPECT_EQ(model_back.get_camera_name(), "left");
}

}  // namespace
