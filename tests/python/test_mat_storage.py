"""Mat storage, growth and raw bytes, the size and step helpers, the data lock and parallel_for_."""

import gc
import mmap
import os
import resource

import numpy as np
import pytest

import pyovix
from conftest import _pyovix

P = _pyovix


def packed(m):
    out = bytearray(m.total() * m.elem_size())
    m.to_chars(out, len(out))
    return bytes(out)


@pytest.mark.parametrize("args, shape", [
    (lambda: (2, 3, 0), (2, 3, 0)),
    (lambda: (2, 3, 0, 3), (2, 3, 16)),                  # depth and channels
    (lambda: ((2, 3), 0), (2, 3, 0)),
    (lambda: ([4, 5], 2), (4, 5, 2)),
    (lambda: ((x for x in [6, 1]), 4), (6, 1, 4)),
])
def test_create_forms(args, shape):
    m = pyovix.Mat()
    assert m.create(*args()) is None
    assert (m.rows, m.cols, m.type()) == shape
    data = m.data
    m.create(*args())
    assert m.data == data                        # same shape and type: the data stays


def test_create_refusals():
    m = pyovix.Mat()
    with pytest.raises(TypeError, match="invalid null reference in method 'Mat_create', argument 2"):
        m.create(None, 0)
    for args in [(), (2**31, 3, 0), (2, 3, 0, 1, 2, 3)]:
        with pytest.raises(TypeError):
            P.Mat_create(m, *args)
    with pytest.raises(pyovix.ArgumentsError):
        m.create(2, None, 0)                     # the null sizes pointer is refused, not read


def test_reference_counting_release_and_deallocate():
    a = pyovix.Mat(3, 3, 0)
    b = pyovix.Mat(a)
    b.deallocate()                               # detaches; a's data stays
    assert b.data is None and b.u is None
    assert packed(a) == packed(pyovix.Mat(a))
    b.release()
    a.addref()
    a.release()
    assert a.data is None
    assert a.empty()
    a.copy_size(pyovix.Mat([2, 3, 4], 0))
    assert a.dims == 3
    a.update_continuity_flag()
    with pytest.raises(TypeError):
        a.copy_size(None)
    assert P.Mat_get_std_allocator() == P.Mat_get_default_allocator()
    P.Mat_set_default_allocator(None)
    assert P.Mat_get_std_allocator() == P.Mat_get_default_allocator()


def test_growth():
    m = pyovix.from_numpy(np.arange(6, dtype=np.uint8).reshape(2, 3))
    m.reserve(10)
    m.resize(4)
    assert m.rows == 4
    m.resize(2)
    m.push_back(pyovix.from_numpy(np.full((1, 3), 9, np.uint8)))
    assert packed(m) == bytes([0, 1, 2, 3, 4, 5, 9, 9, 9])
    m.pop_back()
    m.pop_back(0)
    assert m.rows == 2
    with pytest.raises(pyovix.ArgumentsError):
        m.pop_back(3)
    with pytest.raises(TypeError):
        P.Mat_pop_back(m, -1)
    with pytest.raises(OverflowError, match="in method 'Mat_reserve', argument 2 of type 'size_t'"):
        m.reserve(-1)
    with pytest.raises(TypeError, match="in method 'Mat_reserve', argument 2 of type 'size_t'"):
        m.reserve(2.0)
    with pytest.raises(TypeError, match="invalid null reference in method 'Mat_push_back'"):
        m.push_back(None)
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.Mat(2, 2, 0).push_back_(None)
    with pytest.raises(TypeError):
        pyovix.Mat(2, 1, 0).push_back_(pyovix.Range())   # an object is no element
    column = pyovix.Mat(1, 1, 0)
    column.push_back_(m.data)
    assert column.rows == 2 and packed(column)[1] == 0
    m.resize(3, pyovix.OvScalar())
    m.reserve_buffer(4096)


INTEGER_TYPES = [np.uint8, np.int8, np.uint16, np.int16, np.int32]


