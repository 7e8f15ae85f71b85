"""Typed element accessors Mat_at_vec{1-4}{b,c,s,w,i,f,d} and the matrix iterators, checked
against numpy indexing of the same bytes."""

import gc
import operator
import random

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, count_text, overload_text

LETTERS = {  # letter: numpy type, depth
    "b": (np.uint8, 0), "c": (np.int8, 1), "w": (np.uint16, 2), "s": (np.int16, 3),
    "i": (np.int32, 4), "f": (np.float32, 5), "d": (np.float64, 6),
}
ACCESSORS = [(n, t) for t in "bcswifd" for n in (1, 2, 3, 4)]
ROWS, COLS = 3, 5


def accessor(n, t):
    return getattr(_pyovix, "Mat_at_vec%d%s" % (n, t))


def prototypes(n, t):
    v = "ovix::Vec%d%s" % (n, t)
    forms = ["(int)", "()", "(int,int)", "(int,int,int)", "(int const *)", "(ovix::Point)"]
    out = []
    for form in forms:
        out.append("ovix::Mat::at< %s >%s" % (v, form))
        if form == "(int)":
            out.append("ovix::Mat::at< %s >()" % v)
        out.append("ovix::Mat::at< %s >%s const" % (v, form))
        if form == "(int)":
            out.append("ovix::Mat::at< %s >() const" % v)
    return [p for i, p in enumerate(out) if p not in out[:i]]


def items(view, n, t):
    vals = [view[k] for k in range(n)]
    return [char_byte(v) if isinstance(v, str) else v for v in vals]


def char_byte(text):
    """The byte of a char item (bytes above 127 come back as surrogate escapes)."""
    raw = text.encode("utf-8", "surrogateescape")
    return raw[0] if raw else 0


def as_signed_char(v):
    return v - 256 if v > 127 else v


def matrix_like(array, n):
    """A matrix of n channels holding the bytes of array (rows x cols x n)."""
    depth = LETTERS[letter_of(array.dtype)][1]
    rows, cols = array.shape[:2]
    m = pyovix.Mat(rows, cols, depth + (n - 1) * 8)
    assert m.from_chars(array.tobytes(), rows, cols, depth, n)
    return m


def letter_of(dtype):
    return next(k for k, (d, _) in LETTERS.items() if np.dtype(d) == np.dtype(dtype))


def contents(m, array):
    """The matrix's elements as an array shaped and typed like `array`."""
    buf = bytearray(array.nbytes)
    m.to_chars(buf, len(buf))
    return np.frombuffer(bytes(buf), array.dtype).reshape(array.shape)


def sample(t, n, rows=ROWS, cols=COLS, seed=0):
    dtype = LETTERS[t][0]
    rng = np.random.default_rng(seed)
    if np.dtype(dtype).kind == "f":
        return rng.normal(0, 100, (rows, cols, n)).astype(dtype)
    info = np.iinfo(dtype)
    return rng.integers(info.min, info.max, (rows, cols, n), endpoint=True).astype(dtype)


def point(m, row, col):
    """An integer point (x = col, y = row); every other one as the iterator reports its position."""
    if (row + col) % 2:
        return pyovix.OvPoint(col, row)
    p = pyovix.MatConstIterator(m, row, col).pos()
    assert (p.x, p.y) == (col, row)
    return p


def index_array(*idx):
    """An int pointer view holding idx (kept alive by the vector it lies in)."""
    v = getattr(pyovix, "OvVec%di" % len(idx))(*idx)
    return v(0)


# -------------------------------------------------------------------------------------------
# Every accessor and index form against numpy.
# -------------------------------------------------------------------------------------------

FORMS = {
    "none": lambda m, i, j: ((m,), (0, 0)),
    "linear": lambda m, i, j: ((m, i * COLS + j), (i, j)),
    "row_col": lambda m, i, j: ((m, i, j), (i, j)),
    "point": lambda m, i, j: ((m, point(m, i, j)), (i, j)),
    "index_array": lambda m, i, j: ((m, index_array(i, j)), (i, j)),
}


