"""The edge-pair finder on a 1024 x 1024 image (a stripe 40.6 px wide at an angle, noise of
sigma 2, 60 calipers 150 px long) against the same work in numpy/scipy (map_coordinates sampling
of each caliper, mean projection, derivative, the first rising and the first falling edge after
it with parabolic refinement, a least-squares line through each edge's points), in one run: times
and the error of the stripe's width, with one thread (OMP_NUM_THREADS=1, a second process) and
with the default team.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/edge_pairs_py_bench.py
"""

import math

import numpy as np
import scipy.ndimage as ndimage
import scipy.special as special

import pyovix as P
from py_bench_support import best, run_with_both_teams, thread_label
from conftest import mat_from  # noqa: E402  (after py_bench_support, which puts it on the path)

size, angle, width = 1024, 0.3, 40.6
nx, ny = math.cos(angle), math.sin(angle)  # the stripe's normal, the calipers' search direction
cx, cy = 511.7, 515.2
rng = np.random.default_rng(0)
yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
d = (xx - cx) * nx + (yy - cy) * ny
inside = special.ndtr((d + width / 2) / 1.0) * special.ndtr((width / 2 - d) / 1.0)
image = np.clip(50 + 120 * inside + rng.normal(0, 2, (size, size)), 0, 255).astype(np.uint8)
mat = mat_from(image)

line = P.LineProfileCaliperSet()
half = 400
line.set_lineseg(P.Segment2f(P.Point2f(cx - half * ny, cy + half * nx), P.Point2f(cx + half * ny, cy - half * nx)))
line.set_caliper_height(150)
line.set_caliper_width(8)
line.set_caliper_space(5)
finder = P.FindEdgePair(line)
rects = list(finder.get_caliper_rects())


def ours():
    a, b = P.Segment2f(), P.Segment2f()
    assert finder.execute(mat) and finder.get_line_edge_pair(a, b)
    mid = lambda s: ((s.first.x + s.second.x) / 2, (s.first.y + s.second.y) / 2)  # noqa: E731
    (ax, ay), (bx, by) = mid(a), mid(b)
    return (bx - ax) * nx + (by - ay) * ny


# The reference's sampling grids, one per caliper, in the caliper's frame.
grids = []
for r in rects:
    n, m = int(r.size.w), int(r.size.h)
    u = np.arange(n) - (n - 1) / 2
    v = np.arange(m) - (m - 1) / 2
    ux, uy = math.cos(r.radian.radian), math.sin(r.radian.radian)
    gx = r.center.x + u[None, :] * ux - v[:, None] * uy
    gy = r.center.y + u[None, :] * uy + v[:, None] * ux
    grids.append((np.stack([gy.ravel(), gx.ravel()]), n, m, r.center.x, r.center.y, ux, uy))
kernel = np.array([1, 1, 0, -1, -1]) / 2


def peak(c, i):
    a, b, e = c[i - 1], c[i], c[i + 1]
    return i + 0.5 * (a - e) / (a - 2 * b + e)


def reference():
    pts1, pts2 = [], []
    for coords, n, m, x0, y0, ux, uy in grids:
        samples = ndimage.map_coordinates(image, coords, order=1, output=np.float64)
        c = np.convolve(samples.reshape(m, n).mean(axis=0), kernel, mode="same")
        rise = int(np.argmax(c[2:-2])) + 2
        fall = int(np.argmin(c[rise + 1:-2])) + rise + 1
        for pos, out in ((peak(c, rise), pts1), (peak(c, fall), pts2)):
            t = pos - (n - 1) / 2
            out.append((x0 + t * ux, y0 + t * uy))
    (a1, b1), (a2, b2) = [np.polyfit([p[1] for p in pts], [p[0] for p in pts], 1) for pts in (pts1, pts2)]
    y = cy  # the lines' distance along the normal at the centre row
    return ((a2 * y + b2) - (a1 * y + b1)) * nx


def main():
    threads = thread_label()
    e, e_ref = abs(ours() - width), abs(reference() - width)
    t, t_ref = best(ours), best(reference)
    print(f"[{threads} threads] width error: ours {e:.4f} px, numpy/scipy {e_ref:.4f} px")
    print(f"[{threads} threads] numpy/scipy {t_ref * 1e3:8.3f} ms, FindEdgePair {t * 1e3:8.3f} ms, "
          f"ratio {t / t_ref:.3f}")


if __name__ == "__main__":
    run_with_both_teams(main, __file__)
