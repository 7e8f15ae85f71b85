// Board detection (chessboards, circle grids) and calibration from board images rendered through a
// distorted camera.

#include "calib/detail/camera_geometry.h"
#include "calib/detail/values.h"
#include "ovix/calib/calib.h"

#include "../support/camera_motion.h"
#include "../support/board_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ovix::calib::detail;

constexpr int kImageWidth = 400, kImageHeight = 300;
constexpr int kCornersX = 9, kCornersY = 6;
constexpr double kSquare = 0.02;  // metres

// The lens both draws the images and predicts where the corners fall, so detections are measured
// against the same distortion that bent the board. The calibration test expects fx, fy, cx and cy
// back from it.
Lens camera_lens() {
  Lens l;
  l.fx = 420.0, l.fy = 415.0, l.cx = 203.5, l.cy = 148.0;
  l.k1 = -0.22, l.k2 = 0.09, l.p1 = 0.0008, l.p2 = -0.0012, l.k3 = 0.0;
  return l;
}

ovix::Mat render_board(const Lens& lens, const Motion& pose, double noise, unsigned seed) {
  return ovix_test::render_chessboard(lens, pose, {kImageWidth, kImageHeight, kCornersX, kCornersY, kSquare}, noise, seed);
}

// Projects the corners row by row with the column running fastest, so entry k is column k % 9 and
// row k / 9, the order in which detections are compared. The result of project is not looked at,
// so the poses given here must keep the board in front of the camera.
std::vector<Vec2> true_corners(const Lens& lens, const Motion& pose) {
  std::vector<Vec2> out;
  for (int r = 0; r < kCornersY; ++r)
    for (int c = 0; c < kCornersX; ++c) {
      Vec2 q;
      project(lens, pose.apply({c * kSquare, r * kSquare, 0.0}), q);
      out.push_back(q);
    }
  return out;
}

// Twelve views: the board near each image corner and in the middle, tilted up to about 35
// degrees about both axes, at two distances.
std::vector<Motion> views() {
  // The corners span 8 * 0.02 = 0.16 m by 5 * 0.02 = 0.10 m; half of that, negated, brings the
  // middle of an unrotated board onto the axis. A rotation turns the board about its first corner
  // and so moves the middle a little.
  const double cx = -0.08, cy = -0.05;  // board centre onto the optical axis
  return {ovix_test::motion(0.0, 0.0, 0.05, cx, cy, 0.40),
          ovix_test::motion(0.55, 0.1, 0.0, cx - 0.06, cy - 0.045, 0.40),
          ovix_test::motion(-0.5, 0.2, -0.1, cx + 0.06, cy - 0.045, 0.40),
          ovix_test::motion(0.2, 0.6, 0.1, cx - 0.06, cy + 0.045, 0.40),
          ovix_test::motion(-0.1, -0.6, 0.0, cx + 0.06, cy + 0.045, 0.40),
          ovix_test::motion(0.5, 0.4, 0.2, cx, cy, 0.33),
          ovix_test::motion(-0.45, -0.45, -0.2, cx, cy, 0.33),
          ovix_test::motion(0.5, -0.4, 0.1, cx - 0.03, cy + 0.02, 0.34),
          ovix_test::motion(-0.4, 0.5, 0.0, cx + 0.03, cy - 0.02, 0.34),
          ovix_test::motion(0.6, 0.0, -0.3, cx, cy - 0.02, 0.36),
          ovix_test::motion(0.0, 0.6, 0.3, cx + 0.02, cy, 0.36),
          ovix_test::motion(-0.3, -0.2, 0.2, cx - 0.07, cy + 0.05, 0.45)};
}

// The views' images, rendered once for every test.
const std::vector<ovix::Mat>& view_images() {
  // Built on the first call and then shared, in the order of views(), so image v belongs to pose
  // v. Tests must only read these images: a write would change what later tests in the same
  // process see.
  static const std::vector<ovix::Mat> images = [] {
    std::vector<ovix::Mat> out;
    const std::vector<Motion> poses = views();
    for (size_t v = 0; v < poses.size(); ++v) out.push_back(render_board(camera_lens(), poses[v], 2.0, static_cast<unsigned>(v)));
    return out;
  }();
  return images;
}

