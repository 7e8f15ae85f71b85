// Single-camera calibration from 15 views of an 11x8 target (88 corners each, 0.1 px noise) on
// one thread: closed-form start and the joint refinement of intrinsics, lens terms and poses; and
// the same for two cameras calibrated together.

#include <benchmark/benchmark.h>

#include <random>

#include "calib/detail/camera_geometry.h"
#include "ovix/calib/calib.h"

#include "../tests/ovix/support/board_render.h"

namespace {

using namespace ovix;
using calib::detail::Vec2;

std::vector<CameraViewFeatures> board_views(int count) {
  calib::detail::Lens lens;
  lens.fx = 800, lens.fy = 790, lens.cx = 322.5, lens.cy = 238;
  lens.k1 = -0.25, lens.k2 = 0.12, lens.p1 = 0.001, lens.p2 = -0.0015, lens.k3 = -0.02;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> tilt(-0.6, 0.6), spin(-0.5, 0.5), shift_x(-0.17, 0.02),
      shift_y(-0.13, 0.01), depth(0.3, 0.45);
  std::normal_distribution<double> noise(0.0, 0.1);
  std::vector<CameraViewFeatures> views;
  while (static_cast<int>(views.size()) < count) {
    const double w[3] = {tilt(rng), tilt(rng), spin(rng)};
    calib::detail::Motion m;
    m.r = calib::detail::rotation_from_vector(w);
    m.t = {shift_x(rng), shift_y(rng), depth(rng)};
    std::vector<meridex::geometry::Point2f> img;
    std::vector<Point3f> obj;
    bool inside = true;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 11; ++c) {
        Vec2 q;
        inside = inside && calib::detail::project(lens, m.apply({0.015 * c, 0.015 * r, 0.0}), q) && q.x > 5 &&
                 q.y > 5 && q.x < 635 && q.y < 475;
        img.push_back({static_cast<float>(q.x + noise(rng)), static_cast<float>(q.y + noise(rng))});
        obj.emplace_back(0.015f * c, 0.015f * r, 0.0f);
      }
    if (inside) views.emplace_back(img, obj);
  }
  return views;
}

void BM_SingleCameraCalibration15Views(benchmark::State& state) {
  const std::vector<CameraViewFeatures> views = board_views(15);
  double rms = 0;
  for (auto _ : state) {
    SingleCameraCalib calib(CameraModel(CameraIntrinParamNoneLinear(640, 480)), false);
    for (size_t v = 0; v < views.size(); ++v) calib.add_view_feature(static_cast<int>(v), views[v]);
    if (!calib.calibrate()) state.SkipWithError("calibration failed");
    rms = calib.get_rms();
  }
  state.counters["rms_px"] = rms;
}
BENCHMARK(BM_SingleCameraCalibration15Views)->Unit(benchmark::kMillisecond);

// The same from many views: each step eliminates the views' poses, so the cost grows about
// linearly with the views.
void BM_SingleCameraCalibrationManyViews(benchmark::State& state) {
  const std::vector<CameraViewFeatures> views = board_views(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SingleCameraCalib calib(CameraModel(CameraIntrinParamNoneLinear(640, 480)), false);
    for (size_t v = 0; v < views.size(); ++v) calib.add_view_feature(static_cast<int>(v), views[v]);
    if (!calib.calibrate()) state.SkipWithError("calibration failed");
  }
}
BENCHMARK(BM_SingleCameraCalibrationManyViews)->Arg(48)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

