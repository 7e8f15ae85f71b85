"""A caliper 1000 px long and 100 px high on a 2048 x 2048 image against the same work in
numpy/scipy (map_coordinates sampling of the rotated rectangle, mean projection, derivative,
argmax, parabolic refinement), in one run, with one thread (OMP_NUM_THREADS=1, a second process)
and with the default team.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/caliper_py_bench.py
OMP_DYNAMIC=false keeps libgomp's full team on a loaded machine.
"""

import math

import numpy as np
import scipy.ndimage as ndimage
import scipy.special as special

import pyovix as P
from py_bench_support import best, run_with_both_teams, thread_label
from conftest import mat_from  # noqa: E402  (after py_bench_support, which puts it on the path)


# A blurred step edge at an angle across a noisy image.
size, angle, cx, cy, length, height = 2048, 0.35, 1023.4, 1017.8, 1000, 100
rng = np.random.default_rng(0)
yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
d = (xx - cx - 123.25) * math.cos(angle) + (yy - cy) * math.sin(angle)
image = np.clip(60 + 100 * special.expit(d / 0.8) + rng.normal(0, 2, (size, size)), 0, 255).astype(np.uint8)
truth = 123.25 * math.cos(angle)
mat = mat_from(image)
roi = P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(length, height), P.Radian(angle))
caliper = P.CaliperSingleEdge()
caliper.set_filter_half_size(2)

# The reference's sampling grid, in the caliper's frame.
u = np.arange(length) - (length - 1) / 2
v = np.arange(height) - (height - 1) / 2
ux, uy = math.cos(angle), math.sin(angle)
gx = cx + u[None, :] * ux - v[:, None] * uy
gy = cy + u[None, :] * uy + v[:, None] * ux
coords = np.stack([gy.ravel(), gx.ravel()])


def reference():
    samples = ndimage.map_coordinates(image, coords, order=1, mode="constant", cval=np.nan, output=np.float64)
    profile = samples.reshape(height, length).mean(axis=0)
    c = np.convolve(profile, np.array([1, 1, 0, -1, -1]) / 2, mode="same")
    i = int(np.argmax(np.abs(c[2:-2]))) + 2
    a, b, e = abs(c[i - 1]), abs(c[i]), abs(c[i + 1])
    return i + 0.5 * (a - e) / (a - 2 * b + e) - (length - 1) / 2


def ours():
    caliper.execute(mat, roi)
    r = P.CaliperSingleEdgeResult()
    caliper.get_caliper_result(0, r)
    return r.offset


def main():
    threads = thread_label()
    print(f"[{threads} threads] edge offset: ours {ours():.3f}, reference {reference():.3f}, truth {truth:.3f}")
    t_ref, t = best(reference, repeat=7, number=3), best(ours, repeat=7, number=3)
    print(f"[{threads} threads] numpy/scipy reference {t_ref * 1e3:8.3f} ms, caliper {t * 1e3:8.3f} ms, "
          f"ratio {t / t_ref:.3f}")


if __name__ == "__main__":
    run_with_both_teams(main, __file__)
