// Calibration of a group of cameras against a reference camera, with synthetic truth.

#include "calib/detail/camera_geometry.h"
#include "calib/detail/values.h"
#include "ovix/calib/calib.h"

#include "../support/board_render.h"
#include "../support/camera_motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace ovix::calib::detail;
using meridex::geometry::Point2f;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kColumns = 11, kRows = 8;
constexpr double kSquare = 0.015;          // metres
constexpr double kWorkingDistance = 0.45;  // of the board from the reference camera

// Three cameras: the reference, one 0.2 m to its right turned towards the board, one 0.18 m
// below it turned up; each with its own lens.
struct Rig {
  std::vector<Lens> lenses;
  std::vector<Motion> from_ref;  // reference camera to camera
};

Rig three_cameras() {
  Rig rig;
  Lens a;
  a.fx = 800, a.fy = 795, a.cx = 321, a.cy = 242, a.k1 = -0.22, a.k2 = 0.10, a.p1 = 0.0008, a.p2 = -0.0012;
  Lens b = a;
  b.fx = 760, b.fy = 758, b.cx = 315, b.cy = 236, b.k1 = -0.18, b.k2 = 0.06, b.k3 = -0.01;
  Lens c = a;
  c.fx = 840, c.fy = 842, c.cx = 326, c.cy = 238, c.k1 = 0.05, c.k2 = -0.02, c.p1 = -0.001;
  rig.lenses = {a, b, c};
  rig.from_ref = {Motion(), invert(ovix_test::motion(0.01, -0.42, 0.02, 0.2, 0.0, 0.0)),
                  invert(ovix_test::motion(-0.38, 0.02, 0.03, 0.0, -0.18, 0.0))};
  return rig;
}

struct Scene {
  std::vector<Motion> placements;  // board to reference camera
  // by camera: the placements it sees, and their pixels
  std::vector<std::vector<int>> seen;
  std::vector<std::vector<std::vector<Point2f>>> pixels;
};

std::vector<ovix::Point3f> board_points() {
  std::vector<ovix::Point3f> obj;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      obj.emplace_back(static_cast<float>(kSquare * c), static_cast<float>(kSquare * r), 0.0f);
  return obj;
}

// count placements of the board around the working distance, tilted up to about 35 degrees; a
// camera sees a placement when every corner falls inside its image with a margin.
Scene make_scene(const Rig& rig, int count, double noise, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> tilt(-0.6, 0.6), spin(-0.4, 0.4), shift(-0.08, 0.08), depth(-0.06, 0.06);
  std::normal_distribution<double> grain(0.0, noise);
  const std::vector<ovix::Point3f> obj = board_points();
  Scene scene;
  scene.seen.resize(rig.lenses.size());
  scene.pixels.resize(rig.lenses.size());
  while (static_cast<int>(scene.placements.size()) < count) {
    // One draw a declarator (or an element of a braced list): a compiler may evaluate a call's
    // arguments in any order, and the scene must not depend on which compiler built the test.
    // The draws keep the order of the scene the figures below were set on (last argument first).
    const double az = spin(rng), ay = tilt(rng), ax = tilt(rng);
    Motion board = ovix_test::motion(ax, ay, az, 0, 0, 0);
    const Vec3 centre = board.apply({0.5 * kSquare * (kColumns - 1), 0.5 * kSquare * (kRows - 1), 0.0});
    board.t = {shift(rng) - centre.x, shift(rng) - centre.y, kWorkingDistance + depth(rng) - centre.z};
    const int placement = static_cast<int>(scene.placements.size());
    int cameras_seeing = 0;
    for (size_t c = 0; c < rig.lenses.size(); ++c) {
      const Motion in_camera = compose(rig.from_ref[c], board);
      std::vector<Point2f> px;
      for (const ovix::Point3f& p : obj) {
        Vec2 q;
        if (!project(rig.lenses[c], in_camera.apply({p.x, p.y, p.z}), q) || q.x < 8 || q.y < 8 || q.x > kWidth - 8 ||
            q.y > kHeight - 8)
          break;
        const double gy = noise > 0 ? grain(rng) : 0.0, gx = noise > 0 ? grain(rng) : 0.0;
        px.emplace_back(static_cast<float>(q.x + gx), static_cast<float>(q.y + gy));
      }
      if (px.size() != obj.size()) continue;
      scene.seen[c].push_back(placement);
      scene.pixels[c].push_back(px);
      ++cameras_seeing;
    }
    if (cameras_seeing < 2) {  // a placement only one camera sees ties nothing together
      for (size_t c = 0; c < rig.lenses.size(); ++c)
        if (!scene.seen[c].empty() && scene.seen[c].back() == placement) {
          scene.seen[c].pop_back();
          scene.pixels[c].pop_back();
        }
      continue;
    }
    scene.placements.push_back(board);
  }
  return scene;
}

