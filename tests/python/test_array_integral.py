"""Integral images against numpy cumulative sums and a direct sum for the tilted image."""

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, count_text, mat_from, overload_text

INTEGRAL = [
    "ovix::integral(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,ovix::OutputArray,int,int)",
    "ovix::integral(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,ovix::OutputArray,int)",
    "ovix::integral(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,ovix::OutputArray)",
    "ovix::integral(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,int,int)",
    "ovix::integral(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,int)",
    "ovix::integral(ovix::Mat const &,ovix::Mat &,ovix::OutputArray)",
    "ovix::integral(ovix::Mat const &,ovix::Mat &,int)",
    "ovix::integral(ovix::Mat const &,ovix::Mat &)",
]


def upright(a):
    a = a.astype(np.float64)
    s = np.zeros((a.shape[0] + 1, a.shape[1] + 1) + a.shape[2:])
    s[1:, 1:] = a.cumsum(0).cumsum(1)
    return s


def tilted(a):
    """tilted(X, Y) = sum of a(x, y) over y < Y and |x - X + 1| <= Y - y - 1, summed directly."""
    a = a.astype(np.float64)
    h, w = a.shape[:2]
    t = np.zeros((h + 1, w + 1) + a.shape[2:])
    xs = np.arange(w)
    for Y in range(h + 1):
        for X in range(w + 1):
            for y in range(Y):
                t[Y, X] += a[y][np.abs(xs - X + 1) <= Y - y - 1].sum(0)
    return t


def image(shape, dtype, seed=0):
    rng = np.random.default_rng(seed)
    if dtype == np.uint8:
        return rng.integers(0, 256, shape).astype(np.uint8)
    return (rng.random(shape) * 20 - 10).astype(dtype)


@pytest.mark.parametrize("dtype", [np.uint8, np.float32, np.float64])
@pytest.mark.parametrize("channels", [1, 3])
@pytest.mark.parametrize("shape", [(1, 1), (5, 9), (13, 4)])
def test_all_three_images(dtype, channels, shape):
    a = image(shape + ((channels,) if channels > 1 else ()), dtype, seed=shape[0])
    s, sq, t = P.Mat(), P.Mat(), P.Mat()
    assert P.integral(mat_from(a), s, P._OutputArray(sq), P._OutputArray(t)) is None
    exact = dtype == np.uint8
    assert s.depth() == (P.OV_32S if exact else P.OV_64F) and t.depth() == s.depth() and sq.depth() == P.OV_64F
    check = np.testing.assert_array_equal if exact else np.testing.assert_allclose
    check(array_of(s), upright(a))
    check(array_of(sq), upright(a.astype(np.float64) ** 2))
    check(array_of(t), tilted(a))


@pytest.mark.parametrize("sdepth, sqdepth", [(P.OV_32F, P.OV_32F), (P.OV_64F, P.OV_32F), (P.OV_32F, P.OV_64F)])
def test_depth_choices(sdepth, sqdepth):
    a = image((40, 300), np.uint8, 3)
    s, sq, t = P.Mat(), P.Mat(), P.Mat()
    P.integral(mat_from(a), s, P._OutputArray(sq), P._OutputArray(t), sdepth, sqdepth)
    assert (s.depth(), t.depth(), sq.depth()) == (sdepth, sdepth, sqdepth)
    # float sums are rounded once from the exact sum
    want_type = {P.OV_32F: np.float32, P.OV_64F: np.float64}
    np.testing.assert_array_equal(array_of(s), upright(a).astype(want_type[sdepth]))
    np.testing.assert_array_equal(array_of(sq), upright(a.astype(np.float64) ** 2).astype(want_type[sqdepth]))


def test_forms_pass_their_depths():
    a = image((6, 7), np.uint8)
    s, sq, t = P.Mat(), P.Mat(), P.Mat()
    P.integral(mat_from(a), s)
    assert s.depth() == P.OV_32S
    P.integral(mat_from(a), s, P.OV_64F)
    assert s.depth() == P.OV_64F
    P.integral(mat_from(a), s, P._OutputArray(sq))
    assert (s.depth(), sq.depth()) == (P.OV_32S, P.OV_64F)
    P.integral(mat_from(a), s, P._OutputArray(sq), P.OV_32F)
    assert (s.depth(), sq.depth()) == (P.OV_32F, P.OV_64F)
    P.integral(mat_from(a), s, P._OutputArray(sq), P.OV_64F, P.OV_32F)
    assert (s.depth(), sq.depth()) == (P.OV_64F, P.OV_32F)
    P.integral(mat_from(a), s, P._OutputArray(sq), P._OutputArray(t), P.OV_32F)
    assert (s.depth(), t.depth(), sq.depth()) == (P.OV_32F, P.OV_32F, P.OV_64F)
    m = mat_from(a)
    P.integral(m, m)  # the sum may replace its source
    np.testing.assert_array_equal(array_of(m), upright(a))


def test_rectangle_sums_in_constant_time():
    a = image((30, 40), np.float32, 5)
    s = P.Mat()
    P.integral(mat_from(a), s, P.OV_64F)
    S = array_of(s)
    x1, x2, y1, y2 = 3, 17, 8, 29
    assert np.isclose(S[y2, x2] - S[y2, x1] - S[y1, x2] + S[y1, x1], a[y1:y2, x1:x2].astype(np.float64).sum())


def test_refusals():
    s = P.Mat()
    for args in [(mat_from(image((3, 3), np.float32)), s, P.OV_32S),
                 (mat_from(np.zeros((3, 3), np.int16)), s),
                 (mat_from(image((3, 3), np.uint8)), s, P.OV_16U),
                 (mat_from(image((3, 3), np.uint8)), s, P._OutputArray(P.Mat()), -1, P.OV_32S)]:
        with pytest.raises(P.ArgumentsError):
            P.integral(*args)
    # 32S sums of a large 8-bit image could overflow: refused when asked for, and the default
    # depth becomes 64F there, which holds them exactly
    big = mat_from(np.full((2049, 4111), 255, np.uint8))
    with pytest.raises(P.ArgumentsError):
        P.integral(big, s, P.OV_32S)
    P.integral(big, s)
    assert s.depth() == P.OV_64F
    assert array_of(s)[-1, -1] == 255.0 * 2049 * 4111
    P.integral(mat_from(np.full((2048, 4112), 255, np.uint8)), s)  # 255 * 8,421,376 still fits
    assert s.depth() == P.OV_32S and array_of(s)[-1, -1] == 255 * 2048 * 4112


def test_dispatch():
    m = mat_from(image((3, 3), np.uint8))
    for args in [(m, P.Mat(), m), (m, P.Mat(), None), (m,), (m, P.Mat(), P._OutputArray(P.Mat()), 1.0)]:
        with pytest.raises(TypeError) as err:
            P.integral(*args)
        assert str(err.value) == overload_text("integral", INTEGRAL)
    with pytest.raises(TypeError) as err:
        P.integral(m, m, m, m, m, m, m)
    assert str(err.value) == count_text("integral", 6, 7, INTEGRAL)
