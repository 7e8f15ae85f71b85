// Calibration of one camera from views of a planar target with known truth.

#include "calib/detail/camera_calibration.h"

#include "calib/detail/values.h"
#include "ovix/calib/calib.h"

#include "../support/camera_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace ovix::calib::detail;

// The focal lengths differ and the centre sits 2.5 and 2 pixels off the middle of a 640x480 image,
// so a fit that swaps the axes or leaves the centre at the middle fails the tolerances below.
Lens true_lens() {
  Lens l;
  l.fx = 800.0, l.fy = 790.0, l.cx = 322.5, l.cy = 238.0;
  l.k1 = -0.25, l.k2 = 0.12, l.p1 = 0.001, l.p2 = -0.0015, l.k3 = -0.02;
  return l;
}

// count views of an 11x8 grid of 15 mm spread over the whole image, tilted up to about 35
// degrees, pixels with Gaussian noise.
std::vector<PlanarView> synthetic_views(const Lens& lens, int count, double noise, std::vector<Motion>* truth) {
  std::mt19937 rng(11);
  // The grid starts at its corner and extends 0.15 by 0.105 m, hence the mostly negative shifts:
  // its unrotated centre then lies between -0.095 and 0.095 m in x and between -0.0775 and 0.0625
  // m in y.
  std::uniform_real_distribution<double> tilt(-0.6, 0.6), spin(-0.5, 0.5), shift_x(-0.17, 0.02),
      shift_y(-0.13, 0.01), depth(0.3, 0.45);
  std::normal_distribution<double> px_noise(0.0, noise);
  std::vector<PlanarView> views;
  // Candidates are drawn until count of them fit the image, so the loop has no bound of its own:
  // ranges or a lens under which no view fits would keep it running.
  while (static_cast<int>(views.size()) < count) {
    // Drawn one by one: the order of a call's arguments is the compiler's.
    const double ax = tilt(rng), ay = tilt(rng), az = spin(rng), tx = shift_x(rng), ty = shift_y(rng), tz = depth(rng);
    const Motion m = ovix_test::motion(ax, ay, az, tx, ty, tz);
    PlanarView view;
    bool inside = true;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 11; ++c) {
        const Vec3 p{0.015 * c, 0.015 * r, 0.0};
        Vec2 q;
        // One corner that cannot be projected or comes within 5 pixels of the border rejects the
        // whole view, so accepted views carry the full 88 corners.
        if (!project(lens, m.apply(p), q) || q.x < 5 || q.y < 5 || q.x > 635 || q.y > 475) inside = false;
        view.obj.push_back(p);
        // With zero noise nothing is drawn and the pixels are the exact projections.
        const double nx = noise > 0 ? px_noise(rng) : 0.0, ny = noise > 0 ? px_noise(rng) : 0.0;
        view.px.push_back({q.x + nx, q.y + ny});
      }
    if (!inside) continue;
    views.push_back(view);
    // Recorded after the rejection test, so that entry i stays the pose of views[i].
    if (truth) truth->push_back(m);
  }
  return views;
}

