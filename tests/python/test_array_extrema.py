"""Extremes, range checks, counts, reductions, descriptor distances and comparisons against
numpy computed in the test."""

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, count_text, mat_from, overload_text

DTYPES = [np.uint8, np.int8, np.uint16, np.int16, np.int32, np.float32, np.float64]

MIN_MAX_LOC = [
    "ovix::min_max_loc(ovix::Mat const &,double *,double *,ovix::Point *,ovix::Point *,ovix::Mat const &)",
    "ovix::min_max_loc(ovix::Mat const &,double *,double *,ovix::Point *,ovix::Point *)",
    "ovix::min_max_loc(ovix::Mat const &,double *,double *,ovix::Point *)",
    "ovix::min_max_loc(ovix::Mat const &,double *,double *)",
    "ovix::min_max_loc(ovix::Mat const &,double *)",
    "ovix::min_max_loc(ovix::Mat const &,double &,double &,meridex::geometry::Point2i &,meridex::geometry::Point2i &,"
    "ovix::Mat const &)",
    "ovix::min_max_loc(ovix::Mat const &,double &,double &,meridex::geometry::Point2i &,meridex::geometry::Point2i &)",
    "ovix::min_max_loc(ovix::Mat const &,double &,double &,meridex::geometry::Point2i &,meridex::geometry::Point2i &,"
    "meridex::geometry::MultiPolygon2i const &)",
]
CHECK_RANGE = [
    "ovix::check_range(ovix::Mat const &,bool,ovix::Point *,double,double)",
    "ovix::check_range(ovix::Mat const &,bool,ovix::Point *,double)",
    "ovix::check_range(ovix::Mat const &,bool,ovix::Point *)",
    "ovix::check_range(ovix::Mat const &,bool)",
    "ovix::check_range(ovix::Mat const &)",
    "ovix::check_range(ovix::Mat const &,bool,meridex::geometry::Point2i &,double,double)",
    "ovix::check_range(ovix::Mat const &,bool,meridex::geometry::Point2i &,double)",
    "ovix::check_range(ovix::Mat const &,bool,meridex::geometry::Point2i &)",
]
_BATCH_TAIL = ["ovix::NormTypes", "int", "ovix::Mat const &", "int", "bool"]
BATCH = ["ovix::batch_distance(ovix::Mat const &,ovix::Mat const &,ovix::Mat &,int,ovix::OutputArray%s)"
         % "".join("," + t for t in _BATCH_TAIL[:k]) for k in (5, 4, 3, 2, 1, 0)]


def noise(shape, dtype, seed=0, lo=-1000, hi=1000):
    rng = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        return rng.integers(max(info.min, lo), min(info.max, hi) + 1, shape).astype(dtype)
    return (rng.random(shape) * (hi - lo) + lo).astype(dtype)


def extremes(m, mask=None):
    """min_max_loc through double * views and OvPoint proxies: (min, max, min (x, y), max (x, y))."""
    v, lo, hi = P.OvVec2d(), P.OvPoint(), P.OvPoint()
    args = (m, v(0), v(1), lo, hi) + ((mask,) if mask is not None else ())
    assert P.min_max_loc(*args) is None
    return v[0], v[1], (lo.x, lo.y), (hi.x, hi.y)


