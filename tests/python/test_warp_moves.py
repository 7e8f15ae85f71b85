"""Whole-image moves, circle spread, cropping and distortion grids against numpy and scipy.ndimage."""

import math

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, count_text, mat_from, overload_text, raises_text

ndimage = pytest.importorskip("scipy.ndimage")


def noise(shape, dtype=np.uint8, seed=0):
    rng = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.integer):
        return rng.integers(0, 256, shape).astype(dtype)
    return (rng.random(shape) * 200 - 100).astype(dtype)


def smooth(h, w):
    """A float image that linear interpolation reproduces closely (for interior comparisons)."""
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    return (50 + 30 * np.sin(x / 5.0) + 20 * np.cos(y / 7.0)).astype(np.float32)


def affine_reference(a, m, shape, order=1, cval=0.0):
    """dst(x, y) = a(M^-1 (x, y)) for the source-to-destination 2x3 m, by scipy, with the source
    positions for masking the interior."""
    inv = np.linalg.inv(np.vstack([m, [0, 0, 1]]))
    mat = np.array([[inv[1, 1], inv[1, 0]], [inv[0, 1], inv[0, 0]]])
    off = np.array([inv[1, 2], inv[0, 2]])
    want = ndimage.affine_transform(a.astype(np.float64), mat, offset=off, output_shape=shape, order=order,
                                    mode="constant", cval=cval)
    yy, xx = np.mgrid[0:shape[0], 0:shape[1]].astype(np.float64)
    sx = inv[0, 0] * xx + inv[0, 1] * yy + inv[0, 2]
    sy = inv[1, 0] * xx + inv[1, 1] * yy + inv[1, 2]
    inside = (sx >= 0) & (sx <= a.shape[1] - 1) & (sy >= 0) & (sy <= a.shape[0] - 1)
    return want, inside


def protos(name, head, tails):
    return ["ovix::%s(%s%s)" % (name, head, t) for t in tails]


# --- vertical_rotate -----------------------------------------------------------------------------

@pytest.mark.parametrize("flag,turns", [(P.kRotate90Clockwise, -1), (P.kRotate180, 2),
                                        (P.kRotate90CounterClockwise, 1)])
@pytest.mark.parametrize("shape,dtype", [((37, 70), np.uint8), ((9, 5, 3), np.uint8), ((130, 67), np.float64),
                                         ((6, 11, 2), np.int16)])
def test_vertical_rotate_is_np_rot90(flag, turns, shape, dtype):
    a = noise(shape, dtype)
    dst = P.Mat()
    assert P.vertical_rotate(mat_from(a), dst, flag) is True
    np.testing.assert_array_equal(array_of(dst), np.rot90(a, turns))
    src = mat_from(a)  # in place
    assert P.vertical_rotate(src, src, flag)
    np.testing.assert_array_equal(array_of(src), np.rot90(a, turns))


def test_vertical_rotate_single_wrapper_errors():
    src, dst = mat_from(noise((3, 4))), P.Mat()
    ty = "in method 'vertical_rotate', argument %d of type '%s'"
    raises_text(TypeError, "vertical_rotate expected 3 arguments, got 2", P.vertical_rotate, src, dst)
    raises_text(TypeError, "invalid null reference " + ty % (2, "ovix::Mat &"), P.vertical_rotate, src, None, 0)
    raises_text(TypeError, ty % (1, "ovix::Mat const &"), P.vertical_rotate, 1, dst, 0)
    raises_text(TypeError, ty % (3, "ovix::VerticalRotateFlags"), P.vertical_rotate, src, dst, 1.0)
    raises_text(OverflowError, ty % (3, "ovix::VerticalRotateFlags"), P.vertical_rotate, src, dst, 2 ** 40)
    assert P.vertical_rotate(src, dst, True) and array_of(dst).shape == (3, 4)  # kRotate180
    with pytest.raises(Exception):  # 5 reaches the library, which refuses it
        P.vertical_rotate(src, dst, 5)