@pytest.mark.parametrize("n, t", ACCESSORS)
@pytest.mark.parametrize("form", sorted(FORMS))
def test_each_form_reads_and_writes_the_element_numpy_indexes(n, t, form):
    array = sample(t, n)
    m = matrix_like(array, n)
    at = accessor(n, t)
    for i, j in [(0, 0), (1, 3), (ROWS - 1, COLS - 1)]:
        args, (r, c) = FORMS[form](m, i, j)
        view = at(*args)
        assert type(view).__name__ == "OvVec%d%s" % (n, t)
        got = items(view, n, t)
        want = array[r, c].tolist()
        if t == "c":
            got = [as_signed_char(v) for v in got]
        np.testing.assert_array_equal(got, want)
        # Write through the view: the matrix and a numpy mirror change alike.
        new = sample(t, n, 1, 1, seed=i * 7 + j + 1)[0, 0]
        for k in range(n):
            view[k] = new[k].item()
        array[r, c] = new
        np.testing.assert_array_equal(contents(m, array), array)


@pytest.mark.parametrize("n, t", [(1, "b"), (3, "f"), (2, "w"), (4, "d")])
def test_a_region_is_addressed_row_by_row(n, t):
    array = sample(t, n, 6, 8)
    m = matrix_like(array, n)
    roi = pyovix.OvRect()
    roi.x, roi.y, roi.width, roi.height = 2, 1, 4, 3
    region = pyovix.Mat(m, roi)
    sub = array[1:4, 2:6]
    at = accessor(n, t)
    for k in range(12):
        r, c = divmod(k, 4)
        np.testing.assert_array_equal(items(at(region, k), n, t), sub[r, c].tolist())
        np.testing.assert_array_equal(items(at(region, r, c), n, t), sub[r, c].tolist())


@pytest.mark.parametrize("n, t", [(1, "b"), (3, "f"), (4, "i"), (2, "d")])
def test_three_indices_and_index_arrays_on_an_n_dimensional_matrix(n, t):
    dtype, depth = LETTERS[t]
    shape = (2, 3, 4)
    m = pyovix.Mat([*shape], depth + (n - 1) * 8)
    mirror = np.zeros(shape + (n,), dtype)
    at = accessor(n, t)
    for k, idx in enumerate(np.ndindex(*shape)):
        value = [(k * 5 + c) % 100 for c in range(n)]
        view = at(m, *idx) if k % 2 else at(m, index_array(*idx))
        for c in range(n):
            view[c] = value[c]
        mirror[idx] = value
    np.testing.assert_array_equal(contents(m, mirror), mirror)
    np.testing.assert_array_equal(items(at(m, index_array(1, 2, 3)), n, t), mirror[1, 2, 3].tolist())


def test_accessors_compare_sizes_not_depths():
    floats = np.array([[1.0, -2.0], [0.5, 3.0]], np.float32)
    m = pyovix.Mat(2, 2, pyovix.OV_32FC1)
    m.from_chars(floats.tobytes(), 2, 2, 5, 1)
    bits = floats.view(np.int32)
    assert _pyovix.Mat_at_vec1i(m, 1)[0] == bits[0, 1]
    assert _pyovix.Mat_at_vec1i(m, 1, 0)[0] == bits[1, 0]
    assert _pyovix.Mat_at_vec1i(m, point(m, 1, 1))[0] == bits[1, 1]
    assert items(_pyovix.Mat_at_vec4b(m, 3), 4, "b") == list(floats[1, 1:2].view(np.uint8))
    # Two indices count elements of the accessor along the row's channel values.
    grey = pyovix.Mat(2, 9, pyovix.OV_8UC1)
    grey.from_chars(bytes(range(18)), 2, 9, 0, 1)
    assert items(_pyovix.Mat_at_vec3b(grey, 1, 2), 3, "b") == [15, 16, 17]
    colour = pyovix.Mat(2, 3, pyovix.OV_32FC3)
    assert _pyovix.Mat_at_vec1f(colour, 0, 8) is not None


# -------------------------------------------------------------------------------------------
# Dispatch and refusals.
# -------------------------------------------------------------------------------------------

def check_failure(call, expr, line):
    with pytest.raises(pyovix.GeneralOvixAssertException) as err:
        call()
    assert str(err.value) == "CHECK %s FAIL" % expr
    assert err.value.get_info().line == line


