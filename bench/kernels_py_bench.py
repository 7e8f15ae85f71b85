"""Image kernels from Python on one thread against scipy / scikit-image on the same 4096x4096
8-bit data, with each time also given as a multiple of numpy copying the same bytes.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/kernels_py_bench.py
"""

import math
import os
import sys
import timeit

import numpy as np
import scipy.ndimage as ndimage
import scipy.spatial

import pyovix as P

try:
    import skimage.color as skcolor
    import skimage.feature as skfeature
    import skimage.filters as skfilters
    import skimage.morphology as skmorph
    import skimage.transform as sktransform
except ImportError:  # scikit-image is optional here
    skcolor = skfeature = skfilters = skmorph = sktransform = None

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
a = rng.integers(0, 256, (4096, 4096), dtype=np.uint8)
a3 = rng.integers(0, 256, (4096, 4096, 3), dtype=np.uint8)
small = rng.integers(0, 256, (1024, 1024), dtype=np.uint8)
m, m3, ms, d = mat_from(a), mat_from(a3), mat_from(small), P.Mat()

g5 = np.exp(-((np.arange(5) - 2.0) ** 2) / (2 * 1.1**2))
g5 /= g5.sum()
scharr3 = np.array([[-3, 0, 3], [-10, 0, 10], [-3, 0, 3]], dtype=np.int16)
ang = 0.3
rot = np.array([[math.cos(ang), -math.sin(ang), 900.0], [math.sin(ang), math.cos(ang), -500.0]])
inv = np.linalg.inv(np.vstack([rot, [0, 0, 1]]))
sm = np.array([[inv[1, 1], inv[1, 0]], [inv[0, 1], inv[0, 0]]])
soff = np.array([inv[1, 2], inv[0, 2]])
persp = np.array([[0.95, -0.29, 900], [0.29, 0.95, -500], [1e-5, 2e-5, 1]])
rect3 = P.get_structuring_element(P.kMorphologyRect, P.OvSize(3, 3))
rect15 = P.get_structuring_element(P.kMorphologyRect, P.OvSize(15, 15))
ell15 = P.get_structuring_element(P.kMorphologyEllipse, P.OvSize(15, 15))
disk7 = skmorph.disk(7) if skmorph else None
table = (255 - np.arange(256)).astype(np.uint8)
mtable = mat_from(table.reshape(1, 256))
hist, images = P.Histogram(), P.OvMatVec()
images.push_back(m)
blobs = np.where(ndimage.uniform_filter(a[:2048, :2048].astype(np.float32), 25) > 128, 255, 0).astype(np.uint8)
mblobs = mat_from(blobs)
pts = rng.uniform(-1, 1, (1000000, 2)).astype(np.float32)
mpts, hull_out = mat_from(pts.reshape(-1, 1, 2)), P.Mat()

# The map of kernels_bench's remap case: a slight rotation and shift.
remap_y, remap_x = np.mgrid[0:4096, 0:4096].astype(np.float32)
remap_x, remap_y = 0.95 * remap_x + 0.1 * remap_y + 3.25, -0.1 * remap_x + 0.95 * remap_y + 200.5
mmap = mat_from(np.dstack([remap_x, remap_y]).astype(np.float32))

