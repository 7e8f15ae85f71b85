"""Geometric transforms from Python against scipy.ndimage and scikit-image, in one run.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/warp_py_bench.py
The library uses every core, but libgomp shrinks its team on a loaded machine; OMP_DYNAMIC=false in
the environment keeps the full team, `taskset -c 0` measures one core.
"""

import math
import os
import sys
import timeit

import numpy as np
import scipy.ndimage as ndimage

import pyovix as P

try:
    import skimage.transform as sk
except ImportError:  # scikit-image is optional here
    sk = None

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
big3 = rng.integers(0, 256, (4096, 4096, 3), dtype=np.uint8)
small3 = rng.integers(0, 256, (1024, 1024, 3), dtype=np.uint8)
big1 = rng.integers(0, 256, (4096, 4096), dtype=np.uint8)
mb3, ms3, mb1, d = mat_from(big3), mat_from(small3), mat_from(big1), P.Mat()

ang = 0.3
m = np.array([[math.cos(ang), -math.sin(ang), 300.0], [math.sin(ang), math.cos(ang), -200.0]])
inv = np.linalg.inv(np.vstack([m, [0, 0, 1]]))
sm = np.array([[inv[1, 1], inv[1, 0]], [inv[0, 1], inv[0, 0]]])
soff = np.array([inv[1, 2], inv[0, 2]])
mm = mat_from(m)

yy, xx = np.mgrid[0:2048, 0:2048].astype(np.float32)
mapx = (xx * 0.9 + 20 + 5 * np.sin(yy / 50)).astype(np.float32)
mapy = (yy * 1.1 - 10 + 5 * np.cos(xx / 40)).astype(np.float32)
img2k = big1[:2048, :2048].copy()
mimg2k, mmx, mmy = mat_from(img2k), mat_from(mapx), mat_from(mapy)


def zoom3(a, f, order):
    return np.stack([ndimage.zoom(a[..., c], f, order=order, grid_mode=True, mode="nearest") for c in range(3)], -1)


cases = [
    ("resize 4096->1024 area 8UC3", lambda: P.resize(mb3, d, P.OvSize(1024, 1024), 0, 0, P.kInterArea),
     "skimage downscale_local_mean", (lambda: sk.downscale_local_mean(big3, (4, 4, 1))) if sk else None),
    ("resize 1024->4096 linear 8UC3", lambda: P.resize(ms3, d, P.OvSize(4096, 4096), 0, 0, P.kInterLinear),
     "scipy zoom, linear", lambda: zoom3(small3, 4, 1)),
    ("resize 1024->4096 cubic 8UC3", lambda: P.resize(ms3, d, P.OvSize(4096, 4096), 0, 0, P.kInterCubic),
     "scipy zoom, cubic", lambda: zoom3(small3, 4, 3)),
    ("warp_affine linear 4096 8UC1", lambda: P.warp_affine(mb1, d, mm, P.OvSize(4096, 4096)),
     "scipy affine_transform, linear", lambda: ndimage.affine_transform(big1, sm, offset=soff, order=1)),
    ("remap linear 2048 8UC1", lambda: P.remap(mimg2k, d, mmx, mmy, P.kInterLinear),
     "scipy map_coordinates, linear", lambda: ndimage.map_coordinates(img2k, [mapy, mapx], order=1)),
]
print(f"cores: {len(os.sched_getaffinity(0))}, OMP_DYNAMIC={os.environ.get('OMP_DYNAMIC', 'unset')}")
for name, ours, peer_name, peer in cases:
    t_ours = best(ours)
    if peer is None:
        print(f"{name:32s} ovix {t_ours * 1e3:8.1f} ms   (no peer)")
        continue
    t_peer = best(peer, 2)
    print(f"{name:32s} ovix {t_ours * 1e3:8.1f} ms   {peer_name} {t_peer * 1e3:8.1f} ms"
          f"   ratio {t_peer / t_ours:6.1f}x")
