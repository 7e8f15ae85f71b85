"""One inspection of a 1000 px straight edge with 100 calipers (10 px wide, 40 px high) on a
1024 x 1024 image (blurred step, noise of sigma 2, a bump and a gap), against the same steps in
numpy and scipy as a user would write them: every caliper's profile sampled at once with
ndimage.map_coordinates and averaged across the caliper, the box edge filter, the strongest edge
per caliper with a parabolic peak, a least-squares line, residuals and runs of defects and gaps.
Both run on one thread (the inspection has no parallel part).

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/edge_flaws_py_bench.py
"""

import math
import os
import sys
import timeit

import numpy as np
import scipy.special as special
from scipy import ndimage

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=20):
    return min(timeit.repeat(f, number=1, repeat=repeat))


size, angle = 1024, 0.02
ux, uy = math.cos(angle), math.sin(angle)
x0, y0 = 12.0, 500.0  # the edge's start
rng = np.random.default_rng(0)
yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
s = (xx - x0) * ux + (yy - y0) * uy
n = -(xx - x0) * uy + (yy - y0) * ux
n = n - np.where((s >= 305) & (s < 325), 5.0, 0.0)  # a bump of 5 px over two calipers
step = special.ndtr(n / 1.0)
step = np.where((s >= 600) & (s < 620), 0.5, step)  # a gap of 20 px
image = np.clip(40 + 140 * step + rng.normal(0, 2, (size, size)), 0, 255).astype(np.uint8)
mat = mat_from(image)

calipers = P.LineProfileCaliperSet()
assert calipers.set_lineseg(P.Segment2f(P.Point2f(x0, y0), P.Point2f(x0 + 1000 * ux, y0 + 1000 * uy)))
calipers.set_caliper_height(40)
calipers.set_caliper_width(10)
calipers.set_caliper_space(0)
tool = P.SingleEdgeInspect(calipers)
assert tool.set_defect_params(P.EdgePositionDefectParams(2.0, 100.0, True, 5.0, 1000.0, True, 5.0, 1e5))
assert tool.set_gap_params(P.EdgeGapParams(True, 5.0))
tool.set_edge_score_param(P.SingleEdgeScoreParams(False, True))
result = P.LineSingleEdgeInspectResult()


def ours():
    assert tool.execute(mat)
    assert tool.get_inspect_result(result)
    return len(result.defects), len(result.gaps)


rects = calipers.get_caliper_rects()
centres = np.array([(r.center.x, r.center.y) for r in rects])
K, H, W, h = len(rects), 40, 10, 2
along = np.arange(H) - (H - 1) / 2  # samples along the search direction (the edge's normal)
across = np.arange(W) - (W - 1) / 2  # rows across the caliper (along the edge)
nx, ny = -uy, ux
px = centres[:, 0, None, None] + along[None, :, None] * nx + across[None, None, :] * ux
py = centres[:, 1, None, None] + along[None, :, None] * ny + across[None, None, :] * uy
coords = np.stack([py.ravel(), px.ravel()])


def reference():
    grey = ndimage.map_coordinates(image, coords, order=1).reshape(K, H, W).mean(axis=2).astype(np.float64)
    c = np.cumsum(np.pad(grey, ((0, 0), (1, 0))), axis=1)
    contrast = np.full((K, H), np.nan)
    i = np.arange(h, H - h)
    contrast[:, i] = ((c[:, i + h + 1] - c[:, i + 1]) - (c[:, i] - c[:, i - h])) / h
    a = np.nan_to_num(np.abs(contrast))
    k = np.clip(a.argmax(axis=1), 1, H - 2)
    rows = np.arange(K)
    found = a[rows, k] >= 10
    l, m, r = a[rows, k - 1], a[rows, k], a[rows, k + 1]
    den = l - 2 * m + r
    pos = k + np.where(den != 0, 0.5 * (l - r) / np.where(den != 0, den, 1), 0) - (H - 1) / 2
    ex, ey = centres[:, 0] + pos * nx, centres[:, 1] + pos * ny
    fx, fy = ex[found], ey[found]
    A = np.column_stack([fx, np.ones_like(fx)])
    slope, icpt = np.linalg.lstsq(A, fy, rcond=None)[0]
    res = (ey - (slope * ex + icpt)) / math.hypot(1, slope)
    defect = found & (np.abs(res) >= 2)

    def runs(mask):
        d = np.diff(np.concatenate([[0], mask.astype(np.int8), [0]]))
        return list(zip(np.flatnonzero(d == 1), np.flatnonzero(d == -1) - 1))

    return len(runs(defect)), len(runs(~found))


print("edge inspection, 1000 px edge, 100 calipers of 10 x 40 px, one thread")
print("  ours   (defects, gaps):", ours())
print("  numpy  (defects, gaps):", reference())
t_ours, t_ref = best(ours), best(reference)
print("  SingleEdgeInspect.execute + get_inspect_result  %.3f ms" % (t_ours * 1e3))
print("  map_coordinates + numpy steps                   %.3f ms" % (t_ref * 1e3))
print("  ratio (numpy / ours)                            %.1f x" % (t_ref / t_ours))
