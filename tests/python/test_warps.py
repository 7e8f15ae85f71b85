"""Geometric transforms against numpy written out in the test and scipy.ndimage."""

import math

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, count_text, mat_from, overload_text

ndimage = pytest.importorskip("scipy.ndimage")

RESIZE_PROTOS = [
    "ovix::resize(ovix::Mat const &,ovix::Mat &,ovix::Size,double,double,ovix::InterMethod)",
    "ovix::resize(ovix::Mat const &,ovix::Mat &,ovix::Size,double,double)",
    "ovix::resize(ovix::Mat const &,ovix::Mat &,ovix::Size,double)",
    "ovix::resize(ovix::Mat const &,ovix::Mat &,ovix::Size)",
]
WARP_TAIL = ["ovix::Mat const &,ovix::Mat &,ovix::Mat const &,ovix::Size,ovix::InterMethod,ovix::BorderTypes,"
             "ovix::Scalar const &", "ovix::Mat const &,ovix::Mat &,ovix::Mat const &,ovix::Size,ovix::InterMethod,"
             "ovix::BorderTypes", "ovix::Mat const &,ovix::Mat &,ovix::Mat const &,ovix::Size,ovix::InterMethod",
             "ovix::Mat const &,ovix::Mat &,ovix::Mat const &,ovix::Size"]


def noise(shape, dtype, seed=0):
    rng = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.integer):
        return rng.integers(0, 256, shape).astype(dtype)
    return (rng.random(shape) * 200 - 100).astype(dtype)


def to_depth(v, dtype):
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        return np.clip(np.rint(v), info.min, info.max).astype(dtype)
    return v.astype(dtype)


def axis_weights(slen, dlen, method):
    """(dlen, slen) matrix of the weights of a resize along one axis, pixel centres at integers."""
    w = np.zeros((dlen, slen))
    inv = slen / dlen
    for d in range(dlen):
        c = (d + 0.5) * inv - 0.5
        if method == P.kInterNearest:
            w[d, min(int(math.floor((d + 0.5) * inv)), slen - 1)] = 1
        elif method == P.kInterLinear:
            f = math.floor(c)
            for i, wt in ((f, 1 - (c - f)), (f + 1, c - f)):
                w[d, min(max(i, 0), slen - 1)] += wt
    return w


def resize_ref(a, dh, dw, method):
    if method == P.kInterArea:  # integer factors: block sums divided once
        ky, kx = a.shape[0] // dh, a.shape[1] // dw
        sums = a.astype(np.float64).reshape((dh, ky, dw, kx) + a.shape[2:]).sum(axis=(1, 3))
        return to_depth(sums / (ky * kx), a.dtype)
    wy = axis_weights(a.shape[0], dh, method)
    wx = axis_weights(a.shape[1], dw, method)
    out = np.einsum("yr,rc...->yc...", wy, a.astype(np.float64))
    return to_depth(np.einsum("xc,yc...->yx...", wx, out), a.dtype)


@pytest.mark.parametrize("shape,dsize,method", [
    ((37, 53), (20, 31), P.kInterNearest),
    ((20, 31, 3), (37, 53), P.kInterNearest),
    ((37, 53), (20, 31), P.kInterLinear),
    ((16, 24, 3), (64, 96), P.kInterLinear),
    ((20, 31, 3), (41, 45), P.kInterLinear),
    ((64, 96, 3), (16, 24), P.kInterArea),
    ((60, 90), (20, 45), P.kInterArea),
])
@pytest.mark.parametrize("dtype", [np.uint8, np.float32])
def test_resize_against_the_pixel_centre_mapping(shape, dsize, method, dtype):
    a = noise(shape, dtype)
    dst = P.Mat()
    assert P.resize(mat_from(a), dst, P.OvSize(dsize[1], dsize[0]), 0, 0, method) is True
    got, want = array_of(dst), resize_ref(a, dsize[0], dsize[1], method)
    assert got.shape == want.shape
    if dtype == np.uint8 and method == P.kInterLinear:
        # float sums against double sums: a rounding step apart at most, and rarely
        assert np.abs(got.astype(int) - want).max() <= 1 and (got == want).mean() > 0.99
    elif dtype == np.uint8:
        np.testing.assert_array_equal(got, want)
    else:
        np.testing.assert_allclose(got, want, rtol=1e-5, atol=1e-4)


