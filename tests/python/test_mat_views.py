"""Views, copies, conversions, fills and algebra of Mat, and the array adaptors, checked against
numpy computing the same thing on the same pixels."""

import gc

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, count_text, overload_text, raises_text

# depth code -> numpy element type (16F has no raw-byte import: filled through conversion)
DTYPES = {0: np.uint8, 1: np.int8, 2: np.uint16, 3: np.int16, 4: np.int32, 5: np.float32, 6: np.float64}


def mat_of(a):
    """A new matrix holding the pixels of a (rows x cols or rows x cols x channels)."""
    a = np.ascontiguousarray(a)
    depth = {np.dtype(v): k for k, v in DTYPES.items()}[a.dtype]
    cn = a.shape[2] if a.ndim == 3 else 1
    m = pyovix.Mat()
    assert m.from_chars(a.tobytes(), a.shape[0], a.shape[1], depth, cn)
    return m


def array_of(m):
    """The pixels of m as a numpy array (rows x cols x channels)."""
    dtype = np.float16 if m.depth() == 7 else DTYPES[m.depth()]
    buf = bytearray(m.total() * m.elem_size())
    m.to_chars(buf, len(buf))
    return np.frombuffer(bytes(buf), dtype=dtype).reshape(m.rows, m.cols, m.channels())


def sample(rows, cols, cn, dtype, seed=0):
    rng = np.random.default_rng(seed)
    if np.dtype(dtype).kind == "f":
        return (rng.standard_normal((rows, cols, cn)) * 300).astype(dtype)
    info = np.iinfo(dtype)
    return rng.integers(info.min, info.max, (rows, cols, cn), endpoint=True, dtype=np.int64).astype(dtype)


def out(m):
    return pyovix._OutputArray(m)


def expected_conversion(a, dtype, alpha, beta):
    """alpha * a + beta in double, rounded half to even and saturated (NaN -> 0) for integers."""
    v = a.astype(np.float64) * alpha + beta
    if np.dtype(dtype).kind == "f":
        return v.astype(dtype)
    info = np.iinfo(dtype)
    v = np.rint(v)
    v = np.nan_to_num(v, nan=0.0, posinf=info.max, neginf=info.min)
    return np.clip(v, info.min, info.max).astype(dtype)


# ---- views ---------------------------------------------------------------------------------


def test_views_share_the_data_and_outlive_their_source():
    a = sample(6, 7, 3, np.int16)
    m = mat_of(a)
    views = {
        "row": (m.row(2), a[2:3]),
        "col": (m.col(4), a[:, 4:5]),
        "row_range": (m.row_range(1, 4), a[1:4]),
        "row_range_r": (m.row_range(pyovix.Range(1, 4)), a[1:4]),
        "col_range": (m.col_range(pyovix.Range(2, 6)), a[:, 2:6]),
        "roi": (m.roi(1, 2, 3, 4), a[2:6, 1:4]),
        "call_ranges": (m(pyovix.Range(0, 2), pyovix.Range(3, 5)), a[0:2, 3:5]),
        "call_rect": (m(rect(1, 2, 3, 4)), a[2:6, 1:4]),
        "call_rect2i": (m(pyovix.Rect2i(pyovix.Point2i(1, 2), pyovix.Size2i(3, 4))), a[2:6, 1:4]),
        "call_range_vec": (m(pyovix.OvRangeVec([pyovix.Range(1, 3), pyovix.Range(0, 7)])), a[1:3]),
    }
    for name, (view, want) in views.items():
        np.testing.assert_array_equal(array_of(view), want, err_msg=name)
    diag = m.reshape(1).diag(1)  # the diagonal of the one-channel 6 x 21 matrix
    flat = a.reshape(6, 21)
    np.testing.assert_array_equal(array_of(diag)[:, 0, 0], np.diagonal(flat, 1))
    # Writing through a view changes the source; after clone it does not.
    roi = views["roi"][0]
    roi.set_to(pyovix.OvScalar())
    clone = m.clone()
    clone.set_to(5.0)
    a[2:6, 1:4] = 0
    np.testing.assert_array_equal(array_of(m), a)
    # Views hold their own header sharing the data count: releasing or recreating the source
    # leaves them valid.
    m.release()
    m.create(2, 2, 0)
    del m
    gc.collect()
    np.testing.assert_array_equal(array_of(views["row"][0]), a[2:3])
    np.testing.assert_array_equal(array_of(roi), np.zeros((4, 3, 3), np.int16))


