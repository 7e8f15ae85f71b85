"""The single-camera calibrators from Python: SingleCameraCalib and CameraCalib calibrated from
rendered chessboard images and from point lists, their calling forms and error texts, and which
results are views into the calibrator and which are owned copies."""

import numpy as np
import pytest

from calib_scenes import board_to_image, corners, render_chessboard, rotation
from conftest import array_of, count_text, overload_text, raises_text
import pyovix as m

c = m._pyovix

K = np.array([[300.0, 0, 161.5], [0, 300.0, 118.0], [0, 0, 1]])
COLS, ROWS, SQUARE = 6, 4, 0.02
# Boards tilted up to about 30 degrees about both axes, centred near the optical axis.
POSES = [((0.45, -0.2, 0.1), (-0.05, -0.03, 0.30)), ((-0.4, 0.3, -0.1), (-0.05, -0.03, 0.30)),
         ((0.2, 0.45, 0.0), (-0.06, -0.02, 0.32)), ((-0.3, -0.4, 0.2), (-0.04, -0.04, 0.29)),
         ((0.5, 0.3, -0.2), (-0.05, -0.03, 0.31)), ((0.05, -0.5, 0.1), (-0.05, -0.02, 0.30))]
VIEW_IDS = [4, 9, 11, 15, 20, 21]


def homography(k):
    w, t = POSES[k]
    return board_to_image(K, rotation(w), np.array(t))


@pytest.fixture(scope="module")
def images():
    return [render_chessboard(homography(k), COLS, ROWS, SQUARE, seed=k) for k in range(len(POSES))]


def chessboard():
    return m.CalibBoardModel(m.CalibBoardModel_kChessBoard, m.CalibBoardModel_kWhite, COLS, ROWS, SQUARE)


def start_model():
    return m.CameraModel(m.CameraIntrinParamNoneLinear(320, 240))


def translation(pose):
    return array_of(pose.get_translation()).ravel()


def intrinsics(model):
    cells = [m.OvVec1i() for _ in range(2)] + [m.OvVec1d() for _ in range(9)]
    model.get_camera_param().get_param(*[v(0) for v in cells])
    return [v[0] for v in cells]


@pytest.fixture(scope="module")
def calibrated(images):
    calib = m.SingleCameraCalib(start_model(), False)
    assert calib.set_calibboard(chessboard()) is True
    for view, img in zip(VIEW_IDS, images):
        assert calib.add_view_image(view, img) is True
    assert calib.calibrate() is True
    return calib


# --- SingleCameraCalib --------------------------------------------------------------------------

def test_single_camera_calibration_recovers_the_pinhole(calibrated):
    w, h, fx, fy, cx, cy, k1, k2, p1, p2, k3 = intrinsics(calibrated.get_camera_model())
    assert (w, h) == (320, 240)
    assert fx == pytest.approx(300.0, rel=0.01) and fy == pytest.approx(300.0, rel=0.01)
    assert abs(cx - 161.5) < 1.5 and abs(cy - 118.0) < 1.5
    for r in np.linspace(0.05, 0.25, 5):          # the lens terms move no corner the boards showed
        shift = (k1 * r ** 2 + k2 * r ** 4 + k3 * r ** 6) * r + 2 * r * r * (abs(p1) + abs(p2))
        assert abs(shift) * fx < 0.3
    assert 0 < calibrated.get_rms() < 0.15 and calibrated.get_rms() <= calibrated.get_max_err()

    pose, world = m.Pose3DRT(), m.Pose3DRT()
    for k, view in enumerate(VIEW_IDS):
        assert calibrated.get_view_pose(view, pose) is True
        assert np.allclose(translation(pose), POSES[k][1], atol=2e-3)
        assert calibrated.get_world_coordinate(view, world) is True
        assert np.allclose(array_of(world.get_rt_matrix()) @ array_of(pose.get_rt_matrix()), np.eye(4), atol=1e-6)
        projected = m.Point2fVec()
        assert calibrated.get_view_project_pts(view, projected) is True
        found = np.array([(p.x, p.y) for p in projected])
        assert np.abs(found - corners(homography(k), COLS, ROWS, SQUARE)).max() < 0.3
    rms, worst = m.OvVec1d(), m.OvVec1d()
    assert calibrated.get_view_rms(VIEW_IDS[0], rms(0)) is True
    assert calibrated.get_view_max_err(VIEW_IDS[0], worst(0)) is True
    assert 0 < rms[0] <= worst[0] <= calibrated.get_max_err()
    assert calibrated.get_all_view_rms()[VIEW_IDS[0]] == rms[0]
    assert calibrated.get_all_view_max_err().keys() == VIEW_IDS
    features = m.CameraViewFeatures()
    assert calibrated.get_view_feature(VIEW_IDS[2], features) is True and len(features.get_image_pts()) == COLS * ROWS

    # Views the calibrator does not have: false, the outputs untouched.
    rms[0] = -1.0
    assert calibrated.get_view_rms(5, rms(0)) is False and rms[0] == -1.0
    for getter, out in ((calibrated.get_view_pose, pose), (calibrated.get_world_coordinate, world),
                        (calibrated.get_view_feature, features), (calibrated.get_view_project_pts, m.Point2fVec()),
                        (calibrated.get_view_max_err, rms(0))):
        assert getter(5, out) is False


