"""Moments and moments(): images of every depth and point sequences, against numpy."""

import numpy as np
import pytest

import pyovix as P
from conftest import _pyovix, raises_text

RAW = ["m00", "m10", "m01", "m20", "m11", "m02", "m30", "m21", "m12", "m03"]
CENTRAL = ["mu20", "mu11", "mu02", "mu30", "mu21", "mu12", "mu03"]
NORMALISED = ["nu20", "nu11", "nu02", "nu30", "nu21", "nu12", "nu03"]
ORDERS = {name: (int(name[-2]), int(name[-1])) for name in RAW + CENTRAL + NORMALISED}
DEPTHS = {np.uint8: 0, np.int8: 1, np.uint16: 2, np.int16: 3, np.int32: 4, np.float32: 5, np.float64: 6}


def mat_of(a, channels=1):
    m = P.Mat()
    assert m.from_chars(np.ascontiguousarray(a).tobytes(), a.shape[0], a.shape[1] // channels, DEPTHS[a.dtype.type], channels)
    return m


def numpy_moments(a):
    """Raw, central and normalised moments summed directly over the pixels."""
    w = a.astype(np.float64)
    y, x = np.mgrid[0:a.shape[0], 0:a.shape[1]].astype(np.float64)
    out = {n: float((w * x**p * y**q).sum()) for n, (p, q) in ((n, ORDERS[n]) for n in RAW)}
    m00 = out["m00"]
    cx, cy = (out["m10"] / m00, out["m01"] / m00) if m00 else (0.0, 0.0)
    for n in CENTRAL:
        p, q = ORDERS[n]
        out[n] = float((w * (x - cx)**p * (y - cy)**q).sum()) if m00 else 0.0
    for n in NORMALISED:
        p, q = ORDERS[n]
        out[n] = out["mu" + n[2:]] / abs(m00)**(1 + (p + q) / 2) if m00 else 0.0
    return out


def assert_moments(mo, want, rtol=1e-9):
    for n in RAW + CENTRAL + NORMALISED:
        scale = abs(want["m00"]) * (max(abs(want["m10"]), abs(want["m01"])) / abs(want["m00"]) + 1)**3 if want["m00"] else 1
        if n.startswith("nu"):
            scale = 1
        assert getattr(mo, n) == pytest.approx(want[n], rel=rtol, abs=rtol * scale), n


rng = np.random.default_rng(7)
IMAGES = [
    rng.integers(0, 256, (37, 29)).astype(np.uint8),
    (rng.integers(0, 2, (64, 65)) * 255).astype(np.uint8),
    rng.integers(-128, 128, (13, 21)).astype(np.int8),
    rng.integers(0, 65536, (40, 17)).astype(np.uint16),
    rng.integers(-32768, 32768, (9, 50)).astype(np.int16),
    rng.integers(-1000, 1000, (33, 8)).astype(np.int32),
    rng.normal(10, 3, (25, 31)).astype(np.float32),
    rng.normal(0, 1, (300, 7)).astype(np.float64),
    np.zeros((5, 5), np.uint8),
    np.full((1, 1), 3, np.uint8),
]


@pytest.mark.parametrize("a", IMAGES, ids=lambda a: "%s-%dx%d" % (a.dtype, *a.shape))
@pytest.mark.parametrize("binary", [False, True])
def test_image_moments_against_numpy(a, binary):
    mo = P.moments(P._InputArray(mat_of(a)), binary) if binary else P.moments(P._InputArray(mat_of(a)))
    assert type(mo) is P.Moments
    assert_moments(mo, numpy_moments((a != 0) if binary else a))


def test_large_image_in_bands():
    a = rng.integers(0, 256, (1031, 517)).astype(np.uint8)
    assert_moments(P.moments(P._InputArray(mat_of(a))), numpy_moments(a), rtol=1e-12)


def test_region_of_an_image():
    a = rng.integers(0, 256, (40, 50)).astype(np.uint8)
    region = P.Mat(mat_of(a), P.Range(5, 30), P.Range(7, 43))
    assert_moments(P.moments(P._InputArray(region)), numpy_moments(a[5:30, 7:43]))


def rect_moments(x0, y0, x1, y1):
    """The integrals of x^p y^q over the rectangle [x0, x1] x [y0, y1]."""
    return {n: (x1**(p + 1) - x0**(p + 1)) / (p + 1) * (y1**(q + 1) - y0**(q + 1)) / (q + 1)
            for n, (p, q) in ((n, ORDERS[n]) for n in RAW)}


def add_derived(raw):
    out = dict(raw)
    m = P.Moments(*[raw[n] for n in RAW])
    out.update({n: getattr(m, n) for n in CENTRAL + NORMALISED})
    return out


L_SHAPE = [(0, 0), (6, 0), (6, 2), (2, 2), (2, 5), (0, 5)]  # [0,6]x[0,2] and [0,2]x[2,5]


def l_shape_moments():
    a, b = rect_moments(0, 0, 6, 2), rect_moments(0, 2, 2, 5)
    return {n: a[n] + b[n] for n in RAW}


def central_about_centroid(vertices, raw):
    """Central moments of a polygon by moving it to its centroid and integrating again."""
    cx, cy = raw["m10"] / raw["m00"], raw["m01"] / raw["m00"]
    return [(x - cx, y - cy) for x, y in vertices]


@pytest.mark.parametrize("make", [
    lambda v: P.Point2iVec([P.Point2i(x, y) for x, y in v]),
    lambda v: P.Ring2i([P.Point2i(x, y) for x, y in v]),
    lambda v: P.LineString2i([P.Point2i(x, y) for x, y in v]),
    lambda v: P.MultiPoint2i([P.Point2i(x, y) for x, y in v]),
    lambda v: P.Point2fVec([P.Point2f(x, y) for x, y in v]),
    lambda v: P.Ring2f([P.Point2f(x, y) for x, y in v]),
    lambda v: P._InputArray(mat_of(np.array(v, np.int32).reshape(1, -1), 2)),
    lambda v: P._InputArray(mat_of(np.array(v, np.float32).reshape(-1, 2), 2)),
], ids=["Point2iVec", "Ring2i", "LineString2i", "MultiPoint2i", "Point2fVec", "Ring2f", "Mat32S", "Mat32F"])
@pytest.mark.parametrize("clockwise", [False, True])
def test_polygon_moments_are_area_integrals(make, clockwise):
    v = L_SHAPE[::-1] if clockwise else L_SHAPE
    want = add_derived(l_shape_moments())
    mo = P.moments(make(v))
    for n in RAW + CENTRAL + NORMALISED:
        assert getattr(mo, n) == pytest.approx(want[n], rel=1e-12, abs=1e-12), n
    # The central moments are those of the same shape moved to its centroid.
    moved = P.moments(P.Point2fVec([P.Point2f(x, y) for x, y in central_about_centroid(v, want)]))
    for n in CENTRAL:
        assert getattr(mo, n) == pytest.approx(getattr(moved, "m" + n[2:]), rel=1e-5, abs=1e-4), n


def test_rectangle_polygon():
    want = rect_moments(-3, 1, 4, 9)
    mo = P.moments(P.Point2iVec([P.Point2i(-3, 1), P.Point2i(4, 1), P.Point2i(4, 9), P.Point2i(-3, 9)]))
    assert [getattr(mo, n) for n in RAW] == pytest.approx([want[n] for n in RAW], rel=1e-12)


def test_moments_dispatch_and_refusals():
    proto = ["ovix::moments(ovix::InputArray,bool)", "ovix::moments(ovix::InputArray)",
             "ovix::moments(std::vector< meridex::geometry::Point2i,std::allocator< meridex::geometry::Point2i > > const &)",
             "ovix::moments(std::vector< meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > const &)"]
    bare = mat_of(np.ones((2, 2), np.uint8))
    m = P._InputArray(bare)
    for args in [(m, 1), (bare,), (bare, True), (None,), ([P.Point2i(0, 0)] * 3,), ((P.Point2i(0, 0),) * 3,), (), (P.OvRect(),)]:
        with pytest.raises(TypeError) as err:
            P.moments(*args)
        assert str(err.value) == ("Wrong number or type of arguments for overloaded function 'moments'.\n"
                                  "  Possible C/C++ prototypes are:\n" + "".join("    %s\n" % p for p in proto))
    with pytest.raises(TypeError, match=r"^moments expected at most 2 arguments, got 3\nAdditional information:\n"):
        P.moments(m, True, True)
    with pytest.raises(P.ArgumentsError if hasattr(P, "ArgumentsError") else Exception):
        P.moments(P._InputArray(mat_of(np.ones((2, 6), np.uint8), 3)))


def test_moments_class():
    m = P.Moments(*range(1, 11))
    assert [getattr(m, n) for n in RAW] == [float(v) for v in range(1, 11)]
    before = {n: getattr(m, n) for n in RAW + CENTRAL + NORMALISED}
    m.m00 = 5
    m.nu21 = 3
    assert (m.m00, m.nu21) == (5.0, 3.0)
    assert all(getattr(m, n) == before[n] for n in before if n not in ("m00", "nu21"))
    assert all(getattr(P.Moments(), n) == 0.0 for n in before)
    raises_text(TypeError, "in method 'Moments_nu21_set', argument 2 of type 'double'", setattr, m, "nu21", "a")
    raises_text(TypeError, "in method 'Moments_mu20_set', argument 2 of type 'double'", setattr, m, "mu20", 10**400)
    raises_text(TypeError, "in method 'Moments_nu03_get', argument 1 of type 'ovix::Moments *'",
                _pyovix.Moments_nu03_get, P.OvRect())
    assert _pyovix.Moments_m00_set(None, 1.0) is None
    assert _pyovix.delete_Moments(None) is None
    a = P.moments(P._InputArray(mat_of(np.ones((2, 2), np.uint8))))
    b = P.moments(P._InputArray(mat_of(np.ones((2, 2), np.uint8))))
    a.m00 = 99
    assert b.m00 == 4.0


def test_a_header_bent_past_its_data_is_refused():
    m = mat_of(np.ones((4, 4), np.uint8))
    m.rows = 100000
    for args in [(P._InputArray(m),), (P._InputArray(m), True)]:
        with pytest.raises(ValueError, match="outside its live data block"):
            P.moments(*args)
