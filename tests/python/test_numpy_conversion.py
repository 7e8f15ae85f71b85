"""from_numpy: integer arrays into image matrices, with the checks and sound forms of the
conversion."""

import gc
import sys

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, probe_module

fp = probe_module()


def pixels(mat):
    return fp.mat_bytes(mat).encode("utf-8", "surrogateescape")


@pytest.mark.parametrize("dtype, depth", [
    (np.uint8, pyovix.OV_8U), (np.int8, pyovix.OV_8S), (np.uint16, pyovix.OV_16U),
    (np.int16, pyovix.OV_16S), (np.int32, pyovix.OV_32S),
])
@pytest.mark.parametrize("shape", [(4, 5), (4, 5, 1), (4, 5, 3)])
def test_arrays_become_matrices_of_the_matching_depth(dtype, depth, shape):
    array = (np.arange(np.prod(shape)) * 37 - 50).astype(dtype).reshape(shape)
    mat = pyovix.from_numpy(array)
    channels = shape[2] if len(shape) == 3 else 1
    assert isinstance(mat, pyovix.Mat) and mat.this.own() is True
    assert (fp.mat_rows(mat), fp.mat_cols(mat)) == (4, 5)
    assert fp.mat_type(mat) == depth + (channels - 1) * 8
    assert pixels(mat) == array.tobytes()


@pytest.mark.parametrize("array, error, message", [
    ([[1, 2]], TypeError, "Expected a numpy.ndarray"),
    (np.zeros(3, np.float64), ValueError, "Only support array to be 2 dims or 3 dims. Current dims = 1"),
    (np.zeros((1, 1, 1, 1), np.uint8), ValueError, "Only support array to be 2 dims or 3 dims. Current dims = 4"),
    (np.zeros((2, 2), bool), TypeError, "Only support interger array."),
    (np.zeros((2, 2), np.float32), TypeError, "Only support interger array."),
    (np.zeros((4, 5, 2), np.uint8), ValueError, "Only support array chanels to be 1 or 3. Current channels = 2"),
])
def test_refused_arrays(array, error, message):
    with pytest.raises(error) as err:
        pyovix.from_numpy(array)
    assert str(err.value) == message


@pytest.mark.parametrize("dtype", [np.int64, np.uint64, np.uint32])
def test_integer_widths_without_a_matrix_depth_are_refused(dtype):
    with pytest.raises(TypeError, match="Only support interger array"):
        pyovix.from_numpy(np.zeros((2, 2), dtype))


def test_empty_arrays_are_refused():
    with pytest.raises(ValueError):
        pyovix.from_numpy(np.zeros((0, 5), np.uint8))


@pytest.mark.parametrize("view", [
    lambda a: a.T, lambda a: a[:, ::2], lambda a: a[::-1], lambda a: a.astype(">i2"),
], ids=["transposed", "strided", "reversed", "byte-swapped"])
@pytest.mark.parametrize("copy", [True, False])
def test_unpacked_arrays_are_read_in_packed_order(view, copy):
    base = np.arange(48, dtype=np.int16).reshape(6, 8)
    array = view(base)
    mat = pyovix.from_numpy(array, copy)
    assert (fp.mat_rows(mat), fp.mat_cols(mat)) == array.shape
    assert pixels(mat) == np.ascontiguousarray(array, dtype=np.int16).tobytes()


def test_copy_false_shares_memory_and_keeps_the_array_alive():
    array = np.arange(12, dtype=np.uint8).reshape(3, 4)
    mat = pyovix.from_numpy(array, False)
    assert fp.mat_data_address(mat) == array.ctypes.data
    array[0, 0] = 99
    assert pixels(mat)[0] == 99
    refs = sys.getrefcount(array)
    del mat
    gc.collect()
    assert sys.getrefcount(array) == refs - 1
    kept = pyovix.from_numpy(np.arange(6, dtype=np.uint8).reshape(2, 3), False)
    gc.collect()
    assert pixels(kept) == bytes(range(6))


def read_only(array):
    array.flags.writeable = False
    return array


@pytest.mark.parametrize("array", [
    read_only(np.arange(12, dtype=np.uint8).reshape(3, 4)),
    np.frombuffer(bytes(range(12)), np.uint8).reshape(3, 4),
    np.broadcast_to(np.arange(4, dtype=np.uint8), (3, 4)),
], ids=["flag cleared", "over bytes", "broadcast"])
def test_copy_false_never_writes_into_read_only_memory(array):
    before = array.copy()
    mat = pyovix.from_numpy(array, False)
    assert fp.mat_data_address(mat) != array.ctypes.data
    mat.set_to(pyovix.OvScalar(99))
    assert (array == before).all()
    assert pixels(mat) == b"\x63" * 12


def test_copy_true_is_independent():
    array = np.arange(12, dtype=np.uint8).reshape(3, 4)
    mat = pyovix.from_numpy(array)
    assert fp.mat_data_address(mat) != array.ctypes.data
    array[0, 0] = 99
    assert pixels(mat)[0] == 0


@pytest.mark.parametrize("args", [(np.zeros((2, 2), np.uint8), 1), (np.zeros((2, 2), np.uint8), True, 1)])
def test_copy_must_be_a_bool(args):
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'from_numpy'"):
        pyovix.from_numpy(*args)


def test_overload_message():
    with pytest.raises(TypeError) as err:
        _pyovix.from_numpy()
    assert str(err.value).endswith(
        "Wrong number or type of arguments for overloaded function 'from_numpy'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    from_numpy(PyObject *,bool)\n"
        "    from_numpy(PyObject *)\n")


def test_releasing_the_proxy_releases_the_matrix():
    array = np.zeros((2, 2), np.uint8)
    mat = pyovix.from_numpy(array, False)
    refs = sys.getrefcount(array)
    _pyovix.delete_Mat(mat)
    assert sys.getrefcount(array) == refs - 1
    assert _pyovix.delete_Mat(None) is None
