"""Channels, layout, look-up tables, sorting and tiling against numpy computed in the test."""

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, count_text, mat_from, overload_text

DTYPES = [np.uint8, np.int8, np.uint16, np.int16, np.int32, np.float32, np.float64]
VEC = "std::vector< ovix::Mat,std::allocator< ovix::Mat > >"


def noise(shape, dtype, seed=0):
    rng = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        return rng.integers(max(info.min, -1000), min(info.max, 1000) + 1, shape).astype(dtype)
    return (rng.random(shape) * 200 - 100).astype(dtype)


def planes(a):
    return a[..., None] if a.ndim == 2 else a


def matvec(arrays):
    v = P.OvMatVec()
    for a in arrays:
        v.append(mat_from(a))
    return v


# ---- channels ----------------------------------------------------------------------------------

@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("channels", [1, 2, 3, 4, 5])
def test_split_and_merge(dtype, channels):
    a = noise((67, 301, channels) if channels > 1 else (67, 301), dtype, seed=channels)
    mv = P.OvMatVec()
    assert P.split(mat_from(a), mv) is None
    assert len(mv) == channels
    for c in range(channels):
        np.testing.assert_array_equal(array_of(mv[c]), planes(a)[..., c])
    merged = P.Mat()
    assert P.merge(mv, merged) is None
    np.testing.assert_array_equal(array_of(merged), a)


def test_merge_of_multichannel_parts_and_regions():
    a, b = noise((5, 6, 2), np.uint16, 1), noise((5, 6), np.uint16, 2)
    merged = P.Mat()
    P.merge(matvec([a, b]), merged)
    np.testing.assert_array_equal(array_of(merged), np.dstack([a, b]))
    big = noise((20, 20, 3), np.uint8, 3)
    roi = P.Mat(mat_from(big), P.OvRect(2, 3, 9, 7))
    mv = P.OvMatVec()
    P.split(roi, mv)
    np.testing.assert_array_equal(array_of(mv[2]), big[3:10, 2:11, 2])


def test_channel_arguments():
    m = mat_from(noise((3, 3, 2), np.uint8))
    cases = [
        (P.merge, ([m], m), TypeError, "in method 'merge', argument 1 of type '%s const &'" % VEC),
        (P.split, (m, None), TypeError, "invalid null reference in method 'split', argument 2 of type '%s &'" % VEC),
        (P.extract_channel, (m, P.Mat(), 1.0), TypeError, "in method 'extract_channel', argument 3 of type 'int'"),
        (P.extract_channel, (m, P.Mat(), 2**31), OverflowError, "in method 'extract_channel', argument 3 of type 'int'"),
    ]
    for fn, args, error, text in cases:
        with pytest.raises(error) as err:
            fn(*args)
        assert type(err.value) is error and str(err.value) == text
    with pytest.raises(P.ArgumentsError):
        P.merge(matvec([noise((3, 3), np.uint8), noise((3, 4), np.uint8)]), P.Mat())
    with pytest.raises(P.ArgumentsError):
        P.extract_channel(m, P.Mat(), 2)


def test_extract_and_insert_channel():
    a = noise((9, 13, 3), np.float32)
    d = P.Mat()
    assert P.extract_channel(mat_from(a), d, True) is None  # True is channel 1
    np.testing.assert_array_equal(array_of(d), a[..., 1])
    m = mat_from(a)
    plane = noise((9, 13), np.float32, seed=9)
    assert P.insert_channel(mat_from(plane), m, 2) is None
    want = a.copy()
    want[..., 2] = plane
    np.testing.assert_array_equal(array_of(m), want)
    with pytest.raises(P.ArgumentsError):
        P.insert_channel(mat_from(noise((9, 12), np.float32)), m, 0)


MIX = ["ovix::mix_channels(ovix::Mat const *,size_t,ovix::Mat *,size_t,int const *,size_t)",
       "ovix::mix_channels(%s const &,%s &,std::vector< int,std::allocator< int > > const &)" % (VEC, VEC)]