def rect(x, y, w, h):
    r = pyovix.OvRect()
    r.x, r.y, r.width, r.height = x, y, w, h
    return r


def evaluated(e):
    """The matrix the expression e evaluates to."""
    m = pyovix.Mat()
    e.op.assign(e, m)
    return m


@pytest.mark.parametrize("take", [
    lambda m: m.row(2**31 - 1), lambda m: m.col(2**31 - 1), lambda m: (m * 2).row(2**31 - 1),
    lambda m: (m * 2).col(2**31 - 1), lambda m: m.row(-2**31)], ids=["row", "col", "expr-row", "expr-col", "min"])
def test_regions_at_the_int_limits_are_refused(take):
    # The one-element range after the last int index overflowed.
    with pytest.raises(pyovix.ArgumentsError, match="range .* outside the extent"):
        take(mat_of(sample(4, 6, 1, np.float32)))


def test_reshape_transpose_and_regions():
    a = sample(4, 6, 1, np.float32)
    m = mat_of(a)
    np.testing.assert_array_equal(array_of(m.reshape(2)), a.reshape(4, 3, 2))
    np.testing.assert_array_equal(array_of(m.reshape(1, 3)), a.reshape(3, 8, 1))
    np.testing.assert_array_equal(array_of(m.reshape(3, [2, 4])), a.reshape(2, 4, 3))
    three = pyovix.OvVec2i()
    three[0], three[1] = 8, 3
    np.testing.assert_array_equal(array_of(m.reshape(1, 2, three(0))), a.reshape(8, 3, 1))
    with pytest.raises(pyovix.ArgumentsError):
        m.reshape(5)
    with pytest.raises(ValueError):
        m.reshape(1, 3, three(0))  # the pointer reaches 2 ints, 3 are read
    t = m.t()
    assert isinstance(t, pyovix.MatExpr)
    np.testing.assert_array_equal(array_of(evaluated(t)), a[:, :, 0].T[:, :, None])
    # locate_roi and adjust_roi
    roi = m.roi(2, 1, 3, 2)
    whole, ofs = pyovix.OvSize(), pyovix.OvPoint()
    assert roi.locate_roi(whole, ofs) is None
    assert (whole.width, whole.height, ofs.x, ofs.y) == (6, 4, 2, 1)
    adjusted = roi.adjust_roi(1, 5, 0, 1)
    assert adjusted is not roi
    assert (roi.rows, roi.cols) == (4, 4)
    np.testing.assert_array_equal(array_of(adjusted), a[0:4, 2:6])
    del roi
    gc.collect()
    np.testing.assert_array_equal(array_of(adjusted), a[0:4, 2:6])  # keeps self alive
    raises_text(TypeError, "invalid null reference in method 'Mat_locate_roi', argument 2 of type 'ovix::Size &'",
                _pyovix.Mat_locate_roi, m, None, ofs)