// Width and height count corners, not squares: a full detection has 9 * 6 = 54 points.
const ovix::CalibBoardModel kBoard(ovix::CalibBoardModel::kChessBoard, ovix::CalibBoardModel::kWhite, kCornersX,
                                   kCornersY, kSquare);

TEST(ChessboardDetect, FindsEveryCornerToATenthOfAPixel) {
  const Lens lens = camera_lens();
  const std::vector<Motion> poses = views();
  std::vector<double> errors;
  for (size_t v = 0; v < poses.size(); ++v) {
    SCOPED_TRACE(v);
    const ovix::Mat& img = view_images()[v];
    ovix::CameraViewFeatures features;
    ASSERT_TRUE(kBoard.detect(img, features));
    ASSERT_TRUE(features.is_valid());
    std::vector<meridex::geometry::Point2f> img_pts;
    std::vector<ovix::Point3f> obj_pts;
    features.get_features(img_pts, obj_pts);
    // The two lists run in parallel, img_pts[k] being where board point obj_pts[k] was seen. A
    // wrong count must end the test here, because the loop below indexes both lists by k.
    ASSERT_EQ(img_pts.size(), static_cast<size_t>(kCornersX * kCornersY));
    const std::vector<Vec2> truth = true_corners(lens, poses[v]);
    for (size_t k = 0; k < truth.size(); ++k) {
      // Board points lie on the grid in the same row order: k = 21 is column 3, row 2, so (0.06,
      // 0.04).
      EXPECT_NEAR(obj_pts[k].x, (k % kCornersX) * kSquare, 1e-7);
      EXPECT_NEAR(obj_pts[k].y, (k / kCornersX) * kSquare, 1e-7);
      const double e = std::hypot(img_pts[k].x - truth[k].x, img_pts[k].y - truth[k].y);
      EXPECT_LT(e, 0.5) << "corner " << k;
      errors.push_back(e);
    }
    EXPECT_EQ(features.get_indexs().size(), truth.size());
  }
  // Only the middle element is put in its sorted place, which is enough for the median. The tenth
  // of a pixel is asked of the median over the twelve views; a single corner may be off by up to
  // half a pixel.
  std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
  EXPECT_LT(errors[errors.size() / 2], 0.1);
}

TEST(ChessboardDetect, AnswersFalseWithoutTheBoardAskedFor) {
  const Lens lens = camera_lens();
  const ovix::Mat img = render_board(lens, views()[0], 2.0, 1);
  ovix::CameraViewFeatures features;
  // This search has to succeed first; otherwise the is_valid check below would pass on features
  // that were never filled.
  ASSERT_TRUE(kBoard.detect(img, features));
  // a stale result must not survive a failed search
  const ovix::CalibBoardModel wrong_size(ovix::CalibBoardModel::kChessBoard, ovix::CalibBoardModel::kWhite, 8,
                                         kCornersY, kSquare);
  EXPECT_FALSE(wrong_size.detect(img, features));
  EXPECT_FALSE(features.is_valid());
  // The picture does hold a grid of 9 by 6 points, but of chessboard corners, so here the kind of
  // board must decide and not the count.
  const ovix::CalibBoardModel circles(ovix::CalibBoardModel::kOVBoardRect, ovix::CalibBoardModel::kWhite, kCornersX,
                                      kCornersY, kSquare);
  EXPECT_FALSE(circles.detect(img, features));
  // No contrast, no pixels, and a pixel type that is no grey image: each has to be answered with
  // false, since an exception would fail the test.
  const ovix::Mat blank(kImageHeight, kImageWidth, OV_8UC1, ovix::Scalar(128));
  EXPECT_FALSE(kBoard.detect(blank, features));
  EXPECT_FALSE(kBoard.detect(ovix::Mat(), features));
  EXPECT_FALSE(kBoard.detect(ovix::Mat(4, 4, OV_64FC1, ovix::Scalar(1)), features));
  // a lattice of more corners than the board has, filling the image
  ovix::Mat fine(kImageHeight, kImageWidth, OV_8UC1);
  // Squares of 10 pixels give 39 by 29 inner corners. Many 9 by 6 patches fit into that lattice,
  // so a detector that settled for any patch of the right size would wrongly answer true.
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kImageWidth; ++x) fine.ptr(y)[x] = ((x / 10 + y / 10) & 1) ? 210 : 40;
  EXPECT_FALSE(kBoard.detect(fine, features));
  // the board leaving the image
  EXPECT_FALSE(kBoard.detect(render_board(lens, ovix_test::motion(0, 0, 0, 0.05, -0.05, 0.40), 2.0, 3), features));
}

