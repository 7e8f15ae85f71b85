"""RANSAC plane fit on 1,000,000 3-D points with 40% outliers: RansacFitPlane against
skimage.measure.ransac with a plane model, at the same iteration count and threshold, in one run.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/ransac_py_bench.py

Each iteration of our driver shuffles the whole index vector (1,000,000 entries) before it takes
its sample, as the driver's contract requires; skimage draws its few sample indices directly.
bench/ransac_bench.cpp times that shuffle alone, the floor of our iteration.  Our driver overlaps
the next iterations' shuffles with the current model on the thread pool; with one thread it runs
the stages one after another.  Both peers end with
a least-squares fit to the best inliers; skimage's model is the usual SVD plane estimate.
"""

import os
import timeit

import numpy as np
from skimage.measure import ransac

import pyovix as m

POINTS = 1_000_000
ITERATIONS = 50
THRESHOLD = 0.15
REPEAT = 3


class PlaneModel:
    """A plane for skimage.measure.ransac: estimate() by SVD, residuals() as distances."""

    def __init__(self):
        self.origin = np.zeros(3)
        self.normal = np.array([0.0, 0.0, 1.0])

    def estimate(self, data):
        origin = data.mean(axis=0)
        normal = np.linalg.svd(data - origin, full_matrices=False)[2][-1]
        if not np.all(np.isfinite(normal)):
            return False
        self.origin, self.normal = origin, normal
        return True

    def residuals(self, data):
        return (data - self.origin) @ self.normal


def cloud():
    rng = np.random.default_rng(7)
    n_in = int(POINTS * 0.6)
    xy = rng.uniform(-50, 50, (n_in, 2))
    inliers = np.column_stack([xy, 5 + 0.2 * xy[:, 0] - 0.1 * xy[:, 1] + rng.normal(0, 0.05, n_in)])
    pts = np.vstack([inliers, rng.uniform(-50, 50, (POINTS - n_in, 3))])
    return np.ascontiguousarray(pts)


def main():
    pts = cloud()
    mat = m.Mat()
    assert mat.from_chars(pts.tobytes(), POINTS, 3, 6, 1)
    driver = m.RansacFitPlane()
    driver.set_iter_num(ITERATIONS)
    driver.set_inner_thresh(THRESHOLD)

    def ours():
        assert driver.execute(mat)

    def theirs():
        model, inliers = ransac(pts, PlaneModel, 3, THRESHOLD, max_trials=ITERATIONS, random_state=1)
        assert inliers.sum() > 0.5 * POINTS

    t_ours = min(timeit.repeat(ours, number=1, repeat=REPEAT))
    t_theirs = min(timeit.repeat(theirs, number=1, repeat=REPEAT))
    n = driver.get_fitted_model().get_result().norm()
    print(f"points {POINTS}, outliers 40%, iterations {ITERATIONS}, threshold {THRESHOLD}; "
          f"ours on the library's pool ({os.cpu_count()} cores, teams shrink on a loaded machine), "
          f"skimage on one thread")
    print(f"fitted normal ({n[0]:.4f}, {n[1]:.4f}, {n[2]:.4f})")
    print(f"RansacFitPlane.execute        {t_ours * 1e3:9.1f} ms  ({t_ours / ITERATIONS * 1e3:.2f} ms/iteration)")
    print(f"skimage.measure.ransac        {t_theirs * 1e3:9.1f} ms  ({t_theirs / ITERATIONS * 1e3:.2f} ms/iteration)")
    print(f"ours / skimage                {t_ours / t_theirs:9.2f}")


if __name__ == "__main__":
    main()