def test_out_of_range_and_mismatched_indices_fail_their_checks():
    m = pyovix.Mat(2, 3, pyovix.OV_32FC3)
    at3, at1 = _pyovix.Mat_at_vec3f, _pyovix.Mat_at_vec1f
    linear = "(unsigned)i0 < (unsigned)(size.p[0] * size.p[1])"
    column = "(unsigned)(i1 * DataType<_Tp>::channels) < (unsigned)(size.p[1] * channels())"
    for index in (-1, 6, 2**31 - 1, -2**31):
        check_failure(lambda: at3(m, index), linear, 744)
    check_failure(lambda: at3(m, 0, -1), column, 701)
    check_failure(lambda: at3(m, 2, 0), "(unsigned)i0 < (unsigned)size.p[0]", 700)
    check_failure(lambda: at1(m, 0), "elem_size() == sizeof(_Tp)", 745)
    check_failure(lambda: at1(m, 0, 9), column, 701)
    check_failure(lambda: at3(m, 0, 0, 0), "dims >= 3", 598)
    check_failure(lambda: at3(pyovix.Mat(1, 3, pyovix.OV_32FC3), point(m, 1, 2)), "(unsigned)pt.y < (unsigned)size.p[0]", 722)
    check_failure(lambda: at3(pyovix.Mat(3, 1, pyovix.OV_32FC3), point(m, 0, 2)),
                  "(unsigned)(pt.x * DataType<_Tp>::channels) < (unsigned)(size.p[1] * channels())", 723)
    check_failure(lambda: at3(m, index_array(0, 3)), "(unsigned)idx[i] < (unsigned)size.p[i]", 647)
    check_failure(lambda: _pyovix.Mat_at_vec1d(m, 0, 0), "OV_ELEM_SIZE1(traits::Depth<_Tp>::value) == elem_size1()", 702)
    empty = pyovix.Mat()
    check_failure(lambda: at3(empty), "data", 743)
    check_failure(lambda: at3(empty, 0, 0, 0), "res != 0", 495)
    check_failure(lambda: at3(empty, index_array(0, 0)), "res != 0", 495)
    cube = pyovix.Mat([2, 2, 2], pyovix.OV_32FC3)
    check_failure(lambda: at3(cube, 0), "dims <= 2", 742)
    # The whole element must lie in the row, and column products do not wrap.
    grey = pyovix.Mat(2, 6, pyovix.OV_8UC1)
    assert _pyovix.Mat_at_vec3b(grey, 1, 1) is not None
    check_failure(lambda: _pyovix.Mat_at_vec4b(grey, 1, 1), column, 701)
    check_failure(lambda: _pyovix.Mat_at_vec4b(grey, 0, 2**30), column, 701)
    check_failure(lambda: _pyovix.Mat_at_vec3b(grey, 0, 1431655766), column, 701)


@pytest.mark.parametrize("n, t", [(3, "b"), (1, "d"), (4, "w"), (2, "c")])
def test_arguments_that_fit_no_form_give_the_overload_text(n, t):
    m = pyovix.Mat(2, 3, LETTERS[t][1] + (n - 1) * 8)
    name = "Mat_at_vec%d%s" % (n, t)
    text = overload_text(name, prototypes(n, t))
    at = accessor(n, t)
    for args in [(), (None,), (None, 0), (None, 0, 0), (None, 0, 0, 0), (m, None), (m, 1.0), (m, "1"),
                 (m, pyovix.OvPoint2f(0, 0)), (m, pyovix.OvPoint(0, 0), 0),
                 (m, (0, 0)), (m, 2**31), (m, -2**31 - 1), (m, 0, 2**31), (m, 0, None), (m, 0, 0, 1.5),
                 (5,), (pyovix.MatConstIterator(),)]:
        with pytest.raises(TypeError) as err:
            at(*args)
        assert str(err.value) == text, args
    with pytest.raises(TypeError) as err:
        at(m, 0, 0, 0, 0)
    assert str(err.value) == count_text(name, 4, 5, prototypes(n, t))
    with pytest.raises(TypeError):
        at(m, i0=0)
    assert len(prototypes(n, t)) == 12


def test_no_index_bools_and_the_docstring():
    m = pyovix.Mat(2, 3, pyovix.OV_8UC3)
    m.from_chars(bytes(range(18)), 2, 3, 0, 3)
    at = _pyovix.Mat_at_vec3b
    assert items(at(m), 3, "b") == items(at(m, 0), 3, "b") == [0, 1, 2]
    assert items(at(m, True), 3, "b") == [3, 4, 5]
    assert items(at(m, False, True), 3, "b") == [3, 4, 5]
    assert items(m.at_vec3b(1, 1), 3, "b") == [12, 13, 14]
    doc = at.__doc__
    assert doc == _pyovix.Mat_at_vec1d.__doc__ == _pyovix.Mat_at_vec4c.__doc__
    assert doc.startswith("\nReturns a reference to the specified array element.\n")
    assert doc.endswith("\n   :type i0: int, optional\n   :param i0: Index along the dimension 0\n")
    assert "    - If matrix is of type `OV_32S`  then use `Mat.at<int>(y,x)`.\n" in doc
    assert "the index range checks are only performed in the Debug configuration." in doc