def test_mix_channels_list_form():
    a, b = noise((4, 5, 2), np.int16, 1), noise((4, 5), np.int16, 2)
    src = matvec([a, b])  # channels 0, 1 of a, then 2 of b
    dst = matvec([np.zeros((4, 5, 3), np.int16)])
    pairs = [0, 2, 1, 1, 2, 0]
    for from_to in (pairs, tuple(pairs), iter(pairs), P.IntVec(pairs)):
        dst[0].set_to(P.OvScalar(0))
        assert P.mix_channels(src, dst, from_to) is None
        np.testing.assert_array_equal(array_of(dst[0]), np.dstack([b, a[..., 1], a[..., 0]]))
    P.mix_channels(src, dst, [-1, 1])  # a negative input fills with zero
    assert not array_of(dst[0])[..., 1].any()
    with pytest.raises(P.ArgumentsError):
        P.mix_channels(src, dst, [3, 0])
    with pytest.raises(P.ArgumentsError):
        P.mix_channels(src, matvec([np.zeros((4, 6, 3), np.int16)]), [0, 0])


def test_mix_channels_exchanges_channels_in_place():
    a = noise((3, 4, 3), np.uint8)
    v = matvec([a])
    P.mix_channels(v, v, [0, 2, 2, 0])
    np.testing.assert_array_equal(array_of(v[0]), a[..., ::-1])
    m = mat_from(a)
    P.mix_channels(m, 1, m, 1, P.OvVec4i(0, 1, 1, 0)(0), 2)
    np.testing.assert_array_equal(array_of(m), a[..., [1, 0, 2]])


def test_mix_channels_pointer_form():
    a = noise((4, 5, 2), np.uint8)
    src, dst = mat_from(a), mat_from(np.zeros((4, 5, 2), np.uint8))
    pair = P.OvVec4i(0, 1, 1, 0)
    assert P.mix_channels(src, 1, dst, 1, pair(0), 2) is None
    np.testing.assert_array_equal(array_of(dst), a[..., ::-1])
    assert P.mix_channels(src, 1, dst, 1, None, 0) is None
    for args in [(src, 2, dst, 1, pair(0), 1), (None, 1, dst, 1, pair(0), 1), (src, 1, dst, 1, pair(2), 2),
                 (src, 1, dst, 1, P.OvVec2i()(0), 2)]:
        with pytest.raises(ValueError):
            P.mix_channels(*args)


@pytest.mark.parametrize("args", [
    lambda m, v: (v, v, [0, 1.0]),
    lambda m, v: (v, v, 5),
    lambda m, v: (v, v, [2**31, 0]),
    lambda m, v: (v, v, ["0"]),
    lambda m, v: ([m], v, [0, 0]),
    lambda m, v: (m, -1, m, 1, None, 0),
    lambda m, v: (),
    lambda m, v: (v, v, [0, 0], 1),
    lambda m, v: (m, 1, m, 1, None),
])
def test_mix_channels_no_match(args):
    m, v = mat_from(np.zeros((2, 2), np.uint8)), P.OvMatVec()
    with pytest.raises(TypeError) as err:
        P.mix_channels(*args(m, v))
    assert str(err.value) == overload_text("mix_channels", MIX)


def test_mix_channels_refusals_after_dispatch():
    v, m = P.OvMatVec(), mat_from(np.zeros((2, 2), np.uint8))
    with pytest.raises(TypeError) as err:
        P.mix_channels(v, v, None)
    assert str(err.value) == ("invalid null reference in method 'mix_channels', argument 3 of type "
                              "'std::vector< int,std::allocator< int > > const &'")
    with pytest.raises(TypeError) as err:
        P.mix_channels(m, 1, m, 1, None, 0, 0)
    assert str(err.value) == count_text("mix_channels", 6, 7, MIX)


# ---- flip, transpose, repeat -------------------------------------------------------------------

