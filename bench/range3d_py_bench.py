"""Range-image tools from Python against the same computation in numpy, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/range3d_py_bench.py

On a 3000 x 3000 16-bit range image (9 Mpx, 2 % cells without data) over a tilted base plane:
- VolumeCalculator.execute against numpy's heights, selection and sum over the same cells;
- HeightCalculator.execute (mean, median, extremes, tails, sigma) against numpy's heights with
  mean, median, min, max, two quantiles and std;
- Plane3DEstimator.execute on a rectangle against numpy's centroid and 3x3 covariance
  eigenvector (the same least-squares plane).
"""

import os
import timeit

import numpy as np

import pyovix as m

REPEAT = 5
N = 3000
RES, ZRES = 0.1, 0.001
NORMAL = np.array([-0.02, 0.03, 1.0]) / np.linalg.norm([-0.02, 0.03, 1.0])


def best(fn, number=1):
    return min(timeit.repeat(fn, number=number, repeat=REPEAT)) / number


def main():
    rng = np.random.default_rng(5)
    y, x = np.mgrid[0:N, 0:N] * RES
    z = 40 + 0.02 * x - 0.03 * y + np.where((x > 50) & (x < 200) & (y > 50) & (y < 200), 3.0, 0.0)
    v = np.rint((z + rng.normal(0, 0.005, z.shape)) / ZRES).astype(np.uint16)
    v[rng.random(v.shape) < 0.02] = 0
    mat = m.Mat()
    assert mat.from_chars(v.tobytes(), N, N, 2, 1)
    img = m.RangeImage()
    img.set_image_data(mat)
    img.set_resolution(RES, RES, ZRES)
    plane = m.Plane3D(m.OvPoint3d(0, 0, 40), m.OvVec3d(*NORMAL))
    region = m.Rect2i(m.Point2i(0, 0), N, N)
    xs, ys = x.ravel(), y.ravel()
    raw = v.ravel()

    def np_heights():
        ok = raw != 0
        p = np.stack([xs[ok], ys[ok], raw[ok] * ZRES], axis=1) - (0, 0, 40)
        return p @ NORMAL

    vc, out = m.VolumeCalculator(), m.OvVec1d()

    def ours_volume():
        vc.execute(img, region, plane, out(0))

    def np_volume():
        h = np_heights()
        return h[h > 0].sum() / NORMAL[2] * RES * RES

    hc = m.HeightCalculator()
    hc.set_tail_frac(0.05, 0.05)

    def ours_height():
        hc.execute(img, region, plane)

    def np_height():
        h = np_heights()
        return (h.mean(), np.median(h), h.min(), h.max(), np.quantile(h, 0.05, method="lower"),
                np.quantile(h, 0.95, method="higher"), h.std())

    pe, fitted = m.Plane3DEstimator(), m.Plane3D()
    flat = m.Rect2i(m.Point2i(0, 2100), N, 900)

    def ours_plane():
        pe.execute(img, flat, fitted)

    def np_plane():
        sub = raw.reshape(N, N)[2100:].ravel()
        ok = sub != 0
        p = np.stack([xs[2100 * N:][ok], ys[2100 * N:][ok], sub[ok] * ZRES], axis=1)
        c = p - p.mean(axis=0)
        return np.linalg.eigh(c.T @ c)[1][:, 0]

    print(f"{N} x {N} 16-bit range image (ms), threads {os.environ.get('OMP_NUM_THREADS', 'all')}: ours vs numpy")
    for name, ours, theirs in [("volume", ours_volume, np_volume), ("height statistics", ours_height, np_height),
                               ("plane (900 rows)", ours_plane, np_plane)]:
        a, b = best(ours), best(theirs)
        print(f"  {name:18s} {a * 1e3:8.1f} {b * 1e3:8.1f}   ratio {a / b:5.2f}")


if __name__ == "__main__":
    main()