def test_dispatch_texts_of_the_view_members():
    m = pyovix.Mat(3, 3, 0)
    raises_text(TypeError, overload_text("Mat___call__", [
        "ovix::Mat::operator ()(ovix::Range,ovix::Range) const",
        "ovix::Mat::operator ()(ovix::Rect const &) const",
        "ovix::Mat::operator ()(meridex::geometry::Rect2i const &) const",
        "ovix::Mat::operator ()(std::vector< ovix::Range,std::allocator< ovix::Range > > const &) const"]),
        _pyovix.Mat___call__, m, [pyovix.Range(0, 1)])
    diag = ["ovix::Mat::diag(int) const", "ovix::Mat::diag() const", "ovix::Mat::diag(ovix::Mat const &)"]
    raises_text(TypeError, overload_text("Mat_diag", diag), _pyovix.Mat_diag, m, m)
    v = mat_of(np.arange(3, dtype=np.uint8).reshape(3, 1))
    assert _pyovix.Mat_diag(v).rows == 1  # the member form: v's own diagonal
    raises_text(TypeError, overload_text("Mat_reshape", [
        "ovix::Mat::reshape(int,int) const", "ovix::Mat::reshape(int) const",
        "ovix::Mat::reshape(int,int,int const *) const",
        "ovix::Mat::reshape(int,std::vector< int,std::allocator< int > > const &) const"]),
        _pyovix.Mat_reshape, m, 1.5)


# ---- conversion, copies and fills -----------------------------------------------------------


@pytest.mark.parametrize("src", sorted(DTYPES))
@pytest.mark.parametrize("dst", sorted(DTYPES))
def test_convert_to_every_depth_pair(src, dst):
    for cn in (1, 2, 3, 4):
        a = sample(5, 9, cn, DTYPES[src], seed=cn)
        d = pyovix.Mat()
        mat_of(a).convert_to(out(d), dst, 0.75, -12.5)
        assert d.type() == dst + ((cn - 1) << 3)
        want = expected_conversion(a, DTYPES[dst], 0.75, -12.5)
        np.testing.assert_array_equal(array_of(d), want)


def test_convert_to_rounding_saturation_and_non_finite():
    a = np.array([[0.5, 1.5, 2.5, -0.5, -2.5, 255.5, 1e300, -1e300, np.inf, -np.inf, np.nan, 127.5]])
    for depth, dtype in list(DTYPES.items())[:5]:
        d = pyovix.Mat()
        mat_of(a).convert_to(out(d), depth)
        np.testing.assert_array_equal(array_of(d)[0, :, 0], expected_conversion(a[0], dtype, 1, 0))
    # 16F out and back.
    h = pyovix.Mat()
    mat_of(a[:, :6].astype(np.float32)).convert_to(out(h), 7)
    np.testing.assert_array_equal(array_of(h)[0, :, 0], a[0, :6].astype(np.float16))
    # rtype -1 keeps the type; ints are accepted for alpha and beta.
    m = mat_of(np.full((2, 2), 3, np.uint8))
    d = pyovix.Mat()
    m.convert_to(out(d), -1, 2)
    np.testing.assert_array_equal(array_of(d)[..., 0], np.full((2, 2), 6))
    raises_text(TypeError, overload_text("Mat_convert_to", [
        "ovix::Mat::convert_to(ovix::OutputArray,int,double,double) const",
        "ovix::Mat::convert_to(ovix::OutputArray,int,double) const",
        "ovix::Mat::convert_to(ovix::OutputArray,int) const"]), _pyovix.Mat_convert_to, m, out(d), 2**31)


@pytest.mark.parametrize("depth", sorted(DTYPES))
def test_copy_to_and_set_to_under_masks(depth):
    dtype = DTYPES[depth]
    for cn in (1, 2, 3, 4, 5):
        for mask_cn in sorted({1, cn}):
            a = sample(7, 13, cn, dtype, seed=cn)
            mask = (np.arange(7 * 13 * mask_cn).reshape(7, 13, mask_cn) % 3 != 0).astype(np.uint8) * 9
            mk = mat_of(mask)
            sel = np.broadcast_to(mask != 0, a.shape)
            # a new destination starts as zeros
            fresh = pyovix.Mat()
            mat_of(a).copy_to(out(fresh), mk)
            np.testing.assert_array_equal(array_of(fresh), np.where(sel, a, 0))
            # an existing one keeps its pixels outside the mask (numpy's copyto with where=)
            base = sample(7, 13, cn, dtype, seed=99)
            dst = mat_of(base)
            mat_of(a).copy_to(out(dst), mk)
            want = base.copy()
            np.copyto(want, a, where=sel)
            np.testing.assert_array_equal(array_of(dst), want)
            # set_to a number fills every channel of the selected pixels
            filled = mat_of(a)
            assert filled.set_to(-7, mk) is not filled
            want = a.copy()
            want[sel] = expected_conversion(np.array([-7.0]), dtype, 1, 0)[0]
            np.testing.assert_array_equal(array_of(filled), want)