ovix::CameraModel starting_model(const Lens* lens, const char* name) {
  if (!lens) return ovix::CameraModel(ovix::CameraIntrinParamNoneLinear(kWidth, kHeight), name);
  return ovix::CameraModel(ovix::CameraIntrinParamNoneLinear(kWidth, kHeight, lens->fx, lens->fy, lens->cx, lens->cy,
                                                             lens->k1, lens->k2, lens->p1, lens->p2, lens->k3),
                           name);
}

void add_views(ovix::MultiCamerasCalib& calib, const Scene& scene, int view_offset) {
  const std::vector<ovix::Point3f> obj = board_points();
  for (size_t c = 0; c < scene.seen.size(); ++c)
    for (size_t k = 0; k < scene.seen[c].size(); ++k)
      ASSERT_TRUE(calib.add_camera_view(static_cast<int>(c), view_offset + scene.seen[c][k],
                                        ovix::CameraViewFeatures(scene.pixels[c][k], obj)));
}

double rotation_error_degrees(const Motion& a, const Motion& b) {
  const Motion d = compose(a, invert(b));
  const double cosine = std::clamp(0.5 * (d.r[0] + d.r[4] + d.r[8] - 1.0), -1.0, 1.0);
  return std::acos(cosine) * 180.0 / M_PI;
}

double translation_error(const Motion& a, const Motion& b) {
  return std::hypot(a.t[0] - b.t[0], a.t[1] - b.t[1], a.t[2] - b.t[2]);
}

// The reference camera comes calibrated and keeps its lens; the others come calibrated too, or are
// calibrated here from their own views.
TEST(MultiCamerasCalib, RecoversTheRigFromNoisyViews) {
  const Rig rig = three_cameras();
  const Scene scene = make_scene(rig, 15, 0.1, 1);
  for (const std::vector<int>& seen : scene.seen) ASSERT_GE(seen.size(), 10u);
  for (bool given : {true, false}) {
    SCOPED_TRACE(given ? "intrinsics given" : "intrinsics calibrated");
    ovix::MultiCamerasCalib calib(
        {starting_model(&rig.lenses[0], "ref"), starting_model(given ? &rig.lenses[1] : nullptr, "right"),
         starting_model(given ? &rig.lenses[2] : nullptr, "low")},
        0);
    add_views(calib, scene, 100);
    ASSERT_TRUE(calib.calibrate());

    // The noise is 0.1 px on each axis, so 0.14 px in distance.
    EXPECT_LT(calib.get_rms(), 0.15);
    EXPECT_GT(calib.get_rms(), 0.12);
    const std::vector<ovix::CameraModel> models = calib.get_all_camera_model();
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[1].get_camera_name(), "right");
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(c);
      const Motion found = to_motion(models[c].get_camera_pose());
      EXPECT_LT(rotation_error_degrees(found, rig.from_ref[c]), 0.05);
      EXPECT_LT(translation_error(found, rig.from_ref[c]), 0.001 * kWorkingDistance);
      const Lens lens = to_lens(models[c].get_camera_param());
      EXPECT_NEAR(lens.fx, rig.lenses[c].fx, 0.002 * rig.lenses[c].fx);
      EXPECT_NEAR(lens.fy, rig.lenses[c].fy, 0.002 * rig.lenses[c].fy);
      EXPECT_NEAR(lens.cx, rig.lenses[c].cx, 1.0);
      EXPECT_NEAR(lens.cy, rig.lenses[c].cy, 1.0);
      if (c == 0 || given) {
        EXPECT_EQ(lens.k1, rig.lenses[c].k1);
      }
    }

    // The board placements in the reference camera, and the per-view figures.
    const std::map<int, ovix::Pose3DRT>& poses = calib.get_pose_in_ref();
    ASSERT_EQ(poses.size(), scene.placements.size());
    for (size_t v = 0; v < scene.placements.size(); ++v) {
      const Motion found = to_motion(poses.at(100 + static_cast<int>(v)));
      EXPECT_LT(translation_error(found, scene.placements[v]), 0.001 * kWorkingDistance);
    }
    EXPECT_EQ(calib.get_all_view_rms().size(), scene.placements.size());
    double worst = 0;
    for (const auto& [id, err] : calib.get_all_view_max_err()) {
      EXPECT_LE(calib.get_all_view_rms().at(id), err);
      worst = std::max(worst, err);
    }
    EXPECT_EQ(worst, calib.get_max_err());
  }
}