// Two cameras 0.2 m apart, both calibrated from scratch, from 15 board placements that both see
// (11x8 corners, 0.1 px noise): the two single-camera calibrations, the relative pose from the
// shared placements and the joint refinement of 126 parameters over 5280 residuals.
void BM_MultiCameraCalibration2x15Views(benchmark::State& state) {
  calib::detail::Lens lens;
  lens.fx = 800, lens.fy = 795, lens.cx = 321, lens.cy = 242, lens.k1 = -0.22, lens.k2 = 0.1;
  const double turn[3] = {0.0, 0.42, -0.02};
  calib::detail::Motion right;  // reference camera to the right camera
  right.r = calib::detail::rotation_from_vector(turn);
  right.t = {-0.2 * right.r[0], -0.2 * right.r[3], -0.2 * right.r[6]};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> tilt(-0.5, 0.5), shift(-0.06, 0.06);
  std::normal_distribution<double> noise(0.0, 0.1);
  std::vector<std::vector<CameraViewFeatures>> views(2);
  while (views[0].size() < 15) {
    const double w[3] = {tilt(rng), tilt(rng), 0.5 * tilt(rng)};
    calib::detail::Motion board;
    board.r = calib::detail::rotation_from_vector(w);
    board.t = {shift(rng) - 0.075, shift(rng) - 0.05, 0.45};
    std::vector<CameraViewFeatures> seen;
    for (const calib::detail::Motion& camera : {calib::detail::Motion(), right}) {
      const calib::detail::Motion in_camera = calib::detail::compose(camera, board);
      std::vector<meridex::geometry::Point2f> img;
      std::vector<Point3f> obj;
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 11; ++c) {
          Vec2 q;
          if (calib::detail::project(lens, in_camera.apply({0.015 * c, 0.015 * r, 0.0}), q) && q.x > 5 && q.y > 5 &&
              q.x < 635 && q.y < 475)
            img.push_back({static_cast<float>(q.x + noise(rng)), static_cast<float>(q.y + noise(rng))});
          obj.emplace_back(0.015f * c, 0.015f * r, 0.0f);
        }
      if (img.size() == obj.size()) seen.emplace_back(img, obj);
    }
    if (seen.size() != 2) continue;
    views[0].push_back(seen[0]);
    views[1].push_back(seen[1]);
  }
  const std::vector<CameraModel> cameras(2, CameraModel(CameraIntrinParamNoneLinear(640, 480)));
  double rms = 0;
  for (auto _ : state) {
    MultiCamerasCalib calib(cameras, 0);
    for (int c = 0; c < 2; ++c)
      for (size_t v = 0; v < views[c].size(); ++v) calib.add_camera_view(c, static_cast<int>(v), views[c][v]);
    if (!calib.calibrate()) state.SkipWithError("calibration failed");
    rms = calib.get_rms();
  }
  state.counters["rms_px"] = rms;
}
BENCHMARK(BM_MultiCameraCalibration2x15Views)->Unit(benchmark::kMillisecond);

// Corners of a 9x6 chessboard in a 640x480 view, tilted and seen through a distorted lens.
void BM_ChessboardDetect640x480(benchmark::State& state) {
  calib::detail::Lens lens;
  lens.fx = 640, lens.fy = 635, lens.cx = 320.5, lens.cy = 238;
  lens.k1 = -0.2, lens.k2 = 0.08;
  calib::detail::Motion pose;
  const double w[3] = {0.35, -0.3, 0.1};
  pose.r = calib::detail::rotation_from_vector(w);
  pose.t = {-0.1, -0.06, 0.42};
  const Mat img = ovix_test::render_chessboard(lens, pose, {640, 480, 9, 6, 0.025}, 2.0, 1);
  const CalibBoardModel board(CalibBoardModel::kChessBoard, CalibBoardModel::kWhite, 9, 6, 0.025);
  CameraViewFeatures features;
  for (auto _ : state)
    if (!board.detect(img, features)) state.SkipWithError("board not found");
}
BENCHMARK(BM_ChessboardDetect640x480)->Unit(benchmark::kMillisecond);

// The vision-system rating of a 640x480 view of its board, leaning and turned.
void BM_VisionSystemCalib640x480(benchmark::State& state) {
  calib::detail::Lens lens;
  lens.fx = lens.fy = 800, lens.cx = 319.5, lens.cy = 239.5;
  calib::detail::Motion pose;
  const double w[3] = {0.15, -0.2, 0.5};
  pose.r = calib::detail::rotation_from_vector(w);
  pose.t = {0.0, 0.0, 0.15};
  const Mat img = ovix_test::render_vision_board(lens, pose, 640, 480, {128.0}, 1.5, 1);
  const VisionSystemCalib calib;
  VisionSystemCalibResult result;
  for (auto _ : state)
    if (!calib.execute(img, result)) state.SkipWithError("board not found");
  state.counters["mtf"] = result.mtf;
}
BENCHMARK(BM_VisionSystemCalib640x480)->Unit(benchmark::kMillisecond);

// A 9x6 circle grid with three big origin marks, turned by 200 degrees in a 640x480 view.
void BM_MarkedCircleGridDetect640x480(benchmark::State& state) {
  calib::detail::Lens lens;
  lens.fx = lens.fy = 640, lens.cx = 319.5, lens.cy = 239.5;
  calib::detail::Motion pose;
  const double w[3] = {0.0, 0.0, 3.49};
  pose.r = calib::detail::rotation_from_vector(w);
  const calib::detail::Vec3 centre = pose.apply({0.1, 0.0625, 0.0});
  pose.t = {-centre.x, -centre.y, 0.4};
  const Mat img = ovix_test::render_marked_circle_grid(lens, pose, {640, 480, 9, 6, 0.025}, 0.5, false, 2.0, 1);
  const CalibBoardModel board(CalibBoardModel::kOVBoardThreeBig, CalibBoardModel::kWhite, 9, 6, 0.025);
  CameraViewFeatures features;
  for (auto _ : state)
    if (!board.detect(img, features)) state.SkipWithError("board not found");
}
BENCHMARK(BM_MarkedCircleGridDetect640x480)->Unit(benchmark::kMillisecond);

}  // namespace
