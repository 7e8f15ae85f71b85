"""Histograms, equalisation, specification and the intensity transforms, checked against numpy;
the Histogram record's fields and views; the dispatch and argument texts."""

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, array_of, count_text, mat_from, overload_text

RNG = np.random.default_rng(5)


def matvec(*arrays):
    v = pyovix.OvMatVec()
    for a in arrays:
        v.push_back(mat_from(a))
    return v


def bins_of(bins, lo, hi):
    """numpy's bin of each integer value in [lo, hi): (v - lo) * bins // (hi - lo)."""
    v = np.arange(lo, hi)
    return v, (v - lo) * bins // (hi - lo)


# ---------------------------------------------------------------------------------------------
# The record


def test_init_lays_out_bins_over_the_half_open_range():
    h = pyovix.Histogram()
    h.init(5, 10, 23)
    assert (h.bin_num, h.hist_min, h.hist_max, h.hist_range, h.total) == (5, 10, 23, 13, 0)
    v, b = bins_of(5, 10, 23)
    assert list(h.bin_min) == [int(v[b == i].min()) for i in range(5)]
    assert list(h.bin_max) == [int(v[b == i].max()) for i in range(5)]
    assert list(h.bin_mid) == [(lo + hi) // 2 for lo, hi in zip(h.bin_min, h.bin_max)]
    assert list(h.bin_count) == [0] * 5
    for bad in [(0, 0, 10), (4, 5, 5), (4, 6, 5), (11, 0, 10), (2, -2**31, 2**31 - 1)]:
        h.init(*bad)  # a layout that cannot hold leaves the record empty
        assert (h.bin_num, h.hist_range, len(h.bin_count), len(h.bin_min)) == (0, 0, 0, 0)


def test_fields_views_and_conversions():
    h = pyovix.Histogram()
    h.init(4, 0, 8)
    view = h.bin_count
    view.push_back(7)
    assert list(h.bin_count) == [0, 0, 0, 0, 7]
    mine = pyovix.IntVec([1, 2, 3])
    h.bin_min = mine
    mine.push_back(4)
    assert list(h.bin_min) == [1, 2, 3]
    del h
    assert list(view) == [0, 0, 0, 0, 7]  # the view keeps its record alive
    h = pyovix.Histogram()
    h.mean = 3
    assert h.mean == 3.0 and isinstance(h.mean, float)
    with pytest.raises(OverflowError, match=r"^in method 'Histogram_bin_num_set', argument 2 of type 'int'$"):
        h.bin_num = 2**31
    with pytest.raises(TypeError, match=r"^in method 'Histogram_total_set', argument 2 of type 'int'$"):
        h.total = 2.5
    with pytest.raises(TypeError, match=r"^in method 'Histogram_bin_mid_set', argument 2 of type "
                                         r"'std::vector< int,std::allocator< int > > \*'$"):
        h.bin_mid = [1, 2]
    with pytest.raises(TypeError, match=r"^in method 'Histogram_init', argument 3 of type 'int'$"):
        h.init(1, "a", 2)
    assert h.bin_num == 0
    assert _pyovix.Histogram_init.__doc__.startswith("hist init with range[_hist_min,_hist_max).")
    assert _pyovix.Histogram_bin_num_get.__doc__ == "bin nums in the hist"
    assert _pyovix.Histogram_bin_min_set.__doc__.startswith("min value, max value, mid value(represent this bin)")


# ---------------------------------------------------------------------------------------------
# histogram


@pytest.mark.parametrize("dtype, channels, bins, lo, hi", [
    (np.uint8, 1, 256, 0, 256),
    (np.uint8, 1, 7, 20, 200),
    (np.uint8, 3, 16, 0, 256),
    (np.uint8, 1, 10, -50, 300),
    (np.uint16, 1, 100, 0, 65536),
    (np.uint16, 1, 33, 1000, 40000),
])
@pytest.mark.parametrize("masked", [False, True])
def test_histogram_counts_every_selected_value(dtype, channels, bins, lo, hi, masked):
    top = 256 if dtype == np.uint8 else 65536
    shape = (37, 53, channels) if channels > 1 else (37, 53)
    images = [RNG.integers(0, top, shape).astype(dtype) for _ in range(2)]
    mask = (RNG.random((37, 53)) < 0.5).astype(np.uint8) * 200 if masked else None
    h = pyovix.Histogram()
    args = [matvec(*images), h, bins, lo, hi] + ([mat_from(mask)] if masked else [])
    assert pyovix.histogram(*args) is None
    selected = np.concatenate([(a[mask != 0] if masked else a).ravel() for a in images]).astype(np.int64)
    inside = selected[(selected >= lo) & (selected < hi)]
    want = np.bincount((inside - lo) * bins // (hi - lo), minlength=bins)
    np.testing.assert_array_equal(np.array(list(h.bin_count)), want)
    assert h.total == len(inside) and (h.bin_num, h.hist_min, h.hist_max) == (bins, lo, hi)
    assert h.mean == 0.0 and h.std_dev == 0.0
    pyovix.histogram(*(args + ([] if masked else [pyovix.Mat()]) + [True]))
    assert h.mean == pytest.approx(inside.mean(), rel=1e-12)
    assert h.std_dev == pytest.approx(inside.std(), rel=1e-9)


def test_histogram_per_channel_form():
    a = RNG.integers(0, 256, (40, 30, 3)).astype(np.uint8)
    hs = [pyovix.Histogram() for _ in range(3)]
    hs[1].init(8, 0, 256)  # a layout of its own is kept
    pyovix.histogram(mat_from(a), *hs)
    for c, h in enumerate(hs):
        bins = 8 if c == 1 else 256
        np.testing.assert_array_equal(list(h.bin_count), np.bincount(a[..., c].ravel().astype(int) * bins // 256, minlength=bins))
        assert h.mean == pytest.approx(a[..., c].mean()) and h.std_dev == pytest.approx(a[..., c].std())
    mask = np.zeros((40, 30), np.uint8)
    mask[5:9, 2:4] = 1
    pyovix.histogram(mat_from(a), *hs, mat_from(mask))
    assert [h.total for h in hs] == [8, 8, 8]
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.histogram(mat_from(a[..., 0].copy()), *hs)


@pytest.mark.parametrize("args", [
    lambda a, h: (matvec(a), h, 0, 0, 256),
    lambda a, h: (matvec(a), h, 4, 10, 10),
    lambda a, h: (pyovix.OvMatVec(), h, 4, 0, 256),
    lambda a, h: (matvec(a.astype(np.float32)), h, 4, 0, 256),
    lambda a, h: (matvec(a, a[:5]), h, 4, 0, 256),
    lambda a, h: (matvec(a), h, 4, 0, 256, mat_from(np.ones((3, 3), np.uint8))),
])
def test_histogram_refuses_what_it_cannot_count(args):
    a = RNG.integers(0, 256, (10, 10)).astype(np.uint8)
    h = pyovix.Histogram()
    h.init(3, 0, 3)
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.histogram(*args(a, h))
    assert h.bin_num == 3  # left as it was


def test_histogram_dispatch_texts():
    protos = [
        "ovix::histogram(std::vector< ovix::Mat,std::allocator< ovix::Mat > > const &,ovix::Histogram &,int,int,int,ovix::Mat const &,bool)",
        "ovix::histogram(std::vector< ovix::Mat,std::allocator< ovix::Mat > > const &,ovix::Histogram &,int,int,int,ovix::Mat const &)",
        "ovix::histogram(std::vector< ovix::Mat,std::allocator< ovix::Mat > > const &,ovix::Histogram &,int,int,int)",
        "ovix::histogram(ovix::Mat const &,ovix::Histogram &,ovix::Histogram &,ovix::Histogram &,ovix::Mat const &)",
        "ovix::histogram(ovix::Mat const &,ovix::Histogram &,ovix::Histogram &,ovix::Histogram &)",
    ]
    a = np.zeros((4, 4), np.uint8)
    h = pyovix.Histogram()
    for bad in [([mat_from(a)], h, 256, 0, 256), (matvec(a), h, 256, 0, 256, mat_from(a), 1)]:
        with pytest.raises(TypeError) as err:
            pyovix.histogram(*bad)
        assert str(err.value) == overload_text("histogram", protos)
    with pytest.raises(TypeError) as err:
        pyovix.histogram(matvec(a), h, 256, 0, 256, mat_from(a), True, 1)
    assert str(err.value) == count_text("histogram", 7, 8, protos)
    assert _pyovix.histogram.__doc__.startswith("\ncalculate histogram of images.")


# ---------------------------------------------------------------------------------------------
# Equalisation and specification


def numpy_equalized(a, mask=None):
    levels = 256 if a.dtype == np.uint8 else 65536
    counted = a[mask != 0] if mask is not None else a
    counts = np.bincount(counted.ravel(), minlength=levels)
    cdf = np.cumsum(counts)
    cdf_min = counts[counts > 0][0]
    share = np.where(cdf > cdf_min, (cdf - cdf_min) / float(cdf[-1] - cdf_min), 0.0)
    lut = np.rint(share * (levels - 1)).astype(a.dtype)
    out = lut[a]
    if mask is not None:
        sel = (mask != 0)[..., None] if a.ndim == 3 else mask != 0
        out = np.where(sel, out, a)
    return out


@pytest.mark.parametrize("dtype, shape", [(np.uint8, (60, 70)), (np.uint8, (30, 20, 3)), (np.uint16, (50, 40))])
@pytest.mark.parametrize("masked", [False, True])
def test_equalization_matches_the_cumulative_histogram(dtype, shape, masked):
    top = 120 if dtype == np.uint8 else 9000
    a = (RNG.integers(0, top, shape) + 30).astype(dtype)
    mask = (RNG.random(shape[:2]) < 0.6).astype(np.uint8) if masked else None
    dst = pyovix.Mat()
    ok = pyovix.histogram_equalization(mat_from(a), dst, mat_from(mask)) if masked else \
        pyovix.histogram_equalization(mat_from(a), dst)
    assert ok is True
    np.testing.assert_array_equal(array_of(dst), numpy_equalized(a, mask))


def test_equalization_edge_cases_and_refusals():
    flat = np.full((5, 5), 77, np.uint8)
    dst = pyovix.Mat()
    assert pyovix.histogram_equalization(mat_from(flat), dst)
    np.testing.assert_array_equal(array_of(dst), flat)  # one value: nothing to spread
    m = mat_from(RNG.integers(0, 50, (8, 8)).astype(np.uint8))
    before = array_of(m).copy()
    assert pyovix.histogram_equalization(m, m)  # in place
    np.testing.assert_array_equal(array_of(m), numpy_equalized(before))
    untouched = pyovix.Mat()
    for src, mask in [(np.zeros((4, 4), np.float32), None), (np.zeros((4, 4, 2), np.uint8), None),
                      (np.zeros((4, 4), np.uint8), np.ones((5, 4), np.uint8))]:
        args = (mat_from(src), untouched) + ((mat_from(mask),) if mask is not None else ())
        assert pyovix.histogram_equalization(*args) is False
    assert untouched.empty()


def test_specification_to_an_image_and_to_a_histogram():
    a = RNG.integers(0, 256, (64, 64)).astype(np.uint8)
    dst = pyovix.Mat()
    assert pyovix.histogram_specification(mat_from(a), dst, mat_from(a)) is True
    np.testing.assert_array_equal(array_of(dst), a)  # its own distribution: unchanged
    # A dark image shaped to a uniform target over [100, 200): ranks kept, values spread.
    dark = RNG.integers(0, 40, (50, 50)).astype(np.uint8)
    target = pyovix.Histogram()
    target.init(10, 100, 200)
    target.bin_count = pyovix.IntVec([1] * 10)
    assert pyovix.histogram_specification(mat_from(dark), dst, target) is True
    out = array_of(dst)
    assert set(np.unique(out)) <= set(target.bin_mid)
    order = np.argsort(dark.ravel(), kind="stable")
    assert np.all(np.diff(out.ravel()[order].astype(int)) >= 0)  # monotone mapping
    counts = np.array([np.count_nonzero(out == m) for m in target.bin_mid])
    assert counts.max() - counts.min() <= 2 * np.bincount(dark.ravel()).max()
    empty = pyovix.Histogram()
    assert pyovix.histogram_specification(mat_from(dark), dst, empty) is False
    protos = ["ovix::histogram_specification(ovix::Mat const &,ovix::Mat &,ovix::Histogram &,ovix::Mat const &)",
              "ovix::histogram_specification(ovix::Mat const &,ovix::Mat &,ovix::Histogram &)",
              "ovix::histogram_specification(ovix::Mat const &,ovix::Mat &,ovix::Mat const &,ovix::Mat const &)",
              "ovix::histogram_specification(ovix::Mat const &,ovix::Mat &,ovix::Mat const &)"]
    with pytest.raises(TypeError) as err:
        pyovix.histogram_specification(mat_from(dark), dst, None)
    assert str(err.value) == overload_text("histogram_specification", protos)


# ---------------------------------------------------------------------------------------------
# Intensity transforms


@pytest.mark.parametrize("dtype, channels", [(np.uint8, 1), (np.uint8, 3), (np.uint16, 1), (np.float32, 3)])
def test_illumination_correction_scales_to_the_reference(dtype, channels):
    shape = (30, 40, channels) if channels > 1 else (30, 40)
    a = (RNG.random(shape) * 100 + 10).astype(dtype)
    f = a.astype(np.float64)
    mean = f.mean() if channels == 1 else (0.114 * f[..., 0] + 0.587 * f[..., 1] + 0.299 * f[..., 2]).mean()
    dst = mat_from(np.zeros_like(a))
    storage = dst.data
    assert pyovix.illumination_correction(mat_from(a), dst, 128) is True
    assert dst.data == storage  # same size and type: written in place
    want = f * (128 / mean)
    got = array_of(dst).astype(np.float64)
    if np.dtype(dtype).kind == "f":
        np.testing.assert_allclose(got, want, rtol=1e-5)
    else:
        np.testing.assert_array_equal(got, np.clip(np.rint(want), 0, np.iinfo(dtype).max))
    ref = mat_from((np.ones(shape) * 64).astype(dtype))
    assert pyovix.illumination_correction(mat_from(a), dst, ref) is True
    assert array_of(dst).astype(np.float64).mean() == pytest.approx(64, rel=0.02)
    assert pyovix.illumination_correction(mat_from(np.zeros(shape, dtype)), dst, 128) is False


def test_curves_follow_their_formulas():
    a = np.arange(256, dtype=np.uint8).reshape(16, 16)
    dst = pyovix.Mat()
    assert pyovix.gamma_transform(mat_from(a), dst, 0.5, 1.2, -10) is True
    base = np.maximum((a.astype(np.float64) - 10) / 255, 0)
    np.testing.assert_array_equal(array_of(dst), np.clip(np.rint(255 * 1.2 * base ** 0.5), 0, 255))
    assert pyovix.contrast_enhance(mat_from(a), dst, 0, 128) is True
    np.testing.assert_array_equal(array_of(dst), a)  # ratio 0: the identity
    assert pyovix.contrast_enhance(mat_from(a), dst, 12, 100) is True
    s = lambda x: 1 / (1 + np.exp(-12 * (x - 100) / 255))
    want = np.clip(np.rint(255 * (s(a.astype(np.float64)) - s(0)) / (s(255) - s(0))), 0, 255)
    np.testing.assert_array_equal(array_of(dst), want)
    out = array_of(dst).astype(int)
    assert out[a < 100].mean() < a[a < 100].mean() and out[a > 100].mean() > a[a > 100].mean()
    for bad in [(31, 100), (-1, 100), (5, 256), (float("nan"), 1)]:
        assert pyovix.contrast_enhance(mat_from(a), dst, *bad) is False
    for bad in [(0, 1, 0), (1, 0, 0), (-1, 1, 0)]:
        assert pyovix.gamma_transform(mat_from(a), dst, *bad) is False
    assert pyovix.gamma_transform(mat_from(a.astype(np.uint16)), dst, 1, 1, 0) is False


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.int16, np.float32])
def test_emphasize_is_unsharp_masking(dtype):
    import scipy.ndimage as ndi
    a = (RNG.random((40, 50)) * 200).astype(dtype)
    dst = pyovix.Mat()
    assert pyovix.emphasize(mat_from(a), dst, pyovix.OvSize(7, 5), 1.5) is True
    f = a.astype(np.float32)
    mean = ndi.uniform_filter(f.astype(np.float64), size=(5, 7), mode="mirror")
    want = f + np.float32(1.5) * (f - mean)
    got = array_of(dst).astype(np.float64)
    if np.dtype(dtype).kind == "f":
        np.testing.assert_allclose(got, want, atol=1e-3)
    else:
        info = np.iinfo(dtype)
        assert np.abs(got - np.clip(np.rint(want), info.min, info.max)).max() <= 1
    flat = np.full((20, 20), 90, dtype)
    assert pyovix.emphasize(mat_from(flat), dst, pyovix.OvSize(3, 3), 20.0)
    np.testing.assert_array_equal(array_of(dst), flat)
    for size, factor in [((4, 3), 1.0), ((3, 203), 1.0), ((1, 3), 1.0), ((3, 3), 20.5), ((3, 3), -1.0)]:
        assert pyovix.emphasize(mat_from(a), dst, pyovix.OvSize(*size), factor) is False
    assert pyovix.emphasize(mat_from(a), dst, pyovix.OvSize(3, 3), float("inf")) is False
    with pytest.raises(OverflowError, match=r"^in method 'emphasize', argument 4 of type 'float'$"):
        pyovix.emphasize(mat_from(a), dst, pyovix.OvSize(3, 3), 1e39)
    with pytest.raises(TypeError, match=r"^in method 'emphasize', argument 3 of type 'ovix::Size const &'$"):
        pyovix.emphasize(mat_from(a), dst, (7, 7), 1.0)
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'emphasize', argument 3 of type 'ovix::Size const &'$"):
        pyovix.emphasize(mat_from(a), dst, None, 1.0)


def test_scale_image_keeps_the_type():
    a = RNG.integers(-300, 300, (6, 7, 2)).astype(np.int16)
    dst = pyovix.Mat()
    assert pyovix.scale_image(mat_from(a), dst, 150.0, 7) is None
    np.testing.assert_array_equal(array_of(dst), np.clip(np.rint(a * 150.0 + 7), -32768, 32767))
    with pytest.raises(TypeError, match=r"^gamma_transform expected 5 arguments, got 4$"):
        pyovix.gamma_transform(mat_from(a), dst, 1.0, 1.0)
    with pytest.raises(TypeError, match=r"^in method 'gamma_transform', argument 5 of type 'double'$"):
        pyovix.gamma_transform(mat_from(a), dst, 1.0, 1.0, "x")