# --- translate, rotate, shear --------------------------------------------------------------------

@pytest.mark.parametrize("dx,dy,keep", [(3, 2, True), (-4, 5, True), (2.5, -1.25, True), (3, 2, False),
                                        (-2.5, 4, False), (0, -3.5, False)])
def test_translate_against_scipy(dx, dy, keep):
    a = smooth(30, 40)
    dst = P.Mat()
    assert P.translate(mat_from(a), dst, dx, dy, P.kInterLinear, keep) is True
    shape = (30, 40) if keep else (30 + math.ceil(abs(dy)), 40 + math.ceil(abs(dx)))
    got = array_of(dst)
    assert got.shape == shape
    tx, ty = (dx, dy) if keep else (max(dx, 0), max(dy, 0))
    want, inside = affine_reference(a, np.array([[1, 0, tx], [0, 1, ty]], float), shape)
    np.testing.assert_allclose(got[inside], want[inside], atol=1e-3)
    if keep and float(dx).is_integer() and float(dy).is_integer():
        assert (got[~inside] == 0).all()


def test_translate_defaults_fill_and_dispatch():
    a = noise((6, 8))
    src, dst, dst7 = mat_from(a), P.Mat(), P.Mat()
    assert P.translate(src, dst, 2, 1)
    assert P.translate(src, dst7, 2, 1, P.kInterLinear, True, P.OvScalar(0, 0, 0, 0))
    np.testing.assert_array_equal(array_of(dst), array_of(dst7))
    np.testing.assert_array_equal(array_of(dst)[1:, 2:], a[:-1, :-2])  # whole pixels move exactly
    assert P.translate(src, dst, -3, 0, P.kInterNearest, True, P.OvScalar(9))
    assert (array_of(dst)[:, 5:] == 9).all()
    name = "translate"
    head = "ovix::Mat const &,ovix::Mat &,double,double"
    ps = protos(name, head, [",ovix::InterMethod,bool,ovix::Scalar const &", ",ovix::InterMethod,bool",
                             ",ovix::InterMethod", ""])
    for args in [(src, dst, 1.5, 0, 1, 1), (src, dst, 1.5, 0, 1, True, None), (src, dst, 1), (src, dst, "1", 0)]:
        raises_text(TypeError, overload_text(name, ps), P.translate, *args)
    raises_text(TypeError, count_text(name, 7, 8, ps), P.translate, src, dst, 1, 1, 1, True, P.OvScalar(), 1)


@pytest.mark.parametrize("angle,keep", [(0.3, True), (-1.1, True), (0.7, False), (math.pi / 2, False)])
def test_rotate_clockwise_about_the_centre_against_scipy(angle, keep):
    h, w = 31, 45
    a = smooth(h, w)
    dst = P.Mat()
    assert P.rotate(mat_from(a), dst, P.Radian(angle), P.kInterLinear, keep) is True
    got = array_of(dst)
    c, s = math.cos(np.float32(angle)), math.sin(np.float32(angle))
    if keep:
        oh, ow = h, w
    else:
        ow, oh = math.ceil(abs(w * c) + abs(h * s) - 1e-3), math.ceil(abs(w * s) + abs(h * c) - 1e-3)
    assert got.shape == (oh, ow)
    cx, cy, ox, oy = (w - 1) / 2, (h - 1) / 2, (ow - 1) / 2, (oh - 1) / 2
    m = np.array([[c, -s, ox - (c * cx - s * cy)], [s, c, oy - (s * cx + c * cy)]])
    want, inside = affine_reference(a, m, (oh, ow))
    assert inside.sum() > 300
    np.testing.assert_allclose(got[inside], want[inside], atol=2e-3)


