"""Filters from Python against scipy.ndimage on the same 4096x4096 8-bit image, in one run.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/filter_py_bench.py
"""

import os
import sys
import timeit

import numpy as np
import scipy.ndimage as ndimage

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


a = np.random.default_rng(0).integers(0, 256, (4096, 4096), dtype=np.uint8)
m, d = mat_from(a), P.Mat()
k7 = np.exp(-((np.arange(7) - 3.0) ** 2) / (2 * 1.5**2))
k7 /= k7.sum()
cases = [
    ("gaussian 7x7 sigma 1.5", lambda: P.gaussian_blur(m, d, P.OvSize(7, 7), 1.5),
     lambda: ndimage.correlate1d(ndimage.correlate1d(a, k7, 0, mode="mirror"), k7, 1, mode="mirror")),
    ("box 15x15", lambda: P.box_filter(m, d, -1, P.OvSize(15, 15)), lambda: ndimage.uniform_filter(a, 15, mode="mirror")),
    ("median 5x5", lambda: P.median_blur(m, d, 5), lambda: ndimage.median_filter(a, 5, mode="nearest")),
    ("sobel dx to 16S", lambda: P.sobel(m, d, 3, 1, 0), lambda: ndimage.sobel(a.astype(np.int16), 1, mode="mirror")),
]
print(f"threads: {P.get_num_threads() if hasattr(P, 'get_num_threads') else 'default'}")
for name, ours, peer in cases:
    t_ours, t_peer = best(ours), best(peer, 3)
    print(f"{name:24s} ovix {t_ours * 1e3:8.1f} ms   scipy {t_peer * 1e3:8.1f} ms   ratio {t_peer / t_ours:5.1f}x")