cases = [
    ("gaussian 5x5", lambda: P.gaussian_blur(m, d, P.OvSize(5, 5), 1.1), "scipy correlate1d x2",
     lambda: ndimage.correlate1d(ndimage.correlate1d(a, g5, 0, mode="mirror"), g5, 1, mode="mirror")),
    ("box 5x5", lambda: P.box_filter(m, d, -1, P.OvSize(5, 5)), "scipy uniform_filter",
     lambda: ndimage.uniform_filter(a, 5, mode="mirror")),
    ("sobel dx to 16S", lambda: P.sobel(m, d, 3, 1, 0), "scipy sobel",
     lambda: ndimage.sobel(a.astype(np.int16), 1, mode="mirror")),
    ("scharr dx to 16S", lambda: P.scharr(m, d, 3, 1, 0), "scipy correlate 3x3",
     lambda: ndimage.correlate(a.astype(np.int16), scharr3, mode="mirror")),
    ("otsu threshold", lambda: P.threshold(m, d, 0, 255, P.kThresholdBinary | P.kThresholdOtsu),
     "skimage otsu + compare" if skfilters else "", (lambda: a > skfilters.threshold_otsu(a)) if skfilters else None),
    # Canny of the same noise (scikit-image smooths first and thresholds its own magnitudes: a
    # peer of the operation, not of its results).
    ("canny 3x3 (50, 150)", lambda: P.canny(m, d, 50, 150), "skimage canny sigma 1",
     (lambda: skfeature.canny(a, 1.0, 50, 150)) if skfeature else None),
    ("adaptive threshold mean 11", lambda: P.adaptive_threshold(m, d, 255, P.kAdaptiveThresholdMeanC,
                                                                P.kThresholdBinary, 11, 2),
     "skimage threshold_local mean" if skfilters else "",
     (lambda: a > skfilters.threshold_local(a, 11, "mean", 2, mode="nearest")) if skfilters else None),
    ("adaptive threshold gauss 11", lambda: P.adaptive_threshold(m, d, 255, P.kAdaptiveThresholdGaussianC,
                                                                 P.kThresholdBinary, 11, 2),
     "skimage threshold_local gauss" if skfilters else "",
     (lambda: a > skfilters.threshold_local(a, 11, "gaussian", 2, mode="nearest")) if skfilters else None),
    ("erode 3x3", lambda: P.erode(m, d, rect3), "scipy grey_erosion", lambda: ndimage.grey_erosion(a, (3, 3))),
    ("erode 15x15 rectangle", lambda: P.erode(m, d, rect15), "scipy grey_erosion",
     lambda: ndimage.grey_erosion(a, (15, 15))),
    ("erode 15x15 ellipse", lambda: P.erode(m, d, ell15), "skimage erosion disk(7)",
     (lambda: skmorph.erosion(a, disk7)) if skmorph else None),
    ("resize 1024->4096 linear", lambda: P.resize(ms, d, P.OvSize(4096, 4096)), "scipy zoom order 1",
     lambda: ndimage.zoom(small, 4, order=1, grid_mode=True, mode="nearest")),
    ("warp_affine linear", lambda: P.warp_affine(m, d, mat_from(rot), P.OvSize(4096, 4096)),
     "scipy affine_transform 1", lambda: ndimage.affine_transform(a, sm, offset=soff, order=1)),
    ("warp_perspective linear", lambda: P.warp_perspective(m, d, mat_from(persp), P.OvSize(4096, 4096)),
     "skimage warp order 1",
     (lambda: sktransform.warp(a, sktransform.ProjectiveTransform(np.linalg.inv(persp)), order=1,
                               preserve_range=True)) if sktransform else None),
    ("resize 4096->1024 linear", lambda: P.resize(m, d, P.OvSize(1024, 1024)), "scipy zoom order 1",
     lambda: ndimage.zoom(a, 0.25, order=1, grid_mode=True, mode="nearest")),
    ("resize 1024->4096 nearest", lambda: P.resize(ms, d, P.OvSize(4096, 4096), 0, 0, P.kInterNearest),
     "scipy zoom order 0", lambda: ndimage.zoom(small, 4, order=0, grid_mode=True, mode="nearest")),
    ("remap linear", lambda: P.remap(m, d, mmap, P.Mat(), P.kInterLinear), "scipy map_coordinates 1",
     lambda: ndimage.map_coordinates(a, [remap_y, remap_x], order=1)),
    ("bgr to hsv", lambda: P.cvt_color(m3, d, P.kColorBGR2HSV), "skimage rgb2hsv",
     (lambda: skcolor.rgb2hsv(a3)) if skcolor else None),
    ("bgr to lab", lambda: P.cvt_color(m3, d, P.kColorBGR2Lab), "skimage rgb2lab",
     (lambda: skcolor.rgb2lab(a3)) if skcolor else None),
    ("histogram 256 bins", lambda: P.histogram(images, hist, 256, 0, 256), "numpy bincount",
     lambda: np.bincount(a.ravel(), minlength=256)),
    ("lut", lambda: P.lut(m, mtable, d), "numpy take", lambda: table[a]),
    ("skeleton 2048x2048 blobs", lambda: P.skeleton(mblobs, d), "skimage skeletonize",
     (lambda: skmorph.skeletonize(blobs > 0)) if skmorph else None),
    ("convex hull 1e6 points", lambda: P.points_convex_hull(P._InputArray(mpts), P._OutputArray(hull_out)),
     "scipy ConvexHull (Qhull)", lambda: scipy.spatial.ConvexHull(pts)),
]
P.set_thread_num(1)
copy = best(lambda: a.copy(), 10)
print(f"one thread; numpy copy of 16 MiB {copy * 1e3:.2f} ms")
for name, ours, peer_name, peer in cases:
    t_ours = best(ours, 3)
    line = f"{name:26s} ovix {t_ours * 1e3:8.1f} ms ({t_ours / copy:6.1f}x copy)"
    if peer is not None:
        t_peer = best(peer, 2)
        line += f"   {peer_name:26s} {t_peer * 1e3:8.1f} ms   peer/ovix {t_peer / t_ours:6.1f}x"
    print(line)