def test_rotate_direction_quarter_turn_and_dispatch():
    a = np.zeros((21, 21), np.uint8)
    a[10, 15] = 200  # right of the centre
    dst = P.Mat()
    assert P.rotate(mat_from(a), dst, P.Radian(math.pi / 2), P.kInterNearest)
    assert array_of(dst)[15, 10] == 200  # clockwise on screen: right goes down
    b = noise((12, 17))
    assert P.rotate(mat_from(b), dst, P.Radian(math.pi / 2), P.kInterLinear, False)
    np.testing.assert_array_equal(array_of(dst), np.rot90(b, -1))
    ps = protos("rotate", "ovix::Mat const &,ovix::Mat &,meridex::geometry::Radian const &",
                [",ovix::InterMethod,bool", ",ovix::InterMethod", ""])
    for args in [(mat_from(b), dst, 0.5), (mat_from(b), dst, P.Radian(0), 0, 1), (mat_from(b), dst)]:
        raises_text(TypeError, overload_text("rotate", ps), P.rotate, *args)
    assert P.rotate(mat_from(b), dst, P.Radian(0.0), 0, False)
    np.testing.assert_array_equal(array_of(dst), b)


@pytest.mark.parametrize("mode,angle", [(P.kShearHorizontal, 0.4), (P.kShearHorizontal, -0.3),
                                        (P.kShearVertical, 0.25)])
def test_shear_about_the_origin_against_scipy(mode, angle):
    a = smooth(30, 40)
    dst = P.Mat()
    assert P.shear(mat_from(a), dst, P.OvSize(55, 42), mode, P.Radian(angle)) is True
    t = math.tan(np.float32(angle))
    m = np.array([[1, t, 0], [0, 1, 0]]) if mode == P.kShearHorizontal else np.array([[1, 0, 0], [t, 1, 0]])
    want, inside = affine_reference(a, m, (42, 55))
    got = array_of(dst)
    assert got.shape == (42, 55) and inside.sum() > 500
    np.testing.assert_allclose(got[inside], want[inside], atol=2e-3)


def test_shear_dispatch_and_refusals():
    src, dst = mat_from(noise((5, 6))), P.Mat()
    ps = protos("shear", "ovix::Mat const &,ovix::Mat &,ovix::Size,ovix::ShearMode,meridex::geometry::Radian const &",
                [",ovix::InterMethod", ""])
    raises_text(TypeError, overload_text("shear", ps), P.shear, src, dst, P.OvSize(5, 6), 1)
    raises_text(TypeError, overload_text("shear", ps), P.shear, src, dst, P.OvSize(5, 6), 1, 0.3)
    assert P.shear(src, dst, P.OvSize(), 1, P.Radian(0.1)) and array_of(dst).shape == (5, 6)  # empty: src size
    for mode, angle in [(7, 0.1), (0, 1.6), (1, -2.0)]:  # the library refuses what the wrapper passes on
        with pytest.raises(Exception):
            P.shear(src, dst, P.OvSize(5, 6), mode, P.Radian(angle))


# --- circle spread -------------------------------------------------------------------------------

def polar_positions(cx, cy, r0, r1, start, span, rows, cols):
    v, u = np.mgrid[0:rows, 0:cols].astype(np.float64)
    r = r0 + (r1 - r0) * (v + 0.5) / rows
    t = start + span * (u + 0.5) / cols
    return cx + r * np.cos(t), cy + r * np.sin(t)


@pytest.mark.parametrize("r0,r1,start,span,size", [(5, 20, 0.3, 2.0, (40, 12)), (20, 6, -1.0, -3.0, (33, 9)),
                                                   (0, 18, 0.0, 2 * math.pi, (90, 18))])
def test_warp_circle_spread_samples_the_annulus(r0, r1, start, span, size):
    a = smooth(50, 60)
    cx, cy = 30.5, 24.25
    dst = P.Mat()
    assert P.warp_circle_spread(mat_from(a), dst, P.Point2f(cx, cy), r0, r1, P.Radian(start), P.Radian(span),
                                P.OvSize(*size)) is True
    got = array_of(dst)
    assert got.shape == (size[1], size[0])
    xs, ys = polar_positions(cx, cy, r0, r1, float(np.float32(start)), float(np.float32(span)), size[1], size[0])
    want = ndimage.map_coordinates(a.astype(np.float64), [ys, xs], order=1)
    np.testing.assert_allclose(got, want, atol=2e-3)


