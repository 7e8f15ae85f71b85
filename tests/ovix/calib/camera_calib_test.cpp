// The calibration tool that produces a camera model pack: the point-pair types from exact pairs,
// the lens model from rendered board images, and the answers for views it cannot use.

#include "calib/detail/camera_geometry.h"
#include "calib/detail/values.h"
#include "ovix/calib/calib.h"

#include "../support/board_render.h"
#include "../support/camera_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ovix::calib::detail;
namespace geo = meridex::geometry;

constexpr int kWidth = 400, kHeight = 300;
constexpr int kCornersX = 9, kCornersY = 6;
constexpr double kSquare = 0.02;

Lens camera_lens() {
  Lens l;
  l.fx = 420.0, l.fy = 415.0, l.cx = 203.5, l.cy = 148.0;
  l.k1 = -0.22, l.k2 = 0.09, l.p1 = 0.0008, l.p2 = -0.0012, l.k3 = 0.0;
  return l;
}

// Order matters to the tests: the lens test makes the third pose its work plane, and the
// single-view test takes the second because it is tilted.
std::vector<Motion> board_poses() {
  const double cx = -0.08, cy = -0.05;  // board centre onto the optical axis
  return {ovix_test::motion(0.0, 0.0, 0.05, cx, cy, 0.40),         ovix_test::motion(0.55, 0.1, 0.0, cx - 0.06, cy - 0.045, 0.40),
          ovix_test::motion(-0.5, 0.2, -0.1, cx + 0.06, cy - 0.045, 0.40), ovix_test::motion(0.2, 0.6, 0.1, cx - 0.06, cy + 0.045, 0.40),
          ovix_test::motion(-0.1, -0.6, 0.0, cx + 0.06, cy + 0.045, 0.40), ovix_test::motion(0.5, 0.4, 0.2, cx, cy, 0.33),
          ovix_test::motion(-0.45, -0.45, -0.2, cx, cy, 0.33),      ovix_test::motion(0.5, -0.4, 0.1, cx - 0.03, cy + 0.02, 0.34)};
}

ovix::Mat board_image(const Motion& pose, unsigned seed) {
  return ovix_test::render_chessboard(camera_lens(), pose, {kWidth, kHeight, kCornersX, kCornersY, kSquare}, 2.0, seed);
}

// The board grid in metres and where a plane mapping m (board to image) puts it.
void mapped_grid(const double m[9], std::vector<geo::Point2f>& img, std::vector<geo::Point2f>& board) {
  // Cleared first, so the lists may be reused and always come back with 7 * 5 = 35 pairs.
  img.clear(), board.clear();
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) {
      // w is the perspective divisor. It is 1 when the last row is 0, 0, 1; with the perspective
      // case below, x = 0.06 and y = 0.04 give w = 1.028 and the image point (179.8 / 1.028, 112.4
      // / 1.028), about (174.9, 109.3).
      const double x = c * 0.01, y = r * 0.01, w = m[6] * x + m[7] * y + m[8];
      board.emplace_back(static_cast<float>(x), static_cast<float>(y));
      img.emplace_back(static_cast<float>((m[0] * x + m[1] * y + m[2]) / w),
                       static_cast<float>((m[3] * x + m[4] * y + m[5]) / w));
    }
}

// Gives each test a calibrator with the grid already set. The checks are EXPECT because
// GoogleTest's ASSERT macros return without a value and so do not compile in a function that
// returns one.
ovix::CameraCalib configured(ovix::CameraCalibType type) {
  ovix::CameraCalib calib;
  calib.set_board_type(ovix::CameraCalib::kChessBoard);
  EXPECT_TRUE(calib.set_grid_size(kCornersX, kCornersY));
  EXPECT_TRUE(calib.set_grid_scale(kSquare));
  calib.set_calib_type(type);
  return calib;
}

struct PlaneCase {
  const char* name;
  ovix::CameraCalibType type;
  // A 3 by 3 matrix, row by row, from board metres to image pixels.
  double board_to_image[9];
};

