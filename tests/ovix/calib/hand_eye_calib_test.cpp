// Hand-eye calibration against synthetic truth: both set-ups, six- and four-axis robots, noisy
// board poses or rendered board images.

#include "calib/detail/camera_geometry.h"
#include "calib/detail/values.h"
#include "ovix/calib/calib.h"

#include "../support/board_render.h"
#include "../support/camera_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ovix::calib::detail;
using ovix_test::motion;

constexpr double kPi = 3.14159265358979323846;

bool eye_in_hand(ovix::HandEyeType type) {
  return type == ovix::kIsEyeInHandSixAxisRobot || type == ovix::kIsEyeInHandFourAxisRobot;
}

bool four_axis(ovix::HandEyeType type) {
  return type == ovix::kIsEyeToHandFourAxisRobot || type == ovix::kIsEyeInHandFourAxisRobot;
}

double rotation_angle_deg(const Motion& a, const Motion& b) {
  const Motion d = compose(invert(a), b);
  const std::array<double, 3> w = vector_from_rotation(d.r);
  return std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) * 180.0 / kPi;
}

double distance(const Motion& a, const Motion& b) {
  return std::hypot(a.t[0] - b.t[0], a.t[1] - b.t[1], a.t[2] - b.t[2]);
}

// A measured pose: turned about its own origin by sigma_deg and shifted by sigma_m per axis, as a
// board pose found in an image is.
Motion disturb(const Motion& m, double sigma_deg, double sigma_m, std::mt19937& rng) {
  std::normal_distribution<double> angle(0.0, sigma_deg * kPi / 180.0), shift(0.0, sigma_m);
  const double a = angle(rng), b = angle(rng), c = angle(rng);
  Motion out = compose(m, motion(a, b, c, 0, 0, 0));
  for (double& t : out.t) t += shift(rng);
  return out;
}

// The truth of one set-up: x is the robot side in the camera (base or tool), z the board on the
// other side (in the tool or the base); the robot poses are tool in base.
struct Scene {
  Motion x, z;
  std::vector<Motion> robot;
  std::vector<Motion> views;  // board in camera
};

Motion board_in_camera(const Scene& s, const Motion& robot, bool in_hand) {
  return compose(compose(s.x, in_hand ? invert(robot) : robot), s.z);
}

// Fifteen robot poses around a working point.  Six-axis: the tool points down, tilted up to 25
// degrees about varying axes and turned about its own axis; four-axis: turns about the vertical
// only.  The camera sees the board from about half a metre.
Scene make_scene(ovix::HandEyeType type, double noise_deg, double noise_m, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> tilt(-0.45, 0.45), spin(-1.0, 1.0), side(-0.1, 0.1), lift(-0.05, 0.05);
  Scene s;
  const bool in_hand = eye_in_hand(type);
  if (in_hand) {
    s.x = motion(0.02, -0.03, 1.2, 0.04, -0.06, 0.12);  // tool in camera
    s.z = motion(0.0, 0.0, 0.3, 0.55, 0.1, 0.02);       // board on the table, in base
  } else {
    s.x = invert(motion(3.1, 0.05, 0.1, 0.45, 0.05, 0.95));  // camera above the robot
    s.z = motion(0.03, -0.02, 0.4, 0.01, -0.02, 0.06);       // board on the tool
  }
  const Motion down = motion(kPi, 0, 0, 0, 0, 0);
  const double work_z = in_hand ? 0.52 : 0.4;
  for (int i = 0; i < 15; ++i) {
    Motion robot;
    const double px = (in_hand ? 0.55 : 0.45) + side(rng), py = 0.1 + side(rng), pz = work_z + lift(rng);
    if (four_axis(type)) {
      robot = motion(0, 0, spin(rng), px, py, pz);
    } else {
      const double ax = tilt(rng), ay = tilt(rng), az = spin(rng);  // in order, not as call arguments
      robot = compose(motion(ax, ay, az, 0, 0, 0), down);
      robot.t = {px, py, pz};
    }
    s.robot.push_back(robot);
    s.views.push_back(disturb(board_in_camera(s, robot, in_hand), noise_deg, noise_m, rng));
  }
  return s;
}