@pytest.mark.parametrize("dtype", INTEGER_TYPES)
@pytest.mark.parametrize("channels", [1, 3])
@pytest.mark.parametrize("layout", ["packed", "strided", "swapped"])
def test_to_chars_gives_numpy_bytes(dtype, channels, layout):
    base = (np.arange(7 * 9 * channels) * 2654435761 % 251 - 100).astype(dtype).reshape(7, 9, channels)
    if layout == "strided":
        array = base[::2, 1::3]
    elif layout == "swapped":
        array = base.astype(base.dtype.newbyteorder(">"))
    else:
        array = base
    m = pyovix.from_numpy(array if channels == 3 else array[:, :, 0])
    expected = np.ascontiguousarray(array if channels == 3 else array[:, :, 0]).astype(dtype).tobytes()
    out = bytearray(len(expected))
    m.to_chars(out, len(out))
    assert bytes(out) == expected
    region = pyovix.Mat(m, pyovix.Range(1, m.rows))
    assert packed(region) == expected[m.cols * m.elem_size():]


def test_to_chars_refuses_unsafe_buffers():
    m = pyovix.Mat(2, 3, 0)
    for target in ["abcdef", b"abcdef", m.data, 5]:
        with pytest.raises(TypeError, match="in method 'Mat_to_chars', argument 2 of type 'char \\*'"):
            m.to_chars(target, 6)
    with pytest.raises(ValueError):
        m.to_chars(bytearray(4), 6)             # buf_size beyond the buffer
    with pytest.raises(pyovix.ArgumentsError):
        m.to_chars(bytearray(4), 4)             # buffer shorter than the matrix
    with pytest.raises(OverflowError, match="in method 'Mat_to_chars', argument 3 of type 'size_t'"):
        m.to_chars(bytearray(4), -1)
    with pytest.raises(pyovix.ArgumentsError):
        m.to_chars(None, 6)
    view = memoryview(bytearray(8))
    m.to_chars(view, 6)


def test_from_chars():
    m = pyovix.Mat()
    assert m.from_chars("abcdef", 2, 3, 0, 1) is True
    assert packed(m) == b"abcdef"
    assert m.from_chars(bytearray(b"\x01\x00\x02\x00"), 1, 2, 2, 1, True) and packed(m) == b"\x01\x00\x02\x00"
    with pytest.raises(ValueError, match="needs 12 bytes"):
        m.from_chars(b"abcdef", 2, 3, 0, 2)
    with pytest.raises(TypeError):
        m.from_chars(b"abcdef", 2, 3, 0, 1, 1)  # copy must be a bool
    with pytest.raises(TypeError):
        m.from_chars(b"abcdef", 2**31, 3, 0, 1)
    _pyovix.enable_exception(False)
    try:
        assert m.from_chars(None, 2, 3, 0, 1) is False
        assert m.from_chars(b"abcdef", 2, 3, 7, 1) is False
    finally:
        _pyovix.enable_exception(True)
    with pytest.raises(pyovix.ArgumentsError):
        m.from_chars(b"abcdef", 2, 3, -1, 1)


def test_from_chars_without_copy_keeps_its_source():
    source = bytearray(b"abcdef")
    m = pyovix.Mat()
    assert m.from_chars(source, 2, 3, 0, 1, False)
    assert m.data is not None
    source[0] = ord("z")
    assert packed(m) == b"zbcdef"               # shares the bytes
    with pytest.raises(BufferError):
        source.extend(b"more")                  # cannot move while the matrix holds it
    text = "".join(chr(ord("a") + i) for i in range(6))
    k = pyovix.Mat()
    k.from_chars(text, 3, 2, 0, 1, False)
    del text
    gc.collect()
    assert packed(k) == b"abcdef"
    del m
    gc.collect()
    source.extend(b"!")                          # released with the matrix


