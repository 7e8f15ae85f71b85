"""Hand-eye calibration from Python: the calling forms and their errors, the views into the
calibrator, and a calibration of each set-up from board poses made in numpy."""

import math

import numpy as np
import pytest

from calib_scenes import board_to_image, render_chessboard
from conftest import array_of, count_text, mat_from, overload_text, raises_text
import pyovix as m

c = m._pyovix

ADD = "HandEyeCalib_add_robot_camera_data"
ADD_PROTOS = ["ovix::HandEyeCalib::add_robot_camera_data(int,ovix::Pose3DRT const &,ovix::Mat const &)",
              "ovix::HandEyeCalib::add_robot_camera_data(int,ovix::Pose3DRT const &,ovix::Pose3DRT const &)"]


def euler(x, y, z):
    """Rz(z) Ry(y) Rx(x)."""
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    rx = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    ry = np.array([[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]])
    rz = np.array([[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]])
    return rz @ ry @ rx


def rt(angles, t):
    out = np.eye(4)
    out[:3, :3] = euler(*angles)
    out[:3, 3] = t
    return out


def pose(a):
    return m.Pose3DRT(mat_from(np.asarray(a, float)))


def matrix(p):
    return array_of(p.get_rt_matrix())


# Truth of each set-up: x the robot side in the camera (base or tool), z the board on the other
# side (tool or base), and robot tool poses in base: tilted for six-axis robots, turned about the
# vertical only for four-axis ones.
SETUPS = {
    m.kIsEyeToHandSixAxisRobot: (np.linalg.inv(rt((3.1, 0.05, 0.1), (0.45, 0.05, 0.95))),
                                 rt((0.03, -0.02, 0.4), (0.01, -0.02, 0.06))),
    m.kIsEyeInHandSixAxisRobot: (rt((0.02, -0.03, 1.2), (0.04, -0.06, 0.12)), rt((0, 0, 0.3), (0.55, 0.1, 0.02))),
}
SETUPS[m.kIsEyeToHandFourAxisRobot] = SETUPS[m.kIsEyeToHandSixAxisRobot]
SETUPS[m.kIsEyeInHandFourAxisRobot] = SETUPS[m.kIsEyeInHandSixAxisRobot]
IN_HAND = (m.kIsEyeInHandSixAxisRobot, m.kIsEyeInHandFourAxisRobot)
FOUR_AXIS = (m.kIsEyeToHandFourAxisRobot, m.kIsEyeInHandFourAxisRobot)


def robot_poses(kind, count=8, seed=1):
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(count):
        t = (0.5 + rng.uniform(-0.1, 0.1), 0.1 + rng.uniform(-0.1, 0.1), 0.45 + rng.uniform(-0.05, 0.05))
        if kind in FOUR_AXIS:
            out.append(rt((0, 0, rng.uniform(-1, 1)), t))
        else:
            out.append(rt((math.pi + rng.uniform(-0.4, 0.4), rng.uniform(-0.4, 0.4), rng.uniform(-1, 1)), t))
    return out


def board_in_camera(kind, robot):
    x, z = SETUPS[kind]
    return x @ (np.linalg.inv(robot) if kind in IN_HAND else robot) @ z


def loaded(kind, count=8):
    calib = m.HandEyeCalib(kind)
    for i, robot in enumerate(robot_poses(kind, count)):
        calib.add_robot_camera_data(i, pose(robot), pose(board_in_camera(kind, robot)))
    return calib


def test_set_up_constants_are_plain_ints():
    values = [m.kNoHandEyeType, m.kIsEyeToHandSixAxisRobot, m.kIsEyeToHandFourAxisRobot,
              m.kIsEyeInHandSixAxisRobot, m.kIsEyeInHandFourAxisRobot]
    assert values == [-1, 0, 1, 2, 3]
    assert all(type(v) is int for v in values)


@pytest.mark.parametrize("kind", [m.kIsEyeToHandSixAxisRobot, m.kIsEyeInHandSixAxisRobot,
                                  m.kIsEyeToHandFourAxisRobot, m.kIsEyeInHandFourAxisRobot])