TEST(CameraCalibration, RecoversTheCameraFromNoisyViews) {
  const Lens truth = true_lens();
  std::vector<Motion> true_poses;
  const std::vector<PlanarView> views = synthetic_views(truth, 15, 0.1, &true_poses);
  CalibrationOutcome out;
  // The default Lens brings no intrinsics to hold on to, so the fit has to find its own start from
  // the views.
  ASSERT_TRUE(calibrate_camera(views, 640, 480, Lens(), CalibrationSettings(), out));
  EXPECT_NEAR(out.lens.fx, truth.fx, 0.002 * truth.fx);
  EXPECT_NEAR(out.lens.fy, truth.fy, 0.002 * truth.fy);
  EXPECT_NEAR(out.lens.cx, truth.cx, 1.0);
  EXPECT_NEAR(out.lens.cy, truth.cy, 1.0);
  // A corner's error combines two coordinates, and 0.1 * sqrt(2) is about 0.141. Fitting 9 lens
  // and 90 pose parameters to 15 * 88 * 2 = 2640 residuals lowers the expected value to about
  // 0.139.
  EXPECT_LT(out.rms, 0.15);
  EXPECT_GT(out.rms, 0.05);  // the noise remains: nothing was over-fitted away
  ASSERT_EQ(out.poses.size(), views.size());
  for (size_t v = 0; v < views.size(); ++v)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.poses[v].t[i], true_poses[v].t[i], 1e-3);
  // The distortion field agrees where the views saw it.
  for (double x = -0.35; x <= 0.35; x += 0.1) {
    const Vec2 a = distort(out.lens, {x, 0.7 * x}), b = distort(truth, {x, 0.7 * x});
    EXPECT_NEAR(a.x * truth.fx, b.x * truth.fx, 0.3);
    EXPECT_NEAR(a.y * truth.fy, b.y * truth.fy, 0.3);
  }
  ASSERT_EQ(out.view_errors.size(), views.size());
  for (const ViewError& e : out.view_errors) {
    EXPECT_LE(e.rms, e.max);
    EXPECT_LE(e.max, out.max);
  }
}

// Hundreds of views: each step eliminates the poses, so the fit stays cheap where one dense
// Jacobian of every view would take gigabytes.
TEST(CameraCalibration, CalibratesFromHundredsOfViews) {
  const Lens truth = true_lens();
  std::vector<Motion> true_poses;
  // 400 * 88 corners give 70400 residuals against 9 + 6 * 400 = 2409 parameters, about 1.4 GB as
  // one dense matrix of doubles.
  const std::vector<PlanarView> views = synthetic_views(truth, 400, 0.1, &true_poses);
  CalibrationOutcome out;
  ASSERT_TRUE(calibrate_camera(views, 640, 480, Lens(), CalibrationSettings(), out));
  // The bound is 0.4 pixel, against 1.6 with 15 views: noise averages out with the square root of
  // the view count, and sqrt(400 / 15) is about 5.2.
  EXPECT_NEAR(out.lens.fx, truth.fx, 5e-4 * truth.fx);
  EXPECT_NEAR(out.lens.fy, truth.fy, 5e-4 * truth.fy);
  EXPECT_NEAR(out.lens.cx, truth.cx, 0.3);
  EXPECT_NEAR(out.lens.cy, truth.cy, 0.3);
  EXPECT_NEAR(out.rms, 0.1 * std::sqrt(2.0), 0.005);  // the noise of both coordinates remains
  ASSERT_EQ(out.poses.size(), views.size());
  for (size_t v = 0; v < views.size(); ++v)
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(out.poses[v].t[i], true_poses[v].t[i], 1e-3) << v;
}

TEST(CameraCalibration, ExactOnNoiseFreeViewsWithoutTangentialTerms) {
  Lens truth = true_lens();
  truth.p1 = truth.p2 = 0.0;
  const std::vector<PlanarView> views = synthetic_views(truth, 6, 0.0, nullptr);
  CalibrationSettings settings;
  settings.tangential = false;
  CalibrationOutcome out;
  ASSERT_TRUE(calibrate_camera(views, 640, 480, Lens(), settings, out));
  // Exact zeros are asked for, because a term that is switched off must stay out of the fit, not
  // merely come out small.
  EXPECT_EQ(out.lens.p1, 0.0);
  EXPECT_EQ(out.lens.p2, 0.0);
  EXPECT_NEAR(out.lens.fx, truth.fx, 1e-4);
  EXPECT_NEAR(out.lens.k1, truth.k1, 1e-6);
  EXPECT_LT(out.rms, 1e-6);
}

