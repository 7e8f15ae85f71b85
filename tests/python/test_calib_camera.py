"""Camera intrinsics, camera models, point-pair models and model packs from Python: the calling
forms, outputs through element views, and the geometry against a numpy model of the lens."""

import math
import struct

import numpy as np
import pytest

from conftest import array_of, count_text, lens_project, mat_from, overload_text, raises_text
import pyovix as m

c = m._pyovix

INTRIN = "ovix::CameraIntrinParamNoneLinear::CameraIntrinParamNoneLinear"
INTRIN_PROTOS = [INTRIN + "()", INTRIN + "(int,int)", INTRIN + "(int,int,double,double,double,double,double,double,"
                 "double,double,double)", INTRIN + "(int,int,double,double,double,double,double,double,double,double)",
                 INTRIN + "(int,int,double,double,double,double,double,double,double)",
                 INTRIN + "(int,int,double,double,double,double,double,double)",
                 INTRIN + "(int,int,double,double,double,double,double)",
                 INTRIN + "(int,int,double,double,double,double)",
                 INTRIN + "(int,int,ovix::Mat const &,ovix::Mat const &)"]
LENS = (640, 480, 800.0, 790.0, 322.5, 238.0, -0.25, 0.12, 0.001, -0.0015, -0.02)


def cells(kind, count):
    """count one-element vectors of kind, whose element views serve as output arguments."""
    return [kind() for _ in range(count)]


def params(intr):
    iv, dv = cells(m.OvVec1i, 2), cells(m.OvVec1d, 9)
    assert intr.get_param(*[v(0) for v in iv + dv]) is None
    return tuple(v[0] for v in iv + dv)


def rotation(w):
    w = np.asarray(w, float)
    a = np.linalg.norm(w)
    if a == 0:
        return np.eye(3)
    k = w / a
    kx = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.eye(3) + math.sin(a) * kx + (1 - math.cos(a)) * kx @ kx


def pose_of(w, t):
    rt = np.eye(4)
    rt[:3, :3] = rotation(w)
    rt[:3, 3] = t
    return m.Pose3DRT(mat_from(rt)), rt


def project(rt, pts):
    return lens_project(LENS, rt, pts)


def point3f_vec(pts):
    v = m.OvPoint3fVec()
    for p in pts:
        v.append(m.OvPoint3f(*map(float, p)))
    return v


def point2f_seq(kind, pts):
    v = kind()
    for p in pts:
        v.append(m.Point2f(*map(float, p)))
    return v