def test_resize_by_scales_and_cubic_reproduces_quadratics():
    y, x = np.mgrid[0:40, 0:50].astype(np.float64)
    a = (0.02 * x * x + 0.03 * y * y - 0.01 * x * y).astype(np.float32)
    dst = P.Mat()
    assert P.resize(mat_from(a), dst, P.OvSize(), 1.6, 1.3, P.kInterCubic)
    got = array_of(dst)
    assert got.shape == (52, 80)
    yy, xx = np.mgrid[0:52, 0:80].astype(np.float64)
    sx, sy = (xx + 0.5) * 50 / 80 - 0.5, (yy + 0.5) * 40 / 52 - 0.5
    want = 0.02 * sx * sx + 0.03 * sy * sy - 0.01 * sx * sy
    np.testing.assert_allclose(got[3:-3, 3:-3], want[3:-3, 3:-3], rtol=1e-4, atol=1e-3)


def test_resize_defaults_and_dispatch():
    src = mat_from(noise((8, 8), np.uint8))
    dst = P.Mat()
    assert P.resize(src, dst, P.OvSize(4, 4)) and array_of(dst).shape == (4, 4)
    assert P.resize(src, dst, P.OvSize(), 0.5, 0.25) and array_of(dst).shape == (2, 4)
    with pytest.raises(Exception):  # 0.5 in x, 0.0 in y: no size
        P.resize(src, dst, P.OvSize(), 0.5)
    assert P.resize(src, dst, P.OvSize(), True, 2) and array_of(dst).shape == (16, 8)
    for args in [(), (src, dst), (src, dst, None), (src, dst, P.Size2i(2, 2)),
                 (src, dst, P.OvSize(2, 2), 0.5, 0.5, 1.0),
                 (src, dst, P.OvSize(2, 2), 0.5, 0.5, 2 ** 31), (src, dst, P.OvSize(2, 2), np.int64(1))]:
        with pytest.raises(TypeError) as err:
            P.resize(*args)
        assert str(err.value) == overload_text("resize", RESIZE_PROTOS)
    with pytest.raises(TypeError) as err:
        P.resize(src, dst, P.OvSize(2, 2), 0.5, 0.5, 1, 1)
    assert str(err.value) == count_text("resize", 6, 7, RESIZE_PROTOS)
    assert P.resize(src, dst, P.OvSize(2, 2), np.float64(0.5))
    with pytest.raises(Exception):  # an unknown method reaches the library, which refuses it
        P.resize(src, dst, P.OvSize(2, 2), 0.5, 0.5, 42)


def affine_to_scipy(m):
    """scipy's (row, col) output-to-input matrix and offset for a source-to-destination 2x3 m."""
    a = np.linalg.inv(np.vstack([m, [0, 0, 1]]))
    return np.array([[a[1, 1], a[1, 0]], [a[0, 1], a[0, 0]]]), np.array([a[1, 2], a[0, 2]]), a