TEST(CameraCalibration, FixedIntrinsicsEstimateOnlyThePoses) {
  const Lens truth = true_lens();
  std::vector<Motion> true_poses;
  // Two views are enough here: with the lens given, each pose follows from its own view.
  const std::vector<PlanarView> views = synthetic_views(truth, 2, 0.0, &true_poses);
  CalibrationSettings settings;
  settings.fix_intrinsics = true;
  CalibrationOutcome out;
  ASSERT_TRUE(calibrate_camera(views, 640, 480, truth, settings, out));
  EXPECT_EQ(out.lens.fx, truth.fx);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.poses[1].t[i], true_poses[1].t[i], 1e-8);
  EXPECT_FALSE(calibrate_camera(views, 640, 480, Lens(), settings, out));  // nothing to hold fixed
}

TEST(CameraCalibration, RefusesDegenerateInput) {
  const Lens truth = true_lens();
  // Views that all face the camera squarely: translations only.
  std::vector<PlanarView> parallel;
  for (int v = 0; v < 4; ++v) {
    PlanarView view;
    // The third angle turns the board within its own plane, by 0.9 rad at v = 3, and leaves its
    // normal along the optical axis. Parallel planes put the same constraints on the intrinsics,
    // so four such views tell no more about the lens than one.
    const Motion m = ovix_test::motion(0, 0, 0.3 * v, -0.04 + 0.005 * v, -0.03, 0.3 + 0.02 * v);
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 9; ++c) {
        view.obj.push_back({0.01 * c, 0.01 * r, 0.0});
        Vec2 q;
        project(truth, m.apply(view.obj.back()), q);
        view.px.push_back(q);
      }
    parallel.push_back(view);
  }
  CalibrationOutcome out;
  EXPECT_FALSE(calibrate_camera(parallel, 640, 480, Lens(), CalibrationSettings(), out));
  // The same with pixel noise, square to the camera or tilted alike: parallel boards still.
  for (const double tilt : {0.0, 0.4}) {
    // Seeded inside the loop, so both tilts get the same noise. Noise makes the estimated
    // orientations differ slightly, so the refusal cannot rest on exact equality.
    std::mt19937 rng(5);
    std::normal_distribution<double> grain(0.0, 0.1);
    std::vector<PlanarView> alike;
    for (int v = 0; v < 4; ++v) {
      PlanarView view;
      const Motion m = ovix_test::motion(tilt, 0.5 * tilt, 0.0, -0.04 + 0.01 * v, -0.03 + 0.004 * v, 0.3 + 0.03 * v);
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 9; ++c) {
          view.obj.push_back({0.01 * c, 0.01 * r, 0.0});
          Vec2 q;
          project(truth, m.apply(view.obj.back()), q);
          view.px.push_back({q.x + grain(rng), q.y + grain(rng)});
        }
      alike.push_back(view);
    }
    EXPECT_FALSE(calibrate_camera(alike, 640, 480, Lens(), CalibrationSettings(), out)) << tilt;
  }

  std::vector<PlanarView> views = synthetic_views(truth, 3, 0.0, nullptr);
  EXPECT_FALSE(calibrate_camera({views[0]}, 640, 480, Lens(), CalibrationSettings(), out));
  EXPECT_FALSE(calibrate_camera({}, 640, 480, Lens(), CalibrationSettings(), out));
  EXPECT_FALSE(calibrate_camera(views, 0, 480, Lens(), CalibrationSettings(), out));
  // Shortened after the zero-width call, so that each refusal has a single cause. This view now
  // has 88 object points and 87 pixels.
  views[1].px.pop_back();
  EXPECT_FALSE(calibrate_camera(views, 640, 480, Lens(), CalibrationSettings(), out));
}