def test_index_arrays_must_reach_every_dimension():
    cube = pyovix.Mat([2, 3, 4], pyovix.OV_8UC1)
    v = pyovix.OvVec3i(1, 2, 3)
    assert _pyovix.Mat_at_vec1b(cube, v(0)) is not None
    for short in (v(1), v(2), pyovix.OvVec2i(1, 1)(0)):
        with pytest.raises(ValueError, match="reaches fewer elements"):
            _pyovix.Mat_at_vec1b(cube, short)
    # ptr's index arrays too.
    with pytest.raises(ValueError, match="reaches fewer elements"):
        cube.ptr(v(2))
    assert cube.ptr(v(0)) is not None


def test_views_and_pointers_keep_the_data_they_were_taken_from():
    m = pyovix.Mat(2, 2, pyovix.OV_16UC1)
    m.from_chars(np.array([[1, 2], [3, 4]], np.uint16).tobytes(), 2, 2, 2, 1)
    view = _pyovix.Mat_at_vec1w(m, 1, 1)
    p = m.ptr(1)
    m.create(50, 50, pyovix.OV_8UC1)
    assert view[0] == 4
    m.release()
    del m
    gc.collect()
    assert view[0] == 4
    view[0] = 9
    assert view[0] == 9
    # A view of a matrix made and dropped within one expression.
    v = _pyovix.Mat_at_vec1d(pyovix.Mat(1, 1, pyovix.OV_64FC1), 0)
    v[0] = 2.5
    assert v[0] == 2.5
    # The pointer still designates live data: a matrix can be made over it.
    over = pyovix.Mat(1, 2, pyovix.OV_16UC1, p)
    assert [_pyovix.Mat_at_vec1w(over, k)[0] for k in range(2)] == [3, 9]


@pytest.mark.parametrize("replace", [
    lambda m: m.create(50, 50, pyovix.OV_8UC1), lambda m: m.release(), lambda m: m.push_back(m),
], ids=["create", "release", "push_back"])
def test_an_element_view_keeps_its_block_when_the_matrix_moves(replace):
    m = pyovix.Mat(2, 2, pyovix.OV_16UC1, pyovix.OvScalar(4))
    view = _pyovix.Mat_at_vec1w(m, 1, 1)
    replace(m)
    churn = [pyovix.Mat(2, 2, pyovix.OV_16UC1, pyovix.OvScalar(7)) for _ in range(8)]  # reuse freed blocks
    assert view[0] == 4
    view[0] = 9
    assert view[0] == 9
    assert all(_pyovix.Mat_at_vec1w(c, 1, 1)[0] == 7 for c in churn)


def test_a_header_bent_past_its_data_is_refused():
    m = pyovix.Mat(2, 2, pyovix.OV_8UC1)
    m.rows = 1000
    with pytest.raises(ValueError, match="outside the matrix's live data block"):
        _pyovix.Mat_at_vec1b(m, 999, 0)


# -------------------------------------------------------------------------------------------
# MatConstIterator and NAryMatIterator.
# -------------------------------------------------------------------------------------------

def address(p):
    return int(p)


def test_iterator_walks_in_row_major_order():
    array = np.arange(6 * 8, dtype=np.int16).reshape(6, 8)
    m = pyovix.from_numpy(array)
    roi = pyovix.OvRect()
    roi.x, roi.y, roi.width, roi.height = 1, 2, 5, 3
    region = pyovix.Mat(m, roi)
    it = pyovix.MatConstIterator(region)
    base = address(m.ptr(0))
    for k in range(15):
        r, c = divmod(k, 5)
        assert it.lpos() == k
        assert address(it.ptr) == base + ((2 + r) * 8 + 1 + c) * 2
        idx = pyovix.OvVec2i(-1, -1)
        it.pos(idx(0))
        assert (idx[0], idx[1]) == (r, c)
        assert (it.pos().y, it.pos().x) == (r, c)
        it += 1
    assert it.lpos() == 15
    it -= 15
    assert it.lpos() == 0
    it.seek(7)
    assert it.lpos() == 7
    it.seek(2, True)
    assert it.lpos() == 9
    it.seek(pyovix.OvVec2i(2, 4)(0))
    assert it.lpos() == 14
    it.seek(None)
    assert it.lpos() == 0
    assert pyovix.MatConstIterator(region, 2).lpos() == pyovix.MatConstIterator(region, 2, 0).lpos() == 10
    assert pyovix.MatConstIterator(region, point(region, 1, 3)).lpos() == 8
    copy = pyovix.MatConstIterator(pyovix.MatConstIterator(region, 1, 1))
    assert copy.lpos() == 6