def test_set_to_values_and_forms():
    m = mat_of(np.full((3, 4, 3), 8, np.int16))
    m.set_to(pyovix.OvScalar())
    assert (array_of(m) == 0).all()
    m.set_to(pyovix._InputArray(mat_of(np.array([[1, -2, 70000]], np.int32))))
    np.testing.assert_array_equal(array_of(m)[1, 2], [1, -2, 32767])
    m.set_to(2.5)  # one number in every channel, rounded half to even
    assert (array_of(m) == 2).all()
    m.set_to(pyovix._InputArray(mat_of(np.array([[4, 5, 6]], np.float32))))
    np.testing.assert_array_equal(array_of(m)[2, 3], [4, 5, 6])
    m.set_to(True)
    assert (array_of(m) == 1).all()
    with pytest.raises(pyovix.ArgumentsError):
        m.set_to(pyovix._InputArray(mat_of(np.ones((1, 2), np.float32))))
    protos = ["ovix::Mat::set_to(ovix::InputArray,ovix::Mat const &)", "ovix::Mat::set_to(ovix::InputArray)",
              "ovix::Mat::set_to(ovix::InputArray,meridex::geometry::MultiPolygon2i const &)",
              "ovix::Mat::set_to(double,ovix::Mat const &)", "ovix::Mat::set_to(double)",
              "ovix::Mat::set_to(ovix::Scalar const &,ovix::Mat const &)", "ovix::Mat::set_to(ovix::Scalar const &)"]
    raises_text(TypeError, overload_text("Mat_set_to", protos), _pyovix.Mat_set_to, m, m)
    raises_text(TypeError, overload_text("Mat_set_to", protos), _pyovix.Mat_set_to, m, 3, pyovix.MultiPolygon2i())
    raises_text(TypeError, count_text("Mat_set_to", 3, 5, protos), _pyovix.Mat_set_to, m, 1, 2, 3, 4)
    borrowed = m.set_to(1.0)
    del m
    gc.collect()
    assert borrowed.rows == 3  # the borrowed proxy keeps its matrix alive


def test_polygon_masks_cover_the_pixel_centres_they_hold():
    poly = pyovix.MultiPolygon2i()
    p = pyovix.Polygon2i()
    for x, y in [(2, 1), (2, 4), (6, 4), (6, 1), (2, 1)]:
        p.outer.append(pyovix.Point2i(x, y))
    poly.append(p)
    q = pyovix.Polygon2i()
    for x, y in [(8, -5), (8, 20), (20, 20), (20, -5), (8, -5)]:
        q.outer.append(pyovix.Point2i(x, y))
    poly.append(q)
    src = mat_of(np.full((10, 10), 200, np.uint8))
    dst = pyovix.Mat()
    src.copy_to(out(dst), poly)
    want = np.zeros((10, 10), np.uint8)
    want[1:4, 2:6] = 200  # the pixel centres inside the square
    want[:, 8:] = 200
    np.testing.assert_array_equal(array_of(dst)[..., 0], want)
    m = mat_of(np.zeros((10, 10), np.uint8))
    m.set_to(pyovix._InputArray(3.0), poly)
    np.testing.assert_array_equal(array_of(m)[..., 0], (want != 0) * 3)