TEST(CircleGridDetect, FindsTheCentresOnEitherBackground) {
  const Lens lens = camera_lens();
  // The centres span 6 * 0.025 = 0.15 m by 4 * 0.025 = 0.10 m, hence offsets near -0.075 and -0.05
  // in the poses, which keep the grid around the middle of the image.
  const ovix_test::ChessboardScene scene{kImageWidth, kImageHeight, 7, 5, 0.025};
  const std::vector<Motion> poses = {ovix_test::motion(0.0, 0.0, 0.05, -0.075, -0.05, 0.40),
                                     ovix_test::motion(0.45, -0.3, 0.1, -0.07, -0.05, 0.40),
                                     ovix_test::motion(-0.3, 0.45, -0.2, -0.08, -0.04, 0.42)};
  for (size_t v = 0; v < poses.size(); ++v) {
    SCOPED_TRACE(v);
    ovix::Mat img = ovix_test::render_circle_grid(lens, poses[v], scene, 0.5, 2.0, static_cast<unsigned>(v));
    // Subtracting from 255 swaps dark and light, so one drawing routine serves both backgrounds.
    // Only the third view is inverted, and the board model below must be told the same background.
    const bool inverted = v == 2;
    if (inverted)
      for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x) img.ptr(y)[x] = static_cast<uint8_t>(255 - img.ptr(y)[x]);
    const ovix::CalibBoardModel board(ovix::CalibBoardModel::kOVBoardRect,
                                      inverted ? ovix::CalibBoardModel::kBlack : ovix::CalibBoardModel::kWhite, 7, 5,
                                      0.025);
    ovix::CameraViewFeatures features;
    ASSERT_TRUE(board.detect(img, features));
    std::vector<meridex::geometry::Point2f> img_pts;
    std::vector<ovix::Point3f> obj_pts;
    features.get_features(img_pts, obj_pts);
    ASSERT_EQ(img_pts.size(), 35u);
    for (size_t k = 0; k < img_pts.size(); ++k) {
      Vec2 q;
      project(lens, poses[v].apply({(k % 7) * 0.025, (k / 7) * 0.025, 0.0}), q);
      // The truth is the projected centre of the circle. Under tilt the image of a circle is not
      // centred on that point, so an uncorrected blob centroid carries a small bias, which counts
      // against this limit.
      EXPECT_LT(std::hypot(img_pts[k].x - q.x, img_pts[k].y - q.y), 0.25) << "centre " << k;
    }
    // The same image searched with the opposite background must fail, which shows that the setting
    // is obeyed and that the polarity is not simply tried both ways.
    const ovix::CalibBoardModel other_background(ovix::CalibBoardModel::kOVBoardRect,
                                                 inverted ? ovix::CalibBoardModel::kWhite : ovix::CalibBoardModel::kBlack,
                                                 7, 5, 0.025);
    EXPECT_FALSE(other_background.detect(img, features));
  }
}

// The boards with origin marks, turned about their centre in the image plane (and leaning a
// little): the numbering must follow the marks, not the image axes.  Each board is seen in all
// four quadrants; together the boards cover the turns every 15 degrees or so.
struct MarkedBoard {
  // Becomes the suffix of the test name, so among the instantiated boards it must be unique and
  // hold only characters that GoogleTest accepts there.
  const char* name;
  double first_turn;  // degrees; the boards are seen at this turn and the next three quarter turns
  ovix::CalibBoardModel::BoardType type;
  ovix::CalibBoardModel::BoardBackGround background;
  // Counted in points (corners or circle centres), with spacing as the distance in metres between
  // neighbours.
  int width, height;
  double spacing;
};