def test_size_and_step_helpers():
    m = pyovix.Mat(3, 4, 0)
    s = m.size()
    assert (s.width, s.height, m.size.dims()) == (4, 3, 2)
    assert m.size == pyovix.Mat(3, 4, 5).size and m.size != pyovix.Mat(4, 3, 0).size
    assert P.MatSize___eq__(m.size, 3) is NotImplemented
    assert P.MatSize___ne__(m.size, None) is NotImplemented
    with pytest.raises(pyovix.GeneralOvixAssertException):
        pyovix.Mat([2, 3, 4], 0).size()
    empty = pyovix.MatSize()
    with pytest.raises(ValueError):
        empty.dims()
    with pytest.raises(ValueError):
        empty()
    assert empty == pyovix.MatSize() and empty != m.size
    step = pyovix.MatStep(5)
    other = pyovix.MatStep()
    other.buf = step.buf
    with pytest.raises(TypeError):
        pyovix.MatStep(-1)
    with pytest.raises(TypeError, match="invalid null reference in variable 'buf'"):
        other.buf = None
    # A pointer from a step buffer reaches at most three dimensions.
    with pytest.raises(ValueError):
        pyovix.Mat([2, 2, 2, 2], 0, None, step.buf)


def test_range_lock_and_parallel_loop():
    r = P.Range_all()
    assert (r.start, r.end, r.size(), r.empty()) == (-2**31, 2**31 - 1, -1, False)
    assert pyovix.Range(3, 3).empty() and pyovix.Range(5, 2).size() == -3
    m = pyovix.Mat(2, 2, 0)
    lock = pyovix.MatDataAutoLock(m.u)
    both = pyovix.MatDataAutoLock(m.u, None)
    assert both.u2 is None
    lock.u2 = None
    del lock, both
    with pytest.raises(TypeError):
        pyovix.MatDataAutoLock(m.u, m.u, m.u)
    with pytest.raises(TypeError):
        P.parallel_for_(None, None)
    with pytest.raises(TypeError):
        P.parallel_for_(pyovix.Range(0, 1), None, "x")
    assert P.parallel_for_.__doc__.startswith("Parallel data processor")


def _rss_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def test_no_memory_growth_over_a_million_cycles():
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("the address sanitizer holds freed memory in quarantine")
    def cycle(n):
        for _ in range(n):
            m = pyovix.Mat(8, 8, 16)
            c = pyovix.Mat(m)
            m.create(4, 4, 0)
            c.release()
            del m, c
    cycle(20000)
    gc.collect()
    before = _rss_kib()
    cycle(1000000)
    gc.collect()
    assert _rss_kib() - before < 16 * 1024       # generous: a leak of one header per cycle is 100 MiB


def test_data_addresses_must_lie_in_live_blocks():
    source = pyovix.from_numpy(np.arange(16, dtype=np.uint8).reshape(4, 4))
    view = pyovix.Mat(2, 2, pyovix.OV_8UC1, source.ptr(1, 1), 4)
    assert view.u is not None and view.u == source.u      # shares the block's count
    nd = pyovix.Mat([2, 2], pyovix.OV_8UC1, source.ptr(2))
    sized = pyovix.OvSize()
    sized.width, sized.height = 4, 1
    row = pyovix.Mat(sized, pyovix.OV_8UC1, source.ptr(3))
    depth_form = pyovix.Mat(1, 4, pyovix.DepthTypes_kDepth_U8, 1, source.ptr(0))
    del source
    gc.collect()
    assert packed(view) == bytes([5, 6, 9, 10])            # still alive through the views
    assert packed(nd) == bytes([8, 9, 10, 11]) and packed(row) == bytes([12, 13, 14, 15])
    assert packed(depth_form) == bytes([0, 1, 2, 3])
    with pytest.raises(ValueError):
        pyovix.Mat(3, 4, pyovix.OV_8UC1, view.ptr(1))      # runs past the block
    freed = pyovix.Mat(2, 2, 0)
    address = freed.data
    del freed
    gc.collect()
    with pytest.raises(ValueError):
        pyovix.Mat(2, 2, 0, address)
    column = pyovix.Mat()
    with pytest.raises(ValueError):
        column.push_back_(address)


_SMALL = pyovix.Mat(2, 2, 0)