@pytest.mark.parametrize("start,span", [(0.5, 2 * math.pi), (-1.0, -2.5), (2.0, 3.5)])
def test_warp_circle_spread_inverse_restores_the_annulus(start, span):
    a = smooth(60, 60)
    c = P.Point2f(29.5, 30.0)
    polar, back = P.Mat(), P.Mat()
    assert P.warp_circle_spread(mat_from(a), polar, c, 4, 26, P.Radian(start), P.Radian(span), P.OvSize())
    assert array_of(polar).shape == (22, math.ceil(abs(float(np.float32(span))) * 26))  # rows along the radius
    assert P.warp_circle_spread_inv(polar, back, P.OvSize(60, 60), c, 4, 26, P.Radian(start), P.Radian(span),
                                    P.kInterLinear) is True
    got = array_of(back)
    yy, xx = np.mgrid[0:60, 0:60]
    r = np.hypot(xx - 29.5, yy - 30.0)
    # the angle from the start in the span's direction, in [0, 2 pi)
    turn = np.mod((np.arctan2(yy - 30.0, xx - 29.5) - start) * np.sign(span), 2 * math.pi)
    sector = (r > 6) & (r < 24) & (turn > 0.15) & (turn < abs(span) - 0.15)
    if abs(span) >= 2 * math.pi - 1e-6:
        sector = (r > 6) & (r < 24)  # a full turn: the seam too
    assert sector.sum() > 200
    assert np.abs(got[sector] - a[sector]).max() < 1.5  # two interpolations of a smooth image
    outside = (r > 27.5) | (r < 2.5) | ((turn > abs(span) + 0.3) & (turn < 2 * math.pi - 0.3))
    assert (got[outside] == 0).all()  # outside the annulus: the constant border


CIRCLE_HEADS = {
    "warp_circle_spread": "ovix::Mat const &,ovix::Mat &,meridex::geometry::Point2f const &,double,double,"
                          "meridex::geometry::Radian const &,meridex::geometry::Radian const &,ovix::Size",
    "warp_circle_spread_inv": "ovix::Mat const &,ovix::Mat &,ovix::Size const &,meridex::geometry::Point2f const &,"
                              "double,double,meridex::geometry::Radian const &,meridex::geometry::Radian const &",
}
CIRCLE_TAILS = [",ovix::InterMethod,ovix::BorderTypes,ovix::Scalar const &", ",ovix::InterMethod,ovix::BorderTypes",
                ",ovix::InterMethod", ""]


def test_warp_circle_spread_defaults_and_dispatch():
    a = mat_from(noise((30, 30)))
    c, r0, sp, size = P.Point2f(15, 15), P.Radian(0), P.Radian(3), P.OvSize(20, 8)
    d8, d11 = P.Mat(), P.Mat()
    assert P.warp_circle_spread(a, d8, c, 2, 10, r0, sp, size)
    assert P.warp_circle_spread(a, d11, c, 2, 10, r0, sp, size, P.kInterLinear, P.kBorderConstant, P.OvScalar(0))
    np.testing.assert_array_equal(array_of(d8), array_of(d11))
    assert P.warp_circle_spread(a, d11, c, True, 10, r0, sp, size, P.kInterNearest)
    assert P.warp_circle_spread_inv(d8, d11, P.OvSize(30, 30), c, 2, 10, r0, sp)
    for name, head in CIRCLE_HEADS.items():
        ps = protos(name, head, CIRCLE_TAILS)
        f = getattr(P, name)
        raises_text(TypeError, overload_text(name, ps), f, a, d8, c, 2, 10, r0, sp)
        raises_text(TypeError, count_text(name, 11, 12, ps), f, *([a] * 12))
    fwd = overload_text("warp_circle_spread", protos("warp_circle_spread", CIRCLE_HEADS["warp_circle_spread"],
                                                     CIRCLE_TAILS))
    inv = overload_text("warp_circle_spread_inv", protos("warp_circle_spread_inv",
                                                         CIRCLE_HEADS["warp_circle_spread_inv"], CIRCLE_TAILS))
    raises_text(TypeError, inv, P.warp_circle_spread_inv, a, d8, c, 2, 10, r0, sp, size)  # the forward order
    for args in [(a, d8, c, 2, 10, 0.5, sp, size), (a, d8, P.Point2i(1, 1), 2, 10, r0, sp, size),
                 (a, d8, c, "2", 10, r0, sp, size), (a, d8, c, 2, 10, r0, sp, size, 1.0),
                 (a, d8, c, 2, 10, r0, sp, size, 2 ** 40), (a, d8, c, 2, 10, r0, sp, None)]:
        raises_text(TypeError, fwd, P.warp_circle_spread, *args)
    for r0_, r1_, span in [(5, 5, 1.0), (-1, 5, 1.0), (1, 5, 0.0)]:  # degenerate sectors reach the library
        with pytest.raises(Exception):
            P.warp_circle_spread(a, d8, c, r0_, r1_, r0, P.Radian(span), P.OvSize(4, 4))