FLIPS = {P.kVertical: lambda a: a[::-1], P.kHorizontal: lambda a: a[:, ::-1], P.kBoth: lambda a: a[::-1, ::-1],
         P.kFlip45: lambda a: np.swapaxes(a, 0, 1), P.kFlip135: lambda a: np.swapaxes(a, 0, 1)[::-1, ::-1]}


# element sizes 1, 2, 3, 4, 6, 8, 12, 16 and 40 bytes
@pytest.mark.parametrize("dtype, channels", [(np.uint8, 1), (np.int16, 1), (np.uint8, 3), (np.float32, 1),
                                             (np.uint16, 3), (np.float64, 1), (np.int32, 3), (np.float64, 2),
                                             (np.float64, 5)])
@pytest.mark.parametrize("code", list(FLIPS))
def test_flip(dtype, channels, code):
    a = noise((37, 70, channels) if channels > 1 else (37, 70), dtype, seed=code)
    d = P.Mat()
    assert P.flip(mat_from(a), d, code) is None
    np.testing.assert_array_equal(array_of(d), FLIPS[code](a))
    m = mat_from(a)
    P.flip(m, m, code)  # in place
    np.testing.assert_array_equal(array_of(m), FLIPS[code](a))


def test_flip_and_transpose_of_regions_and_shared_data():
    a = noise((50, 60), np.uint8)
    parent = mat_from(a)
    roi = P.Mat(parent, P.OvRect(5, 7, 33, 21))
    d = P.Mat()
    P.transpose(roi, d)
    np.testing.assert_array_equal(array_of(d), a[7:28, 5:38].T)
    # a destination that is a view of the source's data gets new storage
    view = P.Mat(parent, P.OvRect(0, 0, 60, 50))
    P.flip(parent, view, P.kVertical)
    np.testing.assert_array_equal(array_of(view), a[::-1])
    np.testing.assert_array_equal(array_of(parent), a)


# Bytes move in 16 x 16 register blocks inside 64 x 64 tiles; the shapes cut both at every edge.
@pytest.mark.parametrize("shape", [(1, 1), (1, 77), (77, 1), (16, 16), (64, 64), (65, 129), (200, 333)])
@pytest.mark.parametrize("dtype, channels", [(np.uint8, 1), (np.float32, 2)])
def test_transpose(shape, dtype, channels):
    a = noise(shape + (channels,), dtype, seed=shape[1])
    d = P.Mat()
    assert P.transpose(mat_from(a if channels > 1 else a[..., 0]), d) is None
    np.testing.assert_array_equal(array_of(d).reshape(shape[::-1] + (channels,)), np.swapaxes(a, 0, 1))


def test_flip_arguments():
    m = mat_from(np.zeros((2, 2), np.uint8))
    with pytest.raises(TypeError) as err:
        P.flip(m, m, 1.5)
    assert str(err.value) == "in method 'flip', argument 3 of type 'ovix::FlipFlags'"
    with pytest.raises(P.ArgumentsError):
        P.flip(m, P.Mat(), 7)


def test_repeat():
    a = noise((3, 4, 2), np.int16)
    r = P.repeat(mat_from(a), 2, 3)
    assert isinstance(r, P.Mat)
    np.testing.assert_array_equal(array_of(r), np.tile(a, (2, 3, 1)))
    d = P.Mat()
    assert P.repeat(mat_from(a), 3, 1, d) is None
    np.testing.assert_array_equal(array_of(d), np.tile(a, (3, 1, 1)))
    with pytest.raises(TypeError) as err:
        P.repeat(mat_from(a), 2.0, 3)
    assert str(err.value) == overload_text("repeat", ["ovix::repeat(ovix::Mat const &,int,int,ovix::Mat &)",
                                                      "ovix::repeat(ovix::Mat const &,int,int)"])
    with pytest.raises(P.ArgumentsError):
        P.repeat(mat_from(a), 0, 3)


# ---- lut -------------------------------------------------------------------------------------------