double working_distance(const Scene& s) {
  double sum = 0;
  for (const Motion& v : s.views) sum += std::hypot(v.t[0], v.t[1], v.t[2]);
  return sum / s.views.size();
}

enum class Ambiguity { kNone, kDeltaZ, kReference };

struct Case {
  const char* name;
  ovix::HandEyeType type;
  Ambiguity ambiguity;
};

// The ambiguity data as a user measures it, with the same noise as the views.
void give_ambiguity_data(ovix::HandEyeCalib& calib, const Case& c, const Scene& s, double noise_deg, double noise_m) {
  std::mt19937 rng(99);
  if (c.ambiguity == Ambiguity::kDeltaZ) {
    calib.set_delta_z(s.z.t[2]);
  } else if (c.ambiguity == Ambiguity::kReference && !eye_in_hand(c.type)) {
    // A second board laid on the table, seen by the camera, its origin touched by the tool.
    const Motion table_board = motion(0.0, 0.0, -0.7, 0.38, 0.12, -0.03);
    const Motion seen = disturb(compose(s.x, table_board), noise_deg, noise_m, rng);
    const Motion touch = disturb(motion(0, 0, 0.2, table_board.t[0], table_board.t[1], table_board.t[2]), 0, noise_m, rng);
    calib.set_scara_fix_ambiguity_data_handtoeye(to_pose(seen), to_pose(touch));
  } else if (c.ambiguity == Ambiguity::kReference) {
    const Motion ref_robot = motion(0, 0, 0.5, 0.5, 0.15, 0.5);
    const Motion seen = disturb(board_in_camera(s, ref_robot, true), noise_deg, noise_m, rng);
    const Motion origin = disturb(motion(0, 0, -0.4, s.z.t[0], s.z.t[1], s.z.t[2]), 0, noise_m, rng);
    calib.set_scara_fix_ambiguity_data_handineye(to_pose(seen), to_pose(ref_robot), to_pose(origin));
  }
}

const Case kSetUps[] = {
    {"EyeToHandSixAxis", ovix::kIsEyeToHandSixAxisRobot, Ambiguity::kNone},
    {"EyeInHandSixAxis", ovix::kIsEyeInHandSixAxisRobot, Ambiguity::kNone},
    {"EyeToHandFourAxisDeltaZ", ovix::kIsEyeToHandFourAxisRobot, Ambiguity::kDeltaZ},
    {"EyeToHandFourAxisTouch", ovix::kIsEyeToHandFourAxisRobot, Ambiguity::kReference},
    {"EyeInHandFourAxisDeltaZ", ovix::kIsEyeInHandFourAxisRobot, Ambiguity::kDeltaZ},
    {"EyeInHandFourAxisTouch", ovix::kIsEyeInHandFourAxisRobot, Ambiguity::kReference},
};

class HandEyeSetUps : public testing::TestWithParam<Case> {};

TEST_P(HandEyeSetUps, RecoversBothPosesFromNoisyBoardPoses) {
  const Case c = GetParam();
  constexpr double kNoiseDeg = 0.02, kNoiseM = 1e-4;
  const Scene s = make_scene(c.type, kNoiseDeg, kNoiseM, 5);
  ovix::HandEyeCalib calib(c.type);
  for (size_t i = 0; i < s.robot.size(); ++i)
    calib.add_robot_camera_data(static_cast<int>(i) * 3, to_pose(s.robot[i]), to_pose(s.views[i]));
  give_ambiguity_data(calib, c, s, kNoiseDeg, kNoiseM);
  ASSERT_TRUE(calib.calibrate());

  const ovix::HandEyeResult& r = calib.get_handeye_result();
  ASSERT_TRUE(r.is_valid());
  EXPECT_EQ(r.get_handeye_type(), c.type);
  const Motion x = to_motion(r.get_xxx_in_camera()), z = to_motion(r.get_obj_in_xxx());
  const double tolerance = 1e-3 * working_distance(s);
  EXPECT_LT(rotation_angle_deg(x, s.x), 0.05);
  EXPECT_LT(rotation_angle_deg(z, s.z), 0.05);
  EXPECT_LT(distance(x, s.x), tolerance);
  EXPECT_LT(distance(z, s.z), tolerance);
  EXPECT_NEAR(r.get_delta_z(), four_axis(c.type) ? s.z.t[2] : 0.0, tolerance);

  // The errors are those of the added noise: present, small, the maximum above the mean.
  EXPECT_GT(r.get_mean_position_error(), 0.2 * kNoiseM);
  EXPECT_LT(r.get_mean_position_error(), 2e-3);
  EXPECT_GE(r.get_max_position_error(), r.get_mean_position_error());
  EXPECT_GT(r.get_mean_rotation_error(), 0.2 * kNoiseDeg);
  EXPECT_LT(r.get_mean_rotation_error(), 0.2);
  EXPECT_GE(r.get_max_rotation_error(), r.get_mean_rotation_error());

  // Poses only: nothing was computed from images.
  ovix::Pose3DRT untouched;
  EXPECT_FALSE(calib.get_camera_view_pose(0, untouched));
  EXPECT_TRUE(calib.get_all_camera_view_pose().empty());
  EXPECT_FALSE(calib.get_camera_model().is_valid());
}