// Draws the board that b describes. The background is applied to circle boards only; the
// chessboard branch returns before it is looked at.
ovix::Mat render_marked(const MarkedBoard& b, const Motion& pose, unsigned seed) {
  const ovix_test::ChessboardScene scene{kImageWidth, kImageHeight, b.width, b.height, b.spacing};
  if (b.type == ovix::CalibBoardModel::kChessBoardWithOrigin)
    return ovix_test::render_chessboard_with_origin(camera_lens(), pose, scene, 2.0, seed);
  // The flag picks the kind of origin mark: true for the kOVBoardThreeWhite board, false for
  // kOVBoardThreeBig.
  ovix::Mat img = ovix_test::render_marked_circle_grid(camera_lens(), pose, scene, 0.5,
                                                       b.type == ovix::CalibBoardModel::kOVBoardThreeWhite, 2.0, seed);
  if (b.background == ovix::CalibBoardModel::kBlack)
    for (int y = 0; y < img.rows; ++y)
      for (int x = 0; x < img.cols; ++x) img.ptr(y)[x] = static_cast<uint8_t>(255 - img.ptr(y)[x]);
  return img;
}

// The board's centre on the optical axis at 0.4 m, turned by angle about the viewing axis after
// leaning by 0.2 rad about the board's x axis.
Motion turned(const MarkedBoard& b, double angle) {
  const double w_lean[3] = {0.2, 0.0, 0.0}, w_turn[3] = {0.0, 0.0, angle};
  Motion lean, turn;
  lean.r = rotation_from_vector(w_lean);
  turn.r = rotation_from_vector(w_turn);
  // The order matters: the lean comes first and the turn second, so the board keeps the same
  // inclination to the camera at each angle. Swapped, the lean would be about the camera's x axis
  // instead of the board's.
  Motion m = compose(turn, lean);
  // m has no translation yet, so this is where rotation alone takes the board's middle; for 7 by 5
  // points at 0.022 that middle is (0.066, 0.044, 0) on the board.
  const Vec3 centre = m.apply({0.5 * (b.width - 1) * b.spacing, 0.5 * (b.height - 1) * b.spacing, 0.0});
  const Lens lens = camera_lens();
  // Moves the middle to depth 0.4 on the ray through pixel (200, 150), the middle of the image. In
  // x that is (200 - 203.5) / 420 * 0.4, about -0.0033 m, less the rotated centre. With the board
  // centred there, a turn does not carry it out of the picture.
  m.t = {(kImageWidth / 2.0 - lens.cx) / lens.fx * 0.4 - centre.x, (kImageHeight / 2.0 - lens.cy) / lens.fy * 0.4 - centre.y,
         0.4 - centre.z};
  return m;
}

// Empty on purpose of the parameter alone: TEST_P needs a fixture class that carries the
// MarkedBoard type.
class MarkedBoardDetect : public testing::TestWithParam<MarkedBoard> {};

TEST_P(MarkedBoardDetect, NumbersFromTheMarksUnderAnyTurn) {
  const MarkedBoard b = GetParam();
  const ovix::CalibBoardModel board(b.type, b.background, b.width, b.height, b.spacing);
  const Lens lens = camera_lens();
  std::vector<double> errors;
  for (int quarter = 0; quarter < 4; ++quarter) {
    // A board with a first turn of 17 is seen at 17, 107, 197 and 287 degrees.
    const double degrees = b.first_turn + 90.0 * quarter;
    SCOPED_TRACE(degrees);
    const Motion pose = turned(b, degrees * M_PI / 180.0);
    ovix::CameraViewFeatures features;
    ASSERT_TRUE(board.detect(render_marked(b, pose, static_cast<unsigned>(quarter)), features));
    std::vector<meridex::geometry::Point2f> img_pts;
    std::vector<ovix::Point3f> obj_pts;
    features.get_features(img_pts, obj_pts);
    ASSERT_EQ(img_pts.size(), static_cast<size_t>(b.width * b.height));
    for (size_t k = 0; k < img_pts.size(); ++k) {
      Vec2 q;
      project(lens, pose.apply({obj_pts[k].x, obj_pts[k].y, 0.0}), q);
      // The reported board points are pinned to row order from the origin, so a board numbered
      // from the wrong corner cannot hide by reordering them. It shows up in the distance e below
      // instead: even the closest spacing, 0.018 m, is about 19 pixels at 0.4 m, far beyond the
      // limit of 0.5.
      ASSERT_NEAR(obj_pts[k].x, (k % b.width) * b.spacing, 1e-7);
      ASSERT_NEAR(obj_pts[k].y, (k / b.width) * b.spacing, 1e-7);
      const double e = std::hypot(img_pts[k].x - q.x, img_pts[k].y - q.y);
      ASSERT_LT(e, 0.5) << "point " << k;
      errors.push_back(e);
    }
  }
  // The median over the four turns together, again under a tighter limit than the single points.
  std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
  EXPECT_LT(errors[errors.size() / 2], 0.1);
}