def test_copy_to_destinations_and_refusals():
    a = sample(4, 6, 2, np.uint16)
    m = mat_of(a)
    protos = ["ovix::Mat::copy_to(ovix::OutputArray) const", "ovix::Mat::copy_to(ovix::OutputArray,ovix::Mat const &) const",
              "ovix::Mat::copy_to(ovix::OutputArray,meridex::geometry::MultiPolygon2i const &) const"]
    raises_text(TypeError, overload_text("Mat_copy_to", protos), _pyovix.Mat_copy_to, m, m)
    raises_text(TypeError, overload_text("Mat_copy_to", protos), _pyovix.Mat_copy_to, m, None)
    m.copy_to(pyovix.no_array())
    parent = mat_of(np.full((8, 8, 2), 9, np.uint16))
    region = parent.roi(1, 2, 6, 4)
    m.copy_to(out(region))
    want = np.full((8, 8, 2), 9, np.uint16)
    want[2:6, 1:7] = a
    np.testing.assert_array_equal(array_of(parent), want)
    with pytest.raises(pyovix.ArgumentsError):
        m.copy_to(out(pyovix.Mat()), mat_of(np.ones((3, 6), np.uint8)))
    d = pyovix.Mat()
    m.assign_to(d)
    assert d.data == m.data
    m.assign_to(d, 6)
    np.testing.assert_array_equal(array_of(d), a.astype(np.float64))
    raises_text(TypeError, overload_text("Mat_assign_to", ["ovix::Mat::assign_to(ovix::Mat &,int) const",
                                                           "ovix::Mat::assign_to(ovix::Mat &) const"]),
                _pyovix.Mat_assign_to, m, out(d))


# ---- algebra ---------------------------------------------------------------------------------


def test_algebra_against_numpy():
    a = np.array([[4.0, 7.0, 1.0], [2.0, 6.0, 0.5], [1.0, 1.0, 3.0]])
    m = mat_of(a)
    for method in (pyovix.kDecompLU, pyovix.kDecompSVD, pyovix.kDecompQR):
        np.testing.assert_allclose(array_of(evaluated(m.inv(method)))[..., 0], np.linalg.inv(a), rtol=1e-12, atol=1e-15)
    spd = a @ a.T
    for method in (pyovix.kDecompCholeshy, pyovix.kDecompEIG):
        np.testing.assert_allclose(array_of(evaluated(mat_of(spd).inv(method)))[..., 0], np.linalg.inv(spd), rtol=1e-9, atol=1e-12)
    wide = np.array([[1.0, 2.0, 3.0], [0.0, 1.0, 4.0]], np.float32)
    np.testing.assert_allclose(array_of(evaluated(mat_of(wide).inv(pyovix.kDecompSVD)))[..., 0], np.linalg.pinv(wide), rtol=1e-5)
    b = sample(3, 4, 2, np.uint8)
    c = sample(3, 4, 2, np.uint8, seed=5)
    np.testing.assert_array_equal(array_of(evaluated(mat_of(b).mul(mat_of(c), 0.01))),
                                  expected_conversion(b.astype(np.float64) * c, np.uint8, 0.01, 0))
    assert mat_of(b).dot(mat_of(c)) == float(np.sum(b.astype(np.float64) * c))
    assert isinstance(mat_of(b).dot(mat_of(c)), float)
    u, v = np.array([[1.0, 2.0, 3.0]]), np.array([[-2.0, 0.5, 4.0]])
    np.testing.assert_array_equal(array_of(mat_of(u).cross(mat_of(v)))[0, :, 0], np.cross(u[0], v[0]))
    raises_text(TypeError, "Mat_cross expected 2 arguments, got 1", _pyovix.Mat_cross, m)
    raises_text(TypeError, "invalid null reference in method 'Mat_cross', argument 2 of type 'ovix::Mat const &'",
                _pyovix.Mat_cross, m, None)
    raises_text(TypeError, overload_text("Mat_mul", ["ovix::Mat::mul(ovix::Mat const &,double) const",
                                                     "ovix::Mat::mul(ovix::Mat const &) const"]),
                _pyovix.Mat_mul, m, m.t())