@pytest.mark.parametrize("method,order", [(P.kInterNearest, 0), (P.kInterLinear, 1), (P.kInterCubic, 3)])
def test_warp_affine_against_scipy(method, order):
    h, w = 48, 64
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    a = noise((h, w), np.float32) if order < 3 else (0.02 * x * x + 0.01 * y * y + 0.03 * x * y).astype(np.float32)
    ang = 0.3
    m = np.array([[1.1 * math.cos(ang), -math.sin(ang), 9.3], [math.sin(ang), 0.9 * math.cos(ang), -7.7]])
    dst = P.Mat()
    assert P.warp_affine(mat_from(a), dst, mat_from(m), P.OvSize(w, h), method)
    got = array_of(dst)
    mat, off, inv = affine_to_scipy(m)
    want = ndimage.affine_transform(a.astype(np.float64), mat, offset=off, order=order, mode="nearest")
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    sx = inv[0, 0] * xx + inv[0, 1] * yy + inv[0, 2]
    sy = inv[1, 0] * xx + inv[1, 1] * yy + inv[1, 2]
    margin = 8 if order == 3 else 1
    inside = (sx >= margin) & (sx <= w - 1 - margin) & (sy >= margin) & (sy <= h - 1 - margin)
    assert inside.sum() > 500
    np.testing.assert_allclose(got[inside], want[inside], rtol=1e-4, atol=1e-3 if order < 3 else 2e-2)
    # the four-argument call is the seven-argument call with the defaults
    dst7 = P.Mat()
    assert P.warp_affine(mat_from(a), dst, mat_from(m), P.OvSize(w, h))
    assert P.warp_affine(mat_from(a), dst7, mat_from(m), P.OvSize(w, h), P.kInterLinear, P.kBorderConstant,
                         P.OvScalar(0, 0, 0, 0))
    np.testing.assert_array_equal(array_of(dst), array_of(dst7))


@pytest.mark.parametrize("method", [P.kInterNearest, P.kInterLinear])
@pytest.mark.parametrize("border", [P.kBorderConstant, P.kBorderReflect101, P.kBorderWrap])
def test_warp_affine_one_channel_equals_the_first_channel_of_three(method, border):
    # one-channel rotations (whose rows run in blocks where the map allows) against the first
    # channel of the same three-channel warps, and 8-bit linear taps within one of the float taps
    h, w = 67, 93
    rgb = noise((h, w, 3), np.uint8, seed=4)
    value = P.OvScalar(7, 8, 9, 0)
    for ang, scale in [(0.3, 1.0), (-0.3, 1.0), (0.05, 0.9), (math.pi / 4, 1.0), (1.2, 1.6)]:
        c, s = scale * math.cos(ang), scale * math.sin(ang)
        m = mat_from(np.array([[c, -s, 12.5], [s, c, -20.25]]))
        one, three, ref = P.Mat(), P.Mat(), P.Mat()
        assert P.warp_affine(mat_from(rgb[:, :, 0]), one, m, P.OvSize(w - 4, h + 3), method, border, value)
        assert P.warp_affine(mat_from(rgb), three, m, P.OvSize(w - 4, h + 3), method, border, value)
        np.testing.assert_array_equal(array_of(one), array_of(three)[:, :, 0], err_msg=str(ang))
        assert P.warp_affine(mat_from(rgb[:, :, 0].astype(np.float32)), ref, m, P.OvSize(w - 4, h + 3), method,
                             border, value)
        diff = np.abs(array_of(one).astype(np.float64) - np.round(array_of(ref)))
        assert diff.max() <= (1 if method == P.kInterLinear else 0), ang


@pytest.mark.parametrize("method", [P.kInterNearest, P.kInterLinear])
def test_warp_affine_of_a_view_with_a_4096_byte_step_equals_that_of_its_copy(method):
    # a one-channel view into rows of 4096 bytes (rows that share the cache's sets, read through
    # copies of tiles by steep rotations) against its continuous copy
    parent = mat_from(noise((260, 4096), np.uint8, seed=9))
    view = P.Mat(parent, P.OvRect(5, 2, 1200, 250))
    copy = mat_from(array_of(view))
    for ang, scale, border in [(0.3, 1.0, P.kBorderConstant), (0.3, 0.8, P.kBorderReflect101), (-0.7, 1.2, P.kBorderReflect),
                               (1.9, 0.9, P.kBorderReplicate), (0.12, 1.0, P.kBorderWrap)]:
        c, s = scale * math.cos(ang), scale * math.sin(ang)
        m = mat_from(np.array([[c, -s, 600 - (c * 550 - s * 100)], [s, c, 125 - (s * 550 + c * 100)]]))
        got, want = P.Mat(), P.Mat()
        assert P.warp_affine(view, got, m, P.OvSize(1100, 200), method, border, P.OvScalar(9, 0, 0, 0))
        assert P.warp_affine(copy, want, m, P.OvSize(1100, 200), method, border, P.OvScalar(9, 0, 0, 0))
        np.testing.assert_array_equal(array_of(got), array_of(want), err_msg=str(ang))


