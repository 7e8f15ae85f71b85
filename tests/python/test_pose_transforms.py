"""2-D poses, Matrix3f conversions and per-element transforms against numpy 3x3 algebra."""

import math

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, count_text, mat_from, overload_text, raises_text

F = np.float32  # Point2f and Radian hold floats


def h(m):
    """The 3x3 homogeneous form of a 2x3 pose."""
    return np.vstack([m, [0, 0, 1]])


def about(lin, cx, cy):
    t = np.eye(3)
    t[:2, :2] = lin
    t[:2, 2] = [cx, cy] - lin @ [cx, cy]
    return t


def rot(a):
    a = float(F(a))
    return np.array([[math.cos(a), -math.sin(a)], [math.sin(a), math.cos(a)]])


def refl(dx, dy):
    d = np.array([dx, dy], float) / math.hypot(dx, dy)
    return 2 * np.outer(d, d) - np.eye(2)


def slant(ax, ay):
    return np.array([[1, math.tan(float(F(ax)))], [math.tan(float(F(ay))), 1]])


POSE = np.array([[0.8, -0.3, 12.5], [0.4, 1.2, -7.0]])
OTHER = np.array([[1.1, 0.2, -3.0], [-0.5, 0.9, 4.0]])
pt, rad = P.Point2f, P.Radian

# function, arguments between the input pose and the result, the expected 3x3 result from P (3x3)
CASES = [
    ("pose2d_translate", (3, -2.5), lambda p: about(np.eye(2), 0, 0) @ np.array([[1, 0, 3], [0, 1, -2.5], [0, 0, 1]]) @ p),
    ("pose2d_translate_local", (3, -2.5), lambda p: p @ np.array([[1, 0, 3], [0, 1, -2.5], [0, 0, 1]])),
    ("pose2d_rotate", (pt(4, 5), rad(0.7)), lambda p: about(rot(0.7), 4, 5) @ p),
    ("pose2d_rotate_local", (rad(-0.4),), lambda p: p @ about(rot(-0.4), 0, 0)),
    ("pose2d_scale", (pt(2, -1), 1.5, 0.5), lambda p: about(np.diag([1.5, 0.5]), 2, -1) @ p),
    ("pose2d_scale_local", (2, 3), lambda p: p @ np.diag([2.0, 3.0, 1.0])),
    ("pose2d_slant", (pt(1, 2), rad(0.3), rad(-0.2)), lambda p: about(slant(0.3, -0.2), 1, 2) @ p),
    ("pose2d_slant_local", (rad(0.1), rad(0.25)), lambda p: p @ about(slant(0.1, 0.25), 0, 0)),
    ("pose2d_reflect", (pt(1, 1), pt(4, 3)), lambda p: about(refl(3, 2), 1, 1) @ p),
    ("pose2d_reflect_local", (pt(0, 2),), lambda p: p @ about(refl(0, 2), 0, 0)),
]


@pytest.mark.parametrize("name,args,want", CASES, ids=[c[0] for c in CASES])
def test_pose_operations_against_numpy(name, args, want):
    res = P.Mat()
    assert getattr(P, name)(mat_from(POSE), *args, res) is True
    assert res.type() == P.OV_64FC1
    np.testing.assert_allclose(array_of(res), want(h(POSE))[:2], rtol=1e-12, atol=1e-12)
    same = mat_from(POSE)  # the input matrix as the result
    assert getattr(P, name)(same, *args, same)
    np.testing.assert_allclose(array_of(same), want(h(POSE))[:2], rtol=1e-12, atol=1e-12)
    for bad in (POSE.astype(np.float32), np.eye(3)):  # not a 2x3 OV_64FC1 pose
        untouched = mat_from(OTHER)
        assert getattr(P, name)(mat_from(bad), *args, untouched) is False
        np.testing.assert_array_equal(array_of(untouched), OTHER)


