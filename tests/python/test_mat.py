"""The Python Mat class: construction and its overload table, the header fields, the queries."""

import pytest

import pyovix
from conftest import _pyovix

P = _pyovix


def size(width, height):
    s = pyovix.OvSize()
    s.width, s.height = width, height
    return s


def ranges(*pairs):
    v = pyovix.OvRangeVec()
    for a, b in pairs:
        v.append(pyovix.Range(a, b))
    return v


def shape(m):
    return (m.dims, m.rows, m.cols, m.type())


# (arguments, (dims, rows, cols, type)) for each form the table of trials reaches.
@pytest.mark.parametrize("make, expected", [
    (lambda: pyovix.Mat(), (0, 0, 0, 0)),
    (lambda: pyovix.Mat(2, 3, 0), (2, 2, 3, 0)),
    (lambda: pyovix.Mat(2, 3, 0, 1), (2, 2, 3, 0)),                # depth form, null data
    (lambda: pyovix.Mat(2, 3, 2, 3), (2, 2, 3, 18)),
    (lambda: pyovix.Mat(2, 3, 0, None), (2, 2, 3, 0)),             # caller storage form, null data
    (lambda: pyovix.Mat((2, 3), 0), (2, 2, 3, 0)),
    (lambda: pyovix.Mat([2, 3, 4], 5), (3, -1, -1, 5)),
    (lambda: pyovix.Mat(iter([4, 5]), 0), (2, 4, 5, 0)),
    (lambda: pyovix.Mat((x for x in (6, 7)), 0), (2, 6, 7, 0)),    # a generator is read once
    (lambda: pyovix.Mat(pyovix.IntVec([3, 2]), 16), (2, 3, 2, 16)),
    (lambda: pyovix.Mat(size(5, 4), 16), (2, 4, 5, 16)),
    (lambda: pyovix.Mat(size(5, 4), 0, pyovix.OvScalar()), (2, 4, 5, 0)),
    (lambda: pyovix.Mat(2, 2, 0, pyovix.OvScalar()), (2, 2, 2, 0)),
    (lambda: pyovix.Mat([2, 2], 0, pyovix.OvScalar()), (2, 2, 2, 0)),
    (lambda: pyovix.Mat(2, 2, 0, 1, pyovix.OvScalar()), (2, 2, 2, 0)),
])
def test_forms(make, expected):
    m = make()
    assert isinstance(m, pyovix.Mat) and m.this.own()
    assert shape(m) == expected


def test_magic_flags_and_queries():
    m = pyovix.Mat(1, 1, pyovix.OV_32FC1)
    assert m.flags == 0x42FF4005
    m = pyovix.Mat(480, 640, pyovix.OV_8UC3)
    assert (m.type(), m.depth(), m.depth_type(), m.channels(), m.elem_size1(), m.elem_size_1()) == (16, 0, 0, 3, 1, 1)
    assert (m.elem_size(), m.data_byte_size(), m.is_continuous(), m.is_submatrix()) == (3, 921600, True, False)
    assert (m.width(), m.height(), m.empty(), m.total(), m.total(1), m.total(0, 1)) == (640, 480, False, 307200, 640, 480)
    assert (m.step1(), m.step1(1)) == (1920, 3)
    assert (m.check_vector(3), pyovix.Mat(1, 7, 16).check_vector(3), pyovix.Mat(1, 7, 16).check_vector(3, 0, False)) == (-1, 7, 7)
    half = pyovix.Mat(2, 2, pyovix.OV_16FC1)
    assert (half.depth(), half.depth_type(), half.elem_size1()) == (7, 7, 2)


def test_copy_region_and_sharing():
    m = pyovix.Mat(4, 5, 0)
    copy = pyovix.Mat(m)
    assert copy.data == m.data and m.this.own()
    rows = pyovix.Mat(m, pyovix.Range(1, 3))
    assert (rows.rows, rows.cols, rows.is_submatrix()) == (2, 5, True)
    cols = pyovix.Mat(m, pyovix.Range(0, 4), pyovix.Range(1, 2))
    assert (cols.rows, cols.cols, cols.is_continuous()) == (4, 1, False)
    rect = pyovix.OvRect()
    rect.x, rect.y, rect.width, rect.height = 1, 1, 2, 3
    r = pyovix.Mat(m, rect)
    assert (r.rows, r.cols) == (3, 2)
    v = pyovix.Mat(m, ranges((0, 1), (0, 5)))
    assert (v.rows, v.cols) == (1, 5)


@pytest.mark.parametrize("args", [
    (None,), (2**31, 3, 0), (2, 3, 0, 1, None, "x"), (2, 3, 0, 1, None, -1), (1, 2, 3, 4, 5, 6, 7),
    (pyovix.Mat(2, 2, 0), [pyovix.Range(0, 1), pyovix.Range(0, 1)]),   # a list is no OvRangeVec
    (2, 2, 0, bytearray(4)),                                          # buffers carry no address
    (2, 2, 0, pyovix.Range(0, 1)),                                    # nor does a class proxy
])
def test_refused_arguments(args):
    with pytest.raises(TypeError):
        P.new_Mat(*args)