def test_warp_perspective_against_the_projective_mapping():
    h, w = 40, 50
    a = noise((h, w, 3), np.uint8, seed=3)
    m = np.array([[0.9, 0.1, 3.0], [-0.05, 1.05, 2.0], [0.0008, -0.0005, 1.0]])
    dst = P.Mat()
    assert P.warp_perspective(mat_from(a), dst, mat_from(m), P.OvSize(w, h), P.kInterLinear)
    got = array_of(dst)
    inv = np.linalg.inv(m)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    hw = inv[2, 0] * xx + inv[2, 1] * yy + inv[2, 2]
    sx = (inv[0, 0] * xx + inv[0, 1] * yy + inv[0, 2]) / hw
    sy = (inv[1, 0] * xx + inv[1, 1] * yy + inv[1, 2]) / hw
    want = np.stack([ndimage.map_coordinates(a[..., c].astype(np.float64), [sy, sx], order=1, mode="nearest")
                     for c in range(3)], axis=-1)
    inside = (sx >= 0) & (sx <= w - 1) & (sy >= 0) & (sy <= h - 1)
    assert inside.sum() > 1000
    assert np.abs(got[inside].astype(int) - np.rint(want[inside])).max() <= 1
    # outside the source the constant border value is read
    outside = (sx < -1) | (sx > w) | (sy < -1) | (sy > h)
    assert outside.sum() > 0
    assert (got[outside] == 0).all()


def test_warp_dispatch_texts():
    src, dst, m = mat_from(noise((4, 4), np.uint8)), P.Mat(), mat_from(np.eye(2, 3))
    for name in ("warp_affine", "warp_perspective"):
        f = getattr(P, name)
        protos = ["ovix::%s(%s)" % (name, t) for t in WARP_TAIL]
        for args in [(src, dst, m), (src, None, m, P.OvSize(4, 4)), (src, dst, m, P.OvSize(4, 4), 1.0),
                     (src, dst, m, P.OvSize(4, 4), 1, 0, P.OvVec4d())]:
            with pytest.raises(TypeError) as err:
                f(*args)
            assert str(err.value) == overload_text(name, protos)
        with pytest.raises(TypeError) as err:
            f(src, dst, m, P.OvSize(4, 4), 1, 0, P.OvScalar(), 1)
        assert str(err.value) == count_text(name, 7, 8, protos)
    assert P.warp_affine(src, dst, m, P.OvSize(4, 4), True)
    np.testing.assert_array_equal(array_of(dst), array_of(src))
    with pytest.raises(Exception):
        P.warp_affine(src, dst, mat_from(np.zeros((2, 3))), P.OvSize(4, 4))  # singular


MODES = {P.kBorderReplicate: "nearest", P.kBorderReflect: "reflect", P.kBorderWrap: "grid-wrap",
         P.kBorderReflect101: "mirror", P.kBorderConstant: "grid-constant"}