TEST(SingleCameraCalib, CalibratesFromViewFeatures) {
  using meridex::geometry::Point2f;
  const Lens truth = true_lens();
  std::vector<Motion> true_poses;
  const std::vector<PlanarView> views = synthetic_views(truth, 8, 0.05, &true_poses);
  // The model starts with an image size and no focal lengths, so calibrate() has to supply them.
  ovix::SingleCameraCalib calib(ovix::CameraModel(ovix::CameraIntrinParamNoneLinear(640, 480), "cam", ovix::Pose3DRT()),
                                false);
  for (size_t v = 0; v < views.size(); ++v) {
    std::vector<Point2f> img;
    std::vector<ovix::Point3f> obj;
    for (size_t i = 0; i < views[v].px.size(); ++i) {
      img.emplace_back(static_cast<float>(views[v].px[i].x), static_cast<float>(views[v].px[i].y));
      obj.emplace_back(static_cast<float>(views[v].obj[i].x), static_cast<float>(views[v].obj[i].y), 0.0f);
    }
    // Ids start at 10, so an id never equals its index: view 12 below is views[2].
    ASSERT_TRUE(calib.add_view_feature(10 + static_cast<int>(v), ovix::CameraViewFeatures(img, obj)));
  }
  EXPECT_FALSE(calib.add_view_feature(99, ovix::CameraViewFeatures()));
  ASSERT_TRUE(calib.calibrate());
  double fx, fy, cx, cy, k1, k2, p1, p2, k3;
  int w, h;
  calib.get_camera_model().get_camera_param().get_param(w, h, fx, fy, cx, cy, k1, k2, p1, p2, k3);
  EXPECT_NEAR(fx, truth.fx, 0.002 * truth.fx);
  EXPECT_NEAR(cy, truth.cy, 1.0);
  EXPECT_EQ(calib.get_camera_model().get_camera_name(), "cam");
  EXPECT_LT(calib.get_rms(), 0.1);
  EXPECT_EQ(calib.get_all_view_rms().size(), views.size());

  ovix::Pose3DRT pose, camera_in_board;
  ASSERT_TRUE(calib.get_view_pose(12, pose));
  EXPECT_NEAR(pose.get_translation().at<double>(2, 0), true_poses[2].t[2], 1e-3);
  // This is the inverse of the view's pose, so the two composed give the identity and the
  // translation entry read below vanishes.
  ASSERT_TRUE(calib.get_world_coordinate(12, camera_in_board));
  const ovix::Mat back = pose.return_compose_with(camera_in_board).get_rt_matrix();
  EXPECT_NEAR(back.at<double>(0, 3), 0.0, 1e-9);
  std::vector<Point2f> projected;
  ASSERT_TRUE(calib.get_view_project_pts(12, projected));
  ASSERT_EQ(projected.size(), views[2].px.size());
  EXPECT_NEAR(projected[5].x, views[2].px[5].x, 0.3);
  double view_rms = -1, view_max = -1;
  ASSERT_TRUE(calib.get_view_rms(12, view_rms));
  ASSERT_TRUE(calib.get_view_max_err(12, view_max));
  EXPECT_LE(view_rms, view_max);
  EXPECT_LE(view_max, calib.get_max_err());
  // Id 3 was never added although index 3 exists, so a lookup by position would succeed here and
  // fail the test.
  EXPECT_FALSE(calib.get_view_pose(3, pose));
  EXPECT_FALSE(calib.get_view_rms(3, view_rms));
}

TEST(SingleCameraCalib, RefusesBoardPointsOffTheirPlaneAndEmptyInput) {
  ovix::SingleCameraCalib empty;
  EXPECT_FALSE(empty.calibrate());
  ovix::SingleCameraCalib calib;
  const std::vector<meridex::geometry::Point2f> img(6, meridex::geometry::Point2f(1, 2));
  std::vector<ovix::Point3f> obj(6, ovix::Point3f(0, 0, 0.5f));
  // Adding does not judge the geometry: six copies of (0, 0, 0.5), off the z = 0 plane, are
  // accepted here and refused by calibrate().
  ASSERT_TRUE(calib.add_view_feature(0, ovix::CameraViewFeatures(img, obj)));
  ASSERT_TRUE(calib.add_view_feature(1, ovix::CameraViewFeatures(img, obj)));
  EXPECT_FALSE(calib.calibrate());
}

}  // namespace