TEST(MultiCamerasCalib, ExactOnNoiseFreeViewsAndChainsThroughCameras) {
  const Rig rig = three_cameras();
  const Scene scene = make_scene(rig, 10, 0.0, 9);
  // The reference camera keeps the even placements, camera 2 the odd ones: camera 2 is placed
  // through camera 1, which sees them all.
  Scene chained = scene;
  for (int c : {0, 2}) {
    chained.seen[c].clear();
    chained.pixels[c].clear();
    for (size_t k = 0; k < scene.seen[c].size(); ++k)
      if (scene.seen[c][k] % 2 == c / 2) {
        chained.seen[c].push_back(scene.seen[c][k]);
        chained.pixels[c].push_back(scene.pixels[c][k]);
      }
    ASSERT_GE(chained.seen[c].size(), 3u);
  }
  ASSERT_EQ(chained.seen[1].size(), scene.placements.size());
  ovix::MultiCamerasCalib calib(
      {starting_model(&rig.lenses[0], "a"), starting_model(&rig.lenses[1], "b"), starting_model(&rig.lenses[2], "c")},
      1);
  add_views(calib, chained, 0);
  ASSERT_TRUE(calib.calibrate());
  EXPECT_LT(calib.get_rms(), 1e-3);  // pixels stored as floats
  const Motion ref_to_1 = rig.from_ref[1];
  for (int c = 0; c < 3; ++c) {
    ovix::CameraModel model;
    ASSERT_TRUE(calib.get_camera_model(c, model));
    // poses now relative to camera 1
    const Motion truth = compose(rig.from_ref[c], invert(ref_to_1));
    EXPECT_LT(rotation_error_degrees(to_motion(model.get_camera_pose()), truth), 1e-4);
    EXPECT_LT(translation_error(to_motion(model.get_camera_pose()), truth), 1e-6);
    EXPECT_EQ(to_lens(model.get_camera_param()).fx, rig.lenses[c].fx);  // kept
  }
  // A view's projected points: every camera that saw it, in camera order.
  const int view = chained.seen[2].front();
  std::vector<Point2f> projected;
  ASSERT_TRUE(calib.get_view_project_pts(view, projected));
  std::vector<Point2f> expected;
  for (size_t c = 0; c < 3; ++c)
    for (size_t k = 0; k < chained.seen[c].size(); ++k)
      if (chained.seen[c][k] == view)
        expected.insert(expected.end(), chained.pixels[c][k].begin(), chained.pixels[c][k].end());
  ASSERT_EQ(projected.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(projected[i].x, expected[i].x, 1e-3);
    EXPECT_NEAR(projected[i].y, expected[i].y, 1e-3);
  }
  double rms = -1, max_err = -1;
  EXPECT_TRUE(calib.get_view_rms(view, rms));
  EXPECT_TRUE(calib.get_view_max_err(view, max_err));
  EXPECT_LE(rms, max_err);
  EXPECT_LT(max_err, 1e-3);
}