def test_calibrates_each_set_up_from_board_poses(kind):
    calib = loaded(kind)
    x, z = SETUPS[kind]
    if kind in FOUR_AXIS:
        calib.set_delta_z(z[2, 3])
    assert calib.calibrate() is True
    result = calib.get_handeye_result()
    assert result.is_valid() is True
    np.testing.assert_allclose(matrix(result.get_xxx_in_camera()), x, atol=1e-9)
    np.testing.assert_allclose(matrix(result.get_obj_in_xxx()), z, atol=1e-9)
    assert result.get_handeye_type() == kind and type(result.get_handeye_type()) is int
    assert result.get_delta_z() == pytest.approx(z[2, 3] if kind in FOUR_AXIS else 0.0, abs=1e-9)
    for error in (result.get_mean_position_error(), result.get_max_position_error(),
                  result.get_mean_rotation_error(), result.get_max_rotation_error()):
        assert type(error) is float and 0.0 <= error < 1e-6


def test_four_axis_height_from_the_touched_board_origin():
    kind = m.kIsEyeInHandFourAxisRobot
    calib = loaded(kind)
    x, z = SETUPS[kind]
    ref_robot = rt((0, 0, 0.5), (0.5, 0.15, 0.5))
    origin = rt((0, 0, -0.4), z[:3, 3])
    calib.set_scara_fix_ambiguity_data_handineye(pose(board_in_camera(kind, ref_robot)), pose(ref_robot), pose(origin))
    assert calib.calibrate()
    np.testing.assert_allclose(matrix(calib.get_handeye_result().get_obj_in_xxx()), z, atol=1e-9)
    # The eye-to-hand form of the data does not fit this set-up.
    calib.set_scara_fix_ambiguity_data_handtoeye(pose(board_in_camera(kind, ref_robot)), pose(origin))
    assert calib.calibrate() is False


def test_failures_answer_false_with_an_invalid_result():
    four = loaded(m.kIsEyeToHandFourAxisRobot)
    assert four.calibrate() is False  # the height along the axis was never fixed
    assert four.get_handeye_result().is_valid() is False
    assert loaded(m.kIsEyeToHandSixAxisRobot, count=2).calibrate() is False
    seven = m.HandEyeCalib(7)
    assert seven.calibrate() is False
    assert seven.get_handeye_result().get_handeye_type() == 7
    assert m.HandEyeCalib(m.kIsEyeToHandSixAxisRobot).calibrate() is False
    # Images without the board give no view: nothing to calibrate with.
    blank = m.HandEyeCalib(m.kIsEyeInHandSixAxisRobot)
    for i, robot in enumerate(robot_poses(m.kIsEyeInHandSixAxisRobot, 4)):
        blank.add_robot_camera_data(i, pose(robot), mat_from(np.full((60, 80), 128, np.uint8)))
    assert blank.calibrate() is False
    assert len(blank.get_all_camera_view_pose()) == 0
    assert blank.get_camera_model().is_valid() is False


def test_result_view_shows_the_calibrators_own_result():
    calib = loaded(m.kIsEyeToHandSixAxisRobot)
    view = calib.get_handeye_result()
    poses = view.get_xxx_in_camera()
    assert view.is_valid() is False
    np.testing.assert_array_equal(matrix(poses), np.eye(4))
    assert calib.calibrate()
    assert view.is_valid() is True
    x, _ = SETUPS[m.kIsEyeToHandSixAxisRobot]
    np.testing.assert_allclose(matrix(view.get_xxx_in_camera()), x, atol=1e-9)
    # A result of one's own starts invalid, with identity poses and zero figures.
    own = m.HandEyeResult()
    assert own.is_valid() is False and own.get_handeye_type() == m.kNoHandEyeType
    assert own.get_mean_position_error() == 0.0 and own.get_delta_z() == 0.0
    np.testing.assert_array_equal(matrix(own.get_obj_in_xxx()), np.eye(4))


