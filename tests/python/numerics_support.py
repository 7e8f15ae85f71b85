"""Matrices in and out of numpy for the numerics tests: float and integer arrays become Mat
objects through their bytes (from_numpy takes integer arrays only), and back."""

import numpy as np

import pyovix

DEPTH = {np.dtype(np.uint8): pyovix.OV_8U, np.dtype(np.int8): pyovix.OV_8S, np.dtype(np.uint16): pyovix.OV_16U,
         np.dtype(np.int16): pyovix.OV_16S, np.dtype(np.int32): pyovix.OV_32S, np.dtype(np.float32): pyovix.OV_32F,
         np.dtype(np.float64): pyovix.OV_64F}
DTYPE = {v: k for k, v in DEPTH.items()}


def mat(a, dtype=np.float64):
    """A new Mat holding a copy of a (2-D, or 3-D with the channels last)."""
    a = np.ascontiguousarray(np.asarray(a, dtype=dtype))
    if a.ndim == 1:
        a = a.reshape(1, -1)
    channels = a.shape[2] if a.ndim == 3 else 1
    m = pyovix.Mat()
    assert m.from_chars(a.tobytes(), a.shape[0], a.shape[1], DEPTH[a.dtype], channels)
    return m


def arr(m):
    """The elements of m as a new rows x (cols * channels) array, or rows x cols x channels."""
    if m.empty():
        return np.zeros((0, 0))
    raw = bytearray(m.total() * m.elem_size())
    m.to_chars(raw, len(raw))
    a = np.frombuffer(bytes(raw), dtype=DTYPE[m.depth()]).reshape(m.rows, m.cols, m.channels())
    return a[:, :, 0] if m.channels() == 1 else a


def shape(m):
    return (m.rows, m.cols)


def ia(m):
    """m as a read adaptor (the functions that take array adaptors take no bare Mat)."""
    return pyovix._InputArray(m)


def oa(m):
    return pyovix._OutputArray(m)


def ioa(m):
    return pyovix._InputOutputArray(m)