def test_initialisers():
    z = _pyovix.Mat_zeros(3, 3, 5)
    np.testing.assert_array_equal(array_of(evaluated(z)), np.zeros((3, 3, 1), np.float32))
    o = pyovix.Mat.ones(2, 3, 0, 3)  # depth form: 8U, 3 channels; ones sets the first channel
    np.testing.assert_array_equal(array_of(evaluated(o)), np.broadcast_to([1, 0, 0], (2, 3, 3)))
    size = pyovix.OvSize()
    size.width, size.height = 4, 2
    e = pyovix.Mat.eye(size, 6)
    np.testing.assert_array_equal(array_of(evaluated(e))[..., 0], np.eye(2, 4))
    extents = pyovix.OvVec3i()
    extents[0], extents[1], extents[2] = 2, 3, 4
    n = _pyovix.Mat_zeros(3, extents(0), 4)
    assert evaluated(n).dims == 3 and evaluated(n).total() == 24
    with pytest.raises(ValueError):
        _pyovix.Mat_zeros(3, extents(1), 4)  # reaches 2 ints of the 3 read
    assert evaluated(_pyovix.Mat_zeros(3, 3, 5)).data != evaluated(z).data  # independent evaluations
    raises_text(TypeError, count_text("Mat_zeros", 4, 5, [
        "ovix::Mat::zeros(int,int,int)", "ovix::Mat::zeros(int,int,ovix::DepthTypes,int)",
        "ovix::Mat::zeros(ovix::Size,int)", "ovix::Mat::zeros(int,int const *,int)"]), _pyovix.Mat_zeros, 1, 2, 3, 4, 5)


# ---- adaptors --------------------------------------------------------------------------------


def test_adaptor_flags_words():
    m = pyovix.Mat(2, 3, 0)
    vec = pyovix.OvMatVec([m])
    cases = [
        (pyovix._InputArray(), 0, (0, 0)),
        (pyovix._InputArray(m), 16842752, (0, 0)),
        (pyovix._InputArray(2.5), -1056833530, (1, 1)),
        (pyovix._InputArray(3), -1056833530, (1, 1)),
        (pyovix._InputArray(True), -1056833530, (1, 1)),
        (pyovix._InputArray([True, False]), -2129920000, (0, 0)),
        (pyovix._InputArray(vec), 17104896, (0, 0)),
        (pyovix._InputArray(65536, m), 65536, (0, 0)),
        (pyovix._OutputArray(), 0x02000000, (0, 0)),
        (pyovix._OutputArray(m), 0x02010000, (0, 0)),
        (pyovix._OutputArray(vec), 0x02050000, (0, 0)),
        (pyovix._OutputArray(5, None), 0x02000005, (0, 0)),
        (pyovix._OutputArray(0x02010000, m), 0x04010000, (0, 0)),
        (pyovix._InputOutputArray(), 0x03000000, (0, 0)),
        (pyovix._InputOutputArray(0x10000, m), 0x03010000, (0, 0)),
    ]
    for a, flags, size in cases:
        assert a.get_flags() & 0xFFFFFFFF == flags & 0xFFFFFFFF
        assert (a.get_size().width, a.get_size().height) == size
    assert pyovix._InputArray().get_obj() is None
    for bad in ([1, 0], [m], None, 2**1024):
        with pytest.raises(TypeError):
            pyovix._InputArray(bad)
    with pytest.raises(ValueError):
        pyovix._InputArray(65536, pyovix.OvSize())  # not the matrix the kind names
    copy = pyovix._InputArray(pyovix._InputArray(m).get_flags(), pyovix._InputArray(m).get_obj())
    assert copy.rows() == 2 and copy.get_flags() == 16842752
    # Addresses the library would misread: pixel data, or an adaptor's object of another kind.
    with pytest.raises(ValueError):
        pyovix._InputArray(65536, m.data)
    with pytest.raises(ValueError):
        pyovix._OutputArray(0x50000, pyovix._InputArray(m).get_obj())
    with pytest.raises(ValueError):
        pyovix._InputArray(0x20000, m.data)