// The square boards, 5 by 5 and 6 by 6, are the hard cases: their outline fits in four ways, that
// of a 7 by 5 board in two, so the marks alone can settle the turn.
INSTANTIATE_TEST_SUITE_P(
    Boards, MarkedBoardDetect,
    testing::Values(MarkedBoard{"ThreeBig", 0.0, ovix::CalibBoardModel::kOVBoardThreeBig, ovix::CalibBoardModel::kWhite, 7, 5, 0.022},
                    MarkedBoard{"ThreeBigSquareOnBlack", 17.0, ovix::CalibBoardModel::kOVBoardThreeBig, ovix::CalibBoardModel::kBlack, 5, 5, 0.025},
                    MarkedBoard{"ThreeWhite", 33.0, ovix::CalibBoardModel::kOVBoardThreeWhite, ovix::CalibBoardModel::kWhite, 6, 6, 0.022},
                    MarkedBoard{"ThreeWhiteOnBlack", 48.0, ovix::CalibBoardModel::kOVBoardThreeWhite, ovix::CalibBoardModel::kBlack, 7, 5, 0.022},
                    MarkedBoard{"ChessWithOrigin", 62.0, ovix::CalibBoardModel::kChessBoardWithOrigin, ovix::CalibBoardModel::kWhite, 7, 5, 0.018},
                    MarkedBoard{"SquareChessWithOrigin", 79.0, ovix::CalibBoardModel::kChessBoardWithOrigin, ovix::CalibBoardModel::kWhite, 5, 5, 0.02}),
    [](const testing::TestParamInfo<MarkedBoard>& info) { return std::string(info.param.name); });

// A plain TEST beside the parameterized one. GoogleTest lists the cases above under
// Boards/MarkedBoardDetect and this one under MarkedBoardDetect, so a filter on the bare suite
// name selects only this test.
TEST(MarkedBoardDetect, AnswersFalseWithoutTheMarks) {
  const Lens lens = camera_lens();
  const MarkedBoard chess{"", 0.0, ovix::CalibBoardModel::kChessBoardWithOrigin, ovix::CalibBoardModel::kWhite, 7, 5, 0.018};
  const ovix_test::ChessboardScene scene{kImageWidth, kImageHeight, 7, 5, 0.018};
  // One pose, a turn of 0.4 rad or about 23 degrees, serves the 7 by 5 drawings below, since they
  // share size and spacing with chess.
  const Motion pose = turned(chess, 0.4);
  ovix::CameraViewFeatures features;
  // the plain boards: no origin to number from
  const ovix::CalibBoardModel with_origin(ovix::CalibBoardModel::kChessBoardWithOrigin, ovix::CalibBoardModel::kWhite, 7, 5, 0.018);
  EXPECT_FALSE(with_origin.detect(ovix_test::render_chessboard(lens, pose, scene, 2.0, 1), features));
  EXPECT_FALSE(features.is_valid());
  const ovix::Mat circles = ovix_test::render_circle_grid(lens, pose, scene, 0.5, 2.0, 1);
  for (const auto type : {ovix::CalibBoardModel::kOVBoardThreeBig, ovix::CalibBoardModel::kOVBoardThreeWhite})
    EXPECT_FALSE(ovix::CalibBoardModel(type, ovix::CalibBoardModel::kWhite, 7, 5, 0.018).detect(circles, features));
  // the marks of the other circle board, and boards too small to carry marks
  const ovix::Mat big = render_marked({"", 0.0, ovix::CalibBoardModel::kOVBoardThreeBig, ovix::CalibBoardModel::kWhite, 7, 5, 0.018}, pose, 2);
  // The control for the next line: the image is readable and its marks are found, so the refusal
  // that follows can only come from asking for the other kind of mark.
  EXPECT_TRUE(ovix::CalibBoardModel(ovix::CalibBoardModel::kOVBoardThreeBig, ovix::CalibBoardModel::kWhite, 7, 5, 0.018).detect(big, features));
  EXPECT_FALSE(ovix::CalibBoardModel(ovix::CalibBoardModel::kOVBoardThreeWhite, ovix::CalibBoardModel::kWhite, 7, 5, 0.018).detect(big, features));
  const ovix::Mat small = ovix_test::render_chessboard_with_origin(lens, pose, {kImageWidth, kImageHeight, 2, 2, 0.018}, 2.0, 3);
  EXPECT_FALSE(ovix::CalibBoardModel(ovix::CalibBoardModel::kChessBoardWithOrigin, ovix::CalibBoardModel::kWhite, 2, 2, 0.018).detect(small, features));
}