def test_camera_model_is_a_fresh_copy_each_time():
    calib = loaded(m.kIsEyeInHandSixAxisRobot)
    assert calib.calibrate()
    first, second = calib.get_camera_model(), calib.get_camera_model()
    assert first is not second and first.this.own() and second.this.own()
    assert first.is_valid() is False  # poses only: no camera was calibrated
    first.set_camera_param(m.CameraIntrinParamNoneLinear(640, 480, 800.0, 800.0, 320.0, 240.0))
    first.set_camera_pose(pose(rt((0.1, 0, 0), (1, 2, 3))))
    assert first.is_valid() and not second.is_valid() and not calib.get_camera_model().is_valid()
    np.testing.assert_array_equal(matrix(second.get_camera_pose()), np.eye(4))
    # Without images no board pose was computed.
    out = m.Pose3DRT()
    assert calib.get_camera_view_pose(0, out) is False


def test_argument_conversion_and_messages():
    new = "in method 'new_HandEyeCalib', argument 1 of type 'ovix::HandEyeType const &'"
    raises_text(OverflowError, new, m.HandEyeCalib, 2 ** 31)
    raises_text(TypeError, new, m.HandEyeCalib, "2")
    assert m.HandEyeCalib(True).calibrate() is False  # bool is an int: eye to hand, four axis

    calib = m.HandEyeCalib(m.kIsEyeToHandFourAxisRobot)
    assert calib.set_delta_z(0.05) is None
    assert calib.set_delta_z(1) is None
    raises_text(TypeError, "in method 'HandEyeCalib_set_delta_z', argument 2 of type 'double'",
                calib.set_delta_z, "0.05")
    raises_text(TypeError, "HandEyeCalib_set_delta_z expected 2 arguments, got 1", c.HandEyeCalib_set_delta_z,
                calib)

    p = pose(np.eye(4))
    raises_text(TypeError, overload_text(ADD, ADD_PROTOS), calib.add_robot_camera_data, 0, p, None)
    raises_text(TypeError, overload_text(ADD, ADD_PROTOS), calib.add_robot_camera_data, 0, None, p)
    raises_text(TypeError, overload_text(ADD, ADD_PROTOS), calib.add_robot_camera_data, 0, p)
    raises_text(TypeError, overload_text(ADD, ADD_PROTOS), calib.add_robot_camera_data, 2 ** 31, p, p)
    raises_text(TypeError, count_text(ADD, 4, 5, ADD_PROTOS), c.HandEyeCalib_add_robot_camera_data,
                calib, 0, p, p, p)
    assert calib.add_robot_camera_data(0, p, m.Mat()) is None
    assert calib.add_robot_camera_data(0, p, p) is None

    null = "invalid null reference in method '%s', argument %d of type '%s'"
    raises_text(TypeError, null % ("HandEyeCalib_get_camera_view_pose", 3, "ovix::Pose3DRT &"),
                calib.get_camera_view_pose, 0, None)
    raises_text(TypeError, null % ("HandEyeCalib_set_calibboard", 2, "ovix::CalibBoardModel const &"),
                calib.set_calibboard, None)
    raises_text(TypeError, null % ("HandEyeCalib_set_scara_fix_ambiguity_data_handtoeye", 3,
                                   "ovix::Pose3DRT const &"),
                calib.set_scara_fix_ambiguity_data_handtoeye, p, None)
    raises_text(TypeError, null % ("HandEyeCalib_set_scara_fix_ambiguity_data_handineye", 4,
                                   "ovix::Pose3DRT const &"),
                calib.set_scara_fix_ambiguity_data_handineye, p, p, None)
    raises_text(TypeError, "HandEyeCalib_set_scara_fix_ambiguity_data_handineye expected 4 arguments, got 3",
                c.HandEyeCalib_set_scara_fix_ambiguity_data_handineye, calib, p, p)
    raises_text(TypeError, "in method 'HandEyeCalib_get_camera_view_pose', argument 3 of type 'ovix::Pose3DRT &'",
                calib.get_camera_view_pose, 0, m.Mat())
    assert calib.set_calibboard(m.CalibBoardModel()) is None

    assert c.delete_HandEyeCalib(None) is None
    assert c.delete_HandEyeResult(None) is None