def test_compose_invert_and_their_refusals():
    res = P.Mat()
    assert P.pose2d_compose(mat_from(POSE), mat_from(OTHER), res)
    np.testing.assert_allclose(array_of(res), (h(POSE) @ h(OTHER))[:2], rtol=1e-12)
    assert P.pose2d_invert(mat_from(POSE), res)
    np.testing.assert_allclose(array_of(res), np.linalg.inv(h(POSE))[:2], rtol=1e-12)
    assert P.pose2d_compose(mat_from(POSE), res, res)  # right and result one matrix
    np.testing.assert_allclose(array_of(res), np.eye(2, 3), atol=1e-12)
    assert P.pose2d_compose(mat_from(POSE), mat_from(np.eye(3)), res) is False
    assert P.pose2d_invert(mat_from(np.array([[1.0, 2, 3], [2, 4, 5]])), res) is False  # singular
    assert P.pose2d_reflect(mat_from(POSE), pt(2, 2), pt(2, 2), res) is False
    assert P.pose2d_reflect_local(mat_from(POSE), pt(0, 0), res) is False


def test_pose_single_wrapper_errors():
    src, res = mat_from(POSE), P.Mat()
    raises_text(TypeError, "pose2d_invert expected 2 arguments, got 3", P.pose2d_invert, src, res, res)
    raises_text(TypeError, "pose2d_scale expected 5 arguments, got 4", P.pose2d_scale, src, pt(0, 0), 1, res)
    raises_text(TypeError, "in method 'pose2d_translate', argument 2 of type 'double'", P.pose2d_translate, src,
                "1", 2, res)
    raises_text(TypeError, "in method 'pose2d_rotate', argument 3 of type 'meridex::geometry::Radian const &'",
                P.pose2d_rotate, src, pt(0, 0), 0.5, res)
    raises_text(TypeError, "invalid null reference in method 'pose2d_compose', argument 3 of type 'ovix::Mat &'",
                P.pose2d_compose, src, src, None)
    raises_text(TypeError, "in method 'pose2d_compose', argument 1 of type 'ovix::Mat const &'", P.pose2d_compose,
                pt(0, 0), None, res)  # only the first wrong argument is reported
    raises_text(TypeError, "in method 'pose2d_slant', argument 2 of type 'meridex::geometry::Point2f const &'",
                P.pose2d_slant, src, P.Point2i(0, 0), rad(0), rad(0), res)
    assert P.pose2d_translate(src, 1, True, res)  # ints and bools pass as doubles
    np.testing.assert_allclose(array_of(res), (np.array([[1, 0, 1], [0, 1, 1], [0, 0, 1]]) @ h(POSE))[:2])


# --- Matrix3f conversions ------------------------------------------------------------------------

def same_matrix(m, values):
    """Matrix3f's own (tolerant) comparison with the nine values."""
    return m == P.Matrix3f(*np.asarray(values, np.float64).ravel().tolist())


def test_matrix3f_round_trips():
    vals = np.array([[1.5, -2, 3.25], [0.5, 4, -6], [0.001, 0.002, 1]], np.float32)
    m3 = P.Matrix3f(*vals.ravel().tolist())
    res = P.Mat()
    assert P.geometry_matrix3f_to_mat(m3, res) is True  # two arguments: the 3x3 form
    assert res.type() == P.OV_64FC1
    np.testing.assert_array_equal(array_of(res), vals)
    assert P.geometry_matrix3f_to_mat(m3, res, False)
    np.testing.assert_array_equal(array_of(res), vals[:2])
    back = P.Matrix3f()
    for mat, want in [(vals.astype(np.float64), vals), (vals[:2].astype(np.float32),
                                                        np.vstack([vals[:2], [[0, 0, 1]]]))]:
        assert P.mat_to_geometry_matrix3f(mat_from(mat), back) is True
        assert same_matrix(back, want)
    for bad in (np.eye(4), np.eye(3, dtype=np.int32), np.array([[1e300, 0, 0], [0, 1, 0]]), np.eye(3)[:1]):
        assert P.mat_to_geometry_matrix3f(mat_from(bad), back) is False
        assert same_matrix(back, np.vstack([vals[:2], [[0, 0, 1]]]))  # untouched


