"""median_blur on 2048x2048 images: each aperture family and depth, as a multiple of a plain copy of
the same bytes, beside scipy.ndimage.median_filter for the small apertures.  One thread unless
MEDIAN_BENCH_THREADS says otherwise (-1: the library's default).

Run on one core: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages \
    taskset -c 5 /usr/bin/python3 bench/median_py_bench.py
"""

import os
import sys
import timeit

import numpy as np

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402

try:
    import scipy.ndimage as ndimage
except ImportError:
    ndimage = None


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
n = 2048
images = {
    "8U": rng.integers(0, 256, (n, n), dtype=np.uint8),
    "8UC3": rng.integers(0, 256, (n, n, 3), dtype=np.uint8),
    "8UC4": rng.integers(0, 256, (n, n, 4), dtype=np.uint8),
    "16U": rng.integers(0, 65536, (n, n), dtype=np.uint16),
    "32F": rng.random((n, n), dtype=np.float32),
}
cases = [("8U", 3), ("8U", 5), ("8U", 7), ("8U", 9), ("8U", 13), ("8U", 15), ("8U", 21), ("8U", 31), ("8U", 63),
         ("8U", 255), ("8UC3", 3), ("8UC3", 15), ("8UC3", 63), ("8UC3", 255), ("8UC4", 15), ("8UC4", 63),
         ("8UC4", 255), ("16U", 3), ("16U", 5), ("16U", 9), ("32F", 3), ("32F", 5), ("32F", 9)]
with_peer = {("8U", 3), ("8U", 5), ("32F", 3)}
d = P.Mat()
P.set_thread_num(int(os.environ.get("MEDIAN_BENCH_THREADS", "1")))
print(f"threads: {P.get_thread_num()}")
for kind, ksize in cases:
    a = images[kind]
    m = mat_from(a)
    copy = best(lambda: P.copy_to(P._InputArray(m), P._OutputArray(d)))
    ours = best(lambda: P.median_blur(m, d, ksize))
    line = f"{kind:5s} ksize {ksize:3d}   ovix {ours * 1e3:8.2f} ms   {ours / copy:7.1f}x copy"
    if ndimage is not None and (kind, ksize) in with_peer:
        peer = best(lambda: ndimage.median_filter(a, ksize, mode="nearest"), 1)
        line += f"   scipy {peer * 1e3:8.1f} ms   ratio {peer / ours:6.1f}x"
    print(line, flush=True)
