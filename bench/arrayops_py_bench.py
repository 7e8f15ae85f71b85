"""Array functions from Python against numpy on the same 4096x4096 images, in one run.

Each numpy peer writes the same result into contiguous storage allocated once before the timing,
as ovix writes into the caller's matrix it reuses (a fresh 16-48 MB block costs more in page
faults than most of these operations).  Ratio above 1: ovix is faster.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/arrayops_py_bench.py
"""

import os
import sys
import timeit

import numpy as np

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=7):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
gray = rng.integers(0, 256, (4096, 4096), dtype=np.uint8)
color = rng.integers(0, 256, (4096, 4096, 3), dtype=np.uint8)
floats = rng.random((4096, 4096), dtype=np.float32)
mg, mc, mf, d = mat_from(gray), mat_from(color), mat_from(floats), P.Mat()
planes = P.OvMatVec()
P.split(mc, planes)
np_planes = [np.ascontiguousarray(color[..., c]) for c in range(3)]
v = P.OvVec2d()
lo, hi = P.OvPoint(), P.OvPoint()


out8 = np.empty((4096, 4096), np.uint8)
out_planes = [np.empty((4096, 4096), np.uint8) for _ in range(3)]
out_color = np.empty((4096, 4096, 3), np.uint8)
out_sum = np.zeros((4097, 4097), np.float64)


def np_integral(a):
    """Exact sums with the zero row and column in front, as integral makes them (64F there: the
    sums of a 4096 x 4096 8-bit image may pass 2^31)."""
    np.cumsum(a, 0, dtype=np.float64, out=out_sum[1:, 1:])
    np.cumsum(out_sum[1:, 1:], 1, out=out_sum[1:, 1:])


def np_split():
    for c in range(3):
        np.copyto(out_planes[c], color[..., c])


def np_merge():
    for c in range(3):
        out_color[..., c] = np_planes[c]


def np_min_max_loc(a):
    return a.min(), a.max(), np.unravel_index(a.argmin(), a.shape), np.unravel_index(a.argmax(), a.shape)


cases = [
    ("transpose 8UC1", lambda: P.transpose(mg, d), lambda: np.copyto(out8, gray.T)),
    ("flip vertical 8UC1", lambda: P.flip(mg, d, P.kVertical), lambda: np.copyto(out8, gray[::-1])),
    ("flip horizontal 8UC1", lambda: P.flip(mg, d, P.kHorizontal), lambda: np.copyto(out8, gray[:, ::-1])),
    ("flip both 8UC1", lambda: P.flip(mg, d, P.kBoth), lambda: np.copyto(out8, gray[::-1, ::-1])),
    ("split 8UC3", lambda: P.split(mc, planes), np_split),
    ("merge 8UC3", lambda: P.merge(planes, d), np_merge),
    ("integral 8UC1 -> 64F", lambda: P.integral(mg, d), lambda: np_integral(gray)),
    ("min_max_loc 32FC1", lambda: P.min_max_loc(mf, v(0), v(1), lo, hi), lambda: np_min_max_loc(floats)),
]
# The library's pool defaults to one thread per processor (OpenMP may shrink a region on a loaded
# machine); numpy runs on one thread.
print(f"pool: {os.cpu_count()} processors, OMP_NUM_THREADS={os.environ.get('OMP_NUM_THREADS', 'unset')}")
for name, ours, peer in cases:
    t_ours, t_peer = best(ours), best(peer, 5)
    print(f"{name:24s} ovix {t_ours * 1e3:8.2f} ms   numpy {t_peer * 1e3:8.2f} ms   ratio {t_peer / t_ours:5.1f}x")