def test_fixed_intrinsics_estimate_the_poses_alone(images):
    intr = m.CameraIntrinParamNoneLinear(320, 240, 300.0, 300.0, 161.5, 118.0)
    calib = m.SingleCameraCalib(m.CameraModel(intr, "fixed"), True)
    calib.set_calibboard(chessboard())
    assert calib.add_view_image(0, images[0]) is True
    assert calib.calibrate() is True                      # one view is enough
    assert intrinsics(calib.get_camera_model())[2:6] == [300.0, 300.0, 161.5, 118.0]
    pose = m.Pose3DRT()
    assert calib.get_view_pose(0, pose) and np.allclose(translation(pose), POSES[0][1], atol=1e-3)


def test_single_camera_calibration_answers_false_for_unusable_views(images):
    calib = m.SingleCameraCalib(start_model(), False)
    assert calib.calibrate() is False                        # no views
    assert calib.add_view_image(0, images[0]) is False       # no board described yet
    assert calib.add_view_feature(0, m.CameraViewFeatures()) is False
    calib.set_calibboard(m.CalibBoardModel(m.CalibBoardModel_kChessBoard, m.CalibBoardModel_kWhite, COLS + 1, ROWS,
                                           SQUARE))
    assert calib.add_view_image(0, images[0]) is False       # another board
    calib.set_calibboard(chessboard())
    assert calib.add_view_image(0, images[0]) is True
    assert calib.calibrate() is False                        # one view does not fix the lens
    assert calib.get_rms() == 0.0 and len(calib.get_all_view_pose()) == 0


def test_single_camera_calib_calling_forms():
    model = start_model()
    assert isinstance(c.new_SingleCameraCalib(model, True), object)
    raises_text(TypeError, "in method 'new_SingleCameraCalib', argument 2 of type 'bool'", c.new_SingleCameraCalib,
                model, 1)
    raises_text(TypeError, "invalid null reference in method 'new_SingleCameraCalib', argument 1 of type "
                "'ovix::CameraModel const &'", c.new_SingleCameraCalib, None, True)
    for args in ((model,), (model, True, True)):
        raises_text(TypeError, "new_SingleCameraCalib expected 2 arguments, got %d" % len(args),
                    c.new_SingleCameraCalib, *args)

    calib = m.SingleCameraCalib(model, False)
    raises_text(TypeError, "in method 'SingleCameraCalib_set_ignore_tangent_dist', argument 2 of type 'bool'",
                c.SingleCameraCalib_set_ignore_tangent_dist, calib, 0)
    assert calib.get_ignore_tangent_dist() is False
    assert calib.set_ignore_tangent_dist(True) is None and calib.get_ignore_tangent_dist() is True
    assert calib.set_ignore_tangent_dist(False) is None and calib.get_ignore_tangent_dist() is False

    raises_text(TypeError, "in method 'SingleCameraCalib_get_view_rms', argument 3 of type 'double &'",
                c.SingleCameraCalib_get_view_rms, calib, 0, 0.5)
    raises_text(TypeError, "invalid null reference in method 'SingleCameraCalib_get_view_max_err', argument 3 of "
                "type 'double &'", c.SingleCameraCalib_get_view_max_err, calib, 0, None)
    raises_text(TypeError, "invalid null reference in method 'SingleCameraCalib_get_view_pose', argument 3 of type "
                "'ovix::Pose3DRT &'", c.SingleCameraCalib_get_view_pose, calib, 0, None)
    raises_text(TypeError, "in method 'SingleCameraCalib_get_view_project_pts', argument 3 of type 'std::vector< "
                "meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > &'",
                c.SingleCameraCalib_get_view_project_pts, calib, 0, [])
    raises_text(OverflowError, "in method 'SingleCameraCalib_add_view_feature', argument 2 of type 'int'",
                c.SingleCameraCalib_add_view_feature, calib, 2 ** 31, m.CameraViewFeatures())
    protos = ["ovix::SingleCameraCalib::get_camera_model() const", "ovix::SingleCameraCalib::get_camera_model()"]
    raises_text(TypeError, count_text("SingleCameraCalib_get_camera_model", 1, 2, protos),
                c.SingleCameraCalib_get_camera_model, calib, 1)
    raises_text(TypeError, overload_text("SingleCameraCalib_get_camera_model", protos),
                c.SingleCameraCalib_get_camera_model)