@pytest.mark.parametrize("border", list(MODES))
@pytest.mark.parametrize("order", [0, 1])
@pytest.mark.parametrize("pairs", [False, True])
def test_remap_against_map_coordinates(border, order, pairs):
    h, w = 30, 40
    a = noise((h, w), np.float32, seed=5)
    rng = np.random.default_rng(9)
    mx = (rng.random((25, 35)) * (w + 10) - 5).astype(np.float32)
    my = (rng.random((25, 35)) * (h + 10) - 5).astype(np.float32)
    dst = P.Mat()
    method = P.kInterNearest if order == 0 else P.kInterLinear
    if pairs:
        ok = P.remap(mat_from(a), dst, mat_from(np.dstack([mx, my])), P.Mat(), method, border, P.OvScalar(7))
    else:
        ok = P.remap(mat_from(a), dst, mat_from(mx), mat_from(my), method, border, P.OvScalar(7))
    assert ok is True
    got = array_of(dst)
    want = ndimage.map_coordinates(a.astype(np.float64), [my.astype(np.float64), mx.astype(np.float64)],
                                   order=order, mode=MODES[border], cval=7.0)
    np.testing.assert_allclose(got, want, rtol=1e-4, atol=1e-3)


def test_remap_transparent_keeps_pixels_without_source_and_refuses_area_and_in_place():
    a = noise((10, 10), np.uint8)
    src = mat_from(a)
    mx = np.tile(np.arange(10, dtype=np.float32) * 2, (10, 1))
    my = np.tile(np.arange(10, dtype=np.float32)[:, None], (1, 10))
    dst = mat_from(np.full((10, 10), 99, np.uint8))
    assert P.remap(src, dst, mat_from(mx), mat_from(my), P.kInterNearest, P.kBorderTransparent)
    got = array_of(dst)
    np.testing.assert_array_equal(got[:, :5], a[:, 0:10:2])
    assert (got[:, 5:] == 99).all()
    with pytest.raises(Exception):
        P.remap(src, dst, mat_from(mx), mat_from(my), P.kInterArea)
    with pytest.raises(Exception):
        P.remap(src, src, mat_from(mx), mat_from(my))
    with pytest.raises(TypeError):
        P.remap(src, dst, mat_from(mx), None)


PADS = {P.kBorderConstant: "constant", P.kBorderReplicate: "edge", P.kBorderReflect: "symmetric",
        P.kBorderWrap: "wrap", P.kBorderReflect101: "reflect"}


@pytest.mark.parametrize("border", list(PADS))
@pytest.mark.parametrize("shape,dtype", [((7, 9), np.uint8), ((6, 5, 3), np.float32), ((5, 4, 2), np.int16)])
def test_copy_make_border_against_numpy_pad(border, shape, dtype):
    a = noise(shape, dtype)
    t, b, l, r = 3, 2, 4, 1
    dst = P.Mat()
    assert P.copy_make_border(mat_from(a), dst, t, b, l, r, border, P.OvScalar(5, 6, 7)) is None
    widths = ((t, b), (l, r)) + (((0, 0),) if a.ndim == 3 else ())
    if border == P.kBorderConstant:
        want = np.pad(a, widths, mode="constant")
        fill = np.array([5, 6, 7][:a.shape[2]] if a.ndim == 3 else 5, dtype)
        mask = np.ones(want.shape[:2], bool)
        mask[t:t + a.shape[0], l:l + a.shape[1]] = False
        want[mask] = fill
    else:
        want = np.pad(a, widths, mode=PADS[border])
    np.testing.assert_array_equal(array_of(dst), want)


def test_copy_make_border_of_a_region_reads_its_parent_unless_isolated():
    a = noise((12, 14), np.uint8)
    parent = mat_from(a)
    roi = P.Mat(parent, P.OvRect(3, 4, 6, 5))  # x, y, width, height
    dst = P.Mat()
    P.copy_make_border(roi, dst, 2, 5, 4, 7, P.kBorderReplicate)
    # parent rows 2..13 and columns -1..15, the parts beyond the parent replicated from its edge
    # (padding the parent by the margins shifts its row r to r + 2 and its column c to c + 4)
    full = np.pad(a, ((2, 5), (4, 7)), mode="edge")[2 + 2:14 + 2, -1 + 4:16 + 4]
    np.testing.assert_array_equal(array_of(dst), full)
    P.copy_make_border(roi, dst, 2, 5, 4, 7, P.kBorderReplicate | P.kBorderIsolated)
    np.testing.assert_array_equal(array_of(dst), np.pad(a[4:9, 3:9], ((2, 5), (4, 7)), mode="edge"))


