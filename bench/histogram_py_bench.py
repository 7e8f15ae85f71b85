"""Histograms and intensity transforms from Python against numpy and scikit-image on the same
4096x4096 images, in one run.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/histogram_py_bench.py
"""

import os
import sys
import timeit

import numpy as np
import skimage.exposure as exposure

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
a = rng.integers(0, 256, (4096, 4096), dtype=np.uint8)
a16 = rng.integers(0, 4096, (4096, 4096), dtype=np.uint16)
m, m16, d = mat_from(a), mat_from(a16), P.Mat()
images, images16 = P.OvMatVec(), P.OvMatVec()
images.push_back(m)
images16.push_back(m16)
h = P.Histogram()
lut = np.clip(np.rint(255 * (np.arange(256) / 255.0) ** 0.6), 0, 255).astype(np.uint8)
cases = [
    ("histogram 8UC1, 256 bins / numpy bincount", lambda: P.histogram(images, h, 256, 0, 256),
     lambda: np.bincount(a.ravel(), minlength=256)),
    ("histogram 8UC1, 256 bins / skimage histogram", lambda: P.histogram(images, h, 256, 0, 256),
     lambda: exposure.histogram(a, nbins=256, source_range="dtype")),
    ("histogram 16UC1, 64 bins / numpy histogram", lambda: P.histogram(images16, h, 64, 0, 4096),
     lambda: np.histogram(a16, bins=64, range=(0, 4096))),
    ("equalization 8UC1 / skimage equalize_hist", lambda: P.histogram_equalization(m, d),
     lambda: exposure.equalize_hist(a)),
    ("gamma 0.6 8UC1 / numpy lookup", lambda: P.gamma_transform(m, d, 0.6, 1.0, 0.0), lambda: lut[a]),
    ("gamma 0.6 8UC1 / skimage adjust_gamma", lambda: P.gamma_transform(m, d, 0.6, 1.0, 0.0),
     lambda: exposure.adjust_gamma(a, 0.6)),
]
print("threads: %d" % P.get_thread_num())
for name, ours, theirs in cases:
    t_ours, t_theirs = best(ours), best(theirs)
    print("%-50s ovix %8.2f ms   peer %8.2f ms   peer/ovix %6.1fx" % (name, t_ours * 1e3, t_theirs * 1e3, t_theirs / t_ours))