def test_matrix3f_conversion_errors():
    m3, res = P.Matrix3f(), P.Mat()
    name = "geometry_matrix3f_to_mat"
    ps = ["ovix::geometry_matrix3f_to_mat(meridex::geometry::Matrix3f const &,ovix::Mat &,bool)",
          "ovix::geometry_matrix3f_to_mat(meridex::geometry::Matrix3f const &,ovix::Mat &)"]
    for args in [(m3, res, 1), (m3, res, 0), (m3,), (res, res), (m3, None)]:
        raises_text(TypeError, overload_text(name, ps), P.geometry_matrix3f_to_mat, *args)
    raises_text(TypeError, count_text(name, 3, 4, ps), P.geometry_matrix3f_to_mat, m3, res, True, True)
    raises_text(TypeError, "mat_to_geometry_matrix3f expected 2 arguments, got 3", P.mat_to_geometry_matrix3f,
                res, m3, m3)
    text = "in method 'mat_to_geometry_matrix3f', argument 2 of type 'meridex::geometry::Matrix3f &'"
    raises_text(TypeError, "invalid null reference " + text, P.mat_to_geometry_matrix3f, res, None)
    raises_text(TypeError, text, P.mat_to_geometry_matrix3f, res, res)


# --- transform, perspective_transform ------------------------------------------------------------

@pytest.mark.parametrize("cn,rows,shift,dtype", [(2, 2, True, np.float32), (2, 2, False, np.float64),
                                                 (3, 3, True, np.float32), (1, 3, True, np.float64),
                                                 (4, 1, False, np.float32), (3, 4, False, np.uint8),
                                                 (2, 3, True, np.int16)])
def test_transform_against_numpy(cn, rows, shift, dtype):
    rng = np.random.default_rng(cn * 10 + rows)
    a = (rng.random((7, 5, cn)) * 100).astype(dtype)
    m = rng.random((rows, cn + shift)) * 2 - 0.5
    dst = P.Mat()
    assert P.transform(mat_from(a if cn > 1 else a[..., 0]), dst, mat_from(m)) is None
    want = np.einsum("rc,yxc->yxr", m[:, :cn], a.astype(np.float64)) + (m[:, cn] if shift else 0)
    got = array_of(dst).reshape(7, 5, rows)
    assert dst.depth() == mat_from(a).depth()
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        np.testing.assert_array_equal(got, np.clip(np.rint(want), info.min, info.max))
    else:
        np.testing.assert_allclose(got, want, rtol=1e-6 if dtype == np.float32 else 1e-12)


@pytest.mark.parametrize("cn,dtype", [(2, np.float32), (2, np.float64), (3, np.float64)])
def test_perspective_transform_against_numpy(cn, dtype):
    rng = np.random.default_rng(cn)
    a = (rng.random((4, 6, cn)) * 50).astype(dtype)
    m = rng.random((cn + 1, cn + 1)) + np.eye(cn + 1)
    a[0, 0] = 0
    m[cn, :cn] = [0.01] * cn
    m[cn, cn] = 0  # the point (0, 0[, 0]) goes to infinity
    dst = P.Mat()
    assert P.perspective_transform(mat_from(a), dst, mat_from(m)) is None
    hom = np.einsum("rc,yxc->yxr", m[:, :cn], a.astype(np.float64)) + m[:, cn]
    w = hom[..., cn:]
    want = hom[..., :cn] / np.where(w == 0, np.inf, w)
    got = array_of(dst)
    assert got.dtype == dtype and got.shape == a.shape
    np.testing.assert_allclose(got, want, rtol=1e-5 if dtype == np.float32 else 1e-12)
    assert (got[0, 0] == 0).all()


def test_point_transform_refusals_and_texts():
    pts, dst = mat_from(np.zeros((3, 1, 2), np.float32)), P.Mat()
    for f, m in [(P.transform, np.eye(2, 4)), (P.transform, np.eye(5, 3)), (P.perspective_transform, np.eye(2, 3)),
                 (P.perspective_transform, np.eye(4))]:
        with pytest.raises(Exception):
            f(pts, dst, mat_from(m))
    with pytest.raises(Exception):
        P.perspective_transform(mat_from(np.zeros((3, 1, 2), np.int32)), dst, mat_from(np.eye(3)))
    for name in ("transform", "perspective_transform"):
        f = getattr(P, name)
        raises_text(TypeError, "in method '%s', argument 3 of type 'ovix::Mat const &'" % name, f, pts, dst,
                    [[1, 0], [0, 1]])
        raises_text(TypeError, "%s expected 3 arguments, got 2" % name, f, pts, dst)
        raises_text(TypeError, "invalid null reference in method '%s', argument 2 of type 'ovix::Mat &'" % name, f,
                    pts, None, pts)