def test_lut():
    rng = np.random.default_rng(1)
    img = rng.integers(0, 256, (20, 30, 3)).astype(np.uint8)
    one = rng.random(256).astype(np.float32)
    per = rng.integers(-1000, 1000, (256, 3)).astype(np.int16)
    d = P.Mat()
    P.lut(mat_from(img), mat_from(one.reshape(1, 256)), d)
    np.testing.assert_array_equal(array_of(d), one[img])
    P.lut(mat_from(img), mat_from(per.reshape(1, 256, 3)), d)
    np.testing.assert_array_equal(array_of(d), per[img, np.arange(3)])
    signed = img.view(np.int8)[..., 0]
    P.lut(mat_from(signed), mat_from(one.reshape(256, 1)), d)
    np.testing.assert_array_equal(array_of(d), one[signed.astype(np.int32) + 128])
    with pytest.raises(TypeError) as err:
        P.lut(mat_from(img), None, d)
    assert str(err.value) == "invalid null reference in method 'lut', argument 2 of type 'ovix::Mat const &'"
    with pytest.raises(P.ArgumentsError):
        P.lut(mat_from(img), mat_from(one[:255].reshape(1, 255)), d)


# ---- concatenation and swap -------------------------------------------------------------------------

def concat_forms(name):
    return ["ovix::%s(ovix::Mat const *,int,ovix::Mat &)" % name,
            "ovix::%s(ovix::Mat const &,ovix::Mat const &,ovix::Mat &)" % name,
            "ovix::%s(%s const &,ovix::Mat &)" % (name, VEC)]


@pytest.mark.parametrize("name, axis", [("hconcat", 1), ("vconcat", 0)])
def test_concatenation(name, axis):
    fn = getattr(P, name)
    a = noise((6, 6, 2), np.float64, 1)
    b = noise((6, 4, 2) if axis else (4, 6, 2), np.float64, 2)
    d = P.Mat()
    assert fn(mat_from(a), mat_from(b), d) is None
    np.testing.assert_array_equal(array_of(d), np.concatenate([a, b], axis))
    assert fn(matvec([a, b, a]), d) is None
    np.testing.assert_array_equal(array_of(d), np.concatenate([a, b, a], axis))
    assert fn(mat_from(a), 1, d) is None
    np.testing.assert_array_equal(array_of(d), a)
    assert fn(None, 0, d) is None and d.empty()
    for bad in [(mat_from(a), 2, d), (None, 1, d), (mat_from(a), -1, d)]:
        with pytest.raises(ValueError):
            fn(*bad)
    for bad in [(None, mat_from(a), d), ([mat_from(a)], d), ()]:
        with pytest.raises(TypeError) as err:
            fn(*bad)
        assert str(err.value) == overload_text(name, concat_forms(name))
    with pytest.raises(P.ArgumentsError):
        fn(mat_from(a), mat_from(noise((5, 5, 2), np.float64)), d)


SWAP = ["ovix::swap", "ovix::swap(ovix::MatExpr &,ovix::MatExpr &)", "ovix::swap(ovix::Mat &,ovix::Mat &)"]


def test_swap():
    a, b = noise((2, 3), np.uint8, 1), noise((4, 1), np.float32, 2)
    ma, mb = mat_from(a), mat_from(b)
    assert P.swap(ma, mb) is None
    np.testing.assert_array_equal(array_of(ma), b)
    np.testing.assert_array_equal(array_of(mb), a)
    e1, e2 = P.MatExpr(), P.MatExpr()
    e1.alpha, e2.alpha = 2.0, 3.0
    e1.a = ma
    assert P.swap(e1, e2) is None
    assert (e1.alpha, e2.alpha) == (3.0, 2.0)
    assert e1.a.empty() and e2.a.rows == 4
    for args in [(ma, e1), (None, ma), (ma,)]:
        with pytest.raises(TypeError) as err:
            P.swap(*args)
        assert str(err.value) == overload_text("swap", SWAP)
    with pytest.raises(TypeError) as err:
        P.swap(ma, mb, ma)
    assert str(err.value) == count_text("swap", 2, 3, SWAP)


# ---- sort ------------------------------------------------------------------------------------------