def test_help_texts():
    assert "Step1 Create HandEyeCalib" in m.HandEyeCalib.__init__.__doc__
    assert "Step4 run calibbate" in m.HandEyeCalib.calibrate.__doc__
    assert "True is success, false is not success" in m.HandEyeCalib.calibrate.__doc__
    assert m.HandEyeCalib.add_robot_camera_data.__doc__.startswith(
        "\n*Overload 1:*\nStep2.1.2 Add robot and camera data related\n")
    assert "\n\n|\n\n*Overload 2:*\nStep2.2.1 Add robot and camera data related\n" in \
        m.HandEyeCalib.add_robot_camera_data.__doc__
    assert "Determine if HandEyeResult is valid" in m.HandEyeResult.is_valid.__doc__
    assert "HandToEye get base_in_camera, HandInEye get tool_in_camera" in m.HandEyeResult.get_xxx_in_camera.__doc__
    assert "valid to Step2.1, not valid to Step2.2" in m.HandEyeCalib.get_camera_model.__doc__


K = np.array([[420.0, 0, 199.5], [0, 420.0, 149.5], [0, 0, 1]])
COLS, ROWS, SQUARE = 9, 6, 0.02


def board_image(view, size=(300, 400), sub=3):
    """A chessboard seen by the pinhole camera K at `view` (board in camera)."""
    h = board_to_image(K, view[:3, :3], view[:3, 3])
    return render_chessboard(h, COLS, ROWS, SQUARE, 1.0, size, sub, seed=7, light=215.0, dark=35.0)


def test_calibrates_camera_and_hand_eye_from_board_images():
    kind = m.kIsEyeInHandSixAxisRobot
    x, z = SETUPS[kind]
    views = [rt(a, (-0.08 + dx, -0.05 + dy, d)) for a, dx, dy, d in [
        ((0, 0, 0.05), 0, 0, 0.40), ((0.55, 0.1, 0), -0.06, -0.045, 0.40), ((-0.5, 0.2, -0.1), 0.06, -0.045, 0.40),
        ((0.2, 0.6, 0.1), -0.06, 0.045, 0.40), ((-0.1, -0.6, 0), 0.06, 0.045, 0.40), ((0.5, 0.4, 0.2), 0, 0, 0.33),
        ((-0.45, -0.45, -0.2), 0, 0, 0.33), ((0.5, -0.4, 0.1), -0.03, 0.02, 0.34),
        ((-0.4, 0.5, 0), 0.03, -0.02, 0.34), ((0.6, 0, -0.3), 0, -0.02, 0.36)]]
    calib = m.HandEyeCalib(kind)
    calib.set_calibboard(m.CalibBoardModel(m.CalibBoardModel_kChessBoard, m.CalibBoardModel_kWhite, COLS, ROWS, SQUARE))
    for i, view in enumerate(views):
        robot = z @ np.linalg.inv(view) @ x  # the board seen is x robot^-1 z
        assert calib.add_robot_camera_data(10 + i, pose(robot), board_image(view)) is None
    assert calib.calibrate() is True

    model = calib.get_camera_model()
    assert model.is_valid()
    np.testing.assert_allclose(array_of(model.get_camera_param().get_intrinsic()), K, atol=2.0)
    found = calib.get_all_camera_view_pose()
    assert isinstance(found, m.OvIntPose3DRTMap)
    assert sorted(found.keys()) == list(range(10, 10 + len(views)))
    out = m.Pose3DRT()
    assert calib.get_camera_view_pose(13, out) is True
    np.testing.assert_array_equal(matrix(out), matrix(found[13]))
    np.testing.assert_allclose(matrix(out), views[3], atol=2e-3)
    assert calib.get_camera_view_pose(9, out) is False

    result = calib.get_handeye_result()
    np.testing.assert_allclose(matrix(result.get_xxx_in_camera()), x, atol=2e-3)
    np.testing.assert_allclose(matrix(result.get_obj_in_xxx()), z, atol=2e-3)
    assert result.get_mean_position_error() < 1e-3