BOARD = [(0.01 * (i % 7) - 0.03, 0.01 * (i // 7) - 0.025, 0.0) for i in range(42)]


@pytest.mark.parametrize("count", range(6, 12))
def test_intrinsics_shorter_forms_pass_zero_coefficients(count):
    intr = m.CameraIntrinParamNoneLinear(*LENS[:count])
    assert params(intr) == LENS[:count] + (0.0,) * (11 - count)
    assert intr.is_valid()


def test_intrinsics_forms_and_errors():
    assert params(m.CameraIntrinParamNoneLinear(640, 480))[:2] == (640, 480)
    assert not m.CameraIntrinParamNoneLinear().is_valid()
    for args in [(640,), (640, 480, 800.0), (640, 480, 1.0, 2.0, 3.0), (640.0, 480, 800, 790, 320, 240),
                 (640, 480, None, m.Mat())]:
        raises_text(TypeError, overload_text("new_CameraIntrinParamNoneLinear", INTRIN_PROTOS),
                    m.CameraIntrinParamNoneLinear, *args)
    raises_text(TypeError, count_text("new_CameraIntrinParamNoneLinear", 11, 12, INTRIN_PROTOS),
                c.new_CameraIntrinParamNoneLinear, *(LENS + (0.0,)))
    assert params(m.CameraIntrinParamNoneLinear(640, 480, 1000, 1000, 320, 240))[2] == 1000.0
    assert c.delete_CameraIntrinParamNoneLinear(None) is None


@pytest.mark.parametrize("w,h,fx,fy,valid", [(640, 480, 800, 790, True), (0, 480, 800, 790, False),
                                             (640, 0, 800, 790, False), (640, 480, 0.0, 790, False),
                                             (640, 480, 800, 0.0, False)])
def test_intrinsics_validity(w, h, fx, fy, valid):
    assert m.CameraIntrinParamNoneLinear(w, h, fx, fy, 320, 240).is_valid() is valid


def test_intrinsics_size_and_matrices():
    intr = m.CameraIntrinParamNoneLinear(*LENS)
    intr.set_size(1280, 1024)
    size = m.OvVec2i()
    assert intr.get_size(size(0), size(1)) is None
    assert (size[0], size[1]) == (1280, 1024)
    raises_text(TypeError, "in method 'CameraIntrinParamNoneLinear_get_size', argument 2 of type 'int &'",
                intr.get_size, 1, 2)
    raises_text(TypeError, "in method 'CameraIntrinParamNoneLinear_set_size', argument 2 of type 'int'",
                intr.set_size, 1.0, 2)
    raises_text(OverflowError, "in method 'CameraIntrinParamNoneLinear_set_size', argument 2 of type 'int'",
                intr.set_size, 2 ** 31, 2)
    k, d = m.Mat(), m.Mat()
    iv = m.OvVec2i()
    assert intr.get_param(iv(0), iv(1), k, d) is None
    np.testing.assert_array_equal(array_of(k), [[800, 0, 322.5], [0, 790, 238], [0, 0, 1]])
    np.testing.assert_array_equal(array_of(d), [LENS[6:]])
    np.testing.assert_array_equal(array_of(intr.get_intrinsic()), array_of(k))
    raises_text(TypeError, overload_text("CameraIntrinParamNoneLinear_get_param", [
        "ovix::CameraIntrinParamNoneLinear::get_param(int &,int &,double &,double &,double &,double &,double &,"
        "double &,double &,double &,double &) const",
        "ovix::CameraIntrinParamNoneLinear::get_param(int &,int &,ovix::Mat &,ovix::Mat &) const"]),
        intr.get_param, *([1.0] * 11))
    skewed = array_of(k).copy()
    skewed[0, 1] = 0.5
    assert intr.set_intrinsic(mat_from(skewed)) is False
    assert intr.set_intrinsic(mat_from(np.array([[900, 0, 300], [0, 880, 200], [0, 0, 1.0]]))) is True
    assert params(intr)[2:6] == (900.0, 880.0, 300.0, 200.0)
    assert intr.set_distoration(mat_from(np.zeros((1, 3)))) is False
    assert intr.set_distoration(mat_from(np.array([[0.1, 0.2, 0.3, 0.4, 0.5]]))) is True
    assert params(intr)[6:] == (0.1, 0.2, 0.3, 0.4, 0.5)
    raises_text(TypeError, "invalid null reference in method 'CameraIntrinParamNoneLinear_set_intrinsic', "
                "argument 2 of type 'ovix::Mat const &'", intr.set_intrinsic, None)


MODEL = "ovix::CameraModel::CameraModel"
MODEL_PROTOS = [MODEL + "()", MODEL + "(ovix::CameraIntrinParamNoneLinear const &,std::string const &,"
                "ovix::Pose3DRT const &)", MODEL + "(ovix::CameraIntrinParamNoneLinear const &,std::string const &)",
                MODEL + "(ovix::CameraIntrinParamNoneLinear const &)"]


def test_camera_model_forms_and_views():
    intr = m.CameraIntrinParamNoneLinear(*LENS)
    assert m.CameraModel(intr).is_valid()
    assert not m.CameraModel().is_valid()
    raises_text(TypeError, "invalid null reference in method 'new_CameraModel', argument 2 of type "
                "'std::string const &'", m.CameraModel, intr, None)
    raises_text(TypeError, overload_text("new_CameraModel", MODEL_PROTOS), m.CameraModel, None)
    raises_text(TypeError, count_text("new_CameraModel", 3, 4, MODEL_PROTOS), c.new_CameraModel, intr, "a",
                m.Pose3DRT(), 1)
    pose, _ = pose_of((0.1, 0.2, 0.3), (1, 2, 3))
    model = m.CameraModel(intr, "cam", pose)
    a, b = model.get_camera_pose(), model.get_camera_pose()
    a.set_translation(4.0, 5.0, 6.0)
    assert array_of(b.get_translation()).ravel().tolist() == [4.0, 5.0, 6.0]
    model.get_camera_param().set_size(10, 20)
    assert params(model.get_camera_param())[:2] == (10, 20)
    raises_text(TypeError, "invalid null reference in method 'CameraModel_set_camera_pose', argument 2 of type "
                "'ovix::Pose3DRT const &'", model.set_camera_pose, None)


def test_camera_model_projection_matches_the_lens_model():
    model = m.CameraModel(m.CameraIntrinParamNoneLinear(*LENS))
    plane, rt = pose_of((0.3, -0.2, 0.4), (0.01, -0.02, 0.35))
    out = m.Point2fVec()
    assert model.world_plane_points_to_image(plane, point3f_vec(BOARD), out) is None
    np.testing.assert_allclose([(p.x, p.y) for p in out], project(rt, BOARD), atol=1e-3)

    # Image points back onto the plane, through each accepted point sequence.
    for kind in (m.Point2fVec, m.MultiPoint2f, m.Ring2f, m.LineString2f):
        img = point2f_seq(kind, [(p.x, p.y) for p in out])
        world = kind()
        assert model.image_points_to_world_plane(plane, img, world) is True
        np.testing.assert_allclose([(p.x, p.y) for p in world], [b[:2] for b in BOARD], atol=1e-6)
    with pytest.raises(TypeError):
        model.image_points_to_world_plane(plane, [m.Point2f(1, 2)], m.Point2fVec())

    found = m.Pose3DRT()
    assert model.compute_obj_pose(out, point3f_vec(BOARD), found) is True
    np.testing.assert_allclose(array_of(found.get_rt_matrix()), rt, atol=1e-5)
    with pytest.raises(TypeError):
        model.compute_obj_pose(out, point3f_vec(BOARD), 1)
    assert model.compute_obj_pose(point2f_seq(m.Point2fVec, [(1, 2)] * 3), point3f_vec(BOARD[:3]), found) is False


def test_camera_model_rectifies_onto_the_plane():
    model = m.CameraModel(m.CameraIntrinParamNoneLinear(*LENS))
    plane, rt = pose_of((0.1, 0.0, 0.0), (-0.04, -0.03, 0.4))
    yy, xx = np.mgrid[0:480, 0:640]
    src = (100 + 50 * np.sin(xx * 0.05) * np.cos(yy * 0.04)).astype(np.float32)
    out = m.Mat()
    assert model.image_to_world_plane(plane, mat_from(src), out, 1, m.OvSize(40, 30)) is True
    assert (out.cols, out.rows) == (40, 30)
    assert model.image_to_world_plane(plane, mat_from(src), out, 0.0005, m.OvSize(80, 60)) is True
    got = array_of(out)
    q = project(rt, [(0.0005 * 20, 0.0005 * 10, 0.0)])[0]
    assert got[10, 20] == pytest.approx(100 + 50 * math.sin(q[0] * 0.05) * math.cos(q[1] * 0.04), abs=0.3)
    assert model.image_to_world_plane(plane, mat_from(src), out, 0.001, m.OvSize(1 << 15, 1 << 15)) is False
    raises_text(TypeError, "in method 'CameraModel_image_to_world_plane', argument 5 of type 'double'",
                model.image_to_world_plane, plane, mat_from(src), out, "x", m.OvSize(4, 4))


def test_point_pair_model():
    assert m.PointPairCameraModel(True).get_calib_type() == m.PointPairCameraModel_kTranslationRotationScale
    assert m.PointPairCameraModel(7).get_calib_type() == 7
    raises_text(TypeError, count_text("new_PointPairCameraModel", 1, 2, [
        "ovix::PointPairCameraModel::PointPairCameraModel()",
        "ovix::PointPairCameraModel::PointPairCameraModel(ovix::PointPairCameraModel::PointPairCalibType)"]),
        c.new_PointPairCameraModel, 1, 2)
    model = m.PointPairCameraModel(m.PointPairCameraModel_kPerspective)
    truth = np.array([[0.08, -0.01, 4.5], [0.02, 0.07, -2.25], [1e-4, -2e-4, 1.0]])
    img = np.array([(37.0 * i + 3 * j, 29.0 * j - 2 * i) for i in range(5) for j in range(4)])
    h = (truth @ np.c_[img, np.ones(len(img))].T).T
    world = h[:, :2] / h[:, 2:]
    rms = m.OvVec1d()
    raises_text(TypeError, "in method 'PointPairCameraModel_calib', argument 4 of type 'double &'",
                model.calib, point2f_seq(m.Point2fVec, img), point2f_seq(m.Point2fVec, world), 1.0)
    rms[0] = -1.0
    assert model.calib(point2f_seq(m.Point2fVec, img), point2f_seq(m.Point2fVec, world), rms(0)) is True
    assert rms[0] < 1e-5
    np.testing.assert_allclose(array_of(model.get_model()), truth, atol=1e-6)
    out = m.MultiPoint2f()
    assert model.image_points_to_world_plane(point2f_seq(m.Point2fVec, img), out) is True
    np.testing.assert_allclose([(p.x, p.y) for p in out], world, atol=1e-4)
    assert model.set_model(mat_from(np.eye(3))) is True
    v1, v2 = model.get_model(), model.get_model()
    assert array_of(v2)[0, 0] == 1.0
    raises_text(TypeError, "invalid null reference in method 'PointPairCameraModel_set_model', argument 2 of type "
                "'ovix::Mat const &'", model.set_model, None)
    raises_text(TypeError, "in method 'PointPairCameraModel_set_calib_type', argument 2 of type "
                "'ovix::PointPairCameraModel::PointPairCalibType'", model.set_calib_type, "1")
    assert v1 is not None


def test_camera_model_pack_settings():
    pack = m.CameraModelPack()
    assert pack.is_valid() is False
    assert pack.get_calib_type() == m.kTranslationRotationScale
    assert pack.set_camera_size(640, 480) is True
    assert pack.set_camera_size(m.OvSize(320, 240)) is True
    size = pack.get_camera_size()
    size.width = 5
    assert pack.get_camera_size().width == 320
    assert (pack.get_rectify_size().width, pack.get_rectify_size().height) == (0, 0)
    assert pack.set_pixel_scale(0.001) is True
    assert pack.get_pixel_scale() == 0.001
    assert pack.set_pixel_scale(-1.0) is False
    assert pack.init_rectify_map() is False
    assert pack.rectify(m.Mat(4, 4, m.OV_8UC1), m.Mat()) is False
    iv, dv = m.OvVec2i(), cells(m.OvVec1d, 9)
    assert pack.get_nonlinear_param(iv(0), iv(1), *[v(0) for v in dv]) is False
    assert pack.get_linear_param(iv(0), iv(1), m.Mat()) is False
    raises_text(TypeError, "in method 'CameraModelPack_get_linear_param', argument 2 of type 'int &'",
                pack.get_linear_param, 1, 2, m.Mat())
    raises_text(TypeError, "invalid null reference in method 'CameraModelPack_rectify', argument 3 of type "
                "'ovix::Mat &'", pack.rectify, m.Mat(), None)
    with pytest.raises(TypeError):
        pack.image_points_to_world_plane(m.Point2fVec(), m.MultiPoint2f())
    with pytest.raises(TypeError):
        pack.set_camera_size(m.OvSize(3, 3), 1)
    world = m.Point2f()
    assert pack.image_point_to_world_plane(m.Point2f(1, 2), world) is False


def test_board_description_forms():
    def stored(board):
        ar = m.BinaryOutputArchive()
        ar.write(board)
        buf = ar.pop_buffer()
        out = bytearray(buf.byte_size())
        assert buf.dump_data(out, len(out))
        return struct.unpack("<iiiid?", bytes(out[4:]))

    assert stored(m.CalibBoardModel()) == (0, 0, 7, 7, 0.00375, False)
    assert stored(m.CalibBoardModel(0, 0, 7, 7, 1)) == (0, 0, 7, 7, 1.0, False)
    assert stored(m.CalibBoardModel(m.CalibBoardModel_kChessBoard, m.CalibBoardModel_kBlack, 9)) == \
        (3, 1, 9, 7, 0.00375, False)
    with pytest.raises(TypeError) as err:
        m.CalibBoardModel(0, 0, 7.0)
    assert str(err.value).startswith("Wrong number or type of arguments for overloaded function 'new_CalibBoardModel'")


def test_view_features():
    img = point2f_seq(m.Point2fVec, [(10, 10), (20, 10), (10, 20), (20, 20)])
    obj = point3f_vec([(0, 0, 0), (0.01, 0, 0), (0, 0.01, 0), (0.01, 0.01, 0)])
    idx = m.IntVec([3, 1, 2, 0])
    features = m.CameraViewFeatures(img, obj, idx)
    assert features.is_valid()
    assert features.get_indexs() == (3, 1, 2, 0)
    assert m.CameraViewFeatures(img, obj).get_indexs() == ()
    a, b = features.get_image_pts(), features.get_image_pts()
    assert isinstance(a, m.Point2fVec) and a is not b
    a[0] = m.Point2f(99, 99)
    assert features.get_image_pts()[0].x == 10
    assert features.estimate_pixel_scale() == pytest.approx(0.001)
    out_img, out_obj = m.Point2fVec(), m.OvPoint3fVec()
    assert features.get_features(out_img, out_obj) is None
    assert [(p.x, p.y) for p in out_img] == [(10, 10), (20, 10), (10, 20), (20, 20)]
    assert out_obj[3].x == pytest.approx(0.01)
    assert not m.CameraViewFeatures().is_valid()
    assert m.CameraViewFeatures().estimate_pixel_scale() < 0
    assert not m.CameraViewFeatures(img, point3f_vec([(0, 0, 0)])).is_valid()
    with pytest.raises(TypeError):
        m.CameraViewFeatures(img)
    with pytest.raises(TypeError):
        m.CameraViewFeatures([m.Point2f(1, 1)], obj)