@pytest.mark.parametrize("step, offset, expected", [
    (operator.iadd, -2**63, 0), (operator.isub, 2**63 - 1, 0), (operator.iadd, 2**63 - 1, 20),
    (operator.isub, -2**63, 20)])  # the most negative offset had no negation
def test_iterator_steps_by_the_extreme_offsets_stop_at_the_ends(step, offset, expected):
    it = pyovix.MatConstIterator(pyovix.from_numpy(np.zeros((4, 5), np.uint8)))
    it += 3
    assert step(it, offset).lpos() == expected


def test_iterator_fields_and_refusals():
    d = pyovix.MatConstIterator()
    assert d.m is None and d.elem_size == 0 and d.ptr is None and d.slice_start is None and d.slice_end is None
    d += 5
    assert d.lpos() == 0
    assert _pyovix.MatConstIterator___ref__(d) is None
    assert _pyovix.MatConstIterator___ref__(5) is NotImplemented
    m = pyovix.Mat(2, 3, pyovix.OV_32SC1)
    it = pyovix.MatConstIterator(m)
    assert address(it.slice_end) - address(it.slice_start) == 24
    assert address(_pyovix.MatConstIterator___ref__(it)) == address(m.ptr(0))
    it += 2
    assert address(it.ptr) - address(it.slice_start) == 8
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.MatConstIterator(None)
    cube = pyovix.Mat([2, 2, 2], pyovix.OV_8UC1)
    assert pyovix.MatConstIterator(cube).lpos() == 0
    for args in [(cube, 0, 0), (None, 0), (None, 0, 0)]:
        with pytest.raises(pyovix.GeneralOvixAssertException, match="m && m->dims <= 2"):
            pyovix.MatConstIterator(*args)
    with pytest.raises(pyovix.GeneralOvixAssertException, match="res != 0"):
        pyovix.MatConstIterator(pyovix.Mat())
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.MatConstIterator(cube).pos()
    with pytest.raises(TypeError):
        _pyovix.MatConstIterator_seek(it, 5, 1)
    with pytest.raises(OverflowError):
        _pyovix.MatConstIterator___iadd__(it, 2**63)
    with pytest.raises(ValueError, match="reaches fewer elements"):
        it.pos(pyovix.OvVec1i(0)(0))
    with pytest.raises(ValueError, match="reaches fewer elements"):
        it.seek(pyovix.OvVec2i(1, 1)(1))
    it.elem_size = 0
    with pytest.raises(pyovix.MathError):
        it.seek(1, True)


def test_iterators_keep_the_data_they_walk():
    m = pyovix.from_numpy(np.arange(12, dtype=np.uint8).reshape(3, 4))
    it = pyovix.MatConstIterator(m, 1, 1)
    m.create(40, 40, pyovix.OV_8UC1)
    del m
    gc.collect()
    it += 3
    assert it.lpos() == 8
    view = pyovix.Mat(1, 1, pyovix.OV_8UC1, it.ptr)
    assert _pyovix.Mat_at_vec1b(view)[0] == 8
    held = it.m
    del it
    gc.collect()
    assert held.rows == 3
    # The m setter gives the iterator its own header of the matrix assigned.
    other = pyovix.Mat(5, 5, pyovix.OV_8UC1)
    it2 = pyovix.MatConstIterator(other)
    it2.m = pyovix.Mat(2, 2, pyovix.OV_8UC1)
    gc.collect()
    assert it2.m.rows == 2