def test_argument_errors_texts():
    with pytest.raises(TypeError) as err:
        P.new_Mat(1, 2, 3, 4, 5, 6, 7)
    assert str(err.value).startswith("new_Mat expected at most 6 arguments, got 7")
    with pytest.raises(TypeError) as err:
        P.new_Mat(None, 0)
    assert str(err.value) == ("invalid null reference in method 'new_Mat', argument 1 of type "
                              "'std::vector< int,std::allocator< int > > const &'")
    with pytest.raises(TypeError) as err:
        P.new_Mat(2**31, 3, 0)
    lines = str(err.value).splitlines()
    assert lines[0] == "Wrong number or type of arguments for overloaded function 'new_Mat'."
    assert len(lines) == 2 + 23 and lines[-1] == "    ovix::Mat::Mat(ovix::Mat &&)"


@pytest.mark.parametrize("args, error", [
    ((-1, 2, 0), pyovix.ArgumentsError),
    ((2, 2, 4096), pyovix.ArgumentsError),
    (([2**30, 2**30, 2**30], 6), pyovix.ArgumentsError),
    ((2, 2, 9, 1), pyovix.ArgumentsError),
])
def test_library_refusals_raise_the_library_exception(args, error):
    for enabled in (True, False):
        _pyovix.enable_exception(enabled)
        try:
            with pytest.raises(error):
                pyovix.Mat(*args)
        finally:
            _pyovix.enable_exception(True)


def test_region_outside_is_refused():
    m = pyovix.Mat(3, 3, 0)
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.Mat(m, pyovix.Range(2, 4))
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.Mat(m, ranges((0, 1)))


def test_fields_read_and_write():
    m = pyovix.Mat(2, 3, 0)
    assert (m.flags, m.dims, m.rows, m.cols) == (0x42FF4000, 2, 2, 3)
    assert m.datastart == m.data and m.u is not None and m.allocator is None
    m.rows = 5
    assert m.size().height == 5
    k = pyovix.Mat(7, 9, 0)
    P.Mat_size_set(m, P.Mat_size_get(k))
    assert (m.size().width, m.size().height, P.Mat_rows_get(m)) == (9, 7, 5)
    m2 = pyovix.Mat()
    assert P.Mat_data_get(m2) is None
    P.Mat_data_set(m2, None)
    assert P.Mat_flags_set(None, 1) is None and P.delete_Mat(None) is None
    with pytest.raises(OverflowError, match="in method 'Mat_rows_set', argument 2 of type 'int'"):
        P.Mat_rows_set(k, 2**31)
    with pytest.raises(TypeError, match="in method 'Mat_flags_get', argument 1 of type 'ovix::Mat \\*'"):
        P.Mat_flags_get(pyovix.Range())
    with pytest.raises(TypeError):
        P.Mat_type(None)
    with pytest.raises(AttributeError):
        k.step = k.step
    assert k.step.buf is not None


def test_pointers_and_their_checks():
    m = pyovix.Mat(5, 4, 0)
    assert m.ptr() == m.data
    assert pyovix.Mat().ptr() is None and pyovix.Mat().ptr(0) is None
    for enabled in (True, False):
        _pyovix.enable_exception(enabled)
        try:
            for args in [(5,), (-1,), (0, 4), (0, 0, 0)]:
                with pytest.raises(pyovix.GeneralOvixAssertException):
                    m.ptr(*args)
        finally:
            _pyovix.enable_exception(True)
    with pytest.raises(pyovix.GeneralOvixAssertException):
        m.ptr(None)   # a null index array is refused, never read
    with pytest.raises(pyovix.GeneralOvixAssertException):
        pyovix.Mat().elem_size()


def rows_raised(m):
    m.rows = 64


def retyped_wider(m):
    m.flags = (m.flags & ~0xFFF) | pyovix.OV_64FC1


def retyped_512_channels(m):
    m.flags = (m.flags & ~0xFFF) | (511 << 3)


@pytest.mark.parametrize("bend", [rows_raised, retyped_wider, retyped_512_channels])
@pytest.mark.parametrize("use", [
    lambda m: pyovix.draw(m, pyovix.Rect2i(pyovix.Point2i(0, 0), 4, 4), pyovix.OvScalar(9), -1),
    lambda m: pyovix.BinaryOutputArchive().write(m),
    lambda m: pyovix.gaussian_blur(m, pyovix.Mat(), pyovix.OvSize(3, 3), 1.0, 1.0),
    lambda m: pyovix.moments(pyovix._InputArray(m)),
    lambda m: pyovix.hconcat(pyovix.OvMatVec([m]), pyovix.Mat()),
], ids=["draw", "archive", "gaussian_blur", "adaptor", "matrix list"])
def test_a_header_bent_past_its_block_is_refused_by_whatever_touches_pixels(bend, use):
    m = pyovix.Mat(4, 4, pyovix.OV_8UC1, pyovix.OvScalar(1))
    bend(m)
    with pytest.raises(ValueError, match="outside its live data block"):
        use(m)