# --- crop_roi ------------------------------------------------------------------------------------

def test_crop_roi_boxes_and_matrices():
    a = noise((40, 50, 3))
    img, out, m = mat_from(a), P.Mat(), P.Mat()
    cases = [  # roi, flags, expected crop, expected translation
        (P.Rect2f(P.Point2f(5, 7), 20, 10), (), a[7:17, 5:25], (-5, -7)),
        (P.Rect2f(P.Point2f(4.5, 6.2), 3, 2), (), a[7:9, 5:8], (-5, -7)),
        (P.Rect2f(P.Point2f(40, 30), 20, 20), (False, False, False, False), a[30:, 40:], (-40, -30)),
        (P.Rect2f(P.Point2f(-4, -3), 10, 8), (False, False, False, True),
         np.pad(a[:5, :6], ((3, 0), (4, 0), (0, 0))), (4, 3)),
        # unturned along pixel edges, straightening cuts the upright box
        (P.RotateRect2f(P.Point2f(19.5, 14.5), P.Size2f(10, 6), P.Radian(0)), (False, False, True), a[12:18, 15:25],
         (-15, -12)),
        (P.RotateRect2f(P.Point2f(19.5, 14.5), P.Size2f(10, 6), P.Radian(0)), (), a[12:18, 15:25], (-15, -12)),
    ]
    for roi, flags, want, (tx, ty) in cases:
        assert P.crop_roi(img, roi, out, m, *flags) is True
        np.testing.assert_array_equal(array_of(out), want)
        np.testing.assert_array_equal(array_of(m), [[1, 0, tx], [0, 1, ty]])


def test_crop_roi_masks_curved_regions_and_keeps_size():
    a = noise((40, 50), seed=2) + 1  # no zeros of its own
    img, out, m, inv = mat_from(a), P.Mat(), P.Mat(), P.Mat()
    yy, xx = np.mgrid[0:40, 0:50].astype(np.float64)
    d = np.hypot(xx - 20.3, yy - 18.6)
    assert P.crop_roi(img, P.Circle2f(P.Point2f(20.3, 18.6), 9.5), out, m)
    got = array_of(out)
    assert got.shape == (19, 19)  # columns ceil(10.8)..ceil(29.8) - 1, rows ceil(9.1)..ceil(28.1) - 1
    crop_d = d[10:29, 11:30]
    np.testing.assert_array_equal(got[crop_d < 9.4], a[10:29, 11:30][crop_d < 9.4])
    assert (got[crop_d > 9.6] == 0).all()
    e = P.Ellipse2f(P.Point2f(25, 20), 12, 5, P.Radian(math.pi / 2))  # major axis along y
    assert P.crop_roi(img, e, out, m, False, True)  # the region cut out of the image
    assert P.crop_roi(img, e, inv, m, True, True)  # everything outside the region cut away
    got, got_inv = array_of(out), array_of(inv)
    np.testing.assert_array_equal(got + got_inv, a)  # the region and its complement
    q = ((xx - 25) / 5) ** 2 + ((yy - 20) / 12) ** 2
    assert (got_inv[q < 0.95] == a[q < 0.95]).all() and (got_inv[q > 1.05] == 0).all()
    np.testing.assert_array_equal(array_of(m), np.eye(2, 3))