def test_nary_iterator_construction_and_fields():
    m = pyovix.Mat(2, 2, pyovix.OV_8UC1)
    text = overload_text("new_NAryMatIterator", [
        "ovix::NAryMatIterator::NAryMatIterator()",
        "ovix::NAryMatIterator::NAryMatIterator(ovix::Mat const **,uchar **,int)",
        "ovix::NAryMatIterator::NAryMatIterator(ovix::Mat const **,uchar **)",
        "ovix::NAryMatIterator::NAryMatIterator(ovix::Mat const **,ovix::Mat *,int)",
        "ovix::NAryMatIterator::NAryMatIterator(ovix::Mat const **,ovix::Mat *)"])
    for args in [(None,), (None, None, 2**31), (m, None), (None, 5)]:
        with pytest.raises(TypeError) as err:
            pyovix.NAryMatIterator(*args)
        assert str(err.value) == text
    it = pyovix.NAryMatIterator(None, None)
    assert (it.narrays, it.nplanes, it.size, it.arrays, it.planes, it.ptrs) == (0, 0, 0, None, None, None)
    planes = pyovix.NAryMatIterator(None, pyovix.Mat(1, 1, pyovix.OV_8UC1))
    gc.collect()
    assert planes.planes.rows == 1
    assert _pyovix.NAryMatIterator_init(it, None, None, None) is None
    with pytest.raises(OverflowError):
        it.nplanes = -1
    with pytest.raises(TypeError, match="argument 2 of type 'int'"):
        it.narrays = "x"
    it.size = 7
    assert it.size == 7


# -------------------------------------------------------------------------------------------
# Fuzz: random index forms and values find no crash.
# -------------------------------------------------------------------------------------------

EXPECTED = (TypeError, ValueError, OverflowError, pyovix.GeneralOvixAssertException, pyovix.ArgumentsError,
            pyovix.MathError)


def test_random_index_forms_raise_or_answer_and_never_crash():
    rng = random.Random(1234)
    depths = list(LETTERS.values())
    mats = []
    for _ in range(12):
        depth = rng.choice(depths)[1]
        ch = rng.randint(1, 4)
        if rng.random() < 0.3:
            m = pyovix.Mat([rng.randint(1, 3) for _ in range(rng.randint(3, 4))], depth + (ch - 1) * 8)
        else:
            m = pyovix.Mat(rng.randint(1, 6), rng.randint(1, 6), depth + (ch - 1) * 8)
            if rng.random() < 0.4 and m.rows > 1 and m.cols > 1:
                roi = pyovix.OvRect()
                roi.x, roi.y = rng.randint(0, m.cols - 1), rng.randint(0, m.rows - 1)
                roi.width, roi.height = rng.randint(1, m.cols - roi.x), rng.randint(1, m.rows - roi.y)
                m = pyovix.Mat(m, roi)
        mats.append(m)
    mats.append(pyovix.Mat())
    vecs = [pyovix.OvVec4i(*[rng.randint(-2, 6) for _ in range(4)]) for _ in range(4)]

    def value():
        kind = rng.random()
        if kind < 0.5:
            return rng.choice([0, 1, 2, 3, -1, 5, 2**31 - 1, -2**31, 2**31, 2**40, 715827883, 1431655766, True])
        if kind < 0.6:
            return rng.choice([None, 1.0, "0", (0, 0), [1]])
        if kind < 0.8:
            return rng.choice(vecs)(rng.randint(0, 3))
        m = rng.choice(mats)
        try:
            return pyovix.MatConstIterator(m, rng.randint(-2, 6), rng.randint(-2, 6)).pos()
        except EXPECTED:
            return None

    answered = 0
    for _ in range(6000):
        n, t = rng.choice(ACCESSORS)
        args = [rng.choice(mats) if rng.random() < 0.95 else None] + [value() for _ in range(rng.randint(0, 4))]
        try:
            view = accessor(n, t)(*args)
        except EXPECTED:
            continue
        answered += 1
        vals = [view[k] for k in range(n)]
        for k in range(n):
            view[k] = as_signed_char(char_byte(vals[k])) if isinstance(vals[k], str) else vals[k]
    assert answered > 100

    for _ in range(2000):
        m = rng.choice(mats)
        try:
            it = pyovix.MatConstIterator(m) if rng.random() < 0.5 else pyovix.MatConstIterator(
                m, rng.randint(-3, 8), rng.randint(-3, 8))
            for _ in range(5):
                op = rng.randrange(5)
                if op == 0:
                    it += rng.randint(-20, 20)
                elif op == 1:
                    it.seek(rng.randint(-50, 50), rng.random() < 0.5)
                elif op == 2:
                    it.seek(rng.choice(vecs)(rng.randint(0, 3)))
                elif op == 3:
                    it.pos(rng.choice(vecs)(0))
                else:
                    it.lpos()
        except EXPECTED:
            pass
