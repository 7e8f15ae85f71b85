"""Circle finding on a 1024 x 1024 image (a blurred disc, noise of sigma 2, clutter blobs on its
rim) against scikit-image's way to it (feature.canny, then measure.ransac with CircleModel on the
edge pixels), in one run: times and the error of centre and radius, with one thread
(OMP_NUM_THREADS=1, a second process) and with the default team.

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


def main():
    threads = thread_label()
    e, e_ref = error(ours()), error(reference())
    t, t_ref = best(ours), best(reference)
    print(f"[{threads} threads] error (max of centre and radius): ours {e:.4f} px, scikit-image {e_ref:.4f} px")
    print(f"[{threads} threads] scikit-image canny + ransac {t_ref * 1e3:9.3f} ms, FindCircle {t * 1e3:8.3f} ms, "
          f"ratio {t / t_ref:.4f}")


if __name__ == "__main__":
    run_with_both_teams(main, __file__)