TEST_P(HandEyeSetUps, ExactOnNoiseFreePoses) {
  const Case c = GetParam();
  const Scene s = make_scene(c.type, 0.0, 0.0, 8);
  ovix::HandEyeCalib calib(c.type);
  for (size_t i = 0; i < s.robot.size(); ++i)
    calib.add_robot_camera_data(static_cast<int>(i), to_pose(s.robot[i]), to_pose(s.views[i]));
  give_ambiguity_data(calib, c, s, 0.0, 0.0);
  ASSERT_TRUE(calib.calibrate());
  const ovix::HandEyeResult& r = calib.get_handeye_result();
  EXPECT_LT(rotation_angle_deg(to_motion(r.get_xxx_in_camera()), s.x), 1e-6);
  EXPECT_LT(distance(to_motion(r.get_obj_in_xxx()), s.z), 1e-8);
  EXPECT_LT(r.get_max_position_error(), 1e-9);
  EXPECT_LT(r.get_max_rotation_error(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(HandEye, HandEyeSetUps, testing::ValuesIn(kSetUps),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Each case spoils the data of a good set-up; calibrate must answer false with an invalid result.
struct BadInput {
  const char* name;
  ovix::HandEyeType type;       // the type the calibrator is made with
  ovix::HandEyeType scene;      // the motions it is given
  Ambiguity ambiguity;
  void (*spoil)(Scene&);
};

const BadInput kBadInputs[] = {
    {"TwoPoses", ovix::kIsEyeToHandSixAxisRobot, ovix::kIsEyeToHandSixAxisRobot, Ambiguity::kNone,
     [](Scene& s) { s.robot.resize(2), s.views.resize(2); }},
    {"SixAxisTurningAboutOneAxis", ovix::kIsEyeInHandSixAxisRobot, ovix::kIsEyeInHandFourAxisRobot, Ambiguity::kNone,
     nullptr},
    {"FourAxisGivenSixAxisMotions", ovix::kIsEyeToHandFourAxisRobot, ovix::kIsEyeToHandSixAxisRobot,
     Ambiguity::kDeltaZ, nullptr},
    {"UnknownType", static_cast<ovix::HandEyeType>(7), ovix::kIsEyeToHandSixAxisRobot, Ambiguity::kNone, nullptr},
    {"NoType", ovix::kNoHandEyeType, ovix::kIsEyeToHandSixAxisRobot, Ambiguity::kNone, nullptr},
    {"FourAxisWithoutAmbiguityData", ovix::kIsEyeInHandFourAxisRobot, ovix::kIsEyeInHandFourAxisRobot,
     Ambiguity::kNone, nullptr},
    {"FourAxisNeverMovingSideways", ovix::kIsEyeToHandFourAxisRobot, ovix::kIsEyeToHandFourAxisRobot,
     Ambiguity::kDeltaZ,
     [](Scene& s) {
       for (size_t i = 0; i < s.robot.size(); ++i) {
         s.robot[i].t[0] = 0.45, s.robot[i].t[1] = 0.1;
         s.views[i] = board_in_camera(s, s.robot[i], false);
       }
     }},
    {"RobotPoseNotRigid", ovix::kIsEyeToHandSixAxisRobot, ovix::kIsEyeToHandSixAxisRobot, Ambiguity::kNone,
     [](Scene& s) {
       for (double& e : s.robot[4].r) e *= 1.01;
     }},
    {"ViewPoseNotFinite", ovix::kIsEyeInHandSixAxisRobot, ovix::kIsEyeInHandSixAxisRobot, Ambiguity::kNone,
     [](Scene& s) { s.views[2].t[1] = NAN; }},
};

class HandEyeBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(HandEyeBadInput, AnswersFalseWithAnInvalidResult) {
  const BadInput b = GetParam();
  Scene s = make_scene(b.scene, 0.01, 5e-5, 3);
  if (b.spoil) b.spoil(s);
  ovix::HandEyeCalib calib(b.type);
  for (size_t i = 0; i < s.robot.size(); ++i)
    calib.add_robot_camera_data(static_cast<int>(i), to_pose(s.robot[i]), to_pose(s.views[i]));
  give_ambiguity_data(calib, {b.name, b.type, b.ambiguity}, s, 0.0, 0.0);
  EXPECT_FALSE(calib.calibrate());
  const ovix::HandEyeResult& r = calib.get_handeye_result();
  EXPECT_FALSE(r.is_valid());
  EXPECT_EQ(r.get_handeye_type(), b.type);
  for (double v : {r.get_mean_position_error(), r.get_max_position_error(), r.get_mean_rotation_error(),
                   r.get_max_rotation_error(), r.get_delta_z()})
    EXPECT_EQ(v, 0.0);
}

INSTANTIATE_TEST_SUITE_P(HandEye, HandEyeBadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(HandEyeCalib, FourAxisAmbiguityDataOfTheOtherSetUpIsRefused) {
  for (const Case c : {Case{"", ovix::kIsEyeInHandFourAxisRobot, Ambiguity::kReference},
                       Case{"", ovix::kIsEyeToHandFourAxisRobot, Ambiguity::kReference}}) {
    const Scene s = make_scene(c.type, 0.0, 0.0, 4);
    ovix::HandEyeCalib calib(c.type);
    for (size_t i = 0; i < s.robot.size(); ++i)
      calib.add_robot_camera_data(static_cast<int>(i), to_pose(s.robot[i]), to_pose(s.views[i]));
    const ovix::HandEyeType other = eye_in_hand(c.type) ? ovix::kIsEyeToHandFourAxisRobot : ovix::kIsEyeInHandFourAxisRobot;
    give_ambiguity_data(calib, {"", other, Ambiguity::kReference}, s, 0.0, 0.0);
    EXPECT_FALSE(calib.calibrate()) << c.type;
    // The last ambiguity data given counts.
    calib.set_delta_z(s.z.t[2]);
    EXPECT_TRUE(calib.calibrate()) << c.type;
  }
}

TEST(HandEyeCalib, AFailedRunLeavesNoEarlierResultAndReplacedIndicesCount) {
  const Scene s = make_scene(ovix::kIsEyeToHandSixAxisRobot, 0.0, 0.0, 6);
  ovix::HandEyeCalib calib(ovix::kIsEyeToHandSixAxisRobot);
  for (size_t i = 0; i < s.robot.size(); ++i)
    calib.add_robot_camera_data(static_cast<int>(i), to_pose(s.robot[i]), to_pose(s.views[i]));
  ASSERT_TRUE(calib.calibrate());
  // Index 0 given again with a view that contradicts its robot pose.
  Motion wrong = s.views[0];
  wrong.t[0] += 0.05;
  calib.add_robot_camera_data(0, to_pose(s.robot[0]), to_pose(wrong));
  ASSERT_TRUE(calib.calibrate());
  EXPECT_GT(calib.get_handeye_result().get_max_position_error(), 0.01);
  // A robot pose that is no rigid motion now spoils the data: the earlier result is gone.
  Motion sheared = s.robot[1];
  sheared.r[1] += 0.2;
  calib.add_robot_camera_data(1, to_pose(sheared), to_pose(s.views[1]));
  EXPECT_FALSE(calib.calibrate());
  EXPECT_FALSE(calib.get_handeye_result().is_valid());
}

// Eye in hand from rendered chessboard images: the camera is calibrated from them first.
TEST(HandEyeCalib, CalibratesCameraAndHandEyeFromBoardImages) {
  constexpr int kWidth = 400, kHeight = 300, kCornersX = 9, kCornersY = 6;
  constexpr double kSquare = 0.02;
  Lens lens;
  lens.fx = 420.0, lens.fy = 415.0, lens.cx = 203.5, lens.cy = 148.0, lens.k1 = -0.22, lens.k2 = 0.09;
  const double cx = -0.08, cy = -0.05;
  const std::vector<Motion> views = {
      motion(0.0, 0.0, 0.05, cx, cy, 0.40),          motion(0.55, 0.1, 0.0, cx - 0.06, cy - 0.045, 0.40),
      motion(-0.5, 0.2, -0.1, cx + 0.06, cy - 0.045, 0.40), motion(0.2, 0.6, 0.1, cx - 0.06, cy + 0.045, 0.40),
      motion(-0.1, -0.6, 0.0, cx + 0.06, cy + 0.045, 0.40), motion(0.5, 0.4, 0.2, cx, cy, 0.33),
      motion(-0.45, -0.45, -0.2, cx, cy, 0.33),        motion(0.5, -0.4, 0.1, cx - 0.03, cy + 0.02, 0.34),
      motion(-0.4, 0.5, 0.0, cx + 0.03, cy - 0.02, 0.34), motion(0.6, 0.0, -0.3, cx, cy - 0.02, 0.36),
      motion(0.0, 0.6, 0.3, cx + 0.02, cy, 0.36),      motion(-0.3, -0.2, 0.2, cx - 0.07, cy + 0.05, 0.45)};
  const Motion x = motion(0.02, -0.03, 1.2, 0.04, -0.06, 0.12);  // tool in camera
  const Motion z = motion(0.0, 0.0, 0.3, 0.55, 0.1, 0.02);       // board in base

  ovix::HandEyeCalib calib(ovix::kIsEyeInHandSixAxisRobot);
  calib.set_calibboard(ovix::CalibBoardModel(ovix::CalibBoardModel::kChessBoard, ovix::CalibBoardModel::kWhite,
                                             kCornersX, kCornersY, kSquare));
  for (size_t v = 0; v < views.size(); ++v) {
    const Motion robot = compose(compose(z, invert(views[v])), x);  // board = x robot^-1 z
    const ovix::Mat img =
        ovix_test::render_chessboard(lens, views[v], {kWidth, kHeight, kCornersX, kCornersY, kSquare}, 2.0, v);
    calib.add_robot_camera_data(static_cast<int>(v), to_pose(robot), img);
  }
  // A view without the board is left out.
  calib.add_robot_camera_data(40, to_pose(z), ovix::Mat(kHeight, kWidth, OV_8UC1, ovix::Scalar(128)));
  ASSERT_TRUE(calib.calibrate());

  EXPECT_TRUE(calib.get_camera_model().is_valid());
  EXPECT_EQ(calib.get_all_camera_view_pose().size(), views.size());
  ovix::Pose3DRT seen;
  ASSERT_TRUE(calib.get_camera_view_pose(3, seen));
  EXPECT_LT(distance(to_motion(seen), views[3]), 1e-3);
  EXPECT_FALSE(calib.get_camera_view_pose(40, seen));

  const ovix::HandEyeResult& r = calib.get_handeye_result();
  ASSERT_TRUE(r.is_valid());
  // The camera's own frame is only as good as its principal point: half a pixel at this focal
  // length turns it by 0.07 degrees.
  EXPECT_LT(rotation_angle_deg(to_motion(r.get_xxx_in_camera()), x), 0.1);
  EXPECT_LT(rotation_angle_deg(to_motion(r.get_obj_in_xxx()), z), 0.05);
  EXPECT_LT(distance(to_motion(r.get_xxx_in_camera()), x), 0.4e-3);
  EXPECT_LT(distance(to_motion(r.get_obj_in_xxx()), z), 0.4e-3);
  EXPECT_LT(r.get_mean_position_error(), 1e-3);
  EXPECT_LT(r.get_mean_rotation_error(), 0.1);
}

}  // namespace