def numpy_extremes(a, selected):
    """The same from numpy: first occurrence in row order among the selected, NaN skipped."""
    keep = selected & ~np.isnan(a.astype(np.float64))
    if not keep.any():
        return 0.0, 0.0, (-1, -1), (-1, -1)
    vals = np.where(keep, a.astype(np.float64), np.nan)
    i, j = np.nanargmin(vals), np.nanargmax(vals)
    w = a.shape[1]
    return float(np.nanmin(vals)), float(np.nanmax(vals)), (i % w, i // w), (j % w, j // w)


# The 300 x 700 images span several chunks of the scan (and several bands on the pool).
@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("shape", [(1, 1), (3, 5), (300, 700)])
@pytest.mark.parametrize("masked", [False, True])
def test_min_max_loc_matches_numpy(dtype, shape, masked):
    a = noise(shape, dtype, seed=sum(shape), lo=-50, hi=50)  # small range: many ties, first one wins
    mask = (noise(shape, np.uint8, seed=7, lo=0, hi=3) == 0).astype(np.uint8) * 200 if masked else None
    got = extremes(mat_from(a), mat_from(mask) if masked else None)
    want = numpy_extremes(a, mask > 0 if masked else np.ones(shape, bool))
    assert got == want


def test_min_max_loc_skips_nan_and_finds_infinities():
    a = np.array([[np.nan, 3, np.inf], [-np.inf, np.nan, 2]], np.float32)
    assert extremes(mat_from(a)) == (-np.inf, np.inf, (0, 1), (2, 0))
    all_nan = np.full((2, 3), np.nan, np.float64)
    assert extremes(mat_from(all_nan)) == (0.0, 0.0, (-1, -1), (-1, -1))
    assert extremes(mat_from(np.ones((2, 2), np.uint8)), mat_from(np.zeros((2, 2), np.uint8))) == (
        0.0, 0.0, (-1, -1), (-1, -1))


def test_min_max_loc_in_a_region_of_interest():
    a = noise((40, 50), np.float32, seed=3)
    roi = P.Mat(mat_from(a), P.OvRect(7, 5, 30, 20))  # not continuous
    assert extremes(roi) == numpy_extremes(a[5:25, 7:37], np.ones((20, 30), bool))


def test_min_max_loc_forms():
    a = np.array([[3, 1, 7], [9, 0, 5]], np.float32)
    m = mat_from(a)
    x, y = P.OvMatx11d(), P.OvMatx11d()
    assert P.min_max_loc(m, x.val, y.val) is None
    v = P.OvVec2d()
    P.min_max_loc(m, v(0), v(1))
    assert (v[0], v[1]) == (0.0, 9.0)
    assert P.min_max_loc(m, None) is None
    g1, g2 = P.Point2i(), P.Point2i()
    P.min_max_loc(m, v(0), v(1), g1, g2)
    assert (g1.x, g1.y, g2.x, g2.y) == (1, 1, 0, 1)
    P.min_max_loc(m, v(0), v(1), g1, g2, mat_from(np.array([[1, 1, 1], [0, 0, 1]], np.uint8)))
    assert (v[0], v[1], g1.x, g1.y, g2.x, g2.y) == (1.0, 7.0, 1, 0, 2, 0)
    # region form: the pixels whose centres the polygon holds (columns 1 and 2)
    ring = P.Ring2i()
    for px, py in [(1, -1), (3, -1), (3, 2), (1, 2)]:
        ring.append(P.Point2i(px, py))
    poly = P.Polygon2i()
    poly.outer = ring
    region = P.MultiPolygon2i()
    region.append(poly)
    P.min_max_loc(m, v(0), v(1), g1, g2, region)
    assert (v[0], v[1], g1.x, g1.y, g2.x, g2.y) == (0.0, 7.0, 1, 1, 2, 0)


@pytest.mark.parametrize("args", [
    lambda m, v: (m,),
    lambda m, v: (m, 0.0, 1.0),
    lambda m, v: (m, v(0), v(1), P.Point2i(), None),
    lambda m, v: (m, None, None, P.Point2i(), P.Point2i(), m),
    lambda m, v: (m, v(0), v(1), P.OvPoint(), P.OvPoint(), P.MultiPolygon2i()),
    lambda m, v: (None, None),
])
def test_min_max_loc_no_match(args):
    m, v = mat_from(np.zeros((2, 2), np.uint8)), P.OvVec2d()
    with pytest.raises(TypeError) as err:
        P.min_max_loc(*args(m, v))
    assert str(err.value) == overload_text("min_max_loc", MIN_MAX_LOC)


def test_min_max_loc_too_many_arguments():
    m = mat_from(np.zeros((2, 2), np.uint8))
    with pytest.raises(TypeError) as err:
        P.min_max_loc(m, None, None, None, None, m, m)
    assert str(err.value) == count_text("min_max_loc", 6, 7, MIN_MAX_LOC)


def test_min_max_loc_refuses_what_it_cannot_search():
    with pytest.raises(P.ArgumentsError):
        extremes(mat_from(np.zeros((2, 2, 3), np.uint8)))
    with pytest.raises(P.ArgumentsError):
        extremes(mat_from(np.zeros((2, 2), np.uint8)), mat_from(np.zeros((2, 3), np.uint8)))


@pytest.mark.parametrize("shape", [(4, 6), (1, 9), (9, 1)])
def test_min_max_idx(shape):
    a = noise(shape, np.int16, seed=5)
    lo, hi, v = P.OvVec2i(), P.OvVec2i(), P.OvVec2d()
    assert P.min_max_idx(mat_from(a), v(0), v(1), lo(0), hi(0)) is None
    assert (v[0], v[1]) == (a.min(), a.max())
    assert (lo[0], lo[1]) == np.unravel_index(np.argmin(a), shape)
    assert (hi[0], hi[1]) == np.unravel_index(np.argmax(a), shape)


def test_min_max_idx_targets_must_reach_two_ints():
    m, v2, v1 = mat_from(np.arange(6, dtype=np.uint8).reshape(2, 3)), P.OvVec2i(), P.OvVec1i()
    for target in (v1(0), v2(1)):
        with pytest.raises(ValueError):
            P.min_max_idx(m, None, None, target)
    P.min_max_idx(m, None, None, None, v2(0), mat_from(np.zeros((2, 3), np.uint8)))
    assert (v2[0], v2[1]) == (-1, -1)


@pytest.mark.parametrize("a, bounds, ok, pos", [
    (np.array([[1, 2], [3, 4]], np.float32), (), True, (-1, -1)),
    (np.array([[1, np.nan], [3, 4]], np.float32), (), False, (1, 0)),
    (np.array([[1, 2], [np.inf, 4]], np.float64), (), False, (0, 1)),
    (np.array([[1, 2], [3, 4]], np.float64), (2.0,), False, (0, 0)),        # below min_val
    (np.array([[1, 2], [3, 4]], np.float32), (1, 4), False, (1, 1)),        # max_val is exclusive
    (np.array([[1, 2], [3, 4]], np.float32), (1, 4.5), True, (-1, -1)),
    (np.array([[0, 255], [7, 9]], np.uint8), (), True, (-1, -1)),
    (np.array([[0, 255], [7, 9]], np.uint8), (0, 255), False, (1, 0)),
    (np.array([[5, 6], [7, -9]], np.int16), (-9,), True, (-1, -1)),
])
def test_check_range(a, bounds, ok, pos):
    m, p, g = mat_from(a), P.OvPoint(), P.Point2i()
    assert P.check_range(m, True, p, *bounds) is ok
    assert (p.x, p.y) == pos
    assert P.check_range(m, True, g, *bounds) is ok
    assert (g.x, g.y) == pos
    assert P.check_range(m, True, None, *bounds) is ok
    if not bounds:
        assert P.check_range(m) is ok
    if not ok:
        with pytest.raises(P.ArgumentsError):
            P.check_range(m, False, None, *bounds)


def test_check_range_dispatch():
    m = mat_from(np.zeros((2, 2), np.float32))
    for args in [(m, 1), (), (None,), (m, True, P.Point2i(), None)]:
        with pytest.raises(TypeError) as err:
            P.check_range(*args)
        assert str(err.value) == overload_text("check_range", CHECK_RANGE)


def test_patch_nans():
    a = np.array([[np.nan, 1, -np.nan], [np.inf, np.nan, 2]], np.float32)
    for args, fill in [((), 0.0), ((5,), 5.0), ((-1.5,), -1.5)]:
        m = mat_from(np.dstack([a, a]))
        assert P.patch_nans(m, *args) is None
        want = np.where(np.isnan(a), fill, a)
        np.testing.assert_array_equal(array_of(m), np.dstack([want, want]))
    with pytest.raises(P.ArgumentsError):
        P.patch_nans(mat_from(np.zeros((2, 2), np.float64)))
    with pytest.raises(TypeError) as err:
        P.patch_nans(None)
    assert str(err.value) == overload_text("patch_nans", ["ovix::patch_nans(ovix::Mat &,double)",
                                                          "ovix::patch_nans(ovix::Mat &)"])


# ---- counts ---------------------------------------------------------------------------------

@pytest.mark.parametrize("dtype", DTYPES)
def test_count_and_find_non_zero(dtype):
    a = noise((150, 500), dtype, seed=2, lo=-2, hi=2)
    if np.issubdtype(dtype, np.floating):
        a[0, :3] = [np.nan, -0.0, np.inf]
    m = mat_from(a)
    assert P.count_non_zero(m) == np.count_nonzero(a)
    idx = P.Mat()
    P.find_non_zero(mat_from(a[:20, :30]), idx)
    got = array_of(idx).reshape(-1, 2)
    np.testing.assert_array_equal(got, np.argwhere(a[:20, :30])[:, ::-1])
    assert idx.type() == P.OV_32SC2


def test_count_and_find_non_zero_errors():
    with pytest.raises(TypeError) as err:
        P.count_non_zero(None)
    assert str(err.value) == "invalid null reference in method 'count_non_zero', argument 1 of type 'ovix::Mat const &'"
    with pytest.raises(TypeError) as err:
        P.count_non_zero(5)
    assert str(err.value) == "in method 'count_non_zero', argument 1 of type 'ovix::Mat const &'"
    with pytest.raises(TypeError) as err:
        P.find_non_zero(P.Mat())
    assert str(err.value) == "find_non_zero expected 2 arguments, got 1"
    with pytest.raises(P.ArgumentsError):
        P.count_non_zero(mat_from(np.zeros((2, 2, 2), np.uint8)))
    idx = mat_from(np.ones((2, 2), np.uint8))
    P.find_non_zero(mat_from(np.zeros((3, 3), np.uint8)), idx)
    assert idx.empty()


# ---- reduce -------------------------------------------------------------------------------------

REDUCERS = {P.kReduceSum: np.sum, P.kReduceAvg: np.mean, P.kReduceMax: np.max, P.kReduceMin: np.min}


@pytest.mark.parametrize("dtype", [np.uint8, np.int16, np.float32, np.float64])
@pytest.mark.parametrize("rtype", list(REDUCERS))
@pytest.mark.parametrize("dim", [0, 1])
@pytest.mark.parametrize("channels", [1, 3])
def test_reduce(dtype, rtype, dim, channels):
    a = noise((301, 17, channels) if channels > 1 else (301, 17), dtype, seed=4, lo=-100, hi=100)
    want = REDUCERS[rtype](a.astype(np.float64), axis=dim, keepdims=True)
    out_depth = P.OV_64F if rtype in (P.kReduceSum, P.kReduceAvg) else -1
    r = P.Mat()
    P.reduce(mat_from(a), r, dim, rtype, out_depth)
    got = array_of(r)
    if channels == 1:
        want = want.reshape(got.shape)
    np.testing.assert_allclose(got, want.reshape(got.shape), rtol=1e-6)
    if out_depth < 0:
        assert r.type() == mat_from(a).type()


def test_reduce_default_dtype_and_errors():
    a = np.full((3, 2), 200, np.uint8)
    r = P.Mat()
    P.reduce(mat_from(a), r, 0, P.kReduceSum)  # saturates in the source type
    np.testing.assert_array_equal(array_of(r), [[255, 255]])
    for args in [(0, 9), (2, 0)]:
        with pytest.raises(P.ArgumentsError):
            P.reduce(mat_from(a), r, *args)
    with pytest.raises(TypeError) as err:
        P.reduce(mat_from(a), r, 0.0, 0)
    assert str(err.value) == overload_text("reduce", [
        "ovix::reduce(ovix::Mat const &,ovix::Mat &,int,ovix::ReduceTypes,int)",
        "ovix::reduce(ovix::Mat const &,ovix::Mat &,int,ovix::ReduceTypes)"])


# ---- batch_distance ------------------------------------------------------------------------------

def norm_table(q, t, norm):
    d = q[:, None, :].astype(np.float64) - t[None, :, :].astype(np.float64)
    if norm == P.kNormL1:
        return np.abs(d).sum(-1)
    if norm == P.kNormL2:
        return np.sqrt((d * d).sum(-1))
    if norm == P.kNormL2Sqr:
        return (d * d).sum(-1)
    if norm == P.kNormInf:
        return np.abs(d).max(-1)
    x = np.bitwise_xor(q[:, None, :], t[None, :, :])
    if norm == P.kNormHamming2:
        x = (x | (x >> 1)) & 0x55
    return np.unpackbits(x, axis=-1).sum(-1).astype(np.float64)


@pytest.mark.parametrize("dtype, norm", [
    (np.float32, P.kNormL1), (np.float32, P.kNormL2), (np.float32, P.kNormL2Sqr), (np.float32, P.kNormInf),
    (np.uint8, P.kNormL1), (np.uint8, P.kNormL2), (np.uint8, P.kNormHamming), (np.uint8, P.kNormHamming2),
])
def test_batch_distance_all_pairs(dtype, norm):
    q, t = noise((7, 37), dtype, seed=1, lo=0, hi=255), noise((11, 37), dtype, seed=2, lo=0, hi=255)
    dist = P.Mat()
    assert P.batch_distance(mat_from(q), mat_from(t), dist, -1, P.no_array(), norm) is None
    want = norm_table(q, t, norm)
    hamming = norm in (P.kNormHamming, P.kNormHamming2)
    assert dist.type() == (P.OV_32SC1 if hamming else P.OV_32FC1)
    np.testing.assert_allclose(array_of(dist), want, rtol=1e-5)


def test_batch_distance_k_nearest_mask_and_crosscheck():
    q = np.array([[0, 0], [10, 0], [5, 5]], np.float32)
    t = np.array([[1, 0], [9, 0], [0, 1], [20, 20]], np.float32)
    dist, idx = P.Mat(), P.Mat()
    P.batch_distance(mat_from(q), mat_from(t), dist, -1, P._OutputArray(idx), P.kNormL1, 2)
    d = norm_table(q, t, P.kNormL1)
    order = np.argsort(d, axis=1, kind="stable")[:, :2]
    np.testing.assert_array_equal(array_of(idx), order)
    np.testing.assert_allclose(array_of(dist), np.take_along_axis(d, order, 1))
    # ties (templates 0 and 2 are both 1 from query 0) keep the smaller index first
    assert list(array_of(idx)[0]) == [0, 2]
    # a mask leaves query 1 a single candidate: the second slot is -1 with the largest float
    mask = np.ones((3, 4), np.uint8)
    mask[1, :3] = 0
    P.batch_distance(mat_from(q), mat_from(t), dist, -1, P._OutputArray(idx), P.kNormL1, 2, mat_from(mask))
    assert list(array_of(idx)[1]) == [3, -1]
    assert array_of(dist)[1, 1] == np.finfo(np.float32).max
    # cross-check: query 2's nearest template (0 or 1 at L1 10, then 2) is nearer to another query
    P.batch_distance(mat_from(q), mat_from(t), dist, -1, P._OutputArray(idx), P.kNormL1, 1, P.Mat(), 0, True)
    np.testing.assert_array_equal(array_of(idx).ravel(), [0, 1, -1])
    # K above the number of templates gives them all, sorted
    P.batch_distance(mat_from(q), mat_from(t), dist, P.OV_32S, P._OutputArray(idx), P.kNormL1, 9)
    assert (idx.rows, idx.cols, dist.type()) == (3, 4, P.OV_32SC1)


def test_batch_distance_errors_and_dispatch():
    q = mat_from(np.zeros((2, 4), np.float32))
    d = P.Mat()
    for args in [(q, q, d, -1, P.no_array(), P.kNormHamming),          # Hamming of floats
                 (q, mat_from(np.zeros((2, 4), np.uint8)), d, -1, P.no_array()),
                 (q, q, d, -1, P.no_array(), P.kNormL2, 0, P.Mat(), 1),  # update
                 (q, q, d, -1, P.no_array(), P.kNormL2, 2, P.Mat(), 0, True)]:
        with pytest.raises(P.ArgumentsError):
            P.batch_distance(*args)
    for args in [(q, q, d, -1, None), (q, q, d, -1, P.no_array(), 4, 1.0), (q, q, d, -1, d),
                 (q, q, d, -1, P.no_array(), 4, 0, P.Mat(), 0, 1), (q, q, d, -1)]:
        with pytest.raises(TypeError) as err:
            P.batch_distance(*args)
        assert str(err.value) == overload_text("batch_distance", BATCH)
    with pytest.raises(TypeError) as err:
        P.batch_distance(*([q] * 11))
    assert str(err.value) == count_text("batch_distance", 10, 11, BATCH)


# ---- compare and in_range -------------------------------------------------------------------------

OPS = {P.kCmpEQ: np.equal, P.kCmpGT: np.greater, P.kCmpGE: np.greater_equal, P.kCmpLT: np.less,
       P.kCmpLE: np.less_equal, P.kCmpNE: np.not_equal}


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("op", list(OPS))
def test_compare(dtype, op):
    a, b = noise((20, 30, 2), dtype, seed=1, lo=-3, hi=3), noise((20, 30, 2), dtype, seed=2, lo=-3, hi=3)
    d = P.Mat()
    ma, mb = mat_from(a), mat_from(b)
    assert P.compare(P._InputArray(ma), P._InputArray(mb), P._OutputArray(d), op) is None
    np.testing.assert_array_equal(array_of(d), OPS[op](a, b) * 255)
    # a scalar on either side, also one the elements cannot hold exactly
    s = 1.5
    P.compare(P._InputArray(ma), P._InputArray(s), P._OutputArray(d), op)
    np.testing.assert_array_equal(array_of(d), OPS[op](a.astype(np.float64), s) * 255)
    P.compare(P._InputArray(s), P._InputArray(ma), P._OutputArray(d), op)
    np.testing.assert_array_equal(array_of(d), OPS[op](s, a.astype(np.float64)) * 255)


def test_compare_arguments():
    a, d = mat_from(np.zeros((2, 2), np.uint8)), P.Mat()
    ia, od = P._InputArray(a), P._OutputArray(d)
    cases = [
        ((a, a, d, 0), TypeError, "in method 'compare', argument 1 of type 'ovix::InputArray'"),
        ((ia, ia, od, 2**31), OverflowError, "in method 'compare', argument 4 of type 'ovix::CmpTypes'"),
        ((ia, ia, od, 1.0), TypeError, "in method 'compare', argument 4 of type 'ovix::CmpTypes'"),
        ((ia, ia, None, 0), TypeError, "invalid null reference in method 'compare', argument 3 of type 'ovix::OutputArray'"),
        ((ia, ia, P._InputArray(d), 0), TypeError, "in method 'compare', argument 3 of type 'ovix::OutputArray'"),
    ]
    for args, error, text in cases:
        with pytest.raises(error) as err:
            P.compare(*args)
        assert type(err.value) is error and str(err.value) == text
    with pytest.raises(P.ArgumentsError):
        P.compare(ia, P._InputArray(mat_from(np.zeros((3, 3), np.uint8))), od, 0)
    with pytest.raises(P.ArgumentsError):
        P.compare(ia, ia, od, 6)


@pytest.mark.parametrize("dtype", [np.uint8, np.int16, np.float32])
def test_in_range(dtype):
    a = noise((30, 40, 3), dtype, seed=3, lo=0, hi=20)
    lo, hi = noise((30, 40, 3), dtype, seed=4, lo=0, hi=10), noise((30, 40, 3), dtype, seed=5, lo=8, hi=20)
    d = P.Mat()
    P.in_range(P._InputArray(mat_from(a)), P._InputArray(mat_from(lo)), P._InputArray(mat_from(hi)),
               P._OutputArray(d))
    np.testing.assert_array_equal(array_of(d), np.all((lo <= a) & (a <= hi), axis=2) * 255)
    # scalar bounds, one value per channel, given by any adaptor kind
    los, his = mat_from(np.array([[2, 3, 4]], np.float64)), mat_from(np.array([[12, 13, 14]], np.float64))
    P.in_range(P._InputOutputArray(mat_from(a)), P._OutputArray(los), P._InputArray(his), P._InputOutputArray(d))
    np.testing.assert_array_equal(array_of(d), np.all(([2, 3, 4] <= a) & (a <= [12, 13, 14]), axis=2) * 255)
    assert d.type() == P.OV_8UC1
