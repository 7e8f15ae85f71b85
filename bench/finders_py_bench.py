"""Circle finding on a 1024 x 1024 image (a blurred disc, noise of sigma 2, clutter blobs on its
rim) and line finding in a 400 x 200 region of a 512 x 512 image (a blurred straight step at an
angle, noise of sigma 2, clutter blobs beside it) against scikit-image's way to them
(feature.canny, then measure.ransac with CircleModel or LineModelND on the edge pixels; for the
line on the region's bounding box, as a user would crop it), in one run: times and the errors,
with one thread (OMP_NUM_THREADS=1, a second process) and with the default team.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/finders_py_bench.py
"""

import math

import numpy as np
import scipy.special as special
from skimage import feature, measure

import pyovix as P
from py_bench_support import best, run_with_both_teams, thread_label
from conftest import mat_from  # noqa: E402  (after py_bench_support, which puts it on the path)


size, cx, cy, r = 1024, 517.3, 506.8, 301.6
rng = np.random.default_rng(0)
yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
inside = special.ndtr((r - np.hypot(xx - cx, yy - cy)) / 1.0)
for t in rng.uniform(0, 2 * math.pi, 12):  # dark blobs just inside the rim
    bx, by = cx + (r - 14) * math.cos(t), cy + (r - 14) * math.sin(t)
    inside *= 1 - special.ndtr((6 - np.hypot(xx - bx, yy - by)) / 1.0)
image = np.clip(50 + 120 * inside + rng.normal(0, 2, (size, size)), 0, 255).astype(np.uint8)
mat = mat_from(image)

finder = P.FindCircle()
# The search region as a user sets it: an annulus around where the circle is expected.
finder.set_roi(P.Point2f(512, 512), 260, 340, P.Radian(0), P.Radian(2 * math.pi))


def ours():
    arc = P.Arc2f()
    assert finder.execute(mat, arc)
    return arc.center.x, arc.center.y, arc.radius


def reference():
    edges = np.argwhere(feature.canny(image, sigma=2.0))[:, ::-1].astype(np.float64)
    model, _ = measure.ransac(edges, measure.CircleModel, min_samples=3, residual_threshold=1.0, max_trials=200,
                              random_state=0)
    return tuple(model.params)


def error(c):
    return max(math.hypot(c[0] - cx, c[1] - cy), abs(c[2] - r))


# The line: through (lx, ly) along the angle la, dark on its left of the direction (-sin, cos).
lsize, lx, ly, la = 512, 255.6, 257.3, 0.2
lnx, lny = -math.sin(la), math.cos(la)
yy, xx = np.mgrid[0:lsize, 0:lsize].astype(np.float64)
bright = special.ndtr(((xx - lx) * lnx + (yy - ly) * lny) / 1.0)
for t in rng.uniform(-180, 180, 6):  # dark blobs on the bright side, 9 px from the edge
    bx, by = lx + t * math.cos(la) + 15 * lnx, ly + t * math.sin(la) + 15 * lny
    bright *= 1 - special.ndtr((6 - np.hypot(xx - bx, yy - by)) / 1.0)
line_image = np.clip(50 + 120 * bright + rng.normal(0, 2, (lsize, lsize)), 0, 255).astype(np.uint8)
line_mat = mat_from(line_image)
line_roi = P.RotateRect2f(P.Point2f(256, 256), P.Size2f(400, 200), P.Radian(la))
line_finder = P.FindLine()
line_finder.set_roi(line_roi)
# The region's bounding box, and its pixels whose centres lie inside it.
_half = (0.5 * (400 * abs(math.cos(la)) + 200 * abs(math.sin(la))),
         0.5 * (400 * abs(math.sin(la)) + 200 * abs(math.cos(la))))
x0, x1 = int(math.floor(256 - _half[0])), int(math.ceil(256 + _half[0])) + 1
y0, y1 = int(math.floor(256 - _half[1])), int(math.ceil(256 + _half[1])) + 1
_u = (xx[y0:y1, x0:x1] - 256) * math.cos(la) + (yy[y0:y1, x0:x1] - 256) * math.sin(la)
_v = -(xx[y0:y1, x0:x1] - 256) * math.sin(la) + (yy[y0:y1, x0:x1] - 256) * math.cos(la)
in_region = (np.abs(_u) <= 200) & (np.abs(_v) <= 100)


def ours_line():
    seg = P.Segment2f()
    assert line_finder.execute(line_mat, seg)
    return (seg.first.x, seg.first.y), (seg.second.x - seg.first.x, seg.second.y - seg.first.y)


def reference_line():
    edges = feature.canny(line_image[y0:y1, x0:x1], sigma=2.0) & in_region
    pts = np.argwhere(edges)[:, ::-1].astype(np.float64) + (x0, y0)
    model, _ = measure.ransac(pts, measure.LineModelND, min_samples=2, residual_threshold=1.0, max_trials=200,
                              random_state=0)
    origin, direction = model.params
    return tuple(origin), tuple(direction)


def line_error(line):
    """The larger of the line's offset from the truth at the region's centre and the angle's error
    times the region's half length (both px)."""
    (ox, oy), (dx, dy) = line
    a = math.atan2(dy, dx)
    turn = abs(math.remainder(a - la, math.pi))
    # Where the found line crosses the true normal through the true point nearest the centre.
    t = ((256 - lx) * math.cos(la) + (256 - ly) * math.sin(la))
    px, py = lx + t * math.cos(la), ly + t * math.sin(la)
    den = dx * lny - dy * lnx
    s = ((px - ox) * lny - (py - oy) * lnx) / den
    off = math.hypot(ox + s * dx - px, oy + s * dy - py)
    return max(off, 200 * math.tan(turn))


def main():
    threads = thread_label()
    e, e_ref = error(ours()), error(reference())
    t, t_ref = best(ours), best(reference)
    print(f"[{threads} threads] error (max of centre and radius): ours {e:.4f} px, scikit-image {e_ref:.4f} px")
    print(f"[{threads} threads] scikit-image canny + ransac {t_ref * 1e3:9.3f} ms, FindCircle {t * 1e3:8.3f} ms, "
          f"ratio {t / t_ref:.4f}")
    e, e_ref = line_error(ours_line()), line_error(reference_line())
    t, t_ref = best(ours_line, repeat=7, number=5), best(reference_line, repeat=7, number=5)
    print(f"[{threads} threads] line error (max of offset and angle x half length): ours {e:.4f} px, "
          f"scikit-image {e_ref:.4f} px")
    print(f"[{threads} threads] scikit-image canny + ransac {t_ref * 1e3:9.3f} ms, FindLine {t * 1e3:8.3f} ms, "
          f"ratio {t / t_ref:.4f}")


if __name__ == "__main__":
    run_with_both_teams(main, __file__)