class PointPairCalibration : public testing::TestWithParam<PlaneCase> {};

TEST_P(PointPairCalibration, FitsTheReferenceViewExactly) {
  const PlaneCase& c = GetParam();
  std::vector<geo::Point2f> img, board, other_img, other_board;
  mapped_grid(c.board_to_image, img, board);
  // A second board placement with its own scale and offset. It is added first, so a fit that took
  // the first view, or mixed both, would miss the reference points.
  const double shifted[9] = {1500, 0, 10, 0, 1500, 20, 0, 0, 1};
  mapped_grid(shifted, other_img, other_board);
  ovix::CameraCalib calib = configured(c.type);
  ASSERT_TRUE(calib.add_view_feature(3, other_img, other_board, ovix::Size(640, 480)));
  ASSERT_TRUE(calib.add_view_feature(7, img, board, ovix::Size(640, 480)));
  ASSERT_TRUE(calib.set_reference_view(7));
  ASSERT_TRUE(calib.calibrate());
  // The pairs are exact apart from rounding to float, so next to nothing may be left over.
  EXPECT_LT(calib.get_rms(), 1e-3);
  ovix::CameraModelPack& pack = calib.get_camera_model();
  EXPECT_EQ(pack.get_calib_type(), c.type);
  EXPECT_TRUE(pack.is_valid());
  for (size_t i = 0; i < img.size(); ++i) {
    geo::Point2f w;
    ASSERT_TRUE(pack.image_point_to_world_plane(img[i], w));
    // The pack maps the other way, from image to board. One micrometre on the board is about a
    // thousandth of a pixel at 1200 pixels per metre.
    EXPECT_NEAR(w.x, board[i].x, 1e-6);
    EXPECT_NEAR(w.y, board[i].y, 1e-6);
  }
  std::vector<geo::Point2f> projected;
  ASSERT_TRUE(calib.get_view_project_pts(7, projected));
  ASSERT_EQ(projected.size(), img.size());
  for (size_t i = 0; i < img.size(); ++i) EXPECT_NEAR(std::hypot(projected[i].x - img[i].x, projected[i].y - img[i].y), 0.0, 1e-3);
  EXPECT_FALSE(calib.get_view_project_pts(3, projected));  // another board placement: not on the plane
}

// Each matrix needs the full freedom of its type. The first is a turn of about 14 degrees with
// scale 1237; the second has columns that are not at right angles, which no similarity can fit;
// the third has a last row that no affine map can fit.
INSTANTIATE_TEST_SUITE_P(
    Types, PointPairCalibration,
    testing::Values(PlaneCase{"similarity", ovix::kTranslationRotationScale, {1200, -300, 100, 300, 1200, 80, 0, 0, 1}},
                    PlaneCase{"affine", ovix::kAffine, {1300, 200, 90, -150, 1100, 60, 0, 0, 1}},
                    PlaneCase{"perspective", ovix::kPerspective, {1250, 120, 100, -80, 1180, 70, 0.8, -0.5, 1}}),
    [](const testing::TestParamInfo<PlaneCase>& info) { return std::string(info.param.name); });

