"""Whole-image moves, polar unwrapping, distortion and point transforms from Python against numpy,
scipy.ndimage and scikit-image, in one run.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/warp_moves_py_bench.py
OMP_DYNAMIC=false keeps libgomp's full team on a loaded machine; `taskset -c 0` measures one core.
The peers do the same work on numpy arrays: a quarter turn is np.rot90 made contiguous, the
rotation scipy's rotate about the centre, the polar unwrapping map_coordinates at the same positions
(skimage's warp_polar where present), the point transform numpy's matrix product.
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
big1 = rng.integers(0, 256, (4096, 4096), dtype=np.uint8)
img2k = big1[:2048, :2048].copy()
mb1, m2k, d = mat_from(big1), mat_from(img2k), P.Mat()

# polar: a full turn of radii 100..1000 about the centre of the 2048 image, 6284 x 900 cells
r0, r1, cols, rows = 100.0, 1000.0, 6284, 900
v, u = np.mgrid[0:rows, 0:cols].astype(np.float64)
rr = r0 + (r1 - r0) * (v + 0.5) / rows
tt = 2 * math.pi * (u + 0.5) / cols
px, py = 1024 + rr * np.cos(tt), 1024 + rr * np.sin(tt)

src_pts, dst_pts = P.MultiPoint2f(), P.MultiPoint2f()
P.get_distortion_grids(P.OvSize(2048, 2048), src_pts, dst_pts, 2.0, 1, 8)

pts = rng.random((1 << 20, 1, 2)).astype(np.float32) * 1000
persp = np.array([[0.9, 0.1, 3.0], [-0.05, 1.05, 2.0], [0.0008, -0.0005, 1.0]])
mpts, mpersp = mat_from(pts), mat_from(persp)


def numpy_perspective():
    hom = pts[:, 0].astype(np.float64) @ persp[:, :2].T + persp[:, 2]
    return (hom[:, :2] / hom[:, 2:]).astype(np.float32)


pose, res = mat_from(np.eye(2, 3)), P.Mat()
centre, angle = P.Point2f(3, 4), P.Radian(0.3)

cases = [
    ("vertical_rotate 90 4096 8UC1", lambda: P.vertical_rotate(mb1, d, P.kRotate90Clockwise),
     "np.rot90 + copy", lambda: np.ascontiguousarray(np.rot90(big1, -1))),
    ("rotate 0.3 rad linear 2048 8UC1", lambda: P.rotate(m2k, d, P.Radian(0.3), P.kInterLinear),
     "scipy rotate order 1", lambda: ndimage.rotate(img2k, -math.degrees(0.3), reshape=False, order=1)),
    ("warp_circle_spread 6284x900 8UC1", lambda: P.warp_circle_spread(m2k, d, P.Point2f(1024, 1024), r0, r1,
                                                                      P.Radian(0), P.Radian(2 * math.pi),
                                                                      P.OvSize(cols, rows)),
     "scipy map_coordinates 1", lambda: ndimage.map_coordinates(img2k, [py, px], order=1)),
    ("image_distortion 2048 8UC1", lambda: P.image_distortion(m2k, d, src_pts, dst_pts),
     None, None),
    ("perspective_transform 1M pts", lambda: P.perspective_transform(mpts, d, mpersp),
     "numpy matmul + divide", numpy_perspective),
    ("pose2d_rotate (call)", lambda: P.pose2d_rotate(pose, centre, angle, res), None, None),
]
if sk is not None:
    cases.insert(3, ("warp_circle_spread (same)", cases[2][1], "skimage warp_polar order 1",
                     lambda: sk.warp_polar(img2k, center=(1024, 1024), radius=1000, output_shape=(cols, rows),
                                           order=1)))
print(f"cores: {len(os.sched_getaffinity(0))}, "
      f"OMP_DYNAMIC={os.environ.get('OMP_DYNAMIC', 'unset')}")
for name, ours, peer_name, peer in cases:
    t_ours = best(ours, 50 if "call" in name else 5)
    if peer is None:
        print(f"{name:34s} ovix {t_ours * 1e6:9.1f} us   (no peer)")
        continue
    t_peer = best(peer, 2)
    print(f"{name:34s} ovix {t_ours * 1e3:9.3f} ms   {peer_name} {t_peer * 1e3:9.1f} ms"
          f"   ratio {t_peer / t_ours:6.1f}x")