@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("flags", [0, 1, 16, 17])
def test_sort_and_sort_idx(dtype, flags):
    a = noise((23, 41), dtype, seed=flags)
    a[3, :5] = a[3, 5]  # ties
    axis = 0 if flags & P.kSortEveryColumn else 1
    descending = bool(flags & P.kSortDescending)
    d, i = P.Mat(), P.Mat()
    assert P.sort(P._InputArray(mat_from(a)), P._OutputArray(d), flags) is None
    want = np.sort(a, axis=axis)
    np.testing.assert_array_equal(array_of(d), np.flip(want, axis) if descending else want)
    P.sort_idx(P._InputArray(mat_from(a)), P._OutputArray(i), flags)
    keys = -a.astype(np.float64) if descending else a
    np.testing.assert_array_equal(array_of(i), np.argsort(keys, axis=axis, kind="stable"))
    assert i.type() == P.OV_32SC1


def test_sort_nan_last_and_arguments():
    a = np.array([[3, np.nan, 1, 2]], np.float32)
    d = P.Mat()
    for flags, want in [(0, [1, 2, 3]), (16, [3, 2, 1])]:
        P.sort(P._InputArray(mat_from(a)), P._OutputArray(d), flags)
        np.testing.assert_array_equal(array_of(d)[0, :3], want)
        assert np.isnan(array_of(d)[0, 3])
    with pytest.raises(TypeError) as err:
        P.sort(mat_from(a), P._OutputArray(d), 0)
    assert str(err.value) == "in method 'sort', argument 1 of type 'ovix::InputArray'"
    with pytest.raises(TypeError) as err:
        P.sort(P._InputArray(mat_from(a)), P._OutputArray(d))
    assert str(err.value) == "sort expected 3 arguments, got 2"
    with pytest.raises(P.ArgumentsError):
        P.sort(P._InputArray(mat_from(np.zeros((2, 2, 2), np.uint8))), P._OutputArray(d), 0)


# ---- tile_images ----------------------------------------------------------------------------------

def test_tile_images_of_one_type():
    imgs = [noise((4, 6), np.float32, k) for k in range(3)] + [noise((2, 3), np.float32, 9)]
    d = P.Mat()
    assert P.tile_images(matvec(imgs), d, 3, P.kTileOrderHorizontal) is True
    out = array_of(d)
    assert out.shape == (8, 18)
    np.testing.assert_array_equal(out[0:4, 6:12], imgs[1])
    np.testing.assert_array_equal(out[5:7, 1:4], imgs[3])  # centred in tile (1, 0)
    assert not out[4:8, 6:18].any()  # empty tiles in the fill colour 0
    assert P.tile_images(matvec(imgs), d, 3, P.kTileOrderVertical, P.OvScalar(7)) is True
    out = array_of(d)
    np.testing.assert_array_equal(out[4:8, 0:6], imgs[1])  # column by column: 2 rows of tiles
    np.testing.assert_array_equal(out[0:4, 6:12], imgs[2])
    assert (out[4:8, 12:18] == 7).all()


def test_tile_images_mixed_channels_and_failures():
    gray, color = noise((2, 2), np.uint8, 1), noise((2, 2, 3), np.uint8, 2)
    d = P.Mat()
    assert P.tile_images(matvec([gray, color]), d, 2, P.kTileOrderHorizontal) is True
    out = array_of(d)
    np.testing.assert_array_equal(out[:, :2], np.dstack([gray] * 3))
    np.testing.assert_array_equal(out[:, 2:], color)
    rgba = noise((2, 2, 4), np.uint8, 3)
    assert P.tile_images(matvec([gray, rgba]), d, 1, P.kTileOrderHorizontal) is True
    np.testing.assert_array_equal(array_of(d)[:2], np.dstack([gray] * 3 + [np.full((2, 2), 255, np.uint8)]))
    assert P.tile_images(P.OvMatVec(), d, 2, 0) is False
    assert P.tile_images(matvec([gray]), d, 0, 0) is False
    assert P.tile_images(matvec([gray, gray.astype(np.float32)]), d, 2, 0) is False