def test_copy_make_border_dispatch():
    src, dst = mat_from(noise((3, 3), np.uint8)), P.Mat()
    head = "ovix::copy_make_border(ovix::Mat const &,ovix::Mat &,int,int,int,int,ovix::BorderTypes"
    protos = [head + ",ovix::Scalar const &)", head + ")"]
    for args in [(src, dst, 1.0, 1, 1, 1, 0), (src, dst, 1, 1, 1, 1, 0, P.OvVec4d()), (src, dst, 1, 1, 1, 1)]:
        with pytest.raises(TypeError) as err:
            P.copy_make_border(*args)
        assert str(err.value) == overload_text("copy_make_border", protos)
    P.copy_make_border(src, dst, True, 0, 0, 0, P.kBorderConstant)
    assert array_of(dst).shape == (4, 3) and (array_of(dst)[0] == 0).all()


@pytest.mark.parametrize("cn,ptype", [(1, -1), (3, -1), (1, 5)])
def test_get_rect_sub_pix_against_bilinear_sampling(cn, ptype):
    a = noise((20, 30, cn) if cn > 1 else (20, 30), np.uint8)
    centre = P.OvPoint2f(3.3, 15.7)
    patch = P.Mat()
    P.get_rect_sub_pix(mat_from(a), P.OvSize(9, 7), centre, patch, ptype)
    yy, xx = np.mgrid[0:7, 0:9].astype(np.float64)
    sx, sy = xx + np.float32(3.3) - 4, yy + np.float32(15.7) - 3
    planes = a[..., None] if cn == 1 else a
    want = np.stack([ndimage.map_coordinates(planes[..., c].astype(np.float64), [sy, sx], order=1, mode="nearest")
                     for c in range(cn)], axis=-1)
    want = want[..., 0] if cn == 1 else want
    got = array_of(patch)
    if ptype == 5:
        assert got.dtype == np.float32
        np.testing.assert_allclose(got, want, atol=1e-3)
    else:
        np.testing.assert_array_equal(got, np.rint(want).astype(np.uint8))
    assert (centre.x, centre.y) == (np.float32(3.3), np.float32(15.7))
    with pytest.raises(Exception):
        P.get_rect_sub_pix(mat_from(a), P.OvSize(3, 3), P.OvPoint2f(-1, 2), patch)


def pvec(points):
    return P.Point2fVec([P.Point2f(x, y) for x, y in points])


def test_get_affine_mat_against_solve():
    src, dst = [(1, 2), (10, 3), (4, 12)], [(5, 5), (20, 9), (2, 25)]
    m = P.Mat()
    assert P.get_affine_mat(pvec(src), pvec(dst), m) is True
    a = np.array([[x, y, 1] for x, y in src], float)
    want = np.linalg.solve(a, np.array(dst, float)).T
    np.testing.assert_allclose(array_of(m), want, rtol=1e-9, atol=1e-9)
    assert not P.get_affine_mat(pvec([(0, 0), (1, 1), (2, 2)]), pvec(dst), m)
    assert not P.get_affine_mat(pvec(src[:2]), pvec(dst[:2]), m)
    # a Ring2f passes for the point vector
    ring = P.Ring2f()
    for x, y in src:
        ring.append(P.Point2f(x, y))
    assert P.get_affine_mat(ring, pvec(dst), m)
    np.testing.assert_allclose(array_of(m), want, rtol=1e-6, atol=1e-6)
    # point and direction pairs: a rigid motion
    assert P.get_affine_mat(P.Point2f(3, 4), P.Radian(0.2), P.Point2f(10, -2), P.Radian(1.0), m)
    r = array_of(m)
    np.testing.assert_allclose(r @ [3, 4, 1], [10, -2], atol=1e-5)
    np.testing.assert_allclose(r[:, :2] @ [math.cos(0.2), math.sin(0.2)], [math.cos(1.0), math.sin(1.0)], atol=1e-6)
    with pytest.raises(TypeError):
        P.get_affine_mat(pvec(src), pvec(dst), m, m)