TEST(CameraCalib, CalibratesTheLensFromBoardImagesOntoTheReferencePlane) {
  const std::vector<Motion> poses = board_poses();
  ovix::CameraCalib calib = configured(ovix::kNoneLinear);
  for (size_t v = 0; v < poses.size(); ++v)
    ASSERT_TRUE(calib.add_view_image(static_cast<int>(10 + v), board_image(poses[v], static_cast<unsigned>(v)))) << v;
  // The ids start at 10, so they differ from the positions: view 12 is poses[2], the pose used as
  // the plane below.
  ASSERT_TRUE(calib.set_reference_view(12));
  ASSERT_TRUE(calib.calibrate());
  EXPECT_LE(calib.get_rms(), 0.15);

  const Lens lens = camera_lens();
  ovix::CameraModelPack& pack = calib.get_camera_model();
  int w, h;
  double fx, fy, cx, cy, k1, k2, p1, p2, k3;
  ASSERT_TRUE(pack.get_nonlinear_param(w, h, fx, fy, cx, cy, k1, k2, p1, p2, k3));
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_NEAR(fx, lens.fx, 0.002 * lens.fx);
  EXPECT_NEAR(fy, lens.fy, 0.002 * lens.fy);
  EXPECT_NEAR(cx, lens.cx, 1.0);
  EXPECT_NEAR(cy, lens.cy, 1.0);

  // The work plane is the reference view's board: its true corners map to their board points.
  const Motion plane = poses[2];
  // Tracks the largest error over the grid. The points come from the true lens and pose, not from
  // detected corners, so errors in the fitted lens and in the fitted plane both show.
  double worst = 0.0;
  for (int r = 0; r < kCornersY; ++r)
    for (int c = 0; c < kCornersX; ++c) {
      Vec2 q;
      ASSERT_TRUE(project(lens, plane.apply({c * kSquare, r * kSquare, 0.0}), q));
      geo::Point2f world;
      ASSERT_TRUE(pack.image_point_to_world_plane(geo::Point2f(static_cast<float>(q.x), static_cast<float>(q.y)), world));
      worst = std::max(worst, std::hypot(world.x - c * kSquare, world.y - r * kSquare));
    }
  EXPECT_LT(worst, 0.2e-3);  // about a fifth of a pixel at this distance

  ovix::CameraViewFeatures features;
  std::vector<geo::Point2f> projected;
  // For the lens model each view has its own fitted pose, so the points of views other than the
  // reference can be projected too, unlike in the point-pair types.
  for (int v = 10; v < 10 + static_cast<int>(poses.size()); ++v) {
    ASSERT_TRUE(calib.get_view_feature(v, features));
    ASSERT_TRUE(calib.get_view_project_pts(v, projected));
    const std::vector<geo::Point2f> found = features.get_image_pts();
    ASSERT_EQ(projected.size(), found.size());
    // A single point may stray further than the rms limit of 0.15 over them together.
    for (size_t i = 0; i < found.size(); ++i) EXPECT_LT(std::hypot(projected[i].x - found[i].x, projected[i].y - found[i].y), 0.6);
  }
}