def test_crop_roi_straight_rotated_rectangle_and_polygons():
    a = smooth(60, 60)
    img, out, m = mat_from(a), P.Mat(), P.Mat()
    ang = 0.4
    assert P.crop_roi(img, P.RotateRect2f(P.Point2f(30, 28), P.Size2f(20, 10), P.Radian(ang)), out, m, False,
                      False, True)
    got, mm = array_of(out), array_of(m)
    assert got.shape == (10, 20)
    want, inside = affine_reference(a, mm, (10, 20))
    assert inside.all()
    np.testing.assert_allclose(got, want, atol=2e-3)
    # the matrix takes the rectangle's centre to the crop's centre, pixel (x, y) centred on (x, y)
    np.testing.assert_allclose(mm @ [30, 28, 1], [9.5, 4.5], atol=1e-4)
    square = P.Polygon2f()
    square.outer = P.Ring2f([P.Point2f(10, 10), P.Point2f(30, 10), P.Point2f(30, 30), P.Point2f(10, 30)])
    square.inners.append(P.Ring2f([P.Point2f(15, 15), P.Point2f(15, 25), P.Point2f(25, 25), P.Point2f(25, 15)]))
    region = P.MultiPolygon2f()
    region.append(square)
    assert P.crop_roi(img, region, out, m)
    got = array_of(out)
    assert got.shape == (20, 20)
    hole = np.zeros((20, 20), bool)
    hole[5:15, 5:15] = True
    assert (got[hole] == 0).all()
    np.testing.assert_array_equal(got[~hole], a[10:30, 10:30][~hole])


def test_crop_roi_refusals_and_dispatch():
    img, out, m = mat_from(noise((10, 10))), P.Mat(), P.Mat()
    for roi in [P.Point2f(3, 3), P.Radian(1), P.Rect2i(P.Point2i(1, 1), 3, 3), P.Rect2f(P.Point2f(20, 20), 5, 5),
                P.Circle2f(P.Point2f(5, 5), 0)]:
        assert P.crop_roi(img, roi, out, m) is False
    name = "crop_roi"
    head = "ovix::Mat const &,meridex::geometry::IGeometry const &,ovix::Mat &,ovix::Mat &"
    ps = protos(name, head, [",bool,bool,bool,bool", ",bool,bool,bool", ",bool,bool", ",bool", ""])
    roi = P.Rect2f(P.Point2f(1, 1), 3, 3)
    for args in [(img, roi, out), (img, roi, out, m, 1), (img, None, out, m), (img, P.OvPoint2f(1, 1), out, m),
                 (img, img, out, m)]:
        raises_text(TypeError, overload_text(name, ps), P.crop_roi, *args)
    raises_text(TypeError, count_text(name, 8, 9, ps), P.crop_roi, img, roi, out, m, *([False] * 5))


# --- distortion grids ----------------------------------------------------------------------------

def points(mp):
    return np.array([[p.x, p.y] for p in mp], np.float64)


def grids(*args):
    s, d = P.MultiPoint2f(), P.MultiPoint2f()
    assert P.get_distortion_grids(P.OvSize(*args[0]), s, d, *args[1:]) is True
    return points(s), points(d)