def test_get_perspective_mat_against_solve():
    src, dst = [(0, 0), (10, 0), (10, 8), (0, 8)], [(1, 2), (12, 1), (11, 10), (0, 9)]
    m = P.Mat()
    assert P.get_perspective_mat(pvec(src), pvec(dst), m) is True
    rows, rhs = [], []
    for (x, y), (u, v) in zip(src, dst):
        rows += [[x, y, 1, 0, 0, 0, -x * u, -y * u], [0, 0, 0, x, y, 1, -x * v, -y * v]]
        rhs += [u, v]
    want = np.append(np.linalg.solve(np.array(rows, float), np.array(rhs, float)), 1).reshape(3, 3)
    np.testing.assert_allclose(array_of(m), want, rtol=1e-9, atol=1e-9)
    assert not P.get_perspective_mat(pvec([(0, 0), (1, 0), (2, 0), (0, 5)]), pvec(dst), m)
    with pytest.raises(TypeError) as err:
        P.get_perspective_mat(pvec(src), pvec(dst), None)
    assert str(err.value) == "invalid null reference in method 'get_perspective_mat', argument 3 of type 'ovix::Mat &'"


def test_get_rotation_mat2d():
    m = P.get_rotation_mat2d(P.Point2f(5, 7), P.Radian(math.pi / 2), 2)
    r = array_of(m)
    assert r.shape == (2, 3) and r.dtype == np.float64
    np.testing.assert_allclose(r @ [5, 7, 1], [5, 7], atol=1e-9)  # the centre stays
    np.testing.assert_allclose(r @ [6, 7, 1], [5, 5], atol=1e-9)  # +x turns to -y (counter-clockwise on screen)
    with pytest.raises(TypeError) as err:
        P.get_rotation_mat2d(P.Point2f(5, 7), 0.5, 1.0)
    assert str(err.value) == "in method 'get_rotation_mat2d', argument 2 of type 'meridex::geometry::Radian const &'"
    with pytest.raises(TypeError) as err:
        P.get_rotation_mat2d(P.Point2f(5, 7), P.Radian(0))
    assert str(err.value) == "get_rotation_mat2d expected 3 arguments, got 2"


def test_get_affine_mat_3d_against_solve():
    rng = np.random.default_rng(4)
    a = np.array([[1.1, 0.2, -0.3, 4], [0.1, 0.9, 0.4, -2], [-0.2, 0.3, 1.2, 7]])
    src = rng.random((12, 3)) * 100 - 50
    dst = src @ a[:, :3].T + a[:, 3]
    dst[3] += [0, 40, 0]  # one outlier
    m = P.Mat()
    keep = np.arange(12) != 3
    assert P.get_affine_mat_3d(mat_from(src[keep]), mat_from(dst[keep]), m) is True
    hom = np.hstack([src[keep], np.ones((11, 1))])
    want = np.linalg.lstsq(hom, dst[keep], rcond=None)[0].T
    np.testing.assert_allclose(array_of(m), want, atol=1e-9)
    mask = P.BoolVec()
    vs = P.OvPoint3dVec([P.OvPoint3d(*p) for p in src])
    vd = P.OvPoint3dVec([P.OvPoint3d(*p) for p in dst])
    assert P.get_affine_mat_3d(vs, vd, m, 0.5, mask) is True
    np.testing.assert_allclose(array_of(m), a, atol=1e-9)
    assert list(mask) == list(keep)
    protos = str(pytest.raises(TypeError, P.get_affine_mat_3d).value)
    for args in [(vs, vd, m, 0.5, None), (vs, vd, m, 0.5, mask, 10.0), (vs, vd, m, 0.5, mask, 2 ** 31)]:
        with pytest.raises(TypeError) as err:
            P.get_affine_mat_3d(*args)
        assert str(err.value) == protos
