"""Per-element arithmetic, logic, minimum and maximum, the mathematical functions and the
whole-array statistics, against numpy computed in a wider type; and how their forms are chosen."""

import math

import numpy as np
import pytest

import pyovix as P
from conftest import _pyovix, array_of, count_text, mat_from, overload_text, raises_text

INTS = (np.uint8, np.int8, np.uint16, np.int16, np.int32)
DTYPES = INTS + (np.float32, np.float64)
IA, OA, IOA = P._InputArray, P._OutputArray, P._InputOutputArray


def sample(shape, dtype, seed, lo=None, hi=None):
    """Elements over the whole range of an integer type (with zeros mixed in), floats in +-1000."""
    rng = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        a = rng.integers(info.min if lo is None else lo, (info.max if hi is None else hi), shape, endpoint=True)
    else:
        a = rng.uniform(-1000 if lo is None else lo, 1000 if hi is None else hi, shape)
    a = a.astype(dtype)
    a.flat[::7] = 0
    return a


def image(rows, cols, cn, dtype, seed, **kw):
    return sample((rows, cols, cn) if cn > 1 else (rows, cols), dtype, seed, **kw)


def saturate(x, dtype):
    """Values computed in float64, rounded to nearest (ties to even) and saturated to dtype."""
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        return np.clip(np.nan_to_num(np.rint(x), nan=0.0), info.min, info.max).astype(dtype)
    return np.asarray(x).astype(dtype)


def wrap32(x):
    return ((np.asarray(x).astype(np.int64) + 2**31) % 2**32 - 2**31).astype(np.int32)