TEST(ChessboardCalibration, CalibratesAndLocatesFromImages) {
  const Lens lens = camera_lens();
  const std::vector<Motion> poses = views();
  // Only the image size is given; the focal lengths, centre and distortion are left for
  // calibrate() to find.
  ovix::SingleCameraCalib calib(ovix::CameraModel(ovix::CameraIntrinParamNoneLinear(kImageWidth, kImageHeight)));
  ASSERT_TRUE(calib.set_calibboard(kBoard));
  for (size_t v = 0; v < poses.size(); ++v)
    ASSERT_TRUE(calib.add_view_image(static_cast<int>(v), view_images()[v])) << v;
  // A black image is refused under a new id, and the calibration that follows must still work from
  // the twelve good views.
  EXPECT_FALSE(calib.add_view_image(50, ovix::Mat(kImageHeight, kImageWidth, OV_8UC1, ovix::Scalar(0))));
  ASSERT_TRUE(calib.calibrate());
  double fx, fy, cx, cy, k1, k2, p1, p2, k3;
  int w, h;
  const ovix::CameraModel& model = calib.get_camera_model();
  model.get_camera_param().get_param(w, h, fx, fy, cx, cy, k1, k2, p1, p2, k3);
  // 0.2 percent of fx is 0.84 pixels. The distortion terms are not compared one by one; the rms
  // limit below bounds their joint effect.
  EXPECT_NEAR(fx, lens.fx, 0.002 * lens.fx);
  EXPECT_NEAR(fy, lens.fy, 0.002 * lens.fy);
  EXPECT_NEAR(cx, lens.cx, 1.0);
  EXPECT_NEAR(cy, lens.cy, 1.0);
  EXPECT_LE(calib.get_rms(), 0.15);

  // The pose of a fresh view through the calibrated model.
  const Motion truth = ovix_test::motion(0.2, -0.2, 0.1, -0.08, -0.05, 0.41);
  ovix::Pose3DRT pose;
  const ovix::Mat img = render_board(lens, truth, 2.0, 7);
  // The pose was not among the calibration views, so this exercises the fitted lens and not a
  // remembered view.
  ASSERT_TRUE(model.compute_obj_pose(kBoard, img, pose));
  const Motion found = to_motion(pose);
  // The limit is one millimetre on each axis at a distance of 0.41 m.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(found.t[k], truth.t[k], 1e-3);
  ovix::Pose3DRT untouched;
  EXPECT_FALSE(model.compute_obj_pose(kBoard, ovix::Mat(kImageHeight, kImageWidth, OV_8UC1, ovix::Scalar(9)), untouched));
  // A default model has no lens parameters, so it must refuse even the image that was just
  // located.
  EXPECT_FALSE(ovix::CameraModel().compute_obj_pose(kBoard, img, pose));
}

}  // namespace