def test_get_distortion_grids_lattice_and_displacements():
    s, d = grids((81, 61), 1.5, 7, 4)
    assert s.shape == (25, 2)
    np.testing.assert_allclose(s[:, 0], np.tile(np.arange(5) * 20.0, 5))
    np.testing.assert_allclose(s[:, 1], np.repeat(np.arange(5) * 15.0, 5))
    move = (d - s).reshape(5, 5, 2)
    assert (np.abs(move[..., 0]) <= 0.12 * 1.5 * 20 + 1e-4).all() and (np.abs(move[..., 1]) <= 0.12 * 1.5 * 15 + 1e-4).all()
    assert (move[:, [0, -1], 0] == 0).all() and (move[[0, -1], :, 1] == 0).all()  # edges slide along themselves
    assert np.abs(move[1:-1, 1:-1]).min() > 0
    np.testing.assert_array_equal(grids((81, 61), 1.5, 7, 4)[1], d)  # the seed fixes the grid
    assert not np.array_equal(grids((81, 61), 1.5, 8, 4)[1], d)
    s, d = grids((81, 61), 2.0, 3, 4, P.kDistortionStretch)
    move = (d - s).reshape(5, 5, 2)
    assert (move[..., 0] == move[:1, :, 0]).all() and (move[..., 1] == move[:, :1, 1]).all()  # whole lines move
    # the three-argument call is the seven-argument call with -1, 1, 5 and kDistortionGrid
    np.testing.assert_array_equal(grids((50, 40))[1], grids((50, 40), -1.0, 1, 5, P.kDistortionGrid)[1])
    np.testing.assert_array_equal(grids((50, 40), 0.0)[1], grids((50, 40))[0])  # no magnitude, no move


def inverse_mesh_map(s, d, n, h, w):
    """Source positions of the dst pixels by brute force over the displaced triangles."""
    sx = np.full((h, w), np.nan)
    sy = np.full((h, w), np.nan)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    for j in range(n - 1):
        for i in range(n - 1):
            a, b, c, e = j * n + i, j * n + i + 1, (j + 1) * n + i, (j + 1) * n + i + 1
            for tri in ((a, b, e), (a, e, c)):
                P0, P1, P2 = d[list(tri)]
                T = np.array([P1 - P0, P2 - P0]).T
                l1, l2 = np.linalg.solve(T, np.array([xx.ravel() - P0[0], yy.ravel() - P0[1]]))
                inside = ((l1 >= -1e-9) & (l2 >= -1e-9) & (l1 + l2 <= 1 + 1e-9)).reshape(h, w)
                Q0, Q1, Q2 = s[list(tri)]
                q = Q0[:, None] + np.outer(Q1 - Q0, l1) + np.outer(Q2 - Q0, l2)
                sx[inside] = q[0].reshape(h, w)[inside]
                sy[inside] = q[1].reshape(h, w)[inside]
    return sx, sy


@pytest.mark.parametrize("kind", [P.kDistortionGrid, P.kDistortionStretch])
@pytest.mark.parametrize("shape,dtype", [((48, 64), np.uint8), ((40, 30, 3), np.uint8), ((33, 41), np.uint16)])
def test_image_distortion_against_the_piecewise_affine_mesh(kind, shape, dtype):
    h, w = shape[:2]
    a = (smooth(h, w)[..., None] * (np.arange(shape[2]) + 1) if len(shape) == 3 else smooth(h, w)).astype(dtype)
    src_pts, dst_pts = P.MultiPoint2f(), P.MultiPoint2f()
    assert P.get_distortion_grids(P.OvSize(w, h), src_pts, dst_pts, 2.0, 5, 3, kind)
    dst = P.Mat()
    assert P.image_distortion(mat_from(a), dst, src_pts, dst_pts, kind) is True
    got = array_of(dst).astype(np.float64)
    sx, sy = inverse_mesh_map(points(src_pts), points(dst_pts), 4, h, w)
    assert not np.isnan(sx).any()  # the displaced lattice covers the image
    planes = [a] if a.ndim == 2 else [a[..., k] for k in range(a.shape[2])]
    want = np.stack([ndimage.map_coordinates(p.astype(np.float64), [sy, sx], order=1, mode="nearest")
                     for p in planes], axis=-1).reshape(got.shape)
    assert np.abs(got - want).max() <= 1
    assert np.abs(got - a).max() > 2  # it did move