def test_single_camera_calib_views_and_copies(calibrated):
    first, second = calibrated.get_all_view_rms(), calibrated.get_all_view_rms()
    first[VIEW_IDS[0]] = 42.0
    del first[VIEW_IDS[1]]
    assert second[VIEW_IDS[0]] != 42.0 and len(second) == len(VIEW_IDS)
    assert calibrated.get_all_view_rms()[VIEW_IDS[0]] != 42.0 and first.thisown

    poses_a, poses_b = calibrated.get_all_view_pose(), calibrated.get_all_view_pose()
    assert not poses_a.thisown
    keep = m.Pose3DRT(poses_a[VIEW_IDS[0]])
    poses_a[VIEW_IDS[0]].set_translation(1, 2, 3)
    assert np.allclose(translation(poses_b[VIEW_IDS[0]]), (1, 2, 3))
    pose = m.Pose3DRT()
    assert calibrated.get_view_pose(VIEW_IDS[0], pose) and np.allclose(translation(pose), (1, 2, 3))
    poses_a[VIEW_IDS[0]] = keep

    features = calibrated.get_all_view_feature()
    assert features.keys() == VIEW_IDS and not features.thisown
    model = calibrated.get_camera_model()
    assert not model.thisown
    assert intrinsics(calibrated.get_camera_model()) == intrinsics(model)


def test_views_keep_their_calibrator_alive(images):
    calib = m.SingleCameraCalib(start_model(), False)
    calib.set_calibboard(chessboard())
    for view, img in zip(VIEW_IDS, images):
        calib.add_view_image(view, img)
    assert calib.calibrate()
    poses, model = calib.get_all_view_pose(), calib.get_camera_model()
    del calib                                  # the views keep the calibrator alive
    assert len(poses) == len(VIEW_IDS) and model.is_valid()


# --- CameraCalib -------------------------------------------------------------------------------

def point2f_vec(pts):
    v = m.Point2fVec()
    for x, y in pts:
        v.append(m.Point2f(float(x), float(y)))
    return v


def test_camera_calib_lens_model_from_images(images):
    calib = m.CameraCalib()
    calib.set_board_type(m.CameraCalib_kChessBoard)
    assert calib.set_grid_size(COLS, ROWS) and calib.set_grid_scale(SQUARE)
    calib.set_calib_type(m.kNoneLinear)
    for view, img in zip(VIEW_IDS, images):
        assert calib.add_view_image(view, img) is True
    assert calib.set_reference_view(VIEW_IDS[1]) is True
    assert calib.calibrate() is True
    assert 0 < calib.get_rms() < 0.15
    pack = calib.get_camera_model()
    assert pack.get_calib_type() == m.kNoneLinear and pack.is_valid()
    # The work plane is the reference view's board.
    world = m.Point2f()
    for (u, v), (bx, by) in zip(corners(homography(1), COLS, ROWS, SQUARE),
                                [(cc * SQUARE, r * SQUARE) for r in range(ROWS) for cc in range(COLS)]):
        assert pack.image_point_to_world_plane(m.Point2f(float(u), float(v)), world)
        assert abs(world.x - bx) < 3e-4 and abs(world.y - by) < 3e-4
    projected, features = m.Point2fVec(), m.CameraViewFeatures()
    assert calib.get_view_project_pts(VIEW_IDS[3], projected) and len(projected) == COLS * ROWS
    assert calib.get_view_feature(VIEW_IDS[3], features) and len(features.get_image_pts()) == COLS * ROWS
    assert calib.get_view_project_pts(99, projected) is False