@pytest.mark.parametrize("bend", [
    lambda m: setattr(m, "rows", 5),
    lambda m: setattr(m, "cols", 9),
    lambda m: setattr(m, "rows", -2),
    lambda m: setattr(m, "dims", 3),
    lambda m: setattr(m, "data", _SMALL.ptr(1)),          # 6 bytes from there run past its block
])
def test_headers_bent_past_their_block_are_refused(bend):
    m = pyovix.Mat(2, 3, 0)
    bend(m)
    for call in (lambda: m.to_chars(bytearray(4096), 4096), lambda: m.resize(8), lambda: m.reserve(8),
                 lambda: pyovix.Mat(2, 3, 0).push_back(m)):
        with pytest.raises((ValueError, pyovix.ArgumentsError)):
            call()


def test_a_borrowed_size_keeps_its_matrix():
    m = pyovix.Mat(2, 3, 0)
    k = pyovix.Mat(7, 9, 0)
    m.size = k.size
    del k
    gc.collect()
    assert (m.size().width, m.size().height) == (9, 7)


def test_setting_u_moves_the_matrix_s_reference():
    m = pyovix.from_numpy(np.zeros((2, 3), np.uint8))
    k = pyovix.from_numpy(np.arange(6, dtype=np.uint8).reshape(2, 3))
    old_data, k_data = m.data, k.data
    m.u = k.u                                   # m's own block loses its only reference
    with pytest.raises(ValueError):
        m.to_chars(bytearray(6), 6)             # its data address now lies in no live block
    m.data = k_data
    del k
    gc.collect()
    assert packed(m) == bytes(range(6))         # k's block lives on through m
    with pytest.raises(ValueError, match="not a live record"):
        m.u = pyovix.Mat(1, 1, 0).u            # freed as soon as its matrix went
    m.u = None
    del m, old_data
    gc.collect()


@pytest.mark.parametrize("grow, added", [
    (lambda v: v.push_back(pyovix.Mat(1, 4, pyovix.OV_8UC1, pyovix.OvScalar(2))), [[2] * 4]),
    (lambda v: v.reserve(9), []),
    (lambda v: v.resize(6, pyovix.OvScalar(3)), [[3] * 4] * 2),
], ids=["push_back", "reserve", "resize"])
def test_a_region_grows_into_a_matrix_of_its_own(grow, added):
    parent = pyovix.from_numpy(np.arange(64, dtype=np.uint8).reshape(8, 8))
    before = packed(parent)
    view = pyovix.Mat(parent, pyovix.OvRect(2, 2, 4, 4))
    kept = packed(view)
    grow(view)
    assert packed(parent) == before
    assert not view.is_submatrix()
    assert packed(view) == kept + bytes(np.array(added, np.uint8).ravel())


def test_from_chars_without_copy_copies_what_it_may_not_write(tmp_path):
    path = tmp_path / "pixels"
    path.write_bytes(b"abcdef")
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        frozen = np.frombuffer(bytearray(b"abcdef"), np.uint8)
        frozen.flags.writeable = False
        for source in [b"abcdef", "abcdef", memoryview(bytearray(b"abcdef")).toreadonly(), mapped, frozen]:
            m = pyovix.Mat()
            assert m.from_chars(source, 2, 3, 0, 1, False)
            m.set_to(pyovix.OvScalar(9))
            assert packed(m) == b"\x09" * 6
            assert bytes(source if not isinstance(source, str) else source.encode()) == b"abcdef"
            del m


def test_create_reads_only_the_extents_its_pointer_reaches():
    m = pyovix.Mat()
    sizes = pyovix.OvVec2i(4, 5)
    with pytest.raises(ValueError, match="reaches fewer elements"):
        m.create(3, sizes(0), pyovix.OV_8UC1)
    with pytest.raises(ValueError, match="reaches fewer elements"):
        m.create(2, sizes(1), pyovix.OV_8UC1)
    m.create(2, sizes(0), pyovix.OV_8UC1)
    assert (m.rows, m.cols) == (4, 5)