def test_distortion_identity_refusals_and_dispatch():
    a = noise((30, 40))
    src_pts, dst_pts, dst = P.MultiPoint2f(), P.MultiPoint2f(), P.Mat()
    assert P.get_distortion_grids(P.OvSize(40, 30), src_pts, dst_pts, 0.0)
    assert P.image_distortion(mat_from(a), dst, src_pts, dst_pts)
    np.testing.assert_array_equal(array_of(dst), a)
    folded = P.MultiPoint2f(list(dst_pts))
    folded[7] = P.Point2f(1000, 1000)
    assert P.image_distortion(mat_from(a), dst, src_pts, folded) is False
    assert P.image_distortion(mat_from(a), dst, src_pts, P.MultiPoint2f(list(dst_pts)[:-1])) is False
    for args in [(P.OvSize(40, 30), src_pts, dst_pts, 1.0, 1, 0), (P.OvSize(5, 5), src_pts, dst_pts, 1.0, 1, 5),
                 (P.OvSize(40, 30), src_pts, dst_pts, 1.0, 1, 5, 7)]:
        assert P.get_distortion_grids(*args) is False  # values beyond the documented ranges reach the library
    with pytest.raises(Exception):
        P.image_distortion(mat_from(a.astype(np.float32)), dst, src_pts, dst_pts)
    name = "get_distortion_grids"
    head = "ovix::Size const &,meridex::geometry::MultiPoint2f &,meridex::geometry::MultiPoint2f &"
    ps = protos(name, head, [",float,unsigned int,int,ovix::DistortionTypes", ",float,unsigned int,int",
                             ",float,unsigned int", ",float", ""])
    sz = P.OvSize(40, 30)
    for args in [(sz, src_pts), (sz, src_pts, dst_pts, 1e39), (sz, src_pts, dst_pts, 1.0, -1),
                 (sz, src_pts, dst_pts, 1.0, 2 ** 32), (sz, src_pts, dst_pts, 1.0, 1.0), (sz, P.MultiPoint2i(), dst_pts),
                 (P.Size2i(40, 30), src_pts, dst_pts), (sz, None, dst_pts)]:
        raises_text(TypeError, overload_text(name, ps), P.get_distortion_grids, *args)
    raises_text(TypeError, count_text(name, 7, 8, ps), P.get_distortion_grids, sz, src_pts, dst_pts, 1, 1, 5, 0, 0)
    assert P.get_distortion_grids(sz, src_pts, dst_pts, float("inf"), 2 ** 32 - 1, True, 0)  # inf: clamped to 2
    name = "image_distortion"
    head = ("ovix::Mat const &,ovix::Mat &,meridex::geometry::MultiPoint2f const &,"
            "meridex::geometry::MultiPoint2f const &")
    ps = protos(name, head, [",ovix::DistortionTypes", ""])
    raises_text(TypeError, count_text(name, 5, 6, ps), P.image_distortion, a, dst, src_pts, dst_pts, 0, 0)
    raises_text(TypeError, overload_text(name, ps), P.image_distortion, mat_from(a), dst, src_pts, None)


def test_crop_roi_refuses_non_finite_and_empty_regions():
    img, out, m = mat_from(noise((10, 10))), P.Mat(), P.Mat()
    nan = float("nan")
    for roi in [P.Circle2f(P.Point2f(nan, 5), 3), P.Circle2f(P.Point2f(5, 5), float("inf")),
                P.Ellipse2f(P.Point2f(5, nan), 3, 2, P.Radian(0)), P.MultiPolygon2f(),
                P.Rect2f(P.Point2f(nan, 0), 3, 3), P.RotateRect2f(P.Point2f(5, 5), P.Size2f(0, 3), P.Radian(0))]:
        assert P.crop_roi(img, roi, out, m) is False