TEST(CameraCalib, AnswersFalseForViewsItCannotUse) {
  std::vector<geo::Point2f> img, board;
  const double plane[9] = {1200, 0, 100, 0, 1200, 80, 0, 0, 1};
  mapped_grid(plane, img, board);

  ovix::CameraCalib calib = configured(ovix::kPerspective);
  EXPECT_FALSE(calib.set_grid_size(1, 6));
  EXPECT_FALSE(calib.set_grid_size(ovix::Size(9, 5000)));
  EXPECT_FALSE(calib.set_grid_scale(0.0));
  EXPECT_FALSE(calib.set_grid_scale(NAN));
  // Refused settings must leave the earlier ones in force.
  EXPECT_EQ(calib.get_grid_size().width, kCornersX);
  EXPECT_EQ(calib.get_grid_scale(), kSquare);

  EXPECT_FALSE(calib.calibrate());  // no views
  // Here 35 image points meet 34 board points; the calls after it bring empty lists, an image
  // without width and a single NaN.
  EXPECT_FALSE(calib.add_view_feature(0, img, std::vector<geo::Point2f>(board.begin(), board.end() - 1), ovix::Size(640, 480)));
  EXPECT_FALSE(calib.add_view_feature(0, {}, {}, ovix::Size(640, 480)));
  EXPECT_FALSE(calib.add_view_feature(0, img, board, ovix::Size(0, 480)));
  std::vector<geo::Point2f> with_nan = img;
  with_nan[4].x = NAN;
  EXPECT_FALSE(calib.add_view_feature(0, with_nan, board, ovix::Size(640, 480)));
  // The first view accepted sets the image size that views under other ids must share.
  ASSERT_TRUE(calib.add_view_feature(0, img, board, ovix::Size(640, 480)));
  EXPECT_FALSE(calib.add_view_feature(1, img, board, ovix::Size(320, 240)));         // another image size
  EXPECT_FALSE(calib.add_view_image(1, ovix::Mat(240, 320, OV_8UC1, ovix::Scalar(0))));
  // Replacing view 0 leaves no other view to disagree with, so the size may change. From here on
  // it is 320 by 240.
  EXPECT_TRUE(calib.add_view_feature(0, img, board, ovix::Size(320, 240)));          // the only view, replaced

  // Setting an unknown id is accepted, so views may be added after it; calibrate() is where a
  // missing reference is refused.
  ASSERT_TRUE(calib.set_reference_view(5));
  EXPECT_FALSE(calib.calibrate());  // no such view
  ASSERT_TRUE(calib.set_reference_view(0));
  ASSERT_TRUE(calib.calibrate());
  const double good_rms = calib.get_rms();

  // Collinear points fit no perspective; the last good result stays.
  std::vector<geo::Point2f> line_img, line_board;
  for (int i = 0; i < 8; ++i) {
    line_img.emplace_back(10.0f * i, 5.0f * i);
    line_board.emplace_back(0.01f * i, 0.0f);
  }
  // The view itself is accepted, for the lists match and are finite. That the points lie on one
  // line comes out only in the fit.
  ASSERT_TRUE(calib.add_view_feature(0, line_img, line_board, ovix::Size(320, 240)));
  EXPECT_FALSE(calib.calibrate());
  // Compared exactly, since it must be the stored value and not a new one that happens to be
  // close.
  EXPECT_EQ(calib.get_rms(), good_rms);
  EXPECT_TRUE(calib.get_camera_model().is_valid());

  calib.set_calib_type(static_cast<ovix::CameraCalibType>(7));
  EXPECT_FALSE(calib.calibrate());

  // The lens model needs images of boards at different tilts: not point lists, not one view, not
  // boards held square to the camera in every view.
  ovix::CameraCalib lens = configured(ovix::kNoneLinear);
  // The very pairs that the perspective type accepted above.
  EXPECT_FALSE(lens.add_view_feature(0, img, board, ovix::Size(640, 480)));
  const std::vector<Motion> poses = board_poses();
  ASSERT_TRUE(lens.add_view_image(0, board_image(poses[1], 1)));
  ASSERT_TRUE(lens.set_reference_view(0));
  EXPECT_FALSE(lens.calibrate());
  // These boards turn only about the viewing axis and shift sideways. Their planes are parallel,
  // so the extra views put no new constraint on the focal lengths and centre, however many are
  // added.
  ovix::CameraCalib flat = configured(ovix::kNoneLinear);
  for (int v = 0; v < 4; ++v)
    ASSERT_TRUE(flat.add_view_image(v, board_image(ovix_test::motion(0, 0, 0.1 * v, -0.08 + 0.01 * v, -0.05, 0.40), v)));
  EXPECT_FALSE(flat.calibrate());
  // No calibration has succeeded on this object, so the rms is still 0 and the pack invalid, where
  // the earlier object kept its last good result.
  EXPECT_EQ(flat.get_rms(), 0.0);
  EXPECT_FALSE(flat.get_camera_model().is_valid());

  // Detection follows the board settings in force when the image comes.
  ovix::CameraCalib circles = configured(ovix::kNoneLinear);
  circles.set_board_type(ovix::CameraCalib::kOVBoarRect);
  EXPECT_FALSE(circles.add_view_image(0, board_image(poses[0], 1)));
  // A value that names no board detector here is stored and read back unchanged; the refusal comes
  // when an image is added.
  circles.set_board_type(static_cast<ovix::CameraCalib::BoardType>(3));
  EXPECT_EQ(circles.get_board_type(), 3);
  EXPECT_FALSE(circles.add_view_image(0, board_image(poses[0], 1)));
  EXPECT_FALSE(ovix::CameraCalib().add_view_image(0, board_image(poses[0], 1)));  // no grid yet
}

}  // namespace