// What cannot be calibrated answers false and keeps the earlier results.
TEST(MultiCamerasCalib, RefusesWhatCannotBeCalibrated) {
  const Rig rig = three_cameras();
  const Scene scene = make_scene(rig, 8, 0.0, 3);
  const std::vector<ovix::CameraModel> models = {starting_model(&rig.lenses[0], "a"),
                                                 starting_model(&rig.lenses[1], "b")};
  const std::vector<ovix::Point3f> obj = board_points();
  const ovix::CameraViewFeatures features(scene.pixels[0][0], obj);

  EXPECT_FALSE(ovix::MultiCamerasCalib().calibrate());  // no cameras
  for (int ref : {-1, 2}) {
    ovix::MultiCamerasCalib calib(models, ref);
    add_views(calib, Scene{scene.placements, {scene.seen[0], scene.seen[1]}, {scene.pixels[0], scene.pixels[1]}}, 0);
    EXPECT_FALSE(calib.calibrate()) << ref;
  }
  {
    ovix::MultiCamerasCalib calib(models, 0);
    EXPECT_FALSE(calib.add_camera_view(2, 0, features));  // unknown camera
    EXPECT_FALSE(calib.add_camera_view(-1, 0, features));
    EXPECT_FALSE(calib.add_camera_view(0, 0, ovix::CameraViewFeatures()));
    ASSERT_TRUE(calib.add_camera_view(0, 0, features));
    EXPECT_FALSE(calib.calibrate());  // camera 1 has no views
    ASSERT_TRUE(calib.add_camera_view(1, 7, ovix::CameraViewFeatures(scene.pixels[1][0], obj)));
    EXPECT_FALSE(calib.calibrate());  // no view shared with the reference camera
    double rms = -1;
    std::vector<Point2f> pts;
    ovix::CameraModel model;
    EXPECT_FALSE(calib.get_view_rms(0, rms));
    EXPECT_FALSE(calib.get_view_project_pts(0, pts));
    EXPECT_FALSE(calib.get_camera_model(2, model));
    EXPECT_EQ(rms, -1);
    EXPECT_TRUE(calib.get_pose_in_ref().empty());
  }
  {
    ovix::MultiCamerasCalib calib(models, 0);
    add_views(calib, Scene{scene.placements, {scene.seen[0], scene.seen[1]}, {scene.pixels[0], scene.pixels[1]}}, 0);
    ASSERT_TRUE(calib.calibrate());
    const double rms = calib.get_rms();
    const std::map<int, ovix::Pose3DRT> poses = calib.get_pose_in_ref();
    // Board points off their plane: the camera's own calibration fails.
    std::vector<ovix::Point3f> lifted = obj;
    lifted[3].z = 0.01f;
    ASSERT_TRUE(calib.add_camera_view(1, 50, ovix::CameraViewFeatures(scene.pixels[1][0], lifted)));
    EXPECT_FALSE(calib.calibrate());
    EXPECT_EQ(calib.get_rms(), rms);
    EXPECT_EQ(calib.get_pose_in_ref().size(), poses.size());
    EXPECT_EQ(calib.get_all_view_rms().count(50), 0u);
  }
}

TEST(MultiCamerasCalib, DetectsTheBoardInViewImages) {
  Lens lens;
  lens.fx = 420, lens.fy = 415, lens.cx = 203.5, lens.cy = 148, lens.k1 = -0.2;
  const ovix_test::ChessboardScene board_scene{400, 300, 9, 6, 0.02};
  const ovix::Mat img =
      ovix_test::render_chessboard(lens, ovix_test::motion(0.3, -0.2, 0.1, -0.08, -0.05, 0.4), board_scene, 1.0, 3);
  const ovix::CalibBoardModel board(ovix::CalibBoardModel::kChessBoard, ovix::CalibBoardModel::kWhite, 9, 6, 0.02);
  ovix::MultiCamerasCalib calib({ovix::CameraModel(), ovix::CameraModel()}, 0);
  EXPECT_FALSE(calib.add_camera_view(0, 1, img));  // still the default circle board
  ASSERT_TRUE(calib.set_calibboard(board));
  EXPECT_FALSE(calib.add_camera_view(2, 1, img));
  EXPECT_FALSE(calib.add_camera_view(0, 1, ovix::Mat(300, 400, OV_8UC1, ovix::Scalar(128))));
  EXPECT_FALSE(calib.add_camera_view(0, 1, ovix::Mat()));
  ASSERT_TRUE(calib.add_camera_view(1, 4, img));
  ovix::CameraViewFeatures direct;
  ASSERT_TRUE(board.detect(img, direct));
  const auto& stored = calib.get_all_view_feature();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(stored[0].empty());
  ASSERT_EQ(stored[1].count(4), 1u);
  const std::vector<Point2f> a = stored[1].at(4).get_image_pts(), b = direct.get_image_pts();
  ASSERT_EQ(a.size(), 54u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].x, b[i].x);
}

}  // namespace