def expected(name, a, b, dtype, scale=1.0):
    x, y = a.astype(np.float64), b.astype(np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        if name in ("add", "subtract"):
            v = x + y if name == "add" else x - y
            return wrap32(a.astype(np.int64) + (1 if name == "add" else -1) * b.astype(np.int64)) \
                if dtype == np.int32 else saturate(v, dtype)
        if name == "absdiff":
            return saturate(np.abs(x - y), dtype)
        if name == "multiply":
            return saturate(x * y * scale, dtype)
        if name == "divide":
            q = x * scale / y
            return np.where(y == 0, 0, saturate(np.where(y == 0, 0, q), dtype)).astype(dtype) \
                if np.issubdtype(dtype, np.integer) else saturate(q, dtype)
        if name == "min":
            return np.minimum(a, b)
        if name == "max":
            return np.maximum(a, b)
    raise AssertionError(name)


def run(name, a, b, d, mask=None, scale=None):
    fn = getattr(P, name)
    if mask is not None:
        return fn(IA(a), IA(b), OA(d), IA(mask))
    if scale is not None:
        return fn(IA(a), IA(b), OA(d), scale)
    return fn(IA(a), IA(b), OA(d))


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("cn", [1, 2, 3, 4])
@pytest.mark.parametrize("name", ["add", "subtract", "absdiff", "multiply", "divide", "min", "max"])
def test_binary_operations_against_numpy(name, cn, dtype):
    a = image(7, 9, cn, dtype, 1)
    b = image(7, 9, cn, dtype, 2)
    if name in ("multiply", "divide") and dtype == np.float32:
        b = image(7, 9, cn, dtype, 2, lo=-4, hi=4)
    d = P.Mat()
    scale = 0.75 if name in ("multiply", "divide") else None
    assert run(name, mat_from(a), mat_from(b), d, scale=scale) is None
    np.testing.assert_array_equal(array_of(d), expected(name, a, b, dtype, scale or 1.0))


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("name", ["add", "subtract"])
def test_masked_sums_write_only_the_selected_elements(name, dtype):
    a, b = image(6, 8, 3, dtype, 3), image(6, 8, 3, dtype, 4)
    mask = (np.random.default_rng(5).integers(0, 3, (6, 8)) * 100).astype(np.uint8)
    before = image(6, 8, 3, dtype, 6)
    d = mat_from(before)
    run(name, mat_from(a), mat_from(b), d, mask=mat_from(mask))
    want = np.where((mask != 0)[..., None], expected(name, a, b, dtype), before)
    np.testing.assert_array_equal(array_of(d), want)
    # An output the call allocates starts as zeros.
    fresh = P.Mat()
    run(name, mat_from(a), mat_from(b), fresh, mask=mat_from(mask))
    np.testing.assert_array_equal(array_of(fresh), np.where((mask != 0)[..., None], want, 0))


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("value", [3.0, -2.0, 300.0, 0.5])
def test_scalar_operands_apply_exactly_before_saturation(dtype, value):
    a = image(5, 6, 1, dtype, 7)
    d = P.Mat()
    P.add(IA(mat_from(a)), IA(value), OA(d))
    x = a.astype(np.float64) + value
    want = wrap32(np.rint(x)) if dtype == np.int32 and float(value).is_integer() else saturate(x, dtype)
    np.testing.assert_array_equal(array_of(d), want)
    P.subtract(IA(value), IA(mat_from(a)), OA(d))
    np.testing.assert_array_equal(array_of(d), saturate(value - a.astype(np.float64), dtype)
                                  if dtype != np.int32 or not float(value).is_integer()
                                  else wrap32(value - a.astype(np.int64)))


def test_dtype_and_scalar_division():
    a, b = image(4, 5, 2, np.uint8, 8), image(4, 5, 2, np.uint8, 9, lo=0, hi=6)
    d = P.Mat()
    P.add(IA(mat_from(a)), IA(mat_from(b)), OA(d), P.no_array(), 3)  # 16S output: no saturation
    np.testing.assert_array_equal(array_of(d), a.astype(np.int16) + b)
    P.divide(100, IA(mat_from(b)), OA(d))
    with np.errstate(divide="ignore"):
        np.testing.assert_array_equal(array_of(d), np.where(b == 0, 0, saturate(100.0 / np.maximum(b, 1), np.uint8)))
    P.divide(2.5, IA(mat_from(b)), OA(d), 6)
    with np.errstate(divide="ignore"):
        np.testing.assert_array_equal(array_of(d), 2.5 / b.astype(np.float64))
    with pytest.raises(P.ArgumentsError):
        P.add(IA(mat_from(a)), IA(mat_from(image(4, 5, 2, np.int16, 1))), OA(d))  # depths differ, no dtype


@pytest.mark.parametrize("dtype", DTYPES)
def test_weighted_sums_and_scaled_absolutes(dtype):
    a, b = image(5, 7, 3, dtype, 10), image(5, 7, 3, dtype, 11)
    d = P.Mat()
    P.add_weighted(mat_from(a), 0.3, mat_from(b), -1.25, 7.5, d)
    x, y = a.astype(np.float64), b.astype(np.float64)
    np.testing.assert_array_equal(array_of(d), saturate(x * 0.3 + y * -1.25 + 7.5, dtype))
    P.scale_add(mat_from(a), -0.5, mat_from(b), d)
    np.testing.assert_array_equal(array_of(d), saturate(x * -0.5 + y, dtype))
    P.convert_scale_abs(mat_from(a), d, 0.25, -3)
    np.testing.assert_array_equal(array_of(d), saturate(np.abs(x * 0.25 - 3), np.uint8))


@pytest.mark.parametrize("dtype", DTYPES)
def test_bitwise_logic_on_the_bytes(dtype):
    a, b = image(4, 6, 2, dtype, 12), image(4, 6, 2, dtype, 13)
    mask = (np.arange(24).reshape(4, 6) % 3 != 0).astype(np.uint8)
    bits = lambda m: array_of(m).view(np.uint8)  # noqa: E731
    for name, op in [("bitwise_and", np.bitwise_and), ("bitwise_or", np.bitwise_or), ("bitwise_xor", np.bitwise_xor)]:
        d = P.Mat()
        getattr(P, name)(IA(mat_from(a)), IA(mat_from(b)), OA(d))
        np.testing.assert_array_equal(bits(d), op(a.view(np.uint8), b.view(np.uint8)))
        getattr(P, name)(IA(mat_from(a)), IA(mat_from(b)), OA(d), IA(mat_from(mask)))
    d = P.Mat()
    P.bitwise_not(IA(mat_from(a)), OA(d), IA(mat_from(mask)))
    inverted = (~a.view(np.uint8)).view(dtype)
    want = np.where((mask != 0)[..., None], inverted, np.zeros_like(a))
    np.testing.assert_array_equal(bits(d), want.view(np.uint8))
    c = mat_from(np.zeros_like(a))
    P.copy_to(IA(mat_from(a)), OA(c), mat_from(mask))
    np.testing.assert_array_equal(array_of(c), np.where((mask != 0)[..., None], a, 0))


def test_min_and_max_forms():
    a, b = image(3, 4, 1, np.int16, 14), image(3, 4, 1, np.int16, 15)
    ma, mb = mat_from(a), mat_from(b)
    e = P.min(ma, mb)
    assert isinstance(e, P.MatExpr) and e.thisown
    np.testing.assert_array_equal(array_of(e.a), np.minimum(a, b))
    np.testing.assert_array_equal(array_of(P.max(ma, 3).a), np.maximum(a, 3))
    np.testing.assert_array_equal(array_of(P.min(True, ma).a), np.minimum(a, 1))
    d = P.Mat()
    assert P.max(ma, mb, d) is None
    np.testing.assert_array_equal(array_of(d), np.maximum(a, b))
    del e  # the operands outlive the expression
    np.testing.assert_array_equal(array_of(ma), a)


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_mathematical_functions_against_numpy(dtype):
    pos = image(6, 5, 2, dtype, 16, lo=0.01, hi=30)
    x, y = image(6, 5, 2, dtype, 17, lo=-5, hi=5), image(6, 5, 2, dtype, 18, lo=-5, hi=5)
    rtol = 2e-6 if dtype == np.float32 else 1e-13
    d = P.Mat()
    for name, fn in [("sqrt", np.sqrt), ("exp", np.exp), ("log", np.log)]:
        getattr(P, name)(mat_from(pos), d)
        with np.errstate(divide="ignore"):  # the zeros of pos: log gives -inf
            np.testing.assert_allclose(array_of(d), fn(pos.astype(np.float64)), rtol=rtol)
    for power, want in [(2, x * x), (3, x.astype(np.float64) ** 3), (0.5, np.sqrt(np.abs(x))),
                        (-0.5, 1 / np.sqrt(np.abs(x[x != 0]))), (1.7, np.abs(x.astype(np.float64)) ** 1.7)]:
        P.pow(mat_from(x), power, d)
        got = array_of(d)
        np.testing.assert_allclose(got[x != 0] if power == -0.5 else got, want, rtol=rtol * 4, atol=1e-30)
    m, a = P.Mat(), P.Mat()
    P.cart_to_polar(mat_from(x), mat_from(y), m, a, True)
    np.testing.assert_allclose(array_of(m), np.hypot(x, y), rtol=rtol)
    angle = np.degrees(np.arctan2(y.astype(np.float64), x)) % 360
    np.testing.assert_allclose(array_of(a), np.where((x == 0) & (y == 0), 0, angle), rtol=rtol, atol=1e-3)
    assert array_of(a).min() >= 0 and array_of(a).max() < 360
    P.phase(mat_from(x), mat_from(y), a)
    np.testing.assert_allclose(array_of(a), np.radians(np.where((x == 0) & (y == 0), 0, angle)), rtol=rtol, atol=1e-5)
    P.magnitude(mat_from(x), mat_from(y), m)
    np.testing.assert_allclose(array_of(m), np.hypot(x, y), rtol=rtol)
    px, py = P.Mat(), P.Mat()
    P.polar_to_cart(mat_from(pos), mat_from(x), px, py)
    np.testing.assert_allclose(array_of(px), pos * np.cos(x.astype(np.float64)), rtol=rtol * 10, atol=1e-5)
    P.polar_to_cart(P.Mat(), mat_from(x), px, py)  # an empty magnitude is all ones
    np.testing.assert_allclose(array_of(py), np.sin(x.astype(np.float64)), rtol=rtol * 10, atol=1e-6)


def test_integer_powers_and_refused_depths():
    a = image(3, 4, 1, np.uint8, 19)
    d = P.Mat()
    P.pow(mat_from(a), 2, d)
    np.testing.assert_array_equal(array_of(d), saturate(a.astype(np.float64) ** 2, np.uint8))
    with pytest.raises(P.ArgumentsError):
        P.sqrt(mat_from(a), d)


# ---- statistics -----------------------------------------------------------------------------------

@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("cn", [1, 2, 3, 4])
@pytest.mark.parametrize("masked", [False, True])
def test_sums_means_and_deviations(dtype, cn, masked):
    a = image(23, 31, cn, dtype, 20)
    src = mat_from(a)
    sel = np.random.default_rng(21).integers(0, 2, (23, 31)).astype(bool)
    args = (mat_from(sel.astype(np.uint8) * 255),) if masked else ()
    picked = (a.reshape(23, 31, cn) if cn > 1 else a[..., None])[sel if masked else np.ones_like(sel)]
    picked = picked.astype(np.float64)
    s, m = P.sum(src, *args), P.mean(src, *args)
    mu, sd = P.OvScalar(), P.OvScalar()
    assert P.mean_std_dev(src, mu, sd, *args) is None
    mm, ms = P.Mat(), P.Mat()
    P.mean_std_dev(src, mm, ms, *args)
    for c in range(4):
        want = (picked[:, c].sum(), picked[:, c].mean(), picked[:, c].std()) if c < cn else (0, 0, 0)
        assert s[c] == pytest.approx(want[0], rel=1e-12, abs=1e-9)
        assert m[c] == pytest.approx(want[1], rel=1e-12, abs=1e-9)
        assert mu[c] == pytest.approx(want[1], rel=1e-12, abs=1e-9)
        assert sd[c] == pytest.approx(want[2], rel=1e-9, abs=1e-9)
    np.testing.assert_array_equal(array_of(mm)[:, 0], [mu[c] for c in range(cn)])
    np.testing.assert_array_equal(array_of(ms)[:, 0], [sd[c] for c in range(cn)])
    assert P.sum(src, *args) is not s  # a new scalar every call


def test_statistics_over_geometry_regions():
    regions = P.MultiPolygon2i()
    for ring in ([(2, 1), (2, 4), (6, 4), (6, 1), (2, 1)], [(8, -5), (8, 20), (20, 20), (20, -5), (8, -5)]):
        p = P.Polygon2i()
        for x, y in ring:
            p.outer.append(P.Point2i(x, y))
        regions.append(p)
    a = image(10, 10, 3, np.uint8, 22)
    inside = np.zeros((10, 10), bool)
    inside[1:4, 2:6] = True  # the pixel centres inside the square
    inside[:, 8:] = True
    picked = a[inside].astype(np.float64)
    s, m = P.sum(mat_from(a), regions), P.mean(mat_from(a), regions)
    mu, sd = P.OvScalar(), P.OvScalar()
    P.mean_std_dev(mat_from(a), mu, sd, regions)
    for c in range(3):
        assert s[c] == picked[:, c].sum()
        assert m[c] == pytest.approx(picked[:, c].mean(), rel=1e-12)
        assert sd[c] == pytest.approx(picked[:, c].std(), rel=1e-9)
    with pytest.raises(P.ArgumentsError):
        P.sum(mat_from(a.astype(np.float32)), regions)


NORMS = [(P.kNormInf, lambda d: np.abs(d).max()), (P.kNormL1, lambda d: np.abs(d).sum()),
         (P.kNormL2, lambda d: np.sqrt((d * d).sum())), (P.kNormL2Sqr, lambda d: (d * d).sum())]


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("kind,fn", NORMS)
def test_norms_against_numpy(dtype, kind, fn):
    a, b = image(9, 11, 3, dtype, 23), image(9, 11, 3, dtype, 24)
    sel = np.random.default_rng(25).integers(0, 2, (9, 11)).astype(bool)
    x, y = a.astype(np.float64), b.astype(np.float64)
    assert P.norm(IA(mat_from(a)), kind) == pytest.approx(fn(x), rel=1e-12)
    assert P.norm(IA(mat_from(a)), IA(mat_from(b)), kind) == pytest.approx(fn(x - y), rel=1e-12)
    masked = P.norm(IA(mat_from(a)), IA(mat_from(b)), kind, IA(mat_from(sel.astype(np.uint8))))
    assert masked == pytest.approx(fn((x - y)[sel]), rel=1e-12)
    relative = P.norm(IA(mat_from(a)), IA(mat_from(b)), kind | P.kNormRelative)
    assert relative == pytest.approx(fn(x - y) / (fn(y) + np.finfo(float).eps), rel=1e-12)


def test_hamming_norms_and_psnr():
    a, b = image(5, 6, 1, np.uint8, 26), image(5, 6, 1, np.uint8, 27)
    bits = np.unpackbits((a ^ b)[..., None], axis=-1)
    assert P.norm(IA(mat_from(a)), IA(mat_from(b)), P.kNormHamming) == bits.sum()
    pairs = (bits.reshape(5, 6, 4, 2).max(axis=-1)).sum()
    assert P.norm(IA(mat_from(a)), IA(mat_from(b)), P.kNormHamming2) == pairs
    mse = ((a.astype(np.float64) - b) ** 2).mean()
    assert P.psnr(mat_from(a), mat_from(b)) == pytest.approx(10 * math.log10(255**2 / mse), rel=1e-12)
    assert P.psnr(mat_from(a), mat_from(b), 1) == pytest.approx(10 * math.log10(1 / mse), rel=1e-12)
    assert P.psnr(mat_from(a), mat_from(a)) == math.inf
    with pytest.raises(P.ArgumentsError):
        P.norm(IA(mat_from(a.astype(np.float32))), P.kNormHamming)


@pytest.mark.parametrize("kind,want", [(P.kNormL1, [0.1, 0.4, 0.5]), (P.kNormL2, [0.15, 0.62, 0.77]),
                                       (P.kNormInf, [0.2, 0.8, 1.0]), (P.kNormMinMax, [0.0, 0.75, 1.0])])
def test_normalize_documented_example(kind, want):
    d = P.Mat()
    assert P.normalize(IA(mat_from(np.array([[2.0, 8.0, 10.0]]))), IOA(d), 1.0, 0.0, kind) is None
    np.testing.assert_allclose(array_of(d)[0], want, atol=0.005)


def test_normalize_into_another_depth_under_a_mask():
    a = image(6, 7, 1, np.float32, 28)
    sel = np.random.default_rng(29).integers(0, 2, (6, 7)).astype(bool)
    d = mat_from(np.full((6, 7), 3, np.uint8))
    P.normalize(IA(mat_from(a)), IOA(d), 0, 255, P.kNormMinMax, 0, IA(mat_from(sel.astype(np.uint8))))
    lo, hi = a[sel].min(), a[sel].max()
    want = np.where(sel, saturate((a.astype(np.float64) - lo) * 255 / (hi - lo), np.uint8), 3)
    np.testing.assert_array_equal(array_of(d), want)
    same = IOA(mat_from(a))  # one adaptor as source and destination
    P.normalize(same, same)
    assert np.sqrt((array_of(same.get_mat()).astype(np.float64) ** 2).sum()) == pytest.approx(1, rel=1e-6)


# ---- forms and argument handling ------------------------------------------------------------------

ADD = ["ovix::add(ovix::InputArray,ovix::InputArray,ovix::OutputArray,ovix::InputArray,int)",
       "ovix::add(ovix::InputArray,ovix::InputArray,ovix::OutputArray,ovix::InputArray)",
       "ovix::add(ovix::InputArray,ovix::InputArray,ovix::OutputArray)"]
MIN = ["ovix::min", "ovix::min(ovix::Mat const &,ovix::Mat const &)", "ovix::min(ovix::Mat const &,double)",
       "ovix::min(double,ovix::Mat const &)", "ovix::min(ovix::InputArray,ovix::InputArray,ovix::OutputArray)",
       "ovix::min(ovix::Mat const &,ovix::Mat const &,ovix::Mat &)"]
NORM = ["ovix::norm(ovix::InputArray,ovix::NormTypes,ovix::InputArray)", "ovix::norm(ovix::InputArray,ovix::NormTypes)",
        "ovix::norm(ovix::InputArray)", "ovix::norm(ovix::InputArray,ovix::InputArray,ovix::NormTypes,ovix::InputArray)",
        "ovix::norm(ovix::InputArray,ovix::InputArray,ovix::NormTypes)", "ovix::norm(ovix::InputArray,ovix::InputArray)"]
SUM = ["ovix::sum(ovix::Mat const &,ovix::Mat const &)", "ovix::sum(ovix::Mat const &)",
       "ovix::sum(ovix::Mat const &,meridex::geometry::MultiPolygon2i const &)"]


def test_forms_are_chosen_by_count_and_kind():
    a, b, d = mat_from(np.ones((2, 2), np.uint8)), mat_from(np.ones((2, 2), np.uint8)), P.Mat()
    m = P.Mat()
    raises_text(TypeError, overload_text("add", ADD), P.add, a, b, d)  # bare matrices
    raises_text(TypeError, overload_text("add", ADD), P.add, IA(a), IA(b), OA(d), None)
    raises_text(TypeError, overload_text("add", ADD), P.add, IA(a), IA(b), IA(d))
    raises_text(TypeError, overload_text("add", ADD), P.add, IA(a), IA(b), OA(d), P.no_array(), 2**31)
    raises_text(TypeError, overload_text("add", ADD), P.add, IA(a), IA(b), OA(d), P.no_array(), 2.0)
    raises_text(TypeError, count_text("add", 5, 6, ADD), P.add, IA(a), IA(b), OA(d), P.no_array(), -1, 0)
    assert P.add(IA(a), IA(b), OA(d), P.no_array(), True) is None  # dtype 1
    assert array_of(d).dtype == np.int8
    raises_text(TypeError, "absdiff expected 3 arguments, got 2", P.absdiff, IA(a), IA(b))
    raises_text(TypeError, "invalid null reference in method 'absdiff', argument 1 of type 'ovix::InputArray'",
                P.absdiff, None, IA(b), OA(d))
    raises_text(TypeError, "invalid null reference in method 'absdiff', argument 2 of type 'ovix::InputArray'",
                P.absdiff, IA(a), None, 3)
    raises_text(TypeError, "in method 'absdiff', argument 2 of type 'ovix::InputArray'", P.absdiff, IA(a), 3, 3)
    raises_text(TypeError, "in method 'scale_add', argument 2 of type 'double'", P.scale_add, a, "t", b, d)
    raises_text(TypeError, "invalid null reference in method 'magnitude', argument 3 of type 'ovix::Mat &'",
                P.magnitude, a, b, None)
    raises_text(TypeError, overload_text("min", MIN), P.min, 3, 4)
    raises_text(TypeError, overload_text("min", MIN), P.min, IA(a), 3)
    raises_text(TypeError, overload_text("min", MIN), P.min, a, IA(b), OA(d))
    raises_text(TypeError, count_text("min", 3, 4, MIN), P.min, a, b, d, d)
    raises_text(TypeError, overload_text("norm", NORM), P.norm, a)
    raises_text(TypeError, overload_text("norm", NORM), P.norm, IA(a), 4.0)
    raises_text(TypeError, overload_text("norm", NORM), P.norm, IA(a), 2**31)
    assert P.norm(IA(a), True) == 1.0  # kNormInf
    assert P.norm(IA(a), IA(b)) == 0.0
    raises_text(TypeError, overload_text("sum", SUM), P.sum, a, None)
    raises_text(TypeError, overload_text("sum", SUM), P.sum, a, P.Polygon2i())
    raises_text(TypeError, overload_text("sum", SUM), P.sum, IA(a))
    raises_text(TypeError, count_text("sum", 2, 3, SUM), P.sum, a, m, m)
    for name, proto in [("sqrt", "ovix::sqrt(ovix::Mat const &,ovix::Mat &)"), ("exp", "ovix::exp(ovix::Mat const &,ovix::Mat &)"),
                        ("log", "ovix::log(ovix::Mat const &,ovix::Mat &)"), ("pow", "ovix::pow(ovix::Mat const &,double,ovix::Mat &)")]:
        protos = ["ovix::" + name, proto]
        raises_text(TypeError, overload_text(name, protos), getattr(P, name), a)
        raises_text(TypeError, count_text(name, len(proto.split(",")), 4, protos), getattr(P, name), a, a, a, a)
    raises_text(TypeError, overload_text("pow", ["ovix::pow", "ovix::pow(ovix::Mat const &,double,ovix::Mat &)"]),
                P.pow, a, "t", d)
    raises_text(TypeError, overload_text("min", MIN), P.min, a)
    phase = ["ovix::phase(ovix::Mat const &,ovix::Mat const &,ovix::Mat &,bool)",
             "ovix::phase(ovix::Mat const &,ovix::Mat const &,ovix::Mat &)"]
    raises_text(TypeError, overload_text("phase", phase), P.phase, a, b, d, 1)
    with pytest.raises(TypeError):
        P.normalize(IA(a), OA(d))  # the destination must be an in-out adaptor
    divide = P.Mat()
    P.divide(IA(a), IA(b), OA(divide), 2)  # scale 2.0
    np.testing.assert_array_equal(array_of(divide), 2)
    P.divide(4, IA(b), OA(divide), 2)  # dtype 2: 16U
    assert array_of(divide).dtype == np.uint16


@pytest.mark.parametrize("name,summary", [
    ("add", "Calculates the per-element sum of two arrays or an array and a scalar."),
    ("convert_scale_abs", "Scales, calculates absolute values, and converts the result to 8-bit. dst = abs(src * alpha + beta)"),
    ("max", "Calculates per-element maximum of two arrays or an array and a scalar."),
    ("cart_to_polar", "Calculates the magnitude and angle of 2D vectors."),
    ("psnr", "Computes the Peak Signal-to-Noise Ratio (PSNR) image quality metric."),
])
def test_docstrings_open_with_their_summary(name, summary):
    assert getattr(_pyovix, name).__doc__.startswith("\n " + summary)


@pytest.mark.parametrize("name,sections,summary", [
    ("norm", 4, "Calculates the absolute norm of an array."),
    ("sum", 2, "Calculates the sum of array elements."),
    ("mean_std_dev", 2, "Calculates a mean and standard deviation of array elements."),
])
def test_overloaded_docstrings_have_their_sections(name, sections, summary):
    doc = getattr(_pyovix, name).__doc__
    assert doc.startswith("\n*Overload 1:*\n " + summary)
    assert doc.count("*Overload ") == sections
    assert doc.count("\n\n|\n\n*Overload ") == sections - 1