@pytest.mark.parametrize("adaptor", ["_InputArray", "_OutputArray", "_InputOutputArray"])
def test_flags_and_address_form_takes_bare_proxies_of_its_kind(adaptor):
    make = getattr(_pyovix, "new_" + adaptor)
    m = _pyovix.new_Mat(3, 4, pyovix.OV_8UC1)
    a = make(0x10000, m)
    del m
    gc.collect()  # the adaptor keeps the matrix alive
    assert _pyovix._InputArray_get_mat(a).rows == 3
    v = _pyovix.new_OvMatVec()
    _pyovix.OvMatVec_append(v, _pyovix.new_Mat(2, 2, pyovix.OV_8UC1))
    assert _pyovix._InputArray_total(make(0x50000, v), -1) == 1
    with pytest.raises(ValueError, match="not of the kind the flags name"):
        make(0x10000, _pyovix.new_OvMatVec())
    with pytest.raises(ValueError, match="not of the kind the flags name"):
        make(0x50000, _pyovix.new_Mat())


def test_adaptors_keep_what_they_name_alive():
    m = mat_of(np.arange(6, dtype=np.uint8).reshape(2, 3))
    a = pyovix._InputArray(m)
    d = pyovix._InputArray(4.5)
    bools = pyovix._InputArray(iter([True, False, True]))
    del m
    gc.collect()
    np.testing.assert_array_equal(array_of(a.get_mat()), np.arange(6).reshape(2, 3, 1))
    assert array_of(d.get_mat())[0, 0, 0] == 4.5
    np.testing.assert_array_equal(array_of(bools.get_mat())[0, :, 0], [1, 0, 1])
    target = pyovix.Mat()
    o = pyovix._OutputArray(target)
    ref = o.get_mat_ref()
    del target, o
    gc.collect()
    ref.create(2, 2, 0)
    assert ref.rows == 2


def test_adaptor_queries_and_output_members():
    a = sample(3, 5, 2, np.int16)
    m = mat_of(a)
    ia = pyovix._InputArray(m)
    assert (ia.rows(), ia.cols(), ia.type(), ia.depth(), ia.channels(), ia.total()) == (3, 5, 11, 3, 2, 15)
    assert ia.is_mat() and not ia.is_vector() and ia.is_continuous() and not ia.empty()
    assert ia.dims(True) == 2  # True passes index 1, a row of the matrix
    sub = pyovix._InputArray(m.roi(1, 1, 2, 2))
    assert sub.is_submatrix() and sub.offset() == 5 * 4 + 4 and sub.step() == 20
    np.testing.assert_array_equal(array_of(ia.get_mat_()), a)
    target = pyovix.Mat()
    o = pyovix._OutputArray(target)
    o.create(3, 4, 0)
    assert (target.rows, target.cols) == (3, 4)
    size = pyovix.OvSize()
    size.width, size.height = 2, 5
    o.create(size, 5)
    assert (target.rows, target.cols, target.type()) == (5, 2, 5)
    o.set_to(pyovix._InputArray(1.5))
    assert (array_of(target) == 1.5).all()
    ia.copy_to(o)
    np.testing.assert_array_equal(array_of(target), a)
    assert o.needed() and not o.fixed_size() and not o.fixed_type()
    assert not pyovix.no_array().needed()
    assert pyovix.no_array().get_flags() == pyovix.no_array().get_flags() == 0x03000000
    assert o.get_mat_ref().rows == 3
    o.release()
    assert target.empty()
    with pytest.raises(TypeError):
        o.create(size, 5, 0, 1)  # 1 is not a bool
    vec = pyovix.OvMatVec()
    ov = pyovix._OutputArray(vec)
    ov.create(4, 1, 0)
    assert len(vec) == 4
    ov.assign(pyovix.OvMatVec([m]))
    assert len(vec) == 1
