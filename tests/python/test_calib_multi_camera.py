"""Multi-camera calibration from Python: two cameras with known lenses seeing one board, the
calibrated relative pose against numpy truth, the result views and copies, and the calling forms."""

import gc

import numpy as np
import pytest

from conftest import array_of, count_text, lens_project, mat_from, overload_text, raises_text, rotation
import pyovix as m

c = m._pyovix

LENSES = [(640, 480, 800.0, 795.0, 321.0, 242.0, -0.2, 0.1, 0.0008, -0.0012, 0.0),
          (640, 480, 760.0, 758.0, 315.0, 236.0, -0.18, 0.06, 0.0, 0.0, -0.01)]
COLS, ROWS, SQUARE = 9, 6, 0.02
BOARD = [(SQUARE * (i % COLS), SQUARE * (i // COLS), 0.0) for i in range(COLS * ROWS)]
ADD_PROTOS = ["ovix::MultiCamerasCalib::add_camera_view(int,int,ovix::CameraViewFeatures const &)",
              "ovix::MultiCamerasCalib::add_camera_view(int,int,ovix::Mat const &)"]
CAMERAS_TYPE = "std::vector< ovix::CameraModel,std::allocator< ovix::CameraModel > > const &"
POINTS_TYPE = "std::vector< meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > &"


def motion(w, t):
    rt = np.eye(4)
    rt[:3, :3], rt[:3, 3] = rotation(w), t
    return rt


# Camera 1 sits 0.2 m to the right of the reference camera, turned towards the board.
CAMERA_1 = np.linalg.inv(motion([0.0, -0.42, 0.02], [0.2, 0.0, 0.0]))  # reference to camera 1
PLACEMENTS = [motion(w, t) for w, t in [([0.3, -0.2, 0.1], [-0.09, -0.05, 0.45]),
                                         ([-0.35, 0.25, 0.0], [-0.07, -0.04, 0.42]),
                                         ([0.2, 0.35, -0.2], [-0.1, -0.06, 0.48]),
                                         ([-0.2, -0.3, 0.3], [-0.08, -0.03, 0.44]),
                                         ([0.4, 0.1, 0.05], [-0.06, -0.07, 0.5])]]


def features(px):
    img, obj = m.Point2fVec(), m.OvPoint3fVec()
    for (u, v), p in zip(px, BOARD):
        img.append(m.Point2f(float(u), float(v)))
        obj.append(m.OvPoint3f(*p))
    return m.CameraViewFeatures(img, obj)


def cameras(*names):
    vec = m.OvCameraModelVec()
    for lens, name in zip(LENSES, names):
        vec.append(m.CameraModel(m.CameraIntrinParamNoneLinear(*lens), name))
    return vec


def fx_of(model):
    return array_of(model.get_camera_param().get_intrinsic())[0, 0]


def rt_of(pose):
    return array_of(pose.get_rt_matrix())


@pytest.fixture
def calibrated():
    calib = m.MultiCamerasCalib(cameras("left", "right"), 0)
    for v, board in enumerate(PLACEMENTS):
        assert calib.add_camera_view(0, 10 + v, features(lens_project(LENSES[0], board, BOARD))) is True
        assert calib.add_camera_view(1, 10 + v, features(lens_project(LENSES[1], CAMERA_1 @ board, BOARD))) is True
    assert calib.calibrate() is True
    return calib


def test_calibration_recovers_the_relative_pose_and_the_board_placements(calibrated):
    model = m.CameraModel()
    assert calibrated.get_camera_model(1, model) is True
    assert fx_of(model) == LENSES[1][2]  # kept
    assert np.allclose(rt_of(model.get_camera_pose()), CAMERA_1, atol=1e-5)
    assert calibrated.get_camera_model(0, model) is True
    assert np.allclose(rt_of(model.get_camera_pose()), np.eye(4), atol=1e-12)
    poses = calibrated.get_pose_in_ref()
    assert isinstance(poses, m.OvIntPose3DRTMap)
    assert sorted(poses.keys()) == [10, 11, 12, 13, 14]
    assert np.allclose(rt_of(poses[12]), PLACEMENTS[2], atol=1e-5)
    assert 0 <= calibrated.get_rms() <= calibrated.get_max_err() < 1e-3  # pixels stored as floats


def test_per_view_errors_and_projections(calibrated):
    errs = m.OvVec2d()
    assert calibrated.get_view_rms(11, errs(0)) is True
    assert calibrated.get_view_max_err(11, errs(1)) is True
    assert calibrated.get_view_max_err(11, m.OvMatx11d().val) is True
    all_rms, all_max = calibrated.get_all_view_rms(), calibrated.get_all_view_max_err()
    assert isinstance(all_rms, m.OvIntDoubleMap) and isinstance(all_max, m.OvIntDoubleMap)
    assert all_rms[11] == errs[0] and all_max[11] == errs[1]
    assert 0 <= errs[0] <= errs[1] <= calibrated.get_max_err()
    assert calibrated.get_view_rms(99, errs(0)) is False and all_rms[11] == errs[0]
    # The points of every camera that saw the view, in camera order, into any point sequence.
    expected = np.vstack([lens_project(LENSES[0], PLACEMENTS[3], BOARD),
                          lens_project(LENSES[1], CAMERA_1 @ PLACEMENTS[3], BOARD)])
    for kind in (m.Point2fVec, m.Ring2f, m.MultiPoint2f, m.LineString2f):
        out = kind()
        assert calibrated.get_view_project_pts(13, out) is True
        assert np.allclose([(p.x, p.y) for p in out], expected, atol=1e-3)
    assert calibrated.get_view_project_pts(99, m.Point2fVec()) is False


def test_camera_models_are_copies_and_the_other_results_views(calibrated):
    models = calibrated.get_all_camera_model()
    assert isinstance(models, m.OvCameraModelVec) and len(models) == 2
    again = calibrated.get_all_camera_model()
    assert again is not models
    models[0] = m.CameraModel()
    models.append(m.CameraModel())
    del models[1]
    model = m.CameraModel()
    assert calibrated.get_camera_model(0, model) is True and fx_of(model) == LENSES[0][2]
    assert len(calibrated.get_all_camera_model()) == 2

    feats = calibrated.get_all_view_feature()
    assert isinstance(feats, m.OvIntCameraViewFeaturesMapVec) and len(feats) == 2
    assert sorted(feats[1].keys()) == [10, 11, 12, 13, 14]
    assert calibrated.add_camera_view(1, 77, features(lens_project(LENSES[1], CAMERA_1 @ PLACEMENTS[0], BOARD)))
    assert 77 in feats[1]  # the view shows the calibrator's current features
    rms = calibrated.get_all_view_rms()
    del calibrated
    gc.collect()
    assert len(rms) == 5 and len(feats[0]) == 5  # the views keep their calibrator alive


def test_views_outlive_an_explicit_delete(calibrated):
    poses, errors = calibrated.get_pose_in_ref(), calibrated.get_all_view_max_err()
    pose, feats = poses[12], calibrated.get_all_view_feature()[1][12]
    assert c.delete_MultiCamerasCalib(calibrated) is None
    with pytest.raises(TypeError):
        calibrated.get_rms()
    gc.collect()
    assert len(poses) == 5 and errors[12] >= 0
    assert np.allclose(rt_of(pose), PLACEMENTS[2], atol=1e-5)
    assert len(feats.get_image_pts()) == COLS * ROWS


def test_failures_answer_false():
    calib = m.MultiCamerasCalib(cameras("a", "b"), 0)
    good = features(lens_project(LENSES[0], PLACEMENTS[0], BOARD))
    assert calib.calibrate() is False  # no views
    assert calib.add_camera_view(2, 0, good) is False  # no such camera
    assert calib.add_camera_view(-1, 0, good) is False
    assert calib.add_camera_view(0, 0, m.CameraViewFeatures()) is False
    assert calib.add_camera_view(0, 0, mat_from(np.full((60, 80), 128, np.uint8))) is False
    assert calib.add_camera_view(0, 0, good) is True
    assert calib.add_camera_view(1, 1, features(lens_project(LENSES[1], CAMERA_1 @ PLACEMENTS[1], BOARD))) is True
    assert calib.calibrate() is False  # nothing shared with the reference camera
    assert calib.get_camera_model(2, m.CameraModel()) is False
    assert len(calib.get_pose_in_ref()) == 0 and calib.get_rms() == 0.0
    for ref in (-1, 2):
        other = m.MultiCamerasCalib(cameras("a", "b"), ref)
        other.add_camera_view(0, 0, good)
        other.add_camera_view(1, 0, features(lens_project(LENSES[1], CAMERA_1 @ PLACEMENTS[0], BOARD)))
        assert other.calibrate() is False


def test_board_images_are_detected():
    # A fronto-parallel chessboard of 20-pixel squares with a white margin on grey.
    img = np.full((240, 320), 120, np.uint8)
    img[40:200, 40:280] = 215
    for r in range(ROWS + 1):
        for k in range(COLS + 1):
            if (r + k) % 2 == 0:
                img[50 + 20 * r:70 + 20 * r, 60 + 20 * k:80 + 20 * k] = 35
    calib = m.MultiCamerasCalib(cameras("a", "b"), 0)
    board = m.CalibBoardModel(m.CalibBoardModel_kChessBoard, m.CalibBoardModel_kWhite, COLS, ROWS, SQUARE)
    assert calib.set_calibboard(board) is True
    assert calib.add_camera_view(1, 3, mat_from(img)) is True
    pts = sorted((p.y, p.x) for p in calib.get_all_view_feature()[1][3].get_image_pts())
    expected = sorted((69.5 + 20 * r, 79.5 + 20 * k) for r in range(ROWS) for k in range(COLS))
    assert np.allclose(pts, expected, atol=0.3)


def test_calling_forms():
    vec = cameras("a", "b")
    assert m.MultiCamerasCalib(vec, True).calibrate() is False  # True passes as 1
    raises_text(TypeError, "in method 'new_MultiCamerasCalib', argument 1 of type '%s'" % CAMERAS_TYPE,
                c.new_MultiCamerasCalib, list(vec), 0)
    raises_text(TypeError, "invalid null reference in method 'new_MultiCamerasCalib', argument 1 of type '%s'"
                % CAMERAS_TYPE, c.new_MultiCamerasCalib, None, 0)
    raises_text(OverflowError, "in method 'new_MultiCamerasCalib', argument 2 of type 'int'",
                c.new_MultiCamerasCalib, vec, 2 ** 31)
    raises_text(TypeError, "in method 'new_MultiCamerasCalib', argument 2 of type 'int'",
                c.new_MultiCamerasCalib, vec, 1.0)
    raises_text(TypeError, "new_MultiCamerasCalib expected 2 arguments, got 1", c.new_MultiCamerasCalib, vec)
    assert c.delete_MultiCamerasCalib(None) is None

    calib = m.MultiCamerasCalib(vec, 0)
    feats = features(lens_project(LENSES[0], PLACEMENTS[0], BOARD))
    for args in [(calib, 0, 0, None), (calib, 2 ** 31, 0, feats), (calib, 0, 2 ** 31, feats), (calib, 0, 0),
                 (calib, 0, 0, 1.5), ()]:
        raises_text(TypeError, overload_text("MultiCamerasCalib_add_camera_view", ADD_PROTOS),
                    c.MultiCamerasCalib_add_camera_view, *args)
    raises_text(TypeError, count_text("MultiCamerasCalib_add_camera_view", 4, 5, ADD_PROTOS),
                c.MultiCamerasCalib_add_camera_view, calib, 0, 0, feats, 1)

    for name, args, position, kind in [
            ("MultiCamerasCalib_set_calibboard", (), 2, "ovix::CalibBoardModel const &"),
            ("MultiCamerasCalib_get_camera_model", (0,), 3, "ovix::CameraModel &"),
            ("MultiCamerasCalib_get_view_project_pts", (0,), 3, POINTS_TYPE),
            ("MultiCamerasCalib_get_view_rms", (0,), 3, "double &"),
            ("MultiCamerasCalib_get_view_max_err", (0,), 3, "double &")]:
        raises_text(TypeError, "invalid null reference in method '%s', argument %d of type '%s'"
                    % (name, position, kind), getattr(c, name), calib, *args, None)
        raises_text(TypeError, "in method '%s', argument %d of type '%s'" % (name, position, kind),
                    getattr(c, name), calib, *args, 1.5)
        raises_text(TypeError, "%s expected %d arguments, got %d" % (name, position, position - 1),
                    getattr(c, name), calib, *args)
    raises_text(TypeError, "in method 'MultiCamerasCalib_get_rms', argument 1 of type 'ovix::MultiCamerasCalib *'",
                c.MultiCamerasCalib_get_rms, vec)
    raises_text(TypeError, "in method 'MultiCamerasCalib_get_all_view_rms', argument 1 of type "
                "'ovix::MultiCamerasCalib const *'", c.MultiCamerasCalib_get_all_view_rms, vec)


def test_help_texts():
    assert m.MultiCamerasCalib.__init__.__doc__.strip().startswith("Create multi camera calibrater")
    assert "input reference camera index" in m.MultiCamerasCalib.__init__.__doc__
    assert "Get all object pose in reference camera" in m.MultiCamerasCalib.get_pose_in_ref.__doc__
    assert "unit is pixel" in m.MultiCamerasCalib.get_max_err.__doc__
    assert "Run calibrate" in m.MultiCamerasCalib.calibrate.__doc__