def test_camera_calib_plane_mapping_from_point_lists():
    H = np.array([[1250.0, 120, 100], [-80, 1180, 70], [0.8, -0.5, 1]])
    board = [(0.01 * i, 0.01 * j) for j in range(5) for i in range(7)]
    img = [(p[0] / p[2], p[1] / p[2]) for p in (H @ np.array([x, y, 1.0]) for x, y in board)]
    calib = m.CameraCalib()
    calib.set_calib_type(m.kPerspective)
    assert calib.add_view_feature(0, point2f_vec(img), point2f_vec(board), m.OvSize(640, 480)) is True
    assert calib.add_view_feature(1, point2f_vec(img), point2f_vec(board), m.OvSize(320, 240)) is False
    assert calib.set_reference_view(0) and calib.calibrate()
    assert calib.get_rms() < 1e-3
    world = m.Point2f()
    assert calib.get_camera_model().image_point_to_world_plane(m.Point2f(*map(float, img[9])), world)
    assert abs(world.x - board[9][0]) < 1e-6 and abs(world.y - board[9][1]) < 1e-6
    calib.set_calib_type(m.kNoneLinear)
    assert calib.add_view_feature(2, point2f_vec(img), point2f_vec(board), m.OvSize(640, 480)) is False
    assert calib.calibrate() is False                     # one point list fixes no lens
    assert calib.get_rms() < 1e-3                         # the last result stays


def test_camera_calib_calling_forms():
    with pytest.raises(TypeError, match="takes no arguments"):
        c.new_CameraCalib(1)
    calib = m.CameraCalib()
    assert calib.set_grid_size(7, 5) is True
    assert calib.set_grid_size(m.OvSize(8, 6)) is True
    first, second = calib.get_grid_size(), calib.get_grid_size()
    assert (first.width, first.height) == (8, 6) and first is not second and first.thisown
    first.width = 1
    assert calib.get_grid_size().width == 8
    assert calib.set_grid_size(1, 6) is False and calib.get_grid_size().width == 8
    protos = ["ovix::CameraCalib::set_grid_size(int,int)", "ovix::CameraCalib::set_grid_size(ovix::Size const &)"]
    for args in ((calib, (7, 5)), (calib, None), (calib,)):
        raises_text(TypeError, overload_text("CameraCalib_set_grid_size", protos), c.CameraCalib_set_grid_size, *args)
    raises_text(TypeError, count_text("CameraCalib_set_grid_size", 3, 4, protos), c.CameraCalib_set_grid_size,
                calib, 1, 2, 3)

    assert calib.set_grid_scale(2) is True and calib.get_grid_scale() == 2.0
    raises_text(TypeError, "in method 'CameraCalib_set_grid_scale', argument 2 of type 'double'",
                c.CameraCalib_set_grid_scale, calib, "0.01")
    calib.set_calib_type(m.PointPairCameraModel_kAffine)   # passes 2, not translated
    assert calib.get_calib_type() == m.kPerspective
    calib.set_board_type(3)
    assert calib.get_board_type() == 3

    vec = point2f_vec([(1, 2), (3, 4)])
    raises_text(TypeError, "in method 'CameraCalib_add_view_feature', argument 3 of type 'std::vector< "
                "meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > const &'",
                c.CameraCalib_add_view_feature, calib, 0, [m.Point2f(1, 2)], vec, m.OvSize(10, 10))
    raises_text(TypeError, "invalid null reference in method 'CameraCalib_add_view_feature', argument 5 of type "
                "'ovix::Size const &'", c.CameraCalib_add_view_feature, calib, 0, vec, vec, None)
    raises_text(TypeError, "invalid null reference in method 'CameraCalib_get_view_feature', argument 3 of type "
                "'ovix::CameraViewFeatures &'", c.CameraCalib_get_view_feature, calib, 0, None)
    raises_text(OverflowError, "in method 'CameraCalib_add_view_image', argument 2 of type 'int'",
                c.CameraCalib_add_view_image, calib, 2 ** 31, m.Mat())
    assert calib.set_reference_view(-2 ** 31) is True

    pack_a, pack_b = calib.get_camera_model(), calib.get_camera_model()
    assert not pack_a.thisown
    assert pack_a.set_pixel_scale(0.5) and pack_b.get_pixel_scale() == 0.5
    protos = ["ovix::CameraCalib::get_camera_model() const", "ovix::CameraCalib::get_camera_model()"]
    raises_text(TypeError, count_text("CameraCalib_get_camera_model", 1, 2, protos), c.CameraCalib_get_camera_model,
                calib, 1)
